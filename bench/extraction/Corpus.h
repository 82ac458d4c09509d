// The extraction benchmark's files, built in a folder from our own writers and Debian tools,
// each with the commands that do the same essential work with the same libraries.
#pragma once

#include "Programs.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

inline const std::string sphinxModels = "/usr/share/pocketsphinx/model/en-us";

struct Item {
    std::string name;
    std::filesystem::path file;
    std::vector<Command> reference;
};

// Exits the program when a tool that makes the corpus fails.
[[nodiscard]] std::vector<Item> buildCorpus(const std::filesystem::path& folder);

} // namespace bench
