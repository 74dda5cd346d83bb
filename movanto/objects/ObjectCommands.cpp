// The document's editing commands by id.
#include "objects/ObjectCommands.h"
#include "objects/ImportWindow.h"

#include "model/NewProjects.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"
#include "objects/AutoPlayRegistration.h"
#include "objects/ObjectCopies.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectsInternal.h"
#include "objects/RangeOperations.h"
#include "objects/ObjectVolume.h"
#include "objects/OldFileHooks.h"
#include "objects/AspectSwitches.h"
#include "objects/ProcessedCopies.h"
#include "objects/SceneDetection.h"
#include "objects/StoryboardDrawModeWindow.h"
#include "objects/TrackEditing.h"
#include "model/ObjectSearch.h"
#include "audio/samples/SampleKernels.h"
#include "objects/ObjectEd.h"
#include "views/DocObjectServices.h"
#include "views/StoryboardShare.h"

// Turns the document's command ids into calls of the object editing functions and hooks that
// dispatch into the document through one table of function pointers. RegisterObjectServices hands
// the table over, and from then on the document can reach RunObjectCommand, SetObjectColour,
// ProcessObjects and CommandState through it. RunObjectCommand tells whether the id belongs to
// object editing, not whether anything changed: a command that finds nothing to work on still
// gives true, and a null project gives false for every id. UnregisterObjectServices withdraws the
// table before it takes down the other hooks.
bool RunObjectCommand(ProjektInfo* p, UINT command) {
    if (!p)
        return false;
    int32_t from = 0, to = 0;
    switch (command) {
    case CMD_SELECT_ALL:
        SelectAllObjects(p);
        return true;
    case CMD_TOGGLE_SELECTION:
        ToggleObjectSelection(p);
        return true;
    case CMD_MARK_SELECTED:
        MarkSelectedObjects(p);
        return true;
    case CMD_UNMARK_SELECTED:
        UnmarkSelectedObjects(p);
        return true;
    case CMD_SELECT_IN_RANGE:
        SelectObjectsInRange(p, TOO_SELECT_TOUCHING, true);
        return true;
    case CMD_DELETE_UNSELECTED:
        DeleteObjectsByMode(p, 0);
        return true;
    case CMD_DELETE_SELECTED:
        DeleteObjectsByMode(p, 1);
        return true;
    case CMD_SET_ANCHOR:
        SetAnchorOfSelectedObjects(p);
        return true;
    case CMD_GROUP:
        BuildGroup(p);
        return true;
    case CMD_UNGROUP:
        DissolveSelectedGroups(p);
        return true;
    case CMD_SPLIT_AT_START:
    case CMD_SPLIT_AT_END:
        // Both ends are fetched in one call although only one is used; the id then picks from or
        // to. Group numbers are renumbered only after a split that reports success.
        GetSnappedRange(p, &from, &to);
        if (SplitSelectedObjectsAt(p, command == CMD_SPLIT_AT_START ? from : to))
            RenumberGroupsOfPastedObjects(p);
        return true;
    case CMD_SPLIT_AT_CURSOR:
        SplitObjectsAtCursor(p, 0);
        return true;
    case CMD_DELETE_SCENE_START:
    case CMD_DELETE_SCENE_END:
        // The scene is looked up at the snapped START position, not at the raw one; the last
        // argument chooses the part behind it over the part in front.
        RemoveScenePart(p, SnapPositionToGrid(p, p->RangeInfo.ri_Left, 0.0, 6),
                        command == CMD_DELETE_SCENE_END);
        return true;
    case CMD_COPY_OBJECTS:
        CopySelectedToClipboard(p);
        return true;
    case CMD_CUT_OBJECTS:
        CutSelectedToClipboard(p);
        return true;
    case CMD_DUPLICATE:
        DuplicateSelectedObjects(p);
        return true;
    case CMD_PASTE_OBJECTS:
        // 3 sets both flag bits of PasteClipboardArrangement: 1 records an undo step, 2 redraws
        // the arrangement.
        PasteClipboardArrangement(p, 3);
        return true;
    case CMD_DELETE_RANGE:
        DeleteProjectRange(p, IDS_PROGRESS_DELETE);
        return true;
    case CMD_EXTRACT_RANGE:
        ExtractProjectRange(p);
        return true;
    case CMD_COPY_RANGE:
        CopyProjectRange(p);
        return true;
    case CMD_CUT_RANGE:
        CutProjectRange(p);
        return true;
    case CMD_PASTE_RANGE:
        PasteProjectRange(p, 3);
        return true;
    case CMD_VIDEO_16_TO_9:
        ToggleVideo16To9(p);
        return true;
    case CMD_CROP_16_TO_9:
        ToggleCropTo16To9(p);
        return true;
    case CMD_TOGGLE_OFF:
        ToggleOffOfSelectedObjects(p);
        return true;
    case CMD_REMOVE_STYLE_EFFECTS:
        // Without a current object nothing is removed, yet the command counts as handled.
        if (PlayListEntry* current = GetCurrentObject(p))
            RemoveStyleEffects(p, current);
        return true;
    case CMD_REMOVE_AT_CURSOR:
        RemoveObjectAtCursor(p);
        return true;
    case CMD_LOOP_FIT:
    case CMD_LOOP_UNFIT:
        ApplyObjectLoop(p, command == CMD_LOOP_FIT);
        return true;
    case CMD_ADD_TRACK:
        // No movie has more tracks than a new one: a file of more would not open again.
        if (p->pi_SampleInfoList.count >= ARRANGEMENT_TRACK_LIMIT)
            ::MessageBeep(MB_ICONEXCLAMATION);
        else
            InsertTracksByFlags(p, INSERT_TRACKS_APPEND | INSERT_TRACKS_UNDO | INSERT_TRACKS_VIEWS, 1);
        return true;
    default:
        // The volume commands are taken as one closed range of ids. An id with a case of its own
        // never gets here, but a new id without one that falls between these two bounds would be
        // run as a volume step.
        if (command >= CMD_VOLUME_PLUS_20 && command <= CMD_VOLUME_OTHER) {
            SetVolumeStepOfSelected(p, static_cast<int32_t>(command));
            return true;
        }
        return false;
    }
}

