/*
 * Maps between a mouse position and a pair of integer values, and paints the picture with the
 * cross on top. Mouse input sets the cursor, from which ValueFromCursor derives the values and
 * notifies the parent; SetValues and SetRanges go the other way through CursorFromValue and send
 * nothing. Both directions depend on the cached client rectangle, which is refreshed on a size
 * message and on a button press. The factory functions at the end create, set up and delete the
 * control for skin descriptions.
 */
#include "WOXFarbTafelCtrl.h"

#include "WOXControlFactory.h"
#include "WOXControlUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

IMPLEMENT_DYNAMIC(CWOX_FarbTafelCtrl, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_FarbTafelCtrl, CWOX_SimpleControl)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

HPEN NewCrossPen() {
    return CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
}

// Saturates instead of wrapping, so a result beyond 32 bits ends at the nearest limit.
int32_t ToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// min + span * offset / extent in 64 bits (wide ranges overflow 32), truncating toward zero.
int32_t Scale(int32_t low, int32_t high, int64_t offset, int64_t extent) {
    // With low 0, high 100, offset 50 and extent 200 the result is 25. A reversed range works too,
    // as the span is then negative: low 100 and high 0 give 75. The extent must not be zero, which
    // the caller checks.
    const int64_t span = int64_t(high) - int64_t(low);
    return ToInt32(int64_t(low) + span * offset / extent);
}

} // namespace

CWOX_FarbTafelCtrl::CWOX_FarbTafelCtrl() : m_crossPen(NewCrossPen()) {}

CWOX_FarbTafelCtrl::~CWOX_FarbTafelCtrl() {
    if (m_crossPen)
        DeleteObject(m_crossPen);
}

