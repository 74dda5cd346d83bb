// Offline plug-in editing: the editor on the offline graph, and the run that pushes a wave
// project's range through it block by block.
#include "audio/OfflineEditing.h"

#include "audio/AudioWindowHooks.h"
#include "audio/PlugInFilters.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInGraphStore.h"
#include "audio/PlugInLog.h"
#include "audio/Playback.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "win32/user.h"

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const char kUnit[] = "OfflineEditing.cpp";

// The editing's graph: written on the GUI thread under g_previewStepLock (its own reads take no
// lock); the preview step reads it under that lock, after it saw the preview active.
FilterGraph* g_offlineGraph = nullptr; // guarded by g_previewStepLock
// The editing's chain, runner and answer: GUI thread only.
PersistGraf* g_rememberedChain = nullptr;
OfflineEditorRunner g_editorRunner = nullptr;
bool g_applyOnOk = false;

// The preview: the sink appends processed floats to the output buffer on the thread that fills
// play buffers, the step takes them from its front; the offline lock guards the buffer.
std::mutex g_offlineLock;
// Held through a preview step, so that the graph is not closed under it.
std::mutex g_previewStepLock;
std::vector<float> g_previewOutput; // guarded by g_offlineLock
std::atomic<bool> g_previewActive{false};
// Where the preview reads: the step's, guarded by g_previewStepLock (the GUI thread resets them
// under it too).
bool g_previewFirstStep = true;
int64_t g_previewPosition = 0;
int64_t g_previewLoopStart = 0;
int64_t g_previewEnd = 0;
int32_t g_previewBlockFrames = 0;

void ResetPreview() {
    g_previewActive = false;
    std::lock_guard<std::mutex> step(g_previewStepLock);
    std::lock_guard<std::mutex> lock(g_offlineLock);
    std::vector<float>().swap(g_previewOutput);
    g_previewFirstStep = true;
    g_previewPosition = g_previewLoopStart = g_previewEnd = 0;
    g_previewBlockFrames = 0;
}

// The record set of a wave project as the offline reader takes it: its first record, or its two
// mono records kept apart.
OfflineBlockParams ProjectRecords(ProjektInfo* project) {
    OfflineBlockParams records{};
    records.ob_Project = project;
    records.ob_Gain = 1.0f;
    SampleInfo* first = project ? CountedListFirst<SampleInfo>(project->pi_SampleInfoList) : nullptr;
    if (!first)
        return records;
    records.ob_Samples[0] = first;
    records.ob_SampleCount = 1;
    if (first->si_Channels == 1 && project->pi_SampleInfoList.count == 2) {
        records.ob_Samples[1] = CountedListNext<SampleInfo>(first);
        records.ob_SampleCount = 2;
    }
    return records;
}

// Pushes preview blocks until the output buffer holds `needed` values (the next play buffer's
// frames in the graph's channels). False when the source gives no more. Runs before the mix, where
// it may wait and allocate: the plug-ins process here.
bool PushPreviewAhead(FilterGraph* g, const OfflineRangeParams* params, size_t needed) {
    CSynthStream* stream = g->fg_Source->Stream();
    stream->SetSourceBlockParams(params->or_Source, g_previewPosition, g_previewEnd, g_previewBlockFrames, 0);
    stream->SetPreviewLoopStart(g_previewLoopStart);
    g->fg_Sink->Pin()->SetSinkBlockParams(params->or_Destination, 0);
    g->SetProcessBuffers(OfflineFloatBuffer(),
                         OfflineFloatBufferFloats() * static_cast<int32_t>(sizeof(float)));
    {
        // Room for what the take leaves and one more buffer: the take never grows it.
        std::lock_guard<std::mutex> lock(g_offlineLock);
        try {
            g_previewOutput.reserve(3 * needed);
        } catch (const std::bad_alloc&) {
        }
    }
    bool more = true;
    for (;;) {
        const size_t before = static_cast<size_t>(OfflinePreviewOutputFloats());
        if (before >= needed)
            break;
        // A push that brings nothing (the source's end, a failed delivery) ends the preview.
        if (FAILED(stream->PushOfflineBlock()) ||
            static_cast<size_t>(OfflinePreviewOutputFloats()) <= before) {
            more = false;
            break;
        }
    }
    g_previewPosition = stream->ReadPosition();
    g->SetProcessBuffers(nullptr, g->fg_BufferBytes);
    return more;
}

