#include "WOXAnimatedIcon.h"

#include "WOXAnimatedIconControl.h"
#include "WOXDIB.h"
#include "WOXMemoryRC.h"

#include <cstdlib>

CWOXAnimatedIcon::~CWOXAnimatedIcon() {
    delete m_pFrameDIB;
}

int CWOXAnimatedIcon::LoadFrames(const CWOX_DIB* source, const RECT* sourceRect, uint32_t frameCount,
                                 uint32_t drawFlags) {
    if (!source || !sourceRect || frameCount == 0)
        return 0;
    if (m_pFrameDIB)
        m_pFrameDIB->FreeBits();
    else
        m_pFrameDIB = new CWOX_DIB();
    if (!m_pFrameDIB->CopyFrom(*source, sourceRect) || m_pFrameDIB->IsEmpty()) {
        delete m_pFrameDIB;
        m_pFrameDIB = nullptr;
        return 0;
    }
    m_nFrameCount = frameCount;
    m_nDrawFlags = drawFlags;
    return 1;
}

RECT CWOXAnimatedIcon::SetMargins(const RECT& margins) {
    const RECT previous = m_margins;
    m_margins = margins;
    return previous;
}

uint32_t CWOXAnimatedIcon::SetFrame(uint32_t frame) {
    const uint32_t previous = m_nCurrentFrame;
    m_nCurrentFrame = frame;
    return previous;
}

bool CWOXAnimatedIcon::GetFrameRect(uint32_t frame, RECT* rect) const {
    if (!m_pControl || !m_pFrameDIB || m_pFrameDIB->IsEmpty() || m_nFrameCount == 0 || frame >= m_nFrameCount)
        return false;
    const int width = static_cast<int>(static_cast<uint32_t>(m_pFrameDIB->GetWidth()) / m_nFrameCount);
    const int height = std::abs(m_pFrameDIB->GetHeight());
    if (width <= 0 || height <= 0)
        return false;
    const int x = static_cast<int>(static_cast<int64_t>(width) * frame);
    *rect = RECT{x, 0, x + width, height};
    return true;
}

POINT CWOXAnimatedIcon::TargetCorner() const {
    RECT place{};
    if (m_pControl && m_pControl->GetIconRect(&place))
        return POINT{place.left, place.top};
    return POINT{0, 0};
}

void CWOXAnimatedIcon::DrawToDC(CDC* dc) {
    RECT frame;
    if (!dc || !dc->GetSafeHdc() || !GetFrameRect(m_nCurrentFrame, &frame))
        return;
    const POINT at = TargetCorner();
    m_pFrameDIB->DrawPartColorKey(dc->GetSafeHdc(), at.x, at.y, frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, RGB(255, 0, 255));
}

void CWOXAnimatedIcon::DrawToSurface(IWOXMemoryRC* surface) {
    RECT frame;
    if (!surface || !GetFrameRect(m_nCurrentFrame, &frame))
        return;
    const POINT at = TargetCorner();
    surface->SetTransparent(m_pFrameDIB->IsPremultiplied());
    m_pFrameDIB->DrawPartOnTarget(surface, at.x, at.y, frame.right - frame.left, frame.bottom - frame.top,
                                  frame.left, frame.top);
}

int CWOXAnimatedIcon::SetAnimation(const AnimationParameters& parameters) {
    if (parameters.lastFrame < parameters.firstFrame || parameters.firstFrame >= m_nFrameCount ||
        parameters.lastFrame >= m_nFrameCount)
        return 0;
    m_animation = parameters;
    return 1;
}

UINT_PTR CWOXAnimatedIcon::StartAnimation() {
    if (!m_pControl)
        return 0;
    if (m_nTimerId)
        return m_nTimerId;
    m_nCyclesDone = 0;
    m_nCurrentFrame = m_animation.firstFrame;
    m_nTimerId = m_pControl->SetIconTimer(WOXICON_TIMER_ID, m_animation.interval);
    return m_nTimerId;
}

void CWOXAnimatedIcon::StopAnimation(bool backToFirst) {
    if (m_nTimerId && m_pControl)
        m_pControl->KillIconTimer(m_nTimerId);
    m_nTimerId = 0;
    if (backToFirst) {
        m_nCurrentFrame = m_animation.firstFrame;
        if (m_pControl)
            m_pControl->RedrawIcon();
    }
}

void CWOXAnimatedIcon::StepAnimation() {
    if (m_animation.hold) {
        SetFrame(m_nCurrentFrame);
    } else {
        const uint32_t next = m_nCurrentFrame + 1;
        if (next <= m_animation.lastFrame) {
            m_nCurrentFrame = next;
        } else {
            ++m_nCyclesDone;
            if (m_animation.cycles != 0 && m_animation.cycles == m_nCyclesDone) {
                StopAnimation(false); // the last frame stays shown
                return;
            }
            m_nCurrentFrame = m_animation.firstFrame;
        }
    }
    if (m_pControl)
        m_pControl->RedrawIcon();
}
