/*
 * Works out tempo and bar length from taps, and finds onsets in 16-bit audio by comparing the
 * peaks of neighbouring 50-frame blocks. The free functions keep no state: both onset searches
 * take one threshold from OnsetThreshold at the starting frame, then walk block by block and let
 * IsQuietBefore confirm a sharp rise. TapSequence alone carries state from call to call, with its
 * counter deciding what the next tap means.
 */
#include "DspNew/LoopFinder.h"

#include <algorithm>
#include <cmath>

namespace loopfinder {

double TapTempo(int32_t beats, double ms) {
    const double span = std::max(std::fabs(ms), 0.1);
    return std::min(beats * 60000.0 / span, kMaxTempo);
}

// The negated comparison also catches NaN, which would pass a plain tempo < 20 test.
double ClampTempo(double tempo, bool valid) {
    if (!valid || !(tempo >= 20.0))
        return 20.0;
    return std::min(tempo, kMaxTempo);
}

// Four beats at 44100 Hz and tempo 120 give 4 x 44100 x 60 / 120 = 88200 frames.
int32_t BarFrames(int32_t beats, int32_t sampleRate, double tempo) {
    tempo = std::max(tempo, 1.0);
    return int32_t(std::trunc(beats * double(sampleRate) * 60.0 / tempo));
}

int32_t BarShift(int32_t startTime, int32_t bar) {
    if (bar <= 0)
        return 0;
    // C++ remainders keep the sign of the dividend, so the bar is added and the remainder taken
    // again. Start -30 with bar 100 gives -30, then 70, and a shift of 30 to reach 0.
    const int32_t rest = ((startTime % bar) + bar) % bar;
    return rest == 0 ? 0 : bar - rest;
}

namespace {

// The largest value of the last channel over frames [from, to), never below 0.
int32_t Peak(const Samples& s, int64_t from, int64_t to) {
    // Clamping here lets callers pass blocks that stick out at either end; a range wholly outside
    // the data yields 0.
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, s.frames);
    int32_t peak = 0;
    const int32_t last = s.channels - 1;
    for (int64_t f = from; f < to; ++f)
        peak = std::max<int32_t>(peak, s.values[f * s.channels + last]);
    return peak;
}

int32_t BlockPeak(const Samples& s, int64_t first) {
    return Peak(s, first, first + kBlock);
}

bool Usable(const Samples& s) {
    return s.values && s.frames > 0 && s.channels > 0 && s.sampleRate > 0;
}

} // namespace

int32_t OnsetThreshold(const Samples& s, int32_t p) {
    if (!Usable(s))
        return 0;
    int64_t from = p, to = int64_t(p) + s.sampleRate;
    if (to > s.frames) {
        from = std::max<int64_t>(0, int64_t(s.frames) - s.sampleRate);
        to = s.frames;
    }
    return Peak(s, from, to) / 3;
}

// Reads forward from p, 40 x 50 = 2000 frames, so a caller testing a rise must pass a frame about
// 2000 earlier. Blocks past the end are left out.
bool IsQuietBefore(const Samples& s, int32_t p) {
    if (!Usable(s))
        return true;
    const int32_t threshold = OnsetThreshold(s, p);
    int32_t previous = BlockPeak(s, p);
    for (int32_t k = 1; k < kQuietBlocks; ++k) {
        const int64_t first = int64_t(p) + int64_t(k) * kBlock;
        if (first >= s.frames)
            break;
        const int32_t peak = BlockPeak(s, first);
        if (peak - previous > threshold)
            return false;
        previous = peak;
    }
    return true;
}

