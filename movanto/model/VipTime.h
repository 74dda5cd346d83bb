// Positions of a project in samples as milliseconds and video frames, and the position as the
// time text of the project's display (hh:mm:ss:ff). The rates are the project's own: its sample
// rate (48000 without one) and its frame rate (that of the default video standard without one).
#pragma once

#include "model/Forward.h"

#include <cstddef>
#include <cstdint>

// Milliseconds at a sample rate and back; 0 for a rate that is not positive.
double MsToSamples(int32_t rate, double milliseconds);
double SamplesToMs(int32_t rate, double samples);

// The same at a project's sample rate. VipMsToSamples answers 1 without a project.
double VipMsToSamples(const ProjektInfo* project, double milliseconds);
double VipSamplesToMs(const ProjektInfo* project, double samples);

// Samples as frames of the project's frame rate (fractional), as a frame number with the
// rounding added before cutting down (0.5 nearest, 0.0 the frame the position lies in), and
// frames back to the sample position (rounded to nearest); 0 beyond the 64-bit range.
double VipSamplesToFrames(const ProjektInfo* project, double position);
int64_t VipSamplesToFramesRounded(const ProjektInfo* project, double position, double rounding);
int64_t VipFramesToSamples(const ProjektInfo* project, double frames);

// The position as "hh:mm:ss:ff" (time code of the project's frame rate; 29.97 counts drop
// frames) into text of size bytes; the option of other display formats is accepted, every project
// here shows time codes. Negative positions count as 0. The text length, or 0 for no buffer.
int FormatVipPosition(const ProjektInfo* project, int64_t position, char* text, size_t size, int option);
