/*
 * Measures frames for scene cuts, black pictures and dark bars, and collects the findings as bits
 * in m_ResultFlags. AnalyseFrame drives it: it counts colour histograms and compares them with the
 * previous frame's, then sums the brightness of fixed areas. Those areas are laid out while
 * m_Fresh is set, which the constructor does and Reset and CopyFrom undo. The flags add up until
 * Reset, while the change histories live on to give later frames their threshold.
 */
#include "video/FrameStatistics.h"

#include "frames/bm_lpbi.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class PixelKind { Other, Rgb24, Yuyv };

PixelKind KindOf(const BITMAPINFOHEADER* h) {
    if (h->biCompression == BI_RGB && h->biBitCount == 24)
        return PixelKind::Rgb24;
    return IsYUYVCompression(h->biCompression) ? PixelKind::Yuyv : PixelKind::Other;
}

inline int64_t Rgb24Stride(int32_t width) {
    // Rows are padded to 4 bytes: width 5 gives 151 / 8 = 18, rounded down to 16.
    return ((static_cast<int64_t>(width) * 24 + 31) / 8) & ~int64_t{3};
}
inline int64_t YuyvStride(int32_t width) {
    return (2 * static_cast<int64_t>(width) + 3) & ~int64_t{3};
}

// Inside the frame (right and bottom exclusive) and not inverted.
bool FitsFrame(const RECT& r, int32_t width, int32_t height) {
    // An empty rectangle passes, and the darkness tests then answer true, having nothing to add
    // up.
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= width &&
           r.bottom <= height;
}

// The frame a region or strip test reads: its kind, size and stored rows; false when the frame
// cannot be read or the rectangle reaches outside it.
struct Samples {
    PixelKind kind;
    int32_t height;
    int64_t stride;
    const uint8_t* bits;
    // Picture row y: top-down for the 4:2:2 formats, bottom-up for RGB24.
    const uint8_t* Row(int32_t y) const {
        return bits + stride * (kind == PixelKind::Yuyv ? static_cast<int64_t>(y)
                                                        : static_cast<int64_t>(height - 1 - y));
    }
};

bool SamplesOf(const RECT& r, const BITMAPINFOHEADER* header, const uint8_t* bits, Samples* out) {
    if (!header || !bits)
        return false;
    const PixelKind kind = KindOf(header);
    const int32_t w = header->biWidth, h = header->biHeight;
    // A negative height is turned away too, so a top-down frame counts as not dark.
    if (kind == PixelKind::Other || w <= 0 || h <= 0 || !FitsFrame(r, w, h))
        return false;
    *out = {kind, h, kind == PixelKind::Yuyv ? YuyvStride(w) : Rgb24Stride(w), bits};
    return true;
}

// The luma limit per sample of the 4:2:2 formats.
inline int64_t LumaLimitPerSample(float threshold, int32_t offset) {
    // Scales the threshold to the narrower luma range and adds the offset for black: 5 gives 1228
    // >> 8 = 4, hence 21 with offset 17.
    return (((static_cast<int64_t>(threshold) * 220 + 128) >> 8) + offset);
}

} // namespace

CImageInfo::CImageInfo() {
    // Comes first because Reset clears m_Fresh, which must end up set. The tens written to the
    // histories stand in for frames not yet seen.
    Reset();
    for (auto& channel : m_DiffHistory)
        for (int32_t& v : channel)
            v = 10;
    for (int32_t& v : m_MeanHistory)
        v = 10;
    m_Fresh = 1;
    std::memset(m_Regions, 0, sizeof(m_Regions));
    std::memset(m_Strips, 0, sizeof(m_Strips));
    m_DarkThreshold = 5.0f;
}

