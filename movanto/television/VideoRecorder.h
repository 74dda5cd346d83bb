// The TV recorder: the window that takes the video monitor's place while it is open (it is the
// program's video monitor object then) and is itself the capture engine of its device. It opens
// the device the settings name ("VideoDriver" of the capture section), switches between its
// record modes, records normally or as timeshift, and runs the timer recordings of the
// programme guide's list on its 300 ms timer: a take is started 8 s (a tuner) or 2 s early and
// stopped at the first tick after its end; a full disk and six hours stop a recording. At most
// one recorder exists. Everything runs on the GUI thread; the recorder lock guards the capture
// start and stop against the engine's capture threads and is held only around those hand-overs.
#pragma once

#include "capture/CaptureEngine.h"
#include "dialogs/RemoteControlDialog.h"
#include "preview/VideoMonitor.h"
#include "television/RecorderRules.h"
#include "television/RecorderSettingsKeeper.h"
#include "television/RecorderBarRules.h"
#include "television/RecorderStatusBar.h"

#include <cstdint>
#include <memory>
#include <mutex>

#define IDD_VIDEO_RECORDER 4154
#define ID_VIDEO_RECORDER_TOGGLE 34377
#define ID_MONITOR_OPEN_RECORDER 1099
// The bar's area below the picture (the controls container's place).
#define IDC_RECORDER_BAR_AREA 7341
// The window buttons in the band above the picture.
#define IDC_RECORDER_MINIMISE 4855
#define IDC_RECORDER_MAXIMISE 4856
#define IDC_RECORDER_RESTORE 4857
#define IDC_RECORDER_FULL_SCREEN 4951
#define IDC_RECORDER_CLOSE 6618
#define IDC_RECORDER_HELP 7221
#define IDC_RECORDER_TITLE 5831
// The recorder's timers.
constexpr UINT kRecorderTunerWaitTimer = 2050, kRecorderTimeshiftStopTimer = 2063,
               kRecorderSupervisionTimer = 34394;
// A capture-graph event reached the recorder.
#define WM_RECORDER_GRAPH_EVENT 1601
// A close asked for (the window's close, Escape): run from the message loop, where nothing of the
// recorder's own handlers is still running when it is deleted.
#define WM_RECORDER_CLOSE_REQUEST (WM_APP + 0x152)
// Show the page whose command (6611 to 6616) is in wParam.
#define WM_RECORDER_SHOW_PAGE 2073

class CVCRControlsContainer;
class CVideoRecorderBottomBar;

struct struct_ExtendedRecordList;

class CRecorder : public CRemoteControlDialog<CGraphics>, public CCaptureEngine {
    DECLARE_DYNAMIC(CRecorder)
public:
    CRecorder();
    ~CRecorder() override;

    static void RegisterRecorderTemplate();

    // Record modes.
    void SetRecordMode(int32_t mode, int32_t keepPreview, int32_t rebuildNavigation, int32_t refresh);
    void StartPreviewMode(int32_t keepRunning);
    int32_t RecordMode() const;
    // A DVB receiver or a controller of a digital tuner kind (the lead is 8 s then).
    bool IsDigitalSource();
    bool IsLiveMode() const { return IsLiveRecorderMode(RecordMode()); }

    // Capture start and stop.
    void StartCapture(int32_t timeshift);
    int StopCapture(int32_t immediate);
    void FinishCapture();
    int HasEnoughRecordedData();
    bool IsCaptureRunning() { return CCaptureEngine::IsRecording(); }

    // Timer recordings.
    int PrepareNextTimerRecording();
    void RemoveCurrentTimerRecording();
    void FreeTimerTake();
    void SupervisionTick();
    bool HasTimerTake() const { return m_timerTake != nullptr; }
    const TimerTakeTimes* TimerTake() const { return m_timerTake ? &m_timerTake->times : nullptr; }

    // The timer loop's recording progress (every tick of 34394 while a capture runs).
    void RecordingProgress();
    // Seconds recorded so far (0 without a capture).
    int64_t RecordingSeconds();

    // Closing: 0 when the user keeps the recorder open.
    int Shutdown();
    void RequestClose();
    // Posts the close to the recorder's own queue (once while one waits).
    void PostCloseRequest();

    // What the last recording wrote (its first file), empty before one.
    const CString& LastRecordingFile() const { return m_lastRecordingFile; }
    const CString& StatusText() const { return m_statusText; }
    // The shuttle's rate in the status bar's right zone ("%2.0f X"; empty for 0); 0 without bar.
    int ShowPlaybackRate(double rate);
    // The close runs: further close requests of the window are ignored.
    void MarkClosing() { m_bClosing = true; }

    // Geometry: the video rectangle inside the frame and the bar's band, in client coordinates of
    // rect (the client rectangle when null); window rectangles to video rectangles and back.
    void GetVideoRect(RECT* out, const RECT* rect) const override;
    void WindowRectToVideoRect(RECT* rect) const override;
    void VideoRectToWindowRect(RECT* rect) const override;
    // Resizes the window so that the video gets the size, its top-left corner kept.
    BOOL ResizeToVideoSize(SIZE size);
    // Places and sizes the window from the remembered placement (at least the minimum size, on a
    // monitor) and remembers where it stands.
    void ApplyWindowPlacement();
    // The least window size of the TV standard.
    SIZE MinimumTrackSize() const;
    // Full screen on the monitor that holds the window, and back to the maximised or the
    // remembered placement.
    void SetFullScreen(bool on) override;
    // Maximised on its monitor; back at the remembered placement.
    void Maximise();
    void Restore();
    bool IsMaximised() const;
    // The right-button menu at a point of the client area.
    void ShowContextMenu(POINT client);

