// A coordinator for one test, built as the application builds it but on temporary ground: a
// store file and a settings file in a folder of the test's own, and the notifications going
// to a test server on a private bus, and a model server address that nothing answers. Tests
// add watched folders and files under `folder`.
#pragma once

#include "appsupport/PrivateBus.h"
#include "appsupport/TestNotificationServer.h"
#include "model/SeededModel.h"
#include "platform/Notifications.h"
#include "store/Store.h"
#include "support/TemporaryFolder.h"

#include <memory>

namespace lumaro::testing {

class Coordinator {
public:
    // The model made with these options (a short quiet period, another reader) at each open.
    explicit Coordinator(AppModel::Options options = {});
    ~Coordinator();

    [[nodiscard]] SeededModel& model() { return *model_; }
    [[nodiscard]] MainContext& context() { return store_->mainContext(); }
    // The settings file as the disk holds it now, read afresh, as the next start reads it;
    // the running model answers from the settings it read when it was made.
    [[nodiscard]] AppSettings settings() const { return AppSettings(root_ / "config" / "lumaro.ini"); }
    [[nodiscard]] TestNotificationServer& server() { return *server_; }
    // The coordinator's notifier and the notifications service under it.
    [[nodiscard]] Notifier& notifier() { return *notifier_; }
    [[nodiscard]] Notifications& notifications() { return *notifications_; }
    // The session bus of the test, on which the coordinator's notifications go.
    [[nodiscard]] PrivateBus& bus() { return bus_; }
    [[nodiscard]] const std::filesystem::path& root() const { return root_.path(); }
    [[nodiscard]] std::filesystem::path storeFile() const { return root_ / "data" / "lumaro.sqlite"; }

    // A new watched folder under root(), made on disk and saved in the store.
    std::shared_ptr<WatchedFolder> addFolder(const std::string& name, bool automatic = false);
    // The only folder, made under root() and added the way the panel adds one; returns once its
    // watcher has started (its bookmark resolves off the main thread), or null if it did not.
    std::shared_ptr<WatchedFolder> addOnlyFolderAndWaitForItsWatcher(const std::string& name);

    // Drops the coordinator and the store and opens both again on the same files, as the
    // next start of the application would.
    void restart();
    // Ends the coordinator's work as the application does when it quits (shutDown), then drops
    // it and the store, releasing the store's lock so that another process can open it;
    // restart() opens them again.
    void close();

private:
    void open();

    AppModel::Options options_;
    TemporaryFolder root_;
    PrivateBus bus_;
    std::unique_ptr<TestNotificationServer> server_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<SeededModel> model_;
};

} // namespace lumaro::testing
