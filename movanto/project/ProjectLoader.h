// The project loader as the media list's reloading needs it: a listed file reopened as a wave
// project (a wave project file ".HDP" or ".RAP" through the project reader, a WAVE file as a wave
// project of its own), an open wave project of that path reused, a missing file looked for in the
// folders where the user found this arrangement's files before and beside the arrangement file.
// A file that cannot be opened as a wave project is a missing file, never a made-up project.
#pragma once

#include "core/ResultCodes.h"
#include "project/Forward.h"

#include <windows.h>

#include <string>

// Load modes.
#define PLM_MEDIA 1
#define PLM_WAVE_PROJECT 2
#define PLM_OBJECT_SOURCE 3

class CProjectLoader {
public:
    // path: the file; the hints: further places of the same file (a source path, the same name
    // beside the arrangement, a parent video path, the disc project's file), each may be null.
    CProjectLoader(const char* path, const char* hint1, const char* hint2, const char* hint3,
                   const char* hint4);
    virtual ~CProjectLoader() = default;

    // *out is the project or null; the result is 0 or a PLR_ code.
    HRESULT Load(ProjektInfo** out, int mode, ProjektInfo* parent, DWORD loadFlags, DWORD options,
                 int32_t streamSelector, float tempo);

    // The file that was loaded (the path, or where it was found).
    const char* GetLoadedPath() const { return m_FileName.c_str(); }
    // True when the file was found in another folder than the one asked for.
    bool WasFoundElsewhere() const { return m_FoundElsewhere; }

private:
    bool Locate(ProjektInfo* parent);

    std::string m_FileName;
    std::string m_OriginalFileName;
    std::string m_Hints[4];
    bool m_FoundElsewhere = false;
};

// The path last looked for without success (MAX_PATH characters); a null buffer does nothing.
void GetLastMissingProjectFile(char* buffer);

// The folders in which files of an arrangement were found again: the newest first.
void RememberImportFolder(const char* folder, const ProjektInfo* arrangement);
// 0 with the next folder of the arrangement at or after *index (moved past it), else E_FAIL with
// *index -1.
HRESULT NextFolderOfArrangement(char* folder, int32_t* index, const ProjektInfo* arrangement);
// Forgets every folder remembered for the arrangement (null: all).
void ForgetImportFolders(const ProjektInfo* arrangement);

// Registers the loaders built so far in the model's import services: the project loader above
// (modes 1 to 5), the wave-project load of a ".HDP" or WAVE file through it, and the file
// classification. Called once at start-up (and by tests).
void RegisterProjectLoaderServices();
