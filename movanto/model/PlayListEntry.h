// PlayListEntry: one object on a track (a clip of audio or video, a picture, a title, MIDI or an
// effect). Objects come from record pool 1 and go back there, never to the heap.
#pragma once

#include "model/records/CountedList.h"
#include "model/records/EffFlags.h"
#include "model/Forward.h"

#include <cstdint>

// Record pool of the objects.
#define POOL_PLAYLISTENTRY 1

// Number of effect parameters of an object (EffectParamId 0..118).
#define PLE_FX_COUNT 119

// ple_Flags
#define PLE_SELECTED 0x1u
#define PLE_SPLIT_SECOND 0x10u
#define PLE_LOOP_SET_UP 0x40u
#define PLE_MAY_OVERLAP 0x100u // may overlap its predecessor
#define PLE_WAS_SELECTED 0x400u
#define PLE_CHANGED 0x800u
#define PLE_EFFECT_REVERSED 0x4000u
#define PLE_FLAG_20000 0x20000u
#define PLE_GENERATED 0x2000000u

// ple_FadeFlags
#define PLE_FADE_SILENCED_A 0x100u
#define PLE_FADE_SILENCED_B 0x4000u
#define PLE_FADE_NO_FADE_OUT 0x8000u
#define PLE_FADE_NO_FADE_IN 0x10000u
#define PLE_FADE_COSINE_IN 0x2000000u
#define PLE_FADE_COSINE_OUT 0x4000000u

// ple_MixState
#define PLE_MIX_EFFECT_TAIL 0x1u
#define PLE_MIX_SILENT_BLOCK 0x200u

// ple_Flags2
#define PLE2_TRANSITION 0x10000u
#define PLE2_STYLE_ELEMENT 0x80000u // an element the video style wizard attached to a master object
#define PLE2_AUDIO_OF_VIDEO 0x70000000u

// ple_EditFlags: cleared in every copy.
#define PLE_EDIT_NOT_COPIED 0x80000u

// ple_JoinFlags
#define PLE_JOIN_START_HELD 0x40u
#define PLE_JOIN_END_HELD 0x80u

// ple_PictureFlags
#define PLE_PICTURE_ALPHA_KEY 0x40000000u
#define PLE_PICTURE_OVERLAY_KEYS 0x20007800u

// ple_FXFlags
#define PLE_FX_ROTATION_MASK 0x3u
#define PLE_FX_CROP_PICTURE 0x1000u

// ple_TitleMotion
#define PLE_TITLE_MOVES_X 0x10u
#define PLE_TITLE_MOVES_Y 0x20u

// ple_DisplayMarks: the mouse rests on the object (model/HoverMarks.h).
#define PLE_MARK_HOVER 0x2u

// ple_SnapFlags: the object is left out of snapping.
#define PLE_SNAP_EXCLUDED 0x2u

// Defaults of a new object.
#define PLE_DEFAULT_COLOUR 0x006E0000u
#define PLE_DEFAULT_TEXTCOLOUR 0x00FFFFFFu
#define PLE_DEFAULT_VOLUME 65535
#define PLE_DEFAULT_LOWLIMIT (-30000)
#define PLE_DEFAULT_HIGHLIMIT 30000
#define PLE_DEFAULT_BPM 120.0f

// Sizes of the side blocks the object may own.
#define PLE_MIDI_TABLE_SIZE 120
#define PLE_PICTURE_BLOCK_SIZE 464
#define PLE_BLOCK768_SIZE 768
#define PLE_BLOCK48_SIZE 48

// Thumbnail frame names an object may carry.
#define PLE_THUMB_FRAME_NAMES 3
#define PLE_THUMB_FRAME_NAME_SIZE 260

// ph_FitMode
#define PH_FIT_MATERIAL_TO_PLACEHOLDER 1
#define PH_FIT_PLACEHOLDER_TO_MATERIAL 2
// ph_Flags: the definition is shared by several objects.
#define PH_FLAG_SHARED 0x1u
#define PH_DESCRIPTION_SIZE 1024 // the "phoi" record stores 511 characters of it
#define PH_AUDIO_SIZE 1024

