// The DirectShow readers: `CDShowStream` reads pictures from a filter graph that ends in the
// frame-delivering renderer, at millisecond positions, reading sequentially without seeks;
// `CAviDSStream` builds that graph for AVI files (AVI splitter and the graph's decoders) and for
// MP4, 3GP and AVCHD files (the codec kit's demultiplexers and decoders from "RegModule").
// Beside them: the codec kit's file test, the picture-width test, the frame-rate snap and the DV
// decoder's display resolution.
#pragma once

#include "Formate/import/vids_avi.h"

#include <dshow.h>
#include <dshow/FrameAccess.h>
#include <dshow/GraphFrameReader.h>

#include <cstdint>
#include <string>

// Stream-information flags.
#define DSR_FLAG_CODEC_KIT_DECODER 0x200000u
#define DSR_FLAG_AVCHD 0x400000u
#define DSR_FLAG_HIGH_DEFINITION 0x800000u
// GetVideoFrame's request flag for the renderer's picture as it is (no conversion).
#define DSR_READ_AS_DELIVERED 0x8u

#define DSHOW_AVI_MODULE_NAME "Internal DirectShow AVI Import"
DEFINE_GUID(WOX_MODULE_ID_INTERNAL_DSHOW_AVI, 0xBF8FE8F0, 0x69C0, 0x4DCD, 0xA3, 0x8C, 0xE6, 0xCF, 0x9B, 0x3C,
            0x63, 0xCE);

// True for the extensions the codec kit's filters read: "MP4|MPEG4|MPEG-4|M4V|3GP|3G2",
// "M2TS|MTS", "AAC|M4A" (case-insensitive, whole extension).
bool IsCodecFirmMediaFile(const char* path);
// True when the first connection of the filter (its output, else its input) carries a picture at
// most 768 pixels wide; otherwise sets DSR_FLAG_HIGH_DEFINITION in flags and answers false.
bool IsStandardDefinition(IBaseFilter* filter, uint32_t* flags);
// The measured rate, replaced by the standard rate it stands for when it differs from the file's.
double SnapFrameRate(double fileRate, double measuredRate);

// The DV decoder's display resolution: size code 2 half, 4 quarter, 8 DC, else full.
HRESULT SetDVDecoderResolution(IBaseFilter* filter, int32_t sizeCode);
// The current resolution value, 0 without the DV decoder interface.
int32_t GetDVDecoderResolution(IBaseFilter* filter);

class CDShowStream : public VideoStream {
public:
    CDShowStream();
    ~CDShowStream() override;

    STDMETHODIMP CloseVideoStream() override;
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override;
    STDMETHODIMP BeginFrameRead(uint32_t a, uint32_t b, uint32_t c) override;
    STDMETHODIMP EndFrameRead() override;
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t reserved, uint32_t flags) override;
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override;

    // Releases the graph and returns every member to its defaults.
    virtual void ResetGraph();

    // How often the reader positioned the graph since it was opened.
    int64_t PositionCount() const { return m_reader.PositionCount(); }
    uint32_t StreamFlags() const { return m_infoFlags; }

protected:
    uint32_t m_state = 0; // 0x1 opened, 0x2 graph running
    uint32_t m_formatCode = VSI_FORMAT_AVI;
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IRendererFrameAccess* m_access = nullptr;
    // The seeking interface, the time format, the rate factor, the current and last frame and the
    // last request live in the frame reader.
    dshow::GraphFrameReader m_reader;
    LONGLONG m_stopPosition = 0;  // 100 ns
    LONGLONG m_startPosition = 0; // 100 ns
    double m_frameRate = 25.0;
    double m_aspect = -1.0;
    int32_t m_width = 320;
    int32_t m_height = 240;
    GUID m_timeFormat;
    int32_t m_interlace = -1; // -1 unknown, 0 frames, 1 top field first, 2 bottom field first
    uint32_t m_infoFlags = 0;
};

class CAviDSStream : public CDShowStream {
public:
    CAviDSStream();
    ~CAviDSStream() override;

    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override;
    STDMETHODIMP InitVideoStream(const char* path, GUID subtype, uint32_t flags) override;
    STDMETHODIMP CloseVideoStream() override;
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override;
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t reserved, uint32_t flags) override;
    STDMETHODIMP QueryState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override;
    void ResetGraph() override;

private:
    FrameFormatConverter m_conversion;
    HRESULT BuildDecodingGraph(const char* path, IBaseFilter* source, IBaseFilter* renderer);

    bool m_fieldMode = false;
    uint32_t m_openFlags = 0;
    BITMAPINFOHEADER m_output = {};
    BITMAPINFOHEADER m_yuy2Output = {};
    double m_fileRate = 0.0;
    IBaseFilter* m_source = nullptr;
    IBaseFilter* m_renderer = nullptr;
    IBaseFilter* m_demux = nullptr;
    IBaseFilter* m_decoder = nullptr;
};

// The DirectShow reader with one reference, as its import-module interface; null when it cannot
// be made.
IWOXVideoImportPlugIn* CreateDShowVideoReader();
