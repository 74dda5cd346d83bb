// The export engine's frame loop: the pre-pass, progress and cancel, the writer step, every frame's
// sound and picture (made ahead, rendered once where both fields show one picture), the DV
// smart copy and its sound pre-pass, the proprietary data and the split into numbered files.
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

// Room kept free below the size limit: CheckSplit judges a frame before it is written, while the
// split comes after it, so that frame and the writer's closing data must still fit. With a limit
// of 1,000,000,000 bytes a split falls due once more than 989,514,240 are written.
constexpr uint64_t kSplitReserve = 10485760; // 10 MiB

// The number of no-callback cancel checks of the program run (never reset).
int32_t g_escapeChecks = 0;

} // namespace

// Runs ExportLoop once ahead of the real pass when the exporter announces a pre-pass for pictures,
// sound or both. The loop reads its orders from the job's flags, so the pre-pass is set up by
// changing those flags and undone by putting them back. An exporter with neither capability
// returns before anything is changed.
void CExportEngine::PrePass() {
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_FLAGS;
    Check(m_exporter->GetExportInfo(&info, nullptr));
    // The exporter confirms in the mask what it filled in. Without the bit, vsi_Flags would read
    // as zero and look like an exporter that needs no pre-pass.
    if (!(info.vsi_ValidMask & VSI_MASK_FLAGS))
        Throw(E_FAIL, "no capability flags");
    const uint32_t caps = info.vsi_Flags;
    if (!(caps & (VSI_CAP_VIDEO_PREPASS | VSI_CAP_AUDIO_PREPASS)))
        return;
    // Saved before the first change: the additions below belong to the pre-pass, and the main pass
    // must find the caller's flags again.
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
    // A pre-pass for one kind alone switches the other kind off, so the loop neither renders nor
    // mixes for nothing. The last condition keeps a job that already lacks pictures from losing
    // its sound too, which would leave nothing to do; the next test mirrors this for sound.
    if ((m & EJM_VIDEO_PREPASS) && !(m & EJM_AUDIO_PREPASS) && !(m & EJM_NO_VIDEO))
        m |= EJM_NO_AUDIO;
    if ((m & EJM_AUDIO_PREPASS) && !(m & EJM_VIDEO_PREPASS) && !(m & EJM_NO_AUDIO))
        m |= EJM_NO_VIDEO;
    ExportLoop();
    // The pre-pass has fed the resampler and advanced its delivered count. It is initialised again
    // so that the main pass starts from the first sample; ExportLoop takes its progress from that
    // count.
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
    // Nothing below runs for a job without progress, so m_progressOpen stays unset and
    // StepProgress and CloseProgress do nothing.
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
    // The length in milliseconds, rounded by the added half: 480000 samples at 48000 per second
    // give 10000.5, which the cast further down cuts to 10000.
    const double total = double(m_rangeLength) * 1000.0 / double(m_arrangement->pi_Periods) + 0.5;
    if (m_callback) {
        m_callback->OpenProgress(text, nullptr, 0);
        // An empty range gives a total of 0.5 and is left unscaled. For ten seconds the scale is
        // about 0.1, so a frame step of 40 ms moves the display by about 4 of its 1000 steps.
        if (m_globalProgress && total >= 1.0) {
            // The frames step in milliseconds of the movie: scaled to the display's 1000 steps, the
            // bar fills as the whole range is written, not after its first second.
            double scale = 1000.0 / total;
            m_callback->SetMode(UIC_SET_PROGRESS_SCALE, &scale, sizeof scale);
        }
        HRESULT zero = S_OK;
        m_callback->SetMode(UIC_SET_CONTINUE_RESULT, &zero, sizeof zero);
    } else {
        // The cap keeps the value within int32_t before the cast; a very long range would
        // otherwise overflow it.
        StartStatusProgressText(0, static_cast<int32_t>(std::min(total, 2.0e9)), text, 0, 0, 1);
        m_statusProgress = true;
    }
    m_progressStep = 0;
    m_progressOpen = true;
}

