// Track and clip queries.
#include "model/TrackQueries.h"

#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/ObjectList.h"
#include "model/SearchServices.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using namespace modelwalk;

namespace {

// Clip stepping passes over at most this many transition objects in a row.
constexpr int kTransitionsPassed = 2;

// The video, picture and title kinds of TrackHasVideo.
constexpr uint32_t kTrackVideoKinds = 0x16010u;

// A synthesizer object's bars: 4/4 at 120 beats per minute.
constexpr long double kBeatsPerBar = 4.0L;
// At this tempo a bar lasts 4 * 60 / 120 = 2 seconds.
constexpr long double kDefaultTempo = 120.0L;

// The step decides the direction. After kTransitionsPassed transitions the object reached is
// returned whatever it is, so a third transition in a row comes back as if it were a clip.
template <typename Step> PlayListEntry* PassTransitions(PlayListEntry* o, Step step) {
    for (int i = 0; o && i < kTransitionsPassed && IsTransition(o); ++i)
        o = step(o);
    return o;
}

// A given track takes precedence and the arrangement is then not looked at. The next object is
// read after the visit, so a visitor must not unlink or free the object it is handed.
template <typename Visit> void ForObjectsOf(ProjektInfo* arrangement, SampleInfo* track, Visit visit) {
    if (track) {
        for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
            visit(o);
        return;
    }
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
            visit(o);
}

// The base name of a path (without folder and extension); both separators are accepted.
std::string BaseName(const char* path) {
    // The folder is cut off first, so a dot in a folder name does no harm. Only the last dot of
    // the name counts: "a.b.dll" gives "a.b".
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    std::string base(name);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return base;
}

} // namespace

PlayListEntry* GetFirstClipObject(SampleInfo* track) {
    return PassTransitions(FirstObject(track), NextObject);
}

// Walks backwards from the end, so transitions at the end of the track are passed over.
PlayListEntry* GetLastClipObject(SampleInfo* track) {
    return PassTransitions(LastObject(track), PrevObject);
}

PlayListEntry* GetNextClipObject(PlayListEntry* object) {
    return object ? PassTransitions(NextObject(object), NextObject) : nullptr;
}

PlayListEntry* GetPrevClipObject(PlayListEntry* object) {
    return object ? PassTransitions(PrevObject(object), PrevObject) : nullptr;
}

// The index is corrected when it is too large: with three clips, 7 returns the third and becomes
// 2. A negative index returns the first clip and, like an empty track, leaves the value unchanged.
PlayListEntry* GetClipObjectByIndex(SampleInfo* track, int32_t* index) {
    if (!index)
        return nullptr;
    PlayListEntry* clip = GetFirstClipObject(track);
    if (!clip)
        return nullptr;
    for (int32_t i = 0; i < *index; ++i) {
        PlayListEntry* next = GetNextClipObject(clip);
        if (!next) {
            *index = i;
            return clip;
        }
        clip = next;
    }
    return clip;
}

// Searches the first track only. The walk goes on after a hit, so where display spans overlap the
// later clip wins. index is written only when a clip is found.
PlayListEntry* FindClipObjectAtTime(ProjektInfo* arrangement, int32_t time, int32_t* index) {
    SampleInfo* first = FirstTrack(arrangement);
    const TrackViewState* row = GetCurrentTrackView(arrangement);
    PlayListEntry* found = nullptr;
    int32_t n = 0;
    for (PlayListEntry* clip = GetFirstClipObject(first); clip; clip = GetNextClipObject(clip), ++n) {
        // Stopping here relies on the clips being ordered by their start.
        if (clip->ple_StartZeit > time)
            break;
        int32_t start = 0, end = 0;
        GetObjectDisplaySpan(clip, row, arrangement, &start, &end);
        // The end is exclusive, so a time on the border between two adjoining spans belongs to the
        // second one.
        if (start <= time && time < end) {
            found = clip;
            if (index)
                *index = n;
        }
    }
    return found;
}

// Looks at the direct neighbour only, while the clip steps above pass over transitions.
PlayListEntry* GetTransitionBefore(PlayListEntry* object) {
    PlayListEntry* prev = object ? PrevObject(object) : nullptr;
    return prev && IsTransition(prev) ? prev : nullptr;
}

