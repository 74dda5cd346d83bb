/*
 * Turns a response of n + 1 levels into row heights, spreads these over pixel columns on a
 * logarithmic axis and paints the result over a labelled grid. DrawEqResponse runs the whole and
 * first writes the window's size and the colours into the EqViewRecord; the grid and column
 * helpers read their geometry from that record, so it has to be filled before they are called. The
 * axis scales in the record come from the caller. RegisterEqResponseView hands DrawEqResponse over
 * as the drawer.
 */
#include "DspNew/dialogs/EqResponseView.h"

#include <WOXMemoryLayer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace spectral {

void DrawFrequencyLine(HDC dc, float f, const char* label, const EqViewRecord& d) {
    f = std::clamp(f, d.lowestFrequency, d.highestFrequency);
    // Keeps both logarithms defined when the record's lowest frequency is zero or less.
    const float lowest = d.lowestFrequency > 0 ? d.lowestFrequency : 1.0f;
    // With lowest 10, binsPerHertz 1 and pixelsPerDecade 100, f = 90 gives log10(100) - log10(10)
    // = 1, which is 100 pixels right of d.left.
    const int x = int(std::trunc(
        (std::log10(f * d.binsPerHertz + lowest) - std::log10(lowest)) * d.pixelsPerDecade + float(d.left)));
    // A labelled line starts lower to leave room for its text, which is also held back from the
    // right edge.
    MoveToEx(dc, x, d.top + (label ? 16 : 5), nullptr);
    LineTo(dc, x, d.height - d.bottomMargin - 5);
    if (label) {
        SetTextColor(dc, d.textColour);
        TextOutA(dc, std::min(x, d.width - 50) - 12, d.top + 5, label, int(std::strlen(label)));
    }
}

void DrawLevelLine(HDC dc, int16_t level, const char* label, const EqViewRecord& d) {
    const float range = d.highLevel - d.lowLevel;
    // With lowLevel -20, highLevel 20, top 0 and height 200, level 0 lands on row 100 and level 5
    // on -(-15 / 40) * 200 = 75. An empty range would divide by zero, so it puts the line at the
    // top.
    const int y =
        range == 0
            ? d.top
            : int(std::trunc(float(d.top) - (d.lowLevel + float(level)) / range * float(d.height - d.top)));
    const int start = d.left + (level == 0 && label && std::strstr(label, "dB") ? 24 : 20);
    MoveToEx(dc, start, y, nullptr);
    LineTo(dc, d.width - 5, y);
    if (label) {
        SetTextColor(dc, d.textColour);
        TextOutA(dc, d.left + 5, y - 7, label, int(std::strlen(label)));
    }
}

// Reads heights[0] to heights[n], and columns must hold kEqCurveColumns values. Low bins lie
// several columns apart and are joined by interpolation, while high bins share a column and the
// last one written stays. Each segment starts in the column where the previous one ended, so no
// gap opens between them.
int32_t BuildEqCurveColumns(const float* heights, int32_t n, const EqViewRecord& d, int32_t* columns) {
    const auto x = [&](int32_t i) {
        // With pixelsPerDecade 100, bin 0 falls on column 1 and bin 90 on column 101. Column 0
        // therefore keeps the caller's value, and the drawing loops skip it.
        return int32_t(std::trunc((std::log10(double(i) + 10.0) - 1.0) * d.pixelsPerDecade)) + 1;
    };
    const auto limited = [&](float h) {
        // A height that is not a number stands at the top.
        const float v = std::isfinite(h) ? std::trunc(h) : float(d.top);
        return int32_t(std::clamp(v, float(d.top), float(d.height)));
    };
    int32_t built = 0;
    for (int32_t i = 0; i + 1 <= n; ++i) {
        const int32_t l = limited(heights[i]), o = limited(heights[i + 1]);
        const int32_t start = x(i), end = x(i + 1);
        // Stops before a write could pass the end of columns, or once a segment starts beyond the
        // window.
        if (end + 1 >= kEqCurveColumns || start > d.width)
            break;
        if (start == end) {
            if (start >= 0) {
                columns[start] = l;
                built = std::max(built, start + 1);
            }
            continue;
        }
        for (int32_t k = start; k <= end; ++k) {
            if (k < 0)
                continue;
            columns[k] =
                k <= 0 ? l
                       : l + int32_t(std::trunc(float(o - l) / float(end - start) * float(k - start + 1)));
            built = std::max(built, k + 1);
        }
    }
    return built;
}

