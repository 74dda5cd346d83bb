// The recorder's bottom bar on the "TV" page (template 6964): the strip under the picture with
// which a person records, starts timeshift, switches Direct-To-Disc, changes channel, opens the
// timer list, shows or hides the status bar and leaves the recorder; in playback and timeshift
// the transport (|<<, <<, Stop, Play, >>) with its slider and time display. It keeps almost no
// state: UpdateControls redraws it from the recorder (BottomBarControls). Presses, the shuttle and
// skips are CRecorderBarTransport's; the bar is its host. Its tool tips are temporary texts of
// the recorder's status bar. GUI thread only.
#pragma once

#include "WOXRuviBeautyDialog.h"
#include "television/RecorderBarRules.h"
#include "television/RecorderBarTransport.h"

#include <memory>
#include <string>

#define IDD_RECORDER_BOTTOM_BAR 6964

class CRecorder;
class CWOX_PeakMeterCtrl;

class CVideoRecorderBottomBar : public CWOXRuvi_BeautyDialog, private IBarTransportHost {
public:
    CVideoRecorderBottomBar();
    ~CVideoRecorderBottomBar() override;
    static void RegisterTemplate();

    void UpdateControls();
    // The controls shown, enabled and focused as the state says (UpdateControls without the
    // recorder's navigation map).
    void ApplyControls(const BottomBarState& state);
    // "vcr/CVCRContainerBottomBar_Base.ini" of the skin folder; false when it cannot be loaded.
    bool LoadSkinDescription();

    void SetRecorder(CRecorder* recorder) { m_recorder = recorder; }
    CRecorder* Recorder() const { return m_recorder; }
    void UpdateLevelMeter();
    void ResetLevelMeter();
    void SetChannelName(const char* text);
    void SetSliderPos(int pos) override;
    void UpdateVolumeControls();
    // A key of the bar (also asked by the recorder and its container): true when handled.
    bool HandleBarKey(UINT message, UINT key);
    // A remote-control key (phase -1: released): true when handled.
    bool OnRemoteKey(int32_t key, int32_t phase);
    // The tool tip of a control as the status bar's temporary text; false when it has none.
    bool ShowToolTip(int id);

    bool LoadedSkin() const { return m_skinLoaded; }
    // The pixel rectangle of a control in the bar (for the recorder's navigation and the tests).
    static RECT ControlRect(int id);
    static constexpr int kHeight = 60;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Layout();
    void DrawButton(const DRAWITEMSTRUCT* item);
    void Back();
    void ToggleDirectToDisc();
    void ChangeChannel(bool next);
    void OpenFastRecordMenu();
    void NotAvailable(int id);
    HWND Item(int id) const { return m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr; }

    // IBarTransportHost over the recorder (its arrangements wait for the recorder's playback).
    int32_t Mode() override;
    DWORD Now() override;
    void SetTimer(UINT id, UINT ms) override;
    void KillTimer(UINT id) override;
    bool HasArrangement() override;
    bool IsPlaying() override;
    int64_t PlayPosition() override;
    int64_t StartMarker() override;
    void SetStartMarker(int64_t) override;
    int64_t Length() override;
    int32_t SampleRate() override;
    void StopPlayback(bool) override;
    void RestartPlayback() override;
    void StartLoopPlayback() override;
    void PostResumeTimeshift() override;
    bool TimeshiftStopPending() override;
    bool HasShuttleArrangement() override;
    int64_t ShuttleArrangementLength() override;
    void SetShuttleArrangementStart(int64_t) override;
    void ShuttleEndCurrentMode() override;
    bool ShuttleStart() override;
    void ShuttleStop() override;
    bool ShuttleActive() override;
    int32_t ShuttleMode() override;
    void SetShuttleMode(int32_t) override;
    void ShuttleSetSpeed(double) override;
    double ShuttleSpeed() override;
    double ShuttlePosition() override;
    void ShuttleSetPosition(double) override;
    void ShowRate(double rate) override;
    void ShowShuttleTime(int64_t position) override;
    int Volume() override;
    void SetVolume(int volume) override;
    bool Muted() override;
    void SetMuted(bool muted) override;
    void Refresh() override { UpdateControls(); }

    CRecorder* m_recorder = nullptr;
    CRecorderBarTransport m_transport;
    std::unique_ptr<CWOX_PeakMeterCtrl> m_meter;
    std::string m_channelName = "...";
    int m_toolTipId = 0;
    bool m_skinLoaded = false;
};
