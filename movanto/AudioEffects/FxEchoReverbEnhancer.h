// The echo, reverb and stereo enhancer families register their factory types together.
#pragma once

void RegisterEchoReverbEnhancerEffectClasses();
