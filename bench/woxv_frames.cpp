// Frames of a 720 x 576 JPEG-frame video file through the reader (file read, table lookup,
// decode, field weaving or YUV output) beside a plain libjpeg-turbo loop decoding the same JPEG
// streams from memory in the same run: tjDecompress2 into bottom-up BGR for RGB24 output,
// tjDecompressToYUV2 for YV12 output.
//
// Counters: ms per frame for each, ratio = ours / turbojpeg (goal: at most 1.2).
#include "Formate/import/vids_jpeg.h"

#include "../tests/movanto/Formate/import/WoxvWriter.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <dshow.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Times reading a clip through CJpegVideoStream against decoding the same JPEG streams from memory
// with libjpeg-turbo. MakeClip writes a test file per layout, whole frames or fields, and keeps
// its streams; Frames opens the file, runs both sides once untimed, then times one pass of each
// per iteration and reports medians. The BM_ functions only choose layout and output format.
constexpr int kFrames = 25;

struct Clip {
    std::string path;
    WoxvLayout layout;
};

// An empty path marks a clip not made yet, so the file is written on the first call for a layout
// and reused afterwards. Every nonzero fields value maps to slot 1, which keeps the field order of
// its first call.
const Clip& MakeClip(uint32_t fields) {
    static Clip clips[2];
    Clip& clip = clips[fields ? 1 : 0];
    if (clip.path.empty()) {
        WoxvSpec spec;
        spec.width = 720;
        spec.height = 576;
        spec.frames = kFrames;
        spec.fields = fields;
        clip.layout = MakeWoxv(spec);
        clip.path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_bench_woxv_" +
                    (fields ? "fields" : "frames") + ".woxv";
        if (!WriteWoxv(clip.path, clip.layout.bytes))
            abort();
    }
    return clip;
}

void Frames(benchmark::State& state, uint32_t fields, bool yv12) {
    const Clip& clip = MakeClip(fields);
    auto* reader = new CJpegVideoStream;
    reader->AddRef();
    if (reader->InitVideoStream(clip.path.c_str(), GUID_NULL, 0) != S_OK || reader->BeginFrameRead(0, 0, 0) != S_OK)
        abort();
    if (yv12)
        reader->SetColorFormat(MEDIASUBTYPE_YV12, 0, 1);
    tjhandle turbo = tjInitDecompress();
    const int w = 720, h = 576;
    // Sized for BGR, 720 * 576 * 3 = 1244160 bytes; planar YUV fits as well, since it needs at
    // most three full planes.
    std::vector<unsigned char> out(size_t(w) * h * 3);
    auto ours = [&] {
        for (int i = 0; i < kFrames; ++i) {
            int64_t ms = i * 40;
            BITMAPINFOHEADER* frame = nullptr;
            if (reader->GetVideoFrame(2, &ms, nullptr, &frame, 0, 0) != S_OK)
                abort();
            benchmark::DoNotOptimize(frame);
        }
    };
    auto peer = [&] {
        for (const auto& jpeg : clip.layout.streams) {
            int ok;
            // Field files go to BGR even when YV12 is asked, to match what the reader delivers for
            // them. Each field stream is 288 lines high and lands at the start of the same buffer,
            // so weaving is paid for on the reader's side only.
            if (yv12 && !fields)
                ok = tjDecompressToYUV2(turbo, jpeg.data(), jpeg.size(), out.data(), w, 1, h, 0);
            else
                ok = tjDecompress2(turbo, jpeg.data(), jpeg.size(), out.data(), w, 0, fields ? h / 2 : h, TJPF_BGR,
                                   TJFLAG_BOTTOMUP);
            if (ok != 0)
                abort();
            benchmark::DoNotOptimize(out.data());
        }
    };
    // One untimed pass of each side keeps first-use costs out of the samples.
    ours();
    peer();
    std::vector<double> a, b;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ours();
        auto t1 = std::chrono::steady_clock::now();
        peer();
        auto t2 = std::chrono::steady_clock::now();
        a.push_back(std::chrono::duration<double>(t1 - t0).count());
        b.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    // Each sample is the seconds of a whole pass: 0.05 s / 25 * 1000 gives 2 ms per frame.
    state.counters["ours_ms"] = Median(a) / kFrames * 1e3;
    state.counters["turbojpeg_ms"] = Median(b) / kFrames * 1e3;
    state.counters["ratio"] = Median(a) / Median(b);
    tjDestroy(turbo);
    reader->EndFrameRead();
    reader->CloseVideoStream();
    reader->Release();
}

void BM_WoxvFramesRgb24(benchmark::State& s) { Frames(s, 0, false); }
void BM_WoxvFramesYv12(benchmark::State& s) { Frames(s, 0, true); }
void BM_WoxvFieldsRgb24(benchmark::State& s) { Frames(s, WOXV_FLAG_FIELDS_TFF, false); }
// A field file delivers woven RGB24 frames whatever is asked.
void BM_WoxvFieldsYv12Asked(benchmark::State& s) { Frames(s, WOXV_FLAG_FIELDS_TFF, true); }

BENCHMARK(BM_WoxvFramesRgb24)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WoxvFramesYv12)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WoxvFieldsRgb24)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WoxvFieldsYv12Asked)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
