// The document's effect, title and transition commands: the video effects of the selected
// objects, copying effects between objects, the effect, cleaning and scene-detection dialogs,
// rubber curves of effect parameters, fades, effect presets, the title editor and wizard, and
// transitions between objects. What the video engine, the effect dialogs and the title and
// transition code do is theirs; the document picks the objects, checks its gates and ends with
// the steps after an effect change.
#include "views/DocCommands.h"

#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "shell/AppObject.h"
#include "core/PathsFolderSetting.h"
#include "core/ProgramPaths.h"
#include "model/DocumentNavigation.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesAdapt.h"
#include "model/UndoHistory.h"
#include "model/VideoEffectClipboard.h"
#include "model/ViewServices.h"
#include "model/RequesterServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/EffectPresetCommands.h"
#include "project/TitlePresetCommands.h"
#include "project/TransitionPresetFile.h"
#include "shell/MainFrameApp.h"
#include "video/PicturePreprocess.h"
#include "video/SampleReaders.h"
#include "views/DocCommandConditions.h"
#include "views/DocObjectServices.h"
#include "views/DocumentRoutines.h"
#include "views/DrawModeSwitch.h"

#include <afxwin.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The comment gives the combined value of the three flags. Used as a kind filter, the mask admits
// an object of any of these kinds, so a title or a picture passes the same gates here as a video.
constexpr uint32_t kGraphic = SI_VIDEO | SI_PICTURE | SI_TITLE; // 0x12010
constexpr uint32_t kAudioOrVideo = 0x2bu;
// ApplyTransition and its menu state compare the table size for equality with this number, so a
// table of 47 or of 49 entries switches transitions off alike. The number has to change together
// with the table.
constexpr int32_t kCompleteTransitionTable = 48;

#define IDS_SELECT_VIDEO_OR_PICTURE 6413
#define IDS_SELECT_VIDEO_OR_PICTURE_PAN 6414
#define IDS_NO_OBJECT_FOR_VIDEO_CLEANING 2023
#define IDS_NO_VIDEO_OBJECT 1899
#define IDS_NO_OBJECT_FOR_EFFECT_PRESET 7191
#define IDS_TRANSITION_PRESET_TITLE 3334
#define IDS_TRANSITION_PRESET_FILTER 3335

bool Arrangement(ProjektInfo* p) {
    // The order of the tests matters: the null check must precede the read of pi_Type. Most
    // commands below start with this gate, and the helpers that walk tracks rely on their callers
    // having passed it.
    return p && p->pi_Type == PI_TYPE_ARRANGEMENT && IsOpenArrangement(p);
}

bool IsGraphic(const PlayListEntry* o) {
    return o && modelwalk::IsKind(o, kGraphic);
}

// The current object when it is a selected graphic object.
PlayListEntry* SelectedCurrentGraphic(ProjektInfo* p) {
    // A project that fails the gate yields a null object instead of an error, so callers need one
    // null test to cover a closed project, a project without a current object and an object of the
    // wrong kind.
    PlayListEntry* o = Arrangement(p) ? GetCurrentObject(p) : nullptr;
    return o && modelwalk::IsSelected(o) && IsGraphic(o) ? o : nullptr;
}

// Selection is not asked for here, unlike in SelectedCurrentGraphic. Copying effects and several
// menu states therefore work from the current object even when it is not selected.
PlayListEntry* CurrentGraphic(ProjektInfo* p) {
    PlayListEntry* o = Arrangement(p) ? GetCurrentObject(p) : nullptr;
    return IsGraphic(o) ? o : nullptr;
}

// A kinds value of 0 means no filter, so every selected object is visited. The next object is read
// from the current one after the visit returns, so a visitor must not delete or unlink the object
// it is given. The project is not checked here; callers test it first.
template <typename Visit> void ForEachSelected(ProjektInfo* p, uint32_t kinds, Visit visit) {
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o) && (!kinds || modelwalk::IsKind(o, kinds)))
                visit(t, o);
}

// The order is track by track, not by time: a selected object late on the first track wins over an
// early one on the second. The walk runs on to the end and the null test keeps the first hit. Null
// means nothing matching is selected.
PlayListEntry* FirstSelected(ProjektInfo* p, uint32_t kinds) {
    PlayListEntry* found = nullptr;
    ForEachSelected(p, kinds, [&](SampleInfo*, PlayListEntry* o) {
        if (!found)
            found = o;
    });
    return found;
}

// The editing tab of the main screen (or no main frame, where the screens do not exist).
bool EditingTab() {
    // The window test comes first, so the screen mode is not asked for without a main window. The
    // answer is then true, which makes the commands work on the current object instead of
    // searching for one.
    return !AfxGetMainWnd() || GetMainScreenMode() == 1;
}

// --- The video effects of the selected objects ---

bool VideoEffects(UINT id) {
    // This is the gate for commands about to call videoEffectCommand: a missing function is noted
    // and the command stops. The menu updates read the pointer directly instead, as they would
    // otherwise note the absence each time a menu state is refreshed.
    if (GetDocumentNeighbours().videoEffectCommand)
        return true;
    NoteAbsentNeighbour("video effects", id);
    return false;
}

int EffectState(const PlayListEntry* o, UINT id) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    // A null object and a missing state function both give 0. Callers compare the result with 1,
    // so both cases read as "not on" and need no test of their own.
    return o && n.videoEffectState ? n.videoEffectState(o, id) : 0;
}

// The command on every selected object of the kinds; the number of objects.
int32_t ApplyToSelected(ProjektInfo* p, uint32_t kinds, UINT id) {
    // The count is of objects visited, whatever the engine returned for each, so 0 means that
    // nothing suitable was selected. The function pointer is called unchecked here, which is why
    // both callers run VideoEffects first.
    int32_t count = 0;
    ForEachSelected(p, kinds, [&](SampleInfo*, PlayListEntry* o) {
        GetDocumentNeighbours().videoEffectCommand(p, o, id);
        ++count;
    });
    return count;
}

