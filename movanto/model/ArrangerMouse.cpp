// Clicks, lasso, scrub and the finish of a gesture in the arranger's rows.
#include "model/ArrangerMouse.h"

#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangementLength.h"
#include "model/ArrangerRows.h"
#include "model/CurveEditing.h"
#include "model/EffectParams.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectDrag.h"
#include "model/ObjectDragMouse.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectRubberMouseHandler.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/StoryboardMouse.h"
#include "model/TimeStretch.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using modelwalk::IsKind;
using modelwalk::IsSelected;
using modelwalk::IsTransition;

namespace {

// The arranger's mouse state: GUI thread only.
int32_t ScrubPlayRequests = 0;
ArrangerEditorRequest EditorRequest{AE_NONE, nullptr, 0};

void AskEditor(TArrangerEditor editor, PlayListEntry* o) {
    EditorRequest.er_Editor = editor;
    EditorRequest.er_Object = o;
    ++EditorRequest.er_Count;
}

// Objects narrower than this many pixels have no regions.
constexpr int32_t kMinRegionWidth = 12;
// A gesture on a row but off every object still needs a lasso of some width.
constexpr int32_t kLassoActive = 2;
// A click this close to one of the first grid lines drags the view.
constexpr int32_t kGridLinesExamined = 30;
constexpr int32_t kGridLineReach = 5;
// An intro transition asked for in front of the clip, and an end transition behind it.
constexpr uint32_t kEditIntro = 0x80000000u;
constexpr uint32_t kJoinEndTransition = 0x2000u;

ArrangerGesture Fresh() {
    ArrangerGesture g{};
    g.ag_ClickedTrackIndex = -1;
    g.ag_GridMarkerX = -1;
    g.ag_GridView = -1;
    g.ag_LassoStartTrack = g.ag_LassoEndTrack = -1;
    return g;
}

// The program-wide gesture: none yet (no row clicked, no grid-marker drag).
// GUI thread only.
ArrangerGesture Gesture = Fresh();

// A drag snaps on every mouse move: a snapping session serves it from the press to the release,
// told of each step's changes by the drag.
// GUI thread only.
std::unique_ptr<CSnapSession> DragSnapping;

// The gesture's state goes, and with it the storyboard handler's reference.
void ResetGesture() {
    DragSnapping.reset();
    IStoryboardMouseHandler* handler = Gesture.ag_Storyboard;
    Gesture = Fresh();
    if (handler)
        handler->Release();
}

// The views' hooks, set and called on the GUI thread: GUI thread only.
ArrangerNeighbourHooks NeighbourHooks{};

bool EffectPagesHoldEdit() {
    return NeighbourHooks.effectPagesHoldEdit && NeighbourHooks.effectPagesHoldEdit();
}

// A new storyboard handler is offered the press; it stays only when it takes it.
bool OfferStoryboardHandler(ProjektInfo* a, PlayListEntry* o, uint32_t keyFlags, int32_t x, int32_t y) {
    IStoryboardMouseHandler* handler = StartStoryboardMouseHandler(a);
    if (!handler)
        return false;
    HWND window = GetArrangerViewLayout(a)->avl_Window;
    if (!handler->OnLButtonDown(a, o, window, keyFlags, x, y)) {
        handler->Release();
        return false;
    }
    if (Gesture.ag_Storyboard)
        Gesture.ag_Storyboard->Release();
    Gesture.ag_Storyboard = handler;
    Gesture.ag_StoryboardObject = o;
    Gesture.ag_Arrangement = Gesture.ag_Current = Gesture.ag_Origin = a;
    return true;
}

// The START marker goes to the clip's picture start, as the storyboard's buttons want.
void MoveStartToPictureStart(ProjektInfo* a, PlayListEntry* o) {
    const int32_t at = GetPLEStartPosition(o);
    if (MarkerListEntry* start = at >= 0 ? FindCursorEntry(a, MT_START, nullptr) : nullptr)
        MoveCursorEntry(a, start, at, -1, 0, nullptr);
}

// The effect direction of an effect object or a picture placed like a transition: mode 1 sets
// it, mode 2 clears it.
void ToggleEffectDirection(PlayListEntry* o, int32_t mode) {
    if (mode == 1)
        o->ple_Flags |= PLE_EFFECT_REVERSED;
    else
        o->ple_Flags &= ~PLE_EFFECT_REVERSED;
}

// An audio object's tempo from its source to this arrangement (the source's beat information
// against the arrangement's tempo); 0 when the source tells no tempo.
double SourceTempoFactor(const ProjektInfo* a, const PlayListEntry* o) {
    const double source = o->ple_PI ? GetBeatInfoValue(o->ple_PI, 0) : -1.0;
    if (!(source > 0.0) || !(a->pi_BPM > 0.0))
        return 0.0;
    return a->pi_BPM / source;
}

bool IsStretched(const ProjektInfo* a, const PlayListEntry* o) {
    return !FactorIsOne(GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a));
}

bool IsPlacedLikeTransition(const PlayListEntry* o) {
    return IsTransition(o) && IsKind(o, SI_PICTURE);
}

constexpr uint32_t kEffectSwitched = 0x2000u;
constexpr UINT kNoOriginalSoundMessage = 3336;
constexpr UINT kNoAudioObjectMessage = 5133;
constexpr int32_t kMoveObjectCursor = 1022;

bool InStoryboardMode(const ProjektInfo* a) {
    return (GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_STORYBOARD) != 0;
}

void Notify(ProjektInfo* a, PlayListEntry* o, TProgramEvent event) {
    NotifyObjectListeners(a, o, event);
}

void DeselectAll(ProjektInfo* a) {
    DeselectObjectsInRange(a, nullptr, 0, 0x7FFFFFFF);
}

template <class F> void EachObject(ProjektInfo* a, F f) {
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            f(t, index, o);
}

// The row of a track in the arrangement's current view (the first view with a width).
TrackViewState* CurrentRow(SampleInfo* t) {
    if (!t)
        return nullptr;
    for (TrackViewState& v : t->si_TrackViews)
        if (v.tvs_IsCurrent && v.tvs_Width > 0)
            return &v;
    for (TrackViewState& v : t->si_TrackViews)
        if (v.tvs_Width > 0)
            return &v;
    return nullptr;
}

bool InRegion(const ObjectHitRegions& r, TObjectRegion region, int32_t x, int32_t y) {
    return HasRegion(r, region) && PtInRectInclusive(r.ohr_Rects[region], x, y);
}

// The two transition buttons of a clip: the end menu behind the last clip, the transitions
// between clips, or the intro in front of the first.
UINT TransitionButtonMenu(ProjektInfo* a, SampleInfo* track, PlayListEntry* o, bool firstButton) {
    const bool storyboard = InStoryboardMode(a);
    ClearSelectionKeepLast(a, nullptr);
    o->ple_EditFlags &= ~kEditIntro;
    if (!GetNextClipObject(o) && firstButton == storyboard) {
        if (storyboard)
            o->ple_JoinFlags &= ~kJoinEndTransition;
        else
            o->ple_JoinFlags |= kJoinEndTransition;
        return IDR_MENU_TRANSITIONS_END;
    }
    if (GetPrevClipObject(o) || storyboard)
        return storyboard || track->si_TrackIndex == 0 ? IDR_MENU_TRANSITIONS : IDR_MENU_TRANSITIONS_ARR;
    o->ple_EditFlags |= kEditIntro;
    return IDR_MENU_TRANSITIONS_INTRO;
}

