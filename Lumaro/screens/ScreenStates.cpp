/*
 * Builds the named states of the menu window as data: calling screenStates() seeds nothing, it
 * returns functions for a caller to run later, seed on the store, apply on the model, and, where
 * given, then and adjust once the window exists. The helpers above it make the sample proposals,
 * rename records and batches those functions hand over. Several states reuse the same samples, so
 * changing a helper changes many pictures at once. Stored data goes through the context and is
 * saved; waiting proposals, batches and statuses go to the model.
 */
#include "ScreenStates.h"

#include "model/Batch.h"
#include "store/RenameRecord.h"

#include <QApplication>
#include <QKeyEvent>

#include <chrono>

namespace lumaro::screens {

namespace {

using namespace std::chrono_literals;

// Both ids are random on each call, so two calls for one file give two distinct proposals. The
// confidence is fixed at 0.72, above the 0.6 that batch() passes as its threshold. The file is
// named but not created on disk.
PendingProposal proposal(const std::filesystem::path& folder, const std::string& original, const std::string& title,
    const std::string& baseName)
{
    Proposal made;
    made.id = Uuid::random();
    made.url = folder / original;
    made.title = title;
    made.baseName = baseName;
    made.confidence = 0.72;
    return { made, Uuid::random() };
}

// The order matters: states with a single proposal take front(), the scan, and accepted() writes a
// record for that same scan. Keep the names here and there in step.
std::vector<PendingProposal> twoProposals(const std::filesystem::path& folder)
{
    return {
        proposal(folder, "Scan_20240312_0001.pdf", "Facture EDF mars 2024", "2024-03-12 Facture EDF mars 2024"),
        proposal(folder, "IMG_4821.jpg", "Ticket de caisse boulangerie", "2024-03-14 Ticket de caisse boulangerie"),
    };
}

// Fills the store with varied records worked out from the index alone, so a given count gives the
// same names, statuses and spacing on every run; just the dates move with the clock.
void addRecords(MainContext& context, const std::filesystem::path& folder, int count)
{
    static const char* const titles[] = { "Contrat de location appartement", "Relevé bancaire février",
        "Attestation d'assurance habitation", "Bulletin de salaire janvier", "Devis plomberie salle de bain",
        "Facture internet", "Ordonnance pharmacie", "Billet de train Lyon Paris", "Avis d'imposition",
        "Quittance de loyer", "Carte grise", "Compte rendu réunion" };
    // Read once before the loop, so the gaps between records are exact and don't drift with the
    // time the loop takes.
    const auto now = std::chrono::system_clock::now();
    for (int index = 0; index < count; ++index) {
        RenameRecord::Commit commit;
        commit.folderPath = folder.string();
        commit.originalName = "document-" + std::to_string(index + 1) + ".pdf";
        // The 12 is the length of titles: change both together. Twelve records use every title
        // once, and a thirteenth would start again at the first.
        commit.newName = std::string(titles[index % 12]) + ".pdf";
        // Indexes 0, 3, 6 and 9 come out automatic when twelve records are made.
        commit.automatic = index % 3 == 0;
        auto record = RenameRecord::create(commit);
        // The gaps widen with the index: 0 gives 7 minutes ago, 1 gives 14, 2 gives 35, and 11
        // gives 7 * 122 = 854 minutes, a little over 14 hours. Lower indexes are therefore the
        // more recent ones.
        record->setDate(now - std::chrono::minutes(7) * (index * index + 1));
        static const RenameRecord::Status statuses[] = { RenameRecord::Status::done, RenameRecord::Status::done,
            RenameRecord::Status::undone, RenameRecord::Status::failed, RenameRecord::Status::pending };
        // The cycle of five starts with two done records, so a count of 1 or 2 yields done ones
        // alone; undone, failed and pending appear from the third, fourth and fifth on.
        record->setStatus(statuses[index % 5]);
        context.insert(record);
    }
    // One save after the loop covers the whole set, and it runs for a count of zero too.
    context.save();
}

void addRecords(ScreenSeed& seed, int count) { addRecords(seed.context, seed.folder, count); }

// What the coordinator leaves once a proposal is accepted: the proposal gone, a record of the rename.
void accepted(ScreenModel& model, MainContext& context, const std::filesystem::path& folder,
    const std::vector<PendingProposal>& left)
{
    // These names mirror the first of twoProposals(): the same original, and its base name with
    // the extension put back. The picture then shows the rename of the very proposal that left.
    RenameRecord::Commit commit;
    commit.folderPath = folder.string();
    commit.originalName = "Scan_20240312_0001.pdf";
    commit.newName = "2024-03-12 Facture EDF mars 2024.pdf";
    auto record = RenameRecord::create(commit);
    record->setStatus(RenameRecord::Status::done);
    record->setDate(std::chrono::system_clock::now());
    context.insert(record);
    context.save();
    // The record is saved before the proposals are replaced, so it is already in the store when
    // the model changes. An empty list leaves nothing waiting.
    model.seedPending(left);
}

// The three numbers are independent: 40, 12 and 5 make a batch of forty files with twelve analysed
// and five items listed. Nothing checks them against each other, so a caller must choose figures
// that make sense together.
std::shared_ptr<Batch> batch(const std::filesystem::path& folder, int total, int analysed, int items)
{
    auto made = std::make_shared<Batch>("Téléchargements", folder, true);
    made->setTotal(total);
    for (int index = 0; index < items; ++index)
        made->appendItem(BatchItem::make(proposal(folder, "file" + std::to_string(index) + ".pdf", "Titre",
            "Titre").proposal, 0.6));
    made->setAnalysed(analysed);
    return made;
}

// Presses Tab in the window until the control of that name holds the focus.
std::function<void(QWidget&)> tabTo(const char* objectName)
{
    // The returned function keeps the pointer, not a copy of the text, so the name must outlive
    // it; the callers pass string literals.
    return [objectName](QWidget& window) {
        // Focus is looked up across the application, so the window is activated and the pending
        // events are run before the first look.
        window.activateWindow();
        QApplication::processEvents();
        // The focus is checked before each press, so a control that already holds it gets no Tab.
        // After 30 presses the loop gives up without an error, and the focus stays where the last
        // one left it.
        for (int press = 0; press < 30; ++press) {
            QWidget* focused = QApplication::focusWidget();
            if (focused && focused->objectName() == QLatin1String(objectName))
                break;
            // A Tab goes to the focused widget, as a real key would, or to the window when nothing
            // has the focus yet.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(focused ? focused : &window, &tab);
        }
    };
}

} // namespace

// The order of the list is the order a caller gets. Short entries are positional (name, seed,
// apply, editing, dark), so a field added in the middle of ScreenState would shift them; longer
// ones name their fields.
std::vector<ScreenState> screenStates()
{
    // The lambdas below copy this value, as they run after this function has returned.
    const auto unavailable = FoundationNameGenerator::Availability::unavailable(
        "Le modèle local est désactivé ou son serveur ne répond pas.");
    const auto folder = [](ScreenSeed& seed) { addFolder(seed, seed.folder); };
    const auto nothing = [](ScreenModel&, const std::filesystem::path&) { };
    const auto folderAndRecords = [](ScreenSeed& seed) {
        addFolder(seed, seed.folder);
        addRecords(seed, 2);
    };
    const auto twoPending = [](ScreenModel& model, const std::filesystem::path& folder) {
        model.seedPending(twoProposals(folder));
    };
    // An empty seed is an empty std::function, which throws when called, so a caller must test it
    // first. An apply that does nothing is given as a real function instead.
    return {
        { "idle-no-folder", {}, nothing },
        { "idle-watching", folder, nothing },
        { "processing", folder, [=](ScreenModel& model, const auto&) {
             model.seedModelStatus(unavailable);
             model.seedProcessingName("Numérisation_2024-03-12_document_très_long_à_renommer_0001.pdf");
         } },
        { "simple-mode", folder, [=](ScreenModel& model, const auto&) { model.seedModelStatus(unavailable); } },
        { "error-banner", folder, [](ScreenModel& model, const auto&) {
             model.reportError("Renommage impossible : « Scan_20240312_0001.pdf » n'existe plus dans "
                               "« Téléchargements ». Le fichier a peut-être été déplacé ou supprimé par une "
                               "autre application pendant l'analyse de son contenu.");
         } },
        { "one-pending", folder, [](ScreenModel& model, const auto& folder) {
             // The first proposal is copied into the new list before the temporary vector is
             // destroyed.
             model.seedPending({ twoProposals(folder).front() });
         } },
        { "two-pending", [](ScreenSeed& seed) {
             addFolder(seed, seed.folder);
             addRecords(seed, 2);
         }, [](ScreenModel& model, const auto& folder) { model.seedPending(twoProposals(folder)); } },
        { "editing", folder, [](ScreenModel& model, const auto& folder) {
             model.seedPending(twoProposals(folder));
         }, true },
        { "long-names", folder, [](ScreenModel& model, const auto& folder) {
             model.seedPending({ proposal(folder, "Numérisation_du_2024-03-12_à_09h41_document_0001_copie_finale.pdf",
                 "Attestation de domicile",
                 "2024-03-12 Attestation de domicile établie par la mairie pour le dossier de demande de "
                 "passeport et de carte nationale d'identité") });
         } },
        { "recent-five-of-twelve", [](ScreenSeed& seed) {
             addFolder(seed, seed.folder);
             // Twelve records, more than the five in the state's name, with every title used once.
             addRecords(seed, 12);
         }, nothing },
        { "batch-analysing", folder, [](ScreenModel& model, const auto& folder) {
             model.seedBatch(batch(folder, 40, 12, 5));
         } },
        { "batch-finished-plural", folder, [](ScreenModel& model, const auto& folder) {
             model.seedBatch(batch(folder, 40, 40, 3));
         } },
        { "batch-finished-singular", folder, [](ScreenModel& model, const auto& folder) {
             model.seedBatch(batch(folder, 1, 1, 1));
         } },
        { "batch-empty", folder, [](ScreenModel& model, const auto& folder) {
             // All zero: a batch that exists but has no files, which differs from no batch at all.
             model.seedBatch(batch(folder, 0, 0, 0));
         } },
        // Opened after two proposals and a rename came while it was hidden.
        { .name = "first-opening-after-hidden",
            .seed = folder,
            .apply = nothing,
            .then =
                [](ScreenModel& model, MainContext& context, const std::filesystem::path& folder) {
                    // A local copy: the longer base name affects this state alone, and the title
                    // stays the short one.
                    auto pending = twoProposals(folder);
                    pending.front().proposal.baseName
                        = "2024-03-12 Attestation de domicile établie par la mairie "
                          "pour le dossier de passeport";
                    model.seedPending(pending);
                    // Uses the context directly, since no ScreenSeed is passed at this stage. The
                    // single record is index 0: done, automatic and 7 minutes old.
                    addRecords(context, folder, 1);
                },
            .hiddenMeanwhile = true },
        // Open while the last proposal is accepted: it leaves, its rename comes into "Récents".
        { .name = "after-accepting-last",
            .seed =
                [](ScreenSeed& seed) {
                    addFolder(seed, seed.folder);
                    // These two are 7 and 14 minutes old, so the record accepted() adds later,
                    // dated at that moment, is the newest of three.
                    addRecords(seed, 2);
                },
            .apply = [](ScreenModel& model,
                         const auto& folder) { model.seedPending({ twoProposals(folder).front() }); },
            .then = [](ScreenModel& model, MainContext& context,
                        const std::filesystem::path& folder) { accepted(model, context, folder, {}); } },
        { .name = "two-pending-dark", .seed = folderAndRecords, .apply = twoPending, .dark = true },
        { .name = "editing-dark", .seed = folder, .apply = twoPending, .editing = true, .dark = true },
        { .name = "error-banner-dark",
            .seed = folder,
            .apply =
                [](ScreenModel& model, const auto&) {
                    model.reportError("Renommage impossible : « Scan_20240312_0001.pdf » n'existe plus dans "
                                      "« Téléchargements ». Le fichier a peut-être été déplacé ou supprimé.");
                },
            .dark = true },
        { .name = "processing-dark",
            .seed = folder,
            .apply =
                [](ScreenModel& model, const auto&) {
                    model.seedProcessingName(
                        "Numérisation_2024-03-12_document_très_long_à_renommer_0001.pdf");
                },
            .dark = true },
        // The keyboard focus as Tab puts it: on the first row's "Ignorer", then on "Tout ignorer".
        { .name = "keyboard-focus",
            .seed = folderAndRecords,
            .apply = twoPending,
            .adjust = tabTo("ignoreButton") },
        { .name = "keyboard-focus-link",
            .seed = folderAndRecords,
            .apply = twoPending,
            .adjust = tabTo("ignoreAllButton") },
        { .name = "keyboard-focus-batch",
            .seed = folder,
            .apply = [](ScreenModel& model, const auto& folder) { model.seedBatch(batch(folder, 40, 12, 5)); },
            .adjust = tabTo("batchRow") },
        { .name = "keyboard-focus-footer",
            .seed = folderAndRecords,
            .apply = twoPending,
            .adjust = tabTo("historyButton") },
    };
}

} // namespace lumaro::screens
