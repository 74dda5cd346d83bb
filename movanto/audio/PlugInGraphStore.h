// The stored form of an effect slot's plug-in graph: the graph as the stream's reader and writer
// see it, and the project file's chain chunks read into and written from the slots' graphs.
#pragma once

#include "audio/PlugInPersistence.h"

class FilterGraph;

// The graph's side of its stored stream (a view; the graph stays the slot's).
class FilterGraphStore final : public PersistentGraph {
public:
    explicit FilterGraphStore(FilterGraph* graph) : graph_(graph) {}
    int32_t GraphType() const override;
    int32_t GraphKey() const override;
    void GetStoredFlags(int32_t* flags, int32_t* value1, int32_t* value2) const override;
    void SetStoredFlags(int32_t flags, int32_t value1, int32_t value2) override;
    uint64_t StoredSizeEstimate() const override;
    int32_t PlugInCount() const override;
    bool GetPlugIn(int32_t position, PlugIn* out) override;
    HRESULT InsertStoredPlugIn(int32_t after, int32_t registryIndex) override;
    void SetPlugInPlacement(int32_t position, const WINDOWPLACEMENT& placement) override;
    void ApplyPlugInState(int32_t position, int32_t state) override;
    void SetPlugInStoredSize(int32_t position, uint64_t size) override;
    HRESULT LoadPlugIn(int32_t position, IStream* stream) override;
    void OpenPropertyWindow(int32_t position) override;
    void Suspend() override;
    void Resume() override;
    void RefreshEditor() override;
    PersistGraf*& StoredBlob() override;

private:
    FilterGraph* graph_;
};

// The slot of a chain chunk's owner ("mdrx" the master insert, "q1dx"/"q2dx" the aux returns,
// "tdrx" the track, "nodx" the object) and its slot kind; null for another id.
FilterGraph** PlugInChainSlot(const PlugInChainOwner& owner, int32_t* kind);
// Reads and writes the project file's chains through the slots' graphs (done at start-up).
void RegisterPlugInChainChunks();
