// The frame-composing engine, its render entries and the cross-fades and transitions between them.
#include "video/VideoEngine.h"

#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/GPUVideoMixer.h"
#include "video/MixPrimitives.h"
#include "video/ObjectFrames.h"
#include "video/ObjectMixModes.h"
#include "video/ReleaseRef.h"
#include "video/Video1.h"
#include "video/VideoEngineFrames.h"
#include "model/EffectPointsText.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Passed with the line number to trace messages and to the calls that allocate or copy frames.
const char kUnit[] = "Video1.cpp";
// Entries' memory an engine keeps for its next list.
constexpr int32_t kSpareEntryLimit = 64;

std::atomic<VideoSourceReaderLookup> g_readerLookup{nullptr};
std::atomic<int64_t> g_maxBitmapPixels{4000000};

// The engine is one caller at a time: a thread already inside is refused (it would wait for
// itself), every other thread waits for its turn.
std::mutex g_engineMutex;
// The mutex guards the busy mark, the owner and the waiter count, and is held only briefly. During
// rendering the busy mark alone keeps the door shut, so other threads can still take the mutex to
// queue up.
std::condition_variable g_engineFree;
bool g_engineBusy = false;
std::thread::id g_engineOwner;
int32_t g_engineWaiters = 0;
// The door's engine, kept between frames with its entries' memory so a steady render loop makes
// none. Only the thread holding the door (g_engineBusy) touches it; it keeps nothing of the
// previous frame, and the next frame's list is built again from the arrangement.
CVideoEngine* g_doorEngine = nullptr;

// An object without a sample has kind 0, so every test built on this answers false for it and for
// null.
uint32_t KindOf(const PlayListEntry* object) {
    return object && object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}
bool IsVisual(const PlayListEntry* o) {
    return (KindOf(o) & VE_KIND_VISUAL) != 0;
}
bool IsRenderable(const PlayListEntry* o) {
    return (KindOf(o) & VE_KIND_RENDERABLE) != 0;
}
bool IsEffectObject(const PlayListEntry* o) {
    return (KindOf(o) & VE_KIND_EFFECT) != 0;
}
bool IsSingleTrackTransition(const PlayListEntry* o) {
    return o && (o->ple_Flags2 & PLE2_TRANSITION);
}
bool IsAlphaMaskObject(const PlayListEntry* o) {
    return o && (KindOf(o) & (VE_KIND_VIDEO | VE_KIND_PICTURE)) && (o->ple_PictureFlags & 0x40000000u);
}
// Judges by the object, whereas IsHolder judges by the flags of the entry. An object that is only
// a single-track transition passes here but gets no holder flag from AddRenderEntry.
bool IsTransitionObject(const PlayListEntry* o) {
    return IsEffectObject(o) || IsSingleTrackTransition(o) || IsAlphaMaskObject(o);
}
bool IsHolder(const CVideoListEntry* e) {
    return e && (e->m_dwFlags & (VLE_ALPHA_HOLDER | VLE_PLUGIN_HOLDER));
}
bool IsOpaquePicture(const PlayListEntry* o) {
    return o && (o->ple_PictureFlags & GRAPHIC_SOLID);
}

// The track's flags: its picture switched off, solo.
const uint32_t TRACK_VIDEO_OFF = 0x1u;
const uint32_t TRACK_SOLO = 0x4u;

// The start belongs to the object and the end does not: one from 100 to 200 is active at 100 and
// at 199, but not at 200. The object must not be null.
bool IsObjectActiveAt(const PlayListEntry* object, int32_t position) {
    if (position < object->ple_StartZeit)
        return false;
    if (position < object->ple_EndZeit)
        return true;
    const auto* next = CountedListNext(object);
    const int32_t end = next ? std::min(object->ple_EndZeit, next->ple_EndZeit) : object->ple_EndZeit;
    return position < end && (IsSingleTrackTransition(object) || (object->ple_Flags & 0x80u));
}

using FrameRef = ReleaseRef<IWOXVideoFrame>;

// The entry takes a reference of its own and the caller keeps the one it has. Adding before
// releasing matters when both are the same frame.
void SetFrame(CVideoListEntry* entry, IWOXVideoFrame* frame) {
    if (frame)
        frame->AddRef();
    if (entry->m_pFrame)
        entry->m_pFrame->Release();
    entry->m_pFrame = frame;
}

CVideoListEntry* CrossFadePartner(CVideoListEntry* e) {
    return FindCrossFadePartner(e);
}

} // namespace

namespace {
std::atomic<const VfxTransitionHooks*> g_vfxHooks{nullptr};
} // namespace

void SetVfxTransitionHooks(const VfxTransitionHooks* hooks) {
    NoteServiceSeam("SetVfxTransitionHooks", hooks != nullptr);
    NoteServiceTableSource("SetVfxTransitionHooks", [] { return g_vfxHooks.load(); });
    if (g_vfxHooks.exchange(hooks) == hooks)
        return;
    // The kept engine is touched only by the door's holder: wait for the door.
    std::unique_lock lock(g_engineMutex);
    if (g_engineBusy && g_engineOwner == std::this_thread::get_id())
        return; // called from inside a render: the engine frees its record itself
    // When the wait ends the mutex is held and nobody is inside, so no thread can take the kept
    // engine until this function returns.
    g_engineFree.wait(lock, [] { return !g_engineBusy; });
    if (g_doorEngine)
        g_doorEngine->ReleaseVfxContext();
}

// The record is released through the table it was made with, not the current global one, which may
// have been replaced. Both pointers are cleared, so a second call finds nothing to do.
void CVideoEngine::ReleaseVfxContext() {
    if (m_vfxContext && m_vfxHooks && m_vfxHooks->release)
        m_vfxHooks->release(&m_vfxContext);
    m_vfxContext = nullptr;
    m_vfxHooks = nullptr;
}

void SetVideoSourceReaderLookup(VideoSourceReaderLookup lookup) {
    g_readerLookup.store(lookup);
}

VideoSourceReaderLookup GetVideoSourceReaderLookup() {
    return g_readerLookup.load();
}

// Render entries ---------------------------------------------------------------------------------

IWOXVideoFrame* GetEntryFrame(CVideoListEntry* entry, uint32_t fetchFlags) {
    // The frame comes with a reference for the caller, who has to release it.
    return entry ? entry->GetFrame(fetchFlags) : nullptr;
}

