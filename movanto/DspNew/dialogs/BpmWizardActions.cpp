/*
 * Carries out what the BPM wizard was asked to do with an object: cut it at the bars, give its
 * tempo to the arrangement, or stretch or resample it to the arrangement's tempo.
 * ApplyWizardActions is the entry that picks the path from the action flags; the others take the
 * tempo from tempoToApply in the state behind Bpm(). SplitObjectAtBars also sets gridRate and
 * beatsPerBar there, which NearestBarOffset reads, and records the mixdown range. Objects are
 * changed in place, and the tempo and stretch paths push an undo state after their changes.
 */
#include "DspNew/dialogs/BpmWizardActions.h"

#include "DspNew/BeatMarkers.h"
#include "DspNew/BpmTools.h"

#include "core/AppServices.h"
#include "model/ArrangementEditing.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"
#include "model/TimeStretch.h"
#include "model/TrackInsertion.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/MasterTempo.h"
#include "objects/ObjectOperations.h"
#include "RuViCore/NumericHelpers.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bpm {

namespace {

// Set together with the colours of the last piece.
constexpr uint32_t kPieceColoured = 0x1000;
// Second flag word: a piece the cut at the bars made (kept in the movie).
constexpr uint32_t kBarPiece = 0x2000000;
// The message shown when the new tempo is below half or above twice the arrangement's.
constexpr int kRatioQuestion = 1737;

// The object on the track starting at the position, and the one before it.
PlayListEntry* ObjectStartingAt(SampleInfo* track, int32_t at) {
    // Both helpers pass over entries without a sample, so only audio objects count as pieces.
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit == at && o->ple_Sample)
            return o;
    return nullptr;
}

PlayListEntry* AudioObjectBefore(PlayListEntry* o) {
    for (PlayListEntry* x = modelwalk::PrevObject(o); x; x = modelwalk::PrevObject(x))
        if (x->ple_Sample)
            return x;
    return nullptr;
}

void Name(PlayListEntry* o, const char* base, int32_t piece) {
    const std::string n = SplitPieceName(base, piece);
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", n.c_str());
}

uint8_t Channel(uint32_t c, int shift) {
    return static_cast<uint8_t>((c >> shift) & 0xFF);
}

// A shade of the colour between 64 darker and 64 lighter at the fraction.
uint32_t Shade(uint32_t colour, double fraction) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const int v = Channel(colour, shift);
        // The limits are cut to the byte range, so the span can be uneven: a channel of 200 runs
        // from 136 to 255 and gives 196 at one half.
        const int lo = std::max(0, v - 64), hi = std::min(255, v + 64);
        const int x = static_cast<int>(std::lround(lo + (hi - lo) * std::clamp(fraction, 0.0, 1.0)));
        out |= static_cast<uint32_t>(x) << shift;
    }
    return out;
}

// Without such an entry the start counts as 0, so no bar is skipped.
int32_t StartMarkerOf(ProjektInfo* p) {
    MarkerListEntry* m = FindCursorEntry(p, 1, nullptr);
    return m ? m->mle_StartSample : 0;
}

} // namespace

bool WizardLengthAccepted(int32_t length, int32_t rate) {
    if (rate <= 0)
        return false;
    // Whole seconds: one sample short of 15 s counts as 14 and is refused, while 600.9 s counts as
    // 600 and is accepted.
    const int32_t seconds = length / rate;
    return seconds >= 15 && seconds <= 600;
}

std::string SplitPieceName(const char* base, int32_t piece) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " R%03d", piece);
    std::string b = base ? base : "";
    b = b.substr(0, 29);
    // The suffix always survives and the base gives way: " R001" leaves 24 characters of it, "
    // R1000" leaves 23, for 29 in total.
    const size_t room = 29 - std::strlen(suffix);
    if (b.size() > room)
        b.resize(room);
    return b + suffix;
}

