/*
 * Converts flag words bit by bit through tables of from/to pairs. PackLoadFlags merges two words
 * into one, ExpandLoadFlags splits such a word again, and MakeImportOptions builds a separate
 * import word. Each of them also handles one bit with reversed meaning outside the tables.
 */
#include "project/LoadFlags.h"

namespace {

struct TBitMap {
    uint32_t from;
    uint32_t to;
};

// Bits without an entry in the table are dropped.
uint32_t MapBits(uint32_t word, const TBitMap* map, int count) {
    uint32_t result = 0;
    for (int i = 0; i < count; ++i)
        if (word & map[i].from)
            result |= map[i].to;
    return result;
}

const TBitMap kPackLoad[] = {{0x1, 0x1}, {0x2000000, 0x4}, {0x10000, 0x8}, {0x10, 0x10}, {0x200, 0x80}};
const TBitMap kPackOptions[] = {{0x1000, 0x100},   {0x2000, 0x200},   {0x8000, 0x400},
                                {0x10000, 0x1000}, {0x20000, 0x2000}, {0x100000, 0x20000}};
const TBitMap kExpandLoad[] = {{0x1, 0x1},   {0x4, 0x2000000}, {0x8, 0x10000},
                               {0x10, 0x10}, {0x40, 0x100},    {0x80, 0x200}};
const TBitMap kExpandOptions[] = {{0x100, 0x1000}, {0x200, 0x2000}, {0x400, 0x8000}};
const TBitMap kImport[] = {{0x1, 0x1000000}, {0x2, 0x4000000}, {0x4, 0x2000000}, {0x10000, 0x20}};

template <int N> uint32_t Map(uint32_t word, const TBitMap (&map)[N]) {
    return MapBits(word, map, N);
}

} // namespace

uint32_t PackLoadFlags(uint32_t loadFlags, uint32_t options) {
    // Load flags 0x2000001 with options 0x2000 give 0x5 | 0x200, and 0x20 is added as 0x8 is
    // absent: 0x225. ExpandLoadFlags(0x225) returns the same pair.
    uint32_t word = Map(loadFlags, kPackLoad) | Map(options, kPackOptions);
    if (!(loadFlags & 0x8))
        word |= 0x20;
    return word;
}

TLoadFlagPair ExpandLoadFlags(uint32_t flagWord) {
    // Only the low 16 bits count, so the packed bit 0x20000 does not come back.
    flagWord &= 0xFFFF;
    TLoadFlagPair pair{Map(flagWord, kExpandLoad), Map(flagWord, kExpandOptions)};
    if (!(flagWord & 0x20))
        pair.loadFlags |= 0x8;
    return pair;
}

uint32_t MakeImportOptions(uint32_t importFlags) {
    uint32_t word = Map(importFlags, kImport);
    // Reversed bit: an input of 0 gives 0x8.
    if (!(importFlags & 0x20000))
        word |= 0x8;
    return word;
}
