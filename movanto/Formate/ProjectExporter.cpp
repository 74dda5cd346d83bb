/*
 * Maps an export type number to a configured job and runs it. ExportCommand passes through
 * ExportArrangementAs, which works on a copy of the job inside a ProjectExportContext, lets
 * Prepare adjust it by its table row, and calls RunProjectExport unless the preparation already
 * finished the work. A batch prepares and configures one template, then sends copies marked
 * EJM_PREPARED down the same path. Such prepared jobs take their target from ProposeTargetFile,
 * which reads the export folder and base name held in two static buffers. Failures inside a run
 * travel as CInfoException and leave as an HRESULT.
 */
#include "Formate/ProjectExporter.h"

#include "Formate/DVExport.h"
#include "Formate/ExportConfigZeza.h"
#include "Formate/ExportFiles.h"
#include "Formate/ExportHelper.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportServices.h"
#include "Formate/JpegVideoExport.h"
#include "Formate/PictureExport.h"
#include "Formate/PlayOutEngine.h"
#include "Formate/WAVExport.h"
#include "audio/Mixdown.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/ConfiguredDirectories.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <afxwin.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Mode flags of the preparations.
constexpr uint32_t kRemember = EJM_EASY_PREPARE | EJM_REMEMBER_SETTINGS | EJM_REGISTER_FILE;
constexpr uint32_t kMp3Mode = 0x80000000u;
constexpr uint32_t kMpegMode = 0x11800300u;
// Output flag: a direct export keeps the job's exporter.
constexpr uint32_t kKeepExporter = 0x400u;
// Play-out masks.
constexpr uint32_t kPlayOutFiles = 1024u;
constexpr uint32_t kPlayOutDv = 1u;
// Transfer kinds the engine hands over itself.
constexpr uint32_t kTransferEngineKind = 128u;
// Sample kinds of audio objects.
constexpr uint32_t kAudioKinds = 0x2bu;

#define IDS_BUTTON_CANCEL 1583
#define IDS_MERGE_RANGE_QUESTION 197
#define IDS_MERGE_PART 198
#define IDS_MERGE_ALL 199
#define IDS_NO_AUDIO_TRACK 3638
#define IDS_BITMAP_CAPTION 5942
#define IDS_JPEG_CAPTION 5943
#define IDS_BATCH_ALL_MOVIES 8202
#define IDS_BATCH_OBJECTS 8214
#define IDS_BATCH_MODE_QUESTION 8215
#define IDS_BATCH_OBJECTS_BUTTON 8216
#define IDS_BATCH_MOVIES_BUTTON 8217

using P = ExportPreparation;

