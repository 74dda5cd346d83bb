// The web stream source: a play list (".asx", ".xml") or internet shortcut (".url") resolved to
// one stream address that the outside streaming reader reads. The reader's video operations are
// forwarded; the sound it pushes is collected in a growable ring buffer from which the audio
// engine pulls its play buffers.
#pragma once

#include "Formate/import/vids_avi.h"

#include <cstdint>
#include <string>

// A growable ring buffer of bytes. Its critical section is created and destroyed with it but not
// taken: callers lock.
class CRingBufferQueue {
public:
    CRingBufferQueue();
    virtual ~CRingBufferQueue();
    CRingBufferQueue(const CRingBufferQueue&) = delete;
    CRingBufferQueue& operator=(const CRingBufferQueue&) = delete;

    // Each answers 1 on success and 0 on failure.
    int Reserve(uint32_t bytes);
    int Grow(uint32_t bytes);
    int WriteQueue(const void* data, uint32_t bytes);
    // Copies min(bytes, fill); the rest of the buffer is left alone.
    int ReadQueue(void* buffer, uint32_t bytes);
    void Reset();

    uint32_t Capacity() const { return m_capacity; }
    uint32_t Fill() const { return m_fill; }

private:
    uint32_t m_capacity = 0;
    uint32_t m_fill = 0;
    uint8_t* m_buffer = nullptr;
    uint32_t m_read = 0; // offsets into the buffer
    uint32_t m_write = 0;
    CRITICAL_SECTION m_section;
};

#define WEB_MODULE_NAME "Internal WEB Stream Import"
#define WEB_MODULE_EXTENSIONS "ASX|XML|URL"
#define WEB_MODULE_KIND 21
// CheckFile's import types: a stream, and a stream of sound only.
#define WEB_IMPORT_TYPE_STREAM 123
#define WEB_IMPORT_TYPE_AUDIO 125
// The open mode of an address of sound only.
#define WEB_OPEN_AUDIO_ONLY 0x800
// The queue's first size: one second of 44100 Hz 16-bit stereo.
#define WEB_QUEUE_START_BYTES 176400u

class CWebStream final : public VideoStream {
public:
    CWebStream();
    ~CWebStream() override;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override;
    STDMETHODIMP InitVideoStream(const char* path, GUID subtype, uint32_t flags) override;
    STDMETHODIMP CloseVideoStream() override;
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override;
    STDMETHODIMP BeginFrameRead(uint32_t a, uint32_t b, uint32_t c) override;
    STDMETHODIMP EndFrameRead() override;
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t reserved, uint32_t flags) override;
    STDMETHODIMP QueryState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override;
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override;

    bool HasInnerReader() const { return m_inner != nullptr; }
    int64_t DurationMs() const { return m_durationMs; }
    uint32_t OpenMode() const { return m_openMode; }
    uint32_t ReportedValue() const { return m_reportedValue; }

private:
    // The streaming-buffer callback the inner reader pushes its sound through.
    struct BufferCallback final : IWOXStreamingBufferCallback {
        CWebStream* owner;
        STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;
        STDMETHODIMP OnStreamData(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, const void* data,
                                  uint32_t bytes) override;
        STDMETHODIMP GetAvailableBytes(uint32_t* count) override;
        STDMETHODIMP ReadStreamData(void* buffer, uint32_t bytes) override;
        STDMETHODIMP GetReadPosition(int64_t* position) override;
        STDMETHODIMP SetReadPosition(int64_t position) override;
    };
    // The web stream's own audio stream: slots 3 and 5 go to the inner reader's.
    struct AudioStream final : IWOXAudioStream {
        CWebStream* owner;
        STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;
        STDMETHODIMP GetAudioFormat(void* format) override;
        STDMETHODIMP Operation4(uintptr_t a) override;
        STDMETHODIMP GetStatusCode(HRESULT* status) override;
        STDMETHODIMP SetStreamingBufferCallback(IWOXStreamingBufferCallback* callback) override;
    };

    IWOXVideoStream* m_inner = nullptr;
    IWOXAudioStream* m_innerAudio = nullptr;
    BufferCallback m_callback;
    AudioStream m_audio;
    CRingBufferQueue m_queue;
    int64_t m_durationMs = 0;
    uint32_t m_reportedValue = 0;
    int64_t m_readPosition = 0;
    uint32_t m_openMode = 0;
};

// A new web stream with one reference, as its import-module interface; null when the streaming
// reader cannot be created.
IWOXVideoImportPlugIn* CreateWebStream();

// When the path is a ".wma" or ".wmv" address ("mms://" or "http:/"), writes a play list of its
// own for it and copies the list's path into the buffer (of `size` bytes); otherwise leaves the
// buffer alone. Returns the buffer.
char* WrapWindowsMediaAddress(char* path, size_t size);
// Deletes the play list written last, if any, and forgets it.
void DeleteWebStreamPlaylist();
// The play list written last, or empty.
std::string WebStreamPlaylistPath();

// What FillWebStreamAudioBuffer takes of the audio engine's play unit.
struct WebStreamPlayUnit {
    IUnknown* reader = nullptr;     // the reader of the object the unit plays
    char* const* buffers = nullptr; // the unit's play buffers
    int32_t bufferBytes = 0;        // size of each
    int32_t bufferCount = 0;        // the engine's buffer count
    int32_t* bufferIndex = nullptr; // the buffer to fill next (wraps at bufferCount)
    int32_t* counters = nullptr;    // the two per-buffer counters
    int64_t* playedBytes = nullptr; // bytes counted as played, or null
    void (*stopPlayback)(void* context) = nullptr;
    void* context = nullptr;
};
// Fills the unit's next play buffer from the stream's queue: 1 when data was delivered, else 0.
// Bytes the queue cannot supply are silence.
int FillWebStreamAudioBuffer(const WebStreamPlayUnit* unit);
