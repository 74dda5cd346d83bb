// 1,000 thumbnail requests through cache reader worker 0 and its message window (queued, read on
// the worker, stored on the GUI thread, the caller told) beside the same reads and thumbnail
// copies done synchronously on the calling thread. Each read copies a 720x576 frame out of a
// source picture, as a decoder hands out a new frame.
//
// This compares two forms of our own code (the worker's hand-over against no hand-over), so it
// names no goal: no outside library hands thumbnail requests to a worker thread and their results
// back to a message window. What it shows is the price of the hand-over per request.
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "frames/AviCache.h"
#include "frames/bm_lpbi.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kRequests = 1000;

BITMAPINFOHEADER* g_picture = nullptr;
ProjektInfo g_source;
double g_threadedNs = 0, g_syncNs = 0;

class Reader : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
} g_reader;

IWOXVideoFrame* ReadFrame(IUnknown*, int64_t, const char*, int) {
    BITMAPINFOHEADER* copy = DuplicateDIB(g_picture, GetDIBBits(g_picture), 18);
    return copy ? NewVideoFrame(copy, nullptr, -1.0, 0, true, 18) : nullptr;
}

class Delivered : public IThreadedGetFrameCallback {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnFrameReady(IWOXVideoFrame*, IUnknown*, DWORD, DWORD) override {
        ++count;
        return S_OK;
    }
    int count = 0;
} g_delivered;

void EnsureSetUp() {
    if (g_picture)
        return;
    InitSampleBase();
    SetSaveSampleBaseDefaults();
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = 0x1F;
    SaveSampleBase.ssb_ThreadedArrangerHandlingPriority[1] = THREAD_PRIORITY_NORMAL;
    g_picture = AllocDIB(720, 576, 24, 18);
    FillBitmapRGB(g_picture, GetDIBBits(g_picture), 0x204060, nullptr);
    std::memset(&g_source, 0, sizeof(g_source));
    g_source.pi_Type = PI_TYPE_WAVE;
    g_source.pi_SampleFlags = SI_VIDEO;
    static const CacheReadServices reads = {ReadFrame, nullptr, nullptr, nullptr};
    static const SourceReaderServices sources = {
        [](ProjektInfo*) -> IUnknown* { return &g_reader; },
        [](ProjektInfo*, int64_t position, int64_t* frame) {
            *frame = position;
            return true;
        },
        nullptr,
        [](IUnknown*) { return &g_source; },
    };
    SetCacheReadServices(&reads);
    SetSourceReaderServices(&sources);
}

void Pump() {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

void BM_ThroughWorker(benchmark::State& state) {
    EnsureSetUp();
    int64_t runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DropThreadResults(nullptr, 0);
        g_delivered.count = 0;
        for (int i = 0; i < kRequests; ++i) {
            IWOXVideoFrame* frame = nullptr;
            if (RequestFrameForSample(&frame, &g_source, i, 0, &g_delivered, TFR_QUEUE, 0, &g_source) !=
                S_REQUEST_QUEUED)
                state.SkipWithError("not queued");
        }
        while (g_delivered.count < kRequests)
            Pump();
        ++runs;
    }
    g_threadedNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                   double(runs ? runs : 1);
    state.counters["ms_per_1000"] = g_threadedNs / 1e6;
}

void BM_Synchronous(benchmark::State& state) {
    EnsureSetUp();
    int64_t runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DropThreadResults(nullptr, 0);
        for (int i = 0; i < kRequests; ++i) {
            IWOXVideoFrame* read = ReadFrame(&g_reader, i, __FILE__, __LINE__);
            BITMAPINFOHEADER* thumb = MakeCacheThumbnail(read->GetBitmapInfo(), read->GetBits());
            read->Release();
            if (IWOXVideoFrame* stored = AddThreadResult(&g_source, thumb, i, 0, false))
                stored->Release();
        }
        ++runs;
    }
    g_syncNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
               double(runs ? runs : 1);
    state.counters["ms_per_1000"] = g_syncNs / 1e6;
}

BENCHMARK(BM_ThroughWorker)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Synchronous)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_syncNs > 0)
        std::printf("1000 thumbnail requests: through worker 0 %.1f ms, synchronous %.1f ms, ratio %.2f "
                    "(two forms of our own code, no goal)\n",
                    g_threadedNs / 1e6, g_syncNs / 1e6, g_threadedNs / g_syncNs);
    DestroyCacheReaderThreads();
    benchmark::Shutdown();
    return 0;
}
