// CRect scaling.
#include <afxwin.h>

// Scales each edge on its own with the Win32 MulDiv, which rounds to nearest; a zero divisor makes
// every edge -1.
CRect CRect::MulDiv(int nMultiplier, int nDivisor) const noexcept {
    return CRect(::MulDiv(left, nMultiplier, nDivisor), ::MulDiv(top, nMultiplier, nDivisor),
                 ::MulDiv(right, nMultiplier, nDivisor), ::MulDiv(bottom, nMultiplier, nDivisor));
}
