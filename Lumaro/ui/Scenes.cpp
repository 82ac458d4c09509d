#include "ui/Scenes.h"

#include "model/AppModel.h"
#include "platform/Autostart.h"
#include "platform/FileManager.h"
#include "ui/BatchWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/Icons.h"
#include "ui/MenuWindow.h"
#include "ui/PendingRow.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayItem.h"
#include "ui/WelcomeWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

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
        connect(tray_.get(), &TrayItem::clicked, this, &Scenes::showMenuWindow);
        // A popup needs a position to open at, which Wayland does not give a client.
        popup_ = QGuiApplication::platformName() != QLatin1String("wayland");
    }
    if (popup_)
        menu_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    connectMenu();
    registerWindows();
    connect(&model_, &AppModel::editRequested, this, &Scenes::showEditing);
}

Scenes::~Scenes()
{
    // Windows by identifier are top-level and owned by nobody else.
    for (const auto* identifier : { "history", "batch", "onboarding", "settings" })
        delete windows_.window(QString::fromLatin1(identifier));
}

void Scenes::connectMenu()
{
    connect(menu_.get(), &MenuWindow::openWindowRequested, this, [this](const QString& identifier) {
        if (popup_)
            menu_->hide();
        windows_.open(identifier);
    });
    connect(menu_.get(), &MenuWindow::openSettingsRequested, this, [this] {
        if (popup_)
            menu_->hide();
        windows_.open(QStringLiteral("settings"));
    });
    connect(menu_.get(), &MenuWindow::revealRequested, this,
        [this](const std::filesystem::path& file) { fileManager_.reveal(file); });
    connect(menu_.get(), &MenuWindow::quitRequested, this, &Scenes::quitRequested);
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
    if (!popup_)
        showMenuWindow();
}

void Scenes::showMenuWindow()
{
    menu_->refresh();
    if (popup_ && tray_) {
        // Under the icon, kept on the screen that holds it.
        QPoint at = tray_->anchor();
        if (const QScreen* screen = QGuiApplication::screenAt(at)) {
            const QRect area = screen->availableGeometry();
            at.setX(std::clamp(at.x() - menu_->width() / 2, area.left(), area.right() - menu_->width()));
            at.setY(std::clamp(at.y(), area.top(), area.bottom() - menu_->height()));
        }
        menu_->move(at);
    }
    menu_->show();
    menu_->raise();
    menu_->activateWindow();
}

void Scenes::showEditing(const Uuid& proposalID)
{
    showMenuWindow();
    if (PendingRow* row = menu_->pendingRow(proposalID))
        row->beginEdit();
}

} // namespace lumaro::ui

