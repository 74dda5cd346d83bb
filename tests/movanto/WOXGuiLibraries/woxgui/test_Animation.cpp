// Property animations, the eased curve, the animation manager and the timer that drives it.
#include "WOXAnimationBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace woxlibs::animation;

// A window stand-in with a 16-bit value property.
struct Target {
    // The property is bound to this very object and reads and writes through its Get and Set. An
    // animation holds a pointer to the property, so the target's lifetime matters to it.
    conceptual::Property<Target, short, conceptual::ReadWrite> value{this, &Target::Get, &Target::Set};
    short Get() const { return current; }
    // Logs each write as well as storing the value, so a test can tell "not written yet" from
    // "written with the same value".
    void Set(short v) {
        current = v;
        writes.push_back(v);
    }
    short current = 0;
    std::vector<short> writes;
};

using Base = AnimationBase<short, Target>;

// Counts steps and finishes separately, because an animation that is broken off must give steps
// but no finish. Each step also checks that the event carries its tick.
struct Events : IAnimationBaseEventListener {
    void OnAnimationStep(AnimationBaseEventSender*, const AnimationEvent& e) override {
        ++steps;
        EXPECT_EQ(e.text, "<empty>");
        EXPECT_NE(e.tick, nullptr);
    }
    void OnAnimationFinished(AnimationBaseEventSender*, const AnimationEvent& e) override {
        ++finished;
        name = e.name;
    }
    int steps = 0;
    int finished = 0;
    std::string name;
};

// The first number is the time measured since the previous tick, and the last is the nominal
// interval. That stays 30 whatever ms says, so tests can make the two differ.
WOXTimerTick Tick(DWORD ms) {
    return WOXTimerTick{ms, 0, 30};
}

// Runs the manager with ticks of `ms` until the animation is dropped; answers the tick count.
int RunUntilDropped(AnimationManager& manager, const IAnimation* animation, DWORD ms, int limit = 200) {
    // The limit ends the loop if an animation is not dropped; the caller's checks then fail
    // instead of the test hanging.
    int ticks = 0;
    while (manager.Contains(animation) && ticks < limit) {
        manager.Step(Tick(ms));
        ++ticks;
    }
    return ticks;
}

TEST(SmoothInterpolation, StepsAddUpToTheFullChangeAndEaseAtBothEnds) {
    struct Case {
        short from, to;
        DWORD duration, step;
    } cases[] = {{0, 100, 200, 30}, {255, 0, 200, 7}, {-300, 300, 1000, 33}, {5, 5, 100, 10}};
    for (const Case& c : cases) {
        SmoothInterpolation<short> curve;
        curve.Init(c.from, c.to, c.duration);
        int sum = 0;
        std::vector<int> changes;
        // For 200 ms in steps of 30 the loop runs ten times, 300 ms in all, so several calls come
        // after the curve has ended and must add nothing to the sum.
        for (DWORD t = 0; t < c.duration + 3 * c.step; t += c.step) { // late ticks stop at the end
            // Advance answers the change for this step, not the value reached.
            changes.push_back(curve.Advance(0, c.step));
            sum += changes.back();
        }
        // The sum must be exact: rounding each change to a whole number may not lose or gain
        // anything over the run.
        EXPECT_EQ(sum, c.to - c.from) << c.from << "->" << c.to;
        // Only the two rising curves qualify. A falling one would turn the comparison round, and 5
        // to 5 has no changes to compare.
        if (c.to - c.from >= 100) { // slow start: the first step is smaller than the middle one
            EXPECT_LT(changes.front(), changes[changes.size() / 3]);
        }
    }
}

TEST(AnimationBase, FadeEndsExactlyOnTheEndValueAndReportsSteps) {
    Target target;
    AnimationManager manager;
    Events events;
    SmartPointer<Base> base(new Base(&target.value));
    {
        // The wrapper lives only for this block. After it the manager and base hold the animation,
        // so the run shows that it needs neither the wrapper nor its lifetime.
        Animation<short, Target> wrapper(base);
        wrapper.name = std::string("fade");
        wrapper.duration = 200;
        wrapper.to = 100;
        EXPECT_EQ(wrapper.GetTo(), 100);
        EXPECT_EQ(wrapper.GetRepeat(), 1u);
        wrapper.AddListener(&events);
        manager.Add(SmartPointer<IAnimation>(wrapper.GetBase()), 1);
    }
    EXPECT_TRUE(base->IsRunning());
    // Seven ticks step within the duration, the eighth passes 200 ms and sets the end value, and
    // the ninth finds the animation finished and drops it.
    const int ticks = RunUntilDropped(manager, base.Get(), 30);
    EXPECT_EQ(target.current, 100);
    for (size_t i = 1; i < target.writes.size(); ++i)
        EXPECT_GE(target.writes[i], target.writes[i - 1]);
    EXPECT_EQ(events.finished, 1);
    EXPECT_EQ(events.name, "fade");
    EXPECT_EQ(events.steps, 7);    // ticks at 0, 30, ..., 180 fall inside the 200 ms
    EXPECT_EQ(ticks, 9);           // the end tick, then the drop
    EXPECT_EQ(base.UseCount(), 1); // the manager released its reference
}

