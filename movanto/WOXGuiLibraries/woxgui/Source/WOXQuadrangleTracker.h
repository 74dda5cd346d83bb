// The interactive tracker that edits a quadrangle over a window: a rubber band drawn with the
// mouse captured, eight handles (the four corners, then the middles of the top, right, bottom
// and left edges) and the inside, a cursor for each of those nine places, keys that move the
// quadrangle, an aspect lock and a minimum rubber-band size. The quadrangle lies in the client
// coordinates of the window it is made for; the tracker draws inverted lines into that window.
#pragma once

#include <windows.h>

#include <functional>

// The corners in order top left, top right, bottom right, bottom left.
struct TQuadrangle {
    POINT pt[4];
};
TQuadrangle QuadrangleFromRect(const RECT& rect);
RECT QuadrangleBounds(const TQuadrangle& quadrangle);

// Hit codes: outside, the handles 0 to 7, the inside.
#define QT_HIT_NONE (-1)
#define QT_HIT_INSIDE 8
#define QT_CURSOR_COUNT 9

// Handle mask bits: the corner handles, the edge handles, moving the inside.
#define QT_HANDLES_CORNERS 0x1
#define QT_HANDLES_EDGES 0x2
#define QT_HANDLES_INSIDE 0x4

class CQuadrangleTracker {
public:
    // The cursors for the handles 0 to 7 and the inside; a null entry keeps the arrow.
    CQuadrangleTracker(HWND window, const HCURSOR cursors[QT_CURSOR_COUNT]);
    CQuadrangleTracker(const CQuadrangleTracker&) = delete;
    CQuadrangleTracker& operator=(const CQuadrangleTracker&) = delete;

    void SetStyle(int handleWidth, int handleHeight, int handleMask, COLORREF colour, int flag);
    int HandleWidth() const { return m_handleWidth; }
    int HandleHeight() const { return m_handleHeight; }
    int HandleMask() const { return m_handleMask; }
    COLORREF Colour() const { return m_colour; }
    int StyleFlag() const { return m_flag; }

    // The area the quadrangle stays in (the window's client rectangle).
    void SetClientRect(const RECT& rect);
    const RECT& ClientRect() const { return m_client; }
    void Show(bool show);
    bool IsShown() const { return m_shown; }

    // QT_HIT_NONE, the handle 0 to 7 or QT_HIT_INSIDE; handles the mask leaves out are not hit.
    int HitTest(POINT point) const;
    HCURSOR CursorForHit(int hit) const;

    // The rubber band from the point: the mouse is captured and its moves are read until the
    // left button comes up (Escape or a lost capture cancels); every step is announced with the
    // band's rectangle. True when a band was drawn; the quadrangle is then the band.
    bool TrackRubberBand(POINT start, const std::function<void(const RECT&)>& step = {});
    // The drag of a handle or of the whole quadrangle from the point, read as the band is; true
    // when the quadrangle changed.
    bool Track(int hit, POINT start);

    // The steps of both drags, for callers that feed the mouse themselves.
    void BeginDrag(int hit, POINT start);
    void DragTo(POINT point);
    // False when nothing was dragged (a cancel restores the quadrangle).
    bool EndDrag(bool cancel);
    bool IsDragging() const { return m_dragHit != kNoDrag; }

    void SetQuadrangle(const TQuadrangle& quadrangle, bool show);
    const TQuadrangle& GetQuadrangle() const { return m_quad; }

    // Width / height kept while corners are dragged and bands drawn; answers the previous ratio.
    // 0 or less (and NaN) frees it: -1.0.
    double SetAspectRatio(double ratio);
    double AspectRatio() const { return m_aspect; }

    // Arrow keys move the quadrangle by a pixel (with Shift by ten) inside the client area;
    // Escape ends a drag. True when the key was taken.
    bool OnKey(UINT key, bool shift = false);

    // A band whose bounds are not larger in both directions does not count.
    SIZE MinimumSize() const { return m_minimum; }
    void SetMinimumSize(SIZE size) { m_minimum = size; }

    // The handle rectangles (client coordinates) of the current quadrangle.
    RECT HandleRect(int handle) const;
    // Draws the shown quadrangle with its handles in the tracker's colour (after the window's
    // own painting).
    void Paint(HDC dc) const;

private:
    static constexpr int kNoDrag = -2;
    static constexpr int kBand = -3;
    bool RunCaptureLoop();
    void DrawOutline(const TQuadrangle& quadrangle);
    void ApplyAspect(TQuadrangle& quadrangle, int corner) const;
    void ClampInto(TQuadrangle& quadrangle) const;
    void OffsetInsideClient(TQuadrangle& quadrangle, LONG dx, LONG dy) const;
    bool HandleEnabled(int handle) const;

    HWND m_window;
    HCURSOR m_cursors[QT_CURSOR_COUNT];
    int m_handleWidth = 6, m_handleHeight = 6, m_handleMask = 7, m_flag = 0;
    COLORREF m_colour = RGB(255, 255, 255);
    RECT m_client{};
    bool m_shown = false;
    TQuadrangle m_quad{};
    double m_aspect = -1.0;
    SIZE m_minimum{4, 4};

    int m_dragHit = kNoDrag;
    POINT m_dragStart{};
    TQuadrangle m_before{};
    bool m_outlineDrawn = false;
    TQuadrangle m_drawn{};
    std::function<void(const RECT&)> m_step;
};
