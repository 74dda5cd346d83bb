// The arranger's mouse handling over the track rows: what a click on an object means (trim,
// fade, volume, move, menu), selection, the lasso, the scrub tool, and the finish of every
// gesture on button up. One gesture at a time, GUI thread only; its state never outlives it.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

struct ObjectHitRegions;
struct IStoryboardMouseHandler;

// Key flags of the mouse messages (MK_SHIFT, MK_CONTROL).
#define ARR_KEY_SHIFT 0x4u
#define ARR_KEY_CONTROL 0x8u

// Edit tool bits read here.
#define ARR_TOOL_PLAIN 0x2u  // objects react to clicks
#define ARR_TOOL_CURVES 0x4u // the whole word of the curve tool: a press switches on volume curves
#define ARR_TOOL_PREVIEW 0x2000u
#define ARR_TOOL_SCRUB 0x8000u

// The window length of the scrub tool in samples.
#define SCRUB_LENGTH 10000

// Right and bottom edges count as inside; an empty rectangle holds nothing.
bool PtInRectInclusive(const RECT& r, int32_t x, int32_t y);

// --- The gesture ---
struct ArrangerGesture {
    ProjektInfo* ag_Arrangement; // where the button went down (follows a drag into another window)
    ProjektInfo* ag_Current;     // where the mouse is now
    ProjektInfo* ag_Origin;      // where the button went down, for the whole gesture
    PlayListEntry* ag_Clicked;
    SampleInfo* ag_ClickedTrack;
    int32_t ag_ClickedTrackIndex; // -1: the click missed every row
    bool ag_Armed;                // the button went down on an object
    bool ag_Dragged;              // an object moved at least once
    bool ag_SelectedAtClick;
    bool ag_Copied; // a Ctrl drag made its copies
    int32_t ag_ClickedPosition;
    int32_t ag_ReferencePosition;
    int32_t ag_ReferenceX; // the position under the mouse at the previous step
    POINT ag_ClickPoint;
    int32_t ag_ClickEvent; // listener event of a click without dragging
    // Lasso (active: 2).
    int32_t ag_Lasso;
    int32_t ag_LassoStartPos, ag_LassoEndPos;
    int32_t ag_LassoStartX, ag_LassoEndX, ag_LassoStartY, ag_LassoEndY;
    int32_t ag_LassoStartTrack, ag_LassoEndTrack;
    int32_t ag_LassoStartOffset;
    bool ag_LassoDrawn; // drawn once, so the next draw erases it
    // Volume drag.
    TrackViewState* ag_VolumeRow;
    SampleInfo* ag_VolumeTrack;
    // Scrub tool.
    ProjektInfo* ag_ScrubArrangement; // non-null while scrubbing
    uint32_t ag_SavedViewFlags;
    int32_t ag_ScrubLength;
    bool ag_ScrubPlays;
    // Audio preview.
    ProjektInfo* ag_PreviewArrangement;
    // Grid-marker drag (the view's span follows the mouse): the last x, -1 when none.
    int32_t ag_GridMarkerX;
    int32_t ag_GridView;
    // The storyboard's handler that took the press (one reference), and the clip it was given.
    IStoryboardMouseHandler* ag_Storyboard;
    PlayListEntry* ag_StoryboardObject;
    // A point of an object's edited curve that the curve mouse handler took at the press.
    PlayListEntry* ag_CurveObject;
    RubberCurve* ag_Curve;
    RubberPoint* ag_CurvePoint;
    TrackViewState* ag_CurveView;
    SampleInfo* ag_CurveTrack;
    bool ag_CurveMoved;
    // The arrangement whose undo step another gesture of the views asked for (null: none).
    ProjektInfo* ag_UndoRequest;
};
ArrangerGesture& GetArrangerGesture();

// Ends the gesture on lost capture or when a window goes (arrangement null: whatever it is), while
// the arrangement still exists. A drag that moved objects keeps them where they are, as one undo
// step. A gesture whose arrangement is no longer open is dropped without touching it.
void CancelArrangerGesture(ProjektInfo* arrangement);
// The context menu of an object by its media: 920 effects, 1011 video and pictures, 781 titles,
// 1013 the others (sound, MIDI); 1011 for an object without media.
UINT ArrangerObjectMenuId(const PlayListEntry* object);
// A gesture of the views that changed the arrangement asks for its undo step; the button up (or
// the end of a cut gesture) records it, as one step with the drag's own in the same arrangement.
// A lasso or an object drag under way still finishes.
void RequestGestureUndo(ProjektInfo* arrangement);

