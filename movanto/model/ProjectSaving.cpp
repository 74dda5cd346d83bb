// Saving, copying and renaming projects on the model's side, tempo and raster index.
#include "model/ProjectSaving.h"
#include "model/NewProjects.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/NumericHelpers.h"
#include "model/records/CountedList.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "core/ProgramPaths.h"
#include "model/ModelFileServices.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "model/records/ProjektInfo.h"
#include "model/Snapping.h"
#include "model/SubSamples.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

namespace {

// File formats, file marks and the disc screen's steps are reached through this table of function
// pointers. An entry may be null, so each one is tested before it is called: a missing writer
// makes the save return 0, while a missing notification such as setFileMark is skipped and the
// work goes on.
const TModelFileServices& S() {
    return ModelFileServices();
}

bool IsWave(const ProjektInfo* p) {
    return p && p->pi_Type == PI_TYPE_WAVE;
}

// The first track decides when there is one; the project's own pi_SampleFlags are the fallback for
// a wave project without tracks. The const_cast only serves the list access, nothing is written.
bool IsHardDiskWave(const ProjektInfo* p) {
    if (!IsWave(p))
        return false;
    const SampleInfo* s = CountedListFirst<SampleInfo>(const_cast<ProjektInfo*>(p)->pi_SampleInfoList);
    return s ? (s->si_Flags & SI_HARDDISK) != 0 : (p->pi_SampleFlags & PI_SAMPLE_HARDDISK) != 0;
}

// Without the service the answer is 0, which SaveProjektOrAsk treats as a project without a file,
// so it opens the dialog.
int HasFileMark(const ProjektInfo* p) {
    return S().hasFileMark ? S().hasFileMark(p) : 0;
}
void SetFileMark(ProjektInfo* p, int on) {
    if (S().setFileMark)
        S().setFileMark(p, on);
}

// Another open arrangement (not a disc menu) of that folder and name.
ProjektInfo* OpenMovieNamed(const ProjektInfo* except, const char* folder, const char* name) {
    if (!SampleBase)
        return nullptr;
    for (ProjektInfo* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); a;
         a = CountedListNext(a)) {
        // The project being saved may keep its own name and a menu arrangement does not block one,
        // so both are passed over before the comparison.
        if (a == except || (a->pi_Flags2 & PI2_MENU_ARRANGEMENT))
            continue;
        if (ComparePathsNoCase(a->pi_DirName, a->pi_FileName, folder, name) == 0)
            return a;
    }
    return nullptr;
}

bool MovieFileExists(const char* folder, const char* name) {
    if (S().movieFileExists)
        return S().movieFileExists(folder, name);
    char path[MAX_PATH];
    CombinePathInto(folder, name, path);
    return CoreFileExists(path);
}

// The proposal after a taken name: "A", "B" ... before the extension, the first that is free.
void NextFreeMovieName(const char* folder, char* name) {
    if (S().nextFreeMovieName) {
        S().nextFreeMovieName(folder, name);
        return;
    }
    // Up to 234 suffixes are tried. The existence test needs the movie extension, so it works on a
    // second copy, while the candidate as suffixed is handed back. When a suffix cannot be
    // appended or no name is free, name stays unchanged.
    for (int n = 0; n < 26 * 9; ++n) {
        char candidate[MAX_PATH];
        SafeStrCopy(candidate, name, MAX_PATH);
        if (!AppendLetterSuffix(candidate, MAX_PATH, n))
            return;
        char withExtension[MAX_PATH];
        SafeStrCopy(withExtension, candidate, MAX_PATH);
        SetExtensionOVQ(withExtension, true);
        if (!MovieFileExists(folder, withExtension)) {
            SafeStrCopy(name, candidate, MAX_PATH);
            return;
        }
    }
}

// The configured folder of the kind, empty when there is none.
std::string ConfiguredFolder(int32_t kind, ProjektInfo* p) {
    char folder[MAX_PATH] = "";
    return GetConfiguredDirectory(kind, p, folder, MAX_PATH, 0) == S_OK ? std::string(folder) : std::string();
}

