// The export engine's preparation: the exporter connected and its settings, the sound format, the
// range, the media and gap checks, the target kept, the aspect, chapters, splitting, resampling,
// the readers' colour format, the frame buffers; and what follows a run: the usage count, the
// exported file registered, everything released, the files of a failed run removed.
#include "Formate/ExportEngine.h"
#include "Formate/ExportEngineInternal.h"

#include "Formate/ExportConfigZeza.h"
#include "Formate/ExportFiles.h"
#include "Formate/ExportPerformanceLog.h"
#include "Formate/ExportServices.h"
#include "Formate/ExportSettingsStore.h"
#include "Formate/ExportUserInterface.h"
#include "Formate/PlayOutEngine.h"
#include "Formate/SmartCopier.h"
#include "Formate/StoredMpegSound.h"
#include "Formate/WAVExport.h"
#include "audio/Mixdown.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/samples/StatusProgress.h"
#include <commdlg.h>
#include <win32/process.h>
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "dialogs/FlexReq.h"
#include "frames/MediaSubtypes.h"
#include "imaging/PictureBands.h"
#include "model/ProjektConstruction.h"
#include "model/CursorStepping.h"
#include "model/EffectPointsServices.h"
#include "model/EffectRenderTests.h"
#include "model/GapDetector.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/ModelWalk.h"
#include "model/VipTime.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"
#include "video/PicturePreprocess.h"
#include "video/SampleReaders.h"
#include "video/Video3.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

using namespace exportengine;

