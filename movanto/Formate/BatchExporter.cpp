/*
 * Keeps a list of export orders and runs them one after another. AddItem turns a file, an open
 * movie or a single object into an item with target, encoder and job; the configuration dialog
 * changes items through the methods here, and RunItem loads the input, hands the settings to an
 * exporter and exports. File items hold a placeholder movie marked as temporary, which stands for
 * the input until the run and is deleted by the batch. An exporter stays in an item's job only
 * while a method works with it. RunBatchExport joins the steps: filling the batch, dialog, run,
 * result list and statistics.
 */
#include "Formate/BatchExporter.h"

#include "Formate/BatchConfigDialog.h"
#include "Formate/ExportServices.h"
#include "Formate/ListRequesterDlg.h"
#include "Formate/ExportConfigZeza.h"
#include "Formate/ProjectExporter.h"
#include "Formate/import/ImportController.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/FileImport.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/ResolutionAdaptation.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectReader.h"
#include "video/ObjectSizes.h"

#include <afxwin.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

#define IDS_MOVIE_FILTER 8463
// Job bits an item sets (the engine's, the project exporter's and the configurator's).
constexpr uint32_t kItemOutputFlags = 0x1C80u;
constexpr uint32_t kItemExporterFlags = 0x1000000u;
constexpr uint32_t kItemRestrictions = 0x0Cu;
constexpr uint32_t kDirectWithoutPostActions = EJM_PREPARED | EJM_NO_POST_ACTIONS;
constexpr const char kNoDescription[] =
    "Aucune information disponible pour l'encodeur. Il est possible que l'encodeur ne soit pas installé.";

// Always leaves a terminated string: a text that is too long is cut, and null becomes an empty
// one.
void Copy(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

// Looks for the dot in the file name alone, so "/a.b/film" has no extension. The dot is part of
// the result, and of several dots the last one counts: "film.tar.gz" gives ".gz".
std::string ExtensionOf(const char* path) {
    const char* name = FileNamePartOf(path);
    const char* dot = std::strrchr(name, '.');
    return dot ? std::string(dot) : std::string();
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The n-th object (from 1) of the first track, transitions not counted.
PlayListEntry* NthObject(ProjektInfo* movie, int32_t n) {
    int32_t i = 0;
    for (PlayListEntry* o = modelwalk::FirstObject(modelwalk::FirstTrack(movie)); o; o = modelwalk::NextObject(o)) {
        if (modelwalk::IsTransition(o))
            continue;
        // Counting begins at 1, so a number below 1, or one beyond the last object, gives null.
        if (++i == n)
            return o;
    }
    return nullptr;
}

// The slash stays on, so a name can be appended directly: "/a/b.avi" gives "/a/". A bare name
// gives an empty folder.
std::string FolderPart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, size_t(slash - path + 1)) : std::string();
}

// The exporter's settings block: its size first, then the block; one more attempt with a fresh
// size when the block changed in between.
bool ReadExporterBlock(IWOXVideoExport* exporter, std::vector<uint8_t>* block) {
    IWOXStatus* status = nullptr;
    // A successful query adds a reference, which the Release below gives back on each path that
    // follows.
    if (!exporter || FAILED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))))
        return false;
    bool read = false;
    for (int attempt = 0; attempt < 2 && !read; ++attempt) {
        int64_t size = 0;
        // The size comes from the exporter, so it is checked before memory is reserved: it must be
        // above zero and at most 32 MiB.
        if (FAILED(status->GetStatus(nullptr, &size, 0)) || size <= 0 || size > int64_t(0x2000000))
            break;
        block->resize(size_t(size));
        // The second call writes the size again. If that differs from the room reserved, the block
        // does not count as read and the next attempt starts with a new size.
        read = SUCCEEDED(status->GetStatus(block->data(), &size, 0)) && size == int64_t(block->size());
    }
    status->Release();
    return read;
}

// The item's settings block, or the defaults of its export type, into the exporter.
HRESULT PushItemSettings(const SBatchConfig& item, IWOXVideoExport* exporter) {
    IWOXStatus* status = nullptr;
    HRESULT hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
    if (FAILED(hr))
        return hr;
    // With saved data the flags go along unchanged. Without it, only the low byte of the flags is
    // kept and 0x100000 is added: 0x1000003 becomes 0x100003.
    hr = item.encoder.data ? status->SetStatus(item.encoder.data, item.encoder.size, item.encoder.exporterFlags)
                           : status->SetStatus(nullptr, 0, (item.encoder.exporterFlags & 0xFFu) | 0x100000u);
    status->Release();
    return hr;
}

void CountBatch(const char* key, int32_t count = 1) {
    const ExportServices& s = GetExportServices();
    // The counter is an optional service, and a count of zero is not reported.
    if (s.countUsageBy && count > 0)
        s.countUsageBy("EXPORT_TYPES_BATCH", key, 8, count);
}

} // namespace

