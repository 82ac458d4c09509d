/*
 * Opening searches backwards for the end record, walks the central directory it points to and
 * builds a map from name to entry. Reading an entry goes from that map to the local header, then
 * to the data, which is copied or inflated once its sizes and the limits have been checked. Copies
 * of a reader share the map and the running total, so the total limit applies to them together.
 */
#include "extraction/ZipReader.h"

#include "extraction/LittleEndian.h"
#include "platform/Inflate.h"
#include "text/Unicode.h"

#include <algorithm>
#include <string_view>

namespace lumaro {

namespace {

using LittleEndian::u16;
using LittleEndian::u32;

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::int64_t endRecordSize = 22;
// The trailing comment's length is a 16-bit field, so the end record starts at most 22 + 65535 =
// 65557 bytes before the end of the file.
constexpr std::int64_t endSearchWindow = endRecordSize + 65535;
constexpr std::int64_t centralRecordSize = 46;
constexpr std::int64_t localHeaderSize = 30;



// Exactly count bytes at offset, or nothing when any of them lies outside the file.
std::optional<std::string> readExactly(const ReadOnlyFile& file, std::int64_t offset, std::int64_t count)
{
    // Once offset is known to lie within the file, subtracting it cannot go negative, whereas
    // offset + count could overflow.
    if (offset < 0 || count < 0 || offset > file.size() || count > file.size() - offset)
        return std::nullopt;
    auto bytes = file.read(offset, static_cast<std::size_t>(count));
    if (!bytes || static_cast<std::int64_t>(bytes->size()) != count)
        return std::nullopt;
    return bytes;
}

} // namespace

ZipReader::ZipReader(ReadOnlyFile file, std::map<std::string, Entry> entries)
    : file_(std::move(file))
    , entries_(std::make_shared<const std::map<std::string, Entry>>(std::move(entries)))
    , handedOut_(std::make_shared<std::atomic<std::int64_t>>(0))
{
}

std::optional<ZipReader> ZipReader::open(const std::filesystem::path& path, std::int64_t maxBytes)
{
    auto file = ReadOnlyFile::open(path);
    if (!file)
        return std::nullopt;
    return open(std::move(*file), maxBytes);
}

std::optional<ZipReader> ZipReader::open(ReadOnlyFile opened, std::int64_t maxBytes)
{
    const ReadOnlyFile* file = &opened;
    const std::int64_t length = file->size();
    // A file of exactly 22 bytes, an end record with no entries, is refused too. Past this test a
    // whole end record fits, so the search below starts at zero or higher.
    if (length > maxBytes || length <= endRecordSize)
        return std::nullopt;
    const auto start = readExactly(*file, 0, 2);
    if (!start || *start != "PK")
        return std::nullopt;

    // The last end-record signature within the window of the longest comment.
    const std::int64_t windowStart = std::max<std::int64_t>(0, length - endSearchWindow);
    const auto tail = readExactly(*file, windowStart, length - windowStart);
    if (!tail)
        return std::nullopt;
    std::optional<std::size_t> endAt;
    // The search starts at the last place where a whole record fits, which keeps the field reads
    // at +10 and +16 inside tail. For a 1000-byte file windowStart is 0 and the first position
    // tried is 978.
    for (std::int64_t at = length - endRecordSize - windowStart; at >= 0; --at) {
        if (u32(*tail, static_cast<std::size_t>(at)) == endSignature) {
            endAt = static_cast<std::size_t>(at);
            break;
        }
    }
    if (!endAt)
        return std::nullopt;
    const std::int64_t count = u16(*tail, *endAt + 10);
    std::int64_t position = u32(*tail, *endAt + 16);

    std::map<std::string, Entry> entries;
    // One unreadable record fails the whole open, so a reader never holds a partial directory.
    for (std::int64_t record = 0; record < count; ++record) {
        const auto fixed = readExactly(*file, position, centralRecordSize);
        if (!fixed || u32(*fixed, 0) != centralSignature)
            return std::nullopt;
        const std::int64_t nameLength = u16(*fixed, 28);
        const std::int64_t extraLength = u16(*fixed, 30);
        const std::int64_t commentLength = u16(*fixed, 32);
        const auto name = readExactly(*file, position + centralRecordSize, nameLength);
        if (!name)
            return std::nullopt;
        // Keys are the repaired names, so a lookup must use that form and not the raw bytes.
        entries[text::repairedUtf8(*name)] = Entry {
            .method = u16(*fixed, 10),
            .compressedSize = u32(*fixed, 20),
            .size = u32(*fixed, 24),
            .offset = u32(*fixed, 42),
        };
        // The three variable parts follow the fixed one: a record at 1000 with a 9-byte name, 24
        // extra bytes and no comment puts the next at 1079.
        position += centralRecordSize + nameLength + extraLength + commentLength;
    }
    return ZipReader(std::move(opened), std::move(entries));
}

std::optional<std::string> ZipReader::data(const std::string& name) const
{
    const auto found = entries_->find(name);
    if (found == entries_->end())
        return std::nullopt;
    const Entry& entry = found->second;
    if (entry.size > maxEntryBytes)
        return std::nullopt;
    const auto local = readExactly(file_, entry.offset, localHeaderSize);
    if (!local || u32(*local, 0) != localSignature)
        return std::nullopt;
    // The lengths come from the local header because its extra field can differ in size from the
    // one in the central record.
    const std::int64_t dataStart = entry.offset + localHeaderSize + u16(*local, 26) + u16(*local, 28);
    if (dataStart > file_.size() || entry.compressedSize > file_.size() - dataStart)
        return std::nullopt;
    if (entry.method != 0 && entry.method != 8)
        return std::nullopt;
    // A stored entry's two sizes must agree, or its declared size would not bound what is read.
    if (entry.method == 0 && entry.compressedSize != entry.size)
        return std::nullopt;
    // fetch_add returns the total before this call, and being atomic it keeps two threads from
    // both taking the last bytes. The size stays charged even when the entry is refused: with 60
    // MiB used, a 5 MiB entry is turned away and the total remains 65 MiB.
    if (handedOut_->fetch_add(entry.size) + entry.size > maxTotalBytes)
        return std::nullopt;

    if (entry.method == 0)
        return readExactly(file_, dataStart, entry.compressedSize);

    // The source advances next by the bytes really read, so a short read resumes at the right
    // place, and clamping to stop keeps it out of whatever follows the entry.
    std::int64_t next = dataStart;
    const std::int64_t stop = dataStart + entry.compressedSize;
    const InflateSource source = [&](char* buffer, std::size_t capacity) -> std::optional<std::size_t> {
        const auto wanted = std::min<std::int64_t>(static_cast<std::int64_t>(capacity), stop - next);
        const auto n = file_.readInto(next, buffer, static_cast<std::size_t>(wanted));
        if (n)
            next += static_cast<std::int64_t>(*n);
        return n;
    };
    return inflateRaw(source, static_cast<std::size_t>(entry.size));
}

} // namespace lumaro
