/*
 * Builds a pair of float maps that give, for each destination pixel, the source x and y to sample.
 * Build sets the size and strength, lets Prepare derive its constants from them, has FillGrid
 * compute the mapping at the grid points and lets Interpolate fill the pixels between. A derived
 * class supplies Prepare and Map; the fisheye bends points away from the centre and then scales
 * them so that the top-left corner maps to itself.
 */
#include "WOXEffectMaps.h"

#include <algorithm>
#include <cmath>

void CWOX_IplEffectMaps::Update(int width, int height, int strength) {
    // A Build that fails for lack of memory keeps the old size, so the next call with the new size
    // tries again. Grid steps and clamp flag aren't compared; changing them takes effect at the
    // next Build.
    if (IsDirty() || width != m_nWidth || height != m_nHeight || strength != m_nStrength)
        Build(width, height, strength);
}

namespace {

// A top-down one-channel float image of the size, or null.
IplImage* MakeMap(int width, int height) {
    IplImage* map = iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "G", IPL_DATA_ORDER_PIXEL,
                                         IPL_ORIGIN_TL, IPL_ALIGN_DWORD, width, height);
    // The header exists already, so it has to be released when the pixels can't be allocated.
    if (map && !iplAllocateImageFP(map, 0, 0.0f)) {
        iplDeallocate(map, IPL_IMAGE_ALL);
        return nullptr;
    }
    return map;
}

} // namespace

void CWOX_IplEffectMaps::SetGridSteps(int stepX, int stepY) {
    // A step of 0 would keep the loop in GridLines from ending.
    m_nStepX = std::max(stepX, 1);
    m_nStepY = std::max(stepY, 1);
}

void CWOX_IplEffectMaps::Build(int width, int height, int strength) {
    if (width <= 0 || height <= 0)
        return;
    if (!m_xMap || width != m_nWidth || height != m_nHeight) {
        IplImagePtr x(MakeMap(width, height)), y(MakeMap(width, height));
        // Both maps are made before either member changes, so a failure leaves the old pair and
        // its size matching.
        if (!x || !y)
            return;
        m_xMap = std::move(x);
        m_yMap = std::move(y);
        m_nWidth = width;
        m_nHeight = height;
    }
    m_nStrength = strength;
    // Prepare reads the size and strength, so it must follow their assignment and precede the
    // first Map call.
    Prepare();
    for (IplImage* map : {m_xMap.get(), m_yMap.get()})
        for (int y = 0; y < height; ++y)
            std::fill_n(&IplFloatAt(map, 0, y), width, -1.0f);
    FillGrid();
    if (m_nStepX != 1 || m_nStepY != 1)
        Interpolate();
}

void CWOX_IplEffectMaps::MapClamped(float x, float y, float* sx, float* sy) const {
    // The base Map writes nothing, so these zeros are then the result.
    float mx = 0.0f, my = 0.0f;
    Map(x, y, &mx, &my);
    if (m_bClamp) {
        mx = std::clamp(mx, 0.0f, static_cast<float>(m_nWidth - 1));
        my = std::clamp(my, 0.0f, static_cast<float>(m_nHeight - 1));
    }
    if (sx)
        *sx = mx;
    if (sy)
        *sy = my;
}

namespace {

// 0, step, 2 step, ... below `size`, and the last one.
std::vector<int> GridLines(int size, int step) {
    // Size 25 with step 10 gives 0, 10, 20, 24; size 21 gives 0, 10, 20. The size must be at least
    // 1, or back() would have no element.
    std::vector<int> lines;
    for (int i = 0; i < size; i += step)
        lines.push_back(i);
    if (lines.back() != size - 1)
        lines.push_back(size - 1);
    return lines;
}

} // namespace

void CWOX_IplEffectMaps::FillGrid() {
    const std::vector<int> columns = GridLines(m_nWidth, m_nStepX);
    for (int y : GridLines(m_nHeight, m_nStepY)) {
        for (int x : columns) {
            MapClamped(static_cast<float>(x), static_cast<float>(y), &IplFloatAt(m_xMap.get(), x, y),
                       &IplFloatAt(m_yMap.get(), x, y));
        }
    }
}

