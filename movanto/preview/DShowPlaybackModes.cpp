/*
 * Shows decoded frames, or the live preview of a capture source, through DirectShow graphs that
 * end in either the overlay mixer or the VMR9 renderer. Create adds the filters for the chosen
 * output kind, BuildGraph connects them and may run the graph, and Close and ReleaseParts take it
 * down again. Painted frames are handed to the source filter, whose own requests come back through
 * the listener to RequestFrame and on to the notify sink. Parameter changes pass through SetParams
 * and ApplyParams, which store them and reconnect a live graph at most once per call. Colour
 * formats and deinterlace modes are found by building trial graphs, and the results are shared by
 * the whole process under locks.
 */
#include "preview/DShowPlaybackModes.h"

#include "Formate/import/ImportInterfaces.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "core/TextHelpers.h"
#include "core/UserInterfaceCallback.h"
#include "model/SearchServices.h"
#include "RuViCore/NumericHelpers.h"
#include "video/Video1.h"

#include <qzvideosource/QZVideoSource.h>
#include <vmr9connector/Vmr9Connector.h>

#include <dshow/DirectShowUtilities.h>
#include <dshow/graph.h>

#include <cstring>

static_assert(sizeof(WOXHostInfo) == QZVIDEOSOURCE_CALLBACK_RECORD_SIZE,
              "the callback record has the size the source filter takes");
static_assert(offsetof(WOXHostInfo, hi_UserInterface) == sizeof(WOXHostInfo) - sizeof(void*),
              "the callback is the record's last field");

namespace {

const char kUnit[] = "WoxVideoMode";

// Takes the pointer by reference, so the member itself becomes null and a second pass, such as the
// destructor after a Close, does nothing.
template <typename T> void ReleaseAndClear(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Returns a new reference that the caller must release. A null object gives null, so members whose
// filter was not created yet can be passed without a check.
template <typename I> I* QueryOf(IUnknown* object, REFIID iid) {
    I* out = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&out))))
        return nullptr;
    return out;
}

// RECT is four LONGs without padding, so equal bytes mean equal rectangles.
bool SameRect(const RECT& a, const RECT& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Copies text into a caller's buffer of size characters (cut and terminated).
void CopyName(const char* text, char* buffer, int size) {
    // A size of zero or less leaves the buffer untouched, without even a terminator.
    if (size <= 0)
        return;
    // strncpy writes no terminator when the text fills the limit, so the last byte is set by hand.
    // With size 4, "Weave" becomes "Wea" and a terminator.
    std::strncpy(buffer, text, size_t(size - 1));
    buffer[size - 1] = '\0';
}

// The GUID list request of a caps record: a null list gets the count, a list of that count the
// entries; false when nothing was served.
bool ServeList(VideoModeCaps* caps, const std::vector<GUID>& list) {
    // First half of a two-call exchange: the caller learns the count, allocates that many entries
    // and calls again with the list.
    if (!caps->list) {
        caps->count = static_cast<uint32_t>(list.size());
        return true;
    }
    // A count that differs in either direction is refused before anything is written. For a list
    // of two entries, a caller announcing one or three gets false.
    if (caps->count != list.size())
        return false;
    for (size_t i = 0; i < list.size(); ++i)
        caps->list[i] = list[i];
    return true;
}

// Process-wide lists of the two types, filled on first use and kept until exit.
struct ColourFormatList {
    std::mutex lock;
    bool probed = false;
    std::vector<GUID> formats;
};
// The static pointer is set once even when threads race for it, and the object is not destroyed at
// exit, so late callers still find a valid lock.
ColourFormatList& OverlayColours() {
    static auto* list = new ColourFormatList;
    return *list;
}
ColourFormatList& Vmr9Colours() {
    static auto* list = new ColourFormatList;
    return *list;
}
// modes holds the renderer's list with the standard entry first, names the texts already looked
// up, and capsQueries counts the questions put to a renderer, which a cached name does not raise.
struct DeinterlaceLists {
    std::mutex lock;
    std::vector<GUID> modes;
    std::map<std::string, std::string> names; // by GUID text
    int capsQueries = 0;
};
DeinterlaceLists& Vmr9Deinterlace() {
    static auto* lists = new DeinterlaceLists;
    return *lists;
}

// A mode's answer to a capabilities request: its caps word and the lists asked for, each list
// made only when it is asked for (the colour formats are probed on a graph).
template <typename Colours, typename DeinterlaceModes>
HRESULT ServeCapabilities(VideoModeCaps* caps, uint32_t word, Colours colours, DeinterlaceModes modes) {
    if (!caps)
        return E_POINTER;
    if (caps->cbSize != sizeof(VideoModeCaps))
        return E_UNEXPECTED;
    bool served = false;
    if (caps->request & VMC_REQUEST_CAPS) {
        caps->caps = word;
        served = true;
    }
    // ServeList stands left of the || so that it runs even when an earlier part was already
    // served; the other way round the list would be skipped.
    if (caps->request & VMC_REQUEST_COLOUR_FORMATS)
        served = ServeList(caps, colours()) || served;
    if (caps->request & VMC_REQUEST_DEINTERLACE_MODES)
        served = ServeList(caps, modes()) || served;
    // One served part is enough for S_OK. E_FAIL means that no known request bit was set or that
    // the lists asked for had the wrong count.
    return served ? S_OK : E_FAIL;
}

// Gives the GUID as 35 characters, with the last sixteen digits unbroken, as the key of the name
// map.
std::string Key(const GUID& g) {
    char text[64];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X%02X%02X%02X%02X%02X%02X", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// The formats a fresh mode of the kind connects, probed once per process (again after a probe
// that could not build the mode at all).
template <typename Mode>
const std::vector<GUID>& ProbedColours(ColourFormatList& list, std::initializer_list<GUID> candidates) {
    // The lock is held through the whole probe, so a second thread waits and then reads the
    // finished list. std::mutex is not recursive: nothing the probe runs may ask for the same
    // list. The VMR9 probe takes the deinterlace lock inside this one, so no code may take the two
    // in the opposite order.
    std::lock_guard<std::mutex> guard(list.lock);
    if (!list.probed) {
        auto* probe = new Mode;
        const std::vector<GUID> wanted(candidates);
        std::vector<GUID> supported;
        const HRESULT hr = probe->ProbeColourFormats(&wanted, &supported);
        probe->Release();
        list.formats = supported;
        // The probe reports whether the mode could be created, not whether a format connected. A
        // created mode that connects none of the candidates therefore leaves an empty list that
        // counts as final.
        list.probed = SUCCEEDED(hr);
    }
    return list.formats;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The listener

STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeListener::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IWOXUserInterfaceCallback)) {
        *object = static_cast<IWOXUserInterfaceCallback*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The new count is kept in a local because m_refs no longer exists after the delete.
STDMETHODIMP_(ULONG) CWoxDShowPlaybackCaptureVideoModeListener::Release() {
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

// Mode 0 is a request for a frame; other values are accepted without effect. The lock stays held
// during RequestFrame, so Detach, and with it the mode's destructor, waits until the call is over.
// For the same reason the sink must not drop the mode's last reference from inside this callback,
// since Detach would then wait for its own thread.
STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeListener::SetMode(uint32_t mode, void*, int32_t) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_mode)
        return E_FAIL;
    if (mode != 0)
        return S_OK;
    m_mode->RequestFrame();
    return S_OK;
}

// Waits for a SetMode call in progress. Afterwards the listener may outlive the mode in the hands
// of the filter and answers E_FAIL.
void CWoxDShowPlaybackCaptureVideoModeListener::Detach() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_mode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The playback and capture-preview base

CWoxDShowPlaybackCaptureVideoModeBase::CWoxDShowPlaybackCaptureVideoModeBase() = default;

// Maps a frame to its partner and holds one reference on each. A second Set for the same key
// replaces the partner but takes no further reference on the key, because Clear releases the key
// once.
HRESULT VideoFramePairMap::Set(IWOXVideoFrame* key, IWOXVideoFrame* partner) {
    if (!key || !partner)
        return E_POINTER;
    // The new partner is referenced before the earlier one is released, so setting the same
    // partner twice cannot drop it to zero in between.
    partner->AddRef();
    auto [at, added] = m_pairs.try_emplace(key, partner);
    if (added) {
        key->AddRef();
    } else {
        IWOXVideoFrame* earlier = at->second;
        at->second = partner;
        earlier->Release();
    }
    return S_OK;
}

void VideoFramePairMap::Clear() {
    // The entries are moved out first, so a Release that calls back into this map finds it empty.
    // The clear() makes that certain, as a moved-from map is only guaranteed to be valid, not
    // empty.
    auto pairs = std::move(m_pairs);
    m_pairs.clear();
    for (auto& [key, partner] : pairs) {
        partner->Release();
        key->Release();
    }
}

CWoxDShowPlaybackCaptureVideoModeBase::~CWoxDShowPlaybackCaptureVideoModeBase() {
    // The listener is cut off before anything else goes, because the source filter may still hold
    // it and ask for a frame while the members below are being released.
    if (m_listener) {
        m_listener->Detach();
        m_listener->Release();
    }
    ReleaseAndClear(m_sink);
    ReleaseAndClear(m_connector);
    ReleaseAndClear(m_source);
    m_frameMap.Clear();
}

STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    // The cast selects the base whose method table matches the interface asked for; with several
    // interfaces in one object these are different addresses. IUnknown and the remaining
    // interfaces are left to the base class.
    if (IsEqualGUID(riid, IID_IWoxPlaybackVideoMode)) {
        *object = static_cast<IWoxPlaybackVideoMode*>(this);
        AddRef();
        return S_OK;
    }
    if (IsEqualGUID(riid, IID_IWoxPlaybackVideoModeNotify)) {
        *object = static_cast<IWoxPlaybackVideoModeNotify*>(this);
        AddRef();
        return S_OK;
    }
    return CWoxDShowVideoModeBase::QueryInterface(riid, object);
}

