// The grain time-stretch engine's records: the input ring, process slots, grains and their frame
// pool, the resampling stage, the settings, IO and stream fields of the engine, and the build that
// the GUI thread makes and the processing thread takes over. Everything a block touches is made
// with the engine; a block allocates nothing, takes no lock and touches no file.
// Counts of the IO record are interleaved samples (two per stereo frame); positions of slots,
// grains and the ring are frames.
#pragma once

#include "AudioEffects/TimeStretchContext.h"

#include <cstdint>

namespace stretch {

constexpr int32_t kUnset = 800000000;
constexpr int32_t kGrainSlots = 800;
constexpr int32_t kProcessSlots = 40;
constexpr int32_t kMarkRing = 100;
// The grain frame pool: chunks of stereo float frames a grain takes as one run.
constexpr int32_t kChunkFrames = 256;
constexpr int32_t kPoolChunks = 1600;
// The largest vocoder frame (index 5: N 4096) and its transform.
constexpr int32_t kMaxVocoderN = 4096;
constexpr int32_t kMaxFft = 2 * kMaxVocoderN;
// The splice search's window buffer (frames) and largest transform.
constexpr int32_t kSearchFrames = 32768;
constexpr int32_t kMaxSearchFft = 16384;
// Polyphase filter: at most 1280 phases of 64 taps.
constexpr int32_t kTapsPerPhase = 64;
constexpr int32_t kMaxPhases = 1280;
// A phase's taps as the inner product reads them, in whole 8-float rows.
constexpr int32_t kPhaseStride = (kTapsPerPhase + 7) / 8 * 8;
// The polyphase converter takes its input in runs of at most this many frames.
constexpr int32_t kPolyphaseChunk = 512;

// ---- input ring ----
// The storage holds float frames (16-bit streams are widened as they come in); reads deliver
// either format.
struct InputRing {
    int32_t sixteenBit = 0;
    int32_t restart = 0;
    int16_t* buffer16 = nullptr;
    float* bufferFloat = nullptr;
    int32_t writeIndex = 0; // frame index of the write position inside the storage
    int32_t newestTotal = 0;
    int32_t baseIndex = 0;
    int32_t oldest = 0;
    int32_t newest = 0;
    int32_t wrapped = 0;
    int32_t filledTotal = 0;
    int32_t capacity = 0;
    int32_t lastBeat = -1, lastQuarter = -1, dataEnd = -1;
    int32_t requested = 0;
    int32_t allocatedFrames = 0;
};

// ---- process slots ----
struct ProcessSlot {
    int32_t end = kUnset;
    int32_t sourceEnd = kUnset;
    int32_t loopOffset = 0;
    int32_t writeOrigin = 0;
    int32_t start = 0;
    int32_t writePos = 0;
    int32_t readPos = 0; // nominal read position of the next segment
    int32_t anchor = 0;  // read position of the current segment's next piece
    int32_t segmentLeft = 0;
    int32_t prevSegmentEnd = 0;
    int32_t shift = 0, lastLag = 0, lastLength = 0, markerHits = 0;
    int32_t restartRequested = 0, finished = 0, active = 0, kind = 0, index = 0;
    int32_t positionMode = 0, firstGrain = 0, lastDone = 0, endDone = 0, endReached = 0, done = 0;
    int32_t grainCount = 0, slotId = 0, continuing = 0, pending = 0;
    int32_t vocoderFlag = 0;
    int32_t step = 0, stepLead = 0;
    int32_t overlap = 0, fadeIn = 0, fadeOut = 0;
    // Vocoder state.
    int32_t frameIndex = 0;
    int32_t frameSize = 0, overlapDivisor = 0;
    double factor = 1.0, previousFactor = 1.0;
    int32_t outputHopFrames = 0, inputHopFrames = 0, windowFrames = 0, halfWindow = 0;
    int32_t setupDone = 0;
};

struct SlotTable {
    ProcessSlot slots[kProcessSlots];
    int32_t idCounter = 0;
    int32_t beatEnd = kUnset;
};

// ---- grains ----
struct Grain {
    int32_t writeStart = 0, readStart = 0, length = 0, readLength = 0, readEnd = 0, writeEnd = 0;
    int32_t atSourceEnd = 0;
    float* frames = nullptr; // stereo floats from the pool, null when the slot is free
    int32_t chunk = -1, chunks = 0;
    int32_t delivered = 0; // frames mixed so far
    double grainResample = 1.0, pitchSplit = 1.0, factor = 1.0;
    int32_t index = -999;
    int32_t fadeOut = 0, fadeIn = 0;
    int32_t vocoder = 0, deferred = 0;
};

struct GrainSynth {
    SlotTable table;
    Grain grains[kGrainSlots];
    int32_t activeGrains = 0;
    int32_t grainSlotCount = 800;
    // The frame pool and its chunk map (1 = taken).
    float* pool = nullptr;
    uint8_t taken[kPoolChunks] = {};
    // Splice search: frames read from the ring, the transforms' work arrays.
    float* search = nullptr;
    float* workA = nullptr;
    float* workB = nullptr;
    float* workScratch = nullptr;
};

// ---- vocoder work ----
struct VocoderWork {
    float* analysis = nullptr;                  // window of 2N - 1 values
    float* synthesis = nullptr;                 // window of 2N - 1 values
    float* frame = nullptr;                     // FFT length + 2
    float* spectrum = nullptr;                  // FFT length + 2
    float* scratch = nullptr;                   // FFT length + 2
    float* previous[2] = {nullptr, nullptr};    // per bin and channel
    float* accumulated[2] = {nullptr, nullptr}; // per bin and channel
    int32_t builtN = 0, builtK = 0, builtFft = 0;
    double norm = 1.0;
    int32_t started = 0; // the first frame of a stream takes its phases as they are
};

// ---- resampling stage ----
struct PolyphaseConfig {
    int32_t outRate = 0, inRate = 0;
    double ratio = 1.0;
    int64_t up = 1, down = 1; // L and M
    int32_t taps = 0;
    int32_t framesProduced = 0;
    int64_t inPhase = 0, outPhase = 0;
    int32_t tapsPerPhase = kTapsPerPhase;
    int32_t initialised = 0;
};
struct ResampleBuffers {
    int32_t inCapacity = 0, outCapacity = 0;
    float* temporary = nullptr; // stereo output of one run
    // Per channel the last kPhaseStride - 1 input frames, then a run of up to kPolyphaseChunk
    // new ones: one output's frames lie in a row, oldest first.
    float* history[2] = {nullptr, nullptr};
    float* coefficients = nullptr;
    // The coefficients by phase, times L: phase p's taps ... p + 2L, p + L, p side by side from
    // the oldest input's to the newest's (kPhaseStride a phase, zeros in front past the filter),
    // so that one output is an inner product of two rows read forwards.
    float* phased = nullptr;
    // From an output of phase p the next one lies stepInputs[p] inputs on, of phase stepPhase[p].
    int32_t* stepInputs = nullptr;
    int32_t* stepPhase = nullptr;
    int32_t skipDelay = 1;
    int32_t temporaryFrames = 0;
};
struct LinearResampleState {
    double nextPos = 0, inPos = 0;
    double current[2] = {0, 0}, previous[2] = {0, 0};
};

// ---- settings and IO ----
struct StretchSettings {
    float pitch = 0;
    int32_t settingsMode = 1;
    int32_t smoothing = 0;
    double inverseTempo = 1.0;
    int32_t initialQuality = 0, resampleQuality = 0;
    int32_t spliceDefault = 1000;
    uint32_t algorithmFlags = 0;
    int32_t inputRate = 44100, outputRate = 44100;
    int32_t pitchDetector = -1;
};
struct StretchIO {
    int32_t blockSamples = 0, samplesOut = 0, capacity = 0, blockInput = 0, samplesIn = 0;
    InputRing* ring = nullptr;
    TimeStretchContext* context = nullptr;
    int32_t fillCount = 0, filled = 0;
    int32_t sourceLength = kUnset; // frames
};

struct TimeStretchEngine {
    int32_t inputCapacity = 0;
    int32_t pitchAnalysis = 0;
    int32_t grainAlgorithm = 0;
    int32_t fadeShape = 0;
    int32_t sliceMode = 0;
    double fadeWeight = 0;
    int32_t initialQuality = 0, resampleQuality = 0;
    int32_t spliceTime = 0, crossfadeTime = 0;
    int32_t spliceLength = 0, crossfadeLength = 0;
    int32_t skipUnityResample = 0;
    int32_t sliceState = 0;
    int32_t refineMarkers = 0;
    int32_t voiceSource = 0;
    int32_t shortTransition = 0;
    int32_t slotVocoder = 0;
    int32_t sampleRate = 44100;
    int32_t markerCount = 0;
    int32_t sixteenBit = 0;
    double resampleRatio = 1.0;
    double resampleRatioCopy = 1.0;
    double inverseTempo = 1.0, grainFactor = 1.0;
    double grainResample = 1.0;
    double grainPitchSplit = 1.0;
    double grainFactorBase = 1.0;
    double markerFactor = 1.0;
    double followerScale = 1.0;
    int32_t resampleOnly = 0;
    int32_t automation = 0;
    double grainFactorShown = 1.0;
    int32_t grainSlotCount = 800;
    float beatSensitivity = 5.0f;
    ProcessSlot slotTemplate;