// Creation and subclassing are tried only while there is no window; an existing one is merely
// moved or given a picture. If both flags are set, creation wins. A refused picture doesn't make
// the call fail, since SetPicture returns nothing.
bool CWOX_FarbTafelCtrl::CreateFromDescription(const WOXFarbTafelCreate& record) {
    if (!GetSafeHwnd()) {
        if (record.flags & WOXFARBTAFEL_CREATE) {
            if (!CreateEx(record.exStyle, "Static", "", record.style, record.rect, record.pParent, record.id))
                return false;
        } else if (record.flags & WOXFARBTAFEL_SUBCLASS) {
            if (!record.pParent || !SubclassDlgItem(record.id, record.pParent))
                return false;
        }
    }
    if ((record.flags & WOXFARBTAFEL_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, record.rect.left, record.rect.top, record.rect.right - record.rect.left,
                     record.rect.bottom - record.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (record.flags & WOXFARBTAFEL_PICTURE)
        SetPicture(record.pPicture, &record.sourceRect, record.options);
    return true;
}

void CWOX_FarbTafelCtrl::SetPicture(const CWOX_DIBBase* picture, const RECT* sourceRect, uint32_t options) {
    m_options = options;
    if (m_crossPen)
        DeleteObject(m_crossPen);
    // OnDestroy drops the pen, so making a new one here gives a control that is used again
    // something to draw the cross with.
    m_crossPen = NewCrossPen();
    LoadPicture(picture, sourceRect);
    // Runs after the load because it needs the new dimensions. If the load was refused, the window
    // takes the size of the picture it still holds.
    if ((options & WOXFARBTAFEL_OPT_SIZE_TO_PICTURE) && !m_picture.IsEmpty() && GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, m_picture.GetWidth(), m_picture.GetAbsHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CWOX_FarbTafelCtrl::LoadPicture(const CWOX_DIBBase* picture, const RECT* sourceRect) {
    RECT rect;
    if (!picture || !ValidateSourceRect(&rect, picture, sourceRect))
        return false;
    // The copy goes into a local first, so a failure leaves the shown picture untouched.
    CWOX_DIB copy;
    if (!copy.CopyFrom(*picture, &rect))
        return false;
    m_picture = copy;
    if (GetSafeHwnd())
        Invalidate(TRUE);
    return true;
}

void CWOX_FarbTafelCtrl::SetRanges(int32_t xMin, int32_t xMax, int32_t xDefault, int32_t yMin, int32_t yMax,
                                   int32_t yDefault) {
    m_xMin = xMin;
    m_xMax = xMax;
    m_xDefault = xDefault;
    m_yMin = yMin;
    m_yMax = yMax;
    m_yDefault = yDefault;
    // std::clamp needs its bounds in order, while a range may run backwards (xMin above xMax),
    // hence the min and max.
    m_xValue = std::clamp(m_xValue, std::min(xMin, xMax), std::max(xMin, xMax));
    m_yValue = std::clamp(m_yValue, std::min(yMin, yMax), std::max(yMin, yMax));
    CursorFromValue();
}

void CWOX_FarbTafelCtrl::GetValues(int32_t* x, int32_t* y) const {
    if (x)
        *x = m_xValue;
    if (y)
        *y = m_yValue;
}

// The values are stored without clamping. One outside its range puts the cursor outside the client
// rectangle, and PaintTo then draws the cross at the nearest edge.
void CWOX_FarbTafelCtrl::SetValues(int32_t x, int32_t y) {
    m_xValue = x;
    m_yValue = y;
    CursorFromValue();
}

void CWOX_FarbTafelCtrl::ReadClientRect() {
    if (GetSafeHwnd())
        GetClientRect(&m_clientRect);
}

// Vertical distance is measured from the bottom edge, so higher means larger. In a 200 by 100
// client area with both ranges 0 to 100, the cursor (50, 25) gives x = 50 * 100 / 200 = 25 and y =
// (100 - 25) * 100 / 100 = 75.
void CWOX_FarbTafelCtrl::ValueFromCursor() {
    const int64_t width = int64_t(m_clientRect.right) - m_clientRect.left;
    const int64_t height = int64_t(m_clientRect.bottom) - m_clientRect.top;
    if (width == 0 || height == 0 || m_xMax == m_xMin || m_yMax == m_yMin)
        return; // no mapping without both extents and both spans
    const int32_t x = Scale(m_xMin, m_xMax, int64_t(m_cursorX) - m_clientRect.left, width);
    const int32_t y = Scale(m_yMin, m_yMax, int64_t(m_clientRect.bottom) - m_cursorY, height);
    if (GetSafeHwnd())
        Invalidate(TRUE);
    // The comparison must come before the members are overwritten. The message is posted, not
    // sent, so a parent on the same thread handles it after the new values are stored.
    if ((x != m_xValue || y != m_yValue))
        PostChanged();
    m_xValue = x;
    m_yValue = y;
}

// Inverse of ValueFromCursor: in the same 200 by 100 area the values (25, 75) lead back to the
// cursor (50, 25). With an empty client rectangle or an empty span the cursor stays where it was.
void CWOX_FarbTafelCtrl::CursorFromValue() {
    const int64_t width = int64_t(m_clientRect.right) - m_clientRect.left;
    const int64_t height = int64_t(m_clientRect.bottom) - m_clientRect.top;
    if (width == 0 || height == 0 || m_xMax == m_xMin || m_yMax == m_yMin)
        return;
    const double fx = (double(m_xValue) - m_xMin) / (double(m_xMax) - m_xMin) * double(width);
    const double fy = (double(m_yValue) - m_yMin) / (double(m_yMax) - m_yMin) * double(height);
    m_cursorX = ToInt32(int64_t(m_clientRect.left) + static_cast<int64_t>(std::trunc(fx)));
    m_cursorY = ToInt32(int64_t(m_clientRect.bottom) - static_cast<int64_t>(std::trunc(fy)));
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CWOX_FarbTafelCtrl::PostChanged() {
    CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
    if (parent && parent->GetSafeHwnd())
        ::PostMessageA(parent->GetSafeHwnd(), WM_FARBTAFEL_CHANGED, reinterpret_cast<WPARAM>(this), 0);
}

void CWOX_FarbTafelCtrl::PaintTo(HDC dc) const {
    if (!dc)
        return;
    if (!m_picture.IsEmpty())
        m_picture.Draw(dc, 0, 0, SRCCOPY);
    const RECT& c = m_clientRect;
    if (c.right <= c.left || c.bottom <= c.top)
        return;
    // The last visible pixel is right - 1 and bottom - 1. Clamping a local copy keeps the cross
    // visible without changing the stored cursor.
    const int px = std::clamp<int>(m_cursorX, c.left, c.right - 1);
    const int py = std::clamp<int>(m_cursorY, c.top, c.bottom - 1);
    HGDIOBJ old = SelectObject(dc, m_crossPen);
    MoveToEx(dc, std::max<int>(c.left, px - 2), py, nullptr);
    // LineTo leaves out its end point, so away from the edges each arm covers four pixels: px = 50
    // draws 48 to 51.
    LineTo(dc, std::min<int>(px + 2, c.right - 1), py);
    MoveToEx(dc, px, std::max<int>(c.top, py - 2), nullptr);
    LineTo(dc, px, std::min<int>(py + 2, c.bottom - 1));
    // The old pen goes back in because a pen still selected into a device context must not be
    // deleted.
    SelectObject(dc, old);
}

void CWOX_FarbTafelCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    PaintTo(dc);
    ::EndPaint(GetSafeHwnd(), &ps);
}

void CWOX_FarbTafelCtrl::OnSize(UINT type, int cx, int cy) {
    CWOX_SimpleControl::OnSize(type, cx, cy);
    ReadClientRect();
}

void CWOX_FarbTafelCtrl::OnDestroy() {
    CWOX_SimpleControl::OnDestroy();
    // The window can go before the object does; clearing the handle keeps the destructor from
    // deleting the pen a second time.
    if (m_crossPen) {
        DeleteObject(m_crossPen);
        m_crossPen = nullptr;
    }
}

void CWOX_FarbTafelCtrl::OnLButtonDown(UINT, CPoint point) {
    // Capture keeps the moves and the button release coming while the mouse is outside the window.
    SetCapture();
    ReadClientRect();
    m_cursorX = point.x;
    m_cursorY = point.y;
    m_dragging = 1;
    ValueFromCursor();
    // ValueFromCursor returns before its own repaint request when a range is empty, so the moved
    // cross is requested here as well.
    Invalidate(TRUE);
}

void CWOX_FarbTafelCtrl::OnMouseMove(UINT, CPoint point) {
    if (!m_dragging)
        return;
    const RECT& c = m_clientRect;
    if (c.right <= c.left || c.bottom <= c.top)
        return;
    // Captured moves can lie outside the window: in a client area 200 wide, x = 250 becomes 199
    // and x = -5 becomes 0.
    const int x = std::clamp<int>(point.x, c.left, c.right - 1);
    const int y = std::clamp<int>(point.y, c.top, c.bottom - 1);
    if (x == m_cursorX && y == m_cursorY)
        return;
    m_cursorX = x;
    m_cursorY = y;
    ValueFromCursor();
    Invalidate(TRUE);
}

void CWOX_FarbTafelCtrl::OnLButtonUp(UINT, CPoint) {
    m_dragging = 0;
    if (GetCapture() == this)
        ReleaseCapture();
}

// Posts even if the values already were the defaults. No drag starts here, so moves before the
// button is released change nothing.
void CWOX_FarbTafelCtrl::OnLButtonDblClk(UINT, CPoint) {
    m_xValue = m_xDefault;
    m_yValue = m_yDefault;
    CursorFromValue();
    PostChanged();
}

namespace {

CWnd* CreateFarbTafel() {
    return new CWOX_FarbTafelCtrl();
}

void DestroyFarbTafel(CWnd* control) {
    delete static_cast<CWOX_FarbTafelCtrl*>(control);
}

bool SetupFarbTafel(CWnd* control, const WOXControlCreateContext& context) {
    auto* table = dynamic_cast<CWOX_FarbTafelCtrl*>(control);
    if (!table || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    WOXFarbTafelCreate record;
    record.flags = (context.bCreateWindow ? WOXFARBTAFEL_CREATE : WOXFARBTAFEL_SUBCLASS) | WOXFARBTAFEL_MOVEWINDOW;
    record.rect = d.rcPlacement;
    record.pParent = context.pParent;
    record.id = context.nId;
    record.style = d.dwStyle | WS_CHILD;
    record.exStyle = d.dwExStyle;
    // Without bCreateWindow the control must already have its window. CreateFromDescription then
    // skips its creation block and only moves the window to the placement.
    if (!context.bCreateWindow && !table->GetSafeHwnd())
        return false;
    return table->CreateFromDescription(record);
}

} // namespace

void RegisterFarbTafelControlFactory() {
    if (IsControlFactoryRegistered("CWOX_FarbTafelCtrl"))
        return;
    WOXControlFactoryOps ops;
    ops.create = &CreateFarbTafel;
    ops.destroy = &DestroyFarbTafel;
    ops.setup = &SetupFarbTafel;
    RegisterControlFactory("CWOX_FarbTafelCtrl", ops);
}
