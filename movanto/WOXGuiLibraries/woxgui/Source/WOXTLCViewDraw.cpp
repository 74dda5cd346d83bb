// The tree-list view's painting: measuring rows, the control's background, and one item as a
// row (with or without columns), a tile or a strip cell, with tree lines, expand buttons, check
// boxes, selection bands, focus frames and drag marks.
#include "WOXTLCView.h"

#include "WOXDIB.h"
#include "WOXHeadCtrlEx.h"
#include "WOXAlphaBand.h"
#include "WOXTLCBaseListbox.h"
#include "WOXTreeListCtrl.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

int W(const RECT& r) {
    return r.right - r.left;
}
int H(const RECT& r) {
    return r.bottom - r.top;
}

// Marks a colour slot as not set. Compare with it before calling Rgb, which would turn it into
// 0xFFFFFF, plain white.
constexpr COLORREF kUnused = 0xFFFFFFFFu;

// Drops the high byte, which the view's colours use for the band fill and which GDI would read as
// a colour type rather than as part of the colour.
COLORREF Rgb(COLORREF c) {
    return c & 0xFFFFFF;
}

void DrawIconAt(HDC dc, HICON icon, const RECT& r) {
    if (!icon)
        return;
    // In MM_TEXT one logical unit is one pixel, so the icon keeps its pixel size whatever mapping
    // mode the caller set; that mode is put back afterwards.
    const int mode = ::SetMapMode(dc, MM_TEXT);
    ::DrawIconEx(dc, r.left, r.top, icon, W(r), H(r), 0, nullptr, DI_NORMAL);
    ::SetMapMode(dc, mode);
}

} // namespace

// ---- primitives ---------------------------------------------------------------------------------

namespace {

// Dotted lines drawn as runs of a one-pixel pen that sets every second pixel from a line's start
// and leaves the gaps alone, so a line costs one call rather than one call a dot.
class DottedPen {
public:
    // Creating the pen can fail. The DC is then left untouched, and callers must ask Ready before
    // drawing and fall back to single pixels if it says no.
    DottedPen(HDC dc, COLORREF colour) : m_dc(dc) {
        LOGBRUSH brush{BS_SOLID, Rgb(colour), 0};
        m_pen = ::ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
        // The saved values below are filled in only once the pen exists, and the destructor makes
        // the same test before it restores them.
        if (!m_pen)
            return;
        m_oldPen = ::SelectObject(dc, m_pen);
        // Transparent mode keeps the gaps between the dots unpainted, and R2_COPYPEN sets the
        // pen's own colour whatever raster operation the DC had before.
        m_oldMode = ::SetBkMode(dc, TRANSPARENT);
        m_oldRop = ::SetROP2(dc, R2_COPYPEN);
        ::MoveToEx(dc, 0, 0, &m_oldPosition);
    }
    // Puts back position, raster operation, background mode and pen. The old pen has to be
    // selected again before the delete, because GDI does not delete a pen that is still selected
    // in a DC.
    ~DottedPen() {
        if (!m_pen)
            return;
        ::MoveToEx(m_dc, m_oldPosition.x, m_oldPosition.y, nullptr);
        ::SetROP2(m_dc, m_oldRop);
        ::SetBkMode(m_dc, m_oldMode);
        ::SelectObject(m_dc, m_oldPen);
        ::DeleteObject(m_pen);
    }
    // A copy would restore the DC and delete the same pen a second time.
    DottedPen(const DottedPen&) = delete;
    DottedPen& operator=(const DottedPen&) = delete;
    bool Ready() const { return m_pen != nullptr; }
    // From x1 to x2 inclusive, starting at the smaller one.
    void Horizontal(int x1, int x2, int y) {
        // LineTo leaves out its end point, hence x2 + 1 in the call below. The dots start at x1:
        // from 5 to 10 they fall on 5, 7 and 9.
        if (x1 > x2)
            std::swap(x1, x2);
        ::MoveToEx(m_dc, x1, y, nullptr);
        ::LineTo(m_dc, x2 + 1, y);
    }
    // From the first odd y at or above the smaller one to the larger one inclusive.
    void Vertical(int x, int y1, int y2) {
        if (y1 > y2)
            std::swap(y1, y2);
        // Keeping the dots on odd y values lets the lines of neighbouring rows join without a
        // double dot or a wide gap. A row from 0 to 19 sets -1, 1 ... 19, and the next, from 20,
        // starts again at 19. The line can therefore begin one pixel above y1.
        if (!(y1 & 1))
            --y1;
        ::MoveToEx(m_dc, x, y1, nullptr);
        ::LineTo(m_dc, x, y2 + 1);
    }

private:
    HDC m_dc;
    HPEN m_pen = nullptr;
    HGDIOBJ m_oldPen = nullptr;
    int m_oldMode = 0;
    int m_oldRop = 0;
    POINT m_oldPosition{};
};

} // namespace

void CWOX_WOXTLCView::DrawDottedHLine(HDC dc, int x1, int x2, int y, COLORREF colour) {
    DottedPen pen(dc, colour);
    if (pen.Ready()) {
        pen.Horizontal(x1, x2, y);
        return;
    }
    if (x1 > x2)
        std::swap(x1, x2);
    // Sets the same pixels as the pen would, one call a dot, for when no pen could be created.
    for (int x = x1; x <= x2; x += 2)
        ::SetPixel(dc, x, y, Rgb(colour));
}

