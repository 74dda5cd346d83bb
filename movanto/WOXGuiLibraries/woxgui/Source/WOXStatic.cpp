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

void CWOX_Static::SetFlags(DWORD flags) {
    if (m_pPainter && flags != GetFlags())
        m_pPainter->Invalidate(this);
    CWOX_SimpleControl::SetFlags(flags);
}

void CWOX_Static::SetTextValue(CString text) {
    if (m_pPainter)
        m_pPainter->Invalidate(this);
    CWOX_SimpleControl::SetTextValue(text);
}

void CWOX_Static::SetActive(bool active) {
    const DWORD value = GetFlags();
    SetFlags(active ? (value | WOXCTRL_FLG_ACTIVECAPTION) : (value & ~WOXCTRL_FLG_ACTIVECAPTION));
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

void CWOX_Static::ApplyTemplate(const WOXStaticTemplate& t) {
    CWOX_StaticGUIBase& p = *m_pPainter;
    SetStyle(t.dwFlags);
    p.Color = WOXColor(GetRValue(t.crText), GetGValue(t.crText), GetBValue(t.crText));
    if (t.dwOptions & WOXS_OPT_BKGCOLOR)
        p.BackgroundColor =
            WOXColor(GetRValue(t.crBackground), GetGValue(t.crBackground), GetBValue(t.crBackground));
    if (t.dwOptions & WOXS_OPT_SETFONT)
        p.Font = CWOX_StaticGUIBase::FontPtr(new LOGFONT(t.font));
    if (t.dwOptions & WOXS_OPT_SETTEXTOFFSET)
        p.Rect =
            CWOXRect{t.rcTextOffset.left, t.rcTextOffset.top, t.rcTextOffset.right, t.rcTextOffset.bottom};
    if (t.dwOptions & WOXS_OPT_DISABLEDCOLOR)
        p.DisabledColor = WOXColor(GetRValue(t.crDisabled), GetGValue(t.crDisabled), GetBValue(t.crDisabled));
    if (t.dwOptions & WOXS_OPT_ACTIVECOLOR)
        p.ActiveColor = WOXColor(GetRValue(t.crActive), GetGValue(t.crActive), GetBValue(t.crActive));
    if (t.dwOptions & WOXS_OPT_MINTEXTEXT)
        p.MinSize = CWOXSize(t.szMinTextExtent.cx, t.szMinTextExtent.cy);
    if (t.dwOptions & WOXS_OPT_MAXTEXTEXT)
        p.MaxSize = CWOXSize(t.szMaxTextExtent.cx, t.szMaxTextExtent.cy);
    if (t.dwOptions & WOXS_OPT_SETDRAWTEXTFLAGS)
        p.Options = t.dwTextFormat;
    if (t.dwOptions & (WOXS_OPT_PREGENERIC | WOXS_OPT_PREGENERICSTRUCT)) {
        auto* options = new tagsWOXGUIGenericOptions(*p.GetBlitOptions());
        if (t.dwOptions & WOXS_OPT_PREGENERICSTRUCT) {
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
        if (t.dwOptions & WOXS_OPT_PREGENERIC) {
            options->type = uint16_t(t.dwGenericType);
            options->borders = CWOXRect{t.rcGenericOffset.left, t.rcGenericOffset.top,
                                        t.rcGenericOffset.right, t.rcGenericOffset.bottom};
        }
        p.BlitOptions = CWOX_StaticGUIBase::OptionsPtr(options);
    }
    if (t.pIconDIB && !t.pIconDIB->IsEmpty() && t.dwIconCount) {
        const RECT& placement = t.rcIconPlacement;
        const RECT part = (placement.right > placement.left && placement.bottom > placement.top)
                              ? placement
                              : t.pIconDIB->GetFullRect();
        LoadIconFrames(t.pIconDIB, &part, t.dwIconCount, t.dwIconFlags);
        SetIconMargins(t.rcIconOffset);
        SetIconFrame(t.dwIconIndex);
    }
    if (t.pBackgroundDIB && !t.pBackgroundDIB->IsEmpty()) {
        // The template's bitmap belongs to the shared list; the painter holds its own copy.
        auto* copy = new CWOX_DIB(*t.pBackgroundDIB);
        if (copy->IsEmpty()) {
            delete copy;
        } else {
            p.Bitmap = CWOX_StaticGUIBase::BitmapPtr(copy);
            if ((t.dwFlags & WOXS_BITMAP_SIZE) && GetSafeHwnd())
                SetWindowPos(nullptr, 0, 0, copy->GetWidth(), copy->GetAbsHeight(),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    p.Invalidate(this);
}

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
    CPaintDC paint(this);
    IWOXMemoryRC* surface = GetRenderContext();
    surface->AttachDC(&paint);
    const bool drawn = RenderToSurface();
    surface->DetachDC();
    if (drawn && !IsManaged()) {
        const CWOXSize size = GetSize();
        surface->BlitSimple(&paint, RECT{0, 0, size.cx, size.cy}, WOXRC_BLIT_PAINT);
    }
}

void CWOX_Static::OnSize(UINT type, int cx, int cy) {
    CWOX_SimpleControl::OnSize(type, cx, cy);
    m_pPainter->Invalidate(this);
}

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

void CWOX_Static::OnDestroy() {
    StopIconAnimation(false);
    Default();
}

bool CWOX_Static::OnDrawText(const CWOX_Sender&, StaticTextRecord* record) {
    return m_listeners.FireStaticDrawText(MakeSender(), record);
}

// ---- the factory ----

namespace {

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
    if (context.pTemplateRecord)
        control->ApplyTemplate(*static_cast<const WOXStaticTemplate*>(context.pTemplateRecord));
    control->InitControl();
    return true;
}

} // namespace

void RegisterStaticControlFactory() {
    RegisterControlClass<CWOX_Static>("CWOX_Static", SetupStatic);
}
