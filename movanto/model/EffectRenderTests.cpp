// The render tests of an object and its opacity level.
#include "model/EffectRenderTests.h"

#include "RuViCore/NumericHelpers.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsGroups.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/SampleInfo.h"

#include <atomic>

namespace {

constexpr int32_t kVolumeFull = 0xFFFF;
constexpr int32_t kLevelFull = 32767;

// Reads a field that other threads may write. std::atomic_ref needs a non-const object, so the
// const is cast away, but nothing is stored here.
template <typename T> T Load(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}

// Exists and is no effect-library object (which never needs a render stage).
bool Renderable(const PlayListEntry* object) {
    // A null object gives false, so a caller that has passed this test may read the object's
    // fields. An object without a sample counts as renderable.
    return object && !(object->ple_Sample && (object->ple_Sample->si_Flags & SI_EFFECTLIB));
}

// A 16-bit value v in -32768..32767 counts as (v + 32768) / 65535, 32767 exactly as 1.0.
double Level16ToFactor(int32_t value) {
    // For example -32768 gives 0.0 and 0 gives 32768 / 65535, just above one half.
    return value == kLevelFull ? 1.0 : (static_cast<double>(value) + 32768.0) / 65535.0;
}

// Unlike the signed levels, the volume starts at 0: 0 gives 0.0, 32768 about 0.5 and 0xFFFF
// exactly 1.0.
double VolumeToFactor(int32_t volume) {
    return volume == kVolumeFull ? 1.0 : static_cast<double>(volume) / 65535.0;
}

// The curve code only reads here; its look-ups take a non-const object.
PlayListEntry* Mutable(const PlayListEntry* object) {
    return const_cast<PlayListEntry*>(object);
}

CEffFlags OneId(EffectParamId id) {
    return CEffFlags::FromFlagNumber(id);
}

// The set's members that are switched on in the bits, unless all of them are bypassed.
bool AnyOnAndNotAllBypassed(const PlayListEntry* object, const CEffFlags& bits, const CEffFlags& set,
                            uint32_t mode) {
    // One snapshot serves both tests, so a bit switched by another thread in between cannot make
    // them disagree. If the set and the bits share no member the result is false.
    const CEffFlags on = bits.AtomicLoad().And(set);
    return on.Any() && !AreAllBypassed(object, on, mode);
}

// True when at least one effect of the group is bypassed and is also switched on or has its curve
// on. It takes no mode, so the callers check SFX_MODE_BYPASS first.
bool IsBypassedAndSwitched(const PlayListEntry* object, const CEffFlags& group) {
    const CEffFlags bypassed = object->ple_FXBypass.AtomicLoad().And(group);
    return bypassed.Intersects(object->ple_FXActive.AtomicLoad()) ||
           bypassed.Intersects(object->ple_CurveActive.AtomicLoad());
}

} // namespace

bool HasActiveCurveInSet(const PlayListEntry* object, const ProjektInfo* arrangement, const CEffFlags& set,
                         uint32_t mode) {
    (void)arrangement;
    // The null test must come first, because the object is dereferenced to pass its curve bits.
    return Renderable(object) && AnyOnAndNotAllBypassed(object, object->ple_CurveActive, set, mode);
}

bool HasActiveEffectOrCurveInSet(const PlayListEntry* object, const ProjektInfo* arrangement,
                                 const CEffFlags& set, uint32_t mode) {
    if (!Renderable(object))
        return false;
    // The switched-on effects and the active curves are judged separately. A bypassed effect in
    // the set does not hide another member that is on and not bypassed.
    return AnyOnAndNotAllBypassed(object, object->ple_FXActive, set, mode) ||
           HasActiveCurveInSet(object, arrangement, set, mode);
}