// Compares with exact codes; a code without a text of its own reads as a general export error.
const char* BatchResultText(HRESULT r) {
    if (r == S_OK)
        return "Exportation réussie.";
    if (r == BATCH_RESULT_NOT_STARTED)
        return "Échec de l'exportation";
    if (r == BATCH_RESULT_CANCELLED)
        return "Annulation par l'utilisateur";
    if (r == BATCH_RESULT_IMPORT_FAILED)
        return "Échec de l'importation.";
    return "Erreur lors de l'exportation.";
}

bool IsBatchConvertible(const char* path) {
    if (!path)
        return false;
    const std::string ext = Upper(ExtensionOf(path));
    // No extension at all, or just a dot, would be found at almost any place in the filter.
    if (ext.size() < 2)
        return false;
    // The filter's patterns, "*.ovq;*.mfi;*.avi...", upper-cased; the extension must be one whole pattern.
    const std::string filter = Upper(BuildImportFilter(IDS_MOVIE_FILTER));
    // ".AVI" fits in "*.OVQ;*.AVI" because a star stands before it and the filter ends after it.
    // ".MP" does not fit "*.MP4", since a "4" follows, and the search goes on one character
    // further.
    for (size_t at = filter.find(ext); at != std::string::npos; at = filter.find(ext, at + 1)) {
        const size_t end = at + ext.size();
        if (at > 0 && filter[at - 1] == '*' && (end == filter.size() || filter[end] == ';' || filter[end] == '|' ||
                                                 filter[end] == ')'))
            return true;
    }
    return false;
}

// Makes an empty movie that stands for a file which is opened only when its item runs. Null means
// that there was no path or that the movie could not be made; a missing projects folder merely
// leaves the folder empty.
ProjektInfo* CreateMediaPlaceholder(const char* path) {
    if (!path || !*path)
        return nullptr;
    char folder[MAX_PATH] = {};
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, GetCurrentArrangement(), folder, sizeof folder, 0)))
        folder[0] = 0;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_ARRANGEMENT;
    d.pd_SampleRate = 48000;
    d.pd_Sample.sd_Bits = 16;
    d.pd_Sample.sd_Length = 1;
    d.pd_FileName = FileNamePartOf(path);
    d.pd_Folder = folder;
    ProjektInfo* movie = NewProjekt(&d, 0);
    // DeleteTemporaryMovie goes by the second flag. A movie without it, such as one the user has
    // open, is left alone by the batch.
    if (movie)
        movie->pi_Flags |= PI_FLAG_OPENING_READER | PI_FLAG_BATCH_TEMPORARY;
    return movie;
}

ProjektInfo* CreateMoviePlaceholder(const VipInformation* info, const char* path) {
    if (!path || Upper(ExtensionOf(path)) != ".OVQ")
        return nullptr;
    ProjektInfo* movie = CreateMediaPlaceholder(path);
    if (!movie || !info)
        return movie;
    // The fields lie at byte offsets in the raw header, so they are copied out; reading them
    // through a typed pointer could break alignment rules.
    auto get = [info](size_t at, auto* value) { std::memcpy(value, info->vi_Header + at, sizeof *value); };
    int32_t rate = 0, width = 0, height = 0;
    double frameRate = 0, aspect = 0;
    get(SVIP_PERIODS, &rate);
    get(SVIP_FRAMERATE, &frameRate);
    get(SVIP_WIDTH, &width);
    get(SVIP_HEIGHT, &height);
    get(SVIP_ASPECT, &aspect);
    // From here on a header value replaces the placeholder's own only when it is plausible. A zero
    // keeps what is there, and width and height are taken only as a pair.
    if (rate > 0)
        movie->pi_Periods = rate;
    if (frameRate > 0 && frameRate < 1000)
        movie->pi_FrameRate = frameRate;
    if (width > 0 && height > 0) {
        movie->pi_Res[0] = width;
        movie->pi_Res[1] = height;
    }
    if (aspect > 0)
        movie->pi_AspectRatio = aspect;
    return movie;
}

HRESULT FindMovieInProject(const char* projectPath, const char* movieName) {
    if (!projectPath || !movieName)
        return E_FAIL;
    return MovieFileHasArrangement(projectPath, movieName) ? S_OK : E_FAIL;
}

// The encoder list has to exist before the first AddItem, which looks its encoder up there and
// fails for an unknown id.
CBatchExporter::CBatchExporter() {
    GetEncoders().Build();
}

// The items must still be in the list during this loop: DeleteTemporaryMovie clears the pointer in
// each item that names the movie, so a shared one is not deleted twice.
CBatchExporter::~CBatchExporter() {
    for (SBatchConfig& item : m_items)
        DeleteTemporaryMovie(item.job.ejp_pProject);
    m_items.clear();
}

void CBatchExporter::DeleteTemporaryMovie(ProjektInfo* movie) {
    // Whether the movie is still open is asked before its flags are read, because the pointer may
    // belong to one that has been closed in the meantime.
    if (!movie || !IsOpenArrangement(movie) || !(movie->pi_Flags & PI_FLAG_BATCH_TEMPORARY))
        return;
    // Another item may still name it (a duplicate of a movie item shares the movie).
    for (SBatchConfig& other : m_items)
        if (other.job.ejp_pProject == movie)
            other.job.ejp_pProject = nullptr;
    DeleteProjekt(movie);
}

