// Milliseconds as a SMPTE time code (hours, minutes, seconds, frames), with drop-frame counting
// for 29.97 frames per second.
#pragma once

#include <cstdint>

// Time code types.
#define TIMECODE_30 2        // 30 frames per second
#define TIMECODE_30_DROP 3   // 29.97 with drop-frame counting
#define TIMECODE_25 4        // 25
#define TIMECODE_24 5        // 24
#define TIMECODE_30_SLOWED 6 // 30 counted on a clock slowed by 0.999 (29.97 without dropping)

// First word: hours (bits 0..7), minutes (8..15), seconds (16..23); second word: frames.
struct TimeCodeRecord {
    uint32_t tc_Time;
    int32_t tc_Frames;
};

static_assert(sizeof(TimeCodeRecord) == 8, "two 32-bit words");

inline int32_t TimeCodeHours(const TimeCodeRecord& r) {
    return static_cast<int32_t>(r.tc_Time & 0xFF);
}
inline int32_t TimeCodeMinutes(const TimeCodeRecord& r) {
    return static_cast<int32_t>((r.tc_Time >> 8) & 0xFF);
}
inline int32_t TimeCodeSeconds(const TimeCodeRecord& r) {
    return static_cast<int32_t>((r.tc_Time >> 16) & 0xFF);
}

// The frames per second a type counts (0 outside 2..6).
int32_t TimeCodeFramesPerSecond(int32_t type);

// Fills and returns the record; round set: the frame is rounded to nearest, else cut. A type
// outside 2..6 counts 0 frames per second and gives frame -1.
TimeCodeRecord* MillisecondsToTimeCode(TimeCodeRecord* record, double milliseconds, int32_t type, int round);