bool IsEffectOrCurveActive(const PlayListEntry* object, const ProjektInfo* arrangement, EffectParamId id,
                           uint32_t mode) {
    // The id is checked before it is turned into a one-member set. Bypassing is settled here for
    // this id, so the set test below runs with SFX_MODE_BYPASS removed.
    if (!IsValidEffectParamId(id) || IsEffectBypassed(object, id, mode))
        return false;
    return HasActiveEffectOrCurveInSet(object, arrangement, OneId(id), mode & ~SFX_MODE_BYPASS);
}

bool IsCurveActiveForRender(const PlayListEntry* object, const ProjektInfo* arrangement, EffectParamId id,
                            uint32_t mode) {
    // Same steps as IsEffectOrCurveActive, but an effect that is on without an active curve does
    // not count.
    if (!IsValidEffectParamId(id) || IsEffectBypassed(object, id, mode))
        return false;
    return HasActiveCurveInSet(object, arrangement, OneId(id), mode & ~SFX_MODE_BYPASS);
}

bool IsRotationActive(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    return IsEffectOrCurveActive(object, arrangement, RFX_ROTATION_Z, mode);
}

bool IsRotationXYActive(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    return IsEffectOrCurveActive(object, arrangement, FX_ROTATION_X, mode) ||
           IsEffectOrCurveActive(object, arrangement, FX_ROTATION_Y, mode);
}

// Three sources are tried in turn: the 3D video effect, a curve on one of its parameters, and a
// rotation about X or Y.
bool IsPerspectiveActive(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    if (!Renderable(object))
        return false;
    if (IsObjectEffectActive(object, FX_3D_VIDEO_LEFT, mode))
        return true;
    // Walks the ids from LEFT to BOT by counting, so the parameters must stay consecutive in the
    // id list. The switch itself was only asked for the first id.
    for (EffectParamId id = FX_3D_VIDEO_LEFT; id <= FX_3D_VIDEO_BOT; ++id)
        if (IsRubberCurveActive(object, id, static_cast<int32_t>(mode)))
            return true;
    return IsRotationXYActive(object, arrangement, mode);
}

bool HasActiveSizeCurve(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    return HasActiveCurveInSet(object, arrangement, GetSizeEffects(), mode);
}

bool HasSplineSizeCurve(const PlayListEntry* object) {
    if (!Renderable(object))
        return false;
    // Looks at the curves themselves and not at ple_CurveActive, which is why a curve that is off
    // is found too. Parameters without a curve are skipped.
    for (EffectParamId id : kSizeEffectOrder) {
        const RubberCurve* curve = FindRubberCurve(Mutable(object), id, 0);
        if (curve && (LoadCurveFlags(curve) & RC_SPLINE))
            return true;
    }
    return false;
}

bool HasMovingGeometry(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    if (!Renderable(object))
        return false;
    // An active geometry curve is enough for any kind of object; only titles can also move without
    // one.
    if (HasActiveCurveInSet(object, arrangement, GetGeometryEffects(), mode))
        return true;
    if (!(object->ple_Sample && (object->ple_Sample->si_Flags & SI_TITLE)))
        return false;
    // Read once, so both axis tests below see the same motion bits. Each axis counts unless its
    // own position effect is bypassed; a title moving in X and Y with only X bypassed still moves.
    const uint32_t motion = Load(object->ple_TitleMotion);
    return ((motion & PLE_TITLE_MOVES_X) && !IsEffectBypassed(object, RFX_X_POSITION, mode)) ||
           ((motion & PLE_TITLE_MOVES_Y) && !IsEffectBypassed(object, RFX_Y_POSITION, mode));
}

bool HasMovingFrame(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    return HasMovingGeometry(object, arrangement, mode) ||
           HasActiveCurveInSet(object, arrangement, GetFrameEffects(), mode);
}

bool HasActiveDistortEffects(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    return HasActiveEffectOrCurveInSet(object, arrangement, GetDistortEffects(), mode);
}

bool HasActivePixelFilters(const PlayListEntry* object, const ProjektInfo* arrangement) {
    return HasActiveEffectOrCurveInSet(object, arrangement, GetPixelFilterEffects(), 0);
}

