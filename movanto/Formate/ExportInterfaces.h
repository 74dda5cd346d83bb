// The exporter contract: the interfaces every destination of an export implements (the built-in
// writers and the exporters of outside modules), the records that cross them and the result codes.
// The order of the operations in each interface is binding: outside modules implement the same
// tables. Records that hold addresses keep native-width pointers; their sizes are checked here.
#pragma once

#include "Formate/import/ImportInterfaces.h"
#include "core/UserInterfaceCallback.h"

#include <mmsystem.h>
#include <unknwn.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

struct ProjektInfo;

DEFINE_GUID(IID_IWOXVideoExport, 0xE36E358A, 0x8028, 0x4B86, 0x83, 0xC1, 0xBF, 0x12, 0x33, 0x7D, 0x57, 0xE2);
DEFINE_GUID(IID_IWOXExportSettings, 0xAA622C93, 0xC338, 0x4F90, 0x91, 0x9D, 0x04, 0x93, 0xC3, 0x1F, 0x12,
            0x36);
DEFINE_GUID(IID_IWOXExportFileSplitter, 0x476148B4, 0xE1F1, 0x45E9, 0x9F, 0xB2, 0xA9, 0xC8, 0x84, 0x42, 0xEF,
            0x02);
DEFINE_GUID(IID_IWOXCompressedVideoExport, 0x5D54E97F, 0xF1B2, 0x4D0D, 0xA0, 0x10, 0x93, 0xBB, 0x2C, 0x65,
            0x4E, 0x51);
DEFINE_GUID(IID_IWOXBitrateInfoAndControl, 0x92DBCB6F, 0x6275, 0x4925, 0xA8, 0xFB, 0xD4, 0x06, 0x0C, 0xBD,
            0x54, 0xD8);
DEFINE_GUID(IID_IWOXParameter, 0xA1AD26B3, 0x77B5, 0x48B1, 0xB6, 0x08, 0x09, 0x88, 0x0D, 0xF8, 0x12, 0x51);
DEFINE_GUID(IID_IWOXCaptureVideoExportProxy, 0xD426C69D, 0x1CFA, 0x4085, 0x9A, 0x1A, 0x7C, 0x77, 0x5F, 0x3A,
            0x53, 0x30);
DEFINE_GUID(IID_IWOXChapterInfo, 0xE3AD145F, 0xFFA4, 0x4CEE, 0xA5, 0x76, 0xB4, 0xFD, 0x16, 0x64, 0xD0, 0xFC);
DEFINE_GUID(IID_IWOXStillExport, 0xCBFD8D53, 0x4699, 0x4830, 0xBF, 0xCE, 0x7D, 0x7F, 0x63, 0x8F, 0xED, 0xA3);
DEFINE_GUID(IID_IWOXFrameBufferProvider, 0x04BE6A46, 0x8D00, 0x4532, 0xA2, 0xC3, 0x35, 0x97, 0x5C, 0xF2, 0x83,
            0x00);
DEFINE_GUID(IID_IWOXSmartRenderSegmentSink, 0x853FD027, 0xE76F, 0x4BC0, 0xA8, 0xEF, 0x4E, 0xE5, 0xFB, 0x3F,
            0xB3, 0xF2);
DEFINE_GUID(IID_IWOXDp4SmartCopyVideoExport, 0xBFC9DDFD, 0x1E71, 0x4DFC, 0x8F, 0x93, 0x5D, 0x0E, 0x45, 0x72,
            0xEC, 0x92);
DEFINE_GUID(IID_IWOXProprietaryDataSource, 0xE45F5746, 0xF675, 0x47C6, 0xB8, 0x1B, 0x2A, 0xAE, 0x26, 0xEB,
            0x81, 0xB2);

// Not finished yet: the result of an engine that never ran, and of a preparation without data.
#ifndef E_PENDING
#define E_PENDING static_cast<HRESULT>(0x8000000AL)
#endif
// The user cancelled (also the cancel answer of CheckContinue).
#ifndef OLE_E_NOCACHE
#define OLE_E_NOCACHE static_cast<HRESULT>(0x80040006L)
#endif
// Too little free space on the target's volume.
#ifndef OLE_E_BLANK
#define OLE_E_BLANK static_cast<HRESULT>(0x80040007L)
#endif
// An exporter set up for 5.1 sound, which the arrangement's stereo mixdown cannot give.
#ifndef OLE_E_STATIC
#define OLE_E_STATIC static_cast<HRESULT>(0x8004000BL)
#endif
// A sample-rate change asked of audio other than 16 bits.
#ifndef OLE_E_INVALIDRECT
#define OLE_E_INVALIDRECT static_cast<HRESULT>(0x8004000DL)
#endif

