// Office XML text: the first byte picks a whole archive (kind recognition and the parts read
// from it) or one XML part given straight to the paragraph and attribute collectors, where
// the fuzzer reaches the XML parser without having to build archives.
#include "FuzzSupport.h"

#include "extraction/XMLText.h"
#include "text/Unicode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumaro;
    if (size == 0)
        return 0;
    const bool archive = data[0] % 2 == 0;
    if (archive) {
        const auto path = fuzz::writeInput("input.zip", data + 1, size - 1);
        const auto extraction = XMLText::extract(path, 60);
        if (!extraction)
            return 0;
        fuzz::check(extraction->lines.size() <= 60, "at most maxLines lines");
        for (const auto& line : extraction->lines)
            fuzz::check(text::isValidUtf8(line) && !line.empty(), "lines are non-empty UTF-8");
        if (extraction->title)
            fuzz::check(text::isValidUtf8(*extraction->title), "the title is UTF-8");
        return 0;
    }
    const std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const auto& paragraph : XMLText::paragraphs(xml, "w:p", std::string("w:t")))
        fuzz::check(text::isValidUtf8(paragraph), "word paragraphs are UTF-8");
    for (const auto& paragraph : XMLText::paragraphs(xml, std::vector<std::string> { "text:h", "text:p" }, std::nullopt))
        fuzz::check(text::isValidUtf8(paragraph), "OpenDocument paragraphs are UTF-8");
    for (const auto& value : XMLText::attributeValues(xml, "sheet", "r:id"))
        fuzz::check(text::isValidUtf8(value), "attribute values are UTF-8");
    return 0;
}
