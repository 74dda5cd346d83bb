// The button painter's text: placed plain text or a markup document, and the ideal size.
#include "WOXUniButtonGUIBase.h"

#include "WOXUniButtonGUIBaseState.h"

#include "WOXControlUtilities.h"
#include "WOXDIB.h"
#include "WOXDrawDIB.h"
#include "WOXMarkup.h"

#include <string>

namespace {

// Measures with whatever font is selected into dc, so callers select theirs first. Line breaks are
// not honoured: the text counts as one line.
SIZE Extent(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

} // namespace

// Listeners of the text event run before any text is drawn. The extended style then picks the
// path: plain text goes through the device context, markup straight to the surface.
void CWOX_UniButtonGUIBase::RenderText(CDC* dc, IWOXMemoryRC* surface, CWOX_ControlBase* control,
                                       const CSize& size) {
    const RECT client{0, 0, size.cx, size.cy};
    FireTextDrawing(MakeSender(control), dc, &client);
    if (control->GetExtendedStyle() & WOXB_XFLG_MARKUPTEXTFORMAT)
        RenderMarkupText(surface, control, size);
    else
        RenderPlainText(dc, control, size);
}

void CWOX_UniButtonGUIBase::RenderPlainText(CDC* dc, CWOX_ControlBase* control, const CSize& size) {
    HDC hdc = dc->GetSafeHdc();
    RECT rect{0, 0, size.cx, size.cy};
    SetBkMode(hdc, TRANSPARENT);
    // Without a current font the context keeps its own, and previous stays null so that nothing is
    // restored at the end.
    HFONT font = m_state->currentFont ? static_cast<HFONT>(m_state->currentFont->GetSafeHandle()) : nullptr;
    HGDIOBJ previous = font ? SelectObject(hdc, font) : nullptr;
    const CString text = control->GetText();
    const std::string plain(static_cast<const char*>(text));
    const SIZE extent = Extent(hdc, plain);
    // Centres single-line text by its extent: in 100 x 30 with an extent of 40 x 16, left is 50 -
    // 20 = 30 and top is 15 - 8 = 7, while right and bottom stay 100 and 30. Multi-line and
    // multi-font controls keep the whole client area.
    if (!(control->GetStyle() & (WOXB_MULTILINE | WOXB_MULTIPLE_FONTS))) {
        rect.left = size.cx / 2 - extent.cx / 2;
        rect.top = size.cy / 2 - extent.cy / 2;
        // The tests run in order and overwrite each other: right wins over left, and bottom over
        // top, when both flags are set.
        const uint32_t flags = m_state->flags;
        if (flags & WOXB_TEXT_LEFT) {
            rect.left = 1;
            rect.right = size.cx;
        }
        if (flags & WOXB_TEXT_RIGHT) {
            rect.left = size.cx - extent.cx;
            rect.right = size.cx;
        }
        if (flags & WOXB_TEXT_TOP) {
            rect.top = 1;
            rect.bottom = extent.cy + 1;
        }
        if (flags & WOXB_TEXT_BOTTOM) {
            rect.top = size.cy - extent.cy;
            rect.bottom = size.cy;
        }
    }
    // Offsets shrink the rectangle after alignment: left and right offsets of 4 turn 30..100 into
    // 34..96.
    const CWOXRect& offsets = m_state->textOffsets;
    rect.left += offsets.left;
    rect.top += offsets.top;
    rect.right -= offsets.right;
    rect.bottom -= offsets.bottom;
    m_state->lastTextRect = CWOXRect{rect.left, rect.top, rect.right, rect.bottom};
    // Mid grey stands in when no colour has been chosen.
    const WOXColor* chosen = GetTextColour();
    const WOXColor colour = chosen ? *chosen : WOXColor(128, 128, 128);
    if (HasImageWithAlpha()) {
        // Keeps the surface's alpha meaningful under the text.
        WOXColour16 c16;
        c16.red = static_cast<uint16_t>(colour.red);
        c16.green = static_cast<uint16_t>(colour.green);
        c16.blue = static_cast<uint16_t>(colour.blue);
        DrawTextWithAlpha(hdc, plain.c_str(), rect, font, c16, m_state->textFormat);
    } else {
        SetTextColor(hdc, colour.ToColorRef());
        DrawTextA(hdc, plain.c_str(), static_cast<int>(plain.size()), &rect, m_state->textFormat);
    }
    // Puts the old font back, since a font still selected into a context cannot be properly
    // deleted.
    if (previous)
        SelectObject(hdc, previous);
}

// RenderPlainText asks this to choose between DrawTextWithAlpha and plain GDI text. A missing
// state or bitmap counts as no alpha.
bool CWOX_UniButtonGUIBase::HasImageWithAlpha() const {
    return m_state && m_state->currentBitmap && !m_state->currentBitmap->IsEmpty() &&
           m_state->currentBitmap->IsPremultiplied();
}

void CWOX_UniButtonGUIBase::RenderMarkupText(IWOXMemoryRC* surface, CWOX_ControlBase* control,
                                             const CSize& size) {
    const CWOXRect& offsets = m_state->textOffsets;
    const RECT rect{offsets.left, offsets.top, size.cx - offsets.right, size.cy - offsets.bottom};
    // Made again only when the control's text changed (a label the program sets later).
    const std::string text(static_cast<const char*>(control->GetText()));
    // Only the text is compared, so a new format or font reaches the document when it is next
    // rebuilt.
    if (!m_state->markup || text != m_state->markupText) {
        m_state->markup = SmartPointer<CWOXMarkupTextDocument>(new CWOXMarkupTextDocument());
        const WOXLogFontPtr font = GetNormalFont();
        m_state->markup->SetText(text, m_state->textFormat, font ? font.Get() : nullptr);
        m_state->markupText = text;
    }
    m_state->markup->Draw(surface, rect);
}

// Answers 0 x 0 without a state or control, and the control's present size when there is no text
// or no context to measure with.
CWOXSize CWOX_UniButtonGUIBase::CalcIdealSize(CWOX_ControlBase* control) {
    if (!m_state || !control)
        return CWOXSize(0, 0);
    const CSize size = control->GetSize();
    const CString text = control->GetText();
    if (text.IsEmpty())
        return size;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return size;
    // Without this the extent would come from the memory context's default font.
    if (!m_state->currentFont)
        SelectCurrentFont(0);
    HFONT font = m_state->currentFont ? static_cast<HFONT>(m_state->currentFont->GetSafeHandle()) : nullptr;
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    const bool multiline = (control->GetStyle() & WOXB_MULTILINE) != 0;
    const std::string measured = multiline ? GetLongestToken(static_cast<const char*>(text), "\r\n")
                                           : std::string(static_cast<const char*>(text));
    const SIZE extent = Extent(dc, measured);
    LONG w = extent.cx, h = extent.cy;
    const CWOXSize maxExtent = m_state->maxTextExtent, minExtent = m_state->minTextExtent;
    // A limit of 0 means none. The width is capped before the multi-line layout, so the height
    // below is computed for the capped width.
    if (maxExtent.cx != 0 && maxExtent.cx < w)
        w = maxExtent.cx;
    // The longest word may push the width past the maximum again: a cap of 60 and a word of 80
    // give 80. DT_CALCRECT then yields the height at that width without drawing.
    if (multiline) {
        const SIZE word = Extent(dc, GetLongestToken(static_cast<const char*>(text), " \r\n"));
        if (word.cx > w)
            w = word.cx;
        RECT laid{0, 0, w, 0};
        DrawTextA(dc, static_cast<const char*>(text), text.GetLength(), &laid,
                  m_state->textFormat | DT_CALCRECT);
        h = laid.bottom - laid.top;
    }
    if (maxExtent.cy != 0 && maxExtent.cy < h)
        h = maxExtent.cy;
    // Minimums come last and so beat the maximums: text of 120 with maximum 50 and minimum 80 ends
    // at 80.
    if (minExtent.cx != 0 && minExtent.cx > w)
        w = minExtent.cx;
    if (minExtent.cy != 0 && minExtent.cy > h)
        h = minExtent.cy;
    if (previous)
        SelectObject(dc, previous);
    DeleteDC(dc);
    const CWOXRect& offsets = m_state->textOffsets;
    // The offsets are added outside the limits: a width capped at 80 with offsets of 4 and 4
    // answers 88.
    return CWOXSize(w + offsets.left + offsets.right, h + offsets.top + offsets.bottom);
}