// The engine ---------------------------------------------------------------------------------------

CVideoEngine::CVideoEngine() : CUnknown("CVideoEngine", nullptr) {}

CVideoEngine::~CVideoEngine() {
    // Reset comes first because clearing the list moves entries' memory to the spare chain, which
    // the loop below then frees.
    Reset();
    ReleaseVfxContext();
    while (SpareEntry* spare = m_spare) {
        m_spare = spare->next;
        ::operator delete(spare);
    }
}

// Drops everything that belongs to one frame. The spare memory and the transition record stay,
// which is what makes keeping an engine between frames worthwhile; only the destructor or a change
// of hooks lets the record go.
void CVideoEngine::Reset() {
    ClearList();
    if (m_output)
        m_output->Release();
    m_output = nullptr;
    if (m_allocator)
        m_allocator->Release();
    m_allocator = nullptr;
    SetGPUMixer(nullptr);
    m_arrangement = nullptr;
    m_position = -1;
    m_request = {};
    m_state = 0;
    m_requestFlags = 0;
}

void CVideoEngine::SetGPUMixer(IGPUVideoMixer* mixer) {
    if (mixer)
        mixer->AddRef();
    if (m_gpuMixer)
        m_gpuMixer->Release();
    m_gpuMixer = mixer;
}

STDMETHODIMP CVideoEngine::NonDelegatingQueryInterface(REFIID riid, void** object) {
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// The list and the output are left alone, so the engine has to be new or Reset. A null request
// keeps the stored one, and a null allocator is accepted as long as Render is not called.
void CVideoEngine::Init(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request,
                        uint32_t flags, IWOXVideoAllocator* allocator) {
    m_arrangement = arrangement;
    m_position = position;
    if (request)
        m_request = *request;
    m_state = 0;
    m_requestFlags = flags;
    if (allocator)
        allocator->AddRef();
    if (m_allocator)
        m_allocator->Release();
    m_allocator = allocator;
}

void CVideoEngine::Append(CVideoListEntry* entry) {
    entry->prev = m_tail;
    entry->next = nullptr;
    if (m_tail)
        m_tail->next = entry;
    else
        m_head = entry;
    m_tail = entry;
    ++m_count;
}

// Destroys the entry, so a caller that walks the list has to read its next pointer beforehand.
void CVideoEngine::RemoveEntry(CVideoListEntry* entry) {
    if (!entry)
        return;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        m_head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        m_tail = entry->prev;
    --m_count;
    // The object was built by placement new, so its destructor is called by hand and the raw
    // memory is either chained as a spare or given back to operator delete.
    entry->~CVideoListEntry();
    if (m_spareCount < kSpareEntryLimit) {
        auto* spare = reinterpret_cast<SpareEntry*>(entry);
        spare->next = m_spare;
        m_spare = spare;
        ++m_spareCount;
    } else {
        ::operator delete(static_cast<void*>(entry));
    }
}

void CVideoEngine::ClearList() {
    while (m_head)
        RemoveEntry(m_head);
}

CVideoListEntry* CVideoEngine::FindEntry(const PlayListEntry* object) const {
    for (CVideoListEntry* e = m_head; e; e = e->next)
        if (e->m_pPLE == object)
            return e;
    return nullptr;
}

// Returns null and leaves the list unchanged when the object is null, cannot be rendered or is not
// active at the engine's position, so Init has to come first. New entries go to the end, which
// makes list order the order of layers, bottom first.
CVideoListEntry* CVideoEngine::AddRenderEntry(PlayListEntry* object, SampleInfo* track, uint32_t entryState) {
    if (!object || !IsRenderable(object) || !IsObjectActiveAt(object, m_position))
        return nullptr;
    // Spare memory is used before any is allocated, the most recently freed piece first.
    void* memory = m_spare;
    if (m_spare) {
        m_spare = m_spare->next;
        --m_spareCount;
    } else {
        memory = ::operator new(sizeof(CVideoListEntry), std::nothrow);
    }
    if (!memory)
        return nullptr;
    auto* entry = new (memory) CVideoListEntry(object, track, this, entryState);
    // Holders are known before preparing: the neighbour searches of the list need them.
    if (IsEffectObject(object))
        entry->m_dwFlags |= VLE_PLUGIN_HOLDER;
    else if (IsAlphaMaskObject(object))
        entry->m_dwFlags |= VLE_ALPHA_HOLDER;
    Append(entry);
    return entry;
}

void CVideoEngine::BuildRenderList() {
    ClearList();
    if (!m_arrangement)
        return;
    // Three ways to choose: 'P' if at least one object carries edit flag 0x20, and then only such
    // objects count; else 'T' if a track is solo, and then only solo tracks count; else every
    // track whose picture is not switched off.
    char mode = 0;
    for (auto* t = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); t && !mode;
         t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (o->ple_EditFlags & 0x20u) {
                mode = 'P';
                break;
            }
    if (!mode)
        for (auto* t = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); t;
             t = CountedListNext(t))
            if (t->si_MixerBlock.tf_Flags & TRACK_SOLO)
                mode = 'T';
    for (auto* t = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); t;
         t = CountedListNext(t)) {
        const uint32_t trackFlags = t->si_MixerBlock.tf_Flags;
        // In mode 'P' the track flags are ignored, so a marked object shows even on a track that
        // is switched off.
        const bool takesPart =
            mode == 'P' || (mode == 'T' ? (trackFlags & TRACK_SOLO) : !(trackFlags & TRACK_VIDEO_OFF));
        if (!takesPart)
            continue;
        bool effectTaken = false;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            if (mode == 'P' && !(o->ple_EditFlags & 0x20u))
                continue;
            // One effect object per track is enough. The mark is set only when an entry was really
            // added, so an effect that is not active at this position does not block a later one.
            if (effectTaken && IsEffectObject(o))
                continue;
            if (IsVisual(o) && (o->ple_Flags & PLE_FLAG_20000) && !(m_requestFlags & VEF_INCLUDE_HIDDEN))
                continue;
            if (AddRenderEntry(o, t, 0) && IsEffectObject(o))
                effectTaken = true;
        }
    }
    // Effects alone have nothing to work on. The emptied list makes Render return the black frame.
    bool anyVisual = false;
    for (CVideoListEntry* e = m_head; e && !anyVisual; e = e->next)
        anyVisual = IsVisual(e->m_pPLE);
    if (!anyVisual)
        ClearList();
}

