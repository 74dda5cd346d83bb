// Property animations: a value of a GUI object moved along a curve from its current (or a given)
// value to an end value on every timer tick, with step and finished events.
#pragma once

#include "WOXAnimation.h"
#include "WOXAnimationManager.h"
#include "WOXProperty.h"
#include "WOXSmartPointer.h"

#include <string>

namespace woxlibs::animation {

template <class T, class Owner>
class AnimationBase : public IAnimation, public AnimationBaseEventSender, public IPropertyListener {
    using Self = AnimationBase<T, Owner>;
    template <class V> using Prop = conceptual::Property<Self, V, conceptual::ReadWrite>;

public:
    using Target = conceptual::Property<Owner, T, conceptual::ReadWrite>;
    using InterpolationPtr = SmartPointer<IInterpolation<T>>;

    // Subscribes to the target property (not owned) to hear of its changes and its end.
    explicit AnimationBase(Target* target) : m_pTarget(target), m_interpolation(new SmoothInterpolation<T>) {
        if (m_pTarget)
            m_pTarget->AddListener(this);
    }
    ~AnimationBase() override {
        if (m_pTarget) // null once the target went away
            m_pTarget->RemoveListener(this);
    }
    AnimationBase(const AnimationBase&) = delete;
    AnimationBase& operator=(const AnimationBase&) = delete;

    Prop<T> from{this, &Self::GetFromValue, &Self::SetFromValue};
    Prop<T> to{this, &Self::GetToValue, &Self::SetToValue};
    Prop<DWORD> duration{this, &Self::GetDurationValue, &Self::SetDurationValue};
    Prop<DWORD> delay{this, &Self::GetDelayValue, &Self::SetDelayValue};
    Prop<ECyclingBehavior> cycling{this, &Self::GetCyclingValue, &Self::SetCyclingValue};
    Prop<DWORD> repeat{this, &Self::GetRepeatValue, &Self::SetRepeatValue};
    Prop<std::string> name{this, &Self::GetNameValue, &Self::SetNameValue};
    Prop<InterpolationPtr> interpolation{this, &Self::GetInterpolationValue, &Self::SetInterpolationValue};

    DWORD Step(const WOXTimerTick& tick) override {
        DWORD result = tick.dwSincePrevious;
        if (m_bRunning && m_dwElapsed >= m_dwDelay) {
            if (m_dwElapsed - m_dwDelay < m_dwDuration) {
                if (m_interpolation)
                    WriteTarget(static_cast<T>(ReadTarget() + m_interpolation->Advance(T(), result)));
                FireStep(MakeEvent(tick));
            } else {
                // The period is over: the end value is written whatever the curve gave.
                WriteTarget(m_to);
                if (m_bRepeatGiven)
                    --m_nRepeat;
                if (m_eCycling == CYCLING_RESTART) {
                    result = m_dwDelay - m_dwElapsed;
                    WriteTarget(m_from);
                    InitCurve(); // a curve left at its end would run the next period backwards
                } else if (m_eCycling == CYCLING_REVERSE) {
                    m_bDirection = !m_bDirection;
                    result = m_dwDelay - m_dwElapsed;
                    SwapForReverse();
                    InitCurve();
                } else {
                    m_nRepeat = 0;
                }
                if (m_nRepeat == 0)
                    Finish(tick);
            }
        }
        m_dwElapsed += result; // a restart or reversal lands on the delay: the next period starts at once
        return result;
    }

    void Start() override {
        m_dwElapsed = 0;
        if (!m_pTarget) { // the target is gone: nothing to animate
            m_bNotFinished = false;
            return;
        }
        if (m_bFromGiven)
            WriteTarget(m_from);
        else
            m_from = ReadTarget();
        InitCurve();
        m_bRunning = true;
    }
    // Ends the animation without a finished event, so that its manager drops it at the next tick
    // instead of holding a stopped animation for ever.
    void Stop() override {
        m_bRunning = false;
        m_bNotFinished = false;
    }
    bool IsFinished() const override { return !m_bNotFinished; }
    bool IsRunning() const { return m_bRunning; }
    bool IsInterrupted() const { return m_bInterrupted; }
    std::string GetName() const override { return m_name; }
    void SetCyclingBehavior(ECyclingBehavior behavior) override {
        if (m_bDirection && m_eCycling == CYCLING_REVERSE) {
            m_bDirection = false;
            m_to = m_from;
            m_from = ReadTarget();
            InitCurve();
        }
        m_eCycling = behavior;
    }

    // The target changed under the animation or went away: it ends without a finished event.
    void PropertyChanged() override {
        m_bRunning = false;
        m_bNotFinished = false;
        m_bInterrupted = true;
    }
    void PropertyDestroyed() override {
        PropertyChanged();
        m_pTarget = nullptr;
    }

    AnimationBaseEventSender* GetEventSender() { return this; }

private:
    T GetFromValue() const { return m_from; }
    void SetFromValue(T v) {
        m_from = v;
        m_bFromGiven = true;
    }
    T GetToValue() const { return m_to; }
    void SetToValue(T v) { m_to = v; }
    DWORD GetDurationValue() const { return m_dwDuration; }
    void SetDurationValue(DWORD v) { m_dwDuration = v; }
    DWORD GetDelayValue() const { return m_dwDelay; }
    void SetDelayValue(DWORD v) { m_dwDelay = v; }
    ECyclingBehavior GetCyclingValue() const { return m_eCycling; }
    void SetCyclingValue(ECyclingBehavior v) { SetCyclingBehavior(v); }
    // Stored as half periods.
    DWORD GetRepeatValue() const { return static_cast<DWORD>(m_nRepeat); }
    void SetRepeatValue(DWORD v) {
        m_nRepeat = static_cast<int32_t>(2 * v);
        m_bRepeatGiven = true;
    }
    std::string GetNameValue() const { return m_name; }
    void SetNameValue(std::string v) { m_name = std::move(v); }
    InterpolationPtr GetInterpolationValue() const { return m_interpolation; }
    void SetInterpolationValue(InterpolationPtr v) { m_interpolation = std::move(v); }

