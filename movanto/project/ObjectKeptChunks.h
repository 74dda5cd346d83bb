// The parts of an object that the project-file code holds for it: sub-chunks of an object list
// whose owners are not built here (plug-in data, titles, effect chains, effect-use lists, record
// lists), kept as read, in their order, and written back unchanged on the next save.
#pragma once

#include "model/PlaceholderDescription.h" // the shared placeholder descriptions
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>

// The largest kept sub-chunk (an object's own data are small; a bigger size is a broken file).
#define KEPT_OBJECT_CHUNK_MAX (16u * 1024u * 1024u)

// Appends a copy of one sub-chunk (for a "LIST" the payload starts with its list type): true,
// or false when memory is out.
bool KeepObjectChunk(PlayListEntry* object, FOURCC id, const void* payload, uint32_t size);
// The number of sub-chunks kept with the object.
int32_t CountKeptObjectChunks(const PlayListEntry* object);
// Writes the kept sub-chunks whose id (the list type for a "LIST") is one of ids, in their order:
// 1, or 0 on a chunk error.
int WriteKeptObjectChunks(HMMIO file, const PlayListEntry* object, const char* fileName,
                          std::initializer_list<FOURCC> ids);
// Writes the kept sub-chunks whose id is none of ids.
int WriteOtherKeptObjectChunks(HMMIO file, const PlayListEntry* object, const char* fileName,
                               std::initializer_list<FOURCC> ids);
