// The skinned static control.
#include "WOXStatic.h"

#include "WOXControlFactory.h"
#include "WOXDIB.h"
#include "WOXStaticTemplate.h"

IMPLEMENT_DYNAMIC(CWOX_Static, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_Static, CWOX_SimpleControl)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CWOX_StaticListenerAccu::FireStaticPainted(const CWOX_Sender& sender, CDC* dc) {
    FireEvent<CWOX_StaticListener>(kPainted, [&](CWOX_StaticListener* l) { l->OnStaticPainted(sender, dc); });
}

bool CWOX_StaticListenerAccu::FireStaticDrawText(const CWOX_Sender& sender, StaticTextRecord* record) {
    return FireQuery<CWOX_StaticListener>(
        kDrawText, [&](CWOX_StaticListener* l) { return l->OnStaticDrawText(sender, record); });
}

// The static owns the painter through a plain pointer and listens to it for as long as it lives;
// the destructor removes the same listener base before deleting the painter.
CWOX_Static::CWOX_Static() : m_pPainter(new CWOX_StaticGUIBase) {
    m_pPainter->AddListenerWithMask(static_cast<CWOX_StaticGUIBaseListener*>(this), 0);
    m_pPainter->Options = unsigned(-1);
    m_pPainter->DisabledColor = WOXColor(255, 255, 255, 255);
}

CWOX_Static::~CWOX_Static() {
    // The window goes while the painter still answers its messages.
    if (GetSafeHwnd())
        DestroyWindow();
    m_pPainter->RemoveListener(static_cast<CWOX_StaticGUIBaseListener*>(this));
    delete m_pPainter;
    m_pPainter = nullptr;
}

// The new flags are compared with the stored ones before the base class overwrites them, so
// setting equal flags leaves the painter's drawing valid. No repaint is asked for here; SetActive
// calls Redraw itself.
void CWOX_Static::SetFlags(DWORD flags) {
    if (m_pPainter && flags != GetFlags())
        m_pPainter->Invalidate(this);
    CWOX_SimpleControl::SetFlags(flags);
}

void CWOX_Static::SetTextValue(CString text) {
    if (m_pPainter)
        m_pPainter->Invalidate(this);
    CWOX_SimpleControl::SetTextValue(text);
    // Must come after the base class has stored the text, because the preferred size is measured
    // from the control's current text.
    if (m_autoSize != AutoSize::None)
        SizeToText(m_autoSize == AutoSize::KeepCentre);
}

void CWOX_Static::SetActive(bool active) {
    const DWORD value = GetFlags();
    SetFlags(active ? (value | WOXCTRL_FLG_ACTIVECAPTION) : (value & ~WOXCTRL_FLG_ACTIVECAPTION));
    // SetFlags invalidates only on a change, so this call makes the painter draw anew even when
    // the active state was already the one asked for.
    m_pPainter->Invalidate(this);
    Redraw();
}

void CWOX_Static::Redraw() {
    if (!GetSafeHwnd())
        return;
    if (IsManaged())
        InvalidateThroughManager(); // the dialog's drawing manager composes the surface
    else
        Invalidate(FALSE);
}

// The style word and text colour are taken without an option bit; the other look settings go
// through ApplyLook. Activation comes last, when the active colour is already in place.
void CWOX_Static::ApplyTemplate(const WOXStaticTemplate& t) {
    SetStyle(t.dwFlags);
    m_pPainter->Color = WOXColor(GetRValue(t.crText), GetGValue(t.crText), GetBValue(t.crText));
    ApplyLook(t, t.dwOptions);
    if (t.dwOptions & WOXS_OPT_SETACTIVE)
        SetActive(true);
}