    // The target is read and written through its owner, not through the property's Set.
    T ReadTarget() const { return m_pTarget ? m_pTarget->GetOwnerValue() : T(); }
    void WriteTarget(T value) {
        if (m_pTarget)
            m_pTarget->SetOwnerValue(value);
    }
    void InitCurve() {
        if (m_interpolation)
            m_interpolation->Init(m_from, m_to, m_dwDuration);
    }
    void SwapForReverse() {
        m_to = m_from;
        m_from = ReadTarget();
    }
    AnimationEvent MakeEvent(const WOXTimerTick& tick) const {
        AnimationEvent event;
        event.name = m_name;
        event.elapsed = m_dwElapsed;
        event.duration = m_dwDuration;
        event.delay = m_dwDelay;
        event.tick = &tick;
        return event;
    }
    void Finish(const WOXTimerTick& tick) {
        m_bRunning = false;
        m_bNotFinished = false;
        FireFinished(MakeEvent(tick));
    }

    Target* m_pTarget;
    T m_from{};
    T m_to{};
    DWORD m_dwDuration = 0;
    DWORD m_dwDelay = 0;
    DWORD m_dwElapsed = 0;
    int32_t m_nRepeat = 1;
    ECyclingBehavior m_eCycling = CYCLING_STOP;
    bool m_bRunning = false;
    bool m_bNotFinished = true;
    bool m_bFromGiven = false;
    bool m_bDirection = true;
    bool m_bInterrupted = false;
    bool m_bRepeatGiven = false;
    std::string m_name;
    InterpolationPtr m_interpolation;
};

// The wrapper a client builds on the stack to configure and register an animation; the base
// lives on in the manager.
template <class T, class Owner> class Animation {
    using Self = Animation<T, Owner>;
    template <class V> using Prop = conceptual::Property<Self, V, conceptual::ReadWrite>;

public:
    using Base = AnimationBase<T, Owner>;
    using InterpolationPtr = typename Base::InterpolationPtr;

    explicit Animation(Base* base) : m_base(base) {}
    explicit Animation(SmartPointer<Base> base) : m_base(std::move(base)) {}
    virtual ~Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    Prop<T> from{this, &Self::GetFrom, &Self::SetFrom};
    Prop<T> to{this, &Self::GetTo, &Self::SetTo};
    Prop<DWORD> duration{this, &Self::GetDuration, &Self::SetDuration};
    Prop<DWORD> delay{this, &Self::GetDelay, &Self::SetDelay};
    Prop<ECyclingBehavior> cycling{this, &Self::GetCycling, &Self::SetCycling};
    Prop<DWORD> repeat{this, &Self::GetRepeat, &Self::SetRepeat};
    Prop<std::string> name{this, &Self::GetName, &Self::SetName};
    Prop<InterpolationPtr> interpolation{this, &Self::GetInterpolation, &Self::SetInterpolation};

    // Hands the base to the helper's manager, which starts it.
    virtual void Register(AnimationHelper* helper, int flag) {
        if (m_base && helper)
            helper->Add(SmartPointer<IAnimation>(m_base), flag);
    }
    virtual void RegisterWithHelper(int flag) {
        if (m_base)
            Register(GetAnimationHelper(), flag);
    }
    virtual void Stop() {
        if (m_base)
            m_base->Stop();
    }

    virtual T GetFrom() const { return m_base ? m_base->from.Get() : T(); }
    virtual void SetFrom(T v) {
        if (m_base)
            m_base->from.Set(v);
    }
    virtual T GetTo() const { return m_base ? m_base->to.Get() : T(); }
    virtual void SetTo(T v) {
        if (m_base)
            m_base->to.Set(v);
    }
    virtual DWORD GetDuration() const { return m_base ? m_base->duration.Get() : 0; }
    virtual void SetDuration(DWORD v) {
        if (m_base)
            m_base->duration.Set(v);
    }
    virtual DWORD GetDelay() const { return m_base ? m_base->delay.Get() : 0; }
    virtual void SetDelay(DWORD v) {
        if (m_base)
            m_base->delay.Set(v);
    }
    virtual DWORD GetRepeat() const { return m_base ? m_base->repeat.Get() : 1; }
    virtual void SetRepeat(DWORD v) {
        if (m_base)
            m_base->repeat.Set(v);
    }
    virtual ECyclingBehavior GetCycling() const { return m_base ? m_base->cycling.Get() : CYCLING_STOP; }
    virtual void SetCycling(ECyclingBehavior v) {
        if (m_base)
            m_base->cycling.Set(v);
    }
    virtual std::string GetName() const { return m_base ? m_base->name.Get() : std::string(); }
    virtual void SetName(std::string v) {
        if (m_base)
            m_base->name.Set(std::move(v));
    }
    virtual InterpolationPtr GetInterpolation() const {
        return m_base ? m_base->interpolation.Get() : InterpolationPtr();
    }
    virtual void SetInterpolation(InterpolationPtr v) {
        if (m_base)
            m_base->interpolation.Set(std::move(v));
    }

    void AddListener(IAnimationBaseEventListener* listener) {
        if (m_base)
            m_base->AddListener(listener);
    }
    const SmartPointer<Base>& GetBase() const { return m_base; }

private:
    SmartPointer<Base> m_base;
};

} // namespace woxlibs::animation
