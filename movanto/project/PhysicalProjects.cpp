/*
 * Writes wave projects as a list of fixed-size records and loads them again from such records. On
 * save, a written project keeps its record number in pi_PhysIndex, by which FindProjektByPhysIndex
 * finds it. On load, LoadPhysicalProjects runs a project loader for each record, asks what to do
 * when a file fails, and hands a loaded project to ApplyPhysicalProjectEntry. Two values without a
 * model field travel between load and save in a kept chunk. The reloading switch, the forced video
 * value and the load state word are shared by the whole file and offered through the getters at
 * its end.
 */
#include "project/PhysicalProjects.h"

#include "project/FileRecordLayouts.h"
#include "project/KeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFileName.h"
#include "project/ProjectLoader.h"
#include "project/ProjectLookup.h"
#include "project/ProjectWriter.h"
#include "project/SaveLinks.h"

#include "RuViCore/NumericHelpers.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "model/MasterCleaning.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/UndoHistory.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

// Where the two values without a model field (the video reader's value and the source media's
// integer property) are kept for a project, so that a project read keeps them for its next save.
const KeptChunkKey kEntryValues = {CKID_file, 0};
namespace entryvalues {
// Two 8-byte doubles at offsets 0 and 8 fill the 16 bytes. ReadEntryValues ignores a kept block of
// another size, so a changed layout drops the old values instead of misreading them.
inline constexpr uint32_t kSize = 16;
inline constexpr Field<double> VideoValue{"pv_VideoValue", 0};
inline constexpr Field<double> SourceProperty{"pv_SourceProperty", 8};
inline constexpr FieldInfo kFields[] = {VideoValue.Info(), SourceProperty.Info()};
static_assert(recordlayout::FitsAndDoesNotOverlap(kFields, kSize));
} // namespace entryvalues

uint32_t g_LoadState = 0;         // GUI thread only
bool g_Reloading = false;         // GUI thread only
// Any value not above 0 means that nothing is forced; -1 is the resting state.
double g_ForcedVideoValue = -1.0; // GUI thread only

std::string Text(const CFileRecord& r, const TextField& f) {
    char buffer[MAX_PATH + 1];
    r.Get(f, buffer, sizeof(buffer));
    return buffer;
}

// A folder as the record stores it: without its trailing separator (a root stays "/").
// Each short name field with its long form.
const std::pair<TextField, TextField> kShortAndLongNames[] = {
    {fpp::ShortFolder, fpp::Folder}, {fpp::ShortName, fpp::Name}, {fpp::ShortVolume, fpp::Volume}};

// A folder as the record stores it: without its trailing separator (a root stays "/").
std::string WithoutTrailingSeparator(std::string folder) {
    // Separators of both kinds go, however many: "/a/b//" becomes "/a/b". The size test also keeps
    // back() off an empty string.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    char path[MAX_PATH];
    CombinePath(path, folder.c_str(), name.c_str());
    return path;
}

// The extension with its dot, or "" (the records hold bare file names).
const char* ExtensionOf(const std::string& name) {
    // The result points into name itself, so it holds only while that string lives unchanged.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.c_str() + dot;
}

// The file name with the extension of another name.
std::string WithExtensionOf(const std::string& name, const std::string& other) {
    // Only the last extension is swapped: "take.wav" with "song.ogg" gives "take.ogg". A name
    // without a dot gets the other extension appended, and an other name without one leaves the
    // bare base.
    const char* ext = ExtensionOf(name);
    std::string base = name.substr(0, name.size() - std::strlen(ext));
    return base + ExtensionOf(other);
}

// Gives -1 and 0 when nothing usable is kept. The video value is handed out only for a project
// flagged SI_VIDEO, although KeepEntryValues stores it for any project.
void ReadEntryValues(const ProjektInfo* p, double* video, double* property) {
    *video = -1.0;
    *property = 0.0;
    const std::vector<uint8_t>* kept = FindKeptChunk(p, kEntryValues);
    if (!kept || kept->size() != entryvalues::kSize)
        return;
    CFileRecord r(entryvalues::kSize);
    r.Load(kept->data(), entryvalues::kSize);
    if (p->pi_SampleFlags & SI_VIDEO)
        *video = r.Get(entryvalues::VideoValue);
    *property = r.Get(entryvalues::SourceProperty);
}