// Copies into the painter the settings whose bits are set in o and leaves the others as they were.
// The template's own option word is not consulted, so CreateFromDescription can pass its record's
// flags instead. The icon and the background bitmap need no option bit: they are taken when the
// template carries a non-empty bitmap.
void CWOX_Static::ApplyLook(const WOXStaticTemplate& t, DWORD o) {
    CWOX_StaticGUIBase& p = *m_pPainter;
    if (o & WOXS_OPT_BKGCOLOR)
        p.BackgroundColor =
            WOXColor(GetRValue(t.crBackground), GetGValue(t.crBackground), GetBValue(t.crBackground));
    if (o & WOXS_OPT_SETFONT)
        p.Font = CWOX_StaticGUIBase::FontPtr(new LOGFONT(t.font));
    if (o & WOXS_OPT_SETTEXTOFFSET)
        p.Rect =
            CWOXRect{t.rcTextOffset.left, t.rcTextOffset.top, t.rcTextOffset.right, t.rcTextOffset.bottom};
    if (o & WOXS_OPT_DISABLEDCOLOR)
        p.DisabledColor = WOXColor(GetRValue(t.crDisabled), GetGValue(t.crDisabled), GetBValue(t.crDisabled));
    if (o & WOXS_OPT_ACTIVECOLOR)
        p.ActiveColor = WOXColor(GetRValue(t.crActive), GetGValue(t.crActive), GetBValue(t.crActive));
    if (o & WOXS_OPT_MINTEXTEXT)
        p.MinSize = CWOXSize(t.szMinTextExtent.cx, t.szMinTextExtent.cy);
    if (o & WOXS_OPT_MAXTEXTEXT)
        p.MaxSize = CWOXSize(t.szMaxTextExtent.cx, t.szMaxTextExtent.cy);
    if (o & WOXS_OPT_SETDRAWTEXTFLAGS)
        p.Options = t.dwTextFormat;
    if (o & (WOXS_OPT_PREGENERIC | WOXS_OPT_PREGENERICSTRUCT)) {
        // Starts from a copy of the painter's current options, so fields that the template does
        // not set keep their values and the object in use is not changed halfway. The painter's
        // constructor installs a default set, which gives this copy its source.
        auto* options = new tagsWOXGUIGenericOptions(*p.GetBlitOptions());
        if (o & WOXS_OPT_PREGENERICSTRUCT) {
            const WOXBitmapPaintInfo& g = t.genericStruct;
            options->flags = g.flags;
            options->source = CWOXRect{g.source.left, g.source.top, g.source.right, g.source.bottom};
            options->centre = CWOXRect{g.inner.left, g.inner.top, g.inner.right, g.inner.bottom};
            options->borders = CWOXRect{g.borders.left, g.borders.top, g.borders.right, g.borders.bottom};
            options->sideModes = CWOXRect{g.left, g.top, g.right, g.bottom};
            options->defaultMode = g.center;
            options->centreMode = g.center;
            options->rasterOperation = g.ROP;
            options->colourKey = g.transparency;
            options->alpha = g.alpha;
        }
        // Runs after the structure step, so with both bits set the type and borders from here win,
        // while modes, alpha and colour key stay from the structure.
        if (o & WOXS_OPT_PREGENERIC) {
            options->type = uint16_t(t.dwGenericType);
            options->borders = CWOXRect{t.rcGenericOffset.left, t.rcGenericOffset.top,
                                        t.rcGenericOffset.right, t.rcGenericOffset.bottom};
        }
        p.BlitOptions = CWOX_StaticGUIBase::OptionsPtr(options);
    }
    if (t.pIconDIB && !t.pIconDIB->IsEmpty() && t.dwIconCount) {
        const RECT& placement = t.rcIconPlacement;
        // A placement rectangle without a positive width and height means the whole bitmap is used
        // for the frames.
        const RECT part = (placement.right > placement.left && placement.bottom > placement.top)
                              ? placement
                              : t.pIconDIB->GetFullRect();
        LoadIconFrames(t.pIconDIB, &part, t.dwIconCount, t.dwIconFlags);
        SetIconMargins(t.rcIconOffset);
        SetIconFrame(t.dwIconIndex);
        if (o & WOXS_OPT_SETICONANIMATION) { // first and last frame, hold, interval; cycles
            AnimationParameters animation;
            animation.firstFrame = static_cast<uint32_t>(t.iconAnimation.nFirst);
            animation.lastFrame = static_cast<uint32_t>(t.iconAnimation.nSecond);
            animation.hold = t.iconAnimation.nThird;
            animation.interval = static_cast<uint32_t>(t.iconAnimation.nFourth);
            animation.cycles = static_cast<uint32_t>(t.iconAnimation.nCycles);
            // The start bit counts only together with the animation bit and only when the
            // parameters were accepted.
            if (SetIconAnimation(animation) && (o & WOXS_OPT_STARTICONANIMATION))
                StartIconAnimation();
        }
    }
    if (t.pBackgroundDIB && !t.pBackgroundDIB->IsEmpty()) {
        // The template's bitmap belongs to the shared list; the painter holds its own copy.
        auto* copy = new CWOX_DIB(*t.pBackgroundDIB);
        if (copy->IsEmpty()) {
            // An empty copy is dropped and the painter keeps the bitmap it had; the window is not
            // resized either.
            delete copy;
        } else {
            p.Bitmap = CWOX_StaticGUIBase::BitmapPtr(copy);
            // Sized to the bitmap: from the top-left corner, or around the old centre.
            const DWORD style = CWOX_ControlBase::GetStyle();
            // Either style bit causes the resize; with both set, keeping the centre wins. The
            // absolute height is used because a bitmap's height can be negative for top-down rows.
            if (style & (WOXS_BITMAP_SIZE | WOXS_BITMAP_SIZE_CENTERED))
                Resize(copy->GetWidth(), copy->GetAbsHeight(), (style & WOXS_BITMAP_SIZE_CENTERED) != 0);
        }
    }
    // Sized to the text (after the font, margins and limits that the size depends on).
    if (o & (WOXS_OPT_SIZETOMINEXT | WOXS_OPT_CENTERTOMINEXT))
        SizeToText((o & WOXS_OPT_CENTERTOMINEXT) != 0, true);
    // Covers the changes that do not pass through a painter property, such as the icon frames.
    p.Invalidate(this);
}

