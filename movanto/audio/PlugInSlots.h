// The effect slots that hold plug-in chains (tracks, objects, the master insert and the two aux
// returns): processing a mixed block through a slot's chain, starting and stopping every chain
// of an arrangement at playback start and stop, and the slot commands of the mixer and the
// object effect code.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

class FilterGraph;

// The object effect bits that keep an object's chain off.
#define PLE_DX_OFF_BITS (0x1u | 0x2u | 0x8u)
// A track's flag bit that StartAM clears.
#define TFX_FLAG_PLUGIN_PENDING 0x1000000u

// Slot operations.
#define SLOT_OP_IS_MUTED 1
#define SLOT_OP_TOGGLE_MUTE 2
#define SLOT_OP_OPEN 4
#define SLOT_OP_REMOVE 8

// Slot name flag: the short name.
#define SLOT_NAME_SHORT 0x200000u
// Insert flag: no property window.
#define SLOT_INSERT_NO_WINDOW 0x2000u

// Processing, on the thread that mixes the block. buffer holds bytes of interleaved stereo in
// the mix format and is processed in place.
void AMCalcBufferShortLoop(void* buffer, int32_t bytes, FilterGraph* graph);
void AMCalcBufferShortLoopForObject(PlayListEntry* object, void* buffer, int32_t bytes, FilterGraph* graph);
void ProcessBufferInBlocks(FilterGraph* graph, void* buffer, int32_t bytes);

// The chains the mixer runs, each when its slot is on: the master insert over the summed block
// (master flag 0x800), an aux bus's return chain over that bus's buffer (bus 0 or 1; true when a
// chain took the block, so the built-in reverb stays out), and an object's chain over the
// object's block before it joins its track (the effect-off bits clear).
void ProcessMasterInsert(MasterFXParamBlock* block, void* buffer, int32_t bytes);
bool ProcessAuxReturnChain(MasterFXParamBlock* block, int32_t bus, void* buffer, int32_t bytes);
void ProcessObjectChain(PlayListEntry* object, void* buffer, int32_t bytes);

// Arrangement-wide, GUI thread.
void StartAM(ProjektInfo* project);
void StopAM(ProjektInfo* project);
void CloseAllGrafs(ProjektInfo* project, int32_t keepObjectChains);
bool IsAMStarted();

// Slot commands.
int32_t OnPlugInMenuCommand(ProjektInfo* project, uint32_t command);
int32_t ExecuteSlotPlugInCommand(ProjektInfo* project, SampleInfo* track, PlayListEntry* object,
                                 uint32_t command, int32_t position);
void InsertPlugInIntoSlot(ProjektInfo* project, FilterGraph** slot, uint32_t kindAndFlags,
                          int32_t registryIndex, int32_t position);
void RemovePlugInFromSlot(ProjektInfo* project, FilterGraph** slot, int32_t unused, int32_t position);
int32_t ObjectSlotOperation(ProjektInfo* project, PlayListEntry* object, int32_t position, int32_t operation);
int32_t TrackSlotOperation(ProjektInfo* project, SampleInfo* track, int32_t position, int32_t operation,
                           uint32_t flags);
int32_t MasterSlotOperation(ProjektInfo* project, int32_t position, int32_t operation);
void TrackSlotName(ProjektInfo* project, SampleInfo* track, int32_t position, char* out, int32_t size,
                   uint32_t flags);
void MasterSlotName(ProjektInfo* project, int32_t position, char* out, int32_t size, uint32_t flags);
int32_t GraphPlugInName(int32_t position, char* out, int32_t size, FilterGraph* graph);
int32_t IsSlotActive(ProjektInfo* project, int32_t plugInId, FilterGraph* graph, int32_t kind);
int32_t ToggleSlotBypass(ProjektInfo* project, int32_t plugInId, FilterGraph* graph, int32_t kind);
void SlotShortName(ProjektInfo* project, int32_t plugInId, char* out, int32_t size, FilterGraph* graph,
                   int32_t kind);
void OpenSlotEditor(ProjektInfo* project, FilterGraph* graph, int32_t plugInId, int32_t kind);
int32_t SlotHasPlugIn(FilterGraph* graph, int32_t plugInId);
void SelectBuiltInReverb(ProjektInfo* project, int32_t kind);

// Copies of a chain are made lazily: the target slot gets a new graph holding the source's stored
// blob, marked as a copy; its plug-ins come with RestoreGraphState. Flag 0x10 copies nothing.
void CloneGraphForSlot(ProjektInfo* project, FilterGraph* source, FilterGraph** target, int32_t kind,
                       uint32_t flags);
void CloneObjectGraph(ProjektInfo* project, FilterGraph* source, FilterGraph** target, uint32_t flags);
void RestoreGraphState(FilterGraph* graph);

void CloseTrackGraph(TrackFXParamBlock* block, int32_t flags);
void CloseMasterGraph(MasterFXParamBlock* block);
void CloseObjectGraph(PlayListEntry* object);
void CloseGraphEditor(FilterGraph** slot);
void CloseGraphIfEmpty(FilterGraph** slot);

// The property window of a plug-in (its own dialog, built elsewhere) opens through this hook;
// without it nothing opens.
using PlugInWindowOpener = void (*)(FilterGraph* graph, int32_t position);
void SetPlugInWindowOpener(PlugInWindowOpener opener);
void OpenPlugInWindow(FilterGraph* graph, int32_t position);

// The mixer's pending plug-in context: 26 or 27 (the current track), 28 (the master insert),
// else none; the position and track it names.
void SetMixerPendingPlugIn(int32_t context, int32_t position, SampleInfo* track);
// The mixer redraws the slot commands ask for, counted until the mixer window takes them.
struct MixerRedraws {
    int32_t masterSection;
    int32_t trackStrip;
    int32_t views;
};
MixerRedraws& PendingMixerRedraws();

// Registers the object chains' release and copy with the model (done at start-up; again after a test
// replaced the services).
void RegisterPlugInSlotServices();
