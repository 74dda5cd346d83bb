/*
 * Turns the zoom commands and the selections drawn in the monitor into effect values of an object.
 * ZoomObjectCommand either sets a fixed factor or arms a tool in g_toolState;
 * OnMonitorSelectionFinished later applies the drawn rectangle through ApplyZoomSelection and
 * disarms the tool unless Ctrl is held. The film overview, marked by a state flag in the
 * arrangement, takes precedence over the zoom tools and uses the selection to zoom the arranger.
 * Whatever lies outside the monitor goes through g_hooks, where an empty hook is skipped or
 * logged.
 */
#include "preview/MonitorTools.h"

#include "RuViCore/NumericHelpers.h"
#include "audio/VideoClock.h"
#include "core/AppServices.h"
#include "core/ServiceSeams.h"
#include "model/ArrangerMouse.h"
#include "model/CursorStepping.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/MonitorSize.h"
#include "preview/MonitorSizing.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectRects.h"
#include "video/VideoOutput.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

namespace {

// Set when a command arms a tool, and read when the selection ends and when the cursor is chosen.
int g_toolState = MONITOR_TOOL_NONE; // GUI thread only
// The movie whose zoom command armed the zoom tools: their selection goes to its object.
ProjektInfo* g_toolArrangement = nullptr; // GUI thread only
MonitorToolHooks g_hooks{}; // set at start-up

constexpr uint32_t kVideoOrPicture = SI_VIDEO | SI_PICTURE;
constexpr int32_t kZoomParams[] = {FX_CROP,        RFX_WIDTH,      RFX_HEIGHT,
                                   RFX_X_POSITION, RFX_Y_POSITION, RFX_Z_POSITION};

void LogAbsent(const char* what) {
    // The set lives as long as the program, so each text is reported once, however often the
    // command is used.
    static std::set<std::string> logged;
    if (logged.insert(what).second)
        std::fprintf(stderr, "Graphics(%d) MonitorTools: WARNING - %s is not available\n", __LINE__, what);
}

bool IsVideoOrPicture(const PlayListEntry* o) {
    return o && modelwalk::IsKind(o, kVideoOrPicture);
}

bool On(const PlayListEntry* o, int32_t id) {
    return IsObjectEffectActive(o, id, 0) != 0;
}

int32_t Stored(const PlayListEntry* o, int32_t id) {
    return LoadEffectValue(o, id);
}

void SetParam(PlayListEntry* o, int32_t id, int32_t value) {
    // The value is stored in both cases, but 0 switches the effect off. SetObjectZoomRect does not
    // go through here, because its effects stay active at 0 too.
    SFXSetValue(o, id, value, 0);
    if (value == 0)
        SFXSetPassive(o, id);
    else
        SFXSetActive(o, id);
}

// The object's position on the timeline and the play cursor moved onto it when it lies outside.
void MoveCursorOntoObject(PlayListEntry* o, ProjektInfo* arrangement) {
    // The end is exclusive: for an object from 1000 to 1500 a cursor at 1499 stays and one at 1500
    // moves to 1000. A negative start moves nothing.
    const int32_t start = GetPLEStartPosition(o);
    const int32_t end = start + (o->ple_EndZeit - o->ple_StartZeit);
    const int32_t cursor = GetCursorPosition(arrangement);
    if (start >= 0 && (cursor < start || cursor >= end))
        MoveRangeStartMarker(arrangement, start, -1, 0);
}

void SwitchEffectPages(bool active) {
    if (g_hooks.switchEffectPages)
        g_hooks.switchEffectPages(active);
}

void SetTrackerAspect(double aspect) {
    if (const auto& set = GetMonitorWindowHooks().setTrackerAspect)
        set(aspect);
}

double ZoomFactorOf(const PlayListEntry* o, int32_t id) {
    // The stored value counts only while the effect is active; a passive one means factor 1,
    // whatever value it still holds.
    return On(o, id) ? FXValueToFactor(Stored(o, id)) : 1.0;
}

// The frame rectangle and the object's unrounded rectangle in it.
bool ObjectRects(PlayListEntry* o, ProjektInfo* arrangement, SIZE frame, RECT* frameRect, DRECT* picture) {
    if (!o || !arrangement || frame.cx < 1 || frame.cy < 1)
        return false;
    GetAntiCroppingFrameRect(frameRect, o, arrangement, frame, 0);
    const double aspect = ArrangementAspect(arrangement);
    GetPLEPosRectD(picture, o, arrangement, GetPLEStartPosition(o), frame,
                   IsUsableAspect(aspect) ? aspect : -1.0, nullptr, POSRECT_KEEP_FRACTIONS, 0);
    // Success guarantees a frame rectangle with positive width and height, so SetObjectZoomRect
    // can divide by them.
    return frameRect->right > frameRect->left && frameRect->bottom > frameRect->top;
}

void RepaintAfterTool(ProjektInfo* arrangement) {
    // While playing, or with the recorder screen active, no extra repaint is requested.
    if (!arrangement || (g_hooks.isPlaying && g_hooks.isPlaying()))
        return;
    const MonitorWindowHooks& h = GetMonitorWindowHooks();
    if (h.isRecorderScreenActive && h.isRecorderScreenActive())
        return;
    if (h.repaintFrame)
        h.repaintFrame();
}

// The film overview: the arranger zoomed onto the rectangle (around the point for one under
// 3 pixels), the draw mode behaving as the plain arranger meanwhile.
void ZoomArrangerFromOverview(ProjektInfo* arrangement, RECT r) {
    // The corners may arrive in either order, depending on the direction of the drag.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // The properties belong to the draw mode, not to this call, so the old value is kept and
    // written back at the end, after the monitor's repaint.
    const int32_t mode = arrangement->pi_DrawMode;
    const uint64_t saved = GetDrawModeProperties(mode);
    SetDrawModeProperties(mode, (saved & ~DRAWMODE_STORYBOARD) | DRAWMODE_DEFAULT);
    // In the storyboard the selection's height has no meaning for the arranger: its vertical
    // extent is replaced by the first view row, while left and right stay as drawn.
    if (saved & DRAWMODE_STORYBOARD) {
        if (g_hooks.resetVerticalScroll)
            g_hooks.resetVerticalScroll(arrangement);
        LONG top = 0, height = 0;
        if (g_hooks.firstViewRow && g_hooks.firstViewRow(arrangement, &top, &height)) {
            r.top = top;
            r.bottom = top + height;
        }
    }
    // Either side under 3 pixels is enough to treat the selection as a point, so a plain click
    // lands here.
    if (r.right - r.left < 3 || r.bottom - r.top < 3) {
        if (g_hooks.zoomArrangerToPoint)
            g_hooks.zoomArrangerToPoint(arrangement, POINT{r.left, r.top});
        else
            LogAbsent("the arranger zoom of the film overview");
    } else if (g_hooks.zoomArrangerToRect) {
        g_hooks.zoomArrangerToRect(arrangement, r);
    } else {
        LogAbsent("the arranger zoom of the film overview");
    }
    // Cleared before the repaint, because UpdateWindow paints at once and would otherwise still
    // meet the overview mark.
    arrangement->pi_StateFlags &= ~PI_STATE_FILM_OVERVIEW;
    if (HWND monitor = MonitorWindowHandle()) {
        ::InvalidateRect(monitor, nullptr, TRUE);
        ::UpdateWindow(monitor);
    }
    SetDrawModeProperties(mode, saved);
}

} // namespace

