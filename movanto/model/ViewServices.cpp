// The view services the model calls, kept until the document and arranger views take them
// over: requests are recorded per project, view resources released through the views' own
// releaser, skin layout points and the draw-mode table kept in memory.
#include "model/ViewServices.h"

#include "model/ProjektInfo.h"
#include "model/SampleInfo.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct RequestCounts {
    int32_t counts[VR_COUNT] = {};
};

std::mutex g_lock;
std::map<const ProjektInfo*, RequestCounts> g_requests;
ViewResourceReleaser g_releaser{nullptr, nullptr};
std::map<std::pair<std::string, std::string>, POINT> g_layoutPoints;
// A storyboard mode first, then the default timeline mode.
uint64_t g_drawModes[DRAWMODE_COUNT] = {DRAWMODE_STORYBOARD, DRAWMODE_DEFAULT, 0, 0};
uint32_t g_viewState = 0;
ArrangementWindowCloser g_windowCloser = nullptr;

void Record(const ProjektInfo* project, TViewRequest kind) {
    if (!project)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_requests[project].counts[kind];
}

} // namespace

void RedrawArrangement(ProjektInfo* arrangement, uint32_t flags) {
    (void)flags;
    Record(arrangement, VR_REDRAW_ARRANGEMENT);
}

void UpdateProjektViews(ProjektInfo* arrangement, uint32_t flags) {
    (void)flags;
    Record(arrangement, VR_UPDATE_VIEWS);
}

void UpdateProjektCaption(ProjektInfo* project) {
    Record(project, VR_UPDATE_CAPTION);
}

void InvalidateTrackViews(SampleInfo* track, int32_t viewIndex) {
    if (!track)
        return;
    if (viewIndex < 0 || viewIndex >= MAX_TRACK_VIEWS) {
        track->si_ChangeWords[0] = 1;
        track->si_ChangeWords[1] = 1;
    } else {
        track->si_ChangeWords[0] |= 1 << viewIndex;
        track->si_ChangeWords[1] = 1;
    }
}

int32_t GetViewRequestCount(const ProjektInfo* project, TViewRequest kind) {
    if (kind < 0 || kind >= VR_COUNT)
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_requests.find(project);
    return it == g_requests.end() ? 0 : it->second.counts[kind];
}

void TakeViewRequests(const ProjektInfo* project, int32_t counts[VR_COUNT]) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_requests.find(project);
    for (int i = 0; i < VR_COUNT; ++i)
        counts[i] = it == g_requests.end() ? 0 : it->second.counts[i];
    if (it != g_requests.end())
        g_requests.erase(it);
}

void ForgetViewRequests(const ProjektInfo* project) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_requests.erase(project);
}

void SetViewResourceReleaser(const ViewResourceReleaser* releaser) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_releaser = releaser ? *releaser : ViewResourceReleaser{nullptr, nullptr};
}

void ReleaseTrackViewDCs(void* drawContexts) {
    if (drawContexts && g_releaser.releaseTrackDCs)
        g_releaser.releaseTrackDCs(drawContexts);
}

void ReleaseObjectBitmap(void* bitmap) {
    if (bitmap && g_releaser.releaseBitmap)
        g_releaser.releaseBitmap(bitmap);
}

void SetArrangementWindowCloser(ArrangementWindowCloser closer) {
    g_windowCloser = closer;
}

bool CloseArrangementWindow(ProjektInfo* arrangement) {
    return arrangement && arrangement->pi_FrameWnd && g_windowCloser && g_windowCloser(arrangement);
}

POINT ReadLayoutPoint(const char* section, const char* key, POINT defaultPoint) {
    if (!section || !key)
        return defaultPoint;
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_layoutPoints.find({section, key});
    return it == g_layoutPoints.end() ? defaultPoint : it->second;
}

void SetLayoutPoint(const char* section, const char* key, POINT point) {
    if (!section || !key)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_layoutPoints[{section, key}] = point;
}

void ClearLayoutPoints() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_layoutPoints.clear();
}

uint64_t GetDrawModeProperties(int32_t drawMode) {
    return drawMode >= 0 && drawMode < DRAWMODE_COUNT ? g_drawModes[drawMode] : 0;
}

void SetDrawModeProperties(int32_t drawMode, uint64_t properties) {
    if (drawMode >= 0 && drawMode < DRAWMODE_COUNT)
        g_drawModes[drawMode] = properties;
}

uint32_t GetViewStateWord() {
    return g_viewState;
}

void SetViewStateWord(uint32_t word) {
    g_viewState = word;
}
