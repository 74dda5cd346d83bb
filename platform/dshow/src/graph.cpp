// The filter graph manager: filters with their names, direct connections, the state of the
// whole graph (downstream filters first) and its event queue.
#include "dshow/CaptureDevices.h"
#include "dshow/graph.h"
#include "dshow/DvbMuxFolder.h"
#include "dshow/AsyncReader.h"
#include "dshow/AvFilters.h"
#include "dshow/Mpeg2Filters.h"
#include "mpeg2data.h"
#include "dshow/VideoRenderer.h"
#include "dshow/streams.h"
#include "win32/handles.h"
#include "win32/synch.h"
#include "win32/timeapi.h"
#include "win32/user.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dshow {
HRESULT CreateFilterMapper(IUnknown* outer, REFIID riid, void** object);
}

namespace {

// The graph's filters as they were when the enumeration began (each with a reference), in the
// order they were added.
class CEnumFilters final : public CUnknown, public IEnumFilters {
public:
    // The pointers come in without references of their own, so the caller must keep the filters
    // alive until this returns.
    explicit CEnumFilters(std::vector<IBaseFilter*> filters, ULONG position = 0)
        : CUnknown("CEnumFilters", nullptr), m_filters(std::move(filters)), m_position(position) {
        for (IBaseFilter* f : m_filters)
            f->AddRef();
    }
    ~CEnumFilters() override {
        for (IBaseFilter* f : m_filters)
            f->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IEnumFilters)
            return GetInterface(static_cast<IEnumFilters*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    // The list is the enumerator's own, so filters added or removed meanwhile do not disturb it
    // and there is no out-of-sync answer as there is for pins.
    STDMETHODIMP Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override {
        if (!filters || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && m_position < m_filters.size()) {
            filters[n] = m_filters[m_position++];
            filters[n++]->AddRef();
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // The position never passes the end: with 3 filters and position 2, Skip(5) moves to 3 and
        // answers S_FALSE.
        const ULONG left = ULONG(m_filters.size()) - m_position;
        m_position += std::min(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        // Goes back to the start of the same list. Filters added since then show only in a new
        // enumeration.
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFilters** clone) override {
        if (!clone)
            return E_POINTER;
        return GetInterface(static_cast<IEnumFilters*>(new CEnumFilters(m_filters, m_position)),
                            reinterpret_cast<void**>(clone));
    }

private:
    std::vector<IBaseFilter*> m_filters;
    ULONG m_position;
};

// One entry of the queue. The parameters are passed through as they came, and the graph neither
// reads nor frees them.
struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
};

// Two locks divide the work: m_lock guards the filters and changes of state, m_eventLock the
// queue, the completion counts and the notify settings. m_eventLock may be taken while m_lock is
// held, but the reverse must not be introduced: filters send events from their own threads while
// the graph waits for those filters.
class CFilterGraph final : public CUnknown,
                           public IGraphBuilder,
                           public IMediaControl,
                           public IMediaEventEx,
                           public IVideoWindow,
                           public IBasicVideo,
                           public IMediaEventSink,
                           public IMediaSeeking {
public:
    CFilterGraph() : CUnknown("CFilterGraph", nullptr) {
        // Manual reset, so waiting on the handle does not use up the signal. It stays set while
        // the queue holds something; GetEvent and ClearEvents reset it.
        m_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~CFilterGraph() override {
        Stop();
        // Removing disconnects each filter's pins too: connected pins hold each other's filters,
        // which would otherwise keep every filter of a chain alive after the graph.
        while (!m_filters.empty())
            RemoveFilter(m_filters.front().filter);
        // Closed after the filters are gone, because a filter still in the graph can call Notify,
        // which sets this event.
        if (m_event)
            CloseHandle(m_event);
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IGraphBuilder || riid == IID_IFilterGraph)
            return GetInterface(static_cast<IGraphBuilder*>(this), object);
        if (riid == IID_IMediaControl)
            return GetInterface(static_cast<IMediaControl*>(this), object);
        if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx)
            return GetInterface(static_cast<IMediaEventEx*>(this), object);
        // The window and picture interfaces are the graph's while a renderer in it has them.
        if (riid == IID_IVideoWindow || riid == IID_IBasicVideo) {
            // Only a probe, released at once. The graph hands out its own interface, and its
            // methods look the renderer up again at each call.
            IUnknown* found = FindRendererInterface(riid);
            if (!found) {
                *object = nullptr;
                return E_NOINTERFACE;
            }
            found->Release();
            if (riid == IID_IVideoWindow)
                return GetInterface(static_cast<IVideoWindow*>(this), object);
            return GetInterface(static_cast<IBasicVideo*>(this), object);
        }
        if (riid == IID_IMediaEventSink)
            return GetInterface(static_cast<IMediaEventSink*>(this), object);
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), object);
        // The mapper is a separate object, so what comes back is not another face of the graph:
        // querying it does not lead back here.
        if (riid == IID_IFilterMapper || riid == IID_IFilterMapper2)
            return dshow::CreateFilterMapper(nullptr, riid, object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    // IFilterGraph
    STDMETHODIMP AddFilter(IBaseFilter* filter, LPCWSTR name) override {
        if (!filter)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Compared by pointer. A second entry for the same filter would make RemoveFilter undo
        // only half of it.
        if (Find(filter) != m_filters.end())
            return E_INVALIDARG; // already in this graph
        std::wstring wanted;
        if (name)
            for (const WCHAR* p = name; *p; ++p)
                wanted.push_back(static_cast<wchar_t>(*p));
        HRESULT result = S_OK;
        // Names stay unique so that FindFilterByName has one answer. Adding "Tee" three times
        // gives "Tee", "Tee 1" and "Tee 2", the last two with VFW_S_DUPLICATE_NAME; the first
        // filter without a name becomes "Filter 1" with plain S_OK.
        if (wanted.empty() || NameTaken(wanted)) {
            // Unnamed filters, and names already there, get a number of their own.
            const std::wstring base = wanted.empty() ? L"Filter" : wanted;
            for (int n = 1;; ++n) {
                std::wstring candidate = base + L" " + std::to_wstring(n);
                if (!NameTaken(candidate)) {
                    if (!wanted.empty())
                        result = VFW_S_DUPLICATE_NAME;
                    wanted = candidate;
                    break;
                }
            }
        }
        // JoinFilterGraph wants a zero-terminated WCHAR string, which the wide string may not be
        // in element type.
        std::vector<WCHAR> wide(wanted.begin(), wanted.end());
        wide.push_back(0);
        // Joined before it is listed: a filter that refuses leaves the graph as it was, with no
        // reference to give back.
        HRESULT hr = filter->JoinFilterGraph(this, wide.data());
        if (FAILED(hr))
            return hr;
        // The graph's own reference, dropped in RemoveFilter. The caller keeps its own and
        // releases it separately.
        filter->AddRef();
        m_filters.push_back({filter, wanted});
        if (m_state != State_Stopped) {
            // A filter added to a running graph follows it.
            if (m_state == State_Running)
                filter->Run(0);
            else
                filter->Pause();
        }
        return result;
    }

    STDMETHODIMP RemoveFilter(IBaseFilter* filter) override {
        if (!filter)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto it = Find(filter);
        if (it == m_filters.end())
            return VFW_E_NOT_FOUND;
        // Stopped first, so that its pins are no longer streaming when the connections are taken
        // apart.
        filter->Stop();
        // Its connections go with it, both ends.
        IEnumPins* pins = nullptr;
        if (SUCCEEDED(filter->EnumPins(&pins)) && pins) {
            IPin* pin = nullptr;
            ULONG fetched = 0;
            while (pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
                IPin* other = nullptr;
                if (SUCCEEDED(pin->ConnectedTo(&other)) && other) {
                    // Disconnect on a pin clears that pin's side only, so the peer is told as
                    // well. The peer goes first, while this pin can still name it.
                    other->Disconnect();
                    other->Release();
                }
                pin->Disconnect();
                pin->Release();
            }
            pins->Release();
        }
        // The filter keeps its graph pointer without a reference, so it has to forget it before
        // the graph lets go.
        filter->JoinFilterGraph(nullptr, nullptr);
        m_filters.erase(it);
        // This may be the last reference, so the filter must not be touched afterwards.
        filter->Release();
        return S_OK;
    }

    STDMETHODIMP EnumFilters(IEnumFilters** filters) override {
        if (!filters)
            return E_POINTER;
        std::vector<IBaseFilter*> list;
        {
            // Held until the enumerator has taken its references. The list holds bare pointers,
            // and a filter removed in between could be destroyed.
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            for (const Entry& e : m_filters)
                list.push_back(e.filter);
            *filters = nullptr;
            return GetInterface(static_cast<IEnumFilters*>(new CEnumFilters(std::move(list))),
                                reinterpret_cast<void**>(filters));
        }
    }

    STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter** filter) override {
        if (!name || !filter)
            return E_POINTER;
        *filter = nullptr;
        std::wstring wanted;
        for (const WCHAR* p = name; *p; ++p)
            wanted.push_back(static_cast<wchar_t>(*p));
        // The match is exact, and the caller has to release the filter it gets.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (auto& f : m_filters)
            if (f.name == wanted) {
                f.filter->AddRef();
                *filter = f.filter;
                return S_OK;
            }
        return VFW_E_NOT_FOUND;
    }

