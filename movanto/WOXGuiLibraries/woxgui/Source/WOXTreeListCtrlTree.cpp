// The element tree of the control: insertion, unlinking, deletion, navigation, fields, states,
// selection, expansion and sorting.
#include "WOXTreeListCtrl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <win32/strings.h>

// Keeps the control's element tree under a hidden root, m_root, and offers insertion, removal,
// navigation, selection, expansion and sorting on it. Callers may pass TLI_ROOT for the top level,
// which Resolve turns into the real root element. Changes go through a few shared helpers: LinkNew
// and Unlink tie elements in and out, NextInDisplayOrder drives the forward walks, and
// InvalidateLayout marks positions as stale. The selection lives in each element's state bits;
// m_knownSelected is a shortcut list beside them, to be trusted only while m_knownSelectedValid is
// true, so code that changes selection bits directly must clear that flag.
TreeElement* CWOXTreeListCtrl::Resolve(TreeElement* element) const {
    return element == TLI_ROOT ? m_root.get() : element;
}

// ---- insertion ----

TreeElement* CWOXTreeListCtrl::LinkNew(TreeElement* element, TreeElement* parent, TreeElement* after,
                                       const char* text, ULONG_PTR data) {
    // A null, TLI_ROOT or invalid parent all mean the top level; a bad parent is not reported as
    // an error.
    if (!parent || parent == TLI_ROOT || !IsValidTreeElement(parent))
        parent = m_root.get();
    // A null element asks for a new one; otherwise an unlinked element is being put back and keeps
    // its fields.
    const bool fresh = element == nullptr;
    if (fresh) {
        element = CWOXTreeListManager::Instance().CreateTreeElement(TLIS_SHOWN);
        if (!element) {
            RecordError(E_OUTOFMEMORY);
            return nullptr;
        }
    }
    // Counts this one element even if it brings children along, because Unlink also took off only
    // one when it left.
    ++m_elementCount;
    // Zero data and null text mean "leave as is", which is how InsertExistingItem keeps what the
    // element already holds.
    if (data)
        element->itemData = data;
    if (text)
        element->SetText(text);
    if (!after || after == TLI_LAST)
        AddTail(&parent->children, element);
    else if (after == TLI_FIRST)
        AddHead(&parent->children, element);
    else if (IsValidTreeElement(after) && after->parent == parent)
        InsertAfter(&parent->children, element, after);
    else
        AddTail(&parent->children, element); // not a child of this parent: at the tail
    // A non-null parent is also the mark of a linked element: Unlink and InsertExistingItem test
    // it, so it has to be set with each linking.
    element->parent = parent;
    // An element put back may carry a selection the list of known selected ones lacks.
    if (!fresh && ((element->state & TLIS_SELECTED) || element->FirstChild()))
        m_knownSelectedValid = false;
    if (!fresh)
        ForgetWidths(element); // its depth may differ now
    InvalidateLayout();
    return element;
}

TreeElement* CWOXTreeListCtrl::InsertItem(const char* text, ULONG_PTR data, TreeElement* parent,
                                          TreeElement* after) {
    // Null text is refused here, while an empty string is accepted; the data-only variants rely on
    // that.
    if (!text) {
        RecordError(E_POINTER);
        return nullptr;
    }
    return LinkNew(nullptr, parent, after, text, data);
}

TreeElement* CWOXTreeListCtrl::InsertTextItem(const char* text, TreeElement* parent, TreeElement* after) {
    return InsertItem(text, 0, parent, after);
}

TreeElement* CWOXTreeListCtrl::InsertDataItem(ULONG_PTR data, TreeElement* parent, TreeElement* after) {
    return InsertItem("", data, parent, after);
}

TreeElement* CWOXTreeListCtrl::InsertItemWithState(const char* text, ULONG_PTR data, UINT state,
                                                   TreeElement* parent, TreeElement* after) {
    TreeElement* e = InsertItem(text, data, parent, after);
    // SetItemState keeps the TLIS_SHOWN bit the element was created with unless state includes
    // TLIS_SETSHOWN, so a plain state such as TLIS_SELECTED does not hide the new element.
    if (e)
        SetItemState(e, state);
    return e;
}

TreeElement* CWOXTreeListCtrl::InsertDataItemWithState(ULONG_PTR data, UINT state, TreeElement* parent,
                                                       TreeElement* after) {
    return InsertItemWithState("", data, state, parent, after);
}

TreeElement* CWOXTreeListCtrl::InsertTextItemWithState(const char* text, UINT state, TreeElement* parent,
                                                       TreeElement* after) {
    return InsertItemWithState(text, 0, state, parent, after);
}

// Puts back an element that RemoveItem or RemoveItemQuiet took out, together with its children. It
// must be unlinked, and the new parent must not lie inside its own subtree.
TreeElement* CWOXTreeListCtrl::InsertExistingItem(TreeElement* element, TreeElement* parent,
                                                  TreeElement* after) {
    if (!IsValidTreeElement(element) || element == m_root.get()) {
        RecordError(E_POINTER);
        return nullptr;
    }
    if (element->parent) {
        // Still linked: linking it twice would break both lists.
        RecordError(E_INVALIDARG);
        return nullptr;
    }
    // Not below itself.
    for (TreeElement* p = IsValidTreeElement(parent) ? parent : nullptr; p; p = p->parent) {
        // Climbing from the new parent to the top meets element only if the parent is the element
        // itself or one of its descendants; linking there would close a cycle that no walk could
        // leave.
        if (p == element) {
            RecordError(E_INVALIDARG);
            return nullptr;
        }
    }
    return LinkNew(element, parent, after, nullptr, 0);
}

// ---- unlinking and deleting ----

