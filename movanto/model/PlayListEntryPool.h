// Taking objects from their pool (record pool 1) and giving them back with everything they own.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// A new object from pool 1 (zeroed, numbered with ple_ID); unless raw also with the constants of
// a new object, the time-stretch defaults, the program-wide initial flag sets, every effect value
// at its default and a drawn ple_Number. Null on pool exhaustion ("List error in
// CreatePlayListEntry" naming the caller's unit and line).
PlayListEntry* CreatePlayListEntry(const char* callerUnit, int32_t callerLine, int raw);

// While one is open on a thread, CreatePlayListEntry there takes its records from a reserve that
// is filled from the pool a batch at a time (one pool lock per batch instead of one per object);
// the records left over go back when the outermost one closes. For readers that make many
// objects in a row.
class CObjectRecordReserve {
public:
    CObjectRecordReserve();
    ~CObjectRecordReserve();
    CObjectRecordReserve(const CObjectRecordReserve&) = delete;
    CObjectRecordReserve& operator=(const CObjectRecordReserve&) = delete;

private:
    bool m_outermost;
};

// Releases what the object owns (preview, side blocks, effect parts, curves, label, its
// reference to the placeholder), announces the release (object event 1) and returns the record
// to pool 1. Null: the internal-error box "No PLE in FreePlayListEntry".
void FreePlayListEntry(PlayListEntry* object);

// ple_ID = the next value of SbGlobals' object counter, which then grows by one.
void AssignObjectId(PlayListEntry* object);
