// Frame pools: the free and in-use lists of an allocator, its handles, the registry of named
// allocators and the global allocator "Default".
#include "video/VideoFrameAllocator.h"

#include "frames/bm_lpbi.h"
#include "video/Video1.h"
#include "core/Logger.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

const char kUnit[] = "VideoFrameAllocator.cpp";
// Counts free frames and frames under reusable handles together, per allocator, not across the
// program.
constexpr int32_t kReusableLimit = 5;
constexpr TMemoryType kVideoMemory = 18;
constexpr TMemoryType kBitmapCacheMemory = 17;

// Shared by every allocator and changed from render threads and the GUI thread at once.
std::atomic<int64_t> g_totalBytes{0};
// The part of the total that handles hold. A new frame of 1000 bytes adds 1000 to both counters;
// given back to a free list it leaves this one, and it leaves the total when its last reference
// goes.
std::atomic<int64_t> g_allocatedBytes{0};

// Guards the link between handles and their allocator: a dying allocator clears its handles'
// pointers while holding it, and a dying handle gives its frame back while holding it, so a
// handle never reaches an allocator that is being destroyed.
std::mutex& LinkLock() {
    static std::mutex lock;
    return lock;
}

struct RegistryNode {
    // Must stay the first member: the list walks cast a TListNode pointer straight back to the
    // node that contains it.
    TListNode link;
    CWOXVideoAllocator* allocator;
    std::string name;
};

struct Registry {
    std::mutex lock;
    TListHeader list{};
    int32_t count = 0;
    Registry() { ListInit(&list, &count); }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Enters an allocator under its name, a null name as an empty one. If the node cannot be
// allocated, the allocator still works but ForEachVideoAllocatorRaw does not visit it, and
// Unregister later finds nothing to remove.
void Register(CWOXVideoAllocator* allocator, const char* name) {
    auto* node = new (std::nothrow) RegistryNode{{}, allocator, name ? name : ""};
    if (!node)
        return;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The name is compared without regard to case. Such an allocator goes to the head, so it is
    // visited before those entered at the tail.
    if (_stricmp(node->name.c_str(), "Default") == 0)
        ListAddHead(&r.list, &node->link, &r.count, -2);
    else
        ListAddTail(&r.list, &node->link, &r.count, -2);
}

void Unregister(CWOXVideoAllocator* allocator) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (TListNode* n = ListFirst(&r.list); n; n = ListNext(n)) {
        auto* node = reinterpret_cast<RegistryNode*>(n);
        if (node->allocator == allocator) {
            ListRemove(n, &r.count, -2);
            delete node;
            // Leaves at once, since the loop step would read the link of the node just deleted.
            return;
        }
    }
}

std::once_flag g_setupOnce;
std::mutex g_globalLock;
// Holds one reference of its own, guarded by g_globalLock, so the pool outlives callers that come
// and go.
IWOXVideoAllocator* g_global = nullptr;

// Releases a frame the pool holds; when that was its last reference its bytes leave the total
// (and, for a frame that was handed out, the allocated bytes too).
void ReleasePoolFrame(IWOXVideoFrame* frame, bool handedOut) {
    // The size is read first because the frame may be gone after Release.
    const int64_t size = frame->GetSize();
    if (frame->Release() == 0) {
        g_totalBytes.fetch_sub(size);
        if (handedOut)
            g_allocatedBytes.fetch_sub(size);
    }
}

// The shelf of handle memory: blocks of given-up handles, at most kShelfLimit of them, freed at
// exit. Its lock and list need no destruction, so handles that die later still find them.
constexpr int32_t kShelfLimit = 64;
// Laid over the first bytes of a dead handle's memory, so the shelf needs no storage of its own.
struct ShelfBlock {
    ShelfBlock* next;
};
std::mutex g_shelfLock;
ShelfBlock* g_shelf = nullptr;
int32_t g_shelfCount = 0;
bool g_shelfClosed = false;

