// Gaps of an arrangement: stretches of the timeline in which no object of the chosen kinds plays
// on any track, and the cursor jumps to the next or previous one. GUI thread only.
#pragma once

#include "RuViCore/CoreLists.h"
#include "model/Forward.h"

#include <cstdint>
#include <utility>
#include <vector>

// One common gap, kept in the detector's gap list; start inclusive, end exclusive.
struct GapEntry {
    TListNode ge_Node;
    int32_t ge_Start;
    int32_t ge_End;
};

struct GapResult {
    int32_t gr_Count;        // common gaps found
    int32_t gr_LongestStart; // -1 when none
    int32_t gr_LongestEnd;   // -1 when none
};

class CGapDetector {
public:
    // kindMask: si_Flags bits of the objects that fill the timeline; from -1: 0; to -1: the end
    // of the last object (with size).
    CGapDetector(ProjektInfo* arrangement, uint32_t kindMask, int32_t from, int32_t to);
    virtual ~CGapDetector();
    CGapDetector(const CGapDetector&) = delete;
    CGapDetector& operator=(const CGapDetector&) = delete;

    // Fills the gap list (added to what is there); not a visible arrangement: 0, -1, -1.
    GapResult* Detect(GapResult* result);
    // Detects afresh and moves the START marker to the start of the first gap starting after
    // the position (forward) or the last one starting before it; no gap: nothing.
    void GoToGap(int32_t position, bool forward);

    // The gap list, in order.
    const TListHeader* Gaps() const { return &m_gaps; }
    int32_t GapCount() const { return m_gapCount; }
    void ClearGaps();

private:
    using Span = std::pair<int32_t, int32_t>;
    // The gaps of one track within from .. to, in order; frames shorter than minLength dropped.
    void TrackGaps(SampleInfo* track, int32_t minLength, std::vector<Span>* gaps,
                   std::vector<Span>* spans) const;
    bool AddGap(int32_t start, int32_t end);

    ProjektInfo* m_arrangement;
    uint32_t m_kindMask;
    int32_t m_from;
    int32_t m_to;
    TListHeader m_gaps{};
    int32_t m_gapCount = 0;
};

// A detector on the stack over from .. to.
GapResult* DetectGaps(GapResult* result, ProjektInfo* arrangement, uint32_t kindMask, int32_t from,
                      int32_t to);
// Over every visible arrangement with its whole span: the counts added, the longest gap (a later
// one of equal length wins) and its arrangement (null when there is none).
GapResult* FindLargestGap(GapResult* result, uint32_t kindMask, ProjektInfo** arrangement);
