// A render entry of a picture object as the photo frame pipeline sees it: the entry's placement,
// output and predicates, and its steps (corrections, resize/position/rotate, the built-in effects,
// the video level) around the pipeline's cached stages. Also the background preparation of a
// picture: the request the entry schedules on the picture worker, and the worker's preparation.
#pragma once

#include "video/Video3Entry.h"
#include "video/bm_project.h"

class CVideoListEntryPicture final : public IPictureObjectEntry {
public:
    CVideoListEntryPicture(CVideoListEntry* entry, uint32_t renderFlags);

    // The pipeline's view of the entry.
    DWORD Flags() override;
    void AddFlags(DWORD flags) override;
    SIZE OutputSize() override;
    double OutputAspect() override;
    int32_t OutputFormatId() override;
    RECT Rectangle() override;
    bool IsActive() override;
    int QuarterTurns() override;
    int64_t PixelLimit() override;
    bool NeedsEffects(uint32_t state) override;
    bool SecondGroupApplies(uint32_t state) override;
    int SecondGroupResult(uint32_t state) override;
    bool Level3Limit() override;
    bool Level4Limit(uint32_t state) override;
    bool Fits() override;
    bool StageActive(PhotoStage stage) override;
    bool FormatEffectActive() override;
    bool Effect77Active() override;
    IWOXVideoFrame* ApplyCorrections(IWOXVideoFrame* frame) override;
    IWOXVideoFrame* ResizePosRotate(IWOXVideoFrame* frame, bool withAlpha) override;
    IWOXVideoFrame* DoSingleFX(IWOXVideoFrame* frame) override;
    IWOXVideoFrame* ApplySecondGroup(IWOXVideoFrame* frame, uint32_t state) override;

    // The steps of the picture fetch.
    PlayListEntry* Object() override;
    DWORD State() override;
    void ClearState(DWORD bits) override;
    void ResetGPU() override;
    bool IsSpecialKind() override;
    void SpecialKindStep() override;
    void SetSourceRect(const RECT& rect) override;
    bool EffectStep(IWOXVideoFrame** frame, uint32_t effectState) override;
    bool SingleFX(IWOXVideoFrame** frame) override;
    bool SecondSingleFXAllowed(uint32_t effectState) override;
    bool SecondSingleFX(IWOXVideoFrame** frame, uint32_t effectState) override;
    void RecordTime() override;
    int64_t RequestPosition() override;
    HRESULT ScheduleLoad() override;

    CVideoListEntry* Entry() const { return m_entry; }

private:
    CVideoListEntry* m_entry;
    uint32_t m_renderFlags;
};

// The source position a picture object's preload requests are keyed by: that of its first local
// position (a still shows the same picture all along, so one request stands for the object).
int64_t GetPicturePreloadPosition(PlayListEntry* object);

// Queues the preparation of the entry's picture on the picture worker: an engine holding a
// private copy of the object alone does the work there, in a copy of the photo cache that the
// objects showing the same picture adopt on the GUI thread. The statuses of the threaded
// requests (queued, already queued), E_FAIL when the request is not threaded (switch off),
// E_UNEXPECTED for an entry that is no photo with a photo cache or has no engine.
HRESULT RequestPicturePreload(CVideoListEntry* entry);

// The picture worker's preparation (the service of the cache read): the photo pipeline prepares
// the picture of the engine's first entry in the held photo-cache copy; the frame with one
// reference. E_FAIL without engine, entry or copy.
HRESULT PreparePictureOnWorker(IUnknown* engine, IUnknown* holder, IWOXVideoFrame** frame);
