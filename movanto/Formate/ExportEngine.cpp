/*
 * Carries an export job from request to result. CExport::Run stops playback, has the job
 * configured when it asks for that, and hands a field-by-field copy to CExportEngine::Run. There a
 * failing step throws CInfoException, one catch turns it into m_result, and the cleanup below the
 * catch serves success and failure alike. m_result also gates the getters: it starts as E_PENDING,
 * and file names and range are answered only once it holds a success. The static checks need no
 * running engine, and the free mixdown functions are used in the order open, mix, close on one
 * PlayUnit.
 */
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

// The last argument has no effect here: the mix is handed out as 16-bit stereo whatever is passed.
bool OpenMixdownPlayUnit(ProjektInfo* arrangement, int32_t start, int32_t end, PlayUnit* unit, int32_t) {
    // A stop left asked for by an earlier mix that reached its range's end would hold this one.
    SetPlayStopRequest(0);
    return PrepareExportPlayUnit(arrangement, start, end, unit);
}

const int16_t* MixNextAudioBlock(PlayUnit* unit, int32_t frames, int32_t* position) {
    // A sample frame is two 16-bit samples, so 4 bytes: 1602 frames need a play buffer of at least
    // 6408 bytes. A larger request is refused, not cut down.
    if (!unit || frames < 1 || frames * 4 > unit->pu_PlayBufferBytes)
        return nullptr;
    // The block size is stored before the span check and the fill, which get nothing but the unit
    // to learn it from. Each call may therefore ask for another size.
    unit->pu_SamplesPerBuffer = frames;
    if (!CheckPlaySpan(unit) || !FillNextPlayBuffer(unit, 1, -1))
        return nullptr;
    if (position)
        *position = unit->pu_MixPosition;
    // The samples stay in the unit's own play buffer, the one of the current slot. The caller
    // neither frees them nor may use them after the unit is closed.
    return reinterpret_cast<const int16_t*>(unit->pu_PlayBuffers[unit->pu_SlotIndex]);
}

void CloseMixdownPlayUnit(PlayUnit* unit) {
    if (!unit)
        return;
    // The project is read from the unit, so its effects have to be released before the unit itself
    // is.
    if (unit->pu_Project)
        ReleaseEffectsAfterPlayback(unit->pu_Project, 0);
    ReleasePlayUnit(unit);
    // The mix stops itself at the range's end: that stop is the export's, not playback's.
    SetPlayStopRequest(0);
}

int32_t SamplesOfFrame(int64_t index, double perFrame) {
    // Both ends are truncated from the start of the count, so the fractions never add up to a
    // drift: n frames from index 0 hold trunc(n x perFrame) samples together. With 1601.6 samples
    // per frame, frames 0, 1 and 2 get 1601, 3203 - 1601 = 1602 and 4804 - 3203 = 1601.
    return static_cast<int32_t>(static_cast<int64_t>(double(index + 1) * perFrame) -
                                static_cast<int64_t>(double(index) * perFrame));
}

void MakeMono(int16_t* samples, uint32_t frames, uint32_t modeFlags) {
    for (uint32_t i = 0; i < frames; ++i) {
        // Both samples are read before the write, and the write position i never passes the read
        // position 2i, which is what makes working in place possible. The sum is formed in 32
        // bits, as 30000 + 30000 would not fit into 16. Left wins when both flags are set, and the
        // second half of the buffer keeps its old content.
        const int32_t l = samples[2 * i], r = samples[2 * i + 1];
        samples[i] = static_cast<int16_t>((modeFlags & EJM_MONO_LEFT)    ? l
                                          : (modeFlags & EJM_MONO_RIGHT) ? r
                                                                         : (l + r) >> 1);
    }
}

void CombineHalfPictures(uint8_t* target, const uint8_t* second, int32_t rowBytes, int32_t height,
                         uint32_t fieldOrder) {
    // Rows count from the bottom of the picture. With a height of 4, field order 1 copies rows 0
    // and 2 from the second picture, and every other value copies rows 1 and 3. The remaining rows
    // of the target stay untouched.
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
    // Without a reader there is no height to ask for: a generated picture then counts as large, a
    // plain video does not. With a reader the height decides for both kinds.
    if (!reader)
        return (kind & kGenerated) != 0;
    VideoStreamInfo info{};
    info.vsi_Size = sizeof info;
    info.vsi_ValidMask = VSI_MASK_ALL;
    if (FAILED(reader->GetStreamInfo(&info)))
        return false;
    // The difference is taken in 64 bits so that extreme rectangle values cannot overflow. A top
    // of 0 and a bottom of 480 just count as large; a rectangle with bottom above top gives a
    // negative height and does not.
    return int64_t(info.vsi_Source.bottom) - info.vsi_Source.top >= 480;
}

} // namespace

