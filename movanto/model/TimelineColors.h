// The timeline colours (section "TIMELINE"), the cursor and the destination-marker colours
// (section "ARRANGER") of the skin, read once on first use and kept. Without a registered reader
// they come from the legacy skin's ini file.
#pragma once

#include <windows.h>

#include <cstdint>

struct TimelineColourBlock {
    uint32_t tc_FontColour;
    uint32_t tc_RangeColours[16];
    uint32_t tc_UpperFrameColour;
    uint32_t tc_LowerFrameColour;
    int32_t tc_Top;
    int32_t tc_Bottom;
};

static_assert(sizeof(TimelineColourBlock) == 21 * 4, "twenty-one 32-bit values");

#define CURSOR_COLOUR_COUNT 20

// The skin reader (skin descriptions) registers its look-ups: a colour value and a rectangle
// of a section's key; each answers false when the key is missing.
struct SkinValueReader {
    bool (*readColour)(const char* section, const char* key, uint32_t* colour);
    bool (*readRect)(const char* section, const char* key, RECT* rect);
    int32_t (*currentSkinIndex)();
};
// Registers the reader (null: the legacy skin's ini file) and forgets the blocks read so far.
void SetSkinValueReader(const SkinValueReader* reader);
// A rectangle of the skin through the reader; false without the key.
bool ReadSkinRect(const char* section, const char* key, RECT* rect);

// 0 for a null target, else 1.
int GetTimelineColours(TimelineColourBlock* target);
// The colours of the current skin index, 255 (red) when the skin has none.
uint32_t GetCursorColour();
// The mark that shows where dropped objects go in the arranger and the photo overview.
uint32_t GetDestinationMarkerColour();
