/*
 * Reads pixel size, EXIF fields and signs of a screen capture tool from a picture held in memory.
 * read() offers the bytes to libheif first; what that does not support goes to Exiv2, and both
 * paths fill the EXIF fields through readExif(). A separate walk over PNG chunks then looks for
 * the software name. Failures are not reported: a field that could not be read keeps its initial
 * value.
 */
#include "platform/ImageProperties.h"

#include "text/Unicode.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace lumaro {

namespace {

void setUpExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Exiv2 warns on stderr about every odd tag; and its XMP toolkit must be set up
        // before threads use it.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// The first bytes are widened before the shift, because a plain byte becomes an int and 0x80
// shifted by 24 would not fit in one. The caller must make sure that four bytes are there.
std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
}

// The uncompressed "Software" texts (tEXt, iTXt) of a PNG, read from its chunk list.
std::vector<std::string> pngSoftwareTexts(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 8> signature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<std::string> texts;
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return texts;
    }
    constexpr std::size_t maxChunks = 4096;
    std::size_t offset = signature.size();
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes
    // besides the data. After the 8-byte signature, a header chunk with 13 data bytes puts the
    // next chunk at 8 + 12 + 13 = 33. The checksum is not verified, and the chunk limit bounds the
    // work on a file made of tiny chunks.
    for (std::size_t count = 0; count < maxChunks && offset + 12 <= bytes.size(); ++count) {
        const std::uint32_t length = bigEndian32(bytes.data() + offset);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + offset + 4), 4);
        // Compared by subtraction, which the loop condition keeps from going below zero; a chunk
        // that claims more than is left ends the walk, and texts found earlier are kept.
        if (length > bytes.size() - offset - 12) {
            break;
        }
        const std::string_view data(reinterpret_cast<const char*>(bytes.data() + offset + 8), length);
        if (type == "IEND") {
            break;
        }
        if (type == "tEXt" || type == "iTXt") {
            const std::size_t end = data.find('\0');
            if (end != std::string_view::npos && data.substr(0, end) == "Software") {
                std::string_view value = data.substr(end + 1);
                if (type == "iTXt") {
                    // compression flag, method, language\0, translated keyword\0, text
                    if (value.size() < 2 || value[0] != 0) {
                        // Compressed text is not unpacked; the empty text added in its place
                        // matches no tool.
                        value = {};
                    } else {
                        value.remove_prefix(2);
                        // Each pass drops one field with its NUL: "en\0\0Spectacle" becomes
                        // "\0Spectacle", then "Spectacle". If a NUL is missing the value becomes
                        // empty, so a language tag is not taken for the text.
                        for (int field = 0; field < 2 && !value.empty(); ++field) {
                            const std::size_t zero = value.find('\0');
                            value = zero == std::string_view::npos ? std::string_view {} : value.substr(zero + 1);
                        }
                    }
                }
                texts.push_back(text::repairedUtf8(value));
            }
        }
        offset += 12 + static_cast<std::size_t>(length);
    }
    return texts;
}

bool isScreenCaptureSoftware(const std::string& software)
{
    // Compared with lowercased text, so entries must be lower case. Any position matches:
    // "xfce4-screenshooter" is found through "screenshooter".
    static constexpr std::array<std::string_view, 7> tools {
        "gnome-screenshot", "gnome shell", "gnome-shell", "spectacle", "flameshot", "ksnip", "screenshooter",
    };
    const std::string lower = text::lowercased(software);
    return std::any_of(tools.begin(), tools.end(), [&](std::string_view tool) { return lower.find(tool) != std::string::npos; });
}

// An EXIF string as UTF-8, without the terminator and padding that it often carries.
std::string exifText(std::string value)
{
    while (!value.empty() && (value.back() == '\0' || value.back() == ' ')) {
        value.pop_back();
    }
    return text::repairedUtf8(value);
}

std::optional<std::string> asciiValue(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    // A tag stored with another type counts as absent, while an ASCII tag that holds only padding
    // gives an empty string, not nothing.
    if (found == exif.end() || found->typeId() != Exiv2::asciiString) {
        return std::nullopt;
    }
    return exifText(found->toString());
}

