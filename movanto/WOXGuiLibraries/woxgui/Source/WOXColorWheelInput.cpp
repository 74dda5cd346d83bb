// The colour wheel's input: dragging the reticle, the double-click jump to the centre, the mouse
// wheel's zoom, radial and hue steps, the position interface and the three notifications.
#include "WOXColorWheel.h"

#include "WOXControlUtilities.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

// ---- notifications ----

template <class Call> void CWOX_ColorWheel::Notify(unsigned event, Call call) {
    // The old flag is put back rather than cleared, so an event fired from within a listener
    // leaves it set until the outermost one ends. While it is set, SetColorPosition refuses to
    // move the reticle.
    const bool was = m_state->notifying;
    m_state->notifying = true;
    const CWOX_Sender sender = Sender();
    CWOX_ColorWheelListenerAccu::Dispatch<CWOX_ColorWheelListener>(event, [&](CWOX_ColorWheelListener* l) {
        call(l, sender);
        return false;
    });
    if (m_state)
        m_state->notifying = was;
}

void CWOX_ColorWheel::NotifyChanging() {
    Notify(WOXCW_EVENT_CHANGING, [](CWOX_ColorWheelListener* l, const CWOX_Sender& s) { l->OnColorChanging(s); });
}

// Release and Toggle report through here; DragStep and WheelStep send the changing event instead.
void CWOX_ColorWheel::NotifyChanged() {
    Notify(WOXCW_EVENT_CHANGED, [](CWOX_ColorWheelListener* l, const CWOX_Sender& s) { l->OnColorChanged(s); });
}

void CWOX_ColorWheel::NotifyZoom() {
    Notify(WOXCW_EVENT_ZOOM, [](CWOX_ColorWheelListener* l, const CWOX_Sender& s) { l->OnZoomChanged(s); });
}

// ---- position interface ----

void CWOX_ColorWheel::GetColorPosition(float* x, float* y) const {
    // markerX and markerY hold the reticle's upper left corner as fractions of the wheel's size,
    // from the centre with y upwards, so half the reticle is added in x and taken off in y to
    // reach its middle. Width 200, reticle 20, markerX 0.2: 40 + 10 = 50 pixels, which gives 50
    // percent of the radius. A zero size counts as 1 to avoid dividing by zero.
    const ColorWheelState& s = *m_state;
    const float W = s.width ? float(s.width) : 1.f;
    const float H = s.height ? float(s.height) : 1.f;
    const float mw = float(ReticleWidth()), mh = float(ReticleHeight());
    if (x)
        *x = 200.f * ((s.markerX * W + W / 2 + mw / 2) - W / 2) / W;
    if (y)
        *y = 200.f * ((H - (mh / 2 + (H / 2 - s.markerY * H))) - H / 2) / H;
}

bool CWOX_ColorWheel::SetColorPosition(float x, float y) {
    ColorWheelState& s = *m_state;
    // The limit applies per axis to the truncated number, so 100.9 passes and 101 does not. A
    // refusal changes nothing.
    if (s.notifying || !std::isfinite(x) || !std::isfinite(y) || std::fabs(std::trunc(x)) > 100.f ||
        std::fabs(std::trunc(y)) > 100.f)
        return false;
    const float W = s.width ? float(s.width) : 1.f;
    const float H = s.height ? float(s.height) : 1.f;
    const float mw = float(ReticleWidth()), mh = float(ReticleHeight());
    s.markerX = (x * 0.005f * W + W / 2 - mw / 2 - W / 2) / W;
    const float cy = H / 2 - H * y * 0.005f;
    s.markerY = (H - (cy - mh / 2) - H / 2) / H;
    ResetCentreMarker();
    InvalidateWheel(true);
    return true;
}

bool CWOX_ColorWheel::GetHueSaturation(float* hue, float* saturation) const {
    float x = 0.f, y = 0.f;
    GetColorPosition(&x, &y);
    // With x passed first the angle runs clockwise from the top, and the next line turns it round:
    // (-50, 0) gives -90 and so hue 90, (50, 0) gives 90 and so hue 270.
    const double a = std::atan2(double(x), double(y)) * 180.0 / kPi;
    double h = a <= 0 ? -a : 360.0 - a;
    // For a tiny positive angle 360 - a rounds to 360, which must read as 0.
    if (h >= 360.0)
        h -= 360.0;
    // Zoom magnifies the middle of the disc: at zoom 2 a radius of 80 percent is saturation 40.
    const double sat = std::sqrt(double(x) * x + double(y) * y) / m_state->zoom;
    // The exact centre has no angle, so the hue last set there is answered.
    if (sat == 0.0)
        h = m_state->storedHue;
    if (hue)
        *hue = float(h);
    if (saturation)
        *saturation = float(sat);
    return true;
}

