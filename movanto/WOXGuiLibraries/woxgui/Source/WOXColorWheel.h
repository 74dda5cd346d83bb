// The colour wheel: a disc of the HSV colours at one value (hue around the circle, red at the top
// and growing counter-clockwise, saturation along the radius) with a reticle image marking the
// chosen colour, a line from the centre to the reticle and optional tick marks on the rim. The
// disc is rendered once per size or zoom and kept in a layer; a paint only composes it.
#pragma once

#include "WOXDIB.h"
#include "WOXGuiConstants.h"
#include "WOXListener.h"
#include "WOXMemoryDrawingDrawer.h"
#include "WOXMemoryLayer.h"
#include "WOXSimpleControl.h"

#include <cstdint>

// Options.
#define WOXCW_FLG_MOUSE_WHEEL_Y_INCREASE 0x1u
#define WOXCW_FLG_MOUSE_WHEEL_LINEAR_VALUE_ADAPTION 0x2u
#define WOXCW_FLG_ANTIALIASED_BACKGROUND 0x4u
#define WOXCW_FLG_MOUSE_WHEEL_HUE_VALUE_ADAPTION 0x8u
#define WOXCW_FLG_MARK_FUNDAMENTAL_COLORS 0x10u

// Set-up flags of ColorWheelInit.
#define WOXCW_OPT_CREATE 0x1u
#define WOXCW_OPT_SUBCLASS 0x2u
#define WOXCW_OPT_INIT 0x4u
#define WOXCW_OPT_MOVEWINDOW 0x8u
#define WOXCW_OPT_RETICLE_GRAPHICS 0x10u
#define WOXCW_OPT_BACKGROUND_COLOR 0x20u
#define WOXCW_OPT_LINE_COLOR 0x40u
#define WOXCW_OPT_RETICLE_OFFSET 0x80u
#define WOXCW_OPT_SET_L_VALUE 0x100u


class CWOX_ColorWheel;

class CWOX_ColorWheelListener : public CWOX_Listener {
public:
    ~CWOX_ColorWheelListener() override = default;
    virtual void OnColorChanging(const CWOX_Sender& /*sender*/) {}
    virtual void OnColorChanged(const CWOX_Sender& /*sender*/) {}
    virtual void OnZoomChanged(const CWOX_Sender& /*sender*/) {}
};

// Event numbers (mask bit 1 << number): changed 0x2, changing 0x4, zoom 0x8.
enum : unsigned { WOXCW_EVENT_CHANGED = 1, WOXCW_EVENT_CHANGING = 2, WOXCW_EVENT_ZOOM = 3 };

class CWOX_ColorWheelListenerAccu : public CWOX_ListenerAccu {
public:
    virtual void FireColorChanging(const CWOX_Sender& sender);
    virtual void FireColorChanged(const CWOX_Sender& sender);
    virtual void FireZoomChanged(const CWOX_Sender& sender);
};

struct ColorWheelState {
    int32_t width = 0;
    int32_t height = 0;
    bool backgroundRendered = false;
    bool composed = false;
    CWOX_DIB wheelImage;
    CWOXDCLayer wheelLayer;
    CWOX_DIB reticleImage;
    POINT pressPoint{0, 0};
    POINT dragPoint{0, 0};
    float markerX = 0.f, markerY = 0.f;
    float grabX = 0.f, grabY = 0.f;
    uint32_t dragState = 1; // 1 idle, 2 dragging the reticle
    CWOX_ColorWheel* owner = nullptr;
    COLORREF backgroundColor = 0;
    COLORREF lineColor = 0;
    uint32_t options = 0;
    float direction[3] = {0.f, 0.f, 0.f};
    int32_t reticleOffset = 0;
    float centreMarkerX = 0.f, centreMarkerY = 0.f;
    float savedMarkerX = 0.f, savedMarkerY = 0.f;
    bool toggled = false;
    bool notifying = false;
    float storedHue = 0.f;
    float zoom = 1.f;
    float value = 1.f;
};

struct ColorWheelInit {
    const CWOX_DIBBase* pReticleSource = nullptr;
    COLORREF backgroundColor = 0;
    uint32_t setupFlags = 0;
    uint32_t options = 0;
    RECT windowRect{0, 0, 0, 0};
    RECT reticleSourceRect{0, 0, 0, 0};
    DWORD windowStyle = 0;
    COLORREF lineColor = 0;
    int32_t reticleOffset = 0;
    float value = 1.f;
};

// Renders the disc of a width x height wheel into a 24-bit image whose rows are rounded up to a
// multiple of 4 pixels (101 gives 104); the pixels outside the disc take the background. False
// (image emptied) for a size that is not positive.
bool RenderColorWheelDisc(CWOX_DIB& image, int width, int height, float zoom, float value, COLORREF background);

