// Sub-chunks of an object list whose owners are not built here (plug-in data, titles, effect
// chains, effect-use lists, placeholders, MIDI settings, record lists, hints, thumbnail names):
// kept with the object as read, in their order, and written back unchanged on the next save.
#pragma once

#include <windows.h>

#include <cstdint>

struct PlayListEntry;

// The largest kept sub-chunk (an object's own data are small; a bigger size is a broken file).
#define KEPT_OBJECT_CHUNK_MAX (16u * 1024u * 1024u)

// Appends a copy of one sub-chunk (for a "LIST" the payload starts with its list type): true,
// or false when memory is out.
bool KeepObjectChunk(PlayListEntry* object, FOURCC id, const void* payload, uint32_t size);
// The number of sub-chunks kept with the object.
int32_t CountKeptObjectChunks(const PlayListEntry* object);
// Writes the kept sub-chunks in their order: 1, or 0 on a chunk error.
int WriteKeptObjectChunks(HMMIO file, const PlayListEntry* object, const char* fileName);
