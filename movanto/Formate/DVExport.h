// The built-in exporter of DV files: the rendered frames and the sound of an export become a
// type-2 DV AVI (a DV video stream beside a PCM audio stream, PAL or NTSC, 4:3 or 16:9) through a
// filter graph of frame and sample sources, the DV encoder, the DV patcher that marks the display
// aspect, a counting tee, the AVI multiplexer and the file writer. The files it wrote are listed
// for the transfer to a DV device.
#pragma once

#include "Formate/DvDeliveryQueue.h"
#include "Formate/ExporterObject.h"

#include <dshow.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The status block (12 bytes).
struct DvExportStatus {
    uint32_t des_StreamType; // 8
    uint32_t des_Size;       // 12
    uint32_t des_Flags;      // DVX_*
};
static_assert(sizeof(DvExportStatus) == 12, "DvExportStatus keeps its layout");

#define DVX_VIDEO_ONLY 0x4u
#define DVX_SMART_COPY 0x8u
#define DVX_WHOLE_SEGMENTS 0x10u
#define DVX_LOCKED_CONTENT 0x20u
#define DVX_NTSC 0x40u
#define DVX_WIDE 0x100u
// The mode word's field rendering: two calls per frame, one field each.
#define DVX_MODE_FIELDS 0x2000u
// Parameter 27: the content lock (DVX_LOCKED_CONTENT).
#define DVX_PARAMETER_LOCK 27u
#define DVX_PARAMETER_TYPE 13u

// One file written (or one stretch of a reference); the transfer plays the listed stretches out.
struct SourceVideoStream {
    uint64_t svs_Leading;
    char svs_Path[MAX_PATH];
    double svs_Start; // milliseconds in the file
    double svs_End;
    uint32_t svs_Kind; // 2
    uint32_t svs_Reserved;
    uint32_t svs_Flags; // 10
};

struct VideoExportList {
    virtual HRESULT GetCount(uint32_t kind, uint32_t* count) = 0;
    virtual HRESULT GetEntry(uint32_t kind, uint32_t index, SourceVideoStream* entry) = 0;
};

struct IQZVideoSource;
struct IQZWavSource;
struct IQZConTee;
struct IDVEnc;
struct IMixMux;

class C1394Export final : public CExporterWith<IWOXCompressedVideoExport, VideoExportList, IWOXParameter> {
public:
    C1394Export();

    STDMETHODIMP PrepareSettings(void* data, uint32_t request, int32_t mode, uint32_t exporterFlags,
                                 SettingsBlob* blob) override;
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) override;
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t frames,
                            const WAVEFORMATEX* audio, uint32_t exporterFlags) override;
    STDMETHODIMP Finish() override;
    STDMETHODIMP WriteVideoFrame(uint32_t format, uint64_t frame, BITMAPINFOHEADER* picture,
                                 uint32_t* written, uint32_t flags) override;
    STDMETHODIMP WriteAudioBuffer(uint32_t format, uint64_t position, const short* samples, uint32_t frames,
                                  uint32_t* written, uint32_t flags) override;
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t flags) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override;

    STDMETHODIMP DoWithSettings(ExportSettingValues* values, uint32_t mode) override;
    STDMETHODIMP ShowSettingsDialog(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) override;

    STDMETHODIMP WriteCompressedFrames(CompressedFrameRequest* request, uint32_t* written) override;
    STDMETHODIMP CheckSource(IUnknown* reader, uint32_t flags) override;
    STDMETHODIMP SetDvReference(uint32_t kind, uintptr_t reference, uint32_t size) override;
    STDMETHODIMP ClearDvReference() override;

    HRESULT GetCount(uint32_t kind, uint32_t* count) override;
    HRESULT GetEntry(uint32_t kind, uint32_t index, SourceVideoStream* entry) override;

    STDMETHODIMP GetParameter(uint32_t id, uint32_t* type, void* value, uint32_t* size,
                              uint32_t reserved) override;
    STDMETHODIMP SetParameter(uint32_t id, uint32_t type, const void* value, uint32_t size,
                              uint32_t reserved) override;

    uint32_t Flags() const { return m_status.des_Flags; }
    uint64_t FramesDelivered() const { return m_frames; }

private:
    ~C1394Export() override;
    void* OtherInterface(REFIID iid) override;
    void ResetStatus();
    void Normalise();
    bool Ntsc() const { return (m_status.des_Flags & DVX_NTSC) != 0; }
    int32_t Rows() const { return Ntsc() ? 480 : 576; }
    double FrameRate() const { return Ntsc() ? 29.97 : 25.0; }
    HRESULT BuildGraph(const char* path, const BITMAPINFOHEADER* header, const WAVEFORMATEX* audio);
    HRESULT Deliver(const BITMAPINFOHEADER* frame, uint32_t* written);
    void CountWritten(uint32_t* written);
    HRESULT DeliverAudio(const short* samples, uint32_t frames);
    HRESULT EndStreams();
    void ReleaseGraph();

    DvExportStatus m_status{};
    uint32_t m_mode = 0;
    std::string m_path;
    uintptr_t m_reference = 0;
    uint64_t m_frames = 0;
    uint64_t m_counted = 0;
    int m_toggle = 0;
    WAVEFORMATEX m_audio{};
    bool m_hasAudio = false;
    bool m_com = false;
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IQZVideoSource* m_video = nullptr;
    IQZWavSource* m_sound = nullptr;
    IQZConTee* m_tee = nullptr;
    IDVEnc* m_encoder = nullptr;
    IMixMux* m_mixer = nullptr;
    std::vector<uint8_t> m_fieldFrame;
    std::vector<int16_t> m_fieldAudio;
    uint32_t m_fieldAudioFrames = 0;
    std::vector<SourceVideoStream> m_list;
    // The pictures and the sound on their way into the graph (running unless the export works on
    // one thread).
    CDvDeliveryQueue m_deliveries;
};

// The built-in DV exporter with one reference.
IWOXVideoExport* CreateC1394Export();
