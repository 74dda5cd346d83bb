// The preview state machine. The state is never stored: it is derived from the pending file,
// the smart preview and the playback engines on every query.
#include "audio/TransportState.h"

#include "audio/MidiPlayback.h"
#include "audio/Playback.h"
#include "audio/TransportBroadcast.h"
#include "audio/TransportCommands.h"
#include "audio/TransportInOut.h"
#include "audio/TransportServices.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/MessageDrain.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "model/CursorStepping.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/MediaTypeDetection.h"
#include "RuViCore/CoreFile.h"

#include <cstring>
#include <string>

namespace {

// The file preview's state, kept by the transport's commands: GUI thread only.
std::string g_previewFile;
// While this name is non-empty, DerivePreviewState answers pending before it asks an engine, so
// clearing it is what ends the pending state.
std::string g_pendingFile;
// Turned on when a pending file is taken over to run; this code reads it only through its getter.
bool g_startsPending = false;
uint32_t g_fileFlags = 0;
bool (*g_windowQuery)(int32_t*) = nullptr;
void (*g_traceSink)(const char*) = nullptr;

constexpr size_t kMaxName = 259; // names are kept as the program's 260-character buffers keep them

// Null becomes the empty name, and a 300-character name keeps its first 259 characters without
// notice.
std::string CutName(const char* name) {
    std::string s = name ? name : "";
    if (s.size() > kMaxName)
        s.resize(kMaxName);
    return s;
}

// Compares the class alone, so PREVIEW_STATE_WINDOW_NONE (2) counts as none just as
// PREVIEW_STATE_NONE (1) does.
bool IsNoneClass(PreviewState s) {
    return PreviewStateClass(s) == PREVIEW_STATECLASS_NONE;
}

// Posted, not sent: the handler runs after the current request has returned to the message loop,
// and so reads the finished state. Without a main frame the notice is dropped.
void PostStateChanged() {
    if (HWND frame = GetMainFrameHwnd())
        PostMessageA(frame, WM_PREVIEW_STATE_CHANGED, 0, 0);
}

void Trace(PreviewState from, PreviewState to, bool internal) {
    char line[256];
    std::snprintf(line, sizeof line, "PREVIEW StateChangeRequest %s -> %s (intstate=%s)\n",
                  PreviewStateName(from), PreviewStateName(to), internal ? "true" : "false");
    TraceLog("%s", static_cast<const char*>(line));
    if (g_traceSink)
        g_traceSink(line);
}

// The plug-in folder rules that turn a kind-0 file into kind 2.
bool IsUnderPluginFolder(const char* fileName) {
    // A name outside 2 to 259 characters is in no plug-in folder.
    const size_t n = std::strlen(fileName);
    if (n < 2 || n > 259)
        return false;
    const char* folder = TransportNeighbours().pluginFolderPath();
    const size_t f = folder ? std::strlen(folder) : 0;
    // The folder's last character is left out of the comparison, ignoring case: "C:\VFX\" (7
    // characters) is compared over 6, so the match does not hang on the closing separator. A
    // length of at least 2 leaves one character or more to compare.
    if (f >= 2 && f <= 259 && _strnicmp(fileName, folder, f - 1) == 0)
        return true;
    // The folder is searched for effect files only when the name itself contains a Plugins folder;
    // this text search is case-sensitive, unlike the comparison above.
    const bool inPlugins = std::strstr(fileName, "\\Plugins") || std::strstr(fileName, "/Plugins");
    return inPlugins && TransportNeighbours().pluginsFolderHasVfxFiles(fileName);
}

bool InList(int v, std::initializer_list<int> list) {
    for (int x : list)
        if (x == v)
            return true;
    return false;
}

} // namespace

const char* PreviewStateName(PreviewState s) {
    switch (s) {
    case PREVIEW_STATECLASS_NONE:
        return "PREVIEW_STATECLASS_NONE";
    case PREVIEW_STATE_NONE:
        return "PREVIEW_STATE_NONE";
    case PREVIEW_STATECLASS_ARRANGER_PLAYBACK:
        return "PREVIEW_STATECLASS_ARRANGER_PLAYBACK";
    case PREVIEW_STATE_ARRANGER_PLAYBACK:
        return "PREVIEW_STATE_ARRANGER_PLAYBACK";
    case PREVIEW_STATE_PREVIEW_MONITOR_RUNNING:
        return "PREVIEW_STATE_PREVIEW_MONITOR_RUNNING";
    case PREVIEW_STATECLASS_RUN:
        return "PREVIEW_STATECLASS_RUN";
    case PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING:
        return "PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING";
    case PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING:
        return "PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING";
    case PREVIEW_STATE_SMARTPREVIEW_RUNNING:
        return "PREVIEW_STATE_SMARTPREVIEW_RUNNING";
    case PREVIEW_STATECLASS_PENDING:
        return "PREVIEW_STATECLASS_PENDING";
    case PREVIEW_STATE_PREVIEW_PENDING:
        return "PREVIEW_STATE_PREVIEW_PENDING";
    case PREVIEW_STATECLASS_PAUSED:
        return "PREVIEW_STATECLASS_PAUSED";
    case PREVIEW_STATE_SMARTPREVIEW_PAUSED:
        return "PREVIEW_STATE_SMARTPREVIEW_PAUSED";
    case PREVIEW_STATECLASS_SHOW:
        return "PREVIEW_STATECLASS_SHOW";
    default:
        return "unknown";
    }
}