int GetMonitorToolState() {
    return g_toolState;
}

void SetMonitorToolState(int state) {
    g_toolState = state;
}

void SetMonitorToolHooks(const MonitorToolHooks* hooks) {
    NoteServiceSeam("SetMonitorToolHooks", hooks != nullptr);
    g_hooks = hooks ? *hooks : MonitorToolHooks{};
    NoteServiceTable("SetMonitorToolHooks", &g_hooks);
}

// --- The zoom of one object ---

void ResetObjectZoom(PlayListEntry* object) {
    if (!object)
        return;
    // Only switches the effects off and writes no values, which is why the readers below test On
    // before they use Stored.
    for (int32_t id : kZoomParams)
        SFXSetPassive(object, id);
    // Runs through the ids from RFX_X_POSITION to RFX_HEIGHT and so depends on their numeric
    // order.
    for (int32_t id = RFX_X_POSITION; id <= RFX_HEIGHT; ++id) {
        SetRubberCurvePassive(object, id);
        // The curves just switched off go from the list; the others stay as they are.
        DeleteRubberCurve(object, id);
    }
}

void SetUniformZoom(PlayListEntry* object, double factor) {
    if (!object)
        return;
    ResetObjectZoom(object);
    // Factor 1 is the state after the reset, so no effect is switched on for it.
    if (std::fabs(factor - 1.0) <= 1e-6)
        return;
    // Width and height get the identical value, which GetUniformZoomFactor needs to recognise the
    // zoom later.
    const int32_t value = ToSigned16Offset(factor);
    SetParam(object, RFX_WIDTH, value);
    SetParam(object, RFX_HEIGHT, value);
}

