// The opacity animation of layered windows as a client starts it: configured, registered with a
// helper, reporting to a listener, and safe against its window going away.
#include "WOXWindowValueAnimation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace woxlibs::animation;

struct Counter : IAnimationBaseEventListener {
    void OnAnimationStep(AnimationBaseEventSender*, const AnimationEvent&) override { ++steps; }
    void OnAnimationFinished(AnimationBaseEventSender*, const AnimationEvent& e) override {
        ++finished;
        name = e.name;
    }
    int steps = 0;
    int finished = 0;
    std::string name;
};

void RunTicks(AnimationHelper& helper, int count, DWORD ms = 30) {
    for (int i = 0; i < count; ++i)
        helper.OnTimerTick(WOXTimerTick{ms, 0, 30});
}

TEST(WindowValueAnimation, StartsFromTheCurrentValueAndEndsOnTheRequestedOne) {
    AnimationHelper helper;
    CWOX_LayeredWindow window;
    window.opacity = 40;
    Counter counter;
    WindowValueAnimationRequest request{"fade", 140, 200, 60};
    auto fade = StartWindowValueAnimation(&window.opacity, request, &helper, &counter);
    ASSERT_TRUE(fade);
    EXPECT_TRUE(helper.GetManager().Contains(fade.Get()));
    EXPECT_TRUE(fade->IsRunning());
    EXPECT_EQ(fade->from.Get(), 40);
    RunTicks(helper, 2); // elapsed 0 and 30: within the delay
    EXPECT_EQ(window.opacity.Get(), 40);
    RunTicks(helper, 20);
    EXPECT_EQ(window.opacity.Get(), 140);
    EXPECT_EQ(counter.finished, 1);
    EXPECT_EQ(counter.name, "fade");
    EXPECT_GT(counter.steps, 0);
    EXPECT_FALSE(helper.GetManager().Contains(fade.Get()));

    // Without a helper the animation is built but nobody drives it; without a target nothing.
    auto idle = StartWindowValueAnimation(&window.opacity, request, nullptr, nullptr);
    ASSERT_TRUE(idle);
    EXPECT_FALSE(idle->IsRunning());
    EXPECT_FALSE(StartWindowValueAnimation(nullptr, request, &helper, &counter));
}

TEST(WindowValueAnimation, WindowDeletedMidFadeEndsItSilentlyAndItIsDropped) {
    AnimationHelper helper;
    auto window = std::make_unique<CWOX_ConstantAlphaWindow>();
    window->opacity = 0;
    Counter counter;
    auto fade = StartWindowValueAnimation(&window->opacity, {"fade", 255, 300, 0}, &helper, &counter);
    RunTicks(helper, 3);
    EXPECT_GT(window->opacity.Get(), 0);
    window.reset();
    EXPECT_TRUE(fade->IsFinished());
    RunTicks(helper, 1);
    EXPECT_EQ(helper.GetManager().GetCount(), 0u);
    EXPECT_EQ(counter.finished, 0);
    EXPECT_EQ(fade.UseCount(), 1); // only this test holds it now
}

} // namespace
