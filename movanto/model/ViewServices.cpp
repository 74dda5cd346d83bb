// The view services the model calls: requests are recorded per project and passed on to the
// arrangement's window once the views registered their painter, view resources released through
// the views' own releaser, skin layout points and the draw-mode table kept in memory.
#include "model/ViewServices.h"

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/TrackViews.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct RequestCounts {
    int32_t counts[VR_COUNT] = {};
};

// Guards the request counts and the frame requests. It is not recursive, so the functions here
// release it before they call a painter or drawer, which may then call back into this code.
std::mutex g_lock;
// The keys are plain addresses. An entry that outlived its project would be found again by a new
// project at the same address, which is what ForgetViewRequests prevents.
std::map<const ProjektInfo*, RequestCounts> g_requests; // guarded by g_lock
ViewResourceReleaser g_releaser{nullptr, nullptr};      // set at start-up
// The views' layout points: GUI thread only.
std::map<std::pair<std::string, std::string>, POINT> g_layoutPoints;
// Kept apart from g_drawModes, so DefaultDrawModeProperties still gives the start values after
// SetDrawModeProperties has changed a mode.
constexpr uint64_t kDefaultDrawModes[DRAWMODE_COUNT] = {
    DRAWMODE_ARRANGER,
    DRAWMODE_STORYBOARD | DRAWMODE_SINGLE_LINE,
    DRAWMODE_DEFAULT,
    DRAWMODE_STORYBOARD | DRAWMODE_MULTI_LINE,
};
// The draw modes' properties: GUI thread only.
uint64_t g_drawModes[DRAWMODE_COUNT] = {kDefaultDrawModes[0], kDefaultDrawModes[1], kDefaultDrawModes[2],
                                        kDefaultDrawModes[3]};

uint32_t g_viewState = 0;                         // GUI thread only
ArrangementWindowCloser g_windowCloser = nullptr; // set at start-up
bool g_followCursor = true;                       // GUI thread only
std::map<const ProjektInfo*, FrameRequest> g_frames; // guarded by g_lock
MarkerChapterHooks g_chapterHooks{nullptr, nullptr}; // set at start-up
TextPromptFn g_prompt = nullptr;                     // set at start-up

// The first request of a project creates its entry with all counts at zero. A null project is not
// counted.
void Record(const ProjektInfo* project, TViewRequest kind) {
    if (!project)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_requests[project].counts[kind];
}

// The view a row belongs to (its index in the track's view states), -1 when it is not one of
// the arrangement's rows.
int32_t ViewOfRow(ProjektInfo* a, const TrackViewState* tvs) {
    // Compares addresses, not contents: a copy of a row's state is not recognised and gives -1.
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        for (int32_t v = 0; v < MAX_TRACK_VIEWS; ++v)
            if (&t->si_TrackViews[v] == tvs)
                return v;
    return -1;
}

} // namespace

void RedrawArrangement(ProjektInfo* arrangement, uint32_t flags) {
    (void)flags;
    // Counting comes first and does not depend on a window, so the request can still be taken
    // later with TakeViewRequests.
    Record(arrangement, VR_REDRAW_ARRANGEMENT);
    RedrawArrangementWindow(arrangement);
}

void UpdateProjektViews(ProjektInfo* arrangement, uint32_t flags) {
    (void)flags;
    Record(arrangement, VR_UPDATE_VIEWS);
    RedrawArrangementWindow(arrangement);
}

void UpdateProjektCaption(ProjektInfo* project) {
    Record(project, VR_UPDATE_CAPTION);
    RedrawArrangementWindow(project);
}

// Only marks the track; nothing is painted or counted here. A valid index adds its own bit to the
// first word and keeps the bits already there: view 2 adds 1 << 2 = 4.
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

// Looks the project up with find, so asking about an unknown project gives 0 without creating an
// entry. The counts stay as they are, unlike in TakeViewRequests.
int32_t GetViewRequestCount(const ProjektInfo* project, TViewRequest kind) {
    if (kind < 0 || kind >= VR_COUNT)
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_requests.find(project);
    return it == g_requests.end() ? 0 : it->second.counts[kind];
}

