// The render-list entry's frame: fetch, field processing, resize/position/rotate into an
// output-sized frame, the built-in effects and the video level; then the mix onto the engine's
// destination frame.
#include "video/Video3Entry.h"

#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "frames/MediaSubtypes.h"
#include "frames/PhotoFrames.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/EffectChainSets.h"
#include "model/EffectPoints.h"
#include "model/EffectRenderTests.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "video/MixPrimitives.h"
#include "video/MoveStretch.h"
#include "video/ObjectFrames.h"
#include "video/ObjectMixModes.h"
#include "video/ObjectQuad.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PerspectiveWarp.h"
#include "video/PicturePreprocess.h"
#include "video/ReleaseRef.h"
#include "video/RotationValues.h"
#include "video/Video1.h"
#include "video/Video3.h"
#include "video/Video3Picture.h"
#include "video/PhotoProjects.h"
#include "frames/CacheReaderThread.h"
#include "video/Video4.h"
#include "video/VideoEngine.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace {

const char kUnit[] = "Video3";

// The photo pipeline reads the entry's flags as its render entry's.
static_assert(VLE_KEYED_INSIDE == PHOTOENTRY_KEYED_INSIDE, "the keyed-inside bit is shared with the photo pipeline");

using FrameRef = ReleaseRef<IWOXVideoFrame>;

using AllocatorRef = ReleaseRef<IWOXVideoAllocator>;

// Compares what a row-by-row copy depends on: subtype, size and effective buffer width. The width
// comes from VideoFrameRequestBufferWidth, not from the raw bufferWidth field, and the request
// flags play no part.
bool SameFormat(const VideoFrameRequest& a, const VideoFrameRequest& b) {
    return IsEqualGUID(a.subtype, b.subtype) && a.width == b.width && a.height == b.height &&
           VideoFrameRequestBufferWidth(a) == VideoFrameRequestBufferWidth(b);
}

// Takes the pointer by reference and clears it, so a second call on the same variable does
// nothing.
void ReleaseFrame(IWOXVideoFrame*& f) {
    if (f)
        f->Release();
    f = nullptr;
}

// A null frame or a failing GetRect gives the empty rectangle; the reset after a failure drops
// whatever the call may have half written.
RECT FrameRect(IWOXVideoFrame* f) {
    RECT r{};
    if (f && FAILED(f->GetRect(&r)))
        r = RECT{};
    return r;
}

// The registered reader of a source project without a reader of its own, read as is.
IWOXVideoFrame* ReadThroughLookup(CVideoListEntry* entry, const VideoFrameRequest& request) {
    // The lookup is null as long as none is registered, which gives a null frame like an unknown
    // project does. The entry's engine, object and ple_PI are used without a check here, since
    // ReadSrcFrame has tested all three.
    const VideoSourceReaderLookup lookup = GetVideoSourceReaderLookup();
    CVideoEngine* engine = entry->m_pEngine;
    IUnknown* reader = lookup ? lookup(entry->m_pPLE->ple_PI) : nullptr;
    if (!reader)
        return nullptr;
    IWOXVideoStream* stream = nullptr;
    IWOXVideoStreamWrapperSafeBuffer* safe = nullptr;
    reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
    reader->QueryInterface(IID_IWOXVideoStreamWrapperSafeBuffer, reinterpret_cast<void**>(&safe));
    // The two queried interfaces carry references of their own, so the one from the lookup can go
    // already. Either query may have failed: the read needs both, while the releases below test
    // each pointer separately.
    reader->Release();
    IWOXVideoFrame* result = nullptr;
    if (stream && safe) {
        // Frame reading is begun once per stream: the recorded state tells whether an earlier call
        // has done it already.
        if (!(GetRecordedStateFlags(stream) & RWS_FRAME_READING))
            stream->BeginFrameRead(2, 0, 0);
        // The millisecond the entry was prepared for: speed, direction, loops and effects applied.
        int64_t at = entry->m_llSourceTime;
        IWOXVideoFrame* guarded = nullptr;
        // The reader gets the address of the local time, so a value written back through it cannot
        // change the entry's m_llSourceTime.
        if (SUCCEEDED(safe->GetVideoFrame(2, &at, nullptr, &guarded, 0, &request.subtype, 0, 0)) && guarded) {
            // The reader's buffer is its own: keep a private copy.
            result = CopyVideoFrameNew(guarded, engine->Allocator(), kUnit, __LINE__);
            guarded->Release();
        }
    }
    if (stream)
        stream->Release();
    if (safe)
        safe->Release();
    return result;
}

} // namespace

