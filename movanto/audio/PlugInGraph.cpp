// Plug-in graphs: creation and closing, the format a graph follows, the chain of plug-ins with
// mute, solo and type conflicts, running and stopping, and the delivery check.
#include "audio/PlugInGraph.h"

#include "com/comutil.h"

#include "audio/AudioWindowHooks.h"
#include "audio/PlugInFilters.h"
#include "audio/PlugInLog.h"
#include "audio/PlugInPersistence.h"
#include "audio/PlugInRegistry.h"
#include "audio/Playback.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/TextHelpers.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreMemory.h"

#include "win32/sysinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Used for both CoreAlloc and CoreFree of the offline buffer; the two calls must name the same
// memory type.
constexpr TMemoryType kOfflineMemory = 12;

// One mutex guards both graph lists. It is allocated once and never deleted, so it can still be
// locked while static objects are being destroyed at program end.
std::mutex& GraphsLock() {
    static auto* const lock = new std::mutex;
    return *lock;
}
// Address of each FilterGraph object from constructor to destructor, including graphs that are
// half built or being closed. IsFilterGraph searches this list.
std::vector<FilterGraph*>& LiveGraphs() {
    static auto* const list = new std::vector<FilterGraph*>;
    return *list;
}
// Holds the graphs that InitializeGraf finished. It is narrower than LiveGraphs: a graph enters
// after its own filters are connected and leaves as the first step of CloseGraf.
CList<FilterGraph*>& RegisteredGraphs() {
    static auto* const list = new CList<FilterGraph*>;
    return *list;
}

float* g_offlineBuffer = nullptr;
// Length in floats, not bytes. FreeOfflineBuffer multiplies it back to the byte count that
// CoreFree is given.
int32_t g_offlineFloats = 0;
bool g_removeFailureShown = false; // GUI thread only, as the box it stands for

void AllocOfflineBuffer() {
    if (g_offlineBuffer)
        return;
    // Two floats per frame, raised to at least 16384. A previewBuffer of 4000 gives 8000 and
    // becomes 16384, while 10000 gives 20000 and stays.
    int32_t floats = 2 * ReadPlayBufferSettings().previewBuffer;
    if (floats == 16384 || floats < 16383)
        floats = 16384;
    g_offlineBuffer =
        static_cast<float*>(CoreAlloc(floats * static_cast<int32_t>(sizeof(float)), kOfflineMemory));
    // A failed allocation leaves the length at 0, so pointer and length agree that there is no
    // buffer.
    g_offlineFloats = g_offlineBuffer ? floats : 0;
}

void FreeOfflineBuffer() {
    if (!g_offlineBuffer)
        return;
    CoreFree(g_offlineBuffer, g_offlineFloats * static_cast<int32_t>(sizeof(float)), kOfflineMemory);
    g_offlineBuffer = nullptr;
    g_offlineFloats = 0;
}

// The graph answers the menu which registry value its plug-in with a slot id has.
bool SlotRegistryValue(void* graph, int32_t plugInId, int32_t* registryValue) {
    // The pointer arrives untyped and may belong to a graph that is gone, so it is looked up among
    // the live graphs before the cast.
    if (!IsFilterGraph(graph))
        return false;
    int32_t position = 0;
    return SUCCEEDED(static_cast<FilterGraph*>(graph)->FindNodeBySlotId(plugInId, &position, registryValue));
}

// Drops everything the node owns, then the node itself. Members that were never filled are null,
// which is how the error paths of InsertPlugIn call it. The list and the DirectShow graph are not
// touched: DetachNode does that beforehand, or the destructor empties the list afterwards.
void ReleaseNode(PInNode* node) {
    audiowindows::ClosePropertyWindow(node); // the window must not outlive its plug-in
    SafeRelease(node->pn_Persist);
    SafeRelease(node->pn_Page);
    SafeRelease(node->pn_InPin);
    SafeRelease(node->pn_OutPin);
    SafeRelease(node->pn_Filter);
    delete node->pn_Placement;
    delete node;
}

// The first pin of the filter (as its input) and its first output pin.
bool FindFilterPins(IBaseFilter* filter, IPin** in, IPin** out) {
    *in = *out = nullptr;
    // On success both pins carry a reference, which ReleaseNode drops later. On failure both
    // results are null and nothing is left to release.
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || !pins) {
        PlugInMessage("Could not get Pin Enumerator!", nullptr);
        return false;
    }
    ULONG fetched = 0;
    if (pins->Next(1, in, &fetched) != S_OK || !*in) {
        PlugInMessage("Error searching input pin!", nullptr);
        pins->Release();
        *in = nullptr;
        return false;
    }
    PIN_DIRECTION dir;
    if (FAILED((*in)->QueryDirection(&dir)))
        PlugInMessage("Warning! Could not get Pin Direction", nullptr);
    IPin* pin = nullptr;
    // The enumerator already stands behind the first pin, so the search for an output starts at
    // the second one.
    while (pins->Next(1, &pin, &fetched) == S_OK && pin) {
        if (FAILED(pin->QueryDirection(&dir))) {
            PlugInMessage("Warning! Could not get Pin Information", nullptr);
        } else if (dir == PINDIR_OUTPUT) {
            *out = pin;
            break;
        }
        // Next hands out a reference for each pin. The pin that matched leaves the loop before
        // this line and keeps its reference for the caller.
        pin->Release();
        pin = nullptr;
    }
    pins->Release();
    if (!*out) {
        PlugInMessage("Error finding output pin!", nullptr);
        SafeRelease(*in);
        return false;
    }
    return true;
}

