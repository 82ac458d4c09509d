// The ZIP reader on arbitrary archives: opening, the directory and every entry it lists.
#include "FuzzSupport.h"

#include "extraction/ZipReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using lumaro::ZipReader;
    const auto path = lumaro::fuzz::writeInput("input.zip", data, size);
    const auto archive = ZipReader::open(path, 1 << 24);
    if (!archive)
        return 0;
    // The directory cannot list more entries than its records have room for.
    lumaro::fuzz::check(archive->entries().size() <= 65535, "at most 65535 entries");
    for (const auto& [name, entry] : archive->entries()) {
        const auto bytes = archive->data(name);
        if (bytes) {
            lumaro::fuzz::check(static_cast<std::int64_t>(bytes->size()) <= ZipReader::maxEntryBytes,
                "one entry gives at most maxEntryBytes");
        }
    }
    return 0;
}
