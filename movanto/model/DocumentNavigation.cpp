/*
 * Turns marker, cursor and grid commands into changes to one arrangement's range, markers and
 * view. Commands that set or look up one place work out a sample position first, then hand it to
 * the marker functions, which may refuse it; a refusal comes back as false or null before any
 * redraw. Setting and finding a numbered marker depend on the same decimal spelling of the number.
 * The gap search and the grid lengths only read the project, while the grid name is kept once for
 * the whole program, not per project.
 */
#include "model/DocumentNavigation.h"

#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "model/CursorStepping.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// GUI thread only.
std::string g_gridName;

void NumberName(char* text, size_t size, int32_t n) {
    // The cast makes the argument match %ld, since int32_t need not be a long.
    std::snprintf(text, size, "%ld", static_cast<long>(n));
}

// START to the position with the view following it.
bool PlaceCursor(ProjektInfo* p, int32_t position) {
    // The view scrolls only after START was accepted, so a refused move leaves the visible part
    // alone.
    if (!MoveRangeStartMarker(p, position, -1, 0))
        return false;
    ScrollTrackView(p, GetCurrentTrackView(p), position, 0, 0, 1);
    return true;
}

} // namespace

MarkerListEntry* SetNumberedMarker(ProjektInfo* p, int32_t n, int fromPlayPosition) {
    if (!p || n < 1)
        return nullptr;
    // Starts empty so that a prompt which writes nothing is recognised below as no name.
    char name[MLE_NAME_MAX + 1] = "";
    if (n > 10) {
        PromptText(name, sizeof name, GetMainFrameHwnd(), 0, "");
        if (!name[0])
            return nullptr;
    } else {
        NumberName(name, sizeof name, n);
    }
    const bool fromPlay = fromPlayPosition || IsPlaying(p, 0);
    const int32_t play = fromPlay ? GetPlayPosition(p) : -1;
    // A negative play position counts as none: the marker then goes to START and is recorded like
    // an ordinary edit.
    const bool tookPlay = fromPlay && play >= 0;
    MarkerListEntry* m = SetCursorEntry(p, name, MT_POSITION, tookPlay ? play : p->RangeInfo.ri_Left, 0);
    if (!m)
        return nullptr;
    p->pi_CurrentCursor = m;
    RedrawArrangement(p, 0);
    if (!tookPlay) {
        IncProjektChangeCount(p);
        if (modelwalk::IsArrangement(p))
            PushUndoProjekt(p);
    }
    return m;
}

bool GoToNumberedMarker(ProjektInfo* p, int32_t n) {
    if (!p)
        return false;
    char name[MLE_NAME_MAX + 1];
    // The number's digits are looked up for every n, also above 10, so 12 finds a marker named
    // "12" and not one that was given another name at the prompt.
    NumberName(name, sizeof name, n);
    MarkerListEntry* m = FindCursorEntry(p, MT_POSITION, name);
    if (!m)
        return false;
    const int32_t position = m->mle_StartSample;
    if (!PlaceCursor(p, position))
        return false;
    RedrawArrangement(p, 0);
    return true;
}

bool AddRangeMarkers(ProjektInfo* p) {
    if (!p || p->RangeInfo.ri_Left == p->RangeInfo.ri_Right)
        return false;
    MarkerDescriptor start{p->RangeInfo.ri_Left, p->RangeInfo.ri_Left, 0x7FFF, -0x8000, nullptr};
    MarkerDescriptor end{p->RangeInfo.ri_Right, p->RangeInfo.ri_Right, 0x7FFF, -0x8000, nullptr};
    NewCursorEntry(p, MT_START, &start, nullptr);
    NewCursorEntry(p, MT_END, &end, nullptr);
    RedrawArrangement(p, 0);
    return true;
}

RangeListEntry* CreateRangeEntry(ProjektInfo* p, int32_t n) {
    return StoreRangeAsNamed(p, n);
}

bool MoveEndMarkerToLastObject(ProjektInfo* p) {
    if (!modelwalk::IsArrangement(p))
        return false;
    const int32_t end = GetEndOfLastObject(p, 1);
    // An end equal to START is refused too, as the range would be empty.
    if (end <= p->RangeInfo.ri_Left)
        return false;
    SetRangeMarkers(p, p->RangeInfo.ri_Left, end);
    RedrawArrangement(p, 0);
    return true;
}

