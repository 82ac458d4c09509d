/*
 * Turns an RTF file into text lines, a title and a creation time in one forward pass that holds a
 * single chunk of the file at a time. Source hands out bytes, Parser::step sorts them into braces,
 * control sequences and plain characters, and the top of the group stack decides where a character
 * goes. An opening brace copies that group and the closing brace drops the copy, so a destination
 * or fallback count set inside braces ends with them. Characters gather in line_ until endLine
 * moves them to the document.
 */
#include "extraction/RtfDocument.h"

#include "text/Dates.h"
#include "text/Unicode.h"
#include "text/Windows1252.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

namespace lumaro {

namespace {

// Counts the outermost group too: with 512 groups open, one more opening brace makes the whole
// read return nothing.
constexpr std::size_t maxDepth = 512;
constexpr std::size_t chunkBytes = 64 * 1024;

char32_t fromCodePage(unsigned char byte) { return text::fromWindows1252(byte); }

// Destinations whose text is not the document's.
bool isSkippedDestination(std::string_view word)
{
    // Matching is exact and case-sensitive. A field's instruction, fldinst, is listed but its
    // result, fldrslt, is not, so the text a field displays is kept.
    static constexpr std::array<std::string_view, 34> skipped { "fonttbl", "colortbl", "stylesheet", "listtable",
        "listoverridetable", "pict", "object", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "fldinst", "themedata", "colorschememapping", "datastore", "latentstyles", "rsidtbl",
        "generator", "xmlnstbl", "mmathPr", "filetbl", "revtbl", "nonshppict", "bkmkstart", "bkmkend", "xe", "tc",
        "private", "userprops", "pgdsctbl" };
    return std::find(skipped.begin(), skipped.end(), word) != skipped.end();
}

// A byte source over the file, read in chunks.
class Source {
public:
    explicit Source(const ReadOnlyFile& file) : file_(file) { }
    // -1 at the end; a read error also ends the input and is reported by failed().
    int next()
    {
        // True before the first read as well as after a chunk's last byte, so one test covers
        // both.
        if (at_ == buffer_.size() && !fill())
            return -1;
        return static_cast<unsigned char>(buffer_[at_++]);
    }
    // Shows the byte next() will return without consuming it. Both give 0 to 255 or -1, the range
    // std::isalpha and std::isdigit accept.
    int peek()
    {
        if (at_ == buffer_.size() && !fill())
            return -1;
        return static_cast<unsigned char>(buffer_[at_]);
    }
    [[nodiscard]] bool failed() const { return failed_; }

private:
    bool fill()
    {
        // After a failed or empty read the source stays ended and the file is not asked again.
        if (ended_)
            return false;
        const auto bytes = file_.read(offset_, chunkBytes);
        if (!bytes)
            failed_ = true;
        if (!bytes || bytes->empty()) {
            ended_ = true;
            return false;
        }
        offset_ += static_cast<std::int64_t>(bytes->size());
        buffer_ = std::move(*bytes);
        at_ = 0;
        return true;
    }
    const ReadOnlyFile& file_;
    std::string buffer_;
    std::size_t at_ = 0;
    std::int64_t offset_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// Characters are stored for text and title and dropped for the rest. The info value marks a group
// whose child groups are properties, each named by its first word.
enum class Destination { text, skipped, info, title, creationTime };

struct Group {
    Destination destination = Destination::text;
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
};

class Parser {
public:
    Parser(const ReadOnlyFile& file, std::size_t maxLines) : source_(file), maxLines_(std::max<std::size_t>(maxLines, 1)) { }

    std::optional<RtfDocument> run()
    {
        if (!startsAsRtf())
            return std::nullopt;
        // Stands for the brace startsAsRtf consumed, so group() has an element from here on.
        groups_.push_back(Group {});
        while (!done_) {
            const int c = source_.next();
            if (c < 0)
                break;
            if (!step(c))
                return std::nullopt;
        }
        // A read error discards everything gathered, while a file that merely ends early keeps it.
        if (source_.failed())
            return std::nullopt;
        // The last line may lack a paragraph mark. If the line limit ended the loop, line_ is
        // already empty and this adds nothing.
        endLine();
        if (title_)
            document_.title = text::repairedUtf8(*title_);
        // Year 0 means no creation time was found. With only \yr2021 given, the other fields stand
        // at midnight on 1 January.
        if (creation_.year > 0)
            document_.creationDate = text::makeDate(creation_.year, creation_.month, creation_.day, "",
                creation_.hour, creation_.minute, creation_.second);
        return std::move(document_);
    }

private:
    struct Creation {
        int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    };

