// The two encodings of an object's size and position values: the position fraction of X_POS and
// Y_POS, the current static and curve scale of zoom, WIDTH and HEIGHT, and the first static scale
// of older files. Values are 32-bit, normally -32768..32767.
#pragma once

#include <cstdint>

// Rounding half away from zero.
int32_t RoundToInt(double value);

// The divisor of the current static scale (6553), computed once.
int32_t GetScaleDivisor();

// f = v / 65534 + 0.5, limited to 0..1; back with the fraction limited alike.
double PositionFractionOfValue(int32_t value);
int32_t PositionValueOfFraction(double fraction);

// Current static scale: s = (v + 32768) / 6553; -26215 is 1.0.
double StaticScaleOfValue(int32_t value);
int32_t StaticValueOfScale(double scale);

// Current curve scale: with t = v / 32768, s = 1 + t + 8t^2 above 0, 1 + t otherwise.
double CurveScaleOfValue(int32_t value);
int32_t CurveValueOfScale(double scale);

// First static scale: s = (v + 32768) / 32768, at least 0.
double OldStaticScaleOfValue(int32_t value);
int32_t OldStaticValueOfScale(double scale);

// The static value of scale 1.0 in the current encoding.
#define SCALE_NEUTRAL_VALUE (-26215)
