// Sequential frames of a 720 x 576 H.264 MP4 (made by ffmpeg from its test pattern, with B-frames)
// through the DirectShow reader — file source, the codec kit's MP4 demultiplexer and AVC decoder,
// the frame-delivering renderer — beside a plain FFmpeg loop that demultiplexes, decodes (with
// the same decoder threads) and scales the same frames to bottom-up BGR24, in the same run, taking
// turns at going first. Goal: ours within 1.3 times the plain loop (ratio <= 1.3), and frame n + 1
// after n never positions the graph (the run aborts if it does).
//
// Counters: ours_ms and ffmpeg_ms per clip, ratio = ours / ffmpeg.
#include "BenchFolder.h"
#include "Formate/import/vids_dshow.h"

#include <dshow.h>
#include <objbase.h>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 100;

const std::string& ClipPath() {
    static const std::string path = [] {
        // The codec kit's filters come from the build tree's component folder.
        const auto exe = std::filesystem::read_symlink("/proc/self/exe");
        setenv("MOVANTO_COMPONENT_DIR", (exe.parent_path().parent_path() / "lib/movanto").c_str(), 0);
        const std::string file =
            benchsupport::MakeTempFolder("dshow_sequential", "/tmp/bench_dshow_sequential.XXXXXX") +
            "/clip.mp4";
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v " +
            std::to_string(kFrames) + " -c:v libx264 -preset veryfast -bf 2 -pix_fmt yuv420p " + file;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

int64_t ReadOurs() {
    IWOXVideoImportPlugIn* plugIn = CreateDShowVideoReader();
    auto* reader = static_cast<CAviDSStream*>(plugIn);
    if (reader->InitVideoStream(ClipPath().c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK ||
        reader->BeginFrameRead(2, 0, 0) != S_OK)
        std::abort();
    int64_t sum = 0;
    for (int n = 0; n < kFrames; ++n) {
        int64_t position = n * 40;
        BITMAPINFOHEADER* frame = nullptr;
        if (reader->GetVideoFrame(2, &position, nullptr, &frame, 0, 0x2) != S_OK || position != n * 40)
            std::abort(); // every frame is delivered, or the comparison means nothing
        sum += reinterpret_cast<const uint8_t*>(frame)[40 + n];
    }
    if (reader->PositionCount() != 1)
        std::abort(); // the first frame positions the graph, no later one does
    reader->EndFrameRead();
    plugIn->Release();
    return sum;
}

// The peer: open, demultiplex, decode and scale each frame into a bottom-up picture.
int64_t ReadPeer(std::vector<uint8_t>& picture) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, ClipPath().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
        std::abort();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* st = format->streams[index];
    const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(codec, st->codecpar);
    codec->thread_count = 4; // as the graph's decoder
    avcodec_open2(codec, dec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    const int stride = 720 * 3;
    int64_t sum = 0;
    int n = 0;
    auto take = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), 720,
                                       576, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {picture.data() + int64_t(stride) * 575};
            int strides[4] = {-stride};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sum += picture[size_t(n++)];
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) == 0)
            take();
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    take();
    if (n != kFrames)
        std::abort();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return sum;
}

template <typename F> double TimeMs(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DShowSequential(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ClipPath();
    std::vector<uint8_t> picture(720 * 3 * 576);
    double ours = 0, peer = 0;
    int rounds = 0;
    for (auto _ : state) {
        if (rounds++ % 2) {
            ours += TimeMs(ReadOurs);
            peer += TimeMs([&] { return ReadPeer(picture); });
        } else {
            peer += TimeMs([&] { return ReadPeer(picture); });
            ours += TimeMs(ReadOurs);
        }
    }
    state.counters["ours_ms"] = ours / rounds;
    state.counters["ffmpeg_ms"] = peer / rounds;
    state.counters["ratio"] = ours / peer;
    std::printf("sequential H.264 MP4 720x576 through the graph: ours / plain FFmpeg = %.3f\n", ours / peer);
}

BENCHMARK(BM_DShowSequential)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