void RemoveEffects(ProjektInfo* p, UINT id) {
    if (!Arrangement(p) || !VideoEffects(id))
        return;
    // With nothing selected the count is 0 and the steps after an effect change are skipped, so an
    // ineffective command leaves the project as it was. They run once for the whole selection,
    // with a null object standing for no single one.
    if (ApplyToSelected(p, kGraphic, id))
        ObjectEffectsChanged(nullptr, p);
}

// Every effect of the selected graphic objects back to its default, their tracks redrawn;
// nothing without one.
void ResetEffects(ProjektInfo* p, UINT) {
    if (!Arrangement(p))
        return;
    bool any = false;
    ForEachSelected(p, kGraphic, [&](SampleInfo* t, PlayListEntry* o) {
        InvalidateTrackViews(t, -1);
        // The call must stay on the left of the "or". Written the other way round,
        // short-circuiting would skip the reset of every object after the first one that reported
        // a change.
        any = ResetObjectEffects(o, false, p) || any;
    });
    if (!any)
        return;
    RedrawDirtyTrackViews(p);
    ObjectEffectsChanged(nullptr, p);
}

void UpdateRemoveEffects(ProjektInfo* p, CCmdUI* ui, UINT) {
    // The state is asked with id 0 instead of the id of the command, as UpdateResetEffects does
    // too. The pointer test comes first, so the entry is greyed when the engine's command function
    // is absent.
    ui->Enable(GetDocumentNeighbours().videoEffectCommand && EffectState(CurrentGraphic(p), 0) == 1);
}

// The id is that of the command removing style effects, so its state doubles as the answer to
// whether there are any. Both the remove and the reset entries use it. Without a state function
// the answer is no.
bool HasStyleEffectsNow(ProjektInfo* p) {
    const DocObjectServices& s = GetDocObjectServices();
    return s.commandState && s.commandState(p, 34183) == 1;
}

void UpdateResetEffects(ProjektInfo* p, CCmdUI* ui, UINT) {
    PlayListEntry* o = CurrentGraphic(p);
    // One active item of any sort is enough: an effect bit, the engine's general state, style
    // effects, the state of 33506 or a rubber curve. The object test comes first because the bit
    // sets are read through the pointer.
    ui->Enable(o && (o->ple_FXActive.Any() || EffectState(o, 0) == 1 || HasStyleEffectsNow(p) ||
                     EffectState(o, 33506) == 1 || o->ple_CurveActive.Any()));
}

void RemoveStyleEffects(ProjektInfo* p, UINT id) {
    if (!Arrangement(p) || !GetCurrentObject(p))
        return;
    // The steps after an effect change depend on the command's result, so a command that reports
    // failure triggers no redraw or other follow-up from here.
    if (RunDocObjectCommand(p, id))
        ObjectEffectsChanged(nullptr, p);
}

void UpdateRemoveStyleEffects(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(HasDocObjectCommand(id) && CurrentGraphic(p) && HasStyleEffectsNow(p));
}

// Mirror (33444-33448) and colour shift (33449-33451) effects: checked when the effect the
// command switches is on for the current object.
int32_t SwitchedEffect(UINT id) {
    // The two id blocks map to separate effect numbers by subtraction: 33444 gives 42 and 33448
    // gives 46, while 33449 gives 33 and 33451 gives 35. An id added to either block must keep its
    // offset, or the check mark would show another effect's state.
    return static_cast<int32_t>(id) - (id <= 33448 ? 33402 : 33416);
}

void SwitchEffects(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    // Each object gets its own toggle call; nothing here brings a mixed selection to one common
    // state. The id boundary of 33448 is the same as in SwitchedEffect, and the two must move
    // together.
    ForEachSelected(p, kGraphic, [&](SampleInfo*, PlayListEntry* o) {
        if (id <= 33448)
            ToggleSymmetryCommand(o, p, static_cast<int32_t>(id));
        else
            ToggleFalseColourCommand(o, p, static_cast<int32_t>(id));
    });
    ObjectEffectsChanged(nullptr, p);
}

void UpdateSwitchEffects(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(Arrangement(p));
    PlayListEntry* o = Arrangement(p) ? GetCurrentObject(p) : nullptr;
    ui->SetCheck(o && IsObjectEffectActive(o, SwitchedEffect(id), 0) ? 1 : 0);
}

// Zoom (33502-33506) and pan-and-zoom (33517-33536): with no selected graphic object the user is
// told to select one.
void ZoomEffects(ProjektInfo* p, UINT id) {
    if (!Arrangement(p) || !VideoEffects(id))
        return;
    // A count of 0 is how the missing selection is noticed, so the message appears only after the
    // engine is known to be present. Ids up to 33506 get the zoom text, the higher ones the pan
    // text.
    if (!ApplyToSelected(p, kGraphic, id)) {
        ShowMessageByID(id <= 33506 ? IDS_SELECT_VIDEO_OR_PICTURE : IDS_SELECT_VIDEO_OR_PICTURE_PAN, MB_OK);
        return;
    }
    ObjectEffectsChanged(nullptr, p);
}

void UpdateZoomEffects(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(GetDocumentNeighbours().videoEffectCommand != nullptr && Arrangement(p));
    // Only the zoom ids show a check mark. The pan-and-zoom ids leave the check state alone, so
    // the entry is merely enabled or greyed.
    if (id <= 33506) {
        PlayListEntry* o = Arrangement(p) ? GetCurrentObject(p) : nullptr;
        ui->SetCheck(EffectState(o, id) == 1 ? 1 : 0);
    }
}

// Quarter turns of the rotation commands: a right turn (mode 1), a half turn (mode 3), a left
// turn (mode 2). The engine records the undo step of each turn.
int32_t QuarterTurns(UINT id) {
    // The result is a mode number to hand on, not a count of turns to add up. Any id other than
    // the first two gives 3, which for the ids registered with Rotate means 33586.
    return id == 33584 ? 1 : id == 33585 ? 2 : 3;
}

void Rotate(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    // The kind filter is 0, so every selected object reaches RotatePictureObject, whatever its
    // kind.
    ForEachSelected(p, 0,
                    [&](SampleInfo*, PlayListEntry* o) { RotatePictureObject(o, p, QuarterTurns(id)); });
}

void UpdateCondition9(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 9, p, id);
}

