// The capture code's graph and pin utilities.
#include "dshow/DirectShowUtilities.h"
#include "devenum.h"
#include "dshow/DvFilters.h"
#include "win32/mmsystem.h"
#include "win32/strings.h"

#include <cstring>
#include <vector>

namespace dshow {

namespace {

// The one class id that IsAviReaderClass compares against.
DEFINE_GUID(CLSID_AviReaderModule, 0xB9C7DA5C, 0x0ADE, 0x459A, 0x87, 0xFB, 0x61, 0x43, 0x8A, 0x8F, 0x67,
            0x26);

// Every pin in the filter's order, each with a reference, until f answers false.
template <typename F> bool EachPin(IBaseFilter* filter, F&& f) {
    // The return value says whether the pins could be enumerated, not whether f found anything. It
    // is true for a filter without pins and after an early stop, so callers get their result
    // through the variables f captures.
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)) || !pins)
        return false;
    IPin* pin = nullptr;
    bool more = true;
    // Anything but S_OK ends the walk: the end of the list, but also an enumerator that is out of
    // date because the filter's pins changed meanwhile.
    while (more && pins->Next(1, &pin, nullptr) == S_OK) {
        // f only borrows the pin, as the reference is dropped right after the call. A lambda that
        // wants to keep the pin must AddRef it, as the Find functions below do.
        more = f(pin);
        pin->Release();
    }
    pins->Release();
    return true;
}

PIN_DIRECTION Direction(IPin* pin) {
    // A pin that fails to report its direction counts as an input.
    PIN_DIRECTION d = PINDIR_INPUT;
    pin->QueryDirection(&d);
    return d;
}

// Whether a preferred type of the pin satisfies the test (only the first with firstOnly).
template <typename T> bool AnyType(IPin* pin, bool firstOnly, T&& test) {
    // A null pin, or one that gives no enumerator, answers false just like a pin whose types all
    // fail the test.
    IEnumMediaTypes* types = nullptr;
    if (!pin || FAILED(pin->EnumMediaTypes(&types)) || !types)
        return false;
    bool found = false;
    AM_MEDIA_TYPE* mt = nullptr;
    while (!found && types->Next(1, &mt, nullptr) == S_OK) {
        found = test(*mt);
        // Frees the format block together with the structure, so test must not keep pointers into
        // the type it was given.
        DeleteMediaType(mt);
        // With firstOnly the second type is not looked at, even when the first one failed the
        // test.
        if (firstOnly)
            break;
    }
    types->Release();
    return found;
}

// Ends each pin search: the reference in found moves to *out, or is released when the caller
// passed no out and only wants to know whether the pin exists. The result is 0 for found and 1 for
// not found, in which case *out becomes null.
int Hand(IPin* found, IPin** out) {
    if (out)
        *out = found;
    else if (found)
        found->Release();
    return found ? 0 : 1;
}

} // namespace

// The caller frees the result with delete[]. Null text gives an empty string, so a null result
// means that the allocation failed.
WCHAR* AnsiToWide(const char* text) {
    if (!text)
        text = "";
    // The length -1 makes the count include the terminator: "ab" gives 3. A failed conversion
    // gives 0, and the single element allocated then holds just the terminator written below.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    auto* out = new (std::nothrow) WCHAR[static_cast<size_t>(n > 0 ? n : 1)];
    if (!out)
        return nullptr;
    out[0] = 0;
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out, n);
    return out;
}

// Mirror of AnsiToWide with the same rules: null text becomes an empty string, null is returned
// only when memory runs out, and the caller frees with delete[]. Characters the ANSI code page
// lacks are replaced, so a round trip can lose text.
char* WideToAnsi(LPCWSTR text) {
    static const WCHAR empty[1] = {0};
    if (!text)
        text = empty;
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    auto* out = new (std::nothrow) char[static_cast<size_t>(n > 0 ? n : 1)];
    if (!out)
        return nullptr;
    out[0] = 0;
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text, -1, out, n, nullptr, nullptr);
    return out;
}

