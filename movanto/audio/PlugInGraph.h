// A chain of DirectX audio plug-ins for one effect slot or the offline editor: a filter graph in
// which the push source feeds the first plug-in, the plug-ins follow one another and the dump
// sink takes the result. Structure changes on the GUI thread only, with the graph suspended or
// stopped; pushes run on whichever thread mixes audio.
#pragma once

#include "audio/Forward.h"

#include "afxtempl.h"
#include "dshow.h"
#include "win32/mmsystem.h"
#include "win32/user.h"

#include <cstdint>

class FilterGraph;
class CSynthFilter;
class CDump;
struct PersistGraf;

// FilterGraph::fg_Type
#define GRAPH_TYPE_REALTIME 1
#define GRAPH_TYPE_OFFLINE 2
#define GRAPH_TYPE_PREVIEW 3

// FilterGraph::fg_Flags
#define GRAPH_FLAG_MONO 0x1u
#define GRAPH_FLAG_LEFT_ONLY 0x2u

// FilterGraph::fg_StateFlags
#define GRAPH_STATE_SUSPENDED 0x1u
#define GRAPH_STATE_CLONE 0x2u
#define GRAPH_STATE_EDITOR_OPEN 0x8u

// PInNode::pn_State
#define PLUGIN_ACTIVE 1
#define PLUGIN_SOLO 2
#define PLUGIN_MUTED 3

// FilterGraph::fg_DeliveryState
#define DELIVERY_AS_SENT 1
#define DELIVERY_OTHER_SIZE 2
#define DELIVERY_NOTHING 3

// The estimate of a stored graph: its own part and each plug-in's part besides its state.
#define GRAPH_STORED_BASE 140
#define GRAPH_STORED_PER_PLUGIN 204

struct PInNode {
    char pn_Name[256];
    char pn_ShortName[144];
    IPin* pn_InPin;
    IPin* pn_OutPin;
    int32_t pn_Position; // its index in the chain
    IPersistStream* pn_Persist;
    uint64_t pn_StoredSize;
    IPropertyPage* pn_Page;
    int32_t pn_PageCount;   // 1
    int32_t pn_CurrentPage; // 1-based, 1
    int32_t pn_PresetIndex; // -1
    int32_t pn_SlotId;
    IBaseFilter* pn_Filter;
    int32_t pn_RegistryValue; // PlugInIndexFromClsid's answer
    FilterGraph* pn_Graph;
    int32_t pn_State; // PLUGIN_...
    WINDOWPLACEMENT* pn_Placement;
    void* pn_PropertyWindow;
    CLSID pn_Clsid;
};

class FilterGraph : public CList<PInNode*> {
public:
    FilterGraph(int32_t type, int32_t kind, FilterGraph** slot);
    ~FilterGraph() override;

    // Chain editing.
    HRESULT InsertPlugIn(int32_t after, int32_t registryIndex, const char* nameForMessages,
                         int32_t monoRetry);
    HRESULT RemovePlugIn(int32_t position, int32_t reconnect);
    HRESULT RemovePlugInSafe(int32_t position, int32_t reconnect);
    void RemoveAllPlugIns();
    HRESULT ConnectChain(int32_t monoRetry);
    // Moves the plug-in at from to position to (both inside the chain) and connects the chain
    // anew, the graph suspended meanwhile: 0, or E_FAIL for a position outside.
    HRESULT MovePlugIn(int32_t from, int32_t to);
    // Moves the plug-in at from into the other graph at position to (clipped to its chain), its
    // plug-in id the position; both chains connected anew. 0, E_FAIL for a bad position or graph,
    // or the other graph's refusal (the plug-in is then removed).
    HRESULT MovePlugInToGraph(int32_t from, FilterGraph* target, int32_t to);
    HRESULT ToggleMute(int32_t position);
    HRESULT ToggleSolo(int32_t position);
    HRESULT SetMonoProcessing(int32_t on);
    uint32_t IsMonoProcessing() const { return fg_Flags & GRAPH_FLAG_MONO; }
    void SetGraphFlags(uint32_t flags, uint32_t value1, uint32_t value2);
    void GetGraphFlags(uint32_t* flags, uint32_t* value1, uint32_t* value2) const;

