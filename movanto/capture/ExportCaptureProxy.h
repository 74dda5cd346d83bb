// The capture-to-export proxy: a capture run's record graph writes into it as into an exporter.
// The configuring calls go on to the real exporter; the two write calls copy frames and sound
// into queues of buffers allocated at the start and return at once, and a worker thread pairs
// each video frame with the sound of the same frame number and writes both to the exporter in
// order. The worker sleeps only while nothing is queued: a buffer it has written goes back to
// the head of the free list at once, so the next write finds it still in the caches. With the capture timer
// the proxy drops, doubles or renumbers frames so that the picture keeps in step with the sound, and cuts the
// sound into buffers of exactly one frame.
//
// Threads: the capture threads (video and audio may differ) call the writes, the worker alone
// calls the exporter's writes, the GUI thread starts and ends a run. The video lock is taken
// before the audio lock; each buffer has its own lock while it is filled or exported. State,
// flags and statistics are atomic. Stopping the worker is cooperative and bounded: a worker that
// does not end in time leaves the proxy unusable (its calls fail) until it has ended.
//
// Export modules take packed 24-bit pictures; a capture pin gives YV12, I420 or YUY2. Such a run
// announces RGB24 to the exporter, and the worker turns each picture into it (libswscale) just
// before its write: the capture threads keep copying the picture as it came.
#pragma once

#include "Formate/ExportInterfaces.h"
#include "capture/CaptureTimer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The proxy's state while it cannot be used: its worker did not end when told.
namespace dshow {
class CPictureToRgb24;
}

constexpr HRESULT kProxyWorkerStuck = static_cast<HRESULT>(0x80004004L); // E_ABORT