namespace {

// The free space the disk keeps beside an export that needs more (20 MiB).
constexpr int64_t kDiskReserve = 0x1400000;
// The sizes inside a RIFF file are 32-bit fields; 2,000,000,000 also stays below 2^31
// (2,147,483,648), so a program that reads them as signed still sees a positive size.
// PrepareFileSplitting applies it to sound files.
constexpr uint64_t kWavLimit = 2000000000;
// The 3D manager's window hears these when an export starts and when it ends.
constexpr UINT kThreeDExportStarts = 1028;
constexpr UINT kThreeDExportEnds = 1027;
// Stream format masks of the readers told which colour format to deliver during an export.
constexpr uint32_t kReadersInYuy2 = 8;
constexpr uint32_t kReadersInRgb = 74757;
// 74765 is 74757 + 8, the two masks above joined: EndExportRun returns both groups to RGB24 with a
// single call. A bit added to either mask must be added here too, or those readers keep the
// export's format afterwards.
constexpr uint32_t kReadersBackToRgb = 74765;

// Accepts a null pointer and leaves a null pointer behind, so ReleaseAll can run after a
// preparation that stopped halfway, or run twice, without giving up the same reference again.
template <typename T> void ReleaseAndClear(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

// Takes the references that the rest of the run works with. An exception can leave it halfway with
// some of them held; ReleaseAll copes with that because it tests each pointer before releasing it.
void CExportEngine::ConnectExporter() {
    const uint32_t mode = m_job.ejp_ModeFlags;
    // A job marked as prepared must bring the exporter that was set up. It cannot also ask for
    // remembered settings or the easy preparation, as both would deal with settings that are
    // already fixed.
    if ((mode & EJM_PREPARED) &&
        (!m_job.ejp_pExporter || (mode & (EJM_REMEMBER_SETTINGS | EJM_EASY_PREPARE))))
        Throw(E_INVALIDARG);
    m_arrangement = m_job.ejp_pProject;
    if (!m_arrangement)
        Throw(E_INVALIDARG);
    const ExportServices& services = GetExportServices();
    // The service, when installed, replaces the model's own test of the arrangement; the two are
    // not combined.
    if (services.requireArrangement ? !services.requireArrangement(m_arrangement)
                                    : !modelwalk::IsArrangement(m_arrangement))
        Throw(E_INVALIDARG);
    if (m_job.ejp_pExporter) {
        // The caller keeps its own reference to an exporter it passes in, so the engine adds one.
        // An exporter from the factory below needs no AddRef here: the reference it is created
        // with becomes the engine's.
        m_exporter = m_job.ejp_pExporter;
        m_exporter->AddRef();
    } else {
        if (!m_job.ejp_pfnCreateExporter)
            Throw(E_INVALIDARG);
        m_exporter = m_job.ejp_pfnCreateExporter();
        if (!m_exporter)
            Throw(E_POINTER);
    }
    // This second reference belongs to the arrangement's pi_Exporter and not to m_exporter.
    // ReleaseAll gives the two back separately, so dropping either AddRef would release the
    // exporter once too often.
    m_exporter->AddRef();
    m_arrangement->pi_Exporter = m_exporter;
    // The job's own interface wins over the program's global one. The global one is wrapped, and
    // m_globalProgress records that choice until ReleaseAll resets it. With neither present
    // m_callback is not set here, and the export goes on without it.
    if (m_job.ejp_pUserInterface) {
        m_callback = m_job.ejp_pUserInterface;
        m_callback->AddRef();
    } else if (services.globalUserInterface) {
        IWOXUserInterfaceCallback* global = services.globalUserInterface();
        if (!global)
            Throw(E_POINTER);
        m_callback = new CExportUserInterface(global);
        m_globalProgress = true;
    }
    if (mode & EJM_PREPARED)
        m_job.ejp_ExporterFlags |= EJX_PREPARED;
    // These interfaces are optional: an exporter without one leaves the pointer null, and the
    // later steps test for that. Each one found is a held reference that ReleaseAll returns.
    m_compressed = Query<IWOXCompressedVideoExport>(m_exporter, IID_IWOXCompressedVideoExport);
    m_splitter = Query<IWOXExportFileSplitter>(m_exporter, IID_IWOXExportFileSplitter);
    m_status = Query<IWOXStatus>(m_exporter, IID_IWOXStatus);
    m_still = Query<IWOXStillExport>(m_exporter, IID_IWOXStillExport);
    m_settings = Query<IWOXExportSettings>(m_exporter, IID_IWOXExportSettings);
    m_frameProvider = Query<IWOXFrameBufferProvider>(m_exporter, IID_IWOXFrameBufferProvider);
    m_parameter = Query<IWOXParameter>(m_exporter, IID_IWOXParameter);
    // Must follow the line that sets EJX_PREPARED for a prepared job: an exporter without
    // IWOXStatus loses that flag again here, together with the wish to remember settings. With
    // IWOXStatus, remembering settings sets the flag even when the job was not marked as prepared.
    if (!m_status) {
        m_job.ejp_ModeFlags &= ~EJM_REMEMBER_SETTINGS;
        m_job.ejp_ExporterFlags &= ~EJX_PREPARED;
    } else if (m_job.ejp_ModeFlags & EJM_REMEMBER_SETTINGS) {
        m_job.ejp_ExporterFlags |= EJX_PREPARED;
    }
    if (!m_settings)
        m_job.ejp_ModeFlags &= ~EJM_EASY_PREPARE;
}

// Runs the whole preparation after ConnectExporter and before StartExportRun. Steps report failure
// by exception, and what they have done by then is recorded in members such as m_movedAside,
// m_createdFiles and m_colorsAnnounced, from which the cleanup methods work.
void CExportEngine::PrepareExport() {
    // A job may switch off sound or picture, not both. PrepareAudioFormat repeats this test,
    // because the exporter's capabilities can add the missing one of the two flags later.
    if ((m_job.ejp_ModeFlags & (EJM_NO_AUDIO | EJM_NO_VIDEO)) == (EJM_NO_AUDIO | EJM_NO_VIDEO))
        Throw(E_INVALIDARG);
    // The written files go on to a mail or to iTunes; play-out and devices are not part of the
    // program yet: a job that asks for them is refused before anything is written.
    const uint32_t transfer = m_job.ejp_TransferKind;
    if (transfer != 0 && transfer != TRANSFER_MAIL && transfer != TRANSFER_ITUNES)
        Throw(E_NOTIMPL, "the transfer of exported files is not available");
    if (!(m_job.ejp_OutputFlags & EJO_NO_FILE)) {
        m_target = m_job.ejp_szTargetFile;
        // Numbering touches only a name the job brought along. A name picked in the save dialog of
        // PrepareSettingsOldWay comes later and is not numbered, since the user has already been
        // asked about overwriting there.
        if ((m_job.ejp_OutputFlags & EJO_NUMBERED_NAME) && !m_target.empty() &&
            FileExists(m_target.c_str())) {
            char numbered[MAX_PATH];
            std::snprintf(numbered, sizeof numbered, "%s", m_target.c_str());
            Check(MakeNumberedFileName(numbered));
            m_target = numbered;
        }
        if (!(m_job.ejp_ModeFlags & EJM_PREPARED))
            PrepareSettingsOldWay();
        if (m_target.empty())
            Throw(E_FAIL, "no target file");
        // Keeps everything up to and including the last slash or backslash: "C:/out/film.mpg"
        // gives "C:/out/". A bare "film.mpg" gives an empty folder, and the folder check is
        // skipped.
        std::string folder = m_target.substr(
            0, m_target.find_last_of("/\\") == std::string::npos ? 0 : m_target.find_last_of("/\\") + 1);
        if (!folder.empty() && !IsFolder(folder.c_str())) {
            if (!CreateMissingFolders(m_target.c_str())) {
                char text[MAX_PATH + 32];
                std::snprintf(text, sizeof text, "Path ('%s') not exists!", folder.c_str());
                Throw(E_FAIL, text);
            }
            GlobalLogPrintf(1, "%spath ('%s') had not been exist -> created", kEngine, folder.c_str());
        }
    }
    // The order matters. The stream info read here supplies the frame rate and the sound and
    // picture flags that ComputeRange and the checks use; the media check needs the range; and the
    // old target is moved only after the media check, so a missing media file ends the job with
    // that target still in place. Splitting and resampling come later because they read the format
    // found here.
    PrepareAudioFormat();
    ComputeRange();
    CheckMediaFiles();
    KeepOldTarget();
    AdaptAspectRatio();
    AnnounceColorFormat();
    CheckGaps();
    PrepareVideoEffects();
    AnalyzeArrangement();
    PrepareFileSplitting();
    PrepareResampling();
    SetChapters();
    // EndExportRun closes this log with EndBouncePerformanceLog, so it must also be called when
    // the run ends early.
    StartBouncePerformanceLog(m_arrangement);
}

// Lets the exporter prepare its settings and, when the job names no target, asks the user for one.
// It returns with m_target filled or leaves by exception.
void CExportEngine::PrepareSettingsOldWay() {
    const HRESULT hr = m_exporter->PrepareSettings(m_arrangement, EXPORT_PREPARE_NORMAL,
                                                   m_job.ejp_PrepareMode, m_job.ejp_ExporterFlags, nullptr);
    Check(hr);
    // S_FALSE is a success code, so a test for failure alone would take a cancelled settings
    // dialog for a confirmed one. OLE_E_NOCACHE is the code this engine throws for a cancel by the
    // user, here, in the save dialog and in CheckGaps.
    if (hr == S_FALSE)
        Throw(OLE_E_NOCACHE, "CExportEngine::PrepareSettingsOldWay: user cancel");
    if (!m_target.empty())
        return;
    // Without a target the user names one: the arrangement's name with the exporter's extension.
    std::string ext = m_job.ejp_szExtension;
    // The job's extension comes first and the exporter is asked only when there is none. If it
    // cannot answer, the name is proposed without a dot and an extension. The length is bounded by
    // the field because the text may fill it without a terminating zero.
    if (ext.empty()) {
        ExporterStreamInfo info{};
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = VSI_MASK_EXTENSION;
        if (SUCCEEDED(m_exporter->GetExportInfo(&info, nullptr)))
            ext.assign(info.vsi_Extension, strnlen(info.vsi_Extension, sizeof info.vsi_Extension));
    }
    std::string name = m_arrangement->pi_FileName;
    // Cuts at the last dot only, so a project named "trip.part1.abc" proposes "trip.part1" plus
    // the exporter's extension.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    char file[MAX_PATH] = {};
    std::snprintf(file, sizeof file, "%s%s%s%s", m_arrangement->pi_DirName, name.c_str(),
                  ext.empty() ? "" : ".", ext.c_str());
    // Repeats until the user has a usable name or cancels. The buffer keeps the last choice, so
    // after a refused overwrite or a failed move the dialog opens with that name again.
    for (;;) {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrTitle = "Exporter le film...";
        ofn.lpstrDefExt = ext.c_str();
        ofn.Flags = OFN_PATHMUSTEXIST;
        if (!GetSaveFileNameA(&ofn))
            Throw(OLE_E_NOCACHE, "CExportEngine::PrepareSettingsOldWay: user cancel");
        // A free name needs no question. The dialog is opened without its own overwrite prompt, so
        // this test and the question below are what stands before an existing file.
        if (!FileExists(file))
            break;
        char question[MAX_PATH + 96];
        std::snprintf(question, sizeof question,
                      "Le fichier \n'%s' \nexiste déjà ! Souhaitez-vous l'écraser ?", file);
        if (MessageBoxA(nullptr, question, "Écraser", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            continue;
        // The old file is moved aside, not deleted: it comes back when the export fails.
        const std::string aside = std::string(file) + ".export-old";
        DeleteFileIfGiven(aside.c_str());
        if (!MoveFileA(file, aside.c_str())) {
            MessageBoxA(
                nullptr,
                "Suppression du fichier impossible. Assurez-vous qu'il n'est plus en cours de traitement ou "
                "attribuez un autre nom de fichier.",
                "Écraser", MB_OK);
            continue;
        }
        // Both names are kept: the place of the old file and the name it must return to.
        // KeepOldTarget sees m_movedAside filled and does not move a second time, and NoteNewFile
        // treats m_movedAsideFrom as a new file.
        m_movedAside = aside;
        m_movedAsideFrom = file;
        break;
    }
    m_target = file;
    if (m_target.empty())
        Throw(E_FAIL);
}

// Reads the exporter's stream info into m_vsi and settles from it what the job can do: sound or
// not, picture or not, size, aspect, frame rate and field order. Later steps rely on the ranges
// checked here, for example when they divide by the frame rate.
void CExportEngine::PrepareAudioFormat() {
    const bool prepared = (m_job.ejp_ModeFlags & EJM_PREPARED) != 0;
    std::memset(&m_vsi, 0, sizeof m_vsi);
    m_vsi.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    m_vsi.vsi_ValidMask = VSI_MASK_ALL;
    HRESULT hr = m_exporter->GetExportInfo(&m_vsi, nullptr);
    // For a prepared exporter a failure here is final, because its settings may not be changed. An
    // exporter that is not prepared gets a second chance with the format proposed below.
    if (prepared)
        Check(hr);
    // Proposes 16-bit stereo PCM at the arrangement's rate. A block is 2 channels of 2 bytes, so 4
    // bytes, and 48000 samples per second make 192000 bytes per second. The answer of
    // SetAudioFormat is not looked at: the second GetExportInfo shows what the exporter took, and
    // without sound even then the job goes on as picture only.
    if (!prepared && (FAILED(hr) || !ExporterHasAudio(m_vsi))) {
        WAVEFORMATEX wf{};
        wf.wFormatTag = WAVE_FORMAT_PCM;
        wf.nChannels = 2;
        wf.nSamplesPerSec = static_cast<DWORD>(m_arrangement->pi_Periods);
        wf.nBlockAlign = 4;
        wf.nAvgBytesPerSec = 4 * wf.nSamplesPerSec;
        wf.wBitsPerSample = 16;
        m_exporter->SetAudioFormat(&wf, 0);
        std::memset(&m_vsi, 0, sizeof m_vsi);
        m_vsi.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        m_vsi.vsi_ValidMask = VSI_MASK_ALL;
        Check(m_exporter->GetExportInfo(&m_vsi, nullptr));
    }
    const uint32_t mask = m_vsi.vsi_ValidMask;
    if (!(mask & VSI_MASK_FLAGS))
        Throw(E_FAIL, "no capability flags");
    m_width = m_vsi.vsi_Source.right - m_vsi.vsi_Source.left;
    m_height = m_vsi.vsi_Source.bottom - m_vsi.vsi_Source.top;
    // Sound is dropped when the exporter reports none or declares that it takes none. This has to
    // precede the channel checks, which would otherwise refuse a picture-only export for its
    // channel count.
    if (!ExporterHasAudio(m_vsi) || (m_vsi.vsi_Flags & VSI_CAP_NO_AUDIO))
        m_job.ejp_ModeFlags |= EJM_NO_AUDIO;
    if (!(m_job.ejp_ModeFlags & EJM_NO_AUDIO)) {
        const HRESULT ac3 = CheckAudioAc3(m_exporter, m_job.ejp_ExporterFlags, 1, 0);
        if (FAILED(ac3))
            Throw(ac3, "CExportEngine::CheckAudioAc3 failed!");
        // The arrangement's mixdown is 16-bit stereo: an exporter gets it as it is, or made mono.
        // An exporter set up for 5.1 is told apart, so that the user learns why.
        if (m_vsi.vsi_nChannels == 6)
            Throw(OLE_E_STATIC,
                  "Check surround compatibility - VIP <-> Exporter: CheckAudioMode failed - Export is "
                  "configured for surround! (VID_E_EXP_VIP_NO_51 == Result)!");
        if (m_vsi.vsi_nChannels != 1 && m_vsi.vsi_nChannels != 2)
            Throw(E_FAIL, "Check surround compatibility - VIP <-> Exporter: CheckAudioMode failed "
                          "(VID_E_EXP_VIP_NO_51 != Result)!");
    }
    const uint32_t caps = m_vsi.vsi_Flags;
    if (caps & VSI_CAP_AUDIO_ONLY)
        m_job.ejp_ModeFlags |= EJM_NO_VIDEO;
    const bool audioOnly = (caps & VSI_CAP_AUDIO_ONLY) || (m_job.ejp_ModeFlags & EJM_NO_VIDEO);
    if (mask & VSI_MASK_ASPECT) {
        // The comparison is written as a negated range so that a NaN is refused as well: every
        // comparison with a NaN is false, which makes the negation true. The frame rate test below
        // works the same way.
        if (!(m_vsi.vsi_AspectRatio >= 0.1 && m_vsi.vsi_AspectRatio <= 10.0))
            Throw(E_FAIL, "aspect ratio out of range");
    } else if (audioOnly) {
        m_vsi.vsi_AspectRatio = 1.0;
    } else {
        Throw(E_FAIL, "no aspect ratio");
    }
    if (mask & VSI_MASK_FRAME_RATE) {
        if (!(m_vsi.vsi_FrameRate >= 0.00001 && m_vsi.vsi_FrameRate <= 100.0))
            Throw(E_FAIL, "frame rate out of range");
    } else if (audioOnly) {
        // A sound file has no frame rate, yet later steps still use one: the resampler gets it at
        // Init and a single-frame range divides by it. 25 keeps that arithmetic defined.
        m_vsi.vsi_FrameRate = 25.0;
    } else {
        Throw(E_FAIL, "no frame rate");
    }
    if (mask & VSI_MASK_FIELD_ORDER) {
        if (m_vsi.vsi_FieldOrder > 2)
            Throw(E_FAIL, "invalid field order");
    } else {
        // Sets the mask bit along with the default, so that code reading m_vsi later finds the
        // field order marked as valid.
        m_vsi.vsi_FieldOrder = 0;
        m_vsi.vsi_ValidMask |= VSI_MASK_FIELD_ORDER;
    }
    uint32_t& m = m_job.ejp_ModeFlags;
    auto mapFlag = [&](uint32_t cap, uint32_t flag) {
        if (caps & cap)
            m |= flag;
    };
    // These capabilities can only add flags; one that the job has set itself stays even when the
    // exporter does not report the capability.
    mapFlag(VSI_CAP_MODULE_40000, EJM_MODULE_40000);
    mapFlag(VSI_CAP_DV_SMART_COPY, EJM_DV_SMART_COPY);
    mapFlag(VSI_CAP_DV_WHOLE_SEGMENTS, EJM_DV_WHOLE_SEGMENTS);
    mapFlag(VSI_CAP_MODULE_1000, EJM_MODULE_1000);
    // Unlike the flags above, this one follows the exporter in both directions: a job that asks
    // for a single frame loses the flag when the exporter does not work that way. ComputeRange
    // depends on the result.
    if (caps & VSI_CAP_SINGLE_FRAME)
        m |= EJM_SINGLE_FRAME;
    else
        m &= ~EJM_SINGLE_FRAME;
    m_exporterDrawsProgress = (caps & VSI_CAP_OWN_PROGRESS) != 0;
    if ((m & (EJM_NO_AUDIO | EJM_NO_VIDEO)) == (EJM_NO_AUDIO | EJM_NO_VIDEO))
        Throw(E_FAIL, "neither audio nor video");
    // Comes after the mapping above, which may just have set EJM_MODULE_1000. In the opposite
    // order a sound-only job would keep it and AnalyzeArrangement would plan with
    // SEGF_STILL_PLANNING.
    if (m & EJM_NO_VIDEO)
        m &= ~(0x200000u | EJM_MODULE_1000);
    if (!(m & EJM_NO_VIDEO) && (m_width < 1 || m_height < 1))
        Throw(E_FAIL, "empty frame rectangle");
}

// Sets m_rangeStart and m_rangeLength in samples of the arrangement. They hold afterwards that the
// start is not negative, the length is at least 1 and the end fits into 32 bits; CheckGaps casts
// both ends to int32_t on the strength of that.
void CExportEngine::ComputeRange() {
    int64_t start = 0, length = 0;
    const uint32_t mode = m_job.ejp_ModeFlags;
    if (mode & EJM_SINGLE_FRAME) {
        start = m_arrangement->RangeInfo.ri_Left;
        // One frame from the left marker. With 48000 samples per second and 25 frames per second a
        // frame is 1920 samples, and the length becomes 1919; fractions are cut off.
        length = static_cast<int64_t>(double(m_arrangement->pi_Periods) / m_vsi.vsi_FrameRate - 1.0);
    } else if (m_job.ejp_RangeMode == EJR_MARKERS) {
        // Prepared, easy and quiet jobs take the markers as they stand, without the question
        // whether to export the part or the whole movie.
        GetRangeOrWholeArrangement(m_arrangement, &start, &length,
                                   (mode & (EJM_PREPARED | EJM_EASY_PREPARE | EJM_QUIET)) != 0, true);
        // Markers that enclose nothing, such as left 5000 and right 5000, do not end the export:
        // the whole movie is taken instead. An explicit range gets no such replacement and is
        // refused below.
        if (length <= 0) {
            GlobalLogPrintf(5, "No valid export range available! Export length is adapted!");
            start = 0;
            length = m_arrangement->pi_Size;
        }
    } else if (m_job.ejp_RangeMode == EJR_EXPLICIT) {
        // All 64 bits count: a range beyond the 32-bit positions is refused, never cut.
        start = m_job.ejp_RangeStart;
        length = m_job.ejp_RangeLength;
    } else {
        start = 0;
        length = m_arrangement->pi_Size;
    }
    // The end is tested by subtraction, after the length is known to lie between 1 and INT32_MAX,
    // so no sum of two large 64-bit values can overflow. An empty arrangement arrives here with
    // length 0 and is refused too.
    if (start < 0 || length <= 0 || length > INT32_MAX || start > INT32_MAX - length)
        Throw(E_FAIL, "No valid bouncing range!");
    m_rangeStart = start;
    m_rangeLength = length;
}

void GetRangeOrWholeArrangement(const ProjektInfo* arrangement, int64_t* start, int64_t* length, bool quiet,
                                bool useMarkers) {
    // Without markers the answer is the whole arrangement, from 0 to pi_Size. With markers it is
    // their distance, which may be zero or negative when they are not set sensibly; the caller has
    // to check the length.
    const int64_t end = arrangement->pi_Size;
    *start = 0;
    *length = end;
    if (!useMarkers)
        return;
    const int64_t left = arrangement->RangeInfo.ri_Left, right = arrangement->RangeInfo.ri_Right;
    *start = left;
    *length = right - left;
    // The question is asked only when there is a real choice. It is left out for an empty marker
    // range and for markers that already cover the movie from 0 to its end.
    if (quiet || right <= left || (left <= 0 && right >= end))
        return;
    // The markers hold only part of the movie: the user chooses that part or the whole movie.
    CFlexReq req(nullptr, 2);
    req.SetText("Les marqueurs de début et de fin contiennent uniquement une plage du film. Souhaitez-vous "
                "exporter cette plage uniquement ou le film entier ?");
    req.SetButtonText(0, "Partie");
    req.SetButtonText(1, "Tout");
    // Only the second button, "Tout", widens the range. Any other result of the dialog, a closed
    // one included, leaves the part between the markers.
    if (req.DoModal() == 1) {
        *start = 0;
        *length = end;
    }
}

// Walks the objects of all tracks and refuses a range with a missing media file, with nothing in
// it, or with only sound when a picture is exported. m_reason takes the text for the user, while
// the exception carries the technical one.
void CExportEngine::CheckMediaFiles() {
    const int64_t from = m_rangeStart, to = m_rangeStart + m_rangeLength;
    bool anything = false, picture = false;
    for (SampleInfo* track = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); track;
         track = CountedListNext(track))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            // The range includes its start and excludes its end. For 1000 to 2000, an object from
            // 500 to 1000 is left out, as is one that starts at 2000; one from 1999 to 3000
            // counts, and its file must exist.
            if (o->ple_EndZeit <= from || o->ple_StartZeit >= to)
                continue;
            anything = true;
            // Anything but a plain sound (or MIDI) object may show a picture.
            picture = picture || !modelwalk::IsKind(o, SI_AUDIO_MASK | SI_MIDI) ||
                      modelwalk::IsKind(o, SI_VIDEO | SI_PICTURE | SI_TITLE | SI_EFFECTLIB) ||
                      modelwalk::IsTransition(o);
            // An object without a file name has no file to miss and passes. The picture test
            // stands before this line, so such an object can still count as a picture.
            if (!o->ple_SourceFileName[0] || FileExists(o->ple_SourceFileName))
                continue;
            m_reason = "Le fichier « " + std::string(o->ple_SourceFileName) +
                       " » du film est introuvable : il a été déplacé ou supprimé.";
            Throw(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "a media file of the movie is missing");
        }
    if (!anything) {
        m_reason = "Le film « " + std::string(m_arrangement->pi_FileName) +
                   " » ne contient rien à exporter dans la plage choisie.";
        Throw(E_FAIL, "nothing in the range");
    }
    // A video file of a movie that holds only sound would be black from its start to its end.
    if (!picture && !(m_job.ejp_ModeFlags & EJM_NO_VIDEO)) {
        m_reason = "Le film « " + std::string(m_arrangement->pi_FileName) +
                   " » ne contient aucune image dans la plage choisie : exportez-le comme fichier son, "
                   "ou ajoutez-y une vidéo, une photo ou un titre.";
        Throw(E_FAIL, "no picture in the range");
    }
}

namespace {

// Two names of one file (links and relative names included).
bool SameFile(const char* a, const char* b) {
    std::error_code error;
    // When the comparison itself fails, for example because one of the files does not exist, the
    // two names count as different files.
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

// Moves an existing target out of the way so that the writer starts with a free name. It does
// nothing for a job without a file, and only notes the name when nothing lies there or when the
// save dialog has already moved the old file.
void CExportEngine::KeepOldTarget() {
    if ((m_job.ejp_OutputFlags & EJO_NO_FILE) || m_target.empty())
        return;
    // From here the target's name is the run's: whatever a step makes under it before the writer
    // opens it goes after a failure too.
    if (!m_movedAside.empty() || !FileExists(m_target.c_str())) {
        NoteNewFile(m_target);
        return;
    }
    // A media file of the movie is read while the export runs: it cannot be written over.
    for (SampleInfo* track = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); track;
         track = CountedListNext(track))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o))
            if (o->ple_SourceFileName[0] && SameFile(o->ple_SourceFileName, m_target.c_str())) {
                m_reason = "Ce fichier est utilisé par le film : choisissez un autre nom.";
                Throw(E_ACCESSDENIED, "the target is a media file of the movie");
            }
    const std::string aside = m_target + ".export-old";
    DeleteFileIfGiven(aside.c_str());
    // The new name lies in the same folder, so this is a rename and not a copy, quick even for a
    // large film. If another program holds the file the rename fails, and the export stops with
    // the old target unchanged.
    if (!MoveFileA(m_target.c_str(), aside.c_str()))
        Throw(E_ACCESSDENIED, "the existing target could not be kept aside");
    m_movedAside = aside;
    m_movedAsideFrom = m_target;
    NoteNewFile(m_target);
}

// Estimates the bytes the rest of the range will take, capped at kDiskReserve. With 960,000 bytes
// written for 48,000 samples it is 20 bytes a sample; 96,000 samples left give 1,920,001. The
// added 1 keeps the result above zero even when nothing is left.
int64_t CExportEngine::BytesStillNeeded() const {
    const double rate = double(m_arrangement->pi_Periods);
    if (rate <= 0 || m_rangeLength <= 0)
        return kDiskReserve;
    const int64_t done = m_position > m_rangeStart ? m_position - m_rangeStart : 0;
    const int64_t left = std::max<int64_t>(0, m_rangeLength - done);
    // What was written so far for each sample of the movie; before the first bytes, a picture
    // as the renderer hands it over and the sound of its time.
    double perSample = done > 0 && m_bytesWritten > 0 ? double(m_bytesWritten) / double(done) : 0.0;
    if (perSample <= 0) {
        if (!(m_job.ejp_ModeFlags & EJM_NO_AUDIO))
            perSample +=
                double(BytesPerSampleFrame()) * std::max<double>(m_vsi.vsi_nSamplesPerSec, rate) / rate;
        // Counts three bytes per pixel, uncompressed. 1920 by 1080 at 25 frames and 48000 samples
        // per second gives 3240 bytes for each sample, so before the first bytes are written even
        // one second of such a picture already reaches the cap.
        if (!(m_job.ejp_ModeFlags & EJM_NO_VIDEO) && m_vsi.vsi_FrameRate > 0)
            perSample += double(m_width) * m_height * 3 * m_vsi.vsi_FrameRate / rate;
    }
    return std::min<int64_t>(kDiskReserve, static_cast<int64_t>(perSample * double(left)) + 1);
}

// Gives the exporter the movie's aspect when its settings say that it follows automatically.
// Failures are logged and the export goes on with the aspect found by PrepareAudioFormat.
void CExportEngine::AdaptAspectRatio() {
    if ((m_job.ejp_ModeFlags & EJM_KEEP_ASPECT) || !m_settings)
        return;
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    if (FAILED(m_settings->DoWithSettings(&v, ESV_CHECK | ESV_CAPABILITIES))) {
        GlobalLogPrintf(1, "%s %s (aspect ratio)", kEngine, "DoWithSettings(check capabilities) failed");
        return;
    }
    if (v.esv_AutoAspect & ESV_AUTO_ASPECT_ON) {
        v.esv_AspectRatio = m_arrangement->pi_AspectRatio;
        if (FAILED(m_settings->DoWithSettings(&v, ESV_SET | ESV_ASPECT))) {
            GlobalLogPrintf(1, "%s %s (aspect ratio)", kEngine, "DoWithSettings(set aspect) failed");
            return;
        }
        // The pictures are placed for the aspect the exporter now holds.
        ExporterStreamInfo info{};
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = VSI_MASK_ALL;
        // Asks the exporter again instead of assuming that it took the value as given. An answer
        // outside 0.1 to 10 is ignored, so m_vsi keeps the range that PrepareAudioFormat
        // established.
        if (SUCCEEDED(m_exporter->GetExportInfo(&info, nullptr)) && (info.vsi_ValidMask & VSI_MASK_ASPECT) &&
            info.vsi_AspectRatio >= 0.1 && info.vsi_AspectRatio <= 10.0)
            m_vsi.vsi_AspectRatio = info.vsi_AspectRatio;
    }
}

// The plan of the range: announced to an exporter that takes it, then made for the frame loop.
// The loop renders every segment: the steps that copy source material are not part of it.
// Stretches of the range without any picture are shown before a picture is exported: the user goes
// on, or stops to go to the longest of them, or stops.
// The movie's 3D transitions at the export's size: the plug-in host asks the user when the 3D
// manager cannot render them there; the answer "Annuler" ends the export before anything is written.
void CExportEngine::PrepareVideoEffects() {
    const auto prepare = GetExportServices().prepare3dEffects;
    if (!prepare || (m_job.ejp_ModeFlags & (EJM_QUIET | EJM_NO_VIDEO)))
        return;
    const std::string extension(m_vsi.vsi_Extension,
                                strnlen(m_vsi.vsi_Extension, sizeof m_vsi.vsi_Extension));
    // The comparison ignores case, so "MOV" and "mov" both count. As the exporter's extension
    // decides, the file name chosen by the user has no influence.
    const bool quickTime = _stricmp(extension.c_str(), "mov") == 0;
    Check(prepare(m_arrangement, m_width, m_height, quickTime), "3D transitions at the export size");
}

// Quiet jobs, sound-only jobs and single frames are not questioned. The others look for stretches
// without video, picture or title inside the range that ComputeRange has checked.
void CExportEngine::CheckGaps() {
    if (m_job.ejp_ModeFlags & (EJM_QUIET | EJM_NO_VIDEO | EJM_SINGLE_FRAME))
        return;
    GapResult gaps{};
    DetectGaps(&gaps, m_arrangement, SI_VIDEO | SI_PICTURE | SI_TITLE, static_cast<int32_t>(m_rangeStart),
               static_cast<int32_t>(m_rangeStart + m_rangeLength));
    if (gaps.gr_Count <= 0)
        return;
    char position[64] = {};
    FormatVipPosition(m_arrangement, gaps.gr_LongestStart, position, sizeof position, 0);
    const char* go = "Ignorer";
    const char* next = "Aller à l'emplacement libre suivant";
    const char* stop = "Annuler";
    CFlexReq req(nullptr, 3);
    req.SetCheckMode(2, "HintForGapsWhileExporting");
    req.SetText("Des plages ne contenant aucune image ou aucun matériel vidéo ont été détectées dans votre "
                "film « %s » :\n\nNombre des plages trouvées :\t%d\nPosition de la plage la plus longue "
                ":\t%s\n\nSi vous avez volontairement créé ces plages, choisissez « %s » pour poursuivre "
                "l'exportation. Choisissez cependant « %s » pour interrompre la procédure et sauter "
                "directement à la prochaine plage la plus longue ou encore « %s » pour supprimer "
                "manuellement ces plages.\n\nAstuce : dans le menu « Fichiers », sous « Assistants » > « "
                "Recherche de plages vides », utilisez les rubriques « À l'emplacement vide suivant » et « À "
                "l'emplacement vide précédent » pour naviguer dans le film entre les plages trouvées "
                "concernées.",
                static_cast<const char*>(m_arrangement->pi_FileName), gaps.gr_Count, position, go, next,
                stop);
    req.SetButtonText(0, go);
    req.SetButtonText(1, next);
    req.SetButtonText(2, stop);
    const int answer = req.DoModal();
    // A question nobody could answer lets the export go on, as "Ignorer" does.
    if (answer == 0 || answer < 0)
        return;
    // Moves the start marker to the longest gap and then falls through to the same throw as
    // "Annuler": both answers end this export, and only the marker tells them apart.
    if (answer == 1)
        MoveRangeStartMarker(m_arrangement, gaps.gr_LongestStart, 10, 0);
    Throw(OLE_E_NOCACHE, "empty stretches in the range");
}

// Turns the job's flags into planning flags and builds the segments for the frame loop. It has to
// follow PrepareAudioFormat, which adds and removes some of the flags read here.
void CExportEngine::AnalyzeArrangement() {
    m_declinedSegment = m_smartSegment = -1;
    uint32_t flags = 0;
    if (m_job.ejp_ModeFlags & EJM_NO_AUDIO)
        flags |= SEGF_NO_AUDIO;
    if (m_job.ejp_ModeFlags & EJM_NO_VIDEO)
        flags |= SEGF_NO_VIDEO;
    if (m_job.ejp_ModeFlags & EJM_DV_SMART_COPY)
        flags |= SEGF_MPEG_SMART;
    if (m_job.ejp_ModeFlags & EJM_DV_WHOLE_SEGMENTS)
        flags |= SEGF_SMART;
    if (m_job.ejp_ModeFlags & EJM_MODULE_1000)
        flags |= SEGF_STILL_PLANNING;
    // The job's GOP copy switches the exporter's on; one that refuses plans without it.
    if (m_parameter && (m_job.ejp_OutputFlags & EJO_GOP_COPY)) {
        const uint32_t on = 1;
        if (FAILED(m_parameter->SetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &on, sizeof on, 0)))
            GlobalLogPrintf(0, "%sAnalyzeArrangement: PAI_ENC_MPEG_DP4_GOP_COPY_SET failed!", kEngine);
    }
    // The plan runs to the range's end, the first position behind its last frame.
    const int64_t last = m_rangeStart + m_rangeLength;
    // An exporter that wants the plan gets it from a pass of its own, marked SEGF_ANALYSING. The
    // sink is released on both ways out, so an exception from the segmenter does not leave a
    // reference behind.
    if (auto* sink = Query<IWOXSmartRenderSegmentSink>(m_exporter, IID_IWOXSmartRenderSegmentSink)) {
        try {
            m_segmenter.Segment(m_rangeStart, last, m_arrangement, m_exporter, m_compressed,
                                flags | SEGF_ANALYSING);
            m_segmenter.AnalyseSegments(sink, m_arrangement, flags);
        } catch (const CInfoException&) {
            sink->Release();
            throw;
        }
        sink->Release();
    }
    // Runs for every exporter, also after the analysing pass: this call without SEGF_ANALYSING
    // makes the plan that stays in m_segmenter.
    m_segmenter.Segment(m_rangeStart, last, m_arrangement, m_exporter, m_compressed, flags);
}

