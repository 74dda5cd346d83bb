// The turn a video stream's display matrix asks for (phones store portrait video lying on its
// side with a matrix that turns it upright), shared by the media core and the probe.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>

namespace dshow {

// Degrees clockwise, 0, 90, 180 or 270 (to the nearest quarter), that show the stream upright.
inline int DisplayRotationOf(const AVStream* st) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    const int quarters = int(std::lround(-counterClockwise / 90.0));
    return ((quarters % 4) + 4) % 4 * 90;
}

} // namespace dshow
