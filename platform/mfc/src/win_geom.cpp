// CRect scaling.
#include <afxwin.h>

#include <cstdint>

namespace {

// (a * b) / c rounded to nearest, halves away from zero; -1 when c is 0 (as MulDiv answers).
int ScaleRounded(int a, int b, int c) {
    if (c == 0)
        return -1;
    int64_t product = static_cast<int64_t>(a) * b;
    int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
    bool negative = (product < 0) != (c < 0);
    int64_t magnitude = (product < 0 ? -product : product) + half;
    int64_t divisor = c < 0 ? -static_cast<int64_t>(c) : c;
    int64_t result = magnitude / divisor;
    return static_cast<int>(negative ? -result : result);
}

} // namespace

CRect CRect::MulDiv(int nMultiplier, int nDivisor) const noexcept {
    return CRect(ScaleRounded(left, nMultiplier, nDivisor), ScaleRounded(top, nMultiplier, nDivisor),
                 ScaleRounded(right, nMultiplier, nDivisor), ScaleRounded(bottom, nMultiplier, nDivisor));
}
