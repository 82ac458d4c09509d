// Parts of EPUB books and OOXML packages that the office fixtures do not cover, for tests
// that build them with ZipWriter.
#pragma once

#include "support/ZipWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumaro::testing {

struct EpubBook {
    std::string title;               // empty: no dc:title
    std::string date;                // empty: no dc:date
    std::vector<std::string> chapters; // XHTML bodies, in reading order
    std::string cover;               // image bytes; empty: no cover
    bool epub2Cover = false;         // name the cover in a meta element instead of the manifest
};

// An EPUB archive with its package document under OEBPS/.
[[nodiscard]] ZipWriter epubArchive(const EpubBook& book);
// An OLE summary information stream (as legacy Office files carry it) with a code page, a
// title in that code page's bytes, a creation time in FILETIME ticks and a page count;
// zero or empty values are left out.
[[nodiscard]] std::string summaryInformation(std::uint16_t codePage, const std::string& titleBytes,
    std::uint64_t createdTicks, std::int32_t pageCount);
// docProps/app.xml with a count element ("Slides", "Pages") when one is given.
[[nodiscard]] std::string appPropertiesXml(const std::string& countElement, int count);

} // namespace lumaro::testing
