// The photo bitmap cache: entries, supersession, invalidation, preload adoption and the budget.
#include "frames/PhotoCache.h"

#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// InsertNew tags each frame with this type, and the budget is measured against the bytes counted
// under it.
constexpr TMemoryType kType = PICTURE_MEMORY_TYPE;

// Guards the set of live objects. The budget walk takes g_enforceLock, then this lock, then an
// object's m_lock; code that takes more than one of them has to keep that order or risk a
// deadlock.
std::mutex g_objectsLock;
std::set<BMPObject*>& LiveObjects() {
    static std::set<BMPObject*> objects;
    return objects;
}

std::atomic<int64_t> g_budget{0};
std::atomic<bool> g_budgetSet{false};
std::atomic<void (*)(bool)> g_budgetListener{nullptr};
std::mutex g_enforceLock;

// A twelfth of the physical memory, but at least 40 MiB: 240 MiB would give 20 and is raised to
// 40. A failed query counts as 0 and also ends at 40 MiB.
int64_t DefaultBudget() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    int64_t physical = 0;
    if (GlobalMemoryStatusEx(&status))
        physical = int64_t(status.ullTotalPhys);
    return std::max<int64_t>(int64_t(40) << 20, physical / 12);
}

DWORD FrameBytes(IWOXVideoFrame* frame) {
    return frame ? frame->GetSize() : 0;
}

} // namespace

// The furthest stage present wins, so a mask with both the source and the FX bit is level 5.
// StoreEntry compares these levels to decide whether a new frame replaces an old one.
int StageLevel(DWORD mask) {
    if (mask & BMPCACHE_FX)
        return 5;
    if (mask & BMPCACHE_GEOMETRY)
        return 4;
    if (mask & BMPCACHE_FIT)
        return 3;
    if (mask & BMPCACHE_PREFX)
        return 2;
    if (mask & (BMPCACHE_SOURCE | BMPCACHE_THUMB))
        return 1;
    return 0;
}

// Unknown kinds give 0, which DropByMask would read as everything; Invalidate therefore tests the
// result before passing it on.
DWORD InvalidationMask(int32_t kind) {
    switch (kind) {
    case 1: return ~0u;
    case 2: return BMPCACHE_PREFX;
    case 3:
    case 4: return BMPCACHE_FIT | BMPCACHE_GEOMETRY;
    case 5: return BMPCACHE_FX;
    default: return 0;
    }
}

void BMPCacheEntry::Release() {
    // The list holds one reference and each running walk another. Whoever drops the last one
    // releases the frame and deletes the entry, so an entry can be unlinked while another thread
    // still reads it.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (frame)
            frame->Release();
        delete this;
    }
}

// ---- BMPObject ----------------------------------------------------------------------------------

BMPObject::BMPObject(const char* path, DWORD flags) : m_fileName(path ? path : "") {
    // The flags are set before the object is registered, so a budget walk on another thread cannot
    // meet it without them.
    m_flags.store(flags | (m_fileName.empty() ? BMPOBJ_GENERATED : 0));
    std::lock_guard<std::mutex> lock(g_objectsLock);
    LiveObjects().insert(this);
}

BMPObject::~BMPObject() {
    {
        // Unregistering comes first: a budget pass holds this lock throughout, so once the object
        // is out of the set no pass can be using it while its entries are cleared.
        std::lock_guard<std::mutex> lock(g_objectsLock);
        LiveObjects().erase(this);
    }
    Clear();
}

SIZE BMPObject::SourceSize() const {
    // Width and height share one atomic value, so a reader cannot see the width of one picture
    // with the height of another.
    const uint64_t packed = m_sourceSize.load(std::memory_order_acquire);
    return SIZE{LONG(int32_t(uint32_t(packed >> 32))), LONG(int32_t(uint32_t(packed)))};
}

void BMPObject::SetSourceSize(LONG width, LONG height) {
    // The height goes through uint32_t so that a negative one does not spread its sign bits over
    // the width in the upper half.
    m_sourceSize.store((uint64_t(uint32_t(width)) << 32) | uint32_t(height), std::memory_order_release);
}

