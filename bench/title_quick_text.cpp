// The quick title line asks for the title's text on every refresh and every typing timer; while
// the title's stored data has not changed it answers from what it read last. Beside it a memcmp
// of the same stored data against a copy of it (ratio = GetTitleText / memcmp, goal within 2).
// The finding of the title over the bound object, which each refresh does once before reading,
// is printed beside the same memcmp (find_ratio).
#include "SideBySide.h"

#include "BenchArrangement.h"
#include "core/ProgramListeners.h"
#include "core/AppServices.h"
#include "easyfx/EffectPageHost.h"
#include "easyfx/ZezaFx_QuickTitle.h"
#include "model/ProjektConstruction.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "titles/TitleObjects.h"
#include "titles/TitleRecord.h"
#include "titles/TitleText.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

PlayListEntry* Put(ProjektInfo* a, int track, SampleInfo* kind, int32_t from, int32_t to, int64_t id) {
    PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
    o->ple_Sample = kind;
    o->ple_StartZeit = from;
    o->ple_EndZeit = o->ple_TempEndZeit = to;
    o->ple_EndSample = to - from;
    o->ple_ID = id;
    SetObjectEffectDefaults(o);
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    for (int i = 0; i < track && t; ++i)
        t = modelwalk::NextTrack(t);
    ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
    return o;
}

void BM_QuickTitleTextBesideMemcmp(benchmark::State& state) {
    BenchArrangement scene(2);
    CGeneralProgramListenerAccu accu;
    SetProgramListenerAccu(&accu);
    RegisterTitleServices();
    ProjektInfo* a = scene.project;
    a->pi_Size = 48000 * 60;
    SetCurrentArrangement(a);
    SampleInfo video{}, titles{};
    video.si_Flags = SI_VIDEO;
    titles.si_Flags = SI_TITLE;
    PlayListEntry* clip = Put(a, 0, &video, 0, 48000 * 10, 1);
    PlayListEntry* title = Put(a, 1, &titles, 48000, 48000 * 5, 2);
    clip->ple_Flags |= PLE_SELECTED;
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Liberation Sans;}}"
                            "{\\colortbl ;\\red255\\green255\\blue255;}\n\\pard\\qc\\cf1\\f0\\fs96 Salut tout le monde\\par\n}";
    // The line as the explorer shows it: a window of the title view over the main window, bound
    // to the selected clip.
    CWnd frame, parent;
    CEffectPageHost host;
    CZezaFx_QuickTitleDialog line;
    if (!CreateTitleRecord(title) ||
        !SetTitleRecordText(GetTitleRecord(title), rtf.data(), static_cast<int32_t>(rtf.size())) ||
        !frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr) ||
        !parent.CreateEx(0, nullptr, "titles", WS_POPUP | WS_VISIBLE, 0, 0, 700, 100, nullptr, nullptr)) {
        state.SkipWithError("no title or window");
        return;
    }
    SetMainFrameHwnd(frame.GetSafeHwnd());
    host.SetView(EXPLORER_VIEW_QUICK_TITLE);
    if (line.CreateModeless(IDD_EASYFX_QUICK_TITLE, &parent)) {
        line.ShowWindow(SW_SHOW);
        line.RequestRebind(true);
    }
    if (line.GetTitleText() != "Salut tout le monde") {
        state.SkipWithError("the line reads no text");
    } else {
        const std::vector<uint8_t> kept = TitleRecordText(title);
        const TitleRecord* record = GetTitleRecord(title);
        size_t sum = 0;
        PlayListEntry* found = line.FindTitle();
        const auto ours = [&] { sum += line.GetTitleText(found).size(); };
        const auto peer = [&] {
            sum += record->rtfLength == static_cast<int32_t>(kept.size()) &&
                   std::memcmp(record->rtf, kept.data(), kept.size()) == 0;
        };
        const InterleavedTimes t = TimeInterleaved(state, ours, peer, 20000);
        // Finding the title over the bound object, which the line does once per refresh before
        // it reads the text: told beside the same memcmp, not part of the goal.
        const auto find = [&] { sum += line.FindTitle() != nullptr; };
        const InterleavedTimes f = TimeInterleavedRounds(find, peer, 20000, 20);
        benchmark::DoNotOptimize(sum);
        state.counters["find_us"] = f.oursMs * 1000;
        state.counters["find_ratio"] = f.oursMs / f.peerMs;
        state.counters["text_us"] = t.oursMs * 1000;
        state.counters["memcmp_us"] = t.peerMs * 1000;
        state.counters["ratio"] = t.oursMs / t.peerMs;
        state.counters["goal"] = 2.0;
    }
    if (line.GetSafeHwnd())
        line.DestroyWindow();
    host.DestroyAll();
    ReleaseTitleWorkEdit();
    SetMainFrameHwnd(nullptr);
    parent.DestroyWindow();
    frame.DestroyWindow();
    clip->ple_Sample = nullptr;
    title->ple_Sample = nullptr;
    SetCurrentArrangement(nullptr);
    UnregisterTitleServices();
    SetProgramListenerAccu(nullptr);
}
BENCHMARK(BM_QuickTitleTextBesideMemcmp)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
