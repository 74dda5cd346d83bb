// The transitions joined to the program: the document's transition commands (the menu ids from
// 50000, the plug-in settings 33403, applying to all, random transitions, cuts to beats), the
// preset file's records, and the lists loaded in a start-up step and cleared at exit.
#include "titles/Transitions.h"
#include "titles/TransitionsInternal.h"

#include "model/ModelFileServices.h"
#include "model/ObjectSearch.h"
#include "model/TrackQueries.h"
#include "model/ModelWalk.h"
#include "model/records/ProjektInfo.h"
#include "project/TransitionInfo.h"
#include "project/TransitionPresetFile.h"
#include "shell/ApplicationLifeCycle.h"
#include "views/DocCommands.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace transitions {

namespace {

// The document applies transitions once the program's table of them is complete.
constexpr int32_t kTransitionTableSize = 48;

// Keeps the handlers that were in place before; ids not dealt with here go on to them through
// Before().
CDocumentNeighbourTakeover g_neighbours; // GUI thread only

bool ApplyFromMenu(ProjektInfo* arrangement, PlayListEntry* object, int32_t number) {
    return ApplyTransitionToPLE(arrangement, object, number, true);
}

int32_t TableSize() {
    return kTransitionTableSize;
}

// Handles the plug-in settings alone and hands other ids to the former handler.
void OpenEffectDialog(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id != 33403) {
        CallDocNeighbour(g_neighbours.Before().openEffectDialog, "effect dialogs", id, arrangement, object,
                         id);
        return;
    }
    // The plug-in of the holder of the object's transition.
    PlayListEntry* holder = IsTreatAsFirst(object) ? HolderBefore(object) : HolderAfter(object);
    // An object with no transition on the side asked for first may still have one before it.
    if (!holder)
        holder = HolderBefore(object);
    const TransitionHostHooks& host = GetTransitionHostHooks();
    if (!holder)
        return;
    // The plug-in host is optional: without its hook the request is noted and dropped.
    if (!host.editHolderPlugin) {
        NoteAbsentNeighbour("video-effect plug-in host", id);
        return;
    }
    host.editHolderPlugin(arrangement, holder);
}

// The ids come in pairs that do the same. The last argument of ApplyTransitionToAll tells all
// objects (0) from the following ones (1).
void TransitionCommand(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    switch (id) {
    case 33507: // to all
    case 34679: // to all of the track
        ApplyTransitionToAll(arrangement, object, 0);
        return;
    case 35238: // to all following
    case 35239:
        ApplyTransitionToAll(arrangement, object, 1);
        return;
    case 33508: // random
    case 34680:
        ApplyRandomTransitions(arrangement, object);
        return;
    default:
        CallDocNeighbour(g_neighbours.Before().transitionCommand, "transitions", id, arrangement, object, id);
    }
}

// Takes over the cuts to beats alone; AdaptCutsToBeats shows its own messages, so its result isn't
// needed here.
void AudioTool(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == 34307) {
        AdaptCutsToBeats(arrangement);
        return;
    }
    CallDocNeighbour(g_neighbours.Before().audioTool, "tempo, beat and cleaning tools", id, arrangement,
                     object, id);
}

// ---- The preset file's records ----

std::string PresetFilePath(const char* name) {
    std::string file = name ? name : "";
    // A name with a separator is already a path and is returned unchanged, as is an empty one.
    if (file.empty() || file.find_first_of("/\\") != std::string::npos)
        return file;
    // A name alone is looked for among the transition files.
    for (CTransitionFilesList* list : {static_cast<CTransitionFilesList*>(&AlphaList()),
                                       static_cast<CTransitionFilesList*>(&ThreeDList()),
                                       static_cast<CTransitionFilesList*>(&PluginList())}) {
        // Each list is loaded before its entries are read. The first match wins, ignoring case, so
        // a file name present in several lists is taken from the alpha masks before the 3D files
        // and the plug-ins.
        list->Load();
        for (const TransitionFileEntry& e : list->Entries())
            if (strcasecmp(e.fileName.c_str(), file.c_str()) == 0)
                return e.path;
    }
    // A name that none of the lists holds is taken as a standard plug-in.
    return BuildStandardPluginPath(file);
}