// --- Requests and allocation ---------------------------------------------------------------------

VideoFrameRequest CVideoListEntry::GetEntryFrameInfo() const {
    VideoFrameRequest info{};
    ClearVideoFrameRequest(&info);
    // Without an engine the request stays cleared; callers recognise that with
    // IsVideoFrameRequestValid.
    if (!m_pEngine)
        return info;
    info = m_pEngine->Request();
    // The engine's own format survives only when bit 0 of its state and the entry's VLE_NATIVE are
    // both set. With just one of them the size stays and the format becomes RGB24.
    if (!(m_pEngine->State() & 1u) || !(m_dwFlags & VLE_NATIVE))
        SetVideoFrameRequestRGB24(&info);
    return info;
}

// Gives the output request for a frame of this subtype: the entry's own format, or RGB24 at the
// output size. A native entry accepts both, while an RGB24 entry asked for another subtype logs an
// error and returns a cleared request, which makes CopyToNewDstVideoFrame give up.
VideoFrameRequest CVideoListEntry::DstVideoFrameInfo(const GUID& subtype) const {
    VideoFrameRequest info = GetEntryFrameInfo();
    if (IsEqualGUID(subtype, info.subtype))
        return info;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24)) {
        SetVideoFrameRequestRGB24(&info);
        return info;
    }
    TraceLog("%s(%ld) CVideoListEntry::DstVideoFrameInfo ERROR: MediaSubType incompatible\n", kUnit,
             int32_t(__LINE__));
    ClearVideoFrameRequest(&info);
    return info;
}

VideoFrameRequest CVideoListEntry::DstVideoFrameInfoForFrame(IWOXVideoFrame* frame) const {
    VideoFrameRequest own{};
    ClearVideoFrameRequest(&own);
    if (!frame || FAILED(frame->GetFormat(&own))) {
        // GetFormat may have filled part of the request before it failed, so it is cleared again
        // to be reliably invalid.
        ClearVideoFrameRequest(&own);
        return own;
    }
    return DstVideoFrameInfo(own.subtype);
}

// Asks for the source at its project's size but in the entry's subtype, so no format conversion is
// left for the later steps. Without an object or project the request is cleared.
VideoFrameRequest CVideoListEntry::GetSrcFrameRequest() {
    VideoFrameRequest request{};
    ClearVideoFrameRequest(&request);
    if (!m_pPLE || !m_pPLE->ple_PI)
        return request;
    InitVideoFrameRequestForProject(&request, m_pPLE->ple_PI);
    const VideoFrameRequest info = GetEntryFrameInfo();
    if (IsVideoFrameRequestValid(&info)) {
        request.subtype = info.subtype;
        // The output's buffer width fits only a source of the same size that is not resized. A
        // 1280x720 source in a 1920x1080 output keeps the width its project gave.
        if (request.width == info.width && request.height == info.height && !NeedsResize())
            request.bufferWidth = info.bufferWidth;
    }
    return request;
}

IWOXVideoFrame* CVideoListEntry::AllocFrame(const VideoFrameRequest& request, const char* file, int line) {
    IWOXVideoAllocator* allocator = m_pEngine ? m_pEngine->Allocator() : nullptr;
    if (!allocator)
        return nullptr;
    VideoFrameRequest r = request;
    r.flags = 0;
    IWOXVideoFrame* frame = nullptr;
    // Bit 1 of GetAllocFlags asks for an alpha plane and bit 0 for a black picture; a value of 3
    // yields AVF_REUSABLE, AVF_ALPHA and AVF_BLACK together. The request's own flags were zeroed
    // above, so they have no say.
    const DWORD flags =
        AVF_REUSABLE | ((GetAllocFlags() & 2u) ? AVF_ALPHA : 0u) | ((GetAllocFlags() & 1u) ? AVF_BLACK : 0u);
    if (FAILED(allocator->AllocVideoFrame(&frame, &r, flags, file, line)))
        return nullptr;
    return frame;
}

