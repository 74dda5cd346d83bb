// The reader interfaces every video source answers, built in or made by an import module, with
// the records that cross them. The order of the operations in each interface is binding: import
// modules implement the same tables.
#pragma once

#include "frames/VideoFrame.h"

#include <unknwn.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

DEFINE_GUID(IID_IWOXVideoStream, 0xC128C7C3, 0xFFD2, 0x4E82, 0x98, 0x37, 0x5E, 0x8E, 0x6C, 0x4F, 0x67, 0xC2);
DEFINE_GUID(IID_IWOXVideoImportPlugIn, 0xABE74954, 0x06A8, 0x4516, 0xB2, 0x7F, 0x2C, 0x94, 0x2A, 0x0D, 0xCE, 0x1E);
DEFINE_GUID(IID_IWOXBasicAudioReader, 0xAC7C68F2, 0xFF31, 0x42C0, 0x8A, 0x59, 0xC4, 0x4A, 0x0D, 0xC6, 0x8A, 0x09);
DEFINE_GUID(IID_IWOXStatus, 0x8D69F388, 0x7DC9, 0x4DAA, 0x9A, 0x35, 0xA5, 0xCC, 0x3E, 0x30, 0x98, 0x87);
DEFINE_GUID(IID_IWOXColorFormatSupport, 0x2BD138D9, 0x090E, 0x47EE, 0x9B, 0xB7, 0x77, 0xFE, 0x63, 0x15, 0x0E, 0x3B);
DEFINE_GUID(IID_IWOXInviteAbstractStreamRead, 0x165347D2, 0xD3B0, 0x4F28, 0xB0, 0x55, 0x70, 0x78, 0x0E, 0x17, 0x80,
            0x1D);
DEFINE_GUID(IID_IWOXInviteVideoExport, 0xA007FC32, 0x48E3, 0x4534, 0xAC, 0x9A, 0x3B, 0xE3, 0x3C, 0x96, 0x34, 0xE3);
DEFINE_GUID(IID_IWOXAudioStream, 0xCED48C13, 0x2DEA, 0x406B, 0xAB, 0x3D, 0x3A, 0x68, 0x8D, 0x76, 0xA7, 0xA9);
DEFINE_GUID(IID_IWOXStreamingBufferCallback, 0xCED48C12, 0x2DEA, 0x406B, 0xAB, 0x3D, 0x3A, 0x68, 0x8D, 0x76, 0xA7,
            0xA9);
DEFINE_GUID(IID_IWOXVideoStreamFrameGetter, 0x9CCA5823, 0xA5C4, 0x4BBF, 0xAA, 0xA3, 0x98, 0x70, 0xF7, 0xE4, 0xB0,
            0xAA);
DEFINE_GUID(IID_IWOXVideoStreamCodecKitOffset, 0x4C5BC31A, 0x3972, 0x49A4, 0x9B, 0x0B, 0x22, 0xDC, 0x9B, 0x95, 0x31,
            0x23);
DEFINE_GUID(IID_IWOXVideoStreamWrapperSafeBuffer, 0x2A680792, 0xAA4C, 0x4141, 0x92, 0x6F, 0xF0, 0x32, 0x51, 0x35,
            0xA6, 0x2A);
DEFINE_GUID(IID_IWOXClientServerExchange2, 0xA25F9623, 0xDCE1, 0x4412, 0xBB, 0x49, 0x39, 0x69, 0x60, 0xC7, 0x00,
            0xCC);
// The exchange property whose 32-bit value a wrapper restores on a new reader instance.
DEFINE_GUID(WOX_PROPERTY_READER_VALUE, 0xC6597FEF, 0x6430, 0x49DD, 0x99, 0xFF, 0x5E, 0x94, 0x76, 0x5E, 0x8B, 0x5B);

// Class ids of the import modules.
DEFINE_GUID(CLSID_WOXMpeg2Reader, 0x56D398DF, 0xF37D, 0x4D6D, 0x94, 0xCC, 0x8B, 0x3E, 0xA3, 0x6C, 0x3A, 0x39);
DEFINE_GUID(CLSID_WOXDSReader, 0x4D8D4C64, 0x87E4, 0x435B, 0xB6, 0x74, 0x13, 0x8F, 0x59, 0xF2, 0xF5, 0xD9);
DEFINE_GUID(CLSID_WOXX3DReader, 0x2F7553C7, 0xA047, 0x4DE1, 0x92, 0x6F, 0xB4, 0xA8, 0xF0, 0xF2, 0xD9, 0x7F);
DEFINE_GUID(CLSID_WOXWMSyncReader, 0x4439EA2B, 0x9E84, 0x40BA, 0xB4, 0xA0, 0x3D, 0x79, 0xD5, 0xA5, 0xF0, 0x54);
DEFINE_GUID(CLSID_WOXAviReader, 0xB9C7DA5C, 0x0ADE, 0x459A, 0x87, 0xFB, 0x61, 0x43, 0x8A, 0x8F, 0x67, 0x26);
DEFINE_GUID(CLSID_WOXQtmReader, 0x9959C85D, 0x67A9, 0x4290, 0xBF, 0xFD, 0x57, 0xB4, 0xA7, 0xCD, 0x9F, 0x0B);

