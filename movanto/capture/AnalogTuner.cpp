// The analogue television tuner of a capture device: channels, country, tuning space, input type,
// the decoder's standard, channel up and down through the tuner's channels and the external
// inputs, and the step-by-step channel search whose every poll tunes the next channel, tests it
// for a picture (fine-tuning by the tuner's property set when asked) and adds what it finds to the
// channel store. GUI thread only.

#include "capture/CChannelPropertyPage_Analog.h"
#include "capture/CaptureRecorderServices.h"
#include "capture/CaptureFormats.h"
#include "capture/ChannelStore.h"
#include "capture/ControllerFactory.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"
#include "capture/TvStandard.h"
#include "core/Logger.h"
#include "dialogs/RequesterHost.h"
#include "model/SearchServices.h"

#include <capture.h>
#include <devenum.h>
#include <strmif.h>

#include <afxwin.h>

#include <algorithm>
#include <new>
#include <cstring>

namespace {

template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Reads a 32-bit value at a byte offset of a property record. Copying the bytes avoids an
// unaligned or type-punned access. Nothing checks the offset, so the caller must keep offset + 4
// within the record.
int32_t Field(const BYTE* record, int offset) {
    int32_t v = 0;
    std::memcpy(&v, record + offset, 4);
    return v;
}
// Writes with the same duty on the caller: offset + 4 must lie within the record.
void PutField(BYTE* record, int offset, int32_t v) {
    std::memcpy(record + offset, &v, 4);
}

// The mode capabilities of the TV mode: min, max, granularity and strategy.
struct TunerModeCaps {
    // SetFrequencyInBand takes minimum and maximum as inclusive limits. The step is the distance
    // between neighbouring probes and the amount of one manual fine-tuning step. The strategy
    // decides both the tuning flag that is sent and the status field that is tested.
    long minimum = 0, maximum = 0, step = 0, strategy = 0;
};
HRESULT ReadModeCaps(IBaseFilter* filter, TunerModeCaps* caps) {
    // The buffer follows KSPROPERTY_TUNER_MODE_CAPS_S: a 24-byte property header, the mode at 24,
    // the band limits at 32 and 36, the granularity at 40 and the strategy at 52. The mode goes in
    // before the call, since it selects whose capabilities are returned.
    BYTE record[56] = {};
    PutField(record, 24, KSPROPERTY_TUNER_MODE_TV);
    const HRESULT hr = GetTunerModeCaps(filter, record);
    if (FAILED(hr))
        return hr;
    // The result is written only after a successful read, so on failure the caller's structure
    // keeps what it held.
    caps->minimum = Field(record, 32);
    caps->maximum = Field(record, 36);
    caps->step = Field(record, 40);
    caps->strategy = Field(record, 52);
    return S_OK;
}

// Sets the frequency with the tuning flags the strategy asks for; E_INVALIDARG outside the band.
HRESULT SetFrequencyInBand(IBaseFilter* filter, const TunerModeCaps& caps, long frequency) {
    if (frequency < caps.minimum || frequency > caps.maximum)
        return E_INVALIDARG;
    // In this record the frequency sits at 24 and the tuning flags at 32; the remaining fields
    // stay zero.
    BYTE record[56] = {};
    PutField(record, 24, static_cast<int32_t>(frequency));
    // A driver that does its own tuning gets the fine flag. The other strategies get the exact
    // flag, because there CheckTuning steps through the neighbouring frequencies itself and needs
    // the one it asked for.
    PutField(record, 32, caps.strategy == KS_TUNER_STRATEGY_DRIVER_TUNES ? KS_TUNER_TUNING_FINE : KS_TUNER_TUNING_EXACT);
    return SetTunerFrequency(filter, record);
}

// The picture test of a tuner status: the PLL offset for PLL tuners, else the signal strength.
HRESULT ReadPictureValue(IBaseFilter* filter, const TunerModeCaps& caps, long* value) {
    // The 40-byte status record holds the PLL offset at 28 and the signal strength at 32. The two
    // share no scale, so callers compare the value with zero and with nothing else.
    BYTE status[40] = {};
    const HRESULT hr = GetTunerStatus(filter, status);
    if (FAILED(hr))
        return hr;
    *value = caps.strategy == KS_TUNER_STRATEGY_PLL ? Field(status, 28) : Field(status, 32);
    return S_OK;
}

// The recorder's capture session selects the input when it is active; otherwise the controller
// routes its crossbar itself, so the capture dialog's tuner works without the recorder.
void SelectInput(CDirectShowController* c, long kind, int number) {
    // With no active recorder, or when the recorder declines the input, control falls through to
    // the controller's own routing. There video and audio are switched together: tuner sound for
    // the tuner, line-in for the other inputs.
    if (GetActiveRecorder() && RecorderSelectsInput(static_cast<int>(kind), number))
        return;
    c->SetVideoSource(kind, number);
    c->SetAudioSource(kind == PHYSCONN_VIDEO_TUNER ? PHYSCONN_AUDIO_TUNER : PHYSCONN_AUDIO_LINE);
}

// The register interface of the AV 350's capture filter: slot 4 writes, slot 5 reads a value.
const GUID kAv350Registers = {0xBE0AB5D2, 0x3B9A, 0x4E42, {0xA0, 0x5E, 0x4A, 0x17, 0x8B, 0x56, 0x6C, 0x7C}};
struct IAv350Registers : public IUnknown {
    // The three IUnknown methods fill slots 0 to 2 and this placeholder fills slot 3, which puts
    // the two methods below at 4 and 5. Removing or reordering a declaration would send calls to
    // the wrong function.
    STDMETHOD(Reserved3)() PURE;
    STDMETHOD(WriteRegister)(uint32_t address, uint32_t value) PURE;
    STDMETHOD(ReadRegister)(uint32_t address, uint32_t* value) PURE;
};

} // namespace

