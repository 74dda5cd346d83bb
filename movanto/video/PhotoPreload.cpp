// The adoption of pictures prepared by the cache reader thread.
#include "video/PhotoPreload.h"

#include "frames/AviCache.h"
#include "model/ObjectSearch.h"
#include "video/Video1.h"
#include "video/Video3Picture.h"
#include "video/VideoOutput.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <new>
#include <strings.h>

CBMProjectHolder::CBMProjectHolder(BMPObject* copy) : m_copy(copy) {}

// The copy given to the constructor is taken over as it is, so the creator must not free it once a
// holder exists.
CBMProjectHolder::~CBMProjectHolder() {
    FreeBMPObject(m_copy);
}

STDMETHODIMP CBMProjectHolder::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The class has a second base, CReleasable, so the cast fixes which base the untyped pointer
    // refers to. Both identifiers get the same pointer.
    if (riid == IID_IPreparedBMPObject || riid == IID_IUnknown) {
        *object = static_cast<IPreparedBMPObject*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP CBMProjectHolder::GetPreparedObject(BMPObject** object, const char** fileName) {
    if (!object)
        return E_POINTER;
    *object = m_copy;
    if (fileName)
        *fileName = m_copy ? m_copy->FileName().c_str() : nullptr;
    return m_copy ? S_OK : E_FAIL;
}

CBMProjectHolder* CreateBMProjectHolder(BMPObject* object) {
    if (!object)
        return nullptr;
    // The worker fills this duplicate while the GUI thread goes on using the original; the two
    // meet again in OnFrameReady, where the frames are adopted.
    BMPObject* copy = object->Duplicate();
    if (!copy)
        return nullptr;
    // A preloaded mark would keep the copy from caching what the worker prepares.
    copy->ClearFlags(BMPOBJ_PRELOADED);
    auto* holder = new (std::nothrow) CBMProjectHolder(copy);
    // Without a holder nobody owns the copy, so it is freed here.
    if (!holder)
        FreeBMPObject(copy);
    return holder;
}

// With addRef false the count starts at 0, and the first user has to call AddRef before any
// Release. A Release at 0 would give -1, which does not delete the object.
CPreloadBMPCB::CPreloadBMPCB(CVideoEngine* context, bool addRef)
    : m_context(context), m_refs(addRef ? 1 : 0) {
    // The reference keeps the engine, and with it the list that OnFrameReady reads, alive until
    // the result has arrived.
    if (m_context)
        m_context->AddRef();
}

CPreloadBMPCB::~CPreloadBMPCB() {
    if (m_context)
        m_context->Release();
}

// Answers no interface, not even IUnknown; the out pointer is still cleared, so a caller that
// ignores the result finds null.
STDMETHODIMP CPreloadBMPCB::QueryInterface(REFIID, void** object) {
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP_(ULONG) CPreloadBMPCB::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

STDMETHODIMP_(ULONG) CPreloadBMPCB::Release() {
    // The new count is kept in a local because m_refs no longer exists after the delete. Comparing
    // this value also means that just one of several threads releasing together sees 0.
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

STDMETHODIMP CPreloadBMPCB::OnFrameReady(IWOXVideoFrame*, IUnknown* result, DWORD, DWORD) {
    if (!m_context)
        return E_UNEXPECTED;
    if (!result)
        return E_POINTER;
    ProjektInfo* arrangement = m_context->Arrangement();
    // The arrangement may have been closed while the worker was busy, so its pointer is checked
    // against the known projects before anything in it is read. The current arrangement is
    // accepted as well.
    if (!arrangement || (!IsValidProjekt(arrangement) && arrangement != GetCurrentArrangement()))
        return E_INVALIDARG;
    IPreparedBMPObject* prepared = nullptr;
    const HRESULT hr = result->QueryInterface(IID_IPreparedBMPObject, reinterpret_cast<void**>(&prepared));
    if (FAILED(hr) || !prepared)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    BMPObject* object = nullptr;
    const char* fileName = nullptr;
    // The engine's first entry supplies the track to search. An empty list or an entry without a
    // track skips the search, and the call still succeeds.
    const CVideoListEntry* first = m_context->Head();
    if (SUCCEEDED(prepared->GetPreparedObject(&object, &fileName)) && object && fileName && first &&
        first->m_pTrack) {
        for (auto* o = CountedListFirst<PlayListEntry>(first->m_pTrack->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            if (!o->ple_Sample || !(o->ple_Sample->si_Flags & SI_PICTURE) || !o->ple_PI)
                continue;
            // The picture file's path as the requests spell it.
            FrameRequestKey key;
            // Only the path of this key is compared, so the position 0 does not matter here.
            // Building it with MakeFrameRequestKey gives the same spelling as the request had; the
            // comparison ignores ASCII case.
            MakeFrameRequestKey(&key, o->ple_PI, 0, 2);
            BMPObject* own = FindBMPObject(o->ple_PI);
            // The mark is set only after a successful adoption. PreloadUpcomingPictures skips
            // marked caches, so marking one that took nothing would keep its picture from being
            // requested again.
            if (own && own != object && strcasecmp(key.frk_Path, fileName) == 0 &&
                own->AdoptPreloaded(object))
                own->SetFlags(BMPOBJ_PRELOADED);
        }
    }
    // The object and the file name belong to the result, so this reference may go only after the
    // search has finished with both.
    prepared->Release();
    return hr;
}

// ---- read-ahead of the playback step -------------------------------------------------------------

namespace {

std::atomic<int32_t> g_preloadTime{10000};

// Made busy by a never-cache state or a preload that has already come.
constexpr DWORD kBusyFlags = BMPOBJ_NEVER_CACHE | BMPOBJ_NEVER_CACHE2 | BMPOBJ_PRELOADED;

bool IsPhotoObjectOf(const PlayListEntry* o) {
    return o && o->ple_Sample && (o->ple_Sample->si_Flags & SI_PICTURE) && o->ple_PI;
}

// The object alone in an engine at its start, as the list there holds it, with the preloading
// state; its picture then asks to be prepared.
void PreparePictureAhead(ProjektInfo* arrangement, PlayListEntry* object, SampleInfo* track,
                         const VideoFrameRequest& request, IWOXVideoAllocator* allocator) {
    // A negative start offset counts as 0: a start of 48000 with an offset of 2000 gives 50000,
    // with -2000 it stays 48000.
    const int32_t at = object->ple_StartZeit + std::max(0, object->ple_StartOffset);
    CVideoEngine* engine = CreateVideoEngine(arrangement, at, &request, 0, allocator, nullptr);
    if (!engine)
        return;
    // The full list is built first, only to learn the state flags the object has among its
    // neighbours at this position. The list is then emptied and rebuilt with this one object, so
    // that no other picture is prepared along with it.
    engine->BuildRenderList();
    engine->PrepareList();
    if (CVideoListEntry* listed = engine->FindEntry(object)) {
        // A cross-fade pairing names a neighbour of the full list, which the list of the object
        // alone does not hold.
        const uint32_t state =
            listed->m_dwFlags & ~(VLE_OWNS_OBJECT | VLE_CROSSFADE_UPPER | VLE_CROSSFADE_LOWER);
        // The state was copied out beforehand, because the entry found belongs to the list being
        // emptied here.
        engine->ClearList();
        if (CVideoListEntry* entry =
                engine->AddRenderEntry(object, track, state | VLE_THREADED_FETCH | VLE_PRELOADER)) {
            engine->PrepareList();
            engine->DecideOutputFormat();
            CVideoListEntryPicture view(entry, entry->GetEngineQuality());
            PrefetchPictureFrame(&view);
        }
    }
    engine->Release();
}

} // namespace

// A negative time becomes 0, which turns the read-ahead off in effect: the window then begins at
// the object's start, where preparation is no longer asked for.
void SetBitmapPreloadTime(int32_t milliseconds) {
    g_preloadTime.store(std::max(0, milliseconds));
}

int32_t GetBitmapPreloadTime() {
    return g_preloadTime.load();
}

int PreloadUpcomingPictures(ProjektInfo* arrangement, int32_t position) {
    if (!arrangement || !IsThreadingEnabled(THREADING_PICTURES) || !IsOpenArrangement(arrangement) ||
        !CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList))
        return 0;
    // Milliseconds become samples: 10000 ms at 48000 per second give 480000. The product needs 64
    // bits, since 50000 ms at that rate is 2400000000 before the division.
    const int64_t distance = int64_t{GetBitmapPreloadTime()} * std::max(0, arrangement->pi_Periods) / 1000;
    VideoFrameRequest request;
    VideoOutputDevice* device = CreateVideoOutputDevicePtr(arrangement);
    // The pictures are prepared in the format of the output device when there is one, otherwise in
    // that of the project. The device is needed for its mode alone and is released straight after.
    if (device)
        InitVideoFrameRequestForDevice(&request, arrangement, device->mode);
    else
        InitVideoFrameRequestForProject(&request, arrangement);
    if (device)
        ReleaseVideoOutputDevice(device);
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return 0;
    for (auto* track = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); track;
         track = CountedListNext(track)) {
        for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            if (!IsPhotoObjectOf(o))
                continue;
            BMPObject* cache = FindBMPObject(o->ple_PI);
            if (!cache)
                continue;
            // With a distance of 480000, an object starting at 600000 has its window from 120000
            // on. Position 300000 lies inside it; 100000, or any position from the end on, clears
            // the mark so that a later approach can prepare the picture again. A start of 200000
            // gives a window from 0.
            const int64_t from = std::max<int64_t>(0, int64_t{o->ple_StartZeit} - distance);
            if (position < from || position >= o->ple_EndZeit) {
                cache->ClearFlags(BMPOBJ_PRELOADED);
                continue;
            }
            // An object already under the position is left alone and keeps its mark; only the
            // stretch before its start is used for preparing.
            if (position >= o->ple_StartZeit || (cache->Flags() & kBusyFlags))
                continue;
            FrameRequestKey key;
            MakeFrameRequestKey(&key, o->ple_PI, GetPicturePreloadPosition(o), 2);
            // A request that is still waiting has set no mark yet, so without this test each
            // further pass would prepare the same picture again.
            if (IsFrameRequestQueued(key))
                continue;
            PreparePictureAhead(arrangement, o, track, request, allocator);
        }
    }
    allocator->Release();
    return 1;
}