// Looks at the nearest entry that has an object and no further: if that one does not qualify,
// there is no partner on that side.
CVideoListEntry* CVideoEngine::FindTransitionPartner(CVideoListEntry* holder, bool backwards) const {
    if (!holder)
        return nullptr;
    CVideoListEntry* e = backwards ? holder->prev : holder->next;
    while (e && !e->m_pPLE)
        e = backwards ? e->prev : e->next;
    if (!e)
        return nullptr;
    // A single-track transition joins only objects of its own track.
    if (IsSingleTrackTransition(holder->m_pPLE) && e->m_pTrack != holder->m_pTrack)
        return nullptr;
    const PlayListEntry* o = e->m_pPLE;
    // An ordinary picture qualifies even before its frame is fetched. A mask, a transition or a
    // non-visual object counts only once its entry carries a frame.
    if (IsVisual(o) && !IsSingleTrackTransition(o) && !(IsAlphaMaskObject(o) && !e->m_pFrame))
        return e;
    return e->m_pFrame ? e : nullptr;
}

CVideoListEntry* CVideoEngine::TransitionHolderOf(CVideoListEntry* entry) const {
    if (!entry)
        return nullptr;
    if (IsHolder(entry))
        return entry;
    // A holder of a single-track transition claims only entries of its own track; other holders
    // claim their neighbours on any track.
    const auto sameTrackOk = [entry](CVideoListEntry* h) {
        return !IsSingleTrackTransition(h->m_pPLE) || h->m_pTrack == entry->m_pTrack;
    };
    // The following holder wins over the preceding one. In the list A, H1, B, H2, C the middle
    // picture belongs to H2, but MixAll starts at A, so H1 merges A and B first and the result
    // then meets H2.
    if (IsHolder(entry->next) && sameTrackOk(entry->next))
        return entry->next;
    if (IsHolder(entry->prev) && sameTrackOk(entry->prev))
        return entry->prev;
    return nullptr;
}

// Gives each entry its provisional layer, prepares it, sets the opacities of cross-fades, then
// drops what is covered and numbers the rest. The counter is the layer the next picture will get.
void CVideoEngine::PrepareList() {
    int32_t counter = 0;
    for (CVideoListEntry* e = m_head; e; e = e->next) {
        if (!IsRenderable(e->m_pPLE))
            continue;
        if (IsTransitionObject(e->m_pPLE)) {
            if (e->m_pFrame)
                TraceLog("%s(%ld) CVideoEngine::PrepareList ERROR: preparing a mix that has already been "
                         "completed - "
                         "we're not ready for this\n",
                         kUnit, int32_t(__LINE__));
            // A transition lies on the layer of the picture before it, if it has one, rather than
            // on a layer of its own.
            e->Prepare(FindTransitionPartner(e, true) ? std::max(0, counter - 1) : counter);
            continue;
        }
        // Asked before preparing, because the lower half of a pair must not advance the counter:
        // with A and B fading and C above them the layers are 0, 0 and 1.
        const bool lower = IsCrossFadePair(e, e->next, m_position);
        e->Prepare(counter);
        if ((e->m_dwFlags & VLE_CROSSFADE_UPPER) && e->prev) {
            // The incoming object's share grows over the overlap.
            CVideoListEntry* l = e->prev;
            const PlayListEntry *a = l->m_pPLE, *b = e->m_pPLE;
            // The overlap runs from the start of the upper object to the end of the lower one. If
            // the lower ends at 1200, the upper starts at 1000 and the position is 1050, the upper
            // gets 50 * 256 / 200 = 64 and the lower 192.
            const int64_t span = int64_t{a->ple_EndZeit} - b->ple_StartZeit;
            // Multiplied in 64 bits, since a distance above 8388607 times 256 would not fit in 32.
            const int64_t in = (int64_t{m_position} - b->ple_StartZeit) * 256 / span;
            e->m_wOpacity = static_cast<uint16_t>(std::clamp<int64_t>(in, 0, 256));
            // The two shares add up to exactly 256, which DropHiddenEntries relies on to recognise
            // a pair that covers completely.
            l->m_wOpacity = static_cast<uint16_t>(256 - e->m_wOpacity);
        }
        if (!lower)
            ++counter;
    }
    // Dropping comes before numbering, so that the final layers start at 0 again without gaps.
    DropHiddenEntries();
    NumberLayers();
}

// Looks for the highest layer that covers the whole picture and removes the entries below it from
// the front of the list. With layers 0, 1 and 2, of which 1 is opaque and full-frame, the limit is
// 1 and only layer 0 goes.
void CVideoEngine::DropHiddenEntries() {
    int32_t limit = 0;
    bool examined = false;
    for (CVideoListEntry* e = m_head; e; e = e->next) {
        if (!IsRenderable(e->m_pPLE) || IsHolder(e) || e->m_lMixIndex < limit)
            continue;
        CVideoListEntry* partner = CrossFadePartner(e);
        if (!partner) {
            examined = true;
            // Every condition is needed: a picture in a transition, with alpha or transparency,
            // smaller than the frame or below full opacity lets something beneath it show through.
            if (!TransitionHolderOf(e) && (e->m_dwFlags & VLE_FULL_FRAME) &&
                !(e->m_dwFlags & VLE_ALPHA_FLAGS) && !(e->m_dwFlags & VLE_TRANSPARENT) &&
                IsOpaquePicture(e->m_pPLE) && e->m_wOpacity >= 256)
                limit = e->m_lMixIndex;
        } else if (partner == e->next) {
            examined = true;
            const auto plain = [](const CVideoListEntry* x) {
                return (x->m_dwFlags & VLE_FULL_FRAME) &&
                       !(x->m_dwFlags & (VLE_ALPHA_FLAGS | VLE_TRANSPARENT)) && !IsHolder(x) &&
                       IsOpaquePicture(x->m_pPLE);
            };
            // Neither half of a fade is fully opaque alone, but two plain pictures whose shares
            // reach 256 hide everything beneath them.
            if (plain(e) && plain(partner) && e->m_wOpacity + partner->m_wOpacity >= 256)
                limit = e->m_lMixIndex;
            // Moves to the upper half, so the loop goes on after the pair and does not judge that
            // half on its own.
            e = partner;
        }
    }
    // The list holds nothing but holders, so the limit is set above the layers and they go: a lone
    // effect on layer 0 with a count of 1 is removed.
    if (!examined)
        limit = m_count;
    while (m_head && m_head->m_lMixIndex < limit)
        RemoveEntry(m_head);
}

