/*
 * Carries what the DirectShow display modes share: a filter graph, its video window placed inside
 * an owner window, the media type offered to a source, and teardown by parts. Create makes the
 * graph, or adopts one given earlier, and the message window; ConnectSource links a source and
 * goes on to BuildGraph; Run and Stop then switch the graph's state. ApplyParams moves, shows or
 * crops the picture while the mode lives. Close passes a parts mask through the message window to
 * ReleaseParts. A small mode with a single Video Renderer for capture previews builds on this
 * base.
 */
#include "preview/DShowVideoMode.h"

#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "RuViCore/NumericHelpers.h"
#include "preview/PlaybackVideoModeHandler.h"
#include "preview/VideoModeFactory.h"
#include "video/ObjectRects.h"
#include "video/Video1.h"

#include <dshow/DirectShowUtilities.h>

#include <algorithm>
#include <cstring>

namespace {

// One holder serves every mode in the process. It is made on first use and never deleted, so no
// static destructor runs for it at exit.
CWoxVideoModeHelperWindow& ParkingHolder() {
    static auto* window = new CWoxVideoModeHelperWindow; // lives as long as the process
    return *window;
}

// Signed on purpose: the parking rectangle yields negative sizes here, which ParkWindow clamps to
// 0.
LONG Width(const RECT& r) {
    return r.right - r.left;
}
LONG Height(const RECT& r) {
    return r.bottom - r.top;
}
// Width over height, -1.0 for an empty rectangle.
double RatioOf(const RECT& r) {
    // The -1.0 lies outside the 0.1 to 10.0 range that callers test, so a single empty rectangle
    // sends them to their fallback. Dividing two empty ratios gives 1.0, however, and passes that
    // test.
    return Width(r) > 0 && Height(r) > 0 ? double(Width(r)) / double(Height(r)) : -1.0;
}

// Takes the pointer by reference and clears it, so a second call, or one on a part that was never
// created, does nothing.
template <typename T> void ReleaseAndClear(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

CWoxDShowVideoModeBase::CWoxDShowVideoModeBase() = default;

// The renderer's reference goes before the graph's. Deleting a null message window is harmless,
// which covers a mode already closed or never created.
CWoxDShowVideoModeBase::~CWoxDShowVideoModeBase() {
    ReleaseAndClear(m_renderer);
    ReleaseAndClear(m_graph);
    delete m_messageWindow;
}

// Null until the first Create in the process has made the window; callers check for that.
HWND CWoxDShowVideoModeBase::ParkingWindow() {
    return ParkingHolder().Window();
}

// The explicit cast picks the right base subobject, since the class has more than one interface
// base. Identifiers not matched here go on to the base class.
STDMETHODIMP CWoxDShowVideoModeBase::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IWoxDShowVideoMode)) {
        *object = static_cast<IWoxDShowVideoMode*>(this);
        AddRef();
        return S_OK;
    }
    return CWoxVideoModeBase::QueryInterface(riid, object);
}

STDMETHODIMP CWoxDShowVideoModeBase::Create(VideoModeParams* params, int createFlags,
                                            IWoxVideoModeLock* lock) {
    // Has to come first: the window rectangle and owner copied below are read from the record this
    // call stores.
    HRESULT hr = CWoxVideoModeBase::Create(params, createFlags, lock);
    if (FAILED(hr))
        return hr;
    // Later placements with a partial record start from the created one.
    m_storedWindowRect = StoredParams().windowRect;
    // ApplyParams may later receive only a rectangle or only an owner; the missing half comes from
    // these two members.
    m_storedOwner = StoredParams().ownerWindow;
    // An outside graph handed in through SetGraphInfo is used as it is.
    if (!m_graph)
        hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&m_graph));
    // The thread that calls Create owns this window, and with it the teardown that Close sends
    // there. A repeated Create keeps the existing window.
    if (!m_messageWindow)
        m_messageWindow = new VideoModeMessageWindow(this);
    CWoxVideoModeHelperWindow& parking = ParkingHolder();
    // The window is shared, so only the first mode to get here creates it; later ones just move it
    // back to its place.
    if (!parking.Window()) {
        const CString title = GetProductNameString();
        parking.Create(0, title.GetString(), WS_POPUP, RECT{0, 0, 0, 0}, nullptr, false);
    }
    ParkWindow();
    // Still holds the result of creating the graph. The windows above are set up even when that
    // failed.
    return hr;
}

