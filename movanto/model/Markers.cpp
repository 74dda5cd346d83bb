/*
 * Keeps a project's markers in one list, pi_CursorList, sorted by mle_StartSample, and searches,
 * creates, copies, moves and deletes them there. Nearly every search walks that list from the
 * front and takes the first hit as the leftmost, so a changed position must be followed by
 * ResortMarker. The first START and END marker also define RangeInfo, the range that playback
 * uses. MoveCursorEntry is the full move, with linked END, range, playback, view, listeners and
 * monitor frame; PlaceMarker and SetCursorEntry only change the position and the order. The key,
 * nudge and grid functions further down work out a target and end in such a move.
 */
#include "model/Markers.h"
#include "model/MarkerPositions.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "model/ArrangerMouse.h"
#include "model/CursorStepping.h"
#include "model/MarkerListEntry.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kUnit = "Intern_MLE";
constexpr TMemoryType kMemTypeHeap = 1;

// Marker events of the program listeners.
constexpr TProgramEvent kMarkerNew = 0;
// Sent by DeleteCursorEntry before the marker is unlinked and freed, so a listener can still read
// it; the pointer must not be kept afterwards.
constexpr TProgramEvent kMarkerDeleted = 1;
// Sent by the functions that carry out a finished command, such as a nudge, an arrow key or a
// jump, after the move itself is done.
constexpr TProgramEvent kMarkerMoved = 3;
// Sent by MoveCursorEntry at each move, also for a linked END that is taken along. One arrow key
// can therefore raise this event and then kMarkerMoved for the same START.
constexpr TProgramEvent kMarkerPositionChanged = 4;

// Group numbers shared by linked markers, unique for the run.
// GUI thread only.
int32_t g_nextGroup = 1;

// dump is the text MarkerTypeName returns. shortName is more than a label: when it is not empty,
// NewCursorEntry gives it to the new marker in place of the caller's name.
struct TypeNames {
    int32_t type;
    const char* dump;
    const char* shortName;
};

// An empty short name leaves the choice of name to the caller. POSITION depends on this, since its
// markers are found again by the names "1" to "10".
constexpr TypeNames kTypeNames[] = {
    {MT_GENERAL, "GENERAL", ""},
    {MT_START, "START", "S"},
    {MT_END, "END", "E"},
    {MT_SCRIPT, "SCRIPT", "Script"},
    {MT_SCENE, "SCENE", "Sc"},
    {MT_POSITION, "POSITION", ""},
    {MT_CHAPTER, "CHAPTER", ""},
    {MT_BPM_BAR, "BPM BAR", "BAR"},
    {MT_BPM_QUARTER, "BPM QUARTER", "QUAR"},
    {MT_COMM_START, "COMM START", "CS"},
    {MT_COMM_END, "COMM END", "CE"},
    {MT_COMM_MID, "COMM MID", "CM"},
    {MT_THRUB_START, "THRUB START", ""},
    {MT_THRUB_END, "THRUB END", ""},
    {MT_SMOOTH_START, "SMOOTH START", "NS"},
    {MT_SMOOTH_END, "SMOOTH END", "NE"},
    {MT_PLAY, "PLAY", "P"},
    {MT_BEAT, "BEAT", ""},
    {MT_HARMONY, "HARMONY", ""},
    {MT_EMOTION, "EMOTION", ""},
};

// Null for a type without a row; both callers replace that with a fixed text, so they never return
// null.
const TypeNames* FindType(int32_t type) {
    for (const TypeNames& t : kTypeNames)
        if (t.type == type)
            return &t;
    return nullptr;
}

MarkerListEntry* First(ProjektInfo* p) {
    return p ? CountedListFirst<MarkerListEntry>(p->pi_CursorList) : nullptr;
}

MarkerListEntry* Next(const MarkerListEntry* m) {
    return CountedListNext(m);
}

// A null name becomes an empty one, and a name longer than the field is cut and still terminated.
void SetName(MarkerListEntry* m, const char* name) {
    std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", name ? name : "");
}

// The product is formed in 64 bits because position * 1000 would overflow 32 bits after about 45
// seconds at 48000 samples per second. The result is cut to whole milliseconds: 96010 at 48000
// gives 2000. A project without a rate counts as 48000.
int32_t PositionToMs(const ProjektInfo* p, int32_t position) {
    const int32_t rate = p->pi_Periods > 0 ? p->pi_Periods : 48000;
    return static_cast<int32_t>(static_cast<int64_t>(position) * 1000 / rate);
}

// CoreFree is told the size as strlen + 1, so each text must have been allocated at exactly that
// size with kMemTypeHeap, as CopyCursorEntry and ReplaceMarkerTexts do. Shortening a text in place
// would break this. The pointers are cleared, so a second call does nothing.
void FreeTexts(MarkerListEntry* m) {
    for (char*& t : m->mle_Texts) {
        if (t)
            CoreFree(t, static_cast<int32_t>(std::strlen(t) + 1), kMemTypeHeap);
        t = nullptr;
    }
}

// The marker must be in this project's list, because the project's own count is lowered with it.
void Unlink(ProjektInfo* p, MarkerListEntry* m) {
    ListRemove(&m->mle_Node, &p->pi_CursorList.count, 0);
}

// Moves a marker without any of MoveCursorEntry's side effects.
void PlaceMarker(ProjektInfo* p, MarkerListEntry* m, int32_t position) {
    m->mle_OldPos = m->mle_StartSample;
    m->mle_StartSample = position;
    ResortMarker(p, m);
}

void RedrawMarkers(ProjektInfo* p) {
    RedrawArrangement(p, 0);
}

bool IsArrangementOrWave(const ProjektInfo* p) {
    return p && (p->pi_Type == PI_TYPE_WAVE || p->pi_Type == PI_TYPE_ARRANGEMENT);
}

// Null when the project is neither a wave nor an arrangement, or when no element could be
// allocated; callers have to check.
MarkerListEntry* MakeMarker(ProjektInfo* p, int32_t type, int32_t position, const char* name) {
    MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
    return NewCursorEntry(p, type, &d, nullptr);
}