// Makes a new frame with one reference for the caller, carrying the source's rectangle and alpha.
// With copyPicture false the picture bits are not copied and the caller has to write every pixel,
// as MixWithDst does. The alpha plane is copied in both cases.
IWOXVideoFrame* CVideoListEntry::CopyToNewDstVideoFrame(IWOXVideoFrame* source, const char* file, int line,
                                                        bool copyPicture) {
    if (!source || !source->GetBitmapInfo() || !source->GetBits())
        return nullptr;
    const VideoFrameRequest dstInfo = DstVideoFrameInfoForFrame(source);
    if (!IsVideoFrameRequestValid(&dstInfo))
        return nullptr;
    VideoFrameRequest srcInfo{};
    if (FAILED(source->GetFormat(&srcInfo)))
        return nullptr;
    // CopyDIBSameSize converts nothing, so the source must already have the output's subtype, size
    // and buffer width. A smaller source frame is refused here rather than scaled.
    if (!SameFormat(srcInfo, dstInfo)) {
        TraceLog("%s(%ld) CopyToNewDstVideoFrame ERROR - incorrect source video frame format\n", kUnit,
                 int32_t(__LINE__));
        return nullptr;
    }
    IWOXVideoFrame* made = AllocFrame(dstInfo, file, line);
    if (!made)
        return nullptr;
    BITMAPINFOHEADER* sh = source->GetBitmapInfo();
    BITMAPINFOHEADER* dh = made->GetBitmapInfo();
    if (!dh || !made->GetBits() ||
        (copyPicture && !CopyDIBSameSize(dh, made->GetBits(), sh, source->GetBits()))) {
        made->Release();
        return nullptr;
    }
    const RECT r = FrameRect(source);
    made->SetRect(&r);
    // The new frame can have an alpha plane where the source has none. Nothing is written to it
    // then, so it is flagged hidden and its content is not taken for real alpha.
    if (made->GetAlphaBitmapInfo()) {
        BITMAPINFOHEADER* sa = source->GetAlphaBitmapInfo();
        if (sa && source->GetAlphaBits())
            CopyDIBSameSize(made->GetAlphaBitmapInfo(), made->GetAlphaBits(), sa, source->GetAlphaBits());
        else
            made->SetFlags(made->GetFlags() | VFF_ALPHA_HIDDEN);
    }
    return made;
}

// Makes the background that the first entry is mixed onto when there is no destination yet. It
// follows the given frame's subtype, RGB24 if there is no frame, and is black unless the object
// asks for a colour.
IWOXVideoFrame* CVideoListEntry::NewDstVideoFrame(IWOXVideoFrame* frame, const char* file, int line) {
    GUID subtype = MEDIASUBTYPE_RGB24;
    VideoFrameRequest own{};
    if (frame && SUCCEEDED(frame->GetFormat(&own)))
        subtype = own.subtype;
    VideoFrameRequest info = GetEntryFrameInfo();
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24))
        SetVideoFrameRequestRGB24(&info);
    info.flags = 0;
    IWOXVideoAllocator* allocator = m_pEngine ? m_pEngine->Allocator() : nullptr;
    if (!allocator)
        return nullptr;
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    IWOXVideoFrame* made = nullptr;
    COLORREF fill = 0;
    bool filled = false;
    if (IsObjectEffectActive(m_pPLE, FX_COLOR_BACKGROUND, mode)) {
        // The mask keeps the three colour bytes of the COLORREF and drops the top one: 0xFF102030
        // becomes 0x102030. An active background effect takes precedence over the white of the
        // title flag below.
        fill = static_cast<COLORREF>(SFXGetValue(m_pPLE, FX_COLOR_BACKGROUND, nullptr)) & 0xFFFFFFu;
        filled = true;
    } else if ((Kind() & VLE_KIND_TITLE) && m_pPLE && (m_pPLE->ple_PictureFlags & 0x4000u)) {
        fill = 0xFFFFFFu;
        filled = true;
    }
    if (filled) {
        // A filled background is RGB24 even for a native frame, because the fill is given as an
        // RGB colour. AVF_BLACK is left out of the allocation since the fill covers the picture
        // anyway.
        SetVideoFrameRequestRGB24(&info);
        if (FAILED(allocator->AllocVideoFrame(&made, &info, AVF_REUSABLE, file, line)) || !made)
            return nullptr;
        FillVideoFrame(made, fill);
        return made;
    }
    if (FAILED(allocator->AllocVideoFrame(&made, &info, AVF_REUSABLE | AVF_BLACK, file, line)))
        return nullptr;
    return made;
}

