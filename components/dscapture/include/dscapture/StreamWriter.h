// The stream writer ("StreamWriter.ax" of "RegModule", class CLSID_StreamWriterFilter): a renderer
// with one input pin "Stream" that takes a byte stream (MEDIATYPE_Stream, an encoder card's MPEG-2
// program stream) and hands every sample's bytes unchanged to the recording's exporter through
// IWOXVideoExport::WriteProprietaryData, in the order they come. Its control is the exporter
// invitation (IWOXInviteVideoExport: operation 1 sets the exporter, as DSCaptureSetExporter);
// IWOXStatus reads and writes its 56-byte status block.
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <dshow.h>

#include <cstddef>
#include <cstdint>

// {D3B06B06-3667-4175-B2D2-D54DCED5E9F1}
DEFINE_GUID(CLSID_StreamWriterFilter, 0xD3B06B06, 0x3667, 0x4175, 0xB2, 0xD2, 0xD5, 0x4D, 0xCE, 0xD5, 0xE9,
            0xF1);

// The writer's status: the capture option value the host sets (SetStatus of a whole block sets
// swr_Option; the other fields are the writer's own), the bytes and samples handed to the
// exporter, the writes it refused, and the stream times (100 ns) of the first and last sample.
struct StreamWriterStatus {
    uint32_t swr_Size; // 56
    uint32_t swr_Option;
    uint64_t swr_Bytes;
    uint64_t swr_Samples;
    int64_t swr_FirstStart;
    int64_t swr_LastStop;
    uint32_t swr_Failures;
    uint32_t swr_Reserved[3];
};
static_assert(sizeof(StreamWriterStatus) == 56 && offsetof(StreamWriterStatus, swr_Bytes) == 8 &&
                  offsetof(StreamWriterStatus, swr_Failures) == 40,
              "StreamWriterStatus keeps its 56 bytes");

#define STREAMWRITER_PIN u"Stream"
#define STREAMWRITER_MODULE_STEM "StreamWriter"
