/*
 * Makes the media projects behind title objects and ties them to their generated pictures. A
 * project comes from a name or title object, from a title file on disk, or from an existing title
 * project; each way attaches a picture and ends with a change count of 0. The first two share one
 * helper that checks name, rate and length, while duplicating takes these from the source project.
 * A title object can then be moved onto such a duplicate together with its sample lock. The
 * project loader reaches the file variant through a function pointer, which has to be registered
 * first.
 */
#include "titles/TitleProjects.h"

#include "core/Logger.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/Tracks.h"
#include "model/ModelWalk.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoaderSeam.h"
#include "project/SaveLinks.h"
#include "frames/PhotoCache.h"
#include "video/PhotoProjects.h"
#include "titles/TitleFiles.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

void FreeTitlePicture(ProjektInfo* project) {
    FreeBMPObject(project);
}

// A title project at the rate with the length: the project, or null.
ProjektInfo* NewTitleProject(const char* path, int32_t rate, int32_t length) {
    // MAX_PATH includes the terminator, so a name may have at most 259 characters. Unusable
    // arguments return null without a trace; a failed creation is traced.
    if (!path || !*path || std::strlen(path) >= MAX_PATH || rate <= 0 || length <= 0)
        return nullptr;
    ProjektInfo* p = NewMediaFileProjekt(path, rate, length, SI_TITLE);
    if (!p) {
        TraceLog("%s(%d) CreateTitleProject ERROR no project for '%s'\n", __FILE__, __LINE__, path);
        return nullptr;
    }
    AttachGeneratedTitlePicture(p);
    SetProjektChangeCount(p, 0);
    return p;
}

bool FileExists(const char* path) {
    const DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void AttachGeneratedTitlePicture(ProjektInfo* project) {
    if (!project || GetBMPObject(project))
        return;
    // The picture goes with the project.
    static const bool freedWithProject = AddProjektFreedHook(&FreeTitlePicture);
    (void)freedWithProject;
    AttachBMPObject(project, new BMPObject(nullptr, BMPOBJ_GENERATED));
}

ProjektInfo* CreateTitleProject(const char* path, const PlayListEntry* object) {
    std::string name = path ? path : "";
    // The name array may be filled to its end without a terminator, hence strnlen. If this name is
    // empty too, NewTitleProject returns null.
    if (name.empty() && object)
        name.assign(object->ple_SourceFileName, strnlen(object->ple_SourceFileName, sizeof object->ple_SourceFileName));
    // A project without a positive pi_Periods is no usable source: both the rate and the default
    // length then come from the fallbacks. LoadTitleProjekt differs, as it passes the parent on
    // for the length even when its rate is not used.
    const ProjektInfo* source = object && object->ple_PI && object->ple_PI->pi_Periods > 0 ? object->ple_PI : nullptr;
    return NewTitleProject(name.c_str(), source ? source->pi_Periods : GetCurrentSampleRate(),
                           GetDefaultTitleLength(source));
}

ProjektInfo* LoadTitleProjekt(const char* path, ProjektInfo* parent) {
    if (!path || !FileExists(path)) {
        TraceLog("%s(%d) LoadTitleProjekt ERROR no title file '%s'\n", __FILE__, __LINE__, path ? path : "");
        return nullptr;
    }
    const int32_t rate = parent && parent->pi_Periods > 0 ? parent->pi_Periods : GetCurrentSampleRate();
    return NewTitleProject(path, rate, GetDefaultTitleLength(parent));
}

ProjektInfo* DuplicateTTLProject(ProjektInfo* project) {
    if (!project || !GetBMPObject(project)) {
        TraceLog("DuplicateTTLProject called for a project without a BMP object -> no where to store rendered TTL\n");
        return nullptr;
    }
    const std::string folder(project->pi_DirName, strnlen(project->pi_DirName, sizeof project->pi_DirName));
    std::string name(project->pi_FileName, strnlen(project->pi_FileName, sizeof project->pi_FileName));
    if (name.empty())
        name = "title";
    const int32_t rate = project->pi_Periods > 0 ? project->pi_Periods : GetCurrentSampleRate();
    const int32_t length = project->pi_Size > 0 ? project->pi_Size : GetDefaultTitleLength(nullptr);
    ProjektInfo* copy = NewMediaFileProjekt(folder.c_str(), name.c_str(), rate, length, SI_TITLE);
    if (!copy) {
        TraceLog("%s(%d) DuplicateTTLProject ERROR no project for '%s'\n", __FILE__, __LINE__, name.c_str());
        return nullptr;
    }
    // A picture of its own: the source's pictures show the source's text.
    AttachGeneratedTitlePicture(copy);
    std::memcpy(copy->pi_SourceFileName, project->pi_SourceFileName, sizeof copy->pi_SourceFileName);
    copy->pi_BPM = project->pi_BPM;
    copy->pi_BPMInitial = project->pi_BPMInitial;
    // The range covers the whole copy, from 0 to its own length, whatever range the source had.
    copy->RangeInfo.ri_Left = 0;
    copy->RangeInfo.ri_Right = copy->pi_Size;
    copy->pi_Ruvi.ruvi_FG = -1;
    SetProjektChangeCount(copy, 0);
    // Like the project the loader made: present on disk, so a save writes the movie without
    // asking where the title's media goes.
    SetVIPHasDiscProject(copy, 1);
    return copy;
}

bool GiveTitleItsOwnProject(PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return false;
    ProjektInfo* copy = DuplicateTTLProject(object->ple_PI);
    SampleInfo* track = copy ? modelwalk::FirstTrack(copy) : nullptr;
    if (!track)
        return false;
    // Reached once the copy and its track exist, so a failure above leaves the object unchanged.
    // The old sample must be unlocked before ple_Sample is overwritten, or its lock could no
    // longer be released through the object. The old project is not freed, since other objects may
    // use it.
    UnLockSample(object->ple_Sample);
    object->ple_PI = copy;
    object->ple_Sample = LockSample(track);
    return true;
}

void RegisterTitleProjectBuilder() {
    SetTitleProjectServices(&LoadTitleProjekt);
}

void UnregisterTitleProjectBuilder() {
    SetTitleProjectServices(nullptr);
}
