// A plug-in chain applied destructively to a range of a wave project: the document command builds
// the chain in the editor on one process-wide offline graph and, after OK, the range is pushed
// through it block by block, read from and written back into the project's samples.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

class FilterGraph;
struct PlayUnit;

// The document command of offline plug-in editing.
#define ID_OFFLINE_PLUGIN_EDITING 32818u
// Frames of one offline block.
#define OFFLINE_BLOCK_FRAMES 8192
// The status-bar text of the run: "Calcule le plugin DirectX".
#define IDS_OFFLINE_PLUGIN_PROGRESS 1630

// What the offline block reader and writer work on: one sample record whose values interleave
// its channels, or two mono records kept apart (left and right of the float block).
struct OfflineBlockParams {
    ProjektInfo* ob_Project;
    SampleInfo* ob_Samples[2];
    int32_t ob_SampleCount; // 1 or 2
    float ob_Gain;          // the writer's factor, 1.0
};

// The float block's channels: those of the one record, or 2 for two records; 0 when the record
// set is unusable.
int32_t OfflineBlockChannels(const OfflineBlockParams* params);
// Reads frames from the frame position into buffer as interleaved floats in the samples' own
// scale (±32768 for 16-bit). The frames read: fewer at the samples' end, 0 on bad parameters.
int32_t ReadOfflineBlock(float* buffer, const OfflineBlockParams* params, int32_t frames, int64_t position);
// Writes frames of interleaved floats, times the gain, into the samples from the frame position
// on, clamped to the sample type's range. The frames written.
int32_t WriteOfflineBlock(const float* buffer, const OfflineBlockParams* params, int32_t frames,
                          int64_t position);

// The process-wide offline graph (type 2, slot kind 4); null while no offline editing runs.
FilterGraph** OfflineGraphSlot();

// What runs the editor on the offline graph modally: IDOK or IDCANCEL. Null: the editor dialog
// (PlugInEditorDialog.h); tests script their own.
using OfflineEditorRunner = int (*)(ProjektInfo* project, FilterGraph** slot);
void SetOfflineEditorRunner(OfflineEditorRunner runner);

// 1 when the editor closed with OK and the chain has plug-ins, else 0.
int32_t OfflineEditPlugIns(ProjektInfo* project);
// Applies the offline chain to the frames [start, start + length) of the wave project, writing
// the result from the frame position on, then rebuilds the overview and redraws. 1 when the
// chain ran, 0 without offline graph or for a project or range it cannot process.
int32_t ApplyOfflinePlugIns(ProjektInfo* project, int32_t start, int32_t length, int32_t position);

// One offline run: the source range [start, end) in frames, read from the source records and
// written to the destination records from position on.
// With a play buffer it is a preview step instead: the processed frames go into the buffer as
// 16-bit values of its channels, the source being read where the preview stands.
struct OfflineRangeParams {
    ProjektInfo* or_Project;
    OfflineBlockParams or_Source;
    OfflineBlockParams or_Destination;
    int64_t or_Start;
    int64_t or_End;
    int64_t or_Position;
    char* or_PlayBuffer;
    int32_t or_PlayFrames;
    int32_t or_PlayChannels;
};
// 1 after the run or a filled play buffer; 0 without offline graph, or when the preview's source
// gives nothing more.
int32_t ProcessOfflineRange(const OfflineRangeParams* params);

// The play unit kind that plays the offline chain's preview.
#define PU_KIND_OFFLINE_PREVIEW 14

// The preview: while the editor is open on the offline graph, the graph (then of type 3) plays
// the wave project's range processed, looping, through a play unit of the preview kind.
// Switches the offline graph to previewing; false without offline graph.
bool BeginOfflinePreview();
bool IsOfflinePreviewActive();
// The preview's work before the mix of a play buffer of `frames` frames: the plug-ins process the
// buffer's frames into the output buffer (it may wait for the graph and allocate).
void ReadOfflinePreviewAhead(PlayUnit* unit, int32_t frames);
// Fills the unit's next play buffer from what the read-ahead processed: the mix's side, which
// neither waits nor allocates (a graph or buffer held elsewhere plays as silence). 0 without
// preview, or once the source's end is played out.
int32_t OfflinePreviewStep(PlayUnit* unit);
// The sink's side of the preview: count floats appended to the offline output buffer under the
// offline lock; false when the memory cannot be had.
bool AppendOfflinePreviewOutput(const float* values, int32_t count);
// The floats waiting in the offline output buffer.
int32_t OfflinePreviewOutputFloats();

// The document's command: the editor, then with OK the chain over the project's marked range.
// The answer of ApplyOfflinePlugIns, or 0 when nothing was applied.
int32_t OnOfflinePlugInEditing(ProjektInfo* project);

// Ends the offline editing: the graph closed, the remembered chain freed (the host's exit).
void EndOfflineEditing();
// The chain remembered from the last editing, restored when the editor opens again.
bool HasRememberedOfflineChain();
