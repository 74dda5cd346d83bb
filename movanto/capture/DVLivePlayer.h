// The DV live player: the stream a DV play-out sends to the camcorder. A reader thread fills a
// queue of twenty frames from a sequence of segments (ranges of frames of DV files) with their
// sound, and between and after them with the default file's filler frame and silence; a sender
// thread hands the queue to the play-out frame by frame at the frame rate, starting the device's
// recording with the sequence's first frame and stopping it at the first filler frame after it.
// The transmitter starts both threads and stops them; the GUI thread loads sequences.
#pragma once

#include <windows.h>

#include <dshow.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dshow {
class DvFrameFile;
}
class CDVPlayOut;

// One segment: the frames [start, end) of a DV file (end 0: to the file's end).
struct DvPlaySegment {
    std::string path;
    int64_t start = 0;
    int64_t end = 0;
};

namespace dvplay {
// The bytes of silence the frame after carry holds at this frame duration (16-bit stereo, 48 kHz):
// at 40 ms the whole 7680; otherwise 6404 and 6408 in turn as the carried fraction says. carry
// is updated.
int SilenceBytes(double frameMs, double* carry);
} // namespace dvplay

class CDVLivePlayer {
public:
    CDVLivePlayer();
    ~CDVLivePlayer();
    CDVLivePlayer(const CDVLivePlayer&) = delete;
    CDVLivePlayer& operator=(const CDVLivePlayer&) = delete;

    // 0 for none, else 1.
    int SetController(CDVPlayOut* controller);
    void SetFrameTiming(double frameMs, int sampleRate);
    // Taken from 0 to 10000 ms; false (the delay kept) outside.
    bool SetRecordDelay(int milliseconds);
    int RecordDelay() const { return m_recordDelay; }
    void SetRecordOnDevice(bool on) { m_recordOnDevice = on; }
    bool RecordOnDevice() const { return m_recordOnDevice; }

    // The sequence replaced by one whole file, or by segments; 1, or 0 when the (first) file cannot
    // be opened or is in another DV format than the filler (the caller says 5983).
    int AddFile(const char* path);
    int AddSegments(const std::vector<DvPlaySegment>& segments);
    void ClearSegments();

    // The reader loop over the default file's filler frame: returns when the transfer stops (at
    // once, with the done events given, when the default file cannot be read).
    HRESULT RunReader(const char* defaultFile);
    // The sender loop: returns when the transfer stops (at once when the reader never started).
    HRESULT RunSender();
    // Both loops ended (each waited for at most ten seconds); 1 when a transfer ran.
    int Stop();

    bool IsRunning() const { return m_running.load(); }
    int64_t GetFramesRead() const { return m_framesRead.load(); }
    int64_t GetTotalFrames() const;
    // Frames the sender handed to the play-out, and those of them handed over later than a frame
    // period after their time.
    int64_t GetFramesSent() const { return m_framesSent.load(); }
    int64_t GetLateFrames() const { return m_lateFrames.load(); }

private:
    struct Buffer {
        std::vector<uint8_t> video;
        std::vector<int16_t> sound; // interleaved sample frames
        int soundFrames = 0;
        int flags = 0; // 1 first frame of the sequence, 2 filler
    };
    struct Segment {
        DvPlaySegment range;
        std::unique_ptr<dshow::DvFrameFile> file;
        int64_t position = 0;
        int64_t end = 0;
    };

    // The frame after the current one: its bytes and flags, under m_readerLock.
    void ReadFrame(Buffer* buffer);
    bool OpenSegment(Segment* segment) const;
    int LoadSequence(const std::vector<DvPlaySegment>& segments);
    bool SendOne(IMediaSample* sample);

    CDVPlayOut* m_controller = nullptr;
    double m_frameMs = 40.0;
    int m_recordDelay = 5000;
    std::atomic<bool> m_recordOnDevice{false};
    bool m_recordingStarted = false; // sender thread only

    std::vector<uint8_t> m_filler; // reader thread; set before the start event, read-only after
    // The filler frame's size for other threads (a sequence may be loaded while the reader
    // starts): 0 until the reader has its filler.
    std::atomic<size_t> m_fillerBytes{0};
    bool m_pal = true;

    // The queue: buffers made before the start event; indexes in m_filled in order.
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::vector<Buffer> m_buffers; // guarded by m_queueLock (their use flags)
    std::vector<bool> m_inUse;     // guarded by m_queueLock
    std::vector<size_t> m_filled;  // guarded by m_queueLock
    size_t m_filledHead = 0;       // guarded by m_queueLock

    // The sequence.
    mutable std::mutex m_readerLock;
    std::vector<std::unique_ptr<Segment>> m_segments; // guarded by m_readerLock
    size_t m_next = 0;                                // guarded by m_readerLock
    bool m_ready = false;                             // guarded by m_readerLock
    bool m_firstPending = false;                      // guarded by m_readerLock
    double m_carry = 0;                               // reader thread only
    int64_t m_soundFrame = 0;                         // reader thread only

    // The hand-over between the threads and Stop.
    std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    bool m_started = false;      // guarded by m_stateLock
    bool m_readerDone = true;    // guarded by m_stateLock
    bool m_senderDone = true;    // guarded by m_stateLock
    bool m_senderActive = false; // guarded by m_stateLock
    bool m_readerFailed = false; // guarded by m_stateLock: the reader gave up before its start
    bool m_stopRequested = false; // guarded by m_stateLock: Stop runs
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_running{false};
    std::atomic<int64_t> m_framesRead{0};
    std::atomic<int64_t> m_framesSent{0};
    std::atomic<int64_t> m_lateFrames{0};
};
