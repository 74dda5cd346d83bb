// Chunks this program reads but whose owners are not built here yet (plug-in graphs, chapter
// data of the disc maker, the master effect chain): their bytes are kept as read,
// per project, and written back unchanged on the next save, so a save never drops them.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// Where in a project a kept chunk belongs: the chunk id plus an index (a track's index, -1 for
// the master track; a marker's position in the marker list; 0 for project-wide chunks).
struct KeptChunkKey {
    FOURCC id;
    int32_t index;
};

// Stores a copy of the payload (a "LIST" payload includes its list type). Replaces an earlier
// one with the same key. The project gets a stamp, so that a later project record at the same
// address (new records are zeroed) never sees what was kept for a freed one.
void KeepChunk(ProjektInfo* project, KeptChunkKey key, const void* payload, uint32_t size);
// The kept payload, or null.
const std::vector<uint8_t>* FindKeptChunk(const ProjektInfo* project, KeptChunkKey key);
// Drops one kept payload (nothing when none is kept under the key).
void ForgetKeptChunk(const ProjektInfo* project, KeptChunkKey key);
// Drops everything kept for the project (call when a project record is created or freed).
void ForgetKeptChunks(const ProjektInfo* project);