// What the region under the point means: a drag mode, a menu (its id; 0 none), or one of the
// storyboard's decisions. A menu from a transition button keeps the object's group out of the
// selection.
enum class Decision { None, Menu, Title, Audio, Length, PictureEditor, Storyboard };
struct RegionDecision {
    Decision kind = Decision::None;
    UINT menu = 0;
    bool transitionButton = false;
    bool objectMenuButton = false;
    bool frameShown = false; // the effect switch showed the frame at the cursor
};

// The intro button stands one automatic-scroll step left of the first transition button.
bool InIntroButton(const ObjectHitRegions& r, int32_t x, int32_t y) {
    if (!HasRegion(r, OR_SB_TRANSITION_LEFT))
        return false;
    RECT intro = r.ohr_Rects[OR_SB_TRANSITION_LEFT];
    OffsetRect(&intro, -GetAutoScrollStep(1), 0);
    return PtInRectInclusive(intro, x, y);
}

RegionDecision DecideRegion(const ObjectHitRegions& r, ProjektInfo* a, SampleInfo* track, TrackViewState* row,
                            PlayListEntry* o, uint32_t keyFlags, int32_t x, int32_t y) {
    RegionDecision d;
    int32_t* modes = GetMoveState();
    const bool effect = IsKind(o, SI_EFFECTLIB);
    const bool picture = IsKind(o, SI_PICTURE);
    const bool storyboard = InStoryboardMode(a);
    auto in = [&](TObjectRegion region) { return InRegion(r, region, x, y); };
    if (in(OR_SB_TRANSITION_LEFT) || in(OR_SB_TRANSITION_RIGHT)) {
        d.transitionButton = true;
        d.kind = Decision::Menu;
        d.menu = TransitionButtonMenu(a, track, o, in(OR_SB_TRANSITION_LEFT));
    } else if (storyboard && !GetPrevClipObject(o) && InIntroButton(r, x, y)) {
        o->ple_EditFlags |= kEditIntro;
        d.kind = Decision::Menu;
        d.menu = IDR_MENU_TRANSITIONS_INTRO;
    } else if (picture && in(OR_SB_PICTURE_EDIT)) {
        d.kind = Decision::PictureEditor;
    } else if (!picture && in(OR_SB_MENU)) {
        if (storyboard)
            MoveStartToPictureStart(a, o);
        d.kind = Decision::Audio;
    } else if (picture && in(OR_SB_CURSOR)) { // the storyboard's length button
        if (storyboard) {
            MoveStartToPictureStart(a, o);
            for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
                InvalidateTrackViews(t, -1);
        }
        d.kind = Decision::Length;
    } else if (in(OR_SB_TITLE)) {
        if (storyboard)
            MoveStartToPictureStart(a, o);
        d.kind = Decision::Title;
    } else if (in(OR_EFFECT_SWITCH) && (effect || IsPlacedLikeTransition(o))) {
        o->ple_Flags |= kEffectSwitched;
        ToggleEffectDirection(o, (o->ple_Flags & PLE_EFFECT_REVERSED) ? 2 : 1);
        o->ple_Flags |= PLE_CHANGED;
        ++track->si_ChangeWords[0];
        RedrawChangedTracks(a);
        const int32_t cursor = a->RangeInfo.ri_Left;
        if (cursor >= o->ple_StartZeit && cursor < o->ple_EndZeit) {
            DrawRealTimeBMPandAvi(a, cursor, 0);
            d.frameShown = true;
        }
    } else if (!effect && in(OR_FADE_IN)) {
        modes[DRAG_MODE_FADE_IN] = 1;
    } else if (!effect && in(OR_FADE_OUT)) {
        modes[DRAG_MODE_FADE_OUT] = 1;
    } else if (!effect && in(OR_VOLUME)) {
        modes[DRAG_MODE_VOLUME] = 1;
    } else if (row && OfferStoryboardHandler(a, o, keyFlags, x, y)) {
        d.kind = Decision::Storyboard;
    } else if (in(OR_START_STRIP) || in(OR_START_SQUARE)) {
        modes[DRAG_MODE_START_TRIM] = 1;
    } else if (in(OR_END_STRIP) || in(OR_END_SQUARE)) {
        modes[DRAG_MODE_END_TRIM] = 1;
    } else if (in(OR_MENU_BUTTON)) {
        d.objectMenuButton = true;
    } else if (HCURSOR move = LoadCursorA(nullptr, MAKEINTRESOURCEA(kMoveObjectCursor))) {
        SetCursor(move);
    }
    return d;
}

// The audio decision of a storyboard: the picture's own sound gets the volume dialog; without
// one the user hears why.
void DecideAudio(ProjektInfo* a, PlayListEntry* o) {
    if (PlayListEntry* audio = GetAudioOfVideoObject(a, o)) {
        SetActiveObject(a, audio, false);
        AskEditor(AE_VOLUME_DIALOG, audio);
        return;
    }
    const MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr);
    const int32_t at = start ? start->mle_StartSample : a->RangeInfo.ri_Left;
    bool soundAtStart = false;
    EachObject(a, [&](SampleInfo*, int32_t, PlayListEntry* p) {
        soundAtStart |= IsKind(p, SI_AUDIO_MASK) && p->ple_StartZeit <= at && p->ple_EndZeit > at;
    });
    ShowMessageByID(soundAtStart ? kNoOriginalSoundMessage : kNoAudioObjectMessage, MB_OK);
}

constexpr UINT kTitleObjectMenu = 781;

// The object menus: effect settings, video and pictures, titles, and the sound menu for the
// others; an object without media gets the video menu.
UINT ObjectMenuId(const PlayListEntry* o) {
    if (!o || !o->ple_Sample)
        return IDR_POPUPMENU_AVI_DISC;
    if (IsKind(o, SI_EFFECTLIB))
        return IDR_MENU_SETTINGS;
    if (IsKind(o, SI_VIDEO | SI_PICTURE))
        return IDR_POPUPMENU_AVI_DISC;
    if (IsKind(o, SI_TITLE))
        return kTitleObjectMenu;
    return IDR_MENU_AUDIO_OBJECT;
}

int32_t ReferenceOfMode(PlayListEntry* o) {
    const int32_t* m = GetMoveState();
    if (m[DRAG_MODE_FADE_IN])
        return GetFadeInEnd(o);
    if (m[DRAG_MODE_FADE_OUT])
        return GetFadeOutStart(o);
    if (m[DRAG_MODE_END_TRIM] || m[DRAG_MODE_STRETCH_END])
        return o->ple_EndZeit;
    return o->ple_StartZeit;
}

// The marking of the chain goes through the drag's hook, so the drag code need not know rows.
bool MarkAndSelectChain(ProjektInfo* a, PlayListEntry* clicked, int32_t trackIndex) {
    MarkTouchingObjects(a, clicked, trackIndex);
    SelectMarkedGroup(a, clicked->ple_StartZeit);
    return true;
}