// Searched from the top by etr_Type, so row order is free but a type number must stay unique. A
// Refused row is still found by GetExportTypeRow, and Prepare then fails it. A row without a
// factory also cannot serve as a batch template, because PrepareExportJobForType needs one.
const ExportTypeRow kTypes[] = {
    {1, EXPORT_KIND_AUDIO, P::Refused, nullptr, 0, nullptr},
    {2, EXPORT_KIND_AUDIO, P::Wav, &CreateWAVExport, 1518, ".WAV"},
    {3, EXPORT_KIND_AUDIO, P::CompressedWav, &CreateWoxExpExporterWav, 1518, ".WAV"},
    {4, EXPORT_KIND_AUDIO, P::Refused, nullptr, 0, nullptr},
    {7, EXPORT_KIND_AUDIO, P::Mp3, &CreateWoxMp3sExporter, 714, ".MP3"},
    {8, EXPORT_KIND_AUDIO, P::Mp3, &CreateWoxMp3sExporter, 714, ".MP3"},
    {5, EXPORT_KIND_AUDIO, P::Refused, nullptr, 0, nullptr},
    {9, EXPORT_KIND_AUDIO, P::Refused, nullptr, 2777, ".OGG"},
    {6, EXPORT_KIND_AUDIO, P::Remembered, &CreateWoxExpExporterWmv, 265, nullptr},
    {10, EXPORT_KIND_AUDIO, P::Refused, nullptr, 0, nullptr},
    {11, EXPORT_KIND_AUDIO, P::Refused, nullptr, 0, nullptr},
    {12, EXPORT_KIND_AUDIO, P::Refused, nullptr, 0, nullptr},
    {33, EXPORT_KIND_AUDIO, P::Refused, nullptr, 0, nullptr},
    {34, EXPORT_KIND_VIDEO, P::Refused, nullptr, 0, nullptr},
    {35, EXPORT_KIND_PICTURE, P::BitmapPictures, &CreatePictureExport, 266, ".BMP"},
    {36, EXPORT_KIND_PICTURE, P::PlainRemembered, &CreateWoxExpExporterBmp, 266, ".BMP"},
    {37, EXPORT_KIND_PICTURE, P::JpegPictures, &CreatePictureExport, 267, ".JPG"},
    {38, EXPORT_KIND_VIDEO, P::Remembered, &CreateWoxExpExporterAvi, 259, ".AVI"},
    {39, EXPORT_KIND_VIDEO, P::DvDevice, &CreateC1394Export, 259, ".AVI"},
    {40, EXPORT_KIND_VIDEO, P::Remembered, &CreateWoxExpExporterAvi2, 259, ".AVI"},
    {42, EXPORT_KIND_VIDEO, P::Remembered, &CreateWoxExpExporterWmv, 265, nullptr},
    {43, EXPORT_KIND_VIDEO, P::RememberedNoPlayOut, &CreateWoxExpExporterRm, 260, nullptr},
    {41, EXPORT_KIND_VIDEO, P::PlainRemembered, &CreateWoxQtmExporter, 1784, nullptr},
    {44, EXPORT_KIND_VIDEO, P::PlainRemembered, &CreateJpegVideoExport, 1785, nullptr},
    {45, EXPORT_KIND_VIDEO, P::Refused, nullptr, 1785, ".WOXV"},
    {46, EXPORT_KIND_VIDEO, P::Mpeg, &CreateWoxMcmpegExporter, 1635, nullptr},
    {49, EXPORT_KIND_VIDEO, P::Mpeg, &CreateWoxMcmpegExporter, 1635, nullptr},
    {48, EXPORT_KIND_VIDEO, P::Mpeg, &CreateWoxMcmpegExporter, 1635, nullptr},
    {50, EXPORT_KIND_VIDEO, P::Mpeg, &CreateWoxMcmpegExporter, 1635, nullptr},
    {47, EXPORT_KIND_VIDEO, P::Mpeg, &CreateWoxMcmpegExporter, 1635, nullptr},
    {51, EXPORT_KIND_VIDEO, P::Refused, nullptr, 263, ".3GP"},
    {52, EXPORT_KIND_VIDEO, P::Refused, nullptr, 268, ".3G2"},
    {53, EXPORT_KIND_VIDEO, P::Refused, nullptr, 6104, ".MP4"},
    {58, EXPORT_KIND_VIDEO, P::Mp4, &CreateWoxMpeg4Exporter, 6104, nullptr},
    {54, EXPORT_KIND_ACTION, P::Refused, nullptr, 0, nullptr},
    {55, EXPORT_KIND_ACTION, P::MergeAudio, nullptr, 0, nullptr},
    {56, EXPORT_KIND_ACTION, P::Refused, nullptr, 0, nullptr},
    {57, EXPORT_KIND_ACTION, P::Nothing, nullptr, 0, nullptr},
    {59, EXPORT_KIND_VIDEO, P::Refused, nullptr, 7335, ".GIF"},
    {60, EXPORT_KIND_VIDEO, P::Refused, nullptr, 259, ".AVI"},
    {61, EXPORT_KIND_VIDEO, P::Refused, nullptr, 8097, nullptr},
    {62, EXPORT_KIND_VIDEO, P::Refused, nullptr, 8418, nullptr},
};

// An empty string means not set yet; GetExportFolder then fills it from the configuration.
char g_exportFolder[MAX_PATH];
char g_exportBaseName[MAX_PATH]; // at most 259 characters

// Cuts text that is too long and still terminates it, and writes an empty string for null. Callers
// that must not lose characters check the length first.
void CopyText(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

// The row's extension without its point.
void TakeRowIntoJob(const ExportTypeRow& row, ExportJobParams* job) {
    // ".WAV" is stored as "WAV", because ProposeTargetFile puts the point back. A row without an
    // extension leaves whatever the caller put in the job.
    if (row.etr_Extension && *row.etr_Extension)
        job->SetExtension(row.etr_Extension + (row.etr_Extension[0] == '.' ? 1 : 0));
    // Null and 0 entries keep the job's own factory and title in the same way.
    if (row.etr_Factory)
        job->ejp_pfnCreateExporter = row.etr_Factory;
    if (row.etr_FilterId)
        job->ejp_TitleId = row.etr_FilterId;
}

// A transfer mask already in the job wins over playOutMask, and a mask of 0 leaves the field as it
// is.
void Remember(ExportJobParams* job, bool withPlayOut, uint32_t playOutMask) {
    job->ejp_ModeFlags |= kRemember;
    if (withPlayOut && job->ejp_TransferModes == 0)
        job->ejp_TransferModes = playOutMask;
}

// The span of all objects of the arrangement; false without objects.
bool ObjectSpan(const ProjektInfo* a, int32_t* first, int32_t* last) {
    // The first object sets both ends and later ones only widen them: objects at 100 to 300 and 50
    // to 200 give 50 and 300. Without objects the outputs stay untouched, so the result must be
    // tested before they are read.
    bool any = false;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            *first = any ? std::min(*first, o->ple_StartZeit) : o->ple_StartZeit;
            *last = any ? std::max(*last, o->ple_EndZeit) : o->ple_EndZeit;
            any = true;
        }
    return any;
}

// Judges by the objects, not the tracks: a track holding no object of an audio kind does not
// count.
bool HasAudioTrack(const ProjektInfo* a) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, kAudioKinds))
                return true;
    return false;
}

