/*
 * Keeps one static disc project record and passes the disc parts of a movie file to a host's
 * callbacks or, when the host declines, keeps them in the record as raw data. The Take functions
 * fill the record while a movie is read and the Write functions put the same data back, so what no
 * host took survives a save. The name and folder functions work on the current record, which is
 * null until one is set and must carry the disc project kind.
 */
#include "project/MovieDiscLink.h"

#include "core/Logger.h"
#include "audio/samples/SbGlobals.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "project/ProjectChunks.h"
#include "project/MovieFiles.h"
#include "project/ProjectWriter.h"
#include "RuViCore/CoreFile.h"

#include <cstdio>
#include <cstring>

// Built like any project record: its real-time effect parameters at their defaults, every other
// field zero, no date.
DiscProjectInfo::DiscProjectInfo() : ProjektInfo{} {
    InitMasterFXParamBlock(&pi_MasterFX);
    ClearProjectDateBlock(&pi_DateBlock);
}

namespace {
DiscProjectInfo g_disc;              // GUI thread only
int32_t g_movies = 0;                // GUI thread only
DiscChunkServices g_chunkServices{}; // set at start-up, by the disc host

DiscProjectInfo* g_current = nullptr;        // GUI thread only
CRestoreContext* g_restoreContext = nullptr; // GUI thread only

// The current record when it is marked as the disc project, else null.
DiscProjectInfo* Current() {
    return g_current && g_current->pi_Type == DISC_PROJECT_KIND ? g_current : nullptr;
}
} // namespace

DiscProjectInfo* DiscProjectRecord() {
    return &g_disc;
}

DiscProjectInfo* GetDiscProjectInfo() {
    return g_current;
}

int SetDiscProjectInfo(DiscProjectInfo* record) {
    g_current = record;
    return 1;
}

DiscProjectInfo* RegisterDiscProjectRecord() {
    g_disc.pi_Type = DISC_PROJECT_KIND;
    SetDiscProjectInfo(&g_disc);
    return &g_disc;
}

void ResetDiscProjectInfo() {
    // Assigning to the record keeps its address, so pointers from DiscProjectRecord stay valid
    // while kind, texts and block start over.
    g_disc = DiscProjectInfo();
    g_current = nullptr;
    g_movies = 0;
}

CRestoreContext* GetRestoreContext() {
    return g_restoreContext;
}

void SetRestoreContext(CRestoreContext* context) {
    g_restoreContext = context;
}

void SetDiscChunkServices(const DiscChunkServices* services) {
    NoteServiceSeam("SetDiscChunkServices", services != nullptr);
    // The table is copied, so the caller's may go away; null leaves every callback null, which
    // each user tests for.
    g_chunkServices = services ? *services : DiscChunkServices{};
    NoteServiceTable("SetDiscChunkServices", &g_chunkServices);
}

// True only says that the host dealt with the chunk; whether it succeeded is in failed. An answer
// of 0 gives true with failed set, while -1 gives false with failed clear and leaves the chunk to
// the caller.
bool WriteMarkerChapterChunk(HMMIO file, MarkerListEntry* marker, const char* path, bool* failed) {
    *failed = false;
    if (!g_chunkServices.saveMarkerChapterData || !marker || !marker->mle_ChapterData)
        return false;
    const int written = g_chunkServices.saveMarkerChapterData(file, marker);
    if (written < 0)
        return false;
    if (written == 0) {
        GlobalLogPrintf(1, "the chapter data of %s was not written", path ? path : "");
        *failed = true;
    }
    return true;
}

bool TakeMarkerChapterChunk(HMMIO file, MarkerListEntry* marker, const MMCKINFO& chunk) {
    if (!g_chunkServices.loadMarkerChapterData || !marker)
        return false;
    if (g_chunkServices.loadMarkerChapterData(file, marker, chunk.cksize) == 1)
        return true;
    // The host may have moved the file position, so it goes back to the chunk's data for the
    // caller to read it raw.
    mmioSeek(file, static_cast<LONG>(chunk.dwDataOffset), SEEK_SET);
    return false;
}

BOOL TakeDiscChunk(HMMIO file, const MMCKINFO& chunk, const char* path) {
    if (g_chunkServices.loadDiscFromChunk) {
        const int taken = g_chunkServices.loadDiscFromChunk(path, file);
        if (taken == 1) {
            // The host now holds the disc; an older raw block would otherwise be written by
            // WriteDiscChunk when saving answers -1.
            g_disc.dpi_DiscBlock.clear();
            g_disc.dpi_HasDiscBlock = false;
            return TRUE;
        }
        if (taken == 0)
            GlobalLogPrintf(1, "the disc maker did not read the disc of %s; kept as read", path ? path : "");
        if (mmioSeek(file, static_cast<LONG>(chunk.dwDataOffset), SEEK_SET) != static_cast<LONG>(chunk.dwDataOffset))
            return FALSE;
    }
    std::vector<uint8_t> block(chunk.cksize);
    const int32_t n = static_cast<int32_t>(chunk.cksize);
    // An empty chunk skips the read but still sets dpi_HasDiscBlock, so it is written back as an
    // empty chunk. A short read returns before the swap and leaves the earlier block alone.
    if (n && CoreFileRead(file, block.data(), n, path, 1) != n)
        return FALSE;
    g_disc.dpi_DiscBlock.swap(block);
    g_disc.dpi_HasDiscBlock = true;
    return TRUE;
}

void MarkLoadedMovieOnDisc(const char* path, ProjektInfo* arrangement) {
    if (path && arrangement && GetRestoreContext() && g_chunkServices.markOnDiscMovie)
        g_chunkServices.markOnDiscMovie(path, arrangement);
}