void NoteProjectChange(ProjektInfo* project) {
    if (project)
        ++project->pi_ChangeCount;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool MixFormatIsFloat() {
    // Code 2 means float here, the same coding SetGraphFormat stores in fg_SampleFormat, so
    // CheckGraphFormat can compare the two.
    return SaveSampleBase.ssb_MixSampleFormat == 2;
}

int32_t OutputSamplesPerBuffer() {
    // The first play unit decides. While it has no positive block size, the studio buffer from the
    // settings stands in.
    const int32_t unit = PlayUnits[0].pu_SamplesPerBuffer;
    return unit > 0 ? unit : ReadPlayBufferSettings().studioBuffer;
}

int32_t OutputBlockBytes() {
    // Bytes of one stereo block: 2 channels of 4 bytes for float, or of 2 bytes for 16 bit. With
    // 1024 samples that is 8192 or 4096.
    return OutputSamplesPerBuffer() * (MixFormatIsFloat() ? 8 : 4);
}

float* OfflineFloatBuffer() {
    return g_offlineBuffer;
}

int32_t OfflineFloatBufferFloats() {
    return g_offlineFloats;
}

// The pointer is compared and not read, so an address whose graph has been deleted may be passed
// and gives false.
bool IsFilterGraph(const void* pointer) {
    if (!pointer)
        return false;
    std::lock_guard<std::mutex> guard(GraphsLock());
    const auto& list = LiveGraphs();
    return std::find(list.begin(), list.end(), pointer) != list.end();
}

void RegisterGraph(FilterGraph* graph) {
    std::lock_guard<std::mutex> guard(GraphsLock());
    // The search keeps a graph from being entered twice, because UnregisterGraph takes out a
    // single entry.
    if (!RegisteredGraphs().Find(graph))
        RegisteredGraphs().AddTail(graph);
}

void UnregisterGraph(FilterGraph* graph) {
    std::lock_guard<std::mutex> guard(GraphsLock());
    // A graph that is not in the list is ignored. CloseGraf relies on this for graphs whose
    // creation failed before they were registered.
    if (POSITION pos = RegisteredGraphs().Find(graph))
        RegisteredGraphs().RemoveAt(pos);
}

FilterGraph::FilterGraph(int32_t type, int32_t kind, FilterGraph** slot)
    : fg_Type(type), fg_Kind(kind), fg_Slot(slot) {
    // The offline buffer is allocated under the same lock as the list entry, so two graphs created
    // at once cannot both find the pointer null and allocate.
    std::lock_guard<std::mutex> guard(GraphsLock());
    LiveGraphs().push_back(this);
    if (type == GRAPH_TYPE_OFFLINE)
        AllocOfflineBuffer();
}

FilterGraph::~FilterGraph() {
    {
        // The address leaves the list first, so IsFilterGraph already answers false while the
        // members go. The inner block ends the lock here; std::mutex is not recursive, and code
        // run by ReleaseNode could ask for it again.
        std::lock_guard<std::mutex> guard(GraphsLock());
        auto& list = LiveGraphs();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (fg_Type >= GRAPH_TYPE_OFFLINE && fg_Type <= 4)
        FreeOfflineBuffer();
    delete fg_EditorPlacement;
    FreeGraphBlob(&fg_StoredBlob);
    // CloseGraf has normally emptied the chain by now; this handles nodes still in it. GetNext
    // moves pos on before the node is deleted, and the list itself holds just pointers until
    // RemoveAll.
    for (POSITION pos = GetHeadPosition(); pos;)
        ReleaseNode(GetNext(pos));
    RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Creation.

int32_t FilterGraph::CreateDirectShowGraph() {
    // Returns 0 on success and 1 on failure. Class object and instance are fetched in two logged
    // steps, so the log shows which one failed.
    PlugInLogText("Filtergraph CoGetClassObject");
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    PlugInLogResultCode(SUCCEEDED(hr), static_cast<long>(hr));
    if (SUCCEEDED(hr)) {
        PlugInLogText("Filtergraph instanciation");
        hr = factory->CreateInstance(nullptr, IID_IGraphBuilder, reinterpret_cast<void**>(&fg_Builder));
        PlugInLogResultCode(SUCCEEDED(hr), static_cast<long>(hr));
        factory->Release();
    }
    if (FAILED(hr) || !fg_Builder) {
        PlugInMessage("Filter Graph could not be instanciated!", nullptr);
        return 1;
    }
    // The event interface may stay null without harm to creation. The control interface is
    // required, because GraphState, RunGraph and StopGraph work through it.
    fg_Builder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&fg_Event));
    fg_Builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&fg_Control));
    return fg_Control ? 0 : 1;
}

// Derives the dependent fields from tag, channels and rate. Stereo float at 44100 gives a block
// align of 2 * 32 / 8 = 8 and 352800 bytes per second; with 16 bit PCM it is 4 and 176400.
void FilterGraph::SetGraphFormat(WORD tag, WORD channels, DWORD rate, int32_t bufferBytes) {
    fg_Format.wFormatTag = tag;
    if (tag == WAVE_FORMAT_IEEE_FLOAT) {
        fg_SampleFormat = 2;
        fg_Format.wBitsPerSample = 32;
    } else {
        fg_SampleFormat = 1;
        fg_Format.wBitsPerSample = 16;
    }
    fg_Format.nChannels = channels;
    fg_Format.nSamplesPerSec = rate;
    fg_Format.nBlockAlign = static_cast<WORD>(channels * fg_Format.wBitsPerSample / 8);
    fg_Format.nAvgBytesPerSec = rate * fg_Format.nBlockAlign;
    fg_Format.cbSize = 0;
    fg_BufferBytes = bufferBytes;
}

HRESULT FilterGraph::ComputeFormat() {
    // The stored project may have been closed since. It is looked up among the open ones before it
    // is read; if it is gone, the pointer is dropped and the previous format stays as it was.
    if (!fg_Project || (!IsOpenArrangement(fg_Project) && !IsOpenSampleProjekt(fg_Project))) {
        fg_Project = nullptr;
        return E_FAIL;
    }
    fg_BlockFrames = OutputSamplesPerBuffer();
    const SampleInfo* first = CountedListFirst<SampleInfo>(fg_Project->pi_SampleInfoList);
    const bool isFloat = MixFormatIsFloat();
    WORD channels = 2;
    int32_t bytes = 0;
    if (fg_Type == GRAPH_TYPE_REALTIME) {
        // Kinds 1 and 5 follow the channel count of the first list entry, limited to 1 or 2. Other
        // kinds, and an empty list, stay stereo.
        if ((fg_Kind == 1 || fg_Kind == 5) && first)
            channels = static_cast<WORD>(std::clamp(first->si_Channels, 1, 2));
        // Room for two stereo blocks plus one frame. With 1024 frames that is 16392 bytes for
        // float and 8196 for 16 bit.
        bytes = isFloat ? fg_BlockFrames * 16 + 8 : fg_BlockFrames * 8 + 4;
    } else {
        // Offline, exactly two list entries count as stereo. With any other number the first
        // entry's own channel count decides, and an empty list gives 2.
        channels = fg_Project->pi_SampleInfoList.count == 2 ? 2
                   : first ? static_cast<WORD>(std::clamp(first->si_Channels, 1, 2))
                           : 2;
        fg_SourceBits = static_cast<WORD>(first ? 8 * first->si_BytesPerSample : 16);
        // Fixed offline size of 8193 stereo frames: 8193 * 8 = 65544 for float, 8193 * 4 = 32772
        // for 16 bit.
        bytes = isFloat ? 65544 : 32772;
        // True when source and mix use different number ranges: a 16 bit source in a float mix, or
        // a 32 bit source in a 16 bit mix. A 16 bit source in a 16 bit mix needs none.
        fg_NeedsScaling = (fg_SourceBits <= 16 && isFloat) || (fg_SourceBits == 32 && !isFloat);
    }
    SetGraphFormat(isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM, channels,
                   static_cast<DWORD>(fg_Project->pi_Periods), bytes);
    return S_OK;
}