// May be called again or without an open progress: the flag is cleared first, so the second call
// returns at once. It closes whichever display OpenProgress chose, the callback's or the status
// line.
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
    // A frame's duration in milliseconds with a negative sign, for instance -40 at 25 frames per
    // second. The callback gets this step as it is, while the status line needs a growing
    // position, so the value is subtracted from m_progressStep: 40, 80, 120.
    const int32_t step = static_cast<int32_t>(-1000.0 / m_vsi.vsi_FrameRate);
    if (m_callback) {
        m_callback->SetProgress(step);
    } else {
        m_progressStep -= step;
        UpdateStatusProgress(m_progressStep, 0);
    }
}

// Reports a cancel by returning OLE_E_NOCACHE, the code this engine uses for it throughout, and
// leaves the throwing to ExportLoop. With a callback the callback alone decides; the Escape key
// counts just where there is none.
HRESULT CExportEngine::CheckCancel() {
    HRESULT hr = S_OK;
    if (m_callback) {
        // The first two checks only count and do not read the key, since the condition stops at
        // the counter. The high bit of the key state means that Escape is down at this moment.
        if (m_callback->CheckContinue() != S_OK)
            hr = OLE_E_NOCACHE;
    } else if (++g_escapeChecks > 2 && (GetAsyncKeyState(VK_ESCAPE) & 0x8000)) {
        GlobalLogPrintf(1, "%sGetAsyncKeyState(VK_ESCAPE) == %d", kEngine, 1);
        hr = OLE_E_NOCACHE;
        // Unless the job cancels at once, the user is asked, and the answer 1 takes the cancel
        // back so that the loop goes on.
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

// Two channels of two bytes each, the same layout the resampler is initialised with in PrePass.
// ExportLoop uses it to turn a block's sample count into the byte count the resampler takes.
uint32_t CExportEngine::BytesPerSampleFrame() const {
    return 2u * 2u;
}

// Opens the writer on m_target. It runs at the start of each ExportLoop pass and again from
// SplitNow for each further file, so it takes the target and flags from the members as they stand
// then. A kind of data that is switched off is passed as a null pointer.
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
    // Counts the pictures of the whole range, also for a file that follows a split: 480000 samples
    // at 48000 per second and 25 frames per second are 250. A fraction of a frame is cut off.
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
    // Makes the next CheckSplit look at the disk space at once, because its decrement brings the
    // counter below zero; a new file thus starts with a fresh check.
    m_splitCountdown = 0;
}

// A finished export by references: its sound file stays beside the target and is listed with
// the written files; a target that holds no rendered frame (every stretch a reference into its
// source) is removed rather than left empty.
void CExportEngine::KeepDvReferenceFiles() {
    if (!m_copier || m_copier->Mode() != DVCOPY_MODE_REFERENCES)
        return;
    // Looks for a stretch of at least one frame that points into the target itself. An entry with
    // equal start and end holds no picture and does not keep the file.
    const bool rendered =
        std::any_of(m_references.begin(), m_references.end(), [&](const SourceVideoStream& r) {
            return m_target == r.svs_Path && r.svs_End > r.svs_Start;
        });
    // The lists are changed only after the deletion has succeeded, so a target that could not be
    // removed stays listed with its references.
    if (!rendered && DeleteFileIfGiven(m_target.c_str())) {
        m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                     [&](const auto& f) { return f.first == m_target; }),
                      m_files.end());
        m_references.erase(std::remove_if(m_references.begin(), m_references.end(),
                                          [&](const SourceVideoStream& r) { return m_target == r.svs_Path; }),
                           m_references.end());
    }
    if (FileExists(m_copier->AudioPath().c_str())) {
        // The copier otherwise removes its sound file along with the references, so it must be
        // told to leave the file before the export reports it as a result.
        m_copier->KeepAudioFile();
        m_files.emplace_back(m_copier->AudioPath(), 0);
    }
}

