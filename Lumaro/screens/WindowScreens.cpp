/*
 * Builds the named states of the batch, history and welcome windows. Batch states seed nothing in
 * the store and hand the model a batch made by the helpers; history states rest on stored records
 * alone; welcome states on watched folders. The adjust functions then act on the built window,
 * finding its views by object name and leaving it as it is when the name isn't found. Nothing runs
 * until a caller invokes an entry's functions, in the order seed, apply, adjust.
 */
#include "WindowScreens.h"

#include "model/Batch.h"
#include "store/RenameRecord.h"
#include "ui/BatchItemView.h"
#include "ui/WelcomeWindow.h"

#include <QApplication>
#include <QHoverEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include <chrono>
#include <fstream>

namespace lumaro::screens {

namespace {

using Window = WindowScreen::Window;

// Makes a batch item and, besides, writes a small file under its original name, so that the path
// can exist on disk. The folder must be there already: the stream does not create it, and a failed
// opening throws nothing.
BatchItem item(const std::filesystem::path& folder, const std::string& original, const std::string& title,
    double confidence, double threshold = 0.6)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the item is made.
    std::ofstream(folder / original) << "contenu";
    Proposal made;
    made.id = Uuid::random();
    made.url = folder / original;
    made.title = title;
    // The date is put before the title, so "Relevé bancaire" gives "2024-03-12 Relevé bancaire",
    // the name its renamed state carries in reviewed().
    made.baseName = "2024-03-12 " + title;
    made.confidence = confidence;
    return BatchItem::make(made, threshold);
}

// Starts without items; callers append them. The analysed count is set apart from the items, so 12
// analysed files may come with two items or none.
std::shared_ptr<Batch> batch(const std::filesystem::path& folder, int total, int analysed)
{
    auto made = std::make_shared<Batch>("Téléchargements", folder, true);
    made->setTotal(total);
    made->setAnalysed(analysed);
    return made;
}

// One batch that holds the various cases a review can show: confidences around the threshold, an
// emptied title, a renamed item, a failed one and the counts of files left aside. Three states
// share it, and each call builds a new one, so they don't affect each other.
std::shared_ptr<Batch> reviewed(const std::filesystem::path& folder)
{
    auto made = batch(folder, 12, 12);
    made->appendItem(item(folder, "Scan_20240312_0001.pdf", "Facture EDF mars 2024", 0.9));
    // Exactly the default threshold of 0.6, while the next item has 0.59: the pair shows both
    // sides of the limit. Changing the default in item() would lose that.
    made->appendItem(item(folder, "IMG_4821.jpg", "Ticket de caisse boulangerie", 0.6));
    made->appendItem(item(folder, "document(3).pdf", "Attestation assurance habitation", 0.59));
    BatchItem emptied = item(folder, "capture.png", "Réglages réseau", 0.73);
    // Cleared after the item is made, so it comes from a proposal that had a title, as when a user
    // empties the field.
    emptied.title.clear();
    made->appendItem(emptied);
    BatchItem renamed
        = item(folder, "Numérisation_du_2024-03-12_à_09h41_document_0001.pdf", "Relevé bancaire", 0.82);
    // The state is set on the local item before it is appended, so the batch receives it already
    // renamed. The failed item below follows the same order.
    renamed.state = BatchItem::State::renamed("2024-03-12 Relevé bancaire.pdf");
    made->appendItem(renamed);
    BatchItem failed = item(folder, "contrat.docx", "Contrat de location", 0.66);
    failed.state = BatchItem::State::failed("Renommage impossible : « contrat.docx » n'existe plus.");
    made->appendItem(failed);
    made->setWellNamed({ folder / "Facture.pdf", folder / "Devis.pdf" });
    made->setNoTitleBefore({ folder / "scan.pdf" });
    made->setNoTitle(1);
    made->setAlreadyDone(3);
    made->setSubfolders(1);
    return made;
}

// Stores five records that cover the four statuses, both automatic and manual renames, and
// confidences from 0.5 to 0.999.
void addRecords(ScreenSeed& seed)
{
    struct Row {
        const char* original;
        const char* newName;
        RenameRecord::Status status;
        bool automatic;
        double confidence;
        const char* error;
    };
    const Row rows[] = {
        { "Scan_0001.pdf", "2024-03-12 Facture EDF mars 2024.pdf", RenameRecord::Status::done, true, 0.85,
            nullptr },
        { "IMG_4821.jpg", "2024-03-14 Ticket de caisse boulangerie.jpg", RenameRecord::Status::done, false,
            0.999, nullptr },
        { "document(3).pdf", "2024-03-10 Attestation assurance habitation.pdf", RenameRecord::Status::undone,
            false, 0.6, nullptr },
        { "contrat.docx", "2024-03-09 Contrat de location.docx", RenameRecord::Status::failed, false, 0.7,
            "Renommage impossible : « contrat.docx » n'existe plus." },
        { "capture.png", "2024-03-08 Réglages réseau Wi-Fi.png", RenameRecord::Status::pending, true, 0.5,
            nullptr },
    };
    // A single reading of the clock keeps the spacing between the rows exact.
    const auto now = std::chrono::system_clock::now();
    int index = 0;
    for (const Row& row : rows) {
        RenameRecord::Commit commit;
        commit.folderPath = seed.folder.string();
        commit.originalName = row.original;
        commit.newName = row.newName;
        commit.automatic = row.automatic;
        auto record = RenameRecord::create(commit);
        record->setStatus(row.status);
        record->setConfidence(row.confidence);
        // A null pointer means no error, and a std::string can't be made from one, hence the test.
        if (row.error)
            record->setErrorMessage(std::string(row.error));
        // The rows go back in time by five hours: 0, 5, 10, 15 and 20 hours ago. The first row is
        // therefore the newest; the dates inside the new names play no part in this.
        record->setDate(now - std::chrono::hours(5) * (index++));
        seed.context.insert(record);
    }
    seed.context.save();
}

} // namespace

