/*
 * Turns presses, moves and releases in the strip above the tracks into marker moves, zooming and
 * range selection, and also carries out the range commands, the copying of named ranges and the
 * tracks' mute and solo switches. RulerLButtonDown resets g_ruler and notes which row owns the
 * gesture, RulerMouseMove acts on that state, and RulerLButtonUp sets the final position and
 * clears it, so the three depend on this order. A press is offered to the scroll knobs first, then
 * to the markers, and last to the arranger or the wave range selection. The range commands edit a
 * copy of RangeInfo and store it whole before the markers and views follow.
 */
#include "model/Ruler.h"

#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/ServiceSeams.h"
#include "model/ArrangerRows.h"
#include "model/ArrangerMouse.h"
#include "model/DspMarker.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/RangeListEntry.h"
#include "model/Ranges.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace modelwalk;

namespace {

constexpr TProgramEvent kMarkerMovedEvent = 3;
constexpr TProgramEvent kMarkerHitEvent = 18;
constexpr int32_t kStripMargin = 11;  // the strip reaches this far beside the view
constexpr int32_t kZoomDeadZone = 30; // pixels above or below the click without zoom
constexpr uint32_t kSnapMaskMarkers = 91;
constexpr uint32_t kMoveStartAtClick = 0x800u; // the frame through the asynchronous renderer
constexpr uint32_t kMoveDragStart = 0x820u;
constexpr uint32_t kMoveDragOther = 0x838u;

// Flags of the ruler gesture.
constexpr uint32_t kFlagMarkerClick = 0x10u;
constexpr uint32_t kFlagAnchorEnd = 0x2u;
constexpr uint32_t kFlagAnchorMouse = 0x8u;
constexpr uint32_t kFlagZoomed = 0x4u;

// A click on the START flag shorter than this during playback puts START under the mouse.
constexpr int32_t kShortClickMs = 500;
constexpr uint32_t kMoveShortClick = MCE_KEEP_POSITION;
// Around the horizontal thumb a double click shows the whole arrangement.
constexpr int32_t kThumbDoubleClickReach = 2;
constexpr int32_t kSnapRequestStoryboard = 6;
constexpr int32_t kSnapRequestRaster = 34;
constexpr uint32_t kToolWithoutObjects = 0x1u; // the tool word's bit: the ruler selects ranges

// The program-wide state of one ruler gesture; reset at its end.
struct RulerGesture {
    // Moves and releases compare this with the arrangement they are given, so a gesture begun in
    // one arrangement does not drag anything in another.
    ProjektInfo* arrangement = nullptr;
    // Set by a press that MarkerAreaClick claims. A wave range selection sets rangeRow instead, so
    // at most one of the two rows is set.
    TrackViewState* row = nullptr;
    int32_t view = 0;
    POINT click{};
    // The range's left edge before the press changes anything; a Shift click uses it as the edge
    // that stays.
    int32_t cursorAtClick = 0;
    // -1 means that nothing was playing at the press, which rules out the short-click move at the
    // release.
    int32_t playAtClick = -1;
    // The zoom scales this span from the press, not the current one, so the result depends only on
    // the mouse's distance from the click and moving back undoes it.
    int32_t zoomSpan = 0;
    int32_t spanAtClick = 0;
    uint32_t flags = 0;
    // While set, moves and the release leave the marker where it is, because the press has already
    // fixed the range.
    bool shiftExtended = false;
    int32_t clickedMarkerPos = -1;
    // The range selection of a wave project: the row it runs in, whether the whole range moves,
    // which parts follow the mouse, and the position at the last step.
    TrackViewState* rangeRow = nullptr;
    // Excludes endFollows and boundFollows: StartRangeSelection returns as soon as it has set
    // this.
    bool moveWhole = false;
    bool endFollows = false;
    bool boundFollows = false;
    int32_t lastPosition = 0;
    // Each step of the range selection snaps to the object edges of every track: the index of a
    // snapping session serves them while the gesture runs (nothing moves objects meanwhile, and the
    // index checks itself against the object lists and the objects it finds).
    std::unique_ptr<CSnapSession> snapping;
};
// GUI thread only.
RulerGesture g_ruler;

// Range commands wait while a range drag runs.
bool RangeDragRuns() {
    // A marker drag sets row, not rangeRow, and therefore does not hold the commands back.
    return g_ruler.rangeRow != nullptr;
}

bool IsWave(const ProjektInfo* a) {
    return a && a->pi_Type == PI_TYPE_WAVE;
}

bool InStoryboardLayout(const ProjektInfo* a) {
    return (GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_STORYBOARD) != 0;
}

// The arranger's object tools leave the range to the ruler only without bit 0x1.
bool HasObjectTool() {
    return (GetEditToolWord() & kToolWithoutObjects) == 0;
}

// The shortest span a zoom may reach: half the minimum view time, in samples.
int32_t MinimumZoomSpan(ProjektInfo* a) {
    // Without a positive sample rate 48000 stands in. A minimum view time of 10 ms at 48000 gives
    // 10 * 48000 / 1000 / 2 = 240 samples; the floor of 2 keeps the span from shrinking to
    // nothing.
    const int32_t rate = a->pi_Periods > 0 ? a->pi_Periods : 48000;
    return std::max(static_cast<int32_t>(GetMinimumViewTime(a, 1) * rate / 1000.0 / 2.0), 2);
}

// The ruler tells the rows when it owns the mouse and when it selects a range; the automatic
// scrolling moves the range with the view and runs the ruler's move at the logical point.
bool RulerOwnsMouse() {
    return g_ruler.row != nullptr || g_ruler.rangeRow != nullptr;
}
bool IsSelectingRange(ProjektInfo* a) {
    return g_ruler.rangeRow != nullptr && g_ruler.arrangement == a;
}
void RulerMoveFromAutoScroll(ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags) {
    RulerMouseMove(a, x, y, keyFlags);
}
const AutoScrollRulerHooks kAutoScrollHooks{&IsSelectingRange, &RulerMoveFromAutoScroll};
struct RulerRegistration {
    RulerRegistration() {
        SetRulerOwnsMouseQuery(&RulerOwnsMouse);
        SetAutoScrollRulerHooks(&kAutoScrollHooks);
    }
} RegisterRuler; // set at start-up (static initialisation)

// Without a listener the event is dropped silently.
void SendMarkerEvent(TProgramEvent event, ProjektInfo* a, MarkerListEntry* m) {
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu())
        accu->MarkerEvent(event, a, m);
}

