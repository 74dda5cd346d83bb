// Style descriptions: a style is a folder below the style folder holding "style.ini" and the
// files it names. The loader reads the file into a VideoStyleListEntry with one VideoStyleEffect
// per numbered section and appends it to the program's style list (StyleList.h).
//
// File values are confined: a value that is absolute, names a drive or climbs out of the folder
// it is relative to (".." components) counts as missing. The keys "file1".."file10" that are
// present fill consecutive slots. A length that is not a finite number, does not fit 32 bits or
// is negative counts as none (-1).
#pragma once

#include "model/records/CountedList.h"
#include "model/Forward.h"

#include <cstdint>

#define STYLE_TEXT_SIZE 256
#define STYLE_PATH_SIZE 260
#define STYLE_FILE_SLOTS 10
// Records come from the typed allocator with this memory type.
#define STYLE_MEMTYPE 12

// VideoStyleListEntry::vs_Flags
#define STYLE_FLAG_CURRENT 0x01u
#define STYLE_FLAG_NO_VIDEO_PROCESSING 0x02u
#define STYLE_FLAG_ALLOW_EMPTY 0x04u // the apply command runs even without an active entry

// VideoStyleEffect::ve_Flags
#define STYLE_ENTRY_IN_RANGE 0x01u
#define STYLE_ENTRY_ACTIVE 0x02u
#define STYLE_ENTRY_WAS_IN_RANGE 0x08u
#define STYLE_ENTRY_FIRST 0x10u
#define STYLE_ENTRY_LAST 0x20u
#define STYLE_ENTRY_RETRY 0x40u
#define STYLE_ENTRY_POSITIONED 0x80u

// VideoStyleEffect::ve_Reuse of an entry ready for reuse; 0 right after it was used, one more
// for every material object handled since.
#define STYLE_REUSE_READY 10

// Entry types.
#define STYLE_TYPE_TRANSITION 4
#define STYLE_TYPE_INSERT 5
#define STYLE_TYPE_COMBI 6
#define STYLE_TYPE_INTRO 7
#define STYLE_TYPE_EXTRO 8
#define STYLE_TYPE_CUT 9
#define STYLE_TYPE_DELETE 10
#define STYLE_TYPE_SHUFFLE 11
#define STYLE_TYPE_PICTURE_INSERT 12
#define STYLE_TYPE_BAR_CUT 13
#define STYLE_TYPE_BAR_PICTURES 14
#define STYLE_TYPE_SERIES 15

struct VideoStyleEffect {
    TListNode ve_Node;
    char ve_Name[STYLE_TEXT_SIZE];
    int32_t ve_MinVal;
    int32_t ve_MaxVal;
    int32_t ve_MinLength; // samples, or a plain count for types 10, 13 and 14; -1 none
    int32_t ve_MaxLength;
    int32_t ve_MinPos; // percent, -1 none
    int32_t ve_MaxPos;
    int32_t ve_Frequency;
    int32_t ve_Type;
    int32_t ve_Pass; // run state: 0 used up, 1..3
    uint32_t ve_Flags;
    uint32_t ve_SavedFlags;
    char ve_Files[STYLE_FILE_SLOTS][STYLE_TEXT_SIZE]; // relative to the style folder, or a transition name
    int32_t ve_FileCount;
    int32_t ve_Reuse; // run state: tenths of readiness, STYLE_REUSE_READY after loading
    PlayListEntry* ve_Bound;
    char ve_Text[STYLE_TEXT_SIZE];
    int32_t ve_BeatAlign; // 0 none, 1 left, 2 right, 3 center
    char ve_TransitionIn[STYLE_TEXT_SIZE];
    char ve_TransitionOut[STYLE_TEXT_SIZE];
};

struct VideoStyleListEntry {
    TListNode vs_Node;
    char vs_Name[STYLE_TEXT_SIZE];
    char vs_Folder[STYLE_TEXT_SIZE];
    char vs_Music[STYLE_FILE_SLOTS][STYLE_PATH_SIZE]; // the style music folder joined with the values
    int32_t vs_MusicCount;
    char vs_Preview[STYLE_TEXT_SIZE];
    int32_t vs_Mute;
    int32_t vs_Intensity;
    double vs_EffectFactor;
    int32_t vs_BeatAlign; // 1 left, 2 right, 3 center
    TCountedList vs_Entries;
    uint32_t vs_Flags;
    int32_t vs_Crossfade; // seconds
    int32_t vs_Sort;
};

// True when the value is a relative path that stays inside the folder it is joined to: not
// empty, no leading separator, no drive, no ".." component ("\" counts as a separator).
bool IsConfinedStyleValue(const char* value);
// folder + value with "/" separators when the value is confined; false (out emptied) otherwise
// or when the joined path does not fit size bytes.
bool JoinStyleValue(char* out, size_t size, const char* folder, const char* value);

// Reads folder/"style.ini" into a new style appended to the style list. arrangement gives the
// sample rate of the lengths (44100 without one). Nothing is added when no record can be made.
void LoadVideoStyle(ProjektInfo* arrangement, const char* folder);
// The style's entry list from its numbered sections "1", "2", ... up to the first without "name".
void LoadVideoStyleEffects(ProjektInfo* arrangement, VideoStyleListEntry* style);

// The beat alignment text of a [Transition] section (left 1, center 3, right 2, else 3) and of
// an entry (else 0).
int32_t StyleBeatAlignOfText(const char* text, int32_t otherwise);
// A length value as the loader stores it: -1 for none, a plain count for the types 10, 13 and 14,
// else seconds times the rate; not finite, not fitting or negative values give -1.
int32_t StyleLengthOfText(const char* text, int32_t type, int32_t rate);
