// The push source and the dump sink of the plug-in graphs.
#include "audio/PlugInFilters.h"

#include "audio/PlugInGraph.h"
#include "audio/PlugInLog.h"
#include "RuViCore/CoreMemory.h"
#include "core/AppServices.h"

#include "win32/sysinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Carries audio through a plug-in graph on the caller's thread, from a source pin at one end to a
// sink pin at the other. A push fills the graph's single media sample and delivers it; the sink's
// Receive then copies or writes the result. Real-time pushes work on caller-owned buffers set
// beforehand, while offline pushes read blocks from the offline reader and end in the block writer
// or the preview output. Both ends take format, type and flags from the shared FilterGraph, so
// mono folding and scaling in a push must stay the inverse of what the sink does. A stream time of
// 0 marks a stream about to start.
HRESULT CheckPlugInAudioType(const CMediaType* mt) {
    // Looks at the major type and the two flags only; sample rate, channels and bits are not
    // compared here.
    if (mt->majortype != MEDIATYPE_Audio || !mt->bFixedSizeSamples || mt->bTemporalCompression)
        return E_INVALIDARG;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

CSourceInline::CSourceInline(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* result)
    : CBaseFilter(name, outer, &m_stateLock, clsid, result) {}

CSourceInline::~CSourceInline() {
    // Pins remove themselves as they go.
    while (m_pinCount > 0)
        delete m_pins[m_pinCount - 1];
    // RemovePin shifts entries but does not free the array, so it is freed here once the last pin
    // has gone.
    delete[] m_pins;
}

int CSourceInline::GetPinCount() {
    CAutoLock lock(&m_stateLock);
    return m_pinCount;
}

// Answers null for an index out of range, which FindPin relies on for ids that name no pin.
CBasePin* CSourceInline::GetPin(int index) {
    CAutoLock lock(&m_stateLock);
    return index >= 0 && index < m_pinCount ? m_pins[index] : nullptr;
}

// Reads the leading digits of the id: "2" gives n = 2 and so m_pins[1]. An id that does not start
// with a digit leaves n at 0, asks GetPin for index -1 and ends as not found.
STDMETHODIMP CSourceInline::FindPin(LPCWSTR id, IPin** pin) {
    if (!pin)
        return E_POINTER;
    *pin = nullptr;
    if (!id)
        return E_POINTER;
    int n = 0;
    for (const WCHAR* p = id; *p >= u'0' && *p <= u'9'; ++p) {
        n = n * 10 + (*p - u'0');
        // Stops before the int can overflow: n is at most 100000 when it is multiplied again.
        if (n > 100000)
            return VFW_E_NOT_FOUND;
    }
    CBasePin* found = GetPin(n - 1);
    if (!found)
        return VFW_E_NOT_FOUND;
    // The caller receives a counted reference, as COM asks of an out parameter, and has to release
    // it.
    found->AddRef();
    *pin = found;
    return S_OK;
}

// Allocates the larger array before changing anything, so a failed allocation leaves the
// registered pins as they were.
HRESULT CSourceInline::AddPin(CSourceStreamInline* pin) {
    CAutoLock lock(&m_stateLock);
    auto** grown = new (std::nothrow) CSourceStreamInline*[static_cast<size_t>(m_pinCount) + 1];
    if (!grown)
        return E_OUTOFMEMORY;
    std::copy(m_pins, m_pins + m_pinCount, grown);
    grown[m_pinCount++] = pin;
    delete[] m_pins;
    m_pins = grown;
    // Lets pin enumerators already handed out notice that the set of pins has changed.
    IncrementPinVersion();
    return S_OK;
}

// Keeps the order of the remaining pins, so the ids behind the removed one move down: once the
// first of three is gone, the former second answers to "1".
HRESULT CSourceInline::RemovePin(CSourceStreamInline* pin) {
    CAutoLock lock(&m_stateLock);
    for (int i = 0; i < m_pinCount; ++i) {
        if (m_pins[i] == pin) {
            std::copy(m_pins + i + 1, m_pins + m_pinCount, m_pins + i);
            --m_pinCount;
            IncrementPinVersion();
            return S_OK;
        }
    }
    return S_FALSE;
}

// The pin enters itself in the filter's array, so whoever creates one must not call AddPin again.
// It shares the filter's state lock. A failed registration shows only in the result; the
// destructor's RemovePin then simply finds nothing.
CSourceStreamInline::CSourceStreamInline(const char* name, HRESULT* result, CSourceInline* filter,
                                         LPCWSTR pinName)
    : CBaseOutputPin(name, filter, filter->StateLock(), result, pinName), m_source(filter) {
    HRESULT hr = filter->AddPin(this);
    if (FAILED(hr) && result)
        *result = hr;
}

CSourceStreamInline::~CSourceStreamInline() {
    m_source->RemovePin(this);
}

// Position 0 is the only type; VFW_S_NO_MORE_ITEMS for higher positions is what ends a caller's
// enumeration.
HRESULT CSourceStreamInline::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    CAutoLock lock(m_source->StateLock());
    return GetOnlyMediaType(mt);
}

