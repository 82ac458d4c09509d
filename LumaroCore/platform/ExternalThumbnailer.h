// An installed freedesktop thumbnailer (a `.thumbnailer` entry under the XDG data folders)
// and one run of it. The command runs directly, without a shell, in a temporary folder of
// its own and in its own process group; a stop request kills that group and reaps it, so
// no thumbnailer outlives the call. Every failure (no entry, a command that cannot start,
// exits with an error or writes nothing usable) gives nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class ReadOnlyFile;

struct ExternalThumbnailer {
    // The largest output read back.
    static constexpr std::size_t maxOutputBytes = 16 * 1024 * 1024;

    // The Exec line split into arguments, field codes (%i %u %o %s %%) still in place.
    std::vector<std::string> arguments;

    // The first entry for the MIME type: $XDG_DATA_HOME, then each of $XDG_DATA_DIRS (their
    // defaults when unset), "thumbnailers/*.thumbnailer" in name order; an entry name found
    // in an earlier folder hides the same name in later ones. Entries whose TryExec program
    // is missing are skipped.
    [[nodiscard]] static std::optional<ExternalThumbnailer> forMimeType(std::string_view mimeType);

    // An Exec value split as desktop entries quote it; nothing when the quoting is broken.
    [[nodiscard]] static std::optional<std::vector<std::string>> splitExec(std::string_view exec);

    // Runs the command for the file at `size` pixels and returns the bytes of the image it
    // wrote, or nothing. Blocks until the command ends or `stop` is requested.
    [[nodiscard]] std::optional<std::string> run(const std::filesystem::path& file, int size,
        std::stop_token stop) const;
    // The same for a file the caller holds open; `extension` (".odp") is the name's, which
    // some thumbnailers go by.
    [[nodiscard]] std::optional<std::string> run(const ReadOnlyFile& file, const std::string& extension, int size,
        std::stop_token stop) const;
};

} // namespace lumaro
