/*
 * Runs COM video-effect plug-ins for a holder object in a track. CreateObjectPluginInstance makes
 * an instance; Construct builds its connector and registers it with the 3D manager, then Connect
 * creates the plug-in object, attaches connector and host, initialises it and walks its
 * parameters. For a frame, the position is set first and Render then passes pixel maps, length and
 * keyed values to the plug-in, which may call back into the connector for input frames, project
 * values and private data. Keyframes live in a separate table under one lock, keyed by holder and
 * parameter, so they outlast the instance until forgotten.
 */
#include "vfx/VfxPluginInstance.h"

#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"
#include "core/AppServices.h"
#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "frames/PreviewGeometry.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "audio/samples/PlaybackState.h"
#include "video/AntiCropping.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"
#include "vfx/GlobalUserInterface.h"
#include "vfx/LegacyPluginHost.h"
#include "vfx/PluginLock.h"
#include "vfx/TransitionPreview.h"
#include "vfx/Vfx3dManagerLink.h"

#include <objbase.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>

namespace {

constexpr char kUnit[] = "VfxPluginInstance.cpp";

bool Is(REFIID a, REFIID b) {
    return IsEqualIID(a, b) != 0;
}

// Shared QueryInterface body: the object answers to its own interface and to IUnknown with the
// same pointer, and the caller gets a counted reference. An interface it does not know sets the
// result to null, so the caller holds no stale pointer.
template <typename T> HRESULT Answer(T* self, REFIID riid, REFIID own, void** object) {
    if (!object)
        return E_POINTER;
    if (Is(riid, own) || Is(riid, IID_IUnknown)) {
        *object = self;
        self->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace

// ---- Private data ----

HRESULT CVFXPluginPrivateData::QueryInterface(REFIID riid, void** object) {
    return Answer(this, riid, IID_IWOXVFXPrivateData, object);
}
ULONG CVFXPluginPrivateData::Release() {
    // The count is kept in a local because the object, with m_refs in it, is gone after the
    // delete.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}
CVFXPluginPrivateData::~CVFXPluginPrivateData() {
    Free();
}
// Replaces the block with a zeroed one of the new size. The new block is obtained before the old
// one is freed, so a refused size or a failed allocation leaves the present block and its size as
// they were.
HRESULT CVFXPluginPrivateData::Allocate(int32_t size, void** buffer) {
    if (size < 1 || size > VFX_MAX_BLOCK || !buffer)
        return E_FAIL;
    void* fresh = CoreAlloc(size, TMemoryType(VFX_MEMORY_TYPE));
    if (!fresh)
        return E_OUTOFMEMORY;
    std::memset(fresh, 0, size_t(size));
    // Free answers E_FAIL when there was no block yet; that is normal on the first allocation and
    // is ignored.
    Free();
    m_buffer = fresh;
    m_size = size;
    *buffer = fresh;
    return S_OK;
}
HRESULT CVFXPluginPrivateData::Reallocate(int32_t size, void** buffer) {
    return Allocate(size, buffer);
}
HRESULT CVFXPluginPrivateData::Free() {
    if (!m_buffer)
        return E_FAIL;
    // CoreFree is given the size and memory type used at allocation, so m_size must change only
    // together with m_buffer.
    CoreFree(m_buffer, m_size, TMemoryType(VFX_MEMORY_TYPE));
    m_buffer = nullptr;
    m_size = 0;
    return S_OK;
}
// An empty object is not an error here: the answer is S_OK with a null buffer, and GetSize
// likewise gives 0.
HRESULT CVFXPluginPrivateData::GetBuffer(void** buffer) {
    if (!buffer)
        return E_FAIL;
    *buffer = m_buffer;
    return S_OK;
}
HRESULT CVFXPluginPrivateData::GetSize(int32_t* size) {
    if (!size)
        return E_FAIL;
    *size = m_size;
    return S_OK;
}

// The caller owns the one reference the new object starts with. Null bytes or a size below 1 give
// null instead of an empty object.
CVFXPluginPrivateData* MakePrivateData(const void* bytes, int32_t size) {
    if (!bytes || size < 1)
        return nullptr;
    auto* data = new (std::nothrow) CVFXPluginPrivateData;
    void* buffer = nullptr;
    // Covers both failures at once; an object whose block could not be allocated is dropped
    // through Release, since its destructor is private.
    if (!data || FAILED(data->Allocate(size, &buffer))) {
        if (data)
            data->Release();
        return nullptr;
    }
    std::memcpy(buffer, bytes, size_t(size));
    return data;
}

// Copies the bytes, so the two objects share nothing afterwards. A source without a block gives
// null, because MakePrivateData refuses a null buffer.
CVFXPluginPrivateData* CopyPrivateData(IWOXVFXPrivateData* data) {
    void* buffer = nullptr;
    int32_t size = 0;
    if (!data || FAILED(data->GetBuffer(&buffer)) || FAILED(data->GetSize(&size)))
        return nullptr;
    return MakePrivateData(buffer, size);
}

// ---- Connector ----

HRESULT CVFXPluginConnector::QueryInterface(REFIID riid, void** object) {
    return Answer(this, riid, IID_IWOXVFXPluginConnector, object);
}
ULONG CVFXPluginConnector::Release() {
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}
// Gives up the connector's own references to the private data and the input frames. The pixel maps
// handed out by GetInputFrame are members, so pointers to them end here too.
CVFXPluginConnector::~CVFXPluginConnector() {
    if (m_private)
        m_private->Release();
    for (IWOXVideoFrame*& f : m_inputs)
        if (f)
            f->Release();
}

// Finds the arrangement once and keeps it: the one set from outside, else the one containing the
// holder, else the current project. A later change of the current project is therefore not
// followed. The result can still be null, and callers check for that.
ProjektInfo* CVFXPluginConnector::Arrangement() {
    if (!m_arrangement && m_holder)
        m_arrangement = FindArrangementOfObject(m_holder);
    if (!m_arrangement)
        m_arrangement = GetCurrentVIP();
    return m_arrangement;
}

namespace {

// Visual means a sample flagged as video, picture or title; a null object or one without a sample
// is not visual.
bool IsVisualObject(const PlayListEntry* o) {
    return o && o->ple_Sample && (o->ple_Sample->si_Flags & (SI_VIDEO | SI_PICTURE | SI_TITLE));
}

} // namespace

// Input n of a plug-in of several inputs: the first visual object within the holder's span on
// the n-th track below the holder's, where a track whose first object within the span is not
// visual pushes the wanted track one further down.
PlayListEntry* CVFXPluginConnector::MultiInputObject(int32_t input) {
    SampleInfo* own = FindTrackOfObject(m_holder);
    if (!own || input < 1 || input > 6)
        return nullptr;
    // below counts the tracks passed, wanted is the track to stop at. For input 1 with an audio
    // object on the first track below, wanted rises to 2 and the second track is searched; if a
    // picture lies there within the span, below is 2 as well and that picture is returned.
    int32_t wanted = input, below = 0;
    for (auto* t = reinterpret_cast<SampleInfo*>(ListNext(&own->si_Node)); t;
         t = reinterpret_cast<SampleInfo*>(ListNext(&t->si_Node))) {
        ++below;
        for (auto* o = reinterpret_cast<PlayListEntry*>(ListFirst(&t->si_PlayListEntryList.list)); o;
             o = reinterpret_cast<PlayListEntry*>(ListNext(&o->ple_Node))) {
            // The object must lie wholly inside the holder's span; one that merely overlaps an
            // edge is passed over and does not shift the wanted track.
            if (o->ple_StartZeit < m_holder->ple_StartZeit || o->ple_EndZeit > m_holder->ple_EndZeit)
                continue;
            if (!IsVisualObject(o)) {
                ++wanted;
                break;
            }
            if (below == wanted) {
                o->ple_Flags |= PLE_FLAG_20000;
                return o;
            }
        }
        // The wanted track held no object within the span, so this input has no source. An empty
        // track uses up its input number and is not skipped.
        if (below >= wanted)
            return nullptr;
    }
    return nullptr;
}

// Renders the object behind an input at a relative position and hands out a pixel map owned by the
// connector. When no source is found the plug-in gets a black frame, not an error. The map stays
// valid until the same slot is filled again.
HRESULT CVFXPluginConnector::GetInputFrame(int32_t input, int32_t reserved, double position,
                                           VfxPixelMap** frame) {
    if (!frame || !m_holder || !m_description)
        return E_POINTER;
    if (reserved != 0)
        return E_NOTIMPL;
    *frame = nullptr;
    const int32_t type = m_description->pluginType;
    if (type == VFX_TYPE_SINGLEFX && input != 1)
        return E_FAIL;
    ProjektInfo* a = Arrangement();
    if (!a)
        return E_POINTER;
    PlayListEntry* source = nullptr;
    // The span the position refers to is the holder's, also for the neighbours of a transition; a
    // several-input source replaces it with its own span below.
    int64_t s = m_holder->ple_StartZeit, e = m_holder->ple_EndZeit;
    // A transition takes input 1 from the object before the holder in the track list and input 2
    // from the one after it; at the end of the list there is no neighbour and the input turns
    // black.
    if (type == VFX_TYPE_TRANSITION && (input == 1 || input == 2))
        source = reinterpret_cast<PlayListEntry*>(input == 1 ? ListPrev(&m_holder->ple_Node)
                                                             : ListNext(&m_holder->ple_Node));
    else if (type == VFX_TYPE_SINGLEFX)
        source = m_holder;
    else if (type == VFX_TYPE_MULTI && (source = MultiInputObject(input)) != nullptr)
        s = source->ple_StartZeit, e = source->ple_EndZeit;
    // A plug-in holder is never an input: its render would wait for the plug-in lock this render
    // may hold.
    if (source && source->ple_Sample && (source->ple_Sample->si_Flags & SI_EFFECTLIB))
        source = nullptr;
    VideoFrameRequest request;
    InitVideoFrameRequestForProject(&request, a);
    SetVideoFrameRequestRGB24(&request); // the pixel maps are 24-bit
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return E_FAIL;
    IWOXVideoFrame* f = nullptr;
    if (source) {
        // The position is a fraction of the span. Values outside 0 to 1 are clamped, and NaN or
        // infinity counts as 0, because std::clamp would let NaN through to the integer
        // conversion.
        const double at = std::clamp(std::isfinite(position) ? position : 0.0, 0.0, 1.0);
        // With s = 48000, e = 96000 and a position of 0.5, t is 48000 + 24000 = 72000; a position
        // of 1 gives e itself.
        const int64_t t = s + int64_t(double(e - s) * at);
        f = RenderSingleObject(source, FindTrackOfObjectIn(a, source), a,
                               int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)), &request, 0, allocator);
    } else if (FAILED(allocator->AllocVideoFrame(&f, &request, AVF_BLACK, kUnit, __LINE__))) {
        f = nullptr;
    }
    allocator->Release();
    // Inputs 1 to 6 have slots of their own; other numbers share slot 0, so asking for one of
    // those replaces the frame of the previous one.
    const int slot = input >= 1 && input < kInputSlots ? input : 0;
    if (!f || !DescribePixelMap(&m_inputMaps[slot], f)) {
        if (f)
            f->Release();
        return E_FAIL;
    }
    // The old frame is released only once the new one has been rendered and described, so a failed
    // request leaves it held.
    if (m_inputs[slot])
        m_inputs[slot]->Release();
    m_inputs[slot] = f;
    *frame = &m_inputMaps[slot];
    return S_OK;
}

// Makes the private data on first request, empty at that point. The connector keeps its own
// reference and the caller gets another, which it must release.
HRESULT CVFXPluginConnector::GetPrivateData(IWOXVFXPrivateData** data) {
    if (!data)
        return E_POINTER;
    if (!m_private)
        m_private = new (std::nothrow) CVFXPluginPrivateData;
    if (!m_private)
        return E_OUTOFMEMORY;
    m_private->AddRef();
    *data = m_private;
    return S_OK;
}

// Answers a plug-in's question by record id, writing into the memory the record points to. The
// record must have the expected struct size and a value pointer, even for ids that carry no value;
// an unknown id gives E_NOTIMPL.
HRESULT CVFXPluginConnector::GetValue(int32_t, VfxInfoRecord* record) {
    if (!record || record->size != sizeof(VfxInfoRecord) || !record->value)
        return E_POINTER;
    // The value type must match exactly, while the buffer may be larger than needed. This test
    // comes before a case writes through the untyped value pointer.
    const auto wants = [record](int32_t type, uint32_t bytes) {
        return record->valueType == type && record->valueSize >= bytes;
    };
    ProjektInfo* a = Arrangement();
    switch (record->id) {
    case VFX_INFO_LENGTH_FRAMES: {
        if (!wants(VFX_VALUE_INT32, 4))
            return E_FAIL;
        // Length in whole frames, rounded to the nearest. At 25 frames and 48000 samples per
        // second, a holder of 96000 samples gives 96000 * 25 / 48000 = 50. The same figures serve
        // as defaults when the arrangement lacks them.
        const double rate = a && a->pi_FrameRate > 0 ? a->pi_FrameRate : 25.0;
        const int32_t periods = a && a->pi_Periods > 0 ? a->pi_Periods : 48000;
        *static_cast<int32_t*>(record->value) =
            m_holder ? int32_t(std::lround(double(m_holder->ple_EndZeit - m_holder->ple_StartZeit) * rate /
                                           periods))
                     : 0;
        return S_OK;
    }
    case VFX_INFO_FRAME_RATE: {
        if (!wants(VFX_VALUE_DOUBLE, 8))
            return E_FAIL;
        const double rate = a ? a->pi_FrameRate : 0.0;
        // Unlike the length, an unknown rate is reported as a failure and not replaced by a
        // default; the negated comparison also catches NaN.
        if (!(rate > 0))
            return E_FAIL;
        *static_cast<double*>(record->value) = rate;
        return S_OK;
    }
    case VFX_INFO_VIDEO_SIZE: {
        if (!wants(VFX_VALUE_TWO_INT32, 8))
            return E_FAIL;
        auto* size = static_cast<int32_t*>(record->value);
        size[0] = a ? a->pi_Res[0] : 0;
        size[1] = a ? a->pi_Res[1] : 0;
        return S_OK;
    }
    case VFX_INFO_ASPECT:
        if (!wants(VFX_VALUE_DOUBLE, 8))
            return E_FAIL;
        *static_cast<double*>(record->value) = a ? GetSampleAspectRatio(a) : 0.0;
        return S_OK;
    case VFX_INFO_TITLE_SAFE: {
        // In: the rectangle; out: its part inside the arrangement's title margins, or all zero
        // unless every neighbour of the holder keeps to the margins itself.
        if (!wants(VFX_VALUE_RECT, 4 * sizeof(int32_t)))
            return E_FAIL;
        auto* v = static_cast<int32_t*>(record->value);
        // A missing neighbour counts as keeping to the margins, so a holder at either end of the
        // track depends on its one neighbour alone.
        const auto keeps = [](const PlayListEntry* o) {
            return !o || IsObjectEffectActive(o, RFX_ANTI_CROPPING, 0) != 0;
        };
        // Starts as all zero, which is what the plug-in reads back when the condition below is not
        // met.
        RECT safe{};
        // The holder's neighbours in its track's list (the node leads each object).
        const auto* prev =
            reinterpret_cast<const PlayListEntry*>(m_holder ? ListPrev(&m_holder->ple_Node) : nullptr);
        const auto* next =
            reinterpret_cast<const PlayListEntry*>(m_holder ? ListNext(&m_holder->ple_Node) : nullptr);
        if (m_holder && keeps(prev) && keeps(next))
            ApplyAntiCroppingMargins(&safe, a, RECT{v[0], v[1], v[2], v[3]});
        v[0] = int32_t(safe.left), v[1] = int32_t(safe.top), v[2] = int32_t(safe.right),
        v[3] = int32_t(safe.bottom);
        return S_OK;
    }
    case VFX_INFO_PREVIEW:
        // The plug-in's own play button: the holder's loop preview (a second press stops it).
        if (!m_holder || !a || !IsGuiThread())
            return E_FAIL;
        PreviewTransitionHolder(m_holder, a);
        return S_OK;
    case VFX_INFO_BACKGROUND_REFRESH:
        if (!wants(VFX_VALUE_INT32, 4))
            return E_FAIL;
        *static_cast<int32_t*>(record->value) = Host3DCallback(VFX_3D_BACKGROUND_REFRESH, nullptr);
        return S_OK;
    // Here the value is read, not written: 1 announces direct rendering to the 3D host, anything
    // else plain rendering.
    case VFX_INFO_RENDERS_DIRECT:
        if (!wants(VFX_VALUE_INT32, 4))
            return E_FAIL;
        Host3DCallback(*static_cast<int32_t*>(record->value) == 1 ? VFX_3D_RENDERS_DIRECT
                                                                  : VFX_3D_RENDERS_PLAIN,
                       nullptr);
        return S_OK;
    case VFX_INFO_REPORT_ERROR:
        if (!wants(VFX_VALUE_INT32, 4))
            return E_FAIL;
        // Posted, not sent, so the plug-in's call returns without waiting for the main window to
        // handle the error. Without a main window the report is dropped and still answered with
        // S_OK.
        if (HWND frame = GetMainFrameHwnd())
            PostMessageA(frame, WM_VFX_PLUGIN_ERROR, 1, LPARAM(*static_cast<int32_t*>(record->value)));
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}

// ---- Host object ----

namespace {

class CVFXPluginHost final : public IWOXVFXPluginHost {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        // This one interface is served by the global user interface object, so a plug-in can reach
        // it through the host it was given.
        if (object && Is(riid, IID_IWOXUserInterfaceCallback2))
            return GetGlobalUserInterface()->QueryInterface(riid, object);
        return Answer(this, riid, IID_IWOXVFXPluginHost, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; } // program-wide: never deleted
    STDMETHODIMP Reserved() override { return E_NOTIMPL; }
    // Alloc and Free use the same utility table, so memory made by one can be given back through
    // the other.
    STDMETHODIMP Alloc(void** out, int32_t size) override {
        if (!out)
            return E_POINTER;
        *out = GetVfxUtilityTable()->memory->alloc(size);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP Free(void* block) override {
        GetVfxUtilityTable()->memory->free(block);
        return E_NOTIMPL;
    }
    STDMETHODIMP GetMainWindow(void** window) override {
        HWND frame = GetMainFrameHwnd();
        if (!window || !frame)
            return E_POINTER;
        *window = frame;
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

} // namespace

IWOXVFXPluginHost* GetVfxPluginHost() {
    // Built on the first call and shared from then on; the language makes this initialisation safe
    // when several threads call at once.
    static CVFXPluginHost host;
    return &host;
}

// ---- Instance ----

void VfxPluginInstance::Construct(PlayListEntry* holder, ProjektInfo* arrangement) {
    // Makes Construct usable on a live instance: the earlier interfaces, connector and
    // registration are given up first. ConnectObject relies on this to return to the unconnected
    // state.
    Destroy();
    m_holder = holder;
    // The connector keeps the address of m_description, not a copy, so it sees the description
    // that Connect stores later.
    m_connector = new (std::nothrow) CVFXPluginConnector(holder, &m_description);
    if (m_connector)
        m_connector->SetArrangement(arrangement);
    RegisterWith3DManager(this);
    m_registered = true;
}

// Copies the description and the private data bytes, but makes no plug-in object; the copy stays
// unconnected until Connect is called. No arrangement is passed on, so the connector looks it up
// from the new holder when first needed.
void VfxPluginInstance::ConstructCopy(PlayListEntry* holder, const VfxPluginInstance* source) {
    Construct(holder);
    if (source && source != this) {
        m_description = source->m_description;
        SetPrivateData(source->GetPrivateDataBuffer(), source->GetPrivateDataSize());
    }
}

// May be called repeatedly, since each pointer and the flag are cleared once handled. m_holder is
// kept for a following Construct, and the registered keyframes are left alone;
// ForgetPluginKeyframes removes those.
void VfxPluginInstance::Destroy() {
    if (m_registered)
        UnregisterFrom3DManager(this);
    m_registered = false;
    // The connector is last in the list, so it still exists while the plug-in's own interfaces are
    // released.
    for (IUnknown** p :
         {reinterpret_cast<IUnknown**>(&m_render), reinterpret_cast<IUnknown**>(&m_main),
          reinterpret_cast<IUnknown**>(&m_parameters), reinterpret_cast<IUnknown**>(&m_connector)}) {
        if (*p)
            (*p)->Release();
        *p = nullptr;
    }
    m_keys.clear();
}

namespace {

// Plug-in modules stay loaded for the program's run: the objects they made may live as long.
std::mutex g_modulesLock;
std::map<std::string, HMODULE> g_modules;

typedef HRESULT (*GetClassObjectFunction)(REFCLSID, REFIID, void**);

// Makes a plug-in object straight from a DLL file through its class factory, without needing a
// registration in the system.
HRESULT CreateFromModule(const std::string& path, IUnknown** object) {
    if (!win32::ModuleFileExports(path.c_str(), "DllGetClassObject"))
        return E_FAIL;
    HMODULE module = nullptr;
    {
        // Lookup, loading and storing share one lock, so a path is loaded once even when two
        // threads ask together. The lock ends before the module's own functions are called.
        std::lock_guard lock(g_modulesLock);
        auto it = g_modules.find(path);
        module = it != g_modules.end() ? it->second : LoadLibraryExA(path.c_str(), nullptr, 0);
        if (!module)
            return E_FAIL;
        g_modules[path] = module;
    }
    // The step through void (*)() avoids the compiler's warning about casting between unrelated
    // function types.
    auto get = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(CLSID_WOXVFXPlugin, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        !factory)
        return E_FAIL;
    const HRESULT hr =
        factory->CreateInstance(nullptr, IID_IWOXVFXPluginMain, reinterpret_cast<void**>(object));
    factory->Release();
    return hr;
}

bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// Makes the plug-in object in one of two ways: by class id through COM, or from a DLL looked for
// in a list of folders. The caller owns the reference it receives.
HRESULT VfxPluginInstance::Create(IUnknown** object) {
    *object = nullptr;
    if (m_description.creation == VFX_CREATE_COCREATE)
        return CoCreateInstance(m_description.classId, nullptr, CLSCTX_INPROC_SERVER, IID_IWOXVFXPluginMain,
                                reinterpret_cast<void**>(object));
    // The DLL must be given as a bare file name; an empty name or one with a slash or backslash is
    // refused before the folders are searched.
    if (m_description.creation != VFX_CREATE_COMDLL || !m_description.comDll[0] ||
        std::strpbrk(m_description.comDll, "/\\"))
        return E_FAIL;
    // The plug-in folders only; the holder's own folder when it lies inside the transition folders.
    const std::string components = GetComponentFolder();
    std::vector<std::string> folders = {components + "/VfxPlugins/", components + "/RegModule/",
                                        std::string(GetProgramFolder().GetString())};
    const VfxPluginSample* sample = m_holder ? GetPluginSample(m_holder->ple_Sample) : nullptr;
    if (sample && !sample->folder.empty() && IsInProgramPluginFolder((sample->folder + sample->name).c_str()))
        folders.push_back(sample->folder);
    // The order of the list is the order of preference. A file that exists but yields no object
    // does not end the search. Folder and name are joined as they stand, so a folder in the list
    // must end with its separator.
    for (const std::string& folder : folders) {
        const std::string path = folder + m_description.comDll;
        if (FileExists(path) && SUCCEEDED(CreateFromModule(path, object)) && *object)
            return S_OK;
    }
    return E_FAIL;
}

bool VfxPluginInstance::Connect(const VfxPluginDescription& description) {
    // Stored before Create, which reads the creation kind, class id and DLL name from it.
    m_description = description;
    IUnknown* object = nullptr;
    if (FAILED(Create(&object)) || !object) {
        TraceLog("%s(%ld) VfxPluginInstance::Connect: the plug-in object of \"%s\" was not created\n", kUnit,
                 int32_t(__LINE__), description.comDll);
        return false;
    }
    const bool connected = ConnectObject(object);
    // Drops the creation reference; a connected instance lives on through the interfaces
    // ConnectObject queried.
    object->Release();
    return connected;
}

// Takes the interfaces from the object, attaches the host side and initialises the plug-in. The
// render and main interfaces are required, the parameter and attach interfaces optional. A failure
// in a required step resets the instance, so Connected() does not report a half-connected plug-in.
bool VfxPluginInstance::ConnectObject(IUnknown* object) {
    if (!object || !m_connector)
        return false;
    if (FAILED(object->QueryInterface(IID_IWOXVFXRender, reinterpret_cast<void**>(&m_render))) || !m_render ||
        FAILED(object->QueryInterface(IID_IWOXVFXPluginMain, reinterpret_cast<void**>(&m_main))) || !m_main) {
        // Read before Destroy, which releases the connector that holds it; the rebuilt connector
        // then gets the same arrangement.
        ProjektInfo* arrangement = m_connector->Arrangement();
        Destroy();
        Construct(m_holder, arrangement);
        return false;
    }
    if (FAILED(object->QueryInterface(IID_IWOXVFXParameters, reinterpret_cast<void**>(&m_parameters))))
        m_parameters = nullptr;
    IWOXVFXAttach* attach = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IWOXVFXAttach, reinterpret_cast<void**>(&attach))) && attach) {
        // Both objects are attached before Initialise, so the plug-in can already use them while
        // it initialises.
        attach->Attach(m_connector, 0);
        attach->Attach(GetVfxPluginHost(), 0);
        attach->Release();
    }
    if (FAILED(m_main->Initialise(m_description.pluginType == VFX_TYPE_SINGLEFX ? 1 : 2))) {
        ProjektInfo* arrangement = m_connector->Arrangement();
        Destroy();
        Construct(m_holder, arrangement);
        return false;
    }
    if (m_parameters)
        EnumerateParameters();
    return true;
}

// Walks the plug-in's parameter tree, collects the keys of the keyed parameters for Render and
// registers those with a double value for keyframes. Called by ConnectObject once initialisation
// has succeeded.
void VfxPluginInstance::EnumerateParameters() {
    if (!m_parameters || !m_main)
        return;
    VfxInfoRecord info{sizeof(VfxInfoRecord), 16, VFX_VALUE_FOUR_INT32, VFX_INFO_PARAMETER_SET, 0, m_info};
    m_main->GetInfo(0, &info);
    // Depth first; a level is entered once (a plug-in naming a level again, or the top level 0 as
    // a child, does not lead the walk round), and the walk stops after VFX_MAX_PARAMETERS.
    std::set<int32_t> entered = {0};
    int32_t visited = 0;
    struct Frame {
        int32_t level;
        VfxParameterDescription current;
        bool started;
    };
    // An explicit stack in place of recursion. If level 0 holds P (child level 5) and R, and level
    // 5 holds Q, the order is P, Q, R: when level 5 runs out its frame is popped and level 0 goes
    // on from P.
    std::vector<Frame> stack;
    stack.push_back(Frame{0, {}, false});
    while (!stack.empty() && visited < VFX_MAX_PARAMETERS) {
        Frame& f = stack.back();
        // To get the next parameter, the plug-in is handed the description it gave last on this
        // level; the first call on a level starts from an empty one.
        VfxParameterDescription d = f.started ? f.current : VfxParameterDescription{};
        d.size = sizeof d;
        if (FAILED(m_parameters->Enumerate(f.started ? 1 : 0, &d, f.level)) || d.size != sizeof d) {
            stack.pop_back();
            continue;
        }
        f.started = true;
        f.current = d;
        ++visited;
        if (!(d.flags & VFX_PARAM_NOT_KEYED)) {
            VfxParameterKey key;
            std::memcpy(key.data(), d.key, 16);
            double values[3] = {0, 0, 0};
            bool isDouble = true;
            for (int32_t kind : {VFX_VALUE_KIND_DEFAULT, VFX_VALUE_KIND_MINIMUM, VFX_VALUE_KIND_MAXIMUM}) {
                double v = 0;
                VfxInfoRecord r{sizeof(VfxInfoRecord), 8, VFX_VALUE_DOUBLE, 0, 0, &v};
                const bool ok =
                    SUCCEEDED(m_parameters->GetValue(&d, kind, &r)) && r.valueType == VFX_VALUE_DOUBLE;
                // A default that cannot be read as a double means the parameter is not registered
                // for keyframes. A missing minimum or maximum merely becomes 0, and with both at 0
                // GetValueAt does not clamp.
                if (kind == VFX_VALUE_KIND_DEFAULT && !ok)
                    isDouble = false;
                values[kind == VFX_VALUE_KIND_DEFAULT   ? 0
                       : kind == VFX_VALUE_KIND_MINIMUM ? 1
                                                        : 2] = ok ? v : 0;
            }
            // The key is listed even when the parameter is not registered; Render then passes over
            // it because PluginFxItem::IsValid answers false.
            m_keys.push_back(key);
            if (isDouble && m_holder)
                RegisterPluginKeyframeParam(m_holder, key, values[0], values[1], values[2]);
        }
        // Must stay the last use of the loop's frame: push_back may move the stack's storage and
        // leave the reference f dangling.
        if (d.childLevel != 0 && entered.insert(d.childLevel).second)
            stack.push_back(Frame{d.childLevel, {}, false});
    }
}

void VfxPluginInstance::SetRenderPosition(int32_t position) {
    if (!m_holder)
        return;
    ProjektInfo* a = m_connector ? m_connector->Arrangement() : nullptr;
    const double rate = a && a->pi_FrameRate > 0 ? a->pi_FrameRate : 25.0;
    const int32_t periods = a && a->pi_Periods > 0 ? a->pi_Periods : 48000;
    // Converts timeline samples to a frame number counted from the holder's start. With a start of
    // 48000, a position of 96000, 25 frames and 48000 samples per second, the result is 48000 * 25
    // / 48000 = 25. Atomic, so it can be set on one thread and read by Render on another.
    m_position.store(int32_t(std::lround(double(position - m_holder->ple_StartZeit) * rate / periods)));
}

void VfxPluginInstance::ShowSettings() {
    if (m_main)
        m_main->Settings(0);
}
void VfxPluginInstance::CloseSettings() {
    if (m_main)
        m_main->Settings(1);
}
void VfxPluginInstance::SetState(int32_t state) {
    if (m_main)
        m_main->SetState(state);
}

namespace {
// Returns a counted reference that the caller must release, or null. Through GetPrivateData this
// also creates the private data object if there was none.
IWOXVFXPrivateData* PrivateOf(CVFXPluginConnector* connector) {
    IWOXVFXPrivateData* data = nullptr;
    if (connector && SUCCEEDED(connector->GetPrivateData(&data)))
        return data;
    return nullptr;
}
} // namespace

int32_t VfxPluginInstance::GetPrivateDataSize() const {
    IWOXVFXPrivateData* data = PrivateOf(m_connector);
    int32_t size = 0;
    if (data) {
        data->GetSize(&size);
        data->Release();
    }
    return size;
}

// The pointer stays owned by the private data and is valid only until that block is reallocated or
// freed or the connector goes. Null when nothing is stored.
const void* VfxPluginInstance::GetPrivateDataBuffer() const {
    IWOXVFXPrivateData* data = PrivateOf(m_connector);
    void* buffer = nullptr;
    if (data) {
        data->GetBuffer(&buffer);
        data->Release(); // the connector keeps its reference
    }
    return buffer;
}

// The bytes are copied. The buffer must not lie in this instance's own private data, because
// Allocate frees the old block before the copy is made.
bool VfxPluginInstance::SetPrivateData(const void* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return false;
    IWOXVFXPrivateData* data = PrivateOf(m_connector);
    void* target = nullptr;
    const bool ok = data && SUCCEEDED(data->Allocate(size, &target));
    if (ok)
        std::memcpy(target, buffer, size_t(size));
    if (data)
        data->Release();
    return ok;
}

namespace {
// True only for a value of exactly 1; a missing plug-in, a failed query or another number counts
// as no.
bool AskFlag(IWOXVFXPlugin* main, int32_t id) {
    int32_t value = 0;
    VfxInfoRecord r{sizeof(VfxInfoRecord), 4, VFX_VALUE_INT32, id, 0, &value};
    return main && SUCCEEDED(main->GetInfo(0, &r)) && value == 1;
}
} // namespace

bool VfxPluginInstance::IsCapable() {
    // The plug-in is asked once and the answer kept. Call this after connecting: without m_main
    // the first answer is false, and that is what is kept.
    if (!m_asked) {
        m_capable = AskFlag(m_main, VFX_INFO_CAPABLE);
        m_asked = true;
    }
    return m_capable;
}
bool VfxPluginInstance::IsSingleCapable() {
    return AskFlag(m_main, VFX_INFO_SINGLE_CAPABLE);
}

// Drives one frame through the plug-in in a fixed order: Begin, inputs, position and length, keyed
// values, Render, End. True means the plug-in was run, or that there is no arrangement and the
// output was left untouched; the plug-in's own result is not examined.
bool VfxPluginInstance::Render(IWOXVideoFrame* a, IWOXVideoFrame* b, IWOXVideoFrame* output) {
    if (!m_render || !m_main || !m_holder || !output)
        return false;
    ProjektInfo* arrangement = m_connector ? m_connector->Arrangement() : nullptr;
    if (!arrangement)
        return true;
    VfxPixelMap ma{}, mb{}, mo{};
    if (!DescribePixelMap(&ma, a) || !DescribePixelMap(&mo, output))
        return false;
    // Types other than the single effect are handled as transitions here, so they need the second
    // frame as well.
    const bool transition = m_description.pluginType != VFX_TYPE_SINGLEFX;
    if (transition && !DescribePixelMap(&mb, b))
        return false;
    int32_t length = 0;
    VfxInfoRecord lengthRecord{sizeof(VfxInfoRecord), 4, VFX_VALUE_INT32, VFX_INFO_LENGTH_FRAMES, 0, &length};
    // Uses the connector's own answer, so the length set here is the one the plug-in gets when it
    // asks for it. The connector cannot be null at this point, since the arrangement came from it.
    m_connector->GetValue(0, &lengthRecord);
    // Held until the function returns, and taken only after the checks, so a refused call does not
    // wait for it.
    Vfx3DRenderLock lock;
    m_render->Begin(transition ? VFX_CATEGORY_TRANSITION : VFX_CATEGORY_SINGLE);
    m_render->AddInput(&ma);
    if (transition)
        m_render->AddInput(&mb);
    m_render->SetParameter(VFX_PARAM_POSITION, m_position.load());
    m_render->SetParameter(VFX_PARAM_LENGTH, length);
    for (const VfxParameterKey& key : m_keys) {
        PluginFxItem item(m_holder, key);
        if (item.IsValid() && item.IsAnimated()) {
            const double periodsPerFrame = (arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 48000) /
                                           (arrangement->pi_FrameRate > 0 ? arrangement->pi_FrameRate : 25.0);
            // Turns the frame number back into timeline samples: frame 25 at 1920 samples per
            // frame, with a start of 48000, gives 96000. Keyframes are therefore looked up at the
            // rounded frame position, on the timeline's scale and not relative to the holder.
            const int32_t at =
                m_holder->ple_StartZeit + int32_t(std::lround(m_position.load() * periodsPerFrame));
            m_render->SetKeyedValue(key.data(), 1, item.GetValueAt(at));
        }
    }
    m_render->Render(&mo);
    m_render->End();
    return true;
}

// Returns whether the object has a connected plug-in. An instance already present is only asked
// for its state, not connected again.
bool CreateObjectPluginInstance(PlayListEntry* object, ProjektInfo* arrangement) {
    const VfxPluginSample* sample = object ? GetPluginSample(object->ple_Sample) : nullptr;
    if (!sample || !sample->hasDescription)
        return false;
    if (object->ple_EffectInstance)
        return static_cast<VfxPluginInstance*>(object->ple_EffectInstance)->Connected();
    auto* instance = new (std::nothrow) VfxPluginInstance;
    if (!instance)
        return false;
    instance->Construct(object, arrangement);
    const bool connected = instance->Connect(sample->description);
    PluginLockScope lock(kUnit, __LINE__);
    // Stored even when connecting failed. The object then owns an unconnected instance, and later
    // calls answer false without a new attempt.
    object->ple_EffectInstance = instance;
    return connected;
}

// ---- Keyframes ----

namespace {

// What is known of one parameter of one holder; the map keeps the keyframes sorted by position,
// which GetValueAt's search needs.
struct KeyedParameter {
    double defaultValue = 0, minimum = 0, maximum = 0;
    std::map<int32_t, double> keyframes;
};
std::mutex g_keyframesLock;
// The holder's address serves as identity. Entries must be forgotten when the holder goes, or a
// new object at the same address would take them over.
std::map<std::pair<const PlayListEntry*, VfxParameterKey>, KeyedParameter> g_keyframes;

} // namespace

void RegisterPluginKeyframeParam(PlayListEntry* holder, const VfxParameterKey& key, double defaultValue,
                                 double minimum, double maximum) {
    if (!holder)
        return;
    std::lock_guard lock(g_keyframesLock);
    // Registering again updates the default and range but keeps the keyframes, so connecting a
    // plug-in anew does not lose them. Swapped limits are put in order.
    KeyedParameter& p = g_keyframes[{holder, key}];
    p.defaultValue = defaultValue, p.minimum = std::min(minimum, maximum),
    p.maximum = std::max(minimum, maximum);
}

bool SetPluginKeyframe(PlayListEntry* holder, const VfxParameterKey& key, int32_t position, double value) {
    std::lock_guard lock(g_keyframesLock);
    auto it = g_keyframes.find({holder, key});
    // The parameter must have been registered first. NaN and infinity are refused because they
    // would spread through the interpolation.
    if (it == g_keyframes.end() || !std::isfinite(value))
        return false;
    // A keyframe already at this position is overwritten. The value is stored as given; the range
    // is applied on reading.
    it->second.keyframes[position] = value;
    return true;
}

void ForgetPluginKeyframes(PlayListEntry* holder) {
    std::lock_guard lock(g_keyframesLock);
    // Removes the holder's entries in one pass; erase returns the following iterator, so the loop
    // goes on without touching the removed one.
    for (auto it = g_keyframes.begin(); it != g_keyframes.end();)
        it = it->first.first == holder ? g_keyframes.erase(it) : std::next(it);
}

PluginFxItem::PluginFxItem(PlayListEntry* holder, const VfxParameterKey& key)
    : m_holder(holder), m_key(key) {}

// Valid means that the parameter is registered for this holder; it may still have no keyframes.
bool PluginFxItem::IsValid() const {
    std::lock_guard lock(g_keyframesLock);
    return m_holder && g_keyframes.count({m_holder, m_key});
}

bool PluginFxItem::IsAnimated() const {
    std::lock_guard lock(g_keyframesLock);
    auto it = g_keyframes.find({m_holder, m_key});
    return it != g_keyframes.end() && !it->second.keyframes.empty();
}

// Takes the lock by itself, as IsValid and IsAnimated do, so the entry may vanish between those
// calls and this one; the answer is then 0. Without keyframes the default is returned.
double PluginFxItem::GetValueAt(int32_t position) const {
    std::lock_guard lock(g_keyframesLock);
    auto it = g_keyframes.find({m_holder, m_key});
    if (it == g_keyframes.end())
        return 0;
    const KeyedParameter& p = it->second;
    double v = p.defaultValue;
    if (!p.keyframes.empty()) {
        // Finds the first keyframe at or after the position. Before the first keyframe its value
        // holds, and after the last one that value holds.
        auto after = p.keyframes.lower_bound(position);
        if (after == p.keyframes.begin())
            v = after->second;
        else if (after == p.keyframes.end())
            v = std::prev(after)->second;
        else {
            auto before = std::prev(after);
            // With keyframes 10 at 0 and 20 at 1000, position 250 gives t = 0.25 and v = 12.5. The
            // divisor cannot be 0, as the two keyframes are neighbours in a map with unique
            // positions.
            const double t = double(position - before->first) / double(after->first - before->first);
            v = before->second + (after->second - before->second) * t;
        }
    }
    // A range that is empty, such as 0 to 0, means no limit. With a range of 0 to 12, the 12.5
    // above would come back as 12.
    return p.maximum > p.minimum ? std::clamp(v, p.minimum, p.maximum) : v;
}
