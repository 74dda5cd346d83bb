// The sample-level operations of the real-time arrangement mix: conversion into the mix format,
// gains, object fades, pan law and pan ramps, summing, reversal, silence tests and block repeats.
// Every operation works in both mix formats (SaveSampleBase's mix format: 1 16-bit stereo, 2 float
// stereo) and does nothing for any other format or for a count below 1. Counts and offsets count
// interleaved samples (two a frame) unless the argument says frames. None keeps state or allocates.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

#define MIX_FORMAT_16BIT 1
#define MIX_FORMAT_FLOAT 2

// The float factor of a volume value (65535 = unity): value * 65537 * 2^-32.
#define MIX_VOLUME_FACTOR 1.5259022e-5f

// Sample-type codes of the reversal and of the device.
#define MIX_SAMPLE_TYPE_16 0
#define MIX_SAMPLE_TYPE_24 4
#define MIX_SAMPLE_TYPE_32 16

// The engine-wide mix format.
int32_t GetMixSampleFormat();
bool IsFloatMix();
// Bytes of one stereo frame in the mix format (0 for an unknown format).
int32_t MixFrameBytes();

void ClearMixFrames(void* buffer, int32_t frames, int32_t frameOffset);

// Source samples of the sample's width (1 8-bit, 2 16-bit, 4 float or, with 24 bits, 32-bit
// integers holding 24 bits; 3 packed 24-bit as read from files) into the mix format; force16 makes the
// destination 16-bit whatever the format. Source and destination may be the same memory.
void ConvertSourceToMixFormat(const SampleInfo* sample, void* destination, const void* source, int32_t count,
                              int32_t destinationOffset, int32_t sourceOffset, int32_t unsigned8,
                              int32_t force16);
// The same with the source width given (the file's bytes per sample differ from memory's).
void ConvertSamplesToMixFormat(int32_t width, int32_t bits, void* destination, const void* source,
                               int32_t count, int32_t destinationOffset, int32_t sourceOffset,
                               int32_t unsigned8, int32_t force16);

// Reverses samples (mono) or frames (stereo) in place; 0 for other codes or channel counts.
int32_t ReverseSampleBuffer(int32_t sampleType, void* buffer, int32_t count, int32_t channels);
void InvertLeftChannel(void* buffer, int32_t frameOffset, int32_t frames);

// Multiplies by value / 65535 (nothing at exactly 65535).
void ApplyMixGain(void* buffer, int32_t offset, int32_t count, float value);
// Gain from start * scale * 2^-30 to end * scale * 2^-30.
void ApplyMixGainRamp(void* buffer, int32_t offset, int32_t count, int32_t start, int32_t end, double scale);
// The object's fade over a fade of `length` samples, from fade position `position` for count.
void ApplyObjectFadeIn(void* buffer, int32_t offset, const PlayListEntry* object, const SampleInfo* track,
                       int32_t length, int32_t position, int32_t count);
void ApplyObjectFadeOut(void* buffer, int32_t offset, const PlayListEntry* object, const SampleInfo* track,
                        int32_t length, int32_t position, int32_t count);
// The curve kernels behind the fades, levels in volume units (65535 unity), curve -100..100.
void ApplyQuadraticFade(void* buffer, int32_t count, double from, double to, int32_t curve, int32_t length,
                        int32_t position);
void ApplyCosineFade(void* buffer, int32_t count, int32_t level, int32_t curve, int32_t length,
                     int32_t position, bool fadeIn);

// The factors behind the two gains: false when the value is unity (nothing is multiplied);
// the ramp's first gain and its step for count samples.
bool MixGainFactor(float value, float* factor);
// (inline: the mix asks for it for every piece of a volume curve.)
inline void MixGainRampSteps(int32_t start, int32_t end, double scale, int32_t count, float* gain,
                             float* step) {
    const double f = scale / 65536.0;
    *gain = static_cast<float>(start / 16384.0 * f);
    *step = static_cast<float>((end / 16384.0 * f - *gain) / count);
}

