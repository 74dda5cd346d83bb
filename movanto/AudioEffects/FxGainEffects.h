// The built-in gain-stage effects: the compressor and leveler, the volume, the distortion family
// with its resonator, and the mixer-console wrappers.
#pragma once

// Registers all of them with the effect factory.
void RegisterGainStageEffectClasses();
