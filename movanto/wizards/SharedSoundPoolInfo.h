// A handle on the one catalogue of the process: every handle forwards to the shared instance,
// which the first handle creates and the last one destroys. Without an instance (it could not be
// made) each operation answers its empty value.
#pragma once

#include "wizards/SoundPoolInfo.h"

// Gives each user an object with the full catalogue interface while the data exists once per
// process. The class has no fields: constructor and destructor keep the count of handles, and the
// overrides pass their arguments on unchanged. Since the current source, pool and instrument are
// asked of the shared instance, a selection made through one handle is seen through the others.
// CSmartPreviewObject derives from this class, so the smart preview is itself a handle and keeps
// the catalogue alive as long as it exists.
class CCDSoundPoolInfo : public CSoundPoolInfoInterface {
public:
    CCDSoundPoolInfo();
    ~CCDSoundPoolInfo();
    // A copy would skip the constructor's increment but still run the destructor's decrement: with
    // one handle and its copy the count would go 1, 0, -1, and the first destructor would delete
    // the catalogue under the other object.
    CCDSoundPoolInfo(const CCDSoundPoolInfo&) = delete;
    CCDSoundPoolInfo& operator=(const CCDSoundPoolInfo&) = delete;

    int Reserved() override;
    int GetSourceCount(bool rescan) override;
    CString GetSourceLabel(int source) override;
    CString GetSourceName(int source) override;
    int GetCurrentSource() override;
    bool SelectSource(int source) override;
    bool IsCDSource(int source) override;
    bool IsCurrentSourceCD() override;
    bool IsScanned() override;
    CString ScanSources(bool force) override;
    CString FindRoot(const char* startFolder, const char* sourceName, bool force) override;
    bool IsValid() override;
    CString GetSourceRoot(int source) override;
    int GetPoolCount() override;
    CString GetPoolName(int pool) override;
    CString GetPoolPath(int pool) override;
    int GetCurrentPool() override;
    void SetCurrentPool(int pool) override;
    int GetInstrumentCount(int pool) override;
    CString GetInstrumentName(int pool, int instrument) override;
    CString GetInstrumentPath(int pool, int instrument) override;
    int GetCurrentInstrument() override;
    void SetCurrentInstrument(int instrument) override;
    int GetLoopCount(int pool, int instrument) override;
    CString GetLoopName(int pool, int instrument, int loop, CString* path) override;
    bool HasHarmonies(int pool, int instrument) override;
    bool IsHarmonyFile(const char* path) override;
    int GetHarmonyCount(int pool, int instrument, int loop, bool noLoad) override;
    int GetVariantHarmony(int pool, int instrument, int loop, int variant) override;
    int GetVariantCount(int pool, int instrument, int loop) override;
    CString GetVariantFile(int pool, int instrument, int loop, int variant,
                           WIN32_FIND_DATA** record) override;
    CString GetLoopFilePath(int pool, int instrument, int loop, int harmony,
                            WIN32_FIND_DATA** record) override;
    int GetHarmonyAtPosition(ProjektInfo* arrangement, int position) override;
    // Works on the caller's buffer in place, so a name that must be kept has to be copied first;
    // PreparePreview hands in its own copy of 260 characters.
    bool AdaptToHarmony(ProjektInfo* arrangement, int position, char* path) override;
    // The outputs count only when the answer is true.
    bool FindPoolAndInstrument(CString folder, int* pool, int* instrument) override;
    bool LocateFile(CString path, int* pool, int* instrument, int* loop, int* harmony) override;
    CString GetHarmonyFileName(int pool, int instrument, int loop, int harmony) override;
    bool FindHarmonyFile(int pool, int instrument, CString* result, CString base, int harmony) override;
    int FindLoopIndex(int pool, const char* filePath, CString* base) override;
    HANDLE FindFirstEntry(const char* pattern, WIN32_FIND_DATA* entry) override;
    BOOL FindNextEntry(HANDLE handle, WIN32_FIND_DATA* entry) override;
    BOOL CloseFind(HANDLE handle) override;
    bool Scan() override;
    int LoadInstrument(int pool, int instrument) override;
    int GetIntroCount(int pool, int instrument) override;
    CString GetIntroFile(int pool, int instrument, int index) override;
    int GetEndCount(int pool, int instrument) override;
    CString GetEndFile(int pool, int instrument, int index) override;
    int GetHarmonyFileCount(int pool, int instrument, int harmony) override;
    int GetFileCount(int pool, int instrument) override;
    CString GetHarmonyFile(int pool, int instrument, int harmony, int index) override;
    CString GetFileName(int pool, int instrument, int index) override;
    int GetLoopFileCount(int pool, int instrument, int loop) override;
};

// The shared instance (null while no handle lives) and the number of live handles.
CGlobalCDSoundPoolInfo* SharedSoundPoolInfo();
// Reaches 0 when the last handle goes and the instance with it. A value above 0 does not prove
// that SharedSoundPoolInfo answers an instance, since its allocation may have failed.
long SharedSoundPoolHandleCount();
// Tests: the next handle finds no memory for the instance.
void FailNextSharedSoundPoolCreation();