    bool startsAsRtf()
    {
        constexpr std::string_view magic = "{\\rtf";
        for (const char expected : magic) {
            if (source_.next() != static_cast<unsigned char>(expected))
                return false;
        }
        // The version number and its delimiter belong to the header word.
        while (std::isdigit(source_.peek()))
            (void)source_.next();
        if (source_.peek() == ' ')
            (void)source_.next();
        return true;
    }

    Group& group() { return groups_.back(); }

    // Handles one byte and returns false only for nesting that is too deep; a normal end is
    // signalled through done_.
    bool step(int c)
    {
        switch (c) {
        case '{':
            if (groups_.size() >= maxDepth)
                return false;
            groups_.push_back(group());
            atGroupStart_ = true;
            return true;
        case '}':
            // The base group is never popped, which keeps group() valid. Its closing brace ends
            // the document, and what follows is ignored.
            if (groups_.size() > 1)
                groups_.pop_back();
            else
                done_ = true;
            atGroupStart_ = false;
            return true;
        case '\\':
            controlSequence();
            atGroupStart_ = false;
            return true;
        // Line breaks in the source are layout, not text. They leave atGroupStart_ alone, so a
        // control word on the line after its brace still names the destination.
        case '\r':
        case '\n':
            return true;
        default:
            atGroupStart_ = false;
            if (pendingSkip_ > 0) {
                --pendingSkip_;
                return true;
            }
            emit(fromCodePage(static_cast<unsigned char>(c)));
            return true;
        }
    }

    void controlSequence()
    {
        const int c = source_.next();
        if (c < 0)
            return;
        if (!std::isalpha(c)) {
            controlSymbol(c);
            return;
        }
        std::string word(1, static_cast<char>(c));
        while (std::isalpha(source_.peek()) && word.size() < 32)
            word += static_cast<char>(source_.next());
        std::string digits;
        if (source_.peek() == '-')
            digits += static_cast<char>(source_.next());
        // The limit of eleven includes the sign. A number too large for a long, or a lone minus,
        // leaves the word without a parameter.
        while (std::isdigit(source_.peek()) && digits.size() < 11)
            digits += static_cast<char>(source_.next());
        std::optional<long> parameter;
        long value = 0;
        if (!digits.empty() && std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc())
            parameter = value;
        // One space ends the control word and belongs to it; a second space is text.
        if (source_.peek() == ' ')
            (void)source_.next();
        controlWord(word, parameter);
    }

    void controlSymbol(int c)
    {
        switch (c) {
        case '\'': {
            char hex[2] = { static_cast<char>(source_.next()), static_cast<char>(source_.next()) };
            unsigned value = 0;
            if (std::from_chars(hex, hex + 2, value, 16).ec != std::errc())
                return;
            // Tested after both hex digits are consumed, so an escaped byte serving as a fallback
            // counts as one character.
            if (pendingSkip_ > 0) {
                --pendingSkip_;
                return;
            }
            emit(fromCodePage(static_cast<unsigned char>(value)));
            return;
        }
        // The group is skipped whatever its name. step clears atGroupStart_ afterwards, so the
        // word that follows cannot choose another destination.
        case '*':
            if (atGroupStart_)
                group().destination = Destination::skipped;
            return;
        case '~':
            emit(0x00A0);
            return;
        case '_':
            emit(U'-');
            return;
        case '\r':
        case '\n':
            newLine();
            return;
        case '\\':
        case '{':
        case '}':
            emit(static_cast<char32_t>(c));
            return;
        default:
            return; // \- optional hyphen, \| and the like
        }
    }