// A stored value above 0 stands for enlargement; both directions must be active and enlarged, so a
// shrunken object does not count.
bool IsObjectZoomedIn(const PlayListEntry* object) {
    return object && On(object, RFX_WIDTH) && On(object, RFX_HEIGHT) && Stored(object, RFX_WIDTH) > 0 &&
           Stored(object, RFX_HEIGHT) > 0;
}

// The answer is -1 for everything but a centred, equal enlargement. An active position effect with
// value 0 does not count as a shift.
double GetUniformZoomFactor(const PlayListEntry* object) {
    if (!IsObjectZoomedIn(object))
        return -1.0;
    const bool shifted = (On(object, RFX_X_POSITION) && Stored(object, RFX_X_POSITION) != 0) ||
                         (On(object, RFX_Y_POSITION) && Stored(object, RFX_Y_POSITION) != 0);
    if (shifted || Stored(object, RFX_WIDTH) != Stored(object, RFX_HEIGHT))
        return -1.0;
    return FXValueToFactor(Stored(object, RFX_WIDTH));
}

// Each result pointer may be null, and nothing is written on failure. Position is in pixels of the
// given frame and unrounded, so that SetObjectZoomRect can take it back without loss from rounding
// here.
bool GetObjectZoomState(PlayListEntry* object, ProjektInfo* arrangement, SIZE frame, double* left,
                        double* top, double* scaleX, double* scaleY) {
    RECT frameRect;
    DRECT picture;
    if (!ObjectRects(object, arrangement, frame, &frameRect, &picture))
        return false;
    if (left)
        *left = picture.left;
    if (top)
        *top = picture.top;
    if (scaleX)
        *scaleX = ZoomFactorOf(object, RFX_WIDTH);
    if (scaleY)
        *scaleY = ZoomFactorOf(object, RFX_HEIGHT);
    return true;
}