// Returns 1 on success and 0 otherwise, which is not the HRESULT convention. The copy comes from
// the COM task allocator, so whoever receives it frees it with CoTaskMemFree and not with
// delete[]. Null text leaves *out untouched, while a failed allocation sets it to null.
int CoTaskStrDup(char** out, const char* text) {
    if (!out || !text)
        return 0;
    // One more for the terminator, which the memcpy below copies along with the text.
    const size_t n = std::strlen(text) + 1;
    *out = static_cast<char*>(CoTaskMemAlloc(n));
    if (!*out)
        return 0;
    std::memcpy(*out, text, n);
    return 1;
}

bool IsAviReaderClass(CLSID clsid) {
    return clsid == CLSID_AviReaderModule;
}

HRESULT DumpGraph(IGraphBuilder* graph, const char*, const char*) {
    return graph ? 0 : E_POINTER;
}

// A pin without IKsPropertySet gives 1, which SUCCEEDED accepts although *category was not
// written. A caller must compare with 0 or preset *category before reading it.
HRESULT GetPinCategory(IPin* pin, GUID* category) {
    if (!pin || !category)
        return E_POINTER;
    IKsPropertySet* ks = nullptr;
    if (FAILED(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks))) || !ks)
        return 1;
    // Read into a local first, so that a failed Get leaves the caller's category as it was.
    GUID value = GUID_NULL;
    DWORD returned = 0;
    const HRESULT hr =
        ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &value, sizeof value, &returned);
    if (SUCCEEDED(hr))
        *category = value;
    ks->Release();
    return hr;
}

// Looks through all the preferred types and answers 1 or 0, not an HRESULT.
int PinOffersSubtype(IPin* pin, REFGUID subtype) {
    return AnyType(pin, false, [&](const AM_MEDIA_TYPE& mt) { return mt.subtype == subtype; }) ? 1 : 0;
}

int PinOffersMajorAndFormat(IPin* pin, REFGUID major, REFGUID format) {
    // A null id is refused at once; otherwise it would match types whose own field was left at
    // GUID_NULL. Both ids must match within the same media type.
    if (major == GUID_NULL || format == GUID_NULL)
        return 0;
    return AnyType(pin, false,
                   [&](const AM_MEDIA_TYPE& mt) { return mt.majortype == major && mt.formattype == format; })
               ? 1
               : 0;
}

// Answers S_OK or E_FAIL, so unlike PinOffersSubtype the result has to be tested with SUCCEEDED:
// E_FAIL is not zero and would read as true.
HRESULT PinOffersDV(IPin* pin) {
    if (!pin)
        return E_FAIL;
    auto dv = [](const AM_MEDIA_TYPE& mt) {
        const GUID& s = mt.subtype;
        // Subtypes built from a FOURCC share everything after Data1. That fixed tail is checked
        // first, and Data1, which carries the code itself, is then compared as a whole number, so
        // a code that differs just in letter case does not match.
        const bool fourccBase = s.Data2 == 0 && s.Data3 == 0x10 && s.Data4[0] == 0x80 && s.Data4[1] == 0 &&
                                s.Data4[2] == 0 && s.Data4[3] == 0xAA && s.Data4[4] == 0 &&
                                s.Data4[5] == 0x38 && s.Data4[6] == 0x9B && s.Data4[7] == 0x71;
        return fourccBase && (s.Data1 == 0x6C737664 || s.Data1 == 0x64737664 || s.Data1 == 0x64687664);
    };
    return AnyType(pin, false, dv) ? S_OK : E_FAIL;
}

