// Starting Lumaro when the user logs in, the desktop's way: an XDG autostart entry at
// $XDG_CONFIG_HOME/autostart/lumaro.desktop (~/.config when the variable is unset, empty or
// relative). The entry counts as registered when the file exists and its Exec line starts
// this program; a file of that name that starts something else is the user's and is left
// alone. The entry is written whole or not at all (a temporary file renamed over it).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumaro {

// A registration or removal that did not happen; what() is the French text for the user,
// without a path, and cause() the system's own words, for the log.
class AutostartError : public std::runtime_error {
public:
    AutostartError(const std::string& description, std::string cause)
        : std::runtime_error(description)
        , cause_(std::move(cause))
    {
    }
    [[nodiscard]] const std::string& cause() const { return cause_; }

private:
    std::string cause_;
};

class Autostart {
public:
    // The entry of the current environment, starting the running program.
    Autostart();
    // The entry at file, starting program.
    Autostart(std::filesystem::path file, std::filesystem::path program);

    // Read from the environment at each call.
    [[nodiscard]] static std::filesystem::path standardFile();

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    [[nodiscard]] bool isRegistered() const;
    // Writes the entry (and its folder); throws AutostartError when it cannot.
    void registerEntry() const;
    // Removes our entry; another program's file of that name stays. Throws AutostartError
    // when our entry cannot be removed.
    void unregisterEntry() const;

    // The Exec value that starts program, quoted as desktop entries want.
    [[nodiscard]] static std::string execLine(const std::filesystem::path& program);

private:
    [[nodiscard]] std::string entryText() const;

    std::filesystem::path file_;
    std::filesystem::path program_;
};

} // namespace lumaro