HRESULT FilterGraph::BuildMediaType() {
    // FreeMediaType frees what the structure points to and leaves the structure itself, so it is
    // filled again in place. A new one comes from CoTaskMemAlloc because DeleteMediaType in
    // CloseGraf gives it back to that allocator.
    if (fg_MediaType)
        FreeMediaType(*fg_MediaType);
    else
        fg_MediaType = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!fg_MediaType)
        return E_OUTOFMEMORY;
    *fg_MediaType = AM_MEDIA_TYPE{};
    // Mono is applied to a copy. fg_Format keeps its two channels, which SetMonoProcessing needs
    // to see when it is asked for mono again. Float at 44100 is then announced with block align 4
    // and 176400 bytes per second.
    WAVEFORMATEX announced = fg_Format;
    if (IsMonoProcessing()) {
        announced.nChannels = 1;
        announced.nBlockAlign = static_cast<WORD>(announced.wBitsPerSample / 8);
        announced.nAvgBytesPerSec = announced.nSamplesPerSec * announced.nBlockAlign;
    }
    // TRUE asks for the format block to be stored in the media type along with the type itself.
    return CreateAudioMediaType(&announced, fg_MediaType, TRUE);
}

// Source and sink get the same buffer and size, so both ends agree on a block. Either may still be
// missing.
void FilterGraph::SetProcessBuffers(void* buffer, int32_t bytes) {
    if (fg_Source)
        fg_Source->Stream()->SetInputBuffer(buffer, bytes);
    if (fg_Sink)
        fg_Sink->Pin()->SetOutputBuffer(buffer, bytes);
}

HRESULT FilterGraph::ConnectSourceAndSink() {
    HRESULT hr = S_OK;
    fg_Source = new CSynthFilter(&hr, this);
    // The graph's own reference, given back with NonDelegatingRelease in CloseGraf. Without it,
    // the filter would be destroyed as soon as the DirectShow graph let go of it, while fg_Source
    // still pointed there.
    fg_Source->NonDelegatingAddRef();
    fg_Sink = new CDump(nullptr, &hr, this);
    fg_Sink->NonDelegatingAddRef();
    if (FAILED(hr))
        return hr;
    // A filter that could not be added is just reported here; the ConnectDirect below decides
    // whether creation fails.
    if (FAILED(fg_Builder->AddFilter(fg_Source, nullptr)))
        PlugInMessage("Could not add file reader to filter graph!", nullptr);
    if (FAILED(fg_Builder->AddFilter(fg_Sink->Filter(), nullptr)))
        PlugInMessage("Could not add renderer filter to filter graph!", nullptr);
    // Returns the first pin that fits, with a reference the graph keeps until CloseGraf. The
    // source needs an output pin; for the sink the first pin of any direction is taken.
    auto firstPin = [](IBaseFilter* filter, bool wantOutput, const char* noEnum, const char* noPin) -> IPin* {
        IEnumPins* pins = nullptr;
        if (FAILED(filter->EnumPins(&pins)) || !pins) {
            PlugInMessage(noEnum, nullptr);
            return nullptr;
        }
        IPin* pin = nullptr;
        ULONG n = 0;
        while (pins->Next(1, &pin, &n) == S_OK && pin) {
            PIN_DIRECTION dir;
            if (!wantOutput || (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT))
                break;
            pin->Release();
            pin = nullptr;
        }
        pins->Release();
        if (!pin)
            PlugInMessage(noPin, nullptr);
        return pin;
    };
    fg_SourcePin = firstPin(fg_Source, true, "Failed retrieving the file reader pin enumerator!",
                            "Could not find file reader output pin!");
    fg_SinkPin = firstPin(fg_Sink->Filter(), false, "Failed retrieving the renderer pin enumerator!",
                          "Could not find renderer input pin!");
    SetProcessBuffers(nullptr, fg_BufferBytes);
    // Joins the two ends with no plug-in between them, which shows at creation whether they accept
    // the format. ConnectDirect inserts no converters of its own, so a mismatch is an error.
    hr = fg_SourcePin && fg_SinkPin ? fg_Builder->ConnectDirect(fg_SourcePin, fg_SinkPin, fg_MediaType)
                                    : E_FAIL;
    if (FAILED(hr))
        PlugInMessage("Error connecting inline filters!", nullptr);
    return hr;
}