// Searches the graph upstream of the capture filter for the tuner. The caller owns the returned
// reference and must release it. Null means that there is no builder, no capture filter or no
// tuner, and callers must test for it.
STDMETHODIMP_(IAMTVTuner*) CDirectShowController::GetTvTuner() {
    if (!m_builder || !m_captureFilter)
        return nullptr;
    IAMTVTuner* tuner = nullptr;
    if (FAILED(m_builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, m_captureFilter, IID_IAMTVTuner,
                                        reinterpret_cast<void**>(&tuner))))
        return nullptr;
    return tuner;
}

// Channel 0 is refused before the tuner is touched. The other tuning paths here come through this
// method, so TV mode is requested before a channel is written.
STDMETHODIMP CDirectShowController::SetTunerChannel(long channel) {
    if (channel == 0)
        return E_FAIL;
    IAMTVTuner* tuner = GetTvTuner();
    if (!tuner)
        return E_FAIL;
    EnsureTunerTvMode();
    long current = 0, video = 0, audio = 0;
    HRESULT hr = tuner->get_Channel(&current, &video, &audio);
    // The channel is rewritten only if it differs or if a subchannel is not at its default, which
    // is -1. A repeated call for the current channel thus causes no retuning. When the current
    // channel can't be read, the write is attempted anyway.
    if (FAILED(hr) || current != channel || video != -1 || audio != -1)
        hr = tuner->put_Channel(channel, AMTUNER_SUBCHAN_DEFAULT, AMTUNER_SUBCHAN_DEFAULT);
    tuner->Release();
    return hr;
}

// Reads the mode first and writes it only when it is not TV, so a tuner already in TV mode is left
// undisturbed.
HRESULT CDirectShowController::EnsureTunerTvMode() {
    IAMTVTuner* tuner = GetTvTuner();
    if (!tuner)
        return E_FAIL;
    long mode = 0;
    HRESULT hr = tuner->get_Mode(&mode);
    if (SUCCEEDED(hr) && mode != AMTUNER_MODE_TV)
        hr = tuner->put_Mode(AMTUNER_MODE_TV);
    tuner->Release();
    return hr;
}

HRESULT CDirectShowController::GetChannelRange(long* first, long* last) {
    if (!first || !last)
        return E_POINTER;
    // PrepareChannelScan stores the range and ShowChannelPage resets it to -1. While both values
    // are set they are returned without asking the tuner, and without the test below that the
    // tuner is the current source.
    if (m_firstChannel != -1 && m_lastChannel != -1) {
        *first = m_firstChannel;
        *last = m_lastChannel;
        return S_OK;
    }
    if (GetCurrentVideoSource() != PHYSCONN_VIDEO_TUNER)
        return E_FAIL;
    IAMTVTuner* tuner = GetTvTuner();
    if (!tuner)
        return E_FAIL;
    EnsureTunerTvMode();
    const HRESULT hr = tuner->ChannelMinMax(first, last);
    tuner->Release();
    return hr;
}