class CExportCaptureProxy final : public IWOXVideoExport,
                                  public IWOXStatus,
                                  public IWOXExportSettings,
                                  public IWOXExportFileSplitter,
                                  public IWOXColorFormatSupport,
                                  public IWOXCaptureVideoExportProxy,
                                  public IWOXBitrateInfoAndControl,
                                  public IWOXParameter {
public:
    CExportCaptureProxy();
    virtual ~CExportCaptureProxy();
    CExportCaptureProxy(const CExportCaptureProxy&) = delete;
    CExportCaptureProxy& operator=(const CExportCaptureProxy&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // Deletes the proxy when the count reaches exactly 0; a release with no reference left
    // answers -1 and changes nothing.
    STDMETHODIMP_(ULONG) Release() override;

    // IWOXVideoExport: InitWriter starts a capture run, Finish ends it.
    STDMETHODIMP PrepareSettings(void* data, uint32_t request, int32_t mode, uint32_t flags,
                                 SettingsBlob* blob) override;
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX* format, uint32_t reserved) override;
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) override;
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t frames,
                            const WAVEFORMATEX* audio, uint32_t flags) override;
    STDMETHODIMP Finish() override;
    STDMETHODIMP WriteVideoFrame(uint32_t stream, uint64_t frame, BITMAPINFOHEADER* picture,
                                 uint32_t* written, uint32_t tag) override;
    STDMETHODIMP WriteAudioBuffer(uint32_t stream, uint64_t position, const short* samples, uint32_t count,
                                  uint32_t* written, uint32_t tag) override;
    STDMETHODIMP WriteProprietaryData(uint32_t format, uint64_t frame, const void* data, uint32_t length,
                                      uint32_t stream) override;
    STDMETHODIMP PlayExportedFile() override;
    // IWOXStatus
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t reserved) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t reserved) override;
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override;
    // IWOXExportSettings
    STDMETHODIMP DoWithSettings(ExportSettingValues* values, uint32_t mode) override;
    STDMETHODIMP ShowSettingsDialog(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) override;
    // IWOXExportFileSplitter
    STDMETHODIMP SetSplitSize(uint64_t size, uint32_t flag) override;
    STDMETHODIMP ClearFiles() override;
    STDMETHODIMP GetSplitSize(uint64_t* size) override;
    STDMETHODIMP SplitFile() override;
    STDMETHODIMP GetFileCount(uint32_t* count) override;
    STDMETHODIMP GetFileInfo(int32_t index, uint64_t* value, char* buffer, uint32_t* length) override;
    // IWOXColorFormatSupport
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) override;
    // IWOXCaptureVideoExportProxy
    STDMETHODIMP SetExporter(IWOXVideoExport* exporter, uint32_t reserved) override;
    STDMETHODIMP GetMeasuredSampleRate(double* rate) override;
    STDMETHODIMP GetMeasuredFrameRate(double* rate) override;
    STDMETHODIMP GetSkippedFrameCount(int64_t* frames) override;
    STDMETHODIMP GetAverageQueueLength(int64_t* length) override;
    STDMETHODIMP SetBufferCounts(int32_t video, int32_t audio) override;
    STDMETHODIMP GetBufferCounts(int32_t* video, int32_t* audio) override;
    // IWOXBitrateInfoAndControl
    STDMETHODIMP GetBitrate(uint32_t* current, uint32_t* defaultRate, uint32_t* minimum, uint32_t* maximum,
                            uint32_t kind) override;
    STDMETHODIMP SetBitrate(uint32_t value, uint32_t kind) override;
    // IWOXParameter
    STDMETHODIMP GetParameter(uint32_t id, uint32_t* type, void* value, uint32_t* size,
                              uint32_t reserved) override;
    STDMETHODIMP SetParameter(uint32_t id, uint32_t type, const void* value, uint32_t size,
                              uint32_t reserved) override;

    // Frame arithmetic over samples per frame s: frame n holds the samples from trunc(n × s) up
    // to trunc((n + 1) × s).
    static int64_t FrameStart(int64_t frame, double s);
    static int64_t SamplesInFrame(int64_t frame, double s);
    static int64_t FrameOfSample(int64_t position, double s);

    // The run's statistics.
    struct Statistics {
        int64_t videoIn, videoOut, videoSkipped, doubled;
        int64_t audioInEnd, audioOut, audioSkipped;
    };
    Statistics GetStatistics() const;
    HRESULT State() const { return m_state.load(); }
    const CCaptureTimer& Timer() const { return m_timer; }
    // How long StopWorker waits for each of its two steps (800 ms).
    void SetStopTimeout(DWORD ms) { m_stopTimeoutMs = ms; }

