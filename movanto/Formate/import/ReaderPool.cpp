/*
 * Lends import plug-in instances to CWOXVideoReaderWrapper objects so that a few instances serve
 * many sources. GetReaderInstance gives a wrapper its own entry again, makes a new one, or takes
 * the least recently used one from another wrapper, whose state is recorded first. The entries are
 * guarded by the recursive shared lock; wrappers take their own lock before it, so code here that
 * holds the shared lock only tries an owner's lock and backs off. The second half judges from
 * video memory whether one more hardware reader fits and caches the picture size of MPEG files.
 */
#include "Formate/import/ReaderPool.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportController.h"
#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "core/ServiceSeams.h"
#include "mpeg2props/MpegPropsRecord.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#ifndef LOAD_WITH_ALTERED_SEARCH_PATH
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#endif

namespace {

// Increasing hand-out stamps: two hand-outs never share one.
int64_t Now() {
    static std::atomic<int64_t> last{0};
    const int64_t t = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    int64_t prev = last.load();
    int64_t next;
    do {
        // When the clock has not moved on, the last stamp plus 1 is used: two calls at 500 give
        // 500 and 501. A failed exchange reloads prev, so next is worked out anew.
        next = std::max(t, prev + 1);
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}

bool IsHardwareInstance(IUnknown* instance) {
    void* p = nullptr;
    if (!instance || FAILED(instance->QueryInterface(IID_IWOXVideoStreamFrameGetter, &p)) || !p)
        return false;
    // Only the presence of the interface matters; the reference from the query is given back at
    // once.
    static_cast<IUnknown*>(p)->Release();
    return true;
}

// A non-null result carries a reference that the caller must release.
template <typename I> I* Query(IUnknown* object, REFIID iid) {
    void* p = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &p)))
        return nullptr;
    return static_cast<I*>(p);
}

// The pooled modules and their colours in the pool view.
struct ModuleColour {
    GUID id;
    COLORREF colour;
};
// COLORREF keeps red in the lowest byte: the entries are red, blue and cyan.
const ModuleColour kModuleColours[] = {
    {{0x56D398DF, 0xF37D, 0x4D6D, {0x94, 0xCC, 0x8B, 0x3E, 0xA3, 0x6C, 0x3A, 0x39}}, 0x0000FF},
    {{0xBF8FE8F0, 0x69C0, 0x4DCD, {0xA3, 0x8C, 0xE6, 0xCF, 0x9B, 0x3C, 0x63, 0xCE}}, 0xFF0000},
    {{0xB9C7DA5C, 0x0ADE, 0x459A, {0x87, 0xFB, 0x61, 0x43, 0x8A, 0x8F, 0x67, 0x26}}, 0xFFFF00},
};

// The most hardware readers of one module (the pool view may raise it).
constexpr int32_t kDefaultMaxHardwareReaders = 2;
// Frames this close to an instance's last one are read on through it (ms).
constexpr int32_t kNearPosition = 160;
// The frame size the pool admits hardware instances for.
constexpr int32_t kAdmissionWidth = 1440, kAdmissionHeight = 1080;

} // namespace

// Compares raw bytes. That is not the numeric order of the GUID fields, but it is a consistent
// one, which is all a map key needs.
bool GuidLess::operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

bool GetModuleColour(const GUID& moduleId, COLORREF* colour) {
    for (const ModuleColour& m : kModuleColours) {
        if (IsEqualGUID(m.id, moduleId)) {
            if (colour)
                *colour = m.colour;
            return true;
        }
    }
    return false;
}

// Takes its own copy because it sorts. {1, 2, 4} gives 3, {2, 3} gives 1, and duplicates do no
// harm: {1, 1, 2} gives 3.
int32_t LowestFreeReaderNumber(std::vector<int32_t> used) {
    std::sort(used.begin(), used.end());
    int32_t n = 1;
    for (int32_t u : used) {
        if (u == n)
            ++n;
        else if (u > n)
            break;
    }
    return n;
}