// Fills in what the connection tells and leaves the rest alone. The result is 0 even for an
// unconnected pin or a format that is not video, so callers have to preset the outputs to
// recognise a missing value. Of size only right and bottom are written.
HRESULT GetConnectedVideoFormat(IPin* pin, RECT* size, double* frameRate, double* aspect, DWORD* interlace,
                                BITMAPINFOHEADER* header) {
    if (!pin || !size)
        return E_POINTER;
    AM_MEDIA_TYPE mt{};
    if (FAILED(pin->ConnectionMediaType(&mt)))
        return 0;
    const BITMAPINFOHEADER* bih = nullptr;
    REFERENCE_TIME perFrame = 0;
    // The MPEG-1 block begins with a VIDEOINFOHEADER and the MPEG-2 block with a VIDEOINFOHEADER2,
    // so reading that common start serves both formats of each pair.
    const bool first = mt.formattype == FORMAT_MPEGVideo || mt.formattype == FORMAT_VideoInfo;
    const bool second = mt.formattype == FORMAT_VideoInfo2 || mt.formattype == FORMAT_MPEG2Video;
    // A format block too short for its layout is read as no format at all.
    if (first && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        bih = &vih->bmiHeader;
        perFrame = vih->AvgTimePerFrame;
    } else if (second && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        bih = &vih->bmiHeader;
        perFrame = vih->AvgTimePerFrame;
        // A zero denominator leaves *aspect unchanged. This is the shape of the whole picture, not
        // of a pixel: 16 and 9 give about 1.78.
        if (aspect && vih->dwPictAspectRatioY)
            *aspect = static_cast<double>(vih->dwPictAspectRatioX) / vih->dwPictAspectRatioY;
        if (interlace)
            *interlace = vih->dwInterlaceFlags;
    }
    if (bih) {
        // The frame time is in units of 100 ns: 400000 gives 10000000 / 400000 = 25 frames a
        // second. Zero means unknown and leaves *frameRate unchanged.
        if (frameRate && perFrame > 0)
            *frameRate = 10000000.0 / static_cast<double>(perFrame);
        size->right = bih->biWidth;
        // The sign is kept, so a top-down bitmap gives a negative bottom.
        size->bottom = bih->biHeight;
        if (header)
            std::memcpy(header, bih, sizeof(BITMAPINFOHEADER));
    }
    // bih points into the format block, so the block may be freed only after the last copy out of
    // it.
    FreeMediaType(mt);
    return 0;
}

// Takes the first output in pin order, connected or not. With a null pin argument the call merely
// tests for one: 0 means it exists, 1 that it does not, E_FAIL that there was no filter.
int FindOutputPin(IBaseFilter* filter, IPin** pin) {
    if (!filter)
        return E_FAIL;
    IPin* found = nullptr;
    EachPin(filter, [&](IPin* p) {
        if (Direction(p) != PINDIR_OUTPUT)
            return true;
        (found = p)->AddRef();
        return false;
    });
    return Hand(found, pin);
}

int FindPinByName(IBaseFilter* filter, IPin** pin, LPCWSTR name) {
    if (!filter || !name)
        return E_FAIL;
    IPin* found = nullptr;
    EachPin(filter, [&](IPin* p) {
        PIN_INFO info{};
        // A pin that cannot describe itself is passed over, and the search goes on.
        if (FAILED(p->QueryPinInfo(&info)))
            return true;
        // QueryPinInfo hands out a counted reference to the owning filter. Without this release
        // each pin looked at would leak one.
        if (info.pFilter)
            info.pFilter->Release();
        // Compares whole names, case included. This is the pin's name, not the id that
        // ConnectNamedPinToFilter searches by.
        std::u16string a(info.achName), b(name);
        if (a != b)
            return true;
        (found = p)->AddRef();
        return false;
    });
    return Hand(found, pin);
}

// Checks no direction, so an input can be found as well as an output. Just the first preferred
// type of each pin counts: a pin that lists video first and audio second is not an audio pin here.
int FindPinByMajorType(IBaseFilter* filter, REFGUID major, IPin** pin) {
    // This returns before *pin is written, so callers start with a null pointer and test it as
    // well as the result.
    if (!filter)
        return 1;
    IPin* found = nullptr;
    EachPin(filter, [&](IPin* p) {
        if (!AnyType(p, true, [&](const AM_MEDIA_TYPE& mt) { return mt.majortype == major; }))
            return true;
        (found = p)->AddRef();
        return false;
    });
    return Hand(found, pin);
}

int FindAudioPin(IBaseFilter* filter, IPin** pin) {
    return FindPinByMajorType(filter, MEDIATYPE_Audio, pin);
}

// Like FindPinByMajorType but restricted to outputs and, with unconnectedOnly, to those still
// free. The result is 0 with a referenced pin, 1 when nothing fits, or E_FAIL without a filter.
int FindOutputPinByMajorType(IBaseFilter* filter, REFGUID major, IPin** pin, BOOL unconnectedOnly) {
    if (!filter)
        return E_FAIL;
    IPin* found = nullptr;
    EachPin(filter, [&](IPin* p) {
        // The two plain checks come first, so that media types are enumerated only for pins that
        // could still qualify.
        if (Direction(p) != PINDIR_OUTPUT || (unconnectedOnly && IsPinConnected(p)) ||
            !AnyType(p, true, [&](const AM_MEDIA_TYPE& mt) { return mt.majortype == major; }))
            return true;
        (found = p)->AddRef();
        return false;
    });
    return Hand(found, pin);
}