// The resource text is the printf format and argument its one string, so a text used here may hold
// a single %s. An empty text gives the number instead: id 7740 becomes "Error #7740". Results are
// cut at 2047 characters.
std::string Format(UINT id, const char* argument) {
    char text[2048];
    const char* format = LoadResString(id);
    if (!*format)
        std::snprintf(text, sizeof text, "Error #%ld", static_cast<long>(id));
    else
        std::snprintf(text, sizeof text, format, argument);
    return text;
}

} // namespace

int SaveProjekt(ProjektInfo* p, uint32_t flags) {
    if (!p)
        return 0;
    int ok = 0;
    if (IsWave(p)) {
        ok = S().saveHdpHeader ? S().saveHdpHeader(p) : 0;
    } else {
        // The pending mark is never stored; it stays on the arrangement.
        const uint32_t pending = p->pi_Flags2 & PI2_MENU_PENDING;
        p->pi_Flags2 &= ~PI2_MENU_PENDING;
        ok = S().saveArrangementFile ? S().saveArrangementFile(p, flags) : 0;
        p->pi_Flags2 |= pending;
    }
    // This test has to follow the restoring of the mark. Before it, every arrangement would look
    // free of a pending menu and lose its change count. A failed write leaves the count alone too.
    if (ok && !(p->pi_Flags2 & PI2_MENU_PENDING))
        SetProjektChangeCount(p, 0);
    return ok ? 1 : 0;
}

// A wave project that is not on hard disk has no header to write: it gets 1 and its change count
// stays as it is.
int SaveHdpHeaderIfNeeded(ProjektInfo* p) {
    if (!IsWave(p))
        return 0;
    if (IsHardDiskWave(p)) {
        if (!S().saveHdpHeader || !S().saveHdpHeader(p))
            return 0;
        SetProjektChangeCount(p, 0);
    }
    return 1;
}

int SaveProjektOrAsk(ProjektInfo* p, uint32_t flags) {
    if (!p)
        return 0;
    return HasFileMark(p) ? SaveProjekt(p, flags) : SaveProjektAs(p, flags, nullptr, nullptr, 0);
}

