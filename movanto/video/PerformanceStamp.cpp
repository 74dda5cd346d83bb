// The timing stamp that the JPEG-frame video writer burns into exported frames.
#include "frames/TextBitmaps.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "video/PerformanceTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Whole samples of a duration, cut toward zero (0 for what no 64-bit position holds).
int64_t TruncatedSamples(double samples) {
    if (!std::isfinite(samples))
        return 0;
    return static_cast<int64_t>(std::trunc(std::clamp(samples, -9.0e18, 9.0e18)));
}

} // namespace

int FormatExportStamp(const ProjektInfo* arrangement, int32_t frameNumber, double elapsedMs, double lastMs,
                      char* out, size_t size) {
    if (!out || size == 0)
        return 0;
    out[0] = '\0';
    if (!arrangement)
        return 0;
    char elapsed[32], frameTime[32];
    FormatVipPosition(arrangement, TruncatedSamples(VipMsToSamples(arrangement, elapsedMs)), elapsed,
                      sizeof elapsed, 4);
    // The frame's own time, counted at the arrangement's frame rate.
    FormatVipPosition(arrangement, VipFramesToSamples(arrangement, frameNumber), frameTime, sizeof frameTime,
                      4);
    const int n = std::snprintf(out, size, "%06ld-%s  %s %6.1lf", static_cast<long>(frameNumber), frameTime,
                                elapsed, lastMs);
    return n < 0 ? 0 : (static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1));
}

void StampExportFrame(BITMAPINFOHEADER* frame, int32_t frameNumber, double elapsedMs, double lastMs) {
    const ProjektInfo* arrangement = GetCurrentArrangement();
    if (!arrangement || !frame)
        return;
    char line[128];
    FormatExportStamp(arrangement, frameNumber, elapsedMs, lastMs, line, sizeof line);
    const LONG height = frame->biHeight < 0 ? -frame->biHeight : frame->biHeight;
    DrawTextToBitmap(frame, -1, 0, height / 28, line, RGB(255, 255, 255), RGB(0, 0, 0), 0);
}
