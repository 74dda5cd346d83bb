// The tree-list view's item operations: insertion and removal, traversal, state bits,
// selection, focus movement, paging, hit tests, drag marks, label editing and strip cells.
#include "WOXTLCView.h"

#include "WOXHeadCtrlEx.h"
#include "WOXTreeListCtrl.h"

#include <algorithm>
#include <vector>

namespace {

// Translates operations on view items into calls on the tree-list control behind m_control. An
// item and its element refer to each other: the element's item data holds the item pointer and the
// item holds the element, so insertion sets both links and deletion has to cut them. Most
// operations turn the item into its element, ask the control, and turn the answer back into an
// item, with a null result when a link is absent. The current element, the insertion marks and the
// marked items are plain pointers kept beside the tree, so they must be cleared before what they
// point to is deleted. Movement commands choose a target through the control's visible order, then
// update the selection and the current element together.
int W(const RECT& r) {
    return r.right - r.left;
}
int H(const RECT& r) {
    return r.bottom - r.top;
}

// Modes 4 to 6 place items side by side, so focus movement and paging have to consider columns as
// well as rows.
bool IsGridMode(int mode) {
    return mode >= 4 && mode <= 6;
}

} // namespace

CWOX_WOXTLCViewItem* CWOX_WOXTLCView::ItemOf(TreeElement* element) {
    // Item data 0 and -1 carry no record (-1 is what the control answers for "none").
    if (!element || element->itemData == 0 || element->itemData == static_cast<ULONG_PTR>(-1))
        return nullptr;
    // The cast holds because the insertions below store the item pointer itself as item data.
    return reinterpret_cast<CWOX_WOXTLCViewItem*>(element->itemData);
}

// A null item and an item that was never placed give the same null, so callers need a single test.
TreeElement* CWOX_WOXTLCView::ElementOf(CWOX_WOXTLCViewItem* item) const {
    return item ? item->GetElement() : nullptr;
}

TreeElement* CWOX_WOXTLCView::FirstTop() const {
    return m_control ? m_control->GetRootItem() : nullptr;
}

// Depth-first successor: first child, else next sibling, else the next sibling of the nearest
// ancestor that has one.
TreeElement* CWOX_WOXTLCView::NextDepthFirst(TreeElement* e) const {
    if (!e || !m_control)
        return nullptr;
    if (TreeElement* child = m_control->GetChildItem(e))
        return child;
    // The climb begins with the element itself, so its own sibling is tried before those of its
    // ancestors. With A holding B and C, followed by D, the step from C finds no sibling, climbs
    // to A and returns D.
    for (TreeElement* p = e; p; p = m_control->GetParentItem(p))
        if (TreeElement* next = m_control->GetNextSiblingItem(p))
            return next;
    return nullptr;
}

// Depth-first predecessor: the previous sibling's deepest last descendant, else the parent.
TreeElement* CWOX_WOXTLCView::PrevDepthFirst(TreeElement* e) const {
    if (!e || !m_control)
        return nullptr;
    TreeElement* prev = m_control->GetPrevSiblingItem(e);
    if (!prev)
        return m_control->GetParentItem(e);
    // Descends whether or not the elements are expanded, which makes this the exact reverse of
    // NextDepthFirst. With A holding B and C, followed by D, the predecessor of D is C.
    while (prev->LastChild())
        prev = prev->LastChild();
    return prev;
}

TreeElement* CWOX_WOXTLCView::LastSelectedElement() const {
    TreeElement* last = nullptr;
    // Walks the whole selection to reach its end; the caller must have checked m_control already.
    for (TreeElement* e = m_control->GetFirstSelectedItem(); e; e = m_control->GetNextSelectedItem(e))
        last = e;
    return last;
}

// ---- insertion and removal ----------------------------------------------------------------------

BOOL CWOX_WOXTLCView::InsertItem(CWOX_WOXTLCViewItem* item, CWOX_WOXTLCViewItem* parent,
                                 CWOX_WOXTLCViewItem* before) {
    if (!m_control || !item)
        return FALSE;
    // A parent that has not been placed itself counts as no parent, and the item goes to the top
    // level.
    TreeElement* parentElement = parent && parent->GetElement() ? parent->GetElement() : TLI_ROOT;
    TreeElement* after = TLI_LAST;
    if (before) {
        TreeElement* b = before->GetElement();
        TreeElement* prev = b ? m_control->GetPrevSiblingItem(b) : nullptr;
        // The control inserts behind an element, so "before b" becomes "behind b's previous
        // sibling", or first when b has none. A before item without an element also leads to the
        // first place.
        after = prev ? prev : TLI_FIRST;
    }
    TreeElement* placed = nullptr;
    // An item that already has an element is moved: the element is taken out and put back in the
    // new place, so the item's link needs no update. An item without one gets a new element.
    if (TreeElement* own = item->GetElement()) {
        if (m_current == own)
            m_current = nullptr;
        m_control->RemoveItemQuiet(own);
        placed = m_control->InsertExistingItem(own, parentElement, after);
    } else {
        std::string text;
        item->GetText(&text);
        placed = m_control->InsertItem(text.c_str(), reinterpret_cast<ULONG_PTR>(item), parentElement, after);
        if (placed)
            item->SetElement(placed);
    }
    // Cells in mode 5 share one size, so a new item can force all of them to grow. Measuring the
    // new item is enough because the present size already covers the earlier ones.
    if (placed && m_viewMode == 5) {
        SIZE cell{};
        m_control->GetCellSize(&cell);
        GrowStripFor(item, &cell);
    }
    Redraw();
    return placed ? TRUE : FALSE;
}