// Gives the view's row in its first visible track, or null if that index names no track. The view
// indexes si_TrackViews unchecked, so callers bound it by MAX_TRACK_VIEWS first. The track is
// written even when it is null.
TrackViewState* FirstRowOfView(ProjektInfo* a, int32_t view, SampleInfo** track) {
    SampleInfo* t = GetTrackByIndex(a, a->pi_ViewFirstTrack[view]);
    if (track)
        *track = t;
    return t ? &t->si_TrackViews[view] : nullptr;
}

// The record is written whole, the START and END markers follow it.
void CommitRange(ProjektInfo* a, const TRangeInfo& r) {
    // The range has to be stored first, because SetStartEndFromRange is given only the arrangement
    // and takes the range from there; the redraw comes last so that it shows both.
    StoreRangeInfo(a, &a->RangeInfo, &r);
    SetStartEndFromRange(a);
    UpdateProjektViews(a, 0);
}

bool RangeCommandsAllowed(const ProjektInfo* a) {
    return a && a->pi_Size != 0 && !RangeDragRuns();
}

// v + amount kept within lo .. hi.
int32_t AddWithin(int32_t v, int32_t amount, int64_t lo, int64_t hi) {
    // The sum is formed in 64 bits so that it cannot wrap: 2147483000 + 1000 is held at INT32_MAX
    // instead of turning negative. The limits must lie within 32 bits and lo must not exceed hi.
    return static_cast<int32_t>(std::clamp(static_cast<int64_t>(v) + amount, lo, hi));
}

bool IsRangeEnd(const MarkerListEntry* m) {
    return m && (m->mle_Type == MT_START || m->mle_Type == MT_END);
}

// All four limits are inclusive: a row at x 100 with width 800 takes x from 89 to 911. The caller
// chooses the top, and MarkerAreaClick and IsInMarkerArea choose different ones.
bool InStrip(const TrackViewState* row, int32_t x, int32_t y, int32_t top) {
    return x >= row->tvs_X - kStripMargin && x <= row->tvs_X + row->tvs_Width + kStripMargin && y >= top &&
           y <= row->tvs_Y - 1;
}

} // namespace

// --- The marked range ---

void StoreRangeInfo(ProjektInfo* arrangement, TRangeInfo* target, const TRangeInfo* record) {
    (void)arrangement;
    // Copying a record onto itself is skipped because memcpy does not allow overlapping memory.
    if (target && record && target != record)
        std::memcpy(target, record, sizeof *target);
}

// The edges are changed through references into a local copy, so a return before CommitRange
// leaves the stored range untouched. These commands keep moved edges at 0 or above;
// RangeCommandRight keeps them at the project's size or below.
void RangeCommandLeft(ProjektInfo* a, int32_t kind, int32_t amount) {
    if (!RangeCommandsAllowed(a))
        return;
    TRangeInfo r = a->RangeInfo;
    int32_t& s = r.ri_Left;
    int32_t& e = r.ri_Right;
    const int64_t length = static_cast<int64_t>(e) - s;
    switch (kind) {
    case RANGE_BOTH:
        // Each edge is limited by itself, so the range shortens at the border: 100..500 moved by
        // -300 becomes 0..200. RANGE_BY_LENGTH keeps the length instead.
        s = AddWithin(s, amount, 0, INT32_MAX);
        e = AddWithin(e, amount, 0, INT32_MAX);
        break;
    case RANGE_START:
        s = AddWithin(s, amount, 0, INT32_MAX);
        break;
    case RANGE_END:
        e = AddWithin(e, amount, 0, INT32_MAX);
        // The end pushes the start along: in 100..500, moving the end by -450 puts both edges at
        // 50.
        if (e < s)
            s = e;
        break;
    case RANGE_COLLAPSE:
        e = s;
        break;
    case RANGE_TO_EDGE:
        s = 0;
        break;
    case RANGE_BY_LENGTH:
        // Steps back by the range's own length or not at all: 1000..1500 becomes 500..1000, while
        // 300..1000 stays, since its start would fall to -400.
        if (s - length < 0)
            return;
        s = static_cast<int32_t>(s - length);
        e = static_cast<int32_t>(e - length);
        break;
    case RANGE_BOTH_TO_EDGE:
        s = e = 0;
        break;
    case RANGE_START_AT:
        // Here the amount is the new position itself, not a distance, and it is stored without
        // limits.
        s = amount;
        break;
    default:
        return;
    }
    CommitRange(a, r);
}

// The counterpart of RangeCommandLeft towards the project's end: collapsing keeps the right edge,
// and a moved start pushes the end along. RANGE_ALL exists only here and RANGE_START_AT only
// there; a kind that is not handled changes nothing.
void RangeCommandRight(ProjektInfo* a, int32_t kind, int32_t amount) {
    if (!RangeCommandsAllowed(a))
        return;
    const int64_t size = a->pi_Size;
    TRangeInfo r = a->RangeInfo;
    int32_t& s = r.ri_Left;
    int32_t& e = r.ri_Right;
    const int64_t length = static_cast<int64_t>(e) - s;
    switch (kind) {
    case RANGE_BOTH:
        s = AddWithin(s, amount, INT32_MIN, size);
        e = AddWithin(e, amount, INT32_MIN, size);
        break;
    case RANGE_START:
        s = AddWithin(s, amount, INT32_MIN, size);
        if (e < s)
            e = s;
        break;
    case RANGE_END:
        e = AddWithin(e, amount, INT32_MIN, size);
        break;
    case RANGE_COLLAPSE:
        s = e;
        break;
    case RANGE_TO_EDGE:
        e = static_cast<int32_t>(size);
        break;
    case RANGE_BY_LENGTH:
        // With a size of 2000, the range 1200..1700 stays where it is, because its end would reach
        // 2200.
        if (e + length > size)
            return;
        s = static_cast<int32_t>(s + length);
        e = static_cast<int32_t>(e + length);
        break;
    case RANGE_BOTH_TO_EDGE:
        s = e = static_cast<int32_t>(size);
        break;
    case RANGE_ALL:
        s = 0;
        e = static_cast<int32_t>(size);
        break;
    default:
        return;
    }
    CommitRange(a, r);
}