void CWOX_WOXTLCView::DrawDottedVLine(HDC dc, int x, int y1, int y2, COLORREF colour) {
    DottedPen pen(dc, colour);
    if (pen.Ready()) {
        pen.Vertical(x, y1, y2);
        return;
    }
    if (y1 > y2)
        std::swap(y1, y2);
    int y = y1;
    if (!(y & 1))
        --y; // the first odd y at or above the smaller one
    for (; y <= y2; y += 2)
        ::SetPixel(dc, x, y, Rgb(colour));
}

// The right and bottom edges are drawn at r.right and r.bottom themselves, not one pixel inside as
// FillRect would end, so a caller framing a filled box passes its right and bottom less one. One
// pen serves all four sides.
void CWOX_WOXTLCView::DrawFocusFrame(HDC dc, const RECT& r, COLORREF colour) {
    DottedPen pen(dc, colour);
    if (!pen.Ready()) {
        DrawDottedHLine(dc, r.left, r.right, r.top, colour);
        DrawDottedVLine(dc, r.left, r.top, r.bottom, colour);
        DrawDottedHLine(dc, r.right, r.left, r.bottom, colour);
        DrawDottedVLine(dc, r.right, r.bottom, r.top, colour);
        return;
    }
    pen.Horizontal(r.left, r.right, r.top);
    pen.Vertical(r.left, r.top, r.bottom);
    pen.Horizontal(r.right, r.left, r.bottom);
    pen.Vertical(r.right, r.bottom, r.top);
}

// Passes the colour on with its high byte, unlike the plain GDI calls, which get it through Rgb.
// Empty or inverted rectangles are skipped.
void CWOX_WOXTLCView::FillBand(HDC dc, const RECT& rect, COLORREF colour) {
    if (W(rect) > 0 && H(rect) > 0)
        FillAlphaBand(dc, rect, colour);
}

// Grows m_dirty to enclose r. Does nothing outside a BeginDirty and ReportDirty pair, when the
// extended style bit is off, or for an empty rectangle.
void CWOX_WOXTLCView::Unite(const RECT& r) {
    if (!m_dirtyTracking || W(r) <= 0 || H(r) <= 0)
        return;
    if (::IsRectEmpty(&m_dirty))
        m_dirty = r;
    else
        ::UnionRect(&m_dirty, &m_dirty, &r);
}

// Starts the record of the area one item paints. Each item painter calls it after its early return
// and ends with ReportDirty, so tracking is not left on between items.
void CWOX_WOXTLCView::BeginDirty() {
    m_dirty = RECT{};
    m_dirtyTracking = (GetExStyle() & 0x800) != 0;
}

// Hands the collected area to the control, which may be an empty rectangle if nothing was united.
// Tracking ends here even when there is no control or element to report to.
void CWOX_WOXTLCView::ReportDirty(TreeElement* element) {
    if (m_dirtyTracking && m_control && element)
        m_control->SetItemMarginsFromClip(element, &m_dirty);
    m_dirtyTracking = false;
}

// Outlines the shape in colour 0. With a null brush the inside is filled with whatever brush the
// DC holds at the time. A brush passed in stays the caller's to delete and is no longer selected
// on return.
void CWOX_WOXTLCView::DrawPolygon(HDC dc, const POINT* points, int count, HBRUSH brush) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, Rgb(m_colours[0]));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = brush ? ::SelectObject(dc, brush) : nullptr;
    ::Polygon(dc, points, count);
    if (oldBrush)
        ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

// ---- measuring ----------------------------------------------------------------------------------

HRESULT CWOX_WOXTLCView::MeasureItem(tagsTLCNMeasureData* record) {
    if (!record)
        return E_POINTER;
    CWOX_WOXTLCViewItem* item = ItemOf(record->element);
    if (!item)
        return E_FAIL;
    int w = 0, h = 0;
    item->GetPictureSize(&w, &h);
    // The height comes from the picture alone. The width adds picture, 3 pixels, one indent for
    // each ancestor and the text: a 16 by 16 picture, two ancestors, an indent of 19 and a text of
    // 50 give 16 + 3 + 38 + 50 = 107 wide and 17 high.
    record->height = h + 1;
    int width = w + 3;
    if (m_control)
        for (TreeElement* p = m_control->GetParentItem(record->element); p; p = m_control->GetParentItem(p))
            width += m_indent;
    SIZE text{};
    MeasureItemText(&text, item, DT_SINGLELINE);
    record->width = width + text.cx;
    return 0;
}

// ---- dispatch -----------------------------------------------------------------------------------

HRESULT CWOX_WOXTLCView::DrawItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item) {
    if (m_viewMode < 0 || m_viewMode > 8)
        return E_FAIL;
    if (!dc || !item)
        return E_POINTER;
    // The item font wins over the general one. With neither set, the DC keeps the font it came
    // with and there is nothing to restore.
    HFONT font = m_itemFont ? m_itemFont : m_font;
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    switch (m_viewMode) {
    case 0:
    case 1:
        DrawRowItem(dc, rect, state, item, false);
        break;
    case 2:
    case 3:
        DrawRowItem(dc, rect, state, item, true);
        break;
    case 5:
        DrawStripItem(dc, rect, state, item);
        break;
    case 4:
    case 6:
        DrawTileItem(dc, rect, state, item);
        break;
    case 7:
    case 8: // mode 7 with measured row heights: rows for the groups, tiles for their members
        if (state & 0x8)
            DrawTileItem(dc, rect, state, item);
        else
            DrawRowItem(dc, rect, state, item, false);
        break;
    }
    if (oldFont)
        ::SelectObject(dc, oldFont);
    return 0;
}

