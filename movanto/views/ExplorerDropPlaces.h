// What the media explorer asks of the arrangement's views while lines are dragged out of its
// lists: the view under a screen point, the place a drop there lands on, and a feedback object
// that follows the drag over the views.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace views {

// The arranger or storyboard view window under a screen point (the window itself or the first of
// its parents that shows an arrangement), or null.
HWND FindArrangementViewAt(POINT screen);

// The timeline position under a screen point, on the row under it (0 outside the rows).
int32_t PositionAtPoint(ProjektInfo* arrangement, POINT screen);
// The track under a screen point (0 above the first row).
int32_t TrackAtPoint(ProjektInfo* arrangement, POINT screen);
// In a storyboard the first track's position is a clip index: that of the slide under the point
// in the view's storyboard window, else the clip count. Other tracks keep the position. The clip
// at that index (or on another track the object under the position), or null, goes to *object.
void StoryboardDropPosition(ProjektInfo* arrangement, HWND view, POINT screen, int32_t* position, int32_t* track,
                            PlayListEntry** object);
// TRUE for track 0 of an arrangement shown in a storyboard-like draw mode.
bool IsStoryboardTrackZero(const ProjektInfo* arrangement, int32_t track);

// Key state of a drag: left button 1, right button 2, Shift 4, Ctrl 8, middle button 16.
UINT DragKeyState();

// Follows one file's drag over the views: the drag over a view answers 1 when that view's
// arrangement can take the file and remembers the track under the point; null for no arrangement
// means the drag left the views. It draws no insertion mark.
class IFileDragHandler {
public:
    virtual ~IFileDragHandler() = default;
    virtual void Begin() = 0;
    virtual int DragOver(ProjektInfo* arrangement, UINT keys, POINT screen, int flag) = 0;
    virtual void Drop(ProjektInfo* arrangement, POINT screen) = 0;
    // The track the drop would insert into; -1 while the drag is over no arrangement.
    virtual int32_t InsertTrack() const = 0;
};

// The handler for dragging the file over the current arrangement's views; null while no
// arrangement is open.
std::unique_ptr<IFileDragHandler> CreateFileDragHandler(const std::string& path);

} // namespace views
