// The document's marker, cursor, view, grid, tempo, time-format and transport commands: range
// moves, numbered position markers, named ranges, cursor steps, scrolling and zooming of the
// current view, the snap grid, the tempo in steps of 10, the time display and the transport.
#include "views/DocCommands.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "audio/Playback.h"
#include "audio/TransportCommands.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "dialogs/TimeFormatting.h"
#include "model/ArrangerRows.h"
#include "model/CursorStepping.h"
#include "model/DocumentNavigation.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerView.h"
#include "views/DocCommandConditions.h"
#include "views/DrawModeSwitch.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

#define RESUME_DELAY_MS 250
// The kinds of material the free-span search steps over: titles, pictures and video.
#define FREE_SPAN_KINDS 73744u
// The text cell of the time ruler when the views give no measure of their own.
#define ZOOM_TEXT_CELL_PIXELS 60
// The class bit of the smart preview states.
#define PREVIEW_SMART_CLASS_BIT 0x100000

HWND ViewWindow(ProjektInfo* p) {
    CWnd* view = p ? static_cast<CWnd*>(p->pi_View) : nullptr;
    return view ? view->GetSafeHwnd() : nullptr;
}

void FocusView(ProjektInfo* p) {
    if (HWND view = ViewWindow(p))
        ::SetFocus(view);
}

bool Arrangement(ProjektInfo* p) {
    return IsOpenArrangement(p);
}

// --- Range and marker commands ---

struct RangeMove {
    UINT id;
    bool forward;
    int32_t kind;
    int32_t amount;
};
constexpr RangeMove kRangeMoves[] = {
    {32972, true, RANGE_ALL, 0},          {32973, false, RANGE_BOTH_TO_EDGE, 0},
    {32974, true, RANGE_BOTH_TO_EDGE, 0}, {32970, false, RANGE_BY_LENGTH, 0},
    {32971, true, RANGE_BY_LENGTH, 0},    {32975, false, RANGE_BOTH, -1},
    {32976, true, RANGE_BOTH, 1},         {33112, false, RANGE_BOTH, -20},
    {33113, true, RANGE_BOTH, 20},        {33090, false, RANGE_COLLAPSE, 0},
    {33091, true, RANGE_COLLAPSE, 0},
};

void MoveRange(ProjektInfo* p, UINT id) {
    const RangeMove* m = FindDocRow(kRangeMoves, id);
    if (m && Arrangement(p))
        (m->forward ? MoveRangeForward : MoveRangeBackward)(p, m->kind, m->amount);
}

void AddRangeMarkersCommand(ProjektInfo* p, UINT) {
    if (Arrangement(p))
        AddRangeMarkers(p);
}

void UpdateRangeNotEmpty(ProjektInfo* p, CCmdUI* ui, UINT) {
    EnableDocStrict(ui, HasWaveRange(p));
}

void SetMarkerAtPlayPosition(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        SetNumberedMarker(p, static_cast<int32_t>(id - 33091), 1);
}

void NewNamedMarker(ProjektInfo* p, UINT) {
    if (Arrangement(p))
        SetNumberedMarker(p, 11, 0);
}

// The draw-mode entries' items are disabled in parts of the storyboard; their commands keep to
// the same test.
bool DrawModeAllows(ProjektInfo* p, UINT id) {
    return views::DrawModeCommandEnabled(id, views::IsStoryboardDrawMode(p));
}

void SetMarkerAtStart(ProjektInfo* p, UINT id) {
    if (!Arrangement(p) || !DrawModeAllows(p, id))
        return;
    SetNumberedMarker(p, id <= 33013 ? 11 : static_cast<int32_t>(id - 33010), 0);
}

void GoToMarker(ProjektInfo* p, UINT id) {
    if (Arrangement(p) && DrawModeAllows(p, id))
        GoToNumberedMarker(p, static_cast<int32_t>(id - 33020));
}

void UpdateDrawModeCommand(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(views::DrawModeCommandEnabled(id, views::IsStoryboardDrawMode(p)));
}

void NamedRange(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        CreateRangeEntry(p, id == 33000 ? 12 : static_cast<int32_t>(id - 32989));
}

void ToStart(ProjektInfo* p, UINT) {
    TransportGoToStart(p);
}

void EndToLastObject(ProjektInfo* p, UINT id) {
    if (id == 52400 && LeaveHelpModeIfActive())
        return;
    if (MoveEndMarkerToLastObject(p) && id == 33257)
        for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
            RedrawArrangement(a, 0);
}

