/*
 * Moves blocks of float frames between a caller's buffer and paged samples or plain memory, and
 * averages a level table in dB. Reading clears the block first and then fills the part that
 * overlaps the source, so whatever lies outside stays silent; writing skips the part outside the
 * destination instead. Both index the buffer by absolute frame number, so firstFrame is a place in
 * the block and offset maps block frame 0 to a stream position. The loops ask MayGoOn before each
 * frame, and a stopped call returns the same value as a finished one.
 */
#include "DspNew/BlockTransfer.h"

#include "DspNew/SpectralEngine.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/VPointer.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spectral {

// Null gives false, which lets ReadFrameBlock ask about a missing second channel.
bool IsFloatSample(const SampleInfo* s) {
    return s && s->si_BytesPerSample == 4;
}

// Inside this namespace the unqualified name finds the engine's flag, and the leading :: reaches
// the program's; both must be set.
bool MayGoOn() {
    return GetContinueFlag() != 0 && ::GetContinueFlag();
}

namespace {

bool IsStereo(const SampleInfo* s) {
    return s && s->si_Channels == 2;
}

} // namespace

// The size runs from frame 0, not from the first frame wanted: with endFrame 100 a stereo block is
// 800 bytes even if reading starts at frame 40. The caller's buffer must hold this many bytes.
int64_t FrameBlockBytes(const FrameSource& source, int32_t endFrame, bool monoOutput) {
    const bool monoSource = !source.memory && !IsStereo(source.first);
    return static_cast<int64_t>(std::max(endFrame, 0)) * (monoSource && monoOutput ? 4 : 8);
}

int64_t ReadFrameBlock(float* frames, const FrameSource& src, int32_t firstFrame, int32_t endFrame,
                       int64_t offset, bool monoOutput, bool floatScaling) {
    const int64_t bytes = FrameBlockBytes(src, endFrame, monoOutput);
    // An empty range still answers the size but leaves the buffer as it was, without clearing it.
    if (!frames || firstFrame >= endFrame)
        return bytes;
    std::memset(frames, 0, static_cast<size_t>(bytes));
    if (src.memory) {
        // Memory is indexed by the block frame alone; offset and length play no part, so the
        // pointer must already stand at the block's start and cover endFrame frames.
        for (int32_t f = std::max(firstFrame, 0); f < endFrame && MayGoOn(); ++f) {
            if (src.memoryFloat) {
                frames[2 * f] = static_cast<const float*>(src.memory)[2 * f] * 32768.0f;
                frames[2 * f + 1] = static_cast<const float*>(src.memory)[2 * f + 1] * 32768.0f;
            } else {
                frames[2 * f] = static_cast<const int16_t*>(src.memory)[2 * f];
                frames[2 * f + 1] = static_cast<const int16_t*>(src.memory)[2 * f + 1];
            }
        }
        return bytes;
    }
    if (!src.first)
        return bytes;
    const bool stereo = IsStereo(src.first);
    const bool oneFloat = !stereo && monoOutput;
    const float e = floatScaling && IsFloatSample(src.first) ? 32768.0f : 1.0f;
    const float e2 = floatScaling && IsFloatSample(src.second) ? 32768.0f : 1.0f;
    // The first frame that lies in the sample.
    int32_t f = std::max<int64_t>(firstFrame, -offset) > endFrame
                    ? endFrame
                    : static_cast<int32_t>(std::max<int64_t>(firstFrame, -offset));
    // With offset -30 and firstFrame 0, f has become 30 and start 0: thirty silent frames lead the
    // block.
    const int64_t start = offset + f;
    if (f >= endFrame || start >= src.length)
        return bytes;
    // Pointer positions count single values, so a stereo frame number is doubled.
    VPointer* a =
        CreateVPointerOfSampleType(src.first, stereo ? 2 * start : start, VP_READ, __FILE__, __LINE__);
    VPointer* b = nullptr;
    // A mono sample without a partner is opened a second time, so that the right side repeats the
    // left through a pointer of its own.
    if (!stereo && !monoOutput)
        b = CreateVPointerOfSampleType(src.second ? src.second : src.first, start, VP_READ, __FILE__,
                                       __LINE__);
    if (a) {
        for (int64_t pos = start; f < endFrame && pos < src.length && MayGoOn(); ++f, ++pos) {
            if (stereo) {
                frames[2 * f] = ReadSampleAsFloat(a) * e;
                frames[2 * f + 1] = ReadSampleAsFloat(a) * e;
            } else if (oneFloat) {
                frames[f] = ReadSampleAsFloat(a) * e;
            } else {
                frames[2 * f] = ReadSampleAsFloat(a) * e;
                frames[2 * f + 1] = b ? ReadSampleAsFloat(b) * (src.second ? e2 : e) : 0.0f;
            }
        }
    }
    FreeVPointer(b, __FILE__, __LINE__);
    FreeVPointer(a, __FILE__, __LINE__);
    return bytes;
}

