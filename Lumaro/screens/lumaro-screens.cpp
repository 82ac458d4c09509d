// Renders the menu window, the tray's icons and menu, the batch, history and welcome windows
// and the settings window in each of their telling states to PNG files, in the Fusion style
// and at the windows' own sizes, so anyone can look at what a user sees:
//   lumaro-screens <output folder>
// Each state gets a coordinator of its own on a fresh store in a temporary folder, and the
// program a home folder of its own (the welcome window's and the folder panel's folders);
// nothing of the user's is read or written.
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
#include "ui/QtFolderPicker.h"
#include "ui/QtTranslations.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayItem.h"
#include "ui/WelcomeWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A dark palette as dark desktop themes give: light text on a near-black ground, the
// placeholder at half the text's strength.
QPalette darkPalette()
{
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(Qt::white);
    QPalette palette(window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    QColor placeholder = text;
    placeholder.setAlphaF(0.5f);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, QColor(0x5a, 0xa9, 0xf0));
    return palette;
}

// The application's palette while one picture is made, the earlier one back afterwards.
struct PaletteForPicture {
    explicit PaletteForPicture(bool dark)
        : earlier(QApplication::palette())
    {
        if (dark)
            QApplication::setPalette(darkPalette());
    }
    ~PaletteForPicture() { QApplication::setPalette(earlier); }
    PaletteForPicture(const PaletteForPicture&) = delete;
    PaletteForPicture& operator=(const PaletteForPicture&) = delete;
    QPalette earlier;
};

// The window with the tooltip of one of its controls over it, where a pointer resting on the
// control's middle brings it up; the picture grows where the tooltip goes past the window.
bool saveWithTooltip(QWidget& window, QWidget& control, const QString& name, const std::filesystem::path& output)
{
    const QPoint middle = control.rect().center();
    QToolTip::showText(control.mapToGlobal(middle), control.toolTip(), &control);
    QApplication::processEvents();
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    bool saved = false;
    if (tip) {
        const QPixmap shown = window.grab();
        const QPixmap drawn = tip->grab();
        const QPoint at = control.mapTo(&window, middle) + QPoint(4, 16);
        const QPoint tipAt(std::max(0, std::min(at.x(), shown.width() - drawn.width())), at.y());
        QPixmap picture(std::max(shown.width(), tipAt.x() + drawn.width()),
            std::max(shown.height(), tipAt.y() + drawn.height()));
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, shown);
        painter.drawPixmap(tipAt, drawn);
        painter.end();
        const auto file = output / (name.toStdString() + ".png");
        saved = picture.save(QString::fromStdString(file.string()), "PNG");
    }
    QToolTip::hideText();
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", (output / (name.toStdString() + ".png")).c_str());
    return saved;
}

bool render(const lumaro::screens::ScreenState& state, const std::filesystem::path& output)
{
    const PaletteForPicture palette(state.dark);
    ScreenGround ground(state.seed);
    state.apply(*ground.model, ground.folder);

    lumaro::ui::MenuWindow window(*ground.model, ground.model->records());
    window.refresh();
    if (state.editing && !ground.model->pending().empty())
        if (auto* row = window.pendingRow(ground.model->pending().front().id()))
            row->beginEdit();
    window.show();
    QApplication::processEvents();
    if (state.then) {
        if (state.hiddenMeanwhile) {
            window.hide();
            QApplication::processEvents();
        }
        state.then(*ground.model, ground.store.mainContext(), ground.folder);
        // As the tray opens it: drawn again, then shown.
        window.refresh();
        window.show();
        QApplication::processEvents();
    }
    if (state.adjust)
        state.adjust(window);
    for (int pass = 0; pass < 3; ++pass)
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
    QWidget* hovered = state.hover ? state.hover(window) : nullptr;
    if (!hovered)
        return save(window, state.name, output);
    return saveWithTooltip(window, *hovered, state.name, output);
}

// The folder panel as the application opens it without a folder asked for, in the list view
// that shows each folder's type, once the listing and the types are in.
bool renderFolderPanel(const std::filesystem::path& output)
{
    const std::filesystem::path home = QDir::homePath().toStdString();
    for (const char* name : { "Bureau", "Documents", "Images", "Téléchargements" })
        std::filesystem::create_directories(home / name);
    const std::unique_ptr<QFileDialog> dialog = lumaro::QtFolderPicker().makeDialog(std::nullopt);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->resize(760, 440);
    dialog->show();
    auto* model = dialog->findChild<QFileSystemModel*>();
    const QModelIndex last
        = model ? model->index(QString::fromStdString((home / "Téléchargements").string())) : QModelIndex();
    // The listing and the types are gathered on Qt's own thread.
    QElapsedTimer waited;
    waited.start();
    while (last.isValid() && last.siblingAtColumn(2).data().toString().isEmpty() && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    return save(*dialog, QStringLiteral("folder-panel"), output);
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

// A home folder for the program, with the user folders a French desktop names, so the
// welcome window and the folder panel show the same folders on every machine.
bool makeOwnHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    const std::filesystem::path root = std::filesystem::path(home.path().toStdString()) / "camille";
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    std::filesystem::create_directories(root / ".config");
    std::ofstream(root / ".config" / "user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_PICTURES_DIR=\"$HOME/Images\"\n";
    return true;
}

int main(int argc, char** argv)
{
    const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/lumaro-screens-home-XXXXXX"));
    if (!makeOwnHome(home)) {
        std::fprintf(stderr, "lumaro-screens: no temporary home folder\n");
        return 1;
    }
    // Drawn off screen, so the pictures come out the same with or without a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The user's texts are French; the screens show them as a French desktop would.
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ::setenv("LANGUAGE", "fr", 1);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication application(argc, argv);
    previousHandler = qInstallMessageHandler(dropOffscreenSizeHintWarning);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // Qt's own words (the folder panel's) in French, as the application has them.
    lumaro::ui::installQtTranslations(application);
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
    allSaved = renderFolderPanel(output) && allSaved;
    return allSaved ? 0 : 1;
}