// Deinterlacing (36867) belongs to the video engine; the flicker filter (36868, effect 77) and
// the edge-crop compensation (36869, effect 84) are switches of the object's effects.
int32_t ObjectSwitchEffect(UINT id) {
    return id == 36868 ? FX_ANTIFLIMMER : RFX_ANTI_CROPPING;
}

void ObjectSwitch(ProjektInfo* p, UINT id) {
    PlayListEntry* object = nullptr;
    // The null in place of the menu item makes this a pure test, using the same condition 9 as the
    // menu update. The command thus repeats the check itself instead of relying on the entry
    // having been greyed, and receives the object to work on.
    if (!EvaluateDocCommandCondition(nullptr, 9, p, id, &object) || !object)
        return;
    if (id == 36867) {
        // A false result from the engine ends the command before the steps after an effect change.
        // The other two ids flip a bit of the object directly and so get past this point whenever
        // there is an object.
        if (!VideoEffects(id) || !GetDocumentNeighbours().videoEffectCommand(p, object, id))
            return;
    } else {
        const int32_t n = ObjectSwitchEffect(id);
        if (object->ple_FXActive.IsSet(n))
            object->ple_FXActive.AtomicClearBit(n);
        else
            object->ple_FXActive.AtomicSetBit(n);
    }
    ObjectEffectsChanged(object, p);
}

void UpdateObjectSwitch(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // Only deinterlacing needs the engine. The flicker and edge-crop switches stay usable without
    // it because their bits are kept in the object itself.
    if (id == 36867 && !GetDocumentNeighbours().videoEffectCommand) {
        ui->Enable(FALSE);
        return;
    }
    PlayListEntry* object = nullptr;
    EvaluateDocCommandCondition(ui, 9, p, id, &object);
    // The object can still be null when the condition fails. Both branches then give false:
    // EffectState returns 0 for null, and the other one tests the pointer before reading the bits.
    const bool on = id == 36867 ? EffectState(object, id) == 1
                                : object && object->ple_FXActive.IsSet(ObjectSwitchEffect(id));
    ui->SetCheck(on ? 1 : 0);
}

// The 4:3/16:9 switches of the current video object.
void AspectSwitch(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        RunDocObjectOperation(p, id, 0);
}

void UpdateAspectSwitch(ProjektInfo* p, CCmdUI* ui, UINT id) {
    const DocObjectServices& s = GetDocObjectServices();
    ui->Enable(HasDocObjectCommand(id) && Arrangement(p));
    ui->SetCheck(s.commandState && s.commandState(p, id) == 1 ? 1 : 0);
}

// --- Copying effects ---

void CopyEffects(ProjektInfo* p, UINT) {
    if (PlayListEntry* o = CurrentGraphic(p))
        CopyVideoEffects(o);
}

void PasteEffects(ProjektInfo* p, UINT) {
    // A paste that reached no object returns 0 or less and is followed by nothing. This matters
    // because the clipboard may be filled while no suitable object is there to receive it.
    if (Arrangement(p) && PasteVideoEffects(p) > 0)
        ObjectEffectsChanged(nullptr, p);
}

void UpdatePasteEffects(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(Arrangement(p) && HasVideoEffectClipboard());
}

void SpreadEffects(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    // The id 36861 reaches all objects, while 36876 reaches those that follow. The second argument
    // in UpdateSpreadEffects makes the same distinction, so the menu state is worked out for the
    // variant that will run.
    const int32_t n = id == 36861 ? ApplyVideoEffectsToAll(p) : ApplyVideoEffectsToFollowing(p);
    if (n > 0) {
        RedrawDirtyTrackViews(p);
        RedrawCurrentFrame(p);
        // The change count goes up by one per command, however many objects were reached, and not
        // at all when there were none.
        IncProjektChangeCount(p);
    }
}

void UpdateArrangement(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(Arrangement(p));
}

// Spreading the current object's effects is offered where it reaches another object.
void UpdateSpreadEffects(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(Arrangement(p) && CanSpreadVideoEffects(p, id == 36876));
}

// --- Effect and cleaning dialogs ---

bool OpenEffectDialog(ProjektInfo* p, PlayListEntry* o, UINT id) {
    // The dialog commands of this group go through here, with the command id passed on so the
    // dialog code can tell them apart. None of the callers uses the result, so any steps after a
    // change have to come from the dialog side.
    return CallDocNeighbour(GetDocumentNeighbours().openEffectDialog, "effect dialogs", id, p, o, id);
}

void UpdateEffectDialog(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(GetDocumentNeighbours().openEffectDialog && Arrangement(p));
}

// In the editing tab the current object; else the first video or picture object, selected on
// the way.
PlayListEntry* ChooseCleaningObject(ProjektInfo* p) {
    if (EditingTab())
        return GetCurrentObject(p);
    PlayListEntry* o = FindFirstVideoOrPictureObject(p);
    // The flag is needed by VideoCleaning, which turns down an unselected object. Without it, an
    // object found by the search would be refused right after being chosen.
    if (o)
        o->ple_Flags |= PLE_SELECTED;
    return o;
}

void VideoCleaning(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    PlayListEntry* o = ChooseCleaningObject(p);
    if (!o || !modelwalk::IsSelected(o) || !IsGraphic(o)) {
        // Only 33370 explains itself to the user; 36844 shares this function and returns silently
        // in the same situation.
        if (id == 33370)
            ShowMessageByID(IDS_NO_OBJECT_FOR_VIDEO_CLEANING, MB_OK);
        return;
    }
    OpenEffectDialog(p, o, id);
}

void UpdateVideoCleaning(ProjektInfo* p, CCmdUI* ui, UINT) {
    // Any video or picture object in the movie is enough to enable the entry. For example, in the
    // editing tab with an unselected current object and a picture elsewhere, the entry is enabled
    // and the command answers with its message.
    ui->Enable(GetDocumentNeighbours().openEffectDialog && Arrangement(p) &&
               (SelectedCurrentGraphic(p) || FindFirstVideoOrPictureObject(p)));
}

