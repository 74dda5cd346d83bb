// CVideoEffects: defaults, copies, switches, the stored form "vdfx" and link ids.
#include "project/StoredVideoEffects.h"

#include "project/FileRecordLayouts.h"

#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/EffectParams.h"
#include "model/EffectPointsText.h"
#include "model/ModelWalk.h"
#include "model/RubberCurves.h"
#include "project/FileRecord.h"
#include "project/ProjectChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectWriter.h"
#include "RuViCore/CoreFile.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <unordered_set>

namespace {

// Stands first in the trace lines written here, followed by the source line number. It is a fixed
// tag, not the name of this source file.
const char kLoadSave[] = "LoadSave";
// Copied as one block into m_MixWords by the default constructor, so the order of the numbers is
// the order of the mix words. The array is sized by VIDEO_MIX_WORDS: if that constant grows and no
// numbers are added here, the new words start at 0.
const int32_t kMixDefaults[VIDEO_MIX_WORDS] = {255, 0,   255, 0,  255, 0, 30,  15, 90,
                                               80,  100, 70,  30, 0,   0, 100, 18, 15};
// The effect whose curve is never switched off here (video plug-in parameters).
constexpr int32_t kPluginCurveEffect = 109;

// Guards the public switches before an id is used as a bit number. Valid ids run from 0 to
// PLE_FX_COUNT - 1; any other id is logged with the calling operation's name and refused.
bool ValidEffect(int32_t effect, const char* operation) {
    if (effect >= 0 && effect < PLE_FX_COUNT)
        return true;
    TraceLog("%s(%ld) CVideoEffects::%s error: invalid effect ID(ListNumber) = %ld\n", kLoadSave, __LINE__,
             operation, effect);
    return false;
}

// Changes a copy and returns it, leaving the set passed in as it was. Calls can therefore be
// nested to change several bits in one assignment, as the version checks below do for 77 and 84.
CEffFlags WithBit(const CEffFlags& set, int32_t n, bool on) {
    CEffFlags out = set;
    if (on)
        out.AtomicSetBit(n);
    else
        out.AtomicClearBit(n);
    return out;
}

} // namespace

// The curve list needs its header set up before curves can be copied into it or freed from it, so
// this comes first. The other constructors either delegate here or repeat that step themselves.
CVideoEffects::CVideoEffects() {
    CountedListInit(&m_Curves);
    for (int32_t i = 0; i < PLE_FX_COUNT; ++i)
        m_Values[i] = GetSFXDefaultValue(i, 0);
    std::memcpy(m_MixWords, kMixDefaults, sizeof m_MixWords);
}

// Delegating first means that a null object still gives a complete record with the default values.
// The object's time factor is taken twice: as m_TimeStretch, which is stored and described, and as
// m_TimeFactor, which is only carried along in copies.
CVideoEffects::CVideoEffects(const PlayListEntry* o, uint32_t options) : CVideoEffects() {
    if (!o)
        return;
    m_MixFlags = o->ple_PictureFlags;
    m_Flags2 = o->ple_PictureFlags2;
    m_Flags3 = o->ple_PictureFlags3;
    m_Active = o->ple_FXActive;
    m_EffectWord = static_cast<int32_t>(o->ple_Words1[0]);
    m_Preprocessing = o->ple_FXFlags;
    std::memcpy(m_Values, o->ple_FXValues, sizeof m_Values);
    m_TimeStretch = o->ple_TimeFactor;
    m_FadeIn = o->ple_StartOffset;
    m_FadeOut = o->ple_EndOffset;
    m_RubberActive = o->ple_CurveActive;
    m_StartSample = o->ple_StartSample;
    m_EndSample = o->ple_EndSample;
    m_TimeFactor = o->ple_TimeFactor;
    // A null head marks a curve list that was never set up. The record's own list then stays
    // empty, as the default constructor left it.
    if (o->ple_CurveList.list.head)
        CopyAllCurvesToList(&m_Curves, &o->ple_CurveList);
    std::memcpy(m_MixWords, o->ple_VideoWords, sizeof m_MixWords);
    // Only this one option is taken over from the caller. FLAG_APPLY_ALL and
    // FLAG_RESET_EXISTING_OVERLAYS cannot be switched on through this constructor.
    m_Options |= options & FLAG_CURVES_IN_OBJECT_TIME;
    // Records "no mix effect" as a choice of its own, which AddToPLEVideoEffects then passes on
    // through the last row of its table. A caller that sets 0x10000000 prevents this marking, so
    // that a missing mix effect is not turned into such a choice.
    if (!HasMixEffect() && !(options & 0x10000000u))
        m_MixFlags |= VFX_NO_MIX_EFFECT;
}

// The list header is set up before CopyFrom, because CopyFrom copies curves into m_Curves and
// expects a usable list there.
CVideoEffects::CVideoEffects(const CVideoEffects& other) {
    CountedListInit(&m_Curves);
    CopyFrom(other);
}

