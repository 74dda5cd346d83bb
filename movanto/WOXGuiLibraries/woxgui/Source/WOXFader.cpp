// The fader control, its position animation and its factory entry.
#include "WOXFader.h"

#include "WOXAnimationManager.h"
#include "WOXControlFactory.h"
#include "WOXFaderTemplate.h"
#include "WOXHoverReport.h"
#include "WOXKnob.h"
#include "WOXWindowValueAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

IMPLEMENT_DYNAMIC(CWOX_Fader, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_Fader, CWOX_SimpleControl)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_WOX_WHEEL, &CWOX_Fader::OnWoxWheel)
END_MESSAGE_MAP()

short CWOX_FaderAnimationWindow::GetOpacity() const {
    return m_pFader ? short(std::clamp<long>(m_pFader->GetPos(), SHRT_MIN, SHRT_MAX)) : 0;
}

void CWOX_FaderAnimationWindow::SetOpacity(short value) {
    CWOX_LayeredWindow::SetOpacity(value);
    if (m_pFader)
        m_pFader->SetPosEx(value, m_bNotify, true);
}

CWOX_Fader::CWOX_Fader() : m_pPainter(new CWOX_FaderGUIBase) {
    AddListenerWithMask(m_pPainter.get(), 0);
    SetFlags(CWOX_ControlBase::GetFlags() | WOXCTRL_FLG_THUMBSHOWN);
}

CWOX_Fader::~CWOX_Fader() {
    RemoveListener(m_pPainter.get());
}

BOOL CWOX_Fader::CreateFader(const RECT& rect, CWnd* parent, UINT id, DWORD style) {
    return Create("", style | WS_CHILD, rect, parent, id);
}

void CWOX_Fader::InitControl() {
    CWOX_SimpleControl::InitControl();
    const CWOXSize size = GetSize();
    m_surface.SetSurfaceSize(size.cx, size.cy);
    m_pPainter->Invalidate(this);
}

FaderAnimation& CWOX_Fader::EnsureAnimation() {
    if (!m_animation) {
        m_animation.Reset(new FaderAnimation);
        m_animation->window.reset(new CWOX_FaderAnimationWindow(this));
    }
    return *m_animation;
}

void CWOX_Fader::SetRange(long minimum, long maximum, long defaultPos) {
    if (minimum > maximum)
        std::swap(minimum, maximum);
    m_min = minimum;
    m_max = maximum;
    Fire(WOX_PROPERTY_MINIMUM);
    Fire(WOX_PROPERTY_MAXIMUM);
    m_default = std::clamp(defaultPos, m_min, m_max);
    Fire(WOX_PROPERTY_DEFAULT_VALUE);
    if (m_pos < m_min || m_pos > m_max)
        StorePos(std::clamp(m_pos, m_min, m_max));
    Refresh(false);
}

bool CWOX_Fader::SetRangeKeepDefault(long minimum, long maximum) {
    const long kept = m_default;
    SetRange(minimum, maximum, kept);
    return m_default == kept;
}

long CWOX_Fader::SetPageSize(long size) {
    const long old = m_page;
    m_page = size;
    return old;
}

void CWOX_Fader::SetThumbSize(float percent) {
    m_pPainter->SetThumbPercent(percent, this);
    Refresh(false);
}

bool CWOX_Fader::SetEmptyRange(bool empty) {
    const bool previous = (m_options & WOXF_OPT_EMPTYRANGE) == 0;
    if (empty)
        m_options &= ~WOXF_OPT_EMPTYRANGE;
    else
        m_options |= WOXF_OPT_EMPTYRANGE;
    return previous;
}

void CWOX_Fader::StorePos(long position) {
    m_pos = position;
    Fire(WOX_PROPERTY_VALUE);
}

bool CWOX_Fader::SetPosEx(long position, bool notify, bool force) {
    position = std::clamp(position, m_min, m_max);
    if ((m_options & WOXF_OPT_DRAGGING) && !force)
        return false;
    if (position == m_pos)
        return false;
    StorePos(position);
    Refresh(false);
    if (notify)
        m_listeners.FirePositionChanged(MakeSender(), m_pos, false);
    return true;
}

bool CWOX_Fader::SetPos(long position, bool respectLock, bool notify) {
    return SetPosEx(position, notify, !respectLock);
}

