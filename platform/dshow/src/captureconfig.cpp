// The capture pins' stream configuration (the types with their caps, the type chosen), their
// dropped frames, and the capture filters' crossbar, television sound and picture controls.
#include "CaptureSource.h"

#include <olectl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dshow {

namespace {

// A tolerance of 0.05 % on frame intervals: 333666 stands for 333667 (30000/1001 frames).
bool IntervalWithin(REFERENCE_TIME interval, REFERENCE_TIME minimum, REFERENCE_TIME maximum) {
    return interval >= minimum - minimum / 2000 && interval <= maximum + maximum / 2000;
}

const VIDEOINFOHEADER* VideoHeader(const AM_MEDIA_TYPE* mt) {
    if (!mt || mt->formattype != FORMAT_VideoInfo || !mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
}

const WAVEFORMATEX* WaveHeader(const AM_MEDIA_TYPE* mt) {
    if (!mt || mt->formattype != FORMAT_WaveFormatEx || !mt->pbFormat || mt->cbFormat < 16)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
}

constexpr size_t kDroppedKept = 64;

} // namespace

CaptureTypeCaps MakeCapsFor(const CMediaType& mt, REFERENCE_TIME minInterval, REFERENCE_TIME maxInterval) {
    CaptureTypeCaps caps;
    if (const VIDEOINFOHEADER* vih = VideoHeader(&mt)) {
        VIDEO_STREAM_CONFIG_CAPS c{};
        c.guid = FORMAT_VideoInfo;
        const LONG w = vih->bmiHeader.biWidth, h = std::abs(vih->bmiHeader.biHeight);
        c.VideoStandard = h == 576 ? AnalogVideo_PAL_B : h == 480 ? AnalogVideo_NTSC_M : AnalogVideo_None;
        c.InputSize = {w, h};
        c.MinCroppingSize = c.MaxCroppingSize = c.MinOutputSize = c.MaxOutputSize = {w, h};
        c.CropGranularityX = c.CropGranularityY = c.CropAlignX = c.CropAlignY = 1;
        c.OutputGranularityX = c.OutputGranularityY = 1;
        c.MinFrameInterval = minInterval > 0 ? minInterval : vih->AvgTimePerFrame;
        c.MaxFrameInterval = maxInterval > 0 ? maxInterval : vih->AvgTimePerFrame;
        const double bits = 8.0 * vih->bmiHeader.biSizeImage;
        if (c.MinFrameInterval > 0 && c.MaxFrameInterval > 0) {
            c.MinBitsPerSecond = static_cast<LONG>(std::min(bits * 1e7 / c.MaxFrameInterval, 2147483647.0));
            c.MaxBitsPerSecond = static_cast<LONG>(std::min(bits * 1e7 / c.MinFrameInterval, 2147483647.0));
        }
        std::memcpy(caps.bytes.data(), &c, sizeof c);
    } else if (const WAVEFORMATEX* wf = WaveHeader(&mt)) {
        AUDIO_STREAM_CONFIG_CAPS c{};
        c.guid = MEDIATYPE_Audio;
        c.MinimumChannels = c.MaximumChannels = wf->nChannels;
        c.ChannelsGranularity = 1;
        c.MinimumBitsPerSample = c.MaximumBitsPerSample = wf->wBitsPerSample;
        c.BitsPerSampleGranularity = 8;
        c.MinimumSampleFrequency = c.MaximumSampleFrequency = wf->nSamplesPerSec;
        c.SampleFrequencyGranularity = 1;
        std::memcpy(caps.bytes.data(), &c, sizeof c);
    }
    return caps;
}

// ---------------------------------------------------------------------------------------------
bool CCapturePin::IsVideo() const {
    return !m_types.empty() && m_types.front().majortype == MEDIATYPE_Video;
}

int CCapturePin::MatchType(const AM_MEDIA_TYPE* mt) const {
    if (!mt)
        return -1;
    for (size_t i = 0; i < m_types.size(); ++i) {
        const CMediaType& t = m_types[i];
        if (t.majortype != mt->majortype || t.subtype != mt->subtype || t.formattype != mt->formattype)
            continue;
        if (const VIDEOINFOHEADER* a = VideoHeader(&t)) {
            const VIDEOINFOHEADER* b = VideoHeader(mt);
            if (!b || a->bmiHeader.biWidth != b->bmiHeader.biWidth ||
                a->bmiHeader.biHeight != b->bmiHeader.biHeight)
                continue;
            VIDEO_STREAM_CONFIG_CAPS c;
            std::memcpy(&c, m_caps[i].bytes.data(), sizeof c);
            if (b->AvgTimePerFrame == 0 ||
                IntervalWithin(b->AvgTimePerFrame, c.MinFrameInterval, c.MaxFrameInterval))
                return static_cast<int>(i);
        } else if (const WAVEFORMATEX* a = WaveHeader(&t)) {
            const WAVEFORMATEX* b = WaveHeader(mt);
            if (b && a->wFormatTag == b->wFormatTag && a->nChannels == b->nChannels &&
                a->nSamplesPerSec == b->nSamplesPerSec && a->wBitsPerSample == b->wBitsPerSample)
                return static_cast<int>(i);
        } else if (t.cbFormat == mt->cbFormat &&
                   (!t.cbFormat || std::memcmp(t.pbFormat, mt->pbFormat, t.cbFormat) == 0)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

STDMETHODIMP CCapturePin::SetFormat(AM_MEDIA_TYPE* mt) {
    if (!mt) {
        CAutoLock lock(m_lock);
        m_chosen = CMediaType();
        return S_OK;
    }
    const int index = MatchType(mt);
    if (index < 0)
        return VFW_E_INVALIDMEDIATYPE;
    // The offered type with the interval asked for.
    CMediaType chosen = m_types[static_cast<size_t>(index)];
    if (chosen.formattype == FORMAT_VideoInfo) {
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(chosen.pbFormat);
        const REFERENCE_TIME asked = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame;
        if (asked > 0) {
            vih->AvgTimePerFrame = asked;
            vih->dwBitRate =
                static_cast<DWORD>(std::min(8.0 * vih->bmiHeader.biSizeImage * 1e7 / asked, 4294967295.0));
        }
    }
    if (m_probe && FAILED(m_probe(m_probeOwner, chosen)))
        return VFW_E_INVALIDMEDIATYPE;
    IPin* peer = nullptr;
    {
        CAutoLock lock(m_lock);
        if (!IsConnected()) {
            m_chosen = chosen;
            return S_OK;
        }
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        if (m_mt == chosen) {
            m_chosen = chosen;
            return S_OK;
        }
        peer = GetConnected();
        peer->AddRef();
    }
    // Connected: the pin connects again with the new type when its peer takes it.
    HRESULT hr = peer->QueryAccept(&chosen) == S_OK ? S_OK : VFW_E_INVALIDMEDIATYPE;
    if (hr == S_OK) {
        CMediaType previous = m_mt;
        peer->Disconnect();
        Disconnect();
        {
            CAutoLock lock(m_lock);
            m_chosen = chosen;
        }
        hr = Connect(peer, &chosen);
        if (FAILED(hr)) {
            CAutoLock lock(m_lock);
            m_chosen = CMediaType();
        }
        if (FAILED(hr) && Connect(peer, &previous) != S_OK)
            hr = VFW_E_NOT_CONNECTED;
    }
    peer->Release();
    return hr;
}

STDMETHODIMP CCapturePin::GetFormat(AM_MEDIA_TYPE** mt) {
    if (!mt)
        return E_POINTER;
    *mt = nullptr;
    CAutoLock lock(m_lock);
    const CMediaType* current = IsConnected() ? &m_mt : m_chosen.IsValid() ? &m_chosen : nullptr;
    if (!current && m_types.empty())
        return E_FAIL;
    *mt = CreateMediaType(current ? current : &m_types.front());
    return *mt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CCapturePin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size)
        return E_POINTER;
    *count = static_cast<int>(m_types.size());
    *size = IsVideo() ? static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))
                      : static_cast<int>(sizeof(AUDIO_STREAM_CONFIG_CAPS));
    return S_OK;
}

STDMETHODIMP CCapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) {
    if (!mt || !caps)
        return E_POINTER;
    *mt = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_types.size())
        return S_FALSE;
    *mt = CreateMediaType(&m_types[static_cast<size_t>(index)]);
    if (!*mt)
        return E_OUTOFMEMORY;
    std::memcpy(caps, m_caps[static_cast<size_t>(index)].bytes.data(),
                IsVideo() ? sizeof(VIDEO_STREAM_CONFIG_CAPS) : sizeof(AUDIO_STREAM_CONFIG_CAPS));
    return S_OK;
}

