/*
 * Keeps the emotion markers in an arrangement's cursor list and the tables used to draw them. The
 * colours, captions and shown flag are file-level state shared by the setters and the drawing
 * queries, and belong to the GUI thread. A caption is found by the number in a marker's name,
 * while a colour follows the marker's rank in the list, so renaming a marker changes its caption
 * but not its colour. Placing and removing edit the list directly and refresh the views after
 * changing it.
 */
#include "wizards/composer/ComposerMarkers.h"

#include "core/ProgramListeners.h"
#include "model/CursorStepping.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

COLORREF g_colours[10] = {};         // GUI thread only
int g_colourCount = 0;               // GUI thread only
std::vector<std::string> g_captions; // GUI thread only
bool g_shown = false;                // GUI thread only

MarkerListEntry* FirstMarker(ProjektInfo* a) {
    return a ? CountedListFirst<MarkerListEntry>(a->pi_CursorList) : nullptr;
}
MarkerListEntry* NextMarker(MarkerListEntry* m) {
    return CountedListNext(m);
}
bool IsEmotion(const MarkerListEntry* m) {
    return m && m->mle_Type == MT_EMOTION;
}

// The marker starts and ends at the same position. The name is cut to the size of mle_Name, and
// null is returned when no entry could be made.
MarkerListEntry* NewEmotionMarker(ProjektInfo* a, int32_t position, const char* name, uint32_t flags) {
    const MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
    MarkerListEntry* m = NewCursorEntry(a, MT_EMOTION, &d, nullptr);
    if (m) {
        std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", name);
        m->mle_Flags |= flags;
    }
    return m;
}

void Rename(ProjektInfo* a, MarkerListEntry* m, const char* name) {
    std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", name);
    NotifyMarkerListeners(a, m, PE_MARKER_RENAMED_EMOTION);
}

} // namespace

void ResetEmotionMarkerTables() {
    std::memset(g_colours, 0, sizeof g_colours);
    g_colours[0] = 0xA59B94;
    g_colours[1] = 0xF5EFEC;
    g_colourCount = 2;
    g_captions.clear();
}

// Count is capped at ten, so 12 colours keep the first ten. A count of 0 is accepted and makes
// GetEmotionMarkerColour report 0.
void SetEmotionMarkerColourTable(const COLORREF* colours, int count) {
    if (!colours || count < 0)
        return;
    g_colourCount = count > 10 ? 10 : count;
    for (int i = 0; i < g_colourCount; ++i)
        g_colours[i] = colours[i];
}

int GetEmotionMarkerColourCount() {
    return g_colourCount;
}

// An empty list is ignored and the old captions stay; ResetEmotionMarkerTables is the way to clear
// them.
void SetEmotionMarkerCaptions(const std::vector<std::string>& captions) {
    if (!captions.empty())
        g_captions = captions;
}

void SetEmotionMarkersShown(bool shown) {
    g_shown = shown;
}

// Counts the emotion markers ahead of this one and cycles through the table: with 3 colours the
// fifth marker has 4 before it and gets colour 1. End markers count too. A marker that is not in
// the list is treated as if it stood behind the last one.
bool GetEmotionMarkerColour(const MarkerListEntry* marker, ProjektInfo* arrangement, COLORREF* colour) {
    if (!colour)
        return false;
    int before = 0;
    for (MarkerListEntry* m = FirstMarker(arrangement); m && m != marker; m = NextMarker(m))
        before += IsEmotion(m) ? 1 : 0;
    *colour = g_colourCount > 0 ? g_colours[before % g_colourCount] : 0;
    return true;
}

bool GetEmotionMarkerCaption(const char* name, int nameLimit, char* buffer, int size) {
    if (!name || nameLimit <= 0 || !buffer)
        return false;
    // A name without leading digits reads as 0 and so takes the first caption.
    const long n = std::strtol(name, nullptr, 10);
    if (n >= static_cast<long>(g_captions.size()))
        return false;
    // The end marker "-1" lands here: its caption is blanked and false returned, whereas the other
    // failures leave the buffer untouched.
    if (n < 0) {
        if (size > 0)
            buffer[0] = 0;
        return false;
    }
    const std::string& caption = g_captions[static_cast<size_t>(n)];
    // The terminating zero needs room as well, so a caption of 10 characters requires a size of at
    // least 11; one that does not fit is refused, not cut.
    if (caption.empty() || static_cast<int>(caption.size()) >= size)
        return false;
    std::memcpy(buffer, caption.c_str(), caption.size() + 1);
    return true;
}