struct ShelfCloser {
    ~ShelfCloser() {
        std::lock_guard<std::mutex> guard(g_shelfLock);
        // From here on PutHandleMemory frees directly, so no block lands on a list that nobody
        // empties again.
        g_shelfClosed = true;
        while (ShelfBlock* block = g_shelf) {
            g_shelf = block->next;
            ::operator delete(block);
        }
        g_shelfCount = 0;
    }
} g_shelfCloser;

void* TakeHandleMemory(size_t size) {
    // Shelf blocks are reused for exactly this size; a request for another size, as a derived
    // class would make, goes to the heap.
    if (size == sizeof(CWOXVideoAllocator::CAllocatedVideoFrame)) {
        std::lock_guard<std::mutex> guard(g_shelfLock);
        if (ShelfBlock* block = g_shelf) {
            g_shelf = block->next;
            --g_shelfCount;
            return block;
        }
    }
    return ::operator new(size, std::nothrow);
}

// Shelves the block while there is room, otherwise frees it after the lock is dropped. With an
// empty shelf, 100 handles given up in a row leave 64 blocks shelved and 36 freed.
void PutHandleMemory(void* memory) {
    if (!memory)
        return;
    {
        std::lock_guard<std::mutex> guard(g_shelfLock);
        if (!g_shelfClosed && g_shelfCount < kShelfLimit) {
            auto* block = static_cast<ShelfBlock*>(memory);
            block->next = g_shelf;
            g_shelf = block;
            ++g_shelfCount;
            return;
        }
    }
    ::operator delete(memory);
}

} // namespace

// ---- handles ------------------------------------------------------------------------------------

void* CWOXVideoAllocator::CAllocatedVideoFrame::operator new(size_t size) {
    if (void* memory = TakeHandleMemory(size))
        return memory;
    // The plain form of new must not return null, so a failed request becomes the standard
    // exception here; the nothrow form below hands the null on.
    throw std::bad_alloc();
}

void* CWOXVideoAllocator::CAllocatedVideoFrame::operator new(size_t size, const std::nothrow_t&) noexcept {
    return TakeHandleMemory(size);
}

void CWOXVideoAllocator::CAllocatedVideoFrame::operator delete(void* memory) noexcept {
    PutHandleMemory(memory);
}

// The language calls this form only when a constructor throws inside a nothrow new.
void CWOXVideoAllocator::CAllocatedVideoFrame::operator delete(void* memory, const std::nothrow_t&) noexcept {
    PutHandleMemory(memory);
}

// Takes the frame without AddRef: the reference held by the free list or by the code that made the
// frame passes to the handle. The handle's own count starts at zero, so the creator must AddRef
// it.
CWOXVideoAllocator::CAllocatedVideoFrame::CAllocatedVideoFrame(CWOXVideoFrame* frame,
                                                               CWOXVideoAllocator* allocator, bool reusable)
    : CUnknown("CAllocatedVideoFrame", nullptr), m_frame(frame), m_allocator(allocator),
      m_flags(reusable ? 0x1u : 0u) {}

CWOXVideoAllocator::CAllocatedVideoFrame::~CAllocatedVideoFrame() {
    {
        // Held only while the pool is told. The frame itself is released below, outside both
        // locks.
        std::lock_guard<std::mutex> guard(LinkLock());
        // Null once the allocator has been destroyed; GiveBack is then skipped and the frame ends
        // with the handle. Otherwise GiveBack decides: it clears m_frame if it takes the frame
        // over and leaves it set if the release below is to happen.
        if (CWOXVideoAllocator* allocator = m_allocator.load())
            allocator->GiveBack(this);
    }
    if (m_frame) {
        // Not reusable, or the allocator is gone: the frame leaves the pool with the handle.
        const int64_t size = m_frame->GetSize();
        // A result other than 0 means someone else still holds the frame, for instance a caller of
        // SnapshotFrames.
        const ULONG left = m_frame->Release();
        if (left == 0) {
            g_totalBytes.fetch_sub(size);
            g_allocatedBytes.fetch_sub(size);
        } else {
            TraceLog("%s(%ld) AllocVideoFrame ERR:  released  video frame 0x%08lX(%8ld) - total = %8ld, "
                     "allocated = %8ld\n",
                     kUnit, __LINE__, static_cast<DWORD>(reinterpret_cast<uintptr_t>(m_frame)),
                     static_cast<LONG>(size), static_cast<LONG>(g_totalBytes.load()),
                     static_cast<LONG>(g_allocatedBytes.load()));
        }
        m_frame = nullptr;
    }
}