// The pointer goes into the stored string and is valid only until the name is next changed; copy
// the text before running something that may choose another file.
const char* GetPreviewFile() {
    return g_previewFile.empty() ? nullptr : g_previewFile.c_str();
}
void SetPreviewFile(const char* name) {
    g_previewFile = CutName(name);
}
// The same lifetime rule holds as for GetPreviewFile: changing or clearing the pending name ends
// the pointer.
const char* GetPendingPreviewFile() {
    return g_pendingFile.empty() ? nullptr : g_pendingFile.c_str();
}
void SetPendingPreviewFile(const char* name) {
    g_pendingFile = CutName(name);
}
bool GetPreviewFileStartsPending() {
    return g_startsPending;
}
void SetPreviewFileStartsPending(bool on) {
    g_startsPending = on;
}
uint32_t GetPreviewFileFlags() {
    return g_fileFlags;
}
void SetPreviewFileFlags(uint32_t flags) {
    g_fileFlags = flags;
}

bool IsInternetStreamName(const char* name) {
    if (!name)
        return false;
    return _strnicmp(name, "ftp://", 6) == 0 || _strnicmp(name, "mms://", 6) == 0 ||
           _strnicmp(name, "http://", 7) == 0;
}

// Import types not listed give -1. The folder rule is applied last and moves kind 0 alone: type 12
// is kind 0, but kind 2 under a plug-in folder, while type 51 stays kind 1 wherever it lies.
int GetPreviewKind(int importType, const char* fileName) {
    const char* name = fileName ? fileName : "";
    // Decided before the general rule for 103, which would give 2, and returned at once so that
    // the plug-in folder rule does not apply either.
    if (importType == 103 && HasExtension(name, ".tak"))
        return 0;
    int kind = -1;
    if (InList(importType, {5, 6, 7, 8, 22, 24, 40, 53, 105, 106, 118, 123, 124, 125}) ||
        (importType >= 10 && importType <= 20) || (importType >= 26 && importType <= 30) ||
        (importType >= 43 && importType <= 50) || (importType >= 112 && importType <= 115))
        kind = 0;
    else if (importType == 51)
        kind = 1;
    else if (InList(importType, {103, 104, 111, 117, 119}) || (importType >= 200 && importType <= 207))
        kind = 2;
    if (kind == 0 && IsUnderPluginFolder(name))
        kind = 2;
    return kind;
}

int32_t GetPreviewParameter(int kind) {
    // Kind -1 gets 0, a word with no bits set, so callers can test bits without checking the kind
    // first.
    if (kind < 0 || kind > 2)
        return 0;
    return TransportShell().previewParameter(kind);
}

uint32_t GetBasicSettingFlags() {
    return TransportShell().basicSettingFlags();
}

void SetWindowPreviewStateQuery(bool (*query)(int32_t*)) {
    g_windowQuery = query;
}

bool QueryWindowPreviewState(int32_t* state) {
    return g_windowQuery && g_windowQuery(state);
}

// A window's answer hides the engines completely; the derived state counts only when no window
// reports one.
PreviewState GetPreviewState() {
    int32_t state = 0;
    if (QueryWindowPreviewState(&state))
        return state;
    return DerivePreviewState();
}

