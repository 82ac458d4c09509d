/*
 * Each input overwrites the file of its name in one temporary folder, which is made on the first
 * write and shared by later ones. The write and the summary tests report through check, so a
 * scratch file that cannot be written stops the run just as a broken property does.
 */
#include "FuzzSupport.h"

#include "text/Unicode.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace lumaro::fuzz {

namespace {

class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
        // real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "lumaro-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        // With an error code, a failed removal is not thrown out of the destructor, which would
        // terminate the process.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

std::filesystem::path writeInput(std::string_view name, const std::uint8_t* data, std::size_t size)
{
    static const ScratchFolder folder;
    const auto path = folder.path() / std::string(name);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so the check below also sees a write that fails only then.
    stream.close();
    check(stream.good(), "the scratch file is written");
    return path;
}

void check(bool property, std::string_view what)
{
    if (property)
        return;
    // A string_view need not end in NUL, so the precision bounds what is printed.
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

void checkSummary(const ContentSummary& summary)
{
    for (const auto& line : summary.lines)
        check(text::isValidUtf8(line), "summary lines are UTF-8");
    for (const auto& label : summary.labels)
        check(text::isValidUtf8(label.identifier), "summary labels are UTF-8");
    if (summary.documentTitle)
        check(text::isValidUtf8(*summary.documentTitle), "the document title is UTF-8");
    if (summary.formatName)
        check(text::isValidUtf8(*summary.formatName), "the format name is UTF-8");
    try {
        [[maybe_unused]] const std::string encoded = summary.toJson().dump();
    } catch (const std::exception& error) {
        check(false, error.what());
    }
}

} // namespace lumaro::fuzz
