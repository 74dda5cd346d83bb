// The plain FFmpeg loop the video-reading benchmarks set beside the program's readers: open,
// demultiplex, decode and scale every frame of a clip's video stream into one bottom-up BGR24
// picture, as the readers hand out theirs.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchsupport {

struct AvDecodeOptions {
    int width = 720;
    int height = 576;
    int frames = 0;     // the first frames decoded; the run aborts if the clip has fewer
    int threads = 0;    // the decoder's threads; 0 leaves libavcodec's own choice
    bool probe = false; // read the stream information first (MP4 and other containers need it)
};

// Frames decoded past the first ones asked for (a decoder's delay) are left in the decoder.
// Returns a sum over one byte of each frame, so that nothing is optimised away.
inline int64_t DecodeToBottomUpBgr24(const std::string& path, const AvDecodeOptions& o,
                                     std::vector<uint8_t>& picture) {
    const int stride = o.width * 3;
    picture.resize(size_t(stride) * size_t(o.height));
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
        (o.probe && avformat_find_stream_info(format, nullptr) < 0))
        std::abort();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        std::abort();
    const AVStream* st = format->streams[index];
    const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(codec, st->codecpar);
    if (o.threads > 0)
        codec->thread_count = o.threads;
    if (avcodec_open2(codec, dec, nullptr) < 0)
        std::abort();
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    int64_t sum = 0;
    int n = 0;
    auto take = [&] {
        while (n < o.frames && avcodec_receive_frame(codec, frame) == 0) {
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), o.width,
                                       o.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {picture.data() + int64_t(stride) * (o.height - 1)};
            int strides[4] = {-stride};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sum += picture[size_t(n++)];
        }
    };
    while (n < o.frames && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) == 0)
            take();
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    take();
    if (n < o.frames)
        std::abort();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return sum;
}

} // namespace benchsupport