// --- Fetch ---------------------------------------------------------------------------------------

HRESULT CVideoListEntry::LookupDynamicCache(IWOXVideoFrame** frame) {
    if (!frame)
        return E_POINTER;
    // The caller's pointer must be null on entry, otherwise the reference it holds would be
    // overwritten and lost.
    if (*frame)
        return E_INVALIDARG;
    if (!(Kind() & VLE_KIND_VIDEO) || !(m_dwFlags & VLE_THREADED_FETCH))
        return E_UNEXPECTED;
    // The background reader's stored frames stand for the cache: a look-up only.
    const uint32_t saved = m_dwFlags;
    // With this bit set the threaded fetch looks up and queues nothing. The whole flag word is
    // restored afterwards, which also undoes any flag the fetch set on the way.
    m_dwFlags |= VLE_WORKER_ANSWERED;
    const bool done = FetchEntryFrameThreaded(this, frame);
    m_dwFlags = saved;
    return done && *frame ? S_OK : E_FAIL;
}

HRESULT CVideoListEntry::RequestDynamicCache(const VideoFrameRequest&) {
    // Refused are entries that are neither video nor picture, those without threaded fetch, those
    // the worker has answered, and videos of a preloading entry. GetSrcVideoFrame answers the
    // refusal with a direct read.
    if (!(Kind() & (VLE_KIND_VIDEO | VLE_KIND_PICTURE)) || !(m_dwFlags & VLE_THREADED_FETCH) ||
        (m_dwFlags & VLE_WORKER_ANSWERED) || ((Kind() & VLE_KIND_VIDEO) && (m_dwFlags & VLE_PRELOADER)))
        return E_UNEXPECTED;
    if (Kind() & VLE_KIND_PICTURE) {
        // Pictures are prepared on the picture worker; nothing to show until then.
        const HRESULT hr = RequestPicturePreload(this);
        // Newly queued and already queued mean the same to the caller: no frame yet, ask again
        // later. Other codes pass through unchanged.
        return hr == S_REQUEST_QUEUED || hr == S_REQUEST_ALREADY_QUEUED ? VLE_S_REQUESTED : hr;
    }
    IWOXVideoFrame* frame = nullptr;
    if (!FetchEntryFrameThreaded(this, &frame))
        return E_FAIL;
    if (frame) {
        // The nearest stored frame came at once: keep it as the source.
        ReleaseFrame(m_pFrame);
        // m_pFrame serves as the hand-over place here: GetSrcVideoFrame takes the frame out again
        // at once and owns its reference from then on.
        m_pFrame = frame;
        return S_OK;
    }
    return VLE_S_REQUESTED;
}

IWOXVideoFrame* CVideoListEntry::ReadSrcFrame() {
    if (!m_pEngine || !m_pPLE || !m_pPLE->ple_PI)
        return nullptr;
    VideoFrameRequest request = GetSrcFrameRequest();
    ProjektInfo* source = m_pPLE->ple_PI;
    // Pictures and titles take this way even without a reader on their project. The registered
    // lookup is left to the remaining kinds whose project has none.
    if (source->pi_VideoReader || (Kind() & (VLE_KIND_PICTURE | VLE_KIND_TITLE)))
        return GetVideoFrameFromPhysicalPI(source, m_llSourceTime, GetEnginePosition(), &request,
                                           GetReadFlags(), m_pPLE);
    return ReadThroughLookup(this, request);
}

