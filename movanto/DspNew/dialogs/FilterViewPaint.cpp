/*
 * Paints a filter's spectra and gain curve into an off-screen bitmap and copies that to the window
 * in one step. PaintFilterView moves the view into bitmap coordinates and sets up one
 * SpectrumAxes, which grid and curves share so that they line up. DrawLevelGrid adds the gain axis
 * to it, so it has to run before a gain curve is drawn. A full paint renews margins and labels, a
 * clipped one only a strip of columns. A mutex lets one thread paint at a time, and a paint that
 * finds it taken gives up with false.
 */
#include "DspNew/dialogs/FilterViewPaint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace spectral {

namespace {

constexpr COLORREF kMargin = RGB(6, 7, 12);
constexpr COLORREF kBackground = RGB(24, 28, 44);
constexpr COLORREF kGrid = RGB(60, 70, 100);
constexpr COLORREF kText = RGB(165, 184, 217);
constexpr COLORREF kInput = RGB(80, 160, 255);
constexpr COLORREF kOutput = RGB(0, 198, 0);
constexpr COLORREF kGain = RGB(255, 200, 0);
constexpr int32_t kFrequencyIntervals = 5, kNoteIntervals = 12, kLevelDivisions = 4, kGainDivisions = 8;

void Text(HDC dc, int x, int y, const char* text) {
    ::TextOutA(dc, x, y, text, int(std::strlen(text)));
}

// A pen selected for the life of the object.
struct ScopedPen {
    ScopedPen(HDC dc, COLORREF colour, int width = 1)
        : dc(dc), pen(::CreatePen(PS_SOLID, width, colour)), old(::SelectObject(dc, pen)) {}
    ~ScopedPen() {
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    }
    // Members are initialised in this order, and old needs the pen to exist already. A copy of the
    // object would delete the same pen again.
    HDC dc;
    HPEN pen;
    HGDIOBJ old;
};

// right and bottom are exclusive, so callers add 1 to cover the last column and row.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    const RECT r{left, top, right, bottom};
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// The level in dB (less 120) shown at a row: the inverse of the level axis.
double RowLevelDb(const SpectrumAxes& a, const SpectrumRect& v, double row) {
    // With base and offset 0, divisor 1 and scale 2, a row 200 above the bottom gives 200 / 40 *
    // 20 - 120 = -20 dB.
    if (a.levelAxis == 2 && a.levelScale != 0)
        return (v.bottom - row + a.levelBase + a.levelOffset) * a.levelDivisor / (20.0 * a.levelScale) *
                   20.0 -
               120.0;
    // Here the rows measure the level itself, so the logarithm is taken afterwards: level 1000
    // gives 60 - 120 = -60 dB. The floor of 1e-12 keeps the logarithm defined at level 0 and
    // below.
    if (a.levelAxis == 1 && a.levelScale != 0) {
        const double level = (v.bottom - row) * a.levelDivisor / a.levelScale + a.levelBase;
        return 20.0 * std::log10(std::max(level, 1e-12)) - 120.0;
    }
    return -120.0;
}

// Note names on the logarithmic axis: a line every R semitones from the note under the left edge
// (the edge's bin number taken as its frequency), each labelled with its note.
void DrawNoteGrid(HDC dc, const FilterViewPicture& p, const SpectrumAxes& a, const SpectrumRect& v,
                  int32_t clipLeft, int32_t clipRight, bool labels) {
    // Both edges are held above zero because they go into a logarithm and b0 is also a divisor.
    const double b0 = std::max(1e-6f, XToBin(p.block, a, v, float(v.left)));
    const double b1 = std::max(1e-6f, XToBin(p.block, a, v, float(v.right)));
    const int32_t i0 = int32_t(12.0 * std::log2(b0 / 880.0));
    const double span = 12.0 * std::log2(b1 / b0);
    // Edges at bins 110 and 1760 give i0 = -36 and a span of 48 semitones, hence a line every 4
    // semitones with the first at note -32.
    const int32_t r = std::max(1, int32_t(span / kNoteIntervals));
    // At least 150 steps are tried. The walk starts from a bin number and not from a true
    // frequency, so with fftLength below sampleRate it begins left of the view; steps outside the
    // view are skipped below.
    const int32_t n = std::max(150, int32_t(span));
    char text[32];
    for (int32_t k = 0; k <= n; ++k) {
        const int32_t note = i0 + (k + 1) * r;
        // Note 0 is 880 Hz. Note 12 is 1760 Hz, which with fftLength 4096 and sampleRate 44100
        // lies near bin 163.
        const double bin = 880.0 * std::pow(2.0, note / 12.0) * p.block.fftLength / std::max(1, p.sampleRate);
        const int x = int(BinToX(p.block, a, v, float(bin)));
        if (x <= v.left || x > v.right)
            continue;
        if (p.block.grid == 2 && x >= clipLeft && x <= clipRight) {
            ::MoveToEx(dc, x, v.top, nullptr);
            ::LineTo(dc, x, v.bottom + 1);
        }
        // NoteName gets the number as text with a dot. When it finds no name, the line stays
        // without a label.
        std::snprintf(text, sizeof text, "%d.", note);
        std::string name;
        if (!labels || !NoteName(text, &name))
            continue;
        Text(dc, v.left / 2 + (x - v.left) + 13 + (k == n ? 7 : 0), v.top - 16, name.c_str());
    }
}

void DrawFrequencyGrid(HDC dc, const FilterViewPicture& p, const SpectrumAxes& a, const SpectrumRect& v,
                       int32_t clipLeft, int32_t clipRight, bool labels) {
    // Note lines need the logarithmic axis; any other setting uses the evenly spaced lines below.
    if (p.block.showNotes == 2 && p.block.frequencyAxis == 2) {
        DrawNoteGrid(dc, p, a, v, clipLeft, clipRight, labels);
        return;
    }
    const double step = double(v.Width()) / kFrequencyIntervals;
    char text[32];
    for (int32_t k = 0; k <= kFrequencyIntervals; ++k) {
        const int x = int(std::lround(v.left + k * step));
        if (p.block.grid == 2 && x >= clipLeft && x <= clipRight) {
            ::MoveToEx(dc, x, v.top, nullptr);
            ::LineTo(dc, x, v.bottom + 1);
        }
        // The lines are evenly spaced in pixels, so the frequency is read back from the axis and
        // the labels hold for any axis type. Bin 100 at 44100 Hz and fftLength 4096 is shown as
        // "1076", bin 50 as "538.3".
        const double hz =
            double(p.sampleRate) * XToBin(p.block, a, v, float(x)) / std::max(1, p.block.fftLength);
        if (hz >= 1000)
            std::snprintf(text, sizeof text, "%d", int(hz));
        else if (hz > 0)
            std::snprintf(text, sizeof text, "%#.1f", hz);
        else
            std::snprintf(text, sizeof text, "0");
        const int at = k == 0 ? v.left : v.left / 2 + int(k * step) + (k == kFrequencyIntervals ? -10 : 10);
        if (labels)
            Text(dc, at, v.top - 16, text);
    }
}

void DrawLevelGrid(HDC dc, const FilterViewPicture& p, SpectrumAxes& a, const SpectrumRect& v,
                   int32_t clipLeft, int32_t clipRight, bool labels) {
    char text[32];
    const int16_t selection = p.block.curveSelection;
    for (int32_t k = 0; k <= kLevelDivisions; ++k) {
        const double row = v.top + double(k) * v.Height() / kLevelDivisions;
        // The selection decides which lines are drawn, level lines here or gain lines below, but
        // both scales get their labels.
        if (p.block.grid == 2 && (selection == 1 || selection == 3)) {
            ::MoveToEx(dc, clipLeft, int(row), nullptr);
            ::LineTo(dc, clipRight, int(row));
        }
        if (!labels)
            continue;
        const double db = RowLevelDb(a, v, row);
        if (db > -100)
            std::snprintf(text, sizeof text, "%.1f", db);
        else
            std::snprintf(text, sizeof text, "%d", int(db));
        // Longer numbers start further left and those without a minus sign 3 pixels further right:
        // -45.0 starts at v.left - 29, 5.0 at v.left - 20.
        const int x = v.left - (std::fabs(db) >= 10 ? 29 : 23) + (db >= 0 ? 3 : 0);
        // The top label hangs below its row and the bottom one stands above it, so both stay
        // beside the view.
        const int y = int(std::lround(row)) - (k == 0 ? 0 : k == kLevelDivisions ? 13 : 5);
        Text(dc, x, y, text);
    }
    // Needed even when neither gain lines nor labels are drawn, because DrawCurve later reads
    // zeroDbRow and pixelsPerDb from the same axes.
    SetupGainAxis(p.block, v, kGainDivisions, &a);
    ::SetTextColor(dc, kGain);
    const double step = double(v.Height()) / kGainDivisions;
    // Runs well past the labelled divisions, so that lines still cover the view when the 0-dB row
    // is far from its middle. Rows outside the view are skipped.
    for (int32_t k = -(kGainDivisions + 30); k <= kGainDivisions + 30; ++k) {
        const int y = int(std::lround(a.zeroDbRow - k * step));
        if (y < v.top || y > v.bottom)
            continue;
        if (p.block.grid == 2 && selection == 2) {
            ::MoveToEx(dc, clipLeft, y, nullptr);
            ::LineTo(dc, k == 0 ? clipRight : clipRight + 1, y);
        }
        if (!labels) {
            continue;
        } else if (k == 0) {
            Text(dc, v.right + 8, int(a.zeroDbRow - 5), "0.0");
        } else if (std::abs(k) <= kGainDivisions && a.pixelsPerDb != 0) {
            // With 25 rows per step and 5 pixels per dB, k = 1 is labelled "5.0" and k = 2 "10".
            const double db = k * step / a.pixelsPerDb;
            if (db <= -10 || db >= 10)
                std::snprintf(text, sizeof text, "%d", int(db));
            else
                std::snprintf(text, sizeof text, "%.1f", db);
            constexpr int kHeight = 12;
            const int at = y == v.top ? y : y == v.bottom ? y - kHeight + 1 : y - kHeight / 2;
            Text(dc, v.right + 7, at, text);
        }
    }
    ::SetTextColor(dc, kText);
}

// A curve as a line through every visible bin (a bin at its column, one segment from each bin's
// level to the next), or with Drawmode 2 as a bar from the bottom at each bin: spectra on the
// level axis, gains on the gain axis. Only the bins whose segments reach the clip range are
// walked; the device context clips the rest.
void DrawCurve(HDC dc, const FilterViewPicture& p, const SpectrumAxes& a, const SpectrumRect& v,
               const float* values, bool isGain, int32_t clipLeft, int32_t clipRight) {
    if (!values || p.bins <= 0)
        return;
    // lastBin may equal h, one past the last value. The clamp in row then repeats the final value,
    // so the line runs on to that bin's column.
    const int32_t h = p.bins;
    const bool bars = p.block.drawMode == 2 && !isGain;
    const auto row = [&](int32_t bin) {
        const float value = values[size_t(std::clamp(bin, 0, h - 1))];
        if (!isGain)
            return int(LevelToRow(a, v, value, true));
        // Zero, negative and non-finite gains count as 1e-9, that is -180 dB, and are then held to
        // the view. A gain of 0.5 at 5 pixels per dB lies 30 rows below the 0-dB row.
        const double safe = std::isfinite(value) && value > 1e-9f ? double(value) : 1e-9;
        return int(std::clamp(a.zeroDbRow - a.pixelsPerDb * 20.0 * std::log10(safe), double(v.top),
                              double(v.bottom)));
    };
    const auto column = [&](int32_t bin) {
        // Columns may fall one pixel outside the view, so a segment can enter or leave across the
        // edge.
        const double x = BinToX(p.block, a, v, float(std::max(bin, 0)));
        return int(std::clamp(std::lround(x), long(v.left) - 1, long(v.right) + 1));
    };
    // The bins from the one left of the clip range to the one right of it.
    const int32_t firstBin = std::max(0, int32_t(a.firstVisibleBin) - 1);
    const int32_t lastBin = std::min(h, int32_t(a.lastVisibleBin) + 2);
    // Starts one bin before the clip range, so the segment that crosses its left edge is drawn
    // too.
    int32_t from =
        std::max(firstBin, int32_t(XToBin(p.block, a, v, float(std::max<int32_t>(clipLeft, v.left)))) - 1);
    from = std::min(from, lastBin);
    if (bars) {
        for (int32_t i = from; i <= lastBin; ++i) {
            const int x = column(i);
            // Leaving the loop here relies on columns not falling as the bin number rises.
            if (x > clipRight)
                break;
            if (x < clipLeft || x < v.left)
                continue;
            ::MoveToEx(dc, x, v.bottom, nullptr);
            ::LineTo(dc, x, row(i) - 1);
        }
        return;
    }
    int px = column(from), py = row(from);
    ::MoveToEx(dc, px, py, nullptr);
    // The segment is drawn before the range is tested, so the one crossing the right edge is not
    // lost.
    for (int32_t i = from + 1; i <= lastBin; ++i) {
        const int x = column(i), y = row(i);
        ::LineTo(dc, x, y);
        if (x > clipRight + 1)
            break;
        px = x;
        py = y;
    }
    ::LineTo(dc, px + 1, py); // the line's last point
}

} // namespace