// Adds the movies of a project file as separate items: the one with the given name, compared
// without regard to case, or all of them when the name is null or empty. Without a match the
// result is S_FALSE; otherwise it is that of the last movie added. outId receives the highest new
// id.
HRESULT CBatchExporter::AddMoviesOfProject(const char* projectPath, const char* movieName, int32_t encoderId,
                                           int32_t* outId) {
    if (outId)
        *outId = -1;
    if (!projectPath)
        return E_POINTER;
    std::vector<VipInformation*> movies;
    ReadMovieArrangementList(projectPath, &movies, MOVIE_SELECT_ARRANGEMENTS);
    HRESULT last = S_FALSE;
    for (VipInformation* info : movies) {
        const char* name = VipHeaderFileName(info);
        if (!movieName || !*movieName || strcasecmp(name, movieName) == 0) {
            int32_t id = -1;
            last = AddItem(BATCH_KIND_FILE, name, projectPath, encoderId, nullptr, -1, &id, movieName, info);
            if (id >= 0 && outId)
                *outId = id;
        }
        // The list entries belong to this method. AddItem has copied what the item needs, so they
        // can go.
        delete info;
    }
    return last;
}

// Builds an item, finds or makes its movie, sets up the job with its target, and appends the item
// only when there is something to export. S_OK means added, S_FALSE nothing to add under this
// call, and a failure code an unusable input or encoder.
HRESULT CBatchExporter::AddItem(int32_t kind, const char* path, const char* projectFile, int32_t encoderId,
                                ProjektInfo* movie, int32_t objectNumber, int32_t* outId, const char* movieName,
                                const VipInformation* movieInfo) {
    if (outId)
        *outId = -1;
    // Open movies and objects are already loaded, so their name need not match the import filter.
    if (kind != BATCH_KIND_OBJECT && kind != BATCH_KIND_MOVIE && !IsBatchConvertible(path))
        return E_FAIL;
    if (encoderId < 0)
        encoderId = BATCH_DEFAULT_ENCODER;
    const SEncoder* entry = GetEncoders().Find(encoderId);
    if (!entry)
        return E_FAIL;
    SBatchConfig item;
    // The id is only provisional here. The counter moves at the end, so an input with nothing to
    // export leaves no gap.
    item.id = m_lastId + 1;
    item.kind = kind;
    Copy(item.path, sizeof item.path, path);
    item.encoder.AssignWithoutData(*entry);
    ExportJobParams job;
    InitExportJobParams(&job);
    bool counts = false;
    bool placeholderFailed = false;
    // The item merely points at an open movie and does not own it. A movie without objects is not
    // added.
    if (movie) {
        job.ejp_pProject = movie;
        item.objectNumber = objectNumber;
        counts = CountArrangementObjects(movie) > 0;
    } else if (kind == BATCH_KIND_FILE && Upper(ExtensionOf(path)) == ".OVQ") {
        // Tells RunItem to throw this placeholder away and load the real movie, instead of
        // importing a file into it.
        item.ownsProject = true;
        job.ejp_pProject = CreateMoviePlaceholder(movieInfo, path);
        if (movieInfo) {
            Copy(item.projectFile, sizeof item.projectFile, projectFile);
            item.movieInfo = *movieInfo;
        }
        counts = job.ejp_pProject != nullptr;
    } else if (kind == BATCH_KIND_FILE && Upper(ExtensionOf(path)) == ".MFI") {
        // The project file itself does not become an item; its movies are added through this same
        // method. The answer is S_FALSE even if some were added, so callers have to look at outId.
        const HRESULT hr = AddMoviesOfProject(path, movieName, encoderId, outId);
        return FAILED(hr) ? hr : S_FALSE;
    } else if (kind == BATCH_KIND_FILE) {
        job.ejp_pProject = CreateMediaPlaceholder(path);
        placeholderFailed = job.ejp_pProject == nullptr;
        counts = !placeholderFailed;
    }
    job.ejp_ModeFlags = (job.ejp_ModeFlags & ~EJM_REMEMBER_SETTINGS) | EJM_QUIET;
    job.ejp_DialogRestrictions |= kItemRestrictions;
    job.ejp_ExporterFlags |= kItemExporterFlags;
    job.ejp_OutputFlags |= kItemOutputFlags;
    job.ejp_TransferKind = 0;
    job.ejp_TransferModes = 0;
    // For an object item the range comes from the markers, which RunItem sets to the object's
    // start and end just before exporting.
    job.ejp_RangeMode = kind == BATCH_KIND_OBJECT ? EJR_MARKERS : EJR_WHOLE;
    char folder[MAX_PATH] = {};
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, job.ejp_pProject, folder, sizeof folder, 0)))
        folder[0] = 0;
    std::string target = folder;
    // An empty folder gets no slash, or the bare file name would turn into a path at the root.
    if (!target.empty() && target.back() != '/')
        target += '/';
    target += FileNamePartOf(item.path);
    job.SetTargetFile(target.c_str());
    if (counts) {
        item.job = job;
        // The target still ends like the input. This call changes "/out/film.avi" to
        // "/out/film.mp4" when the encoder's extension is "mp4". It must come before the item is
        // copied into the list.
        ApplyEncoder(item, item.encoder);
        m_items.push_back(item);
    }
    // A placeholder that could not be made uses up an id too, although no item has it; code that
    // walks through ids must expect such gaps.
    if (counts || placeholderFailed) {
        ++m_lastId;
        if (outId)
            *outId = m_lastId;
    }
    return placeholderFailed ? E_FAIL : counts ? S_OK : S_FALSE;
}

