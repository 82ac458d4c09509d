// The inside of a MediaFile opened through FFmpeg, shared by the files that open it, find
// its frames and decode its audio. Only the platform layer includes it.
#pragma once

#include "platform/MediaFile.h"
#include "platform/ReadOnlyFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace lumaro {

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

// The stream's first timestamp, in its time base; 0 when the container gives none.
inline std::int64_t startOf(const AVStream* stream)
{
    return stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
}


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
};

// How a frame handler answers each decoded frame.
enum class FrameVerdict { more, done };
// Why the packet loop ended: the handler was done, the stream ended (or the packet limit was
// reached, after which the decoder gives what it holds), or the deadline or a stop came.
enum class PacketLoopEnd { done, streamEnded, interrupted };

// Reads packets from the current position, sends those of the stream to its decoder and
// hands every decoded frame to the handler, until it is done; at the end of the stream (or
// after maxPackets) the decoder is drained. The frame is only valid during the call.
PacketLoopEnd decodePackets(MediaFile::Impl& impl, int streamIndex, AVCodecContext* codec, int maxPackets,
    const std::function<FrameVerdict(AVFrame*)>& onFrame);

} // namespace lumaro
