// The declipper engine: clipped runs found by a tracker per channel are redrawn by the cubic
// through the good samples around them, the result is scaled by the output level and, unless the
// inverse output is asked, kept below -0.1 dB by a look-ahead peak limiter. The whole stream is
// handed back exactly kDeclipLatency frames late, with the limiter on or off, so that switching
// either never moves the sound in time.
//
// Threads: the holder is made, started and stopped on the GUI thread; DeclipBlock runs on the
// thread on which the audio engine runs its effects. Every array the processing uses is part of
// the engine object (rings, trackers' run buffers, the limiter's record), made with it: a block
// allocates nothing, takes no lock and touches no file. The settings come in by value with each
// block.
#pragma once

#include <atomic>
#include <cstdint>

struct SpectralEngineServices;

namespace spectral {

// ---- the look-ahead limiter ------------------------------------------------------------------

// Per-channel delay lines of the limiter: the detector delay and the look-ahead together stay
// within 600 frames.
constexpr int32_t kLimiterSpan = 600;
constexpr int32_t kLimiterChannels = 2;

struct DynamicsRecord {
    // Parameters (ms, dB, ratios).
    float attack = 15, release = 30, threshold = 0, threshold2 = 0, ratio = 1, ratio2 = 1;
    float floorDb = -100, ceilingDb = -0.1f, knee = 0;
    int32_t curveType = 5;
    int32_t flags = 4; // bit 0 curve set-up pending, bit 1 set up, bit 2 output peak stage on
    int16_t detector = 1;
    // Gain for an input level of -0.4 i dB, and its copy for the display.
    float table[256] = {};
    float displayTable[256] = {};
    float displayPoints[4] = {};
    // Derived at set-up.
    double rate = 44100;
    double attackCoefficient = 0, releaseCoefficient = 0;
    double gainFall = 0, gainRise = 0; // table gain falling / rising
    double outAttack = 0, outRelease = 0;
    int32_t hold = 0, window = 1;
    int32_t lookAhead = 0, detectorDelay = 0; // frames
    // State.
    int32_t countdown = 0;
    double envelope = 0, gain = 1, previousTableGain = 1;
    double target[kLimiterChannels] = {}, smoothed[kLimiterChannels] = {}, heldPeak[kLimiterChannels] = {};
    int32_t holdCounter[kLimiterChannels] = {};
    int32_t limiting[kLimiterChannels] = {};
    float ceiling = 0; // in sample units of the 16-bit scale
    // The input history (detector delay) and the look-ahead ring of each channel.
    float history[kLimiterChannels][kLimiterSpan + 1] = {};
    float ring[kLimiterChannels][kLimiterSpan + 1] = {};
    int32_t historyPos = 0, ringPos = 0;
};

// The preview's fixed configuration (attack 15 ms, release 30 ms, ceiling -0.1 dB, curve type 5,
// output stage on), then the derived values for `rate` Hz and the gain table; a = 0 as the
// preview uses it.
void DynamicsConfigure(DynamicsRecord& r);
void DynamicsSetup(DynamicsRecord& r, int32_t a, double rate);
void DynamicsBuildTable(DynamicsRecord& r);
void DynamicsReset(DynamicsRecord& r);
// The delay in frames the limiter applies (detector delay plus look-ahead).
inline int32_t DynamicsDelay(const DynamicsRecord& r) {
    return r.detectorDelay + r.lookAhead;
}
// Limits `frames` interleaved frames of `channels` (1 or 2) values in the 16-bit scale in place,
// DynamicsDelay frames late. `limit` false only delays (the detector keeps following).
void DynamicsProcessBlock(DynamicsRecord& r, float* values, int32_t frames, int32_t channels, bool limit);

// ---- clip trackers and the fill ----------------------------------------------------------------

constexpr int32_t kMaxRunSamples = 1000;
constexpr int32_t kMaxWindowOrder = 10;

struct ClipTracker {
    int32_t state = 0; // 0 idle, 1 candidate run, 2 confirmed run, 3 past a run left alone
    int64_t runStart = 0, runEnd = 0;
    int32_t runLength = 0;
    float lastBefore = 0, endSample = 0;
    float older[2] = {};  // the two samples before lastBefore, newest first
    float recent[3] = {}; // the newest three samples seen, newest first
    float window[20] = {};
    int64_t counter = 0;
    int32_t collected = 0;
    float runLast = 0;
    float run[kMaxRunSamples] = {};
};

struct ClipSettings {
    float threshold = 32768; // 16-bit scale
    int32_t minimumRun = 2;  // "DeclipMaxClipSamples"
    int32_t windowOrder = 1; // "DeclipSmooth"
    int32_t repairMode = 2;  // 0 every run, 1 classify, 2 classify strictly
};

// Whether the window ends in a strictly monotonic return towards zero for a run of the sign of
// `reference`: x goes to w[order]; 1 when it passes (the window stays), else the window shifts one
// place towards w[0] and 0.
int32_t IsMonotonicReturn(float x, float reference, float* window, int32_t order);
// v[0..n-1] = the cubic through the four points at x = 0..n-1 (Newton's divided differences);
// with two points at the same place, the parabola through the three distinct ones.
void CubicFill(float* v, int32_t n, const float px[4], const float py[4]);

// One sample through a tracker; a repair writes its values into `fill` (kMaxRunSamples floats)
// and returns the run's length (0 when nothing is repaired).
int32_t ClipTrackerStep(ClipTracker& t, float x, const ClipSettings& s, float* fill);
void ClipTrackerReset(ClipTracker& t);

// ---- the declipper engine --------------------------------------------------------------------

// The stream's fixed delay: the detector look-behind of the trackers plus the limiter's 600.
constexpr int32_t kDeclipLatency = 2022;
// Ring length in frames (a power of two above the delay).
constexpr int32_t kDeclipRing = 4096;

struct DeclipSettings {
    float outputLevel = -0.5f;   // dB, parameter 1
    float clippingLevel = -0.1f; // dB, parameter 2
    int32_t limiter = 1;         // parameter 3
    int32_t repairMode = 2;      // parameter 4
    int32_t windowOrder = 1;     // parameter 5
    int32_t minimumRun = 2;      // parameter 0
    int32_t inverse = 0;         // parameter 6
    int32_t bypass = 0;          // the unprocessed signal, delayed as the processed one
};

struct DeclipLevels {
    float input = -100, output = -100, clipping = -100; // dB of 16-bit full scale
};

class DeclipperEngine {
public:
    explicit DeclipperEngine(double rate = 44100);
    // Before a stream: trackers, rings and the limiter start afresh (the processing thread's own
    // call); RequestRestart asks for it from another thread before the next block.
    void Restart();
    void RequestRestart();
    void SetRate(double rate);
    // `frames` frames of `channels` (1 or 2) interleaved values, 16-bit or float (full scale 1),
    // processed in place, kDeclipLatency frames late. False for a bad channel count.
    bool DeclipBlock(void* data, int32_t frames, int32_t channels, bool isFloat, const DeclipSettings& s,
                     DeclipLevels* levels);
    int64_t RepairedRuns() const { return repaired; }

private:
    void Step(float* frame, int32_t channels, const DeclipSettings& s, const ClipSettings& cs, float gain,
              DeclipLevels& peak);

