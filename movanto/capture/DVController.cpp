// The DV camcorder's controller over the device's external-device interfaces.
#include "capture/DVController.h"

#include "RuViCore/CoreFile.h"
#include "capture/RecordItem.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "core/SystemInfo.h"
#include "core/UserInterfaceCallback.h"
#include "video/VideoModeInterfaces.h"

#include <dshow/DirectShowUtilities.h>
#include <dshow/DvFilters.h>
#include <dshow/DvTape.h>
#include <devenum.h>
#include <edevdefs.h>
#include <qzexport/QzExport.h>
#include <uuids.h>

#include <win32/synch.h>
#include <win32/user.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

// The wave writer of the module "wavdest" of RegModule.
const GUID kWavDest = {0xE769AC40, 0x7735, 0x11D2, {0x8B, 0x7B, 0x9D, 0x59, 0x58, 0xF4, 0x51, 0x20}};

// Nulls the pointer after the release, so a second call does nothing and the "if (!m_x)" tests of
// the graph builders make the filter anew.
template <typename T> void Drop(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

namespace dvrules {

// A result of 0 means there is no mode for the code; TransportCommand then sends nothing to the
// device but still remembers the code.
long TransportModeFor(int32_t code) {
    switch (code) {
    case DV_TRANSPORT_STOP:
        return ED_MODE_STOP;
    case DV_TRANSPORT_PLAY:
        return ED_MODE_PLAY;
    case DV_TRANSPORT_PAUSE:
        return ED_MODE_FREEZE;
    case DV_TRANSPORT_WIND:
        return ED_MODE_FF;
    case DV_TRANSPORT_REWIND:
        return ED_MODE_REW;
    case DV_TRANSPORT_RECORD:
        return ED_MODE_RECORD;
    case DV_TRANSPORT_RECORD_PAUSE:
        return ED_MODE_RECORD_FREEZE;
    case DV_TRANSPORT_STEP:
        return ED_MODE_STEP_FWD;
    case DV_TRANSPORT_STEP_BACK:
        return ED_MODE_STEP_REV;
    default:
        return 0;
    }
}

// Track 300 doubled is 600 (0x258), so the operand bytes are 0x58, 0x02, 0x00. The shifts by 7 and
// 15 are those by 8 and 16 less the one bit of the doubling.
void MakeAtnSeek(uint32_t atn, uint8_t out[8]) {
    // control; tape recorder subunit; absolute track number; control operand; the track
    // shifted past the blank flag, least significant first; padding.
    const uint8_t command[8] = {0x00,
                                0x20,
                                0x52,
                                0x20,
                                uint8_t((atn * 2) & 0xFF),
                                uint8_t((atn >> 7) & 0xFF),
                                uint8_t((atn >> 15) & 0xFF),
                                0xFF};
    std::memcpy(out, command, 8);
}

// The result is twice the track number, 24 per frame for PAL (12 tracks) and 20 for NTSC (10
// tracks). One PAL minute is 1500 frames, or 36000. The NTSC minutes follow drop-frame counting,
// 1798 frames each plus 2 for every tenth: ten minutes give 17982 frames, or 359640. A part out of
// range gives no position at all.
std::optional<uint32_t> TimecodeSeekPosition(const DvTimecode& tc, bool pal) {
    if (tc.hours < 0 || tc.minutes < 0 || tc.seconds < 0 || tc.frames < 0 || tc.hours > 59 ||
        tc.minutes > 59 || tc.seconds > 59 || tc.frames > 30)
        return std::nullopt;
    const int64_t t = int64_t(tc.hours) * 3600 + tc.seconds;
    const int64_t position =
        pal ? ((t + int64_t(tc.minutes) * 60) * 25 + tc.frames) * 24
            : (tc.frames + 2 * (t * 15 + tc.minutes / 10 + int64_t(tc.minutes) * 899)) * 20;
    return uint32_t(position) & 0xFFFFFFu;
}

// The word holds hours, minutes, seconds and frames from the top byte down: 0x01234512 reads as
// 1:23:45:12.
DvTimecode TimecodeFromBcd(uint32_t word) {
    // Each byte printed in hexadecimal reads as the decimal number.
    const auto number = [](uint32_t byte) {
        char text[8];
        std::snprintf(text, sizeof text, "%.2x", byte & 0xFF);
        return std::atoi(text);
    };
    return {number(word >> 24), number(word >> 16), number(word >> 8), number(word)};
}

// Packs plain binary numbers, not the decimal digits that TimecodeFromBcd reads: 1:23:45:12
// becomes 0x01172D0C. SendCommand's timecode seek unpacks the same layout.
uint32_t PackTimecode(const DvTimecode& tc) {
    return uint32_t(tc.hours & 0xFF) << 24 | uint32_t(tc.minutes & 0xFF) << 16 |
           uint32_t(tc.seconds & 0xFF) << 8 | uint32_t(tc.frames & 0xFF);
}

// An NTSC DV frame takes 120000 bytes and a PAL one 144000, so the sample size tells them apart. A
// null or other format counts as 16; GetCaptureStatistics treats 1 as NTSC.
int VideoStandardOf(const AM_MEDIA_TYPE* format) {
    return format && format->formattype == FORMAT_DvInfo && format->lSampleSize <= 120000 ? 1 : 16;
}

// Estimates sizes on disk from the raw counts. Each frame adds a fixed amount, so 10 NTSC frames
// add 3200 bytes; sound grows by 1/128, so 12800 bytes count as 12900. A missing source adds
// nothing.
DvStatistics CombineStatistics(const QzTeeStatistics* video, const QzTeeStatistics* audio, bool ntsc) {
    DvStatistics s{};
    if (video) {
        s.words[0] = video->qts_Size;
        s.words[1] = video->qts_Samples;
        s.frames = video->qts_Frames;
        s.videoBytes = video->qts_Bytes + video->qts_Frames * (ntsc ? 320u : 384u);
    }
    if (audio)
        s.soundBytes = (audio->qts_Bytes * 129) >> 7;
    s.totalBytes = s.videoBytes + s.soundBytes;
    return s;
}

// The threshold lies 16 MiB below 4 GiB. A limit of zero or below also falls under it and so leads
// to split files.
bool UsesSplitFiles(int64_t maxFileSize, bool forced, bool oldCapturing) {
    return maxFileSize <= int64_t(0xFF000000) || forced || oldCapturing;
}

// Two independent reasons: ten times the file size limit has been written (a limit of zero or
// below switches this off), or the tape has left play. Mode 0 and record-pause do not end the
// take, nor does a mode that could not be read.
bool ShouldStop(uint64_t videoBytes, int64_t maxFileSize, bool tapeMode, bool haveMode, long mode) {
    if (maxFileSize > 0 && videoBytes >= uint64_t(maxFileSize) * 10)
        return true;
    return tapeMode && haveMode && mode != 0 && mode != ED_MODE_PLAY && mode != ED_MODE_RECORD_FREEZE;
}

} // namespace dvrules

CDVController::CDVController(const char* name, IUnknown* outer)
    : CWOXUnknown(name ? name : "CDVController", outer) {
    // m_resume and m_end reset themselves after waking one wait. m_released is manual: once set it
    // lets every wait through until StartCapture resets it.
    m_resume = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_end = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

// The events are closed last because EndCapture, called here and again from CloseDevice, still
// signals them.
CDVController::~CDVController() {
    StopGraph();
    ReleasePreview();
    EndCapture();
    CloseDevice();
    for (HANDLE* h : {&m_resume, &m_end, &m_released})
        if (*h) {
            CloseHandle(*h);
            *h = nullptr;
        }
}

STDMETHODIMP CDVController::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(riid, IID_IWOXDVController))
        *object = static_cast<IWOXDVController*>(this);
    else if (IsEqualGUID(riid, IID_IWOXStatus))
        *object = static_cast<IWOXStatus*>(this);
    else if (IsEqualGUID(riid, IID_IQZNotify))
        *object = static_cast<IQZNotify*>(this);
    else if (IsEqualGUID(riid, IID_IWOXDevTransport))
        *object = static_cast<IWOXDevTransport*>(this);
    else if (IsEqualGUID(riid, IID_IUnknown))
        *object = static_cast<CWOXUnknown*>(this);
    // The reference is counted once here for whichever interface matched. IUnknown is answered
    // with one fixed base, as COM identity requires; unknown ids go to the base class.
    if (*object) {
        AddRef();
        return S_OK;
    }
    return CWOXUnknown::QueryInterface(riid, object);
}

