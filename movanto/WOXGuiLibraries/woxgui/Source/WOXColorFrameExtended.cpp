// The extended colour-frame painter.
#include "WOXColorFrameExtended.h"

#include "WOXControlUtilities.h"
#include "WOXGenericOptionsBlit.h"
#include "WOXMemoryRC.h"

CWOX_ColorFrameExtended::CWOX_ColorFrameExtended() : m_ext(new ColorFrameExtendedLook) {}

CWOX_ColorFrameExtended::~CWOX_ColorFrameExtended() = default;

// The control serves only as a null test; the painter keeps no state per control.
void CWOX_ColorFrameExtended::Invalidate(CWOX_ControlBase* control) {
    if (control)
        Stale();
}
bool CWOX_ColorFrameExtended::IsValid() const {
    return m_ext && (m_ext->state & 1u);
}
// The normal, disabled, highlighted and pushed entries all lead to the same Draw, so the frame
// looks alike in each state.
void CWOX_ColorFrameExtended::DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Draw(surface, control);
}
void CWOX_ColorFrameExtended::DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Draw(surface, control);
}
void CWOX_ColorFrameExtended::DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Draw(surface, control);
}
void CWOX_ColorFrameExtended::DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Draw(surface, control);
}

unsigned char CWOX_ColorFrameExtended::GetAlpha() const {
    return m_ext ? uint8_t(m_ext->alpha & 0xFF) : 0;
}
void CWOX_ColorFrameExtended::SetAlpha(unsigned char alpha) {
    if (m_ext) {
        m_ext->alpha = alpha;
        Stale();
    }
}
WOXColor CWOX_ColorFrameExtended::GetColor() const {
    return m_ext ? m_ext->textColor : WOXColor(0, 0, 0, 0);
}
void CWOX_ColorFrameExtended::SetColor(WOXColor colour) {
    if (m_ext) {
        m_ext->textColor = colour;
        Stale();
    }
}
CWOXRect CWOX_ColorFrameExtended::GetRect() const {
    return m_ext ? m_ext->textOffsets : CWOXRect();
}
void CWOX_ColorFrameExtended::SetRect(CWOXRect offsets) {
    if (m_ext) {
        m_ext->textOffsets = offsets;
        Stale();
    }
}
unsigned CWOX_ColorFrameExtended::GetOptions() const {
    return m_ext ? m_ext->textFormat : 0;
}
void CWOX_ColorFrameExtended::SetOptions(unsigned format) {
    if (m_ext) {
        m_ext->textFormat = format;
        Stale();
    }
}

int CWOX_ColorFrameExtended::SetStateBitmap(int state, const CWOX_DIB* source, const RECT* sourceRect,
                                            CWOX_ControlBase* control) {
    if (!m_ext || !source || !sourceRect || !control || state != 0)
        return 0;
    RECT region{};
    if (!ValidateSourceRect(&region, source, sourceRect))
        return 0;
    // The copy is finished before the held bitmap is replaced, so a failure leaves the old picture
    // in place.
    BitmapPtr bitmap(new CWOX_DIB);
    if (!bitmap->CopyFrom(*source, &region))
        return 0;
    m_ext->stateBitmap = bitmap;
    Stale();
    return 1;
}

CWOXRect CWOX_ColorFrameExtended::GetFrameMargins() const {
    return m_ext ? m_ext->frameMargins : CWOXRect();
}
void CWOX_ColorFrameExtended::SetFrameMargins(CWOXRect margins) {
    if (m_ext) {
        m_ext->frameMargins = margins;
        Stale();
    }
}
int32_t CWOX_ColorFrameExtended::GetCaptionSize() const {
    return m_ext ? m_ext->captionSize : 0;
}
void CWOX_ColorFrameExtended::SetCaptionSize(int32_t size) {
    if (m_ext) {
        m_ext->captionSize = size;
        Stale();
    }
}
CWOX_ColorFrameGUIBase::FontPtr CWOX_ColorFrameExtended::GetFont() const {
    return m_ext ? m_ext->font : FontPtr();
}
// A null font is ignored, so a font once set can be replaced but not removed. Passing the same
// object again does nothing either.
void CWOX_ColorFrameExtended::SetFont(FontPtr font) {
    if (!m_ext || !font || font.Get() == m_ext->font.Get())
        return;
    m_ext->font = font;
    Stale();
}
CWOX_ColorFrameGUIBase::OptionsPtr CWOX_ColorFrameExtended::GetGenericOptions() const {
    return m_ext ? m_ext->genericOptions : OptionsPtr();
}
// Changes the caller's object itself, since the pointer is shared and not copied. Null is
// accepted: Draw then skips the generic step and draws a line frame as the etched line.
void CWOX_ColorFrameExtended::SetGenericOptions(OptionsPtr options) {
    if (!m_ext)
        return;
    if (options) {
        // An empty source means the whole bitmap: with one of 64 by 16 it becomes 0, 0, 64, 16. If
        // no bitmap is held yet the source stays empty, and Draw leaves out the generic step.
        if (options->source == CWOXRect() && Usable()) {
            const CWOX_DIB& b = *m_ext->stateBitmap;
            options->source = CWOXRect{0, 0, b.GetWidth(), b.GetAbsHeight()};
        }
        if (options->rasterOperation == 0)
            options->rasterOperation = SRCCOPY;
    }
    m_ext->genericOptions = options;
    Stale();
}
void CWOX_ColorFrameExtended::SetTransparentColor(WOXColor colour) {
    if (m_ext) {
        m_ext->transparentColor = colour;
        Stale();
    }
}
CWOX_ColorFrameGUIBase::BitmapPtr CWOX_ColorFrameExtended::GetStateBitmap() const {
    return m_ext ? m_ext->stateBitmap : BitmapPtr();
}

