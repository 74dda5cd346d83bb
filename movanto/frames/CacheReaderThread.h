// The two cache reader threads: worker 0 reads thumbnails and engine source frames, worker 1
// pictures to preload. A request travels as reader parameters inside a queue element; the
// worker reads it and hands the result to the GUI thread through a hidden message window, where
// the request's callback takes it. Each worker starts with its first request and ends itself
// after 300000 ms without work. Stopping is cooperative: a read that runs ends first.
#pragma once

#include "audio/samples/Forward.h"
#include "frames/VideoFrame.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

// Statuses of the threaded requests.
#define S_REQUEST_ALREADY_QUEUED static_cast<HRESULT>(0x60000001)
#define S_REQUEST_QUEUED static_cast<HRESULT>(0x60000002)

// Messages of the worker's window.
#define WM_CACHE_FRAME_READY 1025
#define WM_CACHE_PROGRESS 1026

#define CACHE_WORKER_IDLE_MS 300000u
// How long a stop waits for a running read before it leaves the thread to end by itself.
#define CACHE_WORKER_STOP_MS 2000u

#define MEMTYPE_VIDEO 18
#define MEMTYPE_VIDEO_CACHE 19

// The reference-counted base of the requests' objects; the last release deletes.
class CReleasable {
public:
    virtual ~CReleasable() = default;
    ULONG AddRefReleasable() { return static_cast<ULONG>(++m_refs); }
    ULONG ReleaseReleasable() {
        const LONG left = --m_refs;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    LONG RefCount() const { return m_refs; }

private:
    std::atomic<LONG> m_refs{1};
};

// The callback of a threaded request: told on the GUI thread with the frame that was read. A
// failure lets the caller free the read result.
struct IThreadedGetFrameCallback : public IUnknown {
    STDMETHOD(OnFrameReady)(IWOXVideoFrame* frame, IUnknown* sourceReader, DWORD positionLow, DWORD positionHigh) PURE;

protected:
    ~IThreadedGetFrameCallback() = default;
};

// A request's callback object: one count through CReleasable and no interface to look up.
class CFrameCallback : public IThreadedGetFrameCallback, public CReleasable {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefReleasable(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseReleasable(); }
};

// The key of a request (equal keys are one request).
struct FrameRequestKey {
    char frk_Path[260];
    int64_t frk_Position;
    int32_t frk_Kind; // 0 thumbnail, 1 engine frame, 2 picture
    const ProjektInfo* frk_Source;
    uint32_t frk_KindFlags;
};

// Reader parameters: one read, done on the worker thread.
class CReaderParams : public CReleasable {
public:
    CReaderParams(IUnknown* reader, int64_t position);
    ~CReaderParams() override;
    // The read; the base knows none.
    virtual HRESULT Read() { return E_NOTIMPL; }
    // Frees the result bitmap when nobody took it.
    virtual void FreeResult() {}

    IUnknown* m_reader; // one reference
    int64_t m_position;
    uint32_t m_options = 0;
    uint8_t m_optionFlag = 0;
    BITMAPINFOHEADER* m_result = nullptr; // owned until a consumer takes it
    int32_t m_extra[4] = {};
};

// Thumbnail (kind 0): a thumbnail-sized 24-bit copy of the frame.
class CThumbReaderParams : public CReaderParams {
public:
    using CReaderParams::CReaderParams;
    ~CThumbReaderParams() override { CThumbReaderParams::FreeResult(); }
    HRESULT Read() override;
    void FreeResult() override;
};

// Engine source frame (kind 1): a full copy of the frame's bitmap.
class CVideoEngineReaderParams : public CThumbReaderParams {
public:
    using CThumbReaderParams::CThumbReaderParams;
    HRESULT Read() override;
};

// Picture preload (kind 2): the engine's picture pipeline prepares the picture in a copy of the
// photo project's object that the callback adopts. The engine and the copy come through the
// services below; the read asks them.
class CBitmapReaderParams : public CReaderParams {
public:
    CBitmapReaderParams(IUnknown* engine, IUnknown* holder);
    ~CBitmapReaderParams() override;
    HRESULT Read() override;

