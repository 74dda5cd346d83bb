/*
 * Decides numbered command conditions in two stages: a gatherer reads the live project into a
 * plain facts structure, and a table of small tests judges those facts. Each table row names the
 * fact groups its test needs, which lets the gatherer skip costly walks over the arrangement.
 * EvaluateDocCommandCondition joins the two stages for menu updates and for commands, and handles
 * context-help mode first. The tests change nothing in the project.
 */
#include "views/DocCommandConditions.h"

#include "audio/Playback.h"
#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLookup.h"
#include "views/DocCommands.h"

#include <afxwin.h>

namespace {

// What a condition needs of the current object.
enum class Needs { Nothing, SelectedObject, AnyCurrentObject };

// A row's facts must cover what its test reads. A group left out is not gathered, so the test
// would judge the default values of DocConditionFacts without any error.
struct ConditionRow {
    int n;
    Needs needs;
    uint32_t facts; // the groups the test reads
    bool (*holds)(const DocConditionFacts&);
};

constexpr uint32_t kCur = DOC_FACT_CURRENT;

// One matching bit is enough. Without a source the flags are 0, so the answer is false for every
// mask.
bool Source(const DocConditionFacts& f, uint32_t bits) {
    return (f.sourceFlags & bits) != 0;
}

// Condition n of the command tables.
constexpr ConditionRow kConditions[] = {
    {1, Needs::SelectedObject, kCur, [](const DocConditionFacts&) { return true; }},
    {2, Needs::SelectedObject, kCur, [](const DocConditionFacts&) { return true; }},
    {3, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return Source(f, SI_TITLE); }},
    {4, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return Source(f, 0x2bu); }},
    {5, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return Source(f, SI_AUDIO_MASK); }},
    {6, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return Source(f, SI_AUDIO_MASK); }},
    {7, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return f.hasSource && Source(f, SI_MIDI); }},
    {8, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return !f.hasSource || !Source(f, SI_MIDI); }},
    {9, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return Source(f, SI_PICTURE); }},
    // The model keeps its undo copies newest first (index 0 the newest): 10 holds while a newer
    // copy exists (redo steps to it), 11 while an older one does (undo steps to it).
    {10, Needs::Nothing, DOC_FACT_UNDO, [](const DocConditionFacts& f) { return f.undoIndex > 0; }},
    {11, Needs::Nothing, DOC_FACT_UNDO, [](const DocConditionFacts& f) { return f.undoIndex + 1 < f.undoCount; }},
    {12, Needs::Nothing, DOC_FACT_CLIPBOARD, [](const DocConditionFacts& f) { return f.clipboardExists; }},
    {13, Needs::AnyCurrentObject, kCur,
     [](const DocConditionFacts& f) {
         // The selection is tested here and not through Needs, so an unselected current object
         // fails the condition but is still handed back as the object looked at.
         return (f.currentAny->ple_Flags & PLE_SELECTED) && (f.currentAnyFlags & SI_VIDEO);
     }},
    {14, Needs::SelectedObject, kCur | DOC_FACT_CURSOR,
     [](const DocConditionFacts& f) {
         // The start belongs to the object and the end does not: for an object from 100 to 200, a
         // cursor at 100 passes and one at 200 fails.
         return f.object->ple_StartZeit <= f.snappedCursor && f.snappedCursor < f.object->ple_EndZeit;
     }},
    {15, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return f.object->ple_HeadLength > 0; }},
    {16, Needs::Nothing, DOC_FACT_AT_CURSOR, [](const DocConditionFacts& f) { return !f.playing && f.objectAtCursor; }},
    {17, Needs::Nothing, DOC_FACT_COUNT, [](const DocConditionFacts& f) { return f.objectCount > 0; }},
    {18, Needs::Nothing, DOC_FACT_COUNT | DOC_FACT_BURNER, [](const DocConditionFacts& f) { return f.objectCount > 0 && f.burnerAvailable; }},
    {19, Needs::SelectedObject, kCur, [](const DocConditionFacts& f) { return Source(f, SI_PICTURE | SI_VIDEO); }},
};

const ConditionRow* FindCondition(int n) {
    for (const ConditionRow& row : kConditions)
        if (row.n == n)
            return &row;
    return nullptr;
}

// Both a missing object and an object without a sample give 0, so callers need no null checks of
// their own.
uint32_t SourceFlagsOf(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

} // namespace

