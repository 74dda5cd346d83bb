// Resampling and rotation of GUI bitmaps of 8, 24 and 32 bits (one byte per channel).
#include "WOXDIB.h"

#include "WOXDIBPixels.h"

#include <imaging/RuviIpl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

int ChannelsOf(const CWOX_DIBBase& dib) {
    if (dib.IsEmpty() || dib.GetWidth() < 1 || dib.GetAbsHeight() < 1)
        return 0;
    return GetDIBChannelBytes(dib.GetBitCount());
}

// Read access to a bitmap's channels with clamped coordinates (row addresses looked up once).
struct Sampler {
    Sampler(const CWOX_DIBBase& dib, int channels, int width, int height)
        : channels(channels), width(width), height(height), rows(size_t(std::max(height, 0))) {
        for (int y = 0; y < height; ++y)
            rows[size_t(y)] = dib.GetRowPointer(y);
    }
    int channels, width, height;
    std::vector<const uint8_t*> rows;
    int at(int x, int y, int c) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return rows[size_t(y)][x * channels + c];
    }
};

uint8_t ToByte(double v) {
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

double Linear(const Sampler& s, double x, double y, int c) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double top = s.at(x0, y0, c) * (1 - fx) + s.at(x0 + 1, y0, c) * fx;
    const double bottom = s.at(x0, y0 + 1, c) * (1 - fx) + s.at(x0 + 1, y0 + 1, c) * fx;
    return top * (1 - fy) + bottom * fy;
}

} // namespace

bool CWOX_DIBBase::GetIplImage(IplImage* image) const { return DescribeForImageLibrary(image, 2); }

// The header of GetIplImage; colour bitmaps must be at least minimum pixels wide and high.
bool CWOX_DIBBase::DescribeForImageLibrary(IplImage* image, int minimum) const {
    if (!image || IsEmpty())
        return false;
    const int bits = GetBitCount(), width = GetWidth(), height = GetAbsHeight();
    int channels = 0;
    if ((bits == 24 || bits == 32) && width >= minimum && height >= minimum && width > 0 && height > 0)
        channels = bits / 8;
    else if (bits == 8 && width > 0 && height > 0)
        channels = 1;
    if (channels == 0)
        return false;
    const int64_t size = int64_t(GetStride()) * height;
    if (size <= 0 || size > INT32_MAX)
        return false;
    *image = IplImage{};
    image->nSize = sizeof(IplImage);
    image->nChannels = channels;
    image->alphaChannel = 0;
    image->depth = IPL_DEPTH_8U;
    std::memcpy(image->colorModel, channels == 1 ? "GRAY" : "RGB", channels == 1 ? 4 : 3);
    std::memcpy(image->channelSeq, channels == 1 ? "GRAY" : "BGR", channels == 1 ? 4 : 3);
    image->dataOrder = IPL_DATA_ORDER_PIXEL;
    image->origin = m_header->bmiHeader.biHeight > 0 ? IPL_ORIGIN_BL : IPL_ORIGIN_TL;
    image->align = IPL_ALIGN_DWORD;
    image->width = width;
    image->height = height;
    image->imageSize = int(size);
    image->widthStep = GetStride();
    image->imageData = reinterpret_cast<char*>(m_bits);
    image->roi = nullptr;
    return true;
}

bool CWOX_DIBBase::ResizeTo(CWOX_DIBBase& destination, int interpolation) const {
    // Also one pixel wide or high, as skin edges are: the resampler takes them.
    IplImage from{}, to{};
    if (&destination == this || !DescribeForImageLibrary(&from, 1) || !destination.DescribeForImageLibrary(&to, 1) ||
        from.nChannels != to.nChannels)
        return false;
    if (interpolation < IPL_INTER_NN || interpolation > IPL_INTER_SUPER)
        interpolation = IPL_INTER_LINEAR;
    // The library maps memory rows onto memory rows: into a bitmap of the other row order the rows
    // come out upside down and are turned afterwards.
    const bool turn = to.origin != from.origin;
    to.origin = from.origin;
    iplResize(&from, &to, to.width, from.width, to.height, from.height, interpolation);
    if (iplGetErrStatus() != IPL_StsOk)
        return false;
    if (turn) {
        std::vector<uint8_t> row(size_t(to.widthStep));
        for (int top = 0, bottom = to.height - 1; top < bottom; ++top, --bottom) {
            char* a = to.imageData + int64_t(top) * to.widthStep;
            char* b = to.imageData + int64_t(bottom) * to.widthStep;
            std::memcpy(row.data(), a, row.size());
            std::memcpy(a, b, row.size());
            std::memcpy(b, row.data(), row.size());
        }
    }
    return true;
}

bool CWOX_DIBBase::RotateFrom(const CWOX_DIBBase& source, float centreX, float centreY, float angle) {
    if (source.IsPremultiplied())
        m_flags |= WOXDIB_FLAG_PREMULTIPLIED;
    const int channels = ChannelsOf(source);
    if (channels == 0 || ChannelsOf(*this) != channels || &source == this)
        return false;
    const Sampler s(source, channels, source.GetWidth(), source.GetAbsHeight());
    // Counter-clockwise on screen about the centre (picture coordinates from the top-left): each
    // destination pixel takes the source point that the turn brings onto it.
    const double radians = double(angle) * M_PI / 180.0;
    const double cosA = std::cos(radians), sinA = std::sin(radians);
    const int dw = GetWidth(), dh = GetAbsHeight();
    for (int y = 0; y < dh; ++y) {
        uint8_t* row = GetRowPointer(y);
        for (int x = 0; x < dw; ++x) {
            const double dx = x - centreX, dy = y - centreY;
            const double fx = centreX + dx * cosA - dy * sinA;
            const double fy = centreY + dx * sinA + dy * cosA;
            if (fx < -0.5 || fy < -0.5 || fx > s.width - 0.5 || fy > s.height - 0.5)
                continue; // outside the source: the destination keeps its pixel
            for (int c = 0; c < channels; ++c)
                row[x * channels + c] = ToByte(Linear(s, fx, fy, c));
        }
    }
    return true;
}
