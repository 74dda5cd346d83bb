// The project exporter: turns an export command of a movie (an export type) into an export job.
// Its type table names the exporter, file filter, extension and job preparation of each type; it
// proposes free target names, runs the job through CExport or the engine, hands the written files
// to the transfer step, and runs batches over the objects of track 1 or over all open movies.
// A direct export (mode flag 0x8000000) makes its exporter anew and applies the remembered
// settings without a dialog.
#pragma once

#include "Formate/ExportEngine.h"
#include "Formate/ExportJob.h"

#include <cstdint>
#include <string>
#include <vector>

// Export type kinds.
#define EXPORT_KIND_AUDIO 1
#define EXPORT_KIND_PICTURE 2
#define EXPORT_KIND_VIDEO 3
#define EXPORT_KIND_ACTION 4

enum class ExportPreparation {
    None,
    Refused,
    Wav,
    CompressedWav,
    Mp3,
    Remembered,
    PlainRemembered,
    RememberedNoPlayOut,
    BitmapPictures,
    JpegPictures,
    DvDevice,
    Mpeg,
    Mp4,
    MergeAudio,
    Nothing,
};

struct ExportTypeRow {
    int32_t etr_Type;
    int32_t etr_Kind;
    ExportPreparation etr_Preparation;
    ExporterFactory etr_Factory; // null: the type has no exporter
    uint32_t etr_FilterId;       // string resource of the save dialog's filter; 0 for none
    const char* etr_Extension;   // with its point; null for none
};

// The row of a type; null for a type not in the table.
const ExportTypeRow* GetExportTypeRow(int32_t type);
ExporterFactory GetExportTypeFactory(int32_t type);

// What an export command did: whether the export itself ran (a cancelled settings dialog leaves
// it false), its target, and the files it wrote.
struct ExportOutcome {
    bool eo_Ran = false;
    std::string eo_Target;
    std::vector<std::string> eo_Files;
    std::string eo_Reason; // a failed run: the target and the reason in the user's words
};

// One run of the project exporter. The engine and the CExport live with it.
struct ProjectExportContext {
    const int32_t* pec_Type = nullptr;
    ProjektInfo* pec_Arrangement = nullptr;
    ExportJobParams pec_Job{};
    CExportEngine pec_Engine;
    CExport pec_Export;
    bool pec_RunEngineDirectly = false;
    bool pec_Done = false;
    ExportOutcome pec_Outcome;
};

// Fills the job for the type without running it: title id, extension, a new exporter in
// ejp_pExporter (one reference, the caller's) and the type's preparation. E_FAIL for a type without
// a row or exporter, or when the exporter cannot be made.
HRESULT PrepareExportJobForType(ExportJobParams* job, int32_t type);
// The export of the arrangement as the type: E_POINTER for a closed arrangement or no type,
// E_FAIL for an unknown or refused type. On success the job holds the values the run used.
// What the run did goes into *outcome when given.
HRESULT ExportArrangementAs(const int32_t* type, ProjektInfo* arrangement, ExportJobParams* job,
                            ExportOutcome* outcome = nullptr);
// The command's export: stops playback, focuses the main window and exports.
HRESULT ExportCommand(ProjektInfo* arrangement, int32_t type, ExportJobParams* job,
                      ExportOutcome* outcome = nullptr);
// The target of a direct export in the export folder, with the job's or the exporter's extension
// and the first free "_%03d" number when the name exists.
HRESULT ProposeTargetFile(ProjectExportContext* context);
HRESULT RunProjectExport(ProjectExportContext* context);

// The way of a batch: 0 cancel, 1 the objects of the movie, 2 several movies.
#define BATCH_MODE_CANCEL 0
#define BATCH_MODE_OBJECTS 1
#define BATCH_MODE_MOVIES 2
#define BATCH_MODE_MULTIFILE 3
int CheckBatchExportMode();
// The usage counters of a batch run of count exports (none below 2).
void CountBatchRun(const char* targetPath, int32_t count, int mode);
// The batch export of the type over the active arrangement (the way asked first); the number of
// successful exports in *exported when given.
HRESULT RunBatchExportOfType(ProjektInfo* arrangement, int32_t type, int32_t* exported = nullptr);
// As RunBatchExportOfType with the way already chosen (no question).
HRESULT RunBatchExportInMode(ProjektInfo* arrangement, int32_t type, int mode, int32_t* exported = nullptr);

// The export base name (its file name proposes the next export's name) and the export folder.
bool SetExportBaseName(const char* path);
bool SetExportBaseNameFromParts(const char* folder, const char* name);
const char* GetExportBaseName();
bool SetExportFolder(const char* folder);
const char* GetExportFolder();

// Lives for one export command.
class CProjectExporter {
public:
    CProjectExporter() = default;
    virtual ~CProjectExporter() = default;
    CProjectExporter(const CProjectExporter&) = delete;
    CProjectExporter& operator=(const CProjectExporter&) = delete;
};
