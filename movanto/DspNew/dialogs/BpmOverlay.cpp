/*
 * Paints the BPM view in layers, back to front, from the shared state behind Bpm(): backgrounds,
 * waveform, marker dots, tempo grid, play cursor, taps. Markers, grid, cursor and taps reach the
 * screen through PositionToViewX, so they line up; the waveform maps its frames to columns in
 * ColumnPeaks, which caches the result so that a repaint of the same range does not read the audio
 * again. Pens and brushes selected into the dc are swapped out again before they are deleted, as
 * GDI requires. FollowPreviewCursor only moves the visible range, so it takes effect with the next
 * draw.
 */
#include "DspNew/dialogs/BpmOverlay.h"

#include "DspNew/BlockTransfer.h"
#include "DspNew/BpmTools.h"

#include "model/DspMarker.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bpm {

namespace {

constexpr int32_t kHeader = 8;

// The column peaks of the last range drawn: GUI thread only.
struct PeakCache {
    // Project, range and width form the cache key: the peaks are read again only when one of them
    // changes. The pointer is compared, not followed.
    const ProjektInfo* project = nullptr;
    int32_t start = 0, end = 0, width = 0;
    std::vector<float> low, high;
};
PeakCache g_peaks; // GUI thread only

void ColumnPeaks(ProjektInfo* project, const BpmView& v, int32_t width) {
    PeakCache& c = g_peaks;
    if (c.project == project && c.start == v.visibleStart && c.end == v.visibleEnd && c.width == width)
        return;
    // The key is stored before any audio is read, so a project without a track is remembered as
    // flat columns too. The width sizes the vectors and must not be negative here; DrawBpmOverlay
    // returns earlier for 0 or less.
    c = PeakCache{project,
                  v.visibleStart,
                  v.visibleEnd,
                  width,
                  std::vector<float>(width, 0.0f),
                  std::vector<float>(width, 0.0f)};
    SampleInfo* s = project ? CountedListFirst<SampleInfo>(project->pi_SampleInfoList) : nullptr;
    const int32_t span = v.visibleEnd - v.visibleStart;
    if (!s || span <= 0 || width <= 0)
        return;
    spectral::FrameSource source;
    source.first = s;
    source.length = project->pi_Size;
    std::vector<float> frames(static_cast<size_t>(span) + 1);
    spectral::ReadFrameBlock(frames.data(), source, 0, span, v.visibleStart, true, true);
    for (int32_t i = 0; i < span; ++i) {
        // 64 bits keep i * width from overflowing. With 1000 frames on 100 columns, frame 999
        // lands in column 99, so x stays below width. With fewer frames than columns, some columns
        // get none and stay at 0.
        const int32_t x = static_cast<int32_t>(static_cast<int64_t>(i) * width / span);
        // Both peaks start from 0, so a column reaches the zero line even where all its samples
        // are positive.
        c.low[x] = std::min(c.low[x], frames[i]);
        c.high[x] = std::max(c.high[x], frames[i]);
    }
}

void Line(HDC dc, int x, int y0, int y1) {
    ::MoveToEx(dc, x, y0, nullptr);
    ::LineTo(dc, x, y1);
}

} // namespace

// For a view from x 10 to 110 showing 1000 to 2000, position 1500 gives 10 + 500 * 100 / 1000 =
// 60. Position 2000 would give 110 and is clamped to 109, the last pixel inside the view. An empty
// range counts as one sample to avoid a division by zero.
int32_t PositionToViewX(const BpmView& v, int32_t position) {
    const int32_t span = std::max(1, v.visibleEnd - v.visibleStart);
    const int64_t w = v.rect.right - v.rect.left;
    const int64_t x = v.rect.left + (static_cast<int64_t>(position) - v.visibleStart) * w / span;
    return static_cast<int32_t>(std::clamp<int64_t>(x, v.rect.left, v.rect.right - 1));
}