    void controlWord(const std::string& word, std::optional<long> parameter)
    {
        pendingSkip_ = 0;
        if (atGroupStart_) {
            if (isSkippedDestination(word)) {
                group().destination = Destination::skipped;
                return;
            }
            if (word == "info") {
                group().destination = Destination::info;
                return;
            }
            // In {\info{\title Plan}{\subject Work}} the first child becomes the title and the
            // second is skipped.
            if (group().destination == Destination::info) {
                group().destination = word == "title" ? Destination::title
                    : word == "creatim"                ? Destination::creationTime
                                                       : Destination::skipped;
                // emit dereferences title_ for this destination, so it must exist before any
                // character arrives. A later title group starts it afresh.
                if (word == "title")
                    title_.emplace();
                return;
            }
        }
        if (group().destination == Destination::creationTime && parameter) {
            const int v = static_cast<int>(*parameter);
            if (word == "yr")
                creation_.year = v;
            else if (word == "mo")
                creation_.month = v;
            else if (word == "dy")
                creation_.day = v;
            else if (word == "hr")
                creation_.hour = v;
            else if (word == "min")
                creation_.minute = v;
            else if (word == "sec")
                creation_.second = v;
            return;
        }
        // The counted bytes are raw and may hold braces or backslashes, which would upset the
        // group stack if parsed. The loop also stops at the end of input.
        if (word == "bin" && parameter && *parameter > 0) {
            for (long i = 0; i < *parameter && source_.next() >= 0; ++i) { }
            return;
        }
        if (word == "uc" && parameter) {
            group().unicodeSkip = static_cast<int>(std::clamp<long>(*parameter, 0, 16));
            return;
        }
        if (word == "u" && parameter) {
            unicode(static_cast<char32_t>(*parameter < 0 ? *parameter + 65536 : *parameter));
            pendingSkip_ = group().unicodeSkip;
            return;
        }
        // A row ends the line and a cell adds a tab, so a table row comes out as one line of
        // tab-separated cells.
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            newLine();
        else if (word == "tab" || word == "cell")
            emit(U'\t');
        else if (word == "emdash")
            emit(0x2014);
        else if (word == "endash")
            emit(0x2013);
        else if (word == "bullet")
            emit(0x2022);
        else if (word == "lquote")
            emit(0x2018);
        else if (word == "rquote")
            emit(0x2019);
        else if (word == "ldblquote")
            emit(0x201C);
        else if (word == "rdblquote")
            emit(0x201D);
    }

    void unicode(char32_t unit)
    {
        if (unit >= 0xD800 && unit < 0xDC00) {
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (highSurrogate_)
                emit(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            highSurrogate_ = 0;
            return;
        }
        emit(unit);
    }

    void emit(char32_t scalar)
    {
        // Any other character breaks a waiting pair, so a stray high half cannot join a much later
        // low one.
        highSurrogate_ = 0;
        switch (group().destination) {
        case Destination::text:
            line_ += text::fromScalar(scalar);
            return;
        case Destination::title:
            *title_ += text::fromScalar(scalar);
            return;
        default:
            return;
        }
    }

    void newLine()
    {
        if (group().destination == Destination::text)
            endLine();
    }

    void endLine()
    {
        // Trimming serves only the test: blank lines are dropped and not counted, while a kept
        // line retains its spaces and tabs.
        if (!text::trimmed(line_).empty()) {
            document_.text += line_;
            document_.text += '\n';
            if (++lines_ >= maxLines_)
                done_ = true;
        }
        line_.clear();
    }

    Source source_;
    std::size_t maxLines_;
    std::vector<Group> groups_;
    RtfDocument document_;
    std::string line_;
    std::optional<std::string> title_;
    Creation creation_;
    std::size_t lines_ = 0;
    int pendingSkip_ = 0;
    char32_t highSurrogate_ = 0;
    bool atGroupStart_ = false;
    bool done_ = false;
};

} // namespace

std::optional<RtfDocument> RtfDocument::read(const ReadOnlyFile& file, std::size_t maxLines)
{
    return Parser(file, maxLines).run();
}

} // namespace lumaro
