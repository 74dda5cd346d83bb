// Translations between the loader's pair of flag words (loadFlags, options) and the single flag
// word of the project reader and older callers.
#pragma once

#include <cstdint>

struct TLoadFlagPair {
    uint32_t loadFlags;
    uint32_t options;
};

uint32_t PackLoadFlags(uint32_t loadFlags, uint32_t options);
TLoadFlagPair ExpandLoadFlags(uint32_t flagWord);
uint32_t MakeImportOptions(uint32_t importFlags);