// ---------------------------------------------------------------------------------------------
// Device

STDMETHODIMP CDVController::InitDevice(const WOXDeviceOpenRecord* record) {
    if (!record)
        return E_POINTER;
    HRESULT hr = BindDevice(record);
    if (FAILED(hr))
        return hr;
    hr = m_captureFilter->QueryInterface(IID_IAMTimecodeReader, reinterpret_cast<void**>(&m_timecodeReader));
    if (FAILED(hr))
        return hr;
    hr = S_OK;
    if (SUCCEEDED(
            m_captureFilter->QueryInterface(IID_IAMExtTransport, reinterpret_cast<void**>(&m_transport))) &&
        m_transport) {
        hr = m_captureFilter->QueryInterface(IID_IAMExtDevice, reinterpret_cast<void**>(&m_device));
        long type = 0;
        if (m_device && SUCCEEDED(m_device->GetCapability(ED_DEVCAP_DEVICE_TYPE, &type, nullptr)))
            m_deviceType = type;
    }
    ReadSignalMode();
    // Turns the frame time into a rate: 40 ms gives 25.
    m_frameRate = 1000 / m_msPerFrame;
    return hr;
}

STDMETHODIMP CDVController::GetDeviceInfo(int index, WOXVideoDevice* device) {
    return GetDevice(index, device);
}

STDMETHODIMP CDVController::EnumDevices(int* count, DWORD flags) {
    if (!count)
        return E_POINTER;
    return EnumerateDevices(count, flags);
}

void CDVController::ReleaseDeviceInterfaces() {
    Drop(m_device);
    Drop(m_transport);
    Drop(m_timecodeReader);
    Drop(m_droppedFrames);
    Drop(m_videoStatistics);
    Drop(m_audioStatistics);
}

// The tape is stopped while m_transport is still held; after ReleaseDeviceInterfaces the stop
// would find no transport and do nothing. EndCapture goes first so that a running take is closed
// and its files are handed over.
STDMETHODIMP CDVController::CloseDevice() {
    EndCapture();
    TransportCommand(DV_TRANSPORT_STOP);
    StopGraph();
    ReleaseGraph();
    ReleaseDeviceInterfaces();
    m_deviceType = 4999;
    return S_OK;
}

HRESULT CDVController::ReadSignalMode() {
    if (!m_transport)
        return E_FAIL;
    long media = 0;
    HRESULT hr = m_transport->GetStatus(ED_MEDIA_TYPE, &media);
    if (FAILED(hr))
        return hr;
    // Without a tape the result is 1, which is no failure, and the frame time keeps its former
    // value.
    if (media == ED_MEDIA_NOT_PRESENT)
        return 1;
    long signal = 0;
    m_transport->GetTransportBasicParameters(ED_TRANSBASIC_OUTPUT_SIGNAL, &signal, nullptr);
    // The driver needs a moment after being asked.
    Sleep(500);
    // Both 625-line signals run at 25 frames, 40 ms each. Any other answer, also a signal left at
    // 0, counts as 33 ms.
    m_msPerFrame =
        signal == ED_TRANSBASIC_SIGNAL_625_50_SD || signal == ED_TRANSBASIC_SIGNAL_625_50_SDL ? 40 : 33;
    return S_OK;
}

// The frame timing is refreshed even when no block is given. With a tape inserted the call takes
// at least half a second, because ReadSignalMode sleeps.
STDMETHODIMP CDVController::GetSignalInfo(BYTE* block64) {
    ReadSignalMode();
    m_frameRate = 1000 / m_msPerFrame;
    if (!block64)
        return E_POINTER;
    // Copies the whole stored record, so the caller's buffer must be at least that large.
    std::memcpy(block64, m_deviceRecord, sizeof m_deviceRecord);
    return S_OK;
}

// The method itself succeeds either way; the loss is told only through the output.
STDMETHODIMP CDVController::HandleGraphEvent(int32_t* lost) {
    if (!lost)
        return E_POINTER;
    *lost = HandleGraphEvents();
    if (*lost) {
        // The graph went with the device: the take ends with what was written, and the device's
        // interfaces go.
        EndCapture();
        ReleaseDeviceInterfaces();
    }
    return S_OK;
}

STDMETHODIMP CDVController::ShowDeviceDialog(HWND window, int32_t kind) {
    // The driver dialog wins when both bits are set, so a kind of 3 opens that one.
    if (kind & 1)
        return ShowDriverDialog(window);
    if (kind & 2)
        return ShowFormatDialog(window);
    return E_FAIL;
}