// END to the last object's end is offered while it would move END there: not while END stands
// there already, nor when the last object ends before START.
void UpdateEndToLastObject(ProjektInfo* p, CCmdUI* ui, UINT) {
    const int32_t end = Arrangement(p) ? GetEndOfLastObject(p, 1) : 0;
    ui->Enable(Arrangement(p) && end > p->RangeInfo.ri_Left && end != p->RangeInfo.ri_Right);
}

void ShowRangeEdge(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        ScrollTrackView(p, GetCurrentTrackView(p), id == 33372 ? p->RangeInfo.ri_Left : p->RangeInfo.ri_Right,
                        0, 0, 1);
}

void TraceOnly(ProjektInfo*, UINT) {
    TraceLog("HELLO from CNelk4Doc::OnMoveStartCursor1FrameLeft\n");
}

void StepStart(ProjektInfo* p, UINT id) {
    if (!Arrangement(p) || IsPlaying(p, 0))
        return;
    if (id == 33375)
        StepStartByGrid(p, 1, 0);
    else
        StepStartByRuler(p, id == 33379 ? 1 : -1, 0);
}

void FreeSpan(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    const int32_t to = FindFreeSpan(p, FREE_SPAN_KINDS, GetCursorPosition(p), id == 36847 ? 1 : -1);
    if (to >= 0 && MoveRangeStartMarker(p, to, -1, 0))
        ScrollTrackView(p, GetCurrentTrackView(p), to, 0, 0, 1);
}

// The next or previous free stretch is offered where there is one to go to.
void UpdateFreeSpan(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(Arrangement(p) &&
               FindFreeSpan(p, FREE_SPAN_KINDS, GetCursorPosition(p), id == 36847 ? 1 : -1) >= 0);
}

// --- Cursor steps ---

struct CursorStep {
    UINT id;
    int32_t kind;
    int32_t direction;
    int32_t type1;
    int32_t type2;
};
constexpr CursorStep kCursorSteps[] = {
    {34649, CURSOR_STEP_PAGE, STEP_FORWARD, 0, -1},
    {34650, CURSOR_STEP_PAGE, STEP_BACK, 0, -1},
    {34651, CURSOR_STEP_LARGE_PAGE, STEP_FORWARD, 0, -1},
    {34652, CURSOR_STEP_LARGE_PAGE, STEP_BACK, 0, -1},
    {33074, CURSOR_STEP_EDGE, STEP_BACK, 0, -1},
    {33075, CURSOR_STEP_EDGE, STEP_FORWARD, 0, -1},
    {33076, CURSOR_STEP_MARKER, STEP_BACK, MT_ANY, -1},
    {33077, CURSOR_STEP_MARKER, STEP_FORWARD, MT_ANY, -1},
    {34655, CURSOR_STEP_MARKER, STEP_FORWARD, MT_SCENE, -1},
    {34656, CURSOR_STEP_MARKER, STEP_BACK, MT_SCENE, -1},
    {34657, CURSOR_STEP_MARKER, STEP_FORWARD, MT_COMM_START, MT_COMM_END},
    {34658, CURSOR_STEP_MARKER, STEP_BACK, MT_COMM_START, MT_COMM_END},
    {34659, CURSOR_STEP_MARKER, STEP_FORWARD, MT_POSITION, -1},
    {34660, CURSOR_STEP_MARKER, STEP_BACK, MT_POSITION, -1},
};

void StepCursorCommand(ProjektInfo* p, UINT id) {
    // 34655..34658 follow their draw-mode entry; 34659 and 34660 have an update of their own.
    if (!Arrangement(p) || (id >= 34655 && id <= 34658 && !DrawModeAllows(p, id)))
        return;
    if (const CursorStep* s = FindDocRow(kCursorSteps, id))
        MoveCursorByStep(p, s->kind, s->direction, s->type1, s->type2);
}

void UpdateHasMarkers(ProjektInfo* p, CCmdUI* ui, UINT) {
    bool any = false;
    if (p)
        for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m && !any; m = CountedListNext(m))
            any = m->mle_Type > 0 && m->mle_Type != MT_START && m->mle_Type != MT_END;
    EnableDocStrict(ui, any);
}

// --- Scrolling and zooming the current view ---

bool CurrentSpan(ProjektInfo* p, TrackViewState** view, int32_t* start, int32_t* end) {
    TrackViewState* tvs = Arrangement(p) ? GetCurrentTrackView(p) : nullptr;
    if (!tvs)
        return false;
    *view = tvs;
    *start = tvs->tvs_Start;
    *end = tvs->tvs_End;
    return true;
}

