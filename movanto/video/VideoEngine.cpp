// The frame-composing engine, its render entries and the cross-fades and transitions between them.
#include "video/VideoEngine.h"

#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "core/Logger.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/MixPrimitives.h"
#include "video/ObjectFrames.h"
#include "video/ObjectMixModes.h"
#include "video/Video1.h"
#include "video/VideoEngineFrames.h"
#include "model/EffectPointsText.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const char kUnit[] = "Video1.cpp";

std::atomic<VideoSourceReaderLookup> g_readerLookup{nullptr};
std::atomic<int64_t> g_maxBitmapPixels{4000000};

// The engine is one caller at a time: a thread already inside is refused (it would wait for
// itself), every other thread waits for its turn.
std::mutex g_engineMutex;
std::condition_variable g_engineFree;
bool g_engineBusy = false;
std::thread::id g_engineOwner;
int32_t g_engineWaiters = 0;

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
bool IsTransitionObject(const PlayListEntry* o) {
    return IsEffectObject(o) || IsSingleTrackTransition(o) || IsAlphaMaskObject(o);
}
bool IsHolder(const CVideoListEntry* e) {
    return e && (e->state & (VLE_ALPHA_HOLDER | VLE_PLUGIN_HOLDER));
}
bool IsOpaquePicture(const PlayListEntry* o) {
    return o && (o->ple_PictureFlags & GRAPHIC_SOLID);
}

// The track's flags: its picture switched off, solo.
const uint32_t TRACK_VIDEO_OFF = 0x1u;
const uint32_t TRACK_SOLO = 0x4u;

bool IsObjectActiveAt(const PlayListEntry* object, int32_t position) {
    if (position < object->ple_StartZeit)
        return false;
    if (position < object->ple_TempEndZeit)
        return true;
    const auto* next = CountedListNext(object);
    const int32_t end = next ? std::min(object->ple_EndZeit, next->ple_EndZeit) : object->ple_EndZeit;
    return position < end && (IsSingleTrackTransition(object) || (object->ple_Flags & 0x80u));
}

// Fade-into-next and fade-from-previous objects of one track overlapping at the position.
bool IsCrossFadePairAt(const CVideoListEntry* entry, const CVideoListEntry* next, int32_t position) {
    if (!entry || !next || !entry->object || !next->object || entry->track != next->track)
        return false;
    const PlayListEntry *a = entry->object, *b = next->object;
    if (IsEffectObject(a) || IsEffectObject(b) || IsAlphaMaskObject(a) || IsAlphaMaskObject(b))
        return false;
    return (a->ple_Flags & 0x80u) && (b->ple_Flags & 0x100u) && b->ple_StartZeit < a->ple_EndZeit &&
           position >= b->ple_StartZeit && position < a->ple_EndZeit;
}

CVideoListEntry* CrossFadePartner(CVideoListEntry* e) {
    if (!e)
        return nullptr;
    if ((e->state & VLE_CROSSFADE_LOWER) && e->next && (e->next->state & VLE_CROSSFADE_UPPER))
        return e->next;
    if ((e->state & VLE_CROSSFADE_UPPER) && e->prev && (e->prev->state & VLE_CROSSFADE_LOWER))
        return e->prev;
    return nullptr;
}

struct FrameRef {
    IWOXVideoFrame* p = nullptr;
    FrameRef() = default;
    explicit FrameRef(IWOXVideoFrame* f) : p(f) {}
    ~FrameRef() {
        if (p)
            p->Release();
    }
    FrameRef(const FrameRef&) = delete;
    FrameRef& operator=(const FrameRef&) = delete;
};

void SetFrame(CVideoListEntry* entry, IWOXVideoFrame* frame) {
    if (frame)
        frame->AddRef();
    if (entry->frame)
        entry->frame->Release();
    entry->frame = frame;
}

// The RGB24 request of the engine's output size.
VideoFrameRequest OutputRequest(const VideoFrameRequest& request) {
    VideoFrameRequest r = request;
    SetVideoFrameRequestRGB24(&r);
    r.rect = RECT{0, 0, r.width, r.height};
    return r;
}