STDMETHODIMP CWOXVideoAllocator::CAllocatedVideoFrame::NonDelegatingQueryInterface(REFIID riid,
                                                                                   void** object) {
    if (!object)
        return E_POINTER;
    // The handle answers with itself, not with the wrapped frame. References taken this way count
    // on the handle, so the frame cannot return to the pool while one is still held.
    if (IsEqualIID(riid, IID_IWOXVideoFrame)) {
        *object = static_cast<IWOXVideoFrame*>(this);
        AddRef();
        return S_OK;
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// This and the methods below pass the call to the wrapped frame. Without one, pointers come back
// null and sizes and flags 0, while GetFormat and the setters fail with E_POINTER.
STDMETHODIMP_(BITMAPINFOHEADER*) CWOXVideoAllocator::CAllocatedVideoFrame::GetBitmapInfo() {
    return m_frame ? m_frame->GetBitmapInfo() : nullptr;
}
STDMETHODIMP_(BYTE*) CWOXVideoAllocator::CAllocatedVideoFrame::GetBits() {
    return m_frame ? m_frame->GetBits() : nullptr;
}
STDMETHODIMP_(BITMAPINFOHEADER*) CWOXVideoAllocator::CAllocatedVideoFrame::GetAlphaBitmapInfo() {
    return m_frame ? m_frame->GetAlphaBitmapInfo() : nullptr;
}
STDMETHODIMP_(BYTE*) CWOXVideoAllocator::CAllocatedVideoFrame::GetAlphaBits() {
    return m_frame ? m_frame->GetAlphaBits() : nullptr;
}
STDMETHODIMP_(DWORD) CWOXVideoAllocator::CAllocatedVideoFrame::GetSize() {
    return m_frame ? m_frame->GetSize() : 0;
}
STDMETHODIMP CWOXVideoAllocator::CAllocatedVideoFrame::GetFormat(VideoFrameRequest* format) {
    return m_frame ? m_frame->GetFormat(format) : E_POINTER;
}
STDMETHODIMP CWOXVideoAllocator::CAllocatedVideoFrame::GetDimensions(SIZE* size) {
    // Without a frame this succeeds with an empty size, as GetRect does with an empty rectangle;
    // only a null argument is then an error.
    if (m_frame)
        return m_frame->GetDimensions(size);
    if (!size)
        return E_INVALIDARG;
    *size = SIZE{0, 0};
    return S_OK;
}
STDMETHODIMP_(double) CWOXVideoAllocator::CAllocatedVideoFrame::GetAspectRatio() {
    // The value without a frame is negative, so it cannot be mistaken for a real ratio.
    return m_frame ? m_frame->GetAspectRatio() : -1.0;
}
STDMETHODIMP_(LONG) CWOXVideoAllocator::CAllocatedVideoFrame::GetBufferWidth() {
    return m_frame ? m_frame->GetBufferWidth() : 0;
}
STDMETHODIMP CWOXVideoAllocator::CAllocatedVideoFrame::GetRect(RECT* rect) {
    if (m_frame)
        return m_frame->GetRect(rect);
    if (!rect)
        return E_INVALIDARG;
    *rect = RECT{0, 0, 0, 0};
    return S_OK;
}
STDMETHODIMP_(DWORD) CWOXVideoAllocator::CAllocatedVideoFrame::GetFlags() {
    return m_frame ? m_frame->GetFlags() : 0;
}
STDMETHODIMP CWOXVideoAllocator::CAllocatedVideoFrame::SetRect(const RECT* rect) {
    return m_frame ? m_frame->SetRect(rect) : E_POINTER;
}
STDMETHODIMP CWOXVideoAllocator::CAllocatedVideoFrame::SetFlags(DWORD flags) {
    return m_frame ? m_frame->SetFlags(flags) : E_POINTER;
}

// ---- the allocator ------------------------------------------------------------------------------

CWOXVideoAllocator::CWOXVideoAllocator(const char* name) : CUnknown("CWOXVideoAllocator", nullptr) {
    ListInit(&m_free, &m_freeCount);
    ListInit(&m_inUse, &m_inUseCount);
    // Comes last: once registered, the pool can be reached from other threads through
    // ForEachVideoAllocatorRaw, and its lists must be ready by then.
    Register(this, name);
}

CWOXVideoAllocator::~CWOXVideoAllocator() {
    // Comes first, so that no registry walk can find a pool that is being emptied. It waits for a
    // walk in progress to end.
    Unregister(this);
    // The same order as in a dying handle, which takes LinkLock and then m_lock in GiveBack.
    // Reversing it in one place could deadlock the two.
    std::lock_guard<std::mutex> link(LinkLock());
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    while (TListNode* n = ListRemHead(&m_inUse, &m_inUseCount, -2)) {
        auto* node = reinterpret_cast<Node*>(n);
        // Frames that are handed out survive the pool. The handle keeps its frame, no longer calls
        // back here, and releases it and its bytes when it dies.
        node->handle->m_allocator.store(nullptr);
        delete node;
    }
    while (TListNode* n = ListRemHead(&m_free, &m_freeCount, -2)) {
        auto* node = reinterpret_cast<Node*>(n);
        ReleasePoolFrame(node->frame, false);
        delete node;
    }
}

STDMETHODIMP CWOXVideoAllocator::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IWOXVideoAllocator)) {
        *object = static_cast<IWOXVideoAllocator*>(this);
        AddRef();
        return S_OK;
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// Gives a frame the requested start content. The hidden mark of the alpha is changed on the way,
// so its first state is saved and put back at the end. With neither flag set the pixels stay as
// they are, which for a reused frame means the previous user's picture.
void CWOXVideoAllocator::Prepare(CWOXVideoFrame* frame, DWORD requestFlags) {
    if (!(requestFlags & (AVF_BLACK | AVF_ALPHA_OPAQUE)))
        return;
    const bool hidden = (frame->GetFlags() & VFF_ALPHA_HIDDEN) != 0;
    if (requestFlags & AVF_BLACK) {
        // An opaque alpha is filled below: hidden, SetBlack leaves it alone.
        if (requestFlags & AVF_ALPHA_OPAQUE)
            SetVideoFrameAlphaHidden(frame, true);
        SetBlack(frame);
    }
    if (requestFlags & AVF_ALPHA_OPAQUE) {
        // Undoes the hiding from the black step before the alpha is looked up and filled with 255.
        SetVideoFrameAlphaHidden(frame, false);
        if (BITMAPINFOHEADER* alpha = frame->GetAlphaBitmapInfo())
            FillBitmapBytes(alpha, frame->GetAlphaBits(), 255, nullptr);
    }
    SetVideoFrameAlphaHidden(frame, hidden);
}

// Hands out a frame inside a new handle that carries one reference for the caller. A matching free
// frame is reused first; otherwise one is created. Bad arguments give E_INVALIDARG, failed
// allocations E_FAIL, and *frame is null on each failure except a null frame argument.
STDMETHODIMP CWOXVideoAllocator::AllocVideoFrame(IWOXVideoFrame** frame, const VideoFrameRequest* format,
                                                 DWORD requestFlags, const char* sourceFile, int sourceLine) {
    if (!frame)
        return E_INVALIDARG;
    *frame = nullptr;
    if (!format || !IsVideoFrameRequestValid(format))
        return E_INVALIDARG;
    VideoFrameRequest request = *format;
    // The pool hands out frames to be written, so these marks of the caller's format must not
    // reach the new frame.
    request.flags &= ~(VFF_READONLY | VFF_BORROWED);
    const bool wantAlpha = (requestFlags & (AVF_ALPHA | AVF_ALPHA_OPAQUE)) != 0;
    const bool reusable = (requestFlags & AVF_REUSABLE) != 0;
    if (!wantAlpha)
        request.flags &= ~VFF_ALPHA_HIDDEN;

    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Node* found = nullptr;
    for (TListNode* n = ListFirst(&m_free); n; n = ListNext(n)) {
        auto* node = reinterpret_cast<Node*>(n);
        VideoFrameRequest current;
        node->frame->GetFormat(&current);
        // The alpha must match in both directions: a frame that has one is not given to a request
        // without it.
        if (IsSameFrameLayout(&current, &request) && node->frame->HasAlphaBitmap() == wantAlpha) {
            found = node;
            break;
        }
    }
    if (found) {
        // Made before any list is touched, so on failure the frame simply stays on the free list.
        auto* handle = new (std::nothrow) CAllocatedVideoFrame(found->frame, this, reusable);
        if (!handle)
            return E_FAIL;
        CWOXVideoFrame* reused = found->frame;
        // The match covered layout and alpha only, so the frame now takes over the whole request.
        SetVideoFrameRequest(reused, &request);
        if (wantAlpha)
            reused->SetFlags(reused->GetFlags() & ~VFF_ALPHA_HIDDEN);
        // The same node moves from the free list to the in-use list, and its frame pointer moves
        // to the handle. A node has either a frame or a handle, never both.
        ListRemove(&found->link, &m_freeCount, -2);
        found->frame = nullptr;
        found->handle = handle;
        found->time = timeGetTime();
        ListAddTail(&m_inUse, &found->link, &m_inUseCount, -2);
        handle->AddRef();
        Prepare(reused, requestFlags);
        g_allocatedBytes.fetch_add(reused->GetSize());
        *frame = handle;
    } else {
        const TMemoryType type = (requestFlags & AVF_BITMAP_CACHE) ? kBitmapCacheMemory : kVideoMemory;
        IWOXVideoFrame* made =
            CreateVideoFrameForFormat(&request, requestFlags, type, sourceFile, sourceLine);
        auto* standard = made ? dynamic_cast<CWOXVideoFrame*>(made) : nullptr;
        // Each step runs only if the one before succeeded, so a null handle covers every failure.
        // Deleting a null node is harmless, and made still owns the frame's only reference to
        // release.
        auto* node = standard ? new (std::nothrow) Node{{}, nullptr, nullptr, 0} : nullptr;
        auto* handle = node ? new (std::nothrow) CAllocatedVideoFrame(standard, this, reusable) : nullptr;
        if (!handle) {
            delete node;
            if (made)
                made->Release();
            return E_FAIL;
        }
        node->handle = handle;
        node->time = timeGetTime();
        ListAddTail(&m_inUse, &node->link, &m_inUseCount, -2);
        handle->AddRef();
        Prepare(standard, requestFlags);
        const int64_t size = standard->GetSize();
        g_totalBytes.fetch_add(size);
        g_allocatedBytes.fetch_add(size);
        *frame = handle;
    }
    // Runs with m_lock already held, which is why that lock is recursive. GiveBack does not trim,
    // so surplus free frames stay until a collection runs.
    DoGarbageCollection();
    return S_OK;
}

// Called by a dying handle that holds LinkLock. Takes the node off the in-use list, then either
// moves the frame to the free list or leaves it to the handle's destructor.
void CWOXVideoAllocator::GiveBack(CAllocatedVideoFrame* handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Node* node = nullptr;
    for (TListNode* n = ListFirst(&m_inUse); n; n = ListNext(n)) {
        if (reinterpret_cast<Node*>(n)->handle == handle) {
            node = reinterpret_cast<Node*>(n);
            break;
        }
    }
    if (!node)
        return;
    ListRemove(&node->link, &m_inUseCount, -2);
    // m_frame stays set here, which tells the destructor to release the frame and take its bytes
    // off both counters. This also applies to a frame that once came from the free list.
    if (!handle->IsReusable() || !handle->m_frame) {
        delete node;
        return;
    }
    CWOXVideoFrame* frame = handle->m_frame;
    // Ownership passes to the pool. Were the pointer left set, the destructor would release a
    // frame that the free list still holds.
    handle->m_frame = nullptr;
    // Only the allocated bytes shrink; the frame still exists, so the total stays.
    g_allocatedBytes.fetch_sub(frame->GetSize());
    SetVideoFrameAlphaHidden(frame, false);
    // A frame made for AVF_BITMAP_CACHE was created with the other memory type; on the free list
    // all are marked alike.
    SetVideoFrameMemoryType(frame, kVideoMemory);
    node->frame = frame;
    node->handle = nullptr;
    // Restarts the clock: DoGarbageCollection measures how long a frame has lain unused, not how
    // long it was handed out.
    node->time = timeGetTime();
    ListAddTail(&m_free, &node->link, &m_freeCount, -2);
}

// Takes no lock itself, so the caller must hold m_lock. Every free frame counts, since only
// reusable handles give frames back.
int32_t CWOXVideoAllocator::CountReusable() {
    int32_t count = m_freeCount;
    for (TListNode* n = ListFirst(&m_inUse); n; n = ListNext(n))
        if (reinterpret_cast<Node*>(n)->handle->IsReusable())
            ++count;
    return count;
}

// Drops the longest unused free frames until at most five reusable ones remain. With 3 free and 4
// handed out the count is 7, so two free frames go. With 2 free and 6 handed out both go, 6 remain
// and the warning is traced, because frames in use cannot be taken away.
void CWOXVideoAllocator::DoGarbageCollection() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_freeCount == 0)
        return;
    int32_t count = CountReusable();
    while (count > kReusableLimit && m_freeCount > 0) {
        const DWORD now = timeGetTime();
        Node* oldest = nullptr;
        DWORD oldestAge = 0;
        for (TListNode* n = ListFirst(&m_free); n; n = ListNext(n)) {
            auto* node = reinterpret_cast<Node*>(n);
            // Unsigned subtraction stays right when timeGetTime wraps: from 0xFFFFFFF0 to 0x10 the
            // age is 32.
            const DWORD age = now - node->time;
            // Accepts the first node even at age 0, so oldest is set whenever the list has a node.
            // On equal ages the one nearer the head, given back earlier, is chosen.
            if (!oldest || age > oldestAge) {
                oldest = node;
                oldestAge = age;
            }
        }
        ListRemove(&oldest->link, &m_freeCount, -2);
        ReleasePoolFrame(oldest->frame, false);
        delete oldest;
        count = CountReusable();
    }
    if (count > kReusableLimit)
        TraceLog(
            "%s(%ld) CWOXVideoAllocator::DoGarbageCollection WARNING: could not limit number of reuseable "
            "frames to %ld. %ld reusable frame allocated\n",
            kUnit, __LINE__, static_cast<LONG>(kReusableLimit), static_cast<LONG>(count));
    TraceLog("%s(%ld) CWOXVideoAllocator::DoGarbageCollection INFO: %ld reusable frame allocated\n", kUnit,
             __LINE__, static_cast<LONG>(count));
}