bool SetObjectZoomRect(PlayListEntry* object, ProjektInfo* arrangement, SIZE frame, double left, double top,
                       double scaleX, double scaleY) {
    RECT frameRect;
    DRECT picture;
    if (!ObjectRects(object, arrangement, frame, &frameRect, &picture) || scaleX <= 0.0 || scaleY <= 0.0)
        return false;
    // The old factors must be read before the new values are stored, since the base size is the
    // present size divided by them.
    const double oldX = ZoomFactorOf(object, RFX_WIDTH), oldY = ZoomFactorOf(object, RFX_HEIGHT);
    if (oldX <= 0.0 || oldY <= 0.0)
        return false;
    // The picture's size at factor 1 (with its depth), from its present size.
    const double baseW = Width(picture) / oldX, baseH = Height(picture) / oldY;
    const double fl = frameRect.left, ft = frameRect.top;
    const double fw = frameRect.right - frameRect.left, fh = frameRect.bottom - frameRect.top;
    const double cx = left + scaleX * baseW / 2.0, cy = top + scaleY * baseH / 2.0;
    SFXSetValue(object, RFX_WIDTH, ToSigned16Offset(scaleX), 0);
    SFXSetActive(object, RFX_WIDTH);
    SFXSetValue(object, RFX_HEIGHT, ToSigned16Offset(scaleY), 0);
    SFXSetActive(object, RFX_HEIGHT);
    SFXSetValue(object, RFX_X_POSITION, OffsetToFXValue((cx - fl - fw / 2.0) / fw), 0);
    SFXSetActive(object, RFX_X_POSITION);
    SFXSetValue(object, RFX_Y_POSITION, OffsetToFXValue((ft + fh / 2.0 - cy) / fh), 0);
    SFXSetActive(object, RFX_Y_POSITION);
    return true;
}

// Calculates in arrangement pixels, independent of how large the monitor is at the moment. The new
// zoom builds on the one the object already has, so repeated selections go deeper.
bool ApplyZoomSelection(PlayListEntry* object, SampleInfo*, ProjektInfo* arrangement, const RECT& monitor,
                        const RECT& selection, int toolState) {
    if (!object || !arrangement || !IsVideoOrPicture(object))
        return false;
    const LONG selW = selection.right - selection.left, selH = selection.bottom - selection.top;
    // Rejected only when both sides are under 4 pixels, which catches clicks; a long, thin
    // selection is accepted.
    if (selW < 4 && selH < 4)
        return false;
    const LONG monW = monitor.right - monitor.left, monH = monitor.bottom - monitor.top;
    if (monW <= 0 || monH <= 0)
        return false;
    const LONG W = arrangement->pi_Res[0], H = arrangement->pi_Res[1];
    const double aspect = ArrangementAspect(arrangement);
    if (W < 1 || H < 1 || !IsUsableAspect(aspect))
        return false;
    RECT sel;
    // The part outside the picture is cut off, and a selection entirely beside it changes nothing.
    if (!IntersectRect(&sel, &selection, &monitor))
        return false;
    // The clipped selection is adjusted to the movie's aspect, aligned to its top-left corner.
    if (toolState == MONITOR_TOOL_KEEP_ASPECT_ZOOM) {
        RECT fitted;
        FitRectToAspect(&fitted, sel, aspect, FIT_COVER | FIT_ALIGN_LEFT | FIT_ALIGN_TOP);
        sel = fitted;
    }
    // Edges in arrangement pixels; an extent of 0 counts as 1.
    auto toX = [&](LONG x) { return double(RoundToInt(double(x - monitor.left) * W / monW, 0.5)); };
    auto toY = [&](LONG y) { return double(RoundToInt(double(y - monitor.top) * H / monH, 0.5)); };
    const double left = toX(sel.left), top = toY(sel.top);
    // The minimum of 1 keeps the divisions below defined when both edges round to the same pixel.
    const double width = std::max(1.0, toX(sel.right) - left), height = std::max(1.0, toY(sel.bottom) - top);
    double ox = 0, oy = 0, sx = 0, sy = 0;
    if (!GetObjectZoomState(object, arrangement, SIZE{W, H}, &ox, &oy, &sx, &sy) || sx <= 0.0 || sy <= 0.0)
        return false;
    // The selection is enlarged to fill the frame. With a 720 x 576 frame, an unzoomed full-frame
    // object and a selection of 360 x 288 at 180, 144, the factors become 720 / 360 = 2 and 576 /
    // 288 = 2, and the corner moves to -360, -288, which is a centred zoom.
    const double nsx = W / width * sx, nsy = H / height * sy;
    const double nox = -(left - ox) / sx * nsx, noy = -(top - oy) / sy * nsy;
    if (!SetObjectZoomRect(object, arrangement, SIZE{W, H}, nox, noy, nsx, nsy))
        return false;
    // Rounded edges can make the two factors differ slightly. Copying the width's value makes them
    // equal again, as ZoomCommandChecked expects for the zoom that keeps the aspect.
    if (toolState == MONITOR_TOOL_KEEP_ASPECT_ZOOM)
        SFXSetValue(object, RFX_HEIGHT, Stored(object, RFX_WIDTH), 0);
    return true;
}

