// The point field: an editor of a few points in a two-dimensional value plane (the handles of a
// transfer curve, say). Points are grabbed with the mouse (or a joystick) and dragged; the field
// maps between values and pixels, keeps values in the axis ranges, asks its listeners before
// every move and reports grabs, moves and releases to its listeners, an optional owner object
// and the top-level window. Every paint renders the whole field off screen in stages, each of
// which can be captured into its own layer with its own alpha in layered mode.
#pragma once

#include "WOXDIB.h"
#include "WOXListener.h"
#include "WOXMemoryLayer.h"
#include "WOXSimpleControl.h"

#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <vector>

struct IDirectInputA;
struct IDirectInputDeviceA;
struct IDirectInputDevice2A;

#define WM_POINTFIELD_NOTIFY 1142    // to the top-level window: wParam point index (16 bits) or -1
#define WM_POINTFIELD_RBUTTON 0x5400 // to the notify window: wParam x | y << 16, lParam the index
#define WM_POINTFIELD_WHEEL 1248     // a wheel step: wParam a signed 16-bit step
#define WOXPF_JOYSTICK_TIMER 666     // the timer that polls a DirectInput joystick

// Field flags.
#define WOXPF_FLG_TALL_INFOBOX 0x10u
#define WOXPF_FLG_DBLCLK_RESETS 0x40u
#define WOXPF_FLG_KEEP_X 0x80u
#define WOXPF_FLG_KEEP_Y 0x100u
#define WOXPF_FLG_JOYSTICK_CROSS 0x400u
#define WOXPF_FLG_NO_MESSAGES 0x800u
#define WOXPF_FLG_LAYERED 0x1000u

// Point flags.
#define WOXPF_POINT_NO_HIT 0x2u
#define WOXPF_POINT_MOUSE 0x4u
#define WOXPF_POINT_JOYSTICK 0x8u

struct PointFieldValue {
    double x = 0.0;
    double y = 0.0;
};

struct PointFieldPoint {
    double x = 0.0, y = 0.0;
    double defaultX = 0.0, defaultY = 0.0;
    int32_t imageIndex = 0; // 1-based; 0 without picture
    int32_t reserved1 = 0;
    int32_t hidden = 0;
    int32_t wheelCounter = 0;
    char labels[5][64] = {};
    uint32_t reserved2 = 0;
    uint8_t showInfo = 0;
    uint8_t pointFlags = WOXPF_POINT_MOUSE;
    uint32_t hitWeight = 1;
    float drawOrder = 0.f;
    int32_t userValue = 0;
};

class CWOX_PointFieldListener : public CWOX_Listener {
public:
    virtual void OnPointButtonDown(const CWOX_Sender&, UINT /*keyFlags*/, int /*x*/, int /*y*/, int /*index*/) {}
    virtual void OnPointRightButtonDown(const CWOX_Sender&, UINT, int, int, int) {}
    virtual void OnPointButtonUp(const CWOX_Sender&, UINT, int, int) {}
    virtual void OnPointTracked(const CWOX_Sender&, int /*x*/, int /*y*/, int /*index*/) {}
    virtual void OnDrawPoint(const CWOX_Sender&, int /*userValue*/, POINT /*position*/, HDC) {}
    virtual void OnDrawOverlay(const CWOX_Sender&, HDC) {}
    virtual void OnDrawBackground(const CWOX_Sender&, HDC) {}
    virtual bool OnQueryMovePoint(const CWOX_Sender&, int /*index*/, const PointFieldValue& /*value*/) { return true; }
    virtual bool OnPointMoved(const CWOX_Sender&, int /*index*/) { return true; }
    virtual void OnDrawGrid(const CWOX_Sender&, HDC) {}
};

