/*
 * Makes short clips with the ffmpeg tool or a small WAV writer, opens them with MediaFile::open
 * and checks tags, dates, decoded speech samples and video frames. Opening gives an empty result
 * for whatever is refused, so each test first asserts that it holds something. Audio arrives in
 * chunks through a callback, which the tests only count, while a frame is returned as packed RGB
 * of three bytes a pixel. The later tests turn to what must not work: broken files, links,
 * playlists that name other files, and calls after a stop.
 */
#include "platform/MediaFile.h"

#include "support/FileTestHelpers.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryFolder.h"
#include "text/Dates.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumaro {
namespace {

using testing::ffmpeg;
using testing::TemporaryFolder;

// Adds up the sizes of the chunks handed to the callback. A window of 0 sets no limit: the
// six-second file below comes out whole. The return value of decodeAudio is ignored, so a refusal
// shows here as a count of 0.
std::size_t decodedSamples(MediaFile& media, double window)
{
    std::size_t count = 0;
    media.decodeAudio(window, [&](std::span<const std::int16_t> samples) { count += samples.size(); });
    return count;
}

TEST(MediaFileTest, readsDurationAndTagsOfAnM4a)
{
    TemporaryFolder folder;
    const auto file = ffmpeg(folder / "tags.m4a",
        { "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", "-metadata", "title=  Réunion budget ",
            "-metadata", "artist=Marie Dupont", "-metadata", "album=Archives" });
    auto media = MediaFile::open(file);
    ASSERT_TRUE(media);
    ASSERT_TRUE(media->duration());
    // The tolerance is needed because AAC stores sound in whole frames, so the length is not
    // exactly two seconds.
    EXPECT_NEAR(*media->duration(), 2.0, 0.2);
    EXPECT_NE(media->formatName().find("mp4"), std::string::npos);
    // Values come back as stored, with their outer blanks; any trimming is left to the caller.
    EXPECT_EQ(media->metadataValue("title"), "  Réunion budget ");
    EXPECT_EQ(media->metadataValue("artist"), "Marie Dupont");
    EXPECT_EQ(media->metadataValue("album"), "Archives");
    EXPECT_EQ(media->metadataValue("Title"), std::nullopt) << "keys are compared exactly";
    EXPECT_TRUE(media->hasAudioTrack());
    EXPECT_FALSE(media->hasVideoTrack());
}

TEST(MediaFileTest, creationDatePrefersTheQuickTimeItem)
{
    TemporaryFolder folder;
    const auto plain = ffmpeg(folder / "plain.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-metadata",
            "creation_time=2021-03-04T05:06:07Z", "-pix_fmt", "yuv420p" });
    // Holds both dates, two years apart, so the result tells which one was used. use_metadata_tags
    // makes ffmpeg keep the QuickTime key, which it would otherwise drop.
    const auto quickTime = ffmpeg(folder / "qt.mov",
        { "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-metadata",
            "creation_time=2021-03-04T05:06:07Z", "-metadata", "com.apple.quicktime.creationdate=2019-07-08T10:00:00+0200",
            "-movflags", "use_metadata_tags", "-pix_fmt", "yuv420p" });
    const auto none = ffmpeg(folder / "none.wav", { "-f", "lavfi", "-i", "sine=duration=1" });

    auto media = MediaFile::open(plain);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->creationDate(), text::makeDate(2021, 3, 4, "UTC", 5, 6, 7));
    media = MediaFile::open(quickTime);
    ASSERT_TRUE(media);
    // 10:00 at +0200 is 08:00 UTC.
    EXPECT_EQ(media->creationDate(), text::makeDate(2019, 7, 8, "UTC", 8, 0, 0));
    media = MediaFile::open(none);
    ASSERT_TRUE(media);
    // The WAV file carries no date in its tags, and the time of the file on disk must not be put
    // in its place.
    EXPECT_EQ(media->creationDate(), std::nullopt);
}

TEST(MediaFileTest, decodesAudioAt16kHzMonoWithinTheWindow)
{
    TemporaryFolder folder;
    const auto stereo = ffmpeg(folder / "tone.mp3",
        { "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=6", "-ac", "2" });
    auto media = MediaFile::open(stereo);
    ASSERT_TRUE(media);
    const std::size_t whole = decodedSamples(*media, 0);
    // Six seconds at the speech rate, give or take a tenth of a second. Without mixing down to one
    // channel the count would be twice as high.
    EXPECT_NEAR(static_cast<double>(whole), 6.0 * MediaFile::speechSampleRate, 0.1 * MediaFile::speechSampleRate);

    // Opened again so that the second count starts from the beginning of the file, whatever
    // position the first decoding left behind.
    media = MediaFile::open(stereo);
    ASSERT_TRUE(media);
    const std::size_t windowed = decodedSamples(*media, 2.0);
    // Everything up to 2 s, plus at most the one frame that starts at or before it.
    EXPECT_GE(windowed, 2u * MediaFile::speechSampleRate);
    EXPECT_LT(windowed, 3u * MediaFile::speechSampleRate);
}

