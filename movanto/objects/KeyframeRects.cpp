/*
 * Works out an object's picture rectangle at a timeline position from the rectangles
 * CalcPLEPosRect gives at the surrounding keyframes. GetDestRectBetweenKeyframes chooses the
 * route: a spline flag on one of the size curves leads to SplinePath, and without one, or if the
 * splines cannot be built, InterpolateDblDestRect does the work. That function brackets the
 * position with KeyframePosBefore and KeyframePosAfter, then blends sizes geometrically and lets
 * the edges follow the sizes. SplinePath keeps its keyframes and splines in a per-thread cache,
 * which holds as long as a hash of the inputs stays the same.
 */
#include "objects/KeyframeRects.h"

#include "core/Logger.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesSpline.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kUnit = "bwds_compat";
// The curves whose points count as keyframes. kSmoothSet is a separate list that just decides on
// the spline path; the two overlap but are not equal.
constexpr int32_t kFamily[] = {9, 10, 8, 6, 7, 80, 81, 82, 83};
constexpr int32_t kSmoothSet[] = {9, 10, 8, 82, 83, 84};
constexpr double kSmallestScale = 1.0 / 16.0;
constexpr int32_t kNone = -1;

double PointFactor(const PlayListEntry* object, ProjektInfo* arrangement) {
    return GetPLETSPSFactor(object, 512, arrangement);
}

// Calls visit(timeline position) for every point of every switched-on curve of the family (or of
// every existing curve when `all`).
template <typename Visit>
void ForEachKeyframe(PlayListEntry* object, ProjektInfo* arrangement, bool all, Visit visit) {
    // Points arrive curve by curve, so the positions are not sorted overall and can repeat when
    // two curves have a point at the same place. Visitors must cope with both.
    const double factor = PointFactor(object, arrangement);
    for (int32_t id : kFamily) {
        if (!all && !object->ple_CurveActive.AtomicIsSet(id))
            continue;
        RubberCurve* curve = FindRubberCurve(object, id, 0);
        if (!curve)
            continue;
        for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
            visit(PointPosToTimelinePos(object, p->rp_Position, factor));
    }
}

struct Rect {
    double left, top, width, height;
};

// The two flags added here apply to all rectangles of both routes, so that interpolation runs
// between values computed in the same way.
Rect RectAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame, double aspect,
            uint32_t flags, uint32_t bypass) {
    Rect r{};
    CalcPLEPosRect(object, arrangement, position, frame, aspect, &r.left, &r.top, &r.width, &r.height,
                   nullptr, flags | POSRECT_KEEP_FRACTIONS | POSRECT_COMPAT, bypass);
    return r;
}

// The switch in ple_CurveActive is not consulted: a switched-off curve with the spline flag counts
// too. This matches BuildSplineKeys, which collects points from switched-off curves as well.
bool HasSmoothSizeCurve(PlayListEntry* object) {
    for (int32_t id : kSmoothSet)
        if (RubberCurve* curve = FindRubberCurve(object, id, 0); curve && (curve->rc_Flags & RC_SPLINE))
            return true;
    return false;
}

// Each output pointer may be null when the caller does not need that value.
void Out(const Rect& r, double* left, double* top, double* width, double* height) {
    if (left)
        *left = r.left;
    if (top)
        *top = r.top;
    if (width)
        *width = r.width;
    if (height)
        *height = r.height;
}

struct Keyframe {
    int32_t position;
    Rect rect;
};

// Everything the keyframe rectangles of an object depend on, hashed: its effect values and
// switches, its curves, its placement and media fields, the frame and the caller's flags.
class Signature {
public:
    // Hashes the raw bytes of the value. A pointer counts by its address alone, so what it points
    // to has to be added separately. Differing padding bytes could at worst cause a needless
    // rebuild.
    template <typename T> void Add(const T& value) { Bytes(&value, sizeof value); }
    void Bytes(const void* data, size_t size) {
        const auto* b = static_cast<const uint8_t*>(data);
        // Each byte is xored in before the multiplication, so the order of the Add calls is part
        // of the result.
        for (size_t i = 0; i < size; ++i)
            m_hash = (m_hash ^ b[i]) * 0x100000001B3ull;
    }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 0xCBF29CE484222325ull;
};

