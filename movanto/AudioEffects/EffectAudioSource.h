// The audio an effect belongs to, as the spectral engine's measurements read it (the declipper's
// clipping level, the FFT filter's analysis): the span its object in the current arrangement plays
// from its source, as mono float samples of full scale 1.0 (a stereo source's two channels
// averaged). The shell registers it with SetSpectralAudioSource.
#pragma once

#include <cstdint>

class IAudioEffect;

// True with the samples, which stay valid until the next call (one caller thread at a time: the
// dialogs'); false when the effect sits on no object of the current arrangement, the object plays
// no sample, its span is empty or memory runs out.
bool FindEffectObjectAudio(IAudioEffect* effect, const float** samples, int64_t* frames);
