// Internal to the colour correction units.
#pragma once

#include <windows.h>

// t[i] = 0 below low, (i - low) * 255 / (high - low) up to high - 1, 255 from high on (low < high).
void BuildLevelsTable(BYTE t[256], int low, int high);
