// The exporter of material that arrives compressed: the MPEG video and audio elementary streams
// of a recording come in through WriteProprietaryData and leave multiplexed (by the program-stream
// multiplexer of "RegModule/mpeg2.dll") into the target file, split into numbered files at the
// split size, and into a ring buffer from which time-shift playback reads while the recording
// goes on. Audio-only recordings are written as they come.
#pragma once

#include "Formate/ExportFiles.h"
#include "Formate/ExporterObject.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

DEFINE_GUID(IID_IWOXAbstractStreamRead, 0x95B1C93A, 0x3D99, 0x4BAF, 0xBC, 0xB9, 0x82, 0x8F, 0x5E, 0xD4, 0xB5,
            0x6B);

// The range record GetStreamRange hands out (32 bytes; the caller frees it with CoTaskMemFree).
struct StreamRangeRecord {
    uint32_t srr_Zero[2];
    uint32_t srr_BufferSize;
    uint32_t srr_Reserved;
    int64_t srr_First; // stream position of the first buffered byte
    int64_t srr_End;   // stream position after the last buffered byte
};
static_assert(sizeof(StreamRangeRecord) == 32, "StreamRangeRecord keeps its layout");

struct IWOXAbstractStreamRead : public IUnknown {
    STDMETHOD(GetStreamCount)(uint32_t* count) PURE;
    STDMETHOD(GetStreamRange)(uint32_t stream, uint32_t count, StreamRangeRecord** range) PURE;
    STDMETHOD(ReadData)(uint32_t stream, void* destination, int64_t position, uint32_t length) PURE;
};

// ReadData's answers besides 0: try again later (pre-buffering, or the reader is ahead), and the
// buffer was reset (the reader fell behind the kept data).
#define RING_READ_AGAIN static_cast<HRESULT>(0x0004000FL)
#define RING_READ_RESET static_cast<HRESULT>(0x00040010L)

// InitWriter's exporter flags of this writer.
#define MUX_FLAG_ELEMENTARY 0x40u
#define MUX_FLAG_AUDIO_ONLY 0x80u
#define MUX_FLAG_NO_FILE 0x100u
#define MUX_FLAG_NO_RING_BUFFER 0x200u
#define MUX_FLAG_AUDIO_MODE_32 0x800u
// WriteProprietaryData's streams.
#define MUX_STREAM_AUDIO 16u
#define MUX_STREAM_VIDEO 32u

class CMPEGMuxExport;

class CDVBRingBuffer final : public IWOXAbstractStreamRead, public IWOXStatus {
public:
    static constexpr uint32_t kSize = 0x1000000;
    static constexpr uint32_t kHalf = 0x800000;

    // audioOnly: 5 % of the pre-buffer threshold.
    CDVBRingBuffer(CMPEGMuxExport* owner, bool audioOnly);
    bool Initialised() const { return m_buffer != nullptr; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetStreamCount(uint32_t* count) override;
    STDMETHODIMP GetStreamRange(uint32_t stream, uint32_t count, StreamRangeRecord** range) override;
    STDMETHODIMP ReadData(uint32_t stream, void* destination, int64_t position, uint32_t length) override;
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t item) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override;
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override;

    // Appends multiplexed bytes (stream 0 only); E_FAIL in reset or for a block that cannot fit.
    HRESULT AddData(uint32_t stream, const uint8_t* data, uint32_t length);
    bool InReset() const;
    int64_t PreBufferThreshold() const { return m_threshold; }
    uint32_t Underruns() const { return m_underruns; }

private:
    ~CDVBRingBuffer();

    std::atomic<ULONG> m_refs{1};
    CMPEGMuxExport* m_owner;
    mutable std::mutex m_lock;
    uint8_t* m_buffer = nullptr;
    int64_t m_fill = 0;
    int64_t m_first = 0;
    int64_t m_threshold = 250000;
    int64_t m_lastRead[2] = {-1, -1};
    bool m_reset = false;
    int32_t m_preBufferWaits = 0;
    // Stall and underrun statistics.
    bool m_stallOpen = false;
    uint32_t m_stalls = 0, m_rapidStalls = 0, m_underruns = 0;
    uint64_t m_lastStallTime = 0, m_lastUnderrunTime = 0;
    int64_t m_stallDistance = 0, m_underrunDistance = 0;
};

// Status item 1: the file table as the capture code reads it.
struct MuxFileTable {
    HANDLE mft_First;
    HANDLE mft_Split[8];
    uint64_t mft_FirstTotal; // only while no split happened
    uint64_t mft_SplitTotals[8];
    uint64_t mft_Written;
    char mft_Path[MAX_PATH];
};

class CMPEGMuxExport final : public CExporterWith<CExportFileSplitter> {
public:
    // The multiplexer module's folder: the component folder's "RegModule" unless given.
    explicit CMPEGMuxExport(const char* moduleFolder = nullptr);

    STDMETHODIMP PrepareSettings(void* data, uint32_t request, int32_t mode, uint32_t exporterFlags,
                                 SettingsBlob* blob) override;
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX* format, uint32_t reserved) override;
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t frames,
                            const WAVEFORMATEX* audio, uint32_t exporterFlags) override;
    STDMETHODIMP Finish() override;
    STDMETHODIMP WriteProprietaryData(uint32_t format, uint64_t frame, const void* data, uint32_t length,
                                      uint32_t stream) override;

    STDMETHODIMP SplitFile() override;

    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t item) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override;

    HRESULT GetBytesSinceSplit(uint64_t* count) const;
    // Releases the ring buffer and starts a new empty one.
    HRESULT ResetRingBuffer();
    // The current ring buffer with a reference, or null.
    CDVBRingBuffer* RingBuffer();
    bool ModuleLoaded() const { return m_init && m_set && m_exit; }

    // The multiplexer's output routine (also the way of the audio-only data).
    static HRESULT Output(const uint8_t* block, uint32_t length, void* context, uint32_t value1,
                          uint32_t value2);

private:
    ~CMPEGMuxExport() override;
    void* OtherInterface(REFIID iid) override;
    HRESULT Write(const uint8_t* block, uint32_t length, uint32_t value1, uint32_t value2);
    HANDLE CreateTarget(const char* path);
    void CloseFiles();
    void NewRingBuffer();
    void DropRingBuffer();

    HMODULE m_module = nullptr;
    HRESULT (*m_init)
    (HRESULT (*)(const uint8_t*, uint32_t, void*, uint32_t, uint32_t), void*, void**) = nullptr;
    HRESULT (*m_set)(void*, const uint8_t*, uint32_t, uint32_t) = nullptr;
    HRESULT (*m_exit)(void*) = nullptr;
    void* m_muxer = nullptr;
    std::recursive_mutex m_lock;
    CRITICAL_SECTION m_fileLock;
    uint32_t m_state = 0;
    uint32_t m_flags = 0;
    uint32_t m_streamMask = 3;
    std::string m_target;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    MuxFileTable m_table{};
    int32_t m_splitIndex = -1;
    bool m_keepFilesOpen = false;
    uint64_t m_written = 0, m_position = 0, m_sinceSplit = 0;
    int32_t m_diskCountdown = 0;
    bool m_firstBlock = true;
    uint32_t m_values[2] = {0, 0};
    uint32_t m_largestAudio = 0, m_largestVideo = 0;
    CDVBRingBuffer* m_ring = nullptr;
};

// The creation functions: one reference, null when memory is short.
CMPEGMuxExport* CreateMPEGMuxExport();