STDMETHODIMP CDVController::SetDisplayWindow(const DvDisplayBlock* block) {
    if (!block)
        return E_POINTER;
    // The block's track limit and scene receiver are passed on when StartCapture sets up the
    // limiter, so a change made during a take counts from the next one.
    m_display = *block;
    m_videoWindow = block->window;
    m_videoRect = block->rect;
    m_atnLimit = block->atnLimit;
    UpdateCaptureButton(block->window);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Transport and position

STDMETHODIMP CDVController::TransportCommand(int32_t code) {
    // The seeks take the same lock and keep it through their pause in SendAvc, so a command from
    // another thread waits until the seek is over.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_transport)
        return E_FAIL;
    if (code == DV_TRANSPORT_WIND || code == DV_TRANSPORT_REWIND) {
        long mode = 0;
        // While the tape winds with a picture its mode is neither play nor pause, so the two flags
        // keep this branch open: a rewind during fast play forward switches to fast play backward.
        // Only a stop clears them.
        m_transport->get_Mode(&mode);
        // Winding while the tape plays or pauses plays fastest, showing the picture.
        if (mode == ED_MODE_PLAY || mode == ED_MODE_FREEZE || m_fastForward || m_fastReverse) {
            m_fastForward = code == DV_TRANSPORT_WIND;
            m_fastReverse = code == DV_TRANSPORT_REWIND;
            return m_transport->put_Mode(m_fastForward ? ED_MODE_PLAY_FASTEST_FWD : ED_MODE_PLAY_FASTEST_REV);
        }
    }
    if (code == DV_TRANSPORT_STOP)
        m_fastForward = m_fastReverse = false;
    // The device's answer is not passed on; S_OK means that a transport was there.
    if (const long mode = dvrules::TransportModeFor(code))
        m_transport->put_Mode(mode);
    m_lastCommand = code;
    UpdateCaptureButton(DisplayWindow());
    return S_OK;
}

// Touches the button for tape devices alone. It is enabled after a play or pause command and while
// nothing is captured, so TransportCommand calls it after storing the code.
HRESULT CDVController::UpdateCaptureButton(HWND window) {
    if (!window || !m_transport)
        return E_POINTER;
    if (m_deviceType == ED_DEVTYPE_VCR)
        EnableWindow(GetDlgItem(window, DV_RECORD_BUTTON_ID),
                     (m_lastCommand == DV_TRANSPORT_PLAY || m_lastCommand == DV_TRANSPORT_PAUSE) &&
                         !m_capturing);
    return S_OK;
}

HRESULT CDVController::SendAvc(const uint8_t command[8]) {
    if (!m_transport)
        return S_OK;
    // The call takes a writable buffer and may put the device's reply there, so it gets a copy of
    // the command and its length in bytes.
    uint8_t bytes[8];
    std::memcpy(bytes, command, 8);
    long length = 8;
    LPOLESTR data = reinterpret_cast<LPOLESTR>(bytes);
    const HRESULT hr = m_transport->GetTransportBasicParameters(ED_RAW_EXT_DEV_CMD, &length, &data);
    // The tape takes its time to get there.
    Sleep(3000);
    return hr;
}

STDMETHODIMP CDVController::SeekATN(int32_t atn) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    uint8_t command[8];
    // A negative track goes to the start of the tape; made unsigned without the limit, it would
    // become a huge number.
    dvrules::MakeAtnSeek(uint32_t(std::max(atn, 0)), command);
    return SendAvc(command);
}

HRESULT CDVController::SeekTimecode(const DvTimecode& tc) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A frame time of 40 ms selects the PAL formula, so ReadSignalMode has to have run for the
    // right result. A timecode out of range returns S_OK with the tape left where it is.
    const std::optional<uint32_t> position = dvrules::TimecodeSeekPosition(tc, m_msPerFrame == 40);
    if (!position)
        return S_OK;
    uint8_t command[8];
    // The position counts half tracks and MakeAtnSeek doubles its argument again. One PAL minute:
    // 36000 becomes track 18000.
    dvrules::MakeAtnSeek(*position >> 1, command);
    return SendAvc(command);
}

STDMETHODIMP CDVController::GetATN(int32_t* atn) {
    if (!m_timecodeReader || !atn)
        return E_FAIL;
    TIMECODE_SAMPLE sample{};
    // With this flag the reader puts the absolute track number into dwFrames; GetTimecode gets
    // packed decimal digits in the same field.
    sample.dwFlags = ED_DEVCAP_ATN_READ;
    const HRESULT hr = m_timecodeReader->GetTimecode(&sample);
    if (SUCCEEDED(hr))
        *atn = int32_t(sample.timecode.dwFrames);
    return hr;
}

// All four outputs are written together or not at all: each failure returns before the first of
// them is touched.
STDMETHODIMP CDVController::GetTimecode(int32_t* hours, int32_t* minutes, int32_t* seconds, int32_t* frames) {
    if (!m_timecodeReader)
        return E_FAIL;
    if (!hours || !minutes || !seconds || !frames)
        return E_POINTER;
    TIMECODE_SAMPLE sample{};
    sample.dwFlags = ED_DEVCAP_TIMECODE_READ;
    const HRESULT hr = m_timecodeReader->GetTimecode(&sample);
    if (FAILED(hr))
        return hr;
    const DvTimecode tc = dvrules::TimecodeFromBcd(sample.timecode.dwFrames);
    *hours = tc.hours;
    *minutes = tc.minutes;
    *seconds = tc.seconds;
    *frames = tc.frames;
    return hr;
}

// ---------------------------------------------------------------------------------------------
// Preview and capture

STDMETHODIMP CDVController::BuildPreview(DWORD flags, HWND) {
    if (!m_graph || !m_capturePin)
        return E_FAIL;
    // The graph must stand still while filters are exchanged, so a capture running now would be
    // halted too. The batch therefore ends its capture with command 4 before it asks for the
    // preview.
    StopGraph();
    RemovePreviewFilters();
    HRESULT hr = S_OK;
    if (!m_previewSplitter)
        hr = dshow::AddFilterByCLSID(m_graph, dshow::CLSID_DVSplitter, u"DVSplitter Preview",
                                     &m_previewSplitter, IID_IBaseFilter, nullptr);
    if (SUCCEEDED(hr) && !m_smartTee)
        hr = dshow::AddFilterByCLSID(m_graph, CLSID_SmartTee, u"VideoSmartTee", &m_smartTee, IID_IBaseFilter,
                                     nullptr);
    if (FAILED(hr))
        return hr;
    // The device's stream into the Smart Tee; its "Preview" output to the preview's splitter.
    IPin* in = nullptr;
    // RemovePreviewFilters leaves the Smart Tee in the graph, so on a second call the device is
    // usually joined to it already.
    if (!dshow::IsPinConnected(m_capturePin)) {
        hr = dshow::FindInputPin(m_smartTee, &in, TRUE) == 0 && in
                 ? m_graph->ConnectDirect(m_capturePin, in, nullptr)
                 : E_FAIL;
        Drop(in);
    }
    if (SUCCEEDED(hr))
        hr = dshow::ConnectNamedPinToFilter(m_graph, m_smartTee, u"Preview", m_previewSplitter, FALSE,
                                            nullptr);
    if (SUCCEEDED(hr))
        hr = ConnectPreviewPicture(m_previewSplitter, flags);
    if (FAILED(hr)) {
        RemovePreviewFilters();
        return hr;
    }
    if (flags & 1u) {
        hr = S_OK;
        if (!m_soundRenderer)
            hr = dshow::AddFilterByCLSID(m_graph, CLSID_DSoundRender, u"DSoundRender", &m_soundRenderer,
                                         IID_IBaseFilter, nullptr);
        IPin* sound = nullptr;
        // The first test covers every step up to the connection. The second keeps an earlier error
        // and gives E_FAIL only when the filter was made but a pin was missing.
        if (SUCCEEDED(hr) && dshow::FindPinByName(m_previewSplitter, &sound, u"AudOut00") == 0 && sound &&
            dshow::FindInputPin(m_soundRenderer, &in, TRUE) == 0 && in)
            hr = m_graph->ConnectDirect(sound, in, nullptr);
        else if (SUCCEEDED(hr))
            hr = E_FAIL;
        Drop(in);
        Drop(sound);
        if (FAILED(hr)) {
            // A machine without a sound output still shows the picture.
            GlobalLogPrintfOwnLevel("DV preview: no sound (0x%08x)", unsigned(hr));
            if (m_soundRenderer) {
                dshow::DisconnectFilterPins(m_graph, m_soundRenderer);
                m_graph->RemoveFilter(m_soundRenderer);
                Drop(m_soundRenderer);
            }
            hr = S_OK;
        }
    }
    OpenMediaEvents();
    // The top bit makes the value non-zero even for flags of 0; StartCapture reads any non-zero
    // value as "a preview was shown".
    m_previewFlags = flags | 0x80000000u;
    if (flags & 8u)
        PushDisplayParameters();
    // Flag 2 builds the graph without running it; ConnectPreviewPicture also leaves out the frame
    // grabber then.
    if (!(flags & 2u))
        hr = RunGraph();
    return SUCCEEDED(hr) ? S_OK : hr;
}

