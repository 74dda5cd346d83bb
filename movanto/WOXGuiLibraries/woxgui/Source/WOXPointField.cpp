/*
 * Runs a control in which points on a two-axis plot are dragged by mouse or joystick. Input
 * arrives as window messages or from a timer that polls DirectInput; HitTest picks a point and
 * stores it in m_grabIndex, which the later move and release handlers share. A drag maps the pixel
 * to a value, asks for consent, stores the clamped value and then tells the owner and the
 * listeners, while a window message goes to the top-level window. Axes and plot rectangle have to
 * be set before the mapping gives useful results. The end of the code registers the control with a
 * factory by name.
 */
#include "WOXPointField.h"

#include "WOXControlFactory.h"
#include "WOXControlUtilities.h"

#include <dinput.h>

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_DYNAMIC(CWOX_PointField, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_PointField, CWOX_SimpleControl)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_CAPTURECHANGED()
ON_MESSAGE(WM_POINTFIELD_WHEEL, &CWOX_PointField::OnWheelStep)
ON_MESSAGE(MM_JOY1MOVE, &CWOX_PointField::OnJoyMove)
ON_MESSAGE(MM_JOY1BUTTONDOWN, &CWOX_PointField::OnJoyButtonDown)
ON_MESSAGE(MM_JOY1BUTTONUP, &CWOX_PointField::OnJoyButtonUp)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

// ---- listener accumulator ----

void CWOX_PointFieldListenerAccu::FireDrawPoint(const CWOX_Sender& sender, int userValue, POINT position, HDC dc) {
    Deliver(WOXPF_MASK_DRAWPOINT, [&](CWOX_PointFieldListener* l) { l->OnDrawPoint(sender, userValue, position, dc); });
}

// ---- construction ----

CWOX_PointField::CWOX_PointField(CWnd* notifyWindow, PointFieldPaintCallback paintCallback,
                                 IWOX_PointFieldOwner* owner)
    : m_owner(owner), m_notifyWindow(notifyWindow), m_paintCallback(paintCallback) {}

// The field owns its clip region, its canvas objects and the images in m_images, and frees them
// here.
CWOX_PointField::~CWOX_PointField() {
    if (m_clipRegion)
        DeleteObject(m_clipRegion);
    // The window may be gone by now; StopJoystickPolling therefore touches the timer only while
    // there is a handle.
    StopJoystickPolling();
    if (m_gdiReady) {
        // The DC goes first, because GDI does not delete a pen, font, brush or bitmap while it is
        // still selected into a DC.
        DeleteDC(m_canvasDC);
        DeleteObject(m_canvasFont);
        DeleteObject(m_canvasPen);
        DeleteObject(m_canvasBrush);
        DeleteObject(m_canvasBitmap);
    }
    for (CWOX_DIB* image : m_images)
        delete image;
    CWOX_PointFieldListenerAccu::RemoveAllListeners();
}

bool CWOX_PointField::DrawFrontStage(HDC) {
    return false;
}
bool CWOX_PointField::DrawBackStage(HDC) {
    return false;
}
bool CWOX_PointField::DrawMiddleStage(HDC) {
    return false;
}
// This default agrees to every move, which leaves the decision in MovePointAllowed to the owner
// and the listeners.
bool CWOX_PointField::CanMovePoint(int, const PointFieldValue&) {
    return true;
}
bool CWOX_PointField::OnGrabChanged(int) {
    return true;
}

CWOX_Sender CWOX_PointField::Sender() const {
    // The control id can only be asked of an existing window, so a field without one reports 0.
    return CWOX_Sender(const_cast<CWOX_PointField*>(this), GetSafeHwnd() ? static_cast<DWORD>(GetDlgCtrlID()) : 0);
}

// ---- set-up ----

int CWOX_PointField::AddPoint(const PointFieldPoint& point) {
    // HitTest uses the weight as a divisor, so zero is refused here as it is in SetHitWeight.
    if (point.hitWeight == 0)
        return -1;
    m_points.push_back(point);
    // The caller's label bytes may lack a terminator. Forcing one at index 63 leaves at most 63
    // characters per line.
    for (auto& line : m_points.back().labels)
        line[63] = '\0';
    // The count has to grow before SetPointValue runs, as that method ignores an index outside the
    // count. The call brings the caller's coordinates into the axis range.
    m_pointCount = static_cast<int32_t>(m_points.size());
    SetPointValue(m_pointCount - 1, PointFieldValue{point.x, point.y});
    return m_pointCount - 1;
}

void CWOX_PointField::RemoveAllPoints() {
    m_points.clear();
    // With -1, as with 0, no index passes the range checks and the loop in HitTest does not run.
    // The next AddPoint sets the count from the vector again.
    m_pointCount = -1;
    m_grabIndex = -1;
}

