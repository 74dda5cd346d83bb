// The drawer's notifications to its listeners and the least drawer a control derives from.
#include "WOXMemoryDrawingDrawer.h"

#include "WOXControlBase.h"

bool CWOXMemoryRCDrawerListenerAccu::FireIsManagedDrawing(IWOXMemoryRCDrawer* drawer) {
    return FireQuery<IWOXMemoryRCDrawerListener>(
        WOXRC_DRAWER_QUERY, [&](IWOXMemoryRCDrawerListener* l) { return l->IsManagedDrawing(drawer); });
}

void CWOXMemoryRCDrawerListenerAccu::FireSetDrawerRect(IWOXMemoryRCDrawer* drawer, const RECT& rect) {
    FireEvent<IWOXMemoryRCDrawerListener>(
        WOXRC_DRAWER_RECT, [&](IWOXMemoryRCDrawerListener* l) { l->SetDrawerRect(drawer, rect); });
}

void CWOXMemoryRCDrawerListenerAccu::FireDrawerMoved(IWOXMemoryRCDrawer* drawer, const RECT& newRect) {
    FireEvent<IWOXMemoryRCDrawerListener>(
        WOXRC_DRAWER_MOVED, [&](IWOXMemoryRCDrawerListener* l) { l->OnDrawerMoved(drawer, newRect); });
}

void CWOXMemoryRCDrawerListenerAccu::FireDrawerShown(IWOXMemoryRCDrawer* drawer, bool shown) {
    FireEvent<IWOXMemoryRCDrawerListener>(
        WOXRC_DRAWER_SHOWN, [&](IWOXMemoryRCDrawerListener* l) { l->OnDrawerShown(drawer, shown); });
}

void CWOXMemoryRCDrawerListenerAccu::FireDrawerDestroyed(IWOXMemoryRCDrawer* drawer) {
    FireEvent<IWOXMemoryRCDrawerListener>(
        WOXRC_DRAWER_DESTROYED, [&](IWOXMemoryRCDrawerListener* l) { l->OnDrawerDestroyed(drawer); });
}

void CWOXMemoryRCDrawerListenerAccu::FirePaintDrawerBackground(IWOXMemoryRCDrawer* drawer, CDC* dc,
                                                               const RECT& rect) {
    FireEvent<IWOXMemoryRCDrawerListener>(WOXRC_DRAWER_BACKGROUND, [&](IWOXMemoryRCDrawerListener* l) {
        l->PaintDrawerBackground(drawer, dc, rect);
    });
}

void CWOXMemoryRCDrawerListenerAccu::FireRouteMouseEvent(IWOXMemoryRCDrawer* drawer,
                                                         WOXMemoryRCMouseEvent& event) {
    FireEvent<IWOXMemoryRCDrawerListener>(
        WOXRC_DRAWER_MOUSE, [&](IWOXMemoryRCDrawerListener* l) { l->RouteMouseEvent(drawer, event); });
}

CWOXMemoryRCDrawer::~CWOXMemoryRCDrawer() {
    // The managers that still hold this drawer drop it now.
    FireDrawerDestroyed(this);
}

bool CWOXMemoryRCDrawer::ContainsPoint(POINT parentPoint) {
    const auto* control = dynamic_cast<const CWOX_ControlBase*>(this);
    if (!control || m_dwVisibilityMask == 0)
        return false;
    const CPoint position = control->GetPosition();
    const CWOXSize size = control->GetSize();
    const RECT rect{position.x, position.y, position.x + size.cx, position.y + size.cy};
    if (!::PtInRect(&rect, parentPoint))
        return false;
    return m_renderContext.IsPointVisible(parentPoint.x - position.x, parentPoint.y - position.y);
}

namespace {

// The control's rectangle in its owner's client coordinates; false when this is not a control.
bool ControlRect(const IWOXMemoryRCDrawer* drawer, RECT* rect) {
    const auto* control = dynamic_cast<const CWOX_ControlBase*>(drawer);
    if (!control)
        return false;
    const CPoint position = control->GetPosition();
    const CWOXSize size = control->GetSize();
    *rect = RECT{position.x, position.y, position.x + size.cx, position.y + size.cy};
    return true;
}

} // namespace

void CWOXMemoryRCDrawer::InvalidateThroughManager() {
    RECT rect{};
    if (ControlRect(this, &rect))
        FireSetDrawerRect(this, rect);
}

void CWOXMemoryRCDrawer::RedrawThroughManager(CDC* dc) {
    RECT rect{};
    if (dc && ControlRect(this, &rect))
        FirePaintDrawerBackground(this, dc, rect);
}

void CWOXMemoryRCDrawer::MouseEvent(int32_t type, POINT point, int32_t button, uint32_t keyFlags) {
    RECT rect{};
    if (!ControlRect(this, &rect))
        return;
    WOXMemoryRCMouseEvent event;
    event.type = type;
    event.point = point;
    event.parentPoint = POINT{point.x + rect.left, point.y + rect.top};
    event.button = button;
    event.keyFlags = keyFlags;
    FireRouteMouseEvent(this, event);
}

IWOXMemoryRC* CWOXMemoryRCDrawer::GetRenderContext() {
    if (const auto* control = dynamic_cast<const CWOX_ControlBase*>(this)) {
        const CWOXSize size = control->GetSize();
        if (size.cx != m_renderContext.GetWidth() || size.cy != m_renderContext.GetHeight())
            m_renderContext.SetSurfaceSize(size.cx, size.cy);
    }
    return &m_renderContext;
}