int32_t FindNextOnset(const Samples& s, int32_t p) {
    if (!Usable(s) || p < 0)
        return -1;
    const int32_t length = s.frames;
    if (int64_t(p) + 2 * kBlock >= length)
        return length;
    const int32_t threshold = OnsetThreshold(s, p);
    if (threshold <= 0)
        return -1; // a silent second holds no onset
    // The block at p itself is skipped, so a search started on an onset moves on to a later one.
    int32_t reference = BlockPeak(s, int64_t(p) + kBlock);
    bool quiet = true;
    for (int64_t first = int64_t(p) + 2 * kBlock;; first += kBlock) {
        if (first >= length)
            return length;
        const int32_t peak = BlockPeak(s, first);
        const int32_t rise = peak - reference;
        // A rise at frame 2000 or earlier is accepted untested, since quiet is still true there.
        // From then on the 40 blocks tested end right before the rising block.
        if (rise > threshold && first > 2000)
            quiet = IsQuietBefore(s, int32_t(first - 2000));
        if (rise >= threshold && quiet)
            return int32_t(first);
        reference = peak;
    }
}

int32_t FindPreviousOnset(const Samples& s, int32_t p) {
    if (!Usable(s) || p < 0)
        return -1;
    if (p < kBlock)
        return 0;
    if (p >= s.frames)
        p = s.frames - 1;
    const int32_t threshold = OnsetThreshold(s, p);
    if (threshold <= 0)
        return -1;
    // Block k covers frames p - 50k - 49 .. p - 50k.
    auto block = [&](int64_t k) { return BlockPeak(s, int64_t(p) - kBlock * k - (kBlock - 1)); };
    int32_t later = block(0);
    bool quiet = true;
    for (int64_t k = 1;; ++k) {
        if (int64_t(p) - kBlock * k - (kBlock - 1) < 0)
            return -1; // the start of the data
        const int32_t peak = block(k);
        // Walking backwards, the rise is the later block's peak minus the earlier one's.
        const int32_t rise = later - peak;
        if (rise > threshold) {
            // The 2000 frames tested end just before p - 50(k + 1), the frame returned. A rise too
            // near the start for that window is answered with frame 0.
            const int64_t before = int64_t(p) - kBlock * k - 2050;
            if (before <= 0)
                return 0;
            quiet = IsQuietBefore(s, int32_t(before));
        }
        if (rise >= threshold && quiet)
            return int32_t(int64_t(p) - kBlock * (k + 1));
        later = peak;
    }
}

TapSequence::Result TapSequence::Tap(uint32_t nowMs, int32_t beats, int32_t startMarker, int32_t playPosition,
                                     int32_t sampleRate, int32_t projectLength) {
    // With at least one beat the finishing tap has count 2 or more and can't coincide with the
    // reference tap, which has count 1.
    beats = std::max(beats, 1);
    sampleRate = std::max(sampleRate, 1);
    if (m_count < 0) {
        m_count = 0;
        m_sequenceStart = playPosition >= 0 ? playPosition : startMarker;
        m_firstMs = nowMs;
        return {Step::kStarted, 0, 0.0, m_sequenceStart, m_sequenceStart};
    }
    ++m_count;
    if (m_count > beats + 1)
        return {Step::kIgnored, m_count, 0.0, 0, 0};
    if (m_count == 1) {
        m_secondMs = nowMs;
        // Unsigned subtraction keeps the interval right when the millisecond counter wraps. The
        // 64-bit product avoids overflow before the division by 1000.
        m_secondPosition = int32_t(int64_t(nowMs - m_firstMs) * sampleRate / 1000 + m_sequenceStart);
        return {Step::kReference, 1, 0.0, m_secondPosition, m_secondPosition};
    }
    const int64_t elapsed = int64_t(nowMs - m_secondMs);
    if (elapsed <= 0)
        return {Step::kIgnored, m_count, 0.0, 0, 0}; // taps in one millisecond count once
    const int64_t end = m_secondPosition + elapsed * sampleRate / 1000;
    if (end >= projectLength) {
        m_count = -1;
        return {Step::kEnded, 0, 0.0, 0, 0};
    }
    // Time runs from the reference tap, so count - 1 beats have passed. With beats = 4 and taps
    // 500 ms apart, the sixth tap has count 5 and elapsed 2000, giving tempo 120.
    const double tempo = TapTempo(m_count - 1, double(elapsed));
    if (m_count == beats + 1)
        return {Step::kFinished, m_count, tempo, m_secondPosition, int32_t(end)};
    return {Step::kCounting, m_count, tempo, 0, 0};
}

} // namespace loopfinder
