// The list box's interaction: mouse selection with click modes, the slow-click and drag-hover
// timers, dragging items out, keyboard navigation, hierarchical check boxes, sorting by columns
// and the header's column menu.
#include "WOXTLCBaseListbox.h"

#include "WOXHeadCtrlEx.h"
#include "WOXTreeListCtrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Turns mouse, timer, key and header input into changes on the attached view, then tells listeners
// and owner. NotifyLButtonDown records the pressed row's rectangle, NotifyDragOut marks a drag
// once the pointer leaves it, and HandleLButtonUp uses what the press and drag left behind and
// resets it. Check changes end in SetCheckState one item at a time, with ApplyCheck and
// CheckUpwards keeping descendants and ancestors in agreement. Sorting runs from SetSortColumn
// through SortItems to SortLevel, which detaches and reinserts rows. The column menu keeps its ids
// in members until OnColumnMenuCommand receives the choice.
void SetTLCListboxNoDrag(bool on);

namespace {

// Timer ids on the list box window. Each timer's member holds its id while it runs and 0
// otherwise.
constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT_PTR kSlowClickTimer = 2;
// Pixels around the item area in which a drag scrolls the list: with the bottom edge at 500, y
// from 500 to 539 scrolls, while 540 is outside the zone.
constexpr int kScrollZone = 40;

bool KeyDown(int key) {
    // The high bit says the key is down, as of the input message being handled rather than at this
    // very moment.
    return (::GetKeyState(key) & 0x8000) != 0;
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------------

CWOX_WOXTLCViewItem* CWOX_WOXTLCBaseListbox::ItemAtScreen(POINT screen) {
    // Hit testing needs a live control window, for the conversion as well as the test.
    if (!m_attached || !m_attached->GetControl() || !m_attached->GetControl()->m_hWnd)
        return nullptr;
    // ScreenToClient rewrites its argument, so it gets a copy.
    POINT p = screen;
    m_attached->ScreenToClient(&p);
    return m_attached->HitTest(p.x, p.y);
}

bool CWOX_WOXTLCBaseListbox::IsInControlWindow(POINT screen) {
    if (!m_attached || !m_attached->GetControl() || !m_attached->GetControl()->m_hWnd)
        return false;
    RECT window{};
    ::GetWindowRect(m_attached->GetControl()->m_hWnd, &window);
    // The rectangle is the whole window, header and scroll bars included. PtInRect leaves out the
    // right and bottom edges.
    return ::PtInRect(&window, screen) != FALSE;
}

BOOL CWOX_WOXTLCBaseListbox::IsCheckBoxHit(CWOX_WOXTLCViewItem* item, POINT screen) {
    // With check boxes off nothing counts as a hit, so the click is treated as one on the row.
    if (!m_attached || !item || !m_attached->AreCheckBoxesOn())
        return FALSE;
    POINT p = screen;
    m_attached->ScreenToClient(&p);
    return m_attached->HitTestCheckBox(item, p.x, p.y);
}

// Every visible item between the item and the current item is selected, everything else not;
// the current item stays.
void CWOX_WOXTLCBaseListbox::SelectRangeTo(CWOX_WOXTLCViewItem* item) {
    CWOX_WOXTLCViewItem* current = m_attached->GetCurrentItem();
    // Without a current item there is no start for a range, so the clicked item is selected alone.
    if (!current) {
        SelectItemNotify(item, TRUE, FALSE);
        return;
    }
    // A null element with FALSE clears the whole selection; the range replaces it instead of
    // adding to it.
    m_attached->SelectItem(static_cast<TreeElement*>(nullptr), FALSE, FALSE);
    bool forward = false;
    // Finds the direction by looking downwards first. With row 3 current, a click on row 7 is
    // found and walked forward; a click on row 1 is not found, so the next loop goes backwards.
    for (CWOX_WOXTLCViewItem* i = current; i; i = m_attached->GetNextVisibleItem(i))
        if (i == item) {
            forward = true;
            break;
        }
    for (CWOX_WOXTLCViewItem* i = current; i;
         i = forward ? m_attached->GetNextVisibleItem(i) : m_attached->GetPrevVisibleItem(i)) {
        m_attached->SelectItem(i, TRUE, TRUE);
        // Tested after selecting, so both end rows belong to the range.
        if (i == item)
            break;
    }
    // Keeps the start of the range in place: the next Shift click measures from the same row.
    m_attached->SetCurrentItem(current);
}

void CWOX_WOXTLCBaseListbox::ChecksFollowSelection() {
    if (!m_attached)
        return;
    // Goes through the virtual SetCheckState, so CanCheck can refuse an item and each accepted one
    // sends its own check event.
    for (CWOX_WOXTLCViewItem* i = m_attached->GetFirstChildItem(nullptr); i; i = m_attached->GetNextItem(i))
        SetCheckState(i, m_attached->IsSelected(i), TRUE);
}

void CWOX_WOXTLCBaseListbox::SelectionFollowsChecks() {
    if (!m_attached)
        return;
    // Works on the view directly, without SelectItemNotify. Extending keeps the rows selected
    // earlier in the walk.
    for (CWOX_WOXTLCViewItem* i = m_attached->GetFirstChildItem(nullptr); i; i = m_attached->GetNextItem(i))
        m_attached->SelectItem(i, m_attached->IsChecked(i), TRUE);
}

// ---- mouse --------------------------------------------------------------------------------------

void CWOX_WOXTLCBaseListbox::HandleLButtonDown(POINT point, CWOX_WOXTLCViewItem* item) {
    // A press without a row changes no selection; listeners still hear of it, with the null item
    // where none was hit.
    if (!m_attached || !item) {
        SetTLCListboxNoDrag(true);
        Fire(8, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnLButtonDown(Sender(), point, item); });
        return;
    }
    // Opens a new round: one selection event may go out for this press.
    m_selectionEventSent = 0;
    // Each press flips just this row and keeps the others: two presses on one row select and then
    // deselect it. The owner gets its command both times.
    if (m_clickMode == 1) {
        SelectItemNotify(item, m_attached->IsSelected(item) ? FALSE : TRUE, TRUE);
        NotifyOwner(TLCLBN_SELCHANGE);
        m_mouseDownHandled = 1;
    } else if (!m_attached->IsSelected(item) && !IsCheckBoxHit(item, point)) {
        // Shift selects a range only in a multiple-selection list; elsewhere the press selects the
        // row as if Shift were up.
        const bool multi = (m_attached->GetStyle() & TLS_MULTISELECT) != 0;
        if (KeyDown(VK_SHIFT) && multi)
            SelectRangeTo(item);
        else
            SelectItemNotify(item, TRUE, KeyDown(VK_CONTROL) ? TRUE : FALSE);
        // HandleSelectionChanged sets the same flag, so the test keeps one press from producing
        // two events.
        if (!m_selectionEventSent) {
            m_selectionEventSent = 1;
            Fire(5, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnSelectionChanged(Sender(), 1); });
        }
        m_mouseDownHandled = 1;
        // Runs after the selection is final and before the owner is told, so the owner finds
        // matching check marks.
        if (m_checkFollowsSelection)
            ChecksFollowSelection();
        NotifyOwner(TLCLBN_SELCHANGE);
    } else {
        // On a selected row or a check box the decision waits for the release. Reducing the
        // selection here would make it impossible to drag several selected rows together.
        m_mouseDownHandled = 0;
    }
    SetTLCListboxNoDrag(false);
    m_dragging = 0;
    Fire(8, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnLButtonDown(Sender(), point, item); });
}