void CVideoEngine::NumberLayers() {
    int32_t sum = 0;
    for (CVideoListEntry* e = m_head; e; e = e->next) {
        if (!IsRenderable(e->m_pPLE))
            continue;
        // A transition without a frame shares the layer of the picture before it and does not
        // raise the number; max keeps it at 0 when it comes first.
        if (IsTransitionObject(e->m_pPLE) && !e->m_pFrame) {
            e->m_lMixIndex = std::max(0, sum - 1);
            continue;
        }
        e->m_lMixIndex = sum;
        if (!(e->m_dwFlags & VLE_CROSSFADE_LOWER))
            ++sum;
    }
}

// Goes from the top layer downwards and stops at the first entry without bit 0x1, so the entries
// with that bit form an unbroken run at the top. Without a mixer no entry is asked.
void CVideoEngine::DecideGPU() {
    if (!m_gpuMixer)
        return;
    for (CVideoListEntry* e = m_tail; e; e = e->prev) {
        e->DecideGPU();
        if (!(e->m_dwGPUFlags & 0x1u))
            break;
    }
}

void CVideoEngine::DecideOutputFormat() {
    // Bit 0x1 means that the black frame of Render keeps the requested format; when it is clear,
    // Render asks for RGB24 instead. It survives only for an empty list and a request other than
    // RGB24.
    m_state |= 1u;
    if (IsEqualGUID(m_request.subtype, MEDIASUBTYPE_RGB24))
        m_state &= ~1u;
    if (!m_head)
        return; // the black frame keeps the request's format
    // The entries' frames are RGB24 throughout: no step of theirs works in the request's YUV.
    m_state &= ~1u;
    for (CVideoListEntry* e = m_head; e; e = e->next)
        e->DecideFormat();
}

HRESULT CVideoEngine::MixWithDst(CVideoListEntry* entry) {
    // The entry gets the address of the output, which is null before the first mix. If it is still
    // null at the end, Render falls back to the black frame.
    return entry->Mix(&m_output);
}

HRESULT CVideoEngine::MixAll() {
    HRESULT result = S_OK;
    for (CVideoListEntry* e = m_head; e;) {
        if (CrossFadePartner(e) || TransitionHolderOf(e)) {
            // The surviving entry is looked at again instead of being mixed at once, as it may
            // take part in another transition. Each of these calls takes at least one entry out of
            // the list, so the loop comes to an end.
            e = MixTransition(e);
            continue;
        }
        result = MixWithDst(e);
        if (FAILED(result))
            return result;
        // Read before the removal, which destroys the entry. Entries marked VLE_KEEP stay in the
        // list after mixing.
        CVideoListEntry* next = e->next;
        if (!(e->m_dwFlags & VLE_KEEP))
            RemoveEntry(e);
        e = next;
    }
    return result;
}

// Returns S_OK after making a copy, 1 when the output was writable already and a failure code
// otherwise. When copying fails, the output remains the read-only frame.
HRESULT CVideoEngine::MakeResultWritable() {
    if (!m_output)
        return E_FAIL;
    if (!(m_output->GetFlags() & VFF_READONLY))
        return 1;
    IWOXVideoFrame* copy = DuplicateVideoFrame(m_output, m_allocator, kUnit, __LINE__, -1.0);
    if (!copy) {
        TraceLog("%s(%ld) VIDEO ENGINE ERROR - failed to copy read only frame (out of memory?) -> cannot "
                 "return non "
                 "read only frame\n",
                 kUnit, int32_t(__LINE__));
        return E_FAIL;
    }
    m_output->Release();
    m_output = copy;
    return S_OK;
}

IWOXVideoFrame* CVideoEngine::Render() {
    if (!m_arrangement || !m_allocator)
        return nullptr;
    // The order matters: preparing settles which entries remain and their layers, and the two
    // decisions after it work on that final list.
    PrepareList();
    DecideGPU();
    DecideOutputFormat();
    // Taken now, because mixing removes the entries and the count would be wrong later.
    const bool notify = m_count > 1;
    if (notify)
        NotifyEngineFrame(true);
    // Sends the closing notice on every way out of the function, but only if the opening one was
    // sent.
    struct EndNotice {
        bool on;
        ~EndNotice() {
            if (on)
                NotifyEngineFrame(false);
        }
    } endNotice{notify};
    if (m_head && SUCCEEDED(MixAll()) && m_output) {
        if (!(m_requestFlags & VEF_READONLY_OK))
            MakeResultWritable();
        // The caller gets a reference of its own; the engine's is dropped by the next Reset or by
        // the destructor.
        m_output->AddRef();
        return m_output;
    }
    // Reached when the list is empty, mixing failed or nothing was drawn. The request is copied so
    // that a change to RGB24 does not alter the engine's own.
    VideoFrameRequest wanted = m_request;
    if (!(m_state & 1u))
        SetVideoFrameRequestRGB24(&wanted);
    IWOXVideoFrame* black = nullptr;
    if (FAILED(m_allocator->AllocVideoFrame(&black, &wanted, AVF_BLACK | AVF_REUSABLE, kUnit, __LINE__)))
        return nullptr;
    return black;
}

// Transitions --------------------------------------------------------------------------------------

CVideoListEntry* CVideoEngine::MixTransition(CVideoListEntry* entry) {
    // Resolves a cross-fade or a transition around the entry and returns the entry at which MixAll
    // goes on. The following entry is read now because the given one may be destroyed on the way.
    CVideoListEntry* after = entry->next;
    HRESULT result = S_OK;
    if (CrossFadePartner(entry)) {
        CVideoListEntry* survivor = MixCrossFadePair(entry, &result);
        if (!survivor) {
            TraceLog("%s(%ld) MixTransition: WARNING - cross fade failed\n", kUnit, int32_t(__LINE__));
            // The mix may already have destroyed the entry, so its address is looked up in the
            // list before anything is removed.
            if (FindEntryPointer(entry))
                RemoveEntry(entry);
        }
        return survivor;
    }
    CVideoListEntry* holder = TransitionHolderOf(entry);
    if (!holder) {
        TraceLog("%s(%ld) MixTransition: ERROR - not a transition\n", kUnit, int32_t(__LINE__));
        RemoveEntry(entry);
        return after;
    }
    CVideoListEntry* outgoing = FindTransitionPartner(holder, true);
    CVideoListEntry* incoming = FindTransitionPartner(holder, false);
    // A holder without a picture on either side has no effect and is simply taken out.
    if (!outgoing && !incoming) {
        after = holder->next;
        RemoveEntry(holder);
        return after;
    }
    CVideoListEntry* mixed = nullptr;
    // The effect is tried first. A null result leaves all three entries in the list, and the cases
    // below then handle them without it.
    if (holder->m_dwFlags & VLE_PLUGIN_HOLDER)
        mixed = MixVfxTransition(outgoing, holder, incoming, &result);
    if (mixed)
        return mixed;
    // With only one neighbour there is nothing to mix: the holder goes and the remaining picture
    // continues with its own opacity.
    if (!outgoing) {
        RemoveEntry(holder);
        return incoming;
    }
    if (incoming)
        return MixPlainTransition(outgoing, holder, incoming, &result);
    RemoveEntry(holder);
    return outgoing;
}