struct ChainHookRegistration {
    ChainHookRegistration() { SetDragChainHook(&MarkAndSelectChain); }
} RegisterChainHook; // set at start-up (static initialisation)

void StartLasso(ProjektInfo* a, TrackViewState* row, int32_t trackIndex, int32_t x, int32_t y) {
    ArrangerGesture& g = Gesture;
    g.ag_Lasso = kLassoActive;
    g.ag_Arrangement = g.ag_Current = a;
    g.ag_LassoStartPos = g.ag_LassoEndPos = ViewXToPosition(row, x);
    g.ag_LassoStartX = g.ag_LassoEndX = x;
    g.ag_LassoStartY = g.ag_LassoEndY = y;
    g.ag_LassoStartTrack = g.ag_LassoEndTrack = trackIndex;
    g.ag_LassoStartOffset = row ? y - row->tvs_Y : 0;
    g.ag_LassoDrawn = false;
    DrawLasso(a);
}

// The finish of a drag that moved objects: length, change count, empty objects, undo step.
// A clicked object removed with them comes back as null.
void FinishDrag(ProjektInfo* a, PlayListEntry** clicked) {
    MarkTracksWithSelection(a);
    int32_t largestEnd = 0;
    EachObject(a, [&](SampleInfo*, int32_t, PlayListEntry* o) {
        if (IsSelected(o))
            largestEnd = std::max(largestEnd, o->ple_EndZeit);
    });
    RestoreCrossfadeState(a);
    const bool grows = largestEnd > a->pi_Size;
    const int64_t sizeBefore = a->pi_Size;
    UpdateArrangementLength(a, grows ? 1 : 0, 1, 1);
    if (grows || a->pi_Size != sizeBefore)
        RedrawArrangement(a, 0);
    else
        RedrawChangedTracks(a);
    ClearTrackChangeCounters(a);
    IncProjektChangeCount(a);
    // Objects left with no media span are gone, unless they hold a place for media to come.
    std::vector<std::pair<SampleInfo*, PlayListEntry*>> empty;
    EachObject(a, [&](SampleInfo* t, int32_t, PlayListEntry* o) {
        if (o->ple_EndZeit <= o->ple_StartZeit && o->ple_EndSample <= o->ple_StartSample &&
            !o->ple_Placeholder)
            empty.emplace_back(t, o);
    });
    for (auto& [t, o] : empty) {
        if (clicked && *clicked == o)
            *clicked = nullptr;
        DeleteObjectFromTrack(t, o);
    }
    if (!empty.empty())
        RedrawDirtyTrackViews(a);
    PushUndoProjekt(a);
}

// A gesture whose arrangement was closed without the window telling us is forgotten without
// touching it. True when the gesture can go on.
bool GestureAlive() {
    ArrangerGesture& g = Gesture;
    for (ProjektInfo* p : {g.ag_Arrangement, g.ag_Current, g.ag_Origin, g.ag_ScrubArrangement,
                           g.ag_PreviewArrangement, g.ag_UndoRequest})
        if (p && !IsOpenArrangement(p)) {
            ResetGesture();
            ClearMoveState();
            return false;
        }
    return true;
}

// A press on a handle or the line of the edited curve of the object under the point: the curve
// mouse handler takes it (adding a point on the line) and the gesture drags that point. False
// when the handler does not take the press.
bool StartCurvePointDrag(ProjektInfo* a, SampleInfo* track, int32_t x, int32_t y) {
    IMouseHandler* handler = PressObjectRubberMouseHandler(a, x, y);
    if (!handler)
        return false;
    const RubberMouseState* state = GetRubberMouseState(handler);
    const bool taken = state && state->rms_Point;
    if (taken) {
        ArrangerGesture& g = Gesture;
        g.ag_CurveObject = state->rms_Object;
        g.ag_Curve = state->rms_Curve;
        g.ag_CurvePoint = state->rms_Point;
        g.ag_CurveView = state->rms_View;
        g.ag_CurveTrack = track;
        g.ag_CurveMoved = false;
        g.ag_Arrangement = g.ag_Current = g.ag_Origin = a;
    }
    handler->Release();
    return taken;
}

// An undo step the views asked for, recorded when the button up is through unless the drag's
// own step has recorded the same arrangement.
struct PendingGestureUndo {
    ProjektInfo* pgu_Arrangement;
    ~PendingGestureUndo() {
        if (pgu_Arrangement)
            PushUndoProjekt(pgu_Arrangement);
    }
};

// The undo steps a finished point drag and the views' other gestures leave; true when the
// gesture was one of them.
bool RecordGestureUndo() {
    ArrangerGesture& g = Gesture;
    const bool curve = g.ag_CurvePoint != nullptr;
    if (!curve && !g.ag_UndoRequest)
        return false;
    ProjektInfo* moved = curve && g.ag_CurveMoved ? g.ag_Arrangement : nullptr;
    if (moved) {
        IncProjektChangeCount(moved);
        PushUndoProjekt(moved);
    }
    if (g.ag_UndoRequest && g.ag_UndoRequest != moved)
        PushUndoProjekt(g.ag_UndoRequest);
    return true;
}

} // namespace

