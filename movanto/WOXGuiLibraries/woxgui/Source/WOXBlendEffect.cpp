/*
 * Drives the opacity of one decoration window through Show() and Hide(). When animated, both go
 * through Fade(), which starts an animation on the window's opacity property with this effect as
 * listener; otherwise the value is set at once. The animation reports back through
 * OnAnimationStep() and OnAnimationFinished(), and m_shown tells the latter which way the effect
 * was last sent. Fades are kept in m_fades so that the destructor can detach from them.
 */
#include "WOXBlendEffect.h"

#include <algorithm>

using namespace woxlibs::animation;

CWOXDecorationWindowBlendEffect::CWOXDecorationWindowBlendEffect(const WindowPtr& window, bool hideOnDestroy)
    : m_window(window), m_hideOnDestroy(hideOnDestroy) {
    // An empty window leaves the starting opacity at 0, and Show() and Hide() then do nothing.
    if (m_window)
        m_initialOpacity = static_cast<unsigned char>(std::clamp<int>(m_window->opacity.Get(), 0, 255));
}

CWOXDecorationWindowBlendEffect::~CWOXDecorationWindowBlendEffect() {
    // This comes before the listeners are removed, because Hide() can add one more fade to
    // m_fades.
    if (m_shown && m_hideOnDestroy)
        Hide();
    // The fades live on in the animation manager: they must not report to a dead effect.
    for (const auto& fade : m_fades)
        fade->RemoveListener(this);
    m_fades.clear();
}

void CWOXDecorationWindowBlendEffect::Show() {
    if (!m_window)
        return;
    SafeShowWindow(m_window.Get(), SW_SHOW);
    if (m_animated) {
        // Both counters restart with each animated show, so they describe the latest fade-in.
        m_countedSteps = 0;
        m_expectedSteps = 0;
        Fade(m_targetOpacity, m_fadeInDuration, m_fadeInDelay);
    } else {
        SetWindowOpacity(m_targetOpacity);
    }
    m_shown = true;
}

void CWOXDecorationWindowBlendEffect::Hide() {
    if (!m_window)
        return;
    if (m_animated)
        Fade(m_initialOpacity, m_fadeOutDuration, m_fadeOutDelay);
    else
        SetWindowOpacity(m_initialOpacity); // the window stays shown
    m_shown = false;
}

// Needs a non-empty m_window; Show() and Hide() check that first.
void CWOXDecorationWindowBlendEffect::Fade(unsigned char to, unsigned duration, unsigned delay) {
    // Fades that are over have nothing more to tell.
    m_fades.erase(
        std::remove_if(m_fades.begin(), m_fades.end(), [](const auto& fade) { return fade->IsFinished(); }),
        m_fades.end());
    WindowValueAnimationRequest request;
    request.name = "opacityanimation";
    request.to = to;
    request.duration = duration;
    request.delay = delay;
    SmartPointer<WindowValueAnimationBase> fade =
        StartWindowValueAnimation(&m_window->opacity, request, GetAnimationHelper(), this);
    // An empty result means there is no fade to detach from later.
    if (fade)
        m_fades.push_back(fade);
}

void CWOXDecorationWindowBlendEffect::SetWindowOpacity(unsigned char value) {
    m_window->opacity.Set(value);
}

void CWOXDecorationWindowBlendEffect::OnAnimationStep(AnimationBaseEventSender* /*sender*/,
                                                      const AnimationEvent& /*event*/) {
    ++m_countedSteps;
}

void CWOXDecorationWindowBlendEffect::OnAnimationFinished(AnimationBaseEventSender* /*sender*/,
                                                          const AnimationEvent& event) {
    if (m_shown) {
        if (AnimationHelper* helper = GetAnimationHelper()) {
            const UINT interval = helper->GetTimerInterval();
            // A zero interval would divide by zero. Example: duration 200 and interval 15 give 13
            // expected steps, the remainder being dropped.
            if (interval != 0)
                m_expectedSteps = static_cast<int32_t>(event.duration / interval);
        }
        // A fade-in that ended early counts as complete, so both counters agree.
        if (event.elapsed < event.delay + event.duration)
            m_countedSteps = m_expectedSteps;
    }
    if (m_window && !m_shown) // a fade-out ended
        SafeShowWindow(m_window.Get(), SW_HIDE);
}
