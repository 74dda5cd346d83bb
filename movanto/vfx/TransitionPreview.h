// The loop preview of a transition: the START and END markers go round the transition, playback
// loops between them, and when playback stops the markers, the arrangement's play mode and the
// objects' preview marks are put back. One preview runs at a time (program-wide state, GUI thread).
#pragma once

#include <cstddef>
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

#define PLE_WORD2_PREVIEW_MARK 0x20u // ple_Word2: marked for the holder preview

// Starts the loop of from..to: stops playback first (which ends a running preview), keeps the
// markers and the play mode, moves the markers without snapping, marks the objects given and
// starts playback. False, with nothing changed, without START or END marker, for an empty range,
// while no play-state listeners can hear the end of playback, or when playback does not start.
bool StartTransitionLoopPreview(ProjektInfo* arrangement, int32_t from, int32_t to,
                                PlayListEntry* const* marked = nullptr, size_t markedCount = 0);
bool IsTransitionPreviewRunning();

// The holder's loop from half a second before it to half a second after it, the holder and the
// objects it joins marked. While a preview runs, a second call only stops playback.
bool PreviewTransitionHolder(PlayListEntry* holder, ProjektInfo* arrangement);
// The end of a preview on the arrangement (null: any): the markers, the play mode and the marks
// go back. Nothing when no preview runs there. Called when playback stops.
void StopTransitionHolderPreview(ProjektInfo* arrangement);

// The loop playback the previews start from a position (the audio engine's when null);
// returns non-zero when playback started.
void SetTransitionPreviewPlayer(int32_t (*startLoop)(ProjektInfo* arrangement, int32_t from));
