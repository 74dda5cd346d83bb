// The document's editing commands: undo and redo, the object clipboard, deleting, selecting and
// grouping, the range commands between START and END, cutting objects and scenes, object loops,
// tracks and the file commands. Each checks its gates, has the object editing (or the model) do
// the work and ends with its after-edit steps.
#include "views/DocCommands.h"

#include "model/ArrangementLength.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "views/ModelDumpDialog.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLookup.h"
#include "shell/MainFrameApp.h"
#include "shell/UsageCounters.h"
#include "views/DocCommandConditions.h"
#include "views/DocObjectServices.h"
#include "views/DrawModeSwitch.h"

#include <afxwin.h>

namespace {

// The object editing's operations (its command ids) behind the document's commands.
#define OP_COPY 32981u
#define OP_CUT 32982u
#define OP_GROUP 32983u
#define OP_UNGROUP 32984u
#define OP_PASTE 32985u
#define OP_MARK 32986u
#define OP_UNMARK 32987u
#define OP_ANCHOR 32988u
#define OP_DELETE_RANGE 32978u
#define OP_EXTRACT_RANGE 32979u
#define OP_DELETE_UNSELECTED 33031u
#define OP_SELECT_IN_RANGE 33057u
#define OP_SELECT_ALL 33058u
#define OP_TOGGLE_SELECTION 33059u
#define OP_DUPLICATE 33121u
#define OP_SPLIT_AT_START 33259u
#define OP_SPLIT_AT_END 33260u
#define OP_ADD_TRACK 33302u
#define OP_SPLIT_AT_CURSOR 33482u
#define OP_DELETE_SCENE_START 33483u
#define OP_DELETE_SCENE_END 33484u
#define OP_LOOP_FORWARD 34719u
#define OP_LOOP_BACKWARD 34720u
#define OP_REMOVE_AT_CURSOR 35210u
#define OP_COPY_RANGE 57634u
#define OP_CUT_RANGE 57635u
#define OP_PASTE_RANGE 57637u

constexpr uint32_t kFillMarks = DOC_AFTER_FILL | DOC_AFTER_MARKS;

bool Storyboard(ProjektInfo* p) {
    return views::IsStoryboardDrawMode(p);
}

// The editing screen (or no main frame at all, where the screens do not exist).
bool EditingScreen() {
    return !AfxGetMainWnd() || GetMainScreenMode() == 1;
}

// A storyboard entry of the object editing's table; absent ones are logged.
bool RunStoryboard(bool (*entry)(ProjektInfo*), ProjektInfo* p, UINT id) {
    // An absent entry gives false just as a failed one does, so Cut and Paste skip their
    // after-edit steps in both cases.
    if (!entry) {
        NoteAbsentNeighbour("storyboard clipboard", id);
        return false;
    }
    return entry(p);
}

// --- Undo and redo ---

void UndoRedo(ProjektInfo* p, UINT id) {
    const bool undo = id == 33070;
    // With a null CCmdUI the condition is evaluated without touching an item. UpdateUndo and
    // UpdateRedo use the same numbers, 11 and 10, so handler and item agree; changing one side
    // means changing the other.
    if (!EvaluateDocCommandCondition(nullptr, undo ? 11 : 10, p, id))
        return;
    if (undo)
        UndoProjekt(p);
    else
        RedoProjekt(p);
    UpdateProjektViews(p, 0);
    RunDocAfterEdit(p, DOC_AFTER_REDRAW | DOC_AFTER_FILL, nullptr);
}

void UpdateUndo(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 11, p, id);
}

void UpdateRedo(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 10, p, id);
}

// --- Clipboard and deleting ---

