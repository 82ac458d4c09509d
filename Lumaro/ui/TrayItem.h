// The application's permanent presence: a status-area icon whose picture says whether
// watching is paused (first) or proposals are waiting, else idle. A click on it, left or
// context, asks for the menu window. Panels that host StatusNotifierItems (xfce4-panel and
// the like) never pass a right-click to the item but show the menu it exports, so the item
// exports a small menu of the menu window's own commands: the menu window itself, "Pause",
// "Historique", "Réglages" and "Quitter Lumaro".
#pragma once

#include "ui/Icons.h"

#include <QObject>
#include <QRect>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace lumaro {
class AppModel;
}

namespace lumaro::ui {

class TrayItem : public QObject {
    Q_OBJECT

public:
    explicit TrayItem(AppModel& model, QObject* parent = nullptr);
    ~TrayItem() override;

    // Paused beats pending; pending beats idle.
    [[nodiscard]] static TrayState stateFor(bool paused, bool hasPending);
    [[nodiscard]] TrayState state() const { return state_; }
    [[nodiscard]] QSystemTrayIcon& icon() const { return *icon_; }
    [[nodiscard]] QMenu& menu() const { return *menu_; }
    // Where the icon is on the screen; empty when the tray does not tell.
    [[nodiscard]] QRect geometry() const;

signals:
    void clicked();
    void openWindowRequested(const QString& identifier);
    void openSettingsRequested();
    void quitRequested();
    void stateChanged(TrayState state);

private:
    void buildMenu();
    void update();

    AppModel& model_;
    QSystemTrayIcon* icon_;
    // A menu is a widget, which no QObject parent may own.
    std::unique_ptr<QMenu> menu_;
    QAction* pause_ = nullptr;
    TrayState state_ = TrayState::idle;
};

} // namespace lumaro::ui
