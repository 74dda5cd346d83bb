/*
 * Takes files dropped on an arrangement and turns them into objects. OnDropFiles reads the paths
 * and the point, DropPlaceAtScreen finds track and position, and DropFilesAt expands folders and
 * offers the list first to the project loader, then to the effect presets. What neither takes goes
 * to InsertDroppedFiles, which loads file after file, moves the insert position along and pushes
 * one undo step for the batch. The multi-selection record is shared state: the batch clears it
 * before and after its work, and it must be used on the GUI thread only.
 */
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
#include "model/ObjectSearch.h"
#include "model/AddFileToArrangement.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/TrackInsertion.h"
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

// The first word holds the record's own size, and ClearMultiSelectionRecord sets it again after
// zeroing the rest.
TMultiSelectionRecord g_multiSelection{{MULTISEL_RECORD_SIZE}}; // GUI thread only

// Strings of the batch.
constexpr UINT kImportingText = 1556; // "Importation en cours..."

// Import types whose loaded projects are not shared between objects.
bool InsertableTypeFlag(int32_t importType) {
    return importType != 48 && importType != 51 && importType != 111 && importType != 117 && importType != 202;
}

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
    // The source file name is preferred when there is one. A name without any separator gets the
    // project's folder in front, because the comparison below needs a full path.
    const char* file = w->pi_SourceFileName[0] ? w->pi_SourceFileName : w->pi_FileName;
    std::string full = file;
    if (!std::strchr(file, '\\') && !std::strchr(file, '/'))
        full = std::string(w->pi_DirName) + file;
    // The folder names compare with either separator.
    std::string want = static_cast<const char*>(prefix);
    std::replace(want.begin(), want.end(), '\\', '/');
    std::replace(full.begin(), full.end(), '\\', '/');
    // Only the beginning has to match and case is ignored, so a file "Aquarium2.avi" in the
    // Video-Loops folder counts as well.
    return full.size() >= want.size() && strncasecmp(full.c_str(), want.c_str(), want.size()) == 0;
}

// The loop spans exactly the part the object plays now, in both the current and the original
// sample ranges.
void MakeLoop(PlayListEntry* o) {
    o->ple_Flags |= PLE_LOOP_SET_UP;
    o->ple_LoopStart = o->ple_StartSample;
    o->ple_LoopEnd = o->ple_EndSample;
    o->ple_OrigLoopStart = o->ple_OrigStartSample;
    o->ple_OrigLoopEnd = o->ple_OrigEndSample;
}

// Null when the arrangement has fewer tracks than the index asks for. A negative index gives the
// first track.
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

// Copies the record when the guard is made. The destructor puts that copy back or clears the
// record, and it does so on any way out of the scope.
CWoxMultiSelectionInfo::CWoxMultiSelectionInfo(bool restore) : m_copy(g_multiSelection), m_restore(restore) {}

CWoxMultiSelectionInfo::~CWoxMultiSelectionInfo() {
    if (m_restore)
        g_multiSelection = m_copy;
    else
        ClearMultiSelectionRecord();
}

std::vector<std::string> ReadDroppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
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
        // The length asked for above excludes the terminating zero. The extra character in the
        // size lets the call write it onto the string's own terminator.
        DragQueryFileA(drop, i, path.data(), length + 1);
        paths.push_back(std::move(path));
    }
    return paths;
}

TDropOutcome InsertDroppedFiles(const CStringArray& files, const CFileTypeArray& types, const TDropPlace& place,
                                bool (*escapeHeld)()) {
    return InsertDroppedFiles(files, types, place, TDropInsertRules{}, escapeHeld);
}

namespace {

// A picture of a series lasts 100 frames and joins the series' group.
void MakeSeriesPicture(ProjektInfo* a, PlayListEntry* o, int32_t group) {
    const double fps = GetSampleFrameRate(a);
    // The length of 100 frames in the project's sample units: with pi_Periods 48000 and 25 frames
    // per second it is 100 * 48000 / 25 = 192000. Without a frame rate it is 0.
    const double frames = fps > 0.0 ? 100.0 * a->pi_Periods / fps : 0.0;
    const int32_t length = SnapProjektPosToFrame(a, frames, SNAP_ROUND_NEAREST);
    // When no positive length comes out, the picture keeps the length it was loaded with but still
    // joins the group.
    if (length > 0) {
        o->ple_EndSample = o->ple_StartSample + length;
        // The end is snapped on its own, since a start that lies off the frame grid would carry
        // its offset into the end.
        o->ple_EndZeit = SnapProjektPosToFrame(a, static_cast<double>(o->ple_StartZeit) + length, SNAP_ROUND_NEAREST);
        o->ple_TempEndZeit = o->ple_EndZeit;
    }
    o->ple_PrevGroup = o->ple_Group;
    o->ple_Group = group;
}

} // namespace

