// Painting of the control: the off-screen pipeline (background, overlays, content), rows with
// tree lines, buttons, check boxes, pictures and column texts, cells with wrapped labels, and
// the hooks through which the owner draws rows, cells, backgrounds and single texts.
#include "WOXTreeListCtrl.h"

#include "WOXMemoryLayer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Width(const RECT& r) {
    return r.right - r.left;
}

// Every second pixel from the start; vertical lines use the pixels at odd y. The end is left
// out, as for a line drawn with LineTo.
void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
    // Handles horizontal and vertical lines only; for a vertical one x1 is ignored. A horizontal
    // line from 10 to 17 sets x = 10, 12, 14 and 16.
    if (y0 == y1) {
        for (int x = std::min(x0, x1); x < std::max(x0, x1); x += 2)
            ::SetPixelV(dc, x, y0, color);
        return;
    }
    int y = std::min(y0, y1);
    // Starting at an odd y keeps the dots in step where pieces meet: a piece ending at 20 sets 19
    // last, and one starting at 20 sets 21 first.
    if ((y & 1) == 0)
        ++y;
    for (; y < std::max(y0, y1); y += 2)
        ::SetPixelV(dc, x0, y, color);
}

// The stand-in button pictures while the program's bitmap of the id does not load: an unused
// image, the collapsed and the expanded button, the checked and the unchecked box, 16 x 16.
HBITMAP MakeButtonStrip() {
    constexpr int kSize = 16, kCount = 5;
    // Magenta is the colour that ButtonImages masks out, so pixels left untouched become
    // transparent. This and the greys used below read the same with red and blue swapped.
    std::vector<uint32_t> px(static_cast<size_t>(kSize * kCount * kSize), 0xFF00FFu);
    auto set = [&](int image, int x, int y, uint32_t c) {
        // The five images lie side by side in rows of 80 pixels: image 2, x 7, y 5 is index 5 * 80
        // + 2 * 16 + 7 = 439.
        px[static_cast<size_t>(y * kSize * kCount + image * kSize + x)] = c;
    };
    // The bounds are inclusive, so 3 to 11 gives a box nine pixels wide.
    auto box = [&](int image, int l, int t, int r, int b, uint32_t frame, uint32_t fill) {
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                set(image, x, y, (x == l || x == r || y == t || y == b) ? frame : fill);
    };
    // Both buttons get the horizontal bar; image 1, the collapsed one, also gets the vertical bar
    // that makes it a plus.
    for (int image = 1; image <= 2; ++image) {
        box(image, 3, 3, 11, 11, 0x808080u, 0xFFFFFFu);
        for (int x = 5; x <= 9; ++x)
            set(image, x, 7, 0x000000u);
        if (image == 1)
            for (int y = 5; y <= 9; ++y)
                set(image, 7, y, 0x000000u);
    }
    for (int image = 3; image <= 4; ++image)
        box(image, 2, 2, 13, 13, 0x404040u, 0xFFFFFFu);
    // The tick of the checked box.
    const int tick[][2] = {{4, 7}, {5, 8}, {6, 9}, {7, 8}, {8, 7}, {9, 6}, {10, 5}, {11, 4}};
    // Each point is set together with the pixel below it, which makes the tick two pixels thick.
    for (const auto& p : tick) {
        set(3, p[0], p[1], 0x000000u);
        set(3, p[0], p[1] + 1, 0x000000u);
    }
    // CreateBitmap copies the pixels, so the vector may go out of scope. The caller owns the
    // bitmap and must delete it; the handle is null on failure.
    return ::CreateBitmap(kSize * kCount, kSize, 1, 32, px.data());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Image lists, colours and the redraw operations.

CImageList* CWOXTreeListCtrl::GetImageList(int kind) {
    // Kind 0 is the list for unselected elements, 2 the one for selected elements in rows, 3 the
    // buttons and check boxes. Other values, 1 included, record an error and give null.
    switch (kind) {
    case 0:
        return m_normalImages;
    case 2:
        return m_selectedImages;
    case 3:
        return m_buttonImages; // null while the default list is in use
    default:
        RecordError(E_INVALIDARG);
        return nullptr;
    }
}

// Returns the list that was set before, or null. The control keeps a bare pointer and deletes
// nothing here, so the list must outlive its use and the old one stays with the caller.
CImageList* CWOXTreeListCtrl::SetImageList(CImageList* list, int kind) {
    CImageList* old = nullptr;
    switch (kind) {
    case 0:
        old = m_normalImages;
        m_normalImages = list;
        break;
    case 2:
        old = m_selectedImages;
        m_selectedImages = list;
        break;
    case 3:
        old = m_buttonImages;
        // Fewer than the five pictures the buttons use: the default list.
        m_buttonImages = list && list->GetSafeHandle() && list->GetImageCount() >= 5 ? list : nullptr;
        break;
    default:
        RecordError(E_INVALIDARG);
        return nullptr;
    }
    ForgetWidths(nullptr);
    RepaintItemArea();
    return old;
}

// Gives the owner's button list or a default one built on first use. The result can be null if
// building failed, so DrawRow tests it before drawing.
CImageList* CWOXTreeListCtrl::ButtonImages() {
    if (m_buttonImages)
        return m_buttonImages;
    // The flag is set before the attempt, so a failure is not repeated for every row of every
    // paint.
    if (!m_defaultButtonsTried) {
        m_defaultButtonsTried = true;
        HBITMAP strip = nullptr;
        if (m_imageListId)
            strip = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_imageListId));
        if (!strip)
            strip = MakeButtonStrip();
        auto list = std::make_unique<CImageList>();
        // AddMasked derives the number of images from the bitmap's width: 80 pixels give five, 64
        // give four, and then the list is discarded. The drawn strip replaces a bitmap that does
        // not load, not one that is too narrow.
        if (strip && list->Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 1) &&
            ImageList_AddMasked(list->GetSafeHandle(), strip, RGB(255, 0, 255)) >= 0 &&
            list->GetImageCount() >= 5)
            m_defaultButtonImages = std::move(list);
        // The image list holds its own copy of the pixels, so the strip is deleted whether or not
        // adding it worked.
        if (strip)
            ::DeleteObject(strip);
    }
    return m_defaultButtonImages.get();
}