// The index counts depth-first over the whole tree, not among the parent's children. An index of 0
// or less puts the item first under the parent.
BOOL CWOX_WOXTLCView::InsertItemAt(CWOX_WOXTLCViewItem* item, CWOX_WOXTLCViewItem* parent, int index) {
    if (!m_control || !item)
        return FALSE;
    TreeElement* parentElement = parent && parent->GetElement() ? parent->GetElement() : TLI_ROOT;
    TreeElement* after = TLI_FIRST;
    if (index > 0) {
        TreeElement* e = FirstTop();
        // Stops at the element one position ahead of the wanted one: for index 3 two steps are
        // taken, which reaches element 2, and the new element goes behind it. Running off the end
        // places the item last.
        for (int i = 0; e && i < index - 1; ++i)
            e = NextDepthFirst(e);
        after = e ? e : TLI_LAST;
        // The found element must be a child of the parent to place behind it.
        if (e && m_control->GetParentItem(e) != (parentElement == TLI_ROOT ? nullptr : parentElement))
            after = TLI_LAST;
    }
    std::string text;
    item->GetText(&text);
    TreeElement* placed =
        m_control->InsertItem(text.c_str(), reinterpret_cast<ULONG_PTR>(item), parentElement, after);
    if (!placed)
        return FALSE;
    item->SetElement(placed);
    // A new row moves every row behind it: the control is repainted (and laid out when shown).
    Redraw();
    return TRUE;
}

BOOL CWOX_WOXTLCView::AddItem(CWOX_WOXTLCViewItem* item) {
    if (!m_control || !item)
        return FALSE;
    std::string text;
    item->GetText(&text);
    TreeElement* placed = m_control->InsertItem(text.c_str(), reinterpret_cast<ULONG_PTR>(item), TLI_ROOT, TLI_LAST);
    if (!placed)
        return FALSE;
    // The link is set only after the control has accepted the element, so a failed insertion
    // leaves the item as it was.
    item->SetElement(placed);
    // A new row moves every row behind it: the control is repainted (and laid out when shown).
    Redraw();
    return TRUE;
}

// With detach the element is taken out but stays linked to its item, and InsertItem can place it
// again. Without detach the elements of the subtree are deleted while their items live on,
// unlinked, in the caller's hands.
BOOL CWOX_WOXTLCView::RemoveItem(CWOX_WOXTLCViewItem* item, BOOL detach, BOOL quiet) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e)
        return FALSE;
    if (m_current == e)
        m_current = nullptr;
    BOOL done;
    if (detach) {
        done = quiet ? m_control->RemoveItemQuiet(e) : m_control->RemoveItem(e);
    } else {
        // The items of the subtree no longer refer to the deleted elements.
        std::vector<TreeElement*> stack{e};
        while (!stack.empty()) {
            TreeElement* x = stack.back();
            stack.pop_back();
            if (CWOX_WOXTLCViewItem* i = ItemOf(x))
                i->SetElement(nullptr);
            if (x == m_markBelow)
                m_markBelow = nullptr;
            if (x == m_markAbove)
                m_markAbove = nullptr;
            for (TreeElement* c = x->FirstChild(); c; c = c->NextSibling())
                stack.push_back(c);
        }
        done = m_control->DeleteItem(e);
    }
    if (!quiet)
        Redraw();
    return done;
}

// Frees the item as well as its element, so the caller's pointer is invalid afterwards. An item
// that was never placed is freed too.
BOOL CWOX_WOXTLCView::DeleteItem(CWOX_WOXTLCViewItem* item) {
    if (!m_control || !item)
        return FALSE;
    // The children go first, and each of them comes back through this method, so a subtree is
    // taken down from its leaves upwards.
    DeleteChildren(item);
    TreeElement* e = item->GetElement();
    if (m_current == e)
        m_current = nullptr;
    if (e == m_markBelow)
        m_markBelow = nullptr;
    if (e == m_markAbove)
        m_markAbove = nullptr;
    // An item may have been marked more than once, so every equal entry is removed, not just the
    // first.
    m_marked.erase(std::remove(m_marked.begin(), m_marked.end(), item), m_marked.end());
    if (e) {
        item->SetElement(nullptr);
        // Both links are cut before the control deletes the element, so anything that looks up the
        // item while that call runs finds none instead of one about to be freed.
        m_control->SetItemData(e, 0);
        m_control->DeleteItem(e);
    }
    delete item;
    Redraw();
    return TRUE;
}

BOOL CWOX_WOXTLCView::DeleteChildren(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e)
        return FALSE;
    for (TreeElement* c = m_control->GetChildItem(e); c;) {
        // Fetched before the deletion, because the sibling link cannot be read from a deleted
        // element.
        TreeElement* next = m_control->GetNextSiblingItem(c);
        // Elements without an item have nothing to free, so the control deletes them directly.
        if (CWOX_WOXTLCViewItem* child = ItemOf(c))
            DeleteItem(child);
        else
            m_control->DeleteItem(c);
        c = next;
    }
    Redraw();
    return TRUE;
}

BOOL CWOX_WOXTLCView::DeleteAllItems() {
    if (!m_control)
        return FALSE;
    m_current = m_markBelow = m_markAbove = nullptr;
    m_marked.clear();
    // Items are gathered during the walk and freed after it. Their elements already carry item
    // data 0 by then, so a lookup from the control no longer leads to a freed item.
    std::vector<CWOX_WOXTLCViewItem*> items;
    for (TreeElement* e = FirstTop(); e; e = NextDepthFirst(e))
        if (CWOX_WOXTLCViewItem* item = ItemOf(e)) {
            item->SetElement(nullptr);
            m_control->SetItemData(e, 0);
            items.push_back(item);
        }
    for (CWOX_WOXTLCViewItem* item : items)
        delete item;
    m_control->DeleteAllItems();
    Redraw();
    // Growing never makes strip cells smaller, so the size is computed afresh once the tree is
    // empty; it falls back to 5 by 5.
    if (m_viewMode == 5)
        RecomputeStripSizes();
    return TRUE;
}

// Deletes the elements but leaves the items alive and unlinked, in contrast to DeleteAllItems;
// freeing them is up to the caller.
BOOL CWOX_WOXTLCView::RemoveAllItems() {
    if (!m_control)
        return FALSE;
    m_current = m_markBelow = m_markAbove = nullptr;
    m_marked.clear();
    for (TreeElement* e = FirstTop(); e; e = NextDepthFirst(e))
        if (CWOX_WOXTLCViewItem* item = ItemOf(e))
            item->SetElement(nullptr);
    while (TreeElement* top = FirstTop())
        if (!m_control->DeleteItem(top))
            break;
    Redraw();
    return TRUE;
}

