// The application as LumaroApp puts it together, over one size's store and settings: the
// store, the notifications on the given bus, the coordinator with its job worker and reading
// worker, and the scenes with the menu window shown (no tray offscreen) and the other windows
// opened by identifier. New files are read at once (no quiet period), as in the coordinator's
// benchmark; everything else is the application's own. It ends as the application quits.
#pragma once

#include <QDBusConnection>

#include <memory>

class QWidget;

namespace lumaro {
class AppModel;
class FileManager;
class Notifications;
class Notifier;
class Store;
namespace ui {
    class MenuWindow;
    class Scenes;
}
}

namespace lumaro::bench {

class Ground;

class Session {
public:
    // Opens the store and starts the coordinator and the scenes, as at the application's start.
    Session(const Ground& ground, int count, QDBusConnection bus);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[nodiscard]] AppModel& model() const { return *model_; }
    [[nodiscard]] Notifications& notifications() const { return *notifications_; }
    [[nodiscard]] ui::MenuWindow& menuWindow() const;
    // The window of that identifier ("history", "batch") when open, else null.
    [[nodiscard]] QWidget* window(const char* identifier) const;
    QWidget* open(const char* identifier);
    void close(const char* identifier);

private:
    std::unique_ptr<Store> store_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<FileManager> fileManager_;
    std::unique_ptr<ui::Scenes> scenes_;
};

} // namespace lumaro::bench