COLORREF CWOXTreeListCtrl::SetBkColor(COLORREF color) {
    // After the swap the parameter holds the previous colour, which is what the caller gets back.
    std::swap(color, m_bkColor);
    RefreshBackground();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return color;
}

COLORREF CWOXTreeListCtrl::SetSelectionColor(COLORREF color) {
    std::swap(color, m_selectionColor);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return color;
}

// Only marks the cached layer; PaintBackgroundLayer rebuilds it at the next paint. Nothing is
// invalidated here, so a caller that wants to see the change must do that itself.
BOOL CWOXTreeListCtrl::RefreshBackground() {
    if (m_style & TLS_CACHEDBACKGROUND)
        m_backgroundStale = true;
    return TRUE;
}

// Invalidates one element, or the whole item area if the element is not valid.
BOOL CWOXTreeListCtrl::RedrawItem(TreeElement* element) {
    if (!m_hWnd)
        return TRUE;
    if (!IsValidTreeElement(element)) {
        ::InvalidateRect(m_hWnd, &m_itemArea, FALSE);
        return TRUE;
    }
    // itemRect is read next and may be out of date after a change, so the layout is settled first.
    // It is in scrolled content coordinates: top 200 with the item area at 20 and a scroll of 150
    // becomes window y 70.
    EnsureLayout();
    RECT r = element->itemRect;
    ::OffsetRect(&r, m_itemArea.left - m_applied.x, m_itemArea.top - m_applied.y);
    // DrawRow places its texts by the header columns or the edge of the item area, not by
    // itemRect, so a row has to be invalidated over the full width.
    if (m_viewMode == 0) {
        r.left = m_itemArea.left;
        r.right = m_itemArea.right;
    }
    ::InvalidateRect(m_hWnd, &r, TRUE);
    return TRUE;
}

BOOL CWOXTreeListCtrl::SetItemCustomDraw(TreeElement* element, INT_PTR, BOOL on) {
    if (!IsValidTreeElement(element))
        return FALSE;
    // CustomDrawText looks at this state bit before it asks the owner.
    ChangeItemState(element, on ? TLIS_CUSTOMDRAW : 0, on ? 0 : TLIS_CUSTOMDRAW);
    RedrawItem(element);
    return TRUE;
}

// Offers one text of a row to the owner. True means that the owner has drawn it and the caller
// must skip its own DrawTextA; false is also the answer, without any notification, for elements
// that lack TLIS_CUSTOMDRAW.
bool CWOXTreeListCtrl::CustomDrawText(TreeElement* element, int column, HDC dc, const char* text,
                                      const RECT& rect, UINT format) {
    if (!IsValidTreeElement(element) || !(element->state & TLIS_CUSTOMDRAW))
        return false;
    tagsTLCNDrawData record;
    record.hdc = dc;
    record.columnText.column = column;
    // The pointer is lent for the call only; for sub-item texts it is a local buffer that is
    // filled anew for each column.
    record.columnText.text = text;
    record.columnText.format = format;
    record.rect = rect;
    record.element = element;
    // From the row's flags only the selection bits (0x1, 0x2) and the odd/even bits (0x80, 0x100)
    // are taken over. The clip bits belong to the row's rectangle and are worked out again below:
    // row flags 0x122 give 0x302 here.
    record.flags = 0x200 | (m_paintRowFlags & 0x183);
    if (m_exStyle & TLXS_CLIPRECORDS) {
        if (record.rect.right > m_itemArea.right) {
            record.rect.right = m_itemArea.right;
            record.flags |= 0x20;
        }
        if (record.rect.bottom > m_itemArea.bottom) {
            record.rect.bottom = m_itemArea.bottom;
            record.flags |= 0x40;
        }
    }
    return SendNotify(TLCN_CUSTOMDRAWTEXT, reinterpret_cast<LPARAM>(&record)) != 0;
}

// Goes through an icon because DrawIconEx can scale the picture to the wanted size. An index
// without a picture gives false without recording an error.
bool CWOXTreeListCtrl::DrawListImage(HDC dc, CImageList* list, int index, int x, int y, int width,
                                     int height) {
    if (!dc || !list || !list->GetSafeHandle()) {
        RecordError(E_POINTER);
        return false;
    }
    HICON icon = ImageList_GetIcon(list->GetSafeHandle(), index, ILD_NORMAL);
    if (!icon)
        return false;
    // Position and size are meant in pixels, so the mapping mode is switched for the call and put
    // back afterwards.
    const int mode = ::SetMapMode(dc, MM_TEXT);
    const BOOL ok = ::DrawIconEx(dc, x, y, icon, width, height, 0, nullptr, DI_NORMAL);
    ::SetMapMode(dc, mode);
    ::DestroyIcon(icon);
    return ok != FALSE;
}