bool CVideoEngine::FindEntryPointer(const CVideoListEntry* entry) const {
    // Compares addresses without reading through the pointer, so it can be asked about an entry
    // that has been destroyed.
    for (CVideoListEntry* e = m_head; e; e = e->next)
        if (e == entry)
            return true;
    return false;
}

CVideoListEntry* CVideoEngine::MixCrossFadePair(CVideoListEntry* entry, HRESULT* result) {
    CVideoListEntry* partner = CrossFadePartner(entry);
    if (!partner) {
        CVideoListEntry* next = entry->next;
        RemoveEntry(entry);
        if (result)
            *result = E_FAIL;
        // With its partner gone, the following entry must no longer be treated as the upper half
        // of a pair.
        if (next)
            next->m_dwFlags &= ~VLE_CROSSFADE_UPPER;
        return next;
    }
    // Whichever half was given, the earlier one in the list is passed as the lower.
    return partner == entry->next ? MixCrossFade(entry, partner, result)
                                  : MixCrossFade(partner, entry, result);
}

IWOXVideoFrame* CVideoEngine::GetFrameForCrossFade(CVideoListEntry* entry, uint32_t flags) {
    IWOXVideoFrame* frame = GetEntryFrame(entry, (m_requestFlags & VEF_QUALITY_MASK) | 0x1u);
    if (!frame)
        return nullptr;
    // Flag 0x4 asks for a frame that may be written to, so a read-only or borrowed one is replaced
    // by a copy.
    if ((flags & 0x4u) && (frame->GetFlags() & (VFF_READONLY | VFF_BORROWED))) {
        IWOXVideoFrame* copy = DuplicateVideoFrame(frame, m_allocator, kUnit, __LINE__, -1.0);
        frame->Release();
        if (!copy) {
            TraceLog("%s(%ld) GetFrameForCrossFade ERROR - failed to copy read only frame (out of memory?) "
                     "-> failed "
                     "to calculate SingleFX\n",
                     kUnit, int32_t(__LINE__));
            return nullptr;
        }
        // The copy becomes the entry's frame as well, so what is mixed into it shows up when the
        // entry is drawn later. The entry holds its own reference beside the one returned.
        SetFrame(entry, copy);
        frame = copy;
    }
    return frame;
}

// Mixes the upper picture into the frame of the lower one and returns the entry that lives on; the
// other is removed. A returned entry does not mean that both were mixed: the result tells when one
// was dropped or had no frame.
CVideoListEntry* CVideoEngine::MixCrossFade(CVideoListEntry* lower, CVideoListEntry* upper, HRESULT* result) {
    HRESULT local = S_OK;
    HRESULT& r = result ? *result : local;
    if (!lower || !upper) {
        TraceLog("%s(%ld) CVideoEngine::MixCrossFade ERROR: NULL argument\n", kUnit, int32_t(__LINE__));
        r = E_INVALIDARG;
        return nullptr;
    }
    // A share of 256 leaves nothing for the other picture, so it is dropped without fetching a
    // frame. If both have 256, the lower one stays.
    if (lower->m_wOpacity >= 256) {
        RemoveEntry(upper);
        r = VE_MIX_DROPPED;
        lower->m_dwFlags &= ~VLE_CROSSFADE_LOWER;
        return lower;
    }
    if (upper->m_wOpacity >= 256) {
        TraceLog(
            "%s(%ld) CVideoEngine::MixCrossFade WARNING: this is not a cross fade - just taking right video "
            "frame\n",
            kUnit, int32_t(__LINE__));
        RemoveEntry(lower);
        r = VE_MIX_DROPPED;
        upper->m_dwFlags &= ~VLE_CROSSFADE_UPPER;
        return upper;
    }
    const RECT output{0, 0, m_request.width, m_request.height};
    RECT a = lower->m_rcDst, b = upper->m_rcDst, mix;
    // The area covers both pictures, clipped to the output: 0,0-100,100 and 50,50-200,200 with an
    // output of 160x120 give 0,0-160,120.
    UnionRect(&mix, &a, &b);
    IntersectRect(&mix, &mix, &output);
    // The upper frame is fetched first and without a copy. If it is missing, the lower one needs
    // no writable copy, which is asked for only afterwards because the result is written into it.
    FrameRef upperFrame(GetFrameForCrossFade(upper, 0));
    if (!upperFrame.p) {
        RemoveEntry(upper);
        r = VE_E_NO_INPUT;
        return lower;
    }
    FrameRef lowerFrame(GetFrameForCrossFade(lower, 0x4u));
    if (!lowerFrame.p) {
        RemoveEntry(lower);
        r = VE_E_NO_INPUT;
        return upper;
    }
    // From here on one of the two carries on alone, so neither keeps the mark of a pair.
    lower->m_dwFlags &= ~VLE_CROSSFADE_LOWER;
    upper->m_dwFlags &= ~VLE_CROSSFADE_UPPER;
    BOOL alphaActive = FALSE;
    r = CrossFade(lowerFrame.p->GetBitmapInfo(), lowerFrame.p->GetBits(), mix,
                  lowerFrame.p->GetAlphaBitmapInfo(), lowerFrame.p->GetAlphaBits(), &alphaActive,
                  lower->m_wOpacity, upperFrame.p->GetBitmapInfo(), upperFrame.p->GetBits(), mix,
                  upperFrame.p->GetAlphaBitmapInfo(), upperFrame.p->GetAlphaBits(), upper->m_wOpacity);
    if (r == S_OK || r == S_FALSE) {
        // The merged picture carries both shares, so 192 and 64 make it fully opaque with 256.
        lower->m_wOpacity = static_cast<uint16_t>(std::min(256, lower->m_wOpacity + upper->m_wOpacity));
        lower->m_rcDst = mix;
        lowerFrame.p->SetRect(&mix);
        RemoveEntry(upper);
        r = S_OK;
        return lower;
    }
    if (r == VE_MIX_DROPPED)
        TraceLog("%s(%ld) CVideoEngine::MixCrossFade WARNING: this is not a cross fade but we've called "
                 "CrossFade. "
                 "How did that happen?\n",
                 kUnit, int32_t(__LINE__));
    // When the mix was declined or dropped the lower picture continues alone; after any other
    // failure the upper one does, and the result keeps the error code.
    if (r == VE_E_DECLINED || r == VE_MIX_DROPPED) {
        RemoveEntry(upper);
        r = VE_MIX_DROPPED;
        return lower;
    }
    RemoveEntry(lower);
    return upper;
}