RangeListEntry* StoreRangeAsNamed(ProjektInfo* a, int32_t number) {
    // An empty range cannot be stored, and the number must lie in 1 .. RANGE_KEY_COUNT - 1 before
    // RangeKeyText is asked for its key.
    if (!a || a->RangeInfo.ri_Left == a->RangeInfo.ri_Right || number < 1 || number >= RANGE_KEY_COUNT)
        return nullptr;
    char name[16] = "";
    // Only 1 to 10 get a generated name, for example F3 for 3.
    if (number <= 10)
        std::snprintf(name, sizeof name, "F%ld", static_cast<long>(number));
    const RangeDescriptor d{a->RangeInfo.ri_Left, a->RangeInfo.ri_Right, name, RangeKeyText(number)};
    RangeListEntry* r = SetRange(a, &d);
    if (!r)
        return nullptr;
    // Counted as a change only once SetRange has delivered an entry; the undo step follows for
    // arrangements only.
    IncProjektChangeCount(a);
    if (IsArrangement(a))
        PushUndoProjekt(a);
    return r;
}

namespace {

// Copies the ranges that lie wholly within from .. to and moves them by the shift. With from 1000,
// to 5000 and shift -1000, the range 1500..2000 arrives as 500..1000, while 800..1200 is left out
// because it starts too early. Source and target must differ, since SetRange would otherwise
// change the list during the walk.
void CopyRanges(ProjektInfo* source, ProjektInfo* target, int64_t shift, int64_t from, int64_t to) {
    if (!source || !target || source == target)
        return;
    for (auto* r = CountedListFirst<RangeListEntry>(source->pi_RangeList); r; r = CountedListNext(r)) {
        if (r->ble_Start < from || r->ble_End > to)
            continue;
        // Computed in 64 bits; a range that no longer fits into 32 bits after the shift is dropped
        // whole, not cut.
        const int64_t start = r->ble_Start + shift, end = r->ble_End + shift;
        if (start < INT32_MIN || end > INT32_MAX)
            continue;
        const RangeDescriptor d{static_cast<int32_t>(start), static_cast<int32_t>(end), r->ble_Name,
                                r->ble_Key};
        SetRange(target, &d);
    }
}

} // namespace

void CopyRangesInto(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to) {
    // The negative shift makes the position from become 0 in the target; widening it first keeps
    // even INT32_MIN negatable.
    CopyRanges(source, target, -static_cast<int64_t>(from), from, to);
}

void CopyRangesShifted(ProjektInfo* source, ProjektInfo* target, int32_t offset, int32_t to) {
    (void)to;
    // The widest 32-bit limits let the ranges through regardless of position, so only the shift
    // matters.
    CopyRanges(source, target, offset, INT32_MIN, INT32_MAX);
}

// --- Mute and solo ---

namespace {

// The mixer's services; set at start-up.
std::atomic<const TrackMixerFlagServices*> g_mixerFlags{nullptr};

// Sets, clears or toggles one flag bit on a track, on its link group or on all tracks. The result
// tells whether a bit really changed, not whether the track was found, so setting a state that
// already holds returns false and leaves no undo step.
bool SetTrackMixBit(ProjektInfo* a, int32_t index, int exclusive, int32_t value, int undo, uint32_t bit) {
    if (!a)
        return false;
    bool changed = false;
    auto set = [&](SampleInfo* t, bool on) {
        uint32_t& flags = t->si_MixerBlock.tf_Flags;
        const uint32_t before = flags;
        // Each change goes through this helper, so the changed flag also covers the linked tracks
        // and those cleared by an exclusive click.
        flags = on ? flags | bit : flags & ~bit;
        changed |= flags != before;
    };
    if (index < 0) {
        // All tracks: -1 switches off; -2 switches mute to the exclusive flag, solo only toggles off.
        if (index != TRACK_ALL && index != TRACK_ALL_ON)
            return false;
        const bool on = bit == TFX_FLAG_MUTE && index == TRACK_ALL_ON && exclusive;
        if (bit == TFX_FLAG_SOLO && value != -1)
            return false;
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
            set(t, on);
    } else {
        SampleInfo* track = GetTrackByIndex(a, index);
        if (!track)
            return false;
        // The value -1 toggles, and the new state is worked out here once, before any bit is
        // written. Linked tracks take this state instead of toggling themselves: if the clicked
        // track is muted and its partner is not, both end up unmuted.
        const bool on = value == -1 ? (track->si_MixerBlock.tf_Flags & bit) == 0 : value != 0;
        // Loaded once, so the whole call works with one table even if another is set meanwhile.
        const TrackMixerFlagServices* mixer = g_mixerFlags.load();
        if (exclusive) {
            // An exclusive click clears the bit on the other tracks and does not look at link
            // groups.
            for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
                if (t != track)
                    set(t, false);
        } else if (mixer && mixer->getLinkGroup) {
            // The tracks whose button is in the changed track's link group change with it.
            const int32_t id = bit == TFX_FLAG_MUTE ? 301 : 302;
            const int32_t group = mixer->getLinkGroup(a, track, id, 1, nullptr);
            // Zero or less counts as no group; otherwise unlinked tracks would match each other.
            if (group > 0)
                for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
                    if (t != track && mixer->getLinkGroup(a, t, id, 1, nullptr) == group)
                        set(t, on);
        }
        set(track, on);
        // Reported after the bit is written, and also when the bit already had this state.
        if (mixer && mixer->setTrackFlag)
            mixer->setTrackFlag(a, track, index, on ? 1 : 0, bit, 0, 0);
    }
    if (changed) {
        // Reached after the last track is done, so one undo step covers a whole group or an
        // exclusive switch.
        IncProjektChangeCount(a);
        if (undo && IsArrangement(a))
            PushUndoProjekt(a);
    }
    return changed;
}

} // namespace