// Sums this allocator only, reusable or not, whereas the global counters cover all allocators.
int64_t CWOXVideoAllocator::BytesInUse() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int64_t bytes = 0;
    for (TListNode* n = ListFirst(&m_inUse); n; n = ListNext(n))
        bytes += reinterpret_cast<Node*>(n)->handle->GetSize();
    return bytes;
}

// Returns the frames themselves, not their handles, with one reference each that the caller must
// release. Holding one does not keep the handle alive, so the frame may meanwhile return to the
// pool and be handed out again.
std::vector<IWOXVideoFrame*> CWOXVideoAllocator::SnapshotFrames(bool inUse) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<IWOXVideoFrame*> frames;
    // A handle's frame stays with it until GiveBack takes it under this lock, so the reference
    // taken here never meets a frame on its way out.
    for (TListNode* n = ListFirst(inUse ? &m_inUse : &m_free); n; n = ListNext(n)) {
        Node* node = reinterpret_cast<Node*>(n);
        CWOXVideoFrame* frame = inUse ? (node->handle ? node->handle->m_frame : nullptr) : node->frame;
        if (!frame)
            continue;
        frame->AddRef();
        frames.push_back(frame);
    }
    return frames;
}

int64_t CWOXVideoAllocator::BytesFree() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int64_t bytes = 0;
    for (TListNode* n = ListFirst(&m_free); n; n = ListNext(n))
        bytes += reinterpret_cast<Node*>(n)->frame->GetSize();
    return bytes;
}