void Delete(ProjektInfo* p, UINT id) {
    if (!EvaluateDocCommandCondition(nullptr, 1, p, id))
        return;
    if (!EditingScreen()) {
        // The next arrangement of the list (else the previous one) becomes the active one; the
        // last movie of the program stays.
        ProjektInfo* next = modelwalk::NextProjekt(p);
        if (!next)
            next = modelwalk::PrevProjekt(p);
        // next is looked up from p beforehand, because p can no longer be relied on to lead to it
        // once the movie is deleted. Without a neighbour the || ends the test early and
        // AskAndDeleteMovie is not called; when that returns false, no other window is activated.
        if (!next || !AskAndDeleteMovie(p, 33480))
            return;
        ActivateProjektWindow(next);
        return;
    }
    if (Storyboard(p)) {
        RunStoryboard(GetDocObjectServices().deleteStoryboardSelection, p, id);
    } else {
        // Taken before the edit, so that the after-edit undo step receives the newest undo entry
        // as it stood before the points went. DeleteCurvePoints and Colour keep the same order.
        const ProjektInfo* newest = GetCurrentUndoProjekt(p);
        // Selected curve points go first and shield the objects: if any were deleted, the objects
        // stay, and a further Delete with no points left reaches RunDocObjectCommand.
        if (DeleteSelectedPointsOfSelectedObjects(p)) {
            RedrawDirtyTrackViews(p);
            RunDocAfterEdit(p, DOC_AFTER_UNDO, newest);
        } else {
            if (!RunDocObjectCommand(p, DOC_OBJECT_DELETE_SELECTED))
                return;
            // The last object may have gone, so the length is worked out again; the branch for
            // curve points leaves it alone since no object is removed there.
            UpdateArrangementLength(p, 0, 1, 1);
        }
    }
    RunDocAfterEdit(p, kFillMarks, nullptr);
}

void UpdateDelete(ProjektInfo* p, CCmdUI* ui, UINT) {
    // Availability follows the draw mode: the storyboard needs its own table entry, other modes
    // the object command. Condition 1 is tested for both, as in Delete.
    const bool available = Storyboard(p) ? GetDocObjectServices().deleteStoryboardSelection != nullptr
                                         : HasDocObjectCommand(DOC_OBJECT_DELETE_SELECTED);
    ui->Enable(available && DocCondition(p, 1));
}

void Cut(ProjektInfo* p, UINT id) {
    if (!EvaluateDocCommandCondition(nullptr, 1, p, id))
        return;
    const bool done = Storyboard(p) ? RunStoryboard(GetDocObjectServices().cutStoryboardSelection, p, id)
                                    : RunDocObjectOperation(p, OP_CUT, 0);
    // Marks are refreshed after a cut that ran; RunDocObjectOperation gets 0 as its own after-edit
    // flags, which leaves that step to this line.
    if (done)
        RunDocAfterEdit(p, DOC_AFTER_MARKS, nullptr);
}

void UpdateCutCopy(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // Two ids each lead to cutting and to copying. Everything but 33485 and 32982 is treated as
    // copy here, so a further cut id would have to be added to this test.
    const bool cut = id == 33485 || id == 32982;
    const DocObjectServices& s = GetDocObjectServices();
    const bool available = Storyboard(p) ? (cut ? s.cutStoryboardSelection : s.copyStoryboardSelection) != nullptr
                                         : HasDocObjectCommand(cut ? OP_CUT : OP_COPY);
    ui->Enable(available && DocCondition(p, 1));
}

void Copy(ProjektInfo* p, UINT id) {
    if (!EvaluateDocCommandCondition(nullptr, 1, p, id))
        return;
    if (Storyboard(p))
        RunStoryboard(GetDocObjectServices().copyStoryboardSelection, p, id);
    else
        RunDocObjectOperation(p, OP_COPY, 0);
}

void Paste(ProjektInfo* p, UINT id) {
    bool done = false;
    // The two clipboards have separate gates: condition 12 is asked for the object clipboard
    // alone, and the storyboard branch tests help mode and the open arrangement itself.
    if (Storyboard(p)) {
        if (LeaveHelpModeIfActive() || !IsOpenArrangement(p))
            return;
        done = RunStoryboard(GetDocObjectServices().pasteStoryboardClipboard, p, id);
    } else {
        if (!EvaluateDocCommandCondition(nullptr, 12, p, id))
            return;
        done = RunDocObjectOperation(p, OP_PASTE, 0);
    }
    if (!done)
        return;
    // Crossfades are settled before the redraw so that the repainted tracks can show them; the
    // marks follow last. None of the three steps runs when nothing was pasted.
    UpdateTrackCrossfades(p, false);
    RedrawDirtyTrackViews(p);
    RunDocAfterEdit(p, DOC_AFTER_MARKS, nullptr);
}

