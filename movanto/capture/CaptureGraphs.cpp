// The preview and record graphs of the controller: what stands behind the capture pin while the
// live picture shows or a take is written, and taking them down again.

#include "capture/DSCaptureCtrl.h"

#include <framegrab/FrameGrab.h>

#include "Formate/ExportFiles.h"
#include "Formate/JpegVideoExport.h"
#include "capture/DeviceIdentification.h"
#include "capture/RecordItem.h"
#include "core/AppServices.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "dscapture/DSCapture.h"
#include "preview/VideoModeFactory.h"
#include "qzexport/StatisticsFilter.h"
#include "video/VideoModeInterfaces.h"

#include <capture.h>
#include <devenum.h>
#include <dshow/DirectShowUtilities.h>
#include <uuids.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

// Takes the pointer by reference and nulls it, so dropping the same member again does nothing. The
// teardown methods rely on this when they run over a half-built graph.
template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The do-while makes the macro a single statement, so it can stand under an if without braces. The
// code is evaluated twice, once for the log and once for the throw, so pass a plain value.
#define GRAPH_THROW(code)                                                                                    \
    do {                                                                                                     \
        GlobalLogPrintf(1, "%s(%d): CInfoException created/thrown: 0x%.8x\n", "DSCaptureCtrl", __LINE__,     \
                        uint32_t(code));                                                                     \
        throw CInfoException(code);                                                                          \
    } while (0)

// The record writer that cannot be made: the module server's failure.
#ifndef CO_E_SCM_ERROR
#define CO_E_SCM_ERROR static_cast<HRESULT>(0x80080002L)
#endif

// The MPEG-2 transport stream of hardware encoders.
constexpr GUID kMpeg2TransportStream = {
    0xE06D8023, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

// The statistics tee of the program's modules.
constexpr CLSID kStatisticsTee = {
    0xB6E33EB2, 0x8C6D, 0x49E6, {0xBB, 0xA9, 0x9C, 0xF3, 0x37, 0x59, 0xD3, 0x5F}};

// For types that came from IEnumMediaTypes::Next, where the structure itself is on the COM heap as
// well as its block. A structure on the stack needs FreeMediaType instead, as in HookLevels.
void FreeType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return;
    CoTaskMemFree(mt->pbFormat);
    if (mt->pUnk)
        mt->pUnk->Release();
    CoTaskMemFree(mt);
}

// Puts a statistics tee in front of the input pin (its peer to the tee, the tee to the pin).
// False, with the pin connected as before, when the tee cannot be made or joined.
bool InsertStatistics(IGraphBuilder* graph, IPin* input, LPCWSTR name, IBaseFilter** tee) {
    // ConnectedTo returns a counted reference, which every path below gives back. An unconnected
    // pin has no link to split, so the tee is not even made.
    IPin* peer = nullptr;
    if (FAILED(input->ConnectedTo(&peer)) || !peer)
        return false;
    if (FAILED(dshow::AddFilterByCLSIDRegistering(graph, "qzmultee", kStatisticsTee, tee, name,
                                                  IID_IBaseFilter, nullptr)) ||
        !*tee) {
        peer->Release();
        return false;
    }
    IPin* teeIn = nullptr;
    IPin* teeOut = nullptr;
    dshow::FindInputPin(*tee, &teeIn, TRUE);
    dshow::FindUnconnectedOutputPin(*tee, &teeOut);
    bool done = false;
    if (teeIn && teeOut) {
        // Disconnect on the graph breaks only the side of the pin it is given, so both ends of the
        // old link must be named before either can be connected again.
        graph->Disconnect(peer);
        graph->Disconnect(input);
        // ConnectDirect keeps the graph manager from putting conversion filters between the tee
        // and its neighbours.
        done = SUCCEEDED(graph->ConnectDirect(peer, teeIn, nullptr)) &&
               SUCCEEDED(graph->ConnectDirect(teeOut, input, nullptr));
        // The first of the two joins may have worked, so all four pins are disconnected before the
        // old link between peer and input is made again.
        if (!done) {
            graph->Disconnect(peer);
            graph->Disconnect(teeIn);
            graph->Disconnect(teeOut);
            graph->Disconnect(input);
            graph->ConnectDirect(peer, input, nullptr);
        }
    }
    if (teeIn)
        teeIn->Release();
    if (teeOut)
        teeOut->Release();
    peer->Release();
    if (!done) {
        // Drop nulls the caller's pointer, so a failed insertion leaves the controller's
        // statistics member empty and later code skips it.
        dshow::RemoveFilterFromGraph(graph, *tee);
        Drop(*tee);
    }
    return done;
}

// The names of the two channel modes for the message texts.
CString ModeName(int channels) {
    CString name;
    name.LoadString(channels == 1 ? 8522 : 5532);
    return name;
}

} // namespace

STDMETHODIMP CDirectShowController::GetRendererModes(std::vector<int>* modes) {
    if (!modes)
        return E_POINTER;
    modes->clear();
    // The order is the order of trial in SetupPreview: the mode from the settings, 4 when nothing
    // is set, and mode 5 as the fallback behind it.
    modes->push_back(CAppServices::ReadSettingInt("Video", "VideoOptimizationModeCapture", 4));
    modes->push_back(5);
    return S_OK;
}