// Undoes only what stateFlags says was begun, and ends reading before it closes the file or the
// audio. The caller's reference to the instance is left alone.
void StopPooledReader(IUnknown* instance, uint32_t stateFlags) {
    if (!instance)
        return;
    if (auto* stream = Query<IWOXVideoStream>(instance, IID_IWOXVideoStream)) {
        if (stateFlags & RWS_FRAME_READING)
            stream->EndFrameRead();
        if (stateFlags & RWS_FILE_OPEN)
            stream->CloseVideoStream();
        stream->Release();
    }
    if (auto* audio = Query<IWOXBasicAudioReader>(instance, IID_IWOXBasicAudioReader)) {
        if (stateFlags & RWS_AUDIO_READING)
            audio->EndAudioRead();
        if (stateFlags & RWS_AUDIO_OPEN)
            audio->CloseAudio();
        audio->Release();
    }
}

// ---------------------------------------------------------------------------------------------

CVideoReaderPoolManager::CVideoReaderPoolManager() : m_creator(std::this_thread::get_id()) { GetSharedReaderLock(); }

CVideoReaderPoolManager::~CVideoReaderPoolManager() { ReleaseAllPoolReaders(); }

int32_t CVideoReaderPoolManager::ProcessorNeed(const GUID& moduleId) {
    // GetReaderInstance calls this with the lock already held, which works because the mutex is
    // recursive.
    std::lock_guard shared(GetSharedReaderLock());
    const auto it = m_processorNeed.find(moduleId);
    return it == m_processorNeed.end() ? 1 : it->second;
}

int32_t CVideoReaderPoolManager::HardwareNeed(const GUID& moduleId) {
    std::lock_guard shared(GetSharedReaderLock());
    const auto it = m_hardwareNeed.find(moduleId);
    return it == m_hardwareNeed.end() ? 1 : it->second;
}

// Mode 0 counts all entries, mode 1 the hardware entries of the module (of every module for a zero
// GUID), mode 2 the module's processor entries. Other modes give 0.
int32_t CVideoReaderPoolManager::CountPoolReaders(const GUID& moduleId, int32_t mode) {
    std::lock_guard shared(GetSharedReaderLock());
    static const GUID none = {};
    int32_t count = 0;
    for (const VideoReaderPoolInfo& e : m_entries) {
        if (mode == 0)
            ++count;
        else if (mode == 1 && e.hardware && (IsEqualGUID(moduleId, none) || IsEqualGUID(e.moduleId, moduleId)))
            ++count;
        else if (mode == 2 && !e.hardware && IsEqualGUID(e.moduleId, moduleId))
            ++count;
    }
    return count;
}

HRESULT CVideoReaderPoolManager::CountWrapperEntries(const GUID& wrapperId, int32_t* count) {
    if (!count)
        return E_POINTER;
    std::lock_guard shared(GetSharedReaderLock());
    *count = int32_t(std::count_if(m_entries.begin(), m_entries.end(),
                                   [&](const VideoReaderPoolInfo& e) { return IsEqualGUID(e.wrapperId, wrapperId); }));
    return S_OK;
}

void CVideoReaderPoolManager::MarkPoolEntryDetached(IWOXVideoImportPlugIn* oldInstance,
                                                    IWOXVideoImportPlugIn* newInstance) {
    std::lock_guard shared(GetSharedReaderLock());
    // Moves the mark when a wrapper changes instances: the old one's entry becomes detached, the
    // new one's attached. RetireEntry relies on the mark for the number of references to give
    // back.
    for (VideoReaderPoolInfo& e : m_entries)
        if (e.reader && (e.reader == oldInstance || e.reader == newInstance))
            e.detached = e.reader == oldInstance;
}

int32_t CVideoReaderPoolManager::AssignReaderNumber(const GUID& moduleId) {
    std::lock_guard shared(GetSharedReaderLock());
    std::vector<int32_t> used;
    for (const VideoReaderPoolInfo& e : m_entries)
        if (IsEqualGUID(e.moduleId, moduleId))
            used.push_back(e.readerNumber);
    return LowestFreeReaderNumber(std::move(used));
}

