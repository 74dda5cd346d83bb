// Routing the inputs of a capture device through the crossbar (one, or two in a row) in front of
// its capture filter; the television sound's mode; the property pages of the crossbar and tuner.

#include "capture/DSCaptureCtrl.h"

#include "capture/DeviceIdentification.h"
#include "core/Logger.h"

#include <capture.h>
#include <devenum.h>
#include <dshow/DirectShowUtilities.h>
#include <olectl.h>
#include <strmif.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Finds the crossbar that feeds the capture filter, reads or changes which input goes to the video
// and audio decoder outputs, and opens the drivers' property pages. The finders hand out counted
// references, so each caller releases what it gets. Inputs are chosen by physical connector type,
// and the pin index used for a route comes from walking the crossbar's own pin list. Changing the
// sound can also change the picture, so SetAudioSource ends by routing the picture again. All of
// this needs the graph builder and the capture filter to be in place; without them the searches
// find nothing.
template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Passed to FindInterface in the place of a pin category, this limits the search to filters
// upstream of the given one.
constexpr GUID kLookUpstreamOnly = {
    0xAC798BE0, 0x98E3, 0x11D1, {0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
constexpr GUID kCrossbarCategory = {
    0xA799A801, 0xA46D, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0x24, 0x01, 0xDC, 0xD4}};

// The last input of the type, or -1.
long LastInputOfType(IAMCrossbar* bar, long inputs, long type) {
    long found = -1;
    for (long i = 0; i < inputs; ++i) {
        long related = -1, phys = 0;
        if (SUCCEEDED(bar->get_CrossbarPinInfo(TRUE, i, &related, &phys)) && phys == type)
            found = i;
    }
    return found;
}

// Routes every sound decoder output to the input; the result of the last route, S_FALSE for none.
HRESULT RouteAudioOutputs(IAMCrossbar* bar, long outputs, long input) {
    HRESULT last = S_FALSE;
    for (long o = 0; o < outputs; ++o) {
        long related = -1, phys = 0;
        if (SUCCEEDED(bar->get_CrossbarPinInfo(FALSE, o, &related, &phys)) && phys == PHYSCONN_AUDIO_DECODER)
            last = bar->Route(o, input);
    }
    return last;
}

} // namespace

// Searches from the capture category through the second one to no category at all, which accepts
// any pin. On S_OK the caller owns a reference in out; on every other path out is null.
HRESULT CDirectShowController::FindOnCaptureFilter(REFIID iid, void** out, const GUID* secondCategory) {
    *out = nullptr;
    if (!m_builder || !m_captureFilter)
        return E_FAIL;
    const GUID* categories[] = {&PIN_CATEGORY_CAPTURE, secondCategory, nullptr};
    for (const GUID* c : categories) {
        // The pointer is tested along with the result, so a builder that reports success without
        // an interface does not end the search.
        if (m_builder->FindInterface(c, nullptr, m_captureFilter, iid, out) == S_OK && *out)
            return S_OK;
        *out = nullptr;
    }
    return E_NOINTERFACE;
}

// Returns a reference the caller must release, or null. The second half changes the graph: a
// crossbar device found by its friendly name is added and stays there, so it can take part in
// later searches.
IAMCrossbar* CDirectShowController::FindCrossbar() {
    IAMCrossbar* bar = nullptr;
    if (FindOnCaptureFilter(IID_IAMCrossbar, reinterpret_cast<void**>(&bar), &KSCATEGORY_VIDEO) == S_OK)
        return bar;
    // The Grabster AV's crossbar is a device of its own that is not in the graph yet.
    if (!m_graph || !m_builder)
        return nullptr;
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))))
        return nullptr;
    IEnumMoniker* list = nullptr;
    // CreateClassEnumerator answers S_FALSE with a null list when the category is empty, so both
    // the result and the pointer are tested.
    if (devices->CreateClassEnumerator(kCrossbarCategory, &list, 0) == S_OK && list) {
        IMoniker* m = nullptr;
        while (!bar && list->Next(1, &m, nullptr) == S_OK) {
            const CString name = GetMonikerFriendlyName(m);
            // Both parts must occur in the friendly name, and the comparison is case-sensitive
            // because this name is not upper-cased.
            if (name.Find("Grabster AV") >= 0 && name.Find(", Crossbar") >= 0) {
                IBindCtx* context = nullptr;
                CreateBindCtx(0, &context);
                IBaseFilter* filter = nullptr;
                if (context &&
                    SUCCEEDED(m->BindToObject(context, nullptr, IID_IBaseFilter,
                                              reinterpret_cast<void**>(&filter))) &&
                    filter) {
                    WCHAR* wide = dshow::AnsiToWide(name);
                    // The filter joins the graph before it is searched, because the builder works
                    // on filters of its own graph.
                    m_graph->AddFilter(filter, wide);
                    CoTaskMemFree(wide);
                    if (m_builder->FindInterface(nullptr, nullptr, filter, IID_IAMCrossbar,
                                                 reinterpret_cast<void**>(&bar)) != S_OK) {
                        bar = nullptr;
                        // A filter that yields no crossbar is taken out again, so a failed try
                        // leaves no stray filter and the loop can go on to the next device.
                        dshow::RemoveFilterFromGraph(m_graph, filter);
                    }
                    // This gives up the reference from BindToObject. A filter that stayed in the
                    // graph is held by the graph.
                    filter->Release();
                }
                Drop(context);
            }
            m->Release();
        }
        list->Release();
    }
    devices->Release();
    return bar;
}