void CCapturePin::NoteDropped(long long frame) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    // Skipped when a reader holds the list: a count of the last drops is not worth a wait.
    std::unique_lock<std::mutex> guard(m_dropLock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    if (m_lastDropped.capacity() < kDroppedKept)
        return; // the list is made when the run begins
    if (m_lastDropped.size() == kDroppedKept)
        m_lastDropped.erase(m_lastDropped.begin());
    m_lastDropped.push_back(static_cast<long>(frame));
}

void CCapturePin::NoteDelivered(long bytes) {
    m_delivered.fetch_add(1, std::memory_order_relaxed);
    m_deliveredBytes.fetch_add(bytes, std::memory_order_relaxed);
}

void CCapturePin::ResetCounts() {
    m_dropped = 0;
    m_delivered = 0;
    m_deliveredBytes = 0;
    std::lock_guard<std::mutex> guard(m_dropLock);
    m_lastDropped.clear();
    m_lastDropped.reserve(kDroppedKept);
}

STDMETHODIMP CCapturePin::GetNumDropped(long* dropped) {
    if (!dropped)
        return E_POINTER;
    *dropped = m_dropped.load();
    return S_OK;
}

STDMETHODIMP CCapturePin::GetNumNotDropped(long* delivered) {
    if (!delivered)
        return E_POINTER;
    *delivered = m_delivered.load();
    return S_OK;
}