void UpdatePaste(ProjektInfo* p, CCmdUI* ui, UINT) {
    if (Storyboard(p)) {
        const DocObjectServices& s = GetDocObjectServices();
        // hasStoryboardClipboard is tested as a pointer before it is called. The item needs both
        // the paste entry and a filled clipboard.
        ui->Enable(s.pasteStoryboardClipboard && s.hasStoryboardClipboard && s.hasStoryboardClipboard());
        return;
    }
    ui->Enable(HasDocObjectCommand(OP_PASTE) && DocCondition(p, 12));
}

void Duplicate(ProjektInfo* p, UINT id) {
    if (Storyboard(p)) {
        if (LeaveHelpModeIfActive() || !IsOpenArrangement(p))
            return;
        const DocObjectServices& s = GetDocObjectServices();
        // The selection is duplicated by copying and pasting it, so it passes through the
        // storyboard clipboard. A failed copy stops before the paste, which could otherwise insert
        // whatever the clipboard held before.
        if (RunStoryboard(s.copyStoryboardSelection, p, id))
            RunStoryboard(s.pasteStoryboardClipboard, p, id);
        return;
    }
    if (EvaluateDocCommandCondition(nullptr, 1, p, id))
        RunDocObjectOperation(p, OP_DUPLICATE, 0);
}

void UpdateDuplicate(ProjektInfo* p, CCmdUI* ui, UINT) {
    const DocObjectServices& s = GetDocObjectServices();
    const bool available = Storyboard(p) ? s.copyStoryboardSelection && s.pasteStoryboardClipboard
                                         : HasDocObjectCommand(OP_DUPLICATE);
    ui->Enable(available && (Storyboard(p) ? IsOpenArrangement(p) : DocCondition(p, 1)));
}

// --- Selecting, grouping, colouring ---

void SelectAll(ProjektInfo* p, UINT) {
    if (!RequireArrangement(p))
        return;
    const DocumentNeighbours& n = GetDocumentNeighbours();
    // The draw mode gets the first chance; true means it has dealt with the command, and the
    // object operation is then left out.
    if (n.drawModeSelectAll && n.drawModeSelectAll(p))
        return;
    RunDocObjectOperation(p, OP_SELECT_ALL, 0);
}

void UpdateSelectAll(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(HasDocObjectCommand(OP_SELECT_ALL) && DocCondition(p, 17));
}

// The commands that only need an arrangement and run one operation.
struct ArrangementOperation {
    UINT id;
    UINT operation;
    // DOC_AFTER_ flags passed on to RunDocObjectOperation; the rows below ask for none.
    uint32_t after;
    // Makes the command do nothing in storyboard mode; it returns before RequireArrangement is
    // asked. Set for 33057.
    bool storyboardNothing;
};
// Document id and operation have the same number in each row, yet they do different jobs: the id
// finds the row, the operation is what the object editing runs. 33302 belongs here too, although
// its kEntries row stands apart from the others.
constexpr ArrangementOperation kArrangementOperations[] = {
    {33059, OP_TOGGLE_SELECTION, 0, false}, {33031, OP_DELETE_UNSELECTED, 0, false},
    {32986, OP_MARK, 0, false},            {32987, OP_UNMARK, 0, false},
    {33057, OP_SELECT_IN_RANGE, 0, true},  {33302, OP_ADD_TRACK, 0, false},
};

void RunArrangementOperation(ProjektInfo* p, UINT id) {
    const ArrangementOperation* o = FindDocRow(kArrangementOperations, id);
    // The row test must stay in front, because the next test reads through o.
    if (!o || (o->storyboardNothing && Storyboard(p)) || !RequireArrangement(p))
        return;
    RunDocObjectOperation(p, o->operation, o->after);
}

