// The part of an image the library's calls work on: its region of interest, or all of it.
#pragma once

#include "imaging/RuviIpl.h"

#include <cstdint>

namespace ipl_detail {

struct TRegion {
    int x, y, width, height;
};

// The image's region (or all of it), false when it lies outside the image.
inline bool RegionOf(const IplImage* image, TRegion& region) {
    if (!image->roi) {
        region = {0, 0, image->width, image->height};
        return true;
    }
    const IplROI& r = *image->roi;
    region = {r.xOffset, r.yOffset, r.width, r.height};
    return r.xOffset >= 0 && r.yOffset >= 0 && r.width > 0 && r.height > 0 &&
           int64_t{r.xOffset} + r.width <= image->width && int64_t{r.yOffset} + r.height <= image->height;
}

} // namespace ipl_detail