const PointFieldPoint* CWOX_PointField::GetPoint(int index) const {
    // The pointer is good only until the vector changes: AddPoint may move the elements and
    // RemoveAllPoints destroys them.
    return index >= 0 && index < m_pointCount ? &m_points[index] : nullptr;
}

bool CWOX_PointField::SetPointHidden(int index, bool hidden) {
    if (!GetPoint(index))
        return false;
    m_points[index].hidden = hidden ? 1 : 0;
    return true;
}

bool CWOX_PointField::SetPointFlags(int index, uint8_t flags) {
    if (!GetPoint(index))
        return false;
    // Replaces the whole set of flags; a caller who wants to add one has to pass the existing ones
    // along.
    m_points[index].pointFlags = flags;
    return true;
}

bool CWOX_PointField::SetHitWeight(int index, uint32_t weight) {
    if (!GetPoint(index) || weight == 0)
        return false;
    m_points[index].hitWeight = weight;
    return true;
}

bool CWOX_PointField::SetDrawOrder(int index, float order) {
    if (!GetPoint(index))
        return false;
    m_points[index].drawOrder = order;
    return true;
}

bool CWOX_PointField::SetPointLabel(int index, int line, const char* text) {
    if (!GetPoint(index) || line < 0 || line >= 5)
        return false;
    // strncpy writes no terminator when the text has 63 or more characters, so the last place is
    // set by hand. Null text empties the line.
    std::strncpy(m_points[index].labels[line], text ? text : "", 63);
    m_points[index].labels[line][63] = '\0';
    return true;
}

bool CWOX_PointField::SetAxes(double xMin, double xMax, double yMin, double yMax, int32_t xScale, int32_t yScale) {
    // The differences are checked as well as the bounds: -1e308 and 1e308 are both finite, but
    // their distance is infinite. Equal bounds would make the mapping divide by zero. On refusal
    // the old axes stay in force.
    if (!std::isfinite(xMin) || !std::isfinite(xMax) || !std::isfinite(yMin) || !std::isfinite(yMax) ||
        !std::isfinite(xMax - xMin) || !std::isfinite(yMax - yMin) || xMax == xMin || yMax == yMin)
        return false;
    m_xMin = xMin;
    m_xMax = xMax;
    m_yMin = yMin;
    m_yMax = yMax;
    m_xScale = xScale;
    m_yScale = yScale;
    return true;
}

bool CWOX_PointField::SetPlotRect(const RECT& rect) {
    // A plot without width or height is refused because PixelToValue divides by both. A mirrored
    // rectangle passes, and ValueToPixel allows for it.
    if (rect.right == rect.left || rect.bottom == rect.top)
        return false;
    m_plotRect = rect;
    return true;
}

bool CWOX_PointField::SetCatchRadius(int32_t radius) {
    if (radius < 0 || radius > 46340) // 2 * radius^2 stays within 32 bits
        return false;
    m_catchRadius = radius;
    return true;
}

void CWOX_PointField::SetCaption(int index, const char* text) {
    if (index < 0 || index >= 4)
        return;
    // A caption holds at most 9 characters; longer text is cut and null text empties it.
    std::strncpy(m_captions[index], text ? text : "", 9);
    m_captions[index][9] = '\0';
}

const char* CWOX_PointField::GetCaption(int index) const {
    return index >= 0 && index < 4 ? m_captions[index] : "";
}

bool CWOX_PointField::SetJoystickCaps(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
    // OnJoyMove divides by both spans, so equal bounds are refused and the earlier ones kept.
    if (xMax == xMin || yMax == yMin)
        return false;
    m_joyCapsXMin = xMin;
    m_joyCapsXMax = xMax;
    m_joyCapsYMin = yMin;
    m_joyCapsYMax = yMax;
    return true;
}

// ---- mapping ----

bool CWOX_PointField::Mappable() const {
    return m_plotRect.right != m_plotRect.left && m_plotRect.bottom != m_plotRect.top && m_xMax != m_xMin &&
           m_yMax != m_yMin;
}

POINT CWOX_PointField::ValueToPixel(const PointFieldValue& value) const {
    // A y scale other than 1 or a plot without extent gives pixel (0, 0).
    if (m_yScale != 1 || !Mappable())
        return POINT{0, 0};
    const RECT& r = m_plotRect;
    // The y axis is turned round, since pixels grow downwards: yMax lies at the top. With both
    // axes 0..10 and a plot of 200 x 100 at the origin, the value (5, 8) gives offsets 100 and 20.
    const double fx = double(r.right - r.left) / (m_xMax - m_xMin) * (value.x - m_xMin);
    const double fy = double(r.bottom - r.top) / (m_yMax - m_yMin) * (m_yMax - value.y);
    // The offset is rounded first, then the side added.
    auto place = [&](double offset, int low, int high) {
        // NaN would pass through std::clamp and has no integer value, so it goes to the left or
        // top side.
        if (std::isnan(offset))
            return low;
        // Limited before rounding so that a value far outside the axes still fits into an int.
        const int rounded = RoundHalfAway(std::clamp(offset, -1e9, 1e9));
        // Keeps the pixel within the plot. The sides are sorted because std::clamp needs its lower
        // bound first, which a mirrored plot would not give.
        return std::clamp(rounded + low, std::min(low, high), std::max(low, high));
    };
    return POINT{place(fx, r.left, r.right), place(fy, r.top, r.bottom)};
}

