// The single-effect table: for each effect number of an object's single-effect values its
// group, the string resource of its display name and its neutral default value.
#pragma once

#include <cstdint>

struct SFXInfoRow {
    int32_t parent; // group number, -1 for the groups themselves
    int32_t id;     // effect number 0..118, or group number 200..207
    int32_t name;   // string resource of the display name, -1 when none
    int32_t defval; // neutral value
};

extern const SFXInfoRow sfxInfo[];

int32_t SFXInfoCount();
// Index of the first row whose id is effectNumber, -1 when none.
int32_t FindSFXInfoIndex(int32_t effectNumber);
