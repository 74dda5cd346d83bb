// The generic capture controller over a filter-graph capture device (webcam, grabber, the test
// pattern, V4L2 nodes) with its sound device: formats listed and searched, presets offered,
// scored, bound to their writers and remembered, the crossbar routed, the device buttons of USB
// grabbers, the recording's files and the per-device sample-rate correction. Its Hauppauge
// WinPVR variant answers two slots itself. Everything here runs on the GUI thread; graph set-up
// and tear-down hold the base's lock.
#pragma once

#include "Formate/ExportInterfaces.h"
#include "capture/CaptureControllerInterface.h"
#include "capture/SubFileWriter.h"

#include <windows.h>
#include <afx.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct IAMStreamConfig;
struct IAMCrossbar;
struct IAMDroppedFrames;
class CJpegVideoExport;
struct IWOXChannelStore;
struct AnalogChannelEntry;
class CChannelPropertyPage_Analog;

// Where the controller's preset keys live: "...\Capture" + "\VCREngine" for the TV recorder,
// else "\ACapture". Set by the factory; GUI thread only.
extern int g_ForRecorder;

// The analogue physical connector types the crossbar routing compares with.
#define PHYSCONN_VIDEO_TUNER 1
#define PHYSCONN_VIDEO_COMPOSITE 2
#define PHYSCONN_VIDEO_SVIDEO 3
#define PHYSCONN_VIDEO_DECODER 12
#define PHYSCONN_AUDIO_TUNER 4096
#define PHYSCONN_AUDIO_LINE 4097
#define PHYSCONN_AUDIO_DECODER 4105

// SetStatusRecord's identifier that keeps the export proxy (and the stored exporter settings) out.
#define CAPTURE_STATUS_NO_EXPORT_PROXY 35190u
#define CAPTURE_FLAG_NO_EXPORT_PROXY 0x2u

// What the controllers ask of the program above them (the capture dialog, the DVB side, the
// hardware encoder controller); an empty entry takes the controller's own answer.
struct CaptureControllerHooks {
    // The desktop's size (the screen-capture device's presets and checks).
    std::function<SIZE()> desktopSize;
    // The requester of the disc-fit check: the text, whether it may adapt; true for the first button.
    std::function<bool(const CString& text, bool adaptable)> askDiscFit;
    // The first-recording notice of the sample-rate correction.
    std::function<void(const CString& text)> showNotice;
    // The MPEG encoder module's exporter (null when it cannot be made).
    std::function<IWOXVideoExport*()> createMpegModule;
    // The folder of the device modules ("RegModule"; the component folder unless set).
    std::function<std::string()> deviceModuleFolder;
    // The capture dialog's window while it is open, and whether it records.
    std::function<HWND(bool* recording)> captureDialog;
    // The DVB controller and the hardware MPEG-2 encoder controller; without them such devices
    // get the generic controller.
    std::function<IWOXCaptureController*()> createBdaController;
    std::function<IWOXCaptureController*()> createMpeg2Controller;
};
// A copy of the table is kept; null empties it.
void SetCaptureControllerHooks(const CaptureControllerHooks* hooks);
const CaptureControllerHooks& CaptureHooks();

