// Frames at random positions of a 720 x 576 MPEG-4 AVI (key frame every 12 frames, made by ffmpeg
// from its test pattern) through the reader wrapper and the frame functions, beside a plain FFmpeg
// loop that seeks to the preceding key frame, decodes forward to the frame and scales it to
// bottom-up BGR24, in the same run, taking turns at going first. Goal: ours within 1.5 times the
// plain loop (ratio <= 1.5).
//
// Counters: ours_ms and ffmpeg_ms per round of kRequests frames, ratio = ours / ffmpeg.
#include "Formate/import/FrameFetch.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"

#include <dshow.h>

#include "SideBySide.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 100;
constexpr int kRequests = 30;

const std::string& ClipPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/bench_avi_random.XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        const std::string file = std::string(folder) + "/clip.avi";
        const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v " +
                                std::to_string(kFrames) + " -c:v mpeg4 -g 12 -bf 0 -q:v 3 " + file;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

// The same frame numbers for both sides.
const std::vector<int>& Requests() {
    static const std::vector<int> numbers = [] {
        std::vector<int> n;
        uint32_t x = 12345;
        for (int i = 0; i < kRequests; ++i) {
            x = x * 1103515245u + 12345u;
            n.push_back(int((x >> 8) % kFrames));
        }
        return n;
    }();
    return numbers;
}

int64_t ReadOurs(IWOXVideoStream* stream) {
    int64_t sum = 0;
    for (int n : Requests()) {
        int64_t position = n * 40 + 20;
        IWOXVideoFrame* frame = nullptr;
        if (GetRGB24Frame(stream, &position, &frame, 0, __FILE__, __LINE__) != S_OK)
            std::abort(); // every frame is delivered, or the comparison means nothing
        sum += frame->GetBits()[n];
        frame->Release();
    }
    return sum;
}

struct Peer {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<uint8_t> picture = std::vector<uint8_t>(720 * 3 * 576);

    Peer() {
        if (avformat_open_input(&format, ClipPath().c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
            std::abort();
        const AVStream* st = format->streams[0];
        const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
        codec = avcodec_alloc_context3(dec);
        avcodec_parameters_to_context(codec, st->codecpar);
        avcodec_open2(codec, dec, nullptr);
    }
    ~Peer() {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    // Seek to the key frame at or before n, decode forward to n, scale it.
    int64_t Frame(int n) {
        if (av_seek_frame(format, 0, n, AVSEEK_FLAG_BACKWARD) < 0)
            std::abort();
        avcodec_flush_buffers(codec);
        while (av_read_frame(format, packet) >= 0) {
            const bool ours = packet->stream_index == 0 && avcodec_send_packet(codec, packet) == 0;
            av_packet_unref(packet);
            while (ours && avcodec_receive_frame(codec, frame) == 0) {
                if (frame->best_effort_timestamp < n)
                    continue;
                sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), 720, 576,
                                           AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
                const int stride = 720 * 3;
                uint8_t* planes[4] = {picture.data() + int64_t(stride) * 575};
                int strides[4] = {-stride};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
                return picture[size_t(n)];
            }
        }
        std::abort();
    }
    int64_t Run() {
        int64_t sum = 0;
        for (int n : Requests())
            sum += Frame(n);
        return sum;
    }
};

template <typename F> double TimeMs(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AviRandom(benchmark::State& state) {
    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    IWOXVideoStream* stream = AsReaderWrapper(plugIn);
    if (!stream || stream->InitVideoStream(ClipPath().c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK ||
        stream->BeginFrameRead(2, 0, 0) != S_OK)
        std::abort();
    Peer peer;
    double ours = 0, plain = 0;
    AlternateRounds(
        state, [&] { ours += TimeMs([&] { return ReadOurs(stream); }); },
        [&] { plain += TimeMs([&] { return peer.Run(); }); });
    const double rounds = static_cast<double>(state.iterations());
    plugIn->Release();
    state.counters["ours_ms"] = ours / rounds;
    state.counters["ffmpeg_ms"] = plain / rounds;
    state.counters["ratio"] = ours / plain;
    std::printf("random MPEG-4 720x576 frames: ours / plain seek-and-decode = %.3f\n", ours / plain);
}

BENCHMARK(BM_AviRandom)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
