// The services of the layers above the model that the import reaches: the project loader and
// its helpers, the file classification, the usage counters and the media import's audio
// extraction. The upper layers register what they have built; an entry left empty answers the
// documented failure (no project, import type 0, nothing deleted, nothing counted).
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

// Load modes of loadProjektFile.
#define LOAD_MODE_MEDIA 1
#define LOAD_MODE_ALONE 5

struct TImportServices {
    // The project loaded for a project-family or media file, or null.
    ProjektInfo* (*loadProjektFile)(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                                    DWORD options, int32_t loaderValue, float tempo);
    // A wave project over a hard-disk wave project file or a WAVE file (kinds 0x20), or null.
    ProjektInfo* (*loadProjektByType)(const char* path, DWORD flags, DWORD kinds, DWORD loadBits);
    // Deletes a hard-disk wave project's files; 1 on success.
    int (*deleteHDProjektFiles)(const char* projectPath, int deleteSamples, const char* sampleName);
    // The import type code of a file (0: no import module takes it) and its surround flag.
    int32_t (*getImportType)(const char* path, int32_t* surround);
    // The hard-disk project name the project-file code derives for a media file; false: none.
    bool (*deriveHdpName)(char* target, const char* mediaPath, DWORD flags);
    // Writes the description file of a ".VOB" video; 0 on failure.
    int (*saveVideoDescriptionFile)(ProjektInfo* project, const char* videoPath);
    // Counts one use in the usage counters.
    void (*countUsage)(const char* section, const char* name);
    // The audio of a video extracted into a wave project: 0 with the project, 1 nothing to
    // extract, above 1 a failure.
    int (*extractAudioOfVideo)(const char* videoPath, ProjektInfo* arrangement, ProjektInfo** out);
};

// Copies the record (null: every entry empty). Entries not given stay empty.
void SetImportServices(const TImportServices* services);
const TImportServices& GetImportServices();

// The entries with their failures when empty.
ProjektInfo* ImportLoadProjektFile(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                                   DWORD options, int32_t loaderValue, float tempo);
ProjektInfo* ImportLoadProjektByType(const char* path, DWORD flags, DWORD kinds, DWORD loadBits);
int ImportDeleteHDProjektFiles(const char* projectPath, int deleteSamples, const char* sampleName);
int32_t ImportGetImportType(const char* path, int32_t* surround);
bool ImportDeriveHdpName(char* target, const char* mediaPath, DWORD flags);
int ImportSaveVideoDescriptionFile(ProjektInfo* project, const char* videoPath);
void ImportCountUsage(const char* section, const char* name);
int ImportExtractAudioOfVideo(const char* videoPath, ProjektInfo* arrangement, ProjektInfo** out);