PointFieldValue CWOX_PointField::PixelToValue(POINT pixel) const {
    if (!Mappable())
        return PointFieldValue{m_xMin, m_yMin};
    const RECT& r = m_plotRect;
    PointFieldValue v;
    // The reverse of ValueToPixel: with axes 0..10 and a 200 x 100 plot, pixel (100, 20) gives (5,
    // 8). A pixel outside the plot gives a value outside the axes, which SetPointValue clamps
    // later.
    v.x = m_xMin + (m_xMax - m_xMin) / double(r.right - r.left) * double(pixel.x - r.left);
    v.y = m_yMax + (m_yMax - m_yMin) / double(r.bottom - r.top) * double(r.top - pixel.y);
    return v;
}

namespace {

// A value that is not at least the minimum (NaN included) becomes the minimum.
double ClampValue(double v, double low, double high) {
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

} // namespace

void CWOX_PointField::SetPointValue(int index, const PointFieldValue& value) {
    if (index < 0 || index >= m_pointCount)
        return;
    // The part beyond the axes is lost for good, so axes that are to hold a point's value must be
    // set before the value is.
    m_points[index].x = ClampValue(value.x, m_xMin, m_xMax);
    m_points[index].y = ClampValue(value.y, m_yMin, m_yMax);
}

PointFieldValue CWOX_PointField::GetPointValue(int index) {
    if (index < 0 || index >= m_pointCount)
        return PointFieldValue{0.0, 0.0};
    // SetAxes leaves stored points alone, so a value may lie outside a newer range. It is clamped
    // on reading and written back, which is why this getter is not const.
    PointFieldPoint& p = m_points[index];
    p.x = ClampValue(p.x, m_xMin, m_xMax);
    p.y = ClampValue(p.y, m_yMin, m_yMax);
    return PointFieldValue{p.x, p.y};
}

// Picks a point and records it as the grabbed one; a miss clears the earlier grab. The argument
// comes in client coordinates. On a hit without a joystick grab the mouse cursor is moved onto the
// point and the argument is overwritten with that screen position, so callers who need the
// original pass a copy.
int CWOX_PointField::HitTest(POINT* point) {
    m_grabIndex = -1;
    if (!point)
        return -1;
    // Distances are compared squared and must stay below this limit. A radius of 10 gives 200: a
    // point 10 and 9 pixels away (181) is caught, one 10 and 10 away (200) is not. A radius of 0
    // catches nothing.
    const int64_t limit = 2 * int64_t(m_catchRadius) * m_catchRadius;
    int64_t best = limit;
    int bestIndex = -1;
    POINT bestPixel{0, 0};
    for (int i = 0; i < m_pointCount; ++i) {
        const PointFieldPoint& p = m_points[i];
        if (p.hidden || (p.pointFlags & WOXPF_POINT_NO_HIT))
            continue;
        const POINT pixel = ValueToPixel(PointFieldValue{p.x, p.y});
        const int64_t dx = int64_t(pixel.x) - point->x, dy = int64_t(pixel.y) - point->y;
        const int64_t d2 = dx * dx + dy * dy;
        const int64_t w = d2 * int64_t(1u / (p.hitWeight ? p.hitWeight : 1u));
        // The strict comparison keeps the earlier point when two are equally good.
        if (w < best && d2 < limit) {
            best = w;
            bestIndex = i;
            bestPixel = pixel;
        }
    }
    if (bestIndex >= 0) {
        POINT screen = bestPixel;
        if (GetSafeHwnd())
            ClientToScreen(&screen);
        // A joystick drag leaves the mouse cursor and the caller's point as they are.
        if (!m_joystickGrab) {
            ::SetCursorPos(screen.x, screen.y);
            *point = screen;
        }
    }
    m_grabIndex = bestIndex;
    return bestIndex;
}

bool CWOX_PointField::MovePointAllowed(int index, const PointFieldValue& value) {
    const CWOX_Sender sender = Sender();
    bool listeners = true;
    if (!Deliver(WOXPF_MASK_QUERYMOVE, [&](CWOX_PointFieldListener* l) {
            // The listener is called on the left of &&, so each one reached is asked even after
            // another has refused; one refusal is enough to stop the move.
            listeners = l->OnQueryMovePoint(sender, index, value) && listeners;
        }))
        listeners = CWOX_PointFieldListenerAccu::GetListenerCount() == 0;
    // Owner and field are asked before the answers are combined, so a listener's refusal does not
    // keep them from being called.
    const bool owner = m_owner ? m_owner->OwnerCanMovePoint(m_grabIndex, value) : true;
    const bool self = CanMovePoint(m_grabIndex, value);
    return listeners && owner && self;
}

// ---- notifications ----

void CWOX_PointField::Notify(int index, bool send) {
    if ((m_fieldFlags & WOXPF_FLG_NO_MESSAGES) || !GetSafeHwnd())
        return;
    HWND top = GetSafeHwnd();
    // Climbs to the first window without WS_CHILD, so a field nested in several child windows
    // still reaches the top-level one.
    while (top && (::GetWindowLongA(top, GWL_STYLE) & WS_CHILD))
        top = ::GetParent(top);
    if (!top)
        return;
    // A miss travels as -1 in full width, while an index is cut to its low 16 bits.
    const WPARAM word = index < 0 ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(static_cast<uint16_t>(index));
    // Sending waits until the receiver has handled the message; posting returns at once, and the
    // message is handled after the current handler.
    if (send)
        ::SendMessageA(top, WM_POINTFIELD_NOTIFY, word, 0);
    else
        ::PostMessageA(top, WM_POINTFIELD_NOTIFY, word, 0);
}

void CWOX_PointField::ClearShowInfo() {
    for (PointFieldPoint& p : m_points)
        p.showInfo = 0;
}

// ---- mouse ----

void CWOX_PointField::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    // Capture keeps the moves and the button release coming when the mouse leaves the window
    // during a drag.
    if (GetCapture() != this)
        SetCapture();
    // HitTest may overwrite its argument; the copy lets the callbacks below report the client
    // position of the click.
    POINT hit = point;
    const int index = HitTest(&hit);
    if (index >= 0)
        m_points[index].showInfo = 1;
    // The argument tells the stage: -1 after a press, -2 on release, and the point's index after a
    // move.
    OnGrabChanged(-1);
    Invalidate(FALSE);
    const CWOX_Sender sender = Sender();
    if (m_owner)
        m_owner->OwnerButtonDown(flags, point.x, point.y, index);
    Deliver(WOXPF_MASK_BUTTONDOWN,
            [&](CWOX_PointFieldListener* l) { l->OnPointButtonDown(sender, flags, point.x, point.y, index); });
    Notify(index, false);
}

