#include "Formate/BatchExporter.h"

#include "Formate/BatchConfigDialog.h"
#include "Formate/ExportServices.h"
#include "Formate/ListRequesterDlg.h"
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
#include "model/records/ProjektInfo.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"

#include <afxwin.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

#define IDS_MOVIE_FILTER 8463
// Job bits an item sets (the engine's, the project exporter's and the configurator's).
constexpr uint32_t kItemOutputFlags = 0x1C80u;
constexpr uint32_t kItemExporterFlags = 0x1000000u;
constexpr uint32_t kItemRestrictions = 0x0Cu;
constexpr uint32_t kDirectWithoutPostActions = EJM_PREPARED | EJM_NO_POST_ACTIONS;
constexpr const char kNoDescription[] =
    "Aucune information disponible pour l'encodeur. Il est possible que l'encodeur ne soit pas installé.";

void Copy(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

const char* FileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string ExtensionOf(const char* path) {
    const char* name = FileNameOf(path);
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
        if (++i == n)
            return o;
    }
    return nullptr;
}

// The forced field order and treatment go into the interlace byte of the movie's first video
// object. Frame size, aspect and rate wait for the video monitor's format setting.
void ApplyForcedInterlace(const SBatchConfig& item, ProjektInfo* movie) {
    if (!item.forcedInterlace)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(movie); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, SI_VIDEO)) {
                o->ple_InterlaceMode = static_cast<uint8_t>(item.forcedInterlace);
                return;
            }
}

void CountBatch(const char* key, int32_t count = 1) {
    const ExportServices& s = GetExportServices();
    if (s.countUsageBy && count > 0)
        s.countUsageBy("EXPORT_TYPES_BATCH", key, 8, count);
}

} // namespace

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
    if (ext.size() < 2)
        return false;
    // The filter's patterns, "*.ovq;*.mfi;*.avi...", upper-cased; the extension must be one whole pattern.
    const std::string filter = Upper(BuildImportFilter(IDS_MOVIE_FILTER));
    for (size_t at = filter.find(ext); at != std::string::npos; at = filter.find(ext, at + 1)) {
        const size_t end = at + ext.size();
        if (at > 0 && filter[at - 1] == '*' && (end == filter.size() || filter[end] == ';' || filter[end] == '|' ||
                                                 filter[end] == ')'))
            return true;
    }
    return false;
}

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
    d.pd_FileName = FileNameOf(path);
    d.pd_Folder = folder;
    ProjektInfo* movie = NewProjekt(&d, 0);
    if (movie)
        movie->pi_Flags |= PI_FLAG_OPENING_READER | PI_FLAG_BATCH_TEMPORARY;
    return movie;
}

CBatchExporter::CBatchExporter() {
    GetEncoders().Build();
}

CBatchExporter::~CBatchExporter() {
    for (SBatchConfig& item : m_items)
        DeleteTemporaryMovie(item.job.ejp_pProject);
    m_items.clear();
}

void CBatchExporter::DeleteTemporaryMovie(ProjektInfo* movie) {
    if (!movie || !IsOpenArrangement(movie) || !(movie->pi_Flags & PI_FLAG_BATCH_TEMPORARY))
        return;
    // Another item may still name it (a duplicate of a movie item shares the movie).
    for (SBatchConfig& other : m_items)
        if (other.job.ejp_pProject == movie)
            other.job.ejp_pProject = nullptr;
    DeleteProjekt(movie);
}

