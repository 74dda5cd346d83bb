// The freehand curve editor: up to five curves over a value plane, one pixel height per plot
// column, curve 0 redrawn with the mouse, loaded from and stored into a float array
// (ExchangeCurveArray), with zooming and scrolling of both axes, a mouse-mode chooser, markers, a
// legend and a text block, and painted off-screen in one blit. GUI thread.
//
// Mouse modes: 0 pen, 1 pen with magnet, 2 eraser, 4 and 10 rubber band (with the hit-test hooks a
// derived editor fills), 5 zoom rectangle, 6 pan, 7 hooks only, 8 press hook.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <string>
#include <vector>

#define IDD_FREEHAND_MODE_CHOOSER 1117
#define IDC_FREEHAND_MODE_FIRST 2266

class WR_Freehand : public CWnd {
public:
    static constexpr int kCurves = 5;
    static constexpr int kMarkers = 5;
    static constexpr float kLockedMarker = 1000000.0f;
    static constexpr float kErasedMarker = 1000001.0f;
    static constexpr uint8_t kLocked = 1, kErased = 2, kReserved = 4;
    static constexpr UINT kNotifyMessage = WM_USER + 255;
    static constexpr UINT kWheelMessage = 0x4E0;
    enum Event { kStroke = 1, kShow = 2, kDisabledPress = 16, kViewChanged = 0x4000 };
    enum Strip { kLeft = 0, kRight = 1, kBottom = 2, kTop = 3 };

    struct Axis {
        float viewMin = 0, viewMax = 100, rangeMin = 0, rangeMax = 100;
        float savedMin = 0, savedMax = 0; // the view when a pan drag began
        float scroll = 0, zoom = 1, gridStep = 0;
        int32_t minLines = 0, maxLines = 0, autoStep = 0, fractional = 0, gridLines = 1;
        COLORREF label = 0x00FF00, zeroLabel = 0x0000FF, line = 0x00FF00, zeroLine = 0x0000FF;
        int32_t scale = 0; // x: 0 linear, 1 logarithmic, 2 musical time; y: 0 linear, 1 dB, -1 no grid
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
    struct Marker {
        bool enabled = false;
        float value = 0;
        COLORREF colour = 0xFFFFFF;
    };
    struct LabelStrip {
        int32_t width = 0;
        CRect rect{0, 0, 0, 0};
        int32_t cursor = 0;
    };
    // The chooser's record: its look, where it opens and the buttons' state.
    struct ChooserRecord {
        COLORREF background = 0x404430;
        int32_t spacing = 4, size = 30, margin = 2;
        CPoint at{0, 0}; // screen
        int32_t count = 0;
        int32_t group[10] = {};
        bool checked[10] = {};
        std::string pressed[10], released[10];
    };

    WR_Freehand() = default;
    ~WR_Freehand() override;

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
    // The label strips (0: none): left and bottom, optionally right and top.
    void SetLabelStrips(int32_t left, int32_t bottom, int32_t right = 0, int32_t top = 0);
    const LabelStrip& GetStrip(Strip s) const { return m_strips[s]; }
    // Averages the columns of a stroke over +-h (the ends keep theirs).
    static void SmoothColumns(int32_t columnCount, Column* buffer, int32_t first, int32_t count, int32_t h);
    // The whole window into the context (off-screen, one blit).
    void Paint(CDC* dc);
    // The mouse as the handlers call it, at client points.
    bool PressAction(CPoint p);
    bool DragAction(CPoint p, bool shift);
    void ReleaseAction();
    void RightReleaseAction(CPoint p);
    void WheelAction(int delta, bool ctrl, bool shift, bool alt, CPoint p);
    void SetMouseMode(int32_t mode) { m_mode = mode; }
    int32_t MouseMode() const { return m_mode; }
    void SetEnabled(bool on) { m_enabled = on; }
    void SetEditing(bool on) { m_editing = on; }
    void SetSmoothing(bool on) { m_smooth = on; }
    void SetWheel(bool on, float factor, int32_t axis) {
        m_wheel = on;
        m_wheelFactor = factor;
        m_wheelAxis = axis;
    }
    void SetScaleMask(uint32_t mask) { m_scaleMask = mask; }
    void SetModeBox(const CRect& r, bool enabled) {
        m_modeBox = r;
        m_modeBoxEnabled = enabled;
    }
    bool InModeBox(CPoint p) const {
        return p.x >= m_modeBox.left && p.x <= m_modeBox.right && p.y >= m_modeBox.top &&
               p.y <= m_modeBox.bottom;
    }
    bool SetMarker(int32_t index, bool enabled, float value, COLORREF colour);
    void SetTextBlock(const char* text, COLORREF colour) {
        m_text = text ? text : "";
        m_textColour = colour;
    }
    void SetVerticalLegend(bool on) { m_verticalLegend = on; }
    // The chooser for the editor kind at a screen point; the mouse mode the person picked (unchanged
    // when the kind offers no chooser or the template is missing).
    int32_t OpenModeChooser(CPoint screen);
    // A click on chooser button i that leaves it checked or not.
    static void ApplyChooserClick(ChooserRecord& r, int32_t i, bool nowChecked);
    // The record the chooser opens with for this editor (count 0: the kind offers none).
    ChooserRecord ChooserFor(CPoint screen) const;
    // The chooser's window rectangle for a record (screen).
    static CRect ChooserRect(const ChooserRecord& r);
    // The cursor resource of a cursor kind (0: the standard arrow).
    static int32_t CursorResource(int32_t kind);
    // The cursor kind the pointer shows now (the label strip's one while over a strip).
    int32_t CursorKind() const;
    // The pointer's y moved onto the magnet's raster (gain curves) or an allowed note (pitch
    // curves); during a drag the raster is 0.8 pixel finer.
    int SnapY(int y, bool dragging) const;
    // The label formats of the axes for a grid step.
    static std::string XLabelFormat(float step, bool autoStep, const std::string& axisFormat);
    static std::string YLabelFormat(float step, const std::string& axisFormat);
    // The y step of the pitch kinds (0, 2, 4) for a step at the current zoom.
    static float PitchStep(float s, bool fractional);
    // The bar.beat text of a time for a tempo and a grid step.
    static std::string MusicalTimeLabel(float v, float step, int32_t tempo, float offset);
    // The name of the note v semitones from the reference pitch (v = 0 reads " A3").
    static std::string PitchLabel(float v);
    void SetMusicalTime(int32_t tempo, float offset) {
        m_tempo = tempo;
        m_timeOffset = offset;
    }

