// The application's permanent presence: a status-area icon whose picture says whether
// watching is paused (first) or proposals are waiting, else idle; a click on it asks for
// the menu window.
#pragma once

#include "ui/Icons.h"

#include <QObject>
#include <QPoint>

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
    // Where the icon is on the screen, or the cursor when the tray does not tell.
    [[nodiscard]] QPoint anchor() const;

signals:
    void clicked();
    void stateChanged(TrayState state);

private:
    void update();

    AppModel& model_;
    QSystemTrayIcon* icon_;
    TrayState state_ = TrayState::idle;
};

} // namespace lumaro::ui