// Looks only at entries of this wrapper and takes the first one close enough to read on from, else
// its least recently used one. The stamp is renewed even if the caller then decides against the
// entry. The shared lock must be held.
VideoReaderPoolInfo* CVideoReaderPoolManager::PickNearPosition(const GUID& wrapperId, int64_t position) {
    VideoReaderPoolInfo* oldest = nullptr;
    for (VideoReaderPoolInfo& e : m_entries) {
        if (!IsEqualGUID(e.wrapperId, wrapperId))
            continue;
        // Uses the low 32 bits of both positions as signed values, widened so that the difference
        // cannot overflow. From 1000 to 1120 is 120 and near; from 1000 to 1200 is 200 and not.
        const int64_t distance = int64_t(int32_t(uint32_t(position))) - int64_t(int32_t(uint32_t(e.position)));
        if (distance >= -kNearPosition && distance <= kNearPosition) {
            e.lastUse = Now();
            return &e;
        }
        if (!oldest || e.lastUse < oldest->lastUse)
            oldest = &e;
    }
    if (oldest)
        oldest->lastUse = Now();
    return oldest;
}

// Leaves the stamp alone, since the caller may still fail to get the entry; it is renewed once the
// entry is really taken.
VideoReaderPoolInfo* CVideoReaderPoolManager::LeastRecentlyUsed(const GUID& moduleId, bool hardware) {
    VideoReaderPoolInfo* oldest = nullptr;
    for (VideoReaderPoolInfo& e : m_entries)
        if (IsEqualGUID(e.moduleId, moduleId) && e.hardware == hardware && (!oldest || e.lastUse < oldest->lastUse))
            oldest = &e;
    return oldest;
}

VideoReaderPoolInfo* CVideoReaderPoolManager::NewEntry(CWOXVideoReaderWrapper* wrapper, const GUID& wrapperId) {
    IWOXVideoImportPlugIn* reader = wrapper->Factory() ? wrapper->Factory()() : nullptr;
    if (!reader)
        return nullptr; // no instance, no entry
    VideoReaderPoolInfo entry;
    entry.owner = wrapper;
    entry.reader = reader;
    entry.wrapperId = wrapperId;
    entry.moduleId = wrapper->ModuleId();
    // Worked out before the entry joins the list, so the new entry does not count as a user of a
    // number.
    entry.readerNumber = AssignReaderNumber(wrapper->ModuleId());
    entry.hardware = IsHardwareInstance(reader);
    entry.position = wrapper->LastPosition();
    entry.lastUse = Now();
    m_entries.push_back(entry);
    // The list keeps its elements in place, so this address stays valid until the entry is erased.
    // Wrappers hold on to it as m_poolEntry.
    return &m_entries.back();
}

