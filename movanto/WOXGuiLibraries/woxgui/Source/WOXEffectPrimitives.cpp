/*
 * Draws a star with rays into a 24-bit buffer and rotates points with 3 x 3 matrices. Render
 * stores the star's geometry, installs three falloff functions and asks IntensityAt for each pixel
 * of the clipped square. IntensityAt turns the offset into distance and angle, and IntensityPolar
 * combines glow, radial falloff and the distance to the neighbouring rays. The functions are
 * parameter blocks interpreted by CGuiFunction::Evaluate.
 */
#include "WOXEffectPrimitives.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
// The parameter search of the cubic curve converges in a few dozen steps; a bound keeps odd
// control points from looping.
constexpr int kMaxSearchSteps = 10000;

GuiFunctionParams Block(int32_t kind, float p0, float p1, float p2, float p3, float p4, float p5) {
    GuiFunctionParams params;
    params.kind = kind;
    params.count = 6;
    params.p[0] = p0;
    params.p[1] = p1;
    params.p[2] = p2;
    params.p[3] = p3;
    params.p[4] = p4;
    params.p[5] = p5;
    return params;
}

} // namespace

bool CGuiFunction::SetParams(const GuiFunctionParams* params) {
    if (params) {
        m_params = *params;
        return m_params.kind == KIND_CUBIC_FALL;
    }
    // Null installs a default curve falling from 1 to 0, so that Evaluate has a curve to work
    // with.
    m_params = Block(KIND_CUBIC_CURVE, 1.0f, 0.2f, 1.0f, 0.8f, 0.0f, 0.0f);
    return false;
}

float CGuiFunction::Evaluate(float x) const {
    const float* p = m_params.p;
    switch (m_params.kind) {
    case KIND_CUBIC_FALL: {
        if (x < 0.0f)
            return 1.0f;
        if (x > 1.0f)
            return 0.0f;
        // A cubic Bezier from 1 to 0 with p[0] and p[1] as inner values; with 1 and 0 it gives
        // 0.125 + 0.375 = 0.5 at x = 0.5.
        const float u = 1.0f - x;
        return u * u * u + 3.0f * x * u * u * p[0] + 3.0f * x * x * u * p[1];
    }
    case KIND_RAMP:
        if (x <= 0.0f)
            return 1.0f;
        if (x > 1.0f)
            return 0.0f;
        if (x < p[0])
            return 1.0f - x * (1.0f - p[1]) / p[0];
        if (p[0] == 1.0f) // the second segment is empty: its end value
            return p[1];
        return (x - p[0]) / (1.0f - p[0]) * p[1];
    case KIND_CUBIC_CURVE:
        return EvaluateCubicCurve(x);
    case KIND_POLYLINE:
        // The line runs through (0, p[0]), (p[1], p[2]), (p[3], p[4]) and (1, p[5]). With 0.7,
        // 0.2, 0.1 it gives 0.4 at x = 0.1. The strict comparisons skip a segment of zero length,
        // so its division is never reached.
        if (x < 0.0f)
            return p[0];
        if (x < p[1])
            return p[0] + x / p[1] * (p[2] - p[0]);
        if (x < p[3])
            return p[2] + (x - p[1]) / (p[3] - p[1]) * (p[4] - p[2]);
        if (x < 1.0f)
            return p[4] + (x - p[3]) / (1.0f - p[3]) * (p[5] - p[4]);
        return p[5];
    case KIND_CONSTANT:
        return p[0];
    default:
        return 0.0f;
    }
}

float CGuiFunction::EvaluateCubicCurve(float x) const {
    const float* p = m_params.p;
    if (x > 1.0f)
        return 0.0f;
    if (x < 0.0f)
        return 1.0f;
    // The curve is given by a parameter t, so t is searched until X(t) is within 0.001 of x; y is
    // then computed from that t. With the default block, x = 0.5 is hit at once and yields 0.5.
    float t = x;
    float step = 0.1f;
    bool up = true;
    for (int i = 0; i < kMaxSearchSteps; ++i) {
        const float u = 1.0f - t;
        const float X = 3.0f * t * u * u * p[1] + 3.0f * t * t * u * p[3] + t * t * t;
        if (std::fabs(X - x) <= 0.001f)
            break;
        if ((up && X > x) || (!up && X < x)) {
            up = !up;
            // Passing the target reverses the direction and shrinks the step to a fifth: 0.1,
            // -0.02, 0.004.
            step *= -0.2f;
        }
        t = std::clamp(t + step, 0.0f, 1.0f);
    }
    const float u = 1.0f - t;
    return u * u * u * p[0] + 3.0f * t * u * u * p[2] + 3.0f * t * t * u * p[4] + t * t * t * p[5];
}

CGuiSternPrimitive::CGuiSternPrimitive() {
    SetFunctions(nullptr, nullptr, nullptr);
}

void CGuiSternPrimitive::SetFunctions(const GuiFunctionParams* radial, const GuiFunctionParams* ray,
                                      const GuiFunctionParams* glow) {
    m_radial.SetParams(radial);
    m_ray.SetParams(ray);
    m_glow.SetParams(glow);
}