// The movie's effects are kept on the first object of the first track.
PlayListEntry* MovieEffectsObject(ProjektInfo* p) {
    // Only the first track is looked at. If it is empty the result is null, even when later tracks
    // hold objects, and the movie effect commands are then unavailable.
    SampleInfo* first = Arrangement(p) ? modelwalk::FirstTrack(p) : nullptr;
    return first ? modelwalk::FirstObject(first) : nullptr;
}

void MovieEffects(ProjektInfo* p, UINT id) {
    if (PlayListEntry* o = MovieEffectsObject(p))
        OpenEffectDialog(p, o, id);
}

// Greyed on a movie without that object: the command would open nothing.
void UpdateMovieEffects(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // The shared update has to run first: it may enable the entry, and the later Enable(FALSE)
    // overrides that. In the reverse order a movie without the object would end up enabled.
    UpdateEffectDialog(p, ui, id);
    if (!MovieEffectsObject(p))
        ui->Enable(FALSE);
}

void PlugInSettings(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    PlayListEntry* o = GetCurrentObject(p);
    if (!o)
        return;
    // Playback is stopped before the dialog opens, but only once an object is known. A command
    // that would open nothing therefore leaves playback running.
    if (IsPlaying(p, 0))
        StopPlaybackAndSetMarker(p, 0);
    OpenEffectDialog(p, o, id);
}

void SizeAndPosition(ProjektInfo* p, UINT) {
    // The view opens the dialog for a selected graphic object.
    if (Arrangement(p) && !SelectedCurrentGraphic(p))
        ShowMessageByID(IDS_NO_VIDEO_OBJECT, MB_OK);
}

void DynamicEffects(ProjektInfo* p, UINT id) {
    PlayListEntry* object = nullptr;
    // The command is checked with condition 1, while its menu state comes from condition 8. An
    // enabled entry is thus no proof that an object will be delivered, hence the test of both the
    // result and the pointer.
    if (EvaluateDocCommandCondition(nullptr, 1, p, id, &object) && object)
        OpenEffectDialog(p, object, id);
}

void UpdateDynamicEffects(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (!GetDocumentNeighbours().openEffectDialog) {
        ui->Enable(FALSE);
        return;
    }
    EvaluateDocCommandCondition(ui, 8, p, id);
}

// --- Scene detection and object tools ---

bool SceneDetectionPossible(PlayListEntry* o) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    // Both the state and the start function must be present, and the state must be exactly 0; any
    // other value greys the entry. The pointers are tested before the state function is called.
    return o && n.sceneDetectionState && n.startSceneDetection && n.sceneDetectionState(o) == 0;
}

void SceneDetection(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    PlayListEntry* o = EditingTab() ? GetCurrentObject(p) : FindFirstVideoObject(p);
    if (!o) {
        ShowMessageByID(IDS_NO_VIDEO_OBJECT, MB_OK);
        return;
    }
    // The object becomes selected as a side effect, in the editing tab as well, and stays so
    // whatever the detection does afterwards.
    o->ple_Flags |= PLE_SELECTED;
    CallDocNeighbour(GetDocumentNeighbours().startSceneDetection, "scene detection", id, p, o);
}

void UpdateSceneDetection(ProjektInfo* p, CCmdUI* ui, UINT id) {
    PlayListEntry* o = nullptr;
    if (Arrangement(p))
        o = id == 33477    ? FindActiveObject(p, nullptr)
            : EditingTab() ? GetCurrentObject(p)
                           : FindFirstVideoObject(p);
    ui->Enable(SceneDetectionPossible(o));
}

bool RunObjectTool(ProjektInfo* p, PlayListEntry* o, UINT id) {
    return CallDocNeighbour(GetDocumentNeighbours().objectTool, "object tools", id, p, o, id);
}

void AudioVideoOffset(ProjektInfo* p, UINT id) {
    if (PlayListEntry* o = Arrangement(p) ? GetCurrentObject(p) : nullptr)
        RunObjectTool(p, o, id);
}

void UpdateAudioVideoOffset(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(GetDocumentNeighbours().objectTool && Arrangement(p) && GetCurrentObject(p));
}

void WaveDisplay(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        RunObjectTool(p, nullptr, id);
}

// A new frame table for the source of every selected video object.
void FrameTables(ProjektInfo* p, UINT) {
    if (Arrangement(p))
        ForEachSelected(p, SI_VIDEO, [](SampleInfo*, PlayListEntry* o) { RecreateFrameTable(o); });
}

void UpdateObjectTool(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(GetDocumentNeighbours().objectTool && Arrangement(p));
}

void ExplorerSubPage(ProjektInfo*, UINT id) {
    CallDocNeighbour(GetDocumentNeighbours().explorerShowSubPage, "media explorer pages", id, 1394,
                     id == 36871 ? "IDC_BUTTON_SM_BRIGHTNESS_SUB_PAGE" : "IDC_BUTTON_SM_3DDIST_SUB_PAGE");
}

void UpdateExplorerSubPage(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->Enable(GetDocumentNeighbours().explorerShowSubPage != nullptr);
}

// --- Rubber curves ---

struct CurveRow {
    UINT id;
    int32_t parameter;
};
// The pairs follow no formula: 36850 belongs to parameter 2 and 36851 to parameter 1. The id 36852
// has no row, which fits its table entry below: it has a menu update but no command.
constexpr CurveRow kCurves[] = {{33439, 0}, {36851, 1}, {36850, 2}, {3, 3},
                                {36853, 4}, {36854, 5}, {35316, 30}};

// The curve of the parameter switched on for every selected object with sound or video where it
// is off; the curves follow their objects. True when any was switched on.
bool CreateCurvesForSelected(ProjektInfo* p, int32_t parameter) {
    bool any = false;
    ForEachSelected(p, kAudioOrVideo, [&](SampleInfo* t, PlayListEntry* o) {
        // The return leaves only the visit of this object, not the walk. Objects whose curve is
        // already on keep it untouched, so repeating the command changes nothing and yields false.
        if (o->ple_CurveActive.IsSet(parameter))
            return;
        SetRubberCurveActive(o, parameter);
        // The curve is switched on first and adapted after, so that the adaptation finds it among
        // the object's active curves.
        AdaptRubberCurvesToObject(o, nullptr, RUBBER_ADAPT_RELATIVE);
        o->ple_Flags |= PLE_CHANGED;
        InvalidateTrackViews(t, -1);
        any = true;
    });
    return any;
}