// Looks for a second crossbar upstream of the one nearest the capture filter. Unlike FindCrossbar,
// it does not bring in a separate crossbar device, so without a first one in the graph the answer
// is null.
IAMCrossbar* CDirectShowController::FindUpstreamCrossbar() {
    IAMCrossbar* first = nullptr;
    if (FindOnCaptureFilter(IID_IAMCrossbar, reinterpret_cast<void**>(&first), &KSCATEGORY_VIDEO) != S_OK)
        return nullptr;
    IBaseFilter* filter = nullptr;
    IAMCrossbar* second = nullptr;
    if (SUCCEEDED(first->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter))) && filter) {
        if (m_builder->FindInterface(&kLookUpstreamOnly, nullptr, filter, IID_IAMCrossbar,
                                     reinterpret_cast<void**>(&second)) != S_OK)
            second = nullptr;
        // A builder that finds the first crossbar again has found no second one.
        IUnknown* a = nullptr;
        // COM promises one IUnknown pointer per object, while other interface pointers of the same
        // object may differ. Comparing these two is therefore the reliable way to see whether both
        // crossbars are one.
        IUnknown* b = nullptr;
        if (second) {
            first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
            second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
            if (a == b)
                Drop(second);
        }
        Drop(a);
        Drop(b);
        filter->Release();
    }
    first->Release();
    return second;
}

// Counts the inputs of one connector type. The count matches the numbering of SetVideoSource: a
// result of 2 means that numbers 1 and 2 each select an input.
STDMETHODIMP_(int) CDirectShowController::CountCrossbarInputs(long type) {
    IAMCrossbar* bar = FindCrossbar();
    if (!bar)
        return 0;
    long outputs = 0, inputs = 0;
    uint8_t count = 0;
    if (SUCCEEDED(bar->get_PinCounts(&outputs, &inputs))) {
        for (long i = 0; i < inputs; ++i) {
            long related = -1, phys = 0;
            const HRESULT hr = bar->get_CrossbarPinInfo(TRUE, i, &related, &phys);
            // A failure on the last pin throws the whole count away, while a failure on an earlier
            // pin only leaves that pin out.
            if (FAILED(hr) && i == inputs - 1) {
                count = 0;
                break;
            }
            if (SUCCEEDED(hr) && phys == type)
                ++count;
        }
    }
    bar->Release();
    return count;
}