class CDirectShowController : public IWOXCaptureController,
                              public CCaptureControllerBase,
                              public CWOXUnknown,
                              public IWOXTuner {
public:
    CDirectShowController(const char* name, IUnknown* outer, HRESULT* result);
    ~CDirectShowController() override;

    // IUnknown (the primary table's three first slots)
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWOXUnknown::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWOXUnknown::Release(); }

    // IWOXStatus
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t reserved) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t reserved) override;
    STDMETHODIMP SetHostInfo(const WOXHostInfo* record) override; // slot 5, the status record

    // The primary table (see CaptureControllerInterface.h for the slots).
    STDMETHODIMP OpenVideoDevice(const WOXDeviceOpenRecord* record) override;
    STDMETHODIMP CloseDevice() override;
    STDMETHODIMP EnumerateDevices(int* count, DWORD flags) override;
    STDMETHODIMP GetDevice(int index, WOXVideoDevice* device) override;
    STDMETHODIMP GetDeviceRecord(BYTE* block64) override;
    STDMETHODIMP ShowDriverDialog(HWND window, int which) override;
    STDMETHODIMP Reserved12(void*) override { return E_NOTIMPL; }
    STDMETHODIMP SetupPreview(DWORD flags) override;
    STDMETHODIMP TearDownPreview() override;
    STDMETHODIMP BuildRecordGraph(IWOXRecordItem* item) override;
    STDMETHODIMP ShowVideoSourceDialog(HWND owner) override;
    STDMETHODIMP ShowSecondCrossbarDialog(HWND owner) override;
    STDMETHODIMP GetVideoStatistics(CaptureProgress* out) override;
    STDMETHODIMP GetAudioStatistics(CaptureProgress* out) override;
    STDMETHODIMP_(int) IsHardwareEncoder() override { return 0; }
    STDMETHODIMP_(void) BuildScreenCapturePresets() override;
    STDMETHODIMP_(int) IsAnalogDevice() override { return 1; }
    STDMETHODIMP_(IAMTVTuner*) GetTvTuner() override;
    STDMETHODIMP SetTunerChannel(long channel) override;
    STDMETHODIMP GetDigitalStreamInfo(int32_t* out) override;
    STDMETHODIMP DvbHook26(intptr_t) override { return E_FAIL; }
    STDMETHODIMP DvbHook27(const void*) override { return S_OK; }
    STDMETHODIMP DvbHook28(const void*) override { return S_OK; }
    STDMETHODIMP SetChannelStore(IUnknown* store) override;
    STDMETHODIMP PrepareChannelScan() override;
    STDMETHODIMP_(void) ResetChannelState() override;
    STDMETHODIMP_(void) DvbHook32(const void*) override {}
    STDMETHODIMP RebuildPresets(int withMpeg) override;
    STDMETHODIMP_(void) BuildDevicePresets(int32_t width, int32_t lines, int32_t num, int32_t den) override;
    STDMETHODIMP GetPresetCount(int* count) override;
    STDMETHODIMP GetPresetName(int index, CString* name) override;
    STDMETHODIMP FindPresetByKey(uint32_t key, int* index) override;
    STDMETHODIMP GetCurrentPreset(int* index) override;
    STDMETHODIMP GetPreviousPreset(int* index) override;
    STDMETHODIMP SelectPresetAndApply(int index) override;
    STDMETHODIMP GetExportSettings(ExporterStreamInfo* info) override;
    STDMETHODIMP CheckPresetSettings() override;
    STDMETHODIMP_(void) SetQuality(int32_t quality) override { m_quality = quality; }
    STDMETHODIMP_(int32_t) GetEstimatedDataRate() override;
    STDMETHODIMP_(int) CountCrossbarInputs(long type) override;
    STDMETHODIMP_(int) SetVideoSource(long type, int number) override;
    STDMETHODIMP_(int) SetAudioSource(long type) override;
    STDMETHODIMP SetAudioDevice(IMoniker* device) override;
    STDMETHODIMP TearDownRecordGraph() override;
    STDMETHODIMP GetSplitFileCount(uint32_t* count) override;
    STDMETHODIMP SelectPreset(int index) override;
    STDMETHODIMP SelectCustomPresetFromExporter() override;
    STDMETHODIMP DvbHook53(void*) override { return S_OK; }
    STDMETHODIMP_(int) IsPreviewRunning() override;
    STDMETHODIMP_(int) IsAudioRendering() override;
    STDMETHODIMP_(int) IsPreviewPinConnected() override;
    STDMETHODIMP_(int) IsFormatSupported(CaptureFormatRequest request) override;
    STDMETHODIMP_(int) HasOwnAudioPin() override;
    STDMETHODIMP_(int) CanRecord() override;
    STDMETHODIMP_(CaptureFormatRecord*) GetCurrentFormat(CaptureFormatRecord* out, int which) override;
    STDMETHODIMP ShowPresetSettingsDialog(HWND owner) override;
    STDMETHODIMP GetRecordFileCount(uint32_t* count) override;
    STDMETHODIMP_(int64_t) GetRecordedFrameCount() override;
    STDMETHODIMP GetRecordSubtype(GUID* subtype) override;
    STDMETHODIMP SetVideoStandard(long standard) override;
    STDMETHODIMP_(void) AdjustVideoStart() override;
    STDMETHODIMP UpdateRendererOffset() override;
    STDMETHODIMP_(int) CheckDiscFit(double seconds, int silent) override;
    STDMETHODIMP ImportChannelArchive(const char* path) override;
    STDMETHODIMP ExportChannelArchive(const char* path) override;
    STDMETHODIMP_(int) DvbHook71(CString) override { return 0; }
    STDMETHODIMP_(int) DvbHook72(CString) override { return 0; }
    STDMETHODIMP_(void) DvbHook73(intptr_t) override {}
    STDMETHODIMP_(void) DvbHook74(intptr_t) override {}
    STDMETHODIMP_(void) DvbHook75(intptr_t) override {}
    STDMETHODIMP_(void) DvbHook76(intptr_t) override {}
    STDMETHODIMP SetCaptureFormat(const CaptureFormatRecord* record) override;
    STDMETHODIMP ApplyCurrentPreset() override;
    STDMETHODIMP ApplyPresetToExporter() override;
    STDMETHODIMP_(int) IsFormatSupportedByRange(CaptureFormatRequest request) override;
    STDMETHODIMP_(int) GetPreferredSubtypes(std::vector<GUID>* list) override;
    STDMETHODIMP_(int) IsFormatSupportedByList(CaptureFormatRequest request) override;
    STDMETHODIMP_(int) TrySubtype(REFGUID subtype) override;
    STDMETHODIMP Reserved84(intptr_t, intptr_t, intptr_t, intptr_t) override { return S_OK; }
    STDMETHODIMP BuildAudioPreview() override;
    STDMETHODIMP_(int) AddMpegPreset(uint32_t key, uint32_t nameId, IUnknown* module, int tryAll) override;
    STDMETHODIMP_(void)
    AddPreset(uint32_t kind, uint32_t key, int32_t width, int32_t height, double rate, int32_t sampleRate,
              uint32_t nameId) override;
    STDMETHODIMP SavePresetSelection() override;
    STDMETHODIMP LoadPresetSelection(int* index) override;
    STDMETHODIMP_(int) SavePresetExporterSettings() override;
    STDMETHODIMP LoadPresetExporterSettings() override;
    STDMETHODIMP ApplyPreset(CCapturePresetData* preset) override;
    STDMETHODIMP CreateVideoRenderer(IUnknown** renderer, int mode, IGraphBuilder* graph, IPin* source,
                                     const GUID* hint, const RECT* sourceRect, double aspect,
                                     int direct) override;
    STDMETHODIMP GetRendererModes(std::vector<int>* modes) override;
    STDMETHODIMP_(int) BuildCaptureFormatList() override;
    STDMETHODIMP_(int) BuildPreviewFormatList() override;
    STDMETHODIMP ApplyStoredFormat(const CaptureFormatRecord* record) override;
    STDMETHODIMP RemoveFilterStuff() override;
    STDMETHODIMP RemoveRendererChain() override;
    STDMETHODIMP GetCapturePin(IPin** pin) override;
    STDMETHODIMP GetPreviewPin(IPin** pin) override;
    STDMETHODIMP_(int) IsChannelArchiveFile(const char* path) override;

    // IWOXTuner: the channel page's and the channel list's way to the tuner and its search.
    STDMETHODIMP SelectChannelEntry(const ChannelSelection* selection) override;
    STDMETHODIMP ControlChannelScan(const TunerScanCommand* command, int32_t value) override;
    STDMETHODIMP GetTuningState(TunerTuningState* state, int32_t advance) override;
    STDMETHODIMP ShowChannelPage(const ChannelPageRequest* request) override;

    // The analogue tuner (the capture filter's IAMTVTuner upstream).
    HRESULT GetChannelRange(long* first, long* last);
    HRESULT GetTVChannel(long* channel);
    HRESULT GetTunerCountryCode(long* code);
    HRESULT SetTunerCountryCode(long code);
    HRESULT GetTuningSpace(long* space);
    HRESULT SetTuningSpace(long space);
    HRESULT GetTunerInputType(long* type);
    HRESULT SetTunerInputType(long type);
    HRESULT EnsureTunerTvMode();
    HRESULT FineTuneChannel(AnalogChannelEntry* entry, int direction);
    long GetAnalogVideoStandard();
    // The next or previous source: tuner channels min..max, composite, S-Video, round again. 1
    // when a source was chosen, 0 when nothing changed.
    int ChannelUp();
    int ChannelDown();
    // Whether the tuned channel carries a picture (fine-tuned when asked); the found frequency
    // is kept.
    int CheckTuning(bool fineTune);
    // A Grabster AV 350 whose input switch stands on its own (a read of the device registers).
    bool IsInputSwitchOnly();
    int16_t ScanState() const { return m_scanState; }
    long CurrentScanChannel() const { return m_currentChannel; }
    long CurrentFrequency() const { return m_currentFrequency; }
    // Milliseconds the search waits after tuning and between probes (500 and 200); tests shorten them.
    void SetTuningWaits(DWORD afterTuning, DWORD betweenProbes) {
        m_waitAfterTuning = afterTuning;
        m_waitBetweenProbes = betweenProbes;
    }

    // The channels of the device in the channel store and the station list file.
    HRESULT FillDeviceGroupEntry(AnalogChannelEntry* entry);
    HRESULT AddInputChannels();
    HRESULT AddScannedChannel(long channel, long frequency);
    HRESULT RemoveSelectedChannel();
    IWOXChannelStore* ChannelStore() const { return m_store; }
    // The next picture of the preview into a JPEG file (the preview's snapshot branch, set up
    // unless its flags hold 0x40); waits at most timeoutMs. E_FAIL without a branch or a picture.
    HRESULT TakeSnapshot(const char* path, DWORD timeoutMs = 5000);
    bool HasSnapshotBranch() const { return m_frameGrabber != nullptr; }
    // The window whose SetMode receives the sound's peak levels (code 1019) from the streaming
    // thread while a preview or a take runs its sound through the statistics tee (null: none).
    void SetLevelListener(IWOXUserInterfaceCallback* listener);
    // The open channel page (ShowChannelPage), or null.
    CChannelPropertyPage_Analog* ChannelPage() const { return m_channelPage; }
    int InputChannelCount() const { return m_inputChannelCount; }

    // Presets, besides the table.
    int AddPresetIfSupported(int32_t width, int32_t height, double rate, uint32_t key, uint32_t nameId);
    int AddPresetOrFallback(int32_t width, int32_t height, double rate, uint32_t key, uint32_t nameId);
    int FindBestPreset(uint32_t kind, int32_t num, int32_t den, int32_t lines, int32_t width) const {
        return FindBestPresetIn(m_presets, kind, num, den, lines, width);
    }
    int FindSupportedMpegFormat(IUnknown* module, ExporterStreamInfo* out);
    uint32_t GetPresetKindAt(int index) const;
    uint32_t GetPresetKeyAt(int index) const;
    const std::vector<CCapturePresetData>& Presets() const { return m_presets; }
    IWOXVideoExport* Exporter() const { return m_exporter; }

    // The stored settings keys.
    static HRESULT GetCaptureRegistryKey(CString* path);
    static HRESULT GetPresetRegistryKey(CString* path);
    static void AppendPresetKey(const char* keyPath, uint32_t presetKey, CString* out);
    static HRESULT DeleteCaptureRegistryKey();

    // Formats.
    HRESULT GetCaptureSize(RECT* out);
    int ProbeCaptureFormats();
    int ProbePreviewFormats();
    void FreeCaptureFormatList() { m_captureFormats.Clear(); }
    void FreePreviewFormatList() { m_previewFormats.Clear(); }
    const CaptureFormatList& CaptureFormats() const { return m_captureFormats; }
    const CaptureFormatList& PreviewFormats() const { return m_previewFormats; }
    void GetFrameSize(int32_t* width, int32_t* height, double* rate) const;

    // Crossbar.
    long GetCurrentVideoSource();
    long GetCurrentAudioSource(long fallback);

    // Device buttons of USB grabbers.
    void LoadButtonDll();
    void UnloadButtonDll();
    bool ButtonDllLoaded() const { return m_buttonDll != nullptr; }
    void ButtonCallback(uint32_t pressed);
    int LoadRemoteDll();
    void UnloadRemoteDll();
    bool RemoteDllLoaded() const { return m_remoteDll != nullptr; }
    bool PollRemoteRecordButton();
    void SetUsbDeviceKind(uint32_t kind) { m_usbKind = kind; }
    uint32_t UsbDeviceKind() const { return m_usbKind; }

    // The recording's files and the sample-rate correction.
    HRESULT GetRecordFileName(int index, CString* out);
    CString GetOutputFileName() const { return m_outputFile; }
    void SetOutputFileName(const char* name) { m_outputFile = name; }
    HRESULT FinishRecording();
    // The frames the record writer handed to the exporter so far, and what the exporter wrote.
    HRESULT GetRecordProgress(int64_t* position, int64_t* amount);
    void ReadCorrectAudioSampleRateFromINI();
    // After a take: the sound device's rate measured by the statistics tees (flag 1), and kept.
    void CalculateCorrectAudioSampleRateAndVideoFrameRate(uint32_t flags);
    void WriteCorrectAudioSampleRateToINI();
    void WriteCorrection(int32_t audioRunningMs, int32_t videoRunningMs);
    static CString CorrectionSection(const char* device, int32_t rate);
    // The picture header a take's writer is opened with for the capture pin's subtype: planar
    // YV12 and I420 with their own codes and 12 bits, YUY2 with 16, anything else packed 24-bit.
    static BITMAPINFOHEADER RecordPictureHeader(const GUID& subtype, int32_t width, int32_t height);
    double CorrectedAudioRate() const { return m_correctedAudioRate; }
    // The frame rate of the last record graph.
    double RecordFrameRate() const { return m_frameRate; }
    void SetAudioCaptureFacts(const char* deviceName, int32_t sampleRate);
    void MeasureAudioRate(uint32_t samples, uint32_t runningMs);

    // Driver information.
    void ReadDriverInfo(const char* instancePath);
    CString DriverInfo() const { return m_driverInfo; }
    // Which driver dialogs the device offers (1 filter pages, 2 capture pin pages, 4 crossbar,
    // 8 second crossbar upstream, 0x10 tuner), also kept in byte 24 of the device record.
    int GetDriverDialogFlags();
    HRESULT ShowTunerPropertyPages(HWND owner);
    HRESULT AddAudioRenderer();
    // The window and the rectangle of its client area the preview shows in; the next
    // PushDisplayParameters hands them to the preview's display mode.
    void SetPreviewWindow(HWND window, const RECT& rect);
    HRESULT PushDisplayParameters() override;
    int IsGraphRunning();
    bool IsScreenCaptureDevice() const;
    DWORD ControllerFlags() const { return m_flags; }

    // The devices in use: the video device's friendly and display names and its moniker, the
    // sound device's name.
    CString VideoDeviceName() const { return m_videoDeviceName; }
    CString AudioDeviceName() const { return m_audioDeviceName; }
    CString GetDeviceDisplayName() const;
    IMoniker* VideoMoniker() const { return m_moniker; }

    // Delete through the primary table.
    void Destroy() { delete this; }

