#include "extraction/WholeFile.h"

#include "platform/ReadOnlyFile.h"

namespace lumaro {

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    const auto opened = ReadOnlyFile::open(file);
    if (!opened || opened->size() < 0 || static_cast<std::uint64_t>(opened->size()) > maxBytes) {
        return std::nullopt;
    }
    // The content as large as it was at the open: a file still growing is cut there.
    return opened->read(0, static_cast<std::size_t>(opened->size()));
}

} // namespace lumaro
