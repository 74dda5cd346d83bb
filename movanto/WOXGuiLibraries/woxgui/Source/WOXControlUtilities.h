// Small helpers of the controls: pixel rounding, source rectangles checked against a bitmap and
// the longest token of a text.
#pragma once

#include "Forward.h"

#include <windows.h>

#include <string>

// The nearest integer, halves away from zero; NaN gives 0 and values beyond int saturate.
int RoundHalfAway(double value);
// False for a missing bitmap (or one without an image) or rectangle, an empty rectangle, or one
// that does not lie inside the bitmap (left and top at least 0, right at most the width, bottom
// at most the absolute height); *out is then unchanged. Otherwise *out is the rectangle with
// inverted edges swapped.
bool ValidateSourceRect(RECT* out, const CWOX_DIBBase* bitmap, const RECT* rect);
// The longest token of text split at any of the delimiter characters; the first of equal length
// wins. Empty for a null text.
std::string GetLongestToken(const char* text, const char* delimiters);
