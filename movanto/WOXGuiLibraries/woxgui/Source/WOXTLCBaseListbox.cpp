// The list box over a tree-list view: creation, the view pass-throughs and the dispatch of the
// control's notifications.
#include "WOXTLCBaseListbox.h"

#include "WOXTreeListCtrl.h"

#include <afxwin.h>

#include <iterator>

IMPLEMENT_DYNCREATE(CWOX_WOXTLCBaseListbox, CWnd)

namespace {

// Set by a left press outside any element; cleared by every release and every press on one.
bool g_noDrag = false; // GUI thread only

} // namespace

// ---- The listener accumulator ----

DWORD CWOX_WOXTLCBaseListboxListenerAccu::EventBit(int event) {
    static constexpr DWORD kBits[] = {0x1,    0x2,     0x4,    0x4000,  0x8,     0x10,     0x20000,
                                      0x20,   0x40,    0x80,   0x100,   0x10000, 0x200,    0x400,
                                      0x800,  0x1000,  0x2000, 0x8000,  0x40000, 0x80000,  0x100000};
    return event >= 1 && event <= static_cast<int>(std::size(kBits)) ? kBits[event - 1] : 0;
}

bool CWOX_WOXTLCBaseListboxListenerAccu::IsFlagEvent(int event) {
    switch (event) {
    case TLCLB_EVENT_MEASURE_ITEM:
    case TLCLB_EVENT_DRAW_ITEM:
    case TLCLB_EVENT_DRAW_COLUMN:
    case TLCLB_EVENT_CONTEXT_MENU:
    case TLCLB_EVENT_MOUSE_MOVE:
    case TLCLB_EVENT_DROP_ITEMS:
        return true;
    default:
        return false;
    }
}

using ListboxListener = CWOX_WOXTLCBaseListboxListener;

