// The document reader on arbitrary files, through the entry the router calls. The first byte
// picks the extension, and with it the parser: our RTF parser, libxml2's HTML parser, the
// Word and OpenDocument readers over our ZIP and XML readers, the legacy Word reader over our
// compound-file reader, or the plain-text prefix.
#include "FuzzSupport.h"

#include "extraction/DocumentSummarizer.h"
#include "extraction/SummarizerError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumaro;
    static constexpr std::array<std::string_view, 8> names { "input.rtf", "input.html", "input.docx", "input.odt",
        "input.doc", "input.md", "input.webarchive", "input.txt" };
    if (size == 0)
        return 0;
    const auto path = fuzz::writeInput(names[data[0] % names.size()], data + 1, size - 1);
    try {
        const ContentSummary summary = DocumentSummarizer {}.summarize(path);
        fuzz::check(summary.lines.size() <= DocumentSummarizer::maxLines, "at most maxLines lines");
        fuzz::checkSummary(summary);
    } catch (const SummarizerError& error) {
        fuzz::check(error.errorCase() == SummarizerError::Case::unreadable, "a document fails only as unreadable");
    }
    return 0;
}
