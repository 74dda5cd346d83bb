/*
 * Finds the stretches of an arrangement's timeline that are free of the chosen object kinds on
 * every track at once. TrackGaps turns one track into an ordered list of its own gaps, and Detect
 * walks these lists side by side and keeps what they have in common. The gaps found go into a list
 * the detector owns, so ClearGaps has to run before a second Detect, as it does in GoToGap;
 * otherwise the new gaps are appended to the old ones. DetectGaps and FindLargestGap use the same
 * walk for the result figures alone.
 */
#include "model/GapDetector.h"

#include "RuViCore/CoreMemory.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"

#include <algorithm>

using namespace modelwalk;

namespace {
constexpr TMemoryType kGapMemoryType = 12;
}

// The end of the last object is read once, here, so a detector kept while objects are added still
// searches the old span.
CGapDetector::CGapDetector(ProjektInfo* arrangement, uint32_t kindMask, int32_t from, int32_t to)
    : m_arrangement(arrangement), m_kindMask(kindMask), m_from(from == -1 ? 0 : from),
      m_to(to == -1 ? GetEndOfLastObject(arrangement, 1) : to) {
    ListInit(&m_gaps, &m_gapCount);
}

CGapDetector::~CGapDetector() {
    ClearGaps();
}

void CGapDetector::ClearGaps() {
    // A head whose succ is null is the end mark of an empty list, not an entry, and must not be
    // freed.
    while (m_gaps.head && m_gaps.head->succ) {
        TListNode* node = m_gaps.head;
        ListRemove(node, &m_gapCount, 0);
        CoreFree(node, sizeof(GapEntry), kGapMemoryType);
    }
}

bool CGapDetector::AddGap(int32_t start, int32_t end) {
    auto* gap = static_cast<GapEntry*>(CoreAlloc(sizeof(GapEntry), kGapMemoryType));
    if (!gap)
        return false;
    gap->ge_Start = start;
    gap->ge_End = end;
    ListAddTail(&m_gaps, &gap->ge_Node, &m_gapCount, 0);
    return true;
}

void CGapDetector::TrackGaps(SampleInfo* track, int32_t minLength, std::vector<Span>* gaps,
                             std::vector<Span>* spans) const {
    gaps->clear();
    spans->clear();
    // The gap steps below need the spans by ascending start; the sort runs only when the track's
    // list order does not already give that.
    bool sorted = true;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
        if (!IsKind(o, m_kindMask) || o->ple_StartZeit >= m_to || o->ple_EndZeit <= m_from)
            continue;
        if (!spans->empty() && o->ple_StartZeit < spans->back().first)
            sorted = false;
        spans->emplace_back(o->ple_StartZeit, o->ple_EndZeit);
    }
    if (!sorted)
        std::sort(spans->begin(), spans->end());
    auto add = [&](int32_t start, int32_t end) {
        // An object reaching over either end of the range gives a reversed pair, which the first
        // test drops, so the ends need no clamping: from 100 and an object starting at 50 give
        // (100, 50). The length is taken in 64 bits because the difference may not fit 32.
        if (end > start && static_cast<int64_t>(end) - start >= minLength)
            gaps->emplace_back(start, end);
    };
    if (spans->empty()) {
        add(m_from, m_to);
        return;
    }
    add(m_from, spans->front().first);
    // The end reached so far: an object inside a longer one leaves no gap behind it.
    int32_t covered = spans->front().second;
    for (size_t i = 1; i < spans->size(); ++i) {
        add(covered, (*spans)[i].first);
        // Objects at 0..100, 20..50 and 120..150 leave the gap 100..120; taking the last end
        // instead of the largest would report 50..120.
        covered = std::max(covered, (*spans)[i].second);
    }
    add(covered, m_to);
}