// Asks only when a range is set and some object reaches outside it. With a range of 100 to 500,
// objects spanning 0 to 800 bring up the question, while objects spanning 150 to 400 are merged as
// a whole without one.
HRESULT MergeAudioToOneTrack(ProjectExportContext* c) {
    ProjektInfo* a = c->pec_Arrangement;
    if (!HasAudioTrack(a)) {
        reqdlg::ShowMessage(LoadResStringDefault(IDS_NO_AUDIO_TRACK, ""), MB_ICONEXCLAMATION);
        return E_FAIL;
    }
    int32_t whole = 1;
    int32_t first = 0, last = 0;
    const int32_t start = GetRangeStartPos(a), end = GetRangeEndPos(a);
    // A negative marker position counts as no range. ObjectSpan comes first in the condition
    // because first and last are valid only after it returned true.
    if (ObjectSpan(a, &first, &last) && start >= 0 && end >= 0 && (first < start || last > end)) {
        const int answer = AskThreeWayRemembered(
            LoadResStringDefault(IDS_MERGE_RANGE_QUESTION, ""), IDS_MERGE_PART, IDS_MERGE_ALL,
            IDS_BUTTON_CANCEL, "MERGE_AUDIO_TO_ONE_TRACK", AfxGetMainWnd(), MB_ICONQUESTION);
        // The first button merges the range, the second everything; any other answer ends the
        // command as a failure with nothing mixed.
        if (answer == REQ_ANSWER_FIRST)
            whole = 0;
        else if (answer != REQ_ANSWER_SECOND)
            return E_FAIL;
    }
    // Tells ExportArrangementAs that the work is finished, so that it does not start a file export
    // after the mixdown.
    c->pec_Done = true;
    return MixdownCommand(a, whole, MIXDOWN_REPLACE_AUDIO, 0) ? S_OK : E_FAIL;
}

// The preparation of the row on the context's job. prepareOnly: the job is filled, nothing is
// exported (the batch prepares its template this way).
HRESULT Prepare(ProjectExportContext* c, const ExportTypeRow& row, bool prepareOnly) {
    ExportJobParams& job = c->pec_Job;
    switch (row.etr_Preparation) {
    case P::None:
        return S_OK;
    case P::Refused:
        return E_FAIL;
    // Sets neither the configuration request nor the remember flag itself, which is why a batch
    // adds both to its template.
    case P::Wav:
        job.ejp_PrepareMode = 1;
        job.ejp_RangeMode = EJR_MARKERS;
        job.ejp_ModeFlags |= EJM_REGISTER_FILE;
        return S_OK;
    // Exports through ExportArrangement instead of RunProjectExport, with the factory, title and
    // extension that TakeRowIntoJob stored before. pec_Done keeps the caller from exporting a
    // second time.
    case P::CompressedWav:
        if (prepareOnly) {
            job.ejp_ModeFlags |= EJM_REGISTER_FILE;
            return S_OK;
        }
        c->pec_Done = true;
        return ExportArrangement(c->pec_Arrangement, job.ejp_pfnCreateExporter, job.ejp_TitleId,
                                 job.ejp_szExtension, 0, 0, nullptr, true, EJM_REGISTER_FILE,
                                 job.ejp_pUserInterface);
    case P::Mp3:
        job.ejp_RangeMode = EJR_MARKERS;
        job.ejp_ModeFlags |= kMp3Mode | EJM_REGISTER_FILE;
        // Lives in the context, not in the job, so a prepared job does not carry it; it is set
        // anew when the job later passes through here for its real run.
        c->pec_RunEngineDirectly = true;
        // RunProjectExport sets pec_Done when it succeeds, so ExportArrangementAs does not repeat
        // the run.
        return prepareOnly ? S_OK : RunProjectExport(c);
    case P::Remembered:
        Remember(&job, true, kPlayOutFiles);
        return S_OK;
    case P::PlainRemembered:
        Remember(&job, false, 0);
        return S_OK;
    case P::RememberedNoPlayOut:
        Remember(&job, true, 0);
        return S_OK;
    case P::BitmapPictures:
    case P::JpegPictures: {
        const bool bitmap = row.etr_Preparation == P::BitmapPictures;
        // Flags of 0 take the row's default, 59 or 60. Callers may also pass 65 or 66; other
        // values fail below.
        if (job.ejp_ExporterFlags == 0)
            job.ejp_ExporterFlags = bitmap ? 59 : 60;
        UINT caption = 0;
        // The caption follows the flags rather than the row: a bitmap row called with flags 60
        // gets the JPEG caption.
        if (job.ejp_ExporterFlags == 59 || job.ejp_ExporterFlags == 65)
            caption = IDS_BITMAP_CAPTION;
        else if (job.ejp_ExporterFlags == 60 || job.ejp_ExporterFlags == 66)
            caption = IDS_JPEG_CAPTION;
        else
            return E_FAIL;
        CopyText(job.ejp_Settings[0], sizeof job.ejp_Settings[0], LoadResStringDefault(caption, ""));
        Remember(&job, true, 0);
        return S_OK;
    }
    case P::DvDevice:
        // Keeps the low byte only, so 0x127 becomes 0x27.
        job.ejp_ExporterFlags &= 0xFFu;
        Remember(&job, true, kPlayOutDv);
        return S_OK;
    case P::Mpeg:
        job.ejp_ModeFlags |= kMpegMode;
        // With an empty low byte the result is exactly 0x100 and higher bits are dropped, so 0x200
        // becomes 0x100. Otherwise the bit is added to what is there, so 0x205 becomes 0x305.
        job.ejp_ExporterFlags =
            (job.ejp_ExporterFlags & 0xFFu) == 0 ? 0x100u : job.ejp_ExporterFlags | 0x100u;
        job.ejp_pfnCreateExporter = &CreateWoxMcmpegExporter;
        if (job.ejp_TransferModes == 0)
            job.ejp_TransferModes = kPlayOutFiles;
        return S_OK;
    case P::Mp4:
        Remember(&job, true, kPlayOutFiles);
        // Replaces any flags the caller passed, unlike the MPEG case, which can keep them.
        job.ejp_ExporterFlags = 256;
        return S_OK;
    case P::MergeAudio:
        // The merge changes the arrangement and has no job to fill, so preparing alone fails
        // instead of starting it.
        return prepareOnly ? E_FAIL : MergeAudioToOneTrack(c);
    case P::Nothing:
        c->pec_Done = true;
        return E_FAIL;
    }
    return E_FAIL;
}

