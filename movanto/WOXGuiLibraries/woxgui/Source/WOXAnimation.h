// Animations driven by the GUI library's window timer: the interfaces, the eased curve and the
// event sender of animations.
#pragma once

#include "WOXListener.h"
#include "WOXTimer.h"

#include <cmath>
#include <string>

namespace woxlibs::animation {

// What an animation does at the end of a period; any other value stops it.
enum ECyclingBehavior : int {
    CYCLING_STOP = 1,
    CYCLING_RESTART = 2,
    CYCLING_REVERSE = 3,
};

class IAnimation {
public:
    virtual ~IAnimation() = default;
    // Answers the time added to the animation's elapsed time.
    virtual DWORD Step(const WOXTimerTick& tick) = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsFinished() const = 0;
    virtual std::string GetName() const = 0;
    virtual void SetCyclingBehavior(ECyclingBehavior behavior) = 0;
};

template <class T> class IInterpolation {
public:
    // The change of the value over the next `dt` milliseconds.
    virtual T Advance(T ignored, DWORD dt) = 0;
    virtual void Init(T from, T to, DWORD duration) = 0;
    virtual ~IInterpolation() = default;
};

// Eased curve, slow at both ends: the offsets handed out add up to (1 - cos(pi t / d)) / 2 of
// the full change.
template <class T> class SmoothInterpolation : public IInterpolation<T> {
public:
    T Advance(T /*ignored*/, DWORD dt) override {
        m_total += dt;
        float x = m_duration ? static_cast<float>(m_total) / static_cast<float>(m_duration) : 1.0f;
        if (x > 1.0f) // a late tick must not run past the end of the curve
            x = 1.0f;
        const float pi = 3.1415927f;
        const T span = static_cast<T>(m_to - m_from);
        const double v = (std::sin(x * pi - pi * 0.5f) + 1.0) * 0.5 * static_cast<double>(span);
        const T i = static_cast<T>(std::trunc(v));
        const T change = static_cast<T>(i - m_last);
        m_last = i;
        return change;
    }
    void Init(T from, T to, DWORD duration) override {
        m_from = from;
        m_to = to;
        m_duration = duration;
        m_last = T();
        m_total = 0;
    }

private:
    T m_from{};
    T m_to{};
    T m_last{};
    DWORD m_duration = 0;
    DWORD m_total = 0;
};

struct AnimationEvent {
    std::string name;
    std::string text = "<empty>";
    DWORD elapsed = 0; // before the current tick was added
    DWORD duration = 0;
    DWORD delay = 0;
    const WOXTimerTick* tick = nullptr;
};

class AnimationBaseEventSender;

class IAnimationBaseEventListener {
public:
    virtual ~IAnimationBaseEventListener() = default;
    virtual void OnAnimationStep(AnimationBaseEventSender* /*sender*/, const AnimationEvent& /*event*/) {}
    virtual void OnAnimationFinished(AnimationBaseEventSender* /*sender*/, const AnimationEvent& /*event*/) {}
};

// The listeners of an animation. Events are delivered under its lock; a listener may leave the
// list from inside an event, and one removed during the walk is not called.
class AnimationBaseEventSender : public CListenerAccu<IAnimationBaseEventListener> {
protected:
    void FireStep(const AnimationEvent& event) { Fire(event, &IAnimationBaseEventListener::OnAnimationStep); }
    void FireFinished(const AnimationEvent& event) {
        Fire(event, &IAnimationBaseEventListener::OnAnimationFinished);
    }

private:
    void Fire(const AnimationEvent& event,
              void (IAnimationBaseEventListener::*call)(AnimationBaseEventSender*, const AnimationEvent&)) {
        Lock lock(this);
        if (m_listeners.empty())
            return;
        const std::vector<IAnimationBaseEventListener*> listeners = m_listeners;
        for (IAnimationBaseEventListener* listener : listeners) {
            if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
                (listener->*call)(this, event);
        }
    }
};

} // namespace woxlibs::animation
