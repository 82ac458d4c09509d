/*
 * Checks the wait for a generated picture from the inside outwards. ContinuationResumer keeps the
 * first value handed to it, QuickLookSession runs a generator and releases its waiter on a result,
 * a failure or a cancellation, and QuickLookSummarizer::thumbnail() adds a deadline. The session
 * tests use lambdas as generators. The thumbnail tests install shell scripts as thumbnailers in
 * test data folders, or put a preview into a package, and pass the file's name together with the
 * file already opened.
 */
#include "extraction/ContinuationResumer.h"
#include "extraction/QuickLookSession.h"
#include "extraction/QuickLookSummarizer.h"
#include "platform/ReadOnlyFile.h"

#include "support/ExternalTool.h"
#include "support/FileTestHelpers.h"
#include "support/ThumbnailerFixtures.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <latch>
#include <new>
#include <stdexcept>

namespace lumaro {
namespace {

// One RGB pixel with the same value in its three channels, so that a test can tell by a single
// number which picture arrived.
Bitmap pixel(std::uint8_t value)
{
    return Bitmap { 1, 1, { value, value, value } };
}

TEST(ContinuationResumerTest, ResumesOnceAndDropsEveryLaterValue)
{
    // Values are handed over before wait() is called, on the same thread, so the first one has to
    // be stored. An empty value is dropped like a picture once something has been accepted.
    ContinuationResumer resumer;
    EXPECT_TRUE(resumer.resume(ImageBox { pixel(1) }));
    EXPECT_FALSE(resumer.resume(ImageBox { pixel(2) }));
    EXPECT_FALSE(resumer.resume(std::nullopt));
    const auto value = resumer.wait();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->image.pixels.front(), 1);
}

TEST(QuickLookSessionTest, ReturnsTheGeneratedPictureAndLaterCancelsChangeNothing)
{
    QuickLookSession session([](const ThumbnailRequest&, std::stop_token) { return std::optional(pixel(7)); }, {});
    const auto box = session.generate();
    // Cancelling after the result, even twice, must neither fail nor take away the picture already
    // returned.
    session.cancel();
    session.cancel();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->image.pixels.front(), 7);
}

TEST(QuickLookSessionTest, AGeneratorWithoutPictureEndsTheWaitAtOnce)
{
    // Nothing cancels this session, so generate() can return only because the empty result itself
    // ends the wait.
    QuickLookSession session([](const ThumbnailRequest&, std::stop_token) { return std::optional<Bitmap>(); }, {});
    EXPECT_FALSE(session.generate());
}

TEST(QuickLookSessionTest, AGeneratorThatThrowsGivesNothingAtOnce)
{
    // A 200 MiB package read can fail to allocate; the session must not take the process down.
    QuickLookSession session(
        [](const ThumbnailRequest&, std::stop_token) -> std::optional<Bitmap> { throw std::bad_alloc(); }, {});
    // An exception that leaves a thread's function ends the process through std::terminate. The
    // session has to catch it and give the waiter an empty result.
    EXPECT_FALSE(session.generate());
}

TEST(QuickLookSessionTest, ACancellationBeforeTheRequestStillEndsTheWait)
{
    std::atomic<bool> called = false;
    QuickLookSession session([&](const ThumbnailRequest&, std::stop_token) {
        called = true;
        return std::optional(pixel(1));
    }, {});
    // The cancellation is remembered: generate() comes later, returns empty, and the generator is
    // not even started.
    session.cancel();
    EXPECT_FALSE(session.generate());
    EXPECT_FALSE(called);
}

TEST(QuickLookSessionTest, APictureThatComesAfterTheCancellationIsDropped)
{
    // The latch holds the cancellation back until the generator is running. Without it the
    // cancellation could come first, which is the case tested above.
    std::latch started(1);
    std::atomic<bool> deliveredLate = false;
    {
        // The inner block ends the session before deliveredLate is read. The flag and the latch
        // are declared outside it because the generator still uses them while the session is
        // closing.
        QuickLookSession session([&](const ThumbnailRequest&, std::stop_token stop) {
            started.count_down();
            // The loop ends only on a stop request, so the picture is certain to come after the
            // cancellation. If cancel() did not reach the token, the test would hang here.
            while (!stop.stop_requested())
                std::this_thread::yield();
            deliveredLate = true;
            return std::optional(pixel(9)); // too late: the waiter has been released
        }, {});
        // Declared after the session, this thread is joined before the session is destroyed, so
        // its call to cancel() cannot reach a dead object.
        std::jthread canceller([&] {
            started.wait();
            session.cancel();
        });
        EXPECT_FALSE(session.generate());
    }
    // The session's end waited for its worker, which did offer its picture.
    EXPECT_TRUE(deliveredLate);
}

using testing::contentOf;

// Throws because ASSERT_TRUE cannot be used in a function that returns a value; the test framework
// reports the exception as a failure of the running test.
ReadOnlyFile opened(const std::filesystem::path& file)
{
    auto open = ReadOnlyFile::open(file);
    if (!open)
        throw std::runtime_error("cannot open " + file.string());
    return std::move(*open);
}

