/*
 * Assembles an archive in one string: local headers with their data, then the central directory,
 * then the end record. The first loop notes each entry's offset and written bytes, and the second
 * reads them back by the same index, so both lists must grow once per entry. The overrides for
 * sizes, count and directory offset affect only the directory and the end record; local headers
 * keep the real sizes.
 */
#include "support/ZipWriter.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace lumaro::testing {

namespace {

void put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// Low half first, so the signature 0x04034b50 lands in the file as the letters PK followed by
// bytes 3 and 4.
void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

} // namespace

std::string deflateRaw(const std::string& bytes)
{
    z_stream stream {};
    // Negative window bits leave out the zlib header and checksum, which a ZIP entry does not
    // carry.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size, so a single finishing call is enough and any status
    // but Z_STREAM_END counts as failure.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Released before the status check, so that the throw does not leak zlib's state.
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

std::string ZipWriter::build() const
{
    // Offsets are counted from the start of the stub: after a stub of 10 bytes the first local
    // header is at 10.
    std::string out = stub;
    if (out.empty())
        out.reserve(1024);
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> stored;
    for (const auto& e : entries) {
        const std::string body = e.method == 8 && !e.writtenAsGiven ? deflateRaw(e.data) : e.data;
        // Kept for a sharing entry too, whose central record still needs a compressed size.
        stored.push_back(body);
        if (e.sharesLocalHeaderOf) {
            // Only earlier entries have an offset yet, so at() throws for an entry that names
            // itself or a later one. The sharing entry writes no local header or data.
            offsets.push_back(offsets.at(*e.sharesLocalHeaderOf));
            continue;
        }
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0); // CRC-32, not checked by the reader
        put32(out, static_cast<std::uint32_t>(body.size()));
        put32(out, static_cast<std::uint32_t>(e.data.size()));
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, static_cast<std::uint32_t>(e.localExtra.size()));
        out += e.name;
        out += e.localExtra;
        out += body;
    }
    const auto directoryStart = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        put32(out, 0x02014b50);
        put16(out, 20);
        put16(out, 20);
        put16(out, 0);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, e.centralCompressedSize.value_or(static_cast<std::uint32_t>(stored[i].size())));
        put32(out, e.centralSize.value_or(static_cast<std::uint32_t>(e.data.size())));
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, static_cast<std::uint32_t>(e.centralExtra.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, offsets[i]);
        out += e.name;
        out += e.centralExtra;
    }
    // Measured before the end record is appended, which is not part of the directory.
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directoryStart;
    const auto count = recordCount.value_or(static_cast<std::uint16_t>(entries.size()));
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, directorySize);
    put32(out, directoryOffset.value_or(directoryStart));
    put16(out, static_cast<std::uint32_t>(comment.size()));
    out += comment;
    return out;
}

void ZipWriter::write(const std::filesystem::path& path) const { writeFile(path, build()); }

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}


} // namespace lumaro::testing
