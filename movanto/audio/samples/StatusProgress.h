// Status-bar progress of long operations: start with a text and a range, report positions, end.
// A virtual sample pointer can drive it by itself from page to page. While it runs, only erase,
// paint and system-menu messages are dispatched; input stays queued. The status bar itself
// belongs to the main frame: until it draws, the state is recorded here for it (and the tests).
#pragma once

#include "audio/samples/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Text modes of a start.
#define PROGRESS_MODE_PLAIN 0
#define PROGRESS_MODE_TIME 1    // the remaining time once positions arrive
#define PROGRESS_MODE_COUNTER 2 // "%s %d de %d" with n and m

// Pixel length of the bar the state is measured against.
#define PROGRESS_BAR_PIXELS 200

void StartStatusProgress(int32_t start, int32_t end, UINT textId, int32_t n, int32_t m, int32_t mode);
void StartStatusProgressText(int32_t start, int32_t end, const char* text, int32_t n, int32_t m,
                             int32_t mode);
void StartPointerProgress(VPointer* pointer, int32_t start, int32_t end, const char* text, int32_t n,
                          int32_t m, int32_t mode);
void StartPointerProgressRes(VPointer* pointer, int32_t start, int32_t end, UINT textId, int32_t n, int32_t m,
                             int32_t mode);
// A negative position advances by its absolute value. pump: dispatch pending paints first, and
// a held Escape key clears the program-wide continue flag (the operation's cancel).
// 1 when the position was taken, 0 while no progress runs.
int UpdateStatusProgress(int32_t position, int pump);
void EndStatusProgress();
// Dispatches pending erase, paint and (main window) system-menu messages; drops pending timer
// messages while "Special"/"RemoveTimerMessages" is on. 0.
int PumpPaintMessages();
// Called when a pointer with its progress flag moves to a new block.
void UpdatePointerProgress(VPointer* pointer, BlockEntry* newBlock);

// The main frame's status line draws the bar: called on each redraw (running, the bar's length,
// the text shown) and at the end (not running). Null: nothing draws.
using StatusProgressPainter = void (*)(bool running, int32_t barPixels, const char* text);
void SetStatusProgressPainter(StatusProgressPainter painter);

// What the status bar shows.
struct StatusProgressState {
    bool running = false;
    std::string text;      // the status text as formatted at the start
    std::string shownText; // with the remaining time in mode 1
    int32_t start = 0;
    int32_t end = 0;
    int32_t position = 0;
    int32_t barPixels = 0; // length of the bar
    int32_t redraws = 0;   // times the bar was drawn anew
    std::string message;   // the last message shown in the status line (ShowStatusMessage)
};
StatusProgressState GetStatusProgressState();
// A message in the status line, kept until the next one.
void ShowStatusMessage(const char* text);
// The program-wide flag set while a progress display runs.
bool IsStatusProgressRunning();

// The program-wide continue flag: cleared when the user cancels a running operation; long
// operations test it between steps.
void SetContinueFlag(bool on);
bool GetContinueFlag();
// The program-wide flag set while an offline beat analysis runs (the beat finder's playback
// leaves the shared analysis alone meanwhile).
void SetOfflineBusy(bool on);
bool GetOfflineBusy();