    STDMETHODIMP ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override {
        if (!out || !in)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Both pins must belong to filters listed here, since a connection to an outside filter
        // would escape the ordering in ChangeState and the clean-up in RemoveFilter.
        if (!InGraph(out) || !InGraph(in))
            return VFW_E_NOT_IN_GRAPH;
        // Formats are agreed on only while nothing streams.
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        PIN_DIRECTION dir;
        if (FAILED(out->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
            return VFW_E_INVALID_DIRECTION;
        // The output pin leads: it settles the type and involves the input itself. A null type
        // leaves the choice to the pins.
        return out->Connect(in, mt);
    }

    STDMETHODIMP Reconnect(IPin*) override { return E_NOTIMPL; }

    STDMETHODIMP Disconnect(IPin* pin) override {
        if (!pin)
            return E_POINTER;
        // Clears this end only; the caller has to disconnect the other pin too.
        return pin->Disconnect();
    }

    STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }

    // IGraphBuilder: a direct connection with any agreed type, else one through the system's
    // video decoder when the output carries compressed video.
    STDMETHODIMP Connect(IPin* out, IPin* in) override {
        // Tried without a given type, so the pins may agree on whatever both accept.
        HRESULT hr = ConnectDirect(out, in, nullptr);
        // These failures come from the request itself and a decoder would not cure them. What
        // remains is a disagreement about types, where going through a decoder can help.
        if (SUCCEEDED(hr) || hr == E_POINTER || hr == VFW_E_NOT_IN_GRAPH || hr == VFW_E_NOT_STOPPED ||
            hr == VFW_E_ALREADY_CONNECTED || hr == VFW_E_INVALID_DIRECTION)
            return hr;
        return ConnectThroughDecoder(out, in, hr);
    }
    // The output connected to the registered filter of highest merit that takes one of its
    // types (directly or through the system's decoder), and that filter's outputs rendered in
    // turn; VFW_E_CANNOT_RENDER when nothing takes it.
    STDMETHODIMP Render(IPin* out) override {
        if (!out)
            return E_POINTER;
        // Held through the whole search. RenderPin calls AddFilter, Connect and RemoveFilter,
        // which take the lock again, so it has to be a recursive one.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!InGraph(out))
            return VFW_E_NOT_IN_GRAPH;
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        PIN_DIRECTION dir;
        if (FAILED(out->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
            return VFW_E_INVALID_DIRECTION;
        IPin* other = nullptr;
        // ConnectedTo hands out a reference even though only the fact of a connection matters
        // here.
        if (SUCCEEDED(out->ConnectedTo(&other)) && other) {
            other->Release();
            return VFW_E_ALREADY_CONNECTED;
        }
        return RenderPin(out, 0);
    }
    STDMETHODIMP RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** filter) override {
        if (filter)
            *filter = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP Abort() override { return S_OK; } // nothing runs in the background to abort
    STDMETHODIMP ShouldOperationContinue() override { return S_OK; }

    // IMediaControl
    STDMETHODIMP Run() override {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_state == State_Running)
            return S_OK;
        // Leftovers of an earlier run go before the start, or a waiting EC_COMPLETE would be taken
        // for the end of this one.
        ClearEvents();
        if (m_state == State_Stopped) {
            // All filters are paused before the first one runs, so the ones downstream are ready
            // when data begins to flow. If this fails, ChangeState has already stopped the graph.
            HRESULT hr = ChangeState(State_Paused);
            if (FAILED(hr))
                return hr;
        }
        return ChangeState(State_Running);
    }
    STDMETHODIMP Pause() override {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return ChangeState(State_Paused);
    }
    STDMETHODIMP Stop() override {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return ChangeState(State_Stopped);
    }
    // The graph's state once every filter has reached it, waiting up to the time-out;
    // VFW_S_STATE_INTERMEDIATE while one is still on its way.
    STDMETHODIMP GetState(LONG milliseconds, OAFilterState* state) override {
        if (!state)
            return E_POINTER;
        // The difference of two tick counts stays right when the counter wraps: from 0xFFFFFFF0 to
        // 0x10 is 0x20, or 32 ms.
        const DWORD start = GetTickCount();
        for (;;) {
            bool intermediate = false;
            HRESULT failure = S_OK;
            {
                // Taken anew for each round and free during the sleep, so another thread can
                // change the state while this one waits.
                std::lock_guard<std::recursive_mutex> guard(m_lock);
                *state = m_state;
                for (auto& e : m_filters) {
                    FILTER_STATE fs;
                    // Asked with no waiting time, since the graph lock is held during the call.
                    // The waiting is done by the loop outside the lock.
                    const HRESULT hr = e.filter->GetState(0, &fs);
                    if (hr == VFW_S_STATE_INTERMEDIATE)
                        intermediate = true;
                    else if (FAILED(hr))
                        failure = hr;
                }
            }
            if (FAILED(failure))
                return failure;
            if (!intermediate)
                return S_OK;
            // Zero makes one round and answers at once; a negative time waits without limit.
            if (milliseconds >= 0 && static_cast<LONG>(GetTickCount() - start) >= milliseconds)
                return VFW_S_STATE_INTERMEDIATE;
            Sleep(1);
        }
    }
    STDMETHODIMP StopWhenReady() override { return Stop(); }

    // IMediaEvent
    STDMETHODIMP GetEventHandle(OAEVENT* event) override {
        // The handle remains the graph's, which closes it in its destructor, so the caller must
        // only wait on it.
        if (!event)
            return E_POINTER;
        *event = reinterpret_cast<OAEVENT>(m_event);
        return S_OK;
    }
    STDMETHODIMP GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds) override {
        if (!code || !param1 || !param2)
            return E_POINTER;
        // Waits without the event lock, as Notify needs that lock to add the event being waited
        // for.
        if (WaitForSingleObject(m_event, milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds)) !=
            WAIT_OBJECT_0)
            return E_ABORT;
        std::lock_guard<std::mutex> guard(m_eventLock);
        // Two callers can be woken by the same signal and the other one may have taken the last
        // event.
        if (m_events.empty())
            return E_ABORT;
        const Event e = m_events.front();
        m_events.pop_front();
        // Reset under the lock that Notify holds while it adds and signals. Otherwise an event
        // arriving between the test and the reset would sit in the queue unsignalled.
        if (m_events.empty())
            ResetEvent(m_event);
        *code = e.code;
        *param1 = e.param1;
        *param2 = e.param2;
        return S_OK;
    }
    // Watches the m_completed flag and takes nothing from the queue, so the EC_COMPLETE event is
    // still there for GetEvent afterwards.
    STDMETHODIMP WaitForCompletion(LONG milliseconds, LONG* code) override {
        if (!code)
            return E_POINTER;
        *code = 0;
        const DWORD start = GetTickCount();
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(m_eventLock);
                // Looked at before the state, so a graph that finished and was then stopped still
                // reports its completion.
                if (m_completed) {
                    *code = EC_COMPLETE;
                    return S_OK;
                }
            }
            if (m_state != State_Running)
                return VFW_E_WRONG_STATE;
            // INFINITE becomes -1 here, which the wait below takes as no limit.
            LONG left = INFINITE;
            if (milliseconds >= 0) {
                const LONG spent = static_cast<LONG>(GetTickCount() - start);
                if (spent >= milliseconds)
                    return E_ABORT;
                left = milliseconds - spent;
            }
            std::unique_lock<std::mutex> guard(m_eventLock);
            // Waits in slices of at most 10 ms, because stopping the graph does not signal
            // m_completion and a completion may come just before the wait begins. With 25 ms
            // allowed and 18 spent, the slice is the 7 ms that are left.
            m_completion.wait_for(guard, std::chrono::milliseconds(left < 0 ? 10 : std::min<LONG>(left, 10)));
        }
    }
    STDMETHODIMP CancelDefaultHandling(LONG code) override {
        std::lock_guard<std::mutex> guard(m_eventLock);
        // Notify looks up EC_COMPLETE alone in this set. While it is there, every renderer's
        // EC_COMPLETE is queued uncounted and m_completed is not set, so WaitForCompletion does
        // not report the end.
        m_cancelled.insert(code);
        return S_OK;
    }
    STDMETHODIMP RestoreDefaultHandling(LONG code) override {
        std::lock_guard<std::mutex> guard(m_eventLock);
        m_cancelled.erase(code);
        return S_OK;
    }
    STDMETHODIMP FreeEventParams(LONG, LONG_PTR, LONG_PTR) override {
        return S_OK; // no event of this graph carries memory
    }

    // IMediaEventEx
    STDMETHODIMP SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) override {
        HWND hwnd = reinterpret_cast<HWND>(window);
        // A null window is accepted and turns the messages off.
        if (hwnd && !IsWindow(hwnd))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_eventLock);
        m_notifyWindow = hwnd;
        m_notifyMessage = static_cast<UINT>(message);
        m_notifyInstance = instance;
        // Events already waiting are told of at once.
        if (hwnd && !m_events.empty() && !(m_notifyFlags & AM_MEDIAEVENT_NONOTIFY))
            PostMessageA(hwnd, m_notifyMessage, 0, m_notifyInstance);
        return S_OK;
    }
    STDMETHODIMP SetNotifyFlags(LONG flags) override {
        // AM_MEDIAEVENT_NONOTIFY is the one flag accepted; any other bit refuses the call and
        // leaves the flags as they were.
        if (flags & ~AM_MEDIAEVENT_NONOTIFY)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_eventLock);
        // The flag silences the window messages only. Events are still queued and the event handle
        // is still set.
        m_notifyFlags = flags;
        return S_OK;
    }
    STDMETHODIMP GetNotifyFlags(LONG* flags) override {
        if (!flags)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_eventLock);
        *flags = m_notifyFlags;
        return S_OK;
    }

    // IMediaEventSink: EC_COMPLETE is passed on once every renderer has sent it.
    STDMETHODIMP Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override {
        // Must not take m_lock: filters call this from streaming threads, and a thread stopping
        // the graph holds m_lock while it waits for them.
        std::lock_guard<std::mutex> guard(m_eventLock);
        if (code == EC_COMPLETE && !m_cancelled.count(EC_COMPLETE)) {
            // With two renderers the first EC_COMPLETE makes the count 1 and is swallowed; the
            // second makes it 2 and goes on to the queue. With no renderers counted, the first one
            // passes.
            if (++m_completeCount < m_renderers)
                return S_OK;
            m_completed = true;
            m_completion.notify_all();
        }
        m_events.push_back({code, param1, param2});
        // Set while the lock is held, so that the signal and the content of the queue agree.
        SetEvent(m_event);
        if (m_notifyWindow && !(m_notifyFlags & AM_MEDIAEVENT_NONOTIFY))
            PostMessageA(m_notifyWindow, m_notifyMessage, 0, m_notifyInstance);
        return S_OK;
    }

    // IVideoWindow and IBasicVideo: the renderer's that has them.