// Compares the whole type including the format block, so a connection succeeds only with exactly
// the graph's format. GetOnlyMediaType failing refuses it too.
HRESULT CSourceStreamInline::CheckMediaType(const CMediaType* mt) {
    CAutoLock lock(m_source->StateLock());
    CMediaType only;
    if (FAILED(GetOnlyMediaType(&only)) || only != *mt)
        return E_FAIL;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

CSynthStream::CSynthStream(HRESULT* result, CSourceInline* filter, FilterGraph* graph)
    : CSourceStreamInline("CSynthStream", result, filter, u"Streaming Pin"), m_graph(graph) {}

HRESULT CSynthStream::GetOnlyMediaType(CMediaType* mt) {
    if (!m_graph->fg_MediaType)
        return E_UNEXPECTED;
    return mt->Set(*m_graph->fg_MediaType);
}

// Sizes the one buffer from the current input size, so SetInputBuffer has to run before the
// allocator is decided; without it the request is a single byte. For mono processing the size is
// that of the stereo input, twice what the folded block needs.
HRESULT CSynthStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    CAutoLock lock(m_source->StateLock());
    request->cBuffers = 1;
    request->cbBuffer = std::max<int32_t>(m_inputBytes, 1);
    if (request->cbAlign <= 0)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may grant less than was asked. A smaller buffer would cut blocks short, so the
    // negotiation fails instead.
    if (actual.cbBuffer < request->cbBuffer) {
        OutputDebugStringA("Actual.cbBuffer < pProperties->cbBuffer\n");
        return E_FAIL;
    }
    return S_OK;
}

// Sets the time to 0 before the base class runs, because PushBuffer takes 0 to mean that the
// priming push is still due.
HRESULT CSynthStream::Run(REFERENCE_TIME start) {
    CAutoLock lock(&m_streamLock);
    m_streamTime = 0;
    return CSourceStreamInline::Run(start);
}

// Keeps the pointer without copying, so the memory must stay valid while pushes use it. Offline
// pushes also write to it, as their float scratch space. A negative size counts as 0.
void CSynthStream::SetInputBuffer(void* buffer, int32_t bytes) {
    CAutoLock lock(&m_streamLock);
    m_input = static_cast<BYTE*>(buffer);
    m_inputBytes = std::max<int32_t>(bytes, 0);
}