namespace {
// One get of the tuner while the tuner is the current source.
template <typename Call> HRESULT AskTuner(CDirectShowController* c, Call call) {
    // Reads are refused while another input is selected. The lambda does not run in that case, so
    // the caller's output variable keeps its earlier value.
    if (c->GetCurrentVideoSource() != PHYSCONN_VIDEO_TUNER)
        return E_FAIL;
    IAMTVTuner* tuner = c->GetTvTuner();
    if (!tuner)
        return E_FAIL;
    const HRESULT hr = call(tuner);
    tuner->Release();
    return hr;
}
// Works like AskTuner but without the test of the current source, so settings can be applied
// before the tuner input is selected. GetTunerInputType uses it too, and so answers on any input.
template <typename Call> HRESULT TellTuner(CDirectShowController* c, Call call) {
    IAMTVTuner* tuner = c->GetTvTuner();
    if (!tuner)
        return E_FAIL;
    const HRESULT hr = call(tuner);
    tuner->Release();
    return hr;
}
} // namespace

HRESULT CDirectShowController::GetTVChannel(long* channel) {
    // The null test comes before AskTuner because the lambda passes the pointer straight to the
    // tuner.
    if (!channel)
        return E_POINTER;
    return AskTuner(this, [&](IAMTVTuner* t) {
        long video = 0, audio = 0;
        return t->get_Channel(channel, &video, &audio);
    });
}
HRESULT CDirectShowController::GetTunerCountryCode(long* code) {
    if (!code)
        return E_POINTER;
    return AskTuner(this, [&](IAMTVTuner* t) { return t->get_CountryCode(code); });
}
HRESULT CDirectShowController::GetTuningSpace(long* space) {
    if (!space)
        return E_POINTER;
    return AskTuner(this, [&](IAMTVTuner* t) { return t->get_TuningSpace(space); });
}
HRESULT CDirectShowController::SetTunerCountryCode(long code) {
    // A code of 0 counts as unknown and is not sent, so the tuner keeps its country.
    if (code == 0)
        return E_FAIL;
    return TellTuner(this, [&](IAMTVTuner* t) { return t->put_CountryCode(code); });
}
HRESULT CDirectShowController::SetTuningSpace(long space) {
    if (space == 0)
        return E_FAIL;
    return TellTuner(this, [&](IAMTVTuner* t) { return t->put_TuningSpace(space); });
}
HRESULT CDirectShowController::GetTunerInputType(long* type) {
    if (!type)
        return E_POINTER;
    // Index 0 addresses the first input pin of the tuner, both here and in SetTunerInputType.
    return TellTuner(this, [&](IAMTVTuner* t) { return t->get_InputType(0, type); });
}
HRESULT CDirectShowController::SetTunerInputType(long type) {
    EnsureTunerTvMode();
    return TellTuner(this, [&](IAMTVTuner* t) { return t->put_InputType(0, type); });
}

long CDirectShowController::GetAnalogVideoStandard() {
    const DWORD driver = m_deviceKind & DEVICE_KIND_LOW_MASK;
    // For these two device kinds the standard is derived from the frame time, which is in units of
    // 100 ns. 400000 (25 frames a second) divides by 200000 without remainder and gives 16; 333667
    // leaves 133667 and gives 1. An unset frame time also gives 1.
    if (driver == 2 || driver == 3) {
        const REFERENCE_TIME perFrame = m_currentFormat.vih.AvgTimePerFrame;
        return perFrame > 0 && perFrame % 200000 == 0 ? 16 : 1;
    }
    IAMAnalogVideoDecoder* decoder = nullptr;
    if (m_captureFilter &&
        SUCCEEDED(m_captureFilter->QueryInterface(IID_IAMAnalogVideoDecoder, reinterpret_cast<void**>(&decoder))) &&
        decoder) {
        long standard = 0;
        // The decoder's answer refreshes the stored standard. If the decoder is absent or its
        // query fails, the last known standard is returned.
        if (SUCCEEDED(decoder->get_TVFormat(&standard)) && standard != m_videoStandard)
            m_videoStandard = standard;
        decoder->Release();
    }
    return m_videoStandard;
}