// The chapter markers inside the range, then the closing mark at the range's length.
void CExportEngine::SetChapters() {
    if (!(m_job.ejp_OutputFlags & EJO_CHAPTERS))
        return;
    auto* chapters = Query<IWOXChapterInfo>(m_exporter, IID_IWOXChapterInfo);
    if (!chapters) {
        GlobalLogPrintf(1, "%s setting ChapterInfo aborted (IWOXChapterInfo is missed)", kEngine);
        return;
    }
    const double rate = double(m_arrangement->pi_Periods);
    HRESULT hr = chapters->ResetChapters();
    for (auto* m = CountedListFirst<MarkerListEntry>(m_arrangement->pi_CursorList); SUCCEEDED(hr) && m;
         m = CountedListNext(m)) {
        // Both ends of the range are included, so a marker exactly at its end becomes a chapter
        // with the same time as the closing mark.
        if (m->mle_Type != 6 || (m->mle_Flags & 0x1) || m->mle_StartSample < m_rangeStart ||
            m->mle_StartSample > m_rangeStart + m_rangeLength)
            continue;
        // Times count from the start of the range in units of 100 nanoseconds, 10,000,000 to the
        // second. A marker 96,000 samples behind the start at 48,000 samples per second lies at 2
        // seconds, which is 20,000,000.
        ChapterPoint point{sizeof(ChapterPoint), 3,
                           static_cast<int64_t>((m->mle_StartSample - m_rangeStart) / rate * 1e7), 0, 0};
        hr = chapters->AddChapter(&point);
    }
    if (SUCCEEDED(hr)) {
        ChapterPoint closing{sizeof(ChapterPoint), 3,
                             static_cast<int64_t>(double(m_rangeLength) * 1e7 / rate), 1, 0};
        hr = chapters->AddChapter(&closing);
    }
    // Released before the result is checked, so a refused chapter does not cost a reference. After
    // the first failure the loop stops and the closing mark is not tried.
    chapters->Release();
    Check(hr, "the chapters were refused");
}

