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

constexpr uint64_t kSplitReserve = 10485760; // 10 MiB
constexpr uint64_t kWavLimit = 2000000000;
// The free space the disk keeps beside an export that needs more (20 MiB).
constexpr int64_t kDiskReserve = 0x1400000;
// The 3D manager's window hears these when an export starts and when it ends.
constexpr UINT kThreeDExportStarts = 1028;
constexpr UINT kThreeDExportEnds = 1027;
// Stream format masks of the readers told which colour format to deliver during an export.
constexpr uint32_t kReadersInYuy2 = 8;
constexpr uint32_t kReadersInRgb = 74757;
constexpr uint32_t kReadersBackToRgb = 74765;

template <typename T> void ReleaseAndClear(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The number of no-callback cancel checks of the program run (never reset).
int32_t g_escapeChecks = 0;

} // namespace

bool OpenMixdownPlayUnit(ProjektInfo* arrangement, int32_t start, int32_t end, PlayUnit* unit, int32_t) {
    // A stop left asked for by an earlier mix that reached its range's end would hold this one.
    SetPlayStopRequest(0);
    return PrepareExportPlayUnit(arrangement, start, end, unit);
}

const int16_t* MixNextAudioBlock(PlayUnit* unit, int32_t frames, int32_t* position) {
    if (!unit || frames < 1 || frames * 4 > unit->pu_PlayBufferBytes)
        return nullptr;
    unit->pu_SamplesPerBuffer = frames;
    if (!CheckPlaySpan(unit) || !FillNextPlayBuffer(unit, 1, -1))
        return nullptr;
    if (position)
        *position = unit->pu_MixPosition;
    return reinterpret_cast<const int16_t*>(unit->pu_PlayBuffers[unit->pu_SlotIndex]);
}

void CloseMixdownPlayUnit(PlayUnit* unit) {
    if (!unit)
        return;
    if (unit->pu_Project)
        ReleaseEffectsAfterPlayback(unit->pu_Project, 0);
    ReleasePlayUnit(unit);
    // The mix stops itself at the range's end: that stop is the export's, not playback's.
    SetPlayStopRequest(0);
}

int32_t SamplesOfFrame(int64_t index, double perFrame) {
    return static_cast<int32_t>(static_cast<int64_t>(double(index + 1) * perFrame) -
                                static_cast<int64_t>(double(index) * perFrame));
}

void MakeMono(int16_t* samples, uint32_t frames, uint32_t modeFlags) {
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t l = samples[2 * i], r = samples[2 * i + 1];
        samples[i] = static_cast<int16_t>((modeFlags & EJM_MONO_LEFT)    ? l
                                          : (modeFlags & EJM_MONO_RIGHT) ? r
                                                                         : (l + r) >> 1);
    }
}

void CombineHalfPictures(uint8_t* target, const uint8_t* second, int32_t rowBytes, int32_t height,
                         uint32_t fieldOrder) {
    for (int32_t row = fieldOrder == 1 ? 0 : 1; row < height; row += 2)
        std::memcpy(target + size_t(row) * size_t(rowBytes), second + size_t(row) * size_t(rowBytes),
                    size_t(rowBytes));
}

namespace {

// Video of at least 480 lines, or a generated picture (title, visualisation, video effect).
bool IsLargeVideoSource(const PlayListEntry* object) {
    constexpr uint32_t kGenerated = SI_TITLE | SI_EFFECTLIB;
    const uint32_t kind = object->ple_Sample ? object->ple_Sample->si_Flags : 0;
    if (!(kind & (SI_VIDEO | kGenerated)))
        return false;
    IWOXVideoStream* reader = object->ple_PI ? object->ple_PI->pi_VideoReader : nullptr;
    if (!reader)
        return (kind & kGenerated) != 0;
    VideoStreamInfo info{};
    info.vsi_Size = sizeof info;
    info.vsi_ValidMask = VSI_MASK_ALL;
    if (FAILED(reader->GetStreamInfo(&info)))
        return false;
    return int64_t(info.vsi_Source.bottom) - info.vsi_Source.top >= 480;
}

} // namespace

int32_t ProjectHasLargeVideo(ProjektInfo* arrangement) {
    if (!arrangement || arrangement->pi_Type == PI_TYPE_WAVE)
        return 0;
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t)) {
        if (t->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE)
            continue;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (IsLargeVideoSource(o))
                return 1;
    }
    return 0;
}

void EnterExportMode(bool enter) {
    if (enter)
        EnterExportMode();
    else
        LeaveExportMode();
}

// ---- CExportEngine ---------------------------------------------------------------------------

CExportEngine::CExportEngine() : m_unit(std::make_unique<PlayUnit>()) {
    Reset();
}

CExportEngine::~CExportEngine() {
    ReleaseAll();
}

void CExportEngine::Reset() {
    m_result = E_PENDING;
    m_arrangement = nullptr;
    std::memset(&m_job, 0, sizeof m_job);
    std::memset(&m_vsi, 0, sizeof m_vsi);
    m_vsi.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    m_rangeStart = m_rangeLength = m_position = -1;
    m_framesWritten = m_bytesWritten = m_maxFileSize = 0;
    m_splitCountdown = 0;
    m_splitDue = m_splitHappened = m_cancelled = false;
    m_progressOpen = m_exporterDrawsProgress = m_statusProgress = false;
    m_target.clear();
    m_lastTarget.clear();
    m_createdFiles.clear();
    m_movedAside.clear();
    m_movedAsideFrom.clear();
    m_resultText.clear();
    m_reason.clear();
    m_finishFailure = S_OK;
    m_writerOpen = false;
    m_osError = 0;
    std::memset(m_unit.get(), 0, sizeof(PlayUnit));
}

HRESULT CExportEngine::CheckAvailableDiscSpace(ProjektInfo* arrangement, IWOXVideoExport* exporter,
                                               const char* path, bool useRange) {
    if (!arrangement || !exporter || !path)
        return E_FAIL;
    int64_t size = -1;
    IWOXBitrateInfoAndControl* bitrate = nullptr;
    if (SUCCEEDED(
            exporter->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&bitrate)))) {
        uint32_t bits = 0;
        if (FAILED(bitrate->GetBitrate(&bits, nullptr, nullptr, nullptr, 3))) {
            GlobalLogPrintf(1, "%s: IWOXBitrateInfoAndControl::GetBitrate failed!",
                            "CExportEngine::CheckAvailableDiscSpace");
        } else if (bits == 0) {
            GlobalLogPrintf(1, "%s: IWOXBitrateInfoAndControl::GetBitrate delivered 0-bitrate!",
                            "CExportEngine::CheckAvailableDiscSpace");
        } else if (arrangement->pi_Periods > 0) {
            double length = GetEndOfLastObject(arrangement, 1);
            if (useRange) {
                const int32_t start = GetRangeStartPos(arrangement), end = GetRangeEndPos(arrangement);
                if (start >= 0 && end > start)
                    length = double(end) - double(start);
            }
            const double bytes = length / arrangement->pi_Periods * bits * 0.14375;
            if (bytes > 0)
                size = static_cast<int64_t>(bytes);
        }
        bitrate->Release();
    }
    return CheckDiskSpaceForExport(path, nullptr, size);
}

HRESULT CExportEngine::CheckAudioAc3(IWOXVideoExport* exporter, uint32_t, uint16_t, uint16_t) {
    if (!exporter)
        return E_POINTER;
    try {
        ExporterStreamInfo info{};
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = VSI_MASK_TYPE | VSI_MASK_FLAGS | VSI_MASK_AUDIO;
        HRESULT hr = exporter->GetExportInfo(&info, nullptr);
        if (FAILED(hr) || info.vsi_FormatCode != 0x2000000u)
            return hr;
        IWOXParameter* parameter = nullptr;
        hr = exporter->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameter));
        if (FAILED(hr) || !parameter)
            return FAILED(hr) ? hr : E_NOINTERFACE;
        uint32_t type = 8, size = 4;
        int32_t codec = 0;
        hr = parameter->GetParameter(PAI_ENC_AUDIOCODEC, &type, &codec, &size, 0);
        parameter->Release();
        return hr;
    } catch (const CInfoException& e) {
        e.Log(1, "CExportEngine::CheckAudioAc3");
        return e.GetResult();
    }
}

namespace {

// A 4-byte parameter of the exporter; false when it cannot be read.
bool ReadParameter(IWOXParameter* parameter, uint32_t id, uint32_t type, int32_t* value) {
    uint32_t size = 4;
    *value = 0;
    return parameter && SUCCEEDED(parameter->GetParameter(id, &type, value, &size, 0)) && size == 4;
}

// An open movie the disc would take: shown, not excluded from the disc, with an object.
bool IsUsedMovie(ProjektInfo* p) {
    constexpr uint32_t kExcludedFromDisc = 0x200u;
    if (!IsVisibleArrangement(p) || (p->pi_StateFlags & kExcludedFromDisc))
        return false;
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        if (modelwalk::FirstObject(t))
            return true;
    return false;
}

} // namespace

