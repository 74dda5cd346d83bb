/*
 * Plots curves over a grid and lets the mouse draw, erase, zoom and pan. An array is turned into
 * one height per pixel column by ExchangeCurveArray, and the columns are what DrawCurves paints
 * and what pen strokes change; the same function writes a stroke back to the array. Notify joins
 * the halves: it runs the exchange on the array given to SetDataAndRanges, or messages the parent
 * if there is none. LayoutPlot must size the plot and columns first, and both conversions depend
 * on the axes' range and view. Mouse handlers pass through PressAction, DragAction and
 * ReleaseAction, which share m_step as the area to repaint.
 */
#include "DspNew/dialogs/WR_Freehand.h"

#include "core/ProgramPaths.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Exact comparison works because markers are stored as the constants themselves: the exchange
// keeps them out of the offset, scale and decibel arithmetic, which would change their value.
bool IsMarker(float v) {
    return v == WR_Freehand::kLockedMarker || v == WR_Freehand::kErasedMarker;
}

} // namespace

BEGIN_MESSAGE_MAP(WR_Freehand, CWnd)
ON_WM_PAINT()
ON_WM_SETCURSOR()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WR_Freehand::kWheelMessage, &WR_Freehand::OnPrivateWheel)
ON_WM_DESTROY()
END_MESSAGE_MAP()

WR_Freehand::~WR_Freehand() {
    // The cursor clip belongs to the whole desktop, not to this window, so it has to be lifted
    // even if the object dies during a drag.
    Confine(false);
}

// Always returns true, also for a null array; SetDataAndRanges is the call that reports that case.
bool WR_Freehand::Setup(float* array, int32_t length, float x1, float x2, float y1, float y2,
                        COLORREF background) {
    SetBackground(background);
    SetDataAndRanges(array, length, x1, x2, y1, y2);
    return true;
}

bool WR_Freehand::SetBackground(COLORREF colour) {
    m_background = colour;
    return true;
}

// Keeps the pointer, not a copy, so the array must outlive its use here or be replaced by another
// call. With null the ranges and view are still set, false is returned, and later notifications go
// to the parent window.
bool WR_Freehand::SetDataAndRanges(float* array, int32_t length, float x1, float x2, float y1, float y2) {
    m_external = array;
    m_externalLength = length;
    m_axes[0].zoom = m_axes[1].zoom = 1;
    // The order matters: SetView notifies at once, and with an array in place that runs the
    // exchange, which reads the pointer, the length and the ranges set just above.
    SetRanges(x1, x2, y1, y2);
    SetView(x1, x2, y1, y2);
    return array != nullptr;
}

// The ends may come in either order. Storing them sorted is what lets the later std::clamp calls
// use rangeMin and rangeMax as bounds.
void WR_Freehand::SetRanges(float x1, float x2, float y1, float y2) {
    m_axes[0].rangeMin = std::min(x1, x2);
    m_axes[0].rangeMax = std::max(x1, x2);
    m_axes[1].rangeMin = std::min(y1, y2);
    m_axes[1].rangeMax = std::max(y1, y2);
}

// Sets both views directly, without limiting them to the range and without touching zoom or
// scroll, unlike SetViewAxis. Each curve in use is then asked for again, since its columns belong
// to the old view.
void WR_Freehand::SetView(float x1, float x2, float y1, float y2) {
    m_axes[0].viewMin = std::min(x1, x2);
    m_axes[0].viewMax = std::max(x1, x2);
    m_axes[1].viewMin = std::min(y1, y2);
    m_axes[1].viewMax = std::max(y1, y2);
    for (int32_t i = 0; i < m_curvesInUse; ++i)
        Notify(i, kShow, false);
}

// Stores the look of a curve and nothing more: the curve is not drawn until Prepared has counted
// it in m_curvesInUse. A null name becomes empty, which DrawLegend skips.
bool WR_Freehand::SetCurve(int32_t index, int32_t width, COLORREF colour, float scale, const char* first,
                           const char* second) {
    if (index < 0 || index >= kCurves)
        return false;
    Curve& c = m_curves[index];
    c.width = width;
    c.colour = colour;
    c.scale = scale;
    c.first = first ? first : "";
    c.second = second ? second : "";
    return true;
}

int32_t WR_Freehand::SetAxis(int32_t axis, int32_t minLines, int32_t maxLines, COLORREF line, COLORREF zero,
                             int32_t scale) {
    // An axis number outside 0 and 1 is brought to the nearer of them, so -1 sets axis 0, but the
    // return value is the number as passed.
    Axis& a = m_axes[std::clamp(axis, 0, 1)];
    a.minLines = minLines;
    a.maxLines = maxLines;
    // DrawGrid leaves out an axis whose gridStep is 0, so a nonzero start is needed before the
    // automatic step can replace it.
    a.gridStep = 1.0f;
    a.autoStep = 1;
    a.label = a.line = line;
    a.zeroLabel = a.zeroLine = zero;
    a.scale = scale;
    return axis;
}

// Lays the plot out again and has every curve in use resent. The second half is required, because
// LayoutPlot resets the columns to their defaults.
bool WR_Freehand::Refresh(bool fillFirst) {
    if (!GetSafeHwnd())
        return false;
    if (fillFirst) {
        CClientDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, m_background);
    }
    LayoutPlot();
    // Sent rather than posted, so a parent that supplies the data has handled each message before
    // this returns.
    for (int32_t i = 0; i < m_curvesInUse; ++i)
        Notify(i, kShow, true);
    return true;
}

void WR_Freehand::SetLabelStrips(int32_t left, int32_t bottom, int32_t right, int32_t top) {
    m_strips[kLeft].width = left;
    m_strips[kBottom].width = bottom;
    m_strips[kRight].width = right;
    m_strips[kTop].width = top;
}

// Cuts the label strips off the client area and gives every curve one column per remaining pixel.
// With a client width of 400 and a left strip of 30, the plot runs from 30 to 401 and has 371
// columns. Without a window the last m_client is used. Returns whether curve 0 has columns.
bool WR_Freehand::LayoutPlot() {
    if (GetSafeHwnd())
        GetClientRect(&m_client);
    m_plot = m_client;
    m_plot.right += 1;
    m_plot.bottom += 1;
    // Each strip takes its width off the plot, in the order left, right, bottom, top.
    for (Strip s : {kLeft, kRight, kBottom, kTop}) {
        LabelStrip& strip = m_strips[s];
        if (strip.width <= 0) {
            strip.rect.SetRectEmpty();
            continue;
        }
        strip.rect = m_plot;
        switch (s) {
        case kLeft:
            m_plot.left += strip.width;
            strip.rect.right = m_plot.left;
            break;
        case kRight:
            m_plot.right -= strip.width;
            strip.rect.left = m_plot.right + 1;
            break;
        case kBottom:
            m_plot.bottom -= strip.width;
            strip.rect.top = m_plot.bottom + 1;
            break;
        case kTop:
            m_plot.top += strip.width;
            strip.rect.bottom = m_plot.top;
            break;
        }
    }
    // The bottom strip was cut from a plot already narrowed on the left. Stretching it under the
    // left strip gives room to labels centred on lines near the left edge, which DrawGrid would
    // otherwise drop for starting before the strip.
    if (m_strips[kBottom].width > 0 && m_strips[kLeft].width > 0)
        m_strips[kBottom].rect.left = m_strips[kLeft].rect.left;
    if (m_strips[kTop].width > 0 && m_strips[kRight].width > 0)
        m_strips[kTop].rect.left = m_strips[kLeft].rect.left;
    const int32_t columns = m_plot.right - m_plot.left;
    // When the strips leave no room, the old columns and their count stay as they were. Otherwise
    // assign resets heights and flags of all curves together, so every column vector has
    // m_columnCount entries.
    if (columns >= 1 && m_plot.bottom > m_plot.top) {
        for (Curve& c : m_curves)
            c.columns.assign(size_t(columns), Column{});
        m_columnCount = columns;
    }
    return !m_curves[0].columns.empty();
}

// Maps a value to a client y, growing downward. For a plot from 0 to 200 and a view of 0 to 10 a
// unit is 20 pixels, so 2.5 lands on 150. The view must have a nonzero height; Prepared checks
// this for the exchange.
float WR_Freehand::PixelOf(float v) const {
    const Axis& y = m_axes[1];
    const float p = float(m_plot.bottom - m_plot.top) / (y.viewMax - y.viewMin);
    return float(m_plot.bottom) - (v - y.viewMin) * p;
}

// The inverse of PixelOf: in the same example pixel 150 gives 50 / 20 + 0 = 2.5.
float WR_Freehand::ValueOf(float py) const {
    const Axis& y = m_axes[1];
    const float p = float(m_plot.bottom - m_plot.top) / (y.viewMax - y.viewMin);
    return (float(m_plot.bottom) - py) / p + y.viewMin;
}

