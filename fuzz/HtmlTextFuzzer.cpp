// HTML to plain text, and the line clean-up every document goes through after it.
#include "FuzzSupport.h"

#include "extraction/DocumentSummarizer.h"
#include "text/Unicode.h"

#include <cstddef>
#include <cstdint>

// Three stages run in a chain, each fed the previous result, and each is checked before the next,
// so a failure names the stage that broke the text. An empty input runs through too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumaro;
    const std::string html = DocumentSummarizer::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::check(text::isValidUtf8(html), "decoded text is UTF-8");
    const std::string plain = DocumentSummarizer::plainText(html);
    fuzz::check(text::isValidUtf8(plain), "plain text is UTF-8");
    const auto lines = DocumentSummarizer::cleanLines(plain);
    fuzz::check(lines.size() <= DocumentSummarizer::maxLines, "at most maxLines lines");
    // The empty test holds per line; an input without text may give no lines at all.
    for (const auto& line : lines)
        fuzz::check(text::isValidUtf8(line) && !line.empty(), "lines are non-empty UTF-8");
    return 0;
}
