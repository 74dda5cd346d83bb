// The render-list entry's half of GPU mixing: which of its steps go to the display back-end's
// hardware mixer, and the values and blocks it sends there in their order.
#include "video/Video3Entry.h"

#include "core/Logger.h"
#include "model/EffectChainSets.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/SampleInfo.h"
#include "project/ColorCorrectionTable.h"
#include "RuViCore/NumericHelpers.h"
#include "video/GPUVideoMixer.h"
#include "video/ObjectQuad.h"
#include "video/ObjectRects.h"
#include "video/PicturePreprocess.h"
#include "video/ReleaseRef.h"
#include "video/Video3.h"
#include "video/Video4.h"
#include "video/VideoEngine.h"

#include <algorithm>
#include <climits>

namespace {

const char* const kUnit = "Video3Gpu.cpp";

using MixerRef = ReleaseRef<IGPUVideoMixer>;

using FrameRef = ReleaseRef<IWOXVideoFrame>;

// Sends one number, filed under the fixed GPU_MIX_OBJECT_GUID. MixOnGPU opens the object with
// m_guidGPU, which starts out as the same identifier; an entry given another m_guidGPU would have
// its values filed under a different object than the one it opened.
HRESULT SendValue(IGPUVideoMixer* mixer, uint32_t kind, uint32_t effect, int32_t value) {
    return mixer->SetValue(GPU_MIX_OBJECT_GUID, 0, 0, 0, 0, 0, 0, 0, 0, kind, effect, value);
}

// Passes a record in either direction: operation chooses between reading and writing, and param
// points at the caller's buffer, which has to outlive the call.
HRESULT SendBlock(IGPUVideoMixer* mixer, const GUID& object, uint32_t operation, GPUMixParam* param) {
    const HRESULT hr = mixer->Property(object, 0, 0, 0, 0, 0, 0, 0, 0, operation, 0, param);
    // A mixer must leave the record's size as it found it.
    if (SUCCEEDED(hr) && param->recordSize != sizeof(GPUMixParam))
        return E_UNEXPECTED;
    return hr;
}

// The built-in pixel effects of a set (the chain's effects without the geometric ones).
CEffFlags PixelEffectsOf(const CEffFlags& set) {
    CEffFlags pixel = GetBuiltInFXSet();
    pixel.Remove(GetGeometricFXSet());
    return set.And(pixel);
}

// Only the low byte of the mode takes part in the test; higher bits of m_lFxMode are dropped here
// and in CurveOn.
bool EffectOn(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    return IsObjectEffectActive(object, id, mode & 0xFFu) != 0;
}
bool CurveOn(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    return IsRubberCurveActive(object, id, static_cast<int32_t>(mode & 0xFFu)) != 0;
}
// Takes 64 bits so that the sum of an effect value and its curve cannot wrap before it is limited:
// 30000 + 10000 = 40000 becomes 32767.
int32_t Clamp16(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
}
// True when set holds at least one effect that allowed lacks. An empty set gives false, so an
// object without effects passes even a mixer that reports no capabilities.
bool OutsideOf(const CEffFlags& set, const CEffFlags& allowed) {
    CEffFlags rest = set;
    rest.Remove(allowed);
    return rest.Any();
}

} // namespace

CEffFlags QueryGPUEffectCaps(IGPUVideoMixer* mixer) {
    CEffFlags set;
    if (!mixer)
        return set;
    GPUMixParam param = MakeGPUMixParam(sizeof set, GPU_KIND_BLOCK, GPU_PARAM_EFFECT_CAPS, 0, &set);
    // A failed call may have written part of the set already, so a fresh empty one is returned
    // instead.
    if (FAILED(SendBlock(mixer, GUID_NULL, GPU_PROPERTY_GET, &param)))
        return CEffFlags();
    return set;
}

