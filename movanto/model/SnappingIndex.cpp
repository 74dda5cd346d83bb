// The edge index of a snapping session. A track's index is checked on every use against the
// track's object list (count, first and last node) and each edge found is compared with the
// object's current fields; a mismatch rebuilds the track's index. The search over every track has
// one index of its own holding the edges of all tracks in one order, checked the same way against
// the arrangement's track list and each track's object list.
#include "model/SnappingIndex.h"

#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

using namespace modelwalk;

namespace {

enum EdgeKind : uint8_t { EDGE_START = 0, EDGE_HEAD = 1, EDGE_END = 2 };

// A null object: position 0, which the walk over every track offers after the first track.
struct Edge {
    int64_t value;
    int64_t order; // place in the walk: (track index << 40) + object index * 3 + edge kind
    PlayListEntry* object;
    EdgeKind Kind() const { return EdgeKind((order & ((int64_t{1} << 40) - 1)) % 3); }
};

constexpr int kTrackOrderShift = 40;

struct ListStamp {
    int32_t count = -1;
    const TListNode* head = nullptr;
    const TListNode* tailPred = nullptr;
    bool operator==(const ListStamp&) const = default;
};

ListStamp StampOf(const TCountedList& list) {
    return ListStamp{list.count, list.list.head, list.list.tailPred};
}

// The edges in order of value, then of the walk.
struct SortedEdges {
    std::vector<Edge> edges;
};

// Objects an edit changed since the index was built are dirty: their entries are passed over and
// their edges read from them instead. Too many of them, or a change the editor could not name
// object by object, turn the track's index off for the rest of the session (the walk answers).
constexpr size_t kMostDirtyObjects = 64;

struct TrackIndex {
    ListStamp stamp;
    SortedEdges edges;
    std::vector<const PlayListEntry*> dirty;
    bool off = false;
};

// The edges of every track of the arrangement, with the stamps of the lists they were taken from.
struct ArrangementIndex {
    bool built = false;
    ListStamp tracks;
    std::vector<std::pair<const SampleInfo*, ListStamp>> objects;
    SortedEdges edges;
};

} // namespace

struct snapindex::Session {
    ProjektInfo* arrangement;
    std::unordered_map<const SampleInfo*, TrackIndex> tracks;
    ArrangementIndex all;
    Session* outer;
};

namespace {

using snapindex::Session;

// The drag's snapping session: GUI thread only.
Session* g_session = nullptr;

int64_t EdgeValue(const PlayListEntry* o, EdgeKind kind) {
    switch (kind) {
    case EDGE_START:
        return o->ple_StartZeit;
    case EDGE_HEAD:
        return static_cast<int64_t>(o->ple_StartZeit) + o->ple_HeadLength;
    default:
        return o->ple_EndZeit;
    }
}

// Walk order within an object: start, start + head length, end.
void AddTrackEdges(const SampleInfo* track, int64_t trackOrder, std::vector<Edge>* edges) {
    int64_t n = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o), ++n)
        for (EdgeKind k : {EDGE_START, EDGE_HEAD, EDGE_END})
            edges->push_back(Edge{EdgeValue(o, k), trackOrder + n * 3 + k, o});
}

void SortEdges(SortedEdges* index) {
    std::sort(index->edges.begin(), index->edges.end(), [](const Edge& a, const Edge& b) {
        return a.value != b.value ? a.value < b.value : a.order < b.order;
    });
}

void Build(const SampleInfo* track, TrackIndex& index) {
    index.stamp = StampOf(track->si_PlayListEntryList);
    index.dirty.clear();
    index.edges.edges.clear();
    index.edges.edges.reserve(static_cast<size_t>(std::max(index.stamp.count, 0)) * 3);
    AddTrackEdges(track, 0, &index.edges.edges);
    SortEdges(&index.edges);
}

bool Unchanged(const SampleInfo* track, const TrackIndex& index) {
    return index.stamp == StampOf(track->si_PlayListEntryList);
}

