// The title editor's played preview: every frame period its timer takes the next frame's
// position in the title and has the video engine draw the arrangement there, as the monitor
// does. A rolling 20-line title from the standard template over a 1920 x 1080 arrangement, each
// step's frame drawn at that size. Beside it the 40 ms frame period of 25 frames a second
// (ratio = step / 40 ms, goal under 0.5). title_pixels counts the light pixels of the title's
// first frame: 0 when the engine drew no title.
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "frames/MediaSubtypes.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/EffectPresetCommands.h"
#include "project/ProjectLoader.h"
#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"
#include "titles/TitleRecord.h"
#include "titles/TitleText.h"
#include "titles/TtlTitleEditor.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include <afxwin.h>
#include <win32/shellfolders.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kFramePeriodMs = 40.0;
constexpr uint32_t kRollsUp = 0x20;

void BM_PreviewStepBesideFramePeriod(benchmark::State& state) {
    InitSampleBase();
    CGeneralProgramListenerAccu accu;
    SetProgramListenerAccu(&accu);
    RegisterProjectLoaderServices();
    RegisterTitleServices();
    RegisterTitleProjectBuilder();
    SetEffectPresetFolder(PresetFolder::Title, (win32::ProgramDataFolder() + "/Titles/standard/").c_str());
    char pattern[] = "/tmp/movanto_bench_previewXXXXXX";
    const char* folder = mkdtemp(pattern);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_Sample.sd_Length = 48000 * 20;
    d.pd_FileName = "Film.OVQ";
    d.pd_Folder = folder;
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    a->pi_Res[0] = 1920, a->pi_Res[1] = 1080;
    a->pi_AspectRatio = 16.0 / 9.0;
    SetCurrentArrangement(a);
    // The titles lay their text out in a rich edit of the main window.
    CWnd frameWindow;
    frameWindow.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    SetMainFrameHwnd(frameWindow.GetSafeHwnd());
    PlayListEntry* title = InsertTitleFileAt(a, 0, "title.tfx", false, 1);
    HWND edit = CreateHiddenTitleEdit();
    IWOXVideoAllocator* allocator = nullptr;
    if (!title || !GetTitleRecord(title) || !edit || FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator) {
        state.SkipWithError("no title from the standard template");
    } else {
        std::string text;
        for (int i = 1; i <= 20; ++i)
            text += "Ligne " + std::to_string(i) + " du générique de fin\n";
        // The template's text replaced in its own format, as the editor stores typed text.
        LoadTitleText(title, edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        StoreTitleText(title, edit);
        InvalidatePLEBitmapCache(title, 1);
        title->ple_TitleMotion = kRollsUp;
        title->ple_EndZeit = title->ple_TempEndZeit = 48000 * 10;
        VideoFrameRequest request{};
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{1920, 1080}, -1.0, 0);
        int frame = 0;
        bool drawn = true;
        // The editor's timer step: the next frame's position, the frame drawn there.
        const auto step = [&] {
            const int64_t length = title->ple_EndZeit - title->ple_StartZeit;
            const int64_t position = title->ple_StartZeit + (int64_t{frame} * 48000 + 12) / 25 % length;
            ++frame;
            IWOXVideoFrame* f = GetVideoFrameFromVIP(a, static_cast<int32_t>(position), &request, 0, allocator, nullptr);
            drawn = drawn && f;
            if (f)
                f->Release();
        };
        // The title's white text over the black arrangement: its pixels in the first frame.
        long long inked = 0;
        if (IWOXVideoFrame* f = GetVideoFrameFromVIP(a, 48000, &request, 0, allocator, nullptr)) {
            const BITMAPINFOHEADER* h = f->GetBitmapInfo();
            const uint8_t* bits = f->GetBits();
            const long long bytes = h && bits ? (long long)((h->biWidth * 3 + 3) & ~3) * std::abs(h->biHeight) : 0;
            for (long long i = 0; i < bytes; i += 3)
                inked += bits[i] > 128;
            f->Release();
        }
        step();
        std::vector<double> times;
        Timed(state, times, step);
        const double ms = Median(times) * 1000.0;
        if (!drawn)
            state.SkipWithError("the engine drew no frame");
        state.counters["step_ms"] = ms;
        state.counters["period_ms"] = kFramePeriodMs;
        state.counters["ratio"] = ms / kFramePeriodMs;
        state.counters["goal"] = 0.5;
        state.counters["title_pixels"] = static_cast<double>(inked);
    }
    if (allocator)
        allocator->Release();
    if (edit)
        DestroyWindow(edit);
    SetCurrentArrangement(nullptr);
    DeleteAllProjekts();
    ReleaseTitleWorkEdit();
    SetMainFrameHwnd(nullptr);
    frameWindow.DestroyWindow();
    UnregisterTitleProjectBuilder();
    UnregisterTitleServices();
    SetEffectPresetFolder(PresetFolder::Title, "");
    SetProgramListenerAccu(nullptr);
    if (folder)
        std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PreviewStepBesideFramePeriod)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
