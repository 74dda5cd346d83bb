#include "WOXGUIAnimationEffects.h"

#include <imaging/RuviIpl.h>

bool CFisheyeAnimation::Apply(int level, DWORD elapsed) {
    if (!m_bStopping && elapsed >= m_dwDuration) // no pulse: the lens stays once it is there
        level = 255;
    return CGUIAnimation::Apply(level, elapsed);
}

void CFisheyeAnimation::ComputeEffect() {
    // Pixels whose lens source lies outside the picture keep the snapshot.
    EffectFromSnapshot();
    if (!m_pSource || !m_pEffect || m_pSource->nChannels != 3)
        return;
    m_maps.Update(m_nWidth, m_nHeight, 2);
    if (m_maps.GetXMap() && m_maps.GetYMap() && m_maps.GetWidth() == m_nWidth &&
        m_maps.GetHeight() == m_nHeight)
        iplRemap(m_pSource, m_maps.GetXMap(), m_maps.GetYMap(), m_pEffect, IPL_INTER_NN);
}