// Mask values of the listener events.
enum : DWORD {
    WOXPF_MASK_BUTTONDOWN = 0x1,
    WOXPF_MASK_RBUTTONDOWN = 0x2,
    WOXPF_MASK_BUTTONUP = 0x4,
    WOXPF_MASK_TRACKED = 0x8,
    WOXPF_MASK_DRAWPOINT = 0x10,
    WOXPF_MASK_OVERLAY = 0x20,
    WOXPF_MASK_GRID = 0x40,
    WOXPF_MASK_BACKGROUND = 0x80,
    WOXPF_MASK_QUERYMOVE = 0x100,
    WOXPF_MASK_MOVED = 0x200,
};

class CWOX_PointFieldListenerAccu : public CWOX_ListenerAccu {
public:
    void FireDrawPoint(const CWOX_Sender& sender, int userValue, POINT position, HDC dc);

protected:
    // One delivery at a time for all events: a nested one is skipped. False when skipped.
    template <class Call> bool Deliver(DWORD maskValue, Call call) {
        if (m_dispatching)
            return false;
        m_dispatching = true;
        for (CWOX_Listener* listener : GetListeners()) {
            const DWORD mask = GetListenerMask(listener);
            if (mask != 0 && !(mask & maskValue))
                continue;
            if (!HasListener(listener))
                continue; // removed by an earlier one
            if (auto* l = dynamic_cast<CWOX_PointFieldListener*>(listener))
                call(l);
        }
        m_dispatching = false;
        return true;
    }
    bool m_dispatching = false;
    friend class CWOX_PointField;
};

// The owner object's operations.
class IWOX_PointFieldOwner {
public:
    virtual ~IWOX_PointFieldOwner() = default;
    virtual void OwnerDrawFront(HDC) {}
    virtual void OwnerDrawSecond(CWnd* /*notifyWindow*/, HDC) {}
    virtual void OwnerDrawFirst(CWnd* /*notifyWindow*/, HDC) {}
    virtual void OwnerDrawPoint(int /*userValue*/, POINT /*position*/, HDC) {}
    virtual bool OwnerCanMovePoint(int /*grabIndex*/, const PointFieldValue& /*value*/) { return true; }
    virtual void OwnerPointMoved(int /*index*/) {}
    virtual void OwnerButtonDown(UINT /*keyFlags*/, int /*x*/, int /*y*/, int /*index*/) {}
    virtual void OwnerRightButtonDown(UINT, int, int, int) {}
    virtual void OwnerButtonUp(UINT, int, int) {}
    virtual void OwnerReserved() {}
    virtual void OwnerTracked(int /*x*/, int /*y*/, int /*index*/) {}
};

using PointFieldPaintCallback = void (*)(CWnd* notifyWindow, HDC dc);

class CWOX_PointField : public CWOX_SimpleControl, public CWOX_PointFieldListenerAccu {
    DECLARE_DYNAMIC(CWOX_PointField)

public:
    CWOX_PointField(CWnd* notifyWindow = nullptr, PointFieldPaintCallback paintCallback = nullptr,
                    IWOX_PointFieldOwner* owner = nullptr);
    ~CWOX_PointField() override;

    CWOX_PointFieldListenerAccu& GetPointListeners() { return *this; }

    // ---- stages and hooks for derived fields ----
    virtual bool DrawFrontStage(HDC dc);
    virtual bool DrawBackStage(HDC dc);
    virtual bool DrawMiddleStage(HDC dc);
    virtual bool CanMovePoint(int index, const PointFieldValue& value);
    virtual bool OnGrabChanged(int code);
    virtual bool DrawInfoBox(HDC dc);