namespace {

// Packs the command and its value for ProcessSelectedObjects. The value is narrowed from double to
// float on the way, so digits beyond float precision are lost.
int32_t ProcessObjects(ProjektInfo* arrangement, UINT command, double value) {
    ChangeObjectsParams params{arrangement, static_cast<int32_t>(command), static_cast<float>(value), 0};
    return ProcessSelectedObjects(&params, true);
}

// The state of a command: -1 for ids without one, otherwise 0 or 1 for the last three cases, where
// a null arrangement gives 0. The two 16:9 cases pass the arrangement on unchecked and return what
// their function reports.
int CommandState(ProjektInfo* arrangement, UINT command) {
    switch (command) {
    case CMD_VIDEO_16_TO_9:
        return IsVideo16To9(arrangement);
    case CMD_CROP_16_TO_9:
        return IsCropTo16To9On(arrangement);
    case CMD_REMOVE_STYLE_EFFECTS: {
        const PlayListEntry* current = arrangement ? GetCurrentObject(arrangement) : nullptr;
        return current && HasStyleEffects(arrangement, current) ? 1 : 0;
    }
    case CMD_UNGROUP:
        return arrangement && SelectionHasGroup(arrangement) ? 1 : 0;
    case CMD_ADD_TRACK:
        // A movie at a new one's track count takes no more.
        return arrangement && arrangement->pi_SampleInfoList.count < ARRANGEMENT_TRACK_LIMIT ? 1 : 0;
    default:
        return -1;
    }
}

// Only 1 addresses the second colour; every other value of which sets the first.
void SetObjectColour(ProjektInfo* arrangement, int which, COLORREF colour) {
    if (which == 1)
        SetColour2OfSelectedObjects(arrangement, colour);
    else
        SetColourOfSelectedObjects(arrangement, colour);
}

} // namespace

void RegisterObjectServices() {
    // Static because its address is handed on and has to stay valid after this function returns.
    // The entries are positional, so their order must follow the members of DocObjectServices.
    static DocObjectServices services{&RunObjectCommand, nullptr,         nullptr,       nullptr, nullptr,
                                      nullptr,           &SetObjectColour, &ProcessObjects, &CommandState};
    // Comes before SetDocObjectServices, so that the storyboard's part has been dealt with when
    // the document receives the table.
    FillStoryboardServices(&services);
    SetDocObjectServices(&services);
    RegisterStoryboardWindowClass();
    SetObjectDeletion(&DeleteObjectFromTrackLocked);
    RegisterOldFileHooks();
    InstallAutoPlayHandlers();
    // The import window and the movie selector of the screen layout.
    RegisterObjectLayoutWindows();
    // The object properties and length dialogs behind the document's commands.
    RegisterObjectDialogs();
    // The document's scene detection.
    RegisterSceneDetectionNeighbours();
}

void UnregisterObjectServices() {
    // First of all, so that the document no longer gets at the commands while the rest is being
    // torn down.
    SetDocObjectServices(nullptr);
    ClearStoryboardClipboard();
    RevokeStoryboardWindowClass();
    SetObjectDeletion(nullptr);
    UnregisterOldFileHooks();
    RemoveAutoPlayHandlers();
    UnregisterObjectDialogs();
}
