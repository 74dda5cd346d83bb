// Frame pools: named allocators that keep given-back frames and hand them out again for the
// next request of the same layout, so a steady render loop allocates no pixel memory. Frames
// leave a pool as handles (CAllocatedVideoFrame) that forward to a CWOXVideoFrame and give it
// back when their last reference goes.
#pragma once

#include "frames/VideoFrame.h"
#include "RuViCore/CoreLists.h"

#include <com/unknown.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

DEFINE_GUID(IID_IWOXVideoAllocator, 0xEAF9B9D2, 0x58AE, 0x42E9, 0xA6, 0x3C, 0x15, 0xA0, 0xD2, 0x50, 0xBF,
            0xC3);

// Request flags of AllocVideoFrame.
#define AVF_BLACK 0x1u         // cleared to black, visible alpha 0
#define AVF_ALPHA 0x2u         // with an alpha bitmap (contents not set)
#define AVF_ALPHA_OPAQUE 0x4u  // with an alpha bitmap filled with 255
#define AVF_REUSABLE 0x8u      // the frame returns to the free list when the handle dies
#define AVF_BITMAP_CACHE 0x10u // a new frame is accounted as "Bitmap Cache" instead of "Video"

struct IWOXVideoAllocator : public IUnknown {
    // S_OK with a new handle; E_INVALIDARG for null pointers or an invalid record; E_FAIL when
    // no frame can be made.
    STDMETHOD(AllocVideoFrame)
    (IWOXVideoFrame** frame, const VideoFrameRequest* format, DWORD requestFlags, const char* sourceFile,
     int sourceLine) PURE;

protected:
    ~IWOXVideoAllocator() = default;
};

class CWOXVideoAllocator : public IWOXVideoAllocator, public CUnknown {
public:
    class CAllocatedVideoFrame;

    explicit CWOXVideoAllocator(const char* name);
    ~CWOXVideoAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP AllocVideoFrame(IWOXVideoFrame** frame, const VideoFrameRequest* format, DWORD requestFlags,
                                 const char* sourceFile, int sourceLine) override;

    // Sums of GetSize over the in-use and the free list (the debug dialog's figures).
    int64_t BytesInUse();
    int64_t BytesFree();
    int32_t FreeCount();
    int32_t InUseCount();
    // The pool's frames for the debug listing, each with one reference for the caller: the
    // frames the handed-out handles hold, or the free ones.
    std::vector<IWOXVideoFrame*> SnapshotFrames(bool inUse);

private:
    // A node of either list: a free frame (one reference owned by the list) with the time it was
    // given back, or a handle handed out with the time of handing out.
    struct Node {
        TListNode link;
        CWOXVideoFrame* frame;
        CAllocatedVideoFrame* handle;
        DWORD time;
    };

    void GiveBack(CAllocatedVideoFrame* handle);
    static void Prepare(CWOXVideoFrame* frame, DWORD requestFlags);
    void DoGarbageCollection();
    int32_t CountReusable();

    TListHeader m_free{};
    int32_t m_freeCount = 0;
    TListHeader m_inUse{};
    int32_t m_inUseCount = 0;
    std::recursive_mutex m_lock;

    friend class CAllocatedVideoFrame;
};

class CWOXVideoAllocator::CAllocatedVideoFrame final : public IWOXVideoFrame,
                                                       public CUnknown,
                                                       public IVideoFrameHolder {
public:
    CAllocatedVideoFrame(CWOXVideoFrame* frame, CWOXVideoAllocator* allocator, bool reusable);
    // Runs at the last Release: gives the frame back to the allocator, or releases it.
    ~CAllocatedVideoFrame() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    STDMETHODIMP_(BITMAPINFOHEADER*) GetBitmapInfo() override;
    STDMETHODIMP_(BYTE*) GetBits() override;
    STDMETHODIMP_(BITMAPINFOHEADER*) GetAlphaBitmapInfo() override;
    STDMETHODIMP_(BYTE*) GetAlphaBits() override;
    STDMETHODIMP_(DWORD) GetSize() override;
    STDMETHODIMP GetFormat(VideoFrameRequest* format) override;
    STDMETHODIMP GetDimensions(SIZE* size) override;
    STDMETHODIMP_(double) GetAspectRatio() override;
    STDMETHODIMP_(LONG) GetBufferWidth() override;
    STDMETHODIMP GetRect(RECT* rect) override;
    STDMETHODIMP_(DWORD) GetFlags() override;
    STDMETHODIMP SetRect(const RECT* rect) override;
    STDMETHODIMP SetFlags(DWORD flags) override;

    IWOXVideoFrame* HeldFrame() const override { return m_frame; }
    bool IsReusable() const { return (m_flags & 0x1u) != 0; }

    // Handles come and go with every frame of a render loop: their memory is kept on a shelf and
    // handed to the next handle instead of going back to the heap.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, const std::nothrow_t&) noexcept;

private:
    CWOXVideoFrame* m_frame;                      // one reference, null once given back
    std::atomic<CWOXVideoAllocator*> m_allocator; // cleared when the allocator dies first
    DWORD m_flags;                                // 0x1 reusable

    friend class CWOXVideoAllocator;
};

// A new allocator with one reference, registered under the name ("Default" at the head).
HRESULT CreateVideoAllocator(IWOXVideoAllocator** allocator, const char* name);
// The program-wide allocator "Default", made on first use, with one more reference.
HRESULT GetGlobalVideoAllocator(IWOXVideoAllocator** allocator);
// Drops the kept reference of "Default" (program exit; tests).
void ReleaseGlobalVideoAllocator();

// Bytes of all pool frames alive, and of those handed out.
int64_t GetVideoAllocatorTotalBytes();
int64_t GetVideoAllocatorAllocatedBytes();
// Both, in the form the memory statistics take as their video-frame source
// (TMemoryStatisticsSources::videoFrameCounts, registered at start).
void GetVideoAllocatorCounts(int64_t* total, int64_t* allocated);

// The registry in order: calls visit(allocator, name) for each while holding the registry lock.
template <typename Visit> void ForEachVideoAllocator(Visit visit);
void ForEachVideoAllocatorRaw(void (*visit)(CWOXVideoAllocator* allocator, const char* name, void* context),
                              void* context);
template <typename Visit> void ForEachVideoAllocator(Visit visit) {
    ForEachVideoAllocatorRaw([](CWOXVideoAllocator* allocator, const char* name,
                                void* context) { (*static_cast<Visit*>(context))(allocator, name); },
                             &visit);
}