void CWoxDShowVideoModeBase::ParkWindow() {
    HWND parking = ParkingWindow();
    if (!parking)
        return;
    RECT r;
    GetParkingRect(&r);
    // The rectangle's right and bottom lie before its left and top: the window has no size.
    MoveWindow(parking, r.left, r.top, std::max<LONG>(0, Width(r)), std::max<LONG>(0, Height(r)), FALSE);
    // Kept hidden: a shown top-level window, even one beyond the desktop, takes the desktop's file
    // drops away from the main window on this window system. The windows parked in it are hidden.
}

// SendMessageA blocks until the creating thread has handled the message, so that thread must be
// processing messages and must not be waiting for the caller. Only success or failure comes back:
// any failing code from ReleaseParts turns into E_FAIL.
STDMETHODIMP CWoxDShowVideoModeBase::Close(int partsMask) {
    // Every teardown runs on the thread that made the mode.
    if (HWND window = MessageWindow())
        return SendMessageA(window, DSVM_MSG_RELEASE_PARTS, 0, partsMask) ? S_OK : E_FAIL;
    return ReleaseParts(partsMask);
}

// The corner lies at 30000 or at the virtual screen's size, whichever is larger. A desktop 3840
// wide gives left = 30000; one 32000 wide gives left = 32000.
void CWoxDShowVideoModeBase::GetParkingRect(RECT* out) {
    if (!out)
        return;
    const int cx = GetSystemMetrics(SM_CXVIRTUALSCREEN), cy = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    out->left = cx >= 30000 ? cx : 30000;
    out->top = cy >= 30000 ? cy : 30000;
    out->right = out->bottom = 0;
}

// The result tells only whether the graph offers IVideoWindow; failures of the single window calls
// and of the positioning are not reported. The rectangle is relative to the owner, because the
// window becomes its child.
HRESULT CWoxDShowVideoModeBase::AttachVideoWindow(const RECT* windowRect, HWND owner) {
    if (!windowRect)
        return E_POINTER;
    if (!m_graph || !owner)
        return E_FAIL;
    IVideoWindow* window = nullptr;
    HRESULT hr = m_graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
    if (SUCCEEDED(hr) && window) {
        window->put_Owner(reinterpret_cast<OAHWND>(owner));
        window->put_MessageDrain(reinterpret_cast<OAHWND>(owner));
        LONG style = 0;
        window->get_WindowStyle(&style);
        // The mask clears the caption and sizing-frame bits (0x00C40000) and keeps the other
        // styles. WS_CHILD makes the window live inside its owner instead of floating as a
        // top-level window.
        window->put_WindowStyle((style & LONG(0xFF3BFFFF)) | LONG(WS_CHILD));
        window->put_Left(windowRect->left);
        window->put_Top(windowRect->top);
        window->put_Height(Height(*windowRect));
        window->put_Width(Width(*windowRect));
        // Comes after the placement, so a window that was hidden does not appear at its old
        // position first.
        window->put_Visible((StoredParams().displayFlags & 0x200000) ? OAFALSE : OATRUE);
        window->Release();
    }
    // Must follow the resize: the destination rectangle is computed from the window's current
    // size.
    SetVideoPositions(&StoredParams().frameRect, &StoredParams().visibleRect);
    return hr;
}

HRESULT CWoxDShowVideoModeBase::DetachVideoWindow() {
    if (!m_graph)
        return E_FAIL;
    IVideoWindow* window = nullptr;
    HRESULT hr = m_graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
    if (FAILED(hr) || !window)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    // The window moves to the hidden parking window before it loses its owner. Hiding it must also
    // precede put_Owner(0), since an ownerless window that is still visible would show up on the
    // desktop.
    if (HWND parking = ParkingWindow()) {
        EnableWindow(parking, TRUE);
        ParkWindow();
        window->put_Owner(reinterpret_cast<OAHWND>(parking));
    }
    window->put_Visible(OAFALSE);
    window->put_Owner(0);
    hr = window->put_MessageDrain(0);
    window->Release();
    return hr;
}