HRESULT CSynthStream::PushBuffer() {
    FILTER_STATE state = State_Stopped;
    m_source->GetState(0, &state);
    if (state != State_Running)
        return 1;
    IMediaSample* sample = nullptr;
    // The one buffer is free unless a plug-in still holds it: no waiting in the mixing thread.
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT)) || !sample)
        return 1;
    // Held until the push returns, Deliver included, so SetInputBuffer cannot swap the buffer
    // under a push.
    CAutoLock lock(&m_streamLock);
    FilterGraph* g = m_graph;
    const bool mono = g->IsMonoProcessing() != 0;
    const bool leftOnly = (g->fg_Flags & GRAPH_FLAG_LEFT_ONLY) != 0;
    const bool isFloat = g->fg_Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    const int64_t bits = g->fg_Format.wBitsPerSample;
    const int64_t rate = g->fg_Format.nSamplesPerSec;
    const int64_t channels = g->fg_Format.nChannels;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int32_t size = sample->GetSize();
    const int32_t inputBytes = m_inputBytes;
    // Bytes per second of the caller's (stereo, when mono processing) input.
    const int64_t bytesPerSecond = std::max<int64_t>(1, mono ? bits * rate / 4 : bits * channels * rate / 8);
    if (m_streamTime != 0) {
        const int32_t usable = std::min(size, inputBytes);
        if (m_input) {
            if (!mono) {
                std::memcpy(data, m_input, static_cast<size_t>(usable));
            } else if (isFloat) {
                // A stereo frame of 8 bytes becomes one float of 4. Halving each side keeps the
                // mix within the range of its inputs: 0.8 and 0.4 give 0.6.
                const auto* in = reinterpret_cast<const float*>(m_input);
                auto* out = reinterpret_cast<float*>(data);
                const int32_t frames = std::min(inputBytes / 8, size / 4);
                for (int32_t f = 0; f < frames; ++f)
                    out[f] = leftOnly ? in[2 * f] : 0.5f * in[2 * f] + 0.5f * in[2 * f + 1];
            } else {
                // Each side is halved before the addition, so the sum fits 16 bits: 32767 and
                // 32767 give 16383 + 16383 = 32766.
                const auto* in = reinterpret_cast<const int16_t*>(m_input);
                auto* out = reinterpret_cast<int16_t*>(data);
                const int32_t frames = std::min(inputBytes / 4, size / 2);
                for (int32_t f = 0; f < frames; ++f)
                    out[f] =
                        leftOnly ? in[2 * f] : static_cast<int16_t>((in[2 * f] >> 1) + (in[2 * f + 1] >> 1));
            }
        }
        // Whole milliseconds, turned into units of 100 ns below: 4096 bytes of 16-bit stereo at
        // 44100 Hz are 176400 bytes per second, so 23 ms or 230000 units.
        const int64_t ms = static_cast<int64_t>(inputBytes) * 1000 / bytesPerSecond;
        REFERENCE_TIME start = m_streamTime;
        REFERENCE_TIME end = m_streamTime + ms * 10000;
        sample->SetTime(&start, &end);
        m_streamTime = end;
        sample->SetSyncPoint(TRUE);
        sample->SetActualDataLength(std::min(mono ? inputBytes / 2 : inputBytes, size));
        // Announced before Deliver, because the sink reports its byte count through NoteReceived
        // while Deliver is still running. Mono processing sends half the input bytes.
        g->ExpectDelivery(mono ? (usable & ~1) / 2 : usable);
    } else {
        // The priming push: silence, at time 0 to 0, which the sink does not write.
        sample->SetDiscontinuity(TRUE);
        REFERENCE_TIME zero = 0;
        sample->SetTime(&zero, &zero);
        sample->SetSyncPoint(TRUE);
        const int32_t length = std::min({inputBytes, OutputBlockBytes(), size});
        std::memset(data, 0, static_cast<size_t>(size));
        sample->SetActualDataLength(length);
        g->ExpectDelivery(length);
        // Moves the stream time off 0 so that the next push carries audio: 4096 bytes of 16-bit
        // stereo at 44100 Hz make it 230000.
        const int64_t plainBytesPerSecond = std::max<int64_t>(1, bits * channels * rate / 8);
        m_streamTime += static_cast<int64_t>(inputBytes) * 1000 / plainBytesPerSecond * 10000;
    }
    HRESULT hr = S_OK;
    try {
        hr = Deliver(sample);
    } catch (...) {
        // A plug-in that throws must not keep the only buffer.
        sample->Release();
        m_streamTime = 0;
        throw;
    }
    // The next push asks for this one buffer without waiting, so a reference kept here would make
    // it return 1.
    sample->Release();
    if (FAILED(hr))
        m_streamTime = 0; // the next push primes again
    else
        g->CheckDeliveryResult();
    return hr;
}