// Returns n entries, each with a reference added under the lock, so they stay valid after it is
// dropped; the caller must release every one. With 20 entries and a capacity of 16, the vector is
// sized to 20 and local stays unused.
int32_t BMPObject::Snapshot(BMPCacheEntry** local, int32_t capacity, std::vector<BMPCacheEntry*>& more) {
    std::lock_guard<std::mutex> lock(m_lock);
    BMPCacheEntry** out = local;
    if (m_count > capacity) {
        more.resize(size_t(m_count));
        out = more.data();
    }
    int32_t n = 0;
    for (BMPCacheEntry* e = m_head; e && n < std::max(m_count, capacity); e = e->next) {
        e->AddRef();
        out[n++] = e;
    }
    return n;
}

int32_t BMPObject::EntryCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_count;
}

// The caller holds m_lock. A frame of equal size goes behind those already there: 500 put into
// 900, 500, 100 lands before 100. The searches that stop at the first match rely on this order to
// return the largest frame.
bool BMPObject::InsertLocked(BMPCacheEntry* entry) {
    // Largest frame first: before the first entry whose frame occupies fewer bytes.
    const DWORD bytes = FrameBytes(entry->frame);
    BMPCacheEntry* at = m_head;
    while (at && FrameBytes(at->frame) >= bytes)
        at = at->next;
    entry->next = at;
    // Without a smaller entry the new one goes to the end, behind m_tail. In an empty list that is
    // null too, and the entry becomes both head and tail.
    entry->prev = at ? at->prev : m_tail;
    if (entry->prev)
        entry->prev->next = entry;
    else
        m_head = entry;
    if (at)
        at->prev = entry;
    else
        m_tail = entry;
    entry->linked = true;
    ++m_count;
    return true;
}

// The caller holds m_lock. The linked flag makes a second call harmless, so m_count is not lowered
// twice. The list's reference is left for the caller to release, outside the lock.
void BMPObject::UnlinkLocked(BMPCacheEntry* entry) {
    if (!entry->linked)
        return;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        m_head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        m_tail = entry->prev;
    entry->prev = entry->next = nullptr;
    entry->linked = false;
    --m_count;
}

// Stores without asking whether the object may cache; AddEntry and StoreEntry make that check. The
// entry takes its own reference on the frame and is filled completely before the lock is taken, so
// other threads never see it half made.
bool BMPObject::InsertNew(IWOXVideoFrame* frame, DWORD mask, const BMPEntryParams& params) {
    if (!frame)
        return false;
    auto* entry = new BMPCacheEntry;
    frame->AddRef();
    entry->frame = frame;
    SetVideoFrameMemoryType(frame, kType);
    entry->mask = mask;
    entry->width = params.width;
    entry->height = params.height;
    entry->aspect = params.aspect;
    entry->formatId = params.formatId;
    entry->effectState = params.effectState;
    entry->timeStamp = timeGetTime();
    std::lock_guard<std::mutex> lock(m_lock);
    return InsertLocked(entry);
}

bool BMPObject::AddEntry(IWOXVideoFrame* frame, DWORD mask, const BMPEntryParams& params) {
    if (IsNeverCache())
        return false;
    return InsertNew(frame, mask, params);
}