// The shown callers use the pointer at once and do not hold it while items are added or removed.
SBatchConfig* CBatchExporter::FindItem(int32_t id) {
    for (SBatchConfig& item : m_items)
        if (item.id == id)
            return &item;
    return nullptr;
}

HRESULT CBatchExporter::RemoveItem(int32_t id) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->id != id)
            continue;
        ProjektInfo* movie = it->job.ejp_pProject;
        // The movie pointer was saved first, because the item is gone after this line. The loop
        // must end here as well, since the iterator is no longer valid.
        m_items.erase(it);
        DeleteTemporaryMovie(movie);
        return S_OK;
    }
    return E_FAIL;
}

// Gives the items the ids 0, 1, 2 and so on in list order. An empty list sets the last id to -1,
// so the next item becomes 0. Ids that a caller noted earlier no longer hold.
int32_t CBatchExporter::RenumberItems() {
    int32_t n = 0;
    for (SBatchConfig& item : m_items)
        item.id = n++;
    m_lastId = n - 1;
    return m_lastId;
}

HRESULT CBatchExporter::DuplicateItem(int32_t id, int32_t* outId) {
    const SBatchConfig* item = FindItem(id);
    if (!item)
        return E_FAIL;
    SBatchConfig copy = *item;
    ProjektInfo* movie = copy.job.ejp_pProject;
    // The copy of a file item needs a placeholder of its own. RunItem deletes the temporary movie
    // after its item and clears the pointer wherever it is used, so a shared one would make the
    // second item fail. Movies open in the program are shared.
    if (movie && (movie->pi_Flags & PI_FLAG_BATCH_TEMPORARY)) {
        copy.job.ejp_pProject = CreateMediaPlaceholder(copy.path);
        if (!copy.job.ejp_pProject)
            return E_FAIL;
    }
    copy.id = ++m_lastId;
    m_items.push_back(copy);
    if (outId)
        *outId = copy.id;
    return S_OK;
}

// Gives an item the encoder with its settings, then brings the description, the extension and the
// target name into line with it.
void CBatchExporter::ApplyEncoder(SBatchConfig& item, const SEncoder& encoder) {
    // AddItem passes the item's own encoder, which must not be copied onto itself.
    if (&item.encoder != &encoder)
        item.encoder.CopyFrom(encoder);
    item.job.SetExtension("");
    item.job.ejp_ExporterFlags = encoder.exporterFlags;
    // S_FALSE also passes this test: no exporter could be made, but the encoder entry still
    // supplied an extension.
    if (SUCCEEDED(DescribeItemFormat(item)) && item.extension[0]) {
        char target[MAX_PATH];
        Copy(target, sizeof target, item.job.ejp_szTargetFile);
        const std::string ext = std::string(".") + item.extension;
        // The change is made on a copy, so the item keeps its old target when the extension cannot
        // be set.
        if (SetFileExtension(target, ext.c_str(), true))
            item.job.SetTargetFile(target);
    }
}

// Asks an exporter for the format text and the extension. One already in the job, as during
// EditItemSettings, is used and left there; otherwise one is made for this call and released
// again.
HRESULT CBatchExporter::DescribeItemFormat(SBatchConfig& item) {
    std::string name = kNoDescription, extension;
    HRESULT hr = S_OK;
    if (item.job.ejp_pExporter) {
        hr = CEncoders::GetExporterTexts(item.job.ejp_pExporter, &name, &extension, item.job.ejp_ExporterFlags);
    } else if (SUCCEEDED(PrepareExportJobForType(&item.job, item.encoder.id))) {
        item.job.ejp_ModeFlags &= ~EJM_REMEMBER_SETTINGS;
        IWOXVideoExport* exporter = item.job.ejp_pExporter;
        // The settings go in before the texts are read, so that these can reflect the item's
        // settings and not a fresh exporter's.
        PushItemSettings(item, exporter);
        hr = CEncoders::GetExporterTexts(exporter, &name, &extension, item.job.ejp_ExporterFlags);
        exporter->Release();
        // The pointer has to be cleared, or the next call would take the first branch with an
        // exporter that is already released.
        item.job.ejp_pExporter = nullptr;
    } else {
        extension = item.encoder.extension;
        hr = S_FALSE;
    }
    if (FAILED(hr))
        name = kNoDescription;
    item.formatInfo = name.substr(0, 4095);
    // An exporter that names no extension leaves the encoder entry's own in force.
    Copy(item.extension, sizeof item.extension, extension.empty() ? item.encoder.extension : extension.c_str());
    return hr;
}

