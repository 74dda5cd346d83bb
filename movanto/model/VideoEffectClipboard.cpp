// The video-effect clipboard lives in the sample base as a heap cell holding one effect set.
// Every operation adds a copy of a set, so the clipboard and the current object keep theirs.
#include "model/VideoEffectClipboard.h"

#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "RuViCore/CoreFile.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <new>
#include <vector>

using modelwalk::IsKind;

namespace {

// Filled by copy in SetVideoEffectSetServices and all null until then, so HaveServices is asked
// before any of the pointers is used for reading or copying a set.
VideoEffectSetServices Services{}; // set at start-up

// A table with even one null entry counts as no services. The copy, paste and spread commands test
// this once and then call the four functions without further checks.
bool HaveServices() {
    return Services.readObjectEffects && Services.copyEffects && Services.addToObject &&
           Services.destroyEffects;
}

// Adds a copy of the set to the object and marks it for redraw.
bool AddCopy(const CVideoEffects* set, PlayListEntry* o) {
    // The temporary copy lives only inside this function: it is merged into the object and
    // destroyed again, and the caller still owns the set it passed in. A failed copy leaves the
    // object untouched and uncounted.
    CVideoEffects* copy = Services.copyEffects(set);
    if (!copy)
        return false;
    Services.addToObject(copy, o);
    Services.destroyEffects(copy);
    // The flag has to be set before the caller reaches RedrawDirtyTrackViews, which runs once
    // after all objects are done.
    o->ple_Flags |= PLE_CHANGED;
    return true;
}

enum class EffectFileKind { None, Visual, Audio };

// The file must exist as well as carry a known extension, so a path to a missing ".IFX" file gives
// None and the callers refuse it.
EffectFileKind KindOfEffectFile(const char* path) {
    if (!path || !CoreFileExists(path))
        return EffectFileKind::None;
    if (HasExtension(path, ".IFX") || HasExtension(path, ".CFX"))
        return EffectFileKind::Visual;
    if (HasExtension(path, ".AFX") || HasExtension(path, ".3FX"))
        return EffectFileKind::Audio;
    return EffectFileKind::None;
}

// An overlay object of an effect: grouped, with a handler and the overlay mark.
bool IsEffectOverlay(const PlayListEntry* o) {
    return o->ple_Group != 0 && o->ple_Handler != 0 && (o->ple_Flags2 & 0x80000u);
}

// Visual files skip effect overlays, audio files go by the audio kinds alone, and None fits no
// object.
bool FitsEffectFile(const PlayListEntry* o, EffectFileKind kind) {
    if (kind == EffectFileKind::Visual)
        return IsKind(o, OBJ_KIND_VISUAL_FAMILY) && !IsEffectOverlay(o);
    return kind == EffectFileKind::Audio && IsKind(o, SI_AUDIO_MASK);
}

// Spreads the current object's set over the visual objects the filter lets through.
template <typename Filter> int32_t SpreadCurrentEffects(ProjektInfo* a, Filter filter) {
    // -1 means that nothing could be spread (no arrangement, services, visual current object or
    // effect set). 0 means that the set was read but no object took it.
    if (!modelwalk::IsArrangement(a) || !HaveServices())
        return -1;
    PlayListEntry* current = GetCurrentObject(a);
    if (!current || !IsKind(current, OBJ_KIND_VISUAL_FAMILY))
        return -1;
    CVideoEffects* set = Services.readObjectEffects(current);
    if (!set)
        return -1;
    int32_t count = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsKind(o, OBJ_KIND_VISUAL_FAMILY) && filter(current, o) && AddCopy(set, o))
                ++count;
    Services.destroyEffects(set);
    // Comes after the loop because PushUndoProjekt records the arrangement as it is now, so the
    // new copy holds the added effects. One call covers all objects, which makes the whole spread
    // a single undo step.
    PushUndoProjekt(a);
    RedrawDirtyTrackViews(a);
    return count;
}

// The walk starts behind the current object, so the current object itself never counts as
// following. An object on another track is not reached and gives false.
bool FollowsOnItsTrack(const PlayListEntry* current, const PlayListEntry* o) {
    for (const PlayListEntry* n = modelwalk::NextObject(current); n; n = modelwalk::NextObject(n))
        if (n == o)
            return true;
    return false;
}

} // namespace

// The table is copied, so the caller's struct need not outlive the call. The clipboard has to be
// freed while Services still holds the old destroyEffects; after the assignment the old set would
// go to the new table's function.
void SetVideoEffectSetServices(const VideoEffectSetServices* services) {
    NoteServiceSeam("SetVideoEffectSetServices", services != nullptr);
    FreeVideoEffectClipboard(); // a set made by the old services goes with them
    Services = services ? *services : VideoEffectSetServices{};
    NoteServiceTable("SetVideoEffectSetServices", &Services);
}

const VideoEffectSetServices& GetVideoEffectSetServices() {
    return Services;
}

// Two levels are tested: the heap cell in the sample base and the set the cell points to.
bool HasVideoEffectClipboard() {
    return SampleBase && SampleBase->sb_VideoEffectClipboard && *SampleBase->sb_VideoEffectClipboard;
}

// Destroys the set first and then the cell that holds it. The pointer is reset, so a second call
// finds nothing to do.
void FreeVideoEffectClipboard() {
    if (!SampleBase || !SampleBase->sb_VideoEffectClipboard)
        return;
    if (*SampleBase->sb_VideoEffectClipboard && Services.destroyEffects)
        Services.destroyEffects(*SampleBase->sb_VideoEffectClipboard);
    delete SampleBase->sb_VideoEffectClipboard;
    SampleBase->sb_VideoEffectClipboard = nullptr;
}