// Leaves the histories and the areas alone: CompareWith needs the former across frames, and the
// latter are not laid out again once m_Fresh is 0.
void CImageInfo::Reset() {
    m_Fresh = 0;
    m_ResultFlags = 0;
    std::memset(m_Red, 0, sizeof(m_Red));
    std::memset(m_Green, 0, sizeof(m_Green));
    std::memset(m_Blue, 0, sizeof(m_Blue));
    m_PixelCount = 0;
    std::memset(m_ChannelChanged, 0, sizeof(m_ChannelChanged));
}

// Histories and flags stay behind, since CompareWith reads only the histograms of the previous
// analysis.
void CImageInfo::CopyFrom(const CImageInfo& other) {
    std::memcpy(m_Red, other.m_Red, sizeof(m_Red));
    std::memcpy(m_Green, other.m_Green, sizeof(m_Green));
    std::memcpy(m_Blue, other.m_Blue, sizeof(m_Blue));
    m_PixelCount = other.m_PixelCount;
    std::memcpy(m_Regions, other.m_Regions, sizeof(m_Regions));
    std::memcpy(m_Strips, other.m_Strips, sizeof(m_Strips));
    m_DarkThreshold = other.m_DarkThreshold;
    m_Fresh = 0;
}

void CImageInfo::LayOutAreas(const BITMAPINFOHEADER* header) {
    std::memset(m_Regions, 0, sizeof(m_Regions));
    std::memset(m_Strips, 0, sizeof(m_Strips));
    if (!header)
        return;
    const int32_t w = header->biWidth;
    const int32_t h = std::abs(header->biHeight);
    const int32_t b = w / 4, c = h / 4;
    // Four corners and a tall middle block; the odd entries stay empty. At 720 × 576 the first
    // spans 8, 8 to 188, 152 and the middle one 188, 8 to 532, 568. Below a width of 32 the middle
    // one is inverted, fails FitsFrame and so rules out a black frame.
    m_Regions[0] = {8, 8, b + 8, c + 8};
    m_Regions[2] = {w - b - 8, 8, w - 8, c + 8};
    m_Regions[4] = {b + 8, 8, 3 * b - 8, (h & ~3) - 8};
    m_Regions[6] = {8, h - c - 8, b + 8, h - 8};
    m_Regions[8] = {w - b - 8, h - c - 8, w - 8, h - 8};

    const int32_t s = w / 6, e = w / 24;
    const int32_t t = static_cast<int32_t>(h * 0.017), u = static_cast<int32_t>(h * 0.05);
    const int32_t v = static_cast<int32_t>(h - h * 0.017);
    // At 720 × 576 the first strip covers columns 30 to 90 and the sixth 630 to 690, in rows 9 to
    // 37 at the top and 538 to 566 at the bottom.
    for (int32_t i = 1; i <= 6; ++i) {
        const int32_t left = i * s - e - w / 12, right = i * s - e;
        m_Strips[i - 1] = {left, t, right, t + u};
        m_Strips[5 + i] = {left, v - u, right, v};
    }
}

void CImageInfo::CountHistograms(const BITMAPINFOHEADER* header, const uint8_t* bits) {
    std::memset(m_Red, 0, sizeof(m_Red));
    std::memset(m_Green, 0, sizeof(m_Green));
    std::memset(m_Blue, 0, sizeof(m_Blue));
    const int32_t w = header->biWidth, h = header->biHeight;
    if (w <= 0 || h <= 0) {
        m_PixelCount = 0;
        return;
    }
    const int64_t pixels = static_cast<int64_t>(w) * h;
    m_PixelCount = pixels > INT32_MAX ? INT32_MAX : static_cast<int32_t>(pixels);
    const int64_t stride = Rgb24Stride(w);
    const bool small = w <= 180 && h <= 144;
    // Larger frames are sampled at every second column and row, each sample weighing 4, so the
    // counts still add up to about m_PixelCount.
    const int32_t step = small ? 1 : 2, weight = small ? 1 : 4;
    const int32_t columns = small ? w : w / 2, rows = small ? h : h / 2;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* p = bits + stride * (static_cast<int64_t>(y) * step);
        for (int32_t x = 0; x < columns; ++x, p += 3 * step) {
            m_Blue[p[0]] += weight;
            m_Green[p[1]] += weight;
            m_Red[p[2]] += weight;
        }
    }
}