HRESULT CBatchExporter::AddItem(int32_t kind, const char* path, const char* projectFile, int32_t encoderId,
                                ProjektInfo* movie, int32_t objectNumber, int32_t* outId) {
    if (outId)
        *outId = -1;
    if (kind != BATCH_KIND_OBJECT && kind != BATCH_KIND_MOVIE && !IsBatchConvertible(path))
        return E_FAIL;
    if (encoderId < 0)
        encoderId = BATCH_DEFAULT_ENCODER;
    const SEncoder* entry = GetEncoders().Find(encoderId);
    if (!entry)
        return E_FAIL;
    SBatchConfig item;
    item.id = m_lastId + 1;
    item.kind = kind;
    Copy(item.path, sizeof item.path, path);
    item.encoder.AssignWithoutData(*entry);
    ExportJobParams job;
    InitExportJobParams(&job);
    bool counts = false;
    bool placeholderFailed = false;
    if (movie) {
        job.ejp_pProject = movie;
        item.objectNumber = objectNumber;
        counts = CountArrangementObjects(movie) > 0;
    } else if (kind == BATCH_KIND_FILE && Upper(ExtensionOf(path)) == ".OVQ") {
        item.ownsProject = true;
        job.ejp_pProject = CreateMediaPlaceholder(path);
        Copy(item.projectFile, sizeof item.projectFile, projectFile);
        counts = job.ejp_pProject != nullptr;
    } else if (kind == BATCH_KIND_FILE && Upper(ExtensionOf(path)) == ".MFI") {
        // The movies of a project file are not offered one by one yet.
        GlobalLogPrintf(2, "CBatchExporter::AddItem: the movies of the project file %s are not available", path);
        return E_FAIL;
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
    job.ejp_RangeMode = kind == BATCH_KIND_OBJECT ? EJR_MARKERS : EJR_WHOLE;
    char folder[MAX_PATH] = {};
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, job.ejp_pProject, folder, sizeof folder, 0)))
        folder[0] = 0;
    std::string target = folder;
    if (!target.empty() && target.back() != '/')
        target += '/';
    target += FileNameOf(item.path);
    job.SetTargetFile(target.c_str());
    if (counts) {
        item.job = job;
        ApplyEncoder(item, item.encoder);
        m_items.push_back(item);
    }
    if (counts || placeholderFailed) {
        ++m_lastId;
        if (outId)
            *outId = m_lastId;
    }
    return placeholderFailed ? E_FAIL : counts ? S_OK : S_FALSE;
}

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
        m_items.erase(it);
        DeleteTemporaryMovie(movie);
        return S_OK;
    }
    return E_FAIL;
}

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

void CBatchExporter::ApplyEncoder(SBatchConfig& item, const SEncoder& encoder) {
    if (&item.encoder != &encoder)
        item.encoder.CopyFrom(encoder);
    item.job.SetExtension("");
    item.job.ejp_ExporterFlags = encoder.exporterFlags;
    if (SUCCEEDED(DescribeItemFormat(item)) && item.extension[0]) {
        char target[MAX_PATH];
        Copy(target, sizeof target, item.job.ejp_szTargetFile);
        const std::string ext = std::string(".") + item.extension;
        if (SetFileExtension(target, ext.c_str(), true))
            item.job.SetTargetFile(target);
    }
}

