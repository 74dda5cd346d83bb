// Plug-in chains in effect slots: the real-time processing call, the start and stop of every
// chain of an arrangement, and the slot commands.
#include "audio/PlugInSlots.h"

#include "audio/AudioWindowHooks.h"
#include "audio/AuxReverb.h"
#include "audio/PlugInFilters.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInGraphStore.h"
#include "audio/PlugInPersistence.h"
#include "audio/PlugInLog.h"
#include "audio/PlugInRegistry.h"
#include "audio/samples/SaveSampleBase.h"
#include "RuViCore/SampleConvert.h"
#include "core/TextHelpers.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"

#include "win32/sysinfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One flag for the whole program, not one per project. StartAM sets it as its last step and StopAM
// does nothing while it is 0; being atomic, it can be read from another thread without a lock.
std::atomic<int32_t> g_amStarted{0};
PlugInWindowOpener g_windowOpener = nullptr; // set at start-up
// The mixer's menu target and the redraws its commands ask for: GUI thread only.
int32_t g_pendingContext = 0;
int32_t g_pendingPosition = 0;
SampleInfo* g_pendingTrack = nullptr;
// Counters that the slot commands raise. PendingMixerRedraws hands out this very object by
// reference, so a change made through that reference is made here.
MixerRedraws g_redraws{};

// The same numbers as PLUGIN_SLOT_* in PlugInRegistry.h. They must stay equal, because mt_Kind of
// the menu target is compared with them.
constexpr int32_t kSlotTrack = 1;
constexpr int32_t kSlotMaster = 2;
constexpr int32_t kSlotAux1 = 3;
constexpr int32_t kSlotObject = 5;
constexpr int32_t kSlotAux2 = 6;

// The records keep a chain as void*. Taking the field by reference yields the address of the field
// itself, so that InitializeGraf and CloseGraf work on the record and not on a copy of the
// pointer.
FilterGraph** SlotOf(void*& pointer) {
    return reinterpret_cast<FilterGraph**>(&pointer);
}
// An unchecked cast: the pointer must be null or a FilterGraph. Null stays null.
FilterGraph* GraphOf(void* pointer) {
    return static_cast<FilterGraph*>(pointer);
}

bool IsArrangement(const ProjektInfo* project) {
    return project && project->pi_Type == PI_TYPE_ARRANGEMENT;
}

// The next track is fetched after fn has returned, so fn must not free or unlink the track it is
// given. ForEachObject has the same rule for objects.
template <typename Fn> void ForEachTrack(ProjektInfo* project, Fn fn) {
    for (SampleInfo* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t;
         t = CountedListNext<SampleInfo>(t))
        fn(t);
}

template <typename Fn> void ForEachObject(SampleInfo* track, Fn fn) {
    for (PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
         o = CountedListNext<PlayListEntry>(o))
        fn(o);
}

// The bits mean "off": a single one of them set in the object switches its whole chain off.
bool ObjectChainOn(const PlayListEntry* object) {
    return (object->ple_FXBypassGroups & PLE_DX_OFF_BITS) == 0;
}

// The format is checked before the graph runs; StartAM and the processing call keep the same
// order.
void CheckAndRun(FilterGraph* graph) {
    if (!graph)
        return;
    graph->CheckGraphFormat();
    graph->RunGraph();
}

// A kind other than aux 1 gives the aux 2 flag, so callers have to make sure of IsAuxKind first.
// The same holds for ReverbOffFlag.
uint32_t ReverbOnFlag(int32_t kind) {
    return kind == kSlotAux1 ? MFX_FLAG_REVERB_AUX1 : MFX_FLAG_REVERB_AUX2;
}
uint32_t ReverbOffFlag(int32_t kind) {
    return kind == kSlotAux1 ? MFX_FLAG_REVERB_AUX1_OFF : MFX_FLAG_REVERB_AUX2_OFF;
}
bool IsAuxKind(int32_t kind) {
    return kind == kSlotAux1 || kind == kSlotAux2;
}
bool ReverbOnBus(const ProjektInfo* project, int32_t kind) {
    return project && IsAuxKind(kind) && (project->pi_MasterFX.mf_Flags & ReverbOnFlag(kind)) != 0;
}

// Goes from slot id to position to node. The id is a number kept in the node, the position its
// place in the chain from 0, which shifts when a plug-in before it comes or goes. Null for a null
// graph or an unknown id.
PInNode* NodeWithId(FilterGraph* graph, int32_t id) {
    if (!graph)
        return nullptr;
    int32_t position = 0;
    if (FAILED(graph->FindNodeBySlotId(id, &position, nullptr)))
        return nullptr;
    PInNode* node = nullptr;
    graph->FindNodeByPosition(position, &node);
    return node;
}

void CopyCut(char* out, int32_t size, const char* text) {
    if (!out || size <= 0)
        return;
    // strncpy writes no terminator when the text fills the space, hence the explicit zero below.
    // With size 4, "Reverb" becomes "Rev". A null text gives an empty string.
    std::strncpy(out, text ? text : "", static_cast<size_t>(size - 1));
    out[size - 1] = 0;
}

