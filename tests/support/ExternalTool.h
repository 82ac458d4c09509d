// Runs the Debian tools that make test fixtures (ImageMagick, poppler-utils), without a
// shell, and reports whether they succeeded.
#pragma once

#include <string>
#include <vector>

namespace lumaro::testing {

// Runs the program (looked up in PATH) with its arguments; true when it exits with 0.
[[nodiscard]] bool runTool(const std::vector<std::string>& arguments);
// Whether a program is on the PATH.
[[nodiscard]] bool hasTool(const std::string& program);
// ImageMagick 6's convert, by its Debian name when installed.
[[nodiscard]] std::string imageMagick();

} // namespace lumaro::testing
