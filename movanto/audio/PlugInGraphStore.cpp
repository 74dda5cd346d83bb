// A slot's FilterGraph seen by the stored stream: positions are chain positions, inserted
// plug-ins go in without mono retry, and a stored state mutes or makes solo through the graph's
// own toggles.
#include "audio/PlugInGraphStore.h"

#include "audio/AudioWindowHooks.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "audio/samples/PlaybackState.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectChunks.h"

#include <new>

namespace {

// Lets the reader and writer of the stored stream work on a slot's live graph: calls that need a
// plug-in's node pass its chain position to NodeAt, and a position without a node gives a no-op or
// a failure. For a project chunk the owner's id picks a slot, GraphOfOwner finds or creates the
// graph there, and ViewOf hands out one shared view of it. The view holds just a bare pointer, so
// whatever is read or changed lives in the graph. The callbacks are registered during static
// initialisation.
PInNode* NodeAt(FilterGraph* graph, int32_t position) {
    PInNode* node = nullptr;
    return graph && graph->FindNodeByPosition(position, &node) == 0 ? node : nullptr;
}

} // namespace

int32_t FilterGraphStore::GraphType() const {
    return graph_->fg_Type;
}

// A number made from the project's address, which WriteGraph puts into the blob as pg_Key. On a
// 64-bit build the low 32 bits remain, so it cannot be turned back into a pointer.
int32_t FilterGraphStore::GraphKey() const {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(graph_->fg_Project));
}

void FilterGraphStore::GetStoredFlags(int32_t* flags, int32_t* value1, int32_t* value2) const {
    uint32_t f = 0, a = 0, b = 0;
    graph_->GetGraphFlags(&f, &a, &b);
    *flags = static_cast<int32_t>(f);
    *value1 = static_cast<int32_t>(a);
    *value2 = static_cast<int32_t>(b);
}

void FilterGraphStore::SetStoredFlags(int32_t flags, int32_t value1, int32_t value2) {
    graph_->SetGraphFlags(static_cast<uint32_t>(flags), static_cast<uint32_t>(value1),
                          static_cast<uint32_t>(value2));
}

// Sizes WriteGraph's first block and sets the least size of the blob. A low estimate costs a
// reallocation, not data.
uint64_t FilterGraphStore::StoredSizeEstimate() const {
    return graph_->fg_StoredSize;
}

int32_t FilterGraphStore::PlugInCount() const {
    return static_cast<int32_t>(graph_->GetCount());
}

bool FilterGraphStore::GetPlugIn(int32_t position, PlugIn* out) {
    PInNode* node = NodeAt(graph_, position);
    if (!node)
        return false;
    out->clsid = node->pn_Clsid;
    // Handed out without AddRef: the caller must not release it, nor use it once the plug-in has
    // left the chain.
    out->persist = node->pn_Persist;
    out->storedSize = node->pn_StoredSize;
    // Without a placement the record gets zeros; showCmd 0 then keeps the window closed when the
    // chain is read back.
    out->placement = node->pn_Placement ? *node->pn_Placement : WINDOWPLACEMENT{};
    out->state = node->pn_State;
    return true;
}

HRESULT FilterGraphStore::InsertStoredPlugIn(int32_t after, int32_t registryIndex) {
    char name[PLUGIN_NAME_BYTES] = {};
    // The index counts from 0 and PlugInName is asked with one more: for the first registry entry
    // the reader sees 2, passes 0 here, and the name is fetched with 1.
    PlugInName(registryIndex + 1, name);
    return graph_->InsertPlugIn(after, registryIndex, name, 0);
}

void FilterGraphStore::SetPlugInPlacement(int32_t position, const WINDOWPLACEMENT& placement) {
    PInNode* node = NodeAt(graph_, position);
    if (!node)
        return;
    // The placement is allocated on first use; if that fails it is dropped and the plug-in stays.
    if (!node->pn_Placement)
        node->pn_Placement = new (std::nothrow) WINDOWPLACEMENT{};
    if (node->pn_Placement)
        *node->pn_Placement = placement;
}

void FilterGraphStore::ApplyPlugInState(int32_t position, int32_t state) {
    PInNode* node = NodeAt(graph_, position);
    // The graph offers toggles, not setters, so a state that already holds must stop here or the
    // toggle would flip it back. A stored state other than solo or muted changes nothing.
    if (!node || node->pn_State == state)
        return;
    if (state == PLUGIN_STATE_SOLO)
        graph_->ToggleSolo(position);
    else if (state == PLUGIN_STATE_MUTED)
        graph_->ToggleMute(position);
}