// A failed item does not stop the batch; only a cancel by the user does, and the items after it
// are not run. An empty batch returns E_FAIL.
HRESULT CBatchExporter::RunAll() {
    HRESULT last = E_FAIL;
    int32_t number = 0;
    for (SBatchConfig& item : m_items) {
        last = RunItem(item, ++number);
        if (last == BATCH_RESULT_CANCELLED)
            break;
    }
    return last;
}

HRESULT CBatchExporter::RunItem(SBatchConfig& item, int32_t number) {
    result = S_OK;
    HRESULT outcome = S_OK;
    ProjektInfo* movie = item.job.ejp_pProject;
    if (item.kind == BATCH_KIND_OBJECT) {
        if (!modelwalk::FirstTrack(movie)) {
            outcome = E_FAIL;
        } else if (PlayListEntry* o = NthObject(movie, item.objectNumber)) {
            SetRangeMarkers(movie, o->ple_StartZeit, o->ple_EndZeit);
        }
    } else if (item.kind == BATCH_KIND_FILE) {
        // A file item needs its placeholder, still empty. One that already holds objects would mix
        // them with the file about to be imported.
        if (!movie || CountArrangementObjects(movie) != 0) {
            outcome = E_FAIL;
        } else if (item.ownsProject) {
            // The placeholder makes way for the real movie, taken from the project file by its
            // index when the item came from one, and otherwise from the movie's own file. The
            // loaded movie gets the temporary flag, so it is deleted after the export like a
            // placeholder.
            DeleteTemporaryMovie(movie);
            movie = item.movieInfo ? LoadMovieArrangementByIndex(item.projectFile, item.movieInfo->vi_Id, 0x20011,
                                                                 MOVIE_SELECT_ARRANGEMENTS)
                                   : LoadProjektFileByType(item.path, 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
            item.job.ejp_pProject = movie;
            if (movie)
                movie->pi_Flags |= PI_FLAG_BATCH_TEMPORARY;
            else
                outcome = E_FAIL;
        } else if (!LoadFileIntoArrangement(item.path, item.path, 0, 0, movie, 2, 1, 0, 0x400, 0x4000)) {
            outcome = BATCH_RESULT_IMPORT_FAILED;
        }
    }
    if (SUCCEEDED(outcome) && movie) {
        // A movie without a video object takes nothing of the forced input: not a failure.
        ApplyForcedInput(item, movie);
        outcome = PrepareExportJobForType(&item.job, item.encoder.id);
        // A newly prepared exporter does not know the item's settings; they are stored with the
        // item and have to be handed over for each run.
        if (SUCCEEDED(outcome))
            outcome = PushItemSettings(item, item.job.ejp_pExporter);
        if (SUCCEEDED(outcome)) {
            // The item's own target (the switch) rather than the export base name.
            item.job.ejp_ModeFlags |= kDirectWithoutPostActions | EJM_SWITCH;
            char text[260];
            // The third of five items shows "Mix (3 de 5) en cours...".
            std::snprintf(text, sizeof text, "Mix (%d de %d) en cours...", static_cast<int>(number),
                          static_cast<int>(m_items.size()));
            item.job.SetProgressText(text);
            // The prepared exporter is the job's: the export makes no new one.
            item.job.ejp_OutputFlags |= 0x400u;
            outcome = ExportCommand(movie, item.encoder.id, &item.job);
        }
        // Stands outside the success branch, so the exporter is also released when the settings or
        // the export failed.
        if (item.job.ejp_pExporter) {
            item.job.ejp_pExporter->Release();
            item.job.ejp_pExporter = nullptr;
        }
        // Loaded movies go right after their own item, so they do not pile up over a long batch.
        // The item keeps its paths, which are enough for the result list.
        if (movie->pi_Flags & PI_FLAG_BATCH_TEMPORARY) {
            DeleteTemporaryMovie(movie);
            item.job.ejp_pProject = nullptr;
        }
    }
    item.result = outcome;
    if (outcome != S_OK)
        result = outcome;
    return outcome;
}

HRESULT CBatchExporter::ApplyForcedInput(const SBatchConfig& item, ProjektInfo* movie) {
    if (!movie)
        return E_POINTER;
    // Both numbers are needed, which also rules out a division by zero: 16 and 9 give about 1.78,
    // while a missing one gives 0 for "not forced".
    const double aspect =
        item.forcedAspectX && item.forcedAspectY ? double(item.forcedAspectX) / double(item.forcedAspectY) : 0.0;
    // The rate is stored in hundredths: 2500 means 25 frames per second, and 0 stays 0.
    const double rate = item.forcedFrameRate / 100.0;
    const bool sized = item.forcedWidth && item.forcedHeight;
    if (sized && aspect > 0) {
        const int32_t size[2] = {item.forcedWidth, item.forcedHeight};
        AskHighResPreviewMode(movie, size, aspect, rate, 7);
    }
    // Finds the first video object, track by track; both loops end as soon as it is set.
    PlayListEntry* video = nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(movie); t && !video; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o && !video; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, SI_VIDEO))
                video = o;
    if (!video)
        return E_FAIL;
    // Without a forced size the movie takes that of the video's source, and a forced aspect ratio
    // still overrides the source's own. An object whose source is the movie itself has no separate
    // size to offer.
    if (video->ple_PI && video->ple_PI != movie && !sized) {
        SIZE source{};
        GetSampleVideoSize(&source, video->ple_PI);
        const int32_t size[2] = {int32_t(source.cx), int32_t(source.cy)};
        AskHighResPreviewMode(movie, size, aspect > 0 ? aspect : video->ple_PI->pi_AspectRatio, rate, 7);
    }
    if (item.forcedInterlace)
        video->ple_InterlaceMode = static_cast<uint8_t>(item.forcedInterlace);
    return S_OK;
}