HRESULT CVideoReaderPoolManager::GetReaderInstance(CWOXVideoReaderWrapper* wrapper, IWOXVideoImportPlugIn** instance,
                                                   VideoReaderPoolInfo** entry) {
    if (!wrapper || !instance || !entry)
        return E_POINTER;
    std::lock_guard shared(GetSharedReaderLock());
    *instance = nullptr;
    *entry = nullptr;
    const GUID& module = wrapper->ModuleId();

    // 1. What one engine frame needed of the module so far.
    int32_t processorNeed = 1, hardwareNeed = 1;
    // The low 16 bits count processor uses, the high 16 hardware uses: 0x00020003 means 3 and 2.
    // Taking the maximum with the stored value lets the needs only grow until they are reset.
    if (const uint32_t uses = GetEngineFrameUses(module)) {
        processorNeed = std::max<int32_t>(int32_t(uses & 0xFFFF), ProcessorNeed(module));
        hardwareNeed = std::max<int32_t>(int32_t(uses >> 16), HardwareNeed(module));
        m_processorNeed[module] = processorNeed;
        m_hardwareNeed[module] = hardwareNeed;
    }

    // 2. An instance that serves this wrapper already.
    int32_t own = 0;
    CountWrapperEntries(wrapper->WrapperId(), &own);
    if (own > 0) {
        VideoReaderPoolInfo* picked = PickNearPosition(wrapper->WrapperId(), wrapper->LastPosition());
        // A wrapper used twice that has one instance is not served here but goes on to get a
        // second. The stamp just renewed makes its present instance the least likely one to be
        // taken below.
        if (picked && uint32_t(own) >= wrapper->UseCount()) {
            picked->owner = wrapper;
            picked->position = wrapper->LastPosition();
            // Of the three ways out, only this one sets RWF_NO_REPLAY; a new or taken-over
            // instance clears it.
            wrapper->m_wrapperFlags |= RWF_INSTANCE_HAS_FILE | RWF_NO_REPLAY;
            *instance = picked->reader;
            *entry = picked;
            // A detached entry's extra reference comes back to the wrapper when it attaches; an
            // attached one is the wrapper's current instance already.
            return S_OK;
        }
    }

    // 3 and 4. Whether a new instance may be made.
    // A wanted hardware instance that video memory does not admit is made or taken as a
    // processor instance of the wrapper's own module, never another module's.
    bool wantHardware = (wrapper->WrapperFlags() & RWF_HARDWARE_WANTED) && IsHardwareReadingAllowed();
    bool makeNew = false;
    bool admitted = false; // a new hardware instance fits into video memory
    if (wantHardware) {
        const int32_t m = CountPoolReaders(module, 1);
        // Below the need, or with none at all, a new hardware instance is wanted if memory admits
        // it. With enough of them, makeNew stays false and an existing one is taken over.
        if (m < hardwareNeed || m == 0) {
            admitted = IsReaderPossibleForFrameSize(kAdmissionWidth, kAdmissionHeight);
            makeNew = admitted;
            wantHardware = admitted;
        }
    }
    // Must come second: a hardware wish refused above has cleared wantHardware and is handled here
    // as a processor one.
    if (!wantHardware) {
        const int32_t m = CountPoolReaders(module, 2);
        makeNew = m < processorNeed || m == 0;
    }

    // 6. Taking an instance of the wrapper's own module and kind over.
    VideoReaderPoolInfo* taken = nullptr;
    if (!makeNew) {
        taken = LeastRecentlyUsed(module, wantHardware);
        // An instance whose owner's guarded frame is held on another thread cannot be taken now.
        // (A successful try keeps the owner's lock until it has given the instance up.)
        if (taken && taken->owner && taken->owner != wrapper && !taken->owner->OwnLock().try_lock())
            taken = nullptr;
        // Nothing can be taken, so one is made even beyond the need. admitted is false on this
        // path, so no spare comes with it.
        if (!taken)
            makeNew = true;
    }

    if (makeNew) {
        // 5. A hardware instance comes with a spare beside it, brought into the same state.
        if (admitted && CountPoolReaders(module, 1) < kDefaultMaxHardwareReaders) {
            // The zero wrapper id and the cleared owner mark the spare as nobody's: it can be
            // taken over later without an owner having to give it up.
            if (VideoReaderPoolInfo* spare = NewEntry(wrapper, GUID{})) {
                spare->owner = nullptr;
                wrapper->ApplyRecordedState(spare->reader);
            }
        }
        VideoReaderPoolInfo* fresh = NewEntry(wrapper, wrapper->WrapperId());
        if (!fresh)
            return E_FAIL;
        fresh->reader->AddRef(); // the wrapper's
        wrapper->m_wrapperFlags &= ~RWF_NO_REPLAY;
        *instance = fresh->reader;
        *entry = fresh;
        return S_OK;
    }

    // From here on an entry with a foreign owner has that owner's lock held, so no return may be
    // added before the unlock.
    taken->lastUse = Now();
    taken->reader->AddRef(); // the wrapper's
    taken->wrapperId = wrapper->WrapperId();
    taken->position = wrapper->LastPosition();
    if (CWOXVideoReaderWrapper* owner = taken->owner) {
        // The owner holds this very instance, then gives it up: its state is kept for later.
        owner->AttachReader(taken->reader);
        // The order matters: the status is recorded while the instance still has the owner's file
        // open, then StopPooledReader closes it, and only then are the owner's interfaces
        // released. The AddRef above keeps the instance alive through this.
        owner->SnapshotStatus();
        owner->m_wrapperFlags =
            (owner->m_wrapperFlags & ~(RWF_REPLAYED | RWF_NEEDS_INSTANCE | RWF_INSTANCE_HAS_FILE)) | RWF_NEEDS_INSTANCE;
        StopPooledReader(taken->reader, owner->m_stateFlags);
        owner->ReleaseInterfaces();
        if (owner->m_poolEntry == taken)
            owner->m_poolEntry = nullptr;
        if (owner != wrapper)
            owner->OwnLock().unlock();
    }
    // The owner took the detached reference back on attaching and released it with its interfaces;
    // a mark left standing would make RetireEntry release once too often.
    taken->detached = false;
    taken->owner = wrapper;
    wrapper->m_wrapperFlags &= ~(RWF_INSTANCE_HAS_FILE | RWF_NO_REPLAY);
    *instance = taken->reader;
    *entry = taken;
    return S_OK;
}

