#include "views/FileDrop.h"

#include "audio/samples/StatusProgress.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ArrangerRows.h"
#include "model/FileImport.h"
#include "model/FileLists.h"
#include "model/ImportTrackRules.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/UndoHistory.h"
#include "model/VideoEffectClipboard.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/DrawModeSwitch.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace views {

namespace {

TMultiSelectionRecord g_multiSelection{{MULTISEL_RECORD_SIZE}};

// Strings of the batch.
constexpr UINT kImportingText = 1556; // "Importation en cours..."

// Import types whose loaded projects are not shared between objects.
bool InsertableTypeFlag(int32_t importType) {
    return importType != 48 && importType != 51 && importType != 111 && importType != 117 && importType != 202;
}

// The loader's insert flags for a dropped file.
constexpr uint32_t kDropInsertFlags = 0x20001020u;

// A folder gives every file of a kind the import knows.
int KnownImportType(int32_t importType) {
    return importType != FT_UNKNOWN ? 1 : 0;
}

bool KeyboardEscape() {
    return IsEscapePressed();
}

// The video loops that come with the program play as loops.
bool IsAquariumLoop(const PlayListEntry* o) {
    const ProjektInfo* w = o ? o->ple_PI : nullptr;
    if (!w)
        return false;
    const CString prefix = GetProgramFolder() + "My Audio Video\\Video-Loops\\aquarium";
    const char* file = w->pi_SourceFileName[0] ? w->pi_SourceFileName : w->pi_FileName;
    std::string full = file;
    if (!std::strchr(file, '\\') && !std::strchr(file, '/'))
        full = std::string(w->pi_DirName) + file;
    // The folder names compare with either separator.
    std::string want = static_cast<const char*>(prefix);
    std::replace(want.begin(), want.end(), '\\', '/');
    std::replace(full.begin(), full.end(), '\\', '/');
    return full.size() >= want.size() && strncasecmp(full.c_str(), want.c_str(), want.size()) == 0;
}

void MakeLoop(PlayListEntry* o) {
    o->ple_Flags |= PLE_LOOP_SET_UP;
    o->ple_LoopStart = o->ple_StartSample;
    o->ple_LoopEnd = o->ple_EndSample;
    o->ple_OrigLoopStart = o->ple_OrigStartSample;
    o->ple_OrigLoopEnd = o->ple_OrigEndSample;
}

SampleInfo* TrackOf(ProjektInfo* a, int32_t index) {
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int32_t i = 0; t && i < index; ++i)
        t = modelwalk::NextTrack(t);
    return t;
}

} // namespace

TMultiSelectionRecord& MultiSelectionRecord() {
    return g_multiSelection;
}

void ClearMultiSelectionRecord() {
    g_multiSelection = TMultiSelectionRecord{};
    g_multiSelection.words[0] = MULTISEL_RECORD_SIZE;
}

CWoxMultiSelectionInfo::CWoxMultiSelectionInfo(bool restore) : m_copy(g_multiSelection), m_restore(restore) {}

CWoxMultiSelectionInfo::~CWoxMultiSelectionInfo() {
    if (m_restore)
        g_multiSelection = m_copy;
    else
        ClearMultiSelectionRecord();
}

std::vector<std::string> ReadDroppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        if (length == 0)
            continue;
        if (length >= kMaxDropPath) {
            GlobalLogPrintfOwnLevel("file drop: path %u of %u has %u characters, more than a path may have; skipped",
                                    i + 1, n, length);
            continue;
        }
        std::string path(length, '\0');
        DragQueryFileA(drop, i, path.data(), length + 1);
        paths.push_back(std::move(path));
    }
    return paths;
}