// By references the copier hears of every rendered frame, which the target file holds.
void CExportEngine::NoteRenderedFrame(int32_t position) {
    if (!m_copier || m_copier->Mode() != DVCOPY_MODE_REFERENCES)
        return;
    // Tells the copier which object lies under the frame and where the range ends, so the rendered
    // frame takes its place among the references. There is no picture to hand over:
    // StepWriteVideoFrame has already written it, which is why ExportLoop calls this afterwards.
    int32_t count = 0;
    PlayListEntry* object = FindDvObject(m_arrangement, position, &count);
    DvCopyRequest request{m_arrangement,       object, position, m_rangeStart + m_rangeLength, nullptr,
                          DVCOPY_KIND_RENDERED};
    const HRESULT hr = m_copier->ProcessFrame(&request);
    if (FAILED(hr))
        Throw(hr, "the DV smart copier failed");
}

// Closes the current file, both at the end of a pass and at a split. A failure is stored in
// m_finishFailure instead of thrown, so the remaining cleanup runs; ExportLoop and SplitNow test
// the member after the call.
void CExportEngine::FinishWriterStep() {
    // The last stretch of a file's references closes with the file.
    if (m_copier && m_copier->Mode() == DVCOPY_MODE_REFERENCES) {
        m_copier->FinishReferences(m_arrangement);
        uint32_t count = 0;
        // The list is rebuilt from the copier's entries each time. Appending to the old one would
        // repeat the earlier stretches after every split.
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
    // A cancel inside the exporter is kept apart from a real failure: it travels through m_result,
    // the failure through m_finishFailure.
    if (finished == OLE_E_NOCACHE)
        hr = OLE_E_NOCACHE;
    else if (FAILED(finished))
        m_finishFailure = finished;
    // An error the loop has already recorded wins over a cancel that is reported only while the
    // file closes.
    if (hr == OLE_E_NOCACHE && !FAILED(m_result)) {
        m_result = OLE_E_NOCACHE;
        m_cancelled = true;
    }
    EndBouncePerformanceLog(m_arrangement);
}

// Runs one complete pass, pre-pass or main pass. For each frame it fetches the sound first,
// because the mix position gives the picture's place, then writes picture and sound, and splits
// the file afterwards if that is due. An exporter error in the loop is caught, the arrangement's
// state is put back and the writer finished, and then the error is thrown again.
void CExportEngine::ExportLoop() {
    // Written as a negated comparison so that a value that is not a number is refused as well; the
    // rate is a divisor below.
    if (!(m_vsi.vsi_FrameRate > 0.0))
        Throw(E_FAIL, "no frame rate");
    ProjektInfo* a = m_arrangement;
    // The pass changes the frame rate, and a split moves the range's left edge. All three saved
    // values go back once the loop has ended.
    const double savedFrameRate = a->pi_FrameRate;
    const int32_t savedCursor = a->RangeInfo.ri_Left, savedRight = a->RangeInfo.ri_Right;
    const uint32_t mode = m_job.ejp_ModeFlags;
    const bool audioOff = (mode & EJM_NO_AUDIO) != 0;
    const bool videoOff = (mode & EJM_NO_VIDEO) != 0;
    const double rate = double(a->pi_Periods);
    // Samples of the movie per frame, usually with a fraction: 48000 at 25 frames per second give
    // 1920, at 29.97 about 1601.6. exportPerFrame is the same measure in the output's sample rate
    // and differs when a resampler is in use.
    const double perFrame = rate / m_vsi.vsi_FrameRate;
    const double exportPerFrame =
        m_resampler ? double(m_vsi.vsi_nSamplesPerSec) / m_vsi.vsi_FrameRate : perFrame;
    double tempo = PlayTempoFactor(a);
    if (!(tempo > 0.0))
        tempo = 1.0;
    // The amount of output the loop must reach. A range running past the movie's end is cut there,
    // the tempo shortens it, and the resampler's ratio turns it into output samples: 480000
    // samples at tempo 2 become 240000.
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
    // Ends the helper when the function is left by an exception the handler below does not take.
    // The helper's function uses this engine and the arrangement's export frame rate.
    struct AheadEnds {
        std::unique_ptr<CPictureAhead>& ahead;
        ~AheadEnds() { ahead.reset(); }
    } aheadEnds{m_ahead};
    try {
        if (!audioOff) {
            // The mix is opened a little more than two frames beyond the range, since the last
            // frame may reach past the end: 3842 samples at 1920 per frame. The sum is made in 64
            // bits and limited to what the call can take.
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
        // A remainder of one sample or less starts no further frame. With 4800 samples to export
        // and 1920 per frame, frames start at 0, 1920 and 3840, so the last one is whole although
        // only 960 samples are left.
        for (int64_t index = 0; samplesDone + 1 < toExport; ++index) {
            if (const HRESULT c = CheckCancel(); FAILED(c))
                Throw(c, "user cancel");
            // Frame numbers count within a file. The flag comes from SplitNow in the previous
            // turn, whose closing increment has already run, so the reset belongs here.
            if (m_splitHappened) {
                frameIndex = 0;
                m_splitHappened = false;
            }
            // Kept before the mix runs, because mixBlock moves mixPosition on to the end of the
            // frame's sound and the picture belongs to its beginning.
            const int32_t framePosition = mixPosition;
            int32_t samples = 0;
            if (audioOff) {
                samples = static_cast<int32_t>(perFrame);
            } else {
                // The count depends on the frame's index, so fractional frame lengths can be
                // spread over whole samples. Without pictures the last block is shortened to the
                // exact end: 960 instead of 1920 in the case above.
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
                    // Pictures follow the mix position. If it stood still, the export would write
                    // the same moment again and again, so this ends the run.
                    if (mixPosition == before)
                        Throw(E_FAIL, "the mixdown did not advance: the switch that silences the audio "
                                      "calculation does not work correctly");
                    return block;
                };
                if (m_resampler) {
                    // Feeds movie blocks until a whole output frame is ready. One output frame
                    // need not take exactly one block, so the blocks have their own counter,
                    // sourceFrame. At 25 frames per second, a 44100 movie gives 1764 samples a
                    // block and a 48000 output needs 1920 a frame.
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
            // Decided before the frame and carried out after it, so a frame's picture and sound
            // end up in the same file.
            CheckSplit();
            StepProprietaryData(frameIndex);
            // A true answer means that the frame has been dealt with in another way; rendering it
            // as well would write it twice.
            if (!videoOff && !StepFrameVariant(frameIndex, position, samples)) {
                // The next frame's position: the mix has reached it, or the sound's count has.
                int32_t next = -1;
                const double after = samplesDone + (audioOff ? samples : count);
                // The same condition as the loop's own: no picture is begun for a frame that will
                // not come. The position goes through the same tempo and snapping steps as the
                // next turn's, since Take is asked for exactly that position.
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
                // The resampler's own running count is taken over rather than added up here, so
                // the end of the loop is measured by what it has really delivered.
                samplesDone = m_resampler->SamplesDelivered() > 0 ? double(m_resampler->SamplesDelivered())
                                                                  : exportPerFrame;
            } else {
                samplesDone += audioOff ? samples : count;
            }
            m_position += samples;
        }
        m_result = S_OK;
    } catch (const CInfoException& e) {
        // Held back until the state below is restored and the writer finished, then thrown again.
        // The callback also gets the code, so the program's progress knows why the export ended.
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
    // The order of these tests decides what the caller hears: the loop's own error first, then a
    // file that could not be completed, then a cancel noticed by the exporter.
    if (FAILED(m_finishFailure))
        Throw(m_finishFailure, "the writer could not finish its file");
    if (m_result == OLE_E_NOCACHE)
        Throw(OLE_E_NOCACHE, "cancelled inside the exporter");
}

// Gives the memory the picture is built in: a buffer lent by the frame provider if there is one,
// else the engine's own. A lent buffer must hold header and picture together, and it gets the
// header copied in because the writer is handed both as one block.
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

// Renders the arrangement at one position as 24-bit RGB. The caller owns the returned frame and
// must release it. It also serves as the function of m_ahead, so it may run while the loop writes
// another picture.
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
    // The later copying relies on these sizes without testing them again. The height is compared
    // without its sign, as CopyPicture handles both row orders; a refused frame is released before
    // the throw.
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
    // Rows of a DIB are padded to a multiple of four bytes: 350 pixels take 1050 bytes and occupy
    // 1052.
    const int32_t rowBytes = (m_width * 3 + 3) & ~3;
    const int32_t sourceRow = (header->biWidth * 3 + 3) & ~3;
    // With equal row length and bottom-up order the whole picture is one block. Otherwise it goes
    // row by row: of four top-down rows, target row 0 takes source row 3.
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

// Tells ExportLoop whether making pictures ahead pays: a single segment in another mode rules it
// out, as its frames might not need the picture. A list without segments counts as rendered
// throughout.
bool CExportEngine::RendersEveryFrame() const {
    for (int32_t i = 0; i < m_segmenter.GetSegmentCount(); ++i) {
        CExportSegment segment;
        if (!m_segmenter.GetSegment(i, &segment) || segment.es_Mode != SEG_RENDER)
            return false;
    }
    return true;
}

// Decides whether two positions give the same finished picture, so that the second rendering can
// be saved. Each doubt answers false, which costs time but no quality. The cheap tests on the
// object come first, and the reader is asked last.
bool CExportEngine::ShowsOnePicture(int32_t a, int32_t b) {
    PlayListEntry* object = m_segmenter.PlainVideoOver(std::min(a, b), std::max(a, b));
    ProjektInfo* source = object ? object->ple_PI : nullptr;
    IWOXVideoStream* reader = source ? source->pi_VideoReader : nullptr;
    if (!reader || ObjectNeedsPreprocessing(object, 0) ||
        std::find(m_noPictureNumbers.begin(), m_noPictureNumbers.end(), reader) != m_noPictureNumbers.end())
        return false;
    const SIZE frame{m_width, m_height};
    const double aspect = m_vsi.vsi_AspectRatio;
    // The same source picture still looks different if it moves or fades between the fields. So
    // the placement must be equal byte for byte and without animation, and the opacity must match
    // at both positions.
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
    // Both numbers must have been given and be valid before they are compared, otherwise two unset
    // values of -1 would count as one picture.
    return number(a, &first) && number(b, &second) && first >= 0 && first == second;
}

// Makes one output picture from one or two renderings and writes it. For interlaced output the
// first field's picture goes into the target, the second into m_fieldBuffer, and both are
// combined. A next below zero means that no frame follows to prepare.
void CExportEngine::StepWriteVideoFrame(uint64_t frameIndex, int32_t position, int32_t next) {
    const double rate = double(m_arrangement->pi_Periods);
    // Half a frame in samples, rounded up: 48000 at 25 frames per second give 960, at 29.97 the
    // 800.8 become 801. The addend is just below one, so an exact value is not raised. In
    // single-frame mode both fields use the same position.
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
        // Falls back to rendering here if the picture was not made ahead or was made for another
        // position, so a wrong guess about the next position costs only time.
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
    // Released before the result is checked, because Check throws on failure and the frame would
    // then stay allocated.
    if (handedOver)
        handedOver->Release();
    Check(hr);
    // This sum and the one for the sound are what CheckSplit compares with the file size limit.
    m_bytesWritten += written;
}

// Prepares the copier for a DV export, either copying frames into the target or listing references
// into the sources. What an earlier run left is cleared first, so the early return really means no
// copying. The job's flags may change here, so it has to come before the main pass.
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
    // The sound file takes the target's name with another extension. A dot counts only if no path
    // separator follows it: film.avi becomes film.WAV, while a.b\film keeps its folder name and
    // becomes a.b\film.WAV.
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
        // With the answer 1 the export goes on in copy mode: clearing the flag turns references
        // off in the line below, and no separate sound file is made.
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
        // A quiet job cannot ask and therefore stops here. The second existence test catches a
        // file that is still there after the deletion.
        if (!agreed || !DeleteFileIfGiven(audio.c_str()) || FileExists(audio.c_str()))
            Throw(E_FAIL, "the sound file of the DV references exists and is not replaced");
    }
    if (!m_copier->Open(references ? DVCOPY_MODE_REFERENCES : DVCOPY_MODE_COPY, frameMs, m_target.c_str(),
                        audio.c_str()))
        Throw(E_FAIL, "the DV smart copier could not be opened");
    // Not an error: the export goes on without a copier. The flag must go too, since no references
    // will be made, and the early return leaves the sound in the main pass.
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
    // Two bytes per sample and channel: stereo at 48000 gives blocks of 4 bytes and 192000 bytes
    // per second.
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
    // The nested job writes sound only, over the same explicit range as the pictures so that both
    // stay in step, and inherits from the outer flags just whether it must be quiet.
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
        // The inner scope destroys the nested engine before the slot and flags are put back and
        // before the WAV exporter it worked with is released.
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
    // The mix was opened with two channels, as ExportLoop asks for six or else for two, so a
    // one-channel output has to be folded down before the samples are written.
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
    // The callback need not offer this interface, and without it the frame simply has no such
    // data. Query hands back a counted reference, which is released below on each frame.
    auto* source = Query<IWOXProprietaryDataSource>(m_callback, IID_IWOXProprietaryDataSource);
    if (!source)
        return;
    uint32_t length = 0;
    const void* data = nullptr;
    if (source->GetProprietaryData(1, EXPORT_VIDEO_FORMAT, frameIndex, &length, &data, 0) == S_OK && data)
        m_exporter->WriteProprietaryData(EXPORT_VIDEO_FORMAT, frameIndex, data, length, 0);
    source->Release();
}

// Sets m_splitDue for the frame about to be written. Output through a splitter or without a file
// is left out, as there is no file of the engine's own to measure.
void CExportEngine::CheckSplit() {
    m_splitDue = false;
    if (m_splitter || (m_job.ejp_OutputFlags & EJO_NO_FILE))
        return;
    if (--m_splitCountdown <= 0) {
        // The disk is looked at about every twentieth frame instead of each one. The counter is
        // passed by address, so the check can choose another interval.
        m_splitCountdown = 20;
        Check(CheckDiskSpaceForExport(m_target.c_str(), &m_splitCountdown, BytesStillNeeded()));
    }
    // A limit of zero means one file of unlimited size.
    if (m_maxFileSize && m_bytesWritten + kSplitReserve > m_maxFileSize)
        m_splitDue = true;
}

// Closes the current file and goes on in the next numbered one. The old file must be finished
// without failure before a new name is made, or the export would run on past a damaged part.
void CExportEngine::SplitNow() {
    m_bytesWritten = 0;
    FinishWriterStep();
    if (FAILED(m_finishFailure))
        Throw(m_finishFailure, "the writer could not finish its file");
    char next[MAX_PATH];
    std::snprintf(next, sizeof next, "%s", m_target.c_str());
    // The name is changed in place, hence the copy in a buffer of its own; m_target takes the new
    // name only after this has succeeded.
    Check(MakeNextNumberedFileName(next, (m_job.ejp_OutputFlags & EJO_OVERWRITE) != 0));
    m_target = next;
    NoteNewFile(m_target);
    m_files.emplace_back(m_target, 0);
    // The copier has to know the new name before more frames are rendered, since its references to
    // rendered frames point into the file that holds them.
    if (m_copier)
        m_copier->StartRenderedFile(m_target.c_str());
    InitWriterStep();
    m_splitHappened = true;
    m_splitDue = false;
}