    // The remote control's map: the TV page's fixed links over the recorder's corner buttons and
    // its bar (the controls' own geometry without a bar).
    void RebuildNavigationMap();

    // ---- What the bottom bar asks and drives ----
    void SetBottomBar(CVideoRecorderBottomBar* bar);
    CVideoRecorderBottomBar* BottomBar() const { return m_bottomBar; }
    CVCRControlsContainer* ControlsContainer() const { return m_container.get(); }
    // The page of the controls container (6611 TV; the others wait for their bars).
    void ShowPage(int page);
    BottomBarState BottomBarStateNow();
    // The engine has no volume operation: volume and mute are offered only where one exists.
    bool IsVolumeControlAvailable() const { return false; }
    bool IsTimeshiftPossible();
    bool IsRadioChannelCurrent();
    bool IsWaitingForTuner() const { return m_bWaitingForTuner; }
    bool IsTimeshiftStopPending() const { return m_bTimeshiftStopPending; }
    bool RunsAsRecorder() const;
    bool IsDirectToDisc() const;
    void SetDirectToDisc(bool on);
    // The status bar shown or hidden ("VidRecFlags" bit 0x80 follows).
    void ToggleInfoBar();
    bool IsInfoBarShown() const;
    // A text of the status bar (zone, flags of CVCRStatusBarCtrl::SetText).
    void ShowBarStatusText(const char* text, int zone, int flags);
    // The bar's record (false) and timeshift (true) buttons.
    void BarRecord(bool timeshift);
    // A recording stops when one runs, else starts (normal or timeshift).
    void ToggleRecording(bool timeshift);
    // The fast-record menu (34382 to 34388).
    void SetFastRecord(UINT command);
    bool IsFastRecordChecked(UINT command) const;
    const CString& CurrentProgramText() const { return m_strCurrentProgram; }
    // The next (or previous) channel of the device's order, wrapping around.
    void StepChannel(bool next);
    // The n-th channel (1..9) of the order.
    void SelectChannelNumber(int n);
    void OpenChannelList();
    void OpenTimerList();
    // The current channel's name, "..." without one.
    CString CurrentChannelName();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Remote-control keys go to the bar first.
    void OnRemoteControlCommand(int32_t command, int32_t phase) override;
    // The bar's own keys (Space, the page keys, Home, I, M, R, T) reach the bar from anywhere in
    // the recorder.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void UpdateCaption() override;

private:
    struct PreparedTake {
        TimerTakeTimes times;
        CString file;
        int32_t channelKey = -1;
        CString videoDriver, audioDriver;
        bool timeshift = false;
    };
    void OnRecorderTimer(UINT id);
    void ShowStatus(const char* text);
    void RefreshControls();
    bool EnsureDevice();
    void StartTimerCapture();
    void CountMinutesOfMode(int32_t oldMode, int32_t newMode);
    bool CaptureOnSystemDrive() const;
    int BarAreaHeight() const;
    void LayoutRecorderControls();
    void PaintRecorderFrame();
    void RememberPlacement();
    void UpdateCaptionButtons(bool show);
    bool RunMenuCommand(UINT id);

    CRecorderOriginalSettingsKeeper m_SavedSettings;
    std::recursive_mutex m_Lock;
    std::unique_ptr<PreparedTake> m_timerTake;
    int64_t m_ModeStartTime = 0;
    DWORD m_dwCaptureStartTick = 0;
    DWORD m_dwStopRequestTick = 0;
    int32_t m_nFastRecordMinutes = 0;
    bool m_bStartFailed = false;
    bool m_bTimeshiftStopPending = false;
    bool m_bTimeshiftFailed = false;
    bool m_bDiskNoticeShown = false;
    bool m_bTakeWasTimer = false;
    bool m_bClosing = false;
    bool m_bClosePosted = false;
    bool m_bTrackPlacement = false;
    bool m_bWaitingForTuner = false;
    bool m_bRecordCurrentProgram = false;
    CString m_strCurrentProgram;
    CString m_lastRecordingFile;
    CString m_statusText;
    std::unique_ptr<CVCRStatusBarCtrl> m_statusBar;
    std::unique_ptr<CVCRControlsContainer> m_container;
    CVideoRecorderBottomBar* m_bottomBar = nullptr; // the container's
};

// The recorder the program's video monitor is, or null.
CRecorder* GetActiveRecorderObject();
bool IsRecorderObjectActive();
// Opens the recorder in the video monitor's place (nothing when one is open).
void OpenRecorder();
// Closes it; closeProgram asks the main frame to close the program afterwards.
void CloseRecorder(int closeProgram);
// The start switches "-rec"/"-mc": the program runs as recorder (its close ends the program);
// the recorder opens as soon as the start has ended and the layout has made the video monitor.
void SetRecorderStartMode(bool on);

// A status text of the program in the open recorder's status bar (a temporary text); false
// without recorder or status bar.
bool ShowRecorderStatusText(const char* text);

// Connects the recorder to the program: the main frame's toggle 34377, the video monitor's
// recorder button, the active-recorder queries of the lower layers and the due timer recordings.
void RegisterVideoRecorder();