void CBatchExporter::TakeEncoderOfItem(const SBatchConfig& item, SEncoder* templ) {
    if (templ)
        templ->CopyFrom(item.encoder);
}

void CBatchExporter::TakeJobOfItem(const SBatchConfig& item, ExportJobParams* templ) {
    if (!templ)
        return;
    // The template keeps its own movie pointer, because movies belong to the items. The dialog
    // calls this after EditItemSettings has released the exporter, so no exporter pointer gets
    // into the template either.
    ProjektInfo* own = templ->ejp_pProject;
    *templ = item.job;
    templ->ejp_pProject = own;
}

void CBatchExporter::ApplyJobTemplate(bool keepNames, SBatchConfig& item, const ExportJobParams& templ) {
    // The old folder and name have to be read before the template overwrites the job.
    const std::string itemFolder = FolderPart(item.job.ejp_szTargetFile);
    const std::string itemName = FileNamePartOf(item.job.ejp_szTargetFile);
    const std::string templFolder = FolderPart(templ.ejp_szTargetFile);
    const std::string templName = FileNamePartOf(templ.ejp_szTargetFile);
    ProjektInfo* movie = item.job.ejp_pProject;
    item.job = templ;
    item.job.ejp_pProject = movie;
    // With the item "/a/x.mp4" and the template "/b/y.mp4" the target stays "/a/x.mp4" when names
    // are kept, and becomes "/a/y.mp4" otherwise. The template's folder is used only for an item
    // that has none and keeps its name.
    const std::string folder = itemFolder.empty() && keepNames ? templFolder : itemFolder;
    item.job.SetTargetFile((folder + (keepNames ? itemName : templName)).c_str());
}

// Opens the configurator for one item and stores what the user chose. The exporter is prepared
// first and loaded with the item's settings; the configurator fills a second job, which replaces
// the item's only on S_OK. In between, the movie has a borrowed name that must be given back.
HRESULT CBatchExporter::EditItemSettings(SBatchConfig& item, int32_t encoderId, bool several, bool keepNames) {
    ProjektInfo* movie = item.job.ejp_pProject;
    if (!movie)
        return E_POINTER;
    // Changing the encoder starts from the entry without data, because settings of the old encoder
    // mean nothing to the new one.
    if (encoderId != item.encoder.id) {
        const SEncoder* entry = GetEncoders().Find(encoderId);
        if (!entry)
            return E_FAIL;
        SEncoder bare;
        bare.AssignWithoutData(*entry);
        ApplyEncoder(item, bare);
    }
    HRESULT hr = PrepareExportJobForType(&item.job, encoderId);
    item.job.ejp_ModeFlags &= ~EJM_REMEMBER_SETTINGS;
    if (FAILED(hr) || !item.job.ejp_pExporter)
        return FAILED(hr) ? hr : E_FAIL;
    // Saved here because the movie is renamed below; it gets this name back once the configurator
    // has closed, whatever the outcome.
    const std::string movieName = movie->pi_FileName;
    if (several) {
        item.job.ejp_DialogRestrictions |= 0x30u;
    } else {
        // The bit 0x10 is cleared explicitly because it stays in the item's job after an earlier
        // edit with several items.
        item.job.ejp_DialogRestrictions = (item.job.ejp_DialogRestrictions & ~0x10u) | 0x20u;
    }
    PushItemSettings(item, item.job.ejp_pExporter);
    // The configurator names the target after the movie: the movie is named after the target.
    const std::string targetName = FileNamePartOf(item.job.ejp_szTargetFile);
    std::string asMovie = targetName;
    // Cuts at the last dot only: for the target "/out/film.mp4" the movie is called "film.OVQ"
    // while the configurator is open.
    if (const size_t dot = asMovie.rfind('.'); dot != std::string::npos)
        asMovie.resize(dot);
    SetProjektFileName(movie, (asMovie + ".OVQ").c_str());
    item.job.ejp_ModeFlags &= ~EJM_PREPARED;
    item.job.ejp_ModeFlags |= EJM_EASY_PREPARE;
    const bool wildName = several && keepNames;
    if (wildName)
        item.job.SetTargetFile((FolderPart(item.job.ejp_szTargetFile) + "*").c_str());
    item.job.ejp_TransferModes = 0;
    item.job.ejp_ExporterFlags |= kItemExporterFlags;
    ExportJobParams scratch;
    std::memset(&scratch, 0, sizeof scratch);
    CExportConfigZeza configurator;
    hr = configurator.Configure(&item.job, &scratch);
    if (wildName) {
        // The real name goes back in place of the star: with "/neu/" chosen, "film.mp4" becomes
        // "/neu/film.mp4". After a cancel the item's own folder is used, which restores its old
        // target.
        const std::string chosen = FolderPart(hr == S_OK ? scratch.ejp_szTargetFile : item.job.ejp_szTargetFile);
        const std::string rebuilt = chosen + targetName;
        scratch.SetTargetFile(rebuilt.c_str());
        item.job.SetTargetFile(rebuilt.c_str());
    }
    if (hr == S_OK) {
        // Leave to overwrite was given for one file and must not spread to the other items through
        // the job template.
        if (several)
            scratch.ejp_OutputFlags &= ~EJO_OVERWRITE;
        // The exporter is released at the end, so its settings are saved as a block in the item.
        // PushItemSettings puts them into a new exporter later.
        std::vector<uint8_t> block;
        if (ReadExporterBlock(scratch.ejp_pExporter, &block))
            item.encoder.SetData(block.data(), static_cast<uint32_t>(block.size()));
        IWOXVideoExport* prepared = item.job.ejp_pExporter;
        IWOXVideoExport* configured = scratch.ejp_pExporter;
        item.job = scratch;
        item.job.ejp_pProject = movie;
        // The job keeps one reference, the prepared exporter's; the scratch job's goes.
        item.job.ejp_pExporter = prepared;
        if (configured)
            configured->Release();
    }
    // Runs while the exporter is still in the job, so the description comes from the one just
    // configured.
    DescribeItemFormat(item);
    SetProjektFileName(movie, movieName.c_str());
    if (item.job.ejp_pExporter) {
        item.job.ejp_pExporter->Release();
        item.job.ejp_pExporter = nullptr;
    }
    return hr;
}

