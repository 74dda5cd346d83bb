/*
 * Resamples interleaved 16-bit PCM from one rate to another with libswresample, keeping the
 * channel count. The resampler lives in m_context across calls, so successive Convert calls
 * continue one stream.
 */
#include "dshow/PcmRateConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace dshow {

PcmRateConverter::PcmRateConverter(int32_t channels, int32_t fromRate, int32_t toRate)
    : m_channels(channels) {
    if (channels < 1 || channels > 8 || fromRate <= 0 || toRate <= 0)
        return;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, toRate, &layout, AV_SAMPLE_FMT_S16, fromRate, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0) {
        // A resampler that was allocated but failed to initialise is dropped, and Convert returns
        // false while m_context is null.
        swr_free(&swr);
        swr = nullptr;
    }
    av_channel_layout_uninit(&layout);
    m_context = swr;
}

PcmRateConverter::~PcmRateConverter() {
    auto* swr = static_cast<SwrContext*>(m_context);
    swr_free(&swr);
}

// Appends to out and keeps what it already holds. A null in drains the samples the resampler still
// holds back.
bool PcmRateConverter::Convert(const int16_t* in, int32_t frames, std::vector<int16_t>* out) {
    auto* swr = static_cast<SwrContext*>(m_context);
    if (!swr || !out || frames < 0)
        return false;
    if (!in)
        frames = 0;
    // This is an upper bound, so the vector is grown to it first and cut to the frames really
    // written afterwards.
    const int room = swr_get_out_samples(swr, frames);
    if (room < 0)
        return false;
    const size_t base = out->size();
    out->resize(base + size_t(room) * size_t(m_channels));
    auto* dst = reinterpret_cast<uint8_t*>(out->data() + base);
    const auto* src = reinterpret_cast<const uint8_t*>(in);
    const int got = swr_convert(swr, &dst, room, in ? &src : nullptr, frames);
    out->resize(base + size_t(got > 0 ? got : 0) * size_t(m_channels));
    return got >= 0;
}

} // namespace dshow
