/*
 * Reads a movie in two phases. The first opens the media and takes duration, date and format name;
 * if the media does not open, the whole summary fails. The second runs under a time limit on a
 * copy of that summary and adds frame text, labels and a transcript, so a timeout costs only those
 * additions. Cancellation is kept apart from other errors: the handlers around each frame rethrow
 * it instead of treating it as a lost frame.
 */
#include "extraction/VideoSummarizer.h"

#include "extraction/MediaMetadata.h"
#include "extraction/OpenedFile.h"
#include "extraction/SummarizerError.h"
#include "extraction/WithTimeout.h"
#include "naming/GenericNameDetector.h"
#include "platform/CancellationError.h"
#include "platform/ContentTypes.h"
#include "platform/ImageClassifier.h"
#include "platform/MediaFile.h"
#include "text/Unicode.h"

#include <algorithm>

namespace lumaro {
namespace {

constexpr const char* screenRecordingFormat = "enregistrement d'écran";

// The frames, labels and transcript, filled in on a copy of the base summary.
ContentSummary contentPass(const VideoSummarizer& reader, const std::filesystem::path& file, const ReadOnlyFile& opened,
    ContentSummary summary, std::stop_token stop)
{
    // The pass opens media of its own, since summarize lets go of its own before the race. If this
    // fails, the base summary comes back unchanged.
    auto media = MediaFile::open(opened, file, stop, secondsDuration(reader.timeout));
    if (!media)
        return summary;
    const double duration = summary.duration.value_or(0);
    std::vector<std::string> kept;
    std::vector<std::string> keptForms; // composed forms, so canonically equivalent lines match
    std::vector<ContentSummary::Label> labels;

    for (std::size_t i = 0; i < VideoSummarizer::framePositions.size() && !stop.stop_requested(); ++i) {
        // With a duration of 60 seconds the frames are taken at 6, 21, 39 and 54 seconds. An
        // absent duration counts as 0, so all four requests go to the start and the duplicate
        // check below drops repeated lines.
        const auto frame = media->frame(duration * VideoSummarizer::framePositions[i]);
        if (!frame)
            continue;
        // Labels come from this one frame: if it cannot be read, no other takes its place and the
        // labels stay empty.
        if (i == VideoSummarizer::classifiedFrame) {
            try {
                labels = reader.classify(*frame, stop);
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                labels.clear();
            }
        }
        if (!summary.pixelWidth) {
            summary.pixelWidth = frame->width;
            summary.pixelHeight = frame->height;
        }
        std::vector<std::string> lines;
        try {
            lines = reader.ocr.recognizeText(*frame, stop);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // A failed recognition loses this frame's text, while its size and labels are kept.
            continue;
        }
        for (auto& line : lines) {
            std::string form = text::nfc(line);
            if (std::find(keptForms.begin(), keptForms.end(), form) != keptForms.end())
                continue;
            keptForms.push_back(std::move(form));
            kept.push_back(std::move(line));
        }
    }
    // Set before the transcript is appended, so the flag speaks only of text seen in frames.
    summary.textFromOCR = !kept.empty();
    summary.lines = std::move(kept);
    summary.labels = std::move(labels);

    if (media->hasAudioTrack() && !stop.stop_requested()) {
        // Lets go of the frame reader before transcription starts on the same file; media must not
        // be used after this.
        media.reset();
        auto transcript = reader.audio.transcribe(file, opened, stop);
        if (!transcript.empty()) {
            summary.lines.insert(summary.lines.end(), std::make_move_iterator(transcript.begin()),
                std::make_move_iterator(transcript.end()));
            summary.textFromSpeech = true;
        }
    }
    return summary;
}

} // namespace

const std::vector<ContentType>& VideoSummarizer::supportedTypes()
{
    static const std::vector<ContentType> types { ContentTypes::movie(),
        ContentTypes::withIdentifier("public.mpeg-4").value_or(ContentType { "video/mp4" }),
        ContentTypes::withIdentifier("com.apple.quicktime-movie").value_or(ContentType { "video/quicktime" }) };
    return types;
}

bool VideoSummarizer::isScreenCapture(const std::filesystem::path& file)
{
    return GenericNameDetector::hasScreenshotPrefix(file.stem().string());
}

std::vector<ContentSummary::Label> VideoSummarizer::classify(const Bitmap& frame, std::stop_token stop) const
{
    return ocr.labels(ImageClassifier::system()->classify(frame, std::move(stop)));
}

ContentSummary VideoSummarizer::summarize(const std::filesystem::path& file, std::stop_token stop) const
{
    throwIfStopped(stop);
    return summarize(file, openedFile(file), std::move(stop));
}

ContentSummary VideoSummarizer::summarize(const std::filesystem::path& file, const ReadOnlyFile& opened,
    std::stop_token stop) const
{
    ContentSummary base;
    {
        auto media = MediaFile::open(opened, file, stop);
        // A file the stop kept from opening is no unreadable file.
        throwIfStopped(stop);
        if (!media)
            throw SummarizerError::unreadable(file);
        base.kind = ContentSummary::Kind::video;
        base.duration = media->duration();
        base.date = MediaMetadata::date(*media, opened);
    }
    base.formatName = isScreenCapture(file) ? std::optional<std::string>(screenRecordingFormat)
                                            : MediaMetadata::extensionFormatName(file);

    // The pass gets copies of the reader and of base, so the local base stays intact as the
    // fallback. An exception inside the pass also leaves filled empty and so returns base, unless
    // the caller has asked to stop.
    auto filled = withTimeout(timeout, stop, [reader = *this, file, opened, base](std::stop_token passStop) {
        return contentPass(reader, file, opened, base, passStop);
    });
    // Nothing the pass found survives a timeout; the caller's stop ended the race with
    // CancellationError already.
    return filled ? std::move(*filled) : base;
}

} // namespace lumaro
