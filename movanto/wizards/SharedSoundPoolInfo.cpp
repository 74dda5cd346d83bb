// The shared sound-pool catalogue and its handles.
#include "wizards/SharedSoundPoolInfo.h"

#include <new>

namespace {
// Counts the live handles and keeps one catalogue object behind them. A constructor raises the
// count and makes the catalogue if there is none; the destructor that brings the count back to
// zero deletes it. The forwarding methods read the shared pointer afresh on each call and keep
// nothing themselves, so a handle made while the allocation failed starts to work once a later
// handle succeeds. The pointer is tested and set without a lock, which is why handles must be made
// and destroyed on the GUI thread.
CGlobalCDSoundPoolInfo* g_shared = nullptr; // GUI thread only
volatile LONG g_handles = 0;                // ordered by InterlockedIncrement
bool g_failNext = false;                    // GUI thread only
} // namespace

// Lends the pointer without counting the borrower: it stays valid only while some handle lives, so
// a caller must neither delete it nor keep it beyond that.
CGlobalCDSoundPoolInfo* SharedSoundPoolInfo() {
    return g_shared;
}

// Counts handles, not instances: it is above zero even when the catalogue could not be allocated.
long SharedSoundPoolHandleCount() {
    return g_handles;
}

// The flag waits until a constructor finds no instance; while a catalogue exists, new handles
// neither fail nor clear it.
void FailNextSharedSoundPoolCreation() {
    g_failNext = true;
}

CCDSoundPoolInfo::CCDSoundPoolInfo() {
    // Counted whatever the outcome of the allocation below, because the destructor takes one off
    // unconditionally.
    InterlockedIncrement(&g_handles);
    // Tests the pointer, not the count: if the first handle got no memory, the second one tries
    // again.
    if (!g_shared) {
        if (g_failNext)
            g_failNext = false;
        else
            g_shared = new (std::nothrow) CGlobalCDSoundPoolInfo();
    }
}

CCDSoundPoolInfo::~CCDSoundPoolInfo() {
    // With two handles the count goes 2, 1, 0 and only the second destructor deletes. After a
    // failed allocation the pointer is null here, which delete accepts.
    if (InterlockedDecrement(&g_handles) == 0) {
        delete g_shared;
        // Cleared so that the next handle creates a new catalogue instead of using the deleted
        // one.
        g_shared = nullptr;
    }
}

int CCDSoundPoolInfo::Reserved() {
    return g_shared ? g_shared->Reserved() : 0;
}

int CCDSoundPoolInfo::GetSourceCount(bool rescan) {
    return g_shared ? g_shared->GetSourceCount(rescan) : 0;
}

CString CCDSoundPoolInfo::GetSourceLabel(int source) {
    return g_shared ? g_shared->GetSourceLabel(source) : CString();
}

CString CCDSoundPoolInfo::GetSourceName(int source) {
    return g_shared ? g_shared->GetSourceName(source) : CString();
}

// The empty value is -1 where an index is answered and 0 where a count is, so a loop over a count
// simply does not run.
int CCDSoundPoolInfo::GetCurrentSource() {
    return g_shared ? g_shared->GetCurrentSource() : -1;
}

bool CCDSoundPoolInfo::SelectSource(int source) {
    return g_shared ? g_shared->SelectSource(source) : false;
}

bool CCDSoundPoolInfo::IsCDSource(int source) {
    return g_shared ? g_shared->IsCDSource(source) : false;
}

bool CCDSoundPoolInfo::IsCurrentSourceCD() {
    return g_shared ? g_shared->IsCurrentSourceCD() : false;
}

bool CCDSoundPoolInfo::IsScanned() {
    return g_shared ? g_shared->IsScanned() : false;
}

CString CCDSoundPoolInfo::ScanSources(bool force) {
    return g_shared ? g_shared->ScanSources(force) : CString();
}

CString CCDSoundPoolInfo::FindRoot(const char* startFolder, const char* sourceName, bool force) {
    return g_shared ? g_shared->FindRoot(startFolder, sourceName, force) : CString();
}

bool CCDSoundPoolInfo::IsValid() {
    return g_shared ? g_shared->IsValid() : false;
}