// Tries combinations of source pin, connection pass, subtype and display mode until one renderer
// connects. Each try builds the chain from the pin outwards (statistics tee, frame grabber,
// display mode), and a failed one is taken down again before the next. The whole search runs under
// the controller's lock.
STDMETHODIMP CDirectShowController::SetupPreview(DWORD flags) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    dshow::DumpGraph(m_graph, "DShow before PREVIEW Graph:\n", nullptr);
    CaptureFormatRecord current{};
    GetCurrentFormat(&current, CAPTURE_FORMAT_CAPTURE);
    // A top-down picture has a negative height, so the rectangle takes the absolute value.
    const RECT source{0, 0, current.vih.bmiHeader.biWidth, std::abs(current.vih.bmiHeader.biHeight)};
    // The record may own a heap block and has no destructor, so it must be cleared by hand after
    // use.
    ClearFormatRecord(&current);
    bool mpeg = m_capturePin && PinOffersMpeg2(m_capturePin);
    std::vector<GUID> subtypes{MEDIASUBTYPE_RGB24};
    GetPreferredSubtypes(&subtypes);
    if (subtypes.empty())
        subtypes.push_back(MEDIASUBTYPE_RGB24);
    std::vector<int> modes;
    GetRendererModes(&modes);
    // These values belong to a single run, so a new graph starts without the offset, inserted
    // frames and sound rates of the previous one.
    m_startOffsetMeasured = false;
    m_insertedFrames = 0;
    m_nominalAudioRate = 0;
    m_correctedAudioRate = 0;
    HRESULT result = E_FAIL;
    bool done = false;
    for (int cycle = 0; cycle < 2 && !done; ++cycle) {
        // The second cycle only makes sense when the first one used the capture pin and there is a
        // preview pin to change to. Setting mpeg is what switches the pin choice below.
        if (cycle == 1) {
            // A second try from the preview pin, for a device whose capture pin is an MPEG stream.
            if (!m_previewPin || mpeg)
                break;
            mpeg = true;
        }
        // Pass 0 asks CreateVideoRenderer for a direct connection, pass 1 clears that flag. All
        // subtypes go through pass 0 before the first one is tried in pass 1.
        for (int pass = 0; pass < 2 && !done; ++pass) {
            for (size_t k = 0; k < subtypes.size() && !done; ++k) {
                // TrySubtype stands first so that it runs on every try. Its answer matters only in
                // pass 1 and not for the last subtype: with three subtypes, the first two are
                // skipped there when refused, while the third is tried regardless.
                const bool used = TrySubtype(subtypes[k]) || k + 1 == subtypes.size() || pass == 0;
                if (!used)
                    continue;
                if (!m_graph || !m_capturePin || !m_builder || !m_captureFilter)
                    return E_FAIL;
                // The sound's result is not looked at: a preview without sound still goes ahead.
                if (flags & 2u)
                    BuildAudioPreview();
                // The variable owns one reference to the current end of the chain. Each filter
                // that joins releases the pin it was joined to and puts its own output here; the
                // Release after the mode loop gives back the last one.
                IPin* pin = (m_previewPin && mpeg) ? m_previewPin : m_capturePin;
                pin->AddRef();
                // A tee from an earlier try or graph must go first, since adding the new one
                // overwrites the member.
                if (m_videoStatistics) {
                    dshow::RemoveFilterFromGraph(m_graph, m_videoStatistics);
                    Drop(m_videoStatistics);
                }
                // The statistics tee counts the picture in front of the display mode.
                if (SUCCEEDED(dshow::AddFilterByCLSIDRegistering(m_graph, "qzmultee", kStatisticsTee,
                                                                 &m_videoStatistics, u"Statistics AVI",
                                                                 IID_IBaseFilter, nullptr)) &&
                    m_videoStatistics) {
                    IPin* in = nullptr;
                    IPin* out = nullptr;
                    dshow::FindInputPin(m_videoStatistics, &in, TRUE);
                    if (in && SUCCEEDED(m_graph->ConnectDirect(pin, in, nullptr)) &&
                        dshow::FindUnconnectedOutputPin(m_videoStatistics, &out) == 0 && out) {
                        pin->Release();
                        pin = out;
                        out = nullptr;
                    } else {
                        // Without a working tee the pin is unchanged, and the display mode
                        // connects straight to the device.
                        dshow::RemoveFilterFromGraph(m_graph, m_videoStatistics);
                        Drop(m_videoStatistics);
                    }
                    if (in)
                        in->Release();
                    if (out)
                        out->Release();
                }
                // The pin may come back as the grabber's output, so this has to stand before the
                // renderer is connected.
                InsertSnapshotBranch(&pin, flags, true);
                for (const int mode : modes) {
                    IUnknown* renderer = nullptr;
                    result = CreateVideoRenderer(&renderer, mode, m_graph, pin, &subtypes[k], &source,
                                                 4.0 / 3.0, pass == 0);
                    if (SUCCEEDED(result) && renderer) {
                        // The reference made by CreateVideoRenderer passes to the member without
                        // another AddRef; the mode of an earlier preview is released first.
                        Drop(m_videoMode);
                        m_videoMode = renderer;
                        done = true;
                        break;
                    }
                }
                pin->Release();
                if (!done)
                    RemoveRendererChain();
            }
        }
    }
    if (!done)
        return E_FAIL;
    // The grabber is missing when the flags left it out or it could not be joined. The preview
    // then stands, but TakeSnapshot fails.
    if (m_frameGrabber) {
        IQZGrabberCallbackControl* control = nullptr;
        if (SUCCEEDED(m_frameGrabber->QueryInterface(IID_IQZGrabberCallbackControl,
                                                     reinterpret_cast<void**>(&control))) &&
            control) {
            m_snapShot.SetGrabber(control);
            control->Release();
        }
    }
    OpenMediaEvents();
    if (m_usbKind == 8 || m_usbKind == 10)
        LoadRemoteDll();
    else if (m_usbKind == 9)
        LoadButtonDll();
    dshow::DumpGraph(m_graph, "DShow PREVIEW Graph:\n", nullptr);
    GlobalLogPrintf(1, "setup preview (%s)", static_cast<const char*>(m_videoDeviceName));
    return S_OK;
}

// Says whether the pin offers an MPEG-2 video, program or transport subtype. SetupPreview uses the
// answer to start from the preview pin at once, if there is one; a null pin counts as no.
int CDirectShowController::PinOffersMpeg2(IPin* pin) {
    if (!pin)
        return 0;
    return dshow::PinOffersSubtype(pin, MEDIASUBTYPE_MPEG2_VIDEO) ||
                   dshow::PinOffersSubtype(pin, MEDIASUBTYPE_MPEG2_PROGRAM) ||
                   dshow::PinOffersSubtype(pin, kMpeg2TransportStream)
               ? 1
               : 0;
}
void CDirectShowController::SetLevelListener(IWOXUserInterfaceCallback* listener) {
    // With a null listener, later HookLevels calls return at once and no sound buffers are hooked.
    m_levelListener = listener;
    if (listener)
        m_levels.SetLevelCallback(listener);
}

