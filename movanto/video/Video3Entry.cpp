// The render-list entry: construction, preparation, the list queries, the frame pipeline and the
// mix onto the engine's destination frame.
#include "video/Video3Entry.h"

#include "Formate/import/ImportInterfaces.h"
#include "core/Logger.h"
#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "model/EffectChainSets.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectRenderTests.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectFrames.h"
#include "video/ObjectMixModes.h"
#include "video/ObjectQuad.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PhotoProjects.h"
#include "video/PixelRects.h"
#include "video/QuadGeometry.h"
#include "video/MixPrimitives.h"
#include "video/Video1.h"
#include "video/Video3.h"
#include "video/Video4.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineFlags.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <cmath>
#include <cstring>

namespace {

const char kUnit[] = "Video3";

int32_t g_serial = 0; // plain program-wide counter, rendering thread only

// Engine flag bits the entries read.
const uint32_t kEngineNoAntiFlickerWidening = 0x4u;
const uint32_t kEngineHighQualityDown = 0x80u;
const uint32_t kEngineIgnoreBypass = 0x800u;

// Key bits of ple_PictureFlags.
const uint32_t kKeyOpaque = 0x400u;
// The masks below share bits, so an object can pass more than one of the key tests; the mixing
// decisions depend on the order in which those tests run.
const uint32_t kColourKeys = 0x20007800u;
const uint32_t kKeyTransition = 0x40000000u;
// Covers kColourKeys, kKeyOpaque and kKeyTransition, plus the bit 0x02000000, which has no
// constant of its own here.
const uint32_t kAllKeys = 0x62007C00u;
// Tested against ple_PictureFlags3, not the word the masks above belong to; in ple_PictureFlags
// the same two bits are part of kColourKeys.
const uint32_t kKeyModes = 0x3000u;

// Object state bits (ple_Flags) and the holder bit of its state word (ple_Flags2).
const uint32_t kFadesOut = 0x80u;
const uint32_t kFadesIn = 0x100u;

// An object without a sample has kind 0, so every kind test on it fails and callers need no null
// check of their own.
uint32_t KindOf(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

CEffFlags SetOf(std::initializer_list<int32_t> ids) {
    CEffFlags set;
    for (int32_t id : ids)
        set.OrWith(CEffFlags::FromFlagNumber(id));
    return set;
}

// Effects in this group make Prepare extend m_rcDst to the whole output, and ColourFxInUse leaves
// them out. The set is built on the first call and shared afterwards, as are the two sets below.
const CEffFlags& DistortionGroup() {
    static const CEffFlags set =
        SetOf({RFX_DILATE, RFX_ERODE, RFX_SAND, RFX_LENSE, RFX_FISHEYE, RFX_WHIRLPOOL, RFX_PLANE_PROJECTION,
               FX_ECHO, FX_SYM_VERT, FX_SYM_HORIZ, FX_SYM_BOTH, FX_MIRROR_VERT, FX_MIRROR_HORIZ, RFX_MOSAIK,
               RFX_SHARPEN, RFX_BLUR});
    return set;
}
const CEffFlags& SizeGroup() {
    static const CEffFlags set = SetOf({RFX_WIDTH, RFX_HEIGHT, RFX_Z_POSITION, RFX_NO_WAGGLE_WIDTH,
                                        RFX_NO_WAGGLE_HEIGHT, RFX_ANTI_CROPPING});
    return set;
}
const CEffFlags& GeometryGroup() {
    static const CEffFlags set =
        SetOf({RFX_X_POSITION, RFX_Y_POSITION, RFX_NO_WAGGLE_X, RFX_NO_WAGGLE_Y, FX_CROP, RFX_ANTI_CROPPING,
               RFX_ROTATION_Z, FX_3D_VIDEO_LEFT, FX_3D_VIDEO_TOP, FX_3D_VIDEO_RIGHT, FX_3D_VIDEO_BOT,
               FX_ROTATION_X, FX_ROTATION_Y});
    return set;
}

bool InUse(const PlayListEntry* o, const CEffFlags& set, uint32_t mode) {
    return ObjectUsesChainEffectOf(o, set, CEffFlags(), 0, mode);
}
bool InUse(const PlayListEntry* o, EffectParamId id, uint32_t mode) {
    return InUse(o, CEffFlags::FromFlagNumber(id), mode);
}
// A built-in pixel effect outside the distortion group and FX_ANTIFLIMMER.
bool ColourFxInUse(const PlayListEntry* o, uint32_t mode) {
    CEffFlags set = GetBuiltInFXSet();
    set.Remove(DistortionGroup());
    set.Remove(CEffFlags::FromFlagNumber(FX_ANTIFLIMMER));
    return InUse(o, set, mode);
}
// RFX_ANTI_CROPPING sits in both groups, which does no harm because the two results are joined by
// or. PositionAnimated relies on this test too, so it also answers true for a pure size change.
bool GeometryInUse(const PlayListEntry* o, uint32_t mode) {
    return InUse(o, GeometryGroup(), mode) || InUse(o, SizeGroup(), mode);
}

bool IsKeyed(const PlayListEntry* o) {
    return o && ((o->ple_PictureFlags & kAllKeys) || (o->ple_PictureFlags3 & kKeyModes));
}
bool HasColourKey(const PlayListEntry* o) {
    return o && (o->ple_PictureFlags & kColourKeys);
}
bool HasOpaqueKey(const PlayListEntry* o) {
    return o && (o->ple_PictureFlags & kKeyOpaque);
}
bool UsesAlpha(const CVideoListEntry* e) {
    return (e->m_dwFlags & VLE_ALPHA_FLAGS) != 0;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast because
// converting a double outside the int32_t range is undefined.
int32_t RoundHalf(double v) {
    return static_cast<int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

// Takes the pointer by reference and nulls it, so a second call on the same variable does nothing.
void ReleaseFrame(IWOXVideoFrame*& f) {
    if (f)
        f->Release();
    f = nullptr;
}

} // namespace

// Works on the bare object, so it can be asked before an entry is prepared; the holder flags of an
// entry exist only after Prepare.
bool IsTransitionHolderObject(const PlayListEntry* object) {
    if (!object)
        return false;
    const uint32_t kind = KindOf(object);
    if (kind & VLE_KIND_LIBRARY)
        return true;
    // The transition key counts only for videos and pictures. A title carrying that bit is a
    // holder only if its PLE2_TRANSITION state bit is set as well.
    if ((kind & (VLE_KIND_VIDEO | VLE_KIND_PICTURE)) && (object->ple_PictureFlags & kKeyTransition))
        return true;
    return (object->ple_Flags2 & PLE2_TRANSITION) != 0;
}

// --- Aspect-ratio counters ------------------------------------------------------------------------

namespace {

std::atomic<ScreenModeQuery> g_screenMode{nullptr};
// Guards the map returned by Counters(); each function that touches the map takes this lock first.
std::mutex g_counterLock;
std::map<const ProjektInfo*, SimpleAspectRatioCounter>& Counters() {
    static std::map<const ProjektInfo*, SimpleAspectRatioCounter> counters;
    return counters;
}

// Passed to AddProjektFreedHook. Counters are keyed by address, so a stale one would be picked up
// by a later project that happens to get the same address.
void ForgetCounter(ProjektInfo* project) {
    std::lock_guard lock(g_counterLock);
    Counters().erase(project);
}

// Saturates instead of wrapping: a count at UINT64_MAX stays there, and the next hit sets the full
// flag.
void CountInto(uint64_t& count, uint32_t& flags, uint32_t fullFlag) {
    if (count == UINT64_MAX)
        flags |= fullFlag;
    else
        ++count;
}

} // namespace

void SetScreenModeQuery(ScreenModeQuery query) {
    g_screenMode.store(query);
}

// Keeps tallies for the first two distinct aspect ratios of a project and merely notes that a
// third turned up. Feeding 1.78, 1.33, 1.78 and 2.35 leaves first = 1.78 with count 2, second =
// 1.33 with count 1, and ASPECT_COUNT_THIRD_SEEN set.
void UpdateSimpleAspectRatioCounter(ProjektInfo* project, double aspect) {
    if (!project) {
        TraceLog("UpdateSimpleAspectRatioCounter() called with PIPTR NULL!\n");
        return;
    }
    const ScreenModeQuery query = g_screenMode.load();
    // Without a registered query the mode is 0, which is not among the counted modes, so nothing
    // is recorded.
    const int32_t mode = query ? query() : 0;
    if (mode != 3 && mode != 4 && mode != 6)
        return;
    // Called before g_counterLock is taken, so that lock is not held while the hook is being
    // registered.
    AddProjektFreedHook(ForgetCounter);
    std::lock_guard lock(g_counterLock);
    SimpleAspectRatioCounter& c = Counters().try_emplace(project, SimpleAspectRatioCounter{}).first->second;
    // Both match tests come before the free-slot tests; otherwise a repeat of the first ratio
    // would claim the second slot. The tolerance absorbs rounding in ratios computed from
    // different sizes.
    if ((c.flags & ASPECT_COUNT_FIRST) && std::fabs(aspect - c.first) < 1e-6)
        CountInto(c.firstCount, c.flags, ASPECT_COUNT_FIRST_FULL);
    else if ((c.flags & ASPECT_COUNT_SECOND) && std::fabs(aspect - c.second) < 1e-6)
        CountInto(c.secondCount, c.flags, ASPECT_COUNT_SECOND_FULL);
    else if (!(c.flags & ASPECT_COUNT_FIRST))
        c.first = aspect, c.firstCount = 1, c.flags |= ASPECT_COUNT_FIRST;
    else if (!(c.flags & ASPECT_COUNT_SECOND))
        c.second = aspect, c.secondCount = 1, c.flags |= ASPECT_COUNT_SECOND;
    else
        c.flags |= ASPECT_COUNT_THIRD_SEEN;
}

// Reading consumes: the counters looked at are erased, so counting starts again. With a null
// project all counters are erased, and the answer comes from the first one in map order that holds
// a ratio. On false, *aspect is left untouched.
bool GetSimpleAspectRatio(ProjektInfo* project, double* aspect) {
    std::lock_guard lock(g_counterLock);
    auto& counters = Counters();
    bool found = false;
    for (auto it = counters.begin(); it != counters.end();) {
        if (project && it->first != project) {
            ++it; // another project's counter stays as it is
            continue;
        }
        const SimpleAspectRatioCounter& c = it->second;
        if (!found && (c.flags & (ASPECT_COUNT_FIRST | ASPECT_COUNT_SECOND))) {
            // A tie goes to the second ratio: counts of 3 and 3 return c.second, while 4 and 3
            // return c.first.
            const bool second = (c.flags & ASPECT_COUNT_SECOND) && c.secondCount >= c.firstCount;
            if (aspect)
                *aspect = second ? c.second : c.first;
            found = true;
        }
        // c refers into the element erased here, so it must not be used past this line; erase
        // returns the next valid iterator.
        it = counters.erase(it);
    }
    return found;
}

// Unlike GetSimpleAspectRatio, this copies the counter out and leaves it in the map.
bool PeekSimpleAspectRatioCounter(const ProjektInfo* project, SimpleAspectRatioCounter* out) {
    std::lock_guard lock(g_counterLock);
    auto it = Counters().find(project);
    if (it == Counters().end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

int32_t PeekVideoListEntrySerial() {
    return g_serial;
}

// --- Construction --------------------------------------------------------------------------------

CVideoListEntry::CVideoListEntry(PlayListEntry* object, SampleInfo* track, CVideoEngine* engine,
                                 uint32_t flags)
    : m_pPLE(object), m_pTrack(track), m_pEngine(engine), m_dwFlags(flags) {
    // The track itself tells its entries apart: two entries pair only on the same track.
    m_lTrackTag = reinterpret_cast<intptr_t>(track);
    // Only a starting value: Prepare replaces it with VIDEO_MIX_ALPHA when the entry ends up
    // needing an alpha channel.
    m_lMixType = GetObjectMixType(object);
    m_lSerial = g_serial++;
    // With VLE_OWNS_OBJECT the entry works on its own duplicate, which the destructor releases. If
    // duplication fails, the entry has no object at all rather than the caller's, and the flag is
    // cleared to match.
    if ((flags & VLE_OWNS_OBJECT) && object) {
        m_pPLE = DuplicatePlayListEntry(object);
        m_bOwnsPLE = m_pPLE != nullptr;
        if (!m_pPLE)
            m_dwFlags &= ~VLE_OWNS_OBJECT;
    }
    // Has to precede the next statement, which passes m_lFxMode on when it collects the active
    // effects.
    if (GetEngineFlags() & kEngineIgnoreBypass)
        m_lFxMode = 0;
    m_EffFlags = GetEffectiveActiveEffects(m_pPLE, static_cast<uint32_t>(m_lFxMode));
}

CVideoListEntry::~CVideoListEntry() {
    ReleaseFrame(m_pFrame);
    if (((m_dwFlags & VLE_OWNS_OBJECT) || m_bOwnsPLE) && m_pPLE) {
        // Read before the object is released, because the pointer lives inside it; the project is
        // closed only after the object that refers to it has gone.
        ProjektInfo* source = m_pPLE->ple_PI;
        ReleasePlayListEntry(m_pPLE);
        if (source)
            CloseProjekt(source);
        m_pPLE = nullptr;
    }
}

// --- Accessors -----------------------------------------------------------------------------------

uint32_t CVideoListEntry::Kind() const {
    return KindOf(m_pPLE);
}

SIZE CVideoListEntry::GetDstSize() const {
    if (!m_pEngine)
        return SIZE{0, 0};
    return SIZE{m_pEngine->Request().width, m_pEngine->Request().height};
}

// -1.0 means unknown. A request without an aspect of its own falls back to its pixel ratio, so
// 1920 x 1080 gives about 1.78; only a missing engine or a zero height lets -1.0 through.
double CVideoListEntry::GetDstAspectRatio() const {
    if (!m_pEngine)
        return -1.0;
    const double a = GetVideoFrameRequestAspect(&m_pEngine->Request());
    if (a == -1.0 && m_pEngine->Request().height != 0)
        return double(m_pEngine->Request().width) / m_pEngine->Request().height;
    return a;
}

int32_t CVideoListEntry::GetEnginePosition() const {
    return m_pEngine ? m_pEngine->Position() : -1;
}

uint32_t CVideoListEntry::GetEngineFlags() const {
    return m_pEngine ? m_pEngine->RequestFlags() : 0;
}

int64_t CVideoListEntry::GetMaxBitmapPixels() const {
    return ::GetMaxBitmapPixels(m_pEngine);
}

ProjektInfo* CVideoListEntry::GetEngineProject() const {
    return m_pEngine ? m_pEngine->Arrangement() : nullptr;
}

// Adds a reference for the caller, who must release it; the result is null without an engine or
// allocator.
IWOXVideoAllocator* CVideoListEntry::GetAllocator() const {
    IWOXVideoAllocator* a = m_pEngine ? m_pEngine->Allocator() : nullptr;
    if (a)
        a->AddRef();
    return a;
}

uint32_t CVideoListEntry::GetPictureFormat() const {
    if (!(Kind() & VLE_KIND_PICTURE) || !m_pPLE)
        return 0;
    return m_pPLE->ple_FXFlags & 0x0FFFFFFFu;
}

uint32_t CVideoListEntry::GetReadFlags() const {
    return ((m_dwGPUFlags & 0x80u) ? 0x10u : 0u) | ((m_dwFlags & VLE_AS_READ) ? 0x20u : 0u);
}

uint32_t CVideoListEntry::GetAllocFlags() const {
    return (m_dwFlags & VLE_ALPHA_REQUIRED) ? 10u : 8u;
}

int32_t CVideoListEntry::GetFadeLevel(uint32_t flags) const {
    return GetTransitionFadeLevel256(m_pPLE, GetEnginePosition(), flags, nullptr);
}

double CVideoListEntry::GetFadeGain(uint32_t flags) const {
    return GetTransitionFadeFactor(m_pPLE, GetEnginePosition(), flags, nullptr);
}

// Depends on VLE_TURNED_PICTURE, which Prepare sets, so it answers false for an entry that has not
// been prepared.
bool CVideoListEntry::IsQuarterTurnedPicture() const {
    return (m_dwFlags & VLE_TURNED_PICTURE) && (Kind() & VLE_KIND_PICTURE) && m_pPLE &&
           (m_pPLE->ple_FXFlags & 3u);
}

bool CVideoListEntry::NeedsResize() const {
    if (Kind() & VLE_KIND_LIBRARY)
        return false;
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    const SIZE out = GetDstSize();
    // Plain means the picture fills the output exactly and nothing moves, crops or turns it. The
    // EqualRect test matters because Prepare can enlarge m_rcDst to the full output for a
    // distortion effect; m_rcDst then looks full-size although the picture in m_rcDstRounded is
    // smaller.
    const bool plain =
        !(m_dwFlags & VLE_ROTATED) && !IsQuarterTurnedPicture() && !InUse(m_pPLE, FX_CROP, mode) &&
        !IsPerspectiveActive(m_pPLE, GetEngineProject(), mode) && !GeometryInUse(m_pPLE, mode) &&
        EqualRect(&m_rcDst, &m_rcDstRounded) && m_rcDst.left == 0 && m_rcDst.top == 0 &&
        m_rcDst.right == out.cx && m_rcDst.bottom == out.cy;
    return !plain;
}

bool CVideoListEntry::SizeAnimated() const {
    return InUse(m_pPLE, SizeGroup(), static_cast<uint32_t>(m_lFxMode));
}

bool CVideoListEntry::PositionAnimated() const {
    return GeometryInUse(m_pPLE, static_cast<uint32_t>(m_lFxMode));
}

// Tells whether opacity can be applied to the entry's pixels. For an alpha mix only
// VLE_KEY_IN_ALPHA decides, and bit 1 of flags is looked at only on the last path.
bool CVideoListEntry::CanApplyOpacity(uint32_t flags) const {
    if (m_dwGPUFlags & 0x4u)
        return false;
    if (m_dwFlags & VLE_ALPHA_MIX)
        return (m_dwFlags & VLE_KEY_IN_ALPHA) != 0;
    return !(flags & 1u) && !IsStill() && !(Kind() & VLE_KIND_LIBRARY);
}

bool CVideoListEntry::CanApplyOpacityHere(uint32_t flags) const {
    return !(flags & 2u) && CanApplyOpacity(flags);
}

bool CVideoListEntry::NeedsPixelLevel(uint32_t flags) const {
    return CanApplyOpacity(flags) && NeedsOpacity(m_pPLE, GetEngineProject(), GetEnginePosition(), flags,
                                                  static_cast<uint32_t>(m_lFxMode));
}

// Without the high-quality-down engine flag the answer is always true; with it, only the 3D effect
// or GPU flag 0x20 still asks for full size.
bool CVideoListEntry::NeedsFullSizeRender() const {
    if (GetEngineFlags() & kEngineHighQualityDown)
        return IsObjectEffectActive(m_pPLE, FX_3D_VIDEO_LEFT, static_cast<uint32_t>(m_lFxMode)) ||
               (m_dwGPUFlags & 0x20u);
    return true;
}

bool CVideoListEntry::HasPixelWork(uint32_t flags) const {
    return ObjectNeedsBuiltInFX(m_pPLE, m_pTrack, GetEnginePosition(), CEffFlags(), flags,
                                static_cast<uint32_t>(m_lFxMode)) ||
           NeedsPixelLevel(flags);
}

// Bit 2 says the entry covers the whole output, bit 1 that alpha has to be generated. A full-frame
// entry at index 2 with an alpha flag gives 3, but only 2 if it is a still or has
// VLE_SRC_ALPHA_KEY. A non-transparent entry at the bottom never gets bit 1.
uint32_t CVideoListEntry::GetMixAlphaMode() const {
    const bool covers = (m_dwFlags & VLE_FULL_FRAME) != 0;
    if (m_lMixIndex <= 0 && !(m_dwFlags & VLE_TRANSPARENT))
        return covers ? 2u : 0u;
    const bool generate = (m_dwFlags & VLE_ALPHA_FLAGS) && !(m_dwFlags & (VLE_STILL | VLE_SRC_ALPHA_KEY));
    return (covers ? 2u : 0u) | (generate ? 1u : 0u);
}

bool CVideoListEntry::IsStill() const {
    // Titles; pictures that keep their own alpha become stills only through a picture renderer.
    return (Kind() & VLE_KIND_TITLE) != 0;
}

bool CVideoListEntry::IsTransitionHolder() const {
    return IsTransitionHolderObject(m_pPLE);
}

// --- Preparation ---------------------------------------------------------------------------------

namespace {

// Whether the source's stream format is read afresh for each frame: only live sources of the
// recorder screen, and every source here is a file.
bool ShouldReadSourceFormat(const ProjektInfo*) {
    return false;
}

// Reads the plain-copy bit, so UpdateScaleFlags must have run first. An entry that covers the
// output never needs source alpha, since no edge of it shows what lies beneath.
bool NeedsSrcAlphaForKey(const CVideoListEntry& e, bool quadInUse, bool covers) {
    const PlayListEntry* o = e.m_pPLE;
    if (e.IsStill() || covers)
        return false;
    if (!quadInUse && !(e.m_dwScaleFlags & VLS_PLAIN_COPY))
        return false;
    const uint32_t mode = static_cast<uint32_t>(e.m_lFxMode);
    // An opaque-key object qualifies unless a colour background is active; any other object must
    // be unkeyed and have a colour effect in use.
    if (!o || HasOpaqueKey(o))
        return !IsObjectEffectActive(o, FX_COLOR_BACKGROUND, mode);
    return !IsKeyed(o) && ColourFxInUse(o, mode);
}

} // namespace

void CVideoListEntry::UpdateSourceFormat() {
    if (!m_pPLE || !m_pPLE->ple_PI || !m_pPLE->ple_PI->pi_VideoReader ||
        !ShouldReadSourceFormat(m_pPLE->ple_PI))
        return;
}

// Chooses how the source is scaled from the source and target sizes. Prepare must already have set
// m_rcDstF, the animated bits and the rotation and turned-picture flags, because all of them are
// read here.
void CVideoListEntry::UpdateScaleFlags(const RECT& sourceRect) {
    m_dwScaleFlags &= ~(VLS_RESAMPLE | VLS_PLAIN_COPY | VLS_HQ);
    const int32_t dw = RoundHalf(Width(m_rcDstF)), dh = RoundHalf(Height(m_rcDstF));
    const int64_t sw = int64_t{sourceRect.right} - sourceRect.left,
                  sh = int64_t{sourceRect.bottom} - sourceRect.top;
    const bool rotationZ = IsObjectEffectActive(m_pPLE, RFX_ROTATION_Z, 0) != 0;
    // Without animation bits, an object that is neither rotated nor turned leaves with none of the
    // three scaling bits set.
    if (!(m_dwScaleFlags & VLS_ANIMATED_MASK)) {
        if (!rotationZ && !IsQuarterTurnedPicture())
            return;
        // The limit is on four times the width: 8191 gives 32764 and still resamples, 8192 gives
        // 32768 and switches to VLS_HQ.
        m_dwScaleFlags |= sw * 4 > 32766 ? VLS_HQ : VLS_RESAMPLE;
        if (dw == sw && dh == sh && !IsQuarterTurnedPicture())
            return;
        m_dwScaleFlags |= VLS_HQ;
        return;
    }
    SIZE original{0, 0};
    GetPLEOriginalSize(&original, m_pPLE);
    m_dwScaleFlags |= (!(m_dwFlags & VLE_ROTATED) && original.cx > 8192) ? VLS_HQ : VLS_RESAMPLE;
    const bool resample = (m_dwScaleFlags & 0x2u) || dw != sw || dh != sh;
    const bool rotation = (rotationZ || IsRubberCurveActive(m_pPLE, RFX_ROTATION_Z, 0)) && sw * 4 <= 32766;
    // A plain copy requires equal sizes after rounding and no rotation. The bit is added to the
    // one chosen above rather than replacing it, so both can be set.
    if (IsVideoEngineFlagSet(0x2u) && (m_dwScaleFlags & 0x3Cu) && !resample && !rotation)
        m_dwScaleFlags |= VLS_PLAIN_COPY;
    // Applies only when shrinking to less than half: a source width of 1920 qualifies at a target
    // of 959 but not at 960.
    if ((GetEngineFlags() & kEngineHighQualityDown) && resample && sw > 2 * int64_t{dw})
        m_dwScaleFlags |= VLS_HQ;
}

// Works out everything the mix needs to know about the entry: times, rectangles, coverage, alpha
// needs, opacity and cross-fade pairing. It takes effect once, so the mixIndex of the first call
// stays, even when that call came from a neighbour.
void CVideoListEntry::Prepare(int32_t mixIndex) {
    if (m_bPrepared)
        return;
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    const int32_t position = GetEnginePosition();
    m_lLocalPos = m_pPLE ? CalcLocalPosition(m_pPLE, position, CALC_LOCAL_LOOPING) : -1;
    m_llSourceTime = SamplesToMilliSecondsForGetVideoFrame(m_pPLE, m_lLocalPos);
    m_lMixIndex = mixIndex;
    m_dwScaleFlags = VLS_STARTED;
    const SIZE out = GetDstSize();
    const double aspect = GetDstAspectRatio();
    // An entry without an object still counts as prepared; it has its index and times but keeps
    // its other defaults.
    if (!m_pPLE) {
        m_bPrepared = 1;
        return;
    }
    const uint32_t kind = Kind();

    // Transition holders and the neighbour they cover.
    if (IsTransitionHolder() && !m_pFrame) {
        m_dwFlags |= (kind & VLE_KIND_LIBRARY) ? VLE_PLUGIN_HOLDER : VLE_ALPHA_HOLDER;
        if (m_pEngine) {
            CVideoListEntry* n = m_pEngine->FindTransitionPartner(this, true);
            if (!n)
                n = m_pEngine->FindTransitionPartner(this, false);
            if (n) {
                // VLE_TRANSPARENT is set only during preparation, so the neighbour has to be
                // prepared before its flag can be read.
                if (!n->m_bPrepared)
                    n->Prepare(mixIndex);
                // A holder over a see-through neighbour is see-through itself, which makes the
                // alpha decisions further down treat it that way.
                if (n->m_dwFlags & VLE_TRANSPARENT)
                    m_dwFlags |= VLE_TRANSPARENT;
            }
        }
    }
    if (kind & VLE_KIND_TITLE)
        PrepareGeneratedBitmap(m_pPLE, out, aspect);
    UpdateSourceFormat();

    uint32_t animated = 0;
    // The exact rectangle stays in m_rcDstF; the pixel rectangles are derived from it later, once
    // the scale flags that choose the rounding are known.
    GetPLEPosRectD(&m_rcDstF, m_pPLE, GetEngineProject(), position, out, aspect, &animated, 0, mode);
    m_dwScaleFlags |= animated & VLS_ANIMATED_MASK;

    m_rcSrc = RECT{};
    if (kind & (VLE_KIND_VIDEO | VLE_KIND_PICTURE)) {
        SIZE original{0, 0};
        GetPLEOriginalSize(&original, m_pPLE);
        GetPLEOutputRect(&m_rcSrc, m_pPLE, 0, original, mode);
        m_dwFlags |= VLE_SOURCE_RECT;
    } else if (kind & VLE_KIND_TITLE) {
        SIZE media{0, 0};
        GetPLEMediaSize(&media, m_pPLE);
        RECT r{};
        GetPLEOutputRect(&r, m_pPLE, m_pPLE->ple_FXFlags & ~OUTPUT_RECT_CROP, media, 0);
        // Moves a title's source rectangle to the origin and keeps only its size: {10, 20, 110,
        // 70} becomes {0, 0, 100, 50}.
        m_rcSrc = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    }
    if ((kind & VLE_KIND_PICTURE) && (m_pPLE->ple_FXFlags & 3u))
        m_dwFlags |= VLE_TURNED_PICTURE;
    if (IsRotationActive(m_pPLE, GetEngineProject(), mode)) {
        m_dwFlags |= VLE_ROTATED;
        if (IsRubberCurveActive(m_pPLE, RFX_ROTATION_Z, static_cast<int32_t>(mode)))
            m_dwScaleFlags |= VLS_ROTATION_CURVE;
    }
    // Must stay between the flag and rectangle setup above and the rounding below, because the
    // rounding offset is taken from the flags it sets.
    UpdateScaleFlags(m_rcSrc);
    RoundRectToPixels(m_rcDstF.left, m_rcDstF.top, Width(m_rcDstF), Height(m_rcDstF), &m_rcDstRounded,
                      GetPosRoundingOffset(m_dwScaleFlags));
    m_rcDst = m_rcDstRounded;

    // Coverage.
    const bool quadInUse = IsQuadInUse(m_pPLE, m_pTrack, mode);
    if (IsRotationActive(m_pPLE, GetEngineProject(), 0) || quadInUse) {
        DQUAD quad;
        CalcObjectQuad(&quad, m_pPLE, m_pTrack, position, out, aspect, m_rcDstF, mode);
        DRECT bounds;
        GetQuadBoundsD(&bounds, quad);
        RoundRectToPixels(bounds.left, bounds.top, Width(bounds), Height(bounds), &m_rcDst, 1.0);
        // Coverage is tested against the quad, not its bounds. A 100 x 100 square turned by 45
        // degrees has bounds of about 141 x 141, which contain a 100 x 100 output, yet the
        // output's corners stay uncovered.
        if (IsRectInQuad(quad, RECT{0, 0, out.cx, out.cy}))
            m_dwFlags |= VLE_FULL_FRAME;
        else
            m_dwFlags &= ~VLE_FULL_FRAME;
    } else {
        bool covers;
        // Plain copies and high-quality scaling are judged by the exact rectangle: a left edge at
        // 0.4 does not cover there, though it may once rounded to 0.
        if (!(m_dwScaleFlags & (VLS_PLAIN_COPY | VLS_HQ)))
            covers = m_rcDstRounded.left <= 0 && m_rcDstRounded.top <= 0 && m_rcDstRounded.right >= out.cx &&
                     m_rcDstRounded.bottom >= out.cy;
        else
            covers = m_rcDstF.left <= 0 && m_rcDstF.top <= 0 && m_rcDstF.right >= out.cx &&
                     m_rcDstF.bottom >= out.cy;
        if (covers)
            m_dwFlags |= VLE_FULL_FRAME;
        else
            m_dwFlags &= ~VLE_FULL_FRAME;
    }
    const bool distortion = InUse(m_pPLE, DistortionGroup(), mode);
    // Done after the coverage test, so enlarging m_rcDst cannot make a small object count as
    // full-frame.
    if (distortion || IsObjectEffectActive(m_pPLE, FX_COLOR_BACKGROUND, mode)) {
        m_rcDst = RECT{0, 0, out.cx, out.cy};
    } else if (!(GetEngineFlags() & kEngineNoAntiFlickerWidening) &&
               IsEffectActiveForExport(m_pPLE, FX_ANTIFLIMMER)) {
        // The anti-flicker filter gets one extra line above and below, kept inside the output:
        // rows 10 to 20 become 9 to 21, while a top of 0 stays.
        if (m_rcDst.top > 0)
            --m_rcDst.top;
        if (m_rcDst.bottom < out.cy)
            ++m_rcDst.bottom;
    }

    if (IsStill())
        m_dwFlags |= VLE_STILL;
    const uint32_t keys = m_pPLE->ple_PictureFlags;
    const bool covers = (m_dwFlags & VLE_FULL_FRAME) != 0;
    const bool colourFx = ColourFxInUse(m_pPLE, mode);
    const bool noKey = !(keys & kAllKeys) && !(m_pPLE->ple_PictureFlags3 & kKeyModes);
    // 0x20005800 is kColourKeys without 0x2000. That remaining key makes the entry transparent
    // only together with a colour effect; opaque or unkeyed objects also need part of the output
    // to be uncovered.
    if ((m_dwFlags & VLE_STILL) || (keys & 0x20005800u) ||
        (colourFx && ((keys & 0x2000u) || (!covers && ((keys & kKeyOpaque) || noKey)))))
        m_dwFlags |= VLE_TRANSPARENT;
    // A solid entry at the bottom has nothing beneath it to show and gets no alpha flag. Otherwise
    // at most one of the three is set, and the order of the tests decides which.
    if (!(m_dwFlags & VLE_STILL) && (mixIndex > 0 || (m_dwFlags & VLE_TRANSPARENT))) {
        if (NeedsSrcAlphaForKey(*this, quadInUse, covers))
            m_dwFlags |= VLE_SRC_ALPHA_KEY;
        else if (distortion && !covers && ((keys & kKeyOpaque) || (noKey && colourFx)))
            m_dwFlags |= VLE_FX_ALPHA;
        else if (keys & 0x20006800u)
            m_dwFlags |= VLE_KEY_ALPHA;
    }
    if (m_dwFlags & VLE_ALPHA_FLAGS) {
        m_lMixType = VIDEO_MIX_ALPHA;
        m_dwFlags |= VLE_ALPHA_MIX;
    }
    // Makes GetAllocFlags return 10 instead of 8, so it has to be settled before frames are
    // allocated for this entry.
    if (mixIndex > 0 || (m_dwFlags & VLE_TRANSPARENT))
        m_dwFlags |= VLE_ALPHA_REQUIRED;
    int32_t fadeIn = 1;
    const int32_t level = GetObjectOpacityLevel256(m_pPLE, GetEngineProject(), position, 0, mode, &fadeIn);
    // 256 is full opacity, hence 16 bits. Without the clamp a level of -1 would turn into 65535 in
    // the unsigned field.
    m_wOpacity = static_cast<uint16_t>(std::clamp(level, 0, 256));
    m_lOpacity = m_wOpacity;
    m_bFadeIn = fadeIn ? 1 : 0;
    m_bPrepared = 1;

    // Cross-fade pairing with the predecessor.
    if ((m_pPLE->ple_Flags & kFadesIn) && !(m_dwFlags & VLE_CROSSFADE_UPPER) && prev && prev->m_pPLE &&
        (prev->m_pPLE->ple_Flags & kFadesOut) && IsCrossFadePair(prev, this, position)) {
        // DoCrossFadeFirst reads the flags and mix index of both entries, so the predecessor must
        // be prepared too. It lies one step lower; an index of -1 still counts as the bottom,
        // since the tests ask for values below 1.
        if (!prev->m_bPrepared)
            prev->Prepare(mixIndex - 1);
        if (DoCrossFadeFirst(prev, this)) {
            // The two flags are set as a pair, and FindCrossFadePartner accepts a neighbour only
            // if it carries the matching one.
            m_dwFlags |= VLE_CROSSFADE_UPPER;
            prev->m_dwFlags |= VLE_CROSSFADE_LOWER;
        }
    }
}

// Starts with both format flags set and removes whichever one the entry cannot keep. Needs Prepare
// first, since it compares the rectangles and reads the mix index set there.
void CVideoListEntry::DecideFormat() {
    m_dwFlags |= VLE_NATIVE | VLE_AS_READ;
    if (!m_pEngine || !(m_pEngine->State() & 1u))
        m_dwFlags &= ~VLE_NATIVE;
    if (!(Kind() & VLE_KIND_VIDEO) || FindTransitionPartner(this)) {
        m_dwFlags &= ~(VLE_NATIVE | VLE_AS_READ);
        return;
    }
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    // GPU flag 0x20 skips the geometry tests, so resizing or moving does not cost the entry either
    // flag.
    if (!(m_dwGPUFlags & 0x20u)) {
        if (NeedsResize())
            m_dwFlags &= ~VLE_NATIVE;
        if ((m_dwFlags & VLE_ROTATED) || IsQuarterTurnedPicture() ||
            IsPerspectiveActive(m_pPLE, GetEngineProject(), mode) || GeometryInUse(m_pPLE, mode) ||
            (m_rcSrc.right - m_rcSrc.left) != (m_rcDstRounded.right - m_rcDstRounded.left) ||
            (m_rcSrc.bottom - m_rcSrc.top) != (m_rcDstRounded.bottom - m_rcDstRounded.top))
            m_dwFlags &= ~VLE_AS_READ;
    }
    if (ObjectNeedsBuiltInFX(m_pPLE, m_pTrack, GetEnginePosition(), m_GPUEffFlags, GetEngineQuality() | 1u,
                             mode)) {
        m_dwFlags &= ~(VLE_NATIVE | VLE_AS_READ);
        return;
    }
    if (NeedsPixelLevel(0) && !(m_dwGPUFlags & 0x4u))
        m_dwFlags &= ~VLE_NATIVE;
    // Only a non-transparent entry at the bottom can keep VLE_NATIVE; those above lose it but may
    // keep VLE_AS_READ, which GetReadFlags passes on.
    if (m_lMixIndex < 1 && !(m_dwFlags & VLE_TRANSPARENT))
        return;
    m_dwFlags &= ~VLE_NATIVE;
}

// --- List queries --------------------------------------------------------------------------------

bool IsCrossFadePair(const CVideoListEntry* left, const CVideoListEntry* right, int32_t position) {
    if (!left || !right || !left->m_pPLE || !right->m_pPLE)
        return false;
    const PlayListEntry *l = left->m_pPLE, *r = right->m_pPLE;
    if (!(l->ple_Flags & kFadesOut) || !(r->ple_Flags & kFadesIn))
        return false;
    const int32_t E = l->ple_EndZeit, S = r->ple_StartZeit;
    // The overlap is half-open. With the right object starting at 150 and the left one ending at
    // 200, positions 150 to 199 pair up and 200 does not.
    if (!(S < E && S <= position && position < E))
        return false;
    if (left->m_pTrack != right->m_pTrack || left->m_lTrackTag != right->m_lTrackTag)
        return false;
    return !IsTransitionHolderObject(l) && !IsTransitionHolderObject(r);
}

// Decides whether two overlapping entries may be blended with each other before the result goes
// onto the picture beneath. Both must be prepared, because their alpha and transparency flags are
// compared.
bool DoCrossFadeFirst(const CVideoListEntry* left, const CVideoListEntry* right) {
    if (!left || !right || !left->m_pPLE || !right->m_pPLE)
        return false;
    const PlayListEntry *l = left->m_pPLE, *r = right->m_pPLE;
    const bool la = UsesAlpha(left), ra = UsesAlpha(right);
    const bool lk = IsKeyed(l), rk = IsKeyed(r);
    const bool lTransparent = (left->m_dwFlags & VLE_TRANSPARENT) != 0;
    const bool rTransparent = (right->m_dwFlags & VLE_TRANSPARENT) != 0;
    const auto leftTrace = [&] {
        TraceLog("%s(%ld) DoCrossFadeFirst: ERROR - we should be able to use CrossFade function but we can't "
                 "because "
                 " left PLE (%s) is not using an alpha channel for its key mix\n",
                 kUnit, int32_t(__LINE__), l->ple_Name);
    };
    const auto rightTrace = [&] {
        TraceLog("%s(%ld) DoCrossFadeFirst: ERROR - we should be able to use CrossFade function but we can't "
                 "because "
                 "right PLE (%s) is not using an alpha channel for its key mix\n",
                 kUnit, int32_t(__LINE__), r->ple_Name);
    };
    if (left->m_lMixIndex < 1 && !lTransparent && (!rTransparent || HasOpaqueKey(r) || (ra && rk)))
        return true;
    // Identical keys in both words can be blended together whether or not either side uses alpha.
    if ((l->ple_PictureFlags & kAllKeys) == (r->ple_PictureFlags & kAllKeys) &&
        (l->ple_PictureFlags3 & kKeyModes) == (r->ple_PictureFlags3 & kKeyModes))
        return true;
    if (la && lk && ra && rk)
        return true;
    // The case with alpha on both sides has already returned, so at least one side lacks it here,
    // and the trace names which.
    if (HasColourKey(l) && HasColourKey(r)) {
        if (!la)
            leftTrace();
        if (!ra)
            rightTrace();
        return false;
    }
    if (HasOpaqueKey(l) && ra && rk)
        return true;
    // The right side carries a colour key but failed the test above, so it must be missing alpha.
    if (HasOpaqueKey(l) && HasColourKey(r)) {
        rightTrace();
        return false;
    }
    if (la && lk && HasOpaqueKey(r))
        return true;
    if (HasColourKey(l) && HasOpaqueKey(r)) {
        leftTrace();
        return false;
    }
    // Reached, for instance, when an unkeyed object meets a colour-keyed one and the left entry is
    // not a solid bottom layer.
    return false;
}

// In a chain an entry can be upper to its predecessor and lower to its successor; the predecessor
// is then returned.
CVideoListEntry* FindCrossFadePartner(CVideoListEntry* e) {
    if (!e)
        return nullptr;
    if ((e->m_dwFlags & VLE_CROSSFADE_UPPER) && e->prev && (e->prev->m_dwFlags & VLE_CROSSFADE_LOWER))
        return e->prev;
    if ((e->m_dwFlags & VLE_CROSSFADE_LOWER) && e->next && (e->next->m_dwFlags & VLE_CROSSFADE_UPPER))
        return e->next;
    return nullptr;
}

namespace {

// The holder flags come from Prepare, so a holder that has not been prepared is not recognised
// here.
bool IsHolderEntry(const CVideoListEntry* e) {
    return e && (e->m_dwFlags & (VLE_ALPHA_HOLDER | VLE_PLUGIN_HOLDER));
}

// A holder finds itself; any other entry looks at its direct neighbours only, the next one before
// the previous.
CVideoListEntry* FindTransition(CVideoListEntry* e, bool partnerRule) {
    if (!e)
        return nullptr;
    if (IsHolderEntry(e))
        return e;
    const auto counts = [&](CVideoListEntry* h) {
        if (!IsHolderEntry(h))
            return false;
        if (!partnerRule)
            return true;
        // Under the partner rule, a holder marked by PLE2_TRANSITION serves only entries on its
        // own track, while other holders serve a neighbour on any track.
        return !(h->m_pPLE && (h->m_pPLE->ple_Flags2 & PLE2_TRANSITION)) || h->m_pTrack == e->m_pTrack;
    };
    if (counts(e->next))
        return e->next;
    if (counts(e->prev))
        return e->prev;
    return nullptr;
}

} // namespace

CVideoListEntry* FindTransitionEntry(CVideoListEntry* e) {
    return FindTransition(e, false);
}

CVideoListEntry* FindTransitionPartner(CVideoListEntry* e) {
    return FindTransition(e, true);
}