CString CCDSoundPoolInfo::GetSourceRoot(int source) {
    return g_shared ? g_shared->GetSourceRoot(source) : CString();
}

int CCDSoundPoolInfo::GetPoolCount() {
    return g_shared ? g_shared->GetPoolCount() : 0;
}

CString CCDSoundPoolInfo::GetPoolName(int pool) {
    return g_shared ? g_shared->GetPoolName(pool) : CString();
}

CString CCDSoundPoolInfo::GetPoolPath(int pool) {
    return g_shared ? g_shared->GetPoolPath(pool) : CString();
}

int CCDSoundPoolInfo::GetCurrentPool() {
    return g_shared ? g_shared->GetCurrentPool() : -1;
}

// Without a catalogue the selection is dropped, not remembered: GetCurrentPool still answers -1
// afterwards.
void CCDSoundPoolInfo::SetCurrentPool(int pool) {
    if (g_shared)
        g_shared->SetCurrentPool(pool);
}

int CCDSoundPoolInfo::GetInstrumentCount(int pool) {
    return g_shared ? g_shared->GetInstrumentCount(pool) : 0;
}

CString CCDSoundPoolInfo::GetInstrumentName(int pool, int instrument) {
    return g_shared ? g_shared->GetInstrumentName(pool, instrument) : CString();
}

CString CCDSoundPoolInfo::GetInstrumentPath(int pool, int instrument) {
    return g_shared ? g_shared->GetInstrumentPath(pool, instrument) : CString();
}

int CCDSoundPoolInfo::GetCurrentInstrument() {
    return g_shared ? g_shared->GetCurrentInstrument() : -1;
}

void CCDSoundPoolInfo::SetCurrentInstrument(int instrument) {
    if (g_shared)
        g_shared->SetCurrentInstrument(instrument);
}

int CCDSoundPoolInfo::GetLoopCount(int pool, int instrument) {
    return g_shared ? g_shared->GetLoopCount(pool, instrument) : 0;
}

CString CCDSoundPoolInfo::GetLoopName(int pool, int instrument, int loop, CString* path) {
    return g_shared ? g_shared->GetLoopName(pool, instrument, loop, path) : CString();
}

bool CCDSoundPoolInfo::HasHarmonies(int pool, int instrument) {
    return g_shared ? g_shared->HasHarmonies(pool, instrument) : false;
}

bool CCDSoundPoolInfo::IsHarmonyFile(const char* path) {
    return g_shared ? g_shared->IsHarmonyFile(path) : false;
}

int CCDSoundPoolInfo::GetHarmonyCount(int pool, int instrument, int loop, bool noLoad) {
    return g_shared ? g_shared->GetHarmonyCount(pool, instrument, loop, noLoad) : 0;
}

int CCDSoundPoolInfo::GetVariantHarmony(int pool, int instrument, int loop, int variant) {
    return g_shared ? g_shared->GetVariantHarmony(pool, instrument, loop, variant) : -1;
}

int CCDSoundPoolInfo::GetVariantCount(int pool, int instrument, int loop) {
    return g_shared ? g_shared->GetVariantCount(pool, instrument, loop) : 0;
}

// Without a catalogue the record pointer is not written, so a caller that reads it afterwards must
// have set it to null before the call.
CString CCDSoundPoolInfo::GetVariantFile(int pool, int instrument, int loop, int variant,
                                         WIN32_FIND_DATA** record) {
    return g_shared ? g_shared->GetVariantFile(pool, instrument, loop, variant, record) : CString();
}

CString CCDSoundPoolInfo::GetLoopFilePath(int pool, int instrument, int loop, int harmony,
                                          WIN32_FIND_DATA** record) {
    return g_shared ? g_shared->GetLoopFilePath(pool, instrument, loop, harmony, record) : CString();
}

// The -1 is also what HarmonyAtPosition answers when no object gives a harmony, so callers need
// only one test for both cases.
int CCDSoundPoolInfo::GetHarmonyAtPosition(ProjektInfo* arrangement, int position) {
    return g_shared ? g_shared->GetHarmonyAtPosition(arrangement, position) : -1;
}

// Without a catalogue the buffer keeps the caller's path, and the file can still be used as it was
// named.
bool CCDSoundPoolInfo::AdaptToHarmony(ProjektInfo* arrangement, int position, char* path) {
    return g_shared ? g_shared->AdaptToHarmony(arrangement, position, path) : false;
}

