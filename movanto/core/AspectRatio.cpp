// Aspect ratios as text: "16:9", "1,85" and back.
#include "core/TextHelpers.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

// Decimal conversion with a point whatever the process locale says.
double ToDouble(const char* s) {
    // Made on the first call and kept for the life of the process, so later parses reuse it.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0))
        return std::strtod(s, nullptr);
    return strtod_l(s, nullptr, cLocale);
}

bool Near(double a, double b, double tolerance) {
    return std::fabs(a - b) < tolerance;
}

} // namespace

// A text without a colon comes back as the number parsed, zero and negative values included; the
// colon form demands two positive parts.
double ParseRatioText(const char* text) {
    if (text == nullptr || *text == '\0')
        return -1.0;
    // Only the first 40 characters count.
    std::string s(text, strnlen(text, 40));
    int colons = 0, points = 0, signs = 0;
    size_t colonPos = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if ((c >= '0' && c <= '9') || c == ' ')
            continue;
        if (c == ':') {
            if (colons++ == 0)
                colonPos = i;
        } else if (c == '.' || c == ',') {
            ++points;
            // The C locale knows only the point, so "1,85" has to become "1.85" before the
            // conversion.
            s[i] = '.';
        } else if (c == '-' || c == '+' || c == 'e' || c == 'E') {
            ++signs;
        } else {
            return -1.0;
        }
    }
    if (colons > 1)
        return -1.0;
    if (colons == 0)
        return points > 1 ? -1.0 : ToDouble(s.c_str());
    // Both sides of a colon must be unsigned whole numbers: "1.85:1" and ":9" are refused.
    if (points > 0 || signs > 0 || colonPos == 0)
        return -1.0;
    // strtol skips leading spaces and stops behind the digits, so "16 : 9" gives 16 and 9. A blank
    // side gives 0 and ends in -1.
    const double a = static_cast<double>(std::strtol(s.substr(0, colonPos).c_str(), nullptr, 10));
    const double b = static_cast<double>(std::strtol(s.c_str() + colonPos + 1, nullptr, 10));
    if (a > 0.0 && b > 0.0)
        return a / b;
    return -1.0;
}

void FormatAspectRatio(double ratio, CString& out, double tolerance) {
    // Written as a negated test so that NaN is caught too.
    if (!(ratio > 0.0)) {
        out = "???";
        return;
    }
    struct Named {
        double value;
        const char* text;
    };
    // Tried before the search, which would turn 1.6 into "8:5".
    const Named named[] = {{1.0, "1:1"},
                           {4.0 / 3.0, "4:3"},
                           {16.0 / 9.0, "16:9"},
                           {1.6, "16:10"},
                           {static_cast<double>(2.21f), "2.21:1"}};
    for (const Named& n : named) {
        if (Near(ratio, n.value, tolerance)) {
            out = n.text;
            return;
        }
    }
    // The smallest j whose product with the ratio is near a whole number wins: for 1.5, j = 1
    // gives 1.5 and fails, j = 2 gives 3, hence "3:2". The tolerance applies to the product, not
    // to the ratio, and numerators stay within 1 to 30.
    for (int j = 1; j <= 16; ++j) {
        const double t = j * ratio;
        const double lo = t < 1.0 ? 1.0 : std::floor(t);
        const double hi = t > 30.0 ? 30.0 : std::ceil(t);
        for (double i = lo; i <= hi; i += 1.0) {
            if (Near(i, t, tolerance)) {
                char text[32];
                std::snprintf(text, sizeof(text), "%d:%d", static_cast<int>(i), j);
                out = text;
                return;
            }
        }
    }
    char text[400]; // room for any double in "%.6f"
    std::snprintf(text, sizeof(text), "%.6f", ratio);
    out = text;
}

CString FormatAspectRatio(double ratio, double tolerance) {
    CString out;
    FormatAspectRatio(ratio, out, tolerance);
    return out;
}