bool ApplyPresetRecord(ProjektInfo* arrangement, PlayListEntry* object, const TransitionPresetInfo& info,
                       const std::vector<uint8_t>*, int32_t headerRate) {
    // The arrangement's rate comes first, then the rate of the preset file's header, then 44100:
    // without an arrangement, a header rate of 48000 is used.
    const int32_t rate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods
                         : headerRate > 0                            ? headerRate
                                                                     : 44100;
    const double fps = arrangement && arrangement->pi_FrameRate > 0 ? arrangement->pi_FrameRate : 25.0;
    // The record below holds a bare pointer into this string, so it has to stay alive until the
    // transition has been built from it.
    const std::string file = PresetFilePath(info.fileName);
    const CTransitionInfo::PresetRecord record{info.kind,      info.durationMs, info.secondDurationMs,
                                               file.c_str(),   info.overlapMs,  info.overlap2Ms,
                                               static_cast<uint32_t>(info.followerMode)};
    CTransitionInfo t(&record, nullptr, rate, fps);
    // A preset names a transition, never another preset.
    if (t.presetState == 0 || t.kind == TRANSITION_NOT_SET)
        return false;
    return t.ApplyToPLE(object, -1, false);
}

// The counterpart of ApplyPresetRecord: lengths in samples become milliseconds. *info is written
// only once the object's transition has been read, so false leaves it as it was.
bool DescribePresetRecord(ProjektInfo* arrangement, PlayListEntry* object, TransitionPresetInfo* info) {
    CTransitionInfo t;
    if (!object || !t.UpdateForPLE(object))
        return false;
    const int32_t rate = RateOf(arrangement);
    // 66150 samples at 44100 give 1500 ms.
    const auto ms = [rate](int32_t samples) { return samples * 1000.0 / rate; };
    info->kind = t.kind;
    info->durationMs = ms(t.GetLength(arrangement));
    // The second duration is filled for alpha transitions alone.
    info->secondDurationMs = t.kind == TRANSITION_ALPHA ? ms(t.offset) : 0.0;
    // A path longer than the field is cut off but still terminated.
    std::snprintf(info->fileName, sizeof info->fileName, "%s", t.path.c_str());
    info->followerMode = static_cast<int32_t>(t.styleBits);
    // DBL_MAX marks a fade that isn't set, which the transition keeps as a negative number; 0
    // remains a real length.
    info->overlapMs = t.fadeIn >= 0 ? ms(t.fadeIn) : DBL_MAX;
    info->overlap2Ms = t.fadeOut >= 0 ? ms(t.fadeOut) : DBL_MAX;
    return true;
}

// Registered by address, so it has static lifetime.
const TransitionPresetHooks kPresetHooks{&ApplyPresetRecord, &DescribePresetRecord};

// The arranger's transition menus offer every list, the alpha masks included.
bool BuildMenuForArranger(HMENU menu, UINT menuId, ProjektInfo*, PlayListEntry* object) {
    return BuildTransitionMenu(menu, menuId, object, true);
}

// The step reports itself done whatever the lists contain, so start-up goes on without transition
// files.
TLifeCycleResult LoadListsStep(CApplicationLifeCycle&) {
    LoadTransitionFileLists();
    return LIFECYCLE_DONE;
}

TLifeCycleResult ClearListsStep(CApplicationLifeCycle&) {
    ClearTransitionFileLists();
    return LIFECYCLE_DONE;
}

} // namespace

// Takes the document's handlers first; if that fails, nothing else is registered.
void RegisterTransitionServices() {
    using N = DocumentNeighbours;
    if (!g_neighbours.Take(&N::applyTransition, &ApplyFromMenu, &N::transitionTableSize, &TableSize,
                           &N::buildTransitionMenu, &BuildMenuForArranger, &N::markObjectForMenu,
                           &MarkTransitionMenuObject, &N::openEffectDialog, &OpenEffectDialog,
                           &N::transitionCommand, &TransitionCommand, &N::audioTool, &AudioTool))
        return;
    SetTransitionPresetHooks(&kPresetHooks);
    // The current services are copied, one member is changed and the whole is set again, which
    // keeps what others have registered there.
    TModelFileServices files = ModelFileServices();
    files.dropTransitionFile = &DropTransitionFile;
    SetModelFileServices(&files);
    // UnregisterTransitionServices has to use the same two step names, or the functions would stay
    // registered.
    CApplicationLifeCycle::SetStepFunction("Transition file lists", &LoadListsStep);
    CApplicationLifeCycle::SetStepFunction("Transition file lists released", &ClearListsStep);
}

// Undoes the registration in the same order. If the handlers can't be given back, the other hooks
// stay in place as well.
void UnregisterTransitionServices() {
    if (!g_neighbours.GiveBack())
        return;
    SetTransitionPresetHooks(nullptr);
    TModelFileServices files = ModelFileServices();
    files.dropTransitionFile = nullptr;
    SetModelFileServices(&files);
    CApplicationLifeCycle::SetStepFunction("Transition file lists", nullptr);
    CApplicationLifeCycle::SetStepFunction("Transition file lists released", nullptr);
}

} // namespace transitions