// ---- rows ---------------------------------------------------------------------------------------

int CWOX_WOXTLCView::DrawTreeIndent(HDC dc, const RECT& r, CWOX_WOXTLCViewItem* item, int x) {
    // Returns the width taken by the indent, which the caller adds to x; without a control or
    // element it is 0 and nothing is drawn.
    TreeElement* element = item->GetElement();
    if (!m_control || !element)
        return 0;
    const DWORD style = m_control->GetStyle();
    int levels = 0;
    for (TreeElement* p = m_control->GetParentItem(element); p; p = m_control->GetParentItem(p))
        ++levels;
    // This style bit gives top-level items a column of their own, so they too can have lines and a
    // button.
    if (style & 0x20)
        ++levels;
    // The x where the item's content begins. With x 0, an indent of 20 and three levels it is 60,
    // and the lines for k = 0, 1 and 2 stand at 50, 30 and 10.
    const int e = x + levels * m_indent;
    const int middle = (r.top + r.bottom) / 2;
    const COLORREF line = m_colours[6];
    if (style & TLS_LINES) {
        TreeElement* node = element;
        // Walks from the item up through its ancestors, one column further left each time. A node
        // with a next sibling gets a line through the full row, since the branch goes on below.
        // The item itself, if it is the last sibling, gets a line down to the middle only; a
        // last-sibling ancestor leaves its column blank.
        for (int k = 0; k < levels && node; ++k) {
            const int lx = e - m_indent / 2 - k * m_indent;
            if (m_control->GetNextSiblingItem(node))
                DrawDottedVLine(dc, lx, r.top, r.bottom - 1, line);
            else if (k == 0)
                DrawDottedVLine(dc, lx, r.top, middle, line);
            node = m_control->GetParentItem(node);
        }
        // The short stub that leads from the item's own vertical line to its content.
        if (r.left < e && levels > 0)
            DrawDottedHLine(dc, e - m_indent / 2, e, middle, line);
    }
    // The button sits in the item's own indent column, so without a level there is no room for it.
    // It is drawn after the lines so that it covers their crossing.
    if ((style & TLS_BUTTONS) && item->MayHaveChildren() && (m_control->GetItemState(element) & 0x17) &&
        levels > 0) {
        // The stored rectangle is moved right to the last indent column and down until its centre
        // meets the row's middle. With top 4, bottom 13 and a middle of 30 it moves by 30 - 8 =
        // 22, to 26 and 35.
        RECT icon = m_expandRect;
        ::OffsetRect(&icon, e - m_indent, middle - (icon.top + icon.bottom) / 2);
        const bool expanded = (m_control->GetItemState(element) & TLIS_EXPANDED) != 0;
        DrawIconAt(dc, expanded ? m_expandedIcon : m_collapsedIcon, icon);
        Unite(icon);
    }
    return levels * m_indent;
}

// Returns the spacing plus the box's width, whatever the alignment, for callers that place content
// after the box.
int CWOX_WOXTLCView::DrawCheckBox(HDC dc, int x, int top, int right, int bottom, BOOL checked, BOOL partly) {
    // The mode indexes the array of check box sets, so one outside 0 to 8 falls back to the first
    // set.
    const int v = m_viewMode >= 0 && m_viewMode <= 8 ? m_viewMode : 0;
    const CheckBoxSet& set = m_checkSets[v];
    const int middleY = (top + bottom) / 2;
    // The set's rectangle is relative to this anchor, by default the top left corner. With
    // alignment 1, x 40 and a row from 100 to 120, the anchor is (40, 110), and a rectangle of 0,
    // -8, 16, 8 lands on 40, 102, 56, 118.
    POINT anchor{x, top};
    switch (set.alignment) {
    case 1: anchor = {x, middleY}; break;
    case 2: anchor = {x, bottom}; break;
    case 3: anchor = {right, top}; break;
    case 4: anchor = {right, middleY}; break;
    case 5: anchor = {right, bottom}; break;
    case 6: anchor = {(x + right) / 2, middleY}; break;
    default: break;
    }
    RECT r = set.rect;
    ::OffsetRect(&r, anchor.x, anchor.y);
    HICON icon = checked ? set.checked : set.unchecked;
    // The partial icon overrides both others, but a set without one shows the plain checked or
    // unchecked icon.
    if (partly && set.partial)
        icon = set.partial;
    DrawIconAt(dc, icon, r);
    Unite(r);
    return m_checkBoxSpacing + W(r);
}