// Turns the transition into a cross-fade by setting the two shares from the position and leaving
// the rest to MixCrossFade. Both pictures must be given, while the holder is removed in any case.
// Their former opacities are overwritten.
CVideoListEntry* CVideoEngine::MixPlainTransition(CVideoListEntry* outgoing, CVideoListEntry* holder,
                                                  CVideoListEntry* incoming, HRESULT* result) {
    // The incoming object's share grows over the transition object's span.
    if (holder && holder->m_pPLE) {
        const PlayListEntry* t = holder->m_pPLE;
        // At least 1, so that an object without length does not cause a division by zero. From
        // 1000 to 1400 at position 1100 the incoming share is 100 * 256 / 400 = 64 and the
        // outgoing 192. At 1000 it is 0, and MixCrossFade then just drops the incoming picture.
        const int64_t span = std::max<int64_t>(1, int64_t{t->ple_EndZeit} - t->ple_StartZeit);
        incoming->m_wOpacity = static_cast<uint16_t>(
            std::clamp<int64_t>((int64_t{m_position} - t->ple_StartZeit) * 256 / span, 0, 256));
    }
    outgoing->m_wOpacity = static_cast<uint16_t>(256 - incoming->m_wOpacity);
    RemoveEntry(holder);
    CVideoListEntry* survivor = MixCrossFade(outgoing, incoming, result);
    if (!survivor) {
        RemoveEntry(outgoing);
        return incoming;
    }
    return survivor;
}

// Lets the installed hooks mix the two pictures. On success the result lies in the outgoing entry,
// and the holder and the incoming entry are removed; on null no entry has been removed and the
// caller falls back to a plain fade.
CVideoListEntry* CVideoEngine::MixVfxTransition(CVideoListEntry* outgoing, CVideoListEntry* holder,
                                                CVideoListEntry* incoming, HRESULT* result) {
    if (!holder || !IsEffectObject(holder->m_pPLE) || !holder->m_pTrack || (!outgoing && !incoming)) {
        if (result)
            *result = E_INVALIDARG;
        return nullptr;
    }
    PlayListEntry* object = holder->m_pPLE;
    // Loaded once, so the same table is used for the whole call even if another is installed
    // meanwhile.
    const VfxTransitionHooks* hooks = g_vfxHooks.load();
    HRESULT r = E_NOTIMPL;
    if (hooks && hooks->mix && outgoing && incoming && !(object->ple_Flags & PLE_FLAG_20000)) {
        if (m_vfxHooks != hooks)
            ReleaseVfxContext(); // a record of hooks since replaced
        m_vfxHooks = hooks;
        FrameRef second(GetFrameForCrossFade(incoming, 0));
        // The outgoing frame has to be writable, as it receives the result. It is not fetched at
        // all if the incoming one is missing.
        FrameRef first(second.p ? GetFrameForCrossFade(outgoing, 0x4u) : nullptr);
        r = first.p && second.p ? hooks->mix(&m_vfxContext, m_arrangement, object, m_position,
                                             incoming->m_pPLE, first.p, second.p)
                                : VE_E_NO_INPUT;
        // Marks the object as one the hooks cannot handle, so later frames go straight to the
        // plain fade. Other failures leave no mark and are tried again with the next frame.
        if (r == E_NOTIMPL)
            object->ple_Flags |= PLE_FLAG_20000;
    }
    if (result)
        *result = r == S_OK ? S_OK : E_NOTIMPL;
    if (r != S_OK)
        return nullptr; // a plain cross-fade instead
    RemoveEntry(holder);
    RemoveEntry(incoming);
    return outgoing;
}

// Creation and the door -----------------------------------------------------------------------------

namespace {

// A display back-end with a hardware mixer offers it on its output device.
void TakeDeviceMixer(CVideoEngine* engine, IUnknown* outputDevice) {
    IGPUVideoMixer* mixer = nullptr;
    if (outputDevice &&
        SUCCEEDED(outputDevice->QueryInterface(IID_IGPUVideoMixer, reinterpret_cast<void**>(&mixer))) &&
        mixer) {
        engine->SetGPUMixer(mixer);
        // The engine took its own reference in SetGPUMixer; this gives back the one from
        // QueryInterface.
        mixer->Release();
    }
}

// The door's kept engine made ready for this frame, or a new one.
CVideoEngine* TakeDoorEngine(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request,
                             uint32_t flags, IWOXVideoAllocator* allocator, IUnknown* outputDevice) {
    // To be called only by the thread that holds the door. The global is emptied while the engine
    // is in use, which lets PutDoorEngine store it again.
    CVideoEngine* engine = g_doorEngine;
    g_doorEngine = nullptr;
    if (!engine)
        return CreateVideoEngine(arrangement, position, request, flags, allocator, outputDevice);
    engine->Init(arrangement, position, request, flags, allocator);
    TakeDeviceMixer(engine, outputDevice);
    return engine;
}

// Keeps the engine for the next frame when nobody else holds it; else lets it go.
void PutDoorEngine(CVideoEngine* engine) {
    // Reset runs while the door is still held and drops the frame, allocator and mixer before the
    // engine is stored or released.
    engine->Reset();
    if (!g_doorEngine && engine->RefCount() == 1)
        g_doorEngine = engine;
    else
        engine->NonDelegatingRelease();
}

// The kept engine goes at exit unless a frame is being made.
struct DoorEngineCloser {
    ~DoorEngineCloser() {
        CVideoEngine* engine = nullptr;
        {
            // Static objects of one source are destroyed in reverse order, so this one must stay
            // defined after the mutex it locks here.
            std::lock_guard lock(g_engineMutex);
            if (g_engineBusy)
                return;
            engine = g_doorEngine;
            g_doorEngine = nullptr;
        }
        // Released after the lock is gone, as the engine's destructor can call into the transition
        // hooks.
        if (engine)
            engine->NonDelegatingRelease();
    }
} g_doorEngineCloser;

} // namespace

