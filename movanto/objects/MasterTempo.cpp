// Objects following a change of the arrangement's tempo.
#include "objects/MasterTempo.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "model/ArrangementServices.h"
#include "model/ObjectListServices.h"
#include "model/TimeStretch.h"
#include "model/ViewServices.h"
#include "objects/ObjectsInternal.h"

#include <cmath>

using namespace objects;

namespace {

constexpr uint32_t kAudioKinds = 0x23u;
constexpr uint32_t kVideoKinds = 0x18u;
constexpr uint32_t kSourceMark = 0x4u; // on pi_StateFlags of a source adapted in this run

// When both tempos are equal the anchor is simply the start position, so callers can skip the
// conversion.
bool InitialSet(const ProjektInfo* a) {
    return a->pi_BPMInitial >= 1.0 && a->pi_BPM != a->pi_BPMInitial;
}

double ReferenceTempo(const ProjektInfo* a) {
    return a->pi_BPMInitial > 1.0 ? a->pi_BPMInitial : a->pi_BPM;
}

int32_t Nearest(double v) {
    return static_cast<int32_t>(std::lround(v));
}

// Covers all projects in the sample base's list, not just those the arrangement uses; without a
// sample base nothing happens.
void ClearSourceMarks() {
    for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList) : nullptr; p;
         p = CountedListNext(p))
        p->pi_StateFlags &= ~kSourceMark;
}

} // namespace

// The anchor is the start position converted to the initial tempo. Initial tempo 120, current
// tempo 60 and start 2000 give 60 * 2000 / 120 = 1000.
bool UpdateTempoAnchor(ProjektInfo* a, PlayListEntry* o) {
    if (!a || !o)
        return false;
    o->ple_TempoAnchor =
        InitialSet(a) ? Nearest(a->pi_BPM * o->ple_StartZeit / a->pi_BPMInitial) : o->ple_StartZeit;
    return true;
}

// An anchor that still matches the start within half a unit is kept, so rounding does not add up
// over repeated tempo changes. A negative anchor, or one the object has been moved away from, is
// computed anew.
bool CheckTempoAnchor(ProjektInfo* a, PlayListEntry* o) {
    if (!a || !o)
        return false;
    if (o->ple_TempoAnchor >= 0) {
        if (InitialSet(a)) {
            const int32_t low = Nearest(a->pi_BPM * (o->ple_StartZeit - 0.5) / a->pi_BPMInitial);
            const int32_t high = Nearest((o->ple_StartZeit + 0.5) * a->pi_BPM / a->pi_BPMInitial);
            if (o->ple_TempoAnchor >= low && o->ple_TempoAnchor <= high)
                return true;
        } else if (o->ple_TempoAnchor == o->ple_StartZeit) {
            return true;
        }
    }
    return UpdateTempoAnchor(a, o);
}

bool AdaptObjectsToNewMasterTempo(ProjektInfo* a, double x, PlayListEntry* except) {
    // Written as negated comparisons so that NaN is rejected too.
    if (!modelwalk::IsArrangement(a) || !(x > 0) || !(a->pi_BPM > 0))
        return false;
    const double ref = ReferenceTempo(a);
    const double h = x / a->pi_BPM;
    ClearSourceMarks();
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (o == except)
            return;
        // Must run before the start is overwritten and while pi_BPM still holds the old tempo, as
        // the anchor is checked against both.
        CheckTempoAnchor(a, o);
        const int32_t length = o->ple_EndZeit - o->ple_StartZeit;
        // Starts from the anchor, not the old start: at reference tempo 120, anchor 1000 lands on
        // 500 for a new tempo of 240.
        o->ple_StartZeit = Nearest(ref * o->ple_TempoAnchor / x);
        o->ple_EndZeit = o->ple_StartZeit + length;
        const float factor = static_cast<float>(h * GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a));
        const uint32_t kind = modelwalk::KindOf(o);
        if (kind & (kAudioKinds | kVideoKinds)) {
            SetPlayListEntryTSPSResParams(o, factor, 0, 0x205, a);
            UpdateObjectTimeFactor(a, o, false);
        } else if (IsPictureTitleOrFxObject(o)) {
            // These objects have their sample range scaled directly: doubling the tempo (h = 2)
            // turns samples 0 to 1000 into 0 to 500. The timeline end then follows from the new
            // sample length.
            o->ple_EndSample =
                static_cast<int32_t>((o->ple_EndSample - o->ple_StartSample) / h) + o->ple_StartSample;
            o->ple_EndZeit = o->ple_EndSample + o->ple_StartZeit - o->ple_StartSample;
        }
        o->ple_TempEndZeit = o->ple_EndZeit;
        o->ple_Flags |= PLE_CHANGED;
        if (o->ple_PI)
            o->ple_PI->pi_StateFlags |= kSourceMark;
    });
    ClearSourceMarks();
    return true;
}

// Returns 0 after a change, 1 when the tempo is practically the same already, and E_FAIL for
// unusable input.
int SetArrangementTempo(ProjektInfo* a, double x, double factor, PlayListEntry* except) {
    if (!modelwalk::IsArrangement(a) || !(x > 0) || !std::isfinite(x))
        return E_FAIL;
    // A factor of about zero asks for the arrangement's own master tempo factor.
    if (std::fabs(factor) < 1e-6)
        factor = GetMasterTempoFactor(a, 256);
    if (!(factor > 0))
        factor = 1.0;
    const double r = x / (factor * a->pi_BPM);
    if (std::fabs(r - 1.0) < 1e-6)
        return 1;
    // The old tempo is needed twice: AdaptObjectsToNewMasterTempo reads it from pi_BPM, and it may
    // become the initial tempo below. The new value is therefore stored only after the objects
    // have been moved.
    const double old = a->pi_BPM;
    if (!AdaptObjectsToNewMasterTempo(a, x, except))
        return E_FAIL;
    // The tempo the objects were laid out at is kept once a tempo change set it.
    if (a->pi_BPMInitial <= 1.0)
        a->pi_BPMInitial = old;
    a->pi_BPM = x;
    SetMasterTempoAndPitch(a, 1.0, 0, 5);
    ScaleRangeMarkersByTempo(a, r);
    ScaleViewByTempo(a, r);
    IncProjektChangeCount(a);
    RedrawArrangement(a, 0);
    return 0;
}