// Only the groups marked in validMask are touched. Failures of the window steps are not passed on:
// any non-null record yields S_OK.
HRESULT CWoxDShowVideoModeBase::ApplyParams(const VideoModeParams* params) {
    if (!params)
        return E_POINTER;
    const uint32_t mask = params->validMask;
    if (mask & (VMP_WINDOW_RECT | VMP_OWNER_WINDOW)) {
        if (mask & VMP_WINDOW_RECT)
            m_storedWindowRect = params->windowRect;
        if (mask & VMP_OWNER_WINDOW)
            m_storedOwner = params->ownerWindow;
        AttachVideoWindow(&m_storedWindowRect, m_storedOwner);
    }
    if ((mask & VMP_DISPLAY_FLAGS) && m_graph) {
        IVideoWindow* window = nullptr;
        if (SUCCEEDED(m_graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window))) &&
            window) {
            LONG visible = OAFALSE;
            window->get_Visible(&visible);
            const uint32_t f = params->displayFlags;
            // The first matching flag wins. With 0x600000 the window is hidden and the cursor left
            // alone; with 0x400000 or 0x800000 only the cursor changes, and a hidden window stays
            // hidden. Without any of the three, a hidden window is shown again.
            if (f & 0x200000) {
                if (visible)
                    window->put_Visible(OAFALSE);
            } else if (f & 0x400000) {
                window->HideCursor(OATRUE);
            } else if (f & 0x800000) {
                window->HideCursor(OAFALSE);
            } else if (!visible) {
                window->put_Visible(OATRUE);
            }
            window->Release();
        }
    }
    // Both rectangles come from the record though only one bit is tested, so whoever sets this bit
    // must fill frameRect as well.
    if (mask & VMP_VISIBLE_RECT)
        SetVideoPositions(&params->frameRect, &params->visibleRect);
    return S_OK;
}

// Crops the source to the visible share of the frame and fits the result into the window. Only the
// sizes of the two rectangles count, not their offsets: the crop is always centred.
HRESULT CWoxDShowVideoModeBase::SetVideoPositions(const RECT* frameRect, const RECT* visibleRect) {
    if (!frameRect || !visibleRect)
        return E_POINTER;
    if (!m_graph)
        return VFW_E_NOT_CONNECTED;
    IBasicVideo* video = nullptr;
    HRESULT hr = m_graph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&video));
    if (FAILED(hr) || !video)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    bool haveDestination = false;
    RECT destination{};
    IVideoWindow* window = nullptr;
    if (SUCCEEDED(m_graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window))) && window) {
        LONG l = 0, t = 0, w = 0, h = 0;
        window->GetWindowPosition(&l, &t, &w, &h);
        const RECT whole{0, 0, w, h};
        // Corrects the picture's aspect for the crop. A 720x576 frame with 720x432 visible and an
        // aspect ratio of 4:3 gives 1.667 / 1.25 * 1.333 = 1.778, so the cropped picture is shown
        // as 16:9. A value out of range fills the whole window.
        const double aspect = RatioOf(*visibleRect) / RatioOf(*frameRect) * StoredParams().aspectRatio;
        if (aspect >= 0.1 && aspect <= 10.0)
            FitRectToAspect(&destination, whole, aspect, FIT_INSIDE);
        else
            destination = whole;
        haveDestination = true;
        window->Release();
    }
    // Resets to the full source first. Otherwise GetSourcePosition would return the previous crop,
    // and each call would shrink the picture further.
    video->SetDefaultSourcePosition();
    LONG left = 0, top = 0, width = 0, height = 0;
    video->GetSourcePosition(&left, &top, &width, &height);
    const double sy = Height(*visibleRect) != 0 ? double(Height(*frameRect)) / Height(*visibleRect) : 1.0;
    const double sx = Width(*visibleRect) != 0 ? double(Width(*frameRect)) / Width(*visibleRect) : 1.0;
    const LONG newWidth = LONG(width / sx), newHeight = LONG(height / sy);
    const LONG newLeft = LONG(left + (width - width / sx) / 2),
               newTop = LONG(top + (height - height / sy) / 2);
    hr = video->SetSourcePosition(newLeft, newTop, newWidth, newHeight);
    // The destination changes only once the new source rectangle was accepted, so a refused crop
    // leaves the old placement.
    if (SUCCEEDED(hr) && haveDestination)
        video->SetDestinationPosition(destination.left, destination.top, Width(destination),
                                      Height(destination));
    video->Release();
    return hr;
}

