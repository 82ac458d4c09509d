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
#include <memory>
#include <mutex>

namespace lumaro {

namespace {

// Poppler builds its global state (font and encoding tables) with the first open document
// and drops it with the last, a few milliseconds each time: one tiny document kept for the
// life of the process keeps that state built once.
const poppler::document* stateKeeper()
{
    static constexpr char onePage[] = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                                      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] >> endobj\n"
                                      "trailer << /Root 1 0 R >>\n%%EOF\n";
    static const std::unique_ptr<poppler::document> keeper(
        poppler::document::load_from_raw_data(onePage, static_cast<int>(sizeof onePage - 1)));
    return keeper.get();
}

void preparePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Poppler reports every damaged object on stderr; an unreadable file is reported once, by the reader.
        poppler::set_debug_error_function([](const std::string&, void*) { }, nullptr);
        (void)stateKeeper();
    });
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
    preparePoppler();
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