void RubberCurve(ProjektInfo* p, UINT id) {
    const CurveRow* row = FindDocRow(kCurves, id);
    if (!row || !Arrangement(p))
        return;
    // This must be read before any curve is switched on, since it is handed to RunDocAfterEdit as
    // the undo state from before the edit. If no curve changed, it is dropped and no undo or count
    // step runs.
    const ProjektInfo* newest = GetCurrentUndoProjekt(p);
    if (CreateCurvesForSelected(p, row->parameter)) {
        RedrawDirtyTrackViews(p);
        RunDocAfterEdit(p, DOC_AFTER_UNDO | DOC_AFTER_COUNT, newest);
    }
}

void UpdateRubberCurve(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 8, p, id);
    // The check mark stays off on purpose of the command's one-way nature: it switches curves on
    // and never off, so there is no toggled state to show.
    ui->SetCheck(0);
}

// --- Fades ---

void ToggleFades(ProjektInfo* p, UINT) {
    PlayListEntry* o = Arrangement(p) ? GetCurrentObject(p) : nullptr;
    if (!o || !modelwalk::IsSelected(o))
        return;
    // One non-zero side is enough to clear both. With a start offset of 500 and an end offset of
    // 0, the first call sets both to 0 and the second gives both the length of one grid unit.
    if (o->ple_StartOffset || o->ple_EndOffset) {
        o->ple_StartOffset = o->ple_EndOffset = 0;
    } else {
        // The grid length is rounded to the nearest whole number rather than cut off, so a length
        // of 1000.6 gives 1001.
        const int32_t unit = static_cast<int32_t>(std::lround(GetGridUnitLength(p)));
        o->ple_StartOffset = o->ple_EndOffset = unit;
    }
    o->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(p);
}

void UpdateFades(ProjektInfo* p, CCmdUI* ui, UINT) {
    PlayListEntry* o = Arrangement(p) ? GetCurrentObject(p) : nullptr;
    const bool selected = o && modelwalk::IsSelected(o);
    ui->Enable(selected);
    ui->SetCheck(selected && (o->ple_StartOffset || o->ple_EndOffset) ? 1 : 0);
}

// --- Effect presets ---

// The object's presets in their files (the project files' commands ask for the file); the reset
// of the audio effects belongs to the audio effects.
void ObjectPreset(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    PlayListEntry* o = GetCurrentObject(p);
    if (!o) {
        // Of the commands sharing this function, only saving video effects reports a missing
        // object; the others end silently.
        if (id == 33351)
            ShowMessageByID(IDS_NO_OBJECT_FOR_EFFECT_PRESET, MB_OK);
        return;
    }
    switch (id) {
    case 33348:
        SaveAudioEffectsCommand(o);
        break;
    case 33349:
        // Loading changes the object, so the steps after an effect change follow, but only on
        // success. The two save commands leave the object alone and need none.
        if (LoadAudioEffectsCommand(o))
            ObjectEffectsChanged(o, p);
        break;
    case 33351:
        SaveVideoEffectsCommand(p, o);
        break;
    case 33387:
        if (LoadVideoEffectsCommand(o, true))
            ObjectEffectsChanged(o, p);
        break;
    // The braces are required: without them the jump to the default label would cross the
    // initialisation of newest, which C++ does not allow. The undo state is read before the reset
    // for the same reason as in RubberCurve.
    case 33350: {
        const ProjektInfo* newest = GetCurrentUndoProjekt(p);
        if (CallDocNeighbour(GetDocumentNeighbours().resetAudioEffects, "audio effects", id, o))
            RunDocAfterEdit(p, DOC_AFTER_UNDO, newest);
        break;
    }
    default:
        break;
    }
}

void ArrangementPreset(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    // The four-character code, the file extension and the dialog filter belong together and must
    // be changed as a set. 33378 writes title effects as .tfx; the other id, 34176, writes clip
    // effects as .cfx.
    if (id == 33378)
        SaveObjectsAsEffectFile(p, mmioFOURCC('S', 'T', 'F', 'X'), ".tfx", IDS_TITLE_PRESET_FILTER, nullptr,
                                nullptr);
    else
        SaveObjectsAsEffectFile(p, mmioFOURCC('S', 'C', 'F', 'X'), ".cfx", IDS_CLIP_EFFECT_FILTER, nullptr,
                                nullptr);
}

void SaveTitlePreset(ProjektInfo* p, PlayListEntry* title) {
    char description[MAX_PATH] = {};
    SaveTitlePresetCommand(p, title, description, nullptr);
}

void TitlePreset(ProjektInfo* p, UINT id) {
    PlayListEntry* object = nullptr;
    // This id works on the active object and must leave before the condition below, which chooses
    // the object for the other two ids. An active object that is not a title ends the command
    // silently.
    if (id == 33371) {
        PlayListEntry* active = Arrangement(p) ? FindActiveObject(p, nullptr) : nullptr;
        if (active && modelwalk::IsKind(active, SI_TITLE))
            SaveTitlePreset(p, active);
        return;
    }
    if (!EvaluateDocCommandCondition(nullptr, 3, p, id, &object) || !object)
        return;
    // Of the two ids left, 33380 saves and 33381 loads. Only a successful load alters the title
    // and needs the steps that follow an effect change.
    if (id == 33380)
        SaveTitlePreset(p, object);
    else if (LoadTitlePresetCommand(object))
        ObjectEffectsChanged(object, p);
}

void UpdatePreset(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // Resetting the audio effects is the only preset command that depends on a function from
    // elsewhere, so it alone is greyed when that function is missing.
    if (id == 33350 && !GetDocumentNeighbours().resetAudioEffects) {
        ui->Enable(FALSE);
        return;
    }
    if (id == 33371 || id == 33380 || id == 33381)
        EvaluateDocCommandCondition(ui, 3, p, id);
    else
        ui->Enable(Arrangement(p));
}

// --- Titles ---

