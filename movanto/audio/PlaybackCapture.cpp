// The capture of playback into a RIFF "WAVE" file through the multimedia file functions.
#include "audio/PlaybackCapture.h"

#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "imaging/WaveWriter.h"
#include "model/ArrangementServices.h"
#include "model/ImportTrackRules.h"
#include "model/ModelFileServices.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "win32/fileapi.h"
#include "win32/messagebox.h"
#include "win32/mmio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// State of one capture at a time. The open handle in file is what the functions below test. path
// and cut outlive EndCaptureFile and are reset by the next StartCaptureFile that gets past its
// first checks.
struct CaptureState {
    HMMIO file = nullptr;
    MMCKINFO riff{};
    MMCKINFO data{};
    ProjektInfo* project = nullptr;
    bool running = false;
    bool cut = false;
    std::string path;
};
CaptureState g_capture;
// Projects with the flag set, held as bare addresses that are compared and not owned.
// ToggleCaptureFlag keeps a project in here at most once.
std::vector<const ProjektInfo*> g_flagged;
// Tested when a capture starts. Setting it during a run does not stop the appending.
bool g_blocked = false;

std::string HdFolder() {
    std::string folder = GetHDDirectory();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// An empty folder is queried as the current directory. A failed query counts as no space, so it
// ends the appending like a full drive. For a 32768-byte buffer, more than 32768 + 102400 = 135168
// bytes must be available.
bool HasFreeSpaceFor(const std::string& folder, int64_t bytes) {
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExA(folder.empty() ? "." : folder.c_str(), &available, &total, &free))
        return false;
    return static_cast<int64_t>(available.QuadPart) > bytes + CAPTURE_FREE_SPACE_RESERVE;
}

void ShowWithPaths(UINT id, const char* a, const char* b) {
    char text[2048];
    std::snprintf(text, sizeof text, LoadResString(id), a, b ? b : "");
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

// Three buttons of string resources; 0 when the requester is closed.
int AskThreeWay(const std::string& text, UINT first, UINT second, UINT third) {
    win32::Question q;
    q.kind = "Requester";
    q.caption = "Movanto";
    q.text = text;
    q.type = MB_ICONQUESTION;
    q.buttons = {std::string(LoadResString(first)), std::string(LoadResString(second)),
                 std::string(LoadResString(third))};
    // Unanswered, the capture is kept: deleting unasked would lose the recording.
    q.defaultAnswer = 1;
    return win32::Ask(q);
}

// A dot before the last separator belongs to a folder: "C:/a.b/take" comes back unchanged, while
// "C:/a.b/take.wav" gives "C:/a.b/take".
std::string WithoutExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path
                                                                                   : path.substr(0, dot);
}

// Compares file names without folder or case, and a second time without extensions. An open
// "Take.hdp" therefore claims "take.wav", even when the two lie in different folders.
bool IsOpenProjectFile(const std::string& path) {
    if (!SampleBase)
        return false;
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const TCountedList* list : {&SampleBase->sb_ProjektList, &SampleBase->sb_PLProjektList})
        for (auto* p = CountedListFirst<ProjektInfo>(*list); p; p = CountedListNext(p))
            if (strcasecmp(p->pi_FileName, name.c_str()) == 0 ||
                strcasecmp(WithoutExtension(p->pi_FileName).c_str(), WithoutExtension(name).c_str()) == 0)
                return true;
    return false;
}

// For a load: a name whose project is open gives way to the first "%s%d.wav" (1..999) whose
// project is not; empty when every one is.
std::string NameForLoad(const std::string& path) {
    if (!IsOpenProjectFile(path))
        return path;
    const std::string base = WithoutExtension(path);
    // With "C:/x/take.wav" open, the candidates are "C:/x/take1.wav", "C:/x/take2.wav" and so on.
    // Open projects decide here; whether a file exists on disk is not asked.
    for (int n = 1; n <= 999; ++n) {
        const std::string candidate = base + std::to_string(n) + ".wav";
        if (!IsOpenProjectFile(candidate))
            return candidate;
    }
    return std::string();
}