bool PtInRectInclusive(const RECT& r, int32_t x, int32_t y) {
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

ArrangerGesture& GetArrangerGesture() {
    return Gesture;
}

// --- Hit tests ---

int32_t FindTrackIndexAtPoint(ProjektInfo* a, int32_t x, int32_t y, TrackViewState** row,
                              SampleInfo** track) {
    SampleInfo* t = nullptr;
    TrackViewState* v = a ? HitTestTrackView(a, x, y, &t) : nullptr;
    if (row)
        *row = v;
    if (track)
        *track = v ? t : nullptr;
    return v && t ? GetTrackIndex(a, t) : -1;
}

SampleInfo* FindTrackAtPoint(ProjektInfo* a, int32_t x, int32_t y) {
    SampleInfo* t = nullptr;
    FindTrackIndexAtPoint(a, x, y, nullptr, &t);
    return t;
}

bool HitTestObject(PlayListEntry* o, TrackViewState* row, ProjektInfo* a, SampleInfo*, int32_t x, int32_t y,
                   const ObjectHitRegions* regions, bool viaTransitions) {
    if (!o || !row || !a)
        return false;
    if (InStoryboardMode(a) && IsTransition(o))
        return false;
    // A clip's transition buttons, and in front of the first clip its intro button, belong to it.
    if (regions &&
        (InRegion(*regions, OR_SB_TRANSITION_LEFT, x, y) || InRegion(*regions, OR_SB_TRANSITION_RIGHT, x, y)))
        return true;
    if (regions && InStoryboardMode(a) && !GetPrevClipObject(o) && InIntroButton(*regions, x, y))
        return true;
    const int32_t p = ViewXToPosition(row, x);
    int32_t start = 0, end = 0;
    GetObjectDisplaySpan(o, row, a, &start, &end);
    const bool inRow = y >= row->tvs_Y && y < row->tvs_Y + row->tvs_Height;
    if (p > start && p < end && inRow) {
        if (viaTransitions) {
            const PlayListEntry* front = modelwalk::PrevObject(o);
            if (front && IsTransition(front) && IsKind(front, SI_EFFECTLIB) && front->ple_StartZeit < p &&
                front->ple_EndZeit > p)
                return false;
        }
        return true;
    }
    return viaTransitions && inRow && IsTransition(o) && IsKind(o, SI_EFFECTLIB) && o->ple_StartZeit <= p &&
           o->ple_EndZeit > p;
}

namespace {
// The last object of the track whose span holds the position strictly.
PlayListEntry* LastObjectHolding(SampleInfo* t, int32_t p) {
    for (PlayListEntry* o = modelwalk::LastObject(t); o; o = modelwalk::PrevObject(o))
        if (p > o->ple_StartZeit && p < o->ple_EndZeit)
            return o;
    return nullptr;
}
} // namespace

PlayListEntry* FindObjectAtPointOnTrack(ProjektInfo* a, int32_t x, int32_t y, SampleInfo* t) {
    TrackViewState* row = CurrentRow(t);
    if (!a || !row || y < row->tvs_Y || y >= row->tvs_Y + row->tvs_Height)
        return nullptr;
    return LastObjectHolding(t, ViewXToPosition(row, x));
}

PlayListEntry* FindObjectAtPoint(ProjektInfo* a, int32_t x, int32_t y) {
    TrackViewState* row = nullptr;
    SampleInfo* t = nullptr;
    if (FindTrackIndexAtPoint(a, x, y, &row, &t) < 0)
        return nullptr;
    return LastObjectHolding(t, ViewXToPosition(row, x));
}

// --- Selection ---

void SelectObjectsOfGroup(ProjektInfo* a, PlayListEntry* object, uint32_t bits) {
    if (!object)
        return;
    object->ple_Flags |= bits;
    if (object->ple_Group == 0)
        return;
    EachObject(a, [&](SampleInfo*, int32_t, PlayListEntry* o) {
        if (o->ple_Group == object->ple_Group)
            o->ple_Flags |= bits;
    });
}

void SelectObjectsInSpan(ProjektInfo* a, PlayListEntry* object, int32_t trackIndex) {
    if (!a || !object)
        return;
    int32_t firstTrack = trackIndex, lastTrack = trackIndex;
    int32_t from = object->ple_StartZeit, to = object->ple_EndZeit;
    EachObject(a, [&](SampleInfo*, int32_t i, PlayListEntry* o) {
        if (!IsSelected(o))
            return;
        firstTrack = std::min(firstTrack, i);
        lastTrack = std::max(lastTrack, i);
        from = std::min(from, o->ple_StartZeit);
        to = std::max(to, o->ple_EndZeit);
    });
    EachObject(a, [&](SampleInfo*, int32_t i, PlayListEntry* o) {
        if (i >= firstTrack && i <= lastTrack && o->ple_StartZeit < to && o->ple_EndZeit > from)
            SelectObjectsOfGroup(a, o, PLE_SELECTED);
    });
}

void SelectObjectsInLasso(ProjektInfo* a) {
    ArrangerGesture& g = Gesture;
    if (!a)
        return;
    const int32_t firstTrack = std::min(g.ag_LassoStartTrack, g.ag_LassoEndTrack);
    const int32_t lastTrack = std::max(g.ag_LassoStartTrack, g.ag_LassoEndTrack);
    const int32_t from = std::min(g.ag_LassoStartPos, g.ag_LassoEndPos);
    const int32_t to = std::max(g.ag_LassoStartPos, g.ag_LassoEndPos);
    std::vector<PlayListEntry*> hit;
    EachObject(a, [&](SampleInfo*, int32_t i, PlayListEntry* o) {
        if (i >= firstTrack && i <= lastTrack && o->ple_StartZeit < to && o->ple_EndZeit > from)
            hit.push_back(o);
    });
    for (PlayListEntry* o : hit)
        SelectObjectsOfGroup(a, o, PLE_SELECTED);
    g.ag_LassoStartPos = g.ag_LassoEndPos = 0;
}

void ClearMovedMarks(ProjektInfo* a, bool redraw) {
    EachObject(a, [&](SampleInfo* t, int32_t, PlayListEntry* o) {
        const uint32_t before = o->ple_Flags;
        if (o->ple_Flags & PLE_MOVED)
            o->ple_Flags &= ~PLE_MOVED;
        else
            o->ple_Flags &= ~PLE_SELECTED;
        if (redraw && before != o->ple_Flags)
            ++t->si_ChangeWords[0];
    });
    if (redraw && a)
        RedrawChangedTracks(a);
}

void MarkTouchingObjects(ProjektInfo* a, PlayListEntry* object, int32_t trackIndex) {
    if (!a || !object)
        return;
    const double fps = GetSampleFrameRate(a);
    const int32_t rate = a->pi_Periods > 0 ? a->pi_Periods : 48000;
    const int32_t w = fps > 0 ? static_cast<int32_t>(std::ceil(rate / fps)) : 0;
    const int32_t tracks = a->pi_SampleInfoList.count;
    std::vector<std::pair<PlayListEntry*, int32_t>> todo{{object, trackIndex}};
    bool first = true;
    while (!todo.empty()) {
        auto [from, index] = todo.back();
        todo.pop_back();
        const int32_t extra = first && IsKind(from, SI_VIDEO | SI_PICTURE) ? 1 : 0;
        first = false;
        for (int32_t i = std::max(index - 1, 0); i <= std::min(index + 1 + extra, tracks - 1); ++i) {
            if (i == 4)
                continue; // the fifth track never joins a chain
            SampleInfo* t = GetTrackByIndex(a, i);
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                if (o->ple_EditFlags & PLE_EDIT_MARKED)
                    continue;
                const int64_t end = static_cast<int64_t>(from->ple_EndZeit) + w;
                if (o->ple_StartZeit > end || o->ple_EndZeit < from->ple_StartZeit)
                    continue;
                if (o->ple_Group != from->ple_Group && o != from)
                    continue; // other groups stay out while the explorer keeps groups together
                o->ple_EditFlags |= PLE_EDIT_MARKED;
                todo.emplace_back(o, i);
            }
        }
    }
}

int32_t SelectMarkedGroup(ProjektInfo* a, int32_t position) {
    int32_t largest = 0;
    std::vector<PlayListEntry*> marked;
    EachObject(a, [&](SampleInfo*, int32_t, PlayListEntry* o) {
        if ((o->ple_EditFlags & PLE_EDIT_MARKED) && o->ple_StartZeit >= position &&
            !(o->ple_SnapFlags & PLE_SNAP_EXCLUDED))
            marked.push_back(o);
    });
    for (PlayListEntry* o : marked) {
        SelectObjectsOfGroup(a, o, PLE_SELECTED);
        largest = std::max(largest, o->ple_TempEndZeit);
    }
    return largest;
}