// Cuts the link between an entry and its owner. False means that the owner is busy on another
// thread; nothing has been changed then and the caller may try again.
bool CVideoReaderPoolManager::ReleaseOwnerOf(VideoReaderPoolInfo& entry) {
    CWOXVideoReaderWrapper* owner = entry.owner;
    if (!owner)
        return true;
    // An owner reading through the instance must fetch another before its next call. Readers take
    // their own lock before the shared one, which is held here: the owner's lock is only tried.
    const bool reading = owner->m_reader == entry.reader;
    if (reading && !owner->OwnLock().try_lock())
        return false;
    if (owner->m_poolEntry == &entry)
        owner->m_poolEntry = nullptr;
    if (reading) {
        owner->DetachReaderInstance();
        owner->OwnLock().unlock();
    }
    return true;
}

bool CVideoReaderPoolManager::RetireEntry(std::list<VideoReaderPoolInfo>::iterator it, bool stop) {
    // Read before ReleaseOwnerOf, while the owner is still tied to the instance: StopPooledReader
    // needs the flags to know what to close.
    const uint32_t stateFlags = it->owner ? it->owner->m_stateFlags : 0;
    if (!ReleaseOwnerOf(*it))
        return false;
    // Reader and reference count are copied out because the erase ends the entry. Erasing first
    // also means that the list no longer names the instance when its last reference goes.
    IWOXVideoImportPlugIn* reader = it->reader;
    // A detached entry holds the reference its owner gave back besides the pool's own.
    const int refs = it->detached ? 2 : 1;
    if (stop)
        StopPooledReader(reader, stateFlags);
    m_entries.erase(it);
    for (int i = 0; i < refs; ++i)
        reader->Release();
    return true;
}

bool CVideoReaderPoolManager::RemovePoolEntry(VideoReaderPoolInfo* entry, bool keep) {
    std::lock_guard shared(GetSharedReaderLock());
    // Compares addresses without reading through entry, so a pointer to an entry that has already
    // gone is simply not found and counts as removed.
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const VideoReaderPoolInfo& e) { return &e == entry; });
    if (it == m_entries.end())
        return true;
    if (keep) {
        // The kept entry loses its owner but not its wrapper id: the same wrapper can pick it up
        // again, and others can take it over.
        if (it->owner && it->owner->m_poolEntry == entry)
            it->owner->m_poolEntry = nullptr;
        it->owner = nullptr;
        return true;
    }
    return RetireEntry(it, true);
}

bool CVideoReaderPoolManager::RemovePoolEntriesOf(CWOXVideoReaderWrapper* wrapper) {
    std::lock_guard shared(GetSharedReaderLock());
    bool any = false;
    for (;;) {
        // Searches from the start each time, since RetireEntry erases the element found.
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const VideoReaderPoolInfo& e) { return e.owner == wrapper; });
        if (it == m_entries.end())
            return any;
        any = true;
        // The caller holds the wrapper's own lock, so its entries always go.
        if (!RetireEntry(it, true))
            return any;
    }
}

void CVideoReaderPoolManager::OrphanPoolEntriesOf(CWOXVideoReaderWrapper* wrapper) {
    std::lock_guard shared(GetSharedReaderLock());
    // Leaves the instances running in the pool for others and only makes sure that no entry points
    // to this wrapper any more. The wrapper's own m_poolEntry is not touched here.
    for (VideoReaderPoolInfo& e : m_entries)
        if (e.owner == wrapper)
            e.owner = nullptr;
}

void CVideoReaderPoolManager::ReleasePoolReaders(bool hardware, bool onlyCompressed) {
    for (;;) {
        // The lock is taken anew and the search restarted for each entry, because the list can
        // change while WaitForBusyOwner lets other threads in.
        std::unique_lock shared(GetSharedReaderLock());
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const VideoReaderPoolInfo& e) {
            if (e.hardware != hardware)
                return false;
            if (!onlyCompressed)
                return true;
            auto* stream = Query<IWOXVideoStream>(e.reader, IID_IWOXVideoStream);
            bool compressed = false;
            IsMovieStream(stream, &compressed);
            if (stream)
                stream->Release();
            return compressed;
        });
        if (it == m_entries.end())
            return;
        // Released without StopPooledReader: open reads and files are left to the instance's own
        // release.
        if (!RetireEntry(it, false))
            WaitForBusyOwner(shared);
    }
}

