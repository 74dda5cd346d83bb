// The tree view ("SysTreeView32"): items in a hierarchy, each with text, item data, a state word
// and its children. Handles are the items themselves, checked against the control's live set,
// so a stale handle is refused instead of followed. The parent hears of selection changes,
// expansion by the person, keys and every deleted item through WM_NOTIFY. Given a state image
// list (TVSIL_STATE), each item shows the image its state word names (TVIS_STATEIMAGEMASK) in a
// slot between its indent and its label.
#include "ctl_internal.h"
#include "win32/strings.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// Stores a tree of heap-allocated items under a hidden root and shows it as a flat list of rows,
// rebuilt by Rows whenever a row number is needed. TreeProc checks handles with Valid, then hands
// the work to helpers such as Insert, Select and DeleteSubtree. Structural changes end in Changed,
// which clamps the scroll position and repaints. Notifications run the parent's code in the middle
// of an operation, and that code may delete items or the whole window. Code that goes on after one
// therefore has to look again at the window, the state and the live set.
struct MovantoTreeItem {
    MovantoTreeItem* parent = nullptr;
    std::vector<MovantoTreeItem*> children;
    std::string text;
    UINT state = 0;
    int image = 0;
    int selectedImage = 0;
    int childrenFlag = 0; // TVIF_CHILDREN as given (1: show a button without children)
    LPARAM param = 0;
};