    const Axis& GetAxis(int32_t a) const { return m_axes[a]; }
    const Curve& GetCurve(int32_t i) const { return m_curves[i]; }
    const CRect& Plot() const { return m_plot; }
    const CRect& StepRect() const { return m_step; }
    int32_t Columns() const { return m_columnCount; }
    bool Dragging() const { return m_dragging; }
    // The pixel y of a value and the value of a pixel y.
    float PixelOf(float v) const;
    float ValueOf(float y) const;

protected:
    virtual void DrawGrid(CDC* dc);
    virtual void DrawMarkers(CDC* dc);
    virtual void DrawLegend(CDC* dc);
    virtual void DrawCurves(CDC* dc);
    void DrawModeBox(CDC* dc);
    void DrawTextBlock(CDC* dc);
    // The hit-test modes' hooks, for derived editors: nothing here.
    virtual bool HitTest0(CPoint) { return false; }
    virtual bool HitTest1(CPoint, int32_t) { return false; }
    virtual bool HitTest2(CPoint) { return false; }
    virtual bool DragHook0(CPoint) { return false; }
    virtual bool DragHook1(CPoint) { return false; }
    virtual bool DragHook2(CPoint) { return false; }
    virtual bool PressHook8(CPoint) { return false; }
    virtual bool PressHook10(CPoint) { return false; }
    virtual bool DragHook10(CPoint) { return false; }
    virtual bool ReleaseHook10() { return false; }
    virtual bool ReleaseHook7() { return false; }

    afx_msg void OnPaint();
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnLButtonUp(UINT flags, CPoint p);
    afx_msg void OnRButtonDown(UINT flags, CPoint p);
    afx_msg void OnRButtonUp(UINT flags, CPoint p);
    afx_msg void OnMouseMove(UINT flags, CPoint p);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint p);
    afx_msg LRESULT OnPrivateWheel(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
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
    void PenColumn(int32_t x, int y);
    CRect ColumnsRect(int32_t from, int32_t to) const;
    void ZoomInAt(CPoint p);
    void ShowAll();
    void Confine(bool on);
    void WheelFromSystem(int delta);

    Axis m_axes[2];
    Curve m_curves[kCurves];
    Marker m_markers[kMarkers];
    LabelStrip m_strips[4];
    int32_t m_curvesInUse = 1;
    int32_t m_kind = 0;
    int32_t m_mode = 0;
    int32_t m_dataPoints = 0;
    float* m_external = nullptr;
    int32_t m_externalLength = 0;
    bool m_enabled = true, m_editing = true, m_smooth = true, m_wheel = false, m_verticalLegend = false;
    float m_wheelFactor = 1.0f;
    int32_t m_wheelAxis = 0;
    uint32_t m_scaleMask = 0xFFFFFF;
    float m_reference = 440.0f;
    int32_t m_tempo = 120;
    float m_timeOffset = 0.0f;
    COLORREF m_background = 0;
    CRect m_client{0, 0, 0, 0}, m_plot{0, 0, 0, 0};
    CRect m_modeBox{0, 0, 0, 0};
    bool m_modeBoxEnabled = false;
    std::string m_text;
    COLORREF m_textColour = 0xFFFFFF;
    int32_t m_columnCount = 0;
    bool m_dragging = false, m_overStrip = false, m_confined = false;
    int32_t m_stripCursor = 0;
    CPoint m_last{-1, -1}, m_anchor{-1, -1};
    CPoint m_bandStart{-1, -1}, m_bandEnd{-1, -1}, m_panStart{-1, -1};
    CRect m_saved{0, 0, 0, 0}, m_step{0, 0, 0, 0};
    int32_t m_subState = 0;
    int32_t m_touchedLow = -1, m_touchedHigh = -1;
};

// The chooser's dialog template (start-up).
void RegisterFreehandModeChooserTemplate();