// On success the slot holds a registered graph with an empty chain; otherwise it holds null. A
// project that is null or not open counts as failure, because ComputeFormat refuses it.
void InitializeGraf(FilterGraph** slot, ProjektInfo* project, int32_t type, int32_t kind, int32_t mono) {
    if (!slot)
        return;
    FilterGraph* graph = nullptr;
    try {
        InitAM();
        SetSlotRegistryValueQuery(&SlotRegistryValue);
        graph = new FilterGraph(type, kind, slot);
        graph->fg_Project = project;
        // A graph that cannot follow a format or connect its own filters is not kept.
        if (graph->CreateDirectShowGraph() != 0 || FAILED(graph->ComputeFormat()) ||
            FAILED(graph->BuildMediaType()) || FAILED(graph->ConnectSourceAndSink())) {
            *slot = graph;
            // CloseGraf works through the slot, so the unfinished graph is stored there first. It
            // copes with members that were not created yet.
            CloseGraf(slot, 0);
            *slot = nullptr;
            return;
        }
        // Mono comes last because it rebuilds the media type and reconnects, which needs source,
        // sink and a computed format. A graph with one channel ignores it.
        if (mono)
            graph->SetMonoProcessing(1);
        *slot = graph;
        RegisterGraph(graph);
    } catch (...) {
        OutputDebugStringA("DirectX plugin: Exception in InitializeGraf!\n");
        *slot = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// The chain.

HRESULT FilterGraph::FindNodeByPosition(int32_t position, PInNode** out) const {
    // The result is null on each failing path. A caller that wants just to test a position may
    // pass null.
    if (out)
        *out = nullptr;
    if (position < 0 || position >= GetCount())
        return E_FAIL;
    POSITION pos = FindIndex(position);
    if (!pos)
        return E_FAIL;
    if (out)
        *out = GetAt(pos);
    return S_OK;
}

HRESULT FilterGraph::FindNodeBySlotId(int32_t id, int32_t* position, int32_t* registryValue) const {
    // Slot ids are not renumbered with pn_Position, so two nodes can carry the same one; the node
    // nearest the tail is then found. The index counts down in step with the walk.
    int32_t index = static_cast<int32_t>(GetCount()) - 1;
    for (POSITION pos = GetTailPosition(); pos; --index) {
        const PInNode* node = GetPrev(pos);
        if (node->pn_SlotId == id) {
            if (position)
                *position = index;
            if (registryValue)
                *registryValue = node->pn_RegistryValue;
            return S_OK;
        }
    }
    return E_FAIL;
}

// Inserts behind position "after", with -1 for the head of the chain. Returns 0 when the chain
// connected with nothing removed. The second round runs just when a stereo graph was refused and
// monoRetry allows a switch to mono.
HRESULT FilterGraph::InsertPlugIn(int32_t after, int32_t registryIndex, const char* nameForMessages,
                                  int32_t monoRetry) {
    for (int round = 0; round < 2; ++round) {
        if (registryIndex < 0 || registryIndex > PlugInCount() + 3)
            return 1;
        // The braces zero all members, so ReleaseNode can be called at any later point, however
        // far the creation got.
        auto* node = new PInNode{};
        node->pn_PageCount = 1;
        node->pn_CurrentPage = 1;
        node->pn_PresetIndex = -1;
        node->pn_State = PLUGIN_ACTIVE;
        node->pn_Graph = this;
        // registryIndex counts from 0, while these lookups are given numbers from 1. Nothing has
        // been created yet, so a plain delete is enough on failure.
        if (FAILED(PlugInName(registryIndex + 1, node->pn_Name)) ||
            FAILED(PlugInClsid(registryIndex + 1, &node->pn_Clsid))) {
            delete node;
            return 1;
        }
        ShortPlugInName(node->pn_Name, node->pn_ShortName);
        const char* messageName = nameForMessages ? nameForMessages : node->pn_Name;

        PlugInLogText("filter CoGetClassObject");
        IClassFactory* factory = nullptr;
        HRESULT hr = CoGetClassObject(node->pn_Clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory));
        PlugInLogResultCode(SUCCEEDED(hr), static_cast<long>(hr));
        if (SUCCEEDED(hr)) {
            PlugInLogText("filter instanciation");
            hr =
                factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&node->pn_Filter));
            PlugInLogResultCode(SUCCEEDED(hr), static_cast<long>(hr));
            factory->Release();
        }
        if (FAILED(hr) || !node->pn_Filter) {
            PlugInMessage("Error instanciating the new filter!", messageName);
            ReleaseNode(node);
            return 1;
        }
        PlugInLogText("add filter to graf");
        // Must come before the connecting: ConnectDirect requires both filters to be in the graph.
        if (FAILED(fg_Builder->AddFilter(node->pn_Filter, nullptr))) {
            PlugInMessage("Filter could not be added to the Graph!", messageName);
            ReleaseNode(node);
            return 1;
        }
        PlugInLogResult(true);
        if (!FindFilterPins(node->pn_Filter, &node->pn_InPin, &node->pn_OutPin)) {
            // The DirectShow graph holds its own reference to the filter, so it has to let go
            // before the node is released.
            fg_Builder->RemoveFilter(node->pn_Filter);
            ReleaseNode(node);
            return 1;
        }
        PlugInIndexFromClsid(node->pn_Clsid, &node->pn_RegistryValue);
        node->pn_SlotId = after + 1;
        // Saving its state is optional for a plug-in. Without the interface, pn_Persist stays null
        // and the stored size stays 0.
        if (SUCCEEDED(node->pn_Filter->QueryInterface(IID_IPersistStream,
                                                      reinterpret_cast<void**>(&node->pn_Persist)))) {
            ULARGE_INTEGER size{};
            if (SUCCEEDED(node->pn_Persist->GetSizeMax(&size)))
                node->pn_StoredSize = size.QuadPart;
        }
        fg_StoredSize += node->pn_StoredSize + GRAPH_STORED_PER_PLUGIN;
        // While one plug-in plays solo, a newcomer enters muted so that the solo stays alone.
        if (fg_SoloState == 2)
            node->pn_State = PLUGIN_MUTED;

        // A position past the end is cut to the last node: "after" 7 in a chain of three becomes 2
        // and appends. An empty chain gives no position and takes AddHead below.
        POSITION behind = after >= 0 ? FindIndex(std::min<INT_PTR>(after, GetCount() - 1)) : nullptr;
        if (after < 0 || IsEmpty())
            AddHead(node);
        else if (behind)
            InsertAfter(behind, node);
        else
            AddTail(node);
        int32_t index = 0;
        for (POSITION pos = GetHeadPosition(); pos; ++index)
            GetNext(pos)->pn_Position = index;

        // ConnectChain may remove and delete the new node when its type is refused, so the node
        // must not be touched after this call.
        hr = ConnectChain(monoRetry);
        if (monoRetry && hr == VFW_E_TYPE_NOT_ACCEPTED && !IsMonoProcessing() && fg_Format.nChannels == 2) {
            // The plug-in refused stereo and was removed: again, in mono processing.
            SetMonoProcessing(1);
            // Another refusal in the second round is then treated as an ordinary type conflict,
            // with its message and no further retry.
            monoRetry = 0;
            continue;
        }
        // Compared with 0 and not tested with FAILED: ConnectChain reports a removed plug-in as 1,
        // which FAILED would take for success.
        if (hr != 0)
            return hr;
        NoteProjectChange(fg_Project);
        return 0;
    }
    return 1;
}

