// MediaFile over libavformat/libavcodec/libswresample/libswscale. FFmpeg reads through our
// own I/O context on the descriptor we opened; its io_open hook refuses every other open,
// which is what nested demuxers (concat, HLS, DASH, image sequences, QuickTime references)
// would use to reach further files or the network.
#include "platform/MediaFile.h"
#include "platform/ReadOnlyFile.h"

#include "text/Dates.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

namespace lumaro {
namespace {

constexpr int ioBufferSize = 64 * 1024;
constexpr std::int64_t probeSizeBytes = 10 * 1024 * 1024;
constexpr std::int64_t analyzeDurationMicroseconds = 10 * AV_TIME_BASE;
// Packets read for one frame request: enough for a long GOP, not for a whole film.
constexpr int maxPacketsPerFrame = 3000;

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerCloser {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct ScalerCloser {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct IoCloser {
    void operator()(AVIOContext* io) const
    {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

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

// The stream's first timestamp, in its time base; 0 when the container gives none.
std::int64_t startOf(const AVStream* stream)
{
    return stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
}

// Clockwise quarter turns that display the frame upright.
int quarterTurns(const AVStream* stream)
{
    size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(std::int32_t))
        return 0;
    const double rotation = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(data));
    if (!std::isfinite(rotation))
        return 0;
    // av_display_rotation_get is counter-clockwise; the turn to apply is clockwise.
    double clockwise = std::fmod(-rotation, 360.0);
    if (clockwise < 0)
        clockwise += 360.0;
    return static_cast<int>(std::lround(clockwise / 90.0)) % 4;
}

Bitmap rotated(Bitmap frame, int turns)
{
    if (turns == 0)
        return frame;
    const std::int64_t w = frame.width;
    const std::int64_t h = frame.height;
    Bitmap out;
    out.width = static_cast<int>(turns == 2 ? w : h);
    out.height = static_cast<int>(turns == 2 ? h : w);
    out.pixels.resize(frame.pixels.size());
    for (std::int64_t y = 0; y < h; ++y) {
        for (std::int64_t x = 0; x < w; ++x) {
            std::int64_t nx = 0;
            std::int64_t ny = 0;
            switch (turns) {
            case 1: nx = h - 1 - y; ny = x; break;
            case 2: nx = w - 1 - x; ny = h - 1 - y; break;
            default: nx = y; ny = w - 1 - x; break;
            }
            std::memcpy(&out.pixels[static_cast<std::size_t>((ny * out.width + nx) * Bitmap::channels)],
                &frame.pixels[static_cast<std::size_t>((y * w + x) * Bitmap::channels)], Bitmap::channels);
        }
    }
    return out;
}

} // namespace

struct MediaFile::Impl {
    std::optional<ReadOnlyFile> file;
    std::int64_t position = 0;
    std::stop_token stop;
    ContinuousClock::time_point deadline;
    std::unique_ptr<AVIOContext, IoCloser> io;
    FormatPtr format;
    int audioStream = -1;
    int videoStream = -1;
    CodecPtr videoCodec;

    ~Impl()
    {
        format.reset();
        io.reset();
    }

    [[nodiscard]] bool interrupted() const
    {
        return stop.stop_requested() || ContinuousClock::now() >= deadline;
    }

    static int interruptCallback(void* opaque)
    {
        return static_cast<const Impl*>(opaque)->interrupted() ? 1 : 0;
    }

    static int read(void* opaque, std::uint8_t* buffer, int size)
    {
        auto* self = static_cast<Impl*>(opaque);
        if (self->interrupted())
            return AVERROR_EXIT;
        const auto n = self->file->readInto(self->position, reinterpret_cast<char*>(buffer),
            static_cast<std::size_t>(size));
        if (!n)
            return AVERROR(EIO);
        if (*n == 0)
            return AVERROR_EOF;
        self->position += static_cast<std::int64_t>(*n);
        return static_cast<int>(*n);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<Impl*>(opaque);
        if (whence & AVSEEK_SIZE)
            return self->file->size();
        std::int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = self->position + offset; break;
        case SEEK_END: target = self->file->size() + offset; break;
        default: return AVERROR(EINVAL);
        }
        if (target < 0)
            return AVERROR(EINVAL);
        self->position = target;
        return target;
    }

    [[nodiscard]] CodecPtr openDecoder(int streamIndex) const
    {
        const AVStream* stream = format->streams[streamIndex];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder)
            return nullptr;
        CodecPtr codec(avcodec_alloc_context3(decoder));
        if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
            return nullptr;
        codec->thread_count = 1;
        codec->max_pixels = maxFramePixels;
        codec->pkt_timebase = stream->time_base;
        if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
            return nullptr;
        return codec;
    }

