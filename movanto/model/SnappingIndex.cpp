// The edge index of a snapping session. A track's index is checked on every use against the
// track's object list (count, first and last node) and each edge found is compared with the
// object's current fields; a mismatch rebuilds the track's index.
#include "model/SnappingIndex.h"

#include "model/ModelWalk.h"
#include "model/Snapping.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

using namespace modelwalk;

namespace {

enum EdgeKind : uint8_t { EDGE_START = 0, EDGE_HEAD = 1, EDGE_END = 2 };

struct Edge {
    int64_t value;
    int32_t order; // place in the walk: object index * 3 + edge kind
    EdgeKind kind;
    PlayListEntry* object;
};

struct TrackIndex {
    int32_t count = -1;
    const TListNode* head = nullptr;
    const TListNode* tailPred = nullptr;
    std::vector<Edge> edges;
};

struct Session {
    ProjektInfo* arrangement;
    std::unordered_map<const SampleInfo*, TrackIndex> tracks;
    Session* outer;
};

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
void Build(const SampleInfo* track, TrackIndex& index) {
    index.count = track->si_PlayListEntryList.count;
    index.head = track->si_PlayListEntryList.list.head;
    index.tailPred = track->si_PlayListEntryList.list.tailPred;
    index.edges.clear();
    index.edges.reserve(static_cast<size_t>(std::max(index.count, 0)) * 3);
    int32_t n = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o), ++n)
        for (EdgeKind k : {EDGE_START, EDGE_HEAD, EDGE_END})
            index.edges.push_back(Edge{EdgeValue(o, k), n * 3 + k, k, o});
    std::sort(index.edges.begin(), index.edges.end(), [](const Edge& a, const Edge& b) {
        return a.value != b.value ? a.value < b.value : a.order < b.order;
    });
}

bool Unchanged(const SampleInfo* track, const TrackIndex& index) {
    return index.count == track->si_PlayListEntryList.count &&
           index.head == track->si_PlayListEntryList.list.head &&
           index.tailPred == track->si_PlayListEntryList.list.tailPred;
}

enum class Check { Candidate, Skip, Stale };

Check Inspect(const Edge& e, uint32_t excluded) {
    if (EdgeValue(e.object, e.kind) != e.value)
        return Check::Stale;
    if (!snapindex::TakesPart(e.object, excluded))
        return Check::Skip;
    if (e.kind == EDGE_END && e.object->ple_TempEndZeit != e.object->ple_EndZeit)
        return Check::Skip;
    return Check::Candidate;
}

int64_t Magnitude(int64_t v) {
    return v < 0 ? -v : v;
}

// The search over a valid index; false when an edge turned out stale.
bool Search(const TrackIndex& index, int32_t position, uint32_t excluded, int64_t* best) {
    const std::vector<Edge>& edges = index.edges;
    const int64_t limit = Magnitude(*best);
    auto first = std::lower_bound(edges.begin(), edges.end(), static_cast<int64_t>(position),
                                  [](const Edge& e, int64_t p) { return e.value < p; });
    // Right: the first candidate at or after the position is the nearest one there, and among
    // equal values the edges are in walk order.
    const Edge* right = nullptr;
    for (auto it = first; it != edges.end() && it->value - position < limit; ++it) {
        Check c = Inspect(*it, excluded);
        if (c == Check::Stale)
            return false;
        if (c == Check::Candidate) {
            right = &*it;
            break;
        }
    }
    const int64_t rightDistance = right ? right->value - position : limit;
    // Left: walking down, equal values come in reverse walk order; keep the earliest of the
    // nearest value.
    const Edge* left = nullptr;
    for (auto it = first; it != edges.begin();) {
        --it;
        const int64_t d = position - it->value;
        if (d > rightDistance || d >= limit || (left && it->value != left->value))
            break;
        Check c = Inspect(*it, excluded);
        if (c == Check::Stale)
            return false;
        if (c == Check::Candidate)
            left = &*it;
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
    if (!Unchanged(track, index))
        Build(track, index);
    if (!Search(index, position, excludedFlags, best)) {
        Build(track, index);
        if (!Search(index, position, excludedFlags, best))
            return false; // changing under us: let the walk answer
    }
    return true;
}

} // namespace snapindex

CSnapSession::CSnapSession(ProjektInfo* arrangement) {
    g_session = new Session{arrangement, {}, g_session};
}

CSnapSession::~CSnapSession() {
    Session* s = g_session;
    if (s) {
        g_session = s->outer;
        delete s;
    }
}

void CSnapSession::Refresh() {
    if (g_session)
        g_session->tracks.clear();
}