// A reader operation before the reader was opened.
#ifndef OLE_E_ADVF
#define OLE_E_ADVF static_cast<HRESULT>(0x80040001L)
#endif
// Position units of the reader operations: only milliseconds are read.
#define WOX_UNIT_MILLISECONDS 2
// A position in another unit than milliseconds.
#define WOX_E_UNSUPPORTED_UNIT static_cast<HRESULT>(0x80040003L)
// GetVideoFrame's request flags.
#define WOX_READ_CURRENT 0x1
#define WOX_READ_SEQUENTIAL 0x2
#define WOX_READ_KEY_FRAME 0x4
// No picture: *position becomes the number (from 0) of the picture shown at the time, the same
// number for every time it shows. A reader that does not know the flag hands out the picture.
#define WOX_READ_PICTURE_NUMBER 0x1000
// GetStreamTime's kinds.
#define WOX_STREAM_TIME_START 1
#define WOX_STREAM_TIME_END 2

// The description of an open stream (little-endian, 608 bytes as stored by import modules).
struct VideoStreamInfo {
    uint32_t vsi_Size;       // 608
    uint32_t vsi_ValidMask;  // VSI_VALID_*
    uint32_t vsi_FormatCode; // VSI_FORMAT_*
    uint32_t vsi_Flags;      // VSI_FLAG_*
    RECT vsi_Source;
    RECT vsi_Target;
    double vsi_FrameRate;   // field rate for field-wise material
    double vsi_AspectRatio; // picture aspect ratio
    uint32_t vsi_FieldOrder; // 0 progressive, 1 top field first, 2 bottom field first
    // An exporter's description of its output (GetExportInfo) continues the same record.
    char vsi_Description[512];
    char vsi_Extension[6]; // without the point
    uint16_t vsi_wFormatTag;
    uint16_t vsi_nChannels;
    uint16_t vsi_Reserved2;
    uint32_t vsi_nSamplesPerSec;
    uint32_t vsi_nAvgBytesPerSec;
    uint16_t vsi_nBlockAlign;
    uint16_t vsi_wBitsPerSample;
    uint32_t vsi_Reserved3;
};
static_assert(sizeof(VideoStreamInfo) == 608, "VideoStreamInfo keeps its stored size");
static_assert(offsetof(VideoStreamInfo, vsi_Source) == 16 && offsetof(VideoStreamInfo, vsi_Target) == 32 &&
                  offsetof(VideoStreamInfo, vsi_FrameRate) == 48 && offsetof(VideoStreamInfo, vsi_AspectRatio) == 56 &&
                  offsetof(VideoStreamInfo, vsi_FieldOrder) == 64,
              "VideoStreamInfo keeps its stored offsets");
static_assert(offsetof(VideoStreamInfo, vsi_Description) == 68 && offsetof(VideoStreamInfo, vsi_Extension) == 580 &&
                  offsetof(VideoStreamInfo, vsi_wFormatTag) == 586 && offsetof(VideoStreamInfo, vsi_nChannels) == 588 &&
                  offsetof(VideoStreamInfo, vsi_nSamplesPerSec) == 592 &&
                  offsetof(VideoStreamInfo, vsi_nAvgBytesPerSec) == 596 &&
                  offsetof(VideoStreamInfo, vsi_nBlockAlign) == 600 &&
                  offsetof(VideoStreamInfo, vsi_wBitsPerSample) == 602,
              "the exporter's part of VideoStreamInfo keeps its offsets");
#define VIDEO_STREAM_INFO_SIZE 608u
#define VSI_VALID_SOURCE 0x4
#define VSI_VALID_FRAME_RATE 0x8
#define VSI_VALID_FIELD_ORDER 0x10
#define VSI_VALID_ASPECT_RATIO 0x200
#define VSI_VALID_TARGET 0x400
// What the built-in readers mark valid, without and with a stated aspect ratio.
#define VSI_VALID_BUILT_IN 0x41F
#define VSI_VALID_BUILT_IN_ASPECT 0x61F
#define VSI_FORMAT_AVI 1
#define VSI_FORMAT_JPEG_FRAMES 1024
#define VSI_FORMAT_HARDWARE 0xA000000
#define VSI_FLAG_NO_AUDIO 0x4
#define VSI_FLAG_CAPTURE 0x2000