#define GRAPH_FORWARD(Interface, iid, call)                                                                    \
    Interface* r = static_cast<Interface*>(FindRendererInterface(iid));                                        \
    if (!r)                                                                                                    \
        return E_NOINTERFACE;                                                                                  \
    const HRESULT hr = r->call;                                                                                \
    r->Release();                                                                                              \
    return hr
// The pointer was obtained for the same iid that is named here, so the cast in the macro only
// restores its real type; the interface and the iid must always be changed together. The renderer
// is looked up for each call and its reference held just that long, so it can be exchanged between
// calls.
#define VW(call) GRAPH_FORWARD(IVideoWindow, IID_IVideoWindow, call)
#define BV(call) GRAPH_FORWARD(IBasicVideo, IID_IBasicVideo, call)
    STDMETHODIMP put_WindowStyle(LONG v) override { VW(put_WindowStyle(v)); }
    STDMETHODIMP get_WindowStyle(LONG* v) override { VW(get_WindowStyle(v)); }
    STDMETHODIMP put_Visible(LONG v) override { VW(put_Visible(v)); }
    STDMETHODIMP get_Visible(LONG* v) override { VW(get_Visible(v)); }
    STDMETHODIMP put_Left(LONG v) override { VW(put_Left(v)); }
    STDMETHODIMP get_Left(LONG* v) override { VW(get_Left(v)); }
    STDMETHODIMP put_Width(LONG v) override { VW(put_Width(v)); }
    STDMETHODIMP get_Width(LONG* v) override { VW(get_Width(v)); }
    STDMETHODIMP put_Top(LONG v) override { VW(put_Top(v)); }
    STDMETHODIMP get_Top(LONG* v) override { VW(get_Top(v)); }
    STDMETHODIMP put_Height(LONG v) override { VW(put_Height(v)); }
    STDMETHODIMP get_Height(LONG* v) override { VW(get_Height(v)); }
    STDMETHODIMP put_Owner(OAHWND v) override { VW(put_Owner(v)); }
    STDMETHODIMP get_Owner(OAHWND* v) override { VW(get_Owner(v)); }
    STDMETHODIMP put_MessageDrain(OAHWND v) override { VW(put_MessageDrain(v)); }
    STDMETHODIMP get_MessageDrain(OAHWND* v) override { VW(get_MessageDrain(v)); }
    STDMETHODIMP SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override { VW(SetWindowPosition(l, t, w, h)); }
    STDMETHODIMP GetWindowPosition(LONG* l, LONG* t, LONG* w, LONG* h) override {
        VW(GetWindowPosition(l, t, w, h));
    }
    STDMETHODIMP HideCursor(LONG v) override { VW(HideCursor(v)); }
    STDMETHODIMP IsCursorHidden(LONG* v) override { VW(IsCursorHidden(v)); }
    STDMETHODIMP get_AvgTimePerFrame(REFTIME* v) override { BV(get_AvgTimePerFrame(v)); }
    STDMETHODIMP get_VideoWidth(LONG* v) override { BV(get_VideoWidth(v)); }
    STDMETHODIMP get_VideoHeight(LONG* v) override { BV(get_VideoHeight(v)); }
    STDMETHODIMP GetVideoSize(LONG* w, LONG* h) override { BV(GetVideoSize(w, h)); }
    STDMETHODIMP SetSourcePosition(LONG l, LONG t, LONG w, LONG h) override { BV(SetSourcePosition(l, t, w, h)); }
    STDMETHODIMP GetSourcePosition(LONG* l, LONG* t, LONG* w, LONG* h) override {
        BV(GetSourcePosition(l, t, w, h));
    }
    STDMETHODIMP SetDefaultSourcePosition() override { BV(SetDefaultSourcePosition()); }
    STDMETHODIMP IsUsingDefaultSource() override { BV(IsUsingDefaultSource()); }
    STDMETHODIMP SetDestinationPosition(LONG l, LONG t, LONG w, LONG h) override {
        BV(SetDestinationPosition(l, t, w, h));
    }
    STDMETHODIMP GetDestinationPosition(LONG* l, LONG* t, LONG* w, LONG* h) override {
        BV(GetDestinationPosition(l, t, w, h));
    }
    STDMETHODIMP SetDefaultDestinationPosition() override { BV(SetDefaultDestinationPosition()); }
    STDMETHODIMP IsUsingDefaultDestination() override { BV(IsUsingDefaultDestination()); }
