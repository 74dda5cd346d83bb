// The value maps of the slider pages.
#include "easyfx/ZezaFx_Values.h"

#include "RuViCore/NumericHelpers.h"
#include "model/CursorStepping.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ViewServices.h"

#include <cmath>

namespace easyfx {

namespace {

// The sharpness row is addressed by kSharpen's id alone; the functions below handle kSoften along
// with it.
constexpr EffectParamId kSharpen = 26, kSoften = 19;
constexpr uint32_t kInterlaceInterpolation = 0x10u;

int32_t Round(double v) {
    return RoundToInt(v, 0.5);
}

bool IsOn(const PlayListEntry* object, EffectParamId id) {
    return IsObjectEffectActive(object, id, 0) != 0;
}

void Store(PlayListEntry* object, EffectParamId id, int32_t value) {
    SFXSetValue(object, id, value, 0);
}

// After a document toggle: redraw mark, dirty tracks and the video at the cursor.
bool FinishToggle(ProjektInfo* arrangement, PlayListEntry* object) {
    object->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(arrangement);
    DrawRealTimeBMPandAvi(arrangement, GetCursorPosition(arrangement), 0);
    return true;
}

} // namespace

// -32768 gives 0, 0 gives 50 and 32767 gives 100.
int32_t OptimisationPageValue(int32_t stored) {
    return Round((double(stored) + 32768.0) * 100.0 / 65535.0);
}

// 75 gives 49151.25 - 32768, rounded to 16383, which reads back as 75. There is no clamp, so the
// caller keeps the page value within 0..100.
int32_t OptimisationStoredValue(int32_t pageValue) {
    return Round(double(pageValue) * 655.35 - 32768.0);
}

// The larger of the two decides the side, and its strength, scaled to 0..50, is added to or taken
// from 50. Equal values give 50 whatever their height.
int32_t SharpnessPageValue(int32_t sharpen, int32_t soften) {
    const int32_t up = soften < sharpen ? Round((double(sharpen) + 32768.0) * 50.0 / 65535.0) : 0;
    const int32_t down = sharpen < soften ? Round((double(soften) + 32768.0) * 50.0 / 65535.0) : 0;
    return Round(double(up) + 50.0 - double(down));
}

// The side not in use goes to -32768: 60 gives sharpen 10 * 1310.7 - 32768 = -19661 with soften at
// -32768, and 50 puts both at -32768.
void SharpnessStoredValues(int32_t a, int32_t* sharpen, int32_t* soften) {
    *sharpen = a >= 51 ? Round((double(a) - 50.0) * 1310.7 - 32768.0) : -32768;
    *soften = a <= 49 ? Round((50.0 - double(a)) * 1310.7 - 32768.0) : -32768;
}

int32_t GetOptimisationValue(EffectParamId effect, PlayListEntry* object) {
    if (!object || !IsValidEffectParamId(effect))
        return 50;
    if (effect == kSharpen)
        return SharpnessPageValue(object->ple_FXValues[kSharpen], object->ple_FXValues[kSoften]);
    return OptimisationPageValue(object->ple_FXValues[effect]);
}

// Stores the value first, then brings the on/off state into line with it; a change in either one
// counts for the result.
bool SetOptimisationValue(EffectParamId effect, int32_t a, PlayListEntry* object) {
    if (!object || !IsValidEffectParamId(effect))
        return false;
    bool changed = false;
    if (effect == kSharpen) {
        int32_t sharpen = 0, soften = 0;
        SharpnessStoredValues(a, &sharpen, &soften);
        // Compared before the stores below overwrite the old values.
        changed = sharpen != object->ple_FXValues[kSharpen] || soften != object->ple_FXValues[kSoften];
        Store(object, kSharpen, sharpen);
        Store(object, kSoften, soften);
    } else {
        const int32_t v = OptimisationStoredValue(a);
        changed = v != object->ple_FXValues[effect];
        Store(object, effect, v);
    }
    // 50 is neutral, so the effect is switched off instead of staying on; for sharpness both
    // halves go off.
    if (a == 50) {
        if (IsOn(object, effect)) {
            SFXSetPassive(object, effect);
            changed = true;
        }
        if (effect == kSharpen && IsOn(object, kSoften)) {
            SFXSetPassive(object, kSoften);
            changed = true;
        }
        return changed;
    }
    EffectParamId target = effect;
    if (effect == kSharpen) {
        // The two halves exclude each other: below 50 soften goes on and sharpen off, above 50 the
        // reverse.
        const EffectParamId other = a < 50 ? kSharpen : kSoften;
        target = a < 50 ? kSoften : kSharpen;
        if (IsOn(object, other)) {
            SFXSetPassive(object, other);
            changed = true;
        }
    }
    if (!IsOn(object, target)) {
        SFXSetActive(object, target);
        changed = true;
    }
    return changed;
}

void ToggleOptimisationRow(EffectParamId effect, PlayListEntry* object) {
    if (!object || !IsValidEffectParamId(effect))
        return;
    if (effect != kSharpen) {
        if (IsOn(object, effect))
            SFXSetPassive(object, effect);
        else
            SFXSetActive(object, effect);
        return;
    }
    // One click switches both halves off if either was on. Otherwise the larger stored value
    // decides which goes on, and a tie goes to sharpen.
    if (IsOn(object, kSharpen) || IsOn(object, kSoften)) {
        SFXSetPassive(object, kSharpen);
        SFXSetPassive(object, kSoften);
        return;
    }
    const int32_t sharpen = object->ple_FXValues[kSharpen], soften = object->ple_FXValues[kSoften];
    SFXSetActive(object, sharpen < soften ? kSoften : kSharpen);
    // Two zeros would read as the neutral 50, so the defaults take their place.
    if (sharpen == 0 && soften == 0) {
        Store(object, kSharpen, GetSFXDefaultValue(kSharpen, 0));
        Store(object, kSoften, GetSFXDefaultValue(kSoften, 0));
    }
}

// Adding 0.5 and truncating rounds positive results to the nearest number but moves negative ones
// up: -7068 + 0.5 becomes -7067.
int32_t LinearMap(double x, double a, double b, double c, double d) {
    if (x < a || x > b || b == a)
        return -1;
    return static_cast<int32_t>(std::trunc(c + (x - a) * (d - c) / (b - a) + 0.5));
}

int32_t ApplyRangeToValue(int32_t p) {
    if (p <= 40)
        return LinearMap(p, 0, 40, -32768, -7068);
    return LinearMap(p, 40, 50, -7068, 32767);
}

// The limit is -7067 because ApplyRangeToValue(40) gives -7067, not -7068; that value takes the
// upper branch and comes back as 40.
int32_t ApplyRangeFromValue(int32_t v) {
    if (v < -7067)
        return LinearMap(v, -32768, -7068, 0, 40);
    return LinearMap(v, -7068, 32767, 40, 50);
}

// An unknown value gives 0, the same as the first entry's own value, so the loop need not test
// index 0.
int TonalRangeIndex(int32_t value) {
    for (int i = 3; i >= 1; --i)
        if (kTonalRangeValues[size_t(i)] == value)
            return i;
    return 0;
}

// Position 2 of kMoveEffects leaves just 34 of the family on; 0 or a position past the end leaves
// the whole family off.
template <size_t N>
void SelectStep(PlayListEntry* object, const std::array<EffectParamId, N>& family, long position) {
    if (!object)
        return;
    for (EffectParamId id : family)
        SFXSetPassive(object, id);
    if (position >= 1 && position <= long(N))
        SFXSetActive(object, family[size_t(position - 1)]);
}

template <size_t N>
long StepPosition(const PlayListEntry* object, const std::array<EffectParamId, N>& family) {
    long position = 0;
    for (size_t k = 0; k < N; ++k)
        if (object && IsOn(object, family[k]))
            position = long(k) + 1;
    return position;
}

// The header merely declares these templates, so a family of another size needs its own
// instantiation here.
template void SelectStep<4>(PlayListEntry*, const std::array<EffectParamId, 4>&, long);
template void SelectStep<3>(PlayListEntry*, const std::array<EffectParamId, 3>&, long);
template long StepPosition<4>(const PlayListEntry*, const std::array<EffectParamId, 4>&);
template long StepPosition<3>(const PlayListEntry*, const std::array<EffectParamId, 3>&);

bool ToggleInterlaceInterpolation(PlayListEntry* object) {
    if (!object)
        return false;
    InvalidatePLEBitmapCache(object, 2);
    object->ple_FXFlags ^= kInterlaceInterpolation;
    return true;
}

bool IsInterlaceInterpolationOn(const PlayListEntry* object) {
    return object && (object->ple_FXFlags & kInterlaceInterpolation) != 0;
}

// Without a current object the first call returns false, and the && keeps FinishToggle from
// running with a null.
bool ToggleInterlaceInterpolation(ProjektInfo* arrangement) {
    PlayListEntry* object = arrangement ? GetCurrentObject(arrangement) : nullptr;
    return ToggleInterlaceInterpolation(object) && FinishToggle(arrangement, object);
}

} // namespace easyfx
