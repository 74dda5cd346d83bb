// What the component learns of the host's encoder: the stream format of a conversion in a
// TContentFormat, and the video norm of the encoder's settings.
#pragma once

#include "discwright.h"

#include <windows.h>

#include <cstdint>

// What the encoder reports of its stream (its parameters and its format record).
struct TEncoderFormat {
    uint32_t streamKind; // module class of the stream
    int32_t width, height;
    double rate;
    double aspect;
    uint32_t word64; // non-zero sets the flag at byte 48
    uint16_t formatTag;
    uint32_t sampleRate;
    uint16_t bits;
    uint32_t vbr;        // PAI_ENC_BITRATE_VBR, 0 when unreadable
    uint32_t audioCodec; // PAI_ENC_AUDIOCODEC, 0 (unknown) when unreadable
};

// The aspect ratio the component asked for in its record (4/3 by default).
double AspectOfContentFormat(const TContentFormat* record);
// Fills the record for the disc type from the encoder's format; the words at 88 to 99 are kept.
// E_FAIL for a wrong size, an unknown stream kind or audio codec.
HRESULT FillContentFormat(TContentFormat* record, const TEncoderFormat& encoder, int32_t discType,
                          bool still);
// Fills the record from the disc encoder module's parameters and format; with an arrangement its
// aspect ratio when the module follows the movie's. Never throws; false logged.
bool FillContentFormatFromEncoderSettings(TContentFormat* record, bool still, struct ProjektInfo* arrangement);
// The video norm of the disc encoder module's settings: 0 PAL, 1 NTSC (the program's default
// standard when the module does not say).
int32_t GetCurrentVideoNorm();
