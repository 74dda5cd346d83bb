/*
 * Passes one registration call on to the echo, reverb and enhancer families, in turn.
 */
#include "AudioEffects/FxEchoReverbEnhancer.h"

#include "AudioEffects/FxEcho.h"
#include "AudioEffects/FxEnhancer.h"
#include "AudioEffects/FxReverb.h"

void RegisterEchoReverbEnhancerEffectClasses() {
    RegisterEchoEffectClasses();
    RegisterReverbEffectClasses();
    RegisterEnhancerEffectClasses();
}
