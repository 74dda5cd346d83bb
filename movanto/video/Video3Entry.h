// One object of the engine's render list for one output frame: where it goes, what it covers,
// how it mixes, its frame through fetch, field processing, resize/position/rotate, the built-in
// effects and its video level, and the mix onto the destination frame. Entries are made,
// prepared, mixed and deleted by their engine on the rendering thread.
#pragma once

#include "frames/VideoFrame.h"
#include "frames/VideoFrameRequest.h"
#include "model/Forward.h"
#include "model/records/EffFlags.h"
#include "video/GeometryTypes.h"
#include "video/VideoFrameAllocator.h"

#include <com/guid.h>
#include <windows.h>

#include <cstdint>

class CVideoEngine;

// Entry flags (m_dwFlags).
#define VLE_SOURCE_RECT 0x2u           // m_rcSrc is the shown part of a video or picture
#define VLE_TURNED_PICTURE 0x4u        // a picture turned by quarter turns
#define VLE_ROTATED 0x8u               // turned in the plane
#define VLE_FULL_FRAME 0x10u           // an opaque layer covering the whole output
#define VLE_STILL 0x20u                // a still for the effects (titles)
#define VLE_SRC_ALPHA_KEY 0x40u        // keys with a generated source alpha plane
#define VLE_FX_ALPHA 0x80u             // the effects make the alpha plane
#define VLE_KEY_ALPHA 0x100u           // the key settings need the alpha plane
#define VLE_ALPHA_FLAGS 0x1E0u         // any reason to mix with alpha
#define VLE_KEY_IN_ALPHA 0x200u        // the alpha plane already holds the key
#define VLE_ALPHA_REQUIRED 0x400u      // frames are allocated with an alpha plane
#define VLE_ALPHA_MIX 0x800u           // mixes with its alpha plane (mix type 1)
#define VLE_TRANSPARENT 0x1000u        // what lies below stays visible
#define VLE_FULL_VOLUME_ADD 0x2000u    // the mix uses full opacity
#define VLE_ALPHA_HOLDER 0x4000u       // alpha-mask transition holder
#define VLE_PLUGIN_HOLDER 0x8000u      // plug-in transition holder
#define VLE_OWNS_OBJECT 0x10000u       // holds a private copy of its object
#define VLE_THREADED_FETCH 0x20000u    // the frame may come from the background reader
#define VLE_WORKER_ANSWERED 0x40000u   // the frame should already have been read there
#define VLE_KEEP 0x80000u              // requested there and not read yet: the engine keeps the entry
#define VLE_PRELOADER 0x100000u        // requested through the picture preloader
#define VLE_NATIVE 0x200000u           // may produce its frame in the engine's output format
#define VLE_AS_READ 0x400000u          // the source frame is used at its size as read
#define VLE_CROSSFADE_UPPER 0x800000u  // right member of a cross-fade pair
#define VLE_CROSSFADE_LOWER 0x1000000u // left member (no layer of its own)
#define VLE_KEYED_INSIDE 0x2000000u    // during a picture fetch: its effects only key inside m_rcDstRounded

// Scaling state (m_dwScaleFlags).
#define VLS_STARTED 0x1u
#define VLS_ANIMATED_MASK 0x7Eu
#define VLS_ROTATION_CURVE 0x40u
#define VLS_RESAMPLE 0x100u
#define VLS_PLAIN_COPY 0x200u
#define VLS_HQ 0x400u

// Mix step results.
#define VLE_S_REQUESTED static_cast<HRESULT>(0x60000002L) // requested, not there yet

// The object's sample kinds.
#define VLE_KIND_VIDEO 0x10u
#define VLE_KIND_PICTURE 0x2000u
#define VLE_KIND_LIBRARY 0x4000u
#define VLE_KIND_TITLE 0x10000u

// The GPU mixer's object identifier an entry starts with.
// {64F855A6-BEAF-4EC6-8431-54062F4F15AA}
DEFINE_GUID(GPU_MIX_OBJECT_GUID, 0x64F855A6, 0xBEAF, 0x4EC6, 0x84, 0x31, 0x54, 0x06, 0x2F, 0x4F, 0x15, 0xAA);

class CVideoListEntry {
public:
    CVideoListEntry(PlayListEntry* object, SampleInfo* track, CVideoEngine* engine, uint32_t flags);
    ~CVideoListEntry();
    CVideoListEntry(const CVideoListEntry&) = delete;
    CVideoListEntry& operator=(const CVideoListEntry&) = delete;

    // Lifecycle, called by the engine.
    void Prepare(int32_t mixIndex);
    void DecideFormat();
    void DecideGPU();
    HRESULT Mix(IWOXVideoFrame** destination);