// Moves the play buffer's frames from the front of the output buffer into it as 16-bit values of
// its channels; the mix's side, which neither waits nor allocates: false when the buffer is held
// elsewhere or holds too little (the play buffer is then silent).
bool TakePreviewBlock(int32_t channels, const OfflineRangeParams* params) {
    const int32_t outChannels = params->or_PlayChannels == 1 ? 1 : 2;
    const int32_t frames = std::max(params->or_PlayFrames, 0);
    const size_t needed = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    auto* out = reinterpret_cast<int16_t*>(params->or_PlayBuffer);
    std::unique_lock<std::mutex> lock(g_offlineLock, std::try_to_lock);
    if (!lock.owns_lock() || g_previewOutput.size() < needed) {
        std::memset(out, 0, static_cast<size_t>(frames) * static_cast<size_t>(outChannels) * sizeof(int16_t));
        return false;
    }
    const float* block = g_previewOutput.data();
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < outChannels; ++c)
            out[static_cast<size_t>(f) * outChannels + c] =
                TruncateTo16(block[static_cast<size_t>(f) * channels + std::min(c, channels - 1)]);
    g_previewOutput.erase(g_previewOutput.begin(),
                          g_previewOutput.begin() + static_cast<std::ptrdiff_t>(needed));
    return true;
}

// The push ahead and the take, one after the other (a caller that may wait).
int32_t PreviewIntoPlayBuffer(FilterGraph* g, const OfflineRangeParams* params) {
    const size_t needed = static_cast<size_t>(std::max(params->or_PlayFrames, 0)) *
                          static_cast<size_t>(std::max<int32_t>(g->fg_Format.nChannels, 1));
    if (!PushPreviewAhead(g, params, needed))
        return 0;
    return TakePreviewBlock(std::max<int32_t>(g->fg_Format.nChannels, 1), params) ? 1 : 0;
}

long ProjectInfoValue(const ProjektInfo* project) {
    return static_cast<long>(reinterpret_cast<intptr_t>(project));
}

// The frames the record set holds (the shorter of two mono records).
int64_t RecordFrames(const OfflineBlockParams* p) {
    const int32_t channels = OfflineBlockChannels(p);
    if (channels == 0)
        return 0;
    if (p->ob_SampleCount == 2)
        return std::min(p->ob_Samples[0]->si_Size, p->ob_Samples[1]->si_Size);
    return p->ob_Samples[0]->si_Size / channels;
}

// Walks frames values of one record from its value position, each handed to fn with its index in
// the float block (interleaved at stride, starting at offset).
template <typename Fn>
int32_t WalkRecord(SampleInfo* sample, int64_t valuePosition, int32_t values, uint32_t mode, Fn fn) {
    VPointer* p = CreateVPointerOfSampleType(sample, valuePosition, mode, kUnit, __LINE__);
    if (!p)
        return 0;
    for (int32_t i = 0; i < values; ++i)
        fn(p, i);
    FreeVPointer(p, kUnit, __LINE__);
    return values;
}

// Frames [position, position + frames) clipped to the records: the count left, 0 when none.
int32_t ClipFrames(const OfflineBlockParams* params, int32_t frames, int64_t position) {
    if (!params || frames <= 0 || position < 0)
        return 0;
    const int64_t available = RecordFrames(params) - position;
    return static_cast<int32_t>(std::clamp<int64_t>(available, 0, frames));
}

void CloseOfflineGraph() {
    g_previewActive = false;
    std::lock_guard<std::mutex> step(g_previewStepLock);
    CloseGraf(&g_offlineGraph, 1);
    g_offlineGraph = nullptr;
}

} // namespace

int32_t OfflineBlockChannels(const OfflineBlockParams* p) {
    if (!p || p->ob_SampleCount < 1 || p->ob_SampleCount > 2 || !p->ob_Samples[0])
        return 0;
    if (p->ob_SampleCount == 2)
        return p->ob_Samples[1] && p->ob_Samples[0]->si_Channels == 1 && p->ob_Samples[1]->si_Channels == 1
                   ? 2
                   : 0;
    const int32_t channels = p->ob_Samples[0]->si_Channels;
    return channels == 1 || channels == 2 ? channels : 0;
}

int32_t ReadOfflineBlock(float* buffer, const OfflineBlockParams* params, int32_t frames, int64_t position) {
    frames = ClipFrames(params, frames, position);
    if (!buffer || frames == 0)
        return 0;
    const int32_t channels = OfflineBlockChannels(params);
    if (params->ob_SampleCount == 2) {
        for (int32_t c = 0; c < 2; ++c)
            if (!WalkRecord(params->ob_Samples[c], position, frames, VP_READ,
                            [&](VPointer* p, int32_t i) { buffer[2 * i + c] = ReadSampleAsFloat(p); }))
                return 0;
        return frames;
    }
    return WalkRecord(params->ob_Samples[0], position * channels, frames * channels, VP_READ,
                      [&](VPointer* p, int32_t i) { buffer[i] = ReadSampleAsFloat(p); })
               ? frames
               : 0;
}