// The statistics tee hands every sound buffer to the peak measure, which reports to the listener.
void CDirectShowController::HookLevels() {
    if (!m_audioStatistics || !m_levelListener)
        return;
    IWOXBufferCallbackSink* sink = nullptr;
    if (FAILED(
            m_audioStatistics->QueryInterface(IID_IWOXBufferCallbackSink, reinterpret_cast<void**>(&sink))) ||
        !sink)
        return;
    IPin* in = nullptr;
    // The format comes from the tee's connected input, so the tee must already be joined when this
    // runs. Without a connection the peak measure keeps the format it had.
    dshow::FindInputPin(m_audioStatistics, &in, FALSE);
    AM_MEDIA_TYPE type{};
    if (in && SUCCEEDED(in->ConnectionMediaType(&type))) {
        // The format is set before the callback, so that the first buffer already meets a measure
        // that knows its layout.
        m_levels.SetMediaType(&type);
        FreeMediaType(type);
    }
    Drop(in);
    // The sink is given the address of a controller member. The teardown methods therefore call
    // UnhookLevels before they let the tee go.
    sink->SetBufferCallback(&m_levels);
    sink->Release();
}

void CDirectShowController::UnhookLevels() {
    if (!m_audioStatistics)
        return;
    IWOXBufferCallbackSink* sink = nullptr;
    if (SUCCEEDED(
            m_audioStatistics->QueryInterface(IID_IWOXBufferCallbackSink, reinterpret_cast<void**>(&sink))) &&
        sink) {
        sink->SetBufferCallback(nullptr);
        sink->Release();
    }
}

// Builds the sound part of the preview: source pin, statistics tee, sound renderer. SetupPreview
// may call it once per try, so a tee that already exists is kept and used again.
STDMETHODIMP CDirectShowController::BuildAudioPreview() {
    if (!m_graph || (!m_audioCapturePin && !m_audioPreviewPin && !m_audioFilter))
        return E_FAIL;
    // The two member pins are only borrowed here. A pin found on the filter comes with its own
    // reference, which is kept in free and dropped at the end.
    IPin* source = m_audioCapturePin ? m_audioCapturePin : m_audioPreviewPin;
    IPin* free = nullptr;
    if (!source && dshow::FindUnconnectedOutputPin(m_audioFilter, &free) == 0)
        source = free;
    if (!source)
        return E_FAIL;
    // The sound's statistics tee, then the sound renderer after it (or straight after the pin).
    IBaseFilter* after = nullptr;
    if (!m_audioStatistics &&
        SUCCEEDED(dshow::AddFilterByCLSIDRegistering(m_graph, "qzmultee", kStatisticsTee, &m_audioStatistics,
                                                     u"Statistics WAVE", IID_IBaseFilter, nullptr)) &&
        m_audioStatistics) {
        IPin* in = nullptr;
        dshow::FindInputPin(m_audioStatistics, &in, TRUE);
        // A direct link is tried first; Connect may put conversion filters in between.
        if (!in ||
            (FAILED(m_graph->ConnectDirect(source, in, nullptr)) && FAILED(m_graph->Connect(source, in)))) {
            // Dropping the tee nulls the member, so after is null below and the renderer is joined
            // straight to the source.
            dshow::RemoveFilterFromGraph(m_graph, m_audioStatistics);
            Drop(m_audioStatistics);
        }
        Drop(in);
    }
    after = m_audioStatistics;
    HookLevels();
    HRESULT hr = AddAudioRenderer();
    if (SUCCEEDED(hr)) {
        if (after) {
            hr = dshow::ConnectFilters(m_graph, after, m_audioRenderer);
        } else {
            IPin* in = nullptr;
            dshow::FindInputPin(m_audioRenderer, &in, TRUE);
            hr = in ? m_graph->ConnectDirect(source, in, nullptr) : E_FAIL;
            Drop(in);
        }
    }
    Drop(free);
    return hr;
}
// Makes a display mode and joins it to a capture graph. The caller supplies the connection step,
// so this function needs to know nothing of how the source pin is joined. On success both outputs
// carry their own reference; on failure they stay null and the input filter is taken out of the
// graph again.
HRESULT CreateCaptureDisplayMode(IUnknown** displayMode, IBaseFilter** rendererInput, int mode,
                                 IGraphBuilder* graph, IPin* source, const GUID& hint, const RECT* sourceRect,
                                 double aspect, bool ntsc, const std::function<HRESULT(IPin* in)>& connect) {
    if (!displayMode || !rendererInput || !graph || !source)
        return E_POINTER;
    *displayMode = nullptr;
    *rendererInput = nullptr;
    // Only the overlay subtype is passed on; any other hint, RGB24 for example, becomes YUY2.
    const GUID subtype = IsEqualGUID(hint, MEDIASUBTYPE_Overlay) ? MEDIASUBTYPE_Overlay : MEDIASUBTYPE_YUY2;
    VideoModeParams params{};
    HRESULT hr = FillCaptureVideoModeParams(&params, sourceRect, 0, aspect, &subtype, mode,
                                            VM_CREATE_CAPTURE_REQUEST, ntsc);
    if (FAILED(hr))
        return hr;
    VideoModeGraphInfo extra{0, 1, graph}; // the mode works in our graph
    IWoxVideoMode* made = nullptr;
    hr = CreateVideoModeFromParams(&params, &extra, &made, nullptr, 0);
    // A success code without an object is turned into E_FAIL, so callers can rely on the result
    // alone.
    if (FAILED(hr) || !made)
        return FAILED(hr) ? hr : E_FAIL;
    IWoxDShowVideoMode* graphMode = nullptr;
    IUnknown* input = nullptr;
    IBaseFilter* filter = nullptr;
    IPin* in = nullptr;
    hr = made->QueryInterface(IID_IWoxDShowVideoMode, reinterpret_cast<void**>(&graphMode));
    if (SUCCEEDED(hr) && graphMode)
        hr = graphMode->GetInputFilter(&input);
    if (SUCCEEDED(hr) && input)
        hr = input->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    // A step above that succeeded but gave no pointer also ends up here, and the second branch
    // turns it into E_FAIL.
    if (SUCCEEDED(hr) && filter && dshow::FindInputPin(filter, &in, TRUE) == 0 && in)
        hr = connect(in);
    else if (SUCCEEDED(hr))
        hr = E_FAIL;
    // The connection-complete notice: the mode joins its own filters behind its input (a mode whose
    // input is its renderer has nothing to join) and takes its window.
    if (SUCCEEDED(hr) && graphMode) {
        const HRESULT notice = graphMode->BuildGraph(0);
        // E_NOTIMPL leaves the connection's own result in place; any other answer replaces it, so
        // a failing BuildGraph takes the input filter down again.
        if (notice != E_NOTIMPL)
            hr = notice;
    }
    if (FAILED(hr)) {
        if (mode == VIDEO_MODE_DSHOW_VMR9 || mode == VIDEO_MODE_DSHOW_OVERLAY)
            GlobalLogPrintf(1, "%s",
                            mode == VIDEO_MODE_DSHOW_VMR9 ? "DSHOW_VMR9_CaptureconnectionError"
                                                          : "DSHOW_OVERLAY_CaptureconnectionError");
        if (filter) {
            dshow::DisconnectFilterPins(graph, filter);
            dshow::RemoveFilterFromGraph(graph, filter);
        }
    } else {
        (*rendererInput = filter)->AddRef();
        made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(displayMode));
    }
    // The outputs have counted references by now, so the local ones go on success and failure
    // alike.
    Drop(in);
    Drop(filter);
    Drop(input);
    Drop(graphMode);
    made->Release();
    return hr;
}