void KeepEntryValues(ProjektInfo* p, double video, double property) {
    CFileRecord r(entryvalues::kSize);
    r.Put(entryvalues::VideoValue, video);
    r.Put(entryvalues::SourceProperty, property);
    KeepChunk(p, kEntryValues, r.Data(), entryvalues::kSize);
}

int32_t OpenProjectCount() {
    return SampleBase ? SampleBase->sb_ProjektList.count + SampleBase->sb_PLProjektList.count : 0;
}

// The kind of missing-file dialog for the file being loaded.
int DialogKindFor(const char* fileName) {
    // The tests run from left to right, so the content test is reached only when none of the name
    // tests matched.
    CProjectFileName name(fileName ? fileName : "");
    const bool movie = name.IsArrangementFile(FALSE) || name.IsDiscProjectFile() || name.IsLmsFile() ||
                       name.IsCtfFile() || name.IsAlbumFile() || name.IsMovieFileByContent();
    return movie ? LFM_KIND_MOVIE : 0;
}

// Holds the reloading switch and the forced video value for one run of the loop.
struct ReloadingScope {
    // The initializer runs before the constructor's body, so this holds the switch as it was
    // before the scope. A nested run thus leaves the switch on for the outer one; the forced value
    // is not restored but goes back to -1.
    bool previous = g_Reloading;
    ReloadingScope() { g_Reloading = true; }
    ~ReloadingScope() {
        g_Reloading = previous;
        g_ForcedVideoValue = -1.0;
    }
};

} // namespace

// The order of the tests decides when several flags are set: a project with both SI_MIDI and
// SI_VIDEO gives 2, and the hard-disk flag wins over all of them. No matching flag, or a null
// project, gives 1.
int16_t PhysicalMediaKind(const ProjektInfo* p) {
    const uint32_t f = p ? p->pi_SampleFlags : 0;
    if (f & PI_SAMPLE_HARDDISK)
        return 0;
    if (f & SI_MIDI)
        return 2;
    if (f & SI_VIDEO)
        return 3;
    if (f & SI_PICTURE)
        return 4;
    if (f & SI_TITLE)
        return 5;
    return 1;
}

// Fills only short fields that are still empty. The size must stay below the width, which leaves
// room for the end: a field 12 wide takes at most 11 characters, and a longer text leaves it empty
// rather than cut.
void FillOldFileEntryNames(CFileRecord& r) {
    // A short field takes the long text only when it fits whole.
    for (const auto& [shortField, longField] : kShortAndLongNames) {
        const std::string text = Text(r, longField);
        if (Text(r, shortField).empty() && text.size() < shortField.width)
            r.Put(shortField, text.c_str());
    }
}

// The way back from FillOldFileEntryNames: a long field that is empty takes the short text, and a
// long field with text is left alone.
void FixFileEntryNames(CFileRecord& r) {
    // The short fields of an old file may fill their whole width: read up to it, then terminate.
    for (const auto& [shortField, longField] : kShortAndLongNames) {
        const std::string shortText = Text(r, shortField);
        if (Text(r, longField).empty() && !shortText.empty())
            r.Put(longField, shortText.c_str());
    }
    // Every long field ends inside its width, whatever the file held.
    for (const TextField& f :
         {fpp::Folder, fpp::Name, fpp::Volume, fpp::SourceFolder, fpp::SourceName, fpp::ParentVideo})
        r.Terminate(f);
}

