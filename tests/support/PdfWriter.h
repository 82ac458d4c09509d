// Writes small PDF files for the reader's tests: pages of Helvetica text lines or of one
// JPEG picture, a media box and rotation per page, an Info title and creation date, and an
// encryption dictionary whose empty password does not open the document.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::testing {

struct PdfPage {
    std::vector<std::string> lines = {}; // ASCII
    double width = 595;
    double height = 842;
    int rotate = 0;
    // A JPEG file drawn over the whole page, with its size in pixels.
    std::optional<std::filesystem::path> jpeg = std::nullopt;
    int jpegWidth = 0;
    int jpegHeight = 0;
};

struct PdfFixture {
    std::vector<PdfPage> pages;
    std::optional<std::string> title = std::nullopt;        // ASCII
    std::optional<std::string> creationDate = std::nullopt; // as written, "D:20240305143000+01'00'"
    bool encrypted = false;
};

[[nodiscard]] bool writePdf(const std::filesystem::path& file, const PdfFixture& fixture);

} // namespace lumaro::testing