void DrawLasso(ProjektInfo* a) {
    ArrangerGesture& g = Gesture;
    HDC dc = a ? GetViewDC(a, 0) : nullptr;
    if (!dc) {
        TraceLog("Kein pDc in DrawLasso\n");
        return;
    }
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int oldRop = SetROP2(dc, R2_XORPEN);
    // The gaps between the dots stay untouched.
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    const int32_t left = std::min(g.ag_LassoStartX, g.ag_LassoEndX);
    const int32_t right = std::max(g.ag_LassoStartX, g.ag_LassoEndX);
    const int32_t top = std::min(g.ag_LassoStartY, g.ag_LassoEndY);
    const int32_t bottom = std::max(g.ag_LassoStartY, g.ag_LassoEndY);
    // Each corner once: an XOR line drawn twice over a pixel would erase it.
    MoveToEx(dc, left, top, nullptr);
    LineTo(dc, right, top);
    LineTo(dc, right, bottom);
    LineTo(dc, left, bottom);
    LineTo(dc, left, top);
    SetBkMode(dc, oldBk);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ReleaseViewDC(a, 0, dc);
    g.ag_LassoDrawn = !g.ag_LassoDrawn;
}

// --- Scrub ---

void StartScrub(ProjektInfo* a, int32_t length, int32_t position) {
    ArrangerGesture& g = Gesture;
    if (!a || g.ag_ScrubArrangement)
        return;
    g.ag_ScrubArrangement = a;
    g.ag_ScrubLength = length;
    DrawRealTimeBMPandAvi(a, position, 0);
    a->RangeInfo.ri_Left = position;
    a->RangeInfo.ri_Right = position + length;
    if (FindFirstAudioOrVideoObject(a)) {
        g.ag_SavedViewFlags = a->pi_ViewFlags;
        a->pi_ViewFlags &= ~0x8u; // no loop while scrubbing
        g.ag_ScrubPlays = true;
        ++ScrubPlayRequests;
    }
}

void MoveScrub(ProjektInfo* a, int32_t position) {
    ArrangerGesture& g = Gesture;
    if (!a || g.ag_ScrubArrangement != a)
        return;
    const int32_t old = a->RangeInfo.ri_Left;
    a->RangeInfo.ri_Left = position;
    a->RangeInfo.ri_Right = position + g.ag_ScrubLength;
    MoveCursorLine(a, position, old);
}

void EndScrub(ProjektInfo* a) {
    ArrangerGesture& g = Gesture;
    if (!a || g.ag_ScrubArrangement != a)
        return;
    if (IsPlaying(a, 0))
        StopPlayback();
    if (g.ag_ScrubPlays)
        a->pi_ViewFlags = g.ag_SavedViewFlags;
    g.ag_ScrubArrangement = nullptr;
    g.ag_ScrubPlays = false;
    // The START marker takes its place again, and with it the marked range.
    if (MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr))
        MoveCursorEntry(a, start, start->mle_StartSample, -1, MCE_NO_FRAME, nullptr);
}

bool IsScrubbing() {
    return Gesture.ag_ScrubArrangement != nullptr;
}

int32_t TakeScrubPlayRequests() {
    const int32_t n = ScrubPlayRequests;
    ScrubPlayRequests = 0;
    return n;
}

// --- The gesture ---

void CancelArrangerGesture(ProjektInfo* a) {
    ArrangerGesture& g = Gesture;
    if (!GestureAlive())
        return;
    const bool mine = !a || g.ag_Arrangement == a || g.ag_Current == a || g.ag_Origin == a ||
                      g.ag_ScrubArrangement == a || g.ag_PreviewArrangement == a || g.ag_UndoRequest == a;
    if (!mine)
        return;
    RecordGestureUndo();
    if (g.ag_ScrubArrangement)
        EndScrub(g.ag_ScrubArrangement);
    if (g.ag_PreviewArrangement && IsPlaying(g.ag_PreviewArrangement, 0))
        StopPlayback();
    if (g.ag_Lasso && g.ag_LassoDrawn)
        DrawLasso(g.ag_Current); // erase
    if (g.ag_Armed && g.ag_Arrangement) {
        ClearMovedMarks(g.ag_Arrangement, false);
        if (g.ag_Dragged)
            FinishDrag(g.ag_Arrangement, nullptr);
    }
    ClearMoveState();
    ResetGesture();
}

void RequestGestureUndo(ProjektInfo* a) {
    if (a && GestureAlive())
        Gesture.ag_UndoRequest = a;
}