// Finds the largest size a single file may reach and notes the files that a failed run has to
// remove. The smallest of the limits from the target, the sound format and the job wins.
void CExportEngine::PrepareFileSplitting() {
    if (m_job.ejp_OutputFlags & EJO_NO_FILE)
        return;
    if (m_target.empty())
        Throw(E_FAIL);
    m_maxFileSize = GetMaxFileSizeForTarget(m_target.c_str());
    // Zero stands for no known limit, and the largest 64-bit number lets the comparisons below
    // work without a special case. The job's limit can only lower the value: 700,000,000 is taken,
    // while 5,000,000,000 for a WAVE file leaves 2,000,000,000.
    if (m_maxFileSize == 0)
        m_maxFileSize = UINT64_MAX;
    if (m_vsi.vsi_FormatCode == 1 || m_vsi.vsi_FormatCode == VSI_TYPE_WAV)
        m_maxFileSize = std::min(m_maxFileSize, kWavLimit);
    if (m_job.ejp_MaxFileSize != 0 && m_job.ejp_MaxFileSize < m_maxFileSize)
        m_maxFileSize = m_job.ejp_MaxFileSize;
    GlobalLogPrintf(1, "%sMax file size = %llu", kEngine, static_cast<unsigned long long>(m_maxFileSize));
    m_lastTarget = m_target;
    NoteNewFile(m_target);
    // The DV writer keeps the sound in a WAVE file beside its file (the target's name with ".wav"):
    // a failed run takes it away too, unless it was there before.
    std::string sound = m_target;
    if (const size_t dot = sound.find_last_of('.');
        dot != std::string::npos && sound.find('/', dot) == std::string::npos)
        sound.erase(dot);
    NoteNewFile(sound + ".wav");
    // Without a splitter there is one output file, listed here at once. With one, the exporter
    // decides on the files and AfterExport asks for their names, because they are not known yet.
    if (!m_splitter)
        m_files.emplace_back(m_target, 0);
    else if (!(m_job.ejp_OutputFlags & EJO_NO_SPLIT_SIZE))
        m_splitter->SetSplitSize(m_maxFileSize, 0);
    m_bytesWritten = 0;
    m_splitCountdown = 0;
}

