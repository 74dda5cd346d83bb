// The control's notifications: one window message to the owner, and with extended style 0x2
// the same to the listeners, whose result then counts.
#include "WOXTreeListCtrl.h"

namespace {

// The listener bit of each code; 0 for the codes that reach only listeners without a mask
// (and for those no listener hears).
UINT32 ListenerBit(UINT code) {
    // These bits do two jobs in DispatchToListeners: they are compared with a listener's mask, and
    // they mark a code as being delivered. They must therefore stay distinct, since two codes with
    // the same bit would block each other in nested calls.
    switch (code) {
    case TLCN_DRAGOUT:
        return 0x1;
    case TLCN_DROPOUTSIDE:
        return 0x2;
    case TLCN_LBUTTONDOWN:
        return 0x4;
    case TLCN_RBUTTONDOWN:
        return 0x8;
    case TLCN_LBUTTONUP:
        return 0x10;
    case TLCN_RBUTTONUP:
        return 0x20;
    case TLCN_LBUTTONDBLCLK:
        return 0x40;
    case TLCN_RBUTTONDBLCLK:
        return 0x80;
    case TLCN_ITEMCOLLAPSED:
        return 0x100;
    case TLCN_ITEMEXPANDED:
        return 0x200;
    case TLCN_NOTIFY10:
        return 0x40000;
    case TLCN_SELCHANGED:
        return 0x1000;
    case TLCN_VIEWMODECHANGED:
        return 0x2000;
    case TLCN_METRICSCHANGED:
        return 0x4000;
    case TLCN_ITEMSREMOVED:
        return 0x10000;
    case TLCN_DELETEKEY:
        return 0x80000;
    case TLCN_DRAWBACKGROUND:
        return 0x100000;
    case TLCN_DRAWITEM:
        return 0x200000;
    case TLCN_CHECKCHANGED:
        return 0x400000;
    case TLCN_ITEMSMOVED:
        return 0x400;
    case TLCN_QUERYCURSOR:
        return 0x800000;
    case TLCN_QUERYHASCHILDREN:
        return 0x1000000;
    case TLCN_NOTIFY25:
        return 0x2000000;
    case TLCN_KEY:
        return 0x4000000;
    case TLCN_RESIZED:
        return 0x8000000;
    case TLCN_MEASUREITEM:
        return 0x10000000;
    case TLCN_BEGINMOVEITEM:
        return 0x800;
    case TLCN_BEGINCHECK:
        return 0x20000000;
    case TLCN_SCROLLBUTTON:
        return 0x40000000;
    // This is also the bit that DispatchToListeners tests before it sends an unmasked code, so
    // those codes are dropped while a focus notification is being delivered.
    case TLCN_FOCUS:
        return 0x80000000;
    default:
        return 0;
    }
}

// These codes have no bit in ListenerBit, so a mask cannot ask for them; DispatchToListeners gives
// them to listeners whose mask is 0.
bool UnmaskedOnly(UINT code) {
    return code == TLCN_LABELEDITED || code == TLCN_COLUMNCLICK || code == TLCN_HOVER ||
           code == TLCN_DRAWOVERLAY;
}

// Turns the code into the matching listener call. The listener's own answer comes back for
// drag-out, the cursor and has-children queries and item measuring; the other codes give 0. The
// pointer must not be null.
LRESULT Deliver(CWOXTreeListCtrlListener* l, const CWOX_Sender& s, UINT code, LPARAM v) {
    switch (code) {
    case TLCN_DRAGOUT:
        return l->OnDragOut(s, v);
    case TLCN_DROPOUTSIDE:
        l->OnDropOutside(s, v);
        break;
    case TLCN_LBUTTONDOWN:
        l->OnLButtonDown(s, v);
        break;
    case TLCN_RBUTTONDOWN:
        l->OnRButtonDown(s, v);
        break;
    case TLCN_LBUTTONUP:
        l->OnLButtonUp(s, v);
        break;
    case TLCN_RBUTTONUP:
        l->OnRButtonUp(s, v);
        break;
    case TLCN_LBUTTONDBLCLK:
        l->OnLButtonDblClk(s, v);
        break;
    case TLCN_RBUTTONDBLCLK:
        l->OnRButtonDblClk(s, v);
        break;
    case TLCN_ITEMCOLLAPSED:
        l->OnItemCollapsed(s, v);
        break;
    case TLCN_ITEMEXPANDED:
        l->OnItemExpanded(s, v);
        break;
    case TLCN_NOTIFY10:
        l->OnNotify10(s);
        break;
    case TLCN_SELCHANGED:
        l->OnSelChanged(s, v);
        break;
    case TLCN_VIEWMODECHANGED:
        l->OnViewModeChanged(s);
        break;
    case TLCN_METRICSCHANGED:
        l->OnMetricsChanged(s, v);
        break;
    case TLCN_ITEMSREMOVED:
        l->OnItemsRemoved(s, v);
        break;
    case TLCN_DELETEKEY:
        l->OnDeleteKey(s, v);
        break;
    case TLCN_DRAWBACKGROUND:
        l->OnDrawBackground(s, v);
        break;
    case TLCN_DRAWITEM:
        l->OnDrawItem(s, v);
        break;
    case TLCN_CHECKCHANGED:
        l->OnCheckChanged(s, v);
        break;
    case TLCN_ITEMSMOVED:
        l->OnItemsMoved(s, v);
        break;
    case TLCN_QUERYCURSOR:
        return l->OnQueryCursor(s, v);
    case TLCN_QUERYHASCHILDREN:
        return l->OnQueryHasChildren(s, v);
    case TLCN_NOTIFY25:
        l->OnNotify25(s, v);
        break;
    case TLCN_KEY:
        l->OnKey(s, v);
        break;
    case TLCN_RESIZED:
        l->OnResized(s);
        break;
    case TLCN_MEASUREITEM:
        return l->OnMeasureItem(s, v);
    case TLCN_BEGINMOVEITEM:
        l->OnBeginMoveItem(s, v);
        break;
    case TLCN_BEGINCHECK:
        l->OnBeginCheck(s);
        break;
    case TLCN_SCROLLBUTTON:
        l->OnScrollButton(s, v);
        break;
    case TLCN_FOCUS:
        l->OnFocus(s, v);
        break;
    case TLCN_LABELEDITED:
        l->OnLabelEdited(s, v);
        break;
    case TLCN_COLUMNCLICK:
        l->OnColumnClick(s, v);
        break;
    case TLCN_HOVER:
        l->OnHover(s, v);
        break;
    case TLCN_DRAWOVERLAY:
        l->OnDrawOverlay(s, v);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// Calls the matching listeners one after the other and returns the answer of the last one called,
// or 0 if none was. A code with a bit is not delivered again while its own delivery is still
// running.
LRESULT CWOXTreeListCtrlListenerAccu::DispatchToListeners(const CWOX_Sender& sender, UINT code,
                                                          LPARAM value) {
    const bool unmasked = UnmaskedOnly(code);
    const UINT32 bit = ListenerBit(code);
    if (!unmasked && !bit)
        return 0;
    if (unmasked && (m_dispatchWord & 0x80000000u))
        return 0;
    // Stops recursion: a listener that changes the selection inside OnSelChanged causes a second
    // TLCN_SELCHANGED, which finds 0x1000 set and returns 0 here.
    if (bit && (m_dispatchWord & bit))
        return 0;
    if (IsEmpty())
        return 0;
    // For an unmasked code the bit is 0, so the word stays as it is and such codes may nest.
    m_dispatchWord |= bit;
    LRESULT result = 0;
    for (CWOX_Listener* listener : GetListeners()) {
        if (!HasListener(listener))
            continue; // removed by an earlier one
        const DWORD mask = GetListenerMask(listener);
        // Mask 0 hears everything. With mask 0x1000 a listener gets TLCN_SELCHANGED, but neither
        // TLCN_KEY (0x4000000) nor the unmasked codes.
        if (unmasked ? mask != 0 : (mask != 0 && !(mask & bit)))
            continue;
        auto* target = dynamic_cast<CWOXTreeListCtrlListener*>(listener);
        if (!target)
            continue;
        // Each delivery overwrites the result, so an earlier listener's answer is lost once a
        // later one is called.
        result = Deliver(target, sender, code, value);
    }
    // A return added between setting the bit and this line would leave the code blocked for good.
    m_dispatchWord &= ~bit;
    return result;
}

// Sends synchronously, so a record on the caller's stack may be passed in value. With
// TLXS_LISTENERS the window's answer is replaced even when no listener heard the code; the result
// is then 0.
LRESULT CWOXTreeListCtrl::SendNotify(UINT code, LPARAM value) {
    LRESULT result = 0;
    if (!(m_exStyle & TLXS_NOWINDOWMESSAGES) && m_notifyMessage > 0 && m_notifyWindow)
        result = ::SendMessageA(m_notifyWindow, static_cast<UINT>(m_notifyMessage), code, value);
    if (m_exStyle & TLXS_LISTENERS) {
        const CWOX_Sender sender(static_cast<CWOXTreeListBase*>(this),
                                 m_hWnd ? static_cast<DWORD>(::GetDlgCtrlID(m_hWnd)) : 0);
        result = DispatchToListeners(sender, code, value);
    }
    return result;
}

// Stricter than SendNotify: without an owner window and a positive message number the listeners
// are not called either, and the result is 0.
LRESULT CWOXTreeListCtrl::Notify(UINT code, LPARAM value, INT32 extra) {
    if (m_notifyMessage <= 0 || !m_notifyWindow)
        return 0;
    // Stored before sending, so that it is already in place when the handlers run; a nested Notify
    // overwrites it.
    m_notifyData.extra = extra;
    return SendNotify(code, value);
}

// Wraps one element and a screen position in a record for Notify. The record and its item array
// live on this stack frame, so a receiver must not keep pointers to them after it returns.
LRESULT CWOXTreeListCtrl::NotifyElement(UINT code, TreeElement* element, INT32 extra,
                                        const POINT* clientPoint) {
    tagsTLCNItemsData record;
    TreeElement* items[1] = {element};
    if (IsValidTreeElement(element)) {
        record.count = 1;
        record.items = items;
    }
    // The position is the given point, else the element's top-left corner, else (-1, -1). All
    // three go through ClientToScreen: with the client area at (100, 200) on the screen, point (5,
    // 7) is sent as (105, 207).
    POINT p{-1, -1};
    if (clientPoint)
        p = *clientPoint;
    else if (IsValidTreeElement(element))
        p = POINT{element->itemRect.left, element->itemRect.top};
    if (m_hWnd)
        ::ClientToScreen(m_hWnd, &p);
    record.x = p.x;
    record.y = p.y;
    record.flags = extra;
    return Notify(code, reinterpret_cast<LPARAM>(&record), extra);
}
