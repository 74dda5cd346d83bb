// The tree-list control's child windows: the background and pressed pictures, the owner-drawn
// bar backgrounds, the scroll faders that stand in for standard bars (made, placed, kept in step
// with the scroll state, and heard as their listener), the floating mode and the window region.
#include "WOXTreeListCtrl.h"

#include "WOXDIB.h"
#include "WOXFader.h"
#include "WOXFaderTemplate.h"

#include <algorithm>

namespace {

// The faders report through one listener, m_faderEvents, so the window id is what tells the
// vertical bar from the horizontal one in the handlers below. The two ids must stay different.
constexpr UINT kVerticalFaderId = 1006;
constexpr UINT kHorizontalFaderId = 1007;

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}
// An empty or inverted rectangle fails. ArrangeChildWindows uses this to hold back a fader until
// the layout has given its bar a real size.
bool Positive(const RECT& r) {
    return Width(r) > 0 && Height(r) > 0;
}

} // namespace

// ---- pictures ----

void CWOXTreeListCtrl::LoadPictures() {
    RECT client{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    // Without a window the client rectangle stays zero, and the lower bound of 1 still gives
    // CreateBlank a legal size.
    const int w = std::max<int>(1, Width(client)), h = std::max<int>(1, Height(client));
    // A file that does not load gives a plain picture of the window's size.
    auto load = [&](const std::string& file, std::unique_ptr<CWOX_DIB>& picture, COLORREF fill) {
        if (file.empty() || picture) // a file is read once; a picture set since stays
            return;
        auto dib = std::make_unique<CWOX_DIB>();
        if (!dib->LoadFile(file.c_str())) {
            if (!dib->CreateBlank(w, h, 24, 0))
                return;
            if (fill)
                dib->Fill(fill);
        }
        picture = std::move(dib);
    };
    load(m_backgroundFile, m_backgroundPicture, 0);
    // Read as a COLORREF, whose low byte is red, this is red 200, green 100, blue 50. The
    // background call passes 0, which skips Fill and leaves the blank picture as CreateBlank made
    // it.
    load(m_pressedFile, m_pressedPicture, 0x3264C8);
}

BOOL CWOXTreeListCtrl::SetBackgroundBitmap(const BITMAPINFOHEADER* source, const void* bits, BOOL pressed) {
    if (!source || !bits) {
        RecordError(E_POINTER);
        return FALSE;
    }
    auto dib = std::make_unique<CWOX_DIB>();
    if (!dib->LoadFromBitmap(reinterpret_cast<const BITMAPINFO*>(source), static_cast<const uint8_t*>(bits))) {
        RecordError(E_OUTOFMEMORY);
        return FALSE;
    }
    // The size has to be read before the move, because dib is null afterwards. Up to this point a
    // failure returns with the former picture still in place.
    const int w = dib->GetWidth(), h = dib->GetHeight();
    (pressed ? m_pressedPicture : m_backgroundPicture) = std::move(dib);
    // The window takes the picture's size.
    m_windowRect.right = m_windowRect.left + w;
    m_windowRect.bottom = m_windowRect.top + h;
    // m_windowRect is just a record until this call moves the real window to it. LoadPictures,
    // which runs inside, skips a slot that is already filled, so the picture set here survives.
    ArrangeChildWindows();
    return TRUE;
}

// ---- owner-drawn bar backgrounds ----

void CWOXTreeListCtrl::DrawOwnerBarPictures() {
    // The first index is the bar (0 vertical, 1 horizontal), the second the look (0 background, 1
    // pressed). All four are emptied first, so any early return leaves null pictures rather than
    // ones from an earlier size.
    m_ownerBarPictures[0][0].reset();
    m_ownerBarPictures[0][1].reset();
    m_ownerBarPictures[1][0].reset();
    m_ownerBarPictures[1][1].reset();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (!Positive(client))
        return;
    // A bar whose style bit is off is null here and is then skipped both in the clip region and in
    // the cutting.
    const RECT* bars[2] = {(m_style & TLS_VSCROLL) ? &m_verticalBarRect : nullptr,
                           (m_style & TLS_HSCROLL) ? &m_horizontalBarRect : nullptr};
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen DC, not the memory DC: a fresh memory DC holds
    // a monochrome bitmap, and one made to match it would have no colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, Width(client), Height(client));
    ::ReleaseDC(nullptr, screen);
    if (!memory || !bitmap) {
        if (memory)
            ::DeleteDC(memory);
        if (bitmap)
            ::DeleteObject(bitmap);
        return;
    }
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    // The region starts empty and grows by one rectangle for each bar in use, so the owner's
    // drawing reaches the bars alone. SelectClipRgn works with a copy, which is why the region can
    // be deleted right after it.
    HRGN clip = ::CreateRectRgn(0, 0, 0, 0);
    for (const RECT* bar : bars)
        if (bar) {
            HRGN part = ::CreateRectRgnIndirect(bar);
            ::CombineRgn(clip, clip, part, RGN_OR);
            ::DeleteObject(part);
        }
    ::SelectClipRgn(memory, clip);
    ::DeleteObject(clip);
    // The owner draws the whole bitmap twice, as the background (part 1) and as the pressed
    // look (part 4); each time the bars' rectangles are cut out of it.
    for (int pass = 0; pass < 2; ++pass) {
        tagsTLCNDrawData record{};
        record.hdc = memory;
        record.area = client;
        record.rect = client;
        record.flags = pass == 0 ? 1 : 4; // the part: background, pressed look
        SendNotify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&record));
        ::SelectObject(memory, old);
        // The bitmap is taken out of the memory DC while it is read, since GDI wants a bitmap free
        // of any DC when its bits are fetched, and goes back in for the next pass.
        CWOX_DIB whole;
        const bool read = whole.LoadFromHBITMAP(bitmap);
        old = ::SelectObject(memory, bitmap);
        for (int b = 0; b < 2 && read; ++b) {
            if (!bars[b])
                continue;
            auto part = std::make_unique<CWOX_DIB>();
            // A part is stored when it was cut out and has, or could be brought to, 24 bits per
            // pixel. Otherwise its slot stays null and MakeFader leaves that picture out of the
            // skin.
            if (part->CopyFrom(whole, bars[b]) && (part->GetBitCount() == 24 || part->ConvertDepth(24)))
                m_ownerBarPictures[b][pass] = std::move(part);
        }
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

// ---- faders ----

CWOX_Fader* CWOXTreeListCtrl::MakeFader(bool horizontal) {
    const RECT& bar = horizontal ? m_horizontalBarRect : m_verticalBarRect;
    auto fader = std::make_unique<CWOX_Fader>();
    fader->GetListeners().AddListenerWithMask(&m_faderEvents, 0);
    // A fader whose window cannot be made is destroyed on return. The member slot stays null, so
    // the next ArrangeChildWindows tries again.
    if (!fader->CreateFader(bar, this, horizontal ? kHorizontalFaderId : kVerticalFaderId, 0x10000120))
        return nullptr;
    // Two equal blit recipes: a plain copy with 10-pixel end pieces along the bar.
    tagsWOXGUIGenericOptions recipe;
    recipe.rasterOperation = SRCCOPY;
    recipe.colourKey = RGB(255, 0, 255);
    recipe.borders = horizontal ? CWOXRect{10, 0, 10, 0} : CWOXRect{0, 10, 0, 10};
    fader->SetBlitTemplate(recipe, 0);
    fader->SetBlitTemplate(recipe, 1);
    // Its skin: the style word and the two pictures of its bar.
    const int b = horizontal ? 1 : 0;
    CWOX_DIB* normal = m_ownerBarPictures[b][0].get();
    CWOX_DIB* pressed = m_ownerBarPictures[b][1].get();
    // The pictures handed to the skin are already cut to the bar, so the source rectangle starts
    // at 0,0 and not at the bar's place in the window.
    RECT source{0, 0, Width(bar), Height(bar)};
    if (!(m_style & 0x2)) {
        // Cut from the window's pictures at the bar.
        auto cut = [&](const std::unique_ptr<CWOX_DIB>& from, std::unique_ptr<CWOX_DIB>& into) {
            into.reset();
            RECT r = bar;
            // The bar must lie wholly inside the picture. A bar from x 284 to 300 gets nothing
            // from a picture 290 wide, and the fader then goes without that picture.
            if (from && r.right <= from->GetWidth() && r.bottom <= from->GetHeight() && r.left >= 0 && r.top >= 0) {
                auto part = std::make_unique<CWOX_DIB>();
                if (part->CopyFrom(*from, &r))
                    into = std::move(part);
            }
            return into.get();
        };
        // The skin receives raw pointers, so the cut pieces are kept in m_faderPictures, where
        // they outlive this call.
        normal = cut(m_backgroundPicture, m_faderPictures[b][0]);
        pressed = cut(m_pressedPicture, m_faderPictures[b][1]);
    }
    WOXFaderTemplate skin;
    skin.dwFlags = m_faderStyles[b][0] | 0x400000;
    // Each option bit is set together with its pointer, so the template does not announce a
    // picture that is null.
    if (normal) {
        skin.dwOptions |= WOXF_OPT_BKGDIB;
        skin.pBackgroundDIB = normal;
        skin.rcBackgroundPlacement = source;
    }
    if (pressed) {
        skin.dwOptions |= WOXF_OPT_THUMBDIB;
        skin.pThumbDIB = pressed;
        skin.rcThumbPlacement = source;
    }
    fader->ApplyTemplate(skin);
    (horizontal ? m_horizontalFader : m_verticalFader) = std::move(fader);
    return (horizontal ? m_horizontalFader : m_verticalFader).get();
}

// Brings the window, pictures, faders and header in line with m_windowRect and the style bits.
// SetWindowPos delivers its size and move messages before it returns, and a handler of those may
// lead back here; m_arranging turns such a nested call into a no-op.
void CWOXTreeListCtrl::ArrangeChildWindows() {
    if (!m_hWnd || m_arranging)
        return;
    m_arranging = true;
    InvalidateLayout();
    const bool floating = (m_exStyle & TLXS_FLOATING) != 0;
    const RECT shown = floating ? FloatingWindowRect() : m_windowRect;
    ::SetWindowPos(m_hWnd, nullptr, shown.left, shown.top, Width(shown), Height(shown),
                   SWP_NOZORDER | (floating ? SWP_NOREDRAW | SWP_NOACTIVATE : 0));
    const bool standard = (m_style & TLS_STANDARDBARS) != 0;
    const bool faderMissing = !m_verticalFader || !m_horizontalFader;
    // Without any bar there is nothing to cut out of the owner's drawing.
    if ((m_style & 0x2) && !standard && faderMissing && (m_style & (TLS_VSCROLL | TLS_HSCROLL)) &&
        (!(m_style & TLS_VSCROLL) || Positive(m_verticalBarRect)) &&
        (!(m_style & TLS_HSCROLL) || Positive(m_horizontalBarRect)))
        DrawOwnerBarPictures();
    LoadPictures();
    if (standard) {
        if (m_header.m_hWnd && (m_style & TLS_HEADER))
            PositionHeader();
        for (auto [bar, rect] : {std::pair{&m_verticalScrollBar, &m_verticalBarRect},
                                 std::pair{&m_horizontalScrollBar, &m_horizontalBarRect}})
            if (bar->m_hWnd)
                ::SetWindowPos(bar->m_hWnd, HWND_TOP, rect->left, rect->top, Width(*rect), Height(*rect), 0);
    } else {
        for (bool horizontal : {false, true}) {
            const DWORD bit = horizontal ? TLS_HSCROLL : TLS_VSCROLL;
            // A reference to the member itself, so that DropFader can empty the slot and the test
            // after it sees the current state.
            std::unique_ptr<CWOX_Fader>& slot = horizontal ? m_horizontalFader : m_verticalFader;
            // A bar whose style bit is off loses its fader; one is made once its bar has a size.
            if (!(m_style & bit))
                DropFader(slot);
            else if (!slot && Positive(horizontal ? m_horizontalBarRect : m_verticalBarRect))
                MakeFader(horizontal);
        }
        if (m_header.m_hWnd && (m_style & TLS_HEADER))
            PositionHeader();
        // The pointers are fetched after the loop above, so faders just made are placed and
        // dropped ones show up as null. HWND_TOP lifts them above the other child windows.
        for (auto [fader, rect] : {std::pair{m_verticalFader.get(), &m_verticalBarRect},
                                   std::pair{m_horizontalFader.get(), &m_horizontalBarRect}})
            if (fader && fader->m_hWnd)
                ::SetWindowPos(fader->m_hWnd, HWND_TOP, rect->left, rect->top, Width(*rect), Height(*rect), 0);
    }
    m_arranging = false;
}

void CWOXTreeListCtrl::DropFader(std::unique_ptr<CWOX_Fader>& fader) {
    if (!fader)
        return;
    // The order matters: the listener goes first so that tearing down the window is no longer
    // reported to the control, then the window, then the object that wraps it.
    fader->GetListeners().RemoveListener(&m_faderEvents);
    if (fader->m_hWnd)
        fader->DestroyWindow();
    fader.reset();
}

void CWOXTreeListCtrl::UpdateFaders() {
    const int areaW = Width(m_itemArea), areaH = Height(m_itemArea);
    auto update = [&](CWOX_Fader* fader, int content, int area, int position, bool vertical) {
        if (!fader)
            return;
        // The scroll range is what does not fit: content 1000 in an area of 200 gives 800, and
        // content smaller than the area gives 0.
        const int end = std::max(0, content - area);
        fader->SetRange(0, end, 0);
        if (m_style & TLS_SYSTEMLOOK)
            fader->SetEmptyRange(end == 0);
        // Not while the user drags it.
        fader->SetPos(vertical ? end - position : position, true, false);
        RECT bar{};
        ::GetClientRect(fader->m_hWnd, &bar);
        const int length = vertical ? Height(bar) : Width(bar);
        // The thumb: the area's share of the bar, at least 15 pixels; the whole bar without content.
        double thumb = length;
        if (content > 0) {
            // With content 1000, area 200 and a bar of 200 pixels the thumb is 40 pixels, passed
            // on as 20 percent. Content 10000 would give 4 pixels, which is raised to 15, or 7.5
            // percent.
            thumb = static_cast<double>(area) * length / content;
            if (thumb <= 14)
                thumb = 15;
        }
        // A bar without length would divide by zero, so it gets 100 percent. The cap covers an
        // area larger than the content.
        fader->SetThumbSize(length > 0 ? static_cast<float>(std::min(100.0, thumb * 100.0 / length)) : 100.0f);
        fader->SetPageSize(area);
    };
    update(m_verticalFader.get(), m_contentHeight, areaH, m_requested.y, true);
    update(m_horizontalFader.get(), m_contentWidth, areaW, m_requested.x, false);
    if (m_exStyle & TLXS_FLOATING)
        UpdateFloatingExtents();
}

void CWOXTreeListCtrl::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) {
    // The faders are told apart by their window ids.
    const bool vertical = sender.GetId() == kVerticalFaderId;
    CWOX_Fader* fader = vertical ? m_verticalFader.get() : m_horizontalFader.get();
    if (!fader || (!vertical && sender.GetId() != kHorizontalFaderId))
        return;
    bool step = true;
    if (byUser) {
        if (vertical) {
            const int end = fader->GetRangeMax();
            SetVScroll(end - static_cast<int>(position), true);
            if (m_style & 0x10000000) {
                // Repaint only after a change of at least one row, or at the end of the range.
                FindVisibleElements();
                const bool beyond = m_requested.y > end - position;
                TreeElement* row = beyond ? m_partlyVisible : m_firstVisible;
                const int rowHeight = row ? Height(row->itemRect) : RowHeight(nullptr);
                const bool atEnd = beyond ? position == 0 : position == end;
                if (std::abs(m_requested.y - m_pagePosition) >= rowHeight && !atEnd)
                    m_pagePosition = m_requested.y;
                else
                    step = false;
            }
        } else {
            // The horizontal position is the offset itself, without mirroring. With smooth
            // scrolling on, the movement is left to the timer, where OnTimer calls
            // SmoothScrollStep.
            SetHScroll(static_cast<int>(position), true);
            if (m_style & TLS_SMOOTHSCROLL)
                step = false;
        }
    }
    if (step) {
        RepaintItemArea();
        // The argument is a time in seconds. 0.03 stands in for the elapsed time that OnTimer
        // would measure.
        SmoothScrollStep(0.03);
    }
}