// Creates m_resampler only when the exporter's sample rate differs from the arrangement's, for
// example 44100 against 48000. Otherwise it is reset, so an old one from an earlier preparation is
// not used by mistake.
void CExportEngine::PrepareResampling() {
    const bool audio = !(m_job.ejp_ModeFlags & EJM_NO_AUDIO);
    if (!audio || int32_t(m_vsi.vsi_nSamplesPerSec) == m_arrangement->pi_Periods) {
        m_resampler.reset();
        return;
    }
    if (m_vsi.vsi_wBitsPerSample != 16)
        Throw(OLE_E_INVALIDRECT, "16 != ex_Vsi.vsi_wBitsPerSample -> no resampling");
    m_resampler = std::make_unique<ExportResampler>();
    // A mono exporter also gets a resampler with two channels, as the mixdown it works on is
    // stereo.
    Check(m_resampler->Init(m_arrangement->pi_Periods, int32_t(m_vsi.vsi_nSamplesPerSec), m_vsi.vsi_FrameRate,
                            16, m_vsi.vsi_nChannels == 6 ? 6 : 2));
}

// The 3D manager hears that an export starts; the readers are asked for the formats the frame loop
// takes best: YUY2 from the readers of stream format 8, RGB24 from the others it renders.
void CExportEngine::AnnounceColorFormat() {
    // Kept in m_threeDWindow so that EndExportRun sends the end message to the very window that
    // heard the start. This happens before the test below, so a job that leaves the readers alone
    // still informs the 3D manager.
    if (const auto window = GetExportServices().threeDManagerWindow) {
        m_threeDWindow = window();
        if (m_threeDWindow)
            SendMessageA(m_threeDWindow, kThreeDExportStarts, 1, 0);
    }
    if (m_job.ejp_ModeFlags & EJM_NO_COLOR_ANNOUNCE)
        return;
    AnnounceReaderColorFormat(m_arrangement, kReadersInYuy2, MEDIASUBTYPE_YUY2);
    AnnounceReaderColorFormat(m_arrangement, kReadersInRgb, MEDIASUBTYPE_RGB24);
    m_colorsAnnounced = true;
}