// Reading and erasing happen under one lock, so a request recorded by another thread is either in
// this result or kept for the next one. The array needs room for VR_COUNT values and is filled
// with zeros for an unknown project.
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
    g_frames.erase(project);
}

void SetViewResourceReleaser(const ViewResourceReleaser* releaser) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_releaser = releaser ? *releaser : ViewResourceReleaser{nullptr, nullptr};
}

// Each of the releaser's two functions is tested on its own, so a releaser may supply just one of
// them.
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

// True only when the arrangement has a frame window, a closer is registered and the closer itself
// reports success.
bool CloseArrangementWindow(ProjektInfo* arrangement) {
    return arrangement && arrangement->pi_FrameWnd && g_windowCloser && g_windowCloser(arrangement);
}

// The null test has to come first because the key is built from std::string, which cannot be made
// from a null pointer. A missing entry returns the default without storing it.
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

// An index outside the table gives 0, so a test for any property bit fails.
uint64_t GetDrawModeProperties(int32_t drawMode) {
    return drawMode >= 0 && drawMode < DRAWMODE_COUNT ? g_drawModes[drawMode] : 0;
}

uint64_t DefaultDrawModeProperties(int32_t drawMode) {
    return drawMode >= 0 && drawMode < DRAWMODE_COUNT ? kDefaultDrawModes[drawMode] : 0;
}