// ---------------------------------------------------------------------------------------------
// WrapLabel

std::string CWOXTreeListCtrl::WrapLabel(HDC dc, const RECT& rect, const char* text, bool cutWords) {
    // Breaks the text into lines that fit the width, then drops lines until the rest fits the
    // height. With cutWords an overlong word continues on the next line, otherwise it is shortened
    // with "..".
    if (!dc || !text)
        return std::string();
    const int width = std::max(1, Width(rect));
    // Measures with the font selected in the device context, which must therefore be the one the
    // text is drawn with.
    auto measure = [&](const std::string& s) {
        SIZE size{};
        ::GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    std::vector<std::string> lines;
    std::string all(text);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string paragraph = all.substr(start, end - start);
        start = end + 1;
        // Each paragraph into lines; line feeds at a paragraph's start give none.
        size_t pos = 0;
        while (pos < paragraph.size()) {
            while (pos < paragraph.size() && paragraph[pos] == ' ')
                ++pos;
            if (pos >= paragraph.size())
                break;
            std::string line = paragraph.substr(pos);
            // Takes words off the end until the line fits: "red green blue" becomes "red green" if
            // that is as much as the width holds. The loop ends when no space is left, that is, at
            // a single word.
            while (measure(line) > width) {
                const size_t space = line.rfind(' ');
                if (space == std::string::npos || space == 0)
                    break;
                line.resize(space);
            }
            size_t taken = line.size();
            if (measure(line) > width && line.size() > 1) {
                if (cutWords) {
                    // At least one character stays, so even a width of one pixel makes progress.
                    while (line.size() > 1 && measure(line) > width)
                        line.pop_back();
                    taken = line.size();
                } else {
                    // The word ends in "..": the rest of it is dropped.
                    while (line.size() > 2 && measure(line.substr(0, line.size() - 2) + "..") > width)
                        line.pop_back();
                    // For "Wonderful" with room for "Won..", the loop above stops at five
                    // characters; three of them are kept and the dots added.
                    const size_t kept = line.size() > 2 ? line.size() - 2 : 0;
                    line = line.substr(0, kept) + "..";
                    // Counts the whole word as used, not just the part shown, so that the next
                    // line starts with the next word.
                    size_t wordEnd = paragraph.find(' ', pos);
                    taken = (wordEnd == std::string::npos ? paragraph.size() : wordEnd) - pos;
                }
            }
            lines.push_back(line);
            // The space after the line is not counted here; the next round skips it as a leading
            // space. Moving on by at least one keeps the loop from standing still.
            pos += std::max<size_t>(1, taken);
        }
        if (end == all.size())
            break;
    }
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    const int lineHeight = std::max<int>(1, tm.tmHeight);
    const int height = rect.bottom - rect.top;
    // Removes dots before new ones are added, so that repeated shortening does not pile them up.
    auto dropDots = [](std::string& s) {
        while (!s.empty() && s.back() == '.')
            s.pop_back();
    };
    // Lines go from the end, but the last one is kept as long as more than two remain. Five lines
    // a to e of 16 pixels in a height of 50 end as "a", "b..", "..e", since 3 * 16 = 48 fits. A
    // single line stays even if it is too high.
    while (lines.size() >= 2 && static_cast<int>(lines.size()) * lineHeight > height) {
        if (lines.size() > 2) {
            lines.erase(lines.end() - 2);
            std::string& before = lines[lines.size() - 2];
            dropDots(before);
            before += "..";
            std::string& last = lines.back();
            // With position 0, rfind is a test for the beginning, so the last line gets its
            // leading dots once.
            if (last.rfind("..", 0) != 0)
                last = ".." + last;
        } else {
            lines.pop_back();
            dropDots(lines.back());
            lines.back() += "..";
        }
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += '\n';
        out += lines[i];
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// WM_PAINT

BOOL CWOXTreeListCtrl::OnEraseBkgnd(CDC*) {
    // Reports the background as erased, so that Windows does not fill it before OnPaint copies the
    // finished picture; this avoids flicker.
    return TRUE;
}

void CWOXTreeListCtrl::OnPaint() {
    // Sent before BeginPaint and EnsureLayout, so changes the receiver makes to the elements can
    // still enter this paint.
    SendNotify(TLCN_PAINTSTART, 0);
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc) {
        // The fader windows are not painted over.
        for (CWOX_ScrollBar* bar : {&m_verticalScrollBar, &m_horizontalScrollBar}) {
            if (!(m_style & TLS_STANDARDBARS) && bar->m_hWnd && ::IsWindowVisible(bar->m_hWnd)) {
                const RECT& r = bar == &m_verticalScrollBar ? m_verticalBarRect : m_horizontalBarRect;
                ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
            }
        }
        EnsureLayout();
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // An empty client area still gets a 1 x 1 surface, because a bitmap needs a positive size.
        const int w = std::max<int>(1, Width(client)), h = std::max<int>(1, client.bottom - client.top);
        // The surface is kept from paint to paint and rebuilt only when the size differs. Parts
        // outside the paint rectangle thus still hold their earlier picture when the whole surface
        // is copied.
        if (!m_offscreenDC || m_offscreenSize.cx != w || m_offscreenSize.cy != h) {
            // The old bitmap is selected back first, since a bitmap cannot be deleted properly
            // while a device context holds it.
            if (m_offscreenDC) {
                ::SelectObject(m_offscreenDC, m_offscreenOld);
                ::DeleteObject(m_offscreenBitmap);
                ::DeleteDC(m_offscreenDC);
            }
            m_offscreenDC = ::CreateCompatibleDC(dc);
            // Made compatible with the window's context, not the memory one: a new memory context
            // holds a monochrome bitmap and would give a monochrome surface.
            m_offscreenBitmap = m_offscreenDC ? ::CreateCompatibleBitmap(dc, w, h) : nullptr;
            if (m_offscreenBitmap) {
                m_offscreenOld = ::SelectObject(m_offscreenDC, m_offscreenBitmap);
                m_offscreenSize = SIZE{w, h};
                // A new surface starts in the background colour, not with what memory held.
                HBRUSH brush = ::CreateSolidBrush(m_bkColor);
                RECT all{0, 0, w, h};
                ::FillRect(m_offscreenDC, &all, brush);
                ::DeleteObject(brush);
            } else {
                if (m_offscreenDC)
                    ::DeleteDC(m_offscreenDC);
                // With the handle null and the size zero this paint copies nothing, and the next
                // one tries again.
                m_offscreenDC = nullptr;
                m_offscreenSize = SIZE{0, 0};
            }
        }
        if (m_offscreenDC) {
            PaintWindow(m_offscreenDC, ps.rcPaint);
            ::BitBlt(dc, 0, 0, w, h, m_offscreenDC, 0, 0, SRCCOPY);
        }
        if ((m_style & TLS_RUBBERBAND) && m_bandActive) {
            // The copy has just replaced the old frame inside the clip region. Passing that frame
            // on for removal would draw it again, because DrawDragRect inverts pixels.
            m_bandOnScreen = false;
            DrawRubberBand(dc);
        }
        // Owner code may have changed elements during the drawing, so the layout is settled once
        // more.
        EnsureLayout();
    }
    ::EndPaint(m_hWnd, &ps);
    if (m_exStyle & TLXS_PAINTFINISHED)
        SendNotify(TLCN_PAINTFINISHED, 0);
}

// Paints back to front: background, overlays, content. It leaves the device context as it found it
// and works on one that is given, whether or not a window exists; without a window the area is
// empty.
void CWOXTreeListCtrl::PaintWindow(HDC dc, const RECT& paintRect) {
    if (!dc)
        return;
    EnsureLayout();
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    const RECT area{0, 0, Width(client), client.bottom - client.top};
    // RestoreDC also selects the earlier pen and brush again, so it has to run before the two
    // created here are deleted.
    const int saved = ::SaveDC(dc);
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_bkColor);
    HBRUSH brush = ::CreateSolidBrush(m_bkColor);
    ::SelectObject(dc, pen);
    ::SelectObject(dc, brush);
    ::SelectObject(dc, m_font ? static_cast<HGDIOBJ>(m_font) : ::GetStockObject(DEFAULT_GUI_FONT));
    ::IntersectClipRect(dc, paintRect.left, paintRect.top, paintRect.right, paintRect.bottom);
    PaintBackgroundLayer(dc, area);
    PaintOverlayLayer(dc, area);
    PaintContentLayer(dc, area);
    ::RestoreDC(dc, saved);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

void CWOXTreeListCtrl::PaintBackgroundLayer(HDC dc, const RECT& area) {
    // Shared by the direct and the cached path, so the owner may be handed either the paint
    // context or that of the layer.
    auto draw = [&](HDC target) {
        if (m_style & TLS_OWNERBACKGROUND) {
            tagsTLCNDrawData record;
            record.hdc = target;
            record.area = area;
            record.rect = area;
            record.flags = 1;
            SendNotify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&record));
        } else if (m_backgroundPicture) {
            // Unscaled, top-left at the window's corner; the clip keeps it inside the window.
            m_backgroundPicture->Draw(target, 0, 0);
        }
    };
    // Without the style the layer is freed, and the background is drawn anew at each paint.
    if (!(m_style & TLS_CACHEDBACKGROUND)) {
        m_backgroundLayer.reset();
        draw(dc);
        return;
    }
    const RECT* have = m_backgroundLayer ? m_backgroundLayer->GetRect() : nullptr;
    // The area starts at (0, 0), so comparing right and bottom is enough to notice a new size.
    if (m_backgroundStale || !have || have->right != area.right || have->bottom != area.bottom) {
        m_backgroundLayer = std::make_unique<CWOXDCLayer>(dc, area, false);
        // If the layer cannot be created, the background is drawn directly; with no layer stored,
        // the next paint tries again.
        if (!m_backgroundLayer->IsReady()) {
            m_backgroundLayer.reset();
            draw(dc);
            return;
        }
        m_backgroundLayer->SetAlpha(255);
        draw(m_backgroundLayer->GetLayerDC());
        m_backgroundStale = false;
    }
    m_backgroundLayer->BlitTo(dc, &area);
}

