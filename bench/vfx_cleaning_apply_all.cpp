// The cleaning settings of one object given to every other video and picture object of an
// arrangement of 2,000 (ApplyCleaningToAllObjects, after a slider value stored through the
// channel rules), beside the same SFXSetValue calls made in a loop over the objects (goal:
// within 2).
#include "BenchArrangement.h"
#include "SideBySide.h"

#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/SampleInfo.h"
#include "vfx/VideoCleaningChannels.h"

#include <cstdio>

namespace {

constexpr int kObjects = 2000;
// The values the copy writes: eleven values, three automatic parts, white balance and the tint's
// two.
const EffectParamId kValues[] = {RFX_SATURATION, RFX_BRIGHTNESS, FX_GAMMA_TYPE, FX_BRIGHT_GAMMA,
                                 RFX_CONTRAST,   RFX_RED,        RFX_GREEN,     RFX_BLUE,
                                 RFX_BLUR,       RFX_SHARPEN,    FX_SEL_BLUR,   FX_COLOR_RED_AUTO_EXPOSURE,
                                 FX_COLOR_GREEN_AUTO_COLOR,      FX_COLOR_BLUE_AUTO_COLOR,
                                 FX_WHITE_BALANCE, RFX_CLRCORR_LEVEL, RFX_CLRCORR_ANGLE};

void ApplyToAll(benchmark::State& state) {
    BenchArrangement arrangement(1);
    ProjektInfo* a = arrangement.project;
    SampleInfo picture{};
    picture.si_Flags = SI_PICTURE;
    picture.si_Users = 1 << 20;
    SampleInfo* track = modelwalk::FirstTrack(a);
    for (int i = 0; i < kObjects; ++i) {
        PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
        o->ple_Sample = &picture;
        o->ple_StartZeit = i * 1000;
        o->ple_EndZeit = (i + 1) * 1000;
        ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    }
    PlayListEntry* source = modelwalk::FirstObject(track);
    cleaning::ChannelState s{a, source};
    int value = 60;
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            value = value == 60 ? 70 : 60;
            cleaning::StoreChannelValue(s, RFX_BRIGHTNESS, value);
            cleaning::ApplyCleaningToAllObjects(source, a);
        },
        [&] {
            value = value == 60 ? 70 : 60;
            const int32_t v = value * 100;
            for (PlayListEntry* o = modelwalk::NextObject(source); o; o = modelwalk::NextObject(o))
                for (EffectParamId id : kValues)
                    SFXSetValue(o, id, v, 0);
        },
        1);
    const double ratio = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["ratio"] = ratio;
    std::printf("applying the cleaning to %d objects %.3f ms / the same SFXSetValue calls in a loop %.3f ms: %.2f "
                "(goal within 2)\n",
                kObjects - 1, t.oursMs, t.peerMs, ratio);
    while (PlayListEntry* o = modelwalk::FirstObject(track)) {
        ListRemove(&o->ple_Node, &track->si_PlayListEntryList.count, 0);
        FreePlayListEntry(o);
    }
}

} // namespace

BENCHMARK(ApplyToAll)->Iterations(20);
BENCHMARK_MAIN();
