// Renders the menu window, the tray's icons and menu, the batch, history and welcome windows
// and the settings window in each of their telling states to PNG files, in the Fusion style
// and at the windows' own sizes, so anyone can look at what a user sees:
//   lumaro-screens <output folder>
// Each state gets a coordinator of its own on a fresh store in a temporary folder; nothing
// of the user's is read or written.
#include "ScreenStates.h"
#include "SettingsScreens.h"
#include "WindowScreens.h"

#include "model/Notifier.h"
#include "platform/Autostart.h"
#include "platform/FileManager.h"
#include "platform/Notifications.h"
#include "store/Store.h"
#include "ui/BatchWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/Icons.h"
#include "ui/MenuWindow.h"
#include "ui/PendingRow.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayItem.h"
#include "ui/WelcomeWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// The ground of one picture: a temporary folder with a watched-folder candidate, a store, a
// settings file and, once they are seeded, a coordinator of their own. No bus: the screens
// post no notification.
struct ScreenGround {
    explicit ScreenGround(const std::function<void(lumaro::screens::ScreenSeed&)>& seeding)
        : root(scratch.path().toStdString())
        , folder(root / "Téléchargements")
        , store((std::filesystem::create_directories(folder), root / "data" / "lumaro.sqlite"))
        , settings(root / "lumaro.ini")
        , notifications(QDBusConnection(QStringLiteral("none")), root / "notifications.json")
        , notifier(notifications)
    {
        lumaro::screens::ScreenSeed seed { store.mainContext(), settings, folder };
        if (seeding)
            seeding(seed);
        // The coordinator reads the settings as the seeds left them.
        model = std::make_unique<lumaro::screens::ScreenModel>(
            store.mainContext(), notifier, lumaro::AppSettings(root / "lumaro.ini"));
    }

    QTemporaryDir scratch;
    std::filesystem::path root;
    std::filesystem::path folder;
    lumaro::Store store;
    lumaro::AppSettings settings;
    lumaro::Notifications notifications;
    lumaro::Notifier notifier;
    std::unique_ptr<lumaro::screens::ScreenModel> model;
};

bool save(QWidget& window, const QString& name, const std::filesystem::path& output)
{
    const auto file = output / (name.toStdString() + ".png");
    const bool saved = window.grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", file.c_str());
    return saved;
}

bool render(const lumaro::screens::ScreenState& state, const std::filesystem::path& output)
{
    ScreenGround ground(state.seed);
    state.apply(*ground.model, ground.folder);

    lumaro::ui::MenuWindow window(*ground.model, ground.model->records());
    window.refresh();
    if (state.editing && !ground.model->pending().empty())
        if (auto* row = window.pendingRow(ground.model->pending().front().id()))
            row->beginEdit();
    window.show();
    QApplication::processEvents();
    return save(window, state.name, output);
}

std::unique_ptr<QWidget> makeWindow(const lumaro::screens::WindowScreen& screen, lumaro::screens::ScreenModel& model)
{
    using Window = lumaro::screens::WindowScreen::Window;
    switch (screen.window) {
    case Window::batch:
        return std::make_unique<lumaro::ui::BatchWindow>(model);
    case Window::history:
        return std::make_unique<lumaro::ui::HistoryWindow>(model, model.records());
    case Window::welcome:
        break;
    }
    return std::make_unique<lumaro::ui::WelcomeWindow>(model);
}

bool render(const lumaro::screens::WindowScreen& screen, const std::filesystem::path& output)
{
    ScreenGround ground(screen.seed);
    screen.apply(*ground.model, ground.folder);

    const std::unique_ptr<QWidget> window = makeWindow(screen, *ground.model);
    window->show();
    screen.adjust(*window);
    QApplication::processEvents();
    return save(*window, screen.name, output);
}

bool render(const lumaro::screens::SettingsScreen& state, const std::filesystem::path& output)
{
    ScreenGround ground(state.seed);
    state.apply(*ground.model, ground.folder);
    const lumaro::Autostart autostart(ground.root / "autostart" / "lumaro.desktop", "/usr/bin/lumaro");
    if (state.loginOn)
        autostart.registerEntry();

    lumaro::ui::SettingsWindow window(*ground.model, ground.model->folders(), autostart, [](const QString&) { });
    window.show();
    window.tabs().setCurrentIndex(state.tab);
    QApplication::processEvents();
    if (state.act)
        state.act(window);
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    return save(window, state.name, output);
}

// The offscreen platform has no window system to hand a window's size limits to, and says so
// for every window shown with a minimum or fixed size; nor has it a tray, which the tray item
// reaches for when it is made for its menu's picture: expected here, where nothing is on a
// screen. Those warnings are dropped; every other message goes where it went before.
QtMessageHandler previousHandler = nullptr;

void dropOffscreenSizeHintWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg
        && (message == QLatin1String("This plugin does not support propagateSizeHints()")
            || message.endsWith(
                QLatin1String("No such signal QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)"))))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The tray's three icons side by side at the sizes panels use, on a light and a dark panel.
bool renderTrayIcons(const std::filesystem::path& output)
{
    using lumaro::ui::TrayState;
    const TrayState states[] = { TrayState::idle, TrayState::pending, TrayState::paused };
    const int sizes[] = { 16, 22, 32, 48 };
    QPixmap sheet(5 * 60, 2 * 3 * 56);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    int row = 0;
    for (const QColor panel : { QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x30, 0x30) })
        for (const TrayState state : states) {
            painter.fillRect(0, row * 56, sheet.width(), 56, panel);
            for (int column = 0; column < 4; ++column)
                painter.drawPixmap(column * 60 + 6, row * 56 + 4,
                    lumaro::ui::Icons::trayIcon(state).pixmap(sizes[column], sizes[column]));
            ++row;
        }
    painter.drawPixmap(sheet.width() - 52, 4, lumaro::ui::Icons::applicationIcon().pixmap(48, 48));
    painter.end();
    const auto file = output / "tray-icons.png";
    const bool saved = sheet.save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", file.c_str());
    return saved;
}

// The tray item's own menu as a tray that draws it itself (XEmbed) shows it, with watching
// running and paused; panels that host StatusNotifierItems draw the same entries in their style.
bool renderTrayMenus(const std::filesystem::path& output)
{
    bool allSaved = true;
    for (const bool paused : { false, true }) {
        ScreenGround ground(nullptr);
        ground.model->setPaused(paused);
        lumaro::ui::TrayItem tray(*ground.model);
        QMenu& menu = tray.menu();
        menu.adjustSize();
        allSaved
            = save(menu, paused ? QStringLiteral("tray-menu-paused") : QStringLiteral("tray-menu"), output)
            && allSaved;
    }
    return allSaved;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawn off screen, so the pictures come out the same with or without a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The user's texts are French; the screens show them as a French desktop would.
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ::setenv("LANGUAGE", "fr", 1);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication application(argc, argv);
    previousHandler = qInstallMessageHandler(dropOffscreenSizeHintWarning);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumaro-screens <output folder>\n");
        return 2;
    }
    const std::filesystem::path output = argv[1];
    std::filesystem::create_directories(output);
    bool allSaved = renderTrayIcons(output);
    allSaved = renderTrayMenus(output) && allSaved;
    for (const auto& state : lumaro::screens::screenStates())
        allSaved = render(state, output) && allSaved;
    for (const auto& screen : lumaro::screens::windowScreens())
        allSaved = render(screen, output) && allSaved;
    for (const auto& state : lumaro::screens::settingsScreens())
        allSaved = render(state, output) && allSaved;
    return allSaved ? 0 : 1;
}
