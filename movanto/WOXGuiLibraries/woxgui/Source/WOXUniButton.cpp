// The skinned universal button.
#include "WOXUniButton.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXButtonTemplate.h"
#include "WOXControlFactory.h"
#include "WOXDIB.h"
#include "WOXGUIAnimation.h"
#include "WOXTLCViewItem.h"
#include "WOXMemoryRC.h"

#include <afxcmn.h>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CWOX_UniButton, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_UniButton, CWOX_SimpleControl)
ON_MESSAGE(WM_SETTEXT, &CWOX_UniButton::OnSetButtonText)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_TIMER()
ON_WM_ENABLE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

// ---- listeners ----------------------------------------------------------------------------------

void CWOX_UniButtonListenerAccu::FireLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) {
    FireEvent<CWOX_UniButtonListener>(0, [&](auto* l) { l->OnLButtonDown(sender, flags, point); });
}
void CWOX_UniButtonListenerAccu::FireLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) {
    FireEvent<CWOX_UniButtonListener>(1, [&](auto* l) { l->OnLButtonUp(sender, flags, point); });
}
void CWOX_UniButtonListenerAccu::FireRButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) {
    FireEvent<CWOX_UniButtonListener>(2, [&](auto* l) { l->OnRButtonDown(sender, flags, point); });
}
void CWOX_UniButtonListenerAccu::FireCheckChanged(const CWOX_Sender& sender, BOOL checked) {
    FireEvent<CWOX_UniButtonListener>(3, [&](auto* l) { l->OnCheckChanged(sender, checked); });
}
void CWOX_UniButtonListenerAccu::FireBackgroundDrawn(const CWOX_Sender& sender, CDC* dc) {
    FireEvent<CWOX_UniButtonListener>(4, [&](auto* l) { l->OnBackgroundDrawn(sender, dc); });
}

// ---- life ---------------------------------------------------------------------------------------

CWOX_UniButton::CWOX_UniButton() : m_pPainter(new CWOX_UniButtonGUIBase()) {
    CWOX_ControlBase::AddListenerWithMask(static_cast<CWOXPropertyChangedListener*>(m_pPainter), 0);
    m_pPainter->AddListenerWithMask(static_cast<CWOX_UniButtonGUIBaseListener*>(this), 0);
}

CWOX_UniButton::~CWOX_UniButton() {
    EndAnimation();
    if (GetSafeHwnd())
        DestroyWindow();
    CWOX_ControlBase::RemoveListener(static_cast<CWOXPropertyChangedListener*>(m_pPainter));
    m_pPainter->RemoveListener(static_cast<CWOX_UniButtonGUIBaseListener*>(this));
    delete m_pPainter;
    m_pPainter = nullptr;
}

BOOL CWOX_UniButton::CreateButton(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    style |= WS_CHILD | SS_NOTIFY;
    if (parent && !parent->IsWindowEnabled())
        style |= WS_DISABLED;
    if (!Create(text ? text : "", style, rect, parent, id))
        return FALSE;
    SetControlId(static_cast<int>(id));
    const CString t = text ? text : "";
    SetFlagBits(t.IsEmpty() ? 0 : WOXCTRL_FLG_HASTEXT, t.IsEmpty() ? WOXCTRL_FLG_HASTEXT : 0);
    if (style & WS_DISABLED)
        SetFlagBits(0, WOXCTRL_FLG_ENABLED);
    return TRUE;
}

CWOX_Sender CWOX_UniButton::ButtonSender() const {
    return MakeSender();
}

void CWOX_UniButton::SetFlagBits(DWORD set, DWORD clear) {
    const DWORD before = GetFlags();
    const DWORD after = (before & ~clear) | set;
    if (after != before)
        SetFlags(after); // property code 6: the painter's cache goes stale
}

void CWOX_UniButton::OnEnable(BOOL enable) {
    const bool before = HasFlag(WOXCTRL_FLG_ENABLED);
    CWOX_SimpleControl::OnEnable(enable);
    // A button greyed or enabled by its command's update shows its new look at once.
    if (HasFlag(WOXCTRL_FLG_ENABLED) != before)
        Redraw();
}

LRESULT CWOX_UniButton::OnSetButtonText(WPARAM wParam, LPARAM text) {
    const LRESULT result = OnSetText(wParam, text);
    // The painter's cached looks hold the old text; a managed button is drawn again through its
    // manager.
    if (m_pPainter)
        m_pPainter->Invalidate(this);
    Redraw();
    return result;
}

