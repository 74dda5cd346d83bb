// The capture engine object of the TV and video recorder: it opens one capture device with the
// controller that fits it, keeps the device's settings (section "VCR"), routes the inputs, runs
// the preview and records time-stamped takes into its take list. The TV recorder embeds it; the
// capture dialog does the same jobs with its own code. GUI thread only; the audio levels alone
// arrive from the sound thread (one 32-bit value each).
#pragma once

#include "capture/CaptureBase.h"
#include "capture/RecordItem.h"
#include "core/UserInterfaceCallback.h"

#include <windows.h>
#include <afx.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class CDirectShowController;
struct IWOXChannelStore;

// The capture settings of a device: a file layout (the channel store writes these records byte
// for byte), so every field keeps its offset; the bytes the table leaves out are kept as read.
#pragma pack(push, 4)
struct TSettings {
    uint8_t unused0[4];
    char videoDriver[260];         // "VideoDriver"
    char audioDriver[260];         // "AudioDriver"
    char deviceDescription[1024];  // "DeviceDescription"
    char tvInputLine[128];         // "TVInputLine"
    int32_t x;                     // "X"
    int32_t y;                     // "Y"
    uint8_t unused1684[4];
    double frameRate;              // "FRAMERATE"
    int32_t quality;               // "QUALITY"
    int32_t timeLimit;             // "TIMELIMIT"
    int32_t flags;                 // "FLAGS"
    uint8_t unused1708[260];
    int32_t antiInterlace;         // "AntiInterLace"
    uint8_t unused1972[36];
};
#pragma pack(pop)
static_assert(sizeof(TSettings) == 2008, "TSettings is a file record of 2008 bytes");
static_assert(offsetof(TSettings, videoDriver) == 4 && offsetof(TSettings, audioDriver) == 264 &&
                  offsetof(TSettings, deviceDescription) == 524 && offsetof(TSettings, tvInputLine) == 1548 &&
                  offsetof(TSettings, x) == 1676 && offsetof(TSettings, y) == 1680 &&
                  offsetof(TSettings, frameRate) == 1688 && offsetof(TSettings, quality) == 1696 &&
                  offsetof(TSettings, timeLimit) == 1700 && offsetof(TSettings, flags) == 1704 &&
                  offsetof(TSettings, antiInterlace) == 1968,
              "TSettings' fields stand at their file offsets");

// The process-wide settings record shared by every engine and the channel store (GUI thread only).
TSettings& CaptureSettings();

// The name part of path replaced by the local time in the form of string 4230
// ("%d-%m-%Y_%HHeure%M-%S"). A name a project of the program bears (checkProjects) or that a
// file of the folder begins with (checkFiles) is never taken: " (2)", " (3)" ... follow the stamp
// at once. With nameOnly the result is the name and extension alone.
CString MakeCaptureFileName(const char* path, bool checkProjects, bool checkFiles, bool nameOnly = false);
// path when it is not empty, else the configured capture folder; with a final backslash.
CString GetCaptureFolderPath(const char* path);
// The record preset of a list of presets (their types and ids): the last of type 1024 whose id is
// not 45, up to and including the first with id 42; -1 when none.
int FindRecordPreset(const std::vector<uint32_t>& types, const std::vector<uint32_t>& ids);

// Whether a take's inserted pictures are worth the warning: more than one hundredth of its pictures.
bool InsertedFramesWarrantWarning(int64_t inserted, int64_t total);
// The inserted pictures as a rate (pictures per second) at the take's frame rate.
double InsertedFramesRate(int64_t inserted, int64_t total, double frameRate);
// The snapshot click of every capture window: the program's "Default\click.wav", then the
// system's, without waiting.
void PlayCaptureClickSound();
// Held while any capture window takes a snapshot: one snapshot at a time in the program.
std::mutex& CaptureSnapshotLock();

class CCaptureEngine : public IWOXUserInterfaceCallback, public CWOXUnknown, public CCaptureFileManager {
public:
    CCaptureEngine();
    ~CCaptureEngine() override;

