// A PDF document over Poppler, opened from bytes in memory. Whether it is locked is known
// before any page is touched; a locked document answers no page question. Nothing here
// throws; a page that does not exist or cannot be read gives nothing.
#pragma once

#include "platform/Bitmap.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace lumaro {

class PdfDocument {
public:
    struct PageGeometry {
        double width = 0;  // media box, in points, before rotation
        double height = 0;
        int rotation = 0;  // degrees, a multiple of 90
    };

    // Nothing when the bytes are not a PDF that Poppler can open.
    [[nodiscard]] static std::unique_ptr<PdfDocument> open(std::string bytes);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Encrypted and not opened by the empty password.
    [[nodiscard]] bool isLocked() const;
    [[nodiscard]] std::optional<std::string> title() const;
    [[nodiscard]] std::optional<std::chrono::system_clock::time_point> creationDate() const;
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] std::optional<PageGeometry> pageGeometry(int index) const;
    // The page's text with its line breaks.
    [[nodiscard]] std::optional<std::string> pageText(int index) const;
    // The page, rotation applied, on a white background, scaled to exactly this size.
    [[nodiscard]] std::optional<Bitmap> renderPage(int index, int pixelWidth, int pixelHeight) const;

private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace lumaro
