/*
 * Gives the project loader one set of plain functions over the finder, the wave importers and the
 * builders owned by other parts of the program. Most check their arguments, pass the call on and
 * answer null when there is no project. Builders for pictures, video, titles, CD tracks and effect
 * plug-ins are installed by setters at start-up, and until then those loads give null. The reading
 * of wave project files can nest, so a list kept for each thread stops files that lead back to
 * themselves.
 */
#include "project/ProjectLoaderSeam.h"

#include "project/DiscMediaCopy.h"
#include "project/ProjectFinder.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/SaveLinks.h"
#include "project/WaveFileCheck.h"
#include "project/WaveProjectLoading.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/MultichannelWavSplit.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The hard-disk wave project files being read on this thread, outermost first: a file whose media
// list names itself (or a ring of such files) would otherwise be read for ever.
thread_local std::vector<std::string> t_Reading;
constexpr size_t kMaxNestedReads = 4;

// The entry is removed by the destructor, so the list stays right on every way out of the load, an
// exception included.
struct ReadingScope {
    explicit ReadingScope(const std::string& path) { t_Reading.push_back(path); }
    ~ReadingScope() { t_Reading.pop_back(); }
};

// Paths are compared as text without regard to case, so one file reached under two spellings is
// not recognised. The depth limit ends such a ring: with four files being read, a fifth is refused
// even if its name is new.
bool IsBeingRead(const std::string& path) {
    for (const std::string& p : t_Reading)
        if (strcasecmp(p.c_str(), path.c_str()) == 0)
            return true;
    return t_Reading.size() >= kMaxNestedReads;
}

// The first sample alone decides; a wave project with an empty sample list counts as not streamed.
bool IsDiskStreamedWaveProject(const ProjektInfo* p) {
    if (!p || p->pi_Type != PI_TYPE_WAVE)
        return false;
    const SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    return first && (first->si_Flags & SI_KIND_WAVEFILE);
}

MediaBuilderServices g_MediaBuilders; // set at start-up, by the video engine
// Guards the title builder below as well as this table.
std::mutex g_MediaBuildersLock;

// Returns a copy, so the builder is called after the lock is released. The mutex is not recursive:
// a builder that loaded further media through these functions would otherwise block on it.
MediaBuilderServices MediaBuilders() {
    std::lock_guard lock(g_MediaBuildersLock);
    return g_MediaBuilders;
}

TitleProjectBuilder g_TitleBuilder = nullptr; // set at start-up

} // namespace

void SetMediaBuilderServices(const MediaBuilderServices* services) {
    NoteServiceSeam("SetMediaBuilderServices", services != nullptr);
    std::lock_guard lock(g_MediaBuildersLock);
    // The table is copied, so the caller's structure need not outlive the call. Null puts back a
    // default table.
    g_MediaBuilders = services ? *services : MediaBuilderServices{};
    NoteServiceTable("SetMediaBuilderServices", &g_MediaBuilders);
}

// Null takes the builder away again; LoadTitleProjekt then logs a warning and gives null.
void SetTitleProjectServices(TitleProjectBuilder builder) {
    NoteServiceSeam("SetTitleProjectServices", builder != nullptr);
    std::lock_guard lock(g_MediaBuildersLock);
    g_TitleBuilder = builder;
}

// This and the next two use the same memory as the functions in loaderseam, so a folder remembered
// through either is seen by both.
void RememberImportFolder(const char* folder, const ProjektInfo* arrangement) {
    CImportPathMemory::RememberImportFolder(folder, arrangement);
}

HRESULT NextFolderOfArrangement(char* folder, int32_t* index, const ProjektInfo* arrangement) {
    return CImportPathMemory::NextFolderOfArrangement(folder, index, arrangement);
}

void ForgetImportFolders(const ProjektInfo* arrangement) {
    CImportPathMemory::Forget(arrangement);
}

namespace {
std::mutex g_plugInLock;
VideoEffectPlugInServices g_plugIns; // set at start-up, by the plug-in host

// A copy for the same reason as with MediaBuilders: the plug-in host is called without the lock
// held.
VideoEffectPlugInServices PlugInServices() {
    std::lock_guard<std::mutex> g(g_plugInLock);
    return g_plugIns;
}
} // namespace