int FindAudioOutputPin(IBaseFilter* filter, IPin** pin, BOOL unconnectedOnly) {
    return FindOutputPinByMajorType(filter, MEDIATYPE_Audio, pin, unconnectedOnly);
}

// Disconnecting through the graph or the pin breaks one end only, so both ends are taken down in
// turn. With a null graph the pins are called directly.
HRESULT DisconnectPinPair(IGraphBuilder* graph, IPin* pin) {
    if (!pin)
        return E_POINTER;
    IPin* peer = nullptr;
    HRESULT hr = pin->ConnectedTo(&peer);
    // A call that succeeds without giving a peer is turned into a failure, so callers need not
    // tell the two cases apart.
    if (FAILED(hr) || !peer)
        return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
    hr = graph ? graph->Disconnect(peer) : peer->Disconnect();
    // The pin's own end is left alone when the peer refuses, and that failure is returned.
    if (SUCCEEDED(hr))
        hr = graph ? graph->Disconnect(pin) : pin->Disconnect();
    peer->Release();
    return hr;
}

HRESULT RemoveAllFilters(IGraphBuilder* graph) {
    if (!graph)
        return E_POINTER;
    for (;;) {
        // Removing a filter puts an open enumerator out of date, so each round opens a new one and
        // takes the first filter left.
        IEnumFilters* filters = nullptr;
        if (FAILED(graph->EnumFilters(&filters)) || !filters)
            break;
        IBaseFilter* f = nullptr;
        const bool any = filters->Next(1, &f, nullptr) == S_OK;
        filters->Release();
        if (!any)
            break;
        const HRESULT hr = RemoveFilterFromGraph(graph, f);
        f->Release();
        // A filter that cannot be removed would come first again in the next round, so going on
        // would loop without end. The result is 0 even then; callers cannot learn from it whether
        // filters remain.
        if (FAILED(hr))
            break;
    }
    return 0;
}

HRESULT RemoveUnconnectedFilters(IGraphBuilder* graph, int* removed) {
    if (!graph)
        return E_POINTER;
    if (removed)
        *removed = 0;
    // Each removal ends the inner loop and starts over with a new enumerator, since the old one is
    // out of date. The loop ends because each further round needs a filter to have been removed in
    // the one before.
    for (bool again = true; again;) {
        again = false;
        IEnumFilters* filters = nullptr;
        if (FAILED(graph->EnumFilters(&filters)) || !filters)
            break;
        IBaseFilter* f = nullptr;
        while (!again && filters->Next(1, &f, nullptr) == S_OK) {
            // Stays false for a filter that has no pins or does not enumerate them, so such a
            // filter is removed too.
            bool connected = false;
            EachPin(f, [&](IPin* p) {
                connected = IsPinConnected(p);
                return !connected;
            });
            // A filter that refuses to go is passed over and the walk continues, unlike in
            // RemoveAllFilters, which stops there.
            if (!connected && SUCCEEDED(RemoveFilterFromGraph(graph, f))) {
                if (removed)
                    ++*removed;
                again = true;
            }
            f->Release();
        }
        filters->Release();
    }
    return 0;
}

// Adds to the counters without clearing them, so callers start them at zero: one input and two
// outputs turn 0, 0 into 1, 2. Either counter may be null.
HRESULT CountPins(IBaseFilter* filter, int* inputs, int* outputs) {
    if (!filter)
        return E_POINTER;
    EachPin(filter, [&](IPin* p) {
        int* counter = Direction(p) == PINDIR_INPUT ? inputs : outputs;
        if (counter)
            ++*counter;
        return true;
    });
    return 0;
}

// Same adding rule as CountPins, but a pin counts only while it is connected.
HRESULT CountConnectedPins(IBaseFilter* filter, int* inputs, int* outputs) {
    if (!filter)
        return E_POINTER;
    EachPin(filter, [&](IPin* p) {
        int* counter = Direction(p) == PINDIR_INPUT ? inputs : outputs;
        if (counter && IsPinConnected(p))
            ++*counter;
        return true;
    });
    return 0;
}