// Draws at most one kind of mark: the one below the row comes first, then the one above it, then
// that of the marked list. x0 is where the row's text starts.
void CWOX_WOXTLCView::DrawRowMarks(HDC dc, const RECT& rect, CWOX_WOXTLCViewItem* item, int x0) {
    TreeElement* e = item->GetElement();
    const int left = rect.left, right = rect.right;
    if (e && e == m_markBelow) {
        const int y = rect.bottom - 1;
        // One polygon holds both the line along the row's lower edge and an arrow pointing down
        // onto it, with its tip at x0 + 7. For a row bottom of 120 the line is at 119 and the
        // shaft starts at 109.
        const POINT p[10] = {{left, y},         {x0 + 7, y},      {x0 + 2, y - 5}, {x0 + 4, y - 5},  {x0 + 4, y - 10},
                             {x0 + 10, y - 10}, {x0 + 10, y - 5}, {x0 + 12, y - 5}, {x0 + 7, y},     {right, y}};
        DrawPolygon(dc, p, 10, nullptr);
    } else if (e && e == m_markAbove) {
        const int y = rect.top + 1;
        // The same shape mirrored: the line runs along the upper edge and the arrow points up to
        // it from inside the row.
        const POINT p[10] = {{left, y},         {x0 + 7, y},      {x0 + 2, y + 5}, {x0 + 4, y + 5},  {x0 + 4, y + 10},
                             {x0 + 10, y + 10}, {x0 + 10, y + 5}, {x0 + 12, y + 5}, {x0 + 7, y},     {right, y}};
        DrawPolygon(dc, p, 10, nullptr);
    } else {
        const int y0 = rect.top;
        for (CWOX_WOXTLCViewItem* marked : m_marked) {
            if (marked != item)
                continue;
            // A small arrow pointing down and left, drawn just left of the text start over the
            // row's top 10 pixels.
            const POINT p[8] = {{x0 - 10, y0 + 10}, {x0 - 2, y0 + 10}, {x0 - 4, y0 + 8},  {x0, y0 + 4},
                                {x0 - 4, y0},       {x0 - 8, y0 + 4},  {x0 - 10, y0 + 2}, {x0 - 10, y0 + 10}};
            DrawPolygon(dc, p, 8, nullptr);
        }
    }
}

// For tiles and strip cells: the arrow's tip rests on the picture's centre and its shaft runs up
// and to the right. It is filled with colour 3, the selection band of an active view.
void CWOX_WOXTLCView::DrawPictureMarks(HDC dc, CWOX_WOXTLCViewItem* item, const RECT& picture) {
    const int u = (picture.left + picture.right) / 2, v = (picture.top + picture.bottom) / 2;
    for (CWOX_WOXTLCViewItem* marked : m_marked) {
        if (marked != item)
            continue;
        const POINT p[8] = {{u, v},         {u + 8, v},     {u + 6, v - 2}, {u + 10, v - 6},
                            {u + 6, v - 10}, {u + 2, v - 6}, {u, v - 8},     {u, v}};
        HBRUSH brush = ::CreateSolidBrush(Rgb(m_colours[3]));
        DrawPolygon(dc, p, 8, brush);
        ::DeleteObject(brush);
    }
}

