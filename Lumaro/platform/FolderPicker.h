// "Choose one folder": the panel in which the user picks a folder for Lumaro to watch. The
// coordinator holds this interface; the application gives it the desktop's dialog, tests a
// picker that answers as they say.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro {

class FolderPicker {
public:
    virtual ~FolderPicker() = default;

    // The accept button's text and the line above the folders, localised.
    [[nodiscard]] static std::string prompt();
    [[nodiscard]] static std::string message();

    // Lets the user choose one existing folder, opening in startingAt when given (the panel's
    // own choice otherwise); nothing when the user cancels. Runs modally on the main thread.
    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseFolder(
        const std::optional<std::filesystem::path>& startingAt) = 0;
};

} // namespace lumaro