void ArrangerLButtonDown(HDC dc, ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags, int32_t,
                         bool noMenu) {
    if (!a)
        return;
    // 1. A new gesture: whatever the last one left goes.
    GestureAlive();
    const bool lassoWasActive = Gesture.ag_Lasso != 0;
    if (Gesture.ag_Armed || Gesture.ag_ScrubArrangement || Gesture.ag_Lasso || Gesture.ag_GridMarkerX >= 0 ||
        Gesture.ag_CurvePoint || Gesture.ag_UndoRequest)
        CancelArrangerGesture(nullptr);
    ArrangerGesture& g = Gesture;
    ResetGesture();
    ClearTrackChangeCounters(a);
    TrackViewState* row = nullptr;
    SampleInfo* track = nullptr;
    g.ag_ClickedTrackIndex = FindTrackIndexAtPoint(a, x, y, &row, &track);
    g.ag_ClickedTrack = track;
    g.ag_ClickPoint = POINT{x, y};

    // 2. No row: nothing.
    if (g.ag_ClickedTrackIndex < 0)
        return;
    const int32_t position = ViewXToPosition(row, x);

    // 3. The scrub tool.
    if (IsEditToolBit(ARR_TOOL_SCRUB, a)) {
        if (!IsPlaying(nullptr, 0) && !(GetKeyState(VK_RBUTTON) & 0x8000))
            StartScrub(a, SCRUB_LENGTH, position);
        return;
    }

    // 4. The curve tool switches on the volume curve of the audio object under the point.
    if (GetEditToolWord() == ARR_TOOL_CURVES && !EffectPagesHoldEdit()) {
        PlayListEntry* under = FindObjectAtPoint(a, x, y);
        if (under && IsKind(under, SI_AUDIO_MASK)) {
            SetRubberCurveActive(under, RFX_VOLUME);
            RedrawObject(under, a);
        }
    }
    // A handle of an edited curve: the point follows the mouse (the audio preview plays instead).
    if (!IsEditToolBit(ARR_TOOL_PREVIEW, a) && StartCurvePointDrag(a, track, x, y))
        return;

    // 5., 6. The object under the point, from the last of the row.
    PlayListEntry* hit = nullptr;
    ObjectHitRegions regions{};
    if ((GetEditToolWord() & ARR_TOOL_PLAIN) && !lassoWasActive) {
        for (PlayListEntry* o = modelwalk::LastObject(track); o; o = modelwalk::PrevObject(o)) {
            regions = ObjectHitRegions{};
            CalcObjectHitRects(&regions, o, row, track, a);
            if (HitTestObject(o, row, a, track, x, y, &regions, false)) {
                hit = o;
                break;
            }
        }
    }
    Notify(a, hit, PE_OBJECT_PRESSED);

    // The object the storyboard's handler is offered at the end, when no decision was made.
    PlayListEntry* handlerObject = nullptr;
    if (hit) {
        g.ag_ClickedPosition = position;
        SetActiveObject(a, hit, false);
        ClearMoveState();
        RegionDecision decision = DecideRegion(regions, a, track, row, hit, keyFlags, x, y);
        if (decision.kind == Decision::Storyboard)
            return; // the storyboard's handler owns the gesture
        if (decision.objectMenuButton && !noMenu) {
            // A title's menu button opens the title as a double click does.
            if (IsKind(hit, SI_TITLE)) {
                ArrangerLButtonDblClk(a, x, y, keyFlags);
                return;
            }
            if (InStoryboardMode(a))
                MoveStartToPictureStart(a, hit);
            decision.kind = Decision::Menu;
            decision.menu = ObjectMenuId(hit);
        }
        // 3. Narrow objects have no regions: select and move.
        if (LengthToPixels(row, hit->ple_TempEndZeit - hit->ple_StartZeit) < kMinRegionWidth) {
            ClearMoveState();
            decision = RegionDecision{};
        }
        // 4. Selection.
        if (!IsSelected(hit)) {
            if (keyFlags & ARR_KEY_SHIFT)
                SelectObjectsInSpan(a, hit, g.ag_ClickedTrackIndex);
            else if (!(keyFlags & ARR_KEY_CONTROL))
                DeselectAll(a);
        }
        MarkObjectSourceRange(hit);
        g.ag_SelectedAtClick = IsSelected(hit);
        hit->ple_Flags = (hit->ple_Flags | 0x801u) & ~0x2u;
        if (!decision.transitionButton)
            SelectObjectsOfGroup(a, hit, PLE_SELECTED);

        // 5. Prepare the drag.
        if (!InStoryboardMode(a)) {
            PrepareDrag(a, hit, position, g.ag_ClickedTrackIndex, keyFlags);
            DragSnapping = std::make_unique<CSnapSession>(a);
            DragSnapping->Prepare(GetTrackByIndex(a, g.ag_ClickedTrackIndex));
        }
        UpdateCrossfadeMarks(a);

        // 6. Arm.
        g.ag_Clicked = hit;
        g.ag_Armed = true;
        g.ag_ReferencePosition = ReferenceOfMode(hit);
        g.ag_ReferenceX = position;
        g.ag_Arrangement = g.ag_Current = g.ag_Origin = a;
        if (GetMoveState()[DRAG_MODE_VOLUME]) {
            g.ag_VolumeRow = row;
            g.ag_VolumeTrack = track;
        }
        const int32_t* m = GetMoveState();
        g.ag_ClickEvent = m[DRAG_MODE_START_TRIM] ? PE_OBJECT_START_EDGE
                          : m[DRAG_MODE_END_TRIM] ? PE_OBJECT_END_EDGE
                                                  : PE_OBJECT_CLICKED;
        if (!decision.frameShown)
            ShowDragInfoForMode(a, track, hit, true, 0);
        MarkTracksWithSelection(a);

        // 7. The audio preview plays the object instead of dragging it.
        if (IsEditToolBit(ARR_TOOL_PREVIEW, a)) {
            g.ag_Armed = false;
            g.ag_SavedViewFlags = a->pi_ViewFlags;
            if (IsKind(hit, SI_AUDIO_MASK))
                a->pi_ViewFlags = 136;
            g.ag_PreviewArrangement = a;
            ++ScrubPlayRequests;
        }
        // 8. A decision opens a menu, an editor or a dialog instead of dragging.
        if (decision.kind == Decision::None) {
            handlerObject = hit;
        } else {
            g.ag_Armed = false;
            ClearMoveState();
            switch (decision.kind) {
            case Decision::Title:
                if (IsKind(hit, SI_TITLE))
                    AskEditor(AE_TITLE_EDITOR, hit);
                break;
            case Decision::PictureEditor:
                AskEditor(AE_PICTURE_EDITOR, hit);
                break;
            case Decision::Length:
                AskEditor(AE_LENGTH_DIALOG, hit);
                break;
            case Decision::Audio:
                if (InStoryboardMode(a)) {
                    DecideAudio(a, hit);
                    break;
                }
                decision.menu = ObjectMenuId(hit);
                [[fallthrough]];
            default:
                if (!InStoryboardMode(a))
                    ClearMovedMarks(a, true);
                SetMenuTrack(a, g.ag_ClickedTrackIndex, -1, 1);
                ShowObjectPopupMenu(GetArrangerViewLayout(a)->avl_Window, x, y, decision.menu, 0);
                break;
            }
            return;
        }
    }

    // 7. The storyboard's handler may take the press, with the clicked object or none.
    if (OfferStoryboardHandler(a, handlerObject, keyFlags, x, y))
        return;
    if (hit)
        return;
    // Off every object: near a grid line the view follows the mouse, else a lasso (all
    // deselected first unless Shift extends).
    if (dc && !InStoryboardMode(a)) {
        int32_t firstLine = 0, step = 0, count = 0;
        if (GetGridLines(dc, a, row, 0, &firstLine, &step, &count) && step > 0)
            for (int32_t i = 0; i < std::min(count, kGridLinesExamined); ++i) {
                const int64_t line = static_cast<int64_t>(firstLine) + static_cast<int64_t>(i) * step;
                if (line > INT32_MAX)
                    break;
                if (std::abs(x - PositionToViewX(static_cast<int32_t>(line), row, a)) < kGridLineReach) {
                    g.ag_GridMarkerX = x;
                    g.ag_GridView = static_cast<int32_t>(row - &track->si_TrackViews[0]);
                    g.ag_Current = g.ag_Arrangement = a;
                    break;
                }
            }
    }
    if (!(keyFlags & ARR_KEY_SHIFT)) {
        DeselectAll(a);
        MarkTracksWithSelection(a);
        RedrawChangedTracks(a);
    }
    if (g.ag_GridMarkerX < 0)
        StartLasso(a, row, g.ag_ClickedTrackIndex, x, y);
}