bool CWOXTreeListCtrl::Unlink(TreeElement* element) {
    // Without a parent the element is in no list, so there is nothing to take off and the count
    // stays as it is.
    if (!element->parent)
        return false;
    // Lowers the count by one whatever hangs below. For an element with three children a count of
    // 4 becomes 3; if DeleteItem then frees it, the three children are unlinked one by one and the
    // count reaches 0.
    --m_elementCount;
    RemoveNode(element, &element->parent->children.count);
    element->parent = nullptr;
    return true;
}

// Frees element and all its descendants, children before parents. Given the root, it empties the
// tree but keeps the root itself.
void CWOXTreeListCtrl::DeleteSubtree(TreeElement* element) {
    // Depth first, always the current first child; an explicit stack keeps deep trees off the
    // call stack.
    std::vector<TreeElement*> stack{element};
    while (!stack.empty()) {
        TreeElement* top = stack.back();
        // Unlink takes each freed child off its parent's list, so FirstChild moves on by itself.
        // For A with children B and C the order is B, C, A.
        if (TreeElement* child = top->FirstChild()) {
            stack.push_back(child);
            continue;
        }
        stack.pop_back();
        if (top == m_root.get())
            continue;
        // Has to come before the freeing: it edits the parent's list through the element's own
        // links. For a top element that was already unlinked it does nothing.
        Unlink(top);
        CWOXTreeListManager::Instance().FreeTreeElement(top);
    }
}

bool CWOXTreeListCtrl::KeepsKnownSelection(const TreeElement* element) const {
    // Unlinking an unselected element without children takes no selected element out of the
    // tree, and the element lives on. It must not be among the known ones either: clearing the
    // selection would reach it outside the tree (in another control, once put in there).
    if ((element->state & TLIS_SELECTED) || element->FirstChild() || m_knownSelected.size() > 8)
        return false;
    // Compares pointers only and reads no listed element, so it works on a list that is no longer
    // valid too. The size limit above keeps this search short; longer lists are simply given up.
    return std::find(m_knownSelected.begin(), m_knownSelected.end(), element) == m_knownSelected.end();
}

// Common tail of every removal. Drops the pointers the control holds to elements, since any of
// them may just have been unlinked or freed.
void CWOXTreeListCtrl::AfterRemoval(bool notify, bool keepKnownSelected) {
    // The flag can only go down here; a list that was already invalid does not become valid
    // because this removal was harmless.
    m_knownSelectedValid = m_knownSelectedValid && keepKnownSelected;
    ++m_removals; // painting and input stop using the elements they held
    m_hoverElement = nullptr;
    m_firstVisible = m_partlyVisible = m_lastVisible = nullptr;
    m_pressedElement = nullptr;
    m_dropTarget = nullptr;
    InvalidateLayout();
    // The selection list goes out with the notification; nobody to tell, no list to build.
    if (notify && m_notifyMessage > 0 && m_notifyWindow) {
        // Must precede the message, whose parameter points at the m_selectionList filled here.
        RebuildSelectionList();
        Notify(TLCN_ITEMSREMOVED, reinterpret_cast<LPARAM>(&m_selectionList), 0);
    }
}

// Takes the element out of the tree without freeing it; it stays usable for InsertExistingItem or
// DeleteItem. For an element that is already unlinked the result is FALSE, though AfterRemoval
// still runs.
BOOL CWOXTreeListCtrl::RemoveItem(TreeElement* element) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    const bool keepKnown = KeepsKnownSelection(element);
    const bool unlinked = Unlink(element);
    AfterRemoval(true, keepKnown);
    return unlinked;
}

// Same as RemoveItem, but the owner window gets no TLCN_ITEMSREMOVED.
BOOL CWOXTreeListCtrl::RemoveItemQuiet(TreeElement* element) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    const bool keepKnown = KeepsKnownSelection(element);
    const bool unlinked = Unlink(element);
    AfterRemoval(false, keepKnown);
    return unlinked;
}

BOOL CWOXTreeListCtrl::DeleteItem(TreeElement* element) {
    if (!IsValidTreeElement(element) || element == m_root.get()) {
        RecordError(E_POINTER);
        return FALSE;
    }
    // An unlinked element (from RemoveItem) goes with its children; its count went when it
    // was unlinked.
    DeleteSubtree(element);
    AfterRemoval(true);
    return TRUE;
}

BOOL CWOXTreeListCtrl::DeleteAllItems() {
    DeleteSubtree(m_root.get());
    SetScrollPosition(POINT{0, 0}, TRUE);
    AfterRemoval(true);
    // Nothing is left in the tree to be selected.
    m_knownSelected.clear();
    // Set after AfterRemoval, which cannot raise the flag. An empty list that is valid states that
    // nothing is selected, so later selections can be tracked from here.
    m_knownSelectedValid = true;
    return TRUE;
}

// ---- navigation ----

TreeElement* CWOXTreeListCtrl::GetChildItem(TreeElement* element) {
    if (!element) {
        RecordError(E_POINTER);
        return nullptr;
    }
    // Turned into the real root before the validity test, so that TLI_ROOT yields the first
    // top-level element.
    element = Resolve(element);
    if (!IsValidTreeElement(element))
        return nullptr;
    return element->FirstChild();
}

TreeElement* CWOXTreeListCtrl::GetNextSiblingItem(TreeElement* element) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return nullptr;
    }
    return element->NextSibling();
}

TreeElement* CWOXTreeListCtrl::GetPrevSiblingItem(TreeElement* element) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return nullptr;
    }
    return element->PrevSibling();
}

TreeElement* CWOXTreeListCtrl::GetParentItem(TreeElement* element) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return nullptr;
    }
    // The hidden root is not handed out: a top-level element reports no parent, and so does an
    // unlinked one.
    return element->parent == m_root.get() ? nullptr : element->parent;
}

TreeElement* CWOXTreeListCtrl::GetRootItem() {
    return m_root->FirstChild();
}