// Times are in milliseconds. At 25 frames per second the period is 40 and its half 20, so time 50
// lies in the period from 40 to 80, before the middle at 60, and gives 1, while 70 gives 0. With
// fieldOrder set the two answers swap. A zero, negative or NaN rate is treated like the first half
// of a period.
int GPUFieldChoice(double frameRate, int64_t sourceTime, bool fieldOrder) {
    if (!(frameRate > 0.0))
        return fieldOrder ? 0 : 1;
    const double frame = 1000.0 / frameRate, half = frame / 2.0;
    const double t = double(sourceTime);
    // f0 is the start of the frame period. The 1 added to it before dividing by half moves the
    // value off the exact boundary, so that f1 becomes the middle of the period and not its start.
    const double f0 = RoundToInt(t / frame, 0.0) * frame;
    const double f1 = RoundToInt((f0 + 1.0) / half, 1.0) * half;
    const int choice = t < f1 ? 1 : 0;
    return fieldOrder ? 1 - choice : choice;
}

// The added reference belongs to the caller; the methods below hand it straight to a MixerRef.
IGPUVideoMixer* CVideoListEntry::GetGPUMixer() const {
    IGPUVideoMixer* mixer = m_pEngine ? m_pEngine->GPUMixer() : nullptr;
    if (mixer)
        mixer->AddRef();
    return mixer;
}

// Mix types 4, 5 and 6 stay on the CPU in every case, type 2 only when the object carries picture
// flag 0x1000. Type 2 without an object passes.
bool CVideoListEntry::IsGPUMixTypeSupported() const {
    if (m_lMixType == 4 || m_lMixType == 5 || m_lMixType == 6)
        return false;
    return !(m_lMixType == 2 && m_pPLE && (m_pPLE->ple_PictureFlags & 0x1000u));
}

bool CVideoListEntry::CanMixOnGPU(IGPUVideoMixer* mixer) {
    if (!mixer)
        return false;
    if (CVideoListEntry* holder = FindTransitionPartner(this)) {
        // No plug-in transition here can run on the GPU, and alpha-mask ones never do.
        (void)holder;
        return false;
    }
    // The two halves of a cross-fade are judged together: one unsupported mix type on either side
    // keeps this entry off the GPU.
    if (CVideoListEntry* partner = FindCrossFadePartner(this))
        return IsGPUMixTypeSupported() && partner->IsGPUMixTypeSupported();
    return IsGPUMixTypeSupported();
}

// Builds m_dwGPUFlags in stages, each resting on the one before: 0x5 for mixing and opacity, 0x15
// when the effects can go too, 0x35 for resizing and positioning, 0xF5 when the source needs no
// preprocessing either. Zero leaves the entry to the CPU.
void CVideoListEntry::DecideGPU() {
    m_dwGPUFlags = 0;
    MixerRef mixer(GetGPUMixer());
    if (!mixer.p || !CanMixOnGPU(mixer.p))
        return;
    m_dwGPUFlags = 0x5u;
    // An entry that already holds a frame stops at 0x5, so the mixer gets only that frame, its
    // opacity and its mix type.
    if (m_pFrame)
        return;
    // Effects or keys that need the alpha plane withhold 0x10, and with it the later stages, since
    // the test for 0x15 below then fails.
    if (!(m_dwFlags & (VLE_FX_ALPHA | VLE_KEY_ALPHA))) {
        m_GPUEffFlags = QueryGPUEffectCaps(mixer.p);
        const CEffFlags none;
        const CEffFlags own = PixelEffectsOf(m_EffFlags);
        const CEffFlags curves = m_pPLE ? PixelEffectsOf(m_pPLE->ple_CurveActive) : none;
        const CEffFlags track = (m_pPLE && m_pTrack) ? PixelEffectsOf(m_pTrack->si_EffFlags) : none;
        // The entry's own effects, the active curves and the track's effects must each fit the
        // mixer's set. A single effect outside it keeps the whole effect step on the CPU.
        if (!OutsideOf(own, m_GPUEffFlags) && !OutsideOf(curves, m_GPUEffFlags) &&
            !OutsideOf(track, m_GPUEffFlags))
            m_dwGPUFlags |= 0x10u;
    }
    // The exact comparison demands the effect bit as well. Titles end at 0x15 or 0x5, pictures at
    // 0x35 at most.
    if (!(Kind() & VLE_KIND_TITLE) && m_dwGPUFlags == 0x15u) {
        m_dwGPUFlags = 0x35u;
        if (Kind() & VLE_KIND_PICTURE)
            return;
        if (!NeedsPreprocessing(m_pPLE, m_EffFlags, GetPictureFormat(), static_cast<uint32_t>(m_lFxMode)))
            m_dwGPUFlags |= 0xC0u;
    }
}