namespace loaderseam {

HRESULT CheckWaveProjectMedia(const char* hdpPath, const char* folderHint, const char* replacementPath,
                              char* out, char* waveOut) {
    // Both results are optional and are emptied first, so a search that finds nothing leaves empty
    // strings and no old paths.
    if (out)
        out[0] = '\0';
    if (waveOut)
        waveOut[0] = '\0';
    CProjectFinder finder(hdpPath, folderHint, replacementPath, "", "");
    return finder.CheckWaveProjectMedia(out, FALSE, waveOut);
}

HRESULT FindMissingFile(const char* path, const char* const hints[4], ProjektInfo* arrangement, DWORD options,
                        char* out) {
    if (!path || !*path || !out)
        return E_POINTER;
    const char* none[4] = {"", "", "", ""};
    // The caller's order differs from the finder's: hints[0] is the replacement and hints[1] the
    // folder, so these two change places below. Null for the hints means four empty ones.
    const char* const* h = hints ? hints : none;
    // The hints in the finder's order: the folder (beside the arrangement), the replacement (the
    // source), the video whose audio may be extracted again, a further folder.
    CProjectFinder finder(path, h[1], h[0], h[2], h[3]);
    // Only PFO_REEXTRACT_AUDIO gets through to the finder; the other bits of options are dropped
    // here.
    DWORD words[2] = {options & PFO_REEXTRACT_AUDIO, 0};
    return finder.FindMissingFile(out, words, arrangement);
}

HRESULT FindHdProjectOfMedia(const char* mediaPath, char* out) {
    if (out)
        out[0] = '\0';
    CProjectFinder finder(mediaPath, "", "", "", "");
    return finder.FindHdProjectOfMedia(out, nullptr, 0);
}

ProjektInfo* FindOpenWaveProjectForMedia(const char* mediaPath, int parts, bool diskStreamed,
                                         const ProjektInfo* parent) {
    if (!mediaPath || !*mediaPath)
        return nullptr;
    CProjectFinder finder(mediaPath, "", "", "", "");
    CFindAviProjectFilter filter;
    // There are three cases: without a parent the search is unfiltered, with a parent and a
    // working filter it is filtered, and with a parent whose filter fails there is no search. The
    // filter is released only if init succeeded.
    const bool filtered = parent && filter.init(const_cast<ProjektInfo*>(parent));
    if (parent && !filtered)
        return nullptr; // the video filter cannot be had: no reuse
    ProjektInfo* p = nullptr;
    finder.FindOpenWaveProjectForMedia(&p, filtered ? &filter : nullptr, parts < 1 ? 1 : parts, 0);
    if (filtered)
        filter.release();
    // The streaming test is applied to the one project the finder gave; if it fails, no second
    // search is made.
    return p && (!diskStreamed || IsDiskStreamedWaveProject(p)) ? p : nullptr;
}

ProjektInfo* SoundProjectForArrangement(ProjektInfo* found, const char* soundPath,
                                        const ProjektInfo* parent) {
    // Without an arrangement that has a rate there is nothing to match, and found goes back
    // unchanged, null included.
    if (!parent || parent->pi_Type != PI_TYPE_ARRANGEMENT || parent->pi_Periods <= 0)
        return found;
    if (found && found->pi_Periods == parent->pi_Periods)
        return found;
    if (!soundPath || !*soundPath || !SampleBase)
        return nullptr;
    // Compared by source path and not by the project's own name, because a project converted to
    // another rate can have a file name of its own. With found at 44100 and the arrangement at
    // 48000, this looks for an open wave project of the same sound at 48000.
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p))
        if (p->pi_Type == PI_TYPE_WAVE && p->pi_Periods == parent->pi_Periods &&
            strcasecmp(p->pi_SourceFileName, soundPath) == 0)
            return p;
    return nullptr;
}

HRESULT FirstFolderOfOtherArrangement(char* out, const ProjektInfo* arrangement) {
    return CImportPathMemory::FirstFolderOfOtherArrangement(out, arrangement);
}

HRESULT NextFolderOfArrangement(char* out, int32_t* index, const ProjektInfo* arrangement) {
    return CImportPathMemory::NextFolderOfArrangement(out, index, arrangement);
}

void RememberImportFolder(const char* folder, const ProjektInfo* arrangement) {
    CImportPathMemory::RememberImportFolder(folder, arrangement);
}

// A hard-disk (kinds 2) or RAM (kinds 1) wave project file. A file whose media list names itself,
// or a ring of such files, is read once.
ProjektInfo* LoadWaveProjectFile(const char* path, DWORD kinds, DWORD loadFlags) {
    if (!path || IsBeingRead(path))
        return nullptr;
    // Has to live until the load returns: wave projects named in the file's media list are read
    // inside that call and are checked against this entry.
    ReadingScope reading(path);
    return LoadProjektByType(path, nullptr, kinds, loadFlags, nullptr);
}