// --- The document's commands ---

bool ZoomObjectCommand(PlayListEntry* object, ProjektInfo* arrangement, UINT command) {
    if (!IsVideoOrPicture(object) || command < ID_ZOOM_TIMES_2 || command > ID_ZOOM_RESET)
        return false;
    // Done for each of the commands, so a selection starts from the unzoomed picture; for
    // ID_ZOOM_RESET this is the whole effect.
    ResetObjectZoom(object);
    int state = MONITOR_TOOL_NONE;
    switch (command) {
    case ID_ZOOM_TIMES_2:
        SetUniformZoom(object, 2.0);
        break;
    case ID_ZOOM_TIMES_3:
        SetUniformZoom(object, 3.0);
        break;
    case ID_ZOOM_FREE_SELECTION:
        state = MONITOR_TOOL_FREE_ZOOM;
        // The tracker takes -1 as free, so the drawn rectangle may have any shape.
        SetTrackerAspect(-1.0);
        break;
    case ID_ZOOM_KEEP_ASPECT:
        state = MONITOR_TOOL_KEEP_ASPECT_ZOOM;
        SetTrackerAspect(ArrangementAspect(arrangement));
        break;
    default:
        break;
    }
    // A fixed factor or the reset also disarms a tool that was still waiting for its selection.
    g_toolState = state;
    g_toolArrangement = state != MONITOR_TOOL_NONE ? arrangement : nullptr;
    // The effect pages are switched back on when the selection is finished.
    if (state != MONITOR_TOOL_NONE)
        SwitchEffectPages(false);
    if (arrangement)
        MoveCursorOntoObject(object, arrangement);
    return true;
}

// The kind is the command's distance from ID_ZOOM_TIMES_2.
bool ZoomCommandChecked(const PlayListEntry* object, int kind) {
    if (!object)
        return false;
    const double f = GetUniformZoomFactor(object);
    int uniform = 0;
    // The tolerance of 0.001 allows for the conversion to an effect value and back; -1 never
    // matches a whole factor.
    for (int n = 1; n <= 3; ++n)
        if (f >= 0 && std::fabs(f - n) < 0.001)
            uniform = n;
    switch (kind) {
    case 0:
        return uniform == 2;
    case 1:
        return uniform == 3;
    case 2:
        // Unequal factors mark a free selection.
        return f < 0 && IsObjectZoomedIn(object) && Stored(object, RFX_WIDTH) != Stored(object, RFX_HEIGHT);
    case 3:
        // Equal factors that are neither a centred 2 nor 3, such as 2.5, or 2 with a shifted
        // picture.
        return uniform == 0 && IsObjectZoomedIn(object) &&
               Stored(object, RFX_WIDTH) == Stored(object, RFX_HEIGHT);
    default:
        return false;
    }
}

bool PanZoomEffectCommand(PlayListEntry* object, ProjektInfo* arrangement, UINT command) {
    if (!object || !arrangement || command < ID_PAN_ZOOM_FIRST || command > ID_PAN_ZOOM_LAST ||
        !modelwalk::IsKind(object, kVideoOrPicture | SI_TITLE))
        return false;
    // In the storyboard the cursor goes to the object's start even if it already stands inside the
    // object.
    if (GetDrawModeProperties(arrangement->pi_DrawMode) & DRAWMODE_STORYBOARD)
        MoveRangeStartMarker(arrangement, GetPLEStartPosition(object), -1, 0);
    if (!g_hooks.addPanZoomEffect) {
        LogAbsent("the pan-and-zoom effects");
        return false;
    }
    // The hook gets the effect's index counted from 0.
    return g_hooks.addPanZoomEffect(object, arrangement, int32_t(command - ID_PAN_ZOOM_FIRST));
}

