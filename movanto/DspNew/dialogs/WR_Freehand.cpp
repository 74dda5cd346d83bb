#include "DspNew/dialogs/WR_Freehand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool IsMarker(float v) {
    return v == WR_Freehand::kLockedMarker || v == WR_Freehand::kErasedMarker;
}

} // namespace

BEGIN_MESSAGE_MAP(WR_Freehand, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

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

bool WR_Freehand::SetDataAndRanges(float* array, int32_t length, float x1, float x2, float y1, float y2) {
    m_external = array;
    m_externalLength = length;
    m_axes[0].zoom = m_axes[1].zoom = 1;
    SetRanges(x1, x2, y1, y2);
    SetView(x1, x2, y1, y2);
    return array != nullptr;
}

void WR_Freehand::SetRanges(float x1, float x2, float y1, float y2) {
    m_axes[0].rangeMin = std::min(x1, x2);
    m_axes[0].rangeMax = std::max(x1, x2);
    m_axes[1].rangeMin = std::min(y1, y2);
    m_axes[1].rangeMax = std::max(y1, y2);
}

void WR_Freehand::SetView(float x1, float x2, float y1, float y2) {
    m_axes[0].viewMin = std::min(x1, x2);
    m_axes[0].viewMax = std::max(x1, x2);
    m_axes[1].viewMin = std::min(y1, y2);
    m_axes[1].viewMax = std::max(y1, y2);
    for (int32_t i = 0; i < m_curvesInUse; ++i)
        Notify(i, kShow, false);
}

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
    Axis& a = m_axes[std::clamp(axis, 0, 1)];
    a.minLines = minLines;
    a.maxLines = maxLines;
    a.gridStep = 1.0f;
    a.autoStep = 1;
    a.label = a.line = line;
    a.zeroLabel = a.zeroLine = zero;
    a.scale = scale;
    return axis;
}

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
    for (int32_t i = 0; i < m_curvesInUse; ++i)
        Notify(i, kShow, true);
    return true;
}

bool WR_Freehand::LayoutPlot() {
    if (GetSafeHwnd())
        GetClientRect(&m_client);
    m_plot = m_client;
    m_plot.right += 1;
    m_plot.bottom += 1;
    m_plot.left += m_leftStrip;
    m_plot.bottom -= m_bottomStrip;
    const int32_t columns = m_plot.right - m_plot.left;
    if (columns >= 1 && m_plot.bottom > m_plot.top) {
        for (Curve& c : m_curves)
            c.columns.assign(size_t(columns), Column{});
        m_columnCount = columns;
    }
    return !m_curves[0].columns.empty();
}

float WR_Freehand::PixelOf(float v) const {
    const Axis& y = m_axes[1];
    const float p = float(m_plot.bottom - m_plot.top) / (y.viewMax - y.viewMin);
    return float(m_plot.bottom) - (v - y.viewMin) * p;
}

float WR_Freehand::ValueOf(float py) const {
    const Axis& y = m_axes[1];
    const float p = float(m_plot.bottom - m_plot.top) / (y.viewMax - y.viewMin);
    return (float(m_plot.bottom) - py) / p + y.viewMin;
}

bool WR_Freehand::Prepared(int32_t index, const float* array, int32_t length, Visible* v) {
    if (index < 0 || index >= kCurves)
        return false;
    if (m_curves[index].columns.empty())
        LayoutPlot();
    m_curvesInUse = std::max(m_curvesInUse, index + 1);
    const Axis& x = m_axes[0];
    const Axis& y = m_axes[1];
    if (!array || length <= 0 || m_curves[index].columns.empty() || !(x.rangeMax > x.rangeMin) ||
        !(y.viewMax > y.viewMin))
        return false;
    const double span = double(x.rangeMax) - x.rangeMin;
    v->i0 = std::clamp(int32_t(std::trunc((x.viewMin - x.rangeMin) * (length - 1) / span)), 0, length - 1);
    v->i1 = std::clamp(int32_t(std::trunc((x.viewMax - x.rangeMin) * (length - 1) / span)), 0, length - 1);
    // One visible index fills the first column only.
    v->k = v->i1 > v->i0 ? double(m_columnCount - 1) / (v->i1 - v->i0) : 0.0;
    return true;
}