void CWOX_IplEffectMaps::Interpolate() {
    const int w = m_nWidth, h = m_nHeight;
    for (int m = 0; m < h; m += m_nStepY) {
        const bool lastBand = m + m_nStepY >= h;
        const int bandHeight = std::min(m_nStepY, h - m);
        const int o = lastBand ? (h - 1) % m_nStepY : m_nStepY;
        for (int i = 0; i < bandHeight; ++i) {
            for (int c = 0; c < w; c += m_nStepX) {
                const bool lastCell = c + m_nStepX >= w;
                const int cellWidth = std::min(m_nStepX, w - c);
                // With width 25 and step 10 the last cell starts at 20, has 5 pixels and spans 4
                // columns to grid column 24. With width 21 it is a single pixel and the span is 0.
                const int span = lastCell ? (w - 1) % m_nStepX : m_nStepX;
                for (IplImage* map : {m_xMap.get(), m_yMap.get()}) {
                    float left = IplFloatAt(map, c, m);
                    float right = IplFloatAt(map, c + span, m);
                    // Row i = 0 is a grid row and uses its own values. Grid points are rewritten
                    // with their own value, up to rounding, so working in place doesn't spoil
                    // later cells.
                    if (i > 0 && o > 0) {
                        const float t = static_cast<float>(i) / static_cast<float>(o);
                        left += t * (IplFloatAt(map, c, m + o) - left);
                        right += t * (IplFloatAt(map, c + span, m + o) - right);
                    }
                    // Pixel k lies k columns from the left grid column and `span` from the right
                    // one, so the last column keeps its own grid value.
                    for (int k = 0; k < cellWidth; ++k) {
                        const float t = span > 0 ? static_cast<float>(k) / static_cast<float>(span) : 0.0f;
                        IplFloatAt(map, c + k, m + i) = left + (right - left) * t;
                    }
                }
            }
        }
    }
}

void CWOX_IplFisheyeMaps::Prepare() {
    // Map uses the scale, so it has to be 1 while the corner is measured below.
    m_fScale = 1.0f;
    m_fCentreX = static_cast<float>(m_nWidth) * 0.5f;
    m_fCentreY = static_cast<float>(m_nHeight) * 0.5f;
    if (m_nStrength != 0) {
        const float s = static_cast<float>(m_nStrength);
        const float w = static_cast<float>(m_nWidth), h = static_cast<float>(m_nHeight);
        // The factor exceeds 1, so every pixel of the picture lies inside this squared radius. A
        // stronger effect brings it closer to the corners; the sign of the strength has no
        // influence.
        m_fR2 = ((w * w + h * h) * 0.25f + 1.0f) * (99.0f / (s * s) + 1.0f);
    } else {
        m_fR2 = 0.0f;
    }
    float sx = 0.0f, sy = 0.0f;
    Map(0.0f, 0.0f, &sx, &sy);
    // For 200 x 100 and strength 10 the corner first lands at x = -201, which gives a scale of
    // about 0.332. A pixel 10 right of the centre then samples only about 3.7 right of it, hence
    // the enlargement.
    if (m_fCentreX - sx != 0.0f)
        m_fScale = m_fCentreX / (m_fCentreX - sx);
}

void CWOX_IplFisheyeMaps::Map(float x, float y, float* sx, float* sy) const {
    const float dx = x - m_fCentreX;
    const float dy = y - m_fCentreY;
    float k = 0.0f;
    if (m_fR2 >= 1.0f) {
        const float f = dx * dx + dy * dy;
        if (f < m_fR2) // outside the lens circle there is no image to bend
            k = -2.0f * std::sqrt(f / (m_fR2 - f));
    }
    const float mx = x - dx * k;
    const float my = y - dy * k;
    if (sx)
        *sx = m_fCentreX + (mx - m_fCentreX) * m_fScale;
    if (sy)
        *sy = m_fCentreY + (my - m_fCentreY) * m_fScale;
}