// Follow scrolling: a move to the left into the left margin (margin percent of the span) scrolls
// the current view left unless it starts at 0; one to the right past the right margin scrolls it
// right unless it ends at pi_Size. True when the view scrolled.
bool FollowIntoMargin(ProjektInfo* p, int32_t x, int32_t oldPos, int32_t marginPercent) {
    // A negative margin turns following off for this one move; the callers in this file that only
    // want to place a marker pass -1.
    if (marginPercent < 0 || !GetFollowCursorOption() || x == oldPos)
        return false;
    TrackViewState* tvs = GetCurrentTrackView(p);
    if (!tvs || tvs->tvs_End <= tvs->tvs_Start)
        return false;
    // With a view from 1000 to 2000 and 10 percent the margin is 100: a move left to 1080 scrolls,
    // one to 1150 does not.
    const int64_t margin = (static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start) * marginPercent / 100;
    // The start is compared before and after, so a scroll call that leaves the view where it was
    // counts as no scroll and the caller still redraws.
    const int32_t before = tvs->tvs_Start;
    if (x < oldPos && x < tvs->tvs_Start + margin && tvs->tvs_Start > 0)
        ScrollViewLeft(p, tvs, x);
    else if (x > oldPos && x > tvs->tvs_End - margin && tvs->tvs_End < p->pi_Size)
        ScrollViewRight(p, tvs, x);
    return tvs->tvs_Start != before;
}

// The repeat counter of the Shift arrow keys and the factors of its steps (counters 2..47).
// GUI thread only (the keys).
int32_t g_keyRepeat = 0;
// The repeat bit of the Windows key flags, set when the key was already down before this message.
constexpr uint32_t KF_REPEAT_FLAG = 0x4000u;
// Indexed by counter minus 2 and multiplied by one percent of the view: counter 2 gives 5 percent,
// counter 47 gives 100 percent. The length has to match the range tested in HandleMarkerKey.
constexpr int32_t kRepeatFactors[46] = {5,  6,  7,  8,  9,  10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                        22, 23, 24, 25, 26, 27, 29, 30, 35, 40, 45, 50, 50, 50, 50, 50,
                                        50, 65, 70, 75, 75, 75, 75, 75, 85, 90, 90, 90, 95, 100};

// Moves START by one nudge step, five times larger unless pi_RasterUnit is 6, and another four
// times larger while nothing plays. With the raster on and a grid step of 480, a stopped project
// in another unit moves by 480 * 5 * 4 = 9600 samples.
void NudgeStart(ProjektInfo* p, int direction) {
    if (!p || !IsValidProjekt(p))
        return;
    MarkerListEntry* s = GetRangeStartMarker(p);
    if (!s)
        return;
    double step = GetNudgeStep(p, p->pi_RasterUnit != 6);
    if (!IsPlaying(p, 0))
        step *= 4;
    // The sum is formed in 64 bits and limited to 0..pi_Size before it is narrowed, so a large
    // step near the end cannot wrap around.
    const int64_t d = static_cast<int64_t>(std::llround(step));
    const int64_t x = direction < 0 ? std::max<int64_t>(0, s->mle_StartSample - d)
                                    : std::min<int64_t>(p->pi_Size, s->mle_StartSample + d);
    MoveRangeStartMarker(p, static_cast<int32_t>(x), -1, 0);
    NotifyMarkerListeners(p, s, kMarkerMoved);
}

// Position markers are identified by their number as decimal text. Setting, finding and deleting
// them must all build the name here, or they would miss each other.
void PositionName(char* text, size_t size, int32_t n) {
    std::snprintf(text, size, "%ld", static_cast<long>(n));
}

} // namespace

const char* MarkerTypeName(int32_t type) {
    const TypeNames* t = FindType(type);
    return t ? t->dump : "(unknown)";
}

const char* MarkerShortName(int32_t type) {
    const TypeNames* t = FindType(type);
    return t ? t->shortName : "";
}