void FillPhysicalProjectRecord(const ProjektInfo* p, uint32_t saveFlags, CFileRecord& r) {
    // WritePhysicalProjectList uses one record buffer for all projects, so without this clearing a
    // field not set below, such as the parent video, would keep the previous project's text. A
    // null project leaves the record all zero.
    std::memset(r.Data(), 0, r.Size());
    if (!p)
        return;
    r.Put(fpp::MediaKind, PhysicalMediaKind(p));
    char sourceFolder[MAX_PATH] = {}, sourceName[MAX_PATH] = {};
    if (p->pi_SourceFileName[0])
        SplitPathFolderFile(p->pi_SourceFileName, sourceFolder, sourceName);
    const std::string source = WithoutTrailingSeparator(sourceFolder);
    r.Put(fpp::SourceFolder, source.c_str());
    r.Put(fpp::SourceName, sourceName);
    double video = -1.0, property = 0.0;
    ReadEntryValues(p, &video, &property);
    r.Put(fpp::VideoValue, video);
    r.Put(fpp::BpmAdaptRealtime, p->pi_BPMAdaptRealtime);
    r.Put(fpp::SourceProperty, property);
    r.Put(fpp::BpmMultipleToVIP, p->pi_BPMMultipleToVIP);
    r.Put(fpp::BpmInitial, p->pi_BPMInitial);
    r.Put(fpp::Bpm, p->pi_BPM);
    // The parent video's path is written only together with its flag, and LoadPhysicalProjects
    // reads the field only when the flag is set.
    uint32_t flags = 0;
    if ((p->pi_SampleFlags & 0x20u) && p->pi_ParentVideoFilePath[0])
        flags |= FPP_FLAG_PARENT_VIDEO;
    if (p->pi_Flags2 & 0x80u)
        flags |= FPP_FLAG_SECOND_WORD_80;
    r.Put(fpp::EntryFlags, flags);
    if (flags & FPP_FLAG_PARENT_VIDEO)
        r.Put(fpp::ParentVideo, p->pi_ParentVideoFilePath);
    std::string folder = WithoutTrailingSeparator(p->pi_DirName), name = p->pi_FileName;
    // The record then points at the source's folder, with the project's own base name and the
    // source's extension: "take.wav" read from "/music/song.ogg" is stored as "/music" and
    // "take.ogg".
    if ((saveFlags & SAVE_FLAG_PHYS_WITH_SOURCE_PATH) && p->pi_SourceFileName[0]) {
        name = WithExtensionOf(name, sourceName);
        folder = source;
    }
    // Comes after the source folder was chosen, so this flag wins when both are set. On load an
    // empty folder means the arrangement's own folder.
    if (saveFlags & SAVE_FLAG_PHYS_WITHOUT_FOLDER)
        folder.clear();
    r.Put(fpp::Folder, folder.c_str());
    r.Put(fpp::Name, name.c_str());
    r.Put(fpp::Volume, p->pi_VolumeName);
    // Must stay last, since it derives the short fields from the long ones put just before.
    FillOldFileEntryNames(r);
}

// Numbers the projects while writing them, so pi_PhysIndex is valid for whatever is written after
// this list. A failed write returns 0 at once and leaves the numbers given so far in place.
// Entries that are not waves are passed over with their index untouched.
int WritePhysicalProjectList(ProjektInfo* arrangement, const char* fileName, HMMIO file, int referencedOnly,
                             uint32_t saveFlags, int32_t* counter) {
    if (!arrangement || !file || !SampleBase)
        return 0;
    MMCKINFO list;
    if (!OpenListChunk(file, &list, CKID_phys))
        return 0;
    int32_t index = 0;
    CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p)) {
        // The blank picture keeps its own index: a record numbered otherwise would never be found.
        if (IsCleaningPictureProject(p)) {
            p->pi_PhysIndex = PHYS_INDEX_BLANK_PICTURE;
            continue;
        }
        if (p->pi_Type != PI_TYPE_WAVE)
            continue;
        if (referencedOnly && !IsProjectReferencedByVIP(arrangement, p)) {
            // Without a record there must be no number left from an earlier save, or a lookup
            // could find this project under another one's index.
            p->pi_PhysIndex = -1;
            continue;
        }
        if (p->pi_SampleFlags & PI_SAMPLE_HARDDISK)
            p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
        // With a counter the numbers run on over several lists: a counter at 5 gives 5, 6, 7 and
        // ends at 8. Without one they start at 0 for each list.
        p->pi_PhysIndex = counter ? *counter : index;
        FillPhysicalProjectRecord(p, saveFlags, r);
        if (!WriteWholeChunk(file, CKID_file, r.Data(), FILE_PHYSICAL_PROJECT_SIZE, fileName))
            return 0;
        if (counter)
            ++*counter;
        ++index;
    }
    return CloseChunk(file, &list);
}

