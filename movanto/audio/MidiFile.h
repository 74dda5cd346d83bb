// Standard MIDI files read and written event by event. Reading hands out channel messages and
// system-exclusive bytes only (meta events are found separately with SmfReadMeta); writing
// builds a new file beside the target and puts it in place when it is closed without error.
#pragma once

#include <cstdint>

// One event: ticks since the previous event of its track, then the message. Status 0 is a tempo
// change (microseconds per quarter note in data1..data3, most significant first); status 0xF0 is
// one byte of a system-exclusive message in data1 (0xF0 first, 0xF7 last).
struct SmfEvent {
    int32_t delta;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t data3;
};
static_assert(sizeof(SmfEvent) == 8);

struct SmfFile;

// Reading ('r'): answers the number of tracks and stores the file's format (2 reads as 1).
// Writing ('w'): answers 0; `format` gives the format to write. -1 on failure (no handle, and
// no file is made).
int32_t SmfOpen(SmfFile** handle, const char* path, int32_t* format, char mode);
// Finishes a written file and frees the handle. False when anything could not be written or the
// new file could not replace the target (the target is then left as it was).
bool SmfClose(SmfFile** handle);
int32_t SmfGetDivision(const SmfFile* handle);
// Ticks per second of a file read with SMPTE timing (frames per second x ticks per frame, 29.97
// for the code -29), whose times no tempo event changes; 0 for a division in ticks per quarter.
double SmfGetSmpteTicksPerSecond(const SmfFile* handle);
void SmfSetDivision(SmfFile* handle, int32_t ticks);
int32_t SmfReadEvents(SmfFile* handle, int32_t track, SmfEvent* events, int32_t count);
// The absolute tick of the next meta event of `type` on `track` after the one the previous call
// found, or -1. The data (at most 1023 bytes, zero-terminated, null when empty) stays valid until
// the next call.
int32_t SmfReadMeta(SmfFile* handle, int32_t track, int32_t type, const uint8_t** data, int32_t* length);
int32_t SmfWriteEvents(SmfFile* handle, int32_t track, const SmfEvent* events, int32_t count);
void SmfWriteMeta(SmfFile* handle, int32_t track, int32_t type, const void* data, int32_t delta);

// Data bytes that follow a status byte.
int32_t SmfDataLength(uint8_t status);