// Loads the kept capture into the playing arrangement as a new object.
void LoadIntoMovie(const std::string& path, ProjektInfo* arrangement) {
    ProjektInfo* w = ImportLoadProjektFile(path.c_str(), 2, arrangement, 0, 0, -1, 120.0f);
    if (!w || !SampleBase)
        return;
    SampleBase->sb_CurrentWaveProjekt = w;
    // Set just for the insertion below and cleared after it whether or not it succeeds, while
    // sb_CurrentWaveProjekt stays set.
    SampleBase->sb_HandOverWaveProjekt = w;
    const uint32_t colour = ColorFromFileName(path.c_str());
    const int32_t track = GetDefaultTrackForFile(arrangement, path.c_str());
    // The object lands at the left range edge as it is when playback stops:
    // StopPlaybackAndSetMarkerNow moves that edge after the capture has ended. The undo step is
    // pushed only if the insertion succeeds.
    if (InsertObjectForProjekt(arrangement, arrangement->RangeInfo.ri_Left, track, colour, 0, 0, 0,
                               w->pi_FileName, path.c_str(), CREATE_UPDATE_SELECT_REDRAW))
        PushUndoProjekt(arrangement);
    SampleBase->sb_HandOverWaveProjekt = nullptr;
}

} // namespace

bool IsCaptureFlagSet(const ProjektInfo* project) {
    return project && std::find(g_flagged.begin(), g_flagged.end(), project) != g_flagged.end();
}

// Switching the flag off during a run leaves the file open but skips the buffers until it is set
// again. Switching it on during a run that opened no file has no effect before the next start.
PlayUnit* ToggleCaptureFlag(ProjektInfo* project) {
    if (!project)
        return nullptr;
    // A freed project takes its flag along, so that a new one at its address starts without.
    static const bool hooked = AddProjektFreedHook([](ProjektInfo* p) {
        g_flagged.erase(std::remove(g_flagged.begin(), g_flagged.end(), p), g_flagged.end());
        // EndCaptureFile falls back on this pointer, so it must not outlive the project. A capture
        // needs a set flag, and setting the first one installs this hook, so no capture runs
        // without it.
        if (g_capture.project == p)
            g_capture.project = nullptr;
    });
    (void)hooked;
    auto it = std::find(g_flagged.begin(), g_flagged.end(), project);
    if (it == g_flagged.end())
        g_flagged.push_back(project);
    else
        g_flagged.erase(it);
    PlayUnit* unit = GetPlayUnitOfProject(project);
    // GetPlayUnitOfProject answers unit 0 for whatever project it is given, so the unit's own
    // project has to be compared.
    return unit && unit->pu_Project == project ? unit : nullptr;
}

bool IsCaptureRunning() {
    return g_capture.running;
}
void SetCaptureBlocked(bool blocked) {
    g_blocked = blocked;
}
// The pointer refers to the state's own string and must not be kept across the next start, which
// replaces that string.
const char* GetCaptureFilePath() {
    return g_capture.path.c_str();
}
bool WasCaptureCut() {
    return g_capture.cut;
}

