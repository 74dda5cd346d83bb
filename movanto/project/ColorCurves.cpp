// The curve kinds of the colour correction tables.
#include "project/ColorCorrectionTable.h"
#include "project/ColorCorrectionInternal.h"

#include <cmath>
#include <cstring>

namespace {

// The negated test sends NaN to 0 along with zero and negatives. The fraction is dropped, not
// rounded, so 254.9 gives 254.
BYTE ClampTrunc(double v, double high = 255.0) {
    if (!(v > 0.0))
        return 0;
    if (v > high)
        return static_cast<BYTE>(high);
    return static_cast<BYTE>(static_cast<int>(v));
}

// With b up to 1 the values are scaled towards black; above 1 they are blended towards white. For
// p = 16384, b is 1.5, so 0 becomes 128 and 255 comes to 255.5, stored as 255. p = 0 gives the
// identity.
void BuildBrightness(BYTE t[256], int32_t p) {
    const double b = p / 32768.0 + 1.0;
    for (int i = 0; i < 256; ++i)
        t[i] = b <= 1.0 ? ClampTrunc(b * i) : ClampTrunc((b - 1.0) * 256.0 + i * (2.0 - b));
}

// A parabola that keeps 0 and 255 in place and sends 128 to 128 * b, so p = 10240 (b = 1.25) lifts
// the middle to about 160. p = 0 gives the identity, which BuildColorCorrection relies on for the
// channel it leaves alone.
void BuildGamma(BYTE t[256], int32_t p) {
    const double b = p / 40960.0 + 1.0;
    for (int i = 0; i < 256; ++i)
        t[i] = ClampTrunc(i * ((255.0 * b - 128.0) / 127.0 + i * (1.0 - b) / 127.0));
}

// The lower half is a parabola through 0 and 128, and the upper half is its point reflection, so
// the lower half must be filled first. For p = 32768, b is 0.5: 64 becomes 32 and its mirror 191
// becomes 223.
void BuildSCurve(BYTE t[256], int32_t p) {
    const double b = (32768.0 - p) / 65536.0 + 0.5;
    for (int i = 0; i < 128; ++i)
        t[i] = ClampTrunc(i * (2.0 * b - 1.0 + i * (1.0 - b) / 64.0), 128.0);
    for (int i = 128; i < 256; ++i)
        t[i] = static_cast<BYTE>(255 - t[255 - i]);
}

double Binomial(int n, int k) {
    static const double kRows[6][6] = {{1},          {1, 1},          {1, 2, 1},
                                       {1, 3, 3, 1}, {1, 4, 6, 4, 1}, {1, 5, 10, 10, 5, 1}};
    return kRows[n][k];
}

// Bernstein weights. pow(0, 0) is 1, so t = 0 gives the first point and t = 1 the last one. The
// degree may be at most 5, the last row of Binomial.
ColorCurvePoint Bezier(const ColorCurvePoint* p, int degree, double t) {
    ColorCurvePoint r{0.0, 0.0};
    for (int k = 0; k <= degree; ++k) {
        const double w = Binomial(degree, k) * std::pow(t, k) * std::pow(1.0 - t, degree - k);
        r.x += w * p[k].x;
        r.y += w * p[k].y;
    }
    return r;
}

// For each x = 0..255 the curve's y there (the points found by stepping t by 1/256, linear
// between the last point and one that passed x).
void SampleBezier(const ColorCurvePoint* points, int degree, double y[256]) {
    // 1/256 is exact in binary, so after 256 steps t is exactly 1.0 and the t < 1.0 tests stop on
    // the end point.
    const double step = 1.0 / 256.0;
    double t = 0.0;
    ColorCurvePoint prev{0.0, 0.0};
    for (int target = 0; target < 256; ++target) {
        if (prev.x < target && t < 1.0)
            t += step;
        ColorCurvePoint pt = Bezier(points, degree, t);
        while (std::trunc(pt.x) < target && t < 1.0) {
            t += step;
            pt = Bezier(points, degree, t);
        }
        // Truncation lets a point at x = 17.9 serve target 17 with its y unchanged. Interpolation
        // is left for steps that jump over a whole target.
        if (std::trunc(pt.x) <= target) {
            // reached (or the curve ended below the target: keep its last value)
            prev = pt;
            y[target] = pt.y;
        } else if (pt.x != prev.x) {
            y[target] = prev.y + (target - prev.x) * (pt.y - prev.y) / (pt.x - prev.x);
        } else {
            y[target] = pt.y;
        }
    }
}

// Positive p moves the inner points sideways, which steepens the middle; negative p raises the
// first one, which lifts the dark values. At p = 0 x equals y all along the curve. Up to p = 32768
// (s = 255) x does not turn back, which SampleBezier needs as it only walks forward.
void BuildContrast(ColorCorrectionTable* table, int32_t p) {
    ColorCurvePoint* c = table->controlPoints;
    c[0] = {0.0, 0.0};
    c[3] = {255.0, 255.0};
    const double s = p * 255.0 / 32768.0;
    if (p > 0) {
        c[1] = {s, 0.0};
        c[2] = {255.0 - s, 255.0};
    } else {
        c[1] = {0.0, -s};
        c[2] = {255.0, 255.0};
    }
    // A cubic uses four points; the fifth may still hold one from a tonal gamma curve.
    c[4] = {0.0, 0.0};
    double y[256];
    SampleBezier(c, 3, y);
    for (int i = 0; i < 256; ++i)
        table->mainTable[i] = ClampTrunc(y[i]);
}

void BuildTonalGamma(ColorCorrectionTable* table, int32_t amount, int32_t centre, int32_t width) {
    if (amount == 0) {
        for (int i = 0; i < 256; ++i)
            table->mainTable[i] = static_cast<BYTE>(i);
        return;
    }
    // The middle point is pulled off the diagonal by d, with its neighbours on the diagonal at
    // distance w. Centre 128, amount 16384 and width 64 give d = 127, w = 63.5 and the points
    // (64.5, 64.5), (128, 255) and (191.5, 191.5).
    const int d = static_cast<int>(amount * 255.0 / 32768.0);
    const int wanted = centre + d;
    const int clamped = wanted < 0 ? 0 : (wanted > 255 ? 255 : wanted);
    // The part of the shift cut off by the clamp: centre 200 with d = 100 wants 300, so r = 45. It
    // widens w and can move the ends of the curve below.
    const int r = wanted > clamped ? wanted - clamped : clamped - wanted;
    const double w = width / 128.0 * (r + std::abs(d));
    ColorCurvePoint* c = table->controlPoints;
    c[0] = {0.0, 0.0};
    c[1] = {centre - w, centre - w};
    c[2] = {static_cast<double>(centre), static_cast<double>(clamped)};
    c[3] = {centre + w, centre + w};
    c[4] = {255.0, 255.0};
    // A neighbour beyond the range is pinned to the edge. When brightening, the cut-off part
    // raises the black end to r; when darkening, the matching case at the right edge lowers the
    // white end to 255 - r.
    if (centre - w < 0.0) {
        if (amount > 0)
            c[0] = c[1] = {0.0, static_cast<double>(r)};
        else
            c[1] = {0.0, 0.0};
    }
    if (centre + w > 255.0) {
        c[3].x = 255.0;
        if (amount < 0)
            c[3] = c[4] = {255.0, 255.0 - r};
        else
            c[3] = {255.0, 255.0};
    }
    double y[256];
    SampleBezier(c, 4, y);
    for (int i = 0; i < 256; ++i)
        table->mainTable[i] = ClampTrunc(y[i]);
}

// Two straight lines through (0, 0), (n, 128) and (255, 255). For p = 16384, d is 56 and n is 72,
// so 36 becomes 64. An n outside 0..255 leaves the table as it was.
void BuildMidpoint(BYTE t[256], int32_t p) {
    const int d = static_cast<int>(p * 113.0 / 32768.0);
    const int n = 128 - d;
    if (n < 0 || n > 255)
        return;
    for (int i = 0; i < n; ++i)
        t[i] = static_cast<BYTE>(i * 128 / n);
    // With n = 255 the upper line has no length and its slope would divide by zero.
    if (n >= 255) {
        t[255] = 128;
        return;
    }
    const double k = 127.0 / (255 - n);
    for (int i = n; i <= 255; ++i)
        t[i] = ClampTrunc(i * k + (1.0 - k) * 255.0);
}

// The hue runs round a circle of three arcs, 21845 wide, and the strength is shared between the
// two channels at the ends of the arc. Hue 10000 with strength 10000 gives red 5422 and blue 4577,
// while green gets 0 and stays unchanged. Only the channel tables are written.
void BuildColorCorrection(ColorCorrectionTable* table, int32_t strength, int32_t hue) {
    double red = 0, green = 0, blue = 0;
    if ((hue >= 0 && hue <= 21845) || hue == -21845) {
        const double m = hue / 21845.0;
        red = strength * (1.0 - m);
        blue = strength * m;
    } else if (hue < 0 && hue > -21845) {
        const double m = -hue / 21845.0;
        red = strength * (1.0 - m);
        green = strength * m;
    } else {
        const double m = hue > 21845 ? 1.0 - (hue - 21845) / 21845.0 : (-21845.0 - hue) / 21845.0;
        green = strength * (1.0 - m);
        blue = strength * m;
    }
    BuildGamma(table->channelTables[0], static_cast<int32_t>(blue));
    BuildGamma(table->channelTables[1], static_cast<int32_t>(green));
    BuildGamma(table->channelTables[2], static_cast<int32_t>(red));
}

} // namespace

