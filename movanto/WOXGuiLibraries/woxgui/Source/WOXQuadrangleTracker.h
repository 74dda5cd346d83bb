// The interactive tracker that edits a quadrangle over a window: four free corners, eight handles
// (the four corners, then the middles of the top, right, bottom and left edges) and the inside.
//
// It works in one of two ways, chosen by the constructor:
// - drawn by its owner (window, cursors): the owner paints the quadrangle with Paint and feeds
//   the mouse (BeginDrag / DragTo / EndDrag, or the modal Track and TrackRubberBand by point);
//   the quadrangle stays inside a client rectangle. The video monitor uses it so.
// - in a tracker window (window, window style): a transparent tool window named "WoxTrackerWnd"
//   is laid over the owner; its window region holds only the outline and the handles, so the
//   picture below stays visible. Track (window, x, y, flags, callback, context) runs the modal
//   drag with minimum size, aspect ratio and the owner's callback.
// The quadrangle lies in the client coordinates of the owner window.
#pragma once

#include <afxwin.h>
#include <windows.h>

#include <functional>

// The corners in order top left, top right, bottom right, bottom left: eight 32-bit values
// x0, y0, x1, y1, x2, y2, x3, y3.
struct TQuadrangle {
    POINT pt[4];
};
using Quadrangle = TQuadrangle;

// Coordinate i (0..7) in the order x0, y0, x1, y1, ...
inline LONG& QuadCoord(Quadrangle& q, int i) {
    return (i & 1) ? q.pt[i >> 1].y : q.pt[i >> 1].x;
}
inline LONG QuadCoord(const Quadrangle& q, int i) {
    return (i & 1) ? q.pt[i >> 1].y : q.pt[i >> 1].x;
}

bool operator==(const Quadrangle& a, const Quadrangle& b);
inline bool operator!=(const Quadrangle& a, const Quadrangle& b) {
    return !(a == b);
}

void InitQuadrangle(Quadrangle* q);
TQuadrangle QuadrangleFromRect(const RECT& rect);
void QuadrangleFromRect(Quadrangle* q, LONG left, LONG top, LONG right, LONG bottom);
void QuadrangleFromPoints(Quadrangle* q, const POINT points[4]);
void SetQuadrangle8(Quadrangle* q, LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3);
// A null source leaves the target.
void CopyQuadrangle(Quadrangle* q, const Quadrangle* source);
RECT QuadrangleBounds(const TQuadrangle& quadrangle);
void QuadrangleBoundingRect(const Quadrangle& q, RECT* out);
// x0 += a, y0 += b, x1 -= c, y1 += d, x2 -= e, y2 -= f, x3 += g, y3 -= h; Inflate the opposite.
void DeflateQuadrangle(Quadrangle* q, LONG a, LONG b, LONG c, LONG d, LONG e, LONG f, LONG g, LONG h);
void InflateQuadrangle(Quadrangle* q, LONG a, LONG b, LONG c, LONG d, LONG e, LONG f, LONG g, LONG h);
void OffsetQuadrangle(Quadrangle* q, LONG dx, LONG dy);
bool IsRectangleQuadrangle(const Quadrangle& q);
// min(count, 4) corners; a count of 5 repeats the first corner as the fifth point.
void QuadrangleToPolyline(const Quadrangle& q, POINT* out, int count);
// The quadrangle one pixel larger on its top and left: what the outline is drawn along.
Quadrangle QuadrangleOutline(const Quadrangle& q);
// Inside the polygon of the four corners (alternate filling).
bool PointInQuadrangle(const Quadrangle& q, POINT p);

// Hit codes: outside, the handles 0 to 7, the inside.
#define QT_HIT_NONE (-1)
#define QT_HIT_INSIDE 8
#define QT_CURSOR_COUNT 9
#define QT_TRACKER_CURSOR_COUNT 10

