#include "WOXGUIAnimationEffects.h"

#include <imaging/RuviIpl.h>

#include <algorithm>
#include <cstring>

CHLSAnimation::CHLSAnimation(EChannel first, EChannel second, int firstDefault, int secondDefault)
    : m_first(first), m_second(second), m_nFirstDefault(firstDefault), m_nSecondDefault(secondDefault) {
    SetParameters(0, 0);
}

void CHLSAnimation::SetShift(EChannel channel, int value) {
    (channel == HUE ? m_nHue : channel == LIGHTNESS ? m_nLightness : m_nSaturation) = value;
}

void CHLSAnimation::SetParameters(int first, int second) {
    if (first == 0 && second == 0) {
        first = m_nFirstDefault;
        second = m_nSecondDefault;
    }
    m_nHue = m_nLightness = m_nSaturation = 0;
    SetShift(m_first, first);
    SetShift(m_second, second);
}

void CHLSAnimation::ShiftPixel(uint8_t* hls) const {
    // The hue byte holds half degrees, so half the parameter moves it.
    const int hue = (int{hls[0]} + m_nHue / 2) % 180;
    hls[0] = static_cast<uint8_t>(hue < 0 ? hue + 180 : hue);
    hls[1] = static_cast<uint8_t>(std::clamp(int{hls[1]} + m_nLightness, 0, 255));
    hls[2] = static_cast<uint8_t>(std::clamp(int{hls[2]} + m_nSaturation, 0, 255));
}

void CHLSAnimation::ComputeEffect() {
    if (!m_pSource || !m_pEffect || !m_pOutput || m_pSource->nChannels != 3) {
        EffectFromSnapshot();
        return;
    }
    // The output pixels serve as the HLS work picture; every tick writes them anew.
    std::memcpy(m_pOutput->colorModel, "HLS", 4);
    iplRGB2HLS(m_pSource, m_pOutput);
    for (int y = 0; y < m_nHeight; ++y) {
        uint8_t* p = OutputPixels() + static_cast<size_t>(y) * m_pOutput->widthStep;
        for (int x = 0; x < m_nWidth; ++x, p += 3)
            ShiftPixel(p);
    }
    iplHLS2RGB(m_pOutput, m_pEffect);
    std::memcpy(m_pOutput->colorModel, "RGB", 4);
}
