// The DV play-out: a DV controller whose graph feeds the camcorder instead of reading from it.
// Two push sources take the DV frames ("QZMultiSource") and their sound ("QZWavSource") from the
// live player, the DV Multiplexer writes the sound into the frames, and the stream goes into the
// device's input, which records it onto the tape while the transport records. The transmitter
// owns one; only the live player's sender thread and the transmitter call it.
#pragma once

#include "capture/DVController.h"

struct IQZMultiSource;
struct IQZWavSource;
struct QzStreamInfo;

// What ConnectPlayout tells of its steps ("searching mux pin", "connecting to dv device", "Ready.").
struct IDVPlayOutProgress {
    virtual void Step(const char* text) = 0;

protected:
    ~IDVPlayOutProgress() = default;
};

class CDVPlayOut : public CDVController {
public:
    explicit CDVPlayOut(const char* name = nullptr, IUnknown* outer = nullptr);
    ~CDVPlayOut() override;

    // The device opened as the controller opens it, the device as the graph's clock when it is
    // one, then the play-out's three filters.
    STDMETHODIMP InitDevice(const WOXDeviceOpenRecord* record) override;
    // The play-out's filters and the device let go; the tape is not stopped.
    STDMETHODIMP CloseDevice() override;

    HRESULT CreatePlayoutFilters();
    // The frames' source to the multiplexer, the sound's too when both sound arguments are given,
    // and the multiplexer's output to the device's input.
    HRESULT ConnectPlayout(IDVPlayOutProgress* progress, const QzStreamInfo* videoInfo,
                           const AM_MEDIA_TYPE* videoType, const QzStreamInfo* soundInfo,
                           const AM_MEDIA_TYPE* soundType);
    // One frame (flag 0); E_FAIL with another flag or without the frames' source.
    HRESULT DeliverVideoSample(int32_t flag, IMediaSample* sample);
    // Interleaved 16-bit stereo sample frames; E_FAIL without the sound's source.
    HRESULT DeliverSound(const int16_t* data, uint32_t frames);
    // The device put back into the graph on its own and every play-out pin disconnected.
    HRESULT DisconnectPlayout();
    // The graph paused, the device told to record, the wait, the graph running again.
    HRESULT StartDeviceRecording(DWORD milliseconds);

private:
    void ReleasePlayoutFilters();

    IBaseFilter* m_multiSource = nullptr; // "QZMultiSource"
    IBaseFilter* m_waveSource = nullptr;  // "QZWavSource"
    IQZMultiSource* m_multi = nullptr;
    IQZWavSource* m_wave = nullptr;
    IBaseFilter* m_dvMux = nullptr; // "DVMux"
};