// Settles standard and country first, then sets the tuner's country, the decoder's standard and
// finally the capture format. The steps are independent: a decoder failure is returned in hr, but
// the format is still adapted.
STDMETHODIMP CDirectShowController::SetVideoStandard(long standard) {
    uint32_t localeBits = 0;
    int32_t localeCountry = 0;
    const int32_t localeNtsc = DetectVideoStandardFromCountry(&localeBits, &localeCountry, nullptr);
    // A standard of 0 asks for the one detected from the locale, and the user is shown the warning
    // dialog.
    if (standard == 0) {
        standard = static_cast<long>(localeBits);
        ShowTvSystemWarning(nullptr);
    }
    long country = localeCountry;
    const bool defaultNtsc = GetDefaultVideoStandard() == 1;
    // When locale and default setting disagree about NTSC, the default setting wins over the
    // locale's country and also over the standard passed in. For example, an NTSC locale with
    // another default gives standard 16 and country 49.
    if ((localeNtsc == 1) != defaultNtsc) {
        standard = defaultNtsc ? 1 : 16;
        country = defaultNtsc ? 1 : 49;
    }
    SetTunerCountryCode(country);
    if (!m_captureFilter)
        return E_POINTER;
    HRESULT hr = S_OK;
    // Only WDM devices are asked for a decoder. If the filter offers none, hr stays S_OK and the
    // standard is still remembered below.
    if ((m_deviceKind & DEVICE_KIND_LOW_MASK) == DEVICE_KIND_WDM && standard) {
        IAMAnalogVideoDecoder* decoder = nullptr;
        if (SUCCEEDED(
                m_captureFilter->QueryInterface(IID_IAMAnalogVideoDecoder, reinterpret_cast<void**>(&decoder))) &&
            decoder) {
            hr = decoder->put_TVFormat(standard);
            decoder->Release();
        }
    }
    // The capture format follows the standard's frame rate and lines.
    if (m_capturePin && standard) {
        CaptureFormatRecord f{};
        GetCurrentFormat(&f, CAPTURE_FORMAT_CAPTURE);
        BITMAPINFOHEADER& b = f.vih.bmiHeader;
        if (b.biWidth > 0 && b.biHeight != 0) {
            // These four values get 29.97 frames a second and 480 or 240 lines; other standards
            // get 25 frames and 576 or 288 lines.
            const bool ntsc = standard == 1 || standard == 2 || standard == 4 || standard == 2048;
            // A negative height marks a top-down image. The sign is taken off for the line mapping
            // and put back afterwards, so -480 becomes -576 when switching to a 25-frame standard.
            // Heights outside the four mapped values stay as they are.
            const LONG sign = b.biHeight < 0 ? -1 : 1;
            LONG lines = std::abs(b.biHeight);
            f.vih.AvgTimePerFrame = ntsc ? 333667 : 400000;
            if (ntsc)
                lines = lines == 576 ? 480 : lines == 288 ? 240 : lines;
            else
                lines = lines == 480 ? 576 : lines == 240 ? 288 : lines;
            b.biHeight = sign * lines;
            b.biSizeImage = DWORD((b.biBitCount / 8 * b.biWidth * lines + 3) & ~3);
            f.mt.subtype = MEDIASUBTYPE_RGB24;
            SetCaptureFormat(&f);
        }
        // Runs whether or not the format was changed, since the record was filled in either case.
        ClearFormatRecord(&f);
    }
    // A standard the decoder refused is not remembered, so m_videoStandard keeps the last accepted
    // one.
    if (SUCCEEDED(hr) && standard)
        m_videoStandard = standard;
    return hr;
}

STDMETHODIMP CDirectShowController::PrepareChannelScan() {
    // The tuner must be the current source before the range is asked for, because GetChannelRange
    // fails on other inputs when it has no stored range.
    SelectInput(this, PHYSCONN_VIDEO_TUNER, 0);
    long first = 0, last = 0;
    const HRESULT hr = GetChannelRange(&first, &last);
    if (FAILED(hr))
        return hr;
    m_firstChannel = m_currentChannel = first;
    m_lastChannel = last;
    // -1 marks a frequency as unknown. Resetting them here keeps values of an earlier search out
    // of this one.
    m_minFrequency = m_maxFrequency = m_frequencyStep = -1;
    m_previousFrequency = m_currentFrequency = m_nextFrequency = m_probeFrequency = -1;
    // Bit 0 of the flags asks for fine-tuning, which needs the band and the step. The source is
    // tested again because a stored channel range skips that test in GetChannelRange.
    if (m_scanFlags & 1) {
        if (GetCurrentVideoSource() != PHYSCONN_VIDEO_TUNER)
            return E_FAIL;
        TunerModeCaps caps;
        if (FAILED(ReadModeCaps(m_captureFilter, &caps)))
            return E_FAIL;
        // The band's lower limit stands in as the previous frequency of the first channel. Its
        // probes reach at most half the way down to that limit and so do not leave the band at the
        // lower end.
        m_minFrequency = m_previousFrequency = caps.minimum;
        m_maxFrequency = caps.maximum;
        m_frequencyStep = caps.step;
    }
    // State 2 means that a search is running. It is set last, so a failure above leaves the state
    // unchanged and GetTuningState does not advance.
    m_scanState = 2;
    return S_OK;
}

// Ends a search by returning to state 0 and has the store save its channel map, if there is a
// store.
STDMETHODIMP_(void) CDirectShowController::ResetChannelState() {
    m_scanState = 0;
    if (m_store)
        m_store->SaveChannelMap();
}