bool RunTitleCommand(ProjektInfo* p, PlayListEntry* o, UINT id) {
    return CallDocNeighbour(GetDocumentNeighbours().titleCommand, "title editor", id, p, o, id);
}

// The title to edit: the title object at the play cursor when it is selected, else the first
// selected title object track by track, else the one at the cursor, else the first selected
// object.
PlayListEntry* ChooseTitle(ProjektInfo* p) {
    // The project is read without a test, so the caller must have passed the arrangement gate, as
    // EditOrCreateTitle does.
    PlayListEntry* atCursor = FindObjectAtPosWithFlags(p, p->RangeInfo.ri_Left, SI_TITLE);
    if (atCursor && modelwalk::IsSelected(atCursor))
        return atCursor;
    if (PlayListEntry* selected = FirstSelected(p, SI_TITLE))
        return selected;
    // The last resort has no kind filter and can return a video or a picture. It is reached only
    // when no title lies at the cursor and none is selected, so callers needing a title must check
    // the kind.
    return atCursor ? atCursor : FirstSelected(p, 0);
}

// A title to edit when one is found (34742: only a title object), else a new title.
void EditOrCreateTitle(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    PlayListEntry* o = ChooseTitle(p);
    if (id == 34742 || !EditingTab()) {
        // A null object stands for a new title. With just a video selected and no title at the
        // cursor, ChooseTitle returns the video, which is dropped here so that a title is created
        // instead of the video being edited.
        if (o && !modelwalk::IsKind(o, SI_TITLE))
            o = nullptr;
        // The id is fixed because 33289 also comes through here outside the editing tab and is
        // then carried out as 34742.
        RunTitleCommand(p, o, 34742);
        return;
    }
    if (o)
        RunTitleCommand(p, o, id);
}

void TitleWizard(ProjektInfo* p, UINT id) {
    // The help mode test has a side effect and comes first: if help mode was on, the call ends it
    // and the command is used up by that.
    if (LeaveHelpModeIfActive() || !Arrangement(p))
        return;
    if (IsPlaying(p, 0))
        StopPlaybackAndSetMarker(p, 1);
    // The frame is redrawn only when the wizard reports success. By then playback has already been
    // stopped, so a failed or cancelled wizard does not resume it.
    if (RunTitleCommand(p, nullptr, id))
        RedrawCurrentFrame(p);
}

void TitleObjectCommand(ProjektInfo* p, UINT id) {
    PlayListEntry* object = nullptr;
    if (EvaluateDocCommandCondition(nullptr, 3, p, id, &object) && object)
        RunTitleCommand(p, object, id);
}

void ArrangementTitleCommand(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        RunTitleCommand(p, nullptr, id);
}

void UpdateTitles(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (!GetDocumentNeighbours().titleCommand) {
        ui->Enable(FALSE);
        return;
    }
    // The id 36866 needs a title object, so its state comes from the same condition 3 its command
    // uses. The other title entries stay enabled even without an open arrangement; their commands
    // check for one themselves.
    if (id == 36866)
        EvaluateDocCommandCondition(ui, 3, p, id);
    else
        ui->Enable(TRUE);
}

// A picture in the photo editor.
void EditPicture(ProjektInfo* p, UINT id) {
    PlayListEntry* object = nullptr;
    if (!EvaluateDocCommandCondition(nullptr, 9, p, id, &object) || !object)
        return;
    // The editor function takes an array of object pointers and a count, so the single object is
    // passed as the address of the local variable with a count of 1. The cast spells out the const
    // element type of that array, since &object alone has a different pointer type.
    CallDocNeighbour(GetDocumentNeighbours().editPicturesExternally, "photo editor", id, p,
                     static_cast<PlayListEntry* const*>(&object), 1);
}

void UpdateEditPicture(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (!GetDocumentNeighbours().editPicturesExternally) {
        ui->Enable(FALSE);
        return;
    }
    EvaluateDocCommandCondition(ui, 9, p, id);
}

// --- Transitions ---

void ApplyTransition(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    const DocumentNeighbours& n = GetDocumentNeighbours();
    if (!n.applyTransition || !n.transitionTableSize) {
        NoteAbsentNeighbour("transitions", id);
        return;
    }
    // An incomplete table of transitions applies none.
    if (n.transitionTableSize() != kCompleteTransitionTable)
        return;
    PlayListEntry* o = FirstSelected(p, 0);
    if (!o)
        return;
    // Outside the storyboard the menu shows the cut before the clip: its predecessor on the track
    // takes the transition, unless that is a picture placed as a transition.
    if (!views::IsStoryboardDrawMode(p))
        if (PlayListEntry* before = modelwalk::PrevObject(o))
            if (!(modelwalk::IsKind(before, SI_PICTURE) && (before->ple_Flags2 & PLE2_TRANSITION)))
                o = before;
    // The command range starts at 50000, so subtracting it gives a number counted from zero: 50000
    // means transition 0 and 50012 transition 12.
    n.applyTransition(p, o, static_cast<int32_t>(id) - 50000);
}

void UpdateApplyTransition(ProjektInfo* p, CCmdUI* ui, UINT) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    // The order of the tests matters: both pointers must be known to be set before the size
    // function is called in the last one.
    ui->Enable(n.applyTransition && n.transitionTableSize && Arrangement(p) &&
               n.transitionTableSize() == kCompleteTransitionTable);
}

void TransitionCommand(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    const DocumentNeighbours& n = GetDocumentNeighbours();
    if (!n.transitionCommand) {
        NoteAbsentNeighbour("transitions", id);
        return;
    }
    if (id == 33509) {
        // The length command takes its own way because it needs an object and is followed by a
        // further step. For the other ids the current object is handed on as it is and may be
        // null.
        AskObjectLengthDialog(p, GetCurrentObject(p));
        return;
    }
    n.transitionCommand(p, GetCurrentObject(p), id);
}

void UpdateTransitionCommand(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (!GetDocumentNeighbours().transitionCommand) {
        ui->Enable(FALSE);
        return;
    }
    if (id == 33509)
        EvaluateDocCommandCondition(ui, 9, p, id);
    else
        ui->Enable(Arrangement(p));
}

