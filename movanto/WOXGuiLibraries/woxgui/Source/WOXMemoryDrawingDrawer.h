// The control side of memory drawing: a control that paints off screen is a drawer with a render
// context, and tells its listeners (the dialog's drawing manager) when it moves, shows, needs its
// background, gets a mouse event or goes away.
#pragma once

#include "WOXListener.h"
#include "WOXMemoryRC.h"

#include <cstdint>

// Mouse event types of WOXMemoryRCMouseEvent.
constexpr int32_t WOXRC_MOUSE_MOVE = 0;
constexpr int32_t WOXRC_MOUSE_LEAVE = 1;
constexpr int32_t WOXRC_MOUSE_BUTTONDOWN = 3;
constexpr int32_t WOXRC_MOUSE_BUTTONUP = 4;
constexpr int32_t WOXRC_MOUSE_DBLCLICK = 5;

struct WOXMemoryRCMouseEvent {
    int32_t type = WOXRC_MOUSE_MOVE;
    POINT point{0, 0};       // control coordinates
    POINT parentPoint{0, 0}; // owner window's client coordinates
    uint32_t keyFlags = 0;   // MK_ flags of the mouse message
    int32_t button = 0;      // 1 left, 2 right
};

class IWOXMemoryRCDrawer {
public:
    virtual ~IWOXMemoryRCDrawer() = default;
    // Paints the control into its surface.
    virtual void RedrawSurface() = 0;
    // A mouse event the manager routed to this control.
    virtual void HandleMouseEvent(WOXMemoryRCMouseEvent& event, bool routed) = 0;
    // Whether the point (owner coordinates) is inside the control and set in its visibility mask.
    virtual bool ContainsPoint(POINT parentPoint) = 0;
    virtual IWOXMemoryRC* GetRenderContext() = 0;
};

// What a drawer tells its listeners; the drawing manager implements it.
class IWOXMemoryRCDrawerListener : public CWOX_Listener {
public:
    virtual bool IsManagedDrawing(IWOXMemoryRCDrawer* drawer) = 0;
    virtual void SetDrawerRect(IWOXMemoryRCDrawer* drawer, const RECT& rect) = 0;
    virtual void OnDrawerMoved(IWOXMemoryRCDrawer* drawer, const RECT& newRect) = 0;
    virtual void OnDrawerShown(IWOXMemoryRCDrawer* drawer, bool shown) = 0;
    virtual bool OnDrawerDestroyed(IWOXMemoryRCDrawer* drawer) = 0;
    virtual void PaintDrawerBackground(IWOXMemoryRCDrawer* drawer, CDC* dc, const RECT& rect) = 0;
    virtual void RouteMouseEvent(IWOXMemoryRCDrawer* drawer, WOXMemoryRCMouseEvent& event) = 0;
};

// Event numbers of the drawer notifications (mask bit 1 << number).
enum EWOXMemoryRCDrawerEvent : unsigned {
    WOXRC_DRAWER_QUERY = 0,
    WOXRC_DRAWER_RECT = 1,
    WOXRC_DRAWER_MOVED = 2,
    WOXRC_DRAWER_SHOWN = 3,
    WOXRC_DRAWER_DESTROYED = 4,
    WOXRC_DRAWER_BACKGROUND = 5,
    WOXRC_DRAWER_MOUSE = 6,
};

// The drawer's listener list with a sender for each notification.
class CWOXMemoryRCDrawerListenerAccu : public CWOX_ListenerAccu {
public:
    // True when a listener answered true.
    bool FireIsManagedDrawing(IWOXMemoryRCDrawer* drawer);
    void FireSetDrawerRect(IWOXMemoryRCDrawer* drawer, const RECT& rect);
    void FireDrawerMoved(IWOXMemoryRCDrawer* drawer, const RECT& newRect);
    void FireDrawerShown(IWOXMemoryRCDrawer* drawer, bool shown);
    void FireDrawerDestroyed(IWOXMemoryRCDrawer* drawer);
    void FirePaintDrawerBackground(IWOXMemoryRCDrawer* drawer, CDC* dc, const RECT& rect);
    void FireRouteMouseEvent(IWOXMemoryRCDrawer* drawer, WOXMemoryRCMouseEvent& event);
};

// The least drawer a control derives from (beside CWOX_ControlBase): owns a render context of
// the control's size and tells its listeners when it is destroyed. RedrawSurface and
// HandleMouseEvent belong to each control.
class CWOXMemoryRCDrawer : public IWOXMemoryRCDrawer, public CWOXMemoryRCDrawerListenerAccu {
public:
    CWOXMemoryRCDrawer() = default;
    ~CWOXMemoryRCDrawer() override;

    // Visibility mask bits the control is shown in; 0 means none: the point is never contained.
    void SetVisibilityMask(uint32_t mask) { m_dwVisibilityMask = mask; }
    uint32_t GetVisibilityMask() const { return m_dwVisibilityMask; }

    // Inside the control's rectangle (position and size) and on a visible pixel of its surface;
    // false when this is not a control.
    bool ContainsPoint(POINT parentPoint) override;

    // ---- what a control asks its manager ----
    // Whether a listener (the dialog's drawing manager) composes this control.
    bool IsManaged() { return FireIsManagedDrawing(this); }
    // Reports the control's rectangle to the manager, which invalidates it in the dialog.
    void InvalidateThroughManager();
    // Lets the manager paint what lies under the control into dc (a transparent control's
    // background).
    void RedrawThroughManager(CDC* dc);
    // A mouse event of the control's window (type WOXRC_MOUSE_*, point in control coordinates,
    // button 1 left, 2 right, 0 none) handed to the manager, which routes it to the control on top.
    void MouseEvent(int32_t type, POINT point, int32_t button, uint32_t keyFlags = 0);
    void NotifyShown(bool shown) { FireDrawerShown(this, shown); }
    void NotifyMoving(const RECT& newRect) { FireDrawerMoved(this, newRect); }
    // Follows the control's size.
    IWOXMemoryRC* GetRenderContext() override;
    CWOXControlRC& GetControlRC() { return m_renderContext; }

private:
    uint32_t m_dwVisibilityMask = 1;
    CWOXControlRC m_renderContext;
};
