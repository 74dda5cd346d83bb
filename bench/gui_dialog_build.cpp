// Building a skinned dialog of 60 described controls (20 buttons, 20 statics, 20 faders, with
// placement rules) from the default skin's templates, from cold caches (the description parsed,
// the template file read and its bitmaps loaded on every build) and from warm ones (the parsed
// description and the template cache entry held),
// beside reading the same two files line by line with std::getline in the same run.
// Goal: warm <= 2x the plain read.
//
// The skin is taken from $MOVANTO_SKIN_DIR, else from resources/skin/ of the source tree.
// Summary line: cold and warm build times, plain read time, the two ratios, the warm
// description read without windows, and the share of the warm build its windows take.
#include "BenchDialogSkin.h"

#include <windows.h>

#include "WOXRuviBeautyDialog.h"
#include "WOXDIBList.h"
#include "WOXBeautyDialogDesignerCache.h"
#include "WOXDialogDescriptionCache.h"

#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr UINT kTemplateId = 7460;
constexpr char kDescription[] = "CBenchDialog.ini";
using benchskin::kTemplates;
using benchskin::SkinSource;
constexpr int kPerKind = 20;

// A private copy of the skin with the benchmark's description beside it.
struct Skin {
    fs::path dir;
    std::string folder; // ends with '/'
    bool ok = false;