bool ObjectHasEffects(const PlayListEntry* o) {
    if (!o)
        return false;
    const uint32_t sample = modelwalk::KindOf(o);
    const bool title = (sample & SI_TITLE) != 0;
    // An object is plain only if every test below holds: bit 16 of its kind agrees with bit 31 of
    // the picture flags, the mix bits have the one value expected (titles may have either of two),
    // no effect is active, the volume is 0xFFFF and the tempo factor is 1 within 1e-6.
    const uint32_t mix = o->ple_PictureFlags;
    const bool plainKind = ((sample >> 16) & 1u) == ((mix >> 31) & 1u) && (mix & 0x8000u) == 0;
    const uint32_t mixMode = mix & 0x62007C00u;
    const bool plainMix = title ? (mixMode == 0x4000u || mixMode == 0x2000u) : mixMode == 0x400u;
    const bool plain = plainKind && (o->ple_PictureFlags2 & 0x2000u) == 0 && !o->ple_FXActive.Any() &&
                       (o->ple_PictureFlags3 & 0x3000u) == 0 && plainMix && o->ple_Volume == 0xFFFF &&
                       std::fabs(double(GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, nullptr)) - 1.0) <= 1e-6;
    return !plain;
}

bool RemoveVideoEffects(ProjektInfo*, PlayListEntry* object) {
    if (!IsVideoOrPicture(object) && !modelwalk::IsKind(object, SI_TITLE))
        return false;
    bool changed = false;
    for (int32_t id = 0; id < EFFECT_PARAM_COUNT; ++id) {
        if (!(GetSFXObjectKinds(id) & SFX_KINDS_VIDEO))
            continue;
        // Has to be asked before the effect is switched off. Once changed is true the queries are
        // skipped, but the two calls below still run for each video parameter.
        changed = changed || On(object, id) || IsRubberCurveActive(object, id, 0);
        SFXSetPassive(object, id);
        SetRubberCurvePassive(object, id);
    }
    return changed;
}

// Other ids are logged and answered with false.
bool MonitorVideoEffectCommand(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == ID_REMOVE_VIDEO_EFFECTS)
        return RemoveVideoEffects(arrangement, object);
    if (id >= ID_ZOOM_TIMES_2 && id <= ID_ZOOM_RESET)
        return ZoomObjectCommand(object, arrangement, id);
    if (id >= ID_PAN_ZOOM_FIRST && id <= ID_PAN_ZOOM_LAST)
        return PanZoomEffectCommand(object, arrangement, id);
    LogAbsent("this video effect command");
    return false;
}

int MonitorVideoEffectState(const PlayListEntry* object, UINT id) {
    // The id 0 asks the general question whether the object has effects at all.
    if (id == 0 || id == ID_REMOVE_VIDEO_EFFECTS || id == ID_RESET_EFFECTS)
        return ObjectHasEffects(object) ? 1 : 0;
    if (id >= ID_ZOOM_TIMES_2 && id <= ID_ZOOM_RESET)
        return ZoomCommandChecked(object, int(id - ID_ZOOM_TIMES_2)) ? 1 : 0;
    return 0;
}

// --- The monitor window's tool events ---

