// The texts, markers and loop that wave files carry beside their sound, as the loaders and the
// writers of wave files meet them. The audio engine, which lies above, reads and writes these
// chunks and registers itself here; until it does, the loaders take no chunks and the writers add
// none (and say so by their answers).
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

struct TWaveChunkHooks {
    // 1 when the file's form was read, 0 when it has none.
    int32_t (*readWaveInfoChunks)(ProjektInfo* project, HMMIO file, const char* path);
    // Writes at the current position inside the caller's open form: 1, or 0 after a reported error.
    int32_t (*writeWaveInfoChunks)(ProjektInfo* project, HMMIO file, const char* path, bool withMarkers);
    // The same for the chunks named by `parts` (WAVE_CHUNK_...) only.
    int32_t (*readWaveChunkParts)(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts);
    int32_t (*writeWaveChunkParts)(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts);
    // True when a "dspm" payload reads as exactly the project's DSP marker list.
    bool (*dspMarkersMatch)(const ProjektInfo* project, const void* payload, uint32_t size);
    // The "mp3t" payload of a hard-disk project over an MP3 file, as loaded: 1 when its frame
    // table is taken for the project's MP3 file, 0 when it no longer fits the file (ignored: the
    // file is scanned again).
    int32_t (*takeMp3FrameTable)(ProjektInfo* project, const void* payload, uint32_t size);
    // The "mp3t" payload for the project's MP3 file into `buffer` when `room` holds it: its size,
    // 0 when no frame table is known for the file.
    uint32_t (*buildMp3FrameTable)(const ProjektInfo* project, void* buffer, uint32_t room);
};

// The chunk groups a reader or writer may be limited to.
#define WAVE_CHUNK_MARKERS 0x1u     // "cue " with the "adtl" labels, and "smpl"
#define WAVE_CHUNK_INFO 0x2u        // the "INFO" list
#define WAVE_CHUNK_BEAT_INFO 0x4u   // "ruvi"
#define WAVE_CHUNK_DSP_MARKERS 0x8u // "dspm"
#define WAVE_CHUNK_PLAYLIST 0x10u   // "plst" (read past, never written)
#define WAVE_CHUNK_ALL 0x1Fu
// Null takes the hooks away again.
void SetWaveChunkHooks(const TWaveChunkHooks* hooks);

// The chunks of the file at `path` (opened for reading, quietly) into the project: 1 when read;
// 0 when the file cannot be opened, has no form, or no reader is registered.
int32_t ReadWaveFileChunks(ProjektInfo* project, const char* path);
// The project's chunks into `file` at its current position: 1 when written, 0 after a reported
// error, -1 when no writer is registered (nothing written).
int32_t WriteWaveFileChunks(ProjektInfo* project, HMMIO file, const char* path, bool withMarkers);

// True when the engine's reader and writer are registered.
bool HaveWaveChunkHooks();
// The chunks named by `parts` of the open file (its form entered from the start) into the
// project: 1 when read, 0 when the file has no form, -1 when no reader is registered.
int32_t ReadWaveChunkParts(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts);
// The chunks named by `parts` into `file` at its current position: 1 when written, 0 after a
// reported error, -1 when no writer is registered (nothing written).
int32_t WriteWaveChunkParts(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts);
// True when the "dspm" payload reads as the project's DSP markers (false without the engine).
bool DspMarkersMatchPayload(const ProjektInfo* project, const void* payload, uint32_t size);

// The hooks as registered (all null before).
const TWaveChunkHooks* GetWaveChunkHooks();
// The loaded "mp3t" payload handed to the engine: 1 taken, 0 ignored, -1 without a taker (the
// caller keeps the payload as it came).
int32_t TakeMp3FrameTablePayload(ProjektInfo* project, const void* payload, uint32_t size);
// The "mp3t" payload to save for the project: 1 built into `payload`, 0 when the engine knows no
// table for the file, -1 without a builder (the caller writes what it kept).
int32_t BuildMp3FrameTablePayload(const ProjektInfo* project, std::vector<uint8_t>* payload);
