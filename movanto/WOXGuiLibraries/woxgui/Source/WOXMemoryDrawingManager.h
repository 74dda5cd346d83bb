// The memory drawing manager of one owner window: the list of controls that paint off screen,
// their composition over the owner's background in one pass, hit testing and mouse routing
// between overlapping controls, and the controls' requests passed on to the owner.
#pragma once

#include "WOXMemoryDrawingDrawer.h"
#include "WOXSmartPointer.h"

#include <cstdint>
#include <vector>

// Event numbers of the manager's listener calls; their mask bits are 1, 2 and 4.
enum EWOXMemoryRCManagerEvent : unsigned {
    WOXRC_MANAGER_INVALIDATE = 0,
    WOXRC_MANAGER_QUERY = 1,
    WOXRC_MANAGER_BACKGROUND = 2,
};

// The owner window's side. The sender's owner is the manager, its id 0.
class IWOXMemoryRCDrawingManagerListener : public CWOX_Listener {
public:
    virtual void InvalidateArea(const CWOX_Sender& sender, const RECT& rect) = 0;
    virtual void PaintBackground(const CWOX_Sender& sender, CDC* dc, const RECT& rect) = 0;
    virtual bool QueryManagedDrawing(const CWOX_Sender& sender) = 0;
};

class IWOXMemoryRCDrawingManager : public IWOXMemoryRCDrawerListener {
public:
    virtual bool RegisterDrawer(IWOXMemoryRCDrawer* drawer) = 0;
    virtual bool UnregisterDrawer(IWOXMemoryRCDrawer* drawer) = 0;
    virtual RECT GetEmptyRect() = 0;
    virtual IWOXMemoryRCDrawer* HitTest(POINT parentPoint) = 0;
    virtual bool Compose(IWOXMemoryRC* target, const RECT& clip, int32_t mode) = 0;
};

// The manager's listeners; a listener that triggers the event being dispatched is not called
// again from inside it.
class CWOXMemoryRCDrawingManagerListenerAccu : public CWOX_ListenerAccu {
public:
    // Bits 1, 2, 4 while InvalidateArea, QueryManagedDrawing, PaintBackground are dispatched.
    uint32_t GetReentrancyBits() const;

protected:
    void FireInvalidateArea(void* owner, const RECT& rect);
    void FirePaintBackground(void* owner, CDC* dc, const RECT& rect);
    bool FireQueryManagedDrawing(void* owner);
};

struct WOXMemoryRCSurfaceEntry {
    IWOXMemoryRCDrawer* drawer = nullptr; // not owned
    RECT rect{0, 0, 0, 0};                // owner window's client coordinates
};

constexpr uint32_t WOXRC_LIST_CHANGED = 0x1;

struct WOXMemoryRCSurfaceList {
    explicit WOXMemoryRCSurfaceList(bool reverse) : reverseOrder(reverse) {}
    std::vector<SmartPointer<WOXMemoryRCSurfaceEntry>> entries; // painting order
    IWOXMemoryRCDrawer* hovered = nullptr;                      // not owned
    uint32_t flags = 0;
    bool reverseOrder = false;
};

class CWOXMemoryRCDrawingManager : public IWOXMemoryRCDrawingManager,
                                   public CWOXMemoryRCDrawingManagerListenerAccu {
public:
    explicit CWOXMemoryRCDrawingManager(bool reverseOrder = false);
    CWOXMemoryRCDrawingManager(const CWOXMemoryRCDrawingManager&) = delete;
    CWOXMemoryRCDrawingManager& operator=(const CWOXMemoryRCDrawingManager&) = delete;
    // Leaves the listener list of every registered drawer first.
    ~CWOXMemoryRCDrawingManager() override;

    // Drawer notifications.
    bool IsManagedDrawing(IWOXMemoryRCDrawer* drawer) override;
    void SetDrawerRect(IWOXMemoryRCDrawer* drawer, const RECT& rect) override;
    void OnDrawerMoved(IWOXMemoryRCDrawer* drawer, const RECT& newRect) override;
    void OnDrawerShown(IWOXMemoryRCDrawer* drawer, bool shown) override;
    bool OnDrawerDestroyed(IWOXMemoryRCDrawer* drawer) override;
    void PaintDrawerBackground(IWOXMemoryRCDrawer* drawer, CDC* dc, const RECT& rect) override;
    void RouteMouseEvent(IWOXMemoryRCDrawer* drawer, WOXMemoryRCMouseEvent& event) override;

    // Appends the drawer and listens to it; false for null or already registered drawers, and
    // for a drawer without a listener list (its entry stays).
    bool RegisterDrawer(IWOXMemoryRCDrawer* drawer) override;
    // Removes the entry and stops listening to the drawer.
    bool UnregisterDrawer(IWOXMemoryRCDrawer* drawer) override;
    RECT GetEmptyRect() override { return RECT{0, 0, 0, 0}; }
    // The visible control on top at the point, or null.
    IWOXMemoryRCDrawer* HitTest(POINT parentPoint) override;
    // Copies every visible surface that meets the clip rectangle into the target; the mode is
    // not looked at.
    bool Compose(IWOXMemoryRC* target, const RECT& clip, int32_t mode) override;

    // Inspection for owners.
    size_t GetDrawerCount() const;
    bool IsRegistered(const IWOXMemoryRCDrawer* drawer) const;
    // The stored rectangle of a registered drawer; false for others.
    bool GetStoredRect(const IWOXMemoryRCDrawer* drawer, RECT* rect) const;
    IWOXMemoryRCDrawer* GetHovered() const;
    // Set by every move, cleared by every composition.
    bool HasChanged() const;

private:
    WOXMemoryRCSurfaceEntry* FindEntry(const IWOXMemoryRCDrawer* drawer) const;
    void ComposeDrawer(IWOXMemoryRCDrawer* drawer, IWOXMemoryRC* target, const RECT& clip);

    SmartPointer<WOXMemoryRCSurfaceList> m_list;
};
