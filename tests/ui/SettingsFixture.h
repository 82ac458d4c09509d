// The settings window on a real coordinator: the store's live folder list, an autostart
// entry in the test's own folder, and the identifiers of the windows the tabs asked to open.
#pragma once

#include "platform/Autostart.h"
#include "store/LiveQuery.h"
#include "ui/SettingsWindow.h"
#include "ui/WindowFixture.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTabWidget>

#include <memory>

namespace lumaro::testing {

class SettingsFixture : public WindowFixture {
protected:
    // A new settings window, shown, as the settings scene opens it.
    ui::SettingsWindow& open()
    {
        window.reset();
        window = std::make_unique<ui::SettingsWindow>(coordinator.model(), folders, autostart,
            [this](const QString& identifier) { opened << identifier; });
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }
    void pickTab(int index)
    {
        window->tabs().setCurrentIndex(index);
        QCoreApplication::processEvents();
    }

    std::filesystem::path autostartFile() const { return coordinator.root() / "config" / "autostart" / "lumaro.desktop"; }

    LiveFolders folders { coordinator.context() };
    Autostart autostart { autostartFile(), "/usr/bin/lumaro" };
    QStringList opened;
    std::unique_ptr<ui::SettingsWindow> window;
};

} // namespace lumaro::testing
