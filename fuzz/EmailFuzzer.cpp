// The e-mail reader on arbitrary messages: headers, encoded words, MIME structure, transfer
// encodings and charsets, through the same entry the router calls.
#include "FuzzSupport.h"

#include "extraction/EmailSummarizer.h"
#include "extraction/SummarizerError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumaro;
    const auto path = fuzz::writeInput("message.eml", data, size);
    try {
        const ContentSummary summary = EmailSummarizer {}.summarize(path);
        fuzz::check(summary.kind == ContentSummary::Kind::email, "an e-mail summary");
        fuzz::check(summary.lines.size() <= EmailSummarizer::maxBodyLines + 2, "sender, date and at most maxBodyLines body lines");
        fuzz::checkSummary(summary);
    } catch (const SummarizerError&) {
    }
    return 0;
}