bool WriteFrameBlock(const float* frames, const FrameDestination& d, int32_t firstFrame, int32_t endFrame,
                     int64_t offset, bool monoOutput, float gainDb, bool floatSource) {
    if (!frames || firstFrame >= endFrame)
        return true;
    // Amplitude factor of the gain: 0 dB gives 1, 20 dB gives 10.
    const double m = std::pow(10.0, 0.05 * gainDb);
    if (d.memory) {
        for (int32_t f = std::max(firstFrame, 0); f < endFrame && MayGoOn(); ++f) {
            for (int32_t c = 0; c < 2; ++c) {
                // Limiting comes before the cast, because converting a float outside the 16-bit
                // range is undefined; NaN and infinity become 0.
                const double v = frames[2 * f + c] * m;
                if (d.memoryFloat)
                    static_cast<float*>(d.memory)[2 * f + c] = static_cast<float>(v / 32768.0);
                else
                    static_cast<int16_t*>(d.memory)[2 * f + c] =
                        static_cast<int16_t>(std::clamp(std::isfinite(v) ? v : 0.0, -32767.0, 32767.0));
            }
        }
        return true;
    }
    SampleInfo* s = d.first;
    if (!s || s->si_Channels < 1 || s->si_Channels > 2)
        return true;
    const bool stereo = IsStereo(s);
    const bool isFloat = IsFloatSample(s);
    // A divisor: 32768 brings the 16-bit scale to full scale 1.0 for float samples.
    const double g = isFloat ? (floatSource ? 1.0 : 32768.0) : 1.0;
    const double hi = isFloat ? 32767.0 : s->si_MaxValue, lo = isFloat ? -32768.0 : s->si_MinValue;
    // The first frame that is written: not before the valid start, nor before sample 0.
    int32_t f = firstFrame;
    int64_t p = offset + f;
    const int64_t first = std::max<int64_t>(d.validStart, 0);
    if (p < first) {
        // With offset -50, firstFrame 0, endFrame 100 and validStart 20, f moves on by 70 and p
        // becomes 20. The minimum keeps f from passing endFrame.
        f += static_cast<int32_t>(std::min<int64_t>(first - p, endFrame - f));
        p = offset + f;
    }
    if (f >= endFrame || p >= d.length)
        return true;
    VPointer* a = CreateVPointerOfSampleType(s, stereo ? 2 * p : p, VP_READ | VP_WRITE, __FILE__, __LINE__);
    VPointer* b = nullptr;
    if (!stereo && !monoOutput && d.second)
        b = CreateVPointerOfSampleType(d.second, p, VP_READ | VP_WRITE, __FILE__, __LINE__);
    // A second writer that fails to open makes the answer false, but the left channel is still
    // written.
    const bool ok = a && (b || stereo || monoOutput || !d.second);
    auto value = [&](float x) {
        double v = x * m / g;
        // clamp would let NaN through, so it is replaced before limiting.
        if (!std::isfinite(v))
            v = 0;
        return static_cast<float>(isFloat ? v : std::clamp(v, lo, hi));
    };
    if (a) {
        for (; f < endFrame && p < d.length && MayGoOn(); ++f, ++p) {
            WriteSampleFromFloat(a, value(frames[2 * f]));
            if (stereo)
                WriteSampleFromFloat(a, value(frames[2 * f + 1]));
            else if (b)
                WriteSampleFromFloat(b, value(frames[2 * f + 1]));
        }
    }
    FreeVPointer(b, __FILE__, __LINE__);
    FreeVPointer(a, __FILE__, __LINE__);
    return ok;
}

// The divisor stays 256 however many pairs are skipped: 128 pairs of doubled level and 128 with a
// zero give about 3.01 dB, not 6.02.
float AverageTableGain(const float table[256][2]) {
    double sum = 0;
    for (int32_t i = 0; i < 256; ++i)
        if (table[i][0] != 0 && table[i][1] != 0)
            sum += 20.0 * std::log10(std::fabs(table[i][1]) / std::fabs(table[i][0]));
    return static_cast<float>(sum / 256.0);
}

} // namespace spectral