#undef VW
#undef BV
#undef GRAPH_FORWARD

    // IMediaSeeking: answered by the renderer (a filter feeding nobody) that seeks.
#define GRAPH_SEEK(call)                                                                                       \
    IMediaSeeking* s = RendererSeeking();                                                                      \
    if (!s)                                                                                                    \
        return E_NOTIMPL;                                                                                      \
    const HRESULT hr = s->call;                                                                                \
    s->Release();                                                                                              \
    return hr
    // Each call goes to the first filter, in the order added, that feeds nobody and offers
    // IMediaSeeking. The graph keeps no seeking state: the time format, the rate and the positions
    // live in that filter, and other renderers are not told.
    STDMETHODIMP GetCapabilities(DWORD* c) override { GRAPH_SEEK(GetCapabilities(c)); }
    STDMETHODIMP CheckCapabilities(DWORD* c) override { GRAPH_SEEK(CheckCapabilities(c)); }
    STDMETHODIMP IsFormatSupported(const GUID* f) override { GRAPH_SEEK(IsFormatSupported(f)); }
    STDMETHODIMP QueryPreferredFormat(GUID* f) override { GRAPH_SEEK(QueryPreferredFormat(f)); }
    STDMETHODIMP GetTimeFormat(GUID* f) override { GRAPH_SEEK(GetTimeFormat(f)); }
    STDMETHODIMP IsUsingTimeFormat(const GUID* f) override { GRAPH_SEEK(IsUsingTimeFormat(f)); }
    STDMETHODIMP SetTimeFormat(const GUID* f) override { GRAPH_SEEK(SetTimeFormat(f)); }
    STDMETHODIMP GetDuration(LONGLONG* d) override { GRAPH_SEEK(GetDuration(d)); }
    STDMETHODIMP GetStopPosition(LONGLONG* p) override { GRAPH_SEEK(GetStopPosition(p)); }
    STDMETHODIMP GetCurrentPosition(LONGLONG* p) override { GRAPH_SEEK(GetCurrentPosition(p)); }
    STDMETHODIMP ConvertTimeFormat(LONGLONG* t, const GUID* tf, LONGLONG v, const GUID* vf) override {
        GRAPH_SEEK(ConvertTimeFormat(t, tf, v, vf));
    }
    STDMETHODIMP SetPositions(LONGLONG* c, DWORD cf, LONGLONG* p, DWORD pf) override {
        GRAPH_SEEK(SetPositions(c, cf, p, pf));
    }
    STDMETHODIMP GetPositions(LONGLONG* c, LONGLONG* p) override { GRAPH_SEEK(GetPositions(c, p)); }
    STDMETHODIMP GetAvailable(LONGLONG* e, LONGLONG* l) override { GRAPH_SEEK(GetAvailable(e, l)); }
    STDMETHODIMP SetRate(double r) override { GRAPH_SEEK(SetRate(r)); }
    STDMETHODIMP GetRate(double* r) override { GRAPH_SEEK(GetRate(r)); }
    STDMETHODIMP GetPreroll(LONGLONG* p) override { GRAPH_SEEK(GetPreroll(p)); }
