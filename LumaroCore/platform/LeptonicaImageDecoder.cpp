/*
 * Chooses a decoder from the content of the bytes and returns RGB pixels. decode tries HEIC first,
 * then the PNG, BMP, TIFF and WebP readers, and leaves what they do not claim to Leptonica. A
 * reader that claims the bytes has the final word, except that a merely possible HEIC file falls
 * through when libheif fails. The Leptonica and HEIC paths check the declared size before decoding
 * and shrink large results before copying them into a Bitmap. Library objects sit in owning
 * pointers, so early returns release them.
 */
#include "platform/ImageDecoder.h"

#include "platform/BitmapOrientation.h"
#include "platform/BmpDecoder.h"
#include "platform/PngDecoder.h"
#include "platform/TiffDecoder.h"
#include "platform/WebpDecoder.h"

#include <leptonica/allheaders.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace lumaro::ImageDecoder {

namespace {

// pixDestroy drops one reference and frees the picture with the last, so a clone and its source
// can each have an owner.
struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPointer = std::unique_ptr<PIX, PixDeleter>;

void quietLeptonica()
{
    // Leptonica reports every malformed file on stderr; a reader's failure is enough.
    static std::once_flag once;
    // The severity is a process-wide setting, so it is set once even when several threads decode
    // at the same time.
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// Two positive int sides multiply to less than 2^62, so the product cannot overflow. Callers
// holding signed sizes must reject zero and negative values first. Exactly maxDeclaredPixels is
// still accepted.
bool tooLarge(std::uint64_t width, std::uint64_t height) { return width * height > maxDeclaredPixels; }

double downscaleFactor(std::uint64_t width, std::uint64_t height)
{
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    return pixels > static_cast<double>(maxDecodedPixels) ? std::sqrt(static_cast<double>(maxDecodedPixels) / pixels) : 1.0;
}

std::optional<Bitmap> toBitmap(PIX* source)
{
    // A 32-bit picture is read as it is; a copy of it would double the memory it takes.
    PixPointer rgb(pixGetDepth(source) == 32 ? pixClone(source) : pixConvertTo32(source));
    if (!rgb) {
        return std::nullopt;
    }
    // Four samples a pixel mean an alpha channel, which is blended here over white; the colour
    // constant holds red, green and blue in its upper three bytes.
    if (pixGetSpp(rgb.get()) == 4) {
        PixPointer flat(pixAlphaBlendUniform(rgb.get(), 0xffffff00));
        if (!flat) {
            return std::nullopt;
        }
        rgb = std::move(flat);
    }
    const int width = static_cast<int>(pixGetWidth(rgb.get()));
    const int height = static_cast<int>(pixGetHeight(rgb.get()));
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    // The sides are widened before multiplying, so the byte count is not computed in int.
    bitmap.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * Bitmap::channels);
    const l_uint32* data = pixGetData(rgb.get());
    // Leptonica measures its rows in 32-bit words, so this is added to a word pointer and not a
    // byte pointer.
    const l_int32 wordsPerLine = pixGetWpl(rgb.get());
    std::uint8_t* out = bitmap.pixels.data();
    for (int y = 0; y < height; ++y) {
        const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < width; ++x) {
            // Shifting the whole word gives the same colours on little-endian and big-endian
            // machines, which reading single bytes would not.
            const l_uint32 word = line[x];
            *out++ = static_cast<std::uint8_t>(word >> L_RED_SHIFT);
            *out++ = static_cast<std::uint8_t>(word >> L_GREEN_SHIFT);
            *out++ = static_cast<std::uint8_t>(word >> L_BLUE_SHIFT);
        }
    }
    return bitmap;
}

// Takes ownership and returns either a new picture or, for 1 and values outside 2 to 8, the same
// one. A null result means Leptonica could not make the copy.
PixPointer oriented(PixPointer pix, int orientation)
{
    switch (orientation) {
    case 2:
        return PixPointer(pixFlipLR(nullptr, pix.get()));
    case 3:
        return PixPointer(pixRotateOrth(pix.get(), 2));
    case 4:
        return PixPointer(pixFlipTB(nullptr, pix.get()));
    // A clockwise quarter turn followed by a left-right mirror swaps rows and columns: the pixel
    // at (3, 0) ends at (0, 3), and the top left corner stays in place.
    case 5: {
        PixPointer turned(pixRotateOrth(pix.get(), 1));
        return turned ? PixPointer(pixFlipLR(nullptr, turned.get())) : nullptr;
    }
    case 6:
        return PixPointer(pixRotateOrth(pix.get(), 1));
    // The same mirror after three quarter turns swaps the axes across the other diagonal, so the
    // top left pixel ends at the bottom right.
    case 7: {
        PixPointer turned(pixRotateOrth(pix.get(), 3));
        return turned ? PixPointer(pixFlipLR(nullptr, turned.get())) : nullptr;
    }
    case 8:
        return PixPointer(pixRotateOrth(pix.get(), 3));
    default:
        return pix;
    }
}

