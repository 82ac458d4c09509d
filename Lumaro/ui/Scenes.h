// What the user sees of the running application: the tray item with the menu window as its
// popup (or, without a tray or on Wayland, the menu window as an ordinary window shown at
// start), and the other windows by identifier. The welcome window opens by itself at start
// as long as the user has not finished it. Closing any window never ends the application;
// only the menu window's quit button does, through quitRequested.
#pragma once

#include "ui/WindowRegistry.h"

#include <QObject>

#include <filesystem>
#include <memory>

namespace lumaro {
class AppModel;
class Autostart;
class FileManager;
class Uuid;
}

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
    [[nodiscard]] bool menuIsPopup() const { return popup_; }

public slots:
    void showMenuWindow();
    // A notification's edit action: the menu window with that proposal's row in edit mode.
    void showEditing(const Uuid& proposalID);

signals:
    void quitRequested();

private:
    void connectMenu();
    // The history, batch, welcome and settings windows, built afresh at each opening.
    void registerWindows();

    AppModel& model_;
    FileManager& fileManager_;
    WindowRegistry windows_;
    std::unique_ptr<Autostart> autostart_;
    std::unique_ptr<MenuWindow> menu_;
    std::unique_ptr<TrayItem> tray_;
    bool popup_ = false;
};

} // namespace lumaro::ui