// The exporter's description (GetExportInfo) is the reader's record.
using ExporterStreamInfo = VideoStreamInfo;
#define EXPORTER_STREAM_INFO_SIZE 608u
// Groups of vsi_ValidMask.
#define VSI_MASK_TYPE 0x1u
#define VSI_MASK_FLAGS 0x2u
#define VSI_MASK_RECT 0x4u
#define VSI_MASK_FRAME_RATE 0x8u
#define VSI_MASK_FIELD_ORDER 0x10u
#define VSI_MASK_AUDIO 0x40u
#define VSI_MASK_DESCRIPTION 0x80u
#define VSI_MASK_EXTENSION 0x100u
#define VSI_MASK_ASPECT 0x200u
#define VSI_MASK_ALL 0xFFFFFFFFu
// Output kinds (vsi_FormatCode).
#define VSI_TYPE_DV 8u
#define VSI_TYPE_JPEG_FRAMES 1024u
#define VSI_TYPE_WAV 0x800000u
#define VSI_TYPE_PICTURES 0x4000000u
#define VSI_TYPE_MPEG_AUDIO_CODEC 0x2000000u
// Exporter capabilities (vsi_Flags).
#define VSI_CAP_AUDIO_ONLY 0x2u
#define VSI_CAP_NO_AUDIO 0x4u
#define VSI_CAP_DV_SMART_COPY 0x8u
#define VSI_CAP_DV_WHOLE_SEGMENTS 0x10u
#define VSI_CAP_VIDEO_PREPASS 0x200u
#define VSI_CAP_AUDIO_PREPASS 0x400u
#define VSI_CAP_MODULE_1000 0x1000u
#define VSI_CAP_MODULE_40000 0x40000u
#define VSI_CAP_OWN_PROGRESS 0x8000u
#define VSI_CAP_SINGLE_FRAME 0x100000u

// An ExporterStreamInfo has audio when all of its audio fields are set.
inline bool ExporterHasAudio(const ExporterStreamInfo& vsi) {
    return vsi.vsi_wFormatTag && vsi.vsi_nChannels && vsi.vsi_nSamplesPerSec && vsi.vsi_nAvgBytesPerSec &&
           vsi.vsi_nBlockAlign;
}

// An exporter's private settings block: copied when the pointer is set and the size is the
// block's; otherwise the exporter answers (null, its block size).
struct SettingsBlob {
    void* sb_Data;
    uintptr_t sb_Size;
};
static_assert(sizeof(SettingsBlob) == 2 * sizeof(void*), "SettingsBlob holds two native words");

// The record of DoWithSettings (64 bytes).
struct ExportSettingValues {
    uint32_t esv_Size; // 64
    int32_t esv_Width;
    int32_t esv_Height;
    int32_t esv_Interlace; // 0 progressive, 1 bottom field first, 2 top field first
    double esv_AspectRatio;
    double esv_FrameRate;
    int32_t esv_Content; // 0 video and audio, 1 video, 2 audio
    uint32_t esv_Reserved[3];
    uint32_t esv_AutoAspect;        // bit 0x400: on
    uint32_t esv_AutoAspectAllowed; // bit 0x400
    uint32_t esv_Capabilities;      // valid when esv_Handled has 0x2000
    uint32_t esv_Handled;           // the group the exporter handled
};
static_assert(sizeof(ExportSettingValues) == 64 && offsetof(ExportSettingValues, esv_AspectRatio) == 16 &&
                  offsetof(ExportSettingValues, esv_FrameRate) == 24 &&
                  offsetof(ExportSettingValues, esv_Content) == 32 &&
                  offsetof(ExportSettingValues, esv_AutoAspect) == 48 &&
                  offsetof(ExportSettingValues, esv_Capabilities) == 56 &&
                  offsetof(ExportSettingValues, esv_Handled) == 60,
              "ExportSettingValues keeps its offsets");
// DoWithSettings actions (low byte) and groups.
#define ESV_CHECK 1u
#define ESV_READ 8u
#define ESV_SET 16u
#define ESV_RESOLUTION 256u
#define ESV_FRAME_RATE 512u
#define ESV_ASPECT 1024u
#define ESV_CONTENT 2048u
#define ESV_INTERLACE 4096u
#define ESV_CAPABILITIES 8192u
#define ESV_AUTO_ASPECT_ON 0x400u

