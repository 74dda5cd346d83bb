// Opening a project-family file by its import type.
#include "project/ProjectReader.h"

#include "project/MovieDiscLink.h"
#include "project/MovieReader.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectFormWalkInternal.h"
#include "project/MediaTypeDetection.h"
#include "project/PhysicalProjects.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/TrackInsertion.h"
#include "model/Tracks.h"
#include "model/UndoHistory.h"

#include <afx.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// An open arrangement of that folder and name that may not share it, or null.
ProjektInfo* FindClashingArrangement(const char* folder, const char* name, const ProjektInfo* except) {
    if (!SampleBase)
        return nullptr;
    for (ProjektInfo* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); a;
         a = CountedListNext(a)) {
        if (a == except || (a->pi_Flags2 & PI2_MENU_ARRANGEMENT))
            continue;
        if (ComparePathsNoCase(a->pi_DirName, a->pi_FileName, folder, name) == 0)
            return a;
    }
    return nullptr;
}

// A name no open arrangement of the folder carries: "_A", "_B" ... before the extension.
bool MakeUniqueName(const char* folder, char* name, const ProjektInfo* except) {
    char base[MAX_PATH];
    std::snprintf(base, sizeof(base), "%s", name);
    for (int n = 0; n < 26 * 8; ++n) {
        char candidate[MAX_PATH];
        std::snprintf(candidate, sizeof(candidate), "%s", base);
        if (!AppendLetterSuffix(candidate, sizeof(candidate), n))
            return false;
        SetExtensionOVQ(candidate, true);
        if (!FindClashingArrangement(folder, candidate, except)) {
            std::snprintf(name, MAX_PATH, "%s", candidate);
            return true;
        }
    }
    return false;
}

bool AskNameClash(const char* name) {
    CString text;
    text.Format(LoadResString(IDS_NAME_CLASH_QUESTION), name);
    return AskQuestion(text, IDS_BUTTON_NEW_NAME, IDS_BUTTON_CANCEL, MB_ICONEXCLAMATION) == 1;
}

// The file read is where the arrangement lies now: the folder its header keeps is where it was
// written (the file may have moved since, or was named relative to the working folder), and
// the name it keeps is the one it was written under (the file may have been renamed since, or
// the name differs in letter case, which on this system is another file). A save must write back
// to the file that was opened, so an arrangement file's movie takes the file's name; the movies
// of a movie file each keep their own.
void TakeFolderAndNameOfFile(ProjektInfo* p, const char* path, bool onlyMovieOfFile) {
    char full[MAX_PATH] = {};
    if (!GetFullPathNameA(path, MAX_PATH, full, nullptr) || !*full)
        return;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(full, folder, name);
    SafeStrCopy(p->pi_DirName, folder, sizeof p->pi_DirName);
    if (onlyMovieOfFile || strcasecmp(p->pi_FileName, name) == 0)
        SafeStrCopy(p->pi_FileName, name, sizeof p->pi_FileName);
}

void PostProcess(ProjektInfo* p, const char* path, bool onlyMovieOfFile, const char* givenName, int addToDisc) {
    if (p->pi_Type == PI_TYPE_ARRANGEMENT)
        TakeFolderAndNameOfFile(p, path, onlyMovieOfFile);
    const char* name = givenName && *givenName ? givenName : p->pi_FileName;
    if (p->pi_Type == PI_TYPE_ARRANGEMENT && p->pi_SampleInfoList.count < ARRANGEMENT_TRACK_LIMIT) {
        // A single arrangement file's reader left this first undo step to here; a movie file's
        // arrangements bring theirs, replaced here.
        InsertTracks(p, -1, ARRANGEMENT_TRACK_LIMIT - p->pi_SampleInfoList.count, TRACKS_APPEND);
        DeleteAllUndoProjekts(p);
        PushUndoProjekt(p);
    }
    if (strcasecmp(p->pi_FileName, name) != 0) {
        char copy[MAX_PATH];
        std::snprintf(copy, sizeof(copy), "%s", name);
        SetProjektFileName(p, copy);
    }
    if (addToDisc)
        AddLoadedMovieToDisc(p);
}

} // namespace