    // Running.
    int32_t SuspendGraph();
    int32_t ResumeGraph();
    bool IsGraphSuspended() const { return (fg_StateFlags & GRAPH_STATE_SUSPENDED) != 0; }
    int32_t RunGraph();
    void CheckGraphFormat();
    // The graph's state without waiting (State_Stopped when it has none).
    FILTER_STATE GraphState(LONG milliseconds = 0);

    HRESULT FindNodeByPosition(int32_t position, PInNode** out) const;
    HRESULT FindNodeBySlotId(int32_t id, int32_t* position, int32_t* registryValue) const;

    // The delivery check of the push source and sink.
    void ExpectDelivery(int32_t bytes);
    void NoteReceived(int32_t bytes);
    void CheckDeliveryResult();

    // Takes the plug-in out of the chain and its DirectShow graph, keeping the node.
    void DetachNode(PInNode* node, int32_t position);

    // Set-up steps of InitializeGraf.
    int32_t CreateDirectShowGraph();
    HRESULT ComputeFormat();
    HRESULT BuildMediaType();
    HRESULT ConnectSourceAndSink();
    void SetGraphFormat(WORD tag, WORD channels, DWORD rate, int32_t bufferBytes);
    // Points the source's input and the sink's output at a buffer (null: none) of bytes.
    void SetProcessBuffers(void* buffer, int32_t bytes);

    uint32_t fg_Flags = 0;
    uint32_t fg_Value1 = 0, fg_Value2 = 0; // stored and restored, not otherwise used
    int32_t fg_Type;
    int32_t fg_BlockFrames = 0;
    int32_t fg_BufferBytes = 0;
    int32_t fg_SampleFormat = 0; // 1 16-bit PCM, 2 32-bit float
    int32_t fg_Kind;
    ProjektInfo* fg_Project = nullptr;
    WAVEFORMATEX fg_Format{};
    WORD fg_SourceBits = 0;
    int32_t fg_SoloState = 1; // 1 normal, 2 solo active
    FilterGraph** fg_Slot;
    int32_t fg_NeedsScaling = 0;
    int32_t fg_ExpectedBytes = 0;
    int32_t fg_DeliveryState = 0;
    int32_t fg_DeliveryCounter = 0;
    WINDOWPLACEMENT* fg_EditorPlacement = nullptr;
    PersistGraf* fg_StoredBlob = nullptr;
    PlayListEntry* fg_ObjectContext = nullptr;
    uint32_t fg_StateFlags = 0;
    int32_t fg_WasRunning = 0;
    IPin* fg_SourcePin = nullptr;
    IPin* fg_SinkPin = nullptr;
    CSynthFilter* fg_Source = nullptr;
    CDump* fg_Sink = nullptr;
    void* fg_Editor = nullptr;
    uint64_t fg_StoredSize = GRAPH_STORED_BASE;
    HGLOBAL fg_LoadBlock = nullptr;
    AM_MEDIA_TYPE* fg_MediaType = nullptr;
    IGraphBuilder* fg_Builder = nullptr;
    IMediaEvent* fg_Event = nullptr;
    IMediaControl* fg_Control = nullptr;
};

// Builds a graph for *slot (null on failure; exceptions are caught).
void InitializeGraf(FilterGraph** slot, ProjektInfo* project, int32_t type, int32_t kind, int32_t mono);
// Closes the graph in *slot, clearing the slot first; a null slot or graph does nothing.
void CloseGraf(FilterGraph** slot, int32_t closeEditor);
int32_t StopGraph(FilterGraph* graph);
// Whether the pointer is a live graph.
bool IsFilterGraph(const void* pointer);
void RegisterGraph(FilterGraph* graph);
void UnregisterGraph(FilterGraph* graph);
// Appends the slot's description to a window title (of at least 512 bytes).
void PlugInWindowTitle(FilterGraph* graph, char* text);

// The output's samples per buffer, and bytes of one output block in the mix format.
int32_t OutputSamplesPerBuffer();
int32_t OutputBlockBytes();
bool MixFormatIsFloat();

// The offline graphs' shared float buffer (made with the first offline graph).
float* OfflineFloatBuffer();
int32_t OfflineFloatBufferFloats();