void BuildAll(const ProjektInfo* a, ArrangementIndex& index) {
    index.tracks = StampOf(a->pi_SampleInfoList);
    index.objects.clear();
    index.edges.edges.clear();
    int64_t t = 0;
    for (const SampleInfo* track = FirstTrack(a); track; track = NextTrack(track), ++t) {
        index.objects.emplace_back(track, StampOf(track->si_PlayListEntryList));
        AddTrackEdges(track, t << kTrackOrderShift, &index.edges.edges);
    }
    // Position 0 after the edges of the first track.
    index.edges.edges.push_back(Edge{0, (int64_t{1} << kTrackOrderShift) - 1, nullptr});
    SortEdges(&index.edges);
    index.built = true;
}

bool Unchanged(const ProjektInfo* a, const ArrangementIndex& index) {
    if (!index.built || !(index.tracks == StampOf(a->pi_SampleInfoList)))
        return false;
    for (const auto& [track, stamp] : index.objects)
        if (!(stamp == StampOf(track->si_PlayListEntryList)))
            return false;
    return true;
}

enum class Check { Candidate, Skip, Stale };

Check Inspect(const Edge& e, uint32_t excluded, const std::vector<const PlayListEntry*>* dirty) {
    if (!e.object)
        return Check::Candidate;
    if (dirty && std::find(dirty->begin(), dirty->end(), e.object) != dirty->end())
        return Check::Skip;
    const EdgeKind kind = e.Kind();
    if (EdgeValue(e.object, kind) != e.value)
        return Check::Stale;
    if (!snapindex::TakesPart(e.object, excluded))
        return Check::Skip;
    if (kind == EDGE_END && e.object->ple_TempEndZeit != e.object->ple_EndZeit)
        return Check::Skip;
    return Check::Candidate;
}

int64_t Magnitude(int64_t v) {
    return v < 0 ? -v : v;
}

// The search over a valid index; false when an edge turned out stale.
bool Search(const SortedEdges& index, int32_t position, uint32_t excluded, int64_t* best,
            const std::vector<const PlayListEntry*>* dirty = nullptr) {
    const std::vector<Edge>& edges = index.edges;
    const auto values = [&edges](size_t i) { return edges[i].value; };
    const int64_t limit = Magnitude(*best);
    const size_t first = size_t(std::lower_bound(edges.begin(), edges.end(), static_cast<int64_t>(position),
                                                 [](const Edge& e, int64_t p) { return e.value < p; }) -
                                edges.begin());
    // Right: the first candidate at or after the position is the nearest one there, and among
    // equal values the edges are in walk order.
    const Edge* right = nullptr;
    for (size_t i = first; i < edges.size() && values(i) - position < limit; ++i) {
        Check c = Inspect(edges[i], excluded, dirty);
        if (c == Check::Stale)
            return false;
        if (c == Check::Candidate) {
            right = &edges[i];
            break;
        }
    }
    const int64_t rightDistance = right ? right->value - position : limit;
    // Left: walking down, equal values come in reverse walk order; keep the earliest of the
    // nearest value.
    const Edge* left = nullptr;
    for (size_t i = first; i > 0;) {
        --i;
        const int64_t d = position - values(i);
        if (d > rightDistance || d >= limit || (left && values(i) != left->value))
            break;
        Check c = Inspect(edges[i], excluded, dirty);
        if (c == Check::Stale)
            return false;
        if (c == Check::Candidate)
            left = &edges[i];
    }
    const Edge* nearest = right;
    if (left && (!right || position - left->value < rightDistance ||
                 (position - left->value == rightDistance && left->order < right->order)))
        nearest = left;
    if (nearest)
        *best = nearest->value - position;
    return true;
}

} // namespace

