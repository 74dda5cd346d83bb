// The frame-composing engine: one arrangement at one position becomes one video frame. A short-
// lived CVideoEngine collects a render entry per visible object, drops what lies under an opaque
// full-frame picture, merges cross-fades and transitions, and draws the rest bottom to top.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "video/Video3Entry.h"
#include "video/VideoFrameAllocator.h"

#include <com/unknown.h>
#include <windows.h>

#include <cstdint>

// Request flags of GetVideoFrameFromVIP.
#define VEF_QUALITY_MASK 0x0Fu
#define VEF_DURING_EXPORT 0x10u
#define VEF_NO_TV_CROP 0x20u
#define VEF_SINGLE_WORKER 0x100u
#define VEF_READONLY_OK 0x400u
#define VEF_INCLUDE_HIDDEN 0x1000u

// Mix step results.
#define VE_MIX_DROPPED static_cast<HRESULT>(1)
#define VE_E_NO_INPUT static_cast<HRESULT>(0x80041000L)
#define VE_E_NO_MASK static_cast<HRESULT>(0x80041001L)
#define VE_E_DECLINED static_cast<HRESULT>(0x80041002L)

// Sample kinds the engine tells apart.
#define VE_KIND_VIDEO 0x10u
#define VE_KIND_PICTURE 0x2000u
#define VE_KIND_EFFECT 0x4000u
#define VE_KIND_TITLE 0x10000u
#define VE_KIND_VISUAL 0x12010u
#define VE_KIND_RENDERABLE 0x16010u

class CVideoEngine;

// Where an entry finds the reader of its object's source project: a new reference to the
// project's reader wrapper (its IWOXVideoStream), or null when the project has none. Whoever
// owns the projects' readers registers it; without it no source frame can be fetched.
typedef IUnknown* (*VideoSourceReaderLookup)(const ProjektInfo* source);
void SetVideoSourceReaderLookup(VideoSourceReaderLookup lookup);
VideoSourceReaderLookup GetVideoSourceReaderLookup();

// The entry's frame with an added reference, fetched (and kept) when it has none; null on failure.
IWOXVideoFrame* GetEntryFrame(CVideoListEntry* entry, uint32_t fetchFlags);

// How a plug-in transition is mixed: the video-effect host registers it. `mix` mixes the holder's
// transition in the arrangement at the position into `first` (the outgoing frame, written) from `second`,
// keeping its render record in *context between frames: S_OK mixed; E_NOTIMPL the plug-in failed (the holder
// is then not mixed again); S_FALSE no plug-in serves the holder. `release` frees a context's
// record. Without hooks a plug-in transition shows as a plain cross-fade.
struct VfxTransitionHooks {
    HRESULT (*mix)
    (void** context, ProjektInfo* arrangement, PlayListEntry* holder, int32_t position, PlayListEntry* other,
     IWOXVideoFrame* first, IWOXVideoFrame* second);
    void (*release)(void** context);
};
// Hooks taken away (or replaced) first free the render record of the engine kept between frames:
// its records belong to the host that goes.
void SetVfxTransitionHooks(const VfxTransitionHooks* hooks);

class CVideoEngine : public IUnknown, public CUnknown {
public:
    CVideoEngine();
    ~CVideoEngine() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    void Init(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request, uint32_t flags,
              IWOXVideoAllocator* allocator);

    void BuildRenderList();
    CVideoListEntry* AddRenderEntry(PlayListEntry* object, SampleInfo* track, uint32_t entryState);
    void PrepareList();
    void DropHiddenEntries();
    void NumberLayers();
    // With a hardware mixer: hands the topmost run of entries to the GPU, asking each entry from the
    // last one back and stopping at the first that the mixer cannot take. Nothing without a mixer.
    void DecideGPU();
    void DecideOutputFormat();
    CVideoListEntry* FindEntry(const PlayListEntry* object) const;
    IWOXVideoFrame* Render(); // new reference, never null with an arrangement and allocator

    // Transitions.
    CVideoListEntry* MixTransition(CVideoListEntry* entry);
    CVideoListEntry* MixCrossFadePair(CVideoListEntry* entry, HRESULT* result);
    CVideoListEntry* MixCrossFade(CVideoListEntry* lower, CVideoListEntry* upper, HRESULT* result);
    CVideoListEntry* MixPlainTransition(CVideoListEntry* outgoing, CVideoListEntry* holder,
                                        CVideoListEntry* incoming, HRESULT* result);
    CVideoListEntry* MixVfxTransition(CVideoListEntry* outgoing, CVideoListEntry* holder,
                                      CVideoListEntry* incoming, HRESULT* result);
    CVideoListEntry* FindTransitionPartner(CVideoListEntry* holder, bool backwards) const;
    CVideoListEntry* TransitionHolderOf(CVideoListEntry* entry) const;
    IWOXVideoFrame* GetFrameForCrossFade(CVideoListEntry* entry, uint32_t flags);

    void RemoveEntry(CVideoListEntry* entry);
    void ClearList();
    // Gives up what one frame held (its entries, the result, the allocator, the hardware mixer) and
    // forgets the arrangement; the entries' memory stays for the next frame's list.
    void Reset();