HRESULT SetGraphSyncSource(IGraphBuilder* graph, IBaseFilter* filter) {
    if (!graph || !filter)
        return E_POINTER;
    IReferenceClock* clock = nullptr;
    IMediaFilter* media = nullptr;
    // Remains the result when the filter offers no clock or the graph no IMediaFilter.
    HRESULT hr = E_POINTER;
    if (SUCCEEDED(filter->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock))) && clock &&
        SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&media))) && media)
        hr = media->SetSyncSource(clock);
    // The graph takes its own reference to its clock, so the one from QueryInterface is given back
    // whether or not the call succeeded.
    if (clock)
        clock->Release();
    if (media)
        media->Release();
    return hr;
}

namespace {

// Shared by SetFileSinkName and LoadFileSource: gets the file interface from the filter, converts
// the path from the ANSI code page and runs call on both. A filter without the interface gives
// E_FAIL.
template <typename Iface, typename Call>
HRESULT WithPathInterface(IBaseFilter* filter, const char* path, REFIID iid, Call&& call) {
    if (!filter || !path)
        return E_POINTER;
    Iface* iface = nullptr;
    if (FAILED(filter->QueryInterface(iid, reinterpret_cast<void**>(&iface))) || !iface)
        return E_FAIL;
    WCHAR* wide = AnsiToWide(path);
    const HRESULT hr = wide ? call(iface, wide) : E_FAIL;
    // The wide path lives just for the duration of the call. Deleting null is allowed, which
    // covers a failed conversion.
    delete[] wide;
    iface->Release();
    return hr;
}

// Connects out to the downstream filter's first free input.
HRESULT ConnectOutputTo(IGraphBuilder* graph, IPin* out, IBaseFilter* downstream, BOOL direct,
                        AM_MEDIA_TYPE* mt) {
    IPin* in = nullptr;
    // Having no free input gives 1, not a failure code, so callers should compare the result with
    // 0 instead of using SUCCEEDED.
    if (FindInputPin(downstream, &in, TRUE) != 0 || !in)
        return 1;
    HRESULT hr;
    if (direct) {
        // Joins exactly these two pins; the null type leaves the choice of format to them.
        // Connect, in the other branch, may add filters in between to make the formats meet.
        hr = graph->ConnectDirect(out, in, nullptr);
        if (SUCCEEDED(hr) && mt) {
            // The old format block is freed before it is overwritten, so *mt must come in zeroed
            // or holding a valid type. It is updated only after a direct connection.
            FreeMediaType(*mt);
            in->ConnectionMediaType(mt);
        }
    } else {
        hr = graph->Connect(out, in);
    }
    in->Release();
    return hr;
}

// The result carries the reference QueryPinInfo took, which the caller releases. Null means
// unconnected, or a peer that could not describe itself, since info starts out zeroed.
IBaseFilter* PeerFilter(IPin* pin) {
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer)) || !peer)
        return nullptr;
    PIN_INFO info{};
    peer->QueryPinInfo(&info);
    peer->Release();
    return info.pFilter;
}

} // namespace

HRESULT SetFileSinkName(IBaseFilter* filter, const char* path) {
    // The null media type leaves the stream type to the filter.
    return WithPathInterface<IFileSinkFilter>(
        filter, path, IID_IFileSinkFilter,
        [](IFileSinkFilter* f, LPCWSTR w) { return f->SetFileName(w, nullptr); });
}

HRESULT LoadFileSource(IBaseFilter* filter, const char* path) {
    return WithPathInterface<IFileSourceFilter>(
        filter, path, IID_IFileSourceFilter,
        [](IFileSourceFilter* f, LPCWSTR w) { return f->Load(w, nullptr); });
}

// The result is 1 for a missing argument or when upstream has no pin of this type, and otherwise
// that of ConnectOutputTo. The pin is chosen by its first preferred type, whether or not it is
// already connected.
HRESULT ConnectPinOfTypeToFilter(IGraphBuilder* graph, IBaseFilter* upstream, REFGUID major,
                                 IBaseFilter* downstream, BOOL direct, AM_MEDIA_TYPE* out) {
    if (!graph || !upstream || !downstream)
        return 1;
    IPin* pin = nullptr;
    if (FindPinByMajorType(upstream, major, &pin) != 0 || !pin)
        return 1;
    const HRESULT hr = ConnectOutputTo(graph, pin, downstream, direct, out);
    pin->Release();
    return hr;
}