// Takes a node out of the DirectShow graph and out of the list but keeps it alive, for
// RemovePlugIn to release or MovePlugInToGraph to pass on. "position" must be the node's index in
// this list. The chain is left open until ConnectChain runs.
void FilterGraph::DetachNode(PInNode* node, int32_t position) {
    fg_StoredSize -= node->pn_StoredSize;
    // With the solo plug-in gone the solo ends, and ToggleMute accepts the other plug-ins again.
    if (node->pn_State == PLUGIN_SOLO)
        fg_SoloState = 1;
    auto disconnect = [&](IPin* pin, const char* text) {
        if (!pin)
            return;
        IPin* other = nullptr;
        HRESULT hr = S_OK;
        // IPin::Disconnect breaks just its own side, so the connected partner is disconnected too.
        // ConnectedTo returns a reference that has to be released.
        if (SUCCEEDED(pin->ConnectedTo(&other)) && other) {
            hr = other->Disconnect();
            other->Release();
        }
        HRESULT own = pin->Disconnect();
        // S_FALSE means the pin was not connected, which is no error. Failures are logged for
        // active plug-ins alone, as muted ones are left out of the chain.
        if ((hr != S_OK || (own != S_OK && own != S_FALSE)) && node->pn_State == PLUGIN_ACTIVE)
            PlugInLogInfo(text, 1);
    };
    disconnect(node->pn_InPin, "Disconnect input pin of filter to be deleted:");
    disconnect(node->pn_OutPin, "Disconnect output pin of filter to be deleted:");
    // The DirectShow graph drops its reference, but pn_Filter still holds one, so the filter
    // survives a move to another graph.
    if (fg_Builder->RemoveFilter(node->pn_Filter) != S_OK)
        PlugInLogInfo("Remove Filter from Graph:", 1);
    RemoveAt(FindIndex(position));
    int32_t index = 0;
    for (POSITION pos = GetHeadPosition(); pos; ++index)
        GetNext(pos)->pn_Position = index;
}

HRESULT FilterGraph::MovePlugInToGraph(int32_t from, FilterGraph* target, int32_t to) {
    PInNode* node = nullptr;
    if (!target || target == this || !target->fg_Builder || FAILED(FindNodeByPosition(from, &node)))
        return E_FAIL;
    // The upper limit is the count itself, which appends: a target with three plug-ins accepts 0
    // to 3.
    to = std::clamp<int32_t>(to, 0, static_cast<int32_t>(target->GetCount()));
    // Filters cannot be reconnected while their graph runs, so both graphs stop before the node
    // leaves and resume after both chains are joined again.
    SuspendGraph();
    target->SuspendGraph();
    DetachNode(node, from);
    HRESULT hr = target->fg_Builder->AddFilter(node->pn_Filter, nullptr);
    if (FAILED(hr)) {
        // It cannot join the other graph: it goes, as when removed.
        PlugInLogInfo("Add Filter to Graph:", 1);
        ReleaseNode(node);
    } else {
        if (to == 0)
            target->AddHead(node);
        else
            target->InsertAfter(target->FindIndex(to - 1), node);
        // The node now belongs to the target, which will release it; the back pointer must follow.
        node->pn_Graph = target;
        node->pn_SlotId = to;
        if (node->pn_State == PLUGIN_SOLO)
            node->pn_State = PLUGIN_ACTIVE; // the other chain's solo state is its own
        target->fg_StoredSize += node->pn_StoredSize + GRAPH_STORED_PER_PLUGIN;
        int32_t index = 0;
        for (POSITION pos = target->GetHeadPosition(); pos; ++index)
            target->GetNext(pos)->pn_Position = index;
    }
    // Needed even when the node could not join the target, because its removal left a gap in this
    // chain.
    ConnectChain(0);
    target->ConnectChain(0);
    target->ResumeGraph();
    ResumeGraph();
    NoteProjectChange(fg_Project);
    return FAILED(hr) ? hr : 0;
}

// With reconnect 0 the chain stays open at the gap. ConnectChain passes 0 because it is already
// rebuilding, and RemoveAllPlugIns because no plug-in will remain.
HRESULT FilterGraph::RemovePlugIn(int32_t position, int32_t reconnect) {
    PInNode* node = nullptr;
    if (FAILED(FindNodeByPosition(position, &node)))
        return E_FAIL;
    DetachNode(node, position);
    ReleaseNode(node);
    if (reconnect)
        ConnectChain(0);
    // NoteProjectChange writes through this pointer, so a project that has been closed meanwhile
    // is dropped first.
    if (fg_Project && !IsOpenArrangement(fg_Project) && !IsOpenSampleProjekt(fg_Project))
        fg_Project = nullptr;
    NoteProjectChange(fg_Project);
    return S_OK;
}

// Turns an exception into the result 1. That is not a FAILED code, so a caller has to compare with
// S_OK to notice it.
HRESULT FilterGraph::RemovePlugInSafe(int32_t position, int32_t reconnect) {
    try {
        return RemovePlugIn(position, reconnect);
    } catch (...) {
        return 1;
    }
}

void FilterGraph::RemoveAllPlugIns() {
    // The count is taken once, so the loop ends even if a removal fails. Removing at position 0
    // needs no index bookkeeping.
    for (INT_PTR n = GetCount(); n > 0; --n)
        RemovePlugIn(0, 0);
}