void CWOX_WOXTLCBaseListbox::HandleLButtonUp(POINT point, CWOX_WOXTLCViewItem* item) {
    // Read first, because the calls below could change it before it is used at the end.
    const bool wasActive = m_attached && m_attached->IsActive();
    if (m_attached && !m_mouseDownHandled) {
        if (item && IsCheckBoxHit(item, point)) {
            // A click on the box flips the mark and passes it down to the children.
            SetItemChecked(item, m_attached->IsChecked(item) ? FALSE : TRUE, TRUE);
            RedrawItem(item);
            if (m_checkFollowsSelection) {
                SelectionFollowsChecks();
                // The clicked row stays current only if it is now checked; otherwise the first row
                // still selected takes over, or none when the selection is empty.
                m_attached->SetCurrentItem(m_attached->IsChecked(item) ? item : m_attached->GetFirstSelectedItem());
            }
        } else if (item && m_attached->IsSelected(item) && m_clickMode == 0) {
            // The press left a selected row alone, so the modifier keys are applied now.
            const bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
            if (shift) {
                SelectRangeTo(item);
            } else if (ctrl) {
                // Ctrl on a selected row takes just that row out of the selection.
                SelectItemNotify(item, FALSE, TRUE);
                NotifyOwner(TLCLBN_SELCHANGE);
            } else {
                // A plain click reduces a multiple selection to this row, now that it is clear no
                // drag was meant to carry the others.
                SelectItemNotify(item, TRUE, FALSE);
            }
            // Only a plain click without a drag can become a slow click.
            if (!shift && !ctrl && !m_dragging && m_hWnd) {
                m_slowClickPoint = point;
                // Longer than the double-click time, so a second click comes first and stops the
                // timer: a setting of 500 ms gives 700 ms. If SetTimer fails the member stays 0.
                m_slowClickTimer = static_cast<UINT>(
                    SetTimer(kSlowClickTimer, ::GetDoubleClickTime() + 200, nullptr) ? kSlowClickTimer : 0);
            }
        } else if (!item && IsInControlWindow(point)) {
            // Only a release on empty space of the list deselects: rows dragged out to another
            // window stay selected.
            m_attached->SelectItem(static_cast<TreeElement*>(nullptr), FALSE, FALSE);
            NotifyOwner(TLCLBN_SELCHANGE);
        }
        // A click that found the view inactive tells the owner even if the selection is the same,
        // since the owner may now be looking at a different list.
        if (!wasActive)
            NotifyOwner(TLCLBN_SELCHANGE);
    }
    // Cleared whatever branch ran, so a release without a press before it is not taken for a
    // handled one.
    m_mouseDownHandled = 0;
    SetTLCListboxNoDrag(false);
    m_dragging = 0;
    Fire(9, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnLButtonUp(Sender(), point, item); });
}

