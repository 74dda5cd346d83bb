/*
 * Builds the pair of float maps that tell a remap where in the source to read each destination
 * pixel. Update hands over to Compute when something changed; Compute allocates for a new size,
 * lets the subclass's Prepare derive its constants, calls MapPoint at the grid nodes and
 * interpolates the rest. Prepare has to run before MapPoint, which reads what it leaves behind.
 * The random displacement draws from one table shared by the whole program.
 */
#include "video/EffectMaps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The node positions along one axis: 0, step, 2 step, ... and the last position.
std::vector<int32_t> Nodes(int32_t length, int32_t step) {
    std::vector<int32_t> nodes;
    if (step < 1)
        step = 1;
    // The loop stops short of the last position, so that one is added exactly once: length 25 with
    // step 10 gives 0, 10, 20, 24, and length 1 gives the single node 0.
    for (int32_t p = 0; p < length - 1; p += step)
        nodes.push_back(p);
    nodes.push_back(length - 1);
    return nodes;
}

// rand() in the 15 bits the table's scaling expects (the C library's range is wider here).
inline float Rand15() {
    return static_cast<float>(std::rand() & 0x7FFF);
}

RandomTable& ProgramRandomTable() {
    static RandomTable table;
    return table;
}

} // namespace

RandomTable::RandomTable() : index(0), offset(0) {
    for (float& v : values)
        v = Rand15() * 2.0f / 32767.0f - 1.0f;
}

float RandomTableNext() {
    RandomTable& t = ProgramRandomTable();
    // index walks a window of 256 entries beginning at offset, and after entry 255 the window
    // moves to a random start. offset is at most 256, so the highest entry read is 256 + 255 =
    // 511, the table's last.
    if (t.index++ == 255) {
        t.index = 0;
        t.offset = static_cast<int32_t>(Rand15() * (1.0f / 32767.0f) * 256.0f);
        t.offset = std::clamp(t.offset, 0, 256);
    }
    return t.values[t.offset + t.index];
}

CIplEffectMaps::~CIplEffectMaps() {
    FreeMaps();
}

// Compute also calls this when only part of the pair could be made; the null pointers make the
// next Update try again.
void CIplEffectMaps::FreeMaps() {
    iplDeallocate(m_XMap, IPL_IMAGE_ALL);
    iplDeallocate(m_YMap, IPL_IMAGE_ALL);
    m_XMap = m_YMap = nullptr;
}

void CIplEffectMaps::Update(int32_t width, int32_t height, int32_t parameter) {
    // The picture given to CIplInvovMaps is not part of this test: at an unchanged size and
    // parameter a new picture reaches the maps only through Compute.
    if (width != m_Width || height != m_Height || parameter != m_Parameter || !m_XMap)
        Compute(width, height, parameter);
}

void CIplEffectMaps::MapPointClamped(int32_t x, int32_t y, float* sx, float* sy) {
    MapPoint(x, y, sx, sy);
    if (!m_Clamp)
        return;
    *sx = *sx <= 0.0f ? 0.0f : std::min(*sx, static_cast<float>(m_Width - 1));
    *sy = *sy <= 0.0f ? 0.0f : std::min(*sy, static_cast<float>(m_Height - 1));
}

void CIplEffectMaps::Compute(int32_t width, int32_t height, int32_t parameter) {
    m_Parameter = parameter;
    if (width != m_Width || height != m_Height || !m_XMap) {
        FreeMaps();
        m_Width = m_Height = 0;
        for (IplImage** map : {&m_XMap, &m_YMap}) {
            *map = iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL,
                                        IPL_ORIGIN_TL, IPL_ALIGN_DWORD, width, height);
            if (!*map || !iplAllocateImageFP(*map, 0, 0.0f)) {
                FreeMaps(); // a bad size or no memory: no maps
                return;
            }
        }
        // Prepare and MapPointClamped read the size from these members, so they are set before
        // either runs.
        m_Width = width;
        m_Height = height;
        ++m_Allocations;
    }
    // Comes before Nodes because CIplInvovMaps chooses its grid here.
    Prepare();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    float* xs = reinterpret_cast<float*>(m_XMap->imageData);
    float* ys = reinterpret_cast<float*>(m_YMap->imageData);
    std::fill(xs, xs + count, -1.0f);
    std::fill(ys, ys + count, -1.0f);
    const std::vector<int32_t> rows = Nodes(height, m_GridY), columns = Nodes(width, m_GridX);
    auto at = [width](int32_t x, int32_t y) { return static_cast<size_t>(y) * width + x; };
    for (int32_t y : rows)
        for (int32_t x : columns)
            MapPointClamped(x, y, &xs[at(x, y)], &ys[at(x, y)]);
    if (m_GridX == 1 && m_GridY == 1)
        return;
    // The second pass needs the first, which completes the node columns in every row. With 0 at
    // row 0 and 20 at row 10, row 3 gets f = 0.3 and the value 6.
    for (float* m : {xs, ys}) {
        // Node columns between node rows, then every row between node columns.
        for (size_t r = 0; r + 1 < rows.size(); ++r) {
            const int32_t top = rows[r], bottom = rows[r + 1];
            const float band = static_cast<float>(bottom - top);
            for (int32_t y = top + 1; y < bottom; ++y) {
                const float f = static_cast<float>(y - top) / band;
                for (int32_t x : columns)
                    m[at(x, y)] = m[at(x, top)] + (m[at(x, bottom)] - m[at(x, top)]) * f;
            }
        }
        for (int32_t y = 0; y < height; ++y)
            for (size_t c = 0; c + 1 < columns.size(); ++c) {
                const int32_t left = columns[c], right = columns[c + 1];
                const float segment = static_cast<float>(right - left);
                for (int32_t x = left + 1; x < right; ++x) {
                    const float f = static_cast<float>(x - left) / segment;
                    m[at(x, y)] = m[at(left, y)] + (m[at(right, y)] - m[at(left, y)]) * f;
                }
            }
    }
}