TEST(MediaFileTest, resamplesOnlyWhatLiesInsideTheWindow)
{
    // 65,535 samples at 8 kHz, in a frame or a few: over 8 s, of which the window keeps 2.
    TemporaryFolder folder;
    auto media = MediaFile::open(testing::pcmWav(folder / "long.wav", 8000, 1, 65535));
    ASSERT_TRUE(media);
    // 65,535 / 8,000 is about 8.2 seconds. A decoder that stops only between frames could deliver
    // far more than two seconds here, hence the tight margin of a hundredth of a second on both
    // sides.
    const std::size_t windowed = decodedSamples(*media, 2.0);
    EXPECT_GE(windowed, 2u * MediaFile::speechSampleRate - MediaFile::speechSampleRate / 100);
    EXPECT_LE(windowed, 2u * MediaFile::speechSampleRate + MediaFile::speechSampleRate / 100);
}

TEST(MediaFileTest, refusesSampleRatesThatNoRecordingHas)
{
    TemporaryFolder folder;
    // The accepted range is 4,000 to 768,000 Hz, ends included; the rows on either side of each
    // end fix it exactly.
    const struct {
        std::uint32_t rate;
        bool decoded;
    } cases[] = { { 1, false }, { 3, false }, { 100, false }, { 3999, false }, { 4000, true }, { 8000, true },
        { 768000, true }, { 768001, false }, { 4'000'000, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        auto media = MediaFile::open(testing::pcmWav(folder / ("r" + std::to_string(c.rate) + ".wav"), c.rate, 2, 65535));
        // FFmpeg may turn an odd rate down while opening the file. That is as good as a refusal in
        // decodeAudio, but only for the rates that are to be refused.
        if (!media) {
            EXPECT_FALSE(c.decoded) << "the container itself was refused";
            continue;
        }
        std::size_t count = 0;
        EXPECT_EQ(media->decodeAudio(60, [&](std::span<const std::int16_t> samples) { count += samples.size(); }), c.decoded);
        // At 1 Hz these samples would last for hours. The window of 60 seconds plus one second of
        // slack bounds the output in every row.
        EXPECT_LE(count, 61u * MediaFile::speechSampleRate);
        // A refusal must also leave the callback without samples, not just return false at the
        // end.
        EXPECT_EQ(count > 0, c.decoded);
    }
}

TEST(MediaFileTest, givesFramesAtTheirSize)
{
    TemporaryFolder folder;
    const auto file = ffmpeg(folder / "t.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=4", "-pix_fmt", "yuv420p" });
    auto media = MediaFile::open(file);
    ASSERT_TRUE(media);
    // The clip lasts four seconds, so 10.0 lies past its end and must still give a picture. The
    // other times are no round frame starts for a player to rely on, and all requests go to the
    // same open file.
    for (double at : { 0.0, 0.4, 1.4, 2.6, 3.6, 10.0 }) {
        SCOPED_TRACE(at);
        const auto frame = media->frame(at);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 320);
        EXPECT_EQ(frame->height, 240);
        // 230,400 bytes: three for each pixel, with no padding at the end of a row.
        EXPECT_EQ(frame->pixels.size(), 320u * 240u * 3u);
    }
}

TEST(MediaFileTest, givesFramesOfStreamsWithoutAnIndex)
{
    // MPEG transport and program streams (camcorder .mts, DVD .mpg) have no index: a seek
    // can land past the only key frame of a short clip.
    TemporaryFolder folder;
    for (const char* name : { "clip.ts", "clip.mpg" }) {
        SCOPED_TRACE(name);
        // Two seconds at 25 frames a second are 50 frames, fewer than the 100 allowed between key
        // frames, so no second key frame is forced.
        const auto file = ffmpeg(folder / name, { "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2", "-g", "100" });
        auto media = MediaFile::open(file);
        ASSERT_TRUE(media);
        // The last request goes back to the start after one near the end, so seeking backwards is
        // covered as well.
        for (double at : { 0.2, 0.7, 1.3, 1.8, 0.0 }) {
            SCOPED_TRACE(at);
            const auto frame = media->frame(at);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->width, 64);
            EXPECT_EQ(frame->height, 48);
        }
    }
}

