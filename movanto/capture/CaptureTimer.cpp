// The capture timer's measurements and its two correction methods.

#include "capture/CaptureTimer.h"

#include "core/Logger.h"

#include <windows.h>

#include <cmath>

// Must use the same clock as CounterFrequency: with manual ticks both work in milliseconds,
// otherwise both use the performance counter. Mixing them would spoil every measured rate.
int64_t CCaptureTimer::ReadCounter() {
    if (win32::IsManualTickCount())
        return int64_t(GetTickCount64());
    LARGE_INTEGER c;
    return QueryPerformanceCounter(&c) ? int64_t(c.QuadPart) : 0;
}

int64_t CCaptureTimer::CounterFrequency() {
    if (win32::IsManualTickCount())
        return 1000;
    LARGE_INTEGER f;
    return QueryPerformanceFrequency(&f) ? int64_t(f.QuadPart) : 0;
}

// Mode 0 makes GetCorrection answer 0. In the last frame and sample, -1 means nothing has arrived
// yet; in the measured rates it means unknown, and the getters then use the nominal rate.
void CCaptureTimer::ResetTimer() {
    m_mode = 0;
    m_videoOffset = 0;
    m_startOffset = 0;
    m_frequency = 0;
    m_minuteOfFrames = 0;
    m_videoStarted = 0;
    m_firstVideoTime = 0;
    m_lastVideoTime = 0;
    m_lastVideoFrame = -1;
    m_videoFrames = 0;
    m_contiguousVideoTicks = 0;
    m_contiguousVideoFrames = 0;
    m_minuteOfSamples = 0;
    m_firstAudioCount = 0;
    m_firstAudioTime = 0;
    m_lastAudioTime = 0;
    m_lastAudioSample = -1;
    m_audioSamples = 0;
    m_contiguousAudioTicks = 0;
    m_contiguousAudioSamples = 0;
    m_frameRate = 0;
    m_sampleRate = 0;
    m_samplesPerFrame = 0;
    m_threshold = INT32_MAX;
    m_measuredFrameRate = -1.0;
    m_measuredSampleRate = -1.0;
}

void CCaptureTimer::SetLogLevel(int32_t level) {
    m_logLevel = level;
    // Stores how far the level lies above the global one, or -1 when the global log would drop it.
    m_logThreshold = GlobalLogIsEnabledFor(level) ? level - GlobalLogGetLevel() : -1;
}

void CCaptureTimer::StartTimer(double frameRate, int32_t sampleRate, int32_t frames, int32_t mode) {
    m_frequency = CounterFrequency();
    m_videoStarted = 0;
    m_firstVideoTime = m_lastVideoTime = 0;
    m_lastVideoFrame = -1;
    m_videoFrames = 0;
    m_contiguousVideoTicks = 0;
    m_contiguousVideoFrames = 0;
    m_firstAudioCount = 0;
    m_firstAudioTime = m_lastAudioTime = 0;
    m_lastAudioSample = -1;
    m_audioSamples = 0;
    m_contiguousAudioTicks = 0;
    m_contiguousAudioSamples = 0;
    m_measuredFrameRate = -1.0;
    m_measuredSampleRate = -1.0;
    m_frameRate = frameRate;
    m_sampleRate = sampleRate;
    m_samplesPerFrame = frameRate > 0 ? double(sampleRate) / frameRate : 0.0;
    // The tolerance is given in frames but kept in samples: 48000 Hz at 25 frames/s is 1920
    // samples a frame, so 5 or -5 frames give 9600.
    m_threshold = int64_t(m_samplesPerFrame * std::abs(frames));
    m_minuteOfSamples = int64_t(sampleRate) * 60;
    m_minuteOfFrames = int64_t(frameRate * 60);
    // Other modes, or a rate that is not positive, become 0. GetCorrection relies on this when it
    // divides by the samples per frame.
    m_mode = (mode == 1 || mode == 3) && frameRate > 0 && sampleRate > 0 ? mode : 0;
    m_videoOffset = 0;
    m_startOffset = 0;
}