IWOXVideoFrame* CVideoListEntry::GetSrcVideoFrame() {
    const uint32_t remembered = m_dwFlags;
    // The bit is cleared first so that after the call it explains a null result: set means the
    // frame has been requested and will come later, clear means there is none. The decisions below
    // use the remembered flags.
    m_dwFlags &= ~VLE_KEEP;
    if ((remembered & VLE_THREADED_FETCH) && (Kind() & VLE_KIND_VIDEO)) {
        IWOXVideoFrame* frame = nullptr;
        const HRESULT code = (remembered & VLE_WORKER_ANSWERED) ? LookupDynamicCache(&frame) : E_FAIL;
        if (remembered & VLE_WORKER_ANSWERED) {
            if (code == S_OK)
                return frame;
            TraceLog(
                "%s(%ld): CVideoListEntry::GetSrcVideoFrame WARNING: cannot get the frame from the dynamic "
                "cache even it should be in the cache, code: 0x%08lx\n",
                kUnit, int32_t(__LINE__), uint32_t(code));
        }
        // An entry the worker has answered is not requested a second time; if its frame was not
        // found it goes straight to the direct read at the end.
        if (m_pEngine && !(remembered & VLE_WORKER_ANSWERED)) {
            const HRESULT requested = RequestDynamicCache(GetSrcFrameRequest());
            if (requested == S_OK) {
                IWOXVideoFrame* got = m_pFrame;
                // The entry must let go of the pointer, since the reference now belongs to the
                // caller. GetFrame later stores the processed frame in the same place.
                m_pFrame = nullptr;
                return got;
            }
            if (requested == VLE_S_REQUESTED) {
                m_dwFlags |= VLE_KEEP;
                return nullptr;
            }
            TraceLog("%s(%ld): CVideoListEntry::GetSrcVideoFrame WARNING: cannot get or request the frame "
                     "from the "
                     "dynamic cache, code: 0x%08lx\n",
                     kUnit, int32_t(__LINE__), uint32_t(requested));
        }
    }
    return ReadSrcFrame();
}

// --- Steps ---------------------------------------------------------------------------------------

HRESULT CVideoListEntry::DoFieldProcessing(IWOXVideoFrame** frame) {
    if (!frame || !*frame)
        return E_INVALIDARG;
    if (m_dwGPUFlags & 0x40u)
        return DoFieldProcessingGPU();
    IWOXVideoFrame* done =
        PreprocessSourceFrame(*frame, m_EffFlags, GetPictureFormat(), static_cast<uint32_t>(m_lFxMode),
                              m_pPLE, m_pTrack, GetEnginePosition());
    // Getting the same frame back means nothing was changed, but it came with an extra reference
    // that is dropped here. E_FAIL thus leaves *frame valid and untouched, and ProcessSrcFrame
    // simply carries on with it.
    if (!done || done == *frame) {
        if (done)
            done->Release();
        return E_FAIL;
    }
    (*frame)->Release();
    *frame = done;
    return S_OK;
}

HRESULT CVideoListEntry::DoEffects(IWOXVideoFrame** frame, uint32_t renderFlags) {
    if (!frame || !*frame || !(*frame)->GetBitmapInfo() || !(*frame)->GetBits())
        return E_INVALIDARG;
    if (m_dwGPUFlags & 0x10u)
        return DoEffectsGPU(frame);
    CEffFlags skip;
    uint32_t run = renderFlags;
    // The flag bit and the skip set must agree. With renderFlags 0x4, run becomes 0 and the effect
    // joins the skip set, so the calls below get 0x1. EffectsOnlyKeyInside repeats this logic and
    // has to change along with it.
    if (!IsEffectActiveForExport(m_pPLE, FX_ANTIFLIMMER) || (run & 0x4u)) {
        run &= ~0x4u;
        skip.OrWith(CEffFlags::FromFlagNumber(FX_ANTIFLIMMER));
    }
    const uint32_t alphaMode = GetMixAlphaMode();
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    // Bit 0 of the alpha mode makes the chain run even when no effect is needed, because the alpha
    // plane still has to be written for the mix.
    if (ObjectNeedsBuiltInFX(m_pPLE, m_pTrack, GetEnginePosition(), skip, run | 1u, mode) ||
        (alphaMode & 1u)) {
        if (MakeVideoFrameWriteable(frame, m_pEngine ? m_pEngine->Allocator() : nullptr) == S_OK) {
            IWOXVideoFrame* f = *frame;
            if ((m_dwFlags & VLE_ALPHA_MIX) && !f->GetAlphaBitmapInfo() && (f->GetFlags() & VFF_ALPHA_HIDDEN))
                f->SetFlags(f->GetFlags() & ~VFF_ALPHA_HIDDEN);
            // The chain receives a copy of the rectangle by address, so the entry's m_rcDstRounded
            // stays as it was.
            RECT place = m_rcDstRounded;
            DoBuiltInFX(f->GetBitmapInfo(), f->GetBits(), f->GetAlphaBitmapInfo(), f->GetAlphaBits(), &place,
                        m_pPLE, m_pTrack, GetEnginePosition(), alphaMode, skip, run | 1u, mode);
        }
    }
    return S_OK;
}