// levels must hold n + 1 values. The answer is 0 on every path, so it does not tell whether
// anything was drawn.
int32_t DrawEqResponse(EqDesign* design, const float* levels, int32_t n, float fullScale, int32_t sampleRate,
                       EqViewRecord* display) {
    if (!display || !display->window || !design || !levels || n < 1)
        return 0;
    EqViewRecord& d = *display;
    HWND window = static_cast<HWND>(d.window);
    RECT client{};
    GetClientRect(window, &client);
    d.left = 0;
    d.top = 0;
    d.width = int16_t(client.right - client.left);
    d.height = int16_t(client.bottom - client.top);
    d.brushColour = kEqBrushColour;
    d.textColour = kEqTextColour;
    d.curveColour = kEqCurveColour;
    d.sampleRate = sampleRate;
    HDC dc = d.dc ? static_cast<HDC>(d.dc) : GetDC(window);
    if (!dc)
        return 0;
    HFONT font = d.font ? static_cast<HFONT>(d.font) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    // Infinite levels are left out of the search for the peak, as one of them would flatten all
    // finite levels onto the middle.
    if (fullScale == 0)
        for (int32_t i = 0; i < n; ++i)
            if (std::isfinite(levels[i]))
                fullScale = std::max(fullScale, std::fabs(levels[i]));
    if (fullScale == 0)
        fullScale = 1; // a flat response draws on the middle line

    const float h = float(d.height - d.top);
    std::vector<float> y(size_t(n) + 1);
    // A level equal to fullScale lies half the height above the middle. outputDb moves the whole
    // curve by 1/40 of the height per dB: 4 dB at height 200 is 20 rows up.
    for (int32_t i = 0; i <= n; ++i)
        y[size_t(i)] =
            float(d.top) - h * design->outputDb * 0.025f + h / 2 - (levels[i] / fullScale) * h * 0.5f;

    HPEN gridPen = CreatePen(PS_SOLID, 1, d.textColour);
    HPEN curvePen = CreatePen(PS_SOLID, 1, d.curveColour);
    HBRUSH brush = CreateSolidBrush(d.brushColour);
    HGDIOBJ oldPen = SelectObject(dc, gridPen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetROP2(dc, R2_COPYPEN);
    SetBkMode(dc, TRANSPARENT);

    const struct {
        float f;
        const char* label;
    } frequencies[] = {{100, "100 Hz"}, {200, nullptr},  {500, nullptr},   {1000, "1 kHz"},
                       {2000, nullptr}, {5000, nullptr}, {10000, "10 kHz"}};
    for (const auto& f : frequencies)
        DrawFrequencyLine(dc, f.f, f.label, d);
    const struct {
        int16_t level;
        const char* label;
    } rows[] = {{0, "0 dB"}, {5, "  5"}, {10, " 10"}, {15, " 15"}, {-5, "- 5"}, {-10, "-10"}, {-15, "-15"}};
    for (const auto& r : rows)
        DrawLevelLine(dc, r.level, r.label, d);

    if (!d.curveOff) {
        int32_t columns[kEqCurveColumns] = {};
        const int32_t built = BuildEqCurveColumns(y.data(), n, d, columns);
        // The bars are painted solid on a copy of the window, and the whole copy is then blended
        // back. Pixels without a bar blend with themselves and keep their colour, so only the area
        // is tinted. Without a blend function the area is left out and the curve is still drawn.
        if (WOXAlphaBlendProc blend = GetAlphaBlendProc()) {
            HDC memory = CreateCompatibleDC(dc);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, d.width, d.height);
            if (memory && bitmap) {
                HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
                BitBlt(memory, 0, 0, d.width, d.height, dc, 0, 0, SRCCOPY);
                const int middle = (d.height + d.top) / 2;
                for (int32_t k = 0; k < built; ++k) {
                    if (!(d.left < k && k + d.left < d.width))
                        continue;
                    // Spans from the middle row to the curve, whichever is higher; a column on the
                    // middle row gives an empty bar.
                    RECT bar{k + d.left, std::min(middle, columns[k]), k + d.left + 1,
                             std::max(middle, columns[k])};
                    FillRect(memory, &bar, brush);
                }
                BLENDFUNCTION f{AC_SRC_OVER, 0, 120, 0};
                blend(dc, 0, 0, d.width, d.height, memory, 0, 0, d.width, d.height, f);
                SelectObject(memory, oldBitmap);
            }
            if (bitmap)
                DeleteObject(bitmap);
            if (memory)
                DeleteDC(memory);
        }
        SelectObject(dc, curvePen);
        for (int32_t k = 0; k + 1 < built; ++k) {
            if (!(d.left < k && k + d.left < d.width))
                continue;
            MoveToEx(dc, k + d.left, columns[k], nullptr);
            LineTo(dc, k + d.left + 1, columns[k + 1]);
        }
    }

    // The old objects go back in first, since a pen or brush must not be deleted while it is
    // selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    DeleteObject(gridPen);
    DeleteObject(curvePen);
    DeleteObject(brush);
    // Only a context obtained here is released; one supplied in the record stays with the caller.
    if (!d.dc)
        ReleaseDC(window, dc);
    return 0;
}

void RegisterEqResponseView() {
    SetEqResponseDrawer(&DrawEqResponse);
}

} // namespace spectral
