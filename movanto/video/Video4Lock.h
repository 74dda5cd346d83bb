// The lock of the built-in video effects that keep shared state (the image library's work image
// and maps, the echo store, the motion state), held for a scope; counted under the unit Video4.
#pragma once

#include "core/GlobalLocks.h"
#include "core/SystemInfo.h"

class CVideoEffectLock {
public:
    explicit CVideoEffectLock(int line) : m_section(GetGlobalCriticalSection(GL_BUILTIN_VIDEO_EFFECTS)) {
        if (m_section)
            EnterCriticalSectionCounted(m_section, "Video4", line);
    }
    ~CVideoEffectLock() {
        if (m_section)
            LeaveCriticalSectionCounted(m_section);
    }
    CVideoEffectLock(const CVideoEffectLock&) = delete;
    CVideoEffectLock& operator=(const CVideoEffectLock&) = delete;

private:
    CRITICAL_SECTION* m_section;
};