int32_t GridLabelHeight(HDC dc) {
    SIZE s{};
    ::GetTextExtentPoint32A(dc, "888:8", 5, &s);
    return s.cy;
}

void DrawBpmOverlay(HDC dc, ProjektInfo* project, const BpmView& v) {
    const BpmWrapper& w = Bpm();
    const RECT& r = v.rect;
    const int32_t top = r.top + kHeader, height = r.bottom - top;
    HBRUSH back = ::CreateSolidBrush(w.backgroundColour);
    ::FillRect(dc, &r, back);
    ::DeleteObject(back);
    RECT header{r.left, r.top, r.right, top};
    HBRUSH headerBrush = ::CreateSolidBrush(RGB(96, 96, 96));
    ::FillRect(dc, &header, headerBrush);
    ::DeleteObject(headerBrush);
    const int32_t width = r.right - r.left;
    // Without a project or a range only the two backgrounds are painted.
    if (!project || width <= 0 || v.visibleEnd <= v.visibleStart)
        return;
    // The waveform.
    ColumnPeaks(project, v, width);
    HPEN wave = ::CreatePen(PS_SOLID, 1, w.waveColour);
    HGDIOBJ oldPen = ::SelectObject(dc, wave);
    const int32_t middle = top + height / 2;
    for (int32_t x = 0; x < width; ++x) {
        // Samples are on the 16-bit scale: with a height of 200 a peak of 16384 rises 50 pixels
        // above the middle.
        const int32_t y0 = middle - static_cast<int32_t>(g_peaks.high[x] / 32768.0f * (height / 2));
        const int32_t y1 = middle - static_cast<int32_t>(g_peaks.low[x] / 32768.0f * (height / 2));
        // LineTo leaves out its end point; the extra pixel keeps silence visible as a line one
        // pixel high.
        Line(dc, r.left + x, y0, y1 + 1);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(wave);
    // The project's bars and beats as dots in the header strip.
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0)), green = ::CreateSolidBrush(RGB(0, 255, 0));
    // The dc's own brush is put back only at the end of the function, because red or green stays
    // selected until then.
    HGDIOBJ oldBrush = ::SelectObject(dc, red);
    for (auto* m = CountedListFirst<DspMarkerEntry>(project->pi_DspMarkerList); m; m = CountedListNext(m)) {
        const int32_t at = static_cast<int32_t>(m->dme_Position);
        // Bit 0 makes a red dot and wins over bit 1, which makes a green one; entries with neither
        // are skipped.
        if (at < v.visibleStart || at >= v.visibleEnd || !(m->dme_Status & 0x3u))
            continue;
        ::SelectObject(dc, (m->dme_Status & 0x1u) ? red : green);
        const int32_t x = PositionToViewX(v, at);
        ::Ellipse(dc, x - 2, top - 6, x + 2, top - 2);
    }
    // The grid of the chosen tempo, phase and bar start, with its labels.
    const PreviewChoices& c = w.choices;
    const double tempo = w.result.tempo;
    const int32_t rate = std::max(1, project->pi_Periods);
    if (tempo > 0 && w.result.phase != kEmpty) {
        // Samples per beat: 44100 Hz at 120 BPM gives 22050.
        const double period = rate * 60.0 / tempo;
        // The phase counts from the start of the analysed range, so the sum is a project position.
        const double phase = w.result.analysisStart + w.result.phase;
        const int32_t label = GridLabelHeight(dc);
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkMode(dc, OPAQUE);
        const int64_t first = static_cast<int64_t>(std::ceil((v.visibleStart - phase) / period));
        // Beat 0 lies at the phase and nothing is drawn before it; a later view starts at its
        // first visible beat.
        for (int64_t k = std::max<int64_t>(first, 0);; ++k) {
            const int32_t at = static_cast<int32_t>(std::llround(phase + k * period));
            if (at >= v.visibleEnd)
                break;
            // The second modulo keeps beats before the first bar start in 0 to 3: with barStart 2,
            // beat 0 gives -2, then 2.
            const int64_t inBar = ((k - w.result.barStart[0]) % 4 + 4) % 4;
            const bool downbeat = inBar == 0;
            const bool emphasis = downbeat && !c.lowClick;
            const COLORREF colour = emphasis ? RGB(255, 0, 0) : RGB(0, 255, 0);
            HPEN pen = ::CreatePen(PS_SOLID, 2, colour);
            HGDIOBJ before = ::SelectObject(dc, pen);
            const int32_t x = PositionToViewX(v, at);
            Line(dc, x, top, r.bottom);
            ::SelectObject(dc, before);
            ::DeleteObject(pen);
            // With barStart 2, beat 6 is bar 2, beat 1. Beats before the first bar start get bar 0
            // and so a line without a label.
            const int64_t bar = (k - w.result.barStart[0]) >= 0 ? (k - w.result.barStart[0]) / 4 + 1 : 0;
            if (bar > 0) {
                char text[32];
                // Each later beat of the bar is written one label height lower, so that close
                // labels do not cover each other.
                const int beat = static_cast<int>(inBar + 1);
                std::snprintf(text, sizeof text, " %d:%d ", static_cast<int>(bar), beat);
                ::SetBkColor(dc, colour);
                ::TextOutA(dc, x + 1, top + std::max(beat - 1, 0) * label + 2, text,
                           static_cast<int>(std::strlen(text)));
            }
        }
    }
    // The cursor.
    if (w.cursor >= v.visibleStart && w.cursor < v.visibleEnd) {
        const int32_t x = PositionToViewX(v, w.cursor);
        HBRUSH blue = ::CreateSolidBrush(RGB(0, 0, 255));
        HPEN bluePen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        HGDIOBJ b0 = ::SelectObject(dc, blue);
        HGDIOBJ p0 = ::SelectObject(dc, bluePen);
        // The triangle points down into the wave; its upper corners are kept inside the view at
        // both edges.
        const POINT tri[3] = {{x, top - 2},
                              {std::max(x - 4, static_cast<int32_t>(r.left)), top - 8},
                              {std::min(x + 4, static_cast<int32_t>(r.right - 1)), top - 8}};
        ::Polygon(dc, tri, 3);
        Line(dc, x, top, r.bottom);
        ::SelectObject(dc, b0);
        ::SelectObject(dc, p0);
        ::DeleteObject(blue);
        ::DeleteObject(bluePen);
    }
    // The taps.
    HPEN dotted = ::CreatePen(PS_DOT, 2, RGB(0, 0, 255));
    HGDIOBJ p1 = ::SelectObject(dc, dotted);
    ::SetBkMode(dc, TRANSPARENT);
    int n = 0;
    for (int32_t at : w.tapPositions) {
        // Counted before the range check, so a tap keeps its number when earlier ones are scrolled
        // out.
        ++n;
        if (at < v.visibleStart || at >= v.visibleEnd)
            continue;
        const int32_t x = PositionToViewX(v, at);
        Line(dc, x, top, r.bottom);
        char text[16];
        std::snprintf(text, sizeof text, "%d", n);
        ::TextOutA(dc, x + 2, r.bottom - 12, text, static_cast<int>(std::strlen(text)));
    }
    ::SelectObject(dc, p1);
    ::DeleteObject(dotted);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(red);
    ::DeleteObject(green);
}

void FollowPreviewCursor(BpmView* v, int32_t windowLength) {
    const int32_t c = Bpm().cursor;
    if (!v || c < 0 || windowLength <= 0)
        return;
    // The end is exclusive: with 0 to 1000 visible and a window of 1000, a cursor at 1000 shows
    // 1000 to 2000. A cursor before the range moves the view as well.
    if (c < v->visibleStart || c >= v->visibleEnd) {
        v->visibleStart = c;
        v->visibleEnd = c + windowLength;
    }
}

} // namespace bpm