// Only the pointer is kept, so the table must stay alive as long as it is set. With null, mute and
// solo still change the bits, but without link groups and without a call to the mixer.
void SetTrackMixerFlagServices(const TrackMixerFlagServices* services) {
    NoteServiceSeam("SetTrackMixerFlagServices", services != nullptr);
    g_mixerFlags.store(services);
    NoteServiceTableSource("SetTrackMixerFlagServices", [] { return g_mixerFlags.load(); });
}

bool SetTrackMute(ProjektInfo* a, int32_t index, int exclusive, int32_t value, int undo, int32_t flag) {
    (void)flag;
    return SetTrackMixBit(a, index, exclusive, value, undo, TFX_FLAG_MUTE);
}

bool SetTrackSolo(ProjektInfo* a, int32_t index, int exclusive, int32_t value, int undo, int32_t flag) {
    (void)flag;
    return SetTrackMixBit(a, index, exclusive, value, undo, TFX_FLAG_SOLO);
}

// Derives the play bits from the mute and solo bits. SetTrackMixBit does not call this, so the
// play bits follow a change of the buttons only after this has run.
void ApplyTrackMuteSolo(ProjektInfo* a) {
    if (!a)
        return;
    // The solos are counted in a pass of their own because a track's silence depends on the
    // others: with three tracks and solo on the second, the first and third are silenced.
    int32_t solos = 0;
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
        solos += (t->si_MixerBlock.tf_Flags & TFX_FLAG_SOLO) != 0;
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t)) {
        uint32_t& flags = t->si_MixerBlock.tf_Flags;
        // Mute and solo are settled separately, so a track with both stays muted although its solo
        // keeps it from being silenced.
        if (flags & TFX_FLAG_MUTE)
            flags |= TRACK_PLAY_MUTED;
        else
            flags &= ~TRACK_PLAY_MUTED;
        if (flags & TFX_FLAG_SOLO)
            flags &= ~TRACK_PLAY_SILENCED;
        else if (solos > 0)
            flags = (flags | TRACK_PLAY_SILENCED) & ~TRACK_PLAY_ENGINE_HELD;
        else
            flags &= ~TRACK_PLAY_SILENCED;
    }
}

// --- Object flag strings ---

bool ParseObjectFlagString(DspMarkerEntry* marker, const char* text) {
    if (!marker)
        return false;
    // Keeps bits 5 to 11 and 28 to 31 and clears the rest. This happens before the text is looked
    // at, so missing or malformed text leaves the marker with the parsed fields empty.
    marker->dme_Status &= 0xF0000FE0u;
    if (!text)
        return false;
    char word[64] = "";
    unsigned long number = 0;
    char end = 0;
    // Exactly two fields must be read. The trailing %c catches anything after the number: "PT $1A"
    // gives 2 and passes, "PT $1A;" gives 3 and is refused, as is a trailing blank.
    if (std::sscanf(text, "%63[A-Za-z] $%lx%c", word, &number, &end) != 2)
        return false;
    static const struct {
        char letter;
        uint32_t bit;
    } kLetters[] = {{'P', DME_STATUS_P},
                    {'H', DME_STATUS_H},
                    {'T', DME_STATUS_T},
                    {'Q', DME_STATUS_Q},
                    {'B', DME_STATUS_B}};
    // The order of the letters and repeated letters make no difference, and letters outside the
    // table are ignored.
    for (const auto& l : kLetters)
        if (std::strchr(word, l.letter))
            marker->dme_Status |= l.bit;
    // Only the low 16 bits of the number count, and they go to bits 12 to 27, which the mask above
    // has cleared: 0x1A is added as 0x1A000.
    marker->dme_Status += static_cast<uint32_t>(number & 0xFFFFu) << 12;
    return true;
}

// --- The marker area ---

bool IsInMarkerArea(ProjektInfo* a, int32_t x, int32_t y, RECT* area) {
    if (!a)
        return false;
    for (int32_t v = 0; v < std::min(a->pi_ViewCount, static_cast<int32_t>(MAX_TRACK_VIEWS)); ++v) {
        const TrackViewState* row = FirstRowOfView(a, v, nullptr);
        if (!row || row->tvs_Width <= 0)
            continue;
        // The area includes the extra ruler's height. MarkerAreaClick starts at another height, so
        // a point can lie in this area without being a marker click.
        const int32_t top = row->tvs_Y - RulerLayout().rl_ExtraRulerHeight;
        if (InStrip(row, x, y, top)) {
            if (area)
                *area = RECT{row->tvs_X - kStripMargin, top, row->tvs_X + row->tvs_Width + kStripMargin,
                             row->tvs_Y - 1};
            return true;
        }
    }
    return false;
}

// Tests only the current marker's flag, once per view. RulerLButtonUp relies on this and asks
// before it clears pi_CurrentCursor.
bool IsPointOnMarkerFlag(int32_t x, int32_t y, ProjektInfo* a) {
    if (!a || !a->pi_CurrentCursor)
        return false;
    for (int32_t v = 0; v < std::min(a->pi_ViewCount, static_cast<int32_t>(MAX_TRACK_VIEWS)); ++v) {
        const TrackViewState* row = FirstRowOfView(a, v, nullptr);
        if (!row || row->tvs_Width <= 0)
            continue;
        const RECT flag = MarkerFlagRect(row, PositionToViewX(a->pi_CurrentCursor->mle_StartSample, row, a));
        if (x >= flag.left && x <= flag.right && y >= flag.top && y <= flag.bottom)
            return true;
    }
    return false;
}