    IUnknown* m_engine; // one reference
};

// What the reads ask of the layers above (the readers of media import, the photo pipeline).
// Registered by them; without a service the read fails.
struct CacheReadServices {
    // The reader's frame at the position as RGB24, with a reference; null on failure.
    IWOXVideoFrame* (*readRGB24Frame)(IUnknown* reader, int64_t position, const char* file, int line);
    // Prepares the picture of the engine's first entry in the held copy; the frame with a reference.
    HRESULT (*preparePicture)(IUnknown* engine, IUnknown* holder, IWOXVideoFrame** frame);
    // The thumbnail-sized 24-bit copy (memory type "Video Cache"); null on failure.
    BITMAPINFOHEADER* (*makeThumbnailCopy)(BITMAPINFOHEADER* header, const BYTE* bits);
    // The recorder plays: nothing is threaded.
    bool (*isRecorderActive)();
};
void SetCacheReadServices(const CacheReadServices* services); // null: none
// A thumbnail copy of a bitmap (memory type "Video Cache"): the registered one, else a 24-bit
// copy at the height of the settings' "VideoCache" rows in the picture's proportions.
BITMAPINFOHEADER* MakeCacheThumbnail(BITMAPINFOHEADER* header, const BYTE* bits);
const CacheReadServices& GetCacheReadServices();

// A progress sink (start, position, end), one reference held by the worker.
class IProgressSink {
public:
    virtual void AddRefSink() = 0;
    virtual void ReleaseSink() = 0;
    virtual void Start(int32_t minimum, int32_t low, int32_t high) = 0;
    virtual void Position(int32_t position) = 0;
    virtual void End() = 0;

protected:
    ~IProgressSink() = default;
};

class CacheReaderThread;

// The queue element.
class CThreadCacheElement : public CReleasable {
public:
    CThreadCacheElement(CReaderParams* params, IThreadedGetFrameCallback* callback, uint32_t mode, void* owner,
                        int32_t kind, const FrameRequestKey& key);
    ~CThreadCacheElement() override;

    CReaderParams* m_params;                // one reference
    IThreadedGetFrameCallback* m_callback;  // one reference or null
    uint32_t m_mode;                        // 1 thumbnails, 0x10002 engine frames, 0 pictures
    void* m_owner;
    int32_t m_kind;
    FrameRequestKey m_key;
    uint32_t m_serial;
};

// Request mode bit: a newer request replaces the queued ones with the bit.
#define CACHE_MODE_SUPERSEDE 0x10000u

bool IsSameFrameRequestKey(const FrameRequestKey& a, const FrameRequestKey& b);
bool IsPictureRequestKey(const FrameRequestKey& key);

// The worker table: the two workers, made on first use, destroyed at exit.
CacheReaderThread* GetCacheReaderThread(int32_t index, bool create);
HRESULT QueueOnCacheThread(CReaderParams* params, IThreadedGetFrameCallback* callback, int32_t kind, uint32_t mode,
                           void* owner, int32_t priority, const FrameRequestKey& key);
// Removes the queued elements of the owner ((void*)-1: all) on the worker.
void CancelThreadedRequestsOf(void* owner, int32_t worker);
// The same for several owners; when the worker is reading an element of one of them, waits until
// that read has ended (what it reads may be about to go).
void CancelThreadedRequestsOfAndWait(const std::vector<void*>& owners, int32_t worker);
void CancelAllThreadedRequests(int32_t worker);
// Closes (1) or opens (0) the worker's run gate.
void PauseThreadedRequests(int pause, int32_t worker);
bool IsRequestQueuedOnThread(const FrameRequestKey& key);
void SetCacheThreadProgressSink(IProgressSink* sink, int32_t worker);
void DestroyCacheReaderThreads();
// Elements queued on the worker (0 for a worker not made).
int32_t GetQueuedRequestCount(int32_t worker);
// Whether a thread of the worker runs.
bool IsCacheReaderThreadRunning(int32_t worker);

// The threading switches of "ThreadedArrangerHandlingFlags".
#define THREADING_ON 0x1u
#define THREADING_CURSOR 0x2u
#define THREADING_THUMBNAILS 0x4u
#define THREADING_ENGINE_FRAMES 0x8u
#define THREADING_PICTURES 0x10u
bool IsThreadingEnabled(uint32_t mask);
// "ThreadedArrangerHandlingPriority_%d": 0 the renderer, 1 worker 0, 2 worker 1.
int32_t GetThreadingPriority(int32_t index);

// Where a structured exception escaping a worker goes (the shell's crash handling).
using WorkerCrashHandler = void (*)(DWORD exceptionCode, void* exceptionPointers);
void SetWorkerCrashHandler(WorkerCrashHandler handler);
// Runs the thread's body; an exception escaping it goes to the crash handler.
DWORD RunGuardedWorker(DWORD (*body)(void*), void* argument);
#define WORKER_EXCEPTION_CODE 0xE06D7363u