// The transition of the current object as a preset: "MyTransition.TRP" offered in the
// transitions folder; an existing file is overwritten only when the user says so, else the
// dialog comes again.
void SaveTransitionPreset(ProjektInfo* p, UINT) {
    PlayListEntry* o = Arrangement(p) ? GetCurrentObject(p) : nullptr;
    if (!o)
        return;
    char folder[MAX_PATH] = {};
    // The bounded print cuts a longer setting to fit and still ends it with a zero. The Plugins
    // folder under the program folder is the default passed along with the setting.
    std::snprintf(
        folder, sizeof folder, "%s",
        ReadPathsFolderSetting("SlideDirectory", std::string(GetProgramFolder().GetString()) + "Plugins/")
            .c_str());
    for (;;) {
        // Both buffers are set up anew in every round, so after a declined overwrite the dialog
        // offers the default name again and not the one just refused.
        char name[MAX_PATH] = "MyTransition.TRP";
        char path[MAX_PATH] = {};
        if (!RunFileDialogID(path, IDS_TRANSITION_PRESET_TITLE, folder, name, IDS_TRANSITION_PRESET_FILTER,
                             0) ||
            !path[0])
            return;
        std::string chosen = path;
        const size_t dot = chosen.find_last_of('.');
        const size_t slash = chosen.find_last_of("/\\");
        // A dot before the last slash belongs to a folder name, not to an extension. So
        // "C:/a.b/wipe" becomes "C:/a.b/wipe.TRP", whereas "wipe.txt" has its extension replaced
        // and becomes "wipe.TRP".
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            chosen += ".TRP";
        else
            chosen = chosen.substr(0, dot) + ".TRP";
        // Adding the extension can lengthen the path by four characters, so the limit is checked
        // on the finished name. A path that is too long ends the command without writing.
        if (chosen.size() >= MAX_PATH)
            return;
        // Existence is tested with the final name, after the extension was settled. The dialog
        // only saw the name as typed, so it could not have noticed a clash with the .TRP file.
        if (::GetFileAttributesA(chosen.c_str()) != INVALID_FILE_ATTRIBUTES &&
            !AskPresetOverwrite(chosen.c_str(), IDS_PRESET_BUTTON_CANCEL))
            continue;
        WriteTransitionPresetFile(p, o, chosen.c_str());
        return;
    }
}

void UpdateSaveTransitionPreset(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(Arrangement(p) && GetCurrentObject(p));
}

void TransitionSuggestions(ProjektInfo*, UINT id) {
    CallDocNeighbour(GetDocumentNeighbours().openOnlineSuggestion, "online media catalogue", id, 308, 6);
}

void UpdateTransitionSuggestions(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->Enable(GetDocumentNeighbours().openOnlineSuggestion != nullptr);
}

// FVIRTKEY makes the key of a shortcut a virtual-key code instead of a character. For letters and
// digits that code equals the capital letter or the digit, which is why the table can write 'C' or
// '1'.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
constexpr BYTE kShift = FVIRTKEY | FSHIFT;
constexpr BYTE kAlt = FVIRTKEY | FALT;
constexpr BYTE kCtrlShift = FVIRTKEY | FCONTROL | FSHIFT;
constexpr BYTE kCtrlAlt = FVIRTKEY | FCONTROL | FALT;
constexpr BYTE kAltShift = FVIRTKEY | FALT | FSHIFT;

