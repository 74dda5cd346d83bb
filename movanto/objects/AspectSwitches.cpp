// Aspect switches of video objects and stereo track partners.
#include "objects/AspectSwitches.h"

#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/MediaVideoInfo.h"
#include "model/ObjectSearch.h"
#include "objects/ObjectsInternal.h"
#include "video/ObjectSizes.h"
#include "views/DocumentRoutines.h"

#include <cmath>

using namespace objects;

namespace {

constexpr double k16To9 = 16.0 / 9.0;
constexpr double k4To3 = 4.0 / 3.0;

// The current object when it plays a video wave project.
PlayListEntry* CurrentVideoObject(ProjektInfo* a) {
    if (!IsOpenArrangement(a))
        return nullptr;
    PlayListEntry* o = GetCurrentObject(a);
    if (!o || !o->ple_PI || o->ple_PI->pi_Type != PI_TYPE_WAVE || !modelwalk::IsKind(o, SI_VIDEO))
        return nullptr;
    return o;
}

double SourceAspect(const ProjektInfo* source) {
    return source->pi_AspectRatio > 0 ? source->pi_AspectRatio : GetSampleAspectRatio(source);
}

bool CropOn(const PlayListEntry* o) {
    return IsObjectEffectActive(o, FX_CROP, 0) != 0;
}

} // namespace

int IsVideo16To9(ProjektInfo* a) {
    PlayListEntry* o = CurrentVideoObject(a);
    return o && std::fabs(SourceAspect(o->ple_PI) - k16To9) < 1e-6 ? 1 : 0;
}

int IsCropTo16To9On(ProjektInfo* a) {
    PlayListEntry* o = CurrentVideoObject(a);
    return o && CropOn(o) ? 1 : 0;
}

void SetObjectCropRect(PlayListEntry* o, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!o)
        return;
    SIZE size{};
    GetPLEMediaSize(&size, o);
    const int32_t values[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
        StoreEffectValueQuietly(o, static_cast<EffectParamId>(FX_CROP + i), values[i]);
    if (left == 0 && top == 0 && right == size.cx && bottom == size.cy)
        SFXSetPassive(o, FX_CROP);
    else
        SFXSetActive(o, FX_CROP);
    o->ple_Flags |= PLE_CHANGED;
}

void ToggleVideo16To9(ProjektInfo* a) {
    PlayListEntry* o = CurrentVideoObject(a);
    if (!o)
        return;
    if (IsVideo16To9(a)) {
        o->ple_PI->pi_AspectRatio = k4To3;
    } else {
        if (IsCropTo16To9On(a))
            ToggleCropTo16To9(a);
        o->ple_PI->pi_AspectRatio = k16To9;
    }
    ObjectEffectsChanged(o, a);
}

void ToggleCropTo16To9(ProjektInfo* a) {
    PlayListEntry* o = CurrentVideoObject(a);
    if (!o)
        return;
    SIZE size{};
    GetPLEMediaSize(&size, o);
    const int32_t w = size.cx, h = size.cy;
    if (IsCropTo16To9On(a)) {
        SetObjectCropRect(o, 0, 0, w, h);
    } else if (TrackOf(a, o)) {
        if (IsVideo16To9(a))
            ToggleVideo16To9(a);
        const int32_t c = (h - w * 9 / 16) / 2;
        SetObjectCropRect(o, 0, c, w, h - c);
    }
    ObjectEffectsChanged(o, a);
}

SampleInfo* GetStereoPartnerTrack(SampleInfo* t) {
    if (!t)
        return nullptr;
    if (t->si_Flags & SI_RIGHT_TRACK)
        return modelwalk::PrevTrack(t);
    if (t->si_Flags & SI_LEFT_TRACK)
        return modelwalk::NextTrack(t);
    return nullptr;
}