    // The frame pipeline.
    IWOXVideoFrame* GetFrame(uint32_t renderFlags); // one reference for the caller
    IWOXVideoFrame* RenderFrame(uint32_t renderFlags);
    IWOXVideoFrame* ProcessSrcFrame(uint32_t renderFlags);
    // A picture object's frame through its photo cache (video/Video3Picture.h); null while its
    // preparation is queued on the picture worker (the entry is then kept).
    IWOXVideoFrame* RenderPictureFrame(uint32_t renderFlags);
    // The effect step only cuts the key (and mixes back or fades pixel by pixel), and the frame is
    // only blended straight through its alpha plane onto a frame below: the pixels outside
    // m_rcDstRounded, where the key leaves alpha 0, cannot show.
    bool EffectsOnlyKeyInside(uint32_t renderFlags) const;
    IWOXVideoFrame* GetSrcVideoFrame();
    HRESULT LookupDynamicCache(IWOXVideoFrame** frame);
    HRESULT RequestDynamicCache(const VideoFrameRequest& request);
    IWOXVideoFrame* ReadSrcFrame();
    HRESULT DoFieldProcessing(IWOXVideoFrame** frame);
    HRESULT ResizePosRotate(IWOXVideoFrame** frame);
    // Whether the frame is already what the step makes of it: the output's size, shown whole at
    // its place, upright and opaque over the whole output, with no alpha plane to make, and a
    // private frame (not read-only) of the output's layout.
    bool IsOutputAsItStands(IWOXVideoFrame* frame) const;
    HRESULT ResizePosRotateCPU(IWOXVideoFrame* destination, IWOXVideoFrame* source);
    HRESULT DoEffects(IWOXVideoFrame** frame, uint32_t renderFlags);
    HRESULT DoSingleFX(IWOXVideoFrame** frame, uint32_t renderFlags);
    HRESULT DoSingleFXOnFrame(IWOXVideoFrame** frame, uint32_t renderFlags);
    HRESULT MixWithDst(IWOXVideoFrame** destination);
    HRESULT SetAsDst(IWOXVideoFrame** destination);
    IWOXVideoFrame* NewDstVideoFrame(IWOXVideoFrame* frame, const char* sourceFile, int sourceLine);
    VideoFrameRequest GetEntryFrameInfo() const;
    VideoFrameRequest DstVideoFrameInfo(const GUID& subtype) const;
    VideoFrameRequest DstVideoFrameInfoForFrame(IWOXVideoFrame* frame) const;
    VideoFrameRequest GetSrcFrameRequest();
    IWOXVideoFrame* AllocFrame(const VideoFrameRequest& request, const char* sourceFile, int sourceLine);
    // A writeable copy of a destination frame of this entry's destination format; null for another
    // format (the trace) or without memory.
    // copyPicture false: the new frame's picture bytes are left for the caller to write.
    IWOXVideoFrame* CopyToNewDstVideoFrame(IWOXVideoFrame* source, const char* sourceFile, int sourceLine,
                                           bool copyPicture = true);
    void UpdateSourceFormat();
    void UpdateScaleFlags(const RECT& sourceRect);

    // GPU mixing (video/GPUVideoMixer.h): the engine's mixer with one reference, or null.
    struct IGPUVideoMixer* GetGPUMixer() const;
    bool CanMixOnGPU(struct IGPUVideoMixer* mixer);
    bool IsGPUMixTypeSupported() const;
    HRESULT BeginGPUObject();
    HRESULT SendOpacityToGPU();
    void SendBackgroundToGPU();
    HRESULT DoEffectsGPU(IWOXVideoFrame** frame);
    HRESULT ResizePosRotateGPU(IWOXVideoFrame** frame);
    HRESULT DoFieldProcessingGPU();
    // The size the frame is halved to for the mixer's largest input, (0, 0) when it fits.
    SIZE FitGPUInputSize(SIZE size) const;
    SIZE GetGPUMaxInputSize() const;
    // Mix for an entry the GPU mixes; a refused frame is rendered and mixed on the CPU instead.
    HRESULT MixOnGPU(IWOXVideoFrame** destination);

    // The resize step's helpers.
    RECT GetSrcRectForFrame(IWOXVideoFrame* frame);
    IWOXVideoFrame* CreateSrcAlphaFrame(IWOXVideoFrame* source);
    SIZE GetMaxSrcSize() const;
    SIZE FitSrcSize(int32_t width, int32_t height) const;
    HRESULT ShrinkSrcFrame(IWOXVideoFrame** frame, SIZE size);

    // Accessors.
    SIZE GetDstSize() const;
    double GetDstAspectRatio() const;
    int32_t GetEnginePosition() const;
    uint32_t GetEngineFlags() const;
    uint32_t GetEngineQuality() const { return GetEngineFlags() & 0xFu; }
    int64_t GetMaxBitmapPixels() const;
    ProjektInfo* GetEngineProject() const;
    IWOXVideoAllocator* GetAllocator() const; // one reference
    uint32_t GetPictureFormat() const;
    uint32_t GetReadFlags() const;
    uint32_t GetAllocFlags() const;
    int32_t GetFadeLevel(uint32_t flags) const;
    double GetFadeGain(uint32_t flags) const;
    bool IsQuarterTurnedPicture() const;
    bool NeedsResize() const;
    bool SizeAnimated() const;
    bool PositionAnimated() const;
    bool NeedsPixelLevel(uint32_t flags) const;
    bool NeedsFullSizeRender() const;
    bool CanApplyOpacity(uint32_t flags) const;
    bool CanApplyOpacityHere(uint32_t flags) const;
    bool HasPixelWork(uint32_t flags) const;
    uint32_t GetMixAlphaMode() const;
    bool IsStill() const;
    bool IsTransitionHolder() const;
    uint32_t Kind() const;