// Used for the preview and for the picture during a capture, with a different splitter each time.
// On failure it leaves its filters in place, and both callers then run RemovePreviewFilters.
HRESULT CDVController::ConnectPreviewPicture(IBaseFilter* splitter, DWORD flags) {
    HRESULT hr = S_OK;
    if (!m_dvDecoder)
        hr = dshow::AddFilterByCLSID(m_graph, CLSID_DVVideoCodec, u"DVVideoCodec", &m_dvDecoder,
                                     IID_IBaseFilter, nullptr);
    if (FAILED(hr))
        return hr;
    // The normal preview's area holds the picture at half size.
    if (IIPDVDec* size = nullptr;
        SUCCEEDED(m_dvDecoder->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&size))) && size) {
        size->put_IPDisplay((flags & 4u) ? DVRESOLUTION_FULL : DVRESOLUTION_HALF);
        size->Release();
    }
    IPin* video = nullptr;
    IPin* in = nullptr;
    hr = dshow::FindPinByName(splitter, &video, u"DVVidOut0") == 0 && video &&
                 dshow::FindInputPin(m_dvDecoder, &in, TRUE) == 0 && in
             ? m_graph->ConnectDirect(video, in, nullptr)
             : E_FAIL;
    Drop(in);
    Drop(video);
    IPin* picture = nullptr;
    // The decoder's free output can be asked for only after its input is connected, since the
    // output format follows from the input.
    if (SUCCEEDED(hr) && (dshow::FindUnconnectedOutputPin(m_dvDecoder, &picture) != 0 || !picture))
        hr = E_FAIL;
    if (FAILED(hr))
        return hr;
    // The pin goes in by address, so the renderer is connected to whichever pin it holds
    // afterwards. The grabber is optional: without it the picture still shows, but TakeSnapshot
    // fails.
    if (!(flags & 2u) && InsertFrameGrabber(m_graph, &picture, &m_frameGrabber, true)) {
        IQZGrabberCallbackControl* control = nullptr;
        if (SUCCEEDED(m_frameGrabber->QueryInterface(IID_IQZGrabberCallbackControl,
                                                     reinterpret_cast<void**>(&control))) &&
            control) {
            m_snapShot.SetGrabber(control);
            control->Release();
        }
    }
    // The system's best display mode, else the graph's own renderer.
    const RECT source{0, 0, (flags & 4u) ? 720 : 360, (flags & 4u) ? 576 : 288};
    hr = E_FAIL;
    for (const int mode : {IsWindowsNT6() ? VIDEO_MODE_DSHOW_VMR9 : VIDEO_MODE_DSHOW_OVERLAY,
                           VIDEO_MODE_DSHOW_DEFAULT_RENDERER}) {
        // The first mode that connects ends the loop. When both fail, the error of the second is
        // returned.
        hr = CreateCaptureDisplayMode(
            &m_displayMode, &m_rendererInput, mode, m_graph, picture, MEDIASUBTYPE_YUY2, &source, 4.0 / 3.0,
            m_msPerFrame != 40, [&](IPin* input) { return m_graph->ConnectDirect(picture, input, nullptr); });
        if (SUCCEEDED(hr))
            break;
    }
    picture->Release();
    return hr;
}

HRESULT CDVController::PushDisplayParameters() {
    CCaptureControllerBase::PushDisplayParameters();
    return PushCaptureDisplayWindow(m_displayMode, m_display.window, m_display.rect);
}

// The Smart Tee is not in the list because the capture chain uses it too; RemoveCaptureChain takes
// it out.
void CDVController::RemovePreviewFilters() {
    // The snapshot lets go of the grabber's control before the grabber itself is released below.
    m_snapShot.SetGrabber(nullptr);
    CloseCaptureDisplayMode(&m_displayMode);
    for (IBaseFilter** f :
         {&m_rendererInput, &m_frameGrabber, &m_dvDecoder, &m_soundRenderer, &m_previewSplitter})
        if (*f) {
            if (m_graph) {
                dshow::DisconnectFilterPins(m_graph, *f);
                m_graph->RemoveFilter(*f);
            }
            Drop(*f);
        }
    // StartCapture takes its copy of the flags before calling this. The picture it then connects
    // leaves the value at 0, so only BuildPreview marks a preview as shown.
    m_previewFlags = 0;
}

STDMETHODIMP CDVController::ReleasePreview() {
    StopGraph();
    RemovePreviewFilters();
    Drop(m_mediaEvents);
    return S_OK;
}