// True when the source rectangle is empty: the record is likely not valid.
inline bool IsVideoStreamInfoLikelyInvalid(const VideoStreamInfo& info) {
    return info.vsi_Source.right == info.vsi_Source.left || info.vsi_Source.bottom == info.vsi_Source.top;
}

// The description of an import module. The strings are task memory (CoTaskMemAlloc); the pointers
// have their native width, so the size field holds this record's own size.
struct ImportModuleInfo {
    uint32_t imi_Size;
    GUID imi_ModuleId;
    uint32_t imi_KindFlags;       // IMI_KIND_*
    char* imi_ExcludeExtensions;  // "EXT|EXT" upper case without dots, or null
    char* imi_IncludeExtensions;
    char* imi_Name;
};
#define IMPORT_MODULE_INFO_SIZE static_cast<uint32_t>(sizeof(ImportModuleInfo))
#define IMI_KIND_INCLUDE_LIST 0x1
#define IMI_KIND_EXCLUDE_LIST 0x2
#define IMI_KIND_OWN_FORMATS 0x4
#define IMI_KIND_AUDIO 0x8
#define IMI_KIND_NOT_IN_FILTERS 0x10
#define IMI_KIND_AUDIO_CD 0x20

// The host record handed to readers through IWOXStatus::SetHostInfo. Native-width pointers: the
// size is the record's own.
struct WOXHostInfo {
    uint32_t hi_Kind; // WOX_HOST_INFO_KIND
    uint8_t hi_Zero1[28];
    BITMAPINFOHEADER* hi_VideoSize; // all zero but width and height: the arrangement's size
    uint8_t hi_Zero2[12];
    int32_t hi_Tempo;       // the arrangement's tempo, truncated
    IUnknown* hi_UserInterface; // the program's progress object, or null
};
#define WOX_HOST_INFO_KIND 7u

// A reader's published scan of a file, handed back to spare the next scan. Native-width pointer.
struct WOXAudioReaderState {
    int32_t ars_Type; // 1: an MP3 frame table
    int32_t ars_Size; // bytes
    void* ars_Data;   // owned by the reader that published it
};

// The reader description of a media file: the record's bytes at the offsets the description
// files store, and the reader's status blob beside them (the stored 32-bit address field is never
// used: an address does not fit it).
#define READER_DESCRIPTION_SIZE 2240u
#define RDR_VERSION 0
#define RDR_SIZE 4
#define RDR_MODULE_ID 48
#define RDR_FIELD_ORDER_1 324
#define RDR_FIELD_ORDER_2 328
#define RDR_BLOB_SIZE 1456
#define RDR_BLOB_ADDRESS 1464
struct ReaderDescription {
    uint8_t rd_Record[READER_DESCRIPTION_SIZE];
    void* rd_Blob; // core allocator memory type 12, or null
};

struct IWOXVideoStream : public IUnknown {
    // 3: S_OK when the reader can read the file, S_FALSE when not; reserved set to 0.
    STDMETHOD(CheckFile)(const char* path, uint32_t* reserved, uint32_t* importType) PURE;
    // 4
    STDMETHOD(InitVideoStream)(const char* path, GUID subtype, uint32_t flags) PURE;
    // 5
    STDMETHOD(CloseVideoStream)() PURE;
    // 6: E_POINTER without record, E_INVALIDARG when its size is not 608.
    STDMETHOD(GetStreamInfo)(VideoStreamInfo* info) PURE;
    // 7
    STDMETHOD(BeginFrameRead)(uint32_t a, uint32_t b, uint32_t c) PURE;
    // 8
    STDMETHOD(EndFrameRead)() PURE;
    // 9: the frame as a packed bitmap owned by the reader, valid until its next call.
    STDMETHOD(GetVideoFrame)(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                             uint32_t reserved, uint32_t flags) PURE;
    // 10
    STDMETHOD(QueryState)(uint32_t a, uint32_t b, uint32_t c, uint32_t d) PURE;
    // 11: kind 1 start, 2 end; unit 2 only.
    STDMETHOD(GetStreamTime)(uint32_t kind, uint32_t unit, int64_t* time) PURE;
};

struct IWOXVideoImportPlugIn : public IUnknown {
    STDMETHOD(GetModuleInfo)(ImportModuleInfo* info) PURE;
};

// The record an audio reader describes its file in (the audio readers' own header).
struct WOXAudioReaderInfo;