// A field that influences the rectangles must be added here, or SplinePath goes on using splines
// from before the edit.
uint64_t SignatureOf(const PlayListEntry* o, const ProjektInfo* arrangement, SIZE frame, double aspect,
                     uint32_t flags, uint32_t bypass) {
    Signature sig;
    sig.Add(o);
    sig.Add(arrangement);
    sig.Add(frame.cx), sig.Add(frame.cy), sig.Add(aspect), sig.Add(flags), sig.Add(bypass);
    sig.Bytes(o->ple_FXValues, sizeof o->ple_FXValues);
    sig.Add(o->ple_FXActive), sig.Add(o->ple_CurveActive), sig.Add(o->ple_FXBypass),
        sig.Add(o->ple_FXBypassGroups);
    sig.Add(o->ple_FXFlags), sig.Add(o->ple_PictureFlags), sig.Add(o->ple_PictureFlags2),
        sig.Add(o->ple_PictureFlags3);
    sig.Bytes(o->ple_VideoWords, sizeof o->ple_VideoWords);
    sig.Add(o->ple_OrigSize), sig.Add(o->ple_PlacementFlags), sig.Add(o->ple_GroupFlags),
        sig.Add(o->ple_TitleLayout);
    sig.Add(o->ple_StartZeit), sig.Add(o->ple_EndZeit), sig.Add(o->ple_StartSample),
        sig.Add(o->ple_EndSample);
    sig.Add(o->ple_TimeFactor), sig.Add(o->ple_Sample), sig.Add(o->ple_PI), sig.Add(o->ple_Flags),
        sig.Add(o->ple_Flags2), sig.Add(o->ple_TitleMotion);
    // The pointers themselves are hashed above, so a missing sample or project already differs
    // from a present one.
    if (o->ple_Sample)
        sig.Add(o->ple_Sample->si_Flags);
    if (o->ple_PI)
        sig.Add(o->ple_PI->pi_Res);
    // Runs over the object's whole curve list, not just the keyframe family, so moving or adding a
    // point on any curve renews the cache.
    for (auto* c = CountedListFirst<RubberCurve>(o->ple_CurveList); c; c = CountedListNext(c)) {
        sig.Add(c->rc_EffectId), sig.Add(c->rc_Flags);
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
            sig.Add(p->rp_Position), sig.Add(p->rp_Value);
    }
    return sig.Value();
}

// The keyframes of the spline path with their splines, kept per thread until anything they
// depend on changes.
struct SplineKeys {
    // The splines hold usable data just when valid is set and there are at least two keys.
    uint64_t signature = 0;
    bool valid = false;
    std::vector<Keyframe> keys;
    CSpline left, width, top, height;
};

// Returns false only if a spline refuses its points. Fewer than two keyframes is a success without
// splines.
bool BuildSplineKeys(PlayListEntry* object, ProjektInfo* arrangement, SIZE frame, double aspect,
                     uint32_t flags, uint32_t bypass, SplineKeys& out) {
    std::vector<int32_t> positions;
    ForEachKeyframe(object, arrangement, true, [&](int32_t p) {
        // Points outside the object are dropped; points exactly on its start or end stay.
        if (p >= object->ple_StartZeit && p <= object->ple_EndZeit)
            positions.push_back(p);
    });
    // Sorting comes first because unique removes neighbours only. Duplicates have to go, as the
    // splines need strictly rising times.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    out.keys.clear();
    for (int32_t p : positions)
        out.keys.push_back({p, RectAt(object, arrangement, p, frame, aspect, flags, bypass)});
    // SplinePath answers these cases from the keys alone and does not reach the splines, which may
    // still hold an earlier object's data.
    if (out.keys.size() < 2)
        return true;
    // Spline times count from the first keyframe: keys at 1000, 1500 and 2500 give 0, 500 and
    // 1500. SplinePath subtracts the same start before evaluating.
    const double first = out.keys.front().position;
    const int32_t count = static_cast<int32_t>(out.keys.size());
    std::vector<SplinePoint> lefts(out.keys.size()), widths(out.keys.size()), tops(out.keys.size()),
        heights(out.keys.size());
    for (size_t i = 0; i < out.keys.size(); ++i) {
        const double t = out.keys[i].position - first;
        lefts[i] = {t, out.keys[i].rect.left};
        widths[i] = {t, out.keys[i].rect.width};
        tops[i] = {t, out.keys[i].rect.top};
        heights[i] = {t, out.keys[i].rect.height};
    }
    return out.left.SetPoints(count, lefts.data()) && out.width.SetPoints(count, widths.data()) &&
           out.top.SetPoints(count, tops.data()) && out.height.SetPoints(count, heights.data());
}