int32_t ProjectHasLargeVideo(ProjektInfo* arrangement) {
    if (!arrangement || arrangement->pi_Type == PI_TYPE_WAVE)
        return 0;
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t)) {
        // A muted track is skipped whole, so a large video on it does not count.
        if (t->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE)
            continue;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (IsLargeVideoSource(o))
                return 1;
    }
    return 0;
}

// The calls without an argument are separate functions, not a recursion into this overload.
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

// The destructor's body belongs in a source file that knows CSmartCopier and PlayUnit in full: the
// header only declares them, and the unique_ptr members need the complete types to delete them.
CExportEngine::~CExportEngine() {
    ReleaseAll();
}

// Sets values back but frees nothing: the arrangement pointer is dropped and the play unit is
// overwritten with zeros. Whatever they still hold must be given back by ReleaseAll first, as Run
// does. The list of written files is not touched here; Run clears it itself.
void CExportEngine::Reset() {
    // E_PENDING is itself a failure code, so the getters answer E_FAIL until a run has succeeded.
    // FailureText and ShowResultMessage test for it by name to stay silent about a run that has
    // not ended.
    m_result = E_PENDING;
    m_arrangement = nullptr;
    std::memset(&m_job, 0, sizeof m_job);
    std::memset(&m_vsi, 0, sizeof m_vsi);
    // Has to follow the memset, which would wipe the size again.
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
    // Stays -1, the mark for an unknown size, when the exporter offers no bitrate interface, the
    // bitrate is missing or 0, or the computed size is not positive. The disk check is made in all
    // these cases too.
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
            // The marked range replaces the full length only when it is a real one. A missing or
            // empty range leaves the estimate at the arrangement's end.
            if (useRange) {
                const int32_t start = GetRangeStartPos(arrangement), end = GetRangeEndPos(arrangement);
                if (start >= 0 && end > start)
                    length = double(end) - double(start);
            }
            // If length / pi_Periods is 600 and bits is 8,000,000, this gives 690,000,000 bytes,
            // where a plain division by eight bits per byte would give 600,000,000. The estimate
            // so lies 15 percent above the bare stream.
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
        // An exporter of another format ends here with the success of GetExportInfo; the codec
        // question is put to the MPEG type alone.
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
    // The size goes in as the room available and is compared afterwards, so a parameter of another
    // width counts as unreadable. The caller's value is set to 0 before the read, also when there
    // is no parameter interface.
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
    // The results are collected in locals and written out after the try block, so the outputs are
    // set on failure too, and each of them may be null.
    bool smart = false, dp4 = false;
    HRESULT result = S_OK;
    IWOXCompressedVideoExport* compressed = nullptr;
    try {
        // Even the argument check throws, so that every failure leaves by the same way: both
        // answers false, the interface released, the error code returned.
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
        // The plan covers the whole project from 0 to the end of its last object, not a marked
        // range. withFlag4 adds bit 4 to the planning options (0x520 becomes 0x524).
        segmenter.Segment(0, GetEndOfLastObject(project, 1), project, exporter, compressed,
                          withFlag4 ? 0x524u : 0x520u);
        // allAc3 starts true and is only ever refuted, by a DP4 copy segment with another sound or
        // without a source record. A project with no such segment leaves it true, which is why the
        // final answer also asks IsDp4SmartCopy.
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
        // With smart rendering off or unreadable nothing is planned: ran stays false and the
        // method still returns S_OK.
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
                // A project whose plan fails is logged and passed over; it neither ends the check
                // nor changes what the others contributed. One project with a GOP copy of AC-3
                // sources is enough for the question below.
                if (FAILED(CheckProjectSmartRenderModeForOne(p, exporter, &smart, &dp4,
                                                             allProjects || !project))) {
                    GlobalLogPrintf(1, "%sCExportEngine::CheckProjectSmartRenderModeForOne failed!", kEngine);
                    continue;
                }
                dp4WithAc3 = dp4WithAc3 || dp4;
            }
            ran = true;
            int32_t gopCopy = 0;
            // The user is asked only when the setting could be read and is 0. If GOP copying is
            // already on, or the exporter does not know the parameter, there is nothing to choose.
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
    // Stands after the catch so that the reference is given back on the error path as well. It is
    // null when the exporter was missing.
    if (parameter)
        parameter->Release();
    if (checked)
        *checked = ran;
    if (copyModeChosen)
        *copyModeChosen = copyMode;
    return result;
}

