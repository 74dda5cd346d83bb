// Mouse-mode codes and file-size classes.
#include "audio/samples/SampleBaseHelpers.h"

#include <cstdio>

namespace {

struct TMouseMode {
    int32_t command;
    uint32_t bits;
};

// Both lookups take the first match, so commands and bit patterns each have to stay unique for a
// value to survive the round trip.
constexpr TMouseMode kMouseModes[] = {
    {482, 1026u}, {483, 2u}, {484, 4u}, {485, 16386u}, {486, 8194u}, {487, 32770u}, {488, 262144u},
};

struct TSizeClass {
    int64_t upperKilobytes;
    const char* label;
};

constexpr TSizeClass kSizeClasses[] = {
    {3, "01 0K-3K"},          {100, "02 3K-100K"},      {500, "03 100K-500K"},    {1024, "04 500K-1M"},
    {5120, "05 1M-5M"},       {10240, "06 5M-10M"},     {51200, "07 10M-50M"},    {102400, "08 50M-100M"},
    {307200, "09 100M-300M"}, {512000, "10 300M-500M"}, {614400, "11 500M-600M"}, {716800, "12 600M-700M"},
    {819200, "13 700M-800M"}, {921600, "14 800M-900M"}, {1048576, "15 900M-1G"},  {2097152, "16 1G-2G"},
    {5242880, "17 2G-5G"},    {9437184, "18 5G-9G"},
};

} // namespace

// An unknown command gets the bits of command 488, the same default the reverse lookup uses.
uint32_t MouseModeBitsOfCommand(int32_t command) {
    for (const TMouseMode& m : kMouseModes)
        if (m.command == command)
            return m.bits;
    return 262144u;
}

int32_t MouseModeCommandOfBits(uint32_t bits) {
    // The whole pattern must match, not single bits: 1026 gives 482 and 2 gives 483, but 3 gives
    // MOUSEMODE_CMD_GROUP.
    for (const TMouseMode& m : kMouseModes)
        if (m.bits == bits)
            return m.command;
    return MOUSEMODE_CMD_GROUP;
}

void FileSizeClassName(char* out, size_t size, int64_t kilobytes) {
    if (!out || size == 0)
        return;
    const char* label = "19 >9G";
    // The first bound not below the size wins, so the table must stay in ascending order. Bounds
    // are inclusive: 3 gives "01 0K-3K", 4 gives "02 3K-100K", and 9437185 passes the last bound
    // and keeps "19 >9G".
    for (const TSizeClass& c : kSizeClasses)
        if (kilobytes <= c.upperKilobytes) {
            label = c.label;
            break;
        }
    std::snprintf(out, size, "%s", label);
}
