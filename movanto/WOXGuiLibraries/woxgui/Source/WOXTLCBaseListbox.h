// The list box the program's lists derive from: a child window owning one tree-list view,
// turning the control's notifications and the user's input into selection, check boxes, drag
// and drop, label editing and sorting, reporting to its owner with WM_COMMAND (the child id in
// the low word; 1 selection changed, 2 double click) and to its listeners. Almost every
// decision sits in a virtual operation that derived lists override.
//
// The unit is split by concern: WOXTLCBaseListbox.cpp (creation, pass-throughs, notification
// dispatch), WOXTLCBaseListboxInput.cpp (mouse, timers, drag and drop, keys, check boxes,
// sorting, the column menu).
#pragma once

#include "WOXListener.h"
#include "WOXTLCView.h"
#include "WOXTreeListBase.h"

#include <afxmenu.h>
#include <afxwin.h>

#include <string>
#include <vector>

// Declares the interfaces for hearing the list box, the dispatcher that hands events to them, and
// the window class between the tree-list control and its owner. A mouse record reaches a Notify
// operation, which unpacks the point and first item and passes them to the matching Handle
// operation. That one changes the attached view, then reports through Fire or FireUntil to
// listeners and through NotifyOwner to the owner window. A press, the drag it may start and its
// release are separate calls tied together only by the flag and rectangle members, so an override
// that skips the base handler must keep those members in step.
class CWOX_WOXTLCBaseListbox;

// WM_COMMAND codes of the list box.
constexpr UINT TLCLBN_SELCHANGE = 1;
constexpr UINT TLCLBN_DBLCLK = 2;

// Receives the events of a list box. No operation is pure, so a listener overrides just the ones
// it needs; the remaining bodies do nothing or answer FALSE or 0.
class CWOX_WOXTLCBaseListboxListener : public CWOX_Listener {
public:
    ~CWOX_WOXTLCBaseListboxListener() override = default;
    virtual void OnListboxCreated(const CWOX_Sender&, LPARAM) {}
    // An answer of FALSE lets the walk go on to the next listener, so a listener that leaves a
    // BOOL operation alone does not cut off the ones after it.
    virtual BOOL OnMeasureItem(const CWOX_Sender&, tagsTLCNMeasureData*) { return FALSE; }
    virtual BOOL OnDrawItem(const CWOX_Sender&, HDC, const RECT&, UINT, CWOX_WOXTLCViewItem*) { return FALSE; }
    virtual BOOL OnDrawColumn(const CWOX_Sender&, HDC, const RECT&, int, BOOL, CWOX_WOXTLCViewItem*) {
        return FALSE;
    }
    // The int is the cause: 1 when HandleLButtonDown reports a press, otherwise the value
    // HandleSelectionChanged was given.
    virtual void OnSelectionChanged(const CWOX_Sender&, int) {}
    virtual void OnSelectItem(const CWOX_Sender&, CWOX_WOXTLCViewItem*, BOOL, BOOL) {}
    virtual void OnItemSelectionChanged(const CWOX_Sender&, CWOX_WOXTLCViewItem*, BOOL, BOOL) {}
    // The item can be null when the press hit no row. The point is in screen coordinates, as the
    // check box test in HandleLButtonDown converts it from there.
    virtual void OnLButtonDown(const CWOX_Sender&, POINT, CWOX_WOXTLCViewItem*) {}
    virtual void OnLButtonUp(const CWOX_Sender&, POINT, CWOX_WOXTLCViewItem*) {}
    // Also called for a double click on empty space, with a null item; the owner window gets no
    // command in that case.
    virtual void OnDoubleClick(const CWOX_Sender&, CWOX_WOXTLCViewItem*, POINT) {}
    // A TRUE answer ends HandleContextMenu before it tests for the header, so the column menu does
    // not open.
    virtual BOOL OnContextMenu(const CWOX_Sender&, POINT) { return FALSE; }
    virtual void OnRButtonDown(const CWOX_Sender&, POINT, CWOX_WOXTLCViewItem*) {}
    // A separate event from OnMouseMove further down: this one is number 13, carries an LPARAM and
    // has no answer, the other is number 18.
    virtual void OnMouseMoved(const CWOX_Sender&, LPARAM) {}
    virtual void OnKey(const CWOX_Sender&, const tagsTLCNKeyData*) {}
    virtual void OnItemHover(const CWOX_Sender&, CWOX_WOXTLCViewItem*) {}
    virtual void OnItemRenamed(const CWOX_Sender&, CWOX_WOXTLCViewItem*, const char*) {}
    // The first BOOL is the state that was asked for, the second the list's hierarchical mode.
    // SetCheckState calls this even when the item already had that state, so a listener that
    // counts changes must compare for itself.
    virtual void OnCheckChanged(const CWOX_Sender&, CWOX_WOXTLCViewItem*, BOOL, BOOL) {}
    virtual BOOL OnMouseMove(const CWOX_Sender&, POINT) { return FALSE; }
    virtual LRESULT OnDropItems(const CWOX_Sender&, CWOX_WOXTLCDropContainer*) { return 0; }
    virtual void OnDeleteRequest(const CWOX_Sender&, tagsTLCNItemsData*) {}
    virtual void OnItemsRemoved(const CWOX_Sender&, tagsTLCNItemsData*) {}
};