STDMETHODIMP CDirectShowController::ControlChannelScan(const TunerScanCommand* command, int32_t value) {
    // The size field identifies the structure, so a caller that leaves it unset is refused.
    if (!command || command->size != sizeof(TunerScanCommand))
        return E_FAIL;
    // State 4 is dropped by whatever valid command arrives next, so a start can follow it
    // directly.
    if (m_scanState == 4)
        m_scanState = 0;
    switch (command->command) {
    case TUNER_SCAN_START:
        // A start needs state 0 and a finish needs state 2. A second start during a search
        // therefore fails without disturbing the channel position or the flags.
        if (m_scanState != 0)
            return E_FAIL;
        m_scanFlags = static_cast<int16_t>(value);
        return PrepareChannelScan();
    case TUNER_SCAN_FINISH:
        if (m_scanState != 2)
            return E_FAIL;
        m_scanFlags = static_cast<int16_t>(value);
        ResetChannelState();
        return S_OK;
    case TUNER_SCAN_IDLE:
    case TUNER_SCAN_REQUEST:
        // For these two commands the command's number itself becomes the state, which ties the
        // command values to the state values. A running search is left alone and the call still
        // succeeds.
        if (m_scanState != 2)
            m_scanState = static_cast<int16_t>(command->command);
        return S_OK;
    default:
        return S_OK;
    }
}

// One poll of the search. It reports the state and, if a search is running and advance is 1,
// handles exactly one channel. The caller keeps polling until progress reaches 100. The call
// blocks the GUI thread for the waiting times and the tests.
STDMETHODIMP CDirectShowController::GetTuningState(TunerTuningState* state, int32_t advance) {
    if (!state || state->size != sizeof(TunerTuningState))
        return E_FAIL;
    state->state = static_cast<uint32_t>(m_scanState);
    if (m_scanState != 2 || advance != 1)
        return S_OK;
    // 100 is the end signal, set in advance so that a finished or empty channel range returns it
    // without tuning.
    state->progress = 100.0f;
    if (m_currentChannel > m_lastChannel || m_lastChannel < m_firstChannel)
        return S_OK;
    SetTunerChannel(m_currentChannel);
    GlobalLogPrintf(1, "\tGetTuningState: set TV Tuner Channel: %d\n", static_cast<int>(m_currentChannel));
    // The wait after tuning gives the tuner time to settle before the signal is tested.
    Sleep(m_waitAfterTuning);
    // CheckTuning leaves the frequency it read or found in m_currentFrequency, so it must run
    // before the channel is stored.
    if (CheckTuning((m_scanFlags & 1) != 0))
        AddScannedChannel(m_currentChannel, m_currentFrequency);
    // Remembered for the next channel, whose downward probes stop at most halfway to this
    // frequency.
    m_previousFrequency = m_currentFrequency;
    // Progress counts the channel just tested. With channels 2 to 5 the first poll gives 1 / 0.04
    // = 25 and the fourth gives 100.
    state->progress = static_cast<float>(static_cast<double>(m_currentChannel - m_firstChannel + 1) /
                                         (static_cast<double>(m_lastChannel - m_firstChannel + 1) * 0.01));
    ++m_currentChannel;
    return S_OK;
}

