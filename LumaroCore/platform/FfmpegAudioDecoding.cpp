// MediaFile's audio: the first track as 16 kHz mono samples, within the transcription
// window. Only the samples inside the window are resampled, and sample rates that no
// recording has are refused, so a crafted header cannot turn one frame into gigabytes.
#include "platform/FfmpegMediaFileImpl.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace lumaro {

namespace {

struct ResamplerCloser {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerCloser>;

ResamplerPtr speechResampler(const AVCodecContext* codec)
{
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    AVChannelLayout input {};
    if (codec->ch_layout.nb_channels > 0 && codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&input, &codec->ch_layout);
    else
        av_channel_layout_default(&input, std::max(1, codec->ch_layout.nb_channels));
    SwrContext* raw = nullptr;
    const int configured = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_S16, MediaFile::speechSampleRate, &input,
        codec->sample_fmt, codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    ResamplerPtr resampler(raw);
    if (configured < 0 || !resampler || swr_init(resampler.get()) < 0)
        return nullptr;
    return resampler;
}

// Turns decoded frames into speech samples for the sink, up to the window's end.
struct SpeechConversion {
    const MediaFile::Impl& impl;
    const AVStream* stream;
    double windowSeconds;
    int sampleRate;
    SwrContext* resampler;
    const MediaFile::AudioSink& sink;
    std::vector<std::int16_t> samples;

    // The frame's samples that start inside the window (all of them without a window).
    [[nodiscard]] int samplesInWindow(const AVFrame* frame, double at) const
    {
        if (windowSeconds <= 0)
            return frame->nb_samples;
        const double inside = std::ceil((windowSeconds - at) * sampleRate);
        return static_cast<int>(std::clamp(inside, 0.0, static_cast<double>(frame->nb_samples)));
    }

    // Resamples count samples of the frame; no frame flushes what the resampler holds.
    void convert(const AVFrame* frame, int count)
    {
        const int capacity = swr_get_out_samples(resampler, count);
        if (capacity <= 0)
            return;
        samples.resize(static_cast<std::size_t>(capacity));
        std::uint8_t* out[1] = { reinterpret_cast<std::uint8_t*>(samples.data()) };
        const int produced = swr_convert(resampler, out, capacity,
            frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, count);
        if (produced > 0)
            sink(std::span<const std::int16_t>(samples.data(), static_cast<std::size_t>(produced)));
    }

    [[nodiscard]] FrameVerdict take(const AVFrame* frame)
    {
        if (impl.interrupted())
            return FrameVerdict::done;
        const double at = impl.seconds(stream, frame->best_effort_timestamp);
        // A frame that starts exactly at the window's end still gives its first sample.
        if (windowSeconds > 0 && at > windowSeconds)
            return FrameVerdict::done;
        const int count = samplesInWindow(frame, at);
        convert(frame, std::max(count, std::min(1, frame->nb_samples)));
        return count < frame->nb_samples ? FrameVerdict::done : FrameVerdict::more;
    }
};

} // namespace

bool MediaFile::decodeAudio(double windowSeconds, const AudioSink& sink)
{
    Impl& impl = *impl_;
    if (impl.audioStream < 0 || impl.interrupted())
        return false;
    AVFormatContext* format = impl.format.get();
    const AVStream* stream = format->streams[impl.audioStream];
    CodecPtr codec = impl.openDecoder(impl.audioStream);
    if (!codec || codec->sample_rate < minSampleRate || codec->sample_rate > maxSampleRate)
        return false;
    const ResamplerPtr resampler = speechResampler(codec.get());
    if (!resampler)
        return false;
    if (av_seek_frame(format, impl.audioStream, startOf(stream), AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0);

    SpeechConversion conversion { impl, stream, windowSeconds, codec->sample_rate, resampler.get(), sink, {} };
    (void)decodePackets(impl, impl.audioStream, codec.get(), std::numeric_limits<int>::max(),
        [&conversion](AVFrame* frame) { return conversion.take(frame); });
    if (!impl.interrupted())
        conversion.convert(nullptr, 0);
    return true;
}

} // namespace lumaro
