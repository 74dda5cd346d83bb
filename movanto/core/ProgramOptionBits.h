// The program's option words and their named bits, each with the part of the program that
// owns it. The words are separate: the "Factors" words Flags, Flags2, Flags3, Flags4 and Flags6
// of the settings file, and the program option word that lives only while the program runs.
#pragma once

#include <cstdint>

// ---- "Factors"/"Flags" ----
#define FLAGS_SECOND_INSERT_FLAGS                                                                            \
    0x10000000u // double click and dropped files: the second set of insert flags (explorer)

// ---- "Factors"/"Flags2" ----
#define FLAGS2_AUDIO_RECORD_AFTER_CD                                                                         \
    0x00000010u // set before the audio recording dialog opens from a failed CD import (capture)
#define FLAGS2_DIALOG_TOOLTIPS 0x00000100u     // tool tips in dialogs (timer recordings)
#define FLAGS2_BATCH_EXPORT_CLEARS 0x00001000u // cleared by the batch export while it runs (export)
#define FLAGS2_SERIES_100_FRAMES 0x02000000u // a dropped picture series gets objects of 100 frames (explorer)
#define FLAGS2_SNAPSHOT_CLICK 0x80000000u    // click sound of single-frame capture, check box 2493 (capture)

// ---- "Factors"/"Flags3" ----
#define FLAGS3_STORED_BITS_MASK 0x07FC3000u // only these bits are written back

// ---- "Factors"/"Flags4" ----
#define FLAGS4_HIDE_WIZARD_TIPS 0x00000001u  // (loop finder, read and written)
#define FLAGS4_SPLIT_KEEPS_FIRST 0x00000200u // split presets keep the first piece selected (loop finder)
#define FLAGS4_GLOBAL_SSB_SWITCH 0x00000400u // global switch of IGlobalSsbInterface (transport)

// ---- "Factors"/"Flags6" ----
#define FLAGS6_TIME_CONTENT 0x00000100u // set by the catalogue for time content (online services)

// ---- ProgramOptionWord (run time) ----
// Clicked media play in step with the playing arrangement (the explorer's file-list menu).
#define PROGRAM_OPTION_ARRANGEMENT_PREVIEW 0x00000001u
// Tool tips: set means shown (tool bars, tab bars, recorder, loop finder).
#define PROGRAM_OPTION_TOOLTIPS 0x00000008u
#define PROGRAM_OPTION_CD_TRACKS_BY_NAME                                                                     \
    0x00000010u // audio-CD tracks played by name through MCI (disc, transport)
#define PROGRAM_OPTION_DISPLAY_MODES 0x00000080u // read by the display modes
#define PROGRAM_OPTION_NO_EXPORT_DISPLAY                                                                     \
    0x00000800u // no clipboard or folder display of an exported file (explorer)
#define PROGRAM_OPTION_DISC_AUTO_BACKUP 0x00040000u     // automatic backup of the disc project (audio engine)
#define PROGRAM_OPTION_NUMBERED_BACKUPS 0x00080000u     // numbered disc-project backups (audio engine)
#define PROGRAM_OPTION_JPEG2000 0x00200000u             // JPEG 2000 support (effects)
#define PROGRAM_OPTION_PICTURES_AS_RENDERED 0x00800000u // pictures may be sent as rendered (online services)
#define PROGRAM_OPTION_SIMPLE_INTERFACE 0x01000000u     // simple interface (tool bars)
#define PROGRAM_OPTION_LOOP_HINT_COLLAPSED 0x08000000u  // the loop finder's hint panel is collapsed
#define PROGRAM_OPTION_SECOND_IMPORT_FLAGS 0x10000000u  // the second set of import flags (audio engine)
#define PROGRAM_OPTION_SNAPSHOT_CLICK 0x80000000u       // a click sound on every snapshot (capture)

// The model's own options word (protection and drag preview) uses 0x8000-0x40000 and 0x1000000
// with other meanings; it is a word of its own so that these bits never meet the ones above.
#define MODEL_OPTION_PROTECTION_MASK 0x00078000u
#define MODEL_OPTION_DRAG_CURSOR_PREVIEW 0x01000000u

// Second program option word.
#define PROGRAM_OPTION2_RECORDER_OPTION 0x00001000u   // taken by the capture engine at construction
#define PROGRAM_OPTION2_NO_TEMPO_MATCHING 0x00008000u // tempo matching of file lengths off (music)

// Third program option word: the cached default video standard.
#define PROGRAM_OPTION3_NTSC 0x00001000u
#define PROGRAM_OPTION3_PAL 0x00002000u

extern uint32_t ProgramOptionWord;
extern uint32_t ProgramOptionWord2;
extern uint32_t ProgramOptionWord3;
extern uint32_t ModelOptionWord;
