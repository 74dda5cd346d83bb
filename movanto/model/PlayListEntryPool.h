// Taking objects from their pool and giving them back.
//
// Stand-in until the unit of objects on tracks exists: it builds the record part of an object's
// life (pool 1, the id, the constants, the side blocks the model itself makes) and leaves out
// what belongs to subsystems not built yet (effect defaults, object numbering, effect chains,
// plug-ins, titles). The lead moves these functions to that unit when it comes.
#pragma once

#include <cstdint>

struct PlayListEntry;

// A new object from pool 1 (zeroed, numbered with ple_ID); unless raw also with the constants of
// a new object and the program-wide initial flag sets. Null on pool exhaustion ("List error in
// CreatePlayListEntry" naming the caller's unit and line).
PlayListEntry* CreatePlayListEntry(const char* callerUnit, int32_t callerLine, int raw);

// Releases what the object owns (curves and points, MIDI table, picture block, 768-byte block,
// label), announces the release (object event 1) and returns the record to pool 1. Null: the
// internal-error box "No PLE in FreePlayListEntry".
void FreePlayListEntry(PlayListEntry* object);

// ple_ID = the next value of SbGlobals' object counter, which then grows by one.
void AssignObjectId(PlayListEntry* object);
