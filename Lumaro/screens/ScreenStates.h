// The states the menu window is rendered in, each on a store and settings in a temporary
// folder, seeded before the program's own coordinator is made, and on that coordinator.
#pragma once

#include "ScreenSeed.h"

#include "model/SeededModel.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumaro::screens {

// A coordinator the program sets in a state without doing the work that leads there: the
// proposals waiting, the file being read, the batch, the model's status.
using ScreenModel = SeededModel;

struct ScreenState {
    QString name;
    // Fills the store and the settings before the coordinator is made; none: nothing stored.
    std::function<void(ScreenSeed& seed)> seed;
    // Then sets what the coordinator holds in memory, with the folder its files are in.
    std::function<void(ScreenModel& model, const std::filesystem::path& folder)> apply;
    // Whether the first pending row is shown in edit mode.
    bool editing = false;
    // Drawn in a dark palette rather than the style's light one.
    bool dark = false;
    // Once the window has been on screen: what happens next, the window first hidden again
    // when hiddenMeanwhile (as the tray leaves it between two openings). Pictured after that.
    std::function<void(ScreenModel& model, MainContext& context, const std::filesystem::path& folder)>
        then {};
    bool hiddenMeanwhile = false;
    // Then on the window: where the keyboard focus goes.
    std::function<void(QWidget& window)> adjust {};
};

[[nodiscard]] std::vector<ScreenState> screenStates();

} // namespace lumaro::screens