// A page step scrolls the view by its length, the cursor keeping its place in it, or brings a
// cursor the view does not show into it: with the view at the arrangement's end (its start going
// back) and the cursor shown, there is nowhere to step. The storyboard steps clip by clip.
void UpdatePageStep(ProjektInfo* p, CCmdUI* ui, UINT id) {
    TrackViewState* tvs = nullptr;
    int32_t start = 0, end = 0;
    if (!CurrentSpan(p, &tvs, &start, &end) || p->pi_Size <= 0) {
        ui->Enable(FALSE);
        return;
    }
    const bool forward = id == 34649 || id == 34651;
    const bool room = forward ? end < p->pi_Size : start > 0;
    ui->Enable(room || !IsCursorInView(p) || views::IsStoryboardDrawMode(p));
}

// The span that showing from .. to gives the view: at least one sample, and within the
// arrangement, where the model keeps every view.
std::pair<int64_t, int64_t> SpanToShow(const ProjektInfo* p, int64_t from, int64_t to) {
    from = std::max<int64_t>(0, from);
    to = std::min<int64_t>(std::max<int64_t>(from + 1, to), INT32_MAX);
    const int64_t size = std::max<int64_t>(p->pi_Size, 0);
    return {std::clamp<int64_t>(from, 0, size), std::clamp<int64_t>(to, 0, size)};
}

// The current object's zoom: nine times its length about its middle.
std::pair<int64_t, int64_t> ObjectZoom(const PlayListEntry* o) {
    const int64_t length = static_cast<int64_t>(o->ple_EndZeit) - o->ple_StartZeit;
    const int64_t span = length * 9;
    const int64_t middle = (static_cast<int64_t>(o->ple_StartZeit) + o->ple_EndZeit) / 2;
    return {middle - span / 2, middle + span / 2};
}

