// The one packet loop of a MediaFile, shared by frame search and audio decoding.
#include "platform/FfmpegMediaFileImpl.h"

namespace lumaro {

namespace {

// Hands every frame the decoder has ready to the handler; true once it is done.
bool drain(AVCodecContext* codec, AVFrame* decoded, const std::function<FrameVerdict(AVFrame*)>& onFrame)
{
    while (avcodec_receive_frame(codec, decoded) == 0) {
        const FrameVerdict verdict = onFrame(decoded);
        av_frame_unref(decoded);
        if (verdict == FrameVerdict::done)
            return true;
    }
    return false;
}

} // namespace

PacketLoopEnd decodePackets(MediaFile::Impl& impl, int streamIndex, AVCodecContext* codec, int maxPackets,
    const std::function<FrameVerdict(AVFrame*)>& onFrame)
{
    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    if (!packet || !decoded)
        return PacketLoopEnd::interrupted;
    for (int packets = 0; packets < maxPackets; ++packets) {
        if (impl.interrupted())
            return PacketLoopEnd::interrupted;
        if (av_read_frame(impl.format.get(), packet.get()) < 0)
            break;
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(codec, packet.get());
        av_packet_unref(packet.get());
        // A damaged packet is skipped; the decoder may still take the next ones.
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue;
        if (drain(codec, decoded.get(), onFrame))
            return PacketLoopEnd::done;
    }
    if (impl.interrupted())
        return PacketLoopEnd::interrupted;
    // End of stream: the decoder may still hold frames.
    avcodec_send_packet(codec, nullptr);
    if (drain(codec, decoded.get(), onFrame))
        return PacketLoopEnd::done;
    return impl.interrupted() ? PacketLoopEnd::interrupted : PacketLoopEnd::streamEnded;
}

} // namespace lumaro
