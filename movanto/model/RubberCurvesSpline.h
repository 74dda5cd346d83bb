// CSpline: the natural cubic spline (second derivative 0 at both ends) through integer knots,
// as the audio effects offer it. One is built per curve evaluation.
#pragma once

#include <cstdint>
#include <vector>

struct SplineKnot {
    int32_t x;
    int32_t y;
};

class CSpline {
public:
    CSpline() = default;
    // Copies the knots (x increasing) and computes the second derivatives; a knot interval
    // narrower than 1e-6 counts as 1e-6. False when memory is out or count < 0.
    bool SetPoints(int32_t count, const SplineKnot* knots);
    // The value at x within the interval between knots i and j (j = i + 1).
    double Evaluate(double x, int32_t i, int32_t j) const;
    int32_t Count() const { return static_cast<int32_t>(m_x.size()); }

private:
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_y2; // second derivatives
};
