// The mouse step of an object drag: the mouse's travel becomes a delta in samples and in tracks,
// snapped to the neighbours and applied to the selection; and the feedback of a drag (position
// text, guide lines, frame preview).
#pragma once

#include "model/Forward.h"

#include <cstdint>

// One mouse move with the drag armed (the gesture of model/ArrangerMouse.h): x, y in client
// pixels of the current arrangement's window. True when the selection was applied.
bool DragObjectsToPoint(ProjektInfo* current, int32_t x, int32_t y, uint32_t keyFlags);

// Feedback kinds of ShowDragInfo.
enum TDragInfoKind : int32_t {
    DRAG_INFO_VOLUME = 0,
    DRAG_INFO_START = 1, // start trim or media shift
    DRAG_INFO_END = 2,
    DRAG_INFO_FADE_IN = 3,
    DRAG_INFO_FADE_OUT = 4,
    DRAG_INFO_MOVE = 5
};
// Flags of ShowDragInfo.
#define DRAG_INFO_PREVIEW 0x1u
#define DRAG_INFO_GUIDES 0x2u

void ShowDragInfoForMode(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, bool isClick,
                         uint32_t flags);
void ShowDragInfo(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, int32_t kind,
                  uint32_t flags);
// True when the cursor preview is on (option 0x1000000, nothing playing); then the frame at the
// cursor is asked for when the cursor lies inside the object.
bool PreviewCursorInObject(ProjektInfo* arrangement, PlayListEntry* object);

// The drag information text ("S: ..." and so on), empty before any feedback.
const char* GetDragInfoText();
// A non-zero word suppresses the feedback.
void SetDragInfoSuppressed(int32_t word);
// The TV recorder screen (suppresses the feedback while open); registered by its owner.
void SetTvRecorderOpenQuery(bool (*isOpen)());

// Guide lines the views draw at positions of a row; the last request is kept for them.
struct DragGuideRequest {
    int32_t dg_Count; // requests since the last take
    int32_t dg_Start; // -1: none
    int32_t dg_End;   // -1: none
    uint32_t dg_Flags;
};
bool TakeDragGuideRequest(DragGuideRequest* request);