// The next element in display order (entering expanded elements, or all with enterCollapsed).
TreeElement* CWOXTreeListCtrl::NextInDisplayOrder(TreeElement* element, bool enterCollapsed) const {
    // Goes down first, then to the next sibling, then to the sibling of the nearest ancestor that
    // has one. With A expanded over A1, followed by B, the order is A, A1, B; with A collapsed it
    // is A, B.
    if ((enterCollapsed || (element->state & TLIS_EXPANDED)) && element->FirstChild())
        return element->FirstChild();
    // Only the root or a missing parent ends the climb, so a walk begun inside a branch carries on
    // into what follows that branch.
    for (TreeElement* e = element; e && e != m_root.get(); e = e->parent) {
        if (TreeElement* next = e->NextSibling())
            return next;
    }
    return nullptr;
}

// Visible here means reached through expanded elements and marked TLIS_SHOWN; whether the row is
// scrolled into view plays no part.
TreeElement* CWOXTreeListCtrl::GetNextVisibleItem(TreeElement* element) {
    if (!element) {
        RecordError(E_POINTER);
        return nullptr;
    }
    TreeElement* e;
    if (element == TLI_ROOT) {
        e = m_root->FirstChild();
    } else if (IsValidTreeElement(element)) {
        e = NextInDisplayOrder(element, false);
    } else {
        return nullptr;
    }
    // A hidden element is passed over by itself only: if it is expanded, the walk still enters it
    // and may return one of its children.
    while (e && !(e->state & TLIS_SHOWN))
        e = NextInDisplayOrder(e, false);
    return e;
}

// Mirror of GetNextVisibleItem: the row above is the deepest last element of the previous
// sibling's open branch, or else the parent.
TreeElement* CWOXTreeListCtrl::GetPrevVisibleItem(TreeElement* element) {
    if (!element) {
        RecordError(E_POINTER);
        return nullptr;
    }
    if (element == TLI_ROOT)
        return m_root->FirstChild();
    if (!IsValidTreeElement(element))
        return nullptr;
    TreeElement* e = element;
    do {
        if (TreeElement* prev = e->PrevSibling()) {
            e = prev;
            // If the previous sibling A is expanded with A1 and A2, and A2 is collapsed, this
            // stops at A2, the row directly above.
            while ((e->state & TLIS_EXPANDED) && e->LastChild())
                e = e->LastChild();
        } else {
            e = e->parent == m_root.get() ? nullptr : e->parent;
        }
    } while (e && !(e->state & TLIS_SHOWN));
    return e;
}

// Tells by climbing, without walking the tree, whether NextInDisplayOrder would come to element:
// every ancestor below the root must be expanded. The element's own TLIS_SHOWN bit is not looked
// at.
bool CWOXTreeListCtrl::ReachedInDisplayOrder(const TreeElement* element) const {
    const TreeElement* p = element->parent;
    for (; p && p != m_root.get(); p = p->parent) {
        if (!(p->state & TLIS_EXPANDED))
            return false;
    }
    // The climb from an unlinked element ends at null instead of the root, which gives false.
    return p == m_root.get();
}

TreeElement* CWOXTreeListCtrl::GetFirstSelectedItem() {
    if (m_knownSelectedValid) {
        // One selected element at most: it is the first when the walk reaches it, else there is none.
        TreeElement* only = nullptr;
        int selected = 0;
        for (TreeElement* e : m_knownSelected) {
            // Entries whose bit has been cleared since they were listed are skipped, and an
            // immediate repeat of the same element is not counted twice.
            if ((e->state & TLIS_SELECTED) && e != only) {
                only = e;
                if (++selected > 1)
                    break;
            }
        }
        // With two or more, the list cannot tell which comes first, as it is in order of marking
        // and not of display; the walk below decides.
        if (selected <= 1)
            return only && ReachedInDisplayOrder(only) ? only : nullptr;
    }
    for (TreeElement* e = m_root->FirstChild(); e; e = NextInDisplayOrder(e, false)) {
        if (e->state & TLIS_SELECTED)
            return e;
    }
    return nullptr;
}

TreeElement* CWOXTreeListCtrl::GetNextSelectedItem(TreeElement* element) {
    if (!IsValidTreeElement(element))
        return nullptr;
    // Steps over visible elements only, so a selected element that is hidden or inside a collapsed
    // branch is not returned.
    for (TreeElement* e = GetNextVisibleItem(element); e; e = GetNextVisibleItem(e)) {
        if (e->state & TLIS_SELECTED)
            return e;
    }
    return nullptr;
}