CVideoEngine* CreateVideoEngine(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request,
                                uint32_t flags, IWOXVideoAllocator* allocator, IUnknown* outputDevice) {
    if (!arrangement)
        return nullptr;
    auto* engine = new (std::nothrow) CVideoEngine;
    if (!engine)
        return nullptr;
    // The caller owns this one reference and gives it back with NonDelegatingRelease. The list is
    // still empty; it is filled by BuildRenderList or AddRenderEntry.
    engine->NonDelegatingAddRef();
    engine->Init(arrangement, position, request, flags, allocator);
    TakeDeviceMixer(engine, outputDevice);
    return engine;
}

int32_t CountVideoEngineWaiters() {
    std::lock_guard lock(g_engineMutex);
    // Counts the threads waiting in GetVideoFrameFromVIP only; a wait in SetVfxTransitionHooks is
    // not included.
    return g_engineWaiters;
}

namespace {

// Few arrangements play at once: a short list beats a map.
std::mutex g_playPositionLock;
// The arrangement serves only as a key: its address is compared, not followed, and no reference is
// held. A negative position has to be set to remove its entry.
std::vector<std::pair<const ProjektInfo*, int32_t>> g_playPositions;

} // namespace

void SetVideoEnginePlayPosition(ProjektInfo* arrangement, int32_t position) {
    if (!arrangement)
        return;
    std::lock_guard lock(g_playPositionLock);
    auto it = std::find_if(g_playPositions.begin(), g_playPositions.end(),
                           [arrangement](const auto& p) { return p.first == arrangement; });
    if (position < 0) {
        if (it != g_playPositions.end())
            g_playPositions.erase(it);
    } else if (it != g_playPositions.end()) {
        it->second = position;
    } else {
        g_playPositions.emplace_back(arrangement, position);
    }
}

int32_t GetVideoEnginePlayPosition(const ProjektInfo* arrangement) {
    std::lock_guard lock(g_playPositionLock);
    for (const auto& p : g_playPositions)
        if (p.first == arrangement)
            return p.second;
    return -1;
}

IWOXVideoFrame* GetVideoFrameFromVIP(ProjektInfo* arrangement, int32_t position,
                                     const VideoFrameRequest* request, uint32_t flags,
                                     IWOXVideoAllocator* allocator, IUnknown* outputDevice) {
    if (!arrangement || !IsVideoFrameRequestValid(request))
        return nullptr;
    // Given or global, the pool carries one extra reference from here on, so the same Release
    // serves both cases.
    IWOXVideoAllocator* pool = allocator;
    if (pool)
        pool->AddRef();
    else if (FAILED(GetGlobalVideoAllocator(&pool)) || !pool)
        return nullptr;
    {
        std::unique_lock lock(g_engineMutex);
        if (g_engineBusy && g_engineOwner == std::this_thread::get_id()) {
            lock.unlock();
            TraceLog("%s(%ld) GetVideoFrameFromVIP ERROR: called recursively by the same thread\n", kUnit,
                     int32_t(__LINE__));
            pool->Release();
            return nullptr;
        }
        ++g_engineWaiters;
        g_engineFree.wait(lock, [] { return !g_engineBusy; });
        --g_engineWaiters;
        // Set while the mutex is held, which then ends with this block, so rendering itself runs
        // without it.
        g_engineBusy = true;
        g_engineOwner = std::this_thread::get_id();
    }
    // Opens the door on every way out. It is destroyed when the function ends, after
    // PutDoorEngine, so the next thread finds the engine already stored.
    struct Leave {
        ~Leave() {
            {
                std::lock_guard lock(g_engineMutex);
                g_engineBusy = false;
                g_engineOwner = std::thread::id();
            }
            g_engineFree.notify_one();
        }
    } leave;
    IWOXVideoFrame* frame = nullptr;
    CVideoEngine* engine = TakeDoorEngine(arrangement, position, request, flags, pool, outputDevice);
    // The engine holds its own reference to the pool since Init, so this one can go before
    // rendering.
    pool->Release();
    if (engine) {
        engine->BuildRenderList();
        frame = engine->Render();
        PutDoorEngine(engine);
    }
    return frame;
}

IWOXVideoFrame* GetVideoFrameFromVIPDefault(ProjektInfo* arrangement, int32_t position,
                                            const VideoFrameRequest* request, uint32_t flags,
                                            IWOXVideoAllocator* allocator) {
    return GetVideoFrameFromVIP(arrangement, position, request, flags, allocator, nullptr);
}

IWOXVideoFrame* GetVideoFrameFromVIPForDevice(ProjektInfo* arrangement, int32_t position,
                                              const VideoFrameRequest* request, uint32_t flags,
                                              IWOXVideoAllocator* allocator, IUnknown* outputDevice) {
    return GetVideoFrameFromVIP(arrangement, position, request, flags, allocator, outputDevice);
}

// Siblings of the door ---------------------------------------------------------------------------

void SetMaxBitmapPixels(int64_t pixels) {
    g_maxBitmapPixels = pixels < 0 ? 0 : pixels;
}

int64_t GetMaxBitmapPixels(const CVideoEngine* engine) {
    // During an export the answer is 0 whatever limit is set; a null engine gets the set limit.
    if (engine && (engine->RequestFlags() & VEF_DURING_EXPORT))
        return 0;
    return g_maxBitmapPixels.load();
}

PlayListEntry* FindLinkedVideoObject(int32_t linkKey) {
    // Key 0 means not linked; without this test it would match every selected visual object that
    // has no link.
    if (linkKey == 0)
        return nullptr;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
            for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
                 o = CountedListNext(o))
                if ((o->ple_Flags & PLE_SELECTED) && IsVisual(o) && o->ple_LinkId == linkKey)
                    return o;
    return nullptr;
}