// Breaks all connections and joins source, audible plug-ins in list order and sink anew. Plug-ins
// that refuse the media type are removed for good. Returns 0 if all fitted, 1 if the chain had to
// be changed, or VFW_E_TYPE_NOT_ACCEPTED for a refusal the caller wants to retry in mono. The
// graph must be stopped.
HRESULT FilterGraph::ConnectChain(int32_t monoRetry) {
    if (!fg_SourcePin || !fg_SinkPin)
        return 1;
    fg_SourcePin->Disconnect();
    fg_SinkPin->Disconnect();
    // Muted plug-ins are disconnected as well, since they may still be joined from before they
    // were muted; a connected pin refuses a new connection.
    for (POSITION pos = GetHeadPosition(); pos;) {
        PInNode* node = GetNext(pos);
        node->pn_InPin->Disconnect();
        node->pn_OutPin->Disconnect();
    }
    HRESULT result = 0;
    bool shown = false;
    // "upstream" is the output the next plug-in is joined to. "previous" is the one before it,
    // kept in case the last plug-in does not fit the sink.
    IPin* upstream = fg_SourcePin;
    IPin* previous = nullptr;
    for (int32_t i = 0; i < GetCount();) {
        PInNode* node = GetAt(FindIndex(i));
        // A muted plug-in is bypassed and stays in the list. With A, muted B and C the connections
        // are source to A, A to C, C to sink.
        if (node->pn_State != PLUGIN_ACTIVE && node->pn_State != PLUGIN_SOLO) {
            ++i;
            continue;
        }
        HRESULT hr = fg_Builder->ConnectDirect(upstream, node->pn_InPin, fg_MediaType);
        if (SUCCEEDED(hr)) {
            previous = upstream;
            upstream = node->pn_OutPin;
            ++i;
            continue;
        }
        // The retry in mono is still to come, so this refusal shows no message.
        const bool monoRefusal = monoRetry && hr == VFW_E_TYPE_NOT_ACCEPTED;
        if (!shown && !monoRefusal) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Type conflict! The causing Plug-In(s)\n   %s,...\nwill be removed!",
                          node->pn_Name);
            PlugInMessage(text, nullptr);
        }
        // One message per rebuild: further conflicts in the same pass remove their plug-ins
        // silently.
        shown = true;
        // The index stays where it is, because the next plug-in has moved up to it.
        RemovePlugInSafe(i, 0);
        result = monoRefusal ? VFW_E_TYPE_NOT_ACCEPTED : 1;
    }
    upstream->Disconnect();
    if (SUCCEEDED(fg_Builder->ConnectDirect(upstream, fg_SinkPin, fg_MediaType)))
        return result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        PlugInMessage("Type conflict! The causing Plug-In will be removed!", nullptr);
        if (!IsEmpty())
            RemovePlugInSafe(static_cast<int32_t>(GetCount()) - 1, 0);
        // The removed plug-in's pins are released, so "upstream" may no longer be used. The first
        // attempt goes from the output before it, later ones straight from the source.
        IPin* from = previous ? previous : fg_SourcePin;
        from->Disconnect();
        fg_SinkPin->Disconnect();
        if (SUCCEEDED(fg_Builder->ConnectDirect(from, fg_SinkPin, fg_MediaType)))
            break;
        previous = nullptr;
    }
    // Reached even when an attempt succeeded, as the sink refused the chain as it was;
    // InsertPlugIn then does not report success.
    return 1;
}

// "to" is the position in the finished order, since the node is taken out before the place is
// looked up. Moving A from 0 to 2 in A B C D leaves B C D, inserts behind index 1 and gives B C A
// D.
HRESULT FilterGraph::MovePlugIn(int32_t from, int32_t to) {
    const int32_t count = static_cast<int32_t>(GetCount());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return E_FAIL;
    if (from == to)
        return 0;
    SuspendGraph();
    POSITION at = FindIndex(from);
    PInNode* node = GetAt(at);
    RemoveAt(at);
    if (to == 0)
        AddHead(node);
    else
        InsertAfter(FindIndex(to - 1), node);
    int32_t index = 0;
    for (POSITION pos = GetHeadPosition(); pos; ++index)
        GetNext(pos)->pn_Position = index;
    // Pins keep their old connections when the list changes, so the new order takes effect with
    // this rebuild.
    ConnectChain(0);
    ResumeGraph();
    return 0;
}

HRESULT FilterGraph::ToggleMute(int32_t position) {
    PInNode* node = nullptr;
    if (FAILED(FindNodeByPosition(position, &node)))
        return 0;
    // During a solo the other plug-ins cannot be switched; the request is ignored and still
    // returns 0.
    if (fg_SoloState == 2 && node->pn_State != PLUGIN_SOLO)
        return 0;
    node->pn_State = node->pn_State == PLUGIN_MUTED ? PLUGIN_ACTIVE : PLUGIN_MUTED;
    fg_SoloState = 1;
    SuspendGraph();
    // Muting works through the wiring alone: the rebuild leaves the muted plug-in out or takes it
    // in again.
    ConnectChain(0);
    ResumeGraph();
    return 0;
}

HRESULT FilterGraph::ToggleSolo(int32_t position) {
    PInNode* node = nullptr;
    if (FAILED(FindNodeByPosition(position, &node)))
        return 0;
    // Ending the solo makes all plug-ins active. Mutes set before the solo are not remembered.
    if (node->pn_State == PLUGIN_SOLO) {
        for (POSITION pos = GetHeadPosition(); pos;)
            GetNext(pos)->pn_State = PLUGIN_ACTIVE;
        fg_SoloState = 1;
    } else {
        for (POSITION pos = GetHeadPosition(); pos;) {
            PInNode* other = GetNext(pos);
            other->pn_State = other == node ? PLUGIN_SOLO : PLUGIN_MUTED;
        }
        fg_SoloState = 2;
    }
    SuspendGraph();
    ConnectChain(0);
    ResumeGraph();
    return 0;
}

void FilterGraph::SetGraphFlags(uint32_t flags, uint32_t value1, uint32_t value2) {
    // Replaces the whole word, in which SetMonoProcessing keeps its GRAPH_FLAG_MONO bit. Nothing
    // is reconnected here.
    fg_Flags = flags;
    fg_Value1 = value1;
    fg_Value2 = value2;
}

void FilterGraph::GetGraphFlags(uint32_t* flags, uint32_t* value1, uint32_t* value2) const {
    if (flags)
        *flags = fg_Flags;
    if (value1)
        *value1 = fg_Value1;
    if (value2)
        *value2 = fg_Value2;
}