// Builds the text of an item for the dialog and the result list, numbered from 1: the item with id
// 0 reads "1. film.avi -> film.mp4", followed by " - " and the outcome when results are wanted.
std::string CBatchExporter::FormatItemLine(const SBatchConfig& item, bool fullPaths, bool withResult) const {
    auto show = [fullPaths](const char* path) {
        return std::string(fullPaths ? path : FileNamePartOf(path));
    };
    const std::string target = show(item.job.ejp_szTargetFile);
    const std::string tail = withResult ? std::string(" - ") + BatchResultText(item.result) : std::string();
    char line[2048];
    if (item.kind == BATCH_KIND_OBJECT) {
        // Object numbers begin at 1; an item without a valid one gives an empty line.
        if (item.objectNumber < 1)
            return {};
        std::snprintf(line, sizeof line, "%d. Objet %d de %s (ouvert) -> %s%s", item.id + 1, item.objectNumber,
                      show(item.path).c_str(), target.c_str(), tail.c_str());
    } else if (item.kind == BATCH_KIND_MOVIE) {
        std::snprintf(line, sizeof line, "%d. %s (ouvert) -> %s%s", item.id + 1, show(item.path).c_str(),
                      target.c_str(), tail.c_str());
    } else {
        // A movie from a project file is shown inside it, as in "projet.mfi (film.OVQ)".
        const std::string input = item.projectFile[0]
                                      ? show(item.projectFile) + " (" + FileNamePartOf(item.path) + ")"
                                      : show(item.path);
        std::snprintf(line, sizeof line, "%d. %s -> %s%s", item.id + 1, input.c_str(), target.c_str(), tail.c_str());
    }
    return line;
}

void CBatchExporter::CountStatistics() const {
    // A single item does not count as a batch.
    if (m_items.size() < 2)
        return;
    if (result == BATCH_RESULT_NOT_STARTED) {
        CountBatch("NofBatchRunsErrorNotStarted");
        return;
    }
    if (result == BATCH_RESULT_CANCELLED) {
        CountBatch("NofBatchRunsFailUsercancel");
        return;
    }
    // A batch that was not started, was cancelled or failed is counted under one key each and ends
    // here; the details below describe successful runs only.
    if (result != S_OK) {
        CountBatch("NofBatchRunsFailExporterror");
        return;
    }
    int32_t successful = 0, inputChanges = 0, encoderChanges = 0, projects = 0, siblings = 0, media = 0;
    const SBatchConfig* previous = nullptr;
    for (const SBatchConfig& item : m_items) {
        successful += item.result == S_OK ? 1 : 0;
        const char* input = item.projectFile[0] ? item.projectFile : item.path;
        const char* before = previous ? (previous->projectFile[0] ? previous->projectFile : previous->path) : nullptr;
        // Counts changes from one item to the next, the first item included: the inputs A, A, B
        // give 2, and A, A, A give 1. A count of 1 therefore means one input throughout; encoders
        // are counted in the same way.
        inputChanges += !before || std::strcmp(input, before) != 0 ? 1 : 0;
        encoderChanges += !previous || previous->encoder.id != item.encoder.id ? 1 : 0;
        const std::string ext = ExtensionOf(input);
        if (ext == ".OVQ")
            ++projects;
        else if (Upper(ext) == ".OVQ")
            ++siblings;
        else
            ++media;
        previous = &item;
    }
    if (inputChanges > 1 && encoderChanges >= 1)
        CountBatch("NofBatchRunsInputDifferentOutputDifferent");
    if (projects > 1)
        CountBatch("NofBatchRunsInputOVZ");
    if (siblings > 1)
        CountBatch("NofBatchRunsInputOVK");
    if (media > 1)
        CountBatch("NofBatchRunsInputMultimedia");
    if ((projects > 0 || siblings > 0) && encoderChanges > 1)
        CountBatch("NofBatchRunsInputOVKOVZOuttputDifferent");
    if (inputChanges == 1 && encoderChanges > 1)
        CountBatch("NofBatchRunsInputSameOutputDifferent");
    if (shutdownMode)
        CountBatch("NofBatchRunsWithShutdown");
    CountBatch("NofItemsSuccessfulExported", successful);
    // The first item's kind stands for the whole batch.
    const int32_t kind = m_items.front().kind;
    CountBatch(kind == BATCH_KIND_OBJECT  ? "NofBatchRunsModeOpenVipObjects"
               : kind == BATCH_KIND_MOVIE ? "NofBatchRunsModeOpenVips"
                                          : "NofBatchRunsModeMultifile");
    CountBatch("NofBatchRunsSuccessful");
}

