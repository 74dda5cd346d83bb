/*
 * Instantiates the animation templates for short values of layered windows and sets up such an
 * animation from a request, with its name, duration, end value and delay in place before it is
 * registered.
 */
#include "WOXWindowValueAnimation.h"

namespace woxlibs::animation {

// These match the extern template declarations in the header, which stop including units from
// instantiating them; dropping one here can leave unresolved symbols.
template class AnimationBase<short, CWOX_LayeredWindow>;
template class Animation<short, CWOX_LayeredWindow>;
template class SmoothInterpolation<short>;

SmartPointer<WindowValueAnimationBase> StartWindowValueAnimation(CWOX_LayeredWindow::OpacityProperty* target,
                                                                 const WindowValueAnimationRequest& request,
                                                                 AnimationHelper* helper,
                                                                 IAnimationBaseEventListener* listener) {
    if (!target)
        return {};
    SmartPointer<WindowValueAnimationBase> base(new WindowValueAnimationBase(target));
    WindowValueAnimation wrapper(base);
    wrapper.SetName(request.name);
    wrapper.duration = request.duration;
    wrapper.to = request.to;
    wrapper.delay = request.delay;
    if (helper)
        wrapper.Register(helper, 1);
    // Added after the start, as a client does; the manager's first step comes with the next tick.
    if (listener)
        base->AddListener(listener);
    return base;
}

} // namespace woxlibs::animation