private:
    struct Link {
        int32_t state = 0; // 1 free or queued, 2 taken
        int32_t index = -1;
        int64_t frame = -1;
    };
    // A queue of links of fixed capacity (set when the buffers are allocated).
    class LinkQueue {
    public:
        void Reset(size_t capacity);
        bool Empty() const { return m_count == 0; }
        size_t Size() const { return m_count; }
        Link& Front() { return m_items[m_head]; }
        Link PopFront();
        void PushBack(const Link& l);
        // A buffer given back goes first: the next write takes the buffer still in the caches.
        void PushFront(const Link& l);

    private:
        std::vector<Link> m_items;
        size_t m_head = 0, m_count = 0;
    };
    struct VideoBuffer {
        std::mutex lock;
        uint32_t stream = 0, tag = 0;
        int64_t frame = -1;
        std::vector<uint8_t> data; // capacity fixed at allocation
        size_t used = 0;
    };
    struct AudioBuffer {
        std::mutex lock;
        uint32_t stream = 0, tag = 0;
        int64_t position = -1;
        int32_t count = 0;
        std::vector<uint8_t> data;
    };

    void ReleaseExporter();
    HRESULT AllocateBuffers(int32_t videoCount, size_t videoSize, int32_t audioCount, size_t audioSize);
    void FreeBuffers();
    int StartWorker();
    HRESULT StopWorker();
    void WorkerLoop();
    void SignalData();
    HRESULT ExportPending();
    bool FetchPair(Link* video, Link* audio);
    void SampleRing(int ring, size_t length);
    int QueueVideoFrame(uint32_t stream, int64_t frame, const BITMAPINFOHEADER* picture, uint32_t tag);
    int PushAudioFrame(uint32_t stream, int64_t position, const uint8_t* data, int32_t count, uint32_t tag);
    int StartGathering(uint32_t stream, int64_t position, const uint8_t* data, int32_t count, uint32_t tag);
    void AppendToGathered(int64_t samplesOfFrame, int32_t toAdd, const uint8_t* data);
    void ReturnAudioLink(Link link);
    uint32_t TakeHandedOut();
    bool Capturing() const;
    bool HasVideo() const { return m_videoSize > 0; }
    bool HasAudio() const { return m_audioSize > 0; }
    bool Traces(int32_t below) const { return m_logThreshold >= below; }
    // The picture as the exporter takes it: the converter's frame for a YUV picture, else itself.
    HRESULT PictureForExporter(BITMAPINFOHEADER* picture, BITMAPINFOHEADER** out);

    std::atomic<LONG> m_ref{0};
    std::atomic<bool> m_shutdown1{true}, m_shutdown2{true};
    std::atomic<HRESULT> m_state{E_PENDING};
    int32_t m_logLevel = 1, m_logThreshold = -1;

    std::vector<std::unique_ptr<VideoBuffer>> m_videoBuffers;
    std::vector<std::unique_ptr<AudioBuffer>> m_audioBuffers;
    int32_t m_videoCount = 50, m_audioCount = 100;
    size_t m_videoSize = 0, m_audioSize = 0;
    size_t m_bytesPerSampleFrame = 0;
    Link m_gathering{};
    int32_t m_gathered = 0;
    std::mutex m_videoLock, m_audioLock;
    LinkQueue m_filledVideo, m_filledAudio, m_freeVideo, m_freeAudio;
    ExporterStreamInfo m_settings{};
    double m_samplesPerFrame = 0;
    std::atomic<int64_t> m_handedOut{0};

    std::atomic<int64_t> m_videoIn{0}, m_videoOut{0}, m_lastVideoIn{-1}, m_videoSkipped{0},
        m_lastVideoOut{-1}, m_doubled{0};
    std::atomic<int64_t> m_audioInEnd{0}, m_audioOut{0}, m_lastAudioSample{-1}, m_audioSkipped{0},
        m_lastAudioOutEnd{-1};
    CCaptureTimer m_timer;

    // Set up by InitWriter on the GUI thread before the worker starts; then the worker's alone.
    std::unique_ptr<dshow::CPictureToRgb24> m_toRgb;

    IWOXVideoExport* m_exporter = nullptr;
    IWOXStatus* m_status = nullptr;
    IWOXExportSettings* m_exportSettings = nullptr;
    IWOXExportFileSplitter* m_splitter = nullptr;
    IWOXColorFormatSupport* m_colors = nullptr;
    IWOXBitrateInfoAndControl* m_bitrate = nullptr;
    IWOXParameter* m_parameter = nullptr;

    int32_t m_rings[2][15] = {};
    int32_t m_ringIndex[2] = {};
    int64_t m_ringSum = 0;
    uint32_t m_ringCalls[2] = {};
    bool m_startOffsetMode = false;
    bool m_noSync = false;
    bool m_lastFetchEmpty = false;

    // The worker and its signals.
    std::thread m_worker;
    std::mutex m_signalLock;
    std::condition_variable m_signal;
    bool m_dataSignal = false, m_stopSignal = false, m_drained = false, m_ended = true;
    DWORD m_stopTimeoutMs = 800;
};

// A new proxy with its first reference, or null.
CExportCaptureProxy* CreateExportCaptureProxy();

// The main frame's recorder step: the active recorder's status timers resume when it asks for it.
void RestartRecorderTimers(uintptr_t, uintptr_t);