// Tests the tuned channel in order of rising effort: the tuner's own signal report, AutoTune, the
// base frequency by property set, then neighbouring frequencies. Returns 1 at the first success.
// Each exit releases the tuner reference.
int CDirectShowController::CheckTuning(bool fineTune) {
    IAMTVTuner* tuner = GetTvTuner();
    if (!tuner)
        return 0;
    // -2 lies outside the tuner's answers of -1 to 1, so a failed query is caught by the range
    // test below and counts as no channel.
    long signal = -2;
    tuner->SignalPresent(&signal);
    long frequency = 0;
    if (SUCCEEDED(tuner->get_VideoFrequency(&frequency)))
        m_currentFrequency = frequency;
    if (signal == AMTUNER_SIGNALPRESENT) {
        GlobalLogPrintf(1, "\tsignal is present\n");
        tuner->Release();
        return 1;
    }
    if (signal > 1 || signal < -1) {
        tuner->Release();
        return 0;
    }
    // Reached for 0 (no signal) and -1 (the tuner can't report strength). Without fine-tuning both
    // count as no channel.
    GlobalLogPrintf(1, "\tno signal present [%d]\n", static_cast<int>(signal));
    if (!fineTune) {
        tuner->Release();
        return 0;
    }
    GlobalLogPrintf(1, "\ttry finetuning\n");
    GlobalLogPrintf(1, "\t\tuse AutoTune function\n");
    long found = 0;
    if (SUCCEEDED(tuner->AutoTune(m_currentChannel, &found)) && found) {
        // Stores the frequency AutoTune found for the channel, so that later tuning by channel
        // number uses it.
        tuner->StoreAutoTune();
        GlobalLogPrintf(1, "\t\tchannel found with AutoTune\n");
        tuner->Release();
        return 1;
    }
    GlobalLogPrintf(1, "\t\tuse IKSProperty check base frequency\n");
    TunerModeCaps caps;
    long value = 0;
    if (FAILED(ReadModeCaps(m_captureFilter, &caps)) ||
        FAILED(SetFrequencyInBand(m_captureFilter, caps, m_currentFrequency)) ||
        FAILED(ReadPictureValue(m_captureFilter, caps, &value))) {
        tuner->Release();
        return 0;
    }
    if (value != 0) {
        GlobalLogPrintf(1, "\t\ttry video frequency %d - TunerStatus.SignalStrength = %d\n",
                        static_cast<int>(m_currentFrequency), static_cast<int>(value));
        tuner->Release();
        return 1;
    }
    GlobalLogPrintf(1, "\t\tuse IKSProperty check neighbour frequencies\n");
    // The next channel is tuned only to learn its frequency, the upper bound for the probes. The
    // channel under test must be tuned again before probing starts.
    SetTunerChannel(m_currentChannel + 1);
    long next = 0;
    if (SUCCEEDED(tuner->get_VideoFrequency(&next)))
        m_nextFrequency = next;
    SetTunerChannel(m_currentChannel);
    tuner->Release();
    const long step = m_frequencyStep;
    // Without a known step there is nothing to probe with, and the divisions below would fail.
    if (step <= 0)
        return 0;
    const long f = m_currentFrequency;
    // Probing reaches half the way to the neighbouring channel, so that its picture is not taken
    // for this one, and at most 7 steps. A neighbour 10 steps away gives 5; one 100 steps away
    // gives 50, cut to 7.
    const long lower = std::min<long>(7, static_cast<long>(static_cast<double>(f - m_previousFrequency) / step * 0.5));
    const long upper = std::min<long>(7, static_cast<long>(static_cast<double>(m_nextFrequency - f) / step * 0.5));
    // The upper end is excluded: with 7 steps on both sides the probes run from f - 7 steps to f +
    // 6 steps, 14 in all.
    for (m_probeFrequency = f - step * lower; m_probeFrequency < f + step * upper; m_probeFrequency += step) {
        Sleep(m_waitBetweenProbes);
        // A frequency outside the band or a failed status read ends the probing at once.
        if (FAILED(SetFrequencyInBand(m_captureFilter, caps, m_probeFrequency)) ||
            FAILED(ReadPictureValue(m_captureFilter, caps, &value)))
            return 0;
        if (value != 0) {
            GlobalLogPrintf(1, "\t\ttry video frequency %d - TunerStatus.SignalStrength = %d\n",
                            static_cast<int>(m_probeFrequency), static_cast<int>(value));
            // GetTuningState stores this frequency with the channel in place of the base
            // frequency.
            m_currentFrequency = m_probeFrequency;
            return 1;
        }
    }
    return 0;
}

HRESULT CDirectShowController::FineTuneChannel(AnalogChannelEntry* entry, int direction) {
    if (!entry)
        return E_POINTER;
    // The channel is tuned first, because an entry without a frequency takes the tuner's own value
    // for that channel as its starting point.
    HRESULT hr = SetTunerChannel(static_cast<long>(entry->number));
    if (FAILED(hr))
        return hr;
    TunerModeCaps caps;
    hr = ReadModeCaps(m_captureFilter, &caps);
    if (FAILED(hr))
        return hr;
    long frequency = static_cast<long>(entry->frequency);
    if (frequency == 0)
        if (IAMTVTuner* tuner = GetTvTuner()) {
            tuner->get_VideoFrequency(&frequency);
            tuner->Release();
        }
    // The direction counts steps of the tuner's granularity: with a step of 62500, a direction of
    // -1 lowers the frequency by 62500.
    frequency += direction * caps.step;
    entry->frequency = static_cast<uint32_t>(frequency);
    return SetFrequencyInBand(m_captureFilter, caps, frequency);
}

