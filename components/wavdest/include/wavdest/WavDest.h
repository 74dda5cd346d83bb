// The wave writer of "RegModule/wavdest.ax", made from the module's class factory without
// registration (or by class id once the module is registered): PCM in, a RIFF WAVE byte stream
// out, for the file writer behind it.
//
// Input pin "In": MEDIATYPE_Audio with FORMAT_WaveFormatEx, tags WAVE_FORMAT_PCM,
// WAVE_FORMAT_IEEE_FLOAT or WAVE_FORMAT_EXTENSIBLE; any other type is refused.
// Output pin "Out": MEDIATYPE_Stream / MEDIASUBTYPE_WAVE. Each sample's start time is its byte
// position in the file: the sound goes after the header, and the header (RIFF size, the input's
// format as the "fmt " chunk, the "data" size) is written again at position 0 after every
// sample, so the file is whole however the graph stops (end of stream or a plain Stop). A new
// run from stopped starts a new file. Sizes past 4 GiB stay at 0xFFFFFFFF.
#pragma once

#include <dshow.h>
#include <mmsystem.h>

#include <cstdint>

#ifndef WAVE_FORMAT_EXTENSIBLE
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE
#endif

#define WAVDEST_MODULE "RegModule/wavdest.ax"
#define WAVDEST_FILTER_NAME u"WavDest"

// {E769AC40-7735-11D2-8B7B-9D5958F45120}
DEFINE_GUID(CLSID_WavDest, 0xE769AC40, 0x7735, 0x11D2, 0x8B, 0x7B, 0x9D, 0x59, 0x58, 0xF4, 0x51, 0x20);

// The "fmt " chunk's length for a format: 16 for plain PCM, else 18 and its extra bytes.
inline uint32_t WavDestFormatChunkBytes(const WAVEFORMATEX& format) {
    return format.wFormatTag == WAVE_FORMAT_PCM ? 16u : 18u + format.cbSize;
}
// The header's length before the sound: "RIFF" size "WAVE", "fmt " chunk, "data" size.
inline uint32_t WavDestHeaderBytes(const WAVEFORMATEX& format) {
    return 12u + 8u + WavDestFormatChunkBytes(format) + 8u;
}
