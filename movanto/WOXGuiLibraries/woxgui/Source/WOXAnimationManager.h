// The animation manager and the process-wide helper that drives it from a 30 ms window timer.
#pragma once

#include "WOXAnimation.h"
#include "WOXSmartPointer.h"

#include <memory>
#include <vector>

namespace woxlibs::animation {

class AnimationManager {
public:
    AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Takes the animation on and starts it. A null animation is ignored.
    void Add(const SmartPointer<IAnimation>& animation, int flag);
    // Drops the finished animations and steps the others. Animations added meanwhile wait for the
    // next tick.
    void Step(const WOXTimerTick& tick);
    void RemoveAll();
    size_t GetCount() const { return m_animations.size(); }
    bool Contains(const IAnimation* animation) const;

private:
    std::vector<SmartPointer<IAnimation>> m_animations;
};

class AnimationHelper : public timing::IWindowsTimerListener {
public:
    static constexpr UINT kTimerInterval = 30;
    static constexpr UINT_PTR kTimerId = 1;

    AnimationHelper();
    ~AnimationHelper() override;

    // FALSE when the timer cannot run.
    BOOL StartTimer();
    void Add(const SmartPointer<IAnimation>& animation, int flag) { m_manager.Add(animation, flag); }
    AnimationManager& GetManager() { return m_manager; }
    timing::WindowsTimer& GetTimer() { return m_timer; }
    UINT GetTimerInterval() const { return m_timer.GetInterval(); }

    void OnTimerTick(const WOXTimerTick& tick) override { m_manager.Step(tick); }

private:
    AnimationManager m_manager;
    timing::WindowsTimer m_timer;
};

} // namespace woxlibs::animation

// The process-wide helper, made with its running timer on first use; null when it cannot be made.
woxlibs::animation::AnimationHelper* GetAnimationHelper();