// Dispatches a numeric code to the navigation methods. Codes 5 and 9 ignore element; an unknown
// code gives null without recording an error.
TreeElement* CWOXTreeListCtrl::GetNextItem(TreeElement* element, UINT code) {
    switch (code) {
    case 0:
        RecordError(E_POINTER);
        return nullptr;
    case 1:
        return GetNextSiblingItem(element);
    case 2:
        return GetPrevSiblingItem(element);
    case 3:
        return GetParentItem(element);
    case 4:
        return GetChildItem(element);
    case 5:
        return GetFirstVisibleItem();
    case 6:
        return GetNextVisibleItem(element);
    case 9:
        // Enters collapsed elements too, so it finds a selection that GetFirstSelectedItem cannot
        // reach.
        for (TreeElement* e = m_root->FirstChild(); e; e = NextInDisplayOrder(e, true)) {
            if (e->state & TLIS_SELECTED)
                return e;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// Steps through the tree by links alone, regardless of expansion and visibility. Relations 1, 2
// and 4 make one move; 8 and 16 repeat a move across selected elements.
TreeElement* CWOXTreeListCtrl::GetRelatedItem(TreeElement* element, UINT relation) {
    if (!IsValidTreeElement(element))
        return nullptr;
    switch (relation) {
    case 1:
        return element->NextSibling() ? element->NextSibling() : element->FirstChild();
    case 2:
        return element->FirstChild() ? element->FirstChild() : element->NextSibling();
    case 4: {
        TreeElement* prev = element->PrevSibling();
        if (!prev)
            return nullptr;
        TreeElement* e = prev->FirstChild();
        if (!e)
            return prev;
        // Follows relation 1 to its end. If the previous sibling has children X and Y, and Y has a
        // child Z, the path is X, Y, Z and Z is returned. Children of X are not visited, because X
        // has a next sibling.
        for (TreeElement* n = GetRelatedItem(e, 1); n; n = GetRelatedItem(n, 1))
            e = n;
        return e;
    }
    case 8:
    case 16: {
        // Relation 8 repeats relation 4 and relation 16 repeats relation 2, up to the last element
        // of an unbroken selected run. If the first neighbour is not selected, element itself is
        // returned.
        const UINT step = relation == 8 ? 4 : 2;
        TreeElement* last = element;
        for (TreeElement* n = GetRelatedItem(element, step); n && (n->state & TLIS_SELECTED);
             n = GetRelatedItem(n, step))
            last = n;
        return last;
    }
    default:
        return nullptr;
    }
}

// ---- fields ----

BOOL CWOXTreeListCtrl::GetItemText(std::string* out, TreeElement* element) {
    if (!IsValidTreeElement(element)) {
        // The output is emptied on a bad element so that the caller does not go on with old text.
        if (out)
            out->clear();
        RecordError(E_POINTER);
        return FALSE;
    }
    if (!out) {
        RecordError(E_POINTER);
        return FALSE;
    }
    *out = element->text;
    return TRUE;
}

BOOL CWOXTreeListCtrl::SetItemText(TreeElement* element, const char* text) {
    if (!IsValidTreeElement(element) || !text) {
        RecordError(E_POINTER);
        return FALSE;
    }
    element->SetText(text);
    // The cached width was measured for the old text; it has to go along with the layout.
    element->cachedWidth = -1;
    InvalidateLayout();
    RepaintItemArea();
    return TRUE;
}

ULONG_PTR CWOXTreeListCtrl::GetItemData(TreeElement* element) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        // All bits set signals failure. An element may hold the same value as its data, so the
        // value alone does not prove an error.
        return static_cast<ULONG_PTR>(-1);
    }
    return element->itemData;
}

BOOL CWOXTreeListCtrl::SetItemData(TreeElement* element, ULONG_PTR value) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    element->itemData = value;
    RepaintItemArea();
    return TRUE;
}

BOOL CWOXTreeListCtrl::GetItemImage(TreeElement* element, int* image, int* selectedImage) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    if (image)
        *image = element->image;
    if (selectedImage)
        *selectedImage = element->selectedImage;
    return TRUE;
}

BOOL CWOXTreeListCtrl::SetItemImage(TreeElement* element, int image, int selectedImage) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    element->image = image;
    element->selectedImage = selectedImage;
    element->cachedWidth = -1;
    InvalidateLayout();
    return TRUE;
}

// Fills only the fields named in mask. The element comes in through hItem, which requires
// TVIF_HANDLE.
BOOL CWOXTreeListCtrl::GetItem(TVITEMA* item) {
    TreeElement* e = item ? reinterpret_cast<TreeElement*>(item->hItem) : nullptr;
    if (!item || !(item->mask & TVIF_HANDLE) || !IsValidTreeElement(e)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    if (item->mask & TVIF_CHILDREN)
        item->cChildren = e->ChildCount() > 0 ? 1 : 0;
    if (item->mask & TVIF_IMAGE)
        item->iImage = e->image;
    if (item->mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = e->selectedImage;
    if (item->mask & TVIF_PARAM)
        item->lParam = static_cast<LPARAM>(e->itemData);
    // Hands out the whole state in the control's own TLIS_ bits; stateMask is not consulted.
    if (item->mask & TVIF_STATE)
        item->state = e->state;
    // Sets the caller's pointer to the element's own text and copies nothing, so a buffer supplied
    // by the caller stays unused and the text must not be kept beyond the element.
    if (item->mask & TVIF_TEXT)
        item->pszText = e->text;
    return TRUE;
}

BOOL CWOXTreeListCtrl::SetItem(TVITEMA* item) {
    TreeElement* e = item ? reinterpret_cast<TreeElement*>(item->hItem) : nullptr;
    if (!item || !(item->mask & TVIF_HANDLE) || !IsValidTreeElement(e)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    // Each picture is set with the other one passed back unchanged, so either mask bit works
    // alone.
    if (item->mask & TVIF_IMAGE)
        SetItemImage(e, item->iImage, e->selectedImage);
    if (item->mask & TVIF_SELECTEDIMAGE)
        SetItemImage(e, e->image, item->iSelectedImage);
    if (item->mask & TVIF_PARAM)
        SetItemData(e, static_cast<ULONG_PTR>(item->lParam));
    // Replaces all writable bits at once, since stateMask is not read. To change single bits use
    // ChangeItemState.
    if (item->mask & TVIF_STATE)
        SetItemState(e, item->state);
    if ((item->mask & TVIF_TEXT) && item->pszText)
        SetItemText(e, item->pszText);
    return TRUE;
}

BOOL CWOXTreeListCtrl::ItemHasChildren(TreeElement* element) {
    element = Resolve(element);
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    return element->ChildCount() > 0;
}

// ---- states and selection ----

UINT CWOXTreeListCtrl::SetItemState(TreeElement* element, UINT state) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return 0;
    }
    // Kept to find out which bits really change, and returned to the caller; a result of 0 can
    // therefore be a former state as well as a failure.
    const UINT old = element->state;
    // TLIS_SHOWN from the caller counts only together with TLIS_SETSHOWN; otherwise the old bit is
    // carried over, so that setting some other state does not hide the element by accident.
    if (!(state & TLIS_SETSHOWN))
        state = (state & ~TLIS_SHOWN) | (old & TLIS_SHOWN);
    // Writable bits are replaced, not merged: those missing from state are cleared. All others
    // keep their old value.
    element->state = (state & TLIS_WRITABLE) | (old & ~TLIS_WRITABLE);
    if ((element->state ^ old) & TLIS_SELECTED)
        m_knownSelectedValid = false;
    if ((element->state ^ old) & (TLIS_SELECTED | TLIS_CHECKED | TLIS_UNCHECKED)) {
        element->cachedWidth = -1;
        InvalidateLayout();
    }
    // Showing or expanding changes which rows exist, so both scroll positions are set again from
    // the requested ones. No expansion message is sent on this path, unlike in ExpandElement.
    if ((element->state ^ old) & (TLIS_SHOWN | TLIS_EXPANDED)) {
        InvalidateLayout();
        SetHScroll(m_requested.x, false);
        SetVScroll(m_requested.y, false);
    }
    RepaintItemArea();
    return old;
}

UINT CWOXTreeListCtrl::GetItemState(TreeElement* element) {
    if (!IsValidTreeElement(element))
        return 0;
    return element->state;
}

UINT CWOXTreeListCtrl::ChangeItemState(TreeElement* element, UINT set, UINT clear) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return 0;
    }
    // A bit in both masks ends up cleared. TLIS_SHOWN in either mask takes effect only if the
    // resulting value also contains TLIS_SETSHOWN.
    return SetItemState(element, (element->state | set) & ~clear);
}