// Playback is stopped and checked first, and only then is the arrangement marked as exporting.
// Each state entered is recorded before the buffers are allocated, so EndExportRun can take it
// back when memory runs out.
void CExportEngine::StartExportRun() {
    Check(IsPlayingAndStopIt(m_arrangement), "CExportEngine::IsPlayingAndStopIt failed");
    if (IsPlayingFlagSet())
        Throw(E_FAIL, "playback still runs");
    // Replaces only the bits of PI_EXPORT_MASK; the other bits of pi_ExportFlags belong to other
    // uses and are kept.
    m_arrangement->pi_ExportFlags = (m_arrangement->pi_ExportFlags & ~PI_EXPORT_MASK) | PI_EXPORT_RUNNING;
    EnterExportMode(true);
    m_exportModeEntered = true;
    AllocateFrameBuffers();
}

void CExportEngine::AllocateFrameBuffers() {
    if (m_job.ejp_ModeFlags & EJM_NO_VIDEO)
        return;
    // Rows of a Windows bitmap are padded to a multiple of 4 bytes. A width of 1918 gives 5754
    // bytes of pixels and a row of 5756; code that steps through the buffer must use the padded
    // length.
    const int32_t rowBytes = (m_width * 3 + 3) & ~3;
    // The header and the pixels share one block, the pixels directly behind the header. For 1920
    // by 1080 that is 6,220,800 bytes plus 40. The product is formed in size_t, so a large picture
    // does not overflow 32 bits.
    const size_t size = size_t(rowBytes) * size_t(m_height) + sizeof(BITMAPINFOHEADER);
    try {
        m_frameBuffer.assign(size, 0);
        if (HasFields())
            m_fieldBuffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        Throw(E_OUTOFMEMORY);
    }
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m_frameBuffer.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = m_width;
    // A positive height means that the rows are stored from bottom to top, so the first row in
    // memory is the lowest of the picture.
    h->biHeight = m_height;
    h->biPlanes = 1;
    h->biBitCount = 24;
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(size_t(rowBytes) * size_t(m_height));
    // The field buffer exists only for exporters with fields and has the same size, so the
    // finished header can be copied as it is.
    if (HasFields())
        std::memcpy(m_fieldBuffer.data(), h, sizeof *h);
    // The allocator is optional: when it cannot be created the pointer is null and the run still
    // starts.
    if (FAILED(CreateVideoAllocator(&m_allocator, "Export")))
        m_allocator = nullptr;
}

