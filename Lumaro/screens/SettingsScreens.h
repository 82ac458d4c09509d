// The states the settings window is rendered in, one tab each: the folders tab without and
// with folders, during a batch and at the slider's end; the naming tab with a valid template
// and with each kind of message, and the tooltips of a folder row's switch and cut path; the
// general tab with the model there or not, a refused server address (typed, or stored in the
// settings file) and the login entry on.
#pragma once

#include "ScreenStates.h"

#include <filesystem>
#include <functional>

class QWidget;
#include <vector>

namespace lumaro::ui {
class SettingsWindow;
}

namespace lumaro::screens {

struct SettingsScreen {
    QString name;
    // 0 folders, 1 naming, 2 general.
    int tab = 0;
    // Fills the store and the settings before the coordinator is made; none: nothing stored.
    std::function<void(ScreenSeed& seed)> seed;
    // Then sets the state on the coordinator, before the window opens.
    std::function<void(ScreenModel& model, const std::filesystem::path& folder)> apply;
    // Acts on the open window, as the user would.
    std::function<void(ui::SettingsWindow& window)> act;
    // Whether the login entry is written before the window opens.
    bool loginOn = false;
    // The control whose tooltip is drawn over the picture, as a pointer resting on it shows it.
    std::function<QWidget*(ui::SettingsWindow& window)> hover {};
};

[[nodiscard]] std::vector<SettingsScreen> settingsScreens();

} // namespace lumaro::screens
