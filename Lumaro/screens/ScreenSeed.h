// What a picture's state is set up on before its coordinator is made: the store and the
// settings file of its own temporary ground. Records reach the store as the coordinator's
// own work would have saved them; no window's path is used.
#pragma once

#include "model/AppSettings.h"
#include "store/MainContext.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace lumaro::screens {

struct ScreenSeed {
    MainContext& context;
    AppSettings& settings;
    // The folder the state's files are in.
    std::filesystem::path folder;
};

struct SeededFolder {
    std::chrono::hours age { 0 };
    bool automatic = false;
    bool enabled = true;
};

// Saves a watched folder for this path, made on disk.
void addFolder(ScreenSeed& seed, const std::filesystem::path& folder, SeededFolder options = {});

} // namespace lumaro::screens
