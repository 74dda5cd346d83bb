// The static painter: its settings, properties, font choice, preferred size and the stretched
// background builder. The drawing itself is in WOXStaticGUIBaseDraw.cpp.
#include "WOXStaticGUIBase.h"

#include "WOXDIB.h"
#include "WOXMemoryRC.h"

void CWOX_StaticGUIBaseListenerAccu::FirePainted(const CWOX_Sender& sender, IWOXMemoryRC* surface) {
    FireEvent<CWOX_StaticGUIBaseListener>(
        kPainted, [&](CWOX_StaticGUIBaseListener* l) { l->OnPainted(sender, surface); });
}

bool CWOX_StaticGUIBaseListenerAccu::FireDrawIcon(const CWOX_Sender& sender, IWOXMemoryRC* surface,
                                                  HICON icon, const CWOXRect& rect) {
    return FireQuery<CWOX_StaticGUIBaseListener>(
        kDrawIcon, [&](CWOX_StaticGUIBaseListener* l) { return l->OnDrawIcon(sender, surface, icon, rect); });
}

bool CWOX_StaticGUIBaseListenerAccu::FireDrawText(const CWOX_Sender& sender, StaticTextRecord* record) {
    return FireQuery<CWOX_StaticGUIBaseListener>(
        kDrawText, [&](CWOX_StaticGUIBaseListener* l) { return l->OnDrawText(sender, record); });
}

// Installs default background options: horizontal stretching with 10 pixel end pieces on the left
// and right. Code that copies the current options, such as the static's ApplyLook, relies on them
// being present.
CWOX_StaticGUIBase::CWOX_StaticGUIBase() : m_settings(new StaticGUISettings) {
    auto* options = new tagsWOXGUIGenericOptions;
    options->type = WOXS_GENERIC_HORIZONTAL;
    options->borders = CWOXRect{10, 0, 10, 0};
    options->sideModes = CWOXRect{4, 2, 4, 2};
    options->defaultMode = 1;
    options->centreMode = 1;
    m_settings->blitOptions.Reset(options);
}

CWOX_StaticGUIBase::~CWOX_StaticGUIBase() = default;

// The sender names the painter as the source but carries the control's id, or 0 when there is no
// control.
CWOX_Sender CWOX_StaticGUIBase::MakeSender(CWOX_ControlBase* control) const {
    return CWOX_Sender(const_cast<CWOX_StaticGUIBase*>(this), control ? control->MakeSender().GetId() : 0);
}

// The control is not used and no window is repainted; a caller that wants the change on screen
// must also invalidate its window, as the static's Redraw does.
void CWOX_StaticGUIBase::Invalidate(CWOX_ControlBase*) {
    Touch();
}

bool CWOX_StaticGUIBase::IsValid() const {
    return m_settings && !(m_settings->dirty & 1);
}

// Rebuilds the one cached CFont from the description; nothing is selected into a DC here. The old
// GDI font has to be deleted first, because a CFont must be empty before it can create another. It
// must not be selected in a DC at that moment, which is why CalcPreferredSize puts the previous
// font back.
void CWOX_StaticGUIBase::SelectLogFont(const LOGFONT* font) {
    if (!font || !m_settings)
        return;
    if (!m_settings->fontObject)
        m_settings->fontObject.Reset(new CFont);
    CFont* object = m_settings->fontObject.Get();
    object->DeleteObject();
    object->CreateFontIndirect(font);
}

// Chooses font and text colour as a pair, by the active caption flag, before painting. The pair
// changes only if that state has a font; otherwise the cached font and current colour stay as they
// were.
void CWOX_StaticGUIBase::DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (m_settings && control) {
        if (control->HasFlag(WOXCTRL_FLG_ACTIVECAPTION)) {
            if (m_settings->activeFont) {
                SelectLogFont(m_settings->activeFont.Get());
                // Points at the setting and does not copy it, so a later SetActiveColor takes
                // effect without choosing the colour again.
                m_settings->currentColor = &m_settings->activeColor;
            }
        } else if (m_settings->font) {
            SelectLogFont(m_settings->font.Get());
            m_settings->currentColor = &m_settings->textColor;
        }
    }
    PaintStatic(surface, control);
}