void CCaptureTimer::NoteVideoFrame(int64_t frame) {
    const int64_t now = ReadCounter();
    // Only a frame that directly follows the last adds to the measurement. After a gap or repeat
    // the first time is taken anew, but the contiguous totals stay, so the gap itself does not
    // distort the rate.
    if (m_lastVideoFrame >= 0 && frame == m_lastVideoFrame + 1) {
        m_contiguousVideoTicks += now - m_lastVideoTime;
        const int64_t frames = ++m_contiguousVideoFrames;
        m_lastVideoTime = now;
        // For example, 1500 frames over 600000000 ticks at 10000000 ticks a second measure 25
        // frames/s.
        m_measuredFrameRate = frames > 0 && m_contiguousVideoTicks > 0 && m_frequency > 0
                                  ? double(frames) / double(m_contiguousVideoTicks) * double(m_frequency)
                                  : -1.0;
    } else {
        m_firstVideoTime = now;
        m_lastVideoTime = now;
        m_videoStarted = 1;
        CalcStartOffset();
    }
    m_lastVideoFrame = frame;
    ++m_videoFrames;
}

void CCaptureTimer::NoteAudioBuffer(int64_t position, int32_t count) {
    const int64_t now = ReadCounter();
    if (m_lastAudioSample >= 0 && position == m_lastAudioSample + 1) {
        m_contiguousAudioTicks += now - m_lastAudioTime;
        m_contiguousAudioSamples += count;
        m_lastAudioTime = now;
        m_measuredSampleRate =
            m_contiguousAudioSamples > 0 && m_contiguousAudioTicks > 0 && m_frequency > 0
                ? double(m_contiguousAudioSamples) / double(m_contiguousAudioTicks) * double(m_frequency)
                : -1.0;
    } else {
        m_firstAudioTime = now;
        m_lastAudioTime = now;
        // Must be stored before CalcStartOffset, which uses it to date the buffer back to its
        // first sample.
        m_firstAudioCount = count;
        CalcStartOffset();
    }
    // Holds the last sample inside the buffer: position 0 with 4800 samples gives 4799, so the
    // next contiguous buffer starts at 4800.
    m_lastAudioSample = position + count - 1;
    m_audioSamples += count;
}

void CCaptureTimer::CalcStartOffset() {
    const int64_t m = m_firstAudioCount.load();
    // Both streams must have begun, so the call made for the first of them returns here and the
    // second one does the work.
    if (m <= 0 || !m_videoStarted.load() || m_frequency <= 0 || m_frameRate <= 0 || m_sampleRate <= 0)
        return;
    const double F = double(m_frequency);
    // Each time is moved back by the length of its frame or buffer to reach its start. Video noted
    // at 1.00 s (25 frames/s) starts at 0.96, and audio noted at 1.10 s with 4800 samples at 48000
    // Hz starts at 1.00. The difference of -0.04 s makes a correction of about 1920 samples.
    const double difference = (double(m_firstVideoTime.load()) / F - 1.0 / m_frameRate) -
                              (double(m_firstAudioTime.load()) / F - double(m) / m_sampleRate);
    const int64_t correction = int64_t(-(m_sampleRate * difference));
    if (Traces(0))
        GlobalLogPrintf(m_logLevel, "Calc start offset: video-audio=%.4fvf, correction=%I64das", difference,
                        correction);
    // Mode 3 replaces the separate start offset, which GetCorrection does not read; otherwise the
    // correction adds to the offset that enters the drift.
    if (m_mode == 3)
        m_startOffset = -correction;
    else
        m_videoOffset += correction;
}