// One shared bit is enough for a match, and the lowest matching index wins. It searches the
// current properties, not the defaults; 0 as argument matches nothing and gives -1.
int32_t FirstDrawModeWith(uint64_t bits) {
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        if (g_drawModes[m] & bits)
            return m;
    return -1;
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

// Moves the visible span and keeps its length. With a size of 10000 and a span of 2000 to 4000, a
// new start of 9500 is limited to 8000 and the span becomes 8000 to 10000. False means that
// nothing moved, and then no redraw is requested either.
bool ScrollViewTo(ProjektInfo* a, TrackViewState* tvs, int64_t newStart, int redraw) {
    if (!a || !tvs)
        return false;
    const int64_t length = static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start;
    if (length <= 0)
        return false;
    const int64_t size = std::max<int64_t>(a->pi_Size, 0);
    // The inner max keeps the upper limit from going below 0, as std::clamp requires. An
    // arrangement shorter than the span therefore always starts at 0.
    newStart = std::clamp<int64_t>(newStart, 0, std::max<int64_t>(size - length, 0));
    if (newStart == tvs->tvs_Start)
        return false;
    // Starts from the row's existing span and replaces only the two ends, so anything else the
    // span holds is written back as it was.
    TrackViewSpan span = GetTrackViewSpan(tvs);
    span.tvsp_Start = static_cast<int32_t>(newStart);
    span.tvsp_End = static_cast<int32_t>(newStart + length);
    SetTrackViewSpan(tvs, span);
    // A row that is not stored in one of the arrangement's tracks keeps its own new span, and no
    // other row follows it.
    const int32_t view = ViewOfRow(a, tvs);
    if (view >= 0) {
        // SyncViewSpan copies from the view's first track: make sure it holds the new span.
        if (auto* first = CountedListFirst<SampleInfo>(a->pi_SampleInfoList))
            SetTrackViewSpan(&first->si_TrackViews[view], span);
        SyncViewSpan(a, view);
    }
    // Comes after SyncViewSpan, so the repaint already finds the new span in the view's rows.
    if (redraw) {
        Record(a, VR_REDRAW_ARRANGEMENT);
        RedrawChangedViews(a, 1, 1);
    }
    return true;
}

// Leaves the view alone while the position is visible, both edges included. Otherwise the position
// is centred: a span of 0 to 2000 and position 5000 give a start of 5000 - 1000 = 4000.
// ScrollViewTo may still limit that at the ends of the arrangement.
void ScrollTrackView(ProjektInfo* arrangement, TrackViewState* tvs, int32_t position, int32_t, int32_t,
                     int redraw) {
    if (!arrangement || !tvs || (position >= tvs->tvs_Start && position <= tvs->tvs_End))
        return;
    const int64_t length = static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start;
    ScrollViewTo(arrangement, tvs, position - length / 2, redraw);
}

// Makes the position the right edge: a span of 2000 to 4000 and position 3000 give 1000 to 3000.
// The row is tested here because its length is read before ScrollViewTo does its own null tests.
void ScrollViewLeft(ProjektInfo* arrangement, TrackViewState* tvs, int32_t position) {
    if (!tvs)
        return;
    ScrollViewTo(arrangement, tvs,
                 static_cast<int64_t>(position) - (static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start), 1);
}

// Makes the position the left edge, as far as the limits in ScrollViewTo allow.
void ScrollViewRight(ProjektInfo* arrangement, TrackViewState* tvs, int32_t position) {
    ScrollViewTo(arrangement, tvs, position, 1);
}

bool GetFollowCursorOption() {
    return g_followCursor;
}

void SetFollowCursorOption(bool on) {
    g_followCursor = on;
}

namespace {

// Keeps one entry per project. A newer request replaces the position and the async mark, while
// fr_Count tells how many requests were merged since the entry was last taken.
void RecordFrame(const ProjektInfo* project, int32_t position, int32_t async) {
    if (!project)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    FrameRequest& r = g_frames[project];
    r.fr_Position = position;
    r.fr_Async = async;
    ++r.fr_Count;
}

} // namespace

// Atomic, so the drawer can be exchanged while another thread draws. The caller loads it once into
// a local variable, so the pointer it tested is the one it calls; a call already under way can
// still use the old drawer after the exchange.
static std::atomic<TRealTimeFrameDrawer> g_frameDrawer{nullptr};

void SetRealTimeFrameDrawer(TRealTimeFrameDrawer drawer) {
    g_frameDrawer.store(drawer);
}

// Records the frame whether or not a drawer is registered, unlike DrawFrameAsync.
void DrawRealTimeBMPandAvi(ProjektInfo* arrangement, int32_t position, uint32_t flags) {
    RecordFrame(arrangement, position, 0);
    if (TRealTimeFrameDrawer drawer = g_frameDrawer.load())
        drawer(arrangement, position, flags);
}

namespace {
std::atomic<AsyncFrameDrawer> g_asyncDrawer{nullptr};
} // namespace

void SetAsyncFrameDrawer(AsyncFrameDrawer drawer) {
    g_asyncDrawer = drawer;
}

// The request is recorded only as a substitute for a missing drawer. With a drawer registered,
// TakeFrameRequest does not see asynchronous frames.
void DrawFrameAsync(ProjektInfo* project, int32_t position, int32_t reserved) {
    if (AsyncFrameDrawer drawer = g_asyncDrawer.load())
        drawer(project, position, reserved);
    else
        RecordFrame(project, position, 1);
}

// Removes the entry, so each recorded state is handed out once. With a null request pointer it is
// simply dropped.
bool TakeFrameRequest(const ProjektInfo* project, FrameRequest* request) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_frames.find(project);
    if (it == g_frames.end())
        return false;
    if (request)
        *request = it->second;
    g_frames.erase(it);
    return true;
}

// The hooks are copied, and null clears both. The marker functions below test each hook
// separately, so one may be missing.
void SetMarkerChapterHooks(const MarkerChapterHooks* hooks) {
    NoteServiceSeam("SetMarkerChapterHooks", hooks != nullptr);
    g_chapterHooks = hooks ? *hooks : MarkerChapterHooks{nullptr, nullptr};
    NoteServiceTable("SetMarkerChapterHooks", &g_chapterHooks);
}

void MarkerChapterFreed(MarkerListEntry* marker) {
    if (marker && g_chapterHooks.markerFreed)
        g_chapterHooks.markerFreed(marker);
}

void MarkerChapterCopied(MarkerListEntry* newMarker, const MarkerListEntry* source) {
    if (newMarker && source && g_chapterHooks.markerCopied)
        g_chapterHooks.markerCopied(newMarker, source);
}