// Without the self test, CopyFrom would hand the same curve list to CopyAllCurvesToList as both
// source and target.
CVideoEffects& CVideoEffects::operator=(const CVideoEffects& other) {
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// The record owns the curves in m_Curves. A list taken from an object or another record must
// therefore be copied, never shared, or its curves would be freed twice.
CVideoEffects::~CVideoEffects() {
    FreeAllCurvesInList(&m_Curves);
}

// Both the copy constructor and the assignment rely on this member by member copy. A new member
// has to be added here too, or copies will silently lack it.
void CVideoEffects::CopyFrom(const CVideoEffects& o) {
    m_MixFlags = o.m_MixFlags;
    m_Flags2 = o.m_Flags2;
    m_Flags3 = o.m_Flags3;
    m_Active = o.m_Active;
    m_EffectWord = o.m_EffectWord;
    m_Preprocessing = o.m_Preprocessing;
    std::memcpy(m_Values, o.m_Values, sizeof m_Values);
    m_FadeIn = o.m_FadeIn;
    m_FadeOut = o.m_FadeOut;
    m_RubberActive = o.m_RubberActive;
    m_PendingCurve = o.m_PendingCurve;
    CopyAllCurvesToList(&m_Curves, &o.m_Curves);
    m_StartSample = o.m_StartSample;
    m_EndSample = o.m_EndSample;
    m_TimeFactor = o.m_TimeFactor;
    m_TimeStretch = o.m_TimeStretch;
    m_Resample = o.m_Resample;
    std::memcpy(m_MixWords, o.m_MixWords, sizeof m_MixWords);
    m_Options = o.m_Options;
}

// The range test stands first, so an invalid id is logged and answered with false without being
// used as a bit number.
bool CVideoEffects::SFXCheckActive(int32_t effect) const {
    return ValidEffect(effect, "SFXCheckActive") && m_Active.IsSet(effect);
}

bool CVideoEffects::SFXSetActive(int32_t effect) {
    if (!ValidEffect(effect, "SFXSetActive"))
        return false;
    m_Active = WithBit(m_Active, effect, true);
    return true;
}

bool CVideoEffects::SFXSetPassive(int32_t effect) {
    if (!ValidEffect(effect, "SFXSetPassive"))
        return false;
    m_Active = WithBit(m_Active, effect, false);
    return true;
}

bool CVideoEffects::RFXCheckActive(int32_t effect) const {
    return ValidEffect(effect, "RFXCheckActive") && m_RubberActive.IsSet(effect);
}

// The result tells whether the id was valid, not whether the switch changed. For effect 109 the
// answer is true although its curve stays switched on.
bool CVideoEffects::RFXSetPassive(int32_t effect) {
    if (!ValidEffect(effect, "RFXSetPassive"))
        return false;
    if (effect != kPluginCurveEffect)
        m_RubberActive = WithBit(m_RubberActive, effect, false);
    return true;
}

// The mix effect choice is spread over two words, so both have to be tested. SetPLEVideoEffects
// bases its masks on this answer.
bool CVideoEffects::HasMixEffect() const {
    return (m_MixFlags & VFX_MIX_EFFECT_BITS) || (m_Flags3 & VFX_MIX_EFFECT_BITS3);
}

// The values must point to at least as many bytes as m_Values holds. Read the stored switches
// first: the conversion tests and changes m_Active, and a later ReadFileEffectFlags would
// overwrite what it switched.
void CVideoEffects::ReadFileEffectArray(const int32_t* values, int32_t kind, bool haveContext) {
    if (!values) {
        TraceLog(
            "%s(%ld) CVideoEffects::ReadFileEffectArray error: FileEffectArray pointer is NULL -> can't set "
            "anything\n",
            kLoadSave, __LINE__);
        return;
    }
    std::memcpy(m_Values, values, sizeof m_Values);
    ConvertLegacyEffectValues(m_Values, m_Active, kind, haveContext);
}

void ConvertLegacyEffectValues(int32_t* values, CEffFlags& active, int32_t kind, bool haveContext) {
    if (!values)
        return;
    // Moves an old value from slot 12 to effect 76 when bit 0x4 of slot 75 asks for it. With slot
    // 75 = 5 and slot 12 = 300, slot 76 becomes 300 and is switched on, while slot 12 becomes 0
    // and is switched off. The test of switch 76 keeps a second call from replacing the 300 with
    // the 0 now in slot 12.
    if ((values[75] & 0x4) && !active.IsSet(76)) {
        values[76] = values[12];
        values[12] = 0;
        active = WithBit(WithBit(active, 76, true), 12, false);
    }
    // Without the context the kind cannot be relied on, so only the rescaling below is skipped.
    // The move from slot 12 to 76 has already been done and stays.
    if (!haveContext) {
        TraceLog("%s(%ld) CVideoEffects::ReadFileEffectArray error: no version info -> bwds compatibility "
                 "conversions not possible\n",
                 kLoadSave, __LINE__);
        return;
    }
    // For these kinds the distance from -32768 shrinks to a tenth, in whole numbers: -32768 stays
    // as it is, 0 becomes 32768 / 10 - 32768 = -29492, and 32767 becomes -26215. Unlike the move
    // above, nothing marks this as done, so a second call would divide again.
    if (kind == 1 || kind == 2 || kind == 4 || kind == 8 || kind == 9)
        for (int32_t e : {8, 9, 10})
            values[e] = (values[e] + 32768) / 10 - 32768;
}

// Replaces the switches of the static effects only; those of the curves come from ReadFileObject.
void CVideoEffects::ReadFileEffectFlags(const CFileRecord* r) {
    if (!r) {
        TraceLog(
            "%s(%ld) CVideoEffects::ReadFileEffectFlags error: FileEffectFlags pointer is NULL -> can't set "
            "anything\n",
            kLoadSave, __LINE__);
        return;
    }
    const int32_t version = r->Get(fc::Version);
    // A record of version 0 is not asked for its fourth word of switches. The word already in
    // m_Active is kept in its place.
    m_Active = CEffFlags(r->Get(fc::Active, 0), r->Get(fc::Active, 1), r->Get(fc::Active, 2),
                         version != 0 ? r->Get(fc::Active, 3) : m_Active.Word(3));
    // Records older than version 2 never switch on effects 77 and 84, whatever their bits say.
    if (version < 2)
        m_Active = WithBit(WithBit(m_Active, 77, false), 84, false);
}

// Takes the object's own fields only. The effect values and static switches have their own readers
// above, and the curves themselves are not touched here.
void CVideoEffects::ReadFileObject(const CFileRecord* r, int32_t kind) {
    if (!r) {
        TraceLog(
            "%s(%ld) CVideoEffects::ReadFileObject error: FileObject pointer is NULL -> can't set anything\n",
            kLoadSave, __LINE__);
        return;
    }
    m_EffectWord = r->Get(fo::EffectWord);
    // Clamping stops a large stored offset from wrapping: 3000000000 becomes 2147483647 instead of
    // a negative number, and SetPLEVideoEffects treats negative fades as not set.
    m_FadeIn = static_cast<int32_t>(std::clamp<int64_t>(r->Get(fo::StartOffset), INT32_MIN, INT32_MAX));
    m_FadeOut = static_cast<int32_t>(std::clamp<int64_t>(r->Get(fo::EndOffset), INT32_MIN, INT32_MAX));
    m_RubberActive = CEffFlags(r->Get(fo::CurveActive, 0), r->Get(fo::CurveActive, 1),
                               r->Get(fo::CurveActive, 2), r->Get(fo::CurveActive, 3));
    // For these kinds the stored curve switches are ignored and every curve counts as switched
    // off.
    if (kind == 2 || kind == 3 || kind == 11)
        m_RubberActive = CEffFlags();
    m_StartSample = r->Get(fo::StartSample);
    m_EndSample = r->Get(fo::EndSample);
    // The comparison is false for zero, negative numbers and NaN alike. The record then keeps the
    // factor it had.
    const float factor = r->Get(fo::TimeFactor);
    if (factor > 0.0f)
        m_TimeFactor = factor;
}

// Overwrites the object's effects with this record, including switching off what is off here.
// AddToPLEVideoEffects is the merging counterpart, which leaves the object's other effects in
// place. Neither touches the object's samples or time factor.
void CVideoEffects::SetPLEVideoEffects(PlayListEntry* o, bool log) const {
    if (!o)
        return;
    if (log)
        TraceLog("%s(%ld) CVideoEffects::SetPLEVideoEffects info - effects set before:\n", kLoadSave,
                 __LINE__);
    const bool mix = HasMixEffect();
    // With a mix effect in the record, the whole group of mix bits is replaced, so the object's
    // old choice disappears. Without one, only bits 0x80000000 and 0x8000 are taken and the object
    // keeps its mix effect. If the object has 0x40000001 and the record's mix effect is 0x800, the
    // result is 0x801; for a record without a mix effect it stays 0x40000001.
    const uint32_t m = mix ? 0xE600FC00u : 0x80008000u;
    const uint32_t m3 = mix ? 0x3000u : 0u;
    o->ple_PictureFlags = (o->ple_PictureFlags & ~m) | (m_MixFlags & m);
    o->ple_PictureFlags2 = (o->ple_PictureFlags2 & ~0x2000u) | (m_Flags2 & 0x2000u);
    o->ple_PictureFlags3 = (o->ple_PictureFlags3 & ~m3) | (m_Flags3 & m3);
    o->ple_FXActive = m_Active;
    o->ple_Words1[0] = static_cast<uint32_t>(m_EffectWord);
    o->ple_FXFlags = m_Preprocessing;
    std::memcpy(o->ple_FXValues, m_Values, sizeof m_Values);
    // A negative fade means "not set" and leaves the object's offset alone, while 0 is written and
    // removes the fade. AddToPLEVideoEffects differs here: it also skips 0.
    if (m_FadeIn >= 0)
        o->ple_StartOffset = m_FadeIn;
    if (m_FadeOut >= 0)
        o->ple_EndOffset = m_FadeOut;
    o->ple_CurveActive = m_RubberActive;
    // An object that never had curves may carry a list with a null head, which must be set up
    // before curves are copied into it.
    if (!o->ple_CurveList.list.head)
        CountedListInit(&o->ple_CurveList);
    CopyAllCurvesToList(&o->ple_CurveList, &m_Curves);
    std::memcpy(o->ple_VideoWords, m_MixWords, sizeof m_MixWords);
    o->ple_Flags |= PLE_CHANGED;
    if (log)
        TraceLog("%s(%ld) CVideoEffects::SetPLEVideoEffects info - effects set after:\n", kLoadSave,
                 __LINE__);
}

// Merges the record into the object: what is switched on here is added, what is off here leaves
// the object as it is. With FLAG_APPLY_ALL the work goes to SetPLEVideoEffects instead and nothing
// is merged.
void CVideoEffects::AddToPLEVideoEffects(PlayListEntry* o) const {
    if (!o)
        return;
    if (m_Options & FLAG_RESET_EXISTING_OVERLAYS)
        TraceLog(
            "%s(%ld) CVideoEffects::AddToPLEVideoEffects info - FLAG_RESET_EXISTING_OVERLAYS set -> calling "
            "RemoveAllSlavePLEs\n",
            kLoadSave, __LINE__);
    if (m_Options & FLAG_APPLY_ALL) {
        TraceLog("%s(%ld) CVideoEffects::AddToPLEVideoEffects info - FLAG_APPLY_ALL set -> calling "
                 "CVideoEffects::SetPLEVideoEffects\n",
                 kLoadSave, __LINE__);
        SetPLEVideoEffects(o, true);
        return;
    }
    TraceLog("%s(%ld) CVideoEffects::AddToPLEVideoEffects info - effects set before:\n", kLoadSave, __LINE__);
    struct Companions {
        int32_t effect;
        int32_t first, count;
    };
    // Some effects keep further parameters in other slots, which have to travel with them even
    // when those slots are not switched on. Each row gives the effect, the first extra slot and
    // their number: {86, 87, 3} copies slots 87, 88 and 89 along with effect 86.
    static const Companions kCompanions[] = {{76, 75, 1}, {79, 78, 1}, {86, 87, 3}, {101, 102, 3}};
    for (int32_t e = 0; e < PLE_FX_COUNT; ++e) {
        // Effect 84 is never merged, even when it is switched on in the record. It reaches an
        // object only through the full copy in SetPLEVideoEffects.
        if (e == 84 || !m_Active.IsSet(e))
            continue;
        o->ple_FXActive.AtomicSetBit(e);
        o->ple_FXValues[e] = m_Values[e];
        for (const Companions& c : kCompanions)
            if (c.effect == e)
                for (int32_t i = 0; i < c.count; ++i)
                    o->ple_FXValues[c.first + i] = m_Values[c.first + i];
    }
    o->ple_Words1[0] = static_cast<uint32_t>(m_EffectWord);
    // Bits are only added in these two lines. A record without grey scale does not remove it from
    // an object that has it.
    o->ple_PictureFlags |= m_MixFlags & 0x80008000u; // grey scale, font smoothing
    o->ple_PictureFlags2 |= m_Flags2 & 0x2000u;      // RGB modifier
    // The rotation is a number from 0 to 3 and not a set of independent bits, so the old one is
    // cleared first. Adding 2 (180 degrees) to an existing 1 (90 degrees) would otherwise give 3,
    // which is 270 degrees.
    if (m_Preprocessing & PLE_FX_ROTATION_MASK)
        o->ple_FXFlags = (o->ple_FXFlags & ~PLE_FX_ROTATION_MASK) | (m_Preprocessing & PLE_FX_ROTATION_MASK);
    o->ple_FXFlags |= m_Preprocessing & 0x10u; // deinterlace
    // The crop flag has no meaning without its four values, so slots 86 to 89 are copied with it
    // whether or not these effects are switched on.
    if (m_Preprocessing & PLE_FX_CROP_PICTURE) {
        o->ple_FXFlags |= PLE_FX_CROP_PICTURE;
        for (int32_t e = 86; e <= 89; ++e)
            o->ple_FXValues[e] = m_Values[e];
    }
    if (m_FadeIn > 0)
        o->ple_StartOffset = m_FadeIn;
    if (m_FadeOut > 0)
        o->ple_EndOffset = m_FadeOut;
    if (!o->ple_CurveList.list.head)
        CountedListInit(&o->ple_CurveList);
    // The object's curve switch is set only after the copy was added. A failed copy thus leaves no
    // newly switched on effect without its curve.
    for (RubberCurve* c = CountedListFirst<RubberCurve>(m_Curves); c; c = CountedListNext(c))
        if (m_RubberActive.IsSet(c->rc_EffectId) && AddCurveCopyToList(&o->ple_CurveList, c))
            o->ple_CurveActive.AtomicSetBit(c->rc_EffectId);
    // One mix effect, by priority.
    struct Mix {
        int32_t word;
        uint32_t flag;
    };
    // The first row whose bit is set wins and the rest are ignored: with m_MixFlags 0x40000800,
    // only 0x40000000 is applied. Word 0 stands for m_MixFlags and word 2 for m_Flags3. The "no
    // mix effect" row is last, so it counts only when no other bit is set. MixEffectName holds the
    // same order and has to be changed together with this table.
    static const Mix kMixes[] = {{0, 0x40000000u}, {2, 0x1000u},     {2, 0x2000u},          {0, 0x2000000u},
                                 {0, 0x800u},      {0, 0x20000000u}, {0, 0x4000u},          {0, 0x2000u},
                                 {0, 0x1000u},     {0, 0x400u},      {0, VFX_NO_MIX_EFFECT}};
    for (const Mix& m : kMixes) {
        const uint32_t have = m.word == 0 ? m_MixFlags : m_Flags3;
        if (!(have & m.flag))
            continue;
        uint32_t flag = m.flag;
        // The mix words go over only when SetVideoMixFlag accepts the flag. If it refuses, the
        // loop still ends, and no effect of lower priority is tried in its place.
        if (SetVideoMixFlag(o->ple_PictureFlags, o->ple_PictureFlags2, o->ple_PictureFlags3, m.word, flag))
            std::memcpy(o->ple_VideoWords, m_MixWords, sizeof m_MixWords);
        break;
    }
    o->ple_Flags |= PLE_CHANGED;
    TraceLog("%s(%ld) CVideoEffects::AddToPLEVideoEffects info - effects set after:\n", kLoadSave, __LINE__);
}

// Carries a change of settings from old to now into an object that received old earlier. A part is
// replaced where the object still agrees with old, so that later changes by hand survive. Only the
// arguments are used, not this record's own members.
void CVideoEffects::ApplyChangedVideoEffects(PlayListEntry* o, const CVideoEffects& now,
                                             const CVideoEffects& old) {
    if (!o)
        return;
    for (int32_t e = 0; e < PLE_FX_COUNT; ++e) {
        // The effect must have been on in old and still be on in the object. One switched off by
        // hand is not brought back, and one that is on only in now is not added here.
        if (!old.m_Active.IsSet(e) || !o->ple_FXActive.IsSet(e))
            continue;
        // Example: old value 100 and object value 120 means a change by hand, so 120 stays.
        // Effects 92 to 94 are exempt from this test and take the new value in any case.
        if (o->ple_FXValues[e] != old.m_Values[e] && !(e >= 92 && e <= 94))
            continue; // changed by hand since: left alone
        if (!now.m_Active.IsSet(e))
            o->ple_FXActive.AtomicClearBit(e);
        o->ple_FXValues[e] = now.m_Values[e];
    }
    if (static_cast<int32_t>(o->ple_Words1[0]) == old.m_EffectWord)
        o->ple_Words1[0] = static_cast<uint32_t>(now.m_EffectWord);
    // Single bits: taken from the new record where the object still has the old state.
    auto takeBits = [](uint32_t& word, uint32_t mask, uint32_t oldWord, uint32_t newWord) {
        // Only the bits under the mask are compared, so other differences in the word do not
        // matter. With mask 0x10 set in both old and object and clear in now, the bit is cleared;
        // if the object had already lost it, the object stays as it is.
        if ((word & mask) == (oldWord & mask))
            word = (word & ~mask) | (newWord & mask);
    };
    takeBits(o->ple_PictureFlags, 0x8000u, old.m_MixFlags, now.m_MixFlags);
    takeBits(o->ple_PictureFlags, 0x80000000u, old.m_MixFlags, now.m_MixFlags);
    takeBits(o->ple_PictureFlags2, 0x2000u, old.m_Flags2, now.m_Flags2);
    takeBits(o->ple_FXFlags, PLE_FX_ROTATION_MASK, old.m_Preprocessing, now.m_Preprocessing);
    takeBits(o->ple_FXFlags, 0x10u, old.m_Preprocessing, now.m_Preprocessing);
    // The crop flag and its four values are treated as one unit. If one of them differs from old,
    // this step leaves all five alone, so that no crop is mixed from two settings.
    bool cropSame = (o->ple_FXFlags & PLE_FX_CROP_PICTURE) == (old.m_Preprocessing & PLE_FX_CROP_PICTURE);
    for (int32_t e = 86; e <= 89 && cropSame; ++e)
        cropSame = o->ple_FXValues[e] == old.m_Values[e];
    if (cropSame) {
        takeBits(o->ple_FXFlags, PLE_FX_CROP_PICTURE, old.m_Preprocessing, now.m_Preprocessing);
        for (int32_t e = 86; e <= 89; ++e)
            o->ple_FXValues[e] = now.m_Values[e];
    }
    // The fade follows only if the object still has the old length. A negative new length means
    // "not set" and is not written.
    if (o->ple_StartOffset == old.m_FadeIn && now.m_FadeIn >= 0)
        o->ple_StartOffset = now.m_FadeIn;
    if (o->ple_EndOffset == old.m_FadeOut && now.m_FadeOut >= 0)
        o->ple_EndOffset = now.m_FadeOut;
    if (!o->ple_CurveList.list.head)
        CountedListInit(&o->ple_CurveList);
    for (int32_t e = 0; e < PLE_FX_COUNT; ++e) {
        // For curves only the switches are compared. Unlike the static values above, the curve
        // points are not checked for changes by hand.
        if (!old.m_RubberActive.IsSet(e) || !o->ple_CurveActive.IsSet(e))
            continue;
        if (!now.m_RubberActive.IsSet(e) && e != kPluginCurveEffect)
            o->ple_CurveActive.AtomicClearBit(e);
        // When now has no curve for this effect, the object's curve stays in its list, even if its
        // switch was cleared just before. The cast is needed because FindCurveInList takes a list
        // that is not const.
        if (FindCurveInList(const_cast<TCountedList*>(&now.m_Curves), e, 0))
            CopyCurveByIdToList(&o->ple_CurveList, &now.m_Curves, e);
    }
    o->ple_Flags |= PLE_CHANGED;
}

// Effects 6 to 10 count whether they are set as a fixed value or driven by a curve. Only the
// switches are looked at, not whether the value differs from its default.
int CVideoEffects::HasGeometryEffect() const {
    for (int32_t e = 6; e <= 10; ++e)
        if (m_Active.IsSet(e) || m_RubberActive.IsSet(e))
            return 1;
    return 0;
}

// The ids are collected first and removed in a second loop, because removing a curve during the
// walk would take away the node from which the next one is reached.
void CVideoEffects::DropInactiveCurves() {
    std::vector<int32_t> drop;
    for (RubberCurve* c = CountedListFirst<RubberCurve>(m_Curves); c; c = CountedListNext(c))
        if (!m_RubberActive.IsSet(c->rc_EffectId))
            drop.push_back(c->rc_EffectId);
    for (int32_t id : drop)
        RemoveCurveFromList(&m_Curves, id);
}

// The loops below count by the stored fields but index the member arrays. The assertion stops the
// build if the two sizes ever differ, which would otherwise read or write past an array.
static_assert(vd::MixWords.count == VIDEO_MIX_WORDS && vd::Values.count == PLE_FX_COUNT);

// Start and end sample, m_TimeFactor, m_Resample and m_Options are not stored, so they do not
// survive saving and loading. A field added here also needs its line in ApplyVdsiRecord. Read uses
// this function too, to fill a record before loading over it.
void BuildVdsiRecord(const CVideoEffects& e, CFileRecord& r) {
    r.Put(vd::Version, 1);
    r.Put(vd::CurveCount, e.m_Curves.count);
    r.Put(vd::MixFlags, e.m_MixFlags);
    r.Put(vd::Flags2, e.m_Flags2);
    r.Put(vd::Flags3, e.m_Flags3);
    r.Put(vd::EffectWord, e.m_EffectWord);
    r.Put(vd::Preprocessing, e.m_Preprocessing);
    r.Put(vd::FadeIn, e.m_FadeIn);
    r.Put(vd::FadeOut, e.m_FadeOut);
    r.Put(vd::PendingCurve, e.m_PendingCurve);
    r.Put(vd::TimeStretch, e.m_TimeStretch);
    for (uint32_t i = 0; i < vd::MixWords.count; ++i)
        r.Put(vd::MixWords, i, e.m_MixWords[i]);
    for (uint32_t i = 0; i < vd::Active.count; ++i) {
        r.Put(vd::Active, i, e.m_Active.Word(static_cast<int>(i)));
        r.Put(vd::RubberActive, i, e.m_RubberActive.Word(static_cast<int>(i)));
    }
    for (uint32_t i = 0; i < vd::Values.count; ++i)
        r.Put(vd::Values, i, e.m_Values[i]);
}

// The version and the curve count are not looked at. The curves come from chunks of their own,
// which Read handles separately.
void ApplyVdsiRecord(CVideoEffects& e, const CFileRecord& r) {
    e.m_MixFlags = r.Get(vd::MixFlags);
    e.m_Flags2 = r.Get(vd::Flags2);
    e.m_Flags3 = r.Get(vd::Flags3);
    e.m_EffectWord = r.Get(vd::EffectWord);
    e.m_Preprocessing = r.Get(vd::Preprocessing);
    e.m_FadeIn = r.Get(vd::FadeIn);
    e.m_FadeOut = r.Get(vd::FadeOut);
    e.m_PendingCurve = r.Get(vd::PendingCurve);
    e.m_TimeStretch = r.Get(vd::TimeStretch);
    for (uint32_t i = 0; i < vd::MixWords.count; ++i)
        e.m_MixWords[i] = r.Get(vd::MixWords, i);
    e.m_Active =
        CEffFlags(r.Get(vd::Active, 0), r.Get(vd::Active, 1), r.Get(vd::Active, 2), r.Get(vd::Active, 3));
    e.m_RubberActive = CEffFlags(r.Get(vd::RubberActive, 0), r.Get(vd::RubberActive, 1),
                                 r.Get(vd::RubberActive, 2), r.Get(vd::RubberActive, 3));
    for (uint32_t i = 0; i < vd::Values.count; ++i)
        e.m_Values[i] = r.Get(vd::Values, i);
}

// Writes one list holding the fixed record first and then the curve chunks. Returns 1 only if
// everything, including the closing, succeeded.
int CVideoEffects::Write(HMMIO file, const char* fileName) const {
    MMCKINFO list = {};
    if (!OpenListChunk(file, &list, CKID_vdfx))
        return 0;
    CFileRecord r(FILE_VDSI_SIZE);
    BuildVdsiRecord(*this, r);
    const int ok = WriteWholeChunk(file, CKID_vdsi, r.Data(), FILE_VDSI_SIZE, fileName) &&
                   WriteCurveListChunks(file, &m_Curves, fileName);
    // The list is closed even after a failed write, and that failure is still reported through ok.
    const int closed = CloseChunk(file, &list);
    return ok && closed ? 1 : 0;
}

int CVideoEffects::Read(HMMIO file, const MMCKINFO* list, const char* fileName) {
    if (!file || !list)
        return 0;
    // The data of a list chunk starts with its four-byte type, and the first chunk inside follows
    // it: a data offset of 100 gives 104. The sum is done in 64 bits so that it cannot wrap for
    // offsets near the 32-bit limit.
    const int64_t start = static_cast<int64_t>(list->dwDataOffset) + 4;
    if (win32::MmioSeek64(file, start, SEEK_SET) != start)
        return 0;
    // The old curves go before anything is read, so the new ones do not pile up on them. If
    // reading fails later, they are not restored, and the record keeps whatever had been taken up
    // to then.
    FreeAllCurvesInList(&m_Curves);
    // Declared outside the loop so that its value carries over from one curve chunk to the next.
    RubberCurve* current = nullptr;
    for (;;) {
        MMCKINFO sub = {};
        const MMRESULT r = mmioDescend(file, &sub, list, 0);
        // Running out of chunks is the normal end and counts as success, so an empty list is
        // accepted too. Any other error from the descent is a failure.
        if (r == MMIOERR_CHUNKNOTFOUND)
            return 1;
        if (r != MMSYSERR_NOERROR)
            return 0;
        bool ok = true;
        if (sub.ckid == CKID_vdsi) {
            CFileRecord rec(FILE_VDSI_SIZE);
            // The record is filled with the present values before the stored bytes go over it. If
            // the chunk in the file is shorter than FILE_VDSI_SIZE, the fields past its end keep
            // their current values instead of becoming garbage or zero.
            BuildVdsiRecord(*this, rec);
            // A longer chunk is read only up to the known size; the ascend below then skips the
            // rest. A chunk of size 0 changes nothing and is no error.
            const int32_t want = static_cast<int32_t>(std::min<uint32_t>(sub.cksize, FILE_VDSI_SIZE));
            ok = want == 0 || CoreFileRead(file, rec.Data(), want, fileName, 1) == want;
            if (ok)
                ApplyVdsiRecord(*this, rec);
        } else if (sub.ckid == CKID_orul || sub.ckid == CKID_orup) {
            ok = ReadCurveChunk(file, sub, &m_Curves, &current, nullptr, fileName);
        }
        // Ascending moves to the end of the chunk however much of it was read. Chunks with an
        // unknown id are skipped this way, with ok still true.
        if (!ok || mmioAscend(file, &sub, 0) != MMSYSERR_NOERROR)
            return 0;
    }
}

// Counts how often each id occurs and leaves the search to the overload below. Duplicates in the
// list do no harm.
int32_t NewLinkIdFrom(int64_t start, const std::vector<int32_t>& used) {
    std::unordered_map<int32_t, int32_t> uses;
    for (int32_t id : used)
        ++uses[id];
    return NewLinkIdFrom(start, uses);
}

int32_t NewLinkIdFrom(int64_t start, const std::unordered_map<int32_t, int32_t>& uses) {
    // An id whose count has dropped to 0 is free again, so a caller that keeps its own counts need
    // not erase the entry.
    const auto taken = [&](int32_t id) {
        const auto it = uses.find(id);
        return it != uses.end() && it->second > 0;
    };
    // Ids are positive, because 0 means "not linked". A start of 0 or below becomes 1, and one
    // beyond the 32-bit range becomes 2147483647.
    int64_t id = std::clamp<int64_t>(start, 1, INT32_MAX);
    // Past 2147483647 the count goes on from 1; at most every taken id plus one is tried.
    for (size_t tries = 0; tries <= uses.size(); ++tries) {
        if (!taken(static_cast<int32_t>(id)))
            return static_cast<int32_t>(id);
        // Example: starting at 2147483647 with just that id taken, the second try is 1, which is
        // free and returned.
        id = id == INT32_MAX ? 1 : id + 1;
    }
    return 0;
}

// Gathers the ids of all objects in all arrangements that the walk reaches, so the new id is
// unique across them and not just within one. The search starts at the current time in seconds,
// and NewLinkIdFrom steps on from there if that id is taken.
int32_t NewLinkId() {
    std::vector<int32_t> used;
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (o->ple_LinkId)
                    used.push_back(o->ple_LinkId);
    return NewLinkIdFrom(static_cast<int64_t>(std::time(nullptr)), used);
}

// The entries must not be null. If no id can be had, 0 is returned and the objects keep their old
// links.
int32_t AssignNewLinkId(const std::vector<PlayListEntry*>& objects, PlayListEntry* master) {
    if (objects.empty())
        return 0;
    const int32_t id = NewLinkId();
    if (!id)
        return 0;
    // A master that is null or not in the list is replaced by the first object, so the new group
    // always has one marked with 1 in its first link word.
    if (std::find(objects.begin(), objects.end(), master) == objects.end())
        master = objects.front();
    for (PlayListEntry* o : objects) {
        o->ple_LinkId = id;
        o->ple_LinkWords[0] = o == master ? 1 : 0;
    }
    return id;
}

// Gives a whole link group a new id, in every arrangement where it occurs. The old id is still in
// use while the new one is searched, so the two cannot be equal. The link words are left alone, so
// the master mark stays where it was.
int32_t RenumberLinkId(int32_t id) {
    if (!id)
        return 0;
    std::vector<PlayListEntry*> carriers;
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
        for (PlayListEntry* o : CollectLinkedObjects(p, id))
            carriers.push_back(o);
    const int32_t fresh = carriers.empty() ? 0 : NewLinkId();
    // Without a new id the loop runs over an empty list, so the objects keep their old id and 0 is
    // returned.
    for (PlayListEntry* o : fresh ? carriers : std::vector<PlayListEntry*>())
        o->ple_LinkId = fresh;
    return fresh;
}

std::vector<PlayListEntry*> CollectLinkedObjects(ProjektInfo* arrangement, int32_t id) {
    std::vector<PlayListEntry*> out;
    // Id 0 is refused because it would match every object that is not linked at all.
    if (!arrangement || !id)
        return out;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_LinkId == id)
                out.push_back(o);
    return out;
}

