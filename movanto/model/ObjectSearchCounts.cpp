// Object counts, the distances to object edges, the visible arrangement windows and the
// remembering of the active object across a rebuild.
#include "model/ObjectSearch.h"

#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/ObjectList.h"
#include "model/SearchServices.h"
#include "model/SnappingIndex.h"

#include <windows.h>
#include "win32/user.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace modelwalk;

namespace {

// The media kind bits of si_Flags (a kind "exactly video" has only the video bit of these).
constexpr uint32_t kMediaKindBits = 0x1u | 0x2u | 0x8u | 0x10u | 0x20u | 0x2000u | 0x4000u | 0x10000u;

// Shared walk of the counting functions: tracks in list order, and on each track its objects in
// list order. Pass tempBounds as true when the test reads ple_TempEndZeit, because the bounds are
// then recalculated for a track before its objects are tested.
template <typename Test> int32_t CountWhere(ProjektInfo* arrangement, bool tempBounds, Test test) {
    int32_t count = 0;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        if (tempBounds)
            CalcTempObjectBounds(arrangement, t);
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
            if (test(o))
                ++count;
    }
    return count;
}

// Either part above zero is enough, so a tempo with integer part 0 and a positive fraction still
// counts. A null source reports none.
bool RuviReportsTempo(const ProjektInfo* source) {
    return source && (source->pi_Ruvi.ruvi_BPM_Integer > 0 || source->pi_Ruvi.ruvi_BPM_Fraction > 0);
}

// Works in 64 bits so that negating INT32_MIN, widened by the caller, cannot overflow.
int64_t Magnitude(int64_t v) {
    return v < 0 ? -v : v;
}

// The start itself is a candidate, so callers that want a true successor pass the next
// arrangement. A null start gives null.
ProjektInfo* VisibleFrom(ProjektInfo* start) {
    for (ProjektInfo* a = start; a; a = NextProjekt(a))
        if (IsVisibleArrangement(a))
            return a;
    return nullptr;
}

ProjektInfo* VisibleBackFrom(ProjektInfo* start) {
    for (ProjektInfo* a = start; a; a = PrevProjekt(a))
        if (IsVisibleArrangement(a))
            return a;
    return nullptr;
}

// True means the message was sent; the result of the activation is not checked.
bool ActivateArrangementWindow(ProjektInfo* target) {
    if (!target || !target->pi_FrameWnd)
        return false;
    HWND child = static_cast<HWND>(target->pi_FrameWnd);
    HWND client = GetParent(child);
    if (!client)
        return false;
    // WM_MDIACTIVATE is handled by the MDI client window, the parent of the child frame, so it
    // goes there with the child's handle as wParam.
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    return true;
}

} // namespace

// Generated objects count only in a smart preview project.
int32_t CountArrangementObjects(ProjektInfo* arrangement) {
    const bool withGenerated = IsSmartPreviewProjekt(arrangement);
    return CountWhere(arrangement, false,
                      [withGenerated](const PlayListEntry* o) { return withGenerated || !IsGenerated(o); });
}

int32_t CountObjectsWithTempo(ProjektInfo* arrangement) {
    return CountWhere(arrangement, false, [](const PlayListEntry* o) {
        if (IsGenerated(o))
            return false;
        // MIDI objects count without a look at their source; audio counts only if its source
        // project carries a tempo.
        return IsKind(o, KIND_MIDI) || (IsKind(o, KIND_AUDIO) && RuviReportsTempo(o->ple_PI));
    });
}

// The span is half-open: with clips 0..100 and 100..200, position 100 counts only the second, so a
// plain cut never counts twice.
int32_t CountVideoObjectsAtPos(ProjektInfo* arrangement, int32_t position) {
    return CountWhere(arrangement, true, [position](const PlayListEntry* o) {
        return !IsTransition(o) && IsKind(o, KIND_VIDEO) && o->ple_StartZeit <= position &&
               position < o->ple_TempEndZeit;
    });
}

int32_t CountPlainVideoObjects(ProjektInfo* arrangement) {
    return CountWhere(arrangement, false, [](const PlayListEntry* o) {
        // Comparing the masked bits for equality rejects mixed kinds: 0x10 passes, while 0x2010
        // keeps its picture bit and fails.
        return (KindOf(o) & kMediaKindBits) == KIND_VIDEO && !IsTransition(o) &&
               !(o->ple_PictureFlags & PLE_PICTURE_ALPHA_KEY) && o->ple_LinkId == 0;
    });
}

int32_t CountFirstTrackVisuals(ProjektInfo* arrangement) {
    if (!IsVisibleArrangement(arrangement))
        return 0;
    int32_t count = 0;
    for (PlayListEntry* o = FirstObject(FirstTrack(arrangement)); o; o = NextObject(o)) {
        if (!IsKind(o, KIND_VIDEO_PICTURE) || IsTransition(o) || IsKind(o, SI_EFFECTLIB) ||
            (o->ple_PictureFlags & PLE_PICTURE_ALPHA_KEY) || IsBorderPicture(o))
            continue;
        ++count;
    }
    return count;
}

