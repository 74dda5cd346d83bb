// The capture dialog "Enregistrement vidéo": the capture devices and their sound, the preview
// inside the dialog, the controller's presets, folder and name of the next take, time limit,
// timed start, record and stop with per-second statistics; each recording becomes a take of the
// dialog's list, which the recording command reads back once the dialog closed.
#pragma once

#include "Formate/ExportInterfaces.h"
#include "capture/CaptureControllerInterface.h"
#include "capture/CaptureDlgRules.h"
#include "capture/RecordItem.h"
#include "core/UserInterfaceCallback.h"

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"

#include <afxwin.h>

#include <atomic>
#include <cstdint>
#include <string>

struct ProjektInfo;
class CDirectShowController;

// The window messages of the capture dialogs.
#define WM_CAPTURE_ENGINE_CODE (WM_USER + 1037)   // wParam 1020: stop the recording
#define WM_CAPTURE_SCREEN_EVENT (WM_USER + 1056)  // the screen-capture panel's notifications
#define WM_CAPTURE_DIALOG_CLOSED (WM_USER + 1057) // posted to the parent when the dialog ends

// Controls of template 2667.
#define IDC_CAPTURE_VIDEO_DEVICE 812
#define IDC_CAPTURE_AUDIO_DEVICE 813
#define IDC_CAPTURE_NAME 1197
#define IDC_CAPTURE_NAME2 954
#define IDC_CAPTURE_FOLDER 1196
#define IDC_CAPTURE_BROWSE 874
#define IDC_CAPTURE_PRESET 1198
#define IDC_CAPTURE_PRESET_TEXT 4393
#define IDC_CAPTURE_INPUT_LABEL 1199
#define IDC_CAPTURE_LIMIT 993
#define IDC_CAPTURE_LIMIT_MINUTES 3987
#define IDC_CAPTURE_LIMIT_UNIT 4525
#define IDC_CAPTURE_TIMED_START 1019
#define IDC_CAPTURE_START_TIME 1020
#define IDC_CAPTURE_STOP 108
#define IDC_CAPTURE_RECORD 1013
#define IDC_CAPTURE_PREVIEW_AREA 32806
#define IDC_CAPTURE_SNAPSHOT 1018
#define IDC_CAPTURE_DURATION 963
#define IDC_CAPTURE_FREE_SPACE 968
#define IDC_CAPTURE_DISK_USE 973
#define IDC_CAPTURE_AUDIO_SIZE 966
#define IDC_CAPTURE_VIDEO_SIZE 967
#define IDC_CAPTURE_FRAMES 965
#define IDC_CAPTURE_CPU 972
#define IDC_CAPTURE_PREVIEW_VIDEO 962
#define IDC_CAPTURE_PREVIEW_AUDIO 956
#define IDC_CAPTURE_RECORD_AUDIO 961
#define IDC_CAPTURE_NORM 2232
#define IDC_CAPTURE_OUTPUT_LABEL 4586
#define IDC_CAPTURE_AUDIO_LABEL 4584
#define IDC_CAPTURE_VIDEO_LABEL 4585
#define IDC_CAPTURE_END_SAMPLE_RATE 1128
#define IDC_CAPTURE_END_FRAME_RATE 1129
#define IDC_CAPTURE_CONFIGURE 4392
#define IDC_CAPTURE_ADVANCED 1016
#define IDC_CAPTURE_MIXER 1017
#define IDC_CAPTURE_EDIT_AFTER 4394
#define IDC_CAPTURE_TUNER 3474
#define IDC_CAPTURE_CHANNEL_UP 3472
#define IDC_CAPTURE_CHANNEL_DOWN 3473
#define IDC_CAPTURE_TITLE 4284

// The interface through which the recording commands drive a capture dialog.
class CCaptureDlgBase {
public:
    virtual ~CCaptureDlgBase() = default;
    virtual void DestroyDialog() = 0;
    virtual void SetTargetProject(ProjektInfo* project) = 0;
    virtual INT_PTR RunModal() = 0;
    virtual int32_t GetModeValue() = 0;
    virtual int32_t GetCurrentTakeFlags() = 0;
    virtual int GetTakeCount() = 0;
    virtual BOOL BurnsAfterRecording() = 0;
    virtual BOOL GetTakeByIndex(int index, RecordItem** out) = 0;
    virtual BOOL IsTakeReady(RecordItem* take) = 0;
    virtual int32_t GetBurnAfterRecording() = 0;
    virtual int32_t GetDirectBurnDiscType() = 0;
};

// The device-related part of the capture settings the dialog keeps between runs.
struct CaptureDialogSettings {
    CString videoDriver, audioDriver, deviceDescription;
    int32_t x = 0, y = 0, quality = 0, timeLimit = 0;
    double frameRate = 0;
    uint32_t flags = 0xFFFF0000u; // "not loaded"
    int32_t videoInput = 2, audioInput = 4097;
    bool Loaded() const { return flags != 0xFFFF0000u; }
};
// Reads and writes the settings of a section ("ANALOGRECORDVIDEO" or "SCREENCAPTURE").
void LoadCaptureDialogSettings(const char* section, CaptureDialogSettings* settings);
void SaveCaptureDialogSettings(const char* section, const CaptureDialogSettings& settings);

// Registers template 2667 once (its controls as the dialog places them).
void RegisterCaptureDialogTemplates();

class CScreenCaptureDlg;

