// The picture of a photo project and the cache of frames derived from it. Every entry is tagged
// with the processing stages its frame has passed and the parameters it was made for; the photo
// frame pipeline (PhotoFrames.h) looks entries up and stores new ones. Entries are shared by
// reference count, so that a walker never sees a freed entry while another thread removes it.
// A process-wide byte budget over the bitmap memory (memory type 17) drops the source pictures
// of the least recently used photos.
#pragma once

#include "frames/VideoFrame.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Stage bits of an entry, also the request masks of GetBitmapFrame.
#define BMPCACHE_SOURCE 0x1u       // the full picture read from the file (or generated)
#define BMPCACHE_THUMB 0x2u        // the embedded thumbnail instead of the full picture
#define BMPCACHE_PREFX 0x4u        // the object's picture corrections applied
#define BMPCACHE_FIT 0x8u          // rotated and scaled to the needed size (cache level 3)
#define BMPCACHE_GEOMETRY 0x10u    // rotated, scaled and positioned by the render entry
#define BMPCACHE_SCALED 0x20u      // scaled to a size the caller gave
#define BMPCACHE_FX 0x40u          // the object's single effects applied
#define BMPCACHE_FX2 0x80u         // the object's second effect group applied
#define BMPCACHE_FINALSCALE 0x100u // scaled to the caller's size after the effects
#define BMPCACHE_ACTIVE 0x200u     // the newest effect stage was active when the frame was made
#define BMPCACHE_RENDER 0x400u     // made for the render engine
#define BMPCACHE_PREVIEW 0x800u    // made for thumbnails and previews

// Object flags.
#define BMPOBJ_ALPHA 0x1u        // the full picture has an alpha plane
#define BMPOBJ_NO_THUMB 0x2u     // the file has no embedded thumbnail
#define BMPOBJ_NEVER_CACHE 0x4u  // never cache (creation option 0x1)
#define BMPOBJ_NEVER_CACHE2 0x8u // never cache
#define BMPOBJ_GENERATED 0x10u   // rendered for an output size and aspect instead of read
#define BMPOBJ_PRELOADED 0x20u   // entries were adopted from the background preloader

// Creation options of CreateBMPObject.
#define BMPCREATE_NEVER_CACHE 0x1u
#define BMPCREATE_HEADER_ONLY 0x2u
#define BMPCREATE_THUMBNAIL 0x4u

// Stage level of a mask: 0x40 gives 5, 0x10 4, 0x8 3, 0x4 2, 0x1 or 0x2 1, otherwise 0.
int StageLevel(DWORD mask);
// The stage bits whose entries an invalidation kind drops (any common bit): all bits for kind 1,
// 0 for a kind that drops nothing.
DWORD InvalidationMask(int32_t kind);

struct BMPCacheEntry {
    BMPCacheEntry* prev = nullptr;
    BMPCacheEntry* next = nullptr;
    IWOXVideoFrame* frame = nullptr; // one reference
    DWORD mask = 0;
    LONG width = 0, height = 0;
    double aspect = -1.0;
    int32_t formatId = -1;
    uint32_t effectState = 0;
    uint32_t timeStamp = 0xFFFFFFFFu;
    std::atomic<int32_t> references{1};
    bool linked = false;

    void AddRef() { references.fetch_add(1, std::memory_order_relaxed); }
    void Release();
};

// The parameters an entry is made for.
struct BMPEntryParams {
    LONG width = 0, height = 0;
    double aspect = -1.0;
    int32_t formatId = -1;
    uint32_t effectState = 0;
};

class BMPObject {
public:
    // path: the picture file; null or empty for a generated picture (flag 0x10 given by flags).
    BMPObject(const char* path, DWORD flags);
    ~BMPObject();
    BMPObject(const BMPObject&) = delete;
    BMPObject& operator=(const BMPObject&) = delete;

    const std::string& FileName() const { return m_fileName; }
    DWORD Flags() const { return m_flags.load(std::memory_order_acquire); }
    void SetFlags(DWORD bits) { m_flags.fetch_or(bits, std::memory_order_acq_rel); }
    void ClearFlags(DWORD bits) { m_flags.fetch_and(~bits, std::memory_order_acq_rel); }
    bool IsNeverCache() const { return (Flags() & (BMPOBJ_NEVER_CACHE | BMPOBJ_NEVER_CACHE2 | BMPOBJ_PRELOADED)) != 0; }
    int Level() const { return m_level.load(std::memory_order_acquire); }
    // The source size: both together, (0, 0) while unknown.
    SIZE SourceSize() const;
    void SetSourceSize(LONG width, LONG height);