// INT32_MAX stands for no limit, so callers can compare sizes without a special case for a missing
// mixer or a failed query.
SIZE CVideoListEntry::GetGPUMaxInputSize() const {
    MixerRef mixer(GetGPUMixer());
    int32_t size[2] = {INT32_MAX, INT32_MAX};
    if (mixer.p) {
        GPUMixParam param = MakeGPUMixParam(sizeof size, GPU_KIND_SIZE, GPU_PARAM_MAX_INPUT, 0, size);
        // A limit below 1 in one direction discards both, as no frame could be halved to fit it.
        if (FAILED(SendBlock(mixer.p, GUID_NULL, GPU_PROPERTY_GET, &param)) || size[0] < 1 || size[1] < 1)
            size[0] = size[1] = INT32_MAX;
    }
    return SIZE{size[0], size[1]};
}

// Halves both sides together to keep the proportions, apart from integer rounding. With a limit of
// 4096 x 4096, a frame of 10000 x 6000 becomes 5000 x 3000 and then 2500 x 1500. Without flag 0x20
// the size is not looked at, as the GPU does not do the resizing.
SIZE CVideoListEntry::FitGPUInputSize(SIZE size) const {
    if (!(m_dwGPUFlags & 0x20u))
        return SIZE{0, 0};
    const SIZE limit = GetGPUMaxInputSize();
    SIZE fit = size;
    bool halved = false;
    // Stops once a side reaches 1, so that neither side can be halved to 0, which the caller would
    // read as a frame that fits.
    while ((fit.cx > limit.cx || fit.cy > limit.cy) && fit.cx > 1 && fit.cy > 1) {
        fit.cx /= 2;
        fit.cy /= 2;
        halved = true;
    }
    return halved ? fit : SIZE{0, 0};
}

HRESULT CVideoListEntry::BeginGPUObject() {
    MixerRef mixer(GetGPUMixer());
    if (!mixer.p)
        return E_FAIL;
    return SendValue(mixer.p, GPU_VALUE_OBJECT_START, 0, 1);
}

// Sends m_wOpacity, where 256 is the starting value, and not m_lOpacity, which the picture path
// sets from the fade level.
HRESULT CVideoListEntry::SendOpacityToGPU() {
    MixerRef mixer(GetGPUMixer());
    if (!mixer.p)
        return E_FAIL;
    return SendValue(mixer.p, GPU_VALUE_OPACITY, 0, m_wOpacity);
}

// An active background effect takes precedence with its own colour. Only without it does a title
// with picture flag 0x4000 get white; other objects send nothing, which leaves the mixer's
// background as it was.
void CVideoListEntry::SendBackgroundToGPU() {
    MixerRef mixer(GetGPUMixer());
    if (!mixer.p || !m_pPLE)
        return;
    if (IsObjectEffectActive(m_pPLE, FX_COLOR_BACKGROUND, static_cast<uint32_t>(m_lFxMode)))
        SendValue(mixer.p, GPU_VALUE_EFFECT, FX_COLOR_BACKGROUND, m_pPLE->ple_FXValues[FX_COLOR_BACKGROUND]);
    else if ((Kind() & VLE_KIND_TITLE) && (m_pPLE->ple_PictureFlags & 0x4000u))
        SendValue(mixer.p, GPU_VALUE_TITLE_BACKGROUND, FX_COLOR_BACKGROUND, 0xFFFFFF);
}