// Works in three stages: propose a folder and name by kind, repeat the dialog until the target is
// usable, then write by kind. MIDI and hard-disk projects leave through their own writers. Movies
// and other wave projects first take over the new name and folder and then go through SaveProjekt.
int SaveProjektAs(ProjektInfo* p, uint32_t flags, const char* proposed, int* changed, int32_t extra) {
    (void)extra;
    if (!p)
        return 0;
    char name[MAX_PATH];
    SafeStrCopy(name, proposed ? proposed : p->pi_FileName, MAX_PATH);
    char folder[MAX_PATH];
    SafeStrCopy(folder, p->pi_DirName, MAX_PATH);
    {
        char configured[MAX_PATH];
        SafeStrCopy(configured, ConfiguredFolder(CONFIGURED_DIR_TV, p).c_str(), MAX_PATH);
        char own[MAX_PATH];
        SafeStrCopy(own, folder, MAX_PATH);
        // A project lying in the CONFIGURED_DIR_TV folder is offered the projects folder instead.
        // When no such folder is configured the string is empty and must not match, hence the
        // first test.
        if (*configured && ComparePathsIgnoringBackslash(own, configured) == 0)
            SafeStrCopy(folder, ConfiguredFolder(CONFIGURED_DIR_PROJECTS, p).c_str(), MAX_PATH);
    }
    const bool wave = IsWave(p);
    const bool hardDisk = IsHardDiskWave(p);
    const bool midi = wave && (p->pi_SampleFlags & PI_SAMPLE_MIDI);
    // An unsaved movie of the disc screen is proposed under the disc project's name, in its folder.
    if (!wave && S().proposeMovieName)
        S().proposeMovieName(p, folder, name);
    else if (!wave)
        MakeMovieFileNameForDisc(p, name, MAX_PATH, folder, MAX_PATH);
    const UINT filter = !wave      ? IDS_FILTER_OVQ
                        : hardDisk ? IDS_FILTER_HDP
                        : midi     ? IDS_FILTER_MIDI
                                   : IDS_FILTER_RAP;

    char path[MAX_PATH];
    for (;;) {
        path[0] = '\0';
        const int answer = RunFileDialogID(path, IDS_SAVE_MOVIE_AS, folder, name, filter, 0);
        // Written on each round, so the caller gets the last answer. Cancelling, answer 0, also
        // sets it to 1.
        if (changed)
            *changed = answer != 1;
        if (answer == 0 || !*path)
            return 0;
        // MAX_PATH is 260, so at most 255 characters pass: a dot, three letters and the terminator
        // still fit when the extension is appended. A non-zero result of CheckTargetFileWritable
        // ends the save.
        if (std::strlen(path) >= MAX_PATH - 4 || CheckTargetFileWritable(path))
            return 0;
        // MIDI leaves before the extension is forced and before the name, folder or file mark
        // changes, so the project keeps its identity.
        if (midi)
            return S().writeMidiProject ? S().writeMidiProject(path, p, p->pi_BPM, 1) : 0;
        if (!SetFileExtension(path, hardDisk ? EXT_HDP : wave ? EXT_RAP : EXT_OVQ, true))
            return 0;
        SplitPathFolderFile(path, folder, name);
        // An open movie of that name cannot be overwritten: another name, or nothing.
        if (!wave && OpenMovieNamed(p, folder, name)) {
            const std::string text = Format(IDS_MOVIE_ALREADY_OPEN, name);
            if (AskQuestion(text.c_str(), IDS_BUTTON_NEW_NAME, IDS_BUTTON_CANCEL, MB_ICONEXCLAMATION) != 1)
                return 0;
            // folder and name already hold the refused choice, so the dialog opens on it again.
            continue;
        }
        break;
    }

    // This writer receives the path itself; pi_FileName and pi_DirName are not changed in this
    // branch.
    if (hardDisk) {
        SetFileMark(p, 1);
        return S().saveHdpProjektAs ? S().saveHdpProjektAs(p, path) : 0;
    }
    if (!wave) {
        // Has to run before the mark is set below, since the missing mark is what tells a first
        // save from a later one.
        if (!HasFileMark(p) && (p->pi_Flags2 & PI2_MODULE_FOLDER) && S().countUsage)
            S().countUsage("MODULES", "ProjektOrdner");
        SetFileMark(p, 1);
        if (S().setDocumentTitle)
            S().setDocumentTitle(p, name);
        RedrawArrangement(p, 0);
    }
    SetFileMark(p, 1);
    // Name and folder must be in the project before SaveProjekt, which is given no path.
    SetProjektFileName(p, name);
    SafeStrCopy(p->pi_DirName, folder, sizeof p->pi_DirName);

    int ok;
    const bool discScreen = !wave && S().getMainScreenMode && S().getMainScreenMode() == 2;
    const bool pending = (p->pi_Flags2 & PI2_MENU_PENDING) != 0;
    // prepareDiscSave and finishDiscSave bracket the write under the same condition, and the
    // second one also runs after a failed save. pending is read beforehand so that both tests
    // agree.
    if (discScreen && !pending && S().prepareDiscSave)
        S().prepareDiscSave(p);
    ok = SaveProjekt(p, flags);
    if (discScreen && !pending && S().finishDiscSave)
        S().finishDiscSave(p);

    if (!wave)
        RedrawArrangement(p, 0);
    UpdateProjektCaption(p);
    if (S().rememberLastSavePath)
        S().rememberLastSavePath(folder, name);
    return ok;
}