// Clears bits in all descendants, collapsed ones included, but not in element itself.
void CWOXTreeListCtrl::ClearBitRecursive(TreeElement* element, UINT bits) {
    // Shortcut for the common case of dropping the whole selection: it costs the number of known
    // elements instead of a walk over the tree. Any other bit in the mask rules it out, as the
    // list knows nothing about those.
    if (bits == TLIS_SELECTED && element == m_root.get() && m_knownSelectedValid) {
        // Every selected element is among the known ones.
        for (TreeElement* e : m_knownSelected)
            e->state &= ~TLIS_SELECTED;
        m_knownSelected.clear();
        return;
    }
    if (bits & TLIS_SELECTED) {
        m_knownSelected.clear();
        // After a pass from the root nothing is selected, so the empty list is exact again. A pass
        // over one branch says nothing about the rest and leaves the list invalid.
        m_knownSelectedValid = element == m_root.get();
    }
    std::vector<TreeElement*> stack{element};
    while (!stack.empty()) {
        TreeElement* e = stack.back();
        stack.pop_back();
        for (TreeElement* c = e->FirstChild(); c; c = c->NextSibling()) {
            c->state &= ~bits;
            if (c->FirstChild())
                stack.push_back(c);
        }
    }
    if (bits & (TLIS_SHOWN | TLIS_EXPANDED))
        InvalidateLayout();
}

BOOL CWOXTreeListCtrl::SelectItemEx(TreeElement* element, bool extend) {
    if (!IsValidTreeElement(element) || element == m_root.get()) {
        RecordError(E_POINTER);
        return FALSE;
    }
    // Extending needs TLS_MULTISELECT; without it the old selection always goes. The clearing also
    // leaves the known list empty and valid, which lets MarkSelected record the new element.
    if (!(extend && (m_style & TLS_MULTISELECT)))
        ClearBitRecursive(m_root.get(), TLIS_SELECTED);
    MarkSelected(element);
    // A selected row may show the other picture.
    if (m_normalImages || m_selectedImages)
        ForgetWidths(nullptr);
    if (!(m_style & TLS_NODRAGOUT))
        RebuildSelectionList();
    RepaintItemArea();
    // Sent even if the element was already selected.
    SendNotify(TLCN_SELCHANGED, 1);
    return TRUE;
}

// Position of element in display order, counted from start's first child as 0. Elements without
// TLIS_SHOWN are counted too; -1 means a bad argument or an element that the walk does not reach.
int CWOXTreeListCtrl::GetDisplayIndex(TreeElement* start, TreeElement* element) {
    start = start ? Resolve(start) : m_root.get();
    if (!IsValidTreeElement(start) || !IsValidTreeElement(element))
        return -1;
    int index = 0;
    for (TreeElement* e = start->FirstChild(); e; e = NextInDisplayOrder(e, false), ++index) {
        if (e == element)
            return index;
    }
    return -1;
}

TreeElement* CWOXTreeListCtrl::GetItemAtIndex(TreeElement* start, int index) {
    if (index < 0) {
        RecordError(E_INVALIDARG);
        return nullptr;
    }
    start = start ? Resolve(start) : m_root.get();
    if (!IsValidTreeElement(start))
        return nullptr;
    // View mode 0 walks into expanded elements, the other modes only along the siblings. With A
    // expanded over A1, followed by B, index 2 is B in mode 0; in the others B is index 1.
    for (TreeElement* e = start->FirstChild(); e;
         e = m_viewMode == 0 ? NextInDisplayOrder(e, false) : e->NextSibling()) {
        if (index-- == 0)
            return e;
    }
    return nullptr;
}

// Adds the elements from one end to the other to the selection, both ends included, and leaves
// what was selected before. Nothing happens if either end is not in display order.
void CWOXTreeListCtrl::SelectRange(TreeElement* from, TreeElement* to) {
    int a = GetDisplayIndex(nullptr, from), b = GetDisplayIndex(nullptr, to);
    if (a < 0 || b < 0)
        return;
    // The walk only runs forward, so the earlier end must come first: ends at indexes 5 and 2 are
    // swapped and, in view mode 0, elements 2 to 5 are marked.
    if (a > b)
        std::swap(from, to);
    // The loop sets the bits directly instead of through MarkSelected, so the known list would
    // miss them.
    m_knownSelectedValid = false;
    for (TreeElement* e = from; e; e = m_viewMode == 0 ? NextInDisplayOrder(e, false) : e->NextSibling()) {
        e->state |= TLIS_SELECTED;
        if (e == to)
            break;
    }
    if (m_normalImages || m_selectedImages)
        ForgetWidths(nullptr);
}