PlayListEntry* GetTransitionAfter(PlayListEntry* object) {
    PlayListEntry* next = object ? NextObject(object) : nullptr;
    return next && IsTransition(next) ? next : nullptr;
}

int32_t GetTrackIndex(ProjektInfo* arrangement, const SampleInfo* track) {
    if (!track)
        return -1;
    int32_t i = 0;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t), ++i)
        if (t == track)
            return i;
    return -1;
}

int32_t GetTrackIndexOfObject(ProjektInfo* arrangement, const PlayListEntry* object) {
    if (!arrangement || !object)
        return -1;
    return GetTrackIndex(arrangement, FindTrackOfObjectIn(arrangement, object));
}

// Needs no arrangement from the caller: the one holding the object is looked up together with the
// track, and -1 means none holds it.
int32_t GetTrackIndexOfObjectAnywhere(const PlayListEntry* object) {
    SampleInfo* track = nullptr;
    ProjektInfo* arrangement = FindArrangementAndTrack(object, &track);
    return arrangement ? GetTrackIndex(arrangement, track) : -1;
}

// Counts only tracks with a height in this view. With heights 50, 0 and 50 the third track has
// index 1, and the hidden second one answers -1.
int32_t GetVisibleTrackIndex(ProjektInfo* arrangement, const SampleInfo* track, int32_t view) {
    if (!track || view < 0 || view >= MAX_TRACK_VIEWS)
        return -1;
    int32_t visible = 0;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        const bool shown = t->si_TrackViews[view].tvs_Height > 0;
        if (t == track)
            return shown ? visible : -1;
        if (shown)
            ++visible;
    }
    return -1;
}

SampleInfo* GetFirstTrackOfView(ProjektInfo* arrangement, int32_t view) {
    if (!arrangement || view < 0 || view >= MAX_TRACK_VIEWS)
        return nullptr;
    return GetTrackByIndex(arrangement, arrangement->pi_ViewFirstTrack[view]);
}

// The pointer leads into the track's own array, so it must not be kept beyond the life of the
// track.
TrackViewState* GetTrackViewOfView(ProjektInfo* arrangement, int32_t view) {
    SampleInfo* track = GetFirstTrackOfView(arrangement, view);
    return track ? &track->si_TrackViews[view] : nullptr;
}

// The first track shown supplies the state for the whole view; a negative current view is read as
// view 0.
TrackViewState* GetCurrentTrackView(ProjektInfo* arrangement) {
    if (!arrangement)
        return nullptr;
    return GetTrackViewOfView(arrangement, arrangement->pi_CurrentView < 0 ? 0 : arrangement->pi_CurrentView);
}

// Tolerates a stored index that no longer fits, for instance after tracks were removed, and
// answers 0. SetCurrentTrackIndex refuses such an index instead.
int32_t GetCurrentTrackIndex(const ProjektInfo* arrangement) {
    if (!arrangement)
        return 0;
    const int32_t current = arrangement->pi_CurrentTrack;
    return current < 0 || current >= arrangement->pi_SampleInfoList.count ? 0 : current;
}

bool SetCurrentTrackIndex(ProjektInfo* arrangement, int32_t index) {
    if (!arrangement || index < 0 || index >= arrangement->pi_SampleInfoList.count)
        return false;
    arrangement->pi_CurrentTrack = index;
    return true;
}

// Takes the state of view 0, whichever view is current.
TrackViewState* GetTrackViewByIndex(ProjektInfo* arrangement, int32_t trackIndex) {
    SampleInfo* track = GetTrackByIndex(arrangement, trackIndex);
    return track ? &track->si_TrackViews[0] : nullptr;
}

// The view is checked against both the fixed maximum and the set's own count, as a set may hold
// fewer items.
void* GetViewItem(const TViewSet* set, int32_t view) {
    if (!set || set->vs_Count <= 0 || view < 0 || view >= MAX_TRACK_VIEWS || view >= set->vs_Count)
        return nullptr;
    return set->vs_Items[view];
}

