// The output frame cache and the switched-off source-frame cache.
#include "frames/FrameCache.h"

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "RuViCore/CoreListLinks.h"
#include "frames/AviCache.h"
#include "model/records/ProjektInfo.h"
#include "win32/coarse_time.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

FrameCacheServices g_services{}; // set at start-up
std::atomic<uint32_t> g_restriction{3};
std::atomic<bool> g_copySpeedTest{false};
// Below every generation a render can carry (the counter is -1 at most before its increment).
constexpr int32_t kNoGeneration = -2;
int32_t g_lastShownGeneration = kNoGeneration;
FrameCacheEntry* g_onScreen = nullptr; // the output entry whose in-use byte is set

constexpr int32_t kKeptEntries = 5;

// Last-use times are multimedia-clock milliseconds; the clock as of its last tick is good
// enough for them and costs no counter read on every store and fetch.
DWORD LastUseNow() {
    return win32::CoarseTimeGetTime();
}

// The two frame-cache locks: the program's global sections once they exist, else our own (the
// tests and tools that run without the start-up).
CRITICAL_SECTION* FrameCacheLock(TGlobalLock which) {
    if (CRITICAL_SECTION* cs = GetGlobalCriticalSection(which))
        return cs;
    static CRITICAL_SECTION own[2];
    static const bool made = [] {
        InitializeCriticalSection(&own[0]);
        InitializeCriticalSection(&own[1]);
        return true;
    }();
    (void)made;
    return &own[which == GL_FRAME_CACHE_1 ? 0 : 1];
}

class CacheLock {
public:
    CacheLock(TGlobalLock which, const char* file, int line) : m_cs(FrameCacheLock(which)) {
        EnterCriticalSectionCounted(m_cs, file, line);
    }
    ~CacheLock() { LeaveCriticalSectionCounted(m_cs); }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};
#define OUT_CACHE_LOCK CacheLock outLock(GL_FRAME_CACHE_1, __FILE__, __LINE__)
#define IN_CACHE_LOCK CacheLock inLock(GL_FRAME_CACHE_2, __FILE__, __LINE__)

double FrameRateOf(const ProjektInfo* arrangement) {
    return arrangement && arrangement->pi_FrameRate > 0.0 ? arrangement->pi_FrameRate : 25.0;
}
double SampleRateOf(const ProjektInfo* arrangement) {
    return arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 48000.0;
}

// VipSamplesToFramesRounded, inline for the cache's own look-ups: one conversion per call.
inline int32_t FramesRounded(const ProjektInfo* arrangement, int64_t position, double rounding) {
    const double frames =
        static_cast<double>(position) * FrameRateOf(arrangement) / SampleRateOf(arrangement) + rounding;
    // From 0 up the conversion's truncation is the floor, without the library's rounding code.
    if (frames >= 0.0 && frames < 2147483648.0)
        return static_cast<int32_t>(frames);
    return static_cast<int32_t>(std::floor(frames));
}
// The number under which the cache lists the frame of a position.
inline int32_t EntryNumberAt(const ProjektInfo* arrangement, int64_t position) {
    return FramesRounded(arrangement, position, 0.5);
}

// The usability test of every caller (no display mode offers a GPU cache here: the setting alone
// decides).
inline bool CacheUsable() {
    return SaveSampleBase.ssb_UseDynamicFrameCache != 0 && SampleBase != nullptr;
}

bool PlaybackRuns() {
    return IsPlaying(nullptr, 0);
}

// The show paints a cached frame on the entry's own reference, under the output-cache lock:
// every release of an output entry's frame happens under that lock too, so no other thread can drop
// it meanwhile. Only the painting thread itself could (the lock lets its owner in again, so a
// paint that reaches a flush, trim or store). Such a release while the frame is painted is
// kept back here and done once the paint returns. Both fields are read and written only by the
// holder of the output-cache lock.
IWOXVideoFrame* g_painting = nullptr;      // the frame being painted on its entry's reference
IWOXVideoFrame* g_paintReleased = nullptr; // that reference, when its entry let go during the paint

inline void ReleaseEntryFrame(FrameCacheEntry* entry) {
    IWOXVideoFrame* frame = entry->fce_Frame;
    entry->fce_Frame = nullptr;
    if (!frame)
        return;
    if (frame == g_painting && !g_paintReleased)
        g_paintReleased = frame;
    else
        frame->Release();
}

