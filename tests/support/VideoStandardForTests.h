// Tests fix the program's default television standard through the capture engine's seam.
#pragma once

#include "model/SearchServices.h"

#include <cstdint>

inline void UseVideoStandardForTest(int32_t standard) {
    SetDefaultVideoStandardSource(standard == 1 ? +[] { return int32_t(1); } : nullptr);
}
