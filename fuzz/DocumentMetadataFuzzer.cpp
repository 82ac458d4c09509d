// What office packages and books declare inside themselves (OOXML and OpenDocument
// properties, the EPUB package and its first chapters, the OLE summary information of legacy
// Office files), read from arbitrary files. The first byte picks the extension.
#include "FuzzSupport.h"

#include "extraction/DocumentMetadata.h"
#include "text/Unicode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumaro;
    static constexpr std::array<std::string_view, 7> names { "input.docx", "input.xlsx", "input.pptx", "input.odp",
        "input.epub", "input.xls", "input.ppt" };
    if (size == 0)
        return 0;
    const auto path = fuzz::writeInput(names[data[0] % names.size()], data + 1, size - 1);
    const DocumentMetadata metadata = DocumentMetadata::read(path);
    if (metadata.title)
        fuzz::check(text::isValidUtf8(*metadata.title), "the title is UTF-8");
    if (metadata.textContent) {
        fuzz::check(text::isValidUtf8(*metadata.textContent), "the text content is UTF-8");
        fuzz::check(metadata.textContent->size() <= DocumentMetadata::maxTextBytes, "at most maxTextBytes of text");
    }
    return 0;
}