bool CWOX_ColorWheel::SetHueSaturation(float hue, float saturation) {
    // Saturation 60 at zoom 2 asks for radius 120: the reticle goes to the rim at 100 and the
    // result is false, so false does not mean that nothing moved.
    const float scaled = saturation * m_state->zoom;
    const float r = std::min(scaled, 100.f);
    // The turn puts hue 0 at the top (-270 degrees: cosine 0, sine 1) and hue 90 at the left (-180
    // degrees).
    const double theta = (double(hue) - 270.0) * kPi / 180.0;
    SetColorPosition(float(r * std::cos(theta)), float(r * std::sin(theta)));
    // Must follow SetColorPosition, whose ResetCentreMarker sets storedHue to 0.
    m_state->storedHue = hue;
    return !(scaled > 100.f);
}

// ---- internal steps ----

void CWOX_ColorWheel::ClampMarker(float x, float y) {
    ColorWheelState& s = *m_state;
    s.markerX = x;
    s.markerY = y;
    float cx = 0.f, cy = 0.f;
    ReticleCentre(&cx, &cy);
    const float distance = std::sqrt(cx * cx + cy * cy);
    // The rim lies at 0.5. A centre at (0.6, 0.8) has distance 1 and scale 0.5, so the marker
    // shifts by (-0.3, -0.4) and the centre lands on (0.3, 0.4), on the same spoke.
    if (distance > 0.5f) {
        const float scale = 0.5f / distance;
        s.markerX += cx * scale - cx;
        s.markerY += cy * scale - cy;
    }
}

// Keeps a hundredth of the reticle's offset from the centre as the step vector for WheelStep's
// Ctrl branch.
void CWOX_ColorWheel::RecordDirection() {
    float cx = 0.f, cy = 0.f;
    ReticleCentre(&cx, &cy);
    m_state->direction[0] = cx / 100.f;
    m_state->direction[1] = cy / 100.f;
    m_state->direction[2] = 0.f;
}

// Works out the corner position that puts the reticle's middle on the wheel's centre: a 20 pixel
// reticle on a 200 pixel width gives -0.05. Clearing toggled makes the next Toggle a jump to the
// centre again, not a return to a position now outdated.
void CWOX_ColorWheel::ResetCentreMarker() {
    ColorWheelState& s = *m_state;
    const float W = s.width ? float(s.width) : 1.f;
    const float H = s.height ? float(s.height) : 1.f;
    s.centreMarkerX = -float(RoundHalfAway(ReticleWidth() / 2.0)) / W;
    s.centreMarkerY = float(RoundHalfAway(ReticleHeight() / 2.0)) / H;
    s.toggled = false;
    s.storedHue = 0.f;
}

bool CWOX_ColorWheel::HitReticle(float nx, float ny) const {
    const ColorWheelState& s = *m_state;
    if (!s.width || !s.height)
        return false;
    // The marker is the upper left corner and y grows upwards, so the bottom edge is found by
    // subtracting. All four edges count as hits.
    const float right = s.markerX + float(ReticleWidth()) / float(s.width);
    const float bottom = s.markerY - float(ReticleHeight()) / float(s.height);
    return nx >= s.markerX && nx <= right && ny >= bottom && ny <= s.markerY;
}

// ---- input ----

void CWOX_ColorWheel::Press(POINT point) {
    if (GetSafeHwnd())
        SetCapture();
    SetFlags(GetFlags() | WOXCTRL_FLG_PRESSED);
    m_state->pressPoint = point;
    const float nx = Nx(point.x), ny = Ny(point.y);
    // Only a press on the reticle starts a drag. The grab offset keeps the reticle from jumping
    // its corner to the cursor at the first DragStep.
    if (HitReticle(nx, ny)) {
        m_state->dragState = 2;
        m_state->grabX = nx - m_state->markerX;
        m_state->grabY = ny - m_state->markerY;
    }
}