// Each row holds an id, the end of its range or 0 for a single id, the command, its menu update
// and the shortcut. Ids with shortcuts have single rows, and a keyless range row covers the rest:
// 33445 and 33446 are found only through 33444-33451. Overlapping rows name the same functions, so
// either match gives the same result. A row may lack a command (36852) or an update (34306).
const DocCommandEntry kEntries[] = {
    // Video effects of the selected objects.
    {33267, 0, &RemoveEffects, &UpdateRemoveEffects, 0, 0, 33267},
    {34310, 0, &ResetEffects, &UpdateResetEffects, kAltShift, 'C', 34310},
    {34183, 0, &RemoveStyleEffects, &UpdateRemoveStyleEffects, kCtrlShift, 'H', 34183},
    {33444, 0, &SwitchEffects, &UpdateSwitchEffects, kCtrlAlt, 'E', 33444},
    {33447, 0, &SwitchEffects, &UpdateSwitchEffects, kCtrlAlt, 'B', 0},
    {33448, 0, &SwitchEffects, &UpdateSwitchEffects, kCtrlAlt, 'A', 0},
    {33444, 33451, &SwitchEffects, &UpdateSwitchEffects, 0, 0, 0},
    {33449, 0, &SwitchEffects, &UpdateSwitchEffects, kShift, '1', 33449},
    {33450, 0, &SwitchEffects, &UpdateSwitchEffects, kShift, '2', 0},
    {33451, 0, &SwitchEffects, &UpdateSwitchEffects, kShift, '3', 0},
    {33502, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlAlt, '1', 33502},
    {33503, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlAlt, '2', 0},
    {33504, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlAlt, '3', 0},
    {33505, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlAlt, '4', 0},
    {33506, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlAlt, '5', 0},
    {33517, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlShift, 'A', 33517},
    {33518, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlShift, 'B', 0},
    {33519, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlShift, 'Y', 0},
    {33520, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlShift, 'Z', 0},
    {33521, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlShift, 'X', 0},
    {33522, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlShift, 'F', 0},
    {33536, 0, &ZoomEffects, &UpdateZoomEffects, kCtrlShift, 'G', 0},
    {33517, 33536, &ZoomEffects, &UpdateZoomEffects, 0, 0, 0},
    {33584, 0, &Rotate, &UpdateCondition9, kCtrlAlt, 'F', 33584},
    {33585, 0, &Rotate, &UpdateCondition9, kCtrlAlt, 'G', 0},
    {33586, 0, &Rotate, &UpdateCondition9, kCtrlAlt, 'H', 0},
    {36867, 36869, &ObjectSwitch, &UpdateObjectSwitch, 0, 0, 0},
    {34978, 34979, &AspectSwitch, &UpdateAspectSwitch, 0, 0, 0},
    // Copying effects.
    {36783, 0, &CopyEffects, &UpdateArrangement, 0, 0, 0},
    {36784, 0, &PasteEffects, &UpdatePasteEffects, 0, 0, 0},
    {36861, 0, &SpreadEffects, &UpdateSpreadEffects, 0, 0, 0},
    {36876, 0, &SpreadEffects, &UpdateSpreadEffects, 0, 0, 36876},
    // Effect and cleaning dialogs.
    {33370, 0, &VideoCleaning, &UpdateVideoCleaning, kShift, 'X', 0},
    {36844, 0, &VideoCleaning, &UpdateEffectDialog, 0, 0, 0},
    {33591, 0, &MovieEffects, &UpdateMovieEffects, FVIRTKEY, 'M', 0},
    {34289, 0, &MovieEffects, &UpdateMovieEffects, 0, 0, 0},
    {33403, 0, &PlugInSettings, &UpdateEffectDialog, 0, 0, 0},
    {34306, 0, &SizeAndPosition, nullptr, 0, 0, 0},
    {33346, 0, &SceneDetection, &UpdateSceneDetection, kShift, 'Z', 0},
    {33477, 0, &DocNoAction, &UpdateSceneDetection, kShift, 'W', 0},
    {33626, 0, &AudioVideoOffset, &UpdateAudioVideoOffset, kShift, 'F', 0},
    {33438, 0, &DynamicEffects, &UpdateDynamicEffects, 0, 0, 0},
    {34313, 0, &DynamicEffects, &UpdateDynamicEffects, 0, 0, 0},
    {34409, 0, &WaveDisplay, &UpdateObjectTool, 0, 0, 0},
    {35092, 0, &FrameTables, &UpdateArrangement, 0, 0, 0},
    {36871, 36872, &ExplorerSubPage, &UpdateExplorerSubPage, 0, 0, 0},
    // Rubber curves of effect parameters.
    {33439, 0, &RubberCurve, &UpdateRubberCurve, 0, 0, 0},
    {36850, 36851, &RubberCurve, &UpdateRubberCurve, 0, 0, 0},
    {36852, 0, nullptr, &UpdateRubberCurve, 0, 0, 0},
    {3, 0, &RubberCurve, &UpdateRubberCurve, 0, 0, 0},
    {36853, 36854, &RubberCurve, &UpdateRubberCurve, 0, 0, 0},
    {35316, 0, &RubberCurve, &UpdateRubberCurve, 0, 0, 0},
    // Fades.
    {33284, 0, &ToggleFades, &UpdateFades, kCtrl, 'F', 0},
    // Effect presets.
    {33348, 33351, &ObjectPreset, &UpdatePreset, 0, 0, 0},
    {33387, 0, &ObjectPreset, &UpdatePreset, 0, 0, 0},
    {33378, 0, &ArrangementPreset, &UpdatePreset, 0, 0, 0},
    {34176, 0, &ArrangementPreset, &UpdatePreset, 0, 0, 0},
    {33371, 0, &TitlePreset, &UpdatePreset, kCtrlShift, 'E', 0},
    {33380, 33381, &TitlePreset, &UpdatePreset, 0, 0, 0},
    // Titles.
    {33289, 0, &EditOrCreateTitle, &UpdateTitles, kCtrl, 'T', 0},
    {34742, 0, &EditOrCreateTitle, &UpdateTitles, 0, 0, 0},
    {32827, 0, &TitleWizard, &UpdateTitles, 0, 0, 0},
    {34730, 0, &TitleWizard, &UpdateTitles, 0, 0, 0},
    {36866, 0, &TitleObjectCommand, &UpdateTitles, 0, 0, 0},
    {33436, 0, &ArrangementTitleCommand, &UpdateTitles, 0, 0, 0},
    {33213, 0, &EditPicture, &UpdateEditPicture, 0, 0, 0},
    {35096, 0, &EditPicture, &UpdateEditPicture, 0, 0, 0},
    // Transitions.
    {50000, 51999, &ApplyTransition, &UpdateApplyTransition, 0, 0, 0},
    {34189, 34198, &TransitionCommand, &UpdateTransitionCommand, 0, 0, 0},
    {33507, 0, &TransitionCommand, &UpdateTransitionCommand, kAlt, 'A', 0},
    {34679, 0, &TransitionCommand, &UpdateTransitionCommand, 0, 0, 0},
    {35238, 35239, &TransitionCommand, &UpdateTransitionCommand, 0, 0, 0},
    {33508, 0, &TransitionCommand, &UpdateTransitionCommand, kAlt, 'Z', 0},
    {34680, 0, &TransitionCommand, &UpdateTransitionCommand, 0, 0, 0},
    {33510, 0, &TransitionCommand, &UpdateTransitionCommand, kAlt, 'L', 0},
    {33509, 0, &TransitionCommand, &UpdateTransitionCommand, 0, 0, 0},
    {34213, 0, &SaveTransitionPreset, &UpdateSaveTransitionPreset, 0, 0, 0},
    {34738, 0, &TransitionSuggestions, &UpdateTransitionSuggestions, 0, 0, 0},
};

} // namespace

void AskObjectLengthDialog(ProjektInfo* p, PlayListEntry* object) {
    // The gates of TransitionCommand are repeated because this function lies outside the unnamed
    // namespace and can be called from other code. A missing function is noted even when the
    // object is null, as that test comes later.
    if (!Arrangement(p))
        return;
    const DocumentNeighbours& n = GetDocumentNeighbours();
    if (!n.transitionCommand) {
        NoteAbsentNeighbour("transitions", 33509);
        return;
    }
    if (!object)
        return;
    n.transitionCommand(p, object, 33509);
    // This step follows the dialog whatever its result, but only where a main window exists. No
    // undo state is passed, since only the fill step is asked for.
    if (AfxGetMainWnd())
        RunDocAfterEdit(p, DOC_AFTER_FILL, nullptr);
}

const DocCommandFamily& EffectCommandFamily() {
    // The static is built once, at the first call, and the reference stays valid for the rest of
    // the run. It points into kEntries, which lives as long, and the count is taken from the array
    // itself, so new rows need no change here.
    static const DocCommandFamily family{"effects", kEntries, std::size(kEntries)};
    return family;
}