int32_t WriteOfflineBlock(const float* buffer, const OfflineBlockParams* params, int32_t frames,
                          int64_t position) {
    frames = ClipFrames(params, frames, position);
    if (!buffer || frames == 0)
        return 0;
    const int32_t channels = OfflineBlockChannels(params);
    const float gain = params->ob_Gain;
    if (params->ob_SampleCount == 2) {
        for (int32_t c = 0; c < 2; ++c)
            if (!WalkRecord(params->ob_Samples[c], position, frames, VP_WRITE, [&](VPointer* p, int32_t i) {
                    WriteSampleFromFloat(p, buffer[2 * i + c] * gain);
                }))
                return 0;
        return frames;
    }
    return WalkRecord(params->ob_Samples[0], position * channels, frames * channels, VP_WRITE,
                      [&](VPointer* p, int32_t i) { WriteSampleFromFloat(p, buffer[i] * gain); })
               ? frames
               : 0;
}

FilterGraph** OfflineGraphSlot() {
    return &g_offlineGraph;
}

void SetOfflineEditorRunner(OfflineEditorRunner runner) {
    g_editorRunner = runner;
}

bool HasRememberedOfflineChain() {
    return g_rememberedChain != nullptr;
}

int32_t OfflineEditPlugIns(ProjektInfo* project) {
    PlugInLogText("\nBEGIN OFFLINE EDITING");
    PlugInLogResultCode(true, ProjectInfoValue(project));
    if (g_offlineGraph)
        CloseOfflineGraph();
    g_applyOnOk = false;
    {
        FilterGraph* made = nullptr;
        InitializeGraf(&made, project, GRAPH_TYPE_OFFLINE, 4, 0);
        std::lock_guard<std::mutex> step(g_previewStepLock);
        g_offlineGraph = made;
    }
    ResetPreview();
    FilterGraph* graph = g_offlineGraph;
    int answer = IDCANCEL;
    if (graph) {
        // The editor opens on the chain of the last editing.
        FilterGraphStore store(graph);
        if (g_rememberedChain)
            RestoreGraphFromBlob(g_rememberedChain, GRAPH_TYPE_OFFLINE, &store);
        graph->fg_StateFlags |= GRAPH_STATE_EDITOR_OPEN;
        answer = g_editorRunner ? g_editorRunner(project, &g_offlineGraph)
                                : static_cast<int>(audiowindows::RunPlugInEditor(project, &g_offlineGraph));
        graph = g_offlineGraph; // the editor works on the slot
    }
    if (graph) {
        graph->fg_StateFlags &= ~GRAPH_STATE_EDITOR_OPEN;
        // The chain as it stands is remembered, whichever way the editor closed.
        FilterGraphStore store(graph);
        FreeGraphBlob(&g_rememberedChain);
        StoreGraph(&store);
        SaveGraphToBlob(&g_rememberedChain, &store);
        g_previewActive = false;
        {
            std::lock_guard<std::mutex> step(g_previewStepLock);
            StopGraph(graph);
            graph->fg_Type = GRAPH_TYPE_OFFLINE;
        }
        ResetPreview();
        if (answer == IDOK) {
            audiowindows::ClosePropertyWindows(graph);
            g_applyOnOk = true;
        } else
            CloseOfflineGraph();
    }
    if (answer == IDOK) {
        PlugInLogText("END OFFLINE DIALOG VIA OK");
        PlugInLogResultCode(true, ProjectInfoValue(project));
        PlugInLogText("\n");
        return g_offlineGraph && g_offlineGraph->GetCount() > 0 ? 1 : 0;
    }
    PlugInLogText("END OFFLINE DIALOG VIA CANCEL");
    PlugInLogResultCode(true, ProjectInfoValue(project));
    PlugInLogText("\n");
    return 0;
}

