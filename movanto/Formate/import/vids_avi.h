// The built-in video sources: their common base `VideoStream` (identity, reference count and
// interface lookup for the reader and import-module interfaces), the routines the readers share
// (field choice, line doubling, YUY2 to RGB24, the frame rate of the program's own media), the
// conversion stage behind them (`CVideoConversion`) and the AVI reader `CAVIStream` over the
// AVIFile calls.
#pragma once

#include "Formate/import/FrameFormatConverter.h"
#include "Formate/import/ImportInterfaces.h"

#include <dshow/vfw.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

// What the readers ask of the layers above them, registered by those layers (the video engine
// and the shell). Every member may be null: the least answers are given beside each.
struct VideoSourceServices {
    // 1 for NTSC; without it the standard is PAL.
    int32_t (*videoStandard)() = nullptr;
    // The arrangement the user works on; without it there is none.
    ProjektInfo* (*currentArrangement)() = nullptr;
    // True when the arrangement plays its media at the NTSC or PAL default rate; without it an
    // arrangement uses its own rate.
    bool (*usesDefaultFrameRate)(const ProjektInfo* arrangement) = nullptr;
    // The largest of the arrangement's own rate and its video sources' rates; without it the
    // arrangement counts with the PAL or NTSC default.
    double (*arrangementSourcesFrameRate)(const ProjektInfo* arrangement) = nullptr;
    // The program-wide frame-rate override (positive: in force); without it none.
    double (*frameRateOverride)() = nullptr;
    // The configured folder of the program's own effect and transition media; without it none.
    std::string (*effectMediaFolder)() = nullptr;
};
void SetVideoSourceServices(const VideoSourceServices* services);
const VideoSourceServices& GetVideoSourceServices();

// The frame rate the program's own media play at (see the services above).
double GetArrangementFrameRate(const ProjektInfo* arrangement);
// True for media in the configured effect-media folder, or in a "Plugins" folder holding "*.vfx".
bool IsOwnEffectMedia(const char* path);
// True when a folder named "Plugins" above the path holds a "*.vfx" file (the path names such a
// folder).
bool IsInVfxPluginsFolder(const char* path);

// The description of a reader module that takes the files of its extension list; the texts are
// task-memory copies the caller frees with CoTaskMemFree.
HRESULT DescribeIncludeListModule(ImportModuleInfo* info, const GUID& moduleId, const char* extensions,
                                  const char* name);

// Open flags of InitVideoStream that ask for field-wise output and for the two deinterlacers.
#define VS_OPEN_FIELDS 0x10
#define VS_OPEN_DEINTERLACE_A 0x100
#define VS_OPEN_DEINTERLACE_B 0x80
#define VS_OPEN_TOP_FIELD_FIRST 0x200
// The conversion's processing codes for one frame, or E_FAIL for units other than milliseconds or
// a rate below 1 fps.
int32_t ChooseFieldMode(uint32_t openFlags, uint32_t units, int64_t position, double frameRate);

// Keeps one field of a packed bitmap (0 top, 1 bottom) and copies each kept line over its
// neighbour of the other field.
void DoubleFieldLines(BITMAPINFOHEADER* bitmap, int field);
// One top-down YUY2 picture into a bottom-up 24-bit picture at the stride of its packed rows; the
// fixed-point form and the table form give the same bytes.
void ConvertYUY2ToRGB24(const uint8_t* yuy2, int32_t width, int32_t height, uint8_t* rgb);
void ConvertYUY2ToRGB24Tables(const uint8_t* yuy2, int32_t width, int32_t height, uint8_t* rgb);

class VideoStream : public IWOXVideoStream, public IWOXVideoImportPlugIn {
public:
    VideoStream() = default;
    virtual ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

protected:
    std::atomic<LONG> m_refs{0};
};

#define AVI_MODULE_NAME "Internal AVI Import"
DEFINE_GUID(WOX_MODULE_ID_INTERNAL_AVI, 0xC1C4EDEA, 0xEFD7, 0x4828, 0xB2, 0xC7, 0xA6, 0xC7, 0x22, 0x33, 0x85, 0xEC);
// CheckFile's answers for files a better reader takes.
#define AVI_CHECK_DV static_cast<HRESULT>(0x00040001L)
#define AVI_CHECK_UYVY static_cast<HRESULT>(0x80040005L)

class CAVIStream : public VideoStream {
public:
    CAVIStream();
    ~CAVIStream() override;

    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override;
    STDMETHODIMP InitVideoStream(const char* path, GUID subtype, uint32_t flags) override;
    STDMETHODIMP CloseVideoStream() override;
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override;
    STDMETHODIMP BeginFrameRead(uint32_t a, uint32_t b, uint32_t c) override;
    STDMETHODIMP EndFrameRead() override;
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t reserved, uint32_t flags) override;
    STDMETHODIMP QueryState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override;
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override;

private:
    FrameFormatConverter m_conversion;
    PAVIFILE m_file = nullptr;
    PAVISTREAM m_streams[2] = {};
    AVISTREAMINFOA m_infos[2] = {};
    int m_streamCount = 0;
    int m_video = -1;
    PGETFRAME m_getter = nullptr;
    uint32_t m_state = 0; // 0x1 opened, 0x2 reading
    bool m_hasAudio = false;
    std::vector<uint8_t> m_paletteTarget;
    bool m_fieldMode = false;
    double m_fileRate = -1.0;
    double m_override = 0.0;
    uint32_t m_openFlags = 0;
    BITMAPINFOHEADER m_output = {};
};

// The built-in AVI reader with one reference, as its import-module interface; null when it cannot
// be made.
IWOXVideoImportPlugIn* CreateAviVideoReader();
