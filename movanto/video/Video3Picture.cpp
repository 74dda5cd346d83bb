// The render entry of a picture object before the photo frame pipeline, and the background
// preparation of its picture.
#include "video/Video3Picture.h"

#include "core/Logger.h"
#include "RuViCore/CoreLists.h"
#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "model/EffectChainSets.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectRenderTests.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectSizes.h"
#include "video/PhotoPreload.h"
#include "video/PhotoProjects.h"
#include "video/PicturePreprocess.h"
#include "video/Video3.h"
#include "video/VideoEngine.h"

#include <mutex>
#include <vector>

namespace {

uint32_t ModeOf(const CVideoListEntry* e) {
    return static_cast<uint32_t>(e->m_lFxMode);
}

// The built-in effects the entry's effect step would run, as DoEffects decides them.
bool BuiltInEffectsNeeded(const CVideoListEntry* e, uint32_t renderFlags) {
    if (!e->m_pPLE)
        return false;
    CEffFlags skip;
    uint32_t run = renderFlags;
    if (!IsEffectActiveForExport(e->m_pPLE, FX_ANTIFLIMMER) || (run & 0x4u)) {
        run &= ~0x4u;
        skip.OrWith(CEffFlags::FromFlagNumber(FX_ANTIFLIMMER));
    }
    return ObjectNeedsBuiltInFX(e->m_pPLE, e->m_pTrack, e->GetEnginePosition(), skip, run | 1u, ModeOf(e)) ||
           (e->GetMixAlphaMode() & 1u);
}

// The frame operation of the entry on its own reference to the frame: the result, the same frame
// (one more reference) when the step had nothing to do, or null on failure.
template <class Step> IWOXVideoFrame* OnOwnReference(IWOXVideoFrame* frame, Step step) {
    if (!frame)
        return nullptr;
    frame->AddRef();
    IWOXVideoFrame* f = frame;
    const HRESULT hr = step(&f);
    if (FAILED(hr)) {
        if (f)
            f->Release();
        return nullptr;
    }
    return f;
}

// An arrangement about to be freed: its objects' picture preloads are dropped, and one the worker
// is preparing is waited for, since the worker's engine reads the arrangement's tracks and objects.
void DropPreloadsOfFreedArrangement(ProjektInfo* project) {
    if (!project || project->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    std::vector<void*> owners;
    for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            owners.push_back(o);
    if (!owners.empty())
        CancelThreadedRequestsOfAndWait(owners, 1);
}

} // namespace

CVideoListEntryPicture::CVideoListEntryPicture(CVideoListEntry* entry, uint32_t renderFlags)
    : m_entry(entry), m_renderFlags(renderFlags) {}

// ---- the pipeline's view -------------------------------------------------------------------------

DWORD CVideoListEntryPicture::Flags() {
    return m_entry->m_dwFlags;
}

void CVideoListEntryPicture::AddFlags(DWORD flags) {
    m_entry->m_dwFlags |= flags;
}

SIZE CVideoListEntryPicture::OutputSize() {
    return m_entry->GetDstSize();
}

double CVideoListEntryPicture::OutputAspect() {
    return m_entry->GetDstAspectRatio();
}

int32_t CVideoListEntryPicture::OutputFormatId() {
    // The entries work in RGB24 throughout, so the id tells placements apart instead: a frame
    // positioned for one rectangle (or part of the picture, or turn) is never served for another.
    const CVideoListEntry* e = m_entry;
    if (!e->m_pEngine)
        return -1;
    const int32_t values[] = {int32_t(e->m_rcDstRounded.left),    int32_t(e->m_rcDstRounded.top),
                              int32_t(e->m_rcDstRounded.right),   int32_t(e->m_rcDstRounded.bottom),
                              int32_t(e->m_rcSrc.left),           int32_t(e->m_rcSrc.top),
                              int32_t(e->m_rcSrc.right),          int32_t(e->m_rcSrc.bottom),
                              int32_t(e->GetPictureFormat() & 3u)};
    uint32_t h = 2166136261u; // FNV-1a over the values
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            h = (h ^ ((uint32_t(v) >> (8 * i)) & 0xFFu)) * 16777619u;
    return int32_t(h & 0x7FFFFFFFu);
}

RECT CVideoListEntryPicture::Rectangle() {
    return m_entry->m_rcDstRounded;
}

bool CVideoListEntryPicture::IsActive() {
    return m_entry->m_bPrepared != 0;
}

int CVideoListEntryPicture::QuarterTurns() {
    return int(m_entry->GetPictureFormat() & 3u);
}

int64_t CVideoListEntryPicture::PixelLimit() {
    return m_entry->GetMaxBitmapPixels();
}

bool CVideoListEntryPicture::NeedsEffects(uint32_t) {
    return BuiltInEffectsNeeded(m_entry, m_renderFlags);
}

bool CVideoListEntryPicture::SecondGroupApplies(uint32_t) {
    // The video level runs on every fetch (the entry's own step); the pipeline keeps no result of it.
    return false;
}

int CVideoListEntryPicture::SecondGroupResult(uint32_t) {
    return 256;
}

bool CVideoListEntryPicture::Level3Limit() {
    // A placement that moves, grows or turns in the plane is made anew for every frame.
    const CVideoListEntry* e = m_entry;
    return (e->m_dwScaleFlags & VLS_ANIMATED_MASK) || (e->m_dwFlags & VLE_ROTATED) ||
           IsPerspectiveActive(e->m_pPLE, e->GetEngineProject(), ModeOf(e));
}

bool CVideoListEntryPicture::Level4Limit(uint32_t state) {
    // Effects may change with the position: their result is not kept.
    return NeedsEffects(state);
}

bool CVideoListEntryPicture::Fits() {
    const CVideoListEntry* e = m_entry;
    if ((e->m_lFxMode & 0x80) && !IsObjectEffectActive(e->m_pPLE, FX_3D_VIDEO_LEFT, ModeOf(e)) &&
        !(e->m_dwFlags & VLE_STILL))
        return false;
    // Fitting scales the whole picture: not for a part of it, nor for a turn in the plane.
    if ((e->m_dwFlags & VLE_ROTATED) || !e->m_pPLE)
        return false;
    SIZE original{0, 0};
    GetPLEOriginalSize(&original, e->m_pPLE);
    return e->m_rcSrc.left == 0 && e->m_rcSrc.top == 0 && e->m_rcSrc.right == original.cx &&
           e->m_rcSrc.bottom == original.cy;
}

bool CVideoListEntryPicture::StageActive(PhotoStage stage) {
    const CVideoListEntry* e = m_entry;
    switch (stage) {
    case PHOTOSTAGE_CORRECTIONS:
        return e->m_pPLE &&
               NeedsPictureProcessing(e->m_pPLE, e->m_EffFlags, e->GetPictureFormat(), ModeOf(e));
    case PHOTOSTAGE_GEOMETRY:
        return e->PositionAnimated() || e->SizeAnimated();
    case PHOTOSTAGE_SINGLEFX:
        return BuiltInEffectsNeeded(e, m_renderFlags);
    default:
        return false;
    }
}

bool CVideoListEntryPicture::FormatEffectActive() {
    return false; // no effect of the object depends on the output format
}

bool CVideoListEntryPicture::Effect77Active() {
    return m_entry->m_pPLE && IsObjectEffectActive(m_entry->m_pPLE, FX_ANTIFLIMMER, ModeOf(m_entry));
}

IWOXVideoFrame* CVideoListEntryPicture::ApplyCorrections(IWOXVideoFrame* frame) {
    if (!frame)
        return nullptr;
    CVideoListEntry* e = m_entry;
    // The same frame with one more reference when no correction applies.
    return PreprocessSourceFrame(frame, e->m_EffFlags, e->GetPictureFormat(), ModeOf(e), e->m_pPLE,
                                 e->m_pTrack, e->GetEnginePosition());
}

IWOXVideoFrame* CVideoListEntryPicture::ResizePosRotate(IWOXVideoFrame* frame, bool) {
    return OnOwnReference(frame, [&](IWOXVideoFrame** f) { return m_entry->ResizePosRotate(f); });
}

IWOXVideoFrame* CVideoListEntryPicture::DoSingleFX(IWOXVideoFrame* frame) {
    return OnOwnReference(frame, [&](IWOXVideoFrame** f) { return m_entry->DoEffects(f, m_renderFlags); });
}

IWOXVideoFrame* CVideoListEntryPicture::ApplySecondGroup(IWOXVideoFrame* frame, uint32_t) {
    return OnOwnReference(frame, [](IWOXVideoFrame**) { return S_OK; });
}

// ---- the steps of the fetch ----------------------------------------------------------------------

PlayListEntry* CVideoListEntryPicture::Object() {
    return m_entry->m_pPLE;
}

DWORD CVideoListEntryPicture::State() {
    // Bit 0x1: the graphics processor mixes the entry.
    return (m_entry->m_dwFlags & ~0x1u) | (m_entry->m_dwGPUFlags & 0x1u);
}

void CVideoListEntryPicture::ClearState(DWORD bits) {
    m_entry->m_dwFlags &= ~(bits & ~0x1u);
}

void CVideoListEntryPicture::ResetGPU() {
    m_entry->BeginGPUObject();
}

bool CVideoListEntryPicture::IsSpecialKind() {
    return m_entry->IsStill();
}

void CVideoListEntryPicture::SpecialKindStep() {
    m_entry->SendBackgroundToGPU();
}

void CVideoListEntryPicture::SetSourceRect(const RECT& rect) {
    m_entry->m_rcSrc = rect;
    m_entry->UpdateScaleFlags(rect);
}

bool CVideoListEntryPicture::EffectStep(IWOXVideoFrame** frame, uint32_t) {
    // A failed effect loses only itself, as on the video path.
    m_entry->DoEffects(frame, m_renderFlags);
    return frame && *frame;
}

bool CVideoListEntryPicture::SingleFX(IWOXVideoFrame** frame) {
    m_entry->DoSingleFX(frame, m_renderFlags);
    return frame && *frame;
}

bool CVideoListEntryPicture::SecondSingleFXAllowed(uint32_t) {
    return m_entry->CanApplyOpacityHere(m_renderFlags);
}

bool CVideoListEntryPicture::SecondSingleFX(IWOXVideoFrame** frame, uint32_t) {
    m_entry->DoSingleFXOnFrame(frame, m_renderFlags);
    return frame && *frame;
}

void CVideoListEntryPicture::RecordTime() {
    m_entry->m_lOpacity = m_entry->GetFadeLevel(0);
}

int64_t CVideoListEntryPicture::RequestPosition() {
    return GetPicturePreloadPosition(m_entry->m_pPLE);
}

HRESULT CVideoListEntryPicture::ScheduleLoad() {
    return RequestPicturePreload(m_entry);
}

// ---- background preparation ----------------------------------------------------------------------

int64_t GetPicturePreloadPosition(PlayListEntry* o) {
    if (!o)
        return -1;
    return SamplesToMilliSecondsForGetVideoFrame(o,
                                                 CalcLocalPosition(o, o->ple_StartZeit, CALC_LOCAL_LOOPING));
}

HRESULT RequestPicturePreload(CVideoListEntry* entry) {
    if (!entry || !entry->m_pEngine || !entry->m_pPLE || !entry->m_pPLE->ple_PI ||
        !entry->m_pPLE->ple_Sample || !(entry->m_pPLE->ple_Sample->si_Flags & SI_PICTURE))
        return E_UNEXPECTED;
    BMPObject* cache = GetBMPObject(entry->m_pPLE->ple_PI);
    if (!cache)
        return E_UNEXPECTED;
    if (!IsThreadingEnabled(THREADING_PICTURES))
        return E_FAIL;
    static std::once_flag hooked;
    std::call_once(hooked, [] { AddProjektFreedHook(&DropPreloadsOfFreedArrangement); });
    // The worker's engine: the object alone, a private copy of it, prepared here so that the
    // worker only reads.
    CVideoEngine* engine = entry->m_pEngine;
    CVideoEngine* worker = CreateVideoEngine(engine->Arrangement(), engine->Position(), &engine->Request(),
                                             engine->RequestFlags(), engine->Allocator(), nullptr);
    if (!worker)
        return E_OUTOFMEMORY;
    HRESULT hr = E_UNEXPECTED;
    if (worker->AddRenderEntry(entry->m_pPLE, entry->m_pTrack,
                               VLE_OWNS_OBJECT | VLE_THREADED_FETCH | VLE_PRELOADER)) {
        worker->PrepareList();
        worker->DecideOutputFormat();
        CBMProjectHolder* holder = CreateBMProjectHolder(cache);
        CPreloadBMPCB* callback = holder ? new (std::nothrow) CPreloadBMPCB(worker, true) : nullptr;
        if (callback) {
            ThreadedFrameRequest request{};
            request.tfr_Source = entry->m_pPLE->ple_PI;
            request.tfr_Position = GetPicturePreloadPosition(entry->m_pPLE);
            request.tfr_Callback = callback;
            request.tfr_Flags = TFR_QUEUE;
            request.tfr_Kind = 2;
            request.tfr_Owner = entry->m_pPLE;
            request.tfr_Engine = static_cast<IUnknown*>(worker);
            request.tfr_PictureHolder = static_cast<IPreparedBMPObject*>(holder);
            IWOXVideoFrame* none = nullptr;
            hr = RequestFrame(&none, &request);
            if (none)
                none->Release();
            callback->Release();
        } else {
            hr = E_OUTOFMEMORY;
        }
        if (holder)
            holder->Release();
    }
    worker->Release();
    return hr;
}

HRESULT PreparePictureOnWorker(IUnknown* engineUnknown, IUnknown* holderUnknown, IWOXVideoFrame** frame) {
    if (frame)
        *frame = nullptr;
    if (!engineUnknown || !holderUnknown || !frame)
        return E_FAIL;
    // The request carries the engine as itself, seen through its IUnknown.
    auto* engine = static_cast<CVideoEngine*>(engineUnknown);
    CVideoListEntry* first = engine->Head();
    IPreparedBMPObject* prepared = nullptr;
    if (!first ||
        FAILED(holderUnknown->QueryInterface(IID_IPreparedBMPObject, reinterpret_cast<void**>(&prepared))) ||
        !prepared)
        return E_FAIL;
    BMPObject* copy = nullptr;
    HRESULT hr = prepared->GetPreparedObject(&copy, nullptr);
    if (SUCCEEDED(hr) && copy) {
        CVideoListEntryPicture view(first, first->GetEngineQuality());
        DWORD mask = BMPREQ_RENDER;
        hr = GetBitmapFrame(copy, frame, &mask, &view, 0, 0, 0, 0);
    } else {
        hr = E_FAIL;
    }
    prepared->Release();
    return hr;
}