bool SplinePath(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame, double aspect,
                uint32_t flags, uint32_t bypass, Rect* out) {
    // There is one entry per thread, so no lock is needed, but switching between two objects on
    // one thread rebuilds the splines each time.
    thread_local SplineKeys cache;
    const uint64_t signature = SignatureOf(object, arrangement, frame, aspect, flags, bypass);
    if (!cache.valid || cache.signature != signature) {
        // The rebuild overwrites the cache in place, so it is marked invalid first; after a
        // failure the next call builds again instead of reading half-filled splines.
        cache.valid = false;
        if (!BuildSplineKeys(object, arrangement, frame, aspect, flags, bypass, cache))
            return false;
        cache.signature = signature;
        cache.valid = true;
    }
    const std::vector<Keyframe>& keys = cache.keys;
    *out = Rect{};
    // No keyframe inside the object gives a zero rectangle and still counts as an answer, so the
    // caller does not fall back.
    if (keys.empty())
        return true;
    // Before the first and after the last keyframe the rectangle stands still instead of following
    // the spline outwards.
    if (position <= keys.front().position) {
        *out = keys.front().rect;
        return true;
    }
    if (position >= keys.back().position) {
        *out = keys.back().rect;
        return true;
    }
    // Finds the last keyframe at or before the position. With keys at 100, 200 and 300 and
    // position 250, upper_bound gives index 2, so d is 1. The two returns above guarantee that d
    // and d + 1 both exist.
    size_t d =
        static_cast<size_t>(std::upper_bound(keys.begin(), keys.end(), position,
                                             [](int32_t p, const Keyframe& k) { return p < k.position; }) -
                            keys.begin() - 1);
    if (keys[d].position == position) {
        *out = keys[d].rect;
        return true;
    }
    const double first = keys.front().position;
    const Keyframe& k0 = keys[d];
    const Keyframe& k1 = keys[d + 1];
    const double t0 = k0.position - first, t1 = k1.position - first;
    // The time at which the size line reaches the geometric size, so that the spline moves with the
    // size rather than with the clock.
    auto sizeTime = [&](double s0, double s1) {
        double t = position - first;
        // With nearly equal sizes the division below would blow up rounding errors, so plain clock
        // time is kept.
        if (std::fabs(s1 - s0) > 0.001 * std::max(std::fabs(s0), std::fabs(s1))) {
            // Example: widths 100 at time 0 and 400 at time 100. At position 50 the geometric
            // width is 200, which the straight line from 100 to 400 reaches at time 33.3, and
            // there the splines are evaluated.
            const double s = InterpolateScale(position, k0.position, s0, k1.position, s1);
            t = t0 + (s - s0) * (t1 - t0) / (s1 - s0);
        }
        return t;
    };
    const int32_t i = static_cast<int32_t>(d), j = i + 1;
    // Left and width share the horizontal time, top and height the vertical one, so an edge stays
    // in step with its own size.
    const double th = sizeTime(k0.rect.width, k1.rect.width);
    const double tv = sizeTime(k0.rect.height, k1.rect.height);
    *out = Rect{cache.left.Evaluate(th, i, j), cache.top.Evaluate(tv, i, j), cache.width.Evaluate(th, i, j),
                cache.height.Evaluate(tv, i, j)};
    return true;
}

} // namespace

// A keyframe exactly at the position counts, here and in KeyframePosAfter. With points at 100, 300
// and 500, position 400 gives 300 and 500, while position 300 gives 300 from both. Switched-off
// curves are ignored.
int32_t KeyframePosBefore(PlayListEntry* object, ProjektInfo* arrangement, int32_t position) {
    if (!object)
        return kNone;
    int32_t best = kNone;
    bool found = false;
    ForEachKeyframe(object, arrangement, false, [&](int32_t p) {
        // The found flag lets the first match count whatever its value; comparing with the initial
        // -1 alone would miss negative positions.
        if (p <= position && (!found || p > best)) {
            best = p;
            found = true;
        }
    });
    if (found)
        return best;
    return object->ple_StartZeit <= position ? object->ple_StartZeit : kNone;
}