namespace {

// An edge's fade: the cross-fade established there, else the object's own fade from or to black
// (a fade at the start or end of a track, or through black across a gap).
int64_t FadeInLength(const PlayListEntry* object) {
    // An established cross-fade wins over the object's own offset. A negative offset becomes 0,
    // which means no fade at this edge. Lengths are 64 bits wide so that adding them to a position
    // cannot overflow.
    const int64_t cross = Load(object->ple_StartXFadeLen);
    return cross > 0 ? cross : std::max<int64_t>(0, Load(object->ple_StartOffset));
}
int64_t FadeOutLength(const PlayListEntry* object) {
    const int64_t cross = Load(object->ple_EndXFadeLen);
    return cross > 0 ? cross : std::max<int64_t>(0, Load(object->ple_EndOffset));
}

} // namespace

bool IsInTransitionFade(const PlayListEntry* object, int32_t position) {
    if (!Renderable(object))
        return false;
    // With start 1000, end 2000, fade-in 100 and fade-out 200 the fades cover 1000..1099 and
    // 1801..1999. A length of 0 makes its span empty, and at 1800 the fade-out factor would still
    // be 1.0.
    const int64_t p = position;
    const int64_t start = Load(object->ple_StartZeit);
    const int64_t end = Load(object->ple_EndZeit);
    const int64_t fadeIn = FadeInLength(object);
    const int64_t fadeOut = FadeOutLength(object);
    return (p >= start && p < start + fadeIn) || (p > end - fadeOut && p < end);
}

double GetTransitionFadeFactor(const PlayListEntry* object, int32_t position, uint32_t renderFlags,
                               int32_t* fadeIn) {
    // Set before the early return, so the caller gets a defined value on every path.
    if (fadeIn)
        *fadeIn = 1;
    if ((renderFlags & SFX_RENDER_NO_FADE) || !IsInTransitionFade(object, position))
        return 1.0;
    const int64_t p = position;
    const int64_t start = Load(object->ple_StartZeit);
    const int64_t end = Load(object->ple_EndZeit);
    const int64_t fadeInLen = FadeInLength(object);
    const int64_t fadeOutLen = FadeOutLength(object);
    // The fade-in is tested first and wins where the two spans overlap in a short object. With
    // start 1000 and length 100, position 1025 gives 0.25. The condition can only hold for a
    // length above 0, so the divisor is never 0.
    if (p >= start && p < start + fadeInLen)
        return static_cast<double>(p - start) / static_cast<double>(fadeInLen);
    // Runs down towards the end: with end 2000 and length 200, position 1950 gives 50 / 200 =
    // 0.25.
    if (p > end - fadeOutLen && p < end) {
        if (fadeIn)
            *fadeIn = 0;
        return static_cast<double>(end - p) / static_cast<double>(fadeOutLen);
    }
    // The times were loaded again after IsInTransitionFade, so a change made in between can put
    // the position outside both spans. It then counts as unfaded.
    return 1.0;
}

int32_t FactorToLevel256(double factor) {
    // The limits are applied after rounding: 0.25 gives 64, while 1.2 gives 307 and is cut to 256.
    const int32_t level = RoundToInt(factor * 256.0, 0.5);
    return level > 256 ? 256 : (level < 0 ? 0 : level);
}

int32_t GetTransitionFadeLevel256(const PlayListEntry* object, int32_t position, uint32_t renderFlags,
                                  int32_t* fadeIn) {
    return FactorToLevel256(GetTransitionFadeFactor(object, position, renderFlags, fadeIn));
}

bool IsTransitionFadeActive(const PlayListEntry* object, int32_t position, uint32_t renderFlags) {
    // Decided on the rounded level, so a fade that would not change the result is ignored. A
    // factor of 0.999 gives 255.74, rounds to 256 and counts as no fade.
    return GetTransitionFadeLevel256(object, position, renderFlags, nullptr) < 256;
}