// Entries are positional: name, window, seed, apply, adjust. An empty seed has to be tested before
// it is called, whereas apply and adjust always hold a function, if need be one that does nothing.
std::vector<WindowScreen> windowScreens()
{
    const auto noAdjust = [](QWidget&) {};
    const auto nothing = [](ScreenModel&, const std::filesystem::path&) {};
    return {
        { "batch-window-none", Window::batch, {}, nothing, noAdjust },
        { "batch-window-no-candidates", Window::batch, {},
            [](ScreenModel& model, const auto& folder) {
                // No file to analyse, yet the batch isn't blank: four files already done and one
                // subfolder are counted apart from the total.
                auto made = batch(folder, 0, 0);
                made->setAlreadyDone(4);
                made->setSubfolders(1);
                model.seedBatch(made);
            },
            noAdjust },
        { "batch-window-analysing-nothing-yet", Window::batch, {},
            [](ScreenModel& model, const auto& folder) { model.seedBatch(batch(folder, 8, 0)); }, noAdjust },
        { "batch-window-analysing", Window::batch, {},
            [](ScreenModel& model, const auto& folder) {
                auto made = batch(folder, 40, 12);
                made->appendItem(item(folder, "Scan_20240312_0001.pdf", "Facture EDF mars 2024", 0.9));
                // At 0.45 this item is under the 0.6 threshold and the one before, at 0.9, is over
                // it, so both kinds show while the analysis runs.
                made->appendItem(item(folder, "IMG_4821.jpg", "Ticket de caisse boulangerie", 0.45));
                model.seedBatch(made);
            },
            noAdjust },
        { "batch-window-stopped", Window::batch, {},
            [](ScreenModel& model, const auto& folder) {
                auto made = batch(folder, 40, 12);
                // Cancelled with 12 of 40 analysed, which sets it apart from a batch that reached
                // its end.
                made->setCancelled(true);
                model.seedBatch(made);
            },
            noAdjust },
        { "batch-window-reviewed", Window::batch, {},
            [](ScreenModel& model, const auto& folder) { model.seedBatch(reviewed(folder)); }, noAdjust },
        { "batch-window-reviewed-end", Window::batch, {},
            [](ScreenModel& model, const auto& folder) { model.seedBatch(reviewed(folder)); },
            [](QWidget& window) {
                // The last rows: the emptied title, the renamed and the failed items.
                if (auto* list = window.findChild<ui::BatchItemView*>(QStringLiteral("itemsScroll"))) {
                    // The layout is applied first, because the scroll range depends on the list's
                    // size; scrolling before that could stop short of the last rows.
                    window.layout()->activate();
                    list->scrollToBottom();
                }
            } },
        // The pointer on the first title: its field shows a frame, so it reads as editable.
        { "batch-window-title-hover", Window::batch, {},
            [](ScreenModel& model, const auto& folder) { model.seedBatch(reviewed(folder)); },
            [](QWidget& window) {
                if (auto* list = window.findChild<ui::BatchItemView*>(QStringLiteral("itemsScroll"))) {
                    window.layout()->activate();
                    // The rectangle is taken in the viewport's coordinates, and the events go to
                    // the viewport as well. The layout has to be applied beforehand, or the centre
                    // could be computed from an old size.
                    const QPoint at = list->titleRect(list->model()->index(0, 0)).center();
                    const QPoint global = list->viewport()->mapToGlobal(at);
                    // The events are made by hand, so the picture doesn't depend on where the real
                    // pointer is. The old position (-1, -1) lies outside the viewport, as for a
                    // pointer just coming in; the move that follows stays on the same point.
                    QHoverEvent enter(QEvent::HoverEnter, at, global, QPoint(-1, -1));
                    QApplication::sendEvent(list->viewport(), &enter);
                    QHoverEvent move(QEvent::HoverMove, at, global, at);
                    QApplication::sendEvent(list->viewport(), &move);
                }
            } },
        // The first title open for editing, in its field.
        { "batch-window-title-editing", Window::batch, {},
            [](ScreenModel& model, const auto& folder) { model.seedBatch(reviewed(folder)); },
            [](QWidget& window) {
                if (auto* list = window.findChild<ui::BatchItemView*>(QStringLiteral("itemsScroll"))) {
                    window.layout()->activate();
                    // Rows count from zero, so this is the model's second row. It is made current
                    // before its editor opens, so the selection and the field are on the same row.
                    list->setCurrentIndex(list->model()->index(1, 0));
                    list->edit(list->model()->index(1, 0));
                }
            } },
        // Nothing left to propose: the two selection rules are disabled, and only "Annuler ce
        // lot" and "Fermer" act.
        { "batch-window-all-renamed", Window::batch, {},
            [](ScreenModel& model, const auto& folder) {
                // Two files, two analysed and two items, both renamed: the figures must agree for
                // nothing to be left to propose.
                auto made = batch(folder, 2, 2);
                BatchItem first = item(folder, "Scan_0001.pdf", "Facture EDF mars 2024", 0.73);
                first.state = BatchItem::State::renamed("2024-03-12 Facture EDF mars 2024.pdf");
                made->appendItem(first);
                BatchItem second = item(folder, "IMG_4821.jpg", "Ticket de caisse boulangerie", 0.6);
                second.state = BatchItem::State::renamed("2024-03-14 Ticket de caisse boulangerie.jpg");
                made->appendItem(second);
                model.seedBatch(made);
            },
            noAdjust },
        { "batch-window-one-of-one", Window::batch, {},
            [](ScreenModel& model, const auto& folder) {
                // A count of one throughout, for the singular wording.
                auto made = batch(folder, 1, 1);
                made->appendItem(item(folder, "Scan_0001.pdf", "Facture EDF mars 2024", 0.73));
                model.seedBatch(made);
            },
            noAdjust },
        { "history-empty", Window::history, {}, nothing, noAdjust },
        // As it opens: the focus in the table, the placeholder clear of the field's frame.
        { "history-opened", Window::history, addRecords, nothing, noAdjust },
        { "history-records", Window::history, addRecords, nothing,
            [](QWidget& window) {
                if (auto* table = window.findChild<QTableView*>(QStringLiteral("historyTable"))) {
                    // Selecting in code has the same effect on the selection model as a click on
                    // the row, so what depends on the selection updates.
                    table->selectRow(0);
                }
            } },
        { "history-search-no-match", Window::history, addRecords, nothing,
            [](QWidget& window) {
                // The word has no accent and occurs in none of the names or the error text of the
                // seeded records.
                if (auto* search = window.findChild<QLineEdit*>(QStringLiteral("historySearch")))
                    search->setText(QStringLiteral("echec"));
            } },
        { "welcome-no-folder", Window::welcome, {}, nothing, noAdjust },
        { "welcome-one-folder", Window::welcome, [](ScreenSeed& seed) { addFolder(seed, seed.folder); }, nothing,
            noAdjust },
        // The user's own download folder watched: its button carries the check mark.
        { "welcome-downloads-watched", Window::welcome,
            [](ScreenSeed& seed) {
                // This path does not come from the seed's folder: it is whatever homeFolder()
                // returns for the current user, and addFolder() creates it if it is absent. The
                // picture needs that very path for the button to match.
                addFolder(seed, ui::WelcomeWindow::homeFolder(QStandardPaths::DownloadLocation));
            },
            nothing, noAdjust },
        { "welcome-three-folders", Window::welcome,
            [](ScreenSeed& seed) {
                // The three have the same default options and are dated when they are added, so
                // Bureau comes first in time and the seed's own folder last. Changing the order of
                // the calls changes the order of those dates.
                addFolder(seed, seed.folder.parent_path() / "Bureau");
                addFolder(seed, seed.folder.parent_path() / "Documents");
                addFolder(seed, seed.folder);
            },
            nothing, noAdjust },
    };
}

} // namespace lumaro::screens
