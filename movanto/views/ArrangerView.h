// The arranger window of an arrangement: up to three views stacked from top to bottom, each a
// ruler over the rows of its shown tracks, with a vertical thumb at its right, a horizontal
// thumb and the eight view buttons below. The window lays out the rows (TrackViewState),
// knobs and buttons, paints them plainly, hands the mouse to the knobs and then to the
// arranger's mouse handling, and runs automatic scrolling on its timer. The views answer the
// model's view services (model/ViewServices.h) while registered. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#define ARRANGER_WINDOW_CLASS "MovantoArranger"
#define ARRANGER_AUTOSCROLL_TIMER 0x4153
#define ARRANGER_AUTOSCROLL_MS 50
// The move cursor of objects.
#define IDC_MOVE_OBJECT 1022

// Layout sizes in pixels.
#define ARRANGER_HEADER_WIDTH 96 // track names left of the rows
#define ARRANGER_KNOB_SIZE 12    // thickness of the thumbs
#define ARRANGER_BUTTON_SIZE 12  // the view buttons are squares
#define ARRANGER_MIN_TRACK_HEIGHT 12 // more tracks are shown only while they stay this high
// A range chosen afresh shows tracks at least this high where the area allows: room for a curve's
// points (6-pixel handles) between the row's edges, and a clip's middle below its volume handle.
#define ARRANGER_CURVE_TRACK_HEIGHT 32