// Shows from .. to in the current view (at least one sample); false when nothing is shown.
bool ShowSpan(ProjektInfo* p, int64_t from, int64_t to) {
    if (!p)
        return false;
    from = std::max<int64_t>(0, from);
    to = std::max<int64_t>(from + 1, to);
    const int32_t view = std::clamp<int32_t>(p->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
    const bool shown = SetViewSpan(p, view, static_cast<int32_t>(from),
                                   static_cast<int32_t>(std::min<int64_t>(to, INT32_MAX)),
                                   p->pi_ViewFirstTrack[view], p->pi_ViewLastTrack[view], 0);
    if (shown)
        RedrawArrangement(p, 0);
    return shown;
}

void ScrollView(ProjektInfo* p, UINT id) {
    TrackViewState* tvs = nullptr;
    int32_t start = 0, end = 0;
    if (!CurrentSpan(p, &tvs, &start, &end))
        return;
    switch (id) {
    case 32959:
        ScrollViewTo(p, tvs, 0, 1);
        break;
    case 32969:
        ScrollViewTo(p, tvs, static_cast<int64_t>(p->pi_Size) - (end - start), 1);
        break;
    case 32960:
        ScrollViewPage(p, -100.0);
        break;
    case 32961:
        ScrollViewPage(p, -50.0);
        break;
    case 32967:
        ScrollViewPage(p, 50.0);
        break;
    case 32968:
        ScrollViewPage(p, 100.0);
        break;
    default:
        break;
    }
}

void ZoomCommand(ProjektInfo* p, UINT id) {
    TrackViewState* tvs = nullptr;
    int32_t start = 0, end = 0;
    if (!CurrentSpan(p, &tvs, &start, &end))
        return;
    switch (id) {
    case 32962:
        ShowSpan(p, start,
                 std::min<int64_t>(static_cast<int64_t>(start) + std::max(1, tvs->tvs_Width), p->pi_Size));
        break;
    case 32963:
        ZoomInView(p, 1);
        break;
    case 32965:
        ZoomOutView(p, 1);
        break;
    case 32964:
    case 33255:
        if (p->RangeInfo.ri_Left == p->RangeInfo.ri_Right)
            ScrollTrackView(p, tvs, p->RangeInfo.ri_Left, 0, 0, 1);
        else
            ShowSpan(p, p->RangeInfo.ri_Left, p->RangeInfo.ri_Right);
        break;
    case 32966:
        ShowWholeArrangement(p, 1);
        break;
    case 33383:
        ShowSpan(p, 0, GetEndOfLastObject(p, 1));
        break;
    case 33385:
        if (PlayListEntry* o = GetCurrentObject(p)) {
            const auto [from, to] = ObjectZoom(o);
            ShowSpan(p, from, to);
        }
        break;
    default:
        break;
    }
}

// One display unit (a text cell of the ruler) spans the number of frames.
void ZoomToFrames(ProjektInfo* p, UINT id) {
    TrackViewState* tvs = nullptr;
    int32_t start = 0, end = 0;
    if (!CurrentSpan(p, &tvs, &start, &end) || p->pi_FrameRate <= 0.0)
        return;
    double frames = 1.0;
    switch (id) {
    case 33366:
        frames = 5.0;
        break;
    case 33367:
        frames = p->pi_FrameRate;
        break;
    case 33251:
        frames = p->pi_FrameRate * 10.0;
        break;
    case 33252:
        frames = p->pi_FrameRate * 60.0;
        break;
    case 33253:
        frames = p->pi_FrameRate * 600.0;
        break;
    default:
        break;
    }
    const double unitMs = 1000.0 / p->pi_FrameRate * frames;
    const double spanMs = unitMs * std::max(1, tvs->tvs_Width) / ZOOM_TEXT_CELL_PIXELS;
    const int64_t span =
        std::max<int64_t>(1, std::llround(spanMs / 1000.0 * (p->pi_Periods > 0 ? p->pi_Periods : 48000)));
    const int32_t cursor = p->RangeInfo.ri_Left;
    const int64_t middle =
        cursor >= start && cursor <= end ? cursor : (static_cast<int64_t>(start) + end) / 2;
    ShowSpan(p, middle - span / 2, middle - span / 2 + span);
}

// Showing the range does nothing while the view shows just the range, nor, the range being empty,
// scrolling to its start while the view shows it.
void UpdateZoomRange(ProjektInfo* p, CCmdUI* ui, UINT) {
    TrackViewState* tvs = nullptr;
    int32_t start = 0, end = 0;
    if (!CurrentSpan(p, &tvs, &start, &end)) {
        ui->Enable(FALSE);
        return;
    }
    const int32_t left = p->RangeInfo.ri_Left, right = p->RangeInfo.ri_Right;
    ui->Enable(left == right ? left < start || left > end
                             : SpanToShow(p, left, right) != std::pair<int64_t, int64_t>(start, end));
}

// Zooming onto the current object needs one, and a view that does not show its zoom already.
void UpdateZoomObject(ProjektInfo* p, CCmdUI* ui, UINT) {
    TrackViewState* tvs = nullptr;
    int32_t start = 0, end = 0;
    const PlayListEntry* o = CurrentSpan(p, &tvs, &start, &end) ? GetCurrentObject(p) : nullptr;
    ui->Enable(o && [&] {
        const auto [from, to] = ObjectZoom(o);
        return SpanToShow(p, from, to) != std::pair<int64_t, int64_t>(start, end);
    }());
}

// Zooming out while the view shows the whole arrangement, or showing the whole movie while the
// view shows just that, does nothing: the item is greyed.
void UpdateZoomOut(ProjektInfo* p, CCmdUI* ui, UINT) {
    TrackViewState* tvs = nullptr;
    int32_t start = 0, end = 0;
    ui->Enable(CurrentSpan(p, &tvs, &start, &end) && static_cast<int64_t>(end) - start < p->pi_Size);
}

void UpdateZoomWholeMovie(ProjektInfo* p, CCmdUI* ui, UINT) {
    TrackViewState* tvs = nullptr;
    int32_t start = 0, end = 0;
    ui->Enable(CurrentSpan(p, &tvs, &start, &end) &&
               (start != 0 || end != std::max<int64_t>(1, GetEndOfLastObject(p, 1))));
}

void UpdateFiveFrames(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(p && p->pi_FrameRate > 10.0);
}

void DrawModeZoom(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    const DocumentNeighbours& n = GetDocumentNeighbours();
    const int32_t direction = id == 34596 ? 1 : -1;
    if (n.drawModeZoom && n.drawModeZoom(p, direction))
        return;
    if (direction > 0)
        ZoomInView(p, 1);
    else
        ZoomOutView(p, 1);
}

// Vertical zoom: an arrangement's tracks grow taller or lower; a wave project's value span of
// every track's current view narrows (or widens) by a quarter on each side.
void VerticalZoom(ProjektInfo* p, UINT id) {
    if (!p)
        return;
    if (p->pi_Type != PI_TYPE_WAVE) {
        // An arrangement's tracks grow taller as fewer of them are shown.
        if (id == 34598)
            views::ShowFewerTracks(p);
        else
            views::ShowMoreTracks(p);
        return;
    }
    const int32_t view = std::clamp<int32_t>(p->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t)) {
        TrackViewState& tvs = t->si_TrackViews[view];
        const int64_t span = static_cast<int64_t>(tvs.tvs_ValueTop) - tvs.tvs_ValueBottom;
        const int64_t quarter = span / 4;
        if (id == 34598 && span > 8) {
            tvs.tvs_ValueTop = static_cast<int32_t>(tvs.tvs_ValueTop - quarter);
            tvs.tvs_ValueBottom = static_cast<int32_t>(tvs.tvs_ValueBottom + quarter);
        } else if (id == 34599) {
            tvs.tvs_ValueTop = static_cast<int32_t>(std::min<int64_t>(0x7FFF, tvs.tvs_ValueTop + span / 2));
            tvs.tvs_ValueBottom =
                static_cast<int32_t>(std::max<int64_t>(-0x8000, tvs.tvs_ValueBottom - span / 2));
        }
        tvs.tvs_Flags |= TVS_SPAN_CHANGED;
    }
    RedrawArrangement(p, 0);
}