STDMETHODIMP CCapturePin::GetDroppedInfo(long size, long* frames, long* copied) {
    if (!frames || !copied)
        return E_POINTER;
    if (size < 0)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_dropLock);
    const long n = std::min<long>(size, static_cast<long>(m_lastDropped.size()));
    std::copy(m_lastDropped.end() - n, m_lastDropped.end(), frames);
    *copied = n;
    return S_OK;
}

STDMETHODIMP CCapturePin::GetAverageFrameSize(long* bytes) {
    if (!bytes)
        return E_POINTER;
    const long n = m_delivered.load();
    *bytes = n > 0 ? static_cast<long>(m_deliveredBytes.load() / n) : 0;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
STDMETHODIMP CCaptureSourceFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IAMCrossbar && !m_crossbarInputs.empty())
        return GetInterface(static_cast<IAMCrossbar*>(this), object);
    if (riid == IID_IAMTVAudio && m_tvHardwareModes != 0)
        return GetInterface(static_cast<IAMTVAudio*>(this), object);
    if (riid == IID_IAMVideoProcAmp && !m_controls.empty())
        return GetInterface(static_cast<IAMVideoProcAmp*>(this), object);
    if (riid == IID_ISpecifyPropertyPages && !m_controls.empty())
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
    return CBaseFilter::NonDelegatingQueryInterface(riid, object);
}

void CCaptureSourceFilter::SetCrossbar(std::vector<CrossbarPin> inputs, long videoRoute, long audioRoute) {
    m_crossbarInputs = std::move(inputs);
    m_routes[0] = videoRoute;
    m_routes[1] = audioRoute;
}

void CCaptureSourceFilter::SetTvAudioModes(long hardwareModes, long mode) {
    m_tvHardwareModes = hardwareModes;
    m_tvMode = mode;
}

void CCaptureSourceFilter::SetPictureControls(std::vector<PictureControl> controls) {
    m_controls = std::move(controls);
}

long CCaptureSourceFilter::OutputCount() const {
    bool video = false, audio = false;
    for (const CrossbarPin& p : m_crossbarInputs)
        (IsVideoConnector(p.physicalType) ? video : audio) = true;
    return audio ? 2 : video ? 1 : 0;
}