// A returned row means that the press was in the strip and has been dealt with, even if no flag
// was hit. A hit on START or END only selects it; a hit on another marker moves START there; a
// press between flags moves START or END to the mouse, depending on startMarkerFlag.
TrackViewState* MarkerAreaClick(HDC dc, ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags,
                                int startMarkerFlag, MarkerListEntry** hit) {
    (void)dc;
    if (hit)
        *hit = nullptr;
    if (!a)
        return nullptr;
    for (int32_t v = 0; v < std::min(a->pi_ViewCount, static_cast<int32_t>(MAX_TRACK_VIEWS)); ++v) {
        TrackViewState* row = FirstRowOfView(a, v, nullptr);
        if (!row || row->tvs_Width <= 0 || !InStrip(row, x, y, RulerTop(row) + 4))
            continue;
        const int32_t under = ViewXToPosition(row, x);
        const int32_t p = SnapPositionMask(a, row, under, SNAP_ROUND_NEAREST, kSnapMaskMarkers);
        MarkerListEntry* start = nullptr;
        MarkerListEntry* end = nullptr;
        MarkerListEntry* clicked = nullptr;
        for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m)) {
            if (m->mle_Type == MT_START)
                start = m;
            else if (m->mle_Type == MT_END)
                end = m;
            const RECT flag = MarkerFlagRect(row, PositionToViewX(m->mle_StartSample, row, a));
            if (x >= flag.left && x <= flag.right && y >= flag.top && y <= flag.bottom) {
                a->pi_CurrentCursor = m;
                // START and END win at once over any other flag under the mouse. Among other
                // overlapping flags the last one in the list wins.
                if (IsRangeEnd(m)) {
                    SendMarkerEvent(kMarkerHitEvent, a, m);
                    if (hit)
                        *hit = m;
                    return row;
                }
                clicked = m;
            }
            // Stops at the first flag to the right of the mouse, which counts on a list in order
            // of position. It waits until START and END have been found, because the code below
            // moves them.
            if (x < flag.left && start && end)
                break;
        }
        if (clicked) {
            if (start)
                MoveCursorEntry(a, start, clicked->mle_StartSample, -1, kMoveStartAtClick, nullptr);
            g_ruler.clickedMarkerPos = clicked->mle_StartSample;
            SendMarkerEvent(kMarkerHitEvent, a, clicked);
            if (hit)
                *hit = clicked;
            return row;
        }
        const bool tempoFinder = GetFindBpmWindow() != nullptr;
        if (startMarkerFlag) {
            uint32_t flags = kMoveStartAtClick;
            if (keyFlags & MK_CONTROL)
                flags |= MCE_NO_LINKED;
            if (tempoFinder)
                flags |= MCE_NO_LINKED | MCE_NO_END_LINK;
            if (start) {
                MoveCursorEntry(a, start, p, -1, flags, nullptr);
                // Taken from the marker after the move, not from p, so that the range agrees with
                // where the marker really ended up.
                a->RangeInfo.ri_Left = start->mle_StartSample;
                a->pi_CurrentCursor = start;
            }
        } else if (end) {
            uint32_t flags = keyFlags & 0x1u;
            if (tempoFinder)
                flags |= MCE_NO_END_LINK;
            MoveCursorEntry(a, end, SnapPositionInView(a, row, under, SNAP_ROUND_NEAREST, 0), -1, flags,
                            nullptr);
            a->pi_CurrentCursor = end;
            SendMarkerEvent(kMarkerMovedEvent, a, end);
        }
        if (hit)
            *hit = a->pi_CurrentCursor;
        return row;
    }
    return nullptr;
}

// Marks the named range under the mouse, or the gap between named ranges. With ranges 100..200 and
// 500..600, position 150 marks 100..200, 300 marks 200..500, 50 marks 0..100, and 700 marks from
// 600 to the project's end. Both edges belong to a range.
bool SelectRangeAtBar(ProjektInfo* a, int32_t x, int32_t y) {
    if (!IsArrangement(a))
        return false;
    for (int32_t v = 0; v < std::min(a->pi_ViewCount, static_cast<int32_t>(MAX_TRACK_VIEWS)); ++v) {
        const TrackViewState* row = FirstRowOfView(a, v, nullptr);
        if (!row || row->tvs_Width <= 0 || x < row->tvs_X || x >= row->tvs_X + row->tvs_Width ||
            y < row->tvs_Y - 10 || y > row->tvs_Y + 2)
            continue;
        const int32_t position = ViewXToPosition(row, x);
        int32_t gapStart = 0;
        for (int32_t slot : GetRangeSlotsByStart(a)) {
            const RangeListEntry* r = FindRangeBySlot(a, slot);
            if (!r)
                continue;
            if (position >= r->ble_Start && position <= r->ble_End)
                return SetRangeMarkers(a, r->ble_Start, r->ble_End) != 0;
            if (position < r->ble_Start)
                return SetRangeMarkers(a, gapStart, r->ble_Start) != 0;
            // The maximum matters for nested ranges: after 100..900 and then 200..300 the next gap
            // still starts at 900.
            gapStart = std::max(gapStart, r->ble_End);
        }
        return SetRangeMarkers(a, gapStart, a->pi_Size) != 0;
    }
    return false;
}

// --- Ruler gestures ---

void CancelRulerGesture() {
    // The arrangement may have gone with its window: only an open one is touched.
    if (g_ruler.row && (IsOpenArrangement(g_ruler.arrangement) || IsOpenSampleProjekt(g_ruler.arrangement)))
        g_ruler.arrangement->pi_CurrentCursor = nullptr;
    // Replacing the whole state also frees the snapping session.
    g_ruler = RulerGesture{};
}

TrackViewState* GetRulerGestureRow() {
    return g_ruler.row;
}

bool IsRulerSelectingRange() {
    return g_ruler.rangeRow != nullptr;
}

