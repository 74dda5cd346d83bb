// How far a take has come, which files it made, and the per-device sample-rate correction: the
// sound device's real rate measured over a JPEG-frame take, kept per device and rate in the
// settings ("<device> | <rate>": "CorrectSampleRate", "RecLength") and given to the next take's
// writer. A longer measurement replaces a shorter one, never the reverse.

#include "capture/DSCaptureCtrl.h"

#include "Formate/JpegVideoExport.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "dscapture/DSCapture.h"
#include "qzexport/StatisticsFilter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Nulling the pointer makes a second call harmless, and a null pointer is accepted, so
// AdjustVideoStart can drop both interfaces even when only one query succeeded.
template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// S_OK does not prove that anything was read: without a filter, a target or the tee interface,
// *out stays as the caller left it. Callers therefore clear it first, as GetRecordProgress does.
HRESULT ReadProgress(IBaseFilter* filter, CaptureProgress* out) {
    if (!filter || !out)
        return S_OK;
    IQZConTee* tee = nullptr;
    if (FAILED(filter->QueryInterface(IID_IQZConTee, reinterpret_cast<void**>(&tee))) || !tee)
        return S_OK;
    QzTeeStatistics s{};
    s.qts_Size = sizeof s;
    const HRESULT hr = tee->GetStatistics(&s);
    tee->Release();
    // The copy starts at the front of the statistics and leaves out their last 8 bytes. If one
    // type grows without the other, the build stops here instead of the copy running past a
    // structure or shifting the progress words.
    static_assert(sizeof(CaptureProgress) == sizeof(QzTeeStatistics) - 8,
                  "the progress is the counts' first words");
    std::memcpy(out, &s, sizeof *out);
    return hr;
}

} // namespace

STDMETHODIMP CDirectShowController::GetVideoStatistics(CaptureProgress* out) {
    return ReadProgress(m_videoStatistics, out);
}
STDMETHODIMP CDirectShowController::GetAudioStatistics(CaptureProgress* out) {
    return ReadProgress(m_audioStatistics, out);
}

// Fails with E_NOINTERFACE when the exporter does not split its output; GetRecordFileCount relies
// on that failure to fall back to a single file.
STDMETHODIMP CDirectShowController::GetSplitFileCount(uint32_t* count) {
    if (!m_exporter || !count)
        return E_POINTER;
    IWOXExportFileSplitter* splitter = nullptr;
    if (FAILED(m_exporter->QueryInterface(IID_IWOXExportFileSplitter, reinterpret_cast<void**>(&splitter))) ||
        !splitter)
        return E_NOINTERFACE;
    const HRESULT hr = splitter->GetFileCount(count);
    splitter->Release();
    return hr;
}

STDMETHODIMP CDirectShowController::GetRecordFileCount(uint32_t* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    // A successful count is final, even when it is 0; only a failed query or count goes on to the
    // single output file.
    if (m_exporter && SUCCEEDED(GetSplitFileCount(count)))
        return S_OK;
    // FinishRecording empties m_outputFile, so this fallback answers only until the take is
    // finished.
    if (!m_outputFile.IsEmpty()) {
        *count = 1;
        return S_OK;
    }
    return E_FAIL;
}

// Asks the splitter first and falls back to the single output file. An exporter is required even
// for the fallback.
HRESULT CDirectShowController::GetRecordFileName(int index, CString* out) {
    if (!out)
        return E_POINTER;
    if (!m_exporter)
        return E_POINTER;
    IWOXExportFileSplitter* splitter = nullptr;
    if (SUCCEEDED(
            m_exporter->QueryInterface(IID_IWOXExportFileSplitter, reinterpret_cast<void**>(&splitter))) &&
        splitter) {
        char name[MAX_PATH] = {};
        uint32_t length = sizeof name;
        uint64_t value = 0;
        const HRESULT hr = splitter->GetFileInfo(index, &value, name, &length);
        splitter->Release();
        if (SUCCEEDED(hr)) {
            *out = name;
            return hr;
        }
    }
    // An unsplit take has exactly one name, at index 0. Any other index clears *out and fails, so
    // a caller may count upwards until the first failure.
    if (index == 0 && !m_outputFile.IsEmpty()) {
        *out = m_outputFile;
        return S_OK;
    }
    out->Empty();
    return E_FAIL;
}

