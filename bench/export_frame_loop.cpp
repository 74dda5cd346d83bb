// The export's frame loop with an exporter that keeps nothing, beside the renderer and the mixdown
// called directly for the same frames (target: within 1.1x), and the heap allocations per frame
// the loop adds to theirs (target: none). The arrangement: a sox-made 40 s stereo tone on a
// 320x240, 25 fps movie, exported whole (1000 frames), so that the export's own set-up counts little.
#include "AllocationCounter.h"

#include "Formate/ExportEngine.h"
#include "SideBySide.h"
#include "audio/Playback.h"
#include "audio/samples/SbGlobals.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The exporter's stated size, the movie and the direct renderer's request all use these, so both
// sides draw equal frames.
constexpr int32_t kW = 320, kH = 240;
std::vector<double> g_ours, g_peer;
// Each holds the allocations of a 40 s run less those of a 20 s run, that is, of 500 frames
// without the set-up.
long g_oursAllocations = -1, g_peerAllocations = -1;
int64_t g_frames = 0;

// Takes every frame and buffer and keeps nothing.
class NullExporter : public IWOXVideoExport {
public:
    // Hands out the object without counting a reference, since its lifetime does not depend on
    // one.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IWOXVideoExport))
            return E_NOINTERFACE;
        *out = this;
        return S_OK;
    }
    // Fixed counts, because the object lives on the stack of BM_ExportLoop: Release must not
    // delete it, however often it is called.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override { return S_OK; }
    // Refuses every format offered; the only audio format this exporter states is the one in
    // GetExportInfo.
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX*, uint32_t) override { return E_FAIL; }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) override {
        // Zeroed first, so a field not set below reads as 0; the mask names the groups that are
        // filled.
        std::memset(info, 0, sizeof *info);
        info->vsi_ValidMask =
            VSI_MASK_FLAGS | VSI_MASK_RECT | VSI_MASK_FRAME_RATE | VSI_MASK_ASPECT | VSI_MASK_AUDIO;
        info->vsi_Source = RECT{0, 0, kW, kH};
        info->vsi_FrameRate = 25.0;
        // The cast keeps this from being an integer division: 320 / 240 would give 1 and not 1.33.
        info->vsi_AspectRatio = double(kW) / kH;
        info->vsi_wFormatTag = 1;
        info->vsi_nChannels = 2;
        info->vsi_nSamplesPerSec = 44100;
        // These depend on each other: 2 channels of 16 bits make 4 bytes, and 44100 times 4 makes
        // 176400 bytes a second. Change them together.
        info->vsi_nBlockAlign = 4;
        info->vsi_nAvgBytesPerSec = 176400;
        info->vsi_wBitsPerSample = 16;
        return S_OK;
    }
    STDMETHODIMP InitWriter(const char*, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*,
                            uint32_t) override {
        return S_OK;
    }
    STDMETHODIMP Finish() override { return S_OK; }
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER* p, uint32_t* written,
                                 uint32_t) override {
        benchmark::DoNotOptimize(p);
        *written = p->biSizeImage;
        // Never reset, so it adds up over all exports made with one object.
        ++frames;
        return S_OK;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t, const short* s, uint32_t n, uint32_t* written,
                                  uint32_t) override {
        // The whole buffer is reported as written: n counts stereo pairs of 4 bytes, so 1764 of
        // them make 7056 bytes.
        benchmark::DoNotOptimize(s);
        *written = n * 4;
        return S_OK;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return S_OK;
    }
    STDMETHODIMP PlayExportedFile() override { return S_OK; }
    int64_t frames = 0;
};

struct Movie {
    std::string folder;
    ProjektInfo* a = nullptr;
    // Builds the movie in dependent steps: sample base and services first, then the arrangement,
    // then the tone, loaded and inserted as an object.
    Movie() {
        char pattern[] = "/tmp/movanto_bench_exportXXXXXX";
        folder = mkdtemp(pattern);
        // Set before the sample base starts, and with overwrite on, so a value from the caller's
        // environment does not count.
        setenv("MOVANTO_AUDIO", "null", 1);
        InitSampleBase();
        RegisterProjectLoaderServices();
        RegisterVideoFrameRequestServices();
        const std::string tone = folder + "/tone.wav";
        // 40 seconds match the longest export asked for below, so the tone covers all 1000 frames.
        std::system(("sox -n -b 16 -r 44100 -c 2 '" + tone + "' synth 40 sine 440 sine 660 vol 0.5").c_str());
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        d.pd_Sample.sd_Length = 1;
        d.pd_SampleRate = 44100;
        d.pd_FileName = "Bench.OVQ";
        d.pd_Folder = folder.c_str();
        a = NewProjekt(&d, NP_NO_MASTER);
        // At 44100 samples a second this makes 1764 samples a frame, the number DirectOnce uses; a
        // new rate has to be changed there too.
        a->pi_FrameRate = 25.0;
        a->pi_Res[0] = kW;
        a->pi_Res[1] = kH;
        SetCurrentArrangement(a);
        CProjectLoader loader(tone.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* w = nullptr;
        loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f);
        // The loaded wave reaches the insert through this global and is taken out again right
        // after it, so that no later insert finds it.
        SampleBase->sb_HandOverWaveProjekt = w;
        InsertObjectForProjekt(a, 0, 0, CREATE_DEFAULT_COLOUR, 0, 0, 0, w ? w->pi_FileName : "tone",
                               tone.c_str(), CREATE_UPDATE_LENGTH);
        SampleBase->sb_HandOverWaveProjekt = nullptr;
    }
    // Play units go before the projects, the projects before the sample base, and the folder last.
    ~Movie() {
        ReleaseAllPlayUnits();
        DeleteAllProjekts();
        FreeSampleBase();
        std::system(("rm -rf '" + folder + "'").c_str());
    }
};

