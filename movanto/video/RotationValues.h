// The turn effects of an object (RFX_ROTATION_Z in 65536 units a turn, FX_ROTATION_X and
// FX_ROTATION_Y in 72000) in effect units, degrees and radians, read at a position and set back.
#pragma once

#include "model/Forward.h"

#include <cstdint>

#define ROTATION_Z_FULL_CIRCLE 65536
#define ROTATION_XY_FULL_CIRCLE 72000

double DegToRad(double degrees);
double RadToDeg(double radians);
// 0..360 (NaN gives 0).
double NormalizeDegrees(double degrees);
int64_t NormalizeRotationValue(int64_t value, int64_t fullCircle);
int32_t CheckRotationEffectValue(int64_t value, int32_t effectId);
double RotationValueToDeg(double value, int64_t fullCircle);
int32_t DegToEffectValue(double degrees, int64_t fullCircle);
// The full circle of a turn effect, 0 for other ids.
int64_t RotationFullCircle(int32_t effectId);

int32_t GetRotationEffectValue(PlayListEntry* object, const SampleInfo* track, int32_t position,
                               int32_t effectId);
double GetRotationDeg(PlayListEntry* object, const SampleInfo* track, int32_t position, int32_t effectId);
double GetRotationDegNormalized(PlayListEntry* object, const SampleInfo* track, int32_t position,
                                int32_t effectId);
double GetRotationRad(PlayListEntry* object, const SampleInfo* track, int32_t position, int32_t effectId);
double GetRotationZDeg(PlayListEntry* object, const SampleInfo* track, int32_t position);
double GetRotationZRad(PlayListEntry* object, const SampleInfo* track, int32_t position);
double GetStaticRotationDeg(const PlayListEntry* object, int32_t effectId);
void SetRotationDeg(PlayListEntry* object, const SampleInfo* track, int32_t position, int32_t effectId,
                    double degrees);