// Builds the settings key shared by reading and writing, so both must come through here. Square
// brackets delimit section names in INI text and are replaced: "Mic [USB]" at 48000 gives "Mic
// _USB_ | 48000".
CString CDirectShowController::CorrectionSection(const char* device, int32_t rate) {
    char text[600];
    std::snprintf(text, sizeof text, "%s | %d", device ? device : "", int(rate));
    CString section(text);
    section.Replace('[', '_');
    section.Replace(']', '_');
    return section;
}

// The rate goes to two places: the format's copy forms the settings key, while the nominal one is
// the fallback of MeasureAudioRate and the divisor in AdjustVideoStart.
void CDirectShowController::SetAudioCaptureFacts(const char* deviceName, int32_t sampleRate) {
    m_audioDeviceName = deviceName ? deviceName : "";
    m_audioFormat.nSamplesPerSec = DWORD(sampleRate);
    m_nominalAudioRate = sampleRate;
}

void CDirectShowController::ReadCorrectAudioSampleRateFromINI() {
    const CString section = CorrectionSection(m_audioDeviceName, int32_t(m_audioFormat.nSamplesPerSec));
    const CString text = CAppServices::ReadSettingString(section, "CorrectSampleRate", "0.0");
    const double value = std::strtod(text, nullptr);
    // A missing entry reads as "0.0" and leaves m_correctedAudioRate alone, so a rate set before
    // the call survives; a stored rate replaces it.
    if (value != 0) {
        m_correctedAudioRate = value;
        GlobalLogPrintf(1, "ReadCorrectAudioSampleRateFromINI: %lf\n", value);
    }
}

void CDirectShowController::WriteCorrection(int32_t audioRunningMs, int32_t videoRunningMs) {
    if (m_audioFormat.nSamplesPerSec == 0 || m_audioDeviceName.IsEmpty())
        return;
    // The longer of the two running times stands for the length of the measurement.
    const int32_t length = std::max(audioRunningMs, videoRunningMs);
    const int32_t rate = int32_t(m_audioFormat.nSamplesPerSec);
    const CString section = CorrectionSection(m_audioDeviceName, rate);
    const int stored = CAppServices::ReadSettingInt(section, "RecLength", 0);
    // 0 is the default for a missing entry, so the notice appears only for a device and rate
    // without a kept measurement.
    if (stored == 0) {
        CString format, text;
        format.LoadString(6565);
        text.Format(format, static_cast<const char*>(m_audioDeviceName), unsigned(rate));
        if (CaptureHooks().showNotice)
            CaptureHooks().showNotice(text);
        else
            ShowMessage(text, MB_OK | MB_ICONINFORMATION);
    }
    // Rate and length are replaced together, so the stored length always belongs to the stored
    // rate. With 60000 ms stored, a take of 45000 or 60000 ms changes nothing and one of 90000 ms
    // overwrites both.
    if (stored < length) {
        GlobalLogPrintf(1, "WriteCorrectAudioSampleRateToINI (%dHz / %dms)", int(rate), int(length));
        char value[64];
        std::snprintf(value, sizeof value, "%f", m_correctedAudioRate);
        CAppServices::WriteSettingString(section, "CorrectSampleRate", value);
        CAppServices::WriteSettingInt(section, "RecLength", length);
    }
}

namespace {

// Clears *out before anything can fail. The callers ignore the result and depend on this: an
// unreadable stream shows up as zero counts and zero running time, which their own checks handle.
bool ReadStream(IBaseFilter* filter, WOXStreamStatistics* out) {
    *out = WOXStreamStatistics{};
    IWOXStatisticsReading* reading = nullptr;
    if (!filter ||
        FAILED(filter->QueryInterface(IID_IWOXStatisticsReading, reinterpret_cast<void**>(&reading))) ||
        !reading)
        return false;
    const bool ok = SUCCEEDED(reading->GetStreamStatistics(out));
    reading->Release();
    return ok;
}

} // namespace