// Copies the reader's bitmap into a new output-sized frame of the allocator (resized when the
// sizes differ); null when it cannot.
IWOXVideoFrame* CopySourceFrame(IWOXVideoFrame* source, IWOXVideoAllocator* allocator,
                                const VideoFrameRequest& request) {
    BITMAPINFOHEADER* sh = source->GetBitmapInfo();
    BYTE* sb = source->GetBits();
    if (!sh || !sb || sh->biCompression != BI_RGB || sh->biBitCount != 24 || sh->biWidth <= 0 || sh->biHeight <= 0)
        return nullptr;
    const VideoFrameRequest wanted = OutputRequest(request);
    IWOXVideoFrame* frame = nullptr;
    if (FAILED(allocator->AllocVideoFrame(&frame, &wanted, AVF_REUSABLE, kUnit, __LINE__)) || !frame)
        return nullptr;
    BITMAPINFOHEADER* dh = frame->GetBitmapInfo();
    BYTE* db = frame->GetBits();
    if (!dh || !db || !ResampleBitmap(dh, db, sh, sb, false)) {
        frame->Release();
        return nullptr;
    }
    return frame;
}

// Keeps the fetched output-sized frame in the entry; the frame with a reference, or null.
IWOXVideoFrame* KeepEntryFrame(CVideoListEntry* entry, IWOXVideoFrame* frame) {
    if (!frame)
        return nullptr;
    RECT whole{0, 0, entry->engine->Request().width, entry->engine->Request().height};
    frame->SetRect(&whole);
    entry->frame = frame;
    frame->AddRef();
    return frame;
}

} // namespace

void SetVideoSourceReaderLookup(VideoSourceReaderLookup lookup) {
    g_readerLookup.store(lookup);
}

int64_t GetPLESourcePosition(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position) {
    if (!object)
        return 0;
    const int32_t rate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 48000;
    const int32_t sourceRate = object->ple_PI && object->ple_PI->pi_Periods > 0 ? object->ple_PI->pi_Periods : rate;
    const int64_t local = int64_t{position} - object->ple_StartZeit;
    return local * 1000 / rate + int64_t{object->ple_StartSample} * 1000 / sourceRate;
}

// Render entries ---------------------------------------------------------------------------------

CVideoListEntry::~CVideoListEntry() {
    if (frame)
        frame->Release();
}

IWOXVideoFrame* GetEntryFrame(CVideoListEntry* entry, uint32_t) {
    if (!entry)
        return nullptr;
    if (entry->frame) {
        entry->frame->AddRef();
        return entry->frame;
    }
    CVideoEngine* engine = entry->engine;
    const VideoSourceReaderLookup lookup = g_readerLookup.load();
    if (!engine || !entry->object || !entry->object->ple_PI)
        return nullptr;
    IWOXVideoFrame* result = nullptr;
    IWOXVideoFrame* stored = nullptr;
    if (FetchEntryFrameThreaded(entry, &stored)) {
        // Read in the background: the stored frame, or nothing until the worker has read it.
        if (!stored)
            return nullptr;
        result = CopySourceFrame(stored, engine->Allocator(), engine->Request());
        stored->Release();
        return KeepEntryFrame(entry, result);
    }
    IUnknown* reader = lookup ? lookup(entry->object->ple_PI) : nullptr;
    if (!reader)
        return nullptr;
    IWOXVideoStream* stream = nullptr;
    IWOXVideoStreamWrapperSafeBuffer* safe = nullptr;
    reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
    reader->QueryInterface(IID_IWOXVideoStreamWrapperSafeBuffer, reinterpret_cast<void**>(&safe));
    reader->Release();
    if (stream && safe) {
        if (!(GetRecordedStateFlags(stream) & RWS_FRAME_READING))
            stream->BeginFrameRead(2, 0, 0);
        int64_t at = GetPLESourcePosition(entry->object, engine->Arrangement(), engine->Position());
        IWOXVideoFrame* guarded = nullptr;
        if (SUCCEEDED(safe->GetVideoFrame(2, &at, nullptr, &guarded, 0, &MEDIASUBTYPE_RGB24, 0, 0)) && guarded) {
            result = CopySourceFrame(guarded, engine->Allocator(), engine->Request());
            guarded->Release();
        }
    }
    if (stream)
        stream->Release();
    if (safe)
        safe->Release();
    return KeepEntryFrame(entry, result);
}

// The engine ---------------------------------------------------------------------------------------

CVideoEngine::CVideoEngine() : CUnknown("CVideoEngine", nullptr) {}

CVideoEngine::~CVideoEngine() {
    ClearList();
    if (m_output)
        m_output->Release();
    if (m_allocator)
        m_allocator->Release();
}