void CWOXTreeListCtrl::OnFaderMouseEvent(const CWOX_Sender&, int code, long) {
    // Focus goes to the control rather than the fader, so that the keys keep arriving at
    // HandleKey.
    if (code == 1 && m_hWnd)
        ::SetFocus(m_hWnd);
}

bool CWOXTreeListCtrl::OnFaderWheel(const CWOX_Sender& sender, int delta) {
    if (sender.GetId() != kVerticalFaderId || !m_verticalFader)
        return true;
    // A negative delta is the wheel turned towards the user, which pages forward, the same
    // direction that HandleKey asks for with Page Down.
    ScrollPage(delta < 0, nullptr);
    RepaintItemArea();
    return false; // the control takes the wheel
}

void CWOXTreeListCtrl::OnFaderValueSet(const CWOX_Sender& sender, long value) {
    if (sender.GetId() == kHorizontalFaderId && m_horizontalFader) {
        SetHScroll(static_cast<int>(value), true);
        RepaintItemArea();
    }
}

// ---- floating mode ----

RECT CWOXTreeListCtrl::FloatingWindowRect() const {
    // m_windowRect keeps the size with both bars showing; m_extents is the strip given up for
    // hidden ones. RefreshWindowRectFromWindow does the reverse.
    RECT r = m_windowRect;
    r.right -= m_extents.cx;
    r.bottom -= m_extents.cy;
    return r;
}