HRESULT FilterGraph::SetMonoProcessing(int32_t on) {
    // Mono processing applies to two-channel graphs; for others the request is ignored with 0.
    // Switching it off is accepted for either channel count.
    if (on && fg_Format.nChannels != 2)
        return 0;
    if (on)
        fg_Flags |= GRAPH_FLAG_MONO;
    else
        fg_Flags &= ~GRAPH_FLAG_MONO;
    if (GraphState(100) == State_Running)
        StopGraph(this);
    // The order matters: the media type is built from the computed format and the mono flag, and
    // the chain is connected with that media type. A graph that was running is left stopped.
    ComputeFormat();
    BuildMediaType();
    SetProcessBuffers(nullptr, fg_BufferBytes);
    ConnectChain(0);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Running.

FILTER_STATE FilterGraph::GraphState(LONG milliseconds) {
    // Preset to stopped, so a graph without a control interface counts as not running. GetState
    // waits up to the given time for a state change to finish.
    OAFilterState state = State_Stopped;
    if (fg_Control)
        fg_Control->GetState(milliseconds, &state);
    return static_cast<FILTER_STATE>(state);
}

void FilterGraph::CheckGraphFormat() {
    const int32_t code = MixFormatIsFloat() ? 2 : 1;
    // Nothing is rebuilt while sample format, block size and rate still match. A change from 1024
    // to 2048 samples, for example, goes on to the rebuild below. Without a project there is no
    // rate to compare.
    if (code == fg_SampleFormat && OutputSamplesPerBuffer() == fg_BlockFrames &&
        (!fg_Project || static_cast<DWORD>(fg_Project->pi_Periods) == fg_Format.nSamplesPerSec))
        return;
    if (GraphState(100) == State_Running)
        StopGraph(this);
    ComputeFormat();
    BuildMediaType();
    SetProcessBuffers(nullptr, fg_BufferBytes);
    ConnectChain(0);
}

int32_t FilterGraph::SuspendGraph() {
    // Suspending does not nest: a second call returns 1, and a single ResumeGraph ends the
    // suspension.
    if (IsGraphSuspended())
        return 1;
    if (GraphState(100) == State_Running) {
        StopGraph(this);
        // Remembered for ResumeGraph. While it is set, RunGraph refuses to start, so nothing else
        // can set the graph running in the middle of a change.
        fg_WasRunning = 1;
    }
    // The graph is already stopped here, so a changed mix format can be taken over by rebuilding
    // the chain.
    CheckGraphFormat();
    fg_StateFlags |= GRAPH_STATE_SUSPENDED;
    return 0;
}

int32_t FilterGraph::ResumeGraph() {
    if (!IsGraphSuspended())
        return 1;
    fg_StateFlags &= ~GRAPH_STATE_SUSPENDED;
    if (fg_WasRunning) {
        // Must be cleared before RunGraph, which returns at once while it is set. An offline graph
        // is not restarted here.
        fg_WasRunning = 0;
        if (fg_Type != GRAPH_TYPE_OFFLINE)
            RunGraph();
    }
    return 0;
}

int32_t FilterGraph::RunGraph() {
    if (fg_WasRunning)
        return 1;
    PlugInLogText("run filter graf");
    if (fg_Kind == 5 && fg_ObjectContext && fg_Project) {
        // Object chains that ended before this object on its track are done: they stop.
        const PlayListEntry* context = fg_ObjectContext;
        // Finds the track whose list holds this object, then stops the graphs of objects there
        // that end at or before its start. If this object starts at 1000, one ending at 1000 is
        // stopped and one ending at 1001 is left running.
        for (SampleInfo* t = CountedListFirst<SampleInfo>(fg_Project->pi_SampleInfoList); t;
             t = CountedListNext<SampleInfo>(t)) {
            bool holds = false;
            for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o && !holds;
                 o = CountedListNext<PlayListEntry>(o))
                holds = o == context;
            if (!holds)
                continue;
            for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
                 o = CountedListNext<PlayListEntry>(o))
                if (o != context && o->ple_DxPlugins && o->ple_DxPlugins != this &&
                    o->ple_EndZeit <= context->ple_StartZeit && IsFilterGraph(o->ple_DxPlugins))
                    StopGraph(static_cast<FilterGraph*>(o->ple_DxPlugins));
            break;
        }
    }
    HRESULT hr = fg_Control ? fg_Control->Run() : E_FAIL;
    if (SUCCEEDED(hr)) {
        if (fg_Type == GRAPH_TYPE_REALTIME) {
            // Starts the count for CheckDeliveryResult afresh, so the plug-ins are judged anew in
            // each run.
            fg_DeliveryCounter = 0;
            // The chain was connected with the larger fg_BufferBytes; running uses exactly one
            // block. With 1024 float samples that is 8192 bytes instead of 16392. StopGraph sets
            // the larger size again.
            SetProcessBuffers(nullptr, OutputBlockBytes());
            fg_Source->Stream()->PushBuffer(); // the priming push
        }
        // The graph's address is logged as the code, so the run and stop entries of one graph can
        // be matched.
        PlugInLogResultCode(true, static_cast<long>(reinterpret_cast<intptr_t>(this)));
        return 0;
    }
    // Playback cannot go on without this graph, so a running playback is asked to stop.
    if (IsPlayingFlagSet())
        SetPlayStopRequest(1);
    PlugInMessage("Filter Graph cannot switch to running mode!", nullptr);
    PlugInLogResult(false);
    return 1;
}

int32_t StopGraph(FilterGraph* graph) {
    if (!graph)
        return 0;
    PlugInLogText("stop filter graf");
    // Undoes the block size set by RunGraph, so that the next connection is made with the full
    // buffer size again.
    if (graph->fg_Type == GRAPH_TYPE_REALTIME)
        graph->SetProcessBuffers(nullptr, graph->fg_BufferBytes);
    HRESULT hr = graph->fg_Control ? graph->fg_Control->Stop() : E_FAIL;
    if (FAILED(hr)) {
        PlugInMessage("Graph could not be stopped!", nullptr);
        return PlugInLogResult(false);
    }
    return PlugInLogResultCode(true, static_cast<long>(reinterpret_cast<intptr_t>(graph)));
}