TEST(AnimationBase, DurationZeroAndDelay) {
    {
        Target target;
        Base base(&target.value);
        // No duration is set, so one tick takes the value straight to its end.
        base.to = 50;
        base.Start();
        base.Step(Tick(30));
        EXPECT_EQ(target.current, 50);
        EXPECT_TRUE(base.IsFinished());
    }
    {
        Target target;
        Base base(&target.value);
        base.to = 100;
        base.duration = 100;
        base.delay = 200;
        base.Start();
        const DWORD ticks[] = {45, 45, 45, 45}; // measured times, not the nominal 30
        DWORD total = 0;
        // Each step answers the milliseconds it was given, 45 and not 30. The delay is checked
        // against the time elapsed before the tick, so after four ticks that is 180, and writing
        // starts only on the sixth.
        for (DWORD t : ticks) {
            EXPECT_EQ(base.Step(Tick(t)), t);
            total += t;
        }
        EXPECT_EQ(total, 180u);
        EXPECT_TRUE(target.writes.empty()); // still within the delay
        base.Step(Tick(45));                // elapsed 180 < 200: no change yet
        EXPECT_TRUE(target.writes.empty());
        base.Step(Tick(45)); // elapsed 225 ≥ 200: the fade begins
        EXPECT_FALSE(target.writes.empty());
    }
}

TEST(AnimationBase, ReverseWithOneRepeatGoesThereAndBackThenFinishes) {
    Target target;
    target.current = 10;
    Events events;
    Base base(&target.value);
    base.to = 90;
    base.duration = 90;
    base.cycling = CYCLING_REVERSE;
    base.repeat = 1;
    // One repeat of there and back counts as two half periods of 90 ms each.
    EXPECT_EQ(base.repeat.Get(), 2u); // stored as half periods
    base.AddListener(&events);
    base.Start();
    short peak = 0;
    int ticks = 0;
    // The count bounds the loop in case the animation does not finish.
    while (!base.IsFinished() && ticks++ < 100) {
        base.Step(Tick(30));
        peak = std::max(peak, target.current);
    }
    // The peak is tracked because the run ends on the value it began with; the final 10 alone
    // would not show that 90 had been reached.
    EXPECT_EQ(peak, 90);
    EXPECT_EQ(target.current, 10);
    EXPECT_EQ(events.finished, 1);
}

TEST(AnimationBase, RestartRunsTheCurveAgainFromTheStartValue) {
    Target target;
    Base base(&target.value);
    base.to = 60;
    base.duration = 90;
    base.cycling = CYCLING_RESTART;
    base.repeat = 1;
    base.Start();
    for (int i = 0; i < 100 && !base.IsFinished(); ++i)
        base.Step(Tick(30));
    ASSERT_TRUE(base.IsFinished());
    // 60 is reached, the value jumps back to 0 and then eases up again.
    const auto& w = target.writes;
    // The order of the searches matters: 0 is looked for only after 60, and a value between them
    // only after that 0. Searching from the beginning could find values of the first run and prove
    // nothing about the second.
    auto end = std::find(w.begin(), w.end(), short(60));
    ASSERT_NE(end, w.end());
    auto restart = std::find(end, w.end(), short(0));
    ASSERT_NE(restart, w.end());
    EXPECT_TRUE(std::any_of(restart, w.end(), [](short v) { return v > 0 && v < 60; }));
}

TEST(AnimationBase, GivenStartValueJumpsTheTargetAtStart) {
    Target target;
    target.current = 200;
    Base base(&target.value);
    base.from = 20;
    base.to = 40;
    base.duration = 60;
    base.Start();
    // The single write comes from Start itself, before any tick: the value jumps from 200 to the
    // given 20, and the curve will run from there.
    EXPECT_EQ(target.writes, (std::vector<short>{20}));
}

TEST(AnimationBase, TargetDestroyedMidAnimationStopsItWithoutFinishedEvent) {
    AnimationManager manager;
    Events events;
    // The target sits in a unique_ptr so that it can be destroyed while the animation and the
    // manager are still alive.
    auto target = std::make_unique<Target>();
    SmartPointer<Base> base(new Base(&target->value));
    base->to = 100;
    base->duration = 300;
    base->AddListener(&events);
    manager.Add(SmartPointer<IAnimation>(base), 1);
    manager.Step(Tick(30));
    manager.Step(Tick(30));
    // Destroying the target's property tells the animation, which marks itself both finished and
    // interrupted. It must not write to the property or leave its listener list afterwards,
    // because both are gone.
    target.reset(); // the window goes away while the animation runs
    EXPECT_TRUE(base->IsFinished());
    EXPECT_TRUE(base->IsInterrupted());
    manager.Step(Tick(30));
    EXPECT_FALSE(manager.Contains(base.Get()));
    EXPECT_EQ(events.finished, 0);
    base.Release(); // destroying the animation must not touch the dead target
}