HRESULT ConnectNamedPinToFilter(IGraphBuilder* graph, IBaseFilter* upstream, LPCWSTR pinId,
                                IBaseFilter* downstream, BOOL direct, AM_MEDIA_TYPE* out) {
    if (!graph || !upstream || !downstream)
        return 1;
    IPin* pin = nullptr;
    // FindPin goes by the pin's id, as QueryId reports it, which need not equal the name that
    // FindPinByName compares.
    const HRESULT found = upstream->FindPin(pinId, &pin);
    if (FAILED(found) || !pin)
        return FAILED(found) ? found : 1;
    const HRESULT hr = ConnectOutputTo(graph, pin, downstream, direct, out);
    pin->Release();
    return hr;
}

// Works with RemoveDownstream to clear a branch from its far end. For A to B to C, called on A's
// output, it reaches B, has C removed first, then cuts the link between A and B and removes B. A
// itself stays.
void RemoveDownstreamOfPin(IGraphBuilder* graph, IPin* pin) {
    if (!graph || !pin)
        return;
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer)) || !peer)
        return;
    PIN_INFO info{};
    // The peer must be an input. Called on an input pin, the function would otherwise find an
    // output here and remove the filters feeding it.
    if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.dir == PINDIR_INPUT && info.pFilter) {
        RemoveDownstream(graph, info.pFilter);
        graph->Disconnect(peer);
        graph->Disconnect(pin);
        graph->RemoveFilter(info.pFilter);
    }
    // This reference keeps the filter alive through its removal from the graph, so it is released
    // last.
    if (info.pFilter)
        info.pFilter->Release();
    peer->Release();
}

void RemoveDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    if (!graph || !filter)
        return;
    EachPin(filter, [&](IPin* p) {
        PIN_INFO info{};
        // One unreadable pin stops the walk, and the branches behind later pins stay in place.
        if (FAILED(p->QueryPinInfo(&info)))
            return false;
        // Can be released at once, because the caller still holds the filter.
        if (info.pFilter)
            info.pFilter->Release();
        if (info.dir == PINDIR_OUTPUT)
            RemoveDownstreamOfPin(graph, p);
        return true;
    });
}

// Removes a chain from its end towards its source. For source, decoder and renderer, called on the
// renderer, it removes the renderer and then the decoder; the source has no connected input and
// stays in the graph.
HRESULT RemoveFilterAndUpstream(IGraphBuilder* graph, IBaseFilter* filter) {
    if (!graph || !filter)
        return E_POINTER;
    int inputs = 0, outputs = 0;
    // Outputs count here whether connected or not, and the check comes before any change, so a
    // refused filter keeps its connections.
    CountPins(filter, &inputs, &outputs);
    // Splitters and demultiplexers stop the walk.
    if (outputs > 1)
        return E_INVALIDARG;
    // Holds the filters found upstream, each with the reference from QueryPinInfo. They are walked
    // only after this filter's pins have been enumerated, and released one by one as that is done.
    std::vector<IBaseFilter*> upstream;
    bool removed = false;
    const bool walked = EachPin(filter, [&](IPin* p) {
        if (Direction(p) != PINDIR_INPUT)
            return true;
        IPin* peer = nullptr;
        if (FAILED(p->ConnectedTo(&peer)) || !peer)
            return true;
        PIN_INFO info{};
        peer->QueryPinInfo(&info);
        // Both ends are disconnected, as in DisconnectPinPair, but the walk goes on if either call
        // fails.
        graph->Disconnect(peer);
        graph->Disconnect(p);
        peer->Release();
        if (info.pFilter)
            upstream.push_back(info.pFilter);
        removed = true;
        return true;
    });
    if (!walked)
        return E_FAIL;
    // A source (no connected input) stays.
    if (removed)
        graph->RemoveFilter(filter);
    // The recursive result is ignored: a splitter further up stops that branch, and this call
    // still returns 0.
    for (IBaseFilter* f : upstream) {
        RemoveFilterAndUpstream(graph, f);
        f->Release();
    }
    return 0;
}