// WriteCompressedFrames' request. The two addresses are native-width.
struct CompressedFrameRequest {
    uint32_t cfr_Size; // sizeof(CompressedFrameRequest)
    uint32_t cfr_Kind; // 1 copy frames of a source file, 0x42 supplied DV frame data
    uint32_t cfr_Zero;
    uint32_t cfr_Format; // 5
    int64_t cfr_FirstFrame;
    int64_t cfr_LastFrame;
    const char* cfr_SourcePath; // on the first frame of a segment, else null
    const void* cfr_DvData;     // kind 0x42
    uint32_t cfr_Reserved[2];
};
static_assert(offsetof(CompressedFrameRequest, cfr_SourcePath) == 32 &&
                  offsetof(CompressedFrameRequest, cfr_DvData) == 32 + sizeof(void*) &&
                  sizeof(CompressedFrameRequest) == 40 + 2 * sizeof(void*),
              "CompressedFrameRequest: two native pointers after the frame range");

// AddChapter's record (24 bytes).
struct ChapterPoint {
    uint32_t cp_Size; // 24
    uint32_t cp_Kind; // 3
    int64_t cp_Time;  // 100 ns from the start of the export
    uint32_t cp_Closing;
    uint32_t cp_Zero;
};
static_assert(sizeof(ChapterPoint) == 24 && offsetof(ChapterPoint, cp_Time) == 8 &&
                  offsetof(ChapterPoint, cp_Closing) == 16,
              "ChapterPoint keeps its layout");

// The progress record AttachUserInterface hands an exporter (IWOXStatus' third operation).
struct ExportProgressRecord {
    uint32_t epr_Size; // sizeof(ExportProgressRecord)
    uint32_t epr_Reserved[3];
    IWOXUserInterfaceCallback* epr_Callback;
};
inline HRESULT AttachUserInterface(IWOXStatus* status, const ExportProgressRecord* record) {
    return status->SetHostInfo(reinterpret_cast<const WOXHostInfo*>(record));
}

// WriteVideoFrame / WriteAudioBuffer flags of the pre-passes; the formats of the write calls.
#define WVF_VIDEO_PREPASS 0x40000u
#define WAB_AUDIO_PREPASS 0x80000u
#define EXPORT_VIDEO_FORMAT 5u
#define EXPORT_AUDIO_FORMAT 4u
// PrepareSettings' request codes.
#define EXPORT_PREPARE_NORMAL 19072u
#define EXPORT_PREPARE_AUDIO_FORMAT 18u

struct IWOXVideoExport : public IUnknown {
    STDMETHOD(PrepareSettings)
    (void* data, uint32_t request, int32_t mode, uint32_t exporterFlags, SettingsBlob* blob) PURE;
    STDMETHOD(SetAudioFormat)(const WAVEFORMATEX* format, uint32_t reserved) PURE;
    STDMETHOD(GetExportInfo)(ExporterStreamInfo* info, SettingsBlob* blob) PURE;
    STDMETHOD(InitWriter)
    (const char* path, BITMAPINFOHEADER* frame, uint64_t frames, const WAVEFORMATEX* audio,
     uint32_t exporterFlags) PURE;
    STDMETHOD(Finish)() PURE;
    // The picture (a packed DIB) is the writer's to read during the call only: it may be the
    // renderer's own frame, which others can still show, and it is gone after the call.
    STDMETHOD(WriteVideoFrame)
    (uint32_t format, uint64_t frame, BITMAPINFOHEADER* picture, uint32_t* written, uint32_t flags) PURE;
    STDMETHOD(WriteAudioBuffer)
    (uint32_t format, uint64_t position, const short* samples, uint32_t frames, uint32_t* written,
     uint32_t flags) PURE;
    STDMETHOD(WriteProprietaryData)
    (uint32_t format, uint64_t frame, const void* data, uint32_t length, uint32_t stream) PURE;
    STDMETHOD(PlayExportedFile)() PURE;
};

struct IWOXExportSettings : public IUnknown {
    STDMETHOD(DoWithSettings)(ExportSettingValues* values, uint32_t mode) PURE;
    STDMETHOD(ShowSettingsDialog)(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) PURE;
};

struct IWOXExportFileSplitter : public IUnknown {
    STDMETHOD(SetSplitSize)(uint64_t size, uint32_t flag) PURE;
    STDMETHOD(ClearFiles)() PURE;
    STDMETHOD(GetSplitSize)(uint64_t* size) PURE;
    STDMETHOD(SplitFile)() PURE;
    STDMETHOD(GetFileCount)(uint32_t* count) PURE;
    STDMETHOD(GetFileInfo)(int32_t index, uint64_t* value, char* buffer, uint32_t* length) PURE;
};

