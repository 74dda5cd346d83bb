// Rows, knobs, view buttons, automatic scrolling and the saved view states of the arranger.
#include "model/ArrangerRows.h"

#include "model/StoryboardMouse.h"

#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "model/ModelWalk.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

using modelwalk::FirstTrack;
using modelwalk::NextTrack;

namespace {

// Keyed by the arrangement's address and filled on first request. The unique_ptr keeps a layout at
// a fixed place while other entries come and go, so a pointer handed out stays good until
// ForgetArrangerViewLayout erases that entry.
std::map<const ProjektInfo*, std::unique_ptr<ArrangerViewLayout>> g_layouts;

// The knob drag and the ruler's query: GUI thread only.
KnobDragState g_knob{-1, 0, KNOB_GRAB_BODY, false, false};
// May be null, which counts as the ruler not owning the mouse. While it answers true,
// KnobMouseMove leaves a knob drag untouched.
bool (*g_rulerOwnsMouse)() = nullptr;

// One auto-scroll at a time: BeginAutoScroll and EndAutoScroll replace the whole struct, so a new
// member needs a default that means idle.
struct AutoScrollState {
    ProjektInfo* arrangement = nullptr;
    TrackViewState* row = nullptr;
    HWND window = nullptr;
    // The Shift and Ctrl bits record the keys as they were when the drag began. AutoScrollTimer
    // compares them with the keys held now, so they must not be refreshed during the drag.
    uint32_t flags = 0;
    bool tracking = false;
    // Pixels the pointer spent beyond the top or bottom row, summed over the timer ticks and
    // signed: negative is upwards.
    int32_t accumulated = 0;
    POINT point{0, 0};
};
// The auto-scroll of a drag, its hooks and step: GUI thread only.
AutoScrollState g_auto;
AutoScrollRulerHooks g_rulerHooks{nullptr, nullptr};
int32_t g_autoScrollStep = 16;

// The storyboard mode keeps its own saved view (0x4), as the draw-mode table starts with it.
// GUI thread only.
uint32_t g_layoutAttributes[DRAWMODE_COUNT] = {0, DRAWMODE_LAYOUT_4, 0, 0};

constexpr int32_t kKnobEndPixels = 7;
// Samples, not pixels: the least length an end drag leaves between start and end.
constexpr int32_t kMinimumEndGap = 8;
// Samples that GetMinimumViewTime turns into milliseconds.
constexpr int32_t kMinimumViewSamples = 100;
constexpr UINT kSizeRefusedMessage = 381;

// Clamped because the result bounds loops over arrays with MAX_TRACK_VIEWS entries; a count of 0
// still gives one view.
int32_t ViewCount(const ProjektInfo* a) {
    return std::clamp(a->pi_ViewCount, 1, MAX_TRACK_VIEWS);
}

// Walks the whole track list on each call, so take the result once rather than calling it inside a
// loop over tracks.
int32_t TrackCount(const ProjektInfo* a) {
    int32_t n = 0;
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
        ++n;
    return n;
}

// The right and bottom edges count as inside, unlike PtInRect. An empty rectangle would therefore
// still hold its own corner, which is why the callers test IsRectEmpty first.
bool InsideInclusive(const RECT& r, int32_t x, int32_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool IsWaveProject(const ProjektInfo* a) {
    return a->pi_Type == PI_TYPE_WAVE;
}

bool IsStoryboardMode(int32_t drawMode) {
    return (GetDrawModeProperties(drawMode) & DRAWMODE_STORYBOARD) != 0;
}

// A row standing for a knob's rectangle over 0 .. size (the thumb's own mapping).
TrackViewState KnobRow(const RECT& r, int32_t size) {
    TrackViewState k{};
    k.tvs_X = r.left;
    k.tvs_Y = r.top;
    k.tvs_Width = r.right - r.left;
    k.tvs_Height = r.bottom - r.top;
    k.tvs_Start = 0;
    // At least 1, so that an arrangement of size 0 still gives the mapping a span that is not
    // empty.
    k.tvs_End = std::max(size, 1);
    return k;
}

// Null when the arrangement has no track. The view is used as an index unchecked, so the caller
// must pass one in range.
TrackViewState* FirstRowOfView(ProjektInfo* a, int32_t view) {
    SampleInfo* t = FirstTrack(a);
    return t ? &t->si_TrackViews[view] : nullptr;
}

// The span stored on the first track's view and copied to the others, then the changed rows drawn.
void StoreSpan(ProjektInfo* a, int32_t view, int64_t start, int64_t end, int32_t mode) {
    TrackViewState* first = FirstRowOfView(a, view);
    if (!first)
        return;
    TrackViewSpan span = GetTrackViewSpan(first);
    // Both ends are limited while still 64 bits wide, then narrowed. Each end is clamped on its
    // own, so a span hanging over an edge gets shorter; callers that want to keep the length go
    // through ShiftInside first.
    span.tvsp_Start = static_cast<int32_t>(std::clamp<int64_t>(start, 0, a->pi_Size));
    span.tvsp_End = static_cast<int32_t>(std::clamp<int64_t>(end, 0, a->pi_Size));
    SetTrackViewSpan(first, span);
    SyncViewSpan(a, view);
    // A negative mode stores without drawing, for callers that draw later themselves.
    if (mode >= 0)
        RedrawChangedViews(a, 1, mode);
}

// Moves [start, end) by delta inside 0 .. size, keeping its length.
void ShiftInside(int64_t& start, int64_t& end, int64_t delta, int64_t size) {
    const int64_t length = end - start;
    // With 100 .. 300, a delta of -150 and a size of 1000, start stops at 0 and end becomes 200. A
    // span longer than size gets start 0 and an end past size, which StoreSpan then cuts.
    start = std::clamp<int64_t>(start + delta, 0, std::max<int64_t>(size - length, 0));
    end = start + length;
}

// The shown tracks are first up to but not including last. Every track's row in the view is marked
// pending, not just the shown ones, since a shift moves rows both into and out of sight.
void SetShownTracks(ProjektInfo* a, int32_t view, int32_t first, int32_t last) {
    a->pi_ViewFirstTrack[view] = first;
    a->pi_ViewLastTrack[view] = last;
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
        t->si_TrackViews[view].tvs_Pending = 1;
}

// Keeps the number of shown tracks. With 10 tracks, 2 .. 6 shown and a delta of 5, four are shown,
// so first stops at 6 and last becomes 10.
void ShiftShownTracks(ProjektInfo* a, int32_t view, int32_t delta) {
    const int32_t count = TrackCount(a);
    int32_t first = a->pi_ViewFirstTrack[view], last = a->pi_ViewLastTrack[view];
    const int32_t shown = std::max(last - first, 0);
    first = std::clamp(first + delta, 0, std::max(count - shown, 0));
    SetShownTracks(a, view, first, first + shown);
}

// The wave project's value range of the view moves by delta inside the sample's full range.
void ShiftValueRange(ProjektInfo* a, int32_t view, int64_t delta) {
    SampleInfo* t = FirstTrack(a);
    if (!t)
        return;
    TrackViewState& tvs = t->si_TrackViews[view];
    const int64_t top = tvs.tvs_ValueTop, bottom = tvs.tvs_ValueBottom;
    const int64_t height = top - bottom;
    // The upper bound is never below the lower one, as std::clamp requires. When the shown range
    // is taller than the sample's full range both bounds meet, and the bottom is pinned to
    // si_MinValue.
    const int64_t newTop = std::clamp<int64_t>(top + delta, static_cast<int64_t>(t->si_MinValue) + height,
                                               std::max<int64_t>(t->si_MaxValue, t->si_MinValue + height));
    TrackViewSpan span = GetTrackViewSpan(&tvs);
    span.tvsp_ValueTop = static_cast<int32_t>(newTop);
    span.tvsp_ValueBottom = static_cast<int32_t>(newTop - height);
    SetTrackViewSpan(&tvs, span);
}

// Vertical zoom of a view's value range by a quarter (in: narrower).
void ZoomValues(ProjektInfo* a, int32_t view, bool in) {
    SampleInfo* first = FirstTrack(a);
    if (!first)
        return;
    for (SampleInfo* t = first; t; t = NextTrack(t)) {
        TrackViewState& tvs = t->si_TrackViews[view];
        const int64_t top = tvs.tvs_ValueTop, bottom = tvs.tvs_ValueBottom;
        // For 1000 .. -1000 this is 250, so zooming in gives 750 .. -750 and zooming out asks for
        // 1250 .. -1250 before the limits below apply.
        const int64_t quarter = (top - bottom) / 8; // each side: a quarter of the range in all
        int64_t newTop = in ? top - quarter : top + quarter;
        int64_t newBottom = in ? bottom + quarter : bottom - quarter;
        // Equal or reversed limits mean the track has no usable value range, so its view is zoomed
        // without bounds.
        if (t->si_MaxValue > t->si_MinValue) {
            newTop = std::min<int64_t>(newTop, t->si_MaxValue);
            newBottom = std::max<int64_t>(newBottom, t->si_MinValue);
        }
        // A range under two values is refused for this track alone; the others still zoom.
        if (newTop - newBottom < 2)
            continue;
        TrackViewSpan span = GetTrackViewSpan(&tvs);
        span.tvsp_ValueTop = static_cast<int32_t>(newTop);
        span.tvsp_ValueBottom = static_cast<int32_t>(newBottom);
        SetTrackViewSpan(&tvs, span);
    }
}

// The high bit says the key is down; the low bit is the toggle state and must be masked off.
bool CtrlHeld() {
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}
bool ShiftHeld() {
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// Finds the view by comparing addresses, so row must point into a track's own si_TrackViews; a
// copy gives -1.
int32_t ViewOfRow(ProjektInfo* a, const TrackViewState* row) {
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
        for (int32_t v = 0; v < MAX_TRACK_VIEWS; ++v)
            if (&t->si_TrackViews[v] == row)
                return v;
    return -1;
}

void ZoomCurrent(ProjektInfo* a, bool in, int redraw) {
    TrackViewState* tvs = a ? GetCurrentTrackView(a) : nullptr;
    if (!tvs)
        return;
    const int64_t span = static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start;
    const int64_t middle = tvs->tvs_Start + span / 2;
    // The span is halved or doubled around its middle: 1000 .. 1400 becomes 1100 .. 1300 zooming
    // in and 800 .. 1600 zooming out.
    int64_t next = in ? span / 2 : span * 2;
    const double rate = GetCurrentSampleRate() > 0 ? GetCurrentSampleRate() : 48000;
    const int64_t minimum = static_cast<int64_t>(GetMinimumViewTime(a, 1) * rate / 1000.0);
    // Zooming in is refused once the halved span would fall below half the minimum; the view then
    // stays as it is. Zooming out skips this test.
    if (in && next < minimum / 2)
        return;
    next = std::min<int64_t>(next, a->pi_Size);
    int64_t start = middle - next / 2, end = start + next;
    // A delta of 0 just pushes the span back inside the arrangement. Zooming out from 0 .. 400
    // asks for -200 .. 600 and ends as 0 .. 800.
    ShiftInside(start, end, 0, a->pi_Size);
    if (start < 0 || end > a->pi_Size) {
        start = 0;
        end = std::min<int64_t>(next, a->pi_Size);
    }
    // A negative current view counts as view 0. Without redraw the span is stored silently, which
    // ClickViewButton uses because it invalidates the rows itself.
    StoreSpan(a, std::max(a->pi_CurrentView, 0), start, end, redraw ? 1 : -1);
}

} // namespace

// Creates the layout on first use, so the result is null just for a null arrangement. The map
// keeps ownership.
ArrangerViewLayout* GetArrangerViewLayout(const ProjektInfo* arrangement) {
    if (!arrangement)
        return nullptr;
    auto& slot = g_layouts[arrangement];
    if (!slot)
        slot = std::make_unique<ArrangerViewLayout>();
    return slot.get();
}

// Layout pointers taken earlier for this arrangement dangle after this call. Without it, a later
// arrangement at the same address would inherit the old rectangles and saved views.
void ForgetArrangerViewLayout(const ProjektInfo* arrangement) {
    g_layouts.erase(arrangement);
    // Stops the drag too, so the timer no longer holds a pointer to this arrangement.
    if (g_auto.arrangement == arrangement)
        EndAutoScroll();
}

int32_t FindTrackIndexAtPoint(ProjektInfo* arrangement, int32_t x, int32_t y) {
    SampleInfo* track = nullptr;
    if (!HitTestTrackView(arrangement, x, y, &track))
        return -1;
    return GetTrackIndex(arrangement, track);
}

// Returns an index into the whole track list, or -1. The storyboard search receives the point
// unconverted together with the flags; the conversion to client coordinates happens only after it
// has declined.
int32_t FindTrackIndexAtScreenPoint(ProjektInfo* arrangement, int32_t x, int32_t y, HWND window,
                                    uint32_t flags) {
    if (!arrangement)
        return -1;
    // The storyboard's own layout answers first.
    if (const int32_t row = StoryboardRowSearch(arrangement, x, y, window, flags); row >= 0)
        return row;
    POINT p{x, y};
    // Without this flag the point is taken as client coordinates already. With it, a null window
    // falls back to the one in the layout, and a failed conversion means no track.
    if (flags & FIND_SCREEN_POINT) {
        HWND w = window;
        if (!w)
            w = GetArrangerViewLayout(arrangement)->avl_Window;
        if (!w || !ScreenToClient(w, &p))
            return -1;
    }
    return FindTrackIndexAtPoint(arrangement, p.x, p.y);
}

int32_t FindTrackIndexUnderCursor(ProjektInfo* arrangement) {
    POINT p{};
    if (!arrangement || !GetCursorPos(&p))
        return -1;
    return FindTrackIndexAtScreenPoint(arrangement, p.x, p.y, nullptr, FIND_SCREEN_POINT);
}

// Redraws the rows of both tracks in each view where they are shown. An index outside the shown
// range, such as -1, matches no row, so a single row can be redrawn by passing -1 for the other.
void RedrawTwoTrackRows(ProjektInfo* arrangement, int32_t trackA, int32_t trackB) {
    if (!arrangement)
        return;
    for (int32_t view = 0; view < ViewCount(arrangement); ++view) {
        HDC dc = GetViewDC(arrangement, view);
        if (!dc)
            continue;
        const int32_t first = arrangement->pi_ViewFirstTrack[view];
        const int32_t last = arrangement->pi_ViewLastTrack[view];
        int32_t index = 0;
        bool firstRow = true;
        for (SampleInfo* t = FirstTrack(arrangement); t && index < last; t = NextTrack(t), ++index) {
            if (index < first)
                continue;
            if (index == trackA || index == trackB)
                DrawOneCompleteView(dc, arrangement, t, &t->si_TrackViews[view], firstRow, 0);
            // Cleared after the first shown row whether or not that row was drawn, because the
            // flag describes the row's place in the view and not the drawing order.
            firstRow = false;
        }
        ReleaseViewDC(arrangement, view, dc);
    }
}

// A negative view searches all views, otherwise just the given one. Both outputs are optional and
// are nulled before any check, so they are null whenever -1 is returned. The index counts from the
// start of the track list, not from the first shown track.
int32_t FindNearestRow(ProjektInfo* arrangement, int32_t view, int32_t x, int32_t y, SampleInfo** track,
                       TrackViewState** row) {
    if (track)
        *track = nullptr;
    if (row)
        *row = nullptr;
    if (!arrangement || view >= MAX_TRACK_VIEWS)
        return -1;
    const int32_t from = view < 0 ? 0 : view;
    const int32_t to = view < 0 ? ViewCount(arrangement) : view + 1;
    int32_t best = -1;
    // Rows must come strictly below this to be chosen, and on a tie the earlier row wins.
    int32_t bestDistance = DISTANCE_NONE;
    for (int32_t v = from; v < to; ++v) {
        const int32_t first = arrangement->pi_ViewFirstTrack[v];
        const int32_t last = arrangement->pi_ViewLastTrack[v];
        int32_t index = 0;
        for (SampleInfo* t = FirstTrack(arrangement); t && index < last; t = NextTrack(t), ++index) {
            if (index < first)
                continue;
            TrackViewState* tvs = &t->si_TrackViews[v];
            const int32_t d = DistanceToViewRect(tvs, x, y);
            if (d < bestDistance) {
                bestDistance = d;
                best = index;
                if (track)
                    *track = t;
                if (row)
                    *row = tvs;
                // Nothing can be nearer than 0, so the search ends here.
                if (d == 0)
                    return best;
            }
        }
    }
    return best;
}

namespace {

// Compares y with one edge of each shown row; the edge functor picks which. The rows must run down
// the view in list order, since the search ends at the first row that is no nearer.
template <typename Edge>
int32_t FindTrackByEdge(ProjektInfo* a, int32_t view, int32_t y, SampleInfo** track, Edge edge) {
    if (track)
        *track = nullptr;
    if (!a || view < 0 || view >= MAX_TRACK_VIEWS)
        return 0;
    const int32_t first = a->pi_ViewFirstTrack[view];
    const int32_t last = a->pi_ViewLastTrack[view];
    int64_t bestDistance = INT64_MAX;
    // 0 is also the answer for bad arguments and for a view that shows nothing. A caller that must
    // tell these from track 0 has to look at whether *track is null.
    int32_t best = 0, index = 0;
    for (SampleInfo* t = FirstTrack(a); t && index < last; t = NextTrack(t), ++index) {
        if (index < first)
            continue;
        const int64_t d = std::llabs(static_cast<int64_t>(edge(t->si_TrackViews[view])) - y);
        // With tops at 0, 50 and 100 and y at 60 the distances are 60, 10 and 40, so the third row
        // ends the search and index 1 is returned.
        if (d >= bestDistance)
            break;
        bestDistance = d;
        best = index;
        if (track)
            *track = t;
    }
    return best;
}

} // namespace

int32_t FindTrackByTop(ProjektInfo* arrangement, int32_t view, int32_t y, SampleInfo** track) {
    return FindTrackByEdge(arrangement, view, y, track, [](const TrackViewState& r) { return r.tvs_Y; });
}

// The bottom is summed in 64 bits so that a row far down the view cannot overflow.
int32_t FindTrackByBottom(ProjektInfo* arrangement, int32_t view, int32_t y, SampleInfo** track) {
    return FindTrackByEdge(arrangement, view, y, track,
                           [](const TrackViewState& r) { return int64_t{r.tvs_Y} + r.tvs_Height; });
}

// Returns the knob number, not the view: the view itself for its vertical thumb and view + 3 for
// its horizontal one. KnobIndexToView turns it back.
int32_t FindScrollKnobAt(ProjektInfo* arrangement, int32_t x, int32_t y) {
    if (!arrangement)
        return -1;
    const ArrangerViewLayout* layout = GetArrangerViewLayout(arrangement);
    // A view without thumbs (no window laid it out) has empty rectangles, which hold nothing.
    auto holds = [&](const RECT& r) { return !IsRectEmpty(&r) && InsideInclusive(r, x, y); };
    for (int32_t view = 0; view < ViewCount(arrangement); ++view) {
        if (holds(layout->avl_Knobs[view]))
            return view;
        if (holds(layout->avl_Knobs[view + 3]))
            return view + 3;
    }
    return -1;
}

// Gives the thumb's two ends in the coordinates of the knob's rectangle: y for knobs 0 to 2, x for
// the rest. On false the outputs are left as they were.
bool GetKnobThumb(ProjektInfo* arrangement, int32_t knob, int32_t* low, int32_t* high) {
    const int32_t view = KnobIndexToView(knob);
    // The knob number is checked through its view here, before it indexes avl_Knobs below.
    TrackViewState* row = arrangement && view >= 0 ? FirstRowOfView(arrangement, view) : nullptr;
    if (!row)
        return false;
    const RECT r = GetArrangerViewLayout(arrangement)->avl_Knobs[knob];
    int64_t lo, hi;
    if (knob < 3) {
        const int32_t h = std::max<int32_t>(r.bottom - r.top, 1);
        if (IsWaveProject(arrangement)) {
            SampleInfo* t = FirstTrack(arrangement);
            // At least 1, since it divides below and a silent sample may have equal limits.
            const int64_t full = std::max<int64_t>(int64_t{t->si_MaxValue} - t->si_MinValue, 1);
            // High values lie at the top, so the distance is measured down from si_MaxValue. With
            // limits 100 and -100, a shown range of 50 .. -50 and a height of 200, the thumb runs
            // from 50 to 150 below the top.
            lo = r.top + (int64_t{t->si_MaxValue} - row->tvs_ValueTop) * h / full;
            hi = r.top + (int64_t{t->si_MaxValue} - row->tvs_ValueBottom) * h / full;
        } else {
            const int64_t count = std::max(TrackCount(arrangement), 1);
            // With 10 tracks, 2 .. 6 shown and a height of 200, the thumb runs from 40 to 120
            // below the top.
            lo = r.top + int64_t{arrangement->pi_ViewFirstTrack[view]} * h / count;
            hi = r.top + int64_t{arrangement->pi_ViewLastTrack[view]} * h / count;
        }
    } else {
        const TrackViewState k = KnobRow(r, arrangement->pi_Size);
        lo = PositionToViewXClamped(&k, row->tvs_Start);
        hi = PositionToViewXClamped(&k, row->tvs_End);
    }
    if (low)
        *low = static_cast<int32_t>(lo);
    if (high)
        *high = static_cast<int32_t>(hi);
    return true;
}

int32_t KnobIndexToView(int32_t knob) {
    // Knob 2 is the vertical thumb of view 2, never a horizontal one of a view before the first.
    if (knob >= 0 && knob < 3)
        return knob;
    if (knob >= 3 && knob < KNOB_COUNT)
        return knob - 3;
    return -1;
}

const KnobDragState& GetKnobDragState() {
    return g_knob;
}

void SetRulerOwnsMouseQuery(bool (*query)()) {
    g_rulerOwnsMouse = query;
}

// Returns 1 when the point lies on a button, even if the command had nothing to move, so that the
// click goes no further.
int ClickViewButton(ProjektInfo* arrangement, int32_t x, int32_t y) {
    if (!arrangement)
        return 0;
    ArrangerViewLayout* layout = GetArrangerViewLayout(arrangement);
    for (int32_t view = 0; view < ViewCount(arrangement); ++view) {
        for (int32_t b = 0; b < VIEW_BUTTON_COUNT; ++b) {
            ViewButtonState& button = layout->avl_Buttons[view][b];
            if (IsRectEmpty(&button.vb_Rect) || !InsideInclusive(button.vb_Rect, x, y))
                continue;
            const int32_t number = b + 1;
            const int32_t saved = arrangement->pi_CurrentView;
            TrackViewState* row = FirstRowOfView(arrangement, view);
            switch (number) {
            case 1:
            case 2:
                ZoomValues(arrangement, view, number == 1);
                break;
            case 3:
            case 4:
                // The zoom commands work on the current view, so the clicked view takes that place
                // for the call and the old one is put back afterwards. Their redraw flag is 0
                // because the rows are invalidated below.
                arrangement->pi_CurrentView = view;
                if (number == 3)
                    ZoomInView(arrangement, 0);
                else
                    ZoomOutView(arrangement, 0);
                arrangement->pi_CurrentView = saved;
                break;
            case 5:
            case 6:
                if (row) {
                    // The length under one scroll step of pixels. A step setting of 0 is raised to
                    // one pixel so that the button still asks for a movement.
                    const int64_t unit = PixelsToLength(row, std::max(GetAutoScrollStep(1), 1));
                    int64_t start = row->tvs_Start, end = row->tvs_End;
                    ShiftInside(start, end, number == 5 ? -unit : unit, arrangement->pi_Size);
                    StoreSpan(arrangement, view, start, end, 2);
                }
                break;
            case 7:
                ShiftShownTracks(arrangement, view, -1);
                break;
            case 8:
                arrangement->pi_CurrentView = view;
                SetCurrentViewOfTracks(arrangement);
                ShiftShownTracks(arrangement, view, 1);
                break;
            }
            // The four zoom buttons stay pressed until KnobLButtonUp clears them; the scrolling
            // buttons get no pressed look.
            if (number <= 4) {
                g_knob.kds_ViewButtonPressed = true;
                button.vb_Pressed = 1;
            }
            // The button's look is the views'; they draw it with the rows.
            InvalidateTrackViews(FirstTrack(arrangement), view);
            return 1;
        }
    }
    return 0;
}

// Returns 1 when the click was used. The view buttons are asked before the thumbs. A click beside
// a thumb scrolls once and clears kds_Active, so the moves that follow do not drag.
int KnobLButtonDown(ProjektInfo* arrangement, int32_t x, int32_t y) {
    if (!arrangement)
        return 0;
    if (ClickViewButton(arrangement, x, y))
        return 1;
    const int32_t knob = FindScrollKnobAt(arrangement, x, y);
    if (knob < 0)
        return 0;
    const int32_t view = KnobIndexToView(knob);
    TrackViewState* row = FirstRowOfView(arrangement, view);
    if (!row)
        return 0;
    char trace[32];
    std::snprintf(trace, sizeof trace, "PotiNum %ld\n", static_cast<long>(knob));
    OutputDebugStringA(trace);
    g_knob.kds_Active = true;
    g_knob.kds_Knob = knob;
    g_knob.kds_Grab = KNOB_GRAB_BODY;
    // Must come before the scroll calls below, which act on the current view.
    arrangement->pi_CurrentView = view;
    SetCurrentViewOfTracks(arrangement);
    int32_t l = 0, rr = 0;
    GetKnobThumb(arrangement, knob, &l, &rr);
    if (knob < 3) {
        // Above or below the thumb the view moves by one track, not by a page as the horizontal
        // knob does.
        if (y < l) {
            ScrollTracksUp(arrangement, 1, 1);
            g_knob.kds_Active = false;
        } else if (y > rr) {
            ScrollTracksDown(arrangement, 1, 1);
            g_knob.kds_Active = false;
        } else {
            g_knob.kds_Last = y;
        }
        return 1;
    }
    // One pixel of tolerance on either side, so that a very thin thumb can still be grabbed.
    if (x < l - 1 || x > rr + 1) {
        ScrollViewPage(arrangement, x < l - 1 ? -100.0 : 100.0);
        g_knob.kds_Active = false;
        return 1;
    }
    // In storyboard mode the ends are no grips: the thumb can be moved but not stretched.
    if (!IsStoryboardMode(arrangement->pi_DrawMode)) {
        if (x >= l - 1 && x < l + kKnobEndPixels)
            g_knob.kds_Grab = KNOB_GRAB_LEFT;
        // Tested last, so the right end wins where the grips overlap. With a thumb from 10 to 14
        // and x at 12 both tests hold, and the drag takes the right end.
        if (x > rr - kKnobEndPixels && x <= rr + 1)
            g_knob.kds_Grab = KNOB_GRAB_RIGHT;
    }
    g_knob.kds_Last = x;
    return 1;
}

// Turns the travel since kds_Last into a scroll or, at a thumb's end, a zoom. KnobLButtonDown must
// have set the knob, the grab and kds_Last before.
void KnobMouseMove(ProjektInfo* arrangement, int32_t x, int32_t y) {
    if (!arrangement || !g_knob.kds_Active || (g_rulerOwnsMouse && g_rulerOwnsMouse()))
        return;
    const int32_t knob = g_knob.kds_Knob;
    const int32_t view = KnobIndexToView(knob);
    TrackViewState* row = view >= 0 ? FirstRowOfView(arrangement, view) : nullptr;
    if (!row)
        return;
    const RECT r = GetArrangerViewLayout(arrangement)->avl_Knobs[knob];
    if (knob < 3) {
        const int32_t h = std::max<int32_t>(r.bottom - r.top, 1);
        const int32_t travel = y - g_knob.kds_Last;
        if (IsWaveProject(arrangement)) {
            SampleInfo* t = FirstTrack(arrangement);
            const int64_t full = int64_t{t->si_MaxValue} - t->si_MinValue;
            // Negated because y grows downwards while values grow upwards: dragging down shows
            // lower values. With a height of 200 and a full range of 2000, 10 pixels down lower
            // the range by 100.
            ShiftValueRange(arrangement, view, -travel * full / h);
            g_knob.kds_Last = y;
        } else {
            const int32_t count = TrackCount(arrangement);
            const int32_t tracks = static_cast<int32_t>(int64_t{travel} * count / h);
            if (tracks == 0)
                return; // the travel is kept until it makes a whole track
            ShiftShownTracks(arrangement, view, tracks);
            // Advances by the pixels used up and keeps the rest. With 10 tracks and a height of
            // 200 a track takes 20 pixels, so a travel of 45 moves two tracks, adds 40 here and
            // leaves 5 for the next move.
            g_knob.kds_Last += static_cast<int32_t>(int64_t{tracks} * h / std::max(count, 1));
        }
        SyncViewSpan(arrangement, view);
        RedrawChangedViews(arrangement, 1, 1);
        return;
    }
    const TrackViewState k = KnobRow(r, arrangement->pi_Size);
    const int64_t p = ViewXToPosition(&k, x);
    int64_t start = row->tvs_Start, end = row->tvs_End;
    // The middle is the fixed point of an end drag: the opposite end is mirrored around it.
    const int64_t m = start + (end - start) / 2;
    switch (g_knob.kds_Grab) {
    case KNOB_GRAB_BODY:
        ShiftInside(start, end, p - ViewXToPosition(&k, g_knob.kds_Last), arrangement->pi_Size);
        break;
    case KNOB_GRAB_LEFT:
        if (p < m) {
            // From 1000 .. 2000 with the middle at 1500, dragging the left end to 1200 gives 1200
            // .. 1800. Positions at or past the middle are ignored, so the ends cannot cross. A
            // mirrored end beyond the arrangement is cut by StoreSpan.
            start = std::min<int64_t>(p, end - kMinimumEndGap);
            end = 2 * m - start;
        }
        break;
    case KNOB_GRAB_RIGHT:
        if (p > m) {
            end = std::max<int64_t>(p, start + kMinimumEndGap);
            start = std::max<int64_t>(2 * m - end, 0);
        } else if (x < g_knob.kds_Last) {
            start = std::max<int64_t>(std::min<int64_t>(p, end - kMinimumEndGap), 0);
        }
        break;
    }
    g_knob.kds_Last = x;
    StoreSpan(arrangement, view, std::max<int64_t>(start, 0), end, 2);
}

void KnobLButtonUp(ProjektInfo* arrangement, int32_t x, int32_t y) {
    (void)x;
    (void)y;
    // Read before the reset below clears it. The reset runs even without an arrangement, so that
    // no drag survives the button's release.
    const bool pressed = g_knob.kds_ViewButtonPressed;
    g_knob = KnobDragState{-1, 0, KNOB_GRAB_BODY, false, false};
    if (!arrangement)
        return;
    ArrangerViewLayout* layout = GetArrangerViewLayout(arrangement);
    // Clears the buttons of all views, since the release may happen far from the button that was
    // pressed.
    for (auto& view : layout->avl_Buttons)
        for (auto& button : view)
            button.vb_Pressed = 0;
    if (pressed)
        RedrawChangedViews(arrangement, 1, 0);
}

// --- Automatic scrolling ---

void BeginAutoScroll(ProjektInfo* arrangement, TrackViewState* row, uint32_t flag) {
    if (!arrangement)
        return;
    // Starts from a blank state, so that pixels accumulated in an earlier drag cannot trigger a
    // scroll in this one.
    g_auto = AutoScrollState{};
    g_auto.arrangement = arrangement;
    g_auto.row = row;
    g_auto.window = GetArrangerViewLayout(arrangement)->avl_Window;
    // Just the caller's own bit is taken from flag; Shift and Ctrl come from the keyboard,
    // whatever the argument says.
    g_auto.flags = (flag & AUTOSCROLL_CALLER_FLAG) | (ShiftHeld() ? AUTOSCROLL_SHIFT : 0) |
                   (CtrlHeld() ? AUTOSCROLL_CTRL : 0);
    g_auto.tracking = true;
}

void EndAutoScroll() {
    g_auto = AutoScrollState{};
}

bool IsAutoScrolling() {
    return g_auto.tracking;
}

// The table is copied, so the caller's may go out of scope. Null removes both hooks, and
// AutoScrollTimer tests each one before calling it.
void SetAutoScrollRulerHooks(const AutoScrollRulerHooks* hooks) {
    NoteServiceSeam("SetAutoScrollRulerHooks", hooks != nullptr);
    g_rulerHooks = hooks ? *hooks : AutoScrollRulerHooks{nullptr, nullptr};
    NoteServiceTable("SetAutoScrollRulerHooks", &g_rulerHooks);
}

// Client coordinates from the last tick that got as far as scrolling. Where the pointer was left
// or right of the row, x has been pulled one pixel inside that edge.
POINT GetAutoScrollPoint() {
    return g_auto.point;
}

int32_t GetAutoScrollStep(int32_t kind) {
    (void)kind;
    return g_autoScrollStep;
}

// Negative steps become 0, which is a legal setting: whoever divides by the step or needs a
// movement has to check for it, as ViewButtonSteps and ClickViewButton do.
void SetAutoScrollStep(int32_t pixels) {
    g_autoScrollStep = std::max(pixels, 0);
}

// Whole steps across the row: a width of 800 with a step of 16 gives 50. A null row or a step of 0
// gives 0.
int32_t ViewButtonSteps(const TrackViewState* tvs) {
    const int32_t step = GetAutoScrollStep(1);
    return tvs && step > 0 ? tvs->tvs_Width / step : 0;
}

// One tick of the drag, driven by the pointer's present position. Newly pressed Ctrl widens the
// span; otherwise the shown tracks and the time span scroll by how far the pointer is outside the
// rows. Shown tracks are stored before the span, and drawing comes last.
void AutoScrollTimer() {
    ProjektInfo* a = g_auto.arrangement;
    // The arrangement is checked against the open ones on each tick, because the stored pointer
    // can outlive it.
    if (!g_auto.tracking || !a || !IsOpenArrangement(a))
        return;
    POINT p{};
    if (!g_auto.window || !GetCursorPos(&p) || !ScreenToClient(g_auto.window, &p))
        return;
    SampleInfo* track = nullptr;
    TrackViewState* row = nullptr;
    // The nearest row rather than the one hit, since scrolling is needed exactly when the pointer
    // has left the rows.
    if (FindNearestRow(a, -1, p.x, p.y, &track, &row) < 0 || !row)
        return;
    if ((GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_NO_AUTOSCROLL) || IsPlaying(a, 0))
        return;
    const int32_t view = std::max(ViewOfRow(a, row), 0);
    TrackViewState* first = FirstRowOfView(a, 0);
    const bool storyboard = IsStoryboardMode(a->pi_DrawMode);
    const int64_t s = static_cast<int64_t>(first->tvs_End) - first->tvs_Start;
    const int32_t w = std::max(row->tvs_Width, 1);
    const int64_t left = row->tvs_X, right = int64_t{row->tvs_X} + row->tvs_Width;
    g_auto.point = p;

    // Applies when Ctrl went down after the drag began; Ctrl held from the start has another
    // meaning further down. This tick then does no scrolling, even with the pointer inside the
    // row.
    if (CtrlHeld() && !(g_auto.flags & AUTOSCROLL_CTRL) && !storyboard) {
        const int64_t d = p.x < left ? left - p.x : (p.x > right ? p.x - right : 0);
        if (d > 0) {
            // Growth for each side. With the pointer 20 pixels outside a row 600 wide and a span
            // of 12000, it is 20 * 12000 * 1.5 / 600 = 600 samples.
            const int64_t grow =
                static_cast<int64_t>(static_cast<double>(d) * static_cast<double>(s) * 1.5 / w);
            StoreSpan(a, view, first->tvs_Start - grow, int64_t{first->tvs_End} + grow, 2);
        }
        return;
    }
    bool scrolled = false;
    if (!storyboard && !(g_auto.flags & AUTOSCROLL_CALLER_FLAG)) {
        const int32_t firstShown = a->pi_ViewFirstTrack[view];
        const int32_t lastShown = a->pi_ViewLastTrack[view];
        TrackViewState* top = GetTrackViewByIndex(a, firstShown);
        // The last shown track is exclusive, hence the -1.
        TrackViewState* bottom = GetTrackViewByIndex(a, lastShown - 1);
        int32_t beyond = 0;
        if (top && p.y < top[view].tvs_Y - 0)
            beyond = p.y - top[view].tvs_Y;
        else if (bottom && lastShown < TrackCount(a) && p.y > bottom[view].tvs_Y + bottom[view].tvs_Height)
            beyond = p.y - (bottom[view].tvs_Y + bottom[view].tvs_Height);
        // Ticks with the pointer inside add 0, so a partial distance is kept rather than lost.
        g_auto.accumulated += beyond;
        const int32_t rowHeight = std::max(row->tvs_Height, 1);
        // A track is scrolled once a full row height has built up. At 15 pixels beyond the edge
        // and a row height of 60 that takes four ticks; farther out it goes faster, but by at most
        // one track a tick.
        if (g_auto.accumulated <= -rowHeight || g_auto.accumulated >= rowHeight) {
            ShiftShownTracks(a, view, g_auto.accumulated < 0 ? -1 : 1);
            g_auto.accumulated = 0;
            scrolled = true;
        }
    }
    double x = 0.0;
    int64_t start = first->tvs_Start, end = first->tvs_End;
    int64_t moved = 0;
    if (p.x > right) {
        // Twice the overshoot as a fraction of the row's width: 30 pixels beyond a row of 600
        // moves the view by a tenth of its span per tick. The room left up to the arrangement's
        // end limits it.
        x = static_cast<double>(p.x - right) * 2.0 / w;
        moved = std::min<int64_t>(static_cast<int64_t>(x * static_cast<double>(s)), a->pi_Size - end);
        g_auto.point.x = static_cast<LONG>(right - 1);
    } else if (p.x < left) {
        x = -static_cast<double>(left - p.x) * 2.0 / w;
        moved = -std::min<int64_t>(static_cast<int64_t>(-x * static_cast<double>(s)), start);
        g_auto.point.x = static_cast<LONG>(left + 1);
    }
    // An end already past the arrangement makes the remaining room negative; this keeps the
    // resulting step back from taking start below 0.
    moved = std::max<int64_t>(moved, -start);
    const bool selecting = g_rulerHooks.isSelectingRange && g_rulerHooks.isSelectingRange(a);
    if (moved != 0) {
        start += moved;
        end += moved;
        scrolled = true;
        // The range's right edge travels with the view, so the selection goes on growing while the
        // pointer rests outside.
        if (selecting) {
            TRangeInfo& range = a->RangeInfo;
            range.ri_Right = static_cast<int32_t>(std::clamp<int64_t>(range.ri_Right + moved, 0, a->pi_Size));
            // With Shift or Ctrl held when the drag began, the left edge moves as well, so the
            // range is shifted instead of stretched, apart from clamping at the ends.
            if (g_auto.flags & (AUTOSCROLL_SHIFT | AUTOSCROLL_CTRL))
                range.ri_Left =
                    static_cast<int32_t>(std::clamp<int64_t>(range.ri_Left + moved, 0, a->pi_Size));
        }
    }
    if (!scrolled)
        return;
    if (storyboard) {
        // The clip list's own scrolling belongs to the storyboard; the span stands in for it.
        StoreSpan(a, view, start, end, 1);
        return;
    }
    // Stores without drawing. The shown tracks are read again here because the vertical step above
    // may just have changed them.
    SetViewSpan(a, view, static_cast<int32_t>(start), static_cast<int32_t>(end), a->pi_ViewFirstTrack[view],
                a->pi_ViewLastTrack[view], 0);
    // Replays a left-button move at the adjusted point, so that a ruler drag follows the scrolled
    // view. It is skipped while selecting, since the range was already moved above. The redraw
    // follows, so that it shows what the hook changed.
    if (!selecting && g_rulerHooks.rulerMouseMove)
        g_rulerHooks.rulerMouseMove(a, g_auto.point.x, g_auto.point.y,
                                    MK_LBUTTON | (ShiftHeld() ? MK_SHIFT : 0));
    RedrawChangedViews(a, 1, 1);
}

// --- Saved view states ---

void SaveViewState(ProjektInfo* arrangement, int32_t slot) {
    TrackViewState* first = arrangement ? FirstRowOfView(arrangement, 0) : nullptr;
    if (!first || slot < 0 || slot >= SAVED_VIEW_SLOTS)
        return;
    // The order of these seven numbers is known just here and in RestoreViewState, so change both
    // together. The view saved is view 0 of the first track.
    int32_t* s = GetArrangerViewLayout(arrangement)->avl_SavedViews[slot];
    s[0] = first->tvs_Start;
    s[1] = first->tvs_End;
    s[2] = first->tvs_ValueTop;
    s[3] = first->tvs_ValueBottom;
    s[4] = first->tvs_Extra;
    s[5] = arrangement->pi_ViewFirstTrack[0];
    s[6] = arrangement->pi_ViewLastTrack[0];
}

void RestoreViewState(ProjektInfo* arrangement, int32_t slot) {
    if (!arrangement || slot < 0 || slot >= SAVED_VIEW_SLOTS)
        return;
    const int32_t* s = GetArrangerViewLayout(arrangement)->avl_SavedViews[slot];
    // An empty or reversed span counts as nothing saved, and the view is left alone.
    if (s[0] >= s[1])
        return;
    // Reordered from the slot's layout, which begins with start and end, to that of
    // SetViewSpanRecord, which begins with the two value limits.
    const int32_t record[5] = {s[2], s[3], s[0], s[1], s[4]};
    // Every track receives the value range that was saved from the first one.
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        SetViewSpanRecord(&t->si_TrackViews[0], record);
    // Slot 0 alone brings back the shown tracks too, and enlarges the arrangement when the
    // restored span ends beyond it.
    if (slot == 0) {
        SetShownTracks(arrangement, 0, s[5], s[6]);
        if (TrackViewState* current = GetCurrentTrackView(arrangement))
            if (current->tvs_End > arrangement->pi_Size)
                SetArrangementSize(arrangement, current->tvs_End);
    }
}

// A mode outside the table has no attributes, which OnDrawModeChange treats as a mode without a
// saved view of its own.
uint32_t GetDrawModeLayoutAttributes(int32_t drawMode) {
    return drawMode >= 0 && drawMode < DRAWMODE_COUNT ? g_layoutAttributes[drawMode] : 0;
}

void SetDrawModeLayoutAttributes(int32_t drawMode, uint32_t attributes) {
    if (drawMode >= 0 && drawMode < DRAWMODE_COUNT)
        g_layoutAttributes[drawMode] = attributes;
}

// Call this while pi_DrawMode still holds the old mode: it is read here as the mode being left,
// and this function does not set the new one.
void OnDrawModeChange(ProjektInfo* arrangement, int32_t newDrawMode) {
    if (!arrangement)
        return;
    const bool s = IsStoryboardMode(arrangement->pi_DrawMode);
    const bool t = IsStoryboardMode(newDrawMode);
    const uint32_t current = GetDrawModeLayoutAttributes(arrangement->pi_DrawMode);
    const uint32_t next = GetDrawModeLayoutAttributes(newDrawMode);
    const bool b4 = current & DRAWMODE_LAYOUT_4, b2 = current & DRAWMODE_LAYOUT_2;
    const bool c4 = next & DRAWMODE_LAYOUT_4, c2 = next & DRAWMODE_LAYOUT_2;
    // Going into the storyboard from a plain mode saves the plain view in slot 1 and restores slot
    // 0. Coming back here saves the storyboard's view in slot 0 and restores slot 1, so each side
    // finds its own view again.
    if (s && !t) {
        SaveViewState(arrangement, 0);
        if (b4)
            RestoreViewState(arrangement, 1);
        return;
    }
    if (c4 && !b4) {
        SaveViewState(arrangement, 1);
        if (!s)
            RestoreViewState(arrangement, 0);
    } else if (c2 && !b2) {
        SaveViewState(arrangement, 2);
        if (!s)
            RestoreViewState(arrangement, 0);
        else if (b4)
            RestoreViewState(arrangement, 1);
    } else if (b4) {
        RestoreViewState(arrangement, 1);
    }
}

// The five numbers are passed in the member order of TrackViewSpan, so a change to that struct's
// order changes what a record means.
void SetViewSpanRecord(TrackViewState* tvs, const int32_t record[5]) {
    if (!tvs || !record)
        return;
    SetTrackViewSpan(tvs, TrackViewSpan{record[0], record[1], record[2], record[3], record[4]});
}

// --- View commands ---

void ZoomInView(ProjektInfo* arrangement, int redraw) {
    ZoomCurrent(arrangement, true, redraw);
}

void ZoomOutView(ProjektInfo* arrangement, int redraw) {
    ZoomCurrent(arrangement, false, redraw);
}

void ShowWholeArrangement(ProjektInfo* arrangement, int redraw) {
    if (arrangement)
        StoreSpan(arrangement, std::max(arrangement->pi_CurrentView, 0), 0, arrangement->pi_Size,
                  redraw ? 1 : -1);
}

// Moves the current view by a percentage of its own length; negative goes left. A span of 2000 at
// 50 percent moves by 1000, and the length is kept at the arrangement's ends.
void ScrollViewPage(ProjektInfo* arrangement, double percent) {
    TrackViewState* tvs = arrangement ? GetCurrentTrackView(arrangement) : nullptr;
    // NaN and infinity are turned away because converting them to an integer below would be
    // undefined.
    if (!tvs || !std::isfinite(percent))
        return;
    int64_t start = tvs->tvs_Start, end = tvs->tvs_End;
    const int64_t delta = static_cast<int64_t>(static_cast<double>(end - start) * percent / 100.0);
    ShiftInside(start, end, delta, arrangement->pi_Size);
    StoreSpan(arrangement, std::max(arrangement->pi_CurrentView, 0), start, end, 2);
}

void ScrollTracksUp(ProjektInfo* arrangement, int32_t rows, int32_t mode) {
    (void)mode;
    if (!arrangement)
        return;
    // The current view may be negative, so it is clamped before it indexes the view arrays. A row
    // count below 1 scrolls one row.
    const int32_t view = std::clamp(arrangement->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
    ShiftShownTracks(arrangement, view, -std::max(rows, 1));
    RedrawChangedViews(arrangement, 1, 1);
}

void ScrollTracksDown(ProjektInfo* arrangement, int32_t rows, int32_t mode) {
    (void)mode;
    if (!arrangement)
        return;
    const int32_t view = std::clamp(arrangement->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
    ShiftShownTracks(arrangement, view, std::max(rows, 1));
    RedrawChangedViews(arrangement, 1, 1);
}

// Stores the span and the shown tracks without drawing, so the caller has to redraw. On false
// nothing has been changed.
bool SetViewSpan(ProjektInfo* arrangement, int32_t view, int32_t start, int32_t end, int32_t firstTrack,
                 int32_t lastTrack, int lasso) {
    (void)lasso;
    if (!arrangement || view < 0 || view >= MAX_TRACK_VIEWS || start >= end || !FirstTrack(arrangement))
        return false;
    const int32_t count = TrackCount(arrangement);
    firstTrack = std::clamp(firstTrack, 0, count);
    // Limited from below by the already clamped first track, so the shown range cannot be
    // reversed.
    lastTrack = std::clamp(lastTrack, firstTrack, count);
    // Setting the tracks marks all rows of the view as pending, so it is skipped when the range
    // stays the same.
    if (firstTrack != arrangement->pi_ViewFirstTrack[view] ||
        lastTrack != arrangement->pi_ViewLastTrack[view])
        SetShownTracks(arrangement, view, firstTrack, lastTrack);
    StoreSpan(arrangement, view, start, end, -1);
    return true;
}

// Sets just the size: spans and shown tracks keep their values. A size of 0 is accepted, and a
// refused size leaves the old one in place.
bool SetArrangementSize(ProjektInfo* arrangement, int64_t size) {
    if (!arrangement || size < 0)
        return false;
    // Compared while still 64 bits wide, before the narrowing below could wrap an oversized value.
    if (size > MAX_ARRANGEMENT_SIZE) {
        ShowMessageByID(kSizeRefusedMessage, MB_OK);
        return false;
    }
    arrangement->pi_Size = static_cast<int32_t>(size);
    return true;
}

// The time in milliseconds that kMinimumViewSamples last: 100 samples at 48000 are about 2.08. The
// arrangement's own rate comes first, then the current one, and the divisor is at least 1.
double GetMinimumViewTime(ProjektInfo* arrangement, int32_t flag) {
    (void)flag;
    const int32_t rate =
        arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : GetCurrentSampleRate();
    return 1000.0 * kMinimumViewSamples / std::max(rate, 1);
}