class CCaptureDlg : public CWOXRuvi_BeautyDialog,
                    public CCaptureFileManager,
                    public CCaptureDlgBase,
                    public IWOXUserInterfaceCallback {
public:
    CCaptureDlg(int templateId, CWnd* parent, int32_t modeValue, int optionFlags);
    ~CCaptureDlg() override;

    // CCaptureDlgBase
    void DestroyDialog() override { delete this; }
    void SetTargetProject(ProjektInfo* project) override;
    INT_PTR RunModal() override { return DoModal(); }
    int32_t GetModeValue() override { return m_modeValue; }
    int32_t GetCurrentTakeFlags() override;
    int GetTakeCount() override { return Count(); }
    BOOL BurnsAfterRecording() override { return m_burnAfterRecording ? TRUE : FALSE; }
    BOOL GetTakeByIndex(int index, RecordItem** out) override { return GetTake(index, out); }
    BOOL IsTakeReady(RecordItem* take) override;
    int32_t GetBurnAfterRecording() override { return m_burnAfterRecording; }
    int32_t GetDirectBurnDiscType() override { return 0; }

    // IWOXUserInterfaceCallback: levels (1019) and stop requests (1020) of the controller.
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetProgress(int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP CloseProgress() override { return E_NOTIMPL; }
    STDMETHODIMP CloseUI() override { return E_NOTIMPL; }
    STDMETHODIMP CheckContinue() override { return E_NOTIMPL; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetMode(uint32_t code, void* data, int32_t size) override;

    INT_PTR DoModal() override;
    IWOXCaptureController* Controller() const { return m_controller; }
    bool IsRecording() const { return m_recording; }
    const std::string& CapturePath() const { return m_capturePath; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    HRESULT RestartPreview(bool report);
    void StopPreview();
    void SetRecordingControls(bool recording);
    uint32_t GetTakeFlags() const;
    void FillDeviceCombo(bool audio);
    HRESULT OpenController(IMoniker* moniker);
    void CloseController();
    HRESULT ChangeVideoDevice(bool fromUserChange);
    HRESULT ChangeAudioDevice();
    void FillPresetCombo();
    void SelectCurrentPreset();
    void ShowPresetDescription();
    void OnPresetSelected(bool restart);
    void StartRecording();
    // The record graph of the take built and run (the take's reference is handed over).
    void BeginTake(RecordItem* take);
    void StopRecording();
    // The screen's region panel opened for the take (its reference kept until the start).
    bool OpenScreenPanel(RecordItem* take);
    LRESULT OnScreenPanelCode(WPARAM code, LPARAM data);
    void SendScreenState(bool stopped);
    // The exporter's picture size (settings kind 272) and, when aspect is above 0, its aspect (kind
    // 1040) for a screen take; S_FALSE without an exporter that takes settings, 1 when refused.
    HRESULT SetScreenTakeSize(int32_t width, int32_t height, double aspect);
    // "Instantané !": the preview's next picture as a JPEG take under the next unique name.
    void TakeSnapshot();
    // "Avancé...", "Paramètres tuner", "+" and "-", and the input label beside them.
    void ShowAdvancedSettings();
    void ShowTunerSettings();
    void StepChannel(bool up);
    void UpdateChannelControls();
    void RefreshInputLabel();
    bool SnapshotUsable() const;
    void BrowseCaptureFolder();
    void OnCaptureTimer(UINT_PTR id);
    void OnTimeLimitToggled();
    void SendTimeLimit();
    void OnTimedStartToggled();
    void RefreshNameControls();
    void RefreshFreeSpace();
    void UpdateOutputTypeLabels(const GUID& subtype);
    void StoreSettings();
    void ReleaseDeviceCombo(int comboId);
    int ReadTimeLimitMinutes() const;
    std::string CaptureFolder() const;
    void AdvanceCapturePath();
    bool IsScreenDevice() const;

    int m_templateId;
    int m_optionFlags;
    int32_t m_modeValue;
    IWOXCaptureController* m_controller = nullptr;
    CDirectShowController* m_generic = nullptr; // the controller's generic part, when it has one
    std::string m_capturePath;                  // folder and name of the next capture, no extension
    bool m_recording = false;
    bool m_previewRunning = false;
    bool m_modal = false;
    RecordItem* m_currentTake = nullptr;
    // Stored by the sound's streaming thread (SetMode 1019), read by the level timer.
    std::atomic<int32_t> m_leftLevel{0}, m_rightLevel{0};
    bool m_timeLimitOn = false;
    int m_limitMinutes = 0;
    int m_limitSentCount = 0, m_limitSentValue = 0;
    CaptureTimedStart m_timedStart;
    int32_t m_burnAfterRecording = 0;
    int32_t m_hintCount = 0;
    int64_t m_freeAtStart = 0;
    uint32_t m_recordTick = 0;
    int64_t m_cpuSum = 0;
    int32_t m_cpuCount = 0;
    double m_cpuMax = 0;
    CaptureDialogSettings m_settings;
    ProjektInfo* m_target = nullptr;
    CScreenCaptureDlg* m_screenPanel = nullptr;
};

// The open capture dialog, null when none is open (GUI thread only).
CCaptureDlg* GetOpenCaptureDialog();
// The exporter the open capture dialog's controller records into, one reference added; null
// without dialog, controller or exporter (the JPEG-frame reader of a take still being written).
IUnknown* GetCurrentCaptureExporter();
