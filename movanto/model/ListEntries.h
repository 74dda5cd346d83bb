// Constructors and destructors of the model's small list records (rubber points, peak
// positions, DSP markers), the bytes-per-sample tables, and the freeing of whole object lists.
// Every record comes from its numbered pool and goes back there.
#pragma once

#include "model/records/CountedList.h"
#include "model/DspMarker.h"
#include "model/RubberRecords.h"
#include "model/Forward.h"

#include <cstdint>

// Pools of the list records.
#define POOL_RUBBERPOINT 27
#define POOL_PEAKPOSITION 35

// An entry of the audio output's peak list (SbGlobals).
struct PeakPositionEntry {
    TListNode ppe_Node;
    int32_t ppe_Word0;    // left zero
    int32_t ppe_Preset;   // 30000 when new
    int32_t ppe_Position; // output position (audio output)
    int32_t ppe_Peak;     // peak value (audio output)
    int32_t ppe_LastWord; // left zero
};

#define PEAK_POSITION_PRESET 30000

// Bytes of one sample in memory / in a file for a bit resolution 0..32 (24 bits: 4 and 3).
// Outside 0..32: the internal-error box "Bad bit resolution" and 0.
int BytesPerSampleFromBits(int bits);
int FileBytesPerSampleFromBits(int bits);

RubberPoint* CreateRubberListEntry(const char* callerFile, int32_t callerLine);
void FreeRubberListEntry(RubberPoint* point);
// Removes every point from the head of the curve's point list and frees it.
void FreeRubberList(RubberCurve* curve);

PeakPositionEntry* PeakPositionListEntry(const char* callerFile, int32_t callerLine);
void FreePeakPositionEntry(PeakPositionEntry* entry);

DspMarkerEntry* CreateDspMarkerEntry(const char* callerFile, int32_t callerLine);
void FreeDspMarkerEntry(DspMarkerEntry* entry);
// Removes and frees every entry; returns null.
void* FreeDspMarkerList(TListHeader* list, int32_t* counter);
// Links the entry into pi_DspMarkerList before every entry at the same or a higher position.
// 0 when either is null, else 1.
int InsertDspMarkerSorted(ProjektInfo* project, DspMarkerEntry* entry);

// Empties an object list: each object's sample loses one user and the object is freed.
// Returns null.
void* FreeObjectList(TListHeader* list, int32_t* counter);

// 1 when any sample of pi_SampleInfoList has users, else 0 (0 for null).
int IsProjectInUse(ProjektInfo* project);
int IsProjektUsed(ProjektInfo* project);

// The head of a record of SbGlobals' record list.
struct SbRecordHeader {
    TListNode sr_Node;
    int32_t sr_Size; // bytes of the whole record
};

// Frees the records of SbGlobals' record list (memory type 12) at shut-down. Each record begins
// with its TListNode followed by its 32-bit byte size.
void FreeSbRecordList();
