// The arranger's rows seen from the mouse: the row under or nearest to a point, the scroll thumbs
// (knobs) of each view and their drags, the eight small buttons of each view, scrolling and
// zooming while a drag passes a view's edge, the saved view states swapped between timeline and
// storyboard layouts, and the view commands the buttons and the ruler share. GUI thread only; the
// knob and auto-scroll states are program-wide and serve one gesture at a time.
#pragma once

#include "model/records/SampleInfo.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

#define VIEW_BUTTON_COUNT 8
#define SAVED_VIEW_SLOTS 3
#define KNOB_COUNT 6 // 0..2 vertical thumbs of views 0..2, 3..5 horizontal thumbs

struct ViewButtonState {
    RECT vb_Rect;
    int32_t vb_Pressed; // drawn pressed until the button goes up
};

// The views' layout of an arrangement, filled by the arranger window (client pixels).
struct ArrangerViewLayout {
    HWND avl_Window; // the window the rows lie in, null while none is shown
    RECT avl_Knobs[KNOB_COUNT];
    RECT avl_TrackArea[MAX_TRACK_VIEWS];
    ViewButtonState avl_Buttons[MAX_TRACK_VIEWS][VIEW_BUTTON_COUNT];
    // Per slot: start, end, value top, value bottom, extra of the first track's view 0, then the
    // first and the last shown track of view 0.
    int32_t avl_SavedViews[SAVED_VIEW_SLOTS][7];
    // The views area of avl_AreaWindow as last measured (its client area less its strip); the
    // layout pass measures again when that is not avl_Window.
    RECT avl_Area;
    HWND avl_AreaWindow;
};
// The arrangement's layout, made empty on first use; null for null.
ArrangerViewLayout* GetArrangerViewLayout(const ProjektInfo* arrangement);
void ForgetArrangerViewLayout(const ProjektInfo* arrangement);

// --- Rows ---
// The track whose row holds the point (edges included), view 0 first; -1.
int32_t FindTrackIndexAtPoint(ProjektInfo* arrangement, int32_t x, int32_t y);
#define FIND_SCREEN_POINT 0x1
// With FIND_SCREEN_POINT the point is in screen pixels of the window (null: the arrangement's).
int32_t FindTrackIndexAtScreenPoint(ProjektInfo* arrangement, int32_t x, int32_t y, HWND window,
                                    uint32_t flags);
int32_t FindTrackIndexUnderCursor(ProjektInfo* arrangement);
void RedrawTwoTrackRows(ProjektInfo* arrangement, int32_t trackA, int32_t trackB);
// The track nearest to the point over one view (or -1: all); its row in *row. -1 when none.
int32_t FindNearestRow(ProjektInfo* arrangement, int32_t view, int32_t x, int32_t y, SampleInfo** track,
                       TrackViewState** row);
// The shown track whose top (bottom) edge is nearest to y; 0 for a bad view (track null).
int32_t FindTrackByTop(ProjektInfo* arrangement, int32_t view, int32_t y, SampleInfo** track);
int32_t FindTrackByBottom(ProjektInfo* arrangement, int32_t view, int32_t y, SampleInfo** track);

// --- Knobs and view buttons ---
int32_t FindScrollKnobAt(ProjektInfo* arrangement, int32_t x, int32_t y);
// 0..2 for the vertical thumbs, 3..5 for the horizontal ones give views 0..2; -1 otherwise.
int32_t KnobIndexToView(int32_t knob);
// The thumb's extent inside the knob: y from top to bottom for the vertical knobs 0..2, x from
// left to right for the horizontal ones. False for a bad knob or an arrangement without tracks.
bool GetKnobThumb(ProjektInfo* arrangement, int32_t knob, int32_t* low, int32_t* high);
int ClickViewButton(ProjektInfo* arrangement, int32_t x, int32_t y);
int KnobLButtonDown(ProjektInfo* arrangement, int32_t x, int32_t y);
void KnobMouseMove(ProjektInfo* arrangement, int32_t x, int32_t y);
void KnobLButtonUp(ProjektInfo* arrangement, int32_t x, int32_t y);