TDropOutcome InsertDroppedFiles(const CStringArray& files, const CFileTypeArray& types, const TDropPlace& place,
                                const TDropInsertRules& rules, bool (*escapeHeld)()) {
    TDropOutcome out;
    ProjektInfo* a = place.arrangement;
    const INT_PTR n = files.GetSize();
    if (!a || n == 0)
        return out;
    if (!escapeHeld)
        escapeHeld = &KeyboardEscape;
    // With progressForBatch a single file shows no progress and two or more do. Otherwise the
    // series rule alone decides.
    const bool progress = rules.progressForBatch ? n >= 2 : rules.series;
    if (progress)
        StartStatusProgress(0, static_cast<int32_t>(n), kImportingText, 0, 0, PROGRESS_MODE_PLAIN);
    const bool framedSeries = rules.series && rules.seriesOfFrames;
    // Taken once before the loop, so that all pictures of the series share one group.
    const int32_t group = framedSeries ? GetFreeGroupNumber() : 0;
    ClearMultiSelectionRecord();
    {
        // The record was cleared just before, so the guard's copy is an empty one. Marks set
        // inside the loop are gone afterwards whether the guard restores or clears, also after a
        // break.
        CWoxMultiSelectionInfo guard;
        int32_t position = place.position;
        for (INT_PTR i = 0; i < n; ++i) {
            if (progress)
                UpdateStatusProgress(static_cast<int32_t>(i), 1);
            // Asked before each file, so Escape never cuts a load short. Files already inserted
            // stay and are covered by the undo step below.
            if (escapeHeld()) {
                out.stoppedByEscape = true;
                break;
            }
            const CString file = files.GetAt(i);
            int32_t track = place.track;
            if (place.storyboard && track == 0 && rules.defaultTrackInStoryboard)
                track = std::max<int32_t>(GetDefaultTrackForFile(a, file), 0);
            // Every file of the file-import module counts its use, skipped or not.
            const bool importModuleFile = CountFileImportModule(file, 0);
            if (rules.skipImportModuleFiles && importModuleFile) {
                ++out.skipped;
                continue;
            }
            // Goes by the place in the list, not by success: the second file is marked even if the
            // first was skipped or failed.
            if (rules.followingFileMark && i > 0)
                g_multiSelection.words[4] |= MULTISEL_FOLLOWING_FILE;
            // The type list may be shorter than the file list, and files beyond its end count as
            // FT_UNKNOWN.
            const int32_t type = i < types.GetSize() ? types.GetAt(i) : FT_UNKNOWN;
            uint32_t flags = rules.flags;
            int32_t at = position;
            if (rules.styleFiles && !framedSeries) {
                if (HasExtension(file, ".cfx"))
                    flags |= 0x80u;
                else if (HasExtension(file, ".tfx"))
                    at = ADD_POSITION_APPEND;
            }
            const int32_t raster = a->pi_RasterOn;
            // The raster is off only during the load of a framed series. It is put back before the
            // result is examined, so none of the exits below can leave it switched off.
            if (framedSeries)
                a->pi_RasterOn = 0;
            // Remembered to tell two null results apart: a load that raised the change count
            // altered existing objects and counts as applied, while one that changed nothing has
            // failed.
            const int32_t changes = a->pi_ChangeCount;
            PlayListEntry* o = LoadFileIntoArrangement(file, file, track, at, a, 2, InsertableTypeFlag(type) ? 1 : 0,
                                                       0, flags, -1);
            if (framedSeries)
                a->pi_RasterOn = raster;
            if (!o && a->pi_ChangeCount != changes) {
                ++out.applied; // put onto the objects there
                continue;
            }
            if (!o) {
                ++out.failed;
                GlobalLogPrintfOwnLevel("file drop: %s made no object", static_cast<const char*>(file));
                // Leaving the loop here still runs the code after it, so progress ends and earlier
                // files get their undo step.
                if (rules.stopOnFailure)
                    break;
                continue;
            }
            ++out.inserted;
            if (framedSeries)
                MakeSeriesPicture(a, o, group);
            SetObjectTagTexts(o, file, LoadResString(IDS_UNKNOWN_TAG), LoadResString(IDS_UNKNOWN_TAG), nullptr);
            if (!(o->ple_Flags & PLE_LOOP_SET_UP) && IsAquariumLoop(o))
                MakeLoop(o);
            // On a storyboard's first track the position is an index, so 3 becomes 4. Elsewhere it
            // is a time, and the next file starts where this object ends.
            if (place.storyboard && place.track == 0)
                ++position; // the next object index of the storyboard
            else
                position = o->ple_EndZeit;
            if (rules.styleFiles && HasExtension(file, ".tak")) {
                std::strncpy(o->ple_SourceFileName, file, sizeof(o->ple_SourceFileName) - 1);
                // strncpy writes no terminator when the name fills the field, so the last byte is
                // set by hand.
                o->ple_SourceFileName[sizeof(o->ple_SourceFileName) - 1] = 0;
                o->ple_Flags |= PLE_CHANGED;
            }
            // A video preset or clip style shows the selected object's first frame with it.
            if (rules.styleFiles && (type == FT_VIDEO_PRESET || HasExtension(file, ".cfx")))
                if (PlayListEntry* selected = FindFirstSelectedObjectAndTrack(a, nullptr))
                    DrawRealTimeBMPandAvi(a, selected->ple_StartZeit, 0);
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

bool ExpandDroppedPaths(const std::vector<std::string>& paths, CStringArray* files, CFileTypeArray* types,
                        TFileKindCounts* counts) {
    CStringArray in;
    for (const std::string& p : paths)
        in.Add(p.c_str());
    *counts = TFileKindCounts{};
    // E_ABORT is the only result that makes this function answer false, and DropFilesAt then
    // reports the drop as taken elsewhere. If the expansion itself fails, the reduction is
    // skipped.
    if (ExpandFileList(files, types, counts, &in, &KnownImportType) >= 0 &&
        ReduceProjectFiles(counts, files, types) == E_ABORT)
        return false;
    // A file named twice (itself and in its folder, or a folder dropped twice) goes in once.
    for (INT_PTR i = files->GetSize() - 1; i > 0; --i)
        for (INT_PTR j = 0; j < i; ++j)
            if (files->GetAt(j) == files->GetAt(i)) {
                files->RemoveAt(i);
                types->RemoveAt(i);
                break;
            }
    return true;
}

// Only the first file decides and only it is applied. A preset further back in the list does not
// count here.
bool DropEffectPresetOnObject(const CStringArray& files, const CFileTypeArray& types, const TDropPlace& place) {
    const int32_t firstType = types.GetSize() ? types.GetAt(0) : FT_UNKNOWN;
    return files.GetSize() > 0 && (firstType == 200 || firstType == FT_VIDEO_PRESET || firstType == 203) &&
           DropEffectFileOnObject(files.GetAt(0), place.position, place.track);
}

TDropOutcome DropFilesAt(const std::vector<std::string>& paths, const TDropPlace& place, bool (*escapeHeld)()) {
    TDropOutcome out;
    if (paths.empty() || !place.arrangement)
        return out;
    CStringArray files;
    CFileTypeArray types;
    TFileKindCounts counts{};
    if (!ExpandDroppedPaths(paths, &files, &types, &counts)) {
        out.takenElsewhere = true;
        return out;
    }
    if (files.GetSize() == 0)
        return out;
    // Projects are tried before presets and plain files, and S_OK means the drop is finished. With
    // any other result the lists go on to the next steps.
    if (OpenProjectFiles(&files, &types) == S_OK) {
        out.takenElsewhere = true;
        return out;
    }
    if (DropEffectPresetOnObject(files, types, place)) {
        out.takenElsewhere = true;
        return out;
    }
    // On the storyboard's first track the files go in from its first object on.
    TDropPlace at = place;
    // Changed on a copy and only now, because the preset step above needs the real position to
    // find the object under the pointer.
    if (at.storyboard)
        at.position = 0;
    return InsertDroppedFiles(files, types, at, escapeHeld);
}

TDropPlace DropPlaceAt(ProjektInfo* arrangement, HWND window, POINT clientPoint) {
    POINT screen = clientPoint;
    // Without a window the point is taken as a screen point already.
    if (window)
        ClientToScreen(window, &screen);
    return DropPlaceAtScreen(arrangement, screen);
}

TDropPlace DropPlaceAtScreen(ProjektInfo* arrangement, POINT screen) {
    TDropPlace place;
    place.arrangement = arrangement;
    if (!arrangement)
        return place;
    place.storyboard = IsStoryboardDrawMode(arrangement);
    // The rows answer in the coordinates of their own window.
    const int32_t index = FindTrackIndexAtScreenPoint(arrangement, screen.x, screen.y, nullptr, FIND_SCREEN_POINT);
    // A negative index, for a point on no row, becomes track 0.
    place.track = std::max<int32_t>(index, 0);
    SampleInfo* t = TrackOf(arrangement, place.track);
    HWND rows = GetArrangerViewLayout(arrangement)->avl_Window;
    POINT p = screen;
    // Without a track or a row window the position keeps the default of TDropPlace.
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
    // DragFinish frees the drop handle, so paths and point must be read before it. It comes ahead
    // of the check below so that the handle is also freed when nothing is inserted.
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