void CWOX_UniButton::Redraw() {
    if (!GetSafeHwnd())
        return;
    if (IsManaged())
        InvalidateThroughManager();
    else
        Invalidate(FALSE);
}

// ---- template -----------------------------------------------------------------------------------

namespace {

RECT PartOf(const CWOX_DIB* dib, const RECT& placement) {
    if (placement.right > placement.left && placement.bottom > placement.top)
        return placement;
    return dib ? dib->GetFullRect() : RECT{0, 0, 0, 0};
}

WOXColor ColourOf(COLORREF c) {
    return WOXColor(GetRValue(c), GetGValue(c), GetBValue(c), 255);
}

} // namespace

bool CWOX_UniButton::ApplyTemplate(const WOXUniButtonTemplate* r) {
    if (!r)
        return false;
    CWOX_UniButtonGUIBase& p = *m_pPainter;
    const DWORD o = r->dwOptions;
    CWOX_ControlBase::SetStyle(r->dwFlags);
    SetExtendedStyle(r->dwExtendedFlags | ((o & WOXB_OPT_PREGENERICSTRUCT) ? WOXB_XFLG_GENERICDRAWING : 0));
    p.BackgroundColor = ColourOf(r->crBackground);
    if (o & WOXB_OPT_PREGENERICSTRUCT) {
        auto* options = new tagsWOXGUIGenericOptions();
        const WOXBitmapPaintInfo& g = r->genericDrawing;
        options->type = static_cast<uint16_t>(r->dwGenericType);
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
        p.GenericOptions = WOXGenericOptionsPtr(options);
    }
    if (o & WOXB_OPT_TEXTCOLOR) {
        p.Color = ColourOf(r->crText);
        p.PushedTextColor = ColourOf(r->crPressed);
        p.HighlightTextColor = ColourOf(r->crMouseOver);
        p.HilitePressedTextColor = ColourOf(r->crHilite);
        p.DisabledTextColor = ColourOf(r->crDisabled);
    }
    if (o & WOXB_OPT_SETFONT) {
        for (int slot = 0; slot < 4; ++slot) {
            WOXLogFontPtr font(new LOGFONTA(r->font));
            (slot == 0   ? p.NormalFont
             : slot == 1 ? p.PushedFont
             : slot == 2 ? p.DisabledFont
                         : p.HighlightFont) = font;
        }
    }
    if (o & WOXB_OPT_TEXTOFFSET)
        p.Rect = CWOXRect{r->rcTextOffset.left, r->rcTextOffset.top, r->rcTextOffset.right,
                          r->rcTextOffset.bottom};
    if (o & WOXB_OPT_TEXTFORMAT)
        p.Options = static_cast<unsigned>(r->dwTextFormat);
    if (o & WOXB_OPT_MINTEXTEXT)
        p.MinTextExtent = CWOXSize(r->szMinTextExtent.cx, r->szMinTextExtent.cy);
    if (o & WOXB_OPT_MAXTEXTEXT)
        p.MaxTextExtent = CWOXSize(r->szMaxTextExtent.cx, r->szMaxTextExtent.cy);
    if (o & WOXB_OPT_BORDERSTYLESTRUCT) {
        tagsWOXBBorderStyle style;
        style.styleFlags = r->nBorderStyle;
        style.thickness = r->nBorderCount ? r->nBorderCount : 2;
        style.inset = CWOXRect{r->rcBorder.left, r->rcBorder.top, r->rcBorder.right, r->rcBorder.bottom};
        style.penColour = r->crBorder;
        p.BorderStyle = style;
    }
    if (o & WOXB_OPT_SETMARKER) {
        p.MarkerColor = ColourOf(r->crMarker);
        p.MarkerRect = CWOXRect{r->rcMarker.left, r->rcMarker.top, r->rcMarker.right, r->rcMarker.bottom};
        p.MarkerStyle = static_cast<unsigned>(r->dwMarkerStyle);
    }
    if (o & WOXB_OPT_DISABLEDDIBS) {
        p.DisabledBitmapIndex = r->nDisabledDIBIndex;
        p.DisabledCheckedBitmapIndex = r->nDisabledCheckedDIBIndex;
    }
    if (o & WOXB_OPT_MOUSEOVERDIBS) {
        p.MouseOverBitmapIndex = r->nHoverDIBIndex;
        p.MouseOverPressedBitmapIndex = r->nHoverCheckedDIBIndex;
    }
    // The state bitmaps, cut at the control's size.
    const struct {
        int index;
        const CWOX_DIB* dib;
        RECT placement;
        bool wanted;
    } bitmaps[] = {
        {WOXB_DIB_STANDARD, r->pStandardDIB, r->rcPlacement, true},
        {WOXB_DIB_PRESSED, r->pPressedDIB, r->rcPlacement, true},
        {WOXB_DIB_DISABLED, r->pDisabledDIB, r->rcPlacement, true},
        {WOXB_DIB_MOUSEOVER, r->pHiliteDIB, r->rcHilitePlacement, true},
        {WOXB_DIB_SECOND, r->pSecondDIB, r->rcSecondPlacement, (o & WOXB_OPT_SECONDDIB) != 0},
        {WOXB_DIB_THIRD, r->pThirdDIB, r->rcThirdPlacement, (o & WOXB_OPT_THIRDDIB) != 0},
        {WOXB_DIB_MARKER, r->pMarkerDIB, r->rcMarkerPlacement, (o & WOXB_OPT_MARKERDIB) != 0},
    };
    for (const auto& b : bitmaps) {
        if (!b.wanted || !b.dib || b.dib->IsEmpty())
            continue;
        const RECT part = PartOf(b.dib, b.placement);
        p.SetStateBitmapFromSkin(b.index, b.dib, &part, this);
        if (b.index == WOXB_DIB_STANDARD && (r->dwFlags & WOXB_BITMAP_SIZE) && GetSafeHwnd())
            SetWindowPos(nullptr, 0, 0, part.right - part.left, part.bottom - part.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if ((r->dwFlags & WOXB_MASKED_BUTTON) && r->pStandardDIB && !r->pStandardDIB->IsEmpty()) {
        const WOXDIBPtr standard = p.GetStandardBitmap();
        if (standard && !standard->IsEmpty())
            BuildMask(standard.Get(), POINT{standard->GetWidth() / 2, standard->GetAbsHeight() / 2});
    }
    // The icon strip.
    if (r->pIconDIB && r->dwIconCount) {
        const RECT part = PartOf(r->pIconDIB, r->rcIconPlacement);
        LoadIconFrames(r->pIconDIB, &part, r->dwIconCount, r->dwIconFlags);
        SetIconMargins(r->rcIconOffset);
        SetIconFrame(r->dwIconIndex);
        if (o & WOXB_OPT_SETICONANIMATION) { // first and last frame, hold, interval; cycles
            AnimationParameters animation;
            animation.firstFrame = static_cast<uint32_t>(r->iconAnimation.nFirst);
            animation.lastFrame = static_cast<uint32_t>(r->iconAnimation.nSecond);
            animation.hold = r->iconAnimation.nThird;
            animation.interval = static_cast<uint32_t>(r->iconAnimation.nFourth);
            animation.cycles = static_cast<uint32_t>(r->iconAnimation.nCycles);
            if (SetIconAnimation(animation) && (o & WOXB_OPT_STARTICONANIMATION))
                StartIconAnimation();
        }
    }
    if (o & WOXB_OPT_SETANIMATION) // animation number, duration and its two parameters
        SetAnimation(static_cast<int>(r->dwAnimationType[0]), r->dwAnimationType[1],
                     static_cast<int>(r->dwAnimationType[2]), static_cast<int>(r->dwAnimationType[3]));
    m_pPainter->Invalidate(this);
    Redraw();
    return true;
}

// ---- state --------------------------------------------------------------------------------------

void CWOX_UniButton::SetCheck(BOOL checked, BOOL redraw) {
    if (!GetSafeHwnd())
        return;
    const bool was = HasFlag(WOXCTRL_FLG_CHECKED);
    SetFlagBits(checked ? WOXCTRL_FLG_CHECKED : 0, checked ? 0 : WOXCTRL_FLG_CHECKED);
    if (was != (checked != FALSE))
        m_listeners.FireCheckChanged(ButtonSender(), checked);
    if (redraw)
        Redraw();
}

BOOL CWOX_UniButton::GetCheck() const {
    return HasFlag(WOXCTRL_FLG_CHECKED) ? TRUE : FALSE;
}

void CWOX_UniButton::SetParentWindow(CWnd* parent) {
    if (!GetSafeHwnd() || !parent)
        return;
    SetParent(parent);
    RECT rect{};
    GetWindowRect(&rect);
    NotifyMoving(rect);
}

void CWOX_UniButton::SizeToContent() {
    if (!GetSafeHwnd())
        return;
    const CWOXSize ideal = m_pPainter->CalcIdealSize(this);
    SetWindowPos(nullptr, 0, 0, ideal.cx, ideal.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWOX_UniButton::ChooseLook() const {
    const DWORD f = GetFlags();
    if (!(f & WOXCTRL_FLG_ENABLED))
        return 1;
    if (f & (WOXCTRL_FLG_PUSHED | WOXCTRL_FLG_CHECKED))
        return 3;
    if (m_stateAnimating && m_stateLit)
        return 2;
    if ((f & WOXCTRL_FLG_FOCUS) && (GetExtendedStyle() & WOXB_XFLG_MOUSEOVERFOCUS))
        return 2;
    const WOXDIBPtr mouseOver = m_pPainter->GetMouseOverBitmap();
    if ((f & WOXCTRL_FLG_MOUSEOVER) && mouseOver && !mouseOver->IsEmpty())
        return 2;
    return 0;
}

bool CWOX_UniButton::BuildMask(const CWOX_DIB* skin, POINT key) {
    auto mask = std::make_unique<CVisibilityMask>();
    if (!mask->CreateFromDIB(skin, key))
        return false;
    // The monochrome bitmap lets the mask follow the button's size.
    mask->CreateGdiBitmap();
    if (GetSafeHwnd()) {
        RECT client{};
        GetClientRect(&client);
        mask->Scale(client.right, client.bottom);
    }
    m_mask = std::move(mask);
    m_pPainter->Invalidate(this);
    Redraw();
    return true;
}

bool CWOX_UniButton::IsOnButton(CPoint point) const {
    RECT client{};
    if (GetSafeHwnd())
        GetClientRect(&client);
    if (!PtInRect(&client, point))
        return false;
    return !m_mask || m_mask->IsVisible(uint32_t(point.x), uint32_t(point.y));
}

// ---- drawing ------------------------------------------------------------------------------------

void CWOX_UniButton::RedrawSurface() {
    const bool hasText = !GetText().IsEmpty();
    SetFlagBits(hasText ? WOXCTRL_FLG_HASTEXT : 0, hasText ? 0 : WOXCTRL_FLG_HASTEXT);
    CWOXControlRC& rc = GetControlRC();
    const CSize size = GetSize();
    rc.SetSurfaceSize(size.cx, size.cy);
    if (!m_pPainter->IsValid() && rc.IsTransparent())
        rc.ClearSurface();
    switch (ChooseLook()) {
    case 1:
        m_pPainter->DrawDisabled(&rc, this);
        break;
    case 2:
        m_pPainter->DrawHighlighted(&rc, this);
        break;
    case 3:
        m_pPainter->DrawPushed(&rc, this);
        break;
    default:
        m_pPainter->DrawNormal(&rc, this);
        break;
    }
}

void CWOX_UniButton::OnPaint() {
    CPaintDC dc(this);
    CWOXControlRC& rc = GetControlRC();
    rc.AttachDC(&dc);
    RedrawSurface();
    rc.DetachDC();
    if (IsManaged())
        return; // the dialog's drawing manager composes the surface
    RECT client{};
    GetClientRect(&client);
    if (m_mask && rc.GetBits()) {
        // Only the shape is painted: the other pixels become fully transparent.
        GdiFlush();
        auto* pixels = reinterpret_cast<uint32_t*>(rc.GetBits());
        const int width = rc.GetWidth(), height = rc.GetHeight();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!m_mask->IsVisible(uint32_t(x), uint32_t(y)))
                    pixels[y * width + x] = 0;
        rc.SetTransparent(true);
    }
    rc.BlitSimple(&dc, client, rc.IsTransparent() ? WOXRC_BLIT_ALPHA : WOXRC_BLIT_COPY);
}

void CWOX_UniButton::OnSize(UINT type, int cx, int cy) {
    CWOX_SimpleControl::OnSize(type, cx, cy);
    if (m_mask)
        m_mask->Scale(cx, cy);
    m_pPainter->Invalidate(this);
}

void CWOX_UniButton::OnBackgroundDrawn(const CWOX_Sender& /*sender*/, CDC* dc) {
    m_listeners.FireBackgroundDrawn(ButtonSender(), dc);
}

void CWOX_UniButton::OnDrawIcon(const CWOX_Sender& /*sender*/, IWOXMemoryRC* surface, HICON /*icon*/,
                                const RECT* /*rect*/) {
    DrawIcon(surface);
}

int CWOX_UniButton::RedrawIcon() {
    m_pPainter->Invalidate(this);
    Redraw();
    return GetSafeHwnd() ? 1 : 0;
}

// ---- mouse --------------------------------------------------------------------------------------

void CWOX_UniButton::HandleMouseEvent(WOXMemoryRCMouseEvent& event, bool /*routed*/) {
    const CPoint point(event.point.x, event.point.y);
    switch (event.type) {
    case WOXRC_MOUSE_MOVE:
        OnMouseMove(event.keyFlags, point);
        break;
    case WOXRC_MOUSE_LEAVE:
        OnMouseLeave();
        break;
    case WOXRC_MOUSE_BUTTONDOWN:
        if (event.button == 2)
            OnRButtonDown(event.keyFlags, point);
        else
            OnLButtonDown(event.keyFlags, point);
        break;
    case WOXRC_MOUSE_BUTTONUP:
        if (event.button != 2)
            OnLButtonUp(event.keyFlags, point);
        break;
    default:
        break;
    }
}

void CWOX_UniButton::OnMouseMove(UINT /*flags*/, CPoint point) {
    const bool inside = IsOnButton(point);
    if (!m_bTracking && GetSafeHwnd()) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        m_bTracking = TrackMouseEvent(&track) != FALSE;
    }
    const bool wasOver = HasFlag(WOXCTRL_FLG_MOUSEOVER);
    if (HasFlag(WOXCTRL_FLG_PRESSED)) // captured: pushed while the pointer is inside
        SetFlagBits(inside ? WOXCTRL_FLG_PUSHED | WOXCTRL_FLG_MOUSEOVER : 0,
                    inside ? 0 : WOXCTRL_FLG_PUSHED | WOXCTRL_FLG_MOUSEOVER);
    else
        SetFlagBits(inside ? WOXCTRL_FLG_MOUSEOVER : 0, inside ? 0 : WOXCTRL_FLG_MOUSEOVER);
    const bool over = HasFlag(WOXCTRL_FLG_MOUSEOVER);
    if (over != wasOver) {
        if (over)
            StartAnimation();
        else
            StopAnimation();
        Redraw();
    }
    NotifyOpenerMouseMove(static_cast<uint32_t>(GetSafeHwnd() ? GetDlgCtrlID() : 0));
}

void CWOX_UniButton::OnMouseLeave() {
    m_bTracking = false;
    if (!HasFlag(WOXCTRL_FLG_MOUSEOVER))
        return;
    SetFlagBits(0, WOXCTRL_FLG_MOUSEOVER | (HasFlag(WOXCTRL_FLG_PRESSED) ? WOXCTRL_FLG_PUSHED : 0));
    StopAnimation();
    Redraw();
}

void CWOX_UniButton::OnLButtonDown(UINT flags, CPoint point) {
    if (!HasFlag(WOXCTRL_FLG_ENABLED) || !IsOnButton(point))
        return;
    if (GetSafeHwnd())
        SetCapture();
    SetFlagBits(WOXCTRL_FLG_PRESSED | WOXCTRL_FLG_PUSHED, 0);
    Redraw();
    m_listeners.FireLButtonDown(ButtonSender(), flags, point);
    NotifyOpenerPressed(static_cast<uint32_t>(GetSafeHwnd() ? GetDlgCtrlID() : 0));
}

void CWOX_UniButton::OnLButtonUp(UINT flags, CPoint point) {
    if (!HasFlag(WOXCTRL_FLG_PRESSED))
        return;
    if (GetSafeHwnd() && GetCapture() == this)
        ReleaseCapture();
    const bool inside = IsOnButton(point);
    SetFlagBits(0, WOXCTRL_FLG_PRESSED | WOXCTRL_FLG_PUSHED);
    if (inside) {
        const DWORD style = CWOX_ControlBase::GetStyle();
        if (style & WOXB_STATUS)
            SetCheck(!GetCheck(), FALSE);
        else if (style & WOXB_RADIO)
            SetCheck(TRUE, FALSE);
    }
    Redraw();
    m_listeners.FireLButtonUp(ButtonSender(), flags, point);
    if (inside && GetSafeHwnd()) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetSafeHwnd()));
    }
}