namespace {

// The range selection of a wave project starts at the press: inside the range (and inside its
// vertical bounds) the whole range moves; with Shift it grows to the point; otherwise a new
// range starts there.
void StartRangeSelection(ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags) {
    SampleInfo* track = nullptr;
    TrackViewState* row = HitTestTrackView(a, x, y, &track);
    if (!row || !track)
        return;
    const int32_t e = ViewXToPosition(row, x);
    const int32_t v = ViewYToValue(row, y);
    // Words 3 and 4 of the record are the range's vertical bounds, top then bottom.
    TRangeInfo r = a->RangeInfo;
    // A drag can leave the two bounds in either order, so they are sorted here before the test.
    const int32_t top = std::max(r.ri_ViewWords[0], r.ri_ViewWords[1]);
    const int32_t bottom = std::min(r.ri_ViewWords[0], r.ri_ViewWords[1]);
    // The row is noted only after the hit test has succeeded; a press outside the rows starts no
    // selection and does not block the range commands.
    g_ruler.rangeRow = row;
    g_ruler.lastPosition = e;
    g_ruler.snapping = std::make_unique<CSnapSession>(a);
    // The edges themselves do not count as inside: in a range 100..500 a press at 100 starts a new
    // range. When the whole range is to move, nothing is stored until the first mouse move.
    if (e > r.ri_Left && e < r.ri_Right && v > bottom && v < top) {
        g_ruler.moveWhole = true;
        return;
    }
    g_ruler.endFollows = true;
    if (keyFlags & MK_SHIFT) {
        // The end may now lie left of the start; it stays so during the drag until NormaliseRange
        // sorts the edges at the release.
        r.ri_Right = e;
    } else {
        r.ri_Left = r.ri_Right = e;
        // A row that shows the first track's whole value range selects over its whole height;
        // a row zoomed in vertically selects from the value under the press.
        SampleInfo* first = FirstTrack(a);
        if (first && row->tvs_ValueTop >= first->si_MaxValue && row->tvs_ValueBottom <= first->si_MinValue) {
            r.ri_ViewWords[0] = first->si_MaxValue;
            r.ri_ViewWords[1] = first->si_MinValue;
        } else {
            // Both bounds start at the pressed value; the first stays there and the second follows
            // the mouse in FollowRangeSelection.
            r.ri_ViewWords[0] = r.ri_ViewWords[1] = v;
            g_ruler.boundFollows = true;
        }
    }
    StoreRangeInfo(a, &a->RangeInfo, &r);
    NotifyRangeChangedTransport(a, r.ri_Left, r.ri_Right);
    UpdateProjektViews(a, 0);
}

void FollowRangeSelection(ProjektInfo* a, int32_t x, int32_t y) {
    TrackViewState* row = g_ruler.rangeRow;
    const int32_t e = SnapPositionInView(a, row, ViewXToPosition(row, x), SNAP_ROUND_NEAREST, 0);
    const int32_t v = std::clamp(ViewYToValue(row, y), row->tvs_ValueBottom, row->tvs_ValueTop);
    TRangeInfo r = a->RangeInfo;
    if (g_ruler.moveWhole) {
        const int64_t length = static_cast<int64_t>(r.ri_Right) - r.ri_Left;
        // Never below 0, so the limits of the clamp stay in order even for a range longer than the
        // project. With size 10000, the range 2000..5000 can start at 7000 at the latest, so a
        // move by 6000 ends at 7000..10000.
        const int64_t latest = std::max<int64_t>(a->pi_Size - length, 0);
        const int64_t left = std::clamp<int64_t>(int64_t{r.ri_Left} + e - g_ruler.lastPosition, 0, latest);
        r.ri_Left = static_cast<int32_t>(left);
        r.ri_Right = static_cast<int32_t>(left + length);
    } else {
        if (g_ruler.endFollows)
            r.ri_Right = std::clamp(e, 0, std::max(a->pi_Size, 0));
        if (g_ruler.boundFollows)
            r.ri_ViewWords[1] = v;
        if (r.ri_Right < r.ri_Left && r.ri_ViewWords[1] > r.ri_ViewWords[0])
            TraceLog("Zeichnen\n");
    }
    // Advances even when the range was stopped at a border, so the range moves back as soon as the
    // mouse turns round.
    g_ruler.lastPosition = e;
    StoreRangeInfo(a, &a->RangeInfo, &r);
    NotifyRangeChangedTransport(a, r.ri_Left, r.ri_Right);
    UpdateProjektViews(a, 0);
}

// Left the smaller, right the larger; an empty range takes half the first track's value range,
// any other has its bounds in order.
void NormaliseRange(ProjektInfo* a) {
    TRangeInfo r = a->RangeInfo;
    // A drag to the left stores 5000..2000 as it goes; here it becomes 2000..5000.
    if (r.ri_Right < r.ri_Left)
        std::swap(r.ri_Left, r.ri_Right);
    if (r.ri_Left == r.ri_Right) {
        if (SampleInfo* first = FirstTrack(a)) {
            r.ri_ViewWords[0] = first->si_TrackViews[0].tvs_ValueTop / 2;
            r.ri_ViewWords[1] = first->si_TrackViews[0].tvs_ValueBottom / 2;
        }
    } else if (r.ri_ViewWords[0] < r.ri_ViewWords[1]) {
        std::swap(r.ri_ViewWords[0], r.ri_ViewWords[1]);
    }
    StoreRangeInfo(a, &a->RangeInfo, &r);
}

} // namespace

void RulerLButtonDown(HDC dc, ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags, int startMarkerFlag) {
    // Comes before the null check, so a gesture whose release never arrived cannot reach into the
    // next one.
    g_ruler = RulerGesture{};
    if (!a)
        return;
    g_ruler.arrangement = a;
    g_ruler.click = POINT{x, y};
    // Has to be read before MarkerAreaClick, which can already move the left edge.
    g_ruler.cursorAtClick = a->RangeInfo.ri_Left;
    if (IsPlaying(a, 0))
        g_ruler.playAtClick = GetPlayPosition(a);
    // The thumbs and view buttons come first.
    if (KnobLButtonDown(a, x, y))
        return;
    MarkerListEntry* marker = nullptr;
    if (TrackViewState* row = MarkerAreaClick(dc, a, x, y, keyFlags, startMarkerFlag, &marker)) {
        g_ruler.row = row;
        g_ruler.flags |= kFlagMarkerClick;
        g_ruler.zoomSpan = g_ruler.spanAtClick = row->tvs_End - row->tvs_Start;
        // The range is spanned between its old left edge and the marker. With the old edge at
        // 1000, a marker at 3000 gives 1000..3000 and one at 400 gives 400..1000.
        if (marker && (keyFlags & MK_SHIFT)) {
            const int32_t at = marker->mle_StartSample;
            if (at > g_ruler.cursorAtClick)
                a->RangeInfo.ri_Right = at;
            else {
                a->RangeInfo.ri_Left = at;
                a->RangeInfo.ri_Right = g_ruler.cursorAtClick;
            }
            g_ruler.shiftExtended = true;
        } else if (marker && marker->mle_Type == MT_END) {
            a->RangeInfo.ri_Right = marker->mle_StartSample;
            if (!IsPlaying(a, 0))
                DrawRealTimeBMPandAvi(a, marker->mle_StartSample, 0);
        } else if (marker && marker->mle_Type == MT_START) {
            MoveCursorLine(a, marker->mle_StartSample, g_ruler.cursorAtClick);
            a->RangeInfo.ri_Left = marker->mle_StartSample;
        }
        return;
    }
    // A press in the marker area that MarkerAreaClick did not claim ends here, so it starts
    // neither an arranger action nor a range.
    if (IsInMarkerArea(a, x, y, nullptr))
        return;
    if (IsArrangement(a)) {
        if (HasObjectTool())
            ArrangerLButtonDown(dc, a, x, y, keyFlags, 0, false);
    } else if (IsWave(a)) {
        StartRangeSelection(a, x, y, keyFlags);
    }
}