int32_t CWOXVideoAllocator::FreeCount() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_freeCount;
}

int32_t CWOXVideoAllocator::InUseCount() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_inUseCount;
}

// ---- creation, the registry and the global allocator ----------------------------------------------

HRESULT CreateVideoAllocator(IWOXVideoAllocator** allocator, const char* name) {
    if (!allocator)
        return E_INVALIDARG;
    *allocator = nullptr;
    // Every pool makes frames for records: the rules the frames need come with the first pool.
    RegisterVideoFrameRequestServices();
    auto* made = new (std::nothrow) CWOXVideoAllocator(name);
    if (!made)
        return E_OUTOFMEMORY;
    // The count of a new object starts at zero; this is the caller's reference.
    made->AddRef();
    *allocator = made;
    return S_OK;
}

HRESULT GetGlobalVideoAllocator(IWOXVideoAllocator** allocator) {
    if (!allocator)
        return E_INVALIDARG;
    *allocator = nullptr;
    std::call_once(g_setupOnce, [] {
        // The lock and the registry exist before the exit hook, so they outlive it.
        (void)LinkLock();
        (void)TheRegistry();
        std::atexit(ReleaseGlobalVideoAllocator);
    });
    std::lock_guard<std::mutex> guard(g_globalLock);
    // Also true after ReleaseGlobalVideoAllocator: a later call makes a fresh pool, while the
    // setup above is not repeated.
    if (!g_global && FAILED(CreateVideoAllocator(&g_global, "Default")))
        return E_FAIL;
    // One reference for the caller, on top of the one g_global keeps.
    g_global->AddRef();
    *allocator = g_global;
    return S_OK;
}