void readExif(const Exiv2::ExifData& exif, ImageProperties& properties)
{
    properties.dateTimeOriginal = asciiValue(exif, "Exif.Photo.DateTimeOriginal");
    properties.offsetTimeOriginal = asciiValue(exif, "Exif.Photo.OffsetTimeOriginal");
    if (const auto comment = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment")); comment != exif.end()) {
        // comment() belongs to Exiv2's comment type and leaves out the character set prefix; a tag
        // held as another type is skipped.
        if (const auto* value = dynamic_cast<const Exiv2::CommentValue*>(&comment->value())) {
            properties.userComment = exifText(value->comment());
        }
    }
    properties.hasCameraModel = exif.findKey(Exiv2::ExifKey("Exif.Image.Model")) != exif.end();
    properties.hasLensModel = exif.findKey(Exiv2::ExifKey("Exif.Photo.LensModel")) != exif.end();
    // The count is tested first because toLong(0) needs a first component. EXIF defines
    // orientations 1 to 8, and other numbers leave the property as it was.
    if (const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); orientation != exif.end()
        && orientation->count() > 0) {
        const long value = orientation->toLong(0);
        if (value >= 1 && value <= 8) {
            properties.orientation = static_cast<int>(value);
        }
    }
}

// Returns whether the bytes are HEIF that libheif supports, not whether reading them worked: true
// on a later failure keeps read() from trying Exiv2 on the same bytes.
bool readHeif(std::span<const std::uint8_t> bytes, ImageProperties& properties)
{
    // The start of the file is enough to tell its type, and the cap keeps the size within an int.
    const auto kind = heif_check_filetype(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 4096)));
    if (kind != heif_filetype_yes_supported) {
        return false;
    }
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), &heif_context_free);
    // libheif keeps pointing into bytes, which must outlive the context; both guards end with this
    // call, the handle before the context it came from.
    if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code != heif_error_Ok) {
        return true;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return true;
    }
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, &heif_image_handle_release);
    // Stored before the metadata is looked at, so a picture with no EXIF block or a broken one
    // still has its size.
    properties.pixelWidth = heif_image_handle_get_width(handle.get());
    properties.pixelHeight = heif_image_handle_get_height(handle.get());
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) != 1) {
        return true;
    }
    const std::size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
    constexpr std::size_t maxExifBytes = 1 << 20;
    // The lower bound makes room for the offset field and keeps size - 4 below from wrapping; the
    // upper one limits an allocation whose size the file dictates.
    if (size < 4 || size > maxExifBytes) {
        return true;
    }
    std::vector<std::uint8_t> block(size);
    if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok) {
        return true;
    }
    // The block starts with the offset of the TIFF header after these four bytes.
    const std::uint32_t skip = bigEndian32(block.data());
    if (skip > size - 4) {
        return true;
    }
    Exiv2::ExifData exif;
    // With an offset of 6, decoding starts at byte 10 of the block and the length shrinks by the
    // same 10.
    Exiv2::ExifParser::decode(exif, block.data() + 4 + skip, static_cast<std::uint32_t>(size - 4 - skip));
    readExif(exif, properties);
    // libheif applies the picture's own transformations; EXIF orientation must not add to them.
    properties.orientation = 1;
    return true;
}

// HEIF is not listed because readHeif() answers for it before this test is reached.
bool isPictureFormat(int imageType)
{
    using namespace Exiv2::ImageType;
    return imageType == jpeg || imageType == png || imageType == tiff || imageType == gif || imageType == webp
        || imageType == bmp;
}

} // namespace

ImageProperties ImageProperties::read(std::span<const std::uint8_t> bytes)
{
    ImageProperties properties;
    if (bytes.empty()) {
        return properties;
    }
    // Needed before readHeif() as well, since that decodes its EXIF block with Exiv2.
    setUpExiv2();
    try {
        if (readHeif(bytes, properties)) {
            return properties;
        }
        auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        // Only the picture formats the image reader takes: exiv2 also parses videos (AVI,
        // Matroska, QuickTime, ASF) and many other formats, and its AVI reader spins for tens
        // of seconds on a hundred hostile bytes.
        if (image.get() == nullptr || !isPictureFormat(image->imageType())) {
            return properties;
        }
        image->readMetadata();
        // Both sides must be positive, so a width is not stored without a height.
        if (image->pixelWidth() > 0 && image->pixelHeight() > 0) {
            properties.pixelWidth = image->pixelWidth();
            properties.pixelHeight = image->pixelHeight();
        }
        readExif(image->exifData(), properties);
    } catch (...) {
        // Malformed metadata: keep what was read so far.
    }
    // Outside the try block, so a PNG whose metadata makes Exiv2 throw is still searched. One
    // matching text is enough, and later ones cannot clear the flag.
    for (const auto& software : pngSoftwareTexts(bytes)) {
        properties.namesScreenCaptureTool = properties.namesScreenCaptureTool || isScreenCaptureSoftware(software);
    }
    return properties;
}

} // namespace lumaro
