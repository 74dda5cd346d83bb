// The video monitor's mouse tools and the zoom commands of the document: a rectangle drawn on the
// picture becomes the zoom-and-crop parameters of the selected object (freely or keeping the
// movie's proportions), a clicked point goes to the commercial detection as the station logo,
// and in the film overview a click or a rectangle zooms the arranger. GUI thread only.
//
// Zoom-and-crop parameters are effect parameters of the object: 9 and 10 the horizontal and
// vertical zoom, 6 and 7 the offsets, 8 the depth, 86 the crop; a zoom factor f is stored as
// ToSigned16Offset(f), so 0 means factor 1.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// The tool state.
#define MONITOR_TOOL_NONE 0
#define MONITOR_TOOL_FREE_ZOOM 2
#define MONITOR_TOOL_KEEP_ASPECT_ZOOM 3
#define MONITOR_TOOL_LOGO_POINT 4
int GetMonitorToolState();
void SetMonitorToolState(int state);

// The film overview mark of an arrangement: PI_STATE_FILM_OVERVIEW (model/records/ProjektInfo.h).

// The commands.
#define ID_ZOOM_TIMES_2 33502
#define ID_ZOOM_TIMES_3 33503
#define ID_ZOOM_FREE_SELECTION 33504
#define ID_ZOOM_KEEP_ASPECT 33505
#define ID_ZOOM_RESET 33506
#define ID_PAN_ZOOM_FIRST 33517
#define ID_PAN_ZOOM_LAST 33536
#define ID_REMOVE_VIDEO_EFFECTS 33267
#define ID_RESET_EFFECTS 34310
#define ID_FIND_COMMERCIALS 33590

// The cursors over the monitor while a tool is armed.
#define IDC_CURSOR_FREE_ZOOM 1028
#define IDC_CURSOR_KEEP_ASPECT_ZOOM 1030
#define IDC_CURSOR_LOGO_POINT 906

// --- The zoom of one object ---
// Parameters 86, 9, 10, 6, 7 and 8 switched off, the curves of 6 to 10 too.
void ResetObjectZoom(PlayListEntry* object);
// The zoom reset, then (unless the factor is 1) both zooms at the factor.
void SetUniformZoom(PlayListEntry* object, double factor);
// The factor of a uniform zoom-in without shift; -1 otherwise.
double GetUniformZoomFactor(const PlayListEntry* object);
// Both zooms on with stored values above 0.
bool IsObjectZoomedIn(const PlayListEntry* object);

// Where the object's picture lies in the arrangement's frame: its left and top in frame pixels
// and its horizontal and vertical scale (1: as placed without zoom). False without object,
// arrangement or frame.
bool GetObjectZoomState(PlayListEntry* object, ProjektInfo* arrangement, SIZE frame, double* left,
                        double* top, double* scaleX, double* scaleY);
// The parameters that put the picture there (zooms and offsets switched on).
bool SetObjectZoomRect(PlayListEntry* object, ProjektInfo* arrangement, SIZE frame, double left, double top,
                       double scaleX, double scaleY);

// A selection (edges in the same coordinates as the monitor rectangle, the rectangle of the
// video in the monitor) turned into the object's zoom: the selected part fills the frame. With
// the keep-aspect tool the selection is first widened to the movie's proportions and both zooms
// end up equal. Nothing for selections under 4 x 4 pixels, audio objects, an empty monitor
// rectangle or a movie without usable size or aspect; true when the zoom was written.
bool ApplyZoomSelection(PlayListEntry* object, SampleInfo* track, ProjektInfo* arrangement,
                        const RECT& monitor, const RECT& selection, int toolState);

// --- The document's commands ---
// 33502 to 33506 on a video or picture object; false for others.
bool ZoomObjectCommand(PlayListEntry* object, ProjektInfo* arrangement, UINT command);
// The check of 33502 + kind (0..3).
bool ZoomCommandChecked(const PlayListEntry* object, int kind);
// 33517 to 33536: the pan-and-zoom preset command - 33517; false when it could not be applied.
bool PanZoomEffectCommand(PlayListEntry* object, ProjektInfo* arrangement, UINT command);
// Whether the object carries any effect, mix mode, volume or time stretch of its own.
bool ObjectHasEffects(const PlayListEntry* object);

// Every video effect of the object switched off (its curves too); true when one was on.
bool RemoveVideoEffects(ProjektInfo* arrangement, PlayListEntry* object);
// The document's neighbour entries: the video effect commands on one object by id (the zoom,
// pan-and-zoom and effect-off commands; others are not available), and their check states (for
// id 0 whether the object carries effects).
bool MonitorVideoEffectCommand(ProjektInfo* arrangement, PlayListEntry* object, UINT id);
int MonitorVideoEffectState(const PlayListEntry* object, UINT id);

// --- What the tools need of the views and the neighbours ---
// Each empty entry answers as absent (logged once): the film overview leaves the arranger as
// it is, pan-and-zoom and the logo point are not available.
struct MonitorToolHooks {
    // The arranger zoomed around a point or onto a rectangle of the monitor picture.
    void (*zoomArrangerToPoint)(ProjektInfo* arrangement, POINT point);
    void (*zoomArrangerToRect)(ProjektInfo* arrangement, const RECT& rect);
    // The vertical scroll offset set back, and the arranger's first view row (top, height).
    void (*resetVerticalScroll)(ProjektInfo* arrangement);
    bool (*firstViewRow)(ProjektInfo* arrangement, LONG* top, LONG* height);
    // The effect pages let go of (false) or take again (true) the monitor's tracker.
    void (*switchEffectPages)(bool active);
    // The pan-and-zoom preset applied to the object.
    bool (*addPanZoomEffect)(PlayListEntry* object, ProjektInfo* arrangement, int32_t preset);
    // The commercial detection takes the station logo's point: true to start the search.
    bool (*setCommercialLogoPoint)(POINT point);
    // Playback runs (the frame is then not painted again).
    bool (*isPlaying)();
};
void SetMonitorToolHooks(const MonitorToolHooks* hooks); // null: none

// --- The monitor window's tool events ---
// The tracker finished a rectangle (message 0x720) or the button was released with a selection
// pending: the rectangle's edges in the monitor's client coordinates minus its borders. Runs the
// film overview or the zoom tool; unless Ctrl is held, the tool is disarmed afterwards.
void OnMonitorSelectionFinished(const RECT& selection, bool ctrlHeld);
// The child preview window picked a point (message 0x721) in the logo tool.
void OnMonitorPointPicked(POINT point, bool ctrlHeld);
// A double click in the monitor disarms every tool.
void OnMonitorDoubleClick();
// A click on the picture while the movie shows its film overview zooms the arranger there; false
// (the click not taken) without the overview.
bool OnMonitorOverviewClick(POINT point);
// "Aperçu film" (33314): the arrangement gets the film overview mark and the monitor shows the
// whole movie, every track in an even strip of its height from the movie's start to its end, with
// a red frame from START to END on the current track's strip.
void ShowMovieInMonitor(ProjektInfo* arrangement);
// Draws the film overview of the arrangement into the monitor's client area (its paint, while
// the arrangement carries the mark).
void PaintFilmOverview(HDC dc, ProjektInfo* arrangement, const RECT& client);
// The cursor resource of the armed tool; 0 for the arrow.
UINT MonitorToolCursor();