    [[nodiscard]] double seconds(const AVStream* stream, std::int64_t timestamp) const
    {
        if (timestamp == AV_NOPTS_VALUE)
            return 0;
        const std::int64_t start = startOf(stream);
        // In floating point: a crafted file's timestamps could overflow a 64-bit difference.
        return (static_cast<double>(timestamp) - static_cast<double>(start)) * av_q2d(stream->time_base);
    }

    [[nodiscard]] std::optional<Bitmap> toRgb(const AVFrame* frame, int turns) const
    {
        const std::int64_t w = frame->width;
        const std::int64_t h = frame->height;
        if (w <= 0 || h <= 0 || w * h > maxFramePixels)
            return std::nullopt;
        std::unique_ptr<SwsContext, ScalerCloser> scaler(sws_getContext(frame->width, frame->height,
            static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, AV_PIX_FMT_RGB24,
            SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler)
            return std::nullopt;
        Bitmap out;
        out.width = frame->width;
        out.height = frame->height;
        out.pixels.resize(static_cast<std::size_t>(w * h * Bitmap::channels));
        std::uint8_t* planes[4] = { out.pixels.data(), nullptr, nullptr, nullptr };
        int strides[4] = { static_cast<int>(out.bytesPerLine()), 0, 0, 0 };
        if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != frame->height)
            return std::nullopt;
        return rotated(std::move(out), turns);
    }
};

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

std::optional<Bitmap> MediaFile::frame(double seconds)
{
    Impl& impl = *impl_;
    if (impl.videoStream < 0 || impl.interrupted() || !std::isfinite(seconds))
        return std::nullopt;
    AVFormatContext* format = impl.format.get();
    AVStream* stream = format->streams[impl.videoStream];
    const auto* params = stream->codecpar;
    if (params->width <= 0 || params->height <= 0
        || static_cast<std::int64_t>(params->width) * params->height > maxFramePixels)
        return std::nullopt;
    if (!impl.videoCodec)
        impl.videoCodec = impl.openDecoder(impl.videoStream);
    if (!impl.videoCodec)
        return std::nullopt;
    AVCodecContext* codec = impl.videoCodec.get();

    const double target = std::max(0.0, seconds);
    const std::int64_t start = startOf(stream);
    // Summed in floating point and clamped, so extreme time bases or starts cannot overflow.
    const double wanted = static_cast<double>(start) + target / av_q2d(stream->time_base);
    constexpr double limit = 9.0e18;
    const std::int64_t timestamp = std::isfinite(wanted)
        ? static_cast<std::int64_t>(std::clamp(wanted, -limit, limit))
        : start;
    if (av_seek_frame(format, impl.videoStream, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, impl.videoStream, start, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);

    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    FramePtr last(av_frame_alloc());
    if (!packet || !decoded || !last)
        return std::nullopt;
    bool haveLast = false;
    const int turns = quarterTurns(stream);

    auto drain = [&]() -> std::optional<Bitmap> {
        while (avcodec_receive_frame(codec, decoded.get()) == 0) {
            const double at = impl.seconds(stream, decoded->best_effort_timestamp);
            if (at >= target - frameTolerance)
                return impl.toRgb(decoded.get(), turns);
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), decoded.get());
            haveLast = true;
        }
        return std::nullopt;
    };