// The events of the list box listener, numbered in the order of its operations.
enum TLCListboxEvent : int {
    // The input code passes these values as bare numbers, such as 8 for a press, 9 for a release
    // and 17 for a check change. A value inserted in the middle would silently redirect those
    // calls, so the numbering has to stay.
    TLCLB_EVENT_CREATED = 1,
    TLCLB_EVENT_MEASURE_ITEM,
    TLCLB_EVENT_DRAW_ITEM,
    TLCLB_EVENT_DRAW_COLUMN,
    TLCLB_EVENT_SELECTION_CHANGED,
    TLCLB_EVENT_SELECT_ITEM,
    TLCLB_EVENT_ITEM_SELECTION_CHANGED,
    TLCLB_EVENT_LBUTTON_DOWN,
    TLCLB_EVENT_LBUTTON_UP,
    TLCLB_EVENT_DOUBLE_CLICK,
    TLCLB_EVENT_CONTEXT_MENU,
    TLCLB_EVENT_RBUTTON_DOWN,
    TLCLB_EVENT_MOUSE_MOVED,
    TLCLB_EVENT_KEY,
    TLCLB_EVENT_ITEM_HOVER,
    TLCLB_EVENT_ITEM_RENAMED,
    TLCLB_EVENT_CHECK_CHANGED,
    TLCLB_EVENT_MOUSE_MOVE,
    TLCLB_EVENT_DROP_ITEMS,
    TLCLB_EVENT_DELETE_REQUEST,
    TLCLB_EVENT_ITEMS_REMOVED,
};

// Hands each event to the listeners: a listener registered with a mask hears only the events
// whose bit the mask holds (0 = all); an event is not handed out again while it is being
// handed out; the flag events stop at the first listener that answers TRUE.
class CWOX_WOXTLCBaseListboxListenerAccu : public CWOX_ListenerAccu {
public:
    ~CWOX_WOXTLCBaseListboxListenerAccu() override = default;

    // The busy and mask bit of an event; 0 for a number that is none.
    static DWORD EventBit(int event);
    // Whether the event's answer is a flag that ends the walk.
    static bool IsFlagEvent(int event);