STDMETHODIMP CDirectShowController::SelectChannelEntry(const ChannelSelection* selection) {
    // Refused in states other than 0 and 4, so that a running search does not have its input or
    // channel changed between two polls.
    if ((m_scanState != 0 && m_scanState != 4) || !selection || !selection->entry)
        return E_FAIL;
    AnalogChannelEntry* entry = selection->entry;
    if (entry->flags & kChannelFlagSVideo) {
        // External inputs share the entry's number field with channels. S-Video inputs count from
        // 10001 and composite inputs from 10011, so 10012 selects composite input 1.
        SelectInput(this, PHYSCONN_VIDEO_SVIDEO, static_cast<int>(entry->number) - 10001);
        return S_OK;
    }
    if (entry->flags & kChannelFlagComposite) {
        SelectInput(this, PHYSCONN_VIDEO_COMPOSITE, static_cast<int>(entry->number) - 10011);
        return S_OK;
    }
    SelectInput(this, PHYSCONN_VIDEO_TUNER, 0);
    if (SUCCEEDED(SetTunerChannel(static_cast<long>(entry->number)))) {
        // The channel is set before the stored frequency, since tuning a channel brings its own
        // frequency along. An entry with frequency 0 receives the one the tuner reports, and later
        // selections then set it directly.
        if (entry->frequency) {
            TunerModeCaps caps;
            if (SUCCEEDED(ReadModeCaps(m_captureFilter, &caps)))
                SetFrequencyInBand(m_captureFilter, caps, static_cast<long>(entry->frequency));
        } else if (IAMTVTuner* tuner = GetTvTuner()) {
            long frequency = 0;
            if (SUCCEEDED(tuner->get_VideoFrequency(&frequency)))
                entry->frequency = static_cast<uint32_t>(frequency);
            tuner->Release();
        }
    }
    return S_OK;
}

// The channel page, a child of the window that hosts it (the TV recorder's channel list, or the
// capture dialog's tuner settings: the tuner input is selected either way).
STDMETHODIMP CDirectShowController::ShowChannelPage(const ChannelPageRequest* request) {
    // Drops the stored range on each call, also when hiding, so the next query asks the tuner
    // again.
    m_firstChannel = m_lastChannel = -1;
    if (!request)
        return E_POINTER;
    if (request->hide) {
        if (m_channelPage) {
            if (m_channelPage->GetSafeHwnd())
                m_channelPage->DestroyWindow();
            delete m_channelPage;
            m_channelPage = nullptr;
        }
        return S_OK;
    }
    // A page that is already open stays as it is; the request's rectangle and entry are not
    // applied to it.
    if (m_channelPage && m_channelPage->GetSafeHwnd())
        return S_OK;
    // Reached with an object whose window is gone, or with null, which delete accepts.
    delete m_channelPage;
    m_channelPage = nullptr;
    // Must come before Create: the page's OnInitDialog asks for the channel range and the country,
    // and both queries fail unless the tuner is the current source.
    SelectInput(this, PHYSCONN_VIDEO_TUNER, 0);
    CWnd* parent = request->parent ? CWnd::FromHandle(request->parent) : nullptr;
    auto* page = new (std::nothrow) CChannelPropertyPage_Analog(this, parent);
    if (!page)
        return E_OUTOFMEMORY;
    if (!page->Create(CChannelPropertyPage_Analog::kTemplate, parent)) {
        delete page;
        return E_FAIL;
    }
    // The controller takes ownership only once the window exists. The hide request above then
    // destroys the window before deleting the object.
    m_channelPage = page;
    page->MoveWindow(request->left, request->top, request->right - request->left, request->bottom - request->top);
    page->ShowWindow(SW_SHOW);
    page->ShowEntry(request->entry);
    return S_OK;
}

bool CDirectShowController::IsInputSwitchOnly() {
    if (!m_captureFilter)
        return false;
    IAv350Registers* registers = nullptr;
    if (FAILED(m_captureFilter->QueryInterface(kAv350Registers, reinterpret_cast<void**>(&registers))) || !registers)
        return false;
    // A query: the registers are read, never written (the address register excepted).
    uint32_t value = 0;
    bool clear = false;
    // True needs both calls to succeed and bit 3 of the value read to be clear. If either fails, 0
    // is written to the address register and the answer is false.
    if (SUCCEEDED(registers->WriteRegister(0x1005, 0x901)) && SUCCEEDED(registers->ReadRegister(0x1006, &value)))
        clear = (value & 0x8) == 0;
    else
        registers->WriteRegister(0x1005, 0);
    registers->Release();
    return clear;
}