// Describes the stored parameters as a VIDEOINFOHEADER2 type. A colour format without a known bit
// depth fails before anything is written to out.
HRESULT CWoxDShowVideoModeBase::GetMediaType(CMediaType* out) {
    if (!out)
        return E_POINTER;
    const VideoModeParams& p = StoredParams();
    const int bits = BitsPerPixelOfSubtype(p.colourFormat);
    if (bits == 0)
        return E_FAIL;
    const LONG width = Width(p.frameRect), height = Height(p.frameRect);
    VIDEOINFOHEADER2 v{};
    v.rcSource = v.rcTarget = p.frameRect;
    const int fps = RoundToInt(p.frameRate, 1.0);
    const bool rateValid = p.frameRate >= 0.001 && p.frameRate <= 1000.0;
    // The 64-bit product matters: 1920x1080 at 32 bits and 60 frames is 3981312000 bits per
    // second, too much for a signed 32-bit value though it fits the DWORD.
    v.dwBitRate = rateValid ? DWORD(int64_t(fps) * bits * height * width) : 0;
    // In units of 100 ns: 25 frames per second give 400000. The test for fps > 0 avoids a division
    // by zero when a very low but valid rate rounds down to 0.
    v.AvgTimePerFrame = rateValid && fps > 0 ? 10000000 / fps : 0;
    v.dwInterlaceFlags = p.interlaceFlags;
    double aspect;
    // The stored aspect ratio counts only with this flag. Otherwise the picture takes the shape of
    // the window, or that of the frame when the window is empty or extremely narrow or flat.
    if (p.displayFlags & 0x100000)
        aspect = p.aspectRatio;
    else if (RatioOf(p.windowRect) >= 0.1 && RatioOf(p.windowRect) <= 10.0)
        aspect = RatioOf(p.windowRect);
    else
        aspect = RatioOf(p.frameRect);
    SetAspectRatio(&v.dwPictAspectRatioX, &v.dwPictAspectRatioY, aspect);
    BITMAPINFOHEADER& b = v.bmiHeader;
    b.biSize = sizeof(BITMAPINFOHEADER);
    b.biWidth = width;
    b.biHeight = height;
    b.biPlanes = 1;
    b.biBitCount = WORD(bits);
    b.biCompression = FourCCOfSubtype(p.colourFormat);
    // The pitch is counted in pixels, not bytes, and replaces the width when set, so the image
    // size covers the padding at the end of each row.
    const LONG pixels = p.pitch > 0 ? p.pitch : width > 0 ? width : 0;
    // Rounds the row up to a multiple of four bytes. For 718 pixels at 24 bits: (17232 + 31) / 8 =
    // 2157, cut to 2156, which holds the 2154 bytes of picture.
    const LONG rowBytes = ((pixels * bits + 31) / 8) & ~3;
    b.biSizeImage = DWORD(rowBytes * (height > 0 ? height : 0));
    out->ResetFormatBuffer();
    out->SetType(&MEDIATYPE_Video);
    out->SetSubtype(&p.colourFormat);
    out->SetFormatType(&FORMAT_VideoInfo2);
    if (!out->SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof v))
        return E_OUTOFMEMORY;
    out->SetSampleSize(b.biSizeImage);
    out->SetTemporalCompression(FALSE);
    return S_OK;
}

STDMETHODIMP CWoxDShowVideoModeBase::GetMediaType(AM_MEDIA_TYPE* out) {
    if (!out)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = GetMediaType(&mt);
    if (FAILED(hr))
        return hr;
    // The copy has its own format block, which the caller must free; mt releases the local one on
    // return.
    return CopyMediaType(out, &mt);
}

// Bit 0 of the flags is required; without it the graph is not touched.
HRESULT CWoxDShowVideoModeBase::Run(int flags) {
    if (!(flags & 1))
        return E_FAIL;
    return ChangeGraphState(State_Running);
}

HRESULT CWoxDShowVideoModeBase::Stop(int) {
    return ChangeGraphState(State_Stopped);
}