// Gives a display mode its owner window and rectangle. Without a mode or an owner it changes
// nothing and returns E_FAIL.
HRESULT PushCaptureDisplayWindow(IUnknown* displayMode, HWND owner, const RECT& rect) {
    if (!displayMode || !owner)
        return E_FAIL;
    IWoxVideoMode* mode = nullptr;
    if (FAILED(displayMode->QueryInterface(IID_IWoxVideoMode, reinterpret_cast<void**>(&mode))) || !mode)
        return E_FAIL;
    VideoModeParams params{};
    params.cbSize = sizeof params;
    // The structure is filled from the mode first, then the mask is narrowed to the two fields
    // that carry new values.
    HRESULT hr = mode->GetParams(&params);
    if (SUCCEEDED(hr)) {
        params.validMask = VMP_WINDOW_RECT | VMP_OWNER_WINDOW;
        params.ownerWindow = owner;
        params.windowRect = rect;
        hr = mode->SetParams(&params);
    }
    mode->Release();
    return hr;
}

void CloseCaptureDisplayMode(IUnknown** displayMode) {
    if (!displayMode || !*displayMode)
        return;
    IWoxVideoMode* mode = nullptr;
    if (SUCCEEDED((*displayMode)->QueryInterface(IID_IWoxVideoMode, reinterpret_cast<void**>(&mode))) &&
        mode) {
        // The mode is closed explicitly, because releasing our reference does not end it while
        // something else still holds one.
        mode->Close(31);
        mode->Release();
    }
    Drop(*displayMode);
}

STDMETHODIMP CDirectShowController::CreateVideoRenderer(IUnknown** renderer, int mode, IGraphBuilder* graph,
                                                        IPin* source, const GUID* hint,
                                                        const RECT* sourceRect, double aspect, int direct) {
    if (!renderer || !graph || !source || !hint)
        return E_POINTER;
    // BuildRecordGraph tests the same four standards when it falls back to 333667 units per frame;
    // a change here belongs there too.
    const bool ntsc =
        m_videoStandard == 1 || m_videoStandard == 2 || m_videoStandard == 4 || m_videoStandard == 0x800;
    IBaseFilter* input = nullptr;
    // The lambda captures by reference, which works because the connection step runs before
    // CreateCaptureDisplayMode returns.
    const HRESULT hr =
        CreateCaptureDisplayMode(renderer, &input, mode, graph, source, *hint, sourceRect, aspect, ntsc,
                                 [&](IPin* in) { return ConnectRendererInput(graph, source, in, direct); });
    // The input filter's reference moves into the member. After a failure input is null and the
    // member keeps what it had.
    if (SUCCEEDED(hr)) {
        Drop(m_videoRenderer);
        m_videoRenderer = input;
    }
    return hr;
}

// Serves preview and record graph alike: each part tests its own pointer, so parts that were never
// built are passed over and a second call does nothing. It returns S_OK in every case.
STDMETHODIMP CDirectShowController::RemoveRendererChain() {
    // A graph the lost device took with it leaves the filters to let go all the same.
    if (m_graph && m_videoRenderer)
        dshow::RemoveFilterFromGraph(m_graph, m_videoRenderer);
    Drop(m_videoRenderer);
    if (m_graph && m_recordWriter) {
        dshow::DisconnectFilterPins(m_graph, m_recordWriter);
        dshow::RemoveFilterFromGraph(m_graph, m_recordWriter);
    }
    Drop(m_droppedFrames);
    Drop(m_recordWriter);
    if (m_recordControl) {
        // The writer must let go of the exporter while the control interface is still there to
        // tell it so.
        DSCaptureSetExporter(m_recordControl, nullptr);
        Drop(m_recordControl);
    }
    return S_OK;
}