POINT CWOX_PointField::ClampToDragArea(POINT point) const {
    // The sides are sorted so that a drag area given in reverse still works. Both borders belong
    // to the area.
    point.x = std::clamp<LONG>(point.x, std::min(m_dragArea.left, m_dragArea.right),
                               std::max(m_dragArea.left, m_dragArea.right));
    point.y = std::clamp<LONG>(point.y, std::min(m_dragArea.top, m_dragArea.bottom),
                               std::max(m_dragArea.top, m_dragArea.bottom));
    return point;
}

void CWOX_PointField::MoveGrabbed(POINT mouse, uint8_t requiredFlag, POINT* reported) {
    const int index = m_grabIndex;
    // Nothing is written to the reported position on this way out, so the callers fill it with the
    // raw position beforehand.
    if (index < 0 || index >= m_pointCount || !(m_points[index].pointFlags & requiredFlag))
        return;
    const POINT clamped = ClampToDragArea(mouse);
    if (reported)
        *reported = clamped;
    MovePoint(index, PixelToValue(clamped));
}

// Moves the point when everybody agrees, keeping the locked coordinate.
void CWOX_PointField::MovePoint(int index, PointFieldValue value) {
    // Consent is asked for the value as requested; the locks below apply only afterwards. A
    // refusal leaves the point alone and sends no moved notice.
    if (!MovePointAllowed(index, value))
        return;
    if (m_fieldFlags & WOXPF_FLG_KEEP_Y)
        value.y = m_points[index].y;
    if (m_fieldFlags & WOXPF_FLG_KEEP_X)
        value.x = m_points[index].x;
    // Stored before anyone is told, so that a callback reading the point finds the new, clamped
    // position.
    SetPointValue(index, value);
    if (m_owner)
        m_owner->OwnerPointMoved(index);
    const CWOX_Sender sender = Sender();
    Deliver(WOXPF_MASK_MOVED, [&](CWOX_PointFieldListener* l) { l->OnPointMoved(sender, index); });
    OnGrabChanged(index);
    if (GetSafeHwnd())
        Invalidate(FALSE);
    m_points[index].showInfo = 1;
}

void CWOX_PointField::ReportTracked(POINT point, int index) {
    const CWOX_Sender sender = Sender();
    if (m_owner)
        m_owner->OwnerTracked(point.x, point.y, index);
    Deliver(WOXPF_MASK_TRACKED, [&](CWOX_PointFieldListener* l) { l->OnPointTracked(sender, point.x, point.y, index); });
}

