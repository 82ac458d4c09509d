#include "extraction/WholeFile.h"

#include "platform/ReadOnlyFile.h"

namespace lumaro {

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    const auto opened = ReadOnlyFile::open(file);
    if (!opened)
        return std::nullopt;
    return readWholeFile(*opened, maxBytes);
}

std::optional<std::string> readWholeFile(const ReadOnlyFile& file, std::size_t maxBytes)
{
    if (file.size() < 0 || static_cast<std::uint64_t>(file.size()) > maxBytes)
        return std::nullopt;
    // The content as large as it was at the open: a file still growing is cut there.
    return file.read(0, static_cast<std::size_t>(file.size()));
}

} // namespace lumaro
