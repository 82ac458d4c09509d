// A .thumbnailer file (the desktop's key-file format): the command line, the program whose
// presence it needs and the MIME types it serves, from its [Thumbnailer Entry] group.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumaro {

struct ThumbnailerEntry {
    std::string exec;                   // with the key-file escapes undone, Exec quoting kept
    std::string tryExec;
    std::vector<std::string> mimeTypes; // lowercased

    // Nothing without the group or an Exec line.
    [[nodiscard]] static std::optional<ThumbnailerEntry> parse(const std::string& content);
};

} // namespace lumaro