HRESULT CVideoListEntry::DoSingleFX(IWOXVideoFrame** frame, uint32_t renderFlags) {
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    // The result 1 is S_FALSE, a success code: nothing to fade and the frame is unchanged. It is
    // decided before the frame is checked, so a missing frame counts as an error only when there
    // is work for it.
    if (!NeedsOpacity(m_pPLE, GetEngineProject(), GetEnginePosition(), 0, mode))
        return 1;
    if (!CanApplyOpacity(renderFlags))
        return 1;
    if (!frame || !*frame || !(*frame)->GetBitmapInfo() || !(*frame)->GetBits())
        return E_INVALIDARG;
    // The fade changes pixels in place, and the frame may be shared or belong to a reader, so a
    // writeable one is needed first. The call may replace *frame.
    if (MakeVideoFrameWriteable(frame, m_pEngine ? m_pEngine->Allocator() : nullptr) != S_OK) {
        TraceLog("%s(%ld) DoSingleFX ERROR - failed to copy read only frame (out of memory?) -> failed to "
                 "calculate "
                 "SingleFX\n",
                 kUnit, int32_t(__LINE__));
        return E_OUTOFMEMORY;
    }
    ApplyObjectFade((*frame)->GetBitmapInfo(), (*frame)->GetBits(), m_pPLE, m_pTrack, GetEnginePosition(),
                    renderFlags, mode);
    return S_OK;
}

HRESULT CVideoListEntry::DoSingleFXOnFrame(IWOXVideoFrame** frame, uint32_t renderFlags) {
    // Level 256 is full strength, so from there on nothing is scaled. Unlike DoSingleFX, the level
    // comes from the entry's GetFadeLevel and not from the object's fade.
    if (GetFadeLevel(0) >= 256 || !CanApplyOpacity(renderFlags))
        return 1;
    if (!frame || !*frame || !(*frame)->GetBitmapInfo() || !(*frame)->GetBits())
        return E_INVALIDARG;
    if (MakeVideoFrameWriteable(frame, m_pEngine ? m_pEngine->Allocator() : nullptr) != S_OK) {
        TraceLog("%s(%ld) DoSingleFX ERROR - failed to copy read only frame (out of memory?) -> failed to "
                 "calculate "
                 "SingleFX\n",
                 kUnit, int32_t(__LINE__));
        return E_OUTOFMEMORY;
    }
    ScaleImageLevels((*frame)->GetBitmapInfo(), (*frame)->GetBits(), GetFadeLevel(0), true);
    return S_OK;
}

IWOXVideoFrame* CVideoListEntry::ProcessSrcFrame(uint32_t renderFlags) {
    IWOXVideoFrame* frame = GetSrcVideoFrame();
    if (!frame)
        return nullptr;
    // The order matters: field processing sees the source's own lines, while effects and fade work
    // on the placed picture. The results are not checked, as a failed step leaves its input for
    // the next one, and the steps test for a null frame themselves.
    DoFieldProcessing(&frame);
    ResizePosRotate(&frame);
    DoEffects(&frame, renderFlags);
    DoSingleFX(&frame, renderFlags);
    return frame;
}

IWOXVideoFrame* CVideoListEntry::RenderFrame(uint32_t renderFlags) {
    if (!m_pPLE)
        return nullptr;
    // An entry with nothing below it that is not transparent, or one without alpha flags, is not
    // mixed through alpha and takes its object's own mix type. This has to be settled before
    // rendering, because EffectsOnlyKeyInside reads m_lMixType.
    if ((m_lMixIndex < 1 && !(m_dwFlags & VLE_TRANSPARENT)) || !(m_dwFlags & VLE_ALPHA_FLAGS)) {
        m_dwFlags &= ~VLE_ALPHA_MIX;
        m_lMixType = GetObjectMixType(m_pPLE);
    }
    // Pictures and titles with a photo cache render through it; a generated picture the cache
    // cannot make (no title renderer registered, or a title it cannot render) takes the steps on
    // its stored picture.
    if ((Kind() & (VLE_KIND_PICTURE | VLE_KIND_TITLE)) && m_pPLE->ple_PI && GetBMPObject(m_pPLE->ple_PI)) {
        IWOXVideoFrame* frame = RenderPictureFrame(renderFlags);
        // A null frame is final for a picture, and also while VLE_KEEP says that one is on its
        // way. Just a title without a pending request goes on to the ordinary steps.
        if (frame || (Kind() & VLE_KIND_PICTURE) || (m_dwFlags & VLE_KEEP))
            return frame;
    }
    return ProcessSrcFrame(renderFlags);
}

