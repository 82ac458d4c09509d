/*
 * Pulls compressed chunks from the caller's source into zlib, which writes straight into one
 * preallocated string, until that string is full or the stream ends.
 */
#include "platform/Inflate.h"

#include <zlib.h>

#include <limits>
#include <vector>

namespace lumaro {

std::optional<std::string> inflateRaw(const InflateSource& source, std::size_t size)
{
    if (size == 0)
        return std::string();
    // zlib counts output space in a uInt, so a larger size would be cut short by the cast below.
    if (size > std::numeric_limits<uInt>::max())
        return std::nullopt;
    z_stream stream {};
    // Negative window bits make zlib expect raw deflate data, without a header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end { &stream };

    std::string out(size, '\0');
    std::vector<char> chunk(64 * 1024);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(size);
    bool sourceEnded = false;
    while (stream.avail_out > 0) {
        if (stream.avail_in == 0 && !sourceEnded) {
            const auto n = source(chunk.data(), chunk.size());
            if (!n)
                return std::nullopt;
            if (*n == 0)
                sourceEnded = true;
            stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_in = static_cast<uInt>(*n);
        }
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        // With no input left, a lack of progress is final; before that it only means that another
        // chunk is needed.
        if (status == Z_BUF_ERROR && sourceEnded && stream.avail_in == 0)
            return std::nullopt; // the stream broke off
        if (status != Z_OK && status != Z_BUF_ERROR)
            return std::nullopt;
    }
    // An early end marker would otherwise leave zero bytes at the tail of the result.
    if (stream.avail_out != 0)
        return std::nullopt;
    return out;
}

} // namespace lumaro
