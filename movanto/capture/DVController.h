// The DV camcorder's controller: the device opened through the capture base, its tape transport
// and position (time code and absolute track number), the AV/C track seek, the signal standard,
// the capture statistics and the stop rule of a take, and the transport interface the batch
// recorder drives a take through. The recording dialog's GUI thread owns it; the batch thread
// calls only IWOXDevTransport::SendCommand.
#pragma once

#include "Formate/import/ImportInterfaces.h"
#include "capture/CaptureBase.h"
#include "capture/SubFileWriter.h"

#include <qzexport/StatisticsFilter.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct IAMExtDevice;
struct IAMExtTransport;
struct IAMTimecodeReader;
struct IAMDroppedFrames;
struct IWOXRecordItem;
struct IWOXUserInterfaceCallback;

DEFINE_GUID(IID_IWOXDVController, 0x6CA2C722, 0x7314, 0x490A, 0x97, 0xE5, 0x18, 0xFB, 0x95, 0x8F, 0x94, 0x9D);
DEFINE_GUID(IID_IWOXDevTransport, 0x4CF65642, 0x6F0A, 0x4F52, 0x86, 0x86, 0x37, 0x65, 0x25, 0xE2, 0x50, 0xFF);

// The controller's transport codes (TransportCommand).
#define DV_TRANSPORT_STOP 1
#define DV_TRANSPORT_PLAY 9
#define DV_TRANSPORT_PAUSE 32
#define DV_TRANSPORT_WIND 33
#define DV_TRANSPORT_REWIND 34
#define DV_TRANSPORT_RECORD 35
#define DV_TRANSPORT_RECORD_PAUSE 36
#define DV_TRANSPORT_STEP 37
#define DV_TRANSPORT_STEP_BACK 38

// The record button of the recording dialog, enabled while a tape plays or pauses.
#define DV_RECORD_BUTTON_ID 836
// What a worker thread sends the display window: a transport code, a track to seek.
#define WM_DV_TRANSPORT (WM_USER + 1)
#define WM_DV_SEEK_ATN (WM_USER + 2)
// A graph command of SendCommand (DvSentCommand in lParam) carried out on the display window's
// thread: the window hands it back to the controller's SendCommand there.
#define WM_DV_COMMAND (WM_USER + 4)
struct DvSentCommand {
    int32_t code;
    int32_t* size;
    void* data;
    int32_t value;
    HRESULT result;
};

// The display block of SetDisplayWindow: the window and its rectangle, two reserved values, the
// ATN limiter's value, the receiver of the scene notices of a take (none: null; not held).
struct DvDisplayBlock {
    HWND window;
    RECT rect;
    int32_t reserved[2];
    int32_t atnLimit;
    IDANotifyEvent* sceneReceiver;
};

// A time code of the device.
struct DvTimecode {
    int hours, minutes, seconds, frames;
};

struct IWOXDVController : public IUnknown {
    virtual HRESULT InitDevice(const WOXDeviceOpenRecord* record) = 0;
    virtual HRESULT GetDeviceInfo(int index, WOXVideoDevice* device) = 0;
    virtual HRESULT EnumDevices(int* count, DWORD flags) = 0;
    virtual HRESULT CloseDevice() = 0;
    virtual HRESULT BuildPreview(DWORD flags, HWND window) = 0;
    virtual HRESULT ReleasePreview() = 0;
    virtual HRESULT SetDisplayWindow(const DvDisplayBlock* block) = 0;
    virtual HRESULT StartCapture(IWOXRecordItem* item, IQZBufferCallback* callback, const void* control) = 0;
    virtual HRESULT StopCapture() = 0;
    virtual HRESULT SeekATN(int32_t atn) = 0;
    virtual HRESULT TransportCommand(int32_t code) = 0;
    virtual HRESULT GetATN(int32_t* atn) = 0;
    virtual HRESULT GetTimecode(int32_t* hours, int32_t* minutes, int32_t* seconds, int32_t* frames) = 0;
    virtual HRESULT HandleGraphEvent(int32_t* lost) = 0;
    virtual HRESULT ShowDeviceDialog(HWND window, int32_t kind) = 0;
    virtual HRESULT GetSignalInfo(BYTE* block64) = 0;
    virtual HRESULT GetCaptureStatistics(QzTeeStatistics* statistics, int32_t* dropped) = 0;
    virtual int32_t ShouldStopCapture() = 0;
    virtual int32_t IsIdle() = 0;
    virtual HRESULT Reserved(void*, void*, void*) = 0;
    virtual HRESULT TakeSnapshot(const char* file) = 0;
};

struct IWOXDevTransport : public IUnknown {
    STDMETHOD(QueryCapability)(int32_t code, int32_t value, int32_t* out, int32_t value2) PURE;
    STDMETHOD(GetValue)(int32_t kind, int32_t* size, int32_t* out, int32_t subKind) PURE;
    STDMETHOD(SendCommand)(int32_t code, int32_t* size, void* data, int32_t value) PURE;
};