BOOL CWOX_WOXTLCView::DeleteSelectedItems() {
    if (!m_control)
        return FALSE;
    m_current = nullptr;
    // A snapshot of the selected items; items inside a subtree already deleted go with it.
    std::vector<TreeElement*> selected;
    // Depth-first order puts a selected ancestor ahead of its descendants, and the filter below
    // depends on that.
    for (TreeElement* e = FirstTop(); e; e = NextDepthFirst(e))
        if (m_control->GetItemState(e) & TLIS_SELECTED)
            selected.push_back(e);
    TreeElement* follower = nullptr;
    std::vector<TreeElement*> roots;
    // Keeps only the topmost selected elements. If A, its child B and a separate D are selected,
    // the roots are A and D; deleting A frees B's item as well, so B must not be visited again.
    for (TreeElement* e : selected) {
        bool inside = false;
        for (TreeElement* p = m_control->GetParentItem(e); p && !inside; p = m_control->GetParentItem(p))
            inside = std::find(roots.begin(), roots.end(), p) != roots.end();
        if (!inside)
            roots.push_back(e);
    }
    for (TreeElement* root : roots) {
        // The element following this subtree in display order.
        TreeElement* after = nullptr;
        for (TreeElement* p = root; p && !after; p = m_control->GetParentItem(p))
            after = m_control->GetNextSiblingItem(p);
        // Overwritten in every round, so the follower of the last root remains. With siblings 1 to
        // 5 and roots 2 and 4, the selection moves on to 5.
        follower = after;
        if (CWOX_WOXTLCViewItem* item = ItemOf(root))
            DeleteItem(item);
        else
            m_control->DeleteItem(root);
    }
    // The follower may itself have been deleted later on.
    bool alive = false;
    // Compares addresses during a fresh walk and does not read through follower, which might point
    // to a deleted element.
    for (TreeElement* e = FirstTop(); e && follower && !alive; e = NextDepthFirst(e))
        alive = e == follower;
    if (!alive)
        follower = nullptr;
    // Without a follower the selection falls back to the first top-level element; an empty tree
    // ends up with no selection.
    if (follower) {
        SelectItem(follower, TRUE, FALSE);
        m_control->EnsureVisible(follower);
    } else if (TreeElement* first = FirstTop()) {
        SelectItem(first, TRUE, FALSE);
        m_control->EnsureVisible(first);
    }
    Redraw();
    return TRUE;
}

// ---- traversal ----------------------------------------------------------------------------------

CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetNextItem(CWOX_WOXTLCViewItem* item) {
    return ItemOf(NextDepthFirst(ElementOf(item)));
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetPrevItem(CWOX_WOXTLCViewItem* item) {
    return ItemOf(PrevDepthFirst(ElementOf(item)));
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetParentItem(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    return m_control && e ? ItemOf(m_control->GetParentItem(e)) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetFirstChildItem(CWOX_WOXTLCViewItem* item) {
    if (!m_control)
        return nullptr;
    // A null item stands for the invisible root, so a walk over the whole tree can begin with
    // GetFirstChildItem(nullptr).
    if (!item)
        return ItemOf(FirstTop());
    TreeElement* e = ElementOf(item);
    return e ? ItemOf(m_control->GetChildItem(e)) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetNextSiblingItem(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    return m_control && e ? ItemOf(m_control->GetNextSiblingItem(e)) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetPrevSiblingItem(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    return m_control && e ? ItemOf(m_control->GetPrevSiblingItem(e)) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetNextVisibleItem(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    return m_control && e ? ItemOf(m_control->GetNextVisibleItem(e)) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetPrevVisibleItem(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    return m_control && e ? ItemOf(m_control->GetPrevVisibleItem(e)) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetTopItem() {
    return m_control ? ItemOf(m_control->GetFirstVisibleItem()) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetLastItem() {
    TreeElement* e = FirstTop();
    if (!e)
        return nullptr;
    while (TreeElement* next = m_control->GetNextSiblingItem(e))
        e = next;
    // Follows last children only through expanded elements, so the result is the last row on
    // display. A collapsed last branch answers with its own top element.
    while ((m_control->GetItemState(e) & TLIS_EXPANDED) && e->LastChild())
        e = e->LastChild();
    return ItemOf(e);
}
// Positions start at 0, count depth-first and include children of collapsed elements, as in
// GetItemIndex. The walk is linear, so calling this in a loop over all positions is quadratic.
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetItemByIndex(int index) {
    if (index < 0)
        return nullptr;
    TreeElement* e = FirstTop();
    for (int i = 0; e && i < index; ++i)
        e = NextDepthFirst(e);
    return ItemOf(e);
}
int CWOX_WOXTLCView::GetItemIndex(CWOX_WOXTLCViewItem* item) {
    TreeElement* target = ElementOf(item);
    if (!target)
        return -1;
    int i = 0;
    for (TreeElement* e = FirstTop(); e; e = NextDepthFirst(e), ++i)
        if (e == target)
            return i;
    return -1;
}
int CWOX_WOXTLCView::GetItemPosition(CWOX_WOXTLCViewItem* item) {
    // An unknown item also yields 0 and cannot be told apart from the first one; GetItemIndex
    // returns -1 for that case.
    return std::max(0, GetItemIndex(item));
}
int CWOX_WOXTLCView::GetSelectedIndex() {
    CWOX_WOXTLCViewItem* current = GetCurrentItem();
    return current ? GetItemIndex(current) : -1;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetFirstSelectedItem() {
    return m_control ? ItemOf(m_control->GetFirstSelectedItem()) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetNextSelectedItem(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    return m_control && e ? ItemOf(m_control->GetNextSelectedItem(e)) : nullptr;
}
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::GetCurrentItem() {
    if (!m_control)
        return nullptr;
    // The remembered element is valid only while it is selected. Otherwise the first selected
    // element takes its place and is stored, so this getter can change m_current.
    if (!m_current || !(m_control->GetItemState(m_current) & TLIS_SELECTED))
        m_current = m_control->GetFirstSelectedItem();
    return ItemOf(m_current);
}
void CWOX_WOXTLCView::SetCurrentItem(CWOX_WOXTLCViewItem* item) {
    // Selects nothing. Unless the element is selected as well, the next GetCurrentItem replaces
    // it.
    m_current = ElementOf(item);
}
int CWOX_WOXTLCView::GetItemCount() {
    return m_control ? m_control->GetCount() : -1;
}

// ---- state --------------------------------------------------------------------------------------

UINT CWOX_WOXTLCView::GetItemState(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    // An item without an element reports 0, which makes the bit tests below answer FALSE for it.
    return m_control && e ? m_control->GetItemState(e) : 0;
}
BOOL CWOX_WOXTLCView::HasChildren(CWOX_WOXTLCViewItem* item) {
    TreeElement* e = ElementOf(item);
    return m_control && e && m_control->GetChildItem(e) ? TRUE : FALSE;
}
BOOL CWOX_WOXTLCView::IsExpanded(CWOX_WOXTLCViewItem* item) {
    // The expanded bit alone is not enough: an element without children does not count as
    // expanded.
    return HasChildren(item) && (GetItemState(item) & TLIS_EXPANDED) ? TRUE : FALSE;
}
BOOL CWOX_WOXTLCView::IsSelected(CWOX_WOXTLCViewItem* item) {
    return (GetItemState(item) & TLIS_SELECTED) ? TRUE : FALSE;
}
BOOL CWOX_WOXTLCView::IsChecked(CWOX_WOXTLCViewItem* item) {
    return (GetItemState(item) & TLIS_CHECKED) ? TRUE : FALSE;
}
BOOL CWOX_WOXTLCView::SetChecked(CWOX_WOXTLCViewItem* item, BOOL checked) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e)
        return FALSE;
    // Checked and unchecked are separate bits, and ChangeItemState takes the bits to set followed
    // by those to clear. Swapping both in one call keeps an element from holding the two at once.
    if (checked)
        m_control->ChangeItemState(e, TLIS_CHECKED, TLIS_UNCHECKED);
    else
        m_control->ChangeItemState(e, TLIS_UNCHECKED, TLIS_CHECKED);
    return TRUE;
}
BOOL CWOX_WOXTLCView::IsPartial(CWOX_WOXTLCViewItem* item) {
    return (GetItemState(item) & 0x80) ? TRUE : FALSE;
}
BOOL CWOX_WOXTLCView::SetPartial(CWOX_WOXTLCViewItem* item, BOOL partial) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e)
        return FALSE;
    // Touches the partial bit only, so the checked and unchecked bits keep their values beside it.
    m_control->ChangeItemState(e, partial ? 0x80 : 0, partial ? 0 : 0x80);
    return TRUE;
}
BOOL CWOX_WOXTLCView::IsHighlighted(CWOX_WOXTLCViewItem* item) {
    return (GetItemState(item) & TLIS_MARKED) ? TRUE : FALSE;
}
BOOL CWOX_WOXTLCView::SetHighlighted(CWOX_WOXTLCViewItem* item, BOOL highlighted) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e)
        return FALSE;
    m_control->ChangeItemState(e, highlighted ? TLIS_MARKED : 0, highlighted ? 0 : TLIS_MARKED);
    RedrawItem(item);
    return TRUE;
}
BOOL CWOX_WOXTLCView::SetItemHidden(CWOX_WOXTLCViewItem* item, BOOL hide) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e)
        return FALSE;
    const UINT state = m_control->GetItemState(e);
    // SetItemState receives a whole state word here, so the present one is read first and the
    // other bits are passed back with it.
    m_control->SetItemState(e, (hide ? (state & ~TLIS_SHOWN) : (state | TLIS_SHOWN)) | TLIS_SETSHOWN);
    return TRUE;
}
// Looks at direct children only. On a return of -1 the children output is left untouched.
int CWOX_WOXTLCView::CountCheckedChildren(CWOX_WOXTLCViewItem* item, BOOL checked, int* children) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e)
        return -1;
    int count = 0, all = 0;
    for (TreeElement* c = m_control->GetChildItem(e); c; c = m_control->GetNextSiblingItem(c)) {
        ++all;
        // A child with neither check bit adds to the total but to neither count, so the checked
        // and unchecked counts need not add up to it.
        if (m_control->GetItemState(c) & (checked ? TLIS_CHECKED : TLIS_UNCHECKED))
            ++count;
    }
    if (children)
        *children = all;
    return count;
}

// ---- selection and redraw -----------------------------------------------------------------------

BOOL CWOX_WOXTLCView::SelectItem(CWOX_WOXTLCViewItem* item, BOOL select, BOOL extend) {
    // An item that is not placed must stop here: its null element would otherwise reach the
    // overload below, where null means clearing the whole selection.
    if (item && !item->GetElement())
        return FALSE;
    return SelectItem(ElementOf(item), select, extend);
}

// A null element clears the selection everywhere. Otherwise extend changes this one element and
// leaves the rest alone, provided the control allows multiple selection; in other cases the
// control's own single selection is used.
BOOL CWOX_WOXTLCView::SelectItem(TreeElement* e, BOOL select, BOOL extend) {
    if (!m_control)
        return FALSE;
    if (!e) {
        for (TreeElement* s = m_control->GetFirstSelectedItem(); s;) {
            // Read before the bit is cleared, because the walk through the selection continues
            // from an element that is still selected.
            TreeElement* next = m_control->GetNextSelectedItem(s);
            m_control->ChangeItemState(s, 0, TLIS_SELECTED);
            s = next;
        }
        // Selected elements inside collapsed parents too.
        for (TreeElement* d = FirstTop(); d; d = NextDepthFirst(d))
            if (m_control->GetItemState(d) & TLIS_SELECTED)
                m_control->ChangeItemState(d, 0, TLIS_SELECTED);
        // With select set, the first top element becomes current here without being selected.
        m_current = select ? FirstTop() : nullptr;
        Redraw();
        return TRUE;
    }
    if ((m_control->GetStyle() & TLS_MULTISELECT) && extend) {
        m_control->ChangeItemState(e, select ? TLIS_SELECTED : 0, select ? 0 : TLIS_SELECTED);
    } else {
        m_control->SelectItem(e);
        if (!select)
            m_control->ChangeItemState(e, 0, TLIS_SELECTED);
    }
    // Keeps m_current in step with the selection: when the current element is deselected, the
    // first one still selected takes over.
    if (select)
        m_current = e;
    else if (m_current == e)
        m_current = m_control->GetFirstSelectedItem();
    Redraw();
    return TRUE;
}

void CWOX_WOXTLCView::SelectAll(BOOL select) {
    if (!m_control)
        return;
    // This style bit decides the reach: with it every depth is covered, without it only the top
    // level.
    const bool deep = (m_control->GetStyle() & 0x4) != 0;
    for (TreeElement* e = FirstTop(); e;) {
        m_control->ChangeItemState(e, select ? TLIS_SELECTED : 0, select ? 0 : TLIS_SELECTED);
        if (deep) {
            e = NextDepthFirst(e);
        } else {
            e = m_control->GetNextSiblingItem(e);
        }
    }
    if (select)
        m_current = FirstTop();
    Redraw();
}

void CWOX_WOXTLCView::RedrawItem(CWOX_WOXTLCViewItem* item) {
    if (!m_control || !m_control->m_hWnd || !m_redraw)
        return;
    // A null or unplaced item repaints the whole control instead of one row.
    if (!item || !item->GetElement())
        m_control->Invalidate(FALSE);
    else
        m_control->RedrawItem(item->GetElement());
}

void CWOX_WOXTLCView::SetRedraw(BOOL on) {
    m_redraw = on ? 1 : 0;
    // Repaints of single rows are dropped while redrawing is off, so switching it on invalidates
    // the whole control to catch up.
    if (on && m_control && m_control->m_hWnd)
        m_control->Invalidate(FALSE);
}

void CWOX_WOXTLCView::ExpandItem(CWOX_WOXTLCViewItem* item, BOOL expand, BOOL recursive) {
    if (!m_control)
        return;
    const UINT code = expand ? TLE_EXPAND : TLE_COLLAPSE;
    if (TreeElement* e = ElementOf(item)) {
        m_control->ExpandEx(e, code, recursive);
        return;
    }
    // A null item with recursive set applies to every top-level subtree. A null item without it
    // changes nothing, and neither does an item that has no element.
    if (!item && recursive)
        for (TreeElement* e = FirstTop(); e; e = m_control->GetNextSiblingItem(e))
            m_control->ExpandEx(e, code, TRUE);
}

void CWOX_WOXTLCView::EnsureVisible(CWOX_WOXTLCViewItem* item) {
    if (m_control && ElementOf(item))
        m_control->EnsureVisible(item->GetElement());
}

// ---- focus movement -----------------------------------------------------------------------------

CWOX_WOXTLCViewItem* CWOX_WOXTLCView::MoveFocus(BOOL backwards, BOOL extend, BOOL skip) {
    if (!m_control)
        return nullptr;
    TreeElement* first = m_control->GetFirstSelectedItem();
    TreeElement* start = first;
    // With several rows selected, movement starts from the last one unless the current element is
    // the first. That lets an extended selection grow or shrink at the end where the focus is.
    if (first && m_control->GetSelectedCount() > 1 && first != m_current)
        start = LastSelectedElement();
    if (!start)
        start = m_control->GetFirstVisibleItem();
    if (!start)
        return nullptr;
    auto step = [&](TreeElement* e) {
        return backwards ? m_control->GetPrevVisibleItem(e) : m_control->GetNextVisibleItem(e);
    };
    TreeElement* target = step(start);
    // Passes over rows that refuse selection. If none is left in that direction, the method
    // returns null and the selection stays as it was.
    while (target && skip && ItemOf(target) && !ItemOf(target)->IsSelectable())
        target = step(target);
    if (!target)
        return nullptr;
    TreeElement* shown = target;
    // List modes scroll one row beyond the target, so the next row in the direction of travel is
    // in view as well.
    if (m_viewMode >= 0 && m_viewMode <= 3)
        if (TreeElement* further = step(target))
            shown = further;
    m_control->EnsureVisible(shown);
    if (skip || !extend) {
        SelectItem(target, TRUE, FALSE);
    } else if (m_control->GetItemState(target) & TLIS_SELECTED) {
        // Stepping back onto a selected row shrinks the range. With rows 2 to 4 selected and the
        // focus on 4, moving backwards deselects 4 and makes 3 current.
        SelectItem(start, FALSE, TRUE);
        m_current = target;
    } else {
        SelectItem(target, TRUE, TRUE);
    }
    // Set last, since the SelectItem calls above assign m_current themselves and may leave it on
    // another element.
    m_current = target;
    Redraw();
    return ItemOf(target);
}

// Moves one line across the grid by stepping as many elements as a line holds. Modes outside the
// grid, or having no current element, use the single step of MoveFocus.
CWOX_WOXTLCViewItem* CWOX_WOXTLCView::MoveFocusGrid(BOOL backwards, BOOL extend, BOOL skip) {
    if (!m_control || !IsGridMode(m_viewMode) || !m_current)
        return MoveFocus(backwards, extend, skip);
    RECT area = m_itemAreaRelative;
    SIZE cell{};
    m_control->GetCellSize(&cell);
    int n;
    // Mode 5 fills columns from top to bottom, so a sideways move skips one column's worth of
    // rows: an area 200 high with cells 20 high gives 10. The other grid modes count tiles per
    // row, so 400 wide with tiles of 120 gives 3. The lower bound of 1 on the divisor prevents a
    // division by zero.
    if (m_viewMode == 5)
        n = H(area) / std::max<LONG>(1, cell.cy);
    else
        n = W(area) / std::max(1, W(m_tileRect));
    n = std::max(1, n);
    if (skip)
        extend = FALSE;
    TreeElement* target = m_current;
    // If fewer than n elements remain, target ends up null and the move is abandoned with the
    // selection unchanged.
    for (int i = 0; i < n && target; ++i)
        target = backwards ? m_control->GetPrevVisibleItem(target) : m_control->GetNextVisibleItem(target);
    if (!target)
        return nullptr;
    if (skip && ItemOf(target) && !ItemOf(target)->IsSelectable())
        return nullptr;
    if (extend) {
        TreeElement* first = m_control->GetFirstSelectedItem();
        // The anchor is the end of the selection opposite the focus: the last selected element
        // when the current one is the first, otherwise the first.
        TreeElement* anchor = first == m_current ? LastSelectedElement() : first;
        if (!anchor)
            anchor = m_current;
        SelectItem(anchor, TRUE, FALSE);
        // Everything between anchor and target in display order.
        TreeElement* a = anchor;
        bool found = false;
        // Searches forward from the anchor to learn which of the two comes first. If the target is
        // not met, it lies before the anchor and the range runs the other way: anchor 8 and target
        // 5 select 5 to 8.
        for (TreeElement* e = a; e; e = m_control->GetNextVisibleItem(e))
            if (e == target) {
                found = true;
                break;
            }
        TreeElement* from = found ? anchor : target;
        TreeElement* to = found ? target : anchor;
        for (TreeElement* e = from; e; e = m_control->GetNextVisibleItem(e)) {
            m_control->ChangeItemState(e, TLIS_SELECTED, 0);
            if (e == to)
                break;
        }
    } else {
        SelectItem(target, TRUE, FALSE);
    }
    // Selecting the anchor made it current, so the focus has to be moved to the target afterwards.
    m_current = target;
    m_control->EnsureVisible(target);
    Redraw();
    return ItemOf(target);
}

CWOX_WOXTLCViewItem* CWOX_WOXTLCView::MovePage(BOOL down) {
    if (!m_control)
        return nullptr;
    // A current element that is not selected takes precedence as the start; otherwise paging
    // begins at the first selected element.
    TreeElement* start = m_current && !(m_control->GetItemState(m_current) & TLIS_SELECTED)
                             ? m_current
                             : m_control->GetFirstSelectedItem();
    if (!start)
        start = m_control->GetFirstVisibleItem();
    if (!start)
        return nullptr;
    RECT startRect{};
    m_control->GetItemRect(start, &startRect, FALSE);
    const int page = std::max(1, H(m_itemAreaRelative));
    // The goal is a top coordinate one page away: from top 40 with a page of 200 it is 240
    // downwards and -160 upwards.
    const int goal = startRect.top + (down ? page : -page);
    const bool grid = IsGridMode(m_viewMode);
    TreeElement* reached = start;
    TreeElement* previous = start;
    TreeElement* result = nullptr;
    for (TreeElement* e = start;;) {
        e = down ? m_control->GetNextVisibleItem(e) : m_control->GetPrevVisibleItem(e);
        if (!e)
            break;
        RECT r{};
        m_control->GetItemRect(e, &r, FALSE);
        // In a grid only elements in the start's column count, so paging keeps its horizontal
        // position.
        if (grid && r.left != startRect.left)
            continue;
        previous = reached;
        reached = e;
        if (down ? r.top >= goal : r.top <= goal) {
            // A list stops one row short of the goal and a grid takes the element that reached it.
            // With rows 20 high, a start at 0 and a page of 100, the row at 100 meets the goal and
            // the list chooses the one at 80.
            result = grid ? e : previous;
            break;
        }
    }
    // The rows ended before the goal, so the last one reached is used, or the start itself if
    // there was no other.
    if (!result)
        result = reached;
    m_control->EnsureVisible(result);
    SelectItem(result, TRUE, FALSE);
    m_current = result;
    return ItemOf(result);
}

CWOX_WOXTLCViewItem* CWOX_WOXTLCView::MoveToEnd(BOOL end, BOOL extend) {
    if (!m_control)
        return nullptr;
    TreeElement* target = end ? ElementOf(GetLastItem()) : FirstTop();
    if (!target)
        return nullptr;
    TreeElement* anchor = nullptr;
    if (extend) {
        TreeElement* first = m_control->GetFirstSelectedItem();
        // Determined before the selection is replaced below, since the old range can no longer be
        // read after that.
        anchor = first == m_current ? LastSelectedElement() : first;
    }
    SelectItem(target, TRUE, FALSE);
    if (extend && anchor) {
        // Selects from the anchor up to the target, which is selected already. The direction
        // follows end, because the target is then the last or the first row.
        for (TreeElement* e = anchor; e && e != target;
             e = end ? m_control->GetNextVisibleItem(e) : m_control->GetPrevVisibleItem(e))
            m_control->ChangeItemState(e, TLIS_SELECTED, 0);
    }
    m_current = target;
    m_control->EnsureVisible(target);
    Redraw();
    return ItemOf(target);
}

void CWOX_WOXTLCView::AutoScrollVertical(BOOL down) { AutoScrollAlongFlow(1, down != FALSE); }

void CWOX_WOXTLCView::AutoScrollHorizontal(BOOL right) { AutoScrollAlongFlow(2, right != FALSE); }

// One step of auto-scrolling along the control's flow (1 rows downward, 2 columns rightward):
// forward shows the element after the last one the item area holds, backward the one before the
// first visible element.
void CWOX_WOXTLCView::AutoScrollAlongFlow(int flow, bool forward) {
    // A control scrolls only along its own flow, so a request for the other direction does
    // nothing.
    if (!m_control || m_control->GetFlow() != flow)
        return;
    TreeElement* top = m_control->GetFirstVisibleItem();
    if (!top)
        return;
    if (forward) {
        int used = 0;
        TreeElement* e = top;
        const int extent = flow == 1 ? H(m_itemAreaRelative) : W(m_itemAreaRelative);
        while (e && used < extent) {
            RECT r{};
            m_control->GetItemRect(e, &r, FALSE);
            // Counts at least 1 per element, so an element with an empty rectangle still brings
            // the sum closer to the extent.
            used += std::max<LONG>(1, flow == 1 ? H(r) : W(r));
            TreeElement* next = m_control->GetNextVisibleItem(e);
            if (!next)
                break;
            e = next;
        }
        if (TreeElement* more = m_control->GetNextVisibleItem(e))
            e = more;
        m_control->EnsureVisible(e);
    } else if (TreeElement* before = m_control->GetPrevVisibleItem(top)) {
        m_control->EnsureVisible(before);
    }
    Redraw();
}

// ---- hit tests and geometry ---------------------------------------------------------------------

CWOX_WOXTLCViewItem* CWOX_WOXTLCView::HitTest(int x, int y) {
    if (!m_control)
        return nullptr;
    // The control's hit test needs this output, but the answer here depends only on the element it
    // returns.
    BOOL outside = FALSE;
    return ItemOf(m_control->HitTest(x, y, &outside));
}

// Returns the number of the first part containing the point, 0 for a point outside them all and -1
// when no test is possible. The order matters where rectangles overlap, so the whole area comes
// last.
int CWOX_WOXTLCView::HitTestPart(const POINT* screen) {
    if (!m_control || !screen || !m_control->m_hWnd)
        return -1;
    POINT p = *screen;
    // The part rectangles are compared in the coordinates of the control's parent window, not of
    // the control itself.
    if (HWND parent = ::GetParent(m_control->m_hWnd))
        ::ScreenToClient(parent, &p);
    if (::PtInRect(&m_part16, p))
        return 16;
    if (::PtInRect(&m_part9, p))
        return 9;
    if (::PtInRect(&m_part8, p))
        return 8;
    if (::PtInRect(&m_part7, p))
        return 7;
    // The header rectangle counts in modes 2 and 3 only; in other modes a point there falls
    // through to the later tests.
    if ((m_viewMode == 2 || m_viewMode == 3) && ::PtInRect(&m_headerRect, p))
        return 6;
    if (::PtInRect(&m_hScroll, p))
        return 5;
    if (::PtInRect(&m_vScroll, p))
        return 4;
    if (::PtInRect(&m_whole, p))
        return 2;
    return 0;
}

BOOL CWOX_WOXTLCView::HitTestCheckBox(CWOX_WOXTLCViewItem* item, int x, int y) {
    TreeElement* e = ElementOf(item);
    RECT r{};
    if (!m_control || !e || !m_control->GetItemRect(e, &r, FALSE))
        return FALSE;
    // Keeps the index within the check box sets, with mode 0 standing in for an unknown mode.
    const int v = m_viewMode >= 0 && m_viewMode <= 8 ? m_viewMode : 0;
    const CheckBoxSet& set = m_checkSets[v];
    POINT anchor{r.left, r.top};
    const int middleY = (r.top + r.bottom) / 2;
    // The set's rectangle is relative to an anchor on the row, and the alignment picks which one.
    // For a row from (0,40) to (200,60), alignment 4 gives (200,50); unlisted values keep the top
    // left corner.
    switch (set.alignment) {
    case 1: anchor = {r.left, middleY}; break;
    case 2: anchor = {r.left, r.bottom}; break;
    case 3: anchor = {r.right, r.top}; break;
    case 4: anchor = {r.right, middleY}; break;
    case 5: anchor = {r.right, r.bottom}; break;
    case 6: anchor = {(r.left + r.right) / 2, middleY}; break;
    default: break;
    }
    RECT box = set.rect;
    ::OffsetRect(&box, anchor.x, anchor.y);
    if (m_control->GetStyle() & TLS_BUTTONS)
        ::OffsetRect(&box, m_indent, 0);
    // Item rectangles are relative to the item area, so the point is shifted to match before the
    // test.
    POINT p{x - m_itemAreaRelative.left, y - m_itemAreaRelative.top};
    return ::PtInRect(&box, p);
}

// The control answers relative to the item area; the offset turns this into the coordinates that
// HitTestCheckBox expects for its point. On failure the return value must be checked before out is
// used.
BOOL CWOX_WOXTLCView::GetItemRect(CWOX_WOXTLCViewItem* item, RECT* out) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e || !out || !m_control->GetItemRect(e, out, FALSE))
        return FALSE;
    ::OffsetRect(out, m_itemAreaRelative.left, m_itemAreaRelative.top);
    return TRUE;
}