// Created once, on first use, and shared by all views of the process. The handle is null if
// creation fails, which PaintFilterView tests.
HANDLE FilterViewPaintLock() {
    static HANDLE lock = ::CreateMutexA(nullptr, FALSE, nullptr);
    return lock;
}

// True only when the finished picture reached the window. False also covers a missing window, an
// empty view and a paint under way on another thread, so a caller that needs the picture has to
// ask again.
bool PaintFilterView(const FilterViewPicture& p, int32_t clipLeft, int32_t clipRight) {
    if (!p.window)
        return false;
    const SpectrumRect home = p.view;
    if (home.Width() <= 0 || home.Height() <= 0)
        return false;
    HANDLE lock = FilterViewPaintLock();
    // The zero timeout means the caller is never held up by another thread's paint.
    if (!lock || ::WaitForSingleObject(lock, 0) != WAIT_OBJECT_0)
        return false;
    // Clamping comes before the test for a full paint, so a range wider than the view counts as
    // full.
    clipLeft = std::clamp<int32_t>(clipLeft, home.left, home.right);
    clipRight = std::clamp<int32_t>(clipRight, home.left, home.right);
    const bool full = clipLeft == home.left && clipRight == home.right;
    // The view's right and bottom edges are part of the picture, hence the extra 1: a view 400
    // wide takes 401 columns between its margins.
    const int width = home.Width() + FILTER_VIEW_LEFT + FILTER_VIEW_RIGHT + 1;
    const int height = home.Height() + FILTER_VIEW_TOP + FILTER_VIEW_BOTTOM + 1;
    // The window position of the picture's top left corner, used to go from window to bitmap
    // coordinates and back.
    const int originX = home.left - FILTER_VIEW_LEFT, originY = home.top - FILTER_VIEW_TOP;
    // The view in the bitmap's coordinates, the clip range with it.
    SpectrumRect v = home;
    v.left = FILTER_VIEW_LEFT;
    v.top = FILTER_VIEW_TOP;
    v.right = int16_t(home.Width() + FILTER_VIEW_LEFT);
    v.bottom = int16_t(home.Height() + FILTER_VIEW_TOP);
    // With originX 20, a clip range of 100 to 150 becomes 80 to 130, and the strip is 51 columns
    // wide.
    const int32_t cl = clipLeft - originX, cr = clipRight - originX;
    // A clipped paint's bitmap holds the clip range's columns alone, the window's pixels first:
    // the rest of the view and its margins stay as they are.
    const int stripLeft = full ? 0 : cl, stripWidth = full ? width : cr - cl + 1;
    bool painted = false;
    HDC window = ::GetDC(p.window);
    HDC dc = window ? ::CreateCompatibleDC(window) : nullptr;
    HBITMAP bitmap = window ? ::CreateCompatibleBitmap(window, stripWidth, height) : nullptr;
    if (dc && bitmap) {
        HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
        if (full) {
            Fill(dc, 0, 0, width, height, kMargin);
            Fill(dc, v.left, v.top, v.right + 1, v.bottom + 1, kBackground);
        } else {
            ::BitBlt(dc, 0, 0, stripWidth, height, window, originX + stripLeft, originY, SRCCOPY);
            ::SetViewportOrgEx(dc, -stripLeft, 0, nullptr);
            // The shifted viewport origin puts column cl at the strip's first pixel, so the
            // drawing functions use the same coordinates for full and clipped paints.
            Fill(dc, cl, v.top, cr + 1, v.bottom + 1, kBackground);
        }
        HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, kText);
        SpectrumAxes a;
        a.sampleRate = p.sampleRate;
        // The axes are set up for the moved view v, not for p.view, because all drawing goes to
        // the bitmap.
        SetupFilterFrequencyAxis(p.block, v, &a);
        SetupFilterLevelAxis(p.block, v, p.smin, p.smax, 1.0f, &a);
        ::SaveDC(dc);
        // A clipped paint changes the clip range's columns alone; the labels in the margins
        // stay as the window shows them.
        if (!full)
            ::IntersectClipRect(dc, cl, v.top, cr + 1, v.bottom + 1);
        {
            // The inner block ends the pen's life before the curves select their own pens.
            ScopedPen grid(dc, kGrid);
            DrawFrequencyGrid(dc, p, a, v, cl, cr, full);
            DrawLevelGrid(dc, p, a, v, cl, cr, full);
        }
        // The curves stay inside the clip range and the view.
        ::IntersectClipRect(dc, cl, v.top, cr + 1, v.bottom + 1);
        const int16_t mode = p.block.displayMode, selection = p.block.curveSelection;
        // Mode 1 shows one curve: input, gain or output for selection 1, 2 or 3. In mode 2,
        // selection 2 gives output and gain, and selection 3 input and output. In mode 3,
        // selections 2 and 3 both give all three.
        const bool input = selection == 1 || (mode >= 2 && selection == 3) || (mode == 3 && selection == 2);
        const bool output = (mode == 1 && selection == 3) || (mode >= 2 && selection >= 2);
        const bool gain = selection == 2 || (mode == 3 && selection == 3);
        if (mode >= 1 && mode <= 3) {
            // Later curves cover earlier ones, so gain lies over output and output over input.
            if (input) {
                ScopedPen pen(dc, kInput);
                DrawCurve(dc, p, a, v, p.input, false, cl, cr);
            }
            if (output) {
                ScopedPen pen(dc, kOutput);
                DrawCurve(dc, p, a, v, p.output, false, cl, cr);
            }
            if (gain) {
                ScopedPen pen(dc, kGain);
                DrawCurve(dc, p, a, v, p.gain, true, cl, cr);
            }
        }
        ::RestoreDC(dc, -1);
        ::SelectObject(dc, oldFont);
        ::SetViewportOrgEx(dc, 0, 0, nullptr);
        // The viewport origin is back at zero by now, so the copy starts at the strip's first
        // pixel.
        painted =
            ::BitBlt(window, originX + stripLeft, originY, stripWidth, height, dc, 0, 0, SRCCOPY) != FALSE;
        ::SelectObject(dc, oldBitmap);
    }
    // Reached also when a context or the bitmap could not be created, so each handle is tested on
    // its own. The bitmap has already left the context, as deleting it requires.
    if (bitmap)
        ::DeleteObject(bitmap);
    if (dc)
        ::DeleteDC(dc);
    if (window)
        ::ReleaseDC(p.window, window);
    ::ReleaseMutex(lock);
    return painted;
}

} // namespace spectral