void RulerRButtonDown(HDC dc, ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags) {
    if (!a)
        return;
    // Beside a horizontal thumb the right button jumps to the object edge before or after the
    // view's middle.
    const int32_t knob = FindScrollKnobAt(a, x, y);
    int32_t low = 0, high = 0;
    // Knobs from 3 upwards are the horizontal ones. A press on the thumb itself does nothing but
    // is still used up here.
    if (knob >= 3 && GetKnobThumb(a, knob, &low, &high)) {
        if (x < low || x > high) {
            a->pi_CurrentView = KnobIndexToView(knob);
            SetCurrentViewOfTracks(a);
            if (TrackViewState* tvs = GetCurrentTrackView(a)) {
                const int32_t length = tvs->tvs_End - tvs->tvs_Start;
                const int32_t middle = tvs->tvs_Start + length / 2;
                const int32_t distance =
                    x < low ? -DistanceToPrevEdge(a, middle) : DistanceToNextEdge(a, middle);
                // For a view 1000..3000 the middle is 2000; an edge 500 further on gives 2000 +
                // 500 - 1000 = 1500 as the new start, which puts the edge at 2500 in the middle.
                if (distance != 0) // the edge comes to the view's middle
                    ScrollViewTo(a, tvs, int64_t{middle} + distance - length / 2, 1);
            }
        }
        return;
    }
    if (IsArrangement(a))
        ArrangerLButtonDown(dc, a, x, y, keyFlags, 0, true);
}

// Tries the scroll thumbs, then the view buttons, then the bar of named ranges, and only then the
// rows. Inside the marked range a double click zooms to it, elsewhere it zooms out; with an object
// tool the arranger gets the click instead.
void RulerLButtonDblClk(ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags) {
    if (!a)
        return;
    const bool storyboard = InStoryboardLayout(a);
    if (!storyboard) {
        const int32_t knob = FindScrollKnobAt(a, x, y);
        int32_t low = 0, high = 0;
        if (knob >= 0 && GetKnobThumb(a, knob, &low, &high)) {
            a->pi_CurrentView = KnobIndexToView(knob);
            SetCurrentViewOfTracks(a);
            if (knob >= 3) {
                if (x < low - kThumbDoubleClickReach)
                    ScrollViewPage(a, -100.0);
                else if (x > high + kThumbDoubleClickReach)
                    ScrollViewPage(a, 100.0);
                else
                    ShowWholeArrangement(a, 1);
            } else if (IsArrangement(a)) {
                if (y < low)
                    ScrollTracksUp(a, 1, 1);
                else if (y > high)
                    ScrollTracksDown(a, 1, 1);
            }
            return;
        }
    }
    if (ClickViewButton(a, x, y) || SelectRangeAtBar(a, x, y))
        return;
    if ((IsWave(a) || !HasObjectTool()) && !storyboard) {
        SampleInfo* track = nullptr;
        TrackViewState* row = HitTestTrackView(a, x, y, &track);
        if (!row)
            return;
        const int32_t e = ViewXToPosition(row, x);
        const int32_t v = ViewYToValue(row, y);
        const TRangeInfo& r = a->RangeInfo;
        const int32_t top = std::max(r.ri_ViewWords[0], r.ri_ViewWords[1]);
        const int32_t bottom = std::min(r.ri_ViewWords[0], r.ri_ViewWords[1]);
        // In an arrangement only the position counts, since the vertical bounds are compared for
        // other projects alone.
        const bool inside = e > r.ri_Left && e < r.ri_Right && (IsArrangement(a) || (v > bottom && v < top));
        const bool isView = r.ri_Left == row->tvs_Start && r.ri_Right == row->tvs_End;
        if (inside && !isView) {
            // The row lies in the track's si_TrackViews array, so the pointer difference is the
            // view's index.
            const int32_t view = static_cast<int32_t>(row - &track->si_TrackViews[0]);
            SetViewSpan(a, view, r.ri_Left, r.ri_Right, a->pi_ViewFirstTrack[view], a->pi_ViewLastTrack[view],
                        0);
            RedrawChangedViews(a, 1, 0);
            // The range collapses once it fills the view; nothing lies inside an empty range, so
            // the next double click zooms out.
            a->RangeInfo.ri_Right = a->RangeInfo.ri_Left;
            UpdateProjektViews(a, 0);
        } else {
            ZoomOutView(a, 1);
        }
        return;
    }
    if (IsArrangement(a))
        ArrangerLButtonDblClk(a, x, y, keyFlags);
}