void OnMonitorSelectionFinished(const RECT& selection, bool ctrlHeld) {
    ProjektInfo* arrangement = GetCurrentArrangement();
    // The zoom tools work on the movie that armed them while it is open.
    if ((g_toolState == MONITOR_TOOL_FREE_ZOOM || g_toolState == MONITOR_TOOL_KEEP_ASPECT_ZOOM) &&
        IsOpenArrangement(g_toolArrangement))
        arrangement = g_toolArrangement;
    // Remembered because the state may be reset before the repaint decision at the end.
    const int toolBefore = g_toolState;
    // The film overview takes the selection; the zoom tools get none then.
    const bool overview = arrangement && (arrangement->pi_StateFlags & PI_STATE_FILM_OVERVIEW);
    if (overview)
        ZoomArrangerFromOverview(arrangement, selection);
    if ((g_toolState == MONITOR_TOOL_FREE_ZOOM || g_toolState == MONITOR_TOOL_KEEP_ASPECT_ZOOM) &&
        arrangement && !overview) {
        SampleInfo* track = nullptr;
        // The object is looked up now, not when the tool was armed, so a selection changed in
        // between decides.
        PlayListEntry* object = FindFirstSelectedObjectAndTrack(arrangement, &track);
        RECT video{0, 0, 0, 0};
        const MonitorWindowHooks& h = GetMonitorWindowHooks();
        if (object && h.getVideoRect && h.getVideoRect(&video)) {
            const double aspect = ArrangementAspect(arrangement);
            // The movie's picture may fill only part of the video area, so the selection is
            // measured against the fitted rectangle. Without a usable aspect the whole area
            // serves.
            RECT fitted = video;
            if (IsUsableAspect(aspect))
                FitRectForMonitor(&fitted, video, aspect);
            const POINT b = h.borders ? h.borders() : POINT{0, 0};
            // Brings the video rectangle into the selection's coordinates, which do not include
            // the borders.
            OffsetRect(&fitted, -b.x, -b.y);
            if (ApplyZoomSelection(object, track, arrangement, fitted, selection, g_toolState)) {
                // The object's picture changed: its frames are made again for the movie's frame.
                object->ple_Flags |= PLE_CHANGED;
                // Only an applied zoom creates an undo step, and it is pushed after the object has
                // changed and been marked.
                PushUndoProjekt(arrangement);
                RedrawCurrentFrame(arrangement);
            }
        }
        // Also done when no object was selected or the zoom was rejected, so the pages do not stay
        // switched off.
        SwitchEffectPages(true);
        SetTrackerAspect(-1.0);
    }
    // With Ctrl held the tool stays armed for another selection.
    if (!ctrlHeld)
        g_toolState = MONITOR_TOOL_NONE;
    if (toolBefore > MONITOR_TOOL_NONE)
        RepaintAfterTool(arrangement);
}

void PaintFilmOverview(HDC dc, ProjektInfo* arrangement, const RECT& client) {
    if (!dc || !arrangement)
        return;
    int32_t tracks = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        ++tracks;
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    // Each track needs at least one pixel row; otherwise nothing is drawn.
    if (tracks <= 0 || width <= 0 || height < tracks)
        return;
    // At least 1, since an empty movie would otherwise cause a division by 0 in the range marks.
    const int32_t end = std::max<int32_t>(arrangement->pi_Size, 1);
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index) {
        TrackViewState row{};
        row.tvs_X = client.left;
        // Top and bottom come from the same formula, so the strips join without gaps: 100 pixels
        // for three tracks give tops 0, 33 and 66 and heights 33, 33 and 34.
        row.tvs_Y = client.top + index * height / tracks;
        row.tvs_Width = width;
        row.tvs_Height = client.top + (index + 1) * height / tracks - row.tvs_Y;
        row.tvs_Start = 0;
        row.tvs_End = end;
        DrawOneCompleteView(dc, arrangement, t, &row, 0, arrangement->pi_DrawMode);
        if (index != arrangement->pi_CurrentTrack)
            continue;
        // The range from START to END on this strip.
        auto x = [&](int32_t position) {
            // Positions outside the movie are clamped to its ends, and the product is formed in 64
            // bits. Position 30000 of 120000 on a width of 800 lies at 200.
            return client.left +
                   static_cast<int32_t>(static_cast<int64_t>(std::clamp(position, 0, end)) * width / end);
        };
        // The two range ends may be stored in either order.
        const int32_t left = std::min(arrangement->RangeInfo.ri_Left, arrangement->RangeInfo.ri_Right);
        const int32_t right = std::max(arrangement->RangeInfo.ri_Left, arrangement->RangeInfo.ri_Right);
        HPEN red = ::CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ oldPen = ::SelectObject(dc, red);
        // The empty brush leaves the strip visible inside the frame. The old objects are selected
        // back before the pen is deleted, because a pen must not be deleted while a device context
        // uses it.
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, x(left), row.tvs_Y, std::max(x(right), x(left) + 1) + 1, row.tvs_Y + row.tvs_Height);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(red);
    }
}