int CGuiSternPrimitive::IntensityPolar(float r, float a) const {
    const int rays = std::max(m_nRays, 1); // no rays would never reach a next ray
    const float step = 2.0f * kPi / static_cast<float>(rays);
    float b = m_fPhase;
    if (b <= a) // jump close to the next ray first, so that a far phase costs no long walk
        b += std::floor((a - b) / step) * step;
    while (b <= a)
        b += step;
    // With 4 rays, phase 0 and angle 1.0, the rays lie 1.571 apart, so the next is 0.571 away and
    // the previous 1.0.
    const float next = b - a;
    const float previous = a - b + step;
    const float R = static_cast<float>(m_nRadius);
    // An angle times r is an arc length, so a ray keeps about the same thickness along its way
    // instead of widening outwards.
    const float e = m_glow.Evaluate(r / R) + m_radial.Evaluate(r / R) * (m_ray.Evaluate(r * next / R) +
                                                                         m_ray.Evaluate(r * previous / R));
    // Written as a negation so that a NaN gives 0 too and never reaches the conversion to int.
    if (!(e >= 0.0f))
        return 0;
    return static_cast<int>(std::min(e * 256.0f, 255.0f));
}

int CGuiSternPrimitive::IntensityAt(int dx, int dy) const {
    const float fx = static_cast<float>(dx);
    const float fy = static_cast<float>(dy);
    const float d = std::sqrt(fx * fx + fy * fy);
    // Only the centre pixel comes this close, and it has no meaningful angle.
    if (d < 0.1f)
        return 255;
    float a = std::atan2(fy, fx);
    if (a < 0.0f)
        a += 2.0f * kPi;
    return IntensityPolar(d, a);
}

void CGuiSternPrimitive::Render(uint8_t* buffer, int width, int height, int centreX, int centreY, int radius,
                                int rays, float phase, bool additive) {
    m_nRadius = radius;
    m_nRays = rays;
    m_fPhase = phase;
    m_bAdditive = additive;
    const GuiFunctionParams radial = Block(CGuiFunction::KIND_CUBIC_FALL, 1.0f, 0.0f, 0, 0, 0, 0);
    const GuiFunctionParams ray = Block(CGuiFunction::KIND_POLYLINE, 1.0f, 0.1f, 0.1f, 0.9f, 0.01f, 0.0f);
    const GuiFunctionParams glow = Block(CGuiFunction::KIND_POLYLINE, 0.7f, 0.2f, 0.1f, 0.4f, 0.0f, 0.0f);
    // Render replaces the functions on each call, so those set earlier through SetFunctions don't
    // influence the picture. They and the geometry are stored even when nothing can be drawn.
    SetFunctions(&radial, &ray, &glow);
    if (!buffer || width <= 0 || height <= 0 || radius <= 0)
        return;
    const int64_t rowSize = 3 * int64_t(width) + width % 4;
    // Only the offsets whose pixel lies inside the buffer.
    const int64_t x0 = std::max<int64_t>(-int64_t(radius), -int64_t(centreX));
    // The upper bounds are exclusive. Radius 50 around centreX -20 in a buffer 100 wide gives
    // offsets 20 to 49, which are columns 0 to 29; a star wholly outside gives an empty range.
    const int64_t x1 = std::min<int64_t>(radius, int64_t(width) - centreX);
    const int64_t y0 = std::max<int64_t>(-int64_t(radius), -int64_t(centreY));
    const int64_t y1 = std::min<int64_t>(radius, int64_t(height) - centreY);
    for (int64_t dy = y0; dy < y1; ++dy) {
        uint8_t* row = buffer + (centreY + dy) * rowSize;
        for (int64_t dx = x0; dx < x1; ++dx) {
            const int v = IntensityAt(static_cast<int>(dx), static_cast<int>(dy));
            uint8_t* pixel = row + (centreX + dx) * 3;
            // Beyond the radius v is 0: adding leaves such pixels alone, while overwriting turns
            // the corners of the square black.
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<uint8_t>(additive ? std::min(255, pixel[c] + v) : v);
        }
    }
}

WOXMatrix3 WOXMatrix3::operator*(const WOXMatrix3& other) const {
    WOXMatrix3 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            // Points are row vectors here, so in a product the left matrix acts first.
            for (int k = 0; k < 3; ++k)
                sum += m[r][k] * other.m[k][c];
            result.m[r][c] = sum;
        }
    }
    return result;
}

void RotatePoint(WOXPointF* out, const WOXPointF& centre, const WOXPointF& point, float angle) {
    if (!out)
        return;
    WOXMatrix3 translate;
    // Only the translation row is set; the rest relies on a new matrix being the identity.
    translate.m[2][0] = -centre.x;
    translate.m[2][1] = -centre.y;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    WOXMatrix3 rotate;
    rotate.m[0][0] = c;
    rotate.m[0][1] = s;
    rotate.m[1][0] = -s;
    rotate.m[1][1] = c;
    rotate.m[2][0] = centre.x;
    rotate.m[2][1] = centre.y;
    // Moves the centre to the origin, turns, and moves back. With centre (10, 10), a quarter turn
    // takes (11, 10) to (10, 11).
    const WOXMatrix3 m = translate * rotate;
    // The result must not be the input point itself, because x is written before y is computed
    // from point.x.
    out->x = point.x * m.m[0][0] + point.y * m.m[1][0] + m.m[2][0];
    out->y = point.x * m.m[0][1] + point.y * m.m[1][1] + m.m[2][1];
}
