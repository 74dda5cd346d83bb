// What saving, backup and media loading in the model ask of the layers above it: the project
// files, the requesters, the shell and the disc host register their entries. An entry nobody
// registered gives its documented failure; the configured folders fall back to the program's
// folder settings.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

struct TModelFileServices {
    // ---- Project files ----
    int (*saveHdpHeader)(ProjektInfo* waveProject);                       // 0 on failure
    int (*saveArrangementFile)(ProjektInfo* arrangement, uint32_t flags); // 0 on failure
    int (*writeMidiProject)(const char* path, ProjektInfo* project, double tempo, int flag);
    // The import type of a media file (GetIFITypeOfFile); 0 for none.
    int32_t (*getImportType)(const char* path);
    // ImportFileNameOldStyle(path, 0, flags, argument, arrangement, tempo, argument2, -1).
    ProjektInfo* (*importFileNameOldStyle)(const char* path, DWORD flags, void* argument,
                                           ProjektInfo* arrangement, float tempo, void* argument2);
    // The loader of hard-disk wave projects and WAVE files (kinds 0x20), with its load bits.
    ProjektInfo* (*loadHdpFile)(const char* path, DWORD loadBits);
    // The wave project to use in the arrangement, fitted to its rate and tempo.
    ProjektInfo* (*conformWaveProjekt)(ProjektInfo* arrangement, ProjektInfo* waveProject, float tempo);
    // CProjectSaver for the arrangement: SaveInto(folder, options) / SaveDiscProjectInto.
    HRESULT (*saveArrangementInto)(ProjektInfo* arrangement, const char* folder, const int32_t options[8]);
    HRESULT (*saveDiscProjectInto)(const char* folder, const int32_t options[8]);
    // Saves a hard-disk wave project under a new path (its files copied there); 0/1.
    int (*saveHdpProjektAs)(ProjektInfo* project, const char* path);

    // ---- Requesters ----
    // RunFileDialogID: 0 cancelled, 1 plain confirmation, another value otherwise.
    int (*runFileDialog)(char* path, UINT titleId, char* folder, char* name, UINT filterId, DWORD flags);
    // The folder dialog: IDOK with the chosen folder in the buffer (MAX_PATH), else another button.
    int (*chooseFolder)(char* folder, UINT titleId, UINT labelId);
    // The copy check before a media file is copied (it may ask 3936); false refuses the copy.
    bool (*copyCheck)(const char* target, const char* source);
    // A configured working folder (kinds 1, 6, 7) into the buffer; S_OK or an error.
    HRESULT (*getConfiguredDirectory)(int32_t kind, ProjektInfo* project, char* buffer, int32_t size);
    HRESULT (*setConfiguredDirectory)(int32_t kind, ProjektInfo* project, const char* path);

    // The file mark of a project (it has a file): the disc host's mark.
    int (*hasFileMark)(const ProjektInfo* project);
    void (*setFileMark)(ProjektInfo* project, int on);

    // ---- Shell, views and disc host ----
    void (*countUsage)(const char* group, const char* name); // CUsageCounters::Count(.., 1, 1, 1)
    int32_t (*getMainScreenMode)();                          // 0, 1 or 2 (disc)
    bool (*saveVIPWithDiscProject)();                        // false: failed or cancelled
    void (*prepareDiscSave)(ProjektInfo* arrangement);
    void (*finishDiscSave)(ProjektInfo* arrangement);
    void (*setDocumentTitle)(ProjektInfo* arrangement, const char* name);
    void (*rememberLastSavePath)(const char* folder, const char* name);
    // The movie naming of new movies: proposes folder and name for an unsaved arrangement, tells
    // whether a movie file of the name exists, and gives the next free name.
    void (*proposeMovieName)(ProjektInfo* arrangement, char* folder, char* name);
    bool (*movieFileExists)(const char* folder, const char* name);
    void (*nextFreeMovieName)(const char* folder, char* name);
};

// Registers the services (null: none). The record is copied.
void SetModelFileServices(const TModelFileServices* services);
const TModelFileServices& ModelFileServices();

// The configured working folder of the kind for the project: the registered entry, else the
// program's folder settings (1 projects, 6 hard-disk projects, 7 export). E_INVALIDARG for any
// other kind or a buffer that cannot hold it.
HRESULT GetModelConfiguredDirectory(int32_t kind, ProjektInfo* project, char* buffer, int32_t size);
HRESULT SetModelConfiguredDirectory(int32_t kind, ProjektInfo* project, const char* path);

// Configured folder kinds.
#define CFG_DIR_PROJECTS 1
#define CFG_DIR_HARDDISK 6
#define CFG_DIR_EXPORT 7