void CWOXTreeListCtrl::PaintOverlayLayer(HDC dc, const RECT& area) {
    // With both standard bars visible, the square where they meet belongs to neither of them and
    // is filled here. It takes its sides from the vertical bar and its top and bottom from the
    // horizontal one.
    if ((m_style & TLS_STANDARDBARS) && (m_style & TLS_AUTOHIDEBARS) && !(m_exStyle & TLXS_NOCORNERFILL) &&
        m_verticalScrollBar.m_hWnd && m_horizontalScrollBar.m_hWnd &&
        ::IsWindowVisible(m_verticalScrollBar.m_hWnd) && ::IsWindowVisible(m_horizontalScrollBar.m_hWnd)) {
        const RECT corner{m_verticalBarRect.left, m_horizontalBarRect.top, m_verticalBarRect.right,
                          m_horizontalBarRect.bottom};
        ::FillRect(dc, &corner, ::GetSysColorBrush(COLOR_BTNFACE));
    }
    // A scroll button under the cursor: the owner draws it, or, while it is pressed, the same
    // place of the pressed picture shows.
    RECT button{};
    BOOL pressed = FALSE;
    const int which = GetScrollButton(&pressed, &button);
    if (which > 1 && !::IsRectEmpty(&button)) {
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, button.left, button.top, button.right, button.bottom);
        if (m_style & TLS_OWNERBACKGROUND) {
            tagsTLCNDrawData record;
            record.hdc = dc;
            record.area = area;
            record.rect = button;
            // Tells the owner that a scroll button is meant; the whole background comes with 1
            // under the same code.
            record.flags = 4;
            SendNotify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&record));
        } else if (pressed && m_pressedPicture) {
            // Rows of a bottom-up picture count from its bottom line.
            const int sourceY = m_pressedPicture->GetHeight() > 0 ? area.bottom - button.bottom : button.top;
            // The picture is laid out like the window, so the source x is the button's own. With a
            // bottom-up picture, an area height of 300 and a button bottom of 40, the source row
            // is 300 - 40 = 260.
            m_pressedPicture->DrawPart(dc, button.left, button.top, Width(button), button.bottom - button.top,
                                       button.left, sourceY);
        }
        ::RestoreDC(dc, saved);
    }
}

