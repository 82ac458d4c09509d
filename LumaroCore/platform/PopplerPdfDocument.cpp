#include "platform/PdfDocument.h"

#include "text/Unicode.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>
#include <mutex>

namespace lumaro {

namespace {

void quietPoppler()
{
    // Poppler reports every damaged object on stderr; an unreadable file is reported once, by the reader.
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) { }, nullptr); });
}

std::string utf8(const poppler::ustring& text)
{
    const poppler::byte_array bytes = text.to_utf8();
    return text::repairedUtf8(std::string_view(bytes.data(), bytes.size()));
}

// The page's rotation in degrees, a multiple of 90.
int rotationOf(const poppler::page& page)
{
    switch (page.orientation()) {
    case poppler::page::landscape:
        return 90;
    case poppler::page::upside_down:
        return 180;
    case poppler::page::seascape:
        return 270;
    case poppler::page::portrait:
        break;
    }
    return 0;
}

// Rendering above this many pixels is refused; the reader asks for 2200 on the longer side.
constexpr std::int64_t maxRenderPixels = 40'000'000;

} // namespace

struct PdfDocument::Impl {
    std::string bytes; // Poppler reads from this buffer for the document's whole life
    std::unique_ptr<poppler::document> document;

    [[nodiscard]] std::unique_ptr<poppler::page> page(int index) const
    {
        if (document->is_locked() || index < 0 || index >= document->pages()) {
            return nullptr;
        }
        return std::unique_ptr<poppler::page>(document->create_page(index));
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { }
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(std::string bytes)
{
    quietPoppler();
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    impl->document.reset(poppler::document::load_from_raw_data(impl->bytes.data(), static_cast<int>(impl->bytes.size())));
    if (!impl->document) {
        return nullptr;
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

bool PdfDocument::isLocked() const { return impl_->document->is_locked(); }

std::optional<std::string> PdfDocument::title() const
{
    if (isLocked()) {
        return std::nullopt;
    }
    const poppler::ustring title = impl_->document->get_title();
    if (title.empty()) {
        return std::nullopt;
    }
    return utf8(title);
}

std::optional<std::chrono::system_clock::time_point> PdfDocument::creationDate() const
{
    if (isLocked()) {
        return std::nullopt;
    }
    const time_t created = impl_->document->get_creation_date_t();
    // The clock holds about 292 years either side of 1970; a date past that is no date.
    constexpr auto limit = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count();
    if (created == static_cast<time_t>(-1) || created > limit || created < -limit) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(created);
}

int PdfDocument::pageCount() const { return isLocked() ? 0 : impl_->document->pages(); }

std::optional<PdfDocument::PageGeometry> PdfDocument::pageGeometry(int index) const
{
    const auto page = impl_->page(index);
    if (!page) {
        return std::nullopt;
    }
    const poppler::rectf box = page->page_rect(poppler::media_box);
    return PageGeometry { box.width(), box.height(), rotationOf(*page) };
}

std::optional<std::string> PdfDocument::pageText(int index) const
{
    const auto page = impl_->page(index);
    if (!page) {
        return std::nullopt;
    }
    return utf8(page->text());
}

std::optional<Bitmap> PdfDocument::renderPage(int index, int pixelWidth, int pixelHeight) const
{
    const auto page = impl_->page(index);
    if (!page || pixelWidth <= 0 || pixelHeight <= 0
        || static_cast<std::int64_t>(pixelWidth) * pixelHeight > maxRenderPixels) {
        return std::nullopt;
    }
    // Poppler renders the crop box with the page's rotation applied.
    const poppler::rectf crop = page->page_rect(poppler::crop_box);
    const bool quarterTurn = rotationOf(*page) % 180 != 0;
    const double pointsWide = quarterTurn ? crop.height() : crop.width();
    const double pointsHigh = quarterTurn ? crop.width() : crop.height();
    if (pointsWide <= 0 || pointsHigh <= 0) {
        return std::nullopt;
    }
    poppler::page_renderer renderer;
    renderer.set_paper_color(0xffffffff);
    renderer.set_image_format(poppler::image::format_rgb24);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const poppler::image image = renderer.render_page(page.get(), pixelWidth * 72.0 / pointsWide,
        pixelHeight * 72.0 / pointsHigh, 0, 0, pixelWidth, pixelHeight);
    if (!image.is_valid() || image.format() != poppler::image::format_rgb24 || image.width() <= 0 || image.height() <= 0) {
        return std::nullopt;
    }
    // Three bytes per pixel, red first; rows may be padded.
    if (static_cast<std::int64_t>(image.bytes_per_row()) < static_cast<std::int64_t>(image.width()) * Bitmap::channels) {
        return std::nullopt;
    }
    return Bitmap::fromRows(image.width(), image.height(), reinterpret_cast<const std::uint8_t*>(image.const_data()),
        static_cast<std::size_t>(image.bytes_per_row()));
}

} // namespace lumaro
