// The multiplex writer ("MuxWriter.ax" of "RegModule", class CLSID_MuxWriterFilter): a renderer
// with two input pins, "Video" (the first) and "Audio" (the second), each taking the payload of
// one elementary stream's PES packets from the demultiplexer. A sample that begins a PES packet
// loses its header; the elementary bytes go with the sample's time to the recording's exporter
// (IWOXVideoExport::WriteProprietaryData, stream 32 video, 16 audio) on the streaming thread.
// Its control is the exporter invitation (IWOXInviteVideoExport: operation 1 sets the exporter,
// only while stopped).
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <dshow.h>

#include <cstddef>
#include <cstdint>

// {D3B06B07-3667-4175-B2D2-D54DCED5E9F1}
DEFINE_GUID(CLSID_MuxWriterFilter, 0xD3B06B07, 0x3667, 0x4175, 0xB2, 0xD2, 0xD5, 0x4D, 0xCE, 0xD5, 0xE9,
            0xF1);

#define MUXWRITER_MODULE "RegModule/MuxWriter.ax"
#define MUXWRITER_VIDEO_PIN u"Video"
#define MUXWRITER_AUDIO_PIN u"Audio"

// The length of the PES header a sample begins with (start code, a stream id of audio, video or
// private stream 1, the header data length), 0 when it begins none or the header is cut.
inline size_t MuxWriterPesHeaderBytes(const uint8_t* data, size_t size) {
    if (size < 9 || data[0] != 0 || data[1] != 0 || data[2] != 1)
        return 0;
    const uint8_t id = data[3];
    if (!(id == 0xBD || (id >= 0xC0 && id <= 0xEF)))
        return 0;
    if ((data[6] & 0xC0) != 0x80)
        return 0; // not an MPEG-2 PES header
    const size_t header = 9u + data[8];
    return header <= size ? header : 0;
}
