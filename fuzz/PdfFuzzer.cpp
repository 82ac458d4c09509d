// The PDF reader's use of Poppler on arbitrary bytes: opening, the locked test, the declared
// title and date, the first page's text, and a small rendering of the first page (the reader
// renders a page that holds almost no text; a small size keeps the fuzzer fast while Poppler
// still interprets the whole page).
#include "FuzzSupport.h"

#include "extraction/CleanDocumentTitle.h"
#include "extraction/PDFSummarizer.h"
#include "platform/PdfDocument.h"
#include "text/Unicode.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumaro;
    const auto document = PdfDocument::open(std::string(reinterpret_cast<const char*>(data), size));
    if (!document || document->isLocked())
        return 0;
    if (const auto title = document->title()) {
        fuzz::check(text::isValidUtf8(*title), "the declared title is UTF-8");
        (void)cleanDocumentTitle(*title);
    }
    (void)document->creationDate();
    if (document->pageCount() <= 0)
        return 0;
    if (const auto pageText = document->pageText(0))
        fuzz::check(text::isValidUtf8(*pageText), "page text is UTF-8");
    if (const auto bitmap = PDFSummarizer::renderPage(*document, 0, 160)) {
        fuzz::check(bitmap->isValid() && bitmap->width <= 160 && bitmap->height <= 160,
            "a whole rendering within the size asked for");
    }
    return 0;
}