// The order of the tests is the priority: a waiting file, the smart preview, a video file, a sound
// file, the arrangement. Several engines can match at once, and the first match decides.
PreviewState DerivePreviewState() {
    if (!g_pendingFile.empty())
        return PREVIEW_STATE_PREVIEW_PENDING;
    TTransportNeighbours& n = TransportNeighbours();
    ProjektInfo* current = GetCurrentVIP();
    // An existing smart preview is not enough, since the current project must be a preview project
    // too. One that is open but not playing counts as paused, so there is no stopped state for it.
    if (ISmartPreview* sp = n.getSmartPreview(); sp && current && IsPreviewProjekt(current))
        return sp->IsPlaying() || sp->IsPlayingTrack() ? PREVIEW_STATE_SMARTPREVIEW_RUNNING
                                                       : PREVIEW_STATE_SMARTPREVIEW_PAUSED;
    const bool video = IsVideoFilePreviewActive();
    const bool playing = IsPlaying(nullptr, 0);
    // A video preview is reported only while the playback engine is idle; if both run, the tests
    // below decide.
    if (video && !playing)
        return PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING;
    // Sound from a project that is neither a visible arrangement nor the video monitor's project
    // can only belong to a previewed file here.
    if (playing && current && !IsVisibleArrangement(current) && current != n.getVideoMonitorVIP())
        return PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING;
    return IsPlaying(nullptr, PLAY_FLAG_PREVIEW) ? PREVIEW_STATE_ARRANGER_PLAYBACK : PREVIEW_STATE_NONE;
}

// Works by class: a request within the same class ends before the log and the notice. The caller
// passes the state it has read, and from is updated on the way as parts are stopped or taken over.
void RequestPreviewStateChange(PreviewState from, PreviewState to, bool internal) {
    if (PreviewStateClass(from) == PreviewStateClass(to))
        return;
    Trace(from, to, internal);
    // Arrangement playback is stopped first whatever the target is. From then on the request is
    // treated as coming from none, so a run or pause target starts the preview file.
    if (PreviewStateClass(from) == PREVIEW_STATECLASS_ARRANGER_PLAYBACK) {
        StopPlaybackAndSetMarker(GetCurrentVIP(), 1);
        from = PREVIEW_STATE_NONE;
    }
    switch (PreviewStateClass(to)) {
    case PREVIEW_STATECLASS_NONE:
        StopPreview(internal);
        SetPendingPreviewFile(nullptr);
        TransportBroadcastPlayPosition(GetCurrentArrangement(), -1, false);
        break;
    case PREVIEW_STATECLASS_PENDING: {
        StopPreview(false);
        // A copy: the name may be replaced while the preview is stopped.
        const std::string file = g_previewFile;
        SetPendingPreviewFile(file.c_str());
        // The cursor goes to the in point only for a file that has an entry in the in/out cache.
        if (InOutCacheLookup(file.c_str(), nullptr, nullptr, nullptr))
            GoToPreviewInPoint();
        TransportBroadcastPlayPosition(GetCurrentArrangement(), -1, false);
        break;
    }
    case PREVIEW_STATECLASS_RUN:
    case PREVIEW_STATECLASS_SHOW: {
        const bool play = PreviewStateClass(to) == PREVIEW_STATECLASS_RUN;
        // The waiting file becomes the preview file, and its pending name must be cleared before
        // the start, or DerivePreviewState would go on answering pending. Setting from to none
        // lets the next block start it.
        if (PreviewStateClass(from) == PREVIEW_STATECLASS_PENDING) {
            if (IsTutorialPreviewFile())
                TutorialFlagWord = 1;
            g_previewFile = g_pendingFile;
            g_startsPending = true;
            g_pendingFile.clear();
            from = PREVIEW_STATECLASS_NONE;
        }
        if (IsNoneClass(from)) {
            const std::string file = g_previewFile;
            StartFilePreview(file.c_str(), true, play);
        } else if (PreviewStateClass(from) == PREVIEW_STATECLASS_PAUSED) {
            if (ProjektInfo* vip = GetCurrentVIP()) {
                // Resuming plays from the cursor: the range's left edge is moved there first,
                // because it is the range that is played.
                vip->RangeInfo.ri_Left = GetCursorPosition(vip);
                StartRangePlayback(vip);
            }
        }
        break;
    }
    case PREVIEW_STATECLASS_PAUSED: {
        bool pause = false;
        // Nothing is open yet that could be paused, so the file is started by a nested request and
        // the state read again: the file type decides which engine took it, and not all of them
        // can be paused.
        if (IsNoneClass(from) || PreviewStateClass(from) == PREVIEW_STATECLASS_PENDING) {
            RequestPreviewStateChange(from, PREVIEW_STATE_SMARTPREVIEW_RUNNING, internal);
            from = GetPreviewState();
            pause = true;
        } else if (PreviewStateClass(from) == PREVIEW_STATECLASS_RUN) {
            // The smart preview can be paused and keeps its project. Another running preview is
            // stopped instead.
            if (from == PREVIEW_STATE_SMARTPREVIEW_RUNNING)
                pause = true;
            else
                StopPreview(internal);
        }
        // After a nested start by another engine neither state matches, and the file goes on
        // playing; ResolvePendingPreview reports this as false.
        if (pause &&
            (from == PREVIEW_STATE_SMARTPREVIEW_RUNNING || from == PREVIEW_STATE_PREVIEW_MONITOR_RUNNING))
            StopPlaybackAndMoveRange(GetCurrentVIP());
        break;
    }
    default:
        break;
    }
    PostStateChanged();
}