void CDirectShowController::CalculateCorrectAudioSampleRateAndVideoFrameRate(uint32_t flags) {
    if (!m_exporter || !m_videoStatistics || !m_audioStatistics)
        return;
    WOXStreamStatistics video{}, audio{};
    ReadStream(m_videoStatistics, &video);
    ReadStream(m_audioStatistics, &audio);
    // AvgTimePerFrame is in units of 100 ns, so 400000 gives 25 frames per second. This is the
    // format's rate; the measured one is kept apart in m_measuredVideoRate.
    m_frameRate =
        m_currentFormat.vih.AvgTimePerFrame ? 10000000.0 / double(m_currentFormat.vih.AvgTimePerFrame) : 0;
    // 250 frames in 10000 ms give 25.0. A running time of 0 would divide by zero, so the earlier
    // measurement stays instead.
    if (video.ss_RunningMs)
        m_measuredVideoRate = double(video.ss_Counted) * 1000.0 / double(video.ss_RunningMs);
    GlobalLogPrintf(
        1, "CalculateCorrectAudioSampleRateAndVideoFrameRate (WOXV): number VIDEO samples %d REC TIME: %d\n",
        int(video.ss_Counted), int(video.ss_RunningMs));
    if (flags & 1u)
        MeasureAudioRate(audio.ss_Counted, audio.ss_RunningMs);
}

// Stores m_correctedAudioRate as it stands and measures nothing itself.
// CalculateCorrectAudioSampleRateAndVideoFrameRate with bit 0 set has to run first for the value
// to come from this take.
void CDirectShowController::WriteCorrectAudioSampleRateToINI() {
    if (!JpegWriter())
        return;
    WOXStreamStatistics video{}, audio{};
    ReadStream(m_videoStatistics, &video);
    ReadStream(m_audioStatistics, &audio);
    WriteCorrection(int32_t(audio.ss_RunningMs), int32_t(video.ss_RunningMs));
}

// The sound device's rate measured over the take: samples counted over their running time.
void CDirectShowController::MeasureAudioRate(uint32_t samples, uint32_t runningMs) {
    // The nominal rate is the result whenever no time has run or bit 0 of the writer mode is
    // clear. Otherwise 441500 samples in 10000 ms give 44150 Hz.
    m_correctedAudioRate = m_nominalAudioRate;
    if (runningMs > 0 && (m_writerModeFlags & 1u))
        m_correctedAudioRate = double(samples) * 1000.0 / double(runningMs);
    GlobalLogPrintf(
        1, "CalculateCorrectAudioSampleRateAndVideoFrameRate (WOXV): number WAVE samples %d REC TIME: %d\n",
        int(samples), int(runningMs));
    GlobalLogPrintf(1,
                    "CalculateCorrectAudioSampleRateAndVideoFrameRate (WOXV): m_dCorrectedWaveFrequency %f\n",
                    m_correctedAudioRate);
}

// Either pointer may be null. Both values start at 0 and S_OK is returned even when no position
// could be read; E_FAIL means only that there is no writer.
HRESULT CDirectShowController::GetRecordProgress(int64_t* position, int64_t* amount) {
    if (!m_recordWriter)
        return E_FAIL;
    if (position)
        *position = 0;
    if (amount)
        *amount = 0;
    if (m_recordControl && m_exporter) {
        DSCapturePosition p{};
        p.dcp_Size = sizeof p;
        if (SUCCEEDED(DSCaptureReportPosition(m_recordControl, &p))) {
            if (position)
                *position = int64_t(p.dcp_VideoFrames);
            if (amount)
                *amount = int64_t(p.dcp_AudioFrames);
        }
        // Polling the progress also drives the start offset measurement, which needs at least two
        // calls a second or more apart.
        if (!m_startOffsetMeasured)
            UpdateRendererOffset();
    } else if (m_videoStatistics) {
        CaptureProgress progress{};
        GetVideoStatistics(&progress);
        // The 64-bit position lies in two 32-bit words, low word first: 5 and 1 give 4294967301.
        if (position)
            *position = int64_t(uint64_t(progress.values[2]) | (uint64_t(progress.values[3]) << 32));
    }
    return S_OK;
}