// Takes back what PrepareExport and StartExportRun announced. The window, the export mode and the
// readers' formats each have their own mark, cleared once undone, so the method fits a run that
// stopped early and a second call does not repeat those steps. It needs the arrangement and
// therefore belongs before ReleaseAll.
void CExportEngine::EndExportRun() {
    EndBouncePerformanceLog(m_arrangement);
    if (m_arrangement)
        m_arrangement->pi_ExportFlags &= ~PI_EXPORT_MASK;
    if (m_threeDWindow) {
        SendMessageA(m_threeDWindow, kThreeDExportEnds, 0, 0);
        m_threeDWindow = nullptr;
    }
    if (m_exportModeEntered) {
        EnterExportMode(false);
        m_exportModeEntered = false;
    }
    if (m_colorsAnnounced) {
        AnnounceReaderColorFormat(m_arrangement, kReadersBackToRgb, MEDIASUBTYPE_RGB24);
        m_colorsAnnounced = false;
    }
}

// Must run before ReleaseAll, which clears m_target and releases the splitter that is asked here
// for the written files.
void CExportEngine::AfterExport() {
    if ((m_job.ejp_ModeFlags & EJM_REGISTER_FILE) && m_vsi.vsi_FormatCode != 0x20000 &&
        m_vsi.vsi_FormatCode != 0x100000 && GetExportServices().registerExportedFile && !m_target.empty() &&
        FileExists(m_target.c_str()))
        GetExportServices().registerExportedFile(m_target.c_str());
    if (m_splitter) {
        // The splitter's list replaces whatever stood in m_files. If the count cannot be read the
        // list stays empty, and a file without a name is left out.
        m_files.clear();
        uint32_t count = 0;
        if (SUCCEEDED(m_splitter->GetFileCount(&count)))
            for (uint32_t i = 0; i < count; ++i) {
                char name[MAX_PATH] = {};
                // Carries the size of the buffer into the call and is set anew for each file, as
                // the call receives its address and may change it.
                uint32_t length = sizeof name;
                uint64_t value = 0;
                if (SUCCEEDED(m_splitter->GetFileInfo(int32_t(i), &value, name, &length)) && name[0])
                    m_files.emplace_back(name, value);
            }
    }
    if (!(m_job.ejp_ModeFlags & EJM_AUDIO_PREPASS) && GetExportServices().countUsage) {
        // Takes the target's extension with its dot. "film.mpg" at 1920 by 1080 is counted as
        // ".mpg@1920x1080". For a name without a dot rfind returns npos, and the minimum turns
        // that into the end of the string, so the extension is empty instead of substr throwing.
        std::string type = m_target.substr(std::min(m_target.size(), m_target.rfind('.')));
        if (m_vsi.vsi_nChannels > 2)
            type += "_Surround";
        if (!(m_job.ejp_ModeFlags & EJM_NO_VIDEO))
            type += "@" + std::to_string(m_width) + "x" + std::to_string(m_height);
        GetExportServices().countUsage("EXPORT_TYPES", type.c_str(), 0x10);
    }
}