struct IWOXCompressedVideoExport : public IUnknown {
    STDMETHOD(WriteCompressedFrames)(CompressedFrameRequest* request, uint32_t* written) PURE;
    STDMETHOD(CheckSource)(IUnknown* reader, uint32_t flags) PURE;
    STDMETHOD(SetDvReference)(uint32_t kind, uintptr_t reference, uint32_t size) PURE;
    STDMETHOD(ClearDvReference)() PURE;
};

struct IWOXBitrateInfoAndControl : public IUnknown {
    STDMETHOD(GetBitrate)
    (uint32_t* current, uint32_t* defaultRate, uint32_t* minimum, uint32_t* maximum, uint32_t kind) PURE;
    STDMETHOD(SetBitrate)(uint32_t value, uint32_t kind) PURE;
};

// Parameters of IWOXParameter with the type and size they travel with.
#define PAI_ENC_AUDIOCODEC 17u            // type 8, 4 bytes: the audio codec
#define PAI_ENC_SMART 22u                 // type 4, 4 bytes: smart rendering on (non-zero)
#define PAI_PLAYOUT_MODE 27u              // type 13, 4 bytes: the play-out mode the writer keeps
#define PAI_MPEG_HD_ALLOWED 32u           // type 5, 4 bytes: MPEG HD play-out allowed (non-zero)
#define PAI_ENC_MPEG_DP4_GOP_COPY_SET 33u // type 5, 4 bytes: DP4 GOP copying on (non-zero)
struct IWOXParameter : public IUnknown {
    STDMETHOD(GetParameter)(uint32_t id, uint32_t* type, void* value, uint32_t* size, uint32_t reserved) PURE;
    STDMETHOD(SetParameter)
    (uint32_t id, uint32_t type, const void* value, uint32_t size, uint32_t reserved) PURE;
};

// The capture-to-export proxy: an exporter behind it receives paired frames and sound of a capture
// run on the proxy's worker thread (the capture engine implements it).
struct IWOXCaptureVideoExportProxy : public IUnknown {
    STDMETHOD(SetExporter)(IWOXVideoExport* exporter, uint32_t reserved) PURE;
    STDMETHOD(GetMeasuredSampleRate)(double* rate) PURE;
    STDMETHOD(GetMeasuredFrameRate)(double* rate) PURE;
    STDMETHOD(GetSkippedFrameCount)(int64_t* frames) PURE;
    STDMETHOD(GetAverageQueueLength)(int64_t* length) PURE;
    STDMETHOD(SetBufferCounts)(int32_t video, int32_t audio) PURE;
    STDMETHOD(GetBufferCounts)(int32_t* video, int32_t* audio) PURE;
};

struct IWOXChapterInfo : public IUnknown {
    STDMETHOD(ResetChapters)() PURE;
    STDMETHOD(Unused)() PURE;
    STDMETHOD(AddChapter)(const ChapterPoint* point) PURE;
};

struct IWOXStillExport : public IUnknown {
    STDMETHOD(SetStillImage)
    (uint32_t format, uint64_t frames, BITMAPINFOHEADER* picture, uint32_t reserved) PURE;
    STDMETHOD(WriteStillFrame)(uint32_t format, uint64_t frame, uint32_t* written, uint32_t flags) PURE;
};

struct IWOXFrameBufferProvider : public IUnknown {
    STDMETHOD(GetFrameBuffer)(void** buffer, uint32_t* size, uint32_t reserved) PURE;
};

struct IWOXSmartRenderSegmentSink : public IUnknown {
    STDMETHOD(BeginSegments)(const void* segment, uint32_t reserved) PURE;
    STDMETHOD(AddSegment)(const void* segment, uint32_t reserved) PURE;
    STDMETHOD(EndSegments)(uint32_t modeFlags) PURE;
};

struct IWOXDp4SmartCopyVideoExport : public IUnknown {
    STDMETHOD(OpenDp4SmartCopy)(uint32_t sourceKind, uint32_t reserved) PURE;
    STDMETHOD(AddDp4SmartCopySegment)
    (const char* source, int64_t first, uint32_t zero1, int64_t last, uint32_t zero2, uint32_t zero3) PURE;
    STDMETHOD(CloseDp4SmartCopy)() PURE;
};

struct IWOXProprietaryDataSource : public IUnknown {
    STDMETHOD(GetProprietaryData)
    (uint32_t kind, uint32_t format, uint64_t frame, uint32_t* length, const void** data,
     uint32_t reserved) PURE;
};

// A function that makes an exporter with one reference (null when it cannot).
typedef IWOXVideoExport* (*ExporterFactory)();