void CWOX_PointField::OnMouseMove(UINT flags, CPoint point) {
    // A move without the left button while a point is grabbed means that the release did not
    // arrive here, so the drag is ended now.
    if (!(flags & MK_LBUTTON)) {
        if (m_grabIndex >= 0)
            OnLButtonUp(flags, point);
        return;
    }
    const int index = m_grabIndex;
    if (index < 0 || index >= m_pointCount || !(m_points[index].pointFlags & WOXPF_POINT_MOUSE))
        return;
    POINT reported = point;
    // The reported position becomes the clamped one. The notices below go out even when the move
    // itself was refused.
    MoveGrabbed(point, WOXPF_POINT_MOUSE, &reported);
    Notify(index, true);
    const CWOX_Sender sender = Sender();
    if (m_owner)
        m_owner->OwnerTracked(reported.x, reported.y, index);
    Deliver(WOXPF_MASK_TRACKED, [&](CWOX_PointFieldListener* l) { l->OnPointTracked(sender, reported.x, reported.y, index); });
}

// Ends a drag for both a normal release and a lost capture; in the second case tellRelease is
// false and the button-up callbacks are left out.
void CWOX_PointField::ReleaseGrab(UINT flags, POINT point, bool tellRelease) {
    ClearShowInfo();
    OnGrabChanged(-2);
    if (GetSafeHwnd())
        Invalidate(FALSE);
    const CWOX_Sender sender = Sender();
    if (tellRelease) {
        if (m_owner)
            m_owner->OwnerButtonUp(flags, point.x, point.y);
        Deliver(WOXPF_MASK_BUTTONUP, [&](CWOX_PointFieldListener* l) { l->OnPointButtonUp(sender, flags, point.x, point.y); });
    }
    // The grab is still set here, so that the final message and the tracked notice name the point
    // that was released. It is cleared last.
    const int index = m_grabIndex;
    Notify(index, false);
    if (m_owner)
        m_owner->OwnerTracked(point.x, point.y, index);
    Deliver(WOXPF_MASK_TRACKED, [&](CWOX_PointFieldListener* l) { l->OnPointTracked(sender, point.x, point.y, index); });
    m_grabIndex = -1;
}

void CWOX_PointField::OnLButtonUp(UINT flags, CPoint point) {
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once. OnCaptureChanged
    // then finds no grab and does not end the drag a second time.
    ReleaseGrab(flags, point, true);
    if (GetCapture() == this)
        ReleaseCapture();
}

void CWOX_PointField::OnCaptureChanged(CWnd* wnd) {
    if (wnd == this)
        return;
    // Another window took the mouse in the middle of a drag. There is no mouse position to pass
    // on, so (0, 0) is reported.
    if (m_grabIndex >= 0)
        ReleaseGrab(0, POINT{0, 0}, false);
}

void CWOX_PointField::OnLButtonDblClk(UINT, CPoint point) {
    if (!(m_fieldFlags & WOXPF_FLG_DBLCLK_RESETS))
        return;
    POINT hit = point;
    const int index = HitTest(&hit);
    if (index < 0)
        return;
    // The reset asks nobody for consent and the two KEEP flags do not hold it back, but
    // SetPointValue still clamps the defaults to the axes.
    SetPointValue(index, PointFieldValue{m_points[index].defaultX, m_points[index].defaultY});
    OnGrabChanged(index);
    if (m_owner)
        m_owner->OwnerPointMoved(index);
    const CWOX_Sender sender = Sender();
    Deliver(WOXPF_MASK_MOVED, [&](CWOX_PointFieldListener* l) { l->OnPointMoved(sender, index); });
    Invalidate(FALSE);
    if (m_owner)
        m_owner->OwnerTracked(hit.x, hit.y, index);
    Deliver(WOXPF_MASK_TRACKED, [&](CWOX_PointFieldListener* l) { l->OnPointTracked(sender, hit.x, hit.y, index); });
    Notify(index, false);
}

void CWOX_PointField::OnRButtonDown(UINT flags, CPoint point) {
    if (!m_rightClickEnabled)
        return;
    POINT hit = point;
    const int index = HitTest(&hit);
    if (index < 0)
        return;
    // Each coordinate is cut to 16 bits for the message, so a receiver has to read them as signed
    // to get negative positions back.
    if (m_notifyWindow && m_notifyWindow->GetSafeHwnd() && !(m_fieldFlags & WOXPF_FLG_NO_MESSAGES))
        ::PostMessageA(m_notifyWindow->GetSafeHwnd(), WM_POINTFIELD_RBUTTON,
                       MAKEWPARAM(static_cast<WORD>(hit.x), static_cast<WORD>(hit.y)), index);
    if (m_owner)
        m_owner->OwnerRightButtonDown(flags, hit.x, hit.y, index);
    const CWOX_Sender sender = Sender();
    Deliver(WOXPF_MASK_RBUTTONDOWN,
            [&](CWOX_PointFieldListener* l) { l->OnPointRightButtonDown(sender, flags, hit.x, hit.y, index); });
}