HRESULT CDirectShowController::FinishRecording() {
    if (!m_exporter)
        return E_POINTER;
    if (CJpegVideoExport* writer = JpegWriter()) {
        // Runs before Finish so that the writer has the corrected rate when it closes the take. A
        // stored rate takes precedence over the one in memory.
        ReadCorrectAudioSampleRateFromINI();
        if (m_correctedAudioRate > 0) {
            // Adding 0.5 before floor rounds to the nearest whole rate: 44099.6 becomes 44100.
            writer->SetAndRewriteSampleRate(int32_t(std::floor(m_correctedAudioRate + 0.5)));
            GlobalLogPrintf(1, "SetAndRewriteSampleRate (%f)", m_correctedAudioRate);
        }
    }
    const HRESULT hr = m_exporter->Finish();
    // The exporter is detached and the names are cleared even when Finish failed; its result is
    // still what the caller gets.
    if (m_recordControl)
        DSCaptureSetExporter(m_recordControl, nullptr);
    m_outputFile.Empty();
    m_recordPath.Empty();
    return hr;
}

// Works out how many frames separate the start of the sound from the start of the picture. When a
// reading is missing, the count stays 0 and m_startOffsetMeasured stays false, so a later call can
// try again.
STDMETHODIMP_(void) CDirectShowController::AdjustVideoStart() {
    m_insertedFrames = 0;
    IWOXStatisticsReading* video = nullptr;
    IWOXStatisticsReading* audio = nullptr;
    if (m_videoStatistics)
        m_videoStatistics->QueryInterface(IID_IWOXStatisticsReading, reinterpret_cast<void**>(&video));
    if (m_audioStatistics)
        m_audioStatistics->QueryInterface(IID_IWOXStatisticsReading, reinterpret_cast<void**>(&audio));
    WOXStreamStatistics v{}, a{};
    const bool have = video && audio && m_nominalAudioRate > 0 && SUCCEEDED(video->GetStreamStatistics(&v)) &&
                      SUCCEEDED(audio->GetStreamStatistics(&a)) && a.ss_StartMs && v.ss_StartMs &&
                      a.ss_Counted;
    Drop(video);
    Drop(audio);
    if (!have)
        return;
    GlobalLogPrintf(1, "AdjustVideoStart: StartTime Audio %d StartTime Video %d\n", int(a.ss_StartMs),
                    int(v.ss_StartMs));
    // The audio time is moved back by the duration of the samples already counted: 1000 ms with
    // 4800 samples at 48000 Hz gives a start at 900 ms.
    const int64_t audioStart = int64_t(a.ss_StartMs) - int64_t(a.ss_Counted) * 1000 / m_nominalAudioRate;
    const int64_t frameTime = m_currentFormat.vih.AvgTimePerFrame;
    const int64_t frameMs = frameTime / 10000;
    // The video time is moved back by one frame. With frames of 40 ms, a video time of 1100 and an
    // audio start of 900, the difference is 160 ms, or 4 frames. Picture that starts before the
    // sound gives a negative count.
    m_insertedFrames = frameTime ? (int64_t(v.ss_StartMs) - frameMs - audioStart) * 10000 / frameTime : 0;
    GlobalLogPrintf(
        1,
        "AdjustVideoStart: Corrected StartTimes Audio %ld Video %ld, diff in ms %ld, inserted Frames %ld\n",
        int32_t(audioStart), int32_t(int64_t(v.ss_StartMs) - frameMs),
        int32_t(int64_t(v.ss_StartMs) - frameMs - audioStart), int32_t(m_insertedFrames));
    m_startOffsetMeasured = true;
}

STDMETHODIMP CDirectShowController::UpdateRendererOffset() {
    if (m_startOffsetMeasured)
        return S_OK;
    if (!m_videoRenderer)
        return E_POINTER;
    const DWORD now = timeGetTime();
    if (!m_firstOffsetCall) {
        // 0 means that no wait has begun, so a clock reading of exactly 0 is stored as 1.
        m_firstOffsetCall = now ? now : 1;
        return S_OK;
    }
    // Unsigned subtraction keeps the interval right when the millisecond clock wraps round to 0.
    if (now - m_firstOffsetCall < 1000)
        return S_OK;
    AdjustVideoStart();
    // If the measurement did not succeed, this starts a fresh wait of one second before the next
    // attempt.
    m_firstOffsetCall = 0;
    return S_OK;
}