namespace {

// The offline blocks' float scratch memory.
constexpr TMemoryType kOfflineFloatMemory = static_cast<TMemoryType>(12);
// The main frame's message of the offline progress (the push counter in wParam).
constexpr UINT kOfflineProgressMessage = WM_USER + 3;

} // namespace

// The negated comparison is also true for NaN, which then fails the test below 0 and gives 0. Both
// limits are handled before the cast, since converting a float outside the target's range is
// undefined. For example, -40000 gives -32768, 123.9 gives 123 and -1.7 gives -1.
int16_t TruncateTo16(float value) {
    if (!(value > -32768.0f)) // NaN too
        return value < 0.0f ? -32768 : 0;
    if (value >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(value);
}

// Starts a new range: the push count goes back to 0 and the loop start to the read position.
// Negative counts become 0.
void CSynthStream::SetSourceBlockParams(const OfflineBlockParams& params, int64_t readPosition, int64_t end,
                                        int32_t blockFrames, int32_t blocks) {
    CAutoLock lock(&m_streamLock);
    m_readParams = params;
    m_readPosition = readPosition;
    m_readEnd = end;
    m_blockFrames = std::max(blockFrames, 0);
    m_blocks = std::max(blocks, 0);
    m_pushCounter = 0;
    m_loopStart = readPosition;
}

// Has to follow SetSourceBlockParams, which overwrites the loop start.
void CSynthStream::SetPreviewLoopStart(int64_t loopStart) {
    CAutoLock lock(&m_streamLock);
    m_loopStart = loopStart;
}

HRESULT CSynthStream::PushOfflineBlock() {
    FILTER_STATE state = State_Stopped;
    m_source->GetState(0, &state);
    IMediaSample* sample = nullptr;
    // Without AM_GBF_NOWAIT this waits for a plug-in to give the buffer back, where the real-time
    // push gives up at once.
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample)
        return E_FAIL;
    CAutoLock lock(&m_streamLock);
    FilterGraph* g = m_graph;
    const int32_t type = g->fg_Type;
    const bool isFloat = g->fg_Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    const int32_t channels = std::max<int32_t>(g->fg_Format.nChannels, 1);
    const int32_t bytesPerValue = isFloat ? 4 : 2;
    const int64_t rate = std::max<int64_t>(g->fg_Format.nSamplesPerSec, 1);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int32_t size = sample->GetSize();
    int32_t frames = 0;
    // When this does not hold, frames stays 0 and an empty sample goes out, which the sink
    // ignores.
    if (m_input && type >= GRAPH_TYPE_OFFLINE && type <= 4) {
        if (type != GRAPH_TYPE_PREVIEW) {
            char line[48];
            std::snprintf(line, sizeof line, "Set work %ld\n", static_cast<long>(m_pushCounter));
            OutputDebugStringA(line);
            if (HWND main = GetMainFrameHwnd())
                PostMessageA(main, kOfflineProgressMessage, static_cast<WPARAM>(m_pushCounter), 0);
            // With m_blocks at 3, three pushes send blocks; the fourth raises the count to 4,
            // resets it and ends the stream. Previews skip this count and loop instead.
            if (++m_pushCounter > m_blocks) {
                m_pushCounter = 0;
                sample->Release();
                DeliverEndOfStream();
                return 1;
            }
        }
        // A block never outgrows the sample nor the float input buffer.
        const int64_t fit =
            std::min<int64_t>(size / (channels * bytesPerValue),
                              m_inputBytes / (channels * static_cast<int32_t>(sizeof(float))));
        // The last block may be short: with the end at 10000, the position at 8192 and blocks of
        // 4096, 1808 frames are wanted. A position past the end gives 0.
        const int64_t wanted =
            std::min<int64_t>({std::max<int64_t>(m_readEnd - m_readPosition, 0), m_blockFrames, fit});
        // The reader delivers floats whatever the graph's format, so the input buffer limits a
        // block as well: 16384 bytes hold 2048 stereo frames, although a 16-bit sample of that
        // size would hold 4096.
        auto* floats = reinterpret_cast<float*>(m_input);
        frames = ReadOfflineBlock(floats, &m_readParams, static_cast<int32_t>(wanted), m_readPosition);
        // Advances by the frames actually read, not by those wanted. The loop test below subtracts
        // them again to measure from the block's start.
        m_readPosition += frames;
        // The preview loops: a block that reaches the end of the range starts it over (also one
        // that ends exactly there, which would leave an empty block behind it).
        if (type == GRAPH_TYPE_PREVIEW && m_readEnd - (m_readPosition - frames) <= m_blockFrames)
            m_readPosition = m_loopStart;
        // One flag covers opposite conversions: a float graph turns 16384.0 into 0.5, a 16-bit
        // graph turns 0.5 into 16384. WriteOfflineSample applies the inverse factors, so the two
        // must change together.
        const bool scale = g->fg_NeedsScaling != 0;
        const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        if (isFloat) {
            auto* out = reinterpret_cast<float*>(data);
            const float factor = scale ? 1.0f / 32768.0f : 1.0f;
            for (size_t i = 0; i < values; ++i)
                out[i] = floats[i] * factor;
        } else {
            auto* out = reinterpret_cast<int16_t*>(data);
            const float factor = scale ? 32768.0f : 1.0f;
            for (size_t i = 0; i < values; ++i)
                out[i] = TruncateTo16(floats[i] * factor);
        }
    }
    if (m_streamTime == 0)
        sample->SetDiscontinuity(TRUE);
    // An offline block is timed at the full block length even when the last one is short. 4096
    // frames at 44100 Hz last 92 whole milliseconds, or 920000 units.
    const int64_t durationFrames =
        type == GRAPH_TYPE_OFFLINE ? m_blockFrames : m_inputBytes / (channels * bytesPerValue);
    const int64_t ms = durationFrames * 1000 / rate;
    REFERENCE_TIME start = m_streamTime;
    REFERENCE_TIME end = m_streamTime + ms * 10000;
    sample->SetTime(&start, &end);
    m_streamTime = end;
    sample->SetSyncPoint(TRUE);
    sample->SetActualDataLength(frames * channels * bytesPerValue);
    HRESULT hr = S_OK;
    try {
        // Calling Receive directly passes by the plug-ins, so the block arrives at the sink
        // unprocessed. The state is the one read at the start of the push.
        if (state != State_Running)
            hr = g->fg_Sink ? g->fg_Sink->Pin()->Receive(sample) : E_UNEXPECTED;
        else
            hr = Deliver(sample);
    } catch (...) {
        sample->Release();
        m_streamTime = 0;
        throw;
    }
    sample->Release();
    if (FAILED(hr)) {
        PlugInLogText("send buffer to filtergraf");
        PlugInLogResultCode(false, static_cast<long>(hr));
        // The next sample starts at time 0 again and is marked as a discontinuity; the read
        // position keeps its advance.
        m_streamTime = 0;
    }
    return hr;
}