// A GIF cut after its first picture, with its trailer. Leptonica decodes every frame of an
// animation into memory and then keeps only the first, so a small file of many large,
// well-compressed frames would take gigabytes. Nothing when no whole first picture is found.
std::optional<std::vector<std::uint8_t>> firstGifFrame(std::span<const std::uint8_t> bytes)
{
    // Six signature bytes and the seven-byte screen descriptor; the descriptor's flags are at
    // index 10.
    constexpr std::size_t screenDescriptorEnd = 13;
    if (bytes.size() < screenDescriptorEnd)
        return std::nullopt;
    const auto colorTableBytes = [](std::uint8_t flags) -> std::size_t {
        // The top bit says that a table follows, and the low three bits give its size as a power
        // of two, three bytes an entry. Flags 0x80 mean 2 colours or 6 bytes, 0x87 mean 256
        // colours or 768 bytes.
        return (flags & 0x80) != 0 ? 3u << ((flags & 0x07) + 1) : 0;
    };
    std::size_t at = screenDescriptorEnd + colorTableBytes(bytes[10]);
    // Data sub-blocks up to their empty terminator; false when they run past the end.
    const auto skipSubBlocks = [&] {
        while (at < bytes.size()) {
            const std::size_t length = bytes[at++];
            if (length == 0)
                return true;
            // This may step past the end of the data; the loop condition then stops the walk and
            // the result is false.
            at += length;
        }
        return false;
    };
    while (at < bytes.size()) {
        const std::uint8_t kind = bytes[at];
        if (kind == 0x21) { // extension: label, then sub-blocks
            // Steps over the introducer and the label. If that passes the end, skipSubBlocks reads
            // nothing and returns false.
            at += 2;
            if (!skipSubBlocks())
                return std::nullopt;
        } else if (kind == 0x2C) { // image: descriptor, local colours, code size, sub-blocks
            // The loop guarantees that at is below the size, so the subtraction cannot wrap.
            // Eleven bytes cover the ten-byte descriptor, read up to at + 9, and the code size
            // byte.
            if (bytes.size() - at < 11)
                return std::nullopt;
            // The decoder allocates the frame's declared size at once, whatever the data holds.
            const auto frameWidth = static_cast<std::uint64_t>(bytes[at + 5] | bytes[at + 6] << 8);
            const auto frameHeight = static_cast<std::uint64_t>(bytes[at + 7] | bytes[at + 8] << 8);
            if (tooLarge(frameWidth, frameHeight))
                return std::nullopt;
            // Descriptor, local colour table and code size byte: flags of 0x81 give 10 + 12 + 1 =
            // 23 bytes to skip.
            at += 10 + colorTableBytes(bytes[at + 9]) + 1;
            if (!skipSubBlocks())
                return std::nullopt;
            // skipSubBlocks succeeds only after reading a terminator, so at is within the data
            // here. The copy starts at the first byte and so keeps the global colours and any
            // extensions before the picture.
            std::vector<std::uint8_t> first(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
            first.push_back(0x3B);
            return first;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Palette and grey pictures are sampled at their own depth before they become 32-bit, so the
// full-size picture is never held at four bytes a pixel; full-colour ones are averaged.
PixPointer scaledDown(PixPointer pix, l_float32 factor)
{
    // Sampling picks existing pixels, so palette indices stay meaningful; averaging indices would
    // produce unrelated colours.
    if (pixGetDepth(pix.get()) < 32)
        return PixPointer(pixScaleBySampling(pix.get(), factor, factor));
    return PixPointer(pixScale(pix.get(), factor, factor));
}

std::optional<Bitmap> decodeWithLeptonica(std::span<const std::uint8_t> bytes, int orientation)
{
    std::optional<std::vector<std::uint8_t>> gif;
    // The four compared bytes are common to GIF87a and GIF89a.
    if (bytes.size() >= 6 && std::equal(bytes.begin(), bytes.begin() + 4, "GIF8")) {
        gif = firstGifFrame(bytes);
        if (!gif)
            return std::nullopt;
        // The span now points into gif, which is declared outside this block so that it outlives
        // the decoding below.
        bytes = *gif;
    }
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeaderMem(bytes.data(), bytes.size(), &format, &width, &height, &bps, &spp, &colormap) != 0
        || width <= 0 || height <= 0 || tooLarge(width, height)) {
        return std::nullopt;
    }
    PixPointer pix;
    if (format == IFF_JFIF_JPEG) {
        // JPEG scales by 2, 4 or 8 while decoding, at no memory cost.
        int reduction = 1;
        // Picks the smallest reduction that fits. A 10000 x 11000 picture has 110 million pixels
        // and stops at 2 with 5000 x 5500, or 27.5 million. Under the current limits 2 is always
        // enough, since a quarter of 120 million is below 40 million.
        while (reduction < 8
            && static_cast<std::uint64_t>(width / reduction) * static_cast<std::uint64_t>(height / reduction) > maxDecodedPixels) {
            reduction *= 2;
        }
        l_int32 warning = 0;
        pix.reset(pixReadMemJpeg(bytes.data(), bytes.size(), 0, reduction, &warning, 0));
    } else {
        pix.reset(pixReadMem(bytes.data(), bytes.size()));
    }
    if (!pix) {
        return std::nullopt;
    }
    // What was decoded must match what the header promised.
    if (tooLarge(pixGetWidth(pix.get()), pixGetHeight(pix.get()))) {
        return std::nullopt;
    }
    // Uses the decoded size, so a JPEG already reduced enough gets a factor of 1.0 and is not
    // scaled again.
    if (const double factor = downscaleFactor(pixGetWidth(pix.get()), pixGetHeight(pix.get())); factor < 1.0) {
        pix = scaledDown(std::move(pix), static_cast<l_float32>(factor));
        if (!pix) {
            return std::nullopt;
        }
    }
    // Turning comes after scaling, so the second copy it needs is made from the smaller picture.
    pix = oriented(std::move(pix), orientation);
    if (!pix) {
        return std::nullopt;
    }
    return toBitmap(pix.get());
}

// Decodes the primary image only and takes no orientation, because libheif applies the file's own
// transformations.
std::optional<Bitmap> decodeWithHeif(std::span<const std::uint8_t> bytes)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
    if (!context) {
        return std::nullopt;
    }
    // This bounds each side; the area is bounded separately by tooLarge before anything is
    // decoded.
    heif_context_set_maximum_image_size_limit(context.get(), 65535);
    // The context keeps referring to the caller's bytes, so they must stay alive until it is
    // freed, which happens when this function returns.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code
        != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return std::nullopt;
    }
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, &heif_image_handle_release);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0 || tooLarge(width, height)) {
        return std::nullopt;
    }
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
        != heif_error_Ok) {
        return std::nullopt;
    }
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
    if (const double factor = downscaleFactor(width, height); factor < 1.0) {
        heif_image* rawScaled = nullptr;
        // Rounding down keeps the area within the limit: 10000 x 8000 becomes 7071 x 5656, just
        // under 40 million. The lower bound of 1 keeps a very narrow picture from losing a side.
        const int scaledWidth = std::max(1, static_cast<int>(width * factor));
        const int scaledHeight = std::max(1, static_cast<int>(height * factor));
        if (heif_image_scale_image(image.get(), &rawScaled, scaledWidth, scaledHeight, nullptr).code != heif_error_Ok) {
            return std::nullopt;
        }
        // Releases the full-size image before the pixels are copied out, so both are not held
        // along with the result.
        image.reset(rawScaled);
    }
    // The size is read from the image and not from the handle, since scaling may have changed it.
    const int outWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int outHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // Rows may be padded, so a stride longer than the pixels is fine; a shorter one would make the
    // rows overlap.
    if (plane == nullptr || outWidth <= 0 || outHeight <= 0 || stride < outWidth * Bitmap::channels) {
        return std::nullopt;
    }
    return Bitmap::fromRows(outWidth, outHeight, plane, static_cast<std::size_t>(stride));
}

} // namespace