void CVideoReaderPoolManager::ReleaseAllPoolReaders() {
    std::unique_lock shared(GetSharedReaderLock());
    DumpReaderPool();
    // Goes from the newest entry to the oldest and repeats until the list is empty; a busy owner
    // delays this but its entry is not skipped.
    while (!m_entries.empty())
        if (!RetireEntry(std::prev(m_entries.end()), true))
            WaitForBusyOwner(shared);
    for (auto& n : m_processorNeed)
        n.second = 1;
    for (auto& n : m_hardwareNeed)
        n.second = 1;
}

// This thread must hold the recursive lock exactly once, or the unlock would not let the owner in.
// Iterators from before the call may be invalid afterwards.
void CVideoReaderPoolManager::WaitForBusyOwner(std::unique_lock<std::recursive_mutex>& shared) {
    // An owner inside a call on another thread may be waiting for the shared lock: it is let
    // finish its call before its instance goes.
    shared.unlock();
    std::this_thread::yield();
    shared.lock();
}

void CVideoReaderPoolManager::ResetPoolNeeds() {
    std::lock_guard shared(GetSharedReaderLock());
    for (auto& n : m_processorNeed)
        n.second = 1;
    for (auto& n : m_hardwareNeed)
        n.second = 1;
    // Needed as well: otherwise the next GetReaderInstance would raise the needs again from the
    // old counts.
    ClearEngineFrameUses();
}

int32_t CVideoReaderPoolManager::GetPoolEntryCount() {
    std::lock_guard shared(GetSharedReaderLock());
    return int32_t(m_entries.size());
}

bool CVideoReaderPoolManager::DescribePoolEntry(int32_t index, std::string* text, int64_t* position) {
    std::lock_guard shared(GetSharedReaderLock());
    if (index < 0 || size_t(index) >= m_entries.size())
        return false;
    // The index follows the order of creation and shifts when an earlier entry goes, so it is good
    // only for a look at the moment.
    const VideoReaderPoolInfo& e = *std::next(m_entries.begin(), index);
    if (text)
        *text = std::string(e.owner ? e.owner->RecordedPath() : "") + (e.hardware ? " [GPU]" : " [CPU]");
    if (position)
        *position = e.position;
    return true;
}

bool CVideoReaderPoolManager::GetPoolEntryInfo(CWOXVideoReaderWrapper* owner, int32_t* readerNumber, GUID* moduleId) {
    std::lock_guard shared(GetSharedReaderLock());
    for (const VideoReaderPoolInfo& e : m_entries) {
        // Spare and kept entries have a null owner; the second test keeps a null argument from
        // matching them.
        if (e.owner == owner && owner) {
            if (readerNumber)
                *readerNumber = e.readerNumber;
            if (moduleId)
                *moduleId = e.moduleId;
            return true;
        }
    }
    return false;
}

void CVideoReaderPoolManager::DumpReaderPool() {
    std::lock_guard shared(GetSharedReaderLock());
    TraceLog("----> ReaderPool Dump: \n");
    int32_t index = 0;
    for (const VideoReaderPoolInfo& e : m_entries) {
        auto* stream = Query<IWOXVideoStream>(e.reader, IID_IWOXVideoStream);
        if (stream) {
            VideoStreamInfo info = {};
            info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
            const bool gpu = SUCCEEDED(stream->GetStreamInfo(&info)) && info.vsi_FormatCode == VSI_FORMAT_HARDWARE;
            const std::string text = std::string(e.owner ? e.owner->RecordedPath() : "") + (gpu ? " [GPU]" : " [CPU]");
            // The references apart from this look: the query's own and the count's AddRef.
            const int32_t refs = int32_t(stream->AddRef()) - 2;
            stream->Release();
            // With one reference of the pool and one of a wrapper, AddRef returns 4 and 2 remain.
            // At 0 or less not even the pool's own is left.
            if (refs <= 0)
                TraceLog("----> ILL READER FOUND !!!\n");
            TraceLog("----> Reader no. %i, %s, module refs: %i \n", index, text.c_str(), refs);
            stream->Release();
        }
        ++index;
    }
    TraceLog("----> ReaderPool Dump End: \n");
}