// Paints the entry's frame on the entry's reference (see g_painting); under the output-cache lock.
void PaintEntryLocked(ProjektInfo* arrangement, FrameCacheEntry* entry, int64_t position) {
    IWOXVideoFrame* const frame = entry->fce_Frame;
    if (g_painting) { // a paint inside a paint: this one takes its own reference
        frame->AddRef();
        g_services.paintDirect(arrangement, frame, static_cast<int32_t>(position));
        frame->Release();
        return;
    }
    g_painting = frame;
    g_services.paintDirect(arrangement, frame, static_cast<int32_t>(position));
    g_painting = nullptr;
    if (IWOXVideoFrame* const released = g_paintReleased) {
        g_paintReleased = nullptr;
        released->Release();
    }
}

// Output entries are freed under the output-cache lock and may be the one on screen or hold the
// frame being painted; source entries are freed under the other lock and are neither, so their
// frees leave the output side's fields alone.
enum class EntrySide { Out, In };

void FreeEntry(FrameCacheEntry* entry, EntrySide side) {
    if (side == EntrySide::Out) {
        if (entry == g_onScreen)
            g_onScreen = nullptr;
        ReleaseEntryFrame(entry);
    } else if (entry->fce_Frame) {
        entry->fce_Frame->Release();
    }
    CoreFree(entry, sizeof(FrameCacheEntry), MEMTYPE_FRAME_CACHE);
}

// Every change of the cache's lists happens under its own lock, so the list functions run
// without the shared core-list lock (plain counters).
constexpr int kUnderCacheLock = -2;

// The lists' few steps per frame run inline with the core lists' own links, all under the
// cache's lock.
using corelists::SuccOf;
inline FrameCacheEntry* FirstEntry(TCountedList& list) {
    TListNode* first = list.list.head;
    return first && SuccOf(first) ? reinterpret_cast<FrameCacheEntry*>(first) : nullptr;
}
inline FrameCacheEntry* NextEntry(FrameCacheEntry* entry) {
    TListNode* next = SuccOf(&entry->fce_Node);
    return next && SuccOf(next) ? reinterpret_cast<FrameCacheEntry*>(next) : nullptr;
}
inline void UnlinkEntry(TCountedList& list, FrameCacheEntry* entry) {
    corelists::Unlink(&entry->fce_Node);
    --list.count;
}
inline void AppendEntry(TCountedList& list, FrameCacheEntry* entry) {
    corelists::LinkTail(&list.list, &entry->fce_Node);
    ++list.count;
}

void MarkOnScreen(FrameCacheEntry* entry) {
    if (g_onScreen && g_onScreen != entry)
        g_onScreen->fce_InUse = 0;
    entry->fce_InUse = 1;
    g_onScreen = entry;
}

// Whether the output list's frame numbers rise strictly from head to tail, as they do while
// playback renders ahead. Kept by the store (the only one that adds to the list; removals keep
// the order) under the output-cache lock, which every reader of it holds too.
bool g_outRising = true;

// The first output entry of the frame number. In a rising list the number is there at most once
// and every entry before the one on screen has a smaller number, so the walk may start at the
// entry on screen (always listed: the trim stops at it and a free clears it) when its number is
// not above the asked one, and ends at the first number above it.
FrameCacheEntry* FindLocked(int32_t number) {
    TCountedList& list = SampleBase->sb_OutFrameList;
    if (g_outRising && list.count > 0) {
        FrameCacheEntry* e =
            g_onScreen && g_onScreen->fce_FrameNumber <= number ? g_onScreen : FirstEntry(list);
        for (; e && e->fce_FrameNumber <= number; e = NextEntry(e))
            if (e->fce_FrameNumber == number)
                return e;
        return nullptr;
    }
    for (auto* e = FirstEntry(list); e; e = NextEntry(e))
        if (e->fce_FrameNumber == number)
            return e;
    return nullptr;
}

void FreeList(TCountedList& list, EntrySide side) {
    while (TListNode* node = ListRemHead(&list.list, &list.count, kUnderCacheLock))
        FreeEntry(reinterpret_cast<FrameCacheEntry*>(node), side);
}

