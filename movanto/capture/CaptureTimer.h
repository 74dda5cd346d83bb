// The capture timer: it watches the video frames and audio buffers that reach the
// capture-to-export proxy, measures with the performance counter how fast each really arrives and
// recommends how many video frames to insert (positive) or drop (negative) so that the exported
// picture keeps in step with the sound. The buffer method compares the counts received, the timer
// method the audio position with the video clock measured over the run (after one minute of
// contiguous frames). Counts are 64-bit; fields read by the other capture thread are atomic.
#pragma once

#include <atomic>
#include <cstdint>

class CCaptureTimer {
public:
    CCaptureTimer() { ResetTimer(); }
    virtual ~CCaptureTimer() = default;

    void ResetTimer();
    void SetLogLevel(int32_t level);
    // mode 1 or 3 turns corrections on (3 keeps a start offset of its own); frames: the buffer
    // method's threshold in frames.
    void StartTimer(double frameRate, int32_t sampleRate, int32_t frames, int32_t mode);
    void NoteVideoFrame(int64_t frame);
    void NoteAudioBuffer(int64_t position, int32_t count);
    // Frames to insert (> 0) or drop (< 0) at this audio position.
    int32_t GetCorrection(int64_t audioPosition);
    void AddVideoOffset(int32_t frames);
    int64_t GetVideoOffsetFrames() const;
    int64_t GetStartOffsetFrames() const;
    double GetMeasuredFrameRate() const;
    double GetMeasuredSampleRate() const;
    // Measured / nominal sample rate; 1 while nothing is measured.
    double GetStretchFactor() const;

    int32_t Mode() const { return m_mode; }
    double SamplesPerFrame() const { return m_samplesPerFrame; }
    int64_t VideoOffsetSamples() const { return m_videoOffset.load(); }
    int64_t BufferThreshold() const { return m_threshold; }

    // The counter: the performance counter, or the tick count (ms) while tests run the manual
    // clock.
    static int64_t ReadCounter();
    static int64_t CounterFrequency();

private:
    void CalcStartOffset();
    bool Traces(int32_t below) const { return m_logThreshold >= 0 && m_logThreshold >= below; }

    int32_t m_logLevel = 0, m_logThreshold = -1;
    int32_t m_mode = 0;
    std::atomic<int64_t> m_videoOffset{0}; // samples
    std::atomic<int64_t> m_startOffset{0}; // samples
    int64_t m_frequency = 0;
    int64_t m_minuteOfFrames = 0;
    std::atomic<int32_t> m_videoStarted{0};
    std::atomic<int64_t> m_firstVideoTime{0};
    int64_t m_lastVideoTime = 0;
    int64_t m_lastVideoFrame = -1;
    std::atomic<int64_t> m_videoFrames{0};
    int64_t m_contiguousVideoTicks = 0;
    std::atomic<int64_t> m_contiguousVideoFrames{0};
    int64_t m_minuteOfSamples = 0;
    std::atomic<int64_t> m_firstAudioCount{0};
    std::atomic<int64_t> m_firstAudioTime{0};
    int64_t m_lastAudioTime = 0;
    int64_t m_lastAudioSample = -1;
    std::atomic<int64_t> m_audioSamples{0};
    int64_t m_contiguousAudioTicks = 0;
    int64_t m_contiguousAudioSamples = 0;
    double m_frameRate = 0;
    int32_t m_sampleRate = 0;
    double m_samplesPerFrame = 0;
    int64_t m_threshold = INT32_MAX;
    std::atomic<double> m_measuredFrameRate{-1.0};
    std::atomic<double> m_measuredSampleRate{-1.0};
};
