/*
 * Streams a looping source through overlapping windowed frames: each frame is transformed,
 * multiplied by the current gain curve, transformed back and added up. Prepare builds the buffers,
 * the window and the first curve; Render then hands out samples and calls NextHop whenever a hop
 * of output is used up. Publish runs beside Render and passes a new curve through slot indices, so
 * neither side waits. Prepare rebuilds the same buffers without any such handover and must not
 * overlap with Render.
 */
#include "DspNew/SpectralFilterPreview.h"

#include "DspNew/FftLayer.h"
#include "DspNew/SpectralFilterProcess.h"

#include <win32/realtime.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spectral {

namespace {

SpectralFilterPreview
    g_preview; // ordered by m_middle (prepared and published by the GUI thread, rendered by the fill)

} // namespace

SpectralFilterPreview::~SpectralFilterPreview() {
    Free();
}

void SpectralFilterPreview::Free() {
    FreeFrameBuffer(m_buffer);
    FreeFrameBuffer(m_scratch);
    m_buffer = m_scratch = nullptr;
    m_ready = false;
}

void SpectralFilterPreview::FinerGains(const float* gain, float* out) const {
    if (gain)
        SpectralFilterFinerGains(gain, m_n, out);
    else
        std::fill(out, out + m_hop + 1, 1.0f);
}

bool SpectralFilterPreview::Prepare(SpectralFilterPreviewSource source, int32_t n, const float* gain) {
    Free();
    m_source = std::move(source);
    m_source.channels = std::max(1, m_source.channels);
    const int64_t frames = int64_t(m_source.values.size()) / m_source.channels;
    m_source.origin = std::clamp<int32_t>(m_source.origin, 0, int32_t(frames));
    // After both clamps origin + rangeFrames cannot pass the end of the values, which NextHop
    // relies on because it indexes them unchecked.
    m_source.rangeFrames = std::clamp<int32_t>(m_source.rangeFrames, 0, int32_t(frames - m_source.origin));
    // The earlier Free has already cleared m_ready, so after a refusal Render returns 0 instead of
    // playing the previous source.
    if (n < 4 || (n & (n - 1)) != 0 || m_source.rangeFrames <= 0)
        return false;
    m_n = n;
    m_p = SpectralFilterFftLength(n);
    m_hop = m_p / 2;
    if (!PrepareFrameTransforms(m_p))
        return false;
    m_window = SpectralFilterWindow(m_p);
    // Each slot holds hop + 1 gains, as the transform yields bins 0 to hop inclusive.
    for (std::vector<float>& slot : m_slots)
        slot.assign(size_t(m_hop) + 1, 1.0f);
    FinerGains(gain, m_slots[0].data());
    m_front = 0;
    // Slot 1 waits without the flag 4, so the fill stays on the first curve in slot 0 until
    // something is published.
    m_middle.store(1, std::memory_order_release);
    m_back = 2;
    m_buffer = AllocFrameBuffer(size_t(m_p) + 2);
    m_scratch = AllocFrameBuffer(size_t(m_p) + 2);
    if (!m_buffer || !m_scratch) {
        Free();
        return false;
    }
    const size_t ch = size_t(m_source.channels);
    m_in.assign(ch * size_t(m_p), 0.0f);
    m_acc.assign(ch * size_t(m_p), 0.0f);
    m_ready16.assign(ch * size_t(m_hop), 0.0f);
    m_readAt = m_hop; // the first block computes a hop
    m_next = 0;
    m_position.store(0, std::memory_order_release);
    m_ready = true;
    return true;
}

void SpectralFilterPreview::Publish(const float* gain, int32_t count) {
    if (!m_ready || !gain || count != m_n / 2)
        return;
    // The back slot belongs to this thread alone, so it can be filled while the fill reads another
    // one.
    FinerGains(gain, m_slots[m_back].data());
    // The first call stores 2 | 4 = 6 and gets slot 1 back. A second call before the fill has
    // looked stores 5 and gets slot 2 back, so the newest curve wins and the unread one is reused.
    m_back = m_middle.exchange(m_back | 4, std::memory_order_acq_rel) & 3;
}

void SpectralFilterPreview::NextHop() {
    // Without the test for 4, a hop with no new curve would swap the older slot back in. The front
    // index goes back without the flag, which marks the curve as taken.
    if (m_middle.load(std::memory_order_acquire) & 4)
        m_front = m_middle.exchange(m_front, std::memory_order_acq_rel) & 3;
    const float* g = m_slots[m_front].data();
    const int32_t ch = m_source.channels, p = m_p, hop = m_hop;
    const int16_t* values = m_source.values.data();
    for (int32_t c = 0; c < ch; ++c) {
        float* in = m_in.data() + size_t(c) * p;
        float* acc = m_acc.data() + size_t(c) * p;
        // The frame slides on by a hop of the object's source, which loops.
        std::memmove(in, in + hop, sizeof(float) * size_t(p - hop));
        // Every channel starts from the same m_next, which is why it moves on after the channel
        // loop.
        int32_t at = m_next;
        for (int32_t i = 0; i < hop; ++i) {
            in[p - hop + i] = values[size_t(m_source.origin + at) * ch + c];
            if (++at >= m_source.rangeFrames)
                at = 0;
        }
        for (int32_t i = 0; i < p; ++i)
            m_buffer[i] = in[i] * m_window[size_t(i)];
        FrameForward(m_buffer, m_scratch, p);
        for (int32_t k = 0; k <= hop; ++k) {
            m_buffer[2 * k] *= g[k];
            m_buffer[2 * k + 1] *= g[k];
        }
        FrameInverse(m_buffer, m_scratch, p);
        for (int32_t i = 0; i < p; ++i)
            acc[i] += m_buffer[i] * m_window[size_t(i)];
        // No later frame reaches the first hop of the accumulator, so it is finished output; the
        // rest shifts down to meet the next frame.
        std::copy(acc, acc + hop, m_ready16.data() + size_t(c) * hop);
        std::memmove(acc, acc + hop, sizeof(float) * size_t(p - hop));
        std::fill(acc + p - hop, acc + p, 0.0f);
    }
    // The modulo also covers an object shorter than a hop: from 0, a hop of 4096 over 3000 frames
    // leaves 1096.
    m_next = int32_t((int64_t(m_next) + hop) % m_source.rangeFrames);
    m_readAt = 0;
}

int32_t SpectralFilterPreview::Render(int16_t* out, int32_t frames) {
    if (!m_ready || !out || frames <= 0)
        return 0;
    const int32_t ch = m_source.channels;
    for (int32_t f = 0; f < frames; ++f) {
        if (m_readAt >= m_hop)
            NextHop();
        for (int32_t c = 0; c < ch; ++c) {
            const float v = m_ready16[size_t(c) * m_hop + m_readAt];
            out[size_t(f) * ch + c] = static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
        }
        ++m_readAt;
    }
    // Counts rendered frames and does not wrap when the object loops.
    m_position.fetch_add(frames, std::memory_order_acq_rel);
    return frames;
}

SpectralFilterPreview& TheSpectralFilterPreview() {
    return g_preview;
}

int32_t FillSpectralFilterPreview(PlayUnit*, char* buffer, int32_t bytes) {
    win32::RealTimeSection rt("spectral filter preview fill");
    const int32_t ch = g_preview.Channels();
    const int32_t frames = bytes / (2 * ch);
    return g_preview.Render(reinterpret_cast<int16_t*>(buffer), frames) * 2 * ch;
}

} // namespace spectral