void CWOXTreeListCtrl::PaintContentLayer(HDC dc, const RECT& area) {
    // The region limits everything from here until PaintWindow restores the context; the
    // background and scroll button are already drawn and are not affected.
    if (m_exStyle & TLXS_REGION) {
        // Created once and then kept, so changed corner or rectangle values have no effect while a
        // region is stored.
        if (!m_paintRegion) {
            if (m_exStyle & TLXS_OWNERREGION) {
                // The owner may fill this empty region or put another handle in its place. If it
                // does neither, the clip is empty and no content shows.
                HRGN region = ::CreateRectRgn(0, 0, 0, 0);
                HRGN given = region;
                SendNotify(TLCN_WINDOWREGION, reinterpret_cast<LPARAM>(&given));
                if (given != region && given)
                    ::DeleteObject(region);
                m_paintRegion = given;
            } else {
                m_paintRegion = ::CreateRoundRectRgn(m_regionRect.left, m_regionRect.top, m_regionRect.right,
                                                     m_regionRect.bottom, m_cornerSize.cx, m_cornerSize.cy);
            }
        }
        if (m_paintRegion)
            ::ExtSelectClipRgn(dc, m_paintRegion, RGN_AND);
    }
    // Comes after the two lower layers, so inside the clip it covers them.
    if (m_exStyle & TLXS_FILLBACKGROUND) {
        HBRUSH brush = ::CreateSolidBrush(m_bkColor);
        ::FillRect(dc, &area, brush);
        ::DeleteObject(brush);
    }
    // The owner draws here before the header and the elements, which therefore lie on top of it.
    if (m_exStyle & TLXS_OVERLAY) {
        tagsTLCNDrawData record;
        record.hdc = dc;
        record.area = area;
        record.rect = area;
        record.flags = 1;
        SendNotify(TLCN_DRAWOVERLAY, reinterpret_cast<LPARAM>(&record));
    }
    if ((m_style & TLS_HEADER) && m_header.m_hWnd && !m_headerHidden && ::RectVisible(dc, &m_headerRect)) {
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, m_headerRect.left, m_headerRect.top, m_headerRect.right, m_headerRect.bottom);
        // Moves the header's screen rectangle into client coordinates, so that its items are
        // painted into this surface at the place where the header window stands.
        RECT rc{};
        ::GetWindowRect(m_header.m_hWnd, &rc);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
        m_header.PaintItems(CDC::FromHandle(dc), rc.left, rc.top);
        ::RestoreDC(dc, saved);
    }
    // The clip to the item area keeps partly scrolled rows from painting over the header or the
    // bars.
    const int saved = ::SaveDC(dc);
    HBRUSH text = ::CreateSolidBrush(m_textColor);
    ::SelectObject(dc, text);
    ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    ::SetBkMode(dc, TRANSPARENT);
    ::IntersectClipRect(dc, m_itemArea.left, m_itemArea.top, m_itemArea.right, m_itemArea.bottom);
    PaintElements(dc);
    ::RestoreDC(dc, saved);
    ::DeleteObject(text);
}

// ---------------------------------------------------------------------------------------------
// The paint pass with a device context.