TEST(AnimationBase, ATargetChangeEndsTheAnimationAndItStillUnsubscribes) {
    Target target;
    // Declared outside the block to hold the address after the animation has died. It is typed as
    // the listener base, the type HasListener compares.
    const IPropertyListener* seen = nullptr;
    {
        Base base(&target.value);
        seen = &base;
        base.to = 10;
        base.duration = 100;
        base.Start();
        // A notification that comes from outside counts as someone else changing the value, so the
        // animation gives way. It stays subscribed until its destructor runs, which the checks
        // around the block tell apart.
        target.value.NotifyListeners();
        EXPECT_TRUE(base.IsFinished());
        EXPECT_TRUE(target.value.HasListener(&base));
    }
    EXPECT_FALSE(target.value.HasListener(seen)); // compared, never touched
    target.value.NotifyListeners();               // reaches nobody
}

TEST(AnimationManager, DropsStoppedAnimationsAndTakesNewOnesFromListeners) {
    Target target;
    AnimationManager manager;
    SmartPointer<Base> stopped(new Base(&target.value));
    stopped->to = 100;
    stopped->duration = 1000;
    manager.Add(SmartPointer<IAnimation>(stopped), 1);
    manager.Step(Tick(30));
    // At 30 of 1000 ms the animation cannot have ended on its own, so its removal is due to Stop.
    stopped->Stop();
    manager.Step(Tick(30));
    EXPECT_FALSE(manager.Contains(stopped.Get()));

    // A finished event that starts the next animation (as a fade chain does).
    struct Chain : IAnimationBaseEventListener {
        void OnAnimationFinished(AnimationBaseEventSender*, const AnimationEvent&) override {
            // This runs inside the manager's Step, so Add changes the manager's list while it is
            // being worked through. The list must take that without losing the new animation.
            // Keeping it in next as well lets the test look at it later.
            next.Reset(new Base(target));
            next->to = 0;
            manager->Add(SmartPointer<IAnimation>(next), 1);
        }
        AnimationManager* manager;
        Base::Target* target;
        SmartPointer<Base> next;
    } chain;
    chain.manager = &manager;
    chain.target = &target.value;
    SmartPointer<Base> first(new Base(&target.value));
    // With no duration the first animation ends on its first tick, which sends the finished event
    // and so starts the second.
    first->to = 77;
    first->AddListener(&chain);
    manager.Add(SmartPointer<IAnimation>(first), 1);
    manager.Step(Tick(30));
    EXPECT_EQ(target.current, 77);
    ASSERT_TRUE(chain.next);
    // The second one runs from 77 back to 0, also without a duration; two ticks are enough for it
    // even if the one that added it did not step it.
    manager.Step(Tick(30));
    manager.Step(Tick(30));
    EXPECT_EQ(target.current, 0);
    manager.Add(SmartPointer<IAnimation>(), 1); // null is ignored
}

TEST(AnimationHelper, TheWindowTimerDrivesRegisteredAnimations) {
    AnimationHelper* helper = GetAnimationHelper();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper, GetAnimationHelper());
    EXPECT_EQ(helper->GetTimerInterval(), 30u);
    EXPECT_TRUE(helper->GetTimer().IsRunning());

    Target target;
    Events events;
    Animation<short, Target> wrapper(new Base(&target.value));
    wrapper.to = 60;
    wrapper.duration = 90;
    wrapper.AddListener(&events);
    wrapper.RegisterWithHelper(1);
    const DWORD start = timeGetTime();
    MSG msg;
    // The timer works through window messages, so nothing moves unless this loop dispatches them.
    // The unsigned difference stays right when timeGetTime wraps, and 3000 ms bounds the wait for
    // a 90 ms animation.
    while (events.finished == 0 && timeGetTime() - start < 3000) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
    EXPECT_EQ(events.finished, 1);
    EXPECT_EQ(target.current, 60);
}

TEST(WindowsTimer, TickRecordCarriesTheMeasuredTimes) {
    struct Listener : woxlibs::timing::IWindowsTimerListener {
        void OnTimerTick(const WOXTimerTick& tick) override { ticks.push_back(tick); }
        std::vector<WOXTimerTick> ticks;
    } listener;
    woxlibs::timing::WindowsTimer timer(30, 1);
    timer.SetListener(&listener);
    // The argument is the current time. The second tick is 145 - 100 = 45 ms after the first,
    // while the interval field keeps the nominal 30.
    timer.Tick(100);
    timer.Tick(145);
    ASSERT_EQ(listener.ticks.size(), 2u);
    EXPECT_EQ(listener.ticks[1].dwSincePrevious, 45u);
    EXPECT_EQ(listener.ticks[1].dwPreviousTime, 100u);
    EXPECT_EQ(listener.ticks[1].uInterval, 30u);
}

} // namespace