STDMETHODIMP CCaptureSourceFilter::get_PinCounts(long* outputs, long* inputs) {
    if (!outputs || !inputs)
        return E_POINTER;
    *outputs = OutputCount();
    *inputs = static_cast<long>(m_crossbarInputs.size());
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::CanRoute(long output, long input) {
    if (output < 0 || output >= OutputCount() || input < 0 ||
        input >= static_cast<long>(m_crossbarInputs.size()))
        return E_INVALIDARG;
    const bool videoInput = IsVideoConnector(m_crossbarInputs[static_cast<size_t>(input)].physicalType);
    return videoInput == (output == 0) ? S_OK : S_FALSE;
}

STDMETHODIMP CCaptureSourceFilter::Route(long output, long input) {
    if (output < 0 || output >= OutputCount())
        return E_INVALIDARG;
    if (input != -1) {
        const HRESULT can = CanRoute(output, input);
        if (can != S_OK)
            return can;
        const HRESULT hr = ApplyRoute(output, input);
        if (FAILED(hr))
            return hr;
    }
    m_routes[output].store(input, std::memory_order_release);
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::get_IsRoutedTo(long output, long* input) {
    if (!input)
        return E_POINTER;
    if (output < 0 || output >= OutputCount())
        return E_INVALIDARG;
    *input = m_routes[output].load(std::memory_order_acquire);
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::get_CrossbarPinInfo(BOOL isInput, long index, long* related,
                                                       long* physicalType) {
    if (!related || !physicalType)
        return E_POINTER;
    if (isInput) {
        if (index < 0 || index >= static_cast<long>(m_crossbarInputs.size()))
            return E_INVALIDARG;
        *related = m_crossbarInputs[static_cast<size_t>(index)].related;
        *physicalType = m_crossbarInputs[static_cast<size_t>(index)].physicalType;
        return S_OK;
    }
    const long outputs = OutputCount();
    if (index < 0 || index >= outputs)
        return E_INVALIDARG;
    *physicalType = index == 0 ? PhysConn_Video_VideoDecoder : PhysConn_Audio_AudioDecoder;
    *related = outputs == 2 ? 1 - index : -1;
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::GetHardwareSupportedTVAudioModes(long* modes) {
    if (!modes)
        return E_POINTER;
    *modes = m_tvHardwareModes;
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::GetAvailableTVAudioModes(long* modes) {
    if (!modes)
        return E_POINTER;
    // The signal's modes: mono and stereo of the tuner's sound.
    *modes = m_tvHardwareModes & (AMTVAUDIO_MODE_MONO | AMTVAUDIO_MODE_STEREO);
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::get_TVAudioMode(long* mode) {
    if (!mode)
        return E_POINTER;
    *mode = m_tvMode.load();
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::put_TVAudioMode(long mode) {
    const long kind = mode & (AMTVAUDIO_MODE_MONO | AMTVAUDIO_MODE_STEREO);
    // One of mono and stereo, with languages the hardware has.
    if ((kind != AMTVAUDIO_MODE_MONO && kind != AMTVAUDIO_MODE_STEREO) || (mode & ~m_tvHardwareModes) != 0)
        return E_INVALIDARG;
    m_tvMode = mode;
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::GetRange(long property, long* minimum, long* maximum, long* step,
                                            long* defaultValue, long* capsFlags) {
    if (!minimum || !maximum || !step || !defaultValue || !capsFlags)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_controlLock);
    for (const PictureControl& c : m_controls)
        if (c.property == property) {
            *minimum = c.minimum;
            *maximum = c.maximum;
            *step = c.step;
            *defaultValue = c.defaultValue;
            *capsFlags = VideoProcAmp_Flags_Manual;
            return S_OK;
        }
    return E_PROP_ID_UNSUPPORTED;
}

STDMETHODIMP CCaptureSourceFilter::Set(long property, long value, long) {
    long minimum = 0, maximum = 0, step = 1;
    {
        std::lock_guard<std::mutex> guard(m_controlLock);
        auto it = std::find_if(m_controls.begin(), m_controls.end(),
                               [&](const PictureControl& c) { return c.property == property; });
        if (it == m_controls.end())
            return E_PROP_ID_UNSUPPORTED;
        minimum = it->minimum;
        maximum = it->maximum;
        step = std::max(1L, it->step);
    }
    if (value < minimum || value > maximum || (value - minimum) % step != 0)
        return E_INVALIDARG;
    const HRESULT hr = ApplyControl(property, value);
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> guard(m_controlLock);
    for (PictureControl& c : m_controls)
        if (c.property == property)
            c.value = value;
    return S_OK;
}

STDMETHODIMP CCaptureSourceFilter::Get(long property, long* value, long* flags) {
    if (!value || !flags)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_controlLock);
    for (const PictureControl& c : m_controls)
        if (c.property == property) {
            *value = c.value;
            *flags = VideoProcAmp_Flags_Manual;
            return S_OK;
        }
    return E_PROP_ID_UNSUPPORTED;
}

long CCaptureSourceFilter::ControlValue(long property, long fallback) const {
    std::lock_guard<std::mutex> guard(m_controlLock);
    for (const PictureControl& c : m_controls)
        if (c.property == property)
            return c.value;
    return fallback;
}

STDMETHODIMP CCaptureSourceFilter::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->pElems[0] = CLSID_VideoProcAmpPropertyPage;
    pages->cElems = 1;
    return S_OK;
}

} // namespace dshow