    // List links (the engine's render list, bottom layer first).
    CVideoListEntry* next = nullptr;
    CVideoListEntry* prev = nullptr;

    PlayListEntry* m_pPLE = nullptr;
    SampleInfo* m_pTrack = nullptr;
    CVideoEngine* m_pEngine = nullptr;
    IWOXVideoFrame* m_pFrame = nullptr;
    int32_t m_lLocalPos = -1;
    int64_t m_llSourceTime = -1;
    intptr_t m_lTrackTag = 0;
    int32_t m_lMixIndex = -1;
    RECT m_rcDst = {};
    CEffFlags m_EffFlags;
    int32_t m_lFxMode = 1;
    uint16_t m_wOpacity = 256;
    uint8_t m_bFadeIn = 0;
    int32_t m_lOpacity = 256;
    int32_t m_lMixType = 1;
    uint32_t m_dwFlags = 0;
    DRECT m_rcDstF = {};
    uint32_t m_dwScaleFlags = 0;
    RECT m_rcSrc = {};
    RECT m_rcDstRounded = {};
    uint8_t m_bPrepared = 0;
    uint8_t m_bOwnsPLE = 0;
    int32_t m_lSerial = 0;
    uint32_t m_dwGPUFlags = 0;
    CEffFlags m_GPUEffFlags;
    GUID m_guidGPU = GPU_MIX_OBJECT_GUID;
};

// The effect set the mixer reports it can render (empty without mixer or on failure).
CEffFlags QueryGPUEffectCaps(struct IGPUVideoMixer* mixer);
// The field the GPU shows at the source time: 1 (first) before the middle of the frame period,
// else 0, inverted for the other field order.
int GPUFieldChoice(double frameRate, int64_t sourceTime, bool fieldOrder);

// List queries.
bool IsCrossFadePair(const CVideoListEntry* left, const CVideoListEntry* right, int32_t position);
bool DoCrossFadeFirst(const CVideoListEntry* left, const CVideoListEntry* right);
CVideoListEntry* FindCrossFadePartner(CVideoListEntry* entry);
CVideoListEntry* FindTransitionEntry(CVideoListEntry* entry);
CVideoListEntry* FindTransitionPartner(CVideoListEntry* entry);

// An object is a transition holder (effect-library kind, a video or picture with the
// transition key, or a holder by its state word).
bool IsTransitionHolderObject(const PlayListEntry* object);

// The aspect ratios a live source reported, counted per project while a recorder screen shows
// (screen modes 3, 4 and 6, told by the query the screens register).
#define ASPECT_COUNT_FIRST 0x1u
#define ASPECT_COUNT_SECOND 0x2u
#define ASPECT_COUNT_THIRD_SEEN 0x4u
#define ASPECT_COUNT_FIRST_FULL 0x8u
#define ASPECT_COUNT_SECOND_FULL 0x10u
struct SimpleAspectRatioCounter {
    uint32_t flags;
    double first;
    uint64_t firstCount;
    double second;
    uint64_t secondCount;
};
typedef int32_t (*ScreenModeQuery)();
void SetScreenModeQuery(ScreenModeQuery query);
void UpdateSimpleAspectRatioCounter(ProjektInfo* project, double aspect);
// The ratio seen most (the second on a tie) of the project's counter, or of the first project
// with one when project is null; the counters read are freed: only the asked project's, every
// project's when none is asked. False when none is set.
bool GetSimpleAspectRatio(ProjektInfo* project, double* aspect);
// A copy of the project's counter; false without one.
bool PeekSimpleAspectRatioCounter(const ProjektInfo* project, SimpleAspectRatioCounter* out);

// The serial number the next entry gets.
int32_t PeekVideoListEntrySerial();

// The colour (blue in bits 16-23) that fills the area outside a keyed object.
uint32_t GetKeyFillColour(const SampleInfo* track, const PlayListEntry* object, int32_t level);
// A rolling or crawling title composed at its scroll position in the program-wide scroll
// buffer: on success the picture pointers and *rect refer to the buffer. 1: no scroll.
HRESULT ScrollTitle(PlayListEntry* object, int32_t position, int32_t outputWidth, int32_t outputHeight,
                    BITMAPINFOHEADER** header, BYTE** bits, BITMAPINFOHEADER** alphaHeader, BYTE** alphaBits,
                    RECT* rect);
// Frees the scroll buffer (program exit).
void FreeTitleScrollBuffer();