// --- Mouse messages of a row area (client pixels, key flags MK_...) ---
void ArrangerLButtonDown(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags, int32_t,
                         bool noMenu);
void ArrangerMouseMove(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags, int32_t, int32_t);
void ArrangerLButtonUp(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags);
void ArrangerLButtonDblClk(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags);

// The editors a double click opens. Audio cleaning, the title editor, the effect dialogs and the
// explorer do not exist yet: the request is kept for them (the last one and a count).
enum TArrangerEditor : int32_t {
    AE_NONE = 0,
    AE_AUDIO_CLEANING,
    AE_TITLE_EDITOR,
    AE_EFFECT_DIALOG,
    AE_EXPLORER_ONLINE_MEDIA, // explorer command 1394
    AE_PICTURE_EDITOR,        // the frame editor of a video or picture
    AE_VOLUME_DIALOG,         // the object volume dialog (of the picture's own sound)
    AE_LENGTH_DIALOG          // the object length dialog (the disc fill display follows it)
};
struct ArrangerEditorRequest {
    TArrangerEditor er_Editor;
    PlayListEntry* er_Object;
    int32_t er_Count;
};
// The request since the last take; false when none.
bool TakeArrangerEditorRequest(ArrangerEditorRequest* request);
// The same, only when the request is for that editor (other requests stay).
bool TakeArrangerEditorRequestFor(TArrangerEditor editor, ArrangerEditorRequest* request);

// --- What the mouse asks of the explorer and the effect pages ---
// Registered by their owners. Without an explorer no point lies over it (and a drop never
// reaches it); without effect pages they hold no edit.
struct ArrangerNeighbourHooks {
    bool (*isPointOverExplorer)(int32_t screenX, int32_t screenY);
    void (*exportSelectionToExplorer)(ProjektInfo* arrangement);
    bool (*effectPagesHoldEdit)();
    // The production wizard that generated objects (ple_Flags 0x2000000) belong to, told that one
    // was edited; null while no wizard runs.
    void (*generatedObjectEdited)(ProjektInfo* arrangement, PlayListEntry* object);
};
void SetArrangerNeighbourHooks(const ArrangerNeighbourHooks* hooks); // null: none
// Whether the client point of the arrangement's window lies over the media explorer.
bool IsClientPointOverExplorer(ProjektInfo* arrangement, int32_t x, int32_t y);

// Where the object's picture starts: behind the object in front when it crossfades from it,
// else behind its fade-in; -1 for null.
int32_t GetPLEStartPosition(const PlayListEntry* object);

// --- Hit tests ---
// The track index of the row under the point (-1 for none); row and track come back when asked.
int32_t FindTrackIndexAtPoint(ProjektInfo* arrangement, int32_t x, int32_t y, TrackViewState** row,
                              SampleInfo** track);
SampleInfo* FindTrackAtPoint(ProjektInfo* arrangement, int32_t x, int32_t y);
bool HitTestObject(PlayListEntry* object, TrackViewState* row, ProjektInfo* arrangement, SampleInfo* track,
                   int32_t x, int32_t y, const ObjectHitRegions* regions, bool viaTransitions);
PlayListEntry* FindObjectAtPoint(ProjektInfo* arrangement, int32_t x, int32_t y);
PlayListEntry* FindObjectAtPointOnTrack(ProjektInfo* arrangement, int32_t x, int32_t y, SampleInfo* track);

// --- Selection ---
void SelectObjectsOfGroup(ProjektInfo* arrangement, PlayListEntry* object, uint32_t bits);
void SelectObjectsInSpan(ProjektInfo* arrangement, PlayListEntry* object, int32_t trackIndex);
void SelectObjectsInLasso(ProjektInfo* arrangement);
void ClearMovedMarks(ProjektInfo* arrangement, bool redraw);
// The chain of objects touching the object (smart tool), marked with ple_EditFlags 0x1000000.
void MarkTouchingObjects(ProjektInfo* arrangement, PlayListEntry* object, int32_t trackIndex);
// Selects the marked objects from the position on, with their groups; the largest temporary end.
int32_t SelectMarkedGroup(ProjektInfo* arrangement, int32_t position);

// Draws the lasso in XOR mode (drawing twice erases); traces when no device context exists.
void DrawLasso(ProjektInfo* arrangement);

// --- Scrub tool ---
void StartScrub(ProjektInfo* arrangement, int32_t length, int32_t position);
void MoveScrub(ProjektInfo* arrangement, int32_t position);
void EndScrub(ProjektInfo* arrangement);
bool IsScrubbing();
// Playback starts the transport does not take yet: the requests counted since the last take.
int32_t TakeScrubPlayRequests();
