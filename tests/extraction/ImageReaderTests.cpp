/*
 * Makes real picture files, reads them back and checks the metadata and the summary that come out.
 * The first test parses date strings alone. The others share a fixture that gives them an empty
 * folder and a reader: a picture is written first, tags are added to the finished file, and only
 * then is it read. Setup steps use ASSERT, so a failing outside tool ends the test before any
 * result is judged.
 */
#include "extraction/ImageMetadata.h"
#include "extraction/ImageSummarizer.h"
#include "extraction/SummarizerError.h"
#include "platform/FileDates.h"
#include "text/Dates.h"

#include "support/ExternalTool.h"
#include "support/ImageFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace lumaro {
namespace {

using Kind = ContentSummary::Kind;

TEST(ImageMetadataParseExifDate, ReadsTheOffsetElseTheCurrentTimeZone)
{
    // 14:30 at +01:00 is 13:30 in UTC, hence the hour between the two values. The empty zone name
    // stands for the current time zone, which a date without an offset falls back to.
    const auto utc = text::makeDate(2024, 3, 5, "UTC", 13, 30, 0);
    const auto local = text::makeDate(2024, 3, 5, "", 14, 30, 0);
    EXPECT_EQ(ImageMetadata::parseExifDate("2024:03:05 14:30:00", "+01:00"), utc);
    EXPECT_EQ(ImageMetadata::parseExifDate("2024:03:05 14:30:00", std::nullopt), local);
    // An offset the first pattern cannot read falls back to the plain pattern.
    EXPECT_EQ(ImageMetadata::parseExifDate("2024:03:05 14:30:00", "   :  "), local);
    // A usable offset does not rescue a date written with dashes: neither pattern accepts it.
    EXPECT_EQ(ImageMetadata::parseExifDate("2024-03-05 14:30:00", "+01:00"), std::nullopt);
    // EXIF writes an unknown date as blanks between the colons. That has to give no date, not an
    // error.
    EXPECT_EQ(ImageMetadata::parseExifDate("    :  :     :  :  ", std::nullopt), std::nullopt);
}

// GoogleTest builds a new fixture object for each test, so the folder starts empty every time and
// tests can reuse file names.
class ImageReader : public ::testing::Test {
protected:
    testing::TemporaryFolder folder;
    const ImageSummarizer reader { { "fr-FR", "en-US" } };

    // Draws the lines into a picture 1200 pixels wide and returns its path. The check is an EXPECT
    // because ASSERT returns without a value, which does not compile in a function that returns
    // one.
    std::filesystem::path picture(const std::string& name, const std::vector<std::string>& lines = {})
    {
        const auto file = folder / name;
        EXPECT_TRUE(testing::writeTextPicture(file, lines, 1200));
        return file;
    }
};

TEST_F(ImageReader, ReadsExifProperties)
{
    const auto file = picture("appareil.jpg");
    // Designated initialisers must follow the order in which the fields are declared, so a new tag
    // has to be put in its place, not at the end.
    ASSERT_TRUE(testing::addExif(file, { .model = "Pixel 7", .dateTimeOriginal = "2024:03:05 14:30:00",
        .offsetTimeOriginal = "+01:00", .userComment = "Vacances", .lensModel = std::nullopt, .orientation = 1 }));
    const ImageMetadata metadata(file);
    EXPECT_EQ(metadata.width, 1200);
    EXPECT_EQ(metadata.height, 80);
    EXPECT_EQ(metadata.dateTaken, text::makeDate(2024, 3, 5, "UTC", 13, 30, 0));
    EXPECT_EQ(metadata.userComment, "Vacances");
    EXPECT_TRUE(metadata.hasCameraMetadata);
    EXPECT_FALSE(metadata.isScreenCapture);

    // Reading metadata from an absent file does not throw; it leaves the fields unset. Failing is
    // left to the summarizer, as the last test of this fixture shows.
    const ImageMetadata missing(folder / "absent.jpg");
    EXPECT_FALSE(missing.width.has_value());
    EXPECT_FALSE(missing.hasCameraMetadata);
}

TEST_F(ImageReader, ReadsTheSizeOfHeicPictures)
{
    // ImageMagick has to be able to write HEIC here, or the test stops at the next check. The
    // sides differ so that a swapped width and height would show.
    const auto file = folder / "photo.heic";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "64x48", "xc:white", file.string() }));
    const auto summary = reader.summarize(file);
    EXPECT_EQ(summary.pixelWidth, 64);
    EXPECT_EQ(summary.pixelHeight, 48);
    EXPECT_EQ(summary.kind, ContentSummary::Kind::image);
}