STDMETHODIMP CDVController::StartCapture(IWOXRecordItem* item, IQZBufferCallback*, const void* control) {
    if (!item)
        return E_POINTER;
    // A second start during a running take is refused here, before the take or the graph is
    // touched.
    if (!m_graph || !m_capturePin || m_capturing)
        return E_FAIL;
    RecordItemBaseInfo info{};
    if (FAILED(item->GetTakeInfo(&info)) || FAILED(item->StartRecording()))
        return E_FAIL;
    // A preview shown goes on from the capture's splitter (below); the graph is changed stopped.
    const DWORD preview = m_previewFlags;
    if (preview)
        StopGraph();
    m_capturePath = info.basePath;
    m_maxFileSize = GetMaxFileSizeForPath(nullptr, m_capturePath.c_str());
    const bool oldCapturing = ProfileReadInt(0xC0006, "Video", "ForceUsingOldDVCapturing", 0) != 0;
    // Decided once per take; every later step follows m_splitting, so one take never mixes the two
    // layouts.
    m_splitting = dvrules::UsesSplitFiles(m_maxFileSize, m_forceSplitFiles, oldCapturing);
    // EndCapture signals m_released even when nothing was captured, and m_end may be left set by
    // an earlier take. Without the resets, command 5 would return at once.
    if (m_released)
        ResetEvent(m_released);
    if (m_end)
        ResetEvent(m_end);
    // The device's stream untouched into one type-1 file: counted on its way by the video
    // statistics filter, multiplexed as one interleaved stream.
    dshow::RegisterDvExportFilters();
    // From here on each step runs only if hr still holds success, so the first error passes
    // through to the next AbandonCapture.
    HRESULT hr = S_OK;
    if (!m_videoStatisticsFilter)
        hr = dshow::AddFilterByCLSIDRegistering(m_graph, "qzmultee", CLSID_QZConTee, &m_videoStatisticsFilter,
                                                u"Video Statistics", IID_IWOXCaptureStatistics,
                                                reinterpret_cast<void**>(&m_videoStatistics));
    if (SUCCEEDED(hr) && m_splitting)
        hr = PrepareSplitFiles();
    if (SUCCEEDED(hr) && !m_splitting && !m_aviMux)
        hr = dshow::AddFilterByCLSID(m_graph, CLSID_AviDest, u"Avi Muxer", &m_aviMux, IID_IBaseFilter,
                                     nullptr);
    if (SUCCEEDED(hr) && !m_splitting && !m_aviWriter)
        hr = dshow::AddFilterByCLSID(m_graph, CLSID_FileWriter, u"DV AVI FileWriter", &m_aviWriter,
                                     IID_IBaseFilter, nullptr);
    // The sound: the capture splitter behind the Smart Tee's second output, counted by the audio
    // statistics filter (which hands it to the peak writer) and, when the take asks for it,
    // written to its separate wave file.
    m_wavePath = (info.flags & 0x4u) && info.secondPath[0] ? info.secondPath : "";
    // A Smart Tee left by a preview is used again, with the device possibly still connected to it.
    if (SUCCEEDED(hr) && !m_smartTee)
        hr = dshow::AddFilterByCLSID(m_graph, CLSID_SmartTee, u"VideoSmartTee", &m_smartTee, IID_IBaseFilter,
                                     nullptr);
    if (SUCCEEDED(hr) && !m_captureSplitter)
        hr = dshow::AddFilterByCLSID(m_graph, dshow::CLSID_DVSplitter, u"DVSplitter Capture",
                                     &m_captureSplitter, IID_IBaseFilter, nullptr);
    if (SUCCEEDED(hr) && !m_audioStatisticsFilter)
        hr = dshow::AddFilterByCLSIDRegistering(m_graph, "qzmultee", CLSID_QZConTee, &m_audioStatisticsFilter,
                                                u"Audio Statistics", IID_IWOXCaptureStatistics,
                                                reinterpret_cast<void**>(&m_audioStatistics));
    if (SUCCEEDED(hr) && !m_wavePath.empty()) {
        if (!m_waveWriter)
            hr = dshow::AddFilterByCLSIDRegistering(m_graph, "wavdest", kWavDest, &m_waveWriter, u"WavDest",
                                                    IID_IBaseFilter, nullptr);
        if (SUCCEEDED(hr) && !m_waveFileWriter)
            hr = dshow::AddFilterByCLSID(m_graph, CLSID_FileWriter, u"WaveFileWriter", &m_waveFileWriter,
                                         IID_IBaseFilter, nullptr);
        if (SUCCEEDED(hr)) {
            // An older file of that name is removed first, so no old sound remains under the new
            // take's name.
            DeleteFileA(m_wavePath.c_str());
            hr = dshow::SetFileSinkName(m_waveFileWriter, m_wavePath.c_str());
        }
    }
    // A take with a control block (the batch's) is cut at its positions on tape by the ATN
    // limiter between the device and the Smart Tee: the file holds exactly the marked frames.
    const auto* block = static_cast<const DvCaptureControlBlock*>(control);
    if (SUCCEEDED(hr) && block && !m_atnLimiter)
        hr = dshow::AddFilterByCLSIDRegistering(m_graph, "qzmultee", CLSID_QZConTee, &m_atnLimiter,
                                                u"ATN Limiter", IID_IBaseFilter, nullptr);
    // The limiter gets its positions, scene receiver and limit before it is enabled. Without a
    // control block none is made, and m_atnLimiter is null because RemoveCaptureChain dropped the
    // last one.
    if (SUCCEEDED(hr) && block) {
        IWOXCaptureControl* capture = nullptr;
        IWOXATNLimiter* limiter = nullptr;
        hr = m_atnLimiter->QueryInterface(IID_IWOXCaptureControl, reinterpret_cast<void**>(&capture));
        if (SUCCEEDED(hr))
            hr = m_atnLimiter->QueryInterface(IID_IWOXATNLimiter, reinterpret_cast<void**>(&limiter));
        if (SUCCEEDED(hr)) {
            capture->SetControlBlock(block, 0);
            limiter->SetSceneReceiver(m_display.sceneReceiver);
            limiter->SetLimitValue(m_atnLimit);
            limiter->Enable(1);
        }
        // Either pointer may still be null here, if asking for it failed.
        if (capture)
            capture->Release();
        if (limiter)
            limiter->Release();
    }
    if (FAILED(hr))
        return AbandonCapture(item, false, false, hr);
    // The device's video standard from its format.
    IAMStreamConfig* config = nullptr;
    m_videoStandard = 16;
    if (SUCCEEDED(m_capturePin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)))) {
        AM_MEDIA_TYPE* format = nullptr;
        if (SUCCEEDED(config->GetFormat(&format)) && format) {
            m_videoStandard = dvrules::VideoStandardOf(format);
            // GetFormat allocates the type and leaves it to the caller to free.
            DeleteMediaType(format);
        }
        config->Release();
    }
    Drop(m_droppedFrames);
    m_capturePin->QueryInterface(IID_IAMDroppedFrames, reinterpret_cast<void**>(&m_droppedFrames));
    if (IWOXFileSizeLimit* limit = nullptr; SUCCEEDED(m_videoStatisticsFilter->QueryInterface(
            IID_IWOXFileSizeLimit, reinterpret_cast<void**>(&limit)))) {
        // A limit that is zero or negative is passed as 0, as a plain cast would make a negative
        // one enormous.
        limit->SetFileSizeLimit(m_maxFileSize > 0 ? uint64_t(m_maxFileSize) : 0);
        limit->Release();
    }
    // One file: named now and the take's from the start. Split files: named when prepared, the
    // take's when the capture stops and they hold something.
    bool fileAdded = false;
    if (!m_splitting) {
        DeleteFileA(m_capturePath.c_str());
        hr = dshow::SetFileSinkName(m_aviWriter, m_capturePath.c_str());
        // The file enters the take only if it was named. fileAdded remembers that, so a later
        // failure can take the entry back through ClearPhysFiles.
        fileAdded = SUCCEEDED(hr) && SUCCEEDED(item->AddPhysFile(m_capturePath.c_str(), 0));
    }
    // The preview's picture leaves the Smart Tee's second output to the take's sound.
    RemovePreviewFilters();
    IPin* in = nullptr;
    // The device feeds the ATN limiter (a batch take) or the Smart Tee; a device still feeding
    // the preview's Smart Tee is taken off it for the limiter to come between.
    IBaseFilter* const first = m_atnLimiter ? m_atnLimiter : m_smartTee;
    if (SUCCEEDED(hr) && m_atnLimiter && dshow::IsPinConnected(m_capturePin)) {
        StopGraph();
        IPin* other = nullptr;
        if (SUCCEEDED(m_capturePin->ConnectedTo(&other)) && other) {
            // Disconnect frees only the pin it is given, so both ends of the link are undone.
            m_graph->Disconnect(other);
            other->Release();
        }
        m_graph->Disconnect(m_capturePin);
    }
    if (SUCCEEDED(hr) && dshow::IsPinConnected(m_capturePin)) {
        // the device already feeds the chain
    } else if (SUCCEEDED(hr) && dshow::FindInputPin(first, &in, TRUE) == 0 && in) {
        hr = m_graph->ConnectDirect(m_capturePin, in, nullptr);
        in->Release();
    } else if (SUCCEEDED(hr)) {
        hr = E_FAIL;
    }
    if (SUCCEEDED(hr) && m_atnLimiter)
        hr = dshow::ConnectFilters(m_graph, m_atnLimiter, m_smartTee);
    // The Smart Tee's first output ("Capture") to the file, its second to the sound.
    if (SUCCEEDED(hr))
        hr = dshow::ConnectFilters(m_graph, m_smartTee, m_videoStatisticsFilter);
    // A single file runs from the statistics filter through one multiplexer to one writer; with
    // split files these two steps are left out and the loop below makes the connections.
    if (SUCCEEDED(hr) && !m_splitting)
        hr = dshow::ConnectFilters(m_graph, m_videoStatisticsFilter, m_aviMux);
    if (SUCCEEDED(hr) && !m_splitting)
        hr = dshow::ConnectFilters(m_graph, m_aviMux, m_aviWriter);
    // The statistics filter gets one output per split file, filled one after the other.
    for (size_t i = 0; SUCCEEDED(hr) && m_splitting && i < m_splitMuxes.size(); ++i) {
        hr = dshow::ConnectFilters(m_graph, m_videoStatisticsFilter, m_splitMuxes[i]);
        if (SUCCEEDED(hr))
            hr = dshow::ConnectFilters(m_graph, m_splitMuxes[i], m_splitWriters[i]);
    }
    // Must come after the statistics filter was connected: the Smart Tee's outputs are given out
    // in order, and the sound branch takes what is left.
    if (SUCCEEDED(hr))
        hr = dshow::ConnectFilters(m_graph, m_smartTee, m_captureSplitter);
    if (SUCCEEDED(hr)) {
        IPin* sound = nullptr;
        m_captureSplitter->FindPin(u"AudOut00", &sound);
        in = nullptr;
        hr = sound && dshow::FindInputPin(m_audioStatisticsFilter, &in, TRUE) == 0 && in
                 ? m_graph->ConnectDirect(sound, in, nullptr)
                 : E_FAIL;
        if (in)
            in->Release();
        if (sound)
            sound->Release();
    }
    if (SUCCEEDED(hr) && m_waveWriter) {
        hr = dshow::ConnectFilters(m_graph, m_audioStatisticsFilter, m_waveWriter);
        if (SUCCEEDED(hr))
            hr = dshow::ConnectFilters(m_graph, m_waveWriter, m_waveFileWriter);
    }
    // The peak file is not open yet, hence false; the file entry is taken back if one was made.
    if (FAILED(hr))
        return AbandonCapture(item, false, fileAdded, hr);
    // The peak file beside the sound (the wave file, or the take's file), fed by the audio
    // statistics filter.
    hr = m_peaks.OpenSubFile(m_wavePath.empty() ? m_capturePath.c_str() : m_wavePath.c_str());
    // A peak file that cannot be opened does not stop the take: RunGraph overwrites hr below, and
    // this flag tells AbandonCapture whether there is one to close.
    const bool peaksOpen = SUCCEEDED(hr);
    if (SUCCEEDED(hr)) {
        IPin* statsIn = nullptr;
        AM_MEDIA_TYPE sound{};
        if (dshow::FindInputPin(m_audioStatisticsFilter, &statsIn, FALSE) == 0 && statsIn &&
            SUCCEEDED(statsIn->ConnectionMediaType(&sound))) {
            m_peaks.SetMediaType(&sound);
            // Frees the format block that ConnectionMediaType allocated; the structure itself is a
            // local.
            FreeMediaType(sound);
        }
        if (statsIn)
            statsIn->Release();
        IWOXBufferCallbackSink* sink = nullptr;
        if (SUCCEEDED(m_audioStatisticsFilter->QueryInterface(IID_IWOXBufferCallbackSink,
                                                              reinterpret_cast<void**>(&sink)))) {
            // The filter now calls into a member of this object, so EndCapture and AbandonCapture
            // unhook it before they close the peak file.
            sink->SetBufferCallback(&m_peaks);
            sink->Release();
        }
    }
    // A take without a picture is still recorded.
    if (preview && FAILED(ConnectPreviewPicture(m_captureSplitter, preview & 0xFu)))
        RemovePreviewFilters();
    else if (preview)
        PushDisplayParameters();
    OpenMediaEvents();
    (m_recordItem = item)->AddRef();
    dshow::DumpGraph(m_graph, "DV RECORD graph:\n", nullptr);
    // The take is already held in m_recordItem here, so IsIdle says busy before the first sample
    // flows; AbandonCapture drops it again if the graph does not run.
    hr = RunGraph();
    if (FAILED(hr))
        return AbandonCapture(item, peaksOpen, fileAdded, hr);
    // Set only once the graph runs. EndCapture does its work only with this flag, so a failed
    // start is cleaned up by AbandonCapture alone.
    m_capturing = true;
    return hr;
}