// Under the mode lock: S_OK when the graph answers S_OK, or S_FALSE and then reports the state
// within 100 ms; E_FAIL otherwise.
HRESULT CWoxDShowVideoModeBase::ChangeGraphState(OAFilterState target) {
    // Taken before m_graph is tested, so the test and the state change happen under one hold of
    // the lock.
    VideoModeLockHold hold(ModeLock());
    if (!m_graph)
        return E_FAIL;
    IMediaControl* control = nullptr;
    if (FAILED(m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))) || !control)
        return E_FAIL;
    OAFilterState state = 0;
    HRESULT hr = S_OK;
    if (target == State_Running) {
        // Gives an earlier state change up to 100 ms to finish before Run. A failure here is only
        // logged; the outcome rests on Run itself.
        hr = control->GetState(100, &state);
        if (FAILED(hr))
            TraceLog("%s(%ld): pMediaControl->GetState returns an error (0x%08lx)\n", "WoxVideoMode",
                     int(__LINE__), static_cast<uint32_t>(hr));
        hr = control->Run();
    } else {
        hr = control->Stop();
    }
    HRESULT result = E_FAIL;
    if (hr == S_OK)
        result = S_OK;
    else if (hr == S_FALSE && SUCCEEDED(control->GetState(100, &state)) && state == target)
        result = S_OK;
    control->Release();
    return result;
}

// Goes through the virtual GetInputFilter, so a mode with another filter in front of its renderer
// is entered at that filter. Expects a non-null filter; on success the caller owns a reference.
HRESULT CWoxDShowVideoModeBase::InputBaseFilter(IBaseFilter** filter) {
    *filter = nullptr;
    IUnknown* input = nullptr;
    HRESULT hr = GetInputFilter(&input);
    if (FAILED(hr))
        return hr;
    hr = input->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter));
    input->Release();
    return hr;
}

// Walks from the mode's input filter to its input pin, to the pin connected there and to that
// pin's filter. An open input yields a failure code, not a null filter with S_OK.
HRESULT CWoxDShowVideoModeBase::GetUpstreamFilter(IBaseFilter** filter) {
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    IBaseFilter* base = nullptr;
    HRESULT hr = InputBaseFilter(&base);
    if (FAILED(hr))
        return hr;
    IPin* in = nullptr;
    // FALSE lets the search return a pin that is already connected, which is the very one needed
    // here.
    const int missing = dshow::FindInputPin(base, &in, FALSE);
    base->Release();
    if (missing)
        return E_FAIL;
    IPin* other = nullptr;
    hr = in->ConnectedTo(&other);
    in->Release();
    if (FAILED(hr) || !other)
        return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
    PIN_INFO info{};
    hr = other->QueryPinInfo(&info);
    other->Release();
    if (FAILED(hr))
        return hr;
    *filter = info.pFilter;
    return *filter ? S_OK : E_FAIL;
}

// Without a source it goes straight to BuildGraph. With one, the graph is built only after the
// source is connected.
HRESULT CWoxDShowVideoModeBase::ConnectSource(IBaseFilter* source, int buildFlags) {
    if (source) {
        IBaseFilter* base = nullptr;
        HRESULT hr = InputBaseFilter(&base);
        if (FAILED(hr))
            return hr;
        hr = dshow::ConnectFilters(m_graph, source, base, nullptr, TRUE);
        // Anything but S_OK counts as a refusal, including other success codes; after the second
        // attempt such a code becomes E_FAIL.
        if (hr != S_OK)
            hr = dshow::ConnectFilters(m_graph, source, base, nullptr, FALSE);
        base->Release();
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_FAIL;
    }
    return BuildGraph(buildFlags);
}