// The writer takes its target from the project, so the copy's folder and name stand in the record
// for the length of the save and the old ones return whether or not it worked. SaveProjekt can
// clear the change count, so that is restored too; otherwise unsaved edits of the original would
// look saved.
void SaveCopyAs(ProjektInfo* a) {
    if (!a || !IsVisibleArrangement(a))
        return;
    const int32_t changes = a->pi_ChangeCount;
    const int mark = HasFileMark(a);
    char folder[MAX_PATH];
    char name[MAX_PATH];
    SafeStrCopy(folder, a->pi_DirName, MAX_PATH);
    SafeStrCopy(name, a->pi_FileName, MAX_PATH);
    char path[MAX_PATH] = "";
    if (!RunFileDialogID(path, IDS_SAVE_COPY_AS, folder, name, IDS_FILTER_OVQ, 0) || !*path)
        return;
    if (std::strlen(path) >= MAX_PATH - 4 || !SetFileExtension(path, EXT_OVQ, true) ||
        CheckTargetFileWritable(path))
        return;
    char copyFolder[MAX_PATH];
    char copyName[MAX_PATH];
    SplitPathFolderFile(path, copyFolder, copyName);
    char oldFolder[sizeof a->pi_DirName];
    char oldName[sizeof a->pi_FileName];
    std::memcpy(oldFolder, a->pi_DirName, sizeof oldFolder);
    std::memcpy(oldName, a->pi_FileName, sizeof oldName);
    SafeStrCopy(a->pi_DirName, copyFolder, sizeof a->pi_DirName);
    SafeStrCopy(a->pi_FileName, copyName, sizeof a->pi_FileName);
    SaveProjekt(a, 0);
    std::memcpy(a->pi_DirName, oldFolder, sizeof oldFolder);
    std::memcpy(a->pi_FileName, oldName, sizeof oldName);
    SetProjektChangeCount(a, changes);
    SetFileMark(a, mark);
}

// The user edits the name without its extension, which is put back before the existence check and
// the assignment. The folder stays the same, and an empty answer ends the dialog without a change.
// Change count 1 leaves the movie due for saving under its new name.
void RenameArrangement(ProjektInfo* a) {
    if (!a)
        return;
    char proposal[MAX_PATH];
    SafeStrCopy(proposal, a->pi_FileName, MAX_PATH);
    if (char* dot = std::strrchr(proposal, '.'))
        *dot = '\0';
    char answer[MAX_PATH];
    for (;;) {
        PromptText(answer, MAX_PATH, nullptr, IDS_RENAME_MOVIE, proposal);
        if (!*answer || std::strcmp(answer, proposal) == 0)
            return;
        char file[MAX_PATH];
        SafeStrCopy(file, answer, MAX_PATH);
        if (std::strlen(file) >= MAX_PATH - 4 || !SetExtensionOVQ(file, true))
            return;
        if (MovieFileExists(a->pi_DirName, file)) {
            ShowMessage(Format(IDS_MOVIE_NAME_EXISTS, file).c_str(), MB_OK | MB_ICONEXCLAMATION);
            SafeStrCopy(proposal, answer, MAX_PATH);
            NextFreeMovieName(a->pi_DirName, proposal);
            continue;
        }
        SetProjektFileName(a, file);
        SetProjektChangeCount(a, 1);
        SetFileMark(a, 1);
        return;
    }
}

int32_t IsReplaceableProjekt(const ProjektInfo* p) {
    return p && (p->pi_Flags2 & PI2_MENU_ARRANGEMENT) ? IRP_REPLACEABLE : 0;
}

// The parent of an MDI child frame is the client window that handles WM_MDIACTIVATE. IsWindow
// comes first because a stored handle can outlive its window.
void ActivateProjektWindow(ProjektInfo* p) {
    if (!p || !p->pi_FrameWnd)
        return;
    HWND frame = static_cast<HWND>(p->pi_FrameWnd);
    if (!IsWindow(frame))
        return;
    if (HWND client = GetParent(frame))
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
}

int SetProjektTempo(ProjektInfo* p, double tempo, int refuse, int redraw) {
    // Written as a negated comparison so that NaN is refused too; tempo <= 0.0 would let it
    // through.
    if (!p || !(tempo > 0.0))
        return 0;
    const bool tempoObjects = CountObjectsWithTempo(p) > 0;
    if (tempoObjects && refuse)
        return 0;
    // The initial tempo is filled in just while no object carries a tempo and the stored value is
    // not a valid one, so later tempo changes leave it alone.
    if (!tempoObjects && !IsValidBpm(p->pi_BPMInitial))
        p->pi_BPMInitial = tempo;
    p->pi_BPM = tempo;
    // A zero division is replaced before the grid step is computed from it; 4 is also the division
    // new projects start with.
    if (p->pi_RasterDivision == 0)
        p->pi_RasterDivision = 4;
    p->pi_GridStep = RasterUnitLength(p, p->pi_RasterDivision);
    RefreshGridName(p);
    if (redraw)
        RedrawArrangement(p, 0);
    return 1;
}