// Handle mask bits of the owner-drawn way: the corner handles, the edge handles, the inside.
#define QT_HANDLES_CORNERS 0x1
#define QT_HANDLES_EDGES 0x2
#define QT_HANDLES_INSIDE 0x4

// Tracking flags of a drag in the tracker window.
#define QT_TRACK_INVERT 0x01u
#define QT_TRACK_RECTANGLE 0x02u
#define QT_TRACK_PASS 0x08u
#define QT_TRACK_KEEP_INSIDE 0x10u

// The handle colour of the tracker owners.
#define QT_OWNER_HANDLE_COLOUR RGB(0xFF, 0x86, 0x33)

class CQuadrangleTracker;

// The owner's drag callback: nonzero when it adjusted the quadrangle itself (then the tracker's
// own AdjustQuadrangle does not run).
using TTrackerCallback = int (*)(int handle, const Quadrangle* before, Quadrangle* after, void* context,
                                 BOOL firstBandStep);

// The transparent window of a tracker: only its window region (outline and handles) shows.
class CTrackerWnd : public CWnd {
public:
    CTrackerWnd(DWORD style, CQuadrangleTracker* tracker, HWND owner);
    ~CTrackerWnd() override;
    // Registers the window class once and creates the window over rect (screen coordinates for
    // pop-ups, the parent's client coordinates for children).
    virtual BOOL CreateTrackerWindow(DWORD exStyle, LPCTSTR name, const RECT& rect, HWND parent);
    CQuadrangleTracker* GetTracker() const { return m_tracker; }
    HWND GetOwnerWindow() const { return m_owner; }
    DWORD GetTrackerStyle() const { return m_style; }
    static LPCTSTR WindowClassName();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void PaintTracker(HDC dc);
    virtual LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam);
    // The client point as the owner's client point.
    POINT ToOwner(POINT p) const;

    DWORD m_style;
    CQuadrangleTracker* m_tracker;
    HWND m_owner;
};

class CQuadrangleTracker {
public:
    // Drawn by the owner: the cursors for the handles 0 to 7 and the inside; null keeps the arrow.
    CQuadrangleTracker(HWND window, const HCURSOR cursors[QT_CURSOR_COUNT]);
    // In a tracker window of that style over the window.
    CQuadrangleTracker(HWND window, DWORD trackerStyle);
    CQuadrangleTracker(const CQuadrangleTracker&) = delete;
    CQuadrangleTracker& operator=(const CQuadrangleTracker&) = delete;

    // ---- The tracker window's operations ----
    virtual ~CQuadrangleTracker();
    // Handle 0..8 or -1: the true rectangle first, then HitTestHandles.
    virtual int HitTest(int x, int y);
    // Answers the previous ratio; 0 or less (and NaN) frees it: -1.0.
    virtual double SetAspectRatio(double ratio);
    virtual CTrackerWnd* GetTrackerWnd() const { return m_trackerWnd; }
    virtual void RedrawTracker();
    virtual UINT GetTrackFlags() const { return m_trackFlags; }
    virtual void SetLocked(bool locked);
    virtual bool IsLocked() const { return m_locked; }
    virtual void SetAnchorValid(bool valid) { m_anchorValid = valid; }
    virtual bool IsAnchorValid() const { return m_anchorValid; }
    virtual POINT GetAnchor() const { return m_anchor; }
    // Only while no anchor is valid; the anchor is valid afterwards.
    virtual void SetAnchor(POINT anchor);
    virtual void SetKeepAspect(bool keep);
    virtual bool GetKeepAspect() const { return m_keepAspect; }
    virtual void SetMinSize(int width, int height);
    virtual SIZE GetMinSize() const { return m_minSize; }
    virtual void DrawQuadrangle(const Quadrangle& q, HDC dc, HWND owner);
    virtual void AdjustQuadrangle(int handle, Quadrangle* q, UINT flags);
    virtual void OnQuadrangleChanged(const Quadrangle& /*previous*/) {}
    // Bits 0..7 for the handles shown.
    virtual UINT GetHandleMask(bool rubberBand) const;
    virtual int HitTestHandles(int x, int y);
    virtual int GetHandleSize() const;
    virtual BOOL Attach(HWND owner);
    virtual void Detach();
    virtual void OnTrackStart(HWND /*owner*/, HWND /*window*/) {}
    virtual HPEN CreateOutlinePen();
    // Takes the region (the tracker window owns it afterwards).
    virtual void ApplyWindowRegion(HRGN region);
    virtual void RedrawOwner();

