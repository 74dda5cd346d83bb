// "RegModule/mpeg2.dll": the MPEG property module. GetMpegProps reads a media file's first video
// stream through FFmpeg and hands its property record to the caller's callback:
//   offset 0  32-bit record size (64)
//   offset 4  flags byte: bit 7 the picture size below is known
//   offset 8  32-bit stream type as ISO/IEC 13818-1 numbers it (1 MPEG-1 video, 2 MPEG-2 video,
//             0x10 MPEG-4 video, 0x1B AVC video, 0x24 HEVC video; 0 another codec)
//   offset 12 32-bit frame rate numerator, offset 16 its denominator (0 when unknown)
//   offset 20 64-bit duration in 100 ns units (0 when unknown)
//   offset 36 32-bit width, offset 40 32-bit height
// The answer is the callback's; E_FAIL (and no callback) for a file without a video stream.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "mpeg2props/MpegPropsRecord.h"

namespace {

uint32_t StreamType(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_MPEG1VIDEO:
        return 0x01;
    case AV_CODEC_ID_MPEG2VIDEO:
        return 0x02;
    case AV_CODEC_ID_MPEG4:
        return 0x10;
    case AV_CODEC_ID_H264:
        return 0x1B;
    case AV_CODEC_ID_HEVC:
        return 0x24;
    default:
        return 0;
    }
}

} // namespace

using PropsCallback = HRESULT (*)(const uint8_t* record, void* context);

extern "C" __attribute__((visibility("default"))) HRESULT
GetMpegProps(const char* path, PropsCallback callback, void* context) {
    if (!path || !callback)
        return E_POINTER;
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
        return E_FAIL;
    HRESULT hr = E_FAIL;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVStream* st = format->streams[index];
            uint8_t record[mpegprops::kSize] = {};
            mpegprops::RecordSize.Write(record, mpegprops::kSize);
            const int width = st->codecpar->width, height = st->codecpar->height;
            if (width > 0 && height > 0)
                mpegprops::Flags.Write(record, mpegprops::kHasPictureSize);
            mpegprops::StreamType.Write(record, StreamType(st->codecpar->codec_id));
            const AVRational rate = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
            const bool rateKnown = rate.num > 0 && rate.den > 0;
            mpegprops::RateNumerator.Write(record, uint32_t(rateKnown ? rate.num : 0));
            mpegprops::RateDenominator.Write(record, uint32_t(rateKnown ? rate.den : 0));
            const int64_t duration = format->duration > 0 ? av_rescale(format->duration, 10, 1) : 0;
            mpegprops::Duration.Write(record, uint64_t(duration));
            mpegprops::Width.Write(record, uint32_t(std::max(width, 0)));
            mpegprops::Height.Write(record, uint32_t(std::max(height, 0)));
            hr = callback(record, context);
        }
    }
    avformat_close_input(&format);
    return hr;
}