// This size decides how many bytes of the plug-in's data the next WriteGraph stores.
void FilterGraphStore::SetPlugInStoredSize(int32_t position, uint64_t size) {
    if (PInNode* node = NodeAt(graph_, position))
        node->pn_StoredSize = size;
}

HRESULT FilterGraphStore::LoadPlugIn(int32_t position, IStream* stream) {
    PInNode* node = NodeAt(graph_, position);
    // A plug-in that cannot persist counts as loaded, so the reader goes on to the next record.
    return node && node->pn_Persist ? node->pn_Persist->Load(stream) : S_OK;
}

void FilterGraphStore::OpenPropertyWindow(int32_t position) {
    OpenPlugInWindow(graph_, position);
}

void FilterGraphStore::Suspend() {
    graph_->SuspendGraph();
}

void FilterGraphStore::Resume() {
    graph_->ResumeGraph();
}

void FilterGraphStore::RefreshEditor() {
    audiowindows::RefreshEditor(graph_);
}

// A reference to the graph's own field, so StoreGraph can free and replace the blob in place,
// whichever view it came through.
PersistGraf*& FilterGraphStore::StoredBlob() {
    return graph_->fg_StoredBlob;
}

FilterGraph** PlugInChainSlot(const PlugInChainOwner& owner, int32_t* kind) {
    // The owners keep their graphs as void*; the cast gives the address of the field itself, which
    // InitializeGraf can then fill.
    auto slot = [](void*& p) { return reinterpret_cast<FilterGraph**>(&p); };
    if (owner.id == CKID_nodx && owner.object) {
        *kind = PLUGIN_SLOT_OBJECT;
        return slot(owner.object->ple_DxPlugins);
    }
    if (owner.id == CKID_tdrx && owner.track) {
        *kind = PLUGIN_SLOT_TRACK;
        return slot(owner.track->si_MixerBlock.tf_Plugin);
    }
    // Object and track chains were found without a project; the remaining three slots lie in the
    // project's master effects block.
    if (!owner.project)
        return nullptr;
    MasterFXParamBlock& fx = owner.project->pi_MasterFX;
    if (owner.id == CKID_mdrx) {
        *kind = PLUGIN_SLOT_MASTER;
        return slot(fx.mf_MasterInsert);
    }
    if (owner.id == CKID_q1dx) {
        *kind = PLUGIN_SLOT_AUX1;
        return slot(fx.mf_Aux1Plugin);
    }
    if (owner.id == CKID_q2dx) {
        *kind = PLUGIN_SLOT_AUX2;
        return slot(fx.mf_Aux2Plugin);
    }
    return nullptr;
}

namespace {

// The view of the slot graph in use: one chunk is read or written at a time, on the GUI thread.
FilterGraphStore* ViewOf(FilterGraph* graph) {
    // Each call redirects this one view: after asking for graph A and then graph B, the pointer
    // got for A works on B. Finish with one graph before asking for the next.
    static FilterGraphStore view(nullptr);
    if (!graph)
        return nullptr;
    view = FilterGraphStore(graph);
    return &view;
}

PersistentGraph* GraphOfOwner(const PlugInChainOwner& owner, bool create) {
    int32_t kind = 0;
    FilterGraph** slot = PlugInChainSlot(owner, &kind);
    if (!slot)
        return nullptr;
    if (!*slot && create) {
        // An object's chain follows the arrangement being read.
        ProjektInfo* project = owner.project ? owner.project : GetCurrentVIP();
        if (!project)
            return nullptr;
        InitializeGraf(slot, project, GRAPH_TYPE_REALTIME, kind, 0);
    }
    // InitializeGraf leaves the slot null on failure, which gives a null view here, and the
    // chunk's reader answers false.
    return ViewOf(*slot);
}

void CloseOwnerIfEmpty(const PlugInChainOwner& owner) {
    int32_t kind = 0;
    CloseGraphIfEmpty(PlugInChainSlot(owner, &kind));
}

// Registered by address, so it must live as long as the hooks; it stands above g_chainsRegistered
// to be filled before that initialiser runs.
const PlugInChainGraphs kSlotGraphs{GraphOfOwner, CloseOwnerIfEmpty};

} // namespace

void RegisterPlugInChainChunks() {
    SetPlugInChainGraphs(&kSlotGraphs);
}

namespace {
// Project files read chains into the slots from the moment the engine is linked in.
const bool g_chainsRegistered = (RegisterPlugInChainChunks(), true);
} // namespace