    // ---- set-up (each refuses with false what would leave a mapping undefined) ----
    // The index of the new point; -1 for a hit weight of 0.
    int AddPoint(const PointFieldPoint& point);
    void RemoveAllPoints();
    int GetPointCount() const { return m_pointCount < 0 ? 0 : m_pointCount; }
    const PointFieldPoint* GetPoint(int index) const;
    bool SetPointHidden(int index, bool hidden);
    bool SetPointFlags(int index, uint8_t flags);
    bool SetHitWeight(int index, uint32_t weight);
    bool SetDrawOrder(int index, float order);
    bool SetPointLabel(int index, int line, const char* text);
    // Spans of zero (or not finite) are refused; scale 1 is linear.
    bool SetAxes(double xMin, double xMax, double yMin, double yMax, int32_t xScale = 1, int32_t yScale = 1);
    // Empty sides are refused.
    bool SetPlotRect(const RECT& rect);
    RECT GetPlotRect() const { return m_plotRect; }
    void SetDragArea(const RECT& rect) { m_dragArea = rect; }
    bool SetCatchRadius(int32_t radius);
    void SetFieldFlags(uint32_t flags) { m_fieldFlags = flags; }
    uint32_t GetFieldFlags() const { return m_fieldFlags; }
    void SetShowInfoBox(bool show) { m_showInfoBox = show ? 1 : 0; }
    void SetRightClickEnabled(bool enabled) { m_rightClickEnabled = enabled ? 1 : 0; }
    void SetCaption(int index, const char* text);
    const char* GetCaption(int index) const;
    // The joystick's axis ranges; empty ranges are refused.
    bool SetJoystickCaps(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax);
    PointFieldValue GetJoystickPosition() const { return {m_joystickX, m_joystickY}; }
    // Polls the first attached DirectInput joystick every periodMs (timer 666); its X and Y axes
    // are client pixel positions and its first button grabs. False, holding nothing, without a
    // window, a joystick or DirectInput; true at once while polling runs.
    bool StartJoystickPolling(UINT periodMs = 20);
    // Stops the timer and gives the device and DirectInput back.
    void StopJoystickPolling();
    bool IsJoystickPolling() const { return m_joystickPolling != 0; }
    // Joystick 1's window messages: its axis ranges from its capabilities and the capture of it
    // for this window, reporting every periodMs on change. False without a window or joystick, or
    // while another window holds it.
    bool CaptureJoystick(UINT periodMs = 20);
    void ReleaseJoystick();

    // ---- painting set-up ----
    // The 1-based image index of a copy of the picture with its hot spot; 0 for an empty picture.
    int AddImage(const CWOX_DIBBase& picture, POINT hotSpot);
    bool SetBackground(const CWOX_DIBBase* picture);
    void SetBackgroundColor(COLORREF colour) { m_backgroundColor = colour; }
    void SetInfoColors(COLORREF back, COLORREF text);
    // -1 opaque, else 0..255 (others are refused).
    bool SetPointAlpha(int32_t alpha);
    // Five stage codes, each of 1, 2, 4, 8, 16 once, the first 1; anything else is refused.
    bool SetStageOrder(const int32_t order[5]);
    bool SetStageAlpha(int stageCode, uint8_t alpha);
    void SetLayerRect(const RECT& rect) { m_layerRect = rect; }
    // The off-screen bitmap's size, taken at the first paint (the client size when unset).
    void SetCanvasRect(const RECT& rect) { m_canvasRect = rect; }
    // Takes the region (owned); null removes it.
    void SetClipRegion(HRGN region);
    void SetReverseDrawOrder(bool reverse) { m_reverseDrawOrder = reverse ? 1 : 0; }

    // ---- mapping and editing ----
    POINT ValueToPixel(const PointFieldValue& value) const;
    PointFieldValue PixelToValue(POINT pixel) const;
    void SetPointValue(int index, const PointFieldValue& value);
    PointFieldValue GetPointValue(int index);
    // The index of the point nearest the client point within the catch radius, or -1; a hit
    // moves the cursor onto the point and gives back its screen position in point.
    int HitTest(POINT* point);
    bool MovePointAllowed(int index, const PointFieldValue& value);
    int GetGrabIndex() const { return m_grabIndex; }

