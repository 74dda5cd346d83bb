// "FrameGrab.ax": the frame grabber. Video passes through in place; the next sample after a
// snapshot callback was registered goes to it, once, and the callback is let go.
#include "framegrab/FrameGrab.h"
#include "com/comutil.h"
#include "dshow/ModuleServer.h"
#include "dshow/streams.h"

#include <amvideo.h>

#include <cstring>
#include <mutex>

#define FRAMEGRAB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Holds at most one callback. SetSnapshotCallback stores it from the caller's thread and Transform
// takes it out on the streaming thread, so the pointer changes hands under m_callbackLock and one
// registration yields at most one BufferCB.
class CFrameGrabFilter final : public CTransInPlaceFilter, public IQZGrabberCallbackControl {
public:
    CFrameGrabFilter(IUnknown* outer, HRESULT* result)
        : CTransInPlaceFilter("FrameGrab Filter", outer, CLSID_FrameGrabFilter, result) {}
    ~CFrameGrabFilter() override {
        // A callback still waiting for its sample is released without BufferCB being called.
        if (m_callback)
            m_callback->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IQZGrabberCallbackControl)
            return GetInterface(static_cast<IQZGrabberCallbackControl*>(this), object);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, object);
    }
    // Pictures with a video header.
    HRESULT CheckInputType(const CMediaType* mt) override {
        if (*mt->Type() != MEDIATYPE_Video || !mt->pbFormat)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // The size checks matter after connecting too: SetSnapshotCallback reads pbFormat as one
        // of these two headers without testing it again, so a further format accepted here needs
        // its own branch there.
        if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER))
            return S_OK;
        if (mt->formattype == FORMAT_VideoInfo2 && mt->cbFormat >= sizeof(VIDEOINFOHEADER2))
            return S_OK;
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT Transform(IMediaSample* sample) override {
        ISnapShot* callback = nullptr;
        {
            // The pointer and its reference move out under the lock, but BufferCB runs after the
            // lock is released. The mutex is not recursive, so a callback registering itself again
            // from inside BufferCB would otherwise block on it.
            std::lock_guard<std::mutex> guard(m_callbackLock);
            callback = m_callback;
            m_callback = nullptr;
        }
        if (callback) {
            callback->BufferCB(sample);
            callback->Release();
        }
        // S_OK sends the sample on downstream, whatever BufferCB returned; S_FALSE would drop it
        // from the stream.
        return S_OK;
    }
    STDMETHODIMP SetSnapshotCallback(ISnapShot* callback) override {
        // Null skips the connection test and the formats, so a waiting callback can be withdrawn
        // even when the input is not connected.
        if (callback) {
            if (!InputPin()->IsConnected())
                return VFW_E_NOT_CONNECTED;
            // The formats first: the input's type and its video header (the header of a
            // VIDEOINFOHEADER2 with its rectangles and rate).
            const CMediaType& mt = InputPin()->CurrentMediaType();
            if (mt.formattype == FORMAT_VideoInfo2) {
                const auto* v2 = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
                m_header = VIDEOINFOHEADER{};
                m_header.rcSource = v2->rcSource;
                m_header.rcTarget = v2->rcTarget;
                m_header.dwBitRate = v2->dwBitRate;
                m_header.dwBitErrorRate = v2->dwBitErrorRate;
                m_header.AvgTimePerFrame = v2->AvgTimePerFrame;
                m_header.bmiHeader = v2->bmiHeader;
            } else {
                std::memcpy(&m_header, mt.pbFormat, sizeof m_header);
            }
            // The callback gets a pointer to m_header, not a copy, and the next registration that
            // is not null overwrites the contents. If the callback refuses the formats, the
            // function returns before the swap and the earlier callback stays registered.
            const HRESULT hr = callback->SetFormats(&mt, &m_header);
            if (FAILED(hr))
                return hr;
        }
        SwapHeldInterface(m_callbackLock, m_callback, callback);
        return S_OK;
    }

private:
    std::mutex m_callbackLock; // guards m_callback
    ISnapShot* m_callback = nullptr;
    VIDEOINFOHEADER m_header{}; // what the last callback was given; kept while connected
};

CUnknown* MakeFrameGrab(IUnknown* outer, const void*, HRESULT* result) {
    return new CFrameGrabFilter(outer, result);
}

} // namespace

FRAMEGRAB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return dshow::GetFilterClassObject(clsid, CLSID_FrameGrabFilter, &MakeFrameGrab, riid, object);
}

// The module asks to stay loaded whatever objects remain, since no count of them is kept here.
FRAMEGRAB_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE;
}

FRAMEGRAB_EXPORT HRESULT DllRegisterServer() {
    // MERIT_DO_NOT_USE keeps the graph builder from inserting the filter on its own: it has to be
    // added explicitly.
    static const dshow::FilterServerPin kPins[] = {{false, &MEDIATYPE_Video}, {true, &MEDIATYPE_Video}};
    return dshow::RegisterFilterServer(CLSID_FrameGrabFilter, u"FrameGrab Filter",
                                       dshow::ModuleFileOf(&kPins), MERIT_DO_NOT_USE, kPins, 2);
}

FRAMEGRAB_EXPORT HRESULT DllUnregisterServer() {
    return dshow::UnregisterFilterServer(CLSID_FrameGrabFilter);
}
