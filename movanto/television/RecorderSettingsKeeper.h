// The program-wide video values the TV recorder forces while it is open, kept from before it
// opened and put back when it goes: the television norm's frame size, aspect and rate for new
// movies, the stretched maximised monitor, the readers' render precision 0x20001 and no anti-
// cropping frame. The monitor's maximised state, its optimisation mode and its aspect rule are
// kept and put back unchanged. GUI thread only.
#pragma once

#include <cstdint>

class CRecorderOriginalSettingsKeeper {
public:
    // Saves the values and forces the recorder's (standard: 0 PAL, 1 NTSC).
    explicit CRecorderOriginalSettingsKeeper(int32_t videoStandard);
    // Puts every saved value back.
    virtual ~CRecorderOriginalSettingsKeeper();
    CRecorderOriginalSettingsKeeper(const CRecorderOriginalSettingsKeeper&) = delete;
    CRecorderOriginalSettingsKeeper& operator=(const CRecorderOriginalSettingsKeeper&) = delete;

    int32_t SavedRealtimePrecision() const { return m_nRealtimePrecision; }

private:
    int32_t m_nVideoMonitorMaximized = 0;
    int32_t m_nDDrawStretchForMaximized = 1;
    int32_t m_nVideoOptimizationMode = 0;
    int32_t m_nKeepAspRatioForVideoMonitor = 1;
    int32_t m_nVideoWidth = 0, m_nVideoHeight = 0;
    double m_dAspectRatio = 0.0;
    double m_dFrameRate = 0.0;
    int32_t m_nRealtimePrecision = 0;
    int32_t m_nAntiCroppingShowFrame = 0;
};

// The render precision the recorder's readers use.
constexpr int32_t kRecorderRealtimePrecision = 0x20001;