    Skin() {
        char name[] = "/tmp/bench_gui_dialog_XXXXXX";
        if (!mkdtemp(name))
            return;
        dir = name;
        folder = dir.string() + "/";
        std::error_code ec;
        fs::copy(SkinSource(), dir, fs::copy_options::recursive, ec);
        if (ec || !fs::exists(dir / kTemplates)) {
            std::fprintf(stderr, "default skin not found at %s\n", SkinSource().c_str());
            return;
        }
        std::ofstream out(dir / kDescription, std::ios::binary);
        out << "[dialog]\ncontrolTemplateFile=" << kTemplates << "\ntemplate=dlgDefault\n";
        // Buttons keep their distance to the right edge, faders follow the width.
        for (int i = 0; i < kPerKind; ++i) {
            out << "ALIGNMENT" << 2 * i + 1 << "=IDC_BUTTON" << i
                << ",,WOXGUI_RIGHT,0,WOXGUI_RIGHT,0,0,90,0,10,0\n";
            out << "ALIGNMENT" << 2 * i + 2 << "=IDC_FADER" << i
                << ",,WOXGUI_LEFT,0,WOXGUI_RIGHT,0,WOXGUI_SIZEX,-200,0,100,0\n";
        }
        benchskin::WriteControlRows(out, kPerKind);
        ok = static_cast<bool>(out);
    }
    ~Skin() {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

Skin& TheSkin() {
    static Skin skin;
    return skin;
}

class CBenchDialog : public CWOXRuvi_BeautyDialog {
public:
    CBenchDialog() : CWOXRuvi_BeautyDialog(kTemplateId, nullptr) {}
};

CBenchDialog* TheDialog() {
    static CBenchDialog* dialog = [] {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CLIPCHILDREN;
        t.cx = 160;
        t.cy = 150;
        win32::RegisterDialogTemplate(kTemplateId, t);
        auto* dlg = new CBenchDialog;
        if (!dlg->CreateModeless(kTemplateId, nullptr)) {
            delete dlg;
            return static_cast<CBenchDialog*>(nullptr);
        }
        dlg->SetWindowPos(nullptr, 0, 0, 640, 580, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return dlg;
    }();
    return dialog;
}

// The designer keeps its use of the shared template file after releasing a description (for the
// next dialog); giving that use back after each build keeps the count balanced, so without a
// WarmCache the entry and its bitmaps go and every build starts cold.
void DropDesignerUse() {
    RemoveControlTemplateCacheEntry(TheSkin().folder.c_str(), kTemplates);
}

// One build: the description loaded (controls created, templates applied, rules read and
// applied), then the controls destroyed and the description released.
bool BuildOnce(CBenchDialog* dlg) {
    const Skin& skin = TheSkin();
    const bool built = dlg->LoadDescription(skin.folder.c_str(), kDescription) != FALSE &&
                       dlg->GetDesigner().GetControlCount() == 3 * kPerKind;
    dlg->GetDesigner().DestroyAllControls();
    dlg->ReleaseDescription();
    DropDesignerUse();
    return built;
}

// The description read alone (no window): where the build's time goes besides the windows.
bool DescribeOnce(CBenchDialog* dlg) {
    CWOX_BeautyDialogDesigner& designer = dlg->GetDesigner();
    const bool read = designer.LoadDescription(TheSkin().folder.c_str(), kDescription, nullptr) &&
                      designer.GetControlCount() == 3 * kPerKind;
    designer.ReleaseDescription();
    DropDesignerUse();
    return read;
}

size_t PlainReadOnce() {
    const Skin& skin = TheSkin();
    size_t bytes = 0;
    std::string line;
    for (const char* name : {kDescription, kTemplates}) {
        std::ifstream in(skin.dir / name);
        while (std::getline(in, line))
            bytes += line.size();
    }
    return bytes;
}

// A cold build also parses the description anew.
bool BuildCold(CBenchDialog* dlg) {
    FlushDialogDescriptionCache();
    return BuildOnce(dlg);
}

// Holds one use of the skin's template file for as long as it lives, so builds find it loaded.
struct WarmCache {
    CWOXControlTemplateCacheEntry* entry;
    WarmCache() : entry(GetControlTemplateCacheEntry(TheSkin().folder.c_str(), kTemplates)) {}
    ~WarmCache() {
        if (entry)
            RemoveControlTemplateCacheEntry(TheSkin().folder.c_str(), kTemplates);
    }
};

bool Ready(benchmark::State& state) {
    if (!TheSkin().ok || !TheDialog()) {
        state.SkipWithError("skin or dialog could not be prepared");
        return false;
    }
    return true;
}

void BM_DialogBuildCold(benchmark::State& state) {
    if (!Ready(state))
        return;
    for (auto _ : state)
        if (!BuildCold(TheDialog())) {
            state.SkipWithError("dialog build failed");
            break;
        }
    // 0: every build released the template file and its bitmaps, so the next one started cold.
    state.counters["bitmaps_held_between_builds"] = GetWoxDIBList() ? GetWoxDIBList()->GetCount() : 0;
}
BENCHMARK(BM_DialogBuildCold)->Unit(benchmark::kMicrosecond);

void BM_DialogBuildWarm(benchmark::State& state) {
    if (!Ready(state))
        return;
    WarmCache warm;
    for (auto _ : state)
        if (!BuildOnce(TheDialog())) {
            state.SkipWithError("dialog build failed");
            break;
        }
}
BENCHMARK(BM_DialogBuildWarm)->Unit(benchmark::kMicrosecond);

void BM_DescriptionOnlyWarm(benchmark::State& state) {
    if (!Ready(state))
        return;
    WarmCache warm;
    for (auto _ : state)
        if (!DescribeOnce(TheDialog())) {
            state.SkipWithError("description read failed");
            break;
        }
}
BENCHMARK(BM_DescriptionOnlyWarm)->Unit(benchmark::kMicrosecond);

void BM_PlainLineRead(benchmark::State& state) {
    if (!Ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainReadOnce());
}
BENCHMARK(BM_PlainLineRead)->Unit(benchmark::kMicrosecond);

// Median microseconds of runs of f.
template <typename F> double MedianMicros(F&& f, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

void PrintSummary() {
    if (!TheSkin().ok || !TheDialog())
        return;
    constexpr int kRuns = 41;
    const double cold = MedianMicros([] { BuildCold(TheDialog()); }, kRuns);
    double warm = 0, described = 0;
    {
        WarmCache hold;
        warm = MedianMicros([] { BuildOnce(TheDialog()); }, kRuns);
        described = MedianMicros([] { DescribeOnce(TheDialog()); }, kRuns);
    }
    const double plain = MedianMicros([] { benchmark::DoNotOptimize(PlainReadOnce()); }, kRuns);
    std::printf("dialog build of %d controls: cold %.1f us, warm %.1f us, plain getline read %.1f us; "
                "cold/plain %.2f, warm/plain %.2f (goal warm/plain <= 2); "
                "description alone (warm, no windows) %.1f us, %.2f x plain; the windows (made, skinned, "
                "placed, destroyed) %.0f%% of the warm build\n",
                3 * kPerKind, cold, warm, plain, cold / plain, warm / plain, described, described / plain,
                warm > 0 ? 100.0 * (warm - described) / warm : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    if (CBenchDialog* dlg = TheDialog())
        dlg->DestroyWindow();
    return 0;
}