// Follows the same rule as DrawNormal: the disabled colour comes into use together with a disabled
// font.
void CWOX_StaticGUIBase::DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (m_settings && m_settings->disabledFont) {
        SelectLogFont(m_settings->disabledFont.Get());
        m_settings->currentColor = &m_settings->disabledColor;
    }
    PaintStatic(surface, control);
}

void CWOX_StaticGUIBase::DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    DrawNormal(surface, control);
}

void CWOX_StaticGUIBase::DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    DrawNormal(surface, control);
}

// ---- settings ----

unsigned char CWOX_StaticGUIBase::GetAlpha() const {
    return m_settings ? m_settings->alpha : 255;
}
// The setters from here on store the value only when there are settings but call Touch either way;
// SetBitmap is the exception and returns early. The getters answer with a default when there are
// no settings.
void CWOX_StaticGUIBase::SetAlpha(unsigned char alpha) {
    if (m_settings)
        m_settings->alpha = alpha;
    Touch();
}
WOXColor CWOX_StaticGUIBase::GetColor() const {
    return m_settings ? m_settings->textColor : WOXColor();
}
void CWOX_StaticGUIBase::SetColor(WOXColor color) {
    if (m_settings)
        m_settings->textColor = color;
    Touch();
}
CWOXRect CWOX_StaticGUIBase::GetRect() const {
    return m_settings ? m_settings->margins : CWOXRect();
}
void CWOX_StaticGUIBase::SetRect(CWOXRect rect) {
    if (m_settings)
        m_settings->margins = rect;
    Touch();
}
unsigned CWOX_StaticGUIBase::GetOptions() const {
    return m_settings ? m_settings->drawTextFlags : 0;
}
void CWOX_StaticGUIBase::SetOptions(unsigned options) {
    if (m_settings)
        m_settings->drawTextFlags = options;
    Touch();
}
HICON CWOX_StaticGUIBase::GetIcon() const {
    return m_settings ? m_settings->icon : nullptr;
}
void CWOX_StaticGUIBase::SetIcon(HICON icon) {
    if (m_settings)
        m_settings->icon = icon;
    Touch();
}
CWOXRect CWOX_StaticGUIBase::GetIconRect() const {
    return m_settings ? m_settings->iconRect : CWOXRect();
}
void CWOX_StaticGUIBase::SetIconRect(CWOXRect rect) {
    if (m_settings)
        m_settings->iconRect = rect;
    Touch();
}
WOXColor CWOX_StaticGUIBase::GetBackgroundColor() const {
    return m_settings ? m_settings->backgroundColor : WOXColor();
}
void CWOX_StaticGUIBase::SetBackgroundColor(WOXColor color) {
    if (m_settings)
        m_settings->backgroundColor = color;
    Touch();
}
CWOX_StaticGUIBase::BitmapPtr CWOX_StaticGUIBase::GetBitmap() const {
    return m_settings ? m_settings->bitmap : BitmapPtr();
}
void CWOX_StaticGUIBase::SetBitmap(BitmapPtr bitmap) {
    if (!m_settings)
        return;
    // The bitmap may be shared (the skin list, other painters): only this reference goes.
    m_settings->bitmap = bitmap;
    // Kept in step with the pointer: a null bitmap clears the flag along with the picture.
    m_settings->hasBitmap = bitmap ? 1 : 0;
    Touch();
}
// Hands out the options the painter itself uses. To change them, fill a copy and give it to
// SetBlitOptions, which also calls Touch; an edit in place would not.
CWOX_StaticGUIBase::OptionsPtr CWOX_StaticGUIBase::GetBlitOptions() const {
    return m_settings ? m_settings->blitOptions : OptionsPtr();
}
void CWOX_StaticGUIBase::SetBlitOptions(OptionsPtr options) {
    if (m_settings)
        m_settings->blitOptions = options;
    Touch();
}
int32_t CWOX_StaticGUIBase::GetTextOffset() const {
    return m_settings ? m_settings->textOffset : 0;
}
void CWOX_StaticGUIBase::SetTextOffset(int32_t offset) {
    if (m_settings)
        m_settings->textOffset = offset;
    Touch();
}
CWOXSize CWOX_StaticGUIBase::GetMinSize() const {
    return m_settings ? m_settings->minSize : CWOXSize(0, 0);
}
void CWOX_StaticGUIBase::SetMinSize(CWOXSize size) {
    if (m_settings)
        m_settings->minSize = size;
    Touch();
}
CWOXSize CWOX_StaticGUIBase::GetMaxSize() const {
    return m_settings ? m_settings->maxSize : CWOXSize(0, 0);
}
void CWOX_StaticGUIBase::SetMaxSize(CWOXSize size) {
    if (m_settings)
        m_settings->maxSize = size;
    Touch();
}
WOXColor CWOX_StaticGUIBase::GetDisabledColor() const {
    return m_settings ? m_settings->disabledColor : WOXColor();
}
void CWOX_StaticGUIBase::SetDisabledColor(WOXColor color) {
    if (m_settings)
        m_settings->disabledColor = color;
    Touch();
}
WOXColor CWOX_StaticGUIBase::GetActiveColor() const {
    return m_settings ? m_settings->activeColor : WOXColor();
}
void CWOX_StaticGUIBase::SetActiveColor(WOXColor color) {
    if (m_settings)
        m_settings->activeColor = color;
    Touch();
}
SmartPointer<CFont> CWOX_StaticGUIBase::GetFontObject() const {
    return m_settings ? m_settings->fontObject : SmartPointer<CFont>();
}
CWOX_StaticGUIBase::FontPtr CWOX_StaticGUIBase::GetFont() const {
    return m_settings ? m_settings->font : FontPtr();
}
// A null font is ignored and the current one stays, so a font can be replaced but not removed this
// way. The active and disabled fonts follow the same rule.
void CWOX_StaticGUIBase::SetFont(FontPtr font) {
    if (m_settings && font)
        m_settings->font = font;
    Touch();
}
CWOX_StaticGUIBase::FontPtr CWOX_StaticGUIBase::GetActiveFont() const {
    return m_settings ? m_settings->activeFont : FontPtr();
}
void CWOX_StaticGUIBase::SetActiveFont(FontPtr font) {
    if (m_settings && font)
        m_settings->activeFont = font;
    Touch();
}
CWOX_StaticGUIBase::FontPtr CWOX_StaticGUIBase::GetDisabledFont() const {
    return m_settings ? m_settings->disabledFont : FontPtr();
}
void CWOX_StaticGUIBase::SetDisabledFont(FontPtr font) {
    if (m_settings && font)
        m_settings->disabledFont = font;
    Touch();
}