void CWOX_WOXTLCBaseListbox::HandleSelectionChanged(int cause) {
    if (!m_attached)
        return;
    // Causes 2 and 4 take the current item from the pointer; all others take the first selected
    // item.
    if (cause != 2 && cause != 4) {
        m_attached->SetCurrentItem(m_attached->GetFirstSelectedItem());
        if (m_checkFollowsSelection)
            ChecksFollowSelection();
    } else {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        // The row under the pointer becomes current if it is selected, otherwise the first
        // selected row does. With neither, the current item stays as it was.
        CWOX_WOXTLCViewItem* under = ItemAtScreen(cursor);
        if (under && !m_attached->IsSelected(under))
            under = m_attached->GetFirstSelectedItem();
        if (under)
            m_attached->SetCurrentItem(under);
        // Of the two pointer causes only 4 sends the command to the owner.
        if (cause == 4)
            NotifyOwner(TLCLBN_SELCHANGE);
    }
    // Silent if an event already went out since the last press, for instance the one from
    // HandleLButtonDown.
    if (!m_selectionEventSent) {
        m_selectionEventSent = 1;
        Fire(5, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnSelectionChanged(Sender(), cause); });
    }
}

void CWOX_WOXTLCBaseListbox::HandleDoubleClick(CWOX_WOXTLCViewItem* item, POINT point) {
    // The owner hears only of double clicks on a row, the listeners of the others as well.
    if (item)
        NotifyOwner(TLCLBN_DBLCLK);
    Fire(10, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnDoubleClick(Sender(), item, point); });
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyLButtonDown(tagsTLCNItemsData* record) {
    // A new press ends the wait for a slow click, even if the record turns out to be missing.
    if (m_slowClickTimer && m_hWnd)
        KillTimer(kSlowClickTimer);
    m_slowClickTimer = 0;
    if (!record)
        return -1;
    const POINT point{record->x, record->y};
    // The first element of the record is the row that was hit; an empty record means empty space.
    CWOX_WOXTLCViewItem* item =
        record->count > 0 && record->items ? CWOX_WOXTLCView::ItemOf(record->items[0]) : nullptr;
    if (!item) {
        SetTLCListboxNoDrag(true);
        // A press on empty space still ends a selection event.
        m_selectionEventSent = 0;
        return 0;
    }
    RECT r{};
    // NotifyDragOut measures against this rectangle, so it is in screen coordinates like the
    // points in the records. It must be set before the handler runs.
    if (m_attached && m_attached->GetItemRect(item, &r)) {
        // Item-area coordinates to the control's client, then to the screen.
        m_attached->ClientToScreen(&r);
        m_dragStart = r;
    }
    HandleLButtonDown(point, item);
    return 0;
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyLButtonUp(tagsTLCNItemsData* record) {
    if (!record)
        return -1;
    CWOX_WOXTLCViewItem* item =
        record->count > 0 && record->items ? CWOX_WOXTLCView::ItemOf(record->items[0]) : nullptr;
    // A null item is passed on: HandleLButtonUp treats it as a release on empty space.
    HandleLButtonUp(POINT{record->x, record->y}, item);
    return 0;
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyRButtonDown(tagsTLCNItemsData* record) {
    // A right click stops the slow click as well, so it cannot fire while a context menu is open.
    if (m_slowClickTimer && m_hWnd)
        KillTimer(kSlowClickTimer);
    m_slowClickTimer = 0;
    if (!record)
        return -1;
    CWOX_WOXTLCViewItem* item =
        record->count > 0 && record->items ? CWOX_WOXTLCView::ItemOf(record->items[0]) : nullptr;
    HandleRButtonDown(POINT{record->x, record->y}, item);
    return 0;
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyDblClk(tagsTLCNItemsData* record) {
    // Windows sends a double click in place of the second press, so the timer started by the first
    // release has to be stopped here.
    if (m_slowClickTimer && m_hWnd)
        KillTimer(kSlowClickTimer);
    m_slowClickTimer = 0;
    if (!record)
        return -1;
    CWOX_WOXTLCViewItem* item =
        record->count > 0 && record->items ? CWOX_WOXTLCView::ItemOf(record->items[0]) : nullptr;
    HandleDoubleClick(item, POINT{record->x, record->y});
    return 0;
}

// ---- timers -------------------------------------------------------------------------------------

void CWOX_WOXTLCBaseListbox::OnTimer(UINT_PTR id) {
    if (!m_attached)
        return;
    if (id == kSlowClickTimer) {
        // SetTimer keeps repeating until killed; stopping it before the call below makes the slow
        // click fire once.
        if (m_hWnd)
            KillTimer(kSlowClickTimer);
        m_slowClickTimer = 0;
        // Passes the item that is current now, which may be null or differ from the clicked one if
        // the selection moved meanwhile.
        OnSlowClick(m_attached->GetCurrentItem(), m_slowClickPoint);
        return;
    }
    if (id != kHoverTimer)
        return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT area{};
    m_attached->GetItemAreaRect(&area);
    // Brings the area into screen coordinates to compare it with the cursor.
    m_attached->ClientToScreen(&area);
    if (::PtInRect(&area, cursor)) {
        // 20 ticks of 50 ms make about a second. A row OnDragHover already noted expands at the
        // first full count; a row first noticed here is only remembered, and expands a second
        // later if the pointer is still on it.
        if (++m_dragHoverTicks >= 20) {
            CWOX_WOXTLCViewItem* under = ItemAtScreen(cursor);
            if (under != m_dragHoverItem) {
                m_dragHoverItem = under;
            } else if (under && under->MayHaveChildren() && !m_attached->IsExpanded(under)) {
                m_attached->ExpandItem(under, TRUE, FALSE);
            }
            m_dragHoverTicks = 0;
        }
        return;
    }
    // Outside the item area there is no drop position to show, so the marks go before any
    // scrolling.
    m_attached->SetInsertionMarks(nullptr, nullptr);
    m_attached->SetMarkedItem(nullptr);
    m_hoverItem = nullptr;
    // Above and below are tested before left and right, so a corner scrolls vertically. With the
    // top edge at 100, y from 60 to 99 is in the upper zone.
    if (cursor.y < area.top && cursor.y >= area.top - kScrollZone)
        m_attached->AutoScrollVertical(FALSE);
    else if (cursor.y >= area.bottom && cursor.y < area.bottom + kScrollZone)
        m_attached->AutoScrollVertical(TRUE);
    else if (cursor.x < area.left && cursor.x >= area.left - kScrollZone)
        m_attached->AutoScrollHorizontal(FALSE);
    else if (cursor.x >= area.right && cursor.x < area.right + kScrollZone)
        m_attached->AutoScrollHorizontal(TRUE);
    else {
        // Beyond every zone the timer ends; OnDragHover starts it again when the drag comes back.
        if (m_hWnd)
            KillTimer(kHoverTimer);
        m_hoverTimer = 0;
    }
}

// ---- drag and drop ------------------------------------------------------------------------------

void CWOX_WOXTLCBaseListbox::OnDragHover(const tagsTLCNItemsData* record) {
    if (!m_attached || !record)
        return;
    // The timer polls the cursor by itself, which lets scrolling continue after the pointer has
    // left the rows. The member is set only if the timer really started.
    if (!m_hoverTimer && m_hWnd && SetTimer(kHoverTimer, 50, nullptr))
        m_hoverTimer = kHoverTimer;
    CWOX_WOXTLCViewItem* item = ItemAtScreen(POINT{record->x, record->y});
    // A new collapsed row restarts the count. Staying on the same row does not, otherwise each
    // mouse move would put off the expansion.
    if (item && item->MayHaveChildren() && !m_attached->IsExpanded(item) && item != m_dragHoverItem) {
        m_dragHoverItem = item;
        m_dragHoverTicks = 0;
    }
}

void CWOX_WOXTLCBaseListbox::OnDragLeave() {
    if (m_attached) {
        m_attached->SetInsertionMarks(nullptr, nullptr);
        m_attached->SetMarkedItem(nullptr);
    }
    if (m_hoverTimer && m_hWnd)
        KillTimer(kHoverTimer);
    m_hoverTimer = 0;
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyDragOut(tagsTLCNItemsData* record) {
    // The size test rejects a record of another layout before its other fields are used.
    if (!record || GetNoDragFlag() || record->size != sizeof(tagsTLCNItemsData))
        return -1;
    const POINT point{record->x, record->y};
    // While the pointer is still on the pressed row, small movements do not start a drag.
    if (::PtInRect(&m_dragStart, point))
        return -1;
    // Built once per drag; later notifications of the same drag find m_drop set and only move its
    // point.
    if (!m_drop && record->count > 0 && record->items)
        m_drop = CreateDropContainer(record);
    HCURSOR cursor = nullptr;
    if (m_drop) {
        m_drop->SetPoint(point);
        const UINT id = QueryDragCursor(m_drop);
        // The cursor is loaded again only when the id changes or none is held, not on each mouse
        // move.
        if (id != m_dragCursorId || !m_dragCursor) {
            m_dragCursorId = id;
            // A null module name means the program's executable, so the cursor resource has to be
            // there and not in a library.
            m_dragCursor = id ? ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)) : nullptr;
        }
        cursor = m_dragCursor;
    }
    // No point lies inside an empty rectangle, so from here on neither the test above nor the one
    // in NotifyDropOutside holds the drag back.
    m_dragStart = RECT{};
    m_dragging = 1;
    // 0 when there is no container or no cursor id, as opposed to -1 for a refused drag.
    return reinterpret_cast<LRESULT>(cursor);
}

LRESULT CWOX_WOXTLCBaseListbox::NotifyDropOutside(tagsTLCNItemsData* record) {
    if (!record)
        return -1;
    LRESULT result = 0;
    const POINT point{record->x, record->y};
    // A drop on the starting row does not reach the handler. If a drag did start, the rectangle is
    // empty and the drop goes through.
    if (m_drop && record->count > 0 && !::PtInRect(&m_dragStart, point)) {
        m_drop->SetPoint(point);
        m_drop->AddRef(); // held while the handler runs: it may release the drag
        // Release below uses this local, because the handler may have cleared m_drop.
        CWOX_WOXTLCDropContainer* drop = m_drop;
        result = HandleDropOutside(drop);
        drop->Release();
    }
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    // Runs on each path with a record, so a drag without a valid drop does not leave its container
    // for the next one.
    ReleaseDropContainer();
    m_dragging = 0;
    return result;
}

// ---- keyboard -----------------------------------------------------------------------------------

BOOL CWOX_WOXTLCBaseListbox::OnKeyDown(UINT key, UINT, UINT, BOOL skip) {
    if (!m_attached)
        return FALSE;
    const bool shift = KeyDown(VK_SHIFT);
    // The view mode decides what the arrow keys mean: tree navigation, or moving across a layout.
    const int mode = m_attached->GetViewMode();
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
        m_attached->MovePage(key == VK_NEXT);
        return TRUE;
    case VK_HOME:
    case VK_END:
        m_attached->MoveToEnd(key == VK_END, shift);
        return TRUE;
    case VK_LEFT:
    case VK_RIGHT: {
        const BOOL back = key == VK_LEFT;
        // In modes 4 and 6 Left and Right only move the focus, extending with Shift; nothing is
        // expanded or collapsed.
        if (mode == 4 || mode == 6) {
            MoveFocus(back, shift, skip);
            return TRUE;
        }
        if (mode == 5) {
            MoveFocusGrid(back, shift, skip);
            return TRUE;
        }
        CWOX_WOXTLCViewItem* current = m_attached->GetCurrentItem();
        if (current && back) {
            // Left works in two steps: the first press collapses an expanded row, the next goes to
            // its parent.
            if (m_attached->IsExpanded(current)) {
                m_attached->ExpandItem(current, FALSE, FALSE);
                return TRUE;
            }
            if (CWOX_WOXTLCViewItem* parent = m_attached->GetParentItem(current)) {
                SelectItem(parent, TRUE, FALSE);
                m_attached->EnsureVisible(parent);
                return TRUE;
            }
        } else if (current) {
            // Right mirrors that: a collapsed row is expanded first and stays selected, and the
            // next press enters its first child.
            if (m_attached->IsExpanded(current)) {
                if (CWOX_WOXTLCViewItem* child = m_attached->GetFirstChildItem(current)) {
                    SelectItem(child, TRUE, FALSE);
                    m_attached->EnsureVisible(child);
                    return TRUE;
                }
            } else if (current->MayHaveChildren() && m_attached->HasChildren(current)) {
                // Both tests have to agree, so a row that only might have children is not expanded
                // on its own word.
                m_attached->ExpandItem(current, TRUE, FALSE);
                SelectItem(current, TRUE, FALSE);
                m_attached->EnsureVisible(current);
                return TRUE;
            }
        }
        // Reached when there is nothing to collapse, expand or enter, such as Left on a collapsed
        // top-level row, or when no row is current. It moves without extending, even with Shift
        // down.
        MoveFocus(back, FALSE, skip);
        return TRUE;
    }
    case VK_UP:
    case VK_DOWN:
        // Mode 5 swaps the two moves: Up and Down use MoveFocus there and Left and Right
        // MoveFocusGrid, while Up and Down use MoveFocusGrid in the other modes.
        if (mode == 5)
            MoveFocus(key == VK_UP, shift, skip);
        else
            MoveFocusGrid(key == VK_UP, shift, skip);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- check boxes --------------------------------------------------------------------------------

void CWOX_WOXTLCBaseListbox::SetCheckState(CWOX_WOXTLCViewItem* item, BOOL checked, BOOL updatePartial) {
    // An item without an element is not in the tree and has no state to set.
    if (!m_attached || !item || !item->GetElement() || !CanCheck(item))
        return;
    const BOOL wasChecked = m_attached->IsChecked(item);
    const BOOL wasPartial = m_attached->IsPartial(item);
    if (m_hierarchical && updatePartial) {
        int children = 0;
        const int on = m_attached->CountCheckedChildren(item, TRUE, &children);
        // Partial means checked with some but not all children checked: 2 of 5 gives partial, 5 of
        // 5 or 0 of 5 does not. Unchecking clears the mark in any case.
        m_attached->SetPartial(item, checked && on > 0 && on < children);
    }
    m_attached->SetChecked(item, checked);
    // The states are read back from the view, so the hook follows what really happened and not
    // what was asked for.
    if (wasChecked != m_attached->IsChecked(item) || wasPartial != m_attached->IsPartial(item))
        OnCheckStateChanged(item);
    const BOOL hierarchical = m_hierarchical ? TRUE : FALSE;
    // Sent on each accepted call, changed or not.
    Fire(17, [&](CWOX_WOXTLCBaseListboxListener* l) { l->OnCheckChanged(Sender(), item, checked, hierarchical); });
}

void CWOX_WOXTLCBaseListbox::CheckUpwards(CWOX_WOXTLCViewItem* item, BOOL checked) {
    CWOX_WOXTLCViewItem* parent = m_attached->GetParentItem(item);
    if (!checked) {
        // Unchecked ancestors while none of their children is checked.
        for (; parent; parent = m_attached->GetParentItem(parent)) {
            int children = 0;
            // The first ancestor that still has a checked child ends the clearing; it and those
            // above stay checked and have their partial mark refreshed by the loop below.
            if (m_attached->CountCheckedChildren(parent, TRUE, &children) > 0)
                break;
            SetCheckState(parent, FALSE, TRUE);
        }
    }
    // After unchecking one of two checked siblings, their parent is set again here and becomes
    // partial. If the loop above cleared every ancestor, parent is null and nothing is left to do.
    for (; parent; parent = m_attached->GetParentItem(parent))
        SetCheckState(parent, TRUE, TRUE);
}

void CWOX_WOXTLCBaseListbox::ApplyCheck(CWOX_WOXTLCViewItem* item, BOOL checked, BOOL propagate) {
    if (propagate) {
        // A list of pending items replaces recursion, so a deep tree does not use up the call
        // stack.
        std::vector<CWOX_WOXTLCViewItem*> stack;
        for (CWOX_WOXTLCViewItem* c = m_attached->GetFirstChildItem(item); c; c = m_attached->GetNextSiblingItem(c))
            stack.push_back(c);
        while (!stack.empty()) {
            CWOX_WOXTLCViewItem* c = stack.back();
            stack.pop_back();
            SetCheckState(c, checked, FALSE);
            for (CWOX_WOXTLCViewItem* d = m_attached->GetFirstChildItem(c); d; d = m_attached->GetNextSiblingItem(d))
                stack.push_back(d);
        }
    }
    // The item comes after its descendants, because its partial mark is counted from their new
    // states.
    SetCheckState(item, checked, TRUE);
    if (checked) {
        int children = 0;
        const int on = m_attached->CountCheckedChildren(item, TRUE, &children);
        // This happens when propagate is FALSE, or when CanCheck refused the children. A leaf has
        // no children to count and keeps its check.
        if (children > 0 && on == 0) {
            // A parent none of whose children is checked does not stay checked.
            SetCheckState(item, FALSE, TRUE);
            CheckUpwards(item, FALSE);
            return;
        }
    }
    CheckUpwards(item, checked);
}

void CWOX_WOXTLCBaseListbox::SetItemChecked(CWOX_WOXTLCViewItem* item, BOOL checked, BOOL propagate) {
    if (!m_attached || !item)
        return;
    // In a flat list the other selected rows are left alone.
    if (!m_hierarchical) {
        SetCheckState(item, checked, TRUE);
        return;
    }
    ApplyCheck(item, checked, propagate);
    if (m_attached->IsSelected(item)) {
        // The selected items are collected first: ApplyCheck runs hooks and listeners, which could
        // change the selection during a direct walk.
        std::vector<CWOX_WOXTLCViewItem*> others;
        for (CWOX_WOXTLCViewItem* s = m_attached->GetFirstSelectedItem(); s; s = m_attached->GetNextSelectedItem(s))
            if (s != item)
                others.push_back(s);
        for (CWOX_WOXTLCViewItem* s : others)
            ApplyCheck(s, checked, propagate);
    }
}

// ---- sorting ------------------------------------------------------------------------------------

int CWOX_WOXTLCBaseListbox::CompareItems(CWOX_WOXTLCViewItem* a, CWOX_WOXTLCViewItem* b, int, BOOL) {
    // While a level is sorted its texts are read once; the pair being compared is named here.
    const std::string* ta = nullptr;
    const std::string* tb = nullptr;
    // Both items must match the pair SortLevel named; any other pair has its texts read afresh.
    if (m_sortHint.a && a == m_sortHint.itemA && b == m_sortHint.itemB) {
        ta = m_sortHint.a;
        tb = m_sortHint.b;
    } else {
        // Cleared first, so a null item compares as empty text and not as the text of the previous
        // call.
        m_compareA.clear();
        m_compareB.clear();
        if (a)
            a->GetText(&m_compareA);
        if (b)
            b->GetText(&m_compareB);
        ta = &m_compareA;
        tb = &m_compareB;
    }
    // CompareStringA answers 1, 2 or 3, and subtracting CSTR_EQUAL, which is 2, gives -1, 0 or 1.
    // Case is ignored, in the order of the user's locale.
    return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, ta->c_str(), static_cast<int>(ta->size()),
                            tb->c_str(), static_cast<int>(tb->size())) -
           CSTR_EQUAL;
}

void CWOX_WOXTLCBaseListbox::SortByColumn(int column, BOOL descending) {
    SetSortColumn(column, descending, FALSE);
}

void CWOX_WOXTLCBaseListbox::SetSortColumn(int column, BOOL descending, BOOL temporary) {
    if (!m_attached)
        return;
    // Any non-zero BOOL becomes 1, so the comparison with the stored 0 or 1 holds.
    descending = descending ? 1 : 0;
    // The same keys again need no work, except while a temporary order is on display and the rows
    // do not match them.
    if (column == m_sortColumn && descending == m_sortDescending && !m_sortPending)
        return;
    const int previousColumn = m_sortColumn, previousDescending = m_sortDescending;
    // If a temporary sort is pending, the stored keys are already the lasting ones.
    if (!m_sortPending) {
        m_storedSortColumn = previousColumn;
        m_storedSortDescending = previousDescending;
    }
    // Has to be cleared before SortItems, which would otherwise load the stored keys over the new
    // ones.
    m_sortPending = 0;
    m_sortColumn = column;
    m_sortDescending = descending;
    SortItems(nullptr);
    // Marks: the column's header position gets 2 (ascending) or 1 (descending).
    if (CHeadCtrlEx* header = m_attached->GetHeader()) {
        const int count = header->GetItemCount();
        int position = -1;
        for (int i = 0; i < count; ++i) {
            HDITEMA hd{};
            hd.mask = HDI_LPARAM;
            // lParam carries the column id, which need not equal the header index: column 7 may be
            // header item 2.
            if (header->GetItem(i, &hd) && hd.lParam == column) {
                position = i;
                break;
            }
        }
        // A column that is not in the header clears the state by passing 0 instead of marking a
        // wrong one.
        if (count > 0)
            header->SetColumnState(position >= 0 ? position : 0, position >= 0 ? (descending ? 1 : 2) : 0, 0);
    } else {
        m_attached->SetSortMark(0, descending ? 1 : 2, 0);
    }
    // Sorting can move the selected row out of sight, so it is scrolled back into view.
    if (CWOX_WOXTLCViewItem* first = m_attached->GetFirstSelectedItem())
        m_attached->EnsureVisible(first);
    // The rows stay in the temporary order while the keys return to the previous ones, and the
    // next SortItems restores that order.
    if (temporary) {
        m_sortColumn = previousColumn;
        m_sortDescending = previousDescending;
        m_storedSortColumn = previousColumn;
        m_storedSortDescending = previousDescending;
        m_sortPending = 1;
    }
}

void CWOX_WOXTLCBaseListbox::SortLevel(TreeElement* parentElement) {
    CWOXTreeListBaseV1_16* control = m_attached->GetControl();
    struct Entry {
        CWOX_WOXTLCViewItem* item;
        TreeElement* element;
        std::string text;
    };
    std::vector<Entry> entries;
    TreeElement* first = parentElement ? control->GetChildItem(parentElement) : control->GetRootItem();
    for (TreeElement* e = first; e; e = control->GetNextSiblingItem(e)) {
        CWOX_WOXTLCViewItem* item = CWOX_WOXTLCView::ItemOf(e);
        // An element without an item is not detached. Since the sorted ones are appended later, it
        // ends up in front of them.
        if (!item)
            continue;
        entries.push_back(Entry{item, e, {}});
        // Only expanded levels are sorted along; the children of a collapsed row keep their order.
        if (control->GetChildItem(e) && (control->GetItemState(e) & TLIS_EXPANDED))
            SortLevel(e);
    }
    const size_t count = entries.size();
    if (count < 2)
        return;
    // The items, their elements and their old neighbours lie all over memory: each pass below
    // walks an array and asks for the records a few places ahead while it works on one.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(entries[i + kAhead].item);
        // One text read per item instead of several per item during the comparisons.
        entries[i].item->GetText(&entries[i].text);
    }
    // Copied, so a CompareItems override that touches the members cannot change the keys halfway
    // through.
    const int column = m_sortColumn;
    const BOOL descending = m_sortDescending;
    // The old order is kept for the detaching: each element's old neighbours are then the ones
    // detached just before and just after it.
    std::vector<TreeElement*> oldOrder(count);
    for (size_t i = 0; i < count; ++i)
        oldOrder[i] = entries[i].element;
    // Equal texts answer false both ways round, in either direction, as std::sort demands. It is
    // not stable, so rows with equal texts may change places.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        // Set anew for each comparison, because std::sort moves the entries and their strings
        // about.
        m_sortHint = SortHint{a.item, b.item, &a.text, &b.text};
        const int c = CompareItems(a.item, b.item, column, descending);
        return descending ? c > 0 : c < 0;
    });
    // Dropped before the entries go away, so no later comparison follows a stale pointer.
    m_sortHint = SortHint{};
    TreeElement* parent = parentElement ? parentElement : TLI_ROOT;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(oldOrder[i + kAhead], 1);
        // Only takes the element out of the tree; the same elements are reinserted below. All of
        // them leave before the first returns, so appending at the end yields exactly the sorted
        // order.
        control->RemoveItemQuiet(oldOrder[i]);
    }
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(entries[i + kAhead].element);
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(ahead + 64, 1);
        }
        control->InsertExistingItem(entries[i].element, parent, TLI_LAST);
    }
}