// The program-wide knob drag.
#define KNOB_GRAB_BODY 0
#define KNOB_GRAB_LEFT 1
#define KNOB_GRAB_RIGHT 2
struct KnobDragState {
    int32_t kds_Knob; // -1 none
    int32_t kds_Last; // mouse coordinate at the last step
    int32_t kds_Grab; // KNOB_GRAB_...
    bool kds_Active;
    bool kds_ViewButtonPressed;
};
const KnobDragState& GetKnobDragState();
// Whether the ruler owns the mouse (a knob drag then ignores moves); the ruler registers it.
void SetRulerOwnsMouseQuery(bool (*query)());

// --- Automatic scrolling ---
#define AUTOSCROLL_CALLER_FLAG 0x4
#define AUTOSCROLL_SHIFT 0x1
#define AUTOSCROLL_CTRL 0x2
void BeginAutoScroll(ProjektInfo* arrangement, TrackViewState* row, uint32_t flag);
void EndAutoScroll();
bool IsAutoScrolling();
void AutoScrollTimer();
// The range selection of the ruler and its mouse move, which the ruler registers.
struct AutoScrollRulerHooks {
    bool (*isSelectingRange)(ProjektInfo* arrangement);
    void (*rulerMouseMove)(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags);
};
void SetAutoScrollRulerHooks(const AutoScrollRulerHooks* hooks); // null: none
// The mouse point the last step worked from (client pixels), after its logical move.
POINT GetAutoScrollPoint();
// The automatic-scroll step of the program settings, in pixels.
int32_t GetAutoScrollStep(int32_t kind);
void SetAutoScrollStep(int32_t pixels);
int32_t ViewButtonSteps(const TrackViewState* tvs);

// --- Saved view states and draw modes ---
void SaveViewState(ProjektInfo* arrangement, int32_t slot);
void RestoreViewState(ProjektInfo* arrangement, int32_t slot);
// The layout attributes of each draw mode (bits 0x2 and 0x4) beside the property table.
#define DRAWMODE_LAYOUT_2 0x2u
#define DRAWMODE_LAYOUT_4 0x4u
#define DRAWMODE_NO_AUTOSCROLL 0x8000ull // in the property table
uint32_t GetDrawModeLayoutAttributes(int32_t drawMode);
void SetDrawModeLayoutAttributes(int32_t drawMode, uint32_t attributes);
void OnDrawModeChange(ProjektInfo* arrangement, int32_t newDrawMode);
// SetTrackViewSpan with the five words in a record (value top, bottom, start, end, extra).
void SetViewSpanRecord(TrackViewState* tvs, const int32_t record[5]);

// --- View commands ---
// Halve / double the current view's span around its middle; never below half the minimum view
// time nor beyond pi_Size.
void ZoomInView(ProjektInfo* arrangement, int redraw);
void ZoomOutView(ProjektInfo* arrangement, int redraw);
void ShowWholeArrangement(ProjektInfo* arrangement, int redraw);
// Scrolls the current view by percent of its span (-100.0 or 100.0: a page).
void ScrollViewPage(ProjektInfo* arrangement, double percent);
// The shown tracks of the current view one row up / down (count 1 or 2: rows).
void ScrollTracksUp(ProjektInfo* arrangement, int32_t rows, int32_t mode);
void ScrollTracksDown(ProjektInfo* arrangement, int32_t rows, int32_t mode);
// Sets the view's span on every track and its shown tracks (end exclusive); false for a bad
// view or an empty span.
bool SetViewSpan(ProjektInfo* arrangement, int32_t view, int32_t start, int32_t end, int32_t firstTrack,
                 int32_t lastTrack, int lasso);
// Sets pi_Size; sizes above 2^30 are refused with message 381 (false).
bool SetArrangementSize(ProjektInfo* arrangement, int64_t size);
// The shortest time a view may show, in ms.
double GetMinimumViewTime(ProjektInfo* arrangement, int32_t flag);
#define MAX_ARRANGEMENT_SIZE (int64_t{1} << 30)
