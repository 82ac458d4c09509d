/*
 * Feeds encoded pictures to ImageDecoder::decode and checks the size of the resulting bitmap and
 * the colour of a few chosen pixels. Most pictures are made on the spot, by ImageMagick or by the
 * BMP and PNG writers of the test support, then passed as bytes, with an orientation where that is
 * tested. The pictures are plain areas of strong colour, so a wrong row order, channel order, turn
 * or scale shows up at the sampled points. Refused input gives an empty optional.
 */
#include "platform/ImageDecoder.h"

#include "support/ExternalTool.h"
#include "support/FileTestHelpers.h"
#include "support/ImageFixtures.h"
#include "support/PictureFiles.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaro {
namespace {

using testing::bytesOf;

// Rows lie one after the other without padding: in a bitmap 40 wide, the pixel at 20, 10 has index
// 10 * 40 + 20 = 420, times the channel count. For black, white and grey pictures this one channel
// is enough. The cast comes before the multiplication, so large pictures do not overflow an int.
std::uint8_t red(const Bitmap& bitmap, int x, int y)
{
    return bitmap.pixels[(static_cast<std::size_t>(y) * bitmap.width + x) * Bitmap::channels];
}

// Fills alpha with 255, so that the result can be compared directly with the opaque colours the
// pictures are drawn in.
testing::Rgba rgbAt(const Bitmap& bitmap, int x, int y)
{
    const auto* p = &bitmap.pixels[(static_cast<std::size_t>(y) * bitmap.width + x) * Bitmap::channels];
    return { p[0], p[1], p[2], 255 };
}

// Red top left, blue top right, green along the bottom: shows rows and channels in place.
testing::Rgba quarters(int x, int y)
{
    // The bottom half is tested first, so x counts only in the top eight rows.
    if (y >= 8)
        return { 0, 255, 0, 255 };
    return x < 8 ? testing::Rgba { 255, 0, 0, 255 } : testing::Rgba { 0, 0, 255, 255 };
}

TEST(ImageDecoder, RefusesHugeDeclaredSizesBeforeDecoding)
{
    // 140 million pixels, more than the 120 million of the 12000 x 10000 PNG that a later test
    // expects to be read.
    EXPECT_FALSE(ImageDecoder::decode(testing::pngHeaderOnly(20000, 7000)).has_value());
    // The product of these sides is about 2.8e14, far outside 32 bits, so the size check has to
    // multiply in a wider type.
    EXPECT_FALSE(ImageDecoder::decode(testing::pngHeaderOnly(0xffffffu, 0xffffffu)).has_value());
    const std::string garbage = "pas une image du tout";
    EXPECT_FALSE(ImageDecoder::decode({ reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size() }).has_value());
    EXPECT_FALSE(ImageDecoder::decode({}).has_value());
}

TEST(ImageDecoder, ReadsEveryFormatOfTheImageReader)
{
    const testing::TemporaryFolder folder;
    for (const char* extension : { "png", "jpg", "heic", "tiff", "gif", "webp", "bmp" }) {
        SCOPED_TRACE(extension);
        const auto file = folder / (std::string("rouge.") + extension);
        ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "40x20", "xc:red", file.string() }));
        const auto bitmap = ImageDecoder::decode(bytesOf(file));
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, 40);
        EXPECT_EQ(bitmap->height, 20);
        // Not exactly 0xff, since lossy formats such as JPEG may shift the colour a little.
        EXPECT_GT(red(*bitmap, 20, 10), 0xe0);
    }
}

TEST(ImageDecoder, ReadsOnlyTheFirstFrameOfAGif)
{
    // Later frames are never decoded: a file of many huge frames cannot fill memory, and a
    // damaged or cut later frame does not spoil the first.
    const testing::TemporaryFolder folder;
    const auto file = folder / "anime.gif";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "40x20", "xc:red", file.string() }));
    auto bytes = bytesOf(file);
    // A GIF ends with the trailer byte 0x3B. It is taken off so that the next frame follows the
    // first directly, as in a real animation.
    ASSERT_EQ(bytes.back(), 0x3B);
    bytes.pop_back();
    // A second frame of 60000 x 60000 pixels whose data breaks off.
    const std::uint8_t frame[] = { 0x2C, 0, 0, 0, 0, 0x60, 0xEA, 0x60, 0xEA, 0, 2, 0xFF, 0x04, 0x01 };
    bytes.insert(bytes.end(), std::begin(frame), std::end(frame));
    const auto bitmap = ImageDecoder::decode(bytes);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->width, 40);
    EXPECT_EQ(bitmap->height, 20);
    EXPECT_GT(red(*bitmap, 20, 10), 0xe0);

    // The first 13 bytes are the signature (6) and the screen description (7). The file then
    // declares a size but holds no frame, and that must not give an empty picture.
    const std::vector<std::uint8_t> noFrame(bytes.begin(), bytes.begin() + 13);
    EXPECT_FALSE(ImageDecoder::decode(noFrame).has_value());
}