// Multiplexers, writers and names grow together, so one index means the same file in all three;
// StartCapture relies on that when it connects them.
HRESULT CDVController::PrepareSplitFiles() {
    // The files "A", "B"... of the capture path, each behind its own multiplexer and writer; a
    // pair that cannot be made is skipped.
    HRESULT named = E_FAIL;
    for (int i = 0; i < kSplitCount; ++i) {
        char name[MAX_PATH] = {};
        // The path is cut so that the letter and the terminator still fit.
        std::strncpy(name, m_capturePath.c_str(), sizeof name - 2);
        if (!AppendLetterSuffix(name, sizeof name, i))
            continue;
        IBaseFilter* mux = nullptr;
        IBaseFilter* writer = nullptr;
        HRESULT hr =
            dshow::AddFilterByCLSID(m_graph, CLSID_AviDest, u"AviDest", &mux, IID_IBaseFilter, nullptr);
        if (SUCCEEDED(hr))
            hr = dshow::AddFilterByCLSID(m_graph, CLSID_FileWriter, u"FileWriter", &writer, IID_IBaseFilter,
                                         nullptr);
        if (FAILED(hr)) {
            // When the writer fails, the multiplexer is already in the graph and must leave it
            // before it is released; a null entry is passed over.
            for (IBaseFilter* f : {mux, writer})
                if (f) {
                    m_graph->RemoveFilter(f);
                    f->Release();
                }
            continue;
        }
        // A leftover of an earlier run has to go: KeepSplitFiles judges by size alone and would
        // give an old file to this take.
        DeleteFileA(name);
        named = dshow::SetFileSinkName(writer, name);
        m_splitMuxes.push_back(mux);
        m_splitWriters.push_back(writer);
        m_splitNames.emplace_back(name);
    }
    // E_FAIL remains if no pair could be made at all.
    return FAILED(named) ? named : S_OK;
}

void CDVController::KeepSplitFiles() {
    // What the split files hold: those under 100 KiB (a file barely begun, or never written)
    // go, the others become the take's.
    for (const std::string& name : m_splitNames) {
        struct stat st {};
        // A name without a file is passed over.
        if (::stat(name.c_str(), &st) != 0)
            continue;
        if (st.st_size < kSmallestSplitFile)
            DeleteFileA(name.c_str());
        else if (m_recordItem)
            m_recordItem->AddPhysFile(name.c_str(), 0);
    }
    m_splitNames.clear();
}