// Leaves the pixels alone and sends the mixer the tables and values for the effects instead. The
// result is 1 even when nothing was sent, which is a success code, so a FAILED test does not
// trigger on it.
HRESULT CVideoListEntry::DoEffectsGPU(IWOXVideoFrame**) {
    MixerRef mixer(GetGPUMixer());
    if (!mixer.p || !m_pPLE)
        return 1;
    PlayListEntry* const object = m_pPLE;
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    const int32_t position = GetEnginePosition();
    // Tags each table block with its effect number, which tells the mixer apart blocks that share
    // the same parameter identifier. The send result is dropped, so one refused table does not
    // stop the others.
    const auto sendTables = [&](BYTE* tables, uint32_t bytes, int32_t effect) {
        GPUMixParam param =
            MakeGPUMixParam(bytes, GPU_KIND_BLOCK, GPU_PARAM_TABLES, static_cast<uint32_t>(effect), tables);
        SendBlock(mixer.p, GPU_MIX_OBJECT_GUID, GPU_PROPERTY_SET, &param);
    };
    // The tone tables are the ones the CPU steps build for the same values, so both paths show
    // the same picture.
    const bool levelOn = EffectOn(object, RFX_CLRCORR_LEVEL, mode);
    const bool levelCurve = CurveOn(object, RFX_CLRCORR_LEVEL, mode);
    if (levelOn || levelCurve) {
        // With only the curve active the stored values count as 0 and the curve supplies the whole
        // amount; with both active they add up. The level curve's test also decides whether the
        // angle curve is read.
        int64_t level = levelOn ? LoadEffectValue(object, RFX_CLRCORR_LEVEL) : 0;
        int64_t angle = levelOn ? LoadEffectValue(object, RFX_CLRCORR_ANGLE) : 0;
        if (levelCurve) {
            level += GetRubberValueAt(object, position, RFX_CLRCORR_LEVEL);
            angle += GetRubberValueAt(object, position, RFX_CLRCORR_ANGLE);
        }
        // ColorTable is shared and rebuilt for FX_COLOR_COMPRESSION just below, so this build and
        // its send must stay together and ahead of that step.
        BuildColorCurve(&ColorTable, CURVE_COLOR_CORRECTION, Clamp16(level), Clamp16(angle), 0);
        sendTables(&ColorTable.channelTables[0][0], sizeof ColorTable.channelTables, RFX_CLRCORR_LEVEL);
    }
    if (EffectOn(object, FX_COLOR_COMPRESSION, mode)) {
        BuildColorCurve(&ColorTable, CURVE_VIDEO_LEVELS, 0, 0, 0);
        sendTables(ColorTable.mainTable, sizeof ColorTable.mainTable, FX_COLOR_COMPRESSION);
    }
    if (EffectOn(object, FX_WHITE_BALANCE, mode)) {
        // A table of its own keeps the shared ColorTable out of the colour cast calculation.
        ColorCorrectionTable local;
        InitColorTable(&local);
        BuildColorCastTables(&local, static_cast<COLORREF>(LoadEffectValue(object, FX_WHITE_BALANCE)));
        sendTables(&local.channelTables[0][0], sizeof local.channelTables, FX_WHITE_BALANCE);
    }
    if (EffectOn(object, FX_BRIGHT_GAMMA, mode) || CurveOn(object, FX_BRIGHT_GAMMA, mode)) {
        const int32_t v = EffectValueWithCurve(object, FX_BRIGHT_GAMMA, position, mode);
        // Gamma and brightness both build into BrightnessTable.mainTable. Collecting the builds
        // first and sending afterwards would send the brightness table twice.
        BuildGammaTable(&BrightnessTable, v, LoadEffectValue(object, FX_GAMMA_TYPE));
        sendTables(BrightnessTable.mainTable, sizeof BrightnessTable.mainTable, FX_BRIGHT_GAMMA);
    }
    if (EffectOn(object, RFX_BRIGHTNESS, mode) || CurveOn(object, RFX_BRIGHTNESS, mode)) {
        BuildColorCurve(&BrightnessTable, CURVE_BRIGHTNESS,
                        EffectValueWithCurve(object, RFX_BRIGHTNESS, position, mode), 0, 0);
        sendTables(BrightnessTable.mainTable, sizeof BrightnessTable.mainTable, RFX_BRIGHTNESS);
    }
    if (EffectOn(object, RFX_CONTRAST, mode) || CurveOn(object, RFX_CONTRAST, mode)) {
        BuildColorCurve(&ContrastTable, CURVE_CONTRAST,
                        EffectValueWithCurve(object, RFX_CONTRAST, position, mode), 0, 0);
        sendTables(ContrastTable.mainTable, sizeof ContrastTable.mainTable, RFX_CONTRAST);
    }
    // Saturation needs no table: the mixer gets the stored value itself.
    if (m_EffFlags.IsSet(RFX_SATURATION))
        SendValue(mixer.p, GPU_VALUE_EFFECT, RFX_SATURATION, m_pPLE->ple_FXValues[RFX_SATURATION]);
    if (IsObjectEffectActive(m_pPLE, FX_COLOR_BORDER, 0)) {
        int32_t colour = m_pPLE->ple_FXValues[FX_COLOR_BORDER];
        GPUMixParam param =
            MakeGPUMixParam(sizeof colour, GPU_KIND_COLOUR, GPU_PARAM_BORDER_COLOUR, 0, &colour);
        SendBlock(mixer.p, GPU_MIX_OBJECT_GUID, GPU_PROPERTY_SET, &param);
    }
    return 1;
}