// Holds the main window's export mark (and the camcorder switch) while a project export runs.
class ExportRunningScope {
public:
    // The service table may lack either function, so each is tested separately here and in the
    // destructor.
    explicit ExportRunningScope(bool camcorders) : m_camcorders(camcorders) {
        const ExportServices& s = GetExportServices();
        if (s.exportRunningMark)
            s.exportRunningMark(true);
        if (m_camcorders && s.ignoreNewCamcorders)
            s.ignoreNewCamcorders(true);
    }
    // Runs on early returns and when an exception unwinds the scope, so the mark does not outlive
    // the export. It undoes the two switches in reverse order.
    ~ExportRunningScope() {
        const ExportServices& s = GetExportServices();
        if (m_camcorders && s.ignoreNewCamcorders)
            s.ignoreNewCamcorders(false);
        if (s.exportRunningMark)
            s.exportRunningMark(false);
    }
    // A copy would clear the mark in its own destructor while the export is still running.
    ExportRunningScope(const ExportRunningScope&) = delete;
    ExportRunningScope& operator=(const ExportRunningScope&) = delete;

private:
    bool m_camcorders;
};

// Only failure codes throw; S_FALSE and other success codes pass. RunProjectExport catches the
// exception and turns it back into its HRESULT.
void Check(HRESULT hr, const char* where) {
    if (FAILED(hr))
        throw CInfoException(hr, where);
}

// The folder of a path, with its separator; empty without one.
std::string FolderOf(const char* path) {
    // "/out/clip.wav" gives "/out/", and "clip.wav" gives an empty string.
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

} // namespace

const ExportTypeRow* GetExportTypeRow(int32_t type) {
    if (type == 0)
        return nullptr;
    for (const ExportTypeRow& row : kTypes)
        if (row.etr_Type == type)
            return &row;
    return nullptr;
}

ExporterFactory GetExportTypeFactory(int32_t type) {
    const ExportTypeRow* row = GetExportTypeRow(type);
    return row ? row->etr_Factory : nullptr;
}

// On success the caller owns the exporter in the job and must release it. On a failed preparation
// the job keeps the row's title, extension and factory, but its exporter is null.
HRESULT PrepareExportJobForType(ExportJobParams* job, int32_t type) {
    if (!job)
        return E_POINTER;
    const ExportTypeRow* row = GetExportTypeRow(type);
    if (!row || !row->etr_Factory)
        return E_FAIL;
    // Written even when the row has 0, whereas TakeRowIntoJob keeps the job's title in that case.
    job->ejp_TitleId = row->etr_FilterId;
    if (row->etr_Extension && *row->etr_Extension)
        job->SetExtension(row->etr_Extension + (row->etr_Extension[0] == '.' ? 1 : 0));
    job->ejp_pfnCreateExporter = row->etr_Factory;
    IWOXVideoExport* exporter = row->etr_Factory();
    if (!exporter)
        return E_FAIL;
    job->ejp_pExporter = exporter;
    if (type == 6)
        job->ejp_ExporterFlags += 0x40;
    // Prepare changes the context's copy of the job, so its settings reach the caller only through
    // the assignment after the failure check.
    ProjectExportContext context;
    context.pec_Type = &type;
    context.pec_Job = *job;
    context.pec_Arrangement = job->ejp_pProject;
    // With prepareOnly set, the MP3 and compressed WAV rows fill the job without starting their
    // export.
    const HRESULT hr = Prepare(&context, *row, true);
    if (FAILED(hr)) {
        // The exporter made here is not the caller's on failure.
        exporter->Release();
        job->ejp_pExporter = nullptr;
        return hr;
    }
    *job = context.pec_Job;
    return hr;
}

