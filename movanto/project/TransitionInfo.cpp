// The transition record of an object and its conversion from and to the stored form.
#include "project/TransitionInfo.h"

#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "project/AppliedEffectPresets.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Milliseconds back to samples; a value not given (or not finite) is unset.
int32_t MsToSamples(double ms, int32_t rate, int32_t unset) {
    // DBL_MAX is itself a finite number, so isfinite alone would let the "not given" value
    // through; it needs its own test.
    if (!std::isfinite(ms) || ms >= DBL_MAX || rate <= 0)
        return unset;
    // Rounded to the nearest sample: 500 ms at 44100 gives 22050, and 0.03 ms gives 1 (1.323
    // before rounding).
    const double samples = std::round(ms * rate / 1000.0);
    // The range is checked while the value is still a double, because casting one that does not
    // fit is undefined. INT32_MIN itself is refused as well, since it is the mark for an unset
    // duration.
    if (samples < INT32_MIN + 1.0 || samples > INT32_MAX)
        return unset;
    return static_cast<int32_t>(samples);
}

} // namespace

TransitionPresetInfo::TransitionPresetInfo()
    : durationMs(DBL_MAX), secondDurationMs(DBL_MAX), overlapMs(DBL_MAX), overlap2Ms(DBL_MAX) {}

CStoredTransition::CStoredTransition(const PlayListEntry* object) {
    if (const TransitionFields* f = FindObjectTransitionFields(object))
        m_Fields = *f;
}

CStoredTransition::CStoredTransition(const TransitionPresetInfo& info, const std::vector<uint8_t>* followerVfx,
                                 const ProjektInfo* arrangement, int32_t headerRate) {
    // When neither rate is above zero, every time below comes out unset and the defaults of the
    // kind take over.
    const int32_t rate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : headerRate;
    m_Fields.kind = info.kind;
    m_Fields.duration = MsToSamples(info.durationMs, rate, TRANSITION_DURATION_UNSET);
    m_Fields.secondDuration = MsToSamples(info.secondDurationMs, rate, 0);
    m_Fields.overlap = MsToSamples(info.overlapMs, rate, TRANSITION_OVERLAP_UNSET);
    std::memcpy(m_Fields.fileName, info.fileName, TRANSITION_NAME_SIZE);
    m_Fields.fileName[TRANSITION_NAME_SIZE - 1] = '\0';
    if (followerVfx) {
        m_Fields.hasFollowerVfx = true;
        m_Fields.followerVfx = *followerVfx;
    }
}

// Kinds 3 and 5 get one second, which is rate samples; any other kind gets 0.
int32_t CStoredTransition::DefaultDuration(int32_t kind, int32_t rate) {
    // Kind 6 lasts as long as its file and kind 7 follows its own rule; neither is known here.
    return kind == 3 || kind == 5 ? rate : 0;
}

int32_t CStoredTransition::DefaultOverlap(int32_t kind, int32_t rate) {
    if (kind >= 1 && kind <= 3)
        return rate;
    return kind == 4 ? rate / 2 : 0;
}

int32_t CStoredTransition::EffectiveDuration(int32_t rate) const {
    return m_Fields.duration == TRANSITION_DURATION_UNSET ? DefaultDuration(m_Fields.kind, rate)
                                                          : m_Fields.duration;
}

// The stored field stays unset, so the default follows the rate passed in: kind 4 without an
// overlap gives 24000 at 48000 and 22050 at 44100.
int32_t CStoredTransition::EffectiveOverlap(int32_t rate) const {
    return m_Fields.overlap == TRANSITION_OVERLAP_UNSET ? DefaultOverlap(m_Fields.kind, rate)
                                                        : m_Fields.overlap;
}

// The whole record is replaced, follower data included. The change flag is set only once the
// object really has the record.
bool CStoredTransition::ApplyToObject(PlayListEntry* object) const {
    TransitionFields* f = GetObjectTransitionFields(object, true);
    if (!f)
        return false;
    *f = m_Fields;
    object->ple_Flags |= PLE_CHANGED;
    return true;
}

// The motion bits come from ple_TitleMotion, not from the flag word: low bits 2 with movement in
// both directions give 2 + 4 + 8 = 14.
int32_t GetFollowerModeCode(const PlayListEntry* object) {
    if (!object)
        return 0;
    int32_t code = static_cast<int32_t>(object->ple_Flags2 & 0x3u);
    if (object->ple_TitleMotion & PLE_TITLE_MOVES_X)
        code |= 4;
    if (object->ple_TitleMotion & PLE_TITLE_MOVES_Y)
        code |= 8;
    return code;
}