void CImageInfo::CompareWith(const CImageInfo& previous) {
    for (auto& channel : m_DiffHistory) {
        // Runs from the oldest slot down so that no value is overwritten before it has moved.
        for (int k = IMAGEINFO_HISTORY - 1; k >= 1; --k)
            channel[k] = channel[k - 1];
        channel[0] = 0;
    }
    const int32_t* current[3] = {m_Red, m_Green, m_Blue};
    const int32_t* before[3] = {previous.m_Red, previous.m_Green, previous.m_Blue};
    int32_t change[3];
    for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int v = 0; v < 256; ++v) // every value, 255 included: a change to white counts
            sum += std::llabs(static_cast<int64_t>(before[c][v]) - current[c][v]);
        // A pixel that changes its value is counted twice, once where it left and once where it
        // arrived, so 50 rather than 100 makes a percentage: 30 of 100 pixels moved give 60 * 50 /
        // 100 = 30.
        change[c] = m_PixelCount > 0 ? static_cast<int32_t>(sum * 50 / m_PixelCount) : 0;
        m_DiffHistory[c][0] = change[c];
    }
    m_MeanHistory[0] = (change[0] + change[1] + change[2]) / 3;
    // Entry k averages the k frames before this one. The current change is left out so that a cut
    // does not raise its own threshold.
    for (int k = 1; k < IMAGEINFO_HISTORY; ++k) {
        int64_t sum = 0;
        for (int j = 1; j <= k; ++j)
            sum += m_DiffHistory[0][j] + m_DiffHistory[1][j] + m_DiffHistory[2][j];
        m_MeanHistory[k] = static_cast<int32_t>(sum / (3 * k));
    }
    // Against a previous analysis that is still empty the change comes to about 50 without any
    // cut, so the first frame only feeds the history.
    if (m_Fresh)
        return;
    // A cut must exceed twice the average of the last six changes, which lets steady motion pass;
    // the floor of 15 keeps small flickers in still scenes from counting.
    int32_t threshold = 2 * m_MeanHistory[6];
    if (threshold < 15)
        threshold = 15;
    int changed = 0;
    for (int c = 0; c < 3; ++c) {
        if (change[c] > threshold)
            m_ChannelChanged[c] = 1;
        changed += m_ChannelChanged[c] != 0;
    }
    // At least two colours must jump; a change in one alone is no cut.
    if (changed > 1)
        m_ResultFlags |= IMAGEINFO_SCENE_CUT;
}

bool CImageInfo::IsRegionDark(const RECT& r, const BITMAPINFOHEADER* header, const uint8_t* bits) const {
    Samples frame;
    if (!SamplesOf(r, header, bits, &frame))
        return false;
    const bool yuyv = frame.kind == PixelKind::Yuyv;
    // A quarter of the area, because only every second column and row is read. For 100 × 60 pixels
    // that is 1500 samples, and threshold 5 allows an RGB24 sum of 7500.
    const int64_t n = static_cast<int64_t>(r.bottom - r.top) * (r.right - r.left) / 4;
    const double limit = yuyv ? static_cast<double>(n * LumaLimitPerSample(m_DarkThreshold, 17))
                              : static_cast<double>(m_DarkThreshold) * static_cast<double>(n);
    double sum = 0.0, squares = 0.0, variance = 0.0;
    int64_t m = 0;
    for (int32_t y = r.top; y < r.bottom; y += 2) {
        const uint8_t* row = frame.Row(y);
        for (int32_t x = r.left; x < r.right; x += 2) {
            double sample;
            if (yuyv) {
                sample = row[2 * static_cast<int64_t>(x)];
            } else {
                const uint8_t* p = row + 3 * static_cast<int64_t>(x);
                sample = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
            }
            sum += sample;
            squares += sample * sample;
            ++m;
            // The sum can only grow, so a bright region is given up early.
            if (sum > limit)
                return false;
            if (m >= 2) {
                const double md = static_cast<double>(m);
                // Sample variance from the running sums; it needs two samples, and rounding can
                // push it slightly below 0.
                variance = (md * squares - sum * sum) / (md * (md - 1));
                if (variance < 0.0)
                    variance = 0.0;
            }
        }
    }
    // Dark on average is not enough: a few bright details on black raise the variance and rule the
    // region out.
    return variance <= 30.0;
}