// Recommends a number of video frames for audio position p, first from the raw counts, then from
// the measured rates. It changes nothing itself: the advice repeats until AddVideoOffset records
// what was done.
int32_t CCaptureTimer::GetCorrection(int64_t p) {
    if (m_mode != 1 && m_mode != 3)
        return 0;
    const double s = m_samplesPerFrame;
    const double difference = double(m_audioSamples.load()) - double(m_videoFrames.load()) * s;
    if (std::trunc(std::abs(difference)) > double(m_threshold)) {
        // Positive means more audio than video. With 480000 samples against 244 frames of 1920,
        // the difference of 11520 exceeds a threshold of 9600 and gives 6.
        const int32_t correction = int32_t(difference / s);
        if (Traces(0))
            GlobalLogPrintf(
                m_logLevel,
                "VideoCorr: (buffer) audio in=%.2f, video in=%I64d, diff=%.2f -> recommend corr=%d",
                double(m_audioSamples.load()) / s, m_videoFrames.load(), difference, correction);
        return correction;
    }
    // The measured rates are used only after a nominal minute of contiguous frames, 1500 at 25
    // frames/s.
    if (m_contiguousVideoFrames.load() < m_minuteOfFrames)
        return 0;
    const double fr = m_measuredFrameRate.load(), sr = m_measuredSampleRate.load();
    int64_t drift = 0;
    double t = 0;
    if (m_frameRate > 0 && m_sampleRate > 0 && fr > 0 && sr > 0) {
        t = double(p) / sr;
        // Compares the samples that the video captured up to p would fill at nominal rates with p
        // itself. For p = 2880000, sr = 48000 and fr = 24.95 that is 2874240 - 2880000 = -5760, or
        // r = 3 frames.
        drift = int64_t(t * fr / m_frameRate * m_sampleRate) + m_videoOffset.load() - p;
    }
    const double r = -double(drift) / s;
    // Pulling r towards zero by 0.2 before truncating means a drift must reach 1.2 frames to
    // count, so one hovering around a whole frame causes no correction. An r of 3 becomes 2.8 and
    // recommends 2.
    double banded = 0;
    if (r < 0)
        banded = r + 0.2;
    else if (r > 0)
        banded = r - 0.2;
    const int32_t correction = int32_t(std::trunc(banded));
    if (correction != 0 && Traces(0))
        GlobalLogPrintf(
            m_logLevel,
            "VideoCorr: (timer) t=%.4fs, fr=%.4f, sr=%.4f, corr=%I64d, async=%I64d, vsync=%.3f -> "
            "recommend corr=%d",
            t, fr, sr, m_videoOffset.load(), drift, r, correction);
    return correction;
}

void CCaptureTimer::AddVideoOffset(int32_t frames) {
    // Both the offset and the frame count move, so both methods of GetCorrection see the change.
    // Two frames add 3840 samples, which turns a drift of -5760 into -1920, within the band.
    m_videoOffset = int64_t(double(m_videoOffset.load()) + double(frames) * m_samplesPerFrame);
    m_videoFrames += frames;
}

int64_t CCaptureTimer::GetVideoOffsetFrames() const {
    // Truncates towards zero, so an offset of less than one frame reads as 0.
    return m_samplesPerFrame > 0 ? int64_t(double(m_videoOffset.load()) / m_samplesPerFrame) : 0;
}

int64_t CCaptureTimer::GetStartOffsetFrames() const {
    return m_samplesPerFrame > 0 ? int64_t(double(m_startOffset.load()) / m_samplesPerFrame) : 0;
}

double CCaptureTimer::GetMeasuredFrameRate() const {
    const double m = m_measuredFrameRate.load();
    return m > 0 ? m : m_frameRate;
}

double CCaptureTimer::GetMeasuredSampleRate() const {
    const double m = m_measuredSampleRate.load();
    return m > 0 ? m : double(m_sampleRate);
}

double CCaptureTimer::GetStretchFactor() const {
    const double sr = m_measuredSampleRate.load(), fr = m_measuredFrameRate.load();
    // The audio ratio comes first: 47952 measured against 48000 gives 0.999. The frame-rate ratio
    // serves only without a nominal sample rate, and 1.0 means no stretching.
    if (m_sampleRate > 0)
        return sr > 0 ? sr / m_sampleRate : 1.0;
    if (m_frameRate > 0 && sr > 0 && fr > 0)
        return fr / m_frameRate;
    return 1.0;
}
