// Sample-rate conversion over libswresample, private to the audio library.
#include "audio/resample.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <climits>

namespace win32::audio {

// Converts one whole buffer with a context made for this call, so no state carries over to the
// next. Returns the frames written, at most outFrames, or -1 on bad arguments or a resampler
// failure.
int64_t ResampleInterleavedFloat(const float* in, int64_t inFrames, int32_t channels, int32_t fromRate,
                                 int32_t toRate, float* out, int64_t outFrames) {
    // swr_convert counts frames in int, hence the INT_MAX limits that make the casts below
    // lossless.
    if (!in || !out || inFrames <= 0 || outFrames <= 0 || channels < 1 || channels > 8 || fromRate <= 0 ||
        toRate <= 0 || inFrames > INT_MAX || outFrames > INT_MAX)
        return -1;
    SwrContext* swr = swr_alloc();
    if (!swr)
        return -1;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    av_opt_set_chlayout(swr, "in_chlayout", &layout, 0);
    av_opt_set_chlayout(swr, "out_chlayout", &layout, 0);
    av_opt_set_int(swr, "in_sample_rate", fromRate, 0);
    av_opt_set_int(swr, "out_sample_rate", toRate, 0);
    av_opt_set_sample_fmt(swr, "in_sample_fmt", AV_SAMPLE_FMT_FLT, 0);
    av_opt_set_sample_fmt(swr, "out_sample_fmt", AV_SAMPLE_FMT_FLT, 0);
    // The options hold their own copies of the layout, so this one can go before swr_init.
    av_channel_layout_uninit(&layout);
    if (swr_init(swr) < 0) {
        swr_free(&swr);
        return -1;
    }
    int64_t written = 0;
    auto* dst = reinterpret_cast<uint8_t*>(out);
    const auto* src = reinterpret_cast<const uint8_t*>(in);
    // Interleaved samples form a single plane, so one pointer each way is enough.
    int got = swr_convert(swr, &dst, static_cast<int>(outFrames), &src, static_cast<int>(inFrames));
    if (got > 0)
        written = got;
    // The resampler's delay: flushed until it gives nothing more or the output is full.
    while (got >= 0 && written < outFrames) {
        // Frames become floats here: after 100 stereo frames, writing goes on at out + 200.
        dst = reinterpret_cast<uint8_t*>(out + written * channels);
        // Null input asks for the buffered tail instead of feeding more.
        got = swr_convert(swr, &dst, static_cast<int>(outFrames - written), nullptr, 0);
        if (got <= 0)
            break;
        written += got;
    }
    // Reached after a failed conversion too, so the context is freed before got decides the
    // result.
    swr_free(&swr);
    return got < 0 ? -1 : written;
}

} // namespace win32::audio