void CWOXTreeListCtrl::PaintElements(HDC dc) {
    FindVisibleElements();
    // Pass 0 means that no paint is running, so the counter skips it when it wraps round.
    if (++m_paintPasses == 0)
        m_paintPasses = 1;
    m_paintPass = m_paintPasses;
    m_labelOverflow = false;
    const int areaTop = m_itemArea.top, areaBottom = m_itemArea.bottom;
    // Converts to window coordinates before comparing: top 90 and bottom 110, scrolled by 100 in
    // an area starting at 20, become 10 and 30, so the lower part is still painted. Left and right
    // are tested for cells only.
    auto inArea = [&](TreeElement* e, bool cell) {
        const int top = e->itemRect.top + areaTop - m_applied.y;
        const int bottom = e->itemRect.bottom + areaTop - m_applied.y;
        if (bottom < areaTop || top >= areaBottom)
            return false;
        if (cell) {
            const int left = e->itemRect.left + m_itemArea.left - m_applied.x;
            const int right = e->itemRect.right + m_itemArea.left - m_applied.x;
            if (right < m_itemArea.left || left >= m_itemArea.right)
                return false;
        }
        return true;
    };
    m_rowIndex = -1;
    if (m_viewMode == 0) {
        const size_t first = FirstRowReaching(m_applied.y);
        // Counting from the true row number keeps odd and even rows the same while scrolling. The
        // index is raised before use, hence the 1 less.
        m_rowIndex = static_cast<int>(first) - 1;
        for (size_t i = first; i < m_rows.size(); ++i) {
            TreeElement* e = m_rows[i];
            ++m_rowIndex;
            // Rows are ordered from top to bottom, so nothing after this one can be visible.
            if (e->itemRect.top + areaTop - m_applied.y >= areaBottom)
                break;
            if (!inArea(e, false))
                continue;
            // Counts the ancestors below the hidden root: 0 for a top-level element, 1 for its
            // children.
            int depth = 0;
            for (TreeElement* p = e->parent; p && p != m_root.get(); p = p->parent)
                ++depth;
            m_paintDepth = depth;
            const uint32_t removals = m_removals;
            DrawRow(dc, e, depth);
            // A listener may have deleted elements while drawing: the next paint lays out anew.
            if (m_removals != removals)
                break;
        }
    } else if (m_viewMode == 1 || m_viewMode == 3) {
        // Collects the elements from the last sibling to the first. In view mode 3 the children of
        // an expanded element follow it with depth 1; deeper levels are not painted.
        std::vector<std::pair<TreeElement*, int>> order;
        for (TreeElement* e = m_root->LastChild(); e; e = e->PrevSibling()) {
            order.emplace_back(e, 0);
            if (m_viewMode == 3 && (e->state & TLIS_EXPANDED))
                for (TreeElement* c = e->LastChild(); c; c = c->PrevSibling())
                    order.emplace_back(c, 1);
        }
        for (auto [e, depth] : order) {
            // Counted before the visibility test, so elements that are skipped do not shift the
            // odd and even numbering.
            ++m_rowIndex;
            const bool cell = m_viewMode == 1 || depth == 1;
            if (!inArea(e, cell))
                continue;
            m_paintDepth = m_viewMode == 1 ? 0 : depth;
            const uint32_t removals = m_removals;
            if (cell)
                DrawCell(dc, e);
            else
                DrawRow(dc, e, 0);
            // The list holds plain pointers, which may be dangling once an element has been
            // removed.
            if (m_removals != removals)
                break;
        }
    } else {
        RecordError(E_FAIL);
    }
    m_rowIndex = -1;
    m_paintDepth = 255;
    m_paintPass = 0;
}

// Row index 3 and a selected element give 0x100 + 0x2 = 0x102. With TLXS_CLIPRECORDS the given
// rectangle is cut at the right and bottom, and 0x20 and 0x40 report that.
UINT CWOXTreeListCtrl::RecordFlags(TreeElement* element, RECT* rect) const {
    UINT flags = (m_rowIndex & 1) ? 0x100 : 0x80;
    flags |= (element->state & TLIS_SELECTED) ? 0x2 : 0x1;
    if ((m_exStyle & TLXS_CLIPRECORDS) && rect) {
        if (rect->right > m_itemArea.right) {
            rect->right = m_itemArea.right;
            flags |= 0x20;
        }
        if (rect->bottom > m_itemArea.bottom) {
            rect->bottom = m_itemArea.bottom;
            flags |= 0x40;
        }
    }
    return flags;
}