HRESULT CExportEngine::CheckProjectSmartRenderModeForOne(ProjektInfo* project, IWOXVideoExport* exporter,
                                                         bool* hasSmartSegments, bool* dp4WithAc3,
                                                         bool withFlag4) {
    bool smart = false, dp4 = false;
    HRESULT result = S_OK;
    IWOXCompressedVideoExport* compressed = nullptr;
    try {
        if (!project || !exporter)
            Throw(E_POINTER, "no project or exporter");
        compressed = Query<IWOXCompressedVideoExport>(exporter, IID_IWOXCompressedVideoExport);
        if (!compressed)
            Throw(E_FAIL, "the exporter takes no compressed frames");
        ExporterStreamInfo info{};
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = 0x27Fu;
        Check(exporter->GetExportInfo(&info, nullptr), "GetExportInfo failed");
        CExportSegmenter segmenter;
        segmenter.Segment(0, GetEndOfLastObject(project, 1), project, exporter, compressed,
                          withFlag4 ? 0x524u : 0x520u);
        bool anySource = false, allAc3 = true;
        for (int32_t i = 0; i < segmenter.GetSegmentCount(); ++i) {
            CExportSegment segment;
            // Material taken over is named by the segment's source record (kind 4).
            if (segmenter.GetSegment(i, &segment) && segment.IsSmart() && segment.es_SourceKind == 4) {
                anySource = true;
                const CkSrInfo* record = segment.GetCkSrInfo();
                if (segment.es_Mode == SEG_DP4_COPY &&
                    (!record || record->sr_Dp4AudioType != STORED_SOUND_AC3))
                    allAc3 = false;
            }
        }
        smart = anySource;
        // A GOP copy of the whole export whose every source stores AC-3 sound (the records name
        // the sound each source stores).
        dp4 = segmenter.IsDp4SmartCopy() && allAc3;
    } catch (const CInfoException& e) {
        result = e.GetResult();
        smart = dp4 = false;
    }
    if (compressed)
        compressed->Release();
    if (hasSmartSegments)
        *hasSmartSegments = smart;
    if (dp4WithAc3)
        *dp4WithAc3 = dp4;
    return result;
}

HRESULT CExportEngine::CheckProjectSmartRenderMode(ProjektInfo* project, IWOXVideoExport* exporter,
                                                   bool* checked, bool* copyModeChosen, bool allProjects) {
    bool ran = false, copyMode = false;
    HRESULT result = S_OK;
    IWOXParameter* parameter = nullptr;
    try {
        if (!exporter)
            Throw(E_FAIL, "no exporter");
        parameter = Query<IWOXParameter>(exporter, IID_IWOXParameter);
        int32_t smartOn = 0;
        if (parameter && ReadParameter(parameter, PAI_ENC_SMART, 4, &smartOn) && smartOn != 0) {
            std::vector<ProjektInfo*> projects;
            if (allProjects || !project) {
                for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
                    if (IsUsedMovie(p))
                        projects.push_back(p);
            } else {
                projects.push_back(project);
            }
            bool dp4WithAc3 = false;
            for (ProjektInfo* p : projects) {
                bool smart = false, dp4 = false;
                if (FAILED(CheckProjectSmartRenderModeForOne(p, exporter, &smart, &dp4,
                                                             allProjects || !project))) {
                    GlobalLogPrintf(1, "%sCExportEngine::CheckProjectSmartRenderModeForOne failed!", kEngine);
                    continue;
                }
                dp4WithAc3 = dp4WithAc3 || dp4;
            }
            ran = true;
            int32_t gopCopy = 0;
            if (dp4WithAc3 && ReadParameter(parameter, PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &gopCopy) &&
                gopCopy == 0) {
                CFlexReq req(nullptr, 3);
                req.SetCheckMode(2, "TEXT_DONT_SHOW_AGAIN_ADAPT_DP4SR_FOR_AC3_SOURCE");
                req.SetTextID(7340);
                req.SetButtonTextID(0, 2728); // "Aide"
                req.SetButtonHelpID(0, 1200020);
                req.SetButtonText(1, "Mode de copie :");
                req.SetButtonTextID(2, 3976); // "Continuer"
                copyMode = req.DoModal() == 1;
                // The choice goes with the exporter, so that the export it makes next (the disc's
                // conversions too) copies the stream whole.
                const int32_t on = 1;
                if (copyMode &&
                    FAILED(parameter->SetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, 5, &on, sizeof on, 0)))
                    GlobalLogPrintf(1, "%sCheckProjectSmartRenderMode: PAI_ENC_MPEG_DP4_GOP_COPY_SET failed!",
                                    kEngine);
            }
        }
    } catch (const CInfoException& e) {
        e.Log(1, "CExportEngine::CheckProjectSmartRenderMode");
        result = e.GetResult();
    }
    if (parameter)
        parameter->Release();
    if (checked)
        *checked = ran;
    if (copyModeChosen)
        *copyModeChosen = copyMode;
    return result;
}

HRESULT CExportEngine::IsPlayingAndStopIt(ProjektInfo* arrangement) {
    if (!arrangement || !IsPlayingFlagSet())
        return S_OK;
    StopPlaybackNow();
    for (int waited = 0; waited < 1000 && IsPlayingFlagSet(); waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return IsPlayingFlagSet() ? E_FAIL : S_OK;
}

HRESULT CExportEngine::Run(const ExportJobParams& job) {
    ReleaseAll();
    Reset();
    // The computer stays awake and the screen saver off while the export runs.
    BOOL screenSaver = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    const EXECUTION_STATE awake =
        SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    m_job = job;
    m_files.clear();
    const auto started = std::chrono::steady_clock::now();
    // The export's pictures are scaled in bands by helper threads beside this one (the same bytes).
    TPictureBands pictureBands(TPictureBands::DefaultHelpers());
    const TPictureBandsScope bandsScope(&pictureBands);
    try {
        ConnectExporter();
        PrepareExport();
        StartExportRun();
        OpenProgress();
        GlobalLogPrintf(1, "%sexport started (%s)", kEngine, m_target.c_str());
        if (m_segmenter.IsDp4SmartCopy()) {
            ExportDp4SmartCopy();
        } else {
            DvSmartCopyPrepass();
            PrePass();
            ExportLoop();
        }
        CloseProgress();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double length = m_vsi.vsi_FrameRate > 0 ? double(m_framesWritten) / m_vsi.vsi_FrameRate : 0.0;
        GlobalLogPrintf(1, "%sexport finished successful (Dur=%.1fs/ExpLen=%.1fs%s)", kEngine, seconds,
                        length, "");
        KeepDvReferenceFiles();
        AfterExport();
        if (m_job.ejp_TransferKind != 0) {
            std::vector<std::string> names;
            for (const auto& file : m_files)
                names.push_back(file.first);
            Check(CPlayOutEngine::PlayOut(&m_job, names));
        }
        m_result = S_OK;
    } catch (const CInfoException& e) {
        m_osError = errno;
        m_result = e.GetResult();
        e.Log(1, "ExportEngine: export finished");
        if (const DWORD last = GetLastError()) {
            GlobalLogPrintf(1, "%sGetLastError==0x%x", kEngine, static_cast<unsigned>(last));
            if (last == ERROR_DISK_FULL || last == ERROR_HANDLE_DISK_FULL)
                m_osError = ENOSPC;
        }
    }
    // A run that ended before its writer finished closes the writer's files first, so that the
    // unfinished ones can go and nothing writes to them afterwards.
    if (m_writerOpen && m_exporter) {
        m_writerOpen = false;
        m_exporter->Finish();
    }
    if (m_progressOpen)
        CloseProgress();
    EndExportRun();
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, screenSaver, nullptr, 0);
    SetThreadExecutionState(awake | ES_CONTINUOUS);
    ReleaseAll();
    if (FAILED(m_result))
        RemoveCreatedFiles();
    // A file the user agreed to overwrite goes once the export succeeded; otherwise it comes back.
    if (!m_movedAside.empty()) {
        if (SUCCEEDED(m_result)) {
            DeleteFileIfGiven(m_movedAside.c_str());
        } else {
            DeleteFileIfGiven(m_movedAsideFrom.c_str());
            MoveFileA(m_movedAside.c_str(), m_movedAsideFrom.c_str());
        }
        m_movedAside.clear();
    }
    m_resultText =
        FailureText(m_result, m_lastTarget.empty() ? std::string(m_job.ejp_szTargetFile) : m_lastTarget,
                    m_reason, m_osError);
    if (!m_resultText.empty())
        GlobalLogPrintf(1, "%s%s", kEngine, m_resultText.c_str());
    ShowResultMessage();
    const uint32_t end = m_job.ejp_EndAction;
    if ((end == EJE_SHUTDOWN_ON_SUCCESS && SUCCEEDED(m_result)) ||
        (end == EJE_SHUTDOWN_ON_FAILURE && FAILED(m_result)) || end == EJE_SHUTDOWN_ALWAYS)
        ShutDownAfterExport();
    return m_result;
}

void CExportEngine::ConnectExporter() {
    const uint32_t mode = m_job.ejp_ModeFlags;
    if ((mode & EJM_PREPARED) &&
        (!m_job.ejp_pExporter || (mode & (EJM_REMEMBER_SETTINGS | EJM_EASY_PREPARE))))
        Throw(E_INVALIDARG);
    m_arrangement = m_job.ejp_pProject;
    if (!m_arrangement)
        Throw(E_INVALIDARG);
    const ExportServices& services = GetExportServices();
    if (services.requireArrangement ? !services.requireArrangement(m_arrangement)
                                    : !modelwalk::IsArrangement(m_arrangement))
        Throw(E_INVALIDARG);
    if (m_job.ejp_pExporter) {
        m_exporter = m_job.ejp_pExporter;
        m_exporter->AddRef();
    } else {
        if (!m_job.ejp_pfnCreateExporter)
            Throw(E_INVALIDARG);
        m_exporter = m_job.ejp_pfnCreateExporter();
        if (!m_exporter)
            Throw(E_POINTER);
    }
    m_exporter->AddRef();
    m_arrangement->pi_Exporter = m_exporter;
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
    m_compressed = Query<IWOXCompressedVideoExport>(m_exporter, IID_IWOXCompressedVideoExport);
    m_splitter = Query<IWOXExportFileSplitter>(m_exporter, IID_IWOXExportFileSplitter);
    m_status = Query<IWOXStatus>(m_exporter, IID_IWOXStatus);
    m_still = Query<IWOXStillExport>(m_exporter, IID_IWOXStillExport);
    m_settings = Query<IWOXExportSettings>(m_exporter, IID_IWOXExportSettings);
    m_frameProvider = Query<IWOXFrameBufferProvider>(m_exporter, IID_IWOXFrameBufferProvider);
    m_parameter = Query<IWOXParameter>(m_exporter, IID_IWOXParameter);
    if (!m_status) {
        m_job.ejp_ModeFlags &= ~EJM_REMEMBER_SETTINGS;
        m_job.ejp_ExporterFlags &= ~EJX_PREPARED;
    } else if (m_job.ejp_ModeFlags & EJM_REMEMBER_SETTINGS) {
        m_job.ejp_ExporterFlags |= EJX_PREPARED;
    }
    if (!m_settings)
        m_job.ejp_ModeFlags &= ~EJM_EASY_PREPARE;
}