// The rules of the controller, open for tests.
namespace dvrules {
// The transport mode of a controller code (ED_MODE_*), 0 for a code outside the table.
long TransportModeFor(int32_t code);
// The 8-byte AV/C control command seeking to a track (the blank flag clear).
void MakeAtnSeek(uint32_t atn, uint8_t out[8]);
// The track position a time-code seek sends, or nothing for a time code out of range.
std::optional<uint32_t> TimecodeSeekPosition(const DvTimecode& tc, bool pal);
// A frame word 0xHHMMSSFF in binary-coded decimal as its four numbers.
DvTimecode TimecodeFromBcd(uint32_t word);
// The four numbers in one word (hours in bits 24-31, frames in bits 0-7, plain binary).
uint32_t PackTimecode(const DvTimecode& tc);
// 1 (NTSC) for a DV format of at most 120000 bytes a sample, else 16 (PAL).
int VideoStandardOf(const AM_MEDIA_TYPE* format);
// The take's statistics from its two counting filters: the frames' bytes with 320 (NTSC) or
// 384 (PAL) per frame added, the sound's with one part in 128, the total in the last word.
struct DvStatistics {
    uint32_t words[2];
    uint64_t videoBytes;
    uint64_t frames;
    uint64_t soundBytes;
    uint64_t totalBytes;
};
static_assert(sizeof(DvStatistics) == 40, "the statistics record keeps its 40 bytes");
DvStatistics CombineStatistics(const QzTeeStatistics* video, const QzTeeStatistics* audio, bool ntsc);
// Whether the take must end: the video reached ten times the file limit, or a device in tape
// mode left play and record pause.
bool ShouldStop(uint64_t videoBytes, int64_t maxFileSize, bool tapeMode, bool haveMode, long mode);
// Whether a take goes into split files: a drive that holds no file above 0xFF000000 bytes
// (FAT32), or asked for.
bool UsesSplitFiles(int64_t maxFileSize, bool forced, bool oldCapturing);
} // namespace dvrules

class CDVController : public CCaptureControllerBase,
                      public CWOXUnknown,
                      public IWOXDVController,
                      public IWOXStatus,
                      public IQZNotify,
                      public IWOXDevTransport {
public:
    explicit CDVController(const char* name = nullptr, IUnknown* outer = nullptr);
    ~CDVController() override;

    // IUnknown (one object whichever interface is asked)
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWOXUnknown::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWOXUnknown::Release(); }

    // IWOXDVController
    STDMETHODIMP InitDevice(const WOXDeviceOpenRecord* record) override;
    STDMETHODIMP GetDeviceInfo(int index, WOXVideoDevice* device) override;
    STDMETHODIMP EnumDevices(int* count, DWORD flags) override;
    STDMETHODIMP CloseDevice() override;
    STDMETHODIMP BuildPreview(DWORD flags, HWND window) override;
    STDMETHODIMP ReleasePreview() override;
    STDMETHODIMP SetDisplayWindow(const DvDisplayBlock* block) override;
    STDMETHODIMP StartCapture(IWOXRecordItem* item, IQZBufferCallback* callback,
                              const void* control) override;
    STDMETHODIMP StopCapture() override;
    STDMETHODIMP SeekATN(int32_t atn) override;
    STDMETHODIMP TransportCommand(int32_t code) override;
    STDMETHODIMP GetATN(int32_t* atn) override;
    STDMETHODIMP GetTimecode(int32_t* hours, int32_t* minutes, int32_t* seconds, int32_t* frames) override;
    STDMETHODIMP HandleGraphEvent(int32_t* lost) override;
    STDMETHODIMP ShowDeviceDialog(HWND window, int32_t kind) override;
    STDMETHODIMP GetSignalInfo(BYTE* block64) override;
    STDMETHODIMP GetCaptureStatistics(QzTeeStatistics* statistics, int32_t* dropped) override;
    STDMETHODIMP_(int32_t) ShouldStopCapture() override;
    STDMETHODIMP_(int32_t) IsIdle() override;
    STDMETHODIMP Reserved(void*, void*, void*) override { return S_OK; }
    STDMETHODIMP TakeSnapshot(const char* file) override;

    // IWOXStatus
    STDMETHODIMP GetStatus(void* value, int64_t* size, uint32_t type) override;
    STDMETHODIMP SetStatus(const void* data, int64_t size, uint32_t type) override;
    STDMETHODIMP SetHostInfo(const WOXHostInfo* record) override;

    // IQZNotify: the take's end position was reached.
    STDMETHODIMP Notify() override;

    // IWOXDevTransport
    STDMETHODIMP QueryCapability(int32_t code, int32_t value, int32_t* out, int32_t value2) override;
    STDMETHODIMP GetValue(int32_t kind, int32_t* size, int32_t* out, int32_t subKind) override;
    STDMETHODIMP SendCommand(int32_t code, int32_t* size, void* data, int32_t value) override;

    // The tape position seek by time code (clamped to the device's range, see dvrules).
    HRESULT SeekTimecode(const DvTimecode& tc);
    // Releases a client waiting for the end of a take: the batch is over.
    void FinishBatch();

    // What the recording dialog shows.
    int32_t DeviceType() const { return m_deviceType; }
    bool HasTransport() const { return m_transport != nullptr; }
    int MillisecondsPerFrame() const { return m_msPerFrame; }
    int32_t LastTransportCommand() const { return m_lastCommand; }
    int VideoStandard() const { return m_videoStandard; }