    // IUnknown: the engine answers no interface.
    STDMETHODIMP QueryInterface(REFIID, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWOXUnknown::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWOXUnknown::Release(); }
    // IWOXUserInterfaceCallback: only the audio levels (code 1019) are taken.
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetProgress(int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP CloseProgress() override { return E_NOTIMPL; }
    STDMETHODIMP CloseUI() override { return E_NOTIMPL; }
    STDMETHODIMP CheckContinue() override { return E_NOTIMPL; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetMode(uint32_t code, void* data, int32_t size) override;

    HRESULT SetAudioLevels(int32_t left, int32_t right);
    HRESULT FillDeviceList(HWND window, BOOL skinned, BOOL audio);
    // Opens the device the "VideoDriver" setting names; reportFailure shows the device error.
    HRESULT OpenDevice(BOOL reportFailure);
    HRESULT CreateController(const char* deviceName);
    void ReleaseController();
    HRESULT CloseCaptureDevice();
    HRESULT StartPreview(DWORD mode);
    HRESULT StopCapture();
    int CanRecord();
    int IsPreviewRunning();
    // Flag 0x100 records with the record preset.
    HRESULT StartRecording(DWORD flags);
    HRESULT StopRecording() { return StopRecordingEx(TRUE); }
    HRESULT StopRecordingEx(BOOL restartPreview);
    // Ends the recording and deletes what it wrote (the take's file, its lettered files, its wave
    // and peak files); the take leaves the list; the preview starts again.
    HRESULT DiscardRecording();
    // The owner's switch of the warning about inserted pictures at the end of a take.
    void SuppressInsertedFramesWarning(bool on) { m_suppressInsertedWarning = on; }
    int SelectRecordPreset();
    int SwitchPreset(int preset);
    void EnterRecordPreset();
    void LeaveRecordPreset();
    // The next or current capture file name with the controller's extension, and its wave name.
    void BuildCaptureFileName(CString* out, CString* outAudio);
    CString CurrentFileName() const { return m_fileName; }
    void SetCurrentFileName(const char* name) { m_fileName = name ? name : ""; }

    // Settings of the section ("" = the engine's "VCR").
    void LoadSettings(const char* section);
    void SaveSettings(const char* section);
    void LoadTunerSettings(const char* section);
    void SaveTunerSettings(const char* section);
    void ApplyDeviceSettings(const TSettings* record, const char* section);

    // Inputs and tuner.
    int SelectCompositeInput(int pin);
    int SelectSVideoInput(int pin);
    int SelectTunerInput();
    long GetTunerChannel();
    int CountCompositeInputs();
    int CountSVideoInputs();
    int TunerChannelUp();
    int TunerChannelDown();
    CString GetInputDescription();
    BOOL HasTuner();
    int IsAnalogCapture(BOOL* hasTvTuner);
    BOOL GetTunerCountryName(char* out);
    // The mute state asked is the state set.
    int SetMute(int state);
    int MuteState() const { return m_muteState; }
    CString GetCaptureInfoText();
    // The preview's next picture as a JPEG take named by the time (the path's name is replaced);
    // E_FAIL and message 3521 when no picture came.
    HRESULT TakeSnapshot(const char* path);
    // The program's click ("Default\click.wav"), then the system's, without waiting.
    void PlayClickSound() { PlayCaptureClickSound(); }

    CDirectShowController* Controller() const { return m_controller; }
    IWOXChannelStore* ChannelStore() const { return m_store; }
    const char* Section() const { return m_section; }
    bool IsRecording() const { return m_recording; }
    int RecordPreset() const { return m_recordPreset; }
    int CurrentPreset() const { return m_currentPreset; }
    int VideoInput() const { return m_videoInput; }
    int AudioInput() const { return m_audioInput; }
    int PlayVolume() const { return m_playVolume; }
    int RecordVolume() const { return m_recordVolume; }
    int32_t LeftLevel() const { return m_left.load(std::memory_order_relaxed); }
    int32_t RightLevel() const { return m_right.load(std::memory_order_relaxed); }
    RecordItem* CurrentRecordItem() const { return m_recordItem; }
    void SetVideoWindow(HWND window, const RECT& rect) {
        m_videoWindow = window;
        m_videoRect = rect;
    }

private:
    CString m_fileName;
    std::atomic<int32_t> m_left{0}, m_right{0}; // written by the sound thread, read by the GUI
    char m_section[256] = "VCR";
    CDirectShowController* m_controller = nullptr;
    int32_t m_quality = 0;
    int64_t m_freeBytes = 0;
    bool m_recording = false;
    bool m_previewRunning = false;
    HWND m_videoWindow = nullptr;
    RECT m_videoRect = {};
    RecordItem* m_recordItem = nullptr;
    RecordItem* m_currentTake = nullptr;
    int m_recordPreset = -1;
    int m_rememberedPreset = -1;
    int m_currentPreset = -1;
    int16_t m_videoInput = 1;
    int16_t m_audioInput = 4096;
    uint8_t m_manualSoundMix = 0;
    uint8_t m_playVolume = 255;
    int m_muteState = 0;
    uint8_t m_recordVolume = 50;
    int32_t m_jitterCorrection = 3;
    bool m_takeWasPrepared = false;
    bool m_suppressInsertedWarning = false;
    DWORD m_recordFlags = 0;
    IWOXChannelStore* m_store = nullptr;
};
