// The texts, markers and loop that wave files carry beside their sound, as the loaders and the
// writers of wave files meet them. The audio engine, which lies above, reads and writes these
// chunks and registers itself here; until it does, the loaders take no chunks and the writers add
// none (and say so by their answers).
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

struct TWaveChunkHooks {
    // 1 when the file's form was read, 0 when it has none.
    int32_t (*readWaveInfoChunks)(ProjektInfo* project, HMMIO file, const char* path);
    // Writes at the current position inside the caller's open form: 1, or 0 after a reported error.
    int32_t (*writeWaveInfoChunks)(ProjektInfo* project, HMMIO file, const char* path, bool withMarkers);
};
// Null takes the hooks away again.
void SetWaveChunkHooks(const TWaveChunkHooks* hooks);

// The chunks of the file at `path` (opened for reading, quietly) into the project: 1 when read;
// 0 when the file cannot be opened, has no form, or no reader is registered.
int32_t ReadWaveFileChunks(ProjektInfo* project, const char* path);
// The project's chunks into `file` at its current position: 1 when written, 0 after a reported
// error, -1 when no writer is registered (nothing written).
int32_t WriteWaveFileChunks(ProjektInfo* project, HMMIO file, const char* path, bool withMarkers);