void SetTextPromptService(TextPromptFn prompt) {
    NoteServiceSeam("SetTextPromptService", prompt != nullptr);
    g_prompt = prompt;
}

// The buffer ends up terminated in every case with a valid size. Text left behind by a prompt that
// answers false is cleared, so the caller cannot tell a refused prompt from an empty entry. With
// size 1 only the empty text fits.
void PromptText(char* result, int32_t size, HWND parent, UINT titleId, const char* initialText) {
    if (!result || size <= 0)
        return;
    result[0] = 0;
    if (!g_prompt || !g_prompt(result, size, parent, titleId, initialText ? initialText : ""))
        result[0] = 0;
    result[size - 1] = 0;
}

// --- The arranger views' services ---

namespace {

ArrangerViewServices g_arrangerViews{}; // set at start-up
bool g_hasArrangerViews = false;        // set at start-up
std::atomic<int32_t> g_menuTrack{-1};

constexpr RulerLayoutRecord kRulerLayout{RULER_MARKER_AREA_HEIGHT, RULER_EXTRA_HEIGHT, RULER_FLAG_HALF_WIDTH,
                                         RULER_FLAG_HEIGHT};

// Gives null both when no table is registered and when the table's entry is null. Each wrapper
// below thus needs a single test before it calls the service or takes its fallback.
template <typename Fn> Fn Registered(Fn ArrangerViewServices::*member) {
    return g_hasArrangerViews ? g_arrangerViews.*member : nullptr;
}

} // namespace

const RulerLayoutRecord& RulerLayout() {
    return kRulerLayout;
}

// The marker area and the extra ruler height lie above the first row, so both are subtracted from
// the row's top.
int32_t RulerTop(const TrackViewState* firstRow) {
    return firstRow ? firstRow->tvs_Y - kRulerLayout.rl_MarkerAreaHeight - kRulerLayout.rl_ExtraRulerHeight
                    : 0;
}

// The flag is centred on x and is twice the half width wide. Without a first row RulerTop gives 0,
// so the flag's top is at 4.
RECT MarkerFlagRect(const TrackViewState* firstRow, int32_t x) {
    const int32_t top = RulerTop(firstRow) + 4;
    return RECT{x - kRulerLayout.rl_FlagHalfWidth, top, x + kRulerLayout.rl_FlagHalfWidth,
                top + kRulerLayout.rl_FlagHeight};
}

void SetArrangerViewServices(const ArrangerViewServices* services) {
    NoteServiceSeam("SetArrangerViewServices", services != nullptr);
    g_hasArrangerViews = services != nullptr;
    g_arrangerViews = services ? *services : ArrangerViewServices{};
    NoteServiceTable("SetArrangerViewServices", &g_arrangerViews);
}

bool HasArrangerViewServices() {
    return g_hasArrangerViews;
}

// Without the service each object's temporary end is set to its real end, so later readers of
// ple_TempEndZeit find a current value.
void CalcTempObjectBounds(ProjektInfo* arrangement, SampleInfo* track) {
    if (auto fn = Registered(&ArrangerViewServices::calcTempObjectBounds))
        return fn(arrangement, track);
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        o->ple_TempEndZeit = o->ple_EndZeit;
}

// The fallback reports the object's own start and end, or 0 for both when the object is null. It
// accepts a null pointer for either result.
void GetObjectDisplaySpan(const PlayListEntry* object, const TrackViewState* row,
                          const ProjektInfo* arrangement, int32_t* start, int32_t* end) {
    if (auto fn = Registered(&ArrangerViewServices::getObjectDisplaySpan))
        return fn(object, row, arrangement, start, end);
    if (start)
        *start = object ? object->ple_StartZeit : 0;
    if (end)
        *end = object ? object->ple_EndZeit : 0;
}

