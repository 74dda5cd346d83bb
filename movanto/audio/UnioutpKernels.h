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
