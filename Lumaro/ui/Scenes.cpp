#include "ui/Scenes.h"

#include "model/AppModel.h"
#include "platform/Autostart.h"
#include "platform/FileManager.h"
#include "ui/BatchWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/Icons.h"
#include "ui/MenuPlacement.h"
#include "ui/MenuWindow.h"
#include "ui/PendingRow.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayItem.h"
#include "ui/WelcomeWindow.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

namespace lumaro::ui {

Scenes::Scenes(AppModel& model, FileManager& fileManager, QObject* parent)
    : QObject(parent)
    , model_(model)
    , fileManager_(fileManager)
    , autostart_(std::make_unique<Autostart>())
    , menu_(std::make_unique<MenuWindow>(model, model.records()))
{
    menu_->setWindowIcon(Icons::applicationIcon());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<TrayItem>(model);
        connectTray();
        // A window placed by its own program needs a position to open at, which Wayland does
        // not give a client.
        trayPanel_ = QGuiApplication::platformName() != QLatin1String("wayland");
    }
    if (trayPanel_) {
        // A frameless window, not a popup: a popup grabs keyboard and mouse while it is open,
        // and other programs (a notification daemon's menu) could then grab neither.
        menu_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        menu_->installEventFilter(this);
    }
    connectMenu();
    registerWindows();
    connect(&model_, &AppModel::editRequested, this, &Scenes::showEditing);
}

Scenes::~Scenes()
{
    menu_->removeEventFilter(this);
    // Windows by identifier are top-level and owned by nobody else.
    for (const auto* identifier : { "history", "batch", "onboarding", "settings" })
        delete windows_.window(QString::fromLatin1(identifier));
}

void Scenes::connectMenu()
{
    connect(menu_.get(), &MenuWindow::openWindowRequested, this, &Scenes::openWindow);
    connect(menu_.get(), &MenuWindow::openSettingsRequested, this,
        [this] { openWindow(QStringLiteral("settings")); });
    connect(menu_.get(), &MenuWindow::revealRequested, this,
        [this](const std::filesystem::path& file) { fileManager_.reveal(file); });
    connect(menu_.get(), &MenuWindow::quitRequested, this, &Scenes::quitRequested);
}

void Scenes::connectTray()
{
    connect(tray_.get(), &TrayItem::clicked, this, &Scenes::showMenuWindow);
    connect(tray_.get(), &TrayItem::openWindowRequested, this, &Scenes::openWindow);
    connect(tray_.get(), &TrayItem::openSettingsRequested, this,
        [this] { openWindow(QStringLiteral("settings")); });
    connect(tray_.get(), &TrayItem::quitRequested, this, &Scenes::quitRequested);
}

void Scenes::openWindow(const QString& identifier)
{
    if (trayPanel_)
        menu_->hide();
    windows_.open(identifier);
}

void Scenes::registerWindows()
{
    const auto reveal = [this](const std::filesystem::path& file) { fileManager_.reveal(file); };
    windows_.setFactory(QStringLiteral("history"), [this, reveal] {
        auto* window = new HistoryWindow(model_, model_.records());
        connect(window, &HistoryWindow::revealRequested, this, reveal);
        return window;
    });
    windows_.setFactory(QStringLiteral("batch"), [this, reveal] {
        auto* window = new BatchWindow(model_);
        connect(window, &BatchWindow::revealRequested, this, reveal);
        return window;
    });
    windows_.setFactory(QStringLiteral("onboarding"), [this] { return new WelcomeWindow(model_); });
    windows_.setFactory(QStringLiteral("settings"), [this] {
        return new SettingsWindow(model_, model_.folders(), *autostart_,
            [this](const QString& identifier) { windows_.open(identifier); });
    });
}

void Scenes::start()
{
    if (!model_.onboarded())
        windows_.open(QStringLiteral("onboarding"));
    if (!trayPanel_)
        showMenuWindow();
}

void Scenes::showMenuWindow()
{
    menu_->refresh();
    if (trayPanel_)
        placeMenuWindow();
    menu_->show();
    menu_->raise();
    menu_->activateWindow();
}

void Scenes::placeMenuWindow()
{
    const QRect item = tray_ ? tray_->geometry() : QRect();
    const QScreen* screen = screenForMenu(item);
    if (!screen)
        return;
    menu_->move(MenuPlacement::topLeft(item, screen->geometry(), screen->availableGeometry(), menu_->size()));
}

const QScreen* Scenes::screenForMenu(const QRect& trayItem)
{
    if (trayItem.isValid() && !trayItem.isEmpty())
        if (const QScreen* holding = QGuiApplication::screenAt(trayItem.center()))
            return holding;
    // The tray did not tell: the screen with a panel on it, the primary one first.
    const QScreen* primary = QGuiApplication::primaryScreen();
    QList<QScreen*> screens = QGuiApplication::screens();
    std::stable_partition(
        screens.begin(), screens.end(), [primary](const QScreen* each) { return each == primary; });
    for (const QScreen* each : screens)
        if (each->availableGeometry() != each->geometry())
            return each;
    return primary;
}

bool Scenes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == menu_.get() && trayPanel_) {
        // It goes when the user turns to something else, as a popup would, but a menu of its
        // own (a row's context menu) is not something else.
        if (event->type() == QEvent::WindowDeactivate && !QApplication::activePopupWidget())
            menu_->hide();
        // Its height follows its content: it stays against the panel as it grows or shrinks.
        if (event->type() == QEvent::Resize && menu_->isVisible())
            placeMenuWindow();
    }
    return QObject::eventFilter(watched, event);
}

void Scenes::showEditing(const Uuid& proposalID)
{
    showMenuWindow();
    if (PendingRow* row = menu_->pendingRow(proposalID))
        row->beginEdit();
}

} // namespace lumaro::ui
