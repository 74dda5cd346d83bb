// The stored DV frames of a file, through FFmpeg's demultiplexers (no decoder).
#include "dshow/DvFrameFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace dshow {

// Owns the demuxer and its one reused packet; the destructor frees both, so every early return in
// Open releases what was opened before it.
struct DvFrameFile::Impl {
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    // Zero before the first read, and -1 while the position is unknown, which makes ReadFrame
    // seek.
    int64_t next = 0;   // the frame the next packet of the stream holds
    // Subtracted from each time stamp, so that frame 0 is the stream's first even when its clock
    // starts later.
    int64_t origin = 0; // the stream's first time stamp
    ~Impl() {
        av_packet_free(&packet);
        avformat_close_input(&format);
    }
    // The frame number of the packet read last.
    int64_t FrameOf(const AVPacket* p) const {
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (ts == AV_NOPTS_VALUE)
            return next;
        const AVStream* st = format->streams[stream];
        // The inverse of the rate is one frame's duration. Rounding to the nearest absorbs coarse
        // time bases: at 30000/1001 with millisecond stamps, frame 1 stands at 33, which is 0.989
        // of a frame and has to become 1, not 0.
        const AVRational frame = av_inv_q(st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate);
        return av_rescale_q_rnd(ts - origin, st->time_base, frame,
                                AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    }
    bool Seek(int64_t frame) {
        const AVStream* st = format->streams[stream];
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        // FrameOf the other way round. The backward flag asks for a point at or before the target,
        // since ReadFrame can skip forward to a frame but not back.
        const int64_t ts = origin + av_rescale_q(frame, av_inv_q(rate), st->time_base);
        if (av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(format, stream, origin, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // Where the seek landed is known only from the next packet's time stamp.
        next = -1;
        return true;
    }
};

DvFrameFile::DvFrameFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
DvFrameFile::~DvFrameFile() = default;

std::unique_ptr<DvFrameFile> DvFrameFile::Open(const char* path) {
    if (!path || !*path)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    if (avformat_open_input(&impl->format, path, nullptr, nullptr) < 0)
        return nullptr;
    if (avformat_find_stream_info(impl->format, nullptr) < 0)
        return nullptr;
    for (unsigned i = 0; i < impl->format->nb_streams; ++i) {
        const AVCodecParameters* par = impl->format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->codec_id == AV_CODEC_ID_DVVIDEO) {
            impl->stream = int(i);
            break;
        }
    }
    if (impl->stream < 0)
        return nullptr;
    const AVStream* st = impl->format->streams[impl->stream];
    // FrameOf and Seek invert whichever rate they pick, so one of the two must be positive.
    if (!(st->avg_frame_rate.num > 0 || st->r_frame_rate.num > 0))
        return nullptr;
    impl->origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    impl->packet = av_packet_alloc();
    if (!impl->packet)
        return nullptr;
    return std::unique_ptr<DvFrameFile>(new DvFrameFile(std::move(impl)));
}

int32_t DvFrameFile::Width() const {
    return m_impl->format->streams[m_impl->stream]->codecpar->width;
}

int32_t DvFrameFile::Height() const {
    return m_impl->format->streams[m_impl->stream]->codecpar->height;
}

// Has to pick the same rate as RateDenominator, or the two would not form one fraction.
int32_t DvFrameFile::RateNumerator() const {
    const AVStream* st = m_impl->format->streams[m_impl->stream];
    return (st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate).num;
}

int32_t DvFrameFile::RateDenominator() const {
    const AVStream* st = m_impl->format->streams[m_impl->stream];
    return (st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate).den;
}

// Hands out exactly the frame asked for or fails. With next at 10, frames 10 to 60 are reached by
// reading on, while 9 or 61 takes a seek.
HRESULT DvFrameFile::ReadFrame(int64_t frame, std::vector<uint8_t>* bytes) {
    if (!bytes)
        return E_POINTER;
    if (frame < 0)
        return E_INVALIDARG;
    Impl& m = *m_impl;
    // Reading on is cheaper than a seek for a few frames ahead.
    if (m.next < 0 || frame < m.next || frame > m.next + 50) {
        if (!m.Seek(frame))
            return E_FAIL;
    }
    for (;;) {
        if (av_read_frame(m.format, m.packet) < 0)
            return E_FAIL;
        if (m.packet->stream_index != m.stream) {
            av_packet_unref(m.packet);
            continue;
        }
        const int64_t at = m.FrameOf(m.packet);
        m.next = at + 1;
        if (at < frame) {
            av_packet_unref(m.packet);
            continue;
        }
        // The wanted frame was passed over, as with a gap in the stream. No neighbour is handed
        // out in its place, and the next call seeks afresh.
        if (at > frame) {
            av_packet_unref(m.packet);
            m.next = -1;
            return E_FAIL;
        }
        try {
            bytes->assign(m.packet->data, m.packet->data + m.packet->size);
        } catch (...) {
            av_packet_unref(m.packet);
            return E_OUTOFMEMORY;
        }
        av_packet_unref(m.packet);
        return S_OK;
    }
}

} // namespace dshow
