// Layout, geometry and scrolling of the control: part rectangles, the layout passes of the
// three view modes, clamped and snapped scroll positions, smooth scrolling, line and page
// steps, hit testing, and the paint pass that finds the visible elements.
#include "WOXTreeListCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

} // namespace

// Only marks the layout stale; m_rows and the element rectangles keep their old contents until
// LayoutPass runs again. Code that reads either one therefore calls EnsureLayout first.
void CWOXTreeListCtrl::InvalidateLayout() {
    m_layoutValid = false;
    m_contentWidth = m_contentHeight = -1;
}

// Brings layout, scroll position and scroll bars up to date, in that order, since each step uses
// the result of the one before. SetHScroll and SetVScroll call back into this method, and
// m_inLayout makes those inner calls return at once instead of recursing.
void CWOXTreeListCtrl::EnsureLayout() {
    if (m_inLayout || (m_layoutValid && m_scrollBarsValid))
        return;
    m_inLayout = true;
    if (!m_layoutValid) {
        LayoutPass();
        // Set before the scroll calls, so that an InvalidateLayout raised while they run is not
        // overwritten and the next call lays out again.
        m_layoutValid = true;
        // Fits the wanted position to the new content size. If the content shrank to 300 in an
        // area of 200, a requested 500 becomes 100. Passing false moves m_applied along at once,
        // without smooth scrolling.
        SetHScroll(m_requested.x, false);
        SetVScroll(m_requested.y, false);
        m_scrollBarsValid = false;
    }
    if (!m_scrollBarsValid) {
        UpdateScrollBars();
        m_scrollBarsValid = true;
    }
    m_inLayout = false;
}