void UpdateVerticalZoom(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(p != nullptr);
}

void ScrollTracks(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    if (id == 34732)
        ScrollTracksUp(p, 1, 1);
    else
        ScrollTracksDown(p, 1, 1);
}

// --- Grid, tempo and time format ---

void AfterGridChange(ProjektInfo* p, int32_t index, UINT id) {
    p->pi_GridStep = GridStepOfType(p, index);
    RedrawArrangement(p, 0);
    FocusView(p);
    SetGridName(index);
    RefreshGridName(p);
    GlobalLogPrintfOwnLevel("NELK4DOC: grid %d chosen by command %u\n", index, id);
    BroadcastPlayPosition(p, p->RangeInfo.ri_Left, 0);
}

void SetRaster(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    if (id == 33107) {
        p->pi_RasterOn = p->pi_RasterOn ? 0 : 1;
        if (p->pi_BPMRaster)
            RedrawArrangement(p, 0);
        return;
    }
    p->pi_RasterOn = id == 33106 ? 1 : 0;
}

void UpdateRasterOff(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->SetCheck(p && p->pi_RasterOn == 0 ? 1 : 0);
}

void UpdateRasterOn(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->SetCheck(p && p->pi_RasterOn != 0 ? 1 : 0);
}

struct GridChoice {
    UINT id;
    int32_t division;   // 0: unchanged
    int32_t kind;       // pi_RasterKind, 0: unchanged
    int32_t unit;       // pi_RasterUnit, 0: unchanged
    int32_t timeFormat; // 0: unchanged
};
// The bar divisions follow the division (unit 6); the frame grid and the object edges do not.
constexpr GridChoice kGridChoices[] = {
    {35157, 1, 2, 6, 6},  {35158, 2, 2, 6, 6},  {35159, 4, 2, 6, 6},  {35160, 6, 2, 6, 6},
    {35161, 8, 2, 6, 6},  {35162, 12, 2, 6, 6}, {35163, 16, 2, 6, 6}, {35164, 0, 2, 3, 13},
    {35165, 0, 1, 3, 13}, {35167, 32, 2, 6, 6}, {35168, 64, 2, 6, 6}, {35169, 0, 1, 3, 13},
    {35170, 0, 1, 3, 13}, {35171, 0, 1, 3, 13}, {35172, 0, 1, 3, 13},
};

void ApplyGridChoice(ProjektInfo* p, const GridChoice& c) {
    if (c.division)
        p->pi_RasterDivision = c.division;
    if (c.kind)
        p->pi_RasterKind = c.kind;
    if (c.unit)
        p->pi_RasterUnit = c.unit;
    if (c.timeFormat)
        SetVipTimeFormat(p, c.timeFormat);
    p->pi_BPMRaster = 1;
    p->pi_RasterOn = 1;
}

void ChooseGrid(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    int32_t index = static_cast<int32_t>(id - 35157);
    if (id == 35166) {
        p->pi_RasterOn = p->pi_RasterOn ? 0 : 1;
        if (!p->pi_RasterOn)
            return;
        index = GetRasterNameIndex(p);
    } else {
        if (const GridChoice* c = FindDocRow(kGridChoices, id))
            ApplyGridChoice(p, *c);
    }
    AfterGridChange(p, index, id);
}

void UpdateGridChoice(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->SetCheck(p && static_cast<int32_t>(id - 35157) == GetRasterNameIndex(p) ? 1 : 0);
}