// Puts a frame grabber behind the pin. On success the caller's pin reference is released and
// replaced by the grabber's output; on failure the pin is left as it was and the grabber pointer
// is null. The return value says whether a grabber is now in the graph.
bool InsertFrameGrabber(IGraphBuilder* graph, IPin** pin, IBaseFilter** grabber, bool direct) {
    if (!graph || !grabber)
        return false;
    // A grabber from an earlier try is removed first, even when there is no pin to join a new one
    // to.
    if (*grabber) {
        dshow::RemoveFilterFromGraph(graph, *grabber);
        Drop(*grabber);
    }
    if (!pin || !*pin ||
        FAILED(dshow::AddFilterByCLSIDRegistering(graph, "FrameGrab", CLSID_FrameGrabFilter, grabber,
                                                  u"FrameGrab", IID_IBaseFilter, nullptr)) ||
        !*grabber)
        return false;
    IPin* in = nullptr;
    IPin* out = nullptr;
    dshow::FindInputPin(*grabber, &in, TRUE);
    // With direct set no other filter may come between; otherwise the graph manager may add
    // converters.
    const bool joined =
        in && SUCCEEDED(direct ? graph->ConnectDirect(*pin, in, nullptr) : graph->Connect(*pin, in));
    // Being joined is not enough: without a free output the chain could not go on, so the grabber
    // is removed in that case too.
    if (joined && dshow::FindUnconnectedOutputPin(*grabber, &out) == 0 && out) {
        (*pin)->Release();
        *pin = out;
        out = nullptr;
    } else {
        dshow::RemoveFilterFromGraph(graph, *grabber);
        Drop(*grabber);
    }
    Drop(in);
    Drop(out);
    return *grabber != nullptr;
}

void CDirectShowController::InsertSnapshotBranch(IPin** pin, uint32_t flags, bool direct) {
    // Flag 0x40 asks for a preview without the grabber, and one left from an earlier graph goes as
    // well.
    if (flags & 0x40u) {
        if (m_frameGrabber)
            dshow::RemoveFilterFromGraph(m_graph, m_frameGrabber);
        Drop(m_frameGrabber);
        return;
    }
    // The result is not needed here: after a failure the pin is unchanged and the preview
    // continues without snapshots.
    InsertFrameGrabber(m_graph, pin, &m_frameGrabber, direct);
}

HRESULT CDirectShowController::TakeSnapshot(const char* path, DWORD timeoutMs) {
    if (!m_frameGrabber || !path)
        return E_FAIL;
    return m_snapShot.TakeSnapshot(path, timeoutMs);
}

// Takes the preview down from its branches inwards: grabber, sound and picture tees, renderer
// chain, sound renderer, and at last the display mode and the event interface.
STDMETHODIMP CDirectShowController::TearDownPreview() {
    // The snapshot object must forget the grabber before the filter leaves the graph and is
    // released.
    m_snapShot.SetGrabber(nullptr);
    if (m_graph && m_frameGrabber)
        dshow::RemoveFilterFromGraph(m_graph, m_frameGrabber);
    Drop(m_frameGrabber);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    UnloadRemoteDll();
    if (m_graph && m_audioStatistics) {
        // Unhooking needs the tee, so it comes before the tee is removed and its member nulled.
        UnhookLevels();
        dshow::RemoveFilterFromGraph(m_graph, m_audioStatistics);
        Drop(m_audioStatistics);
    }
    if (m_graph && m_videoStatistics) {
        dshow::RemoveFilterFromGraph(m_graph, m_videoStatistics);
        Drop(m_videoStatistics);
    }
    const HRESULT hr = RemoveRendererChain();
    if (SUCCEEDED(hr) && m_audioRenderer) {
        dshow::DisconnectFilterPins(m_graph, m_audioRenderer);
        dshow::RemoveFilterFromGraph(m_graph, m_audioRenderer);
        Drop(m_audioRenderer);
    }
    // The mode is closed only after its input filter has left the graph.
    CloseCaptureDisplayMode(&m_videoMode);
    Drop(m_mediaEvents);
    return hr;
}

void CDirectShowController::SetPreviewWindow(HWND window, const RECT& rect) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Window and rectangle are kept because PushDisplayParameters hands them to the display mode
    // later.
    m_previewOwner = window;
    m_previewRect = rect;
    SetVideoWindow(window);
}

HRESULT CDirectShowController::PushDisplayParameters() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CCaptureControllerBase::PushDisplayParameters();
    // Before a preview has been set up there is no mode, and this returns E_FAIL.
    return PushCaptureDisplayWindow(m_videoMode, m_previewOwner, m_previewRect);
}

STDMETHODIMP CDirectShowController::TearDownRecordGraph() {
    // BuildRecordGraph calls this on its failure paths while it already holds the lock, which is
    // why the mutex must be recursive.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_graph) {
        // The device went during the take and its graph with it: the record chain's filters, the
        // writer's hold on its exporter and the record item go all the same.
        UnhookLevels();
        // E_FAIL comes back on this path although everything was released; it says that there was
        // no graph, not that members are still held.
        Drop(m_audioStatistics);
        Drop(m_videoStatistics);
        Drop(m_mediaEvents);
        RemoveRendererChain();
        Drop(m_recordItem);
        return E_FAIL;
    }
    if (m_usbKind == 9 && m_buttonDll && m_buttonLedOff)
        m_buttonLedOff();
    if (m_audioStatistics) {
        UnhookLevels();
        dshow::RemoveFilterFromGraph(m_graph, m_audioStatistics);
        Drop(m_audioStatistics);
    }
    if (m_videoStatistics) {
        dshow::RemoveFilterFromGraph(m_graph, m_videoStatistics);
        Drop(m_videoStatistics);
    }
    Drop(m_mediaEvents);
    const HRESULT hr = RemoveRendererChain();
    // The item's reference was taken at the end of BuildRecordGraph. After a build that failed
    // earlier there is no new one, and Drop copes with that.
    Drop(m_recordItem);
    return hr;
}

// ---- the record graph ----