STDMETHODIMP CVideoEngine::NonDelegatingQueryInterface(REFIID riid, void** object) {
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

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
    delete entry;
}

void CVideoEngine::ClearList() {
    while (m_head)
        RemoveEntry(m_head);
}

CVideoListEntry* CVideoEngine::FindEntry(const PlayListEntry* object) const {
    for (CVideoListEntry* e = m_head; e; e = e->next)
        if (e->object == object)
            return e;
    return nullptr;
}

CVideoListEntry* CVideoEngine::AddRenderEntry(PlayListEntry* object, SampleInfo* track, uint32_t entryState) {
    if (!object || !IsRenderable(object) || !IsObjectActiveAt(object, m_position))
        return nullptr;
    auto* entry = new (std::nothrow) CVideoListEntry;
    if (!entry)
        return nullptr;
    entry->object = object;
    entry->track = track;
    entry->engine = this;
    // Every picture covers the whole output: no geometry yet.
    entry->state = entryState | VLE_FULL_FRAME;
    entry->rect = RECT{0, 0, m_request.width, m_request.height};
    entry->mixType = GetObjectMixType(object);
    entry->opacity = 256;
    if (IsEffectObject(object))
        entry->state |= VLE_PLUGIN_HOLDER;
    else if (IsAlphaMaskObject(object))
        entry->state |= VLE_ALPHA_HOLDER;
    Append(entry);
    return entry;
}

void CVideoEngine::BuildRenderList() {
    ClearList();
    if (!m_arrangement)
        return;
    char mode = 0;
    for (auto* t = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); t && !mode; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (o->ple_EditFlags & 0x20u) {
                mode = 'P';
                break;
            }
    if (!mode)
        for (auto* t = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); t; t = CountedListNext(t))
            if (t->si_MixerBlock.tf_Flags & TRACK_SOLO)
                mode = 'T';
    for (auto* t = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); t; t = CountedListNext(t)) {
        const uint32_t trackFlags = t->si_MixerBlock.tf_Flags;
        const bool takesPart = mode == 'P' || (mode == 'T' ? (trackFlags & TRACK_SOLO) : !(trackFlags & TRACK_VIDEO_OFF));
        if (!takesPart)
            continue;
        CalcTempObjectBounds(m_arrangement, t);
        bool effectTaken = false;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            if (mode == 'P' && !(o->ple_EditFlags & 0x20u))
                continue;
            if (effectTaken && IsEffectObject(o))
                continue;
            if (IsVisual(o) && (o->ple_Flags & PLE_FLAG_20000) && !(m_requestFlags & VEF_INCLUDE_HIDDEN))
                continue;
            if (AddRenderEntry(o, t, 0) && IsEffectObject(o))
                effectTaken = true;
        }
    }
    bool anyVisual = false;
    for (CVideoListEntry* e = m_head; e && !anyVisual; e = e->next)
        anyVisual = IsVisual(e->object);
    if (!anyVisual)
        ClearList();
}

CVideoListEntry* CVideoEngine::FindTransitionPartner(CVideoListEntry* holder, bool backwards) const {
    if (!holder)
        return nullptr;
    CVideoListEntry* e = backwards ? holder->prev : holder->next;
    while (e && !e->object)
        e = backwards ? e->prev : e->next;
    if (!e)
        return nullptr;
    if (IsSingleTrackTransition(holder->object) && e->track != holder->track)
        return nullptr;
    const PlayListEntry* o = e->object;
    if (IsVisual(o) && !IsSingleTrackTransition(o) && !(IsAlphaMaskObject(o) && !e->frame))
        return e;
    return e->frame ? e : nullptr;
}

CVideoListEntry* CVideoEngine::TransitionHolderOf(CVideoListEntry* entry) const {
    if (!entry)
        return nullptr;
    if (IsHolder(entry))
        return entry;
    const auto sameTrackOk = [entry](CVideoListEntry* h) {
        return !IsSingleTrackTransition(h->object) || h->track == entry->track;
    };
    if (IsHolder(entry->next) && sameTrackOk(entry->next))
        return entry->next;
    if (IsHolder(entry->prev) && sameTrackOk(entry->prev))
        return entry->prev;
    return nullptr;
}