// Multiplies the volume, the arrangement's level, the video level effect, its curve and the fade
// as factors, and rounds only once at the end. With volume 32768 and an effect value of 0, both
// about 0.5, the result is level 64.
int32_t GetObjectOpacityLevel256(const PlayListEntry* object, const ProjektInfo* arrangement,
                                 int32_t position, uint32_t renderFlags, uint32_t mode, int32_t* fadeIn) {
    if (fadeIn)
        *fadeIn = 1;
    // Without blending or with the opacity group bypassed the object is fully opaque, and the fade
    // is left out as well.
    if ((renderFlags & SFX_RENDER_NO_BLEND) || IsBypassGroupSet(object, FX_BYPASS_GROUP_OPACITY, mode))
        return 256;
    double f = 1.0;
    if (object && Load(object->ple_Volume) != kVolumeFull)
        f = VolumeToFactor(Load(object->ple_Volume));
    const int32_t level = GetArrangementVideoLevel(arrangement);
    if (arrangement && level != kLevelFull)
        f *= Level16ToFactor(level);
    if (object) {
        // The effect's value and its curve are separate factors: when both are active, both are
        // multiplied in. Only the curve depends on the position.
        if (IsObjectEffectActive(object, RFX_VIDEO_LEVEL, mode))
            f *= Level16ToFactor(LoadEffectValue(object, RFX_VIDEO_LEVEL));
        if (IsRubberCurveActive(object, RFX_VIDEO_LEVEL, static_cast<int32_t>(mode)))
            f *= Level16ToFactor(GetRubberValueAt(Mutable(object), position, RFX_VIDEO_LEVEL));
    }
    // *fadeIn can become 0 only through this call. In a fade-out whose level still rounds to 256
    // it therefore stays 1.
    if (IsTransitionFadeActive(object, position, renderFlags))
        f *= GetTransitionFadeFactor(object, position, renderFlags, fadeIn);
    return FactorToLevel256(f);
}

bool CanBlendObject(const PlayListEntry* object, uint32_t renderFlags) {
    // A self-keyed object is never blended, whatever its opacity.
    return !(renderFlags & SFX_RENDER_NO_BLEND) && Renderable(object) && !IsObjectSelfKeyed(object);
}

bool NeedsOpacity(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                  uint32_t renderFlags, uint32_t mode) {
    // Only an existing effect-library object is turned away. A null object goes on, since the
    // arrangement's level alone can call for opacity.
    if (object && !Renderable(object))
        return false;
    if (IsBypassGroupSet(object, FX_BYPASS_GROUP_OPACITY, mode))
        return false;
    // Asks for the same sources that GetObjectOpacityLevel256 multiplies. A new opacity factor has
    // to be added in both places, or the blend stage is skipped for it.
    return (object && Load(object->ple_Volume) != kVolumeFull) ||
           (arrangement && GetArrangementVideoLevel(arrangement) != kLevelFull) ||
           IsTransitionFadeActive(object, position, renderFlags) ||
           IsEffectOrCurveActive(object, arrangement, RFX_VIDEO_LEVEL, mode);
}

bool NeedsBlend(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                uint32_t renderFlags, uint32_t mode) {
    return CanBlendObject(object, renderFlags) &&
           NeedsOpacity(object, arrangement, position, renderFlags, mode);
}

bool NeedsAnimatedBlend(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                        uint32_t renderFlags, uint32_t mode) {
    // Only what changes with the position counts: the level curve and a fade. A constant volume or
    // arrangement level needs a blend but not an animated one.
    return CanBlendObject(object, renderFlags) &&
           (IsCurveActiveForRender(object, arrangement, RFX_VIDEO_LEVEL, mode) ||
            IsTransitionFadeActive(object, position, renderFlags));
}

bool NeedsFilterPass(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                     const CEffFlags& applied, uint32_t renderFlags, uint32_t mode) {
    if (!Renderable(object))
        return false;
    // Starts from the filters still to be done given those already applied. RFX_BLEND is taken out
    // because NeedsBlend answers for blending on its own terms.
    CEffFlags pending = GetPendingFilterEffects(applied, renderFlags);
    pending.Remove(OneId(RFX_BLEND));
    return HasActiveEffectOrCurveInSet(object, arrangement, pending, mode) ||
           NeedsBlend(object, arrangement, position, renderFlags, mode);
}

