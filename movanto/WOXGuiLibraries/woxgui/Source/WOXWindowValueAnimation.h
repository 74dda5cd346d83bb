// Animations of the 16-bit values of layered windows (their opacity), and the way a client starts
// one: configured through the wrapper, handed to the process-wide animation helper.
#pragma once

#include "WOXAnimationBase.h"
#include "WOXLayeredWindow.h"

#include <string>

namespace woxlibs::animation {

extern template class AnimationBase<short, CWOX_LayeredWindow>;
extern template class Animation<short, CWOX_LayeredWindow>;
extern template class SmoothInterpolation<short>;

using WindowValueAnimationBase = AnimationBase<short, CWOX_LayeredWindow>;
using WindowValueAnimation = Animation<short, CWOX_LayeredWindow>;

// What a client asks of one window-value animation; the start value is the target's current value.
struct WindowValueAnimationRequest {
    std::string name;
    short to = 0;
    DWORD duration = 0;
    DWORD delay = 0;
};

// Builds the animation on `target`, registers it with `helper` (flag 1) when there is one and adds
// `listener` (may be null) to its events. Answers the animation, empty without a target; the
// caller may keep it to leave its listener list later.
SmartPointer<WindowValueAnimationBase> StartWindowValueAnimation(CWOX_LayeredWindow::OpacityProperty* target,
                                                                 const WindowValueAnimationRequest& request,
                                                                 AnimationHelper* helper,
                                                                 IAnimationBaseEventListener* listener);

} // namespace woxlibs::animation
