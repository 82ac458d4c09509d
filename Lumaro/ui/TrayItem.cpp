#include "ui/TrayItem.h"

#include "model/AppModel.h"
#include "ui/Texts.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace lumaro::ui {

TrayItem::TrayItem(AppModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
    , icon_(new QSystemTrayIcon(this))
    , menu_(std::make_unique<QMenu>())
{
    icon_->setObjectName(QStringLiteral("trayItem"));
    icon_->setToolTip(localized("Lumaro"));
    connect(&model_, &AppModel::pausedChanged, this, &TrayItem::update);
    connect(&model_, &AppModel::pendingChanged, this, &TrayItem::update);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // An XEmbed tray pops the menu up itself before it reports the context click; a host
        // that sends the click instead of showing the menu gets the menu window.
        const bool menuShown = reason == QSystemTrayIcon::Context && menu_->isVisible();
        if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick
                || reason == QSystemTrayIcon::Context)
            && !menuShown)
            emit clicked();
    });
    buildMenu();
    state_ = stateFor(model_.paused(), !model_.pending().empty());
    icon_->setIcon(Icons::trayIcon(state_));
    icon_->show();
}

TrayItem::~TrayItem()
{
    // The icon, which exports the menu, goes before the menu.
    delete icon_;
}

void TrayItem::buildMenu()
{
    menu_->setObjectName(QStringLiteral("trayMenu"));
    QAction* open = menu_->addAction(localized("Lumaro"));
    open->setObjectName(QStringLiteral("trayOpenAction"));
    // What a click on the icon does, marked as such where the tray draws the menu itself.
    menu_->setDefaultAction(open);
    menu_->addSeparator();
    pause_ = menu_->addAction(localized("Pause"));
    pause_->setObjectName(QStringLiteral("trayPauseAction"));
    pause_->setCheckable(true);
    pause_->setChecked(model_.paused());
    QAction* history = menu_->addAction(localized("Historique"));
    history->setObjectName(QStringLiteral("trayHistoryAction"));
    QAction* settings = menu_->addAction(localized("Réglages"));
    settings->setObjectName(QStringLiteral("traySettingsAction"));
    menu_->addSeparator();
    QAction* quit = menu_->addAction(localized("Quitter Lumaro"));
    quit->setObjectName(QStringLiteral("trayQuitAction"));

    connect(open, &QAction::triggered, this, &TrayItem::clicked);
    // The entry only asks; its mark is the coordinator's value, drawn on its change.
    connect(pause_, &QAction::triggered, this, [this](bool checked) {
        model_.setPaused(checked);
        pause_->setChecked(model_.paused());
    });
    connect(
        history, &QAction::triggered, this, [this] { emit openWindowRequested(QStringLiteral("history")); });
    connect(settings, &QAction::triggered, this, &TrayItem::openSettingsRequested);
    connect(quit, &QAction::triggered, this, &TrayItem::quitRequested);
    icon_->setContextMenu(menu_.get());
}

TrayState TrayItem::stateFor(bool paused, bool hasPending)
{
    if (paused)
        return TrayState::paused;
    return hasPending ? TrayState::pending : TrayState::idle;
}

void TrayItem::update()
{
    pause_->setChecked(model_.paused());
    const TrayState next = stateFor(model_.paused(), !model_.pending().empty());
    if (next == state_)
        return;
    state_ = next;
    icon_->setIcon(Icons::trayIcon(state_));
    emit stateChanged(state_);
}

QRect TrayItem::geometry() const { return icon_->geometry(); }

} // namespace lumaro::ui