void CWOXTreeListCtrl::DrawRow(HDC dc, TreeElement* e, int depth) {
    const int x0 = m_itemArea.left - m_applied.x;
    const int y = e->itemRect.top + m_itemArea.top - m_applied.y;
    const int H = e->itemRect.bottom - e->itemRect.top;
    // Starts at the content's left edge, not at the element's indentation, so the ancestors' tree
    // lines are part of the visibility test.
    RECT row{x0, y, x0 + e->itemRect.right, y + H};
    if (!::RectVisible(dc, &row))
        return;
    tagsTLCNDrawData record;
    record.hdc = dc;
    record.rect = row;
    record.element = e;
    record.flags = RecordFlags(e, &record.rect);
    // Kept for CustomDrawText, which passes parts of it on for the texts of this row.
    m_paintRowFlags = record.flags;
    if (m_style & TLS_OWNERDRAW) {
        SendNotify(TLCN_DRAWITEM, reinterpret_cast<LPARAM>(&record));
        return;
    }
    // Compared again after calls that can run owner code. If the count has changed, the element
    // may be gone, and the method returns without touching it.
    const uint32_t removals = m_removals;
    const bool selected = (e->state & TLIS_SELECTED) != 0;
    int x = x0 + e->itemRect.left;
    const int h = GetItemHeight();
    if ((m_style & TLS_FULLROWSELECT) && selected) {
        const RECT band{x, y, std::min<int>(x0 + e->itemRect.right, m_itemArea.right),
                        std::min<int>(y + H, m_itemArea.bottom)};
        HBRUSH brush = ::CreateSolidBrush(m_selectionColor);
        ::FillRect(dc, &band, brush);
        ::DeleteObject(brush);
    }
    // Lines, buttons and boxes are centred on the standard item height, while the row itself may
    // be higher. With y 40 and h 20 the horizontal line lies at 51.
    const int mid = y + h / 2 + 1;
    if (m_style & TLS_LINES) {
        DottedLine(dc, x + 10, y, x + 10, mid, m_lineColor);
        DottedLine(dc, x + 10, mid, x + 17, mid, m_lineColor);
        // Without a following sibling the vertical line stops at the middle and forms the closing
        // corner.
        if (e->NextSibling())
            DottedLine(dc, x + 10, mid, x + 10, y + h, m_lineColor);
        TreeElement* ancestor = e->parent;
        // Goes one indentation to the left per ancestor and draws a line through the row if
        // siblings of that ancestor still follow below. With x 60 and an indent of 20 the lines
        // are at 50 and 30.
        for (int v = 1; v <= depth && ancestor && ancestor != m_root.get();
             ++v, ancestor = ancestor->parent) {
            if (ancestor->NextSibling())
                DottedLine(dc, x - v * m_indent + 10, y, x - v * m_indent + 10, y + h, m_lineColor);
        }
    }
    if (m_style & TLS_BUTTONS) {
        // Existing children are enough for a button. Only for an element without any is the owner
        // asked, and a nonzero answer shows the button.
        bool button = e->ChildCount() > 0;
        if (!button && (m_style & TLS_CHILDRENONDEMAND))
            button = NotifyElement(TLCN_QUERYHASCHILDREN, e, 0, nullptr) != 0;
        if (m_removals != removals)
            return;
        if (button && ButtonImages())
            DrawListImage(dc, ButtonImages(), (e->state & TLIS_EXPANDED) ? 2 : 1, x + 2, y + h / 2 - 8, 16,
                          16);
    }
    // The space is taken even when this row has no button, so labels of one level line up.
    if (m_style & (TLS_BUTTONS | TLS_LINES))
        x += m_buttonWidth;
    // An element with neither state bit gets no box and no space for one.
    if ((m_style & TLS_CHECKBOXES) && (e->state & (TLIS_CHECKED | TLIS_UNCHECKED))) {
        if (ButtonImages())
            DrawListImage(dc, ButtonImages(), (e->state & TLIS_CHECKED) ? 3 : 4, x + 2, y + h / 2 - 8, 16,
                          16);
        x += m_buttonWidth;
    }
    int pictureWidth = 0;
    // In a selected row the picture comes from the selected list alone; if that is not set, there
    // is no picture and the label moves left.
    CImageList* list = selected ? m_selectedImages : m_normalImages;
    const int index = selected ? e->selectedImage : e->image;
    if (index != -1 && list) {
        DrawListImage(dc, list, index, x, y, m_smallImageWidth, m_smallImageHeight);
        pictureWidth = m_smallImageWidth + ((m_style & TLS_SYSTEMLOOK) ? 5 : 1);
    }
    const bool marked = (e->state & TLIS_MARKED) != 0;
    if (selected) {
        if (m_style & TLS_SYSTEMLOOK) {
            ::SetBkColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
            ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            ::SetBkColor(dc, m_selectionColor);
            ::SetTextColor(dc, marked ? m_markedTextColor : m_bkColor);
        }
        ::SetBkMode(dc, OPAQUE);
    } else {
        // Transparent over a background picture (drawn by the owner here), else opaque.
        const bool picture = (m_style & TLS_OWNERBACKGROUND) != 0;
        ::SetBkMode(dc, picture ? TRANSPARENT : OPAQUE);
        ::SetBkColor(dc, m_bkColor);
        ::SetTextColor(dc, marked ? m_markedTextColor : m_textColor);
    }
    const bool header = (m_style & TLS_HEADER) && m_header.m_hWnd;
    // With a header the label ends where the column at position 2 begins; otherwise it runs to the
    // edge of the item area.
    RECT label{x + pictureWidth, y, header ? GetColumnsWidth(2) - m_applied.x : m_itemArea.right, y + H};
    if (!CustomDrawText(e, 1, dc, e->text, label, m_textFormat))
        ::DrawTextA(dc, e->text, -1, &label, m_textFormat);
    if (m_removals != removals)
        return;
    const int items = header ? m_header.GetItemCount() : 0;
    if (header && m_subItemTextCallback && e->itemData && items > 2) {
        // Filled with the identity order first, so the positions are still usable if the header
        // does not answer. Each entry then gives the item index for a display position.
        std::vector<int> order(static_cast<size_t>(items));
        for (int i = 0; i < items; ++i)
            order[static_cast<size_t>(i)] = i;
        ::SendMessageA(m_header.m_hWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(items),
                       reinterpret_cast<LPARAM>(order.data()));
        for (int p = 2; p < items; ++p) {
            HDITEM item{};
            item.mask = HDI_LPARAM;
            if (!m_header.GetItem(order[static_cast<size_t>(p)], &item))
                continue;
            char key[32];
            // The callback names the column by the header item's lParam in decimal, so 7 becomes
            // "7"; 32 bytes hold any 64-bit value.
            std::snprintf(key, sizeof key, "%lld", static_cast<long long>(item.lParam));
            char buffer[1024] = "";
            UINT format = 2048;
            m_subItemTextCallback(e->itemData, buffer, sizeof buffer, key, &format);
            // Ends the text even if the callback has filled the whole buffer; one that writes
            // nothing leaves it empty.
            buffer[sizeof buffer - 1] = '\0';
            // Leaves 8 pixels free before the next column: a column from 200 to 300 gets its text
            // between 200 and 292 when not scrolled.
            RECT cell{GetColumnsWidth(p) - m_applied.x, y, GetColumnsWidth(p + 1) - 8 - m_applied.x, y + H};
            if (!CustomDrawText(e, p, dc, buffer, cell, format))
                ::DrawTextA(dc, buffer, -1, &cell, format);
            if (m_removals != removals)
                return;
        }
    }
}