// Sends the source rectangle and the four target corners in place of resampling on the CPU. The
// frame changes only when it exceeds the mixer's input limit; without an object the corners stay
// at zero.
HRESULT CVideoListEntry::ResizePosRotateGPU(IWOXVideoFrame** frame) {
    DQUAD quad{};
    if (m_pPLE) {
        CalcObjectQuad(&quad, m_pPLE, m_pTrack, GetEnginePosition(), GetDstSize(), GetDstAspectRatio(),
                       m_rcDstF, static_cast<uint32_t>(m_lFxMode));
        // A quarter turn is made by renaming the corners, so the picture's pixels need not be
        // turned.
        if (IsQuarterTurnedPicture())
            RotateCornerOrder(quad.p, m_pPLE->ple_FXFlags & 3u);
    }
    MixerRef mixer(GetGPUMixer());
    if (!mixer.p || !frame || !*frame)
        return 1;
    SIZE size{0, 0};
    (*frame)->GetDimensions(&size);
    const SIZE fit = FitGPUInputSize(size);
    // A size of (0, 0) means the frame fits as it is.
    if (fit.cx > 0 && fit.cy > 0 && (fit.cx != size.cx || fit.cy != size.cy)) {
        TraceLog(
            "%s(%ld) CVideoListEntry::ResizePosRotateGPU WARNING: input video frame res too large - is it "
            "worth doing this on GPU if we have to stretch on CPU as well anyway? \n",
            kUnit, int32_t(__LINE__));
        ShrinkSrcFrame(frame, fit);
    }
    // Has to follow the shrinking, because the rectangle is worked out for the frame that is
    // actually handed over.
    RECT rect = GetSrcRectForFrame(*frame);
    GPUMixParam source = MakeGPUMixParam(sizeof rect, GPU_KIND_RECT, GPU_PARAM_SOURCE_RECT, 0, &rect);
    SendBlock(mixer.p, GPU_MIX_OBJECT_GUID, GPU_PROPERTY_SET, &source);
    double corners[8];
    // The mixer gets the corners as x, y pairs in a row: corner 2 fills elements 4 and 5.
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = quad.p[i].x;
        corners[2 * i + 1] = quad.p[i].y;
    }
    GPUMixParam block = MakeGPUMixParam(sizeof corners, GPU_KIND_BLOCK, GPU_PARAM_QUAD, 0, corners);
    SendBlock(mixer.p, GPU_MIX_OBJECT_GUID, GPU_PROPERTY_SET, &block);
    SendBackgroundToGPU();
    return 1;
}