bool IsPreviewActive() {
    // The mask takes bits 0x100000 and 0x040000 of the classes and bit 2 of the low word. Run,
    // pending, paused and show count as active, and so does arrangement playback;
    // PREVIEW_STATE_NONE (1) gives 0, but PREVIEW_STATE_WINDOW_NONE (2) does not.
    return (static_cast<uint32_t>(GetPreviewState()) & 0x140002u) != 0;
}

bool ResolvePendingPreview() {
    // During a refresh the engines are asked directly, since a window's answer could hide the
    // pending name that was just set.
    const PreviewState s =
        (g_fileFlags & PREVIEW_FILE_FLAG_REFRESHING) ? DerivePreviewState() : GetPreviewState();
    if (s != PREVIEW_STATE_PREVIEW_PENDING)
        return true;
    // Pausing a pending file opens it, starts it and then pauses it. True is returned also when
    // nothing was pending.
    RequestPreviewStateChange(s, PREVIEW_STATE_SMARTPREVIEW_PAUSED, false);
    const PreviewState now = GetPreviewState();
    return now != PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING &&
           now != PREVIEW_STATE_PLAYWAVE_AUDIO_PREVIEW_RUNNING && now != PREVIEW_STATE_PREVIEW_PENDING;
}

bool IsPreviewRangeAvailable() {
    // A pending file counts although it has no preview project yet.
    if (GetPreviewState() == PREVIEW_STATE_PREVIEW_PENDING)
        return true;
    return IsPreviewActive() && TransportNeighbours().getPreviewVIP();
}

void RefreshPendingPreview() {
    // The flag must be set before the resolve and cleared after it: it keeps the windows out of
    // the state query and changes the second argument of the smart preview's Start.
    g_fileFlags |= PREVIEW_FILE_FLAG_REFRESHING;
    g_pendingFile = g_previewFile;
    ResolvePendingPreview();
    g_fileFlags &= ~PREVIEW_FILE_FLAG_REFRESHING;
}

bool StopPreview(bool) {
    TTransportNeighbours& n = TransportNeighbours();
    n.stopMonitorFilePreview();
    n.mciStop();
    bool result = false;
    // Arrangement playback counts as active here too, so it is aborted along with a preview.
    if (IsPreviewActive()) {
        StopMidiOutput(GetCurrentVIP());
        n.stopCapturePreview();
        AbortPlayback();
        result = true;
    }
    // While a preview project stays current and the smart preview exists, DerivePreviewState would
    // go on answering paused; letting go of the project is what leads back to none.
    if (ProjektInfo* current = GetCurrentVIP(); current && IsPreviewProjekt(current))
        ClearCurrentVIP();
    n.forgetPlayWaveName();
    PostStateChanged();
    return result;
}