// Gets a window first, then places it, then applies the look. The attach and create steps run only
// while there is no window, so with both bits set a successful attach skips creation, and a static
// that already has a window skips both. A false result comes before any look setting is touched.
bool CWOX_Static::CreateFromDescription(CWnd* parent, UINT id, const WOXStaticCreate* record) {
    if (!record)
        return false;
    const DWORD o = record->flags;
    if ((o & WOXS_OPT_SUBCLASS) && !GetSafeHwnd()) {
        if (!parent || !parent->GetSafeHwnd() || !::GetDlgItem(parent->GetSafeHwnd(), int(id)) ||
            !SubclassDlgItem(id, parent))
            return false;
    }
    if ((o & WOXS_OPT_CREATE) && !GetSafeHwnd()) {
        if (!parent || !parent->GetSafeHwnd() ||
            !CreateEx(record->exStyle, "Static", record->text ? record->text : "", record->style, record->rect,
                      parent, id))
            return false;
    }
    // Reached without a window when neither window step was asked for; the placement below needs a
    // handle.
    if (!GetSafeHwnd())
        return false;
    if (o & WOXS_OPT_MOVEWINDOW)
        SetWindowPos(nullptr, record->rect.left, record->rect.top, record->rect.right - record->rect.left,
                     record->rect.bottom - record->rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetControlId(int(id));
    const WOXStaticTemplate& look = record->look;
    // Unlike ApplyTemplate, the style word and text colour are taken here only under their own
    // bit, so a record can change single settings and leave these two alone.
    if (o & WOXS_OPT_INIT) {
        SetStyle(look.dwFlags);
        m_pPainter->Color = WOXColor(GetRValue(look.crText), GetGValue(look.crText), GetBValue(look.crText));
    }
    ApplyLook(look, o);
    if (o & WOXS_OPT_SETACTIVE)
        SetActive(true);
    InitControl();
    return true;
}

CWOXSize CWOX_Static::GetPreferredSize() {
    if (!GetSafeHwnd())
        return CWOXSize(0, 0);
    // A memory DC compatible with the screen is enough, since the text is only measured. If it
    // cannot be made, the current size is returned, which leaves the window as it is when
    // SizeToText uses the result.
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return GetSize();
    const CWOXSize size = m_pPainter->CalcPreferredSize(&dc, this);
    dc.DeleteDC();
    return size;
}

void CWOX_Static::SizeToText(bool keepCentre, bool follow) {
    // Stored before the window check, so a static without a window remembers the mode and sizes
    // itself at a later text change. A call without follow leaves an earlier mode in force.
    if (follow)
        m_autoSize = keepCentre ? AutoSize::KeepCentre : AutoSize::KeepCorner;
    if (!GetSafeHwnd())
        return;
    const CWOXSize size = GetPreferredSize();
    if (size.cx > 0 && size.cy > 0)
        Resize(size.cx, size.cy, keepCentre);
}

void CWOX_Static::Resize(int cx, int cy, bool keepCentre) {
    if (!GetSafeHwnd() || cx <= 0 || cy <= 0)
        return;
    if (!keepCentre) {
        SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // Half the size difference is added to the position: a window at x 10 that shrinks from 100 to
    // 60 wide moves to 10 + 40 / 2 = 30, and its centre stays at 60. A growing window gets a
    // negative shift.
    const CPoint at = GetPosition();
    const CWOXSize old = GetSize();
    SetWindowPos(nullptr, at.x + (old.cx - cx) / 2, at.y + (old.cy - cy) / 2, cx, cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Picks the painter's look from the enabled flag. The surface must have a DC by now; OnPaint
// attaches the paint DC before calling this.
bool CWOX_Static::RenderToSurface() {
    IWOXMemoryRC* surface = GetRenderContext();
    if (!surface->GetDC())
        return false;
    if (HasFlag(WOXCTRL_FLG_ENABLED))
        m_pPainter->DrawNormal(surface, this);
    else
        m_pPainter->DrawDisabled(surface, this);
    return true;
}

void CWOX_Static::OnPaint() {
    // Constructed even if nothing gets drawn, because it validates the update region; without it
    // Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    IWOXMemoryRC* surface = GetRenderContext();
    surface->AttachDC(&paint);
    const bool drawn = RenderToSurface();
    surface->DetachDC();
    // The surface is copied to the window only after it is detached from the paint DC. A managed
    // static skips the copy, as the drawing manager puts its surface on the screen.
    if (drawn && !IsManaged()) {
        const CWOXSize size = GetSize();
        surface->BlitSimple(&paint, RECT{0, 0, size.cx, size.cy}, WOXRC_BLIT_PAINT);
    }
}

void CWOX_Static::OnSize(UINT type, int cx, int cy) {
    CWOX_SimpleControl::OnSize(type, cx, cy);
    m_pPainter->Invalidate(this);
}

// Passes the painter's event on with the static itself as sender, so its listeners see the control
// and not the painter. Without a surface they get a null DC.
bool CWOX_Static::OnPainted(const CWOX_Sender&, IWOXMemoryRC* surface) {
    m_listeners.FireStaticPainted(MakeSender(), surface ? surface->GetDC() : nullptr);
    return false;
}

bool CWOX_Static::OnDrawIcon(const CWOX_Sender&, IWOXMemoryRC* surface, HICON, const CWOXRect&) {
    // The animated icon's frame first; the painter then draws the icon handle it holds, if any.
    if (surface && GetAnimatedIcon())
        DrawIconToDC(surface->GetDC());
    return false;
}

// The painter is invalidated even without a window, so the new frame shows at the next drawing;
// the return value tells whether a repaint was requested.
int CWOX_Static::RedrawIcon() {
    m_pPainter->Invalidate(this);
    if (!GetSafeHwnd())
        return 0;
    Redraw();
    return 1;
}

void CWOX_Static::OnTimer(UINT_PTR id) {
    OnIconTimer(id);
}

// The animation is stopped first, while the window handle is still valid, and then the message
// gets its default handling.
void CWOX_Static::OnDestroy() {
    StopIconAnimation(false);
    Default();
}

bool CWOX_Static::OnDrawText(const CWOX_Sender&, StaticTextRecord* record) {
    return m_listeners.FireStaticDrawText(MakeSender(), record);
}

// ---- the factory ----

namespace {

// Handles three cases: a window that is not a CWOX_Static is only placed, a new static is created,
// and an existing one is placed. The last two then take the template.
bool SetupStatic(CWnd* window, const WOXControlCreateContext& context) {
    if (!window || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    // A dialog may bind the description to a plain static of its own: that one only takes the
    // text and the placement.
    auto* control = dynamic_cast<CWOX_Static*>(window);
    if (!control) {
        return !context.bCreateWindow && PlaceExistingControlWindow(window, d, true);
    }
    if (context.bCreateWindow) {
        if (!control->Create(d.strText.c_str(), d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent,
                             context.nId))
            return false;
    } else if (!PlaceExistingControlWindow(control, d, true)) {
        return false;
    }
    // The cast is unchecked, so the context must carry a WOXStaticTemplate here. The window has to
    // exist by this point, because the template's sizing steps do nothing without one.
    if (context.pTemplateRecord)
        control->ApplyTemplate(*static_cast<const WOXStaticTemplate*>(context.pTemplateRecord));
    control->InitControl();
    return true;
}

} // namespace

void RegisterStaticControlFactory() {
    RegisterControlClass<CWOX_Static>("CWOX_Static", SetupStatic);
}
