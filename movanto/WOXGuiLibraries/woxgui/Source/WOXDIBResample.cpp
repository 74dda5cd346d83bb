// Resampling and rotation of GUI bitmaps of 8, 24 and 32 bits (one byte per channel).
#include "WOXDIB.h"

#include "WOXDIBPixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int ChannelsOf(const CWOX_DIBBase& dib) {
    if (dib.IsEmpty() || dib.GetWidth() < 1 || dib.GetAbsHeight() < 1)
        return 0;
    return GetDIBChannelBytes(dib.GetBitCount());
}

// Read access to a bitmap's channels with clamped coordinates.
struct Sampler {
    const CWOX_DIBBase& dib;
    int channels, width, height;
    int at(int x, int y, int c) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return dib.GetRowPointer(y)[x * channels + c];
    }
};

double Cubic(double t) {
    // Catmull-Rom kernel.
    t = std::fabs(t);
    if (t < 1)
        return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2)
        return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0;
}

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

double Bicubic(const Sampler& s, double x, double y, int c) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double sum = 0;
    for (int j = -1; j <= 2; ++j) {
        const double wy = Cubic(y - (y0 + j));
        for (int i = -1; i <= 2; ++i)
            sum += s.at(x0 + i, y0 + j, c) * Cubic(x - (x0 + i)) * wy;
    }
    return sum;
}

// Average of the source area that destination pixel (dx, dy) covers.
double Area(const Sampler& s, int dx, int dy, double sx, double sy, int c) {
    const double x0 = dx * sx, x1 = (dx + 1) * sx, y0 = dy * sy, y1 = (dy + 1) * sy;
    double sum = 0, weight = 0;
    for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
            const double w = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) * wy;
            sum += s.at(x, y, c) * w;
            weight += w;
        }
    }
    return weight > 0 ? sum / weight : 0;
}

} // namespace

bool CWOX_DIBBase::ResizeTo(CWOX_DIBBase& destination, int interpolation) const {
    const int channels = ChannelsOf(*this);
    if (channels == 0 || ChannelsOf(destination) != channels || &destination == this)
        return false;
    const Sampler s{*this, channels, GetWidth(), GetAbsHeight()};
    const int dw = destination.GetWidth(), dh = destination.GetAbsHeight();
    const double sx = double(s.width) / dw, sy = double(s.height) / dh;
    if (interpolation < 0 || interpolation > 3)
        interpolation = 1;
    // Supersampling averages areas when shrinking; growing has no area to average.
    if (interpolation == 3 && sx <= 1 && sy <= 1)
        interpolation = 1;
    for (int y = 0; y < dh; ++y) {
        uint8_t* row = destination.GetRowPointer(y);
        const double fy = (y + 0.5) * sy - 0.5;
        for (int x = 0; x < dw; ++x) {
            const double fx = (x + 0.5) * sx - 0.5;
            for (int c = 0; c < channels; ++c) {
                double v;
                switch (interpolation) {
                case 0:
                    v = s.at(int((x + 0.5) * sx), int((y + 0.5) * sy), c);
                    break;
                case 2:
                    v = Bicubic(s, fx, fy, c);
                    break;
                case 3:
                    v = Area(s, x, y, sx, sy, c);
                    break;
                default:
                    v = Linear(s, fx, fy, c);
                    break;
                }
                row[x * channels + c] = ToByte(v);
            }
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
    const Sampler s{source, channels, source.GetWidth(), source.GetAbsHeight()};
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