void UpdateArrangementOperation(ProjektInfo* p, CCmdUI* ui, UINT id) {
    const ArrangementOperation* o = FindDocRow(kArrangementOperations, id);
    const DocObjectServices& services = GetDocObjectServices();
    // An operation whose state says it cannot run on the arrangement (a movie with all its
    // tracks takes no other) is greyed.
    if (!o || !HasDocObjectCommand(o->operation) ||
        (p && services.commandState && services.commandState(p, o->operation) == 0)) {
        ui->Enable(FALSE);
        return;
    }
    UpdateDocArrangementStrict(p, ui, id);
}

void SetAnchor(ProjektInfo* p, UINT id) {
    if (!RequireArrangement(p))
        return;
    // Counted as soon as the arrangement is accepted, so an attempt that ends at the range test
    // below is counted as well.
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count("UseObjectsHotspot", "MODULES", 1, 1, 1);
    // Equal edges mean a bare cursor; with a range spanned, say 100 to 400, the anchor is not set.
    if (p->RangeInfo.ri_Left != p->RangeInfo.ri_Right)
        return;
    RunDocObjectOperation(p, OP_ANCHOR, DOC_AFTER_REDRAW | DOC_AFTER_COUNT | DOC_AFTER_UNDO);
    (void)id;
}

void UpdateAnchor(ProjektInfo*, CCmdUI* ui, UINT) {
    // Shows merely that the operation exists. Arrangement and range are left to SetAnchor.
    ui->Enable(HasDocObjectCommand(OP_ANCHOR));
}

void Group(ProjektInfo* p, UINT id) {
    if (EvaluateDocCommandCondition(nullptr, 1, p, id))
        RunDocObjectOperation(p, OP_GROUP, 0);
}

void UpdateGroup(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(HasDocObjectCommand(OP_GROUP) && DocCondition(p, 1));
}

// "Dégrouper": the selected objects leave their groups; greyed when none of them is grouped.
void Ungroup(ProjektInfo* p, UINT id) {
    if (EvaluateDocCommandCondition(nullptr, 1, p, id))
        RunDocObjectOperation(p, OP_UNGROUP, 0);
}

void UpdateUngroup(ProjektInfo* p, CCmdUI* ui, UINT) {
    const DocObjectServices& s = GetDocObjectServices();
    // A missing commandState greys this item, whereas UpdateArrangementOperation treats it as no
    // objection. The state has to be exactly 1 here, while there anything but 0 passes.
    ui->Enable(HasDocObjectCommand(OP_UNGROUP) && DocCondition(p, 1) && s.commandState &&
               s.commandState(p, OP_UNGROUP) == 1);
}

void Colour(ProjektInfo* p, UINT id) {
    if (!RequireArrangement(p))
        return;
    const DocumentNeighbours& n = GetDocumentNeighbours();
    const DocObjectServices& s = GetDocObjectServices();
    // Both halves are checked before the requester opens, so nobody picks a colour that cannot be
    // applied. The note names the requester if that is missing, otherwise the object colours.
    if (!n.chooseColour || !s.setObjectColour) {
        NoteAbsentNeighbour(n.chooseColour ? "object colours" : "colour requester", id);
        return;
    }
    COLORREF colour = 0;
    if (!n.chooseColour(&colour))
        return;
    const ProjektInfo* newest = GetCurrentUndoProjekt(p);
    s.setObjectColour(p, id == 33055 ? 1 : 0, colour);
    RunDocAfterEdit(p, DOC_AFTER_REDRAW | DOC_AFTER_UNDO | DOC_AFTER_COUNT, newest);
}

void UpdateColour(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (!GetDocumentNeighbours().chooseColour || !GetDocObjectServices().setObjectColour) {
        ui->Enable(FALSE);
        return;
    }
    UpdateDocArrangementStrict(p, ui, id);
}

// --- Range commands ---

bool RangeCommandMayRun(ProjektInfo* p, bool needsUnlocked) {
    // Null is ruled out before the draw mode is asked. No arrangement is demanded, since range
    // commands are open to wave projects too, as UpdatePasteRange shows. Copying passes
    // needsUnlocked as false because it does not edit the project, and CheckProjektNotLocked is
    // then not called.
    if (!p || Storyboard(p))
        return false;
    return !needsUnlocked || CheckProjektNotLocked(p);
}