protected:
    // The preview's picture joined to the display mode's input: directly (with the source's
    // first type the input takes) or through the graph's intelligent connection.
    virtual HRESULT ConnectRendererInput(IGraphBuilder* graph, IPin* source, IPin* in, int direct) {
        return direct ? graph->ConnectDirect(source, in, nullptr) : graph->Connect(source, in);
    }
    // The snapshot branch after the preview's picture: a frame grabber that passes the picture on
    // in place, joined directly or through the graph's intelligent connection; `*pin` becomes its
    // output. With flag 0x40, or when it does not join, no grabber is kept and `*pin` stays.
    void InsertSnapshotBranch(IPin** pin, uint32_t flags, bool direct);
    // The name of a JPEG-frame device preset (the JPEG-frame video names; the snapshot mode has its own).
    virtual uint32_t DevicePresetNameId(uint32_t /*key*/, uint32_t nameId) const { return nameId; }
    void UpdateDeviceDescriptionFromMoniker();
    HRESULT ChooseAudioFormat(IPin* source, const WAVEFORMATEX& desired);
    static int PinOffersMpeg2(IPin* pin);
    HRESULT FindStreamConfig(IPin* pin, IAMStreamConfig** config);
    int BuildFormatList(IPin* pin, CaptureFormatList* list, bool capture);
    int BuildFormatListByTrial(CaptureFormatList* list);
    IAMCrossbar* FindCrossbar();
    IAMCrossbar* FindUpstreamCrossbar();
    HRESULT FindOnCaptureFilter(REFIID iid, void** out, const GUID* secondCategory);
    HRESULT ConfigureProxyExporter(const CCapturePresetData& preset, IWOXVideoExport* exporter);
    void ReleaseExporter();
    CJpegVideoExport* JpegWriter() const;

    std::vector<CCapturePresetData> m_presets;
    int m_currentPreset = -1;
    int m_previousPreset = -1;
    int m_firstRebuildArgument = -1;
    IWOXVideoExport* m_exporter = nullptr;
    IWOXRecordItem* m_recordItem = nullptr;

    CaptureFormatRecord m_currentFormat{};
    WAVEFORMATEX m_audioFormat{};
    CaptureFormatList m_captureFormats;
    CaptureFormatList m_previewFormats;

    IBaseFilter* m_audioFilter = nullptr;
    IPin* m_audioCapturePin = nullptr;
    IPin* m_audioPreviewPin = nullptr;
    IPin* m_audioInputPin = nullptr;
    IBaseFilter* m_audioRenderer = nullptr;
    IBaseFilter* m_videoRenderer = nullptr;
    IBaseFilter* m_dvDecoder = nullptr;
    IBaseFilter* m_videoStatistics = nullptr;
    IBaseFilter* m_recordWriter = nullptr;
    IUnknown* m_videoMode = nullptr; // the display mode of the preview
    HWND m_previewOwner = nullptr;
    RECT m_previewRect{};
    IWOXInviteVideoExport* m_recordControl = nullptr;
    IBaseFilter* m_audioStatistics = nullptr;
    IAMDroppedFrames* m_droppedFrames = nullptr;
    uintptr_t m_audioSource = 0; // moniker, or the reserved handle
    bool m_audioIsWdm = false;
    CString m_videoDeviceName;
    CString m_audioDeviceName;
    CString m_instancePath;
    CString m_driverInfo;
    CString m_recordPath;
    CString m_outputFile;

    int32_t m_nominalAudioRate = 0;
    double m_correctedAudioRate = 0;
    double m_measuredVideoRate = 0;
    double m_frameRate = 0;
    uint32_t m_writerModeFlags = 3;
    bool m_startOffsetMeasured = false;
    int64_t m_insertedFrames = 0;
    DWORD m_firstOffsetCall = 0;
    int32_t m_quality = 0;
    long m_videoStandard = 0;
    IUnknown* m_channelStore = nullptr;
    IWOXChannelStore* m_store = nullptr; // the same store's channel interface
    int16_t m_scanState = 0;
    int16_t m_scanFlags = 0;
    long m_firstChannel = -1;
    long m_lastChannel = -1;
    long m_currentChannel = -1;
    long m_minFrequency = -1;
    long m_maxFrequency = -1;
    long m_frequencyStep = -1;
    long m_previousFrequency = -1;
    long m_currentFrequency = -1;
    long m_nextFrequency = -1;
    long m_probeFrequency = -1;
    DWORD m_waitAfterTuning = 500;
    DWORD m_waitBetweenProbes = 200;
    int m_inputChannelCount = 0;
    CChannelPropertyPage_Analog* m_channelPage = nullptr; // owned
    IBaseFilter* m_frameGrabber = nullptr;
    CSnapShot m_snapShot;
    // The sound's peaks of the statistics tee, handed to the level listener.
    CSubFileWriter m_levels;
    IWOXUserInterfaceCallback* m_levelListener = nullptr;
    void HookLevels();
    void UnhookLevels();
    // A tuner source chosen without a tuner counts as the tuner from then on.
    bool m_tunerSourceWithoutTuner = false;
    uint16_t m_archiveVersion = 1;
    DWORD m_flags = 0;
    uint32_t m_captureOption = 0;
    uint32_t m_usbKind = 0;

    HMODULE m_buttonDll = nullptr;
    CString m_buttonDllPath;
    void(WINAPI* m_buttonHookInstaller)(void(WINAPI*)(uint32_t)) = nullptr;
    void(WINAPI* m_buttonHookUninstaller)() = nullptr;
    void(WINAPI* m_buttonLedOn)() = nullptr;
    void(WINAPI* m_buttonLedOff)() = nullptr;
    HMODULE m_remoteDll = nullptr;
    CString m_remoteDllPath;
    int32_t m_remoteRecordState = 0;
};