// An object piece taken from its source into the track buffer in one pass (float mix): each
// sample is converted and goes through what the passes of the piece would do, in their order and
// with the same arithmetic (the volume curve's ramp or constant gain, the fade, the gain, the
// balance of one channel, the track pan of one channel), and is added into the track or, with
// overwrite, stored there. The results are those of the passes, bit for bit.
struct MixPieceRun {
    const void* data; // the run's first frame
    int32_t width;    // 2 (16-bit) or 4 (float)
    int32_t channels; // 1 or 2
    int32_t frames;
};
#define MIX_PIECE_CURVE_NONE 0
#define MIX_PIECE_CURVE_RAMP 1     // gain + i * step, i the sample in the curve piece
#define MIX_PIECE_CURVE_CONSTANT 2 // gain
struct MixPieceCurve {
    int32_t frames;
    int32_t kind;
    float gain;
    float step;
};
// The parts of a block whose peaks the meters show (ScanPeaksForMeters' parts): count parts of
// length frames from the block's first frame; frames after them raise no peak. Peak magnitudes
// per part and channel, NaNs left out.
#define MIX_METER_PARTS 16
struct MixMeterParts {
    int32_t first; // buffer frame of the first part
    int32_t length;
    int32_t count; // 0: no parts
    float left[MIX_METER_PARTS], right[MIX_METER_PARTS];
};
// The track's frames [frame, frame + frames) added into the mix (the sum of AddMixBlock), raising
// the peaks of the parts they fall in. Both buffers are float stereo, indexed by buffer frame.
void SumFramesWithPeaks(float* mix, const float* track, int32_t frame, int32_t frames, MixMeterParts* meter);

#define MIX_PIECE_FADE_NONE 0
#define MIX_PIECE_FADE_QUADRATIC 1
#define MIX_PIECE_FADE_COSINE 2
struct MixPiecePlan {
    float* destination; // the track buffer at the piece's first frame
    int32_t frames;
    const MixPieceRun* runs; // in order, together at least `frames`
    int32_t runCount;
    const MixPieceCurve* curves; // the volume curve's pieces in order (none: no curve)
    int32_t curveCount;
    int32_t fade; // filled by ObjectFadePlan
    double fadeStart, fadeIncrement, fadeHalfGrowth;
    double fadeScale, fadeBend, fadeStraight;
    int32_t fadeLength, fadePosition;
    bool fadeIn;
    bool gain;
    float gainFactor;
    bool balance;
    int32_t balanceChannel;
    float balanceFactor;
    bool pan;
    int32_t panChannel;
    float panFactor;
    bool overwrite;
    bool initialize; // with overwrite: the track's frames hold nothing yet and become 0 + x
    // Into the mix instead of the track (the destination is then the mix): the piece's frames are
    // the track's alone and hold nothing else of it, so each value goes in as the track's value
    // 0 + x would be summed, and raises the peak magnitudes of the meter part it falls in. The
    // mix is a sum of tracks over a cleared block, which holds no -0 (a sum is -0 only of two -0),
    // so mix + x is mix + (0 + x): the two could differ only at a mix of -0 and an x of -0.
    // Overwrite and initialize are not looked at.
    bool intoMix;
    MixMeterParts* meter;
    int32_t meterFrame; // the piece's first frame, counted from the meter's first frame
};
// A plan that mixes nothing, cleared field by field (every field of the record above): the
// compiler keeps that to a few stores, where a clear of the whole record becomes a string
// instruction that takes longer for its size.
inline void ClearPiecePlan(MixPiecePlan* p) {
    p->destination = nullptr;
    p->frames = 0;
    p->runs = nullptr;
    p->runCount = 0;
    p->curves = nullptr;
    p->curveCount = 0;
    p->fade = MIX_PIECE_FADE_NONE;
    p->fadeStart = p->fadeIncrement = p->fadeHalfGrowth = 0.0;
    p->fadeScale = p->fadeBend = p->fadeStraight = 0.0;
    p->fadeLength = p->fadePosition = 0;
    p->fadeIn = false;
    p->gain = false;
    p->gainFactor = 0.0f;
    p->balance = false;
    p->balanceChannel = 0;
    p->balanceFactor = 0.0f;
    p->pan = false;
    p->panChannel = 0;
    p->panFactor = 0.0f;
    p->overwrite = false;
    p->initialize = false;
    p->intoMix = false;
    p->meter = nullptr;
    p->meterFrame = 0;
}