// Returns the signed distance from x to the nearer of the two bars around it, or 0 when x is on a
// bar or does not have a bar on both sides within the arrangement. barPosition is written only
// along with a nonzero result; barLength is written as soon as the inputs pass. gridRate must have
// been set before, otherwise the result is 0.
int32_t NearestBarOffset(ProjektInfo* project, ProjektInfo* arrangement, int32_t x, double bpm,
                         int32_t* barPosition, int32_t* barLength) {
    const BpmWrapper& w = Bpm();
    if (!project || !arrangement || x < 0 || !(bpm > 0.0) || w.gridRate <= 0)
        return 0;
    // Four beats at 44100 Hz and 120 BPM make 88200 samples. It stays a double so that rounding
    // does not add up over many bars.
    const double length = std::max(1, w.beatsPerBar) * static_cast<double>(w.gridRate) * 60.0 / bpm;
    if (barLength)
        *barLength = static_cast<int32_t>(length);
    int32_t candidates = 0, best = 0;
    double bestBar = 0;
    for (int64_t k = 0;; ++k) {
        const double b = k * length;
        if (b >= arrangement->pi_Size)
            break;
        if (static_cast<int32_t>(b) == x)
            return 0;
        const int32_t d = static_cast<int32_t>(std::trunc(b - x));
        if (d == 0 || std::abs(d) >= length)
            continue;
        // For x = 100000 and bars of 88200, bar 0 is too far away, bar 1 gives -11800 and bar 2
        // gives 76400, so -11800 wins. On a tie the earlier bar stays.
        if (candidates == 0 || std::abs(d) < std::abs(best)) {
            best = d;
            bestBar = b;
        }
        if (++candidates == 2) {
            if (barPosition)
                *barPosition = static_cast<int32_t>(bestBar);
            return best;
        }
    }
    return 0;
}

// Moves the object by delta while keeping it between 0 and the arrangement's end. What would stick
// out at the front is trimmed from the sample start; what sticks out at the back makes the
// arrangement longer with extend, or is trimmed without it.
void ShiftObject(ProjektInfo* arrangement, PlayListEntry* o, int32_t delta, bool extend) {
    if (!o || delta == 0)
        return;
    int32_t start = o->ple_StartZeit + delta;
    if (start < 0) {
        // start is negative here, so subtracting it moves the sample start forward: an object at
        // 1000 moved by -1500 begins at 0 and skips its first 500 samples.
        o->ple_StartSample -= start;
        o->ple_OrigStartSample -= start;
        start = 0;
    }
    o->ple_StartZeit = start;
    o->ple_EndZeit += delta;
    if (arrangement && o->ple_EndZeit > arrangement->pi_Size) {
        if (extend) {
            arrangement->pi_Size = o->ple_EndZeit;
        } else {
            const int32_t excess = o->ple_EndZeit - arrangement->pi_Size;
            o->ple_EndSample -= excess;
            o->ple_OrigEndSample -= excess;
            o->ple_EndZeit = arrangement->pi_Size;
        }
    }
    o->ple_TempEndZeit = o->ple_EndZeit;
}