// Tells whether the key is the sole chain effect and pixels outside the keyed rectangle cannot
// show, so that the photo pipeline may limit its work to the inside. Any doubt has to answer
// false, which costs time but leaves the picture right.
bool CVideoListEntry::EffectsOnlyKeyInside(uint32_t renderFlags) const {
    // Mixed straight through its alpha onto a frame below (the blend takes nothing of a pixel of
    // alpha 0), on the CPU, by no transition or cross-fade that would read the frame otherwise.
    const uint32_t others = VLE_CROSSFADE_UPPER | VLE_CROSSFADE_LOWER | VLE_ALPHA_HOLDER | VLE_PLUGIN_HOLDER |
                            VLE_STILL | VLE_KEY_IN_ALPHA;
    if (!m_pPLE || m_lMixIndex < 1 || m_lMixType != VIDEO_MIX_ALPHA || m_dwGPUFlags || (m_dwFlags & others) ||
        !(m_dwFlags & VLE_ALPHA_FLAGS) || !(Kind() & VLE_KIND_PICTURE) || (Kind() & VLE_KIND_TITLE))
        return false;
    CVideoListEntry* self = const_cast<CVideoListEntry*>(this);
    if (FindTransitionEntry(self) || FindTransitionPartner(self))
        return false;
    // The chain cuts the key into a frame whose alpha it takes as invalid: GenAlpha writes every
    // alpha byte, 0 outside the rectangle, from the picture inside it.
    if (!(GetMixAlphaMode() & FX_ALPHA_INVALID) || !HasKey(m_pPLE))
        return false;
    // No other effect of the chain, as DoEffects asks; none that moves pixels (they would key the
    // whole frame), nor the colour mask. What is left (the mix with the unprocessed picture at
    // the blend level, the fade) works pixel by pixel.
    CEffFlags skip;
    uint32_t run = renderFlags;
    if (!IsEffectActiveForExport(m_pPLE, FX_ANTIFLIMMER) || (run & 0x4u)) {
        run &= ~0x4u;
        skip.OrWith(CEffFlags::FromFlagNumber(FX_ANTIFLIMMER));
    }
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    return !ObjectNeedsBuiltInFX(m_pPLE, m_pTrack, GetEnginePosition(), skip, run | 1u, mode) &&
           !ObjectUsesChainEffectOf(m_pPLE, GetGeometricFXSet(), skip, run | 1u, mode) &&
           !IsChainEffectInUse(m_pPLE, RFX_COLOR_MASK, mode);
}

IWOXVideoFrame* CVideoListEntry::RenderPictureFrame(uint32_t renderFlags) {
    m_dwFlags &= ~(VLE_KEEP | VLE_KEYED_INSIDE);
    // The photo pipeline reads the bit during this fetch only.
    struct KeyedInside {
        // Holds a reference to m_dwFlags, so the destructor clears the bit in the entry itself on
        // every way out, including the early return for a queued request.
        uint32_t& flags;
        ~KeyedInside() { flags &= ~VLE_KEYED_INSIDE; }
    } keyedInside{m_dwFlags};
    if (EffectsOnlyKeyInside(renderFlags))
        m_dwFlags |= VLE_KEYED_INSIDE;
    CVideoListEntryPicture view(this, renderFlags);
    // A preloading entry has the picture prepared on the picture worker unless it is ready.
    if ((m_dwFlags & (VLE_THREADED_FETCH | VLE_PRELOADER)) == (VLE_THREADED_FETCH | VLE_PRELOADER) &&
        !(m_dwFlags & VLE_WORKER_ANSWERED)) {
        // Any result other than the two queued ones, a failure included, falls through to the
        // fetch below, which prepares the picture on this thread.
        const HRESULT hr = PrefetchPictureFrame(&view);
        if (hr == S_REQUEST_QUEUED || hr == S_REQUEST_ALREADY_QUEUED) {
            m_dwFlags |= VLE_KEEP;
            return nullptr;
        }
    }
    return FetchPictureFrame(&view, 0);
}

