// The plug-in chains of a project file: "mdrx", "q1dx" and "q2dx" of an arrangement, "tdrx" of a
// track, "nodx" of an object ("obdx" of older files, read as "nodx"). The audio engine above
// reads and writes them when it registers its hooks; until then their bytes are kept as read and
// written back unchanged.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// The owner of a chain: the arrangement for its three, the track (with its arrangement), or the
// object (the project may be unknown then).
struct PlugInChainOwner {
    FOURCC id; // "obdx" is passed as "nodx"
    ProjektInfo* project;
    SampleInfo* track;
    PlayListEntry* object;
};

struct TPlugInChainHooks {
    // Takes the payload into the owner's chain: false leaves the bytes to be kept.
    bool (*read)(const PlugInChainOwner& owner, const uint8_t* data, uint32_t size);
    // The owner's chain as a payload: false when it has none.
    bool (*write)(const PlugInChainOwner& owner, std::vector<uint8_t>* payload);
};

// Null removes them.
void SetPlugInChainHooks(const TPlugInChainHooks* hooks);
bool HasPlugInChainHooks();

// Whether the hooks took the chunk (false: keep it).
bool ReadPlugInChainChunk(PlugInChainOwner owner, const void* data, uint32_t size);
// Whether the hooks gave a payload for the owner.
bool WritePlugInChainChunk(PlugInChainOwner owner, std::vector<uint8_t>* payload);