void CExportEngine::PrepareExport() {
    if ((m_job.ejp_ModeFlags & (EJM_NO_AUDIO | EJM_NO_VIDEO)) == (EJM_NO_AUDIO | EJM_NO_VIDEO))
        Throw(E_INVALIDARG);
    // The written files go on to a mail or to iTunes; play-out and devices are not part of the
    // program yet: a job that asks for them is refused before anything is written.
    const uint32_t transfer = m_job.ejp_TransferKind;
    if (transfer != 0 && transfer != TRANSFER_MAIL && transfer != TRANSFER_ITUNES)
        Throw(E_NOTIMPL, "the transfer of exported files is not available");
    if (!(m_job.ejp_OutputFlags & EJO_NO_FILE)) {
        m_target = m_job.ejp_szTargetFile;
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
    StartBouncePerformanceLog(m_arrangement);
}

void CExportEngine::PrepareSettingsOldWay() {
    const HRESULT hr = m_exporter->PrepareSettings(m_arrangement, EXPORT_PREPARE_NORMAL,
                                                   m_job.ejp_PrepareMode, m_job.ejp_ExporterFlags, nullptr);
    Check(hr);
    if (hr == S_FALSE)
        Throw(OLE_E_NOCACHE, "CExportEngine::PrepareSettingsOldWay: user cancel");
    if (!m_target.empty())
        return;
    // Without a target the user names one: the arrangement's name with the exporter's extension.
    std::string ext = m_job.ejp_szExtension;
    if (ext.empty()) {
        ExporterStreamInfo info{};
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = VSI_MASK_EXTENSION;
        if (SUCCEEDED(m_exporter->GetExportInfo(&info, nullptr)))
            ext.assign(info.vsi_Extension, strnlen(info.vsi_Extension, sizeof info.vsi_Extension));
    }
    std::string name = m_arrangement->pi_FileName;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    char file[MAX_PATH] = {};
    std::snprintf(file, sizeof file, "%s%s%s%s", m_arrangement->pi_DirName, name.c_str(),
                  ext.empty() ? "" : ".", ext.c_str());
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
        m_movedAside = aside;
        m_movedAsideFrom = file;
        break;
    }
    m_target = file;
    if (m_target.empty())
        Throw(E_FAIL);
}

void CExportEngine::PrepareAudioFormat() {
    const bool prepared = (m_job.ejp_ModeFlags & EJM_PREPARED) != 0;
    std::memset(&m_vsi, 0, sizeof m_vsi);
    m_vsi.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    m_vsi.vsi_ValidMask = VSI_MASK_ALL;
    HRESULT hr = m_exporter->GetExportInfo(&m_vsi, nullptr);
    if (prepared)
        Check(hr);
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
        m_vsi.vsi_FrameRate = 25.0;
    } else {
        Throw(E_FAIL, "no frame rate");
    }
    if (mask & VSI_MASK_FIELD_ORDER) {
        if (m_vsi.vsi_FieldOrder > 2)
            Throw(E_FAIL, "invalid field order");
    } else {
        m_vsi.vsi_FieldOrder = 0;
        m_vsi.vsi_ValidMask |= VSI_MASK_FIELD_ORDER;
    }
    uint32_t& m = m_job.ejp_ModeFlags;
    auto mapFlag = [&](uint32_t cap, uint32_t flag) {
        if (caps & cap)
            m |= flag;
    };
    mapFlag(VSI_CAP_MODULE_40000, EJM_MODULE_40000);
    mapFlag(VSI_CAP_DV_SMART_COPY, EJM_DV_SMART_COPY);
    mapFlag(VSI_CAP_DV_WHOLE_SEGMENTS, EJM_DV_WHOLE_SEGMENTS);
    mapFlag(VSI_CAP_MODULE_1000, EJM_MODULE_1000);
    if (caps & VSI_CAP_SINGLE_FRAME)
        m |= EJM_SINGLE_FRAME;
    else
        m &= ~EJM_SINGLE_FRAME;
    m_exporterDrawsProgress = (caps & VSI_CAP_OWN_PROGRESS) != 0;
    if ((m & (EJM_NO_AUDIO | EJM_NO_VIDEO)) == (EJM_NO_AUDIO | EJM_NO_VIDEO))
        Throw(E_FAIL, "neither audio nor video");
    if (m & EJM_NO_VIDEO)
        m &= ~(0x200000u | EJM_MODULE_1000);
    if (!(m & EJM_NO_VIDEO) && (m_width < 1 || m_height < 1))
        Throw(E_FAIL, "empty frame rectangle");
}

void CExportEngine::ComputeRange() {
    int64_t start = 0, length = 0;
    const uint32_t mode = m_job.ejp_ModeFlags;
    if (mode & EJM_SINGLE_FRAME) {
        start = m_arrangement->RangeInfo.ri_Left;
        length = static_cast<int64_t>(double(m_arrangement->pi_Periods) / m_vsi.vsi_FrameRate - 1.0);
    } else if (m_job.ejp_RangeMode == EJR_MARKERS) {
        GetRangeOrWholeArrangement(m_arrangement, &start, &length,
                                   (mode & (EJM_PREPARED | EJM_EASY_PREPARE | EJM_QUIET)) != 0, true);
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
    if (start < 0 || length <= 0 || length > INT32_MAX || start > INT32_MAX - length)
        Throw(E_FAIL, "No valid bouncing range!");
    m_rangeStart = start;
    m_rangeLength = length;
}

void GetRangeOrWholeArrangement(const ProjektInfo* arrangement, int64_t* start, int64_t* length, bool quiet,
                                bool useMarkers) {
    const int64_t end = arrangement->pi_Size;
    *start = 0;
    *length = end;
    if (!useMarkers)
        return;
    const int64_t left = arrangement->RangeInfo.ri_Left, right = arrangement->RangeInfo.ri_Right;
    *start = left;
    *length = right - left;
    if (quiet || right <= left || (left <= 0 && right >= end))
        return;
    // The markers hold only part of the movie: the user chooses that part or the whole movie.
    CFlexReq req(nullptr, 2);
    req.SetText("Les marqueurs de début et de fin contiennent uniquement une plage du film. Souhaitez-vous "
                "exporter cette plage uniquement ou le film entier ?");
    req.SetButtonText(0, "Partie");
    req.SetButtonText(1, "Tout");
    if (req.DoModal() == 1) {
        *start = 0;
        *length = end;
    }
}

void CExportEngine::CheckMediaFiles() {
    const int64_t from = m_rangeStart, to = m_rangeStart + m_rangeLength;
    bool anything = false;
    for (SampleInfo* track = CountedListFirst<SampleInfo>(m_arrangement->pi_SampleInfoList); track;
         track = CountedListNext(track))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            if (o->ple_EndZeit <= from || o->ple_StartZeit >= to)
                continue;
            anything = true;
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
}

namespace {

// Two names of one file (links and relative names included).
bool SameFile(const char* a, const char* b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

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
    if (!MoveFileA(m_target.c_str(), aside.c_str()))
        Throw(E_ACCESSDENIED, "the existing target could not be kept aside");
    m_movedAside = aside;
    m_movedAsideFrom = m_target;
    NoteNewFile(m_target);
}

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
        if (!(m_job.ejp_ModeFlags & EJM_NO_VIDEO) && m_vsi.vsi_FrameRate > 0)
            perSample += double(m_width) * m_height * 3 * m_vsi.vsi_FrameRate / rate;
    }
    return std::min<int64_t>(kDiskReserve, static_cast<int64_t>(perSample * double(left)) + 1);
}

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
    const bool quickTime = _stricmp(extension.c_str(), "mov") == 0;
    Check(prepare(m_arrangement, m_width, m_height, quickTime), "3D transitions at the export size");
}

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
    if (answer == 1)
        MoveRangeStartMarker(m_arrangement, gaps.gr_LongestStart, 10, 0);
    Throw(OLE_E_NOCACHE, "empty stretches in the range");
}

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
        if (m->mle_Type != 6 || (m->mle_Flags & 0x1) || m->mle_StartSample < m_rangeStart ||
            m->mle_StartSample > m_rangeStart + m_rangeLength)
            continue;
        ChapterPoint point{sizeof(ChapterPoint), 3,
                           static_cast<int64_t>((m->mle_StartSample - m_rangeStart) / rate * 1e7), 0, 0};
        hr = chapters->AddChapter(&point);
    }
    if (SUCCEEDED(hr)) {
        ChapterPoint closing{sizeof(ChapterPoint), 3,
                             static_cast<int64_t>(double(m_rangeLength) * 1e7 / rate), 1, 0};
        hr = chapters->AddChapter(&closing);
    }
    chapters->Release();
    Check(hr, "the chapters were refused");
}