// Expects a stopped graph. The split names stay, since EndCapture and AbandonCapture still need
// them afterwards, one to keep the files and the other to delete them.
void CDVController::RemoveCaptureChain() {
    // The preview and the capture chain go; the device stays in the graph.
    RemovePreviewFilters();
    for (std::vector<IBaseFilter*>* list : {&m_splitMuxes, &m_splitWriters}) {
        for (IBaseFilter* f : *list) {
            if (m_graph)
                m_graph->RemoveFilter(f);
            f->Release();
        }
        list->clear();
    }
    for (IBaseFilter** f : {&m_atnLimiter, &m_smartTee, &m_videoStatisticsFilter, &m_aviMux, &m_aviWriter,
                            &m_captureSplitter, &m_audioStatisticsFilter, &m_waveWriter, &m_waveFileWriter})
        if (*f) {
            if (m_graph)
                m_graph->RemoveFilter(*f);
            Drop(*f);
        }
    // These came from the filters just removed. Set to null, they make GetCaptureStatistics fail
    // until the next start.
    Drop(m_videoStatistics);
    Drop(m_audioStatistics);
    Drop(m_droppedFrames);
}

HRESULT CDVController::AbandonCapture(IWOXRecordItem* item, bool peaksOpen, bool fileAdded, HRESULT hr) {
    // A take that did not start leaves nothing behind: no filter of its chain (the next start
    // builds its own), no peak file, no file entry the take would be taken to hold.
    StopGraph();
    if (IWOXBufferCallbackSink* sink = nullptr;
        m_audioStatisticsFilter && SUCCEEDED(m_audioStatisticsFilter->QueryInterface(
                                       IID_IWOXBufferCallbackSink, reinterpret_cast<void**>(&sink)))) {
        // Unhooked before the peak file is closed, so no further sound reaches it.
        sink->SetBufferCallback(nullptr);
        sink->Release();
    }
    if (peaksOpen)
        m_peaks.CloseSubFile(0);
    RemoveCaptureChain();
    // Done after the writers are released, as a file that is still open could not be deleted.
    for (const std::string& name : m_splitNames)
        DeleteFileA(name.c_str());
    m_splitNames.clear();
    if (fileAdded && item)
        item->ClearPhysFiles();
    // The take is held only if the start got as far as running the graph; earlier failures find
    // m_recordItem null or different.
    if (m_recordItem == item)
        Drop(m_recordItem);
    GlobalLogPrintfOwnLevel("DV capture did not start (0x%08x): its filters removed", unsigned(hr));
    return hr;
}

STDMETHODIMP CDVController::StopCapture() {
    return EndCapture();
}

HRESULT CDVController::EndCapture() {
    // Whoever waits for the take's end is let go, captured or not.
    if (m_released)
        SetEvent(m_released);
    if (!m_capturing)
        return S_OK;
    // Stopped first, so the counts read below are final and no sample arrives while the chain
    // comes apart.
    StopGraph();
    m_capturing = false;
    if (m_resume)
        ResetEvent(m_resume);
    // The peak file's length: the wave file's, or the sample frames counted.
    QzTeeStatistics sound{};
    sound.qts_Size = sizeof sound;
    // Has to be read before RemoveCaptureChain drops the interface.
    if (m_audioStatistics)
        m_audioStatistics->GetStatistics(&sound);
    if (IWOXBufferCallbackSink* sink = nullptr;
        m_audioStatisticsFilter && SUCCEEDED(m_audioStatisticsFilter->QueryInterface(
                                       IID_IWOXBufferCallbackSink, reinterpret_cast<void**>(&sink)))) {
        sink->SetBufferCallback(nullptr);
        sink->Release();
    }
    // A sample frame is counted as 4 bytes, so 192000 bytes give 48000. With a separate wave file,
    // -1 is passed instead of a count.
    m_peaks.CloseSubFile(m_wavePath.empty() ? int64_t(sound.qts_Bytes / 4) : -1);
    // The order matters: releasing the writers closes the files, KeepSplitFiles then reads their
    // final sizes and fills the take, and UpdateTakeState runs with the files entered.
    RemoveCaptureChain();
    KeepSplitFiles();
    if (m_recordItem) {
        m_recordItem->UpdateTakeState();
        Drop(m_recordItem);
    }
    return S_OK;
}

void CDVController::FinishBatch() {
    if (m_released)
        SetEvent(m_released);
}

// Fails only if both counters are missing; one alone is enough.
STDMETHODIMP CDVController::GetCaptureStatistics(QzTeeStatistics* statistics, int32_t* dropped) {
    if (!m_videoStatistics && !m_audioStatistics)
        return E_FAIL;
    QzTeeStatistics video{}, audio{};
    video.qts_Size = audio.qts_Size = sizeof(QzTeeStatistics);
    if (m_videoStatistics)
        m_videoStatistics->GetStatistics(&video);
    if (m_audioStatistics)
        m_audioStatistics->GetStatistics(&audio);
    const dvrules::DvStatistics s = dvrules::CombineStatistics(
        m_videoStatistics ? &video : nullptr, m_audioStatistics ? &audio : nullptr, m_videoStandard == 1);
    // The caller's structure receives the combined figures in the layout of DvStatistics, not the
    // filter's own fields; ShouldStopCapture copies them back the same way.
    if (statistics)
        std::memcpy(statistics, &s, sizeof s);
    if (dropped) {
        long n = 0;
        // Without the interface the count is reported as 0.
        if (m_droppedFrames)
            m_droppedFrames->GetNumDropped(&n);
        *dropped = int32_t(n);
    }
    return S_OK;
}

// If the statistics fail, the zeroed figures keep the size rule from applying, while the tape's
// mode is still checked.
STDMETHODIMP_(int32_t) CDVController::ShouldStopCapture() {
    QzTeeStatistics s{};
    dvrules::DvStatistics combined{};
    if (SUCCEEDED(GetCaptureStatistics(&s, nullptr)))
        std::memcpy(&combined, &s, sizeof combined);
    // Every file the drive can take is full: the take writes nothing more.
    QzTeeStatistics video{};
    video.qts_Size = sizeof video;
    // The flag is read from the video filter directly, because the combined figures do not carry
    // it.
    if (m_capturing && m_videoStatistics && SUCCEEDED(m_videoStatistics->GetStatistics(&video)) &&
        video.qts_Reserved[kQzTeeLimitReached])
        return 1;
    long mode = 0;
    const bool haveMode = m_transport && SUCCEEDED(m_transport->get_Mode(&mode));
    return dvrules::ShouldStop(combined.videoBytes, m_maxFileSize, m_deviceType == ED_DEVTYPE_VCR, haveMode,
                               mode)
               ? 1
               : 0;
}

STDMETHODIMP_(int32_t) CDVController::IsIdle() {
    // Goes by the take held, not by m_capturing, so it says busy from just before the graph starts
    // until the take's files are settled.
    return m_recordItem ? 0 : 1;
}