HRESULT CDirectShowController::ChooseAudioFormat(IPin* source, const WAVEFORMATEX& desired) {
    // Sets the sound source to the preset's format and leaves the result in m_audioFormat. It
    // never returns a failure code: every failure is thrown, so the caller needs the catch that
    // BuildRecordGraph has.
    IAMStreamConfig* config = nullptr;
    if (FAILED(source->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config))) || !config)
        GRAPH_THROW(E_FAIL);
    IEnumMediaTypes* types = nullptr;
    if (FAILED(source->EnumMediaTypes(&types)) || !types) {
        config->Release();
        GRAPH_THROW(E_FAIL);
    }
    // When own is set, only an offered type equal in tag, channels, rate and bits is accepted.
    // Otherwise the first PCM type is taken and rewritten to the wanted format below.
    const bool own = m_audioSource == kNoOwnDeviceHandle;
    // Each flag falls as soon as any offered type agrees in that one value. For 48000 stereo, a
    // device with 44100 stereo and 48000 mono clears both, so the user gets the third, general
    // message.
    bool rateMismatch = true, channelMismatch = true, anyPcm = false;
    std::vector<DWORD> offered;
    AM_MEDIA_TYPE* chosen = nullptr;
    AM_MEDIA_TYPE* last = nullptr;
    AM_MEDIA_TYPE* mt = nullptr;
    while (!chosen && types->Next(1, &mt, nullptr) == S_OK) {
        // A PCM block may end before cbSize, so 16 bytes are enough instead of the full 18.
        const bool pcm = IsEqualGUID(mt->majortype, MEDIATYPE_Audio) &&
                         IsEqualGUID(mt->subtype, MEDIASUBTYPE_PCM) &&
                         IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) && mt->pbFormat &&
                         mt->cbFormat >= sizeof(WAVEFORMATEX) - 2;
        if (!pcm) {
            FreeType(mt);
            continue;
        }
        anyPcm = true;
        mt->bFixedSizeSamples = TRUE;
        mt->bTemporalCompression = FALSE;
        WAVEFORMATEX wf{};
        // Copies at most 18 bytes into a zeroed structure, so a 16-byte block leaves cbSize at 0.
        std::memcpy(&wf, mt->pbFormat, std::min<size_t>(mt->cbFormat, sizeof wf));
        // Each rate once, in the device's order (its mono and stereo types repeat them).
        if (std::find(offered.begin(), offered.end(), wf.nSamplesPerSec) == offered.end())
            offered.push_back(wf.nSamplesPerSec);
        if (wf.nSamplesPerSec == desired.nSamplesPerSec)
            rateMismatch = false;
        if (wf.nChannels == desired.nChannels)
            channelMismatch = false;
        const bool equal = wf.wFormatTag == desired.wFormatTag && wf.nChannels == desired.nChannels &&
                           wf.nSamplesPerSec == desired.nSamplesPerSec &&
                           wf.wBitsPerSample == desired.wBitsPerSample;
        // Only the latest PCM type is kept, and the one before it is freed. The chosen type moves
        // out of last so that it has a single owner.
        FreeType(last);
        last = mt;
        if (!own || equal) {
            chosen = mt;
            last = nullptr;
        }
    }
    types->Release();
    if (!anyPcm) {
        FreeType(last);
        config->Release();
        GRAPH_THROW(E_FAIL);
    }
    AM_MEDIA_TYPE* kept = chosen ? chosen : last;
    // This happens before the match is judged, so even when the function throws, m_audioFormat
    // holds the last PCM format the device offered.
    std::memcpy(&m_audioFormat, kept->pbFormat, std::min<size_t>(kept->cbFormat, sizeof m_audioFormat));
    if (!chosen) {
        FreeType(last);
        config->Release();
        // The device offers nothing of the preset's sound: the user is told once how to change it.
        const bool recorder = g_ForRecorder != 0;
        UINT text = 0;
        HRESULT code = E_FAIL;
        CString message, format;
        // The rate is reported before the channels, and both before the general text, so the user
        // sees one reason at a time.
        if (rateMismatch) {
            text = recorder ? 5148 : 5143;
            code = recorder ? HRESULT(0x8007141CL) : HRESULT(0x80071417L);
            CString rates;
            for (const DWORD r : offered) {
                CString one;
                one.Format("%d, ", int(r));
                rates += one;
            }
            // Cuts the trailing separator: "44100, 48000, " becomes "44100, 48000".
            if (rates.GetLength() >= 2)
                rates = rates.Left(rates.GetLength() - 2);
            format.LoadString(text);
            message.Format(format, int(desired.nSamplesPerSec), static_cast<const char*>(rates));
        } else if (channelMismatch) {
            text = recorder ? 9240 : 9241;
            code = recorder ? HRESULT(0x80072418L) : HRESULT(0x80072419L);
            format.LoadString(text);
            message.Format(format, static_cast<const char*>(ModeName(desired.nChannels)),
                           static_cast<const char*>(ModeName(desired.nChannels == 1 ? 2 : 1)));
        } else {
            text = recorder ? 9239 : 9238;
            code = recorder ? HRESULT(0x80072417L) : HRESULT(0x80072416L);
            message.LoadString(text);
        }
        static std::set<UINT> shown; // GUI thread only
        // Each text appears once per program run; the exception is thrown every time.
        if (shown.insert(text).second) {
            if (CaptureHooks().showNotice)
                CaptureHooks().showNotice(message);
            else
                ShowMessage(message, MB_OK | MB_ICONWARNING);
        }
        GRAPH_THROW(code);
    }
    // Writes into the type's own block. The six fields fill exactly the 16 bytes the PCM test
    // guarantees, so cbSize must not be touched here.
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(chosen->pbFormat);
    wf->wFormatTag = desired.wFormatTag;
    wf->nChannels = desired.nChannels;
    wf->nSamplesPerSec = desired.nSamplesPerSec;
    wf->nAvgBytesPerSec = desired.nAvgBytesPerSec;
    wf->nBlockAlign = desired.nBlockAlign;
    wf->wBitsPerSample = desired.wBitsPerSample;
    HRESULT hr = config->SetFormat(chosen);
    if (FAILED(hr) && !IsEqualGUID(chosen->subtype, MEDIASUBTYPE_PCM)) {
        chosen->subtype = MEDIASUBTYPE_PCM;
        hr = config->SetFormat(chosen);
    }
    // Only a format the device accepted replaces the one stored above.
    if (SUCCEEDED(hr))
        std::memcpy(&m_audioFormat, wf, sizeof(WAVEFORMATEX) - 2);
    FreeType(chosen);
    config->Release();
    if (FAILED(hr))
        GRAPH_THROW(hr);
    return S_OK;
}