// Unlike AddEntry, this first removes the entries that the new frame makes obsolete. Entries whose
// active bit differs from the new mask are kept, and an entry with the very same mask is replaced
// with a warning.
bool BMPObject::StoreEntry(IWOXVideoFrame* frame, DWORD mask, const BMPEntryParams& params,
                           const char* sourceFile, int sourceLine) {
    if (IsNeverCache() || !frame)
        return false;
    const int level = Level();
    bool any802 = false, any400 = false;
    // Gathered in a walk of its own before anything is dropped, so the decisions below do not
    // depend on the order of the list.
    ForEachEntry([&](BMPCacheEntry* e) {
        any802 |= (e->mask & 0x802u) != 0;
        any400 |= (e->mask & BMPCACHE_RENDER) != 0;
        return true;
    });
    const int L = StageLevel(mask);
    ForEachEntry([&](BMPCacheEntry* e) {
        const DWORD old = e->mask;
        const int M = StageLevel(old);
        bool drop = false;
        if ((old ^ mask) & BMPCACHE_ACTIVE) {
            drop = false;
        } else if (old == mask) {
            TraceLog("%s(%ld) WARNING bitmap cache recalculated a frame it has already cached!\n",
                     sourceFile ? sourceFile : "", int32_t(sourceLine));
            drop = true;
        } else if (old & (BMPCACHE_THUMB | BMPCACHE_PREVIEW)) {
            // A thumbnail or preview gives way only to a frame of its own sort that is at the same
            // stage or further.
            drop = ((old & mask & BMPCACHE_THUMB) && M <= L) || ((old & mask & BMPCACHE_PREVIEW) && M <= L);
        } else if (!(old & BMPCACHE_SOURCE)) {
            drop = false;
        } else if (old == BMPCACHE_SOURCE && (mask & BMPCACHE_SOURCE) && L == 2) {
            // The plain source goes once a source frame at stage 2 arrives.
            drop = true;
        } else if (!(old & (BMPCACHE_RENDER | BMPCACHE_PREVIEW))) {
            if (level >= 4)
                drop = ((mask & BMPCACHE_RENDER) && any802) || ((mask & BMPCACHE_PREVIEW) && any400);
        } else {
            // Render entries follow the stage rule: one at stage 3 goes when a render frame at
            // stage 5 arrives, while one at stage 5 stays when stage 3 arrives.
            drop = (old & mask & BMPCACHE_RENDER) && M <= L;
        }
        if (drop)
            RemoveEntry(e);
        return true;
    });
    return InsertNew(frame, mask, params);
}

void BMPObject::RemoveEntry(BMPCacheEntry* entry) {
    if (!entry)
        return;
    bool wasLinked;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Read under the lock, so of two threads removing the same entry only one releases the
        // list's reference. The caller needs a reference of its own, as the walks have, because
        // the entry may already be unlinked.
        wasLinked = entry->linked;
        UnlinkLocked(entry);
    }
    if (wasLinked)
        entry->Release();
}

void BMPObject::RemoveEntriesWithFrame(IWOXVideoFrame* frame) {
    ForEachEntry([&](BMPCacheEntry* e) {
        if (e->frame == frame)
            RemoveEntry(e);
        return true;
    });
}

// Mask 0 means every entry. A never-cache object keeps its entries, since the first one is the
// picture itself.
void BMPObject::DropByMask(DWORD mask) {
    if (IsNeverCache())
        return;
    ForEachEntry([&](BMPCacheEntry* e) {
        if (mask == 0 || (e->mask & mask))
            RemoveEntry(e);
        return true;
    });
}

// Only the exact values 1 and 5 count, or any mask with the render bit; a mask of 1 with other
// bits added does not unless render is among them.
static bool IsSourceMask(DWORD mask) {
    return mask == 1 || mask == 5 || (mask & BMPCACHE_RENDER);
}

// Works on never-cache objects as well, unlike DropByMask.
void BMPObject::DropSourceEntries() {
    ForEachEntry([&](BMPCacheEntry* e) {
        if (IsSourceMask(e->mask))
            RemoveEntry(e);
        return true;
    });
}

void BMPObject::Clear() {
    std::vector<BMPCacheEntry*> all;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        while (m_head) {
            BMPCacheEntry* e = m_head;
            UnlinkLocked(e);
            all.push_back(e);
        }
    }
    // Released after the lock is dropped, so that freeing large frames does not hold up other
    // threads.
    for (BMPCacheEntry* e : all)
        e->Release();
}

