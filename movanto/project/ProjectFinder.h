// Finding what a project refers to when its paths no longer hold: a media file under its old
// name in the likely folders, the hard-disk wave project built earlier from a media file, or the
// open wave project of a media file; and the test whether a wave project on disk really belongs
// to a media file (its "SHDP" header and the "mcso"/"mcao" identity checksums). The searches
// never ask the user. The folder-tree searches look at mounted drives only, are bounded in depth,
// time and folders visited, never follow links, and stop when the continue flag is cleared.
#pragma once

#include "core/ResultCodes.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CProjectFileName;

// The media is missing but the wave project names its source file.
#ifndef PLR_SOURCE_NAMED
#define PLR_SOURCE_NAMED static_cast<HRESULT>(0x80004F0F)
#endif

// FindMissingFile options, word 0.
#define PFO_FOUND_MEDIA_FOR_HDP 0x40u // out: the found file replaces a wave project by its media
#define PFO_REEXTRACT_AUDIO 0x80u     // may extract the audio of the album-hint video again
#define PFO_TREE_SEARCH 0x100u        // may search every folder below the file's own folder
// FindMissingFile options, word 1.
#define PFO1_NO_REPLACEMENT 0x800u // the replacement path is not taken

// FindHdProjectOfMedia search flags.
#define FHP_SKIP_PATTERN 0x10000u // no "Name_ext_*.HDP" pattern search
#define FHP_SKIP_EXACT 0x20000u   // no "Name_ext.HDP" and "Name.HDP"

// Limits of the folder-tree searches.
struct TFinderLimits {
    int32_t maxDepth;         // folders below the start of an unlimited search; 12
    uint32_t maxFolders;      // folders listed in one search; 200000
    uint32_t maxMilliseconds; // time of one search; 20000
};

class CFindAviProjectFilter;

class CProjectFinder {
public:
    static constexpr size_t kTextSize = 260;
    struct TFields {
        char path[kTextSize];
        char folderHint[kTextSize];
        char replacementPath[kTextSize];
        char albumHint[kTextSize];
        char extraFolder[kTextSize];
    };

    // Each text copied; a null text gives an empty field, a text of 260 characters or more too.
    CProjectFinder(const char* path, const char* folderHint, const char* replacementPath,
                   const char* albumHint, const char* extraFolder);
    explicit CProjectFinder(const TFields& fields);
    explicit CProjectFinder(const CProjectFileName& name);
    virtual ~CProjectFinder();

    const TFields& Fields() const { return m_Fields; }

    // True for a non-empty path that is no lone separator, no directory, and names a file.
    static bool CandidateExists(const char* path);

    // 0 with out (260 characters) holding the found path, else a failure code with out holding
    // the last candidate. options: two words (PFO_ and PFO1_ bits) or null.
    HRESULT FindMissingFile(char* out, DWORD* options, ProjektInfo* arrangement);
    // 0 with out holding a hard-disk wave project built from the media file (the finder's path)
    // in its own folder, the HD folder or the export folder; else PLR_NO_PROJECT.
    HRESULT FindHdProjectOfMedia(char* out, void* unused, DWORD searchFlags);
    // The finder's path is a wave project; which media it needs and where it is: 0,
    // PLR_FOUND_ELSEWHERE, PLR_SOURCE_NAMED or PLR_NO_PROJECT. secondOut (260) may be null.
    HRESULT CheckWaveProjectMedia(char* out, BOOL useSourceFile, char* secondOut);
    // 0 with *out an open wave project made from the media file, else PLR_NO_PROJECT.
    HRESULT FindOpenWaveProjectForMedia(ProjektInfo** out, CFindAviProjectFilter* filter, int32_t partCount,
                                        int32_t option);
    // The finder's path is a video description file: its recorded-audio path into recordedOut and
    // the wave project found for that recording into out: 0, else PLR_NO_PROJECT.
    HRESULT FindRecordedAudioOfDescription(char* out, char* recordedOut);

    // True when the wave project file belongs to the media file (header and checksums).
    static bool MatchesWaveProject(const char* waveProjectPath, const char* mediaPath);

    // The limits of the folder-tree searches of every finder (tests lower them).
    static void SetLimits(const TFinderLimits& limits);
    static TFinderLimits GetLimits();
    static TFinderLimits DefaultLimits();

private:
    HRESULT FindInRememberedFolders(char* out, ProjektInfo* arrangement);
    HRESULT SearchFolderCombinations(char* out, const char* baseFolder);
    HRESULT FindInParentFolders(char* out);
    HRESULT FindInHintFolders(char* path);

    TFields m_Fields;
};

// The program-wide list of folders in which the user found missing files, per arrangement,
// newest first. In memory only; forgotten entries of an arrangement go when it is freed.
class CImportPathMemory {
public:
    struct t_pathEntry {
        char folder[260];
        const ProjektInfo* arrangement;
    };
    // Adds an entry at the head and makes the folder the alternative import folder
    // ("Paths" "AlternateImportDirectory"). An empty or over-long folder is not remembered.
    static void RememberImportFolder(const char* folder, const ProjektInfo* arrangement);
    // 0 with the next entry of the arrangement at or after *index (moved past it); E_FAIL with
    // *index -1 when there is none.
    static HRESULT NextFolderOfArrangement(char* folder, int32_t* index, const ProjektInfo* arrangement);
    // 0 with the first entry (from the head) of another arrangement, else E_FAIL.
    static HRESULT FirstFolderOfOtherArrangement(char* folder, const ProjektInfo* arrangement);
    // Forgets the arrangement's entries (null: all).
    static void Forget(const ProjektInfo* arrangement);
};

// Limits the search for open wave projects of a video to those that fit a parent arrangement.
class CFindAviProjectFilter {
public:
    // True when the filter may be used with this parent (see the log lines for refusals).
    bool init(ProjektInfo* parent);
    // A wave project of a video of the stored parent's sample rate.
    bool test(const ProjektInfo* project) const;
    // The caller's release: the counter goes down; the parent is cleared at 0.
    void release();

    static int32_t UseCount();
};