void CWOX_UniButton::OnRButtonDown(UINT flags, CPoint point) {
    m_listeners.FireRButtonDown(ButtonSender(), flags, point);
}

void CWOX_UniButton::SimulateClick() {
    RECT client{};
    if (GetSafeHwnd())
        GetClientRect(&client);
    const CPoint centre((client.left + client.right) / 2, (client.top + client.bottom) / 2);
    OnLButtonDown(0, centre);
    OnLButtonUp(0, centre);
}

void CWOX_UniButton::OnSetFocus(CWnd* /*old*/) {
    SetFlagBits(WOXCTRL_FLG_FOCUS, 0);
    Redraw();
}

void CWOX_UniButton::OnKillFocus(CWnd* /*next*/) {
    SetFlagBits(0, WOXCTRL_FLG_FOCUS);
    Redraw();
}

// ---- hover animation ----------------------------------------------------------------------------

void CWOX_UniButton::SetAnimation(int number, DWORD duration, int first, int second) {
    EndAnimation();
    m_animation.reset();
    m_nAnimationNumber = number;
    m_dwAnimationDuration = duration;
    m_nAnimationFirst = first;
    m_nAnimationSecond = second;
}

void CWOX_UniButton::StartAnimation() {
    if (!(CWOX_ControlBase::GetStyle() & WOXB_ANIMATION_CTRL) || !AreButtonAnimationsEnabled())
        return;
    if (m_bAnimating) { // back over the button during the fade-out: it fades in again after it
        if (m_animation->IsStopping())
            m_animation->Start(nullptr, nullptr, nullptr, 0, 0, m_dwAnimationDuration, m_nAnimationFirst,
                               m_nAnimationSecond);
        return;
    }
    // The pixels of the state bitmap the button shows now.
    const int look = ChooseLook();
    WOXDIBPtr bitmap = look == 2 ? m_pPainter->GetMouseOverBitmap() : m_pPainter->GetCurrentBitmap();
    if (!bitmap || bitmap->IsEmpty())
        bitmap = m_pPainter->GetStandardBitmap();
    if (!bitmap || bitmap->IsEmpty())
        return;
    const int bits = bitmap->GetBitCount();
    if (bits != 24 && bits != 32)
        return;
    if (!m_animation)
        m_animation.reset(CreateGUIAnimation(m_nAnimationNumber));
    const int width = bitmap->GetWidth(), height = bitmap->GetAbsHeight();
    const size_t bytes = CGUIAnimation::ImageBytes(width, height, bits);
    m_effect.assign(bytes, 0);
    m_snapshot.assign(bytes, 0);
    m_animatedBitmap = bitmap;
    m_animation->Reset();
    m_animation->Start(bitmap->GetBits(), m_effect.data(), m_snapshot.data(), width, height,
                       m_dwAnimationDuration, m_nAnimationFirst, m_nAnimationSecond, bits);
    if (m_nAnimationNumber == 11) { // the blit animation shows the second bitmap
        const WOXDIBPtr second = m_pPainter->GetSecondBitmap();
        if (second && !second->IsEmpty() && second->GetWidth() == width && second->GetAbsHeight() == height &&
            second->GetBitCount() == bits)
            std::memcpy(m_effect.data(), second->GetBits(), bytes);
        else
            m_effect = m_snapshot;
    }
    m_bAnimating = true;
    if (!GetSafeHwnd() || !SetTimer(WOXB_ANIMATION_TIMER_ID, WOXB_ANIMATION_INTERVAL, nullptr))
        EndAnimation(); // no timer: the pixels go back at once
}

