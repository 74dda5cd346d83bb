// The recorder's right-button menu (4133): its entries and what the window's state leaves of
// them (the recording size when it is known, the TV standard's size, the full-screen entries, the
// tuner's entries), apart from the window so that the pruning can be checked on its own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#define IDR_RECORDER_POPUP 4133
#define ID_RECORDER_CURRENT_PROGRAMME 34516
#define ID_RECORDER_SHOW_CONTROLS 34267
#define ID_RECORDER_FULL_SCREEN 34263
#define ID_RECORDER_STANDARD_SIZE 33208
#define ID_RECORDER_RECORD_SIZE_PLACE 34389
#define ID_RECORDER_RECORD_SIZE 34418
#define ID_RECORDER_SIZE_NTSC 34990
#define ID_RECORDER_SIZE_PAL 34985
#define ID_RECORDER_WIDESCREEN 35002
#define ID_RECORDER_EDGE_FILTER 35001
#define ID_RECORDER_CLOSE_TOGGLE 34377

struct RecorderMenuItem {
    UINT id = 0; // 0: a separator
    std::string text;
};

// Menu 4133 as the resources hold it.
std::vector<RecorderMenuItem> RecorderMenuItems();

struct RecorderMenuState {
    bool fullScreen = false;
    bool ntsc = false;
    bool hasTuner = false;
    bool capturing = false;
    SIZE recordSize{-1, -1}; // the recording's window size, not positive when unknown
};

// What the state leaves of the items: the recording size in place of 34389 (outside full screen,
// when known), the size of the other TV standard and in full screen none, without tuner no
// current programme (and no edge filter while a capture runs), 33208 outside full screen, 34267
// in it; separators that would stand first, last or doubled go.
std::vector<RecorderMenuItem> PruneRecorderMenu(std::vector<RecorderMenuItem> items,
                                                const RecorderMenuState& state);