// Returns 0 as well when there is nothing to capture, so playback can call it at each start
// without asking first.
int32_t StartCaptureFile(ProjektInfo* project, PlayUnit* unit) {
    if (!project || !unit || g_blocked || !IsCaptureFlagSet(project))
        return 0;
    // The reset below would drop a handle that is still open, so that capture is closed first,
    // with its question to the user.
    if (g_capture.file)
        EndCaptureFile(unit);
    g_capture = CaptureState{};
    g_capture.path = HdFolder() + CAPTURE_FILE_NAME;
    // MMIO_CREATE empties an existing file. As the name is fixed, a capture left in the HD folder
    // is lost when the next one starts.
    g_capture.file = mmioOpenA(const_cast<char*>(g_capture.path.c_str()), nullptr,
                               MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
    if (!g_capture.file) {
        ShowWithPaths(IDS_CAPTURE_OPEN_FAILED, g_capture.path.c_str(), nullptr);
        return -1;
    }
    const bool forced16 = (CAppServices::ReadSettingInt("Factors", "Flags4NoDSP", 0) & 0x20000) != 0;
    const uint32_t channels = static_cast<uint32_t>(unit->pu_Channels);
    // The width goes into the header once, and AppendToCaptureFile converts nothing, so the
    // buffers must arrive in this format.
    const uint32_t bits = forced16 ? 16u : static_cast<uint32_t>(unit->pu_BitsPerSample);
    const uint32_t rate = static_cast<uint32_t>(unit->pu_SampleRate);
    const TWaveSpec spec{TWaveSpec::kPcm, static_cast<uint16_t>(channels), rate, static_cast<uint16_t>(bits)};
    // Fills the two chunk records that EndCaptureFile needs to complete the sizes in the header.
    const bool ok = MmioBeginWave(g_capture.file, spec, &g_capture.riff, &g_capture.data) == MMSYSERR_NOERROR;
    if (!ok) {
        // Closed before it is deleted, because Windows does not delete a file while this handle
        // holds it.
        mmioClose(g_capture.file, 0);
        g_capture.file = nullptr;
        DeleteFileA(g_capture.path.c_str());
        ShowWithPaths(IDS_CAPTURE_OPEN_FAILED, g_capture.path.c_str(), nullptr);
        return 0;
    }
    g_capture.project = project;
    g_capture.running = true;
    return 0;
}

// Once cut is set, the rest of the run is dropped: resuming after a lost buffer would leave a gap
// in the sound.
void AppendToCaptureFile(PlayUnit* unit, const void* buffer, int32_t bytes) {
    if (!unit || !buffer || bytes <= 0 || !g_capture.file || g_capture.cut ||
        unit->pu_Project != g_capture.project || !IsCaptureFlagSet(unit->pu_Project))
        return;
    // Stopped on a nearly full drive, or when the drive refuses the bytes; playback goes on and
    // its end says so.
    if (!HasFreeSpaceFor(HdFolder(), bytes) ||
        mmioWrite(g_capture.file, static_cast<const char*>(buffer), bytes) != bytes)
        g_capture.cut = true;
}

void AppendMixedToCaptureFile(PlayUnit* unit, const void* buffer, int32_t mixedFrom) {
    if (!unit || !g_capture.file)
        return;
    const int32_t frameBytes = unit->pu_Channels * unit->pu_BytesPerSample;
    int32_t bytes = unit->pu_PlayBufferBytes;
    // Needs the position already advanced by the fill. From 10000 to 12000 in an 8192-frame buffer
    // gives 2000 frames, or 8000 bytes in 16-bit stereo. With 0 frames nothing is appended.
    const int32_t mixed = unit->pu_MixPosition - mixedFrom;
    // A position that went back is a loop that wrapped: the buffer is sound throughout.
    if ((GetPlayModeWord(unit->pu_Project) & PLAYMODE_STOP_AT_END) && mixed >= 0 &&
        mixed < unit->pu_SamplesPerBuffer && !(GetPlayModeWord(unit->pu_Project) & PLAYMODE_BACKWARDS))
        bytes = mixed * frameBytes;
    AppendToCaptureFile(unit, buffer, bytes);
}

int32_t EndCaptureFile(PlayUnit* unit) {
    if (!g_capture.file)
        return 0;
    // The data chunk lies inside the RIFF chunk, so it is ascended from first; each ascent writes
    // the chunk's final size. The file is closed even if this fails, and r keeps the first error.
    MMRESULT r = mmioAscend(g_capture.file, &g_capture.data, 0);
    if (r == MMSYSERR_NOERROR)
        r = mmioAscend(g_capture.file, &g_capture.riff, 0);
    const MMRESULT closed = mmioClose(g_capture.file, 0);
    if (r == MMSYSERR_NOERROR)
        r = closed;
    // Cleared before the requesters, so that a further append or end finds no capture while they
    // are open.
    g_capture.file = nullptr;
    g_capture.running = false;
    if (g_capture.cut)
        ShowWithPaths(IDS_CAPTURE_CUT, g_capture.path.c_str(), nullptr);
    // Can be null: StopPlayUnit clears the unit's project if it was freed, and the freed hook
    // clears the other. Loading checks for that below.
    ProjektInfo* playing = unit && unit->pu_Project ? unit->pu_Project : g_capture.project;
    const int answer = AskThreeWay(LoadResString(IDS_CAPTURE_QUESTION), IDS_CAPTURE_KEEP, IDS_CAPTURE_LOAD,
                                   IDS_CAPTURE_DELETE);
    // Button numbers are not the constants: button 2 becomes CAPTURE_ANSWER_LOAD, which is 5,
    // while the constant with the value 2 means delete.
    const int32_t choice = answer == 1   ? CAPTURE_ANSWER_KEEP
                           : answer == 2 ? CAPTURE_ANSWER_LOAD
                                         : CAPTURE_ANSWER_DELETE;
    if (choice == CAPTURE_ANSWER_DELETE) {
        DeleteFileA(g_capture.path.c_str());
        return static_cast<int32_t>(r);
    }
    char path[MAX_PATH] = {};
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    // The dialog opens at the last chosen file: "D:/takes/a.wav" is split into "D:/takes/" and
    // "a.wav".
    const std::string start = SaveSampleBase.ssb_MixToFilePath;
    const size_t slash = start.find_last_of("/\\");
    std::snprintf(folder, sizeof folder, "%s",
                  slash == std::string::npos ? "" : start.substr(0, slash + 1).c_str());
    std::snprintf(name, sizeof name, "%s",
                  slash == std::string::npos ? start.c_str() : start.substr(slash + 1).c_str());
    if (!RunFileDialogID(path, IDS_CAPTURE_NAME_TITLE, folder, name, 1518, 0))
        return static_cast<int32_t>(r); // the capture stays where it is
    // Stored before NameForLoad can alter the path, so the next dialog offers the name the user
    // chose and not the numbered one.
    std::snprintf(SaveSampleBase.ssb_MixToFilePath, sizeof SaveSampleBase.ssb_MixToFilePath, "%s", path);
    // If the arrangement is no longer open, the answer to load is treated as keep: the file is
    // moved and nothing is inserted.
    const bool load = choice == CAPTURE_ANSWER_LOAD && playing && IsOpenArrangement(playing);
    if (load) {
        // The file of an open project is never replaced.
        const std::string name = NameForLoad(path);
        if (name.empty() || name.size() >= MAX_PATH)
            return static_cast<int32_t>(r); // every name is taken: the capture stays, nothing loads
        std::snprintf(path, sizeof path, "%s", name.c_str());
    }
    const std::string base = WithoutExtension(path);
    // MoveFileA does not replace an existing file, so an old wave file of this name must go first.
    // The comparison spares the capture itself when the chosen path is its own.
    for (const char* ext : {".WAV", ".wav", ".HDP", ".H0"})
        if ((base + ext) != g_capture.path)
            DeleteFileA((base + ext).c_str());
    // On failure the capture remains under its old name and the load is skipped.
    if (std::string(path) != g_capture.path && !MoveFileA(g_capture.path.c_str(), path)) {
        ShowWithPaths(IDS_CAPTURE_RENAME_FAILED, g_capture.path.c_str(), path);
        return static_cast<int32_t>(r);
    }
    // Comes after the move, because the project is loaded from the final path.
    if (load)
        LoadIntoMovie(path, playing);
    return static_cast<int32_t>(r);
}
