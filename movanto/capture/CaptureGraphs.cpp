// The preview and record graphs of the controller: what stands behind the capture pin while the
// live picture shows or a take is written, and taking them down again.

#include "capture/DSCaptureCtrl.h"

#include "capture/RecordItem.h"
#include "core/AppServices.h"

#include <dshow/DirectShowUtilities.h>

namespace {

template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

STDMETHODIMP CDirectShowController::GetRendererModes(std::vector<int>* modes) {
    if (!modes)
        return E_POINTER;
    modes->clear();
    modes->push_back(CAppServices::ReadSettingInt("Video", "VideoOptimizationModeCapture", 4));
    modes->push_back(5);
    return S_OK;
}

// The live picture and the takes need the display modes of the capture dialog and the record
// writer filter; until they are part of the program these answer that they cannot work.
STDMETHODIMP CDirectShowController::SetupPreview(DWORD) {
    return E_NOTIMPL;
}
STDMETHODIMP CDirectShowController::BuildRecordGraph(IWOXRecordItem*) {
    return E_NOTIMPL;
}
STDMETHODIMP CDirectShowController::BuildAudioPreview() {
    return E_NOTIMPL;
}
STDMETHODIMP CDirectShowController::CreateVideoRenderer(IUnknown** renderer, int, IGraphBuilder* graph,
                                                        IPin* source, const GUID* hint, const RECT*, double,
                                                        int) {
    if (!renderer || !graph || !source || !hint)
        return E_POINTER;
    *renderer = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CDirectShowController::RemoveRendererChain() {
    if (!m_graph)
        return S_OK;
    if (m_videoRenderer) {
        dshow::RemoveFilterFromGraph(m_graph, m_videoRenderer);
        Drop(m_videoRenderer);
    }
    Drop(m_droppedFrames);
    return S_OK;
}

STDMETHODIMP CDirectShowController::TearDownPreview() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    UnloadRemoteDll();
    if (m_graph && m_audioStatistics) {
        dshow::RemoveFilterFromGraph(m_graph, m_audioStatistics);
        Drop(m_audioStatistics);
    }
    if (m_graph && m_videoStatistics) {
        dshow::RemoveFilterFromGraph(m_graph, m_videoStatistics);
        Drop(m_videoStatistics);
    }
    const HRESULT hr = RemoveRendererChain();
    Drop(m_mediaEvents);
    return hr;
}

STDMETHODIMP CDirectShowController::TearDownRecordGraph() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_graph)
        return E_FAIL;
    if (m_usbKind == 9 && m_buttonDll && m_buttonLedOff)
        m_buttonLedOff();
    if (m_audioStatistics) {
        dshow::RemoveFilterFromGraph(m_graph, m_audioStatistics);
        Drop(m_audioStatistics);
    }
    if (m_videoStatistics) {
        dshow::RemoveFilterFromGraph(m_graph, m_videoStatistics);
        Drop(m_videoStatistics);
    }
    Drop(m_mediaEvents);
    const HRESULT hr = RemoveRendererChain();
    Drop(m_recordItem);
    return hr;
}
