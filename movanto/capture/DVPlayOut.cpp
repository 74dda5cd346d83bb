// The DV play-out over the DV controller's device.
#include "capture/DVPlayOut.h"

#include <dshow/DirectShowUtilities.h>
#include <dshow/DvTape.h>
#include <qzexport/QzExport.h>

#include <win32/synch.h>

namespace {

// Takes the pointer by reference and leaves it null, so a second call on the same member does
// nothing. CloseDevice relies on this when the destructor runs it again after an earlier close.
template <typename T> void Drop(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

CDVPlayOut::CDVPlayOut(const char* name, IUnknown* outer) : CDVController(name ? name : "CDVPlayOut", outer) {}

CDVPlayOut::~CDVPlayOut() {
    StopGraph();
    DisconnectPlayout();
    CloseDevice();
}

STDMETHODIMP CDVPlayOut::InitDevice(const WOXDeviceOpenRecord* record) {
    if (!record)
        return E_POINTER;
    const HRESULT hr = CDVController::InitDevice(record);
    if (FAILED(hr))
        return hr;
    // The device paces the play-out when it is a clock.
    dshow::SetGraphSyncSource(m_graph, m_captureFilter);
    return CreatePlayoutFilters();
}

// Makes just the filters that are still missing, so a call after a partial failure goes on from
// the first one not made. The chain stops at the first result other than S_OK, and that result
// comes back as E_FAIL.
HRESULT CDVPlayOut::CreatePlayoutFilters() {
    if (!m_graph)
        return E_FAIL;
    RegisterQzExportFilters();
    HRESULT hr = S_OK;
    if (!m_multiSource)
        hr = dshow::AddFilterByCLSID(m_graph, CLSID_QZMultiSource, u"QZMultiSource", &m_multiSource,
                                     IID_IQZMultiSource, reinterpret_cast<void**>(&m_multi));
    if (hr == S_OK && !m_waveSource)
        hr = dshow::AddFilterByCLSID(m_graph, CLSID_QZWavSourceFilter, u"QZWavSource", &m_waveSource,
                                     IID_IQZWavSource, reinterpret_cast<void**>(&m_wave));
    if (hr == S_OK && !m_dvMux)
        hr = dshow::AddFilterByCLSID(m_graph, dshow::CLSID_DVMux, u"DVMux", &m_dvMux, IID_IBaseFilter, nullptr);
    return hr == S_OK ? S_OK : E_FAIL;
}

// The loop goes over the addresses of the members, so Drop clears the members themselves and not
// copies. A filter leaves the graph before its reference is dropped; m_multi and m_wave are
// further references to the two sources and are released on their own.
void CDVPlayOut::ReleasePlayoutFilters() {
    for (IBaseFilter** f : {&m_multiSource, &m_waveSource, &m_dvMux})
        if (*f) {
            if (m_graph)
                dshow::RemoveFilterFromGraph(m_graph, *f);
            Drop(*f);
        }
    Drop(m_multi);
    Drop(m_wave);
}

// The play-out filters go first, while m_graph still stands to remove them from.
STDMETHODIMP CDVPlayOut::CloseDevice() {
    ReleasePlayoutFilters();
    EndCapture();
    StopGraph();
    ReleaseGraph();
    ReleaseDeviceInterfaces();
    return S_OK;
}

HRESULT CDVPlayOut::ConnectPlayout(IDVPlayOutProgress* progress, const QzStreamInfo* videoInfo,
                                   const AM_MEDIA_TYPE* videoType, const QzStreamInfo* soundInfo,
                                   const AM_MEDIA_TYPE* soundType) {
    // The sound's source is not required here: without it, or without either sound argument, the
    // multiplexer gets the picture alone.
    if (!m_inputPin || !m_graph || !m_dvMux || !m_multiSource || !m_multi)
        return E_FAIL;
    HRESULT hr = m_multi->SetFormat(videoInfo, videoType);
    if (SUCCEEDED(hr))
        hr = dshow::ConnectFilters(m_graph, m_multiSource, m_dvMux, nullptr, TRUE);
    if (SUCCEEDED(hr) && m_wave && soundInfo && soundType) {
        hr = m_wave->SetMediaType(soundType); // the source keeps its own copy
        if (SUCCEEDED(hr))
            hr = dshow::ConnectFilters(m_graph, m_waveSource, m_dvMux, nullptr, TRUE);
    }
    if (FAILED(hr))
        return hr;
    if (progress)
        progress->Step("searching mux pin");
    IPin* out = nullptr;
    if (dshow::FindUnconnectedOutputPin(m_dvMux, &out) == 0 && out) {
        if (progress)
            progress->Step("connecting to dv device");
        // ConnectDirect puts no other filter in between, so the multiplexer's output and the
        // device's input must agree on a media type themselves.
        hr = m_graph->ConnectDirect(out, m_inputPin, nullptr);
        if (SUCCEEDED(hr) && progress)
            progress->Step("Ready.");
        out->Release();
    }
    OpenMediaEvents();
    return hr;
}

HRESULT CDVPlayOut::DeliverVideoSample(int32_t flag, IMediaSample* sample) {
    if (flag != 0 || !m_multi)
        return E_FAIL;
    return m_multi->DeliverSample(sample);
}

HRESULT CDVPlayOut::DeliverSound(const int16_t* data, uint32_t frames) {
    if (!m_wave)
        return E_FAIL;
    return m_wave->DeliverSamples(data, frames);
}

HRESULT CDVPlayOut::DisconnectPlayout() {
    if (!m_graph)
        return S_OK;
    // ConnectPlayout opens the media events again at its end, so each connection starts with fresh
    // ones.
    Drop(m_mediaEvents);
    // The device leaves the graph and comes back bare: its input is free again.
    if (m_captureFilter) {
        // Removing a filter from a graph breaks its pin connections. The reference in
        // m_captureFilter keeps the device alive until it is added again.
        m_graph->RemoveFilter(m_captureFilter);
        m_graph->AddFilter(m_captureFilter, nullptr);
    }
    for (IBaseFilter* f : {m_multiSource, m_waveSource, m_dvMux})
        if (f)
            dshow::DisconnectFilterPins(m_graph, f);
    return S_OK;
}

HRESULT CDVPlayOut::StartDeviceRecording(DWORD milliseconds) {
    if (!m_mediaControl)
        return E_FAIL;
    m_mediaControl->Pause();
    TransportCommand(DV_TRANSPORT_RECORD);
    // The wait blocks the calling thread while the graph stays paused, giving the tape this long
    // to get going. With 0 the graph runs again at once.
    if (milliseconds)
        Sleep(milliseconds);
    m_mediaControl->Run();
    return S_OK;
}