void PaintFrameAt(ProjektInfo* arrangement, FrameCacheEntry* entry, int64_t position) {
    if (!g_services.paintDirect || !entry->fce_Frame)
        return;
    // The fetch marks the entry as the one on screen and hands out a reference for the paint.
    IWOXVideoFrame* frame = GetOutFrameFromCache(arrangement, position);
    if (!frame)
        return;
    g_services.paintDirect(arrangement, frame, static_cast<int32_t>(position));
    frame->Release();
}

void FormatPosition(const ProjektInfo* arrangement, int64_t position, char* text, size_t size) {
    const int32_t frame = VipSamplesToFrames(arrangement, position);
    const int32_t fps = static_cast<int32_t>(std::lround(FrameRateOf(arrangement)));
    const int32_t seconds = fps > 0 ? frame / fps : 0;
    std::snprintf(text, size, "%02d:%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60,
                  fps > 0 ? frame % fps : 0);
}

} // namespace

void SetFrameCacheServices(const FrameCacheServices* services) {
    NoteServiceSeam("SetFrameCacheServices", services != nullptr);
    g_services = services ? *services : FrameCacheServices{};
    NoteServiceTable("SetFrameCacheServices", &g_services);
}

void SetFrameCacheRestriction(uint32_t word) {
    g_restriction = word;
}
uint32_t GetFrameCacheRestriction() {
    return g_restriction;
}
void SetCopySpeedTestRunning(bool running) {
    g_copySpeedTest = running;
}

int32_t VipSamplesToFramesRounded(const ProjektInfo* arrangement, int64_t position, double rounding) {
    return FramesRounded(arrangement, position, rounding);
}
int32_t VipSamplesToFrames(const ProjektInfo* arrangement, int64_t position) {
    return VipSamplesToFramesRounded(arrangement, position, 0.0);
}
int32_t VipFramesToSamples(const ProjektInfo* arrangement, int32_t frame) {
    return static_cast<int32_t>(std::llround(frame * SampleRateOf(arrangement) / FrameRateOf(arrangement)));
}

bool IsOutFrameCacheUsable() {
    return CacheUsable();
}

namespace {

// The play-unit part of the permission: the cache is tied to running playback.
bool PlaybackPermits(ProjektInfo* arrangement) {
    if (!arrangement || !g_services.playUnitState)
        return false;
    const uint32_t state = g_services.playUnitState(arrangement);
    return state == 0x200u || state == 0x300u;
}

// IsOutFrameCacheAllowed for a caller that found the cache usable already.
inline bool AllowedWhenUsable(ProjektInfo* arrangement) {
    return g_copySpeedTest.load(std::memory_order_relaxed) ||
           !(g_restriction.load(std::memory_order_relaxed) & 0x2u) || PlaybackPermits(arrangement);
}

} // namespace

bool IsOutFrameCacheAllowed(ProjektInfo* arrangement) {
    if (g_copySpeedTest)
        return true;
    return CacheUsable() && AllowedWhenUsable(arrangement);
}

int StoreOutFrame(ProjektInfo* arrangement, IWOXVideoFrame* frame, int64_t position) {
    if (!CacheUsable() || !AllowedWhenUsable(arrangement))
        return 0;
    if (!frame || !arrangement)
        return 0;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    if (!header || !frame->GetBits())
        return 0;
    // What the entry gets that needs no list is worked out before the lock is taken.
    const int32_t number = EntryNumberAt(arrangement, position);
    const DWORD now = LastUseNow();
    OUT_CACHE_LOCK;
    SbGlobals* const base = SampleBase;
    FrameCacheEntry* entry = base->sb_OutFreeList.count > 0 ? FirstEntry(base->sb_OutFreeList) : nullptr;
    if (entry)
        UnlinkEntry(base->sb_OutFreeList, entry);
    else {
        entry = static_cast<FrameCacheEntry*>(CoreAlloc(sizeof(FrameCacheEntry), MEMTYPE_FRAME_CACHE));
        if (!entry)
            return 0;
        std::memset(entry, 0, sizeof(*entry));
    }
    ReleaseEntryFrame(entry); // a recycled entry still holds its old frame
    frame->AddRef();
    entry->fce_Frame = frame;
    entry->fce_Project = arrangement;
    entry->fce_Kind = 1;
    entry->fce_Height = header->biHeight;
    entry->fce_Width = header->biWidth;
    entry->fce_FrameNumber = number;
    entry->fce_UseCount = 0;
    entry->fce_LastUse = now;
    entry->fce_InUse = 0;
    entry->fce_Stale = 0;
    entry->fce_Object = nullptr;
    entry->fce_Generation = base->sb_FrameCacheGeneration;
    TCountedList& list = base->sb_OutFrameList;
    if (FrameCacheEntry* last =
            list.count > 0 ? reinterpret_cast<FrameCacheEntry*>(list.list.tailPred) : nullptr)
        g_outRising = g_outRising && last->fce_FrameNumber < number;
    else
        g_outRising = true; // an empty list rises
    AppendEntry(list, entry);
    return 1;
}

