// The DV record dialog's preview of the camcorder's tape (a PAL DV file from ffmpeg): the DV
// controller's preview chain (Smart Tee, DV Splitter, DV decoder at half size, the display mode)
// while the tape plays on the real clock, beside libavcodec's dvvideo decoding of the same frames
// with libswscale scaling them to the preview's 360 x 288 in BGRA. Ours is the process's CPU
// time per frame the tape played, the peer's the CPU time per decoded and scaled frame. Rounds
// take turns at going first; the medians of five rounds.
//
// Prints "DV preview of the tape beside libavcodec dvvideo + libswscale: <ratio>x (goal 1.3x)".
#include "BenchCamcorder.h"
#include "capture/DVController.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <dshow/graph.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFrameBytes = 144000, kPreviewW = 360, kPreviewH = 288, kRounds = 5;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

int HeadFrame(CDVController& c) {
    int32_t atn = 0;
    c.GetATN(&atn);
    return atn / 12;
}

// CPU milliseconds per frame the tape played under the preview, over a run of the seconds.
double OursMs(CDVController& c, double seconds) {
    int32_t size = 4, start = 0;
    c.SendCommand(2, &size, &start, 2);
    HWND none = nullptr;
    if (FAILED(c.SendCommand(8, &size, &none, 0)))
        std::abort();
    c.TransportCommand(DV_TRANSPORT_PLAY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // playing and showing
    const int first = HeadFrame(c);
    const double cpu0 = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = CpuSeconds();
    const int last = HeadFrame(c);
    c.TransportCommand(DV_TRANSPORT_STOP);
    c.ReleasePreview();
    return last > first ? (cpu1 - cpu0) * 1000.0 / double(last - first) : 1e9;
}

// CPU milliseconds per frame of libavcodec's decoding of the tape's frames and libswscale's
// scaling of each to the preview size.
double PeerMs(const std::vector<uint8_t>& tape, int frames) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVVIDEO);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx || avcodec_open2(ctx, codec, nullptr) < 0)
        std::abort();
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    std::vector<uint8_t> bgra(size_t(kPreviewW) * kPreviewH * 4);
    SwsContext* sws = nullptr;
    const int count = int(tape.size() / kFrameBytes);
    const double cpu0 = CpuSeconds();
    for (int i = 0; i < frames; ++i) {
        av_new_packet(packet, kFrameBytes);
        std::copy_n(tape.data() + size_t(i % count) * kFrameBytes, kFrameBytes, packet->data);
        if (avcodec_send_packet(ctx, packet) < 0 || avcodec_receive_frame(ctx, picture) < 0)
            std::abort();
        av_packet_unref(packet);
        sws = sws_getCachedContext(sws, picture->width, picture->height, AVPixelFormat(picture->format),
                                   kPreviewW, kPreviewH, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr,
                                   nullptr);
        uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {kPreviewW * 4, 0, 0, 0};
        sws_scale(sws, picture->data, picture->linesize, 0, picture->height, dst, dstStride);
    }
    const double cpu1 = CpuSeconds();
    benchmark::DoNotOptimize(bgra.data());
    sws_freeContext(sws);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return (cpu1 - cpu0) * 1000.0 / frames;
}

void BM_DvPreviewOfTheTape(benchmark::State& state) {
    const std::string folder =
        std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_bench_dvpv";
    const std::string tape = folder + "/tape.dv";
    const std::string make = "mkdir -p '" + folder + "' && ffmpeg -nostdin -loglevel error -y -f lavfi -i " +
                             "testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 20 " +
                             "-target pal-dv '" + tape + "'";
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the tape");
        return;
    }
    std::ifstream in(tape, std::ios::binary);
    const std::vector<uint8_t> frames(std::istreambuf_iterator<char>(in), {});
    setenv("MOVANTO_HEADLESS", "1", 0);
    setenv("MOVANTO_DV_TAPE", tape.c_str(), 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    CDVController* c = OpenBenchCamcorder(state);
    if (!c)
        return;
    std::vector<double> ours, peer;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2) {
                ours.push_back(OursMs(*c, 2.0));
                peer.push_back(PeerMs(frames, 50));
            } else {
                peer.push_back(PeerMs(frames, 50));
                ours.push_back(OursMs(*c, 2.0));
            }
        }
    }
    c->Release();
    const double o = Median(ours), p = Median(peer);
    state.counters["ours_ms"] = o;
    state.counters["peer_ms"] = p;
    state.counters["ratio"] = o / p;
    std::printf("DV preview of the tape beside libavcodec dvvideo + libswscale: %.2fx (goal 1.3x)\n", o / p);
    std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_DvPreviewOfTheTape)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
