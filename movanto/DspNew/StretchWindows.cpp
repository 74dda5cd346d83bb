/*
 * Fills float arrays owned by the caller with window shapes and keeps no state between calls.
 * MakeWindow counts from the first element, while MakeHammingWindow writes on both sides of the
 * pointer it is given.
 */
#include "DspNew/StretchWindows.h"

#include <cmath>

namespace stretch {

void MakeWindow(float* w, int32_t n, int32_t type, bool periodic) {
    if (!w || n < 1 || type < 0 || type > 4)
        return;
    // Triangular, periodic, n 4 gives 0, 0.5, 1, 0.5; symmetric with n 5 also divides by 4 and
    // adds the closing 0.
    const int32_t d = periodic ? n : n - 1;
    if (d == 0) {
        // One value of a symmetric window: its centre.
        w[0] = 1.0f;
        return;
    }
    const long double twoPi = 6.2831855f, a = 0.54f, b = 0.46f, pi = 3.14159265358979323846L;
    const int32_t half = (n + 1) / 2;
    for (int32_t i = 0; i < n; ++i) {
        long double v = 1.0L;
        switch (type) {
        case 1:
            v = i < half ? 2.0L * i / d : (2.0L * d - 2.0L * i) / d;
            break;
        case 2:
            v = (1.0L - std::cos(twoPi * i / d)) * 0.5L;
            break;
        case 3:
            v = a - b * std::cos(twoPi * i / d);
            break;
        case 4: {
            const long double x = i - n / 2.0L, t = twoPi * x / d;
            v = std::fabs(std::sin(t)) / pi + (1.0L - 2.0L * std::fabs(x) / d) * std::cos(t);
            break;
        }
        default:
            break;
        }
        w[i] = static_cast<float>(v);
    }
}

void MakeHammingWindow(float* c, int32_t n) {
    if (!c || n < 0)
        return;
    c[0] = 1.0f;
    // Needs n valid elements before and after c; the outermost ones come to 0.08.
    for (int32_t i = 1; i <= n; ++i)
        c[i] = c[-i] = static_cast<float>(0.54 + 0.46 * std::cos(i * M_PI / n));
}

} // namespace stretch