namespace {

// Owns the items through raw pointers: live holds each inserted item, while root is a plain member
// that is never in live and never shown. The caret and dropHilite are borrowed pointers that
// DeleteSubtree clears when their item goes.
struct TreeState {
    MovantoTreeItem root;
    std::unordered_set<MovantoTreeItem*> live;
    MovantoTreeItem* caret = nullptr;
    MovantoTreeItem* dropHilite = nullptr;
    // Pixels per level. TVM_SETINDENT keeps it at 3 or more.
    int indent = 19;
    // A starting value; MeasureItemHeight replaces it according to the font.
    int itemHeight = 16;
    // Counts rows, not pixels, and is brought back into range by UpdateScroll after the tree or
    // the window changes.
    int top = 0; // index of the first visible row
    bool focused = false;
    HIMAGELIST stateImages = nullptr;
};

// Zero width without a state image list, so the label moves left into the slot's place and HitTest
// can no longer report a state icon.
int StateSlot(const TreeState* st) {
    return st->stateImages ? win32::ctl::kStateImageWidth : 0;
}

TreeState* State(HWND hwnd) {
    return win32::ctl::StateOf<TreeState>(hwnd);
}
DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// Callers may name the top level by null or by TVI_ROOT. Neither is in the live set, so this has
// to be asked before Valid.
bool IsRootHandle(HTREEITEM h) {
    return h == nullptr || h == TVI_ROOT;
}

// Looks the handle up by its address without reading through it, which is what makes a handle to a
// deleted item harmless to test. Null, TVI_ROOT and unknown handles all give null.
MovantoTreeItem* Valid(TreeState* st, HTREEITEM h) {
    return h && st->live.count(h) ? h : nullptr;
}

bool Expanded(const MovantoTreeItem* item) {
    return (item->state & TVIS_EXPANDED) != 0;
}

// True without children if the item was given a positive children flag. A parent can thus announce
// children first and insert them when TVN_ITEMEXPANDING arrives.
bool HasButton(const MovantoTreeItem* item) {
    return !item->children.empty() || item->childrenFlag > 0;
}

// The rows shown: the root's children and, below each expanded item, its own.
void CollectRows(const MovantoTreeItem* item, std::vector<MovantoTreeItem*>& rows) {
    // Depth first with each parent ahead of its children, so the index in rows is the row on
    // screen counted from the top of the whole tree. Items below a collapsed one are skipped, even
    // if they are expanded themselves.
    for (MovantoTreeItem* c : item->children) {
        rows.push_back(c);
        if (Expanded(c))
            CollectRows(c, rows);
    }
}

// Built afresh on each call. The result is a snapshot: after a notification or a change to the
// tree its pointers may no longer be valid.
std::vector<MovantoTreeItem*> Rows(TreeState* st) {
    std::vector<MovantoTreeItem*> rows;
    CollectRows(&st->root, rows);
    return rows;
}

// Gives -1 for an item hidden below a collapsed ancestor, which callers must test before using it
// as an index.
int RowOf(TreeState* st, const MovantoTreeItem* item) {
    std::vector<MovantoTreeItem*> rows = Rows(st);
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int Level(const MovantoTreeItem* item) {
    int level = 0;
    // Only the hidden root has no parent, so the walk stops there: an item at the top level is 0
    // and its child is 1.
    for (const MovantoTreeItem* p = item->parent; p && p->parent; p = p->parent)
        ++level;
    return level;
}

// Counts whole rows only: a client 100 high with rows of 16 gives 6, and the partial seventh is
// left out. It can be 0 in a very small window, so callers that page by it raise it to 1.
int VisibleCount(HWND hwnd, TreeState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return std::max(0, static_cast<int>(rc.bottom) / std::max(1, st->itemHeight));
}

// Where the item's own part begins after its indent: the state image slot, then the label.
int IndentLeft(HWND hwnd, TreeState* st, const MovantoTreeItem* item) {
    // With TVS_LINESATROOT the top level is moved in by one step to leave room for its own lines
    // and buttons. With an indent of 19 a top-level item then begins at 3 + 19 = 22, and its child
    // at 41.
    int level = Level(item);
    if (StyleOf(hwnd) & TVS_LINESATROOT)
        ++level;
    return 3 + level * st->indent;
}
int TextLeft(HWND hwnd, TreeState* st, const MovantoTreeItem* item) {
    return IndentLeft(hwnd, st, item) + StateSlot(st);
}

int TextWidth(HWND hwnd, const std::string& text) {
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    SIZE sz{0, 0};
    GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &sz);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    // The 4 extra pixels are the label's padding; Paint starts the text 2 pixels in. HitTest and
    // TVM_GETITEMRECT use the same width, so the clickable label matches the drawn one.
    return sz.cx + 4;
}

void UpdateScroll(HWND hwnd, TreeState* st) {
    int rows = static_cast<int>(Rows(st).size());
    int page = VisibleCount(hwnd, st);
    // Done before the style check because the top row must be valid even without a bar. With 20
    // rows and a page of 6 the top can be at most 14.
    st->top = std::clamp(st->top, 0, std::max(0, rows - page));
    // The bar shows while there is more than a page of rows, as with WS_VSCROLL.
    if (StyleOf(hwnd) & TVS_NOSCROLL)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range is inclusive, so the last row is rows - 1. Together with the page size this lets
    // the bar's thumb reach 19 - 6 + 1 = 14, the same limit as above.
    si.nMax = std::max(0, rows - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = st->top;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// To be called after anything that alters the rows, their height or the top row: the scroll
// position is corrected first, so the repaint starts from a valid row.
void Changed(HWND hwnd, TreeState* st) {
    UpdateScroll(hwnd, st);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void FillItem(const MovantoTreeItem* item, TVITEMA& tv) {
    tv.hItem = const_cast<MovantoTreeItem*>(item);
    tv.state = item->state;
    tv.lParam = item->param;
    tv.iImage = item->image;
    tv.iSelectedImage = item->selectedImage;
    // Reports whether a button would be shown, not the stored flag, so an item with real children
    // answers 1 even if its flag is 0.
    tv.cChildren = HasButton(item) ? 1 : 0;
    // No text is sent, and the masks set by NotifyTree do not claim any; a parent that needs it
    // asks with TVM_GETITEMA.
    tv.pszText = nullptr;
}

// Fills in the header and sends it synchronously, so a structure on the caller's stack lives long
// enough. Callers pass the header at the start of a larger structure, which the parent reaches by
// casting. With no parent the answer is 0, which the callers read as consent.
LRESULT Notify(HWND hwnd, NMHDR& hdr, UINT code) {
    hdr.hwndFrom = hwnd;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    hdr.code = code;
    HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    return SendMessageA(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, const MovantoTreeItem* oldItem,
                   const MovantoTreeItem* newItem) {
    NMTREEVIEWA nm{};
    nm.action = action;
    nm.itemOld.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    // An absent side stays zeroed and so shows a null handle, though its mask is set.
    if (oldItem)
        FillItem(oldItem, nm.itemOld);
    if (newItem)
        FillItem(newItem, nm.itemNew);
    return Notify(hwnd, nm.hdr, code);
}

// Removes the item and its children from the tree, telling the parent of each (children
// first); the item data is the parent's to release.
void DeleteSubtree(HWND hwnd, TreeState* st, MovantoTreeItem* item) {
    // The vector is asked for its last child each time instead of being iterated, because every
    // call erases its own entry from it. For an item A with children B and C, the parent hears of
    // C, then B, then A.
    while (!item->children.empty())
        DeleteSubtree(hwnd, st, item->children.back());
    // The root is only emptied. It is a member of TreeState and must not be deleted.
    if (item == &st->root)
        return;
    // Sent while the item is still whole and in the live set, so the parent can still read it and
    // release its data.
    NotifyTree(hwnd, TVN_DELETEITEMA, 0, item, nullptr);
    // The caret is dropped without a TVN_SELCHANGED and no neighbour is selected in its place.
    if (st->caret == item)
        st->caret = nullptr;
    if (st->dropHilite == item)
        st->dropHilite = nullptr;
    auto& siblings = item->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    st->live.erase(item);
    delete item;
}

void EnsureVisible(HWND hwnd, TreeState* st, MovantoTreeItem* item) {
    // Opens the ancestors directly, without expansion notifications. This must come before RowOf,
    // which gives -1 for an item below a closed one. The item itself is not opened.
    for (MovantoTreeItem* p = item->parent; p && p != &st->root; p = p->parent)
        p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    int row = RowOf(st, item);
    int page = std::max(1, VisibleCount(hwnd, st));
    if (row >= 0) {
        // Scrolls as little as possible: an item above the view becomes the first row, one below
        // it the last whole row. With top 0 and a page of 6, row 9 gives top 9 - 6 + 1 = 4.
        if (row < st->top)
            st->top = row;
        else if (row >= st->top + page)
            st->top = row - page + 1;
    }
    Changed(hwnd, st);
}

// Moves the caret; the parent may refuse with a non-zero answer to TVN_SELCHANGING.
bool Select(HWND hwnd, TreeState* st, MovantoTreeItem* item, UINT action) {
    if (item == st->caret)
        return true;
    // Null for item is allowed and clears the selection. Selecting the current caret again
    // succeeds above without any notification.
    MovantoTreeItem* old = st->caret;
    if (NotifyTree(hwnd, TVN_SELCHANGINGA, action, old, item))
        return false;
    // The parent's handler may have destroyed the window, and st with it; neither can be touched
    // until this has been checked.
    if (!IsWindow(hwnd) || State(hwnd) != st)
        return false;
    // The handler may also have deleted the old or the new item. Each is looked up in the live set
    // before its state is written, and a vanished new item leaves no caret.
    if (old && st->live.count(old))
        old->state &= ~TVIS_SELECTED;
    st->caret = item && st->live.count(item) ? item : nullptr;
    if (st->caret) {
        st->caret->state |= TVIS_SELECTED;
        // Selecting an item inside a closed branch opens the branch.
        EnsureVisible(hwnd, st, st->caret);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sent last, when the caret and the state bits already agree, so a handler that queries the
    // control sees the finished change.
    NotifyTree(hwnd, TVN_SELCHANGEDA, action, old && st->live.count(old) ? old : nullptr, st->caret);
    return true;
}

// Expansion asked for by the person: the parent hears of it and may refuse.
void UserExpand(HWND hwnd, TreeState* st, MovantoTreeItem* item, UINT code) {
    if (!HasButton(item))
        return;
    // Settles toggle into a definite direction, so the parent is told expand or collapse. A
    // request that changes nothing ends here without a notification.
    bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !Expanded(item));
    if (expand == Expanded(item))
        return;
    UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    if (NotifyTree(hwnd, TVN_ITEMEXPANDINGA, action, nullptr, item))
        return;
    // The handler may have filled in children, but it may equally have deleted the item or the
    // window.
    if (!IsWindow(hwnd) || !st->live.count(item))
        return;
    if (expand)
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        item->state &= ~TVIS_EXPANDED;
    Changed(hwnd, st);
    NotifyTree(hwnd, TVN_ITEMEXPANDEDA, action, nullptr, item);
}

// Expansion asked for by the program through TVM_EXPAND. Unlike UserExpand it sends no expansion
// notifications and does not require a button; it succeeds even if the item was already in the
// wanted state.
bool Expand(HWND hwnd, TreeState* st, MovantoTreeItem* item, UINT code) {
    bool expand;
    // Only the two low bits choose the action; further flags in the code are ignored.
    switch (code & 0x3u) {
    case TVE_EXPAND:
        expand = true;
        break;
    case TVE_COLLAPSE:
        expand = false;
        break;
    case TVE_TOGGLE:
        expand = !Expanded(item);
        break;
    default:
        return false;
    }
    if (expand)
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        item->state &= ~TVIS_EXPANDED;
    // A caret inside a collapsed item moves up to it.
    if (!expand && st->caret) {
        // Walks up from the caret to see whether it lies below the item. The item's expanded bit
        // is already cleared, and Select opens only the ancestors of its target, so the item stays
        // closed.
        for (MovantoTreeItem* p = st->caret->parent; p && p != &st->root; p = p->parent)
            if (p == item) {
                Select(hwnd, st, item, TVC_UNKNOWN);
                // Select has changed the caret and run the parent's code, so the walk must not
                // continue from p.
                break;
            }
    }
    Changed(hwnd, st);
    return true;
}

void CopyText(const std::string& text, TVITEMA& tv) {
    if (!tv.pszText || tv.cchTextMax <= 0)
        return;
    // Leaves room for the terminator: "Folder" into a buffer of 4 becomes "Fol". The result is
    // terminated even when it is cut short.
    size_t n = std::min(text.size(), static_cast<size_t>(tv.cchTextMax - 1));
    std::copy_n(text.data(), n, tv.pszText);
    tv.pszText[n] = '\0';
}

// Shared by insertion and TVM_SETITEMA: only fields named in the mask are taken, the rest keep
// their values. The text is copied, so the caller's buffer need not outlive the call.
// LPSTR_TEXTCALLBACKA is a marker and not a readable pointer, so it must not reach the string.
void ApplyItem(MovantoTreeItem* item, const TVITEMA& tv) {
    if ((tv.mask & TVIF_TEXT) && tv.pszText && tv.pszText != LPSTR_TEXTCALLBACKA)
        item->text = tv.pszText;
    if (tv.mask & TVIF_PARAM)
        item->param = tv.lParam;
    if (tv.mask & TVIF_IMAGE)
        item->image = tv.iImage;
    if (tv.mask & TVIF_SELECTEDIMAGE)
        item->selectedImage = tv.iSelectedImage;
    if (tv.mask & TVIF_CHILDREN)
        item->childrenFlag = tv.cChildren;
    if (tv.mask & TVIF_STATE) {
        // The selection belongs to the caret; it is not set through the state word.
        UINT mask = tv.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
        // Replaces just the masked bits: a state of 0x22 with mask 0x20 and a new value of 0
        // becomes 0x02.
        item->state = (item->state & ~mask) | (tv.state & mask);
    }
}

// Ignores case and gives a strict order, as the standard sorting functions require; equal texts
// count as neither less nor greater.
bool TextLess(const MovantoTreeItem* a, const MovantoTreeItem* b) {
    return lstrcmpiA(a->text.c_str(), b->text.c_str()) < 0;
}

MovantoTreeItem* Insert(HWND hwnd, TreeState* st, const TVINSERTSTRUCTA* is) {
    if (!is)
        return nullptr;
    MovantoTreeItem* parent = &st->root;
    // An unknown parent handle refuses the insertion instead of falling back to the top level.
    if (!IsRootHandle(is->hParent)) {
        parent = Valid(st, is->hParent);
        if (!parent)
            return nullptr;
    }
    // Held by a unique_ptr until its place is known. The fields are applied first because the
    // sorted insertion below compares the new item's text.
    auto item = std::make_unique<MovantoTreeItem>();
    item->parent = parent;
    ApplyItem(item.get(), is->item);
    auto& siblings = parent->children;
    auto where = siblings.end();
    // The special values are compared before the search. TVI_SORT finds its place by binary
    // search, which relies on the siblings being sorted already; an equal text goes after those
    // present, so "Cherry" is placed behind "cherry".
    if (is->hInsertAfter == TVI_FIRST) {
        where = siblings.begin();
    } else if (is->hInsertAfter == TVI_SORT) {
        where = std::upper_bound(siblings.begin(), siblings.end(), item.get(), TextLess);
    } else if (is->hInsertAfter != TVI_LAST && is->hInsertAfter != nullptr) {
        // Compared by address only, so a stale handle or one from another branch is not followed;
        // the item is then appended at the end.
        auto after = std::find(siblings.begin(), siblings.end(), is->hInsertAfter);
        if (after != siblings.end())
            where = after + 1;
    }
    MovantoTreeItem* raw = item.release();
    siblings.insert(where, raw);
    // From here on the handle is accepted by Valid, and the control is responsible for freeing the
    // item.
    st->live.insert(raw);
    Changed(hwnd, st);
    return raw;
}

MovantoTreeItem* NextItem(HWND hwnd, TreeState* st, UINT code, HTREEITEM h) {
    // Finds the item in its parent's list and steps by delta, giving null past either end.
    // Top-level items work the same way because their parent is the hidden root.
    auto sibling = [](MovantoTreeItem* item, int delta) -> MovantoTreeItem* {
        auto& s = item->parent->children;
        auto it = std::find(s.begin(), s.end(), item);
        long i = static_cast<long>(it - s.begin()) + delta;
        return i >= 0 && i < static_cast<long>(s.size()) ? s[static_cast<size_t>(i)] : nullptr;
    };
    // These codes ignore the handle, so they are answered before it is checked.
    switch (code) {
    case TVGN_ROOT:
        return st->root.children.empty() ? nullptr : st->root.children.front();
    case TVGN_CARET:
        return st->caret;
    case TVGN_DROPHILITE:
        return st->dropHilite;
    case TVGN_FIRSTVISIBLE: {
        std::vector<MovantoTreeItem*> rows = Rows(st);
        return st->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(st->top)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
        std::vector<MovantoTreeItem*> rows = Rows(st);
        // The last row of the whole expanded tree, which may lie far below the window's edge.
        return rows.empty() ? nullptr : rows.back();
    }
    default:
        break;
    }
    // The root handle is not in the live set, so asking for its first child has to be handled
    // before Valid refuses it.
    if (IsRootHandle(h) && code == TVGN_CHILD)
        return st->root.children.empty() ? nullptr : st->root.children.front();
    MovantoTreeItem* item = Valid(st, h);
    if (!item)
        return nullptr;
    switch (code) {
    case TVGN_NEXT:
        return sibling(item, 1);
    case TVGN_PREVIOUS:
        return sibling(item, -1);
    case TVGN_PARENT:
        // The hidden root is never handed out: a top-level item reports no parent.
        return item->parent == &st->root ? nullptr : item->parent;
    case TVGN_CHILD:
        return item->children.empty() ? nullptr : item->children.front();
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        // Steps through the displayed rows across levels, whether or not they are scrolled into
        // view. An item below a closed one has no row and gives null.
        std::vector<MovantoTreeItem*> rows = Rows(st);
        auto it = std::find(rows.begin(), rows.end(), item);
        if (it == rows.end())
            return nullptr;
        if (code == TVGN_NEXTVISIBLE)
            return it + 1 == rows.end() ? nullptr : *(it + 1);
        return it == rows.begin() ? nullptr : *(it - 1);
    }
    default:
        (void)hwnd;
        return nullptr;
    }
}

// Returns a single zone for a point inside the window, or a mix of outside flags with no item. The
// zones are tested from right to left: label, state image, button, indent.
UINT HitTest(HWND hwnd, TreeState* st, POINT pt, MovantoTreeItem** out) {
    *out = nullptr;
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT flags = 0;
    if (pt.x < 0)
        flags |= TVHT_TOLEFT;
    if (pt.x >= rc.right)
        flags |= TVHT_TORIGHT;
    if (pt.y < 0)
        flags |= TVHT_ABOVE;
    if (pt.y >= rc.bottom)
        flags |= TVHT_BELOW;
    if (flags)
        return flags;
    std::vector<MovantoTreeItem*> rows = Rows(st);
    // Integer division turns the height into a row below the top one: with top 4 and rows of 16, y
    // = 40 is row 4 + 2 = 6.
    int row = st->top + pt.y / std::max(1, st->itemHeight);
    if (row >= static_cast<int>(rows.size()))
        return TVHT_NOWHERE;
    MovantoTreeItem* item = rows[static_cast<size_t>(row)];
    *out = item;
    int left = TextLeft(hwnd, st, item);
    if (pt.x >= left) {
        int width = TextWidth(hwnd, item->text);
        return pt.x < left + width ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
    }
    left = IndentLeft(hwnd, st, item);
    // Reached only for points left of the label, so this is exactly the state image's slot;
    // without a list the slot has no width and the test cannot succeed.
    if (pt.x >= left)
        return TVHT_ONITEMSTATEICON;
    // The button owns the whole indent step before the item, not just the drawn box. For a
    // top-level item that begins at 22 this is x from 3 to 21.
    if ((StyleOf(hwnd) & TVS_HASBUTTONS) && HasButton(item) && pt.x >= left - st->indent)
        return TVHT_ONITEMBUTTON;
    return TVHT_ONITEMINDENT;
}

void SortChildren(MovantoTreeItem* item, bool recurse, const TVSORTCB* cb) {
    auto& c = item->children;
    // The comparison gets the item data of the two items, not their handles, together with the
    // caller's own value. The sort is stable, so items that compare equal keep their order.
    if (cb && cb->lpfnCompare)
        std::stable_sort(c.begin(), c.end(), [cb](const MovantoTreeItem* a, const MovantoTreeItem* b) {
            return cb->lpfnCompare(a->param, b->param, cb->lParam) < 0;
        });
    else
        std::stable_sort(c.begin(), c.end(), TextLess);
    // Descends into every level, closed branches included.
    if (recurse)
        for (MovantoTreeItem* child : c)
            SortChildren(child, true, cb);
}

void Paint(HWND hwnd, TreeState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLOREDIT, COLOR_WINDOW));
    HGDIOBJ oldFont = win32::ctl::SelectControlFont(hwnd, hdc);
    SetBkMode(hdc, TRANSPARENT);
    const DWORD style = StyleOf(hwnd);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    std::vector<MovantoTreeItem*> rows = Rows(st);
    HPEN linePen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    HGDIOBJ oldPen = SelectObject(hdc, linePen);
    // Starts at the top row and stops at the first one wholly below the window, so a partly
    // visible last row is still drawn.
    for (int r = st->top; r < static_cast<int>(rows.size()); ++r) {
        int y = (r - st->top) * st->itemHeight;
        if (y >= rc.bottom)
            break;
        MovantoTreeItem* item = rows[static_cast<size_t>(r)];
        int left = IndentLeft(hwnd, st, item);
        int mid = y + st->itemHeight / 2;
        if (st->stateImages) {
            RECT slot{left, y, left + StateSlot(st), y + st->itemHeight};
            // The image number sits in bits 12 to 15 of the state word: 0x2000 gives 2.
            win32::ctl::DrawStateImage(hdc, st->stateImages, static_cast<int>((item->state & TVIS_STATEIMAGEMASK) >> 12),
                                       slot, enabled);
        }
        // Without TVS_LINESATROOT a top-level item begins at 3, and 3 - 9 is negative, so no line
        // is drawn for it.
        if ((style & TVS_HASLINES) && left - st->indent / 2 > 0) {
            MoveToEx(hdc, left - st->indent / 2, mid, nullptr);
            LineTo(hdc, left - 2, mid);
        }
        if ((style & TVS_HASBUTTONS) && HasButton(item) && left - st->indent >= 0) {
            // Centres a box of 9 pixels in the indent step: an item that begins at 22 has cx = 12
            // and a box from 8 to 17. The line is drawn earlier so that the box covers it.
            int cx = left - st->indent / 2 - 1;
            RECT box{cx - 4, mid - 4, cx + 5, mid + 5};
            FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(hdc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
            HGDIOBJ p = SelectObject(hdc, GetStockObject(BLACK_PEN));
            MoveToEx(hdc, cx - 2, mid, nullptr);
            LineTo(hdc, cx + 3, mid);
            // The horizontal stroke alone is a minus; the vertical one makes it a plus for a
            // closed item.
            if (!Expanded(item)) {
                MoveToEx(hdc, cx, mid - 2, nullptr);
                LineTo(hdc, cx, mid + 3);
            }
            SelectObject(hdc, p);
        }
        left = TextLeft(hwnd, st, item);
        int width = TextWidth(hwnd, item->text);
        // TVS_FULLROWSELECT widens only the drawn highlight; HitTest still separates the label
        // from the space to its right.
        RECT text{left, y, (style & TVS_FULLROWSELECT) ? rc.right : left + width, y + st->itemHeight};
        bool selected = item == st->caret || item == st->dropHilite;
        COLORREF colour = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        // A drop target is highlighted with or without focus. The caret needs the focus, or
        // TVS_SHOWSELALWAYS for the grey form, and otherwise looks like any other row.
        if (selected && (st->focused || item == st->dropHilite)) {
            FillRect(hdc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
            colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
        } else if (selected && (style & TVS_SHOWSELALWAYS)) {
            FillRect(hdc, &text, GetSysColorBrush(COLOR_BTNFACE));
        }
        SetTextColor(hdc, colour);
        RECT inner = text;
        inner.left += 2;
        DrawTextA(hdc, item->text.c_str(), static_cast<int>(item->text.size()), &inner,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (selected && st->focused)
            DrawFocusRect(hdc, &text);
    }
    // The pen has to be deselected before it can be deleted.
    SelectObject(hdc, oldPen);
    DeleteObject(linePen);
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// Rows are 3 pixels taller than the font but at least 16: a font height of 13 gives 16, one of 20
// gives 23. If the metrics cannot be read the previous height stays. Callers must follow with
// Changed once rows exist, since the page size depends on the height.
void MeasureItemHeight(HWND hwnd, TreeState* st) {
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    TEXTMETRICA tm{};
    if (GetTextMetricsA(hdc, &tm))
        st->itemHeight = std::max(16, static_cast<int>(tm.tmHeight) + 3);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
}

void KeyDown(HWND hwnd, TreeState* st, WPARAM vk) {
    NMTVKEYDOWN nk{};
    nk.wVKey = static_cast<WORD>(vk);
    // The parent hears of the key before it is acted on, and its answer is not used. The rows are
    // collected afterwards because the handler may have changed the tree.
    Notify(hwnd, nk.hdr, TVN_KEYDOWN);
    if (!IsWindow(hwnd))
        return;
    std::vector<MovantoTreeItem*> rows = Rows(st);
    if (rows.empty())
        return;
    int row = st->caret ? RowOf(st, st->caret) : -1;
    // One row less than the view, so a page move keeps one row in sight for orientation.
    int page = std::max(1, VisibleCount(hwnd, st) - 1);
    int last = static_cast<int>(rows.size()) - 1;
    int target = row;
    // Without a caret row is -1. The target is checked against the rows again before it is used as
    // an index.
    if (win32::ctl::KeyedRow(vk, row, last, page, &target)) {
        if (target >= 0 && target <= last)
            Select(hwnd, st, rows[static_cast<size_t>(target)], TVC_BYKEYBOARD);
        return;
    }
    switch (vk) {
    case VK_LEFT:
        if (!st->caret)
            return;
        // Left closes an open item first; on a closed or childless one it moves to the parent, and
        // stops at the top level because the root cannot be selected.
        if (Expanded(st->caret) && HasButton(st->caret))
            UserExpand(hwnd, st, st->caret, TVE_COLLAPSE);
        else if (st->caret->parent != &st->root)
            Select(hwnd, st, st->caret->parent, TVC_BYKEYBOARD);
        return;
    case VK_RIGHT:
        if (!st->caret)
            return;
        // The counterpart of Left: the first press opens the item, the next one enters it.
        if (!Expanded(st->caret))
            UserExpand(hwnd, st, st->caret, TVE_EXPAND);
        else if (!st->caret->children.empty())
            Select(hwnd, st, st->caret->children.front(), TVC_BYKEYBOARD);
        return;
    case VK_ADD:
        if (st->caret)
            UserExpand(hwnd, st, st->caret, TVE_EXPAND);
        return;
    case VK_SUBTRACT:
        if (st->caret)
            UserExpand(hwnd, st, st->caret, TVE_COLLAPSE);
        return;
    case VK_RETURN: {
        NMHDR hdr{};
        Notify(hwnd, hdr, NM_RETURN);
        return;
    }
    default:
        return;
    }
}

void Scroll(HWND hwnd, TreeState* st, int code) {
    int top = st->top;
    // The row count and page go in and a new top comes out; a false answer leaves the view
    // untouched.
    if (!win32::ctl::ScrolledTopRow(hwnd, code, top, VisibleCount(hwnd, st),
                                    static_cast<int>(Rows(st).size()), &top))
        return;
    st->top = top;
    Changed(hwnd, st);
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Fetched anew for each message, and null before WM_NCCREATE and after WM_NCDESTROY.
    TreeState* st = State(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new TreeState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        MeasureItemHeight(hwnd, st);
        return 0;
    case WM_DESTROY:
        // Done while the window still exists, so the parent gets its TVN_DELETEITEM for each item
        // and can release the item data.
        DeleteSubtree(hwnd, st, &st->root);
        return 0;
    case WM_NCDESTROY:
        // Frees whatever is still in the live set, without notifications. After a normal
        // WM_DESTROY it holds only items added since.
        for (MovantoTreeItem* item : st->live)
            delete item;
        delete st;
        win32::ctl::SetState<TreeState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
        DefWindowProcA(hwnd, msg, wParam, lParam);
        // Row height follows the font, so it is measured before Changed works out the page size.
        MeasureItemHeight(hwnd, st);
        Changed(hwnd, st);
        return 0;
    case WM_SIZE:
        UpdateScroll(hwnd, st);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so no separate erase is needed.
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        st->focused = msg == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        NMHDR hdr{};
        Notify(hwnd, hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Focus handlers run inside this call and may destroy the control.
        SetFocus(hwnd);
        if (!IsWindow(hwnd))
            return 0;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MovantoTreeItem* item = nullptr;
        UINT where = HitTest(hwnd, st, pt, &item);
        // A click on the button only toggles: the selection stays and no NM_CLICK is sent.
        if (item && where == TVHT_ONITEMBUTTON) {
            UserExpand(hwnd, st, item, TVE_TOGGLE);
            return 0;
        }
        // TVHT_ONITEM includes the state image, so a click there selects too, as does one on the
        // indent or to the right of the label.
        if (item && (where & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)))
            Select(hwnd, st, item, TVC_BYMOUSE);
        if (!IsWindow(hwnd))
            return 0;
        NMHDR hdr{};
        Notify(hwnd, hdr, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK);
        // The item was found before two rounds of notifications, so it is looked up in the live
        // set again before it is toggled.
        if (msg == WM_LBUTTONDBLCLK && IsWindow(hwnd) && item && st->live.count(item))
            UserExpand(hwnd, st, item, TVE_TOGGLE);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        NMHDR hdr{};
        Notify(hwnd, hdr, NM_RCLICK);
        return 0;
    }
    case WM_KEYDOWN:
        KeyDown(hwnd, st, wParam);
        return 0;
    case WM_VSCROLL:
        Scroll(hwnd, st, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        // Three rows for each full notch: a delta of 120 moves the top up by 3, and -240 moves it
        // down by 6. Changed clamps the result, so overshooting is allowed here.
        st->top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        Changed(hwnd, st);
        return 0;
    case TVM_INSERTITEMA:
        return reinterpret_cast<LRESULT>(Insert(hwnd, st, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam)));
    case TVM_DELETEITEM: {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
        // Null or TVI_ROOT empties the whole tree.
        MovantoTreeItem* item = IsRootHandle(h) ? &st->root : Valid(st, h);
        if (!item)
            return FALSE;
        DeleteSubtree(hwnd, st, item);
        // The delete notifications may have destroyed the window, in which case st is gone.
        if (IsWindow(hwnd) && State(hwnd) == st)
            Changed(hwnd, st);
        return TRUE;
    }
    case TVM_EXPAND: {
        MovantoTreeItem* item = Valid(st, reinterpret_cast<HTREEITEM>(lParam));
        return item ? Expand(hwnd, st, item, static_cast<UINT>(wParam)) : FALSE;
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        // The caller puts the handle in the first bytes of the rectangle that receives the answer,
        // so it must be read before anything is written there.
        MovantoTreeItem* item = Valid(st, *reinterpret_cast<HTREEITEM*>(r));
        if (!item)
            return FALSE;
        int row = RowOf(st, item);
        if (row < 0)
            return FALSE;
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Negative for a row scrolled off above the view; only items hidden below a closed one are
        // refused.
        int y = (row - st->top) * st->itemHeight;
        if (wParam) {
            // A non-zero wParam asks for the label alone, otherwise the answer is the full row.
            int left = TextLeft(hwnd, st, item);
            *r = RECT{left, y, left + TextWidth(hwnd, item->text), y + st->itemHeight};
        } else {
            *r = RECT{0, y, rc.right, y + st->itemHeight};
        }
        return TRUE;
    }
    case TVM_GETCOUNT:
        // Counts items in closed branches as well, but not the hidden root.
        return static_cast<LRESULT>(st->live.size());
    case TVM_GETINDENT:
        return st->indent;
    case TVM_SETINDENT:
        st->indent = std::max(static_cast<int>(wParam), 3);
        Changed(hwnd, st);
        return 0;
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            NextItem(hwnd, st, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
        MovantoTreeItem* item = Valid(st, h);
        // A null handle is a valid request to clear the caret or the drop target; a non-null one
        // that is not live is refused.
        if (h && !item)
            return FALSE;
        switch (wParam) {
        case TVGN_CARET:
            return Select(hwnd, st, item, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            st->dropHilite = item;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (item) {
                EnsureVisible(hwnd, st, item);
                // EnsureVisible has opened the ancestors, so the item has a row. Changed may still
                // pull the top back: with 20 rows and a page of 6, row 17 ends up with top 14.
                st->top = std::max(0, RowOf(st, item));
                Changed(hwnd, st);
            }
            return TRUE;
        default:
            return FALSE;
        }
    }
    case TVM_GETITEMA: {
        auto* tv = reinterpret_cast<TVITEMA*>(lParam);
        MovantoTreeItem* item = tv ? Valid(st, tv->hItem) : nullptr;
        if (!item)
            return FALSE;
        if (tv->mask & TVIF_TEXT)
            CopyText(item->text, *tv);
        if (tv->mask & TVIF_PARAM)
            tv->lParam = item->param;
        // A zero mask is taken to mean all bits, so callers that leave it unset get the complete
        // state word.
        if (tv->mask & TVIF_STATE)
            tv->state = item->state & (tv->stateMask ? tv->stateMask : 0xFFFFFFFFu);
        if (tv->mask & TVIF_IMAGE)
            tv->iImage = item->image;
        if (tv->mask & TVIF_SELECTEDIMAGE)
            tv->iSelectedImage = item->selectedImage;
        if (tv->mask & TVIF_CHILDREN)
            tv->cChildren = HasButton(item) ? 1 : 0;
        return TRUE;
    }
    case TVM_SETITEMA: {
        auto* tv = reinterpret_cast<const TVITEMA*>(lParam);
        MovantoTreeItem* item = tv ? Valid(st, tv->hItem) : nullptr;
        if (!item)
            return FALSE;
        ApplyItem(item, *tv);
        // The text, the state or the button may have changed, and with TVIS_EXPANDED the number of
        // rows too.
        Changed(hwnd, st);
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        MovantoTreeItem* item = Valid(st, reinterpret_cast<HTREEITEM>(wParam));
        return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETVISIBLECOUNT:
        return VisibleCount(hwnd, st);
    case TVM_HITTEST: {
        auto* ht = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!ht)
            return 0;
        MovantoTreeItem* item = nullptr;
        // Fills both fields of the caller's structure; the item is null when the point is outside
        // the window or below the last row.
        ht->flags = HitTest(hwnd, st, ht->pt, &item);
        ht->hItem = item;
        return reinterpret_cast<LRESULT>(item);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
        const TVSORTCB* cb = nullptr;
        HTREEITEM h;
        if (msg == TVM_SORTCHILDRENCB) {
            cb = reinterpret_cast<const TVSORTCB*>(lParam);
            if (!cb)
                return FALSE;
            h = cb->hParent;
        } else {
            h = reinterpret_cast<HTREEITEM>(lParam);
        }
        MovantoTreeItem* item = IsRootHandle(h) ? &st->root : Valid(st, h);
        if (!item)
            return FALSE;
        // Only the plain text sort can recurse; a sort with a callback stays at one level.
        SortChildren(item, msg == TVM_SORTCHILDREN && wParam != 0, cb);
        Changed(hwnd, st);
        return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
        MovantoTreeItem* item = Valid(st, reinterpret_cast<HTREEITEM>(lParam));
        if (!item)
            return FALSE;
        EnsureVisible(hwnd, st, item);
        return TRUE;
    }
    case TVM_GETITEMHEIGHT:
        return st->itemHeight;
    // Only the state image list is kept; items draw no normal images.
    case TVM_SETIMAGELIST: {
        if (wParam != TVSIL_STATE)
            return 0;
        // The previous list is returned and never destroyed here, so its release is left to the
        // caller.
        HIMAGELIST old = st->stateImages;
        st->stateImages = reinterpret_cast<HIMAGELIST>(lParam);
        Changed(hwnd, st);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
        return wParam == TVSIL_STATE ? reinterpret_cast<LRESULT>(st->stateImages) : 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

// Must run before a tree is created. CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, on
// which opening by double click depends; the extra bytes hold one pointer for each window.
void RegisterTreeViewClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = TreeProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_TREEVIEWA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
