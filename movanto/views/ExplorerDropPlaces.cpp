/*
 * Translates a screen point during a drag into a view, a track, a position and the object there.
 * Track and position come from DropPlaceAtScreen, so a drag out of the explorer lands where a file
 * drop would. StoryboardDropPosition then refines them, since the first track of a storyboard
 * counts in clip indices and not in time. The drag handler keeps only the last track it saw, for
 * its caller to read after each DragOver or Drop.
 */
#include "views/ExplorerDropPlaces.h"

#include "model/ArrangementServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/DrawModeSwitch.h"
#include "views/FileDrop.h"
#include "views/StoryboardShare.h"

#include <sys/stat.h>

namespace views {

HWND FindArrangementViewAt(POINT screen) {
    for (HWND w = WindowFromPoint(screen); w; w = GetParent(w))
        if (FindArrangementOfWindow(w))
            return w;
    return nullptr;
}

int32_t PositionAtPoint(ProjektInfo* arrangement, POINT screen) {
    return DropPlaceAtScreen(arrangement, screen).position;
}

int32_t TrackAtPoint(ProjektInfo* arrangement, POINT screen) {
    return DropPlaceAtScreen(arrangement, screen).track;
}

// The track is only read here, while the position is rewritten for a storyboard's first track
// alone. *object is cleared before the other checks, so it is null on every early return.
void StoryboardDropPosition(ProjektInfo* arrangement, HWND view, POINT screen, int32_t* position, int32_t* track,
                            PlayListEntry** object) {
    if (object)
        *object = nullptr;
    if (!arrangement || !position || !track)
        return;
    SampleInfo* t = modelwalk::FirstTrack(arrangement);
    for (int32_t i = 0; t && i < *track; ++i)
        t = modelwalk::NextTrack(t);
    if (IsStoryboardTrackZero(arrangement, *track)) {
        *position = GetStoryboardDropPlace(arrangement, view, screen);
        int32_t index = 0;
        // With three clips, position 1 gives the second clip. Position 3, behind the last one,
        // matches no index and leaves *object null.
        for (PlayListEntry* o = t ? modelwalk::FirstObject(t) : nullptr; o; o = modelwalk::NextObject(o), ++index)
            if (index == *position && object)
                *object = o;
        return;
    }
    // The end is exclusive: where one object ends and the next starts at 100, position 100 belongs
    // to the second. If objects overlap, the last match in the list wins.
    for (PlayListEntry* o = t ? modelwalk::FirstObject(t) : nullptr; o; o = modelwalk::NextObject(o))
        if (object && o->ple_StartZeit <= *position && *position < o->ple_EndZeit)
            *object = o;
}

bool IsStoryboardTrackZero(const ProjektInfo* arrangement, int32_t track) {
    return track == 0 && IsStoryboardDrawMode(arrangement);
}

// GetKeyState is negative while a key is down. The bits add up, so Ctrl with the left button gives
// 9.
UINT DragKeyState() {
    UINT keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0)
        keys |= 1;
    if (GetKeyState(VK_RBUTTON) < 0)
        keys |= 2;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= 4;
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= 8;
    if (GetKeyState(VK_MBUTTON) < 0)
        keys |= 16;
    return keys;
}

namespace {

class CFileDragHandler final : public IFileDragHandler {
public:
    explicit CFileDragHandler(std::string path) : m_path(std::move(path)) {}
    void Begin() override { m_track = -1; }
    int DragOver(ProjektInfo* arrangement, UINT, POINT screen, int) override {
        if (!arrangement) {
            m_track = -1;
            return 0;
        }
        // A folder or a file that is gone is not taken by the rows.
        struct stat st {};
        // The file is looked up again on every move, so one that disappears during the drag stops
        // being accepted.
        if (stat(m_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            m_track = -1;
            return 0;
        }
        m_track = TrackAtPoint(arrangement, screen);
        return 1;
    }
    void Drop(ProjektInfo* arrangement, POINT screen) override {
        m_track = arrangement ? TrackAtPoint(arrangement, screen) : -1;
    }
    int32_t InsertTrack() const override { return m_track; }

private:
    std::string m_path;
    int32_t m_track = -1;
};

} // namespace

// An empty path gives no handler either, so callers must test the result.
std::unique_ptr<IFileDragHandler> CreateFileDragHandler(const std::string& path) {
    if (!GetCurrentArrangement() || path.empty())
        return nullptr;
    return std::make_unique<CFileDragHandler>(path);
}

} // namespace views
