// The mixer's skin description "mixer.ini": the layout record read from it without a surface (strip
// widths, section heights, feature switches), and the control passes that place and dress the
// panel's and the strips' controls by the names of the control vocabulary. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

struct SCtrl;
struct NSMControlDef;
struct ProjektInfo;
struct SampleInfo;

inline constexpr int kNSMSections = 25;

// Layout flags A.
inline constexpr uint32_t NSMA_SNAPSHOT_SCREEN = 0x400, NSMA_PRINT_SNAPSHOT_NUMBERS = 0x8000,
                          NSMA_TRANSPORT = 0x10000, NSMA_HIDEFX_BUTTON = 0x100000;
// Layout flags B.
inline constexpr uint32_t NSMB_TRACKS_SINGLE = 0x1, NSMB_VERTICAL_PAIRS = 0x2, NSMB_CLIP_BUTTON = 0x4,
                          NSMB_EQFREQ = 0x10, NSMB_EQQ = 0x20, NSMB_DYNTHRESH = 0x40, NSMB_DELAYLEN = 0x80,
                          NSMB_EQ_BYPASS = 0x200, NSMB_AUX_BYPASS = 0x800, NSMB_AUX_NODEST = 0x1000,
                          NSMB_PEAKMETER_TYPE = 0x2000, NSMB_FIXED_SLOTS = 0x4000,
                          NSMB_TILED_SCROLLBAR = 0x40000, NSMB_SELECTIONS_TRACK = 0x80000,
                          NSMB_TEXT_INFO = 0x200000, NSMB_RECORD_BUTTON = 0x400000,
                          NSMB_MIDIIN_BUTTON = 0x800000, NSMB_EXTENDED_AUTOMATION = 0x2000000;

struct NSMLayout {
    int32_t tailTop;
    int32_t sectionHeight[kNSMSections];
    int32_t sectionBit[kNSMSections];
    int32_t sectionGroup[kNSMSections];
    int32_t sectionButton[kNSMSections];
    int32_t sectionOrder[kNSMSections];
    int32_t sectionOrderCount;
    int32_t trackHeight;
    int32_t reserved0;
    int32_t headWidth;
    int32_t trackWidth;
    int32_t masterWidth;
    int32_t extraWidth;
    int32_t tailWidth;
    int32_t headGroupWidth;
    int32_t rightPartWidth;
    int32_t panelWidth;
    int32_t mixerHeight;
    int32_t initialVisibleTracks;
    uint32_t flagsA;
    uint32_t flagsB;
    int32_t visibleAuxes;
    int32_t visibleMasterSlots;
    int32_t visibleTrackSlots;
    int32_t visibleSnapshots;
    float faderMinDB;
    int32_t ituSurround;
};

// The mixer's colour set.
struct NSMColours {
    COLORREF knobMark, knobMarkDefault, greyedPeak, activeSnapshotText, value;
    COLORREF backgrounds[14];
};
NSMColours& NSMColourSet();

// Resets the layout records: which < 1 also the colour set, the selection paint level, the zoomed
// fader scale and the knob-mark pens; which 0 or 1 that record, anything else both.
void NSMLayoutDefaults(int which);
// The first layout record, whatever the kind.
NSMLayout* NSMGetLayout(int kind);
// The derived widths of the layout (head group, right part, panel width).
void NSMComputeLayoutWidths(NSMLayout* layout);
// Tracks per column: 1 with "tracks_single", else 2.
int NSMTracksPerColumn(const NSMLayout* layout);
// The visible-track count the user chose last (program-wide; the layout's initial count).
void NSMSetRememberedVisibleTracks(int32_t count);

// Key readers: 1 when the key matched (the value read when it is a number).
int NSMGetIntKey(const char* line, const char* name, long* out);
int NSMGetColorKey(const char* line, const char* name, COLORREF* out);
int NSMGetQuotedKey(const char* line, const char* name, char* buffer, int size);

// The folder "Bitmaps\" of the program, with a backslash at the end.
void NSMGetBitmapFolder(char* out, int size);
// The program-wide skin name ("MixerSkin" of "Skins"); empty for none.
const char* NSMSkinName();
void NSMSetSkinName(const char* name);
// 1 when "mixer.ini" exists in the named skin's sub-folder of the bitmap folder (kind 1 only).
int NSMMixerSkinExists(int kind);
// 1 when the file exists in the folder of the control's surface's cache, or in the shared folder.
int NSMSkinFileExists(const char* name, SCtrl* control);
// Reads and parses the file; 0 when it cannot be opened, 1 otherwise (larger files unparsed).
int NSMLoadSkinFile(SCtrl* surface, const char* name, const NSMControlDef* table, int mode);
// Parses "mixer.ini" for the project's panel and every strip (track null), or for one strip.
void NSMApplySkin(ProjektInfo* project, SampleInfo* track, int kind);
// The strip passes alone, for every strip of the project, the file read once.
void NSMApplySkinToStrips(ProjektInfo* project, int kind);
// The parser: without a tree the layout pass into the first layout record, else a control pass
// over the tree's controls with the table's section names.
void NSMParseSkin(SCtrl* tree, const NSMControlDef* table, const char* text, int length, int mode);
