// Inner loops of the real-time mix: a source added into a stereo mix buffer with a pan position,
// gains and gain ramps on 16-bit samples, and linear-interpolating resamplers. Plain functions over
// the caller's buffers; none allocates. Every 16-bit add saturates and counts the clipped samples of
// each channel in LeftClipCount / RightClipCount (never reset here).
#pragma once

// The clip counters and the scale kernels the equaliser shares with the mix stand below the
// engine: LeftClipCount, RightClipCount, ScratchClipCount, ScaleStereo16Saturate, ScaleInt16Q16
// and ScaleFloat.
#include "AudioEffects/BlockPrimitives.h"

#include <cstdint>

// Saturations of the summing of tracks into the 16-bit mix.
extern uint32_t SumClipCount;

// dst + x in 16 bits; on overflow the limit of x's sign, counted in *clips.
int16_t SaturatingAdd16(int16_t dst, int32_t x, uint32_t* clips);

// 16-bit stereo source into a 16-bit stereo mix. n counts values (frames = n / 2); pan 0 centre,
// below 0 the right channel scaled by (32768 + pan) / 32768, above 0 the left by (32768 - pan) /
// 32768. shift is the headroom shift (modulo 32); replace overwrites the destination.
void MixStereo16Pan(const int16_t* src, int16_t* dst, int32_t n, int32_t pan, int32_t shift, int replace);
// dst += src >> shift over count values with saturation, the clips of even and odd values
// counted apart; works through whole vectors and answers how many values it did (the caller does
// the rest).
int32_t AddSaturating16Counted(int16_t* dst, const int16_t* src, int32_t count, int32_t shift,
                               uint32_t* evenClips, uint32_t* oddClips);
void MixStereo16Plain(const int16_t* src, int16_t* dst, int32_t frames, int32_t shift, int replace);
void MixStereo16ScaledRight(const int16_t* src, int16_t* dst, int32_t frames, int32_t a, int32_t shift,
                            int replace);
void MixStereo16ScaledLeft(const int16_t* src, int16_t* dst, int32_t frames, int32_t a, int32_t shift,
                           int replace);
// One channel ramped from startGain to endGain (signed 16-bit Q15 gains) over count frames, the
// other at unity.
void MixStereo16RampLeft(const int16_t* src, int16_t* dst, int32_t count, int32_t startGain, int32_t endGain,
                         int32_t shift, int replace);
void MixStereo16RampRight(const int16_t* src, int16_t* dst, int32_t count, int32_t startGain, int32_t endGain,
                          int32_t shift, int replace);

// 16-bit mono source into a 16-bit stereo mix: nothing when n < 2, samples = n / 2. Pan -32768
// writes only the left, 32767 only the right channel.
void MixMono16Pan(const int16_t* src, int16_t* dst, int32_t n, int32_t pan, int32_t shift, int replace);
void MixMono16Both(const int16_t* src, int16_t* dst, int32_t samples, int32_t shift, int replace);
// channel 0 left, 1 right.
void MixMono16OneChannel(const int16_t* src, int16_t* dst, int32_t samples, int channel, int32_t shift,
                         int replace);
void MixMono16ScaledLeft(const int16_t* src, int16_t* dst, int32_t samples, int32_t a, int32_t shift,
                         int replace);
void MixMono16ScaledRight(const int16_t* src, int16_t* dst, int32_t samples, int32_t a, int32_t shift,
                          int replace);
void MixMono16RampLeft(const int16_t* src, int16_t* dst, int32_t count, int32_t startGain, int32_t endGain,
                       int32_t shift, int replace);
void MixMono16RampRight(const int16_t* src, int16_t* dst, int32_t count, int32_t startGain, int32_t endGain,
                        int32_t shift, int replace);

// Float stereo source into a float stereo mix (frames = n / 2). Float adds neither saturate nor count.
void MixStereoFloatPan(const float* src, float* dst, int32_t n, int32_t pan, int replace);
void MixStereoFloatPlain(const float* src, float* dst, int32_t frames, int replace);
// src == dst scales the channel in place; replace writes the scaled channel and copies the other.
void MixStereoFloatScaledRight(const float* src, float* dst, int32_t frames, float g, int replace);
void MixStereoFloatScaledLeft(const float* src, float* dst, int32_t frames, float g, int replace);
// Float mono source added into a float stereo mix (samples = n / 2).
void MixMonoFloatPan(const float* src, float* dst, int32_t n, int32_t pan);
void MixMonoFloatBoth(const float* src, float* dst, int32_t samples);
void MixMonoFloatOneChannel(const float* src, float* dst, int32_t samples, int channel);
void MixMonoFloatScaledRight(const float* src, float* dst, int32_t samples, float g);
void MixMonoFloatScaledLeft(const float* src, float* dst, int32_t samples, float g);

// Q16 gain ramp over n samples; every clamp, rising or falling, counts in both counters.
void ApplyGainRamp16(int16_t* samples, int32_t n, uint32_t startGain, uint32_t endGain);
// The ramp with Q14 gains scaled: start = scale * gainA / 16384, end likewise.
void ApplyGainRamp16Scaled(int16_t* samples, int32_t n, int32_t gainA, int32_t gainB, double scale);

// Linear-interpolating resamplers; each sample format keeps its position and previous frame from
// call to call so that consecutive blocks form one stream (one caller at a time).
// count values out (stereo: count / 2 frames, mono: count / 2 samples); returns source frames read.
int32_t Resample16Block(int16_t* dst, const int16_t* src, int32_t count, double ratio, int32_t channels);
// Packed 24-bit stereo; returns bytes read / frameUnit / 3.
int32_t Resample24StereoBlock(uint8_t* dst, const uint8_t* src, int32_t count, double ratio,
                              int32_t frameUnit);
// Starts every resampler's stream afresh (position 0, previous frame silent).
void ResetResamplers();
