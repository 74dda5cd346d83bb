// HLS conversion of IPL images (the morphology is in IplEffects.cpp).
#include "imaging/RuviIpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Converts 8-bit, three-channel, pixel-ordered images between RGB and HLS, one pixel at a time.
// Both entry points check the pair of images first, then walk the rows through Row and hand each
// pixel to ToHls or ToRgb. ChannelPlaces supplies the byte positions of red, green and blue, while
// the HLS side is stored as hue, lightness, saturation whatever its channelSeq says. Bad arguments
// set IPL_StsBadArg before a pixel is written.
bool IsPixelImage8(const IplImage* image, int channels) {
    return image && image->imageData && image->depth == IPL_DEPTH_8U &&
           image->dataOrder == IPL_DATA_ORDER_PIXEL && image->nChannels == channels && image->width > 0 &&
           image->height > 0 && int64_t{image->widthStep} >= int64_t{image->width} * channels &&
           int64_t{image->widthStep} * image->height <= image->imageSize;
}

// Both pointers are dereferenced unchecked, so callers must run IsPixelImage8 on each first.
bool SameFrame(const IplImage* a, const IplImage* b) {
    return a->width == b->width && a->height == b->height && a->origin == b->origin;
}

// Where red, green and blue lie in a pixel, from the first three letters of the sequence.
bool ChannelPlaces(const IplImage* image, int& red, int& green, int& blue) {
    // -1 marks a letter not yet seen: "RRB" leaves green at -1 and is refused at the end.
    red = green = blue = -1;
    for (int i = 0; i < 3; ++i) {
        switch (image->channelSeq[i]) {
        case 'R':
            red = i;
            break;
        case 'G':
            green = i;
            break;
        case 'B':
            blue = i;
            break;
        default:
            return false;
        }
    }
    return red >= 0 && green >= 0 && blue >= 0;
}

uint8_t RoundByte(float value) {
    // The clamp comes before the cast because converting an out-of-range float to a byte is
    // undefined.
    return static_cast<uint8_t>(std::clamp(std::floor(value + 0.5f), 0.0f, 255.0f));
}

void ToHls(int r, int g, int b, uint8_t* hls) {
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const int sum = mx + mn;
    hls[1] = static_cast<uint8_t>((sum + 1) / 2);
    if (mx == mn) {
        hls[0] = 0;
        hls[2] = 0;
        return;
    }
    const float d = static_cast<float>(mx - mn);
    // Neither divisor can be zero, as mx differs from mn here and so sum lies in 1..509.
    const float s = sum <= 255 ? d / static_cast<float>(sum) : d / static_cast<float>(510 - sum);
    hls[2] = RoundByte(s * 255.0f);
    const float rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    // Sextants count from red at 0, green at 2 and blue at 4; pure blue gives 4 / 6 * 180 = 120.
    float h = r == mx ? bc - gc : g == mx ? 2.0f + rc - bc : 4.0f + gc - rc;
    h /= 6.0f;
    // Hues between magenta and red come out negative and wrap into 0..1.
    h -= std::floor(h);
    int hue = static_cast<int>(std::floor(h * 180.0f + 0.5f));
    // Rounding can reach 180, which is red again: (255, 0, 1) gives about 179.9, hence 180, stored
    // as 0.
    hls[0] = static_cast<uint8_t>(hue >= 180 ? hue - 180 : hue);
}

float HueValue(float m1, float m2, float hue) {
    // ToRgb passes hues a third of a turn either side, so they may be negative or above 1.
    hue -= std::floor(hue);
    if (hue < 1.0f / 6.0f)
        return m1 + (m2 - m1) * hue * 6.0f;
    if (hue < 0.5f)
        return m2;
    if (hue < 2.0f / 3.0f)
        return m1 + (m2 - m1) * (2.0f / 3.0f - hue) * 6.0f;
    return m1;
}

void ToRgb(const uint8_t* hls, uint8_t& r, uint8_t& g, uint8_t& b) {
    const float h = hls[0] / 180.0f, l = hls[1] / 255.0f, s = hls[2] / 255.0f;
    if (hls[2] == 0) {
        r = g = b = hls[1];
        return;
    }
    const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
    // Byte rounding makes the round trip inexact: pure red becomes (0, 128, 255), then m1 is about
    // 0.004 and the result (255, 1, 1).
    const float m1 = 2.0f * l - m2;
    r = RoundByte(HueValue(m1, m2, h + 1.0f / 3.0f) * 255.0f);
    g = RoundByte(HueValue(m1, m2, h) * 255.0f);
    b = RoundByte(HueValue(m1, m2, h - 1.0f / 3.0f) * 255.0f);
}

uint8_t* Row(IplImage* image, int y) {
    return reinterpret_cast<uint8_t*>(image->imageData) + static_cast<int64_t>(y) * image->widthStep;
}
const uint8_t* Row(const IplImage* image, int y) {
    return reinterpret_cast<const uint8_t*>(image->imageData) + static_cast<int64_t>(y) * image->widthStep;
}

} // namespace

void iplRGB2HLS(const IplImage* rgbImage, IplImage* hlsImage) {
    int red, green, blue;
    if (!IsPixelImage8(rgbImage, 3) || !IsPixelImage8(hlsImage, 3) || !SameFrame(rgbImage, hlsImage) ||
        !ChannelPlaces(rgbImage, red, green, blue)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    for (int y = 0; y < rgbImage->height; ++y) {
        const uint8_t* in = Row(rgbImage, y);
        uint8_t* out = Row(hlsImage, y);
        for (int x = 0; x < rgbImage->width; ++x, in += 3, out += 3) {
            const int r = in[red], g = in[green], b = in[blue]; // read before an in-place write
            ToHls(r, g, b, out);
        }
    }
    iplSetErrStatus(IPL_StsOk);
}

void iplHLS2RGB(const IplImage* hlsImage, IplImage* rgbImage) {
    int red, green, blue;
    if (!IsPixelImage8(hlsImage, 3) || !IsPixelImage8(rgbImage, 3) || !SameFrame(hlsImage, rgbImage) ||
        !ChannelPlaces(rgbImage, red, green, blue)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    for (int y = 0; y < hlsImage->height; ++y) {
        const uint8_t* in = Row(hlsImage, y);
        uint8_t* out = Row(rgbImage, y);
        for (int x = 0; x < hlsImage->width; ++x, in += 3, out += 3) {
            // Copied first so that rgbImage may share its pixels with hlsImage.
            const uint8_t hls[3] = {in[0], in[1], in[2]};
            uint8_t r, g, b;
            ToRgb(hls, r, g, b);
            out[red] = r;
            out[green] = g;
            out[blue] = b;
        }
    }
    iplSetErrStatus(IPL_StsOk);
}
