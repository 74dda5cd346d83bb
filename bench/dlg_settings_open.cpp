// Opening and cancelling the program settings dialog headless (its dialog, four pages from their
// templates, the skins of the dialog and pages, the loading exchange of every page, then the
// windows destroyed) beside building a skinned dialog of 60 described controls from the default
// skin's templates (warm, as bench/gui_dialog_build.cpp's warm build) in the same run. Compared
// per control; goal <= 1.5x. Summary line: both times, the control counts, the per-control times
// and their ratio.
#include "BenchDialogSkin.h"

#include <windows.h>

#include "dialogs/NewSystemPropertyDialog.h"
#include "dialogs/SystemSettingsTemplates.h"

#include "core/AppServices.h"

#include "WOXBeautyDialogDesignerCache.h"
#include "WOXRuviBeautyDialog.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The registration, the PeerDialog constructor and CreateModeless all have to use this same
// number.
constexpr UINT kPeerTemplate = 7461;
constexpr char kPeerDescription[] = "CBenchDialog.ini";
using benchskin::kTemplates;
using benchskin::SkinSource;
// Three kinds of control at 20 each make the peer's 60.
constexpr int kPerKind = 20;

// A scratch folder: the settings file with its folders, and a copy of the skin with the peer's
// description of 20 statics, 20 faders and 20 buttons beside it.
struct Scratch {
    fs::path dir;
    std::string skin;
    bool ok = false;
    Scratch() {
        // On failure `dir` stays empty and `ok` false: the benchmark is skipped with an error and
        // the destructor removes nothing.
        char name[] = "/tmp/bench_settings_open_XXXXXX";
        if (!mkdtemp(name))
            return;
        dir = name;
        std::error_code ec;
        fs::copy(SkinSource(), dir / "skin", fs::copy_options::recursive, ec);
        // The trailing slash belongs to the value, which is handed on as a plain string to the
        // description and template cache calls.
        skin = (dir / "skin").string() + "/";
        std::ofstream ini(dir / "settings.ini");
        ini << "[Paths]\n";
        // The folders are really created, so the settings dialog loads paths that exist.
        for (const char* key : {"VipDirectory", "ExportDirectory", "HDDirectory", "TempDirectory"}) {
            fs::create_directories(dir / key);
            ini << key << "=" << (dir / key).string() << "/\n";
        }
        ini << "[VideoCapture]\n";
        for (const char* key : {"CaptureDirectory", "MyTVPath"}) {
            fs::create_directories(dir / key);
            ini << key << "=" << (dir / key).string() << "/\n";
        }
        std::ofstream out(dir / "skin" / kPeerDescription);
        out << "[dialog]\ncontrolTemplateFile=" << kTemplates << "\ntemplate=dlgDefault\n";
        benchskin::WriteControlRows(out, kPerKind);
        // A skin that was not copied shows up in `ec`, and a description or settings file that
        // could not be opened shows up in its stream.
        ok = ec.value() == 0 && static_cast<bool>(out) && static_cast<bool>(ini);
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

Scratch& TheScratch() {
    // Built on first use and destroyed after main returns, so the folder outlasts the benchmark
    // and its windows.
    static Scratch s;
    return s;
}

class PeerDialog : public CWOXRuvi_BeautyDialog {
public:
    PeerDialog() : CWOXRuvi_BeautyDialog(kPeerTemplate, nullptr) {}
};

// Counts windows at every depth without the parent itself: two children, one of them with three
// children of its own, give (1 + 0) + (1 + 3) = 5.
int CountDescendants(HWND parent) {
    int n = 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        n += 1 + CountDescendants(c);
    return n;
}

double g_oursMs = 0, g_peerMs = 0;
int g_oursControls = 0, g_peerControls = 0;
bool g_skinned = false;

void BM_SettingsOpenCancelBesideSkinnedBuild(benchmark::State& state) {
    Scratch& s = TheScratch();
    if (!s.ok) {
        state.SkipWithError("scratch folder not prepared");
        return;
    }
    // The settings file is named before the reload, so the program's settings come from the
    // scratch folder and not from the user's own file.
    CAppServices::SetSettingsFile((s.dir / "settings.ini").string().c_str());
    ReloadProgramSystemSettings();
    RegisterSystemSettingsTemplates();
    CWnd owner;
    owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
    TSystemSettings* program = GetProgramSystemSettings();
    // One run builds a new dialog, creates its windows and destroys them, so construction is part
    // of the time.
    auto ours = [&] {
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0), program, nullptr, &owner);
        if (dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner)) {
            // The windows are counted in the first successful run alone. That is normally the
            // untimed call below, which keeps the recursive walk out of the measured runs.
            if (!g_oursControls) {
                g_oursControls = CountDescendants(dialog.GetSafeHwnd());
                g_skinned = dialog.IsInitialised();
            }
            dialog.DestroyWindow(); // cancelled
        }
    };
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.cx = 160;
    t.cy = 150;
    win32::RegisterDialogTemplate(kPeerTemplate, t);
    // The peer's window is created once, outside the timing; its runs measure loading the
    // description, building the controls and taking them down again.
    PeerDialog peerDialog;
    peerDialog.CreateModeless(kPeerTemplate, nullptr);
    peerDialog.SetWindowPos(nullptr, 0, 0, 640, 580, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Taken before the first run and given back after the last, apart from the remove that each
    // peer run makes. This is what makes the peer's build a warm one.
    CWOXControlTemplateCacheEntry* warm = GetControlTemplateCacheEntry(s.skin.c_str(), kTemplates);
    auto peer = [&] {
        if (peerDialog.LoadDescription(s.skin.c_str(), kPeerDescription)) {
            if (!g_peerControls)
                g_peerControls = peerDialog.GetDesigner().GetControlCount();
        }
        // The controls go before the description they were built from is released.
        peerDialog.GetDesigner().DestroyAllControls();
        peerDialog.ReleaseDescription();
        RemoveControlTemplateCacheEntry(s.skin.c_str(), kTemplates);
    };
    // One untimed run of each side settles the control counts and any first-use work before the
    // measurement.
    ours();
    peer();
    const InterleavedTimes times = TimeInterleaved(state, ours, peer, 5);
    g_oursMs = times.oursMs;
    g_peerMs = times.peerMs;
    if (warm)
        RemoveControlTemplateCacheEntry(s.skin.c_str(), kTemplates);
    // The peer and the owner are destroyed here, while the scratch folder with the skin still
    // exists.
    peerDialog.DestroyWindow();
    owner.DestroyWindow();
}
BENCHMARK(BM_SettingsOpenCancelBesideSkinnedBuild)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    SetGuiThreadId(GetCurrentThreadId());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The sides differ in size, so each time is divided by its own count: windows for the settings
    // dialog, described controls for the peer. For example, 30 ms over 150 windows is 0.2 ms, 6 ms
    // over 60 controls is 0.1 ms, ratio 2.00. A side that was never built has count 0 and gives 0
    // instead of a division by zero.
    const double oursPer = g_oursControls ? g_oursMs / g_oursControls : 0;
    const double peerPer = g_peerControls ? g_peerMs / g_peerControls : 0;
    std::printf(
        "settings dialog opened and cancelled: %.3f ms for %d windows (skins loaded: %s); skinned build "
        "of %d controls: %.3f ms; per control %.4f ms beside %.4f ms, ratio %.2fx (goal <= 1.5x)\n",
        g_oursMs, g_oursControls, g_skinned ? "yes" : "no", g_peerControls, g_peerMs, oursPer, peerPer,
        peerPer > 0 ? oursPer / peerPer : 0.0);
    benchmark::Shutdown();
    return 0;
}
