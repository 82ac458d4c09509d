// What the user sees of the running application: the tray item with the menu window as its
// panel, opened against the tray and closed when the user turns away (or, without a tray or
// on Wayland, the menu window as an ordinary window shown at start), and the other windows
// by identifier. The welcome window opens by itself at start as long as the user has not
// finished it. Closing any window never ends the application; only the menu window's quit
// button and the tray menu's quit entry do, through quitRequested.
#pragma once

#include "ui/WindowRegistry.h"

#include <QObject>
#include <QRect>

#include <filesystem>
#include <memory>

namespace lumaro {
class AppModel;
class Autostart;
class FileManager;
class Uuid;
}

class QEvent;
class QScreen;

namespace lumaro::ui {

class MenuWindow;
class TrayItem;

class Scenes : public QObject {
    Q_OBJECT

public:
    Scenes(AppModel& model, FileManager& fileManager, QObject* parent = nullptr);
    ~Scenes() override;

    // Shows what start-up shows: the welcome window when "onboarded" is not set, and the menu
    // window when it has no tray icon to open it.
    void start();

    [[nodiscard]] MenuWindow& menuWindow() const { return *menu_; }
    [[nodiscard]] WindowRegistry& windows() { return windows_; }
    // Nothing when the desktop has no tray.
    [[nodiscard]] TrayItem* trayItem() const { return tray_.get(); }
    // Whether the menu window is the tray item's panel rather than an ordinary window.
    [[nodiscard]] bool menuIsTrayPanel() const { return trayPanel_; }

public slots:
    void showMenuWindow();
    // A notification's edit action: the menu window with that proposal's row in edit mode.
    void showEditing(const Uuid& proposalID);

signals:
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectMenu();
    void connectTray();
    void openWindow(const QString& identifier);
    void placeMenuWindow();
    [[nodiscard]] static const QScreen* screenForMenu(const QRect& trayItem);
    // The history, batch, welcome and settings windows, built afresh at each opening.
    void registerWindows();

    AppModel& model_;
    FileManager& fileManager_;
    WindowRegistry windows_;
    std::unique_ptr<Autostart> autostart_;
    std::unique_ptr<MenuWindow> menu_;
    std::unique_ptr<TrayItem> tray_;
    bool trayPanel_ = false;
};

} // namespace lumaro::ui