#undef GRAPH_SEEK

private:
    // One filter of the graph, holding the reference taken in AddFilter, under a name no other
    // entry has.
    struct Entry {
        IBaseFilter* filter;
        std::wstring name;
    };

    // The interface from the first filter of the graph that answers it, with a reference.
    IUnknown* FindRendererInterface(REFIID riid) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Goes by the order in which filters were added and asks every filter, not just renderers.
        // The pointer is the one written for riid, so the callers cast it straight to that
        // interface.
        for (auto& e : m_filters) {
            IUnknown* found = nullptr;
            if (SUCCEEDED(e.filter->QueryInterface(riid, reinterpret_cast<void**>(&found))) && found)
                return found;
        }
        return nullptr;
    }

    IMediaSeeking* RendererSeeking() {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (auto& e : m_filters) {
            // A filter with nothing connected to its outputs passes this test as well, so it can
            // be the one that answers.
            if (!Downstream(e.filter).empty())
                continue;
            IMediaSeeking* s = nullptr;
            if (SUCCEEDED(e.filter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&s))) && s)
                return s;
        }
        return nullptr;
    }

    // Registered filters taking the pin's types, highest merit first: by subtype, then by major
    // type alone (a compressed type reaches a picture filter through the decoder).
    std::vector<std::pair<CLSID, std::u16string>> RenderCandidates(IPin* out) {
        // Major type and subtype pairs, in the order the pin prefers them.
        std::vector<std::pair<GUID, GUID>> types;
        IEnumMediaTypes* e = nullptr;
        if (SUCCEEDED(out->EnumMediaTypes(&e)) && e) {
            AM_MEDIA_TYPE* mt = nullptr;
            ULONG fetched = 0;
            while (e->Next(1, &mt, &fetched) == S_OK && fetched == 1) {
                types.emplace_back(mt->majortype, mt->subtype);
                DeleteMediaType(mt);
            }
            e->Release();
        }
        // The exact pairs are asked for first, then the major types with any subtype. For two
        // video types this makes four queries, the last two equal; the repeat adds nothing because
        // found filters are listed once.
        std::vector<std::pair<GUID, GUID>> queries = types;
        for (const auto& t : types)
            queries.emplace_back(t.first, GUID_NULL);
        std::vector<std::pair<CLSID, std::u16string>> found;
        IFilterMapper* mapper = nullptr;
        if (FAILED(dshow::CreateFilterMapper(nullptr, IID_IFilterMapper, reinterpret_cast<void**>(&mapper))) ||
            !mapper)
            return found;
        for (const auto& q : queries) {
            IEnumRegFilters* list = nullptr;
            // Starting one above MERIT_DO_NOT_USE leaves out the filters that are not meant to be
            // picked automatically. The TRUE asks for filters with an input; their outputs are
            // left open.
            if (FAILED(mapper->EnumMatchingFilters(&list, MERIT_DO_NOT_USE + 1, TRUE, q.first, q.second, FALSE,
                                                   FALSE, GUID_NULL, GUID_NULL)) ||
                !list)
                continue;
            REGFILTER* reg = nullptr;
            ULONG fetched = 0;
            while (list->Next(1, &reg, &fetched) == S_OK && fetched == 1) {
                // A filter keeps the place of its first match, so one matching the subtype stays
                // ahead of those matching the major type alone.
                const bool seen = std::any_of(found.begin(), found.end(),
                                              [&](const auto& f) { return f.first == reg->Clsid; });
                // The class and the name are copied because the record is freed right after.
                if (!seen)
                    found.emplace_back(reg->Clsid, reg->Name ? std::u16string(reg->Name) : std::u16string());
                CoTaskMemFree(reg);
            }
            list->Release();
        }
        mapper->Release();
        return found;
    }

    HRESULT RenderPin(IPin* out, int depth) {
        // Depths 0 to 4 are tried, so a chain grows by at most five rendering steps. Without the
        // limit, filters that accept each other's output could be added without end.
        if (depth > 4)
            return VFW_E_CANNOT_RENDER;
        for (const auto& candidate : RenderCandidates(out)) {
            IBaseFilter* filter = nullptr;
            if (FAILED(CoCreateInstance(candidate.first, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                        reinterpret_cast<void**>(&filter))) ||
                !filter)
                continue;
            // A name already taken is no failure here: VFW_S_DUPLICATE_NAME is a success code, so
            // a second filter of the same kind gets in under a numbered name.
            if (FAILED(AddFilter(filter, candidate.second.c_str()))) {
                filter->Release();
                continue;
            }
            // Starts as a failure so that the first free input is tried. Further inputs are tried
            // only while it remains one.
            HRESULT hr = VFW_E_CANNOT_CONNECT;
            std::vector<IPin*> outputs;
            IEnumPins* pins = nullptr;
            if (SUCCEEDED(filter->EnumPins(&pins)) && pins) {
                IPin* pin = nullptr;
                ULONG fetched = 0;
                while (pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
                    PIN_DIRECTION d;
                    IPin* peer = nullptr;
                    // ConnectedTo succeeds with a peer only on a connected pin; whatever it
                    // returned is released below.
                    const bool free = !(SUCCEEDED(pin->ConnectedTo(&peer)) && peer);
                    if (peer)
                        peer->Release();
                    if (SUCCEEDED(pin->QueryDirection(&d)) && free) {
                        if (d == PINDIR_INPUT && FAILED(hr))
                            hr = Connect(out, pin);
                        else if (d == PINDIR_OUTPUT) {
                            // A reference of the list's own, since the one from the enumerator is
                            // released at the end of each turn.
                            pin->AddRef();
                            outputs.push_back(pin);
                        }
                    }
                    pin->Release();
                }
                pins->Release();
            }
            // The outputs are rendered after the enumeration is over and only if the input was
            // connected. Their results are not looked at: a filter that took the pin counts as
            // success even when one of its outputs finds no taker.
            if (SUCCEEDED(hr))
                for (IPin* o : outputs)
                    RenderPin(o, depth + 1);
            for (IPin* o : outputs)
                o->Release();
            if (SUCCEEDED(hr)) {
                // Drops the reference from the creation; the graph's own keeps the filter.
                filter->Release();
                return S_OK;
            }
            // Takes the filter out with any connections it has, so the next candidate starts with
            // a free output pin.
            RemoveFilter(filter);
            filter->Release();
        }
        return VFW_E_CANNOT_RENDER;
    }

    // Puts a decoder between the two pins. Any failure answers with the error of the direct
    // attempt, which tells the caller why the pins did not fit, and takes the decoder out again.
    HRESULT ConnectThroughDecoder(IPin* out, IPin* in, HRESULT direct) {
        IBaseFilter* decoder = nullptr;
        if (FAILED(CoCreateInstance(dshow::CLSID_SystemVideoDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&decoder))) ||
            !decoder)
            return direct;
        if (FAILED(AddFilter(decoder, u"Video Decoder"))) {
            decoder->Release();
            return direct;
        }
        IPin* decIn = nullptr;
        IPin* decOut = nullptr;
        decoder->FindPin(u"In", &decIn);
        decoder->FindPin(u"Out", &decOut);
        // ConnectDirect and not Connect, which would come back here on failure and add decoder
        // after decoder.
        HRESULT hr = decIn && decOut ? ConnectDirect(out, decIn, nullptr) : E_FAIL;
        if (SUCCEEDED(hr)) {
            // The first half already holds at this point, so when the second fails both ends of
            // the first are undone and the output pin is free for another attempt.
            hr = ConnectDirect(decOut, in, nullptr);
            if (FAILED(hr))
                out->Disconnect(), decIn->Disconnect();
        }
        if (decIn)
            decIn->Release();
        if (decOut)
            decOut->Release();
        if (FAILED(hr))
            RemoveFilter(decoder);
        // The reference from the creation; when the connection was made, the graph's own reference
        // remains.
        decoder->Release();
        return SUCCEEDED(hr) ? S_OK : direct;
    }

    std::vector<Entry>::iterator Find(IBaseFilter* filter) {
        return std::find_if(m_filters.begin(), m_filters.end(),
                            [&](const Entry& e) { return e.filter == filter; });
    }
    bool NameTaken(const std::wstring& name) const {
        return std::any_of(m_filters.begin(), m_filters.end(),
                           [&](const Entry& e) { return e.name == name; });
    }
    bool InGraph(IPin* pin) {
        PIN_INFO info{};
        // The pin information carries a reference to the filter, given back once the filter has
        // been looked up.
        if (FAILED(pin->QueryPinInfo(&info)) || !info.pFilter)
            return false;
        const bool found = Find(info.pFilter) != m_filters.end();
        info.pFilter->Release();
        return found;
    }

    // The filters a filter's connected outputs feed.
    std::vector<IBaseFilter*> Downstream(IBaseFilter* filter) {
        // The pointers returned hold no references, so they are for use under m_lock while the
        // connections stand. A filter fed by two outputs appears twice.
        std::vector<IBaseFilter*> out;
        IEnumPins* pins = nullptr;
        if (FAILED(filter->EnumPins(&pins)) || !pins)
            return out;
        IPin* pin = nullptr;
        ULONG fetched = 0;
        while (pins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
            PIN_DIRECTION dir;
            IPin* other = nullptr;
            // The peer is asked for only on output pins, so the walk goes downstream only.
            if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT &&
                SUCCEEDED(pin->ConnectedTo(&other)) && other) {
                PIN_INFO info{};
                if (SUCCEEDED(other->QueryPinInfo(&info)) && info.pFilter) {
                    // Listed before the release: the connection still holds the filter, so the
                    // bare pointer remains usable.
                    out.push_back(info.pFilter);
                    info.pFilter->Release();
                }
                other->Release();
            }
            pin->Release();
        }
        pins->Release();
        return out;
    }

    // Renderers (filters feeding nobody) first, then the filters upstream of them, so that no
    // filter delivers to one that is not ready yet.
    std::vector<IBaseFilter*> DownstreamFirst() {
        std::vector<IBaseFilter*> order;
        std::set<IBaseFilter*> done;
        // Filters whose downstream side is being walked. Meeting one again means a loop in the
        // connections, and the walk turns back instead of recursing for ever.
        std::set<IBaseFilter*> visiting;
        // A filter is added to the order after all it feeds. Source, decoder and renderer added in
        // that order are visited from the source down and come out as renderer, decoder, source.
        // The lambda is passed to itself because it cannot name itself.
        auto visit = [&](auto&& self, IBaseFilter* f) -> void {
            if (done.count(f) || visiting.count(f))
                return;
            visiting.insert(f);
            for (IBaseFilter* d : Downstream(f))
                if (Find(d) != m_filters.end())
                    self(self, d);
            visiting.erase(f);
            done.insert(f);
            order.push_back(f);
        };
        for (auto& e : m_filters)
            visit(visit, e.filter);
        return order;
    }

    // Moves every filter to the target state; the callers hold m_lock. Starting up is all or
    // nothing, while stopping goes on past failures.
    HRESULT ChangeState(FILTER_STATE target) {
        if (target == m_state)
            return S_OK;
        std::vector<IBaseFilter*> order = DownstreamFirst();
        if (target == State_Running) {
            // The renderers are counted before the event lock is taken: walking the pins takes
            // the filters' locks, and a streaming thread holding those sends its events.
            int renderers = 0;
            for (IBaseFilter* f : order)
                if (Downstream(f).empty())
                    ++renderers;
            // The counts are set before any filter runs, because a renderer with nothing to show
            // may send EC_COMPLETE as soon as it starts.
            std::lock_guard<std::mutex> guard(m_eventLock);
            m_renderers = renderers;
            m_completeCount = 0;
            m_completed = false;
        }
        HRESULT result = S_OK;
        for (IBaseFilter* f : order) {
            HRESULT hr = target == State_Running  ? f->Run(0)
                         : target == State_Paused ? f->Pause()
                                                  : f->Stop();
            if (FAILED(hr)) {
                // When stopping, the loop goes on and the last failure is the one reported.
                result = hr;
                if (target != State_Stopped)
                    break;
            }
        }
        if (FAILED(result) && target != State_Stopped) {
            // A graph that cannot run is left stopped, every filter with it.
            for (IBaseFilter* f : order)
                f->Stop();
            m_state = State_Stopped;
            return result;
        }
        // Reached after a stop even if a filter failed, so the graph counts as stopped while the
        // failure is still returned.
        m_state = target;
        return result;
    }

    void ClearEvents() {
        std::lock_guard<std::mutex> guard(m_eventLock);
        // The queue and the signal are cleared under one lock so that they stay in step. The
        // completion flag is left to ChangeState.
        m_events.clear();
        ResetEvent(m_event);
    }

    // Recursive because public methods call one another with it held: Render adds and removes
    // filters, and Connect comes back through ConnectDirect.
    std::recursive_mutex m_lock;
    std::vector<Entry> m_filters;
    // The last state the whole graph was taken to. It changes after the filters have, so during a
    // change it still shows the old one.
    FILTER_STATE m_state = State_Stopped;
    HANDLE m_event = nullptr;
    std::mutex m_eventLock;
    std::condition_variable m_completion;
    std::deque<Event> m_events;
    std::set<LONG> m_cancelled;
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    LONG_PTR m_notifyInstance = 0;
    LONG m_notifyFlags = 0;
    // Filters feeding nobody, counted at each change to running. A renderer connected or removed
    // later does not alter it until the next one.
    int m_renderers = 0;
    int m_completeCount = 0;
    // Stays set after the graph stops and is cleared by the next change to running.
    bool m_completed = false;
};