// The slot of an explicit command target: the object, else the track, else the master insert.
FilterGraph** TargetSlot(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t* kind) {
    // The order decides when several are given: an object wins over its track, and the master is
    // taken when both are null. The kind is written even if the result is null, which happens for
    // a null project with neither object nor track.
    if (object) {
        *kind = kSlotObject;
        return SlotOf(object->ple_DxPlugins);
    }
    if (track) {
        *kind = kSlotTrack;
        return SlotOf(track->si_MixerBlock.tf_Plugin);
    }
    *kind = kSlotMaster;
    return project ? SlotOf(project->pi_MasterFX.mf_MasterInsert) : nullptr;
}

void ReleaseObjectChain(PlayListEntry* object) {
    CloseObjectGraph(object);
}

// The copy holds stored settings and is marked GRAPH_STATE_CLONE; its plug-ins are built when
// RestartObjectChain gets to it. Null when the source is no filter graph or the clone could not be
// made.
void* CopyObjectChain(ProjektInfo* project, void* source) {
    FilterGraph* copy = nullptr;
    if (IsFilterGraph(source))
        CloneObjectGraph(project, static_cast<FilterGraph*>(source), &copy, 0);
    return copy;
}

// Needs the slot and not just the graph, because CloseGraphEditor closes the whole graph when it
// has no plug-ins left.
void CloseObjectChainEditor(void** slot) {
    if (slot && IsFilterGraph(*slot))
        CloseGraphEditor(reinterpret_cast<FilterGraph**>(slot));
}

void RestartObjectChain(void* chain) {
    if (IsFilterGraph(chain))
        RestoreGraphState(static_cast<FilterGraph*>(chain));
}

void FreeObjectChain(void** slot, int32_t mode) {
    if (slot && IsFilterGraph(*slot))
        CloseGraf(reinterpret_cast<FilterGraph**>(slot), mode);
}

