// MarkerListEntry: one marker of a project, in pi_CursorList sorted by position. Markers come
// from record pool 51 and go back there.
#pragma once

#include "RuViCore/CoreLists.h"

#include <cstdint>

#define POOL_MARKERLISTENTRY 51

// Longest marker name (the text holds one more character for its terminator).
#define MLE_NAME_MAX 29

// mle_Flags: the END marker sits at the end of the last object.
#define MLE_END_AT_LAST_OBJECT 0x200u
// mle_Flags: a chapter marker of a disc project's backup copy.
#define MLE_BACKUP_CHAPTER 0x8000000u

// Sizes of the marker's second text, number text and display block.
#define MLE_SECOND_TEXT_SIZE 22
#define MLE_NUMBER_TEXT_SIZE 16
#define MLE_DISPLAY_BLOCK_SIZE 48

struct MarkerListEntry {
    TListNode mle_Node;      // link in pi_CursorList
    int32_t mle_StartSample; // position
    int32_t mle_Type;        // marker type
    char mle_Name[MLE_NAME_MAX + 1];
    char* mle_Texts[3];                               // optional heap texts, duplicated by the marker copy
    int32_t mle_Group;                                // links a START marker and its END marker; 0 none
    uint32_t mle_Flags;                               // display flags, MLE_...
    int32_t mle_OldPos;                               // position before the last move
    int32_t mle_PosMs[2];                             // position in milliseconds, twice
    int32_t mle_PosCopy;                              // written again when an existing marker is set
    char mle_SecondText[MLE_SECOND_TEXT_SIZE];        // second marker text; empty none
    char mle_NumberText[MLE_NUMBER_TEXT_SIZE];        // number text (decimal); empty none
    uint8_t mle_DisplayBlock[MLE_DISPLAY_BLOCK_SIZE]; // display block stored with the marker
    int32_t mle_CueId;                                // id of the wave file's cue point it came from
    uint32_t mle_ChapterData;                         // the disc maker's data of a chapter marker, 0 none
};
