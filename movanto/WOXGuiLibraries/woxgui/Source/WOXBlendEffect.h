// Darkening behind a dialog: the constant opacity of a decoration window faded in on show and
// back on hide.
#pragma once

#include "WOXLayeredWindow.h"
#include "WOXWindowValueAnimation.h"

#include <vector>

// What a caller needs to switch a decoration on and off without knowing how it is drawn. The
// virtual destructor lets an effect be deleted through this interface.
class IWOXDecorationWindowEffect {
public:
    virtual ~IWOXDecorationWindowEffect() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

// Listens to its own fades, so it has to stay at one address while any of them can still report to
// it; the destructor ends that link.
class CWOXDecorationWindowBlendEffect : public IWOXDecorationWindowEffect,
                                        public woxlibs::animation::IAnimationBaseEventListener {
    using Self = CWOXDecorationWindowBlendEffect;
    template <class V> using RW = conceptual::Property<Self, V, conceptual::ReadWrite>;
    template <class V> using RO = conceptual::Property<Self, V, conceptual::ReadOnly>;

public:
    using WindowPtr = SmartPointer<CWOX_DecorationWindow>;

    // Shares the window (may be empty) and takes its current opacity as the one to return to.
    CWOXDecorationWindowBlendEffect(const WindowPtr& window, bool hideOnDestroy);
    ~CWOXDecorationWindowBlendEffect() override;
    // Not copyable: the property members are built with this object's address, and the running
    // fades know the effect as their listener.
    CWOXDecorationWindowBlendEffect(const CWOXDecorationWindowBlendEffect&) = delete;
    CWOXDecorationWindowBlendEffect& operator=(const CWOXDecorationWindowBlendEffect&) = delete;

    // The properties name virtual accessors, so an override in a derived class is also reached
    // through the property.
    RW<unsigned char> targetOpacity{this, &Self::GetTargetOpacity, &Self::SetTargetOpacity};
    RW<unsigned> fadeInDuration{this, &Self::GetFadeInDuration, &Self::SetFadeInDuration};
    RW<unsigned> fadeInDelay{this, &Self::GetFadeInDelay, &Self::SetFadeInDelay};
    RW<unsigned> fadeOutDuration{this, &Self::GetFadeOutDuration, &Self::SetFadeOutDuration};
    RW<unsigned> fadeOutDelay{this, &Self::GetFadeOutDelay, &Self::SetFadeOutDelay};
    // Read when Show() or Hide() is called; changing it does not affect a fade already started.
    RW<bool> animated{this, &Self::IsAnimated, &Self::SetAnimated};
    RO<double> expectedSteps{this, &Self::GetExpectedSteps};
    RO<double> countedSteps{this, &Self::GetCountedSteps};

    void Show() override;
    void Hide() override;

    // Takes effect at the next Show(); a window already shown keeps its present opacity.
    virtual void SetTargetOpacity(unsigned char value) { m_targetOpacity = value; }
    virtual unsigned char GetTargetOpacity() const { return m_targetOpacity; }
    virtual void SetFadeInDuration(unsigned value) { m_fadeInDuration = value; }
    virtual unsigned GetFadeInDuration() const { return m_fadeInDuration; }
    virtual void SetFadeInDelay(unsigned value) { m_fadeInDelay = value; }
    virtual unsigned GetFadeInDelay() const { return m_fadeInDelay; }
    virtual void SetFadeOutDuration(unsigned value) { m_fadeOutDuration = value; }
    virtual unsigned GetFadeOutDuration() const { return m_fadeOutDuration; }
    virtual void SetFadeOutDelay(unsigned value) { m_fadeOutDelay = value; }
    virtual unsigned GetFadeOutDelay() const { return m_fadeOutDelay; }
    virtual void SetAnimated(bool value) { m_animated = value; }
    virtual bool IsAnimated() const { return m_animated; }
    virtual double GetExpectedSteps() const { return m_expectedSteps; }
    virtual double GetCountedSteps() const { return m_countedSteps; }

    // The opacity Hide() returns to, as read once in the constructor; later changes made to the
    // window from elsewhere are not picked up.
    unsigned char GetInitialOpacity() const { return m_initialOpacity; }
    // False as soon as Hide() has been called, even while the fade-out is still running.
    bool IsShown() const { return m_shown; }

    // Counts steps of fade-ins and fade-outs alike.
    void OnAnimationStep(woxlibs::animation::AnimationBaseEventSender* sender,
                         const woxlibs::animation::AnimationEvent& event) override;
    // Settles the step counters while shown, and hides the window once the effect is no longer
    // shown.
    void OnAnimationFinished(woxlibs::animation::AnimationBaseEventSender* sender,
                             const woxlibs::animation::AnimationEvent& event) override;

private:
    void Fade(unsigned char to, unsigned duration, unsigned delay);
    void SetWindowOpacity(unsigned char value);

    WindowPtr m_window;
    // On the scale 0 to 255, so 100 is about 39 percent opaque.
    unsigned char m_targetOpacity = 100;
    unsigned char m_initialOpacity = 0;
    // Durations and delays share the unit of the animation helper's timer interval, since
    // OnAnimationFinished() divides one by the other.
    unsigned m_fadeInDuration = 200;
    unsigned m_fadeInDelay = 0;
    unsigned m_fadeOutDuration = 200;
    unsigned m_fadeOutDelay = 0;
    bool m_shown = false;
    bool m_animated = true;
    // Has no default here because the constructor sets it in every case.
    bool m_hideOnDestroy;
    int32_t m_countedSteps = 0;
    // Stays 0 until a fade-in finishes, and also afterwards if there is no helper or its interval
    // is 0.
    int32_t m_expectedSteps = 0;
    // The fades this effect listens to, so that it can leave them before it goes.
    std::vector<SmartPointer<woxlibs::animation::WindowValueAnimationBase>> m_fades;
};
