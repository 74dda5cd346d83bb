// The colour frame control and its factory entry.
#include "WOXColorFrame.h"

#include "WOXBlitPaintInfo.h"
#include "WOXColorFrameTemplate.h"
#include "WOXControlFactory.h"

IMPLEMENT_DYNAMIC(CWOX_ColorFrame, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_ColorFrame, CWOX_SimpleControl)
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// The alpha does not come from the COLORREF, which has no such channel; callers that leave it out
// get 255.
WOXColor FromColorRef(COLORREF c, int alpha = 255) {
    return WOXColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}

} // namespace

CWOX_ColorFrame::CWOX_ColorFrame() {
    CreatePainter(0);
}

CWOX_ColorFrame::~CWOX_ColorFrame() {
    ReleasePainter();
}

// The new painter starts with default colours and no bitmap, font or text placement, so whatever
// was set on the old one is gone and has to be applied again.
void CWOX_ColorFrame::CreatePainter(DWORD style) {
    ReleasePainter();
    if (style & WOXCOLF_FLG_EXTENDEDDESIGN)
        m_pPainter.reset(new CWOX_ColorFrameExtended);
    else
        m_pPainter.reset(new CWOX_ColorFrameGUIBase);
    AddListenerWithMask(m_pPainter.get(), 0);
}

void CWOX_ColorFrame::ReleasePainter() {
    // The listener entry goes before the painter is deleted, as the control would otherwise keep a
    // pointer to a dead object.
    if (m_pPainter)
        RemoveListener(m_pPainter.get());
    m_pPainter.reset();
}