// ---------------------------------------------------------------------------------------------

CSynthFilter::CSynthFilter(HRESULT* result, FilterGraph* graph)
    : CPersistStream(nullptr, result), CSourceInline("CSynthFilter", nullptr, CLSID_SynthFilter, result),
      m_graph(graph) {
    m_stream = new (std::nothrow) CSynthStream(result, this, graph);
    if (!m_stream && result)
        *result = E_OUTOFMEMORY;
}

// Runs before the base destructor, whose loop then no longer finds the stream and does not delete
// it a second time.
CSynthFilter::~CSynthFilter() {
    delete m_stream; // removes itself from the pin array
}

// IPersistStream comes from the second base class, which CSourceInline knows nothing of, so it is
// answered here before the rest is passed on.
STDMETHODIMP CSynthFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), object);
    return CSourceInline::NonDelegatingQueryInterface(riid, object);
}

// Both base classes bring a GetClassID; this override settles both on the id given to CBaseFilter.
STDMETHODIMP CSynthFilter::GetClassID(CLSID* clsid) {
    return CBaseFilter::GetClassID(clsid);
}

// ---------------------------------------------------------------------------------------------

CDumpFilter::CDumpFilter(CDump* dump, IUnknown* outer, CCritSec* lock, HRESULT* result)
    : CBaseFilter("CDumpFilter", outer, lock, CLSID_DumpFilter, result), m_dump(dump) {}

