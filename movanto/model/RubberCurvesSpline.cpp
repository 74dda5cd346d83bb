// The natural cubic spline of the curves (second derivative 0 at both ends).
#include "model/RubberCurvesSpline.h"

#include <algorithm>
#include <new>

namespace {

// Knots closer than this count as this far apart, so that no division blows up.
constexpr double kMinInterval = 1e-6;

// A zero or negative difference also becomes the minimum, so callers can divide by the result.
double Interval(double a, double b) {
    return std::max(b - a, kMinInterval);
}

} // namespace

bool CSpline::SetPoints(int32_t count, const SplineKnot* knots) {
    return Build(count, knots);
}

bool CSpline::SetPoints(int32_t count, const SplinePoint* points) {
    return Build(count, points);
}

// Solves for the second derivatives in one forward and one backward pass. A count of 0 is accepted
// even with null knots and leaves an empty spline, which evaluates to 0.
template <typename Point> bool CSpline::Build(int32_t count, const Point* knots) {
    if (count < 0 || (count > 0 && !knots))
        return false;
    try {
        const auto n = static_cast<size_t>(count);
        m_x.assign(n, 0.0);
        m_y.assign(n, 0.0);
        m_y2.assign(n, 0.0);
        std::vector<double> u(n, 0.0);
        for (size_t i = 0; i < n; ++i) {
            m_x[i] = knots[i].x;
            m_y[i] = knots[i].y;
        }
        // Forward sweep of the tridiagonal system; both ends stay 0 (natural spline).
        for (size_t i = 1; i + 1 < n; ++i) {
            const double hl = Interval(m_x[i - 1], m_x[i]);
            const double hr = Interval(m_x[i], m_x[i + 1]);
            const double sig = hl / (hl + hr);
            const double p = sig * m_y2[i - 1] + 2.0;
            // During this pass m_y2 holds elimination factors, not yet derivatives, and u the
            // reduced right-hand side. For knots (0,0), (1,1), (2,0): sig is 0.5, p is 2, m_y2[1]
            // is -0.25 and u[1] is -3; the backward pass then makes m_y2[1] -3.
            m_y2[i] = (sig - 1.0) / p;
            const double slopes = (m_y[i + 1] - m_y[i]) / hr - (m_y[i] - m_y[i - 1]) / hl;
            u[i] = (6.0 * slopes / (hl + hr) - sig * u[i - 1]) / p;
        }
        if (n > 0)
            m_y2[n - 1] = 0.0;
        // Runs from n - 2 down to 0; the test before the decrement keeps the unsigned index from
        // wrapping, and fewer than two knots skip the loop.
        for (size_t k = n >= 2 ? n - 1 : 0; k-- > 0;)
            m_y2[k] = m_y2[k] * m_y2[k + 1] + u[k];
        if (n > 0)
            m_y2[0] = 0.0;
    } catch (const std::bad_alloc&) {
        // An allocation may fail after some arrays were resized, so all are emptied to keep their
        // lengths equal and Count() at 0.
        m_x.clear();
        m_y.clear();
        m_y2.clear();
        return false;
    }
    return true;
}

double CSpline::Evaluate(double x, int32_t i, int32_t j) const {
    const int32_t n = Count();
    if (n == 0)
        return 0.0;
    i = std::clamp(i, 0, n - 1);
    j = std::clamp(j, 0, n - 1);
    // Written even though the method is const, so one spline must not be evaluated by two threads
    // at once.
    m_lastLower = i;
    m_lastUpper = j;
    if (i == j)
        return m_y[static_cast<size_t>(i)];
    const auto a0 = static_cast<size_t>(i);
    const auto b0 = static_cast<size_t>(j);
    const double h = Interval(m_x[a0], m_x[b0]);
    const double a = (m_x[b0] - x) / h;
    const double b = (x - m_x[a0]) / h;
    // The cubic terms vanish where a or b is 1, so the curve passes through its knots. With the
    // three knots above, x = 0.5 between knots 0 and 1 gives 0.5 + 0.1875 = 0.6875.
    return a * m_y[a0] + b * m_y[b0] +
           ((a * a * a - a) * m_y2[a0] + (b * b * b - b) * m_y2[b0]) * (h * h) / 6.0;
}
