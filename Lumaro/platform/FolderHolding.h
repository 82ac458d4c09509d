// Which watched folder a file's folder belongs to, so an operation on that file runs inside
// that folder's access.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

// Whether path is the folder itself or lies below it. A sibling whose name merely begins with
// the folder's name ("/a/Downloads-old" for "/a/Downloads") does not.
[[nodiscard]] bool folderHolds(std::string_view folder, std::string_view path);

// The index of the first folder, in the order given, that holds path. The coordinator gives
// its folders oldest first, so the folder added first wins, even over a later exact match.
[[nodiscard]] std::optional<std::size_t> firstFolderHolding(const std::vector<std::string>& folders,
    std::string_view path);

} // namespace lumaro