GapResult* CGapDetector::Detect(GapResult* result) {
    if (!result)
        return nullptr;
    *result = {0, -1, -1};
    if (!IsVisibleArrangement(m_arrangement))
        return result;
    const int32_t minLength = GetFrameLength(m_arrangement);

    std::vector<std::vector<Span>> tracks;
    std::vector<Span> spans;
    for (SampleInfo* t = FirstTrack(m_arrangement); t; t = NextTrack(t)) {
        tracks.emplace_back();
        TrackGaps(t, minLength, &tracks.back(), &spans);
    }
    if (tracks.empty())
        return result;

    // Gaps are half-open: a track whose gap ends at a has no gap holding a, so the walk goes on
    // with that track's next gap. Each track's cursor only moves forward as a grows.
    std::vector<size_t> next(tracks.size(), 0);
    int64_t longest = -1;
    int32_t a = m_from;
    while (a < m_to) {
        // Gaps 0..100 and 200..300 on one track and 50..250 on another give 50..100 at a = 0, then
        // 200..250 at a = 100. At a = 250 the second track has no gap left, and the walk ends.
        int32_t start = a;
        int32_t end = INT32_MAX;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const std::vector<Span>& gaps = tracks[i];
            size_t& k = next[i];
            while (k < gaps.size() && gaps[k].second <= a)
                ++k;
            if (k == gaps.size())
                return result;
            start = std::max(start, gaps[k].first);
            end = std::min(end, gaps[k].second);
        }
        if (start < end) {
            if (!AddGap(start, end))
                return result;
            ++result->gr_Count;
            if (static_cast<int64_t>(end) - start >= longest) {
                longest = static_cast<int64_t>(end) - start;
                result->gr_LongestStart = start;
                result->gr_LongestEnd = end;
            }
        }
        if (end <= a)
            break; // no progress: the walk would never end
        a = end;
    }
    return result;
}

void CGapDetector::GoToGap(int32_t position, bool forward) {
    ClearGaps();
    GapResult result;
    Detect(&result);
    const GapEntry* target = nullptr;
    for (TListNode* n = m_gaps.head; n && n->succ; n = n->succ) {
        // The cast holds because ge_Node is the first member of GapEntry; ClearGaps relies on the
        // same when it frees a node as an entry.
        const auto* gap = reinterpret_cast<const GapEntry*>(n);
        if (forward && gap->ge_Start > position) {
            target = gap;
            break;
        }
        // No break here: the list ascends, so the last match is the nearest gap before the
        // position.
        if (!forward && gap->ge_Start < position)
            target = gap;
    }
    if (target)
        MoveRangeStartMarker(m_arrangement, target->ge_Start, 10, MCE_ASYNC_FRAME);
}

GapResult* DetectGaps(GapResult* result, ProjektInfo* arrangement, uint32_t kindMask, int32_t from,
                      int32_t to) {
    CGapDetector detector(arrangement, kindMask, from, to);
    return detector.Detect(result);
}

GapResult* FindLargestGap(GapResult* result, uint32_t kindMask, ProjektInfo** arrangement) {
    if (arrangement)
        *arrangement = nullptr;
    if (!result)
        return nullptr;
    *result = {0, -1, -1};
    int64_t longest = -1;
    for (ProjektInfo* p = FirstArrangement(); p; p = NextProjekt(p)) {
        if (!IsVisibleArrangement(p))
            continue;
        GapResult one;
        DetectGaps(&one, p, kindMask, -1, -1);
        result->gr_Count += one.gr_Count;
        // The count test keeps out arrangements without gaps: their -1 and -1 give length 0, which
        // would beat the initial -1.
        if (one.gr_Count > 0 && static_cast<int64_t>(one.gr_LongestEnd) - one.gr_LongestStart >= longest) {
            longest = static_cast<int64_t>(one.gr_LongestEnd) - one.gr_LongestStart;
            result->gr_LongestStart = one.gr_LongestStart;
            result->gr_LongestEnd = one.gr_LongestEnd;
            if (arrangement)
                *arrangement = p;
        }
    }
    return result;
}
