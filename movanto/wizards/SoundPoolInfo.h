// The sound-pool catalogue: which pools a root folder holds, the instrument folders of each pool,
// the loops of each folder with their harmony variants and their intro and end parts; and the
// sources (content discs, the installed content folder, the user's own pool folder) a root is
// chosen from.
//
// Layout on disk: root/pool/instrument/file (at most 16 pools, 32 instrument folders a pool). Paths
// use '/'; a '\' given by a caller is read as '/'. Names compare ignoring ASCII case.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/SortStringArray.h"

struct ProjektInfo;

constexpr int SOUNDPOOL_MAX_POOLS = 16;
constexpr int SOUNDPOOL_MAX_INSTRUMENTS = 32;
constexpr int SOUNDPOOL_HARMONIES = 10; // harmony numbers 0 to 9
// GetLoopFilePath: one of the harmonies that exist, at random.
constexpr int SOUNDPOOL_RANDOM_HARMONY = INT32_MIN;

// The loop-file naming rule, in one place: the base (lower case), the variant character as written
// ("-" when there is none) and the harmony number (-1 for intro and end parts, for names without a
// dot and for an empty name). True only when the harmony number is above 0.
bool ParseLoopFileName(const char* fileName, CString* base, CString* variant, int* harmony);

// The catalogue as every user sees it; the operations in their slot order.
class CSoundPoolInfoInterface {
public:
    virtual int Reserved() = 0;
    virtual int GetSourceCount(bool rescan) = 0;
    virtual CString GetSourceLabel(int source) = 0;
    virtual CString GetSourceName(int source) = 0;
    virtual int GetCurrentSource() = 0;
    virtual bool SelectSource(int source) = 0;
    virtual bool IsCDSource(int source) = 0;
    virtual bool IsCurrentSourceCD() = 0;
    virtual bool IsScanned() = 0;
    virtual CString ScanSources(bool force) = 0;
    virtual CString FindRoot(const char* startFolder, const char* sourceName, bool force) = 0;
    virtual bool IsValid() = 0;
    virtual CString GetSourceRoot(int source) = 0;
    virtual int GetPoolCount() = 0;
    virtual CString GetPoolName(int pool) = 0;
    virtual CString GetPoolPath(int pool) = 0;
    virtual int GetCurrentPool() = 0;
    virtual void SetCurrentPool(int pool) = 0;
    virtual int GetInstrumentCount(int pool) = 0;
    virtual CString GetInstrumentName(int pool, int instrument) = 0;
    virtual CString GetInstrumentPath(int pool, int instrument) = 0;
    virtual int GetCurrentInstrument() = 0;
    virtual void SetCurrentInstrument(int instrument) = 0;
    virtual int GetLoopCount(int pool, int instrument) = 0;
    virtual CString GetLoopName(int pool, int instrument, int loop, CString* path) = 0;
    virtual bool HasHarmonies(int pool, int instrument) = 0;
    virtual bool IsHarmonyFile(const char* path) = 0;
    virtual int GetHarmonyCount(int pool, int instrument, int loop, bool noLoad) = 0;
    virtual int GetVariantHarmony(int pool, int instrument, int loop, int variant) = 0;
    virtual int GetVariantCount(int pool, int instrument, int loop) = 0;
    virtual CString GetVariantFile(int pool, int instrument, int loop, int variant,
                                   WIN32_FIND_DATA** record) = 0;
    virtual CString GetLoopFilePath(int pool, int instrument, int loop, int harmony,
                                    WIN32_FIND_DATA** record) = 0;
    virtual int GetHarmonyAtPosition(ProjektInfo* arrangement, int position) = 0;
    virtual bool AdaptToHarmony(ProjektInfo* arrangement, int position, char* path) = 0;
    virtual bool FindPoolAndInstrument(CString folder, int* pool, int* instrument) = 0;
    virtual bool LocateFile(CString path, int* pool, int* instrument, int* loop, int* harmony) = 0;
    virtual CString GetHarmonyFileName(int pool, int instrument, int loop, int harmony) = 0;
    virtual bool FindHarmonyFile(int pool, int instrument, CString* result, CString base, int harmony) = 0;
    virtual int FindLoopIndex(int pool, const char* filePath, CString* base) = 0;
    virtual HANDLE FindFirstEntry(const char* pattern, WIN32_FIND_DATA* entry) = 0;
    virtual BOOL FindNextEntry(HANDLE handle, WIN32_FIND_DATA* entry) = 0;
    virtual BOOL CloseFind(HANDLE handle) = 0;
    virtual bool Scan() = 0;
    virtual int LoadInstrument(int pool, int instrument) = 0;
    // These nine read the tables as they are: the caller loads the folder first.
    virtual int GetIntroCount(int pool, int instrument) = 0;
    virtual CString GetIntroFile(int pool, int instrument, int index) = 0;
    virtual int GetEndCount(int pool, int instrument) = 0;
    virtual CString GetEndFile(int pool, int instrument, int index) = 0;
    virtual int GetHarmonyFileCount(int pool, int instrument, int harmony) = 0;
    virtual int GetFileCount(int pool, int instrument) = 0;
    virtual CString GetHarmonyFile(int pool, int instrument, int harmony, int index) = 0;
    virtual CString GetFileName(int pool, int instrument, int index) = 0;
    virtual int GetLoopFileCount(int pool, int instrument, int loop) = 0;

protected:
    ~CSoundPoolInfoInterface() = default;
};