FrameCacheEntry* FindOutFrame(ProjektInfo* arrangement, int64_t position) {
    if (!SampleBase)
        return nullptr;
    const int32_t number = EntryNumberAt(arrangement, position);
    OUT_CACHE_LOCK;
    return FindLocked(number);
}

IWOXVideoFrame* GetOutFrameFromCache(ProjektInfo* arrangement, int64_t position) {
    if (!CacheUsable() || !IsOutFrameCacheAllowed(arrangement))
        return nullptr;
    const int32_t number = EntryNumberAt(arrangement, position);
    {
        OUT_CACHE_LOCK;
        if (FrameCacheEntry* hit = FindLocked(number)) {
            MarkOnScreen(hit);
            hit->fce_LastUse = LastUseNow();
            ++hit->fce_UseCount;
            hit->fce_Frame->AddRef();
            return hit->fce_Frame;
        }
    }
    if (PlaybackRuns())
        TraceLog("GetOutFrameFromCache == 0 for Frame %4ld\n", static_cast<int32_t>(number));
    return nullptr;
}

namespace {

// The trim's work, for callers that hold the output-cache lock already. Inline in both: the show
// trims once per frame shown.
__attribute__((always_inline)) inline bool TrimOutFrameCacheLocked() {
    bool removed = false;
    SbGlobals* const base = SampleBase;
    TCountedList& list = base->sb_OutFrameList;
    for (;;) {
        FrameCacheEntry* head = list.count > kKeptEntries ? FirstEntry(list) : nullptr;
        if (!head || head->fce_InUse)
            break;
        if (base->sb_InFrameList.count > 0)
            MarkStaleInFrames(head->fce_Generation);
        UnlinkEntry(list, head);
        if (SaveSampleBase.ssb_NoUseDynamicFrameCacheMemoryManagement)
            FreeEntry(head, EntrySide::Out);
        else
            AppendEntry(base->sb_OutFreeList, head);
        removed = true;
    }
    return removed;
}

} // namespace

bool TrimOutFrameCache(ProjektInfo*) {
    if (!SampleBase)
        return false;
    OUT_CACHE_LOCK;
    return TrimOutFrameCacheLocked();
}

void PaintCachedOutFrame(ProjektInfo* arrangement, int64_t position) {
    IWOXVideoFrame* frame = GetOutFrameFromCache(arrangement, position);
    if (!frame)
        return;
    if (g_services.paintDirect)
        g_services.paintDirect(arrangement, frame, static_cast<int32_t>(position));
    frame->Release();
}

int ShowFrameFromCache(ProjektInfo* arrangement, int64_t position) {
    if (!CacheUsable()) {
        if (g_services.drawRealTime)
            g_services.drawRealTime(arrangement, static_cast<int32_t>(position), 0);
    } else {
        const int32_t number = EntryNumberAt(arrangement, position);
        OUT_CACHE_LOCK;
        FrameCacheEntry* hit = FindLocked(number);
        const int32_t shownBefore = g_lastShownGeneration;
        if (hit) {
            // The fetch of step 4, done here under the lock already held: the entry goes on
            // screen (the trim keeps it) and is painted unless its generation is there already.
            // The entry is not touched after the paint, which may have flushed it.
            MarkOnScreen(hit);
            const int32_t generation = hit->fce_Generation;
            g_lastShownGeneration = generation;
            if (generation != shownBefore && g_services.paintDirect) {
                hit->fce_LastUse = LastUseNow();
                ++hit->fce_UseCount;
                PaintEntryLocked(arrangement, hit, position);
            }
        } else {
            char text[32];
            FormatPosition(arrangement, position, text, sizeof(text));
            if (!(SampleBase->sb_FrameCacheFlags & FCF_OVERLOAD))
                SignalCacheFault(1000, 100);
            SampleBase->sb_FrameCacheFlags |= FCF_OVERLOAD;
            TraceLog("OverLoad %s not fou nd---------\n", static_cast<const char*>(text));
            if (auto* tail = CountedListLast<FrameCacheEntry>(SampleBase->sb_OutFrameList)) {
                if (tail->fce_Generation != g_lastShownGeneration)
                    PaintFrameAt(arrangement, tail, VipFramesToSamples(arrangement, tail->fce_FrameNumber));
                g_lastShownGeneration = tail->fce_Generation;
            }
        }
        TrimOutFrameCacheLocked(); // trims until nothing more goes, under the lock held
        return 0;
    }
    while (TrimOutFrameCache(arrangement)) {
    }
    return 0;
}