// The arrangement is only tested for null: whatever is playing is stopped, and without an
// arrangement the answer is S_OK with playback left alone.
HRESULT CExportEngine::IsPlayingAndStopIt(ProjektInfo* arrangement) {
    if (!arrangement || !IsPlayingFlagSet())
        return S_OK;
    StopPlaybackNow();
    // Looks again every 100 ms, at most ten times, and goes on as soon as the flag falls. The flag
    // is read once more for the result, so a stop during the last wait still counts.
    for (int waited = 0; waited < 1000 && IsPlayingFlagSet(); waited += 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return IsPlayingFlagSet() ? E_FAIL : S_OK;
}

HRESULT CExportEngine::Run(const ExportJobParams& job) {
    // The release must come before Reset, which forgets the pointers of an earlier run without
    // freeing them.
    ReleaseAll();
    Reset();
    // The computer stays awake and the screen saver off while the export runs.
    BOOL screenSaver = FALSE;
    // The user's setting is read before it is switched off, because the end of the run puts back
    // exactly this value.
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    // ES_CONTINUOUS makes the request last until it is replaced. The call returns the state before
    // it, which is set again after the run.
    const EXECUTION_STATE awake =
        SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED);
    m_job = job;
    m_files.clear();
    const auto started = std::chrono::steady_clock::now();
    // The export's pictures are scaled in bands by helper threads beside this one (the same bytes).
    TPictureBands pictureBands(TPictureBands::DefaultHelpers());
    const TPictureBandsScope bandsScope(&pictureBands);
    try {
        // The order is fixed: the exporter must be connected before the job can be prepared
        // against it, and the plan in m_segmenter must stand before the choice between stream copy
        // and frame loop. The first step that throws skips all the others.
        ConnectExporter();
        PrepareExport();
        StartExportRun();
        OpenProgress();
        GlobalLogPrintf(1, "%sexport started (%s)", kEngine, m_target.c_str());
        // A whole-stream copy replaces both the prepasses and the frame loop; the two ways never
        // mix within one run.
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
        // The length in seconds, for the log: 1500 frames at 25 per second give 60.0. A frame rate
        // of 0 gives 0.0 instead of a division by zero.
        const double length = m_vsi.vsi_FrameRate > 0 ? double(m_framesWritten) / m_vsi.vsi_FrameRate : 0.0;
        GlobalLogPrintf(1, "%sexport finished successful (Dur=%.1fs/ExpLen=%.1fs%s)", kEngine, seconds,
                        length, "");
        KeepDvReferenceFiles();
        AfterExport();
        // The transfer is part of the run: when it fails, the export counts as failed and the
        // files made for it are removed like those of any other failure.
        if (m_job.ejp_TransferKind != 0) {
            std::vector<std::string> names;
            for (const auto& file : m_files)
                names.push_back(file.first);
            Check(CPlayOutEngine::PlayOut(&m_job, names));
        }
        // The only place that sets a success, reached after every step has passed.
        m_result = S_OK;
    } catch (const CInfoException& e) {
        // errno is saved first, since the logging and system calls that follow can overwrite it.
        m_osError = errno;
        m_result = e.GetResult();
        e.Log(1, "ExportEngine: export finished");
        if (const DWORD last = GetLastError()) {
            GlobalLogPrintf(1, "%sGetLastError==0x%x", kEngine, static_cast<unsigned>(last));
            // A full disk reported only by the Windows error is translated to ENOSPC, so
            // FailureText can explain it like one reported through errno.
            if (last == ERROR_DISK_FULL || last == ERROR_HANDLE_DISK_FULL)
                m_osError = ENOSPC;
        }
    }
    // A run that ended before its writer finished closes the writer's files first, so that the
    // unfinished ones can go and nothing writes to them afterwards.
    if (m_writerOpen && m_exporter) {
        // The flag is cleared before the call, so the later cleanup no longer sees an open writer
        // and Finish is not asked for twice.
        m_writerOpen = false;
        m_exporter->Finish();
    }
    if (m_progressOpen)
        CloseProgress();
    EndExportRun();
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, screenSaver, nullptr, 0);
    SetThreadExecutionState(awake | ES_CONTINUOUS);
    // Everything is released before files are deleted or renamed, because Windows refuses that for
    // files still held open. The job itself is still needed below, for the target name and the end
    // action.
    ReleaseAll();
    if (FAILED(m_result))
        RemoveCreatedFiles();
    // A file the user agreed to overwrite goes once the export succeeded; otherwise it comes back.
    if (!m_movedAside.empty()) {
        if (SUCCEEDED(m_result)) {
            DeleteFileIfGiven(m_movedAside.c_str());
        } else {
            // The unfinished new file has to go first: MoveFileA does not replace an existing
            // file, and the old one could not return to its name.
            DeleteFileIfGiven(m_movedAsideFrom.c_str());
            MoveFileA(m_movedAside.c_str(), m_movedAsideFrom.c_str());
        }
        m_movedAside.clear();
    }
    // A run that failed before it had settled on a target is reported under the name the job asked
    // for.
    m_resultText =
        FailureText(m_result, m_lastTarget.empty() ? std::string(m_job.ejp_szTargetFile) : m_lastTarget,
                    m_reason, m_osError);
    if (!m_resultText.empty())
        GlobalLogPrintf(1, "%s%s", kEngine, m_resultText.c_str());
    ShowResultMessage();
    // The end action comes after the message box, so a shutdown waits until the user has closed
    // it. A cancelled run has a failure code too and therefore triggers the shutdown on failure.
    const uint32_t end = m_job.ejp_EndAction;
    if ((end == EJE_SHUTDOWN_ON_SUCCESS && SUCCEEDED(m_result)) ||
        (end == EJE_SHUTDOWN_ON_FAILURE && FAILED(m_result)) || end == EJE_SHUTDOWN_ALWAYS)
        ShutDownAfterExport();
    return m_result;
}