void CWOXTreeListCtrl::DrawCell(HDC dc, TreeElement* e) {
    const int x = e->itemRect.left + m_itemArea.left - m_applied.x;
    const int y = e->itemRect.top + m_itemArea.top - m_applied.y;
    // Centred in the cell: a width of 100 and a picture of 32 give x + 50 - 16 = x + 34.
    RECT picture{x + m_cellWidth / 2 - m_largeImageWidth / 2, y, 0, 0};
    picture.right = picture.left + m_largeImageWidth;
    picture.bottom = picture.top + m_largeImageHeight;
    const RECT cellRect{x, y, x + (e->itemRect.right - e->itemRect.left),
                        y + (e->itemRect.bottom - e->itemRect.top)};
    // Both are tested because a picture wider than the cell reaches beyond it.
    if (!::RectVisible(dc, &picture) && !::RectVisible(dc, &cellRect))
        return;
    tagsTLCNDrawData record;
    record.hdc = dc;
    record.rect = picture;
    record.element = e;
    // 0x8 marks a cell, and the record's rectangle is that of the picture, not of the whole cell.
    record.flags = 0x8 | RecordFlags(e, &record.rect);
    m_paintRowFlags = record.flags;
    if (m_style & TLS_OWNERDRAW) {
        SendNotify(TLCN_DRAWITEM, reinterpret_cast<LPARAM>(&record));
        return;
    }
    const bool selected = (e->state & TLIS_SELECTED) != 0;
    const int m = (m_style & TLS_SYSTEMLOOK) ? 10 : 0;
    if (m_normalImages) {
        // Unlike in rows, selected cells use the normal list too and only change the index.
        const int index = selected ? e->selectedImage : e->image;
        if (index != -1)
            DrawListImage(dc, m_normalImages, index, picture.left, record.rect.top + m, m_largeImageWidth,
                          m_largeImageHeight);
    }
    RECT label{x, y + m_largeImageHeight + m + 2, x + m_cellWidth, cellRect.bottom};
    const UINT drawFlags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
    const bool marked = (e->state & TLIS_MARKED) != 0;
    if (selected) {
        if (m_style & TLS_SYSTEMLOOK) {
            ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
        } else {
            ::SetTextColor(dc, m_bkColor);
            ::SetBkColor(dc, m_selectionColor);
        }
        label.right += 1;
        label.bottom += 1;
        // The large height keeps WrapLabel from dropping lines, so a selected cell shows its whole
        // label, with overlong words broken across lines.
        const std::string text = WrapLabel(dc, RECT{0, 0, m_cellWidth, 1000}, e->text, true);
        ::DrawTextA(dc, text.c_str(), -1, &label, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        // DT_CALCRECT has shrunk the rectangle to the text, so the full cell width is set again
        // for centring and the highlight; the calculated height stays.
        label.left = x;
        label.right = x + m_cellWidth;
        if (m_style & TLS_SYSTEMLOOK)
            ::FillRect(dc, &label, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::DrawTextA(dc, text.c_str(), -1, &label, drawFlags);
        // The full label can reach below the item area. The flag reports this for the current
        // pass, and PaintElements clears it at the start of the next.
        if (label.bottom > m_itemArea.bottom)
            m_labelOverflow = true;
    } else {
        ::SetTextColor(dc, marked ? m_markedTextColor : m_textColor);
        ::SetBkColor(dc, m_bkColor);
        ::InflateRect(&label, -3, 0);
        // In a cell narrower than 6 pixels the two margins cross: width 4 gives left x + 3 and
        // right x + 1, so left is pulled back to x + 1.
        label.left = std::min(label.left, label.right);
        const std::string text = WrapLabel(dc, label, e->text, false);
        ::DrawTextA(dc, text.c_str(), -1, &label, drawFlags);
    }
}

// The band in window coordinates, limited to the item area, as a one-pixel frame in lineColor.
void CWOXTreeListCtrl::DrawRubberBand(HDC dc) {
    // The band is kept in content coordinates and may have been dragged in any direction, so its
    // sides are put in order before it is moved into the window and cut.
    RECT band = m_band;
    if (band.left > band.right)
        std::swap(band.left, band.right);
    if (band.top > band.bottom)
        std::swap(band.top, band.bottom);
    ::OffsetRect(&band, m_itemArea.left - m_applied.x, m_itemArea.top - m_applied.y);
    RECT shown{};
    ::IntersectRect(&shown, &band, &m_itemArea);
    CBrush brush;
    if (!brush.CreateSolidBrush(m_lineColor))
        return;
    CDC* cdc = CDC::FromHandle(dc);
    cdc->DrawDragRect(::IsRectEmpty(&shown) ? nullptr : &shown, SIZE{1, 1},
                      m_bandOnScreen ? &m_bandDrawn : nullptr, SIZE{1, 1}, &brush, &brush);
    // Remembers the frame as drawn, because the next call has to pass exactly this rectangle to
    // have it removed.
    m_bandDrawn = shown;
    m_bandOnScreen = !::IsRectEmpty(&shown);
}
