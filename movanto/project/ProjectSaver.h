// Saving an arrangement, or every arrangement of a movie with its disc project, into one folder
// together with every media file it uses: the media are copied (or converted to WAVE), clashing
// names numbered, the wave projects and objects pointed to the new files, and every source file
// listed. A failure gives everything back its old paths; what was copied stays in the folder.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>


// The option words.
enum : int {
    PSO_MEDIA = 0,          // 1 copy wave-project media; 3 convert to WAVE; 2 and 4 refused
    PSO_PICTURES = 1,       // 1 copy picture projects, else E_NOTIMPL
    PSO_VIDEOS = 2,         // 1 copy video projects, else E_NOTIMPL
    PSO_RESERVED = 3,       // kept, not used
    PSO_WITH_UNDO = 4,      // 1: the open arrangement is given back unchanged; object paths updated
    PSO_CAPITALISE = 5,     // 1: first letters of names upper case
    PSO_NO_ARRANGEMENT = 6, // 1: the arrangement file itself is not written
    PSO_LIST_ONLY = 7,      // bit 0: only list the files
    PSO_COUNT = 8
};

// The media conversion of a media file into a WAVE file (a temporary arrangement exported as
// 16-bit PCM with the format's channels and rate) belongs to the audio engine, which registers it.
// (media path, the output path without extension in/out, capitalise) -> S_OK or a failure.
typedef HRESULT (*MediaToWaveConverter)(const char* mediaPath, char* outputPath, int capitalise);
void SetMediaToWaveConverter(MediaToWaveConverter converter);

class CProjectConverter {
public:
    virtual ~CProjectConverter() = default;
    // kind 3: the media file becomes a WAVE file; path holds the new file's name on success.
    // Kinds 2 and 4 (and any other) give E_FAIL.
    HRESULT ConvertMediaFile(int32_t kind, char* path, const char* mediaPath, int capitalise);
};

class CProjectSaver : public CProjectConverter {
public:
    struct _t_physicalProjectNames {
        ProjektInfo* project = nullptr;
        char projectPath[MAX_PATH] = {};
        char mediaPath[MAX_PATH] = {};
        char newProjectPath[MAX_PATH] = {};
        char newMediaPath[MAX_PATH] = {};
    };

    explicit CProjectSaver(ProjektInfo* arrangement);
    ~CProjectSaver() override;
    CProjectSaver(const CProjectSaver&) = delete;
    CProjectSaver& operator=(const CProjectSaver&) = delete;

    // 0; E_FAIL without an arrangement; E_POINTER without a folder; else the first failure.
    HRESULT SaveProjectWithMedia(const char* targetFolder, const int32_t* options);
    // Every visible arrangement, then the disc project into the folder. 0 or a failure.
    HRESULT SaveMovieWithMedia(DiscProjectInfo* disc, const char* targetFolder, const int32_t* options);

    // The source paths of everything that belongs to the saved project.
    const std::vector<std::string>& GetFiles() const { return m_Files; }
    const std::vector<_t_physicalProjectNames>& GetProjects() const { return m_Projects; }

private:
    // What a project's paths were before the save touched them.
    struct SavedPaths {
        ProjektInfo* project;
        std::string dir, file, source, original, parentVideo;
    };

    HRESULT CopyProjectMedia(ProjektInfo* project);
    HRESULT CopyWaveProjectMedia(_t_physicalProjectNames& record, ProjektInfo* project);
    HRESULT CopyPictureMedia(_t_physicalProjectNames& record);
    HRESULT CopyVideoMedia(_t_physicalProjectNames& record);
    HRESULT CopyFileListed(const char* source, const char* destination);
    HRESULT RelinkProjects();
    void UpdateObjectPaths(ProjektInfo* project, const _t_physicalProjectNames& record);
    _t_physicalProjectNames* FindRecord(const ProjektInfo* project);
    _t_physicalProjectNames* FindRecordOfMedia(const char* mediaPath);
    bool ListOnly() const { return (m_Options[PSO_LIST_ONLY] & 1) != 0; }
    void RememberPaths(ProjektInfo* project);
    void RestorePaths();

    ProjektInfo* m_Arrangement;
    char m_TargetFolder[MAX_PATH] = {};
    int32_t m_Options[PSO_COUNT] = {1, 1, 1, 1, 0, 0, 0, 0};
    std::vector<_t_physicalProjectNames> m_Projects;
    std::vector<std::string> m_Files;
    std::vector<SavedPaths> m_Saved;
    std::vector<std::pair<PlayListEntry*, std::string>> m_SavedObjectSources;
};
