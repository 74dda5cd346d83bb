// The loop finder's reckoning: the tap sequence that turns taps along with playback into a tempo
// and one bar, the onset searches that nudge the bar's markers onto beats, and the bar
// alignment of the object. No window: the dialog (dialogs/LoopFinderDlg) drives it. GUI thread.
#pragma once

#include <cstdint>

namespace loopfinder {

constexpr int32_t kBlock = 50;       // frames of one onset block
constexpr int32_t kQuietBlocks = 40; // blocks read before a rise to call it an onset
constexpr double kMaxTempo = 300.0;

// beats x 60000 / |ms| (|ms| at least 0.1), at most 300.
double TapTempo(int32_t beats, double ms);
// The tempo text's bounds: below 20 (or no number) 20, above 300 300.
double ClampTempo(double tempo, bool valid);
// The bar length of beats at the tempo (below 1 taken as 1), in frames.
int32_t BarFrames(int32_t beats, int32_t sampleRate, double tempo);
// How far a start time moves to the next multiple of the bar (0 on a boundary or for no bar).
int32_t BarShift(int32_t startTime, int32_t bar);

// The 16-bit values of a sample as the searches read them (interleaved, channels per frame).
struct Samples {
    const int16_t* values;
    int32_t channels;
    int32_t frames; // the project's length
    int32_t sampleRate;
};
// A third of the largest value of the last channel over one second from p (the last second,
// or everything, near the end).
int32_t OnsetThreshold(const Samples& s, int32_t p);
// No block of the 40 from p rises above its predecessor by more than the threshold at p.
bool IsQuietBefore(const Samples& s, int32_t p);
// The first frame of the block where the level rises by the threshold after quiet; the length
// when the search reaches the end; -1 when there is none to find (no data, a silent second).
int32_t FindNextOnset(const Samples& s, int32_t p);
// The same backwards from p; -1 at the start of the data or for a silent second.
int32_t FindPreviousOnset(const Samples& s, int32_t p);

// The tap sequence: idle, the first tap (playback starts), the reference tap, then one tap per
// beat until beats + 1, when the bar is set.
class TapSequence {
public:
    enum class Step {
        kStarted,   // the first tap: play from `start`
        kReference, // the second tap: the clock starts
        kCounting,  // a tempo after each tap
        kFinished,  // the bar from start to end, the tempo of its beats
        kEnded,     // the tap lies beyond the project: the sequence is over
        kIgnored,   // taps after the bar, or too close together to count
    };
    struct Result {
        Step step;
        int32_t count;
        double tempo;
        int32_t start, end; // frames (kStarted: start; kFinished: the bar)
    };
    // A tap at nowMs; playPosition is where playback stands when it already plays (else -1).
    Result Tap(uint32_t nowMs, int32_t beats, int32_t startMarker, int32_t playPosition, int32_t sampleRate,
               int32_t projectLength);
    void Reset() { m_count = -1; }
    int32_t Count() const { return m_count; }

private:
    int32_t m_count = -1;
    uint32_t m_firstMs = 0, m_secondMs = 0;
    int32_t m_sequenceStart = 0, m_secondPosition = 0;
};

} // namespace loopfinder
