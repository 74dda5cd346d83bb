// The bounce performance log: with the setting "BouncingPerformanceLog" (section "Special") on,
// an export's duration and each object's rendering time beside its length go to "performance.log"
// in the program's folder and to the program's log.
#pragma once

#include <cstdint>

struct ProjektInfo;

void StartBouncePerformanceLog(ProjektInfo* arrangement);
void BouncePerformanceLogFrame(ProjektInfo* arrangement, int64_t position);
void EndBouncePerformanceLog(ProjektInfo* arrangement);