// Gives up all references and buffers of a run, whether it was completed or stopped during
// preparation. The list of created files and the names of the file moved aside are left alone, so
// the files can still be dealt with afterwards.
void CExportEngine::ReleaseAll() {
    m_copier.reset();
    if (m_status) {
        // Has to happen while m_status and m_callback are both still held; after the releases
        // below there would be no interface left to detach the callback through.
        AttachUserInterface(m_status, nullptr);
    }
    if (m_playUnitOpen) {
        CloseMixdownPlayUnit(m_unit.get());
        m_playUnitOpen = false;
    }
    m_resampler.reset();
    m_frameBuffer.clear();
    // Clearing a vector keeps its memory; shrink_to_fit asks for it back, which matters with
    // several megabytes for each picture.
    m_frameBuffer.shrink_to_fit();
    m_fieldBuffer.clear();
    m_fieldBuffer.shrink_to_fit();
    ReleaseAndClear(m_allocator);
    // The arrangement may be gone before the engine (its owner deleted it): only a live one is touched.
    if (m_arrangement && IsValidProjekt(m_arrangement) && m_arrangement->pi_Exporter) {
        // This is the reference ConnectExporter took for the arrangement. The engine's own goes
        // further down, after those of the interfaces queried from the exporter.
        m_arrangement->pi_Exporter->Release();
        m_arrangement->pi_Exporter = nullptr;
    }
    ReleaseAndClear(m_compressed);
    ReleaseAndClear(m_splitter);
    ReleaseAndClear(m_status);
    ReleaseAndClear(m_still);
    ReleaseAndClear(m_settings);
    ReleaseAndClear(m_frameProvider);
    ReleaseAndClear(m_parameter);
    ReleaseAndClear(m_exporter);
    ReleaseAndClear(m_callback);
    m_globalProgress = false;
    m_target.clear();
}

// Records a name that a failed run may delete. A file that was there before and was not moved
// aside is not entered, which protects it from RemoveCreatedFiles. So this must be called before
// anything is written under the name.
void CExportEngine::NoteNewFile(const std::string& name) {
    // A file moved aside for overwriting counts as new: it comes back after a failure.
    if (!name.empty() && (!FileExists(name.c_str()) || name == m_movedAsideFrom))
        m_createdFiles.push_back(name);
}

// For failed runs only: the list holds the target itself, and nothing here asks how the run ended.
// The target may be listed twice, by KeepOldTarget and PrepareFileSplitting; once it is deleted
// the second entry finds no file and is passed over.
void CExportEngine::RemoveCreatedFiles() {
    for (const std::string& name : m_createdFiles)
        if (FileExists(name.c_str())) {
            const bool removed = DeleteFileIfGiven(name.c_str());
            GlobalLogPrintf(1, "%sthe unfinished file '%s' %s", kEngine, name.c_str(),
                            removed ? "was removed" : "could not be removed");
        }
    // The list is emptied even when a file could not be deleted: the log names it, and a later
    // call does not try again.
    m_createdFiles.clear();
}