// Steps upwards through a ring: the tuner's channels, composite, S-Video, then the lowest channel
// again. It returns 0 only if switching from S-Video to the tuner fails.
int CDirectShowController::ChannelUp() {
    // A device that only switches inputs has no ring to step through and is kept on composite.
    if (IsGrabsterAv350Device(m_moniker) && IsInputSwitchOnly()) {
        if (GetCurrentVideoSource() != PHYSCONN_VIDEO_COMPOSITE)
            SetVideoSource(PHYSCONN_VIDEO_COMPOSITE, 0);
        return 1;
    }
    long v = GetCurrentVideoSource();
    // Once ChannelUp has found no tuner interface behind the tuner input, a reported source of 0
    // is read as the tuner, so stepping can go on from there.
    if (m_tunerSourceWithoutTuner && v == 0)
        v = PHYSCONN_VIDEO_TUNER;
    if (v == PHYSCONN_VIDEO_COMPOSITE) {
        SetVideoSource(PHYSCONN_VIDEO_SVIDEO, 0);
        SetAudioSource(PHYSCONN_AUDIO_LINE);
        return 1;
    }
    if (v != PHYSCONN_VIDEO_TUNER && v != PHYSCONN_VIDEO_SVIDEO) {
        SetAudioSource(PHYSCONN_AUDIO_LINE);
        return 1;
    }
    const bool fromSVideo = v == PHYSCONN_VIDEO_SVIDEO;
    if (fromSVideo && !SetVideoSource(PHYSCONN_VIDEO_TUNER, 0))
        return 0;
    IAMTVTuner* tuner = GetTvTuner();
    if (!tuner)
        m_tunerSourceWithoutTuner = true;
    if (tuner) {
        long minimum = 0, maximum = 0, channel = 0, video = 0, audio = 0;
        tuner->ChannelMinMax(&minimum, &maximum);
        tuner->get_Channel(&channel, &video, &audio);
        tuner->Release();
        // Coming from S-Video, one below the minimum makes the common step land on the lowest
        // channel. With a range of 1 to 69, start 0 tunes channel 1, while start 69 fails the test
        // and leaves the channels.
        const long start = fromSVideo ? minimum - 1 : channel;
        if (start < maximum) {
            SetTunerChannel(start + 1);
            SetAudioSource(PHYSCONN_AUDIO_TUNER);
            return 1;
        }
    }
    // Reached after the highest channel or without a tuner. Coming from S-Video, this restores the
    // input left above; otherwise composite follows.
    SetVideoSource(fromSVideo ? PHYSCONN_VIDEO_SVIDEO : PHYSCONN_VIDEO_COMPOSITE, 0);
    SetAudioSource(PHYSCONN_AUDIO_LINE);
    return 1;
}

// Walks the ring of ChannelUp backwards: from the lowest channel to S-Video, then composite, then
// the highest channel.
int CDirectShowController::ChannelDown() {
    if (IsGrabsterAv350Device(m_moniker) && IsInputSwitchOnly()) {
        if (GetCurrentVideoSource() != PHYSCONN_VIDEO_COMPOSITE)
            SetVideoSource(PHYSCONN_VIDEO_COMPOSITE, 0);
        return 1;
    }
    long v = GetCurrentVideoSource();
    if (m_tunerSourceWithoutTuner && v == 0)
        v = PHYSCONN_VIDEO_TUNER;
    if (v == PHYSCONN_VIDEO_COMPOSITE) {
        if (!SetVideoSource(PHYSCONN_VIDEO_TUNER, 0))
            return 0;
        if (IAMTVTuner* tuner = GetTvTuner()) {
            long minimum = 0, maximum = 0;
            tuner->ChannelMinMax(&minimum, &maximum);
            tuner->Release();
            // Entering the channels from composite lands on the highest one, the mirror of
            // ChannelUp entering at the lowest.
            SetTunerChannel(maximum);
        }
        SetAudioSource(PHYSCONN_AUDIO_TUNER);
        return 1;
    }
    if (v == PHYSCONN_VIDEO_SVIDEO) {
        if (!SetVideoSource(PHYSCONN_VIDEO_COMPOSITE, 0))
            return 0;
        SetAudioSource(PHYSCONN_AUDIO_LINE);
        return 1;
    }
    // An unknown source is reported as 0 and left alone, whereas ChannelUp switches its sound to
    // line-in and returns 1.
    if (v != PHYSCONN_VIDEO_TUNER)
        return 0;
    if (IAMTVTuner* tuner = GetTvTuner()) {
        long minimum = 0, maximum = 0, channel = 0, video = 0, audio = 0;
        tuner->ChannelMinMax(&minimum, &maximum);
        tuner->get_Channel(&channel, &video, &audio);
        tuner->Release();
        // At the minimum, or without a tuner, the step leaves the channels for S-Video.
        if (channel > minimum) {
            SetTunerChannel(channel - 1);
            SetAudioSource(PHYSCONN_AUDIO_TUNER);
            return 1;
        }
    }
    SetVideoSource(PHYSCONN_VIDEO_SVIDEO, 0);
    SetAudioSource(PHYSCONN_AUDIO_LINE);
    return 1;
}