// Selects the input by type and by its one-based number among inputs of that type. If the number
// is 0 or higher than the matches present, the first match is used. Returns 1 when the picture was
// routed, whatever becomes of the related sound route.
STDMETHODIMP_(int) CDirectShowController::SetVideoSource(long type, int numberArg) {
    GlobalLogPrintf(1, "CDirectShowController::SetVideoSource (%d, %d)\n", int(type), numberArg);
    IAMCrossbar* bar = FindCrossbar();
    if (!bar)
        return 0;
    long outputs = 0, inputs = 0;
    if (FAILED(bar->get_PinCounts(&outputs, &inputs))) {
        bar->Release();
        return 0;
    }
    uint8_t number = uint8_t(numberArg);
    long taken = -1, firstMatch = -1, takenRelated = -1, firstRelated = -1;
    for (long i = 0; i < inputs && taken < 0; ++i) {
        long related = -1, phys = 0;
        const HRESULT hr = bar->get_CrossbarPinInfo(TRUE, i, &related, &phys);
        GlobalLogPrintf(1,
                        "pCrossbar->get_CrossbarPinInfo(input) -> pin = %d, relatedIDX = %d, physType = %d "
                        "-> result = 0x%X\n",
                        int(i), int(related), int(phys), uint32_t(hr));
        if (SUCCEEDED(hr) && phys == type) {
            GlobalLogPrintf(1, "input==physType -> Number--(%d) == 1\n", int(number));
            // With the type at inputs 0, 2 and 3 and number 2, input 0 becomes the fallback and
            // number drops to 1, then input 2 is taken. A number of 0 wraps to 255 at the first
            // match, so the search normally ends with the fallback.
            if (number == 1) {
                taken = i;
                takenRelated = related;
            } else {
                if (firstMatch < 0) {
                    firstMatch = i;
                    firstRelated = related;
                }
                --number;
            }
        }
    }
    // No input had the wanted number. If the type never occurred, firstMatch is still -1, and the
    // check on taken in the loop below then prevents any route.
    if (taken < 0) {
        GlobalLogPrintf(1, "in (%d) = inFB (%d)\n", -1, int(firstMatch));
        taken = firstMatch;
        takenRelated = firstRelated;
    }
    int routed = 0;
    bool tried = false;
    for (long o = 0; o < outputs && !tried; ++o) {
        long related = -1, phys = 0;
        if (FAILED(bar->get_CrossbarPinInfo(FALSE, o, &related, &phys)) || phys != PHYSCONN_VIDEO_DECODER ||
            taken < 0)
            continue;
        // Only the first video decoder output is tried, even if routing it fails.
        tried = true;
        GlobalLogPrintf(1, "try to route videosource (i=%d <- in=%d)\n", int(o), int(taken));
        const HRESULT hr = bar->Route(o, taken);
        if (hr == S_OK) {
            routed = 1;
            GlobalLogPrintf(1,
                            "succeeded (0x%X) try to route related streams (relatedPinIndex_Output=%d <- "
                            "relatedPinIndex_Input=%d)\n",
                            uint32_t(hr), int(related), int(takenRelated));
            // A pin's related index names its partner, commonly the sound that belongs to a
            // picture. Both sides need a partner, since -1 means there is none.
            if (related >= 0 && takenRelated >= 0) {
                const HRESULT hr2 = bar->Route(related, takenRelated);
                GlobalLogPrintf(1, "hr2 = 0x%X\n", uint32_t(hr2));
            }
        }
    }
    bar->Release();
    return routed;
}

// Routes the sound on the nearest crossbar, then on an upstream one if there is a second. The last
// routing decides the result, so a working upstream route makes up for a failure on the nearest
// crossbar.
STDMETHODIMP_(int) CDirectShowController::SetAudioSource(long type) {
    IAMCrossbar* bar = FindCrossbar();
    if (!bar)
        return 0;
    long outputs = 0, inputs = 0;
    if (FAILED(bar->get_PinCounts(&outputs, &inputs))) {
        bar->Release();
        return 0;
    }
    long input = LastInputOfType(bar, inputs, type);
    HRESULT last = input >= 0 ? RouteAudioOutputs(bar, outputs, input) : S_FALSE;
    // Released before the upstream search, which finds the first crossbar again for itself.
    bar->Release();
    if (IAMCrossbar* up = FindUpstreamCrossbar()) {
        long upOutputs = 0, upInputs = 0;
        if (SUCCEEDED(up->get_PinCounts(&upOutputs, &upInputs))) {
            const long upInput = LastInputOfType(up, upInputs, type);
            if (upInput >= 0)
                input = upInput;
            if (input >= 0)
                last = RouteAudioOutputs(up, upOutputs, input);
        }
        up->Release();
    }
    if (type == PHYSCONN_AUDIO_TUNER) {
        IAMTVAudio* tv = nullptr;
        if (FindOnCaptureFilter(IID_IAMTVAudio, reinterpret_cast<void**>(&tv), &KSCATEGORY_VIDEO) == S_OK) {
            // Starting from 0 means that a failed query leaves no stereo bit, and mono is chosen.
            long modes = 0;
            tv->GetAvailableTVAudioModes(&modes);
            tv->put_TVAudioMode((modes & AMTVAUDIO_MODE_STEREO) ? AMTVAUDIO_MODE_STEREO
                                                                : AMTVAUDIO_MODE_MONO);
            tv->Release();
        }
    }
    // S_FALSE, the sign that nothing was routed, also ends here as 0.
    if (last != S_OK)
        return 0;
    // Some crossbars move the picture with the sound: the picture is routed again.
    SetVideoSource(GetCurrentVideoSource(), 0);
    return 1;
}

