// Frames of picture objects (photos, and pictures generated from titles) for callers outside the
// engine: the picture as stored, and the picture turned by the object's rotation. Both ask the
// photo frame pipeline of the object's bitmap project (frames/PhotoFrames.h) and hand out a new
// frame reference, or null.
#pragma once

#include "frames/PhotoFrames.h"
#include "frames/VideoFrame.h"

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// True when the object's sample carries the photo (0x2000) or generated-picture (0x10000) kind.
bool IsPictureObject(const PlayListEntry* object);
// The object's full picture; null for other objects, a project without picture or a failure.
IWOXVideoFrame* GetPictureObjectFrame(PlayListEntry* object);
// The picture for thumbnails and the storyboard (scaled to size when it is not (0, 0), effects of
// the state word applied) and turned by the object's quarter turns. The object must lie in an
// open arrangement, whose output the picture is made for (through the object's entry in a
// temporary engine of that arrangement).
IWOXVideoFrame* GetRotatedPictureObjectFrame(PlayListEntry* object, SIZE size, uint32_t effectState);
// The same for a picture made for an output of the given size (the preview drawing's rectangle).
IWOXVideoFrame* GetTurnedPictureFrame(BMPObject* cache, int quarterTurns, SIZE output, SIZE size,
                                      uint32_t effectState);

// The frame turned clockwise by the quarter turns: the turned frame (the given one released), or
// the given one when there is nothing to turn or the turn failed.
IWOXVideoFrame* TurnFrame(IWOXVideoFrame* frame, int quarterTurns);

// What the engine's per-object render entry does around the pipeline when it renders a picture
// object. The engine's entry implements it; the pipeline's predicates and picture operations come
// with IPhotoRenderEntry.
class IPictureObjectEntry : public IPhotoRenderEntry {
public:
    virtual PlayListEntry* Object() = 0;
    // The entry's state word (bit 0x1: prepared for the graphics processor).
    virtual DWORD State() = 0;
    virtual void ClearState(DWORD bits) = 0;
    virtual void ResetGPU() = 0;
    // Whether the object is of the engine's special kind, and that kind's step.
    virtual bool IsSpecialKind() = 0;
    virtual void SpecialKindStep() = 0;
    virtual void SetSourceRect(const RECT& rect) = 0;
    // The effect step and the two forms of the single effects: each works on the frame in/out
    // (a new frame replaces the old one, which it releases); false on failure.
    virtual bool EffectStep(IWOXVideoFrame** frame, uint32_t effectState) = 0;
    virtual bool SingleFX(IWOXVideoFrame** frame) = 0;
    virtual bool SecondSingleFXAllowed(uint32_t effectState) = 0;
    virtual bool SecondSingleFX(IWOXVideoFrame** frame, uint32_t effectState) = 0;
    virtual void RecordTime() = 0;
    // The two positions of the entry's request and the scheduling of a picture load.
    virtual int64_t RequestPosition() = 0;
    virtual HRESULT ScheduleLoad() = 0;
};

// The entry's picture frame for rendering (a new reference), or null.
IWOXVideoFrame* FetchPictureFrame(IPictureObjectEntry* entry, uint32_t effectState);
// Starts loading the entry's picture ahead of use: E_FAIL when nothing is to be loaded (or the
// picture, already read, could be finished at once), 0x60000001 when the load is already queued,
// else the scheduling's result.
HRESULT PrefetchPictureFrame(IPictureObjectEntry* entry);
