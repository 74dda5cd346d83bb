/*
 * Converts turn values of an object between effect units, degrees and radians, and reads or sets
 * them at a position. A read adds the static effect value and the curve value in 64 bits, brings
 * the sum into 32 bits and scales it by the full circle of the effect id. The setter goes the
 * other way: it takes the curve's share off the wanted total and stores the rest as the static
 * value. Whole turns are kept until a value no longer fits, so a result may lie outside 0 to 360
 * degrees unless the normalized getter is used.
 */
#include "video/RotationValues.h"

#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "model/EffectPoints.h"
#include "model/RubberCurves.h"

#include <climits>
#include <cmath>

namespace {

const char kUnit[] = "RotationValues.cpp";

double Pi() {
    static const double pi = 4.0 * std::atan2(1.0, 1.0);
    return pi;
}

bool IsRotationId(int32_t id) {
    return id == RFX_ROTATION_Z || id == FX_ROTATION_X || id == FX_ROTATION_Y;
}

} // namespace

double DegToRad(double degrees) {
    return degrees * Pi() / 180.0;
}

double RadToDeg(double radians) {
    return radians * 180.0 / Pi();
}

// Both ends can come out: -90 gives 270, 360 stays 360, 720 gives 0 and -360 gives 360. Infinities
// give 0 as NaN does.
double NormalizeDegrees(double x) {
    if (!std::isfinite(x))
        return 0.0;
    // fmod keeps huge angles exact where x - trunc(x / 360) * 360 would lose them.
    if (x < 0.0)
        x = std::fmod(x, 360.0) + 360.0;
    if (x > 360.0)
        x = std::fmod(x, 360.0);
    return x;
}

// The whole-number counterpart of NormalizeDegrees, with both ends possible too. For a circle of
// 360, -400 becomes -400 + (1 + 1) * 360 = 320, and 800 becomes 800 - 2 * 360 = 80.
int64_t NormalizeRotationValue(int64_t v, int64_t c) {
    if (c <= 0)
        return 0;
    if (v < 0)
        v = v + (1 - v / c) * c;
    if (v > c)
        v = v - c * (v / c);
    return v;
}

int64_t RotationFullCircle(int32_t effectId) {
    if (effectId == RFX_ROTATION_Z)
        return ROTATION_Z_FULL_CIRCLE;
    if (effectId == FX_ROTATION_X || effectId == FX_ROTATION_Y)
        return ROTATION_XY_FULL_CIRCLE;
    return 0;
}

// A value that fits 32 bits passes unchanged, even if it is many turns. One that does not is
// reduced to a single circle and so loses its count of turns.
int32_t CheckRotationEffectValue(int64_t v, int32_t id) {
    if (v >= INT32_MIN && v <= INT32_MAX)
        return int32_t(v);
    TraceLog("%s(%ld) ROTATION EFFECT VALUE ERROR: %s - reducing to 0->360 range\n", kUnit, LONG(__LINE__),
             v > INT32_MAX ? "OVERFLOW" : "UNDERFFLOW");
    return int32_t(
        NormalizeRotationValue(v, id == RFX_ROTATION_Z ? ROTATION_Z_FULL_CIRCLE : ROTATION_XY_FULL_CIRCLE));
}

// A circle of 0, which RotationFullCircle gives for other ids, yields 0 instead of a division by
// zero.
double RotationValueToDeg(double value, int64_t c) {
    return c ? value / double(c) * 360.0 : 0.0;
}

// Ninety degrees give 16384 units on a circle of 65536 and 18000 on one of 72000.
int32_t DegToEffectValue(double degrees, int64_t c) {
    if (c <= 0)
        return 0;
    if (std::isnan(degrees)) {
        TraceLog("%s(%ld) DegToEffectValue ERROR: %s - reducing to 0->360 range\n", kUnit, LONG(__LINE__),
                 "NAN");
        return 0;
    }
    // The limits are whole turns that fit 32 bits: for 65536 units that is 32767 turns upward, or
    // 11796120 degrees. Beyond them the angle is normalized before the conversion to int.
    const double max = double(INT32_MAX / c) * 360.0, min = double(INT32_MIN / c) * 360.0;
    if (degrees < min || degrees > max) {
        TraceLog("%s(%ld) DegToEffectValue ERROR: %s - reducing to 0->360 range\n", kUnit, LONG(__LINE__),
                 degrees > max ? "OVERFLOW" : "UNDERFFLOW");
        degrees = NormalizeDegrees(degrees);
    }
    return RoundToInt(degrees / 360.0 * double(c), 0.5);
}

// The static value and the curve value count independently, each when active. The 64-bit sum keeps
// two large 32-bit values from overflowing before the check.
int32_t GetRotationEffectValue(PlayListEntry* object, const SampleInfo*, int32_t position, int32_t id) {
    if (!object || !IsRotationId(id))
        return 0;
    int64_t sum = 0;
    if (IsObjectEffectActive(object, id, 0))
        sum += LoadEffectValue(object, id);
    if (IsRubberCurveActive(object, id, 0))
        sum += GetRubberValueAt(object, position, id);
    return CheckRotationEffectValue(sum, id);
}

double GetRotationDeg(PlayListEntry* object, const SampleInfo* track, int32_t position, int32_t id) {
    return RotationValueToDeg(GetRotationEffectValue(object, track, position, id), RotationFullCircle(id));
}

double GetRotationDegNormalized(PlayListEntry* object, const SampleInfo* track, int32_t position,
                                int32_t id) {
    return NormalizeDegrees(GetRotationDeg(object, track, position, id));
}

double GetRotationRad(PlayListEntry* object, const SampleInfo* track, int32_t position, int32_t id) {
    return DegToRad(GetRotationDeg(object, track, position, id));
}

double GetRotationZDeg(PlayListEntry* object, const SampleInfo* track, int32_t position) {
    return GetRotationDeg(object, track, position, RFX_ROTATION_Z);
}

double GetRotationZRad(PlayListEntry* object, const SampleInfo* track, int32_t position) {
    return GetRotationRad(object, track, position, RFX_ROTATION_Z);
}

// Reads the stored static value directly, without the activity test and without the curve, so it
// can differ from GetRotationDeg.
double GetStaticRotationDeg(const PlayListEntry* object, int32_t id) {
    if (!object || !IsRotationId(id))
        return 0.0;
    return RotationValueToDeg(SFXGetValue(object, id, nullptr), RotationFullCircle(id));
}

// Stores the static value that makes the total at this position the wanted one. With both parts
// active, static 1000 and curve 4000, a wanted 16384 stores 16384 - (5000 - 1000) = 12384. Other
// positions shift by the same change of the static value.
void SetRotationDeg(PlayListEntry* object, const SampleInfo* track, int32_t position, int32_t id,
                    double degrees) {
    if (!object || !IsRotationId(id))
        return;
    const int64_t total = GetRotationEffectValue(object, track, position, id);
    const int64_t stat = SFXGetValue(object, id, nullptr);
    const int64_t wanted = DegToEffectValue(degrees, RotationFullCircle(id));
    const int32_t value = CheckRotationEffectValue(wanted - (total - stat), id);
    SFXSetValue(object, id, value, 1);
}