void CWOX_WOXTLCBaseListbox::SortItems(CWOX_WOXTLCViewItem* parent) {
    OnBeforeSort();
    if (!m_attached || !m_attached->GetControl())
        return;
    // A sort after a temporary one goes back to the lasting keys, for instance when items were
    // added meanwhile.
    if (m_sortPending) {
        m_sortColumn = m_storedSortColumn;
        m_sortDescending = m_storedSortDescending;
        m_sortPending = 0;
    }
    // One item needs no sorting, yet OnAfterSort still runs.
    if (m_attached->GetItemCount() > 1) {
        // The stored current element (the view forgets removed ones): no walk for the selection.
        CWOX_WOXTLCViewItem* current = CWOX_WOXTLCView::ItemOf(m_attached->GetCurrentElement());
        // Keeps the control from painting while rows are missing from the tree.
        m_attached->SetRedraw(FALSE);
        SortLevel(parent ? parent->GetElement() : nullptr);
        // Detaching the rows disturbs the current item, so it is put back; extending keeps the
        // rest of the selection.
        if (current)
            m_attached->SelectItem(current, TRUE, TRUE);
        m_attached->SetRedraw(TRUE);
    }
    OnAfterSort();
}

void CWOX_WOXTLCBaseListbox::HandleColumnClick(LPARAM record) {
    auto* n = reinterpret_cast<const NMHEADERA*>(record);
    CHeadCtrlEx* header = m_attached ? m_attached->GetHeader() : nullptr;
    if (!n || !header)
        return;
    HDITEMA hd{};
    hd.mask = HDI_LPARAM;
    if (!header->GetItem(n->iItem, &hd))
        return;
    // The clicked header item is translated to its column id, since the sort works with ids.
    const int column = static_cast<int>(hd.lParam);
    // A new column starts ascending; clicking it again turns the direction round, so three clicks
    // give ascending, descending, ascending.
    SortByColumn(column, column == m_sortColumn && !m_sortDescending);
}