// Arms the check for one block. NoteReceived then records what arrived, and CheckDeliveryResult
// judges it; if nothing arrives in between, the state stays DELIVERY_NOTHING.
void FilterGraph::ExpectDelivery(int32_t bytes) {
    fg_ExpectedBytes = bytes;
    fg_DeliveryState = DELIVERY_NOTHING;
}

void FilterGraph::NoteReceived(int32_t bytes) {
    // If several deliveries arrive for one block, the last one decides. With 4096 bytes expected,
    // 4096 counts as sent and 2048 as another size.
    fg_DeliveryState = bytes == fg_ExpectedBytes ? DELIVERY_AS_SENT : DELIVERY_OTHER_SIZE;
}

void FilterGraph::CheckDeliveryResult() {
    // Just the second check after RunGraph is judged. The first finds the counter at 0 and passes,
    // and later ones only count on, so the message appears at most once per run.
    if (fg_DeliveryCounter == 1 && fg_DeliveryState != DELIVERY_AS_SENT) {
        if (IsPlayingFlagSet())
            SetPlayStopRequest(1);
        PlugInMessage(fg_DeliveryState == DELIVERY_OTHER_SIZE
                          ? "Used Plug-Ins are not suitable for realtime processing!"
                          : "Used Plug-Ins do not support synced operation!",
                      nullptr);
    }
    ++fg_DeliveryCounter;
}

// ---------------------------------------------------------------------------------------------
// Closing.

void CloseGraf(FilterGraph** slot, int32_t closeEditor) {
    if (!slot || !*slot)
        return;
    FilterGraph* graph = *slot;
    try {
        // The graph leaves the registered list before anything is taken apart, and the slot is
        // cleared early so that its owner no longer reaches it.
        UnregisterGraph(graph);
        *slot = nullptr;
        if (graph->GraphState(0) == State_Running)
            StopGraph(graph);
        // Must happen while fg_Builder exists, because DetachNode removes each filter through it.
        // A graph whose builder was never created has no plug-ins.
        graph->RemoveAllPlugIns();
        if (graph->fg_Builder) {
            HRESULT a = graph->fg_Source ? graph->fg_Builder->RemoveFilter(graph->fg_Source) : S_OK;
            HRESULT b = graph->fg_Sink ? graph->fg_Builder->RemoveFilter(graph->fg_Sink->Filter()) : S_OK;
            if ((FAILED(a) || FAILED(b)) && !g_removeFailureShown) {
                g_removeFailureShown = true;
                PlugInMessage("Filter could not be removed from Filter Graph!", nullptr);
            }
        }
        // The pins belong to the two filters, so their references go before the filters are
        // released.
        SafeRelease(graph->fg_SourcePin);
        SafeRelease(graph->fg_SinkPin);
        if (graph->fg_Source) {
            // Gives back the reference taken in ConnectSourceAndSink. The DirectShow graph has
            // dropped its own above, so this can destroy the filter.
            graph->fg_Source->NonDelegatingRelease();
            graph->fg_Source = nullptr;
        }
        if (graph->fg_Sink) {
            graph->fg_Sink->NonDelegatingRelease();
            graph->fg_Sink = nullptr;
        }
        SafeRelease(graph->fg_Control);
        SafeRelease(graph->fg_Event);
        SafeRelease(graph->fg_Builder);
        if (graph->fg_Type == GRAPH_TYPE_REALTIME && closeEditor) {
            if (graph->fg_Editor)
                DestroyWindow(static_cast<HWND>(graph->fg_Editor));
            graph->fg_Editor = nullptr;
            graph->fg_StateFlags &= ~GRAPH_STATE_EDITOR_OPEN;
        }
        if (graph->fg_MediaType) {
            // Frees the format block and the structure, unlike FreeMediaType, which BuildMediaType
            // uses to keep the structure.
            DeleteMediaType(graph->fg_MediaType);
            graph->fg_MediaType = nullptr;
        }
        // IsFilterGraph has answered true for this graph up to here; the destructor takes it out
        // of the live list.
        delete graph;
    } catch (...) {
        OutputDebugStringA("DirectX plugin: Exception in CloseGraf!\n");
        *slot = nullptr;
    }
}

// Appends to the title already in "text", which must be a terminated string in a buffer of at
// least 512 characters. If no matching track or object is found, the title stays unchanged.
void PlugInWindowTitle(FilterGraph* graph, char* text) {
    if (!graph || !text || !graph->fg_Project || !IsOpenArrangement(graph->fg_Project))
        return;
    ProjektInfo* project = graph->fg_Project;
    char add[512] = {};
    // Returns the first track that matches and its number, counted from 1 by its place in the
    // list. Without a match the number is left alone.
    auto trackOf = [&](auto match, int32_t* number) -> SampleInfo* {
        int32_t n = 1;
        for (SampleInfo* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t;
             t = CountedListNext<SampleInfo>(t), ++n)
            if (match(t)) {
                *number = n;
                return t;
            }
        return nullptr;
    };
    int32_t number = 0;
    if (graph->fg_Kind == 1) {
        SampleInfo* track =
            trackOf([&](SampleInfo* t) { return t->si_MixerBlock.tf_Plugin == graph; }, &number);
        if (track)
            std::snprintf(add, sizeof add, " - %s %d  \"%s\"", LoadResString(3623), number, track->si_Name);
    } else if (graph->fg_Kind == 2) {
        std::snprintf(add, sizeof add, " - Master");
    } else if (graph->fg_Kind == 5 && graph->fg_ObjectContext) {
        PlayListEntry* object = graph->fg_ObjectContext;
        // The object is compared by address, and its name is read below only once a track was
        // found to hold it.
        auto holds = [&](SampleInfo* t) {
            for (PlayListEntry* e = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); e;
                 e = CountedListNext<PlayListEntry>(e))
                if (e == object)
                    return true;
            return false;
        };
        if (SampleInfo* track = trackOf(holds, &number))
            std::snprintf(add, sizeof add, " - %s \"%s\"  (%s %d  \"%s\")", LoadResString(1559),
                          object->ple_Name, LoadResString(3623), number, track->si_Name);
    }
    // Leaves room for the terminator in 512 characters: a title of 500 takes at most 11 more, and
    // the rest is cut off.
    std::strncat(text, add, 511 - std::strlen(text));
}
