// The two sample callbacks of a capture controller: the peak-file writer, which measures the
// captured sound on the streaming thread and writes one 16-bit peak per channel for every block
// of 128 sample frames into the recording's ".H0" file (and hands the last block's peaks to a
// level meter), and the snapshot grabber, which saves the next video sample of a grabbing filter
// as a JPEG file.
#pragma once

#include "core/UserInterfaceCallback.h"
#include "framegrab/FrameGrab.h"
#include "qzexport/StatisticsFilter.h"

#include <dshow.h>
#include <mmsystem.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

// IQZBufferCallback is the statistics filter's (its buffer callback sink), ISnapShot and the
// grabber's callback control the frame grabber's.

// The level meter's report of one block: SetMode(kPeakLevelMode, &levels, 12).
constexpr uint32_t kPeakLevelMode = 1019;
struct TPeakLevels {
    int32_t size; // 12
    int32_t left, right;
};

// Sample frames of one peak value.
constexpr int32_t kPeakBlockFrames = 128;

// One peak of a block: the larger magnitude of the block's maximum (from 0) and minimum (from 0),
// a negative peak written as its magnitude, kept within 16 bits (a block of -32768 gives 32767).
inline int16_t BlockPeak(int32_t maximum, int32_t minimum) {
    if (-minimum > maximum)
        return int16_t(-minimum > 32767 ? 32767 : -minimum);
    return int16_t(maximum);
}

class CSubFileWriter : public IQZBufferCallback {
public:
    CSubFileWriter();
    virtual ~CSubFileWriter();
    CSubFileWriter(const CSubFileWriter&) = delete;
    CSubFileWriter& operator=(const CSubFileWriter&) = delete;

    // IUnknown: a member of its owner, not counted.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // IQZBufferCallback
    STDMETHODIMP BufferCB(IMediaSample* sample) override;
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE* type) override;

    void Reset();
    // Opens "<path without extension>.H0" for writing (null: only resets); a file still open is
    // closed first without length correction.
    HRESULT OpenSubFile(const char* path);
    // length: sample frames of the recording, -1 to measure them in the ".WAV" beside the file.
    HRESULT CloseSubFile(int64_t length);
    // Sample frames of the ".WAV" beside the peak file, -1 when it is missing, no PCM, float or
    // extensible wave, or its channel count is not the writer's.
    int64_t GetFileLengthSamples() const;
    HRESULT SetLevelCallback(IWOXUserInterfaceCallback* callback);
    HRESULT SetMediaTypeCopy(const AM_MEDIA_TYPE* type);
    // 16-bit samples, interleaved when stereo; length in bytes.
    HRESULT ProcessBuffer(uint8_t* data, int64_t length);
    void SetSilence(bool silence) { m_silence = silence; }

    int32_t Channels() const { return m_channels; }
    bool IsOpen() const { return m_file != nullptr; }
    const char* PeakPath() const { return m_path; }

private:
    void FlushBlock();

    FILE* m_file = nullptr;
    char m_path[MAX_PATH] = "";
    int32_t m_channels = 2;
    int32_t m_frames = 0;
    int32_t m_leftMax = 0, m_rightMax = 0;
    int32_t m_leftMin = 0, m_rightMin = 0;
    IWOXUserInterfaceCallback* m_level = nullptr;
    bool m_silence = false;
};

// The wave length reader of the peak writer, also for any RIFF WAVE file: the data chunk's sample
// frames (bytes the file really holds), the channel count and the sample format (1 PCM, 3 float,
// an extensible file by its sub-format). False for anything else; the "fmt " chunk is refused
// outside 16 to 40 bytes or beyond the file before anything is read into memory.
struct TWaveLength {
    int64_t frames = 0;
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t format = 0;
};
bool ReadWaveLength(const char* path, TWaveLength* out);
// The same over bytes in memory (the reader's fuzz entry).
bool ParseWaveLength(const uint8_t* data, size_t size, TWaveLength* out);

class CSnapShot : public ISnapShot {
public:
    CSnapShot();
    virtual ~CSnapShot();
    CSnapShot(const CSnapShot&) = delete;
    CSnapShot& operator=(const CSnapShot&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // On the grabber's thread: saves the sample as a JPEG at the target path.
    STDMETHODIMP BufferCB(IMediaSample* sample) override;
    // Copies both records, the media type's format block too.
    STDMETHODIMP SetFormats(const AM_MEDIA_TYPE* type, const VIDEOINFOHEADER* header) override;

    // The grabber whose next sample is taken (null: none); the snapshot holds a reference.
    void SetGrabber(IQZGrabberCallbackControl* grabber);
    // Waits up to timeoutMs for a picture: S_OK when it was saved, E_FAIL on time-out or when
    // saving failed.
    HRESULT TakeSnapshot(const char* path, DWORD timeoutMs = 5000);
    HRESULT CancelSnapshot();
    BOOL IsSnapshotReady() const { return m_grabber ? TRUE : FALSE; }

private:
    std::vector<char> m_target;
    HANDLE m_event = nullptr;
    IQZGrabberCallbackControl* m_grabber = nullptr;
    AM_MEDIA_TYPE m_type{};
    VIDEOINFOHEADER m_header{};
    std::atomic<HRESULT> m_saved{E_FAIL};
    int32_t m_quality = 75;
};