// ---- preferred size and the stretched background ----

CWOXSize CWOX_StaticGUIBase::CalcPreferredSize(CDC* dc, CWOX_ControlBase* control) {
    // Measures the text, applies the limits and adds the margins. Anything missing gives 0, 0,
    // which SizeToText takes as a reason not to resize.
    if (!dc || !dc->GetSafeHdc() || !control || !m_settings)
        return CWOXSize(0, 0);
    StaticGUISettings& s = *m_settings;
    // The normal font is built only when no font is cached yet; after a drawing, the text is
    // measured with the font that drawing chose.
    if (!s.fontObject && s.font)
        SelectLogFont(s.font.Get());
    HGDIOBJ previous = nullptr;
    if (s.fontObject && s.fontObject->GetSafeHandle())
        previous = ::SelectObject(dc->GetSafeHdc(), s.fontObject->GetSafeHandle());
    const DWORD style = control->GetStyle();
    const bool multiline = (style & WOXS_MULTILINE) != 0;
    const CString text = control->GetText();
    const auto extent = [&](const std::string& t) {
        SIZE size{0, 0};
        ::GetTextExtentPoint32(dc->GetSafeHdc(), t.c_str(), int(t.size()), &size);
        return size;
    };
    const std::string plain(text.GetString());
    // GetTextExtentPoint32 does not break lines, so this is the extent of the whole text in one
    // row, even for a multiline static.
    SIZE measured = extent(multiline ? plain + "\n" : plain);
    int w = measured.cx, h = measured.cy;
    // A limit of 0 means no limit, here and in the three checks that follow.
    if (s.maxSize.cx != 0 && s.maxSize.cx < w)
        w = s.maxSize.cx;
    if (multiline) {
        const SIZE padded = extent(plain + " \n");
        if (padded.cx > w)
            w = padded.cx;
        // With DT_CALCRECT nothing is drawn: DrawText keeps the width, wraps the words into it and
        // extends the bottom edge. The height of a multiline static therefore depends on the width
        // settled above.
        RECT calc{0, 0, w, 0};
        UINT flags = DT_WORDBREAK | DT_EXPANDTABS | DT_CALCRECT;
        if (style & WOXS_NO_PREFIX)
            flags |= DT_NOPREFIX;
        ::DrawText(dc->GetSafeHdc(), plain.c_str(), int(plain.size()), &calc, flags);
        h = calc.bottom - calc.top;
    }
    if (s.maxSize.cy != 0 && s.maxSize.cy < h)
        h = s.maxSize.cy;
    if (s.minSize.cx != 0 && s.minSize.cx > w)
        w = s.minSize.cx;
    if (s.minSize.cy != 0 && s.minSize.cy > h)
        h = s.minSize.cy;
    if (previous)
        ::SelectObject(dc->GetSafeHdc(), previous);
    // The margins lie outside the limits: a width of 100 with margins of 5 on both sides gives
    // 110.
    return CWOXSize(w + s.margins.left + s.margins.right, h + s.margins.top + s.margins.bottom);
}

