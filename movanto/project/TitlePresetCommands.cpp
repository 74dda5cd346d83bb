// Title presets and the decoration of a range.
#include "project/TitlePresetCommands.h"

#include "AudioEffects/LockOrder.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/AppliedEffectPresets.h"
#include "project/EffectPresetCommands.h"
#include "project/EffectPresetFiles.h"
#include "project/MediaTypeDetection.h"
#include "project/ObjectFileReading.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFileHelpers.h"
#include "project/StoredVideoEffects.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreLists.h"
#include "core/ServiceSeams.h"

#include <afx.h>
#include <win32/messagebox.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const char kUnit[] = "TitlePresetCommands.cpp";
constexpr int32_t kTitleFileType = 202;
// Also the size that a caller's description buffer must have: edited text is copied back with this
// limit.
constexpr int kDescriptionSize = 260;

// Titles whose text is still to be rendered, queued by LoadTitleOrClipPreset while no title hook
// is set. The entries hold plain object pointers, so ForgetTitleRenderRequests has to run before a
// queued object is freed.
std::vector<TitleRenderRequest> g_Requests;

// A text chunk made up of zero bytes counts as no text, so it asks for no rendering.
bool HasTitleText(const PlayListEntry* o) {
    std::vector<uint8_t> text;
    return modelwalk::IsKind(o, SI_TITLE) && FindKeptObjectChunk(o, CKID_ttxt, &text) &&
           std::any_of(text.begin(), text.end(), [](uint8_t c) { return c != 0; });
}

// Takes the object off its track and sorts it into the track of the index (limited to the
// arrangement's tracks).
void PutOnTrack(ProjektInfo* a, PlayListEntry* o, int32_t index) {
    SampleInfo* from = FindTrackOfObjectIn(a, o);
    const int32_t count = static_cast<int32_t>(a->pi_SampleInfoList.count);
    if (!from || count <= 0)
        return;
    // With 6 tracks an index of 9 becomes 5 and -1 becomes 0, so callers may pass computed indexes
    // unchecked.
    SampleInfo* to = GetTrackByIndex(a, std::clamp(index, 0, count - 1));
    if (!to || to == from)
        return;
    // The object's node can be in one list only, so it leaves the old track, whose count goes
    // down, before it is sorted into the new one.
    ListRemove(&o->ple_Node, &from->si_PlayListEntryList.count, 0);
    InsertObjectSorted(o, to, false);
    o->ple_Flags |= PLE_CHANGED;
}

PlayListEntry* InsertTitleFile(ProjektInfo* a, const char* path, int32_t track, int32_t position) {
    HMMIO file = CoreFileExists(path) ? CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, 0) : nullptr;
    if (!file) {
        TraceLog("%s(%ld) InsertTitleFile ERROR: no title file %s\n", kUnit,
                 static_cast<int32_t>(__LINE__), path);
        return nullptr;
    }
    ObjectFileInsertion q;
    q.fileName = path;
    q.file = file;
    q.arrangement = a;
    q.trackIndex = track;
    q.position = position;
    PlayListEntry* o = ReadObjectFile(q);
    // The file is closed before the result is judged, so both outcomes release it. Null is
    // returned when nothing was read as well as when the object is not a title.
    CoreFileClose(file);
    return modelwalk::IsKind(o, SI_TITLE) ? o : nullptr;
}

// The standard title of the title folder, read as an object file onto the track at the position.
PlayListEntry* InsertStandardTitle(ProjektInfo* a, int32_t track, int32_t position) {
    char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    GetEffectPresetFolder(PresetFolder::Title, folder, MAX_PATH);
    CombinePath(path, folder, "title.tfx");
    return InsertTitleFile(a, path, track, position);
}

// Replaces the selection of the whole arrangement: an object that is not chosen loses its flag.
// The object must not be null.
void SelectObjectOrGroup(ProjektInfo* a, PlayListEntry* object) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // Group 0 means ungrouped. Without the test for it, choosing one ungrouped object
            // would select all the others that have no group.
            const bool chosen = o == object || (object->ple_Group && o->ple_Group == object->ple_Group);
            o->ple_Flags = chosen ? o->ple_Flags | PLE_SELECTED : o->ple_Flags & ~PLE_SELECTED;
        }
}

} // namespace

