// LumaroApp: the running application, put together over a store already open: the
// notifications, the notifier, the one coordinator, which it keeps until the end, the file
// manager and the scenes, made in that order, the coordinator started (recovery, model
// status, watchers) before any window shows. Closing a window never quits; the menu window's
// quit button does, and so does whoever calls quit() (a termination signal), the same way:
// our notifications are withdrawn first, then the coordinator ends its work, then the loop
// ends; what is left is destroyed without waiting on anything.
#pragma once

#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "platform/FileManager.h"
#include "platform/Notifications.h"

#include <QDBusConnection>

#include <qcorotask.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace lumaro {

class FolderPicker;
class Notifier;
class SleepMonitor;
class Store;

namespace ui {
    class Scenes;
}

// What may differ from a user's start; the defaults are the application's own.
struct LumaroAppOptions {
    // The bus of the notifications and the file manager; none for the session bus.
    std::optional<QDBusConnection> bus;
    NotificationsOptions notifications;
    std::filesystem::path settingsFile = AppSettings::standardFile();
    AppModel::Options model;
    // How a folder is opened when no file manager reveals a file; empty for the desktop's way.
    FileManager::OpenFolder openFolder;
    // The folder picker's panel, and the wakes heard from logind on the system bus.
    bool picksFolders = true;
    bool hearsWakes = true;
    // Whether the loop ends once the application has ended in order.
    bool endsTheLoop = true;
};

class LumaroApp {
public:
    LumaroApp(std::unique_ptr<Store> store, LumaroAppOptions options = {});
    ~LumaroApp();
    LumaroApp(const LumaroApp&) = delete;
    LumaroApp& operator=(const LumaroApp&) = delete;

    [[nodiscard]] AppModel& model() const { return *model_; }
    [[nodiscard]] Notifications& notifications() const { return *notifications_; }
    [[nodiscard]] ui::Scenes& scenes() const { return *scenes_; }

    // The one way out, whoever asks, and only once.
    void quit();
    // Whether the orderly end that quit() began is over.
    [[nodiscard]] bool hasEnded() const { return quitting_ && quitting_->isReady(); }

private:
    QCoro::Task<> quitInOrder();

    const bool endsTheLoop_;
    std::unique_ptr<SleepMonitor> sleepMonitor_;
    std::unique_ptr<FolderPicker> folderPicker_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<FileManager> fileManager_;
    std::unique_ptr<ui::Scenes> scenes_;
    std::optional<QCoro::Task<>> quitting_;
};

} // namespace lumaro