// The Hauppauge WinPVR: the generic controller that says it delivers sound itself and takes any
// subtype the driver offers; its picture passes the card's colour converter ("HauppaugeColorConverter",
// the card's driver brings it), and its recording takes the preview pin.
class CHauppaugeWinPVR final : public CDirectShowController {
public:
    CHauppaugeWinPVR(const char* name, IUnknown* outer, HRESULT* result)
        : CDirectShowController(name, outer, result) {}
    STDMETHODIMP_(int) HasOwnAudioPin() override { return 1; }
    STDMETHODIMP_(int) TrySubtype(REFGUID) override { return 1; }
    // Without the colour converter the device does not open (the converter's error, the graph released).
    STDMETHODIMP OpenVideoDevice(const WOXDeviceOpenRecord* record) override;
    STDMETHODIMP BuildRecordGraph(IWOXRecordItem* item) override;
};

// The capture dialog's controller of its snapshot mode: the JPEG-frame presets carry the snapshot
// names ("JPEG : serveur Web vidéo" ... "JPEG : défini par l'utilisateur...").
class CSnapShotController : public CDirectShowController {
public:
    CSnapShotController(const char* name, IUnknown* outer, HRESULT* result)
        : CDirectShowController(name, outer, result) {}

protected:
    uint32_t DevicePresetNameId(uint32_t key, uint32_t nameId) const override {
        return key >= 34 && key <= 45 ? 8218 + (key - 34) : nameId;
    }
};
// A snapshot controller for the device (null only when memory is short).
IWOXCaptureController* CreateSnapshotController();

// The controller that fits the device (null only when memory is short); g_ForRecorder becomes
// forRecorder.
IWOXCaptureController* CreateCaptureController(IMoniker* moniker, int forRecorder);