void CopyRange(ProjektInfo* p, UINT) {
    if (RangeCommandMayRun(p, false))
        RunDocObjectOperation(p, OP_COPY_RANGE, 0);
}

void CutDeleteExtractRange(ProjektInfo* p, UINT id) {
    if (!RangeCommandMayRun(p, true))
        return;
    // 57635 cuts, 32978 deletes and whatever remains, in kEntries 32979, extracts. UpdateEditRange
    // repeats the mapping and has to change along with it, or the item would reflect a different
    // operation from the one that runs.
    const UINT op = id == 57635 ? OP_CUT_RANGE : id == 32978 ? OP_DELETE_RANGE : OP_EXTRACT_RANGE;
    RunDocObjectOperation(p, op, 0);
}

void PasteRange(ProjektInfo* p, UINT) {
    if (RangeCommandMayRun(p, true))
        RunDocObjectOperation(p, OP_PASTE_RANGE, 0);
}

void UpdateCopyRange(ProjektInfo* p, CCmdUI* ui, UINT) {
    if (Storyboard(p) || !HasDocObjectCommand(OP_COPY_RANGE)) {
        ui->Enable(FALSE);
        return;
    }
    EnableDocStrict(ui, HasWaveRange(p));
}

void UpdateEditRange(ProjektInfo* p, CCmdUI* ui, UINT id) {
    const UINT op = id == 57635 ? OP_CUT_RANGE : id == 32978 ? OP_DELETE_RANGE : OP_EXTRACT_RANGE;
    if (Storyboard(p) || !HasDocObjectCommand(op)) {
        ui->Enable(FALSE);
        return;
    }
    EnableDocStrict(ui, HasEditableWaveRange(p));
}

void UpdatePasteRange(ProjektInfo* p, CCmdUI* ui, UINT) {
    if (Storyboard(p) || !HasDocObjectCommand(OP_PASTE_RANGE)) {
        ui->Enable(FALSE);
        return;
    }
    // The project type picks the clip: a wave project takes the wave clip, another type the
    // arrangement clip.
    ProjektInfo* clip =
        p ? FindClipProjekt(p->pi_Type == PI_TYPE_WAVE ? CLIP_KIND_WAVE : CLIP_KIND_ARRANGEMENT) : nullptr;
    // A non-null clip implies a non-null p, which makes the read of p->pi_Flags at the end valid.
    // The clip project is excluded as a target, so it is not pasted into itself, and an empty clip
    // greys the item.
    EnableDocStrict(ui, clip && clip != p && clip->pi_Size > 0 && !(p->pi_Flags & DOC_PROJECT_LOCKED));
}

// --- Cutting objects and scenes ---

void SplitAtCursor(ProjektInfo* p, UINT id) {
    // The item is enabled exactly when the split can run: stopped, an object at the cursor.
    if (LeaveHelpModeIfActive() || !RequireArrangement(p) || !EvaluateDocCommandCondition(nullptr, 16, p, id))
        return;
    RunDocObjectOperation(p, OP_SPLIT_AT_CURSOR, DOC_AFTER_REDRAW | DOC_AFTER_UNDO | DOC_AFTER_FILL);
}

void UpdateSplitAtCursor(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(HasDocObjectCommand(OP_SPLIT_AT_CURSOR) && DocCondition(p, 16));
}

void DeleteScenePart(ProjektInfo* p, UINT id) {
    if (!IsOpenArrangement(p))
        return;
    RunDocObjectOperation(p, id == 33483 ? OP_DELETE_SCENE_START : OP_DELETE_SCENE_END,
                          DOC_AFTER_REDRAW | DOC_AFTER_UNDO);
}

void UpdateDeleteScenePart(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(IsOpenArrangement(p) && HasDocObjectCommand(id == 33483 ? OP_DELETE_SCENE_START : OP_DELETE_SCENE_END));
}