// Returns the connector type of the input behind a video decoder output, not its pin index. The
// answer is 0 without a crossbar or pin counts, and -1 when no such output has a readable route.
long CDirectShowController::GetCurrentVideoSource() {
    IAMCrossbar* bar = FindCrossbar();
    if (!bar)
        return 0;
    long outputs = 0, inputs = 0;
    long answer = -1;
    if (FAILED(bar->get_PinCounts(&outputs, &inputs))) {
        answer = 0;
    } else {
        for (long o = 0; o < outputs && answer < 0; ++o) {
            long related = -1, phys = 0, input = -1;
            if (SUCCEEDED(bar->get_CrossbarPinInfo(FALSE, o, &related, &phys)) &&
                phys == PHYSCONN_VIDEO_DECODER && SUCCEEDED(bar->get_IsRoutedTo(o, &input)) && input >= 0) {
                long inRelated = -1, inPhys = 0;
                if (SUCCEEDED(bar->get_CrossbarPinInfo(TRUE, input, &inRelated, &inPhys)))
                    answer = inPhys;
            }
        }
    }
    bar->Release();
    return answer;
}

// Asks the nearest crossbar first and the upstream one only when the first names no source.
// Without a crossbar, or when the first one's pin counts fail, the answer is 0 rather than the
// fallback.
long CDirectShowController::GetCurrentAudioSource(long fallback) {
    // A result of -1 means that this crossbar has no routed sound output. The fallback comes back
    // when an output is routed but its input cannot be described.
    auto ask = [&](IAMCrossbar* bar, bool* countsFailed) -> long {
        long outputs = 0, inputs = 0;
        if (FAILED(bar->get_PinCounts(&outputs, &inputs))) {
            *countsFailed = true;
            return -1;
        }
        for (long o = 0; o < outputs; ++o) {
            long related = -1, phys = 0;
            if (FAILED(bar->get_CrossbarPinInfo(FALSE, o, &related, &phys)) || phys != PHYSCONN_AUDIO_DECODER)
                continue;
            long input = -1;
            HRESULT hr = bar->get_IsRoutedTo(o, &input);
            if (FAILED(hr) || input < 0) {
                // The driver may still be settling after a route.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // There is one retry per output. The wait blocks the calling thread, so each
                // unrouted sound output costs it a tenth of a second.
                hr = bar->get_IsRoutedTo(o, &input);
            }
            if (SUCCEEDED(hr) && input >= 0) {
                long inRelated = -1, inPhys = 0;
                if (SUCCEEDED(bar->get_CrossbarPinInfo(TRUE, input, &inRelated, &inPhys)))
                    return inPhys;
                return fallback;
            }
        }
        return -1;
    };
    IAMCrossbar* bar = FindCrossbar();
    if (!bar)
        return 0;
    bool countsFailed = false;
    long answer = ask(bar, &countsFailed);
    bar->Release();
    if (countsFailed)
        return 0;
    if (answer >= 0)
        return answer;
    if (IAMCrossbar* up = FindUpstreamCrossbar()) {
        bool upFailed = false;
        answer = ask(up, &upFailed);
        up->Release();
        if (answer >= 0)
            return answer;
    }
    return fallback;
}

// ---- property pages ----

// The property frame belongs to the platform's property-page support; a platform without it
// leaves the driver's pages unreachable (the dialogs answer E_NOTIMPL).
extern "C" HRESULT WINAPI OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption,
                                                 ULONG objectCount, IUnknown** objects, ULONG pageCount,
                                                 const CLSID* pages, LCID locale, DWORD reserved,
                                                 void* reserved2) __attribute__((weak));

