/*
 * Forwards storyboard mouse input to a replaceable table of callbacks; without an arrangement or
 * the needed callback the answer is null, false or -1.
 */
#include "model/StoryboardMouse.h"
#include "core/ServiceSeams.h"

namespace {

// The storyboard's mouse services: GUI thread only.
StoryboardMouseServices g_services{};

} // namespace

void SetStoryboardMouseServices(const StoryboardMouseServices* services) {
    NoteServiceSeam("SetStoryboardMouseServices", services != nullptr);
    // The table is copied, so the caller's struct need not outlive this call. Null empties every
    // entry, which brings back the default answers.
    g_services = services ? *services : StoryboardMouseServices{};
    NoteServiceTable("SetStoryboardMouseServices", &g_services);
}

IStoryboardMouseHandler* StartStoryboardMouseHandler(ProjektInfo* arrangement) {
    return arrangement && g_services.startMouseHandler ? g_services.startMouseHandler(arrangement) : nullptr;
}

bool StoryboardDoubleClick(ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                           PlayListEntry* object, HWND window, uint32_t keyFlags, int32_t x, int32_t y) {
    // Only the arrangement is checked here; the other arguments reach the callback as given.
    return arrangement && g_services.doubleClick &&
           g_services.doubleClick(arrangement, track, row, object, window, keyFlags, x, y);
}

int32_t StoryboardRowSearch(ProjektInfo* arrangement, int32_t x, int32_t y, HWND window, uint32_t flags) {
    if (!arrangement || !g_services.rowSearch)
        return -1;
    return g_services.rowSearch(arrangement, x, y, window, flags);
}