// The catalogue of one root folder, built on first demand. The sources and the folder enumeration
// are left to the class below.
class CSoundPoolInfo : public CSoundPoolInfoInterface {
public:
    bool IsScanned() override;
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
    bool AdaptToHarmony(ProjektInfo* arrangement, int position, char* path) override;
    bool FindPoolAndInstrument(CString folder, int* pool, int* instrument) override;
    bool LocateFile(CString path, int* pool, int* instrument, int* loop, int* harmony) override;
    CString GetHarmonyFileName(int pool, int instrument, int loop, int harmony) override;
    bool FindHarmonyFile(int pool, int instrument, CString* result, CString base, int harmony) override;
    int FindLoopIndex(int pool, const char* filePath, CString* base) override;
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

    virtual ~CSoundPoolInfo();
    virtual bool FolderHasMedia(const char* folder);
    virtual void EnumeratePools();
    virtual bool MoveInstrument(int pool, const char* name, const char* prefix, const char* part,
                                int position);
    virtual bool LoadPool(int pool, bool force);

    void Clear();
    bool EnsureScanned();
    bool EnsurePoolLoaded(int pool);
    bool EnsureInstrumentLoaded(int pool, int instrument);
    bool IsMediaFile(const char* name) const;
    void BuildVariantList(int pool, int instrument, int loop);
    bool FindFileRecord(int pool, int instrument, const char* name, WIN32_FIND_DATA** record);
    bool DetectHarmonies(int pool, int instrument);

    // The current root ('/' at its end) and source name.
    const CString& Root() const { return m_root; }
    const CString& SourceName() const { return m_sourceName; }

protected:
    CSoundPoolInfo();

    struct ListedName {
        std::string name;
        DWORD attributes;
    };
    // One instrument folder's tables.
    struct Folder {
        // The names the pool's listing found, kept until the folder's tables are read from them.
        std::vector<ListedName> listed;
        CString name;
        bool harmonyCapable = true;
        CSortStringArray loops;
        std::vector<DWORD> loopFileCounts; // at the index of the loop's name
        CSortStringArray files;
        CPtrArray records; // owned WIN32_FIND_DATA copies at the index of the file's name
        std::array<CStringArray, SOUNDPOOL_HARMONIES> harmonyFiles;
        CStringArray introFiles;
        CSortStringArray endFiles;
        void Empty();
    };
    Folder* FolderAt(int pool, int instrument); // null out of range
    bool InRange(int pool, int instrument) const;
    CString JoinFolder(const CString& folder, const char* name) const; // folder + name + '/'