// Counts only what the display walk reaches; a selection inside a collapsed branch is left out.
int CWOXTreeListCtrl::GetSelectedCount() {
    int n = 0;
    for (TreeElement* e = m_root->FirstChild(); e; e = NextInDisplayOrder(e, false)) {
        if (e->state & TLIS_SELECTED)
            ++n;
    }
    return n;
}

// The way to select one element without giving up the known list: the bit and the list entry are
// set together. The early return keeps a selected element from being listed again.
void CWOXTreeListCtrl::MarkSelected(TreeElement* element) {
    if (element->state & TLIS_SELECTED)
        return;
    element->state |= TLIS_SELECTED;
    // An invalid list is not added to, since one entry more would not make it complete.
    if (m_knownSelectedValid)
        m_knownSelected.push_back(element);
}

void CWOXTreeListCtrl::RebuildSelectionList() {
    m_selectionArray.clear();
    TreeElement* only = nullptr;
    int selected = 0;
    if (m_knownSelectedValid) {
        for (TreeElement* e : m_knownSelected)
            if (e->state & TLIS_SELECTED) {
                only = e;
                ++selected;
            }
    }
    if (m_knownSelectedValid && selected <= 1) {
        // One selected element at most: listed when the walk reaches it (its ancestors are
        // expanded), without walking the tree.
        if (only && ReachedInDisplayOrder(only))
            m_selectionArray.push_back(only);
    } else {
        // Several selected elements, or an invalid list, need the walk, which also puts them in
        // display order.
        for (TreeElement* e = GetFirstSelectedItem(); e; e = GetNextSelectedItem(e))
            m_selectionArray.push_back(e);
    }
    m_selectionList = tagsTLCNItemsData{};
    m_selectionList.count = static_cast<INT32>(m_selectionArray.size());
    // Points into m_selectionArray, so the list handed out holds only until the next rebuild.
    m_selectionList.items = m_selectionArray.empty() ? nullptr : m_selectionArray.data();
    // Nonzero as soon as one selected element is movable; the others need not be.
    m_selectionList.extra = std::any_of(m_selectionArray.begin(), m_selectionArray.end(),
                                        [](TreeElement* e) { return (e->state & TLIS_MOVABLE) != 0; });
    m_dropTarget = nullptr;
}

// ---- expanding ----

void CWOXTreeListCtrl::ExpandElement(TreeElement* element, UINT action, bool recursive,
                                     std::vector<TreeElement*>* collected, std::vector<UINT>* actions) {
    // With a collecting list the messages are put off until ExpandEx has finished the whole
    // branch; without one the owner is told at once. Both vectors grow together, so equal indexes
    // belong together.
    auto tell = [&](TreeElement* e, UINT code) {
        if (collected) {
            collected->push_back(e);
            actions->push_back(code);
        } else {
            NotifyElement(code, e, 0, nullptr);
        }
    };
    // Resolved before any recursion, so the whole branch follows the top element instead of each
    // child flipping on its own.
    if (action == TLE_TOGGLE)
        action = (element->state & TLIS_EXPANDED) ? TLE_COLLAPSE : TLE_EXPAND;
    if (action == TLE_EXPAND) {
        // With TLS_CHILDRENONDEMAND an element without children may be expanded as well, which
        // gives the owner the message on which to insert them.
        const bool can = element->ChildCount() > 0 || (m_style & TLS_CHILDRENONDEMAND);
        if (!can)
            return;
        if (!(element->state & TLIS_EXPANDED)) {
            element->state |= TLIS_EXPANDED;
            tell(element, TLCN_ITEMEXPANDED);
        }
        // Runs even if element was already expanded, since branches below may still be closed.
        if (recursive) {
            for (TreeElement* c = element->FirstChild(); c; c = c->NextSibling()) {
                if (c->ChildCount() > 0)
                    ExpandElement(c, TLE_EXPAND, true, collected, actions);
            }
        }
        return;
    }
    if (action == TLE_COLLAPSE) {
        m_knownSelectedValid = false; // selections inside move up
        if (element->state & TLIS_EXPANDED) {
            element->state &= ~TLIS_EXPANDED;
            tell(element, TLCN_ITEMCOLLAPSED);
            if (!collected)
                ClampVerticalAfterCollapse();
        }
        // Children keep their own expansion unless recursive, but are visited; a selection
        // inside moves up.
        for (TreeElement* c = element->FirstChild(); c; c = c->NextSibling()) {
            if (recursive)
                ExpandElement(c, TLE_COLLAPSE, true, collected, actions);
            else {
                // Only their selection is carried up.
                std::vector<TreeElement*> stack{c};
                while (!stack.empty()) {
                    TreeElement* s = stack.back();
                    stack.pop_back();
                    // Clears every selected descendant of c and marks c instead; the step after
                    // the loop passes that on to element. With A over B over C and C selected,
                    // collapsing A moves the mark from C to B and then to A. Several marks merge
                    // into one.
                    for (TreeElement* g = s->FirstChild(); g; g = g->NextSibling()) {
                        stack.push_back(g);
                        if (g->state & TLIS_SELECTED) {
                            g->state &= ~TLIS_SELECTED;
                            c->state |= TLIS_SELECTED;
                        }
                    }
                }
            }
            if (c->state & TLIS_SELECTED) {
                c->state &= ~TLIS_SELECTED;
                element->state |= TLIS_SELECTED;
            }
        }
        return;
    }
    if (action == TLE_COLLAPSERESET) {
        // Deletes the children instead of hiding them, so selections inside are lost and not
        // carried up. The first child is read afresh each time because DeleteItem frees it.
        while (TreeElement* c = element->FirstChild())
            DeleteItem(c);
        RepaintItemArea();
        // Told at once, also in a recursive pass.
        NotifyElement(TLCN_ITEMCOLLAPSED, element, 0, nullptr);
        return;
    }
    RecordError(E_INVALIDARG);
}