bool IsInEmotionRange(ProjektInfo* arrangement, int32_t position) {
    if (!g_shown)
        return false;
    // First and last are taken in list order, so this relies on the list being sorted by position.
    // Both ends belong to the range.
    MarkerListEntry *first = nullptr, *last = nullptr;
    for (MarkerListEntry* m = FirstMarker(arrangement); m; m = NextMarker(m))
        if (IsEmotion(m)) {
            first = first ? first : m;
            last = m;
        }
    return first && position >= first->mle_StartSample && position <= last->mle_StartSample;
}

bool IsEmotionEndMarker(const MarkerListEntry* m) {
    return IsEmotion(m) && std::strcmp(m->mle_Name, "-1") == 0;
}

// The end marker's "-1" has no leading digit and gives 0 like the first emotion, so test
// IsEmotionEndMarker first where the difference matters. With a count of 5, "12" gives 2.
int EmotionIndexOfName(const char* name, int count) {
    int n = 0;
    for (const char* c = name; c && *c >= '0' && *c <= '9'; ++c) {
        n = n * 10 + (*c - '0');
        // Stopping here keeps n at 10000009 or less, so a long run of digits cannot overflow the
        // int.
        if (n > 1000000)
            break;
    }
    return count > 0 ? n % count : n;
}

// Returns the first marker in list order that lies closer than the distance, not necessarily the
// nearest. End markers match as well.
MarkerListEntry* FindEmotionMarkerNear(ProjektInfo* a, int32_t position, double seconds) {
    const double distance = VipMsToSamples(a, seconds * 1000.0);
    for (MarkerListEntry* m = FirstMarker(a); m; m = NextMarker(m))
        if (IsEmotion(m) && std::abs(static_cast<double>(m->mle_StartSample) - position) < distance)
            return m;
    return nullptr;
}

void RemoveAllEmotionMarkers(ProjektInfo* a) {
    for (MarkerListEntry* m = FirstMarker(a); m;) {
        // The successor is fetched first because the entry may be gone after DeleteCursorEntry.
        MarkerListEntry* next = NextMarker(m);
        if (IsEmotion(m))
            DeleteCursorEntry(a, m);
        m = next;
    }
    if (a)
        RedrawArrangement(a, 0);
}

bool PlaceEmotionMarker(ProjektInfo* a, int emotionIndex, int32_t s, int32_t t, int32_t d) {
    if (!a)
        return true;
    if (d < 0)
        s = GetRangeStartPos(a);
    // All end markers are taken out before anything is placed, so the searches below meet emotions
    // alone; the position of the last one removed is kept in oldEnd.
    int32_t oldEnd = -1;
    for (MarkerListEntry* m = FirstMarker(a); m;) {
        MarkerListEntry* next = NextMarker(m);
        if (IsEmotionEndMarker(m)) {
            oldEnd = m->mle_StartSample;
            DeleteCursorEntry(a, m);
        }
        m = next;
    }
    if (d == -1)
        d = s;
    // An end in front of the emotion is replaced by the range end; if that is not behind the
    // emotion either, the end goes one sample after it.
    if (t < d)
        t = GetRangeEndPos(a);
    if (t <= d)
        t = d + 1;
    char name[16];
    std::snprintf(name, sizeof name, "%d", emotionIndex);
    if (d >= 0) {
        // An emotion within two seconds is renamed instead of getting a close neighbour, and it
        // keeps its own position rather than moving to d.
        if (MarkerListEntry* near = FindEmotionMarkerNear(a, d, 2.0)) {
            if (!IsEmotionEndMarker(near))
                Rename(a, near, name);
        } else {
            NewEmotionMarker(a, d, name, EMOTION_MARKER_FLAG);
        }
    }
    if (t >= 0) {
        // Markers at 0 are not counted, so with no later emotion this stays -1 and every t that
        // gets here passes the comparison below.
        int32_t lastEmotion = -1;
        for (MarkerListEntry* m = FirstMarker(a); m; m = NextMarker(m))
            if (IsEmotion(m) && m->mle_StartSample > 0)
                lastEmotion = m->mle_StartSample;
        // An old end further out wins, so placing an emotion in the middle does not shorten the
        // range: with oldEnd 90000 and t 50000 the end stays at 90000.
        if (oldEnd > t)
            t = oldEnd;
        if (t > lastEmotion) {
            if (MarkerListEntry* near = FindEmotionMarkerNear(a, t, 2.0)) {
                Rename(a, near, "-1");
                near->mle_Flags |= EMOTION_MARKER_FLAG | EMOTION_END_FLAG;
            } else {
                NewEmotionMarker(a, t, "-1", EMOTION_MARKER_FLAG | EMOTION_END_FLAG);
            }
        }
    }
    UpdateProjektViews(a, 0);
    return true;
}