// A terminal filter has a connected input and no connected output. The result is 0 when both
// another one and one of keptClass exist, 1 when there is no other, and E_INVALIDARG when there is
// another but none of keptClass.
HRESULT FindOtherTerminalFilter(IGraphBuilder* graph, IBaseFilter** out, REFCLSID keptClass) {
    if (!graph)
        return E_POINTER;
    if (out)
        *out = nullptr;
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters)) || !filters)
        return E_FAIL;
    bool keptFound = false;
    IBaseFilter* other = nullptr;
    IBaseFilter* f = nullptr;
    while (filters->Next(1, &f, nullptr) == S_OK) {
        int inputs = 0, outputs = 0;
        CountConnectedPins(f, &inputs, &outputs);
        if (inputs > 0 && outputs == 0) {
            CLSID clsid = GUID_NULL;
            f->GetClassID(&clsid);
            if (clsid == keptClass) {
                keptFound = true;
            } else {
                // The last one in graph order wins.
                if (other)
                    other->Release();
                (other = f)->AddRef();
            }
        }
        f->Release();
    }
    filters->Release();
    // Filled even when the result is E_INVALIDARG, so the caller has to release *out whatever is
    // returned.
    if (out)
        *out = other;
    else if (other)
        other->Release();
    if (!other)
        return 1;
    return keptFound ? 0 : E_INVALIDARG;
}

HRESULT RemoveOtherRendererChain(IGraphBuilder* graph, REFCLSID keptClass) {
    IBaseFilter* other = nullptr;
    const HRESULT hr = FindOtherTerminalFilter(graph, &other, keptClass);
    HRESULT result = hr;
    // Nothing is removed unless the terminal filter of keptClass exists too; otherwise the graph
    // could lose its only renderer.
    if (hr == 0 && other)
        result = RemoveFilterAndUpstream(graph, other);
    if (other)
        other->Release();
    return result;
}

// Looks for the first filter in graph order whose class is one of the four and that has a
// connected output. Finding none still returns 0, so callers check found or out. Slots that are
// not needed are passed as GUID_NULL.
HRESULT FindFilterByClassWithConnectedOutput(IGraphBuilder* graph, CLSID a, CLSID b, CLSID c, CLSID d,
                                             IBaseFilter** out, bool* found) {
    if (found)
        *found = false;
    if (out)
        *out = nullptr;
    if (!graph)
        return E_POINTER;
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters)) || !filters)
        return E_FAIL;
    const CLSID wanted[] = {a, b, c, d};
    IBaseFilter* f = nullptr;
    bool done = false;
    while (!done && filters->Next(1, &f, nullptr) == S_OK) {
        // Starts as GUID_NULL, which no slot matches, so a filter that fails to give its class is
        // passed over.
        CLSID clsid = GUID_NULL;
        f->GetClassID(&clsid);
        bool ofClass = false;
        for (const CLSID& w : wanted)
            ofClass = ofClass || (w != GUID_NULL && w == clsid);
        if (ofClass) {
            EachPin(f, [&](IPin* p) {
                if (Direction(p) == PINDIR_OUTPUT && IsPinConnected(p))
                    done = true;
                return !done;
            });
            if (done) {
                if (found)
                    *found = true;
                if (out)
                    (*out = f)->AddRef();
            }
        }
        f->Release();
    }
    filters->Release();
    return 0;
}