void CWOX_UniButton::StopAnimation() {
    if (m_bAnimating && m_animation)
        m_animation->Stop();
}

bool CWOX_UniButton::StepAnimation() {
    if (!m_bAnimating || !m_animation)
        return false;
    const bool finished = m_animation->Step();
    m_pPainter->Invalidate(this);
    if (finished)
        EndAnimation();
    Redraw();
    return !finished;
}

void CWOX_UniButton::EndAnimation() {
    if (!m_bAnimating)
        return;
    m_bAnimating = false;
    if (GetSafeHwnd())
        KillTimer(WOXB_ANIMATION_TIMER_ID);
    if (m_animatedBitmap && !m_animatedBitmap->IsEmpty() &&
        m_snapshot.size() == CGUIAnimation::ImageBytes(m_animatedBitmap->GetWidth(),
                                                       m_animatedBitmap->GetAbsHeight(),
                                                       m_animatedBitmap->GetBitCount()))
        std::memcpy(m_animatedBitmap->GetBits(), m_snapshot.data(), m_snapshot.size());
    m_animatedBitmap = WOXDIBPtr();
    if (m_pPainter)
        m_pPainter->Invalidate(this);
}

void CWOX_UniButton::StartStateAnimation(int mode) {
    if (mode == 0) {
        StopStateAnimation();
        return;
    }
    if (!GetSafeHwnd() || m_stateAnimating)
        return;
    m_stateAnimating = true;
    m_stateLit = true;
    ::SetTimer(m_hWnd, kStateAnimationTimer, std::max<DWORD>(1, m_statePeriod / 2), nullptr);
    Redraw();
}