STDMETHODIMP CDVController::TakeSnapshot(const char* file) {
    if (!m_frameGrabber || !file)
        return E_FAIL;
    return m_snapShot.TakeSnapshot(file);
}

// ---------------------------------------------------------------------------------------------
// Status, notification, the batch recorder's transport

STDMETHODIMP CDVController::GetStatus(void* value, int64_t* size, uint32_t type) {
    auto* v = static_cast<int32_t*>(value);
    // The 64-bit size is written as two halves, 4 and 0, which together read as 4.
    auto* pair = reinterpret_cast<int32_t*>(size);
    if (type == 5 && v && pair) {
        *v = 3;
        pair[0] = 4;
        pair[1] = 0;
        return S_OK;
    }
    if (type == 9 && v && pair) {
        *v |= 0x100;
        pair[0] = 4;
        pair[1] = 0;
    }
    return E_INVALIDARG;
}

STDMETHODIMP CDVController::SetStatus(const void*, int64_t, uint32_t type) {
    // Takes effect at the next StartCapture, where the file layout is chosen; a running take keeps
    // its own.
    if (type == 8)
        m_forceSplitFiles = true;
    return E_FAIL;
}

STDMETHODIMP CDVController::SetHostInfo(const WOXHostInfo* record) {
    if (!record)
        return E_POINTER;
    // The pointer is stored as it comes, without a reference taken here.
    m_sink = reinterpret_cast<IWOXUserInterfaceCallback*>(record->hi_UserInterface);
    return S_OK;
}

// RecordOneTake puts this interface into the control block. The signal wakes command 5 with S_OK,
// the sign of a take that reached its end.
STDMETHODIMP CDVController::Notify() {
    SetEvent(m_end);
    return S_OK;
}

STDMETHODIMP CDVController::QueryCapability(int32_t code, int32_t, int32_t* out, int32_t) {
    if (!out)
        return E_POINTER;
    return code == 11 ? E_FAIL : E_NOTIMPL;
}

STDMETHODIMP CDVController::GetValue(int32_t kind, int32_t* size, int32_t* out, int32_t subKind) {
    if (!size || !out)
        return E_POINTER;
    // This kind writes the whole device record, not one number, so the buffer must be large enough
    // for it.
    if (kind == 0)
        return GetSignalInfo(reinterpret_cast<BYTE*>(out));
    if (kind != 1)
        return E_NOTIMPL;
    if (subKind == 1)
        return GetATN(out);
    if (subKind == 2) {
        DvTimecode tc{};
        const HRESULT hr = GetTimecode(&tc.hours, &tc.minutes, &tc.seconds, &tc.frames);
        if (SUCCEEDED(hr))
            *out = int32_t(dvrules::PackTimecode(tc));
        return hr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CDVController::SendCommand(int32_t code, int32_t* size, void* data, int32_t value) {
    // The graph's commands (capture start and stop, the preview) run on the thread of the
    // display window, whose windows the preview makes and the status timer reads; a batch
    // thread's command is carried there.
    const int32_t kind = code & 0xFFFF;
    // Only these four are carried over. Command 5 blocks and must stay on the caller's thread, or
    // it would hold up the window. On the window's own thread the ids match, so nothing is sent
    // twice.
    if ((kind == 3 || kind == 4 || kind == 8 || kind == 9) && DisplayWindow() && IsWindow(DisplayWindow()) &&
        GetWindowThreadProcessId(DisplayWindow(), nullptr) != GetCurrentThreadId()) {
        DvSentCommand call{code, size, data, value, E_FAIL};
        // SendMessage returns only after the window has handled the call, so a record on this
        // stack is enough. The window's thread has to keep serving sent messages, as
        // WaitForBatchThread does; a window that ignores the message leaves E_FAIL.
        SendMessageA(DisplayWindow(), WM_DV_COMMAND, 0, reinterpret_cast<LPARAM>(&call));
        return call.result;
    }
    switch (kind) {
    case 2: {
        if (!size || !data)
            return E_POINTER;
        const int32_t position = *static_cast<const int32_t*>(data);
        if (value == 1) {
            // The seek is handed to the window, and its result does not come back.
            SendMessageA(DisplayWindow(), WM_DV_SEEK_ATN, WPARAM(position), 0);
            return S_OK;
        }
        if (value == 2) {
            // The top byte is shifted as unsigned so that a set high bit does not spread; the
            // masks do the same for the other parts.
            const DvTimecode tc = {int(uint32_t(position) >> 24), int((position >> 16) & 0xFF),
                                   int((position >> 8) & 0xFF), int(position & 0xFF)};
            return SeekTimecode(tc);
        }
        return E_NOTIMPL;
    }
    case 3: {
        if (!size || !data)
            return E_POINTER;
        // Three pointers in the order RecordOneTake packs them: take, buffer callback, control
        // block. The last may be null for a take without tape limits.
        void* const* words = static_cast<void* const*>(data);
        return StartCapture(static_cast<IWOXRecordItem*>(words[0]), static_cast<IQZBufferCallback*>(words[1]),
                            words[2]);
    }
    case 4:
        return EndCapture();
    case 5: {
        if (value != 1) {
            m_waiting = false;
            return E_FAIL;
        }
        // The writer chain is never reconnected within a take here, so there is no resume to
        // wait for: the wait is for the take's end, and it also ends when the capture stops or
        // the batch finishes, so a waiting batch thread never hangs. S_OK when the end came,
        // S_FALSE when the wait was let go.
        m_waiting = true;
        // The lower index wins if both are set, so a take that ended just as it was let go still
        // counts as ended.
        const HANDLE events[] = {m_end, m_released};
        DWORD woke = 0;
        for (;;) {
            // Messages sent to this thread are dispatched while it waits.
            woke = MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_SENDMESSAGE);
            // Index 2, one past the two handles, means a sent message has arrived; anything else
            // ends the loop.
            if (woke != WAIT_OBJECT_0 + 2)
                break;
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        m_waiting = false;
        // A failed wait gives S_FALSE as well, so only a real end of the take reads as S_OK.
        return woke == WAIT_OBJECT_0 ? S_OK : S_FALSE;
    }
    case 6:
        if (IWOXCaptureControl* capture = nullptr;
            m_atnLimiter && SUCCEEDED(m_atnLimiter->QueryInterface(IID_IWOXCaptureControl,
                                                                   reinterpret_cast<void**>(&capture)))) {
            // The limiter lets go of its capture before m_released wakes the thread waiting in
            // command 5.
            capture->ReleaseCapture();
            capture->Release();
        }
        m_waiting = false;
        if (m_released)
            SetEvent(m_released);
        return E_FAIL;
    case 8:
        if (!data)
            return E_POINTER;
        return BuildPreview(DWORD(value), *static_cast<HWND*>(data));
    case 9:
        return ReleasePreview();
    case 10:
        if (!data)
            return E_POINTER;
        if (!DisplayWindow())
            return E_FAIL;
        // S_OK means the message was delivered to the window; how the tape answered is not
        // reported.
        SendMessageA(DisplayWindow(), WM_DV_TRANSPORT, WPARAM(*static_cast<const int32_t*>(data)), 0);
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}
