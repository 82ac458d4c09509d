// MediaFile's frames: the one nearest a time, converted to RGB and turned upright.
#include "platform/BitmapOrientation.h"
#include "platform/FfmpegMediaFileImpl.h"

extern "C" {
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace lumaro {

namespace {

// Packets read for one frame request: enough for a long GOP, not for a whole film.
constexpr int maxPacketsPerFrame = 3000;

struct ScalerCloser {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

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

std::optional<Bitmap> toRgb(const AVFrame* frame, int turns)
{
    const std::int64_t w = frame->width;
    const std::int64_t h = frame->height;
    if (w <= 0 || h <= 0 || w * h > MediaFile::maxFramePixels)
        return std::nullopt;
    std::unique_ptr<SwsContext, ScalerCloser> scaler(sws_getContext(frame->width, frame->height,
        static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR,
        nullptr, nullptr, nullptr));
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
    return orientedBitmap(std::move(out), orientationOfQuarterTurns(turns));
}

// Seeks to the key frame at or before the time; to the stream's start when that fails.
void seekBefore(AVFormatContext* format, const AVStream* stream, int streamIndex, double target)
{
    const std::int64_t start = startOf(stream);
    // Summed in floating point and clamped, so extreme time bases or starts cannot overflow.
    const double wanted = static_cast<double>(start) + target / av_q2d(stream->time_base);
    constexpr double limit = 9.0e18;
    const std::int64_t timestamp
        = std::isfinite(wanted) ? static_cast<std::int64_t>(std::clamp(wanted, -limit, limit)) : start;
    if (av_seek_frame(format, streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, streamIndex, start, AVSEEK_FLAG_BACKWARD);
}

// The search for one frame: the first at the target, else the last one before it.
struct FrameSearch {
    MediaFile::Impl& impl;
    const AVStream* stream;
    double target;
    int turns;
    FramePtr last { av_frame_alloc() };
    bool haveLast = false;
    std::optional<Bitmap> found = std::nullopt;

    [[nodiscard]] std::optional<Bitmap> forward(AVCodecContext* codec)
    {
        const PacketLoopEnd end = decodePackets(impl, impl.videoStream, codec, maxPacketsPerFrame, [this](AVFrame* decoded) {
            if (impl.seconds(stream, decoded->best_effort_timestamp) >= target - MediaFile::frameTolerance) {
                // A frame that cannot be converted gives way to the next one.
                found = toRgb(decoded, turns);
                return found ? FrameVerdict::done : FrameVerdict::more;
            }
            av_frame_unref(last.get());
            av_frame_move_ref(last.get(), decoded);
            haveLast = true;
            return FrameVerdict::more;
        });
        if (end == PacketLoopEnd::done)
            return std::move(found);
        if (end == PacketLoopEnd::streamEnded && haveLast)
            return toRgb(last.get(), turns);
        return std::nullopt;
    }
};

} // namespace

std::optional<Bitmap> MediaFile::frame(double seconds)
{
    Impl& impl = *impl_;
    if (impl.videoStream < 0 || impl.interrupted() || !std::isfinite(seconds))
        return std::nullopt;
    AVFormatContext* format = impl.format.get();
    const AVStream* stream = format->streams[impl.videoStream];
    const auto* params = stream->codecpar;
    if (params->width <= 0 || params->height <= 0
        || static_cast<std::int64_t>(params->width) * params->height > maxFramePixels)
        return std::nullopt;
    if (!impl.videoCodec)
        impl.videoCodec = impl.openDecoder(impl.videoStream);
    if (!impl.videoCodec)
        return std::nullopt;
    AVCodecContext* codec = impl.videoCodec.get();

    FrameSearch search { impl, stream, std::max(0.0, seconds), quarterTurns(stream) };
    if (!search.last)
        return std::nullopt;
    seekBefore(format, stream, impl.videoStream, search.target);
    avcodec_flush_buffers(codec);
    if (auto frame = search.forward(codec))
        return frame;
    // Containers without an index (MPEG transport and program streams) seek by bisecting
    // bytes and can land past the target, after the last key frame: nothing decodes from
    // there. Read from the first byte instead.
    if (impl.interrupted() || search.haveLast || (format->iformat->flags & AVFMT_NO_BYTE_SEEK) != 0
        || av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        return std::nullopt;
    avcodec_flush_buffers(codec);
    return search.forward(codec);
}

} // namespace lumaro