CIplExplodeMaps::CIplExplodeMaps() {
    // Neighbouring random displacements are unrelated, so every pixel gets its own draw;
    // interpolating between nodes would turn the scatter into smooth slopes.
    m_GridX = m_GridY = 1;
}

void CIplExplodeMaps::MapPoint(int32_t x, int32_t y, float* sx, float* sy) {
    const float r1 = RandomTableNext(), r2 = RandomTableNext();
    *sx = r1 * static_cast<float>(m_Parameter) + static_cast<float>(x);
    *sy = r2 * static_cast<float>(m_Parameter) + static_cast<float>(y);
}

void CIplBonusMaps::Prepare() {
    m_CentreX = static_cast<float>(m_Width / 2);
    m_CentreY = static_cast<float>(m_Height / 2);
}

void CIplBonusMaps::MapPoint(int32_t x, int32_t y, float* sx, float* sy) {
    *sx = static_cast<float>(x);
    *sy = static_cast<float>(y);
    // Squared in 64 bits, as a parameter of 50000 would already overflow 32.
    const int64_t squared = static_cast<int64_t>(m_Parameter) * m_Parameter;
    if (squared == 0)
        return; // no bulge radius: the identity, not a division by zero
    const float dx = *sx - m_CentreX, dy = *sy - m_CentreY;
    const float d2 = dx * dx + dy * dy;
    // f falls from m_K at the centre to 0 at the radius and is negative beyond it, pulling the
    // source inwards. With parameter 100, dx = 50 and dy = 0 it is 0.375, so the pixel reads 18.75
    // further out.
    const float f = m_K - m_K * d2 / static_cast<float>(squared);
    *sx += dx * f;
    *sy += dy * f;
}

void CIplWhirlpoolMaps::Prepare() {
    m_AngleScale = static_cast<float>(m_Parameter) * 0.00038348388671875f;
    m_CentreX = static_cast<float>(m_Width / 2);
    m_CentreY = static_cast<float>(m_Height / 2);
    m_Radius = std::min(m_CentreX, m_CentreY);
}

void CIplWhirlpoolMaps::MapPoint(int32_t x, int32_t y, float* sx, float* sy) {
    *sx = static_cast<float>(x);
    *sy = static_cast<float>(y);
    if (m_Radius <= 0.0f)
        return; // a frame one pixel wide or high has no whirl
    const float dx = *sx - m_CentreX, dy = *sy - m_CentreY;
    const float t = std::sqrt(dx * dx + dy * dy) / m_Radius;
    if (t >= 1.0f)
        return;
    // The angle is full at the centre and 0 at the rim, so the whirl meets the unmoved
    // surroundings without a jump. Parameter 4096 turns the centre by about 1.57 radians and a
    // point halfway out by a quarter of that.
    const float angle = (t - 1.0f) * (t - 1.0f) * m_AngleScale;
    const float c = std::cos(angle), s = std::sin(angle);
    *sx = m_CentreX + dx * c - dy * s;
    *sy = m_CentreY + dy * c + dx * s;
}