// Puts a new filter between the first filter of beforeClass with a connected output and the filter
// feeding it. With A feeding B and B as the target, the link is cut and A to new and new to B are
// connected instead.
HRESULT InsertFilterBefore(IGraphBuilder* graph, const char* moduleFile, REFCLSID newClass,
                           REFCLSID beforeClass, AM_MEDIA_TYPE* mt, LPCWSTR name, IBaseFilter** out) {
    if (!graph || !out)
        return E_POINTER;
    *out = nullptr;
    IBaseFilter* before = nullptr;
    bool found = false;
    FindFilterByClassWithConnectedOutput(graph, beforeClass, GUID_NULL, GUID_NULL, GUID_NULL, &before,
                                         &found);
    // Checked before the new filter is created, so a graph without the target stays unchanged.
    if (!found || !before)
        return E_FAIL;
    HRESULT hr = moduleFile
                     ? AddFilterFromModule(graph, moduleFile, newClass, out, name, IID_IBaseFilter, nullptr)
                     : AddFilterByCLSID(graph, newClass, name, out, IID_IBaseFilter, nullptr);
    if (FAILED(hr) || !*out) {
        before->Release();
        return FAILED(hr) ? hr : E_FAIL;
    }
    IPin* in = nullptr;
    FindInputPin(before, &in, FALSE);
    IBaseFilter* upstream = in ? PeerFilter(in) : nullptr;
    // Without an upstream filter the new one stays in the graph unconnected.
    if (upstream) {
        // An input takes one connection, so the old link has to go before the new filter can be
        // connected to it.
        hr = DisconnectPinPair(graph, in);
        if (SUCCEEDED(hr))
            hr = ConnectFilters(graph, upstream, *out, mt, TRUE);
        if (SUCCEEDED(hr))
            hr = ConnectFilters(graph, *out, before, mt, TRUE);
        upstream->Release();
    }
    if (in)
        in->Release();
    before->Release();
    return hr;
}

// Returns the seeking interface of the first pin connected with PCM audio. The caller releases
// *out and, if it passed mt, frees the type stored there.
HRESULT FindPcmSeekingPin(IGraphBuilder* graph, IMediaSeeking** out, AM_MEDIA_TYPE* mt) {
    if (!graph || !out)
        return E_POINTER;
    *out = nullptr;
    IEnumFilters* filters = nullptr;
    if (FAILED(graph->EnumFilters(&filters)) || !filters)
        return E_FAIL;
    IBaseFilter* f = nullptr;
    while (!*out && filters->Next(1, &f, nullptr) == S_OK) {
        EachPin(f, [&](IPin* p) {
            IMediaSeeking* seeking = nullptr;
            if (FAILED(p->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))) || !seeking)
                return true;
            AM_MEDIA_TYPE type{};
            // The format kind, the pointer and the length are checked in this order before the tag
            // is read, as a shorter block would not hold a whole WAVEFORMATEX.
            if (SUCCEEDED(p->ConnectionMediaType(&type)) && type.formattype == FORMAT_WaveFormatEx &&
                type.pbFormat && type.cbFormat >= sizeof(WAVEFORMATEX) &&
                reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->wFormatTag == WAVE_FORMAT_PCM) {
                *out = seeking;
                // The format block moves to the caller with this plain copy, so the type is freed
                // here only when nobody takes it.
                if (mt)
                    *mt = type;
                else
                    FreeMediaType(type);
                return false;
            }
            // Also reached when the pin is not connected; type was zeroed, so there is then
            // nothing to free.
            FreeMediaType(type);
            seeking->Release();
            return true;
        });
        f->Release();
    }
    filters->Release();
    return *out ? S_OK : E_FAIL;
}

HRESULT GetSeekingAndDuration(IGraphBuilder* graph, IMediaControl** control, IMediaSeeking** seeking,
                              LONGLONG* frames, LONGLONG* duration, GUID finalFormat) {
    if (!graph)
        return E_POINTER;
    // Without control this stays the result if no seeking interface is wanted or offered. With
    // control, that lookup's result is returned instead.
    HRESULT result = E_FAIL;
    if (control) {
        result = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control));
        if (FAILED(result))
            return result;
    }
    IMediaSeeking* s = nullptr;
    if (!seeking || FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&s))) || !s)
        return result;
    *seeking = s;
    // The first failure of the four calls; a graph that cannot count frames reports no duration.
    HRESULT hr = s->SetTimeFormat(&TIME_FORMAT_FRAME);
    // GetDuration answers in the format set last, so each length is read right after its own
    // SetTimeFormat. In media time, ten seconds read as 100000000.
    if (SUCCEEDED(hr) && frames)
        hr = s->GetDuration(frames);
    if (SUCCEEDED(hr))
        hr = s->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    if (SUCCEEDED(hr) && duration)
        hr = s->GetDuration(duration);
    // *seeking, and *control if asked for, are already set here, so the caller releases them on
    // failure too.
    if (FAILED(hr))
        return hr;
    // Leaves the graph in the format the caller wants to go on seeking in.
    return s->SetTimeFormat(&finalFormat);
}

} // namespace dshow
