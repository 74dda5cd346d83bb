// Widening kernels: 8-, 16- and 24-bit samples to wider integers and to float. The forms that may
// run in place walk from the end, so that the wider output never overwrites unread input.
#include "RuViCore/SampleConvert.h"
#include "RuViCore/SampleConvertKernels.h"

using namespace sampleconvert;

extern "C" {

void Convert8To16(void* destination, const void* source, int32_t samples, int32_t shift,
                  int32_t unsignedFlag) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    const int32_t bias = unsignedFlag ? 128 : 0;
    const uint32_t bits = static_cast<uint32_t>(shift) & 31;
    for (int32_t i = samples - 1; i >= 0; --i) {
        int32_t v = static_cast<int8_t>(s[i]) - bias;
        StoreAs<uint16_t>(d + 2 * i, static_cast<uint16_t>(static_cast<uint32_t>(v) << bits));
    }
}

void Convert8ToFloat(void* destination, const void* source, int32_t samples, int32_t unsignedFlag) {
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (int32_t i = samples - 1; i >= 0; --i) {
        int32_t v = unsignedFlag ? static_cast<int32_t>(s[i]) - 128 : static_cast<int8_t>(s[i]);
        StoreAs<float>(d + 4 * i, static_cast<float>(v) * 0.0078125f);
    }
}

void ConvertInt16ToFloat(void* destination, const void* source, int32_t samples) {
    if (samples > 0)
        ActiveKernels().Int16ToFloat(static_cast<float*>(destination), static_cast<const int16_t*>(source),
                                     samples);
}

void ConvertInt16ToFloatBackwards(void* destination, const void* source, int32_t samples) {
    if (samples > 0)
        ScalarKernels().Int16ToFloat(static_cast<float*>(destination), static_cast<const int16_t*>(source),
                                     samples);
}

void SplitStereo16ToFloat(float* left, float* right, const int16_t* source, int32_t frames) {
    if (frames > 0)
        ActiveKernels().Split16ToFloat(left, right, source, frames);
}

void SplitStereo24ToFloat(float* left, float* right, const uint8_t* source, int32_t bytes) {
    if (bytes <= 0)
        return;
    int32_t whole = bytes / 6;
    if (whole > 0)
        ActiveKernels().Split24ToFloat(left, right, source, whole);
    int32_t rest = bytes - whole * 6;
    if (rest > 0) {
        // A trailing part of a frame still yields a frame; the missing bytes count as zero and
        // are never read.
        uint8_t frame[6] = {};
        for (int32_t k = 0; k < rest; ++k)
            frame[k] = source[whole * 6 + k];
        left[whole] = static_cast<float>(Read24(frame)) * kScale24ToFloat;
        right[whole] = static_cast<float>(Read24(frame + 3)) * kScale24ToFloat;
    }
}

void Convert24ToFloat(float* destination, const uint8_t* source, int32_t bytes) {
    if (bytes >= 3)
        ActiveKernels().Int24ToFloat(destination, source, bytes / 3, kScale24ToFloatOdd);
}

void Convert24ToFloatInPlace(void* buffer, int32_t bytes) {
    // The packed data fills the last three quarters; output i (bytes 4i..4i+3) only reaches input
    // that sample i itself or earlier samples held, so forwards is safe.
    if (bytes < 4)
        return;
    uint8_t* b = static_cast<uint8_t*>(buffer);
    const int32_t n = bytes / 4;
    const uint8_t* s = b + n;
    for (int32_t i = 0; i < n; ++i) {
        float v = static_cast<float>(Read24(s + 3 * i)) * kScale24ToFloatOdd;
        StoreAs<float>(b + 4 * i, v);
    }
}

void Convert16To24(uint8_t* destination, const int16_t* source, int32_t bytes) {
    for (int32_t i = 0; i < bytes / 2; ++i)
        Write24(destination + 3 * i, source[i] * 256);
}

void SplitStereo16To24(uint8_t* left, uint8_t* right, const int16_t* source, int32_t bytes) {
    for (int32_t i = 0; i < bytes / 4; ++i) {
        Write24(left + 3 * i, source[2 * i] * 256);
        Write24(right + 3 * i, source[2 * i + 1] * 256);
    }
}

} // extern "C"
