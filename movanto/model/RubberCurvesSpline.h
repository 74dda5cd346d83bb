// CSpline: the natural cubic spline (second derivative 0 at both ends) through integer knots,
// as the audio effects offer it. One is built per curve evaluation.
#pragma once

#include <cstdint>
#include <vector>

struct SplineKnot {
    int32_t x;
    int32_t y;
};

// A control point given as values.
struct SplinePoint {
    double x;
    double y;
};

class CSpline {
public:
    CSpline() = default;
    // Copies the knots (x increasing) and computes the second derivatives; a knot interval
    // narrower than 1e-6 counts as 1e-6. False when memory is out or count < 0.
    bool SetPoints(int32_t count, const SplineKnot* knots);
    // The same from value pairs (position, value).
    bool SetPoints(int32_t count, const SplinePoint* points);
    // The value at x within the interval between knots i and j (j = i + 1); outside it the same
    // cubic extrapolates. The interval is remembered as the last one used.
    double Evaluate(double x, int32_t i, int32_t j) const;
    int32_t Count() const { return static_cast<int32_t>(m_x.size()); }
    // The last interval evaluated: its upper and lower knot (0 and 1 before any, no interval).
    int32_t LastUpperIndex() const { return m_lastUpper; }
    int32_t LastLowerIndex() const { return m_lastLower; }

private:
    template <typename Point> bool Build(int32_t count, const Point* points);

    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_y2; // second derivatives
    mutable int32_t m_lastUpper = 0;
    mutable int32_t m_lastLower = 1;
};