    ProjektInfo* Arrangement() const { return m_arrangement; }
    int32_t Position() const { return m_position; }
    const VideoFrameRequest& Request() const { return m_request; }
    uint32_t RequestFlags() const { return m_requestFlags; }
    uint32_t State() const { return m_state; }
    IWOXVideoAllocator* Allocator() const { return m_allocator; }
    CVideoListEntry* Head() const { return m_head; }
    int32_t Count() const { return m_count; }
    // The display back-end's hardware mixer (one reference held), or null.
    void SetGPUMixer(struct IGPUVideoMixer* mixer);
    struct IGPUVideoMixer* GPUMixer() const { return m_gpuMixer; }

private:
    HRESULT MixAll();
    HRESULT MixWithDst(CVideoListEntry* entry);
    HRESULT MakeResultWritable();
    void Append(CVideoListEntry* entry);
    bool FindEntryPointer(const CVideoListEntry* entry) const;

    ProjektInfo* m_arrangement = nullptr;
    int32_t m_position = -1;
    VideoFrameRequest m_request = {};
    uint32_t m_state = 0;
    uint32_t m_requestFlags = 0;
    IWOXVideoAllocator* m_allocator = nullptr;
    CVideoListEntry* m_head = nullptr;
    CVideoListEntry* m_tail = nullptr;
    int32_t m_count = 0;
    IWOXVideoFrame* m_output = nullptr;
    struct IGPUVideoMixer* m_gpuMixer = nullptr;
    // Memory of removed entries, reused by the next AddRenderEntry (a list through the blocks).
    struct SpareEntry {
        SpareEntry* next;
    };
    SpareEntry* m_spare = nullptr;
    int32_t m_spareCount = 0;
    // The render record of the plug-in transition last mixed (the effect host's), and the hooks
    // that made it, which free it.
    void* m_vfxContext = nullptr;
    const VfxTransitionHooks* m_vfxHooks = nullptr;

public:
    // Gives the render record back to the hooks that made it.
    void ReleaseVfxContext();
};

// The engine with one reference, or null without an arrangement.
CVideoEngine* CreateVideoEngine(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request,
                                uint32_t flags, IWOXVideoAllocator* allocator, IUnknown* outputDevice);

// The arrangement's frame at the position: a new reference, or null for a null arrangement, an
// invalid request, or a call made again by the thread already inside the engine. Calls from
// other threads wait for the running one. A null allocator means the global one.
IWOXVideoFrame* GetVideoFrameFromVIP(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request,
                                     uint32_t flags, IWOXVideoAllocator* allocator, IUnknown* outputDevice);
IWOXVideoFrame* GetVideoFrameFromVIPDefault(ProjektInfo* arrangement, int32_t position,
                                            const VideoFrameRequest* request, uint32_t flags,
                                            IWOXVideoAllocator* allocator);
IWOXVideoFrame* GetVideoFrameFromVIPForDevice(ProjektInfo* arrangement, int32_t position,
                                              const VideoFrameRequest* request, uint32_t flags,
                                              IWOXVideoAllocator* allocator, IUnknown* outputDevice);
// How many callers wait for the engine right now.
int32_t CountVideoEngineWaiters();

// The play position (samples) of each arrangement as playback last reported it: the play step
// sets it every step, a stop sets -1, which forgets the arrangement. -1 for one never reported.
// Any thread.
void SetVideoEnginePlayPosition(ProjektInfo* arrangement, int32_t position);
int32_t GetVideoEnginePlayPosition(const ProjektInfo* arrangement);

// The largest picture (pixels) the entries may use for pictures; 0 means no limit, and so does
// an engine rendering during an export (request flag 0x10).
void SetMaxBitmapPixels(int64_t pixels);
int64_t GetMaxBitmapPixels(const CVideoEngine* engine);

// The first selected visual object of any open arrangement with the link key; null for key 0.
PlayListEntry* FindLinkedVideoObject(int32_t linkKey);
// One visual object alone at the position (needs an allocator and a valid request).
IWOXVideoFrame* RenderSingleObject(PlayListEntry* object, SampleInfo* track, ProjektInfo* arrangement,
                                   int32_t position, const VideoFrameRequest* request, uint32_t flags,
                                   IWOXVideoAllocator* allocator);
// The same for an object of an open arrangement (a sound part stands for its linked picture).
IWOXVideoFrame* GetPLEVideoFrameAtPosition(PlayListEntry* object, int32_t position, const VideoFrameRequest* request,
                                           uint32_t flags, IWOXVideoAllocator* allocator);
// The object's own frame as the prepared list at the position fetches it, before any mixing.
IWOXVideoFrame* GetObjectFrameFromEngine(PlayListEntry* object, ProjektInfo* arrangement, int32_t position,
                                         const VideoFrameRequest* request, uint32_t flags,
                                         IWOXVideoAllocator* allocator);
// The topmost picture object covering the point of an output frame of that size, or null.
PlayListEntry* ObjectAtPoint(ProjektInfo* arrangement, int32_t position, POINT point, SIZE frameSize, double aspect);
// The objects before and after a transition object at its start, and their tracks; false when the
// object is no transition or is not in the list there. Outputs may be null.
bool FindTransitionNeighbours(PlayListEntry* transitionObject, ProjektInfo* arrangement, PlayListEntry** outgoing,
                              PlayListEntry** incoming, SampleInfo** outgoingTrack, SampleInfo** incomingTrack);
