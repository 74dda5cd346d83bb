#include "WOXGUIAnimationEffects.h"

#include <imaging/RuviIpl.h>

void CContourAnimation::ComputeEffect() {
    EffectFromSnapshot();
    if (m_pEffect)
        iplDilate(m_pEffect, m_pEffect, 1);
}
