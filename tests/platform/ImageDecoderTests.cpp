#include "platform/ImageDecoder.h"

#include "support/ExternalTool.h"
#include "support/FileTestHelpers.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaro {
namespace {

using testing::bytesOf;

std::uint8_t red(const Bitmap& bitmap, int x, int y)
{
    return bitmap.pixels[(static_cast<std::size_t>(y) * bitmap.width + x) * Bitmap::channels];
}

TEST(ImageDecoder, RefusesHugeDeclaredSizesBeforeDecoding)
{
    EXPECT_FALSE(ImageDecoder::decode(testing::pngHeaderOnly(20000, 7000)).has_value());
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

    const std::vector<std::uint8_t> noFrame(bytes.begin(), bytes.begin() + 13);
    EXPECT_FALSE(ImageDecoder::decode(noFrame).has_value());
}

TEST(ImageDecoder, ScalesLargePicturesDownButKeepsTallScreenshots)
{
    const testing::TemporaryFolder folder;
    const struct {
        const char* name;
        const char* size;
        int width;
        int height;
    } cases[] = {
        { "grand.png", "9000x5000", 0, 0 },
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
            EXPECT_NEAR(static_cast<double>(bitmap->width) / bitmap->height, 1.8, 0.01);
        }
    }
}

TEST(ImageDecoder, PutsTransparencyOnWhiteAndAppliesOrientation)
{
    const testing::TemporaryFolder folder;
    const auto transparent = folder / "transparent.png";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "20x10", "xc:none", transparent.string() }));
    const auto flat = ImageDecoder::decode(bytesOf(transparent));
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(red(*flat, 5, 5), 0xff);

    // Left half black, right half white, 40 x 20; orientation 6 turns it a quarter clockwise.
    const auto halves = folder / "moities.png";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "40x20", "xc:white", "-fill", "black", "-draw",
        "rectangle 0,0 19,19", halves.string() }));
    const auto turned = ImageDecoder::decode(bytesOf(halves), 6);
    ASSERT_TRUE(turned.has_value());
    EXPECT_EQ(turned->width, 20);
    EXPECT_EQ(turned->height, 40);
    EXPECT_EQ(red(*turned, 10, 5), 0x00);
    EXPECT_EQ(red(*turned, 10, 35), 0xff);
}

} // namespace
} // namespace lumaro