IWOXVideoFrame* RenderSingleObject(PlayListEntry* object, SampleInfo* track, ProjektInfo* arrangement,
                                   int32_t position, const VideoFrameRequest* request, uint32_t flags,
                                   IWOXVideoAllocator* allocator) {
    if (!object || !IsVisual(object) || !arrangement || !allocator || !IsVideoFrameRequestValid(request))
        return nullptr;
    // Uses an engine of its own instead of the door's, so this neither waits for another render
    // nor is refused inside one.
    CVideoEngine* engine = CreateVideoEngine(arrangement, position, request, flags, allocator, nullptr);
    if (!engine)
        return nullptr;
    const uint32_t state =
        (flags & VEF_SINGLE_WORKER) && (KindOf(object) & VE_KIND_VIDEO) ? VLE_THREADED_FETCH : 0u;
    IWOXVideoFrame* frame = nullptr;
    // The list is not built from the arrangement, so solo, switched-off tracks and the hidden flag
    // play no part. An object that is not active at the position gives null, not a black frame.
    if (engine->AddRenderEntry(object, track, state))
        frame = engine->Render();
    engine->NonDelegatingRelease();
    return frame;
}

IWOXVideoFrame* GetPLEVideoFrameAtPosition(PlayListEntry* object, int32_t position,
                                           const VideoFrameRequest* request, uint32_t flags,
                                           IWOXVideoAllocator* allocator) {
    // A non-visual object is replaced by the selected visual object that shares its link, and the
    // arrangement and track are then those of the replacement.
    if (object && !IsVisual(object))
        object = FindLinkedVideoObject(object->ple_LinkId);
    if (!object)
        return nullptr;
    SampleInfo* track = nullptr;
    ProjektInfo* arrangement = FindArrangementAndTrack(object, &track);
    if (!arrangement)
        return nullptr;
    IWOXVideoAllocator* pool = allocator;
    if (pool)
        pool->AddRef();
    else if (FAILED(GetGlobalVideoAllocator(&pool)) || !pool)
        return nullptr;
    IWOXVideoFrame* frame = RenderSingleObject(object, track, arrangement, position, request, flags, pool);
    pool->Release();
    return frame;
}

IWOXVideoFrame* GetObjectFrameFromEngine(PlayListEntry* object, ProjektInfo* arrangement, int32_t position,
                                         const VideoFrameRequest* request, uint32_t flags,
                                         IWOXVideoAllocator* allocator) {
    if (!object || !arrangement || !allocator || !IsVideoFrameRequestValid(request))
        return nullptr;
    CVideoEngine* engine = CreateVideoEngine(arrangement, position, request, flags, allocator, nullptr);
    if (!engine)
        return nullptr;
    engine->BuildRenderList();
    engine->PrepareList();
    engine->DecideOutputFormat();
    // Searched after preparing, so an object hidden behind an opaque full-frame picture has been
    // dropped and gives null. Nothing is mixed: the frame is the object's own picture.
    CVideoListEntry* entry = engine->FindEntry(object);
    IWOXVideoFrame* frame = entry ? GetEntryFrame(entry, flags & VEF_QUALITY_MASK) : nullptr;
    engine->NonDelegatingRelease();
    return frame;
}

PlayListEntry* ObjectAtPoint(ProjektInfo* arrangement, int32_t position, POINT point, SIZE frameSize,
                             double aspect) {
    if (!arrangement || frameSize.cx <= 0 || frameSize.cy <= 0)
        return nullptr;
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, frameSize, aspect, 0);
    // No allocator is needed, because only rectangles are computed and nothing is rendered.
    CVideoEngine* engine = CreateVideoEngine(arrangement, position, &request, 0, nullptr, nullptr);
    if (!engine)
        return nullptr;
    engine->BuildRenderList();
    engine->PrepareList();
    CVideoListEntry* last = engine->Head();
    while (last && last->next)
        last = last->next;
    PlayListEntry* hit = nullptr;
    // Goes from the top layer down, so the first hit is the picture seen at that point. The right
    // and bottom edges lie outside: a rectangle from 0 to 100 is hit at 99 but not at 100.
    for (CVideoListEntry* e = last; e && !hit; e = e->prev) {
        const PlayListEntry* o = e->m_pPLE;
        if (!IsRenderable(o) || IsSingleTrackTransition(o) || IsEffectObject(o) || IsAlphaMaskObject(o))
            continue;
        // Every picture lies in its rectangle (no geometry yet).
        if (point.x >= e->m_rcDst.left && point.x < e->m_rcDst.right && point.y >= e->m_rcDst.top &&
            point.y < e->m_rcDst.bottom)
            hit = e->m_pPLE;
    }
    engine->NonDelegatingRelease();
    return hit;
}

bool FindTransitionNeighbours(PlayListEntry* transitionObject, ProjektInfo* arrangement,
                              PlayListEntry** outgoing, PlayListEntry** incoming, SampleInfo** outgoingTrack,
                              SampleInfo** incomingTrack) {
    if (!transitionObject || !arrangement || !IsTransitionObject(transitionObject))
        return false;
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{16, 16}, -1.0, 0);
    // The list is built for the start of the transition, where the object itself is active. The
    // small request only fills a parameter, as no picture is made.
    CVideoEngine* engine =
        CreateVideoEngine(arrangement, transitionObject->ple_StartZeit, &request, 0, nullptr, nullptr);
    if (!engine)
        return false;
    engine->BuildRenderList();
    // The list is not prepared, so no entry is dropped as covered and the neighbours follow from
    // list order alone.
    CVideoListEntry* holder = engine->FindEntry(transitionObject);
    CVideoListEntry* before = holder ? engine->FindTransitionPartner(holder, true) : nullptr;
    CVideoListEntry* after = holder ? engine->FindTransitionPartner(holder, false) : nullptr;
    if (outgoing)
        *outgoing = before ? before->m_pPLE : nullptr;
    if (incoming)
        *incoming = after ? after->m_pPLE : nullptr;
    if (outgoingTrack)
        *outgoingTrack = before ? before->m_pTrack : nullptr;
    if (incomingTrack)
        *incomingTrack = after ? after->m_pTrack : nullptr;
    engine->NonDelegatingRelease();
    // The entry is gone with the engine, so its pointer is only compared with null. True means
    // that the transition was found in the list; either neighbour may still be null.
    return holder != nullptr;
}
