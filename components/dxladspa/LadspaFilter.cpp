// Running a LADSPA plug-in on the samples that pass: de-interleaved into float blocks of at most
// kChunkFrames frames, run, and written back (16-bit saturated to its range).
#include "LadspaFilter.h"

#include "LadspaPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dxladspa {

// The vectors get their final size here, because Instantiate hands the addresses of their elements
// to the plug-in. The audio buffers hold one channel after another: with two channels each has
// 2048 floats, and the second channel starts at 1024.
LadspaFilter::LadspaFilter(const Plugin* plugin, IUnknown* outer, HRESULT* result)
    : CTransInPlaceFilter("LadspaFilter", outer, plugin->clsid, result), m_plugin(plugin) {
    const LADSPA_Descriptor* d = plugin->descriptor;
    for (unsigned long port : plugin->controlIn) {
        const LADSPA_PortRangeHint& hint = d->PortRangeHints[port];
        // No rate is known before a connection, so 44100 stands in, the same value GetSampleRate
        // reports until then. Instantiate works out the rate-dependent defaults again.
        m_controls.push_back(DefaultControlValue(hint, 44100));
        m_followsRate.push_back(LADSPA_IS_HINT_SAMPLE_RATE(hint.HintDescriptor));
    }
    m_scratch.assign(plugin->controlOut.size(), 0.0f);
    m_in.assign(static_cast<size_t>(plugin->channels) * kChunkFrames, 0.0f);
    m_out.assign(static_cast<size_t>(plugin->channels) * kChunkFrames, 0.0f);
}

LadspaFilter::~LadspaFilter() {
    FreeInstance();
}

// Each cast picks the base whose method table belongs to the requested interface. With several COM
// bases in one object, passing plain this would hand out the wrong one.
STDMETHODIMP LadspaFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), object);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
    if (riid == IID_ILadspaControls)
        return GetInterface(static_cast<ILadspaControls*>(this), object);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, object);
}