namespace {
TRunFileDialogWithDescription g_descriptionBox = nullptr; // set at start-up
} // namespace

PlayListEntry* InsertTitleFileObject(ProjektInfo* arrangement, const char* path, int32_t track, int32_t position) {
    return arrangement && path ? InsertTitleFile(arrangement, path, track, position) : nullptr;
}

PlayListEntry* InsertStandardTitleObject(ProjektInfo* arrangement, int32_t track, int32_t position) {
    return arrangement ? InsertStandardTitle(arrangement, track, position) : nullptr;
}

// Passing null takes the service away again, and RunFileDialogWithDescription falls back to its
// two separate steps.
void SetDescriptionFileDialogService(TRunFileDialogWithDescription run) {
    NoteServiceSeam("SetDescriptionFileDialogService", run != nullptr);
    g_descriptionBox = run;
}

// An installed service handles the whole request. Otherwise the file dialog comes first and the
// description is asked for in a second box; only the file dialog decides the result.
int RunFileDialogWithDescription(char* outPath, UINT titleId, char* folder, char* name, UINT filterId,
                                 char* description) {
    if (g_descriptionBox)
        return g_descriptionBox(outPath, titleId, folder, name, filterId, description);
    if (!RunFileDialogID(outPath, titleId, folder, name, filterId, 0))
        return 0;
    if (!description)
        return 1;
    std::string edited;
    win32::Question q;
    q.kind = "DescriptionField";
    q.caption = "Description :";
    q.text = description;
    q.defaultAnswer = IDCANCEL; // headless: the description stays
    q.pathAnswer = &edited;
    // Cancelling this box, or running outside the GUI thread, keeps the old description and still
    // counts as success, as the path is already chosen.
    if (IsGuiThread() && win32::Ask(q) == IDOK)
        SafeStrCopy(description, edited.c_str(), kDescriptionSize);
    return 1;
}

std::vector<TitleRenderRequest> TakeTitleRenderRequests() {
    std::vector<TitleRenderRequest> out;
    // The swap hands over the queued requests and leaves the queue empty, so a request is
    // delivered once.
    out.swap(g_Requests);
    return out;
}

// Removes every entry of the object, as repeated loads can have queued it more than once.
void ForgetTitleRenderRequests(const PlayListEntry* object) {
    std::erase_if(g_Requests, [object](const TitleRenderRequest& r) { return r.object == object; });
}

int SaveTitlePresetCommand(ProjektInfo* arrangement, PlayListEntry* title, char* description, HWND owner) {
    (void)owner;
    if (!arrangement || !modelwalk::IsKind(title, SI_TITLE))
        return 0;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {}, path[MAX_PATH] = {};
    GetEffectPresetFolder(PresetFolder::Title, folder, MAX_PATH);
    // The name field is printed with its size as the limit, so a name that fills it without a
    // terminating zero is not read beyond its end.
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof title->ple_Name), title->ple_Name);
    // A title without a name proposes an empty name instead of a bare ".tfx".
    if (*name)
        SetFileExtension(name, ".tfx", true);
    // The dialog works on a copy, so cancelling leaves the caller's description untouched. The
    // copy lives outside the loop and keeps the text typed so far when the dialog comes up again.
    char edited[kDescriptionSize] = {};
    if (description)
        SafeStrCopy(edited, description, kDescriptionSize);
    for (;;) {
        if (!RunFileDialogWithDescription(path, IDS_TITLE_PRESET_SAVE_TITLE, folder, name,
                                          IDS_TITLE_PRESET_FILTER, edited))
            return 0;
        if (!SetFileExtension(path, ".tfx", false))
            return 0;
        // A new file ends the loop without a question. Refusing to overwrite an existing one does
        // not cancel the command but opens the dialog again.
        if (!CoreFileExists(path) || AskPresetOverwrite(path, IDS_PRESET_BUTTON_CANCEL))
            break;
    }
    // The saved title carries no link; the title in the arrangement keeps its own.
    const int32_t link = title->ple_LinkId, linkWord = title->ple_LinkWords[0];
    // The writer is given the live title, so the link is cleared in the object itself. Nothing may
    // return between here and the restoring lines, or the title would lose its link.
    title->ple_LinkId = 0;
    title->ple_LinkWords[0] = 0;
    const int result = WriteEffectPresetFile(arrangement, modelwalk::FirstTrack(arrangement), title, path,
                                             CKID_STFX, 0, edited);
    title->ple_LinkId = link;
    title->ple_LinkWords[0] = linkWord;
    // The edited text goes back to the caller whether or not the file could be written.
    if (description)
        SafeStrCopy(description, edited, kDescriptionSize);
    return result == 1 ? 1 : 0;
}