void UpdateCacheOverload(ProjektInfo* arrangement, int64_t position) {
    if (!SampleBase || !(SampleBase->sb_FrameCacheFlags & FCF_OVERLOAD))
        return;
    const int32_t now = VipSamplesToFrames(arrangement, position);
    OUT_CACHE_LOCK;
    int32_t ahead = 0;
    for (auto* e = CountedListFirst<FrameCacheEntry>(SampleBase->sb_OutFrameList); e; e = CountedListNext(e))
        if (e->fce_FrameNumber > now)
            ++ahead;
    if (ahead > SaveSampleBase.ssb_NumberOfPreLoadFrames)
        SampleBase->sb_FrameCacheFlags &= ~FCF_OVERLOAD;
}

int IsCacheOverloaded(ProjektInfo*) {
    return SampleBase && (SampleBase->sb_FrameCacheFlags & FCF_OVERLOAD) ? 1 : 0;
}

int RenderFrameIntoCache(ProjektInfo* arrangement, int64_t position) {
    if (!SampleBase)
        return 0;
    ++SampleBase->sb_FrameCacheGeneration;
    if (g_services.drawRealTime)
        g_services.drawRealTime(arrangement, static_cast<int32_t>(position), 0);
    if (PlaybackRuns())
        PurgeStaleInFrames(arrangement, position);
    return 0;
}

void PreloadFrameCache(ProjektInfo* arrangement, int64_t start) {
    if (!IsOutFrameCacheUsable() || !arrangement)
        return;
    SampleBase->sb_FrameCacheFlags = FCF_BUSY | FCF_PRELOAD;
    SampleBase->sb_FrameCacheGeneration = -1;
    g_lastShownGeneration = kNoGeneration;
    const int32_t first = VipSamplesToFrames(arrangement, start);
    for (int32_t i = 0; i < SaveSampleBase.ssb_NumberOfPreLoadFrames; ++i) {
        const int32_t position = VipFramesToSamples(arrangement, first + i);
        if (!FindOutFrame(arrangement, position))
            RenderFrameIntoCache(arrangement, position);
        if (g_services.setLastFrameNumber)
            g_services.setLastFrameNumber(first + i, false);
    }
    if (g_services.setLastFrameNumber)
        g_services.setLastFrameNumber(-1, true);
    if (g_services.resetVideoClock)
        g_services.resetVideoClock();
    SampleBase->sb_FrameCacheFlags &= ~FCF_PRELOAD;
}

void FlushOutFrameCache() {
    if (!SampleBase)
        return;
    if (g_services.setLastFrameNumber)
        g_services.setLastFrameNumber(0, false);
    OUT_CACHE_LOCK;
    FreeList(SampleBase->sb_OutFrameList, EntrySide::Out);
    SampleBase->sb_FrameCacheGeneration = -1;
    // Generations start again after a flush: the next frame shown is painted whatever number
    // it carries, so that a frame of another position never counts as already on screen.
    g_lastShownGeneration = kNoGeneration;
    FreeList(SampleBase->sb_OutFreeList, EntrySide::Out);
}

void FlushInFrameCache() {
    if (!SampleBase)
        return;
    IN_CACHE_LOCK;
    FreeList(SampleBase->sb_InFrameList, EntrySide::In);
    FreeList(SampleBase->sb_InFreeList, EntrySide::In);
}

void FlushFrameCaches(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    CacheLock engine(GL_AUDIO_ENGINE, __FILE__, __LINE__);
    FlushOutFrameCache();
    FlushInFrameCache();
}