TEST(ImageDecoder, ScalesLargePicturesDownButKeepsTallScreenshots)
{
    const testing::TemporaryFolder folder;
    // A width of 0 means that the exact size is left open and only the pixel limit and the
    // proportions are checked. 9000 x 5000 is 45 million pixels and must shrink; the JPEG goes to
    // exactly half on each side, 11.25 million. 1440 x 16000 is 23.04 million and must come
    // through whole, however tall it is.
    const struct {
        const char* name;
        const char* size;
        int width;
        int height;
    } cases[] = {
        { "grand.png", "9000x5000", 0, 0 },
        { "grand.webp", "9000x5000", 0, 0 },
        { "grand.tiff", "9000x5000", 0, 0 },
        { "grand.jpg", "9000x5000", 4500, 2500 },
        { "defilement.png", "1440x16000", 1440, 16000 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto file = folder / row.name;
        ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", row.size, "xc:white", file.string() }));
        const auto bitmap = ImageDecoder::decode(bytesOf(file));
        ASSERT_TRUE(bitmap.has_value());
        ASSERT_TRUE(bitmap->isValid());
        EXPECT_LE(static_cast<std::uint64_t>(bitmap->width) * bitmap->height, ImageDecoder::maxDecodedPixels);
        if (row.width != 0) {
            EXPECT_EQ(bitmap->width, row.width);
            EXPECT_EQ(bitmap->height, row.height);
        } else {
            // 9000 / 5000 is 1.8; the small tolerance allows for sides rounded to whole pixels.
            EXPECT_NEAR(static_cast<double>(bitmap->width) / bitmap->height, 1.8, 0.01);
        }
    }
}

TEST(ImageDecoder, PutsTransparencyOnWhiteAndAppliesOrientation)
{
    const testing::TemporaryFolder folder;
    for (const char* name : { "transparent.png", "transparent.webp" }) {
        SCOPED_TRACE(name);
        const auto transparent = folder / name;
        ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "20x10", "xc:none", transparent.string() }));
        const auto flat = ImageDecoder::decode(bytesOf(transparent));
        ASSERT_TRUE(flat.has_value());
        // The picture is wholly transparent, so white can come only from the background put under
        // it.
        EXPECT_EQ(red(*flat, 5, 5), 0xff);
    }

    // Left half black, right half white, 40 x 20; orientation 6 turns it a quarter clockwise.
    const auto halves = folder / "moities.png";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "40x20", "xc:white", "-fill", "black", "-draw",
        "rectangle 0,0 19,19", halves.string() }));
    // Turned clockwise, the left side becomes the top: the black half fills rows 0 to 19 and the
    // white half rows 20 to 39, and 40 x 20 becomes 20 x 40.
    const auto turned = ImageDecoder::decode(bytesOf(halves), 6);
    ASSERT_TRUE(turned.has_value());
    EXPECT_EQ(turned->width, 20);
    EXPECT_EQ(turned->height, 40);
    EXPECT_EQ(red(*turned, 10, 5), 0x00);
    EXPECT_EQ(red(*turned, 10, 35), 0xff);
}