int LoadTitlePresetCommand(PlayListEntry* title) {
    if (!modelwalk::IsKind(title, SI_TITLE))
        return 0;
    char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    GetEffectPresetFolder(PresetFolder::Title, folder, MAX_PATH);
    for (;;) {
        // The proposed name starts empty in each round, so a name that was not found is not
        // offered again.
        char name[MAX_PATH] = {};
        if (!RunFileDialogID(path, IDS_TITLE_PRESET_LOAD_TITLE, folder, name, IDS_TITLE_PRESET_FILTER, 1))
            return 0;
        if (!SetFileExtension(path, ".tfx", false))
            return 0;
        // The loop ends only with a file that exists; otherwise the user can retry, and any answer
        // but the first button ends the command.
        if (CoreFileExists(path))
            break;
        if (AskQuestion(LoadResStringDefault(IDS_PRESET_NOT_FOUND, "?"), IDS_PRESET_BUTTON_RETRY,
                        IDS_PRESET_BUTTON_CANCEL, MB_ICONEXCLAMATION) != 1)
            return 0;
    }
    const int result = LoadTitleOrClipPreset(title, path, 1, 1, 0);
    // The undo state is pushed after the load and only if it succeeded. LoadTitleOrClipPreset has
    // no push of its own, so a caller that wants an undo step adds it, as ApplyDecorationToRange
    // does too.
    if (result)
        if (ProjektInfo* a = FindArrangementOfObject(title))
            PushUndoProjekt(a);
    return result;
}

int LoadTitleOrClipPreset(PlayListEntry* object, const char* path, int reportErrors, int redraw,
                          uint32_t option) {
    // The object must already have its arrangement and track pointers; a loose object is refused
    // before the file is opened.
    if (!object || !object->ple_PI || !object->ple_Sample || !path || !*path)
        return 0;
    HMMIO file = CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, reportErrors);
    if (!file)
        return 0;
    // The lock covers the change of the effects, the restored bit and the text request. Opening
    // and closing the file stay outside it, and there is no return in between that could leave it
    // held.
    EnterAudioEngineLock(__FILE__, __LINE__);
    // Anti-cropping belongs to the object, not to the preset: the bit is noted before the load and
    // put back afterwards, whichever way the preset sets it and even if the load fails.
    const bool antiCropping = object->ple_FXActive.IsSet(EFFECT_ANTI_CROPPING);
    const int result = LoadEffectsIntoObject(path, file, object, 0, redraw, option);
    if (antiCropping)
        object->ple_FXActive.AtomicSetBit(EFFECT_ANTI_CROPPING);
    else
        object->ple_FXActive.AtomicClearBit(EFFECT_ANTI_CROPPING);
    // The preset's text came with its title record; the title code renders it (without the
    // title code the request is kept).
    if (result && (HasExtension(path, ".tfx") || HasExtension(path, ".cfx")) && HasTitleText(object)) {
        // With a hook the text is passed on at once, still under the lock; without one the request
        // waits for TakeTitleRenderRequests.
        if (GetTitleChunkHooks().recordReplaced)
            GetTitleChunkHooks().recordReplaced(object, path);
        else
            g_Requests.push_back({object, path});
    }
    SafeStrCopy(object->ple_SourceFileName, path, sizeof object->ple_SourceFileName);
    LeaveAudioEngineLock();
    CoreFileClose(file);
    return result;
}