    // Level 2 is taken as 3; the entries the change makes useless are dropped. The old level.
    int SetCacheLevel(int level);
    // Kind 4 acts as 3, kind 1 drops all. True.
    bool Invalidate(int32_t kind);
    // Removes every entry (even in a never-cache state).
    void Clear();

    // Store operations. False when not inserted (never-cache state, no frame).
    bool AddEntry(IWOXVideoFrame* frame, DWORD mask, const BMPEntryParams& params);
    bool StoreEntry(IWOXVideoFrame* frame, DWORD mask, const BMPEntryParams& params, const char* sourceFile,
                    int sourceLine);
    void RemoveEntry(BMPCacheEntry* entry);
    void RemoveEntriesWithFrame(IWOXVideoFrame* frame);
    // 0 drops everything.
    void DropByMask(DWORD mask);
    void DropSourceEntries();
    // A new reference to the frame of the first entry whose mask equals mask (mode 0) or shares a
    // bit with it (mode 1); null when none.
    IWOXVideoFrame* FindEntryFrame(DWORD mask, int mode);
    IWOXVideoFrame* FindSourceFrame();
    // Time stamp of the first entry that holds a frame; 0xFFFFFFFF when none.
    uint32_t OldestFrameTime();
    bool IsSourceFrameUnused();
    // Copies the frame-holding entries of a prepared object. False when refused.
    bool AdoptPreloaded(BMPObject* prepared);
    // Copies name, sizes, flags, level and every entry (new frame references).
    BMPObject* Duplicate();
    int32_t EntryCount();

    // Walks the entries in list order; the visitor's false ends the walk. Every entry of the walk
    // is referenced until it ends, so entries removed meanwhile stay valid.
    template <class Visitor> void ForEachEntry(Visitor visit);

private:
    // Takes a reference on every entry, in order, into local (capacity entries) or, when there
    // are more, into more; returns how many.
    int32_t Snapshot(BMPCacheEntry** local, int32_t capacity, std::vector<BMPCacheEntry*>& more);
    friend BMPObject* CreateBMPObject(const char* path, DWORD options);
    bool InsertLocked(BMPCacheEntry* entry);
    void UnlinkLocked(BMPCacheEntry* entry);
    bool InsertNew(IWOXVideoFrame* frame, DWORD mask, const BMPEntryParams& params);

    std::mutex m_lock;
    BMPCacheEntry* m_head = nullptr;
    BMPCacheEntry* m_tail = nullptr;
    int32_t m_count = 0;
    std::string m_fileName;
    std::atomic<uint64_t> m_sourceSize{0};
    std::atomic<DWORD> m_flags{0};
    std::atomic<int> m_level{5};
};

template <class Visitor> void BMPObject::ForEachEntry(Visitor visit) {
    // Most objects hold a handful of entries: those are listed on the stack, not the heap.
    BMPCacheEntry* local[16];
    std::vector<BMPCacheEntry*> more;
    const int32_t n = Snapshot(local, 16, more);
    BMPCacheEntry** entries = more.empty() ? local : more.data();
    bool goOn = true;
    for (int32_t i = 0; i < n; ++i) {
        if (goOn)
            goOn = visit(entries[i]);
        entries[i]->Release();
    }
}

// Makes the object of a picture file and loads its first entry (mask 1, or 2 for a thumbnail):
// options BMPCREATE_*. Null when the picture cannot be read.
BMPObject* CreateBMPObject(const char* path, DWORD options);
void FreeBMPObject(BMPObject* object);

// The process-wide budget for bitmap memory in bytes (-1: no limit). Initially the larger of
// 40 MiB and a twelfth of the physical memory.
int64_t GetBitmapBudget();
int64_t SetBitmapBudget(int64_t bytes); // the old value
// Drops source pictures of other photos while the bitmap bytes exceed the budget; served is the
// object just served, which is never the victim.
void EnforceBitmapBudget(BMPObject* served);
// Told when the bitmap memory goes over or back within the budget (the frame cache listens).
void SetBitmapBudgetListener(void (*listener)(bool overBudget));
// Clears the preloaded flag on every live object.
void ClearAllPreloadedFlags();

// The object of a bitmap project, kept beside the project (keyed by the project record): the
// project owns it and detaches it (null) when it goes. The old object, or null.
BMPObject* AttachBMPObject(const void* project, BMPObject* object);
BMPObject* FindBMPObject(const void* project);
