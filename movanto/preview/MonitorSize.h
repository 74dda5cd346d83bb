// The size of the video monitor's picture: the table of preset sizes with the search for the next
// preset of an aspect, the size that suits an arrangement, the operations that resize the monitor
// (asking when the size exceeds the screen or its aspect differs from the movie's), the change of
// an arrangement's video format, and the main frame's size commands. Every operation answers
// false or 0 x 0 without a monitor or an arrangement. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// One preset: its command, its size and an aspect of its own (-1: width / height).
struct MonitorSizePreset {
    int32_t command;
    int32_t width;
    int32_t height;
    int32_t reserved;
    double aspect;
};
// The 17 presets, in table order.
const MonitorSizePreset* GetMonitorSizePresets(size_t* count);

// Search flags of FindMonitorSizePreset.
#define MONITOR_PRESET_SMALLER 0x1u // the next smaller one
#define MONITOR_PRESET_LARGER 0x2u  // the next larger one
#define MONITOR_PRESET_CLOSEST 0x3u // the same width, else the closest area
#define MONITOR_PRESET_LARGEST 0x4u // the largest one

#define MONITOR_MIN_WIDTH 160
#define MONITOR_MIN_HEIGHT 120

// Aspects between 0.1 and 10 are usable; two match when they differ by less than 0.01.
bool IsUsableAspect(double aspect);
bool AspectsMatch(double a, double b);

// The index of the preset the last search chose (-1: none); tests set it back.
int GetCurrentMonitorPreset();
void SetCurrentMonitorPreset(int index);

// The preset of the aspect the flags ask for (the aspect of the current preset, when it has one
// of its own, replaces the given one; an unusable one is that of the current size); true and the
// size in out (may be null) when one was chosen.
bool FindMonitorSizePreset(SIZE current, SIZE* out, double aspect, uint32_t flags);
// The preset of a command; false when none has it.
bool GetMonitorSizePreset(UINT command, SIZE* out);
// No smaller preset of the size's aspect, and the size is no preset itself.
bool IsBelowSizePresets(SIZE size);

// The arrangement's picture aspect (its own when usable, else its source's); -1 when unknown.
double ArrangementAspect(ProjektInfo* arrangement);
// An arrangement with a picture size.
bool IsVideoArrangement(const ProjektInfo* arrangement);

// The video area's size for the arrangement: snapped to a preset or a power-of-two division of
// its height, fitted into the screen layout, never below 160 x 120. False and 0 x 0 without
// monitor or arrangement.
bool MonitorSizeForVIP(SIZE* out, ProjektInfo* arrangement, bool snap, bool fitLayout);

// Flags of AdaptVideoMonitorToVIP.
#define ADAPT_MONITOR_SNAP 0x1u
#define ADAPT_MONITOR_FIT_LAYOUT 0x2u
#define ADAPT_MONITOR_QUIET 0x4u
bool AdaptVideoMonitorToVIP(ProjektInfo* arrangement, uint32_t flags);
// The movies' aspect checks (model/ResolutionAdaptation) size the monitor to the movie through
// AdaptVideoMonitorToVIP; disconnected they leave it as it is.
void ConnectMonitorToResolutionChecks(bool connect);

// Resizes the video area: asks (string 9007) when the size exceeds the work area, then offers to
// give the arrangement the monitor's aspect (string 5497) when they differ. True when the video
// area has the size afterwards.
bool SetVideoMonitorSize(ProjektInfo* arrangement, LONG width, LONG height);
// Resizes the video area without questions; true when it has that size afterwards.
bool SetVideoMonitorVideoSize(LONG width, LONG height);
// The docked monitor's snapping of its window rectangle: direction 0 the next smaller preset,
// 1 the next larger, 2 the largest; true when a preset was applied to the rectangle.
bool SnapToPresetSize(RECT* rect, int direction);
// The screen size, or the video area of a window that fills the monitor's work area.
void GetMaxVideoMonitorSize(SIZE* out);

// The program-wide preview resolution flags (low four bits: 1 full, 2 half; 4 and 8 further
// modes of the frame cache).
uint32_t GetPreviewResolutionFlags();
void SetPreviewResolutionFlags(uint32_t flags);

// Apply flags of the arrangement's video format.
#define VIDEO_FORMAT_NOTIFY 0x1u        // project event 23 when something changed
#define VIDEO_FORMAT_PREVIEW 0x2u       // the preview resolution follows the size
#define VIDEO_FORMAT_ADAPT_MONITOR 0x4u // the monitor follows the arrangement
// Stores the size (positive), the aspect (usable) and the frame rate (0.001..1000) that differ;
// true when something changed.
bool ApplyArrangementVideoFormat(ProjektInfo* arrangement, SIZE size, double aspect, double frameRate,
                                 uint32_t previewFlags, uint32_t applyFlags, int32_t cacheArgument);
// The same with the preview resolution chosen for the new height.
bool SetArrangementVideoFormat(ProjektInfo* arrangement, SIZE size, double aspect, double frameRate,
                               uint32_t applyFlags, int32_t cacheArgument);
// The frame caches of every open arrangement started again with the new preview flags.
int ReinitArrangementFrameCaches(uint32_t frameFormat, uint32_t previewFlags, int32_t cacheArgument);

// --- The main frame's size commands ---
#define ID_MONITOR_SIZE_OF_OBJECT 34992 // the selected object's picture size
#define ID_MONITOR_SIZE_OF_LAYOUT 34993 // the rectangle the layout holds for the monitor
#define IDS_MONITOR_EXCEEDS_WORK_AREA 9007
#define IDS_NO_OBJECT_FOR_MONITOR_SIZE 3964
#define IDS_ADJUST_MOVIE_TO_MONITOR 5497

// The size of the selected video (its picture size fitted to its aspect) or picture object (its
// output rectangle); false when none is selected.
bool SelectedObjectMonitorSize(ProjektInfo* arrangement, SIZE* out);
// The commands' bodies and update checks (by command id).
void RunMonitorSizeCommand(UINT id);
bool MonitorSizeCommandEnabled(UINT id);
bool MonitorSizeCommandChecked(UINT id);
// Hands the size commands to the main frame (and takes them back).
void RegisterMonitorSizeCommands();
void UnregisterMonitorSizeCommands();