int32_t ProcessOfflineRange(const OfflineRangeParams* params) {
    FilterGraph* g = g_offlineGraph;
    if (!g || !params || !g->fg_Source || !g->fg_Sink || !OfflineFloatBuffer())
        return 0;
    if (params->or_PlayBuffer)
        return PreviewIntoPlayBuffer(g, params);
    // A run over the project ends a preview that was playing.
    if (g_previewActive) {
        StopGraph(g);
        g_previewActive = false;
        if (g->fg_Type == GRAPH_TYPE_PREVIEW)
            g->fg_Type = GRAPH_TYPE_OFFLINE;
    }
    const int64_t length = std::max<int64_t>(params->or_End - params->or_Start, 0);
    const int32_t blocks =
        static_cast<int32_t>(std::min<int64_t>(length / OFFLINE_BLOCK_FRAMES + 1, INT32_MAX));
    g->fg_Source->Stream()->SetSourceBlockParams(params->or_Source, params->or_Start, params->or_End,
                                                 OFFLINE_BLOCK_FRAMES, blocks);
    g->fg_Sink->Pin()->SetSinkBlockParams(params->or_Destination, params->or_Position);
    g->SetProcessBuffers(OfflineFloatBuffer(),
                         OfflineFloatBufferFloats() * static_cast<int32_t>(sizeof(float)));
    StartStatusProgress(0, blocks - 1, IDS_OFFLINE_PLUGIN_PROGRESS, 0, 0, PROGRESS_MODE_PLAIN);
    SetContinueFlag(true);
    // The end of the range comes back as the graph's completion, which the program takes itself.
    if (g->fg_Event)
        g->fg_Event->CancelDefaultHandling(EC_COMPLETE);
    g->RunGraph();
    bool ended = false;
    // Each push that gets through counts a block, the one after the last ends the range: more
    // pushes than that mean the graph takes none (its buffer cannot be had), and the run ends.
    for (int32_t block = 0; block <= blocks && GetContinueFlag() && !ended; ++block) {
        const HRESULT pushed = g->fg_Source->Stream()->PushOfflineBlock();
        LONG code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (g->fg_Event && g->fg_Event->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            g->fg_Event->FreeEventParams(code, p1, p2);
            if (code == EC_COMPLETE || code == EC_USERABORT)
                ended = true;
        }
        if (block < blocks - 1)
            UpdateStatusProgress(block + 1, 1);
        if (pushed == 1)
            ended = true;
    }
    EndStatusProgress();
    if (g_applyOnOk)
        StopGraph(g);
    g->SetProcessBuffers(nullptr, g->fg_BufferBytes);
    return 1;
}

bool BeginOfflinePreview() {
    FilterGraph* g = g_offlineGraph;
    if (!g)
        return false;
    StopGraph(g);
    g->fg_Type = GRAPH_TYPE_PREVIEW;
    {
        std::lock_guard<std::mutex> step(g_previewStepLock);
        std::lock_guard<std::mutex> lock(g_offlineLock);
        std::vector<float>().swap(g_previewOutput);
        g_previewFirstStep = true;
    }
    // Pushes reach the plug-ins only while the graph runs.
    g->RunGraph();
    g_previewActive = true;
    return true;
}

bool IsOfflinePreviewActive() {
    return g_previewActive;
}

