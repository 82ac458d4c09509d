/*
 * Takes one session of the application through a fixed series of operations at one size. Each step
 * describes itself as a trigger, a check to poll and a sentence for the report; the meter runs it
 * and the report keeps the result. The steps share session_, which the start-up creates, and each
 * leaves its windows and data for the next, so their order matters. Preparations between steps run
 * the event loop outside the meter, and throw if the expected state does not come.
 */
#include "responsiveness/Scenario.h"

#include "appsupport/TestNotificationServer.h"
#include "common/SampleLetters.h"
#include "model/AppModel.h"
#include "platform/Notifications.h"
#include "responsiveness/Ground.h"
#include "responsiveness/Report.h"
#include "responsiveness/Session.h"
#include "responsiveness/WindowProbe.h"
#include "ui/MenuWindow.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <stdexcept>

namespace lumaro::bench {

namespace fs = std::filesystem;
using testing::Answering;

Scenario::Scenario(const Ground& ground, int count, QDBusConnection bus,
    testing::TestNotificationServer& server, Meter& meter, Report& report)
    : ground_(ground)
    , count_(count)
    , bus_(std::move(bus))
    , server_(server)
    , meter_(meter)
    , report_(report)
{
}

Scenario::~Scenario()
{
    // The session ends before the letter is removed, so the removal does not reach a running
    // model.
    session_.reset();
    // Shared with the other size's run, whose catch-up would find it.
    if (!silentServerLetter_.empty())
        fs::remove(silentServerLetter_);
}

void Scenario::run()
{
    startUp();
    openHistory();
    commit("one commit, history window open");
    search("search keystroke");
    selectEveryRow();
    commit("one commit, every row selected");
    search("search keystroke, every row selected");
    silentServer();
    analyse(false);
    analyse(true);
    reopenBatchWindow();
    uncheckAll();
    checkAbove();
    typeInTitle();
    applyBatch();
}

// Returns only when the operation has finished or been given up, so steps never overlap. If a
// trigger or a check throws, nothing is added to the report.
void Scenario::measure(const Operation& operation) { report_.add(meter_.measure(count_, operation)); }

void Scenario::startUp()
{
    const auto watchedFolders = static_cast<std::size_t>(Ground::watchedFolders);
    measure({ "start-up, 5 watched folders of 20,000 files",
        [this] { session_ = std::make_unique<Session>(ground_, count_, bus_); },
        [this, watchedFolders] {
            // The check is first called before the trigger has run, hence the test for a null
            // session. The files must be both pending in the model and shown as rows in the menu.
            if (!session_ || session_->model().pending().size() != watchedFolders
                || WindowProbe::pendingRowsShown(session_->menuWindow()) != Ground::watchedFolders)
                return false;
            const auto& folders = session_->model().folders().items();
            return std::all_of(folders.begin(), folders.end(),
                [this](const auto& folder) { return session_->model().isWatching(folder->id()); });
        },
        [this] {
            return std::to_string(session_->model().folders().items().size()) + " folders watched, "
                + std::to_string(session_->model().pending().size()) + " caught-up files proposed";
        } });
}

void Scenario::openHistory()
{
    // The window is tested first because historyRowsShown throws while it is closed, which would
    // end the run instead of continuing the wait.
    measure({ "opening the history window", [this] { session_->open("history"); },
        [this] { return session_->window("history") && historyRowsShown() == count_; },
        [this] { return std::to_string(historyRowsShown()) + " rows shown"; } });
}

void Scenario::silentServer()
{
    const std::size_t pendingBefore = session_->model().pending().size();
    const auto questionTimeout = NotificationsOptions {}.questionTimeout;
    // Set by the trigger and read by the check, so both hold the same time point. Until the
    // trigger runs it is the clock's epoch, and the unchanged pending count keeps the check false.
    auto started = std::make_shared<std::chrono::steady_clock::time_point>();
    measure({ "a notification server that never answers",
        [this, started] {
            // Silenced before the restart, so the restarted server leaves even its first question
            // unanswered.
            server_.setAnswering(Answering::never);
            server_.restart();
            *started = std::chrono::steady_clock::now();
            silentServerLetter_ = writeLetters(
                ground_.watched().front(), "scan%05d.txt", 1, Ground::lettersPerFolder + count_)
                                      .front();
        },
        [this, pendingBefore, questionTimeout, started] {
            // Waits past the question's timeout even if the file shows up sooner, so a stall
            // caused by waiting for the answer falls within the figures.
            return session_->model().pending().size() == pendingBefore + 1
                && WindowProbe::pendingRowsShown(session_->menuWindow())
                == static_cast<int>(pendingBefore + 1)
                && server_.calls(QStringLiteral("GetCapabilities")) >= 1
                && std::chrono::steady_clock::now() - *started
                > questionTimeout + std::chrono::milliseconds(500);
        },
        [this] {
            return "a new file proposed and shown while the server left "
                + std::to_string(server_.calls(QStringLiteral("GetCapabilities")))
                + " question(s) unanswered";
        } });
    // A server that answers again for the operations that follow.
    server_.setAnswering(Answering::atOnce);
    server_.restart();
    // Non-empty capabilities show that the application has had an answer from the restarted
    // server. This wait is not measured.
    if (!runUntil(
            [this] { return !session_->notifications().capabilities().isEmpty(); }, std::chrono::seconds(30)))
        throw std::runtime_error("the restarted notification server was not heard");
}

Batch* Scenario::batch() const { return session_->model().batch().get(); }

QWidget& Scenario::historyWindow() const
{
    QWidget* window = session_->window("history");
    if (!window)
        throw std::runtime_error("the history window is not open");
    return *window;
}

QWidget* Scenario::batchWindow() const { return session_->window("batch"); }

int Scenario::historyRowsShown() const
{
    // Counts the rows of the table's model, not just those that fit in the window.
    return WindowProbe::historyTable(historyWindow()).model()->rowCount();
}

int Scenario::selectedHistoryRows() const
{
    // selectedRows lists a row only when all its columns are selected.
    return static_cast<int>(
        WindowProbe::historyTable(historyWindow()).selectionModel()->selectedRows().size());
}

Uuid Scenario::batchFolderID() const
{
    const auto& folders = session_->model().folders().items();
    // Matched by path, the one thing the ground and the model's folder record have in common here.
    const auto found = std::find_if(folders.begin(), folders.end(),
        [this](const auto& folder) { return fs::path(folder->path()) == ground_.batchFolder(count_); });
    if (found == folders.end())
        throw std::runtime_error("the batch folder is not watched");
    return (*found)->id();
}

void Scenario::showBatchWindow(bool shown)
{
    if (shown)
        session_->open("batch");
    else
        session_->close("batch");
    // Waiting through runUntil matters when closing: it delivers the deferred deletions that
    // nested event loops would leave pending. The 600 s here do not depend on the meter's limit.
    if (!runUntil([&] { return (batchWindow() != nullptr) == shown; }, std::chrono::seconds(600)))
        throw std::runtime_error("the batch window did not open or close");
    // Lets the layouts and repaints left by the change finish before the next operation is
    // measured.
    runFor(std::chrono::milliseconds(200));
}

} // namespace lumaro::bench