// Mode 1 accepts any shared bit, other modes only an equal mask. The result is the largest
// matching frame and carries a reference that the caller must release.
IWOXVideoFrame* BMPObject::FindEntryFrame(DWORD mask, int mode) {
    IWOXVideoFrame* found = nullptr;
    ForEachEntry([&](BMPCacheEntry* e) {
        if (e->frame && (mode == 1 ? (e->mask & mask) != 0 : e->mask == mask)) {
            found = e->frame;
            found->AddRef();
            return false;
        }
        return true;
    });
    return found;
}

IWOXVideoFrame* BMPObject::FindSourceFrame() {
    IWOXVideoFrame* found = nullptr;
    ForEachEntry([&](BMPCacheEntry* e) {
        if (e->frame && IsSourceMask(e->mask)) {
            found = e->frame;
            found->AddRef();
            return false;
        }
        return true;
    });
    return found;
}

uint32_t BMPObject::OldestFrameTime() {
    uint32_t stamp = 0xFFFFFFFFu;
    ForEachEntry([&](BMPCacheEntry* e) {
        if (e->frame) {
            // Stops at the first entry with a frame, so this is the stamp of the largest frame.
            // Without any frame the result is 0xFFFFFFFF.
            stamp = e->timeStamp;
            return false;
        }
        return true;
    });
    return stamp;
}

bool BMPObject::IsSourceFrameUnused() {
    if (IsNeverCache())
        return false;
    IWOXVideoFrame* source = FindSourceFrame();
    if (!source)
        return false;
    // One reference for each cache entry holding it, one for this look.
    int32_t holders = 0;
    ForEachEntry([&](BMPCacheEntry* e) {
        holders += e->frame == source ? 1 : 0;
        return true;
    });
    // Relies on Release returning the references left. A frame in two entries stands at 3 during
    // the look and at 2 after it, which equals the holders and means unused; one outside user
    // makes it 3 and the frame counts as in use.
    const ULONG left = source->Release();
    return int32_t(left) <= holders;
}

// Frames are shared by reference, not copied, and prepared keeps its own entries. True means the
// adoption was allowed, even if nothing was taken over.
bool BMPObject::AdoptPreloaded(BMPObject* prepared) {
    if (!prepared || prepared == this || (Flags() & (BMPOBJ_NEVER_CACHE | BMPOBJ_NEVER_CACHE2)))
        return false;
    prepared->ForEachEntry([&](BMPCacheEntry* source) {
        if (!source->frame)
            return true;
        bool same = false;
        ForEachEntry([&](BMPCacheEntry* mine) {
            // Equal byte size is the whole test, whatever the masks say. Frames adopted a moment
            // ago count too, so of two prepared frames of one size only the first is taken.
            same = mine->frame && FrameBytes(mine->frame) == FrameBytes(source->frame);
            return !same;
        });
        if (!same) {
            BMPEntryParams params{source->width, source->height, source->aspect, source->formatId,
                                  source->effectState};
            InsertNew(source->frame, source->mask, params);
        }
        return true;
    });
    return true;
}

// The copy shares the frames and belongs to the caller. InsertNew is used so that a never-cache
// object is copied with its picture; it also gives the entries new time stamps.
BMPObject* BMPObject::Duplicate() {
    auto* copy = new BMPObject(m_fileName.c_str(), Flags());
    const SIZE size = SourceSize();
    copy->SetSourceSize(size.cx, size.cy);
    copy->m_level.store(Level());
    ForEachEntry([&](BMPCacheEntry* e) {
        BMPEntryParams params{e->width, e->height, e->aspect, e->formatId, e->effectState};
        copy->InsertNew(e->frame, e->mask, params);
        return true;
    });
    return copy;
}

// Level 2 is treated as 3. Going from 5 to 4 drops the FX entries, from 5 to 3 the fit and
// geometry ones; rising from 3 drops those as well, while 4 to 5 drops nothing. Returns the level
// before the call.
int BMPObject::SetCacheLevel(int level) {
    if (level == 2)
        level = 3;
    level = std::clamp(level, 1, 5);
    const int old = Level();
    if (old == 3 && level > old)
        Invalidate(3);
    if (level < old)
        Invalidate(level + 1);
    m_level.store(level, std::memory_order_release);
    return old;
}

