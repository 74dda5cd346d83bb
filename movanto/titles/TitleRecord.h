// The title record of a title object: its rich text (RTF) and render settings. A record belongs
// to its object (one record per object, kept in the record table below and freed with the
// object); the project files store it as chunk "titl" (136 bytes, field by field, the pointer
// fields 0) and its text as chunk "ttxt".
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Flags of TitleRecord::flags.
#define TTL_SHADOW 0x100u
#define TTL_OUTLINE 0x200u
#define TTL_3D 0x400u
#define TTL_HIGH_RESOLUTION 0x800u
#define TTL_REMOVE_ON_CLOSE 0x2000000u
#define TTL_FINAL_RENDER 0x4000000u
#define TTL_HIGH_RESOLUTION_CONFIRMED 0x8000000u
#define TTL_MADE_BY_PROGRAM 0x10000000u
#define TTL_MADE_BY_FILE_INFO 0x20000000u
#define TTL_BEING_EDITED 0x40000000u
#define TTL_REMOVE_ON_CLOSE2 0x80000000u

// Object flag word bits of titles (ple_Flags).
#define TTL_OBJ_BLACK_BACKGROUND 0x2000u
#define TTL_OBJ_WHITE_BACKGROUND 0x4000u
#define TTL_OBJ_FONT_SMOOTHING 0x80000000u

// Memory types: records, RTF and work buffers; title bitmaps.
inline constexpr int32_t kTitleMemoryType = 25;
inline constexpr int32_t kTitleBitmapMemoryType = 17;

inline constexpr uint32_t kTitleRecordFileSize = 136;

struct TitleRecord {
    uint32_t size = kTitleRecordFileSize; // 0
    char* rtf = nullptr;                   // 4: owned, memory type 25, not terminated
    int32_t rtfLength = 0;                 // 8
    int32_t readPosition = 0;              // 12: while streaming into an edit
    uint32_t kept16[2] = {};               // 16
    uint32_t monitorHeight = 0;            // 24
    uint32_t monitorWidth = 0;             // 28
    uint32_t kept32[2] = {};               // 32
    uint32_t flags = 0;                    // 40: TTL_...
    uint32_t kept44[2] = {};               // 44
    int32_t moveStepX = 0;                 // 52
    int32_t moveStepY = 0;                 // 56
    float oldPosX = 0.5f;                  // 60
    float oldPosY = 0.5f;                  // 64
    uint32_t kept68[8] = {};               // 68
    COLORREF shadowColour = 0;             // 100
    int32_t shadowY = 0;                   // 104: positive downwards
    int32_t shadowX = 0;                   // 108: positive to the right
    COLORREF outlineColour = 0;            // 112
    int32_t outlineWidth = 0;              // 116
    int32_t outlineFilled = 0;             // 120
    COLORREF colour3D = 0;                 // 124
    int32_t depth3DY = 0;                  // 128
    int32_t depth3DX = 0;                  // 132
};

// The 136 bytes of chunk "titl" (little-endian, the pointer and the read position 0).
void PackTitleRecord(const TitleRecord& record, uint8_t out[kTitleRecordFileSize]);
// Reads the fields present in `size` bytes (a longer chunk: its first 136); the rest become 0.
// The record's text pointer and length are left as they are.
void UnpackTitleRecord(const uint8_t* bytes, size_t size, TitleRecord* record);

// The record of an object, or null. The pointer stays valid until the record is freed.
TitleRecord* GetTitleRecord(const PlayListEntry* object);
// A caller's memory of the last record it looked up: asked again for the same object while no
// record was made, copied or freed anywhere since, it answers without the table's lock.
struct TitleRecordLookup {
    const PlayListEntry* object = nullptr;
    TitleRecord* record = nullptr;
    uint64_t tableChanges = 0; // the table's change count it was read at; 0: nothing kept
};
TitleRecord* GetTitleRecord(const PlayListEntry* object, TitleRecordLookup& kept);
// Frees any record, makes a new one (size 136, the monitor's size, old positions 0.5): 1, or 0
// without object or memory.
int CreateTitleRecord(PlayListEntry* object);
// Frees the record and its text; the object has none afterwards.
void FreeTitleRecord(PlayListEntry* object);
// Replaces the record's text by a copy of the bytes (none for length 0): false when memory is
// short (the record then has no text).
bool SetTitleRecordText(TitleRecord* record, const void* bytes, int32_t length);
// A deep copy of the record (its own text) for `target`, replacing target's own record: false
// when memory is short or source has none (target keeps none then).
bool DuplicateTitleRecord(PlayListEntry* target, const PlayListEntry* source);
// The record's text as bytes (empty without record or text).
std::vector<uint8_t> TitleRecordText(const PlayListEntry* object);
// The first object with a record for which `match` is true (asked under the table's lock), or
// null.
PlayListEntry* FindTitleObject(bool (*match)(const PlayListEntry* object, const void* context), const void* context);
// Frees the text of a record held outside the table (a stored copy) and clears it.
void FreeTitleRecordText(TitleRecord* record);