// Asks the owner on each call, because the pin is created after the filter and does not exist yet
// when the filter is constructed.
CBasePin* CDumpFilter::GetPin(int index) {
    return index == 0 ? m_dump->Pin() : nullptr;
}

CDumpInputPin::CDumpInputPin(CDump*, IUnknown*, CBaseFilter* filter, CCritSec* lock, CCritSec* receiveLock,
                             HRESULT* result, FilterGraph* graph)
    : CRenderedInputPin("CDumpInputPin", filter, lock, result, u"Input"), m_receiveLock(receiveLock),
      m_graph(graph) {}

HRESULT CDumpInputPin::CheckMediaType(const CMediaType* mt) {
    return CheckPlugInAudioType(mt);
}

// Keeps the pointer without copying, so the memory must outlive its use. The receive lock keeps it
// from changing during a copy. With null, real-time samples are still counted but not copied.
void CDumpInputPin::SetOutputBuffer(void* buffer, int32_t bytes) {
    CAutoLock lock(m_receiveLock);
    m_output = static_cast<BYTE*>(buffer);
    m_outputBytes = std::max<int32_t>(bytes, 0);
}

// The order of the tests matters: empty samples and unheard previews go first, then offline blocks
// leave for the writer, and only real-time samples reach the priming test and the copy.
STDMETHODIMP CDumpInputPin::Receive(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    CAutoLock lock(m_receiveLock);
    FilterGraph* g = m_graph;
    const bool mono = g->IsMonoProcessing() != 0;
    const bool leftOnly = (g->fg_Flags & GRAPH_FLAG_LEFT_ONLY) != 0;
    const bool isFloat = g->fg_Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    REFERENCE_TIME start = 0, end = 0;
    sample->GetTime(&start, &end);
    const LONG c = sample->GetActualDataLength();
    if (c <= 0)
        return S_OK;
    if (g->fg_Type == GRAPH_TYPE_PREVIEW && !IsOfflinePreviewActive())
        return S_OK; // dropped: nobody plays it
    // Offline graphs have no priming push, so their first block is written like the others and
    // none is counted through NoteReceived.
    if (g->fg_Type != GRAPH_TYPE_REALTIME) {
        BYTE* data = nullptr;
        HRESULT hr = sample->GetPointer(&data);
        return FAILED(hr) ? hr : WriteOfflineSample(data, c);
    }
    // Audio from PushBuffer ends later than 0. Since both times begin at 0 above, a sample whose
    // GetTime sets none is taken for the priming push as well.
    if (end == 0) {
        g->NoteReceived(c); // the priming push is not written
        return S_OK;
    }
    m_lastSampleTime = start;
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    if (m_output) {
        if (!mono) {
            std::memcpy(m_output, data, static_cast<size_t>(std::min<LONG>(m_outputBytes, c)));
        } else if (isFloat) {
            // Spreads mono back to stereo, bounded by both buffers: 2048 received bytes are 512
            // frames and fill 4096 bytes of output.
            const auto* in = reinterpret_cast<const float*>(data);
            auto* out = reinterpret_cast<float*>(m_output);
            const LONG frames = std::min<LONG>(c / 4, m_outputBytes / 8);
            for (LONG f = 0; f < frames; ++f) {
                out[2 * f] = in[f];
                // With left-only processing the right values already in the caller's buffer stay
                // untouched.
                if (!leftOnly)
                    out[2 * f + 1] = in[f];
            }
        } else {
            const auto* in = reinterpret_cast<const int16_t*>(data);
            auto* out = reinterpret_cast<int16_t*>(m_output);
            const LONG frames = std::min<LONG>(c / 2, m_outputBytes / 4);
            for (LONG f = 0; f < frames; ++f) {
                out[2 * f] = in[f];
                if (!leftOnly)
                    out[2 * f + 1] = in[f];
            }
        }
    }
    g->NoteReceived(c);
    return S_OK;
}