// ---- hardware reader admission ---------------------------------------------------------------

namespace {

std::mutex g_queriesLock;
HardwareReaderQueries g_queries;

HardwareReaderQueries Queries() {
    // Returns a copy, so the callbacks are called without this lock and may themselves use the
    // table.
    std::lock_guard lock(g_queriesLock);
    return g_queries;
}

CLoggerRegistryItem& HardwareLog() {
    // Never freed, so code that runs late at program end can still log through it.
    static auto* item = new CLoggerRegistryItem("HW MPEG Reader", 1);
    return *item;
}

struct HWReaderCounter {
    bool detected = false;
    int32_t kind = 2; // 2 unknown, 1 NVIDIA, 0 ATI
    uint64_t total = 0;
    bool lastAnswer = true;
};
std::mutex g_counterLock;
HWReaderCounter g_counter;

// Expects g_counterLock to be held. The mark is set before the query, so a failed query is not
// repeated until ResetHardwareReaderCounter. The name search is case-sensitive; a renderer with
// neither word keeps kind 2, for which Admit refuses.
void Detect(const HardwareReaderQueries& q) {
    if (g_counter.detected)
        return;
    g_counter.detected = true;
    std::string name;
    uint64_t total = 0;
    if (!q.videoHardwareInformation || !q.videoHardwareInformation(&name, &total))
        return;
    g_counter.total = total;
    const char* word = nullptr;
    if (name.find("NVIDIA") != std::string::npos) {
        g_counter.kind = 1;
        word = "NVIDIA";
    } else if (name.find("ATI") != std::string::npos) {
        g_counter.kind = 0;
        word = "ATI";
    }
    if (word)
        GlobalLogPrintf(HardwareLog().GetLevel(), "HWReaderCounter (): Found renderer: %s, means %s", name.c_str(),
                        word);
}

bool Admit(int32_t width, int32_t height) {
    const HardwareReaderQueries q = Queries();
    // The callbacks run under this plain mutex, so they must not call back into the functions that
    // take it, such as GetTotalVideoMemory. The table was copied before, so the two locks are
    // never nested.
    std::lock_guard lock(g_counterLock);
    Detect(q);
    uint64_t used = 0;
    bool possible = false;
    // used < total also guards the unsigned subtraction below, which would otherwise wrap to a
    // huge free amount.
    if (q.videoHardwareInformation && g_counter.kind != 2 && g_counter.total != 0 && q.usedVideoResources &&
        q.usedVideoResources(&used) && used < g_counter.total) {
        const uint64_t free = g_counter.total - used;
        const int32_t level = HardwareLog().GetLevel();
        GlobalLogPrintf(level, "HWReaderCounter::IsReaderPossible (): Free resources: %i/%i MB. ",
                        int32_t(free >> 20), int32_t(free >> 20));
        // Estimated bytes per pixel of one reader. For 1440 x 1080 that is 85536000 bytes (81 MB)
        // with 55 and 46656000 (44 MB) with 30.
        const uint64_t perPixel = g_counter.kind == 1 ? 55 : 30;
        // Negative sizes become 0 instead of wrapping to huge ones; an empty picture then fits
        // into any free memory.
        const uint64_t size = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * perPixel;
        GlobalLogPrintf(level, "HWReaderCounter::IsReaderPossible (): calculated reader size: %i MB. ",
                        int32_t(size >> 20));
        possible = size < free;
    }
    g_counter.lastAnswer = possible;
    return possible;
}

using PropsCallback = HRESULT (*)(const uint8_t* record, void* context);
using GetMpegPropsFn = HRESULT (*)(const char* path, PropsCallback callback, void* context);

struct MpegProps {
    int32_t width = 0, height = 0, type = 3;
};

std::mutex g_mpegLock;

GetMpegPropsFn MpegPropsExport() {
    // Resolved on the first call only, and a failure is kept too: a DLL that appears later is not
    // picked up. The module stays loaded because the pointer is used for the rest of the run.
    static GetMpegPropsFn fn = [] {
        const std::string path = GetComponentFolder() + "/RegModule/mpeg2.dll";
        // The flag makes Windows look for the DLL's own dependencies in its folder rather than in
        // the program's.
        HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        return module ? reinterpret_cast<GetMpegPropsFn>(reinterpret_cast<void*>(GetProcAddress(module, "GetMpegProps")))
                      : nullptr;
    }();
    return fn;
}

std::map<std::string, MpegProps>& MpegCache() {
    static auto* cache = new std::map<std::string, MpegProps>;
    return *cache;
}

HRESULT TakeMpegProps(const uint8_t* record, void* context) {
    if (!record || !context)
        return E_POINTER;
    auto* props = static_cast<MpegProps*>(context);
    const uint32_t type = mpegprops::StreamType.Read(record);
    // Stored before the size test, so the type survives even when the record has no picture size.
    props->type = type == 1 ? 1 : type == 27 ? 2 : 3;
    if ((mpegprops::Flags.Read(record) & mpegprops::kHasPictureSize) == 0)
        return E_POINTER;
    props->width = int32_t(mpegprops::Width.Read(record));
    props->height = int32_t(mpegprops::Height.Read(record));
    return S_OK;
}

} // namespace

