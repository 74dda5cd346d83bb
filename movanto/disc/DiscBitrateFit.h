// Lowering the encoder's video bitrate so that every movie fits on the disc: the choice between
// re-encoding everything and crediting smart-rendered material, and its application.
#pragma once

#include <windows.h>

#include <cstdint>

struct TShrinkInput {
    uint64_t used, capacity, fixed; // bytes
    double seconds;                 // the whole time of the disc
    double smartSeconds;            // of it smart-rendered
    uint64_t smartBytes;
    uint32_t audio;            // current audio bitrate
    uint32_t second;           // the encoder's second video value
    uint32_t minimum, maximum; // the video bitrate range
    uint32_t limit;            // the lowest video bitrate allowed
    int credit;                // percent added to the loss of re-encoding
};

struct TShrinkChoice {
    HRESULT result = 1; // 0 chosen, 1 nothing to do or no choice, E_FAIL
    int index = -1;     // 0 re-encode everything, 1 smart rendering
    uint32_t bitrate = 0;
    UINT message = 0; // 5112 nothing needed, 5113 impossible
};

TShrinkChoice ChooseShrinkBitrate(const TShrinkInput& in);
// The adaption on the current encoder: 0 adapted (or found), 1 nothing done, a failure code.
HRESULT AbraShrink2(bool apply, bool showMessage, bool ignoreSetting, uint8_t* lowBitrate);
// CBCallFuncNr 15 and 16 (16 applies); a record {8, flags} learns the low-bitrate flag in bit 0.
int32_t CallFuncAdaptBitrate(int32_t function, void* record);
// Used size of the duration-sized disc types: seconds x 600000 (types 6, 8) or 1500000 (7).
int64_t DurationSizeForType(int32_t type, int64_t samples, int32_t rate);
