/*
 * Writes, reads and lists real files so that tests can compare whole contents or folder states as
 * plain values. Text and byte reads share one binary path, so no content is translated on the way.
 */
#include "support/FileTestHelpers.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/xattr.h>
#include <vector>

namespace lumaro::testing {

std::filesystem::path writeFile(const TemporaryFolder& folder, std::string_view name, std::string_view content)
{
    const std::filesystem::path file = folder.path() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file)
{
    const std::string content = contentOf(file);
    // Each char is converted to an unsigned byte, so a stored 0xFF comes back as 255.
    return { content.begin(), content.end() };
}

bool supportsUserAttributes(const std::filesystem::path& folder)
{
    const std::filesystem::path probe = folder / ".xattr-probe";
    { std::ofstream out(probe); }
    // Tries a real attribute on a probe file; whatever makes the call fail gives false.
    const bool supported = ::lsetxattr(probe.c_str(), "user.lumaro.probe", "1", 1, 0) == 0;
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return supported;
}

int openDescriptorCount()
{
    int count = 0;
    // The iterator's own descriptor is counted too, so compare two counts rather than reading one
    // as exact.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::string listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting gives a stable result such as "a.pdf|b.pdf".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

} // namespace lumaro::testing