// Covers every project of the list, not only waves, so that no number of an earlier save or load
// can be matched.
void ResetPhysicalIndices() {
    if (!SampleBase)
        return;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p))
        p->pi_PhysIndex = IsCleaningPictureProject(p) ? PHYS_INDEX_BLANK_PICTURE : -1;
}

ProjektInfo* FindProjektByPhysIndex(int32_t index) {
    // Projects without a record carry -1, so a negative index would match the first of them.
    if (!SampleBase || index < 0)
        return nullptr;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p))
        if (p->pi_PhysIndex == index)
            return p;
    return nullptr;
}

// The index picks the record, while the number given to the project comes from the counter when
// there is one; the caller raises the counter afterwards. The index must be below the number of
// entries, as only negative values are refused here.
void ApplyPhysicalProjectEntry(ProjektInfo* p, CFileRecord* entries, int32_t index, int32_t* counter) {
    if (!p || !entries || index < 0)
        return;
    CFileRecord& e = entries[index];
    p->pi_PhysIndex = counter ? *counter : index;
    p->pi_ChangeCount = 0;
    SetVIPHasDiscProject(p);
    // Marks the record in the caller's array, which is why the entries are not const.
    e.Put(fpp::Handled, 1);
    const std::string volume = Text(e, fpp::Volume);
    if (!volume.empty())
        std::snprintf(p->pi_VolumeName, sizeof(p->pi_VolumeName), "%s", volume.c_str());
    const double bpm = e.Get(fpp::Bpm), initial = e.Get(fpp::BpmInitial);
    p->pi_BPM = IsValidBpm(bpm) ? bpm : 0.0;
    p->pi_BPMInitial = IsValidBpm(initial) ? initial : 0.0;
    const double adapt = e.Get(fpp::BpmAdaptRealtime);
    if (IsValidBpm(adapt)) {
        p->pi_BPMAdaptRealtime = adapt;
        const double factor = e.Get(fpp::BpmMultipleToVIP);
        // The factor falls back to 1 when it is practically zero or not finite; 0.5 stays 0.5. NaN
        // passes the first comparison as false, so the second test is needed to catch it.
        p->pi_BPMMultipleToVIP = (std::fabs(factor) < 1e-9 || !std::isfinite(factor)) ? 1.0 : factor;
    } else {
        p->pi_BPMAdaptRealtime = 0.0;
        p->pi_BPMMultipleToVIP = 1.0;
    }
    // Stored with the project so that FillPhysicalProjectRecord can write both values back on the
    // next save.
    KeepEntryValues(p, e.Get(fpp::VideoValue), e.Get(fpp::SourceProperty));
    const SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    if (first && first->si_Extension && !(first->si_Flags & SI_NOFILE))
        p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
}

namespace {
std::atomic<LoadFileMissingQuestion> g_missingQuestion{nullptr};
// Held by both functions that touch the list of skipped files.
std::mutex g_skippedLock;
std::vector<std::string> g_skippedUnasked; // GUI thread only
} // namespace

std::vector<std::string> TakeMediaFilesSkippedUnasked() {
    std::lock_guard<std::mutex> hold(g_skippedLock);
    std::vector<std::string> taken;
    // The swap empties the shared list while handing it over, so a skipped file is reported once.
    taken.swap(g_skippedUnasked);
    return taken;
}