bool NeedsAnimatedFilterPass(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                             const CEffFlags& applied, uint32_t renderFlags, uint32_t mode) {
    if (!Renderable(object))
        return false;
    // Only curves count among the filters here; an effect that is merely switched on does not make
    // the pass animated.
    return HasActiveCurveInSet(object, arrangement, GetPendingFilterEffects(applied, renderFlags), 0) ||
           NeedsAnimatedBlend(object, arrangement, position, renderFlags, mode);
}

bool HasVideoFlag30(const PlayListEntry* object) {
    return Renderable(object) && (Load(object->ple_PictureFlags2) & 0x40000000u);
}

bool IsObjectOutputWide(const PlayListEntry* object) {
    if (!Renderable(object))
        return false;
    const uint32_t fxFlags = Load(object->ple_FXFlags);
    // The size is turned before the rectangle is computed, so the comparison sees the picture as
    // it is put out. A square result is not wide. The sides are subtracted in 64 bits to avoid
    // overflow.
    const SIZE size = SwapSizeForRotation(GetPLEOriginalSize(object), fxFlags & PLE_FX_ROTATION_MASK);
    const RECT rect = GetPLEOutputRect(object, fxFlags & ~PLE_FX_CROP_PICTURE, size);
    return static_cast<int64_t>(rect.right) - rect.left > static_cast<int64_t>(rect.bottom) - rect.top;
}

bool IsBypassAffectingCorrection(const PlayListEntry* object, const CEffFlags& applied, uint32_t objectFlags,
                                 uint32_t mode) {
    if (!(mode & SFX_MODE_BYPASS) || !Renderable(object))
        return false;
    // A bypass matters only where there is something to hide: correction needs bit 0x10 in
    // objectFlags, red eye must be among the applied effects, and the picture group must have a
    // picture stage. That last question is asked with mode 0, so the bypass itself does not answer
    // it.
    return (IsBypassGroupSet(object, FX_BYPASS_GROUP_CORRECTION, mode) && (objectFlags & 0x10u)) ||
           (IsEffectBypassed(object, FX_RED_EYE_FILTER, mode) && applied.IsSet(FX_RED_EYE_FILTER)) ||
           (IsBypassGroupSet(object, FX_BYPASS_GROUP_PICTURE, mode) && NeedsPictureStage(object, 0));
}

bool IsBypassAffectingFrame(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    (void)arrangement;
    if (!(mode & SFX_MODE_BYPASS) || !Renderable(object))
        return false;
    // A bypassed frame effect that is neither on nor driven by a curve changes nothing and gives
    // false.
    return IsBypassedAndSwitched(object, GetFrameEffects());
}

bool IsBypassAffectingFilters(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode) {
    (void)arrangement;
    if (!(mode & SFX_MODE_BYPASS) || !Renderable(object))
        return false;
    return IsBypassedAndSwitched(object, GetFilterEffects());
}

bool IsBypassAffectingOpacity(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                              uint32_t renderFlags, uint32_t mode) {
    if (!(mode & SFX_MODE_BYPASS) || !Renderable(object))
        return false;
    // With the bypass bit removed, the tests below tell what opacity would be needed if nothing
    // were bypassed. An object at full volume with no fade, level effect or curve, in an
    // arrangement at full level, thus gives false even with its opacity group bypassed.
    const uint32_t plain = mode & ~SFX_MODE_BYPASS;
    return (IsBypassGroupSet(object, FX_BYPASS_GROUP_OPACITY, mode) &&
            NeedsOpacity(object, arrangement, position, renderFlags, plain)) ||
           (IsEffectBypassed(object, RFX_VIDEO_LEVEL, mode) &&
            IsEffectOrCurveActive(object, arrangement, RFX_VIDEO_LEVEL, plain));
}
