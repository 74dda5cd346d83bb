// One object alone painted into the video output, and the background reading of its source frame:
// the storyboard, the photo overview and the monitor show an object's picture at a position; with
// threading on, its video frame is read by the cache reader thread and the picture is rendered
// and painted again on the GUI thread once the frame has been stored.
#pragma once

#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "model/Forward.h"
#include "video/VideoEngine.h"

#include <atomic>
#include <cstdint>

// DrawPLEFrameToOutput flags: the engine's flags, 0x100 for a background read of the source.
#define DPF_THREADED_SOURCE VEF_SINGLE_WORKER

// Renders the engine's picture again and paints it into the output once the worker's frame is
// stored. Holds the engine with one reference.
class CDrawRealTimeBMPandAviForObjectCB : public IThreadedGetFrameCallback, public CReleasable {
public:
    CDrawRealTimeBMPandAviForObjectCB(CVideoEngine* engine, bool addRef);
    ~CDrawRealTimeBMPandAviForObjectCB() override;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // E_UNEXPECTED without engine or while playback runs, E_INVALIDARG when the arrangement or
    // one of the engine's objects is gone (or moved to another track), 1 (nothing painted) while somebody
    // else holds the engine, E_FAIL when there was no output to paint into, else S_OK after the paint.
    STDMETHODIMP OnFrameReady(IWOXVideoFrame* frame, IUnknown* sourceReader, DWORD positionLow,
                              DWORD positionHigh) override;

    CVideoEngine* Engine() const { return m_engine; }
    LONG References() const { return m_refs.load(); }

private:
    CVideoEngine* m_engine;
    std::atomic<LONG> m_refs;
};

// The callback for an engine: reference count 1 with addRef, else 0 (the taker adds the first).
CDrawRealTimeBMPandAviForObjectCB* CreateDrawForObjectCallback(CVideoEngine* engine, bool addRef);

// The source frame of an entry through the threaded requests (kind 1). False when they do not
// apply (threading for engine frames off, or the source has no usable stream information): the
// caller reads synchronously. True otherwise, with *frame the stored frame (a reference) or null
// while the worker reads it; a queued read repaints the object alone when its frame is stored.
bool FetchEntryFrameThreaded(CVideoListEntry* entry, IWOXVideoFrame** frame);

// One object alone at an arrangement position painted into its arrangement's output: nothing
// while playback runs, for an empty output rectangle, or when the recorder claims the object's
// source. flags go to the engine (with 0x400); its overlays follow them.
void DrawPLEFrameToOutput(PlayListEntry* object, int32_t position, uint32_t flags);
// The same, the source read in the background when "Use Threading" and "Engine frames" are on.
void DrawPLEFrameToOutputThreaded(PlayListEntry* object, int32_t position, uint32_t flags);

// The TV recorder's claim on a source project (it also marks the project); none registered: no
// source is claimed.
using RecorderSourceTest = bool (*)(ProjektInfo* source);
void SetRecorderSourceTest(RecorderSourceTest test);

// The engine renders the output's frames; the media files' readers answer the threaded engine
// frame requests. The shell calls it at start-up.
void RegisterEngineFrameRenderer();
// What the threaded requests ask of the media files: their readers, frame numbers from the stream
// information, the kind flags, the project of a reader; and the worker's RGB24 read.
const SourceReaderServices* GetEngineSourceReaderServices();
const CacheReadServices* GetEngineCacheReadServices();