// Returns 1 for a message it handled and 0 otherwise, except that a release request returns 0 when
// ReleaseParts failed; Close relies on this.
LRESULT CWoxDShowVideoModeBase::OnHelperWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = MessageWindow();
    switch (message) {
    case WM_TIMER:
        if (!window)
            return 0;
        if (wParam == 1) {
            static_cast<IWoxDShowVideoMode*>(this)->OnTimer(3);
            return 1;
        }
        if (wParam == 2) {
            // Repaints only an owner that has a child window; the tick counts as handled either
            // way.
            if (m_storedOwner && GetWindow(m_storedOwner, GW_CHILD))
                RedrawWindow(m_storedOwner, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
            return 1;
        }
        if (wParam == 3) {
            // Timer 3 fires once: it ends itself and the repeated repainting of timer 2.
            KillTimer(window, 3);
            KillTimer(window, 2);
            return 1;
        }
        return 0;
    case DSVM_MSG_RELEASE_PARTS:
        // Polling stops first, so no further timer tick is set off for parts that are being
        // released.
        if (window)
            KillTimer(window, 1);
        return SUCCEEDED(ReleaseParts(static_cast<int>(lParam))) ? 1 : 0;
    case DSVM_MSG_POLL_TIMER:
        if (!window)
            return 0;
        if (wParam)
            SetTimer(window, 1, 100, nullptr);
        else
            KillTimer(window, 1);
        return 1;
    default:
        return 0;
    }
}

// The last stage of a teardown: it drops the graph and the message window, while an overriding
// type handles its own filters before calling it. An empty mask is refused.
HRESULT CWoxDShowVideoModeBase::ReleaseParts(int partsMask) {
    if (partsMask == 0)
        return E_UNEXPECTED;
    if (partsMask & DSVM_PART_RELEASE)
        ReleaseAndClear(m_graph);
    if ((partsMask & DSVM_PART_MESSAGE_WINDOW) && m_messageWindow) {
        // Destroyed after this message is answered: the window is in its own procedure now.
        VideoModeMessageWindow* window = m_messageWindow;
        // Cleared before the window is destroyed, so messages arriving during the destruction no
        // longer find it through this member.
        m_messageWindow = nullptr;
        window->DestroyMessageWindow();
        delete window;
    }
    return S_OK;
}

// The caller must determine upstream beforehand: once the pins are disconnected, GetUpstreamFilter
// can no longer find it. A null upstream only rebuilds the mode's own graph.
HRESULT CWoxDShowVideoModeBase::Reconnect(IBaseFilter* upstream) {
    Close(DSVM_PART_DISCONNECT);
    if (!upstream)
        return BuildGraph(1);
    const HRESULT hr = ConnectSource(upstream, 1);
    if (FAILED(hr))
        TraceLog("%s(%ld): CWoxDShowVideoModeBase::Reconnect ERROR: could not reconnect (code: %lx)\n",
                 "WoxVideoMode", int(__LINE__), static_cast<uint32_t>(hr));
    return hr;
}

HRESULT CWoxDShowVideoModeBase::GetGraphInfo(VideoModeGraphInfo* info) {
    if (!info)
        return E_POINTER;
    if (info->flags & 1) {
        if (!m_graph)
            return E_POINTER;
        // The caller receives its own reference and must release it.
        m_graph->AddRef();
        info->filterGraph = m_graph;
    }
    return S_OK;
}

// To be used in place of a new graph, it must be set before Create, which makes one only when none
// is held.
STDMETHODIMP CWoxDShowVideoModeBase::SetGraphInfo(VideoModeGraphInfo* info) {
    if (!info)
        return E_POINTER;
    if (info->flags & 1) {
        if (!info->filterGraph)
            return E_POINTER;
        IGraphBuilder* graph = nullptr;
        const HRESULT hr =
            info->filterGraph->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&graph));
        if (FAILED(hr))
            return hr;
        // The new reference is obtained before the old one is dropped, so handing in the graph
        // already held does not destroy it, and a failed query leaves the old graph in place.
        ReleaseAndClear(m_graph);
        m_graph = graph;
    }
    m_graphInfo = *info;
    return S_OK;
}

// By default a source connects directly to the renderer; types with a filter in front of it
// override this.
STDMETHODIMP CWoxDShowVideoModeBase::GetInputFilter(IUnknown** filter) {
    return GetRendererFilter(filter);
}

