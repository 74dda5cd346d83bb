// The controls' small helpers.
#include "WOXControlUtilities.h"

#include "WOXDIB.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

int RoundHalfAway(double value) {
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value); // halves away from zero
    if (rounded >= double(INT_MAX))
        return INT_MAX;
    if (rounded <= double(INT_MIN))
        return INT_MIN;
    return int(rounded);
}

bool ValidateSourceRect(RECT* out, const CWOX_DIBBase* bitmap, const RECT* rect) {
    if (!out || !bitmap || bitmap->IsEmpty() || !rect)
        return false;
    RECT r = *rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (r.left == r.right || r.top == r.bottom)
        return false;
    if (r.left < 0 || r.top < 0 || r.right > bitmap->GetWidth() || r.bottom > bitmap->GetAbsHeight())
        return false;
    *out = r;
    return true;
}

std::string GetLongestToken(const char* text, const char* delimiters) {
    if (!text)
        return std::string();
    const char* separators = delimiters ? delimiters : "";
    const char* best = text;
    size_t bestLength = 0;
    const char* p = text;
    while (*p) {
        const size_t skip = std::strspn(p, separators);
        p += skip;
        const size_t length = std::strcspn(p, separators);
        if (length > bestLength) {
            best = p;
            bestLength = length;
        }
        p += length;
    }
    return std::string(best, bestLength);
}
