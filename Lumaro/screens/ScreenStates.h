// The states the menu window is rendered in, each set on a coordinator of the program's
// own, on a store and settings in a temporary folder.
#pragma once

#include "model/AppModel.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumaro::screens {

// A coordinator whose model status the program may set, as the model server would.
class ScreenModel : public AppModel {
public:
    using AppModel::AppModel;
    using AppModel::setModelStatus;
};

struct ScreenState {
    QString name;
    // Sets the state on a coordinator fresh from a new store, with the folder its files are in.
    std::function<void(ScreenModel& model, const std::filesystem::path& folder)> apply;
    // Whether the first pending row is shown in edit mode.
    bool editing = false;
};

[[nodiscard]] std::vector<ScreenState> screenStates();

} // namespace lumaro::screens