void CWOX_Fader::Refresh(bool erase) {
    m_pPainter->Invalidate(this);
    if (GetSafeHwnd())
        InvalidateRect(nullptr, erase ? TRUE : FALSE);
}

void CWOX_Fader::SetBlitTemplate(const tagsWOXGUIGenericOptions& recipe, int state) {
    if (state < 0 || state > 2)
        return;
    m_blitTemplates[state] = recipe;
    m_pPainter->SetRecipe(state,
                          SmartPointer<tagsWOXGUIGenericOptions>(new tagsWOXGUIGenericOptions(recipe)));
}

void CWOX_Fader::SetPainterColours(bool on, WOXColor colour, long value1, long value2) {
    m_bPainterColours = on;
    m_painterColour = colour;
    m_painterValues[0] = value1;
    m_painterValues[1] = value2;
    if (on)
        m_pPainter->SetColour(0, colour);
}

int CWOX_Fader::GetPainterColours(WOXColor* colour, long* value1, long* value2) const {
    if (!m_pPainter)
        return 0;
    if (colour)
        *colour = m_painterColour;
    if (value1)
        *value1 = m_painterValues[0];
    if (value2)
        *value2 = m_painterValues[1];
    return m_bPainterColours ? 1 : 0;
}

bool CWOX_Fader::RenderToSurface() {
    if (!m_surface.GetDC())
        return false;
    if (CWOX_ControlBase::GetFlags() & WOXCTRL_FLG_ENABLED)
        m_pPainter->DrawNormal(&m_surface, this);
    else
        m_pPainter->DrawDisabled(&m_surface, this);
    return true;
}

void CWOX_Fader::OnPaint() {
    CPaintDC paint(this);
    m_surface.AttachDC(&paint);
    const bool drawn = RenderToSurface();
    m_surface.DetachDC();
    if (drawn) {
        const CWOXSize size = GetSize();
        m_surface.BlitSimple(&paint, RECT{0, 0, size.cx, size.cy}, WOXRC_BLIT_PAINT);
    }
}

void CWOX_Fader::OnSize(UINT type, int cx, int cy) {
    CWOX_SimpleControl::OnSize(type, cx, cy);
    m_surface.SetSurfaceSize(cx, cy);
    if (m_pPainter->GetThumbPercent() >= 0)
        m_pPainter->SetThumbPercent(m_pPainter->GetThumbPercent(), this);
    Refresh(false);
}

void CWOX_Fader::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    m_listeners.FireMouseEvent(MakeSender(), 1, m_pos);
    const CWOXSize size = GetSize();
    m_pPainter->LayoutTrack(this);
    m_pPainter->ThumbPos = m_pPainter->ValueToPixel(m_pos, this);
    m_pPainter->LayoutThumb(RECT{0, 0, size.cx, size.cy}, this);
    if (m_pPainter->HitTestThumb(point, this)) {
        SetCapture();
        m_bDragging = true;
        m_options |= WOXF_OPT_DRAGGING;
        SetFlags(CWOX_ControlBase::GetFlags() | WOXCTRL_FLG_THUMBPRESSED | WOXCTRL_FLG_PRESSED);
        if (m_animation)
            m_animation->active = true;
        return;
    }
    long step = std::max(m_page, 1L);
    if (m_pPainter->GetPageStep(point, step, this)) {
        SetPosEx(m_pos + step, true, true);
        m_listeners.FireValueSet(MakeSender(), m_pos);
    }
}

void CWOX_Fader::OnMouseMove(UINT flags, CPoint point) {
    if (m_bDragging && (flags & MK_LBUTTON)) {
        const long value = m_pPainter->PixelToValue(point, this);
        if (SetPosEx(value, false, true))
            m_listeners.FirePositionChanged(MakeSender(), m_pos, true);
    } else if (!m_bDragging && GetHoverReportSwitch() && GetParentObject()) {
        GetParentObject()->PostMessage(
            WM_WOX_HOVER, WPARAM(GetControlId()),
            LPARAM((uint32_t(point.x & 0xFFFF) << 16) | uint32_t(point.y & 0xFFFF)));
    }
}

