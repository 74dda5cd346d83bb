// RangeListEntry: one of the sixteen named ranges of an arrangement, in pi_RangeList sorted by
// slot. Ranges come from record pool 54 and go back there.
#pragma once

#include "RuViCore/CoreLists.h"

#include <cstdint>

#define POOL_RANGELISTENTRY 54

// Slots 0..15.
#define MAX_RANGES 16

// A position in bars, beats and ticks; the fourth number stays 0 (the dump calls it "track").
struct MusicalPosition {
    int16_t mp_Bar;
    int16_t mp_Beat;
    int16_t mp_Tick;
    int16_t mp_Track;
};

static_assert(sizeof(MusicalPosition) == 8, "four 16-bit numbers");

struct RangeListEntry {
    TListNode ble_Node; // link in pi_RangeList
    int32_t ble_Slot;   // 0..15, unique within the project
    int32_t ble_Start;  // positions
    int32_t ble_End;
    MusicalPosition ble_StartPos;
    MusicalPosition ble_EndPos;
    char ble_Key[8];    // the range key ("stop", "A" ... ";")
    char ble_Name[256]; // the range name
};
