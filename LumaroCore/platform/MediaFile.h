// One local audio or video file opened through FFmpeg: its duration, common metadata, the
// first audio track as 16 kHz mono PCM (the speech recogniser's format) and video frames
// as RGB with the track's rotation applied.
//
// The file is opened once (O_NOFOLLOW, regular files only) and FFmpeg reads that descriptor
// and nothing else: a playlist or concat list inside the file cannot make it open another
// file or a network address. Probing is bounded, and every call ends early once the
// object's deadline passes or its stop token is triggered. open() gives nothing for a file
// that cannot be read as media; afterwards failures are absences.
#pragma once

#include "platform/Bitmap.h"
#include "platform/ContinuousClock.h"
#include "platform/ReadOnlyFile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro {

class MediaFile {
public:
    static constexpr int speechSampleRate = 16000;
    // A frame may be any one within this many seconds of the requested time.
    static constexpr double frameTolerance = 0.5;
    // Frames larger than this are not decoded.
    static constexpr std::int64_t maxFramePixels = 36'000'000;
    static constexpr auto defaultTimeLimit = std::chrono::seconds(15);
    // Audio tracks outside these sample rates are no recording (telephony starts at 8 kHz,
    // old Flash audio at 5.5 kHz; studio masters end at 768 kHz) and are not decoded.
    static constexpr int minSampleRate = 4000;
    static constexpr int maxSampleRate = 768000;

    // Receives 16 kHz mono samples, in order.
    using AudioSink = std::function<void(std::span<const std::int16_t> samples)>;

    [[nodiscard]] static std::unique_ptr<MediaFile> open(const std::filesystem::path& file,
        std::stop_token stop = {}, ContinuousClock::duration timeLimit = defaultTimeLimit);
    // The same over a file the caller opened from `name` (its descriptor is shared, never
    // reopened; the name only hints the probe).
    [[nodiscard]] static std::unique_ptr<MediaFile> open(ReadOnlyFile file, const std::filesystem::path& name,
        std::stop_token stop = {}, ContinuousClock::duration timeLimit = defaultTimeLimit);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Seconds; absent when the container does not know it.
    [[nodiscard]] std::optional<double> duration() const;
    // The container's short format name ("mov,mp4,m4a,3gp,3g2,mj2", "wav").
    [[nodiscard]] std::string formatName() const;
    // The value of the first metadata entry with exactly this key, untrimmed.
    [[nodiscard]] std::optional<std::string> metadataValue(std::string_view key) const;
    // com.apple.quicktime.creationdate, else creation_time (container, then streams).
    [[nodiscard]] std::optional<std::chrono::system_clock::time_point> creationDate() const;
    [[nodiscard]] bool hasAudioTrack() const;
    [[nodiscard]] bool hasVideoTrack() const;

    // The frame nearest the time within the tolerance (the last one when the stream ends
    // first), rotated as the track's display matrix says; absent when none can be decoded.
    [[nodiscard]] std::optional<Bitmap> frame(double seconds);
    // Decodes the first audio track from its start up to windowSeconds (0 or less: the whole
    // track); samples past the window are not resampled. Stops at the deadline or on stop.
    // False when there is no audio track, its sample rate is outside the limits above, or it
    // cannot be decoded at all.
    bool decodeAudio(double windowSeconds, const AudioSink& sink);

    // Whether the deadline passed or a stop was requested.
    [[nodiscard]] bool interrupted() const;

    // FFmpeg's side of the file, opaque outside the files that implement this class.
    struct Impl;

private:
    explicit MediaFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace lumaro
