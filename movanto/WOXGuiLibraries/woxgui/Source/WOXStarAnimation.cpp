/*
 * Draws a turning six-rayed star over the snapshot, its radius following the caller's level, and
 * moves it to a new random spot after twice m_dwDuration; ComputeEffect must run first, since it
 * sets the size, angle and place that Apply uses.
 */
#include "WOXGUIAnimationEffects.h"

#include <cstdlib>

int GuiAnimationRandom() {
    return std::rand() & 0x7FFF;
}

void CStarAnimation::Place() {
    m_dwPlacementTime = timeGetTime();
    const float scale = 1.0f / 32767.0f;
    m_nX = static_cast<int>(static_cast<float>(GuiAnimationRandom() * m_nWidth) * scale);
    m_nY = static_cast<int>(static_cast<float>(GuiAnimationRandom() * m_nHeight) * scale);
}

void CStarAnimation::ComputeEffect() {
    m_nPulseMinimum = 64;
    Place();
    m_nSize = 15;
    m_fAngle = 0.0f;
}

bool CStarAnimation::Apply(int level, DWORD /*elapsed*/) {
    if (timeGetTime() - m_dwPlacementTime > 2 * m_dwDuration)
        Place();
    OutputFromSnapshot();
    if (level > 192) {
        m_fAngle += 0.0942f;
        if (m_fAngle >= 1.0471976f) // a sixth of a turn: six rays look the same again
            m_fAngle -= 1.0471976f;
        // Level 224 with size 15 gives 32 * 15 / 64 = 7; up to level 196 the division gives 0 and
        // no star is drawn.
        const int radius = (level - 192) * m_nSize / 64;
        if (radius > 0 && OutputPixels() && m_nBitsPerPixel == 24)
            m_star.Render(OutputPixels(), m_nWidth, m_nHeight, m_nX, m_nY, radius, 6, m_fAngle, true);
    }
    return m_bStopping && level < 5;
}
