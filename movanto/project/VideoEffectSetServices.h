// The model's video-effect clipboard works on the effect sets of this layer.
#pragma once

// Registers the reading, copying, adding and destroying of CVideoEffects sets with the model.
void RegisterVideoEffectSetServices();
