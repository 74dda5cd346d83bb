// Darkening a dialog's parent: the decoration window faded in on show, back and hidden on hide,
// with its step counters, and the effect leaving its fades when it goes.
#include "WOXBlendEffect.h"

#include <gtest/gtest.h>

namespace {

using namespace woxlibs::animation;

class BlendEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        helper = GetAnimationHelper();
        ASSERT_NE(helper, nullptr);
        helper->GetManager().RemoveAll();
        parent =
            CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        window = CWOXDecorationWindowBlendEffect::WindowPtr(new CWOX_DecorationWindow);
        ASSERT_TRUE(window->CreateOver(parent));
        window->opacity = 0; // as the darkening provider hands it over: hidden, transparent
    }
    void TearDown() override {
        helper->GetManager().RemoveAll();
        window.Release();
        DestroyWindow(parent);
    }
    // Ticks of the library's timer, as its window timer would send them.
    void Tick(int count) {
        for (int i = 0; i < count; ++i)
            helper->OnTimerTick(WOXTimerTick{30, 0, 30});
    }
    bool Visible() const { return (GetWindowLongA(window->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0; }

    AnimationHelper* helper = nullptr;
    HWND parent = nullptr;
    CWOXDecorationWindowBlendEffect::WindowPtr window;
};

TEST_F(BlendEffectTest, WithoutAnimationShowAndHideSetTheOpacityAtOnce) {
    CWOXDecorationWindowBlendEffect effect(window, false);
    effect.animated = false;
    effect.targetOpacity = 120;
    effect.Show();
    EXPECT_TRUE(Visible());
    EXPECT_EQ(window->opacity.Get(), 120);
    EXPECT_TRUE(effect.IsShown());
    effect.Hide();
    EXPECT_EQ(window->opacity.Get(), 0);
    EXPECT_TRUE(Visible()); // only a fade-out hides the window
    EXPECT_FALSE(effect.IsShown());
    EXPECT_EQ(helper->GetManager().GetCount(), 0u);

    CWOXDecorationWindowBlendEffect empty({}, true); // no window: nothing happens
    empty.Show();
    empty.Hide();
    EXPECT_FALSE(empty.IsShown());
    EXPECT_EQ(empty.GetInitialOpacity(), 0);
}

TEST_F(BlendEffectTest, FadeInWaitsForItsDelayEndsOnTheTargetAndCountsItsSteps) {
    CWOXDecorationWindowBlendEffect effect(window, false);
    EXPECT_EQ(effect.targetOpacity.Get(), 100);
    EXPECT_EQ(effect.fadeInDuration.Get(), 200u);
    effect.fadeInDelay = 100;
    effect.Show();
    EXPECT_TRUE(Visible());
    Tick(4); // elapsed 0 to 90: still within the delay
    EXPECT_EQ(window->opacity.Get(), 0);
    Tick(12);
    EXPECT_EQ(window->opacity.Get(), 100);
    EXPECT_EQ(helper->GetManager().GetCount(), 0u);
    EXPECT_EQ(effect.expectedSteps.Get(), 6.0);
    EXPECT_EQ(effect.countedSteps.Get(), 6.0); // the ticks at elapsed 120, 150, ..., 270 fell inside it
}

TEST_F(BlendEffectTest, HideDuringTheFadeInRunsBothAndTheLastFinishedEventHides) {
    CWOXDecorationWindowBlendEffect effect(window, false);
    effect.Show();
    Tick(3);
    const short mid = window->opacity.Get();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 100);
    effect.Hide();
    EXPECT_EQ(helper->GetManager().GetCount(), 2u); // the fade-in goes on
    EXPECT_TRUE(Visible());
    Tick(12);
    EXPECT_EQ(helper->GetManager().GetCount(), 0u);
    EXPECT_FALSE(Visible());
    EXPECT_EQ(window->opacity.Get(), 0); // the fade-out ended last, on the initial opacity
}

TEST_F(BlendEffectTest, AnEffectGoneMidFadeNoLongerHearsItsFades) {
    auto* effect = new CWOXDecorationWindowBlendEffect(window, true);
    effect->Show();
    Tick(2);
    delete effect; // shown and hide-on-destroy: a fade-out starts, then the effect leaves
    ASSERT_EQ(helper->GetManager().GetCount(), 2u);
    Tick(12); // the fades report to nobody
    EXPECT_EQ(window->opacity.Get(), 0);
    EXPECT_TRUE(Visible()); // no effect was left to hide it

    // Effect and window go together while a fade still runs: the fade ends and is dropped.
    {
        CWOXDecorationWindowBlendEffect again(window, false);
        window.Release();
        again.Show();
        Tick(2);
        EXPECT_EQ(helper->GetManager().GetCount(), 1u);
    }
    Tick(1);
    EXPECT_EQ(helper->GetManager().GetCount(), 0u);
}

} // namespace