HRESULT ExportArrangementAs(const int32_t* type, ProjektInfo* arrangement, ExportJobParams* job,
                            ExportOutcome* outcome) {
    if (!type || !job || !IsOpenArrangement(arrangement))
        return E_POINTER;
    if (*type == 6)
        job->ejp_ExporterFlags += 0x40;
    ProjectExportContext context;
    context.pec_Type = type;
    context.pec_Arrangement = arrangement;
    // The run works on a copy. The caller's job takes over the results only on success, so a
    // failed export leaves out the target and flags the run had set.
    context.pec_Job = *job;
    context.pec_Job.ejp_pProject = arrangement;
    const ExportTypeRow* row = GetExportTypeRow(*type);
    if (!row)
        return E_FAIL;
    TakeRowIntoJob(*row, &context.pec_Job);
    HRESULT hr = Prepare(&context, *row, false);
    // pec_Done is set when Prepare has exported or merged by itself; running again would repeat
    // the work.
    if (SUCCEEDED(hr) && !context.pec_Done)
        hr = RunProjectExport(&context);
    if (SUCCEEDED(hr))
        *job = context.pec_Job;
    // Copied after failures too, so that the reason text reaches the caller. The early returns
    // above leave *outcome untouched.
    if (outcome)
        *outcome = context.pec_Outcome;
    return hr;
}

HRESULT ExportCommand(ProjektInfo* arrangement, int32_t type, ExportJobParams* job, ExportOutcome* outcome) {
    if (!IsOpenArrangement(arrangement))
        return E_POINTER;
    if (IsPlaying(arrangement, 0))
        StopPlaybackAndSetMarkerNow(arrangement, 0);
    // There may be no main window, in which case the focus step is left out.
    if (CWnd* main = AfxGetMainWnd())
        main->SetFocus();
    CProjectExporter scope;
    return ExportArrangementAs(&type, arrangement, job, outcome);
}

// The exporter must already be in the job, since it may be asked for the extension. The result
// goes into the job's target field, and a failure leaves that field as it was.
HRESULT ProposeTargetFile(ProjectExportContext* context) {
    if (!context || !IsOpenArrangement(context->pec_Job.ejp_pProject) || !context->pec_Job.ejp_pExporter)
        return E_POINTER;
    ExportJobParams& job = context->pec_Job;
    const char* folder = GetExportFolder();
    if (!IsFolder(folder))
        return E_FAIL;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    std::string path;
    // With EJM_SWITCH the job's own target is the starting point: a name with a separator is used
    // as it stands, while "clip" with the folder "/out" becomes "/out/clip".
    if (job.ejp_ModeFlags & EJM_SWITCH) {
        path = std::strchr(job.ejp_szTargetFile, '/') ? std::string(job.ejp_szTargetFile)
                                                      : dir + job.ejp_szTargetFile;
    } else {
        // The base name may be a full path, of which only the part after the last separator
        // counts: "/a/movie.wav" gives "movie.wav". If nothing remains, the movie's file name is
        // used.
        const char* base = GetExportBaseName();
        const char* slash = std::strrchr(base, '/');
        std::string name = slash ? slash + 1 : base;
        if (name.empty())
            name = job.ejp_pProject->pi_FileName;
        path = dir + name;
    }
    std::string ext;
    if (job.ejp_szExtension[0]) {
        ext = std::string(".") + job.ejp_szExtension;
    } else {
        ExporterStreamInfo info{};
        // The size and the mask tell the exporter which layout it gets and which field is wanted,
        // so both are set before the call.
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = VSI_MASK_EXTENSION;
        const HRESULT hr = job.ejp_pExporter->GetExportInfo(&info, nullptr);
        if (FAILED(hr))
            return hr;
        // The length is bounded because the field may be filled to its end without a terminator.
        const std::string given(info.vsi_Extension, strnlen(info.vsi_Extension, sizeof info.vsi_Extension));
        // Exporters may report the extension with or without its point; "mpg" and ".mpg" both end
        // as ".mpg".
        if (!given.empty())
            ext = given[0] == '.' ? given : "." + given;
    }
    // Checked before CopyText, which would otherwise cut the path silently and yield a different
    // name.
    if (path.size() >= MAX_PATH)
        return E_FAIL;
    char buffer[MAX_PATH];
    CopyText(buffer, sizeof buffer, path.c_str());
    if (!SetFileExtension(buffer, ext.c_str(), true))
        return E_FAIL;
    // Tested only now, when the extension is final, because the same name may be free under
    // another one. The items of a batch share one base name, so this numbering is what keeps their
    // files apart.
    if (FileExists(buffer))
        MakeUniqueNumberedPath(buffer, 1, 998);
    job.SetTargetFile(buffer);
    return S_OK;
}