void StartFilePreview(const char* fileName, bool closeOtherSamples, bool play) {
    // The name first: a command run below may choose another file.
    const std::string name = CutName(fileName);
    MSG msg;
    // Commands already queued are carried out before the new file is opened, so that they act on
    // the old state and not on the new preview.
    while (PeekMessageKeepingQuit(&msg, nullptr, WM_COMMAND, WM_COMMAND)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    TTransportNeighbours& n = TransportNeighbours();
    n.stopObjectPreview();
    if (closeOtherSamples)
        CloseAllSampleProjekts();
    // Cleared for the new file and set again below only once its preview project has been given
    // its positions.
    g_fileFlags &= ~PREVIEW_FILE_FLAG_INOUT_APPLIED;
    ISmartPreview* sp = n.getSmartPreview();
    if (!sp)
        sp = n.createSmartPreview();
    // The smart preview is tried first. Only when it is missing or refuses the file do the players
    // below get it, chosen by file type.
    if (sp && sp->Open(name.c_str(), GetCurrentArrangement(), n.getExplorerViewFlag(), 1)) {
        sp->Start(play, !(g_fileFlags & PREVIEW_FILE_FLAG_REFRESHING));
        if (ProjektInfo* preview = n.getPreviewVIP()) {
            int32_t in = 0, out = 0;
            // Without a cache entry both positions are set to 0, so that none of a former file
            // remain.
            if (!InOutCacheLookup(name.c_str(), &in, &out, nullptr))
                in = out = 0;
            n.setPreviewInPosition(preview, in);
            n.setPreviewOutPosition(preview, out);
            g_fileFlags |= PREVIEW_FILE_FLAG_INOUT_APPLIED;
        }
        return;
    }
    if (name.empty())
        return;
    const int32_t type = GetIFITypeOfFile(name.c_str(), __FILE__, __LINE__);
    if (type == 117) {
        if (ProgramOptionByte & 0x10)
            n.playCDTrackByName(name.c_str());
        else
            n.playCDTrackDigital(GetMainFrameHwnd(), name.c_str(), sp ? sp->CdTrackNumber(name.c_str()) : -1);
        return;
    }
    if (type == 200 || type == 201) {
        if (!CoreFileExists(name.c_str()))
            return;
        if (IsPlaying(nullptr, 0) && PlayUnits[0].pu_Kind == PU_KIND_PROJECT &&
            !n.stopReturnsCursor(GetCurrentVIP()))
            return;
    }
    n.playWave(name.c_str());
}

bool PreviewKindStartsPending(const char* fileName) {
    if (!fileName || !*fileName)
        return false;
    int kind = 0;
    // A stream is taken as kind 0 without looking up a file type. With the default parameters 3, 1
    // and 1, bit 2 is set for kind 0 alone (3 & 2 = 2, 1 & 2 = 0), so streams start pending.
    if (!IsInternetStreamName(fileName))
        kind = GetPreviewKind(GetIFITypeOfFile(fileName, __FILE__, __LINE__), fileName);
    if (kind < 0)
        return false;
    return (GetPreviewParameter(kind) & 2) != 0;
}

bool IsTutorialPreviewFile() {
    if (g_previewFile.empty())
        return false;
    char folder[MAX_PATH] = {};
    GetProgramFilePath(folder, "Tutorials/", sizeof folder);
    const size_t f = std::strlen(folder);
    // An empty folder must be ruled out, since a comparison over 0 characters matches every name.
    return f > 0 && _strnicmp(g_previewFile.c_str(), folder, f) == 0;
}

bool IsVideoFilePreviewActive() {
    TTransportNeighbours& n = TransportNeighbours();
    return n.videoPreviewRunning() || (n.getGraphicsWindow() && n.monitorPreviewFlag());
}

void StepVideoFilePreview() {
    TTransportNeighbours& n = TransportNeighbours();
    if (GetPreviewState() == PREVIEW_STATE_PLAYWAVE_VIDEO_PREVIEW_RUNNING) {
        if (IsPlaying(nullptr, 0))
            n.stopMonitorFilePreview();
        n.stopFinishedCapturePreview();
        if (ProjektInfo* preview = n.getPreviewVIP()) {
            if (!IsValidProjekt(preview))
                n.stopMonitorFilePreview();
            const int32_t end = preview->RangeInfo.ri_Right;
            // One past the end is the starting value: with no start time set, the step takes the
            // branch that ends the preview.
            int64_t position = static_cast<int64_t>(end) + 1;
            if (const uint32_t start = n.previewStartTime()) {
                // Milliseconds become samples at 44.1 per ms: 2000 ms give 88200. The unsigned
                // difference stays right when timeGetTime wraps to 0, and the limit below, reached
                // after about 13.5 hours, keeps the position within 32 bits.
                const double samples = static_cast<double>(timeGetTime() - start) * 44.1;
                position = samples >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(samples);
            }
            if (position < end) {
                const bool drawn = n.drawPreviewFrame(preview, static_cast<int32_t>(position), 0);
                n.setPreviewCurrentPosition(preview, static_cast<int32_t>(position));
                const uint32_t stop = n.previewStopTime();
                if (!drawn || timeGetTime() > stop)
                    ExecuteTransportCommand(TRANSPORT_CMD_END_FILE_PREVIEW, nullptr);
            } else {
                ExecuteTransportCommand(TRANSPORT_CMD_END_FILE_PREVIEW, nullptr);
            }
        }
    }
    // GetAsyncKeyState reports the key whichever program has the focus, so Escape counts only
    // while this process is in the foreground.
    if (IsPreviewActive() && (GetAsyncKeyState(VK_ESCAPE) & 0x8000) && IsOwnProcessInForeground()) {
        // A stop time of 0 has always passed, so if a further step still finds the preview
        // running, it ends it.
        n.setPreviewStopTime(0);
        n.stopMonitorFilePreview();
        StopMidiOutput(nullptr);
        n.stopCapturePreview();
    }
}

void SetPreviewTraceSink(void (*sink)(const char* line)) {
    g_traceSink = sink;
}