ProjektInfo* LoadWaveQuickWithTempo(const char* path, ProjektInfo*, bool readTempo) {
    return path ? LoadWaveProjectQuickWithTempo(path, readTempo ? TRUE : FALSE) : nullptr;
}

// The wave import: the wave project over the file (an open one of that path serves again),
// fitted to the parent's tempo unless asked not to.
ProjektInfo* ImportWaveFile(const char* path, ProjektInfo* parent, DWORD importFlags, float tempo) {
    if (!path)
        return nullptr;
    // An open project of another kind under this path is no use as sound and is dropped.
    // SoundProjectForArrangement can still find a wave project by its source path.
    ProjektInfo* p = FindProjektForPath(path);
    if (p && p->pi_Type != PI_TYPE_WAVE)
        p = nullptr;
    p = SoundProjectForArrangement(p, path, parent);
    if (!p) {
        // The import bits are translated for a new load only; a project that was already open is
        // taken as it is.
        DWORD loadFlags = 0;
        if (importFlags & 0x100000)
            loadFlags |= 0x80;
        if (importFlags & 0x200000)
            loadFlags |= 0x1;
        if (importFlags & 0x20000)
            loadFlags |= 0x20;
        p = LoadProjektByType(path, parent, WPL_KIND_MEDIA, loadFlags, nullptr);
    }
    // Applies to a reused project as well as to a new one. Without a parent there is no tempo to
    // fit to.
    if (p && parent && !(importFlags & 0x80000))
        p = AdaptWaveProjektTempo(parent, p, tempo);
    return p;
}

ProjektInfo* ImportSurroundWaveFile(const char* path, ProjektInfo* parent, const char* hdpName,
                                    int32_t* made) {
    // Zeroed before the arguments are checked, so a caller that tests the count gets 0 for bad
    // arguments too.
    if (made)
        *made = 0;
    if (!path || !hdpName || !*hdpName)
        return nullptr;
    ProjektInfo* first = nullptr;
    TSplitResult result{};
    SplitMultichannelWav(&first, &result, parent, path, hdpName);
    if (made)
        *made = result.sr_Count;
    // The number of files made decides; a first project without any counted is not passed on.
    return result.sr_Count > 0 ? first : nullptr;
}

namespace {
CdTrackImportHook g_cdTrackImport = nullptr; // set at start-up
} // namespace

void SetCdTrackImportHook(CdTrackImportHook hook) {
    NoteServiceSeam("SetCdTrackImportHook", hook != nullptr);
    g_cdTrackImport = hook;
}

ProjektInfo* ImportCdTrackFile(const char* path, ProjektInfo* parent) {
    return g_cdTrackImport && path ? g_cdTrackImport(path, parent) : nullptr;
}

ProjektInfo* ImportOggFile(const char* path, ProjektInfo* parent, DWORD loadFlags) {
    return path ? LoadProjektByType(path, parent, WPL_KIND_MEDIA, loadFlags, nullptr) : nullptr;
}

// The wave import decodes an Ogg file into the HD folder under the file's wave name: asked for
// that very file, which must not exist yet, it is done by loading the Ogg file once.
HRESULT DecodeOggToWave(const char* wavePath, const char* oggPath) {
    // The file must not exist beforehand, otherwise finding it at the end would not show that this
    // call wrote it.
    if (!wavePath || !*wavePath || !oggPath || CoreFileExists(wavePath))
        return E_FAIL;
    ProjektInfo* p = LoadProjektByType(oggPath, nullptr, WPL_KIND_MEDIA, 0x20, nullptr);
    if (!p)
        return E_FAIL;
    // The path is put together before the project is closed, since both of its parts are read from
    // the project.
    const CString decoded = CombinePathString(p->pi_DirName, p->pi_FileName);
    CloseProjekt(p);
    // The import picks the name of the decoded file itself. If it settled on another name or
    // folder than wavePath, the answer is E_FAIL even though the decoding worked.
    return ComparePathsNoCase(decoded, "", wavePath, "") == 0 && CoreFileExists(wavePath) ? S_OK : E_FAIL;
}

int ConvertSourceToWave(const char*, const char*) {
    return 0;
}

ProjektInfo* AdaptTempo(ProjektInfo* parent, ProjektInfo* project, float tempo) {
    return project ? AdaptWaveProjektTempo(parent, project, tempo) : nullptr;
}

HRESULT CopyRemovableFile(const char* path, char* out, DWORD options) {
    if (out)
        out[0] = '\0';
    return CopyFromRemovableDrive(path, out, options);
}