    StretchSettings settings;
    StretchIO io;

    // Stream (the block pipeline).
    float* floatStage = nullptr;
    int32_t stageFrames = 0;
    float* fifo = nullptr; // stereo floats
    int32_t fifoFrames = 0;
    int32_t fifoWritePos = 0, fifoReadPos = 0; // frames inside the ring
    int64_t fifoRead = 0, fifoWritten = 0;     // frames since the stream reset
    int32_t blocksDone = 0;
    int32_t outputPos = 0, inputPos = 0, inputEnd = 0, outputEnd = 0;
    int32_t driftTerm = 5;
    int32_t synthFrames = 0;
    int32_t resampleDelay = 0;
    int32_t lastQuality = -1;
    double lastRatioCopy = 0;
    int32_t restarted = 0;
    int32_t streamSize = 0;
    int32_t markRingSize = kMarkRing;
    int32_t markRing[kMarkRing] = {};
    int32_t loopMode = 0;
    // Frame counters (frames) the settings give the block.
    int32_t blockInputFrames = 0, blockFrames = 0;

    // Marker extraction.
    int32_t beatRing[kMarkRing + 10] = {};
    int32_t quarterRing[kMarkRing + 11] = {};
    int32_t beatWrite = 0, quarterWrite = 0, beatStart = 0;
    int32_t lastMarkerEnd = 0;
    float tempoTag = 0;
    int32_t tempoFlagW = 0, tempoFlagA = 0;
    int32_t lengthTag = 0;

    GrainSynth synth;
    VocoderWork vocoder;
    PolyphaseConfig poly;
    ResampleBuffers resample;
    LinearResampleState linear;
    // The 16-bit block's float copy (a 16-bit block is processed in floats).
    float* blockFloat = nullptr;
    int32_t blockFloatFrames = 0;

    // The last diagnostic text (neither shown nor stored) and how many were given.
    const char* lastDiagnostic = nullptr;
    int32_t diagnostics = 0;
};

// What the GUI thread builds for a context and the processing thread takes over.
struct EngineBuild {
    TimeStretchEngine* engine = nullptr;
    InputRing* ring = nullptr;
    int32_t bufferSize = 0, multiplier = 1;
    float tempo = 1, pitch = 0;
};

inline void Diagnose(TimeStretchEngine* e, const char* text) {
    if (e) {
        e->lastDiagnostic = text;
        ++e->diagnostics;
    }
}

// Float to 16 bits: toward zero inside the range, saturated outside (NaN gives 0).
inline int16_t ToSample16(float v) {
    if (!(v == v))
        return 0;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(v);
}

} // namespace stretch