void CVideoEngine::PrepareList() {
    int32_t counter = 0;
    for (CVideoListEntry* e = m_head; e; e = e->next) {
        if (!IsRenderable(e->object))
            continue;
        if (IsTransitionObject(e->object)) {
            if (e->frame)
                TraceLog("%s(%ld) CVideoEngine::PrepareList ERROR: preparing a mix that has already been completed - "
                         "we're not ready for this\n",
                         kUnit, int32_t(__LINE__));
            e->layer = FindTransitionPartner(e, true) ? std::max(0, counter - 1) : counter;
            continue;
        }
        e->layer = counter;
        if (IsCrossFadePairAt(e, e->next, m_position)) {
            // The incoming object's share grows over the overlap.
            const PlayListEntry *a = e->object, *b = e->next->object;
            const int64_t span = int64_t{a->ple_EndZeit} - b->ple_StartZeit;
            const int64_t in = (int64_t{m_position} - b->ple_StartZeit) * 256 / span;
            e->next->opacity = static_cast<uint16_t>(std::clamp<int64_t>(in, 0, 256));
            e->opacity = static_cast<uint16_t>(256 - e->next->opacity);
            e->state |= VLE_CROSSFADE_LOWER;
            e->next->state |= VLE_CROSSFADE_UPPER;
        } else {
            ++counter;
        }
    }
    DropHiddenEntries();
    NumberLayers();
}

void CVideoEngine::DropHiddenEntries() {
    int32_t limit = 0;
    bool examined = false;
    for (CVideoListEntry* e = m_head; e; e = e->next) {
        if (!IsRenderable(e->object) || IsHolder(e) || e->layer < limit)
            continue;
        CVideoListEntry* partner = CrossFadePartner(e);
        if (!partner) {
            examined = true;
            if (!TransitionHolderOf(e) && (e->state & VLE_FULL_FRAME) && !(e->state & VLE_GEOMETRY) &&
                IsOpaquePicture(e->object) && e->opacity >= 256)
                limit = e->layer;
        } else if (partner == e->next) {
            examined = true;
            const auto plain = [](const CVideoListEntry* x) {
                return (x->state & VLE_FULL_FRAME) && !(x->state & VLE_GEOMETRY) && !IsHolder(x) &&
                       IsOpaquePicture(x->object);
            };
            if (plain(e) && plain(partner) && e->opacity + partner->opacity >= 256)
                limit = e->layer;
            e = partner;
        }
    }
    if (!examined)
        limit = m_count;
    while (m_head && m_head->layer < limit)
        RemoveEntry(m_head);
}

void CVideoEngine::NumberLayers() {
    int32_t sum = 0;
    for (CVideoListEntry* e = m_head; e; e = e->next) {
        if (!IsRenderable(e->object))
            continue;
        if (IsTransitionObject(e->object) && !e->frame) {
            e->layer = std::max(0, sum - 1);
            continue;
        }
        e->layer = sum;
        if (!(e->state & VLE_CROSSFADE_LOWER))
            ++sum;
    }
}

void CVideoEngine::DecideOutputFormat() {
    m_state |= 1u;
    if (IsEqualGUID(m_request.subtype, MEDIASUBTYPE_RGB24))
        m_state &= ~1u;
    if (!m_head)
        return;
    // No entry offers its picture in the request's own format yet.
    for (CVideoListEntry* e = m_head; e; e = e->next)
        e->state &= ~VLE_NATIVE;
    m_state &= ~1u;
}

HRESULT CVideoEngine::MixWithDst(CVideoListEntry* entry) {
    FrameRef frame(GetEntryFrame(entry, m_requestFlags & VEF_QUALITY_MASK));
    if (!frame.p)
        return E_FAIL;
    if (!m_output) {
        // A full, opaque plain picture is the output as it is.
        if (entry->opacity >= 256 && entry->mixType == VIDEO_MIX_ALPHA && !frame.p->GetAlphaBitmapInfo()) {
            m_output = frame.p;
            m_output->AddRef();
            return S_OK;
        }
        const VideoFrameRequest wanted = OutputRequest(m_request);
        if (FAILED(m_allocator->AllocVideoFrame(&m_output, &wanted, AVF_BLACK | AVF_REUSABLE, kUnit, __LINE__)) ||
            !m_output)
            return E_OUTOFMEMORY;
    }
    if (m_output->GetFlags() & (VFF_READONLY | VFF_BORROWED)) {
        IWOXVideoFrame* copy = DuplicateVideoFrame(m_output, m_allocator, kUnit, __LINE__, -1.0);
        if (!copy)
            return E_OUTOFMEMORY;
        m_output->Release();
        m_output = copy;
    }
    VideoMixContext context{entry->object, entry->state, entry->gpuState, entry->rect};
    const HRESULT hr = VideoMixPrimitive(m_output, frame.p, entry->opacity, entry->mixType, &context, nullptr, nullptr);
    return hr == S_FALSE ? S_OK : hr;
}