struct IWOXBasicAudioReader : public IUnknown {
    // 3: 0 when the reader can read the file.
    STDMETHOD(CheckAudioFile)(const char* path) PURE;
    // 4: the state may be null, and so may the user-interface callback.
    STDMETHOD(OpenAudio)(const char* path, const WOXAudioReaderState* state, int32_t flags,
                         IUnknown* userInterface) PURE;
    // 5
    STDMETHOD(CloseAudio)() PURE;
    // 6
    STDMETHOD(GetAudioInfo)(WOXAudioReaderInfo* info, int32_t mode) PURE;
    // 7
    STDMETHOD(BeginAudioRead)(int32_t a, int32_t b) PURE;
    // 8
    STDMETHOD(EndAudioRead)() PURE;
    // 9: interleaved 16-bit PCM from a sample frame on.
    STDMETHOD(GetAudioBuffer)(int64_t start, void* buffer, int32_t bytes, int32_t reserved) PURE;
    // 10: the record's first word holds its size.
    STDMETHOD(GetAudioFileDetails)(void* details) PURE;
};

struct IWOXStatus : public IUnknown {
    STDMETHOD(GetStatus)(void* buffer, int64_t* size, uint32_t reserved) PURE;
    STDMETHOD(SetStatus)(const void* buffer, int64_t size, uint32_t reserved) PURE;
    STDMETHOD(SetHostInfo)(const WOXHostInfo* host) PURE;
};

struct IWOXColorFormatSupport : public IUnknown {
    // mode 0x1: use from now on; 0x8: the pitch is to be used; without 0x1 only asks.
    STDMETHOD(SetColorFormat)(GUID subtype, uint32_t pitch, uint32_t mode) PURE;
};

struct IWOXInviteAbstractStreamRead : public IUnknown {
    STDMETHOD(Invite)(IUnknown* object) PURE;
};

// Forwarded unchanged; the argument words are kept.
struct IWOXInviteVideoExport : public IUnknown {
    STDMETHOD(Operation1)(uintptr_t a) PURE;
    STDMETHOD(Operation2)(uintptr_t a, uintptr_t b) PURE;
    STDMETHOD(Operation3)(uintptr_t a, uintptr_t b) PURE;
    STDMETHOD(Operation4)(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) PURE;
};

struct IWOXStreamingBufferCallback;

struct IWOXAudioStream : public IUnknown {
    STDMETHOD(GetAudioFormat)(void* format) PURE;
    STDMETHOD(Operation4)(uintptr_t a) PURE;
    STDMETHOD(GetStatusCode)(HRESULT* status) PURE;
    STDMETHOD(SetStreamingBufferCallback)(IWOXStreamingBufferCallback* callback) PURE;
};

struct IWOXStreamingBufferCallback : public IUnknown {
    STDMETHOD(OnStreamData)(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, const void* data, uint32_t bytes) PURE;
    STDMETHOD(GetAvailableBytes)(uint32_t* count) PURE;
    STDMETHOD(ReadStreamData)(void* buffer, uint32_t bytes) PURE;
    STDMETHOD(GetReadPosition)(int64_t* position) PURE;
    STDMETHOD(SetReadPosition)(int64_t position) PURE;
};

struct IWOXVideoStreamFrameGetter : public IUnknown {
    STDMETHOD(GetFrame)(uint32_t unit, int64_t* position, int64_t* duration, IWOXVideoFrame** frame, uint32_t reserved,
                        uint32_t flags) PURE;
    STDMETHOD(Operation4)(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f) PURE;
};

struct IWOXVideoStreamCodecKitOffset : public IUnknown {
    STDMETHOD(Operation3)(uintptr_t a, uintptr_t b) PURE;
};

struct IWOXVideoStreamWrapperSafeBuffer : public IUnknown {
    STDMETHOD(GetVideoFrame)(uint32_t unit, int64_t* position, int64_t* duration, IWOXVideoFrame** frame,
                             uint32_t reserved, const GUID* subtype, uint32_t pitch, uint32_t flags) PURE;
};

struct IWOXClientServerExchange2 : public IUnknown {
    STDMETHOD(Exchange)(GUID property, uint32_t type, uint32_t size, void* value, uint32_t reserved) PURE;
    STDMETHOD(Operation4)(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                          uintptr_t h) PURE;
    STDMETHOD(Operation5)(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                          uintptr_t h, uintptr_t i) PURE;
    STDMETHOD(Operation6)(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f) PURE;
};

// Told by the frame-composing engine before and after it composes a frame of several entries.
// No IUnknown part.
struct VideoEngineListener {
    virtual bool OnEngineFrameBegin() = 0;
    virtual bool OnEngineFrameEnd() = 0;

protected:
    ~VideoEngineListener() = default;
};