void CWOXTreeListCtrl::ClampVerticalAfterCollapse() {
    EnsureLayout();
    const int area = m_itemArea.bottom - m_itemArea.top;
    // Keeps the view from ending below the content. With a content height of 500, an area of 300
    // and a position of 300, 500 < 600 moves it to 200; content shorter than the area gives 0.
    if (m_contentHeight < m_requested.y + area) {
        SetVScroll(std::max(0, m_contentHeight - area), false);
        RepaintItemArea();
    }
}

BOOL CWOXTreeListCtrl::ExpandEx(TreeElement* element, UINT action, BOOL recursive) {
    if (!element) {
        RecordError(E_POINTER);
        return FALSE;
    }
    if (!IsValidTreeElement(element) && element != TLI_ROOT) {
        RecordError(E_POINTER);
        return FALSE;
    }
    if (action != TLE_COLLAPSE && action != TLE_EXPAND && action != TLE_TOGGLE &&
        action != TLE_COLLAPSERESET) {
        RecordError(E_INVALIDARG);
        return FALSE;
    }
    // Done before the work, because a collapse may ask for a fresh layout through
    // ClampVerticalAfterCollapse.
    InvalidateLayout();
    std::vector<TreeElement*> collected;
    std::vector<UINT> actions;
    // Only a recursive call collects its messages; both pointers are null or set together, as
    // ExpandElement expects.
    std::vector<TreeElement*>* c = recursive ? &collected : nullptr;
    std::vector<UINT>* a = recursive ? &actions : nullptr;
    if (element == TLI_ROOT) {
        for (TreeElement* e = m_root->FirstChild(); e;) {
            // Read before the call, so that the walk goes on even if the owner unlinks e when told
            // about it.
            TreeElement* next = e->NextSibling();
            ExpandElement(e, action, recursive, c, a);
            e = next;
        }
    } else {
        ExpandElement(element, action, recursive, c, a);
    }
    for (size_t i = 0; i < collected.size(); ++i) {
        TreeElement* e = collected[i];
        UINT code = actions[i];
        // For a toggle the code comes from the element's state at the time of telling, which takes
        // in a change made by a handler called earlier in this loop.
        if (action == TLE_TOGGLE)
            code = (e->state & TLIS_EXPANDED) ? TLCN_ITEMEXPANDED : TLCN_ITEMCOLLAPSED;
        NotifyElement(code, e, 0, nullptr);
    }
    if (m_normalImages || m_selectedImages)
        ForgetWidths(nullptr); // selections moved up
    RepaintItemArea();
    return TRUE;
}

// ---- sorting ----

void CWOXTreeListCtrl::SortList(TreeElement* parent, const std::vector<TreeElement*>& sorted) {
    // Empties the list before rebuilding it, since an element can be in one place only. sorted
    // must hold exactly the present children: one left out would keep its parent pointer but be in
    // no list. Parents and the element count do not change.
    while (RemoveHead(&parent->children)) {
    }
    for (TreeElement* e : sorted)
        AddTail(&parent->children, e);
}

namespace {

// A label's first eight characters while they are ASCII, lowered, as one big-endian number, so
// that most comparisons of a sort read no element. The order is that of lstrcmpiA: where the
// prefixes cannot decide (a longer common prefix, or a character outside ASCII), the labels
// themselves are compared.
struct SortKey {
    uint64_t prefix = 0;
    uint8_t length = 0; // exact ASCII characters in the prefix
    bool ended = false; // the label ends after them
    TreeElement* element = nullptr;
};

// Packs the label so that comparing two numbers compares the letters from left to right. "Ab"
// gives 0x6162000000000000 with length 2 and ended set.
SortKey MakeSortKey(TreeElement* e) {
    SortKey k;
    k.element = e;
    const auto* p = reinterpret_cast<const unsigned char*>(e->text);
    int n = 0;
    for (; n < 8; ++n) {
        unsigned char c = p[n];
        if (c == 0) {
            k.ended = true;
            break;
        }
        // The key stops before the first character outside ASCII and ended stays false, so
        // CompareSortKeys turns to the full labels if all before it is equal.
        if (c >= 0x80)
            break;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 0x20);
        // The first character goes into the top byte; in any other order the numeric comparison
        // would not follow the text.
        k.prefix |= static_cast<uint64_t>(c) << (8 * (7 - n));
    }
    k.length = static_cast<uint8_t>(n);
    // A label of exactly eight characters leaves the loop without meeting its end. Reading p[8] is
    // within the text, as the eight before it were not the terminator.
    if (n == 8 && p[8] == 0)
        k.ended = true;
    return k;
}

// Returns negative, zero or positive. Only the characters both keys hold exactly are compared as
// numbers.
int CompareSortKeys(const SortKey& a, const SortKey& b) {
    const int m = std::min(a.length, b.length);
    // Keeps the top m bytes: for m = 3 the shift is 40 bits. Zero is handled apart because a shift
    // by 64 is undefined for a 64-bit type.
    const uint64_t mask = m == 0 ? 0 : ~uint64_t{0} << (8 * (8 - m));
    const uint64_t pa = a.prefix & mask, pb = b.prefix & mask;
    if (pa != pb)
        return pa < pb ? -1 : 1;
    // Equal so far: a label that ends here is a prefix of the other, so it comes first.
    const bool aOver = a.ended && a.length == m, bOver = b.ended && b.length == m;
    // "ab" against "abc" has m = 2 and equal prefixes; the first ends there, so it comes first. If
    // neither label ends at m, the labels themselves must decide.
    if (aOver || bOver)
        return aOver && bOver ? 0 : (aOver ? -1 : 1);
    return ::lstrcmpiA(a.element->text, b.element->text);
}

} // namespace