    void ForwardListboxCreated(const CWOX_Sender& s, LPARAM parameters);
    BOOL ForwardMeasureItem(const CWOX_Sender& s, tagsTLCNMeasureData* record);
    BOOL ForwardDrawItem(const CWOX_Sender& s, HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item);
    BOOL ForwardDrawColumn(const CWOX_Sender& s, HDC dc, const RECT& rect, int column, BOOL selected,
                           CWOX_WOXTLCViewItem* item);
    void ForwardSelectionChanged(const CWOX_Sender& s, int cause);
    void ForwardSelectItem(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item, BOOL select, BOOL extend);
    void ForwardItemSelectionChanged(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item, BOOL select, BOOL extend);
    void ForwardLButtonDown(const CWOX_Sender& s, POINT point, CWOX_WOXTLCViewItem* item);
    void ForwardLButtonUp(const CWOX_Sender& s, POINT point, CWOX_WOXTLCViewItem* item);
    void ForwardDoubleClick(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item, POINT point);
    BOOL ForwardContextMenu(const CWOX_Sender& s, POINT point);
    void ForwardRButtonDown(const CWOX_Sender& s, POINT point, CWOX_WOXTLCViewItem* item);
    void ForwardMouseMoved(const CWOX_Sender& s, LPARAM screenPoint);
    void ForwardKey(const CWOX_Sender& s, const tagsTLCNKeyData* record);
    void ForwardItemHover(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item);
    void ForwardItemRenamed(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item, const char* text);
    void ForwardCheckChanged(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item, BOOL checked, BOOL hierarchical);
    BOOL ForwardMouseMove(const CWOX_Sender& s, POINT screen);
    LRESULT ForwardDropItems(const CWOX_Sender& s, CWOX_WOXTLCDropContainer* container);
    void ForwardDeleteRequest(const CWOX_Sender& s, tagsTLCNItemsData* list);
    void ForwardItemsRemoved(const CWOX_Sender& s, tagsTLCNItemsData* list);

protected:
    // Hands event number `event` out through call(listener) → bool; TRUE when a flag event was
    // answered TRUE.
    template <class Call> BOOL Forward(int event, Call&& call) {
        const DWORD bit = EventBit(event);
        // An unknown event number is dropped here. The test must come before __builtin_ctz, whose
        // result is undefined for 0.
        if (!bit)
            return FALSE;
        // Turns the single bit back into its position, which is what the base class takes: bit
        // 0x80 gives index 7.
        const unsigned index = static_cast<unsigned>(__builtin_ctz(bit));
        // FireQuery's result says whether a listener answered TRUE, and it becomes the answer of
        // the whole event.
        if (IsFlagEvent(event))
            return FireQuery<CWOX_WOXTLCBaseListboxListener>(index, call) ? TRUE : FALSE;
        // For the other events the wrapper throws the listener's answer away, so the caller gets
        // FALSE whatever the listeners did.
        FireEvent<CWOX_WOXTLCBaseListboxListener>(index, [&](CWOX_WOXTLCBaseListboxListener* l) { call(l); });
        return FALSE;
    }
};