bool CImageInfo::IsStripDark(const RECT& r, const BITMAPINFOHEADER* header, const uint8_t* bits) const {
    Samples frame;
    if (!SamplesOf(r, header, bits, &frame))
        return false;
    const int64_t n = static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
    const bool yuyv = frame.kind == PixelKind::Yuyv;
    // Every pixel is read here, and RGB24 adds its three bytes unweighted, hence the factor 3. The
    // spread of the values is not tested.
    const double limit = yuyv ? static_cast<double>(n * LumaLimitPerSample(m_DarkThreshold, 16))
                              : 3.0 * static_cast<double>(m_DarkThreshold) * static_cast<double>(n);
    double sum = 0.0;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* row = frame.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            if (yuyv) {
                sum += row[2 * static_cast<int64_t>(x)];
            } else {
                const uint8_t* p = row + 3 * static_cast<int64_t>(x);
                sum += p[0] + p[1] + p[2];
            }
            if (sum > limit)
                return false;
        }
    }
    return true;
}

bool CImageInfo::IsBlackFrame(const BITMAPINFOHEADER* header, const uint8_t* bits) const {
    // Areas never laid out are empty and would pass as dark, so LayOutAreas has to come first.
    for (int i : {0, 2, 4, 6, 8})
        if (!IsRegionDark(m_Regions[i], header, bits))
            return false;
    return true;
}

bool CImageInfo::HasBars(const BITMAPINFOHEADER* header, const uint8_t* bits) const {
    for (int side = 0; side < 2; ++side) {
        int misses = 0, hits = 0;
        bool passed = false;
        // Five dark strips of six are enough for an edge, so one bright strip is forgiven; the
        // second miss or the fifth hit ends the loop.
        for (int i = 0; i < 6 && misses < 2 && !passed; ++i) {
            if (IsStripDark(m_Strips[6 * side + i], header, bits))
                passed = ++hits >= 5;
            else
                ++misses;
        }
        if (misses >= 2)
            return false;
    }
    return true;
}

void CImageInfo::AnalyseFrame(const BITMAPINFOHEADER* header, const uint8_t* bits, const CImageInfo* previous,
                              uint32_t mode) {
    if (!header || !bits)
        return;
    const PixelKind kind = KindOf(header);
    // Without a previous analysis or on a 4:2:2 frame the histograms are not counted and no cut is
    // reported.
    if ((mode & IMAGEINFO_SCENE_CUT) && previous && kind == PixelKind::Rgb24) {
        CountHistograms(header, bits);
        CompareWith(*previous);
    }
    if (kind == PixelKind::Other)
        return;
    if (mode & IMAGEINFO_BLACK_FRAME) {
        if (m_Fresh)
            LayOutAreas(header);
        if (IsBlackFrame(header, bits))
            m_ResultFlags |= IMAGEINFO_BLACK_FRAME;
    }
    if (mode & IMAGEINFO_BARS) {
        if (m_Fresh)
            LayOutAreas(header);
        // The black test runs first so that its result can be used here: a black frame has bars
        // without looking at the strips.
        if ((m_ResultFlags & IMAGEINFO_BLACK_FRAME) || HasBars(header, bits))
            m_ResultFlags |= IMAGEINFO_BARS;
    }
}