bool BMPObject::Invalidate(int32_t kind) {
    if (kind == 4)
        kind = 3;
    if (kind == 1) {
        // Mask 0 also takes entries whose own mask is 0, which an all-ones mask would miss.
        DropByMask(0);
        return true;
    }
    const DWORD mask = InvalidationMask(kind);
    if (mask)
        DropByMask(mask);
    return true;
}

// ---- Creation -----------------------------------------------------------------------------------

BMPObject* CreateBMPObject(const char* path, DWORD options) {
    if (!path || !*path)
        return nullptr;
    DWORD flags = 0;
    if (options & BMPCREATE_THUMBNAIL)
        flags |= PICTURE_LOAD_THUMBNAIL;
    if (options & BMPCREATE_HEADER_ONLY)
        flags |= PICTURE_LOAD_HEADER_ONLY;
    BITMAPINFOHEADER* picture = nullptr;
    BITMAPINFOHEADER* alpha = nullptr;
    if (!LoadImageFileToDIB(&picture, &alpha, path, &flags))
        return nullptr;
    auto* object = new BMPObject(path, (options & BMPCREATE_NEVER_CACHE) ? BMPOBJ_NEVER_CACHE : 0);
    // The loader rewrites flags, so from here on they tell what was delivered, not what was asked
    // for. A full picture returned for a thumbnail request marks the object as having none.
    const bool thumbnail = (flags & PICTURE_LOAD_THUMBNAIL) != 0;
    const bool headerOnly = (flags & PICTURE_LOAD_HEADER_ONLY) != 0;
    if ((options & BMPCREATE_THUMBNAIL) && !thumbnail)
        object->SetFlags(BMPOBJ_NO_THUMB);
    if (headerOnly) {
        object->SetSourceSize(picture->biWidth, picture->biHeight);
        CoreFree(picture, 40, kType);
        return object;
    }
    IWOXVideoFrame* frame = NewVideoFrame(picture, alpha, -1.0, 0, true, kType);
    // When no frame could be made the bitmaps are still owned here and must be freed; after a
    // success they are left with the frame.
    if (!frame) {
        FreePictureDIB(picture);
        FreePictureDIB(alpha);
        delete object;
        return nullptr;
    }
    if (!thumbnail) {
        object->SetSourceSize(picture->biWidth, picture->biHeight);
        if (alpha)
            object->SetFlags(BMPOBJ_ALPHA);
    }
    // The first entry is stored even for a never-cache object: it is the picture itself.
    object->InsertNew(frame, thumbnail ? BMPCACHE_THUMB : BMPCACHE_SOURCE, BMPEntryParams());
    // The entry now holds its own reference. Keeping this one would make the frame look in use for
    // good and bar it from eviction.
    frame->Release();
    if (!thumbnail)
        EnforceBitmapBudget(object);
    return object;
}

// Null is accepted. Project attachments are not touched, so an attached object has to be detached
// first or FindBMPObject goes on returning the dead pointer.
void FreeBMPObject(BMPObject* object) {
    delete object;
}

// ---- Budget -------------------------------------------------------------------------------------

int64_t GetBitmapBudget() {
    if (!g_budgetSet.load(std::memory_order_acquire)) {
        static std::once_flag once;
        std::call_once(once, [] {
            int64_t expected = 0;
            g_budget.compare_exchange_strong(expected, DefaultBudget());
            g_budgetSet.store(true, std::memory_order_release);
        });
    }
    return g_budget.load(std::memory_order_acquire);
}

int64_t SetBitmapBudget(int64_t bytes) {
    // Reading the old value first forces the default to be worked out now, so it cannot overwrite
    // the new budget later. A negative budget turns enforcement off.
    const int64_t old = GetBitmapBudget();
    g_budget.store(bytes, std::memory_order_release);
    return old;
}