bool RemoveEmotionMarkerNear(ProjektInfo* a, int32_t p) {
    if (!a)
        return false;
    if (p == -1)
        p = GetRangeStartPos(a);
    SampleInfo* first = modelwalk::FirstTrack(a);
    // The capture distance is a hundredth of the span of the first track's first view, so it
    // follows the zoom: a span of 500000 gives 5000. Without a track it is 0, nothing can be hit,
    // and only the search for an earlier emotion remains.
    double capture =
        first ? (static_cast<double>(first->si_TrackViews[0].tvs_End) - first->si_TrackViews[0].tvs_Start) /
                    100.0
              : 0;
    MarkerListEntry* candidate = nullptr;
    bool hit = false;
    int32_t latestBefore = INT32_MIN;
    for (MarkerListEntry* m = FirstMarker(a); m; m = NextMarker(m)) {
        if (!IsEmotion(m))
            continue;
        if (IsEmotionEndMarker(m)) {
            if (m->mle_StartSample < p)
                candidate = nullptr;
            continue;
        }
        const double distance = std::abs(static_cast<double>(m->mle_StartSample) - p);
        // Each hit narrows the capture distance, so the nearest marker wins. With p 100000 and
        // capture 5000, a marker at 97000 is taken first and narrows it to 3000, then one at
        // 101000 replaces it.
        if (distance < capture) {
            candidate = m;
            capture = distance;
            // Until something is hit, the latest emotion before p is the candidate, which is the
            // one whose segment contains p.
            hit = true;
        } else if (!hit && m->mle_StartSample < p && m->mle_StartSample > latestBefore) {
            candidate = m;
            latestBefore = m->mle_StartSample;
        }
    }
    bool removed = false;
    if (candidate) {
        DeleteCursorEntry(a, candidate);
        int left = 0;
        MarkerListEntry* only = nullptr;
        for (MarkerListEntry* m = FirstMarker(a); m; m = NextMarker(m))
            if (IsEmotion(m)) {
                ++left;
                only = m;
            }
        // A single marker left over cannot bound a segment, so it goes too.
        if (left == 1)
            DeleteCursorEntry(a, only);
        RedrawArrangement(a, 0);
        removed = true;
    }
    MarkerListEntry* firstAfter = nullptr;
    bool anyBefore = false;
    for (MarkerListEntry* m = FirstMarker(a); m; m = NextMarker(m)) {
        if (!IsEmotion(m))
            continue;
        if (m->mle_StartSample < p)
            anyBefore = true;
        else if (m->mle_StartSample > p && !firstAfter)
            firstAfter = m;
    }
    // When no emotion lies before p, the range start is moved up to the next emotion. This also
    // happens when nothing was removed, but not when the next marker is the end.
    if (!anyBefore && firstAfter && !IsEmotionEndMarker(firstAfter))
        MoveRangeStartMarker(a, firstAfter->mle_StartSample, 10, 0);
    return removed;
}
