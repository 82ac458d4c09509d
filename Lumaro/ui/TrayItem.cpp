#include "ui/TrayItem.h"

#include "model/AppModel.h"
#include "ui/Texts.h"

#include <QCursor>
#include <QSystemTrayIcon>

namespace lumaro::ui {

TrayItem::TrayItem(AppModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
    , icon_(new QSystemTrayIcon(this))
{
    icon_->setObjectName(QStringLiteral("trayItem"));
    icon_->setToolTip(localized("Lumaro"));
    connect(&model_, &AppModel::pausedChanged, this, &TrayItem::update);
    connect(&model_, &AppModel::pendingChanged, this, &TrayItem::update);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit clicked();
    });
    state_ = stateFor(model_.paused(), !model_.pending().empty());
    icon_->setIcon(Icons::trayIcon(state_));
    icon_->show();
}

TrayItem::~TrayItem() = default;

TrayState TrayItem::stateFor(bool paused, bool hasPending)
{
    if (paused)
        return TrayState::paused;
    return hasPending ? TrayState::pending : TrayState::idle;
}

void TrayItem::update()
{
    const TrayState next = stateFor(model_.paused(), !model_.pending().empty());
    if (next == state_)
        return;
    state_ = next;
    icon_->setIcon(Icons::trayIcon(state_));
    emit stateChanged(state_);
}

QPoint TrayItem::anchor() const
{
    const QRect geometry = icon_->geometry();
    return geometry.isValid() && !geometry.isEmpty() ? geometry.bottomLeft() : QCursor::pos();
}

} // namespace lumaro::ui