// Returns the graph without a reference; the class factory takes the first one when it queries for
// the interface asked for.
CUnknown* MakeGraph(IUnknown*, const void*, HRESULT*) {
    return new CFilterGraph;
}

} // namespace

namespace dshow {
CUnknown* MakeFilterMapper();
CUnknown* MakeCaptureGraphBuilder(IUnknown* outer, const void* context, HRESULT* result);
} // namespace dshow

namespace {

// Gives the mapper's maker, which takes no arguments, the signature a class entry needs.
CUnknown* MakeMapper(IUnknown*, const void*, HRESULT*) {
    return dshow::MakeFilterMapper();
}

} // namespace

namespace dshow {

HRESULT RegisterGraphClasses() {
    // Static, so that threads calling at the same time register the classes once: the second waits
    // and then finds the work done.
    static std::mutex lock;
    static bool done = false;
    std::lock_guard<std::mutex> guard(lock);
    // S_FALSE still counts as success, so callers may ask again without harm.
    if (done)
        return S_FALSE;
    // Several class ids may share one maker, as the two mappers and the two capture graph builders
    // do. The third value is the context handed to the maker, with which a general maker learns
    // what kind of filter to build.
    const ClassObjectEntry entries[] = {{&CLSID_FilterGraph, &MakeGraph},
                                        {&CLSID_FilterMapper, &MakeMapper},
                                        {&CLSID_FilterMapper2, &MakeMapper},
                                        {&CLSID_AsyncReader, AsyncReaderMaker()},
                                        {&CLSID_AviSplitter, &MakeAvSplitter, AviSplitterKindRecord()},
                                        {&CLSID_SystemVideoDecoder, &MakeAvVideoDecoder, SystemVideoDecoderKindRecord()},
                                        {&CLSID_VideoRenderer, &MakeVideoRenderer},
                                        {&CLSID_VideoMixingRenderer9, &MakeVideoMixingRenderer9},
                                        {&CLSID_OverlayMixer, &MakeOverlayMixer},
                                        {&CLSID_CaptureGraphBuilder, &MakeCaptureGraphBuilder},
                                        {&CLSID_CaptureGraphBuilder2, &MakeCaptureGraphBuilder},
                                        {&CLSID_MPEG2Demultiplexer, &MakeMpeg2Demultiplexer},
                                        {&CLSID_Mpeg2SectionsAndTables, &MakeSectionsFilter}};
    const HRESULT hr = RegisterClassObjects(entries, sizeof entries / sizeof entries[0]);
    if (FAILED(hr))
        return hr;
    // Set only when all entries are registered, so a call that failed above can be repeated.
    done = true;
    // The renderers are found through the mapper by the types they take.
    RegisterRendererFilters();
    // The digital tuning classes.
    if (FAILED(RegisterBdaClasses()))
        return E_FAIL;
    // The device enumerator and the capture helpers.
    return RegisterCaptureClasses();
}

} // namespace dshow