// The object's fade of `length` samples from fade position `position`, as the fade passes take it.
void ObjectFadePlan(const PlayListEntry* object, int32_t length, int32_t position, bool fadeIn,
                    MixPiecePlan* plan);
// Whether this processor runs the one-pass form; without it the passes are run.
bool CanMixObjectPieceDirect();
void MixObjectPieceDirect(const MixPiecePlan& plan);

// One channel ramped from start to end level (2^-15 units) over frames, the other at unity.
void MixMonoRampLeft(void* destination, int32_t destinationOffset, const void* source, int32_t sourceOffset,
                     int32_t frames, int32_t start, int32_t end, int32_t shift, int32_t overwrite);
void MixMonoRampRight(void* destination, int32_t destinationOffset, const void* source, int32_t sourceOffset,
                      int32_t frames, int32_t start, int32_t end, int32_t shift, int32_t overwrite);
void MixStereoRampLeft(void* destination, int32_t destinationOffset, const void* source, int32_t sourceOffset,
                       int32_t frames, int32_t start, int32_t end, int32_t shift, int32_t overwrite);
void MixStereoRampRight(void* destination, int32_t destinationOffset, const void* source,
                        int32_t sourceOffset, int32_t frames, int32_t start, int32_t end, int32_t shift,
                        int32_t overwrite);
// The fixed pan law; count counts samples of the stereo destination.
void MixMonoWithPan(const void* source, int32_t sourceOffset, void* destination, int32_t destinationOffset,
                    int32_t count, int32_t pan, int32_t shift, int32_t overwrite);
void MixStereoWithPan(const void* source, int32_t sourceOffset, void* destination, int32_t destinationOffset,
                      int32_t count, int32_t pan, int32_t shift, int32_t overwrite);

// A track block into the mix (16-bit: saturating, clips counted in ScratchClipCount).
void AddMixBlock(void* destination, const void* source, int32_t frameOffset, int32_t frames,
                 int32_t channelOffset);
// The left and right peak magnitudes of float stereo frames (NaNs left out), the frames added into
// the destination on the way (the sum of AddMixBlock).
void StereoPeaksAndSumFloat(float* destination, const float* block, int32_t frames, float* left,
                            float* right);
// destination += source * factor over 2 * frames floats.
void MixMultiplyAdd(float* destination, const float* source, int32_t frames, float factor);
bool IsBlockSilent(const void* buffer, int32_t frames, int32_t frameOffset);
// Copies 2 * frames samples one by one upwards: overlapping ranges repeat the first frames.
void RepeatMixBlock(void* buffer, int32_t frames, int32_t sourceFrame, int32_t destinationFrame);
// Curve filter modes: a one-pole low-pass, and the high-pass that leaves what it removes.
#define CURVE_FILTER_LOW_PASS 2
#define CURVE_FILTER_HIGH_PASS 8

// One channel (count samples, stride apart) through a one-pole filter whose coefficient follows
// the level ramp sample by sample: a = (start + (end - start) i / count) * 2^-14, levels clamped to
// 0..16383; s += a (x - s), the low-pass gives s, the high-pass x - s. The state is s, kept by the
// caller so that consecutive calls join as one run; the 16-bit state holds s * 256 and the output
// saturates. Other modes leave the samples alone.
void CurveFilter16(int32_t* state, int16_t* samples, int32_t count, int32_t start, int32_t end, int32_t mode,
                   int32_t stride);
void CurveFilterFloat(float* state, float* samples, int32_t count, int32_t start, int32_t end, int32_t mode,
                      int32_t stride);
// One channel through a gain ramp from start to end level (2^-14 units, the same ramp as above).
void CurveOp16(int16_t* samples, int32_t count, int32_t start, int32_t end, int32_t stride);
void CurveOpFloat(float* samples, int32_t count, int32_t start, int32_t end, int32_t stride);

// The factor of a legacy mix shift of old arrangement files.
double MixShiftToGain(int32_t shift);