// The grid types 0..8 of the steps on the transport's arrangement (the document's while the
// transport has none), then the ninth step that only switches the grid.
void StepGridType(ProjektInfo* document, UINT id) {
    ProjektInfo* p = GetCurrentVIP() ? GetCurrentVIP() : document;
    if (!Arrangement(p))
        return;
    const int32_t index = GetRasterNameIndex(p);
    const int32_t next = id == 33185 ? index + 1 : index - 1;
    if ((id == 33185 && index > 7) || (id == 33186 && index <= 0))
        return;
    if (next <= 6) {
        ApplyGridChoice(p, kGridChoices[next]);
    } else if (next == GRID_TYPE_FRAMES) {
        ApplyGridChoice(p, GridChoice{0, 0, 2, 3, 3});
    } else {
        ApplyGridChoice(p, GridChoice{0, 0, 1, 3, 3});
        p->pi_RasterOn = 0;
    }
    AfterGridChange(p, next, id);
}

void StepTempo(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    const bool up = id == 33183;
    if (up ? !(p->pi_BPM < 200.0) : !(p->pi_BPM > 60.0))
        return;
    p->pi_BPM += up ? 10.0 : -10.0;
    p->pi_BPMRaster = 1;
    p->pi_RasterOn = 1;
    p->pi_GridStep = GetGridUnitLength(p);
    RedrawArrangement(p, 0);
    RefreshGridName(p);
    FocusView(p);
    SetMasterTempoAndPitch(p, 1.0, 0.0, 5);
}

struct TimeFormatChoice {
    UINT id;
    int32_t format;
    int32_t checkedFormat;
    double frameRate; // 0: any
};
constexpr TimeFormatChoice kTimeFormats[] = {
    {33041, 1, 1, 0.0},   {33042, 2, 2, 0.0},   {33046, 6, 6, 0.0},   {33595, 20, -1, 0.0},
    {33043, 12, 3, 24.0}, {33044, 13, 3, 25.0}, {33045, 16, 3, 30.0},
};

void SetTimeFormat(ProjektInfo* p, UINT id) {
    if (const TimeFormatChoice* c = FindDocRow(kTimeFormats, id); c && Arrangement(p))
        SetVipTimeFormat(p, c->format);
}

void UpdateTimeFormat(ProjektInfo* p, CCmdUI* ui, UINT id) {
    const TimeFormatChoice* c = FindDocRow(kTimeFormats, id);
    const bool checked = c && p && p->pi_TimeFormat == c->checkedFormat &&
                         (c->frameRate == 0.0 || p->pi_FrameRate == c->frameRate);
    ui->SetCheck(checked ? 1 : 0);
}

// --- Transport and playback ---

bool g_resumeAfterWind = false; // GUI thread only

void Play(ProjektInfo* p, UINT) {
    TransportPlay(p);
}

void Stop(ProjektInfo* p, UINT) {
    TransportStop(p);
}

void Record(ProjektInfo* p, UINT) {
    TransportRecord(p);
}

void Wind(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    HWND view = ViewWindow(p);
    if (view) {
        ::KillTimer(view, IDT_RESUME_PLAYBACK);
        if (IsPlaying(p, 0)) {
            StopPlaybackAndSetMarker(p, 1);
            g_resumeAfterWind = true;
        }
    }
    if (id == 52371)
        TransportFastForward(p);
    else
        TransportFastRewind(p);
    if (view)
        ::SetTimer(view, IDT_RESUME_PLAYBACK, RESUME_DELAY_MS, nullptr);
}

void TogglePlay(ProjektInfo* p, UINT) {
    if (Arrangement(p))
        TogglePlayback(p, 1);
}

void StopKeepingMarker(ProjektInfo* p, UINT) {
    if (Arrangement(p) && IsPlaying(p, 0))
        StopPlaybackAndSetMarker(p, 0);
}

void LoopToggle(ProjektInfo* p, UINT) {
    if (Arrangement(p))
        ToggleLoopPlayback(p);
}

#define PLAY_MODE_FLAG_10 0x10u
void TogglePlayModeFlag(ProjektInfo* p, UINT) {
    if (Arrangement(p))
        SetPlayModeWord(p, GetPlayModeWord(p) ^ PLAY_MODE_FLAG_10);
}

void RestartOrExplorer(ProjektInfo* p, UINT id) {
    const PreviewState s = GetPreviewState();
    const bool restart =
        s == PREVIEW_STATE_NONE || s == PREVIEW_STATE_ARRANGER_PLAYBACK ||
        s == PREVIEW_STATE_PREVIEW_MONITOR_RUNNING || s == PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING ||
        s == PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING || s == PREVIEW_STATE_SMARTPREVIEW_RUNNING;
    if (restart && Arrangement(p)) {
        UpdatePlaybackRange(p, p->RangeInfo.ri_Left, 0);
        return;
    }
    const DocumentNeighbours& n = GetDocumentNeighbours();
    if (n.explorerSelectPage)
        n.explorerSelectPage(15);
    else
        NoteAbsentNeighbour("media explorer", id);
}

