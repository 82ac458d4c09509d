/*
 * Builds the summary of an audio file from its tags and, when they lack a usable title or an
 * artist, from the speech in it. summarize opens the media, copies out what it needs and closes
 * it; transcribe then picks an installed language, starts the recogniser sessions, and runs
 * decoding and recognition under withTimeout on its own opening of the media. The stop is checked
 * between these stages, so that a cancelled run does not pass for a finished one.
 */
#include "extraction/AudioSummarizer.h"

#include "extraction/MediaMetadata.h"
#include "extraction/OpenedFile.h"
#include "extraction/SpeechTranscription.h"
#include "extraction/SummarizerError.h"
#include "extraction/WithTimeout.h"
#include "naming/GenericNameDetector.h"
#include "naming/LetterCount.h"
#include "platform/CancellationError.h"
#include "platform/ContentTypes.h"
#include "platform/FileDates.h"
#include "platform/MediaFile.h"
#include "text/Unicode.h"

#include <algorithm>
#include <chrono>

namespace lumaro {

const std::vector<ContentType>& AudioSummarizer::supportedTypes()
{
    static const std::vector<ContentType> types { ContentTypes::audio() };
    return types;
}

// The recogniser is made on the first call and shared from then on, so summarizers built with the
// default hold the same object.
std::shared_ptr<const SpeechRecognizer> AudioSummarizer::defaultRecognizer()
{
    static const std::shared_ptr<const SpeechRecognizer> recognizer = makePocketSphinxRecognizer();
    return recognizer;
}

std::optional<std::string> AudioSummarizer::cleanMetadataTitle(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    // Trimming comes first so that the tests see the bare title: " 07 " becomes "07" and is
    // refused, having no letters.
    std::string title = text::trimmedWithNewlines(*text);
    if (title.empty() || GenericNameDetector::isGeneric(title) || letterCount(title) < 3)
        return std::nullopt;
    return title;
}

std::optional<std::string> AudioSummarizer::installedLocale(const std::vector<std::string>& preferred,
    const SpeechRecognizer& recognizer)
{
    if (!recognizer.isAvailable())
        return std::nullopt;
    const std::vector<std::string> installed = recognizer.installedLocales();
    // The caller's order decides, not that of the installed list. With fr_FR then en_US preferred
    // and just an English model installed, the first pass finds no match and the second returns
    // the recogniser's own name for en_US.
    for (const auto& locale : preferred) {
        const auto supported = recognizer.supportedLocale(locale);
        if (supported && std::find(installed.begin(), installed.end(), *supported) != installed.end())
            return supported;
    }
    return std::nullopt;
}

ContentSummary AudioSummarizer::summarize(const std::filesystem::path& file, std::stop_token stop) const
{
    throwIfStopped(stop);
    return summarize(file, openedFile(file), std::move(stop));
}

ContentSummary AudioSummarizer::summarize(const std::filesystem::path& file, const ReadOnlyFile& opened,
    std::stop_token stop) const
{
    throwIfStopped(stop);
    auto media = MediaFile::open(opened, file, stop);
    // A file the stop kept from opening is no unreadable file.
    throwIfStopped(stop);
    if (!media)
        throw SummarizerError::unreadable(file);

    ContentSummary summary;
    summary.kind = ContentSummary::Kind::audio;
    summary.duration = media->duration();
    // The title alone is filtered; artist and album are taken as the file gives them. A refused
    // title counts as missing below and so brings on the transcript.
    const auto title = cleanMetadataTitle(MediaMetadata::string(*media, MediaMetadata::titleKey));
    const auto artist = MediaMetadata::string(*media, MediaMetadata::artistKey);
    const auto album = MediaMetadata::string(*media, MediaMetadata::albumKey);
    summary.documentTitle = title;
    summary.date = MediaMetadata::date(*media, opened);
    summary.formatName = MediaMetadata::extensionFormatName(file);
    // Nothing below reads this media and transcribe opens its own, so it is released before the
    // slow part.
    media.reset();

    if (artist)
        summary.lines.push_back("Artiste : " + *artist);
    if (album)
        summary.lines.push_back("Album : " + *album);
    // Skipping the speech takes both: a title without an artist still leads to a transcript, and
    // the album plays no part.
    if (!(title && artist)) {
        auto transcript = transcribe(file, opened, stop);
        summary.textFromSpeech = !transcript.empty();
        summary.lines.insert(summary.lines.end(), std::make_move_iterator(transcript.begin()),
            std::make_move_iterator(transcript.end()));
    }
    // A stop that came during the transcription must not end in a summary that looks complete but
    // lacks its lines.
    throwIfStopped(stop);
    return summary;
}

std::optional<double> AudioSummarizer::speechSeconds(const std::filesystem::path& file, const ReadOnlyFile& opened,
    std::stop_token stop) const
{
    // Only the number of decoders depends on this look, never the transcript, and it is
    // short: a file that does not answer quickly gets one decoder, as it always had.
    constexpr auto probeLimit = std::chrono::seconds(2);
    const auto media = MediaFile::open(opened, file, stop, probeLimit);
    if (!media)
        return 0.0;
    const auto duration = media->duration();
    // With a window of 60, a 600-second file gives 60, a 12-second one gives 12, and one of
    // unknown length gives 60. Without a window the file's own duration is passed on, absent if
    // unknown.
    if (transcriptionWindow > 0)
        return duration ? std::min(*duration, transcriptionWindow) : transcriptionWindow;
    return duration;
}

std::vector<std::string> AudioSummarizer::transcribe(const std::filesystem::path& file, const ReadOnlyFile& opened,
    std::stop_token stop) const
{
    if (!recognizer)
        return {};
    const auto locale = installedLocale(locales, *recognizer);
    if (!locale)
        return {};
    // Speech longer than a piece is decoded in pieces side by side, one session each. The
    // models load before the clock starts, as the timeout bounds the transcription itself.
    auto sessions = SpeechTranscription::startSessions(*recognizer, *locale,
        SpeechTranscription::sessionsFor(speechSeconds(file, opened, stop)));
    if (sessions.empty())
        return {};

    // The sessions are moved into the task and the other values copied, so it refers to neither
    // this object nor the caller's arguments while it runs. Inside, the work watches raceStop, the
    // token handed to the task, rather than the caller's stop.
    auto transcript = withTimeout(transcriptionTimeout, stop,
        [sessions = std::move(sessions), file, opened, window = transcriptionWindow,
            timeout = transcriptionTimeout](std::stop_token raceStop) mutable {
            std::vector<std::string> lines;
            SpeechTranscription transcription(std::move(sessions));
            auto media = MediaFile::open(opened, file, raceStop, secondsDuration(timeout));
            if (!media)
                return lines;
            // Samples are fed as they are decoded, so the audio is not collected here first;
            // finish is called once feeding is over.
            const bool decoded = media->decodeAudio(window, [&](std::span<const std::int16_t> samples) {
                transcription.feed(samples, raceStop);
            });
            // No audio track: the recogniser heard nothing.
            if (!decoded)
                return lines;
            for (auto& result : transcription.finish(raceStop)) {
                std::string line = text::trimmedWithNewlines(result);
                if (!line.empty())
                    lines.push_back(std::move(line));
            }
            return lines;
        });
    // No value from withTimeout becomes an empty transcript; lines gathered until then are not
    // returned.
    return transcript.value_or(std::vector<std::string> {});
}

} // namespace lumaro
