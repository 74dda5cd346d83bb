// A plug-in chain as a self-describing byte stream: the graph's flags, then per plug-in its
// CLSID, state, property-window placement and its own persisted data. The payload of the
// project's chain chunks, the plug-in clipboard and copies of an object's chain. Older files'
// headerless and named forms are still read.
#pragma once

#include "audio/Forward.h"
#include "project/PlugInChainChunks.h"

#include <objidl.h>
#include <windows.h>

#include <cstdint>
#include <vector>

// {13A31AC0-2B0A-11D3-9A35-AAFBE3AD7A1A} and {5FC5E9C0-683F-11D2-9A34-E53AE9126B0A}.
extern const GUID kGraphStreamHeaderId;
extern const GUID kGraphStreamEndId;
#define GRAPH_STREAM_NAME_BYTES 128
#define GRAPH_STREAM_NAMED_END "END_OF_FILTERGRAF"
#define GRAPH_STREAM_MERGE (-1) // the type of a reading that adds to the graph's chain

// One stored stream: an HGLOBAL of size bytes (the stream, then zero filler).
struct PersistGraf {
    int32_t pg_Key; // the graph or project it was made for
    HGLOBAL pg_Memory;
    uint64_t pg_Size;
};

// Plug-in states as stored.
#define PLUGIN_STATE_ACTIVE 1
#define PLUGIN_STATE_SOLO 2
#define PLUGIN_STATE_MUTED 3

// What the stream's reader and writer need of a plug-in graph; the graph implements it.
class PersistentGraph {
public:
    struct PlugIn {
        CLSID clsid;
        IPersistStream* persist; // null: the plug-in is not written
        uint64_t storedSize;     // n: the bytes its Save writes at most
        WINDOWPLACEMENT placement;
        int32_t state;
    };
    virtual int32_t GraphType() const = 0; // 1 real-time, 2 offline, 3 offline preview
    virtual int32_t GraphKey() const = 0;
    virtual void GetStoredFlags(int32_t* flags, int32_t* value1, int32_t* value2) const = 0;
    virtual void SetStoredFlags(int32_t flags, int32_t value1, int32_t value2) = 0;
    virtual uint64_t StoredSizeEstimate() const = 0;
    virtual int32_t PlugInCount() const = 0;
    // The plug-in at the chain position with its placement taken from an open property window.
    virtual bool GetPlugIn(int32_t position, PlugIn* out) = 0;
    // Inserts the registry entry (0-based) behind the position (-1: at the front): 0 or an error.
    virtual HRESULT InsertStoredPlugIn(int32_t after, int32_t registryIndex) = 0;
    virtual void SetPlugInPlacement(int32_t position, const WINDOWPLACEMENT& placement) = 0;
    // PLUGIN_STATE_MUTED mutes, PLUGIN_STATE_SOLO makes solo.
    virtual void ApplyPlugInState(int32_t position, int32_t state) = 0;
    virtual void SetPlugInStoredSize(int32_t position, uint64_t size) = 0;
    // The plug-in's IPersistStream::Load from the stream; S_OK without IPersistStream.
    virtual HRESULT LoadPlugIn(int32_t position, IStream* stream) = 0;
    virtual void OpenPropertyWindow(int32_t position) = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void RefreshEditor() = 0;
    virtual PersistGraf*& StoredBlob() = 0;

protected:
    ~PersistentGraph() = default;
};

// 0, or 1 for a null graph: a copy of the graph's stored blob, else the graph written anew.
int32_t SaveGraphToBlob(PersistGraf** out, PersistentGraph* graph);
PersistGraf* DuplicateGraphBlob(const PersistGraf* blob);
// Replaces the stored blob (0 and nothing done for a graph without plug-ins).
int32_t StoreGraph(PersistentGraph* graph);
// 0 when the whole blob was written, 1 otherwise (also without blob).
int32_t WriteGraphBlob(PersistentGraph* graph, HANDLE file, const char* fileName);
int32_t WriteGraphChunk(HANDLE file, const char* fileName, PersistentGraph* graph);
// 0, or 1 for a null graph or blob.
int32_t FreeGraphBlob(PersistGraf** blob);
// The blob's bytes (stream and filler).
std::vector<uint8_t> GraphBlobBytes(const PersistGraf* blob);

// 0; 1 without blob or header; E_FAIL for a short stream; or the error of a plug-in's Load.
HRESULT RestoreGraphFromBlob(const PersistGraf* blob, int32_t type, PersistentGraph* graph);
HRESULT RestoreGraph(PersistentGraph* graph);

// Reads the stream at the file's position, no further than limit bytes (the rest of the chunk):
// 0 after a short read or a plug-in missing from the registry, 1 at the end of the stream, 2 at
// the end when merging (type GRAPH_STREAM_MERGE) or when merging meets the older named form.
int32_t ReadGraphFromFile(HANDLE file, const char* fileName, PersistentGraph* graph, int32_t type,
                          int32_t messageValue, uint64_t limit = UINT64_MAX);
// The same over bytes in memory (a chunk's payload).
int32_t ReadGraphFromBytes(const uint8_t* data, size_t size, PersistentGraph* graph, int32_t type,
                           int32_t messageValue);
// The headerless form of the oldest files (or the stream with header): 0.
int32_t LoadGraphFromBytes(const uint8_t* data, size_t size, PersistentGraph* graph);

// The graphs of the project file's chains, given by the module that owns the slots' graphs:
// the owner's graph, made when create is set (null when there is none or it cannot be made), and
// the close of a graph that ended without plug-ins.
struct PlugInChainGraphs {
    PersistentGraph* (*graphOf)(const PlugInChainOwner& owner, bool create);
    void (*closeIfEmpty)(const PlugInChainOwner& owner);
};
// Reads and writes the project file's chains through these graphs (null: their bytes are kept).
void SetPlugInChainGraphs(const PlugInChainGraphs* graphs);
// Whether a payload that does not start with the header id is of the named form (a name of
// printable text, zero-padded to 128 bytes) rather than the headerless one.
bool IsNamedGraphForm(const uint8_t* data, size_t size);

// The plug-in clipboard: slots 1 and 2.
int32_t CopyGraphToClipboard(PersistentGraph* graph, int32_t slot);
HRESULT PasteGraphFromClipboard(PersistentGraph* graph, int32_t slot);
bool IsClipboardEmpty(int32_t slot);
void FreeClipboardBlobs();
