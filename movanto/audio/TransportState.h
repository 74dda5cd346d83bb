// The preview state of the transport: what plays (the arrangement, a previewed media file, the
// smart preview of a preview project, a file waiting to be opened), derived from the engines on
// every query, and the one request operation that stops what runs and starts what is asked for.
// GUI thread only.
#pragma once

#include "audio/Forward.h"

#include <windows.h>

#include <cstdint>

// A preview state: the class in the high word, the state within the class in the low word. A
// code whose low word is 0 names a class only (a target of a change request).
using PreviewState = int32_t;

enum : int32_t {
    PREVIEW_STATECLASS_NONE = 0x000000,
    PREVIEW_STATE_NONE = 0x000001,
    // A further state of the none class that only a transport window reports.
    PREVIEW_STATE_WINDOW_NONE = 0x000002,
    PREVIEW_STATECLASS_ARRANGER_PLAYBACK = 0x040000,
    PREVIEW_STATE_ARRANGER_PLAYBACK = 0x040001,
    PREVIEW_STATE_PREVIEW_MONITOR_RUNNING = 0x040002,
    PREVIEW_STATECLASS_RUN = 0x110000,
    PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING = 0x110001,
    PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING = 0x110002,
    PREVIEW_STATE_SMARTPREVIEW_RUNNING = 0x110003,
    PREVIEW_STATECLASS_PENDING = 0x120000,
    PREVIEW_STATE_PREVIEW_PENDING = 0x120001,
    PREVIEW_STATECLASS_PAUSED = 0x130000,
    PREVIEW_STATE_SMARTPREVIEW_PAUSED = 0x130001,
    PREVIEW_STATECLASS_SHOW = 0x140000,
};

// Posted to the main window (both parameters 0) after every preview state change.
#define WM_PREVIEW_STATE_CHANGED (WM_USER + 147)

// Bits of the preview file flags.
#define PREVIEW_FILE_FLAG_INOUT_APPLIED 0x1u // the preview project has its cached in and out points
#define PREVIEW_FILE_FLAG_REFRESHING 0x2u    // RefreshPendingPreview runs: no window is asked

// Bits of "BasicsettingFlags" (section "system").
#define BASICSETTING_SHOW_PENDING_KIND 0x1u // show a pending-kind file instead of running it
#define BASICSETTING_STOP_MOVES_CURSOR 0x2u // stopping follows the stop-position option

constexpr PreviewState PreviewStateClass(PreviewState s) {
    return static_cast<PreviewState>(static_cast<uint32_t>(s) & 0xFFFF0000u);
}
// The name of a code as the log writes it ("unknown" for codes without a name).
const char* PreviewStateName(PreviewState s);

// --- Program-wide preview data --------------------------------------------------------------

// The file chosen for preview; null when none.
const char* GetPreviewFile();
void SetPreviewFile(const char* name); // null or "" clears it
// The file waiting to be opened; null when none. Non-empty exactly in the pending state.
const char* GetPendingPreviewFile();
void SetPendingPreviewFile(const char* name); // null clears it
bool GetPreviewFileStartsPending();
void SetPreviewFileStartsPending(bool on);
uint32_t GetPreviewFileFlags();
void SetPreviewFileFlags(uint32_t flags);

// Preview kinds: -1 not previewable, 0, 1 or 2.
int GetPreviewKind(int importType, const char* fileName);
// The parameter word of a kind (0..2; defaults 3, 1, 1), as the program settings hold it.
int32_t GetPreviewParameter(int kind);
// "BasicsettingFlags" as the program settings hold it (0 by default).
uint32_t GetBasicSettingFlags();

// --- The state ------------------------------------------------------------------------------

// Asks the transport windows first (QueryWindowPreviewState), else DerivePreviewState.
PreviewState GetPreviewState();
// The first registered transport window that reports a state wins; false when none does.
bool QueryWindowPreviewState(int32_t* state);
// The windows' side of the query: the transport window registry walks its windows.
void SetWindowPreviewStateQuery(bool (*query)(int32_t* state));
// The state from the engines alone.
PreviewState DerivePreviewState();
// Changes the state from (as the caller read it) to a class or state; internal is logged and
// passed on to nested requests.
void RequestPreviewStateChange(PreviewState from, PreviewState to, bool internal);

bool IsPreviewActive();
// A pending file is opened and paused; false when it is still running or pending afterwards.
bool ResolvePendingPreview();
bool IsPreviewRangeAvailable();
void RefreshPendingPreview();
// Stops every kind of preview; true when a preview was active.
bool StopPreview(bool quiet);
void StartFilePreview(const char* fileName, bool closeOtherSamples, bool play);
bool PreviewKindStartsPending(const char* fileName);
// Names that begin with "ftp://", "mms://" or "http://" (any case).
bool IsInternetStreamName(const char* name);
bool IsTutorialPreviewFile();
bool IsVideoFilePreviewActive();
// The 10 ms step of the video file preview (the main frame's preview timer).
void StepVideoFilePreview();

// Every trace line of a change request goes to the program's trace log and, when set, to the
// sink as well (null: none).
void SetPreviewTraceSink(void (*sink)(const char* line));