std::string MissingMediaText(const std::string& movie, const std::string& file) {
    // A file that is there but did not open is empty or damaged (cut short).
    const bool there = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    return "Le film « " + movie + " » ne peut pas être utilisé : le fichier « " + file +
           (there ? " » ne peut pas être lu (il est vide ou endommagé)."
                  : " » est introuvable (il a été déplacé ou supprimé).");
}

void SetLoadFileMissingHook(LoadFileMissingQuestion question) {
    NoteServiceSeam("SetLoadFileMissingHook", question != nullptr);
    g_missingQuestion.store(question);
}

// Without a registered question the file is noted for TakeMediaFilesSkippedUnasked and skipped, so
// a load goes on without a dialog. The pointer is read once, so the test and the call use the same
// function even if the hook changes in between.
HRESULT RunLoadFileMissingDlg(char* fileName, const char* missingFile, int32_t index, int32_t count,
                              ProjektInfo* arrangement, int kind) {
    const LoadFileMissingQuestion question = g_missingQuestion.load();
    if (!question) {
        TraceLog("Missing file %s: no dialog to ask, skipped\n", missingFile ? missingFile : "");
        std::lock_guard<std::mutex> hold(g_skippedLock);
        g_skippedUnasked.emplace_back(missingFile ? missingFile : "");
        return LFM_SKIP;
    }
    return question(fileName, missingFile, index, count, arrangement, kind);
}

