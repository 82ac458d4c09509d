// A proposal for a real file as the pipeline would have made it, for the tests of commits,
// undos and recovery.
#pragma once

#include "files/Proposal.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace lumaro::testing {

// A proposal for the file as it is now (its identity read from the disk), with baseName
// as the template's result.
[[nodiscard]] Proposal proposalFor(const std::filesystem::path& file, const std::string& baseName,
    ConfidenceScorer::Source source = ConfidenceScorer::Source::fallback, double confidence = 0.5);

// Writes a file named name in folder (creating or truncating it) and returns its path.
std::filesystem::path placeFile(const std::filesystem::path& folder, std::string_view name,
    std::string_view content = "contenu");

} // namespace lumaro::testing