// Both ends are inclusive, unlike CountVideoObjectsAtPos: clips 0..100 and 100..200 both count at
// position 100.
int32_t CountObjectsAtPos(ProjektInfo* arrangement, int32_t position) {
    return CountWhere(arrangement, true, [position](const PlayListEntry* o) {
        return !IsTransition(o) && o->ple_StartZeit <= position && position <= o->ple_TempEndZeit;
    });
}

int32_t CountSelectedObjectsAtPos(ProjektInfo* arrangement, int32_t position, int strict) {
    return CountWhere(arrangement, true, [position, strict](const PlayListEntry* o) {
        if (IsTransition(o) || !IsSelected(o))
            return false;
        // With strict set, a position on an edge does not count: for an object 100..200, position
        // 100 counts only when strict is 0.
        if (strict)
            return o->ple_StartZeit < position && position < o->ple_TempEndZeit;
        return o->ple_StartZeit <= position && position <= o->ple_TempEndZeit;
    });
}

bool IsBorderPicture(const PlayListEntry* object) {
    if (!object)
        return false;
    char path[MAX_PATH];
    // The search is case-sensitive and needs a separator on both sides, so the folder may sit
    // anywhere in the path, but a file merely named borders does not match.
    GetObjectMediaPath(path, object);
    // Paths read from project files may still carry backslashes.
    return std::strstr(path, "\\borders\\") != nullptr || std::strstr(path, "/borders/") != nullptr;
}

int32_t SnapDeltaToTrackEdges(ProjektInfo* arrangement, SampleInfo* track, int32_t position,
                              int32_t bestDelta, uint32_t excludedFlags) {
    (void)arrangement;
    if (!track)
        return bestDelta;
    int64_t best = bestDelta;
    // When the index answers, best is already updated through the pointer. Otherwise the loop
    // below compares the edges one by one.
    if (!snapindex::NearestEdgeDelta(track, position, excludedFlags, &best)) {
        for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
            if (!snapindex::TakesPart(o, excludedFlags))
                continue;
            const int64_t edges[3] = {
                o->ple_StartZeit, static_cast<int64_t>(o->ple_StartZeit) + o->ple_HeadLength, o->ple_EndZeit};
            // The end is the last array entry, so a count of 2 drops just that edge when the
            // temporary end differs from the real one.
            const int n = o->ple_TempEndZeit == o->ple_EndZeit ? 3 : 2;
            for (int i = 0; i < n; ++i) {
                const int64_t d = edges[i] - position;
                // The strict comparison keeps the earlier find on a tie. With start 100, head
                // length 20, end 300, position 290 and best 1000, the deltas are -190, -170 and
                // 10, and 10 wins.
                if (Magnitude(d) < Magnitude(best))
                    best = d;
            }
        }
    }
    // Position 0 is a target too, even on an empty track: at position 4 with best 10 the result
    // becomes -4.
    if (Magnitude(position) < Magnitude(best))
        best = -static_cast<int64_t>(position);
    return static_cast<int32_t>(std::clamp<int64_t>(best, INT32_MIN, INT32_MAX));
}

// The running best is passed from track to track, so a later track only replaces it with something
// nearer. If nothing beats pi_Size, pi_Size itself is returned, and a null arrangement gives 0.
int32_t SnapDeltaToEdges(ProjektInfo* arrangement, int32_t position, uint32_t excludedFlags) {
    if (!arrangement)
        return 0;
    int32_t best = arrangement->pi_Size;
    if (int64_t indexed = best;
        snapindex::NearestEdgeDeltaAll(arrangement, position, excludedFlags, &indexed)) {
        if (Magnitude(position) < Magnitude(indexed))
            indexed = -static_cast<int64_t>(position);
        return static_cast<int32_t>(std::clamp<int64_t>(indexed, INT32_MIN, INT32_MAX));
    }
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        best = SnapDeltaToTrackEdges(arrangement, t, position, best, excludedFlags);
    // The track calls already consider position 0; this repeats it for an arrangement without
    // tracks.
    if (Magnitude(position) < Magnitude(best))
        best = -position;
    return best;
}

// Zero serves as "nothing found yet", which is unambiguous because an edge exactly at the position
// is not accepted.
int32_t DistanceToNextEdge(SampleInfo* track, int32_t position) {
    int64_t best = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
        // Starts are sorted and every edge of an object lies at or after its start.
        if (best && static_cast<int64_t>(o->ple_StartZeit) - position >= best)
            break;
        const int64_t edges[3] = {o->ple_StartZeit,
                                  static_cast<int64_t>(o->ple_StartZeit) + o->ple_HeadLength, o->ple_EndZeit};
        for (int64_t e : edges)
            if (e > position && (!best || e - position < best))
                best = e - position;
    }
    // Two 32-bit positions can lie further apart than INT32_MAX, so the distance is capped instead
    // of wrapping.
    return static_cast<int32_t>(std::min<int64_t>(best, INT32_MAX));
}

