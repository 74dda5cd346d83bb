// Object volume in linear and decibel form, and the volume steps.
#include "objects/ObjectVolume.h"

#include "core/AppServices.h"
#include "model/EffectPointsServices.h"
#include "model/HoverMarks.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/ViewServices.h"
#include "objects/ObjectsInternal.h"

#include <cfloat>
#include <cmath>

using namespace objects;

namespace {
// Picture and title objects keep cached bitmaps of their look (kind 5 shows the volume).
constexpr uint32_t kPictureOrTitle = 0x2000u | 0x10000u;
constexpr int32_t kVolumeBitmaps = 5;

// The negated test also catches NaN, which fails any comparison, so NaN and negative values both
// give 0. Values above the 32-bit range are capped before std::lround, which could not represent
// them in a 32-bit long.
int32_t RoundVolume(double v) {
    if (!(v >= 0))
        return 0;
    return v > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(std::lround(v));
}
} // namespace

// An unchanged volume returns before anything is marked, so setting the same level twice gives
// neither a redraw nor an undo step.
void SetObjectVolume(PlayListEntry* o, int32_t volume, bool, bool redraw, bool undo) {
    // The model keeps no level cache per object: clearing it has nothing to clear.
    if (!o || volume == o->ple_Volume)
        return;
    o->ple_Volume = volume;
    o->ple_Flags |= PLE_CHANGED;
    if (modelwalk::IsKind(o, kPictureOrTitle))
        InvalidatePLEBitmapCache(o, kVolumeBitmaps);
    // An object found in no arrangement still keeps its new volume; just the redraw and the undo
    // step fall away.
    if (redraw || undo) {
        if (ProjektInfo* a = FindArrangementOfObject(o)) {
            if (redraw)
                RedrawArrangement(a, 0);
            if (undo)
                RecordUndoStep(a);
        }
    }
}

void ResetObjectVolume(PlayListEntry* o, bool clearLevel, bool redraw, bool undo) {
    SetObjectVolume(o, OBJECT_VOLUME_UNITY, clearLevel, redraw, undo);
}

void SetObjectVolumeLinear(PlayListEntry* o, double gain, bool clearLevel) {
    // A gain of 0.5 gives 32767.5, stored as 32768.
    const int32_t v = std::fabs(gain - 1.0) < 1e-6 ? OBJECT_VOLUME_UNITY : RoundVolume(gain * 65535.0);
    SetObjectVolume(o, v, clearLevel, true, false);
}

void SetObjectVolumeDb(PlayListEntry* o, double dB, bool clearLevel, bool redraw) {
    // The dB value becomes an amplitude factor: +20 dB is factor 10 and stores 655350, so volumes
    // above unity are normal.
    const int32_t v =
        std::fabs(dB) < 1e-6 ? OBJECT_VOLUME_UNITY : RoundVolume(std::pow(10.0, dB / 20.0) * 65535.0);
    SetObjectVolume(o, v, clearLevel, redraw, false);
}

double GetObjectVolumeDb(const PlayListEntry* o) {
    if (!o)
        return 0.0;
    if (o->ple_Volume == 0)
        return DBL_MIN;
    // The factor is 1/65535, the inverse of the scaling in SetObjectVolumeDb.
    return 20.0 * std::log10(o->ple_Volume * 1.5259021896696422e-05);
}

bool VolumeStepLevel(int32_t command, double* dB) {
    static const double kLevels[] = {20, 12, 6, 3, 0, -3, -6, -12, -20};
    // The nine command numbers are consecutive and in table order: 32810 is index 3, so +3 dB. A
    // new step needs its place in both.
    if (command < CMD_VOLUME_PLUS_20 || command > CMD_VOLUME_MINUS_20)
        return false;
    *dB = kLevels[command - CMD_VOLUME_PLUS_20];
    return true;
}

int32_t SetVolumeDbOfSelected(ProjektInfo* a, double dB) {
    if (!modelwalk::IsArrangement(a))
        return 0;
    int32_t set = 0;
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (IsObjectHighlighted(o) && modelwalk::IsKind(o, OBJ_KIND_AUDIO_FAMILY)) {
            // This call records no undo step of its own, so the whole selection shares the one
            // pushed after the loop. Objects already at the level count as set too.
            SetObjectVolumeDb(o, dB, false, true);
            ++set;
        }
    });
    if (set) {
        IncProjektChangeCount(a);
        RecordUndoStep(a);
    }
    return set;
}

int32_t SetVolumeStepOfSelected(ProjektInfo* a, int32_t command) {
    if (command == CMD_VOLUME_OTHER) {
        ShowMessage("Not yet implemented.", MB_OK);
        return 0;
    }
    double dB = 0;
    if (!VolumeStepLevel(command, &dB))
        return 0;
    return SetVolumeDbOfSelected(a, dB);
}