int32_t WR_Freehand::ColumnOfIndex(int32_t i, int32_t n, const Visible& v) const {
    if (m_axes[0].scale == 1) {
        if (i <= 0)
            return 0;
        const double c = std::floor(m_plot.right * (std::log2(double(i) / n) / 8.0 + 1.0));
        return int32_t(std::clamp(c, 0.0, double(m_columnCount - 1)));
    }
    return int32_t(std::lround((i - v.i0) * v.k));
}

void WR_Freehand::ExchangeCurveArray(int32_t index, int32_t type, float* array, int32_t length) {
    Visible v{};
    if (type != 1 && type != 2 && type != 34 && type != 4) {
        m_dataPoints = length;
        return;
    }
    if (!Prepared(index, array, length, &v))
        return;
    m_dataPoints = length;
    Curve& curve = m_curves[index];
    const bool dB = m_axes[1].scale == 1;
    if (type == 2 || type == 34) {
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
            if (c < 0 || c >= m_columnCount || c <= last)
                continue;
            float value = array[i];
            const bool marker = IsMarker(value);
            if (!marker) {
                if (std::fabs(curve.scale - 1.0f) > 1e-6f)
                    value *= curve.scale;
                if (dB)
                    value = value > 0.0f ? 20.0f * std::log10(value) : -100.0f;
            }
            const float y = marker ? value : PixelOf(value);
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
            InvalidateRect(&r, FALSE);
        }
        return;
    }
    if (type == 1) {
        int32_t runStart = -1, runColumn = -1;
        for (int32_t i = v.i0; i <= v.i1; ++i) {
            const int32_t c = ColumnOfIndex(i, length, v);
            if (c < 0 || c >= m_columnCount)
                continue;
            const Column& col = curve.columns[size_t(c)];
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
        curve.offsetApplied += curve.offsetPending;
        curve.offsetPending = 0.0f;
        std::fill(array, array + length, curve.offsetApplied);
    }
    if (dB)
        for (int32_t i = v.i0; i <= v.i1; ++i)
            if (!IsMarker(array[i]))
                array[i] = std::pow(10.0f, 0.05f * array[i]);
    ExchangeCurveArray(index, 2, array, length);
}

void WR_Freehand::ClampView(Axis& a) {
    a.viewMin = std::max(a.viewMin, a.rangeMin);
    a.viewMin = std::min(a.viewMin, a.viewMax);
    a.viewMax = std::min(a.viewMax, a.rangeMax);
}

int32_t WR_Freehand::SetViewAxis(int32_t axis, float minimum, float maximum, bool redisplay, bool report) {
    if (maximum - minimum == 0.0f)
        return 0;
    Axis& a = m_axes[std::clamp(axis, 0, 1)];
    a.viewMin = minimum;
    a.viewMax = maximum;
    ClampView(a);
    const float span = a.viewMax - a.viewMin;
    a.zoom = span > 0 ? (a.rangeMax - a.rangeMin) / span : 0.0f;
    if (!(a.zoom > 0.0f) || a.zoom > 10000.0f) {
        a.zoom = 1.0f;
        return 1;
    }
    ClampView(a);
    const float range = a.rangeMax - a.rangeMin;
    const float denominator = range - range / a.zoom;
    a.scroll = denominator > 0 ? (a.viewMin - a.rangeMin) / denominator * 100.0f : 0.0f;
    if (redisplay)
        for (int32_t i = 0; i < m_curvesInUse; ++i)
            Notify(i, kShow, false);
    if (report)
        Notify(0, kViewChanged, false);
    return 0;
}

void WR_Freehand::ZoomToRect(int left, int top, int right, int bottom) {
    const float width = float(std::max(1, m_plot.Width())), height = float(std::max(1, m_plot.Height()));
    Axis& x = m_axes[0];
    Axis& y = m_axes[1];
    const float xs = x.viewMax - x.viewMin, ys = y.viewMax - y.viewMin;
    SetViewAxis(0, x.viewMin + xs * (left - m_plot.left) / width,
                x.viewMax + xs * (right - m_plot.right) / width, false, false);
    SetViewAxis(1, y.viewMin + ys * (m_plot.bottom - bottom) / height,
                y.viewMax - ys * (top - m_plot.top) / height, false, false);
    for (int32_t i = 0; i < m_curvesInUse; ++i)
        Notify(i, kShow, false);
}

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
    lo = std::clamp(lo, a.rangeMin, a.rangeMax - span);
    SetViewAxis(axis, lo, lo + span, true, true);
}