int32_t DistanceToNextEdge(ProjektInfo* arrangement, int32_t position) {
    int32_t best = 0;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        const int32_t d = DistanceToNextEdge(t, position);
        // A track that returns 0 has no edge ahead and must not win as the smallest distance.
        if (d && (!best || d < best))
            best = d;
    }
    return best;
}

// Walks the whole track without an early exit, since ends are not ordered like starts. At position
// 100, object 50..60 gives 40, but the earlier object 0..95 gives 5.
int32_t DistanceToPrevEdge(SampleInfo* track, int32_t position) {
    int64_t best = 0;
    for (PlayListEntry* o = LastObject(track); o; o = PrevObject(o)) {
        const int64_t edges[3] = {o->ple_EndZeit, static_cast<int64_t>(o->ple_StartZeit) + o->ple_HeadLength,
                                  o->ple_StartZeit};
        for (int64_t e : edges)
            if (e < position && (!best || position - e < best))
                best = position - e;
    }
    return static_cast<int32_t>(std::min<int64_t>(best, INT32_MAX));
}

int32_t DistanceToPrevEdge(ProjektInfo* arrangement, int32_t position) {
    int32_t best = 0;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        const int32_t d = DistanceToPrevEdge(t, position);
        if (d && (!best || d < best))
            best = d;
    }
    return best;
}

int32_t CountVisibleArrangements() {
    int32_t count = 0;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a))
        if (IsVisibleArrangement(a))
            ++count;
    return count;
}

ProjektInfo* GetFirstVisibleArrangement() {
    return VisibleFrom(FirstArrangement());
}

ProjektInfo* GetNextVisibleArrangement(ProjektInfo* arrangement) {
    // Neighbour links are followed only for an arrangement that is still open; otherwise the
    // search begins at the first one. If the given arrangement is the only visible one, the wrap
    // returns it again.
    if (arrangement && IsOpenArrangement(arrangement))
        if (ProjektInfo* next = VisibleFrom(NextProjekt(arrangement)))
            return next;
    return VisibleFrom(FirstArrangement());
}

// Mirror of GetNextVisibleArrangement, wrapping from the front to the last visible arrangement.
ProjektInfo* GetPrevVisibleArrangement(ProjektInfo* arrangement) {
    if (arrangement && IsOpenArrangement(arrangement))
        if (ProjektInfo* prev = VisibleBackFrom(PrevProjekt(arrangement)))
            return prev;
    return VisibleBackFrom(LastArrangement());
}

bool ActivateNextArrangement(ProjektInfo* arrangement) {
    return ActivateArrangementWindow(GetNextVisibleArrangement(arrangement));
}

bool ActivatePrevArrangement(ProjektInfo* arrangement) {
    return ActivateArrangementWindow(GetPrevVisibleArrangement(arrangement));
}

MouseClickSave::MouseClickSave() {
    std::memset(m_Name, 0, sizeof(m_Name));
}

MouseClickSave::~MouseClickSave() = default;

// Stores values rather than the object pointer, which would not survive a rebuild of the lists. On
// failure it returns 0 and leaves what was remembered earlier untouched.
int MouseClickSave::Remember(ProjektInfo* arrangement) {
    SampleInfo* track = nullptr;
    int32_t index = -1;
    PlayListEntry* active = FindActiveObject(arrangement, &index);
    if (!active || !(track = GetTrackByIndex(arrangement, index)))
        return 0;
    // Copies the full 32 bytes, so ple_Name must be at least that large; the next line guarantees
    // termination.
    std::memcpy(m_Name, active->ple_Name, sizeof(m_Name));
    m_Name[sizeof(m_Name) - 1] = '\0';
    m_Start = active->ple_StartZeit;
    m_End = active->ple_EndZeit;
    m_TrackIndex = track->si_TrackIndex;
    return 1;
}

// Needs an earlier successful Remember, as m_TrackIndex stays -1 until then. The remembered values
// are not cleared, so it can be called again.
int MouseClickSave::Restore(ProjektInfo* arrangement) {
    if (!arrangement || m_TrackIndex < 0)
        return 0;
    SampleInfo* track = GetTrackByIndex(arrangement, m_TrackIndex);
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
        // Start, end and name must all match exactly; among identical objects the first in list
        // order becomes active.
        if (o->ple_StartZeit == m_Start && o->ple_EndZeit == m_End && std::strcmp(o->ple_Name, m_Name) == 0) {
            SetActiveObject(arrangement, o, false);
            return 1;
        }
    }
    return 0;
}