// The placeholder description of a template object (ple_Placeholder), shared by the objects that
// use it and counted by references (the project-file code registers its services).
struct PlaceholderInfo {
    int32_t ph_RefCount;
    int32_t ph_Id;
    char ph_Description[PH_DESCRIPTION_SIZE];
    int32_t ph_FitMode;           // PH_FIT_..., 0 none
    int64_t ph_StartTime;         // -1: not set
    int64_t ph_EndTime;           // -1: not set
    int32_t ph_AspectNumerator;   // 0
    int32_t ph_AspectDenominator; // 1
    uint32_t ph_Flags;            // PH_FLAG_...
    char ph_Audio[PH_AUDIO_SIZE];
};

struct PlayListEntry {
    TListNode ple_Node;      // link in si_PlayListEntryList or si_ParkedList of its track
    int32_t ple_Word0;       // not interpreted by the model
    SampleInfo* ple_Sample;  // the sample the object plays (counted in its si_Users)
    ProjektInfo* ple_PI;     // the project the object comes from
    int32_t ple_StartSample; // first sample used in the source
    int32_t ple_EndSample;   // end sample in the source
    int32_t ple_Loop;        // loop switch
    int32_t ple_LoopStart;
    int32_t ple_LoopEnd;
    int32_t ple_HeadLength; // start plus this length is an inner edge
    int32_t ple_StartZeit;  // start on the timeline
    int32_t ple_EndZeit;    // end on the timeline (exclusive)
    int32_t ple_LowLimit;
    int32_t ple_HighLimit;
    char ple_Name[32];
    uint32_t ple_Colour; // red in the low byte
    uint32_t ple_TextColour;
    char ple_SourceFileName[260];
    int32_t ple_StartOffset; // lengths at the start and at the end of the object
    int32_t ple_EndOffset;
    int32_t ple_OrigLoopStart; // loop span before time-stretching
    int32_t ple_OrigLoopEnd;
    int32_t ple_OrigStartSample; // source span before time-stretching
    int32_t ple_OrigEndSample;
    int64_t ple_ID;               // unique object number
    uint32_t ple_Flags;           // PLE_...
    uint32_t ple_Flags2;          // PLE2_...
    uint32_t ple_EditFlags;       // edit marks of the list operations
    uint32_t ple_JoinFlags;       // PLE_JOIN_...
    int32_t ple_Group;            // group number shared by objects that belong together; 0 none
    int32_t ple_PrevGroup;        // group number before the last regrouping
    int32_t ple_Number;           // unique among the objects of the open arrangements
    TCountedList ple_CurveList;   // rubber-band curves, one per effect parameter
    CEffFlags ple_CurveActive;    // bit n: the curve of effect parameter n is on
    int32_t ple_Volume;           // 0..65535
    float ple_TimeFactor;         // time-stretch factor (1.0)
    uint32_t ple_TimeStretchMode; // time-stretch mode (512)
    uint8_t ple_Bytes[2];         // 0, 0
    float ple_BPM;                // tempo of the source
    intptr_t ple_Handler;         // the code that handles the object, compared by identity
    int32_t ple_LinkId;           // objects with the same link id move together
    int32_t ple_LinkWords[4];     // 0, -1, -1, 0; the first and the last go with ple_LinkId
    uint32_t ple_PictureFlags;    // video mix word 0
    uint32_t ple_PictureFlags2;   // video mix word 1
    uint32_t ple_PictureFlags3;   // video mix word 2
    int32_t ple_VideoWords[18];   // stored and copied
    CEffFlags ple_FXActive;       // bit n: effect parameter n is on
    int32_t ple_FXValues[PLE_FX_COUNT];
    uint32_t ple_FXFlags;   // PLE_FX_...
    CEffFlags ple_FXBypass; // effects left out by the queries that honour bypassing
    uint32_t ple_FXBypassGroups;
    TCountedList ple_RtFxList; // real-time audio effect entries
    void* ple_FileBlocks[2];   // blocks the project-file code keeps per object
    uint32_t ple_Words1[2];
    void* ple_pEffectData;    // effect data of an effect-library object
    void* ple_EffectInstance; // the object's effect-library instance
    uint32_t ple_Word2;
    uint32_t ple_TitleMotion; // PLE_TITLE_...
    uint32_t ple_Word3;
    void* ple_Block768;     // 768-byte block, memory type 38
    uint32_t ple_SnapFlags; // PLE_SNAP_EXCLUDED
    uint32_t ple_Words4[2];
    void* ple_AudioFXChains; // the object's audio effect chain
    int32_t ple_AudioFXChainCount;
    void* ple_Block48;    // 48-byte block, copied whole
    void* ple_HeldObject; // released through its second virtual operation; copies start without
    int32_t ple_CopiedWord;
    uint32_t ple_Word5;
    void* ple_DxPlugins;         // the object's DirectX audio plug-ins
    void* ple_HeapBlocks[3];     // duplicated by copies
    int32_t ple_Transpose;       // transposition; also the first table of the MIDI table
    uint8_t* ple_MidiTable;      // 120 bytes, memory type 1, made on first use
    void* ple_PictureBlock;      // 464 bytes, memory type 1, made on first use
    void* ple_PreviewBitmap;     // cached preview bitmap (views)
    void* ple_PreviewContext;    // its drawing context
    int32_t ple_PreviewWords[2]; // -1, -1
    int32_t ple_TempEndZeit;     // end position while dragging or stretching
    int32_t ple_TempStartOffset; // fade-in length the mixer uses
    int32_t ple_TempEndOffset;   // fade-out length the mixer uses
    int8_t ple_FadeInCurve;      // fade shapes, -100..100 (0 straight)
    int8_t ple_FadeOutCurve;
    uint32_t ple_FadeFlags;    // PLE_FADE_...
    uint32_t ple_MixState;     // PLE_MIX_..., kept by the real-time mix
    double ple_Balance;        // -1.0 (left) .. 1.0 (right)
    int32_t ple_EndXFadeLen;   // crossfade into the next clip as last established
    int32_t ple_StartXFadeLen; // crossfade from the previous clip
    void* ple_Placeholder;     // shared placeholder description, counted by references
    char* ple_Label;           // optional heap text (memory type 1)
    int32_t ple_LastWord;      // -1
    int32_t ple_HintWord;      // first hint word of the object; 0 none
    int32_t ple_MidiTempoWord; // tempo word of the MIDI settings (with ple_MidiTable)
    char ple_ThumbFrameNames[PLE_THUMB_FRAME_NAMES][PLE_THUMB_FRAME_NAME_SIZE]; // empty: none
    int32_t ple_AudioStream; // the audio stream of a medium with several (0..7); -1, -2: not set
    // MIDI playback: the object's MIDI volume (0xFFFF unchanged), its speed factor and the event
    // index the next buffer resumes from (-1: search).
    uint16_t ple_MidiVolume;
    float ple_MidiSpeed;
    int32_t ple_MidiEventIndex;
    // Geometry of the video engine: the media size the object was measured with (both 0: not
    // measured yet), the placement word (PLE_PLACE_...), the group flag byte (PLE_GROUP_COVER) and
    // the title layout byte (PLE_TITLE_KEEP_...).
    int32_t ple_OrigSize[2];
    uint32_t ple_PlacementFlags;
    uint8_t ple_GroupFlags;
    uint8_t ple_TitleLayout;
    // Field handling of interlaced material: bits 0-1 the field (bit 0: keep the top one), bits
    // 4-7 the method; either part 0 is off. Not kept in project files.
    uint8_t ple_InterlaceMode;
    // The object's anchor point, as an offset from ple_StartZeit (set by the object editing's
    // anchor command). Not kept in project files.
    int32_t ple_AnchorOffset;
    // The object's start at the arrangement's initial tempo (pi_BPMInitial), kept by the object
    // editing's tempo change so that tempo changes back and forth return to the same starts. Not
    // kept in project files.
    int32_t ple_TempoAnchor;
    // Marks of the views only (PLE_MARK_...): copies and undo copies start without them, and no
    // project file keeps them.
    uint8_t ple_DisplayMarks;
    // 1 on an object the backup restore put back from a disc; it keeps the chapter markers it
    // covers. Not kept in project files.
    uint8_t ple_RestoredMark;
    // Marks of the video style production (wizards/StyleProduction.h): copies (splits, undo
    // copies) carry them; each production run clears its own bits first. Not kept in project files.
    uint32_t ple_WizardFlags;
};
#define PLE_PLACE_FORCE_FIT 0x80000000u        // a video keeps its display aspect when placed
#define PLE_PLACE_COVER_LANDSCAPE 0x40000000u  // cover instead of fit when the output is landscape
#define PLE_GROUP_COVER 0x40u                  // a grouped object covers instead of fitting
#define PLE_TITLE_KEEP_WIDTH 0x10u             // a title keeps the frame rectangle's width
#define PLE_TITLE_KEEP_HEIGHT 0x20u            // and its height

// The constants a new object starts with (every field that is not zero in a new object, but
// ple_ID, ple_Number, the effect defaults and the flag sets, which their owners set).
void SetPlayListEntryConstants(PlayListEntry* object);
