// The freehand curve editor: up to five curves over a value plane, one pixel height per plot
// column, curve 0 redrawn with the mouse (pen and eraser), loaded from and stored into a float
// array (ExchangeCurveArray), with zooming and scrolling of both axes, and painted off-screen in
// one blit: background, grid with its labels, curves. GUI thread.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <string>
#include <vector>

class WR_Freehand : public CWnd {
public:
    static constexpr int kCurves = 5;
    static constexpr float kLockedMarker = 1000000.0f;
    static constexpr float kErasedMarker = 1000001.0f;
    static constexpr uint8_t kLocked = 1, kErased = 2, kReserved = 4;
    static constexpr UINT kNotifyMessage = WM_USER + 255;
    enum Event { kStroke = 1, kShow = 2, kDisabledPress = 16, kViewChanged = 0x4000 };

    struct Axis {
        float viewMin = 0, viewMax = 100, rangeMin = 0, rangeMax = 100;
        float scroll = 0, zoom = 1, gridStep = 0;
        int32_t minLines = 0, maxLines = 0, autoStep = 0, gridLines = 1;
        COLORREF label = 0x00FF00, zeroLabel = 0x0000FF, line = 0x00FF00, zeroLine = 0x0000FF;
        int32_t scale = 0; // x: 0 linear, 1 logarithmic; y: 0 linear, 1 dB, -1 no grid
        std::string format = "%2.1f";
    };
    struct Column {
        float y = 0;
        uint8_t flags = 0;
    };
    struct Curve {
        std::vector<Column> columns;
        COLORREF colour = 0x0000FF;
        int32_t width = 1;
        float offsetApplied = 0, offsetPending = 0, scale = 1.0f;
        std::string first, second;
        bool visible = true;
    };

    WR_Freehand() = default;
    ~WR_Freehand() override = default;

    bool Setup(float* array, int32_t length, float x1, float x2, float y1, float y2, COLORREF background);
    bool SetBackground(COLORREF colour);
    bool SetDataAndRanges(float* array, int32_t length, float x1, float x2, float y1, float y2);
    void SetRanges(float x1, float x2, float y1, float y2);
    void SetView(float x1, float x2, float y1, float y2);
    bool SetCurve(int32_t index, int32_t width, COLORREF colour, float scale, const char* first,
                  const char* second);
    int32_t SetAxis(int32_t axis, int32_t minLines, int32_t maxLines, COLORREF line, COLORREF zero,
                    int32_t scale);
    void SetKind(int32_t kind) { m_kind = kind; }
    bool Refresh(bool fillFirst);
    // 2 and 34 load the array into the curve, 1 stores the curve into it, 4 resets it.
    void ExchangeCurveArray(int32_t index, int32_t type, float* array, int32_t length);
    int32_t SetViewAxis(int32_t axis, float minimum, float maximum, bool redisplay, bool report);
    void ZoomToRect(int left, int top, int right, int bottom);
    void ZoomAxisAround(int32_t axis, float factor, float anchor, bool redisplay, bool report);
    void ScrollAxis(int32_t axis, float fraction);
    void Notify(int32_t index, int32_t event, bool sendNow);
    // The plot inside the client rectangle (given for a window not created yet); whether curve 0
    // has its columns.
    bool LayoutPlot();
    void SetClientRectForLayout(const CRect& r) { m_client = r; }
    // The label strips at the left (the y labels) and the bottom (the x labels); 0: none.
    void SetLabelStrips(int32_t left, int32_t bottom) {
        m_leftStrip = left;
        m_bottomStrip = bottom;
    }
    // Averages the columns of a stroke over +-h (the ends keep theirs).
    static void SmoothColumns(int32_t columnCount, Column* buffer, int32_t first, int32_t count, int32_t h);
    // The whole window into the context (off-screen, one blit).
    void Paint(CDC* dc);
    // The pen: press, drag, release at client points (as the mouse handlers call them).
    bool PressAction(CPoint p);
    bool DragAction(CPoint p, bool shift);
    void ReleaseAction();
    void SetMouseMode(int32_t mode) { m_mode = mode; }

    const Axis& GetAxis(int32_t a) const { return m_axes[a]; }
    const Curve& GetCurve(int32_t i) const { return m_curves[i]; }
    const CRect& Plot() const { return m_plot; }
    int32_t Columns() const { return m_columnCount; }
    // The pixel y of a value and the value of a pixel y.
    float PixelOf(float v) const;
    float ValueOf(float y) const;

protected:
    virtual void DrawGrid(CDC* dc);
    virtual void DrawCurves(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnLButtonUp(UINT flags, CPoint p);
    afx_msg void OnMouseMove(UINT flags, CPoint p);
    DECLARE_MESSAGE_MAP()

private:
    struct Visible {
        int32_t i0, i1;
        double k;
    };
    bool Prepared(int32_t index, const float* array, int32_t length, Visible* v);
    int32_t ColumnOfIndex(int32_t i, int32_t n, const Visible& v) const;
    float AutoStep(const Axis& a) const;
    void ClampView(Axis& a);

    Axis m_axes[2];
    Curve m_curves[kCurves];
    int32_t m_curvesInUse = 1;
    int32_t m_kind = 0;
    int32_t m_mode = 0;
    int32_t m_dataPoints = 0;
    float* m_external = nullptr;
    int32_t m_externalLength = 0;
    bool m_enabled = true, m_editing = true, m_smooth = true;
    COLORREF m_background = 0;
    CRect m_client{0, 0, 0, 0}, m_plot{0, 0, 0, 0};
    int32_t m_columnCount = 0;
    int32_t m_leftStrip = 0, m_bottomStrip = 0;
    bool m_dragging = false;
    CPoint m_last{-1, -1};
    int32_t m_touchedLow = -1, m_touchedHigh = -1;
};