HRESULT CBatchExporter::DescribeItemFormat(SBatchConfig& item) {
    std::string name = kNoDescription, extension;
    HRESULT hr = S_OK;
    if (item.job.ejp_pExporter) {
        hr = CEncoders::GetExporterTexts(item.job.ejp_pExporter, &name, &extension, item.job.ejp_ExporterFlags);
    } else if (SUCCEEDED(PrepareExportJobForType(&item.job, item.encoder.id))) {
        item.job.ejp_ModeFlags &= ~EJM_REMEMBER_SETTINGS;
        IWOXVideoExport* exporter = item.job.ejp_pExporter;
        IWOXStatus* status = nullptr;
        if (SUCCEEDED(exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)))) {
            if (item.encoder.data)
                status->SetStatus(item.encoder.data, item.encoder.size, item.encoder.exporterFlags);
            else
                status->SetStatus(nullptr, 0, (item.encoder.exporterFlags & 0xFFu) | 0x100000u);
            status->Release();
        }
        hr = CEncoders::GetExporterTexts(exporter, &name, &extension, item.job.ejp_ExporterFlags);
        exporter->Release();
        item.job.ejp_pExporter = nullptr;
    } else {
        extension = item.encoder.extension;
        hr = S_FALSE;
    }
    if (FAILED(hr))
        name = kNoDescription;
    item.formatInfo = name.substr(0, 4095);
    Copy(item.extension, sizeof item.extension, extension.empty() ? item.encoder.extension : extension.c_str());
    return hr;
}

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
        if (!movie || CountArrangementObjects(movie) != 0) {
            outcome = E_FAIL;
        } else if (item.ownsProject) {
            DeleteTemporaryMovie(movie);
            movie = LoadProjektFileByType(item.path, 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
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
        ApplyForcedInterlace(item, movie);
        outcome = PrepareExportJobForType(&item.job, item.encoder.id);
        if (SUCCEEDED(outcome)) {
            IWOXStatus* status = nullptr;
            outcome = item.job.ejp_pExporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
            if (SUCCEEDED(outcome)) {
                outcome = item.encoder.data
                              ? status->SetStatus(item.encoder.data, item.encoder.size, item.encoder.exporterFlags)
                              : status->SetStatus(nullptr, 0, (item.encoder.exporterFlags & 0xFFu) | 0x100000u);
                status->Release();
            }
        }
        if (SUCCEEDED(outcome)) {
            // The item's own target (the switch) rather than the export base name.
            item.job.ejp_ModeFlags |= kDirectWithoutPostActions | EJM_SWITCH;
            char text[260];
            std::snprintf(text, sizeof text, "Mix (%d de %d) en cours...", static_cast<int>(number),
                          static_cast<int>(m_items.size()));
            item.job.SetProgressText(text);
            // The prepared exporter is the job's: the export makes no new one.
            item.job.ejp_OutputFlags |= 0x400u;
            outcome = ExportCommand(movie, item.encoder.id, &item.job);
        }
        if (item.job.ejp_pExporter) {
            item.job.ejp_pExporter->Release();
            item.job.ejp_pExporter = nullptr;
        }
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

std::string CBatchExporter::FormatItemLine(const SBatchConfig& item, bool fullPaths, bool withResult) const {
    auto show = [fullPaths](const char* path) { return std::string(fullPaths ? path : FileNameOf(path)); };
    const std::string target = show(item.job.ejp_szTargetFile);
    const std::string tail = withResult ? std::string(" - ") + BatchResultText(item.result) : std::string();
    char line[2048];
    if (item.kind == BATCH_KIND_OBJECT) {
        if (item.objectNumber < 1)
            return {};
        std::snprintf(line, sizeof line, "%d. Objet %d de %s (ouvert) -> %s%s", item.id + 1, item.objectNumber,
                      show(item.path).c_str(), target.c_str(), tail.c_str());
    } else if (item.kind == BATCH_KIND_MOVIE) {
        std::snprintf(line, sizeof line, "%d. %s (ouvert) -> %s%s", item.id + 1, show(item.path).c_str(),
                      target.c_str(), tail.c_str());
    } else {
        const std::string input = item.projectFile[0]
                                      ? show(item.projectFile) + " (" + FileNameOf(item.path) + ")"
                                      : show(item.path);
        std::snprintf(line, sizeof line, "%d. %s -> %s%s", item.id + 1, input.c_str(), target.c_str(), tail.c_str());
    }
    return line;
}

void CBatchExporter::CountStatistics() const {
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
    const int32_t kind = m_items.front().kind;
    CountBatch(kind == BATCH_KIND_OBJECT  ? "NofBatchRunsModeOpenVipObjects"
               : kind == BATCH_KIND_MOVIE ? "NofBatchRunsModeOpenVips"
                                          : "NofBatchRunsModeMultifile");
    CountBatch("NofBatchRunsSuccessful");
}

HRESULT CBatchExporter::ShowConfigDialog() {
    CBatchExportConfigDialog dialog(AfxGetMainWnd(), this);
    return dialog.DoModal() == IDOK ? S_OK : E_FAIL;
}

void RunBatchExport(bool fromDocument, ProjektInfo* movie) {
    CBatchExporter batch;
    int32_t mode = 0;
    if (fromDocument && movie) {
        mode = BATCH_MODE_MOVIES;
        int32_t objects = 0;
        for (PlayListEntry* o = modelwalk::FirstObject(modelwalk::FirstTrack(movie)); o; o = modelwalk::NextObject(o))
            objects += modelwalk::IsTransition(o) ? 0 : 1;
        if (CountVisibleArrangements() == 1 && movie->pi_Type == PI_TYPE_ARRANGEMENT && objects > 1)
            mode = CheckBatchExportMode();
        if (mode == BATCH_MODE_CANCEL)
            return;
    } else if (fromDocument) {
        return;
    }
    bool failed = false;
    if (mode == BATCH_MODE_OBJECTS) {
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
    if (failed)
        return;
    HRESULT r = BATCH_RESULT_NOT_STARTED;
    if (batch.ShowConfigDialog() == S_OK) {
        batch.RunAll();
        r = batch.result;
        const bool pending = r != BATCH_RESULT_CANCELLED && batch.shutdownMode == 3;
        // The result list, one line per item; it closes itself before a shutdown.
        CListRequesterWithTimeoutDlg results(AfxGetMainWnd());
        for (const SBatchConfig& item : batch.Items())
            results.AddLine(batch.FormatItemLine(item, true, true).c_str());
        if (pending)
            results.SetTimeout(15);
        results.DoModal();
        batch.CountStatistics();
        if (pending && GetExportServices().shutDownAfterCountdown)
            GetExportServices().shutDownAfterCountdown();
        return;
    }
    batch.CountStatistics();
}