void CWOX_ColorWheel::DragStep(POINT point) {
    if (m_state->dragState != 2)
        return;
    m_state->dragPoint = point;
    // The marker is moved and limited before listeners are told, so they read the new position.
    ClampMarker(Nx(point.x) - m_state->grabX, Ny(point.y) - m_state->grabY);
    RecordDirection();
    ResetCentreMarker();
    NotifyChanging();
    m_state->composed = false;
    InvalidateWheel(true);
}

void CWOX_ColorWheel::Release() {
    // ReleaseCapture sends WM_CAPTURECHANGED, and OnCaptureChanged clears the pressed flag even
    // after a press that missed the reticle.
    if (GetSafeHwnd() && ::GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    if (m_state->dragState == 2) {
        SetFlags(GetFlags() & ~WOXCTRL_FLG_PRESSED);
        m_state->dragState = 1;
        NotifyChanged();
    }
}

// Swaps between the chosen position and the centre: from (0.2, 0.1) the first call saves that
// point and goes to the centre marker, the second brings it back. A drag or SetColorPosition in
// between ends the pair through ResetCentreMarker.
void CWOX_ColorWheel::Toggle() {
    ColorWheelState& s = *m_state;
    if (s.toggled) {
        s.markerX = s.savedMarkerX;
        s.markerY = s.savedMarkerY;
        s.savedMarkerX = s.centreMarkerX;
        s.savedMarkerY = s.centreMarkerY;
        s.toggled = false;
    } else {
        s.savedMarkerX = s.markerX;
        s.savedMarkerY = s.markerY;
        s.markerX = s.centreMarkerX;
        s.markerY = s.centreMarkerY;
        s.storedHue = 0.f;
        s.toggled = true;
    }
    NotifyChanged();
}

void CWOX_ColorWheel::WheelStep(UINT keyFlags, int delta) {
    ColorWheelState& s = *m_state;
    const bool forward = delta > 0;
    const bool ctrl = (keyFlags & MK_CONTROL) != 0;
    const bool shift = (keyFlags & MK_SHIFT) != 0;
    if (ctrl && (s.options & WOXCW_FLG_MOUSE_WHEEL_LINEAR_VALUE_ADAPTION)) {
        const float vx = s.direction[0], vy = s.direction[1];
        if (vx != 0.f) {
            float cx = 0.f, cy = 0.f;
            ReticleCentre(&cx, &cy);
            // cx / vx is how many step vectors out the reticle lies, and one notch changes that by
            // 1.5. Recorded at cx 0.2, vx is 0.002, so k goes from 100 to 101.5 and cx to 0.203; y
            // uses the same k and stays on the spoke.
            const float k = cx / vx + (forward ? 1.5f : -1.5f);
            s.markerX += vx * k - cx;
            s.markerY += vy * k - cy;
        }
    } else if (shift && (s.options & WOXCW_FLG_MOUSE_WHEEL_HUE_VALUE_ADAPTION)) {
        float hue = 0.f, saturation = 0.f;
        GetHueSaturation(&hue, &saturation);
        SetHueSaturation(hue + (forward ? 1.f : -1.f), saturation);
        // Later Ctrl steps must follow the spoke of the new hue.
        RecordDirection();
    } else if (!ctrl && !shift && !(keyFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) &&
               (s.options & WOXCW_FLG_MOUSE_WHEEL_Y_INCREASE)) {
        float hue = 0.f, saturation = 0.f;
        // Read before the zoom changes, because saturation is derived from it; writing both back
        // at the end moves the reticle to the same colour on the rescaled disc.
        GetHueSaturation(&hue, &saturation);
        // A forward notch of 120 lowers the zoom by 0.01, a backward one raises it, never below 1.
        const float z = std::max(1.f, s.zoom - float(delta) / 12000.f);
        // Refuses a zoom that would push the colour off the disc: at saturation 80, zoom 1.24
        // passes (80.6) and 1.26 does not (79.4).
        if (100.f / z > saturation) {
            s.zoom = z;
            s.backgroundRendered = false;
            NotifyZoom();
            NotifyChanging();
            InvalidateWheel(true);
            SetHueSaturation(hue, saturation);
        }
        return;
    } else {
        return;
    }
    ClampMarker(s.markerX, s.markerY);
    NotifyChanging();
    s.composed = false;
    InvalidateWheel(true);
}

void CWOX_ColorWheel::OnDrawerMouseEvent(const WOXMemoryRCMouseEvent& event) {
    // OnMouseMove reports button 1 only while the left button is held, so plain hovering stops
    // here.
    if (event.button != 1)
        return;
    switch (event.type) {
    case WOXRC_MOUSE_MOVE: DragStep(event.point); break;
    case WOXRC_MOUSE_BUTTONDOWN: Press(event.point); break;
    case WOXRC_MOUSE_BUTTONUP: Release(); break;
    case WOXRC_MOUSE_DBLCLICK: Toggle(); break;
    default: break;
    }
}

bool CWOX_ColorWheel::HitTest(POINT parentPoint) {
    // A held press claims every point, so a drag can continue outside the disc.
    if (GetFlags() & WOXCTRL_FLG_PRESSED)
        return true;
    const CPoint position = GetPosition();
    const CWOXSize size = GetSize();
    if (parentPoint.x < position.x || parentPoint.y < position.y || parentPoint.x >= position.x + size.cx ||
        parentPoint.y >= position.y + size.cy)
        return false;
    return GetControlRC().IsPointVisible(parentPoint.x - position.x, parentPoint.y - position.y);
}

// ---- messages ----

void CWOX_ColorWheel::OnLButtonDown(UINT flags, CPoint point) {
    if (IsManaged() && !(GetFlags() & WOXCTRL_FLG_PRESSED))
        MouseEvent(WOXRC_MOUSE_BUTTONDOWN, point, 1, flags);
    else
        Press(point);
}

void CWOX_ColorWheel::OnLButtonUp(UINT flags, CPoint point) {
    if (IsManaged())
        MouseEvent(WOXRC_MOUSE_BUTTONUP, point, 1, flags);
    else
        Release();
}

void CWOX_ColorWheel::OnMouseMove(UINT flags, CPoint point) {
    Default();
    // Once pressed, moves skip the manager and go straight to DragStep.
    if (IsManaged() && !(GetFlags() & WOXCTRL_FLG_PRESSED)) {
        const int button = (flags & MK_LBUTTON) ? 1 : (flags & MK_RBUTTON) ? 2 : 0;
        MouseEvent(WOXRC_MOUSE_MOVE, point, button, flags);
    } else if ((flags & MK_LBUTTON) && m_state->dragState == 2) {
        DragStep(point);
    }
}

void CWOX_ColorWheel::OnLButtonDblClk(UINT flags, CPoint point) {
    // Read once, so the event and the redraw below take the same route.
    const bool managed = IsManaged();
    if (managed)
        MouseEvent(WOXRC_MOUSE_DBLCLICK, point, 1, flags);
    else
        Toggle();
    if (managed)
        InvalidateThroughManager();
    else
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CWOX_ColorWheel::OnCaptureChanged(CWnd*) {
    Default();
    if (GetFlags() & WOXCTRL_FLG_PRESSED)
        SetFlags(GetFlags() & ~WOXCTRL_FLG_PRESSED);
}

BOOL CWOX_ColorWheel::OnMouseWheel(UINT flags, short delta, CPoint) {
    WheelStep(flags, delta);
    return static_cast<BOOL>(Default());
}

LRESULT CWOX_ColorWheel::OnWoxWheel(WPARAM wParam, LPARAM lParam) {
    // The cast to short restores the sign: a low word of 0xFF88 becomes -120.
    WheelStep(static_cast<UINT>(lParam), static_cast<short>(LOWORD(wParam)));
    return 1;
}

void CWOX_ColorWheel::OnShowWindow(BOOL show, UINT) {
    if (IsManaged())
        NotifyShown(show != FALSE);
    else
        Default();
}

void CWOX_ColorWheel::OnWindowPosChanging(WINDOWPOS* pos) {
    Default();
    if (pos && (pos->flags & (SWP_NOSIZE | SWP_NOMOVE)) && GetSafeHwnd()) {
        CRect window;
        GetWindowRect(&window);
        if (CWnd* parent = GetParent())
            parent->ScreenToClient(&window);
        NotifyMoving(window);
    }
}
