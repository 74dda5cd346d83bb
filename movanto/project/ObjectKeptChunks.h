// The parts of an object that the project-file code holds for it: sub-chunks of an object list
// whose owners are not built here (plug-in data, titles, effect chains, effect-use lists, record
// lists), kept as read, in their order, and written back unchanged on the next save.
#pragma once

#include "model/PlaceholderDescription.h" // the shared placeholder descriptions
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// The largest kept sub-chunk (an object's own data are small; a bigger size is a broken file).
#define KEPT_OBJECT_CHUNK_MAX (16u * 1024u * 1024u)

// Makes the free and copy services of the model handle the object's project-file blocks.
void RegisterObjectFileBlocks();

// The title code's side of the chunks "titl" and "ttxt" of title objects: the title record takes
// the payloads read and gives those to write. Without hooks both chunks stay kept as read.
struct TitleChunkHooks {
    // Takes a "titl" or "ttxt" payload into the object's record: true when taken.
    bool (*take)(PlayListEntry* object, FOURCC id, const void* payload, uint32_t size);
    // The payload of "titl" or "ttxt" from the object's record: false when it has none.
    bool (*give)(const PlayListEntry* object, FOURCC id, std::vector<uint8_t>* payload);
    // A preset file replaced the title's record and text: the title code draws it anew.
    void (*recordReplaced)(PlayListEntry* object, const char* presetPath);
    // An object was read from the file (a project or a template): the title code brings a title's
    // text to its alignment and, from a template, to the template's translated text.
    void (*objectRead)(PlayListEntry* object, ProjektInfo* arrangement, const char* fileName);
};
// Null removes them.
void SetTitleChunkHooks(const TitleChunkHooks* hooks);
const TitleChunkHooks& GetTitleChunkHooks();

// Appends a copy of one sub-chunk (for a "LIST" the payload starts with its list type): true,
// or false when memory is out. A "LIST"/"cfxu" or "ifxu" is read into the object's preset slots
// instead (false when it is broken).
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
// The payload of the first kept sub-chunk of this id (the list type for a "LIST", whose payload
// starts with it): false when none is kept.
bool FindKeptObjectChunk(const PlayListEntry* object, FOURCC id, std::vector<uint8_t>* payload);
// Drops the kept sub-chunks of the same id (list type for a "LIST") and keeps this one instead.
bool ReplaceKeptObjectChunk(PlayListEntry* object, FOURCC id, const void* payload, uint32_t size);