    // What the derived class keeps up to date.
    struct Source {
        enum Kind { Disc, Installed, UserFolder } kind = Disc;
        CString driveRoot; // a disc's drive; empty for folders
        CString label;     // what the source list shows
        CString name;      // a disc's volume label; empty for folders
        CString root;      // the catalogue root found below it ('/' at its end)
    };
    std::vector<Source> m_sources;
    bool m_scanned = false;
    CString m_sourceName;
    CString m_root;
    bool m_needsScan = true;
    char m_separator = '/';
    CStringArray m_mediaExtensions;
    int m_currentPool = 0;
    int m_currentInstrument = 0;
    int m_variantPool = -1, m_variantInstrument = -1, m_variantLoop = -1;
    CSortStringArray m_variants;
    CString m_scratch;
    CStringArray m_poolNames;
    std::array<int16_t, SOUNDPOOL_MAX_POOLS> m_instrumentCounts{};
    bool m_harmonyListsLoaded = false;
    CStringArray m_withHarmonies;
    CStringArray m_withoutHarmonies;
    bool m_withoutHarmoniesRead = false;
    std::vector<std::unique_ptr<Folder>> m_folders; // pool x 32 + instrument

    CString GetInstrumentPathRaw(int pool, int instrument); // the tables as they are

private:
    std::vector<CString> ListSubFolders(const CString& folder);
    // The folder's names into names; true when one is a media file.
    bool ListKeepingNames(const CString& folder, std::vector<ListedName>* names);
};

// The catalogue the program uses: the sources, the root search, the validity of the root and the
// folder enumeration.
class CGlobalCDSoundPoolInfo : public CSoundPoolInfo {
public:
    CGlobalCDSoundPoolInfo();
    ~CGlobalCDSoundPoolInfo() override;

    int Reserved() override;
    int GetSourceCount(bool rescan) override;
    CString GetSourceLabel(int source) override;
    CString GetSourceName(int source) override;
    int GetCurrentSource() override;
    bool SelectSource(int source) override;
    bool IsCDSource(int source) override;
    bool IsCurrentSourceCD() override;
    CString ScanSources(bool force) override;
    CString FindRoot(const char* startFolder, const char* sourceName, bool force) override;
    bool IsValid() override;
    CString GetSourceRoot(int source) override;
    HANDLE FindFirstEntry(const char* pattern, WIN32_FIND_DATA* entry) override;
    BOOL FindNextEntry(HANDLE handle, WIN32_FIND_DATA* entry) override;
    BOOL CloseFind(HANDLE handle) override;

private:
    std::vector<CString> m_cdDrives; // the disc drives the last scan found
    bool IsCdDrive(const CString& driveRoot) const;
    bool RootIsExemptFromLabel(const CString& root) const;
};

// ---- Drives and volumes ----------------------------------------------------------------------------

// GetDriveTypeA of the drive that holds the path; DRIVE_UNKNOWN for an empty path.
UINT GetPathDriveType(const char* path);
// The path's folder can be read (critical-error boxes kept off while asking).
bool IsPathReady(const char* path);
// The root of the drive that holds the path ('/' at its end); empty for a stream or an empty path.
CString GetPathRoot(const char* path);
CString GetVolumeLabel(const char* path);
// The label as read less than 2 s ago for the same path, else read anew (one entry a process).
CString GetCachedVolumeLabel(const char* path);
void ForgetCachedVolumeLabel();

// The installed content folder ("install" "ContentPath"; "none" counts as none) and the user's own
// pool folder ("Paths" "SoundPoolHDDirectory").
CString GetInstalledContentPath();
const char* GetSoundPoolHDDirectory();
void SetSoundPoolHDDirectory(const char* folder); // null or "": none

// Paths with '/' only.
CString NormalizePoolPath(const char* path);
