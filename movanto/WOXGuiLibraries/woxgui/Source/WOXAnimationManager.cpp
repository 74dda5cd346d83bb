/*
 * Holds the animations in progress and moves them forward from one window timer on the GUI thread.
 * A tick passes from AnimationHelper to AnimationManager::Step, which steps what is unfinished. An
 * animation that ends during a tick stays in the list until the next one finds it finished.
 */
#include "WOXAnimationManager.h"

#include "WOXGuiThread.h"

#include <algorithm>

namespace woxlibs::animation {

void AnimationManager::Add(const SmartPointer<IAnimation>& animation, int /*flag*/) {
    WOX_ASSERT_GUI_THREAD();
    if (!animation)
        return;
    m_animations.push_back(animation);
    animation->Start();
}

void AnimationManager::Step(const WOXTimerTick& tick) {
    WOX_ASSERT_GUI_THREAD();
    // A step may add or end animations (through their listeners): walk a copy that keeps each
    // one alive until its step returned.
    const std::vector<SmartPointer<IAnimation>> current = m_animations;
    for (const SmartPointer<IAnimation>& animation : current) {
        if (animation->IsFinished()) {
            // Erased by identity, not by position, since listeners may have changed the live list
            // since the copy was taken.
            std::erase_if(m_animations, [&](const auto& held) { return held == animation; });
            continue;
        }
        animation->Step(tick);
    }
}

void AnimationManager::RemoveAll() {
    WOX_ASSERT_GUI_THREAD();
    std::vector<SmartPointer<IAnimation>> dropped;
    // The member list is already empty when the swapped-out references are released, so code run
    // by a destructor cannot meet a half-cleared list.
    dropped.swap(m_animations);
}

bool AnimationManager::Contains(const IAnimation* animation) const {
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [animation](const auto& held) { return held.Get() == animation; });
}

AnimationHelper::AnimationHelper() : m_timer(kTimerInterval, kTimerId) {
    m_timer.SetListener(this);
}

AnimationHelper::~AnimationHelper() {
    m_timer.Stop();
    m_timer.SetListener(nullptr);
}

BOOL AnimationHelper::StartTimer() {
    return m_timer.Start();
}

} // namespace woxlibs::animation

woxlibs::animation::AnimationHelper* GetAnimationHelper() {
    WOX_ASSERT_GUI_THREAD();
    static woxlibs::animation::AnimationHelper* helper = [] {
        auto* made = new woxlibs::animation::AnimationHelper;
        // The static is initialised once, so a failed timer start is remembered as null and not
        // tried again.
        if (!made->StartTimer()) {
            delete made;
            return static_cast<woxlibs::animation::AnimationHelper*>(nullptr);
        }
        return made;
    }();
    return helper;
}