void CIplFisheyeMaps::Prepare() {
    // MapPoint multiplies by m_Scale, so it must be 1 while the unscaled corner is measured below.
    m_Scale = 1.0f;
    m_CentreX = static_cast<float>(m_Width / 2);
    m_CentreY = static_cast<float>(m_Height / 2);
    if (m_Parameter == 0) {
        m_Curvature = 0.0f;
    } else {
        const int64_t quarter =
            (static_cast<int64_t>(m_Height) * m_Height + static_cast<int64_t>(m_Width) * m_Width) / 4;
        const float p = static_cast<float>(m_Parameter);
        // quarter covers the largest squared distance from the centre; the + 1 and the factor keep
        // m_Curvature above it, so MapPoint divides by a positive number. A larger parameter
        // narrows the gap and bends the edges more.
        m_Curvature = static_cast<float>(quarter + 1) * (99.0f / (p * p) + 1.0f);
    }
    float px, py;
    // Not MapPointClamped: a bent corner lands left of column 0, and clamping would hide by how
    // much.
    MapPoint(0, 0, &px, &py);
    const float span = m_CentreX - px;
    // Brings that corner back to 0: with the centre at 360 and px = -300 the span is 660 and the
    // scale about 0.545.
    m_Scale = span != 0.0f ? m_CentreX / span : 1.0f;
}

void CIplFisheyeMaps::MapPoint(int32_t x, int32_t y, float* sx, float* sy) {
    const float dx = static_cast<float>(x) - m_CentreX, dy = static_cast<float>(y) - m_CentreY;
    const float d2 = dx * dx + dy * dy;
    const float e =
        (m_Curvature >= 1.0f && d2 < m_Curvature) ? -2.0f * std::sqrt(d2 / (m_Curvature - d2)) : 0.0f;
    const float px = static_cast<float>(x) - dx * e, py = static_cast<float>(y) - dy * e;
    *sx = m_CentreX + (px - m_CentreX) * m_Scale;
    *sy = m_CentreY + (py - m_CentreY) * m_Scale;
}

void CIplInvovMaps::Prepare() {
    m_RowStride = (m_Width * 3 + 3) & ~3;
    // Any other parameter keeps the settings already in force.
    if (m_Parameter == 0) {
        m_Scale = 0.6f;
        m_Threshold = 25.0f;
        m_GridX = m_GridY = 1;
    } else if (m_Parameter == 1) {
        m_Scale = 1.0f;
        m_Threshold = 3.0f;
        m_GridX = m_GridY = 5;
    }
}

float CIplInvovMaps::Brightness(int32_t x, int32_t y) const {
    const uint8_t* p = m_Source + static_cast<int64_t>(m_RowStride) * y + 3 * static_cast<int64_t>(x);
    const float b = static_cast<float>(p[0] + p[1] + p[2]) * 0.33333334f;
    // Brightness below the threshold counts as black, so faint noise in dark areas makes no
    // gradient.
    return b < m_Threshold ? 0.0f : b;
}

void CIplInvovMaps::MapPoint(int32_t x, int32_t y, float* sx, float* sy) {
    *sx = static_cast<float>(x);
    *sy = static_cast<float>(y);
    if (x == 0 || y == 0 || !m_Source)
        return;
    // With the water settings, 100 beside 90 gives gx = 10 and moves the source 10 pixels; a
    // difference of 3 or less moves nothing.
    const float here = Brightness(x, y);
    const float gx = here - Brightness(x - 1, y), gy = here - Brightness(x, y - 1);
    if (std::fabs(gx) > m_Threshold)
        *sx = std::clamp(gx * m_Scale + static_cast<float>(x), 0.0f, static_cast<float>(m_Width - 1));
    if (std::fabs(gy) > m_Threshold)
        *sy = std::clamp(gy * m_Scale + static_cast<float>(y), 0.0f, static_cast<float>(m_Height - 1));
}

CIplPlaneProjection::CIplPlaneProjection() {
    m_Parameter = 160;
    m_GridX = 10;
    m_GridY = 2;
    // Clamping would turn the -1 that marks points outside the plane into a valid 0.
    m_Clamp = 0;
}

void CIplPlaneProjection::Prepare() {
    m_WidthF = static_cast<float>(m_Width);
    // The factor is 1/240: parameter 160 puts the horizon at two thirds of the height.
    m_Horizon = static_cast<float>(m_Height) * static_cast<float>(m_Parameter) * 0.004166667f;
    // Keeps the middle of the width in place whatever the stretch.
    m_Offset = m_WidthF * (m_Stretch - 1.0f) * 0.5f;
}

void CIplPlaneProjection::MapPoint(int32_t x, int32_t y, float* sx, float* sy) {
    const float fy = static_cast<float>(y);
    // Stopping 4 rows short of the horizon keeps the divisor below above 4, so the source
    // positions stay bounded.
    if (fy >= m_Horizon - 4.0f) {
        *sx = *sy = -1.0f;
        return;
    }
    *sx = (m_Horizon * (static_cast<float>(x) * m_Stretch - m_Offset) * 2.0f - fy * m_WidthF) /
          ((m_Horizon - fy) * 2.0f);
    *sy = fy * m_Depth / (m_Horizon - fy);
}