bool AppendOfflinePreviewOutput(const float* values, int32_t count) {
    if (!values || count <= 0)
        return true;
    std::lock_guard<std::mutex> lock(g_offlineLock);
    try {
        g_previewOutput.insert(g_previewOutput.end(), values, values + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int32_t OfflinePreviewOutputFloats() {
    std::lock_guard<std::mutex> lock(g_offlineLock);
    return static_cast<int32_t>(std::min<size_t>(g_previewOutput.size(), INT32_MAX));
}

namespace {

// The preview's range as the step and its read-ahead take it: the project's records, the frames
// of a play buffer of `frames` frames in the unit's channels.
OfflineRangeParams PreviewRange(PlayUnit* unit, int32_t frames) {
    OfflineRangeParams range{};
    range.or_Project = unit->pu_Project;
    range.or_Source = ProjectRecords(unit->pu_Project);
    range.or_Destination = range.or_Source;
    range.or_PlayFrames = std::min(frames, unit->pu_PlayBufferBytes / (2 * std::max(unit->pu_Channels, 1)));
    range.or_PlayChannels = unit->pu_Channels;
    return range;
}

// Set when the read-ahead found the source at its end: the next step ends the preview.
std::atomic<bool> g_previewSourceEnded{false};

} // namespace

void ReadOfflinePreviewAhead(PlayUnit* unit, int32_t frames) {
    if (!unit || !g_previewActive || frames <= 0)
        return;
    std::lock_guard<std::mutex> step(g_previewStepLock);
    FilterGraph* g = g_offlineGraph;
    if (!g || !g->fg_Source || !g->fg_Sink || !OfflineFloatBuffer())
        return;
    OfflineRangeParams range = PreviewRange(unit, frames);
    if (OfflineBlockChannels(&range.or_Source) != g->fg_Format.nChannels || range.or_PlayFrames <= 0)
        return;
    if (g_previewFirstStep) {
        g_previewFirstStep = false;
        g_previewPosition = g_previewLoopStart = unit->pu_RangeStart;
        g_previewEnd = unit->pu_RangeEnd;
        g_previewSourceEnded.store(false, std::memory_order_relaxed);
    }
    // Two blocks a buffer.
    g_previewBlockFrames = std::max(frames / 2, 1);
    const size_t needed = static_cast<size_t>(range.or_PlayFrames) *
                          static_cast<size_t>(std::max<int32_t>(g->fg_Format.nChannels, 1));
    if (!PushPreviewAhead(g, &range, needed))
        g_previewSourceEnded.store(true, std::memory_order_relaxed);
}

int32_t OfflinePreviewStep(PlayUnit* unit) {
    if (!unit || !g_previewActive || unit->pu_BufferCount <= 0)
        return 0;
    // The GUI thread may hold the graph a moment (an editor change, the preview's start): the
    // buffer then plays as silence.
    std::unique_lock<std::mutex> step(g_previewStepLock, std::try_to_lock);
    FilterGraph* g = step.owns_lock() ? g_offlineGraph : nullptr;
    if (step.owns_lock() && !g)
        return 0;
    unit->pu_SlotIndex =
        unit->pu_SlotIndex + 1 >= unit->pu_BufferCount || unit->pu_SlotIndex < 0 ? 0 : unit->pu_SlotIndex + 1;
    OfflineRangeParams range = PreviewRange(unit, unit->pu_SamplesPerBuffer);
    range.or_PlayBuffer = unit->pu_PlayBuffers[unit->pu_SlotIndex];
    if (!range.or_PlayBuffer || range.or_PlayFrames <= 0)
        return 0;
    if (g && OfflineBlockChannels(&range.or_Source) != g->fg_Format.nChannels)
        return 0;
    const bool taken = g && TakePreviewBlock(std::max<int32_t>(g->fg_Format.nChannels, 1), &range);
    if (!taken && !step.owns_lock())
        std::memset(range.or_PlayBuffer, 0,
                    static_cast<size_t>(range.or_PlayFrames) * (range.or_PlayChannels == 1 ? 1 : 2) *
                        sizeof(int16_t));
    // What the source had is played out before the preview ends.
    if (!taken && g_previewSourceEnded.load(std::memory_order_relaxed))
        return 0;
    unit->pu_PlayPosition += unit->pu_SamplesPerBuffer;
    return 1;
}

int32_t ApplyOfflinePlugIns(ProjektInfo* project, int32_t start, int32_t length, int32_t position) {
    FilterGraph* g = g_offlineGraph;
    if (!g || !project || !IsOpenSampleProjekt(project) || project->pi_Type != PI_TYPE_WAVE)
        return 0;
    StopGraph(g);
    SampleInfo* first = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    if (!first)
        return 0;
    OfflineRangeParams range{};
    range.or_Project = project;
    // The two channels of a stereo file may be kept apart in two mono records.
    OfflineBlockParams& source = range.or_Source;
    source = ProjectRecords(project);
    // The chain's format follows the project: a record set of other channels cannot run.
    if (OfflineBlockChannels(&source) != g->fg_Format.nChannels || start < 0 || length <= 0 || position < 0)
        return 0;
    // The range and where it goes stay inside the samples.
    const int64_t frames = first->si_Channels == 2 ? first->si_Size / 2 : first->si_Size;
    if (source.ob_SampleCount == 2)
        length = static_cast<int32_t>(std::min<int64_t>(length, source.ob_Samples[1]->si_Size - start));
    length = static_cast<int32_t>(std::min<int64_t>({length, frames - start, frames - position}));
    if (length <= 0)
        return 0;
    range.or_Destination = source;
    range.or_Start = start;
    range.or_End = static_cast<int64_t>(start) + length;
    range.or_Position = position;
    const int32_t result = ProcessOfflineRange(&range);
    BuildSubSamplesForProjekt(project, position, length);
    RedrawArrangement(project, 0);
    return result;
}

int32_t OnOfflinePlugInEditing(ProjektInfo* project) {
    if (OfflineEditPlugIns(project) != 1)
        return 0;
    const int32_t a = std::min(project->RangeInfo.ri_Left, project->RangeInfo.ri_Right);
    const int32_t b = std::max(project->RangeInfo.ri_Left, project->RangeInfo.ri_Right);
    return ApplyOfflinePlugIns(project, a, b - a, a);
}

void EndOfflineEditing() {
    if (g_offlineGraph)
        CloseOfflineGraph();
    ResetPreview();
    FreeGraphBlob(&g_rememberedChain);
    g_applyOnOk = false;
}