LRESULT CWOX_PointField::OnWheelStep(WPARAM wParam, LPARAM) {
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // Taken before HitTest, which may move the cursor and overwrite its argument.
    const POINT reported = cursor;
    POINT hit = cursor;
    const int index = HitTest(&hit);
    // The step is the signed low word: 0xFF88 counts as -120, so turning back lowers the counter.
    if (index >= 0)
        m_points[index].wheelCounter += static_cast<int16_t>(LOWORD(wParam));
    Notify(index, false);
    const CWOX_Sender sender = Sender();
    if (m_owner)
        m_owner->OwnerTracked(reported.x, reported.y, index);
    Deliver(WOXPF_MASK_TRACKED,
            [&](CWOX_PointFieldListener* l) { l->OnPointTracked(sender, reported.x, reported.y, index); });
    return 1;
}

// ---- joystick messages ----

POINT CWOX_PointField::JoystickPixel() const {
    // Turning y round here cancels the turn in ValueToPixel, so a larger joystick y lies further
    // down the plot.
    return ValueToPixel(PointFieldValue{m_joystickX, m_yMax - m_joystickY});
}

LRESULT CWOX_PointField::OnJoyMove(WPARAM wParam, LPARAM lParam) {
    // The message packs x into the low word and y into the high word.
    m_joystickRawX = LOWORD(lParam);
    m_joystickRawY = HIWORD(lParam);
    m_joystickX = float(m_xMin + double(m_joystickRawX) / double(m_joyCapsXMax - m_joyCapsXMin) * (m_xMax - m_xMin));
    m_joystickY = float(m_yMin + double(m_joystickRawY) / double(m_joyCapsYMax - m_joyCapsYMin) * (m_yMax - m_yMin));
    // wParam holds the buttons that are down, and 1 is the first button. The test is for equality,
    // so holding a second button as well pauses the drag.
    if (wParam == 1) {
        POINT p = JoystickPixel();
        // A drag may start on a move too: without a grabbed point, the one under the joystick is
        // looked up first.
        if (m_grabIndex < 0) {
            POINT hit = p;
            HitTest(&hit);
        }
        const int index = m_grabIndex;
        POINT reported = p;
        MoveGrabbed(p, WOXPF_POINT_JOYSTICK, &reported);
        Notify(index, true);
        const CWOX_Sender sender = Sender();
        if (m_owner)
            m_owner->OwnerTracked(reported.x, reported.y, index);
        Deliver(WOXPF_MASK_TRACKED,
                [&](CWOX_PointFieldListener* l) { l->OnPointTracked(sender, reported.x, reported.y, index); });
    }
    Invalidate(FALSE);
    return 1;
}

LRESULT CWOX_PointField::OnJoyButtonDown(WPARAM, LPARAM) {
    // Set before HitTest, which would otherwise move the mouse cursor onto the point.
    m_joystickGrab = 1;
    const POINT p = JoystickPixel();
    if (m_grabIndex < 0) {
        POINT hit = p;
        HitTest(&hit);
    }
    const int index = m_grabIndex;
    const CWOX_Sender sender = Sender();
    if (m_owner)
        m_owner->OwnerButtonDown(0, p.x, p.y, index);
    Deliver(WOXPF_MASK_BUTTONDOWN, [&](CWOX_PointFieldListener* l) { l->OnPointButtonDown(sender, 0, p.x, p.y, index); });
    return 1;
}

LRESULT CWOX_PointField::OnJoyButtonUp(WPARAM, LPARAM) {
    // From here on HitTest may move the mouse cursor again.
    m_joystickGrab = 0;
    ClearShowInfo();
    const POINT p = JoystickPixel();
    const CWOX_Sender sender = Sender();
    if (m_owner)
        m_owner->OwnerButtonUp(0, p.x, p.y);
    Deliver(WOXPF_MASK_BUTTONUP, [&](CWOX_PointFieldListener* l) { l->OnPointButtonUp(sender, 0, p.x, p.y); });
    m_grabIndex = -1;
    return 1;
}

// ---- joystick polling and capture ----

namespace {

// Carries the result out of the enumeration callback; found tells an empty enumeration from a
// device.
struct FirstJoystick {
    GUID instance{};
    bool found = false;
};

BOOL STDMETHODCALLTYPE TakeFirstJoystick(LPCDIDEVICEINSTANCEA info, LPVOID ref) {
    auto* first = static_cast<FirstJoystick*>(ref);
    first->instance = info->guidInstance;
    first->found = true;
    // Stopping here makes the first reported device the chosen one.
    return DIENUM_STOP;
}

} // namespace

