/*
 * Turns a media path into a wave project, trying the cheapest way first: an open project, then a
 * loader, with a local copy made in between where the medium calls for one. The import type steers
 * the path. WAVE files go to the wave-project loader, or to the media import when they are marked
 * for copying; compressed audio tries FindOrLoadWaveProjekt first; the rest goes to the media
 * import. The caller's path buffer is rewritten when a local copy takes the file's place, so the
 * given path is saved at the start for the name fields.
 */
#include "model/MediaFileLoading.h"

#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/LargeFileCopy.h"
#include "model/ModelFileServices.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <cstdio>
#include <string>

namespace {

constexpr UINT kYesId = 1638; // "Oui"
constexpr UINT kNoId = 1940;  // "Non"

bool AcceptsVideoWaveProject(const ProjektInfo* p) {
    return IsVideoWaveProjekt(p) != 0;
}

// The configured folder of the kind joined with the name; empty when either is missing or the
// path would not fit (refused, never cut).
std::string InConfiguredFolder(int kind, const ProjektInfo* arrangement, const char* name) {
    // A failed directory query, an empty folder and an empty name all give the empty string, which
    // callers treat as a refusal.
    char folder[MAX_PATH] = {};
    if (GetConfiguredDirectory(kind, arrangement, folder, MAX_PATH, 0) != S_OK || !*folder || !*name)
        return {};
    // The joined path is a temporary, so its characters are copied into the string within the same
    // statement.
    std::string path = static_cast<const char*>(CombinePathString(folder, name));
    // At most 259 characters pass, which leaves room for the terminating null in a MAX_PATH
    // buffer.
    return path.size() < MAX_PATH ? path : std::string();
}

// Works on a copy, so the caller's path keeps its extension. An empty result means that the
// extension could not be set.
std::string WithExtension(const char* path, const char* extension) {
    char copy[MAX_PATH];
    SafeStrCopy(copy, path, MAX_PATH);
    return SetFileExtension(copy, extension, true) ? std::string(copy) : std::string();
}

// Cuts a longer value at 259 characters, ends it with a null in every case, and stores an empty
// text for a null value.
void SetField(char (&field)[260], const char* value) {
    std::snprintf(field, sizeof field, "%s", value ? value : "");
}

// 120 stands in as the tempo when there is no arrangement.
float TempoOf(const ProjektInfo* a) {
    return a ? static_cast<float>(a->pi_BPM) : 120.0f;
}

// Translates the LMF bits into the loader's own bits. Flags 0x120000, for example, hold
// LMF_LOAD_BIT_20 and LMF_LOAD_BIT_80 and give 0x20 | 0x80 = 0xA0; other flags are dropped.
DWORD LoadBitsOf(DWORD flags) {
    DWORD bits = 0;
    if (flags & LMF_LOAD_BIT_20)
        bits |= 0x20;
    if (flags & LMF_LOAD_BIT_80)
        bits |= 0x80;
    if (flags & LMF_LOAD_BIT_1)
        bits |= 0x1;
    return bits;
}

// A companion file of the media (same name, another extension) copied beside the local copy,
// only when the source has one and the target folder has none yet.
void CopyCompanion(const char* source, const std::string& target, const char* extension) {
    const std::string from = WithExtension(source, extension), to = WithExtension(target.c_str(), extension);
    if (from.empty() || to.empty() || !CoreFileExists(from.c_str()) || CoreFileExists(to.c_str()))
        return;
    // A companion that cannot be copied is only logged; the media file itself is still loaded.
    if (!CopyLargeFile(to.c_str(), from.c_str(), 0, 0))
        TraceLog("LoadMediaFileAsWaveProjekt - WARNING %s not copied\n", from.c_str());
}

ProjektInfo* ImportMedia(const char* path, DWORD flags, void* argument, ProjektInfo* arrangement,
                         void* argument2) {
    return ImportFileNameOldStyle(path, flags, argument, arrangement, TempoOf(arrangement), argument2);
}

} // namespace

bool CheckMediaCopy(const char* target, const char* source) {
    (void)source;
    // Without an existing target there is nothing to ask, and the copy may go ahead.
    if (!target || !CoreFileExists(target))
        return true;
    char text[1024];
    std::snprintf(
        text, sizeof text,
        LoadResStringDefault(IDS_USE_EXISTING_VIDEO_COPIES,
                             "Voulez-vous utiliser les fichiers vidéo existants\n'%s'\ncomme copies ?"),
        target);
    // Only the answer 1 lets the existing file serve; any other result refuses.
    return AskQuestion(text, kYesId, kNoId, MB_ICONQUESTION) == 1;
}