void Variant(ProjektInfo* p, UINT id) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    if (!Arrangement(p))
        return;
    if (!n.stepObjectVariant) {
        NoteAbsentNeighbour("object variants", id);
        return;
    }
    n.stepObjectVariant(p, id == 35184 ? 1 : -1);
}

void UpdateVariant(ProjektInfo* p, CCmdUI* ui, UINT) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    ui->Enable(n.stepObjectVariant && n.hasObjectVariants && Arrangement(p) && n.hasObjectVariants(p));
}

void LoadPreset(ProjektInfo* p, UINT id) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    if (!Arrangement(p))
        return;
    if (!n.loadObjectPreset) {
        NoteAbsentNeighbour("stored effect presets", id);
        return;
    }
    n.loadObjectPreset(p, static_cast<int32_t>(id - 52590));
}

void UpdatePreset(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(Arrangement(p) && GetDocumentNeighbours().loadObjectPreset != nullptr);
}

// The transport group: during a smart preview only record is enabled and the others keep their
// state; otherwise enabled, play checked while the arranger plays.
void UpdateTransport(ProjektInfo*, CCmdUI* ui, UINT id) {
    const PreviewState s = GetPreviewState();
    if (s & PREVIEW_SMART_CLASS_BIT) {
        if (id == 52375)
            ui->Enable(TRUE);
        return;
    }
    // "Lire autour de l'image" and "Tout lire" have no play mode of their own in the program: they
    // are greyed rather than doing nothing.
    ui->Enable(id != 52376 && id != 52377);
    if (id == 52373)
        ui->SetCheck(s == PREVIEW_STATECLASS_ARRANGER_PLAYBACK || s == PREVIEW_STATE_ARRANGER_PLAYBACK ? 1
                                                                                                       : 0);
}

constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
constexpr BYTE kPlain = FVIRTKEY;
constexpr BYTE kShift = FVIRTKEY | FSHIFT;

