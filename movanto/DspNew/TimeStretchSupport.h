// The routines the tempo, time-stretch and pitch tools share while they splice grains of audio:
// crossfaded copying of stereo frames, the search for the best splice offset with a similarity
// figure, a block-wise transient classifier around a splice point and one phase-vocoder step.
// Stereo audio is interleaved; all buffers are the caller's. The plain forms run on the GUI thread
// (offline work); the forms with prepared work arrays run on the processing thread.
#pragma once

#include <cstdint>

namespace spectral {

// Fade shapes: 0 linear, 1 raised cosine; other values leave the fade's frames unwritten.
struct CrossfadeCopy {
    int32_t sourceLength = 0; // a, in frames
    int32_t sourceStart = 0;  // c
    int32_t length = 0;       // d: fade-in, copy and fade-out together
    float fadeIn = 0, fadeOut = 0;
    int32_t fadeInShape = 0, fadeOutShape = 0;
    int32_t destinationStart = 0;
    int32_t extraOffset = 0; // l, dropped when the source cannot hold it
    bool skip = false;
};
// The fades add the weighted source to the destination; the copy between them replaces it.
void CrossfadeStereoFloat(const float* source, float* destination, const CrossfadeCopy& copy);
// The same for 16-bit frames, every sum truncated and kept within the 16-bit range.
void CrossfadeStereo16(const int16_t* source, int16_t* destination, const CrossfadeCopy& copy);

// The offset (frames, divided by `scale`) at which the frames from startB best continue those
// from startA: the largest weighted local maximum of their cross-correlation over `window`
// frames (FFT size n, a power of two of at least 2 * window), within half a window either way;
// 0 when a start is negative or the frames do not reach. `similarity` gets 4d - 2 with d the
// blocks' normalised match (0 for identical blocks, about 0.83 for unrelated ones of equal power).
// Float frames, or 16-bit frames when `frames` is null.
int32_t FindSpliceOffset(const float* frames, const int16_t* frames16, int32_t available, int32_t startA,
                         int32_t startB, int32_t n, int32_t window, float scale, float* similarity);
// The same on the processing thread: work arrays made beforehand (a, b and scratch of at least
// n + 2 floats from AllocFrameBuffer, the copies of at least `window` floats; `room` the smaller
// of the sizes) and the prepared transforms of size n; no allocation, no lock. 0 when the arrays
// are short or n was not prepared.
struct SpliceWorkspace {
    float* a = nullptr;
    float* b = nullptr;
    float* scratch = nullptr;
    float* copyA = nullptr;
    float* copyB = nullptr;
    int32_t room = 0;
};
int32_t FindSpliceOffset(const float* frames, const int16_t* frames16, int32_t available, int32_t startA,
                         int32_t startB, int32_t n, int32_t window, float scale, float* similarity,
                         const SpliceWorkspace& work);

// Around a splice point: the first region (samples 0 to firstLength, at most 2000) and the second
// (secondStart to secondEnd, at most 2000) in blocks of 200 samples; `change` gets 900 - 100 k of
// the last rule that found a block (quiet block, a block far below the splice level, a jump of
// zero crossings), `jump` 100 k of the first second-region block far above it; both 0 otherwise.
void ClassifySpliceBlocks(const float* samples, int32_t firstLength, int32_t secondStart, int32_t secondEnd,
                          bool skip, int32_t* change, int32_t* jump);

// One phase-vocoder step: X (N + 2 floats) transformed, its bins 0..analysisBins turned into
// magnitude and scaled phase advance (wrapped by `step` beyond +-`threshold`), copied into Y
// (M + 2 floats), its bins 0..synthesisBins resynthesised from the accumulated phases, scaled by
// `gain` unless `noGain`, and Y transformed back with size N.
struct PhaseVocoderArgs {
    int32_t n = 0, analysisBins = 0, m = 0, synthesisBins = 0;
    float* accumulated = nullptr; // per bin
    float* previous = nullptr;    // per bin
    float deltaScale = 1, phaseFactor = 1, gain = 1;
    bool noGain = true;
    float threshold = 3.14159265f, step = 6.28318531f;
    // With a scratch array (n + 2 floats from AllocFrameBuffer, x and y from it too) the step
    // runs on the prepared transforms of the processing thread: no lock, no allocation.
    float* scratch = nullptr;
};
void PhaseVocoderStep(float* x, float* y, const PhaseVocoderArgs& args);
// The wrap of step 2 alone (exposed for its table): a phase advance brought into +-threshold.
float WrapPhaseAdvance(float delta, float threshold, float step);

} // namespace spectral