// Creates the measuring DC on first use and keeps it. The font is selected only at that moment, so
// a changed m_font has no effect on measuring until m_measureDC is null again. Without a DC the
// width is 0.
int CWOXTreeListCtrl::TextWidth(const char* text) {
    if (!m_measureDC) {
        m_measureDC = ::CreateCompatibleDC(nullptr);
        if (!m_measureDC)
            return 0;
        m_measureOldFont = ::SelectObject(m_measureDC, m_font ? static_cast<HGDIOBJ>(m_font)
                                                              : ::GetStockObject(DEFAULT_GUI_FONT));
    }
    SIZE size{};
    ::GetTextExtentPoint32A(m_measureDC, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
}

// Binary search for the first row whose bottom is at or below contentY, or m_rows.size() if there
// is none. It relies on bottoms ascending, which LayoutPass ensures by starting each row at the
// bottom of the previous one. With rows 20 high, contentY 40 gives index 1 (20 to 40), because a
// row ending exactly there still counts.
size_t CWOXTreeListCtrl::FirstRowReaching(int contentY) const {
    return static_cast<size_t>(
        std::lower_bound(m_rows.begin(), m_rows.end(), contentY,
                         [](const TreeElement* e, int y) { return e->itemRect.bottom < y; }) -
        m_rows.begin());
}

// Null asks for the general row height of the current view mode and skips the per-element
// measuring. Every path returns at least 1, so callers may divide by the result.
int CWOXTreeListCtrl::RowHeight(TreeElement* element) {
    if ((m_style & TLS_VARIABLEHEIGHT) && IsValidTreeElement(element)) {
        if (element->cachedHeight > 0)
            return element->cachedHeight;
        tagsTLCNMeasureData record;
        record.element = element;
        // An answer counts only if the notification returns 0 and the height is positive; it is
        // then cached and not asked for again until cachedHeight is reset. The fallback below is
        // not cached, so the question is repeated at the next layout.
        if (SendNotify(TLCN_MEASUREITEM, reinterpret_cast<LPARAM>(&record)) == 0 && record.height > 0) {
            element->cachedWidth = record.width;
            element->cachedHeight = record.height;
            return record.height;
        }
        return std::max(1, m_itemHeight > 0 ? m_itemHeight : m_fontHeight + 3);
    }
    // An m_itemHeight of -1 derives the height from the font: a font height of 13 gives 16. With
    // TLS_SYSTEMLOOK a cell height of 20 would raise that to 20.
    auto treeRow = [&] {
        int h = m_itemHeight != -1 ? m_itemHeight : m_fontHeight + 3;
        if (m_style & TLS_SYSTEMLOOK)
            h = std::max(h, m_cellHeight);
        return std::max(1, h);
    };
    switch (m_viewMode) {
    case 0:
        return treeRow();
    case 1:
        return std::max(1, m_cellHeight);
    case 3:
        // In this mode top-level elements and elements with children are rows; a childless element
        // further down is a grid cell.
        if (!IsValidTreeElement(element) || element->ChildCount() > 0 || element->parent == m_root.get())
            return treeRow();
        return std::max(1, m_cellHeight);
    default:
        return std::max(1, m_itemHeight);
    }
}

// Returns -1 when no header determines the width, which RowWidth takes as the sign to use the
// element's own width.
int CWOXTreeListCtrl::HeaderWidthForRows() {
    return (m_style & TLS_HEADER) && m_header.m_hWnd ? m_header.GetTotalWidth() : -1;
}

int CWOXTreeListCtrl::RowWidth(TreeElement* element, int depth) {
    return RowWidth(element, depth, HeaderWidthForRows());
}

// The width is worked out from the content's left edge and the indent is taken off at the end,
// because the row's rectangle already starts there. With indent 16, depth 2 and text 60 wide the
// sum is 60 + 32 + 5 = 97; an area 200 wide raises it to 200, and 168 is returned, so the row runs
// from 32 to 200.
int CWOXTreeListCtrl::RowWidth(TreeElement* element, int depth, int headerWidth) {
    int width;
    if (headerWidth >= 0) {
        width = headerWidth;
    } else if (element->cachedWidth >= 0) {
        width = element->cachedWidth;
    } else {
        width = TextWidth(element->text) + m_indent * depth + 5;
        if (m_style & (TLS_BUTTONS | TLS_LINES))
            width += m_buttonWidth;
        if ((m_style & TLS_CHECKBOXES) && (element->state & (TLIS_CHECKED | TLIS_UNCHECKED)))
            width += m_buttonWidth;
        const bool selected = (element->state & TLIS_SELECTED) != 0;
        if (!selected && element->image >= 0 && m_normalImages)
            width += m_smallImageWidth + 1;
        if (selected && element->selectedImage >= 0 && m_selectedImages)
            width += m_smallImageWidth + 1;
        // Measured once: what changes it (text, depth, font, styles, pictures) forgets it.
        element->cachedWidth = width;
    }
    // Widening to the item area comes after caching, so cachedWidth does not depend on the area
    // and a resize needs a new layout but no new text measuring.
    width = std::max(width, Width(m_itemArea));
    return width - m_indent * depth;
}

// Writes every itemRect in content coordinates, with 0,0 at the top left of the unscrolled
// content; callers subtract m_applied themselves. Only mode 0 fills m_rows; in the other modes it
// stays empty and lookups walk the tree.
void CWOXTreeListCtrl::LayoutPass() {
    m_contentWidth = 0;
    m_contentHeight = 0;
    m_rows.clear();
    const int cellW = std::max(1, m_cellWidth), cellH = std::max(1, m_cellHeight);
    // Places the direct children of one parent in a grid below startY. Flow 1 fills rows from left
    // to right, flow 2 fills columns from top to bottom.
    auto placeCells = [&](TreeElement* parent, int startY, bool all) {
        int x = 0, y = startY;
        int right = 0, bottom = startY;
        for (TreeElement* e = parent->FirstChild(); e; e = e->NextSibling()) {
            if (!all && !(e->state & TLIS_SHOWN)) {
                // Grid cells are placed shown or not.
            }
            e->itemRect = RECT{x, y, x + cellW, y + cellH};
            right = std::max(right, x + cellW);
            bottom = std::max(bottom, y + cellH);
            if (m_flow == 1) {
                x += cellW;
                // The check runs after a cell is placed, so even an area narrower than one cell
                // gets one per row. With cells 100 wide and an area of 250, x reaches 200 after
                // the second cell, 300 no longer fits, and the third starts a new row.
                if (Width(m_itemArea) < x + cellW) {
                    x = 0;
                    y += cellH;
                }
            } else if (m_flow == 2) {
                y += cellH;
                if (Height(m_itemArea) < y - startY + cellH) {
                    y = startY;
                    x += cellW;
                }
            } else {
                RecordError(E_INVALIDARG);
            }
        }
        // The first point is where the next cell would go, the second the right and bottom edge
        // reached so far. Both are needed, because after a full row the next cell already lies on
        // a new, empty one.
        return std::pair<POINT, POINT>{POINT{x, y}, POINT{right, bottom}};
    };
    if (m_viewMode == 0) {
        // Shown elements in display order: each, then the children of an expanded one, then its
        // next sibling. What a row's size depends on besides the element is taken once.
        const int headerWidth = HeaderWidthForRows();
        const bool variable = (m_style & TLS_VARIABLEHEIGHT) != 0;
        const int fixedHeight = variable ? 0 : RowHeight(nullptr);
        int y = 0, depth = 0;
        TreeElement* e = m_root->FirstChild();
        while (e) {
            // Elements this walk does not reach, hidden ones or those below a collapsed parent,
            // keep the rectangle of an earlier pass. It must not be taken for a current position.
            if (e->state & TLIS_SHOWN) {
                const int left = m_indent * depth;
                // Taken before the width on purpose: RowHeight may store a measured cachedWidth,
                // which RowWidth then uses on the next line.
                const int height = variable ? RowHeight(e) : fixedHeight;
                e->itemRect = RECT{left, y, left + RowWidth(e, depth, headerWidth), y + height};
                y = e->itemRect.bottom;
                m_rows.push_back(e);
                m_contentWidth = std::max<int>(m_contentWidth, e->itemRect.right);
                if ((e->state & TLIS_EXPANDED) && e->FirstChild()) {
                    e = e->FirstChild();
                    ++depth;
                    continue;
                }
            } // a hidden element is passed over with its children
            // Climbs until an ancestor has a next sibling, reducing depth by one per level. After
            // the last top-level element e becomes null, which ends the walk.
            while (e && !e->NextSibling()) {
                e = e->parent == m_root.get() ? nullptr : e->parent;
                --depth;
            }
            if (e)
                e = e->NextSibling();
        }
        m_contentHeight = y;
    } else if (m_viewMode == 1) {
        auto [end, extent] = placeCells(m_root.get(), 0, true);
        (void)end;
        m_contentWidth = extent.x;
        m_contentHeight = extent.y;
    } else if (m_viewMode == 3) {
        int y = 0;
        for (TreeElement* e = m_root->FirstChild(); e; e = e->NextSibling()) {
            e->itemRect = RECT{0, y, RowWidth(e, 0), y + RowHeight(e)};
            y = e->itemRect.bottom;
            m_contentWidth = std::max<int>(m_contentWidth, e->itemRect.right);
            if ((e->state & TLIS_EXPANDED) && e->FirstChild()) {
                auto [end, extent] = placeCells(e, y, true);
                // In flow 1 end.y is the top of the next free cell, so a partly filled last row
                // still has to be added. With startY 20, cells 50 high and two per row, three
                // children end at x = 100, y = 70 and the next row starts at 120; four children
                // end at x = 0, y = 120 and nothing is added.
                y = m_flow == 1 ? end.y : extent.y;
                if (m_flow == 1 && end.x != 0)
                    y += std::max(1, m_cellHeight);
            }
        }
        m_contentHeight = y;
    } else {
        RecordError(E_INVALIDARG);
    }
}

// ---- the paint pass ----

void CWOXTreeListCtrl::FindVisibleElements() {
    // Works from m_applied, the position on screen, not from m_requested, which may be ahead
    // during smooth scrolling. With rows 20 high, m_applied.y 30 and an area 50 high, the row at
    // 20 becomes m_partlyVisible, the one at 40 m_firstVisible and the one at 60 m_lastVisible.
    EnsureLayout();
    m_firstVisible = m_partlyVisible = m_lastVisible = nullptr;
    m_rowIndex = -1;
    const int areaTop = m_itemArea.top, areaBottom = m_itemArea.bottom;
    auto reach = [&](TreeElement* e, bool cell) {
        const int top = e->itemRect.top + areaTop - m_applied.y;
        const int bottom = e->itemRect.bottom + areaTop - m_applied.y;
        // A row that ends exactly at the area's top still passes. After snapping to a row's top,
        // m_partlyVisible is therefore the row above it, whose height ScrollLines uses for a step
        // back.
        if (bottom < areaTop || top >= areaBottom)
            return;
        // Only grid cells are tested sideways. A row counts as visible however far the content is
        // scrolled horizontally.
        if (cell) {
            const int left = e->itemRect.left + m_itemArea.left - m_applied.x;
            const int right = e->itemRect.right + m_itemArea.left - m_applied.x;
            if (right < m_itemArea.left || left >= m_itemArea.right)
                return;
        }
        if (top < areaTop)
            m_partlyVisible = e;
        else if (!m_firstVisible || m_firstVisible->itemRect.top > e->itemRect.top)
            m_firstVisible = e;
        if (!m_lastVisible || e->itemRect.top >= m_lastVisible->itemRect.top)
            m_lastVisible = e;
    };
    if (m_viewMode == 0) {
        // The rows above the area are skipped by position; rows below it end the pass.
        const size_t first = FirstRowReaching(m_applied.y);
        m_rowIndex = static_cast<int>(first) - 1;
        for (size_t i = first; i < m_rows.size(); ++i) {
            TreeElement* e = m_rows[i];
            ++m_rowIndex;
            if (e->itemRect.top + areaTop - m_applied.y >= areaBottom)
                break;
            reach(e, false);
        }
    } else if (m_viewMode == 1) {
        for (TreeElement* e = m_root->LastChild(); e; e = e->PrevSibling()) {
            ++m_rowIndex;
            reach(e, true);
        }
    } else if (m_viewMode == 3) {
        for (TreeElement* e = m_root->LastChild(); e; e = e->PrevSibling()) {
            ++m_rowIndex;
            reach(e, false);
            if (e->state & TLIS_EXPANDED) {
                for (TreeElement* c = e->LastChild(); c; c = c->PrevSibling()) {
                    ++m_rowIndex;
                    reach(c, true);
                }
            }
        }
    } else {
        RecordError(E_FAIL);
    }
    m_rowIndex = -1;
    m_paintDepth = 255;
}

TreeElement* CWOXTreeListCtrl::GetFirstVisibleItem() {
    FindVisibleElements();
    return m_firstVisible;
}

TreeElement* CWOXTreeListCtrl::GetLastVisibleItem() {
    FindVisibleElements();
    return m_lastVisible;
}

// Counts lines, not elements: in mode 1 the result is the number of cell rows that fit, whatever
// the number of cells in each.
int CWOXTreeListCtrl::GetVisibleCount() {
    EnsureLayout();
    const int h = Height(m_itemArea);
    switch (m_viewMode) {
    case 0:
        return h / RowHeight(nullptr);
    case 1:
        return h / std::max(1, m_cellHeight);
    case 3: {
        FindVisibleElements();
        int rows = 0, sum = 0;
        LONG lastTop = -1;
        bool any = false;
        for (TreeElement* e = m_firstVisible; e && sum < h; e = NextInDisplayOrder(e, false)) {
            // Cells standing side by side share one top and count as a single line, so their
            // height is added once. The flag any keeps the initial lastTop from being mistaken for
            // a real position.
            if (any && e->itemRect.top == lastTop)
                continue;
            any = true;
            lastTop = e->itemRect.top;
            ++rows;
            sum += Height(e->itemRect);
        }
        return rows;
    }
    default:
        return 0;
    }
}

// ---- parts ----

BOOL CWOXTreeListCtrl::SetPartRect(UINT part, const RECT* rect) {
    if (!rect) {
        RecordError(E_POINTER);
        return FALSE;
    }
    // The top bit is a request to rearrange the child windows; the rest is the part number. Parts
    // 3 to 17 are given in the same coordinates as the window rectangle and stored relative to it,
    // so part 1 has to be set first. With the window at 100,50 an item area given at 110,70 is
    // stored at 10,20.
    const UINT id = part & 0x7FFFFFFF;
    RECT r = *rect;
    if (id >= 3 && id <= 17)
        ::OffsetRect(&r, -m_windowRect.left, -m_windowRect.top);
    switch (id) {
    case 1:
        m_windowRect = *rect;
        break;
    case 3:
        m_itemArea = r;
        break;
    case 4:
        m_verticalBarRect = r;
        break;
    case 5:
        m_horizontalBarRect = r;
        break;
    case 6:
        m_headerRect = r;
        break;
    case 7:
        m_upButton = r;
        break;
    case 8:
        m_downButton = r;
        break;
    case 9:
        m_leftButton = r;
        break;
    case 16:
        m_rightButton = r;
        break;
    case 17:
        m_regionRect = r;
        break;
    case 18:
        m_floatingExtents = *rect;
        break;
    default:
        return FALSE;
    }
    InvalidateLayout();
    // Skipped while m_arranging is set, so that part rectangles set during an arrangement do not
    // start another one.
    if ((part & 0x80000000u) && m_hWnd && !m_arranging) {
        m_savedWindowRect = m_windowRect;
        if (m_exStyle & TLXS_FLOATING)
            RefreshWindowRectFromWindow();
        ArrangeChildWindows();
    }
    return TRUE;
}

// Returns rectangles as stored, so parts 3 to 17 come back relative to the window rectangle and
// not as they were passed to SetPartRect. The top bit is not masked off here; a part number
// carrying it yields FALSE.
BOOL CWOXTreeListCtrl::GetPartRect(UINT part, RECT* rect) {
    if (!rect)
        return FALSE;
    switch (part) {
    case 1:
        *rect = m_windowRect;
        break;
    case 3:
        *rect = m_itemArea;
        break;
    case 4:
        *rect = m_verticalBarRect;
        break;
    case 5:
        *rect = m_horizontalBarRect;
        break;
    case 6:
        *rect = m_headerRect;
        break;
    case 7:
        *rect = m_upButton;
        break;
    case 8:
        *rect = m_downButton;
        break;
    case 9:
        *rect = m_leftButton;
        break;
    case 16:
        *rect = m_rightButton;
        break;
    case 17:
        *rect = m_regionRect;
        break;
    case 18:
        *rect = m_floatingExtents;
        break;
    case 19:
        *rect = RECT{0, 0, m_extents.cy, m_extents.cx}; // horizontal, vertical extent
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// Turns a wanted item area size into the window rectangle that provides it, keeping the window's
// top left corner. Only the size of the input matters. With a window 300 wide, an item area of 280
// and 400 wanted, the window becomes 300 + 400 - 280 = 420 wide.
BOOL CWOXTreeListCtrl::CalcWindowRect(RECT* rect) {
    if (!rect) {
        RecordError(E_POINTER);
        return FALSE;
    }
    const int w = Width(*rect), h = Height(*rect);
    *rect = RECT{m_windowRect.left, m_windowRect.top, m_windowRect.right + w - Width(m_itemArea),
                 m_windowRect.bottom + h - Height(m_itemArea)};
    return TRUE;
}

BOOL CWOXTreeListCtrl::GetItemContentRect(TreeElement* element, RECT* rect) {
    if (!IsValidTreeElement(element) || !rect) {
        RecordError(E_POINTER);
        return FALSE;
    }
    EnsureLayout();
    *rect = element->itemRect;
    return TRUE;
}

// The result is relative to the item area's top left corner, not to the window; add
// m_itemArea.left and top to get window coordinates.
BOOL CWOXTreeListCtrl::GetItemRect(TreeElement* element, RECT* rect, BOOL) {
    if (!GetItemContentRect(element, rect))
        return FALSE;
    ::OffsetRect(rect, -m_applied.x, -m_applied.y);
    return TRUE;
}

// The margins are checked against the element's current rectangle, hence the EnsureLayout first.
// Margins that do not fit are refused and the old ones stay: left 60 and right 50 on a width of
// 100 fail.
BOOL CWOXTreeListCtrl::SetItemMargins(TreeElement* element, const RECT* margins) {
    if (!IsValidTreeElement(element) || !margins) {
        RecordError(E_POINTER);
        return FALSE;
    }
    EnsureLayout();
    const RECT& m = *margins;
    // The sums are formed in 64 bits, since two large LONG values could overflow and slip past the
    // comparison.
    if (m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0 ||
        static_cast<long long>(m.left) + m.right > Width(element->itemRect) ||
        static_cast<long long>(m.top) + m.bottom > Height(element->itemRect))
        return FALSE;
    element->margins = m;
    return TRUE;
}

// Takes a clip rectangle in window coordinates and stores how far the element sticks out of it on
// each side. An element shown from 10 to 110 with a clip from 30 to 90 gets margins of 20 left and
// right.
BOOL CWOXTreeListCtrl::SetItemMarginsFromClip(TreeElement* element, const RECT* clip) {
    if (!IsValidTreeElement(element) || !clip) {
        RecordError(E_POINTER);
        return FALSE;
    }
    EnsureLayout();
    RECT shown = element->itemRect;
    ::OffsetRect(&shown, m_itemArea.left - m_applied.x, m_itemArea.top - m_applied.y);
    RECT m{std::max<LONG>(0, clip->left - shown.left), std::max<LONG>(0, clip->top - shown.top),
           std::max<LONG>(0, shown.right - clip->right), std::max<LONG>(0, shown.bottom - clip->bottom)};
    // Unlike SetItemMargins, this trims instead of refusing. The left side takes its share first
    // and the right gets at most the remainder, so together they cannot exceed the width; top and
    // bottom follow the same rule.
    m.left = std::min<LONG>(m.left, Width(shown));
    m.right = std::min<LONG>(m.right, Width(shown) - m.left);
    m.top = std::min<LONG>(m.top, Height(shown));
    m.bottom = std::min<LONG>(m.bottom, Height(shown) - m.top);
    element->margins = m;
    return TRUE;
}

BOOL CWOXTreeListCtrl::GetContentSize(SIZE* size) {
    if (!size) {
        RecordError(E_POINTER);
        return FALSE;
    }
    EnsureLayout();
    *size = SIZE{m_contentWidth, m_contentHeight};
    return TRUE;
}

// ---- sizes and modes ----

void CWOXTreeListCtrl::ForgetWidths(TreeElement* below) {
    // Null stands for the whole tree. A childless element is handled here without allocating the
    // stack.
    if (below && !below->FirstChild()) {
        below->cachedWidth = -1;
        InvalidateLayout();
        return;
    }
    // An explicit stack replaces recursion, so a very deep tree does not use up the call stack.
    std::vector<TreeElement*> stack{below ? below : m_root.get()};
    if (below)
        below->cachedWidth = -1;
    while (!stack.empty()) {
        TreeElement* e = stack.back();
        stack.pop_back();
        for (TreeElement* c = e->FirstChild(); c; c = c->NextSibling()) {
            c->cachedWidth = -1;
            if (c->FirstChild())
                stack.push_back(c);
        }
    }
    InvalidateLayout();
}

// Cached widths contain indent times depth, so a new indent makes them all wrong and they must be
// measured again.
BOOL CWOXTreeListCtrl::SetIndent(int pixels) {
    m_indent = std::max(1, pixels);
    ForgetWidths(nullptr);
    InvalidateLayout();
    return TRUE;
}

// Passing -1 returns to the height derived from the font. The return value is the height that was
// in effect, not the stored setting, so handing it back later fixes that height even if it came
// from the font before.
int CWOXTreeListCtrl::SetItemHeight(SHORT height) {
    const int previous = RowHeight(nullptr);
    m_itemHeight = height == -1 ? -1 : std::max<int>(1, height);
    RepaintItemArea();
    InvalidateLayout();
    return previous;
}

BOOL CWOXTreeListCtrl::SetCellSize(SIZE* previous, int width, int height) {
    if (previous)
        *previous = SIZE{m_cellWidth, m_cellHeight};
    width = std::max(1, width);
    height = std::max(1, height);
    if (width != m_cellWidth || height != m_cellHeight) {
        m_cellWidth = width;
        m_cellHeight = height;
        InvalidateLayout();
        // The second argument tells the receiver what changed: 4 the cell size, 1 the large and 2
        // the small picture size, 8 the flow.
        SendNotify(TLCN_METRICSCHANGED, 4);
    }
    return TRUE;
}

BOOL CWOXTreeListCtrl::GetCellSize(SIZE* size) {
    if (!size) {
        RecordError(E_POINTER);
        return FALSE;
    }
    *size = SIZE{m_cellWidth, m_cellHeight};
    return TRUE;
}

BOOL CWOXTreeListCtrl::SetImageSize(SIZE* previous, BOOL large, int width, int height) {
    int& w = large ? m_largeImageWidth : m_smallImageWidth;
    int& h = large ? m_largeImageHeight : m_smallImageHeight;
    if (previous)
        *previous = SIZE{w, h};
    width = std::max(1, width);
    height = std::max(1, height);
    if (w != width || h != height) {
        w = width;
        h = height;
        SendNotify(TLCN_METRICSCHANGED, large ? 1 : 2);
    }
    InvalidateLayout();
    RepaintItemArea();
    return TRUE;
}

BOOL CWOXTreeListCtrl::GetImageSize(SIZE* size, BOOL large) {
    if (!size) {
        RecordError(E_POINTER);
        return FALSE;
    }
    *size = large ? SIZE{m_largeImageWidth, m_largeImageHeight} : SIZE{m_smallImageWidth, m_smallImageHeight};
    return TRUE;
}

// Other values must be kept out of m_flow, because placeCells advances for 1 and 2 only and would
// put all cells on the same spot.
int CWOXTreeListCtrl::SetFlow(int flow) {
    const int previous = m_flow;
    if (flow != 1 && flow != 2) {
        RecordError(E_INVALIDARG);
        return previous;
    }
    if (flow != m_flow) {
        m_flow = flow;
        InvalidateLayout();
        RepaintItemArea();
        SendNotify(TLCN_METRICSCHANGED, 8);
    }
    return previous;
}

// Mode 0 is the tree of rows, mode 1 a grid of the top-level elements, and mode 3 a row per
// top-level element with its children in a grid below. With force the layout and scroll position
// are reset even if the mode stays the same.
int CWOXTreeListCtrl::SetViewModeEx(int mode, BOOL force) {
    const int previous = m_viewMode;
    if (mode != 0 && mode != 1 && mode != 3) {
        RecordError(E_INVALIDARG);
        return previous;
    }
    m_viewMode = mode;
    if (mode != previous || force) {
        // Must come before the scroll call, which lays out again and clamps against the content
        // size of the new mode.
        InvalidateLayout();
        SetScrollPosition(POINT{0, 0}, TRUE);
        SendNotify(TLCN_VIEWMODECHANGED, 0);
    }
    return previous;
}

// Null and TLI_ROOT both mean the whole tree. A cachedHeight of -1 makes RowHeight send
// TLCN_MEASUREITEM again at the next layout.
BOOL CWOXTreeListCtrl::ResetItemHeights(TreeElement* element) {
    if (element && element != TLI_ROOT) {
        if (!IsValidTreeElement(element)) {
            RecordError(E_POINTER);
            return FALSE;
        }
        element->cachedHeight = -1;
    } else {
        for (TreeElement* e = m_root->FirstChild(); e; e = NextInDisplayOrder(e, true))
            e->cachedHeight = -1;
    }
    InvalidateLayout();
    return TRUE;
}

// ---- header ----

BOOL CWOXTreeListCtrl::InsertColumn(int position, LPARAM columnKey) {
    if (!(m_style & TLS_HEADER) || !m_header.m_hWnd)
        return FALSE;
    HDITEM item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM;
    item.cxy = 100;
    item.pszText = const_cast<char*>("");
    item.fmt = HDF_STRING | HDF_CENTER;
    item.lParam = columnKey;
    m_header.InsertItem(position, &item);
    InvalidateLayout();
    return TRUE;
}

// Adds up the first count columns in displayed order, starting from the header's left edge. With
// widths 100, 50, 70 shown in the order 2, 0, 1 and a left edge of 0, a count of 2 gives 70 + 100
// = 170.
int CWOXTreeListCtrl::GetColumnsWidth(int count) {
    if (!(m_style & TLS_HEADER) || count == 0 || !m_header.m_hWnd)
        return 0;
    const int items = m_header.GetItemCount();
    std::vector<int> order(static_cast<size_t>(std::max(0, items)));
    // Filled with index order beforehand, so the sum still has valid indexes if the header does
    // not deliver its order.
    for (int i = 0; i < items; ++i)
        order[static_cast<size_t>(i)] = i;
    if (items > 0)
        ::SendMessageA(m_header.m_hWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(items),
                       reinterpret_cast<LPARAM>(order.data()));
    int total = m_headerRect.left;
    for (int i = 0; i < std::min(count, items); ++i) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        if (m_header.GetItem(order[static_cast<size_t>(i)], &item))
            total += item.cxy;
    }
    return total;
}

BOOL CWOXTreeListCtrl::HideHeader(BOOL hide) {
    const BOOL previous = m_headerHidden;
    if (!m_header.m_hWnd)
        return previous;
    m_headerHidden = hide;
    PositionHeader();
    return previous;
}

// Moves the header left by the scroll offset and widens it by the same amount, so its right edge
// stays put. A header from 0 to 300 scrolled by 40 is placed at -40 with a width of 340.
void CWOXTreeListCtrl::PositionHeader() {
    if (!(m_style & TLS_HEADER) || !m_header.m_hWnd)
        return;
    ::SetWindowPos(m_header.m_hWnd, nullptr, m_headerRect.left - m_applied.x, m_headerRect.top,
                   Width(m_headerRect) + m_applied.x, Height(m_headerRect),
                   SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE |
                       (m_headerHidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
    m_header.InvalidateInParent();
}

// ---- scrolling ----

int CWOXTreeListCtrl::ClampPosition(int value, bool vertical) const {
    // The highest position is content minus area, or 0 if everything fits: content 500 in an area
    // of 200 allows up to 300. The content size must be current, since after InvalidateLayout it
    // is -1 and every position would become 0.
    if (value <= 0)
        return 0;
    const int content = vertical ? m_contentHeight : m_contentWidth;
    const int area = vertical ? Height(m_itemArea) : Width(m_itemArea);
    return std::min(value, std::max(0, content - area));
}

void CWOXTreeListCtrl::SetHScroll(int x, bool smooth) {
    EnsureLayout();
    m_requested.x = ClampPosition(x, false);
    if (!(m_exStyle & TLXS_NOHSNAP) && m_viewMode == 0 && m_flow == 2) {
        const int w = Width(m_itemArea);
        for (TreeElement* e = m_root->FirstChild(); e; e = e->NextSibling()) {
            if ((e->state & TLIS_SHOWN) && e->itemRect.right >= m_requested.x &&
                e->itemRect.right <= m_requested.x + w) {
                m_requested.x = e->itemRect.left;
                break;
            }
        }
    }
    // With smooth scrolling only m_requested changes here, and SmoothScrollStep brings m_applied
    // after it. Both the caller's flag and TLS_SMOOTHSCROLL are needed for that.
    if (!(smooth && (m_style & TLS_SMOOTHSCROLL)))
        ApplyOffset(m_requested.x, m_applied.y);
    m_scrollBarsValid = false;
}

// Clamps first, then snaps forward to the next element top, and does not clamp again. With rows 20
// high, content 200 and an area of 90 the limit is 110, which snaps to 120: the last row is then
// shown whole with 10 pixels empty below. Position 0 is left alone.
void CWOXTreeListCtrl::SetVScroll(int y, bool smooth) {
    EnsureLayout();
    m_requested.y = ClampPosition(y, true);
    if (!(m_exStyle & TLXS_NOVSNAP) && !(m_viewMode == 0 && m_flow == 2) && m_requested.y > 0) {
        const int h = Height(m_itemArea);
        const int from = m_requested.y;
        if (m_viewMode == 0) {
            // In row order: the first row whose top lies in [from, from + h] and none of whose
            // ancestors reaches one area height below the position.
            for (size_t i = FirstRowReaching(from); i < m_rows.size() && m_rows[i]->itemRect.top <= from + h;
                 ++i) {
                TreeElement* e = m_rows[i];
                // FirstRowReaching may deliver a row that begins above the position; snapping to
                // it would move backwards.
                if (e->itemRect.top < from || e->itemRect.bottom <= e->itemRect.top)
                    continue;
                bool entered = true;
                for (TreeElement* p = e->parent; p && p != m_root.get(); p = p->parent)
                    entered = entered && p->itemRect.bottom < from + h;
                if (entered) {
                    m_requested.y = e->itemRect.top;
                    break;
                }
            }
        } else {
            // The first element whose top lies in [from, from + h], entering an expanded element
            // only while its bottom is less than one area height below the position.
            std::vector<TreeElement*> stack;
            // Pushed from last to first so that the stack hands the elements out in display order.
            for (TreeElement* c = m_root->LastChild(); c; c = c->PrevSibling())
                stack.push_back(c);
            TreeElement* found = nullptr;
            while (!stack.empty() && !found) {
                TreeElement* e = stack.back();
                stack.pop_back();
                const bool placed = m_viewMode == 3 || (e->state & TLIS_SHOWN);
                if (!placed)
                    continue;
                if (e->itemRect.top >= from && e->itemRect.top <= from + h &&
                    (e->itemRect.bottom > e->itemRect.top)) {
                    found = e;
                    break;
                }
                const bool enter = (m_viewMode == 0 || m_viewMode == 3) && (e->state & TLIS_EXPANDED) &&
                                   e->itemRect.bottom < from + h;
                if (enter && (m_viewMode == 0 || e->parent == m_root.get())) {
                    for (TreeElement* c = e->LastChild(); c; c = c->PrevSibling())
                        stack.push_back(c);
                }
            }
            if (found)
                m_requested.y = found->itemRect.top;
        }
    }
    if (!(smooth && (m_style & TLS_SMOOTHSCROLL)))
        ApplyOffset(m_applied.x, m_requested.y);
    m_scrollBarsValid = false;
}

void CWOXTreeListCtrl::ApplyOffset(int x, int y) {
    if (x == m_applied.x && y == m_applied.y)
        return;
    const bool horizontal = x != m_applied.x;
    // Must be stored before PositionHeader, which reads m_applied to place the header.
    m_applied = POINT{x, y};
    if (horizontal)
        PositionHeader();
    RepaintItemArea();
}

// Covers a share of the remaining distance that grows with the elapsed time dt in seconds. With dt
// 0.02 the share is 1 - exp(-0.5), about 0.39, so a distance of 100 moves 39 pixels.
void CWOXTreeListCtrl::SmoothScrollStep(double dt) {
    auto step = [dt](int requested, int applied) {
        if (requested == applied)
            return applied;
        double s = (requested - applied) * (1.0 - std::exp(-25.0 * dt));
        // Moves at least one pixel; otherwise truncation would swallow small steps and the
        // position would stop short of the request.
        if (std::fabs(s) < 1.0)
            s = s < 0 ? -1.0 : 1.0;
        return static_cast<int>(std::trunc(applied + s));
    };
    ApplyOffset(step(m_requested.x, m_applied.x), step(m_requested.y, m_applied.y));
}

BOOL CWOXTreeListCtrl::SetScrollPosition(POINT point, BOOL redraw) {
    SetHScroll(point.x, true);
    SetVScroll(point.y, true);
    if (redraw)
        RepaintItemArea();
    return TRUE;
}

// Steps are added to m_requested, so quick repeated calls add up even while m_applied still lags
// behind.
void CWOXTreeListCtrl::ScrollLines(bool vertical, bool forward, int count) {
    EnsureLayout();
    if (vertical) {
        // In flow 2 the grid wraps at the area's height and grows sideways, so there is no
        // vertical line step; the check further down does the same for flow 1 and horizontal
        // steps.
        if (m_viewMode == 1 && m_flow == 2)
            return;
        FindVisibleElements();
        int line;
        if (m_exStyle & TLXS_NOVSNAP)
            line = std::max(1, Height(m_itemArea) / 6);
        else if (forward)
            line = m_firstVisible ? Height(m_firstVisible->itemRect) : RowHeight(nullptr);
        else
            line = m_partlyVisible ? Height(m_partlyVisible->itemRect) : RowHeight(nullptr);
        SetVScroll(m_requested.y + (forward ? 1 : -1) * count * std::max(1, line), true);
        return;
    }
    if (m_viewMode == 1 && m_flow == 1)
        return;
    // Outside the grid a step is half the area or half the overflow, whichever is less. Content
    // 500 in an area of 200 gives 100, content 260 gives 30.
    int step;
    if (m_viewMode == 1)
        step = std::max(1, m_cellWidth);
    else
        step = std::max(1, std::min(Width(m_itemArea) / 2, std::abs(m_contentWidth - Width(m_itemArea)) / 2));
    SetHScroll(m_requested.x + (forward ? 1 : -1) * count * step, true);
}

void CWOXTreeListCtrl::ScrollPage(bool down, CWOX_ScrollBar* bar) {
    (void)bar;
    EnsureLayout();
    const int h = Height(m_itemArea);
    if (m_viewMode == 1) {
        const int cell = std::max(1, m_cellHeight);
        const int k = h / cell;
        // Works in whole cell rows: from 130 with cells 50 high and an area of 220, a page down
        // goes to (2 + 4) * 50 = 300.
        SetVScroll((m_requested.y / cell + (down ? k : -k)) * cell, true);
        return;
    }
    FindVisibleElements();
    const int c = m_requested.y + (down ? h : -h);
    const int limit = std::max(0, m_contentHeight - h);
    if (down) {
        // Looks for the element that reaches the bottom edge of the present page and makes it the
        // first of the next. The target is one pixel above its top, from where SetVScroll snaps
        // forward onto it. From 40 with rows 20 high and an area of 90, the edge is 130, the row
        // at 120 is found, and 119 snaps to 120.
        int target = limit;
        for (TreeElement* e = m_firstVisible; e; e = GetNextVisibleItem(e)) {
            if (e->itemRect.bottom >= c) {
                target = e->itemRect.top - 1;
                break;
            }
        }
        SetVScroll(std::min(target, limit), true);
    } else {
        // Walks back to the element at or above the new position and aims one pixel before its
        // bottom, so snapping lands on the element after it. From 200 with an area of 90, the
        // position is 110, the row from 100 to 120 is found, and 119 snaps to 120.
        int target = 0;
        for (TreeElement* e = m_firstVisible; e; e = GetPrevVisibleItem(e)) {
            if (e->itemRect.top <= c) {
                target = e->itemRect.bottom - 1;
                break;
            }
        }
        SetVScroll(target, true);
    }
}

// Expands collapsed ancestors first, since an element below a collapsed one has no current
// rectangle. The result is TRUE only if the requested position changed; FALSE also means the
// element was already in view.
BOOL CWOXTreeListCtrl::EnsureVisibleEx(TreeElement* element, BOOL smooth) {
    if (!IsValidTreeElement(element)) {
        RecordError(E_POINTER);
        return FALSE;
    }
    for (TreeElement* p = element->parent; p && p != m_root.get(); p = p->parent) {
        if (!(p->state & TLIS_EXPANDED))
            Expand(p, TLE_EXPAND);
    }
    EnsureLayout();
    // Taken after EnsureLayout, because a layout may itself correct m_requested and that must not
    // be reported as scrolling.
    const POINT before = m_requested;
    int y = m_requested.y;
    const int h = Height(m_itemArea);
    const RECT& r = element->itemRect;
    // Bottom first, then top, so the top wins for an element taller than the area. At position 0
    // with an area of 100, an element from 150 to 170 gives 70; one from 150 to 400 gives 300 and
    // then 150.
    if (r.bottom > y + h)
        y = r.bottom - h;
    if (r.top < y)
        y = r.top;
    int x = m_requested.x;
    if (!(m_style & TLS_SYSTEMLOOK) && !(m_viewMode == 0 && m_flow == 1) && Width(r) > 0) {
        const int w = Width(m_itemArea);
        if (r.right > x + w)
            x = r.right - w;
        if (r.left < x)
            x = r.left;
    }
    SetHScroll(x, smooth != 0);
    SetVScroll(y, smooth != 0);
    return before.x != m_requested.x || before.y != m_requested.y;
}

BOOL CWOXTreeListCtrl::SetFirstVisibleItem(TreeElement* element) {
    const int n = GetDisplayIndex(nullptr, element);
    if (n < 0) {
        RecordError(E_POINTER);
        return FALSE;
    }
    EnsureLayout();
    TreeElement* e = GetNextVisibleItem(TLI_ROOT);
    // Stops on the last element found if the sequence ends before n steps.
    for (int i = 0; i < n && e; ++i) {
        TreeElement* next = GetNextVisibleItem(e);
        if (!next)
            break;
        e = next;
    }
    SetVScroll(e ? e->itemRect.top : 0, false);
    RepaintItemArea();
    return TRUE;
}

// ---- hit testing ----

bool CWOXTreeListCtrl::HitElement(TreeElement* e, POINT p, BOOL* outsidePicture) {
    // The point p is in content coordinates, like itemRect. Nothing is written to outsidePicture
    // unless the element is hit.
    RECT r = e->itemRect;
    if (m_exStyle & TLXS_MARGINHITTEST) {
        r.left += e->margins.left;
        r.top += e->margins.top;
        r.right -= e->margins.right;
        r.bottom -= e->margins.bottom;
    }
    bool hit = ::PtInRect(&r, p) != FALSE;
    if (m_exStyle & TLXS_OWNERHITTEST) {
        tagsTLCNHitTestData record;
        record.element = e;
        record.point = p;
        record.rect = r;
        SendNotify(TLCN_HITTEST, reinterpret_cast<LPARAM>(&record));
        // The owner may overrule the geometry in both directions; bit 0x1 wins if both are set,
        // and with neither the rectangle decides.
        if (record.flags & 0x1)
            hit = true;
        else if (record.flags & 0x2)
            hit = false;
    }
    if (hit && outsidePicture) {
        *outsidePicture = FALSE;
        const bool cell = m_viewMode == 1 || (m_viewMode == 3 && e->parent != m_root.get());
        if (cell) {
            // In a grid cell the picture is centred horizontally and starts 10 pixels below the
            // cell's top. A 32 wide picture in a cell from 0 to 100 spans 34 to 66.
            const int left = e->itemRect.left + (Width(e->itemRect) - m_largeImageWidth) / 2;
            const RECT picture{left, e->itemRect.top + 10, left + m_largeImageWidth,
                               e->itemRect.top + 10 + m_largeImageHeight};
            *outsidePicture = !::PtInRect(&picture, p);
        }
    }
    return hit;
}

// Tests elements in display order and returns the first hit, so a parent comes before its
// children.
TreeElement* CWOXTreeListCtrl::HitSearch(TreeElement* parent, POINT p, BOOL* outsidePicture) {
    std::vector<TreeElement*> stack;
    for (TreeElement* c = parent->LastChild(); c; c = c->PrevSibling())
        stack.push_back(c);
    while (!stack.empty()) {
        TreeElement* e = stack.back();
        stack.pop_back();
        // Mode 3 places two levels only; anything deeper has no current rectangle and is passed
        // over.
        const bool placed = m_viewMode == 3 ? e->parent == m_root.get() || e->parent->parent == m_root.get()
                                            : (e->state & TLIS_SHOWN) != 0;
        if (!placed)
            continue;
        if (HitElement(e, p, outsidePicture))
            return e;
        if ((m_viewMode == 0 || m_viewMode == 3) && (e->state & TLIS_EXPANDED)) {
            for (TreeElement* c = e->LastChild(); c; c = c->PrevSibling())
                stack.push_back(c);
        }
    }
    return nullptr;
}

TreeElement* CWOXTreeListCtrl::HitTest(int x, int y, BOOL* outsidePicture) {
    const POINT window{x, y};
    if (!::PtInRect(&m_itemArea, window))
        return nullptr;
    EnsureLayout();
    // Window to content coordinates: with the area's top at 30 and a scroll offset of 100, y 45
    // becomes 115.
    const POINT content{x - m_itemArea.left + m_applied.x, y - m_itemArea.top + m_applied.y};
    // The shortcut is barred when the owner takes part, since it may claim a point outside an
    // element's rectangle. The + 1 is needed because FirstRowReaching accepts a row ending exactly
    // at the given height, while PtInRect excludes the bottom edge. With rows 20 high, a point at
    // 40 searches for 41 and finds the row from 40 to 60.
    if (m_viewMode == 0 && !(m_exStyle & TLXS_OWNERHITTEST)) {
        // Rows do not overlap: only the row at the point's height can be hit.
        const size_t i = FirstRowReaching(content.y + 1);
        if (i < m_rows.size() && HitElement(m_rows[i], content, outsidePicture))
            return m_rows[i];
        return nullptr;
    }
    return HitSearch(m_root.get(), content, outsidePicture);
}