// Checks that an exchange is possible and works out which elements are visible. For a range of 0
// to 10, a view of 2 to 4 and 101 elements, i0 is 20 and i1 is 40; with 201 columns k is 10
// columns per element.
bool WR_Freehand::Prepared(int32_t index, const float* array, int32_t length, Visible* v) {
    if (index < 0 || index >= kCurves)
        return false;
    if (m_curves[index].columns.empty())
        LayoutPlot();
    // Done before the array is checked, so a curve counts as in use, and will be asked for again,
    // even when this array is refused.
    m_curvesInUse = std::max(m_curvesInUse, index + 1);
    const Axis& x = m_axes[0];
    const Axis& y = m_axes[1];
    if (!array || length <= 0 || m_curves[index].columns.empty() || !(x.rangeMax > x.rangeMin) ||
        !(y.viewMax > y.viewMin))
        return false;
    const double span = double(x.rangeMax) - x.rangeMin;
    // The clamp keeps both indices inside the array when the view reaches beyond the range.
    v->i0 = std::clamp(int32_t(std::trunc((x.viewMin - x.rangeMin) * (length - 1) / span)), 0, length - 1);
    v->i1 = std::clamp(int32_t(std::trunc((x.viewMax - x.rangeMin) * (length - 1) / span)), 0, length - 1);
    // One visible index fills the first column only.
    v->k = v->i1 > v->i0 ? double(m_columnCount - 1) / (v->i1 - v->i0) : 0.0;
    return true;
}

int32_t WR_Freehand::ColumnOfIndex(int32_t i, int32_t n, const Visible& v) const {
    // The logarithmic scale ignores the view and spreads eight octaves over the width. With
    // m_plot.right at 800, an element at half the length lands on 700, one at a quarter on 600,
    // and one at 1/256 on 0; lower ones are held at column 0.
    if (m_axes[0].scale == 1) {
        if (i <= 0)
            return 0;
        const double c = std::floor(m_plot.right * (std::log2(double(i) / n) / 8.0 + 1.0));
        return int32_t(std::clamp(c, 0.0, double(m_columnCount - 1)));
    }
    // Can give the same column for several elements, or skip columns, depending on k; both
    // directions of the exchange have to deal with that.
    return int32_t(std::lround((i - v.i0) * v.k));
}

// Moves data between an array and a curve's columns. Types 2 and 34 load the columns from the
// array, 1 writes the columns to the array, and 4 fills the array with the curve's offset. After 1
// and 4 the function calls itself with type 2, so the picture shows what the array now holds.
// Other types record the length and do nothing else.
void WR_Freehand::ExchangeCurveArray(int32_t index, int32_t type, float* array, int32_t length) {
    Visible v{};
    if (type != 1 && type != 2 && type != 34 && type != 4) {
        m_dataPoints = length;
        return;
    }
    if (!Prepared(index, array, length, &v))
        return;
    // DrawGrid needs this count to place its x lines on the same elements as the curve.
    m_dataPoints = length;
    Curve& curve = m_curves[index];
    const bool dB = m_axes[1].scale == 1;
    if (type == 2 || type == 34) {
        // A waiting offset goes into the whole array, not just the visible part, and is then moved
        // to offsetApplied. Clearing it is what stops the next load from adding it again.
        if (curve.offsetPending != 0.0f) {
            for (int32_t i = 0; i < length; ++i)
                if (!IsMarker(array[i]))
                    array[i] += curve.offsetPending;
            curve.offsetApplied += curve.offsetPending;
            curve.offsetPending = 0.0f;
        }
        int32_t last = -1;
        float lastY = 0.0f;
        for (int32_t i = v.i0; i <= v.i1; ++i) {
            const int32_t c = ColumnOfIndex(i, length, v);
            // When several elements share a column the first one sets its height; the rest are
            // passed over.
            if (c < 0 || c >= m_columnCount || c <= last)
                continue;
            float value = array[i];
            const bool marker = IsMarker(value);
            if (!marker) {
                if (std::fabs(curve.scale - 1.0f) > 1e-6f)
                    value *= curve.scale;
                // On a decibel axis the array holds plain factors: 10 becomes 20 dB. Zero and
                // negative values have no logarithm and are shown at -100.
                if (dB)
                    value = value > 0.0f ? 20.0f * std::log10(value) : -100.0f;
            }
            // A marker is stored in the column as it is, not as a pixel height, so that DrawCurves
            // can recognise it and leave a gap.
            const float y = marker ? value : PixelOf(value);
            // Fills the columns skipped since the last element. With heights 100 at column 4 and
            // 120 at column 8, columns 5 to 7 get 105, 110 and 115. Next to a marker, or before
            // the first element, they take the new element's height or marker instead.
            for (int32_t s = last + 1; s < c; ++s) {
                const bool between = last >= 0 && !marker && !IsMarker(lastY);
                curve.columns[size_t(s)].y =
                    between ? lastY + (y - lastY) * float(s - last) / float(c - last) : y;
            }
            curve.columns[size_t(c)].y = y;
            last = c;
            lastY = y;
        }
        if (GetSafeHwnd()) {
            CRect r = m_client;
            r.InflateRect(0, 0, 1, 1);
            // Without erasing, because Paint covers the whole client area from its own bitmap.
            InvalidateRect(&r, FALSE);
        }
        return;
    }
    if (type == 1) {
        // Elements outside the view are not written by this loop. Elements that share a column
        // first get the same value and are smoothed out once the next column's value is known.
        int32_t runStart = -1, runColumn = -1;
        for (int32_t i = v.i0; i <= v.i1; ++i) {
            const int32_t c = ColumnOfIndex(i, length, v);
            if (c < 0 || c >= m_columnCount)
                continue;
            const Column& col = curve.columns[size_t(c)];
            // Locked wins over the other flags, so a column that is both locked and erased is
            // written as locked.
            const float value = (col.flags & (kLocked | kErased | kReserved))
                                    ? ((col.flags & kLocked) ? kLockedMarker : kErasedMarker)
                                    : ValueOf(col.y);
            array[i] = value;
            if (c != runColumn) {
                // The elements that shared the last column run from its first to this value.
                if (runStart >= 0 && i - runStart > 1)
                    for (int32_t j = runStart + 1; j < i; ++j) {
                        if (IsMarker(value))
                            array[j] = value;
                        else if (IsMarker(array[runStart]))
                            array[j] = value;
                        else
                            array[j] = array[runStart] +
                                       (value - array[runStart]) * float(j - runStart) / float(i - runStart);
                    }
                runStart = i;
                runColumn = c;
            }
        }
    } else { // 4: reset
        // The reset makes a waiting offset part of the applied one, so the flat line lies at the
        // full offset and the load that follows has nothing left to add.
        curve.offsetApplied += curve.offsetPending;
        curve.offsetPending = 0.0f;
        std::fill(array, array + length, curve.offsetApplied);
    }
    // The reverse of the load's conversion: 20 dB becomes 10 again. Markers are left out, as they
    // must keep their exact value.
    if (dB)
        for (int32_t i = v.i0; i <= v.i1; ++i)
            if (!IsMarker(array[i]))
                array[i] = std::pow(10.0f, 0.05f * array[i]);
    // Ends after one level, since the type 2 branch returns before reaching this call.
    ExchangeCurveArray(index, 2, array, length);
}

// The lower end is also held at or below the upper one. A view wholly outside the range ends up
// empty or reversed, which SetViewAxis detects by its span.
void WR_Freehand::ClampView(Axis& a) {
    a.viewMin = std::max(a.viewMin, a.rangeMin);
    a.viewMin = std::min(a.viewMin, a.viewMax);
    a.viewMax = std::min(a.viewMax, a.rangeMax);
}

void WR_Freehand::ShowAll() {
    for (int32_t i = 0; i < m_curvesInUse; ++i)
        Notify(i, kShow, false);
}

// Sets one axis's view, then derives zoom and scroll. For a range of 0 to 100 and a view of 20 to
// 45, zoom is 4 and scroll is 20 / (100 - 25), about 26.7 percent. Returns 0 on success and also
// for equal ends, which change nothing; returns 1 when the zoom is unusable.
int32_t WR_Freehand::SetViewAxis(int32_t axis, float minimum, float maximum, bool redisplay, bool report) {
    if (maximum - minimum == 0.0f)
        return 0;
    Axis& a = m_axes[std::clamp(axis, 0, 1)];
    a.viewMin = minimum;
    a.viewMax = maximum;
    ClampView(a);
    const float span = a.viewMax - a.viewMin;
    a.zoom = span > 0 ? (a.rangeMax - a.rangeMin) / span : 0.0f;
    // Written as a negation so that a NaN zoom is caught too. This exit comes before the scroll,
    // the redraw and the report.
    if (!(a.zoom > 0.0f) || a.zoom > 10000.0f) {
        a.zoom = 1.0f;
        return 1;
    }
    ClampView(a);
    const float range = a.rangeMax - a.rangeMin;
    // Zero when the whole range is in view, where there is nothing to scroll; the next line then
    // gives 0 instead of dividing.
    const float denominator = range - range / a.zoom;
    a.scroll = denominator > 0 ? (a.viewMin - a.rangeMin) / denominator * 100.0f : 0.0f;
    if (redisplay)
        ShowAll();
    if (report)
        Notify(0, kViewChanged, false);
    return 0;
}

