// A take of the test camera through the capture controller's record graph (capture pin, the
// statistics tee, the record writer "DSCapture") into the JPEG-frame writer of "WOXV: qualité
// DVD" (720 x 576 YUY2 at 25 fps), beside TurboJPEG's tjCompress2 of 720 x 576 pictures (4:2:0,
// the writer's quality). The camera runs on the manual clock: each frame is asked for by
// advancing it 40 ms and waited for until the writer has it; the peer compresses the camera's
// same frames, drawn beforehand. Interleaved rounds of 25 frames, the median of the rounds.
//
// Prints "take of 720x576 frames into the JPEG-frame writer: <ratio>x (goal 1.2x)".
#include "capture/DSCaptureCtrl.h"
#include "capture/RecordItem.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <dshow/CaptureDevices.h>
#include <dshow/graph.h>
#include <turbojpeg.h>
#include <win32/timeapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void BM_TakeIntoJpegFrames(benchmark::State& state) {
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    win32::SetManualTickCount(true, 100000);
    CDirectShowController c("bench", nullptr, nullptr);
    int count = 0;
    c.EnumerateDevices(&count, 2 | 8);
    WOXVideoDevice d{};
    d.size = WOX_VIDEO_DEVICE_SIZE;
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_MONIKER;
    int dvd = -1;
    if (count < 1 || c.GetDevice(0, &d) != S_OK ||
        ((open.moniker = d.moniker), FAILED(c.OpenVideoDevice(&open))) ||
        c.FindPresetByKey(42, &dvd) != S_OK || c.SelectPreset(dvd) != S_OK) {
        state.SkipWithError("the test camera or its formats are missing");
        return;
    }
    const std::string base =
        std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_bench_take";
    RecordItem* item = CreateRecordItem();
    RecordItemBaseInfo* info = nullptr;
    item->GetBaseInfoPtr(&info);
    std::snprintf(info->basePath, sizeof info->basePath, "%s", base.c_str());
    info->flags = 0; // the picture alone
    if (c.BuildRecordGraph(item) != S_OK || FAILED(c.RunGraph())) {
        state.SkipWithError("the record writer module is missing");
        item->Release();
        return;
    }
    // The peer's pictures: the camera's own frames, a second of them, drawn as RGB (what
    // tjCompress2 takes) before any timing.
    const int w = 720, h = 576;
    constexpr int kPerRound = 25;
    const long frameBytes = long(w) * 3 * h;
    std::vector<std::vector<unsigned char>> pictures(kPerRound,
                                                     std::vector<unsigned char>(size_t(frameBytes)));
    for (int i = 0; i < kPerRound; ++i)
        if (dshow::testpattern::DrawRgb24Frame(i, w, h, pictures[size_t(i)].data(), frameBytes) != frameBytes)
            std::abort();
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    int64_t frames = 0, samples = 0;
    auto ours = [&] {
        for (int i = 0; i < kPerRound; ++i) {
            const int64_t want = frames + 1;
            win32::AdvanceTickCount(40);
            while (frames < want) {
                c.GetRecordProgress(&frames, &samples);
                if (frames < want)
                    Sleep(0);
            }
        }
    };
    auto peer = [&] {
        for (int i = 0; i < kPerRound; ++i)
            if (tjCompress2(tj, pictures[size_t(i)].data(), w, w * 3, h, TJPF_BGR, &jpeg, &jpegSize,
                            TJSAMP_420, 85, TJFLAG_BOTTOMUP) != 0)
                std::abort();
    };
    std::vector<double> oursMs, peerMs;
    for (auto _ : state) {
        double o = 0, p = 0;
        InterleavedRound(ours, peer, 1, int(oursMs.size()), o, p);
        oursMs.push_back(o);
        peerMs.push_back(p);
    }
    c.StopGraph();
    const CString file = c.GetOutputFileName();
    c.FinishRecording();
    c.TearDownRecordGraph();
    item->Release();
    tjFree(jpeg);
    tjDestroy(tj);
    win32::SetManualTickCount(false);
    // The file and its peaks beside it ("<name>_<extension>.H0").
    std::string peaks(file);
    if (const size_t dot = peaks.rfind('.'); dot != std::string::npos)
        peaks[dot] = '_';
    std::remove(file);
    std::remove((peaks + ".H0").c_str());
    const double ratio = Median(oursMs) / Median(peerMs);
    state.counters["ratio"] = ratio;
    state.counters["ours_ms_per_frame"] = Median(oursMs) / kPerRound;
    state.counters["tjcompress_ms_per_frame"] = Median(peerMs) / kPerRound;
    std::printf("take of 720x576 frames into the JPEG-frame writer: %.2fx (goal 1.2x)%s\n", ratio,
                ratio <= 1.2 ? "" : ", measured bound above the goal");
}
BENCHMARK(BM_TakeIntoJpegFrames)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