// Handles both prepared jobs and jobs still to be configured by CExport. The outcome is filled
// step by step, so that a failure still tells how far the run came.
HRESULT RunProjectExport(ProjectExportContext* context) {
    if (!context)
        return E_POINTER;
    ExportJobParams& job = context->pec_Job;
    // Declared outside the try block, so the mark also covers the error handling and the release
    // of the exporter below. Type 39, the DV device row, additionally holds back new camcorders.
    ExportRunningScope running(context->pec_Type && *context->pec_Type == 39);
    // Non-null only for an exporter created in this call, and thus marks the one reference that
    // must be released at the end.
    IWOXVideoExport* made = nullptr;
    HRESULT result = S_OK;
    try {
        const bool direct = (job.ejp_ModeFlags & EJM_PREPARED) != 0;
        uint32_t transfer = 0;
        if (direct) {
            if (job.ejp_OutputFlags & kKeepExporter) {
                job.ejp_ModeFlags &= ~EJM_REMEMBER_SETTINGS;
            } else {
                if (!job.ejp_pfnCreateExporter)
                    throw CInfoException(E_FAIL, "RunProjectExport: no exporter");
                made = job.ejp_pfnCreateExporter();
                if (!made)
                    throw CInfoException(E_FAIL, "RunProjectExport: the exporter could not be made");
                // Has to precede ProposeTargetFile, which rejects a job without an exporter.
                job.ejp_pExporter = made;
            }
            Check(ProposeTargetFile(context), "RunProjectExport: ProposeTargetFile");
            CExportConfigZezaForDirectExport configurator;
            // The name is handed over in a buffer of its own, so it does not point into the job
            // that is passed along for changing.
            char target[MAX_PATH];
            CopyText(target, sizeof target, job.ejp_szTargetFile);
            Check(configurator.ConfigureDirect(target, &job, false), "RunProjectExport: ConfigureDirect");
            // Removed only after ConfigureDirect, so the run below does not get a job that still
            // asks for configuration.
            job.ejp_ModeFlags &= ~(EJM_EASY_PREPARE | EJM_REMEMBER_SETTINGS);
            // Transfers other than DV and the engine's own kind are hidden from the run and
            // carried out here afterwards, once the file names are known.
            if (job.ejp_TransferKind != 0 && job.ejp_TransferKind != TRANSFER_DV &&
                job.ejp_TransferKind != kTransferEngineKind) {
                transfer = job.ejp_TransferKind;
                job.ejp_TransferKind = 0;
            }
        }
        HRESULT hr = S_OK;
        std::vector<std::string> names;
        // Generic because CExportEngine and CExport both offer these two calls without sharing
        // this code. A failing count is taken as no files, while a failing name ends the export as
        // an error.
        auto collect = [&names](const auto& source) {
            int32_t count = 0;
            if (FAILED(source.GetFileCount(&count)))
                count = 0;
            for (int32_t i = 0; i < count; ++i) {
                char name[MAX_PATH];
                Check(source.GetFileName(i, name, sizeof name), "RunProjectExport: GetFileName");
                names.emplace_back(name);
            }
        };
        // The engine's result stays pending when the run never started (a settings dialog
        // cancelled).
        auto note = [context](const CExportEngine& engine) {
            context->pec_Outcome.eo_Ran = engine.Result() != E_PENDING;
            context->pec_Outcome.eo_Target = engine.LastTarget();
            context->pec_Outcome.eo_Reason = engine.ResultText();
        };
        if (context->pec_RunEngineDirectly) {
            hr = context->pec_Engine.Run(job);
            // Noted before the check, since Check throws on failure and the reason would be lost.
            note(context->pec_Engine);
            Check(hr, "RunProjectExport: the export");
            collect(context->pec_Engine);
        } else {
            // Remembered before the run, because the run empties the job's pointer.
            IWOXVideoExport* exporter = job.ejp_pExporter;
            hr = context->pec_Export.Run(&job);
            note(context->pec_Export.Engine());
            // The run clears the exporter in the job; a kept one stays the job's.
            if (!made && (job.ejp_OutputFlags & kKeepExporter))
                job.ejp_pExporter = exporter;
            Check(hr, "RunProjectExport: the export");
            collect(context->pec_Export);
        }
        // Stored before the transfer, so a failed transfer still reports the files that were
        // written.
        context->pec_Outcome.eo_Files = names;
        result = hr;
        if (transfer) {
            // Puts back the kind withheld above, since PlayOut receives it through the job.
            job.ejp_TransferKind = transfer;
            const ExportJobParams copy = job;
            const HRESULT moved = CPlayOutEngine::PlayOut(&copy, names);
            Check(moved, "RunProjectExport: the transfer");
            // After a transfer its code is the result, in place of the export's.
            result = moved;
        }
        context->pec_Done = true;
    } catch (const CInfoException& e) {
        e.Log(1, "RunProjectExport");
        result = e.GetResult();
    }
    // The job is copied back to the caller on success, so it must not keep a pointer to the
    // exporter released here.
    if (made) {
        if (job.ejp_pExporter == made)
            job.ejp_pExporter = nullptr;
        made->Release();
    }
    return result;
}

// The first button stands for the movies and the second for the objects, the reverse of the
// numeric order of the modes. Any other answer means cancel.
int CheckBatchExportMode() {
    const int answer = AskThreeWayRemembered(
        LoadResStringDefault(IDS_BATCH_MODE_QUESTION, ""), IDS_BATCH_MOVIES_BUTTON, IDS_BATCH_OBJECTS_BUTTON,
        IDS_BUTTON_CANCEL, "CheckBatchExportMode", AfxGetMainWnd(), MB_ICONQUESTION);
    return answer == REQ_ANSWER_FIRST    ? BATCH_MODE_MOVIES
           : answer == REQ_ANSWER_SECOND ? BATCH_MODE_OBJECTS
                                         : BATCH_MODE_CANCEL;
}