// In a frame of 100 by 20, offsets 4, 2, 4, 2 give 4, 2, 96, 18. A left of -30 with a right of 4
// starts at 96 - 30 = 66. A left of 10 with a right of -40 ends at 10 + 40 = 50. The right and
// bottom tests come last because they build on the final left and top.
RECT CWOX_ColorFrameExtended::TextRect(const RECT& frame, const CWOXRect& o) {
    RECT t{frame.left + o.left, frame.top + o.top, frame.right - o.right, frame.bottom - o.bottom};
    if (o.left < 0)
        t.left = o.left + t.right;
    if (o.top < 0)
        t.top = o.top + t.bottom;
    if (o.right < 0)
        t.right = t.left - o.right;
    if (o.bottom < 0)
        t.bottom = t.top - o.bottom;
    return t;
}

// Expects m_ext to be set, which Draw has checked. Without a text or a font nothing is drawn.
void CWOX_ColorFrameExtended::DrawText(HDC dc, const RECT& r, CWOX_ControlBase* control) const {
    const CString text = control->GetText();
    if (text.IsEmpty() || !m_ext->font)
        return;
    HFONT font = CreateFontIndirectA(m_ext->font.Get());
    if (!font)
        return;
    HGDIOBJ oldFont = SelectObject(dc, font);
    const COLORREF oldColour = SetTextColor(dc, m_ext->textColor.ToColorRef());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // No offsets at all place the text in the caption band; any offset places it inside the
    // frame (offsets equal in pairs, as 4, 2, 4, 2, are an inset, not "no placement").
    const CWOXRect& o = m_ext->textOffsets;
    if (o == CWOXRect()) {
        // A caption size of 0 means no band, so text without offsets is then not shown at all.
        if (m_ext->captionSize != 0) {
            RECT band{r.left, r.top, r.right, r.top + m_ext->captionSize};
            const DWORD ws = control->GetWindowStyle();
            // The default text format without DT_CENTER; the horizontal alignment is added from
            // the window style.
            UINT format = 0x8024;
            // Both bits or neither centre the text, 0x200 alone puts it right, and 0x100 alone
            // adds nothing, which leaves it at the left.
            if ((ws & 0x300) == 0x300 || (ws & 0x300) == 0)
                format |= DT_CENTER;
            else if (ws & 0x200)
                format |= DT_RIGHT;
            ::DrawTextA(dc, text.GetString(), text.GetLength(), &band, format);
        }
    } else {
        RECT t = TextRect(r, o);
        ::DrawTextA(dc, text.GetString(), text.GetLength(), &t, m_ext->textFormat);
    }
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    // The font must be out of the device context before it is deleted, because GDI does not allow
    // deleting a selected one.
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// Paints in layers, each switched by its own style bit, so several can apply in one call and later
// ones cover earlier ones: solid area, colour-keyed bitmap, generic blit, line, and the text on
// top.
void CWOX_ColorFrameExtended::Draw(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    RECT r{};
    const HDC dc = (m_ext && m_look) ? Target(surface, control, &r) : nullptr;
    if (!dc)
        return;
    const DWORD style = control->GetStyle();
    const CWOX_DIB* bitmap = Usable() ? m_ext->stateBitmap.Get() : nullptr;
    // A usable bitmap stretched over the whole frame takes the place of the background colour; the
    // colour is the fallback.
    if (style & WOXCOLF_FLG_SOLID) {
        if (bitmap)
            bitmap->DrawStretched(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, bitmap->GetWidth(),
                                  bitmap->GetAbsHeight(), SRCCOPY);
        else
            FillSolid(dc, r);
    }
    // Drawn at the bitmap's own size from the top left corner, not stretched to the frame.
    if ((style & WOXCOLF_FLG_DRAWTRANSPARENT) && bitmap && r.right > r.left && r.bottom > r.top)
        bitmap->DrawPartColorKey(dc, r.left, r.top, 0, 0, bitmap->GetWidth(), bitmap->GetAbsHeight(),
                                 m_ext->transparentColor.ToColorRef());
    if ((style & WOXCOLF_FLG_GENERICDRAWING) && bitmap && m_ext->genericOptions &&
        !m_ext->genericOptions->source.IsEmpty())
        bitmap->DrawOperation(dc, r, MakePaintInfo(*m_ext->genericOptions));
    if (style & WOXCOLF_FLG_AS_LINE) {
        if (bitmap && m_ext->genericOptions) {
            // Works on a copy, so the mode forced for the line does not change the stored options
            // that the generic step uses.
            tagsWOXGUIGenericOptions line = *m_ext->genericOptions;
            line.defaultMode = 6;
            bitmap->DrawOperation(dc, r, MakePaintInfo(line));
        } else {
            DrawEtchedLine(dc, r, control);
        }
    }
    if (!(style & WOXCOLF_FLG_NOCAPTION))
        DrawText(dc, r, control);
}
