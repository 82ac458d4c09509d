/*
 * Splits names with std::filesystem, so extension and baseName cut at the same dot: "a.tar.gz"
 * gives "gz" and "a.tar".
 */
#include "files/FileNameParts.h"

namespace lumaro::FileNameParts {

std::string name(const std::filesystem::path& url)
{
    return url.filename().string();
}

std::string extension(const std::filesystem::path& url)
{
    const std::string extension = url.filename().extension().string();
    return extension.empty() ? std::string() : extension.substr(1);
}

std::string baseName(const std::filesystem::path& url)
{
    return url.filename().stem().string();
}

std::filesystem::path sibling(const std::filesystem::path& url, const std::string& name)
{
    // An absolute name would replace the folder, so name must be relative.
    return url.parent_path() / name;
}

} // namespace lumaro::FileNameParts