    double rate;
    bool restart = true;
    std::atomic<bool> restartRequested{false};
    int32_t channelCount = 0;
    int64_t written = 0; // frames written into the rings
    ClipTracker trackers[2];
    float fill[kMaxRunSamples] = {};
    float input[kDeclipRing * 2] = {};     // ring A: the unprocessed frames
    float processed[kDeclipRing * 2] = {}; // ring B: scaled and repaired
    float limiterIn[2] = {};
    DynamicsRecord dynamics;
    int64_t repaired = 0;
    int32_t lag = kDeclipLatency - kLimiterSpan; // ring delay before the limiter
};

// The declipper effect's handle on its engine (one pointer), reached through the engine services:
// the engine is made with the holder from the effects' tracked allocator.
class SpectralEngineHolder {
public:
    static SpectralEngineHolder* CreateDeclipper(double rate);
    ~SpectralEngineHolder();
    SpectralEngineHolder(const SpectralEngineHolder&) = delete;
    SpectralEngineHolder& operator=(const SpectralEngineHolder&) = delete;
    // Any thread: the next block starts the stream afresh.
    void RequestRestart();
    // 1 when processed (layout bit 0 float, bit 1 interleaved stereo); 0 for a byte count of no
    // whole frame (data untouched). A change of layout starts the stream afresh.
    int32_t ProcessBlock(void* data, int32_t bytes, int32_t layoutFlags, const DeclipSettings& s,
                         DeclipLevels* levels);
    DeclipperEngine* Engine() { return engine; }

private:
    SpectralEngineHolder() = default;
    DeclipperEngine* engine = nullptr;
};

// The declipper's entries of the effects' engine services (AudioEffects/SpectralEngine.h).
void FillDeclipperServices(::SpectralEngineServices& services);

} // namespace spectral