void ReleaseGlobalVideoAllocator() {
    IWOXVideoAllocator* global = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_globalLock);
        // Only the pointer is taken under the lock. Release follows outside it, since it may run
        // the destructor, which takes the registry, link and pool locks. A second call finds null
        // and does nothing, and the pool lives on while others hold it.
        global = g_global;
        g_global = nullptr;
    }
    if (global)
        global->Release();
}

int64_t GetVideoAllocatorTotalBytes() {
    return g_totalBytes.load();
}

int64_t GetVideoAllocatorAllocatedBytes() {
    return g_allocatedBytes.load();
}

// Either pointer may be null. The two values are read one after the other, so with other threads
// at work they need not belong to the same moment.
void GetVideoAllocatorCounts(int64_t* total, int64_t* allocated) {
    if (total)
        *total = g_totalBytes.load();
    if (allocated)
        *allocated = g_allocatedBytes.load();
}

void ForEachVideoAllocatorRaw(void (*visit)(CWOXVideoAllocator* allocator, const char* name, void* context),
                              void* context) {
    if (!visit)
        return;
    Registry& r = TheRegistry();
    // Held for the whole walk, so a dying allocator waits in Unregister and the pointer stays
    // usable during the visit.
    std::lock_guard<std::mutex> guard(r.lock);
    for (TListNode* n = ListFirst(&r.list); n; n = ListNext(n)) {
        auto* node = reinterpret_cast<RegistryNode*>(n);
        // The callback must not create or destroy an allocator, as both take this non-recursive
        // lock again. It should not keep the pointer or the name, since no reference is taken for
        // it.
        visit(node->allocator, node->name.c_str(), context);
    }
}