std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, int orientation)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    quietLeptonica();
    // At most the first 4096 bytes are inspected, which is enough for the file type at the start.
    const auto kind = heif_check_filetype(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 4096)));
    if (kind == heif_filetype_yes_supported || kind == heif_filetype_maybe) {
        if (auto bitmap = decodeWithHeif(bytes)) {
            return bitmap;
        }
        // A definite HEIC file that failed is not offered to the other decoders; a possible one
        // is.
        if (kind == heif_filetype_yes_supported) {
            return std::nullopt;
        }
    }
    // Leptonica decodes these whole and then copies them (a 120-megapixel PNG, TIFF or WebP would
    // take gigabytes), or not at all (32-bit bitmaps with colour masks): our own decoders
    // read them row by row, or at their reduced size.
    if (PngDecoder::reads(bytes)) {
        // A failure here is final and does not fall back to Leptonica, which would decode the
        // picture whole and lose the memory bound.
        auto bitmap = PngDecoder::decode(bytes, maxDeclaredPixels, maxDecodedPixels);
        return bitmap ? std::optional(orientedBitmap(std::move(*bitmap), orientation)) : std::nullopt;
    }
    if (BmpDecoder::reads(bytes)) {
        auto bitmap = BmpDecoder::decode(bytes, maxDeclaredPixels, maxDecodedPixels);
        return bitmap ? std::optional(orientedBitmap(std::move(*bitmap), orientation)) : std::nullopt;
    }
    if (TiffDecoder::reads(bytes)) {
        auto bitmap = TiffDecoder::decode(bytes, maxDeclaredPixels, maxDecodedPixels);
        return bitmap ? std::optional(orientedBitmap(std::move(*bitmap), orientation)) : std::nullopt;
    }
    if (WebpDecoder::reads(bytes)) {
        auto bitmap = WebpDecoder::decode(bytes, maxDeclaredPixels, maxDecodedPixels);
        return bitmap ? std::optional(orientedBitmap(std::move(*bitmap), orientation)) : std::nullopt;
    }
    return decodeWithLeptonica(bytes, orientation);
}

} // namespace lumaro::ImageDecoder