namespace {

// Shows the pages of one object and returns when the frame closes. E_FAIL means that the object
// has no pages interface; other failures come from GetPages or the frame itself.
HRESULT ShowPagesOf(IUnknown* object, HWND owner, const CString& caption) {
    // The function is declared weak, so its address is null where the platform does not provide
    // it, and calling it then would crash.
    if (!OleCreatePropertyFrame)
        return E_NOTIMPL;
    ISpecifyPropertyPages* pages = nullptr;
    if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages))) || !pages)
        return E_FAIL;
    CAUUID list{};
    HRESULT hr = pages->GetPages(&list);
    pages->Release();
    if (FAILED(hr))
        return hr;
    WCHAR* title = dshow::AnsiToWide(caption);
    hr = OleCreatePropertyFrame(owner, 10, 10, title, 1, &object, list.cElems, list.pElems, 0, 0, nullptr);
    CoTaskMemFree(title);
    // The page list is allocated by the object but owned by the caller of GetPages, who must free
    // it with CoTaskMemFree.
    CoTaskMemFree(list.pElems);
    return hr;
}

// Tests only for the interface and does not ask how many pages there are. Null is accepted, so a
// pin that was never found simply offers none.
bool OffersPages(IUnknown* object) {
    if (!object)
        return false;
    ISpecifyPropertyPages* pages = nullptr;
    const bool has =
        SUCCEEDED(object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages))) &&
        pages;
    Drop(pages);
    return has;
}

} // namespace

// Uses the direct search instead of FindCrossbar, so opening the dialog never adds a crossbar
// device to the graph.
STDMETHODIMP CDirectShowController::ShowVideoSourceDialog(HWND owner) {
    if (!m_captureFilter || !m_builder || !owner)
        return E_FAIL;
    IAMCrossbar* bar = nullptr;
    if (FindOnCaptureFilter(IID_IAMCrossbar, reinterpret_cast<void**>(&bar), &KSCATEGORY_VIDEO) != S_OK)
        return E_FAIL;
    const HRESULT hr = ShowPagesOf(bar, owner, m_deviceName);
    bar->Release();
    return hr;
}

STDMETHODIMP CDirectShowController::ShowSecondCrossbarDialog(HWND owner) {
    if (!m_captureFilter || !m_builder || !owner)
        return E_FAIL;
    IAMCrossbar* up = FindUpstreamCrossbar();
    if (!up)
        return E_FAIL;
    const HRESULT hr = ShowPagesOf(up, owner, m_deviceName);
    up->Release();
    return hr;
}

// Builds one bit per object that offers pages: filter 1, capture pin 2, nearest crossbar 4,
// upstream crossbar 8, tuner 0x10. A filter and a nearest crossbar with pages give 1 + 4 = 5. The
// highest possible value is 0x1F, so the byte in the device record holds it without loss.
int CDirectShowController::GetDriverDialogFlags() {
    if (!m_captureFilter || !m_builder)
        return 0;
    int flags = 0;
    if (OffersPages(m_captureFilter))
        flags |= 1;
    if (OffersPages(m_capturePin))
        flags |= 2;
    IAMCrossbar* bar = nullptr;
    if (FindOnCaptureFilter(IID_IAMCrossbar, reinterpret_cast<void**>(&bar), &KSCATEGORY_VIDEO) == S_OK) {
        if (OffersPages(bar))
            flags |= 4;
        bar->Release();
    }
    if (IAMCrossbar* up = FindUpstreamCrossbar()) {
        if (OffersPages(up))
            flags |= 8;
        up->Release();
    }
    if (IAMTVTuner* tuner = GetTvTuner()) {
        if (OffersPages(tuner))
            flags |= 0x10;
        tuner->Release();
    }
    // The device record keeps them for the advanced settings (byte 24).
    m_deviceRecord[24] = static_cast<BYTE>(flags);
    return flags;
}

// The tuner comes from GetTvTuner with a reference, which is released once the pages have closed.
HRESULT CDirectShowController::ShowTunerPropertyPages(HWND owner) {
    if (!owner)
        return E_FAIL;
    IAMTVTuner* tuner = GetTvTuner();
    if (!tuner)
        return E_FAIL;
    const HRESULT hr = ShowPagesOf(tuner, owner, m_deviceName);
    tuner->Release();
    return hr;
}