class CWOX_ColorWheel : public CWOX_SimpleControl, public CWOXMemoryRCDrawer, public CWOX_ColorWheelListenerAccu {
    DECLARE_DYNAMIC(CWOX_ColorWheel)

public:
    CWOX_ColorWheel();
    ~CWOX_ColorWheel() override;

    CWOX_ColorWheelListenerAccu& GetWheelListeners() { return *this; }
    const ColorWheelState& GetState() const { return *m_state; }

    // ---- set-up ----
    // Sets up the wheel as the dialog's control from the record; 0 without dialog or record or
    // at the first failing step (steps done stay done), 1 otherwise.
    int InitColorWheel(CWnd* dialog, UINT controlId, const ColorWheelInit* init);
    void InitControl() override;
    // Kind 1 only: the reticle from the source's rectangle (the whole source for null).
    bool LoadReticle(int kind, const CWOX_DIBBase* source, const RECT* sourceRect);
    // Kind 1 background, kind 2 line colour.
    bool SetWheelColor(int kind, COLORREF colour);
    void SetOptions(uint32_t options) { m_state->options = options; }
    void SetReticleOffset(int32_t offset) { m_state->reticleOffset = offset; }
    // Limited to 0..1 (anything not above 0 gives 0).
    void SetValue(float value);
    float GetZoom() const { return m_state->zoom; }
    void InvalidateWheel(bool erase);

    // ---- position interface (percent of the disc radius, y upwards) ----
    void GetColorPosition(float* x, float* y) const;
    bool SetColorPosition(float x, float y);
    bool GetHueSaturation(float* hue, float* saturation) const;
    bool SetHueSaturation(float hue, float saturation);

    // ---- drawing ----
    // Steps 2 to 4 of a paint on a client DC (argument 0 only): the drawing manager composes.
    void RenderToSurface(int flag);
    void RedrawSurface() override { RenderToSurface(0); }
    void HandleMouseEvent(WOXMemoryRCMouseEvent& event, bool /*routed*/) override { OnDrawerMouseEvent(event); }
    bool ContainsPoint(POINT parentPoint) override { return HitTest(parentPoint); }
    void OnDrawerMouseEvent(const WOXMemoryRCMouseEvent& event);
    bool HitTest(POINT parentPoint);
    // Renders the disc now when it is stale (also done by paints).
    void RenderBackground(HDC dc);

    // ---- input (the messages' handling, callable for tests) ----
    void Press(POINT point);
    void DragStep(POINT point);
    void Release();
    void Toggle();
    // Key flags (MK_), delta in wheel units.
    void WheelStep(UINT keyFlags, int delta);

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg LRESULT OnWoxWheel(WPARAM wParam, LPARAM lParam);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    DECLARE_MESSAGE_MAP()

private:
    void ComposeInto(CDC* surfaceDc, HDC clipDc);
    void DrawReticleAndLine(HDC dc);
    CWOX_Sender Sender() const;
    void ClampMarker(float x, float y);
    void RecordDirection();
    void ResetCentreMarker();
    bool HitReticle(float nx, float ny) const;
    void ReticleCentre(float* cx, float* cy) const;
    void NotifyChanging();
    void NotifyChanged();
    void NotifyZoom();
    template <class Call> void Notify(unsigned event, Call call);
    float Nx(int px) const;
    float Ny(int py) const;
    int ReticleWidth() const;
    int ReticleHeight() const;

    // What the surface's picture was composed from; a paint finding the same (and the picture
    // still marked composed) shows the surface as it stands.
    struct ComposedFrom {
        HGDIOBJ surfaceBitmap = nullptr;
        HDC layer = nullptr;
        int32_t width = 0, height = 0;
        float markerX = 0.f, markerY = 0.f;
        COLORREF lineColor = 0;
        int32_t reticleOffset = 0;
        const void* reticleBits = nullptr;
        int reticleWidth = 0, reticleHeight = 0;
        uint32_t options = 0;
        bool layerHasKey = false;
        bool operator==(const ComposedFrom&) const = default;
    };
    ComposedFrom CurrentComposition(HDC surfaceDc) const;

    ColorWheelState* m_state;
    // Whether the rendered layer holds the transparent key colour; without it the layer is
    // copied plainly, which shows the same pixels.
    bool m_layerHasKey = true;
    ComposedFrom m_composedFrom;
    // The disc's elliptic clip, made once per size.
    HRGN m_discRegion = nullptr;
    int32_t m_discRegionWidth = 0, m_discRegionHeight = 0;
};

// Registers "CWOX_ColorWheel" with the control factory (a class already registered stays).
void RegisterColorWheelControlFactory();