HRESULT CVideoListEntry::DoFieldProcessingGPU() {
    MixerRef mixer(GetGPUMixer());
    // The object records keep no field settings yet, so no object asks for deinterlacing and the
    // mixer gets no field choice.
    if (!mixer.p || !NeedsYUY2Restore(m_pPLE))
        return 1;
    return 1;
}

// Runs one object from BeginObject to EndObject and falls back to the CPU through Mix. The steps
// reached through GetFrame send their own data in between, so the object must be open before the
// frame is fetched.
HRESULT CVideoListEntry::MixOnGPU(IWOXVideoFrame** destination) {
    if (!destination)
        return E_POINTER;
    MixerRef mixer(GetGPUMixer());
    if (!mixer.p) {
        // Cleared before Mix is called, so that the entry enters it as one for the CPU.
        m_dwGPUFlags = 0;
        return Mix(destination);
    }
    mixer.p->BeginObject(m_guidGPU, 0, 0, 0, 0, 0, 0, 0);
    // The rendering steps send their values and blocks; the opacity goes last before the frame.
    FrameRef frame(GetFrame(GetEngineQuality()));
    HRESULT hr = E_UNEXPECTED;
    if (frame.p) {
        if (m_dwGPUFlags & 0x4u)
            SendOpacityToGPU();
        // The mix type is sent only when there is something to mix with: a destination frame, or a
        // position above the first in the mix order.
        if (*destination || m_lMixIndex > 0)
            SendValue(mixer.p, GPU_VALUE_MIX_TYPE, 0, m_lMixType);
        hr = mixer.p->SetFrame(GPU_MIX_OBJECT_GUID, 0, 0, 0, 0, 0, frame.p);
    }
    // Also reached when no frame came, so an opened object is always closed before the fallback or
    // the return.
    mixer.p->EndObject(m_guidGPU, 0);
    if (SUCCEEDED(hr))
        return S_OK;
    // A frame still being read is not an error. VLE_S_REQUESTED has its top bit clear and passes
    // SUCCEEDED, so callers must compare against it to notice that nothing was mixed.
    if (!frame.p)
        return (m_dwFlags & VLE_KEEP) ? VLE_S_REQUESTED : E_UNEXPECTED;
    // Refused: the frame is rendered again with every step on the CPU and mixed there.
    TraceLog(
        "%s(%ld) CVideoListEntry::MixOnGPU WARNING: the mixer refused the frame (0x%08lx), mixing on the "
        "CPU\n",
        kUnit, int32_t(__LINE__), uint32_t(hr));
    // A frame that went through every CPU step but the opacity (which the CPU mix applies) is
    // mixed as it is; one the GPU was to finish is rendered again with every step on the CPU.
    const bool finished = !(m_dwGPUFlags & 0x70u);
    // The mask 0x70 above covers the GPU's effect and resize stages: flags of 0x5 count as
    // finished and keep m_pFrame, 0x15 or 0x35 do not. It has to be evaluated before the flags are
    // cleared here.
    m_dwGPUFlags = 0;
    m_GPUEffFlags = CEffFlags();
    // Dropping the half-finished frame makes Mix render a new one. The local reference in frame is
    // separate and lasts until this method returns.
    if (!finished && m_pFrame) {
        m_pFrame->Release();
        m_pFrame = nullptr;
    }
    return Mix(destination);
}