HRESULT LadspaFilter::CheckInputType(const CMediaType* mt) {
    if (mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx ||
        mt->cbFormat < sizeof(WAVEFORMATEX) || !mt->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    WAVEFORMATEX wfx;
    std::memcpy(&wfx, mt->pbFormat, sizeof(wfx));
    const bool pcm16 = wfx.wFormatTag == WAVE_FORMAT_PCM && wfx.wBitsPerSample == 16;
    const bool float32 = wfx.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && wfx.wBitsPerSample == 32;
    if (!pcm16 && !float32)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Transform steps through tightly packed interleaved frames, so the block size must be exactly
    // channels times sample size: 2 * 16 / 8 = 4 bytes for 16-bit stereo.
    if (wfx.nChannels != m_plugin->channels || wfx.nSamplesPerSec == 0 ||
        wfx.nBlockAlign != wfx.nChannels * wfx.wBitsPerSample / 8)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Reads the format block without checking it, relying on CheckInputType having accepted the type.
// An instance already made for the same rate is kept; a new rate needs a new one, because a LADSPA
// instance is bound to the rate it was created with.
HRESULT LadspaFilter::SetMediaType(PIN_DIRECTION dir, const CMediaType* mt) {
    if (dir != PINDIR_INPUT)
        return S_OK;
    WAVEFORMATEX wfx;
    std::memcpy(&wfx, mt->pbFormat, sizeof(wfx));
    m_float = wfx.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    if (m_instance && m_rate == wfx.nSamplesPerSec)
        return S_OK;
    return Instantiate(wfx.nSamplesPerSec);
}

// The old instance is freed first, so after a failure there is none and Transform answers
// VFW_E_NOT_CONNECTED.
HRESULT LadspaFilter::Instantiate(unsigned long rate) {
    FreeInstance();
    const LADSPA_Descriptor* d = m_plugin->descriptor;
    m_instance = d->instantiate(d, rate);
    if (!m_instance)
        return E_FAIL;
    m_rate = rate;
    {
        CAutoLock lock(&m_controlLock);
        // Controls that were set or loaded keep their values; the others get the default for the
        // new rate.
        for (size_t i = 0; i < m_controls.size(); ++i)
            if (m_followsRate[i])
                m_controls[i] = DefaultControlValue(d->PortRangeHints[m_plugin->controlIn[i]], rate);
    }
    // The plug-in reads the controls straight from m_controls, so a new value takes effect at its
    // next run without reconnecting. This is why later code overwrites the elements and leaves the
    // vector's storage alone.
    for (size_t i = 0; i < m_plugin->controlIn.size(); ++i)
        d->connect_port(m_instance, m_plugin->controlIn[i], &m_controls[i]);
    // LADSPA wants every port connected before run, so the output controls get somewhere to write
    // even though their values are not read here.
    for (size_t i = 0; i < m_plugin->controlOut.size(); ++i)
        d->connect_port(m_instance, m_plugin->controlOut[i], &m_scratch[i]);
    for (unsigned c = 0; c < m_plugin->channels; ++c) {
        d->connect_port(m_instance, m_plugin->audioIn[c], &m_in[static_cast<size_t>(c) * kChunkFrames]);
        d->connect_port(m_instance, m_plugin->audioOut[c], &m_out[static_cast<size_t>(c) * kChunkFrames]);
    }
    return S_OK;
}

// Does nothing without an instance, so the destructor and Instantiate can call it at any time.
// Deactivate comes before cleanup, and only for an instance that was activated.
void LadspaFilter::FreeInstance() {
    if (!m_instance)
        return;
    const LADSPA_Descriptor* d = m_plugin->descriptor;
    if (m_activated && d->deactivate)
        d->deactivate(m_instance);
    m_activated = false;
    if (d->cleanup)
        d->cleanup(m_instance);
    m_instance = nullptr;
}

STDMETHODIMP LadspaFilter::Pause() {
    CAutoLock lock(&m_filterLock);
    // Only the step out of the stopped state activates. Pausing a running filter keeps the
    // plug-in's memory, so echoes and filter states carry on. Activation comes before the base's
    // Pause, after which samples may arrive.
    if (m_state == State_Stopped && m_instance && !m_activated) {
        // A run starts from a clean state: activation resets the plug-in's memory.
        if (m_plugin->descriptor->activate)
            m_plugin->descriptor->activate(m_instance);
        m_activated = true;
    }
    return CTransInPlaceFilter::Pause();
}

STDMETHODIMP LadspaFilter::Stop() {
    CAutoLock lock(&m_filterLock);
    HRESULT hr = CTransInPlaceFilter::Stop();
    // Taking the receive lock after the base has stopped waits for a sample still in Transform, so
    // the plug-in is not deactivated in the middle of a run.
    CAutoLock receive(&m_receiveLock);
    if (m_activated && m_plugin->descriptor->deactivate)
        m_plugin->descriptor->deactivate(m_instance);
    m_activated = false;
    return hr;
}

HRESULT LadspaFilter::Transform(IMediaSample* sample) {
    if (!m_instance)
        return VFW_E_NOT_CONNECTED;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_POINTER;
    const unsigned channels = m_plugin->channels;
    const LONG bytes = sample->GetActualDataLength();
    const size_t frameBytes = channels * (m_float ? 4u : 2u);
    // Only whole frames count; leftover bytes stay as they are. For 16-bit stereo, 4099 bytes make
    // 1024 frames and leave 3 bytes.
    size_t frames = bytes > 0 ? static_cast<size_t>(bytes) / frameBytes : 0;
    // Held for the whole sample, because the plug-in reads m_controls while it runs. A SetControl
    // from another thread waits and takes effect with the next sample.
    CAutoLock lock(&m_controlLock);
    const LADSPA_Descriptor* d = m_plugin->descriptor;
    size_t done = 0;
    while (done < frames) {
        // The port buffers hold kChunkFrames frames per channel, so a sample of 2500 frames runs
        // as 1024, 1024 and 452. The plug-in keeps its state between runs.
        const size_t n = std::min<size_t>(kChunkFrames, frames - done);
        if (m_float) {
            float* p = reinterpret_cast<float*>(data) + done * channels;
            for (size_t f = 0; f < n; ++f)
                for (unsigned c = 0; c < channels; ++c)
                    m_in[c * kChunkFrames + f] = p[f * channels + c];
            d->run(m_instance, static_cast<unsigned long>(n));
            for (size_t f = 0; f < n; ++f)
                for (unsigned c = 0; c < channels; ++c)
                    p[f * channels + c] = m_out[c * kChunkFrames + f];
        } else {
            int16_t* p = reinterpret_cast<int16_t*>(data) + done * channels;
            // Dividing by 32768 maps the 16-bit range to -1.0 up to just below 1.0: -32768 becomes
            // -1.0 and 16384 becomes 0.5.
            for (size_t f = 0; f < n; ++f)
                for (unsigned c = 0; c < channels; ++c)
                    m_in[c * kChunkFrames + f] = static_cast<float>(p[f * channels + c]) * (1.0f / 32768.0f);
            d->run(m_instance, static_cast<unsigned long>(n));
            for (size_t f = 0; f < n; ++f)
                for (unsigned c = 0; c < channels; ++c) {
                    // An output of 1.0 scales to 32768, one above the largest 16-bit value, and is
                    // held at 32767. The limits come before lrint, as an out-of-range number would
                    // not survive the narrowing. NaN fails every comparison, v == v included, and
                    // so reaches the last branch.
                    const float v = m_out[c * kChunkFrames + f] * 32768.0f;
                    // Saturating, and NaN (a plug-in's bad day) becomes silence.
                    const float clamped = v >= 32767.0f    ? 32767.0f
                                          : v <= -32768.0f ? -32768.0f
                                          : v == v         ? v
                                                           : 0.0f;
                    p[f * channels + c] = static_cast<int16_t>(std::lrint(clamped));
                }
        }
        done += n;
    }
    return S_OK;
}

STDMETHODIMP LadspaFilter::GetClassID(CLSID* clsid) {
    return CTransInPlaceFilter::GetClassID(clsid);
}

STDMETHODIMP LadspaFilter::IsDirty() {
    // S_FALSE is also a success code, so callers have to compare with S_OK and not use SUCCEEDED.
    return m_dirty ? S_OK : S_FALSE;
}

STDMETHODIMP LadspaFilter::Load(IStream* stream) {
    if (!stream)
        return E_POINTER;
    DWORD header[2] = {};
    HRESULT hr = ReadStreamExact(stream, header, sizeof(header));
    if (FAILED(hr))
        return hr;
    // Another plug-in's state, or a count that does not fit, changes nothing.
    if (header[0] != static_cast<DWORD>(m_plugin->descriptor->UniqueID) || header[1] != m_controls.size())
        return E_FAIL;
    // The values are read into a separate vector first, so a stream that ends early leaves the
    // controls untouched.
    std::vector<float> values(m_controls.size());
    if (!values.empty()) {
        hr = ReadStreamExact(stream, values.data(), static_cast<ULONG>(values.size() * sizeof(float)));
        if (FAILED(hr))
            return hr;
    }
    CAutoLock lock(&m_controlLock);
    std::copy(values.begin(), values.end(), m_controls.begin());
    // Loaded values count as set. Otherwise the next connection at another rate would replace them
    // with defaults.
    m_followsRate.assign(m_followsRate.size(), false);
    m_dirty = false;
    return S_OK;
}

// Writes the layout Load expects. The dirty flag is cleared only when everything was written and
// the caller asked for it.
STDMETHODIMP LadspaFilter::Save(IStream* stream, BOOL clearDirty) {
    if (!stream)
        return E_POINTER;
    CAutoLock lock(&m_controlLock);
    const DWORD header[2] = {static_cast<DWORD>(m_plugin->descriptor->UniqueID),
                             static_cast<DWORD>(m_controls.size())};
    HRESULT hr = WriteStreamExact(stream, header, sizeof(header));
    if (SUCCEEDED(hr) && !m_controls.empty())
        hr = WriteStreamExact(stream, m_controls.data(),
                              static_cast<ULONG>(m_controls.size() * sizeof(float)));
    if (SUCCEEDED(hr) && clearDirty)
        m_dirty = false;
    return hr;
}

STDMETHODIMP LadspaFilter::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size)
        return E_POINTER;
    // Two 4-byte header fields and 4 bytes per control, exactly what Save writes: 5 controls take
    // 28 bytes.
    size->QuadPart = 8 + 4ull * m_controls.size();
    return S_OK;
}

STDMETHODIMP LadspaFilter::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    const unsigned count = PageCount(*m_plugin);
    pages->cElems = 0;
    pages->pElems = nullptr;
    if (count == 0)
        return S_OK;
    // By COM convention the caller frees this array with CoTaskMemFree, so it has to come from the
    // task allocator. The count is set only once the array exists.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * count));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->cElems = count;
    for (unsigned i = 0; i < count; ++i)
        pages->pElems[i] = PageClsid(i);
    return S_OK;
}

float LadspaFilter::GetControl(unsigned index) {
    CAutoLock lock(&m_controlLock);
    return index < m_controls.size() ? m_controls[index] : 0.0f;
}

// Refuses NaN and infinity, since the plug-in would read them directly. The port's range is not
// applied here; the property page does that before it calls.
HRESULT LadspaFilter::SetControl(unsigned index, float value) {
    CAutoLock lock(&m_controlLock);
    if (index >= m_controls.size() || !std::isfinite(value))
        return E_INVALIDARG;
    m_controls[index] = value;
    // From now on the value is the user's, and a connection at another rate leaves it alone.
    m_followsRate[index] = false;
    m_dirty = true;
    return S_OK;
}

} // namespace dxladspa