    // ---- The tracker window's drags ----
    void SetQuadrangle(const TQuadrangle& quadrangle, bool show);
    const TQuadrangle& GetQuadrangle() const { return m_quad; }
    void GetQuadrangle(Quadrangle* out) const;
    void GetBoundingRect(RECT* out) const;
    // The bounding rectangle united with every handle rectangle of the current mask.
    void GetTrueRect(RECT* out) const;
    void SetTrackerWindowRect(const RECT& rect);
    const RECT& GetTrackerWindowRect() const { return m_windowRect; }
    void ShowTrackerWindow(bool show);
    void SetCursorHandle(HCURSOR cursor, int index);
    HCURSOR GetCursorHandle(int index) const;
    void SetColours(COLORREF handle, COLORREF second);
    void GetColours(COLORREF* handle, COLORREF* second) const;
    bool Track(HWND window, int x, int y, UINT flags, TTrackerCallback callback, void* context);
    bool TrackRubberBand(HWND window, int x, int y, bool inversion, TTrackerCallback callback, void* context);
    void GetHandleRect(int handle, RECT* out) const;
    // f(handle, rect) for each handle of the current mask in the order 0..7 until it answers true;
    // true when one did.
    template <class F> bool ForEachShownHandle(F f) const {
        const UINT mask = GetHandleMask(m_rubberBand);
        for (int h = 0; h < 8; ++h) {
            if (!(mask & (1u << h)))
                continue;
            RECT r;
            GetHandleRect(h, &r);
            if (f(h, r))
                return true;
        }
        return false;
    }
    bool IsAttached() const { return m_trackerWnd && m_trackerWnd->GetSafeHwnd(); }
    HWND GetOwnerWindow() const { return m_ownerWnd; }
    // The drag's modal loop; public for the tracker window's callbacks.
    bool TrackHandle(int handle, HWND window, int x, int y, UINT flags, TTrackerCallback callback,
                     void* context);

    // The callbacks the tracker windows run with.
    static int AspectCallback(int handle, const Quadrangle* before, Quadrangle* after, void* context,
                              BOOL first);
    static int MinSizeCallback(int handle, const Quadrangle* before, Quadrangle* after, void* context,
                               BOOL first);
    // The aspect step of AspectCallback on one quadrangle, with the anchor and the keep-inside
    // rectangle (an empty one keeps nothing inside); 1 when it rebuilt the rectangle.
    static int FitQuadrangleToAspect(int handle, Quadrangle* q, double aspect, POINT anchor, UINT flags,
                                     const RECT& inside);

    // ---- The owner-drawn way ----
    void SetStyle(int handleWidth, int handleHeight, int handleMask, COLORREF colour, int flag);
    int HandleWidth() const { return m_handleWidth; }
    int HandleHeight() const { return m_handleHeight; }
    int HandleMask() const { return m_styleMask; }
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

    double AspectRatio() const { return m_aspect; }

    // Arrow keys move the quadrangle by a pixel (with Shift by ten) inside the client area;
    // Escape ends a drag. True when the key was taken.
    bool OnKey(UINT key, bool shift = false);

    // A band whose bounds are not larger in both directions does not count.
    SIZE MinimumSize() const { return m_bandMinimum; }
    void SetMinimumSize(SIZE size) { m_bandMinimum = size; }

    // The handle rectangles (client coordinates) of the current quadrangle.
    RECT HandleRect(int handle) const;
    // Draws the shown quadrangle with its handles in the tracker's colour (after the window's
    // own painting).
    void Paint(HDC dc) const;