TDropOutcome InsertDroppedFiles(const CStringArray& files, const CFileTypeArray& types, const TDropPlace& place,
                                bool (*escapeHeld)()) {
    TDropOutcome out;
    ProjektInfo* a = place.arrangement;
    const INT_PTR n = files.GetSize();
    if (!a || n == 0)
        return out;
    if (!escapeHeld)
        escapeHeld = &KeyboardEscape;
    const bool progress = n >= 2;
    if (progress)
        StartStatusProgress(0, static_cast<int32_t>(n), kImportingText, 0, 0, PROGRESS_MODE_PLAIN);
    ClearMultiSelectionRecord();
    {
        CWoxMultiSelectionInfo guard;
        int32_t position = place.position;
        int32_t storyboardCount = 0;
        for (INT_PTR i = 0; i < n; ++i) {
            if (progress)
                UpdateStatusProgress(static_cast<int32_t>(i), 1);
            if (escapeHeld()) {
                out.stoppedByEscape = true;
                break;
            }
            const CString file = files.GetAt(i);
            int32_t track = place.track;
            if (place.storyboard && track == 0)
                track = std::max<int32_t>(GetDefaultTrackForFile(a, file), 0);
            if (CountFileImportModule(file, 0)) {
                ++out.skipped;
                continue;
            }
            const int32_t type = i < types.GetSize() ? types.GetAt(i) : FT_UNKNOWN;
            const int32_t changes = a->pi_ChangeCount;
            PlayListEntry* o = LoadFileIntoArrangement(file, file, track, place.storyboard ? storyboardCount : position,
                                                       a, 2, InsertableTypeFlag(type) ? 1 : 0, 0, kDropInsertFlags,
                                                       -1);
            if (!o && a->pi_ChangeCount != changes) {
                ++out.applied; // put onto the objects there
                continue;
            }
            if (!o) {
                ++out.failed;
                GlobalLogPrintfOwnLevel("file drop: %s made no object", static_cast<const char*>(file));
                continue;
            }
            ++out.inserted;
            SetObjectTagTexts(o, file, LoadResString(IDS_UNKNOWN_TAG), LoadResString(IDS_UNKNOWN_TAG), nullptr);
            if (place.storyboard && place.track == 0)
                ++storyboardCount;
            else
                position = o->ple_EndZeit;
            if (!(o->ple_Flags & PLE_LOOP_SET_UP) && IsAquariumLoop(o))
                MakeLoop(o);
        }
    }
    if (progress)
        EndStatusProgress();
    // One step takes back the whole batch, whatever its last file did.
    if (out.inserted > 0 || out.applied > 0)
        out.undoPushed = PushUndoProjekt(a) != nullptr;
    ClearMultiSelectionRecord();
    return out;
}

TDropOutcome DropFilesAt(const std::vector<std::string>& paths, const TDropPlace& place, bool (*escapeHeld)()) {
    TDropOutcome out;
    if (paths.empty() || !place.arrangement)
        return out;
    CStringArray in, files;
    for (const std::string& p : paths)
        in.Add(p.c_str());
    CFileTypeArray types;
    TFileKindCounts counts{};
    if (ExpandFileList(&files, &types, &counts, &in, &KnownImportType) >= 0 &&
        ReduceProjectFiles(&counts, &files, &types) == E_ABORT) {
        out.takenElsewhere = true;
        return out;
    }
    // A file named twice (itself and in its folder, or a folder dropped twice) goes in once.
    for (INT_PTR i = files.GetSize() - 1; i > 0; --i)
        for (INT_PTR j = 0; j < i; ++j)
            if (files.GetAt(j) == files.GetAt(i)) {
                files.RemoveAt(i);
                types.RemoveAt(i);
                break;
            }
    if (files.GetSize() == 0)
        return out;
    if (OpenProjectFiles(&files, &types) == S_OK) {
        out.takenElsewhere = true;
        return out;
    }
    const int32_t firstType = types.GetSize() ? types.GetAt(0) : FT_UNKNOWN;
    if ((firstType == 200 || firstType == FT_VIDEO_PRESET || firstType == 203) &&
        DropEffectFileOnObject(files.GetAt(0), place.position, place.track)) {
        out.takenElsewhere = true;
        return out;
    }
    return InsertDroppedFiles(files, types, place, escapeHeld);
}

TDropPlace DropPlaceAt(ProjektInfo* arrangement, HWND window, POINT clientPoint) {
    TDropPlace place;
    place.arrangement = arrangement;
    if (!arrangement)
        return place;
    place.storyboard = IsStoryboardDrawMode(arrangement);
    POINT screen = clientPoint;
    if (window)
        ClientToScreen(window, &screen);
    // The rows answer in the coordinates of their own window.
    const int32_t index = FindTrackIndexAtScreenPoint(arrangement, screen.x, screen.y, nullptr, FIND_SCREEN_POINT);
    place.track = std::max<int32_t>(index, 0);
    SampleInfo* t = TrackOf(arrangement, place.track);
    HWND rows = GetArrangerViewLayout(arrangement)->avl_Window;
    POINT p = screen;
    if (t && rows && ScreenToClient(rows, &p)) {
        place.position = ViewXToSnappedPosition(p.x, &t->si_TrackViews[0], arrangement);
    }
    return place;
}

TDropOutcome OnDropFiles(ProjektInfo* arrangement, HWND window, HDROP drop) {
    TDropOutcome out;
    if (!drop)
        return out;
    const std::vector<std::string> paths = ReadDroppedPaths(drop);
    POINT point{};
    DragQueryPoint(drop, &point);
    DragFinish(drop);
    if (!arrangement || paths.empty())
        return out;
    const TDropPlace place = DropPlaceAt(arrangement, window, point);
    out = DropFilesAt(paths, place);
    GlobalLogPrintfOwnLevel("file drop: %d paths on track %d at %d: %d objects, %d failed, %d skipped, %d applied%s%s",
                            static_cast<int>(paths.size()), place.track, place.position, out.inserted, out.failed,
                            out.skipped, out.applied, out.stoppedByEscape ? ", stopped by Escape" : "",
                            out.takenElsewhere ? ", taken as project or effect files" : "");
    return out;
}

} // namespace views