// Built on first use and shared by both sides. Each benchmark makes its counting runs before
// Timed, so the building stays out of the times.
Movie& TheMovie() {
    static Movie m;
    return m;
}

// One export of seconds of the movie; the allocations it made.
long ExportOnce(int32_t seconds, NullExporter* e) {
    Movie& m = TheMovie();
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_pProject = m.a;
    job.ejp_pExporter = e;
    job.SetTargetFile((m.folder + "/null.bin").c_str());
    job.ejp_ModeFlags = EJM_QUIET | EJM_PREPARED | EJM_NO_PROGRESS;
    job.ejp_RangeMode = EJR_EXPLICIT;
    // Widened before multiplying. 20 s give 882000 samples and 40 s give 1764000.
    job.ejp_RangeLength = int64_t(44100) * seconds;
    CExport run;
    // Reset before counting is switched on, and only Run lies between the switches: the job, the
    // path strings and the CExport object are not counted.
    g_allocations = 0;
    g_counting = true;
    run.Run(&job);
    g_counting = false;
    return g_allocations.load();
}

// The same frames through the renderer and the mixdown alone.
long DirectOnce(int32_t seconds) {
    Movie& m = TheMovie();
    auto unit = std::make_unique<PlayUnit>();
    std::memset(unit.get(), 0, sizeof(PlayUnit));
    IWOXVideoAllocator* allocator = nullptr;
    CreateVideoAllocator(&allocator, "Export");
    VideoFrameRequest request;
    InitVideoFrameRequestForProject(&request, m.a);
    SetVideoFrameRequestRGB24(&request);
    request.width = kW;
    request.height = kH;
    request.rect = RECT{0, 0, kW, kH};
    // The movie's 25 frames a second: 500 frames for 20 s, 1000 for 40 s.
    const int32_t frames = 25 * seconds;
    g_allocations = 0;
    g_counting = true;
    // Opened two frames longer than is mixed: 1764000 + 3528 samples for 40 s. It is counted like
    // the export's set-up and drops out in the same subtraction.
    OpenMixdownPlayUnit(m.a, 0, 44100 * seconds + 2 * 1764, unit.get(), 2);
    int32_t position = 0;
    for (int32_t i = 0; i < frames; ++i) {
        // The position comes from the mixdown, which gets its address below, so picture follows
        // sound; the first frame is taken at 0.
        const int32_t at = SnapProjektPosToFrame(m.a, position, 0.5);
        // May give no frame; one that comes is released before the next is asked for, so frames do
        // not pile up.
        IWOXVideoFrame* f = GetVideoFrameFromVIPDefault(m.a, at, &request, 2068, allocator);
        if (f)
            f->Release();
        benchmark::DoNotOptimize(MixNextAudioBlock(unit.get(), SamplesOfFrame(i, 1764.0), &position));
    }
    CloseMixdownPlayUnit(unit.get());
    g_counting = false;
    // Released last, when every frame taken from it has been given back.
    if (allocator)
        allocator->Release();
    return g_allocations.load();
}

void BM_ExportLoop(benchmark::State& state) {
    NullExporter e;
    const long twenty = ExportOnce(20, &e), forty = ExportOnce(40, &e);
    // The subtraction removes whatever an export allocates once: with 300 for the set-up and 2 a
    // frame, 1300 and 2300 leave 1000, which main divides by 500 to get 2.
    g_oursAllocations = forty - twenty;
    Timed(state, g_ours, [&] { ExportOnce(40, &e); });
    g_frames = e.frames;
}

void BM_RendererAndMixdown(benchmark::State& state) {
    const long twenty = DirectOnce(20), forty = DirectOnce(40);
    // Taken with the same two lengths as the export's, or main could not subtract one from the
    // other.
    g_peerAllocations = forty - twenty;
    Timed(state, g_peer, [&] { DirectOnce(40); });
}

BENCHMARK(BM_RendererAndMixdown)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each side sets its allocation count before its times, so when both lists are filled the
    // starting -1 is gone from both counts.
    if (!g_ours.empty() && !g_peer.empty())
        std::printf(
            "export frame loop / renderer and mixdown called directly, 1000 frames of 320x240 with stereo: "
            "ratio %.2f (target <= 1.1); allocations per frame beyond theirs: %.2f (target 0)\n",
            Median(g_ours) / Median(g_peer), double(g_oursAllocations - g_peerAllocations) / 500.0);
    return 0;
}