void SetHardwareReaderQueries(const HardwareReaderQueries* queries) {
    NoteServiceSeam("SetHardwareReaderQueries", queries != nullptr);
    std::lock_guard lock(g_queriesLock);
    // A null argument puts the default table back. Renderer and memory already detected stay until
    // ResetHardwareReaderCounter.
    g_queries = queries ? *queries : HardwareReaderQueries{};
    NoteServiceTable("SetHardwareReaderQueries", &g_queries);
}

void ResetHardwareReaderCounter() {
    std::lock_guard lock(g_counterLock);
    g_counter = HWReaderCounter{};
}

bool IsHardwareReadingAllowed() {
    const HardwareReaderQueries q = Queries();
    return q.hardwareReadingAllowed ? q.hardwareReadingAllowed() : IsHardwareReadingAllowedByController();
}

bool IsReaderPossibleForFrameSize(int32_t width, int32_t height) {
    // The memory limit concerns hardware readers only, so without them any size is possible.
    if (!IsHardwareReadingAllowed())
        return true;
    return Admit(width, height);
}

uint64_t GetTotalVideoMemory() {
    const HardwareReaderQueries q = Queries();
    std::lock_guard lock(g_counterLock);
    Detect(q);
    return g_counter.total;
}

bool GetMpegProperties(const char* path, int32_t* width, int32_t* height, bool* secondType) {
    int32_t w = 0, h = 0;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (secondType)
        *secondType = false;
    GetMpegPropsFn fn = MpegPropsExport();
    if (!fn || !path)
        return false;
    char buffer[260] = {};
    // Cuts the path at 259 characters; the zeroed buffer guarantees the terminator. The cut path
    // is also the cache key.
    std::strncpy(buffer, path, sizeof buffer - 1);
    MpegProps props;
    {
        // Held during the DLL call as well, so the export runs on one thread at a time and once
        // for each path.
        std::lock_guard lock(g_mpegLock);
        auto it = MpegCache().find(buffer);
        if (it != MpegCache().end()) {
            props = it->second;
        } else {
            if (FAILED(fn(buffer, &TakeMpegProps, &props)))
                props.width = props.height = 0;
            // Failures are cached too, as 0 x 0. A file replaced under the same path keeps its
            // first answer.
            MpegCache()[buffer] = props;
        }
    }
    w = props.width;
    h = props.height;
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (secondType)
        *secondType = props.type == 2;
    return w != 0 && h != 0;
}

bool IsHardwareReaderPossibleForFile(const char* path, bool* possible) {
    if (possible)
        *possible = false;
    int32_t width = 0, height = 0;
    if (!GetMpegProperties(path, &width, &height, nullptr))
        return false;
    // The two answers are independent: *possible tells whether memory suffices, the return value
    // whether the picture has at least 720 lines. A 1920 x 1080 file returns true even when it
    // does not fit.
    const bool fits = Admit(width, height);
    if (possible)
        *possible = fits;
    return height >= 720;
}
