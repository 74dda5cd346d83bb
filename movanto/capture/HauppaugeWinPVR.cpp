// The Hauppauge WinPVR's device opening (through the card's colour converter) and its recording
// from the preview pin.

#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"

#include <dshow/DirectShowUtilities.h>

namespace {
// {89B7EC37-C81D-492C-90FF-07AA6DC95B7F} and {32EDFAC2-2540-11D6-919F-00A0CCA0F7C6}
const GUID kHauppaugeConverter = {0x89B7EC37, 0xC81D, 0x492C, {0x90, 0xFF, 0x07, 0xAA, 0x6D, 0xC9, 0x5B, 0x7F}};
const GUID kHauppaugeConverterOld = {0x32EDFAC2, 0x2540, 0x11D6, {0x91, 0x9F, 0x00, 0xA0, 0xCC, 0xA0, 0xF7, 0xC6}};
} // namespace

STDMETHODIMP CHauppaugeWinPVR::OpenVideoDevice(const WOXDeviceOpenRecord* record) {
    HRESULT hr = BindDevice(record);
    if (FAILED(hr)) {
        ReleaseGraph();
        return hr;
    }
    // Without a preview pin of its own the device is previewed from the capture pin. The extra
    // reference lets the two members be released separately later on.
    if (!m_previewPin && m_capturePin) {
        m_previewPin = m_capturePin;
        m_previewPin->AddRef();
    }
    if (!m_previewPin) {
        ReleaseGraph();
        return E_FAIL;
    }
    // The preview pin takes the place of the capture pin.
    if (m_capturePin)
        m_capturePin->Release();
    // Both members now hold the same device pin, each with its own reference. They part again
    // further down, when the preview member moves to the converter's output.
    m_capturePin = m_previewPin;
    m_capturePin->AddRef();
    BuildCaptureFormatList();
    BuildPreviewFormatList();
    IBaseFilter* converter = nullptr;
    hr = CoCreateInstance(kHauppaugeConverter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&converter));
    // The second class id is tried just when the first cannot be created, so either converter will
    // do.
    if (FAILED(hr))
        hr = CoCreateInstance(kHauppaugeConverterOld, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&converter));
    if (FAILED(hr) || !converter) {
        FreeCaptureFormatList();
        FreePreviewFormatList();
        ReleaseGraph();
        return FAILED(hr) ? hr : E_FAIL;
    }
    hr = m_graph->AddFilter(converter, u"HauppaugeColorConverter");
    IPin* in = SUCCEEDED(hr) ? dshow::FindPinOf(converter, PINDIR_INPUT, false) : nullptr;
    IPin* out = in ? dshow::FindPinOf(converter, PINDIR_OUTPUT, false) : nullptr;
    // The null media type leaves the format to the two pins. If a pin was not found, hr can still
    // hold a success code, which is why the return below falls back to E_FAIL.
    if (!in || !out || FAILED(hr = m_graph->ConnectDirect(m_capturePin, in, nullptr))) {
        if (in)
            in->Release();
        if (out)
            out->Release();
        converter->Release();
        ReleaseGraph();
        return FAILED(hr) ? hr : E_FAIL;
    }
    in->Release();
    // The device pin stays alive through the reference in m_capturePin. The reference on out
    // passes to m_previewPin, so it is not released here, and preview now starts behind the
    // converter.
    m_previewPin->Release();
    m_previewPin = out;
    converter->Release();
    SetVideoStandard(0);
    // The lists built earlier described the device pin for both members. They are built again
    // because the preview pin is now the converter's output.
    BuildCaptureFormatList();
    BuildPreviewFormatList();
    RebuildPresets((record->flags & 0x10u) ? 1 : 0);
    m_videoDeviceName = GetMonikerFriendlyName(m_moniker);
    return S_OK;
}

// The base class builds its graph from m_capturePin, so the converter's output is lent to it for
// the length of the call. No reference count changes, and the device pin is put back whether or
// not the build succeeded.
STDMETHODIMP CHauppaugeWinPVR::BuildRecordGraph(IWOXRecordItem* item) {
    IPin* capture = m_capturePin;
    m_capturePin = m_previewPin;
    const HRESULT hr = CDirectShowController::BuildRecordGraph(item);
    m_capturePin = capture;
    return hr;
}