// ---- column menu --------------------------------------------------------------------------------

void CWOX_WOXTLCBaseListbox::HandleContextMenu(POINT point) {
    if (FireUntil(11, [&](CWOX_WOXTLCBaseListboxListener* l) { return l->OnContextMenu(Sender(), point); }))
        return;
    if (!m_attached || m_attached->HitTestPart(&point) != 6)
        return;
    CMenu* menu = GetColumnMenu();
    if (!menu || !menu->m_hMenu)
        return;
    // The menu of the previous call is destroyed only now, as its texts were still needed for its
    // command.
    if (m_columnMenu && m_columnMenu != menu) {
        m_columnMenu->DestroyMenu();
        delete m_columnMenu;
    }
    m_columnMenu = menu;
    m_menuPoint = point;
    // At most 50 entries are handled, which keeps their commands within 1026 to 1075.
    const UINT count = std::min<UINT>(menu->GetMenuItemCount(), 50);
    m_menuIds.assign(count, 0);
    m_menuCount = count;
    CHeadCtrlEx* header = m_attached->GetHeader();
    for (UINT i = 0; i < count; ++i) {
        // The column id must be read before ModifyMenu replaces it with the command id.
        m_menuIds[i] = menu->GetMenuItemID(static_cast<int>(i));
        char text[256] = {};
        menu->GetMenuString(i, text, sizeof text, MF_BYPOSITION);
        const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
        // The entry's position becomes its command: entry 3 gets 1029. The owner-draw bit is
        // carried over, since ModifyMenu sets the type anew.
        menu->ModifyMenu(i, MF_BYPOSITION | (state & MF_OWNERDRAW), 1026 + i, text);
        bool shown = false;
        const int columns = header ? header->GetItemCount() : 0;
        std::vector<int> order(static_cast<size_t>(std::max(0, columns)));
        if (columns > 0)
            ::SendMessageA(header->m_hWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(columns),
                           reinterpret_cast<LPARAM>(order.data()));
        // Starts at the third displayed column. The first two cannot be removed by the menu, so
        // their entries get no check mark.
        for (int position = 2; position < columns && !shown; ++position) {
            HDITEMA hd{};
            hd.mask = HDI_LPARAM;
            shown = header->GetItem(order[static_cast<size_t>(position)], &hd) &&
                    static_cast<UINT>(hd.lParam) == m_menuIds[i];
        }
        menu->CheckMenuItem(i, MF_BYPOSITION | (shown ? MF_CHECKED : MF_UNCHECKED));
    }
    // The choice arrives later as a WM_COMMAND to this window, which is why ids and menu are kept
    // in members.
    menu->TrackPopupMenu(TPM_LEFTBUTTON, point.x, point.y, this);
}