    // ---- painting ----
    // Renders the whole field and copies it to dc (or composes its layers there).
    void PaintTo(HDC dc);
    // Layered mode: lays the stage layers over each other onto dc (the window's DC for null).
    void Compose(HDC dc);

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg LRESULT OnWheelStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnJoyMove(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnJoyButtonDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnJoyButtonUp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CWOX_Sender Sender() const;
    void Notify(int index, bool send);
    void ReleaseGrab(UINT flags, POINT point, bool tellRelease);
    void MoveGrabbed(POINT mouse, uint8_t requiredFlag, POINT* reported);
    void MovePoint(int index, PointFieldValue value);
    POINT ClampToDragArea(POINT point) const;
    void PollJoystick();
    void ReportTracked(POINT point, int index);
    void ClearShowInfo();
    POINT JoystickPixel() const;
    bool Mappable() const;
    // Painting steps.
    void EnsureCanvas(HDC paintDc);
    void Refill();
    void Capture(int stageCode);
    void DrawPoints();
    void DrawJoystickCross(HDC dc) const;
    int StageSlot(int stageCode) const;
    void CopyIntoLayer(CWOXDCLayer& layer, HDC dc, uint8_t alpha);

    // Model.
    char m_captions[4][10] = {"IN:", "OUT:", "[apples]", "[pears]"};
    int32_t m_catchRadius = 100;
    int32_t m_joyCapsXMin = 0, m_joyCapsXMax = 65535, m_joyCapsYMin = 0, m_joyCapsYMax = 65535;
    int32_t m_joystickRawY = 0, m_joystickRawX = 0;
    IDirectInputA* m_directInput = nullptr;
    IDirectInputDeviceA* m_joystickDevice = nullptr;
    IDirectInputDevice2A* m_joystickDevice2 = nullptr;
    float m_joystickX = 0.f, m_joystickY = 0.f;
    float m_previousJoystickX = 0.f, m_previousJoystickY = 0.f;
    uint8_t m_previousJoystickButton = 0;
    uint8_t m_joystickPolling = 0;
    uint8_t m_joystickCaptured = 0;
    uint8_t m_joystickGrab = 0;
    uint8_t m_reverseDrawOrder = 0;
    IWOX_PointFieldOwner* m_owner;
    CWnd* m_notifyWindow;
    PointFieldPaintCallback m_paintCallback;
    RECT m_dragArea{-32768, -32768, 32767, 32767};
    std::vector<PointFieldPoint> m_points;
    RECT m_plotRect{0, 0, 0, 0};
    int32_t m_pointCount = -1;
    int32_t m_grabIndex = -1;
    double m_xMin = 0.0, m_xMax = 100.0;
    int32_t m_xScale = 1;
    double m_yMin = 0.0, m_yMax = 100.0;
    int32_t m_yScale = 1;
    uint32_t m_fieldFlags = 0;
    uint8_t m_showInfoBox = 0;
    uint8_t m_rightClickEnabled = 0;

    // Painting.
    COLORREF m_backgroundColor = RGB(0, 0, 0);
    uint8_t m_gdiReady = 0;
    HDC m_canvasDC = nullptr;
    HBRUSH m_canvasBrush = nullptr;
    HPEN m_canvasPen = nullptr;
    HFONT m_canvasFont = nullptr;
    HBITMAP m_canvasBitmap = nullptr;
    int32_t m_stageOrder[5] = {1, 2, 4, 8, 16};
    std::array<CWOXDCLayer, 5> m_stageLayers;
    uint8_t m_stageAlpha[5] = {255, 255, 255, 255, 255};
    std::array<CWOXDCLayer, 5> m_extraLayers;
    CWOXDCLayer m_composition;
    uint32_t m_extraLayerMask = 0;
    RECT m_layerRect{0, 0, 0, 0};
    RECT m_canvasRect{0, 0, 0, 0};
    HRGN m_clipRegion = nullptr;
    CWOX_DIB m_background;
    std::vector<CWOX_DIB*> m_images;
    std::vector<POINT> m_hotSpots;
    COLORREF m_infoBackColor = RGB(255, 255, 255);
    COLORREF m_infoTextColor = RGB(255, 255, 255);
    int32_t m_pointAlpha = -1;
};

// The info box's outline: the back colour with red raised by 100 (at most 255); green, blue and
// the top byte stay.
COLORREF PointFieldInfoPenColor(COLORREF back);

// Registers "CWOX_PointField" with the control factory (a class already registered stays).
void RegisterPointFieldControlFactory();