// Creates a marker, inserts it in order and tells the listeners. The descriptor gives position and
// name, the template everything else; either may be null, but not both. Without a descriptor the
// marker keeps the template's position. Returns null for a project that is neither wave nor
// arrangement, and when allocation fails.
MarkerListEntry* NewCursorEntry(ProjektInfo* p, int32_t type, const MarkerDescriptor* d,
                                const MarkerListEntry* templateMarker) {
    if (!IsArrangementOrWave(p)) {
        ShowInternalError("NewCursorEntry", kUnit, __LINE__);
        return nullptr;
    }
    if (!d && !templateMarker)
        return nullptr;
    auto* m = static_cast<MarkerListEntry*>(
        AllocElement(POOL_MARKERLISTENTRY, sizeof(MarkerListEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
    if (!m)
        return nullptr;
    if (templateMarker)
        CopyCursorEntry(m, templateMarker);
    else
        m->mle_CueId = -1; // not from a wave file's cue point
    // Set after the template copy, which would otherwise overwrite the requested type.
    m->mle_Type = type;
    if (d) {
        m->mle_StartSample = d->md_Position;
        m->mle_PosCopy = d->md_Position;
    }
    // The type's short name wins, then the descriptor's name. With neither, a copied marker keeps
    // the template's name and a fresh one gets an empty name.
    const char* shortName = MarkerShortName(type);
    if (shortName[0])
        SetName(m, shortName);
    else if (d && d->md_Name)
        SetName(m, d->md_Name);
    else if (!templateMarker)
        SetName(m, "");
    m->mle_PosMs[0] = m->mle_PosMs[1] = PositionToMs(p, m->mle_StartSample);
    // Comes after the position is set, because the place in the list is chosen by it, and before
    // the listeners are called, so they find the marker in the list.
    InsertMarkerSorted(p, m);
    if (type == MT_START || type == MT_END)
        p->pi_CurrentCursor = m;
    NotifyMarkerListeners(p, m, kMarkerNew);
    return m;
}

// The order matters: listeners are told while the marker is still whole and linked, then
// pi_CurrentCursor is cleared so that it does not point to freed memory, and only then is the
// marker unlinked and its texts and element released.
void DeleteCursorEntry(ProjektInfo* p, MarkerListEntry* m) {
    if (!p || !m)
        return;
    NotifyMarkerListeners(p, m, kMarkerDeleted);
    if (p->pi_CurrentCursor == m)
        p->pi_CurrentCursor = nullptr;
    Unlink(p, m);
    MarkerChapterFreed(m);
    FreeTexts(m);
    FreeElement(m, POOL_MARKERLISTENTRY, 0);
}

// Empties a bare list without a project: no listener is told and no pi_CurrentCursor is cleared,
// so the owner of the list must deal with that pointer itself.
void FreeAllMarkers(TListHeader* list, int32_t* counter) {
    if (!list)
        return;
    while (TListNode* n = ListRemHead(list, counter, 0)) {
        // The cast from node to marker relies on mle_Node being at the very start of
        // MarkerListEntry.
        auto* m = reinterpret_cast<MarkerListEntry*>(n);
        MarkerChapterFreed(m);
        FreeTexts(m);
        FreeElement(m, POOL_MARKERLISTENTRY, 0);
    }
}

// Copies all fields, including the group number, so a copied START or END carries the same link
// number as its source. The target stays in whatever list it was in, and its old texts are freed.
void CopyCursorEntry(MarkerListEntry* target, const MarkerListEntry* source) {
    if (!target || !source || target == source)
        return;
    FreeTexts(target);
    // The node is saved around the memcpy; with the source's links in it the target would point
    // into the source's list and corrupt it on the next removal.
    const TListNode node = target->mle_Node;
    std::memcpy(static_cast<void*>(target), source, sizeof(MarkerListEntry));
    target->mle_Node = node;
    // After the memcpy both markers point to the same texts. Each is duplicated so that either
    // marker can be freed alone; if the allocation fails the copy has a null text instead of a
    // shared one.
    for (char*& t : target->mle_Texts) {
        if (!t)
            continue;
        const int32_t size = static_cast<int32_t>(std::strlen(t) + 1);
        auto* copy = static_cast<char*>(CoreAlloc(size, kMemTypeHeap));
        if (copy)
            std::memcpy(copy, t, static_cast<size_t>(size));
        t = copy;
    }
}

// Copies the list for a whole project without telling listeners. Markers are appended, not sorted
// in, which keeps the source's order even among equal positions but requires an empty target list
// for the result to be sorted. On failure the copies made so far stay in the target.
bool CopyAllMarkers(ProjektInfo* source, ProjektInfo* target) {
    if (!source || !target)
        return false;
    for (MarkerListEntry* m = First(source); m; m = Next(m)) {
        auto* c = static_cast<MarkerListEntry*>(AllocElement(POOL_MARKERLISTENTRY, sizeof(MarkerListEntry),
                                                             kUnit, __LINE__, POOL_REFILL_COUNT, 0));
        if (!c)
            return false;
        CopyCursorEntry(c, m);
        ListAddTail(&target->pi_CursorList.list, &c->mle_Node, &target->pi_CursorList.count, 0);
        // Carries the current marker over to its copy; the source's pointer would refer to a
        // marker in the other project.
        if (source->pi_CurrentCursor == m)
            target->pi_CurrentCursor = c;
    }
    return true;
}

// The old texts are freed before the new ones are read, so texts must not point to this marker's
// own. A null array clears all three, a null element clears that one.
void ReplaceMarkerTexts(MarkerListEntry* marker, const char* const texts[3]) {
    if (!marker)
        return;
    FreeTexts(marker);
    for (int i = 0; i < 3; ++i) {
        if (!texts || !texts[i])
            continue;
        const int32_t size = static_cast<int32_t>(std::strlen(texts[i]) + 1);
        if (auto* copy = static_cast<char*>(CoreAlloc(size, kMemTypeHeap))) {
            std::memcpy(copy, texts[i], static_cast<size_t>(size));
            marker->mle_Texts[i] = copy;
        }
    }
}

// Walks to the first marker at or after the new position and inserts before it, so among equal
// positions the newest comes first. Without such a marker the new one goes to the end. The marker
// must not be in a list yet.
void InsertMarkerSorted(ProjektInfo* p, MarkerListEntry* m) {
    if (!p || !m)
        return;
    MarkerListEntry* before = First(p);
    while (before && before->mle_StartSample < m->mle_StartSample)
        before = Next(before);
    ListInsertBefore(&p->pi_CursorList.list, &m->mle_Node, before ? &before->mle_Node : nullptr,
                     &p->pi_CursorList.count);
}

// Call it after changing mle_StartSample of a linked marker; the searches that stop early would
// otherwise miss markers. Even with an unchanged position the marker moves ahead of others at the
// same place.
void ResortMarker(ProjektInfo* p, MarkerListEntry* m) {
    if (!p || !m)
        return;
    Unlink(p, m);
    InsertMarkerSorted(p, m);
}

// The leftmost marker of the type; a null name accepts any name. A null project gives null, which
// the callers rely on instead of testing the project themselves.
MarkerListEntry* FindCursorEntry(ProjektInfo* p, int32_t type, const char* name) {
    for (MarkerListEntry* m = First(p); m; m = Next(m))
        if (m->mle_Type == type && (!name || std::strcmp(m->mle_Name, name) == 0))
            return m;
    return nullptr;
}

MarkerListEntry* FindMarkerByName(ProjektInfo* p, const char* name) {
    if (!name)
        return nullptr;
    for (MarkerListEntry* m = First(p); m; m = Next(m))
        if (std::strcmp(m->mle_Name, name) == 0)
            return m;
    return nullptr;
}

// Continues from a marker by list order, not by position, so it can return another marker at the
// same position.
MarkerListEntry* FindNextMarkerOfType(MarkerListEntry* marker, int32_t type) {
    for (MarkerListEntry* m = marker ? Next(marker) : nullptr; m; m = Next(m))
        if (m->mle_Type == type)
            return m;
    return nullptr;
}

// One forward walk serves both directions. Looking right, the first match past the position is the
// nearest because the list is sorted; looking left, each match before the position replaces the
// last, so the nearest remains. With matches at 100, 200 and 300 and position 200, right gives 300
// and left gives 100.
MarkerListEntry* FindNextMarkerOfType(ProjektInfo* p, int32_t position, int32_t direction, int32_t type,
                                      int32_t secondType) {
    MarkerListEntry* found = nullptr;
    for (MarkerListEntry* m = p ? First(p) : nullptr; m; m = Next(m)) {
        if (!MarkerTypeMatches(m->mle_Type, type, secondType))
            continue;
        if (direction >= 0 && m->mle_StartSample > position)
            return m;
        if (direction < 0 && m->mle_StartSample < position)
            found = m;
    }
    return found;
}

int32_t FindNextMarkerPosOfType(ProjektInfo* p, int32_t position, int32_t direction, int32_t type,
                                int32_t secondType) {
    const MarkerListEntry* m = FindNextMarkerOfType(p, position, direction, type, secondType);
    return m ? m->mle_StartSample : -1;
}

// Finds the marker by type and name and moves it, or creates it. An existing one is moved without
// listeners, redraw or a new RangeInfo; callers that need these do them afterwards. displayFlags
// are added to the marker's flags, none are removed.
MarkerListEntry* SetCursorEntry(ProjektInfo* p, const char* name, int32_t type, int32_t position,
                                uint32_t displayFlags) {
    if (!p)
        return nullptr;
    MarkerListEntry* m = FindCursorEntry(p, type, name);
    if (m) {
        m->mle_StartSample = position;
        m->mle_PosCopy = position;
        p->pi_CurrentCursor = m;
        ResortMarker(p, m);
    } else {
        m = MakeMarker(p, type, position, name);
        if (!m)
            return nullptr;
    }
    m->mle_Flags |= displayFlags;
    return m;
}

// Gives -1 for no START, which can be told apart from a START at 0. GetLastStartPos and
// GetFirstEndPos give 0 in that case.
int32_t GetRangeStartPos(ProjektInfo* p) {
    MarkerListEntry* m = FindCursorEntry(p, MT_START, nullptr);
    return m ? m->mle_StartSample : -1;
}

int32_t GetRangeEndPos(ProjektInfo* p) {
    MarkerListEntry* m = FindCursorEntry(p, MT_END, nullptr);
    return m ? m->mle_StartSample : -1;
}

MarkerListEntry* GetRangeStartMarker(ProjektInfo* p) {
    return FindCursorEntry(p, MT_START, nullptr);
}

// Walks backwards, since a project can hold several STARTs and the rightmost is wanted here;
// GetRangeStartPos takes the leftmost.
int32_t GetLastStartPos(ProjektInfo* p) {
    if (!p)
        return 0;
    for (MarkerListEntry* m = CountedListLast<MarkerListEntry>(p->pi_CursorList); m;
         m = reinterpret_cast<MarkerListEntry*>(ListPrev(&m->mle_Node)))
        if (m->mle_Type == MT_START)
            return m->mle_StartSample;
    return 0;
}

int32_t GetFirstEndPos(ProjektInfo* p) {
    MarkerListEntry* m = FindCursorEntry(p, MT_END, nullptr);
    return m ? m->mle_StartSample : 0;
}

int IsStartMarker(const MarkerListEntry* m) {
    return m && m->mle_Type == MT_START;
}

int IsPositionMarker(const MarkerListEntry* m) {
    return m && m->mle_Type == MT_POSITION;
}

int IsRangeMarkerType(const ProjektInfo*, const MarkerListEntry* m) {
    if (!m)
        return 0;
    const int32_t t = m->mle_Type;
    return t == MT_START || t == MT_END || t == MT_COMM_START || t == MT_COMM_END;
}

int IsPlainMarkerType(const MarkerListEntry* m) {
    if (!m)
        return 0;
    switch (m->mle_Type) {
    case MT_START:
    case MT_END:
    case MT_SCENE:
    case MT_POSITION:
    case MT_COMM_START:
    case MT_COMM_END:
    case MT_EMOTION:
        return 1;
    default:
        return 0;
    }
}

// MT_ANY accepts every type above 0. Otherwise either of the two types fits, and -1 as the second
// means there is none.
int MarkerTypeMatches(int32_t type, int32_t wanted, int32_t secondWanted) {
    if (wanted == MT_ANY)
        return type > 0;
    return type == wanted || (secondWanted != -1 && type == secondWanted);
}

// Both directions are strict: a marker exactly at the position is never returned. Looking left it
// can stop at the first match at or past the position, because no later one can lie before it.
MarkerListEntry* GetNeighbourMarker(ProjektInfo* p, int32_t position, int32_t direction, int32_t wanted,
                                    int32_t secondWanted) {
    MarkerListEntry* found = nullptr;
    for (MarkerListEntry* m = First(p); m; m = Next(m)) {
        if (!MarkerTypeMatches(m->mle_Type, wanted, secondWanted))
            continue;
        if (direction < 0) {
            if (m->mle_StartSample >= position)
                break;
            found = m;
        } else if (m->mle_StartSample > position) {
            return m;
        }
    }
    return found;
}

int32_t GetNeighbourMarkerPos(ProjektInfo* p, int32_t position, int32_t direction, int32_t wanted,
                              int32_t secondWanted) {
    MarkerListEntry* m = GetNeighbourMarker(p, position, direction, wanted, secondWanted);
    return m ? m->mle_StartSample : -1;
}

// Mode 1 measures to the nearest COMM START or COMM END, every other mode to the nearest marker of
// whatever type. Since only markers strictly before the position count, a real distance is at
// least 1 and 0 means there is none.
int32_t DistanceToPrevMarker(ProjektInfo* p, int32_t position, int32_t mode) {
    MarkerListEntry* m = nullptr;
    if (mode == 1) {
        m = GetNeighbourMarker(p, position, -1, MT_COMM_START, MT_COMM_END);
    } else {
        for (MarkerListEntry* x = First(p); x && x->mle_StartSample < position; x = Next(x))
            m = x;
    }
    return m ? position - m->mle_StartSample : 0;
}

int32_t DistanceToNextMarker(ProjektInfo* p, int32_t position, int32_t mode) {
    MarkerListEntry* m = nullptr;
    if (mode == 1) {
        m = GetNeighbourMarker(p, position, 1, MT_COMM_START, MT_COMM_END);
    } else {
        for (MarkerListEntry* x = First(p); x; x = Next(x))
            if (x->mle_StartSample > position) {
                m = x;
                break;
            }
    }
    return m ? m->mle_StartSample - position : 0;
}

// Both bounds are inclusive. The filter matches a part of the name, with case: "ar" also hits
// "BAR" only if written "AR".
void DeleteMarkersInRange(ProjektInfo* p, int32_t from, int32_t to, const char* nameFilter, int redraw) {
    if (!p)
        return;
    for (MarkerListEntry* m = First(p); m;) {
        // Read before the deletion, because the marker and its links are gone afterwards.
        MarkerListEntry* next = Next(m);
        if (m->mle_StartSample >= from && m->mle_StartSample <= to &&
            (!nameFilter || std::strstr(m->mle_Name, nameFilter)))
            DeleteCursorEntry(p, m);
        m = next;
    }
    if (redraw)
        RedrawMarkers(p);
}

// Positions become relative to the start of the range: with a range from 1000 to 5000, a marker at
// 1500 lands at 500. The same project as source and target is refused, since the walk would meet
// its own insertions.
void CopyMarkersInRange(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to) {
    if (!source || !target || source == target)
        return;
    for (MarkerListEntry* m = First(source); m; m = Next(m)) {
        if (m->mle_StartSample < from || m->mle_StartSample > to)
            continue;
        MarkerDescriptor d{m->mle_StartSample - from, m->mle_StartSample - from, 0x7FFF, -0x8000,
                           m->mle_Name};
        if (MarkerListEntry* copy = NewCursorEntry(target, m->mle_Type, &d, m))
            MarkerChapterCopied(copy, m);
    }
}

void CopyMarkersShifted(ProjektInfo* source, ProjektInfo* target, int32_t offset, int32_t,
                        int32_t secondOffset) {
    if (!source || !target || source == target)
        return;
    // START and END are left out, so the target's own range markers stay as they are.
    for (MarkerListEntry* m = First(source); m; m = Next(m)) {
        if (m->mle_Type == MT_START || m->mle_Type == MT_END)
            continue;
        const int32_t x = m->mle_StartSample + offset + secondOffset;
        MarkerDescriptor d{x, x, 0x7FFF, -0x8000, m->mle_Name};
        NewCursorEntry(target, m->mle_Type, &d, m);
    }
}

// Carries the marked range over to START and END. PlaceMarker is used because the range is already
// right: MoveCursorEntry would normalize after the first of the two and could change it. An empty
// range is ignored.
void SetStartEndFromRange(ProjektInfo* p) {
    if (!p || p->RangeInfo.ri_Left == p->RangeInfo.ri_Right)
        return;
    const int32_t left = p->RangeInfo.ri_Left;
    const int32_t right = p->RangeInfo.ri_Right;
    for (auto [type, x] : {std::pair{int32_t(MT_START), left}, std::pair{int32_t(MT_END), right}}) {
        if (MarkerListEntry* m = FindCursorEntry(p, type, nullptr))
            PlaceMarker(p, m, x);
        else
            MakeMarker(p, type, x, nullptr);
    }
    RedrawMarkers(p);
}

// Restores START before END and then copies both to RangeInfo. moved tells which one the user has
// just placed, so that the other gives way: START dragged to 900 past an END at 700 sends END to
// pi_Size, while END dragged to 500 before a START at 600 sends START to 0. Equal positions count
// as crossed. With the BPM window open the two swap positions instead.
void NormalizeRangeMarkers(ProjektInfo* p, MarkerListEntry* moved) {
    MarkerListEntry* s = FindCursorEntry(p, MT_START, nullptr);
    MarkerListEntry* e = FindCursorEntry(p, MT_END, nullptr);
    if (!s || !e)
        return;
    if (s->mle_StartSample >= e->mle_StartSample) {
        if (GetFindBpmWindow()) {
            std::swap(s->mle_StartSample, e->mle_StartSample);
            ResortMarker(p, s);
            ResortMarker(p, e);
        } else if (moved == e && e->mle_StartSample > 0) {
            PlaceMarker(p, s, 0);
        } else {
            PlaceMarker(p, e, p->pi_Size);
        }
    }
    // The scrub tool owns the range while it scrubs.
    if (IsScrubbing())
        return;
    // A playing unit's mix reads the bounds from its own thread: each is written as one word.
    std::atomic_ref<int32_t>(p->RangeInfo.ri_Left).store(s->mle_StartSample, std::memory_order_relaxed);
    std::atomic_ref<int32_t>(p->RangeInfo.ri_Right).store(e->mle_StartSample, std::memory_order_relaxed);
}

// The second marker joins the first one's group; a new number is drawn only if the first has none,
// as 0 means not linked. Other markers that shared the second's old group keep it.
void LinkMarkers(MarkerListEntry* first, MarkerListEntry* second) {
    if (!first || !second)
        return;
    if (first->mle_Group == 0)
        first->mle_Group = g_nextGroup++;
    second->mle_Group = first->mle_Group;
}

void UnlinkMarker(MarkerListEntry* m) {
    if (m)
        m->mle_Group = 0;
}

MarkerListEntry* GetEndOfStart(ProjektInfo* p, MarkerListEntry* start) {
    if (!start || start->mle_Group == 0)
        return nullptr;
    for (MarkerListEntry* m = First(p); m; m = Next(m))
        if (m->mle_Type == MT_END && m->mle_Group == start->mle_Group)
            return m;
    return nullptr;
}

MarkerListEntry* GetStartOfEnd(ProjektInfo* p, MarkerListEntry* end) {
    if (!end || end->mle_Group == 0)
        return nullptr;
    for (MarkerListEntry* m = First(p); m; m = Next(m))
        if (m->mle_Type == MT_START && m->mle_Group == end->mle_Group)
            return m;
    return nullptr;
}

// An END exactly at the end of the last object is detached from its START, so moving START no
// longer drags it, and is flagged instead. Anywhere else an END without a group is linked to the
// first START; an existing link is left alone.
void UpdateEndMarkerLink(ProjektInfo* p, MarkerListEntry* end) {
    if (!p || !end)
        return;
    if (end->mle_StartSample == GetEndOfLastObject(p, 1)) {
        UnlinkMarker(end);
        end->mle_Flags |= MLE_END_AT_LAST_OBJECT;
    } else if (end->mle_Group == 0) {
        if (MarkerListEntry* s = FindCursorEntry(p, MT_START, nullptr))
            LinkMarkers(s, end);
    }
}

void SetEndToArrangementEnd(ProjektInfo* p) {
    MarkerListEntry* e = FindCursorEntry(p, MT_END, nullptr);
    if (!e)
        return;
    PlaceMarker(p, e, GetEndOfLastObject(p, 1));
    UnlinkMarker(e);
    // PlaceMarker does not touch RangeInfo, so the right bound has to be written here.
    p->RangeInfo.ri_Right = e->mle_StartSample;
    NotifyMarkerListeners(p, e, kMarkerMoved);
}

// Creates missing markers and moves both to the new range. Returns 0 for an empty or reversed
// range or when a marker could not be created.
int SetRangeMarkers(ProjektInfo* p, int32_t from, int32_t to) {
    if (!p || from >= to)
        return 0;
    MarkerListEntry* s = FindCursorEntry(p, MT_START, nullptr);
    if (!s)
        s = MakeMarker(p, MT_START, std::min(from, p->pi_Size), nullptr);
    MarkerListEntry* e = FindCursorEntry(p, MT_END, nullptr);
    if (!e)
        e = MakeMarker(p, MT_END, std::min(to, p->pi_Size), nullptr);
    if (!s || !e)
        return 0;
    // Neither move may drag the linked END, as both targets are given. Only the second move
    // redraws, once both markers are in place.
    constexpr uint32_t kFirst = MCE_NO_LINKED | MCE_NO_FRAME | MCE_NO_REDRAW; // 0x38
    constexpr uint32_t kSecond = MCE_NO_LINKED | MCE_NO_FRAME;                // 0x30
    // The order keeps START before END in between. Going from 100..200 to 300..400, START first
    // would pass the old END at 200, and NormalizeRangeMarkers would throw END to the project's
    // end; so END goes first. In the other cases START goes first.
    if (from >= p->RangeInfo.ri_Right) {
        MoveCursorEntry(p, e, to, -1, kFirst, nullptr);
        MoveCursorEntry(p, s, from, -1, kSecond, nullptr);
    } else {
        MoveCursorEntry(p, s, from, -1, kFirst, nullptr);
        MoveCursorEntry(p, e, to, -1, kSecond, nullptr);
    }
    return 1;
}

// The full move of a marker, in the numbered steps below. The recursion for a linked END goes one
// level deep, since only a START looks for a linked marker. MCE_NO_REDRAW suppresses the redraw
// but not the scrolling; for that, marginPercent must be negative. If range is given, it receives
// the bounds after normalizing, for START and END only.
void MoveCursorEntry(ProjektInfo* p, MarkerListEntry* m, int32_t x, int32_t marginPercent, uint32_t flags,
                     TRangeInfo* range) {
    if (!p || !m)
        return;
    const int32_t oldPos = m->mle_StartSample;
    const bool isStart = m->mle_Type == MT_START;
    const bool isEnd = m->mle_Type == MT_END;

    // 1. A START linked to its END drags it along to the right.
    MarkerListEntry* linkedEnd = isStart ? GetEndOfStart(p, m) : nullptr;
    if (isStart && !(flags & MCE_NO_LINKED) && linkedEnd && p->pi_RasterUnit == 6 && x > oldPos) {
        const int32_t endBefore = linkedEnd->mle_StartSample;
        // END moves first, so that START does not run into it and trigger the crossing rule.
        MoveCursorEntry(p, linkedEnd, endBefore + (x - oldPos), marginPercent, flags | 0x51, range);
        // START goes only as far as END really went: if 200 were asked and END managed 100, START
        // moves by 100 and the length of the range is kept.
        if (!(flags & MCE_KEEP_POSITION))
            x = oldPos + (linkedEnd->mle_StartSample - endBefore);
    }

    // 2. The new position, inside the project unless it may grow.
    Unlink(p, m);
    // Unlinked before the position changes and inserted after it is limited, so the list is never
    // left out of order.
    m->mle_OldPos = oldPos;
    if (x < 0)
        x = 0;
    if (x > p->pi_Size) {
        if (flags & MCE_GROW_PROJECT)
            p->pi_Size = x;
        else
            x = p->pi_Size;
    }
    m->mle_StartSample = x;
    InsertMarkerSorted(p, m);

    if (isStart || isEnd) {
        // 3. The marked range and playback follow.
        if (flags & MCE_SET_END_FLAG)
            m->mle_Flags |= MLE_END_AT_LAST_OBJECT;
        else
            m->mle_Flags &= ~MLE_END_AT_LAST_OBJECT;
        // Must run before the playback update and the copy to range below, as both use the bounds
        // it writes.
        NormalizeRangeMarkers(p, m);
        if (!IsScrubbing() && IsPlaying(p, 0)) {
            const int32_t play = GetPlayPosition(p);
            const bool inside = play >= p->RangeInfo.ri_Left && play <= p->RangeInfo.ri_Right;
            // MCE_KEEP_PLAYBACK spares the running playback only while its position still lies
            // within the new bounds, ends included.
            if (!(flags & MCE_KEEP_PLAYBACK) || !inside)
                UpdatePlaybackRange(p, (flags & MCE_UPDATE_MS) ? x : -1, 0);
        }
        if (range) {
            range->ri_Left = p->RangeInfo.ri_Left;
            range->ri_Right = p->RangeInfo.ri_Right;
        }
    } else if (flags & MCE_UPDATE_MS) {
        // 4. Other markers keep their millisecond position; a change is an edit.
        const int32_t ms = PositionToMs(p, x);
        // Moves too small to change the millisecond are no edit: from 96000 to 96010 at 48000 both
        // give 2000, so neither the change count nor the undo history grows.
        if (ms != m->mle_PosMs[0]) {
            m->mle_PosMs[0] = m->mle_PosMs[1] = ms;
            IncProjektChangeCount(p);
            PushUndoProjekt(p->pi_Type == PI_TYPE_ARRANGEMENT ? p : nullptr);
        }
    }

    // 5. The view follows a marker moved into its margins; else the markers are redrawn.
    if (!FollowIntoMargin(p, x, oldPos, marginPercent) && !(flags & MCE_NO_REDRAW)) {
        RedrawMarkers(p);
        if (isStart && IsScrubbing())
            MoveScrub(p, x);
        else if (isStart)
            MoveCursorLine(p, x, oldPos);
    }

    // 6. A START moved left takes its END back along; listeners hear of the move.
    if (isStart && !(flags & MCE_NO_LINKED) && linkedEnd && x < oldPos)
        MoveCursorEntry(p, linkedEnd, linkedEnd->mle_StartSample + (x - oldPos), marginPercent, flags | 0x51,
                        range);
    if (isStart)
        BroadcastPlayPosition(p, x, 0);
    NotifyMarkerListeners(p, m, kMarkerPositionChanged);

    // 7. The monitor shows the frame at the new place (an END at the very end the last frame).
    if (x != oldPos && !(flags & MCE_NO_FRAME) && !IsScrubbing() && !IsPlaying(p, 0) &&
        p->pi_Type == PI_TYPE_ARRANGEMENT) {
        // Nothing is left to show at the very end, so the position is taken 50 back, but not below
        // 0: an END at 48000 shows 47950.
        const int32_t shown = isEnd && x >= p->pi_Size ? std::max(0, x - 50) : x;
        if (flags & MCE_ASYNC_FRAME)
            DrawFrameAsync(p, shown, 0);
        else
            DrawRealTimeBMPandAvi(p, shown, 0);
    }

    // 8. An END reaching the last object follows the arrangement's end.
    if (isEnd && !(flags & MCE_NO_END_LINK))
        UpdateEndMarkerLink(p, m);
}

// The explicit grid step if set, else the length of the raster unit, else 1. The result is always
// above 0, so SnapMarkerPosition can divide by it.
double GetGridStepDefault(ProjektInfo* p) {
    if (!p)
        return 1.0;
    if (p->pi_GridStep > 0.0)
        return p->pi_GridStep;
    const int32_t unit = RasterUnitLength(p, p->pi_RasterDivision);
    return unit > 0 ? unit : 1.0;
}

// Rounds the position to a multiple of step, adds the steps and then aligns the result to the
// grid. The limit at the top only protects the conversion to 32 bits; the project's end is applied
// by MoveCursorEntry. A step that is not positive leaves the position alone.
int32_t SnapMarkerPosition(ProjektInfo* p, MarkerListEntry* m, int32_t steps, double step) {
    if (!p || !m || !(step > 0.0))
        return m ? m->mle_StartSample : 0;
    const double position = m->mle_StartSample;
    const double c = std::nearbyint(position / step);
    double d = std::nearbyint((c + steps) * step / step) * step;
    const double grid = GetGridStepDefault(p);
    // A short move would round back to where it began. From 960 with step 10 and grid 480 the
    // target is 970, whose nearest grid line is 960 again; rounding up in the direction of travel
    // gives 1440.
    if (steps != 0 && std::fabs(d - position) < 100.0)
        d = steps > 0 ? std::ceil(d / grid) * grid : std::floor(d / grid) * grid;
    else
        d = std::nearbyint(d / grid) * grid;
    return static_cast<int32_t>(std::max(0.0, std::min(d, 2147483647.0)));
}

void MoveMarkerBySteps(ProjektInfo* p, MarkerListEntry* m, int32_t steps, double step, int32_t marginPercent,
                       uint32_t flags) {
    if (!p || !m)
        return;
    MoveCursorEntry(p, m, SnapMarkerPosition(p, m, steps, step), marginPercent, flags, nullptr);
}

void MoveMarkerByFrames(ProjektInfo* p, MarkerListEntry* m, int32_t steps, int32_t marginPercent) {
    MoveMarkerBySteps(p, m, steps, GetStepSize(p, 2), marginPercent, 0);
}

// GetStepSize has no case for kind 6, so this steps by the default grid step.
void MoveMarkerByViewStep(ProjektInfo* p, MarkerListEntry* m, int32_t steps, int32_t marginPercent) {
    MoveMarkerBySteps(p, m, steps, GetStepSize(p, 6), marginPercent, 0);
}

// Stops playback first, then makes sure there is a START to move. The view scrolls to where START
// ended up, which can differ from the position asked for.
void SetCursorToPosition(ProjektInfo* p, int32_t position) {
    if (!p)
        return;
    if (IsPlaying(p, 0))
        StopPlaybackAndSetMarker(p, 0);
    MarkerListEntry* s = FindCursorEntry(p, MT_START, nullptr);
    if (!s)
        s = MakeMarker(p, MT_START, 0, nullptr);
    if (!s)
        return;
    MoveRangeStartMarker(p, position, -1, 0);
    NotifyMarkerListeners(p, s, kMarkerMoved);
    ScrollTrackView(p, GetCurrentTrackView(p), s->mle_StartSample, 0, 0, 1);
}

void SetCursorToStart(ProjektInfo* p) {
    SetCursorToPosition(p, 0);
}

// With scrollOnly the position is ignored and the view goes to the left bound of the range.
void SetCursorPosition(ProjektInfo* p, int32_t position, int scrollOnly) {
    if (!p)
        return;
    if (scrollOnly) {
        ScrollTrackView(p, GetCurrentTrackView(p), p->RangeInfo.ri_Left, 0, 0, 1);
        return;
    }
    // When START could not be moved, the left bound takes the position directly; IsCursorInView
    // reads the same bound when there is no START.
    if (!MoveRangeStartMarker(p, position, -1, MCE_KEEP_PLAYBACK))
        p->RangeInfo.ri_Left = position;
}

void NudgeStartMarkerLeft(ProjektInfo* p) {
    NudgeStart(p, -1);
}

void NudgeStartMarkerRight(ProjektInfo* p) {
    NudgeStart(p, 1);
}

// Left and right arrow move START. Without Shift it is one nudge step, five times larger with Ctrl
// while the raster is on; with Shift the step grows the longer the key is held.
void HandleMarkerKey(ProjektInfo* p, uint32_t key, int32_t repeat, uint32_t keyFlags, int32_t,
                     ProjektInfo* other) {
    if (!p || (key != VK_LEFT && key != VK_RIGHT))
        return;
    double step = 0.0;
    int32_t steps = 1;
    if (GetKeyState(VK_SHIFT) < 0) {
        // Held down, the step grows with the repeats: frames, then percents of the view, then
        // whole views.
        // (Counted no further than the whole-view steps need.)
        g_keyRepeat = (keyFlags & KF_REPEAT_FLAG) ? std::min(g_keyRepeat + std::clamp(repeat, 0, 48), 48) : 0;
        // The step may be measured in the other project's view when p is not the visible
        // arrangement; the marker that moves is still p's.
        ProjektInfo* measured = IsVisibleArrangement(p) || !other ? p : other;
        // Counters 0 and 1 move one frame, 2 to 47 move 5 to 100 percent of the view, and 48,
        // where the counter stops, a whole view per message.
        if (g_keyRepeat <= 1) {
            step = GetStepSize(measured, 2);
        } else if (g_keyRepeat <= 47) {
            step = GetStepSize(measured, 4);
            steps = kRepeatFactors[g_keyRepeat - 2];
        } else {
            step = GetStepSize(measured, 5);
        }
    } else {
        g_keyRepeat = 0;
        step = GetNudgeStep(p, GetKeyState(VK_CONTROL) < 0);
    }
    MoveStartMarkerBySteps(p, key == VK_LEFT ? -steps : steps, step, -1, 0);
    if (MarkerListEntry* s = GetRangeStartMarker(p)) {
        if (!IsCursorInView(p))
            ScrollTrackView(p, GetCurrentTrackView(p), s->mle_StartSample, 0, 0, 1);
        NotifyMarkerListeners(p, s, kMarkerMoved);
    }
}

// Judged by the current view of the first track, both edges included. A project without tracks has
// no view and gives 0.
int IsCursorInView(ProjektInfo* p) {
    if (!p)
        return 0;
    const SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    if (!t)
        return 0;
    // The view number is limited to the array before it is used as an index.
    const int32_t view = std::clamp<int32_t>(p->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
    const TrackViewState& tvs = t->si_TrackViews[view];
    const int32_t start = GetRangeStartPos(p);
    const int32_t cursor = start >= 0 ? start : p->RangeInfo.ri_Left;
    return cursor >= tvs.tvs_Start && cursor <= tvs.tvs_End ? 1 : 0;
}

void GotoPositionMarker(ProjektInfo* p, int32_t n) {
    char name[MLE_NAME_MAX + 1];
    PositionName(name, sizeof name, n);
    MarkerListEntry* m = FindCursorEntry(p, MT_POSITION, name);
    if (!m || !MoveRangeStartMarker(p, m->mle_StartSample, -1, 0))
        return;
    ScrollTrackView(p, GetCurrentTrackView(p), m->mle_StartSample, 0, 0, 1);
    NotifyMarkerListeners(p, GetRangeStartMarker(p), kMarkerMoved);
}

// Step lengths in samples. At 48000 samples per second kind 1, a millisecond, is 48, and kind 7, a
// beat, is 24000 at 120 BPM. Kinds that depend on the view use the grid step when there is no
// track or the view is empty.
double GetStepSize(ProjektInfo* p, int32_t kind) {
    if (!p)
        return 1.0;
    const SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    const int32_t view = std::clamp<int32_t>(p->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
    const double span =
        t ? std::max(0, t->si_TrackViews[view].tvs_End - t->si_TrackViews[view].tvs_Start) : 0.0;
    switch (kind) {
    case 1:
        return (p->pi_Periods > 0 ? p->pi_Periods : 48000) / 1000.0;
    case 2:
        return std::max(1, GetFrameLength(p));
    case 3:
    case 4:
        // The views have no unit value of their own yet: 1 % of the span.
        return span > 0 ? span / 100.0 : GetGridStepDefault(p);
    case 5:
        return span > 0 ? span : GetGridStepDefault(p);
    case 7:
        // One beat: 60 / tempo seconds.
        return p->pi_BPM > 0.0 ? 60.0 / p->pi_BPM * p->pi_Periods : GetGridStepDefault(p);
    default:
        return GetGridStepDefault(p);
    }
}

// With the raster off it is a single sample, and large has no effect.
double GetNudgeStep(ProjektInfo* p, int large) {
    if (!p || !p->pi_RasterOn)
        return 1.0;
    const double step = GetGridStepDefault(p);
    return large ? step * 5 : step;
}

// Sets the numbered marker at the play position, or at the left bound when nothing plays. Numbers
// above 10 ask for a name, and an empty answer falls back to the number. During playback neither
// the change count nor the undo history is touched.
MarkerListEntry* SetPositionMarker(ProjektInfo* p, int32_t n, int duringPlayback) {
    if (!p)
        return nullptr;
    const bool playing = duringPlayback || IsPlaying(p, 0);
    // Taken before the prompt opens, so the marker lands where playback was at the call and not
    // where it is once the name has been typed.
    const int32_t position = playing && GetPlayPosition(p) >= 0 ? GetPlayPosition(p) : p->RangeInfo.ri_Left;
    char name[MLE_NAME_MAX + 1] = "";
    if (n > 10)
        PromptText(name, sizeof name, GetMainFrameHwnd(), 0, "");
    if (!name[0])
        PositionName(name, sizeof name, n);
    MarkerListEntry* m = FindCursorEntry(p, MT_POSITION, name);
    if (m) {
        m->mle_StartSample = position;
        m->mle_PosCopy = position;
        p->pi_CurrentCursor = m;
        ResortMarker(p, m);
        NotifyMarkerListeners(p, m, kMarkerMoved);
    } else {
        m = MakeMarker(p, MT_POSITION, position, name);
        if (!m)
            return nullptr;
    }
    RedrawMarkers(p);
    if (!duringPlayback) {
        IncProjektChangeCount(p);
        if (p->pi_Type == PI_TYPE_ARRANGEMENT)
            PushUndoProjekt(p);
    }
    return m;
}

// Removes only the names "1" to "10"; position markers with a typed name stay. The whole deletion
// is a single undo step.
void DeletePositionMarkers(ProjektInfo* p) {
    if (!p)
        return;
    for (int32_t i = 1; i <= 10; ++i) {
        char name[MLE_NAME_MAX + 1];
        PositionName(name, sizeof name, i);
        // Searches again from the front after each deletion, as several markers may share a name.
        while (MarkerListEntry* m = FindCursorEntry(p, MT_POSITION, name))
            DeleteCursorEntry(p, m);
    }
    IncProjektChangeCount(p);
    if (p->pi_Type == PI_TYPE_ARRANGEMENT)
        PushUndoProjekt(p);
    RedrawMarkers(p);
}

// Lays the ten markers one range length apart, from START on. With a range from 1000 to 3000 and
// pi_Size 10000, markers 1 to 4 go to 1000, 3000, 5000 and 7000; from 9000 a full length no longer
// fits, so 5 to 10 are deleted. A missing START counts as 0, and a missing END leaves nothing to
// do.
void DistributePositionMarkers(ProjektInfo* p) {
    if (!p)
        return;
    const int32_t s = std::max(0, GetRangeStartPos(p));
    const int32_t e = std::max(0, GetRangeEndPos(p));
    const int64_t length = static_cast<int64_t>(e) - s;
    if (length <= 0)
        return;
    // Runs in 64 bits, since ten lengths can exceed 32; the cast below is reached only for
    // positions within pi_Size.
    int64_t q = s;
    for (int32_t i = 1; i <= 10; ++i, q += length) {
        char name[MLE_NAME_MAX + 1];
        PositionName(name, sizeof name, i);
        if (q + length > p->pi_Size) {
            if (MarkerListEntry* m = FindCursorEntry(p, MT_POSITION, name))
                DeleteCursorEntry(p, m);
        } else {
            SetCursorEntry(p, name, MT_POSITION, static_cast<int32_t>(q), 0);
        }
    }
    IncProjektChangeCount(p);
    if (p->pi_Type == PI_TYPE_ARRANGEMENT)
        PushUndoProjekt(p);
    RedrawMarkers(p);
}
