// The application as a user's start puts it together, over one size's store and settings,
// with the notifications on the given bus, the menu window shown (no tray offscreen) and the
// other windows opened by identifier. New files are read at once (no quiet period), as in
// the coordinator's benchmark; nothing opens a folder, no panel picks one and no wake is
// listened for; everything else is the application's own. It ends as the application quits,
// but for the loop, which goes on for the next size.
#pragma once

#include <QDBusConnection>

#include <memory>

class QWidget;

namespace lumaro {
class AppModel;
class LumaroApp;
class Notifications;
namespace ui {
    class MenuWindow;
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

    [[nodiscard]] AppModel& model() const;
    [[nodiscard]] Notifications& notifications() const;
    [[nodiscard]] ui::MenuWindow& menuWindow() const;
    // The window of that identifier ("history", "batch") when open, else null.
    [[nodiscard]] QWidget* window(const char* identifier) const;
    QWidget* open(const char* identifier);
    void close(const char* identifier);

private:
    std::unique_ptr<LumaroApp> app_;
};

} // namespace lumaro::bench
