// The conversion of objects and markers of files written by older releases, as the project
// reader meets it: after each object record, after an effect file was applied to an object and
// for each marker the reader hands over the
// writer's version record (the first 56 bytes of the header's format block: the header kind and
// the fixed version block). The object editing registers itself here; until it does, objects
// and markers load as read.
#pragma once

#include "model/Forward.h"

#include <cstdint>

#define OLD_OBJECT_VERSION_RECORD_SIZE 56

struct TOldObjectHooks {
    // formatVersion: the object's "oeff" version word (8 when the record has none); stored:
    // the record's first and third effect flag words as read.
    void (*objectRead)(PlayListEntry* object, ProjektInfo* arrangement, SampleInfo* track,
                       const uint8_t* versionRecord, int32_t formatVersion, uint32_t storedFlags,
                       uint32_t storedFlags3);
    void (*markerRead)(MarkerListEntry* marker, const uint8_t* versionRecord);
    // After an effect file's effects were applied to an object.
    void (*effectsApplied)(PlayListEntry* object, ProjektInfo* arrangement, const uint8_t* versionRecord,
                           int32_t formatVersion);
};

// Null takes the hooks away again.
void SetOldObjectHooks(const TOldObjectHooks* hooks);
const TOldObjectHooks* GetOldObjectHooks();
