// Tempo and sample-rate change of wave projects: resampling (speed and pitch together), time
// stretching at constant pitch and the tempo-and-pitch render of a loaded wave project. The
// project files reach these through the hooks of project/WaveTempoHooks.h, which
// RegisterWaveTempoHooks installs. GUI thread.
#pragma once

#include "audio/Forward.h"
#include "project/WaveTempoHooks.h"

#include <cstdint>
#include <vector>

// The block resampler and time stretcher of one track: destination's values are recomputed from
// source's over source's whole length, the length scaled by factor (2.0 doubles it). index and
// count name the track among the project's tracks (for the progress). 1, or 0 with the
// destination unchanged (bad tracks or factor, a sample that could not be read or resized).
int32_t ResampleTrack16(SampleInfo* source, SampleInfo* destination, int32_t index, int32_t count,
                        double factor);
int32_t ResampleTrack8(SampleInfo* source, SampleInfo* destination, int32_t index, int32_t count,
                       double factor);
int32_t StretchTrack16(SampleInfo* source, SampleInfo* destination, int32_t index, int32_t count,
                       double factor);
int32_t StretchTrack8(SampleInfo* source, SampleInfo* destination, int32_t index, int32_t count,
                      double factor);

// Interleaved float frames (full scale 1.0) stretched by timeRatio and pitched by pitchScale at
// once, offline at the best quality; false when the stretcher refuses the input.
bool StretchFrames(const std::vector<float>& in, int32_t channels, int32_t sampleRate, double timeRatio,
                   double pitchScale, std::vector<float>* out);

// Beat markers' positions multiplied by factor.
void ScaleBeatMarkers(ProjektInfo* project, double factor);

// The engine's side of the hooks.
int32_t ChangeWaveProjectSpeedNow(ProjektInfo* source, ProjektInfo* destination, SpeedCommandRecord* command,
                                  uint8_t setRate);
int32_t RenderTempoPitchEffectNow(ProjektInfo* source, ProjektInfo* destination, double tempoFactor,
                                  double pitch, double rateFactor);
void RegisterWaveTempoHooks();