namespace views {

// Answers the view services and the row painter, registers the object menus and the move cursor,
// and gives the windows the arranger's mouse handling (model/ArrangerMouse.h).
void RegisterArrangerViews();
void UnregisterArrangerViews();

// The model's mouse handling (the ruler, which passes on to the thumbs and the rows), which the
// views register; the window gives it every mouse message. Key flags are the MK_ word of the
// message; the button-up tells how long the button was held (the tick clock's milliseconds).
struct ArrangerMouseSink {
    void (*lButtonDown)(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keys);
    void (*mouseMove)(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keys);
    void (*lButtonUp)(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keys, int32_t clickMs);
    void (*lButtonDblClk)(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keys);
    void (*rButtonDown)(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keys);
    // The gesture was cut (capture lost or window destroyed): its state goes.
    void (*cancel)(ProjektInfo* arrangement);
};
void SetArrangerMouseSink(const ArrangerMouseSink* sink); // null: none

// Curves of objects are drawn by the painter registered here, else by the model's curve drawing.
typedef void (*ObjectCurvePainter)(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                                   PlayListEntry* object);
void SetObjectCurvePainter(ObjectCurvePainter painter); // null: the model's curve drawing

// Objects whose picture another part of the program draws (a plug-in transition's holder): the
// painter draws the object's picture into the rectangle and answers true, or answers false for an
// object it does not draw, which then shows its thumbnails.
typedef bool (*ObjectPicturePainter)(HDC dc, PlayListEntry* object, const RECT& rect);
void SetObjectPictureHook(ObjectPicturePainter painter); // null: thumbnails only

// A child (or, without a parent, a top-level popup) window showing the arrangement; null when
// the arrangement is null or the window cannot be made.
HWND CreateArrangerWindow(ProjektInfo* arrangement, HWND parent, const RECT& rect);
ProjektInfo* ArrangementOfWindow(HWND window);
// The window shows another arrangement from now on (the shared arranger draw-mode window moving
// into another view); nothing for a window not made here or a null arrangement.
void AttachArrangerWindow(HWND window, ProjektInfo* arrangement);
// The layout pass of the arrangement's window: the tracks view 0 shows are fitted to its height
// (chosen afresh with reset, as many as fit ARRANGER_CURVE_TRACK_HEIGHT high and at least 8;
// else kept as they are), then every view is laid out. Without an arrangement, tracks or window
// it says so in the trace and does nothing.
void SetMyViews(ProjektInfo* arrangement, bool reset);
// A size change: the layout keeps the shown tracks unless they came out too low to edit a curve
// on (a new movie's sixteen tracks in the movie place), which are then chosen afresh.
void RefitLowTracks(ProjektInfo* arrangement);
// Taller tracks: fewer of them shown in the current view (the end comes down by 1, 2 or 4), and
// lower ones again: more shown, as long as they stay at least ARRANGER_MIN_TRACK_HEIGHT high. The
// views are laid out and drawn again; false when the range stays.
bool ShowFewerTracks(ProjektInfo* arrangement);
bool ShowMoreTracks(ProjektInfo* arrangement);
HWND ArrangerWindowOf(const ProjektInfo* arrangement);
// Whether the point of the arrangement's window lies in the grid-marker band above a track view:
// the ruler's lower part, reaching 11 pixels beyond the rows on either side (the model's
// marker-area test).
bool HitTestRuler(ProjektInfo* arrangement, int32_t x, int32_t y);
// The kind of place a point of the arrangement's window is (HitTestViewArea): outside the track
// views, a shown track's row, the header column left of the rows, the ruler above them. Codes
// from VIEW_AREA_HEADER on are the header and ruler areas.
#define VIEW_AREA_OUTSIDE (-1)
#define VIEW_AREA_ROW 0
#define VIEW_AREA_HEADER 3
#define VIEW_AREA_RULER 4
// The area code of the point, searched over all views; the view's first shown row (whose
// ruler and range the view shows) through *top when one is hit.
int32_t HitTestViewArea(ProjektInfo* arrangement, int32_t x, int32_t y, TrackViewState** top = nullptr);
// The window's views area is measured again by the next layout pass (its size or strip changed).
void ForgetArrangerViewsArea(HWND window);

// Lays out the views of the arrangement in the client rectangle: rows, knobs, buttons.
void LayoutArrangerViews(ProjektInfo* arrangement, const RECT& client);
// Paints the whole window content (all views) into dc.
void PaintArrangerViews(HDC dc, ProjektInfo* arrangement);
// The current view is one of those shown: a loaded file may name one past them, whose zoom and
// scrolling nobody would see. Every layout, paint, wheel and fader step keeps it so.
void KeepCurrentViewShown(ProjektInfo* arrangement);
// All views into dc, in the quick form (no waveforms or thumbnails) or the complete one.
void PaintViews(HDC dc, ProjektInfo* arrangement, bool complete);

// The redraw after a change: every view at once in its quick form (the waveforms left out), and
// completely 250 ms after the last of a burst of changes (each call restarts the one-shot timer;
// when it cannot be set, completely at once). Nothing without the arrangement's window.
#define IDT_SLOW_DRAW 6003
#define SLOW_DRAW_MS 250
void DrawAllViewsFastThenSlow(ProjektInfo* arrangement);
struct RedrawCounts {
    int32_t fast = 0;
    int32_t slow = 0;
};
// The quick and complete redraws since the last take.
RedrawCounts TakeRedrawCounts(const ProjektInfo* arrangement);

// Colours of the plain painting.
#define ARRANGER_BACKGROUND RGB(64, 64, 72)
#define ARRANGER_ROW RGB(200, 200, 208)
#define ARRANGER_GRID RGB(176, 176, 188) // the snap grid's lines on a row
#define ARRANGER_OBJECT RGB(112, 160, 224)
#define ARRANGER_OBJECT_SELECTED RGB(240, 200, 96)
#define ARRANGER_OBJECT_FRAME RGB(0, 0, 0)
#define ARRANGER_VOLUME_LINE RGB(255, 255, 255)
#define ARRANGER_RULER RGB(232, 232, 232)
#define ARRANGER_KNOB RGB(128, 128, 144)
#define ARRANGER_HEADER RGB(96, 96, 108)
#define ARRANGER_HEADER_TEXT RGB(240, 240, 240)
#define ARRANGER_VIDEO_OBJECT RGB(120, 184, 120)
#define ARRANGER_TITLE_OBJECT RGB(184, 136, 200)
#define ARRANGER_OBJECT_OFF RGB(150, 150, 150)
#define ARRANGER_OBJECT_TEXT RGB(0, 0, 0)
#define ARRANGER_SELECTION_MARK RGB(200, 40, 40)
#define ARRANGER_FADE_LINE RGB(32, 32, 32)
#define ARRANGER_CROSSFADE RGB(255, 236, 160) // where two clips of a track fade into each other
#define ARRANGER_RANGE_BAND RGB(150, 190, 250)
#define ARRANGER_TICK RGB(0, 0, 0)
#define ARRANGER_MARKER_START RGB(0, 160, 0)
#define ARRANGER_MARKER_END RGB(200, 0, 0)
#define ARRANGER_MARKER_OTHER RGB(230, 170, 0)

#define ARRANGER_SB_BUTTON RGB(236, 236, 240)      // a storyboard clip's buttons
#define ARRANGER_SB_BUTTON_MARK RGB(40, 40, 48)

// The fill of an object's body: selected, switched off, its own colour, else by its kind.
COLORREF ObjectBodyColour(const PlayListEntry* object);

// The buttons a storyboard clip shows where its hit regions lie: the transition buttons at its
// edges (before the first clip the intro button too, one automatic-scroll step further left), a
// picture's edit and length buttons, the sound button of the others and the title button. None
// outside storyboard-type draw modes and for transitions.
enum class StoryboardButton { Transition, Intro, PictureEdit, Length, Sound, Title };
struct StoryboardButtonRect {
    StoryboardButton kind;
    RECT rect;
};
std::vector<StoryboardButtonRect> StoryboardButtons(ProjektInfo* arrangement, SampleInfo* track,
                                                    const TrackViewState* row, PlayListEntry* object);
#define ARRANGER_WAVE RGB(24, 48, 112)
// The source frame of the object's sample that the row's pixel column x begins with.
double WaveFrameAtX(const TrackViewState& row, const PlayListEntry* object, int32_t x);
// The flag colour of a marker type (START, END, the others).
COLORREF MarkerFlagColour(int32_t markerType);

// What the views were asked, recorded per arrangement for tests and for the next paint.
struct GuideLineRecord {
    int32_t glr_Start;
    int32_t glr_End; // -1: none
    int32_t glr_Flag;
};
std::vector<GuideLineRecord> TakeGuideLines(const ProjektInfo* arrangement);
// The guide lines of a drag are inverted over every shown row at their positions until the next
// guides replace them or the gesture ends (the window then hides them).
void HideDragGuides(ProjektInfo* arrangement);
std::vector<int32_t> ShownDragGuides(const ProjektInfo* arrangement);
int32_t TakeRowDrawCount(const ProjektInfo* arrangement);
UINT LastPopupMenu(POINT* screenPoint);
// The cursor over the arrangement's window chosen again (after the mouse mode changed).
void RefreshArrangerCursor(ProjektInfo* arrangement);
// The window's title: the arrangement's name, ending in " *" (and without leading marks) while it
// has unsaved changes. Every paint brings the caption up to date.
std::string TitleWithModifiedMark(const char* name, bool modified);
// The text of the object tooltip shown now, empty while none shows.
std::string ShownToolTipText(); // the id of the last menu opened and where, 0 none
void ForgetArrangerRecords(const ProjektInfo* arrangement);

} // namespace views