void CWOX_UniButton::StopStateAnimation() {
    if (!m_stateAnimating)
        return;
    m_stateAnimating = false;
    m_stateLit = false;
    if (GetSafeHwnd()) {
        ::KillTimer(m_hWnd, kStateAnimationTimer);
        Redraw();
    }
}

void CWOX_UniButton::OnTimer(UINT_PTR id) {
    if (id == kStateAnimationTimer) {
        m_stateLit = !m_stateLit;
        Redraw();
    } else if (id == WOXB_ANIMATION_TIMER_ID)
        StepAnimation();
    else
        OnIconTimer(id);
}

void CWOX_UniButton::OnDestroy() {
    StopStateAnimation();
    EndAnimation();
    StopIconAnimation(false);
    Default();
}

// ---- factory ------------------------------------------------------------------------------------

namespace {

CWnd* CreateUniButton() {
    return new CWOX_UniButton();
}

void DestroyUniButton(CWnd* control) {
    delete static_cast<CWOX_UniButton*>(control);
}

// A dialog may bind an object of its own to a described button: a plain window keeps its own
// drawing and only takes the description's text and placement.
bool SetupForeignButton(CWnd* control, const WOXControlCreateContext& context) {
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        auto* plain = dynamic_cast<CButton*>(control);
        return plain && plain->Create(d.strText.c_str(), d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent,
                                      context.nId) != FALSE;
    }
    if (!control->GetSafeHwnd())
        return false;
    if (!d.strText.empty())
        control->SetWindowText(d.strText.c_str());
    control->MoveWindow(&d.rcPlacement, FALSE);
    return true;
}