// Sorts the children of element by label, and with recursive each list further down, using a stack
// of its own instead of calling itself.
void CWOXTreeListCtrl::SortRecursive(TreeElement* element, bool ascending, bool recursive) {
    std::vector<TreeElement*> stack{element};
    std::vector<SortKey> keys;
    while (!stack.empty()) {
        TreeElement* e = stack.back();
        stack.pop_back();
        if (e->ChildCount() <= 0)
            continue;
        keys.clear();
        keys.reserve(static_cast<size_t>(e->ChildCount()));
        for (TreeElement* c = e->FirstChild(); c; c = c->NextSibling())
            keys.push_back(MakeSortKey(c));
        // Descending order tests for > 0 and not for "not less", because std::sort needs equal
        // elements to compare false both ways. The sort is not stable: equal labels may change
        // places.
        std::sort(keys.begin(), keys.end(), [ascending](const SortKey& a, const SortKey& b) {
            const int order = CompareSortKeys(a, b);
            return ascending ? order < 0 : order > 0;
        });
        std::vector<TreeElement*> children;
        children.reserve(keys.size());
        for (const SortKey& k : keys)
            children.push_back(k.element);
        SortList(e, children);
        // Pushed in reverse, so that the first child is taken from the stack first.
        if (recursive)
            stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

BOOL CWOXTreeListCtrl::SortChildrenEx(TreeElement* element, BOOL ascending, BOOL recursive, INT_PTR) {
    // Null and TLI_ROOT both mean the top level.
    element = element ? Resolve(element) : m_root.get();
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    SortRecursive(element, ascending != 0, recursive != 0);
    InvalidateLayout();
    return TRUE;
}

// Sorts by a column's value, using compare if given and otherwise the text from
// m_subItemTextCallback. It orders the child lists of element's children; element's own list keeps
// its order.
BOOL CWOXTreeListCtrl::SortChildrenByColumnEx(TreeElement* element, LPARAM columnKey, BOOL ascending,
                                              BOOL recursive, TLCCompareFunc compare) {
    // Without either source there is nothing to compare by; this returns FALSE without recording
    // an error.
    if (!m_subItemTextCallback && !compare)
        return FALSE;
    element = element ? Resolve(element) : m_root.get();
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    char key[32];
    // The text callback takes the column as a decimal string, so a key of 3 is passed as "3".
    std::snprintf(key, sizeof(key), "%ld", static_cast<long>(columnKey));
    std::string textA, textB;
    auto columnText = [&](TreeElement* e, std::string* out) {
        char buffer[1024] = {};
        UINT format = 2048;
        m_subItemTextCallback(e->itemData, buffer, sizeof(buffer), key, &format);
        // Ends the text even if the callback filled the whole buffer, so at most 1023 characters
        // take part in the comparison.
        buffer[sizeof(buffer) - 1] = '\0';
        *out = buffer;
    };
    auto order = [&](TreeElement* a, TreeElement* b) -> int {
        if (!a->itemData || !b->itemData)
            return 0;
        int r;
        if (compare) {
            r = compare(a->itemData, b->itemData, columnKey);
        } else {
            // Both texts are fetched anew for every comparison, so a slow callback makes itself
            // felt in long lists.
            columnText(a, &textA);
            columnText(b, &textB);
            r = ::lstrcmpiA(textA.c_str(), textB.c_str());
        }
        return ascending ? r : -r;
    };
    std::vector<TreeElement*> todo{element};
    while (!todo.empty()) {
        TreeElement* parent = todo.back();
        todo.pop_back();
        for (TreeElement* c = parent->FirstChild(); c; c = c->NextSibling()) {
            if (c->ChildCount() <= 0)
                continue;
            // The first child stands for its list: if it has no data, the list is left as it is,
            // though a recursive pass still goes below it.
            if (c->FirstChild()->itemData) {
                std::vector<TreeElement*> children;
                for (TreeElement* g = c->FirstChild(); g; g = g->NextSibling())
                    children.push_back(g);
                std::sort(children.begin(), children.end(),
                          [&](TreeElement* a, TreeElement* b) { return order(a, b) < 0; });
                SortList(c, children);
            }
            if (recursive)
                todo.push_back(c);
        }
    }
    InvalidateLayout();
    return TRUE;
}

// Counts rows, not elements: neighbours in the walk with the same top edge share one. stop itself
// is not counted, and a null stop counts to the end.
int CWOXTreeListCtrl::CountRows(TreeElement* start, TreeElement* stop) {
    // The count reads itemRect, which has to be up to date.
    EnsureLayout();
    start = start ? Resolve(start) : m_root.get();
    if (!IsValidTreeElement(start))
        return 0;
    const bool enter = m_viewMode == 0 || m_viewMode == 3;
    int rows = 0;
    bool first = true;
    LONG lastTop = 0;
    for (TreeElement* e = start->FirstChild(); e;
         e = enter ? NextInDisplayOrder(e, false) : e->NextSibling()) {
        if (e == stop)
            break;
        if (!(e->state & TLIS_SHOWN))
            continue;
        // Tops of 0, 0, 0, 40, 40 give 2 rows. The first flag is needed because lastTop starts at
        // 0, which may also be the top of the first element.
        if (first || e->itemRect.top != lastTop)
            ++rows;
        first = false;
        lastTop = e->itemRect.top;
    }
    return rows;
}