// The window that shows the monitor's picture: the deepest visible child at the middle of its
// video area (the video mode's own window over the preview), else the monitor itself.
HWND MonitorPictureWindow(HWND monitor) {
    RECT video{};
    const MonitorWindowHooks& h = GetMonitorWindowHooks();
    // Without a known video rectangle the middle of the whole client area is used.
    if (!h.getVideoRect || !h.getVideoRect(&video))
        ::GetClientRect(monitor, &video);
    POINT point{(video.left + video.right) / 2, (video.top + video.bottom) / 2};
    HWND window = monitor;
    // Each step enters the visible child under the point, whose coordinates are converted to that
    // child before the next lookup. The bound of 8 levels limits the descent.
    for (int depth = 0; depth < 8; ++depth) {
        HWND child = ::ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE);
        if (!child || child == window)
            break;
        ::MapWindowPoints(window, child, &point, 1);
        window = child;
    }
    return window;
}

void ShowMovieInMonitor(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    // Set before the window is looked up, so the arrangement counts as being in the overview even
    // without a monitor.
    arrangement->pi_StateFlags |= PI_STATE_FILM_OVERVIEW;
    HWND monitor = MonitorWindowHandle();
    if (!monitor) {
        LogAbsent("the video monitor of the film overview");
        return;
    }
    // Drawn into the device context of the window that shows the picture; the preview's own paint
    // draws it again while the mark stays.
    HWND picture = MonitorPictureWindow(monitor);
    RECT client{};
    ::GetClientRect(picture, &client);
    // Filled black first, so nothing of the earlier picture remains if PaintFilmOverview draws no
    // strips.
    if (HDC dc = ::GetDC(picture)) {
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        PaintFilmOverview(dc, arrangement, client);
        ::ReleaseDC(picture, dc);
    }
}

bool OnMonitorOverviewClick(POINT point) {
    ProjektInfo* arrangement = GetCurrentArrangement();
    if (!arrangement || !(arrangement->pi_StateFlags & PI_STATE_FILM_OVERVIEW))
        return false;
    // The empty rectangle falls under the 3 pixel limit and zooms around the clicked point.
    ZoomArrangerFromOverview(arrangement, RECT{point.x, point.y, point.x, point.y});
    return true;
}

void OnMonitorPointPicked(POINT point, bool ctrlHeld) {
    bool search = false;
    if (g_hooks.setCommercialLogoPoint)
        search = g_hooks.setCommercialLogoPoint(point);
    else
        LogAbsent("the commercial detection's logo point");
    // The point is passed on as an empty selection: too small to zoom an object, but it ends the
    // tool like a drawn one.
    OnMonitorSelectionFinished(RECT{point.x, point.y, point.x, point.y}, ctrlHeld);
    // Posted instead of sent, so the search starts from the message queue after this call has
    // returned.
    if (search)
        if (HWND frame = GetMainFrameHwnd())
            ::PostMessage(frame, WM_COMMAND, ID_FIND_COMMERCIALS, 0);
}

void OnMonitorDoubleClick() {
    g_toolState = MONITOR_TOOL_NONE;
}

UINT MonitorToolCursor() {
    // The result 0 means that the state has no cursor of its own.
    switch (g_toolState) {
    case MONITOR_TOOL_FREE_ZOOM:
        return IDC_CURSOR_FREE_ZOOM;
    case MONITOR_TOOL_KEEP_ASPECT_ZOOM:
        return IDC_CURSOR_KEEP_ASPECT_ZOOM;
    case MONITOR_TOOL_LOGO_POINT:
        return IDC_CURSOR_LOGO_POINT;
    default:
        return 0;
    }
}