// Paints from back to front: background or band, tree indent, check box, picture, text, columns,
// then marks and overlay. x moves right as the indent, check box and picture take their space, so
// these steps must keep their order.
void CWOX_WOXTLCView::DrawRowItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item, bool columns) {
    if (state & 0x40)
        return;
    TreeElement* element = item->GetElement();
    BeginDirty();
    RECT r = rect;
    // The item area's right edge in control coordinates.
    if (m_control)
        r.right = std::max<LONG>(r.left, m_itemAreaRelative.right);
    // A width used as a right edge, so that a row's fill covers the control's whole width even if
    // the item area ends earlier.
    const LONG wholeRight = W(m_whole);
    const UINT elementState = m_control && element ? m_control->GetItemState(element) : 0;
    const bool selected = (state & 0x2) != 0;
    const bool highlighted = (elementState & TLIS_MARKED) != 0;
    const COLORREF highlightText = m_colours[13];
    // A marked item takes colour 13 if that is set. Selection overrides this further down with
    // colour 4.
    COLORREF textColour = highlightText != kUnused && highlighted ? highlightText : m_colours[0];
    if (!selected) {
        COLORREF own = m_colours[1];
        // The variable is preset with the view's own background, and a fill is painted only if the
        // item reports a colour of its own.
        if (item->GetBackgroundColour(&own, FALSE)) {
            RECT fill = r;
            fill.right = std::max(fill.right, wholeRight);
            HBRUSH brush = ::CreateSolidBrush(Rgb(own));
            ::FillRect(dc, &fill, brush);
            ::DeleteObject(brush);
        }
        ::SetBkMode(dc, TRANSPARENT);
        // The band for an unselected row needs both the extended style and the state bit. Its text
        // turns to colour 11, except that a marked item keeps colour 13.
        if ((GetExStyle() & 0x100) && (state & 0x100)) {
            RECT band = r;
            band.left -= 1;
            FillBand(dc, band, m_colours[12]);
            textColour = highlightText != kUnused && highlighted ? highlightText : m_colours[11];
        }
    } else {
        COLORREF band = m_active ? m_colours[3] : m_colours[5];
        // The result is ignored on purpose of the preset: the band stays the active or inactive
        // selection colour unless the item writes another one into it.
        item->GetBackgroundColour(&band, TRUE);
        RECT fill = r;
        fill.left -= 1;
        fill.right = std::max(fill.right, wholeRight);
        FillBand(dc, fill, band);
        Unite(fill);
        ::SetBkColor(dc, Rgb(band));
        // If the band's high byte is 255, text is drawn opaque on the background colour just set;
        // with any other value it is drawn transparent, so that the band stays visible behind the
        // letters.
        textColour = m_colours[4];
        ::SetBkMode(dc, (band >> 24) == 255 ? OPAQUE : TRANSPARENT);
    }
    ::SetTextColor(dc, Rgb(textColour));

    int x = rect.left;
    x += DrawTreeIndent(dc, r, item, x);
    // Preset from the element's state; the item receives a pointer to it and can change it before
    // the box is drawn.
    BOOL checked = (elementState & TLIS_CHECKED) ? TRUE : FALSE;
    if (m_checkBoxesOn && item->WantsCheckBox(&checked))
        x += DrawCheckBox(dc, x, rect.top, r.right, rect.bottom - 1, checked, (elementState & 0x80) ? TRUE : FALSE);
    const int pictureStart = x;
    RECT used{};
    if (item->DrawPicture(dc, x, rect.top, r.right, rect.bottom - 1, state, &used)) {
        // The text follows what was really painted, not the room offered. Without a picture x
        // stays put, and the two starts recorded below are equal.
        x = used.right + m_imageSpacing;
        Unite(used);
    }
    item->SetPaintStarts(pictureStart, x);

    std::string text;
    item->GetText(&text);
    const bool focused = selected && m_active && element && element == m_current;
    RECT t{x, rect.top, r.right, rect.bottom};
    int columnStart = x;
    if (!text.empty()) {
        UINT format = item->GetTextFormat();
        if (!format)
            format = m_defaultFormat;
        format |= DT_NOPREFIX;
        const bool alignedLeft = !(format & (DT_CENTER | DT_RIGHT));
        // The current item shows its full name, even across the columns. The rectangle is measured
        // and clipping turned off, and columns starting at or before columnStart are left out:
        // with x 40 and a text 200 wide that is 243, so a column at 150 is skipped and one at 260
        // is painted.
        if (focused && alignedLeft) {
            ::DrawTextA(dc, text.c_str(), -1, &t, (format & ~0x80000000u) | DT_CALCRECT | DT_NOCLIP);
            format |= DT_NOCLIP;
            columnStart = t.right + 3;
            // Measuring also shrank the bottom to the text's height, so the row's is put back.
            t.bottom = rect.bottom;
        } else if (columns && m_header && m_header->m_hWnd) {
            const ColumnLayout& layout = ReadColumnLayout();
            // Elsewhere the name ends at the right edge of header item 1, less the margin.
            if (layout.count > 1)
                t.right = layout.nameColumn.right - m_columnTextMargin;
        }
        // The top format bit is the view's own request to shorten text at its start, and is
        // removed before each DrawTextA call. It has no use for text drawn unclipped.
        if ((format & 0x80000000u) && !(format & DT_NOCLIP)) {
            RECT m = t;
            ::DrawTextA(dc, text.c_str(), -1, &m, (format & ~0x80000000u) | DT_CALCRECT | DT_SINGLELINE);
            if (W(m) > W(t)) {
                // Writes the dots at the left and aligns the text right behind them, so its end
                // stays readable and its start is clipped. With room from 40 to 140, a text 180
                // wide and dots 9 wide, the text gets 51 to 140. An end ellipsis would cut the
                // very part to be shown, so that flag goes.
                RECT dots = t;
                ::DrawTextA(dc, "...", 3, &dots, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
                RECT dm = t;
                ::DrawTextA(dc, "...", 3, &dm, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                t.left = dm.right + 2;
                format = (format & ~(DT_CENTER | DT_END_ELLIPSIS)) | DT_RIGHT;
            }
        }
        format &= ~0x80000000u;
        const int rowHeight = rect.bottom - rect.top;
        const int th = m_textHeight;
        // A row at least three and a half text heights tall also shows the comment. For a text
        // height of 16 that means 56 pixels or more, with the comment starting 24 below the name.
        if (rowHeight * 2 >= th * 7) {
            ::DrawTextA(dc, text.c_str(), -1, &t, format);
            std::string comment;
            item->GetComment(&comment);
            ::SetTextColor(dc, Rgb(m_colours[2]));
            t.right = r.right;
            t.top += th * 3 / 2;
            ::DrawTextA(dc, comment.c_str(), -1, &t, DT_NOPREFIX | DT_NOCLIP);
            ::SetTextColor(dc, Rgb(textColour));
            item->SetTextRect(t);
        } else {
            // Centres one line by hand: a row from 100 to 120 with a text height of 16 gives (220
            // - 16) / 2 - 1 = 101.
            t.top = (rect.top + rect.bottom - th) / 2 - 1;
            ::DrawTextA(dc, text.c_str(), -1, &t, format);
            item->SetTextRect(t);
        }
        // The extra measuring is paid for only while tracking; it yields the text's real extent
        // rather than the rectangle offered to it.
        if (m_dirtyTracking) {
            RECT measured = t;
            ::DrawTextA(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
            Unite(measured);
        }
        if (focused && m_colours[10] != kUnused)
            DrawFocusFrame(dc, RECT{r.left, rect.top - 1, t.right + 3, rect.bottom - 1}, m_colours[10]);
    }

    if (columns && m_header && m_header->m_hWnd) {
        RECT cell{0, rect.top, 0, rect.bottom};
        // In rows lower than two text lines the cells use the same top as the name, which keeps
        // both on one line; in taller rows they start at the row's top.
        if (rect.bottom - rect.top < 2 * m_textHeight)
            cell.top = (rect.top + rect.bottom - m_textHeight) / 2 - 1;
        const ColumnLayout& layout = ReadColumnLayout();
        if (layout.ordered) {
            const int start = focused ? columnStart : x;
            // Cells wholly outside the clip would paint nothing: their painters are not asked.
            RECT clip{};
            // If the clip box can't be read, no cell is skipped on its account.
            const bool clipped = ::GetClipBox(dc, &clip) != ERROR;
            // Held: a column's painter may paint rows itself, which reads the layout anew.
            const std::shared_ptr<const std::vector<HeaderColumn>> columnsNow = layout.columns;
            for (const HeaderColumn& column : *columnsNow) {
                if (column.rect.left <= start)
                    continue;
                cell.left = std::max<LONG>(column.rect.left, x);
                cell.right = column.rect.right;
                if (clipped && (cell.left >= clip.right || cell.right <= clip.left ||
                                cell.top >= clip.bottom || cell.bottom <= clip.top))
                    continue;
                // A list box, where there is one, paints the cells in place of the item.
                if (m_listbox)
                    m_listbox->DrawColumn(dc, cell, column.id, item);
                else
                    item->DrawColumn(dc, cell, column.id);
            }
        }
    }
    // Marks and overlay come last so that they lie over the text and cells. The marks get the
    // widened rectangle, the overlay the one passed in.
    DrawRowMarks(dc, r, item, x);
    item->DrawOverlay(dc, rect.left, rect.top, rect.right, rect.bottom, m_viewMode);
    ReportDirty(element);
}

// Reads the header once per paint pass and reuses the result for the pass's other rows. Pass 0
// means no pass is known, and the header is read each time. The reference is to a member that a
// later call may refill.
const CWOX_WOXTLCView::ColumnLayout& CWOX_WOXTLCView::ReadColumnLayout() {
    const uint32_t pass = m_paintingControl ? m_paintingControl->GetPaintPass() : 0;
    if (pass != 0 && pass == m_columnLayout.pass)
        return m_columnLayout;
    ColumnLayout& layout = m_columnLayout;
    layout.pass = pass;
    layout.count = m_header && m_header->m_hWnd ? m_header->GetItemCount() : 0;
    layout.nameColumn = RECT{};
    layout.ordered = false;
    // A use count above one means a caller is still walking the old list, so it gets a new one;
    // clearing it would pull the columns out from under that loop.
    if (!layout.columns || layout.columns.use_count() > 1)
        layout.columns = std::make_shared<std::vector<HeaderColumn>>();
    else
        layout.columns->clear();
    if (layout.count <= 0)
        return layout;
    HWND from = m_header->m_hWnd, to = m_control->m_hWnd;
    if (layout.count > 1) {
        m_header->GetItemRect(1, &layout.nameColumn);
        ::MapWindowPoints(from, to, reinterpret_cast<POINT*>(&layout.nameColumn), 2);
    }
    std::vector<int> order(static_cast<size_t>(layout.count));
    // When the display order can't be read, ordered stays false and DrawRowItem paints no cells.
    layout.ordered = ::SendMessageA(from, HDM_GETORDERARRAY, static_cast<WPARAM>(layout.count),
                                    reinterpret_cast<LPARAM>(order.data())) != 0;
    if (!layout.ordered)
        return layout;
    // Goes by display position, leaving out the first two. With an order of 0, 1, 3, 2 it stores
    // header item 3 and then item 2. The id kept for the painters is the header item's lParam, not
    // its index.
    for (int position = 2; position < layout.count; ++position) {
        HDITEMA hd{};
        hd.mask = HDI_LPARAM;
        const int index = order[static_cast<size_t>(position)];
        if (!m_header->GetItem(index, &hd))
            continue;
        RECT hr{};
        m_header->GetItemRect(index, &hr);
        ::MapWindowPoints(from, to, reinterpret_cast<POINT*>(&hr), 2);
        layout.columns->push_back(HeaderColumn{static_cast<int>(hd.lParam), hr});
    }
    return layout;
}

// ---- tiles --------------------------------------------------------------------------------------

void CWOX_WOXTLCView::DrawTileItem(HDC dc, const RECT& c, UINT state, CWOX_WOXTLCViewItem* item) {
    if (state & 0x40)
        return;
    TreeElement* element = item->GetElement();
    BeginDirty();
    // The tile's text and picture rectangles are stored relative to its centre, and are moved
    // there before use.
    const int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
    RECT f = c;
    f.left += 1;
    f.top += 1;
    RECT textRect = m_tileTextRect;
    ::OffsetRect(&textRect, cx, cy);
    const UINT elementState = m_control && element ? m_control->GetItemState(element) : 0;
    const bool selected = (state & 0x2) != 0;
    std::string text;
    item->GetText(&text);
    UINT format;
    if (selected) {
        ::SetTextColor(dc, Rgb(m_colours[4]));
        ::SetBkMode(dc, TRANSPARENT);
        format = 0x2811;
        RECT box = textRect;
        if (!text.empty()) {
            // A selected tile may show its whole label, so the text can run below the tile by as
            // much as the tile's height.
            textRect.bottom += H(c);
            RECT m = textRect;
            ::DrawTextA(dc, text.c_str(), -1, &m, 0x2C11);
            const int w = W(m);
            // Fits the box to the measured text and centres it: in a rectangle from 10 to 90, a
            // text 50 wide gives 25 to 75, and 23 to 77 once inflated.
            box = RECT{textRect.left + (W(textRect) - w) / 2, m.top, textRect.left + (W(textRect) - w) / 2 + w, m.bottom};
            ::InflateRect(&box, 2, 2);
            // The frame grows with a long label, so that the band and the edge drawn later enclose
            // it.
            if (box.bottom > f.bottom)
                f.bottom = box.bottom;
        }
        const COLORREF band = m_active ? m_colours[3] : m_colours[5];
        // Without colour 9 the selection band fills the whole tile; with it, only the box around
        // the label is filled, in that colour.
        if (m_colours[9] == kUnused) {
            FillBand(dc, f, band);
            Unite(f);
        } else {
            FillBand(dc, box, m_colours[9]);
            Unite(box);
        }
        if (m_active && element && element == m_current && m_colours[10] != kUnused)
            DrawFocusFrame(dc, box, m_colours[10]);
    } else {
        const bool highlighted = (elementState & TLIS_MARKED) != 0;
        ::SetTextColor(dc, Rgb(m_colours[13] != kUnused && highlighted ? m_colours[13] : m_colours[0]));
        ::SetBkMode(dc, TRANSPARENT);
        format = 0xA811;
        textRect.bottom -= 3;
    }
    RECT picture = m_pictureBox;
    ::OffsetRect(&picture, cx, cy);
    RECT used{};
    if (item->DrawPicture(dc, picture.left, picture.top, picture.right, picture.bottom, state, &used))
        Unite(used);
    // Draws the edge unless the style bit turns it off: left and top in colour 7, right and bottom
    // in colour 8. Each LineTo goes on from where the last one ended, so the order of the calls
    // matters.
    if (!(GetExStyle() & 0x800000)) {
        HPEN light = ::CreatePen(PS_SOLID, 1, Rgb(m_colours[7]));
        HPEN dark = ::CreatePen(PS_SOLID, 1, Rgb(m_colours[8]));
        HGDIOBJ old = ::SelectObject(dc, light);
        ::MoveToEx(dc, f.left, f.bottom - 1, nullptr);
        ::LineTo(dc, f.left, f.top);
        ::LineTo(dc, f.right - 1, f.top);
        ::SelectObject(dc, dark);
        ::LineTo(dc, f.right - 1, f.bottom - 1);
        ::LineTo(dc, f.left, f.bottom - 1);
        ::SelectObject(dc, old);
        ::DeleteObject(light);
        ::DeleteObject(dark);
    }
    BOOL checked = (elementState & TLIS_CHECKED) ? TRUE : FALSE;
    // The returned width is not used: a tile's picture and text keep their places, whether or not
    // there is a check box.
    if (m_checkBoxesOn && item->WantsCheckBox(&checked))
        DrawCheckBox(dc, c.left, c.top, c.right, c.bottom, checked, (elementState & 0x80) ? TRUE : FALSE);
    ::DrawTextA(dc, text.c_str(), -1, &textRect, format);
    item->SetTextRect(textRect);
    if (m_dirtyTracking) {
        RECT m = textRect;
        ::DrawTextA(dc, text.c_str(), -1, &m, format | DT_CALCRECT);
        Unite(m);
    }
    const int m = (c.top + c.bottom) / 2;
    // Tiles show these marks on their sides instead: a line down the right edge with an arrow
    // pointing right for the mark below, and its mirror image on the left edge for the mark above.
    if (element && element == m_markBelow) {
        const int R = c.right;
        const POINT p[10] = {{R, c.top + 1},  {R, m},          {R - 5, m - 5},  {R - 5, m - 3}, {R - 10, m - 3},
                             {R - 10, m + 3}, {R - 5, m + 3},  {R - 5, m + 5},  {R, m},         {R, c.bottom - 1}};
        DrawPolygon(dc, p, 10, nullptr);
    } else if (element && element == m_markAbove) {
        const int L = c.left;
        const POINT p[10] = {{L, c.top + 1},  {L, m},          {L + 5, m - 5},  {L + 5, m - 3}, {L + 10, m - 3},
                             {L + 10, m + 3}, {L + 5, m + 3},  {L + 5, m + 5},  {L, m},         {L, c.bottom - 1}};
        DrawPolygon(dc, p, 10, nullptr);
    } else {
        DrawPictureMarks(dc, item, picture);
    }
    item->DrawOverlay(dc, c.left, c.top, c.right, c.bottom, m_viewMode);
    ReportDirty(element);
}

// ---- strips -------------------------------------------------------------------------------------

void CWOX_WOXTLCView::DrawStripItem(HDC dc, const RECT& c, UINT state, CWOX_WOXTLCViewItem* item) {
    if (state & 0x40)
        return;
    TreeElement* element = item->GetElement();
    BeginDirty();
    const UINT elementState = m_control && element ? m_control->GetItemState(element) : 0;
    int w = 0;
    BOOL checked = (elementState & TLIS_CHECKED) ? TRUE : FALSE;
    if (m_checkBoxesOn && item->WantsCheckBox(&checked))
        w = DrawCheckBox(dc, c.left, c.top, c.right, c.bottom, checked, (elementState & 0x80) ? TRUE : FALSE);
    // The check box's width, spacing included, pushes picture and text right; without a box w is
    // 0.
    RECT content{c.left + w, c.top, c.right - 1, c.bottom};
    // The picture size used when there is no control to ask.
    SIZE small{16, 16};
    if (m_control)
        m_control->GetImageSize(&small, FALSE);
    RECT picture{content.left, content.top, content.left + small.cx, content.top + small.cy};
    RECT textRect = content;
    RECT used{};
    if (item->DrawPicture(dc, picture.left, picture.top, picture.right, picture.bottom, state, &used)) {
        textRect.left = used.right + m_imageSpacing;
        Unite(used);
        // The mark drawn later is centred on this rectangle, so it follows the painted picture;
        // without one it uses the nominal place.
        picture = used;
    }
    textRect.right -= 2;
    std::string text;
    item->GetText(&text);
    RECT measured = textRect;
    ::DrawTextA(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT | 0x10000);
    // The band hugs the text but stops at the cell: with a text area ending at 150 and a text
    // reaching 200, the box ends at 152, which is content.right again.
    RECT box{measured.left - 2, content.top, std::min(measured.right, textRect.right) + 2, content.bottom};
    const bool selected = (state & 0x2) != 0;
    ::SetBkMode(dc, TRANSPARENT);
    if (!selected) {
        const bool highlighted = (elementState & TLIS_MARKED) != 0;
        ::SetTextColor(dc, Rgb(m_colours[13] != kUnused && highlighted ? m_colours[13] : m_colours[0]));
    } else {
        ::SetTextColor(dc, Rgb(m_colours[4]));
        // The band has to be filled before the text is drawn, or it would cover it.
        FillBand(dc, box, m_active ? m_colours[3] : m_colours[5]);
        Unite(box);
    }
    ::DrawTextA(dc, text.c_str(), -1, &textRect, 0x820);
    item->SetTextRect(textRect);
    if (m_dirtyTracking) {
        RECT m = textRect;
        ::DrawTextA(dc, text.c_str(), -1, &m, 0x820 | DT_CALCRECT);
        Unite(m);
    }
    if (selected && m_active && element && element == m_current && m_colours[10] != kUnused)
        DrawFocusFrame(dc, RECT{box.left, box.top, box.right - 1, box.bottom - 1}, m_colours[10]);
    DrawPictureMarks(dc, item, picture);
    item->DrawOverlay(dc, c.left, c.top, c.right, c.bottom, m_viewMode);
    ReportDirty(element);
}

// ---- background ---------------------------------------------------------------------------------

HRESULT CWOX_WOXTLCView::DrawBackground(const tagsTLCNDrawData* record) {
    if (!record)
        return E_POINTER;
    HDC dc = record->hdc;
    if (!dc)
        return E_POINTER;
    CWOX_DIB* picture = nullptr;
    BOOL pressed = FALSE;
    RECT hot{};
    // With no control the part is taken as 1, which the next test treats as no hot button.
    const int hotPart = m_control ? m_control->GetScrollButton(&pressed, &hot) : 1;
    // The hot button's picture applies only when the area being painted is exactly that button. If
    // that picture is null, the choice falls through to the pressed or standard one.
    if (hotPart != 1 && ::EqualRect(&hot, &record->area))
        picture = pressed ? m_pressedPicture : m_highlightPicture;
    if (!picture)
        picture = (record->flags & 0x4) ? m_pressedPicture : m_standardPicture;
    if (picture && !picture->IsEmpty()) {
        // Saving the DC lets RestoreDC drop the clip added below. The picture is placed by the
        // record's rect but clipped to its area, so an area can show just its share of a larger
        // picture.
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, record->area.left, record->area.top, record->area.right, record->area.bottom);
        const RECT& dest = record->rect;
        if (m_stretch) {
            picture->DrawOperation(dc, dest, *m_stretch);
        } else {
            RECT source = m_pictureSource;
            // An empty source rectangle stands for the whole picture.
            if (W(source) <= 0 || H(source) <= 0)
                source = RECT{0, 0, picture->GetWidth(), picture->GetAbsHeight()};
            // The source's y is counted from the picture's bottom here: for a height of 100 and a
            // source from 10 to 30, it is 100 - 30 = 70.
            picture->DrawPart(dc, dest.left, dest.top, W(source), H(source), source.left,
                              picture->GetAbsHeight() - source.bottom);
        }
        ::RestoreDC(dc, saved);
        return 0;
    }
    // Without a usable picture the area gets the plain background colour and a sunken edge.
    RECT area = record->area;
    HBRUSH brush = ::CreateSolidBrush(Rgb(m_colours[1]));
    ::FillRect(dc, &area, brush);
    ::DeleteObject(brush);
    ::DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT);
    return 0;
}