bool SetupUniButton(CWnd* control, const WOXControlCreateContext& context) {
    if (!control || !context.pDescription)
        return false;
    auto* button = dynamic_cast<CWOX_UniButton*>(control);
    if (!button)
        return SetupForeignButton(control, context);
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        if (!button->CreateButton(d.strText.c_str(), d.dwStyle, d.rcPlacement, context.pParent, context.nId))
            return false;
    } else {
        if (!button->GetSafeHwnd())
            return false;
        if (!d.strText.empty())
            button->SetWindowText(d.strText.c_str());
        button->MoveWindow(&d.rcPlacement, FALSE);
    }
    if (context.pTemplateRecord)
        button->ApplyTemplate(static_cast<const WOXUniButtonTemplate*>(context.pTemplateRecord));
    return true;
}

} // namespace

void RegisterUniButtonControlFactory() {
    if (IsControlFactoryRegistered("CWOX_UniButton"))
        return; // a class registered by the program stays
    WOXControlFactoryOps ops;
    ops.create = &CreateUniButton;
    ops.destroy = &DestroyUniButton;
    ops.setup = &SetupUniButton;
    RegisterControlFactory("CWOX_UniButton", ops);
}

CWOX_UniButton* AddUniButtonControl(CWOX_BeautyDialogDesigner& designer, const WOXControlDescription& description) {
    const int index = designer.AddControlDescription(&description);
    if (index < 0 || !designer.CreateControl(index)) {
        if (index >= 0)
            designer.EraseControlDescription(index);
        return nullptr;
    }
    auto* button = dynamic_cast<CWOX_UniButton*>(designer.GetControlDescription(index)->pControl);
    if (!button || !button->GetSafeHwnd()) {
        designer.DestroyControl(index, 0);
        designer.EraseControlDescription(index);
        return nullptr;
    }
    return button;
}