BOOL CWOX_WOXTLCView::GetItemAreaRect(RECT* out) {
    if (!m_control || !out)
        return FALSE;
    *out = m_itemAreaRelative;
    return TRUE;
}

BOOL CWOX_WOXTLCView::GetTreeWindowRect(RECT* out) {
    if (!m_control || !m_control->m_hWnd || !out)
        return FALSE;
    m_control->GetWindowRect(out);
    return TRUE;
}

// The rectangle is converted as its two corner points. Without a window it keeps its old
// coordinates, and the caller is not told.
void CWOX_WOXTLCView::ClientToScreen(RECT* rect) {
    if (m_control && m_control->m_hWnd && rect)
        ::MapWindowPoints(m_control->m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}
void CWOX_WOXTLCView::ClientToScreen(POINT* point) {
    if (m_control && m_control->m_hWnd && point)
        ::ClientToScreen(m_control->m_hWnd, point);
}
void CWOX_WOXTLCView::ScreenToClient(RECT* rect) {
    if (m_control && m_control->m_hWnd && rect)
        ::MapWindowPoints(nullptr, m_control->m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}
void CWOX_WOXTLCView::ScreenToClient(POINT* point) {
    if (m_control && m_control->m_hWnd && point)
        ::ScreenToClient(m_control->m_hWnd, point);
}

// ---- drag marks ---------------------------------------------------------------------------------

void CWOX_WOXTLCView::SetInsertionMarks(CWOX_WOXTLCViewItem* below, CWOX_WOXTLCViewItem* above) {
    // The old marks are remembered so that their rows are repainted too; otherwise the previous
    // insertion line would stay on screen.
    TreeElement* oldBelow = m_markBelow;
    TreeElement* oldAbove = m_markAbove;
    m_markBelow = ElementOf(below);
    m_markAbove = ElementOf(above);
    // The new marks are already stored at this point, so they take effect even while redrawing is
    // off.
    if (!m_control || !m_redraw)
        return;
    for (TreeElement* e : {oldBelow, oldAbove, m_markBelow, m_markAbove})
        if (e)
            m_control->RedrawItem(e);
}

void CWOX_WOXTLCView::SetMarkedItem(CWOX_WOXTLCViewItem* item) {
    // Items add up from call to call, and null clears them all. The list holds bare pointers,
    // which DeleteItem removes for the item it frees.
    if (item) {
        m_marked.push_back(item);
        RedrawItem(item);
    } else if (!m_marked.empty()) {
        m_marked.clear();
        RedrawItem(nullptr);
    }
}

// ---- label editing ------------------------------------------------------------------------------

CWOX_LabelDlg* CWOX_WOXTLCView::EditLabel(CWOX_WOXTLCViewItem* item, int column) {
    TreeElement* e = ElementOf(item);
    if (!m_control || !e)
        return nullptr;
    // The cast selects the element overload, as a bare nullptr would fit both. A null element
    // clears the selection before editing begins.
    SelectItem(static_cast<TreeElement*>(nullptr), FALSE, FALSE);
    // Scrolling comes before GetItemRect because it can move the row. The update then runs any
    // pending paint before the item's text rectangle is read below.
    m_control->EnsureVisible(e);
    if (m_control->m_hWnd)
        m_control->UpdateWindow();
    RECT r{};
    if (!m_control->GetItemRect(e, &r, FALSE))
        return nullptr;
    std::string text;
    item->GetText(&text);
    if (m_viewMode != 4) {
        if (column == 0 || column == 1) {
            r.left = item->GetTextRect().left;
        } else if (m_header && m_header->m_hWnd) {
            char buffer[260] = {};
            item->GetColumnText(column, buffer, sizeof buffer);
            text = buffer;
            const int count = m_header->GetItemCount();
            for (int i = 0; i < count; ++i) {
                HDITEMA hd{};
                hd.mask = HDI_LPARAM;
                // The header item is found by the column number in its lParam, not by position, so
                // the match does not depend on the order of the header items.
                if (m_header->GetItem(i, &hd) && hd.lParam == column) {
                    RECT hr{};
                    m_header->GetItemRect(i, &hr);
                    ::MapWindowPoints(m_header->m_hWnd, m_control->m_hWnd, reinterpret_cast<POINT*>(&hr), 2);
                    // The edit box takes its horizontal range from the header item, mapped into
                    // the control's coordinates, while the top still comes from the row.
                    r.left = hr.left;
                    r.right = hr.right;
                    break;
                }
            }
        }
    }
    SIZE size{};
    MeasureText(&size, text.c_str(), DT_SINGLELINE);
    // Fits the box to the text plus 5 pixels: text 80 wide gives a right edge at left + 85. Empty
    // text measures 0 and keeps the width found above, so there is still room to type.
    if (size.cx > 0)
        r.right = r.left + size.cx + 5;
    if (m_viewMode == 4 || m_viewMode == 6)
        r.top = item->GetTextRect().top;
    r.bottom = r.top + 20;
    // The control's edit call does not carry the column, so it is remembered here.
    m_editedColumn = static_cast<UINT>(column);
    return m_control->EditLabel(e, text.c_str(), &r);
}

// ---- strip cells --------------------------------------------------------------------------------

void CWOX_WOXTLCView::GrowStripFor(CWOX_WOXTLCViewItem* item, SIZE* cell) {
    if (!m_control || !item || !cell)
        return;
    std::string text;
    item->GetText(&text);
    SIZE t{};
    MeasureText(&t, text.c_str(), DT_SINGLELINE);
    RECT picture{};
    GetImageRect(&picture);
    // Text 80 wide and a picture 16 wide need 101 before any check box is added.
    int width = t.cx + W(picture) + 5;
    const int height = std::max<int>(t.cy, H(picture)) + 1;
    // WantsCheckBox may change the flag it is given, so it gets a local copy and the element's
    // state stays as it is.
    BOOL checked = (GetItemState(item) & TLIS_CHECKED) ? TRUE : FALSE;
    if (m_checkBoxesOn && item->WantsCheckBox(&checked))
        width += m_checkBoxSpacing + CheckBoxWidth();
    bool grown = false;
    // Width and height grow independently and never shrink. A cell of 90 by 20 and an item needing
    // 101 by 17 give 101 by 20.
    if (width > cell->cx) {
        cell->cx = width;
        grown = true;
    }
    if (height > cell->cy) {
        cell->cy = height;
        grown = true;
    }
    // The control is told only about a real change. The caller's cell is updated as well, so a
    // loop over many items carries the maximum along.
    if (grown) {
        SIZE previous;
        m_control->SetCellSize(&previous, cell->cx, cell->cy);
        m_control->SetImageSize(&previous, TRUE, cell->cx, cell->cy);
    }
}

void CWOX_WOXTLCView::RecomputeStripSizes() {
    if (!m_control)
        return;
    // Starting again from a small cell is what allows the strip to shrink; the walk then raises it
    // to the largest need of any item, including those under collapsed parents. Elements without
    // an item are skipped by GrowStripFor.
    SIZE cell{5, 5};
    SIZE previous;
    m_control->SetCellSize(&previous, 5, 5);
    for (TreeElement* e = FirstTop(); e; e = NextDepthFirst(e))
        GrowStripFor(ItemOf(e), &cell);
}
