// Sample-format conversion kernels: channel splitting and interleaving, widening and narrowing
// with exact scale factors, clipping, dither, byte swapping and peak scans. All work over
// caller-owned buffers and never allocate. Each count's unit is in its argument's name: frames,
// samples (of one channel), 16-bit values or bytes; the units differ between kernels.
//
// Float samples that are NaN count as silence (0.0); infinities clip to the format's limits.
#pragma once

#include <cstdint>

// The engine's sample word.
#define SAMPLE_WORD_INT16 1
#define SAMPLE_WORD_FLOAT 2
// Dither modes: 1 switches the dither off, any other value uses the dither table.
#define DITHER_MODE_OFF 1
// Floats of noise in the dither table, in units of 1/256 of a 16-bit step.
#define DITHER_TABLE_SIZE 80000
// Samples converted with one random start position in the dither table.
#define DITHER_BLOCK_SAMPLES 40000

extern "C" {

// The audio engine's conversion settings: its sample word and its dither mode and table (a table
// of DITHER_TABLE_SIZE floats that stays valid while set; null means no dither).
void SetSampleConvertSampleWord(int32_t sampleWord);
int32_t GetSampleConvertSampleWord();
void SetSampleConvertDither(int32_t mode, const float* table);
int32_t GetSampleConvertDitherMode();

// Channel splitting, interleaving and in-place rearranging.
void SplitStereo8(const uint8_t* source, uint8_t* left, uint8_t* right, int32_t frames);
void SplitStereo8Flip(const uint8_t* source, uint8_t* left, uint8_t* right, int32_t frames);
void InterleaveStereo8(const uint8_t* left, const uint8_t* right, uint8_t* destination, int32_t frames);
void InterleaveStereo8Flip(const uint8_t* left, const uint8_t* right, uint8_t* destination, int32_t frames);
void SplitStereo16Swapped(const int16_t* source, int16_t* left, int16_t* right, int32_t values);
void InterleaveStereo16Swapped(int16_t* destination, const int16_t* left, const int16_t* right,
                               int32_t values);
void InterleaveStereo16(const int16_t* left, const int16_t* right, int16_t* destination,
                        int32_t channelBytes);
void SplitStereo16(const int16_t* source, int16_t* left, int16_t* right, int32_t channelBytes);
void TakeLeft16(int16_t* buffer, int32_t frames);
void TakeRight16(int16_t* buffer, int32_t frames);
void MixToMono16(int16_t* buffer, int32_t frames);
void MonoToStereo16(int16_t* buffer, int32_t frames);
void MonoToStereo32(void* buffer, int32_t frames);
void SplitStereo24(uint8_t* left, uint8_t* right, const uint8_t* source, int32_t bytes);
void FlipSign8(uint8_t* buffer, int32_t bytes);
void ByteSwap16(void* buffer, int32_t bytes);
void Copy16(void* destination, const void* source, int32_t samples);
void CopyFloat(void* destination, const void* source, int32_t samples);

// Widening (the in-place forms walk so that the wider output never overwrites unread input).
void Convert8To16(void* destination, const void* source, int32_t samples, int32_t shift,
                  int32_t unsignedFlag);
void Convert8ToFloat(void* destination, const void* source, int32_t samples, int32_t unsignedFlag);
void ConvertInt16ToFloat(void* destination, const void* source, int32_t samples);
void ConvertInt16ToFloatBackwards(void* destination, const void* source, int32_t samples);
void SplitStereo16ToFloat(float* left, float* right, const int16_t* source, int32_t frames);
void SplitStereo24ToFloat(float* left, float* right, const uint8_t* source, int32_t bytes);
void Convert24ToFloat(float* destination, const uint8_t* source, int32_t bytes);
void Convert24ToFloatInPlace(void* buffer, int32_t bytes);
void Convert16To24(uint8_t* destination, const int16_t* source, int32_t bytes);
void SplitStereo16To24(uint8_t* left, uint8_t* right, const int16_t* source, int32_t bytes);

// Narrowing.
void Convert24To16(int16_t* destination, const uint8_t* source, int32_t bytes);
void ConvertFloatTo16(int16_t* destination, const float* source, int32_t samples);
void ConvertFloatTo16Bytes(int16_t* destination, const float* source, int32_t samples);
void ConvertFloatTo24(uint8_t* destination, const float* source, int32_t destinationOffset,
                      int32_t sourceOffset, int32_t samples);
void ConvertFloatTo24Bytes(const float* source, uint8_t* destination, int32_t floatBytes);
void CopyFloatAs16(void* destination, const void* source, int32_t count);

// Clearing one channel and peaks.
void ClearChannel(void* buffer, int32_t channel, int32_t frames, int32_t stride);
void ClearChannel16(void* buffer, int32_t channel, int32_t frames, int32_t strideBytes);
void ClearChannel32(void* buffer, int32_t channel, int32_t frames, int32_t strideBytes);
int32_t PeakStereo(const void* buffer, int32_t frames, int32_t* leftPeak, int32_t* rightPeak,
                   int32_t extraStride);
int32_t PeakStereo16(const int16_t* buffer, int32_t frames, int32_t* leftPeak, int32_t* rightPeak,
                     int32_t extraBytes);
int32_t PeakStereoFloat(const float* buffer, int32_t frames, int32_t* leftPeak, int32_t* rightPeak);
int32_t PeakMono16(const int16_t* buffer, int32_t samples);
void MinMaxStereo16(const int16_t* buffer, int32_t values, int32_t* leftMax, int32_t* leftMin,
                    int32_t* rightMax, int32_t* rightMin);
void PeakStereo16Abs(const int16_t* buffer, int32_t values, int32_t* leftPeak, int32_t* rightPeak);
void PeakStereo24(const uint8_t* buffer, int32_t bytes, int16_t* leftPeak, int16_t* rightPeak);

} // extern "C"