HRESULT CopyDvdTitle(const char* path, char* out) {
    if (out)
        out[0] = '\0';
    return CopyFromOpticalDrive(path, out);
}

const char* TemporaryImportName() {
    return GetTemporaryImportName();
}

// A reader-backed, read-only wave project on the video file, beside the open one found (or none).
ProjektInfo* LoadVideoAudioThroughReader(const char* path, ProjektInfo* parent, ProjektInfo* related,
                                         DWORD loadFlags) {
    // A null path is treated like a file that cannot be opened.
    HMMIO file = path ? CoreFileOpen(path, MMIO_READ, 0) : nullptr;
    if (!file)
        return nullptr;
    ProjektInfo* p = LoadHDProjektBody(file, parent, WPL_KIND_READER_MEDIA, path, related, loadFlags);
    // The handle belongs to this function and is closed whether or not a project came out.
    CoreFileClose(file);
    return p;
}

ProjektInfo* LoadPictureProjekt(const char* path, ProjektInfo* parent, DWORD pictureFlags) {
    const MediaBuilderServices s = MediaBuilders();
    if (!s.loadPicture || !path || !*path) {
        TraceLog("%s(%d) LoadPictureProjekt WARNING no picture builder for '%s'\n", __FILE__, __LINE__,
                 path ? path : "");
        return nullptr;
    }
    return s.loadPicture(path, parent, pictureFlags);
}

ProjektInfo* LoadVideoProjekt(const char* path, ProjektInfo* parent, const DWORD info[4], int32_t streamSelector,
                              std::string* scratch) {
    const MediaBuilderServices s = MediaBuilders();
    // LoadVideoWithEachFilter takes null as a sign to try the next filter. While no builder is
    // installed it therefore goes through the filters that accept the file, with this warning for
    // each.
    if (!s.loadVideo || !path || !*path || !info) {
        TraceLog("%s(%d) LoadVideoProjekt WARNING no video builder for '%s'\n", __FILE__, __LINE__,
                 path ? path : "");
        return nullptr;
    }
    return s.loadVideo(path, parent, info, streamSelector, scratch);
}

ProjektInfo* LoadTitleProjekt(const char* path, ProjektInfo* parent) {
    TitleProjectBuilder builder = nullptr;
    {
        // The inner block ends the lock before the builder runs; a title build that came back to
        // these functions would otherwise wait on its own lock.
        std::lock_guard lock(g_MediaBuildersLock);
        builder = g_TitleBuilder;
    }
    if (!builder || !path || !*path) {
        TraceLog("%s(%d) LoadTitleProjekt WARNING no title builder for '%s'\n", __FILE__, __LINE__,
                 path ? path : "");
        return nullptr;
    }
    return builder(path, parent);
}

ProjektInfo* LoadDiscProjectFile(const char*, DWORD) {
    return nullptr;
}

namespace {
bool (*g_explorerModeFive)() = nullptr; // set at start-up
} // namespace

bool IsExplorerModeFive() {
    // False until a query has been installed.
    return g_explorerModeFive && g_explorerModeFive();
}

void SetExplorerLoaderQueries(bool (*modeFive)()) {
    g_explorerModeFive = modeFive;
    NoteServiceSeam("SetExplorerLoaderQueries", modeFive != nullptr);
}

bool FindRegisteredPlugInEffect(const char* path) {
    const VideoEffectPlugInServices s = PlugInServices();
    // Without an installed plug-in host nothing counts as registered, and RunBuilder answers
    // PLR_FILE_NOT_FOUND for a video effect.
    return path && s.isRegistered && s.isRegistered(path);
}

// Registration is not looked up here; a caller that depends on it has to ask
// FindRegisteredPlugInEffect first.
ProjektInfo* LoadVideoEffectPlugInProjekt(const char* path, ProjektInfo* parent) {
    const VideoEffectPlugInServices s = PlugInServices();
    return path && s.load ? s.load(path, parent) : nullptr;
}

} // namespace loaderseam

void SetVideoEffectPlugInServices(const VideoEffectPlugInServices* services) {
    NoteServiceSeam("SetVideoEffectPlugInServices", services != nullptr);
    std::lock_guard<std::mutex> g(g_plugInLock);
    // Copied like the media builders; null puts back a default table, after which lookups give
    // false and loads give null.
    g_plugIns = services ? *services : VideoEffectPlugInServices{};
    NoteServiceTable("SetVideoEffectPlugInServices", &g_plugIns);
}
