// The spectral engine: one record per processing job (the cleaning compound's stream), with the
// settings it processes by, the curves and noise prints handed to it, the overlap frame engine
// that cuts each channel into windowed frames and puts them back by weighted overlap-add, the
// per-frame callbacks (denoiser and dehisser, spectral gate, FFT filter, vocoder) and the stream
// driver that feeds it block by block with a fixed delay.
//
// Threads: set-up, start, stop, reinitialisation and every settings write run on the GUI thread;
// ProcessStream runs on the thread on which the audio engine runs its effects. The processing
// thread allocates nothing, takes no blocking lock and touches no file: its memory is one block
// (FrameMemory) that the GUI thread builds and hands over with one pointer store; the block it
// replaces comes back to the GUI thread to be freed. Scalars cross as atomics, curves and noise
// prints through CCurveExchange.
#pragma once

#include "AudioEffects/CurveExchange.h"

#include <atomic>
#include <cstdint>
#include <memory>

class IAudioEffect;

namespace spectral {

// Processing kinds, the frame callback the stream calls.
enum ProcessingKind : int32_t {
    KIND_FFT_FILTER = 1,
    KIND_SPECTRAL_GATE = 2,
    KIND_DENOISER = 3,
    KIND_NONE = 4,
    KIND_VOCODER = 5,
};
// Creation kinds.
enum EngineKind : int32_t { ENGINE_COMPOUND = 2, ENGINE_ANALYSIS = 3 };

constexpr int32_t kMinFft = 256, kMaxFft = 16384;

// ---- geometry -------------------------------------------------------------------------------

// The frame geometry of a precision mode for FFT size n (see OverlapFrames.cpp).
struct Geometry {
    int32_t mode = 0;
    int32_t n = 0;
    int32_t windowLength = 0;                    // L
    float overlap = 0;                           // F
    int32_t hop = 0;                             // a = s
    int32_t blocks = 0;                          // ring capacity in units of N
    int32_t halfAnalysis = 0, halfSynthesis = 0; // h_a, h_s
    int32_t spanAnalysis = 0, spanSynthesis = 0; // positions one frame reads and writes
    bool plain = false;     // frame index = offset in the frame (else absolute position mod N)
    bool hann = false;      // mode 11
    int32_t ringLength = 0; // R_in = R_out = 4L
};

// The analysis window's weight at offset k of half-length h: the centred Hamming window times the
// sinc of `period` (before scaling to the sum 2).
double AnalysisWindowWeight(int32_t k, int32_t h, int32_t period);

// Modes 2..11; false (geometry untouched) for other modes or an n outside 256..16384 or no
// power of two. `kind` 4 takes the triangular windows.
bool MakeGeometry(int32_t mode, int32_t n, int32_t kind, Geometry* out);
// Hops allowed for a stream call of b samples.
int32_t HopBudget(const Geometry& g, int32_t b);
// Whether memory made for `made` serves `wanted` (same N, at least its blocks).
bool MemoryServes(const Geometry& made, const Geometry& wanted);

int32_t PrecisionSettingToMode(int32_t setting);
// (mode, block length) -> (allowance, window term); false for modes without a latency.
bool StreamLatencyParts(int32_t mode, int32_t b, int32_t* allowance, int32_t* windowTerm);
// The delay in samples of a stream of the precision setting and block length.
int32_t StreamLatency(int32_t setting, int32_t b);

// ---- settings the processing reads ----------------------------------------------------------

// Written on the GUI thread (from the attached effects or by a dialog), read per frame.
struct EngineSettings {
    std::atomic<int32_t> fftSize{2048};
    std::atomic<int32_t> precisionMode{3};
    std::atomic<int32_t> processingKind{KIND_DENOISER};
    // FFT filter: 2 gain curve, 3 target over reference; curve source 1 fixed, 2/3 morph; variant
    // 1..4; morph length in frames.
    std::atomic<int32_t> filterMode{2};
    std::atomic<int32_t> curveSource{1};
    std::atomic<int32_t> filterVariant{1};
    std::atomic<float> morphLength{10};
    // Denoiser ("ampfaktor", "mix", switch, "inversflag", "SubBassFilterFlag", "CamcorderNoiseFlag",
    // "LanguageOptimizedFlag", numbered 33 and 34).
    std::atomic<float> denoiserAmp{50}, denoiserMix{12};
    std::atomic<int32_t> denoiserOff{1}, denoiserInvert{0}, subBass{0}, camcorder{0}, language{0};
    std::atomic<int32_t> denoiserCamcorderProfile{0}, voiceProtection{0};
    // Dehisser ("ampfaktor", "mix", "inversflag", switch 6, numbered 33).
    std::atomic<float> dehisserAmp{35}, dehisserMix{6};
    std::atomic<int32_t> dehisserInvert{0}, dehisserOff{1}, learnedFloor{0};
    // FFT filter switch (14).
    std::atomic<int32_t> filterOff{1};
    // The spectral gate's numbered values: threshold 0, reduction 1, gate off 6, invert 11,
    // curve off 14, and whether the stream applies the curve.
    std::atomic<float> gateThreshold{0}, gateReduction{0};
    std::atomic<int32_t> gateOff{0}, gateInvert{0}, gateCurveOff{1}, gateCurve{0};
    // Vocoder values (no vocoder effect is ever attached: they stay 0 unless a test sets them).
    std::atomic<float> smoothTime{0}, ampSmooth{0}, formant{0}, glaettung{0}, shiftFilter{0};
    std::atomic<float> carrierLevel{-100}, modulatorLevel{-100}, outputLevel{-100};
    std::atomic<int32_t> stereoToCarrier{0}, swapCarrier{0};
    // The camcorder profile's noise level and value.
    std::atomic<float> camcorderLevel{0.4f}, camcorderValue{50};
};

// Curves handed to the processing, N + 2 floats each (bin i at index i).
enum CurveId : int32_t {
    CURVE_FILTER = 0, // channel 10, the FFT filter's gains ("bufferfilter")
    CURVE_TARGET,     // matching target
    CURVE_ANALYSIS,   // "Analysebuffer", the analysed spectrum (mode 3's reference)
    CURVE_PRINT1,     // "NBQKanal1"
    CURVE_PRINT2,     // "NBQKanal2"
    CURVE_START_GAIN,
    CURVE_END_GAIN,
    CURVE_START_TARGET,
    CURVE_END_TARGET,
    CURVE_START_REF,
    CURVE_END_REF,
    CURVE_LEARNED_FLOOR, // the dehisser's learned per-bin floor
    CURVE_COUNT
};

// What the processing publishes for the displays: levels in dB and the last applied gains. The
// GUI thread reads it whenever it paints; the values are atomics, so a reader sees each value
// whole.
struct DisplayRecord {
    std::atomic<float> inputLevel{-100}, outputLevel{-100};
    std::atomic<uint32_t> frames{0};
    std::atomic<uint32_t> underruns{0};
};

// ---- the processing memory ------------------------------------------------------------------

struct SlotMemory {
    float* input = nullptr;    // R_in floats
    float* output = nullptr;   // R_out floats
    float* frame = nullptr;    // N + 12, aligned
    float* carrier = nullptr;  // N + 12, aligned (vocoder carrier frame)
    float* scratch = nullptr;  // N + 12, aligned: the transforms' out-of-place half
    float* handOver = nullptr; // the caller-side ring, handOverLength floats
    // Denoiser work: saved spectrum (N + 2), powers/magnitudes, scratch, gains, residual, rise/fall
    // state, noise print copy (N/2 + 2 each).
    float* saved = nullptr;
    float* a = nullptr;
    float* b = nullptr;
    float* g = nullptr;
    float* r = nullptr;
    float* s = nullptr;
    float* p = nullptr;
    float* peaks = nullptr;
    // Vocoder: envelope (N), envelope state (N/2 + 2), tilt (N/2 + 2), two saved spectra (N + 2)
    // and the resampling scratch (N).
    float* envelope = nullptr;
    float* envelopeState = nullptr;
    float* tilt = nullptr;
    float* savedCarrier = nullptr;
    float* savedModulator = nullptr;
    float* resample = nullptr;
};

// Everything the processing thread uses, made at once for a geometry and a slot count.
struct FrameMemory {
    Geometry made; // the geometry the rings were sized for (blocks, N)
    int32_t slots = 0;
    int32_t ringCapacity = 0; // blocks * N
    int32_t handOverLength = 0;
    int32_t blockLength = 2048; // the stream's block length the delay is reported for
    SlotMemory slot[2];
    float* analysisWindow = nullptr;  // 4N + 2
    float* synthesisWindow = nullptr; // 4N + 2
    float* inverseGain = nullptr;     // per phase of the hop (4N)
    // The geometry and kind the windows were last made for: the first block of a fresh block
    // does not make them again.
    Geometry windowsFor;
    int32_t windowsKind = 0;
    ~FrameMemory();
};

// Builds the memory for up to `slots` channels and the largest geometry of `wanted`'s N among
// `wanted` and mode 7's, with a hand-over ring for `latency` samples plus blocks of `block`;
// null when memory runs out (nothing leaks). `failAt` > 0 fails the failAt-th allocation (tests).
FrameMemory* BuildFrameMemory(const Geometry& wanted, int32_t slots, int32_t latency, int32_t block,
                              int32_t failAt = 0, int32_t kind = KIND_DENOISER);
// The windows and the chain's gain of a geometry for a processing kind (no allocation).
void MakeWindows(const Geometry& g, int32_t kind, float* analysis, float* synthesis, float* inverseGain);

// ---- the engine -----------------------------------------------------------------------------

class SpectralEngine {
public:
    SpectralEngine() = default;
    ~SpectralEngine();
    SpectralEngine(const SpectralEngine&) = delete;
    SpectralEngine& operator=(const SpectralEngine&) = delete;

