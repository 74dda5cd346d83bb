// Stepping through a multi-selection: what the dialog template shares between its instances.
#include "objects/BasePrevNextDialog.h"

#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "frames/FrameCache.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectCopies.h"
#include "objects/ObjectOperations.h"

#include <algorithm>
#include <vector>

namespace {

const PrevNextModelCalls kModelCalls{&MarkCurrentUndoProjekt, &CommitUndoProjekt, &RestoreUndoProjekt,
                                     &AskYesNoRemembered};
PrevNextModelCalls g_calls = kModelCalls; // GUI thread only

void AddTracksWithSelection(ProjektInfo* arrangement, std::vector<SampleInfo*>& tracks) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o)) {
                tracks.push_back(t);
                break;
            }
}

} // namespace

void SetPrevNextModelCalls(const PrevNextModelCalls* calls) {
    g_calls = calls ? *calls : kModelCalls;
}

const PrevNextModelCalls& GetPrevNextModelCalls() {
    return g_calls;
}

namespace prevnext {

bool IsDefaultCandidate(const PrevNextState& s, const PlayListEntry* object) {
    return object && !IsDependentGroupPart(object) && modelwalk::IsSelected(object) &&
           modelwalk::IsKind(object, s.kindMask) && object != s.current;
}

void ResetForInitialise(PrevNextState& s, ProjektInfo* arrangement, PlayListEntry* object, uint32_t kindMask,
                        uint32_t flags, CMapPtrToPtr* visited) {
    s.arrangement = arrangement;
    s.current = object;
    s.kindMask = kindMask;
    s.undoMode = (flags & PREVNEXT_UNDO_MODE) ? 1 : 0;
    s.visited = visited;
    s.multiMode = (flags & PREVNEXT_MULTI_MODE) ? 1 : 0;
    s.track = object ? FindTrackOfObjectIn(arrangement, object) : nullptr;
    s.selection.clear();
}

void CollectSelection(PrevNextState& s, bool (*test)(void* context, PlayListEntry* object), void* context) {
    for (SampleInfo* t = modelwalk::FirstTrack(s.arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (test(context, o))
                s.selection.push_back(o);
}

bool MarkVisited(PrevNextState& s) {
    if (!s.current || !s.arrangement)
        return false;
    if (s.visited)
        s.visited->SetAt(s.current, s.current);
    return true;
}

bool ButtonEnabled(const PrevNextState& s, int id) {
    const bool here = s.current && s.arrangement;
    switch (id) {
    case IDC_PREVNEXT_NEXT:
        return here && GetNeighbourObjectWithFlags(s.current, s.kindMask, 0) != nullptr;
    case IDC_PREVNEXT_PREV:
        return here && GetNeighbourObjectWithFlags(s.current, s.kindMask, 1) != nullptr;
    case IDC_PREVNEXT_APPLY_FROM_LAST:
        return here && s.lastObject;
    case IDC_PREVNEXT_APPLY_TO_ALL:
    case IDC_PREVNEXT_OBJECT_NAME:
        return here;
    default:
        return false;
    }
}

void UpdateButtons(const PrevNextState& s, HWND dialog) {
    if (!s.track || !dialog)
        return;
    for (int id : {IDC_PREVNEXT_NEXT, IDC_PREVNEXT_PREV, IDC_PREVNEXT_APPLY_FROM_LAST, IDC_PREVNEXT_APPLY_TO_ALL,
                   IDC_PREVNEXT_OBJECT_NAME})
        if (HWND control = ::GetDlgItem(dialog, id))
            ::EnableWindow(control, ButtonEnabled(s, id) ? TRUE : FALSE);
}

bool Step(PrevNextState& s, bool backward) {
    if (!s.track || !s.current || !s.arrangement)
        return false;
    if (s.multiMode && !s.selection.empty()) {
        const std::string message = LoadResText(IDS_PREVNEXT_STEP_QUESTION);
        if (!g_calls.ask || !g_calls.ask(IDS_PREVNEXT_STEP_YES, IDS_PREVNEXT_CANCEL, message.c_str(),
                                         PREVNEXT_KEY_STEP, false))
            return false;
        s.selection.clear();
    }
    PlayListEntry* neighbour = GetNeighbourObjectWithFlags(s.current, s.kindMask, backward ? 1 : 0);
    if (!neighbour)
        return false;
    s.lastObject = s.current;
    s.current = neighbour;
    MarkVisited(s);
    // The tracks whose selection changes are drawn again with their new selection marks.
    std::vector<SampleInfo*> marked;
    AddTracksWithSelection(s.arrangement, marked);
    ClearObjectFlagsOfArrangement(s.arrangement, PLE_SELECTED);
    SelectObjectWithGroup(s.arrangement, neighbour, PLE_SELECTED);
    NotifyObjectListeners(s.arrangement, neighbour, PE_OBJECT_PRESSED);
    AddTracksWithSelection(s.arrangement, marked);
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    for (SampleInfo* t : marked)
        InvalidateTrackViews(t, -1);
    if (TrackViewState* view = GetCurrentTrackView(s.arrangement))
        ScrollTrackView(s.arrangement, view, neighbour->ple_StartZeit, 0, 0, 1);
    ShowObjectFrame(s);
    return true;
}

bool IsCurrentChanged(const PrevNextState& s) {
    return s.current && (s.current->ple_Flags & PLE_CHANGED);
}

bool AskApplyToSelection(const PrevNextState& s) {
    (void)s;
    const std::string all = LoadResText(IDS_PREVNEXT_APPLY_ALL);
    const std::string one = LoadResText(IDS_PREVNEXT_APPLY_CURRENT);
    const std::string pattern = LoadResText(IDS_PREVNEXT_APPLY_QUESTION);
    CString message;
    message.Format(pattern.c_str(), all.c_str(), one.c_str());
    return g_calls.ask &&
           g_calls.ask(IDS_PREVNEXT_APPLY_ALL, IDS_PREVNEXT_APPLY_CURRENT, message.GetString(), PREVNEXT_KEY_APPLY,
                       false);
}

void MarkSelectionChanged(const PrevNextState& s) {
    for (PlayListEntry* o : s.selection)
        o->ple_Flags |= PLE_CHANGED;
    if (s.current)
        s.current->ple_Flags |= PLE_CHANGED;
}

void RedrawDirtyViews(const PrevNextState& s) {
    if (s.arrangement)
        RedrawDirtyTrackViews(s.arrangement);
}

void FoldUndo(const PrevNextState& s) {
    if (s.undoMode && s.arrangement && g_calls.commitUndo)
        g_calls.commitUndo(s.arrangement, s.undoCopy);
}

void RestoreUndo(const PrevNextState& s) {
    if (s.undoMode && s.arrangement && g_calls.restoreUndo)
        g_calls.restoreUndo(s.arrangement, s.undoCopy);
}

void ShowObjectFrame(const PrevNextState& s) {
    if (s.arrangement && s.current)
        ShowFrameFromCache(s.arrangement, s.current->ple_StartZeit);
}

} // namespace prevnext
