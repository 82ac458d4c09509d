// The states the batch, history and welcome windows are rendered in, each seeded on a store
// and settings of the program's own, set on its coordinator, then on the window once built.
#pragma once

#include "ScreenStates.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace lumaro::screens {

struct WindowScreen {
    enum class Window { batch, history, welcome };
    QString name;
    Window window = Window::batch;
    // Before the coordinator is made; none: nothing stored.
    std::function<void(ScreenSeed& seed)> seed;
    std::function<void(ScreenModel& model, const std::filesystem::path& folder)> apply;
    // Then on the window shown: a search typed, rows selected.
    std::function<void(QWidget& window)> adjust;
};

[[nodiscard]] std::vector<WindowScreen> windowScreens();

} // namespace lumaro::screens
