// The operations of one size, in the order a user could meet them: start-up over five watched
// folders of 20,000 files, the history window opened, one commit, a search keystroke, both
// again with every row selected, a notification server that never answers, the analysis of
// the batch folder with the batch window closed and then open, reopening the window, the two
// selection buttons, typing in a title, and applying the batch. The menu window is shown all
// along and the history window from its opening on; the batch window is open but for the
// analysis measured without it. Each operation's check says what it did.
#pragma once

#include "responsiveness/Measurement.h"

#include <QDBusConnection>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace lumaro {
class Batch;
class Uuid;
namespace testing {
    class TestNotificationServer;
}
}

namespace lumaro::bench {

class Ground;
class Report;
class Session;

class Scenario {
public:
    Scenario(const Ground& ground, int count, QDBusConnection bus, testing::TestNotificationServer& server,
        Meter& meter, Report& report);
    ~Scenario();

    void run();

private:
    void measure(const Operation& operation);

    void startUp();
    void openHistory();
    void commit(const std::string& name);
    void search(const std::string& name);
    void selectEveryRow();
    void silentServer();
    void analyse(bool windowOpen);
    void reopenBatchWindow();
    void uncheckAll();
    void checkAbove();
    void typeInTitle();
    void applyBatch();

    [[nodiscard]] Batch* batch() const;
    // The batch's items renamed, as the batch says and as the folder shows.
    [[nodiscard]] std::int64_t renamedOnDisk() const;
    [[nodiscard]] QWidget& historyWindow() const;
    [[nodiscard]] QWidget* batchWindow() const;
    [[nodiscard]] int historyRowsShown() const;
    [[nodiscard]] int selectedHistoryRows() const;
    [[nodiscard]] Uuid batchFolderID() const;
    // Opens or closes the batch window and waits until it is shown or gone.
    void showBatchWindow(bool shown);

    const Ground& ground_;
    const int count_;
    QDBusConnection bus_;
    testing::TestNotificationServer& server_;
    Meter& meter_;
    Report& report_;
    std::unique_ptr<Session> session_;
    int commits_ = 0;
    std::filesystem::path silentServerLetter_;
};

} // namespace lumaro::bench