IWOXVideoFrame* CVideoListEntry::GetFrame(uint32_t renderFlags) {
    if (!m_bPrepared)
        return nullptr;
    // The frame is rendered once and then kept, so later calls return it whatever renderFlags they
    // pass. After a null result the next call tries again, which is how a requested frame is
    // picked up.
    if (!m_pFrame)
        m_pFrame = RenderFrame(renderFlags);
    if (m_pFrame)
        m_pFrame->AddRef();
    return m_pFrame;
}

// --- Mixing --------------------------------------------------------------------------------------

HRESULT CVideoListEntry::Mix(IWOXVideoFrame** destination) {
    if (!destination)
        return E_POINTER;
    if (m_dwGPUFlags & 0x1u)
        return MixOnGPU(destination);
    FrameRef frame(GetFrame(GetEngineQuality()));
    // VLE_KEEP separates a frame that is still being fetched, where the caller can try again, from
    // one that could not be made.
    if (!frame.p)
        return (m_dwFlags & VLE_KEEP) ? VLE_S_REQUESTED : E_UNEXPECTED;
    // A background is made just for an entry that has to be blended. The opaque bottom entry skips
    // it and becomes the destination itself through SetAsDst, without a copy or a mix.
    if (!*destination && (m_lMixIndex > 0 || (m_dwFlags & VLE_TRANSPARENT))) {
        *destination = NewDstVideoFrame(frame.p, kUnit, __LINE__);
        if (!*destination)
            return E_OUTOFMEMORY; // the frame reference goes with FrameRef; the entry keeps its own
    }
    return *destination ? MixWithDst(destination) : SetAsDst(destination);
}

HRESULT CVideoListEntry::MixWithDst(IWOXVideoFrame** destination) {
    if (!destination || !*destination)
        return E_INVALIDARG;
    // The mix reads the stored frame, so GetFrame must have succeeded before, as it has when Mix
    // calls this.
    if (!m_pFrame)
        return E_UNEXPECTED;
    // Shared or reader-owned destinations are copied first; a hidden alpha plane alone does not
    // make a frame shared.
    VideoMixContext context{m_pPLE, m_dwFlags, m_dwGPUFlags, m_rcDst};
    if ((*destination)->GetFlags() & (VFF_READONLY | VFF_BORROWED)) {
        // The straight alpha mix writes the copy's picture itself while it reads the shared one.
        IWOXVideoFrame* copy = CopyToNewDstVideoFrame(*destination, kUnit, __LINE__, false);
        if (copy) {
            // S_OK means the copy now holds the finished mix. Any other result means this mix type
            // cannot be done that way, so the picture is copied after all and the ordinary mix
            // below runs on the copy.
            if (VideoMixPrimitiveOnCopy(copy, *destination, m_pFrame, m_wOpacity, m_lMixType, &context) ==
                S_OK) {
                (*destination)->Release();
                *destination = copy;
                return S_OK;
            }
            BITMAPINFOHEADER* sh = (*destination)->GetBitmapInfo();
            if (!CopyDIBSameSize(copy->GetBitmapInfo(), copy->GetBits(), sh, (*destination)->GetBits())) {
                copy->Release();
                copy = nullptr;
            }
        }
        // Reached with a null copy from either a failed allocation or a failed picture copy.
        // *destination has not been replaced at this point, so the caller still holds its old
        // frame.
        if (!copy) {
            TraceLog("%s(%ld) CVideoListEntry::MixWithDst ERROR - failed to copy read only frame (out of "
                     "memory?) -> "
                     "failed to calculate mix\n",
                     kUnit, int32_t(__LINE__));
            return E_FAIL;
        }
        (*destination)->Release();
        *destination = copy;
    }
    const HRESULT hr =
        VideoMixPrimitive(*destination, m_pFrame, m_wOpacity, m_lMixType, &context, nullptr, nullptr);
    // Other success codes of the primitive are turned into S_OK, so the caller sees either a
    // failure or S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CVideoListEntry::SetAsDst(IWOXVideoFrame** destination) {
    if (!destination)
        return E_POINTER;
    if (!m_pFrame)
        return E_UNEXPECTED;
    // The new reference is taken before the old one is released, so the count stays right even if
    // *destination already is this frame. Entry and destination then share one frame, each with
    // its own reference.
    m_pFrame->AddRef();
    if (*destination)
        (*destination)->Release();
    *destination = m_pFrame;
    return S_OK;
}