// Works through the records in order and repeats each one until it loads, is skipped or the run is
// cancelled. A project lands in loaded at its record's position, and records that gave none leave
// null there. The counter rises only for loaded projects.
HRESULT LoadPhysicalProjects(ProjektInfo* arrangement, CFileRecord* entries, const char* arrangementFileName,
                             int32_t count, uint32_t loadFlags, int32_t* counter, ProjektInfo** loaded) {
    if (!entries || count <= 0)
        return S_OK;
    ReloadingScope reloading;
    const int kind = DialogKindFor(arrangementFileName);
    char arrangementFolder[MAX_PATH] = {};
    if (arrangementFileName && *arrangementFileName)
        SplitPathFolderFile(arrangementFileName, arrangementFolder, nullptr);
    const bool progress = count > 5 && !(loadFlags & (PPL_FLAG_NO_PROGRESS_8000 | PPL_FLAG_NO_PROGRESS_1));
    // The updates end at 90 percent of this range: 10 records give 90000 / 90 = 1000, and the last
    // update is 9 * 100 = 900.
    if (progress)
        StartStatusProgress(0, (count * 10000 - 10000) / 90, IDS_LOADING_PROGRESS, 0, 0, PROGRESS_MODE_PLAIN);
    if (loaded)
        for (int32_t i = 0; i < count; ++i)
            loaded[i] = nullptr;
    HRESULT last = S_OK;
    bool skipAll = false, synShown = false, stop = false;
    for (int32_t i = 0; i < count && !stop; ++i) {
        if (progress)
            UpdateStatusProgress(i * 100, 0);
        CFileRecord& e = entries[i];
        const double video = e.Get(fpp::VideoValue);
        // Set anew for each record before its loader runs, so that a value of the previous record
        // cannot carry over.
        g_ForcedVideoValue = video > 0.0 ? video : -1.0;
        const std::string name = Text(e, fpp::Name), folder = Text(e, fpp::Folder);
        if (name.empty()) {
            last = PLR_FILE_NOT_FOUND; // nothing to look for
            continue;
        }
        // Such a record gives no project but counts as handled; the message appears once per call,
        // however many there are.
        if (HasExtension(name.c_str(), ".SYN")) {
            if (!synShown)
                ShowMessageByID(IDS_NO_SYNTHESIZER, MB_OK);
            synShown = true;
            e.Put(fpp::Handled, 1);
            continue;
        }
        // A record stored without folder names a file beside the arrangement.
        std::string path = Join(folder.empty() ? std::string(arrangementFolder) : folder, name);
        // Join returns the bare name for an empty folder, so a record without source fields gives
        // an empty path here.
        const std::string source = Join(Text(e, fpp::SourceFolder), Text(e, fpp::SourceName));
        const std::string beside = arrangementFolder[0] ? Join(arrangementFolder, name) : std::string();
        const uint32_t entryFlags = e.Get(fpp::EntryFlags);
        const std::string parentVideo =
            (entryFlags & FPP_FLAG_PARENT_VIDEO) ? Text(e, fpp::ParentVideo) : std::string();
        // The extra bit is added to a copy for this record only; loadFlags stays the same for the
        // next one.
        const DWORD flags = loadFlags | ((entryFlags & FPP_FLAG_PARENT_VIDEO) ? 0x80u : 0u);
        for (;;) {
            // Each try builds a new loader, because path may have been replaced by a location the
            // user chose. The other candidate paths stay those of the record.
            CProjectLoader loader(path.c_str(), source.c_str(), beside.c_str(), parentVideo.c_str(), "");
            ProjektInfo* p = nullptr;
            const HRESULT r = loader.Load(&p, PLM_WAVE_PROJECT, arrangement, flags, 0, -1, 120.0f);
            if (r == S_OK && p) {
                ApplyPhysicalProjectEntry(p, entries, i, counter);
                TraceLog("%12s %3ld %3ld\n", p->pi_FileName, i, OpenProjectCount());
                if (loaded)
                    loaded[i] = p;
                // Raised only after ApplyPhysicalProjectEntry has used the current value as the
                // project's number.
                if (counter)
                    ++*counter;
                if (loader.WasFoundElsewhere()) {
                    // The arrangement's files moved: later missing ones are looked for there too.
                    char foundFolder[MAX_PATH] = {};
                    SplitPathFolderFile(loader.GetLoadedPath(), foundFolder, nullptr);
                    RememberImportFolder(foundFolder, arrangement);
                    if (arrangement)
                        IncProjektChangeCount(arrangement);
                }
                break;
            }
            char missing[MAX_PATH] = {};
            GetLastMissingProjectFile(missing, sizeof(missing));
            // When no missing file was noted, the question names the path that was tried.
            if (!missing[0])
                std::snprintf(missing, sizeof(missing), "%s", path.c_str());
            char chosen[MAX_PATH] = {};
            HRESULT answer;
            // Once everything is to be skipped, no further question is asked in this call.
            // Unattended loads also look at the shared load state, so their choice outlasts the
            // call until SetLoadStateWord clears the bit.
            if (skipAll)
                answer = LFM_SKIP_ALL;
            else if (loadFlags & PPL_FLAG_UNATTENDED)
                answer =
                    (g_LoadState & LOAD_STATE_SKIP_ALL)
                        ? LFM_SKIP_ALL
                        : RunLoadFileMissingDlg(chosen, missing, i, count, arrangement, LFM_KIND_UNATTENDED);
            else
                answer = RunLoadFileMissingDlg(chosen, missing, i, count, arrangement, kind);
            last = answer;
            if (answer == LFM_RETRY)
                continue;
            // The same record is tried again with the chosen path. An empty choice does not match
            // here and ends at the break below, which skips the record.
            if (answer == LFM_NEW_LOCATION && chosen[0]) {
                path = chosen;
                continue;
            }
            if (answer == LFM_SKIP_ALL) {
                skipAll = true;
                if (loadFlags & PPL_FLAG_UNATTENDED)
                    g_LoadState |= LOAD_STATE_SKIP_ALL;
            }
            // The break leaves only the retry loop; stop then ends the loop over the records, and
            // the remaining ones stay unloaded.
            if (answer == LFM_CANCEL)
                stop = true;
            break;
        }
    }
    if (progress)
        EndStatusProgress();
    return last;
}

uint32_t GetLoadStateWord() {
    return g_LoadState;
}

// Replaces the whole word, so a caller that wants to change one bit must start from
// GetLoadStateWord.
void SetLoadStateWord(uint32_t word) {
    g_LoadState = word;
}

bool IsReloadingMediaProjects() {
    return g_Reloading;
}

// Above 0 only while LoadPhysicalProjects is working on a record that holds such a value.
double GetForcedVideoValue() {
    return g_ForcedVideoValue;
}