// The object's chain over stereo floats (a rendering of its effects): in the mix format's pieces
// of one output buffer, each checked for a full delivery, so that a plug-in that fails or throws
// fails the rendering instead of passing the audio on unprocessed. A 16-bit mix runs the chain
// on 16-bit values.
int32_t ApplyObjectChainToFloats(PlayListEntry* object, float* values, int32_t bytes, void* chain) {
    // Returns 1 when processed, 0 when the object's chain is switched off and the values are
    // untouched, -1 on failure. After a failure part-way, the pieces before it are already
    // processed in place.
    if (!object || !values || bytes < 0 || !IsFilterGraph(chain))
        return -1;
    if (!ObjectChainOn(object))
        return 0;
    auto* graph = static_cast<FilterGraph*>(chain);
    // The processing call does not start a suspended graph, so this counts as a failure.
    if (graph->IsGraphSuspended())
        return -1;
    const bool asFloat = MixFormatIsFloat();
    // One stereo frame in the mix format: two floats of 4 bytes or two 16-bit values of 2 bytes.
    const int32_t frameBytes = asFloat ? 8 : 4;
    // At least one frame, or the loop below would not advance with an output buffer of 0.
    const int32_t pieceFrames = std::max(OutputSamplesPerBuffer(), 1);
    std::vector<int16_t> narrow(asFloat ? 0 : static_cast<size_t>(pieceFrames) * 2);
    // The input is stereo float at 8 bytes a frame; a remainder of less than one frame is left
    // alone. 8192 bytes are 1024 frames, which at 480 frames a piece run as 480, 480 and 64.
    const int32_t frames = bytes / 8;
    for (int32_t done = 0; done < frames;) {
        const int32_t n = std::min(pieceFrames, frames - done);
        // Two interleaved values per frame; widened to 64 bits before the multiplication so that
        // it cannot overflow.
        float* at = values + 2 * static_cast<int64_t>(done);
        void* piece = at;
        if (!asFloat) {
            // 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 would be 32768 and is clamped
            // to 32767. Without the clamp, loud values would not fit into 16 bits.
            for (int32_t i = 0; i < 2 * n; ++i)
                narrow[static_cast<size_t>(i)] =
                    static_cast<int16_t>(std::clamp(std::nearbyint(at[i] * 32768.0f), -32768.0f, 32767.0f));
            piece = narrow.data();
        }
        // Cleared for each piece so that the check below cannot see the result of the piece
        // before. The call returns nothing and swallows exceptions, which leaves this state as the
        // sign of success.
        graph->fg_DeliveryState = 0;
        AMCalcBufferShortLoopForObject(object, piece, n * frameBytes, graph);
        if (graph->fg_DeliveryState != DELIVERY_AS_SENT)
            return -1;
        // The chain worked on the narrow copy, so its result has to be brought back into the
        // caller's floats.
        if (!asFloat)
            ConvertInt16ToFloat(at, narrow.data(), 2 * n);
        done += n;
    }
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Processing.

void ProcessBufferInBlocks(FilterGraph* graph, void* buffer, int32_t bytes) {
    // Without a source there is nothing to push into, and the buffer stays as it was.
    if (!graph || !buffer || bytes <= 0 || !graph->fg_Source)
        return;
    // Block size in bytes, at least 4 so that the loop advances. With 512 float samples a block
    // has 4096 bytes, and a buffer of 10000 bytes goes out as 4096, 4096 and 1808.
    const int32_t block = std::max(OutputSamplesPerBuffer() * (MixFormatIsFloat() ? 8 : 4), 4);
    auto* p = static_cast<BYTE*>(buffer);
    for (int32_t done = 0; done < bytes;) {
        const int32_t n = std::min(block, bytes - done);
        // PushBuffer takes no arguments, so the graph must be pointed at the piece before each
        // push.
        graph->SetProcessBuffers(p + done, n);
        graph->fg_Source->Stream()->PushBuffer();
        done += n;
    }
}

void AMCalcBufferShortLoop(void* buffer, int32_t bytes, FilterGraph* graph) {
    AMCalcBufferShortLoopForObject(nullptr, buffer, bytes, graph);
}

void AMCalcBufferShortLoopForObject(PlayListEntry* object, void* buffer, int32_t bytes, FilterGraph* graph) {
    if (!bytes || !buffer || !graph)
        return;
    try {
        // Starts the chain on its first buffer if nobody did so earlier, as with object chains
        // that StartAM has only checked. A suspended graph is not started, which keeps it still
        // while a slot command changes it.
        if (graph->GraphState(0) != State_Running && !graph->IsGraphSuspended()) {
            graph->CheckGraphFormat();
            // The object has to be known before the graph runs. It is set on a start only; a graph
            // already running keeps the one it has.
            if (object)
                graph->fg_ObjectContext = object;
            graph->RunGraph();
        }
        ProcessBufferInBlocks(graph, buffer, bytes);
    } catch (...) {
        // The exception stops here so that it does not reach the audio code. Blocks already pushed
        // stay as they are, and the caller gets no sign of it.
        OutputDebugStringA("DX FX: Exception in AMCalcBufferShortLoop!\n");
    }
}

void ProcessMasterInsert(MasterFXParamBlock* block, void* buffer, int32_t bytes) {
    // Needs both the chain and its switch MFX_FLAG_PLUGIN; ProcessAuxReturnChain below asks for
    // the chain alone.
    if (block && block->mf_MasterInsert && (block->mf_Flags & MFX_FLAG_PLUGIN))
        AMCalcBufferShortLoop(buffer, bytes, GraphOf(block->mf_MasterInsert));
}

// Bus 0 is aux 1 and bus 1 is aux 2. True means that the bus has a chain, not that its processing
// succeeded, since the processing call reports nothing.
bool ProcessAuxReturnChain(MasterFXParamBlock* block, int32_t bus, void* buffer, int32_t bytes) {
    if (!block || (bus != 0 && bus != 1))
        return false;
    void* chain = bus == 0 ? block->mf_Aux1Plugin : block->mf_Aux2Plugin;
    if (!chain)
        return false;
    AMCalcBufferShortLoop(buffer, bytes, GraphOf(chain));
    return true;
}

void ProcessObjectChain(PlayListEntry* object, void* buffer, int32_t bytes) {
    if (object && object->ple_DxPlugins && ObjectChainOn(object))
        AMCalcBufferShortLoopForObject(object, buffer, bytes, GraphOf(object->ple_DxPlugins));
}

// ---------------------------------------------------------------------------------------------
// Arrangement-wide.

bool IsAMStarted() {
    return g_amStarted.load() != 0;
}

void StartAM(ProjektInfo* project) {
    if (!IsArrangement(project))
        return;
    // With 1 the object chains run from the start. Otherwise they are only checked here, and
    // AMCalcBufferShortLoopForObject runs each one when its first buffer arrives.
    const int32_t immediate = GetImmObjectStart();
    ForEachTrack(project, [&](SampleInfo* track) {
        CheckAndRun(GraphOf(track->si_MixerBlock.tf_Plugin));
        ForEachObject(track, [&](PlayListEntry* object) {
            FilterGraph* graph = GraphOf(object->ple_DxPlugins);
            if (!graph || !ObjectChainOn(object))
                return;
            graph->CheckGraphFormat();
            if (immediate == 1)
                graph->RunGraph();
        });
        // Cleared for each track, with or without a chain, once its own chain and those of its
        // objects are dealt with.
        track->si_MixerBlock.tf_Flags &= ~TFX_FLAG_PLUGIN_PENDING;
    });
    MasterFXParamBlock& master = project->pi_MasterFX;
    CheckAndRun(GraphOf(master.mf_MasterInsert));
    // With bit 0x4000 set the aux 1 chain is left out here, and StopAM leaves it out by the same
    // test; bit 0x8000 does this for aux 2. The tests in both functions have to match.
    if (!(master.mf_Flags & 0x4000u))
        CheckAndRun(GraphOf(master.mf_Aux1Plugin));
    if (!(master.mf_Flags & 0x8000u))
        CheckAndRun(GraphOf(master.mf_Aux2Plugin));
    g_amStarted = 1;
}

void StopAM(ProjektInfo* project) {
    OutputDebugStringA("StopAM\n");
    if (!IsArrangement(project) || !g_amStarted)
        return;
    ForEachTrack(project, [&](SampleInfo* track) {
        StopGraph(GraphOf(track->si_MixerBlock.tf_Plugin));
        // Unlike StartAM this does not ask ObjectChainOn: a chain may have been switched off after
        // it was started and must still be stopped.
        ForEachObject(track, [&](PlayListEntry* object) { StopGraph(GraphOf(object->ple_DxPlugins)); });
    });
    MasterFXParamBlock& master = project->pi_MasterFX;
    StopGraph(GraphOf(master.mf_MasterInsert));
    if (!(master.mf_Flags & 0x4000u))
        StopGraph(GraphOf(master.mf_Aux1Plugin));
    if (!(master.mf_Flags & 0x8000u))
        StopGraph(GraphOf(master.mf_Aux2Plugin));
    g_amStarted = 0;
}

// A nonzero keepObjectChains closes the track and master chains and leaves those of the objects.
// The aux chains are closed whatever the flag bits say that StartAM tests. An exception ends the
// pass at that point and does not reach the caller.
void CloseAllGrafs(ProjektInfo* project, int32_t keepObjectChains) {
    if (!IsArrangement(project))
        return;
    try {
        ForEachTrack(project, [&](SampleInfo* track) {
            CloseGraf(SlotOf(track->si_MixerBlock.tf_Plugin), 1);
            if (!keepObjectChains)
                ForEachObject(track,
                              [&](PlayListEntry* object) { CloseGraf(SlotOf(object->ple_DxPlugins), 1); });
        });
        MasterFXParamBlock& master = project->pi_MasterFX;
        CloseGraf(SlotOf(master.mf_MasterInsert), 1);
        CloseGraf(SlotOf(master.mf_Aux1Plugin), 1);
        CloseGraf(SlotOf(master.mf_Aux2Plugin), 1);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Slot commands.

void SetPlugInWindowOpener(PlugInWindowOpener opener) {
    g_windowOpener = opener;
}

void OpenPlugInWindow(FilterGraph* graph, int32_t position) {
    if (g_windowOpener && graph)
        g_windowOpener(graph, position);
}

// Contexts 26, 27 and 28 make OnPlugInMenuCommand work on the slot given here; with another value
// it uses the target of the plug-in menu. The track is kept as a bare pointer, so it must live
// until the command has run.
void SetMixerPendingPlugIn(int32_t context, int32_t position, SampleInfo* track) {
    g_pendingContext = context;
    g_pendingPosition = position;
    g_pendingTrack = track;
}

MixerRedraws& PendingMixerRedraws() {
    return g_redraws;
}

void InsertPlugInIntoSlot(ProjektInfo* project, FilterGraph** slot, uint32_t kindAndFlags,
                          int32_t registryIndex, int32_t position) {
    if (!slot)
        return;
    // Index of the plug-in to insert behind, -1 for the front. With three plug-ins, position 0
    // gives -1, position 1 gives 0, and a large one such as 4096 gives min(3, 4096) - 1 = 2, the
    // last. A new graph keeps -1.
    int32_t after = -1;
    // The low byte of kindAndFlags is the slot kind, the bits above it are flags. Creation can
    // fail and leave the slot null, hence the check below.
    if (!*slot)
        InitializeGraf(slot, project, GRAPH_TYPE_REALTIME, static_cast<int32_t>(kindAndFlags & 0xFFu), 0);
    else
        after = std::min<int32_t>(static_cast<int32_t>((*slot)->GetCount()), position) - 1;
    FilterGraph* graph = *slot;
    if (!graph)
        return;
    // The chain is changed only between suspend and resume, so that the processing call does not
    // start it half-built.
    graph->SuspendGraph();
    const HRESULT hr = graph->InsertPlugIn(after, registryIndex, nullptr, 1);
    graph->ResumeGraph();
    // Exactly 0 counts as inserted, so other success codes open no window. The new plug-in sits at
    // after + 1; the limit keeps the position inside the chain.
    if (hr == 0 && !(kindAndFlags & SLOT_INSERT_NO_WINDOW))
        OpenPlugInWindow(graph, std::min<int32_t>(after + 1, static_cast<int32_t>(graph->GetCount()) - 1));
}

void RemovePlugInFromSlot(ProjektInfo*, FilterGraph** slot, int32_t, int32_t position) {
    if (!slot || !*slot)
        return;
    FilterGraph* graph = *slot;
    graph->SuspendGraph();
    graph->RemovePlugInSafe(position, 1);
    graph->ResumeGraph();
    // A chain without plug-ins does not stay in the slot. The graph must not be used after this,
    // and callers have to read the slot again.
    if (graph->IsEmpty())
        CloseGraf(slot, 0);
}

void SelectBuiltInReverb(ProjektInfo* project, int32_t kind) {
    if (!project || !IsAuxKind(kind))
        return;
    MasterFXParamBlock& master = project->pi_MasterFX;
    // The project has one built-in reverb for both aux buses, so choosing it for one bus takes it
    // from the other.
    const int32_t other = kind == kSlotAux1 ? kSlotAux2 : kSlotAux1;
    master.mf_Flags |=
        ReverbOnFlag(kind) | (kind == kSlotAux1 ? MFX_FLAG_AUX1_RETURNS : MFX_FLAG_AUX2_RETURNS);
    master.mf_Flags &= ~ReverbOnFlag(other);
    ReverbSetup(project, &master.mf_Reverb);
    // The bypass of this bus is lifted after ReverbSetup, so a reverb bypassed earlier is heard
    // again once it is chosen.
    master.mf_Flags &= ~ReverbOffFlag(kind);
    ++g_redraws.masterSection;
    EchoRecord echo{};
    echo.mode = ECHO_MODE_REVERB;
    echo.time = static_cast<int32_t>(master.mf_Reverb.rv_ReverbTime);
    // The level is the wet share on a scale to 32767: a dry fraction of 0.25 gives 0.75 * 32767,
    // cut to 24575.
    echo.level = static_cast<int32_t>((1.0f - master.mf_Reverb.rv_DryFraction) * 32767.0f);
    audiowindows::OpenReverbDialog(1649, &echo, &master.mf_Reverb);
}

int32_t OnPlugInMenuCommand(ProjektInfo* project, uint32_t command) {
    if (g_pendingContext == 26 || g_pendingContext == 27 || g_pendingContext == 28) {
        // Context 28 drops the track, and with no object either, TargetSlot then picks the master
        // insert.
        SampleInfo* track = g_pendingContext == 28 ? nullptr : g_pendingTrack;
        return ExecuteSlotPlugInCommand(project, track, nullptr, command, g_pendingPosition);
    }
    const PlugInMenuTarget& target = GetPlugInMenuTarget();
    auto** slot = reinterpret_cast<FilterGraph**>(target.mt_Slot);
    const int32_t kind = target.mt_Kind;
    const int32_t id = target.mt_PlugInId;
    if (IsAuxKind(kind) && project) {
        // Reverb and plug-in exclude each other in an aux slot. Choosing the reverb goes on as
        // PLUGIN_CMD_NONE, which removes the plug-in with this slot id; another command takes the
        // reverb off the bus together with its bypass.
        if (command == PLUGIN_CMD_REVERB) {
            SelectBuiltInReverb(project, kind);
            command = PLUGIN_CMD_NONE;
        } else {
            project->pi_MasterFX.mf_Flags &= ~(ReverbOnFlag(kind) | ReverbOffFlag(kind));
        }
    }
    if (!slot)
        return 0;
    if (*slot) {
        FilterGraph* graph = *slot;
        int32_t position = 0, registryValue = 0;
        int32_t after = -1;
        bool insert = command >= PLUGIN_CMD_NONE + 1;
        if (SUCCEEDED(graph->FindNodeBySlotId(id, &position, &registryValue))) {
            // The plug-in already in the slot was chosen again, so its window opens and the chain
            // stays. The third listed plug-in has command 50001 + 3 = 50004, which matches a
            // registry value of 4.
            if (command == static_cast<uint32_t>(50000 + registryValue)) {
                OpenPlugInWindow(graph, position);
                return 0;
            }
            graph->SuspendGraph();
            graph->RemovePlugIn(position, 1);
            // When a replacement follows, the graph stays suspended until after the insertion, so
            // the chain does not run in between without the plug-in.
            if (!insert)
                graph->ResumeGraph();
            // Puts the replacement at the place of the old one: removed from position 2, it is
            // inserted behind 1.
            after = position - 1;
        } else if (insert) {
            graph->SuspendGraph();
            // Behind the plug-in with the nearest lower id, else at the front.
            int32_t best = -1, bestId = -1, index = 0;
            // Keeps the chain in the order of the slot ids. For id 5 and a chain with ids 2, 7, 4
            // the nearest lower id is 4 at index 2, so the new plug-in goes behind index 2. Id 0
            // goes to the front.
            for (POSITION pos = graph->GetHeadPosition(); pos; ++index) {
                const PInNode* node = graph->GetNext(pos);
                if (id != 0 && node->pn_SlotId < id && node->pn_SlotId > bestId) {
                    bestId = node->pn_SlotId;
                    best = index;
                }
            }
            after = best;
        }
        if (insert) {
            // Menu commands count from PLUGIN_CMD_NONE + 1 and registry indexes here from 0:
            // command 50004 is index 2.
            if (graph->InsertPlugIn(after, static_cast<int32_t>(command - (PLUGIN_CMD_NONE + 1)), nullptr,
                                    0) == 0) {
                PInNode* node = nullptr;
                // The insertion knows nothing of the slot id. Without this step the mixer could
                // not find the plug-in again, since its lookups go by id.
                if (SUCCEEDED(graph->FindNodeByPosition(after + 1, &node)))
                    node->pn_SlotId = id;
                OpenPlugInWindow(graph, after + 1);
            }
            graph->ResumeGraph();
        }
        // Reached after a plain removal as well as after a replacement that failed; both can leave
        // the chain without plug-ins.
        if (graph->IsEmpty())
            CloseGraf(slot, 1);
    } else if (command >= PLUGIN_CMD_NONE + 1 && project) {
        // An empty slot gets its graph only now that there is a plug-in to put in. If the
        // insertion fails, the graph, still empty, is closed again below.
        InitializeGraf(slot, project, GRAPH_TYPE_REALTIME, kind, 0);
        if (FilterGraph* graph = *slot) {
            graph->SuspendGraph();
            const HRESULT hr =
                graph->InsertPlugIn(-1, static_cast<int32_t>(command - (PLUGIN_CMD_NONE + 1)), nullptr, 0);
            PInNode* node = nullptr;
            if (hr == 0 && SUCCEEDED(graph->FindNodeByPosition(0, &node)))
                node->pn_SlotId = id;
            graph->ResumeGraph();
            if (hr == 0)
                OpenPlugInWindow(graph, 0);
            else if (graph->IsEmpty())
                CloseGraf(slot, 1);
        }
    }
    if (project)
        ++g_redraws.masterSection;
    return 0;
}

int32_t ExecuteSlotPlugInCommand(ProjektInfo* project, SampleInfo* track, PlayListEntry* object,
                                 uint32_t command, int32_t position) {
    int32_t kind = 0;
    FilterGraph** slot = TargetSlot(project, track, object, &kind);
    if (!slot)
        return 0;
    // Removal comes first, both for "none" and for a replacement. It may close the graph, in which
    // case InsertPlugInIntoSlot makes a new one.
    if (command >= PLUGIN_CMD_NONE) {
        RemovePlugInFromSlot(project, slot, 0, position);
        ++(kind == kSlotMaster ? g_redraws.masterSection : g_redraws.trackStrip);
        if (command == PLUGIN_CMD_NONE)
            return 0;
    }
    // Signed, so that commands below the first plug-in become negative and insert nothing: 50002
    // gives 0, 50000 gives -2.
    const int32_t index = static_cast<int32_t>(command) - static_cast<int32_t>(PLUGIN_CMD_NONE + 1);
    if (index >= 0 && index < PlugInMenuCount()) {
        // 4096 lies past the end of the chain, so the plug-in goes behind the last one and not to
        // the position just freed.
        InsertPlugInIntoSlot(project, slot, static_cast<uint32_t>(kind), index, 4096);
        char name[PLUGIN_NAME_BYTES] = {};
        // PlugInName counts from 1 while the insertion counts from 0, hence the + 1.
        if (SUCCEEDED(PlugInName(index + 1, name)))
            CountPlugInUse(name);
    }
    // Choosing a plug-in also switches the chain of the slot on, or the new plug-in would not be
    // heard.
    if (object) {
        object->ple_FXBypassGroups &= ~PLE_DX_OFF_BITS;
    } else if (track) {
        track->si_MixerBlock.tf_Flags |= MFX_FLAG_PLUGIN;
        ++g_redraws.trackStrip;
    } else if (project) {
        project->pi_MasterFX.mf_Flags |= MFX_FLAG_PLUGIN;
        ++g_redraws.masterSection;
    }
    return 1;
}

namespace {

// The operations shared by the three slot forms; switchOn runs when a muted plug-in is switched
// on (and for every open), removed when it goes.
template <typename SwitchOn, typename Removed>
int32_t SlotOperation(ProjektInfo* project, FilterGraph** slot, int32_t position, int32_t operation,
                      SwitchOn switchOn, Removed removed) {
    // An empty slot or a position without a plug-in gives 0 for each operation, so 0 from
    // SLOT_OP_IS_MUTED can also mean that nothing is there.
    if (!slot || !*slot)
        return 0;
    FilterGraph* graph = *slot;
    PInNode* node = nullptr;
    if (FAILED(graph->FindNodeByPosition(position, &node)))
        return 0;
    // Read before switchOn and ToggleMute, which may change what the cases below decide by.
    const bool muted = node->pn_State == PLUGIN_MUTED;
    switch (operation) {
    case SLOT_OP_IS_MUTED:
        return muted ? 1 : 0;
    case SLOT_OP_TOGGLE_MUTE:
        // Unmuting one plug-in does nothing audible while its whole chain is off, so the chain is
        // switched on first. Muting leaves that switch alone.
        if (muted)
            switchOn();
        graph->ToggleMute(position);
        return 1;
    case SLOT_OP_OPEN:
        switchOn();
        // Opening also unmutes, so that what is set in the window can be heard.
        if (muted)
            graph->ToggleMute(position);
        OpenPlugInWindow(graph, position);
        return 1;
    case SLOT_OP_REMOVE:
        // The node and perhaps the graph are gone after this; removed therefore only counts
        // redraws.
        RemovePlugInFromSlot(project, slot, 0, position);
        removed();
        return 1;
    default:
        return 0;
    }
}

} // namespace

int32_t ObjectSlotOperation(ProjektInfo* project, PlayListEntry* object, int32_t position,
                            int32_t operation) {
    if (!object)
        return 0;
    return SlotOperation(
        project, SlotOf(object->ple_DxPlugins), position, operation,
        [&] { object->ple_FXBypassGroups &= ~PLE_DX_OFF_BITS; }, [] { ++g_redraws.views; });
}

int32_t TrackSlotOperation(ProjektInfo* project, SampleInfo* track, int32_t position, int32_t operation,
                           uint32_t) {
    if (!track)
        return 0;
    return SlotOperation(
        project, SlotOf(track->si_MixerBlock.tf_Plugin), position, operation,
        [&] {
            track->si_MixerBlock.tf_Flags |= MFX_FLAG_PLUGIN;
            ++g_redraws.trackStrip;
        },
        [] { ++g_redraws.trackStrip; });
}

int32_t MasterSlotOperation(ProjektInfo* project, int32_t position, int32_t operation) {
    if (!project)
        return 0;
    // The master passes an empty switchOn: unmuting or opening a plug-in here leaves the switch of
    // the insert as it is.
    return SlotOperation(
        project, SlotOf(project->pi_MasterFX.mf_MasterInsert), position, operation, [] {},
        [] { ++g_redraws.masterSection; });
}

namespace {

void SlotName(FilterGraph* graph, int32_t position, char* out, int32_t size, uint32_t flags) {
    PInNode* node = nullptr;
    if (graph && SUCCEEDED(graph->FindNodeByPosition(position, &node)))
        CopyCut(out, size, flags & SLOT_NAME_SHORT ? node->pn_ShortName : node->pn_Name);
    else
        CopyCut(out, size, flags & SLOT_NAME_SHORT ? "" : LoadResString(2757));
}

} // namespace

void TrackSlotName(ProjektInfo*, SampleInfo* track, int32_t position, char* out, int32_t size,
                   uint32_t flags) {
    SlotName(track ? GraphOf(track->si_MixerBlock.tf_Plugin) : nullptr, position, out, size, flags);
}

void MasterSlotName(ProjektInfo* project, int32_t position, char* out, int32_t size, uint32_t flags) {
    SlotName(project ? GraphOf(project->pi_MasterFX.mf_MasterInsert) : nullptr, position, out, size, flags);
}

int32_t GraphPlugInName(int32_t position, char* out, int32_t size, FilterGraph* graph) {
    PInNode* node = nullptr;
    // Stricter than SlotName: the plug-in must also have pn_Persist. The buffer gets a text in
    // both cases, and the return value tells whether it is a plug-in's name.
    if (graph && SUCCEEDED(graph->FindNodeByPosition(position, &node)) && node->pn_Persist) {
        CopyCut(out, size, node->pn_Name);
        return 1;
    }
    CopyCut(out, size, LoadResString(2757));
    return 0;
}

int32_t IsSlotActive(ProjektInfo* project, int32_t plugInId, FilterGraph* graph, int32_t kind) {
    if (project && kind == kSlotAux1) {
        const uint32_t f = project->pi_MasterFX.mf_Flags;
        // While the reverb holds the bus, the flags alone decide and the graph is not looked at:
        // returns and sends must be on and the bypass off. Without the reverb, the plug-in with
        // the id must exist and not be muted.
        if (f & MFX_FLAG_REVERB_AUX1)
            return (f & MFX_FLAG_AUX1_RETURNS) && (f & MFX_FLAG_AUX1_SENDS) &&
                   !(f & MFX_FLAG_REVERB_AUX1_OFF);
    }
    if (project && kind == kSlotAux2) {
        const uint32_t f = project->pi_MasterFX.mf_Flags;
        if (f & MFX_FLAG_REVERB_AUX2)
            return (f & MFX_FLAG_AUX2_RETURNS) && (f & MFX_FLAG_AUX2_SENDS) &&
                   !(f & MFX_FLAG_REVERB_AUX2_OFF);
    }
    const PInNode* node = NodeWithId(graph, plugInId);
    return node && node->pn_State != PLUGIN_MUTED ? 1 : 0;
}

int32_t ToggleSlotBypass(ProjektInfo* project, int32_t plugInId, FilterGraph* graph, int32_t kind) {
    // Flips the reverb's bypass and goes on to the plug-in. The result speaks of the plug-in only,
    // so it is 0 when just the reverb was flipped.
    if (ReverbOnBus(project, kind))
        project->pi_MasterFX.mf_Flags ^= ReverbOffFlag(kind);
    int32_t position = 0;
    if (graph && SUCCEEDED(graph->FindNodeBySlotId(plugInId, &position, nullptr))) {
        graph->ToggleMute(position);
        audiowindows::RefreshEditor(graph);
        return 1;
    }
    return 0;
}

void SlotShortName(ProjektInfo* project, int32_t plugInId, char* out, int32_t size, FilterGraph* graph,
                   int32_t kind) {
    if (ReverbOnBus(project, kind)) {
        CopyCut(out, size, LoadResString(2693));
        return;
    }
    const PInNode* node = NodeWithId(graph, plugInId);
    CopyCut(out, size, node ? node->pn_ShortName : "");
}

void OpenSlotEditor(ProjektInfo* project, FilterGraph* graph, int32_t plugInId, int32_t kind) {
    if (ReverbOnBus(project, kind)) {
        // More than opening a dialog: selecting the reverb again also lifts its bypass and
        // switches the returns of the bus on.
        SelectBuiltInReverb(project, kind);
        return;
    }
    int32_t position = 0;
    if (graph && SUCCEEDED(graph->FindNodeBySlotId(plugInId, &position, nullptr)))
        OpenPlugInWindow(graph, position);
}

int32_t SlotHasPlugIn(FilterGraph* graph, int32_t plugInId) {
    // A muted plug-in counts as present; IsSlotActive is the one that tells them apart.
    return graph && SUCCEEDED(graph->FindNodeBySlotId(plugInId, nullptr, nullptr)) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Copies.

void CloneGraphForSlot(ProjektInfo* project, FilterGraph* source, FilterGraph** target, int32_t kind,
                       uint32_t flags) {
    // With flag 0x10 the target keeps the chain it has.
    if (!target || (flags & 0x10u))
        return;
    // An empty source empties the target too. A clone not yet restored has no plug-ins but carries
    // them in its stored blob, so it is copied and not taken for empty.
    if (!source || (source->IsEmpty() && !(source->fg_StateFlags & GRAPH_STATE_CLONE))) {
        CloseGraf(target, 1);
        return;
    }
    FilterGraphStore store(source);
    StoreGraph(&store);
    // The blob is duplicated after StoreGraph has brought it up to date and before the target is
    // closed. The source is not touched after that, so it may even be the graph in the target
    // slot.
    PersistGraf* copy = DuplicateGraphBlob(source->fg_StoredBlob);
    CloseGraf(target, 1);
    if (!copy)
        return;
    InitializeGraf(target, project, GRAPH_TYPE_REALTIME, kind, 0);
    if (!*target) {
        // No graph took the copy over, so it is freed here; otherwise the new graph owns it.
        FreeGraphBlob(&copy);
        return;
    }
    // Frees a blob the new graph may already hold before the copy replaces it. The plug-ins
    // themselves are not created here: GRAPH_STATE_CLONE leaves that to RestoreGraphState.
    FreeGraphBlob(&(*target)->fg_StoredBlob);
    (*target)->fg_StoredBlob = copy;
    (*target)->fg_StateFlags |= GRAPH_STATE_CLONE;
}

void CloneObjectGraph(ProjektInfo* project, FilterGraph* source, FilterGraph** target, uint32_t flags) {
    CloneGraphForSlot(project, source, target, kSlotObject, flags);
}

void RestoreGraphState(FilterGraph* graph) {
    if (!graph || !(graph->fg_StateFlags & GRAPH_STATE_CLONE))
        return;
    graph->SuspendGraph();
    FilterGraphStore store(graph);
    RestoreGraphFromBlob(graph->fg_StoredBlob, GRAPH_TYPE_REALTIME, &store);
    graph->ResumeGraph();
    // From here on the chain counts as an ordinary one, and a second call returns at the top
    // instead of loading the plug-ins again.
    graph->fg_StateFlags &= ~GRAPH_STATE_CLONE;
}

// ---------------------------------------------------------------------------------------------
// Closing.

void CloseTrackGraph(TrackFXParamBlock* block, int32_t) {
    if (block)
        CloseGraf(SlotOf(block->tf_Plugin), 1);
}

void CloseMasterGraph(MasterFXParamBlock* block) {
    if (block)
        CloseGraf(SlotOf(block->mf_MasterInsert), 1);
}

void CloseObjectGraph(PlayListEntry* object) {
    if (object)
        CloseGraf(SlotOf(object->ple_DxPlugins), 1);
}

void CloseGraphEditor(FilterGraph** slot) {
    if (!slot || !*slot)
        return;
    FilterGraph* graph = *slot;
    // With no plug-ins there is nothing to edit, so the whole graph goes. Callers must read the
    // slot again afterwards.
    if (graph->IsEmpty()) {
        CloseGraf(slot, 1);
        return;
    }
    if ((graph->fg_StateFlags & GRAPH_STATE_EDITOR_OPEN) && graph->fg_Editor) {
        if (!graph->fg_EditorPlacement)
            graph->fg_EditorPlacement = new WINDOWPLACEMENT{};
        // GetWindowPlacement fails unless length is set. The placement stays with the graph across
        // closings and is allocated once.
        graph->fg_EditorPlacement->length = sizeof(WINDOWPLACEMENT);
        GetWindowPlacement(static_cast<HWND>(graph->fg_Editor), graph->fg_EditorPlacement);
        // The placement has to be read before this, since the handle is invalid afterwards.
        // WM_DESTROY arrives during the call, while fg_Editor and the open flag are still set. It
        // must run on the thread that created the window.
        DestroyWindow(static_cast<HWND>(graph->fg_Editor));
        graph->fg_Editor = nullptr;
        graph->fg_StateFlags &= ~GRAPH_STATE_EDITOR_OPEN;
    }
}

void CloseGraphIfEmpty(FilterGraph** slot) {
    if (slot && *slot && (*slot)->IsEmpty())
        CloseGraf(slot, 1);
}

void RegisterPlugInSlotServices() {
    // Starts from the services already registered and replaces six entries, so that the others
    // keep their values. The constant below calls this during static initialisation, before main,
    // so it must not depend on objects that other source files construct at start-up.
    ObjectPartServices parts = GetObjectPartServices();
    parts.releaseDxPlugins = &ReleaseObjectChain;
    parts.copyDxPlugins = &CopyObjectChain;
    parts.closeDxPluginsEditor = &CloseObjectChainEditor;
    parts.restartDxPlugins = &RestartObjectChain;
    parts.freeDxPlugins = &FreeObjectChain;
    parts.applyDxPlugins = &ApplyObjectChainToFloats;
    SetObjectPartServices(&parts);
}

namespace {
// An object's chain goes with the object once the engine is linked in.
const bool kSlotServicesRegistered = (RegisterPlugInSlotServices(), true);
} // namespace