void SplitAtRangeEdge(ProjektInfo* p, UINT id) {
    if (IsOpenArrangement(p))
        RunDocObjectOperation(p, id == 33259 ? OP_SPLIT_AT_START : OP_SPLIT_AT_END, DOC_AFTER_REDRAW);
}

void UpdateSplitAtRangeEdge(ProjektInfo* p, CCmdUI* ui, UINT id) {
    const bool start = id == 33259;
    // IsOpenArrangement comes first, and p is read after it. The edge counted is the one the
    // command will split at, left for 33259 and right for 33260; with no selected object there the
    // item is grey.
    ui->Enable(IsOpenArrangement(p) && HasDocObjectCommand(start ? OP_SPLIT_AT_START : OP_SPLIT_AT_END) &&
               CountSelectedObjectsAtPos(p, start ? p->RangeInfo.ri_Left : p->RangeInfo.ri_Right, 1) > 0);
}

void SegmentMovie(ProjektInfo* p, UINT id) {
    if (!IsOpenArrangement(p))
        return;
    const DocumentNeighbours& n = GetDocumentNeighbours();
    if (!n.createMovieFromRange) {
        NoteAbsentNeighbour("movie maker", id);
        return;
    }
    // Markers and cursor are read before the movie is made, because making it may change the
    // arrangement.
    const int32_t start = GetRangeStartPos(p), end = GetRangeEndPos(p);
    const int32_t cursor = p->RangeInfo.ri_Left;
    const int32_t last = GetEndOfLastObject(p, 1);
    if (!n.createMovieFromRange(p, cursor, last, 1))
        return;
    // START and END are reset when they lay at or behind the cursor, in the part handed to the new
    // movie. With the cursor at 1000, START at 0 and END at 5000, START stays and END goes to the
    // end of the last object, asked anew rather than taken from last.
    if (start >= cursor)
        SetCursorEntry(p, nullptr, MT_START, GetStartOfFirstObject(p), 0);
    if (end >= cursor)
        SetCursorEntry(p, nullptr, MT_END, GetEndOfLastObject(p, 1), 0);
}

void UpdateSegmentMovie(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(IsOpenArrangement(p) && GetDocumentNeighbours().createMovieFromRange != nullptr);
}

void RemoveAtCursor(ProjektInfo* p, UINT) {
    if (IsOpenArrangement(p))
        RunDocObjectOperation(p, OP_REMOVE_AT_CURSOR, DOC_AFTER_REDRAW | DOC_AFTER_UNDO);
}

void UpdateRemoveAtCursor(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(IsOpenArrangement(p) && HasDocObjectCommand(OP_REMOVE_AT_CURSOR));
}

// --- Object loops, curve points and other object commands ---

void ObjectLoop(ProjektInfo* p, UINT id) {
    if (EvaluateDocCommandCondition(nullptr, 1, p, id))
        RunDocObjectOperation(p, id == 34719 ? OP_LOOP_FORWARD : OP_LOOP_BACKWARD,
                              DOC_AFTER_REDRAW | DOC_AFTER_UNDO | DOC_AFTER_COUNT);
}

void UpdateObjectLoop(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(HasDocObjectCommand(id == 34719 ? OP_LOOP_FORWARD : OP_LOOP_BACKWARD) && DocCondition(p, 1));
}

void DeleteCurvePoints(ProjektInfo* p, UINT) {
    if (!IsOpenArrangement(p))
        return;
    const ProjektInfo* newest = GetCurrentUndoProjekt(p);
    // Unlike Delete this has no fallback to the objects: with no points deleted it returns without
    // a redraw or an undo step.
    if (!DeleteSelectedPointsOfSelectedObjects(p))
        return;
    RedrawDirtyTrackViews(p);
    RunDocAfterEdit(p, DOC_AFTER_UNDO, newest);
}

void NextStoryboardItem(ProjektInfo* p, UINT id) {
    if (!IsOpenArrangement(p) || GetMainScreenMode() != 1 || !Storyboard(p))
        return;
    const DocumentNeighbours& n = GetDocumentNeighbours();
    if (!n.nextStoryboardItem) {
        NoteAbsentNeighbour("storyboard items", id);
        return;
    }
    n.nextStoryboardItem(p);
}

