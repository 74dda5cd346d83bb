// Pictures prepared ahead of time: the cache reader thread prepares a photo object's picture in a
// copy of its photo cache, and on the GUI thread the objects of the requesting engine's track that
// show the same picture file adopt the prepared frames.
#pragma once

#include "frames/CacheReaderThread.h"
#include "frames/PhotoCache.h"
#include "video/VideoEngine.h"

#include <atomic>

// What the preloader hands over: the prepared photo cache and its picture file.
// {E66134AC-8F5C-4541-AA6D-F76DE3545E14}
DEFINE_GUID(IID_IPreparedBMPObject, 0xE66134AC, 0x8F5C, 0x4541, 0xAA, 0x6D, 0xF7, 0x6D, 0xE3, 0x54, 0x5E,
            0x14);
struct IPreparedBMPObject : public IUnknown {
    // The prepared object (owned by the result) and its file name (valid while it lives).
    STDMETHOD(GetPreparedObject)(BMPObject** object, const char** fileName) PURE;

protected:
    ~IPreparedBMPObject() = default;
};

// The result of a preparation: owns the photo-cache copy the worker prepared the picture in
// (freed with the last reference). Answers IPreparedBMPObject and IUnknown.
class CBMProjectHolder final : public IPreparedBMPObject, public CReleasable {
public:
    explicit CBMProjectHolder(BMPObject* copy);
    ~CBMProjectHolder() override;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefReleasable(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseReleasable(); }
    // E_POINTER without out pointer, E_FAIL without a copy.
    STDMETHODIMP GetPreparedObject(BMPObject** object, const char** fileName) override;

private:
    BMPObject* m_copy;
};
// A holder (one reference) on a copy of the object's photo cache, made for one preparation: the
// copy keeps every entry (new references) and starts without the preloaded mark. Null without
// object.
CBMProjectHolder* CreateBMProjectHolder(BMPObject* object);

// The preload's callback: holds its request context (the engine whose first entry names the
// picture object) with one reference. The result comes as the second argument of OnFrameReady.
class CPreloadBMPCB : public IThreadedGetFrameCallback, public CReleasable {
public:
    CPreloadBMPCB(CVideoEngine* context, bool addRef);
    ~CPreloadBMPCB() override;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // E_UNEXPECTED without context, E_POINTER without result, E_INVALIDARG when the context's
    // arrangement is gone; the failure of the result's query; else S_OK (also when no object of
    // the track shows the picture).
    STDMETHODIMP OnFrameReady(IWOXVideoFrame* frame, IUnknown* result, DWORD positionLow,
                              DWORD positionHigh) override;
    LONG References() const { return m_refs.load(); }

private:
    CVideoEngine* m_context;
    std::atomic<LONG> m_refs;
};

// The playback step's read-ahead of pictures: with "Preloading Bitmaps" on (and the recorder not
// playing), for an open arrangement with tracks, each photo object starting within the preload
// time ahead of the position has its picture prepared on the picture worker (unless it is in a
// never-cache or preloaded state, or its request is queued already); photo objects outside
// [start - preload time, end) lose their preloaded mark. 1 when the pass ran, else 0.
int PreloadUpcomingPictures(ProjektInfo* arrangement, int32_t position);
// "BitmapPreloadTime" in milliseconds (default 10000); the shell sets the stored value.
void SetBitmapPreloadTime(int32_t milliseconds);
int32_t GetBitmapPreloadTime();