bool CWOX_PointField::StartJoystickPolling(UINT periodMs) {
    // A second call keeps the running timer and its period; stop first to change the period.
    if (m_joystickPolling)
        return true;
    HWND window = GetSafeHwnd();
    if (!window)
        return false;
    if (DirectInputCreateA(::GetModuleHandleA(nullptr), 0x0500, &m_directInput, nullptr) != DI_OK ||
        !m_directInput)
        return false;
    FirstJoystick first;
    m_directInput->EnumDevices(DIDEVTYPE_JOYSTICK, &TakeFirstJoystick, &first, DIEDFL_ATTACHEDONLY);
    // DirectInput wants a top-level window for the cooperative level, so a child field passes its
    // outermost parent.
    HWND top = window;
    while (top && (::GetWindowLongA(top, GWL_STYLE) & WS_CHILD))
        top = ::GetParent(top);
    // The chain stops at the first step that fails, and later steps may rely on the pointers set
    // before them. The second interface is needed because Poll belongs to it.
    bool ready = first.found && m_directInput->CreateDevice(first.instance, &m_joystickDevice, nullptr) == DI_OK &&
                 m_joystickDevice &&
                 m_joystickDevice->QueryInterface(IID_IDirectInputDevice2A,
                                                  reinterpret_cast<void**>(&m_joystickDevice2)) == S_OK &&
                 m_joystickDevice2 && m_joystickDevice2->SetDataFormat(&c_dfDIJoystick) == DI_OK &&
                 m_joystickDevice2->SetCooperativeLevel(top ? top : window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND) ==
                     DI_OK &&
                 SUCCEEDED(m_joystickDevice2->Acquire());
    // Held from here on, so that a failure below gives everything back.
    m_joystickPolling = 1;
    // A period of 0 is raised to 1 ms. If the device or the timer fails, the stop call releases
    // whatever was obtained so far.
    if (!ready || !SetTimer(WOXPF_JOYSTICK_TIMER, std::max<UINT>(periodMs, 1), nullptr)) {
        StopJoystickPolling();
        return false;
    }
    // Starting from zero and not pressed, the first poll counts any other position as a move and a
    // held button as a press.
    m_previousJoystickX = m_previousJoystickY = 0.f;
    m_previousJoystickButton = 0;
    return true;
}

void CWOX_PointField::StopJoystickPolling() {
    // Also lets a half-finished start through, where DirectInput exists but polling does not.
    // Repeated calls do nothing, as each pointer is nulled after its release.
    if (!m_joystickPolling && !m_directInput)
        return;
    if (GetSafeHwnd())
        KillTimer(WOXPF_JOYSTICK_TIMER);
    // Released in the reverse order of creation, with the device given up before its interface
    // goes.
    if (m_joystickDevice2) {
        m_joystickDevice2->Unacquire();
        m_joystickDevice2->Release();
        m_joystickDevice2 = nullptr;
    }
    if (m_joystickDevice) {
        m_joystickDevice->Release();
        m_joystickDevice = nullptr;
    }
    if (m_directInput) {
        m_directInput->Release();
        m_directInput = nullptr;
    }
    m_joystickPolling = 0;
    m_joystickGrab = 0;
}

bool CWOX_PointField::CaptureJoystick(UINT periodMs) {
    HWND window = GetSafeHwnd();
    if (!window)
        return false;
    JOYCAPSA caps{};
    // The ranges are fetched before the capture starts, because the first move message is already
    // scaled with them.
    if (joyGetDevCapsA(JOYSTICKID1, &caps, sizeof caps) != JOYERR_NOERROR ||
        !SetJoystickCaps(static_cast<int32_t>(caps.wXmin), static_cast<int32_t>(caps.wXmax),
                         static_cast<int32_t>(caps.wYmin), static_cast<int32_t>(caps.wYmax)))
        return false;
    // joySetCapture fails on a joystick that is already captured, so the field's own capture is
    // given up first. If the new one fails, the field is left without any.
    if (m_joystickCaptured)
        ReleaseJoystick();
    if (joySetCapture(window, JOYSTICKID1, periodMs, TRUE) != JOYERR_NOERROR)
        return false;
    m_joystickCaptured = 1;
    return true;
}

void CWOX_PointField::ReleaseJoystick() {
    if (!m_joystickCaptured)
        return;
    joyReleaseCapture(JOYSTICKID1);
    m_joystickCaptured = 0;
    m_joystickGrab = 0;
}

void CWOX_PointField::OnTimer(UINT_PTR id) {
    if (id == WOXPF_JOYSTICK_TIMER) {
        if (m_joystickPolling)
            PollJoystick();
        return;
    }
    // Timers with other ids belong to the base class.
    CWOX_SimpleControl::OnTimer(id);
}