int ApplyDecorationToRange(ProjektInfo* a, PlayListEntry* object, const char* path, int32_t start,
                           int32_t end, int reportErrors, int redraw) {
    // A clip-effect decoration is known by its extension (the import types give title files
    // only); whether it is one shows when its set is read.
    const bool clipEffect = path && HasCfxExtension(path);
    // The range must be non-empty and lie inside the object: for an object from 1000 to 5000, a
    // range of 2000 to 5000 is accepted and 2000 to 6000 is refused. These tests come before any
    // change to the arrangement.
    if (!a || !object || !path || !*path || start >= end || start < object->ple_StartZeit ||
        end > object->ple_EndZeit ||
        (!clipEffect && GetIFIType(path, kUnit, __LINE__, nullptr, 0) != kTitleFileType))
        return 0;
    const int32_t objectTrack = GetTrackIndexOfObject(a, object);
    if (objectTrack < 0)
        return 0;
    if (HasExtension(path, ".tfx")) {
        // The file's default track counts from the object's track: a default of 2 for an object on
        // track 1 gives 3. PutOnTrack limits the index later if there are fewer tracks.
        const int32_t target = GetDefaultTrackForFile(a, path) + objectTrack;
        PlayListEntry* title = InsertStandardTitle(a, target, start);
        if (!title)
            return 0;
        // The difference can be negative and then shortens the title: one that ends at 5000 for a
        // range ending at 4000 gets -1000. This comes before the load, so the preset meets a title
        // that already covers the range.
        if (title->ple_EndZeit != end)
            ExtendObjectEnd(title, end - title->ple_EndZeit, a);
        // Moved down by the preset's track span less one, so that a linked set placed around it
        // finds its tracks (the placement record's third word is a time, not a track count).
        PutOnTrack(a, title, GetTrackIndexOfObject(a, title) + ReadScoiWord(path, SCOI_TRACK_SPAN) - 1);
        LoadTitleOrClipPreset(title, path, reportErrors, 1, 0);
        // A link id after the load means that the preset brought a linked set, which is moved as a
        // whole; a single title is moved alone.
        if (title->ple_LinkId) {
            const std::vector<PlayListEntry*> linked = CollectLinkedObjects(a, title->ple_LinkId);
            int32_t lowest = INT32_MAX;
            for (PlayListEntry* o : linked)
                lowest = std::min(lowest, GetTrackIndexOfObject(a, o));
            std::vector<std::pair<PlayListEntry*, int32_t>> moves;
            // The distances between the tracks are kept while the topmost object lands on the
            // target: objects on tracks 4 and 5 with target 3 go to 3 and 4. All new indexes are
            // worked out before the first object moves.
            for (PlayListEntry* o : linked)
                moves.emplace_back(o, GetTrackIndexOfObject(a, o) - lowest + target);
            for (auto& [o, index] : moves)
                PutOnTrack(a, o, index);
        } else {
            // Takes back the shift made before the load, as a title without a linked set needs no
            // room above it.
            PutOnTrack(a, title, target);
        }
    } else {
        // The range goes into the object first: the linked set is placed over it, the object
        // leading it with the set's link id and the parts as its slaves. A file that brings no
        // such set is refused, the object's range before it put back.
        int32_t keptStart = 0, keptEnd = 0;
        // The earlier range is read before it is overwritten, since a refused file must leave the
        // object with it. If there was none, a start of -1 is stored instead.
        const bool hadRange = GetSavedPresetRange(object, &keptStart, &keptEnd);
        SetSavedPresetRange(object, start, end);
        // Three things must hold: the effects load, the object has a link id, and the lowest bit
        // of its first link word is set. The object's link fields are read only after the load,
        // which is what can fill them.
        if (!LoadObjectEffectsFromFile(path, nullptr, object, 1, 0, 0, 0) || !object->ple_LinkId ||
            !(object->ple_LinkWords[0] & 1)) {
            SetSavedPresetRange(object, hadRange ? keptStart : -1, keptEnd);
            return 0;
        }
        // Reading the set starts the object's preset memory afresh: the range is kept again.
        SetSavedPresetRange(object, start, end);
    }
    // Both branches meet here once everything is placed, so a refused decoration reaches neither
    // the undo push nor the selection.
    PushUndoProjekt(a);
    // The decorated object is selected with its group, not the title that was inserted.
    SelectObjectOrGroup(a, object);
    if (redraw)
        RedrawArrangement(a, 0);
    return 1;
}
