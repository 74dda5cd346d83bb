// Clearing one channel of an interleaved buffer, and the peak scans of the level meters and the
// waveform display.
#include "RuViCore/SampleConvert.h"
#include "RuViCore/SampleConvertKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace sampleconvert;

extern "C" {

// The stride is given for 16-bit frames and doubled for float, whose samples are twice as wide: a
// stereo caller passes 4 and the float form steps by 8 bytes. With another sample word the buffer
// is left as it is.
void ClearChannel(void* buffer, int32_t channel, int32_t frames, int32_t stride) {
    switch (GetSampleConvertSampleWord()) {
    case SAMPLE_WORD_INT16:
        ClearChannel16(buffer, channel, frames, stride);
        break;
    case SAMPLE_WORD_FLOAT:
        ClearChannel32(buffer, channel, frames, 2 * stride);
        break;
    default:
        break;
    }
}

// The channel index picks the first sample and the stride, in bytes, leads to the same channel of
// the next frame. Channel 1 with stride 4 clears bytes 2-3, 6-7 and so on; a frame count of zero
// or less clears nothing.
void ClearChannel16(void* buffer, int32_t channel, int32_t frames, int32_t strideBytes) {
    if (!buffer)
        return;
    uint8_t* p = static_cast<uint8_t*>(buffer) + 2 * static_cast<std::ptrdiff_t>(channel);
    for (int32_t i = 0; i < frames; ++i, p += strideBytes)
        StoreAs<uint16_t>(p, 0);
}

// Writes zero bits, which are 0.0f, through StoreAs, so the buffer needs no float alignment.
void ClearChannel32(void* buffer, int32_t channel, int32_t frames, int32_t strideBytes) {
    if (!buffer)
        return;
    uint8_t* p = static_cast<uint8_t*>(buffer) + 4 * static_cast<std::ptrdiff_t>(channel);
    for (int32_t i = 0; i < frames; ++i, p += strideBytes)
        StoreAs<uint32_t>(p, 0);
}

// The extra stride reaches the 16-bit scan only; float data must be tightly interleaved pairs. On
// a null buffer or another sample word the result is 0 and the caller's peaks stay untouched.
int32_t PeakStereo(const void* buffer, int32_t frames, int32_t* leftPeak, int32_t* rightPeak,
                   int32_t extraStride) {
    if (!buffer)
        return 0;
    switch (GetSampleConvertSampleWord()) {
    case SAMPLE_WORD_INT16:
        return PeakStereo16(static_cast<const int16_t*>(buffer), frames, leftPeak, rightPeak, extraStride);
    case SAMPLE_WORD_FLOAT:
        return PeakStereoFloat(static_cast<const float*>(buffer), frames, leftPeak, rightPeak);
    default:
        return 0;
    }
}

// Both peaks are input and output: the scan starts from the caller's values, so a peak can build
// up over several blocks and must be set before the first. With 100 coming in and left samples 50
// and -300, the left peak becomes 300.
int32_t PeakStereo16(const int16_t* buffer, int32_t frames, int32_t* leftPeak, int32_t* rightPeak,
                     int32_t extraBytes) {
    if (!buffer || !leftPeak || !rightPeak)
        return 0;
    // 64-bit running values: the incoming peaks are the caller's and may be anything.
    int64_t maxL = *leftPeak, minL = -int64_t{*leftPeak}, maxR = *rightPeak, minR = -int64_t{*rightPeak};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(buffer);
    // The step is counted from the left sample alone, so plain stereo needs extraBytes = 2 to
    // advance 4 bytes per frame.
    const std::ptrdiff_t step = 2 + static_cast<std::ptrdiff_t>(extraBytes);
    for (int32_t i = 0; i < frames; ++i, p += step) {
        int64_t l = LoadAs<int16_t>(p), r = LoadAs<int16_t>(p + 2);
        maxL = std::max(maxL, l);
        minL = std::min(minL, l);
        maxR = std::max(maxR, r);
        minR = std::min(minR, r);
    }
    // Limits the negative side so that a sample of -32768 reports 32767. A larger incoming peak
    // still survives through the maximum: 40000 stays 40000.
    minL = std::max<int64_t>(minL, -32767);
    minR = std::max<int64_t>(minR, -32767);
    // Both ends are made positive because the incoming peak may be negative: with no frames to
    // scan, -5 comes back as 5. The cap catches the one magnitude, 2^31, that does not fit the
    // result.
    auto peak = [](int64_t hi, int64_t lo) {
        int64_t v = std::max(hi < 0 ? -hi : hi, lo < 0 ? -lo : lo);
        return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
    };
    *leftPeak = peak(maxL, minL);
    *rightPeak = peak(maxR, minR);
    return *leftPeak;
}

// Works like PeakStereo16 on the caller's running peaks, which stay in 16-bit units outside and
// are scaled to float for the comparison. With fewer than two frames both come back unchanged.
int32_t PeakStereoFloat(const float* buffer, int32_t frames, int32_t* leftPeak, int32_t* rightPeak) {
    if (!buffer || !leftPeak || !rightPeak)
        return 0;
    if (frames < 2)
        return *leftPeak;
    float peak[2] = {static_cast<float>(*leftPeak) * kScale16ToFloat,
                     static_cast<float>(*rightPeak) * kScale16ToFloat};
    for (int32_t i = 0; i < 2 * frames; ++i) {
        uint32_t bits = LoadAs<uint32_t>(buffer + i);
        // The mask covers the upper seven of the eight exponent bits, so magnitudes below 2^-125
        // are skipped without a float comparison.
        if ((bits & 0x7F000000u) == 0)
            continue; // zero, denormal and very small values
        float a = std::fabs(buffer[i]);
        if (a > peak[i & 1]) // a NaN never raises a peak
            peak[i & 1] = a;
    }
    // An infinite or huge peak saturates instead of overflowing the integer.
    for (int c = 0; c < 2; ++c) {
        // In double the integer limit is exact; as a float it would round up to 2^31. A sample of
        // 0.5 gives 16384 and full scale 1.0 gives 32768, one more than the 16-bit scans report.
        double v = static_cast<double>(peak[c]) * 32768.0;
        int32_t out = v >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
        (c == 0 ? *leftPeak : *rightPeak) = out;
    }
    return *leftPeak;
}

int32_t PeakMono16(const int16_t* buffer, int32_t samples) {
    if (!buffer || samples <= 0)
        return 0;
    int32_t maxV = buffer[0], minV = buffer[0];
    for (int32_t i = 1; i < samples; ++i) {
        maxV = std::max<int32_t>(maxV, buffer[i]);
        minV = std::min<int32_t>(minV, buffer[i]);
    }
    // The minimum is raised to -32767 before it is negated, so the result always fits 16 bits:
    // -32768 gives 32767.
    return std::max(maxV, -std::max(minV, -32767));
}

// Counts single values, not frames, and ignores an odd last one. With a null buffer or no whole
// frame the start values come back, each maximum below its minimum, which callers must handle
// themselves. The four result pointers must not be null.
void MinMaxStereo16(const int16_t* buffer, int32_t values, int32_t* leftMax, int32_t* leftMin,
                    int32_t* rightMax, int32_t* rightMin) {
    int32_t maxL = -32768, minL = 32767, maxR = -32768, minR = 32767;
    for (int32_t i = 0; buffer && i < values / 2; ++i) {
        int32_t l = buffer[2 * i], r = buffer[2 * i + 1];
        maxL = std::max(maxL, l);
        minL = std::min(minL, l);
        maxR = std::max(maxR, r);
        minR = std::min(minR, r);
    }
    *leftMax = maxL;
    *leftMin = minL;
    *rightMax = maxR;
    *rightMin = minR;
}

// Replaces the caller's peaks instead of raising them as PeakStereo16 does.
void PeakStereo16Abs(const int16_t* buffer, int32_t values, int32_t* leftPeak, int32_t* rightPeak) {
    if (!buffer || values < 2) {
        // Without a frame there is no signal (not the full scale the start values would give).
        *leftPeak = 0;
        *rightPeak = 0;
        return;
    }
    int32_t maxL, minL, maxR, minR;
    MinMaxStereo16(buffer, values, &maxL, &minL, &maxR, &minR);
    *leftPeak = std::max(maxL, std::abs(std::max(minL, -32767)));
    *rightPeak = std::max(maxR, std::abs(std::max(minR, -32767)));
}

void PeakStereo24(const uint8_t* buffer, int32_t bytes, int16_t* leftPeak, int16_t* rightPeak) {
    int32_t frames = buffer ? bytes / 6 : 0;
    if (frames <= 0) {
        *leftPeak = 0;
        *rightPeak = 0;
        return;
    }
    // These start values cannot distort the result although samples may lie beyond them: if every
    // sample is above 32000 the maximum wins, and if every sample is below -32000 the minimum
    // does.
    int32_t minV[2] = {32000, 32000}, maxV[2] = {-32000, -32000};
    // Counts samples, two per frame. The low byte at 3 * i is passed over, so bytes 00 00 80 are
    // read as -32768, which the cap below turns into a peak of 32767.
    for (int32_t i = 0; i < 2 * frames; ++i) {
        // The high 16 bits of the 24-bit value, sign included.
        int32_t v = LoadAs<int16_t>(buffer + 3 * i + 1);
        int c = i & 1;
        // Both bounds see every value: a value that lowers the minimum may also be the maximum.
        minV[c] = std::min(minV[c], v);
        maxV[c] = std::max(maxV[c], v);
    }
    *leftPeak = static_cast<int16_t>(std::max(maxV[0], std::min(std::abs(minV[0]), 32767)));
    *rightPeak = static_cast<int16_t>(std::max(maxV[1], std::min(std::abs(minV[1]), 32767)));
}

} // extern "C"