void* GetCurrentViewItem(const ProjektInfo* arrangement, const TViewSet* set) {
    if (!arrangement)
        return nullptr;
    return GetViewItem(set, arrangement->pi_CurrentView < 0 ? 0 : arrangement->pi_CurrentView);
}

// Uses the last object in list order, not the largest end of all. One generated object at the tail
// is skipped; a second one before it would count. An empty track ends at 0.
int32_t GetTrackEnd(const SampleInfo* track) {
    PlayListEntry* last = LastObject(track);
    if (last && IsGenerated(last))
        last = PrevObject(last);
    return last ? last->ple_EndZeit : 0;
}

int32_t GetTrackEndByIndex(ProjektInfo* arrangement, int32_t trackIndex) {
    return GetTrackEnd(GetTrackByIndex(arrangement, trackIndex));
}

PlayListEntry* GetLastObjectOfTrack(ProjektInfo* arrangement, int32_t trackIndex) {
    return LastObject(GetTrackByIndex(arrangement, trackIndex));
}

// An object of a video, picture or title kind is enough. An audio object counts too when
// FindVideoPartnerAbove finds a partner for it.
bool TrackHasVideo(SampleInfo* track) {
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
        if (IsKind(o, kTrackVideoKinds))
            return true;
        if (IsKind(o, KIND_AUDIO) && FindVideoPartnerAbove(o, track, PARTNER_ALL, -1))
            return true;
    }
    return false;
}

int32_t CountObjectsOfHandler(intptr_t handler, ProjektInfo* arrangement, SampleInfo* track) {
    int32_t count = 0;
    ForObjectsOf(arrangement, track, [&](PlayListEntry* o) {
        if (o->ple_Handler == handler)
            ++count;
    });
    return count;
}

// The array comes from malloc, so the caller releases it with free. When null is returned, count
// is not written; set it to 0 beforehand if it is read regardless.
PlayListEntry** ListObjectsOfHandler(int32_t* count, intptr_t handler, ProjektInfo* arrangement,
                                     SampleInfo* track) {
    std::vector<PlayListEntry*> found;
    ForObjectsOf(arrangement, track, [&](PlayListEntry* o) {
        if (o->ple_Handler == handler)
            found.push_back(o);
    });
    if (found.empty())
        return nullptr;
    auto* array = static_cast<PlayListEntry**>(std::malloc(found.size() * sizeof(PlayListEntry*)));
    if (!array) {
        // Only the failed allocation sets an error code; finding no object returns null without
        // one.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(array, found.data(), found.size() * sizeof(PlayListEntry*));
    if (count)
        *count = static_cast<int32_t>(found.size());
    return array;
}

// Returns the object that was selected last in track and object order before the clearing, or null
// if there was none.
PlayListEntry* ClearSelectionKeepLast(ProjektInfo* arrangement, PlayListEntry* keep) {
    if (!IsArrangement(arrangement))
        return nullptr;
    PlayListEntry* last = nullptr;
    ForObjectsOf(arrangement, nullptr, [&](PlayListEntry* o) {
        if (IsSelected(o))
            last = o;
        o->ple_Flags &= ~PLE_SELECTED;
        o->ple_EditFlags &= ~PLE_EDIT_ACTIVE;
    });
    // Done after the walk, which would otherwise clear it again. Only the selection is set; the
    // active state stays cleared for this object too.
    if (keep)
        keep->ple_Flags |= PLE_SELECTED;
    return last;
}

long double GetDefaultSynthObjectLength(const char* instrumentPath) {
    // The result is in samples: at a rate of 44100 a bar is 88200, so four bars give 352800 and
    // sixteen give 1411200.
    const long double perBar = kBeatsPerBar * 60.0L / kDefaultTempo * GetDefaultSampleRate();
    int bars = 4;
    if (instrumentPath) {
        const std::string base = BaseName(instrumentPath);
        // The whole base name has to match, ignoring case. A null path or another name keeps the
        // four bars.
        for (const char* big : {"masterguitar", "concertpiano", "tarpo"})
            if (lstrcmpiA(base.c_str(), big) == 0)
                bars = 16;
    }
    return bars * perBar;
}