// Cuts the object at the bar markers of its project, left to right. SplitSelectedObjectsAt works
// on the selection, so exactly the piece still to be cut must be selected at each step: the object
// alone at first, then each new right-hand piece. The pieces share one group and are numbered from
// the original name.
bool SplitObjectAtBars(ProjektInfo* p, ProjektInfo* a, PlayListEntry* o, bool apply) {
    BpmWrapper& w = Bpm();
    if (!p)
        return false;
    w.gridRate = std::max(1, p->pi_Periods);
    const double tempo = w.tempoToApply;
    if (!a || !o || tempo == 0.0)
        return false;
    SampleInfo* track = FindTrackOfObjectIn(a, o);
    if (!track)
        return false;
    char base[30];
    std::snprintf(base, sizeof base, "%s", o->ple_Name);
    // The question is left out when the arrangement takes the new tempo first, or has none to
    // compare with. A tempo of 130 against 60 gives 2.17 and asks; Cancel is the default and ends
    // before anything is cut.
    if (!TestActionFlag(kSplitTempoFirst) && a->pi_BPM != 0.0) {
        const double ratio = tempo / a->pi_BPM;
        if ((ratio < 0.5 || ratio > 2.0) &&
            ShowMessageByID(kRatioQuestion, MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
            return false;
    }
    w.beatsPerBar = 4;
    DeselectObjectsInRange(a, nullptr, 0, a->pi_Size);
    o->ple_Flags |= PLE_SELECTED;
    if (!HasDspBeatMarkers(p, 1) || !CopyBarPositionsFromPhysicalProject(p, -1))
        return false;
    const std::vector<int32_t> bars = w.barPositions;
    // Turns a project sample into an arrangement position: an object at 50000 that begins at
    // sample 10000 has offset 40000, so a bar at 30000 lies at 70000.
    const int32_t offset = o->ple_StartZeit - o->ple_StartSample;
    const int32_t startMarker = StartMarkerOf(p);
    // Cutting begins at the first bar on or after the start marker, or at the very first bar when
    // all lie before it.
    size_t k0 = 0;
    while (k0 < bars.size() && bars[k0] < startMarker)
        ++k0;
    if (k0 == bars.size())
        k0 = 0;
    const int32_t endLimit = offset + std::min(o->ple_EndSample, p->pi_Size);
    // Taken before the cuts, since the object's end changes with them; the end is set again from
    // the last piece below.
    w.mixdownStart = o->ple_StartZeit;
    w.mixdownEnd = o->ple_EndZeit;
    int32_t lastCut = INT32_MIN, piece = 0, group = 0;
    PlayListEntry *right = nullptr, *left = nullptr, *first = nullptr, *last = nullptr;
    PlayListEntry* current = o;
    size_t i = k0;
    for (; i < bars.size(); ++i) {
        const int32_t t = bars[i] + offset;
        if (!(offset < t && t < endLimit && t > lastCut && t < a->pi_Size))
            continue;
        const int32_t cut = SnapPositionToGrid(a, t, 0.5, 38);
        SplitSelectedObjectsAt(a, cut);
        ++piece;
        // Looked up at the snapped position, where the piece really starts. If none starts there
        // the loop ends, and the cuts already made stay.
        PlayListEntry* r = ObjectStartingAt(track, cut);
        if (!r)
            break;
        PlayListEntry* l = AudioObjectBefore(r);
        if (!l && i != k0)
            break;
        if (l) {
            if (TestActionFlag(kFirstPieceSelected) && !first)
                first = l;
            l->ple_Flags2 |= kBarPiece;
            // The left piece is finished; left selected, it would take part in later cuts.
            l->ple_Flags &= ~PLE_SELECTED;
        }
        Name(r, base, piece);
        if (TestActionFlag(kFirstPieceSelected))
            last = r;
        r->ple_Flags2 |= kBarPiece;
        r->ple_Flags |= PLE_SELECTED;
        if (group == 0) {
            // One group number serves all pieces. The former group is kept in ple_PrevGroup, and a
            // piece that already carries the new number is left alone so that this record is not
            // overwritten.
            group = GetFreeGroupNumber();
            r->ple_PrevGroup = r->ple_Group;
            r->ple_Group = group;
            if (l) {
                l->ple_PrevGroup = l->ple_Group;
                l->ple_Group = group;
            }
        } else if (r->ple_Group != group) {
            r->ple_PrevGroup = r->ple_Group;
            r->ple_Group = group;
        }
        if (l)
            l->ple_Flags &= ~PLE_LOOP_SET_UP;
        right = r;
        left = l;
        current = r;
        lastCut = t;
    }
    PlayListEntry* final = right;
    // The last piece may run past the end of the project's audio. It is then cut once more at that
    // end, so left holds the audio and final the remainder.
    if (final && final->ple_EndSample > p->pi_Size) {
        const int32_t t = p->pi_Size + offset;
        if (t > lastCut && t < a->pi_Size) {
            const int32_t cut = SnapPositionToGrid(a, t, 0.5, 38);
            if (SplitSelectedObjectsAt(a, cut) && ObjectStartingAt(track, cut)) {
                left = final;
                final = ObjectStartingAt(track, cut);
                final->ple_Group = group;
            }
        }
    }
    if (final) {
        if (apply) {
            final->ple_Colour = w.barColour1;
            final->ple_TextColour = w.barColour2;
            final->ple_Flags |= kPieceColoured;
            if (left) {
                const double span = static_cast<double>(bars.size() - k0);
                // The shade follows how far the loop got: stopping after 4 of 8 bars gives one
                // half, and a loop that ran through gives 1, the lightest shade.
                left->ple_Colour = Shade(w.barColour1, span > 0 ? (i - k0) / span : 0.0);
            }
        }
        final->ple_Flags &= ~(PLE_SELECTED | PLE_LOOP_SET_UP);
        final->ple_Flags |= PLE_CHANGED;
        w.mixdownEnd = final->ple_EndZeit;
    }
    RedrawDirtyTrackViews(a);
    // With kFirstPieceSelected the first piece ends up as the only selected one.
    if (first && last) {
        DeselectObjectsInRange(a, nullptr, 0, a->pi_Size);
        first->ple_Flags |= PLE_SELECTED;
    }
    return true;
}

// Makes the object's tempo that of its project and of the arrangement, and sets the object's own
// stretch values back to neutral, so that it plays unstretched at the new tempo. The project and
// object are changed before SetArrangementTempo is asked, so they keep the new values even when it
// fails.
bool ApplyTempoToArrangement(PlayListEntry* o, ProjektInfo* a) {
    BpmWrapper& w = Bpm();
    ProjektInfo* p = o ? o->ple_PI : nullptr;
    const double t = w.tempoToApply;
    if (!p || !a || t == 0.0)
        return false;
    p->pi_BPM = t;
    // An equal tempo is not written again, which leaves the beat info untouched.
    if (std::fabs(GetBeatInfoValue(p, 0) - t) > 1e-6)
        SetBeatInfoTempo(&p->pi_BeatInfo, t, false);
    SetPlayListEntryTSPSResParams(o, 1.0f, 0.0f, 5, a);
    p->pi_BPMInitial = 0.0;
    p->pi_BPMAdaptRealtime = 0.0;
    p->pi_BPMMultipleToVIP = 1.0;
    const int r = SetArrangementTempo(a, t, 0.0, nullptr);
    if (r == E_FAIL)
        return false;
    if (r == 0) {
        // A value below 2.0 counts as not set; an initial tempo already there is kept.
        if (a->pi_BPMInitial < 2.0)
            a->pi_BPMInitial = t;
        PushUndoProjekt(a);
        RedrawDirtyTrackViews(a);
        IncProjektChangeCount(a);
    }
    ClearActionFlag(kFactorToRestore);
    return true;
}

namespace {

bool StretchOrResample(PlayListEntry* o, ProjektInfo* a, int32_t mode) {
    BpmWrapper& w = Bpm();
    ProjektInfo* p = o ? o->ple_PI : nullptr;
    const double t = w.tempoToApply;
    if (!p || t == 0.0 || !a)
        return false;
    // The downbeat to align, in project samples: the first bar marker, else the detected phase,
    // else 0.
    int32_t c = FirstBarMarkerPosition(p);
    if (c < 0)
        c = w.result.phase == kEmpty ? 0 : w.result.phase + w.result.analysisStart;
    const double arrangementTempo = std::max(1.0, a->pi_BPM);
    // An object of 100 BPM in an arrangement of 120 gets the factor 1.2. The arrangement's tempo
    // counts as at least 1, so the factor is never 0.
    if (SetPlayListEntryTSPSResParams(o, static_cast<float>(arrangementTempo / t), 0.0f, mode, a)) {
        // The factor is read back from the object rather than reused, and the position below is
        // worked out with that value.
        const double g = GetPLETSPSFactor(o, TSPS_FACTOR_SOURCE, a);
        ApplyTimeFactor(a, o, g, false);
        o->ple_BPM = static_cast<float>(a->pi_BPM);
        o->ple_Flags |= PLE_CHANGED;
        // Where the downbeat falls after the change: at factor 1.2, sample 44100 moves to 36750
        // before the object's offset is added.
        const int32_t x = static_cast<int32_t>(c / (g > 0 ? g : 1.0)) + o->ple_StartZeit - o->ple_StartSample;
        const int32_t d = NearestBarOffset(p, a, x, a->pi_BPM, nullptr, nullptr);
        // Moves the downbeat onto the nearest bar; the arrangement may grow so that the end of the
        // object is not lost.
        if (d != 0)
            ShiftObject(a, o, d, true);
        PushUndoProjekt(a);
        RedrawDirtyTrackViews(a);
        IncProjektChangeCount(a);
        ClearActionFlag(kFactorToRestore);
    }
    return true;
}

} // namespace

// Differs from ResampleObjectToTempo only in the mode passed on; both take the same path,
// including the move to the bar.
bool StretchObjectToTempo(PlayListEntry* o, ProjektInfo* a) {
    return StretchOrResample(o, a, 277);
}

bool ResampleObjectToTempo(PlayListEntry* o, ProjektInfo* a) {
    return StretchOrResample(o, a, 269);
}

bool AdaptObjectSpeed(PlayListEntry* o, ProjektInfo* a) {
    bool done = false;
    if (TestActionFlag(kAdaptVariant1))
        done = StretchObjectToTempo(o, a);
    else if (TestActionFlag(kAdaptVariant2))
        done = ResampleObjectToTempo(o, a);
    // done implies that a is not null, because StretchOrResample returns false without an
    // arrangement.
    if (done && a->pi_BPMInitial < 2.0)
        a->pi_BPMInitial = a->pi_BPM;
    return done;
}

// Runs one action, the split before the adaption if both flags are set. kApplying is set for the
// whole run, and the flags are read as the steps go, so they must be in place before the call.
void ApplyWizardActions(PlayListEntry* o, ProjektInfo* a) {
    BpmWrapper& w = Bpm();
    ProjektInfo* p = o ? o->ple_PI : nullptr;
    if (!o || !a || !p)
        return;
    w.createdObject = nullptr;
    SetActionFlag(kApplying);
    if (IsValidBpm(w.tempoToApply))
        SetBeatInfoTempo(&p->pi_BeatInfo, w.tempoToApply, false);
    if (TestActionFlag(kActionSplit)) {
        if (HasDspBeatMarkers(p, 1)) {
            // The tempo goes first because it resets the object's stretch, and the cut positions
            // are worked out from the object as it is then.
            if (TestActionFlag(kSplitTempoFirst))
                ApplyTempoToArrangement(o, a);
            else if (a->pi_BPMInitial < 2.0)
                a->pi_BPMInitial = a->pi_BPM;
            if (SplitObjectAtBars(p, a, o, true))
                ClearActionFlag(kFactorToRestore);
        }
    } else if (TestActionFlag(kActionAdapt)) {
        if (TestActionFlag(kAdaptArrangementTempo))
            ApplyTempoToArrangement(o, a);
        else if (TestActionFlag(kAdaptObjectTempo))
            AdaptObjectSpeed(o, a);
    }
    // Markers made just for this run are removed last, since the split reads the bars from them.
    if (TestActionFlag(kMarkersForActionsOnly)) {
        DeleteBeatMarkers(p, 0, p->pi_Size, 0, 0x2u);
        ClearActionFlag(kMarkersForActionsOnly);
    }
    ClearActionFlag(kApplying);
}

} // namespace bpm