void WR_Freehand::Notify(int32_t index, int32_t event, bool sendNow) {
    if (m_external && m_externalLength > 0) {
        ExchangeCurveArray(index, event, m_external, m_externalLength);
        return;
    }
    CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
    if (!parent)
        return;
    const LPARAM value = LPARAM(index) * 65536 | event;
    if (sendNow)
        parent->SendMessage(kNotifyMessage, WPARAM(this), value);
    else
        parent->PostMessage(kNotifyMessage, WPARAM(this), value);
}

void WR_Freehand::SmoothColumns(int32_t columnCount, Column* buffer, int32_t first, int32_t count,
                                int32_t h) {
    if (columnCount <= 0 || count <= 0 || !buffer || first < 0 || first + count > columnCount)
        return;
    std::vector<float> copy(static_cast<size_t>(columnCount));
    for (int32_t i = 0; i < columnCount; ++i)
        copy[size_t(i)] = buffer[i].y;
    while (2 * h > count)
        h = h / 2 - 1;
    if (h <= 0)
        return;
    for (int32_t i = first + 1; i < first + count - 1; ++i) {
        const int32_t a = std::max(i - h, first), b = std::min(i + h, first + count - 1);
        float sum = 0.0f;
        for (int32_t j = a; j <= b; ++j)
            sum += copy[size_t(j)];
        buffer[i].y = sum / float(b - a + 1);
    }
}

float WR_Freehand::AutoStep(const Axis& a) const {
    const float span = a.viewMax - a.viewMin;
    if (!a.autoStep)
        return a.zoom > 0 ? a.gridStep / a.zoom : a.gridStep;
    if (a.minLines <= 0 || span <= 0)
        return 0.0f;
    float step = std::pow(10.0f, std::floor(std::log10(a.minLines * span))) / a.minLines;
    for (int guard = 0; guard < 64 && span / step > a.maxLines && a.maxLines > 0; ++guard)
        step *= 2;
    for (int guard = 0; guard < 64 && span / step < a.minLines; ++guard)
        step /= 2;
    return step;
}

void WR_Freehand::DrawGrid(CDC* dc) {
    CFont font;
    font.CreatePointFont(70, "Arial", dc);
    CFont* oldFont = dc->SelectObject(&font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->GetTextColor();
    // y: lines and labels in the left strip, from 0 upwards and downwards.
    const Axis& y = m_axes[1];
    const float ystep = y.scale == -1 ? 0.0f : AutoStep(y);
    if (ystep > 0 && y.viewMax > y.viewMin) {
        m_axes[1].gridStep = ystep * y.zoom;
        const char* format = ystep > 10 ? "%2.0f" : y.format.c_str();
        for (int pass = 0; pass < 2; ++pass)
            for (float v = pass == 0 ? 0.0f : -ystep; pass == 0 ? v <= y.viewMax : v >= y.viewMin;
                 v += pass == 0 ? ystep : -ystep) {
                if (v < y.viewMin || v > y.viewMax)
                    continue;
                const int py = int(std::trunc(PixelOf(v)));
                CPen pen(PS_SOLID, 1, v == 0.0f ? y.zeroLine : y.line);
                CPen* old = dc->SelectObject(&pen);
                dc->MoveTo(m_plot.left, py);
                dc->LineTo(m_plot.right + 1, py);
                dc->SelectObject(old);
                if (m_leftStrip <= 0)
                    continue;
                char text[32];
                std::snprintf(text, sizeof text, format, double(v));
                const CSize size = dc->GetTextExtent(text);
                dc->SetTextColor(v == 0.0f ? y.zeroLabel : y.label);
                dc->TextOut(m_plot.left - 2 - size.cx, py - size.cy / 2, text);
            }
    }
    // x: lines and labels in the bottom strip.
    const Axis& x = m_axes[0];
    const float xstep = AutoStep(x);
    if (xstep > 0 && x.viewMax > x.viewMin && m_dataPoints > 0) {
        m_axes[0].gridStep = xstep * x.zoom;
        const char* format = xstep > 10 ? "%2.0f" : x.format.c_str();
        const float width = float(m_plot.Width());
        for (float v = std::ceil(x.viewMin / xstep) * xstep; v <= x.viewMax; v += xstep) {
            const int px = m_plot.left + int(std::lround((v - x.viewMin) * width / (x.viewMax - x.viewMin)));
            CPen pen(PS_SOLID, 1, v == 0.0f ? x.zeroLine : x.line);
            CPen* old = dc->SelectObject(&pen);
            dc->MoveTo(px, m_plot.top);
            dc->LineTo(px, m_plot.bottom + 1);
            dc->SelectObject(old);
            if (m_bottomStrip <= 0)
                continue;
            char text[32];
            std::snprintf(text, sizeof text, format, double(v));
            const CSize size = dc->GetTextExtent(text);
            dc->SetTextColor(v == 0.0f ? x.zeroLabel : x.label);
            dc->TextOut(px - size.cx / 2, m_plot.bottom + 1, text);
        }
    }
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void WR_Freehand::DrawCurves(CDC* dc) {
    CRgn clip;
    clip.CreateRectRgn(m_plot.left, m_plot.top, m_plot.right - 1, m_plot.bottom - 1);
    dc->SelectClipRgn(&clip);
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
            if ((b.flags & 7) || IsMarker(b.y) || IsMarker(a.y)) {
                drawn = false;
                continue;
            }
            const int x = m_plot.left + k;
            dc->MoveTo(drawn ? x - 1 : x, int(a.y));
            dc->LineTo(x, int(b.y));
            drawn = true;
        }
        dc->SelectObject(old);
    }
    dc->SelectClipRgn(nullptr);
}