ProjektInfo* CheckArrangementNameClash(ProjektInfo* a) {
    if (!a)
        return nullptr;
    SetDiscProjectFolder(a->pi_DirName);
    for (ProjektInfo* o = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr;
         o; o = CountedListNext(o)) {
        if (o == a || !IsVisibleArrangement(o))
            continue;
        if (ComparePathsNoCase(o->pi_DirName, o->pi_FileName, a->pi_DirName, a->pi_FileName) != 0)
            continue;
        if (!AskNameClash(a->pi_FileName)) {
            CloseProjekt(a);
            return IsOpenArrangement(a) ? a : nullptr;
        }
        char name[MAX_PATH];
        std::snprintf(name, sizeof(name), "%s", a->pi_FileName);
        if (MakeUniqueName(a->pi_DirName, name, a))
            SetProjektFileName(a, name);
        break;
    }
    return a;
}

int32_t ProjectFileTypeOf(const char* path) {
    int32_t type = GetIFITypeOfFile(path, "LoadSave", 789);
    if (type == IFI_TYPE_UNKNOWN) {
        // No import filter knows it: the program's own files are recognised by their first chunk.
        if (HMMIO f = CoreFileOpen(path, MMIO_READ, 0)) {
            type = GetIFITypeOfRiff(f, path);
            CoreFileClose(f);
        } else {
            type = IFI_TYPE_CANNOT_OPEN;
        }
    }
    return type;
}

ProjektInfo* LoadProjektFileByType(const char* path, int windowFlag, int addToDisc, uint32_t openFlags) {
    if (!path || !*path)
        return nullptr;
    const int32_t type = ProjectFileTypeOf(path);
    if (type != IFI_TYPE_ARRANGEMENT && type != IFI_TYPE_ALBUM && type != IFI_TYPE_MOVIE_FILE) {
        CString text;
        text.Format(
            LoadResString(type == IFI_TYPE_CANNOT_OPEN ? IDS_FILE_OPEN_FAILED : IDS_NOT_A_PROJECT_FILE),
            path);
        RequesterMessage(text);
        return nullptr;
    }
    if (type == IFI_TYPE_ALBUM) {
        // The album importer of the media player part is not part of this program yet.
        CString text;
        text.Format(LoadResString(IDS_NOT_A_PROJECT_FILE), path);
        RequesterMessage(text);
        return nullptr;
    }
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    char givenName[MAX_PATH] = {};
    if (!(openFlags & PRF_NO_NAME_QUESTION)) {
        std::snprintf(givenName, sizeof(givenName), "%s", name);
        while (FindClashingArrangement(folder, givenName, nullptr)) {
            if (!AskNameClash(givenName))
                return nullptr;
            if (!MakeUniqueName(folder, givenName, nullptr))
                return nullptr;
        }
        if (std::strcmp(givenName, name) == 0)
            givenName[0] = 0;
    }
    HMMIO file = CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, 1);
    if (!file)
        return nullptr;
    // The media list of this file numbers only its own media.
    ResetPhysicalIndices();
    std::vector<ProjektInfo*> read;
    if (type == IFI_TYPE_MOVIE_FILE) {
        for (ProjektInfo* a = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList)
                                         : nullptr;
             a; a = CountedListNext(a))
            a->pi_StateFlags &= ~PI_STATE_LOADED_FROM_MOVIE;
        if (ReadMovieFile(path, file, windowFlag, openFlags))
            for (ProjektInfo* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); a;
                 a = CountedListNext(a))
                if (a->pi_StateFlags & PI_STATE_LOADED_FROM_MOVIE)
                    read.push_back(a);
    } else if (ProjektInfo* p = LoadRiffProjectFromFile(path, file, windowFlag, nullptr, 0, 0, 1,
                                                        openFlags | PRF_FIRST_STEP_AFTER_FILL)) {
        read.push_back(p);
    }
    ProjektInfo* result = nullptr;
    for (ProjektInfo* p : read) {
        PostProcess(p, path, type != IFI_TYPE_MOVIE_FILE, givenName, addToDisc);
        result = p;
    }
    CoreFileClose(file);
    return result;
}