void UpdateNextStoryboardItem(ProjektInfo* p, CCmdUI* ui, UINT) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    // Both entries must exist and the arrangement be open before hasNextStoryboardItem is called
    // with p; the order of the && tests ensures it.
    ui->Enable(n.nextStoryboardItem && n.hasNextStoryboardItem && IsOpenArrangement(p) && n.hasNextStoryboardItem(p));
}

// A window of a neighbour for the arrangement.
void OpenNeighbourWindow(ProjektInfo* p, void (*open)(ProjektInfo*), const char* name, UINT id) {
    // The arrangement is tested before the entry, so an absent window is noted just when the
    // command could otherwise have gone ahead.
    if (!IsOpenArrangement(p))
        return;
    if (!open) {
        NoteAbsentNeighbour(name, id);
        return;
    }
    open(p);
}

void ModelDump(ProjektInfo* p, UINT) {
    if (IsOpenArrangement(p))
        ShowObjectsListDialog(p);
}

void UpdateModelDump(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(IsOpenArrangement(p));
}

void ObjectProperties(ProjektInfo* p, UINT id) {
    if (RequireArrangement(p))
        OpenNeighbourWindow(p, GetDocumentNeighbours().openObjectProperties, "object properties dialog", id);
}

void UpdateObjectProperties(ProjektInfo*, CCmdUI* ui, UINT) {
    // The state is taken from the current arrangement; the document passed in is unused. Both
    // loops stop at the first selected object, as one is enough.
    ProjektInfo* current = GetCurrentArrangement();
    bool selected = false;
    if (current)
        for (SampleInfo* t = modelwalk::FirstTrack(current); t && !selected; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o && !selected; o = modelwalk::NextObject(o))
                selected = modelwalk::IsSelected(o);
    ui->Enable(selected && GetDocumentNeighbours().openObjectProperties != nullptr);
}

// --- File commands ---

// A project saved before is written in place, another goes through save-as.
void Save(ProjektInfo* p, UINT) {
    if (p)
        SaveProjektOrAsk(p, 0);
}

void SaveAs(ProjektInfo* p, UINT) {
    if (p)
        SaveProjektAs(p, 0, nullptr, nullptr, 0);
}

constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
// Keys without a modifier, used for Delete, T, D and U; FVIRTKEY has them matched as virtual keys,
// independent of Caps Lock.
constexpr BYTE kPlain = FVIRTKEY;