    // Set-up for a creation kind, channel count, single-channel flag and FFT length; false when
    // the length is refused (no power of two in 256..16384) or memory runs out, and the engine
    // then stays without curves.
    bool SetUp(int32_t kind, int32_t channels, int32_t singleChannel, int32_t fftLength);
    void Release();

    // GUI thread: makes the processing memory for the current settings (`channels` slots) and
    // the stream's block length `block`, and hands it to the processing with one pointer store.
    // The block it replaces is freed at the next call of Start, Stop or CollectRetired. False when
    // memory runs out or the settings are refused; the previous memory then stays.
    bool Start(int32_t channels, int32_t block);
    // GUI thread: takes the memory back from the processing once it is not inside a call, and
    // frees it.
    void Stop();
    void CollectRetired();
    bool Started() const {
        return live.load(std::memory_order_acquire) || pending.load(std::memory_order_acquire);
    }
    // Asks the processing to rebuild its rings and windows before the next block.
    void RequestRestart() { restartPending.store(1, std::memory_order_release); }

    // GUI thread: FFT size (256..16384, power of two) and precision mode (2..11); a refused value
    // keeps the old one and is logged. True when accepted.
    bool SetFftSize(int32_t n);
    bool SetPrecisionMode(int32_t mode);

    // Publishes a curve (GUI thread); `values` floats, the rest keep `fill`.
    void PublishCurve(CurveId id, const float* values, int32_t count, float fill);
    // The processing's view of a curve (processing thread): N + 2 floats, or null before set-up.
    const float* AcquireCurve(CurveId id) { return curves[id].Acquire(); }