void CountBatchRun(const char* targetPath, int32_t count, int mode) {
    if (count < 2)
        return;
    std::string stem;
    if (targetPath) {
        // The search for the point starts at the last separator, so "/a.b/clip" yields no
        // extension and the counters get no prefix.
        const char* slash = std::strrchr(targetPath, '/');
        const char* dot = std::strrchr(slash ? slash : targetPath, '.');
        // At most seven characters, point included: "/out/clip.mp3" gives ".mp3", and ".matroska"
        // is cut to ".matros".
        if (dot)
            stem.assign(dot, std::min<size_t>(std::strlen(dot), 7));
    }
    const ExportServices& s = GetExportServices();
    if (!s.countUsageBy)
        return;
    const char* modeKey = mode == BATCH_MODE_OBJECTS  ? "@NofBatchRunsModeObjectsOfVIP"
                          : mode == BATCH_MODE_MOVIES ? "@NofBatchRunsModeAllVIPs"
                                                      : "@NofBatchRunsModeMultifile";
    const char section[] = "EXPORT_TYPES_BATCH";
    s.countUsageBy(section, (stem + "@NofBatchRuns").c_str(), 0x10, 1);
    s.countUsageBy(section, (stem + "@NofFilesProcessed").c_str(), 0x10, count);
    // modeKey falls back to the multifile text for unknown modes, so this range check keeps them
    // from being counted under it.
    if (mode >= BATCH_MODE_OBJECTS && mode <= BATCH_MODE_MULTIFILE)
        s.countUsageBy(section, (stem + modeKey).c_str(), 0x10, 1);
}

// Cancelling returns S_FALSE, which SUCCEEDED accepts; callers that need to know must compare with
// S_OK.
HRESULT RunBatchExportOfType(ProjektInfo* arrangement, int32_t type, int32_t* exported) {
    if (exported)
        *exported = 0;
    const int mode = CheckBatchExportMode();
    if (mode == BATCH_MODE_CANCEL)
        return S_FALSE;
    return RunBatchExportInMode(arrangement, type, mode, exported);
}