HRESULT CBatchExporter::ShowConfigDialog() {
    CBatchExportConfigDialog dialog(AfxGetMainWnd(), this);
    // Leaving the dialog in any way other than OK gives E_FAIL, and the caller then does not run
    // the batch.
    return dialog.DoModal() == IDOK ? S_OK : E_FAIL;
}

// Fills a batch from the open document, lets the user shape it, runs it and reports. The batch is
// a local object, so its destructor removes the remaining placeholder movies on each way out.
void RunBatchExport(bool fromDocument, ProjektInfo* movie) {
    CBatchExporter batch;
    int32_t mode = 0;
    if (fromDocument && movie) {
        mode = BATCH_MODE_MOVIES;
        int32_t objects = 0;
        for (PlayListEntry* o = modelwalk::FirstObject(modelwalk::FirstTrack(movie)); o; o = modelwalk::NextObject(o))
            objects += modelwalk::IsTransition(o) ? 0 : 1;
        // The choice between objects and movies is offered only when one movie is visible and has
        // more than one object besides transitions; otherwise movies are taken without asking.
        if (CountVisibleArrangements() == 1 && movie->pi_Type == PI_TYPE_ARRANGEMENT && objects > 1)
            mode = CheckBatchExportMode();
        if (mode == BATCH_MODE_CANCEL)
            return;
    } else if (fromDocument) {
        return;
    }
    bool failed = false;
    if (mode == BATCH_MODE_OBJECTS) {
        // Objects are numbered from 1 because NthObject counts that way when the item runs.
        for (int32_t n = 1; n <= CountArrangementObjects(movie); ++n)
            failed |= FAILED(batch.AddItem(BATCH_KIND_OBJECT, movie->pi_FileName, nullptr, BATCH_DEFAULT_ENCODER,
                                           movie, n, nullptr));
    } else if (mode == BATCH_MODE_MOVIES) {
        for (ProjektInfo* m = modelwalk::FirstArrangement(); m; m = modelwalk::NextProjekt(m))
            if (IsVisibleArrangement(m))
                failed |= FAILED(batch.AddItem(BATCH_KIND_MOVIE, m->pi_FileName, nullptr, BATCH_DEFAULT_ENCODER, m,
                                               -1, nullptr));
    } else {
        // The explorer's selection is not handed over yet: the batch starts empty.
        reqdlg::ShowMessage("Aucun fichier convertible trouvé.", MB_ICONINFORMATION);
    }
    // One failed addition ends the whole action before the dialog opens. A movie without objects
    // does not count as a failure, since AddItem answers S_FALSE for it.
    if (failed)
        return;
    HRESULT r = BATCH_RESULT_NOT_STARTED;
    if (batch.ShowConfigDialog() == S_OK) {
        batch.RunAll();
        r = batch.result;
        // A batch the user cancelled does not shut the machine down, even with the box checked.
        const bool pending = r != BATCH_RESULT_CANCELLED && batch.shutdownMode == 3;
        // The result list, one line per item; it closes itself before a shutdown.
        CListRequesterWithTimeoutDlg results(AfxGetMainWnd());
        for (const SBatchConfig& item : batch.Items())
            results.AddLine(batch.FormatItemLine(item, true, true).c_str());
        // The timeout keeps a result list that nobody closes from holding up the shutdown.
        if (pending)
            results.SetTimeout(15);
        results.DoModal();
        batch.CountStatistics();
        // The shutdown comes last, after the result list has closed and the statistics are
        // counted. Failed exports, which have negative codes, do not prevent it.
        if (pending && (r == S_OK || r < 0))
            ShutDownAfterExport();
        return;
    }
    batch.CountStatistics();
}