int32_t KeyframePosAfter(PlayListEntry* object, ProjektInfo* arrangement, int32_t position) {
    if (!object)
        return kNone;
    int32_t best = kNone;
    bool found = false;
    ForEachKeyframe(object, arrangement, false, [&](int32_t p) {
        if (p >= position && (!found || p < best)) {
            best = p;
            found = true;
        }
    });
    if (found)
        return best;
    return object->ple_EndZeit >= position ? object->ple_EndZeit : kNone;
}

double InterpolateScale(double p, double p0, double s0, double p1, double s1) {
    // The ends come back exactly, without rounding from pow, and equal positions cannot lead to a
    // division by zero.
    if (p == p0 || p0 == p1 || s0 == s1)
        return s0;
    if (p == p1)
        return s1;
    // A geometric course cannot start from or reach zero, hence the lower limit. From 0 to 4 the
    // halfway value is 1/16 * sqrt(64) = 0.5. From 100 to 400 it is 200, not 250.
    if (s0 < kSmallestScale) {
        if (s1 < kSmallestScale)
            return s0 + (s1 - s0) * (p - p0) / (p1 - p0);
        s0 = kSmallestScale;
    }
    if (s1 < kSmallestScale)
        s1 = kSmallestScale;
    return s0 * std::pow(s1 / s0, (p - p0) / (p1 - p0));
}

// Example: left 0 at width 100 and left -150 at width 400. At width 200 the left edge is -50, so
// the centre remains at 50 throughout the zoom.
double InterpolatePosition(double p, double s, double p0, double s0, double x0, double p1, double s1,
                           double x1) {
    const bool bothZero = std::fabs(s0) < 1e-6 && std::fabs(s1) < 1e-6;
    // Testing s0 for zero first keeps the ratio defined. Equal sizes must take the time-based
    // branch, because the other one divides by s1 - s0.
    const bool equal = bothZero || (s0 != 0 && std::fabs(s1 / s0 - 1.0) < 1e-6);
    if (equal)
        return p1 == p0 ? x0 : x0 + (x1 - x0) * (p - p0) / (p1 - p0);
    return x0 + (x1 - x0) * (s - s0) / (s1 - s0);
}

void InterpolateDblDestRect(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                            double aspect, double* left, double* top, double* width, double* height,
                            uint32_t flags, uint32_t bypass) {
    const int32_t f = KeyframePosBefore(object, arrangement, position);
    const int32_t g = KeyframePosAfter(object, arrangement, position);
    // On a keyframe, or on the object's start or end standing in for one, the engine's rectangle
    // is used unchanged.
    if (object && (position == f || position == g)) {
        Out(RectAt(object, arrangement, position, frame, aspect, flags, bypass), left, top, width, height);
        return;
    }
    if (object && f != kNone && g != kNone && f < position && position < g) {
        const Rect a = RectAt(object, arrangement, f, frame, aspect, flags, bypass);
        const Rect b = RectAt(object, arrangement, g, frame, aspect, flags, bypass);
        Rect r;
        r.width = InterpolateScale(position, f, a.width, g, b.width);
        r.height = InterpolateScale(position, f, a.height, g, b.height);
        // The sizes must be computed first, since each edge is derived from the interpolated size.
        r.left = InterpolatePosition(position, r.width, f, a.width, a.left, g, b.width, b.left);
        r.top = InterpolatePosition(position, r.height, f, a.height, a.top, g, b.height, b.top);
        Out(r, left, top, width, height);
        return;
    }
    // Reached without an object or when one side has no keyframe; the outputs are still written,
    // as zeros.
    TraceLog("%s(%ld) InterpolateDblDestRect ERROR invalid VipPos\n", kUnit, static_cast<int32_t>(__LINE__));
    Out(Rect{}, left, top, width, height);
}

void GetDestRectBetweenKeyframes(PlayListEntry* object, ProjektInfo* arrangement, int32_t position,
                                 SIZE frame, double aspect, double* left, double* top, double* width,
                                 double* height, uint32_t flags, uint32_t bypass) {
    Rect r{};
    // A failed spline build falls through to the interpolation between the two nearest keyframes.
    if (object && HasSmoothSizeCurve(object) &&
        SplinePath(object, arrangement, position, frame, aspect, flags, bypass, &r)) {
        Out(r, left, top, width, height);
        return;
    }
    InterpolateDblDestRect(object, arrangement, position, frame, aspect, left, top, width, height, flags,
                           bypass);
}