// Makes the band the new view. In a plot 200 wide showing 0 to 10, a band from 50 to 150 pixels
// gives 2.5 to 7.5. Both axes are set quietly and shown once at the end; reporting the change is
// left to the caller.
void WR_Freehand::ZoomToRect(int left, int top, int right, int bottom) {
    const float width = float(std::max(1, m_plot.Width())), height = float(std::max(1, m_plot.Height()));
    Axis& x = m_axes[0];
    Axis& y = m_axes[1];
    const float xs = x.viewMax - x.viewMin, ys = y.viewMax - y.viewMin;
    SetViewAxis(0, x.viewMin + xs * (left - m_plot.left) / width,
                x.viewMax + xs * (right - m_plot.right) / width, false, false);
    SetViewAxis(1, y.viewMin + ys * (m_plot.bottom - bottom) / height,
                y.viewMax - ys * (top - m_plot.top) / height, false, false);
    ShowAll();
}

// Moves each end by its distance from the anchor times the factor, so the anchor keeps its place
// on screen. View 0 to 10, anchor 4: factor 0.5 gives -2 to 13 and -0.5 gives 2 to 7, with 4 at 40
// percent each time. Limiting to the range can shift it.
void WR_Freehand::ZoomAxisAround(int32_t axis, float factor, float anchor, bool, bool) {
    const Axis& a = m_axes[std::clamp(axis, 0, 1)];
    const float lo = std::clamp(a.viewMin + (a.viewMin - anchor) * factor, a.rangeMin, a.rangeMax);
    const float hi = std::clamp(a.viewMax + (a.viewMax - anchor) * factor, a.rangeMin, a.rangeMax);
    SetViewAxis(axis, lo, hi, true, true);
}

void WR_Freehand::ScrollAxis(int32_t axis, float fraction) {
    const Axis& a = m_axes[std::clamp(axis, 0, 1)];
    const float span = a.viewMax - a.viewMin;
    float lo = a.viewMin + fraction * span;
    // The lower end is limited first and the upper end derived from it, so the view stops at the
    // edge of the range without shrinking. std::clamp needs ordered bounds, so the view must not
    // be wider than the range.
    lo = std::clamp(lo, a.rangeMin, a.rangeMax - span);
    SetViewAxis(axis, lo, lo + span, true, true);
}

// With an array attached the event code is used directly as the exchange type, and the parent
// hears nothing. Otherwise the parent gets a message, and without a window or parent the call does
// nothing.
void WR_Freehand::Notify(int32_t index, int32_t event, bool sendNow) {
    if (m_external && m_externalLength > 0) {
        ExchangeCurveArray(index, event, m_external, m_externalLength);
        return;
    }
    CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
    if (!parent)
        return;
    // The curve number goes above the low 16 bits and the event into them: curve 2 with event 4
    // gives 131076.
    const LPARAM value = LPARAM(index) * 65536 | event;
    if (sendNow)
        parent->SendMessage(kNotifyMessage, WPARAM(this), value);
    else
        parent->PostMessage(kNotifyMessage, WPARAM(this), value);
}

// The value is in x axis units, as DrawMarkers compares it with the x view. The call does not ask
// for a repaint.
bool WR_Freehand::SetMarker(int32_t index, bool enabled, float value, COLORREF colour) {
    if (index < 0 || index >= kMarkers)
        return false;
    m_markers[index] = Marker{enabled, value, colour};
    return true;
}

// Replaces each inner column by the mean of up to h neighbours on both sides. The first and last
// columns of the stretch keep their heights, so it still joins the rest of the curve.
void WR_Freehand::SmoothColumns(int32_t columnCount, Column* buffer, int32_t first, int32_t count,
                                int32_t h) {
    if (columnCount <= 0 || count <= 0 || !buffer || first < 0 || first + count > columnCount)
        return;
    // The means are taken from a copy, because heights already smoothed would otherwise feed into
    // the following ones.
    std::vector<float> copy(static_cast<size_t>(columnCount));
    for (int32_t i = 0; i < columnCount; ++i)
        copy[size_t(i)] = buffer[i].y;
    // The reach shrinks to suit a short stretch. With h at 3 and five columns, 6 > 5 turns h into
    // 0 and nothing is smoothed; six columns are the fewest that change.
    while (2 * h > count)
        h = h / 2 - 1;
    if (h <= 0)
        return;
    for (int32_t i = first + 1; i < first + count - 1; ++i) {
        // Near the ends the window is cut, and the division uses its real size: with first 10,
        // count 10 and h 3, column 11 averages columns 10 to 14, five values.
        const int32_t a = std::max(i - h, first), b = std::min(i + h, first + count - 1);
        float sum = 0.0f;
        for (int32_t j = a; j <= b; ++j)
            sum += copy[size_t(j)];
        buffer[i].y = sum / float(b - a + 1);
    }
}

// ---- Painting -----------------------------------------------------------------------------------

float WR_Freehand::AutoStep(const Axis& a) const {
    const float span = a.viewMax - a.viewMin;
    // A fixed step shrinks with the zoom, so lines keep their distance on screen.
    if (!a.autoStep)
        return a.zoom > 0 ? a.gridStep / a.zoom : a.gridStep;
    if (a.minLines <= 0 || span <= 0)
        return 0.0f;
    // Starts from a power of ten divided by minLines, then doubles or halves it until the line
    // count fits. For minLines 4, maxLines 8 and a span of 24 it starts at 2.5 (9.6 lines) and
    // doubles to 5 (4.8 lines). The halving runs last, so minLines wins if both limits cannot be
    // met. The guards bound the loops.
    float step = std::pow(10.0f, std::floor(std::log10(a.minLines * span))) / a.minLines;
    for (int guard = 0; guard < 64 && span / step > a.maxLines && a.maxLines > 0; ++guard)
        step *= 2;
    for (int guard = 0; guard < 64 && span / step < a.minLines; ++guard)
        step /= 2;
    return step;
}

// Chooses as many decimals as the step needs. Steps above 10 get none; steps from 1 to 10, and a
// step of 0, use the axis's own format.
std::string WR_Freehand::XLabelFormat(float step, bool autoStep, const std::string& axisFormat) {
    if (step > 10)
        return "%2.0f";
    if (!(step > 0 && step < 1))
        return axisFormat;
    int d;
    if (autoStep) {
        // Looks for the last power of ten at which the scaled step is still not a whole number.
        // For 0.25 the values are 0.25, 2.5 and 25, so e is 1 and two decimals are used; for 0.5
        // it is one.
        const int m = std::max(0, int(-std::floor(std::log10(step))));
        int e = 0;
        for (int k = 0; k <= m + 1; ++k) {
            const double scaled = double(step) * std::pow(10.0, k);
            if (std::fabs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled))
                e = k;
        }
        d = 1 + e;
    } else {
        d = std::max(0, int(-std::floor(std::log10(step) + 0.5))) + 1;
    }
    char format[16];
    std::snprintf(format, sizeof format, "%%2.%df", d);
    return format;
}

std::string WR_Freehand::YLabelFormat(float step, const std::string& axisFormat) {
    if (step > 10)
        return "%2.0f";
    if (!(step > 0 && step < 1))
        return axisFormat;
    // One decimal if the step is a whole number of tenths, as 0.5 is; otherwise at most two, so
    // 0.25 and 0.03 both give two.
    const int d = std::fabs(step - std::floor(step * 10) * 0.1) <= 1e-6
                      ? 1
                      : std::min(2, int(0.5 - std::log10(step)) + 1);
    char format[16];
    std::snprintf(format, sizeof format, "%%2.%df", d);
    return format;
}

float WR_Freehand::PitchStep(float s, bool fractional) {
    if (s >= 1.8f)
        return 2.0f * std::ceil(s / 2.0f);
    if (s >= 1.0f)
        return 1.0f;
    if (!fractional)
        return 1.0f;
    return s < 0.1f ? 0.01f : s < 0.5f ? 0.1f : 0.2f;
}

std::string WR_Freehand::MusicalTimeLabel(float v, float step, int32_t tempo, float offset) {
    const double g = step > 0 ? std::floor(tempo / 60.0 / step + 0.5) : 0.0;
    // Time becomes 64 units per beat and 256 per bar of four beats, because tempo / 60 * 64 is
    // tempo * 1.0666667. At tempo 120, a time of 2.5 gives 320 units and the label 2.2.
    const double u = (double(v) + offset) * tempo * 1.0666667;
    if (g >= 128)
        return "..";
    char text[48];
    // The added 0.05 keeps a value that rounding has left just below a boundary from being counted
    // in the previous bar or beat.
    const long bar = long(std::floor(u * 0.00390625 + 0.05)) + 1;
    const long beat = long(std::floor(u * 0.015625 + 0.05)) % 4 + 1;
    int n = std::snprintf(text, sizeof text, "%d.%d", int(bar), int(beat));
    // Fine grids also name the part of the beat, from g = 6 up. With g at 16, z is 2 and a beat
    // has 4 parts; at tempo 120 and time 2.625, u is 336 and the label reads 2.2:2/16.
    const double z = g > 0 ? std::floor(std::log2(g) - 1.5) : 0.0;
    if (z > 0 && n > 0) {
        const long parts = long(std::trunc(std::pow(2.0, z)));
        const long part = long(std::floor(u / std::pow(2.0, 6 - z) + 0.05)) % parts + 1;
        std::snprintf(text + n, sizeof text - size_t(n), ":%d/%d", int(part),
                      int(std::trunc(std::pow(2.0, z + 2))));
    }
    return text;
}

