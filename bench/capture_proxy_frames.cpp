// The capture-to-export proxy's video write beside memcpy of the same bytes: one 720 x 576 RGB24
// frame handed to WriteVideoFrame (the timer's note, the queue, the copy into a buffer allocated
// at the start; the worker hands it to an exporter that keeps nothing) against a memcpy of the
// frame's bytes into a buffer of its own. Interleaved rounds of 200 frames each, the median of
// the rounds; the allocations of the writes are counted.
//
// Prints "WriteVideoFrame of a 720x576 RGB24 frame: <ratio>x (goal 1.3x), <n> allocations".
#include "capture/ExportCaptureProxy.h"

#include "AllocationCounter.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct NullExporter final : IWOXVideoExport {
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override { return S_OK; }
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX*, uint32_t) override { return S_OK; }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) override {
        info->vsi_Source = RECT{0, 0, 720, 576};
        info->vsi_FrameRate = 25.0;
        return S_OK;
    }
    STDMETHODIMP InitWriter(const char*, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*,
                            uint32_t) override {
        return S_OK;
    }
    STDMETHODIMP Finish() override { return S_OK; }
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER*, uint32_t*, uint32_t) override {
        return S_OK;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t, const short*, uint32_t, uint32_t*, uint32_t) override {
        return S_OK;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return S_OK;
    }
    STDMETHODIMP PlayExportedFile() override { return S_OK; }
};

void BM_ProxyVideoFrame(benchmark::State& state) {
    const int w = 720, h = 576, stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> picture(40 + size_t(stride) * h);
    for (size_t i = 40; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 7);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(picture.data());
    *bih = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, DWORD(stride * h), 0, 0, 0, 0};
    NullExporter exporter;
    CExportCaptureProxy* proxy = CreateExportCaptureProxy();
    if (proxy->SetExporter(&exporter, 0) != S_OK || proxy->InitWriter("bench", bih, 0, nullptr, 0) != S_OK)
        std::abort();
    std::vector<uint8_t> target(picture.size());
    uint64_t frame = 0;
    constexpr int kPerRound = 200;
    long allocations = 0;
    auto ours = [&] {
        g_allocations = 0;
        g_counting = true;
        for (int i = 0; i < kPerRound; ++i) {
            uint32_t out = 0;
            if (FAILED(proxy->WriteVideoFrame(5, frame++, bih, &out, 0)))
                std::abort();
            // The capture device's pace: the worker empties the queue between frames.
            std::this_thread::yield();
        }
        g_counting = false;
        allocations += g_allocations.load();
    };
    auto peer = [&] {
        for (int i = 0; i < kPerRound; ++i) {
            std::memcpy(target.data(), picture.data(), picture.size());
            benchmark::DoNotOptimize(target.data());
            std::this_thread::yield();
        }
    };
    std::vector<double> oursMs, peerMs;
    for (auto _ : state) {
        double o = 0, p = 0;
        InterleavedRound(ours, peer, 1, int(oursMs.size()), o, p);
        oursMs.push_back(o);
        peerMs.push_back(p);
    }
    proxy->Finish();
    const auto st = proxy->GetStatistics();
    proxy->Release();
    const double ratio = Median(oursMs) / Median(peerMs);
    state.counters["ratio"] = ratio;
    state.counters["allocations"] = double(allocations);
    std::printf("WriteVideoFrame of a 720x576 RGB24 frame: %.2fx (goal 1.3x), %ld allocations, %lld frames "
                "in, %lld out\n",
                ratio, allocations, static_cast<long long>(st.videoIn), static_cast<long long>(st.videoOut));
}
BENCHMARK(BM_ProxyVideoFrame)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
