// DspMarkerEntry: a marker of a wave project's signal processing, in pi_DspMarkerList sorted by
// position. DSP markers come from record pool 46 and go back there.
#pragma once

#include "RuViCore/CoreLists.h"

#include <cstdint>

#define POOL_DSPMARKER 46

// dme_Status bits, named after the letters the record dump writes for them.
#define DME_STATUS_T 0x1u
#define DME_STATUS_Q 0x2u
#define DME_STATUS_B 0x4u
#define DME_STATUS_P 0x8u
#define DME_STATUS_H 0x10u

struct DspMarkerEntry {
    TListNode dme_Node;
    uint32_t dme_Status;   // DME_STATUS_...
    uint32_t dme_Position; // compared as unsigned 32-bit numbers
};