void CWOX_PointField::PollJoystick() {
    if (!m_joystickDevice2 || FAILED(m_joystickDevice2->Poll()))
        return;
    DIJOYSTATE state{};
    HRESULT hr = m_joystickDevice2->GetDeviceState(sizeof state, &state);
    // The device can be lost to another program; it is then acquired again and read once more. If
    // that fails, the remembered state stays and the next tick tries again.
    if (hr == DIERR_INPUTLOST) {
        if (FAILED(m_joystickDevice2->Acquire()))
            return;
        hr = m_joystickDevice2->GetDeviceState(sizeof state, &state);
    }
    if (FAILED(hr))
        return;
    // The axis values are taken as client pixels directly, without the scaling of OnJoyMove.
    const POINT position{state.lX, state.lY};
    const float x = static_cast<float>(state.lX), y = static_cast<float>(state.lY);
    // The high bit of a button's byte says that it is down.
    const uint8_t button = (state.rgbButtons[0] & 0x80) ? 1 : 0;
    m_joystickX = x;
    m_joystickY = y;
    const bool moved = x != m_previousJoystickX || y != m_previousJoystickY;
    // An idle joystick ends here, so it causes no callbacks and no repainting on each tick.
    if (!moved && button == m_previousJoystickButton)
        return;
    const CWOX_Sender sender = Sender();
    // Press, release and drag exclude each other within one tick: a press only grabs, and the
    // point moves from the next change on.
    if (button && !m_previousJoystickButton) {
        m_joystickGrab = 1;
        if (m_grabIndex < 0) {
            POINT hit = position;
            HitTest(&hit);
        }
        const int index = m_grabIndex;
        if (m_owner)
            m_owner->OwnerButtonDown(0, position.x, position.y, index);
        Deliver(WOXPF_MASK_BUTTONDOWN,
                [&](CWOX_PointFieldListener* l) { l->OnPointButtonDown(sender, 0, position.x, position.y, index); });
    } else if (!button && m_previousJoystickButton) {
        m_joystickGrab = 0;
        ClearShowInfo();
        if (m_owner)
            m_owner->OwnerButtonUp(0, position.x, position.y);
        Deliver(WOXPF_MASK_BUTTONUP,
                [&](CWOX_PointFieldListener* l) { l->OnPointButtonUp(sender, 0, position.x, position.y); });
        m_grabIndex = -1;
    } else if (button && moved && m_grabIndex >= 0 && m_grabIndex < m_pointCount) {
        const int index = m_grabIndex;
        if (m_points[index].pointFlags & WOXPF_POINT_JOYSTICK)
            MovePoint(index, PixelToValue(position));
        // The message and the tracked notice go out even when the point does not accept the
        // joystick.
        Notify(index, true);
        ReportTracked(ClampToDragArea(position), index);
    }
    // Kept for the next tick, where press, release and movement are found by comparison.
    m_previousJoystickX = x;
    m_previousJoystickY = y;
    m_previousJoystickButton = button;
    Invalidate(FALSE);
}

void CWOX_PointField::OnDestroy() {
    // The timer has to go while the window still exists. The DirectInput objects stay until
    // StopJoystickPolling, which the destructor calls.
    if (m_joystickPolling)
        KillTimer(WOXPF_JOYSTICK_TIMER);
    ReleaseJoystick();
    CWOX_SimpleControl::OnDestroy();
}

void CWOX_PointField::OnSize(UINT, int, int) {
    // Canvas, layers and areas keep their configured sizes.
}

// ---- factory ----

namespace {

CWnd* CreatePointField() {
    // A field made here starts without notify window, paint callback and owner.
    return new CWOX_PointField(nullptr, nullptr, nullptr);
}

void DestroyPointField(CWnd* control) {
    delete static_cast<CWOX_PointField*>(control);
}

// Either creates the window or moves an existing one to the described place. It returns false for
// a control of another type, a missing description, a failed creation, or a field that should
// already have a window but has none.
bool SetupPointField(CWnd* control, const WOXControlCreateContext& context) {
    auto* field = dynamic_cast<CWOX_PointField*>(control);
    if (!field || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        // SS_NOTIFY matters: a Static window without it is transparent to the mouse, and clicks
        // would go to the parent instead of starting a drag.
        if (!field->CreateEx(d.dwExStyle, "Static", "", d.dwStyle | WS_CHILD | SS_NOTIFY, d.rcPlacement,
                             context.pParent, context.nId))
            return false;
    } else if (!field->GetSafeHwnd()) {
        return false;
    } else {
        field->MoveWindow(&d.rcPlacement, FALSE);
    }
    return true;
}

} // namespace

void RegisterPointFieldControlFactory() {
    // Makes repeated calls harmless: the first registration stays.
    if (IsControlFactoryRegistered("CWOX_PointField"))
        return;
    WOXControlFactoryOps ops;
    ops.create = &CreatePointField;
    ops.destroy = &DestroyPointField;
    ops.setup = &SetupPointField;
    RegisterControlFactory("CWOX_PointField", ops);
}