// Fits the part rect of the source to the control along one direction: the two end pieces keep
// their size and a strip one pixel thick is stretched between them. Across that direction the
// result keeps the size of rect, not that of the control.
bool CWOX_StaticGUIBase::BuildStretchedBitmap(CWOX_DIB* target, const CWOX_DIB* source, const RECT& rect,
                                              CWOX_ControlBase* control) {
    if (!target || !source || !control || !m_settings || !m_settings->blitOptions)
        return false;
    // Emptied before the remaining checks, so a failure from here on does not leave an earlier
    // picture in the target.
    target->FreeBits();
    const tagsWOXGUIGenericOptions& options = *m_settings->blitOptions;
    const CWOXSize size = control->GetSize();
    const int W = size.cx, H = size.cy;
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (source->IsEmpty() || r <= l || b <= t || W <= 0 || H <= 0)
        return false;
    struct Piece {
        RECT from;
        RECT to;
    };
    Piece pieces[3];
    if (options.type == WOXS_GENERIC_HORIZONTAL) {
        const int L = options.borders.left, R = options.borders.right;
        const int height = b - t;
        if (!target->CreateBlank(W, height, source->GetBitCount(), 0))
            return false;
        // With a source part 50 wide, borders of 10 and a control 200 wide, columns 0 to 10 stay
        // in place, columns 40 to 50 go to 190 to 200, and column 10 alone fills 10 to 190.
        pieces[0] = {{l, t, l + L, b}, {0, 0, L, height}};
        pieces[1] = {{r - R, t, r, b}, {W - R, 0, W, height}};
        pieces[2] = {{l + L, t, l + L + 1, b}, {L, 0, W - R, height}};
    } else if (options.type == WOXS_GENERIC_VERTICAL) {
        const int T = options.borders.top, B = options.borders.bottom;
        const int width = r - l;
        if (!target->CreateBlank(width, H, source->GetBitCount(), 0))
            return false;
        // The same division turned by a quarter: the top and bottom pieces keep their heights and
        // a single row fills the space between them.
        pieces[0] = {{l, t, r, t + T}, {0, 0, width, T}};
        pieces[1] = {{l, b - B, r, b}, {0, H - B, width, H}};
        pieces[2] = {{l, t + T, r, t + T + 1}, {0, T, width, H - B}};
    } else {
        // No other type is built here, and the target stays empty.
        return false;
    }
    // A piece that cannot be built (empty, outside the source) is left out.
    for (const Piece& p : pieces) {
        // A control no wider than both borders has no middle: at width 20 with borders of 10 it
        // would run from 10 to 10. At width 15 the right piece starts at 5 and, being copied
        // second, covers part of the left one.
        if (p.to.right <= p.to.left || p.to.bottom <= p.to.top)
            continue;
        target->CopyPartInto(*source, p.from, p.to, WOXDIB_IMG_STRETCH, 0);
    }
    // Success means that the target was created; pieces that were left out do not change the
    // result.
    return true;
}