// Plays both ends: it listens to the control through CWOXTreeListCtrlListener and is the
// dispatcher for its own listeners through the accumulator base, so Fire simply calls Forward on
// this object.
class CWOX_WOXTLCBaseListbox : public CWnd,
                               public CWOX_WOXTLCBaseListboxListenerAccu,
                               public CWOXTreeListCtrlListener {
    // Needs the default constructor below and one matching IMPLEMENT_DYNCREATE in a source file.
    DECLARE_DYNCREATE(CWOX_WOXTLCBaseListbox)
public:
    CWOX_WOXTLCBaseListbox();
    ~CWOX_WOXTLCBaseListbox() override;

    // Creates the window (once) and the owned view over the rectangle; 0 on success.
    int CreateListbox(CWnd* parent, UINT id, int left, int top, int right, int bottom, DWORD = 0, DWORD = 0,
                      DWORD = 0);
    BOOL ApplyViewSettings(const WOXTLCViewTemplate* tmpl);
    void SetCheckFollowsSelection(BOOL on);
    void SetListboxParent(CWnd* window);
    CWnd* GetOwnerWindow();
    void SetOwnerWindow(CWnd* window) { m_owner = window; }
    CWOX_WOXTLCViewItem* HitTest(int x, int y);
    // Gives the owned view. The input code works on m_attached instead, which is a pointer of its
    // own.
    CWOX_WOXTLCView* GetView() const { return m_view; }
    // Only stores the mode. Check marks already set are not recomputed; the next SetItemChecked or
    // SetCheckState is the first to follow it.
    void SetHierarchicalCheckBoxes(BOOL on) { m_hierarchical = on ? 1 : 0; }
    // Mode 1 toggles the pressed row and leaves the others selected. Mode 0 is the only one in
    // which releasing on a selected row changes the selection or starts the slow-click timer.
    void SetClickMode(UINT mode) { m_clickMode = mode; }
    void SetSortingOff(BOOL off) { m_sortingOff = off ? 1 : 0; }
    // After a temporary sort this is the column from before it, not the one the rows are currently
    // ordered by.
    int GetSortColumn() const { return m_sortColumn; }
    BOOL IsSortDescending() const { return m_sortDescending != 0; }
    CWOX_WOXTLCDropContainer* GetDropContainer() const { return m_drop; }
    // The timer's id while it runs, 0 when it does not.
    UINT GetSlowClickTimer() const { return m_slowClickTimer; }
    UINT GetHoverTimer() const { return m_hoverTimer; }
    int GetDragHoverTicks() const { return m_dragHoverTicks; }
    CWOX_WOXTLCViewItem* GetHoverItem() const { return m_hoverItem; }
    // NotifyDragOut asks this first and refuses the drag while it is TRUE.
    static BOOL GetNoDragFlag();

    // ---- virtual operations, in slot order ----
    virtual void AttachView(CWOX_WOXTLCView* view, UINT id, CWnd* parent);
    // The order of these declarations fixes the vtable layout. Adding, removing or moving one
    // means that all derived lists and callers have to be rebuilt together.
    virtual BOOL AddItem(CWOX_WOXTLCViewItem* item);
    virtual BOOL InsertItemAt(CWOX_WOXTLCViewItem* item, CWOX_WOXTLCViewItem* parent, int index);
    virtual BOOL InsertItem(CWOX_WOXTLCViewItem* item, CWOX_WOXTLCViewItem* parent, CWOX_WOXTLCViewItem* before);
    virtual BOOL RemoveItem(CWOX_WOXTLCViewItem* item, BOOL detach);
    virtual BOOL RemoveItemQuiet(CWOX_WOXTLCViewItem* item, BOOL detach);
    virtual BOOL DeleteItem(CWOX_WOXTLCViewItem* item);
    virtual BOOL DeleteAllItems();
    virtual BOOL RemoveAllItems();
    virtual BOOL DeleteSelectedItems();
    virtual BOOL DeleteChildren(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetItemByIndex(int index);
    virtual int GetItemCount();
    virtual CWOX_WOXTLCViewItem* GetCurrentItem();
    virtual CWOX_WOXTLCViewItem* GetFirstSelectedItem();
    virtual CWOX_WOXTLCViewItem* GetNextSelectedItem(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetFirstChildItem(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetLastItem();
    virtual CWOX_WOXTLCViewItem* GetNextItem(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetPrevItem(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetNextSiblingItem(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetPrevSiblingItem(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetTopItem();
    virtual CWOX_WOXTLCViewItem* GetNextVisibleItem(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetPrevVisibleItem(CWOX_WOXTLCViewItem* item);
    virtual CWOX_WOXTLCViewItem* GetParentItem(CWOX_WOXTLCViewItem* item);
    virtual BOOL HasChildren(CWOX_WOXTLCViewItem* item);
    virtual int GetItemIndex(CWOX_WOXTLCViewItem* item);
    virtual int GetItemPosition(CWOX_WOXTLCViewItem* item);
    virtual void RedrawItem(CWOX_WOXTLCViewItem* item);
    virtual void SelectItem(CWOX_WOXTLCViewItem* item, BOOL select, BOOL extend);
    virtual CWOX_WOXTLCViewItem* MoveFocus(BOOL backwards, BOOL extend, BOOL skip);
    virtual CWOX_WOXTLCViewItem* MoveFocusGrid(BOOL backwards, BOOL extend, BOOL skip);
    virtual void SelectAll(BOOL select);
    // Without hierarchical mode only this item changes and propagate is ignored. With it, a change
    // to a selected item is applied to the other selected items too.
    virtual void SetItemChecked(CWOX_WOXTLCViewItem* item, BOOL checked, BOOL propagate);
    virtual BOOL SetItemHidden(CWOX_WOXTLCViewItem* item, BOOL hide);
    virtual BOOL SetHighlighted(CWOX_WOXTLCViewItem* item, BOOL flag);
    // TRUE means the key was used up; FALSE leaves it to the caller.
    virtual BOOL OnKeyDown(UINT key, UINT, UINT, BOOL skip);
    virtual CWOX_LabelDlg* EditLabel(CWOX_WOXTLCViewItem* item, int column);
    virtual void HandleLabelEdited(CWOX_WOXTLCViewItem* item, const char* text);
    virtual void* ReservedQuery() { return nullptr; }
    virtual void OnDragHover(const tagsTLCNItemsData* record);
    virtual void OnDragLeave();
    // Returns a negative value, 0 or a positive value in ascending sense. SortLevel turns the
    // order round for a descending sort, so an override that also did so would reverse it twice.
    // It must be a consistent ordering, because std::sort relies on it.
    virtual int CompareItems(CWOX_WOXTLCViewItem* a, CWOX_WOXTLCViewItem* b, int column, BOOL descending);
    virtual void SortByColumn(int column, BOOL descending);
    // A temporary sort reorders the rows and marks the header but then puts the previous column
    // and direction back, so the next SortItems returns to them.
    virtual void SetSortColumn(int column, BOOL descending, BOOL temporary);
    // A null parent sorts from the top level.
    virtual void SortItems(CWOX_WOXTLCViewItem* parent);
    // The mouse handlers select through this operation, the arrow keys through SelectItem; an
    // override meant to see both has to cover both.
    virtual void SelectItemNotify(CWOX_WOXTLCViewItem* item, BOOL select, BOOL extend);
    // updatePartial is FALSE while ApplyCheck hands a state down to descendants, and TRUE where
    // the partial mark is to be worked out from the children.
    virtual void SetCheckState(CWOX_WOXTLCViewItem* item, BOOL checked, BOOL updatePartial);
    // A veto: on FALSE, SetCheckState leaves the item unchanged and sends no event.
    virtual BOOL CanCheck(CWOX_WOXTLCViewItem*) { return TRUE; }
    virtual LRESULT OnTreeListNotify(WPARAM code, LPARAM record);
    virtual LRESULT OnItemMessage(WPARAM, LPARAM) { return 0; }
    virtual LRESULT OnMouseWheel(WPARAM w, LPARAM l);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnDestroy();
    virtual void OnEnable(BOOL enable);
    virtual void HandleResized();
    virtual void OnColumnMenuCommand(UINT id);
    // Called once when the slow-click timer runs out, with the item that is current then, possibly
    // null, and the screen point of the release that started it.
    virtual void OnSlowClick(CWOX_WOXTLCViewItem*, POINT) {}
    // Called only when the checked or partial mark really changed, and before the listeners hear
    // of it.
    virtual void OnCheckStateChanged(CWOX_WOXTLCViewItem*) {}
    virtual void HandleContextMenu(POINT point);
    virtual void HandleRButtonDown(POINT point, CWOX_WOXTLCViewItem* item);
    // Returns the resource id of the drag cursor, 0 for none. It is asked again on each accepted
    // drag notification, after the container has received the new point.
    virtual UINT QueryDragCursor(CWOX_WOXTLCDropContainer*) { return 0; }
    // The caller holds an extra reference on the container, so an override may end the drag from
    // inside this call.
    virtual LRESULT HandleDropOutside(CWOX_WOXTLCDropContainer* container);
    virtual void HandleItemExpanded(CWOX_WOXTLCViewItem* item);
    virtual void HandleItemCollapsed(CWOX_WOXTLCViewItem*) {}
    virtual LRESULT HandleDrawItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item);
    virtual BOOL DrawColumn(HDC dc, const RECT& rect, int column, CWOX_WOXTLCViewItem* item);
    virtual void HandleLButtonUp(POINT point, CWOX_WOXTLCViewItem* item);
    virtual void HandleLButtonDown(POINT point, CWOX_WOXTLCViewItem* item);
    virtual void HandleHover(CWOX_WOXTLCViewItem* item);
    virtual LRESULT HandleCursorQuery(const tagsTLCNItemsData* record);
    virtual void HandleDoubleClick(CWOX_WOXTLCViewItem* item, POINT point);
    virtual void SetCurrentItem(CWOX_WOXTLCViewItem* item);
    virtual void HandleSelectionChanged(int cause);
    virtual void HandleKey(const tagsTLCNKeyData* record);
    virtual void HandleFocus(BOOL gained);
    // SortItems calls this before it looks for a view and control, so it can run without
    // OnAfterSort following.
    virtual void OnBeforeSort() {}
    virtual void OnAfterSort() {}
    virtual LRESULT HandleMeasureItem(tagsTLCNMeasureData* record);
    virtual int HandleCreated(LPARAM parameters);
    virtual void HandlePaintStart() {}
    virtual void HandleWindowRegion(LPARAM) {}
    virtual void HandleItemsRemoved(tagsTLCNItemsData* list);
    virtual void HandleDeleteKey(tagsTLCNItemsData* list);
    virtual LRESULT NotifyDrawItem(tagsTLCNDrawData* record);
    virtual LRESULT NotifyDrawBackground(tagsTLCNDrawData* record);
    virtual LRESULT HandleOverlay(LPARAM) { return 1; }
    virtual LRESULT NotifyRButtonDown(tagsTLCNItemsData* record);
    virtual LRESULT NotifyLButtonUp(tagsTLCNItemsData* record);
    virtual LRESULT NotifyKey(tagsTLCNKeyData* record);
    virtual LRESULT NotifyDragOut(tagsTLCNItemsData* record);
    virtual LRESULT NotifyDropOutside(tagsTLCNItemsData* record);
    virtual LRESULT NotifyLButtonDown(tagsTLCNItemsData* record);
    virtual LRESULT NotifyQueryHasChildren(tagsTLCNItemsData* record);
    virtual LRESULT NotifyItemExpanded(tagsTLCNItemsData* record);
    virtual LRESULT NotifyItemCollapsed(tagsTLCNItemsData* record);
    virtual LRESULT NotifyColumnClick(LPARAM record);
    virtual LRESULT NotifyDblClk(tagsTLCNItemsData* record);
    virtual void NotifyDeleteKey(tagsTLCNItemsData* list);
    virtual void NotifyItemsRemoved(tagsTLCNItemsData* list);
    // The entry ids must be column ids, since HandleContextMenu reads them as such before
    // renumbering. The list box keeps the pointer and deletes it once a different menu is
    // returned, so the menu must come from new and must not be deleted elsewhere.
    virtual CMenu* GetColumnMenu() { return nullptr; }
    virtual void HandleColumnClick(LPARAM record);
    // Called by NotifyDragOut when no container exists yet and the record holds at least one
    // element.
    virtual CWOX_WOXTLCDropContainer* CreateDropContainer(const tagsTLCNItemsData* record);
    // NotifyDropOutside calls this at the end of a drag, whether or not the drop was handed to
    // HandleDropOutside.
    virtual void ReleaseDropContainer();

    // ---- the control's listener interface: the same handlers ----
    LRESULT OnDragOut(const CWOX_Sender&, LPARAM v) override;
    void OnDropOutside(const CWOX_Sender&, LPARAM v) override;
    void OnLButtonDown(const CWOX_Sender&, LPARAM v) override;
    void OnRButtonDown(const CWOX_Sender&, LPARAM v) override;
    void OnLButtonUp(const CWOX_Sender&, LPARAM v) override;
    void OnRButtonUp(const CWOX_Sender&, LPARAM v) override;
    void OnLButtonDblClk(const CWOX_Sender&, LPARAM v) override;
    void OnItemCollapsed(const CWOX_Sender&, LPARAM v) override;
    void OnItemExpanded(const CWOX_Sender&, LPARAM v) override;
    void OnSelChanged(const CWOX_Sender&, LPARAM v) override;
    void OnItemsRemoved(const CWOX_Sender&, LPARAM v) override;
    void OnDeleteKey(const CWOX_Sender&, LPARAM v) override;
    void OnDrawBackground(const CWOX_Sender&, LPARAM v) override;
    void OnDrawOverlay(const CWOX_Sender&, LPARAM v) override;
    void OnDrawItem(const CWOX_Sender&, LPARAM v) override;
    LRESULT OnQueryCursor(const CWOX_Sender&, LPARAM v) override;
    LRESULT OnQueryHasChildren(const CWOX_Sender&, LPARAM v) override;
    void OnKey(const CWOX_Sender&, LPARAM v) override;
    void OnResized(const CWOX_Sender&) override;
    LRESULT OnMeasureItem(const CWOX_Sender&, LPARAM v) override;
    void OnFocus(const CWOX_Sender&, LPARAM v) override;
    void OnLabelEdited(const CWOX_Sender&, LPARAM v) override;
    void OnColumnClick(const CWOX_Sender&, LPARAM v) override;
    void OnHover(const CWOX_Sender&, LPARAM v) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Sends WM_COMMAND to the owner: selection changes carry the control window, double clicks
    // the list box window.
    void NotifyOwner(UINT code);
    CWOX_Sender Sender() { return CWOX_Sender(this, m_controlId); }
    // Fires event number `event` with this list box as sender (see the accumulator).
    template <class F> void Fire(int event, F f) {
        // The fixed false keeps a flag event going to the remaining listeners, whatever f did.
        Forward(event, [&](CWOX_WOXTLCBaseListboxListener* l) {
            f(l);
            return false;
        });
    }
    // Meant for flag events only: for the others Forward discards the answers and returns FALSE.
    template <class F> BOOL FireUntil(int event, F f) {
        return Forward(event, [&](CWOX_WOXTLCBaseListboxListener* l) { return f(l) ? true : false; });
    }
    // This helper, CheckUpwards, ApplyCheck and SortLevel use m_attached without testing it, so
    // callers check it first.
    void SelectRangeTo(CWOX_WOXTLCViewItem* item);
    // The two directions of m_checkFollowsSelection: a press copies the selection into the check
    // marks, a click on a check box copies the marks into the selection.
    void ChecksFollowSelection();
    void SelectionFollowsChecks();
    void CheckUpwards(CWOX_WOXTLCViewItem* item, BOOL checked);
    void ApplyCheck(CWOX_WOXTLCViewItem* item, BOOL checked, BOOL propagate);
    void SortLevel(TreeElement* parent);
    // Gives null when the control has no window, so callers need no test of their own.
    CWOX_WOXTLCViewItem* ItemAtScreen(POINT screen);
    BOOL IsCheckBoxHit(CWOX_WOXTLCViewItem* item, POINT screen);
    bool IsInControlWindow(POINT screen);

    // The view the operations work on. It can be null, and the handlers test it before use.
    CWOX_WOXTLCView* m_attached = nullptr;
    UINT m_controlId = 0;
    CWOX_WOXTLCView* m_view = nullptr; // owned
    // Kept after the menu closes, because OnColumnMenuCommand takes the title of a new column from
    // it.
    CMenu* m_columnMenu = nullptr;
    // The column id of each menu entry, at index command id minus 1026.
    std::vector<UINT> m_menuIds;
    UINT m_menuCount = 0;
    POINT m_menuPoint{};
    CWOX_WOXTLCDropContainer* m_drop = nullptr;
    // The pressed row in screen coordinates. A drag starts only once the pointer leaves it; it is
    // emptied then, so coming back over the row does not stop the drag.
    RECT m_dragStart{};
    UINT m_hoverTimer = 0;
    // The loaded cursor for m_dragCursorId, loaded again only when the id changes or none is held.
    HCURSOR m_dragCursor = nullptr;
    UINT m_dragCursorId = 0;
    // The row the drag is waiting on; it is expanded when the tick count fills up with the pointer
    // still on it.
    CWOX_WOXTLCViewItem* m_dragHoverItem = nullptr;
    // Counts timer ticks of 50 ms; at 20, about one second, OnTimer acts and starts again from 0.
    int m_dragHoverTicks = 0;
    UINT m_checkFollowsSelection = 0;
    // 1 when the press already settled the selection, which makes the release leave it alone.
    int m_mouseDownHandled = 0;
    UINT m_hierarchical = 0;
    // 1 once a selection event went out; the next press clears it. It keeps HandleLButtonDown and
    // HandleSelectionChanged from both reporting the same change.
    UINT m_selectionEventSent = 0;
    UINT m_slowClickTimer = 0;
    POINT m_slowClickPoint{};
    CWOX_WOXTLCViewItem* m_hoverItem = nullptr;
    UINT m_clickMode = 0;
    int m_sortColumn = 0;
    int m_sortDescending = 0;
    // 1 while a temporary sort is on display; the stored pair below then holds the keys SortItems
    // goes back to.
    int m_sortPending = 0;
    int m_storedSortColumn = 0, m_storedSortDescending = 0;
    UINT m_sortingOff = 0;
    // Set by NotifyDragOut, so that the release ending a drag does not count as a slow click.
    int m_dragging = 0;
    CWnd* m_owner = nullptr;
    bool m_inDispatch = false;
    // Text buffers of CompareItems for pairs outside a running sort; the next such call overwrites
    // them.
    std::string m_compareA, m_compareB;
    // The texts of the pair being compared while a level is sorted (read once per item).
    struct SortHint {
        // CompareItems trusts the texts only when both items match its own arguments in the same
        // order.
        CWOX_WOXTLCViewItem* itemA = nullptr;
        CWOX_WOXTLCViewItem* itemB = nullptr;
        // Points into SortLevel's local entries, so it is valid for one comparison and is cleared
        // after the sort.
        const std::string* a = nullptr;
        const std::string* b = nullptr;
    } m_sortHint;
};
