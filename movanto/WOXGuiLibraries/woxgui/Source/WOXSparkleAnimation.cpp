#include "WOXGUIAnimationEffects.h"

#include "WOXDIB.h"

#include "core/ProgramPaths.h"

#include <mutex>

namespace {

// The three sparkle pictures, loaded by the first sparkle animation and released by the last.
std::mutex g_sparkleLock;
int g_sparkleUsers = 0;       // GUI thread only
CWOX_DIB* g_sparkles[3] = {}; // GUI thread only

} // namespace

CSparkleAnimation::CSparkleAnimation(int sparkle) : m_nImage(sparkle == 2 || sparkle == 3 ? sparkle : 1) {
    std::lock_guard<std::mutex> lock(g_sparkleLock);
    if (g_sparkleUsers++ > 0)
        return;
    const CString folder = GetProgramFolder();
    for (int i = 0; i < 3; ++i) {
        CString path;
        path.Format("%sPalette/blend%d.jpg", static_cast<const char*>(folder), i + 1);
        auto* picture = new CWOX_DIB();
        if (!picture->LoadFile(path)) { // a picture that fails stays missing
            delete picture;
            picture = nullptr;
        }
        g_sparkles[i] = picture;
    }
}

CSparkleAnimation::~CSparkleAnimation() {
    std::lock_guard<std::mutex> lock(g_sparkleLock);
    if (--g_sparkleUsers > 0)
        return;
    for (CWOX_DIB*& picture : g_sparkles) {
        delete picture;
        picture = nullptr;
    }
}

const CWOX_DIB* CSparkleAnimation::GetSparkleImage() const {
    return g_sparkles[m_nImage - 1];
}

void CSparkleAnimation::ComputeEffect() {
    const CWOX_DIB* picture = GetSparkleImage();
    m_bPlaced = false;
    if (!picture || picture->IsEmpty() || picture->GetBitCount() != 24 || m_nBitsPerPixel != 24 ||
        !OutputPixels())
        return;
    const int w = picture->GetWidth(), h = picture->GetAbsHeight();
    if (w >= m_nWidth || h >= m_nHeight)
        return;
    const float scale = 1.0f / 32767.0f;
    m_nX = static_cast<int>(static_cast<float>(GuiAnimationRandom() * (m_nWidth - w)) * scale);
    m_nY = static_cast<int>(static_cast<float>(GuiAnimationRandom() * (m_nHeight - h)) * scale);
    m_dwPlacementTime = timeGetTime();
    m_bPlaced = true;
}

bool CSparkleAnimation::Apply(int level, DWORD /*elapsed*/) {
    if (!m_bPlaced)
        return true;
    if (timeGetTime() - m_dwPlacementTime > 2 * m_dwDuration) {
        ComputeEffect();
        if (!m_bPlaced)
            return true;
    }
    OutputFromSnapshot();
    int value = level;
    if (level > 128) {
        const CWOX_DIB* picture = GetSparkleImage();
        const int w = picture->GetWidth(), h = picture->GetAbsHeight();
        value = 2 * level - 256;
        const RECT rect{m_nX, m_nY, m_nX + w, m_nY + h};
        m_blend.Blend(OutputPixels(), m_nWidth, m_nHeight, picture->GetBits(), w, h, rect, value);
    }
    return m_bStopping && value < 5;
}