void CExportEngine::PrepareFileSplitting() {
    if (m_job.ejp_OutputFlags & EJO_NO_FILE)
        return;
    if (m_target.empty())
        Throw(E_FAIL);
    m_maxFileSize = GetMaxFileSizeForTarget(m_target.c_str());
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
    if (!m_splitter)
        m_files.emplace_back(m_target, 0);
    else if (!(m_job.ejp_OutputFlags & EJO_NO_SPLIT_SIZE))
        m_splitter->SetSplitSize(m_maxFileSize, 0);
    m_bytesWritten = 0;
    m_splitCountdown = 0;
}

void CExportEngine::PrepareResampling() {
    const bool audio = !(m_job.ejp_ModeFlags & EJM_NO_AUDIO);
    if (!audio || int32_t(m_vsi.vsi_nSamplesPerSec) == m_arrangement->pi_Periods) {
        m_resampler.reset();
        return;
    }
    if (m_vsi.vsi_wBitsPerSample != 16)
        Throw(OLE_E_INVALIDRECT, "16 != ex_Vsi.vsi_wBitsPerSample -> no resampling");
    m_resampler = std::make_unique<ExportResampler>();
    Check(m_resampler->Init(m_arrangement->pi_Periods, int32_t(m_vsi.vsi_nSamplesPerSec), m_vsi.vsi_FrameRate,
                            16, m_vsi.vsi_nChannels == 6 ? 6 : 2));
}