namespace {
// Indices 0 to 6 mean the same for both callers; division 12, for example, gives 5.
// GetGridTypeIndex uses 7, 8 and 9 for other states, so 32 and 64 continue at 10 and 11 there. The
// raster name index has no entry for them and gets -1.
int32_t DivisionIndex(int32_t division, bool withLongNotes) {
    switch (division) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    case 8:
        return 4;
    case 12:
        return 5;
    case 16:
        return 6;
    case 32:
        return withLongNotes ? 10 : -1;
    case 64:
        return withLongNotes ? 11 : -1;
    default:
        return -1;
    }
}
} // namespace

// The off state is tested first, so a raster that is switched off gives 9 whatever unit or
// division is stored. Units other than 6 are told apart by pi_RasterKind, not by the division.
int32_t GetGridTypeIndex(const ProjektInfo* p) {
    if (!p)
        return -1;
    if (p->pi_RasterOn == 0)
        return 9;
    if (p->pi_RasterUnit != 6)
        return p->pi_RasterKind == 2 ? 7 : 8;
    return DivisionIndex(p->pi_RasterDivision, true);
}

// A raster with pi_RasterOn 1 and a unit other than 6 gives 7, one that is off gives 8. The
// division counts only when the raster is on and the unit is 6.
int32_t GetRasterNameIndex(const ProjektInfo* p) {
    if (!p)
        return -1;
    if (p->pi_RasterOn == 0 || p->pi_RasterUnit != 6)
        return p->pi_RasterOn == 1 ? 7 : 8;
    return DivisionIndex(p->pi_RasterDivision, false);
}

void UpdateProjektWindowTitles(ProjektInfo* p) {
    if (p && p->pi_View)
        UpdateProjektCaption(p);
}

// Nothing is recomputed here. SetProjektTempo stores pi_GridStep before calling this, so listeners
// find the new step in the project.
void RefreshGridName(ProjektInfo* p) {
    NotifyProjectListeners(p, nullptr, PE_PROJECT_RASTER_CHANGED, 0);
}

// The first pass notes each source project once, since several selected objects may share one. The
// second needs the finished list, because unselected objects elsewhere in the arrangement can show
// the same source.
void RecalcSelectedAudioPeaks(ProjektInfo* a) {
    if (!a)
        return;
    std::vector<ProjektInfo*> sources;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            SampleInfo* s = o->ple_Sample;
            if (!(o->ple_Flags & PLE_SELECTED) || !s || !(s->si_Flags & SI_AUDIO_MASK) || s->si_SubSample ||
                !o->ple_PI || s->si_Channels <= 0)
                continue;
            // The option is global, so it is forced on just around the build and then put back to
            // its former value.
            const bool enabled = AreSubSamplesEnabled();
            SetSubSamplesEnabled(true);
            const int built = CreateSubSamplesForTrack(o->ple_PI, s);
            SetSubSamplesEnabled(enabled);
            if (!built)
                TraceLog("RecalcSelectedAudioPeaks - WARNING no overview for %s\n", o->ple_PI->pi_FileName);
            // A source whose build failed is noted as well, so its objects are marked and redrawn
            // like the others.
            if (std::find(sources.begin(), sources.end(), o->ple_PI) == sources.end())
                sources.push_back(o->ple_PI);
        }
    if (sources.empty())
        return;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        bool changed = false;
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
             o = CountedListNext(o))
            if (o->ple_Sample && (o->ple_Sample->si_Flags & SI_AUDIO_MASK) &&
                std::find(sources.begin(), sources.end(), o->ple_PI) != sources.end()) {
                o->ple_Flags |= PLE_CHANGED;
                changed = true;
            }
        if (changed)
            InvalidateTrackViews(t, -1);
    }
}