    auto decodeForward = [&]() -> std::optional<Bitmap> {
        for (int packets = 0; packets < maxPacketsPerFrame && !impl.interrupted(); ++packets) {
            const int status = av_read_frame(format, packet.get());
            if (status < 0)
                break;
            if (packet->stream_index == impl.videoStream) {
                const int sent = avcodec_send_packet(codec, packet.get());
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    continue;
                if (auto frame = drain())
                    return frame;
            } else {
                av_packet_unref(packet.get());
            }
        }
        if (impl.interrupted())
            return std::nullopt;
        // End of stream: the decoder may still hold frames.
        avcodec_send_packet(codec, nullptr);
        if (auto frame = drain())
            return frame;
        if (haveLast)
            return impl.toRgb(last.get(), turns);
        return std::nullopt;
    };
    if (auto frame = decodeForward())
        return frame;
    // Containers without an index (MPEG transport and program streams) seek by bisecting
    // bytes and can land past the target, after the last key frame: nothing decodes from
    // there. Read from the first byte instead.
    if (impl.interrupted() || haveLast || (format->iformat->flags & AVFMT_NO_BYTE_SEEK) != 0
        || av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        return std::nullopt;
    avcodec_flush_buffers(codec);
    return decodeForward();
}

bool MediaFile::decodeAudio(double windowSeconds, const AudioSink& sink)
{
    Impl& impl = *impl_;
    if (impl.audioStream < 0 || impl.interrupted())
        return false;
    AVFormatContext* format = impl.format.get();
    AVStream* stream = format->streams[impl.audioStream];
    CodecPtr codec = impl.openDecoder(impl.audioStream);
    if (!codec)
        return false;
    if (av_seek_frame(format, impl.audioStream, startOf(stream), AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0);

    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    AVChannelLayout input {};
    if (codec->ch_layout.nb_channels > 0 && codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&input, &codec->ch_layout);
    else
        av_channel_layout_default(&input, std::max(1, codec->ch_layout.nb_channels));
    SwrContext* rawResampler = nullptr;
    const int configured = swr_alloc_set_opts2(&rawResampler, &mono, AV_SAMPLE_FMT_S16, speechSampleRate,
        &input, codec->sample_fmt, codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    std::unique_ptr<SwrContext, ResamplerCloser> resampler(rawResampler);
    if (configured < 0 || !resampler || codec->sample_rate <= 0 || swr_init(resampler.get()) < 0)
        return false;

    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    if (!packet || !decoded)
        return false;
    std::vector<std::int16_t> samples;
    bool windowPassed = false;

    auto convert = [&](const AVFrame* frame) {
        const int inputCount = frame ? frame->nb_samples : 0;
        const int capacity = swr_get_out_samples(resampler.get(), inputCount);
        if (capacity <= 0)
            return;
        samples.resize(static_cast<std::size_t>(capacity));
        std::uint8_t* out[1] = { reinterpret_cast<std::uint8_t*>(samples.data()) };
        const int produced = swr_convert(resampler.get(), out, capacity,
            frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inputCount);
        if (produced > 0)
            sink(std::span<const std::int16_t>(samples.data(), static_cast<std::size_t>(produced)));
    };
    auto drain = [&] {
        while (!windowPassed && !impl.interrupted() && avcodec_receive_frame(codec.get(), decoded.get()) == 0) {
            const double at = impl.seconds(stream, decoded->best_effort_timestamp);
            // A frame that starts exactly at the window is still fed.
            if (windowSeconds > 0 && at > windowSeconds) {
                windowPassed = true;
            } else {
                convert(decoded.get());
            }
            av_frame_unref(decoded.get());
        }
    };

    while (!windowPassed && !impl.interrupted()) {
        if (av_read_frame(format, packet.get()) < 0)
            break;
        if (packet->stream_index == impl.audioStream) {
            const int sent = avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                continue;
            drain();
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (!windowPassed && !impl.interrupted()) {
        avcodec_send_packet(codec.get(), nullptr);
        drain();
    }
    if (!impl.interrupted())
        convert(nullptr);
    return true;
}

} // namespace lumaro
