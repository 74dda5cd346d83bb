// What the arranger's mouse handling asks of the storyboard views: a mouse handler that may take
// a press on a clip (and with it the gesture), the storyboard's own double click, and its row
// search. The storyboard views register these; until they do, no handler takes a press, no
// double click is taken and no row is found, so the arranger handles everything itself.
// GUI thread only.
#pragma once

#include "model/Forward.h"

#include <com/guid.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

// {5C0D7E21-3B6A-4F0E-9A41-7D2C8B1E6F53}
DEFINE_GUID(IID_IStoryboardMouseHandler, 0x5C0D7E21, 0x3B6A, 0x4F0E, 0x9A, 0x41, 0x7D, 0x2C, 0x8B, 0x1E, 0x6F,
            0x53);

// A reference-counted handler for one gesture; object is the clicked clip or null.
DECLARE_INTERFACE_(IStoryboardMouseHandler, IUnknown) {
    // True when the handler takes the press; it then owns the gesture.
    STDMETHOD_(BOOL, OnLButtonDown)
    (ProjektInfo * arrangement, PlayListEntry * object, HWND window, uint32_t keyFlags, int32_t x, int32_t y)
        PURE;
    // True when the handler dealt with the move.
    STDMETHOD_(BOOL, OnMouseMove)
    (ProjektInfo * arrangement, PlayListEntry * object, HWND window, uint32_t keyFlags, int32_t x, int32_t y,
     BOOL dragging) PURE;
    STDMETHOD_(void, OnLButtonUp)
    (ProjektInfo * arrangement, PlayListEntry * object, HWND window, uint32_t keyFlags, int32_t x, int32_t y)
        PURE;
};

struct StoryboardMouseServices {
    // A new handler with one reference for the caller, or null.
    IStoryboardMouseHandler* (*startMouseHandler)(ProjektInfo* arrangement);
    // True when the storyboard handled the double click on the object.
    bool (*doubleClick)(ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                        PlayListEntry* object, HWND window, uint32_t keyFlags, int32_t x, int32_t y);
    // The track index under a point of the storyboard's own layout (screen pixels), -1 none.
    int32_t (*rowSearch)(ProjektInfo* arrangement, int32_t x, int32_t y, HWND window, uint32_t flags);
};
void SetStoryboardMouseServices(const StoryboardMouseServices* services); // null: none

// Without storyboard views: null.
IStoryboardMouseHandler* StartStoryboardMouseHandler(ProjektInfo* arrangement);
// Without storyboard views: false.
bool StoryboardDoubleClick(ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                           PlayListEntry* object, HWND window, uint32_t keyFlags, int32_t x, int32_t y);
// Without storyboard views: -1.
int32_t StoryboardRowSearch(ProjektInfo* arrangement, int32_t x, int32_t y, HWND window, uint32_t flags);