bool CCDSoundPoolInfo::FindPoolAndInstrument(CString folder, int* pool, int* instrument) {
    return g_shared ? g_shared->FindPoolAndInstrument(folder, pool, instrument) : false;
}

// Without a catalogue none of the four outputs is written; test the result before reading them.
bool CCDSoundPoolInfo::LocateFile(CString path, int* pool, int* instrument, int* loop, int* harmony) {
    return g_shared ? g_shared->LocateFile(path, pool, instrument, loop, harmony) : false;
}

CString CCDSoundPoolInfo::GetHarmonyFileName(int pool, int instrument, int loop, int harmony) {
    return g_shared ? g_shared->GetHarmonyFileName(pool, instrument, loop, harmony) : CString();
}

bool CCDSoundPoolInfo::FindHarmonyFile(int pool, int instrument, CString* result, CString base, int harmony) {
    return g_shared ? g_shared->FindHarmonyFile(pool, instrument, result, base, harmony) : false;
}

int CCDSoundPoolInfo::FindLoopIndex(int pool, const char* filePath, CString* base) {
    return g_shared ? g_shared->FindLoopIndex(pool, filePath, base) : -1;
}

// INVALID_HANDLE_VALUE is the Win32 failure answer, so code written in the style of FindFirstFile
// ends its search here without a special case.
HANDLE CCDSoundPoolInfo::FindFirstEntry(const char* pattern, WIN32_FIND_DATA* entry) {
    return g_shared ? g_shared->FindFirstEntry(pattern, entry) : INVALID_HANDLE_VALUE;
}

// Zero ends the usual do-while enumeration.
BOOL CCDSoundPoolInfo::FindNextEntry(HANDLE handle, WIN32_FIND_DATA* entry) {
    return g_shared ? g_shared->FindNextEntry(handle, entry) : 0;
}

// All three search calls reach the same shared object, so a search opened through one handle can
// be closed through another.
BOOL CCDSoundPoolInfo::CloseFind(HANDLE handle) {
    return g_shared ? g_shared->CloseFind(handle) : 0;
}

bool CCDSoundPoolInfo::Scan() {
    return g_shared ? g_shared->Scan() : false;
}

int CCDSoundPoolInfo::LoadInstrument(int pool, int instrument) {
    return g_shared ? g_shared->LoadInstrument(pool, instrument) : 0;
}

int CCDSoundPoolInfo::GetIntroCount(int pool, int instrument) {
    return g_shared ? g_shared->GetIntroCount(pool, instrument) : 0;
}

CString CCDSoundPoolInfo::GetIntroFile(int pool, int instrument, int index) {
    return g_shared ? g_shared->GetIntroFile(pool, instrument, index) : CString();
}

int CCDSoundPoolInfo::GetEndCount(int pool, int instrument) {
    return g_shared ? g_shared->GetEndCount(pool, instrument) : 0;
}

CString CCDSoundPoolInfo::GetEndFile(int pool, int instrument, int index) {
    return g_shared ? g_shared->GetEndFile(pool, instrument, index) : CString();
}

int CCDSoundPoolInfo::GetHarmonyFileCount(int pool, int instrument, int harmony) {
    return g_shared ? g_shared->GetHarmonyFileCount(pool, instrument, harmony) : 0;
}

int CCDSoundPoolInfo::GetFileCount(int pool, int instrument) {
    return g_shared ? g_shared->GetFileCount(pool, instrument) : 0;
}

CString CCDSoundPoolInfo::GetHarmonyFile(int pool, int instrument, int harmony, int index) {
    return g_shared ? g_shared->GetHarmonyFile(pool, instrument, harmony, index) : CString();
}

CString CCDSoundPoolInfo::GetFileName(int pool, int instrument, int index) {
    return g_shared ? g_shared->GetFileName(pool, instrument, index) : CString();
}

// As in the other methods, the indices are passed on unchecked: this layer tests only for the
// missing catalogue.
int CCDSoundPoolInfo::GetLoopFileCount(int pool, int instrument, int loop) {
    return g_shared ? g_shared->GetLoopFileCount(pool, instrument, loop) : 0;
}
