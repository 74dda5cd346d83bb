// The effect pages' hot paths beside plain peers in the same run:
// - ApplyToOtherObjects of the brightness page over 2,000 objects beside the same SFXSetValue and
//   SFXSetActive calls in a loop (goal: at most 2 times);
// - object event 31 reaching twelve bound, shown brightness pages beside a frame of 16.7 ms
//   (goal: under a tenth of it).
// The summary prints each ratio = ours / peer.
#include "BenchGuiRun.h"
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "easyfx/EffectPageHost.h"
#include "easyfx/ZezaFx_Optimize.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <win32/messagebox.h>
#include <win32/present.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 2000;
constexpr int kPages = 12;
// About 16.67 ms, so the goal of a tenth allows the event roughly 1.67 ms.
constexpr double kFrameMs = 1000.0 / 60.0;

InterleavedTimes g_apply;
double g_eventMs = 0;

// Each benchmark builds its own scene before its timed loop and tears it down on return. The
// constructor registers the address of the accu member globally, so a scene must stay where it was
// built and only one should be alive at a time.
struct Scene {
    CGeneralProgramListenerAccu accu;
    ProjektInfo* arrangement = nullptr;
    // A deque keeps the addresses of its elements when it grows at the end. The objects point into
    // it, and a vector would leave those pointers dangling after reallocating.
    std::deque<SampleInfo> kinds;
    std::vector<PlayListEntry*> objects;
    CEffectPageHost host;
    CWnd parent;
    std::vector<std::unique_ptr<CZezaFxBrightnessPage>> pages;

    Scene() {
        SetProgramListenerAccu(&accu);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        d.pd_Sample.sd_Length = 1;
        d.pd_FileName = "Film.OVQ";
        arrangement = NewProjekt(&d, NP_NO_MASTER);
        SetCurrentArrangement(arrangement);
        SampleInfo* track = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList);
        for (int i = 0; i < kObjects; ++i) {
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            SampleInfo& kind = kinds.emplace_back();
            // Even indices become videos and odd ones pictures, 1,000 of each.
            kind.si_Flags = i % 2 ? SI_PICTURE : SI_VIDEO;
            o->ple_Sample = &kind;
            // The objects lie end to end without gaps: object 0 covers 0 to 48000, object 1 covers
            // 48000 to 96000. The last ends at 96,000,000, well within 32 bits.
            o->ple_StartZeit = i * 48000;
            o->ple_EndZeit = o->ple_TempEndZeit = (i + 1) * 48000;
            o->ple_ID = i + 1;
            SetObjectEffectDefaults(o);
            ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count,
                        0);
            objects.push_back(o);
        }
        // Only the first object is selected, and this happens before the pages are created and
        // asked to rebind. Both benchmarks then use it as their reference object.
        objects.front()->ple_Flags |= PLE_SELECTED;
        parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr);
        for (int i = 0; i < kPages; ++i) {
            auto page = std::make_unique<CZezaFxBrightnessPage>();
            page->CreateModeless(IDD_EASYFX_BRIGHTNESS, &parent);
            page->ShowWindow(SW_SHOW);
            page->RequestRebind(true);
            pages.push_back(std::move(page));
        }
        // Gives the first object an active parameter 12 with a value of its own, the same
        // parameter the event benchmark reports as changed.
        SFXSetValue(objects.front(), 12, 20000, 0);
        SFXSetActive(objects.front(), 12);
    }
    // The windows of the pages go first, then the page objects, then the parent window. The sample
    // pointers are cleared before DeleteProjekt because the records belong to the kinds member,
    // which frees them itself after this body has run.
    ~Scene() {
        for (auto& p : pages)
            p->DestroyWindow();
        pages.clear();
        parent.DestroyWindow();
        for (PlayListEntry* o : objects)
            o->ple_Sample = nullptr;
        SetCurrentArrangement(nullptr);
        DeleteProjekt(arrangement);
        SetProgramListenerAccu(nullptr);
    }
};

void BM_ApplyToOtherObjects(benchmark::State& state) {
    Scene scene;
    CZezaFxBrightnessPage& page = *scene.pages.front();
    PlayListEntry* source = scene.objects.front();
    g_apply = TimeInterleaved(
        state, [&] { page.ApplyToOtherObjects(false); },
        [&] {
            // The peer writes five parameters to each of the 1,999 other objects, which makes
            // 9,995 SFXSetValue and as many SFXSetActive calls per pass. The source is skipped,
            // since it supplies the values.
            for (PlayListEntry* o : scene.objects) {
                if (o == source)
                    continue;
                for (EffectParamId id : {12, 15, 76, 75, 92}) {
                    SFXSetValue(o, id, source->ple_FXValues[id], 0);
                    SFXSetActive(o, id);
                }
            }
        },
        3);
}

// Sends the event straight to the listener hub instead of changing a value, so the time covers
// delivery and the pages' reaction but no write to the object.
void BM_EffectEventTwelvePages(benchmark::State& state) {
    Scene scene;
    PlayListEntry* bound = scene.objects.front();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        total += TimeMs([&] { scene.accu.ObjectEvent(PE_EFFECT_VALUE, scene.arrangement, bound, 12); }, 20);
        ++n;
    }
    // The mean over the benchmark's iterations; the check avoids dividing by zero if none ran.
    g_eventMs = n ? total / n : 0;
}

BENCHMARK(BM_ApplyToOtherObjects)->Iterations(10);
BENCHMARK(BM_EffectEventTwelvePages)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] {
        // Skips the line, and the division by peerMs, when the apply benchmark was not run.
        if (g_apply.peerMs > 0)
            std::printf("ApplyToOtherObjects over %d objects: ours %.3f ms, SFXSetValue loop %.3f ms, ratio %.2f "
                        "(goal <= "
                        "2.0)\n",
                        kObjects, g_apply.oursMs, g_apply.peerMs, g_apply.oursMs / g_apply.peerMs);
        std::printf("object event 31 to %d pages: %.3f ms beside a %.1f ms frame, ratio %.3f (goal < 0.1)\n",
                    kPages, g_eventMs, kFrameMs, g_eventMs / kFrameMs);
    });
}