// Configures once, then exports item by item and stops at the first result other than S_OK. The
// option bit, the range markers and the export range are changed for the batch and put back after
// the loops.
HRESULT RunBatchExportInMode(ProjektInfo* arrangement, int32_t type, int mode, int32_t* exported) {
    if (exported)
        *exported = 0;
    if (!IsOpenArrangement(arrangement))
        return E_POINTER;
    // Returns before any setting is touched, also for BATCH_MODE_MULTIFILE, which is known to the
    // counters only.
    if (mode != BATCH_MODE_OBJECTS && mode != BATCH_MODE_MOVIES)
        return S_FALSE;
    const ExportServices& services = GetExportServices();
    uint32_t* flags2 = services.optionWord2 ? services.optionWord2() : nullptr;
    const uint32_t oldFlags2 = flags2 ? *flags2 : 0;
    if (flags2)
        *flags2 &= ~0x1000u;
    // Must be read before the object loop, which moves the markers for each exported object.
    const int32_t oldStart = GetRangeStartPos(arrangement), oldEnd = GetRangeEndPos(arrangement);
    const uint32_t oldRange = ReadExportRange();
    if (mode == BATCH_MODE_OBJECTS)
        WriteExportRange(1);

    // templ is the prepared input of the configurator and batch its result, from which the items
    // are copied.
    ExportJobParams templ;
    InitExportJobParams(&templ);
    templ.ejp_pProject = arrangement;
    ExportJobParams batch;
    InitExportJobParams(&batch);
    HRESULT hr = PrepareExportJobForType(&templ, type);
    if (SUCCEEDED(hr)) {
        // The configurator takes only jobs that ask for configuration: the types whose preparation
        // does not ask (WAV, MP3, MPEG) ask here.
        templ.ejp_ModeFlags |= EJM_REMEMBER_SETTINGS | EJM_EASY_PREPARE;
        if (ReadOverwrite())
            templ.ejp_OutputFlags |= EJO_OVERWRITE;
        templ.ejp_DialogRestrictions |= 0x4u | (mode == BATCH_MODE_OBJECTS ? 0x8u : 0u);
        templ.ejp_RangeMode = EJR_MARKERS;
        // Clears a mask that preparation may have set, for the configuration. If it is still zero
        // when an item runs, the types with a default mask get it again in Prepare.
        templ.ejp_TransferModes = 0;
        CExportConfigZeza configurator;
        configurator.SetTitlePrefix(
            LoadResStringDefault(mode == BATCH_MODE_OBJECTS ? IDS_BATCH_OBJECTS : IDS_BATCH_ALL_MOVIES, ""));
        hr = configurator.Configure(&templ, &batch);
        // These exporters serve the configuration only; prepared jobs make their own in
        // RunProjectExport. The pointers are cleared because every item starts as a copy of batch.
        if (templ.ejp_pExporter)
            templ.ejp_pExporter->Release();
        if (batch.ejp_pExporter)
            batch.ejp_pExporter->Release();
        templ.ejp_pExporter = batch.ejp_pExporter = nullptr;
    }
    int32_t count = 0;
    // If configuring fails or is cancelled, its code becomes the result of the batch.
    HRESULT last = hr;
    uint32_t endAction = 0;
    if (SUCCEEDED(hr)) {
        batch.ejp_ModeFlags |= EJM_PREPARED;
        endAction = batch.ejp_EndAction;
        // Taken out of the job so that the items do not carry it; it is carried out once, after
        // the last one.
        batch.ejp_EndAction = 0;
        // ProposeTargetFile builds the items' names from these two. For "/out/clip.mp3" the folder
        // becomes "/out/" and the name part "clip.mp3". Both stay set after the batch.
        if (SetExportBaseName(batch.ejp_szTargetFile))
            SetExportFolder(FolderOf(batch.ejp_szTargetFile).c_str());
        if (mode == BATCH_MODE_OBJECTS) {
            SampleInfo* first = modelwalk::FirstTrack(arrangement);
            for (PlayListEntry* o = modelwalk::FirstObject(first); o; o = modelwalk::NextObject(o)) {
                if (modelwalk::IsTransition(o))
                    continue;
                // The markers enclose the object, and with EJR_MARKERS the job exports just this
                // stretch.
                SetRangeMarkers(arrangement, o->ple_StartZeit, o->ple_EndZeit);
                // A fresh copy for each item, because a successful export writes its target and
                // changed flags back into the job.
                ExportJobParams job = batch;
                job.ejp_RangeMode = EJR_MARKERS;
                WriteExportRange(1);
                last = ExportCommand(arrangement, type, &job);
                // S_FALSE stops the batch as well; items finished before keep their count.
                if (last != S_OK)
                    break;
                ++count;
            }
        } else {
            for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a)) {
                if (!IsVisibleArrangement(a))
                    continue;
                ExportJobParams job = batch;
                last = ExportCommand(a, type, &job);
                if (last != S_OK)
                    break;
                ++count;
            }
        }
    }
    // Restores this one bit and keeps changes made to the others meanwhile: an old 0x1003 and a
    // present 0x0007 give 0x1007.
    if (flags2)
        *flags2 = (*flags2 & ~0x1000u) | (oldFlags2 & 0x1000u);
    // Only a range with a start of at least 0 and an end beyond it is written back.
    if (oldStart >= 0 && oldEnd > oldStart)
        SetRangeMarkers(arrangement, oldStart, oldEnd);
    WriteExportRange(oldRange);
    CountBatchRun(batch.ejp_szTargetFile, count, mode);
    // Decided by the last result alone, and acted on only after the settings are restored and the
    // run is counted.
    const bool shutDown = endAction == EJE_SHUTDOWN_ALWAYS ||
                          (endAction == EJE_SHUTDOWN_ON_SUCCESS && SUCCEEDED(last)) ||
                          (endAction == EJE_SHUTDOWN_ON_FAILURE && FAILED(last));
    if (shutDown)
        ShutDownAfterExport();
    if (exported)
        *exported = count;
    return last;
}

// A path of 259 characters fits with its terminator and one of 260 is refused. A refusal keeps the
// previous name instead of storing a shortened one.
bool SetExportBaseName(const char* path) {
    if (!path || std::strlen(path) > sizeof g_exportBaseName - 1)
        return false;
    CopyText(g_exportBaseName, sizeof g_exportBaseName, path);
    return true;
}

bool SetExportBaseNameFromParts(const char* folder, const char* name) {
    if (!folder || !name)
        return false;
    std::string joined = folder;
    // Adds a separator only where one is missing and a name follows: "/out" and "clip" give
    // "/out/clip", as do "/out/" and "clip".
    if (!joined.empty() && joined.back() != '/' && *name)
        joined += '/';
    joined += name;
    if (joined.size() >= MAX_PATH)
        return false;
    return SetExportBaseName(joined.c_str());
}

const char* GetExportBaseName() {
    return g_exportBaseName;
}

// An empty folder is accepted and makes the next GetExportFolder read the configuration again.
bool SetExportFolder(const char* folder) {
    if (!folder || std::strlen(folder) >= sizeof g_exportFolder)
        return false;
    CopyText(g_exportFolder, sizeof g_exportFolder, folder);
    return true;
}

const char* GetExportFolder() {
    // A folder once found is kept and the configuration is not asked again. If the lookup fails,
    // the result is empty and the next call tries anew.
    if (!g_exportFolder[0]) {
        // Until a batch sets it: the configured export folder.
        char configured[MAX_PATH] = {};
        if (SUCCEEDED(
                GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, configured, sizeof configured, 0)))
            CopyText(g_exportFolder, sizeof g_exportFolder, configured);
    }
    return g_exportFolder;
}