// Returns hr unchanged, so that a call can be wrapped where it stands. The caller passes its own
// __LINE__, which tells the steps apart in the log, and successes are logged too.
HRESULT CWoxDShowPlaybackCaptureVideoModeBase::LogStep(int line, HRESULT hr) {
    if (FAILED(hr))
        GlobalLogPrintf(VideoModeLog().GetLevel(),
                        "WoxVideoMode: Failed at file: %s, line: %ld, errorcode: 0x%X", kUnit, int(line),
                        unsigned(hr));
    else
        GlobalLogPrintf(VideoModeLog().GetLevel(),
                        "WoxVideoMode: success at file: %s, line: %ld, successcode: 0x%X", kUnit, int(line),
                        unsigned(hr));
    return hr;
}

STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::Create(VideoModeParams* params, int createFlags,
                                                           IWoxVideoModeLock* lock) {
    VideoModeLockHold hold(lock);
    HRESULT hr = CWoxDShowVideoModeBase::Create(params, createFlags, lock);
    if (FAILED(hr))
        return hr;
    // The filters below go into m_graph, so the base class has to succeed first. The output kind
    // counts only when its mask bit is set.
    if (!m_graph || !(params->validMask & VMP_OUTPUT_KIND))
        return E_FAIL;
    if (params->OutputKind == VM_OUTPUT_CAPTURE_PREVIEW)
        return CreatePreviewFilters();
    if (params->OutputKind != VM_OUTPUT_PLAYBACK)
        return E_FAIL;
    hr = CreatePlaybackFilters();
    // The graph posts its events to the helper window, where OnHelperWindowMessage takes them. The
    // window is set even when a playback filter could not be added; the filters' result is what
    // the caller gets.
    if (IMediaEventEx* events = QueryOf<IMediaEventEx>(m_graph, IID_IMediaEventEx)) {
        events->SetNotifyWindow(reinterpret_cast<OAHWND>(MessageWindow()), DSVM_MSG_GRAPH_EVENT,
                                reinterpret_cast<LONG_PTR>(this));
        events->Release();
    }
    return hr;
}

// Bit 1 marks a frame notification; without it, or while the mode is disabled, the call has no
// effect and still returns 0.
STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::Notify(int flags) {
    if ((flags & 1) && !IsDisabled())
        OnFrameNotify(flags);
    return 0;
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::OnFrameNotify(int flags) {
    // Bit 0x20 asks for a frame only while the first request is pending, bit 0x8000 asks each
    // time. If the request is pending, Notify(0x21) asks once and a second Notify(0x21) does
    // nothing, while Notify(0x8001) asks again.
    if (((flags & 0x20) && m_firstRequestPending.load()) || (flags & 0x8000)) {
        RequestFrame();
        m_firstRequestPending = false;
    }
    return S_OK;
}

// The sink is referenced under the lock but called outside it. The callback can thus call
// SetNotifySink without a deadlock, and a sink replaced meanwhile lives until its call returns.
// False means that no sink is set.
bool CWoxDShowPlaybackCaptureVideoModeBase::RequestFrame() {
    IWoxPlaybackVideoModeCallback* sink = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_sinkLock);
        sink = m_sink;
        if (sink)
            sink->AddRef();
    }
    if (!sink)
        return false;
    sink->OnModeNeedsRepaint(0);
    sink->Release();
    return true;
}

STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::SetNotifySink(const GUID*, IUnknown* sink) {
    if (!sink)
        return E_POINTER;
    // The query runs before the lock and before the old sink is dropped, so an object without the
    // interface leaves the current sink in place. The reference from the query becomes the
    // member's own.
    auto* callback = QueryOf<IWoxPlaybackVideoModeCallback>(sink, IID_IWoxPlaybackVideoModeCallback);
    if (!callback)
        return E_NOINTERFACE;
    std::lock_guard<std::mutex> guard(m_sinkLock);
    ReleaseAndClear(m_sink);
    m_sink = callback;
    return S_OK;
}

STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::BuildGraph(int buildFlags) {
    VideoModeLockHold hold(ModeLock());
    // The stored parameters, not arguments, decide what is built, so a caller changes them first
    // and then builds.
    const VideoModeParams& p = StoredParams();
    if (!m_graph)
        return E_FAIL;
    HRESULT hr;
    if (p.OutputKind == VM_OUTPUT_CAPTURE_PREVIEW)
        hr = ConnectPreviewGraph();
    else if (p.OutputKind == VM_OUTPUT_PLAYBACK)
        hr = ConnectPlaybackGraph();
    else
        return E_FAIL;
    if (FAILED(hr))
        return hr;
    // The window is attached once the filters are connected and before the graph runs.
    AttachVideoWindow(&p.windowRect, p.ownerWindow);
    if (buildFlags & 1) {
        // A failed Run does not fail the build: hr keeps the result of connecting. Both timers
        // repeat on the helper window until they are killed, one every 5 seconds and one every
        // half second.
        if (SUCCEEDED(Run(buildFlags)) && (p.displayFlags & VMP_FLAG_REPAINT_AFTER_RUN) && MessageWindow()) {
            SetTimer(MessageWindow(), 3, 5000, nullptr);
            SetTimer(MessageWindow(), 2, 500, nullptr);
        }
    }
    // Done whether or not the graph was started, so a graph built with flags 0 has its positions
    // as well.
    SetVideoPositions(&p.frameRect, &p.visibleRect);
    return hr;
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::ConnectSource(IBaseFilter* source, int buildFlags) {
    // Refused (and left as it is) while the connector's output is connected.
    if (source && m_connector && StoredParams().OutputKind == VM_OUTPUT_CAPTURE_PREVIEW)
        OfferTypeToConnector();
    return CWoxDShowVideoModeBase::ConnectSource(source, buildFlags);
}

STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::PaintVideo(IWOXVideoFrame* frame, int flags) {
    VideoModeLockHold hold(ModeLock());
    if (!frame)
        return E_POINTER;
    return CWoxPlaybackVideoModeHandler::PaintVideo(frame, flags);
}

// Hands the frame to the source filter. A failed send is remembered in m_sendFailed, and the next
// PrepareFrameFormat that may adapt the mode reconnects because of it. A filter without the
// interface does not set the flag, as no send was tried.
HRESULT CWoxDShowPlaybackCaptureVideoModeBase::Handle_DoPaintVideo(IWOXVideoFrame* frame, int) {
    VideoModeLockHold hold(ModeLock());
    if (!m_source || !m_graph)
        return E_FAIL;
    IQZVideoSource2* source = QueryOf<IQZVideoSource2>(m_source, IID_IQZVideoSource2);
    HRESULT hr = source ? source->SendFrame(frame, 1) : E_NOINTERFACE;
    if (source)
        source->Release();
    if (FAILED(hr)) {
        if (source)
            m_sendFailed = true;
        TraceLog(
            "%s(%ld) CWoxDShowPlaybackCaptureVideoModeBase::Handle_DoPaintVideo: SendVideoFrame failed!\n",
            kUnit, int(__LINE__));
    }
    return hr;
}

// Describes the frames a caller should deliver: YUY2 whatever colour format is stored, in the size
// of frameRect. With a frameRect of 0, 0, 720, 576 and a stored pitch of 0 the request says 720 by
// 576 with pitch 720.
STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::GetFrameFormat(VideoFrameRequest* format) {
    if (!format)
        return E_POINTER;
    const VideoModeParams& p = StoredParams();
    const SIZE size{p.frameRect.right - p.frameRect.left, p.frameRect.bottom - p.frameRect.top};
    InitVideoFrameRequest(format, MEDIASUBTYPE_YUY2, size, p.aspectRatio, p.pitch != 0 ? p.pitch : size.cx);
    return S_OK;
}

// Checks whether the mode fits frames of this format, and with bit 1 of flags changes the mode
// until it does. S_OK means that nothing had to change, S_FALSE that the mode was adapted, E_FAIL
// that it does not fit and adapting was not allowed. A caller should therefore not read S_FALSE as
// a failure.
STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::PrepareFrameFormat(const VideoFrameRequest* format,
                                                                       int flags) {
    if (!format)
        return E_POINTER;
    const double aspect = VideoFrameRequestAspect(*format);
    const bool adapt = (flags & 1) != 0;
    // A failed send comes first because it calls for a reconnect even when size and aspect still
    // match. Without the adapt bit the flag stays set for a later call.
    if (m_sendFailed.load() && adapt) {
        TraceLog(
            "%s(%ld): WARNING! reconnecting filters because the last call IQZVideoSource2::SendFrame() was "
            "failed, it may help!\n",
            kUnit, int(__LINE__));
        AdaptParamsToFrame(*format, &MutableStoredParams());
        Reconnect(nullptr);
        m_sendFailed = false;
        return S_FALSE;
    }
    if (FAILED(CheckBitmapSize(&StoredParams(), *format))) {
        if (!adapt)
            return E_FAIL;
        AdaptParamsToFrame(*format, &MutableStoredParams());
        Reconnect(nullptr);
        return S_FALSE;
    }
    if (SUCCEEDED(CheckAspect(&StoredParams(), aspect)))
        return S_OK;
    if (!adapt)
        return E_FAIL;
    // The record is zero except for the aspect ratio, and the mask names only that field, so the
    // other stored parameters keep their values. SetParams then does the reconnecting.
    VideoModeParams record{};
    record.cbSize = sizeof record;
    record.validMask = VMP_ASPECT_RATIO;
    record.aspectRatio = aspect;
    SetParams(&record);
    return S_FALSE;
}

STDMETHODIMP CWoxDShowPlaybackCaptureVideoModeBase::SetParams(VideoModeParams* params) {
    const HRESULT checked = CheckParams(params);
    if (FAILED(checked))
        return checked;
    // ApplyParams decides on a copy what the mode stores; the caller learns the interlace flags.
    VideoModeParams record = *params;
    // ApplyParams compares its argument with this address to recognise the copy it may write to.
    // It is cleared right after the call so that a later direct ApplyParams cannot match a dead
    // local.
    m_applying = &record;
    const HRESULT hr = CWoxVideoModeBase::SetParams(&record);
    m_applying = nullptr;
    // Of the caller's record only the interlace flags are written back, and only when they are
    // marked valid. Choosing GUID_NULL as the deinterlace mode, for example, returns 128 here.
    if (params->interlaceFlags != record.interlaceFlags && (record.validMask & VMP_INTERLACE_FLAGS))
        params->interlaceFlags = record.interlaceFlags;
    return hr;
}

// The record's own flags win, then the saved settings, then what the mode already has.
uint32_t CWoxDShowPlaybackCaptureVideoModeBase::ChosenInterlaceFlags(const VideoModeParams& record) {
    if (record.validMask & VMP_INTERLACE_FLAGS)
        return record.interlaceFlags;
    return Settings().IsSet() ? static_cast<uint32_t>(Settings().GetDeinterlaceFlags())
                              : StoredParams().interlaceFlags;
}

// Stores aspect, display flags and frame rectangle, and returns whether the graph must be
// reconnected. The incoming value of changed is kept, so an earlier deinterlace change is not
// lost.
bool CWoxDShowPlaybackCaptureVideoModeBase::TakeFormatChanges(VideoModeParams* record, bool changed) {
    VideoModeParams& mode = MutableStoredParams();
    const uint32_t mask = record->validMask;
    const bool aspectChanged = (mask & VMP_ASPECT_RATIO) && record->aspectRatio != mode.aspectRatio;
    // The exclusive or leaves the differing bits, and only the keep-aspect bit counts here. A
    // change in other display flags is not stored here and causes no reconnect.
    const bool keepChanged = (mask & VMP_DISPLAY_FLAGS) &&
                             ((record->displayFlags ^ mode.displayFlags) & VMP_FLAG_KEEP_ASPECT) != 0;
    if (aspectChanged || keepChanged) {
        // Once either of the two differs, each field marked valid is taken, so the mode does not
        // reconnect with one new and one old value.
        if (mask & VMP_ASPECT_RATIO)
            mode.aspectRatio = record->aspectRatio;
        if (mask & VMP_DISPLAY_FLAGS)
            mode.displayFlags = record->displayFlags;
        changed = true;
    }
    if ((mask & VMP_FRAME_RECT) && !SameRect(record->frameRect, mode.frameRect)) {
        mode.frameRect = record->frameRect;
        changed = true;
    }
    return changed;
}

// Decides about a new deinterlace mode and the interlace flags that go with it; isOwn tells
// whether the concrete mode accepts the GUID with the chosen flags. An accepted mode keeps those
// flags, GUID_NULL gets 128, and another GUID is struck from the record's mask. Returns true only
// when the stored mode changed.
bool CWoxDShowPlaybackCaptureVideoModeBase::TakeDeinterlaceModeOf(
    VideoModeParams* record, const std::function<bool(uint32_t chosen)>& isOwn) {
    if (IsEqualGUID(record->deinterlaceMode, StoredParams().deinterlaceMode))
        return false;
    const uint32_t chosen = ChosenInterlaceFlags(*record);
    uint32_t flags;
    if (isOwn(chosen))
        flags = chosen;
    else if (IsEqualGUID(record->deinterlaceMode, GUID_NULL))
        flags = 128;
    else {
        // Not a mode of this type: the record's GUID is not stored.
        record->validMask &= ~VMP_DEINTERLACE_MODE;
        return false;
    }
    MutableStoredParams().deinterlaceMode = record->deinterlaceMode;
    MutableStoredParams().interlaceFlags = flags;
    // The flags go back into the record and are marked valid, so that the base class stores the
    // same value and SetParams can report it to the caller.
    record->interlaceFlags = flags;
    record->validMask |= VMP_INTERLACE_FLAGS;
    return true;
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::ApplyParams(const VideoModeParams* params) {
    const HRESULT checked = CheckParams(params);
    if (FAILED(checked))
        return checked;
    // Called from SetParams with its own copy of the caller's record, which this may change.
    VideoModeParams* record = m_applying == params ? m_applying : nullptr;
    // A direct call passes a const record that must stay as it is, so the changes below go to this
    // scratch copy.
    VideoModeParams scratch = *params;
    if (!record)
        record = &scratch;
    bool changed = false;
    // Comes before the other changes because it may alter the record's mask and flags, which the
    // base class reads at the end.
    if (record->validMask & VMP_DEINTERLACE_MODE)
        changed = TakeDeinterlaceMode(record);
    changed = TakeFormatChanges(record, changed);
    // All changes lead to a single reconnect. Without a graph they are just stored and take effect
    // with the next build.
    if (changed && m_graph) {
        IBaseFilter* upstream = nullptr;
        // The upstream filter is looked up while it is still connected, since Reconnect needs it
        // to restore the link. The reference is released here afterwards.
        GetUpstreamFilter(&upstream);
        Reconnect(upstream);
        if (upstream)
            upstream->Release();
    }
    return CWoxDShowVideoModeBase::ApplyParams(record);
}

LRESULT CWoxDShowPlaybackCaptureVideoModeBase::OnHelperWindowMessage(UINT message, WPARAM wParam,
                                                                     LPARAM lParam) {
    // The graph may be gone by the time a posted message arrives, so it is checked again.
    if (message == DSVM_MSG_GRAPH_EVENT && m_graph) {
        if (IMediaEventEx* events = QueryOf<IMediaEventEx>(m_graph, IID_IMediaEventEx)) {
            LONG code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            // One message can stand for several events, so the queue is read until GetEvent finds
            // nothing within 10 ms. The parameters of each event have to be freed or they leak.
            while (events->GetEvent(&code, &p1, &p2, 10) == S_OK)
                events->FreeEventParams(code, p1, p2);
            events->Release();
        }
    }
    return CWoxDShowVideoModeBase::OnHelperWindowMessage(message, wParam, lParam);
}

HRESULT
CWoxDShowPlaybackCaptureVideoModeBase::PlaybackDefaults(VideoModeParams* params,
                                                        decltype(VideoModeParams::ModeType) modeType) {
    // The qualified name keeps the call in this class. The concrete modes implement
    // GetDefaultParams by calling this method, so a dispatched call would come straight back.
    const HRESULT hr = CWoxDShowPlaybackCaptureVideoModeBase::GetDefaultParams(params);
    if (FAILED(hr))
        return hr;
    params->ModeType = modeType;
    params->OutputKind = VM_OUTPUT_PLAYBACK;
    params->SettingsKind = VM_SETTINGS_PLAYBACK;
    return S_OK;
}

// The caller receives its own reference. Without an input filter the out pointer is set to null
// and the call fails.
HRESULT CWoxDShowPlaybackCaptureVideoModeBase::HandOutInputFilter(IBaseFilter* input, IUnknown** filter) {
    if (!filter)
        return E_POINTER;
    *filter = input;
    if (!input)
        return E_FAIL;
    input->AddRef();
    return S_OK;
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::AddSourceFilter() {
    ReleaseAndClear(m_source);
    HRESULT hr = LogStep(
        __LINE__, dshow::AddFilterFromModule(m_graph, QZVIDEOSOURCE_MODULE, CLSID_QZVideoSource, &m_source,
                                             QZVIDEOSOURCE_FILTER_NAME, IID_IBaseFilter, nullptr));
    if (FAILED(hr))
        return hr;
    // A filter without the registration interface asks for no frames: no error.
    if (IWOXStatus* registration = QueryOf<IWOXStatus>(m_source, IID_IWOXStatus)) {
        // The listener is made once and reused when the source filter is created again; the mode's
        // reference to it is kept until the destructor.
        if (!m_listener)
            m_listener = new CWoxDShowPlaybackCaptureVideoModeListener(this);
        WOXHostInfo record{};
        record.hi_UserInterface = m_listener;
        // A refused registration is logged but does not fail the step.
        LogStep(__LINE__, registration->SetHostInfo(&record));
        registration->Release();
    }
    return S_OK;
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::AddConnector() {
    // The connector comes from the component folder, which the mapper registers.
    dshow::RegisterInstalledFilterModules();
    ReleaseAndClear(m_connector);
    const HRESULT hr =
        LogStep(__LINE__, dshow::AddFilterByCLSID(m_graph, CLSID_VMR9Connector, VMR9CONNECTOR_FILTER_NAME,
                                                  &m_connector, IID_IBaseFilter, nullptr));
    // The result of this first offer is not returned, because ConnectConnectorTo offers the type
    // again before it connects and does fail on an error.
    if (SUCCEEDED(hr))
        OfferTypeToConnector();
    return hr;
}

// Connects the connector to filter, then runs rest, if given, for the links further down. The type
// is offered only while the two are unconnected, since a connected connector refuses it. The pitch
// follows when the whole chain stands, and its result does not affect the return value.
HRESULT CWoxDShowPlaybackCaptureVideoModeBase::ConnectConnectorTo(IBaseFilter* filter,
                                                                  const std::function<HRESULT()>& rest) {
    if (!dshow::AreFiltersConnected(m_connector, filter)) {
        const HRESULT hr = OfferTypeToConnector();
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr = ConnectFrameSource(m_connector, filter);
    if (SUCCEEDED(hr) && rest)
        hr = rest();
    if (FAILED(hr))
        return hr;
    SetConnectorPitch();
    return S_OK;
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::OfferTypeToSource() {
    IQZVideoSource2* source = QueryOf<IQZVideoSource2>(m_source, IID_IQZVideoSource2);
    if (!source)
        return LogStep(__LINE__, E_NOINTERFACE);
    CMediaType mt;
    HRESULT hr = LogStep(__LINE__, GetMediaType(&mt));
    if (SUCCEEDED(hr))
        hr = LogStep(__LINE__, source->SetOutputMediaType(&mt));
    source->Release();
    return hr;
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::OfferPitchAndTypeToSource() {
    IQZVideoSource2* source = QueryOf<IQZVideoSource2>(m_source, IID_IQZVideoSource2);
    if (!source)
        return LogStep(__LINE__, E_NOINTERFACE);
    // A refused pitch is only logged; the return value comes from the type offered below.
    LogStep(__LINE__, source->SetPitch(&StoredParams().pitch));
    source->Release();
    // Once more on the connection: the source takes it while connected when the renderer does.
    return OfferTypeToSource();
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::OfferTypeToConnector() {
    IVMR9ConnectorControl* control = QueryOf<IVMR9ConnectorControl>(m_connector, IID_IVMR9ConnectorControl);
    if (!control)
        return LogStep(__LINE__, E_NOINTERFACE);
    CMediaType mt;
    HRESULT hr = LogStep(__LINE__, GetMediaType(&mt));
    // With VMP_FLAG_CAPTURE_REQUEST set the connector receives a null type instead of the mode's
    // own, yet GetMediaType must still succeed for the call to be made.
    if (SUCCEEDED(hr))
        hr = LogStep(__LINE__, control->SetMediaType(
                                   (StoredParams().displayFlags & VMP_FLAG_CAPTURE_REQUEST) ? nullptr : &mt));
    control->Release();
    return hr;
}

HRESULT CWoxDShowPlaybackCaptureVideoModeBase::SetConnectorPitch() {
    IVMR9ConnectorControl* control = QueryOf<IVMR9ConnectorControl>(m_connector, IID_IVMR9ConnectorControl);
    if (!control)
        return LogStep(__LINE__, E_NOINTERFACE);
    const HRESULT hr = LogStep(__LINE__, control->SetPitch(&StoredParams().pitch, 0));
    control->Release();
    return hr;
}

// Called when a frame source could not be connected, so that the saved settings do not bring the
// refused colour format back. Without settings there is nothing to forget.
void CWoxDShowPlaybackCaptureVideoModeBase::ForgetColourFormat() {
    if (!Settings().IsSet())
        return;
    Settings().SetConnectionSubtype(GUID_NULL);
    // A null subtype is not saved: the stored one goes too, so that the next settings of the type
    // take the first colour format it shows.
    VideoOptiModeMap()[MakeVideoModeSettingsKey(Settings().GetModeId(), Settings().GetUsage(),
                                                "ConnectionSubtype", false, true)] = "";
}

// Links two filters, with nothing to do when they already are linked, so a partly built graph can
// be completed by another BuildGraph.
HRESULT CWoxDShowPlaybackCaptureVideoModeBase::ConnectFrameSource(IBaseFilter* from, IBaseFilter* to) {
    if (dshow::AreFiltersConnected(from, to))
        return S_OK;
    HRESULT hr = dshow::ConnectFilters(m_graph, from, to, nullptr, TRUE);
    // Any code but S_OK counts as failure. A success code such as S_FALSE is turned into
    // VFW_E_CANNOT_CONNECT, because the callers test with FAILED and would otherwise carry on.
    if (hr != S_OK) {
        ForgetColourFormat();
        return LogStep(__LINE__, FAILED(hr) ? hr : VFW_E_CANNOT_CONNECT);
    }
    return LogStep(__LINE__, hr);
}

// Works through disconnect, remove and release in that order, as far as the mask asks for them.
// The pointer is taken by reference, so the caller's member becomes null on release; without
// DSVM_PART_RELEASE it stays usable for the next build.
void CWoxDShowPlaybackCaptureVideoModeBase::ReleaseFilter(IBaseFilter*& filter, int partsMask, bool) {
    if (!filter)
        return;
    if ((partsMask & DSVM_PART_DISCONNECT) && m_graph)
        dshow::DisconnectFilterPins(m_graph, filter);
    if ((partsMask & DSVM_PART_REMOVE_FILTERS) && m_graph)
        dshow::RemoveFilterFromGraph(m_graph, filter);
    if (partsMask & DSVM_PART_RELEASE)
        ReleaseAndClear(filter);
}

// Tries each candidate on this mode's own graph and appends those that connect. The filters are
// created once and only disconnected between candidates. If YUY2 connects and RGB24 does not,
// supported gets YUY2 alone and the result is still that of Create.
HRESULT CWoxDShowPlaybackCaptureVideoModeBase::ProbeColourFormats(const std::vector<GUID>* candidates,
                                                                  std::vector<GUID>* supported) {
    if (!candidates || !supported)
        return E_POINTER;
    // The probe ends by closing everything, so it refuses a mode that is already in use.
    if (HoldsAnyPart())
        return E_FAIL;
    VideoModeParams p;
    GetDefaultParams(&p);
    const HRESULT hr = LogStep(__LINE__, Create(&p, 0, nullptr));
    if (SUCCEEDED(hr)) {
        for (const GUID& g : *candidates) {
            // Written straight into the stored parameters: SetParams could trigger a reconnect,
            // while BuildGraph reads the value anyway. Flags 0 connect the graph without running
            // it.
            MutableStoredParams().colourFormat = g;
            if (SUCCEEDED(BuildGraph(0)))
                supported->push_back(g);
            Close(DSVM_PART_DISCONNECT);
        }
    }
    Close(DSVM_PART_ALL);
    return hr;
}

// ---------------------------------------------------------------------------------------------
// The overlay mode

CWoxDShowOverlayVideoMode::~CWoxDShowOverlayVideoMode() {
    ReleaseAndClear(m_mixer);
}

// Makes the next request for the colour formats probe again.
void CWoxDShowOverlayVideoMode::ForgetColourFormatsForTesting() {
    std::lock_guard<std::mutex> guard(OverlayColours().lock);
    OverlayColours().probed = false;
    OverlayColours().formats.clear();
}

HRESULT CWoxDShowOverlayVideoMode::GetDefaultParams(VideoModeParams* params) {
    return PlaybackDefaults(params, VIDEO_MODE_DSHOW_OVERLAY);
}

// With the Overlay format the mixer itself is the input, as CreatePreviewFilters adds no connector
// then. Other formats enter through the connector.
STDMETHODIMP CWoxDShowOverlayVideoMode::GetInputFilter(IUnknown** filter) {
    return HandOutInputFilter(
        IsEqualGUID(StoredParams().colourFormat, MEDIASUBTYPE_Overlay) ? m_mixer : m_connector, filter);
}

// Ready means that both links stand, from the front filter to the mixer and from the mixer to the
// renderer. The front is the source for playback and the connector for preview; another output
// kind is not ready.
bool CWoxDShowOverlayVideoMode::IsGraphReady() {
    const int kind = StoredParams().OutputKind;
    IBaseFilter* front = kind == VM_OUTPUT_PLAYBACK          ? m_source
                         : kind == VM_OUTPUT_CAPTURE_PREVIEW ? m_connector
                                                             : nullptr;
    return front && m_graph && m_mixer && m_renderer && dshow::AreFiltersConnected(front, m_mixer) &&
           dshow::AreFiltersConnected(m_mixer, m_renderer);
}

STDMETHODIMP CWoxDShowOverlayVideoMode::GetCapabilities(VideoModeCaps* caps) {
    return ServeCapabilities(
        caps, 111,
        [] {
            return ProbedColours<CWoxDShowOverlayVideoMode>(OverlayColours(),
                                                            {MEDIASUBTYPE_RGB24, MEDIASUBTYPE_YUY2});
        },
        [] { return std::vector<GUID>{DEINTERLACE_OverlayStandard}; });
}

STDMETHODIMP CWoxDShowOverlayVideoMode::GetDeinterlaceModeName(const GUID* mode, char* buffer, int size) {
    if (!mode || !buffer)
        return E_POINTER;
    if (!IsEqualGUID(*mode, DEINTERLACE_OverlayStandard))
        return E_FAIL;
    CopyName(LoadResString(4819), buffer, size);
    return S_OK;
}

// The overlay's one mode is accepted whatever interlace flags were chosen, so the predicate
// ignores its argument.
bool CWoxDShowOverlayVideoMode::TakeDeinterlaceMode(VideoModeParams* record) {
    return TakeDeinterlaceModeOf(record, [record](uint32_t) {
        return IsEqualGUID(record->deinterlaceMode, DEINTERLACE_OverlayStandard);
    });
}

// Adds no renderer: ConnectMixerToRenderer lets the graph supply one later and then looks it up.
HRESULT CWoxDShowOverlayVideoMode::CreatePlaybackFilters() {
    ReleaseAndClear(m_mixer);
    HRESULT hr = LogStep(__LINE__, dshow::AddFilterByCLSID(m_graph, CLSID_OverlayMixer, u"Overlay Mixer",
                                                           &m_mixer, IID_IBaseFilter, nullptr));
    if (FAILED(hr))
        return hr;
    return AddSourceFilter();
}

// Here the renderer is added explicitly, because ConnectPreviewGraph does not let the graph choose
// one.
HRESULT CWoxDShowOverlayVideoMode::CreatePreviewFilters() {
    ReleaseAndClear(m_renderer);
    ReleaseAndClear(m_mixer);
    HRESULT hr = LogStep(__LINE__, dshow::AddFilterByCLSID(m_graph, CLSID_VideoRenderer, u"Video Renderer",
                                                           &m_renderer, IID_IBaseFilter, nullptr));
    if (FAILED(hr))
        return hr;
    hr = LogStep(__LINE__, dshow::AddFilterByCLSID(m_graph, CLSID_OverlayMixer, u"Overlay Mixer", &m_mixer,
                                                   IID_IBaseFilter, nullptr));
    if (FAILED(hr) || IsEqualGUID(StoredParams().colourFormat, MEDIASUBTYPE_Overlay))
        return hr;
    return AddConnector();
}

// Uses the known renderer if there is one. Otherwise, and only if render is true, the graph
// renders the mixer's free output pin and the renderer it added is stored in m_renderer. With
// neither, the call fails.
HRESULT CWoxDShowOverlayVideoMode::ConnectMixerToRenderer(bool render) {
    if (m_renderer && dshow::AreFiltersConnected(m_mixer, m_renderer))
        return S_OK;
    if (m_renderer || !render)
        return LogStep(__LINE__, m_renderer
                                     ? dshow::ConnectFilters(m_graph, m_mixer, m_renderer, nullptr, TRUE)
                                     : E_FAIL);
    IPin* out = nullptr;
    if (dshow::FindUnconnectedOutputPin(m_mixer, &out) != 0)
        return LogStep(__LINE__, VFW_E_NOT_FOUND);
    HRESULT hr = LogStep(__LINE__, m_graph->Render(out));
    out->Release();
    if (FAILED(hr))
        return hr;
    // The renderer the graph put behind the mixer.
    IEnumFilters* filters = nullptr;
    if (SUCCEEDED(m_graph->EnumFilters(&filters)) && filters) {
        IBaseFilter* f = nullptr;
        ULONG fetched = 0;
        while (filters->Next(1, &f, &fetched) == S_OK && fetched == 1) {
            CLSID clsid{};
            // Rendering may bring in filters of other kinds, so a match needs both the class and a
            // direct connection to the mixer. The loop runs on to the end, and the test for
            // m_renderer keeps the first match.
            if (!m_renderer && SUCCEEDED(f->GetClassID(&clsid)) && IsEqualGUID(clsid, CLSID_VideoRenderer) &&
                dshow::AreFiltersConnected(m_mixer, f)) {
                // An extra reference for the member, since the one from the enumerator is released
                // for each filter below.
                f->AddRef();
                m_renderer = f;
            }
            f->Release();
        }
        filters->Release();
    }
    return m_renderer ? S_OK : LogStep(__LINE__, E_FAIL);
}

// The mixer here passes pictures through and offers its output only the type its input took: the
// frame source is connected first, then the mixer's output.
HRESULT CWoxDShowOverlayVideoMode::ConnectPlaybackGraph() {
    if (!m_mixer || !m_source || !m_graph)
        return E_FAIL;
    HRESULT hr = OfferTypeToSource();
    if (FAILED(hr))
        return hr;
    hr = ConnectFrameSource(m_source, m_mixer);
    if (FAILED(hr))
        return hr;
    hr = ConnectMixerToRenderer(true);
    if (FAILED(hr))
        return hr;
    // Comes last, when the source has a complete chain behind it that can answer the new type.
    return OfferPitchAndTypeToSource();
}

HRESULT CWoxDShowOverlayVideoMode::ConnectPreviewGraph() {
    if (!m_mixer || !m_renderer || !m_graph)
        return E_FAIL;
    CMediaType mt;
    // Serves as a check ahead of both paths: parameters that yield no media type stop the build
    // here, even for the Overlay format, where no type is offered.
    HRESULT hr = LogStep(__LINE__, GetMediaType(&mt));
    if (FAILED(hr))
        return hr;
    if (IsEqualGUID(StoredParams().colourFormat, MEDIASUBTYPE_Overlay))
        return ConnectMixerToRenderer(false);
    if (!m_connector)
        return E_FAIL;
    // The mixer's output is linked in the callback, and so after its input.
    return ConnectConnectorTo(m_mixer, [this] { return ConnectMixerToRenderer(false); });
}

HRESULT CWoxDShowOverlayVideoMode::ReleaseParts(int partsMask) {
    VideoModeLockHold hold(ModeLock());
    // The graph is stopped for any part, because pins cannot be disconnected while it runs.
    if (partsMask != 0)
        Stop(0);
    if (partsMask & DSVM_PART_DETACH_WINDOW)
        DetachVideoWindow();
    if ((partsMask & DSVM_PART_DISCONNECT) && m_graph) {
        // Goes from the front of the chain to the back; the renderer follows on its own after 50
        // ms.
        for (IBaseFilter* f : {m_connector, m_source, m_mixer})
            if (f)
                dshow::DisconnectFilterPins(m_graph, f);
        Sleep(50);
        if (m_renderer)
            dshow::DisconnectFilterPins(m_graph, m_renderer);
    }
    // The disconnect bit is masked out because that step is done above, leaving removal and
    // release. The base class then gets the full mask for what it holds.
    for (IBaseFilter** f : {&m_connector, &m_source, &m_mixer, &m_renderer})
        ReleaseFilter(*f, partsMask & (DSVM_PART_REMOVE_FILTERS | DSVM_PART_RELEASE), false);
    return CWoxDShowPlaybackCaptureVideoModeBase::ReleaseParts(partsMask);
}

// ---------------------------------------------------------------------------------------------
// The VMR9 mode

VMR9_SampleFormat SampleFormatOfInterlaceFlags(uint32_t flags) {
    // Bit 0x1 marks interlaced video, 0x2 a single field per sample, 0x4 the even field. So 128
    // gives a progressive frame, 129 interleaved fields with the odd one first, and 7 a single
    // even field.
    if (!(flags & 0x1))
        return VMR9_SampleProgressiveFrame;
    if (flags & 0x2)
        return (flags & 0x4) ? VMR9_SampleFieldSingleEven : VMR9_SampleFieldSingleOdd;
    return (flags & 0x4) ? VMR9_SampleFieldInterleavedEvenFirst : VMR9_SampleFieldInterleavedOddFirst;
}

int CWoxDShowVMR9VideoMode::CapsQueriesForTesting() {
    std::lock_guard<std::mutex> guard(Vmr9Deinterlace().lock);
    return Vmr9Deinterlace().capsQueries;
}

void CWoxDShowVMR9VideoMode::ForgetProcessListsForTesting() {
    {
        // The inner block ends this guard before the next lock is taken, so the two locks are not
        // held together here.
        std::lock_guard<std::mutex> guard(Vmr9Deinterlace().lock);
        Vmr9Deinterlace().modes.clear();
        Vmr9Deinterlace().names.clear();
        Vmr9Deinterlace().capsQueries = 0;
    }
    std::lock_guard<std::mutex> guard(Vmr9Colours().lock);
    Vmr9Colours().probed = false;
    Vmr9Colours().formats.clear();
}

HRESULT CWoxDShowVMR9VideoMode::GetDefaultParams(VideoModeParams* params) {
    return PlaybackDefaults(params, VIDEO_MODE_DSHOW_VMR9);
}

// Describes the video for which the renderer is asked about deinterlacing: full
// standard-definition size, with frequencies as fractions of 10000000. At 25 frames the input
// denominator is 400000 and the output one 200000, that is 25 frames in and 50 pictures out per
// second.
VMR9VideoDesc CWoxDShowVMR9VideoMode::DeinterlaceDescription() const {
    const bool ntsc = GetDefaultVideoStandard() == 1;
    const int rate = RoundToInt(ntsc ? 30000.0 / 1001.0 : 25.0, 1.0);
    VMR9VideoDesc d{};
    d.dwSize = sizeof d;
    d.dwSampleWidth = 720;
    d.dwSampleHeight = ntsc ? 480 : 576;
    // A fixed interlaced format, not the mode's stored flags, so that the renderer lists its
    // methods even while the mode itself is set to progressive.
    d.SampleFormat = SampleFormatOfInterlaceFlags(129);
    // For YUY2 and YV12 the first GUID field is the FOURCC itself. RGB24 has none, so it is
    // described with 0.
    d.dwFourCC =
        IsEqualGUID(StoredParams().colourFormat, MEDIASUBTYPE_RGB24) ? 0 : StoredParams().colourFormat.Data1;
    d.InputSampleFreq.dwNumerator = 10000000;
    d.InputSampleFreq.dwDenominator = 10000000 / rate;
    d.OutputFrameFreq.dwNumerator = 10000000;
    d.OutputFrameFreq.dwDenominator = (10000000 / rate) / 2;
    return d;
}

STDMETHODIMP CWoxDShowVMR9VideoMode::GetInputFilter(IUnknown** filter) {
    return HandOutInputFilter(m_connector, filter);
}

bool CWoxDShowVMR9VideoMode::IsGraphReady() {
    const int kind = StoredParams().OutputKind;
    IBaseFilter* front = kind == VM_OUTPUT_PLAYBACK          ? m_source
                         : kind == VM_OUTPUT_CAPTURE_PREVIEW ? m_connector
                                                             : nullptr;
    return front && m_graph && m_renderer && dshow::AreFiltersConnected(front, m_renderer);
}

// Appends the standard entry and then the renderer's own modes. A mode that holds no parts builds
// a temporary graph for the question and closes it again. The list stays empty, with a success
// code, when the renderer has no modes or no deinterlace interface.
HRESULT CWoxDShowVMR9VideoMode::EnumDeinterlaceModes(std::vector<GUID>* list) {
    if (!list)
        return E_POINTER;
    const bool temporary = !HoldsAnyPart();
    HRESULT hr = S_OK;
    if (temporary) {
        VideoModeParams p;
        GetDefaultParams(&p);
        // Building the graph runs ApplyDeinterlaceMode, which may enter this method again. The
        // nested call finds parts in place, builds nothing and so ends the recursion. On failure
        // the graph has already been closed.
        hr = BuildGraphToAsk(&p);
        if (FAILED(hr))
            return hr;
    }
    if (IVMRDeinterlaceControl9* control =
            QueryOf<IVMRDeinterlaceControl9>(m_renderer, IID_IVMRDeinterlaceControl9)) {
        VMR9VideoDesc desc = DeinterlaceDescription();
        DWORD count = 0;
        hr = control->GetNumberOfDeinterlaceModes(&desc, &count, nullptr);
        if (SUCCEEDED(hr) && count > 0) {
            // The standard entry has to come first: ApplyDeinterlaceMode takes index 1 as the
            // renderer's own first choice.
            list->push_back(DEINTERLACE_VMR9Standard);
            std::vector<GUID> modes(count);
            // The second call fills the list and may change count, so the insertion is limited to
            // the entries allocated.
            hr = control->GetNumberOfDeinterlaceModes(&desc, &count, modes.data());
            if (SUCCEEDED(hr))
                list->insert(list->end(), modes.begin(),
                             modes.begin() + std::min<size_t>(count, modes.size()));
        }
        control->Release();
    }
    if (temporary)
        Close(DSVM_PART_ALL);
    return hr;
}

// Looks at the standard entry, the saved settings and the list already found by this process. It
// does not start an enumeration, so a renderer mode is unknown until one has run.
bool CWoxDShowVMR9VideoMode::IsKnownDeinterlaceMode(const GUID& mode) {
    if (IsEqualGUID(mode, DEINTERLACE_VMR9Standard))
        return true;
    std::vector<tDeinterlaceModeEntry> entries;
    if (Settings().IsSet())
        Settings().EnumDeinterlaceModes(&entries);
    for (const tDeinterlaceModeEntry& e : entries)
        if (IsEqualGUID(e.guid, mode))
            return true;
    // The renderer's own list, as this process found it.
    std::lock_guard<std::mutex> guard(Vmr9Deinterlace().lock);
    for (const GUID& g : Vmr9Deinterlace().modes)
        if (IsEqualGUID(g, mode))
            return true;
    return false;
}

// Flags of 128 go together with GUID_NULL alone. If the stored flags are 128 and no settings
// exist, a record that names the standard mode without flags of its own is refused; it has to
// bring new flags along.
bool CWoxDShowVMR9VideoMode::TakeDeinterlaceMode(VideoModeParams* record) {
    return TakeDeinterlaceModeOf(record, [this, record](uint32_t chosen) {
        return !IsEqualGUID(record->deinterlaceMode, GUID_NULL) && chosen != 128 &&
               IsKnownDeinterlaceMode(record->deinterlaceMode);
    });
}

STDMETHODIMP CWoxDShowVMR9VideoMode::GetCapabilities(VideoModeCaps* caps) {
    return ServeCapabilities(
        caps, 79,
        [] {
            return ProbedColours<CWoxDShowVMR9VideoMode>(Vmr9Colours(),
                                                         {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_YV12});
        },
        [this] { return ProcessDeinterlaceModes(); });
}

STDMETHODIMP CWoxDShowVMR9VideoMode::GetDeinterlaceModeName(const GUID* mode, char* buffer, int size) {
    if (!mode || !buffer)
        return E_POINTER;
    {
        // The lock covers just the lookup, because building a graph below takes the same lock
        // again.
        std::lock_guard<std::mutex> guard(Vmr9Deinterlace().lock);
        const auto known = Vmr9Deinterlace().names.find(Key(*mode));
        if (known != Vmr9Deinterlace().names.end()) {
            CopyName(known->second.c_str(), buffer, size);
            return S_OK;
        }
    }
    const bool temporary = !HoldsAnyPart();
    HRESULT hr = S_OK;
    if (temporary) {
        // Uses the mode's own parameters rather than the defaults, so the question is asked for
        // its stored colour format.
        hr = BuildGraphToAsk(&MutableStoredParams());
        if (FAILED(hr))
            return hr;
    }
    if (IVMRDeinterlaceControl9* control =
            QueryOf<IVMRDeinterlaceControl9>(m_renderer, IID_IVMRDeinterlaceControl9)) {
        VMR9VideoDesc desc = DeinterlaceDescription();
        VMR9DeinterlaceCaps modeCaps{};
        modeCaps.dwSize = sizeof modeCaps;
        GUID asked = *mode;
        hr = control->GetDeinterlaceModeCaps(&asked, &desc, &modeCaps);
        {
            std::lock_guard<std::mutex> guard(Vmr9Deinterlace().lock);
            ++Vmr9Deinterlace().capsQueries;
        }
        control->Release();
        const char* text = nullptr;
        // The standard entry is this program's own GUID, so when the renderer does not answer for
        // it, the name comes from the resources and the call succeeds.
        if (FAILED(hr) && IsEqualGUID(*mode, DEINTERLACE_VMR9Standard)) {
            text = LoadResString(4819);
            hr = S_OK;
        } else if (SUCCEEDED(hr)) {
            static const struct {
                DWORD technology;
                UINT id;
            } kTexts[] = {{0, 4808},    {0x1, 4810},  {0x2, 4812},  {0x4, 4813},
                          {0x10, 4814}, {0x20, 4815}, {0x40, 4816}, {0x80, 4817}};
            // The technology must equal a table entry: 0x2 gives text 4812. A value outside the
            // table leaves text null, so nothing is copied or cached and hr stays the renderer's
            // answer.
            for (const auto& t : kTexts)
                if (DWORD(modeCaps.DeinterlaceTechnology) == t.technology)
                    text = LoadResString(t.id);
        }
        if (text) {
            CopyName(text, buffer, size);
            std::lock_guard<std::mutex> guard(Vmr9Deinterlace().lock);
            // Stored for the whole process, so the next question about this GUID needs no graph.
            Vmr9Deinterlace().names[Key(*mode)] = text;
        }
    }
    if (temporary)
        Close(DSVM_PART_ALL);
    return hr;
}

// Returns the process-wide list, filling it on first need. An empty result is not treated as
// final, so the next call asks again.
std::vector<GUID> CWoxDShowVMR9VideoMode::ProcessDeinterlaceModes() {
    std::vector<GUID> modes;
    {
        std::lock_guard<std::mutex> guard(Vmr9Deinterlace().lock);
        modes = Vmr9Deinterlace().modes;
    }
    if (modes.empty()) {
        // Runs without the lock, since the enumeration can build a graph that comes back to this
        // method on the same thread. Two threads may both enumerate; the later result stays.
        EnumDeinterlaceModes(&modes);
        std::lock_guard<std::mutex> guard(Vmr9Deinterlace().lock);
        Vmr9Deinterlace().modes = modes;
    }
    return modes;
}

void CWoxDShowVMR9VideoMode::ApplyDeinterlaceMode() {
    const std::vector<GUID> modes = ProcessDeinterlaceModes();
    // One entry is just the standard one and none means no answer, so the renderer keeps its own
    // setting.
    if (modes.size() <= 1)
        return;
    GUID chosen = StoredParams().deinterlaceMode;
    // The renderer is given one of its own GUIDs in place of the standard entry, namely the first
    // it listed. With the list standard, A, B it receives A. Other stored modes are passed on
    // unchanged.
    if (IsEqualGUID(chosen, DEINTERLACE_VMR9Standard))
        chosen = modes[1];
    if (IVMRDeinterlaceControl9* control =
            QueryOf<IVMRDeinterlaceControl9>(m_renderer, IID_IVMRDeinterlaceControl9)) {
        // The stream number with all bits set addresses all of the renderer's streams. A refusal
        // is only logged and the build goes on.
        LogStep(__LINE__, control->SetDeinterlaceMode(0xFFFFFFFFu, &chosen));
        control->Release();
    }
}

// Creates and connects a graph without running it, so that its renderer can be questioned. On
// success the caller has to close it; on failure everything is already closed and the caller can
// simply return.
HRESULT CWoxDShowVMR9VideoMode::BuildGraphToAsk(VideoModeParams* params) {
    HRESULT hr = LogStep(__LINE__, Create(params, 0, ModeLock()));
    if (SUCCEEDED(hr))
        hr = LogStep(__LINE__, BuildGraph(0));
    if (FAILED(hr))
        Close(DSVM_PART_ALL);
    return hr;
}

HRESULT CWoxDShowVMR9VideoMode::AddRenderer() {
    ReleaseAndClear(m_renderer);
    return LogStep(__LINE__,
                   dshow::AddFilterByCLSID(m_graph, CLSID_VideoMixingRenderer9, u"Video Mixing Renderer9",
                                           &m_renderer, IID_IBaseFilter, nullptr));
}

HRESULT CWoxDShowVMR9VideoMode::CreatePlaybackFilters() {
    const HRESULT hr = AddRenderer();
    return FAILED(hr) ? hr : AddSourceFilter();
}

HRESULT CWoxDShowVMR9VideoMode::CreatePreviewFilters() {
    const HRESULT hr = AddRenderer();
    return FAILED(hr) ? hr : AddConnector();
}

HRESULT CWoxDShowVMR9VideoMode::ConnectPlaybackGraph() {
    if (!m_renderer || !m_source || !m_graph)
        return E_FAIL;
    // The deinterlace mode and then the media type are set before the pins connect, so that the
    // connection is made with both. Pitch and type follow once more on the finished link.
    ApplyDeinterlaceMode();
    HRESULT hr = OfferTypeToSource();
    if (FAILED(hr))
        return hr;
    hr = ConnectFrameSource(m_source, m_renderer);
    if (FAILED(hr))
        return hr;
    return OfferPitchAndTypeToSource();
}

HRESULT CWoxDShowVMR9VideoMode::ConnectPreviewGraph() {
    if (!m_renderer || !m_connector || !m_graph)
        return E_FAIL;
    ApplyDeinterlaceMode();
    // No further step is passed, as the renderer is the end of this chain.
    return ConnectConnectorTo(m_renderer);
}

// Stops the graph and detaches the window before the filters go. Each filter then passes through
// all the steps the mask names before the next one, with the renderer last.
HRESULT CWoxDShowVMR9VideoMode::ReleaseParts(int partsMask) {
    VideoModeLockHold hold(ModeLock());
    if (partsMask != 0)
        Stop(0);
    if (partsMask & DSVM_PART_DETACH_WINDOW)
        DetachVideoWindow();
    for (IBaseFilter** f : {&m_connector, &m_source, &m_renderer})
        ReleaseFilter(*f, partsMask, false);
    return CWoxDShowPlaybackCaptureVideoModeBase::ReleaseParts(partsMask);
}