// Value 0 is A3 and each whole step is a semitone, so 3 gives C4 and -1 gives G#3.
std::string WR_Freehand::PitchLabel(float v) {
    static constexpr const char* kNames[12] = {"A",  "A#", "B", "C",  "C#", "D",
                                               "D#", "E",  "F", "F#", "G",  "G#"};
    const long n = long(std::lround(v));
    // The remainder of a negative number is negative in C++; adding 12 brings it back into the
    // table, so -1 becomes 11.
    const long within = ((n % 12) + 12) % 12;
    // Octaves change at C: A3 lies 9 semitones above C3.
    const long octave = 3 + long(std::floor((double(n) + 9.0) / 12.0));
    char text[16];
    std::snprintf(text, sizeof text, "%2s%ld", kNames[within], octave);
    return text;
}

// Draws the grid lines and labels of both axes. The x part waits until an exchange has set
// m_dataPoints. Each pen, font and colour selected is put back before its object goes out of
// scope, since a GDI object must not be destroyed while selected.
void WR_Freehand::DrawGrid(CDC* dc) {
    CFont font;
    font.CreatePointFont(70, "Arial", dc);
    CFont* oldFont = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->GetTextColor();
    const LabelStrip& left = m_strips[kLeft];
    const LabelStrip& right = m_strips[kRight];
    const LabelStrip& bottom = m_strips[kBottom];
    const LabelStrip& top = m_strips[kTop];

    // x: upward from 0, then downward from -step; lines across the plot, labels in the bottom or
    // top strip.
    Axis& x = m_axes[0];
    const double xspan = double(x.rangeMax) - x.rangeMin;
    if (x.gridStep != 0 && m_dataPoints > 0 && xspan > 0) {
        const float step = AutoStep(x);
        if (x.autoStep)
            x.gridStep = step * x.zoom;
        const int32_t n = m_dataPoints;
        const int32_t i0 = int32_t(std::trunc((x.viewMin - x.rangeMin) * (n - 1) / xspan));
        const int32_t i1 = int32_t(std::trunc((x.viewMax - x.rangeMin) * (n - 1) / xspan));
        const double k = i1 != i0 ? double(m_columnCount - 1) / (i1 - i0) : 1.0;
        const std::string format = XLabelFormat(step, x.autoStep != 0, x.format);
        const auto pixelOf = [&](double v, bool logarithmic) -> int {
            if (logarithmic) {
                if (!(x.rangeMax > 0) || !(v > 0))
                    return m_plot.left;
                const double c = std::floor(m_plot.right * (std::log2(v / x.rangeMax) / 8.0 + 1.0));
                return int(std::clamp(c, 0.0, double(std::max(0, m_columnCount - 1))));
            }
            // The value is first cut to an element index, as in Prepared, so that a line falls
            // where the curve shows that element rather than a pixel or so beside it.
            return int(std::lround((std::trunc((v - x.rangeMin) * (n - 1) / xspan) - i0) * k + m_plot.left));
        };
        CPen linePen(PS_SOLID, 1, x.line), zeroPen(PS_SOLID, 1, x.zeroLine);
        CPen* oldPen = dc->SelectObject(&zeroPen);
        dc->SetTextColor(x.zeroLabel);
        // Labels go into one strip only, and the bottom one is preferred when both exist.
        const bool below = bottom.width > 0, above = !below && top.width > 0;
        const TEXTMETRIC tm = [&] {
            TEXTMETRIC t{};
            dc->GetTextMetrics(&t);
            return t;
        }();
        const auto label = [&](double v, int px, bool upward) {
            if (!below && !above)
                return;
            const std::string text =
                x.scale == 2 ? MusicalTimeLabel(float(v), step, m_tempo, m_timeOffset) : [&] {
                    char t[32];
                    std::snprintf(t, sizeof t, format.c_str(), v);
                    return std::string(t);
                }();
            const CSize size = dc->GetTextExtent(text.c_str(), int(text.size()));
            const int tx = px - size.cx / 2;
            if (below && tx < bottom.rect.left)
                return;
            const int ty = below ? bottom.rect.bottom - size.cy - 1 : top.rect.top + 1;
            // Labels at and above zero that would run into the mode box are left out; the test
            // looks at the first 10 pixels of the text.
            if (upward && m_modeBoxEnabled) {
                const CRect box(tx, ty, tx + 10, ty + tm.tmHeight);
                CRect meet;
                if (meet.IntersectRect(&box, &m_modeBox))
                    return;
            }
            dc->TextOut(tx, ty, text.c_str(), int(text.size()));
        };
        if (step > 0 && x.viewMax >= 0) {
            bool first = true;
            for (double v = 0; v <= x.viewMax;) {
                if (v >= x.viewMin) {
                    const int px = pixelOf(v, x.scale == 1);
                    if (px > m_plot.right)
                        break;
                    if (x.gridLines) {
                        dc->MoveTo(px, m_plot.top);
                        dc->LineTo(px, m_plot.bottom + 1);
                    }
                    label(v, px, true);
                }
                // The first pass is the value 0, so the zero colours serve that line alone. They
                // are dropped after it even when 0 lies outside the view.
                if (first) {
                    dc->SelectObject(&linePen);
                    dc->SetTextColor(x.label);
                    first = false;
                }
                // On the logarithmic scale the lines go 0, gridStep, then double each time, which
                // puts them an eighth of m_plot.right apart.
                if (x.scale == 1)
                    v = v == 0 ? double(x.gridStep) : v * 2;
                else
                    v += step;
                // Without a positive gridStep doubling would never carry v past viewMax, and the
                // loop would not end.
                if (x.scale == 1 && !(x.gridStep > 0))
                    break;
            }
        }
        dc->SelectObject(&linePen);
        dc->SetTextColor(x.label);
        if (step > 0)
            for (double v = -step; v >= x.viewMin; v -= step) {
                // Counting starts just below zero, so with a view entirely below zero the first
                // values still lie to its right and are passed over.
                if (v > x.viewMax)
                    continue;
                const int px = pixelOf(v, false);
                if (px < m_plot.left)
                    break;
                if (x.gridLines) {
                    dc->MoveTo(px, m_plot.top);
                    dc->LineTo(px, m_plot.bottom + 1);
                }
                label(v, px, false);
            }
        dc->SelectObject(oldPen);
    }

    // y: lines across the plot, labels in the left and the right strip.
    Axis& y = m_axes[1];
    const float yspan = y.viewMax - y.viewMin;
    if (y.scale != -1 && y.gridStep != 0 && yspan > 0) {
        const float p = float(m_plot.bottom - m_plot.top) / yspan;
        const bool pitch = m_kind == 0 || m_kind == 2 || m_kind == 4;
        float step;
        // These kinds treat y as notes, so PitchStep picks the spacing and gridStep stays as set;
        // the others use AutoStep.
        if (pitch) {
            step = PitchStep(y.zoom > 0 ? y.gridStep / y.zoom : y.gridStep, y.fractional != 0);
        } else {
            step = AutoStep(y);
            if (y.autoStep)
                y.gridStep = step * y.zoom;
        }
        const std::string format = YLabelFormat(step, y.format);
        CPen linePen(PS_SOLID, 1, y.line), zeroPen(PS_SOLID, 1, y.zeroLine);
        const bool plainFromStart = m_kind == 2 || m_kind == 4;
        CPen* oldPen = dc->SelectObject(plainFromStart ? &linePen : &zeroPen);
        dc->SetTextColor(plainFromStart ? y.label : y.zeroLabel);
        const int rightTop = right.width > 0 ? right.rect.top : 0;
        const auto line = [&](double v) -> bool {
            const int py = int(std::trunc(m_plot.bottom - (v - y.viewMin) * p));
            // False tells the loops below that the line left the plot, so they can stop. A line
            // that is merely not drawn returns true to let them go on.
            if (py < m_plot.top || py > m_plot.bottom)
                return false;
            bool allowed = true;
            if (m_kind == 2) {
                // Bit 0 of the mask stands for C: value 3, which PitchLabel calls C, gives (3 +
                // 81) % 12 = 0, and value 0, an A, gives 9. The second remainder keeps negative
                // notes inside 0 to 11.
                const long note = ((long(std::lround(v)) + 81) % 12 + 12) % 12;
                allowed = (m_scaleMask >> note) & 1;
            }
            if (!allowed)
                return true;
            if (y.gridLines) {
                dc->MoveTo(m_plot.left, py);
                dc->LineTo(m_plot.right + 1, py);
            }
            std::string text;
            if (m_kind == 2) {
                text = PitchLabel(float(v));
            } else if (m_kind != 4) {
                char t[32];
                std::snprintf(t, sizeof t, format.c_str(), v);
                text = t;
            }
            if (text.empty())
                return true;
            const CSize size = dc->GetTextExtent(text.c_str(), int(text.size()));
            const int ty = py - size.cy / 2; // centred on the line
            // Leaves out a label that would stick out above the right strip's top; the same limit
            // applies to the left strip.
            if (ty < rightTop)
                return true;
            for (const LabelStrip* s : {&left, &right})
                if (s->width > 0)
                    dc->TextOut(s->rect.right - size.cx, ty, text.c_str(), int(text.size()));
            return true;
        };
        if (step > 0 && y.viewMax >= 0) {
            bool first = true;
            for (double v = 0; v <= y.viewMax; v += step) {
                if (v >= y.viewMin && !line(v))
                    break;
                if (first) {
                    dc->SelectObject(&linePen);
                    dc->SetTextColor(y.label);
                    first = false;
                }
            }
        }
        dc->SelectObject(&linePen);
        dc->SetTextColor(y.label);
        if (step > 0)
            for (double v = -step; v >= y.viewMin; v -= step)
                if (v <= y.viewMax && !line(v))
                    break;
        dc->SelectObject(oldPen);
        // The side edges stand at the ends of the x view, so an edge that is exactly at 0 gets the
        // zero line's colour.
        if (left.width > 0)
            dc->FillSolidRect(m_plot.left, m_plot.top, 1, m_plot.Height(),
                              x.viewMin == 0 ? x.zeroLine : x.line);
        if (right.width > 0)
            dc->FillSolidRect(m_plot.right, m_plot.top, 1, m_plot.Height(),
                              x.viewMax == 0 ? x.zeroLine : x.line);
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void WR_Freehand::DrawModeBox(CDC* dc) {
    if (!m_modeBoxEnabled)
        return;
    dc->FillSolidRect(&m_modeBox, m_axes[0].label);
}

void WR_Freehand::DrawMarkers(CDC* dc) {
    const Axis& x = m_axes[0];
    const float span = x.viewMax - x.viewMin;
    // Also protects the division below from an empty view.
    if (!(span > 0))
        return;
    for (const Marker& m : m_markers) {
        if (!m.enabled || m.value < x.viewMin || m.value > x.viewMax)
            continue;
        const int px = int(std::lround((m.value - x.viewMin) * m_columnCount / span + m_plot.left));
        dc->FillSolidRect(px, m_plot.top, 1, m_plot.bottom - m_plot.top, m.colour);
    }
}

namespace {

// The legend's and the text block's font: its point size follows the plot's height.
void LegendFont(CFont& font, CDC* dc, int plotHeight) {
    // The size is in tenths of a point: a plot 60 high gives 7 points, 80 gives 8, and 85 or more
    // gives 8.5.
    font.CreatePointFont(std::clamp(plotHeight, 70, 85), "Arial", dc);
}

COLORREF TwoThirds(COLORREF c) {
    // Multiplies before dividing so that small values are not lost: RGB 255, 150, 0 gives 170,
    // 100, 0. The product is an int, so it does not overflow a byte.
    return RGB(GetRValue(c) * 2 / 3, GetGValue(c) * 2 / 3, GetBValue(c) * 2 / 3);
}

} // namespace

// Writes the curve names in darkened curve colours from the plot's top left, downward with the
// second names or to the right with the first.
void WR_Freehand::DrawLegend(CDC* dc) {
    CFont font;
    LegendFont(font, dc, m_plot.Height());
    CFont* oldFont = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->GetTextColor();
    int x = m_plot.left + 2, y = m_plot.top;
    for (int32_t i = 0; i < std::min(m_curvesInUse, kCurves); ++i) {
        const Curve& c = m_curves[i];
        const std::string& name = m_verticalLegend ? c.second : c.first;
        if (name.empty())
            continue;
        dc->SetTextColor(TwoThirds(c.colour));
        const CSize size = dc->GetTextExtent(name.c_str(), int(name.size()));
        dc->TextOut(x, y, name.c_str(), int(name.size()));
        if (m_verticalLegend)
            y += size.cy - 1;
        else
            x += size.cx + 2;
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

// Anchors the text to the plot's bottom edge, so the first line's position depends on the number
// of lines. TextOut does not break lines, hence the splitting at each newline.
void WR_Freehand::DrawTextBlock(CDC* dc) {
    if (m_text.empty())
        return;
    CFont font;
    LegendFont(font, dc, m_plot.Height());
    CFont* oldFont = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(m_textColour);
    const int h = dc->GetTextExtent(m_text.c_str(), int(m_text.size())).cy;
    const int lines = int(std::count(m_text.begin(), m_text.end(), '\n')) + 1;
    int y = m_plot.bottom - lines * h + 1;
    // The last line has no newline: find gives npos, which min turns into the text's size, and the
    // next start lies past the end. For a text ending in a newline the last pass draws an empty
    // line, which the line count includes.
    for (size_t at = 0; at <= m_text.size();) {
        const size_t end = std::min(m_text.find('\n', at), m_text.size());
        dc->TextOut(m_plot.left + 2, y, m_text.c_str() + at, int(end - at));
        y += h - 1;
        at = end + 1;
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void WR_Freehand::DrawCurves(CDC* dc) {
    CRgn clip;
    // A thick pen or a column height outside the view would otherwise paint over the label strips.
    clip.CreateRectRgn(m_plot.left, m_plot.top, m_plot.right - 1, m_plot.bottom - 1);
    dc->SelectClipRgn(&clip);
    // Goes from the last curve to the first, so curve 0, the one the pen edits, lies on top.
    for (int32_t n = std::min(m_curvesInUse, kCurves) - 1; n >= 0; --n) {
        const Curve& c = m_curves[n];
        if (c.columns.empty() || !c.visible || m_columnCount <= 0)
            continue;
        CPen pen(PS_SOLID, c.width, c.colour);
        CPen* old = dc->SelectObject(&pen);
        bool drawn = false;
        for (int32_t k = 1; k < m_columnCount && m_plot.left + k <= m_plot.right - 1; ++k) {
            const Column& a = c.columns[size_t(k - 1)];
            const Column& b = c.columns[size_t(k)];
            // Lifts the pen at a flagged column or marker. The next good column then starts a new
            // segment instead of bridging the gap.
            if ((b.flags & 7) || IsMarker(b.y)) {
                drawn = false;
                continue;
            }
            const int x = m_plot.left + k;
            // After a drawn segment a slope; otherwise the step at x from the column before (or
            // from this one's own height when the one before is flagged or a marker).
            const float from = ((a.flags & 7) || IsMarker(a.y)) ? b.y : a.y;
            dc->MoveTo(drawn ? x - 1 : x, int(from));
            dc->LineTo(x, int(b.y));
            drawn = true;
        }
        dc->SelectObject(old);
    }
    dc->SelectClipRgn(nullptr);
}

// Builds the whole picture in a memory bitmap and copies it in one go, which avoids flicker; that
// is why the handlers can invalidate without erasing. When disabled, the control shows its
// background and no grid or curves.
void WR_Freehand::Paint(CDC* dc) {
    const CRect client = m_client;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    // At least one pixel each way, as m_client may still be empty.
    bitmap.CreateCompatibleBitmap(dc, std::max(1, client.Width()), std::max(1, client.Height()));
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, m_background);
    if (m_enabled) {
        if (m_axes[0].gridStep != 0 || m_axes[1].gridStep != 0)
            DrawGrid(&memory);
        DrawModeBox(&memory);
        DrawMarkers(&memory);
        DrawLegend(&memory);
        DrawTextBlock(&memory);
        DrawCurves(&memory);
    }
    if (m_mode == 5 && m_dragging && m_bandStart.x >= 0 && m_bandEnd.x >= 0) {
        CRect band(m_bandStart, m_bandEnd);
        band.NormalizeRect();
        HBRUSH hatch = ::CreateHatchBrush(HS_DIAGCROSS, RGB(255, 255, 255));
        ::FrameRect(memory.GetSafeHdc(), &band, hatch);
        ::DeleteObject(hatch);
    }
    dc->BitBlt(client.left, client.top, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the device context, because it was declared later, so it must
    // be deselected by then.
    memory.SelectObject(oldBitmap);
}

void WR_Freehand::OnPaint() {
    CPaintDC dc(this);
    // Updates m_client alone. The plot and the columns keep the size of the last LayoutPlot, so a
    // new window size reaches them through Refresh.
    GetClientRect(&m_client);
    Paint(&dc);
}

// ---- The mouse ----------------------------------------------------------------------------------

int WR_Freehand::SnapY(int y, bool dragging) const {
    // Kind 3 snaps in pixels. With gridStep 10 and zoom 1, a press at 47 goes to 50; during a drag
    // the spacing is 9.2, which gives 46. A spacing of 0 or less leaves y alone and avoids the
    // division.
    if (m_kind == 3) {
        const Axis& a = m_axes[1];
        float s = a.zoom > 0 ? a.gridStep / a.zoom : a.gridStep;
        if (dragging)
            s -= 0.8f;
        if (!(s > 0))
            return y;
        return int(std::trunc(std::floor(y / s + 0.5f) * s));
    }
    if (m_kind != 0 && m_kind != 2 && m_kind != 4)
        return y;
    // The note kinds snap to the nearest whole note the mask allows. If 0 and 2 are allowed and
    // the pointer is at 1.2, note 1 is refused, and 2 wins with a distance of 0.8 against 1.2.
    const float v = ValueOf(float(y));
    const long n = long(std::floor(v + 0.5f));
    const auto allowed = [&](long note) { return (m_scaleMask >> (((note + 81) % 12 + 12) % 12)) & 1; };
    long chosen = n;
    if (!allowed(n)) {
        // Eleven steps each way reach every other note of the octave, so if neither search finds
        // one the mask allows nothing and y is returned unsnapped.
        long up = n + 1, down = n - 1;
        while (up < n + 12 && !allowed(up))
            ++up;
        while (down > n - 12 && !allowed(down))
            --down;
        const bool hasUp = allowed(up), hasDown = allowed(down);
        if (!hasUp && !hasDown)
            return y;
        // The nearer of the two allowed notes to the value under the pointer; below on a tie.
        chosen = !hasUp ? down : !hasDown ? up : (double(up) - v < v - double(down) ? up : down);
    }
    const int py = int(std::floor(PixelOf(float(chosen)) + 0.5f));
    // The snapped note may lie outside the view; the clamp keeps the stroke inside the plot.
    return std::clamp(py, int(m_plot.top), int(m_plot.bottom));
}

// Reaches one column past both ends, because a changed height also alters the segment to its
// neighbour. With the plot's left at 30, columns 10 to 12 give 39 to 44, the right edge being
// exclusive.
CRect WR_Freehand::ColumnsRect(int32_t from, int32_t to) const {
    return CRect(m_plot.left + from - 1, m_plot.top, m_plot.left + to + 2, m_plot.bottom);
}

// Sets or erases one column of curve 0. Erasing raises a flag and keeps the height; drawing clears
// the flag. Locked columns are left alone, and so is a column outside the plot.
void WR_Freehand::PenColumn(int32_t x, int y) {
    if (x < 0 || x >= m_columnCount)
        return;
    Column& c = m_curves[0].columns[size_t(x)];
    if (c.flags & kLocked)
        return;
    if (m_mode == 2) {
        c.flags |= kErased;
    } else {
        c.y = float(y);
        c.flags &= uint8_t(~kErased);
    }
}

// Keeps the pointer inside the plot during a drag. m_confined records that the clip is this
// control's, so calling with false at any time is harmless and does not lift a clip set by others.
void WR_Freehand::Confine(bool on) {
    if (on == m_confined)
        return;
    if (on && GetSafeHwnd()) {
        CRect r = m_plot;
        ClientToScreen(&r);
        ::ClipCursor(&r);
        m_confined = true;
    } else if (!on) {
        ::ClipCursor(nullptr);
        m_confined = false;
    }
}

// Starts the action of the current mode and returns whether a drag is under way. It sets up m_step
// for the first repaint and the start points DragAction measures from. Modes 0 to 2 draw, draw
// snapped and erase; 5 pulls a zoom band; 6 pans.
bool WR_Freehand::PressAction(CPoint p) {
    if (m_dragging || !m_editing || !m_plot.PtInRect(p))
        return m_dragging;
    Confine(true);
    const int32_t x = p.x - m_plot.left;
    switch (m_mode) {
    case 0:
    case 1:
    case 2:
        if (m_curves[0].columns.empty())
            break;
        m_dragging = true;
        if (m_mode == 1)
            p.y = SnapY(p.y, false);
        PenColumn(x, p.y);
        m_last = p;
        // An x of -1 means that no straight line has been started; real points in the plot are not
        // negative.
        m_anchor = CPoint(-1, -1);
        m_step = ColumnsRect(x, x);
        break;
    case 4:
    case 10:
        // HitTest1 is asked first, so it wins when both tests would accept the point. If neither
        // does, sub-state 3 pulls a band.
        if (HitTest1(p, m_mode)) {
            m_subState = 1;
        } else if (HitTest0(p)) {
            m_subState = 0;
        } else {
            if (m_mode == 10)
                PressHook10(p);
            m_bandStart = p;
            m_subState = 3;
        }
        m_dragging = true;
        m_step = m_saved = m_plot;
        break;
    case 5:
        m_bandStart = m_bandEnd = p;
        m_dragging = true;
        m_step = m_saved = CRect(p, p);
        break;
    case 6:
        m_panStart = p;
        // Panning works from the view at the press, not from the last move, so rounding errors do
        // not add up and moving back restores the view.
        for (Axis& a : m_axes) {
            a.savedMin = a.viewMin;
            a.savedMax = a.viewMax;
        }
        m_dragging = true;
        m_step = m_plot;
        break;
    case 7:
        if (HitTest1(p, 7))
            m_subState = 1, m_dragging = true;
        else if (HitTest2(p))
            m_subState = 2, m_dragging = true;
        break;
    case 8:
        if (PressHook8(p))
            m_step = m_plot;
        break;
    default:
        break;
    }
    m_touchedLow = m_touchedHigh = x;
    // The cursor was confined before it was known whether the mode would take the press; undo that
    // if it did not.
    if (!m_dragging)
        Confine(false);
    return m_dragging;
}

// Continues the drag and returns whether the caller should repaint m_step. Points outside the plot
// are ignored.
bool WR_Freehand::DragAction(CPoint p, bool shift) {
    if (!m_dragging || !m_plot.PtInRect(p))
        return false;
    switch (m_mode) {
    case 0:
    case 1:
    case 2: {
        if (m_curves[0].columns.empty())
            return false;
        if (m_mode == 1)
            p.y = SnapY(p.y, true);
        const int32_t lastX = m_last.x - m_plot.left, x = p.x - m_plot.left;
        if (x == lastX) {
            PenColumn(x, p.y);
        } else {
            const int32_t step = x > lastX ? 1 : -1;
            // Mouse moves can skip columns, so every column between the last point and this one is
            // set. From column 40 at 100 to column 44 at 120 the heights are 100, 105, 110, 115
            // and 120.
            for (int32_t k = lastX;; k += step) {
                PenColumn(k, int(std::lround(m_last.y + double(k - lastX) * (p.y - m_last.y) / (x - lastX))));
                if (k == x)
                    break;
            }
        }
        m_step = ColumnsRect(std::min(lastX, x), std::max(lastX, x));
        if (m_mode != 2) {
            // The first move with Shift held sets the anchor, the following ones draw from it, and
            // letting go of Shift clears it for the next line.
            if (shift && m_anchor.x < 0) {
                m_anchor = p;
            } else if (m_anchor.x >= 0 && shift) {
                // The straight line from the anchor, whatever the columns' flags.
                const int32_t ax = m_anchor.x - m_plot.left;
                const int32_t from = std::min(ax, x), to = std::max(ax, x);
                for (int32_t k = std::max(from, 0); k <= std::min(to, m_columnCount - 1); ++k) {
                    Column& c = m_curves[0].columns[size_t(k)];
                    c.y = ax == x
                              ? float(p.y)
                              : float(m_anchor.y) + float(k - ax) * float(p.y - m_anchor.y) / float(x - ax);
                }
                // The straight line changes columns back to the anchor, so the repaint area has to
                // include it.
                m_step.UnionRect(&m_step, ColumnsRect(ax, ax));
            } else if (!shift) {
                m_anchor = CPoint(-1, -1);
            }
        }
        m_last = p;
        m_touchedLow = std::min(m_touchedLow, x);
        m_touchedHigh = std::max(m_touchedHigh, x);
        return true;
    }
    case 4:
    case 10:
        if (m_subState == 3) {
            if (m_mode == 10)
                DragHook10(p);
            m_bandEnd = p;
            CRect band(m_bandStart, m_bandEnd);
            band.NormalizeRect();
            if (m_step.IsRectEmpty()) {
                m_step.UnionRect(&band, &m_saved);
                m_step.InflateRect(2, 2);
            }
            m_saved = band;
            return true;
        }
        (m_subState == 1 ? DragHook1(p) : DragHook0(p));
        m_step = m_plot;
        return true;
    case 5: {
        m_bandEnd = p;
        CRect band(m_bandStart, m_bandEnd);
        band.NormalizeRect();
        // Covers the previous band as well as the new one, or its old frame would stay on screen.
        m_step.UnionRect(&band, &m_saved);
        m_saved = band;
        return true;
    }
    case 6: {
        Axis& x = m_axes[0];
        const float xspan = x.savedMax - x.savedMin;
        // Moving 50 pixels left in a plot 200 wide with a view of 0 to 10 shifts the view up by
        // 2.5. Each end is held inside the range, and passing lo + span keeps the view's width at
        // the edges.
        float hi = std::min(
            x.savedMax + float(m_panStart.x - p.x) / float(std::max(1, m_plot.Width())) * xspan, x.rangeMax);
        float lo = std::max(x.savedMin + (hi - x.savedMax), x.rangeMin);
        SetViewAxis(0, lo, lo + xspan, false, false);
        Axis& y = m_axes[1];
        const float yspan = y.savedMax - y.savedMin;
        hi = std::min(y.savedMax + float(p.y - m_panStart.y) / float(std::max(1, m_plot.Height())) * yspan,
                      y.rangeMax);
        lo = std::max(y.savedMin + (hi - y.savedMax), y.rangeMin);
        // Only the second axis asks for the redraw, so a move shows both changes at once. The
        // false below tells the caller not to invalidate as well.
        SetViewAxis(1, lo, lo + yspan, true, false);
        return false;
    }
    case 7:
        (m_subState == 1 ? DragHook1(p) : DragHook2(p));
        m_step = m_plot;
        return true;
    default:
        return false;
    }
}

// Halves the view around the clicked point. With a view of 0 to 10 and a click at 40 percent, the
// new view is 2 to 7 and the value 4 stays where it was. All four ends are computed before the
// first SetViewAxis, because x and y refer to the live axes.
void WR_Freehand::ZoomInAt(CPoint p) {
    const float w = float(std::max(1, m_plot.Width())), h = float(std::max(1, m_plot.Height()));
    const Axis& x = m_axes[0];
    const Axis& y = m_axes[1];
    const float xs = x.viewMax - x.viewMin, ys = y.viewMax - y.viewMin;
    const float x0 = std::clamp(x.viewMin + xs * (p.x - m_plot.left) / w / 2, x.rangeMin, x.rangeMax);
    const float x1 = std::clamp(x.viewMax - xs * (m_plot.right - p.x) / w / 2, x.rangeMin, x.rangeMax);
    const float y0 = std::clamp(y.viewMin + ys * (m_plot.bottom - p.y) / h / 2, y.rangeMin, y.rangeMax);
    const float y1 = std::clamp(y.viewMax - ys * (p.y - m_plot.top) / h / 2, y.rangeMin, y.rangeMax);
    SetViewAxis(0, x0, x1, true, true);
    SetViewAxis(1, y0, y1, true, true);
}

// Ends the drag. Zoom and pan report a changed view, and pen modes smooth the stroke if asked and
// report it.
void WR_Freehand::ReleaseAction() {
    if (!m_dragging)
        return;
    m_dragging = false;
    switch (m_mode) {
    case 4:
    case 7:
    case 10:
        m_bandStart = m_bandEnd = CPoint(-1, -1);
        if (m_mode == 10 && m_subState != 0 && m_subState != 1)
            ReleaseHook10();
        if (m_mode == 7)
            ReleaseHook7();
        ShowAll();
        break;
    case 5:
        if (m_bandStart.x >= 0 && m_bandEnd.x >= 0) {
            CRect band(m_bandStart, m_bandEnd);
            band.NormalizeRect();
            // A band under two pixels in either direction is taken as a click and zooms in around
            // that point.
            if (band.Width() < 2 || band.Height() < 2)
                ZoomInAt(band.TopLeft());
            else
                ZoomToRect(band.left, band.top, band.right, band.bottom);
        }
        // Cleared after its last use and before the redraw, so that no stale band can be used or
        // painted.
        m_bandStart = m_bandEnd = CPoint(-1, -1);
        ShowAll();
        Notify(0, kViewChanged, false);
        break;
    case 6:
        Notify(0, kViewChanged, false);
        break;
    default:
        // Smooths just the columns between the lowest and highest touched, with a reach of three.
        // Kind 2 is left out, as averaging would pull heights off their snapped notes.
        if (m_kind != 2 && m_touchedHigh >= 0 && m_touchedHigh >= m_touchedLow && m_smooth) {
            const int32_t first = std::max(m_touchedLow, 0);
            const int32_t last = std::min(m_touchedHigh, m_columnCount - 1);
            if (last >= first)
                SmoothColumns(m_columnCount, m_curves[0].columns.data(), first, last - first + 1, 3);
        }
        // Must follow the smoothing: with an array attached the exchange runs inside this call and
        // would otherwise store the rough stroke.
        Notify(0, kStroke, false);
        break;
    }
    m_touchedLow = m_touchedHigh = -1;
}

// Zooms out to three times the view around the point: 4 to 6 with the pointer in the middle
// becomes 2 to 8, limited to the range. It therefore does not exactly undo ZoomInAt, which halves.
void WR_Freehand::RightReleaseAction(CPoint p) {
    if (m_mode != 5 || !m_plot.PtInRect(p))
        return;
    const float w = float(std::max(1, m_plot.Width())), h = float(std::max(1, m_plot.Height()));
    const Axis& x = m_axes[0];
    const Axis& y = m_axes[1];
    const float xs = x.viewMax - x.viewMin, ys = y.viewMax - y.viewMin;
    const float x0 = std::clamp(x.viewMin - 2 * xs * (p.x - m_plot.left) / w, x.rangeMin, x.rangeMax);
    const float x1 = std::clamp(x.viewMax + 2 * xs * (m_plot.right - p.x) / w, x.rangeMin, x.rangeMax);
    const float y0 = std::clamp(y.viewMin - 2 * ys * (m_plot.bottom - p.y) / h, y.rangeMin, y.rangeMax);
    const float y1 = std::clamp(y.viewMax + 2 * ys * (p.y - m_plot.top) / h, y.rangeMin, y.rangeMax);
    SetViewAxis(0, x0, x1, true, true);
    SetViewAxis(1, y0, y1, true, true);
}

// Ctrl zooms x, Shift zooms y, and both together zoom both, around the pointer. Without them the
// wheel scrolls m_wheelAxis, or the other axis while Alt is held.
void WR_Freehand::WheelAction(int delta, bool ctrl, bool shift, bool alt, CPoint p) {
    if (!m_wheel)
        return;
    // The constant is -1/120, so one standard notch of 120 forward with a factor of 0.1 gives -0.1
    // and a zoom takes a tenth off the view.
    const float f = float(delta) * m_wheelFactor * -0.008333334f;
    if (ctrl || shift) {
        const bool sized = m_plot.Width() >= 1 && m_plot.Height() >= 1;
        const float fx = sized ? float(p.x - m_plot.left) / float(m_plot.Width()) : 0.0f;
        const float fy = sized ? 1.0f - float(p.y - m_plot.top) / float(m_plot.Height()) : 0.0f;
        if (ctrl) {
            const Axis& a = m_axes[0];
            ZoomAxisAround(0, f, a.viewMin + fx * (a.viewMax - a.viewMin), true, true);
        }
        if (shift) {
            const Axis& a = m_axes[1];
            ZoomAxisAround(1, f, a.viewMin + fy * (a.viewMax - a.viewMin), true, true);
        }
        return;
    }
    const int32_t axis = alt ? 1 - m_wheelAxis : m_wheelAxis;
    // The sign is turned for y so that rolling forward moves that view up, while on x it moves
    // toward smaller values.
    ScrollAxis(axis, axis == 1 ? -f : f);
}

// Maps a mode or strip cursor code to a cursor resource. 0 means there is none, and OnSetCursor
// then uses the system arrow.
int32_t WR_Freehand::CursorResource(int32_t kind) {
    switch (kind) {
    case 1:
        return 1120;
    case 2:
        return 1119;
    case 3:
    case 7:
        return 1030;
    case 4:
        return 0;
    case 5:
        return 4943;
    case 6:
        return 528;
    case 8:
        return 5305;
    case 11:
        return 288;
    case 12:
        return 287;
    case 15:
        return 261;
    default:
        return 285;
    }
}

int32_t WR_Freehand::CursorKind() const {
    // Set by the last mouse move. Strip cursors use the same codes as the modes, so both go
    // through CursorResource.
    if (m_overStrip)
        return m_stripCursor;
    return m_kind == 3 ? 0 : m_mode;
}

BOOL WR_Freehand::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
    // Returning TRUE ends the handling, so the window class's cursor does not replace the one just
    // set.
    if (!m_editing) {
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    const int32_t id = CursorResource(CursorKind());
    HCURSOR cursor =
        id ? ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(id)) : ::LoadCursorA(nullptr, IDC_ARROW);
    if (!cursor)
        return CWnd::OnSetCursor(wnd, hit, message);
    ::SetCursor(cursor);
    return TRUE;
}

void WR_Freehand::OnLButtonDown(UINT, CPoint p) {
    if (!m_enabled) {
        Notify(0, kDisabledPress, false);
        return;
    }
    // A press in the mode box does not start a stroke, whether or not the chooser opens.
    if (InModeBox(p)) {
        if (m_modeBoxEnabled) {
            CPoint screen = p;
            ClientToScreen(&screen);
            OpenModeChooser(screen);
        }
        return;
    }
    if (!m_dragging && PressAction(p)) {
        InvalidateRect(&m_step, TRUE);
        // With the capture the button release still arrives here when the pointer is outside the
        // window, and the drag can end.
        SetCapture();
    }
}

void WR_Freehand::OnMouseMove(UINT flags, CPoint p) {
    m_overStrip = false;
    // The first match wins. Left is tested before bottom because the bottom strip reaches under
    // it, so the shared corner shows the left strip's cursor.
    for (Strip s : {kLeft, kRight, kBottom, kTop})
        if (m_strips[s].width > 0 && m_strips[s].rect.PtInRect(p)) {
            m_overStrip = true;
            m_stripCursor = m_strips[s].cursor;
            break;
        }
    if (DragAction(p, (flags & MK_SHIFT) != 0))
        InvalidateRect(&m_step, TRUE);
}

// The clip and the capture are released before ReleaseAction, whose notifications can run other
// code.
void WR_Freehand::OnLButtonUp(UINT, CPoint) {
    Confine(false);
    if (GetCapture() == this)
        ReleaseCapture();
    if (m_dragging) {
        ReleaseAction();
        // The whole window, since smoothing or a new view changes more than the last m_step.
        Invalidate(FALSE);
    }
}

void WR_Freehand::OnRButtonDown(UINT, CPoint p) {
    if (!m_modeBoxEnabled)
        return;
    CPoint screen = p;
    ClientToScreen(&screen);
    OpenModeChooser(screen);
}

void WR_Freehand::OnRButtonUp(UINT, CPoint p) {
    RightReleaseAction(p);
}

// Reads the pointer and the keys itself, so both wheel messages need to carry no more than the
// distance.
void WR_Freehand::WheelFromSystem(int delta) {
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    WheelAction(delta, ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_MENU) < 0,
                p);
}

BOOL WR_Freehand::OnMouseWheel(UINT, short delta, CPoint) {
    WheelFromSystem(delta);
    return TRUE;
}

LRESULT WR_Freehand::OnPrivateWheel(WPARAM wParam, LPARAM) {
    // The cast takes the low 16 bits as a signed number, so that 0xFF88 means -120 and not 65416.
    WheelFromSystem(int(static_cast<short>(wParam)));
    return 0;
}

// Lifts the clip while the window still exists, in case it is destroyed in the middle of a drag.
void WR_Freehand::OnDestroy() {
    Confine(false);
    CWnd::OnDestroy();
}

// ---- The mode chooser ---------------------------------------------------------------------------

namespace {

// The chooser's pictures in the program's bitmaps, released and pressed, in button order: pen,
// pen with magnet, eraser.
constexpr const char* kChooserPictures[3][2] = {
    {"Bitmaps/FreehandPen.bmp", "Bitmaps/FreehandPenDown.bmp"},
    {"Bitmaps/FreehandMagnet.bmp", "Bitmaps/FreehandMagnetDown.bmp"},
    {"Bitmaps/FreehandEraser.bmp", "Bitmaps/FreehandEraserDown.bmp"}};

std::string ProgramFile(const char* name) {
    char path[1024] = "";
    // Falls back to the bare name when no path is found. If that cannot be loaded either, the
    // button draws a flat colour.
    return GetProgramFilePath(path, name, sizeof path) > 0 ? path : name;
}

// A two-state bitmap button: the released or the pressed picture, checked by a click.
class CModeButton : public CButton {
public:
    // The button owns both bitmaps and its destructor deletes them. A handle is null if its file
    // cannot be loaded.
    void Configure(const std::string& released, const std::string& pressed) {
        m_released = Load(released);
        m_pressed = Load(pressed);
    }
    ~CModeButton() override {
        for (HBITMAP b : {m_released, m_pressed})
            if (b)
                ::DeleteObject(b);
    }
    void SetChecked(bool on) {
        m_checked = on;
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
    bool Checked() const { return m_checked; }
    void Draw(const DRAWITEMSTRUCT& item) const {
        const RECT& r = item.rcItem;
        HBITMAP picture = m_checked ? m_pressed : m_released;
        // Without a picture the button is filled with a plain colour, light when checked and dark
        // otherwise, so its state can still be seen.
        if (!picture) {
            ::SetBkColor(item.hDC, m_checked ? RGB(232, 236, 240) : RGB(96, 100, 88));
            ::ExtTextOutA(item.hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
            return;
        }
        HDC memory = ::CreateCompatibleDC(item.hDC);
        HGDIOBJ old = ::SelectObject(memory, picture);
        BITMAP info{};
        ::GetObjectA(picture, sizeof info, &info);
        ::StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, info.bmWidth,
                     info.bmHeight, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }

private:
    static HBITMAP Load(const std::string& path) {
        return reinterpret_cast<HBITMAP>(
            ::LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    HBITMAP m_released = nullptr, m_pressed = nullptr;
    bool m_checked = false;
};

} // namespace

// Has to run before OpenModeChooser, which otherwise returns without opening anything. Calling it
// again does nothing once the template is known.
void RegisterFreehandModeChooserTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_FREEHAND_MODE_CHOOSER)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
    t.caption = "Outil";
    t.cx = 120;
    t.cy = 24;
    // The template holds the full ten buttons; the dialog hides the unneeded ones and moves the
    // rest to pixel positions.
    for (int i = 0; i < 10; ++i)
        t.AddItem("Button", "", WS_VISIBLE | BS_OWNERDRAW, IDC_FREEHAND_MODE_FIRST + i, short(2 + i * 12), 2,
                  10, 10);
    win32::RegisterDialogTemplate(IDD_FREEHAND_MODE_CHOOSER, t);
}

// Works directly on the caller's record: a click changes its checked flags and closes the dialog,
// and the caller reads the result from there. The record must therefore outlive the dialog.
class CWR_Freehand_MouseModeDialog : public CDialog {
public:
    CWR_Freehand_MouseModeDialog(WR_Freehand::ChooserRecord& record, CWnd* parent)
        : CDialog(IDD_FREEHAND_MODE_CHOOSER, parent), m_record(record) {
        m_brush.CreateSolidBrush(record.background);
    }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        const CRect r = WR_Freehand::ChooserRect(m_record);
        SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER);
        for (int i = 0; i < 10; ++i) {
            CWnd* control = GetDlgItem(IDC_FREEHAND_MODE_FIRST + i);
            if (!control)
                continue;
            if (i >= m_record.count) {
                control->ShowWindow(SW_HIDE);
                continue;
            }
            m_buttons[i].SubclassDlgItem(IDC_FREEHAND_MODE_FIRST + i, this);
            m_buttons[i].Configure(m_record.released[i], m_record.pressed[i]);
            m_buttons[i].SetChecked(m_record.checked[i]);
            // With margin 2, size 20 and spacing 1, the third button starts at 2 + 2 * 21 = 44.
            const int x = m_record.margin + i * (m_record.size + m_record.spacing);
            m_buttons[i].SetWindowPos(nullptr, x, m_record.margin, m_record.size, m_record.size,
                                      SWP_NOZORDER);
        }
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int i = int(LOWORD(wParam)) - IDC_FREEHAND_MODE_FIRST;
        if (i >= 0 && i < m_record.count && HIWORD(wParam) == BN_CLICKED) {
            // A click toggles the button; a grouped button cannot be cleared, and the others of
            // its group are.
            WR_Freehand::ApplyChooserClick(m_record, i, !m_buttons[i].Checked());
            // One click can clear other buttons of the group, so all of them are set again from
            // the record.
            for (int k = 0; k < m_record.count; ++k)
                m_buttons[k].SetChecked(m_record.checked[k]);
            EndDialog(IDOK);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Owner-drawn buttons send their drawing request to the parent, so it is answered here and
        // passed to the matching button; other controls go to the base class.
        if (message == WM_DRAWITEM && lParam) {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            const int i = int(item.CtlID) - IDC_FREEHAND_MODE_FIRST;
            if (i >= 0 && i < m_record.count) {
                m_buttons[i].Draw(item);
                return TRUE;
            }
        }
        if (message == WM_ERASEBKGND && wParam) {
            CRect r;
            GetClientRect(&r);
            ::FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(m_brush.GetSafeHandle()));
            return TRUE;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    WR_Freehand::ChooserRecord& m_record;
    CModeButton m_buttons[10];
    CBrush m_brush;
};

// Group 0 is a free toggle. A button in any other group stays checked when clicked again, and a
// positive group also clears its other members, so a click leaves exactly one of them checked.
void WR_Freehand::ApplyChooserClick(ChooserRecord& r, int32_t i, bool nowChecked) {
    if (i < 0 || i >= r.count)
        return;
    if (nowChecked || r.group[i] != 0)
        r.checked[i] = true;
    else
        r.checked[i] = false;
    if (r.group[i] > 0)
        for (int32_t k = 0; k < r.count; ++k)
            if (k != i && r.group[k] == r.group[i])
                r.checked[k] = false;
}

// Describes the chooser for the current kind. The button index is the mode number, so the order of
// kChooserPictures must match modes 0 to 2.
WR_Freehand::ChooserRecord WR_Freehand::ChooserFor(CPoint screen) const {
    ChooserRecord r;
    r.at = screen;
    // Kind 3 offers the first two modes, kinds 0 and 2 all three; a count of 0 keeps the chooser
    // closed for the rest.
    r.count = m_kind == 3 ? 2 : (m_kind == 0 || m_kind == 2) ? 3 : 0;
    r.count = std::clamp(r.count, 0, 10);
    for (int32_t i = 0; i < r.count; ++i) {
        r.group[i] = 1;
        r.checked[i] = m_mode == i;
        r.released[i] = ProgramFile(kChooserPictures[i][0]);
        r.pressed[i] = ProgramFile(kChooserPictures[i][1]);
    }
    return r;
}

// Centres the chooser on the point. Three buttons of 20 with spacing 1 and margin 2 need 66 by 24,
// so at 100, 100 it starts at 67, 88. The corner is kept from going below 0.
CRect WR_Freehand::ChooserRect(const ChooserRecord& r) {
    const int32_t count = std::clamp(r.count, 0, 10);
    const int w = count > 0 ? count * r.size + (count - 1) * r.spacing + 2 * r.margin : r.size + 2 * r.margin;
    const int h = r.size + 2 * r.margin;
    const int left = std::max(0, int(r.at.x) - w / 2), top = std::max(0, int(r.at.y) - h / 2);
    return CRect(left, top, left + w, top + h);
}

// Runs the chooser and returns the mode afterwards, which is the old one if nothing could be
// opened or the dialog was cancelled.
int32_t WR_Freehand::OpenModeChooser(CPoint screen) {
    ChooserRecord record = ChooserFor(screen);
    if (record.count == 0 || !win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_FREEHAND_MODE_CHOOSER)))
        return m_mode;
    CWR_Freehand_MouseModeDialog dialog(record, this);
    if (dialog.DoModal() != IDOK)
        return m_mode;
    // The buttons form one group, so after a click one is checked and its index becomes the mode.
    for (int32_t i = 0; i < record.count; ++i)
        if (record.checked[i]) {
            m_mode = i;
            break;
        }
    return m_mode;
}
