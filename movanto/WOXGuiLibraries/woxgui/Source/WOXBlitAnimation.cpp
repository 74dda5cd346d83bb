/*
 * Adjusts the level given to the base animation: mode 0 ends on 255 unless stopping, and modes
 * other than 0 and 1 skip it.
 */
#include "WOXGUIAnimationEffects.h"

#include <algorithm>

void CBlitAnimation::SetParameters(int first, int second) {
    m_nMode = first;
    if (m_nMode > 0)
        m_nPulseMinimum = std::clamp(second, 0, 255);
}

bool CBlitAnimation::Apply(int level, DWORD elapsed) {
    if (m_nMode != 0 && m_nMode != 1)
        return true;
    if (m_nMode == 0 && !m_bStopping && elapsed >= m_dwDuration)
        level = 255;
    return CGUIAnimation::Apply(level, elapsed);
}