void SetBitmapBudgetListener(void (*listener)(bool overBudget)) {
    g_budgetListener.store(listener, std::memory_order_release);
}

// Evicts one source frame per pass until the total fits or no candidate is left. The served object
// is never the victim. The listener runs with g_enforceLock held, so it must not call back into
// this function while the cache is over budget.
void EnforceBitmapBudget(BMPObject* served) {
    const int64_t budget = GetBitmapBudget();
    if (budget < 0 || GetMemoryTypeBytes(kType) <= budget)
        return;
    std::lock_guard<std::mutex> enforce(g_enforceLock);
    auto listener = g_budgetListener.load(std::memory_order_acquire);
    if (listener)
        listener(true);
    while (GetMemoryTypeBytes(kType) > GetBitmapBudget() && GetBitmapBudget() >= 0) {
        BMPObject* victim = nullptr;
        IWOXVideoFrame* victimFrame = nullptr;
        const uint32_t now = timeGetTime();
        uint32_t oldestAge = 0;
        int holders = 0;
        std::lock_guard<std::mutex> lock(g_objectsLock);
        for (BMPObject* object : LiveObjects()) {
            IWOXVideoFrame* source = object->FindSourceFrame();
            if (!source)
                continue;
            // The reference only proved that a source exists. It has to go before
            // IsSourceFrameUnused counts, or each frame would seem to have an outside user.
            source->Release();
            if (object->IsNeverCache())
                continue;
            ++holders;
            if (object == served || !object->IsSourceFrameUnused())
                continue;
            // Unsigned subtraction survives the wrap of the millisecond clock: now 100 and stamp
            // 0xFFFFFFF0 give 116. An age of 0 is passed over, so a frame stored this very
            // millisecond stays.
            const uint32_t age = now - object->OldestFrameTime();
            if (age > 0 && (!victim || age > oldestAge)) {
                victim = object;
                oldestAge = age;
            }
        }
        // The served object counts among the holders. With only two objects holding a source
        // nothing is evicted, even over budget.
        if (holders < 3 || !victim)
            break;
        // This reference keeps the frame alive while its entries are compared and removed; the
        // release below can then be the one that frees it.
        victimFrame = victim->FindSourceFrame();
        victim->RemoveEntriesWithFrame(victimFrame);
        if (victimFrame)
            victimFrame->Release();
    }
    // The all-clear is sent only when the total really fits, not when the loop ended for want of a
    // victim.
    if (GetMemoryTypeBytes(kType) <= GetBitmapBudget() && listener)
        listener(false);
}

void ClearAllPreloadedFlags() {
    std::lock_guard<std::mutex> lock(g_objectsLock);
    for (BMPObject* object : LiveObjects())
        object->ClearFlags(BMPOBJ_PRELOADED);
}

// ---- Objects of projects ------------------------------------------------------------------------

namespace {
std::mutex g_projectsLock;
std::map<const void*, BMPObject*>& ProjectObjects() {
    static std::map<const void*, BMPObject*> objects;
    return objects;
}
} // namespace

// A null object detaches. The previous object is handed back and not deleted, so its fate is up to
// the caller; attaching the same object again returns that object, which is then still in use.
BMPObject* AttachBMPObject(const void* project, BMPObject* object) {
    if (!project)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_projectsLock);
    auto& objects = ProjectObjects();
    auto it = objects.find(project);
    BMPObject* old = it != objects.end() ? it->second : nullptr;
    if (object)
        objects[project] = object;
    else if (it != objects.end())
        objects.erase(it);
    return old;
}

BMPObject* FindBMPObject(const void* project) {
    // The lock covers the lookup alone. The result is a bare pointer and does not keep the object
    // alive.
    std::lock_guard<std::mutex> lock(g_projectsLock);
    auto& objects = ProjectObjects();
    auto it = objects.find(project);
    return it != objects.end() ? it->second : nullptr;
}
