// The sixteen named ranges of an arrangement (pi_RangeList, sorted by slot), each bound to one
// key of the program-wide key table.
#pragma once

#include "model/Forward.h"

#include <cstdint>
#include <vector>

struct TListHeader;

#define RANGE_KEY_COUNT 17
#define RANGE_NAME_MAX 256
#define RANGE_KEY_MAX 8

// The input of SetRange.
struct RangeDescriptor {
    int32_t rd_Start;
    int32_t rd_End;
    const char* rd_Name;
    const char* rd_Key;
};

RangeListEntry* SetRange(ProjektInfo* project, const RangeDescriptor* descriptor);
RangeListEntry* NewDefaultRange(ProjektInfo* project);
RangeListEntry* FindRangeByKey(ProjektInfo* project, const char* key);
RangeListEntry* FindRangeByKeyIndex(ProjektInfo* project, int32_t index);
RangeListEntry* FindRangeBySlot(ProjektInfo* project, int32_t slot);
int32_t RangeKeyIndex(const char* key);  // 0..16, or -1
const char* RangeKeyText(int32_t index); // "" outside 0..16
const char* RangeKeyName(int32_t index); // the remembered name
// Forgets the remembered names (start-up state).
void ResetRangeKeyNames();
std::vector<int32_t> GetRangeSlotsByStart(ProjektInfo* project);
int32_t RoundToBeat(ProjektInfo* project, int32_t position);
int32_t GetRangeStartRounded(ProjektInfo* project);
int32_t GetRangeEndRounded(ProjektInfo* project);
// Removes (if a range belongs to a project, the caller unlinks) and frees every range.
void FreeAllRanges(TListHeader* list, int32_t* counter);
// Deletes one range of the project.
void DeleteRange(ProjektInfo* project, RangeListEntry* range);
// Copies the ranges of source that overlap [from, to] into target (slots, keys, names kept).
void CopyRangesInSpan(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to);