void CWOXTreeListCtrl::UpdateFloatingExtents() {
    const SIZE before = m_extents;
    const bool hasFloatingPart = !::IsRectEmpty(&m_floatingExtents);
    const bool needH = m_contentWidth > Width(m_itemArea);
    const bool needV = m_contentHeight > Height(m_itemArea);
    // Gives the strip to take off for one bar: 0 while the bar is needed or its keep bit is set,
    // otherwise the floating part's extent or the bar's own thickness. A window 300 high whose
    // horizontal bar starts at 284 loses 16.
    auto extent = [&](bool needed, DWORD keep, int fromPart, int fromBar) {
        if (needed || (m_exStyle & keep))
            return 0;
        return std::max(0, hasFloatingPart ? fromPart : fromBar);
    };
    m_extents.cy = extent(needH, TLXS_FLOATKEEPH, m_floatingExtents.bottom, Height(m_windowRect) - m_horizontalBarRect.top);
    m_extents.cx = extent(needV, TLXS_FLOATKEEPV, m_floatingExtents.right, Width(m_windowRect) - m_verticalBarRect.left);
    // Once the horizontal bar is hidden the user could not scroll back, so a sideways offset left
    // from before is cleared.
    if (m_extents.cy && m_requested.x) {
        m_requested.x = 0;
        ApplyOffset(0, m_applied.y);
    }
    // Arranging again is needed only when a strip really changed. The height strip belongs to the
    // horizontal fader and the width strip to the vertical one; SW_SHOWNA shows a fader without
    // activating it.
    if (before.cx != m_extents.cx || before.cy != m_extents.cy) {
        if (m_horizontalFader && m_horizontalFader->m_hWnd)
            m_horizontalFader->ShowWindow(m_extents.cy ? SW_HIDE : SW_SHOWNA);
        if (m_verticalFader && m_verticalFader->m_hWnd)
            m_verticalFader->ShowWindow(m_extents.cx ? SW_HIDE : SW_SHOWNA);
        ArrangeChildWindows();
    }
}

