// The chunks that describe a wave file beyond its audio: the texts of the "INFO" list, cue points
// with their "labl" names (the project's markers), the sampler loop ("smpl"), the beat-info record
// ("ruvi") and the DSP markers ("dspm"). They sit inside the form "WAVE", or inside the form
// "KVOR" of hard-disk wave projects. All access goes through mmio on a handle the caller opened,
// or one an entry point opens itself through CoreFileOpen.
#pragma once

#include "audio/Forward.h"
#include "model/records/BeatInfoRecord.h"
#include "model/records/Forward.h"
#include "model/WaveChunkHooks.h"

#include <windows.h>

#include <cstdint>
#include <string>

#define FOURCC_WAVE mmioFOURCC('W', 'A', 'V', 'E')
#define FOURCC_KVOR mmioFOURCC('K', 'V', 'O', 'R')

// Longest INFO or label text taken from a file (the rest of the chunk is skipped).
#define WAVE_INFO_TEXT_MAX 400

// The copyright line and the company name (with its legal form) that mark the program's own files.
#define RIFFSUPP_OWN_COPYRIGHT "Copyright ORVEL tunora"
#define RIFFSUPP_OWN_COMPANY "ORVEL Software GmbH"

// The texts of a wave-info display.
struct WaveInfoTexts {
    std::string copyright;
    std::string software;
    std::string comment;
    std::string name;
    std::string key;
    std::string tempo;
    std::string format;
    std::string length;
};

// Reads every chunk the project keeps: 1, or 0 when the file has neither form.
int ReadWaveInfoChunks(ProjektInfo* project, HMMIO file, const char* path);
// Writes the chunks at the current position inside the caller's open form: 1, 0 after a reported
// mmio error, E_FAIL for a null project. withMarkers adds "smpl", "cue " and the labels.
int WriteWaveInfoChunks(ProjektInfo* project, HMMIO file, const char* path, bool withMarkers);
// The same two limited to the chunk groups named by `parts` (WAVE_CHUNK_..., model/WaveChunkHooks.h):
// the beat-info display values are reset only when "ruvi" is among them.
int ReadWaveInfoChunkParts(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts);
int WriteWaveInfoChunkParts(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts);
// True when the payload of a "dspm" chunk reads (as ReadDspMarkerChunk reads it) as exactly the
// project's DSP marker list, in order.
bool DspMarkersMatchChunk(const ProjektInfo* project, const void* payload, uint32_t size);
// One chunk holding the text and its terminator: 1, 0 for a null or empty text (nothing written)
// or after a reported creation error.
int WriteStringChunk(const char* text, FOURCC id, HMMIO file);
// The last "ruvi" chunk of the file into the record (its tail cleared before each read): true when
// one was read as far as its size goes; false for a null path or record or a file without a form.
bool ReadBeatInfoChunk(HMMIO file, const char* path, BeatInfoRecord* record);
// Tempo value 0 of the file's beat info, or -1.0 (null path, no file, no beat info).
double GetFileTempo(const char* path);
double GetFileTempo(HMMIO file, const char* path);
// A "dspm" chunk whose data starts at the current position (of a chunk of chunkSize bytes) into
// pi_DspMarkerList.
void ReadDspMarkerChunk(ProjektInfo* project, HMMIO file, uint32_t chunkSize);
// The DSP markers of a ".hdp" project's own file: true when a "dspm" chunk was found.
bool ReadHdpDspMarkers(ProjektInfo* project, int report);
// The wave-info display of a file with the form "WAVE": 1, else 0.
int FillWaveInfoTexts(WaveInfoTexts* texts, HMMIO file);
// The text of the first chunk with that id directly inside the "KVOR" form; empty when none.
std::string ReadFirstTextChunk(const char* path, FOURCC id);
void SetInfoString(char** slot, const char* text);
void FreeInfoString(char** slot);
void CopyInfoStrings(ProjektInfo* project, const ProjektInfo* other);
// A project whose audio is a mixdown: the software and name texts, and with withTempo the tempo.
void InitMixFileInfo(ProjektInfo* project, bool withTempo);
MarkerListEntry* FindMarkerByCueId(ProjektInfo* project, int32_t id);
// The loaders and writers of wave files below the engine reach the reader and writer above.
void RegisterWaveChunkHooks();
