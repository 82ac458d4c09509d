#include "extraction/LegacyWordDocument.h"

#include "extraction/CompoundFile.h"
#include "extraction/LittleEndian.h"
#include "text/Unicode.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace lumaro::LegacyWordDocument {

namespace {

using LittleEndian::u16;
using LittleEndian::u32;



// Turns Word's character stream into lines: paragraph, line and page marks end lines,
// cell marks become tabs, field instructions are dropped.
class Lines {
public:
    explicit Lines(std::size_t maxLines) : maxLines_(maxLines) { }
    [[nodiscard]] bool full() const { return lines_ >= maxLines_; }

    void add(char32_t c)
    {
        switch (c) {
        case 0x13: // field begin: instructions follow
            fields_.push_back(true);
            ++inInstructions_;
            return;
        case 0x14: // field separator: the shown result follows
            if (!fields_.empty() && fields_.back()) {
                fields_.back() = false;
                --inInstructions_;
            }
            return;
        case 0x15:
            if (!fields_.empty()) {
                if (fields_.back())
                    --inInstructions_;
                fields_.pop_back();
            }
            return;
        default:
            break;
        }
        // A count, not a walk over the open fields: a file nesting thousands of them
        // would otherwise cost that much for every character.
        if (inInstructions_ > 0)
            return;
        if (c == 0x0D || c == 0x0B || c == 0x0C)
            endLine();
        else if (c == 0x07 || c == 0x09)
            line_ += '\t';
        else if (c == 0x1E)
            line_ += '-';
        else if (c >= 0x20 && c != 0xFFFD && !(c >= 0xD800 && c < 0xE000))
            line_ += text::fromScalar(c);
    }

    std::string finish()
    {
        endLine();
        return std::move(text_);
    }

private:
    void endLine()
    {
        if (!text::trimmed(line_).empty()) {
            text_ += line_;
            text_ += '\n';
            ++lines_;
        }
        line_.clear();
    }

    std::size_t maxLines_;
    std::size_t lines_ = 0;
    std::vector<bool> fields_;      // open fields, true while in their instructions
    std::size_t inInstructions_ = 0; // open fields still in their instructions
    std::string line_;
    std::string text_;
};

} // namespace

std::optional<std::string> text(const ReadOnlyFile& file, std::int64_t maxBytes, std::size_t maxLines)
{
    const auto compound = CompoundFile::open(file);
    if (!compound)
        return std::nullopt;
    const auto word = compound->stream(u"WordDocument", maxBytes);
    if (!word || word->size() < 0x1AA)
        return std::nullopt;
    const std::uint16_t flags = u16(*word, 0x0A);
    if (u16(*word, 0) != 0xA5EC || (flags & 0x0100) != 0) // not Word 97+, or encrypted
        return std::nullopt;
    const std::uint16_t csw = u16(*word, 32);
    const std::size_t lwStart = 32 + 2 + std::size_t { csw } * 2;
    if (lwStart + 2 > word->size())
        return std::nullopt;
    const std::uint16_t cslw = u16(*word, lwStart);
    const std::size_t fcLcbStart = lwStart + 2 + std::size_t { cslw } * 4 + 2;
    if (cslw < 4 || fcLcbStart + 34 * 8 > word->size())
        return std::nullopt;
    const std::uint32_t mainTextLength = u32(*word, lwStart + 2 + 12); // ccpText
    const std::uint32_t fcClx = u32(*word, fcLcbStart + 33 * 8);
    const std::uint32_t lcbClx = u32(*word, fcLcbStart + 33 * 8 + 4);

    const auto table = compound->stream((flags & 0x0200) != 0 ? u"1Table" : u"0Table", maxBytes);
    if (!table || fcClx > table->size() || lcbClx > table->size() - fcClx)
        return std::nullopt;
    const std::string_view clx = std::string_view(*table).substr(fcClx, lcbClx);

    // Skip the property runs (Prc) to the piece table (Pcdt).
    std::size_t at = 0;
    while (at < clx.size() && clx[at] == 0x01) {
        if (at + 3 > clx.size())
            return std::nullopt;
        at += 3 + u16(clx, at + 1);
    }
    if (at + 5 > clx.size() || clx[at] != 0x02)
        return std::nullopt;
    const std::uint32_t plcSize = u32(clx, at + 1);
    const std::string_view plc = clx.substr(at + 5);
    if (plcSize > plc.size() || plcSize < 4 || (plcSize - 4) % 12 != 0)
        return std::nullopt;
    const std::size_t pieces = (plcSize - 4) / 12;

    // Pieces may all point at the same bytes; the text read is never longer than the
    // stream that holds it, whatever the declared length says.
    const std::uint32_t textLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(mainTextLength, word->size()));
    Lines lines(std::max<std::size_t>(maxLines, 1));
    std::uint32_t done = 0;
    for (std::size_t i = 0; i < pieces && done < textLength && !lines.full(); ++i) {
        const std::uint32_t cpStart = u32(plc, 4 * i);
        const std::uint32_t cpEnd = u32(plc, 4 * (i + 1));
        if (cpEnd < cpStart)
            return std::nullopt;
        const std::uint32_t fc = u32(plc, 4 * (pieces + 1) + 8 * i + 2);
        const bool compressed = (fc & 0x40000000) != 0;
        const std::uint64_t count = std::min<std::uint64_t>(cpEnd - cpStart, textLength - done);
        const std::uint64_t offset = compressed ? (fc & 0x3FFFFFFF) / 2 : fc;
        const std::uint64_t bytes = compressed ? count : count * 2;
        if (offset > word->size() || bytes > word->size() - offset)
            return std::nullopt;
        for (std::uint64_t k = 0; k < count && !lines.full(); ++k) {
            const auto p = static_cast<std::size_t>(offset + (compressed ? k : 2 * k));
            lines.add(compressed ? text::fromWindows1252(static_cast<unsigned char>((*word)[p])) : char32_t { u16(*word, p) });
        }
        done += static_cast<std::uint32_t>(count);
    }
    std::string out = lines.finish();
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace lumaro::LegacyWordDocument