TEST(ImageDecoder, ReadsBitmapsWithColourMasksUnderEveryHeader)
{
    // Starts from the default picture, draws the quarters into it and lets the row change just
    // what it is about. An empty change therefore tests the defaults.
    const auto with = [](auto change) {
        testing::BmpPicture picture;
        picture.pixel = quarters;
        change(picture);
        return picture;
    };
    // The same drawing is stored in each layout, so one set of expected colours serves all rows.
    // In the odd-width row, 15 pixels of 3 bytes make 45 bytes, which BMP pads to 48; a reader
    // that forgets the padding slants the picture.
    const struct {
        const char* label;
        testing::BmpPicture picture;
    } cases[] = {
        { "32-bit V5, as Windows writes it", with([](auto&) { }) },
        { "32-bit V4", with([](auto& p) { p.headerSize = 108; }) },
        { "32-bit, masks after a plain header", with([](auto& p) { p.headerSize = 40; }) },
        { "32-bit V5, alpha first", with([](auto& p) { p.masks = { 0x0000ff00, 0x00ff0000, 0xff000000, 0x000000ff }; }) },
        { "32-bit V5, stored top down", with([](auto& p) { p.topDown = true; }) },
        { "32-bit without masks", with([](auto& p) { p.headerSize = 40; p.bitFields = false; }) },
        { "16-bit 565", with([](auto& p) { p.bitsPerPixel = 16; p.masks = { 0xf800, 0x07e0, 0x001f, 0 }; }) },
        { "16-bit 555 without masks", with([](auto& p) { p.headerSize = 40; p.bitsPerPixel = 16; p.bitFields = false; }) },
        { "24-bit, odd width", with([](auto& p) { p.headerSize = 40; p.bitsPerPixel = 24; p.bitFields = false; p.width = 15; }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto bitmap = ImageDecoder::decode(testing::bmpBytes(c.picture));
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, c.picture.width);
        EXPECT_EQ(bitmap->height, 16);
        // One point well inside each colour area. Swapped red and blue channels would show in the
        // first two, rows read upside down in all three. The second point, at x = 12, also exists
        // in the picture that is 15 wide.
        EXPECT_EQ(rgbAt(*bitmap, 2, 2), (testing::Rgba { 255, 0, 0, 255 }));
        EXPECT_EQ(rgbAt(*bitmap, 12, 2), (testing::Rgba { 0, 0, 255, 255 }));
        EXPECT_EQ(rgbAt(*bitmap, 8, 13), (testing::Rgba { 0, 255, 0, 255 }));
    }
}

TEST(ImageDecoder, PutsBitmapTransparencyOnWhiteUnlessNoPixelHasAny)
{
    testing::BmpPicture picture;
    // Both halves have black as their colour and differ only in alpha, so the left one turns white
    // only if alpha is really applied.
    picture.pixel = [](int x, int) { return x < 8 ? testing::Rgba { 0, 0, 0, 0 } : testing::Rgba { 0, 0, 0, 255 }; };
    const auto halfClear = ImageDecoder::decode(testing::bmpBytes(picture));
    ASSERT_TRUE(halfClear.has_value());
    EXPECT_EQ(red(*halfClear, 2, 2), 0xff);
    EXPECT_EQ(red(*halfClear, 12, 2), 0x00);

    // Alpha bytes all zero: the writer meant an opaque picture.
    picture.pixel = [](int, int) { return testing::Rgba { 0, 0, 0, 0 }; };
    const auto unused = ImageDecoder::decode(testing::bmpBytes(picture));
    ASSERT_TRUE(unused.has_value());
    // Blending here would give a blank white picture; the stored black must be kept instead.
    EXPECT_EQ(red(*unused, 2, 2), 0x00);
}

TEST(ImageDecoder, TurnsPicturesOfOurOwnReadersUprightForEachOrientation)
{
    // 4 x 2, red in the top left corner: where it lands tells the turn or flip.
    testing::BmpPicture picture;
    picture.width = 4;
    picture.height = 2;
    picture.pixel = [](int x, int y) { return x == 0 && y == 0 ? testing::Rgba { 255, 0, 0, 255 } : testing::Rgba { 255, 255, 255, 255 }; };
    const auto bytes = testing::bmpBytes(picture);
    // x and y tell where the red pixel must land. Orientation 6, a quarter turn clockwise, takes
    // the top left corner to the top right, at 1, 0 in a picture 2 wide. Orientation 5 mirrors
    // across the diagonal, so the corner stays at 0, 0 and only the changed width tells it from 1.
    const struct {
        int orientation;
        int width;
        int x;
        int y;
    } cases[] = { { 1, 4, 0, 0 }, { 2, 4, 3, 0 }, { 3, 4, 3, 1 }, { 4, 4, 0, 1 }, { 5, 2, 0, 0 }, { 6, 2, 1, 0 },
        { 7, 2, 1, 3 }, { 8, 2, 0, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto bitmap = ImageDecoder::decode(bytes, c.orientation);
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, c.width);
        // The picture has 8 pixels in any position: width 4 goes with height 2, width 2 with
        // height 4.
        EXPECT_EQ(bitmap->height, 8 / c.width);
        EXPECT_EQ(rgbAt(*bitmap, c.x, c.y), (testing::Rgba { 255, 0, 0, 255 }));
    }
}

TEST(ImageDecoder, RefusesDamagedBitmaps)
{
    const auto bytes = testing::bmpBytes({});
    // Overwrites bytes in a copy, so each row damages a sound file in one place only. The copy
    // does not grow, so the position plus the length of the value must stay within the file.
    const auto changed = [&](std::size_t at, std::vector<std::uint8_t> value) {
        auto copy = bytes;
        std::copy(value.begin(), value.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
        return copy;
    };
    // Numbers in a BMP header are little-endian. Offset 10 holds the place of the pixels, 18 the
    // width with the height right after it, and 54 the red mask, just behind the 14-byte file
    // header and the first 40 bytes of the picture header. The huge size is 20000 on each side,
    // from the bytes 0x20, 0x4e.
    const struct {
        const char* label;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 40) },
        { "pixels placed past the end", changed(10, { 0xff, 0xff, 0xff, 0x7f }) },
        { "a huge declared size", changed(18, { 0x20, 0x4e, 0, 0, 0x20, 0x4e, 0, 0 }) },
        { "no red mask", changed(54, { 0, 0, 0, 0 }) },
        { "no width", changed(18, { 0, 0, 0, 0 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(ImageDecoder::decode(c.bytes).has_value());
    }
}

TEST(ImageDecoder, ReadsEveryKindOfPng)
{
    const testing::TemporaryFolder folder;
    const struct {
        const char* label;
        std::vector<std::string> options;
        const char* name;
    } cases[] = {
        { "16 bits a channel", { "-depth", "16" }, "profond.png" },
        { "a palette", {}, "PNG8:palette.png" },
        { "grey", { "-colorspace", "Gray" }, "gris.png" },
        { "interlaced", { "-interlace", "PNG" }, "entrelace.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> command { testing::imageMagick(), "-size", "40x20", "xc:white", "-fill", "black", "-draw",
            "rectangle 0,0 19,19" };
        // ImageMagick works through its arguments in order, so the options have to follow the
        // drawing and precede the output name.
        command.insert(command.end(), c.options.begin(), c.options.end());
        const std::string target = c.name;
        // A prefix such as PNG8: picks the output format and must stand before the whole path, not
        // inside it. "PNG8:palette.png" is split so that the file is palette.png in the folder,
        // while the command gets PNG8: followed by the full path. Names without a colon are used
        // as they are.
        const auto colon = target.find(':');
        const auto file = folder / (colon == std::string::npos ? target : target.substr(colon + 1));
        command.push_back(colon == std::string::npos ? file.string() : target.substr(0, colon + 1) + file.string());
        ASSERT_TRUE(testing::runTool(command));
        const auto bitmap = ImageDecoder::decode(bytesOf(file));
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, 40);
        EXPECT_EQ(bitmap->height, 20);
        EXPECT_EQ(red(*bitmap, 5, 10), 0x00);
        EXPECT_EQ(red(*bitmap, 30, 10), 0xff);
    }
}

TEST(ImageDecoder, ReadsEveryKindOfTiff)
{
    // Left half black, right half white; where asked, the top right corner see-through.
    const testing::TemporaryFolder folder;
    // The region covers columns 35 to 39 and rows 0 to 4. +region ends it, so that later options
    // apply to the whole picture again.
    const std::vector<std::string> seeThrough { "-alpha", "set", "-region", "5x5+35+0", "-alpha", "transparent", "+region" };
    const struct {
        const char* label;
        std::vector<std::string> options;
        bool transparentCorner;
    } cases[] = {
        { "RGB", { "-type", "TrueColor" }, false },
        { "RGB with alpha", { "-type", "TrueColorAlpha" }, true },
        { "grey", { "-type", "Grayscale", "-depth", "8" }, false },
        { "grey with alpha", { "-type", "GrayscaleAlpha", "-depth", "8" }, true },
        { "grey, min is white", { "-type", "Grayscale", "-depth", "8", "-define", "tiff:photometric=min-is-white" }, false },
        { "one bit", { "-type", "Bilevel" }, false },
        { "palette", { "-type", "Palette" }, false },
        { "16 bits", { "-type", "TrueColor", "-depth", "16" }, false },
        { "LZW, predictor", { "-type", "TrueColor", "-compress", "LZW", "-define", "tiff:predictor=2" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file = folder / "moities.tiff";
        std::vector<std::string> command { testing::imageMagick(), "-size", "40x20", "xc:white", "-fill", "black", "-draw",
            "rectangle 0,0 19,19" };
        // The corner is cleared before the type options, so that the conversion to a type with
        // alpha already finds it transparent.
        if (c.transparentCorner)
            command.insert(command.end(), seeThrough.begin(), seeThrough.end());
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(file.string());
        ASSERT_TRUE(testing::runTool(command));
        const auto bitmap = ImageDecoder::decode(bytesOf(file));
        ASSERT_TRUE(bitmap.has_value());
        EXPECT_EQ(bitmap->width, 40);
        EXPECT_EQ(bitmap->height, 20);
        EXPECT_EQ(red(*bitmap, 5, 10), 0x00);
        EXPECT_EQ(red(*bitmap, 30, 10), 0xff);
        // This point lies in the see-through corner. It must be white there too, as transparency
        // goes onto white; in the rows without alpha it is simply part of the white half.
        EXPECT_EQ(red(*bitmap, 37, 2), 0xff);
    }
}

TEST(ImageDecoder, ScalesHugePngsDownAsTheirRowsCome)
{
    // Just under the refusal limit, and a smaller one read whole when interlaced: black
    // above the middle, white below, a grey band at the top.
    const testing::TemporaryFolder folder;
    // The first two have 120 million pixels and need scaling to fit the limit. The third has about
    // 6 million, and its sides are not multiples of 8, so the passes of the interlacing end
    // unevenly at the right and bottom edges.
    const struct {
        const char* label;
        std::uint32_t width;
        std::uint32_t height;
        bool interlaced;
    } cases[] = {
        { "12000 x 10000", 12000, 10000, false },
        { "12000 x 10000, interlaced", 12000, 10000, true },
        { "3001 x 2001, interlaced", 3001, 2001, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file = folder / "immense.png";
        const std::uint32_t height = c.height;
        // The callback fills one row at a time, so the test never holds the whole source picture
        // in raw form. With 10000 rows, 0 to 999 are grey, 1000 to 4999 black and the rest white.
        ASSERT_TRUE(testing::writeGreyPng(file, c.width, c.height, [&](std::uint32_t y, std::uint8_t* row) {
            std::fill_n(row, c.width, y < height / 10 ? 0x80 : y < height / 2 ? 0x00 : 0xff);
        }, c.interlaced));
        const auto bitmap = ImageDecoder::decode(bytesOf(file));
        ASSERT_TRUE(bitmap.has_value());
        ASSERT_TRUE(bitmap->isValid());
        EXPECT_LE(static_cast<std::uint64_t>(bitmap->width) * bitmap->height, ImageDecoder::maxDecodedPixels);
        EXPECT_NEAR(static_cast<double>(bitmap->width) / bitmap->height, static_cast<double>(c.width) / c.height, 0.01);
        // The points are fractions of the decoded size, since the scale is not fixed here. One
        // twentieth of the height is the middle of the grey band, one quarter lies in the black
        // and three quarters in the white.
        EXPECT_EQ(red(*bitmap, bitmap->width / 2, bitmap->height / 20), 0x80);
        EXPECT_EQ(red(*bitmap, bitmap->width / 2, bitmap->height / 4), 0x00);
        EXPECT_EQ(red(*bitmap, bitmap->width - 1, bitmap->height * 3 / 4), 0xff);
        // The last row and the last column are where a scaler that works row by row could leave
        // pixels unfilled.
        EXPECT_EQ(red(*bitmap, 0, bitmap->height - 1), 0xff);
    }
}

} // namespace
} // namespace lumaro