void ArrangerMouseMove(ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags, int32_t, int32_t) {
    ArrangerGesture& g = Gesture;
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT || !GestureAlive())
        return;
    // 1. The view's span follows a grid-marker drag, keeping its length.
    if (g.ag_GridMarkerX >= 0) {
        SampleInfo* first = modelwalk::FirstTrack(a);
        if (g.ag_Current != a || !first || g.ag_GridView < 0 || g.ag_GridView >= MAX_TRACK_VIEWS)
            return;
        if (x != g.ag_GridMarkerX) {
            TrackViewState* v = &first->si_TrackViews[g.ag_GridView];
            TrackViewSpan span = GetTrackViewSpan(v);
            const int64_t length = static_cast<int64_t>(span.tvsp_End) - span.tvsp_Start;
            const int64_t latest = std::max<int64_t>(static_cast<int64_t>(a->pi_Size) - length, 0);
            const int64_t start = std::clamp<int64_t>(
                span.tvsp_Start + static_cast<int64_t>(PixelsToLength(v, g.ag_GridMarkerX - x)), 0, latest);
            span.tvsp_Start = static_cast<int32_t>(start);
            span.tvsp_End = static_cast<int32_t>(start + length);
            SetTrackViewSpan(v, span);
            SyncViewSpan(a, g.ag_GridView);
            RedrawChangedViews(a, 1, 1);
            g.ag_GridMarkerX = x;
        }
        return;
    }
    // 2. Scrubbing over a row.
    if (g.ag_ScrubArrangement == a) {
        TrackViewState* row = nullptr;
        if (FindTrackIndexAtPoint(a, x, y, &row, nullptr) >= 0) {
            const int32_t position = ViewXToPosition(row, x);
            DrawRealTimeBMPandAvi(a, position, 0);
            MoveScrub(a, position);
        }
        return;
    }
    // 3. The lasso follows the mouse inside the row area.
    if (g.ag_Lasso && g.ag_Current == a) {
        TrackViewState* row = nullptr;
        int32_t index = FindTrackIndexAtPoint(a, x, y, &row, nullptr);
        if (index < 0) {
            // The nearest row: clamp the point into the rows' span of the first view.
            SampleInfo* t = nullptr;
            int32_t best = DISTANCE_NONE;
            int32_t i = 0;
            for (SampleInfo* s = modelwalk::FirstTrack(a); s; s = modelwalk::NextTrack(s), ++i) {
                TrackViewState* v = CurrentRow(s);
                const int32_t d = DistanceToViewRect(v, x, y);
                if (v && d < best) {
                    best = d;
                    row = v;
                    t = s;
                    index = i;
                }
            }
            if (!t)
                return;
        }
        if (g.ag_LassoDrawn)
            DrawLasso(a); // erase
        g.ag_LassoEndTrack = index;
        g.ag_LassoEndPos = ViewXToPosition(row, std::clamp(x, row->tvs_X, row->tvs_X + row->tvs_Width - 1));
        g.ag_LassoStartX = PositionToViewXClamped(row, g.ag_LassoStartPos);
        g.ag_LassoEndX = std::clamp(x, row->tvs_X, row->tvs_X + row->tvs_Width - 1);
        g.ag_LassoStartX = std::clamp(g.ag_LassoStartX, row->tvs_X, row->tvs_X + row->tvs_Width - 1);
        g.ag_LassoEndY = std::clamp(y, row->tvs_Y, row->tvs_Y + row->tvs_Height - 1);
        if (TrackViewState* startRow = CurrentRow(GetTrackByIndex(a, g.ag_LassoStartTrack)))
            g.ag_LassoStartY = startRow->tvs_Y + g.ag_LassoStartOffset;
        DrawLasso(a);
        return;
    }
    // 4. A curve point follows the mouse while it stays over the point's object.
    if (g.ag_CurvePoint && g.ag_Current == a && FindObjectAtPoint(a, x, y) == g.ag_CurveObject) {
        if (DragCurvePoint(a, g.ag_CurveTrack, g.ag_CurveView, g.ag_CurveObject, g.ag_Curve, g.ag_CurvePoint,
                           x, y))
            g.ag_CurveMoved = true;
        return;
    }
    // 5. The storyboard's handler that owns the gesture.
    if (g.ag_Storyboard &&
        g.ag_Storyboard->OnMouseMove(a, g.ag_StoryboardObject, GetArrangerViewLayout(a)->avl_Window, keyFlags,
                                     x, y, (keyFlags & MK_LBUTTON) != 0))
        return;
    // 6. The object drag.
    if (g.ag_Armed && g.ag_ClickedTrackIndex >= 0)
        DragObjectsToPoint(a, x, y, keyFlags);
}

void ArrangerLButtonUp(HDC, ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags) {
    ArrangerGesture& g = Gesture;
    if (!a || !GestureAlive())
        return;
    // The release's edits are no drag steps: nothing snaps through the session any more.
    DragSnapping.reset();
    PendingGestureUndo pending{g.ag_UndoRequest};
    g.ag_UndoRequest = nullptr;
    // 1. A grid-marker drag.
    if (g.ag_GridMarkerX >= 0) {
        ResetGesture();
        return;
    }
    // 2. Scrub.
    if (g.ag_ScrubArrangement) {
        EndScrub(g.ag_ScrubArrangement);
        ResetGesture();
        return;
    }
    // 3. A finished point drag and the views' other gestures leave their undo steps. A lasso, a
    // drag or a handler of this gesture still finishes (and the views' step follows).
    if (g.ag_CurvePoint) {
        if (g.ag_CurveMoved && pending.pgu_Arrangement == g.ag_Arrangement)
            pending.pgu_Arrangement = nullptr; // one step for both
        RecordGestureUndo();
        ResetGesture();
        return;
    }
    if (pending.pgu_Arrangement && !g.ag_Lasso && !g.ag_Armed && !g.ag_Storyboard &&
        !g.ag_PreviewArrangement) {
        ResetGesture();
        return;
    }
    // 4. Lasso.
    if (g.ag_Lasso) {
        ProjektInfo* where = g.ag_Current ? g.ag_Current : a;
        if (g.ag_LassoDrawn)
            DrawLasso(where); // erase
        if (g.ag_LassoStartPos != g.ag_LassoEndPos && !(keyFlags & ARR_KEY_CONTROL)) {
            SelectObjectsInLasso(where);
            MarkTracksWithSelection(where);
            RedrawChangedTracks(where);
            PlayListEntry* active = FindActiveObject(where, nullptr);
            if (!active || !IsSelected(active)) {
                PlayListEntry* under = FindObjectAtPoint(where, x, y);
                if (!under)
                    EachObject(where, [&](SampleInfo*, int32_t, PlayListEntry* o) {
                        if (!under && IsSelected(o))
                            under = o;
                    });
                if (under)
                    SetActiveObject(where, under, false);
            }
        }
        ResetGesture();
        return;
    }
    // 5. Audio preview.
    if (g.ag_PreviewArrangement) {
        if (IsPlaying(nullptr, 0))
            StopPlayback();
        g.ag_PreviewArrangement->pi_ViewFlags = g.ag_SavedViewFlags;
        ResetGesture();
        return;
    }
    // 6. The storyboard's handler: its button-up, then the frame at the clip's picture start.
    if (g.ag_Storyboard) {
        ProjektInfo* where = g.ag_Arrangement ? g.ag_Arrangement : a;
        PlayListEntry* clip = g.ag_StoryboardObject;
        g.ag_Storyboard->OnLButtonUp(where, clip, GetArrangerViewLayout(where)->avl_Window, keyFlags, x, y);
        if (clip && GetPLEStartPosition(clip) >= 0)
            DrawRealTimeBMPandAvi(where, GetPLEStartPosition(clip), 0);
        if (!g.ag_Armed) {
            ResetGesture();
            return;
        }
    }
    // 7. The drag.
    if (g.ag_Armed) {
        ProjektInfo* home = g.ag_Arrangement ? g.ag_Arrangement : a;
        PlayListEntry* clicked = g.ag_Clicked;
        if (!InStoryboardMode(home))
            ClearMovedMarks(home, true);
        // The production wizard hears of its generated objects that were edited.
        if (NeighbourHooks.generatedObjectEdited)
            EachObject(home, [&](SampleInfo*, int32_t, PlayListEntry* o) {
                if (IsSelected(o) && (o->ple_Flags & PLE_GENERATED))
                    NeighbourHooks.generatedObjectEdited(home, o);
            });
        // A plain drag that ends over the media explorer hands it the selection.
        bool anyMode = false;
        for (int32_t i = DRAG_MODE_START_TRIM; i <= DRAG_MODE_VOLUME; ++i)
            anyMode |= GetMoveState()[i] != 0;
        if (!anyMode && IsClientPointOverExplorer(home, x, y) && NeighbourHooks.exportSelectionToExplorer)
            NeighbourHooks.exportSelectionToExplorer(home);
        if (g.ag_Dragged) {
            FinishDrag(home, &clicked);
            if (pending.pgu_Arrangement == home)
                pending.pgu_Arrangement = nullptr; // the drag's step holds the views' change
            // Objects dragged into another arrangement bring their sample rate along.
            if (g.ag_Origin && g.ag_Origin != home) {
                home->pi_Periods = g.ag_Origin->pi_Periods;
                RedrawArrangement(home, 0);
                RedrawChangedTracks(g.ag_Origin);
            }
        } else if (clicked) {
            if ((keyFlags & ARR_KEY_CONTROL) && g.ag_SelectedAtClick) {
                // A Ctrl click on a selected object takes it and its group out of the selection.
                clicked->ple_Flags &= ~PLE_SELECTED;
                if (clicked->ple_Group != 0)
                    EachObject(home, [&](SampleInfo*, int32_t, PlayListEntry* o) {
                        if (o->ple_Group == clicked->ple_Group)
                            o->ple_Flags &= ~PLE_SELECTED;
                    });
            } else if (!(keyFlags & (ARR_KEY_SHIFT | ARR_KEY_CONTROL))) {
                DeselectAll(home);
                SelectObjectsOfGroup(home, clicked, 0x801u);
            }
            MarkTracksWithSelection(home);
            RedrawChangedTracks(home);
        }
        // 8. The listeners hear of the click or the drag.
        Notify(home, clicked, g.ag_Dragged ? PE_OBJECT_CHANGED : static_cast<TProgramEvent>(g.ag_ClickEvent));
        ClearMoveState();
    }
    ResetGesture();
}