HRESULT CVideoEngine::MixAll() {
    HRESULT result = S_OK;
    for (CVideoListEntry* e = m_head; e;) {
        if (CrossFadePartner(e) || TransitionHolderOf(e)) {
            e = MixTransition(e);
            continue;
        }
        result = MixWithDst(e);
        if (FAILED(result))
            return result;
        CVideoListEntry* next = e->next;
        if (!(e->state & VLE_KEEP))
            RemoveEntry(e);
        e = next;
    }
    return result;
}

HRESULT CVideoEngine::MakeResultWritable() {
    if (!m_output)
        return E_FAIL;
    if (!(m_output->GetFlags() & VFF_READONLY))
        return 1;
    IWOXVideoFrame* copy = DuplicateVideoFrame(m_output, m_allocator, kUnit, __LINE__, -1.0);
    if (!copy) {
        TraceLog("%s(%ld) VIDEO ENGINE ERROR - failed to copy read only frame (out of memory?) -> cannot return non "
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
    PrepareList();
    DecideOutputFormat();
    const bool notify = m_count > 1;
    if (notify)
        NotifyEngineFrame(true);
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
        m_output->AddRef();
        return m_output;
    }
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
    CVideoListEntry* after = entry->next;
    HRESULT result = S_OK;
    if (CrossFadePartner(entry)) {
        CVideoListEntry* survivor = MixCrossFadePair(entry, &result);
        if (!survivor) {
            TraceLog("%s(%ld) MixTransition: WARNING - cross fade failed\n", kUnit, int32_t(__LINE__));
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
    if (!outgoing && !incoming) {
        after = holder->next;
        RemoveEntry(holder);
        return after;
    }
    CVideoListEntry* mixed = nullptr;
    if (holder->state & VLE_PLUGIN_HOLDER)
        mixed = MixVfxTransition(outgoing, holder, incoming, &result);
    if (mixed)
        return mixed;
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
        if (next)
            next->state &= ~VLE_CROSSFADE_UPPER;
        return next;
    }
    return partner == entry->next ? MixCrossFade(entry, partner, result) : MixCrossFade(partner, entry, result);
}

IWOXVideoFrame* CVideoEngine::GetFrameForCrossFade(CVideoListEntry* entry, uint32_t flags) {
    IWOXVideoFrame* frame = GetEntryFrame(entry, (m_requestFlags & VEF_QUALITY_MASK) | 0x1u);
    if (!frame)
        return nullptr;
    if ((flags & 0x4u) && (frame->GetFlags() & (VFF_READONLY | VFF_BORROWED))) {
        IWOXVideoFrame* copy = DuplicateVideoFrame(frame, m_allocator, kUnit, __LINE__, -1.0);
        frame->Release();
        if (!copy) {
            TraceLog("%s(%ld) GetFrameForCrossFade ERROR - failed to copy read only frame (out of memory?) -> failed "
                     "to calculate SingleFX\n",
                     kUnit, int32_t(__LINE__));
            return nullptr;
        }
        SetFrame(entry, copy);
        frame = copy;
    }
    return frame;
}

CVideoListEntry* CVideoEngine::MixCrossFade(CVideoListEntry* lower, CVideoListEntry* upper, HRESULT* result) {
    HRESULT local = S_OK;
    HRESULT& r = result ? *result : local;
    if (!lower || !upper) {
        TraceLog("%s(%ld) CVideoEngine::MixCrossFade ERROR: NULL argument\n", kUnit, int32_t(__LINE__));
        r = E_INVALIDARG;
        return nullptr;
    }
    if (lower->opacity >= 256) {
        RemoveEntry(upper);
        r = VE_MIX_DROPPED;
        lower->state &= ~VLE_CROSSFADE_LOWER;
        return lower;
    }
    if (upper->opacity >= 256) {
        TraceLog("%s(%ld) CVideoEngine::MixCrossFade WARNING: this is not a cross fade - just taking right video "
                 "frame\n",
                 kUnit, int32_t(__LINE__));
        RemoveEntry(lower);
        r = VE_MIX_DROPPED;
        upper->state &= ~VLE_CROSSFADE_UPPER;
        return upper;
    }
    const RECT output{0, 0, m_request.width, m_request.height};
    RECT a = lower->rect, b = upper->rect, mix;
    UnionRect(&mix, &a, &b);
    IntersectRect(&mix, &mix, &output);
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
    lower->state &= ~VLE_CROSSFADE_LOWER;
    upper->state &= ~VLE_CROSSFADE_UPPER;
    BOOL alphaActive = FALSE;
    r = CrossFade(lowerFrame.p->GetBitmapInfo(), lowerFrame.p->GetBits(), mix, lowerFrame.p->GetAlphaBitmapInfo(),
                  lowerFrame.p->GetAlphaBits(), &alphaActive, lower->opacity, upperFrame.p->GetBitmapInfo(),
                  upperFrame.p->GetBits(), mix, upperFrame.p->GetAlphaBitmapInfo(), upperFrame.p->GetAlphaBits(),
                  upper->opacity);
    if (r == S_OK || r == S_FALSE) {
        lower->opacity = static_cast<uint16_t>(std::min(256, lower->opacity + upper->opacity));
        lower->rect = mix;
        lowerFrame.p->SetRect(&mix);
        RemoveEntry(upper);
        r = S_OK;
        return lower;
    }
    if (r == VE_MIX_DROPPED)
        TraceLog("%s(%ld) CVideoEngine::MixCrossFade WARNING: this is not a cross fade but we've called CrossFade. "
                 "How did that happen?\n",
                 kUnit, int32_t(__LINE__));
    if (r == VE_E_DECLINED || r == VE_MIX_DROPPED) {
        RemoveEntry(upper);
        r = VE_MIX_DROPPED;
        return lower;
    }
    RemoveEntry(lower);
    return upper;
}

CVideoListEntry* CVideoEngine::MixPlainTransition(CVideoListEntry* outgoing, CVideoListEntry* holder,
                                                  CVideoListEntry* incoming, HRESULT* result) {
    // The incoming object's share grows over the transition object's span.
    if (holder && holder->object) {
        const PlayListEntry* t = holder->object;
        const int64_t span = std::max<int64_t>(1, int64_t{t->ple_EndZeit} - t->ple_StartZeit);
        incoming->opacity = static_cast<uint16_t>(
            std::clamp<int64_t>((int64_t{m_position} - t->ple_StartZeit) * 256 / span, 0, 256));
    }
    outgoing->opacity = static_cast<uint16_t>(256 - incoming->opacity);
    RemoveEntry(holder);
    CVideoListEntry* survivor = MixCrossFade(outgoing, incoming, result);
    if (!survivor) {
        RemoveEntry(outgoing);
        return incoming;
    }
    return survivor;
}

CVideoListEntry* CVideoEngine::MixVfxTransition(CVideoListEntry* outgoing, CVideoListEntry* holder,
                                                CVideoListEntry* incoming, HRESULT* result) {
    if (!holder || !IsEffectObject(holder->object) || !holder->track || (!outgoing && !incoming)) {
        if (result)
            *result = E_INVALIDARG;
        return nullptr;
    }
    // No effect host is there to run the plug-in: the transition falls back to a plain cross-fade.
    if (result)
        *result = E_NOTIMPL;
    return nullptr;
}

// Creation and the door -----------------------------------------------------------------------------

CVideoEngine* CreateVideoEngine(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request,
                                uint32_t flags, IWOXVideoAllocator* allocator, IUnknown*) {
    if (!arrangement)
        return nullptr;
    auto* engine = new (std::nothrow) CVideoEngine;
    if (!engine)
        return nullptr;
    engine->NonDelegatingAddRef();
    engine->Init(arrangement, position, request, flags, allocator);
    return engine;
}

int32_t CountVideoEngineWaiters() {
    std::lock_guard lock(g_engineMutex);
    return g_engineWaiters;
}

IWOXVideoFrame* GetVideoFrameFromVIP(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request,
                                     uint32_t flags, IWOXVideoAllocator* allocator, IUnknown* outputDevice) {
    if (!arrangement || !IsVideoFrameRequestValid(request))
        return nullptr;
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
        g_engineBusy = true;
        g_engineOwner = std::this_thread::get_id();
    }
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
    CVideoEngine* engine = CreateVideoEngine(arrangement, position, request, flags, pool, outputDevice);
    pool->Release();
    if (engine) {
        engine->BuildRenderList();
        frame = engine->Render();
        engine->NonDelegatingRelease();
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
    if (engine && (engine->RequestFlags() & VEF_DURING_EXPORT))
        return 0;
    return g_maxBitmapPixels.load();
}

PlayListEntry* FindLinkedVideoObject(int32_t linkKey) {
    if (linkKey == 0)
        return nullptr;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
            for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
                if ((o->ple_Flags & PLE_SELECTED) && IsVisual(o) && o->ple_LinkId == linkKey)
                    return o;
    return nullptr;
}

IWOXVideoFrame* RenderSingleObject(PlayListEntry* object, SampleInfo* track, ProjektInfo* arrangement,
                                   int32_t position, const VideoFrameRequest* request, uint32_t flags,
                                   IWOXVideoAllocator* allocator) {
    if (!object || !IsVisual(object) || !arrangement || !allocator || !IsVideoFrameRequestValid(request))
        return nullptr;
    CVideoEngine* engine = CreateVideoEngine(arrangement, position, request, flags, allocator, nullptr);
    if (!engine)
        return nullptr;
    const uint32_t state = (flags & VEF_SINGLE_WORKER) && (KindOf(object) & VE_KIND_VIDEO) ? 0x30000u : 0u;
    IWOXVideoFrame* frame = nullptr;
    if (engine->AddRenderEntry(object, track, state))
        frame = engine->Render();
    engine->NonDelegatingRelease();
    return frame;
}

IWOXVideoFrame* GetPLEVideoFrameAtPosition(PlayListEntry* object, int32_t position, const VideoFrameRequest* request,
                                           uint32_t flags, IWOXVideoAllocator* allocator) {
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
    CVideoListEntry* entry = engine->FindEntry(object);
    IWOXVideoFrame* frame = entry ? GetEntryFrame(entry, flags & VEF_QUALITY_MASK) : nullptr;
    engine->NonDelegatingRelease();
    return frame;
}

PlayListEntry* ObjectAtPoint(ProjektInfo* arrangement, int32_t position, POINT point, SIZE frameSize, double aspect) {
    if (!arrangement || frameSize.cx <= 0 || frameSize.cy <= 0)
        return nullptr;
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, frameSize, aspect, 0);
    CVideoEngine* engine = CreateVideoEngine(arrangement, position, &request, 0, nullptr, nullptr);
    if (!engine)
        return nullptr;
    engine->BuildRenderList();
    engine->PrepareList();
    CVideoListEntry* last = engine->Head();
    while (last && last->next)
        last = last->next;
    PlayListEntry* hit = nullptr;
    for (CVideoListEntry* e = last; e && !hit; e = e->prev) {
        const PlayListEntry* o = e->object;
        if (!IsRenderable(o) || IsSingleTrackTransition(o) || IsEffectObject(o) || IsAlphaMaskObject(o))
            continue;
        // Every picture lies in its rectangle (no geometry yet).
        if (point.x >= e->rect.left && point.x < e->rect.right && point.y >= e->rect.top && point.y < e->rect.bottom)
            hit = e->object;
    }
    engine->NonDelegatingRelease();
    return hit;
}

bool FindTransitionNeighbours(PlayListEntry* transitionObject, ProjektInfo* arrangement, PlayListEntry** outgoing,
                              PlayListEntry** incoming, SampleInfo** outgoingTrack, SampleInfo** incomingTrack) {
    if (!transitionObject || !arrangement || !IsTransitionObject(transitionObject))
        return false;
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{16, 16}, -1.0, 0);
    CVideoEngine* engine =
        CreateVideoEngine(arrangement, transitionObject->ple_StartZeit, &request, 0, nullptr, nullptr);
    if (!engine)
        return false;
    engine->BuildRenderList();
    CVideoListEntry* holder = engine->FindEntry(transitionObject);
    CVideoListEntry* before = holder ? engine->FindTransitionPartner(holder, true) : nullptr;
    CVideoListEntry* after = holder ? engine->FindTransitionPartner(holder, false) : nullptr;
    if (outgoing)
        *outgoing = before ? before->object : nullptr;
    if (incoming)
        *incoming = after ? after->object : nullptr;
    if (outgoingTrack)
        *outgoingTrack = before ? before->track : nullptr;
    if (incomingTrack)
        *incomingTrack = after ? after->track : nullptr;
    engine->NonDelegatingRelease();
    return holder != nullptr;
}