void CWOXTreeListCtrl::RefreshWindowRectFromWindow() {
    if (!m_hWnd)
        return;
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // GetWindowRect answers in screen coordinates, while a child window is placed in those of its
    // parent.
    if (HWND parent = ::GetParent(m_hWnd))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // The real window lacks the hidden strips, so they are added back: 184 pixels high with a
    // strip of 16 is recorded as 200.
    r.right += m_extents.cx;
    r.bottom += m_extents.cy;
    m_windowRect = r;
}

// ---- window region ----

void CWOXTreeListCtrl::ApplyWindowRegion(int oldWidth, int oldHeight, int width, int height) {
    // The client less the corner between the two bars, moved by the change of the client size.
    const int dx = width - oldWidth, dy = height - oldHeight;
    HRGN region = ::CreateRectRgn(0, 0, width, height);
    // The bar rectangles are taken as those of the old size and shifted by the growth. Bars at
    // left 184 and top 184 in a 200 by 200 client that becomes 300 by 250 put the corner at
    // 284,234 to 300,250.
    HRGN corner = ::CreateRectRgn(m_verticalBarRect.left + dx, m_horizontalBarRect.top + dy, width, height);
    if (region && corner)
        ::CombineRgn(region, region, corner, RGN_DIFF);
    if (corner)
        ::DeleteObject(corner);
    // On success the system owns the region and it must not be deleted; after a failure it is
    // still ours to free.
    if (region && !::SetWindowRgn(m_hWnd, region, TRUE))
        ::DeleteObject(region);
}