// Stretches low..high to 0..255 in whole numbers: with 16 and 235, 125 becomes 109 * 255 / 219 =
// 126. Equal limits give a hard step without reaching the division.
void BuildLevelsTable(BYTE t[256], int low, int high) {
    for (int i = 0; i < 256; ++i) {
        if (i < low)
            t[i] = 0;
        else if (i < high)
            t[i] = static_cast<BYTE>((i - low) * 255 / (high - low));
        else
            t[i] = 255;
    }
}

// Kind 0 matches no curve kind, so the next build is not skipped. Until then the tables map every
// value to 0, not to itself.
void InitColorTable(ColorCorrectionTable* table) {
    if (!table)
        return;
    std::memset(table, 0, sizeof(*table));
}

void BuildColorCurve(ColorCorrectionTable* table, int32_t kind, int32_t p1, int32_t p2, int32_t p3) {
    if (!table)
        return;
    // The stored kind and parameters act as a cache key, including parameters the kind ignores.
    // Code that writes the tables directly must change this key too, or a repeated request will
    // keep its values.
    if (kind == table->curveKind && p1 == table->curveParams[0] && p2 == table->curveParams[1] &&
        p3 == table->curveParams[2])
        return;
    BYTE* t = table->mainTable;
    switch (kind) {
    case CURVE_BRIGHTNESS:
        BuildBrightness(t, p1);
        break;
    case CURVE_GAMMA:
        BuildGamma(t, p1);
        break;
    case CURVE_S_CURVE:
        BuildSCurve(t, p1);
        break;
    case CURVE_VIDEO_LEVELS:
        // Squeezes 0..255 into 16..235; 128 becomes 109 + 16 = 125.
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<BYTE>(i * 219 / 255 + 16);
        break;
    case CURVE_CONTRAST:
        BuildContrast(table, p1);
        break;
    case CURVE_TONAL_GAMMA:
        BuildTonalGamma(table, p1, p2, p3);
        break;
    case CURVE_LEVELS:
        // A range that covers everything, such as 0 and 255, and an empty or reversed one both
        // give the identity.
        if ((p1 <= 0 && p2 > 254) || p1 >= p2) {
            for (int i = 0; i < 256; ++i)
                t[i] = static_cast<BYTE>(i);
        } else {
            BuildLevelsTable(t, p1, p2);
        }
        break;
    case CURVE_MIDPOINT:
        BuildMidpoint(t, p1);
        break;
    case CURVE_COLOR_CORRECTION:
        BuildColorCorrection(table, p1, p2);
        break;
    default: // 7 and unknown kinds build nothing
        break;
    }
    // Stored for kinds that build nothing as well, so asking for the earlier curve after
    // CURVE_NONE builds it again.
    table->curveKind = kind;
    table->curveParams[0] = p1;
    table->curveParams[1] = p2;
    table->curveParams[2] = p3;
}
