// The lines of the insert modes and the virtual clip: written through the program-wide logger
// with the level of the item "Arranger Insert Mode" as severity, while that item is on.
#pragma once

#include "core/Logger.h"

#include <cstdint>

int32_t GetInsertModeLogLevel();

// INSERT_LOG("CVirtClip::Close:  ERROR unable to close clip VIP\n") with "%s(%ld) " in front.
#define INSERT_LOG(format, ...)                                                                              \
    do {                                                                                                     \
        if (const int32_t insertLogLevel = GetInsertModeLogLevel(); insertLogLevel > 0)                      \
            GlobalLogPrintf(insertLogLevel, "%s(%ld) " format, __FILE__,                                     \
                            static_cast<int32_t>(__LINE__) __VA_OPT__(, ) __VA_ARGS__);                      \
    } while (0)