void CWOX_Fader::OnLButtonUp(UINT, CPoint) {
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_options &= ~WOXF_OPT_DRAGGING;
    ReleaseCapture();
    SetFlags(CWOX_ControlBase::GetFlags() & ~(WOXCTRL_FLG_THUMBPRESSED | WOXCTRL_FLG_PRESSED));
    if (m_animation)
        m_animation->active = false;
    m_listeners.FireMouseEvent(MakeSender(), 2, m_pos);
    m_listeners.FireValueSet(MakeSender(), m_pos);
    Refresh(false);
}

LRESULT CWOX_Fader::OnWoxWheel(WPARAM wParam, LPARAM) {
    const short delta = short(LOWORD(wParam));
    if (delta == 0 || !m_listeners.FireWheel(MakeSender(), delta))
        return 1;
    // One page per notch; upwards raises the value.
    const long step = std::max(m_page, 1L) * (delta > 0 ? 1 : -1);
    if (SetPosEx(m_pos + step, true, true))
        m_listeners.FireValueSet(MakeSender(), m_pos);
    return 1;
}

void CWOX_Fader::ApplyTemplate(const WOXFaderTemplate& r) {
    SetStyle(r.dwFlags);
    const struct {
        DWORD option;
        int slot;
        CWOX_DIB* bitmap;
        const RECT* rect;
    } slots[] = {
        {WOXF_OPT_BKGDIB, WOXF_TRACK, r.pBackgroundDIB, &r.rcBackgroundPlacement},
        {WOXF_OPT_THUMBDIB, WOXF_THUMB, r.pThumbDIB, &r.rcThumbPlacement},
        {WOXF_OPT_THUMBDEF, WOXF_THUMB_DEFAULT, r.pThumbDefaultDIB, &r.rcThumbDefaultPlacement},
        {WOXF_OPT_THUMBDIS, WOXF_THUMB_PRESSED, r.pThumbDisabledDIB, &r.rcThumbDisabledPlacement},
        {WOXF_OPT_POSITIONINDICATORDIB, WOXF_MARKER, r.pPositionIndicatorDIB,
         &r.rcPositionIndicatorPlacement},
        {WOXF_OPT_BKGDEF, WOXF_FILL, r.pBackgroundDefaultDIB, &r.rcBackgroundDefaultPlacement},
    };
    for (const auto& s : slots)
        if ((r.dwOptions & s.option) && s.bitmap)
            m_pPainter->LoadBitmap(s.slot, s.bitmap, s.rect, this);
    if (r.dwOptions & WOXF_OPT_THUMBMARGINS)
        m_pPainter->SetMargins(CWOXRect{r.rcThumbMargins.left, r.rcThumbMargins.top, r.rcThumbMargins.right,
                                        r.rcThumbMargins.bottom},
                               this);
    Refresh(false);
}

void AnimateFaderPosition(CWOX_Fader* fader, long position, bool notify) {
    if (!fader)
        return;
    position = std::clamp(position, fader->GetRangeMin(), fader->GetRangeMax());
    woxlibs::animation::AnimationHelper* helper = GetAnimationHelper();
    if (!helper || position < SHRT_MIN || position > SHRT_MAX || fader->GetPos() < SHRT_MIN ||
        fader->GetPos() > SHRT_MAX) {
        fader->SetPosEx(position, notify, true);
        return;
    }
    FaderAnimation& record = fader->EnsureAnimation();
    record.window->m_bNotify = notify;
    woxlibs::animation::WindowValueAnimationRequest request;
    request.name = "FaderPosition";
    request.to = short(position);
    request.duration = 200;
    woxlibs::animation::StartWindowValueAnimation(&record.window->opacity, request, helper, nullptr);
}

namespace {

bool SetupFader(CWnd* object, const WOXControlCreateContext& context) {
    auto* fader = static_cast<CWOX_Fader*>(object);
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        if (!fader->CreateFader(d.rcPlacement, context.pParent, context.nId, d.dwStyle | 0x10000120))
            return false;
    } else if (!PlaceExistingControlWindow(fader, d, false)) {
        return false;
    }
    fader->SetControlId(int(context.nId));
    if (context.pTemplateRecord)
        fader->ApplyTemplate(*static_cast<const WOXFaderTemplate*>(context.pTemplateRecord));
    fader->InitControl();
    return true;
}

} // namespace

void RegisterFaderControlFactory() {
    RegisterControlClass<CWOX_Fader>("CWOX_Fader", SetupFader);
}