// Describes the picture the exporter will receive. For 720x576 the image size is 622080 bytes in
// YV12 or I420 and 829440 in YUY2; any other subtype is described as 24-bit RGB.
BITMAPINFOHEADER CDirectShowController::RecordPictureHeader(const GUID& subtype, int32_t width,
                                                            int32_t height) {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biPlanes = 1;
    bih.biWidth = width;
    bih.biHeight = height;
    // The size needs the absolute height, while biHeight keeps its sign.
    const int64_t pixels = int64_t(width) * std::abs(height);
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YV12) || IsEqualGUID(subtype, MEDIASUBTYPE_I420)) {
        bih.biCompression = IsEqualGUID(subtype, MEDIASUBTYPE_YV12) ? mmioFOURCC('Y', 'V', '1', '2')
                                                                    : mmioFOURCC('I', '4', '2', '0');
        bih.biBitCount = 12;
        bih.biSizeImage = DWORD(pixels * 3 / 2);
    } else if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2)) {
        bih.biCompression = mmioFOURCC('Y', 'U', 'Y', '2');
        bih.biBitCount = 16;
        bih.biSizeImage = DWORD(pixels * 2);
    } else {
        bih.biBitCount = 24;
        // RGB rows are padded to four bytes: a width of 322 gives 966 bytes of pixels and a row of
        // 968.
        bih.biSizeImage = DWORD(((width * 3 + 3) & ~3) * std::abs(height));
    }
    return bih;
}

