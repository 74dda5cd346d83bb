// The MPEG exporter module's status block ("woxmcmpeg.dll", IWOXStatus): sub-type, standard,
// aspect, audio codec and video bitrate, as the module and the program's tools read it.
#pragma once

#include <cstdint>

// The module's status block (24 bytes).
struct McMpegStatus {
    uint32_t mms_Size;       // 24
    uint32_t mms_SubType;    // MCMPEG_SUBTYPE_*
    uint32_t mms_Ntsc;       // 1: 29.97 frames/s at 480 lines
    uint32_t mms_Wide;       // MCMPEG_WIDE: 16:9; MCMPEG_AUTO_ASPECT: the movie's own
    uint32_t mms_AudioCodec; // MCMPEG_AUDIO_*
    uint32_t mms_VideoBitrate;
};
static_assert(sizeof(McMpegStatus) == 24, "McMpegStatus keeps its layout");

#define MCMPEG_SUBTYPE_DVD 0u
#define MCMPEG_SUBTYPE_VCD 1u
#define MCMPEG_SUBTYPE_SVCD 2u
#define MCMPEG_SUBTYPE_MINIDVD 3u
// MPEG-2 and AC-3 in a transport stream of 192-byte packets (a Blu-ray clip).
#define MCMPEG_SUBTYPE_BLURAY 4u
// MPEG-2 1920x1080 (16:9, 25 or 29.97 frames/s) in a program stream.
#define MCMPEG_SUBTYPE_HD 5u
#define MCMPEG_AUDIO_MP2 0u
#define MCMPEG_AUDIO_AC3 4u
#define MCMPEG_TYPE_MPEG 0x2000000u
#define MCMPEG_PARAM_DISK_TYPE 16u
#define MCMPEG_PARAM_AUDIO_CODEC 17u
// The encoding effort (1 fast, lower quality, to 5 slow, higher quality): its value, default,
// highest and lowest.
#define MCMPEG_PARAM_QUALITY 18u
#define MCMPEG_PARAM_QUALITY_DEFAULT 19u
#define MCMPEG_PARAM_QUALITY_MAX 20u
#define MCMPEG_PARAM_QUALITY_MIN 21u
#define MCMPEG_PARAM_SMART 22u
#define MCMPEG_PARAM_BITRATE_KIND 23u
#define MCMPEG_PARAM_SPLIT_POINT 26u
// Parameter 17's values.
#define MCMPEG_CODEC_MPEG_AUDIO 2u
#define MCMPEG_CODEC_AC3 4u
// mms_Wide's bits.
#define MCMPEG_WIDE 0x1u
#define MCMPEG_AUTO_ASPECT 0x2u
// DoWithSettings' group of the video norm (esv_Reserved[0]: 1 PAL, 2 NTSC).
#define ESV_VIDEO_NORM 0x4000u