void DropCachedFramesOfSample(ProjektInfo* project) {
    if (!project)
        return;
    DropThreadResults(project, 0);
    DropThreadResults(project, 1);
    if (project->pi_Type == PI_TYPE_ARRANGEMENT)
        FlushFrameCaches(project);
}

void ApplyVideoPlaybackLevel(TSaveSampleBase* settings, int32_t level) {
    if (!settings)
        return;
    ProjektInfo* current = GetCurrentVIP();
    if (current && IsPlaying(nullptr, 0))
        StopPlaybackAndSetMarker(current, 1);
    if (level == 2 && settings->ssb_ProcessorSpeed < 1000000)
        level = 1;
    if (level != 1 && level != 2)
        level = 0;
    settings->ssb_UseDynamicFrameCache = level == 0 ? 0 : 1;
    settings->ssb_MaxFrameCaches = level == 0 ? 30 : 50;
    settings->ssb_NumberOfPreLoadFrames = 10;
    settings->ssb_NumberOfReLoadFrames = 2;
    settings->ssb_UseDynamicInFrameCache = level == 2 ? 1 : 0;
    settings->ssb_InFrameBlockSize = 11;
    settings->ssb_UseMultiMediaTimerForVideoPlayback = level == 0 ? 0 : 1;
    if (settings->ssb_UseDynamicFrameCache)
        settings->ssb_VideoPlaybackFlags |= VPF_AVI_PRIO;
    else
        settings->ssb_VideoPlaybackFlags &= ~VPF_AVI_PRIO;
    FlushFrameCaches(current);
    settings->ssb_DynamicFrameCacheSize = level;
}

namespace {
std::atomic<bool> g_faultBeep{true};
}

void SetCacheFaultBeep(bool on) {
    g_faultBeep.store(on);
}

bool GetCacheFaultBeep() {
    return g_faultBeep.load();
}

void SignalCacheFault(int32_t first, int32_t second) {
    if (g_faultBeep.load() && g_services.signalFault)
        g_services.signalFault(first, second);
}

void MarkStaleInFrames(int32_t generation) {
    if (!SampleBase)
        return;
    IN_CACHE_LOCK;
    for (auto* e = CountedListFirst<FrameCacheEntry>(SampleBase->sb_InFrameList); e; e = CountedListNext(e))
        if (e->fce_Generation < generation)
            e->fce_Stale = 1;
}

void PurgeStaleInFrames(ProjektInfo*, int64_t) {
    if (!SampleBase)
        return;
    IN_CACHE_LOCK;
    TCountedList& list = SampleBase->sb_InFrameList;
    for (auto* e = CountedListFirst<FrameCacheEntry>(list); e;) {
        auto* next = CountedListNext(e);
        if (e->fce_Stale) {
            ListRemove(&e->fce_Node, &list.count, kUnderCacheLock);
            if (SaveSampleBase.ssb_NoUseDynamicFrameCacheMemoryManagement)
                FreeEntry(e, EntrySide::In);
            else
                ListAddTail(&SampleBase->sb_InFreeList.list, &e->fce_Node, &SampleBase->sb_InFreeList.count,
                            kUnderCacheLock);
        }
        e = next;
    }
}

FrameCacheEntry* FindInFrame(PlayListEntry*, int32_t) {
    return nullptr;
}

int StoreInFrame(ProjektInfo*, PlayListEntry*, IWOXVideoFrame*, int32_t) {
    return 0;
}

int32_t GetOutFrameCacheCount() {
    return SampleBase ? SampleBase->sb_OutFrameList.count : 0;
}

int32_t GetLastShownGeneration() {
    return g_lastShownGeneration;
}

void ListOutFrames(std::vector<FrameCacheListing>* out) {
    out->clear();
    if (!SampleBase)
        return;
    OUT_CACHE_LOCK;
    for (auto* e = CountedListFirst<FrameCacheEntry>(SampleBase->sb_OutFrameList); e; e = CountedListNext(e))
        out->push_back({e->fce_FrameNumber, e->fce_Generation});
}

void ListInFrames(std::vector<FrameCacheListing>* out) {
    out->clear();
    if (!SampleBase)
        return;
    IN_CACHE_LOCK;
    for (auto* e = CountedListFirst<FrameCacheEntry>(SampleBase->sb_InFrameList); e; e = CountedListNext(e))
        out->push_back({e->fce_FrameNumber, e->fce_Generation});
}