// Builds the graph that writes a take: the writer filter, the picture, the sound if wanted, then
// the exporter's file. Once the writer is in the graph, a failing step goes through
// TearDownRecordGraph, so the caller gets an error code and no half-built chain.
STDMETHODIMP CDirectShowController::BuildRecordGraph(IWOXRecordItem* item) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!item)
        return E_POINTER;
    if (!m_graph || !m_capturePin || !m_captureFilter || !m_exporter)
        return E_FAIL;
    // The preset index is checked before it is used to read the preset's kind below.
    if (m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    m_startOffsetMeasured = false;
    m_insertedFrames = 0;
    m_firstOffsetCall = 0;
    RecordTakeInfo take{};
    item->GetTakeInfo(&take);
    const uint32_t kind = m_presets[size_t(m_currentPreset)].kind;
    // The subtype the device takes for the preset's size and rate.
    std::vector<GUID> subtypes;
    GetPreferredSubtypes(&subtypes);
    for (const GUID& s : subtypes)
        if (TrySubtype(s))
            break;
    dshow::DumpGraph(m_graph, "DShow BEFORE RECORD graph:\n", nullptr);
    ExporterStreamInfo settings{};
    settings.vsi_ValidMask = VSI_MASK_ALL;
    HRESULT hr = GetExportSettings(&settings);
    if (FAILED(hr))
        return hr;
    // Released first because QueryInterface overwrites the member. A pin without this interface is
    // no error.
    Drop(m_droppedFrames);
    m_capturePin->QueryInterface(IID_IAMDroppedFrames, reinterpret_cast<void**>(&m_droppedFrames));
    // InsertStatistics writes into this member below, so a tee left from a preview must be removed
    // before its pointer is lost.
    if (m_videoStatistics) {
        dshow::RemoveFilterFromGraph(m_graph, m_videoStatistics);
        Drop(m_videoStatistics);
    }
    hr = dshow::AddFilterByCLSIDRegistering(m_graph, "DSCapture", CLSID_DSCaptureFilter, &m_recordWriter,
                                            u"DSCapture", IID_IWOXInviteVideoExport,
                                            reinterpret_cast<void**>(&m_recordControl));
    // The call can succeed and still give no control interface, so both are tested and whatever
    // was made is taken back.
    if (FAILED(hr) || !m_recordControl) {
        if (m_recordWriter)
            dshow::RemoveFilterFromGraph(m_graph, m_recordWriter);
        Drop(m_recordWriter);
        Drop(m_recordControl);
        return CO_E_SCM_ERROR;
    }
    DSCaptureSetExporter(m_recordControl, m_exporter);
    std::vector<GUID> accepted;
    if (kind == PRESET_KIND_JPEG_FRAMES)
        accepted = {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_YV12, MEDIASUBTYPE_I420};
    else if (kind == PRESET_KIND_DEVICE_MPEG || kind == PRESET_KIND_MPEG_PROXY)
        accepted = {MEDIASUBTYPE_YV12, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_I420};
    // The screen gives packed 24-bit pictures, which the writers take as they are.
    if (!accepted.empty() && IsScreenCaptureDevice())
        accepted.push_back(MEDIASUBTYPE_RGB24);
    // The accepted subtypes have to be known before the picture is connected, since the connection
    // settles the media type. Other preset kinds leave the list empty and add nothing.
    for (const GUID& g : accepted)
        DSCaptureAddAcceptedSubtype(m_recordControl, g);
    m_recordPath = take.basePath;
    // The picture: the capture pin into the writer's "Video", the statistics tee in front of it.
    IPin* video = nullptr;
    dshow::FindPinByName(m_recordWriter, &video, DSCAPTURE_VIDEO_PIN);
    hr = video ? m_graph->Connect(m_capturePin, video) : E_FAIL;
    // The second way lets the capture graph builder find the route from the device filter, in case
    // the pins could not be connected.
    if (FAILED(hr) && m_builder)
        hr =
            m_builder->RenderStream(&PIN_CATEGORY_CAPTURE, nullptr, m_captureFilter, nullptr, m_recordWriter);
    if (FAILED(hr)) {
        dshow::DumpGraph(m_graph, "DShow RECORD graph: CAP PIN DID NOT CONNECT!!\n", nullptr);
        m_outputFile.Empty();
        if (video)
            video->Release();
        TearDownRecordGraph();
        return hr;
    }
    if (video) {
        // The tee only measures, so a take goes ahead without it.
        InsertStatistics(m_graph, video, u"Statistics AVI", &m_videoStatistics);
        video->Release();
    }
    // Sound needs both bit 4 of the take's flags and some source; if either is missing, the take
    // is written without a sound format.
    const bool withAudio = (take.flags & 4u) && (m_audioCapturePin || m_audioPreviewPin || m_audioFilter);
    // Everything that may throw lies inside this block, so no exception from here or
    // ChooseAudioFormat leaves as one: the catch turns it into its result code.
    try {
        if (withAudio) {
            IPin* source = m_audioCapturePin ? m_audioCapturePin : m_audioPreviewPin;
            IPin* free = nullptr;
            if (!source && m_audioFilter && dshow::FindUnconnectedOutputPin(m_audioFilter, &free) == 0)
                source = free;
            if (!source)
                GRAPH_THROW(E_POINTER);
            WAVEFORMATEX desired{};
            // Settings of zero fall back to PCM, stereo, 48000 Hz and 16 bits, which gives a block
            // of 4 bytes and 192000 bytes per second.
            desired.wFormatTag = settings.vsi_wFormatTag ? settings.vsi_wFormatTag : WAVE_FORMAT_PCM;
            desired.nChannels = settings.vsi_nChannels ? settings.vsi_nChannels : 2;
            desired.nSamplesPerSec = settings.vsi_nSamplesPerSec ? settings.vsi_nSamplesPerSec : 48000;
            desired.wBitsPerSample = settings.vsi_wBitsPerSample ? settings.vsi_wBitsPerSample : 16;
            desired.nBlockAlign = WORD(desired.nChannels * desired.wBitsPerSample / 8);
            desired.nAvgBytesPerSec = desired.nSamplesPerSec * desired.nBlockAlign;
            ChooseAudioFormat(source, desired);
            IPin* audio = nullptr;
            dshow::FindPinByName(m_recordWriter, &audio, DSCAPTURE_AUDIO_PIN);
            hr = audio ? m_graph->ConnectDirect(source, audio, nullptr) : E_FAIL;
            if (FAILED(hr) && audio)
                hr = m_graph->Connect(source, audio);
            // The levels are hooked only after the tee is in place, because HookLevels reads the
            // format from its connected input.
            if (SUCCEEDED(hr) && InsertStatistics(m_graph, audio, u"Statistics WAVE", &m_audioStatistics))
                HookLevels();
            if (audio)
                audio->Release();
            if (free)
                free->Release();
            if (FAILED(hr))
                GRAPH_THROW(hr);
        }
        m_nominalAudioRate = int32_t(m_audioFormat.nSamplesPerSec);
        m_correctedAudioRate = m_nominalAudioRate;
        // The exporter's file.
        CString extension(settings.vsi_Extension);
        m_outputFile = m_recordPath;
        // The extension is added only to a path without a dot: "take1" with "avi" becomes
        // "take1.avi".
        if (!extension.IsEmpty() && m_outputFile.Find('.') < 0)
            m_outputFile += CString(".") + extension;
        CaptureFormatRecord current{};
        GetCurrentFormat(&current, CAPTURE_FORMAT_CAPTURE);
        // The subtype is read back from the device, which may not have taken the preferred one;
        // the size comes from the source rectangle of the export settings.
        BITMAPINFOHEADER bih =
            RecordPictureHeader(current.mt.subtype, settings.vsi_Source.right - settings.vsi_Source.left,
                                settings.vsi_Source.bottom - settings.vsi_Source.top);
        ClearFormatRecord(&current);
        if (kind == PRESET_KIND_JPEG_FRAMES) {
            ReadCorrectAudioSampleRateFromINI();
            if (CJpegVideoExport* writer = JpegWriter(); writer && m_correctedAudioRate > 0) {
                // Rounds to the nearest whole rate, so 47999.6 is written as 48000.
                writer->SetAndRewriteSampleRate(int32_t(std::floor(m_correctedAudioRate + 0.5)));
                GlobalLogPrintf(1, "SetAndRewriteSampleRate (%f)", m_correctedAudioRate);
            }
        }
        const double rate = settings.vsi_FrameRate > 0 ? settings.vsi_FrameRate : 25.0;
        // Sound samples per picture, cut to a whole number: 48000 at 25 pictures is 1920, at 29.97
        // it is 1601.
        const uint64_t perFrame = uint64_t(double(m_audioFormat.nSamplesPerSec) / rate);
        hr = m_exporter->InitWriter(m_outputFile, &bih, perFrame, withAudio ? &m_audioFormat : nullptr, 0);
        if (FAILED(hr))
            GRAPH_THROW(hr);
    } catch (const CInfoException& e) {
        hr = e.GetResult();
        TearDownRecordGraph();
        return hr;
    }
    CaptureFormatRecord now{};
    GetCurrentFormat(&now, CAPTURE_FORMAT_CAPTURE);
    // Rounded to three decimals, so 333667 gives 29.97 and 400000 gives 25. Without a frame time
    // the video standard decides.
    m_frameRate = now.vih.AvgTimePerFrame
                      ? std::round(10000000.0 / double(now.vih.AvgTimePerFrame) * 1000.0) / 1000.0
                      : (m_videoStandard == 1 || m_videoStandard == 2 || m_videoStandard == 4 ||
                                 m_videoStandard == 0x800
                             ? 10000000.0 / 333667.0
                             : 25.0);
    ClearFormatRecord(&now);
    // The graph's events reach the preview window (a lost device among them).
    OpenMediaEvents();
    dshow::DumpGraph(m_graph, "DShow RECORD graph:\n", nullptr);
    // The item is held only once the graph stands. Dropping the old one first is harmless even
    // when it is the same item, because the caller still has its reference.
    Drop(m_recordItem);
    (m_recordItem = item)->AddRef();
    // TearDownRecordGraph switches the light off under the same conditions.
    if (m_usbKind == 9 && m_buttonDll && m_buttonLedOn)
        m_buttonLedOn();
    GlobalLogPrintf(1, "setup record (%s)", static_cast<const char*>(m_videoDeviceName));
    return S_OK;
}
