// MediaFile over FFmpeg: opening the file and reading its metadata (frames and audio have
// their own files). FFmpeg reads through our
// own I/O context on the descriptor we opened; its io_open hook refuses every other open,
// which is what nested demuxers (concat, HLS, DASH, image sequences, QuickTime references)
// would use to reach further files or the network.
#include "platform/FfmpegMediaFileImpl.h"

#include "text/Dates.h"

#include <array>
#include <cerrno>
#include <mutex>

namespace lumaro {
namespace {

constexpr int ioBufferSize = 64 * 1024;
constexpr std::int64_t probeSizeBytes = 10 * 1024 * 1024;
constexpr std::int64_t analyzeDurationMicroseconds = 10 * AV_TIME_BASE;

// Readers log nothing; FFmpeg would write every complaint about a damaged file to stderr.
void silenceLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

std::optional<std::chrono::system_clock::time_point> parseMediaDate(std::string_view text)
{
    // FFmpeg writes creation_time as "2021-03-04T05:06:07.000000Z"; QuickTime creation
    // dates carry a zone ("2021-03-04T06:06:07+0100").
    static constexpr std::array patterns {
        "yyyy-MM-dd'T'HH:mm:ss.SSSSSSX",
        "yyyy-MM-dd'T'HH:mm:ss.SSSX",
        "yyyy-MM-dd'T'HH:mm:ssX",
        "yyyy-MM-dd'T'HH:mm:ssXX",
        "yyyy-MM-dd'T'HH:mm:ssXXX",
        "yyyy-MM-dd'T'HH:mm:ss.SSSSSSXX",
        "yyyy-MM-dd'T'HH:mm:ss.SSSXX",
        "yyyy-MM-dd'T'HH:mm:ss.SSSXXX",
        "yyyy-MM-dd'T'HH:mm:ss",
        "yyyy-MM-dd HH:mm:ss",
    };
    if (text.size() > 64)
        return std::nullopt;
    for (const char* pattern : patterns) {
        if (auto date = text::parseDate(text, pattern, "en_US_POSIX", "UTC"))
            return date;
    }
    return std::nullopt;
}

} // namespace

MediaFile::MediaFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { }
MediaFile::~MediaFile() = default;

std::unique_ptr<MediaFile> MediaFile::open(const std::filesystem::path& file, std::stop_token stop,
    ContinuousClock::duration timeLimit)
{
    auto opened = ReadOnlyFile::open(file);
    if (!opened)
        return nullptr;
    return open(std::move(*opened), file, std::move(stop), timeLimit);
}

std::unique_ptr<MediaFile> MediaFile::open(ReadOnlyFile file, const std::filesystem::path& name,
    std::stop_token stop, ContinuousClock::duration timeLimit)
{
    silenceLibraryLog();
    auto impl = std::make_unique<Impl>();
    impl->stop = std::move(stop);
    impl->deadline = ContinuousClock::now() + timeLimit;
    impl->file = std::move(file);

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(ioBufferSize));
    if (!buffer)
        return nullptr;
    AVIOContext* io = avio_alloc_context(buffer, ioBufferSize, 0, impl.get(), &Impl::read, nullptr, &Impl::seek);
    if (!io) {
        av_free(buffer);
        return nullptr;
    }
    impl->io.reset(io);

    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return nullptr;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = { &Impl::interruptCallback, impl.get() };
    format->io_open = &refuseOpen;
    format->probesize = probeSizeBytes;
    format->max_analyze_duration = analyzeDurationMicroseconds;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The name only hints the probe; the bytes come from our descriptor.
    const int opened = avformat_open_input(&format, name.filename().c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr; // avformat_open_input frees the context on failure
    impl->format.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0 || impl->interrupted())
        return nullptr;

    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO && impl->audioStream < 0)
            impl->audioStream = static_cast<int>(i);
        // Cover art in audio files is a one-picture "video" stream, not a movie.
        if (type == AVMEDIA_TYPE_VIDEO && impl->videoStream < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            impl->videoStream = static_cast<int>(i);
    }
    return std::unique_ptr<MediaFile>(new MediaFile(std::move(impl)));
}

std::optional<double> MediaFile::duration() const
{
    const AVFormatContext* format = impl_->format.get();
    if (format->duration == AV_NOPTS_VALUE || format->duration <= 0)
        return std::nullopt;
    return static_cast<double>(format->duration) / AV_TIME_BASE;
}

std::string MediaFile::formatName() const
{
    const AVInputFormat* input = impl_->format->iformat;
    return input && input->name ? input->name : "";
}

std::optional<std::string> MediaFile::metadataValue(std::string_view key) const
{
    const std::string name(key);
    const AVDictionaryEntry* entry = av_dict_get(impl_->format->metadata, name.c_str(), nullptr, AV_DICT_MATCH_CASE);
    if (!entry || !entry->value)
        return std::nullopt;
    return std::string(entry->value);
}

std::optional<std::chrono::system_clock::time_point> MediaFile::creationDate() const
{
    const AVFormatContext* format = impl_->format.get();
    for (const char* key : { "com.apple.quicktime.creationdate", "creation_time" }) {
        if (const auto* entry = av_dict_get(format->metadata, key, nullptr, AV_DICT_MATCH_CASE)) {
            if (auto date = parseMediaDate(entry->value))
                return date;
        }
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (const auto* entry = av_dict_get(format->streams[i]->metadata, key, nullptr, AV_DICT_MATCH_CASE)) {
                if (auto date = parseMediaDate(entry->value))
                    return date;
            }
        }
    }
    return std::nullopt;
}

bool MediaFile::hasAudioTrack() const { return impl_->audioStream >= 0; }
bool MediaFile::hasVideoTrack() const { return impl_->videoStream >= 0; }
bool MediaFile::interrupted() const { return impl_->interrupted(); }

} // namespace lumaro
