// The project loader: any file named by the user or another part of the program becomes a
// project. A disc project or movie file goes to the disc host, an arrangement file or album to the
// project reader, every other file to the builder of its import type (a wave or media project).
// Before that the file (or the media behind a wave project) is checked and, when missing, looked
// for; afterwards the project is fitted to the arrangement that will use it.
#pragma once

#include "core/ResultCodes.h"
#include "project/FileType.h"
#include "project/Forward.h"
#include "project/ProjectFileName.h"

#include <windows.h>

#include <cstddef>
#include <string>

// Load modes: for whom the file is loaded.
#define PLM_MEDIA 1         // a media file that becomes an object's source
#define PLM_WAVE_PROJECT 2  // a wave project an arrangement uses
#define PLM_OBJECT_SOURCE 3 // an object's source while a project is read, and previews
#define PLM_NO_CHECKS 4     // for an arrangement, without checks
#define PLM_ALONE 5         // a file on its own

// loadFlags.
#define PLF_WAVE_AS_HDP 0x1u
#define PLF_NO_REUSE 0x2u
#define PLF_REUSE_ALL_TYPES 0x4u
#define PLF_REPORT 0x8u
#define PLF_NOT_TO_DISC 0x10u
#define PLF_NO_VIDEO_COPY 0x20u
#define PLF_MEDIA_ELSEWHERE 0x40u
#define PLF_WAVE_IMPORT_200 0x200u
#define PLF_NO_TEMPO_ADAPTION 0x10000u
#define PLF_PICTURE_1 0x1000000u
#define PLF_PICTURE_4 0x2000000u
#define PLF_PICTURE_2 0x4000000u

// options.
#define PLO_DISC_1 0x100u
#define PLO_DISC_8 0x400u
#define PLO_BY_CONTENT 0x1000u
#define PLO_NOT_SURROUND 0x10000u
#define PLO_SURROUND 0x20000u
#define PLO_QUIET 0x100000u

// Import types the loader tells apart beside those of MediaTypeDetection.h.
#define PLT_EMPTY (-2)
#define PLT_OBSOLETE 43
#define PLT_VIDEO 45
#define PLT_MIDI_0 48
#define PLT_MIDI_1 49
#define PLT_MIDI_2 50
#define PLT_PICTURE 51
#define PLT_MULTI_AUDIO 53
#define PLT_VIDEO_EFFECT 104
#define PLT_EXTRACTED_AUDIO 105
#define PLT_TITLE 111
#define PLT_CD_TRACK 117
#define PLT_OGG 124
#define PLT_ALBUM 126
#define PLT_TITLE_TEMPLATE 202
#define PLT_3D_EFFECT 206
#define PLT_3D_TRANSITION 207

// Requester texts of the error report.
#define PLM_TEXT_NOT_FOUND "%s\nfichier introuvable.\nvérifiez le chemin d'accès et le nom du fichier."
#define PLM_TEXT_EMPTY "Le fichier\n'%s'\nest vide !"
#define PLM_TEXT_UNREADABLE "Le format de fichier de \n%s\nne peut être lu."
#define PLM_TEXT_NT6_HINT                                                                                      \
    "\n\nVeuillez vous assurer que le lecteur concerné n'est pas plein ou protégé.\n\nSI vous n'êtes pas " \
    "autorisé à lire ou écrire dans ce chemin, contactez l'administrateur."
#define PLM_REPORT_MAX 460
#define PLM_TEXT_COPY_QUESTION                                                                                \
    "Ce fichier vidéo se trouve sur un support amovible.\nVoulez-vous le copier sur le disque dur avant de " \
    "l'utiliser ?"
#define PLM_TEXT_COPY_BUTTON "Copier"

class CProjectLoader {
public:
    CProjectLoader(const char* path, const CFileType* knownType);
    // The hints are further places of the same file for the finder (each may be null): the
    // source path, the same name beside the arrangement, a parent video path, the disc project's
    // file.
    CProjectLoader(const char* path, const char* hint1, const char* hint2, const char* hint3,
                   const char* hint4);
    virtual ~CProjectLoader() = default;

    // *out is the project or null; the result is 0 or a loading code.
    HRESULT Load(ProjektInfo** out, int mode, ProjektInfo* parent, DWORD loadFlags, DWORD options,
                 int32_t streamSelector, float tempo);

