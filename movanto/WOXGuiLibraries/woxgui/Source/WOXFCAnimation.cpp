#include "WOXGUIAnimationEffects.h"

#include <imaging/RuviIpl.h>

void CFCAnimation::ComputeEffect() {
    if (!m_pSource || !m_pEffect || m_pSource->nChannels != 3) {
        EffectFromSnapshot();
        return;
    }
    for (int y = 0; y < m_nHeight; ++y) {
        const uint8_t* in = SourcePixels() + static_cast<size_t>(y) * m_pSource->widthStep;
        uint8_t* out = EffectPixels() + static_cast<size_t>(y) * m_pEffect->widthStep;
        for (int x = 0; x < m_nWidth; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[0];
            out[2] = in[1];
        }
    }
}
