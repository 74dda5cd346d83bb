/*
 * Registers the gain-stage effect classes in one call by running the registration function of each
 * family in turn.
 */
#include "AudioEffects/FxGainEffects.h"

#include "AudioEffects/FxConsoleWrappers.h"
#include "AudioEffects/FxDistortion.h"
#include "AudioEffects/FxDynamics.h"
#include "AudioEffects/FxVolume.h"

void RegisterGainStageEffectClasses() {
    RegisterDynamicsEffectClasses();
    RegisterVolumeEffectClasses();
    RegisterDistortionEffectClasses();
    RegisterConsoleWrapperEffectClasses();
}
