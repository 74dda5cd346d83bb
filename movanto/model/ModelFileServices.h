// What the model's saving, backup, import and media loading ask of the layers above it: the
// project loader and saver, the file classification, the shell's usage counters and disc host.
// The upper layers register what they have built; an entry nobody registered answers its
// documented failure through the functions below (no project, import type 0, nothing written,
// nothing counted). The requesters and the configured folders live below the model
// (model/RequesterServices.h, core/ProgramPaths.h) and are called directly.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

// Load modes of loadProjektFile.
#define LOAD_MODE_MEDIA 1
#define LOAD_MODE_ALONE 5

struct TModelFileServices {
    // ---- Loading ----
    // The project loaded for a project-family or media file, or null.
    ProjektInfo* (*loadProjektFile)(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                                    DWORD options, int32_t loaderValue, float tempo);
    // A wave project over a hard-disk wave project file or a WAVE file (kinds 0x20), or null.
    ProjektInfo* (*loadProjektByType)(const char* path, DWORD flags, DWORD kinds, DWORD loadBits);
    // A wave project made by converting the media into an import file, or null.
    ProjektInfo* (*importFileNameOldStyle)(const char* path, DWORD flags, void* argument,
                                           ProjektInfo* arrangement, float tempo, void* argument2);
    // The wave project to use in the arrangement, fitted to its rate and tempo.
    ProjektInfo* (*conformWaveProjekt)(ProjektInfo* arrangement, ProjektInfo* waveProject, float tempo);
    // Deletes a hard-disk wave project's files; 1 on success.
    int (*deleteHDProjektFiles)(const char* projectPath, int deleteSamples, const char* sampleName);
    // The import type code of a file (0: no import module takes it) and its surround flag.
    int32_t (*getImportType)(const char* path, int32_t* surround);
    // The hard-disk project name the project-file code derives for a media file; false: none.
    bool (*deriveHdpName)(char* target, const char* mediaPath, DWORD flags);
    // Writes the description file of a ".VOB" video; 0 on failure.
    int (*saveVideoDescriptionFile)(ProjektInfo* project, const char* videoPath);
    // The audio of a video extracted into a wave project: 0 with the project, 1 nothing to
    // extract, above 1 a failure.
    int (*extractAudioOfVideo)(const char* videoPath, ProjektInfo* arrangement, ProjektInfo** out);
    // Loads an effect preset file onto the object; non-zero on success.
    int (*loadObjectEffectsFromFile)(PlayListEntry* object, HMMIO file);
    // The first object read from an object file, or null.
    PlayListEntry* (*loadObjectFileIntoArrangement)(const char* path, HMMIO file, ProjektInfo* arrangement,
                                                    int32_t track, int32_t position, int32_t updateFlags,
                                                    int32_t option);
    // A title template (".tfx") for the title at the drop position (null: none there): 0 the file
    // is no title template, 1 applied to the title (or refused with its own message), 2 a new
    // title is wanted, read from the file as an object file.
    int (*applyTitleFile)(PlayListEntry* target, const char* path, uint32_t importFlags);
    // A title just read from a title file, finished: its record's marks, its anti-cropping switch
    // and, with edit, the title editor on it. The title, or null when the editor left it to be
    // removed.
    PlayListEntry* (*finishLoadedTitle)(PlayListEntry* title, ProjektInfo* arrangement, bool edit);
    // A transition file dropped at the position on the track, put onto the clips there; true when
    // it was taken (applied or refused with its own message), false: the file goes in as media.
    bool (*dropTransitionFile)(ProjektInfo* arrangement, const char* path, int32_t importType, int32_t position,
                               int32_t track);

    // ---- Saving ----
    int (*saveHdpHeader)(ProjektInfo* waveProject);                       // 0 on failure
    int (*saveArrangementFile)(ProjektInfo* arrangement, uint32_t flags); // 0 on failure
    int (*writeMidiProject)(const char* path, ProjektInfo* project, double tempo, int flag);
    // CProjectSaver for the arrangement: SaveInto(folder, options) / SaveDiscProjectInto.
    HRESULT (*saveArrangementInto)(ProjektInfo* arrangement, const char* folder, const int32_t options[8]);
    HRESULT (*saveDiscProjectInto)(const char* folder, const int32_t options[8]);
    // Saves a hard-disk wave project under a new path (its files copied there); 0/1.
    int (*saveHdpProjektAs)(ProjektInfo* project, const char* path);
    // The file mark of a project (it has a file): the disc host's mark.
    int (*hasFileMark)(const ProjektInfo* project);
    void (*setFileMark)(ProjektInfo* project, int on);

    // ---- Shell, views and disc host ----
    void (*countUsage)(const char* section, const char* name); // CUsageCounters::Count(.., 1, 1, 1)
    int32_t (*getMainScreenMode)();                            // 0, 1 or 2 (disc)
    bool (*saveVIPWithDiscProject)();                          // false: failed or cancelled
    void (*prepareDiscSave)(ProjektInfo* arrangement);
    void (*finishDiscSave)(ProjektInfo* arrangement);
    void (*setDocumentTitle)(ProjektInfo* arrangement, const char* name);
    void (*rememberLastSavePath)(const char* folder, const char* name);
    // The movie naming of new movies: proposes folder and name for an unsaved arrangement, tells
    // whether a movie file of the name exists, and gives the next free name. Empty entries take
    // the model's own: the disc project's name for a movie of the disc screen
    // (MakeMovieFileNameForDisc), a file of the name in the folder, "A", "B" ... before the
    // extension.
    void (*proposeMovieName)(ProjektInfo* arrangement, char* folder, char* name);
    bool (*movieFileExists)(const char* folder, const char* name);
    void (*nextFreeMovieName)(const char* folder, char* name);
    // The main frame's disc fill level and the explorer's marks of files in use.
    void (*updateDiscFillLevel)();
    void (*refreshExplorerMarks)();
};

// Replaces the whole record (null: every entry empty); the record is copied. Layers that add
// their entries read the record, set theirs and register it again.
void SetModelFileServices(const TModelFileServices* services);
const TModelFileServices& ModelFileServices();

// The entries with their failures when empty.
ProjektInfo* ImportLoadProjektFile(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                                   DWORD options, int32_t loaderValue, float tempo);
ProjektInfo* ImportLoadProjektByType(const char* path, DWORD flags, DWORD kinds, DWORD loadBits);
ProjektInfo* ImportFileNameOldStyle(const char* path, DWORD flags, void* argument, ProjektInfo* arrangement,
                                    float tempo, void* argument2);
// Without the adapter the wave project is used as it was loaded.
ProjektInfo* ImportConformWaveProjekt(ProjektInfo* arrangement, ProjektInfo* waveProject, float tempo);
int ImportDeleteHDProjektFiles(const char* projectPath, int deleteSamples, const char* sampleName);
int32_t ImportGetImportType(const char* path, int32_t* surround);
bool ImportDeriveHdpName(char* target, const char* mediaPath, DWORD flags);
int ImportSaveVideoDescriptionFile(ProjektInfo* project, const char* videoPath);
void ImportCountUsage(const char* section, const char* name);
int ImportExtractAudioOfVideo(const char* videoPath, ProjektInfo* arrangement, ProjektInfo** out);
