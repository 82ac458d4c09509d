/*
 * Decodes a still WebP picture with one libwebp call, straight into a buffer owned here and
 * already at the reduced size. The header is read first, because size, alpha and animation decide
 * on refusal, scaling and colour layout. With alpha, the pixels are then blended and packed down
 * to RGB within the same buffer.
 */
#include "platform/WebpDecoder.h"

#include "platform/RowScaler.h"

#include <webp/decode.h>

#include <cstring>
#include <vector>

namespace lumaro::WebpDecoder {

bool reads(std::span<const std::uint8_t> bytes)
{
    // The length test guards both comparisons. Bytes 4 to 7 hold the RIFF size and are not
    // compared.
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxDeclaredPixels,
    std::uint64_t maxDecodedPixels)
{
    WebPDecoderConfig config;
    // The initialiser resets the whole structure, so it has to run before the features or any
    // option are filled in.
    if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        return std::nullopt;
    const WebPBitstreamFeatures& features = config.input;
    if (features.width <= 0 || features.height <= 0 || features.has_animation
        || static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height) > maxDeclaredPixels)
        return std::nullopt;
    const RowScaler::Size size = RowScaler::scaledSize(features.width, features.height, maxDecodedPixels);
    if (size.width != features.width || size.height != features.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.width;
        config.options.scaled_height = size.height;
    }
    // Into our own buffer: RGB as it is, RGBA to be put on white in place.
    const int channels = features.has_alpha ? 4 : Bitmap::channels;
    const std::size_t stride = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(size.height));
    config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
    // libwebp writes into the vector and does not take ownership of it, so the vector must not be
    // resized until decoding is over.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = pixels.size();
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    // Called before the status is looked at, so that failure and success both release what libwebp
    // holds; the external pixels are left alone.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return std::nullopt;
    if (features.has_alpha) {
        // Each RGB triple is written at or before the RGBA quadruple it comes from.
        const std::size_t count = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* in = pixels.data() + 4 * i;
            // Weighted with white and rounded: 100 with alpha 51 gives (5100 + 52020 + 127) / 255
            // = 224.
            const unsigned alpha = in[3];
            for (std::size_t c = 0; c < Bitmap::channels; ++c)
                pixels[3 * i + c] = static_cast<std::uint8_t>((in[c] * alpha + 255 * (255 - alpha) + 127) / 255);
        }
        // The packed RGB now fills the first three quarters; the leftover tail is cut off.
        pixels.resize(count * Bitmap::channels);
    }
    Bitmap bitmap;
    bitmap.width = size.width;
    bitmap.height = size.height;
    bitmap.pixels = std::move(pixels);
    return bitmap;
}

} // namespace lumaro::WebpDecoder