    int IsDemoProject();
    void CountImport();
    // The 3D module of types 206 and 207 (out MAX_PATH); "" for any other type.
    void GetTransitionModulePath(char* out);

    // The physical road and its steps.
    HRESULT LoadPhysicalFile(ProjektInfo** out, int mode, ProjektInfo* parent, DWORD loadFlags, DWORD options,
                             int32_t streamSelector, float tempo);
    bool ReuseOpenWaveProject(ProjektInfo** out, ProjektInfo* parent, DWORD loadFlags);
    HRESULT FindEarlierWaveProject();
    void FinishLoad(ProjektInfo* project, int mode, DWORD loadFlags);
    HRESULT PostProcessMedia(ProjektInfo** out, ProjektInfo* parent, float tempo);
    void PostProcessWaveProject(ProjektInfo* project);
    HRESULT LoadAudioWithReader(ProjektInfo** out, int mode, ProjektInfo* parent, const char* path,
                                const char* previewPath);

    // The file that was loaded (the request, or where it was found or copied to).
    const char* GetLoadedPath() const { return m_FileName.GetPath(); }
    // True when the file was found or copied elsewhere than in the folder asked for.
    bool WasFoundElsewhere() const;
    // The import type known so far (-1 while unknown).
    int32_t GetImportType() const { return m_FileType.m_Type; }

private:
    HRESULT LoadDisc(ProjektInfo** out, DWORD loadFlags, DWORD options);
    HRESULT LoadVirtual(ProjektInfo** out, int mode, DWORD loadFlags, DWORD options);
    HRESULT DetermineImportType(int mode, DWORD loadFlags, DWORD options);
    HRESULT CheckMedia(DWORD& loadFlags, DWORD options);
    HRESULT CheckProjectFile(DWORD& loadFlags, ProjektInfo* parent);
    // The video builder with the filter's record and, while it fails, with each further import
    // filter that accepts the file.
    HRESULT LoadVideoWithEachFilter(ProjektInfo** out, ProjektInfo* parent, int32_t streamSelector);
    HRESULT RunBuilder(ProjektInfo** out, int mode, ProjektInfo* parent, DWORD loadFlags, DWORD options,
                       int32_t streamSelector);
    void ReportError(HRESULT result, bool afterBuilder);
    bool SetFileName(const char* path);

    CProjectFileName m_FileName;
    CProjectFileName m_OriginalFileName;
    std::string m_RequestedFolder; // the folder of the path as requested
    CProjectFileName m_SearchHints[4];
    CFileType m_FileType;
    int32_t m_SourceFound = 0;
    int32_t m_SourceReplaced = 0;
    std::string m_Scratch; // the text a failed builder leaves for the error report
    bool m_Report = false; // the caller asked for the error report
    float m_Tempo = 120.0f;
};

// The project for the file, or null; tempo is the audio adaption's target (callers pass 120.0).
ProjektInfo* LoadProjektFile(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags, DWORD options,
                             int32_t streamSelector, float tempo, const CFileType* knownType);
ProjektInfo* LoadProjektFileDefault(const char* path, const CFileType* knownType, DWORD loadFlags,
                                    DWORD options);
HRESULT LoadProjektFileEx(ProjektInfo** out, const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                          DWORD options, int32_t streamSelector, float tempo, const CFileType* knownType);

// The file the last load looked for without success, cut to size characters with the
// terminator; a null buffer or a size of 0 does nothing.
void GetLastMissingProjectFile(char* buffer, size_t size);

// The colour the next object inserted into an arrangement receives.
uint32_t GetNextObjectColour();

// The folders in which files of an arrangement were found again: the newest first.
void RememberImportFolder(const char* folder, const ProjektInfo* arrangement);
// 0 with the next folder of the arrangement at or after *index (moved past it), else E_FAIL with
// *index -1.
HRESULT NextFolderOfArrangement(char* folder, int32_t* index, const ProjektInfo* arrangement);
// Forgets every folder remembered for the arrangement (null: all).
void ForgetImportFolders(const ProjektInfo* arrangement);

// Registers the loader in the model's import services (the load of modes 1 to 5, the wave-project
// load of a ".HDP" or WAVE file, the file classification) and, while the media import has none,
// the import controller that tells the file kinds the loader builds apart. Called once at
// start-up (and by tests).
void RegisterProjectLoaderServices();