// These are the codes that EngineFailureReason has a text for. The two lists must be changed
// together, otherwise an explained failure shows no box, or a box appears with a less specific
// reason.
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
    // An empty text is the sign for nothing to report, and Run then logs no result line.
    if (SUCCEEDED(result) || result == E_PENDING || IsCancelResult(result))
        return {};
    std::string reason;
    // The reasons are tried from the most to the least specific: what the run found itself, the
    // engine's text for the code, the system's error number, a missing target folder, and last the
    // bare code.
    if (!found.empty()) {
        reason = found;
    } else if (const char* own = EngineFailureReason(result)) {
        reason = own;
    } else if (osError == ENOSPC || osError == EDQUOT) {
        // Borrows the text of the engine's own disk-space code, so a disk that fills up during
        // writing reads the same as one found too small beforehand.
        reason = EngineFailureReason(static_cast<HRESULT>(0x80040007u));
    } else if (osError == EFBIG) {
        reason = "Le fichier dépasse la taille permise sur ce disque.";
    } else if (osError == EROFS || osError == EACCES || osError == EPERM) {
        reason = "Le dossier de destination est protégé en écriture.";
    } else {
        const size_t slash = target.find_last_of('/');
        // The folder keeps its final slash: "D:/out/film.mpg" gives "D:/out/". A target without a
        // slash gives an empty folder, and the folder test is left out.
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        if (!folder.empty() && !IsFolder(folder.c_str())) {
            reason = "Le dossier « " + folder + " » n'existe pas.";
        } else {
            char text[64];
            // The last resort shows the code in hexadecimal; E_FAIL becomes "Erreur 0x80004005."
            std::snprintf(text, sizeof text, "Erreur 0x%08X.", static_cast<unsigned>(result));
            reason = text;
        }
    }
    return target.empty() ? reason : "L'exportation vers « " + target + " » a échoué.\n" + reason;
}

void CExportEngine::ShowResultMessage() {
    if ((m_job.ejp_ModeFlags & EJM_QUIET) || SUCCEEDED(m_result) || m_result == E_PENDING)
        return;
    // Other failures raise no box here; their text stays available through ResultText for the
    // caller to show.
    if (!ResultMessageShown(m_result) || m_resultText.empty())
        return;
    MessageBoxA(nullptr, m_resultText.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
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
    // One byte is kept for the terminator. With a buffer of 8, "film01.mpg" (10 characters) is cut
    // to "film01." and the answer is E_FAIL, though the buffer holds a valid string. A name of
    // exactly 8 characters is cut as well.
    const size_t n = std::min(name.size(), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return name.size() < size ? S_OK : E_FAIL;
}

HRESULT CExportEngine::GetExportRange(int64_t* start, int64_t* length) const {
    if (FAILED(m_result))
        return E_FAIL;
    // Either output may be null when the caller wants only the other value.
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
    // Comes before configuration and export, so that neither starts while playback still runs. If
    // playback does not stop within the wait, the job is not begun.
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
        // The prepared job's exporter reference is given back here, after the run and whatever its
        // result. When Configure fails, the method has already returned and releases nothing.
        prepared.ejp_pExporter->Release();
        return hr;
    }
    ExportJobParams engineJob;
    // The engine's job starts from the defaults and takes over the fields named below. A field
    // added to ExportJobParams keeps its default in the engine until it is copied here too.
    InitExportJobParams(&engineJob);
    engineJob.ejp_pProject = job->ejp_pProject;
    engineJob.ejp_pfnCreateExporter = job->ejp_pfnCreateExporter;
    engineJob.ejp_pExporter = job->ejp_pExporter;
    engineJob.ejp_TitleId = job->ejp_TitleId;
    std::memcpy(engineJob.ejp_szTargetFile, job->ejp_szTargetFile, sizeof engineJob.ejp_szTargetFile);
    // The copy takes the whole array, so a caller's text that fills it without a terminator is cut
    // by one character here and cannot be read past its end. The extension and the progress text
    // are closed the same way.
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
