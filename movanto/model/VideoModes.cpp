#include "model/VideoModes.h"

#include <cmath>

namespace {

constexpr double k4x3 = 4.0 / 3.0;
constexpr double k16x9 = 16.0 / 9.0;

const TVideoMode kModes[] = {
    {720, 576, k4x3, 25.0, 0},
    {720, 576, k16x9, 25.0, 0},
    {720, 480, k4x3, 30000.0 / 1001.0, 0},
    {720, 480, k16x9, 30000.0 / 1001.0, 0},
    {1280, 720, k16x9, 0.0, VIDEO_MODE_HD},
    {1440, 1080, k16x9, 0.0, VIDEO_MODE_HD},
    {1920, 1080, k16x9, 0.0, VIDEO_MODE_HD},
};

bool Near(double a, double b) {
    return std::fabs(a - b) < 0.01;
}

} // namespace

int32_t GetVideoModeCount() {
    return static_cast<int32_t>(sizeof kModes / sizeof kModes[0]);
}

const TVideoMode* GetVideoMode(int32_t index) {
    return index >= 0 && index < GetVideoModeCount() ? &kModes[index] : nullptr;
}

bool IsKnownVideoFormat(const int32_t size[2], const double* aspect, const double* frameRate,
                        uint32_t flagMask) {
    if (!size || !aspect)
        return false;
    for (const TVideoMode& m : kModes) {
        if (m.width != size[0] || m.height != size[1] || !Near(m.aspect, *aspect))
            continue;
        if (frameRate && *frameRate > 0.0 && m.frameRate > 0.0 && !Near(m.frameRate, *frameRate))
            continue;
        if (flagMask && !(m.flags & flagMask))
            continue;
        return true;
    }
    return false;
}
