// Threaded frame requests and the store of their results. A caller asks for a frame of a media
// project without waiting: a close enough stored result answers at once, else the request is
// queued on a cache reader thread and the caller's callback runs on the GUI thread once the
// frame is stored. Everything here runs on the GUI thread.
#pragma once

#include "frames/CacheReaderThread.h"
#include "model/records/CountedList.h"

#include <cstdint>

// ThreadedFrameRequest flags
#define TFR_NEVER_QUEUE 0x1u
#define TFR_QUEUE 0x2u
#define TFR_NEAREST 0x4u

struct ThreadedFrameRequest {
    ProjektInfo* tfr_Source;
    int64_t tfr_Position;
    uint32_t tfr_ReaderOptions;
    uint8_t tfr_OptionFlag;
    int64_t tfr_MaxDistance; // frames
    IThreadedGetFrameCallback* tfr_Callback;
    uint32_t tfr_Flags;
    int32_t tfr_Kind; // 0 thumbnail, 1 engine frame, 2 picture
    void* tfr_Owner;
    int32_t tfr_Values[2];
    int32_t tfr_EngineValues[2];
    IUnknown* tfr_Engine;        // kind 2: the engine whose first entry names the picture
    IUnknown* tfr_PictureHolder; // kind 2: the copy of the photo project's object to prepare
};

// One stored result (memory type "Video Cache").
struct ThreadResult {
    TListNode tr_Node;
    int32_t tr_Kind;
    ProjektInfo* tr_Source;
    IWOXVideoFrame* tr_Frame; // owns the bitmap
    int32_t tr_Height;
    int32_t tr_Width;
    int64_t tr_FrameNumber; // -1 without stream information
    int32_t tr_Position;    // low 32 bits of the asked position
    DWORD tr_LastUse;
    int32_t tr_UseCount;
};

#define THREAD_RESULTS_LIMIT 1000

// What the requests ask of media import about a source. Registered by it; without it no video
// source has a reader.
struct SourceReaderServices {
    // The source's reader with a reference, or null.
    IUnknown* (*readerOf)(ProjektInfo* source);
    // The frame number of a source position through the reader's stream information.
    bool (*frameNumberOf)(ProjektInfo* source, int64_t position, int64_t* frame);
    // The kind flags of the source's sample (GetWaveProjektFlags).
    uint32_t (*kindFlagsOf)(const ProjektInfo* source);
    // The wave project whose reader is this one (IWOXVideoStream answered), or null.
    ProjektInfo* (*projectOfReader)(IUnknown* reader);
};
void SetSourceReaderServices(const SourceReaderServices* services); // null: none

// The frame with a reference the caller releases (set to null first). S_OK with a frame; the
// statuses of the cache threads when queued.
HRESULT RequestFrame(IWOXVideoFrame** frame, const ThreadedFrameRequest* request);
HRESULT RequestFrameForSample(IWOXVideoFrame** frame, ProjektInfo* source, int64_t position, int64_t maxDistance,
                              IThreadedGetFrameCallback* callback, uint32_t flags, int32_t kind, void* owner);
// The nearest stored frame of the kind within the distance, with a reference; null for none.
IWOXVideoFrame* FindThreadResult(ProjektInfo* source, int64_t frameNumber, int64_t maxDistance, int32_t kind);
IWOXVideoFrame* ReadFrameNow(ProjektInfo* source, int64_t position, int64_t maxDistance, int32_t kind);
// Stores a bitmap (taken over; with convert a copy is stored and the caller keeps its own).
// The stored frame with a reference, or null (nothing taken).
IWOXVideoFrame* AddThreadResult(ProjektInfo* source, BITMAPINFOHEADER* bitmap, int64_t position, int32_t kind,
                                bool convert);
void DropThreadResults(ProjektInfo* source, int32_t kind);
HRESULT QueueFrameRequest(const ThreadedFrameRequest* request);
bool IsFrameRequestQueued(const FrameRequestKey& key);
void MakeFrameRequestKey(FrameRequestKey* key, ProjektInfo* source, int64_t position, int32_t kind);
int32_t GetThreadResultCount();

// The callback the thread's window calls for kinds 0 and 1: stores the result, then tells the
// caller's callback.
class CWrapperCallbackDynamicCache : public CFrameCallback {
public:
    CWrapperCallbackDynamicCache(IThreadedGetFrameCallback* callback, int32_t kind);
    ~CWrapperCallbackDynamicCache() override;
    STDMETHODIMP OnFrameReady(IWOXVideoFrame* frame, IUnknown* reader, DWORD low, DWORD high) override;

private:
    IThreadedGetFrameCallback* m_callback;
    int32_t m_kind;
};

// The program's background-work display as far as the requests need it: installed on a worker
// before each request, it records the progress the worker reports (a start with its range,
// positions, the end). How it is shown belongs to the animated display of the effect dialogs,
// which is not part of this program yet. One program-wide object, used on the GUI thread.
class CAnimatedBkgWorkDisplay final : public IProgressSink {
public:
    struct Progress {
        int32_t starts = 0, ends = 0;
        int32_t minimum = 0, low = 0, high = 0, position = 0;
        bool running = false;
    };
    // The object lives as long as the program: references change nothing.
    void AddRefSink() override {}
    void ReleaseSink() override {}
    void Start(int32_t minimum, int32_t low, int32_t high) override;
    void Position(int32_t position) override;
    void End() override;
    const Progress& Recorded() const { return m_progress; }
    void Forget() { m_progress = Progress{}; }

private:
    Progress m_progress;
};
CAnimatedBkgWorkDisplay* GetAnimatedBkgWorkDisplay();
