/*
 * Holds the recorder's video settings in force for the lifetime of one object: the constructor
 * copies the global values into members and then overwrites some of them, and the destructor
 * writes the copies back. Because the globals are shared, keepers that overlap must be destroyed
 * in reverse order, or the later one puts back forced values.
 */
#include "television/RecorderSettingsKeeper.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "preview/VideoMonitor.h"
#include "shell/ProgramSettings.h"

CRecorderOriginalSettingsKeeper::CRecorderOriginalSettingsKeeper(int32_t videoStandard) {
    // All copies are taken before the first global is overwritten; a value read after that would
    // be saved as the recorder's own.
    m_nVideoMonitorMaximized = CAppServices::ReadSettingInt("Video", "VideoMonitorMaximized", 0);
    m_nDDrawStretchForMaximized = MonitorSettings().stretchForMaximized ? 1 : 0;
    m_nVideoOptimizationMode = ProgramValues.pv_VideoOptimizationMode;
    m_nKeepAspRatioForVideoMonitor = VideoSettings.vs_KeepAspRatioForVideoMonitor;
    m_nVideoWidth = SaveSampleBase.ssb_VideoWidth;
    m_nVideoHeight = SaveSampleBase.ssb_VideoHeight;
    m_dAspectRatio = SaveSampleBase.ssb_AspectRatio;
    m_dFrameRate = SaveSampleBase.ssb_FrameRate;
    m_nRealtimePrecision = ProgramValues.pv_RealtimePrecision;
    m_nAntiCroppingShowFrame = SaveSampleBase.ssb_AntiCroppingShowFrame;

    // Any standard other than 1 gets the PAL values.
    const bool ntsc = videoStandard == 1;
    SaveSampleBase.ssb_VideoWidth = 720;
    SaveSampleBase.ssb_VideoHeight = ntsc ? 480 : 576;
    // The aspect is set apart from the frame size, as 720 x 576 alone would give 5:4.
    SaveSampleBase.ssb_AspectRatio = 4.0 / 3.0;
    SaveSampleBase.ssb_FrameRate = ntsc ? 30000.0 / 1001.0 : 25.0;
    ProgramValues.pv_RealtimePrecision = kRecorderRealtimePrecision;
    if (m_nRealtimePrecision != kRecorderRealtimePrecision)
        GlobalLogPrintf(1, "recorder: readers' render precision %X -> %X", m_nRealtimePrecision,
                        kRecorderRealtimePrecision);
    MonitorSettings().stretchForMaximized = true;
    SaveSampleBase.ssb_AntiCroppingShowFrame = 0;
}

CRecorderOriginalSettingsKeeper::~CRecorderOriginalSettingsKeeper() {
    // The stored setting is written only when it changed in the meantime.
    if (CAppServices::ReadSettingInt("Video", "VideoMonitorMaximized", 0) != m_nVideoMonitorMaximized)
        CAppServices::WriteSettingInt("Video", "VideoMonitorMaximized", m_nVideoMonitorMaximized);
    MonitorSettings().stretchForMaximized = m_nDDrawStretchForMaximized != 0;
    // The constructor does not force this value or the next one; putting them back undoes changes
    // made while the recorder was open.
    ProgramValues.pv_VideoOptimizationMode = m_nVideoOptimizationMode;
    VideoSettings.vs_KeepAspRatioForVideoMonitor = m_nKeepAspRatioForVideoMonitor;
    SaveSampleBase.ssb_VideoWidth = m_nVideoWidth;
    SaveSampleBase.ssb_VideoHeight = m_nVideoHeight;
    SaveSampleBase.ssb_AspectRatio = m_dAspectRatio;
    SaveSampleBase.ssb_FrameRate = m_dFrameRate;
    // Compared before the assignment below, so the log still shows the value being replaced.
    if (ProgramValues.pv_RealtimePrecision != m_nRealtimePrecision)
        GlobalLogPrintf(1, "recorder: readers' render precision %X -> %X", ProgramValues.pv_RealtimePrecision,
                        m_nRealtimePrecision);
    ProgramValues.pv_RealtimePrecision = m_nRealtimePrecision;
    SaveSampleBase.ssb_AntiCroppingShowFrame = m_nAntiCroppingShowFrame;
}