STDMETHODIMP CWoxDShowVideoModeBase::GetRendererFilter(IUnknown** filter) {
    if (!filter)
        return E_POINTER;
    *filter = m_renderer;
    if (!m_renderer)
        return E_FAIL;
    m_renderer->AddRef();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

STDMETHODIMP CWoxDShowRendererVideoMode::Create(VideoModeParams* params, int createFlags,
                                                IWoxVideoModeLock* lock) {
    HRESULT hr = CWoxDShowVideoModeBase::Create(params, createFlags, lock);
    if (FAILED(hr))
        return hr;
    // Tested after the base has been created, so a refused record leaves the graph and message
    // window in place until they are closed or the mode is destroyed.
    if (!params || !(params->validMask & VMP_OUTPUT_KIND) || params->OutputKind != VM_OUTPUT_CAPTURE_PREVIEW)
        return E_FAIL;
    // A repeated Create would otherwise overwrite the pointer and lose its reference.
    ReleaseAndClear(m_renderer);
    return dshow::AddFilterByCLSID(m_graph, CLSID_VideoRenderer, u"Video Renderer", &m_renderer,
                                   IID_IBaseFilter, nullptr);
}

HRESULT CWoxDShowRendererVideoMode::GetDefaultParams(VideoModeParams* params) {
    const HRESULT hr = CWoxDShowVideoModeBase::GetDefaultParams(params);
    if (FAILED(hr))
        return hr;
    params->ModeType = VIDEO_MODE_DSHOW_DEFAULT_RENDERER;
    params->OutputKind = VM_OUTPUT_CAPTURE_PREVIEW;
    params->SettingsKind = 1;
    return S_OK;
}

// The format list takes two calls: a null list returns the count of 1, then a list with count
// exactly 1 receives RGB24. When both request bits are set, one answered request is enough for
// S_OK.
STDMETHODIMP CWoxDShowRendererVideoMode::GetCapabilities(VideoModeCaps* caps) {
    if (!caps)
        return E_POINTER;
    if (caps->cbSize != sizeof(VideoModeCaps))
        return E_UNEXPECTED;
    bool served = false;
    if (caps->request & 0x2) {
        caps->caps = 2;
        served = true;
    }
    if (caps->request & 0x1) {
        if (!caps->list) {
            caps->count = 1;
            served = true;
        } else if (caps->count == 1) {
            caps->list[0] = MEDIASUBTYPE_RGB24;
            served = true;
        }
    }
    return served ? S_OK : E_FAIL;
}

// The steps depend on their order: stop, detach the window, disconnect, remove, release. A mask
// with only the disconnect bit keeps the renderer in the graph, so Reconnect can use it again.
HRESULT CWoxDShowRendererVideoMode::ReleaseParts(int partsMask) {
    if (partsMask != 0)
        Stop(0);
    if (partsMask & DSVM_PART_DETACH_WINDOW)
        DetachVideoWindow();
    if ((partsMask & DSVM_PART_DISCONNECT) && m_renderer && m_graph) {
        Sleep(50);
        dshow::DisconnectFilterPins(m_graph, m_renderer);
    }
    if ((partsMask & DSVM_PART_REMOVE_FILTERS) && m_renderer && m_graph)
        dshow::RemoveFilterFromGraph(m_graph, m_renderer);
    if (partsMask & DSVM_PART_RELEASE)
        ReleaseAndClear(m_renderer);
    // Comes last because the base may release the graph, which the steps above still need.
    return CWoxDShowVideoModeBase::ReleaseParts(partsMask);
}

// Accepts any object that answers for IWoxDShowVideoMode. On success the caller owns the pin's
// reference; the interfaces used on the way are released here.
HRESULT GetVideoModeInputPin(IUnknown* mode, IPin** pin, BOOL skipConnected) {
    if (!mode || !pin)
        return E_POINTER;
    *pin = nullptr;
    IWoxDShowVideoMode* dshowMode = nullptr;
    HRESULT hr = mode->QueryInterface(IID_IWoxDShowVideoMode, reinterpret_cast<void**>(&dshowMode));
    if (FAILED(hr))
        return hr;
    IUnknown* input = nullptr;
    hr = dshowMode->GetInputFilter(&input);
    dshowMode->Release();
    if (FAILED(hr))
        return hr;
    IBaseFilter* filter = nullptr;
    hr = input->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    input->Release();
    if (FAILED(hr))
        return hr;
    const int missing = dshow::FindInputPin(filter, pin, skipConnected);
    filter->Release();
    return missing ? E_FAIL : S_OK;
}
