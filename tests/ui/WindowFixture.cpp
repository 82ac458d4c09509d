/*
 * Prepares a coordinator's data and model status for window tests, and measures the windows that
 * show them. makeProposal only writes a file and returns a value, while saveRecord puts its record
 * in the coordinator's store. The ASSERT checks in these helpers return from the helper alone, so
 * the calling test goes on after a failure.
 */
#include "ui/WindowFixture.h"

#include <QCoreApplication>
#include <QLayout>
#include <QSignalSpy>

#include <fstream>

namespace lumaro::testing {

// The title "Facture" gives the base name "2024-03-12 Facture"; date and confidence are fixed, the
// ids are new on each call.
PendingProposal makeProposal(Coordinator& coordinator, const std::string& originalName, const std::string& title)
{
    const auto where = coordinator.root() / "Téléchargements";
    std::filesystem::create_directories(where);
    std::ofstream(where / originalName) << "contenu";
    Proposal made;
    made.id = Uuid::random();
    made.url = where / originalName;
    made.title = title;
    made.baseName = "2024-03-12 " + title;
    made.confidence = 0.7;
    return { made, Uuid::random() };
}

// The new name "a.pdf" gets the original name "avant-a.pdf"; no file is created for either.
std::shared_ptr<RenameRecord> saveRecord(Coordinator& coordinator, const std::string& newName,
    const std::string& statusRaw, int minutesAgo, bool automatic)
{
    RenameRecord::Commit commit;
    commit.folderPath = (coordinator.root() / "Téléchargements").string();
    commit.originalName = "avant-" + newName;
    commit.newName = newName;
    commit.automatic = automatic;
    auto made = RenameRecord::create(commit);
    made->setStatusRaw(statusRaw);
    made->setDate(std::chrono::system_clock::now() - std::chrono::minutes(minutesAgo));
    coordinator.context().insert(made);
    coordinator.context().save();
    return made;
}

void makeModelUnavailable(Coordinator& coordinator)
{
    AppModel& model = coordinator.model();
    model.setModelEndpoint("http://127.0.0.1:9/v1");
    // Listens before the refresh, so a change signalled during the call is not missed.
    QSignalSpy changed(&model, &AppModel::modelStatusChanged);
    model.refreshModelStatus();
    // Waits only while still available: if the change has already happened, no further signal need
    // come.
    if (model.modelStatus().isAvailable()) {
        ASSERT_TRUE(changed.wait(30000)) << "the model status did not change";
    }
    ASSERT_FALSE(model.modelStatus().isAvailable());
}

void expectRowsAtTheirHeight(const QWidget& window)
{
    const auto wanted = [](const QWidget& widget) {
        return widget.hasHeightForWidth() ? widget.heightForWidth(widget.width())
                                          : widget.sizeHint().height();
    };
    int rows = 0;
    for (const char* name : { "pendingRow", "recordRow" })
        for (const QWidget* row : window.findChildren<QWidget*>(QString::fromLatin1(name))) {
            // The search is recursive, so rows belonging to another window are skipped.
            if (!row->parentWidget() || row->window() != &window)
                continue;
            // Counts across both names: after two pending rows, the first record is traced as
            // "recordRow 3".
            ++rows;
            SCOPED_TRACE(std::string(name) + " " + std::to_string(rows));
            EXPECT_TRUE(row->isVisible());
            EXPECT_EQ(row->height(), wanted(*row));
        }
    EXPECT_GT(rows, 0) << "no row to measure";
    ASSERT_NE(window.layout(), nullptr);
    EXPECT_EQ(window.height(),
        window.layout()->hasHeightForWidth() ? window.layout()->totalHeightForWidth(window.width())
                                             : window.layout()->totalSizeHint().height());
}

void letLayoutsSettle()
{
    // Handling one event can post another, hence several passes.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

bool WindowFixture::shown(const QWidget* widget)
{
    // Relative to the window, so it can hold before the window itself is shown; null gives false.
    return widget && widget->isVisibleTo(widget->window()) && !widget->isHidden();
}

} // namespace lumaro::testing