void ArrangerLButtonDblClk(ProjektInfo* a, int32_t x, int32_t y, uint32_t keyFlags) {
    if (!a || GetEditToolWord() == 0x40000u || !(GetEditToolWord() & ARR_TOOL_PLAIN))
        return;
    TrackViewState* row = nullptr;
    SampleInfo* track = nullptr;
    if (FindTrackIndexAtPoint(a, x, y, &row, &track) < 0)
        return;
    PlayListEntry* hit = nullptr;
    ObjectHitRegions regions{};
    for (PlayListEntry* o = modelwalk::LastObject(track); o; o = modelwalk::PrevObject(o)) {
        regions = ObjectHitRegions{};
        CalcObjectHitRects(&regions, o, row, track, a);
        if (HitTestObject(o, row, a, track, x, y, &regions, true)) {
            hit = o;
            break;
        }
    }
    if (!hit)
        return;
    ClearMoveState();
    if (StoryboardDoubleClick(a, track, row, hit, GetArrangerViewLayout(a)->avl_Window, keyFlags, x, y))
        return;
    const bool onSquare = InRegion(regions, OR_START_SQUARE, x, y) || InRegion(regions, OR_END_SQUARE, x, y);
    if (InRegion(regions, OR_VOLUME, x, y) && ShowsPitchLine(hit)) {
        ResetObjectTempo(hit, true);
    } else if (InRegion(regions, OR_VOLUME, x, y)) {
        hit->ple_Volume = 65535;
        hit->ple_Flags |= PLE_CHANGED;
        ShowDragInfo(a, track, hit, DRAG_INFO_VOLUME, 0);
    } else if (InRegion(regions, OR_FADE_IN, x, y)) {
        hit->ple_StartOffset = 0;
        ++track->si_ChangeWords[0];
        RedrawChangedTracks(a);
        PushUndoProjekt(a);
    } else if (InRegion(regions, OR_FADE_OUT, x, y)) {
        hit->ple_EndOffset = 0;
        ++track->si_ChangeWords[0];
        RedrawChangedTracks(a);
        PushUndoProjekt(a);
    } else if (onSquare && IsEditToolBit(EDIT_TOOL_STRETCH, a) && IsStretched(a, hit)) {
        // The tempo goes back to the one the source brings into this arrangement.
        double factor = IsKind(hit, SI_AUDIO_MASK) ? SourceTempoFactor(a, hit) : 0.0;
        if (factor == 0.0)
            factor = 1.0;
        SetPlayListEntryTSPSResParams(hit, static_cast<float>(factor), 0.0f, TSPS_SET_STRETCH_TOOL, a);
        UpdateObjectTimeFactor(a, hit, false);
        hit->ple_Flags |= PLE_CHANGED;
        ++track->si_ChangeWords[0];
        RedrawChangedTracks(a);
        PushUndoProjekt(a);
    } else if (IsKind(hit, SI_PICTURE) && InRegion(regions, OR_SB_PICTURE_EDIT, x, y)) {
        AskEditor(AE_PICTURE_EDITOR, hit);
    } else if (IsKind(hit, SI_AUDIO_MASK)) {
        AskEditor(AE_AUDIO_CLEANING, hit);
    } else if (IsKind(hit, SI_TITLE)) {
        AskEditor(AE_TITLE_EDITOR, hit);
    } else if (IsKind(hit, SI_EFFECTLIB)) {
        AskEditor(AE_EFFECT_DIALOG, hit);
    } else if (IsKind(hit, SI_VIDEO | SI_PICTURE)) {
        AskEditor(AE_EXPLORER_ONLINE_MEDIA, hit);
    }
}

void SetArrangerNeighbourHooks(const ArrangerNeighbourHooks* hooks) {
    NoteServiceSeam("SetArrangerNeighbourHooks", hooks != nullptr);
    NeighbourHooks = hooks ? *hooks : ArrangerNeighbourHooks{};
    NoteServiceTable("SetArrangerNeighbourHooks", &NeighbourHooks);
}

bool IsClientPointOverExplorer(ProjektInfo* a, int32_t x, int32_t y) {
    if (!a || !NeighbourHooks.isPointOverExplorer)
        return false;
    POINT p{x, y};
    HWND window = GetArrangerViewLayout(a)->avl_Window;
    if (window)
        ClientToScreen(window, &p);
    return NeighbourHooks.isPointOverExplorer(p.x, p.y);
}

int32_t GetPLEStartPosition(const PlayListEntry* o) {
    if (!o)
        return -1;
    const PlayListEntry* prev = modelwalk::PrevObject(o);
    if (o->ple_StartXFadeLen > 0 && prev)
        return prev->ple_EndZeit;
    return o->ple_StartZeit + std::max(0, o->ple_StartOffset);
}

bool TakeArrangerEditorRequest(ArrangerEditorRequest* request) {
    if (!request || EditorRequest.er_Count == 0)
        return false;
    *request = EditorRequest;
    EditorRequest = ArrangerEditorRequest{AE_NONE, nullptr, 0};
    return true;
}

bool TakeArrangerEditorRequestFor(TArrangerEditor editor, ArrangerEditorRequest* request) {
    if (EditorRequest.er_Count == 0 || EditorRequest.er_Editor != editor)
        return false;
    return TakeArrangerEditorRequest(request);
}

UINT ArrangerObjectMenuId(const PlayListEntry* object) {
    return ObjectMenuId(object);
}
