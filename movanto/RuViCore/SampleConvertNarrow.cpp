// Narrowing kernels: 24-bit to 16-bit by truncation, float to 16- and 24-bit with clipping and,
// when the engine's dither mode asks for it, noise from its dither table.
#include "RuViCore/SampleConvert.h"
#include "RuViCore/SampleConvertKernels.h"

#include <algorithm>
#include <cstdlib>

using namespace sampleconvert;

namespace {

// A random start in the table for one block, r uniform 0..32767 as the C library of the
// program's first platform gave it.
inline int32_t DitherStart(int32_t span) {
    int32_t r = std::rand() & 0x7FFF;
    return (r * span) / 32767;
}

} // namespace

extern "C" {

void Convert24To16(int16_t* destination, const uint8_t* source, int32_t bytes) {
    // The two high bytes of each sample; forwards is safe in place (output i ends before input i).
    uint8_t* d = reinterpret_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < bytes / 3; ++i) {
        uint8_t lo = source[3 * i + 1], hi = source[3 * i + 2];
        d[2 * i] = lo;
        d[2 * i + 1] = hi;
    }
}

void ConvertFloatTo16(int16_t* destination, const float* source, int32_t samples) {
    if (samples <= 0)
        return;
    const TKernelTable& k = ActiveKernels();
    const float* table = CurrentDitherTable();
    if (!table) {
        k.FloatTo16(destination, source, samples);
        return;
    }
    for (int32_t done = 0; done < samples; done += DITHER_BLOCK_SAMPLES) {
        int32_t n = std::min(samples - done, static_cast<int32_t>(DITHER_BLOCK_SAMPLES));
        k.FloatTo16Dither(destination + done, source + done, table + DitherStart(DITHER_BLOCK_SAMPLES), n);
    }
}

void ConvertFloatTo16Bytes(int16_t* destination, const float* source, int32_t samples) {
    ConvertFloatTo16(destination, source, samples);
}

void ConvertFloatTo24(uint8_t* destination, const float* source, int32_t destinationOffset,
                      int32_t sourceOffset, int32_t samples) {
    if (samples <= 0)
        return;
    uint8_t* d = destination + 3 * static_cast<std::ptrdiff_t>(destinationOffset);
    const float* s = source + sourceOffset;
    const TKernelTable& k = ActiveKernels();
    const float* table = CurrentDitherTable();
    if (!table) {
        k.FloatTo24(d, s, samples);
        return;
    }
    for (int32_t done = 0; done < samples; done += DITHER_BLOCK_SAMPLES) {
        int32_t n = std::min(samples - done, static_cast<int32_t>(DITHER_BLOCK_SAMPLES));
        k.FloatTo24Dither(d + 3 * static_cast<std::ptrdiff_t>(done), s + done, table + DitherStart(20000), n);
    }
}

void ConvertFloatTo24Bytes(const float* source, uint8_t* destination, int32_t floatBytes) {
    ConvertFloatTo24(destination, source, 0, 0, floatBytes / 4);
}

} // extern "C"