void CWOX_ColorFrame::SetFrameStyle(DWORD style) {
    // The XOR leaves the bits in which the new style differs from the current one, so the painter
    // is replaced only when the extended-design bit flips or there is none yet. The test has to
    // run before SetStyle, which would make both sides equal.
    if ((style ^ CWOX_ControlBase::GetStyle()) & WOXCOLF_FLG_EXTENDEDDESIGN || !m_pPainter)
        CreatePainter(style);
    SetStyle(style);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CWOX_ColorFrame::InitControl() {
    CWOX_SimpleControl::InitControl();
    const CWOXSize size = GetSize();
    m_surface.SetSurfaceSize(size.cx, size.cy);
}

// The four side values are modes, not coordinates, though they travel in a rectangle. The single
// centre mode of the paint record fills both the default mode and the centre mode.
tagsWOXGUIGenericOptions CWOX_ColorFrame::OptionsFromPaintInfo(const WOXBitmapPaintInfo& info) {
    tagsWOXGUIGenericOptions o;
    o.flags = info.flags;
    o.source = CWOXRect{info.source.left, info.source.top, info.source.right, info.source.bottom};
    o.centre = CWOXRect{info.inner.left, info.inner.top, info.inner.right, info.inner.bottom};
    o.borders = CWOXRect{info.borders.left, info.borders.top, info.borders.right, info.borders.bottom};
    o.sideModes = CWOXRect{info.left, info.top, info.right, info.bottom};
    o.defaultMode = info.center;
    o.centreMode = info.center;
    o.rasterOperation = info.ROP;
    o.colourKey = info.transparency;
    o.alpha = info.alpha;
    return o;
}

void CWOX_ColorFrame::ApplyTemplate(const WOXColorFrameTemplate& r) {
    // The flags come first because SetFrameStyle may swap the painter. The reference below is
    // taken only afterwards, so it names the painter that stays and the settings that follow reach
    // it.
    if (r.dwOptions & WOXCOLF_OPT_SETFLAGS)
        SetFrameStyle(r.dwFlags);
    CWOX_ColorFrameGUIBase& p = *m_pPainter;
    // The bitmap is set ahead of the blit options because the extended painter fills an empty
    // source rectangle from the bitmap it holds at that moment.
    if ((r.dwOptions & WOXCOLF_OPT_GRAPHICS) && r.pFrameDIB)
        p.SetStateBitmap(0, r.pFrameDIB, &r.rcPlacement, this);
    if (r.dwOptions & WOXCOLF_OPT_GENERICOPTIONS)
        p.GenericOptions = SmartPointer<tagsWOXGUIGenericOptions>(
            new tagsWOXGUIGenericOptions(OptionsFromPaintInfo(r.genericDrawing)));
    // Entry 0 is the colour DrawBorder uses; entry 11, set next, is the one FillSolid uses.
    if (r.dwOptions & WOXCOLF_OPT_FRAMECOLOR)
        p.SetColorEntry(0, FromColorRef(r.crFrame));
    if (r.dwOptions & WOXCOLF_OPT_BKGCOLOR)
        p.SetColorEntry(11, FromColorRef(r.crBackground));
    if (r.dwOptions & WOXCOLF_OPT_TEXTOFFSET)
        p.Rect =
            CWOXRect{r.rcTextOffset.left, r.rcTextOffset.top, r.rcTextOffset.right, r.rcTextOffset.bottom};
    if (r.dwOptions & WOXCOLF_OPT_SETFONT) {
        p.Font = SmartPointer<LOGFONTA>(new LOGFONTA(r.font));
        p.Color = FromColorRef(r.crCaption);
    }
    if (r.dwOptions & WOXCOLF_OPT_CAPTIONHEIGHT)
        p.CaptionSize = r.nCaptionHeight;
    if (r.dwOptions & WOXCOLF_OPT_DRAWTEXTFORMAT)
        p.Options = unsigned(r.dwTextFormat);
    if (r.dwOptions & WOXCOLF_OPT_FRAMEMARGINS)
        p.FrameMargins = CWOXRect{r.rcFrameMargins.left, r.rcFrameMargins.top, r.rcFrameMargins.right,
                                  r.rcFrameMargins.bottom};
    if (r.dwOptions & WOXCOLF_OPT_TRANSPARENCY)
        p.TransparentColor = FromColorRef(r.crTransparency);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

bool CWOX_ColorFrame::RenderToSurface() {
    if (!m_surface.GetDC())
        return false;
    // Colour-keyed drawing leaves pixels out, and those would otherwise show what the surface held
    // from an earlier draw.
    if (CWOX_ControlBase::GetStyle() & WOXCOLF_FLG_DRAWTRANSPARENT)
        m_surface.ClearSurface();
    m_pPainter->DrawNormal(&m_surface, this);
    return true;
}

void CWOX_ColorFrame::OnPaint() {
    // The paint context is made even if nothing gets drawn: it validates the update region,
    // without which Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    // RenderToSurface needs a device context, so the surface is tied to the paint context just for
    // the drawing and let go on success and failure alike, before that context ends with this
    // handler.
    m_surface.AttachDC(&paint);
    const bool drawn = RenderToSurface();
    m_surface.DetachDC();
    if (drawn) {
        const CWOXSize size = GetSize();
        m_surface.BlitSimple(&paint, RECT{0, 0, size.cx, size.cy}, WOXRC_BLIT_PAINT);
    }
}

void CWOX_ColorFrame::OnSize(UINT type, int cx, int cy) {
    CWOX_SimpleControl::OnSize(type, cx, cy);
    m_surface.SetSurfaceSize(cx, cy);
    // The constructor has already made a painter, so the pointer can be used here without a test.
    m_pPainter->Invalidate(this);
}

namespace {

// Either creates the window or takes over an existing one, then sets the id, applies the template
// and initialises, in that order. A false return from the window step ends the setup before any of
// the later steps.
bool SetupFrame(CWnd* object, const WOXControlCreateContext& context) {
    auto* frame = static_cast<CWOX_ColorFrame*>(object);
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        if (!frame->Create(d.strText.c_str(), d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent,
                           context.nId))
            return false;
    } else if (!PlaceExistingControlWindow(frame, d, true)) {
        return false;
    }
    frame->SetControlId(int(context.nId));
    if (context.pTemplateRecord)
        frame->ApplyTemplate(*static_cast<const WOXColorFrameTemplate*>(context.pTemplateRecord));
    // Runs once the window has its place, so the surface gets the control's real size.
    frame->InitControl();
    return true;
}

} // namespace

void RegisterColorFrameControlFactory() {
    RegisterControlClass<CWOX_ColorFrame>("CWOX_ColorFrame", SetupFrame);
}