    // The handle size of the process: "oleinplaceborderwidth" of the section "windows", 4 when
    // missing; read once.
    static int ProfileHandleSize();
    // The drag pointers of a handle: the coordinate indices (0..7) that follow the mouse.
    static int ModifiedCoords(int handle, bool rectangleMode, int out[8]);

protected:
    // The tracker window made by Attach; derived trackers make their own kind.
    virtual CTrackerWnd* MakeTrackerWnd(HWND owner);
    // Makes the tracker window (MakeTrackerWnd) over rect and raises it; FALSE when it could not.
    BOOL CreateTrackerWnd(HWND owner, DWORD exStyle, LPCTSTR name, const RECT& rect, HWND parent);
    void SetRubberBand(bool on) { m_rubberBand = on; }
    bool IsRubberBand() const { return m_rubberBand; }
    void LoadDefaultCursors();
    void ApplyMinimumSize(int coord, Quadrangle* q, UINT flags) const;
    // Unless locked, the handles (each grown by `grow`) join the region; it becomes the tracker
    // window's region and the window is redrawn at once.
    void SetRegionWithHandles(HRGN region, int grow, BOOL redraw);

    SIZE m_minSize{20, 20};
    UINT m_trackFlags = 0;
    RECT m_windowRect{};
    COLORREF m_handleColour = RGB(255, 255, 255);
    COLORREF m_secondColour = RGB(255, 255, 255);
    double m_aspect = -1.0;
    bool m_keepAspect = false;
    bool m_anchorValid = false;
    POINT m_anchor{};
    TQuadrangle m_quad{};
    TQuadrangle m_lastDrawn{};
    bool m_finishing = false, m_erase = false, m_rubberBand = false, m_inversion = false;
    CTrackerWnd* m_trackerWnd = nullptr;
    DWORD m_trackerStyle = 0;
    HWND m_ownerWnd = nullptr;
    HWND m_window;
    HCURSOR m_trackerCursors[QT_TRACKER_CURSOR_COUNT]{};
    bool m_visible = true;
    bool m_locked = false;
    bool m_windowMode = false;
    // While DrawQuadrangle runs: the owner's area the tracker window showed before (owner client
    // coordinates), for RedrawOwner.
    HRGN m_ownerDirty = nullptr;

private:
    static constexpr int kNoDrag = -2;
    static constexpr int kBand = -3;
    bool RunCaptureLoop();
    void DrawOutline(const TQuadrangle& quadrangle);
    void ApplyAspect(TQuadrangle& quadrangle, int corner) const;
    void ClampInto(TQuadrangle& quadrangle) const;
    void OffsetInsideClient(TQuadrangle& quadrangle, LONG dx, LONG dy) const;
    bool HandleEnabled(int handle) const;

    HCURSOR m_cursors[QT_CURSOR_COUNT];
    int m_handleWidth = 6, m_handleHeight = 6, m_styleMask = 7, m_flag = 0;
    COLORREF m_colour = RGB(255, 255, 255);
    RECT m_client{};
    bool m_shown = false;
    SIZE m_bandMinimum{4, 4};

    int m_dragHit = kNoDrag;
    POINT m_dragStart{};
    TQuadrangle m_before{};
    bool m_outlineDrawn = false;
    TQuadrangle m_drawn{};
    std::function<void(const RECT&)> m_step;
};

// The program-wide switch (also read by screen capture) that lets trackers take the system's
// sizing cursors when their own cursor pictures are missing.
void SetTrackerSystemCursors(bool on);
bool GetTrackerSystemCursors();

// Sets a combo box's dropped width to its widest item text (in the combo's font) plus two edges
// and, when one will show, a vertical scroll bar. With adjustHeight and at least one item the
// list first gets half the work area's height, and the scroll bar counts only when the items do
// not fit into it. Answers the width set (0 without window).
int FitComboDropWidth(HWND combo, bool adjustHeight);