class ThumbnailTest : public ::testing::Test {
protected:
    testing::TestDataFolders data;
};

TEST_F(ThumbnailTest, AThumbnailerThatAnswersAfterTheDeadlineGivesNothing)
{
    const auto pidFile = data.scratch() / "pid";
    const auto late = data.scratch() / "late";
    const auto png = data.scratch() / "image.png";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "40x40", "xc:gray", png.string() }));
    // The script receives the input as $1 and the output as $2. It notes its process number before
    // sleeping, so the number is there even if the script is killed, and it creates the "late"
    // file only if it survives the 30 seconds.
    data.installThumbnailer(data.system(), "slow", "application/vnd.openxmlformats-officedocument.presentationml.presentation;",
        "%i %o", "echo $$ > '" + pidFile.string() + "'\nsleep 30\ncp '" + png.string() + "' \"$2\"\ntouch '" + late.string() + "'");
    const auto file = data.scratch() / "diaporama.pptx";
    // The package contains no preview picture, so only the installed thumbnailer could supply one.
    testing::ZipWriter().add("ppt/slides/slide1.xml", "<p:sld/>").write(file);

    EXPECT_FALSE(QuickLookSummarizer::thumbnail(file, opened(file), std::chrono::milliseconds(500)));
    // The thumbnailer was killed and reaped at the deadline, so it can never answer later.
    ASSERT_TRUE(std::filesystem::exists(pidFile));
    const pid_t child = std::stoi(contentOf(pidFile));
    // Signal 0 sends nothing and only asks whether the process exists. A killed process that
    // nobody has waited for still exists, so ESRCH proves that it was reaped too.
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(std::filesystem::exists(late));
}

TEST_F(ThumbnailTest, AThumbnailerThatAnswersInTimeGivesItsPicture)
{
    const auto png = data.scratch() / "image.png";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "40x30", "xc:gray", png.string() }));
    // The command line "-s %s %u %o" has four arguments, which makes the output path $4. The
    // script ignores its input and copies a ready picture there.
    data.installThumbnailer(data.system(), "fast", "application/vnd.ms-excel;", "-s %s %u %o",
        "cp '" + png.string() + "' \"$4\"");
    const auto file = data.scratch() / "ancien.xls";
    testing::writeFile(file, "pas une archive");
    const auto image = QuickLookSummarizer::thumbnail(file, opened(file), std::chrono::seconds(60));
    ASSERT_TRUE(image);
    // Width and height differ, so a mix-up of the two would show.
    EXPECT_EQ(image->width, 40);
    EXPECT_EQ(image->height, 30);
}

TEST_F(ThumbnailTest, ATransparentPreviewComesBackOnWhite)
{
    const auto png = data.scratch() / "transparent.png";
    // PNG32 forces an alpha channel into the file, so the preview really is transparent.
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "16x16", "xc:none", "-fill", "rgba(0,0,0,0.0)",
        "PNG32:" + png.string() }));
    const auto file = data.scratch() / "tableur.ods";
    testing::ZipWriter().add("Thumbnails/thumbnail.png", contentOf(png), 0).write(file);
    const auto image = QuickLookSummarizer::thumbnail(file, opened(file), std::chrono::seconds(60));
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->isValid());
    // Fully transparent black laid on white gives 255 in each channel. Dropping the alpha channel
    // instead would leave black.
    EXPECT_TRUE(std::all_of(image->pixels.begin(), image->pixels.end(), [](std::uint8_t value) { return value == 255; }));
}

TEST_F(ThumbnailTest, AnInstalledThumbnailerReadsTheOpenFileNotWhatItsNameLeadsToLater)
{
    const auto wide = data.scratch() / "wide.png";
    const auto small = data.scratch() / "small.png";
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "40x30", "xc:gray", wide.string() }));
    ASSERT_TRUE(testing::runTool({ testing::imageMagick(), "-size", "20x10", "xc:gray", small.string() }));
    // The thumbnailer hands back its input as the picture.
    data.installThumbnailer(data.system(), "copy", "application/vnd.ms-excel;", "%i %o", "cp \"$1\" \"$2\"");
    const auto file = data.scratch() / "ancien.xls";
    // The content is a PNG under an .xls name: the name selects the thumbnailer for Excel, and the
    // script can return its input as a valid picture.
    std::filesystem::copy_file(wide, file);
    // The open file must live until thumbnail() returns, since after the next two lines the name
    // leads to small.png.
    const ReadOnlyFile open = opened(file);
    std::filesystem::remove(file);
    std::filesystem::create_symlink(small, file);

    const auto image = QuickLookSummarizer::thumbnail(file, open, std::chrono::seconds(60));
    ASSERT_TRUE(image);
    // A result of 20 by 10 would mean that the thumbnailer had followed the name to the link's
    // target.
    EXPECT_EQ(image->width, 40);
    EXPECT_EQ(image->height, 30);
}

} // namespace
} // namespace lumaro
