// The controller of a BDA receiver: the graph of network provider, tuner, (receiver,)
// demultiplexer, transport information filter and sections filter for the device's network type
// (found by trying DVB-C, DVB-S, DVB-T when not yet known), the demultiplexer's two pins that
// carry the current programme's video and audio, the multiplex writer "MuxWriter.ax" with the
// program-stream exporter behind it for the preview and the recording (".MPG", radio ".MPA"),
// running, stopping, tuning and teardown. GUI thread only.
#pragma once

#include "television/DvbCaptureController.h"

#include <bdatuning.h>
#include <mpeg2data.h>
#include <mpeg2demux.h>

// The message of a network provider that cannot be made (once, until the user silences it).
constexpr UINT kDvbConnectionErrorText = 2140;

class CBDACaptureCtrl final : public CDVBCaptureController {
public:
    CBDACaptureCtrl(const char* name, IUnknown* outer, HRESULT* result);
    ~CBDACaptureCtrl() override;

    // OpenDevice: binds the tuner of the record's moniker into a new graph.
    STDMETHODIMP OpenVideoDevice(const WOXDeviceOpenRecord* record) override;
    STDMETHODIMP CloseDevice() override;
    // StartPreview / StopPreview.
    STDMETHODIMP SetupPreview(DWORD flags) override;
    STDMETHODIMP TearDownPreview() override;
    // StartRecording into the take's file (extension "MPG", ".MPA" for a radio channel).
    STDMETHODIMP BuildRecordGraph(IWOXRecordItem* item) override;
    STDMETHODIMP TearDownRecordGraph() override;
    // The recording of the current channel into path (the extension is set here); settingsFlags
    // are the take's record flags.
    HRESULT StartRecordingTo(const char* path, uint32_t settingsFlags);

    HRESULT RunGraph() override;
    HRESULT StopGraph() override;

    HRESULT SetPids(int videoPid, int audioPid) override;
    // The tuned transponder's services into the channel data and the channel list.
    HRESULT ScanTransponder(int* found) override;
    int NextTransponder() override;
    HRESULT UpdateDeviceSettings() override;
    HRESULT RebuildGraph(int mode) override;
    long GetSignalQuality() override;
    long GetSignalStrength() override;

    HRESULT InitGraph();
    HRESULT CompleteGraph();
    HRESULT DismantleGraph();
    HRESULT ReplaceNetworkProvider();
    HRESULT PutTuneRequest();

    bool IsBuilt() const { return m_built; }
    bool IsRunning() const { return m_running; }
    bool HasFailed() const { return m_failed; }
    // The sections filter's data interface, with a reference (null without graph).
    IMpeg2Data* SectionsData() const;
    IBaseFilter* TunerFilter() const { return m_tunerDevice; }
    CString RecordFileName() const { return m_recordPath; }

private:
    HRESULT LoadFilter(REFGUID category, IBaseFilter** result, IBaseFilter* neighbour, bool upstream);
    HRESULT ConnectBDAFilters(IBaseFilter* from, IBaseFilter* to);
    HRESULT CreateNetworkProvider();
    HRESULT LoadWriter();
    HRESULT ConnectWriterInputs();
    void ChooseArchivePath();
    void RefreshCurrentTuning();
    bool CurrentIsRadio() const;

    bool m_probing = false;
    DWORD m_previewFlags = 0;
    IDVBTuningSpace2* m_space = nullptr;
    IScanningTuner* m_scanning = nullptr;
    ICreateDevEnum* m_devEnum = nullptr;
    IMediaControl* m_control = nullptr;
    IBaseFilter* m_provider = nullptr;
    IBaseFilter* m_tunerDevice = nullptr;
    IBaseFilter* m_receiver = nullptr;
    IBaseFilter* m_demux = nullptr;
    IBaseFilter* m_tif = nullptr;
    IBaseFilter* m_sections = nullptr;
    IPin* m_videoPin = nullptr; // the demultiplexer's video and audio pins
    IPin* m_audioPin = nullptr;
    IPin* m_writerInput1 = nullptr; // not referenced
    IPin* m_writerInput2 = nullptr;
    IMPEG2PIDMap* m_videoMap = nullptr;
    IMPEG2PIDMap* m_audioMap = nullptr;
    IUnknown* m_tifData = nullptr;
    IMoniker* m_deviceMoniker = nullptr;
    ULONG m_tifContext = 0;
    bool m_built = false, m_running = false, m_failed = false;
};

// The BDA receiver as the capture engine's controller of a BDA tuner.
void RegisterBdaCaptureController();