int DocConditionHolds(int n, const DocConditionFacts& f, const PlayListEntry** looked) {
    // Cleared before the early returns, so the caller never reads a stale pointer when the
    // condition is refused.
    if (looked)
        *looked = nullptr;
    if (!f.openArrangement)
        return 0;
    // The open-arrangement test comes before the lookup, so even an unknown number gives 0 when no
    // arrangement is open.
    const ConditionRow* row = FindCondition(n);
    if (!row)
        return 1;
    const PlayListEntry* object = nullptr;
    if (row->needs == Needs::SelectedObject)
        object = f.object;
    else if (row->needs == Needs::AnyCurrentObject)
        object = f.currentAny;
    // This check must precede the test, because several rows dereference the object without
    // checking it.
    if (row->needs != Needs::Nothing && !object)
        return 0;
    // Set before the test runs, so the object is reported even when the result is 0.
    if (looked)
        *looked = object;
    return row->holds(f) ? 1 : 0;
}

uint32_t DocConditionFactGroups(int n) {
    const ConditionRow* row = FindCondition(n);
    return row ? row->facts : DOC_FACTS_ALL;
}

namespace {

// Whether an object lies across the position, so that a cut there splits it: one that only starts
// or ends there is left whole by the cut.
bool ObjectAcross(ProjektInfo* p, int32_t position) {
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (!modelwalk::IsTransition(o) && o->ple_StartZeit < position && position < o->ple_EndZeit)
                return true;
    return false;
}

} // namespace

DocConditionFacts GatherDocConditionFacts(ProjektInfo* p, uint32_t groups) {
    DocConditionFacts f;
    f.openArrangement = p && IsOpenArrangement(p);
    // Without an open arrangement the remaining facts keep their defaults and the project is not
    // read further.
    if (!f.openArrangement)
        return f;
    f.playing = IsPlayingFlagSet();
    if (groups & DOC_FACT_CURRENT) {
        PlayListEntry* current = GetCurrentObject(p);
        f.currentAny = current;
        f.currentAnyFlags = SourceFlagsOf(current);
        // The selected object is a narrower view of the current one; when it is unselected, object
        // stays null while currentAny is still filled.
        if (current && (current->ple_Flags & PLE_SELECTED)) {
            f.object = current;
            f.hasSource = current->ple_Sample != nullptr;
            f.sourceFlags = SourceFlagsOf(current);
        }
    }
    if (groups & DOC_FACT_UNDO) {
        // With three copies, index 0 allows undo (0 + 1 < 3) but no redo, and index 2 allows redo
        // but no undo (2 + 1 is not below 3).
        f.undoIndex = p->pi_UndoIndex;
        f.undoCount = p->pi_UndoPIList.count;
    }
    if (groups & DOC_FACT_CLIPBOARD)
        f.clipboardExists =
            FindClipProjekt(p->pi_Type == PI_TYPE_WAVE ? CLIP_KIND_WAVE : CLIP_KIND_ARRANGEMENT) != nullptr;
    if (groups & (DOC_FACT_CURSOR | DOC_FACT_AT_CURSOR)) {
        // Both cursor groups start from the same position but snap it differently: to the nearest
        // grid point for condition 14, downwards for condition 16.
        const int32_t cursor = GetCursorPosition(p);
        if (groups & DOC_FACT_CURSOR)
            f.snappedCursor = SnapPositionToGrid(p, cursor, SNAP_ROUND_NEAREST, SNAP_REQ_GRID_OR_FRAMES);
        if (groups & DOC_FACT_AT_CURSOR)
            // The cursor as the cut at the cursor takes it: snapped down to the grid and frames.
            f.objectAtCursor = ObjectAcross(p, SnapPositionToGrid(p, cursor, 0.0, SNAP_REQ_GRID_OR_FRAMES));
    }
    if (groups & DOC_FACT_COUNT)
        f.objectCount = CountArrangementObjects(p);
    // The disc host answers whether its burner is there.
    if (groups & DOC_FACT_BURNER) {
        const DocumentNeighbours& n = GetDocumentNeighbours();
        // An empty entry counts as no burner, so condition 18 then fails.
        f.burnerAvailable = n.isBurnerAvailable && n.isBurnerAvailable();
    }
    return f;
}

int LeaveHelpModeIfActive() {
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_bHelpMode)
        return 0;
    app->m_bHelpMode = FALSE;
    return 1;
}

int EvaluateDocCommandCondition(CCmdUI* ui, int n, ProjektInfo* project, uint32_t, PlayListEntry** object) {
    if (object)
        *object = nullptr;
    // Tested for commands alone: item updates pass a ui, and they must not end help mode before
    // the user has picked a command.
    if (!ui && LeaveHelpModeIfActive())
        return 0;
    // Asking for the groups of this condition keeps an update from walking every track when the
    // test needs no such facts.
    const DocConditionFacts facts = GatherDocConditionFacts(project, DocConditionFactGroups(n));
    const PlayListEntry* looked = nullptr;
    const int result = DocConditionHolds(n, facts, &looked);
    // The facts hold the object as const, but it came from the caller's mutable project, so
    // handing it back as mutable is valid.
    if (object)
        *object = const_cast<PlayListEntry*>(looked);
    if (ui)
        ui->Enable(result != 0);
    return result;
}