void CWOX_WOXTLCBaseListboxListenerAccu::ForwardListboxCreated(const CWOX_Sender& s, LPARAM parameters) {
    Forward(TLCLB_EVENT_CREATED, [&](ListboxListener* l) { return l->OnListboxCreated(s, parameters), false; });
}
BOOL CWOX_WOXTLCBaseListboxListenerAccu::ForwardMeasureItem(const CWOX_Sender& s, tagsTLCNMeasureData* record) {
    return Forward(TLCLB_EVENT_MEASURE_ITEM, [&](ListboxListener* l) { return l->OnMeasureItem(s, record) != 0; });
}
BOOL CWOX_WOXTLCBaseListboxListenerAccu::ForwardDrawItem(const CWOX_Sender& s, HDC dc, const RECT& rect, UINT state,
                                                         CWOX_WOXTLCViewItem* item) {
    return Forward(TLCLB_EVENT_DRAW_ITEM,
                   [&](ListboxListener* l) { return l->OnDrawItem(s, dc, rect, state, item) != 0; });
}
BOOL CWOX_WOXTLCBaseListboxListenerAccu::ForwardDrawColumn(const CWOX_Sender& s, HDC dc, const RECT& rect, int column,
                                                           BOOL selected, CWOX_WOXTLCViewItem* item) {
    return Forward(TLCLB_EVENT_DRAW_COLUMN,
                   [&](ListboxListener* l) { return l->OnDrawColumn(s, dc, rect, column, selected, item) != 0; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardSelectionChanged(const CWOX_Sender& s, int cause) {
    Forward(TLCLB_EVENT_SELECTION_CHANGED, [&](ListboxListener* l) { return l->OnSelectionChanged(s, cause), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardSelectItem(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item,
                                                           BOOL select, BOOL extend) {
    Forward(TLCLB_EVENT_SELECT_ITEM, [&](ListboxListener* l) { return l->OnSelectItem(s, item, select, extend), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardItemSelectionChanged(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item,
                                                                     BOOL select, BOOL extend) {
    Forward(TLCLB_EVENT_ITEM_SELECTION_CHANGED,
            [&](ListboxListener* l) { return l->OnItemSelectionChanged(s, item, select, extend), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardLButtonDown(const CWOX_Sender& s, POINT point,
                                                            CWOX_WOXTLCViewItem* item) {
    Forward(TLCLB_EVENT_LBUTTON_DOWN, [&](ListboxListener* l) { return l->OnLButtonDown(s, point, item), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardLButtonUp(const CWOX_Sender& s, POINT point,
                                                          CWOX_WOXTLCViewItem* item) {
    Forward(TLCLB_EVENT_LBUTTON_UP, [&](ListboxListener* l) { return l->OnLButtonUp(s, point, item), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardDoubleClick(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item,
                                                            POINT point) {
    Forward(TLCLB_EVENT_DOUBLE_CLICK, [&](ListboxListener* l) { return l->OnDoubleClick(s, item, point), false; });
}
BOOL CWOX_WOXTLCBaseListboxListenerAccu::ForwardContextMenu(const CWOX_Sender& s, POINT point) {
    return Forward(TLCLB_EVENT_CONTEXT_MENU, [&](ListboxListener* l) { return l->OnContextMenu(s, point) != 0; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardRButtonDown(const CWOX_Sender& s, POINT point,
                                                            CWOX_WOXTLCViewItem* item) {
    Forward(TLCLB_EVENT_RBUTTON_DOWN, [&](ListboxListener* l) { return l->OnRButtonDown(s, point, item), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardMouseMoved(const CWOX_Sender& s, LPARAM screenPoint) {
    Forward(TLCLB_EVENT_MOUSE_MOVED, [&](ListboxListener* l) { return l->OnMouseMoved(s, screenPoint), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardKey(const CWOX_Sender& s, const tagsTLCNKeyData* record) {
    Forward(TLCLB_EVENT_KEY, [&](ListboxListener* l) { return l->OnKey(s, record), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardItemHover(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item) {
    Forward(TLCLB_EVENT_ITEM_HOVER, [&](ListboxListener* l) { return l->OnItemHover(s, item), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardItemRenamed(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item,
                                                            const char* text) {
    Forward(TLCLB_EVENT_ITEM_RENAMED, [&](ListboxListener* l) { return l->OnItemRenamed(s, item, text), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardCheckChanged(const CWOX_Sender& s, CWOX_WOXTLCViewItem* item,
                                                             BOOL checked, BOOL hierarchical) {
    Forward(TLCLB_EVENT_CHECK_CHANGED,
            [&](ListboxListener* l) { return l->OnCheckChanged(s, item, checked, hierarchical), false; });
}
BOOL CWOX_WOXTLCBaseListboxListenerAccu::ForwardMouseMove(const CWOX_Sender& s, POINT screen) {
    return Forward(TLCLB_EVENT_MOUSE_MOVE, [&](ListboxListener* l) { return l->OnMouseMove(s, screen) != 0; });
}
LRESULT CWOX_WOXTLCBaseListboxListenerAccu::ForwardDropItems(const CWOX_Sender& s,
                                                             CWOX_WOXTLCDropContainer* container) {
    LRESULT result = 0;
    Forward(TLCLB_EVENT_DROP_ITEMS, [&](ListboxListener* l) { return (result = l->OnDropItems(s, container)) != 0; });
    return result;
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardDeleteRequest(const CWOX_Sender& s, tagsTLCNItemsData* list) {
    Forward(TLCLB_EVENT_DELETE_REQUEST, [&](ListboxListener* l) { return l->OnDeleteRequest(s, list), false; });
}
void CWOX_WOXTLCBaseListboxListenerAccu::ForwardItemsRemoved(const CWOX_Sender& s, tagsTLCNItemsData* list) {
    Forward(TLCLB_EVENT_ITEMS_REMOVED, [&](ListboxListener* l) { return l->OnItemsRemoved(s, list), false; });
}

BOOL CWOX_WOXTLCBaseListbox::GetNoDragFlag() {
    return g_noDrag ? TRUE : FALSE;
}

void SetTLCListboxNoDrag(bool on) {
    g_noDrag = on;
}

CWOX_WOXTLCBaseListbox::CWOX_WOXTLCBaseListbox() {
    SetWOXTLCItemMessage(WM_USER + 1);
}

CWOX_WOXTLCBaseListbox::~CWOX_WOXTLCBaseListbox() {
    if (m_attached)
        m_attached->DeleteAllItems();
    if (m_columnMenu) {
        m_columnMenu->DestroyMenu();
        delete m_columnMenu;
    }
    if (m_drop) {
        // The container lives on while a drop target holds it.
        CWOX_WOXTLCDropContainer* drop = m_drop;
        m_drop = nullptr;
        drop->Release();
    }
    if (m_view) {
        if (m_attached == m_view)
            m_attached = nullptr;
        delete m_view;
        m_view = nullptr;
    }
    if (m_hWnd)
        DestroyWindow();
    RemoveAllListeners();
}

// ---- creation -----------------------------------------------------------------------------------

int CWOX_WOXTLCBaseListbox::CreateListbox(CWnd* parent, UINT id, int left, int top, int right, int bottom, DWORD a,
                                          DWORD b, DWORD c) {
    if (!m_hWnd) {
        if (!CreateEx(0, nullptr, "", WS_CHILD, RECT{0, 0, 1, 1}, parent, id, nullptr))
            return 1;
    }
    if (m_view)
        return 1; // one view per list box
    auto* view = new (std::nothrow) CWOX_WOXTLCView;
    if (!view)
        return 1;
    char widths[32];
    std::snprintf(widths, sizeof widths, "1,%i", right - left - 20);
    view->SetColumns("0,1", widths, "\"\",\"Name\"");
    const int result = view->Create(parent, left, top, right, bottom, a, b, c, nullptr, nullptr);
    if (result != 0) {
        delete view;
        return result;
    }
    m_view = view;
    AttachView(view, id, parent);
    view->SetActive(TRUE);
    return 0;
}

BOOL CWOX_WOXTLCBaseListbox::ApplyViewSettings(const WOXTLCViewTemplate* tmpl) {
    return m_attached && m_attached->ApplyTemplate(tmpl) == 0;
}

void CWOX_WOXTLCBaseListbox::SetCheckFollowsSelection(BOOL on) {
    m_checkFollowsSelection = on ? 1 : 0;
    if (on)
        ChecksFollowSelection();
}

void CWOX_WOXTLCBaseListbox::SetListboxParent(CWnd* window) {
    if (!window)
        return;
    if (m_hWnd)
        SetParent(window);
    if (m_attached)
        m_attached->SetParentWindow(window);
}

CWnd* CWOX_WOXTLCBaseListbox::GetOwnerWindow() {
    if (m_owner)
        return m_owner;
    return m_hWnd ? GetParent() : nullptr;
}

CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::HitTest(int x, int y) {
    return m_attached ? m_attached->HitTest(x, y) : nullptr;
}

void CWOX_WOXTLCBaseListbox::NotifyOwner(UINT code) {
    CWnd* owner = GetOwnerWindow();
    if (!owner || !owner->m_hWnd)
        return;
    HWND control = m_attached && m_attached->GetControl() ? m_attached->GetControl()->m_hWnd : nullptr;
    const LPARAM from = code == TLCLBN_DBLCLK ? reinterpret_cast<LPARAM>(m_hWnd) : reinterpret_cast<LPARAM>(control);
    const WPARAM w = MAKEWPARAM(m_controlId & 0xFFFF, code);
    if (code == TLCLBN_DBLCLK)
        ::PostMessageA(owner->m_hWnd, WM_COMMAND, w, from);
    else
        ::SendMessageA(owner->m_hWnd, WM_COMMAND, w, from);
}

// ---- virtual operations: the view's --------------------------------------------------------------

void CWOX_WOXTLCBaseListbox::AttachView(CWOX_WOXTLCView* view, UINT id, CWnd* parent) {
    if (!m_hWnd) {
        CWnd* p = parent ? parent : AfxGetMainWnd();
        CreateEx(0, nullptr, "", WS_CHILD, RECT{0, 0, 1, 1}, p, id, nullptr);
    }
    if (m_attached && m_attached != view)
        m_attached->SetNotifyTarget(0, nullptr);
    m_controlId = id;
    m_attached = view;
    if (view) {
        view->SetNotifyTarget(WM_USER, m_hWnd);
        view->SetOwnerListbox(this);
    }
}

BOOL CWOX_WOXTLCBaseListbox::AddItem(CWOX_WOXTLCViewItem* item) {
    if (!m_attached || !item)
        return FALSE;
    item->SetListboxWindow(m_hWnd);
    return m_attached->AddItem(item);
}
BOOL CWOX_WOXTLCBaseListbox::InsertItemAt(CWOX_WOXTLCViewItem* item, CWOX_WOXTLCViewItem* parent, int index) {
    if (!m_attached || !item)
        return FALSE;
    item->SetListboxWindow(m_hWnd);
    return m_attached->InsertItemAt(item, parent, index);
}
BOOL CWOX_WOXTLCBaseListbox::InsertItem(CWOX_WOXTLCViewItem* item, CWOX_WOXTLCViewItem* parent,
                                        CWOX_WOXTLCViewItem* before) {
    if (!m_attached || !item)
        return FALSE;
    item->SetListboxWindow(m_hWnd);
    return m_attached->InsertItem(item, parent, before);
}
BOOL CWOX_WOXTLCBaseListbox::RemoveItem(CWOX_WOXTLCViewItem* item, BOOL detach) {
    return m_attached ? m_attached->RemoveItem(item, detach, FALSE) : FALSE;
}
BOOL CWOX_WOXTLCBaseListbox::RemoveItemQuiet(CWOX_WOXTLCViewItem* item, BOOL detach) {
    return m_attached ? m_attached->RemoveItem(item, detach, TRUE) : FALSE;
}
BOOL CWOX_WOXTLCBaseListbox::DeleteItem(CWOX_WOXTLCViewItem* item) {
    if (!m_attached || !item)
        return FALSE;
    if (m_drop)
        m_drop->RemoveItem(item);
    if (m_hoverItem == item)
        m_hoverItem = nullptr;
    if (m_dragHoverItem == item)
        m_dragHoverItem = nullptr;
    return m_attached->DeleteItem(item);
}
BOOL CWOX_WOXTLCBaseListbox::DeleteAllItems() {
    ReleaseDropContainer();
    m_hoverItem = m_dragHoverItem = nullptr;
    return m_attached ? m_attached->DeleteAllItems() : FALSE;
}
BOOL CWOX_WOXTLCBaseListbox::RemoveAllItems() {
    m_hoverItem = m_dragHoverItem = nullptr;
    return m_attached ? m_attached->RemoveAllItems() : FALSE;
}
BOOL CWOX_WOXTLCBaseListbox::DeleteSelectedItems() {
    if (!m_attached)
        return FALSE;
    // The running drag, the hover items: none of them may keep a deleted item.
    ReleaseDropContainer();
    m_hoverItem = m_dragHoverItem = nullptr;
    return m_attached->DeleteSelectedItems();
}
BOOL CWOX_WOXTLCBaseListbox::DeleteChildren(CWOX_WOXTLCViewItem* item) {
    if (!m_attached)
        return FALSE;
    ReleaseDropContainer();
    m_hoverItem = m_dragHoverItem = nullptr;
    return m_attached->DeleteChildren(item);
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetItemByIndex(int index) {
    return m_attached ? m_attached->GetItemByIndex(index) : nullptr;
}
int CWOX_WOXTLCBaseListbox::GetItemCount() {
    return m_attached ? m_attached->GetItemCount() : -1;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetCurrentItem() {
    return m_attached ? m_attached->GetCurrentItem() : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetFirstSelectedItem() {
    return m_attached ? m_attached->GetFirstSelectedItem() : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetNextSelectedItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetNextSelectedItem(item) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetFirstChildItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetFirstChildItem(item) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetLastItem() {
    return m_attached ? m_attached->GetLastItem() : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetNextItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetNextItem(item) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetPrevItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetPrevItem(item) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetNextSiblingItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetNextSiblingItem(item) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetPrevSiblingItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetPrevSiblingItem(item) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetTopItem() {
    return m_attached ? m_attached->GetTopItem() : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetNextVisibleItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetNextVisibleItem(item) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetPrevVisibleItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetPrevVisibleItem(item) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::GetParentItem(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetParentItem(item) : nullptr;
}
BOOL CWOX_WOXTLCBaseListbox::HasChildren(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->HasChildren(item) : FALSE;
}
int CWOX_WOXTLCBaseListbox::GetItemIndex(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetItemIndex(item) : -1;
}
int CWOX_WOXTLCBaseListbox::GetItemPosition(CWOX_WOXTLCViewItem* item) {
    return m_attached ? m_attached->GetItemPosition(item) : 0;
}
void CWOX_WOXTLCBaseListbox::RedrawItem(CWOX_WOXTLCViewItem* item) {
    if (m_attached)
        m_attached->RedrawItem(item);
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::MoveFocus(BOOL backwards, BOOL extend, BOOL skip) {
    return m_attached ? m_attached->MoveFocus(backwards, extend, skip) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::MoveFocusGrid(BOOL backwards, BOOL extend, BOOL skip) {
    return m_attached ? m_attached->MoveFocusGrid(backwards, extend, skip) : nullptr;
}
void CWOX_WOXTLCBaseListbox::SelectAll(BOOL select) {
    if (m_attached)
        m_attached->SelectAll(select);
}
BOOL CWOX_WOXTLCBaseListbox::SetItemHidden(CWOX_WOXTLCViewItem* item, BOOL hide) {
    return m_attached ? m_attached->SetItemHidden(item, hide) : FALSE;
}
BOOL CWOX_WOXTLCBaseListbox::SetHighlighted(CWOX_WOXTLCViewItem* item, BOOL flag) {
    return m_attached ? m_attached->SetHighlighted(item, flag) : FALSE;
}
CWOX_LabelDlg* CWOX_WOXTLCBaseListbox::EditLabel(CWOX_WOXTLCViewItem* item, int column) {
    return m_attached ? m_attached->EditLabel(item, column) : nullptr;
}
void CWOX_WOXTLCBaseListbox::HandleLabelEdited(CWOX_WOXTLCViewItem* item, const char* text) {
    Fire(16, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnItemRenamed(Sender(), item, text); });
}
void CWOX_WOXTLCBaseListbox::SetCurrentItem(CWOX_WOXTLCViewItem* item) {
    if (m_attached)
        m_attached->SetCurrentItem(item);
}
void CWOX_WOXTLCBaseListbox::HandleResized() {
    if (m_attached)
        m_attached->OnResize();
}

void CWOX_WOXTLCBaseListbox::SelectItem(CWOX_WOXTLCViewItem* item, BOOL select, BOOL extend) {
    if (!m_attached)
        return;
    if (m_checkFollowsSelection) {
        if (!extend)
            for (CWOX_WOXTLCViewItem* i = m_attached->GetFirstChildItem(nullptr); i; i = m_attached->GetNextItem(i))
                SetCheckState(i, FALSE, TRUE);
        if (item)
            SetCheckState(item, select, TRUE);
    }
    SelectItemNotify(item, select, extend);
}

void CWOX_WOXTLCBaseListbox::SelectItemNotify(CWOX_WOXTLCViewItem* item, BOOL select, BOOL extend) {
    if (!m_attached)
        return;
    const BOOL before = item ? m_attached->IsSelected(item) : FALSE;
    m_attached->SelectItem(item, select, extend);
    Fire(6, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnSelectItem(Sender(), item, select, extend); });
    if (item && before != m_attached->IsSelected(item))
        Fire(7, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnItemSelectionChanged(Sender(), item, select, extend); });
}

// ---- window messages ----------------------------------------------------------------------------

LRESULT CWOX_WOXTLCBaseListbox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_USER:
        return OnTreeListNotify(wParam, lParam);
    case WM_USER + 1:
        return OnItemMessage(wParam, lParam);
    case WM_MOUSEWHEEL:
        return OnMouseWheel(wParam, lParam);
    case WM_CREATE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        if (r == -1)
            return -1;
        return HandleCreated(lParam) ? r : -1;
    }
    case WM_SIZE:
        if (m_attached && m_attached->GetControl() && m_attached->GetControl()->m_hWnd)
            m_attached->GetControl()->SetWindowPos(nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                                                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_MOVE:
        if (m_attached && m_attached->GetControl() && m_attached->GetControl()->m_hWnd)
            m_attached->GetControl()->SetWindowPos(nullptr, static_cast<short>(LOWORD(lParam)),
                                                   static_cast<short>(HIWORD(lParam)), 0, 0,
                                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_TIMER:
        OnTimer(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_DESTROY:
        OnDestroy();
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        return 0;
    case WM_COMMAND:
        if (lParam == 0 && LOWORD(wParam) >= 1026 && LOWORD(wParam) <= 1075) {
            OnColumnMenuCommand(LOWORD(wParam));
            return 0;
        }
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CWOX_WOXTLCBaseListbox::OnMouseWheel(WPARAM w, LPARAM l) {
    if (!m_attached || !m_attached->GetControl() || !m_attached->GetControl()->m_hWnd)
        return -1;
    ::SendMessageA(m_attached->GetControl()->m_hWnd, WM_MOUSEWHEEL, w, l);
    return 0;
}

void CWOX_WOXTLCBaseListbox::OnDestroy() {
    if (m_attached) {
        DeleteAllItems();
        AttachView(nullptr, 0, nullptr);
    }
}

void CWOX_WOXTLCBaseListbox::OnEnable(BOOL enable) {
    if (!enable && m_hWnd)
        EnableWindow(TRUE);
}

int CWOX_WOXTLCBaseListbox::HandleCreated(LPARAM parameters) {
    Fire(1, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnListboxCreated(Sender(), parameters); });
    return 1;
}

// ---- notification dispatch ----------------------------------------------------------------------

LRESULT CWOX_WOXTLCBaseListbox::OnTreeListNotify(WPARAM code, LPARAM value) {
    if (!m_attached)
        return -1;
    auto items = reinterpret_cast<tagsTLCNItemsData*>(value);
    switch (code) {
    case TLCN_DRAGOUT:
        return NotifyDragOut(items);
    case TLCN_DROPOUTSIDE:
        return NotifyDropOutside(items);
    case TLCN_LBUTTONDOWN:
        return NotifyLButtonDown(items);
    case TLCN_RBUTTONDOWN:
        return NotifyRButtonDown(items);
    case TLCN_LBUTTONUP:
        return NotifyLButtonUp(items);
    case TLCN_RBUTTONUP:
        if (!items)
            return -1;
        HandleContextMenu(POINT{items->x, items->y});
        return 0;
    case TLCN_LBUTTONDBLCLK:
        return NotifyDblClk(items);
    case TLCN_ITEMCOLLAPSED:
        return NotifyItemCollapsed(items);
    case TLCN_ITEMEXPANDED:
        return NotifyItemExpanded(items);
    case TLCN_SELCHANGED:
        HandleSelectionChanged(static_cast<int>(value));
        return 0;
    case TLCN_ITEMSREMOVED:
        NotifyItemsRemoved(items);
        return 0;
    case TLCN_DELETEKEY:
        NotifyDeleteKey(items);
        return 0;
    case TLCN_DRAWBACKGROUND:
        return NotifyDrawBackground(reinterpret_cast<tagsTLCNDrawData*>(value));
    case TLCN_DRAWITEM:
        return NotifyDrawItem(reinterpret_cast<tagsTLCNDrawData*>(value));
    case TLCN_QUERYCURSOR:
        HandleCursorQuery(items);
        return 0;
    case TLCN_QUERYHASCHILDREN:
        return NotifyQueryHasChildren(items);
    case TLCN_KEY:
        return NotifyKey(reinterpret_cast<tagsTLCNKeyData*>(value));
    case TLCN_RESIZED:
        HandleResized();
        return 0;
    case TLCN_MEASUREITEM:
        return HandleMeasureItem(reinterpret_cast<tagsTLCNMeasureData*>(value));
    case TLCN_FOCUS:
        HandleFocus(static_cast<BOOL>(value));
        return 0;
    case TLCN_LABELEDITED: {
        auto* label = reinterpret_cast<tagsTLCNLabelData*>(value);
        if (!label)
            return -1;
        HandleLabelEdited(CWOX_WOXTLCView::ItemOf(label->element), label->text);
        return 0;
    }
    case TLCN_COLUMNCLICK:
        return NotifyColumnClick(value);
    case TLCN_HOVER:
        HandleHover(CWOX_WOXTLCView::ItemOf(reinterpret_cast<TreeElement*>(value)));
        return 0;
    case TLCN_PAINTSTART:
        HandlePaintStart();
        return 0;
    case TLCN_WINDOWREGION:
        HandleWindowRegion(value);
        return 0;
    case TLCN_DRAWOVERLAY:
        return HandleOverlay(value);
    default:
        return -1;
    }
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyDrawItem(tagsTLCNDrawData* record) {
    if (!record)
        return -1;
    if (record->size != sizeof(tagsTLCNDrawData))
        return E_FAIL;
    return HandleDrawItem(record->hdc, record->rect, record->flags, CWOX_WOXTLCView::ItemOf(record->element));
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyDrawBackground(tagsTLCNDrawData* record) {
    if (!record)
        return -1;
    if (record->size != sizeof(tagsTLCNDrawData))
        return E_FAIL;
    return m_attached ? m_attached->DrawBackground(record) : -1;
}

LRESULT CWOX_WOXTLCBaseListbox::HandleDrawItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item) {
    if (FireUntil(3, [&](CWOX_WOXTLCBaseListboxListener* l) { return l->OnDrawItem(Sender(), dc, rect, state, item); }))
        return 0;
    if (!m_attached || !item)
        return E_FAIL;
    return m_attached->DrawItem(dc, rect, state, item);
}

BOOL CWOX_WOXTLCBaseListbox::DrawColumn(HDC dc, const RECT& rect, int column, CWOX_WOXTLCViewItem* item) {
    if (!item)
        return FALSE;
    const BOOL selected = m_attached && m_attached->IsSelected(item);
    if (FireUntil(4, [&](CWOX_WOXTLCBaseListboxListener* l) {
            return l->OnDrawColumn(Sender(), dc, rect, column, selected, item);
        }))
        return TRUE;
    return item->DrawColumn(dc, rect, column);
}

LRESULT CWOX_WOXTLCBaseListbox::HandleMeasureItem(tagsTLCNMeasureData* record) {
    if (!record)
        return -1;
    if (FireUntil(2, [&](CWOX_WOXTLCBaseListboxListener* l) { return l->OnMeasureItem(Sender(), record); }))
        return 0;
    return m_attached ? m_attached->MeasureItem(record) : -1;
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyQueryHasChildren(tagsTLCNItemsData* record) {
    if (!record || record->count < 1 || !record->items)
        return 0;
    CWOX_WOXTLCViewItem* item = CWOX_WOXTLCView::ItemOf(record->items[0]);
    return item ? item->MayHaveChildren() : 0;
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyKey(tagsTLCNKeyData* record) {
    if (!record)
        return -1;
    HandleKey(record);
    CWnd* owner = GetOwnerWindow();
    if (owner && owner->m_hWnd) {
        const LPARAM l = MAKELPARAM(record->repeatCount & 0xFFFF, record->keyFlags & 0xFFFF);
        ::PostMessageA(owner->m_hWnd, (record->flags & 1) ? WM_KEYDOWN : WM_KEYUP, record->virtualKey, l);
    }
    return 0;
}

void CWOX_WOXTLCBaseListbox::HandleKey(const tagsTLCNKeyData* record) {
    Fire(14, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnKey(Sender(), record); });
}

void CWOX_WOXTLCBaseListbox::HandleHover(CWOX_WOXTLCViewItem* item) {
    Fire(15, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnItemHover(Sender(), item); });
}

LRESULT CWOX_WOXTLCBaseListbox::HandleCursorQuery(const tagsTLCNItemsData* record) {
    if (!record)
        return 0;
    const POINT screen{record->x, record->y};
    if (FireUntil(18, [&](CWOX_WOXTLCBaseListboxListener* l) { return l->OnMouseMove(Sender(), screen); }))
        return 0;
    CWOX_WOXTLCViewItem* item = ItemAtScreen(screen);
    if (item != m_hoverItem) {
        CWOX_WOXTLCViewItem* old = m_hoverItem;
        m_hoverItem = item;
        if (old)
            RedrawItem(old);
        if (item)
            RedrawItem(item);
    }
    return 0;
}

void CWOX_WOXTLCBaseListbox::HandleItemsRemoved(tagsTLCNItemsData* list) {
    Fire(21, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnItemsRemoved(Sender(), list); });
}

void CWOX_WOXTLCBaseListbox::HandleDeleteKey(tagsTLCNItemsData* list) {
    Fire(20, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnDeleteRequest(Sender(), list); });
}

void CWOX_WOXTLCBaseListbox::NotifyDeleteKey(tagsTLCNItemsData* list) {
    if (list)
        HandleDeleteKey(list);
}

void CWOX_WOXTLCBaseListbox::NotifyItemsRemoved(tagsTLCNItemsData* list) {
    if (!list)
        return;
    HandleItemsRemoved(list);
    m_hoverItem = nullptr;
    m_dragHoverItem = nullptr;
    // Elements the control removed on its own are no longer the view's current one.
    if (m_attached && list->items)
        for (int i = 0; i < list->count; ++i)
            if (list->items[i] && list->items[i] == m_attached->GetCurrentElement())
                m_attached->SetCurrentItem(nullptr);
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyItemExpanded(tagsTLCNItemsData* record) {
    if (!record || record->count < 1 || !record->items)
        return -1;
    if (CWOX_WOXTLCViewItem* item = CWOX_WOXTLCView::ItemOf(record->items[0]))
        HandleItemExpanded(item);
    return 0;
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyItemCollapsed(tagsTLCNItemsData* record) {
    if (!record || record->count < 1 || !record->items)
        return -1;
    if (CWOX_WOXTLCViewItem* item = CWOX_WOXTLCView::ItemOf(record->items[0]))
        HandleItemCollapsed(item);
    return 0;
}

void CWOX_WOXTLCBaseListbox::HandleItemExpanded(CWOX_WOXTLCViewItem* item) {
    if (m_sortingOff || !m_attached)
        return;
    m_attached->SetNotifyTarget(0, nullptr);
    SortItems(item);
    m_attached->SetNotifyTarget(WM_USER, m_hWnd);
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyColumnClick(LPARAM record) {
    HandleColumnClick(record);
    return 0;
}

void CWOX_WOXTLCBaseListbox::HandleFocus(BOOL gained) {
    if (!gained)
        ReleaseDropContainer();
}

void CWOX_WOXTLCBaseListbox::HandleRButtonDown(POINT point, CWOX_WOXTLCViewItem* item) {
    Fire(12, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnRButtonDown(Sender(), point, item); });
}

LRESULT CWOX_WOXTLCBaseListbox::HandleDropOutside(CWOX_WOXTLCDropContainer* container) {
    LRESULT result = 0;
    Fire(19, [&](CWOX_WOXTLCBaseListboxListener* l) { result = l->OnDropItems(Sender(), container); });
    return result;
}

CWOX_WOXTLCDropContainer* CWOX_WOXTLCBaseListbox::CreateDropContainer(const tagsTLCNItemsData* record) {
    auto* container = new (std::nothrow) CWOX_WOXTLCDropContainer(record, m_controlId);
    if (container)
        container->AddRef(); // the list box's reference
    return container;
}

void CWOX_WOXTLCBaseListbox::ReleaseDropContainer() {
    if (!m_drop)
        return;
    CWOX_WOXTLCDropContainer* drop = m_drop;
    m_drop = nullptr;
    drop->Release();
}

// ---- the control's listener interface -----------------------------------------------------------

LRESULT CWOX_WOXTLCBaseListbox::OnDragOut(const CWOX_Sender&, LPARAM v) {
    return m_attached ? NotifyDragOut(reinterpret_cast<tagsTLCNItemsData*>(v)) : -1;
}
void CWOX_WOXTLCBaseListbox::OnDropOutside(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_DROPOUTSIDE, v);
}
void CWOX_WOXTLCBaseListbox::OnLButtonDown(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_LBUTTONDOWN, v);
}
void CWOX_WOXTLCBaseListbox::OnRButtonDown(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_RBUTTONDOWN, v);
}
void CWOX_WOXTLCBaseListbox::OnLButtonUp(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_LBUTTONUP, v);
}
void CWOX_WOXTLCBaseListbox::OnRButtonUp(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_RBUTTONUP, v);
}
void CWOX_WOXTLCBaseListbox::OnLButtonDblClk(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_LBUTTONDBLCLK, v);
}
void CWOX_WOXTLCBaseListbox::OnItemCollapsed(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_ITEMCOLLAPSED, v);
}
void CWOX_WOXTLCBaseListbox::OnItemExpanded(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_ITEMEXPANDED, v);
}
void CWOX_WOXTLCBaseListbox::OnSelChanged(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_SELCHANGED, v);
}
void CWOX_WOXTLCBaseListbox::OnItemsRemoved(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_ITEMSREMOVED, v);
}
void CWOX_WOXTLCBaseListbox::OnDeleteKey(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_DELETEKEY, v);
}
void CWOX_WOXTLCBaseListbox::OnDrawBackground(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_DRAWBACKGROUND, v);
}
void CWOX_WOXTLCBaseListbox::OnDrawOverlay(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_DRAWOVERLAY, v);
}
void CWOX_WOXTLCBaseListbox::OnDrawItem(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_DRAWITEM, v);
}
LRESULT CWOX_WOXTLCBaseListbox::OnQueryCursor(const CWOX_Sender&, LPARAM v) {
    return OnTreeListNotify(TLCN_QUERYCURSOR, v);
}
LRESULT CWOX_WOXTLCBaseListbox::OnQueryHasChildren(const CWOX_Sender&, LPARAM v) {
    return OnTreeListNotify(TLCN_QUERYHASCHILDREN, v);
}
void CWOX_WOXTLCBaseListbox::OnKey(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_KEY, v);
}
void CWOX_WOXTLCBaseListbox::OnResized(const CWOX_Sender&) {
    OnTreeListNotify(TLCN_RESIZED, 0);
}
LRESULT CWOX_WOXTLCBaseListbox::OnMeasureItem(const CWOX_Sender&, LPARAM v) {
    return OnTreeListNotify(TLCN_MEASUREITEM, v);
}
void CWOX_WOXTLCBaseListbox::OnFocus(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_FOCUS, v);
}
void CWOX_WOXTLCBaseListbox::OnLabelEdited(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_LABELEDITED, v);
}
void CWOX_WOXTLCBaseListbox::OnColumnClick(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_COLUMNCLICK, v);
}
void CWOX_WOXTLCBaseListbox::OnHover(const CWOX_Sender&, LPARAM v) {
    OnTreeListNotify(TLCN_HOVER, v);
}