namespace snapindex {

bool TakesPart(const PlayListEntry* object, uint32_t excludedFlags) {
    if (object->ple_Flags & excludedFlags)
        return false;
    return !(excludedFlags && (object->ple_SnapFlags & PLE_SNAP_EXCLUDED));
}

bool NearestEdgeDelta(SampleInfo* track, int32_t position, uint32_t excludedFlags, int64_t* best) {
    if (!g_session || !track)
        return false;
    TrackIndex& index = g_session->tracks[track];
    if (index.off)
        return false;
    if (!Unchanged(track, index))
        Build(track, index);
    int64_t found = *best;
    if (!Search(index.edges, position, excludedFlags, &found, &index.dirty)) {
        Build(track, index);
        found = *best;
        if (!Search(index.edges, position, excludedFlags, &found))
            return false; // changing under us: let the walk answer
    }
    // The dirty objects' edges as they are now. Their places in the walk are not known: a tie of
    // opposite deltas with one of them is left to the walk.
    for (const PlayListEntry* o : index.dirty) {
        if (!TakesPart(o, excludedFlags))
            continue;
        const int64_t edges[3] = {o->ple_StartZeit, int64_t{o->ple_StartZeit} + o->ple_HeadLength,
                                  o->ple_EndZeit};
        const int n = o->ple_TempEndZeit == o->ple_EndZeit ? 3 : 2;
        for (int i = 0; i < n; ++i) {
            const int64_t d = edges[i] - position;
            if (Magnitude(d) < Magnitude(found))
                found = d;
            else if (Magnitude(d) == Magnitude(found) && d != found)
                return false;
        }
    }
    *best = found;
    return true;
}

bool AnySession() {
    return g_session != nullptr;
}

void NoteObjectsChanged(const SampleInfo* track, const PlayListEntry* const* objects, size_t count) {
    if (!g_session || !track)
        return;
    for (Session* s = g_session; s; s = s->outer) {
        s->all.built = false;
        const auto at = s->tracks.find(track);
        if (at == s->tracks.end() || at->second.off)
            continue;
        std::vector<const PlayListEntry*>& dirty = at->second.dirty;
        for (size_t i = 0; i < count && !at->second.off; ++i)
            if (objects[i] && std::find(dirty.begin(), dirty.end(), objects[i]) == dirty.end()) {
                dirty.push_back(objects[i]);
                at->second.off = dirty.size() > kMostDirtyObjects;
            }
    }
}

void NoteTrackChanged(const SampleInfo* track) {
    for (Session* s = g_session; s && track; s = s->outer) {
        s->all.built = false;
        const auto at = s->tracks.find(track);
        if (at != s->tracks.end())
            at->second.off = true;
        else
            s->tracks[track].off = true;
    }
}

void ForgetObject(const PlayListEntry* object) {
    for (Session* s = g_session; s && object; s = s->outer)
        for (auto& [track, index] : s->tracks)
            if (std::find(index.dirty.begin(), index.dirty.end(), object) != index.dirty.end())
                index.off = true;
}

bool NearestEdgeDeltaAll(const ProjektInfo* arrangement, int32_t position, uint32_t excludedFlags,
                         int64_t* best) {
    if (!g_session || !arrangement || g_session->arrangement != arrangement)
        return false;
    ArrangementIndex& index = g_session->all;
    if (!Unchanged(arrangement, index))
        BuildAll(arrangement, index);
    if (!Search(index.edges, position, excludedFlags, best)) {
        BuildAll(arrangement, index);
        if (!Search(index.edges, position, excludedFlags, best))
            return false;
    }
    return true;
}

} // namespace snapindex

CSnapSession::CSnapSession(ProjektInfo* arrangement) {
    g_session = new Session{arrangement, {}, {}, g_session};
    m_session = g_session;
}

CSnapSession::~CSnapSession() {
    // Sessions may end in another order than they began (a gesture's outlives a call's): this one
    // leaves the chain wherever it is.
    for (Session** at = &g_session; *at; at = &(*at)->outer)
        if (*at == m_session) {
            *at = m_session->outer;
            delete m_session;
            return;
        }
}

void CSnapSession::Prepare(SampleInfo* track) {
    if (!track)
        return;
    TrackIndex& index = m_session->tracks[track];
    if (!index.off && !Unchanged(track, index))
        Build(track, index);
}

void CSnapSession::Refresh() {
    if (g_session) {
        g_session->tracks.clear();
        g_session->all.built = false;
    }
}