// The regions are reset before the service is asked, so the caller finds no values from an earlier
// object even when no service is registered.
int32_t CalcObjectHitRects(ObjectHitRegions* regions, const PlayListEntry* object, const TrackViewState* row,
                           SampleInfo* track, ProjektInfo* arrangement) {
    if (!regions)
        return 0;
    *regions = ObjectHitRegions{};
    if (auto fn = Registered(&ArrangerViewServices::calcObjectHitRects))
        return fn(regions, object, row, track, arrangement);
    return 0;
}

bool ShowsPitchLine(const PlayListEntry* object) {
    auto fn = Registered(&ArrangerViewServices::showsPitchLine);
    return fn && fn(object);
}

int32_t PositionToViewX(int32_t position, const TrackViewState* row, const ProjektInfo* arrangement) {
    if (auto fn = Registered(&ArrangerViewServices::positionToViewX))
        return fn(position, row, arrangement);
    return row ? PositionToViewXClamped(row, position) : 0;
}

// The fallback converts from the row alone and does not use the arrangement, so no snapping to its
// contents takes place.
int32_t ViewXToSnappedPosition(int32_t x, const TrackViewState* row, ProjektInfo* arrangement) {
    if (auto fn = Registered(&ArrangerViewServices::viewXToSnappedPosition))
        return fn(x, row, arrangement);
    return ViewXToPosition(row, x);
}

// Like the hit regions, the layout is cleared first; without the service the caller gets an empty
// layout and 0.
int32_t CalcTrackViewLayout(TrackViewLayout* layout, const TrackViewState* row, const PlayListEntry* object,
                            SampleInfo* track, ProjektInfo* arrangement, int32_t stage, int32_t rowIndex,
                            uint32_t flags) {
    if (!layout)
        return 0;
    *layout = TrackViewLayout{};
    if (auto fn = Registered(&ArrangerViewServices::calcTrackViewLayout))
        return fn(layout, row, object, track, arrangement, stage, rowIndex, flags);
    return 0;
}

// Without the service no object counts as visible, whereas IsTrackNotDrawn then reports no track
// as left out.
bool IsObjectVisibleInView(const TrackViewLayout* layout, const PlayListEntry* object, SampleInfo* track,
                           ProjektInfo* arrangement) {
    auto fn = Registered(&ArrangerViewServices::isObjectVisibleInView);
    return fn && fn(layout, object, track, arrangement);
}

bool IsTrackNotDrawn(SampleInfo* track, ProjektInfo* arrangement) {
    auto fn = Registered(&ArrangerViewServices::isTrackNotDrawn);
    return fn && fn(track, arrangement);
}

void ShowDragGuides(ProjektInfo* arrangement, int32_t start, int32_t end, int32_t reserved, int32_t flag) {
    if (auto fn = Registered(&ArrangerViewServices::showDragGuides))
        fn(arrangement, start, end, reserved, flag);
}

UINT ShowObjectPopupMenu(HWND window, int32_t x, int32_t y, UINT menuId, int32_t reserved) {
    auto fn = Registered(&ArrangerViewServices::showObjectPopupMenu);
    return fn ? fn(window, x, y, menuId, reserved) : 0;
}

// The results are set to 0 before the service runs, so without it a caller that loops over count
// draws no lines. Any of the three pointers may be null here and is passed on unchanged.
bool GetGridLines(HDC dc, ProjektInfo* arrangement, const TrackViewState* row, int32_t reserved,
                  int32_t* firstPosition, int32_t* step, int32_t* count) {
    if (firstPosition)
        *firstPosition = 0;
    if (step)
        *step = 0;
    if (count)
        *count = 0;
    auto fn = Registered(&ArrangerViewServices::getGridLines);
    return fn && fn(dc, arrangement, row, reserved, firstPosition, step, count);
}

// A null arrangement clears the menu track to -1, whatever index is passed.
void SetMenuTrack(ProjektInfo* arrangement, int32_t trackIndex, int32_t reserved, int32_t flag) {
    (void)reserved;
    (void)flag;
    g_menuTrack = arrangement ? trackIndex : -1;
}

int32_t GetMenuTrack() {
    return g_menuTrack;
}
