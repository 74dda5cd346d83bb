#include "WOXAnimatedIconControl.h"

#include "WOXMemoryRC.h"

CWOXAnimatedIconControl::~CWOXAnimatedIconControl() {
    delete m_pIcon;
}

IWOXAnimatedIcon* CWOXAnimatedIconControl::CreateAnimatedIcon() {
    return new CWOXAnimatedIcon(this);
}

IWOXAnimatedIcon* CWOXAnimatedIconControl::Icon() {
    if (!m_pIcon)
        m_pIcon = CreateAnimatedIcon();
    return m_pIcon;
}

CWnd* CWOXAnimatedIconControl::GetIconWindow() const {
    CWnd* window = dynamic_cast<CWnd*>(const_cast<CWOXAnimatedIconControl*>(this));
    return window && window->GetSafeHwnd() ? window : nullptr;
}

int CWOXAnimatedIconControl::LoadIconFrames(const CWOX_DIB* source, const RECT* sourceRect,
                                            uint32_t frameCount, uint32_t drawFlags) {
    IWOXAnimatedIcon* icon = Icon();
    return icon ? icon->LoadFrames(source, sourceRect, frameCount, drawFlags) : 0;
}

CWOX_DIB* CWOXAnimatedIconControl::GetIconFrameDIB() {
    IWOXAnimatedIcon* icon = Icon();
    return icon ? icon->GetFrameDIB() : nullptr;
}

uint32_t CWOXAnimatedIconControl::GetIconFrameCount() const {
    return m_pIcon ? m_pIcon->GetFrameCount() : 0;
}

RECT CWOXAnimatedIconControl::SetIconMargins(const RECT& margins) {
    IWOXAnimatedIcon* icon = Icon();
    return icon ? icon->SetMargins(margins) : RECT{0, 0, 0, 0};
}

RECT CWOXAnimatedIconControl::GetIconMargins() const {
    return m_pIcon ? m_pIcon->GetMargins() : RECT{0, 0, 0, 0};
}

uint32_t CWOXAnimatedIconControl::SetIconFrame(uint32_t frame) {
    IWOXAnimatedIcon* icon = Icon();
    return icon ? icon->SetFrame(frame) : 0;
}

uint32_t CWOXAnimatedIconControl::GetIconFrame() const {
    return m_pIcon ? m_pIcon->GetFrame() : 0;
}

int CWOXAnimatedIconControl::GetIconRect(RECT* rect) {
    CWnd* window = GetIconWindow();
    if (!rect || !window || !m_pIcon)
        return 0;
    RECT client{};
    window->GetClientRect(&client);
    const RECT margins = m_pIcon->GetMargins();
    *rect = RECT{client.left + margins.left, client.top + margins.top, client.right - margins.right,
                 client.bottom - margins.bottom};
    return 1;
}

int CWOXAnimatedIconControl::RedrawIcon() {
    if (!dynamic_cast<CWnd*>(this))
        return 0;
    RECT place{};
    if (CWnd* window = GetIconWindow(); window && GetIconRect(&place))
        window->InvalidateRect(&place, FALSE);
    return 1;
}

UINT_PTR CWOXAnimatedIconControl::SetIconTimer(UINT_PTR timerId, UINT interval) {
    CWnd* window = GetIconWindow();
    return window ? window->SetTimer(timerId, interval, nullptr) : 0;
}

void CWOXAnimatedIconControl::KillIconTimer(UINT_PTR timerId) {
    if (CWnd* window = GetIconWindow())
        window->KillTimer(timerId);
}

int CWOXAnimatedIconControl::SetIconAnimation(const AnimationParameters& parameters) {
    IWOXAnimatedIcon* icon = Icon();
    return icon ? icon->SetAnimation(parameters) : 0;
}

UINT_PTR CWOXAnimatedIconControl::StartIconAnimation() {
    IWOXAnimatedIcon* icon = Icon();
    return icon ? icon->StartAnimation() : 0;
}

void CWOXAnimatedIconControl::StopIconAnimation(bool backToFirst) {
    if (IWOXAnimatedIcon* icon = Icon())
        icon->StopAnimation(backToFirst);
}

int CWOXAnimatedIconControl::DrawIconToDC(CDC* dc) {
    if (!m_pIcon)
        return 0;
    m_pIcon->DrawToDC(dc);
    return 1;
}

void CWOXAnimatedIconControl::DrawIcon(IWOXMemoryRC* surface) {
    if (!m_pIcon || !surface)
        return;
    if (m_pIcon->GetDrawFlags() & WOXICON_FLG_DRAW_PERPIXELALPHA)
        m_pIcon->DrawToSurface(surface);
    else
        m_pIcon->DrawToDC(surface->GetDC());
}

void CWOXAnimatedIconControl::OnIconTimer(UINT_PTR timerId) {
    if (m_pIcon && m_pIcon->GetTimerId() != 0 && timerId == m_pIcon->GetTimerId())
        m_pIcon->StepAnimation();
}