// A knob drag takes precedence over everything else. With a marker held, Ctrl on START or END
// zooms by vertical movement and otherwise the marker follows the mouse; without one, the move
// goes to the arranger or to the range selection.
void RulerMouseMove(ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags) {
    if (!a)
        return;
    if (GetKnobDragState().kds_Active) {
        KnobMouseMove(a, x, y);
        return;
    }
    TrackViewState* row = g_ruler.arrangement == a ? g_ruler.row : nullptr;
    MarkerListEntry* current = a->pi_CurrentCursor;
    if (row && current) {
        if ((keyFlags & MK_CONTROL) && IsRangeEnd(current) && g_ruler.zoomSpan > 0) {
            int32_t anchor = a->RangeInfo.ri_Left;
            if (current->mle_Type == MT_END || (g_ruler.flags & kFlagAnchorEnd))
                anchor = a->RangeInfo.ri_Right;
            if (g_ruler.flags & kFlagAnchorMouse)
                anchor = ViewXToPosition(row, x);
            const int32_t dy = y - g_ruler.click.y;
            if (std::abs(dy) > kZoomDeadZone) {
                // Grows in steps of 4 pixels beyond the dead zone. With 10000 samples at the
                // click, 50 pixels give h = 20 and a factor of e: upwards the span becomes 27182,
                // downwards 3678.
                int32_t h = 4 * ((std::abs(dy) - kZoomDeadZone) / 4);
                if (dy > 0)
                    h = -h; // above the click zooms out
                double span = g_ruler.zoomSpan * std::exp(0.05 * h);
                span = std::min(span, static_cast<double>(std::max(a->pi_Size, 2)));
                // Applied last, so the minimum span wins over the project's size in a very short
                // project.
                span = std::max(span, static_cast<double>(MinimumZoomSpan(a)));
                const int32_t newSpan = static_cast<int32_t>(span);
                if (newSpan != row->tvs_End - row->tvs_Start) {
                    ZoomViewAround(a, row, newSpan, anchor);
                    SetRulerZoomSpan(newSpan);
                    RedrawChangedViews(a, 0, 0);
                    g_ruler.flags |= kFlagZoomed;
                }
                return;
            }
            // Back in the dead zone after a zoom, the view goes to the anchor and the marker stays
            // put, so zooming does not turn into dragging while Ctrl is held.
            if (g_ruler.flags & kFlagZoomed) {
                ZoomCurrentViewTo(a, anchor);
                return;
            }
        }
        if (!g_ruler.shiftExtended) {
            const int32_t e = ViewXToSnappedPosition(x, row, a);
            if (current->mle_Type == MT_END) {
                MoveCursorEntry(a, current, e, -1, MCE_KEEP_PLAYBACK, nullptr);
                a->RangeInfo.ri_Right = current->mle_StartSample;
                if (!IsPlaying(a, 0))
                    DrawRealTimeBMPandAvi(a, current->mle_StartSample, 0);
            } else if (current->mle_Type == MT_START || IsRangeMarkerType(a, current)) {
                // START and range markers stay within the visible part of the row during the drag;
                // END is not limited to it.
                const int32_t clamped = std::clamp(e, row->tvs_Start, row->tvs_End);
                const uint32_t flags = current->mle_Type == MT_START ? kMoveDragStart : kMoveDragOther;
                MoveCursorEntry(a, current, clamped, -1, flags, nullptr);
                if (current->mle_Type == MT_START) {
                    // Needs the old left edge as well as the new one, so it has to come before the
                    // assignment.
                    MoveCursorLine(a, current->mle_StartSample, a->RangeInfo.ri_Left);
                    a->RangeInfo.ri_Left = current->mle_StartSample;
                }
            }
            if (IsWave(a) && !IsPlaying(a, 0))
                BroadcastPlayPosition(a, current->mle_StartSample, 0);
        }
        return;
    }
    if (IsArrangement(a)) {
        ArrangerMouseMove(a, x, y, keyFlags, 0, 0);
    } else if (g_ruler.arrangement == a && g_ruler.rangeRow) {
        FollowRangeSelection(a, x, y);
    }
}

// Settles the gesture in a fixed order: place the marker, copy its position into the range, put
// the range in order, adjust a zoomed view, then release the marker and reset the state.
void RulerLButtonUp(HDC dc, ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags, int32_t clickMs) {
    if (!a)
        return;
    if (GetKnobDragState().kds_Active || GetKnobDragState().kds_ViewButtonPressed) {
        KnobLButtonUp(a, x, y);
        g_ruler = RulerGesture{};
        return;
    }
    TrackViewState* row = g_ruler.arrangement == a ? g_ruler.row : nullptr;
    MarkerListEntry* current = row ? a->pi_CurrentCursor : nullptr;
    if (row && g_ruler.shiftExtended) {
        // The press has already set the range, so only the views need updating.
        UpdateProjektViews(a, 0);
    } else if (current) {
        int32_t position = current->mle_StartSample;
        uint32_t flags = 0;
        if (InStoryboardLayout(a)) {
            position = SnapPositionInView(a, row, position, SNAP_ROUND_NEAREST, kSnapRequestStoryboard);
        } else {
            // A short click on the START flag during playback that came up beside it puts START
            // where the button came up.
            const bool shortClick = clickMs < kShortClickMs; // -1: not measured
            if (shortClick && g_ruler.playAtClick >= 0 && current->mle_Type == MT_START &&
                !IsPointOnMarkerFlag(x, y, a)) {
                position = ViewXToPosition(row, x);
                flags |= kMoveShortClick;
            }
            // Also applies to the position of a short click, which is therefore drawn to the
            // raster when that is on.
            if (a->pi_RasterOn)
                position = SnapPositionInView(a, row, position, SNAP_ROUND_NEAREST, kSnapRequestRaster);
        }
        if (IsRangeEnd(current)) {
            MoveCursorEntry(a, current, position, -1, flags | MCE_NO_LINKED, nullptr);
        } else {
            MoveCursorEntry(a, current, position, -1, flags, nullptr);
            if (IsRangeMarkerType(a, current))
                if (MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr)) {
                    // Saved before the move, so that the cursor line gets the old position
                    // whatever the move does to the range.
                    const int32_t old = a->RangeInfo.ri_Left;
                    MoveCursorEntry(a, start, current->mle_StartSample, -1, MCE_NO_LINKED, nullptr);
                    MoveCursorLine(a, start->mle_StartSample, old);
                }
        }
        if (current->mle_Type == MT_START)
            a->RangeInfo.ri_Left = current->mle_StartSample;
        else if (current->mle_Type == MT_END)
            a->RangeInfo.ri_Right = current->mle_StartSample;
        SendMarkerEvent(kMarkerMovedEvent, a, current);
    }
    // Runs after a marker drag too, because END can have been dragged to the left of START.
    if (IsWave(a) || !HasObjectTool())
        NormaliseRange(a);
    else if (!row)
        ArrangerLButtonUp(dc, a, x, y, keyFlags);
    // Only needed if the zoom really left a different span than at the press; it uses the left
    // edge that was settled above.
    if (row && (g_ruler.flags & kFlagZoomed) && row->tvs_End - row->tvs_Start != g_ruler.spanAtClick)
        ZoomCurrentViewTo(a, a->RangeInfo.ri_Left);
    // Without this the marker would still count as current after the button is up.
    if (row)
        a->pi_CurrentCursor = nullptr;
    g_ruler = RulerGesture{};
}
