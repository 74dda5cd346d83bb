// Track views: pixel mapping, hit tests, visible spans, the cursor line and the redraw of rows.
#include "model/TrackViews.h"

#include "RuViCore/NumericHelpers.h"
#include "core/ServiceSeams.h"
#include "model/ModelWalk.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace modelwalk;

namespace {

// Lower limit ZoomViewAround puts on a requested span, so the 0 that g_rulerZoomSpan starts with
// asks for 2 samples and not for an empty view.
constexpr int32_t kMinimumSpan = 2;

// One value for all arrangements. It stays until the next SetRulerZoomSpan, so each
// ZoomCurrentViewTo in between zooms to the same length.
std::atomic<int32_t> g_rulerZoomSpan{0};

// The mappings below calculate in 64 bits and narrow here: 3000000000 becomes 2147483647 and does
// not wrap to a negative pixel or position.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
int32_t Saturate(double v) {
    // NaN is the one value unequal to itself. It would pass through clamp unchanged, and casting
    // it to an integer is undefined.
    if (!(v == v))
        return 0;
    // Drops the fraction towards zero, so 7.9 gives 7 and -7.9 gives -7; a caller that wants
    // rounding adds its 0.5 first. Both limits are exact as doubles, which keeps the cast in
    // range.
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// tvs_Extra has no saved counterpart here. A change of that word alone reaches NeedsRedraw only
// through TVS_SPAN_CHANGED.
bool SpanDiffersFromSaved(const TrackViewState& tvs) {
    return tvs.tvs_ValueTop != tvs.tvs_SavedValueTop || tvs.tvs_ValueBottom != tvs.tvs_SavedValueBottom ||
           tvs.tvs_Start != tvs.tvs_SavedStart || tvs.tvs_End != tvs.tvs_SavedEnd;
}

// Compares with the last committed drawing, so it has to be asked before CommitDrawnSpan copies
// the current values over the saved ones.
bool ValueRangeChanged(const TrackViewState& tvs) {
    return tvs.tvs_ValueTop != tvs.tvs_SavedValueTop || tvs.tvs_ValueBottom != tvs.tvs_SavedValueBottom;
}

bool TimeSpanChanged(const TrackViewState& tvs) {
    return tvs.tvs_Start != tvs.tvs_SavedStart || tvs.tvs_End != tvs.tvs_SavedEnd;
}

// Both edges belong to the row: with tvs_X 10 and a width of 100, x from 10 to 110 is inside. The
// sums are 64-bit so that a row near the integer limit does not wrap.
bool Inside(const TrackViewState& tvs, int32_t x, int32_t y) {
    return x >= tvs.tvs_X && static_cast<int64_t>(x) <= static_cast<int64_t>(tvs.tvs_X) + tvs.tvs_Width &&
           y >= tvs.tvs_Y && static_cast<int64_t>(y) <= static_cast<int64_t>(tvs.tvs_Y) + tvs.tvs_Height;
}

// The rows of a view: tracks from its first shown track to before its last, with a height.
template <typename Visit> void ForShownRows(ProjektInfo* arrangement, int32_t view, Visit visit) {
    const int32_t first = arrangement->pi_ViewFirstTrack[view];
    const int32_t last = arrangement->pi_ViewLastTrack[view];
    int32_t index = 0;
    // Marks the first row that has a height, which need not be the track at pi_ViewFirstTrack. It
    // is cleared only after a visit, so collapsed tracks do not use it up.
    bool firstRow = true;
    for (SampleInfo* t = FirstTrack(arrangement); t && index < last; t = NextTrack(t), ++index) {
        // The index counts the tracks before the view as well, because both limits are positions
        // in the whole track list: 2 and 5 visit tracks 2, 3 and 4.
        if (index < first)
            continue;
        TrackViewState& tvs = t->si_TrackViews[view];
        if (tvs.tvs_Height <= 0)
            continue;
        visit(t, tvs, firstRow);
        firstRow = false;
    }
}

// Keeps the loops over views within the MAX_TRACK_VIEWS blocks of a track, and gives at least one
// view when the stored count is 0 or negative.
int32_t ViewCount(const ProjektInfo* arrangement) {
    return std::clamp(arrangement->pi_ViewCount, 1, MAX_TRACK_VIEWS);
}

} // namespace

namespace {
// A null member means the even mapping for that direction. The two members are tested separately,
// so one can be set without the other.
RowPixelHooks g_rowMapping{}; // set at start-up
} // namespace

void SetRowPixelHooks(const RowPixelHooks* mapping) {
    NoteServiceSeam("SetRowPixelHooks", mapping != nullptr);
    // The table is copied, so the caller's structure need not outlive the call.
    g_rowMapping = mapping ? *mapping : RowPixelHooks{};
    NoteServiceTable("SetRowPixelHooks", &g_rowMapping);
}

int32_t PositionToViewXClamped(const TrackViewState* tvs, int32_t position) {
    if (!tvs)
        return 0;
    // The hook's pixel is clamped too, so callers get a value between the row's edges whichever
    // mapping answers.
    if (int64_t x = 0; g_rowMapping.positionToX && g_rowMapping.positionToX(tvs, position, &x))
        return Saturate(std::clamp<int64_t>(x, tvs->tvs_X, int64_t{tvs->tvs_X} + tvs->tvs_Width));
    // This test and the next also keep the division below sound: with an empty or reversed span
    // each position returns at one of them, so the span used there is above 0.
    if (position <= tvs->tvs_Start)
        return tvs->tvs_X;
    if (position > tvs->tvs_End)
        return Saturate(static_cast<int64_t>(tvs->tvs_X) + tvs->tvs_Width);
    const double span = static_cast<double>(tvs->tvs_End) - tvs->tvs_Start;
    // The 0.5 turns the truncation in Saturate into rounding. With tvs_X 100, width 200 and span 0
    // to 1000, position 333 gives 100 + 66.6 + 0.5 = 167.1, hence 167.
    return Saturate(tvs->tvs_X + (static_cast<double>(position) - tvs->tvs_Start) * tvs->tvs_Width / span +
                    0.5);
}

int32_t PositionToViewXRounded(const TrackViewState* tvs, double position) {
    // A position left of the row can also map to pixel -1, so the result alone does not prove
    // failure; IsNearInPixels therefore tests the row itself first.
    if (!tvs || tvs->tvs_Width < 1 || tvs->tvs_End == tvs->tvs_Start)
        return -1;
    if (int64_t x = 0; g_rowMapping.positionToX && g_rowMapping.positionToX(tvs, position, &x))
        return Saturate(x);
    const double span = static_cast<double>(tvs->tvs_End) - tvs->tvs_Start;
    // Positions outside the span run on past the edges and are not clamped: with tvs_X 0, width
    // 100 and span 0 to 1000, position 1500 gives 150.
    const int64_t x = static_cast<int64_t>(tvs->tvs_X) +
                      RoundToInt((position - tvs->tvs_Start) / span * tvs->tvs_Width, 0.5);
    return Saturate(x);
}

int32_t ViewXToPosition(const TrackViewState* tvs, int32_t x) {
    if (!tvs || tvs->tvs_Width <= 0)
        return 0;
    if (int64_t p = 0; g_rowMapping.xToPosition && g_rowMapping.xToPosition(tvs, x, &p))
        return p < 0 ? 0 : Saturate(p);
    const int64_t span = static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start;
    // Multiplies before dividing, since the integer quotient of span and width would lose the
    // fraction. With tvs_X 10, width 100 and span 0 to 1000, x 60 gives 1000 * 50 / 100 = 500. An
    // x beyond the right edge gives a position after tvs_End.
    const int64_t p = tvs->tvs_Start + span * (static_cast<int64_t>(x) - tvs->tvs_X) / tvs->tvs_Width;
    return p < 0 ? 0 : Saturate(p);
}

int32_t LengthToPixels(const TrackViewState* tvs, int32_t length) {
    if (!tvs)
        return 0;
    const int64_t span = static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start;
    if (span == 0)
        return 0;
    // Truncates, so a short length can come out as 0 pixels: 9 samples at width 100 and span 1000.
    // A negative length gives a negative or zero width on a forward span.
    return Saturate(static_cast<int64_t>(tvs->tvs_Width) * length / span);
}

int32_t PixelsToLength(const TrackViewState* tvs, int32_t pixels) {
    if (!tvs || tvs->tvs_Width == 0)
        return 0;
    const int64_t span = static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start;
    // An empty span needs no test here, as it is only multiplied and gives 0.
    return Saturate(span * pixels / tvs->tvs_Width);
}

int32_t ViewYToValue(const TrackViewState* tvs, int32_t y) {
    if (!tvs)
        return 0;
    if (tvs->tvs_Height == 0)
        return tvs->tvs_ValueTop;
    // Values grow upwards while y grows downwards, hence the subtraction. With top 100, bottom
    // -100, tvs_Y 0 and height 50, y 25 gives 100 - 200 * 25 / 50 = 0. A y outside the row gives a
    // value outside the range.
    const int64_t range = static_cast<int64_t>(tvs->tvs_ValueTop) - tvs->tvs_ValueBottom;
    return Saturate(tvs->tvs_ValueTop - range * (static_cast<int64_t>(y) - tvs->tvs_Y) / tvs->tvs_Height);
}

int32_t ValueToViewY(const TrackViewState* tvs, int32_t value) {
    if (!tvs)
        return 0;
    if (tvs->tvs_ValueTop == tvs->tvs_ValueBottom)
        return tvs->tvs_ValueBottom;
    // Values outside the range stick to the row's lower or upper edge. What passes both tests lies
    // between bottom and top, so the divisor below is positive.
    if (value < tvs->tvs_ValueBottom)
        return Saturate(static_cast<int64_t>(tvs->tvs_Y) + tvs->tvs_Height);
    if (value > tvs->tvs_ValueTop)
        return tvs->tvs_Y;
    const int64_t range = static_cast<int64_t>(tvs->tvs_ValueTop) - tvs->tvs_ValueBottom;
    return Saturate(tvs->tvs_Y + (static_cast<int64_t>(tvs->tvs_ValueTop) - value) * tvs->tvs_Height / range);
}

bool IsNearInPixels(double a, double b, const TrackViewState* tvs) {
    // A row without width maps every position to the same pixel; nothing is near there.
    if (!tvs || tvs->tvs_Height < 1 || tvs->tvs_Width < 1 || tvs->tvs_End == tvs->tvs_Start)
        return false;
    // Held in 64 bits because the difference of two saturated pixels may not fit in 32. Pixels 9
    // apart are near, 10 apart are not.
    const int64_t xa = PositionToViewXRounded(tvs, a);
    const int64_t xb = PositionToViewXRounded(tvs, b);
    return std::llabs(xa - xb) < NEAR_PIXELS;
}

int32_t DistanceToViewRect(const TrackViewState* tvs, int32_t x, int32_t y) {
    if (!tvs)
        return DISTANCE_NONE;
    const int64_t left = tvs->tvs_X, right = left + tvs->tvs_Width;
    const int64_t top = tvs->tvs_Y, bottom = top + tvs->tvs_Height;
    // Each axis counts only the part outside the row, 0 between the edges. Beside or above the row
    // the sum is the exact distance; off a corner, 3 and 4 give 5.
    const int64_t dx = x < left ? left - x : (x > right ? x - right : 0);
    const int64_t dy = y < top ? top - y : (y > bottom ? y - bottom : 0);
    if (dx == 0 || dy == 0)
        return Saturate(dx + dy);
    return Saturate(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

TrackViewState* HitTestTrackView(ProjektInfo* arrangement, int32_t x, int32_t y, SampleInfo** track) {
    // Cleared before the search, so the caller does not keep an old track when nothing is hit.
    if (track)
        *track = nullptr;
    if (!arrangement)
        return nullptr;
    for (int32_t view = 0; view < ViewCount(arrangement); ++view) {
        const int32_t first = arrangement->pi_ViewFirstTrack[view];
        const int32_t last = arrangement->pi_ViewLastTrack[view];
        int32_t index = 0;
        // ForShownRows cannot stop early, so this walk is its own and returns at the first hit.
        // Where two rows share an edge, the earlier track in the list wins.
        for (SampleInfo* t = FirstTrack(arrangement); t && index < last; t = NextTrack(t), ++index) {
            if (index < first || !Inside(t->si_TrackViews[view], x, y))
                continue;
            if (track)
                *track = t;
            return &t->si_TrackViews[view];
        }
    }
    return nullptr;
}

void SetCurrentViewOfTracks(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    // Goes over all MAX_TRACK_VIEWS blocks, not just the views in use, so a block of a closed view
    // loses its mark as well.
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        for (int32_t view = 0; view < MAX_TRACK_VIEWS; ++view)
            t->si_TrackViews[view].tvs_IsCurrent = view == arrangement->pi_CurrentView ? 1 : 0;
}

void SetTrackViewSpan(TrackViewState* tvs, const TrackViewSpan& span) {
    if (!tvs)
        return;
    // Compared before the fields are overwritten. The flag is only ever set here and stays until
    // CommitDrawnSpan, so a span moved away and back before a redraw still gets its row drawn.
    const bool changed = tvs->tvs_ValueTop != span.tvsp_ValueTop ||
                         tvs->tvs_ValueBottom != span.tvsp_ValueBottom || tvs->tvs_Start != span.tvsp_Start ||
                         tvs->tvs_End != span.tvsp_End || tvs->tvs_Extra != span.tvsp_Extra;
    tvs->tvs_ValueTop = span.tvsp_ValueTop;
    tvs->tvs_ValueBottom = span.tvsp_ValueBottom;
    tvs->tvs_Start = span.tvsp_Start;
    tvs->tvs_End = span.tvsp_End;
    tvs->tvs_Extra = span.tvsp_Extra;
    if (changed)
        tvs->tvs_Flags |= TVS_SPAN_CHANGED;
}

void ResetArrangementViews(ProjektInfo* a) {
    SampleInfo* first = a ? modelwalk::FirstTrack(a) : nullptr;
    if (!first)
        return;
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 0;
    const TrackViewState& top = first->si_TrackViews[0];
    a->RangeInfo.ri_ViewWords[0] = top.tvs_ValueTop / 2;
    a->RangeInfo.ri_ViewWords[1] = top.tvs_ValueBottom / 2;
    // Each view gets its own entry taken from the first track, so the views may keep different
    // value ranges while they share the time span 0 to pi_Size.
    TrackViewSpan spans[MAX_TRACK_VIEWS];
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        const TrackViewState& f = first->si_TrackViews[v];
        spans[v] = TrackViewSpan{f.tvs_ValueTop, f.tvs_ValueBottom, 0, a->pi_Size, f.tvs_Extra};
    }
    // Includes the first track. Only blocks whose values differ are flagged, and nothing is drawn
    // here; that is left to a later RedrawChangedViews.
    for (SampleInfo* t = first; t; t = modelwalk::NextTrack(t))
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v)
            SetTrackViewSpan(&t->si_TrackViews[v], spans[v]);
}

TrackViewSpan GetTrackViewSpan(const TrackViewState* tvs) {
    if (!tvs)
        return TrackViewSpan{};
    return TrackViewSpan{tvs->tvs_ValueTop, tvs->tvs_ValueBottom, tvs->tvs_Start, tvs->tvs_End,
                         tvs->tvs_Extra};
}

void SyncViewSpan(ProjektInfo* arrangement, int32_t view) {
    if (!arrangement || view < 0 || view >= MAX_TRACK_VIEWS)
        return;
    SampleInfo* first = FirstTrack(arrangement);
    if (!first)
        return;
    const TrackViewSpan span = GetTrackViewSpan(&first->si_TrackViews[view]);
    // Starts after the first track, which is the source. Rows that already have the span are not
    // flagged, so they cost no redraw.
    for (SampleInfo* t = NextTrack(first); t; t = NextTrack(t))
        SetTrackViewSpan(&t->si_TrackViews[view], span);
}

bool NeedsRedraw(const TrackViewState* tvs, int32_t mode) {
    if (!tvs)
        return false;
    // TVS_DRAW_AGAIN counts only for modes 0 and 1: a row drawn with mode 2 is not drawn again by
    // further mode 2 passes unless something else changed, but the next mode 1 pass picks it up.
    return SpanDiffersFromSaved(*tvs) || (tvs->tvs_Flags & TVS_SPAN_CHANGED) ||
           ((tvs->tvs_Flags & TVS_DRAW_AGAIN) && (mode == 0 || mode == 1)) || tvs->tvs_Pending;
}

void CommitDrawnSpan(TrackViewState* tvs, int32_t mode) {
    if (!tvs)
        return;
    tvs->tvs_SavedValueTop = tvs->tvs_ValueTop;
    tvs->tvs_SavedValueBottom = tvs->tvs_ValueBottom;
    tvs->tvs_SavedStart = tvs->tvs_Start;
    tvs->tvs_SavedEnd = tvs->tvs_End;
    tvs->tvs_Flags &= ~TVS_SPAN_CHANGED;
    // A mode 2 drawing leaves a request for another pass; drawing with a different mode settles
    // it.
    if (mode == 2)
        tvs->tvs_Flags |= TVS_DRAW_AGAIN;
    else
        tvs->tvs_Flags &= ~TVS_DRAW_AGAIN;
    tvs->tvs_Pending = 0;
}

void ZoomViewAround(ProjektInfo* arrangement, TrackViewState* tvs, int32_t span, int32_t anchor) {
    if (!arrangement || !tvs)
        return;
    const int64_t s = std::max(span, kMinimumSpan);
    const int64_t start = tvs->tvs_Start, end = tvs->tvs_End;
    int64_t newStart;
    // Without a usable anchor the new span is centred on ri_Left if that, or the other end of a
    // marked range, is in view, otherwise on the middle of the old span.
    if (anchor < 0 || anchor < start || anchor > end) {
        const int64_t cursor = arrangement->RangeInfo.ri_Left;
        const int64_t rangeEnd = arrangement->RangeInfo.ri_Right;
        const bool marked = rangeEnd != cursor;
        const bool visible =
            (cursor >= start && cursor <= end) || (marked && rangeEnd >= start && rangeEnd <= end);
        const int64_t centre = visible ? cursor : start + (end - start) / 2;
        newStart = centre - s / 2;
    } else {
        // Keeps the anchor at the same relative place in the view. From 1000 to 2000 with anchor
        // 1250 and span 400, r is 0.25 and the new span is 1150 to 1550. An empty old span has no
        // such place, so 0.5 is taken.
        const double r =
            end == start ? 0.5 : static_cast<double>(anchor - start) / static_cast<double>(end - start);
        newStart = anchor - RoundToInt64(r * static_cast<double>(s), 0.5);
    }
    int64_t newEnd = newStart + s;
    const int64_t size = arrangement->pi_Size;
    // The right limit comes first because shifting back can push the start below 0, which the next
    // test catches. With size 1000, 800 to 1200 becomes 600 to 1000; a span of 1500 ends as 0 to
    // 1000.
    if (newEnd > size) {
        newStart -= newEnd - size;
        newEnd = size;
    }
    if (newStart < 0) {
        newStart = 0;
        newEnd = std::min(size, s);
    }
    // Starts from the current span so that the value range and tvsp_Extra stay; only the time
    // limits change.
    TrackViewSpan next = GetTrackViewSpan(tvs);
    next.tvsp_Start = Saturate(newStart);
    next.tvsp_End = Saturate(newEnd);
    SetTrackViewSpan(tvs, next);
}

void SetRulerZoomSpan(int32_t span) {
    g_rulerZoomSpan = span;
}
int32_t GetRulerZoomSpan() {
    return g_rulerZoomSpan;
}

void ZoomCurrentViewTo(ProjektInfo* arrangement, int32_t anchor) {
    TrackViewState* tvs = GetCurrentTrackView(arrangement);
    if (!tvs)
        return;
    ZoomViewAround(arrangement, tvs, GetRulerZoomSpan(), anchor);
    // Has to come before the redraw: with mode 1 only rows marked as changed are drawn, and this
    // spreads the span to the other tracks. A negative pi_CurrentView counts as view 0.
    SyncViewSpan(arrangement, std::max(arrangement->pi_CurrentView, 0));
    RedrawChangedViews(arrangement, 1, 1);
}

void MoveCursorLine(ProjektInfo* arrangement, int32_t newPosition, int32_t oldPosition) {
    if (!arrangement || GetFindBpmWindow() || IsBeatEditorBusy())
        return;
    for (int32_t view = 0; view < ViewCount(arrangement); ++view) {
        HDC dc = GetViewDC(arrangement, view);
        if (!dc)
            continue;
        ForShownRows(arrangement, view, [&](SampleInfo* t, TrackViewState& tvs, bool) {
            // Erase first, then draw. If both positions fall on the same pixel, the other order
            // would wipe out the new line.
            DrawCursorLine(dc, arrangement, t, &tvs, oldPosition, 1, arrangement->pi_CurrentCursor);
            DrawCursorLine(dc, arrangement, t, &tvs, newPosition, 0, arrangement->pi_CurrentCursor);
        });
        ReleaseViewDC(arrangement, view, dc);
    }
}

bool RedrawChangedViews(ProjektInfo* arrangement, int withMarks, int32_t mode) {
    if (!arrangement)
        return false;
    bool drawn = false;
    for (int32_t view = 0; view < ViewCount(arrangement); ++view) {
        HDC dc = GetViewDC(arrangement, view);
        if (!dc)
            continue;
        ForShownRows(arrangement, view, [&](SampleInfo* t, TrackViewState& tvs, bool firstRow) {
            // Mode 0 draws each shown row; other modes skip rows whose span, flags and tvs_Pending
            // ask for nothing.
            if (mode != 0 && !NeedsRedraw(&tvs, mode))
                return;
            // Kept in a variable because it is needed twice, and read before CommitDrawnSpan makes
            // the saved values equal to the current ones.
            const bool valuesChanged = ValueRangeChanged(tvs);
            if (valuesChanged)
                InvalidateTrackViews(t, view);
            // The scroll thumbs belong to the view, not to a row, so they are drawn once, with its
            // first row that has a height.
            if (firstRow && withMarks) {
                if (valuesChanged)
                    DrawViewScrollThumb(dc, arrangement, t, &tvs, SCROLL_THUMB_VERTICAL);
                if (TimeSpanChanged(tvs))
                    DrawViewScrollThumb(dc, arrangement, t, &tvs, SCROLL_THUMB_HORIZONTAL);
            }
            DrawOneCompleteView(dc, arrangement, t, &tvs, firstRow ? 1 : 0, mode);
            // Drawn after the row, which would otherwise paint over the line.
            DrawCursorLine(dc, arrangement, t, &tvs, arrangement->RangeInfo.ri_Left, 0,
                           arrangement->pi_CurrentCursor);
            // Last step of a row: from here on the span counts as drawn, and the tests for changes
            // above would find nothing.
            CommitDrawnSpan(&tvs, mode);
            drawn = true;
        });
        ReleaseViewDC(arrangement, view, dc);
    }
    return drawn;
}