const DocCommandEntry kEntries[] = {
    // The transport group's update comes first: it answers for 52370..52400.
    {52370, 52400, nullptr, &UpdateTransport, 0, 0, 0},
    {33394, 0, nullptr, &UpdateTransport, 0, 0, 0},
    {1012, 0, nullptr, &UpdateTransport, 0, 0, 0},
    // Range and marker commands.
    {32970, 32976, &MoveRange, nullptr, 0, 0, 0},
    {33111, 0, &AddRangeMarkersCommand, &UpdateRangeNotEmpty, 0, 0, 0},
    {33112, 33113, &MoveRange, nullptr, 0, 0, 0},
    {33090, 33091, &MoveRange, nullptr, 0, 0, 0},
    {33092, 33101, &SetMarkerAtPlayPosition, nullptr, 0, 0, 0},
    {33010, 0, &NewNamedMarker, nullptr, 0, 0, 0},
    {33011, 33020, &SetMarkerAtStart, &UpdateDrawModeCommand, 0, 0, 0},
    {33021, 33030, &GoToMarker, &UpdateDrawModeCommand, 0, 0, 0},
    {32990, 33000, &NamedRange, nullptr, 0, 0, 0},
    {52370, 0, &ToStart, nullptr, kPlain, VK_HOME, 52370},
    {52400, 0, &EndToLastObject, nullptr, 0, 0, 0},
    {33257, 0, &EndToLastObject, &UpdateEndToLastObject, kPlain, VK_END, 33257},
    {33372, 33373, &ShowRangeEdge, nullptr, 0, 0, 0},
    {33374, 0, &TraceOnly, nullptr, 0, 0, 0},
    {33375, 0, &StepStart, nullptr, 0, 0, 0},
    {33379, 0, &StepStart, nullptr, 0, 0, 0},
    {33382, 0, &StepStart, nullptr, 0, 0, 0},
    {36847, 0, &FreeSpan, &UpdateFreeSpan, kShift, '5', 36847},
    {36848, 0, &FreeSpan, &UpdateFreeSpan, kShift, '4', 36848},
    // Cursor steps; the marker updates of 33076, 33077, 34659 and 34660 precede the draw-mode
    // entry of 34653..34660.
    {34649, 0, &StepCursorCommand, &UpdatePageStep, kPlain, VK_NEXT, 34649},
    {34650, 0, &StepCursorCommand, &UpdatePageStep, kPlain, VK_PRIOR, 34650},
    {34651, 0, &StepCursorCommand, &UpdatePageStep, kCtrl, VK_NEXT, 34651},
    {34652, 0, &StepCursorCommand, &UpdatePageStep, kCtrl, VK_PRIOR, 34652},
    {33074, 33075, &StepCursorCommand, nullptr, 0, 0, 0},
    {33076, 33077, &StepCursorCommand, &UpdateHasMarkers, 0, 0, 0},
    {34659, 34660, &StepCursorCommand, &UpdateHasMarkers, 0, 0, 0},
    {34655, 34658, &StepCursorCommand, nullptr, 0, 0, 0},
    {34653, 34654, &DocNoAction, nullptr, 0, 0, 0},
    {34653, 34660, nullptr, &UpdateDrawModeCommand, 0, 0, 0},
    {33512, 33515, nullptr, &UpdateDrawModeCommand, 0, 0, 0},
    // Scrolling and zooming.
    {32959, 32961, &ScrollView, nullptr, 0, 0, 0},
    {32967, 32969, &ScrollView, nullptr, 0, 0, 0},
    {32962, 32966, &ZoomCommand, nullptr, 0, 0, 0},
    {33255, 0, &ZoomCommand, &UpdateZoomRange, kCtrl, '1', 33255},
    {33383, 0, &ZoomCommand, &UpdateZoomWholeMovie, kCtrl, '2', 33383},
    {33385, 0, &ZoomCommand, &UpdateZoomObject, kCtrl, '3', 33385},
    {33384, 0, &ZoomToFrames, nullptr, 0, 0, 0},
    {33366, 0, &ZoomToFrames, &UpdateFiveFrames, 0, 0, 0},
    {33367, 0, &ZoomToFrames, nullptr, 0, 0, 0},
    {33251, 33253, &ZoomToFrames, nullptr, 0, 0, 0},
    {34596, 0, &DrawModeZoom, nullptr, kCtrl, VK_UP, 34596},
    {34597, 0, &DrawModeZoom, &UpdateZoomOut, kCtrl, VK_DOWN, 34597},
    {34598, 34599, &VerticalZoom, &UpdateVerticalZoom, 0, 0, 0},
    {34732, 34733, &ScrollTracks, nullptr, 0, 0, 0},
    // Grid, tempo and time format.
    {33061, 0, &SetRaster, &UpdateRasterOff, 0, 0, 0},
    {33181, 0, &SetRaster, nullptr, 0, 0, 0},
    {33062, 0, nullptr, &UpdateRasterOn, 0, 0, 0},
    {33106, 33107, &SetRaster, &UpdateRasterOn, 0, 0, 0},
    {35157, 35172, &ChooseGrid, &UpdateGridChoice, 0, 0, 0},
    {33185, 33186, &StepGridType, nullptr, 0, 0, 0},
    {33183, 33184, &StepTempo, nullptr, 0, 0, 0},
    {33041, 33046, &SetTimeFormat, &UpdateTimeFormat, 0, 0, 0},
    {33595, 0, &SetTimeFormat, nullptr, 0, 0, 0},
    // Transport and playback.
    {52373, 0, &Play, nullptr, 0, 0, 52373},
    {52374, 0, &Stop, nullptr, 0, 0, 52374},
    {52375, 0, &Record, nullptr, 0, 0, 52375},
    {52371, 52372, &Wind, nullptr, 0, 0, 0},
    {33085, 0, &TogglePlay, nullptr, 0, 0, 0},
    {33369, 0, &StopKeepingMarker, nullptr, kPlain, VK_DECIMAL, 0},
    {35146, 0, &LoopToggle, nullptr, 0, 0, 0},
    {33089, 0, &TogglePlayModeFlag, nullptr, 0, 0, 0},
    {33102, 0, &RestartOrExplorer, nullptr, 0, 0, 0},
    {35184, 35185, &Variant, &UpdateVariant, 0, 0, 0},
    // Stored effect presets only.
    {52590, 52597, &LoadPreset, &UpdatePreset, 0, 0, 0},
};

} // namespace

const DocCommandFamily& MarkerCommandFamily() {
    static const DocCommandFamily family{"markers, view and transport", kEntries, std::size(kEntries)};
    return family;
}

bool TakeResumeAfterWind() {
    const bool resume = g_resumeAfterWind;
    g_resumeAfterWind = false;
    return resume;
}
