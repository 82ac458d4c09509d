// The settings window on a real coordinator: the store's live folder list, an autostart
// entry in the test's own folder, and the identifiers of the windows the tabs asked to open.
#pragma once

#include "platform/Autostart.h"
#include "store/LiveQuery.h"
#include "ui/SettingsWindow.h"
#include "ui/WindowFixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QStringList>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace lumaro::testing {

class SettingsFixture : public WindowFixture {
protected:
    // A new settings window, shown, as the settings scene opens it.
    ui::SettingsWindow& open()
    {
        window.reset();
        window = std::make_unique<ui::SettingsWindow>(coordinator.model(), *folders, autostart,
            [this](const QString& identifier) { opened << identifier; });
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }
    // Closes the window and opens the coordinator and store again on the same files.
    void restart()
    {
        window.reset();
        folders.reset();
        coordinator.restart();
        folders = std::make_unique<LiveFolders>(coordinator.context());
    }
    // Clicks a check box on its box, whatever the width its row gives it.
    static void toggle(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        // Rows drawn again by the change are shown at the next turn of the loop.
        QCoreApplication::processEvents();
    }
    void pickTab(int index)
    {
        window->tabs().setCurrentIndex(index);
        QCoreApplication::processEvents();
    }

    std::filesystem::path autostartFile() const { return coordinator.root() / "config" / "autostart" / "lumaro.desktop"; }

    std::unique_ptr<LiveFolders> folders = std::make_unique<LiveFolders>(coordinator.context());
    Autostart autostart { autostartFile(), "/usr/bin/lumaro" };
    QStringList opened;
    std::unique_ptr<ui::SettingsWindow> window;
};

} // namespace lumaro::testing