bool MoveCursorByStep(ProjektInfo* p, int32_t kind, int32_t direction, int32_t type1, int32_t type2) {
    if (!p || (direction != STEP_FORWARD && direction != STEP_BACK))
        return false;
    switch (kind) {
    case CURSOR_STEP_PAGE:
    case CURSOR_STEP_EDGE:
        return StepCursor(p, kind == CURSOR_STEP_PAGE ? STEP_CURSOR_PAGE : STEP_CURSOR_EDGE, direction, 0,
                          0) != 0;
    case CURSOR_STEP_LARGE_PAGE: {
        bool moved = false;
        // The call stands left of the || so that each of the steps is carried out; with moved
        // first, the loop would stop stepping after the first success.
        for (int i = 0; i < CURSOR_LARGE_PAGE_COUNT; ++i)
            moved = StepCursor(p, STEP_CURSOR_PAGE, direction, 0, 0) != 0 || moved;
        return moved;
    }
    case CURSOR_STEP_MARKER: {
        const int32_t target =
            GetNeighbourMarkerPos(p, GetCursorPosition(p), direction == STEP_BACK ? -1 : 1, type1, type2);
        return target >= 0 && PlaceCursor(p, target);
    }
    default:
        return false;
    }
}

void StepStartByGrid(ProjektInfo* p, int32_t direction, uint32_t flags) {
    // Direction 0 counts as forward here, unlike in MoveCursorByStep, which rejects it.
    if (MarkerListEntry* start = p ? GetRangeStartMarker(p) : nullptr)
        MoveMarkerBySteps(p, start, direction < 0 ? -1 : 1, GetStepSize(p, 0), -1, flags);
}

void StepStartByRuler(ProjektInfo* p, int32_t direction, uint32_t) {
    if (MarkerListEntry* start = p ? GetRangeStartMarker(p) : nullptr)
        MoveMarkerByViewStep(p, start, direction < 0 ? -1 : 1, -1);
}

int32_t FindFreeSpan(ProjektInfo* p, uint32_t kindMask, int32_t position, int32_t direction) {
    if (!modelwalk::IsArrangement(p))
        return -1;
    std::vector<std::pair<int32_t, int32_t>> spans;
    // Objects of all tracks go into one list, so a gap is a stretch that no matching object on any
    // track covers.
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, kindMask) && o->ple_EndZeit > o->ple_StartZeit)
                spans.emplace_back(o->ple_StartZeit, o->ple_EndZeit);
    // Ordered by start, which the merging below relies on: it compares a span only with the run
    // directly before it.
    std::sort(spans.begin(), spans.end());
    // The gap starts: 0 before later material, then the end of every merged run of material.
    std::vector<int32_t> gaps;
    if (spans.empty() || spans.front().first > 0)
        gaps.push_back(0);
    // Merges overlapping and touching spans into runs. With 0-100, 50-200, 200-300 and 500-600 in
    // a project of size 1000, the first run grows to 300 and the second ends at 600, giving the
    // gaps 300 and 600.
    for (size_t i = 0; i < spans.size();) {
        int32_t end = spans[i].second;
        size_t j = i + 1;
        for (; j < spans.size() && spans[j].first <= end; ++j)
            end = std::max(end, spans[j].second);
        // A run reaching the project's end has no free space after it.
        if (end < p->pi_Size)
            gaps.push_back(end);
        i = j;
    }
    if (direction >= 0) {
        // Gaps are in ascending order, so the first hit is the nearest. The comparison is strict,
        // so passing a returned start back in moves on to the next gap.
        for (int32_t g : gaps)
            if (g > position)
                return g;
        return -1;
    }
    for (auto it = gaps.rbegin(); it != gaps.rend(); ++it)
        if (*it < position)
            return *it;
    return -1;
}

void SetGridName(int32_t index) {
    static const char* const kNames[GRID_TYPE_COUNT] = {"1/1",  "1/2",  "1/4",    "1/6",   "1/8",
                                                        "1/12", "1/16", "Images", "Objets"};
    if (index >= 0 && index < GRID_TYPE_COUNT)
        g_gridName = kNames[index];
}

const char* GetGridName() {
    // The pointer stays valid only until the next SetGridName, which may replace the string's
    // buffer.
    return g_gridName.c_str();
}

double GetGridUnitLength(const ProjektInfo* p) {
    if (!p || p->pi_BPM <= 0.0 || p->pi_RasterDivision <= 0)
        return 0.0;
    const int32_t beats = p->pi_BarMeasures[0] > 0 ? p->pi_BarMeasures[0] : 4;
    // At 120 BPM, 4 beats and 48000 samples per second a bar is 0.5 * 4 * 48000 = 96000 samples; a
    // division of 16 gives a unit of 6000.
    const double bar = 60.0 / p->pi_BPM * beats * (p->pi_Periods > 0 ? p->pi_Periods : 48000);
    return bar / p->pi_RasterDivision;
}

double GridStepOfType(const ProjektInfo* p, int32_t index) {
    // At 48000 samples per second and 25 frames per second a step is 1920 samples.
    if (p && index == GRID_TYPE_FRAMES && p->pi_FrameRate > 0.0)
        return p->pi_Periods / p->pi_FrameRate;
    return GetGridUnitLength(p);
}
