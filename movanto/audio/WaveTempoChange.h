// Tempo and sample-rate change of wave projects: resampling (speed and pitch together), time
// stretching at constant pitch and the tempo-and-pitch render of a loaded wave project. The
// project files reach these through the hooks of project/WaveTempoHooks.h, which
// RegisterWaveTempoHooks installs. GUI thread.
#pragma once

#include "audio/Forward.h"
#include "project/WaveTempoHooks.h"

#include <cstdint>
#include <functional>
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
// algorithm is the tempo-pitch effect's (1 correlation, 5 phase vocoder); step, when given, is
// asked before each block with the frames done and wanted and stops the run by answering false.
bool StretchFrames(const std::vector<float>& in, int32_t channels, int32_t sampleRate, double timeRatio,
                   double pitchScale, std::vector<float>* out, int32_t algorithm = 1,
                   const std::function<bool(size_t, size_t)>& step = {});

// Every value of a track as a float of full scale 1.0; false when it cannot be read.
bool ReadTrackValues(SampleInfo* track, std::vector<float>* out);
// Writes the track's whole length: the values given, then silence.
bool WriteTrackValues(SampleInfo* track, const std::vector<float>& values);

// The markers after a stretch of the target by factor: each keeps its type and name at the
// truncation of its position times the factor plus offset (markers past the end only move by
// the offset, negative ones go); DSP markers without bit 0x10 scaled likewise. Counts one use of
// "TimeStretch&Pitch" (group "MODULES"); an offset above 0 only counts.
void ScaleMarkersAfterStretch(ProjektInfo* target, double factor, int32_t offset);

// The tempo module's stretch of a whole wave project into destination by the length factor:
// 1 done, 0 nothing ran (the per-channel stretchers follow), -1 cancelled (the destination is
// to be discarded). Null takes it away.
using TempoCommandHook = int32_t (*)(ProjektInfo* source, ProjektInfo* destination, double factor);
void SetTempoCommandHook(TempoCommandHook hook);

// The engine's side of the hooks.
int32_t ChangeWaveProjectSpeedNow(ProjektInfo* source, ProjektInfo* destination, SpeedCommandRecord* command,
                                  uint8_t setRate);
int32_t RenderTempoPitchEffectNow(ProjektInfo* source, ProjektInfo* destination, double tempoFactor,
                                  double pitch, double rateFactor);
void RegisterWaveTempoHooks();