// Sets the frame position the next received block is written to, so it belongs before the first
// push of a range.
void CDumpInputPin::SetSinkBlockParams(const OfflineBlockParams& params, int64_t position) {
    CAutoLock lock(m_receiveLock);
    m_writeParams = params;
    m_writtenPosition = position;
}

// Converts the block to floats in memory of its own, leaving the sample's data unchanged, and
// passes it on before returning.
HRESULT CDumpInputPin::WriteOfflineSample(const BYTE* data, LONG bytes) {
    FilterGraph* g = m_graph;
    const bool isFloat = g->fg_Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    const int32_t channels = std::max<int32_t>(g->fg_Format.nChannels, 1);
    const int32_t bytesPerValue = isFloat ? 4 : 2;
    // The division drops an incomplete frame at the end: 4098 bytes of 16-bit stereo give 1024
    // frames.
    const int32_t frames = bytes / (channels * bytesPerValue);
    if (frames <= 0)
        return S_OK;
    const int32_t values = frames * channels;
    const int32_t blockBytes = values * static_cast<int32_t>(sizeof(float));
    auto* block = static_cast<float*>(CoreAlloc(blockBytes, kOfflineFloatMemory));
    if (!block)
        return E_OUTOFMEMORY;
    const bool scale = g->fg_NeedsScaling != 0;
    if (isFloat) {
        const float factor = scale ? 32768.0f : 1.0f;
        const auto* in = reinterpret_cast<const float*>(data);
        for (int32_t i = 0; i < values; ++i)
            block[i] = in[i] * factor;
    } else {
        const float factor = scale ? 1.0f / 32768.0f : 1.0f;
        const auto* in = reinterpret_cast<const int16_t*>(data);
        for (int32_t i = 0; i < values; ++i)
            block[i] = in[i] * factor;
    }
    HRESULT hr = S_OK;
    // The preview output takes a count of single values, the block writer a count of frames; the
    // written position moves by what the writer returns.
    if (g->fg_Type == GRAPH_TYPE_PREVIEW) {
        if (!AppendOfflinePreviewOutput(block, values))
            hr = E_OUTOFMEMORY;
    } else {
        m_writtenPosition += WriteOfflineBlock(block, &m_writeParams, frames, m_writtenPosition);
    }
    // Needs the same size and memory type as the allocation, and is reached on failure of the
    // preview output too.
    CoreFree(block, blockBytes, kOfflineFloatMemory);
    return hr;
}

// Takes the receive lock so that the end of the stream cannot overtake a sample still being
// written on another thread.
STDMETHODIMP CDumpInputPin::EndOfStream() {
    CAutoLock lock(m_receiveLock);
    return CRenderedInputPin::EndOfStream();
}

STDMETHODIMP CDumpInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_lastSampleTime = 0;
    return CRenderedInputPin::NewSegment(start, stop, rate);
}

// The filter comes first because the pin is constructed with a pointer to it; if it fails, the pin
// stays null. Both locks are members here and outlive the two objects that use them.
CDump::CDump(IUnknown* outer, HRESULT* result, FilterGraph* graph) : CUnknown("CDump", outer, result) {
    m_filter = new (std::nothrow) CDumpFilter(this, GetOwner(), &m_filterLock, result);
    if (!m_filter) {
        if (result)
            *result = E_OUTOFMEMORY;
        return;
    }
    m_pin = new (std::nothrow)
        CDumpInputPin(this, GetOwner(), m_filter, &m_filterLock, &m_receiveLock, result, graph);
    if (!m_pin && result)
        *result = E_OUTOFMEMORY;
}

// The pin goes first, as it still refers to the filter.
CDump::~CDump() {
    delete m_pin;
    delete m_filter;
}

// Asks the filter's non-delegating method, because its ordinary QueryInterface delegates to the
// owner and would come back here without end.
STDMETHODIMP CDump::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (m_filter && (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist))
        return m_filter->NonDelegatingQueryInterface(riid, object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}