// The 3D manager hears that an export starts; the readers are asked for the formats the frame loop
// takes best: YUY2 from the readers of stream format 8, RGB24 from the others it renders.
void CExportEngine::AnnounceColorFormat() {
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

void CExportEngine::StartExportRun() {
    Check(IsPlayingAndStopIt(m_arrangement), "CExportEngine::IsPlayingAndStopIt failed");
    if (IsPlayingFlagSet())
        Throw(E_FAIL, "playback still runs");
    m_arrangement->pi_ExportFlags = (m_arrangement->pi_ExportFlags & ~PI_EXPORT_MASK) | PI_EXPORT_RUNNING;
    EnterExportMode(true);
    m_exportModeEntered = true;
    AllocateFrameBuffers();
}

void CExportEngine::AllocateFrameBuffers() {
    if (m_job.ejp_ModeFlags & EJM_NO_VIDEO)
        return;
    const int32_t rowBytes = (m_width * 3 + 3) & ~3;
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
    h->biHeight = m_height;
    h->biPlanes = 1;
    h->biBitCount = 24;
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(size_t(rowBytes) * size_t(m_height));
    if (HasFields())
        std::memcpy(m_fieldBuffer.data(), h, sizeof *h);
    if (FAILED(CreateVideoAllocator(&m_allocator, "Export")))
        m_allocator = nullptr;
}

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

void CExportEngine::AfterExport() {
    if ((m_job.ejp_ModeFlags & EJM_REGISTER_FILE) && m_vsi.vsi_FormatCode != 0x20000 &&
        m_vsi.vsi_FormatCode != 0x100000 && GetExportServices().registerExportedFile && !m_target.empty() &&
        FileExists(m_target.c_str()))
        GetExportServices().registerExportedFile(m_target.c_str());
    if (m_splitter) {
        m_files.clear();
        uint32_t count = 0;
        if (SUCCEEDED(m_splitter->GetFileCount(&count)))
            for (uint32_t i = 0; i < count; ++i) {
                char name[MAX_PATH] = {};
                uint32_t length = sizeof name;
                uint64_t value = 0;
                if (SUCCEEDED(m_splitter->GetFileInfo(int32_t(i), &value, name, &length)) && name[0])
                    m_files.emplace_back(name, value);
            }
    }
    if (!(m_job.ejp_ModeFlags & EJM_AUDIO_PREPASS) && GetExportServices().countUsage) {
        std::string type = m_target.substr(std::min(m_target.size(), m_target.rfind('.')));
        if (m_vsi.vsi_nChannels > 2)
            type += "_Surround";
        if (!(m_job.ejp_ModeFlags & EJM_NO_VIDEO))
            type += "@" + std::to_string(m_width) + "x" + std::to_string(m_height);
        GetExportServices().countUsage("EXPORT_TYPES", type.c_str(), 0x10);
    }
}

void CExportEngine::ReleaseAll() {
    m_copier.reset();
    if (m_status) {
        AttachUserInterface(m_status, nullptr);
    }
    if (m_playUnitOpen) {
        CloseMixdownPlayUnit(m_unit.get());
        m_playUnitOpen = false;
    }
    m_resampler.reset();
    m_frameBuffer.clear();
    m_frameBuffer.shrink_to_fit();
    m_fieldBuffer.clear();
    m_fieldBuffer.shrink_to_fit();
    ReleaseAndClear(m_allocator);
    // The arrangement may be gone before the engine (its owner deleted it): only a live one is touched.
    if (m_arrangement && IsValidProjekt(m_arrangement) && m_arrangement->pi_Exporter) {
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

void CExportEngine::NoteNewFile(const std::string& name) {
    // A file moved aside for overwriting counts as new: it comes back after a failure.
    if (!name.empty() && (!FileExists(name.c_str()) || name == m_movedAsideFrom))
        m_createdFiles.push_back(name);
}

void CExportEngine::RemoveCreatedFiles() {
    for (const std::string& name : m_createdFiles)
        if (FileExists(name.c_str())) {
            const bool removed = DeleteFileIfGiven(name.c_str());
            GlobalLogPrintf(1, "%sthe unfinished file '%s' %s", kEngine, name.c_str(),
                            removed ? "was removed" : "could not be removed");
        }
    m_createdFiles.clear();
}

bool CExportEngine::ResultMessageShown(HRESULT result) {
    switch (static_cast<uint32_t>(result)) {
    case 0x80040007u:
    case 0x80040009u:
    case 0x8004000Du:
    case 0x8004000Fu:
    case 0x80040010u:
        return true;
    default:
        return false;
    }
}

namespace {

// The engine's own texts of the failures it explains; null for the others.
const char* EngineFailureReason(HRESULT result) {
    switch (static_cast<uint32_t>(result)) {
    case 0x80040007u:
        return "Exportation interrompue: place insuffisante sur le disque dur !";
    case 0x80040009u:
        return "Une erreur est survenue au cours de l'exportation MPEG avec Smart Rendering. Il est possible "
               "que le "
               "matériel source ne puisse être utilisé avec Smart Rendering. Veuillez désactiver l'option « "
               "Smart "
               "Rendering » dans les paramètres de l'encodeur et relancez le processus.";
    case 0x8004000Du:
        return "L'exportation ne peut pas changer la fréquence d'échantillonnage d'un son qui n'a pas 16 "
               "bits.";
    case 0x8004000Fu:
        return "Une erreur est survenue lors de l'exportation avec un codec vidéo externe. Veuillez vérifier "
               "et "
               "modifier si besoin vos paramètres d'exportation (résolution, format d'image, etc.). Il est "
               "parfois "
               "recommandé de rétablir les paramètres standards.";
    case 0x80040010u:
        return "Une erreur est survenue lors de l'exportation avec un codec audio externe. Veuillez vérifier "
               "et "
               "modifier si besoin vos paramètres d'exportation (résolution, format d'image, etc.). Il est "
               "parfois "
               "recommandé de rétablir les paramètres standards ou d'utiliser un autre codec.";
    default:
        return nullptr;
    }
}

// A run the user stopped (the export's cancel, a question answered with stop).
bool IsCancelResult(HRESULT result) {
    return result == OLE_E_NOCACHE || result == E_ABORT || result == static_cast<HRESULT>(0x80040006);
}

} // namespace

std::string CExportEngine::FailureText(HRESULT result, const std::string& target, const std::string& found,
                                       int osError) {
    if (SUCCEEDED(result) || result == E_PENDING || IsCancelResult(result))
        return {};
    std::string reason;
    if (!found.empty()) {
        reason = found;
    } else if (const char* own = EngineFailureReason(result)) {
        reason = own;
    } else if (osError == ENOSPC || osError == EDQUOT) {
        reason = EngineFailureReason(static_cast<HRESULT>(0x80040007u));
    } else if (osError == EFBIG) {
        reason = "Le fichier dépasse la taille permise sur ce disque.";
    } else if (osError == EROFS || osError == EACCES || osError == EPERM) {
        reason = "Le dossier de destination est protégé en écriture.";
    } else {
        const size_t slash = target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        if (!folder.empty() && !IsFolder(folder.c_str())) {
            reason = "Le dossier « " + folder + " » n'existe pas.";
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "Erreur 0x%08X.", static_cast<unsigned>(result));
            reason = text;
        }
    }
    return target.empty() ? reason : "L'exportation vers « " + target + " » a échoué.\n" + reason;
}

void CExportEngine::ShowResultMessage() {
    if ((m_job.ejp_ModeFlags & EJM_QUIET) || SUCCEEDED(m_result) || m_result == E_PENDING)
        return;
    if (!ResultMessageShown(m_result) || m_resultText.empty())
        return;
    MessageBoxA(nullptr, m_resultText.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void CExportEngine::PrePass() {
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_FLAGS;
    Check(m_exporter->GetExportInfo(&info, nullptr));
    if (!(info.vsi_ValidMask & VSI_MASK_FLAGS))
        Throw(E_FAIL, "no capability flags");
    const uint32_t caps = info.vsi_Flags;
    if (!(caps & (VSI_CAP_VIDEO_PREPASS | VSI_CAP_AUDIO_PREPASS)))
        return;
    const uint32_t mode = m_job.ejp_ModeFlags, output = m_job.ejp_OutputFlags,
                   exporter = m_job.ejp_ExporterFlags;
    uint32_t& m = m_job.ejp_ModeFlags;
    uint32_t& x = m_job.ejp_ExporterFlags;
    if (caps & VSI_CAP_VIDEO_PREPASS) {
        m |= EJM_VIDEO_PREPASS;
        x |= EJX_VIDEO_PREPASS;
    }
    if (caps & VSI_CAP_AUDIO_PREPASS) {
        m |= EJM_AUDIO_PREPASS;
        x |= EJX_AUDIO_PREPASS;
    }
    if ((m & EJM_VIDEO_PREPASS) && !(m & EJM_AUDIO_PREPASS) && !(m & EJM_NO_VIDEO))
        m |= EJM_NO_AUDIO;
    if ((m & EJM_AUDIO_PREPASS) && !(m & EJM_VIDEO_PREPASS) && !(m & EJM_NO_AUDIO))
        m |= EJM_NO_VIDEO;
    ExportLoop();
    if (m_resampler)
        Check(m_resampler->Init(m_arrangement->pi_Periods, int32_t(m_vsi.vsi_nSamplesPerSec),
                                m_vsi.vsi_FrameRate, 16, 2));
    m_job.ejp_ModeFlags = mode;
    m_job.ejp_OutputFlags = output;
    m_job.ejp_ExporterFlags = exporter;
}

void CExportEngine::OpenProgress() {
    // A cancel left in the program's progress by an earlier operation does not stop this export,
    // also when no progress is shown.
    if (m_callback && (m_job.ejp_ModeFlags & (EJM_NO_PROGRESS | EJM_NO_PROGRESS_FRAME))) {
        HRESULT zero = S_OK;
        m_callback->SetMode(UIC_SET_CONTINUE_RESULT, &zero, sizeof zero);
    }
    if (m_job.ejp_ModeFlags & EJM_NO_PROGRESS)
        return;
    if (m_status) {
        ExportProgressRecord record{};
        record.epr_Size = sizeof record;
        record.epr_Callback = m_callback;
        if (AttachUserInterface(m_status, &record) == S_OK && m_exporterDrawsProgress)
            m_exporterDrawsProgress = true;
        else
            m_exporterDrawsProgress = false;
    }
    if (m_job.ejp_ModeFlags & EJM_NO_PROGRESS_FRAME)
        return;
    const char* text =
        m_job.ejp_szProgressText[0] ? m_job.ejp_szProgressText : "Action « Mixdown » en cours...";
    const double total = double(m_rangeLength) * 1000.0 / double(m_arrangement->pi_Periods) + 0.5;
    if (m_callback) {
        m_callback->OpenProgress(text, nullptr, 0);
        if (m_globalProgress && total >= 1.0) {
            // The frames step in milliseconds of the movie: scaled to the display's 1000 steps, the
            // bar fills as the whole range is written, not after its first second.
            double scale = 1000.0 / total;
            m_callback->SetMode(UIC_SET_PROGRESS_SCALE, &scale, sizeof scale);
        }
        HRESULT zero = S_OK;
        m_callback->SetMode(UIC_SET_CONTINUE_RESULT, &zero, sizeof zero);
    } else {
        StartStatusProgressText(0, static_cast<int32_t>(std::min(total, 2.0e9)), text, 0, 0, 1);
        m_statusProgress = true;
    }
    m_progressStep = 0;
    m_progressOpen = true;
}

void CExportEngine::CloseProgress() {
    if (!m_progressOpen)
        return;
    m_progressOpen = false;
    if (m_callback)
        m_callback->CloseProgress();
    else if (m_statusProgress)
        EndStatusProgress();
    m_statusProgress = false;
}

void CExportEngine::StepProgress() {
    if (!m_progressOpen || m_exporterDrawsProgress || (m_job.ejp_ModeFlags & EJM_NO_PROGRESS))
        return;
    const int32_t step = static_cast<int32_t>(-1000.0 / m_vsi.vsi_FrameRate);
    if (m_callback) {
        m_callback->SetProgress(step);
    } else {
        m_progressStep -= step;
        UpdateStatusProgress(m_progressStep, 0);
    }
}

HRESULT CExportEngine::CheckCancel() {
    HRESULT hr = S_OK;
    if (m_callback) {
        if (m_callback->CheckContinue() != S_OK)
            hr = OLE_E_NOCACHE;
    } else if (++g_escapeChecks > 2 && (GetAsyncKeyState(VK_ESCAPE) & 0x8000)) {
        GlobalLogPrintf(1, "%sGetAsyncKeyState(VK_ESCAPE) == %d", kEngine, 1);
        hr = OLE_E_NOCACHE;
        if (!(m_job.ejp_ModeFlags & EJM_ESCAPE_AT_ONCE) && ConfirmExportCancel() == 1)
            hr = S_OK;
    }
    if (FAILED(hr))
        m_cancelled = true;
    return hr;
}

uint32_t CExportEngine::RenderOptions() const {
    return (m_job.ejp_OutputFlags & EJO_RENDER_2064) ? 2064u : 2068u;
}

uint32_t CExportEngine::BytesPerSampleFrame() const {
    return 2u * 2u;
}

void CExportEngine::InitWriterStep() {
    WAVEFORMATEX wf{};
    const bool audio = ExporterHasAudio(m_vsi) && !(m_job.ejp_ModeFlags & EJM_NO_AUDIO);
    if (audio) {
        wf.wFormatTag = m_vsi.vsi_wFormatTag;
        wf.nChannels = m_vsi.vsi_nChannels;
        wf.nSamplesPerSec = m_vsi.vsi_nSamplesPerSec;
        wf.nAvgBytesPerSec = m_vsi.vsi_nAvgBytesPerSec;
        wf.nBlockAlign = m_vsi.vsi_nBlockAlign;
        wf.wBitsPerSample = m_vsi.vsi_wBitsPerSample;
    }
    BITMAPINFOHEADER* frame = (m_job.ejp_ModeFlags & EJM_NO_VIDEO)
                                  ? nullptr
                                  : reinterpret_cast<BITMAPINFOHEADER*>(m_frameBuffer.data());
    const uint64_t frames = static_cast<uint64_t>(double(m_rangeLength) * m_vsi.vsi_FrameRate /
                                                  double(m_arrangement->pi_Periods));
    // The copier's frames join the writer's only when it takes the reference; otherwise every
    // frame is rendered.
    if (m_copier) {
        const DvCopyReference* reference = nullptr;
        if (!m_compressed || !m_copier->GetDvReference(&reference) ||
            FAILED(
                m_compressed->SetDvReference(2, reinterpret_cast<uintptr_t>(reference), sizeof *reference))) {
            GlobalLogPrintf(1, "%sthe DV writer takes no copied frames: DV smart copy is off", kEngine);
            m_copier.reset();
        }
    }
    // A writer that refused to start may hold a half-opened file: it is finished like an open one.
    m_writerOpen = true;
    Check(m_exporter->InitWriter(m_target.c_str(), frame, frames, audio ? &wf : nullptr,
                                 m_job.ejp_ExporterFlags));
    m_splitCountdown = 0;
}

// A finished export by references: its sound file stays beside the target and is listed with
// the written files; a target that holds no rendered frame (every stretch a reference into its
// source) is removed rather than left empty.
void CExportEngine::KeepDvReferenceFiles() {
    if (!m_copier || m_copier->Mode() != DVCOPY_MODE_REFERENCES)
        return;
    const bool rendered =
        std::any_of(m_references.begin(), m_references.end(), [&](const SourceVideoStream& r) {
            return m_target == r.svs_Path && r.svs_End > r.svs_Start;
        });
    if (!rendered && DeleteFileIfGiven(m_target.c_str())) {
        m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                     [&](const auto& f) { return f.first == m_target; }),
                      m_files.end());
        m_references.erase(std::remove_if(m_references.begin(), m_references.end(),
                                          [&](const SourceVideoStream& r) { return m_target == r.svs_Path; }),
                           m_references.end());
    }
    if (FileExists(m_copier->AudioPath().c_str())) {
        m_copier->KeepAudioFile();
        m_files.emplace_back(m_copier->AudioPath(), 0);
    }
}

// By references the copier hears of every rendered frame, which the target file holds.
void CExportEngine::NoteRenderedFrame(int32_t position) {
    if (!m_copier || m_copier->Mode() != DVCOPY_MODE_REFERENCES)
        return;
    int32_t count = 0;
    PlayListEntry* object = FindDvObject(m_arrangement, position, &count);
    DvCopyRequest request{m_arrangement,       object, position, m_rangeStart + m_rangeLength, nullptr,
                          DVCOPY_KIND_RENDERED};
    const HRESULT hr = m_copier->ProcessFrame(&request);
    if (FAILED(hr))
        Throw(hr, "the DV smart copier failed");
}

void CExportEngine::FinishWriterStep() {
    // The last stretch of a file's references closes with the file.
    if (m_copier && m_copier->Mode() == DVCOPY_MODE_REFERENCES) {
        m_copier->FinishReferences(m_arrangement);
        uint32_t count = 0;
        m_references.clear();
        if (SUCCEEDED(m_copier->GetCount(1, &count)))
            for (uint32_t i = 0; i < count; ++i) {
                SourceVideoStream entry{};
                if (SUCCEEDED(m_copier->GetEntry(1, i, &entry)))
                    m_references.push_back(entry);
            }
    }
    HRESULT hr = S_OK;
    if (m_compressed && m_compressed->ClearDvReference() == OLE_E_NOCACHE)
        hr = OLE_E_NOCACHE;
    // A writer that could not complete its file (the disk full at its last bytes) fails the run.
    m_writerOpen = false;
    const HRESULT finished = m_exporter->Finish();
    if (finished == OLE_E_NOCACHE)
        hr = OLE_E_NOCACHE;
    else if (FAILED(finished))
        m_finishFailure = finished;
    if (hr == OLE_E_NOCACHE && !FAILED(m_result)) {
        m_result = OLE_E_NOCACHE;
        m_cancelled = true;
    }
    EndBouncePerformanceLog(m_arrangement);
}

void CExportEngine::ExportLoop() {
    if (!(m_vsi.vsi_FrameRate > 0.0))
        Throw(E_FAIL, "no frame rate");
    ProjektInfo* a = m_arrangement;
    const double savedFrameRate = a->pi_FrameRate;
    const int32_t savedCursor = a->RangeInfo.ri_Left, savedRight = a->RangeInfo.ri_Right;
    const uint32_t mode = m_job.ejp_ModeFlags;
    const bool audioOff = (mode & EJM_NO_AUDIO) != 0;
    const bool videoOff = (mode & EJM_NO_VIDEO) != 0;
    const double rate = double(a->pi_Periods);
    const double perFrame = rate / m_vsi.vsi_FrameRate;
    const double exportPerFrame =
        m_resampler ? double(m_vsi.vsi_nSamplesPerSec) / m_vsi.vsi_FrameRate : perFrame;
    double tempo = PlayTempoFactor(a);
    if (!(tempo > 0.0))
        tempo = 1.0;
    double toExport =
        double(std::min<int64_t>(m_rangeLength,
                                 a->pi_Size - m_rangeStart > 0 ? a->pi_Size - m_rangeStart : m_rangeLength)) /
        tempo;
    if (m_resampler)
        toExport *= m_resampler->Ratio();
    a->pi_FrameRate = m_vsi.vsi_FrameRate;
    // Each pass starts without a segment: the first frame of each is its first frame again.
    m_declinedSegment = m_smartSegment = m_stillSegment = -1;
    m_noPictureNumbers.clear();
    HRESULT failure = S_OK;
    InitWriterStep();
    // A render of every frame makes the next picture (or field) ahead while this one is written,
    // where the export has helper threads at all (MOVANTO_EXPORT_THREADS=1: none).
    if (!videoOff && TPictureBands::DefaultHelpers() > 0 && RendersEveryFrame())
        m_ahead = std::make_unique<CPictureAhead>(
            [this](int32_t at) { return RenderPicture(at, "CExportEngine::StepWriteVideoFrame"); });
    struct AheadEnds {
        std::unique_ptr<CPictureAhead>& ahead;
        ~AheadEnds() { ahead.reset(); }
    } aheadEnds{m_ahead};
    try {
        if (!audioOff) {
            const int32_t end = static_cast<int32_t>(std::min<int64_t>(
                INT32_MAX, m_rangeStart + m_rangeLength + 2 * static_cast<int64_t>(perFrame + 1)));
            if (!OpenMixdownPlayUnit(a, int32_t(m_rangeStart), end, m_unit.get(),
                                     m_vsi.vsi_nChannels == 6 ? 6 : 2))
                Throw(E_FAIL, "the mixdown could not be opened");
            m_playUnitOpen = true;
        }
        int32_t mixPosition = int32_t(m_rangeStart);
        double samplesDone = 0;
        uint64_t frameIndex = 0;
        int64_t sourceFrame = 0;
        m_position = m_rangeStart;
        for (int64_t index = 0; samplesDone + 1 < toExport; ++index) {
            if (const HRESULT c = CheckCancel(); FAILED(c))
                Throw(c, "user cancel");
            if (m_splitHappened) {
                frameIndex = 0;
                m_splitHappened = false;
            }
            const int32_t framePosition = mixPosition;
            int32_t samples = 0;
            if (audioOff) {
                samples = static_cast<int32_t>(perFrame);
            } else {
                samples = SamplesOfFrame(index, exportPerFrame);
                if (videoOff && samples > toExport - samplesDone)
                    samples = static_cast<int32_t>(toExport - samplesDone);
            }
            if (samples < 1)
                Throw(E_FAIL, "no samples in the frame");
            StepProgress();
            int16_t* audio = nullptr;
            uint32_t count = 0;
            if (!audioOff) {
                auto mixBlock = [&](int32_t n) -> const int16_t* {
                    const int32_t before = mixPosition;
                    const int16_t* block = MixNextAudioBlock(m_unit.get(), n, &mixPosition);
                    if (!block)
                        Throw(E_FAIL, "the mixdown failed");
                    if (mixPosition == before)
                        Throw(E_FAIL, "the mixdown did not advance: the switch that silences the audio "
                                      "calculation does not work correctly");
                    return block;
                };
                if (m_resampler) {
                    while (!m_resampler->Frame()) {
                        const int32_t n = SamplesOfFrame(sourceFrame++, perFrame);
                        const int16_t* block = mixBlock(n);
                        const HRESULT r = m_resampler->Resample(block, uint32_t(n) * BytesPerSampleFrame());
                        Check(r);
                    }
                    audio = m_resampler->Frame();
                    count = uint32_t(m_resampler->FrameSize());
                    // Without pictures the sound ends where the movie does, not at a frame's end.
                    if (videoOff && count > toExport - samplesDone)
                        count = uint32_t(std::max<int64_t>(1, std::llround(toExport - samplesDone)));
                } else {
                    audio = const_cast<int16_t*>(mixBlock(samples));
                    count = uint32_t(samples);
                }
                if (!audio || count == 0)
                    Throw(E_FAIL, "no audio for the frame");
            }
            int32_t position = audioOff ? int32_t(m_rangeStart + int64_t(samplesDone)) : framePosition;
            position = static_cast<int32_t>(position * tempo);
            if (!(mode & EJM_SINGLE_FRAME))
                position = SnapProjektPosToFrame(a, position, 0.5);
            CheckSplit();
            StepProprietaryData(frameIndex);
            if (!videoOff && !StepFrameVariant(frameIndex, position, samples)) {
                // The next frame's position: the mix has reached it, or the sound's count has.
                int32_t next = -1;
                const double after = samplesDone + (audioOff ? samples : count);
                if (m_ahead && after + 1 < toExport) {
                    next = audioOff ? int32_t(m_rangeStart + int64_t(after)) : mixPosition;
                    next = static_cast<int32_t>(next * tempo);
                    if (!(mode & EJM_SINGLE_FRAME))
                        next = SnapProjektPosToFrame(a, next, 0.5);
                }
                StepWriteVideoFrame(frameIndex, position, next);
                NoteRenderedFrame(position);
            }
            if (!audioOff)
                StepWriteAudio(audio, count, uint64_t(samplesDone));
            if (m_splitDue) {
                SplitNow();
                a->RangeInfo.ri_Left = position;
            }
            BouncePerformanceLogFrame(a, position);
            ++frameIndex;
            ++m_framesWritten;
            if (m_resampler && !audioOff) {
                m_resampler->Consume();
                samplesDone = m_resampler->SamplesDelivered() > 0 ? double(m_resampler->SamplesDelivered())
                                                                  : exportPerFrame;
            } else {
                samplesDone += audioOff ? samples : count;
            }
            m_position += samples;
        }
        m_result = S_OK;
    } catch (const CInfoException& e) {
        failure = e.GetResult();
        if (m_callback) {
            GlobalLogPrintf(1, "Export aborted: UserInterface -> SET_CONTINUE_RESULT -> %.8u",
                            static_cast<unsigned>(failure));
            HRESULT code = failure;
            m_callback->SetMode(UIC_SET_CONTINUE_RESULT, &code, sizeof code);
        }
        m_result = failure;
    }
    m_ahead.reset(); // the picture being made ahead is waited for: it renders at the export's rate
    a->pi_FrameRate = savedFrameRate;
    a->RangeInfo.ri_Left = savedCursor;
    a->RangeInfo.ri_Right = savedRight;
    if (m_playUnitOpen) {
        CloseMixdownPlayUnit(m_unit.get());
        m_playUnitOpen = false;
    }
    FinishWriterStep();
    if (FAILED(failure))
        Throw(failure);
    if (FAILED(m_finishFailure))
        Throw(m_finishFailure, "the writer could not finish its file");
    if (m_result == OLE_E_NOCACHE)
        Throw(OLE_E_NOCACHE, "cancelled inside the exporter");
}

uint8_t* CExportEngine::FrameTarget() {
    if (!m_frameProvider)
        return m_frameBuffer.data();
    void* lent = nullptr;
    uint32_t lentSize = 0;
    if (FAILED(m_frameProvider->GetFrameBuffer(&lent, &lentSize, 0)) || !lent ||
        lentSize < m_frameBuffer.size())
        Throw(E_FAIL, "the lent frame buffer is missing or too small");
    std::memcpy(lent, m_frameBuffer.data(), sizeof(BITMAPINFOHEADER));
    return static_cast<uint8_t*>(lent);
}

IWOXVideoFrame* CExportEngine::RenderPicture(int32_t at, const char* who) {
    VideoFrameRequest request;
    InitProjectFrameRequestRGB24(&request, m_arrangement, m_width, m_height);
    // The picture is placed for the aspect the output holds and flags: a 16:9 output of a 4:3
    // movie pillarboxes its 4:3 clips instead of stretching them.
    if (m_vsi.vsi_AspectRatio >= 0.1 && m_vsi.vsi_AspectRatio <= 10.0)
        SetVideoFrameRequestAspect(&request, m_vsi.vsi_AspectRatio);
    IWOXVideoFrame* frame =
        GetVideoFrameFromVIPDefault(m_arrangement, at, &request, RenderOptions(), m_allocator);
    if (!frame)
        Throw(E_FAIL, (std::string(who) + ": DrawRealTimeBMPandAVI_ == NULL !").c_str());
    const BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    if (!header || !frame->GetBits() || header->biWidth != m_width ||
        std::abs(header->biHeight) != m_height || header->biBitCount != 24) {
        frame->Release();
        Throw(E_FAIL,
              (std::string(who) + ": DrawRealTimeBMPandAVI_ delivers a wrong BITMAPINFOHEADER").c_str());
    }
    return frame;
}

void CExportEngine::CopyPicture(IWOXVideoFrame* frame, uint8_t* into) const {
    const BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    const int32_t rowBytes = (m_width * 3 + 3) & ~3;
    const int32_t sourceRow = (header->biWidth * 3 + 3) & ~3;
    if (header->biHeight > 0 && sourceRow == rowBytes) {
        std::memcpy(into, bits, size_t(rowBytes) * size_t(m_height));
        return;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        // Bottom-up rows in the target; a top-down source is turned.
        const int32_t from = header->biHeight > 0 ? y : m_height - 1 - y;
        std::memcpy(into + size_t(y) * size_t(rowBytes), bits + size_t(from) * size_t(sourceRow),
                    size_t(m_width) * 3);
    }
}

bool CExportEngine::RendersEveryFrame() const {
    for (int32_t i = 0; i < m_segmenter.GetSegmentCount(); ++i) {
        CExportSegment segment;
        if (!m_segmenter.GetSegment(i, &segment) || segment.es_Mode != SEG_RENDER)
            return false;
    }
    return true;
}

bool CExportEngine::ShowsOnePicture(int32_t a, int32_t b) {
    PlayListEntry* object = m_segmenter.PlainVideoOver(std::min(a, b), std::max(a, b));
    ProjektInfo* source = object ? object->ple_PI : nullptr;
    IWOXVideoStream* reader = source ? source->pi_VideoReader : nullptr;
    if (!reader || ObjectNeedsPreprocessing(object, 0) ||
        std::find(m_noPictureNumbers.begin(), m_noPictureNumbers.end(), reader) != m_noPictureNumbers.end())
        return false;
    const SIZE frame{m_width, m_height};
    const double aspect = m_vsi.vsi_AspectRatio;
    DRECT placeA{}, placeB{};
    uint32_t movesA = 0, movesB = 0;
    GetPLEPosRectD(&placeA, object, m_arrangement, a, frame, aspect, &movesA, 0, 0);
    GetPLEPosRectD(&placeB, object, m_arrangement, b, frame, aspect, &movesB, 0, 0);
    if (((movesA | movesB) & POSRECT_ANIMATED_MASK) || std::memcmp(&placeA, &placeB, sizeof placeA) != 0)
        return false;
    int32_t fadeIn = 0;
    if (GetObjectOpacityLevel256(object, m_arrangement, a, 0, 0, &fadeIn) !=
        GetObjectOpacityLevel256(object, m_arrangement, b, 0, 0, &fadeIn))
        return false;
    int64_t start = 0;
    if (reader->GetStreamTime(WOX_STREAM_TIME_START, WOX_UNIT_MILLISECONDS, &start) != S_OK)
        return false;
    // The picture the reader shows at the millisecond the engine asks it for at the position.
    const auto number = [&](int32_t at, int64_t* n) {
        int64_t ms =
            SamplesToMilliSecondsForGetVideoFrame(object, CalcLocalPosition(object, at, CALC_LOCAL_LOOPING));
        if (ms < start)
            return false;
        BITMAPINFOHEADER* picture = nullptr;
        if (reader->GetVideoFrame(WOX_UNIT_MILLISECONDS, &ms, nullptr, &picture, 0,
                                  WOX_READ_PICTURE_NUMBER) != S_OK)
            return false;
        if (picture) { // a reader that does not tell its pictures' numbers; not asked again
            m_noPictureNumbers.push_back(reader);
            return false;
        }
        *n = ms;
        return true;
    };
    int64_t first = -1, second = -1;
    return number(a, &first) && number(b, &second) && first >= 0 && first == second;
}

void CExportEngine::StepWriteVideoFrame(uint64_t frameIndex, int32_t position, int32_t next) {
    const double rate = double(m_arrangement->pi_Periods);
    const int32_t fieldOffset = static_cast<int32_t>(rate / (2.0 * m_vsi.vsi_FrameRate) + 0.999999);
    const int32_t secondAt = m_job.ejp_ModeFlags & EJM_SINGLE_FRAME ? position : position + fieldOffset;
    // Both fields of one picture (a progressive source's frame shown throughout) are that
    // picture: it is rendered once and written whole.
    int32_t fields = HasFields() ? 2 : 1;
    uint8_t* target = FrameTarget();
    const int32_t rowBytes = (m_width * 3 + 3) & ~3;
    // What the writer gets: the export's own buffer, or the renderer's frame itself.
    BITMAPINFOHEADER* picture = reinterpret_cast<BITMAPINFOHEADER*>(target);
    IWOXVideoFrame* handedOver = nullptr;
    for (int32_t h = 0; h < fields; ++h) {
        const int32_t at = h > 0 ? secondAt : position;
        IWOXVideoFrame* frame = m_ahead ? m_ahead->Take(at) : nullptr;
        if (!frame)
            frame = RenderPicture(at, "CExportEngine::StepWriteVideoFrame");
        // Asked while no picture is being made: the reader is not busy for the engine.
        if (h == 0 && fields == 2 && ShowsOnePicture(position, secondAt))
            fields = 1;
        // Ahead: this frame's second field, else the next frame's first picture.
        const int32_t then = h + 1 < fields ? secondAt : next;
        if (m_ahead && then >= 0)
            m_ahead->Start(then);
        const BITMAPINFOHEADER* header = frame->GetBitmapInfo();
        // A whole picture rendered as the writer's own layout (a packed bottom-up DIB with the
        // header the writer was opened with) goes to the writer as it is: every writer only reads
        // the picture it is handed, during the call.
        if (fields == 1 && target == m_frameBuffer.data() &&
            frame->GetBits() == reinterpret_cast<const BYTE*>(header) + sizeof *header &&
            std::memcmp(header, m_frameBuffer.data(), sizeof *header) == 0) {
            handedOver = frame; // released once the writer has it
            picture = const_cast<BITMAPINFOHEADER*>(header);
            break;
        }
        CopyPicture(frame, (h == 0 ? target : m_fieldBuffer.data()) + sizeof(BITMAPINFOHEADER));
        frame->Release();
    }
    if (fields == 2)
        CombineHalfPictures(target + sizeof(BITMAPINFOHEADER),
                            m_fieldBuffer.data() + sizeof(BITMAPINFOHEADER), rowBytes, m_height,
                            m_vsi.vsi_FieldOrder);
    uint32_t written = 0;
    const HRESULT hr =
        m_exporter->WriteVideoFrame(EXPORT_VIDEO_FORMAT, frameIndex, picture, &written,
                                    (m_job.ejp_ModeFlags & EJM_VIDEO_PREPASS) ? WVF_VIDEO_PREPASS : 0);
    if (handedOver)
        handedOver->Release();
    Check(hr);
    m_bytesWritten += written;
}

void CExportEngine::DvSmartCopyPrepass() {
    m_copier.reset();
    m_declinedSegment = -1;
    m_references.clear();
    if (m_vsi.vsi_FormatCode != 8 || !(m_job.ejp_ModeFlags & EJM_DV_SMART_COPY))
        return;
    if (m_job.ejp_ModeFlags & EJM_NO_VIDEO)
        Throw(E_INVALIDARG, "DV smart copy without video");
    m_copier = std::make_unique<CSmartCopier>(m_exporter);
    const double frameMs = m_vsi.vsi_FrameRate > 0 ? 1000.0 / m_vsi.vsi_FrameRate : 0.0;
    std::string audio = m_target;
    if (const size_t dot = audio.find_last_of('.');
        dot != std::string::npos && audio.find_first_of("/\\", dot) == std::string::npos)
        audio.erase(dot);
    audio += ".WAV";
    if (m_job.ejp_ModeFlags & EJM_DV_WHOLE_SEGMENTS) {
        const int64_t seconds = m_arrangement->pi_Periods > 0 ? m_rangeLength / m_arrangement->pi_Periods : 0;
        const HRESULT answer =
            m_copier->AskSplitDvAndReferences(m_job.ejp_ModeFlags, seconds, m_target.c_str());
        if (FAILED(answer))
            Throw(answer, "SPLIT_DV_AND_REFERENCES");
        if (answer == 1)
            m_job.ejp_ModeFlags &= ~EJM_DV_WHOLE_SEGMENTS;
    }
    const bool references = (m_job.ejp_ModeFlags & EJM_DV_WHOLE_SEGMENTS) != 0;
    // The copier removes its sound file with the references: an existing file of that name is
    // replaced only when the user agrees, before the copier owns the name.
    if (references && FileExists(audio.c_str())) {
        bool agreed = false;
        if (!(m_job.ejp_ModeFlags & EJM_QUIET)) {
            char question[MAX_PATH + 96];
            std::snprintf(question, sizeof question,
                          "Le fichier \n'%s' \nexiste déjà ! Souhaitez-vous l'écraser ?", audio.c_str());
            agreed = MessageBoxA(nullptr, question, "Écraser", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
        }
        if (!agreed || !DeleteFileIfGiven(audio.c_str()) || FileExists(audio.c_str()))
            Throw(E_FAIL, "the sound file of the DV references exists and is not replaced");
    }
    if (!m_copier->Open(references ? DVCOPY_MODE_REFERENCES : DVCOPY_MODE_COPY, frameMs, m_target.c_str(),
                        audio.c_str()))
        Throw(E_FAIL, "the DV smart copier could not be opened");
    if (!m_copier->Ready()) {
        GlobalLogPrintf(1, "%sthe DV smart copier has no frame buffer: every frame is rendered", kEngine);
        m_copier.reset();
        m_job.ejp_ModeFlags &= ~EJM_DV_WHOLE_SEGMENTS;
        return;
    }
    if (references)
        DvAudioPrepass(audio);
}

// The sound of a DV export by references goes beforehand into its own WAVE file beside the
// target: the references carry pictures only.
void CExportEngine::DvAudioPrepass(const std::string& audio) {
    IWOXVideoExport* wav = CreateWAVExport();
    if (!wav)
        Throw(E_POINTER, "no WAV exporter for the DV sound");
    WAVEFORMATEX wf{};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = m_vsi.vsi_nChannels ? m_vsi.vsi_nChannels : 2;
    wf.nSamplesPerSec = m_vsi.vsi_nSamplesPerSec ? m_vsi.vsi_nSamplesPerSec : 48000;
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = uint16_t(wf.nChannels * 2);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    const HRESULT prepared = wav->PrepareSettings(&wf, EXPORT_PREPARE_AUDIO_FORMAT, 1, 0, nullptr);
    if (FAILED(prepared)) {
        wav->Release();
        Throw(prepared, "the WAV exporter refused the DV sound format");
    }
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_pProject = m_arrangement;
    job.ejp_pExporter = wav;
    job.SetTargetFile(audio.c_str());
    job.ejp_ModeFlags = EJM_NO_POST_ACTIONS | EJM_NO_VIDEO | EJM_NO_PROGRESS_FRAME | EJM_KEEP_ASPECT |
                        EJM_PREPARED | EJM_NO_COLOR_ANNOUNCE | (m_job.ejp_ModeFlags & EJM_QUIET);
    job.ejp_PrepareMode = 1;
    job.ejp_RangeMode = EJR_EXPLICIT;
    job.ejp_RangeStart = m_rangeStart;
    job.ejp_RangeLength = m_rangeLength;
    std::snprintf(job.ejp_szProgressText, sizeof job.ejp_szProgressText, "%s",
                  "Préparation de la piste audio pour l'exportation numérique...");
    // The nested export takes the arrangement's exporter slot and export state for its time.
    IWOXVideoExport* slot = m_arrangement->pi_Exporter;
    const uint32_t exportFlags = m_arrangement->pi_ExportFlags;
    m_arrangement->pi_Exporter = nullptr;
    HRESULT hr = E_FAIL;
    {
        CExportEngine nested;
        hr = nested.Run(job);
    }
    m_arrangement->pi_Exporter = slot;
    m_arrangement->pi_ExportFlags = exportFlags;
    wav->Release();
    if (FAILED(hr))
        Throw(hr, "the sound of the DV references could not be written");
    // The main pass writes the pictures only.
    m_job.ejp_ModeFlags |= EJM_NO_AUDIO;
}

void CExportEngine::StepWriteAudio(int16_t* samples, uint32_t count, uint64_t samplesDone) {
    if (m_vsi.vsi_nChannels == 1)
        MakeMono(samples, count, m_job.ejp_ModeFlags);
    uint32_t written = 0;
    Check(m_exporter->WriteAudioBuffer(EXPORT_AUDIO_FORMAT, samplesDone, samples, count, &written,
                                       (m_job.ejp_ModeFlags & EJM_AUDIO_PREPASS) ? WAB_AUDIO_PREPASS : 0));
    m_bytesWritten += written;
}

void CExportEngine::StepProprietaryData(uint64_t frameIndex) {
    if (!m_callback)
        return;
    auto* source = Query<IWOXProprietaryDataSource>(m_callback, IID_IWOXProprietaryDataSource);
    if (!source)
        return;
    uint32_t length = 0;
    const void* data = nullptr;
    if (source->GetProprietaryData(1, EXPORT_VIDEO_FORMAT, frameIndex, &length, &data, 0) == S_OK && data)
        m_exporter->WriteProprietaryData(EXPORT_VIDEO_FORMAT, frameIndex, data, length, 0);
    source->Release();
}

void CExportEngine::CheckSplit() {
    m_splitDue = false;
    if (m_splitter || (m_job.ejp_OutputFlags & EJO_NO_FILE))
        return;
    if (--m_splitCountdown <= 0) {
        m_splitCountdown = 20;
        Check(CheckDiskSpaceForExport(m_target.c_str(), &m_splitCountdown, BytesStillNeeded()));
    }
    if (m_maxFileSize && m_bytesWritten + kSplitReserve > m_maxFileSize)
        m_splitDue = true;
}

void CExportEngine::SplitNow() {
    m_bytesWritten = 0;
    FinishWriterStep();
    if (FAILED(m_finishFailure))
        Throw(m_finishFailure, "the writer could not finish its file");
    char next[MAX_PATH];
    std::snprintf(next, sizeof next, "%s", m_target.c_str());
    Check(MakeNextNumberedFileName(next, (m_job.ejp_OutputFlags & EJO_OVERWRITE) != 0));
    m_target = next;
    NoteNewFile(m_target);
    m_files.emplace_back(m_target, 0);
    if (m_copier)
        m_copier->StartRenderedFile(m_target.c_str());
    InitWriterStep();
    m_splitHappened = true;
    m_splitDue = false;
}

HRESULT CExportEngine::GetFileCount(int32_t* count) const {
    if (!count)
        return E_POINTER;
    if (FAILED(m_result)) {
        *count = -1;
        return E_FAIL;
    }
    *count = static_cast<int32_t>(m_files.size());
    return S_OK;
}

HRESULT CExportEngine::GetFileName(int32_t index, char* buffer, size_t size) const {
    if (FAILED(m_result))
        return E_FAIL;
    if (index < 0 || size_t(index) >= m_files.size() || !buffer || size == 0)
        return E_INVALIDARG;
    const std::string& name = m_files[size_t(index)].first;
    const size_t n = std::min(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return name.size() < size ? S_OK : E_FAIL;
}

HRESULT CExportEngine::GetExportRange(int64_t* start, int64_t* length) const {
    if (FAILED(m_result))
        return E_FAIL;
    if (start)
        *start = m_rangeStart;
    if (length)
        *length = m_rangeLength;
    return S_OK;
}

// ---- CExport ---------------------------------------------------------------------------------

CExport::CExport() : m_engine(std::make_unique<CExportEngine>()) {}

CExport::~CExport() = default;

HRESULT CExport::Run(ExportJobParams* job) {
    if (!job)
        return E_INVALIDARG;
    if (const HRESULT hr = CExportEngine::IsPlayingAndStopIt(job->ejp_pProject); FAILED(hr)) {
        GlobalLogPrintf(1, "CExportEngine::IsPlayingAndStopIt failed");
        return hr;
    }
    // A job that asks for configuration runs as the configurator prepared it.
    if ((job->ejp_ModeFlags & EJM_EASY_PREPARE) && !(job->ejp_ModeFlags & EJM_PREPARED)) {
        CExportConfigZeza configurator;
        ExportJobParams prepared;
        HRESULT hr = configurator.Configure(job, &prepared);
        if (FAILED(hr))
            return hr;
        hr = Run(&prepared);
        prepared.ejp_pExporter->Release();
        return hr;
    }
    ExportJobParams engineJob;
    InitExportJobParams(&engineJob);
    engineJob.ejp_pProject = job->ejp_pProject;
    engineJob.ejp_pfnCreateExporter = job->ejp_pfnCreateExporter;
    engineJob.ejp_pExporter = job->ejp_pExporter;
    engineJob.ejp_TitleId = job->ejp_TitleId;
    std::memcpy(engineJob.ejp_szTargetFile, job->ejp_szTargetFile, sizeof engineJob.ejp_szTargetFile);
    engineJob.ejp_szTargetFile[sizeof engineJob.ejp_szTargetFile - 1] = 0;
    engineJob.ejp_pUserInterface = job->ejp_pUserInterface;
    std::memcpy(engineJob.ejp_szExtension, job->ejp_szExtension, sizeof engineJob.ejp_szExtension);
    engineJob.ejp_szExtension[sizeof engineJob.ejp_szExtension - 1] = 0;
    std::memcpy(engineJob.ejp_szProgressText, job->ejp_szProgressText, sizeof engineJob.ejp_szProgressText);
    engineJob.ejp_szProgressText[sizeof engineJob.ejp_szProgressText - 1] = 0;
    engineJob.ejp_PrepareMode = job->ejp_PrepareMode;
    engineJob.ejp_ExporterFlags = job->ejp_ExporterFlags;
    engineJob.ejp_ModeFlags = job->ejp_ModeFlags;
    engineJob.ejp_OutputFlags = job->ejp_OutputFlags;
    engineJob.ejp_RangeMode = job->ejp_RangeMode;
    engineJob.ejp_RangeStart = job->ejp_RangeStart;
    engineJob.ejp_RangeLength = job->ejp_RangeLength;
    engineJob.ejp_EndAction = job->ejp_EndAction;
    engineJob.ejp_TransferKind = job->ejp_TransferKind;
    std::memcpy(engineJob.ejp_szAuxText1, job->ejp_szAuxText1, sizeof engineJob.ejp_szAuxText1);
    std::memcpy(engineJob.ejp_szAuxText2, job->ejp_szAuxText2, sizeof engineJob.ejp_szAuxText2);
    engineJob.ejp_MaxFileSize = job->ejp_MaxFileSize;
    const HRESULT hr = m_engine->Run(engineJob);
    if (FAILED(hr))
        return hr;
    return S_OK;
}
