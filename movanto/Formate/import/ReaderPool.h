// The reader pool: for each pooled import module a small set of reader instances lent to the
// pooled reader wrappers. A wrapper asking for an instance gets back the one that already serves
// it near the wanted position, a new one while its module has fewer instances than one engine
// frame needed so far, or the least recently used instance of its module, taken over from another
// wrapper. Hardware instances are admitted only while the video memory is free enough.
//
// Every operation runs under the shared reader lock (GetSharedReaderLock).
#pragma once

#include "Formate/import/VideoReaderWrapper.h"

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One pooled reader instance.
struct VideoReaderPoolInfo {
    // The wrapper that holds the instance now, or null when ownerless. The pool does not keep the
    // wrapper alive: a wrapper leaves its entries ownerless when it goes.
    CWOXVideoReaderWrapper* owner = nullptr;
    IWOXVideoImportPlugIn* reader = nullptr; // one reference (two while detached)
    GUID wrapperId = {};                     // the wrapper that last used it; zero for a spare
    int64_t position = 0;                    // of the last frame asked through it (ms)
    int64_t lastUse = 0;                     // stamp of the last hand-out
    bool detached = false;                   // the owner has switched to another instance meanwhile
    bool hardware = false;                   // answers the hardware frame getter
    int32_t readerNumber = -1;               // within its module, from 1
    GUID moduleId = {};
};

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const;
};

class CVideoReaderPoolManager {
public:
    // Made on the thread whose engine frames count (the GUI thread).
    CVideoReaderPoolManager();
    ~CVideoReaderPoolManager();
    CVideoReaderPoolManager(const CVideoReaderPoolManager&) = delete;
    CVideoReaderPoolManager& operator=(const CVideoReaderPoolManager&) = delete;

    // An instance for the wrapper (the wrapper's reference added); E_POINTER for missing
    // arguments, E_FAIL when nothing can be handed out.
    HRESULT GetReaderInstance(CWOXVideoReaderWrapper* wrapper, IWOXVideoImportPlugIn** instance,
                              VideoReaderPoolInfo** entry);
    // mode 0 all entries; 1 hardware instances of the module (of all with the null id); 2 processor
    // instances of the module.
    int32_t CountPoolReaders(const GUID& moduleId, int32_t mode);
    HRESULT CountWrapperEntries(const GUID& wrapperId, int32_t* count);
    void MarkPoolEntryDetached(IWOXVideoImportPlugIn* oldInstance, IWOXVideoImportPlugIn* newInstance);
    // False when the entry's owner was busy on another thread and the entry stays.
    bool RemovePoolEntry(VideoReaderPoolInfo* entry, bool keep);
    bool RemovePoolEntriesOf(CWOXVideoReaderWrapper* wrapper);
    // Entries of the wrapper kept in the pool without owner (the wrapper goes).
    void OrphanPoolEntriesOf(CWOXVideoReaderWrapper* wrapper);
    void ReleasePoolReaders(bool hardware, bool onlyCompressed);
    void ReleaseAllPoolReaders();
    void ResetPoolNeeds();
    int32_t AssignReaderNumber(const GUID& moduleId);
    int32_t ProcessorNeed(const GUID& moduleId);
    int32_t HardwareNeed(const GUID& moduleId);

    // The pool view.
    int32_t GetPoolEntryCount();
    bool DescribePoolEntry(int32_t index, std::string* text, int64_t* position);
    bool GetPoolEntryInfo(CWOXVideoReaderWrapper* owner, int32_t* readerNumber, GUID* moduleId);
    void DumpReaderPool();

    std::thread::id CreatorThread() const { return m_creator; }

private:
    VideoReaderPoolInfo* PickNearPosition(const GUID& wrapperId, int64_t position);
    VideoReaderPoolInfo* LeastRecentlyUsed(const GUID& moduleId, bool hardware);
    VideoReaderPoolInfo* NewEntry(CWOXVideoReaderWrapper* wrapper, const GUID& wrapperId);
    // The owner gives up its use of the entry's instance; false when its lock is held elsewhere.
    bool ReleaseOwnerOf(VideoReaderPoolInfo& entry);
    // Releases the owner, stops the instance when asked, erases the entry and drops its references.
    bool RetireEntry(std::list<VideoReaderPoolInfo>::iterator it, bool stop);
    void WaitForBusyOwner(std::unique_lock<std::recursive_mutex>& shared);

    std::list<VideoReaderPoolInfo> m_entries;
    std::map<GUID, int32_t, GuidLess> m_processorNeed;
    std::map<GUID, int32_t, GuidLess> m_hardwareNeed;
    std::thread::id m_creator;
};

// Ends the instance's reading in the order the recorded state flags say (RWS_*).
void StopPooledReader(IUnknown* instance, uint32_t stateFlags);
// The lowest number from 1 up that is not in use.
int32_t LowestFreeReaderNumber(std::vector<int32_t> used);
// The pool view's colour of a pooled module; false for modules that are not pooled.
bool GetModuleColour(const GUID& moduleId, COLORREF* colour);

// A wrapper lent instances by the pool: it holds none until its first operation. Without factory
// or pool an unpooled wrapper. Request flag 0x4 asks for a hardware reader.
IWOXVideoImportPlugIn* CreatePooledReaderWrapper(ReaderFactory factory, CVideoReaderPoolManager* pool,
                                                 uint32_t requestFlags, GUID moduleId);
// Removes every pool entry the wrapper owns; false for other objects.
bool RemoveFromPool(IWOXVideoStream* stream);

// ---- hardware reader admission ---------------------------------------------------------------

// What the admission asks of the program: whether hardware reading is allowed (the import
// controller's test; without it, never), and the graphics card (its renderer name, total and used
// video memory in bytes; without it no hardware reader fits).
struct HardwareReaderQueries {
    bool (*hardwareReadingAllowed)() = nullptr;
    bool (*videoHardwareInformation)(std::string* renderer, uint64_t* totalBytes) = nullptr;
    bool (*usedVideoResources)(uint64_t* usedBytes) = nullptr;
};
void SetHardwareReaderQueries(const HardwareReaderQueries* queries); // null: none

bool IsHardwareReadingAllowed();
// Whether a hardware reader for that frame size fits (true at once when hardware reading is not
// allowed).
bool IsReaderPossibleForFrameSize(int32_t width, int32_t height);
// The renderer's total video memory, 0 when unknown.
uint64_t GetTotalVideoMemory();
// Forgets the detected renderer (a new graphics card, tests).
void ResetHardwareReaderCounter();
// True when the MPEG file's picture is at least 720 lines high; possible: one more hardware reader
// for it fits.
bool IsHardwareReaderPossibleForFile(const char* path, bool* possible);
// The picture size of an MPEG file from the MPEG property module, and whether its stream is AVC.
bool GetMpegProperties(const char* path, int32_t* width, int32_t* height, bool* secondType);