void TakeDiscListTexts(const char* path, const char* dpls, const char* dpes, const char* dpsh) {
    const char* texts[3] = {dpls, dpes, dpsh};
    // The texts are kept even when a host takes them, since WriteDiscListTexts falls back on them
    // if saving answers -1. A missing text is kept as an empty one.
    for (int i = 0; i < 3; ++i)
        g_disc.dpi_Texts[i] = texts[i] ? texts[i] : "";
    if (g_chunkServices.loadEncoderSettings) {
        const HRESULT hr = g_chunkServices.loadEncoderSettings(path, dpls, dpes, dpsh);
        if (hr != S_OK)
            GlobalLogPrintf(1, "the encoder settings of %s were not taken (0x%X)", path ? path : "",
                            static_cast<unsigned>(hr));
    }
}

bool WriteDiscChunk(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag) {
    if (g_chunkServices.saveDiscToChunk) {
        const int written = g_chunkServices.saveDiscToChunk(disc, path, file, flag);
        // An answer of 0 is final and reported as failure; only a negative one falls through to
        // the raw block, and having no block counts as success.
        if (written >= 0)
            return written == 1;
    }
    return !disc->dpi_HasDiscBlock ||
           WriteWholeChunk(file, CKID_DPIN, disc->dpi_DiscBlock.data(), static_cast<int32_t>(disc->dpi_DiscBlock.size()),
                           path);
}

bool WriteDiscListTexts(const DiscProjectInfo* disc, const char* path, HMMIO file) {
    if (g_chunkServices.saveEncoderSettings) {
        const HRESULT hr = g_chunkServices.saveEncoderSettings(path, file);
        // Only -1 leads to the kept texts; any other code but S_OK is a failure. An empty kept
        // text writes no chunk.
        if (hr != -1)
            return hr == S_OK;
    }
    const FOURCC ids[3] = {CKID_DPLS, CKID_DPES, CKID_DPSH};
    for (int i = 0; i < 3; ++i)
        if (!disc->dpi_Texts[i].empty() && !WriteStringChunk(file, ids[i], disc->dpi_Texts[i].c_str(), path))
            return false;
    return true;
}

void AddLoadedMovieToDisc(ProjektInfo*) {
    ++g_movies;
    ++g_disc.pi_ChangeCount;
}

int32_t GetDiscMovieCount() {
    return g_movies;
}

namespace {

const char* NoDiscProjectText() {
    return LoadResStringDefault(IDS_NO_DISC_PROJECT, "-- NO DISC PROJECT --");
}

} // namespace

const char* GetDiscProjectFileName() {
    return HasDiscProject() ? g_current->pi_FileName : NoDiscProjectText();
}

int SetDiscProjectFileName(const char* name) {
    DiscProjectInfo* disc = Current();
    if (!disc)
        return 0;
    std::snprintf(disc->pi_FileName, sizeof disc->pi_FileName, "%s", name ? name : "");
    // The extension goes on after the copy, and not on an empty name, because HasDiscProject reads
    // an empty name as no open project.
    if (disc->pi_FileName[0])
        SetExtensionMFI(disc->pi_FileName, true);
    return 1;
}

const char* GetDiscProjectFolder() {
    // The folder depends on the file name too: with a folder set and no name, the placeholder text
    // is returned.
    return HasDiscProject() ? g_current->pi_DirName : NoDiscProjectText();
}

int SetDiscProjectFolder(const char* folder) {
    DiscProjectInfo* disc = Current();
    if (!disc)
        return 0;
    std::snprintf(disc->pi_DirName, sizeof disc->pi_DirName, "%s", folder ? folder : "");
    return 1;
}

bool HasDiscProject() {
    const DiscProjectInfo* disc = Current();
    return disc && disc->pi_FileName[0] != '\0';
}

bool DiscProjectCarriesArrangements() {
    return g_movies > 0;
}

namespace {

std::string JoinFolder(const char* folder, const char* name) {
    std::string path = folder;
    // C:/a and b give C:/a/b; an empty folder gives the name alone.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

} // namespace

std::vector<std::string> GetDiscProjectUsedFiles() {
    std::vector<std::string> files;
    const DiscProjectInfo* disc = Current();
    if (!HasDiscProject() || !disc->dpi_HasDiscProject)
        return files;
    files.push_back(JoinFolder(disc->pi_DirName, disc->pi_FileName));
    std::string dip = files.back();
    const size_t dot = dip.find_last_of('.');
    // The dot must belong to the file name: in C:/v1.2/film the last dot is followed by a slash,
    // so no .DIP is listed.
    if (dot != std::string::npos && dip.find('/', dot) == std::string::npos)
        files.push_back(dip.substr(0, dot) + ".DIP");
    for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr; p;
         p = modelwalk::NextProjekt(p))
        if (IsVisibleArrangement(p) && !(p->pi_StateFlags & PI_STATE_NOT_ON_DISC) && p->pi_DirName[0] &&
            p->pi_FileName[0])
            files.push_back(JoinFolder(p->pi_DirName, p->pi_FileName));
    return files;
}

int SaveVIPWithDiscProject(DiscProjectInfo* disc, const char* path, uint32_t flags) {
    // The length limit leaves room for folder and name in the MAX_PATH buffers below.
    if (!disc || !path || !*path || std::strlen(path) >= MAX_PATH)
        return 0;
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    // The order matters: the record's name, folder and change count are touched only after Commit
    // has succeeded.
    if (!file || !WriteMovieFile(disc, path, file, flags, nullptr) || !save.Commit())
        return 0;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    SetDiscProjectFolder(folder);
    SetDiscProjectFileName(name);
    disc->pi_ChangeCount = 0;
    return 1;
}