void CWOX_WOXTLCBaseListbox::OnColumnMenuCommand(UINT id) {
    // Accepts only ids given out by the last menu: with 8 entries, 1026 to 1033.
    if (!m_attached || id < 1026 || id > 1075 || id - 1026 >= m_menuCount)
        return;
    const UINT index = id - 1026;
    const UINT column = m_menuIds[index];
    CHeadCtrlEx* header = m_attached->GetHeader();
    if (!header)
        return;
    const int count = header->GetItemCount();
    std::vector<int> order(static_cast<size_t>(std::max(0, count)));
    if (count > 0)
        ::SendMessageA(header->m_hWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(count),
                       reinterpret_cast<LPARAM>(order.data()));
    for (int position = 0; position < count; ++position) {
        HDITEMA hd{};
        hd.mask = HDI_LPARAM;
        const int item = order[static_cast<size_t>(position)];
        if (header->GetItem(item, &hd) && static_cast<UINT>(hd.lParam) == column) {
            // The first two displayed columns stay. The method returns either way, so a column
            // already in the header is not inserted a second time.
            if (position >= 2)
                m_attached->DeleteColumn(item);
            return;
        }
    }
    // The column is not in the header, so it is added, with the menu entry's text as its title.
    char text[256] = {};
    if (m_columnMenu)
        m_columnMenu->GetMenuString(index, text, 256, MF_BYPOSITION);
    HDITEMA hd{};
    hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM | HDI_FORMAT;
    hd.cxy = 100;
    hd.pszText = text;
    hd.cchTextMax = static_cast<int>(std::strlen(text));
    // Stores the column id, by which sorting and this menu find the column again.
    hd.lParam = static_cast<LPARAM>(column);
    hd.fmt = HDF_LEFT | HDF_STRING;
    // Index count puts the new column after the existing header items.
    m_attached->InsertColumn(count, &hd);
}