    // The stream: `frames` samples of `channels` channels at `data` (16-bit or float, interleaved
    // when `channels` is 2) are replaced by the processed samples of StreamLatency samples
    // before. False (data untouched) before Start or for a channel count the memory was not made
    // for. Allocates nothing, takes no lock.
    bool ProcessStream(void* data, int32_t frames, int32_t channels, bool isFloat);
    // The same on separate channel buffers (one float buffer per channel, full scale 1.0).
    bool ProcessStreamChannels(float* const* buffers, int32_t frames, int32_t channels);

    // The delay the stream applies now, in samples.
    int32_t Latency() const { return latency.load(std::memory_order_acquire); }

    EngineSettings settings;
    DisplayRecord display;
    int32_t Kind() const { return kind; }
    int32_t CurveLength() const { return curveLength; }

    // Tests: fail the n-th allocation of the next Start.
    int32_t failAllocationAt = 0;

private:
    friend struct StreamRun;
    bool Rebuild(FrameMemory& m, const Geometry& g);
    FrameMemory* EnterCall(int32_t channels);
    bool RunBlock(FrameMemory& m, float* const* in, int32_t frames, int32_t channels, int32_t stride,
                  bool isFloat, void* raw);

    int32_t kind = 0;
    int32_t channelCount = 1;
    int32_t singleChannelBuffers = 1;
    int32_t curveLength = 0;
    CCurveExchange curves[CURVE_COUNT];
    std::atomic<FrameMemory*> pending{nullptr};
    std::atomic<FrameMemory*> live{nullptr};
    std::atomic<FrameMemory*> retired{nullptr};
    std::atomic<bool> inCall{false};
    std::atomic<int32_t> restartPending{1};
    std::atomic<int32_t> latency{0};

    // Processing-thread state of the stream.
    Geometry geometry;
    int64_t written = 0; // samples fed per slot
    int64_t emitted = 0; // output positions finished per slot
    int64_t handedOut = 0;
    int64_t centre = 0; // p_a = p_s
    int32_t delay = 0;
    float morphCounter = 1.0f;
    int64_t lastStart = 0;
    bool firstBlock = true;
    uint32_t randomState = 22222;

public:
    // Frame callbacks (FrameCallbacks.cpp); each transforms X forward, works on its spectrum and
    // transforms it back.
    void DenoiserFrame(SlotMemory& s, int32_t slotIndex, int32_t transformMode);
    void SpectralGateFrame(SlotMemory& s);
    void FftFilterFrameStatic(SlotMemory& s);
    void FftFilterFrameMorph(SlotMemory& s);
    void FftFilterFrameMovingMorph(SlotMemory& s);
    void FftFilterFrameSlide(SlotMemory& s);
    void FftFilterFramePeaks(SlotMemory& s);
    void VocoderFrame(SlotMemory& s, bool resetEnvelope);
    // a·c, plus b·(a pseudo-random 0..32767) when b > 0: the engine's own generator.
    float RandomSpread(float a, float b, float c);
    int32_t FrameSize() const { return geometry.n; }
    float MorphCounter() const { return morphCounter; }
    void SetMorphCounter(float c) { morphCounter = c; }
};

// The processing-allowed flag of long offline loops (1 allowed, 0 cancel).
int32_t GetContinueFlag();
void SetContinueFlag(int32_t value);

} // namespace spectral