// The frame ffmpeg itself shows (it applies the display matrix too), as packed RGB.
std::vector<std::uint8_t> referenceFrame(const std::filesystem::path& movie, const std::filesystem::path& out)
{
    // Raw video has no header, so the bytes of the file match the pixels of a frame one to one.
    ffmpeg(out, { "-i", movie.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24" });
    return testing::bytesOf(out);
}

TEST(MediaFileTest, appliesTheDisplayMatrixRotation)
{
    TemporaryFolder folder;
    // Left half red, right half blue, a green band on top: every turn looks different.
    const auto upright = ffmpeg(folder / "upright.mp4",
        { "-f", "lavfi", "-i",
            "color=c=blue:s=96x64:r=5:d=1,drawbox=x=0:y=0:w=48:h=64:c=red:t=fill,"
            "drawbox=x=0:y=0:w=96:h=16:c=green:t=fill",
            "-pix_fmt", "yuv420p" });
    for (int degrees : { 90, 180, 270 }) {
        SCOPED_TRACE(degrees);
        // Copies the stream without encoding it again: the stored pixels stay 96 x 64 and only the
        // rotation note differs. The turn therefore has to be done by MediaFile.
        const auto turned = ffmpeg(folder / ("r" + std::to_string(degrees) + ".mp4"),
            { "-i", upright.string(), "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(degrees) });
        auto media = MediaFile::open(turned);
        ASSERT_TRUE(media);
        const auto frame = media->frame(0);
        ASSERT_TRUE(frame);
        // A quarter turn swaps the sides, a half turn keeps them.
        EXPECT_EQ(frame->width, degrees == 180 ? 96 : 64);
        EXPECT_EQ(frame->height, degrees == 180 ? 64 : 96);
        const auto expected = referenceFrame(turned, folder / "reference.rgb");
        ASSERT_EQ(expected.size(), frame->pixels.size());
        // Compare the centres of the four quadrants, far from the blurry colour edges.
        for (auto [fx, fy] : { std::pair { 0.25, 0.25 }, { 0.75, 0.25 }, { 0.25, 0.75 }, { 0.75, 0.75 } }) {
            const auto x = static_cast<std::size_t>(fx * static_cast<double>(frame->width));
            const auto y = static_cast<std::size_t>(fy * static_cast<double>(frame->height));
            // Index of the pixel's first byte. In a frame of 64 x 96 the point 0.25, 0.75 is x =
            // 16, y = 72, so (72 * 64 + 16) * 3 = 13,872. The same index serves the reference,
            // whose size was checked above.
            const std::size_t at = (y * static_cast<std::size_t>(frame->width) + x) * 3;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(frame->pixels[at + c], expected[at + c], 40) << fx << "," << fy;
        }
    }
}

TEST(MediaFileTest, refusesWhatIsNotARegularMediaFile)
{
    TemporaryFolder folder;
    {
        std::ofstream(folder / "garbage.mp3") << std::string(5000, 'x');
    }
    const auto movie = ffmpeg(folder / "whole.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-pix_fmt", "yuv420p" });
    {
        // The index (moov) of a plain mp4 is written last; cutting the file loses it.
        const std::string bytes = testing::contentOf(movie);
        std::ofstream(folder / "truncated.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    // The link leads to a sound movie, so it can only be refused for being a link.
    std::filesystem::create_symlink(movie, folder / "link.mp4");
    std::filesystem::create_directory(folder / "folder.mp4");

    for (const char* name : { "garbage.mp3", "truncated.mp4", "link.mp4", "folder.mp4", "missing.mp4" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MediaFile::open(folder / name));
    }
    // The target of the link does open, which shows that the refusals above are not due to the
    // movie itself.
    EXPECT_TRUE(MediaFile::open(movie));
}

TEST(MediaFileTest, listsInsideTheFileCannotOpenOtherFiles)
{
    TemporaryFolder folder;
    const auto secret = ffmpeg(folder / "secret.wav", { "-f", "lavfi", "-i", "sine=duration=3" });
    // A real, playable segment, so that a list which were followed would deliver samples and fail
    // the test.
    const auto segment = ffmpeg(folder / "segment.ts", { "-f", "lavfi", "-i", "sine=duration=3", "-c:a", "mp2" });
    // Names that FFmpeg's own checks let through (allowed extensions, same protocol).
    const std::vector<std::pair<std::string, std::string>> lists {
        { "list.ffconcat", "ffconcat version 1.0\nfile 'secret.wav'\n" },
        { "list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\n" + segment.string() + "\n#EXT-X-ENDLIST\n" },
        { "remote.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\nhttp://127.0.0.1:9/segment.ts\n#EXT-X-ENDLIST\n" },
    };
    for (const auto& [name, content] : lists) {
        SCOPED_TRACE(name);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened below.
        std::ofstream(folder / name) << content;
        auto media = MediaFile::open(folder / name);
        // Either outcome is fine: the list is refused outright, or it opens but yields neither
        // sound nor picture.
        if (!media)
            continue;
        EXPECT_EQ(decodedSamples(*media, 0), 0u);
        EXPECT_FALSE(media->frame(0));
    }
}

TEST(MediaFileTest, aStopRequestEndsEveryCall)
{
    TemporaryFolder folder;
    const auto movie = ffmpeg(folder / "m.mp4",
        { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi", "-i", "sine=duration=2",
            "-pix_fmt", "yuv420p", "-shortest" });
    std::stop_source stop;
    // The token is handed over at opening and stays in use: the stop comes afterwards and still
    // ends the later calls.
    auto media = MediaFile::open(movie, stop.get_token());
    ASSERT_TRUE(media);
    stop.request_stop();
    EXPECT_TRUE(media->interrupted());
    EXPECT_FALSE(media->frame(1));
    EXPECT_EQ(decodedSamples(*media, 0), 0u);
    // A token that is already stopped keeps even a sound file from being opened.
    EXPECT_FALSE(MediaFile::open(movie, stop.get_token()));
}

} // namespace
} // namespace lumaro