void WR_Freehand::Paint(CDC* dc) {
    const CRect client = m_client;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, std::max(1, client.Width()), std::max(1, client.Height()));
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, m_background);
    if (m_enabled) {
        if (m_axes[0].gridStep != 0 || m_axes[1].gridStep != 0)
            DrawGrid(&memory);
        DrawCurves(&memory);
    }
    dc->BitBlt(client.left, client.top, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldBitmap);
}

void WR_Freehand::OnPaint() {
    CPaintDC dc(this);
    GetClientRect(&m_client);
    Paint(&dc);
}

bool WR_Freehand::PressAction(CPoint p) {
    if (m_dragging || !m_editing || !m_plot.PtInRect(p) || m_curves[0].columns.empty() || m_mode > 2)
        return m_dragging;
    m_dragging = true;
    const int32_t x = p.x - m_plot.left;
    Column& c = m_curves[0].columns[size_t(std::clamp(x, 0, m_columnCount - 1))];
    if (!(c.flags & kLocked)) {
        if (m_mode == 2) {
            c.flags |= kErased;
        } else {
            c.y = float(p.y);
            c.flags &= uint8_t(~kErased);
        }
    }
    m_last = p;
    m_touchedLow = m_touchedHigh = x;
    return true;
}

bool WR_Freehand::DragAction(CPoint p, bool) {
    if (!m_dragging || !m_plot.PtInRect(p) || m_curves[0].columns.empty())
        return false;
    const int32_t lastX = m_last.x - m_plot.left, x = p.x - m_plot.left;
    const int32_t from = std::min(lastX, x), to = std::max(lastX, x);
    for (int32_t k = std::max(from, 0); k <= std::min(to, m_columnCount - 1); ++k) {
        Column& c = m_curves[0].columns[size_t(k)];
        if (c.flags & kLocked)
            continue;
        if (m_mode == 2) {
            c.flags |= kErased;
            continue;
        }
        c.y = x == lastX ? float(p.y)
                         : float(m_last.y) + float(k - lastX) * float(p.y - m_last.y) / float(x - lastX);
        c.flags &= uint8_t(~kErased);
    }
    m_last = p;
    m_touchedLow = std::min(m_touchedLow, x);
    m_touchedHigh = std::max(m_touchedHigh, x);
    return true;
}

void WR_Freehand::ReleaseAction() {
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_kind != 2 && m_touchedHigh >= 0 && m_touchedHigh >= m_touchedLow && m_smooth)
        SmoothColumns(m_columnCount, m_curves[0].columns.data(), std::max(m_touchedLow, 0),
                      std::min(m_touchedHigh, m_columnCount - 1) - std::max(m_touchedLow, 0) + 1, 3);
    m_touchedLow = m_touchedHigh = -1;
    Notify(0, kStroke, false);
}

void WR_Freehand::OnLButtonDown(UINT, CPoint p) {
    if (!m_enabled) {
        Notify(0, kDisabledPress, false);
        return;
    }
    if (PressAction(p)) {
        SetCapture();
        Invalidate(FALSE);
    }
}

void WR_Freehand::OnMouseMove(UINT flags, CPoint p) {
    if (DragAction(p, (flags & MK_SHIFT) != 0))
        Invalidate(FALSE);
}

void WR_Freehand::OnLButtonUp(UINT, CPoint) {
    if (GetCapture() == this)
        ReleaseCapture();
    ReleaseAction();
    Invalidate(FALSE);
}