// Several ids may lead to one handler, which tells them apart by the id where it matters. 33485,
// 33486 and 33487 carry the keys for cut, copy and paste; their twins 32982, 32981 and 32985 have
// none. 34721 and 34722 run DocNoAction but take their state from the paste update entries.
const DocCommandEntry kEntries[] = {
    // Undo and redo.
    {33070, 0, &UndoRedo, &UpdateUndo, kCtrl, 'Z', 33070},
    {33071, 0, &UndoRedo, &UpdateRedo, kCtrl, 'Y', 33071},
    // Clipboard and deleting.
    {33120, 0, &Delete, &UpdateDelete, kPlain, VK_DELETE, 33120},
    {33485, 0, &Cut, &UpdateCutCopy, kCtrl, 'X', 33485},
    {33486, 0, &Copy, &UpdateCutCopy, kCtrl, 'C', 33486},
    {33487, 0, &Paste, &UpdatePaste, kCtrl, 'V', 33487},
    {34721, 0, &DocNoAction, &UpdatePaste, 0, 0, 0},
    {32982, 0, &Cut, &UpdateCutCopy, 0, 0, 0},
    {32981, 0, &Copy, nullptr, 0, 0, 0},
    {32985, 0, &Paste, &UpdatePaste, 0, 0, 0},
    {33121, 0, &Duplicate, &UpdateDuplicate, kCtrl, 'D', 33121},
    // Selecting, grouping, colouring.
    {33058, 0, &SelectAll, &UpdateSelectAll, kCtrl, 'A', 33058},
    {33059, 0, &RunArrangementOperation, &UpdateArrangementOperation, 0, 0, 0},
    {33031, 0, &RunArrangementOperation, &UpdateArrangementOperation, 0, 0, 0},
    {32986, 0, &RunArrangementOperation, &UpdateArrangementOperation, 0, 0, 0},
    {32987, 0, &RunArrangementOperation, &UpdateArrangementOperation, 0, 0, 0},
    {33057, 0, &RunArrangementOperation, &UpdateArrangementOperation, 0, 0, 0},
    {32988, 0, &SetAnchor, &UpdateAnchor, 0, 0, 0},
    {32983, 0, &Group, &UpdateGroup, kCtrl, 'L', 32983},
    {32984, 0, &Ungroup, &UpdateUngroup, 0, 0, 32984},
    {33051, 0, &Colour, &UpdateColour, 0, 0, 33051},
    {33055, 0, &Colour, &UpdateColour, 0, 0, 0},
    // Range commands.
    {57634, 0, &CopyRange, &UpdateCopyRange, 0, 0, 57634},
    {57635, 0, &CutDeleteExtractRange, &UpdateEditRange, 0, 0, 57635},
    {32978, 0, &CutDeleteExtractRange, &UpdateEditRange, 0, 0, 32978},
    {32979, 0, &CutDeleteExtractRange, &UpdateEditRange, 0, 0, 32979},
    {57637, 0, &PasteRange, &UpdatePasteRange, 0, 0, 57637},
    {34722, 0, &DocNoAction, &UpdatePasteRange, 0, 0, 0},
    // Cutting objects and scenes.
    {33482, 0, &SplitAtCursor, &UpdateSplitAtCursor, kPlain, 'T', 33482},
    {33060, 0, &SplitAtCursor, &UpdateSplitAtCursor, 0, 0, 33060},
    {33483, 0, &DeleteScenePart, &UpdateDeleteScenePart, kPlain, 'D', 33483},
    {33484, 0, &DeleteScenePart, &UpdateDeleteScenePart, kPlain, 'U', 33484},
    {33259, 0, &SplitAtRangeEdge, &UpdateSplitAtRangeEdge, 0, 0, 33259},
    {33260, 0, &SplitAtRangeEdge, &UpdateSplitAtRangeEdge, 0, 0, 33260},
    {33481, 0, &SegmentMovie, &UpdateSegmentMovie, FVIRTKEY | FALT, 'W', 33481},
    {35210, 0, &RemoveAtCursor, &UpdateRemoveAtCursor, 0, 0, 0},
    // Object loops and other object commands.
    {34719, 0, &ObjectLoop, &UpdateObjectLoop, 0, 0, 0},
    {34720, 0, &ObjectLoop, &UpdateObjectLoop, 0, 0, 0},
    {33080, 0, &DeleteCurvePoints, &UpdateDocArrangementStrict, 0, 0, 0},
    {33501, 0, &NextStoryboardItem, &UpdateNextStoryboardItem, 0, 0, 0},
    {33302, 0, &RunArrangementOperation, &UpdateArrangementOperation, 0, 0, 33302},
    {33500, 0, &ModelDump, &UpdateModelDump, FVIRTKEY | FCONTROL | FALT | FSHIFT, 'V', 0},
    {33072, 0, &ObjectProperties, &UpdateObjectProperties, kCtrl, 'E', 33072},
    // File commands.
    {57603, 0, &Save, nullptr, 0, 0, 0},
    // Ctrl+S saves the movie through its own command (33116, the file menu's "Enregistrer le
    // film"), which tells a failed save; this row only binds the key.
    {33116, 0, nullptr, nullptr, kCtrl, 'S', 0},
    {57604, 0, &SaveAs, nullptr, 0, 0, 0},
};

} // namespace

const DocCommandFamily& EditingCommandFamily() {
    // Built on the first call and kept for the rest of the program, so callers may hold on to the
    // reference. The row count comes from std::size, so a new row in kEntries needs no other
    // change here.
    static const DocCommandFamily family{"editing", kEntries, std::size(kEntries)};
    return family;
}