// The new set and its cell are complete before the old clipboard is touched. An object without
// effects or a failed allocation therefore returns false and leaves the previous clipboard in
// place.
bool CopyVideoEffects(PlayListEntry* o) {
    if (!SampleBase || !o || !IsKind(o, OBJ_KIND_VIDEO_PICTURE) || !HaveServices())
        return false;
    CVideoEffects* set = Services.readObjectEffects(o);
    if (!set)
        return false;
    auto* holder = new (std::nothrow) CVideoEffects*(set);
    if (!holder) {
        Services.destroyEffects(set);
        return false;
    }
    // Must come before the assignment, since it deletes whatever cell the sample base points to at
    // that moment.
    FreeVideoEffectClipboard();
    SampleBase->sb_VideoEffectClipboard = holder;
    return true;
}

// The clipboard keeps its set, so the same effects can be pasted repeatedly. No undo step is
// recorded here, unlike in SpreadCurrentEffects.
int32_t PasteVideoEffects(ProjektInfo* a) {
    if (!a || !HasVideoEffectClipboard() || !HaveServices())
        return 0;
    const CVideoEffects* set = *SampleBase->sb_VideoEffectClipboard;
    int32_t count = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o) && IsKind(o, OBJ_KIND_VIDEO_PICTURE) && AddCopy(set, o))
                ++count;
    if (count)
        RedrawDirtyTrackViews(a);
    return count;
}

// Checks the kinds of the objects only and does not read the effects. The apply functions can
// still answer -1 after a true result when the current object has no effect set.
bool CanSpreadVideoEffects(ProjektInfo* a, bool followingOnly) {
    PlayListEntry* current = modelwalk::IsArrangement(a) && HaveServices() ? GetCurrentObject(a) : nullptr;
    if (!current || !IsKind(current, OBJ_KIND_VISUAL_FAMILY))
        return false;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o != current && IsKind(o, OBJ_KIND_VISUAL_FAMILY) &&
                (!followingOnly || FollowsOnItsTrack(current, o)))
                return true;
    return false;
}

// The filter also lets the current object through, so it receives its own set again and is
// included in the count.
int32_t ApplyVideoEffectsToAll(ProjektInfo* a) {
    return SpreadCurrentEffects(a, [](const PlayListEntry*, const PlayListEntry*) { return true; });
}

int32_t ApplyVideoEffectsToFollowing(ProjektInfo* a) {
    return SpreadCurrentEffects(a, FollowsOnItsTrack);
}

bool ApplyEffectFileToSelection(const char* path, bool ask) {
    const EffectFileKind kind = KindOfEffectFile(path);
    ProjektInfo* a = GetCurrentArrangement();
    if (kind == EffectFileKind::None || !a)
        return false;
    struct Target {
        PlayListEntry* object;
        int32_t track;
    };
    std::vector<Target> targets;
    int32_t index = 0;
    // The index advances for every track, also for those without a target: selected objects on the
    // first and third track get 0 and 2.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o) && FitsEffectFile(o, kind))
                targets.push_back({o, index});
    // A single fitting object is left to the caller, so nothing has been asked or loaded at this
    // point.
    if (targets.size() <= 1)
        return false;
    if (ask) {
        const CString all = LoadResString(IDS_APPLY_TO_ALL_SELECTED);
        const CString one = LoadResString(IDS_APPLY_TO_CURRENT_ONLY);
        CString message;
        message.Format(LoadResString(IDS_APPLY_EFFECT_FILE_TO_SELECTION), all.GetString(), one.GetString());
        if (!AskYesNoRemembered(IDS_APPLY_TO_ALL_SELECTED, IDS_APPLY_TO_CURRENT_ONLY, message.GetString(),
                                "HandleMultiselectionDialogForDragDrop", false))
            return false;
    }
    // Each drop lands in the middle of the part of the object no neighbour covers.
    std::vector<int32_t> positions;
    // An object from 1000 to 5000, with a neighbour ending at 2000 and the next starting at 6000,
    // has the free part 2000 to 5000 and the drop position 3500. A missing neighbour leaves the
    // object's own edge in force. The sum is formed in 64 bits because two large positions could
    // overflow 32.
    for (const Target& t : targets) {
        const PlayListEntry* o = t.object;
        const PlayListEntry* prev = modelwalk::PrevObject(o);
        const PlayListEntry* next = modelwalk::NextObject(o);
        const int64_t from = std::max<int64_t>(o->ple_StartZeit, prev ? prev->ple_EndZeit : o->ple_StartZeit);
        const int64_t to = std::min<int64_t>(o->ple_EndZeit, next ? next->ple_StartZeit : o->ple_EndZeit);
        positions.push_back(static_cast<int32_t>((from + to) / 2));
    }
    // All tracks and positions were fixed before the first load, so changes a load makes to the
    // arrangement do not move later drops, and the collected object pointers are no longer used.
    for (size_t i = 0; i < targets.size(); ++i)
        LoadFileIntoArrangement(path, path, targets[i].track, positions[i], a, 0, 1, 0, 0x4021u, 0);
    RedrawArrangement(a, 0);
    return true;
}

// False leaves the drop to the caller: no object at the position, one that is not selected or does
// not fit the file, or a refusal by ApplyEffectFileToSelection.
bool DropEffectFileOnObject(const char* path, int32_t position, int32_t track) {
    const EffectFileKind kind = KindOfEffectFile(path);
    ProjektInfo* a = GetCurrentArrangement();
    if (kind == EffectFileKind::None || !a)
        return false;
    PlayListEntry* target = FindTargetObject(a, position, track, nullptr, 0);
    if (!target || !modelwalk::IsSelected(target) || !FitsEffectFile(target, kind))
        return false;
    return ApplyEffectFileToSelection(path, true);
}