ProjektInfo* LoadMediaFileAsWaveProjekt(char* path, void* loaderArgument, ProjektInfo* a, int mayShare,
                                        void* loaderArgument2, DWORD flags, int32_t reserved) {
    (void)reserved;
    if (!path || !*path)
        return nullptr;
    // Must be taken before path is overwritten with the local copy's path, since pi_SourceFileName
    // has to name the file the caller asked for.
    const std::string given = path;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    // No preview player exists yet that could hold the file open.

    bool copyFirst = IsCdRomPath(path) || (HasExtension(path, ".WAV") && ClearReadOnlyOnNetworkFile(path));
    const int32_t type = ImportGetImportType(path, nullptr);
    if (type == LMF_TYPE_VIDEO && copyFirst)
        CloseAllSampleProjekts();
    // With this flag the type decides alone and the caller's mayShare is overruled in both
    // directions.
    if (flags & LMF_SHARE_BY_TYPE)
        mayShare = MayShareLoadedProject(type) ? 1 : 0;
    if (mayShare) {
        // A video may only be answered by an open project that passes the video test; for other
        // types the search runs without a test.
        ProjektTest test = type == LMF_TYPE_VIDEO ? &AcceptsVideoWaveProject : nullptr;
        if (ProjektInfo* open = FindProjektForFile(path, name, folder, copyFirst ? 1 : 0, test, 1, 5))
            return open;
    }

    bool waveLike = false;
    if (type == LMF_TYPE_WAVE) {
        if (mayShare) {
            // An open project may stand under the .HDP name of the same file: for "take.wav" the
            // search is repeated with "take.HDP" in the same folder.
            const std::string hdp = WithExtension(name, ".HDP");
            if (!hdp.empty())
                if (ProjektInfo* open =
                        FindProjektForFile(path, hdp.c_str(), folder, copyFirst ? 1 : 0, nullptr, 1, 5))
                    return open;
        }
        waveLike = true;
    } else if (type == LMF_TYPE_COMPRESSED_AUDIO) {
        // The program option that loads these like WAVE files lives in the shell: taken as clear.
        char made[MAX_PATH] = {};
        // When nothing is found or loaded here, waveLike is still false and the file goes on to
        // the media import below.
        if (ProjektInfo* p = FindOrLoadWaveProjekt(path, -1, made)) {
            p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
            // The fitted project is preferred and remembers the given path; if fitting fails, the
            // unfitted project is returned instead of null.
            if (ProjektInfo* r = ImportConformWaveProjekt(a, p, TempoOf(a))) {
                SetField(r->pi_OriginalFileNameForHDP, given.c_str());
                return r;
            }
            return p;
        }
    }

    if (!waveLike) {
        if (flags & LMF_NEVER_COPY)
            copyFirst = false;
        if (type == LMF_TYPE_VIDEO && copyFirst) {
            const std::string target =
                InConfiguredFolder(CONFIGURED_DIR_EXPORT, GetCurrentArrangement(), name);
            // Returns null both when no target path can be formed and when the user does not want
            // the existing file used.
            if (target.empty() || !CheckMediaCopy(target.c_str(), path))
                return nullptr;
            // The user has agreed to this existing copy, so a wave project already open over it is
            // reused before anything is imported.
            if (CoreFileExists(target.c_str())) {
                char targetFolder[MAX_PATH] = {};
                SplitPathFolderFile(target.c_str(), targetFolder, nullptr);
                if (ProjektInfo* open = FindProjektByPath(name, targetFolder, FIND_WAVE_PROJECTS, nullptr))
                    return open;
            } else if (!CopyLargeFile(target.c_str(), path, CLF_ESCAPE_CANCELS, 0)) {
                return nullptr;
            }
            // From here on the import and the caller both see the local copy; the buffer must hold
            // MAX_PATH characters.
            SafeStrCopy(path, target.c_str(), MAX_PATH);
            if (ProjektInfo* r = ImportMedia(path, flags, loaderArgument, a, loaderArgument2)) {
                // The project is made over the copy, but its source name points back to the
                // original medium.
                SetField(r->pi_SourceFileName, given.c_str());
                return r;
            }
            return ImportMedia(path, flags, loaderArgument, a, loaderArgument2);
        }
        return ImportMedia(path, flags, loaderArgument, a, loaderArgument2);
    }

    // WAVE-like loading.
    if (copyFirst && type != LMF_TYPE_READER_AUDIO)
        return ImportMedia(path, flags, loaderArgument, a, loaderArgument2);
    bool madeCopy = false;
    if (type == LMF_TYPE_READER_AUDIO && copyFirst) {
        const std::string target = InConfiguredFolder(CONFIGURED_DIR_HD, a, name);
        if (target.empty())
            return nullptr;
        if (!CoreFileExists(target.c_str())) {
            if (!CopyLargeFile(target.c_str(), path, 0, 0))
                return nullptr;
            madeCopy = true;
        }
        CopyCompanion(path, target, ".HDP");
        CopyCompanion(path, target, ".H0");
        SafeStrCopy(path, target.c_str(), MAX_PATH);
    }
    ProjektInfo* p = ImportLoadProjektByType(path, 0, 0x20, LoadBitsOf(flags));
    if (!p)
        return nullptr;
    // A project over a file the user brought must never delete that file.
    if (!madeCopy)
        p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
    // Fitting may hand back another project, which then replaces p. Without an arrangement, or
    // with LMF_NO_CONFORM, the project stays as loaded.
    if (a && !(flags & LMF_NO_CONFORM)) {
        if (ProjektInfo* fitted = ImportConformWaveProjekt(a, p, TempoOf(a)))
            p = fitted;
        else
            TraceLog("LoadMediaFileAsWaveProjekt - WARNING %s not fitted to the arrangement\n", path);
    }
    // Written after the fitting so that the names land on the project that is returned, not on the
    // one it may have replaced.
    SetField(p->pi_SourceFileName, path);
    SetField(p->pi_OriginalFileNameForHDP, path);
    return p;
}
