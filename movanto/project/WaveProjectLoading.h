// Wave and audio files turned into wave projects (in memory, in hard-disk sample files, or read on
// demand from the file), a fresh audio project fitted to the tempo of its arrangement, the
// noise-sample scratch project, the deletion of hard-disk wave projects with their sample files,
// and a wave project written back out as a RIFF WAVE file.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

// Kinds of LoadHDProjektBody and LoadProjektByType.
#define WPL_KIND_MEDIA 32u                // a wave project on a media file
#define WPL_KIND_READER_MEDIA 0x20000020u // the same, reader-backed and read-only

// Channel-format flags of a wave project's description.
#define WPL_FORMAT_READER 0x20000000u // samples come from an audio reader

// The import information of an audio file.
struct TImportFileInfo {
    int32_t ifi_SampleCount; // frames
    int32_t ifi_Bytes;       // bits per sample
    int32_t ifi_Mode;        // 1 mono, 2 stereo
    int32_t ifi_SampleRate;
    uint32_t ifi_Flags; // WPL_FORMAT_READER when the samples come through a reader
};
// A sound file (WAVE, MP3, Ogg Vorbis) converted through the import layer's reader of its kind
// into a 16-bit WAVE file of its own at the rate, under a free name in the HD folder
// ("NAME#48kHz.WAV"), out (260 characters) naming it. False, nothing left behind, when it could
// not be made.
bool ConvertSoundFileToRate(const char* path, int32_t rate, char* out);

// 0 with the information of a WAVE or Ogg Vorbis file, else E_FAIL (nothing reported).
HRESULT GetSmartPreviewInfo(const char* path, TImportFileInfo* info);

// The file name (".HDP") of the last reader-backed project LoadHDProjektBody made; empty before.
const char* GetTemporaryImportName();

ProjektInfo* LoadHDProjektBody(HMMIO file, ProjektInfo* parent, DWORD kind, const char* path,
                               ProjektInfo* related, DWORD loadFlags);
ProjektInfo* LoadWaveProjectQuick(const char* path, BOOL reuse, BOOL useReader, ProjektInfo* parent);
ProjektInfo* LoadWaveProjectQuickWithTempo(const char* path, BOOL readTempo);
ProjektInfo* LoadProjektByType(const char* path, ProjektInfo* parent, DWORD kind, DWORD loadFlags,
                               const char* sourceName);
// description: the model's description to copy (null: defaults); name and folder (may be null)
// place a hard-disk project.
ProjektInfo* CreatePIForWaveOnly(const ProjektDescription* description, const TImportFileInfo* info,
                                 const char* path, ProjektInfo* parent, double targetTempo, const char* name,
                                 const char* folder);
ProjektInfo* ImportFileNameOldStyle(const char* path, DWORD loadFlags, ProjektInfo* parent,
                                    double targetTempo);

// The project, or its processed copy that replaced it. The copy is rendered by the audio engine's
// tempo-and-pitch effect (project/WaveTempoHooks.h); when that fails or is not registered, the copy
// is freed and the project comes back unchanged.
ProjektInfo* AdaptAudioToArrangement(ProjektInfo* project, ProjektInfo* arrangement, double targetTempo);
ProjektInfo* AdaptWaveProjektTempo(ProjektInfo* arrangement, ProjektInfo* project, double targetTempo);
// The first object at the position whose source has a known key variant, or null.
PlayListEntry* FindKeyedObjectAt(ProjektInfo* arrangement, int32_t position);

// The settings that steer the tempo adaption.
struct TTempoAdaptionOptions {
    uint32_t adaptionOptions; // 0x40 no automatic adaption without a tempo, 0x80 long files, 0x100 offline
    uint32_t secondOptions;   // 0x8000: never adapt
    uint32_t keyOptions;      // 0x1000000: never change the key
};
void SetTempoAdaptionOptions(const TTempoAdaptionOptions& options);
TTempoAdaptionOptions GetTempoAdaptionOptions();

// The scratch project of the denoising effects, shaped like the model; null (message 1606) while
// an older one stays open.
ProjektInfo* CreateNoiseSampleProjekt(ProjektInfo* model, int32_t sampleCount, DWORD external);
// 1 on success.
int DeleteHDProjektFiles(const char* path, int deleteSamples, const char* sampleName);
int CloseAndDeleteWaveProjekt(ProjektInfo* project);

// out (260): the free name of the hard-disk wave project of a media file, empty when none.
void MakeHdProjectName(char* out, const char* mediaPath, BOOL inHdFolder, BOOL surround);
// 1 with out (260) the wave file name that belongs to a compressed source, 0 when it would not fit.
int MakeWaveNameForSource(char* out, const char* sourcePath);

// 1 on success; 0 (with a message) for a project other than a one- or two-track wave project of
// mono or stereo kind, or when writing failed.
int WriteProjektWaveFile(ProjektInfo* project, HMMIO file, const char* path);
int SaveProjektAsWaveFile(const char* path, ProjektInfo* project);
// 1 after a successful save or a cancel; 0 for an unsupported sample format or a failed save.
int ExportWaveProjektDialog(ProjektInfo* project, char* outPath, const char* path);
int SaveWaveProjektHeader(ProjektInfo* project);
