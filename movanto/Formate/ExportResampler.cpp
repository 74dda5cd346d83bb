/*
 * Changes the rate of interleaved 16-bit audio by linear interpolation and cuts the output into
 * blocks sized to video frames. After Init, Resample fills m_out until a block is complete, Frame
 * and FrameSize expose it, and Consume must remove it before Resample takes more. The position and
 * the two neighbouring input frames survive between calls, so input block borders leave no gap.
 */
#include "Formate/ExportResampler.h"

#include "core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr uint64_t kOne = uint64_t(1) << 32;
}

HRESULT ExportResampler::Init(int32_t sourceRate, int32_t exportRate, double frameRate, int32_t bits,
                              int32_t channels) {
    GlobalLogPrintf(1,
                    "Video export resampling init: lSrcSampleRate=%d, lExportSampleRate=%d, double "
                    "dExportFrameRate=%.3f, iSampleSize=%d, iChannels=%d",
                    sourceRate, exportRate, frameRate, bits, channels);
    // The negated comparison also refuses a NaN frame rate.
    if (bits != 16 || (channels != 2 && channels != 6) || sourceRate <= 0 || exportRate <= 0 ||
        !(frameRate > 0.0))
        return E_FAIL;
    m_channels = channels;
    m_ratio = double(exportRate) / double(sourceRate);
    // 44100 to 48000 gives 0.91875 input frames per output, stored as 3946001203.
    m_step = static_cast<uint64_t>(std::llround(double(sourceRate) / double(exportRate) * double(kOne)));
    m_samplesPerFrame = double(exportRate) / frameRate;
    // Room for a frame and the surplus one input block may add beyond it.
    const size_t frames = static_cast<size_t>(m_samplesPerFrame + 1.0) * 4 + 16;
    m_out.assign(frames * static_cast<size_t>(channels), 0);
    m_previous.assign(static_cast<size_t>(channels), 0);
    m_current.assign(static_cast<size_t>(channels), 0);
    m_fill = 0;
    m_delivered = 0;
    m_frames = 0;
    m_position = 0;
    m_primed = false;
    ComputeNextFrameSize();
    return S_OK;
}

void ExportResampler::ComputeNextFrameSize() {
    // Rounding the running total instead of a single block keeps the error from adding up: 44100 /
    // 29.97 is 1471.47, so the sizes run 1471, 1472, 1471.
    m_nextFrameSize =
        static_cast<int32_t>(double(m_frames + 1) * m_samplesPerFrame - double(m_delivered) + 0.5);
}

HRESULT ExportResampler::Resample(const int16_t* samples, uint32_t bytes) {
    if (m_out.empty() || m_fill >= m_nextFrameSize)
        return E_FAIL;
    const size_t ch = static_cast<size_t>(m_channels);
    const size_t inputFrames = bytes / (2 * ch);
    const size_t capacity = m_out.size() / ch;
    size_t in = 0;
    if (!m_primed && inputFrames > 0) {
        // The first output lies on the first input frame: it opens the first interval.
        for (size_t c = 0; c < ch; ++c)
            m_current[c] = samples[c];
        in = 1;
        // Exactly 1.0 makes the loop below fetch the second input frame and drop to 0, so the
        // first output equals the first input.
        m_position = kOne;
        m_primed = true;
    }
    int16_t* out = m_out.data() + static_cast<size_t>(m_fill) * ch;
    size_t fill = static_cast<size_t>(m_fill);
    for (;;) {
        // When input runs out, the position stays at or above 1.0 and the next call resumes here.
        while (m_position >= kOne) {
            if (in >= inputFrames)
                goto done;
            for (size_t c = 0; c < ch; ++c) {
                m_previous[c] = m_current[c];
                m_current[c] = samples[in * ch + c];
            }
            ++in;
            m_position -= kOne;
        }
        if (fill >= capacity)
            break;
        const int64_t t = static_cast<int64_t>(m_position >> 16); // 0..65535
        for (size_t c = 0; c < ch; ++c) {
            // From -32768 to 32767 at t = 32768 the product needs 64 bits; shifted it is 32767, so
            // the output is -1.
            const int64_t a = m_previous[c], d = int64_t(m_current[c]) - a; // 32-bit difference
            out[c] = static_cast<int16_t>(a + ((d * t) >> 16));
        }
        out += ch;
        ++fill;
        m_position += m_step;
    }
done:
    m_fill = static_cast<int32_t>(fill);
    return m_fill >= m_nextFrameSize ? S_OK : S_FALSE;
}

int16_t* ExportResampler::Frame() {
    return m_fill >= m_nextFrameSize && m_nextFrameSize > 0 ? m_out.data() : nullptr;
}

int32_t ExportResampler::FrameSize() const {
    return m_fill >= m_nextFrameSize ? m_nextFrameSize : 0;
}

// The surplus can itself be a whole block, so callers take blocks until Frame gives null before
// feeding more.
void ExportResampler::Consume() {
    if (m_fill < m_nextFrameSize)
        return;
    const size_t ch = static_cast<size_t>(m_channels);
    const int32_t surplus = m_fill - m_nextFrameSize;
    if (surplus > 0)
        std::memmove(m_out.data(), m_out.data() + static_cast<size_t>(m_nextFrameSize) * ch,
                     static_cast<size_t>(surplus) * ch * sizeof(int16_t));
    m_fill = surplus;
    m_frames += 1;
    m_delivered += m_nextFrameSize;
    ComputeNextFrameSize();
}