protected:
    // The preview's display: the window and rectangle of the display block.
    HRESULT PushDisplayParameters() override;

    // What StopCapture does, for the controller's own callers.
    HRESULT EndCapture();
    // The capture chain's filters out of the graph (the device stays).
    void RemoveCaptureChain();
    // The split files' multiplexers and writers added and named (their old files deleted); a
    // failure when none could be named.
    HRESULT PrepareSplitFiles();
    // The split files written become the take's; those too small to hold a take are deleted.
    void KeepSplitFiles();
    // A start that failed undone: the chain, the peak file, the take's file entry; hr back.
    HRESULT AbandonCapture(IWOXRecordItem* item, bool peaksOpen, bool fileAdded, HRESULT hr);
    // The picture of a DV splitter's video output decoded into the display mode, through the
    // frame grabber unless flags has bit 2; the decoder at full size with bit 4, else at half.
    HRESULT ConnectPreviewPicture(IBaseFilter* splitter, DWORD flags);
    // The preview's filters out of the graph (the Smart Tee stays for the capture chain).
    void RemovePreviewFilters();
    HRESULT ReadSignalMode();
    HRESULT UpdateCaptureButton(HWND window);
    HRESULT SendAvc(const uint8_t command[8]);
    void ReleaseDeviceInterfaces();
    HWND DisplayWindow() const { return m_display.window; }

private:
    IAMExtDevice* m_device = nullptr;
    IAMExtTransport* m_transport = nullptr;
    IAMTimecodeReader* m_timecodeReader = nullptr;
    IAMDroppedFrames* m_droppedFrames = nullptr;
    IBaseFilter* m_atnLimiter = nullptr;            // "ATN Limiter", a batch take's cut
    IBaseFilter* m_videoStatisticsFilter = nullptr; // "Video Statistics"
    IBaseFilter* m_aviMux = nullptr;                // "Avi Muxer"
    IBaseFilter* m_aviWriter = nullptr;             // "DV AVI FileWriter"
    IBaseFilter* m_smartTee = nullptr;              // "VideoSmartTee"
    IBaseFilter* m_captureSplitter = nullptr;       // "DVSplitter Capture"
    IBaseFilter* m_audioStatisticsFilter = nullptr; // "Audio Statistics"
    IBaseFilter* m_waveWriter = nullptr;            // "WavDest"
    IBaseFilter* m_waveFileWriter = nullptr;        // "WaveFileWriter"
    CSubFileWriter m_peaks;                         // the take's ".H0"
    IBaseFilter* m_previewSplitter = nullptr;       // "DVSplitter Preview"
    IBaseFilter* m_dvDecoder = nullptr;             // "DVVideoCodec"
    IBaseFilter* m_soundRenderer = nullptr;         // "DSoundRender"
    IBaseFilter* m_frameGrabber = nullptr;          // "FrameGrab Filter"
    IBaseFilter* m_rendererInput = nullptr;         // the display mode's input filter
    IUnknown* m_displayMode = nullptr;              // the preview's display mode
    CSnapShot m_snapShot;
    DWORD m_previewFlags = 0; // those of the preview shown, 0 without one
    std::string m_capturePath;
    std::string m_wavePath; // empty when no separate wave file is written
    IWOXCaptureStatistics* m_videoStatistics = nullptr;
    IWOXCaptureStatistics* m_audioStatistics = nullptr;
    IWOXRecordItem* m_recordItem = nullptr;
    IWOXUserInterfaceCallback* m_sink = nullptr; // no reference: the dialog outlives the controller
    DvDisplayBlock m_display{};
    int32_t m_atnLimit = 0;
    int32_t m_deviceType = 4999; // unknown until read
    int32_t m_lastCommand = 0;
    int m_msPerFrame = 40;
    double m_frameRate = 25.0;
    int m_videoStandard = 16;
    int64_t m_maxFileSize = 0;
    bool m_forceSplitFiles = false;
    static constexpr int kSplitCount = 10;
    static constexpr int64_t kSmallestSplitFile = 102400;
    bool m_splitting = false;                 // this capture writes split files
    std::vector<IBaseFilter*> m_splitMuxes;   // "AviDest", one per split file
    std::vector<IBaseFilter*> m_splitWriters; // "FileWriter", one per split file
    std::vector<std::string> m_splitNames;    // their files, until the capture stops
    bool m_fastForward = false;
    bool m_fastReverse = false;
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_capturing{false};
    // Auto-reset: the writer chain may run; the take ended. Manual-reset: nobody is to wait any
    // more (the capture stopped or the batch finished), cleared when a capture starts.
    HANDLE m_resume = nullptr;
    HANDLE m_end = nullptr;
    HANDLE m_released = nullptr;
};