TEST_F(ImageReader, DecidesScreenshotPhotoOrImage)
{
    // One picture to make and the kind it must get. An absent software or exif value means that
    // the tagging step is skipped.
    struct Case {
        const char* label;
        std::string name;
        std::optional<std::string> software;
        std::optional<testing::ExifFields> exif;
        Kind kind;
    };
    // A camera tag counts by its presence: an empty model still makes a photo, and so does a lens
    // model alone. The word in the comment is matched whatever its case. Software that is not a
    // screenshot tool leaves a plain image.
    const Case cases[] = {
        { "GNOME screenshot tool", "image.png", "gnome-screenshot", std::nullopt, Kind::screenshot },
        { "Spectacle", "image.png", "Spectacle", std::nullopt, Kind::screenshot },
        { "comment wins over camera tags", "photo.jpg", std::nullopt,
            testing::ExifFields { .model = "Pixel 7", .userComment = "My SCREENSHOT of it" }, Kind::screenshot },
        { "screen-capture name", "Capture d’écran 2024-03-05 à 14.30.00.png", std::nullopt, std::nullopt, Kind::screenshot },
        { "empty camera model", "photo.jpg", std::nullopt, testing::ExifFields { .model = "" }, Kind::photo },
        { "lens model only", "photo.jpg", std::nullopt, testing::ExifFields { .lensModel = "28mm f/1.8" }, Kind::photo },
        { "other software", "dessin.png", "GIMP 2.10", std::nullopt, Kind::image },
        { "nothing", "dessin.png", std::nullopt, std::nullopt, Kind::image },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        // File names repeat between rows, so each row gets a folder of its own.
        const testing::TemporaryFolder place;
        const auto file = place / row.name;
        // Plain white, so there is no text to recognise and the lines below must be empty.
        ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "64x64", "xc:white", file.string() }));
        if (row.software) {
            ASSERT_TRUE(testing::addPngText(file, "Software", *row.software));
        }
        if (row.exif) {
            ASSERT_TRUE(testing::addExif(file, *row.exif));
        }
        const auto summary = reader.summarize(file);
        EXPECT_EQ(summary.kind, row.kind);
        EXPECT_TRUE(summary.lines.empty());
        // True even without a single line: the flag tells where text would come from, not that
        // some was found.
        EXPECT_TRUE(summary.textFromOCR);
        EXPECT_FALSE(summary.period.has_value());
        EXPECT_EQ(summary.pixelWidth, 64);
    }
}

TEST_F(ImageReader, TakesTheCaptureDateElseTheFileDate)
{
    const auto dated = picture("date.jpg");
    ASSERT_TRUE(testing::addExif(dated, { .dateTimeOriginal = "2024:03:05 14:30:00", .offsetTimeOriginal = "+01:00" }));
    EXPECT_EQ(reader.summarize(dated).date, text::makeDate(2024, 3, 5, "UTC", 13, 30, 0));

    const auto undated = picture("illisible.jpg");
    // The tag is present but does not parse as a date, so the date must come from the file.
    ASSERT_TRUE(testing::addExif(undated, { .dateTimeOriginal = "hier soir" }));
    const auto summary = reader.summarize(undated);
    // Checked first, so that the comparison below cannot pass on two absent dates.
    ASSERT_TRUE(summary.date.has_value());
    EXPECT_EQ(summary.date, FileDates::date(undated));
}

TEST_F(ImageReader, ReadsTextAndPeriodsWithoutMonthNames)
{
    const auto invoice = reader.summarize(picture("facture.png", { "FACTURE", "Date : 05/03/2024" }));
    EXPECT_EQ(invoice.kind, Kind::image);
    ASSERT_FALSE(invoice.lines.empty());
    // Searches for the word instead of comparing the whole line, because recognition may add or
    // misread characters around it.
    EXPECT_NE(invoice.lines.front().find("FACTURE"), std::string::npos);
    // 05/03 is read day first: month 3, not May.
    EXPECT_EQ(invoice.period, (DocumentPeriodExtractor::Period { 3, 2024 }));
    EXPECT_TRUE(invoice.labels.empty());

    // A month written as a word gives no period. The check on the lines shows that text was
    // recognised, so the missing period is not just the result of an empty page.
    const auto monthly = reader.summarize(picture("mensuel.png", { "FACTURE", "octobre 2024" }));
    EXPECT_FALSE(monthly.lines.empty());
    EXPECT_FALSE(monthly.period.has_value());
}

TEST_F(ImageReader, FailsOnlyWhenThePictureCannotBeRead)
{
    // Starts with a GIF signature but holds no picture behind it, so a look at the first bytes is
    // not enough to accept it.
    const auto fake = folder / "faux.jpg";
    std::ofstream(fake) << "GIF89a mais pas vraiment";
    EXPECT_THROW(static_cast<void>(reader.summarize(fake)), SummarizerError);

    // A header that declares 140 megapixels is refused before any decoding.
    const auto huge = folder / "enorme.png";
    const auto header = testing::pngHeaderOnly(20000, 7000);
    std::ofstream(huge, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    EXPECT_THROW(static_cast<void>(reader.summarize(huge)), SummarizerError);

    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
    // The reader must refuse it without waiting, or the test hangs.
    const auto fifo = folder / "tube.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(static_cast<void>(reader.summarize(fifo)), SummarizerError);

    // The target is a valid picture, so it is the link itself that gets refused.
    const auto link = folder / "lien.png";
    std::filesystem::create_symlink(picture("cible.png"), link);
    EXPECT_THROW(static_cast<void>(reader.summarize(link)), SummarizerError);
}

} // namespace
} // namespace lumaro