// ---- Legacy "oeff" record -------------------------------------------------------------------

VideoMonitorSize GetVideoMonitorSize() {
    // These are the pixel sizes of the primary monitor of the machine that loads the project, and
    // the old positions are converted against them.
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

namespace {

// Limits a 64-bit result to the 32-bit range instead of letting it wrap.
int32_t ToEffectValue(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A coordinate in per mille as an effect value from -32768 over the monitor's extent.
int32_t PositionValue(int64_t extent, int64_t perMille) {
    // The extent must not be 0. The pixel position is cut to a whole number first and then scaled:
    // with extent 1920, 0 per mille gives -32768, 500 gives 960 * 65535 / 1920 - 32768 = -1, and
    // 1000 gives 32767.
    return ToEffectValue(extent * perMille / 1000 * 65535 / extent - 32768);
}

} // namespace

void ConvertLegacyPosition(const CFileRecord& r, VideoMonitorSize monitor, CEffFlags& active,
                           int32_t* values) {
    // A monitor size that is not positive would lead to a division by zero in PositionValue, so
    // nothing is converted then.
    if (!values || monitor.width <= 0 || monitor.height <= 0)
        return;
    const int64_t W = monitor.width, H = monitor.height;
    const int64_t x = r.Get(fe::Position, 0), y = r.Get(fe::Position, 1), w = r.Get(fe::Position, 2),
                  h = r.Get(fe::Position, 3);
    // Storing a value and switching its effect on belong together. Coordinates of -1 count as not
    // stored and leave both their value and their switch as they were.
    auto set = [&](int32_t effect, int32_t value) {
        values[effect] = value;
        active.AtomicSetBit(effect);
    };
    if (x != -1)
        set(9, PositionValue(W, x));
    if (y != -1)
        set(10, PositionValue(H, y));
    // The pixel position is needed for the size even when it was not stored; the full extent then
    // takes its place.
    const int64_t X = x == -1 ? W : W * x / 1000;
    const int64_t Y = y == -1 ? H : H * y / 1000;
    // Example with W = 1920, x = 0 and w = 500: (960 + 0) * 65535 / 1920 - 32768 = -1. A stored x
    // of -1000 makes X equal to -W, and the test keeps that from dividing by zero.
    if (w != -1 && X + W != 0)
        set(6, ToEffectValue((W * w / 1000 + X) * 65535 / (X + W) - 32768));
    // The height runs the other way round: with H = 1080 and y = 0, h = 1000 gives -32768 and h =
    // 0 gives 32767.
    if (h != -1 && Y + H != 0)
        set(7, ToEffectValue((H - H * h / 1000) * 65535 / (Y + H) - 32768));
}

void TakeStoredEffectValues(const CFileRecord& r, CEffFlags& active, int32_t* values) {
    // These slots are cleared whether or not their effects are switched on, and the switches
    // themselves stay. None of them is among the slots that the position conversion writes (6, 7,
    // 9 and 10).
    for (int32_t e : {11, 12, 13, 14, 15, 19, 23, 24, 25, 26, 27})
        values[e] = 0;
    ConvertLegacyPosition(r, GetVideoMonitorSize(), active, values);
    // Only the crop values are set here, not the switches of the effects in those slots.
    for (uint32_t i = 0; i < fe::Crop.count; ++i)
        values[fe::kCropFirstEffect + i] = r.Get(fe::Crop, i);
}

void CVideoEffects::ReadFileEffects(const CFileRecord* r, int32_t) {
    // A record shorter than the full layout is refused as a whole, before any field is read, and
    // this record stays unchanged.
    if (!r || r->Size() < FILE_EFFECTS_SIZE)
        return;
    const int32_t version = r->Get(fe::Version);
    m_MixFlags = r->Get(fe::MixFlags);
    m_Flags2 = r->Get(fe::Flags2);
    m_Flags3 = r->Get(fe::Flags3);
    ReadFileVideoWords(*r, m_MixWords);
    const float stretch = r->Get(fe::TimeStretch);
    // Zero, negative, infinite and NaN factors become 1.0, which stands for "no stretch"
    // everywhere else.
    m_TimeStretch = stretch > 0.0f && std::isfinite(stretch) ? stretch : 1.0f;
    m_Resample = 1.0f;
    const uint32_t options = r->Get(fe::Options);
    // The stored bits 0x1 and 0x2 are translated into the two option flags. Both flags are cleared
    // first, so a value from before cannot linger, and the other options stay.
    m_Options = (m_Options & ~(FLAG_APPLY_ALL | FLAG_RESET_EXISTING_OVERLAYS)) |
                ((options & 0x1u) ? FLAG_APPLY_ALL : 0u) |
                ((options & 0x2u) ? FLAG_RESET_EXISTING_OVERLAYS : 0u);
    // For version 0 the fourth word becomes 0, whereas ReadFileEffectFlags keeps the word already
    // present.
    m_Active = CEffFlags(r->Get(fe::Active, 0), r->Get(fe::Active, 1), r->Get(fe::Active, 2),
                         version == 0 ? 0u : r->Get(fe::Active, 3));
    m_Preprocessing = r->Get(fe::Preprocessing);
    // Records older than version 2 lose two mix flag bits, all preprocessing except the rotation,
    // and effects 77 and 84. This must come before TakeLegacyEffectBits, so that it is not handed
    // the two dropped bits.
    if (version < 2) {
        m_MixFlags &= ~0x4000400u;
        m_Preprocessing &= PLE_FX_ROTATION_MASK;
        m_Active = WithBit(WithBit(m_Active, 77, false), 84, false);
    }
    m_MixFlags = TakeLegacyEffectBits(m_MixFlags, 0, m_Active, m_Values);
    m_Flags3 = TakeLegacyEffectBits(m_Flags3, 2, m_Active, m_Values);
    TakeStoredEffectValues(*r, m_Active, m_Values);
}

// ---- Effect names ---------------------------------------------------------------------------

namespace {

// Ids of the string resources for entries that are no numbered effects. Their names are also
// passed to TextOrKey as text, so that the log can say which string is missing.
#define IDS_GREYSCALE 9260
#define IDS_FONT_SMOOTHING 5422
#define IDS_DEINTERLACE 5417
#define IDS_FX_PLAYSPEED 1883
#define IDS_FADE_IN 5418
#define IDS_FADE_OUT 5419
#define IDS_DYNAMIC 5420

// The rotation is held in two places, as this numbered effect and in the bits of
// PLE_FX_ROTATION_MASK. Code that removes or lists it has to look at both.
constexpr int32_t kRotationEffect = 11;
constexpr uint32_t kGreyScale = 0x8000u;
constexpr uint32_t kFontSmoothing = 0x80000000u;
constexpr uint32_t kDeinterlace = 0x10u;

// The display text, or the key when the resource is missing (logged under its name).
std::string TextOrKey(UINT id, const char* idsName, const char* key) {
    const char* text = LoadResString(id);
    if (text && *text)
        return text;
    TraceLog("%s(%ld) FAILED to LoadString %s\n", kLoadSave, __LINE__, idsName);
    return key;
}

std::string Trimmed(const std::string& s) {
    // Separators such as "-" and ":" are dropped at the front only, so " - Hue " gives "Hue". Text
    // made of nothing but these characters gives an empty string.
    const size_t first = s.find_first_not_of(" -:\t");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::string Formatted(const char* format, double value) {
    // The format must take exactly one floating-point number. Results longer than 63 characters
    // are cut.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

void CVideoEffects::RemoveEffectsByName(const std::vector<std::string>& names) {
    // The names are compared with the display texts of the loaded resources, so they must be in
    // the language the program runs in. The texts are fetched once, before the loop over the
    // names.
    const std::string grey = TextOrKey(IDS_GREYSCALE, "IDS_GREYSCALE", "grey_scale");
    const std::string font = TextOrKey(IDS_FONT_SMOOTHING, "IDS_FONT_SMOOTHING", "font_smoothing");
    const std::string deinterlace = TextOrKey(IDS_DEINTERLACE, "IDS_DEINTERLACE", "deinterlace");
    const std::string speed = TextOrKey(IDS_FX_PLAYSPEED, "IDS_FX_PLAYSPEED", "play_speed");
    const std::string fadeIn = TextOrKey(IDS_FADE_IN, "IDS_FADE_IN", "fade_in");
    const std::string fadeOut = TextOrKey(IDS_FADE_OUT, "IDS_FADE_OUT", "fade_out");
    const std::string dynamic = TextOrKey(IDS_DYNAMIC, "IDS_DYNAMIC", "dynamic - ");
    for (const std::string& name : names) {
        if (name == grey) {
            m_MixFlags &= ~kGreyScale;
        } else if (name == font) {
            m_MixFlags &= ~kFontSmoothing;
        } else if (name == deinterlace) {
            m_Preprocessing &= ~kDeinterlace;
        } else if (name == speed) {
            m_TimeStretch = 1.0f;
        } else if (name == "resample") {
            m_Resample = 1.0f;
        } else if (name == fadeIn) {
            m_FadeIn = 0;
        } else if (name == fadeOut) {
            m_FadeOut = 0;
        } else if (const size_t at = name.find(dynamic); at != std::string::npos) {
            // What follows the "dynamic" text is the name of the effect whose curve is meant. If
            // that text is "Dynamic", the name "Dynamic: Hue" leaves ": Hue", which is trimmed to
            // "Hue" and looked up. This branch stands before the static lookup, so that such a
            // name switches off the curve and not the fixed effect.
            const int32_t effect = FindSFXIdByDisplayName(Trimmed(name.substr(at + dynamic.size())).c_str());
            if (effect >= 0)
                RFXSetPassive(effect);
        } else if (const int32_t effect = FindSFXIdByDisplayName(name.c_str()); effect >= 0) {
            SFXSetPassive(effect);
            // Without clearing these bits, the picture would stay marked as rotated and
            // GetEffectsDescription would go on listing the rotation.
            if (effect == kRotationEffect)
                m_Preprocessing &= ~PLE_FX_ROTATION_MASK;
        }
    }
}

std::string CVideoEffects::GetEffectsDescription(const char* separator) const {
    std::vector<std::string> parts;
    for (int32_t e = 0; e < PLE_FX_COUNT; ++e)
        if (m_Active.IsSet(e)) {
            // Effects without a display name are left out, so that no empty entry ends up between
            // two separators.
            std::string name = GetSFXDisplayName(e);
            if (!name.empty())
                parts.push_back(std::move(name));
        }
    if (m_MixFlags & kGreyScale)
        parts.push_back(TextOrKey(IDS_GREYSCALE, "IDS_GREYSCALE", "grey_scale"));
    if (m_MixFlags & kFontSmoothing)
        parts.push_back(TextOrKey(IDS_FONT_SMOOTHING, "IDS_FONT_SMOOTHING", "font_smoothing"));
    // Names a rotation that exists only in the preprocessing bits. When effect 11 is on, the loop
    // above has dealt with it already, and it must not appear twice.
    if ((m_Preprocessing & PLE_FX_ROTATION_MASK) && !m_Active.IsSet(kRotationEffect))
        parts.push_back(GetSFXDisplayName(kRotationEffect));
    if (m_Preprocessing & kDeinterlace)
        parts.push_back(TextOrKey(IDS_DEINTERLACE, "IDS_DEINTERLACE", "deinterlace"));
    // The exact comparison works because 1.0 is assigned as the neutral value, not calculated.
    if (m_TimeStretch != 1.0f)
        parts.push_back(TextOrKey(IDS_FX_PLAYSPEED, "IDS_FX_PLAYSPEED", "play_speed") +
                        Formatted(" speed=%g", m_TimeStretch));
    if (m_Resample != 1.0f)
        parts.push_back(Formatted("resample=%g", m_Resample));
    if (m_FadeIn > 0)
        parts.push_back(TextOrKey(IDS_FADE_IN, "IDS_FADE_IN", "fade_in"));
    if (m_FadeOut > 0)
        parts.push_back(TextOrKey(IDS_FADE_OUT, "IDS_FADE_OUT", "fade_out"));
    for (const RubberCurve* c = CountedListFirst<RubberCurve>(m_Curves); c; c = CountedListNext(c))
        if (m_RubberActive.IsSet(c->rc_EffectId))
            parts.push_back(TextOrKey(IDS_DYNAMIC, "IDS_DYNAMIC", "dynamic") + " " +
                            GetSFXDisplayName(c->rc_EffectId));
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The separator goes between entries only, not before the first. A null separator joins
        // them with nothing in between.
        if (i)
            out += separator ? separator : "";
        out += parts[i];
    }
    return out;
}

// ---- Trace log ------------------------------------------------------------------------------

namespace {

// The attribute lets the compiler check the arguments against the format: the text is parameter 2
// and its values start at parameter 3.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    // One call can add at most 511 characters; longer text is cut and still properly terminated.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// The selected mix effect by its bit, in the order the apply operations choose it.
std::string MixEffectName(uint32_t mix, uint32_t flags3) {
    struct Choice {
        bool third;
        uint32_t bit;
    };
    // Must keep the order of the table in AddToPLEVideoEffects, or the log would name another
    // effect than the one applied. The "no mix effect" row is missing because DescribeForLog asks
    // only when there is a mix effect.
    const Choice order[] = {{false, 0x40000000u}, {true, 0x1000u},      {true, 0x2000u},  {false, 0x2000000u},
                            {false, 0x800u},      {false, 0x20000000u}, {false, 0x4000u}, {false, 0x2000u},
                            {false, 0x1000u},     {false, 0x400u}};
    char text[48];
    for (const Choice& c : order)
        if ((c.third ? flags3 : mix) & c.bit) {
            std::snprintf(text, sizeof text, c.third ? "flags3 0x%08X" : "mix flags 0x%08X", c.bit);
            return text;
        }
    return "unknown";
}

} // namespace

std::string CVideoEffects::DescribeForLog() const {
    std::string out;
    out += "\tstatic video fx:\n";
    bool any = false;
    for (int32_t e = 0; e < PLE_FX_COUNT; ++e)
        if (m_Active.IsSet(e)) {
            Append(out, "\t\t%-32s %3ld with EffectValue = %5ld\n", GetEffectIdName(e), static_cast<long>(e),
                   static_cast<long>(m_Values[e]));
            any = true;
        }
    if (!any)
        out += "\t\tnone\n";
    out += "\tmiscelleaneous video fx flags:\n";
    any = false;
    if (m_MixFlags & kGreyScale) {
        out += "\t\tGRAPHIC_GRAY\t\t(RGB to Gray Scale Effect)\n";
        any = true;
    }
    if (m_MixFlags & kFontSmoothing) {
        out += "\t\tGRAPHIC_TTL_SMOOTH\n";
        any = true;
    }
    if (m_Flags2 & 0x2000u) {
        out += "\t\tGRAPHIC_RGB_MODE_2\n";
        any = true;
    }
    if (!any)
        out += "\t\tnone\n";
    out += "\tpreprocessing video fx (not all - FX_RED_EYE_FILTER appears in static effects as all new fx "
           "should):\n";
    // Starts as true because each rotation counts as an entry; the default case takes it back when
    // there is none. Deinterlacing or cropping can then set it again.
    any = true;
    switch (m_Preprocessing & PLE_FX_ROTATION_MASK) {
    case 1:
        out += "\t\tGRAPHIC_ROTATION_90_DEGREES\n";
        break;
    case 2:
        out += "\t\tGRAPHIC_ROTATION_180_DEGREES\n";
        break;
    case 3:
        out += "\t\tGRAPHIC_ROTATION_270_DEGREES\n";
        break;
    default:
        any = false;
    }
    if (m_Preprocessing & kDeinterlace) {
        out += "\t\tGRAPHIC_DEINTERLACE\n";
        any = true;
    }
    if (m_Preprocessing & PLE_FX_CROP_PICTURE) {
        out += "\t\tGRAPHIC_CROP\n";
        any = true;
    }
    if (!any)
        out += "\t\tnone\n";
    if (m_TimeStretch != 1.0f)
        Append(out, "\ttime stretch - factor = %g\n", m_TimeStretch);
    if (m_Resample != 1.0f)
        Append(out, "\tresample - factor = %g\n", m_Resample);
    if (m_FadeIn > 0)
        Append(out, "\t fade in  length = %ld\n", static_cast<long>(m_FadeIn));
    if (m_FadeOut > 0)
        Append(out, "\t fade out length = %ld\n", static_cast<long>(m_FadeOut));
    out += "\tdynamic video fx:\n";
    // All curves in the list are written out, including those that are switched off, unlike in
    // GetEffectsDescription.
    for (const RubberCurve* c = CountedListFirst<RubberCurve>(m_Curves); c; c = CountedListNext(c)) {
        Append(out, "\t\t%-32s %3ld with %3ld rubber points\n", GetEffectIdName(c->rc_EffectId),
               static_cast<long>(c->rc_EffectId), static_cast<long>(c->rc_Points.count));
        for (RubberPoint* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
            Append(out, "\t\t\trle_StartZeit = %9ld; rle_Upper = %6ld\n",
                   static_cast<long>(LoadPointPosition(p)), static_cast<long>(LoadPointValue(p)));
    }
    if (HasMixEffect())
        Append(out, "\tmix effect is %s\n", MixEffectName(m_MixFlags, m_Flags3).c_str());
    else
        out += "\tno mix effect\n";
    return out;
}

void CVideoEffects::LogVideoEffects() const {
    const std::string text = DescribeForLog();
    // The text goes through "%s" and not in as the format itself, so that a percent sign in it is
    // not taken for a conversion.
    TraceLog("%s", text.c_str());
}

void LogObjectVideoEffects(const PlayListEntry* object) {
    if (object)
        CVideoEffects(object, 0).LogVideoEffects();
}
