// The capture-to-export proxy: queues, the worker's pairing, and the drift corrections.

#include "capture/ExportCaptureProxy.h"

#include <dshow/PictureToRgb24.h>

#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "dialogs/RequesterHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr const char* kTag = "ECP:";

// The item is a local static, so it is built on first use and does not depend on the order in
// which other files' globals are initialised.
CLoggerRegistryItem& ProxyLogCategory() {
    static CLoggerRegistryItem item("Capture: ExporterProxy", 1);
    return item;
}
// The controllers' sample-rate correction logs in its own category.
[[maybe_unused]] CLoggerRegistryItem& AvSyncCategory() {
    static CLoggerRegistryItem item("AVsync", 1);
    return item;
}
// Builds both log categories while the program starts, so they exist before the first capture run.
// The comma expression is there only for its two calls.
[[maybe_unused]] const bool g_categories = (ProxyLogCategory(), AvSyncCategory(), true);

// A failure inside a write or the worker: its code and the line it came from.
struct ProxyFailure {
    HRESULT code;
    int line;
};
// A macro, because __LINE__ must be that of the place that throws. The helpers throw and the
// interface method or worker pass above them catches, logs the line and returns the code, so a
// ProxyFailure does not reach the COM caller or leave the thread.
#define PROXY_THROW(code)                                                                                    \
    throw ProxyFailure {                                                                                     \
        (code), __LINE__                                                                                     \
    }

// Bytes of a packed RGB24 picture as the buffers take it.
size_t PictureBytes(const BITMAPINFOHEADER* h) {
    uint32_t image = h->biSizeImage;
    if (image == 0 && h->biWidth > 0) {
        const int64_t stride = ((int64_t(h->biWidth) * h->biBitCount + 31) / 32) * 4;
        image = uint32_t(stride * std::abs(int64_t(h->biHeight)));
    }
    return size_t(image) + sizeof(BITMAPINFOHEADER);
}

} // namespace

HRESULT CExportCaptureProxy::PictureForExporter(BITMAPINFOHEADER* picture, BITMAPINFOHEADER** out) {
    *out = picture;
    // The converted picture lives in the converter's own memory, so it is good only until the next
    // conversion. The worker hands it to the exporter before it takes another frame.
    if (!dshow::CPictureToRgb24::Converts(picture) || !m_toRgb)
        return S_OK; // the exporter's own concern
    const HRESULT hr = m_toRgb->Convert(picture);
    if (SUCCEEDED(hr))
        *out = m_toRgb->Header();
    return hr;
}

// ---- links ----

void CExportCaptureProxy::LinkQueue::Reset(size_t capacity) {
    // The queue is a ring over a fixed number of slots, so pushing and popping allocate nothing
    // while the queue locks are held.
    m_items.assign(capacity, Link{});
    m_head = m_count = 0;
}

// Must not be called on an empty queue: nothing is checked here, and with no slots the modulo
// would divide by zero. Callers test Empty or Size under the same lock.
CExportCaptureProxy::Link CExportCaptureProxy::LinkQueue::PopFront() {
    const Link l = m_items[m_head];
    m_head = (m_head + 1) % m_items.size();
    --m_count;
    return l;
}

void CExportCaptureProxy::LinkQueue::PushFront(const Link& l) {
    if (m_count >= m_items.size())
        return;
    // The size is added before 1 is taken away because m_head is unsigned: from head 0 with 4
    // slots the result is 3. On the free queues this puts the buffer used last at the front, so it
    // is also the next one taken.
    m_head = (m_head + m_items.size() - 1) % m_items.size();
    m_items[m_head] = l;
    ++m_count;
}

void CExportCaptureProxy::LinkQueue::PushBack(const Link& l) {
    if (m_count >= m_items.size())
        return; // one link per buffer: a full queue holds every link
    // With 4 slots, head 3 and 2 links held, the new link goes to slot (3 + 2) % 4 = 1.
    m_items[(m_head + m_count) % m_items.size()] = l;
    ++m_count;
}

// ---- frame arithmetic ----

// A whole product (29.97 fps at 48000 Hz: every fifth frame starts at a whole sample) must not
// fall one short through the rounding of s: a tiny allowance keeps it whole.
int64_t CExportCaptureProxy::FrameStart(int64_t frame, double s) {
    return int64_t(std::trunc(double(frame) * s + 1e-7));
}

// Frames differ by one sample when s is not whole. At s = 1601.6 the frames start at 0, 1601,
// 3203, 4804, 6406 and 8008, so five frames hold 1601, 1602, 1601, 1602 and 1602 samples and add
// up to 8008 with no drift.
int64_t CExportCaptureProxy::SamplesInFrame(int64_t frame, double s) {
    return FrameStart(frame + 1, s) - FrameStart(frame, s);
}

// The frame whose samples hold the position: FrameStart(n) <= position < FrameStart(n + 1).
int64_t CExportCaptureProxy::FrameOfSample(int64_t position, double s) {
    // Returns -1 for a negative position or when the run has no audio rate. Callers treat that as
    // a failure.
    if (position < 0 || s <= 0)
        return -1;
    // The division is only an estimate, and the two loops move it until the rule above holds. At s
    // = 1601.6, position 8007 can be estimated as frame 5, but that frame starts at 8008, so the
    // first loop steps back to 4.
    int64_t n = int64_t(std::trunc(double(position + 1) / s));
    while (n > 0 && FrameStart(n, s) > position)
        --n;
    while (FrameStart(n + 1, s) <= position)
        ++n;
    return n;
}

// ---- life ----

CExportCaptureProxy::CExportCaptureProxy() = default;

// The order matters: the worker uses both the buffers and the exporter, so it must have ended
// before either is given up.
CExportCaptureProxy::~CExportCaptureProxy() {
    StopWorker();
    // A worker that would not stop in time is waited for here: it uses the buffers.
    if (m_worker.joinable())
        m_worker.join();
    FreeBuffers();
    ReleaseExporter();
}

// Returns null when memory runs out. Otherwise the reference taken here belongs to the caller, who
// ends it with Release.
CExportCaptureProxy* CreateExportCaptureProxy() {
    auto* p = new (std::nothrow) CExportCaptureProxy();
    if (p)
        p->AddRef();
    return p;
}

STDMETHODIMP_(ULONG) CExportCaptureProxy::AddRef() {
    return ULONG(++m_ref);
}

// The loop lowers the count only from a positive value, so exactly one caller sees the step from 1
// to 0 and deletes the object. A call that finds the count at zero or below changes nothing and
// returns ULONG(-1).
STDMETHODIMP_(ULONG) CExportCaptureProxy::Release() {
    LONG now = m_ref.load();
    do {
        if (now <= 0)
            return ULONG(-1);
    } while (!m_ref.compare_exchange_weak(now, now - 1));
    if (now - 1 == 0) {
        delete this;
        return 0;
    }
    return ULONG(now - 1);
}

// An optional interface is offered only while the exporter has it, so callers can probe the proxy
// as they would probe the exporter itself. The answers therefore change with SetExporter. The
// proxy's own interface is available without an exporter, which is how one gets set in the first
// place.
STDMETHODIMP CExportCaptureProxy::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown))
        *out = static_cast<IWOXVideoExport*>(this);
    else if (IsEqualGUID(iid, IID_IWOXVideoExport) && m_exporter)
        *out = static_cast<IWOXVideoExport*>(this);
    else if (IsEqualGUID(iid, IID_IWOXStatus) && m_status)
        *out = static_cast<IWOXStatus*>(this);
    else if (IsEqualGUID(iid, IID_IWOXExportSettings) && m_exportSettings)
        *out = static_cast<IWOXExportSettings*>(this);
    else if (IsEqualGUID(iid, IID_IWOXExportFileSplitter) && m_splitter)
        *out = static_cast<IWOXExportFileSplitter*>(this);
    else if (IsEqualGUID(iid, IID_IWOXColorFormatSupport) && m_colors)
        *out = static_cast<IWOXColorFormatSupport*>(this);
    else if (IsEqualGUID(iid, IID_IWOXCaptureVideoExportProxy))
        *out = static_cast<IWOXCaptureVideoExportProxy*>(this);
    else if (IsEqualGUID(iid, IID_IWOXBitrateInfoAndControl) && m_bitrate)
        *out = static_cast<IWOXBitrateInfoAndControl*>(this);
    else if (IsEqualGUID(iid, IID_IWOXParameter) && m_parameter)
        *out = static_cast<IWOXParameter*>(this);
    if (!*out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// ---- forwarded operations ----

#define FORWARD(pointer, call) return (pointer) ? (pointer)->call : E_FAIL

// Passed to the exporter unchanged, with E_FAIL when none is set. The forwards below work the same
// way through the optional interface pointers, which stay null when the exporter lacks the
// interface.
STDMETHODIMP CExportCaptureProxy::PrepareSettings(void* data, uint32_t request, int32_t mode, uint32_t flags,
                                                  SettingsBlob* blob) {
    FORWARD(m_exporter, PrepareSettings(data, request, mode, flags, blob));
}
// Does not change the proxy's own samples per frame or buffer sizes: those are fixed in InitWriter
// from the exporter's stream information.
STDMETHODIMP CExportCaptureProxy::SetAudioFormat(const WAVEFORMATEX* format, uint32_t reserved) {
    FORWARD(m_exporter, SetAudioFormat(format, reserved));
}
STDMETHODIMP CExportCaptureProxy::GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) {
    FORWARD(m_exporter, GetExportInfo(info, blob));
}
STDMETHODIMP CExportCaptureProxy::WriteProprietaryData(uint32_t format, uint64_t frame, const void* data,
                                                       uint32_t length, uint32_t stream) {
    FORWARD(m_exporter, WriteProprietaryData(format, frame, data, length, stream));
}
STDMETHODIMP CExportCaptureProxy::PlayExportedFile() {
    FORWARD(m_exporter, PlayExportedFile());
}
STDMETHODIMP CExportCaptureProxy::GetStatus(void* buffer, int64_t* size, uint32_t reserved) {
    FORWARD(m_status, GetStatus(buffer, size, reserved));
}
STDMETHODIMP CExportCaptureProxy::SetStatus(const void* buffer, int64_t size, uint32_t reserved) {
    FORWARD(m_status, SetStatus(buffer, size, reserved));
}
STDMETHODIMP CExportCaptureProxy::SetHostInfo(const WOXHostInfo* host) {
    FORWARD(m_status, SetHostInfo(host));
}
STDMETHODIMP CExportCaptureProxy::DoWithSettings(ExportSettingValues* values, uint32_t mode) {
    FORWARD(m_exportSettings, DoWithSettings(values, mode));
}
STDMETHODIMP CExportCaptureProxy::ShowSettingsDialog(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    FORWARD(m_exportSettings, ShowSettingsDialog(a, b, c, d));
}
STDMETHODIMP CExportCaptureProxy::SetSplitSize(uint64_t size, uint32_t flag) {
    FORWARD(m_splitter, SetSplitSize(size, flag));
}
STDMETHODIMP CExportCaptureProxy::ClearFiles() {
    FORWARD(m_splitter, ClearFiles());
}
STDMETHODIMP CExportCaptureProxy::GetSplitSize(uint64_t* size) {
    FORWARD(m_splitter, GetSplitSize(size));
}
STDMETHODIMP CExportCaptureProxy::SplitFile() {
    FORWARD(m_splitter, SplitFile());
}
STDMETHODIMP CExportCaptureProxy::GetFileCount(uint32_t* count) {
    FORWARD(m_splitter, GetFileCount(count));
}
STDMETHODIMP CExportCaptureProxy::GetFileInfo(int32_t index, uint64_t* value, char* buffer,
                                              uint32_t* length) {
    FORWARD(m_splitter, GetFileInfo(index, value, buffer, length));
}
STDMETHODIMP CExportCaptureProxy::SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) {
    FORWARD(m_colors, SetColorFormat(subtype, pitch, mode));
}
STDMETHODIMP CExportCaptureProxy::GetBitrate(uint32_t* current, uint32_t* defaultRate, uint32_t* minimum,
                                             uint32_t* maximum, uint32_t kind) {
    FORWARD(m_bitrate, GetBitrate(current, defaultRate, minimum, maximum, kind));
}
STDMETHODIMP CExportCaptureProxy::SetBitrate(uint32_t value, uint32_t kind) {
    FORWARD(m_bitrate, SetBitrate(value, kind));
}
STDMETHODIMP CExportCaptureProxy::GetParameter(uint32_t id, uint32_t* type, void* value, uint32_t* size,
                                               uint32_t reserved) {
    FORWARD(m_parameter, GetParameter(id, type, value, size, reserved));
}
STDMETHODIMP CExportCaptureProxy::SetParameter(uint32_t id, uint32_t type, const void* value, uint32_t size,
                                               uint32_t reserved) {
    FORWARD(m_parameter, SetParameter(id, type, value, size, reserved));
}

// ---- the proxy's own interface ----

void CExportCaptureProxy::ReleaseExporter() {
    IUnknown* held[] = {m_status, m_exportSettings, m_splitter, m_colors, m_bitrate, m_parameter, m_exporter};
    for (IUnknown* p : held)
        if (p)
            p->Release();
    m_exporter = nullptr;
    m_status = nullptr;
    m_exportSettings = nullptr;
    m_splitter = nullptr;
    m_colors = nullptr;
    m_bitrate = nullptr;
    m_parameter = nullptr;
}

// Not while a run captures (a run that failed has ended: the proxy takes new settings).
bool CExportCaptureProxy::Capturing() const {
    // The state is read once, so both comparisons see the same value even if the worker stores a
    // failure in between.
    const HRESULT state = m_state.load();
    return state == S_OK || state == kProxyWorkerStuck;
}

// Refused during a run, because the worker calls the exporter held here. Null just detaches the
// present one.
STDMETHODIMP CExportCaptureProxy::SetExporter(IWOXVideoExport* exporter, uint32_t) {
    if (Capturing())
        return E_FAIL;
    ReleaseExporter();
    if (!exporter)
        return S_OK;
    exporter->AddRef();
    m_exporter = exporter;
    // The results are not checked because these interfaces are optional. ReleaseExporter has
    // cleared the pointers, and a failed query leaves its pointer null.
    exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&m_status));
    exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&m_exportSettings));
    exporter->QueryInterface(IID_IWOXExportFileSplitter, reinterpret_cast<void**>(&m_splitter));
    exporter->QueryInterface(IID_IWOXColorFormatSupport, reinterpret_cast<void**>(&m_colors));
    exporter->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&m_bitrate));
    exporter->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&m_parameter));
    return S_OK;
}

STDMETHODIMP CExportCaptureProxy::GetMeasuredSampleRate(double* rate) {
    if (!rate)
        return E_FAIL;
    *rate = m_timer.GetMeasuredSampleRate();
    return S_OK;
}

STDMETHODIMP CExportCaptureProxy::GetMeasuredFrameRate(double* rate) {
    if (!rate)
        return E_FAIL;
    *rate = m_timer.GetMeasuredFrameRate();
    return S_OK;
}

// Video decides when there is any. An audio-only run counts skipped samples, which are turned into
// frames: 8008 samples at 1601.6 per frame are 5 frames.
STDMETHODIMP CExportCaptureProxy::GetSkippedFrameCount(int64_t* frames) {
    if (!frames)
        return E_INVALIDARG;
    if (HasVideo()) {
        *frames = m_videoSkipped.load();
        return S_OK;
    }
    if (HasAudio()) {
        if (m_samplesPerFrame <= 0)
            return E_FAIL;
        *frames = int64_t(double(m_audioSkipped.load()) / m_samplesPerFrame);
        return S_OK;
    }
    return E_FAIL;
}

STDMETHODIMP CExportCaptureProxy::GetAverageQueueLength(int64_t* length) {
    if (!length)
        return E_INVALIDARG;
    // The two rings have 15 slots each, so the sum covers 30 samples. Adding 0.5 before the cut
    // rounds to the nearest whole: a sum of 45 gives 1.5 + 0.5 = 2.
    std::lock_guard<std::mutex> v(m_videoLock);
    *length = int64_t(double(m_ringSum) / 30.0 + 0.5);
    return S_OK;
}

// The new counts take effect when the next InitWriter allocates the buffers. Negative counts
// become 0, which leaves that stream without buffers.
STDMETHODIMP CExportCaptureProxy::SetBufferCounts(int32_t video, int32_t audio) {
    if (Capturing())
        return E_FAIL;
    m_videoCount = std::max(video, 0);
    m_audioCount = std::max(audio, 0);
    return S_OK;
}

STDMETHODIMP CExportCaptureProxy::GetBufferCounts(int32_t* video, int32_t* audio) {
    if (video)
        *video = m_videoCount;
    if (audio)
        *audio = m_audioCount;
    return S_OK;
}

// The counters are read one after another without a common lock, so during a run the values may
// belong to slightly different moments.
CExportCaptureProxy::Statistics CExportCaptureProxy::GetStatistics() const {
    return {m_videoIn.load(),    m_videoOut.load(), m_videoSkipped.load(), m_doubled.load(),
            m_audioInEnd.load(), m_audioOut.load(), m_audioSkipped.load()};
}

// ---- buffers ----

HRESULT CExportCaptureProxy::AllocateBuffers(int32_t videoCount, size_t videoSize, int32_t audioCount,
                                             size_t audioSize) {
    // FreeBuffers takes both queue locks itself and std::mutex is not recursive, so it has to run
    // before they are taken here.
    FreeBuffers();
    // Where both queue locks are needed, video is taken before audio, here as in FreeBuffers and
    // FetchPair. The opposite order in one place could deadlock.
    std::lock_guard<std::mutex> v(m_videoLock);
    std::lock_guard<std::mutex> a(m_audioLock);
    try {
        for (int32_t i = 0; i < videoCount; ++i) {
            // The buffers are held by pointer because each contains a mutex, which cannot be moved
            // when the vector grows.
            auto b = std::make_unique<VideoBuffer>();
            b->data.resize(videoSize);
            m_videoBuffers.push_back(std::move(b));
        }
        for (int32_t i = 0; i < audioCount; ++i) {
            auto b = std::make_unique<AudioBuffer>();
            b->data.resize(audioSize);
            m_audioBuffers.push_back(std::move(b));
        }
        // Each queue gets a slot for every buffer of its kind. A buffer has a single link, so a
        // push finds room wherever the link happens to be.
        m_freeVideo.Reset(m_videoBuffers.size());
        m_filledVideo.Reset(m_videoBuffers.size());
        m_freeAudio.Reset(m_audioBuffers.size());
        m_filledAudio.Reset(m_audioBuffers.size());
    } catch (const std::bad_alloc&) {
        m_videoBuffers.clear();
        m_audioBuffers.clear();
        return E_FAIL;
    }
    // At the start all buffers are free. A link then travels from the free queue to a writer, to
    // the filled queue, to the worker and back to the free queue, and whoever holds it outside the
    // queues has the buffer to itself.
    for (size_t i = 0; i < m_videoBuffers.size(); ++i)
        m_freeVideo.PushBack({1, int32_t(i), -1});
    for (size_t i = 0; i < m_audioBuffers.size(); ++i)
        m_freeAudio.PushBack({1, int32_t(i), -1});
    m_gathering = Link{};
    m_gathered = 0;
    return S_OK;
}

// Links are indexes into the buffer vectors, so the queues and the frame being gathered are
// emptied together with the buffers. The worker must have ended before.
void CExportCaptureProxy::FreeBuffers() {
    std::lock_guard<std::mutex> v(m_videoLock);
    std::lock_guard<std::mutex> a(m_audioLock);
    m_filledVideo.Reset(0);
    m_freeVideo.Reset(0);
    m_filledAudio.Reset(0);
    m_freeAudio.Reset(0);
    m_videoBuffers.clear();
    m_audioBuffers.clear();
    m_gathering = Link{};
    m_gathered = 0;
}

// ---- the worker ----

int CExportCaptureProxy::StartWorker() {
    {
        // A thread that is still running is not replaced. The answer is -1, and the flags it works
        // with are left alone.
        std::lock_guard<std::mutex> g(m_signalLock);
        if (m_worker.joinable() && !m_ended)
            return -1;
    }
    // A worker that ended by itself after a failure still has to be joined, as assigning to a
    // joinable std::thread terminates the program.
    if (m_worker.joinable())
        m_worker.join();
    {
        std::lock_guard<std::mutex> g(m_signalLock);
        // The flags must be clear before the thread starts, or a stop signal left from the last
        // run would end the new worker at once.
        m_dataSignal = m_stopSignal = m_drained = false;
        m_ended = false;
    }
    m_lastFetchEmpty = false;
    m_shutdown1 = false;
    m_shutdown2 = false;
    try {
        m_worker = std::thread([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
        // Marks the worker as ended when no thread could be created, so nothing waits for it
        // later.
        std::lock_guard<std::mutex> g(m_signalLock);
        m_ended = true;
        return -1;
    }
    return 0;
}

// The flag is set under the lock so that a wake-up cannot fall between the worker's test and its
// sleep. Several signals may merge into one, which is fine because a pass goes on until it finds
// nothing more to export.
void CExportCaptureProxy::SignalData() {
    {
        std::lock_guard<std::mutex> g(m_signalLock);
        m_dataSignal = true;
    }
    m_signal.notify_all();
}

void CExportCaptureProxy::WorkerLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> g(m_signalLock);
            m_signal.wait(g, [this] { return m_dataSignal || m_stopSignal; });
            // The stop signal wins over waiting data. StopWorker therefore asks for the queues to
            // be drained first and gives this signal afterwards.
            if (m_stopSignal)
                break;
            // Cleared before the pass and not after it, so data that arrives during the pass sets
            // the flag again and brings another one.
            m_dataSignal = false;
        }
        const HRESULT hr = ExportPending();
        if (FAILED(hr)) {
            // The failure code ends the run: later writes find it in m_state and return it to the
            // capture side.
            m_state = hr;
            break;
        }
    }
    {
        // Both flags are set whichever way the loop ended, so StopWorker does not sit out its
        // timeouts after a failed pass.
        std::lock_guard<std::mutex> g(m_signalLock);
        m_drained = true;
        m_ended = true;
    }
    m_signal.notify_all();
}

// Stops in two stages. First the writes are refused and the worker is woken to export what is
// still queued, then it is told to leave its loop. Each stage waits for at most m_stopTimeoutMs,
// so the call can take twice that. Without a running worker it does nothing, so it may be called
// again.
HRESULT CExportCaptureProxy::StopWorker() {
    if (!m_worker.joinable())
        return S_OK;
    // Must be set before the signal, because ExportPending reads it once at the beginning of a
    // pass to decide whether that pass counts as the final one.
    m_shutdown1 = true;
    SignalData();
    const auto timeout = std::chrono::milliseconds(m_stopTimeoutMs);
    {
        std::unique_lock<std::mutex> g(m_signalLock);
        m_signal.wait_for(g, timeout, [this] { return m_drained || m_ended; });
    }
    // After a timeout in the first stage this ends the pass before its next pair. Frames still in
    // the queues are then not exported.
    m_shutdown2 = true;
    bool ended;
    {
        std::unique_lock<std::mutex> g(m_signalLock);
        m_stopSignal = true;
        m_signal.notify_all();
        ended = m_signal.wait_for(g, timeout, [this] { return m_ended; });
    }
    if (!ended) {
        // Never killed: the proxy stays unusable until the worker has ended by itself.
        GlobalLogPrintf(5, "%s the worker thread did not end in time: the capture run failed", kTag);
        m_state = kProxyWorkerStuck;
        return kProxyWorkerStuck;
    }
    // The worker has already reported its end, so this join waits only for the thread's last few
    // instructions.
    m_worker.join();
    return S_OK;
}

// Keeps the running sum by adding the difference between the new and the replaced sample: a slot
// of 4 that becomes 7 adds 3. The sum must change before the slot is overwritten.
void CExportCaptureProxy::SampleRing(int ring, size_t length) {
    // Every second call is sampled.
    if ((m_ringCalls[ring]++ & 1u) == 0)
        return;
    int32_t& slot = m_rings[ring][m_ringIndex[ring]];
    m_ringSum += int64_t(length) - slot;
    slot = int32_t(length);
    m_ringIndex[ring] = (m_ringIndex[ring] + 1) % 15;
}

// With both streams, compares the frame numbers at the heads of the two queues and drops the lower
// one until they agree. With video at 12 and audio at 10, 11 and 12, audio 10 and 11 are dropped
// and the 12s go out as a pair. Returns false when there is nothing to export yet.
bool CExportCaptureProxy::FetchPair(Link* video, Link* audio) {
    *video = Link{};
    *audio = Link{};
    if (HasVideo() && HasAudio()) {
        std::lock_guard<std::mutex> v(m_videoLock);
        std::lock_guard<std::mutex> a(m_audioLock);
        bool haveV = false, haveA = false, paired = false;
        size_t lengthV = 0, lengthA = 0;
        for (;;) {
            lengthV = m_filledVideo.Size();
            lengthA = m_filledAudio.Size();
            const bool v1 = haveV || lengthV > 0, a1 = haveA || lengthA > 0;
            // Synchronised runs need something from both streams to go on, unsynchronised ones
            // from either.
            if (m_noSync ? !(v1 || a1) : !(v1 && a1))
                break;
            if (!haveV && lengthV > 0) {
                *video = m_filledVideo.PopFront();
                haveV = true;
            }
            if (!haveA && lengthA > 0) {
                *audio = m_filledAudio.PopFront();
                haveA = true;
            }
            if (m_noSync || (haveV && haveA && video->frame == audio->frame)) {
                video->state = audio->state = 2;
                paired = true;
                break;
            }
            // Equal numbers were paired above, so here one side is really behind. Its partner was
            // lost earlier, and waiting for it would block both queues.
            if (audio->frame <= video->frame) {
                if (Traces(1))
                    GlobalLogPrintf(m_logLevel - 1, "%s drop audio frame (%I64d) - video missing", kTag,
                                    audio->frame);
                m_freeAudio.PushFront({1, audio->index, -1});
                haveA = false;
                *audio = Link{};
            } else {
                if (Traces(1))
                    GlobalLogPrintf(m_logLevel - 1, "%s drop video frame (%I64d) - audio missing", kTag,
                                    video->frame);
                m_freeVideo.PushFront({1, video->index, -1});
                haveV = false;
                *video = Link{};
            }
        }
        if (!paired) {
            // What was taken but not paired goes back to the head of its queue's order.
            if (haveV)
                m_filledVideo.PushFront(*video), *video = Link{};
            if (haveA)
                m_filledAudio.PushFront(*audio), *audio = Link{};
        }
        SampleRing(0, lengthV);
        SampleRing(1, lengthA);
        return paired;
    }
    if (HasVideo()) {
        std::lock_guard<std::mutex> v(m_videoLock);
        SampleRing(0, m_filledVideo.Size());
        if (m_filledVideo.Empty())
            return false;
        *video = m_filledVideo.PopFront();
        video->state = 2;
        return true;
    }
    if (HasAudio()) {
        std::lock_guard<std::mutex> a(m_audioLock);
        SampleRing(1, m_filledAudio.Size());
        if (m_filledAudio.Empty())
            return false;
        *audio = m_filledAudio.PopFront();
        if (audio->index < 0)
            PROXY_THROW(E_FAIL);
        audio->state = 2;
        return true;
    }
    return false;
}

// Fetches and writes until a fetch finds nothing: video first, then the audio of the same pair. A
// write that fails abandons the pass with its link still outside the queues. That does no harm, as
// the run is over and the next InitWriter builds new buffers and queues.
HRESULT CExportCaptureProxy::ExportPending() {
    HRESULT result = S_OK;
    m_lastFetchEmpty = false;
    // Only a pass begun after the stop was asked for drains the run: an earlier one may have
    // found its queues empty before the last frames came.
    const bool stopping = m_shutdown1.load();
    try {
        for (;;) {
            // m_shutdown2 is looked at before each fetch, so a late stop takes effect between
            // pairs and not in the middle of one.
            if (m_lastFetchEmpty || m_shutdown2) {
                if (stopping || m_shutdown2) {
                    std::lock_guard<std::mutex> g(m_signalLock);
                    m_drained = true;
                    m_signal.notify_all();
                }
                return S_OK;
            }
            Link v, a;
            m_lastFetchEmpty = !FetchPair(&v, &a);
            if (m_lastFetchEmpty)
                continue;
            if (v.state == 2) {
                if (v.index < 0 || size_t(v.index) >= m_videoBuffers.size())
                    PROXY_THROW(E_FAIL);
                VideoBuffer& b = *m_videoBuffers[size_t(v.index)];
                uint32_t out = 0;
                HRESULT hr;
                {
                    // Only this buffer is locked during the conversion and the exporter's work,
                    // not the queue. The capture side can go on queueing frames while a slow
                    // exporter writes.
                    std::lock_guard<std::mutex> g(b.lock);
                    BITMAPINFOHEADER* picture = nullptr;
                    hr = PictureForExporter(reinterpret_cast<BITMAPINFOHEADER*>(b.data.data()), &picture);
                    if (SUCCEEDED(hr))
                        hr = m_exporter->WriteVideoFrame(b.stream, uint64_t(b.frame), picture, &out, b.tag);
                }
                if (FAILED(hr))
                    PROXY_THROW(hr);
                ++m_videoOut;
                const int64_t last = m_lastVideoOut.load();
                // A last number of -1 means nothing was written yet, so the first frame is not a
                // skip whatever its number. From 10 to 14 the frames 11, 12 and 13 are missing: 14
                // - 10 - 1 = 3. A number that goes back is logged but not counted.
                if (last >= 0 && b.frame != last + 1) {
                    if (Traces(1))
                        GlobalLogPrintf(m_logLevel - 1, "%s vo skipped (last=%I64dvf, curr=%I64dvf)", kTag,
                                        last, b.frame);
                    if (b.frame > last + 1)
                        m_videoSkipped += b.frame - last - 1;
                }
                m_lastVideoOut = b.frame;
                m_handedOut += out;
                // The buffer is given back last. Until then no writer can take it, which is why
                // b.frame could still be read above after its lock was released.
                std::lock_guard<std::mutex> g(m_videoLock);
                m_freeVideo.PushFront({1, v.index, -1});
            }
            if (a.state == 2) {
                if (a.index < 0 || size_t(a.index) >= m_audioBuffers.size())
                    PROXY_THROW(E_FAIL);
                AudioBuffer& b = *m_audioBuffers[size_t(a.index)];
                uint32_t out = 0;
                HRESULT hr;
                int64_t position, end;
                {
                    std::lock_guard<std::mutex> g(b.lock);
                    // Copied under the buffer's lock for the comparison below, which runs after
                    // the lock is gone.
                    position = b.position;
                    end = b.position + b.count;
                    hr = m_exporter->WriteAudioBuffer(b.stream, uint64_t(b.position),
                                                      reinterpret_cast<const short*>(b.data.data()),
                                                      uint32_t(b.count), &out, b.tag);
                    if (SUCCEEDED(hr))
                        m_audioOut += b.count;
                }
                if (FAILED(hr)) {
                    GlobalLogPrintf(m_logLevel, "%s ecp_pExporter->WriteAudioBuffer failed!", kTag);
                    PROXY_THROW(hr);
                }
                const int64_t last = m_lastAudioOutEnd.load();
                // The last end is one past the final sample, so continuous audio starts exactly
                // there. From an end of 3203 to a position of 4804, 1601 samples are missing.
                if (last >= 0 && position != last) {
                    if (Traces(1))
                        GlobalLogPrintf(m_logLevel - 1, "%s ao skipped (last=%I64das, curr=%I64das)", kTag,
                                        last, position);
                    if (position > last)
                        m_audioSkipped += position - last;
                }
                m_lastAudioOutEnd = end;
                m_handedOut += out;
                std::lock_guard<std::mutex> g(m_audioLock);
                m_freeAudio.PushFront({1, a.index, -1});
            }
        }
    } catch (const ProxyFailure& f) {
        GlobalLogPrintf(m_logLevel, "%s CExportCaptureProxy::Export failed! (0x%.8x, line %d)", kTag,
                        uint32_t(f.code), f.line);
        result = FAILED(f.code) ? f.code : E_FAIL;
    }
    return result;
}

// ---- a capture run ----

STDMETHODIMP CExportCaptureProxy::InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t frames,
                                             const WAVEFORMATEX* audio, uint32_t flags) {
    // A stuck worker may still be using the old buffers. Once it has ended by itself a new run is
    // allowed, and StartWorker joins it.
    if (m_state.load() == kProxyWorkerStuck) {
        std::lock_guard<std::mutex> g(m_signalLock);
        if (!m_ended)
            return kProxyWorkerStuck;
    }
    // Frames can be paired only when both streams exist. With one missing, the worker takes
    // whatever is queued.
    m_noSync = !frame || !audio;
    m_startOffsetMode = false;
    std::memset(m_rings, 0, sizeof m_rings);
    m_ringIndex[0] = m_ringIndex[1] = 0;
    m_ringSum = 0;
    m_settings = ExporterStreamInfo{};
    m_handedOut = 0;
    m_logLevel = ProxyLogCategory().GetLevel();
    m_logThreshold = GlobalLogIsEnabledFor(m_logLevel) ? m_logLevel - GlobalLogGetLevel() : -1;
    HRESULT result = S_OK;
    try {
        if (!m_exporter)
            PROXY_THROW(E_FAIL);
        m_startOffsetMode = (flags & 0x400u) != 0;
        // A YUV run: the exporter is told of the RGB24 pictures the worker will give it.
        BITMAPINFOHEADER* announced = frame;
        // A converter from the previous run is dropped even when the new pictures need none, so
        // PictureForExporter passes them through unchanged.
        m_toRgb.reset();
        if (dshow::CPictureToRgb24::Converts(frame)) {
            std::unique_ptr<dshow::CPictureToRgb24> converter(new (std::nothrow) dshow::CPictureToRgb24());
            if (!converter)
                PROXY_THROW(E_OUTOFMEMORY);
            if (!converter->Open(*frame))
                PROXY_THROW(E_INVALIDARG);
            m_toRgb = std::move(converter);
            announced = m_toRgb->Header();
        }
        HRESULT hr = m_exporter->InitWriter(path, announced, frames, audio, flags);
        if (FAILED(hr))
            PROXY_THROW(hr);
        m_settings.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        m_settings.vsi_ValidMask = VSI_MASK_ALL;
        // Asked after the exporter's InitWriter, because the buffers are sized from the format it
        // settled on and not from the arguments given here.
        hr = m_exporter->GetExportInfo(&m_settings, nullptr);
        if (FAILED(hr))
            PROXY_THROW(hr);
        const double rate = m_settings.vsi_FrameRate;
        const int32_t sampleRate = m_noSync && !audio ? 0 : int32_t(m_settings.vsi_nSamplesPerSec);
        // Written as a negation so that a rate that is not a number is refused as well. The rate
        // is a divisor below.
        if (!(rate > 0))
            PROXY_THROW(E_FAIL);
        const int32_t width = m_settings.vsi_Source.right, height = m_settings.vsi_Source.bottom;
        size_t videoSize = 0, audioSize = 0;
        if (width >= 1) {
            if (m_settings.vsi_Source.left != 0 || m_settings.vsi_Source.top != 0 || height < 1)
                PROXY_THROW(E_FAIL);
            // Rows of RGB24 rounded up to 4 bytes, plus room for the header. A picture of 5 by 10
            // gets 16 * 10 + 42 = 202 bytes, enough for the 200 that PictureBytes counts. Larger
            // pictures are refused in QueueVideoFrame.
            videoSize = size_t((int64_t(width) * 3 + 3) & ~int64_t(3)) * size_t(height) + 42;
        }
        m_samplesPerFrame = 0;
        m_bytesPerSampleFrame = 0;
        if (sampleRate > 0) {
            const int32_t channels = m_settings.vsi_nChannels, bits = m_settings.vsi_wBitsPerSample;
            if (channels == 0 || bits == 0)
                PROXY_THROW(E_FAIL);
            // Usually not a whole number: 48000 Hz at 30000/1001 frames per second gives 1601.6.
            // The frame arithmetic keeps the fraction so that audio and video numbers stay
            // together over a long run.
            m_samplesPerFrame = double(sampleRate) / rate;
            m_bytesPerSampleFrame = size_t(channels) * size_t(bits) / 8;
            // One sample more than the average, since a frame can hold the next whole number. With
            // 4 bytes per sample frame, 1602.6... is never needed: (1601.6 + 1) * 4 gives 6410
            // bytes, and the longest frame takes 1602 * 4 = 6408.
            audioSize = size_t((m_samplesPerFrame + 1) * double(m_bytesPerSampleFrame));
        }
        m_videoSize = videoSize;
        m_audioSize = audioSize;
        if (FAILED(AllocateBuffers(videoSize ? m_videoCount : 0, videoSize, audioSize ? m_audioCount : 0,
                                   audioSize)))
            PROXY_THROW(E_FAIL);
        for (auto* s : {&m_videoIn, &m_videoOut, &m_videoSkipped, &m_doubled, &m_audioInEnd, &m_audioOut,
                        &m_audioSkipped})
            *s = 0;
        // With -1 as the last number, a first frame 0 or a first sample 0 counts as following on,
        // and no gap is logged.
        m_lastVideoIn = m_lastVideoOut = m_lastAudioSample = m_lastAudioOutEnd = -1;
        m_timer.SetLogLevel(m_logLevel - 1);
        m_timer.StartTimer(rate, sampleRate, 20, m_startOffsetMode ? 3 : 1);
        // Set before the worker starts. If it were set afterwards, it could overwrite a failure
        // the worker had already stored.
        m_state = S_OK;
        if (StartWorker() != 0) {
            m_state = E_PENDING;
            PROXY_THROW(E_FAIL);
        }
        if (Traces(0))
            GlobalLogPrintf(m_logLevel, "%s start capturing", kTag);
    } catch (const ProxyFailure& f) {
        GlobalLogPrintf(m_logLevel, "ExportCaptureProxy(%d): CInfoException created/thrown: 0x%.8x\n", f.line,
                        uint32_t(f.code));
        result = FAILED(f.code) ? f.code : E_FAIL;
        // Finish undoes whatever part of the start was reached. It leaves m_state at E_PENDING on
        // its normal way out, so the failure code is stored after it.
        Finish();
        m_state = result;
    }
    return result;
}

STDMETHODIMP CExportCaptureProxy::Finish() {
    // The worker is stopped before the exporter's Finish, so that the frames still queued get into
    // the file.
    const HRESULT stopped = StopWorker();
    if (Traces(0))
        GlobalLogPrintf(m_logLevel, "%s end capturing", kTag);
    HRESULT result = m_exporter ? m_exporter->Finish() : S_OK;
    if (Traces(0)) {
        if (HasVideo())
            GlobalLogPrintf(
                m_logLevel,
                "%s video statistics: in=%I64dvf, out=%I64dvf, drop=%I64d, average framerate=%.4ff/s", kTag,
                m_videoIn.load(), m_videoOut.load(), m_videoIn.load() - m_videoOut.load(),
                m_timer.GetMeasuredFrameRate());
        if (HasAudio())
            GlobalLogPrintf(m_logLevel,
                            "%s audio statistics: in=%I64das; out=%I64das; average samplerate=%.4fHz", kTag,
                            m_audioInEnd.load(), m_audioOut.load(), m_timer.GetMeasuredSampleRate());
        if (m_timer.GetStretchFactor() != 1.0)
            GlobalLogPrintf(m_logLevel, "%s statistics: stretch factor=%.6f)", kTag,
                            m_timer.GetStretchFactor());
    }
    // A worker still inside the exporter keeps its buffers until it has ended.
    if (FAILED(stopped))
        return stopped; // unusable: the state says so until the worker has ended
    // Asking for no buffers frees the present ones and leaves all four queues empty.
    AllocateBuffers(0, 0, 0, 0);
    m_state = E_PENDING;
    return result;
}

// Reading and clearing are one atomic step, so an amount the worker adds at the same moment is
// kept for the next call. Writes run behind the capture, so the figure covers what the worker
// wrote since the last call, not the frame just passed in.
uint32_t CExportCaptureProxy::TakeHandedOut() {
    return uint32_t(m_handedOut.exchange(0));
}

// Takes a free buffer, copies the picture into it and puts it in the filled queue. Returns 0 when
// queued and 1 when the frame was dropped for want of a free buffer, and throws on a bad argument
// or a picture that does not fit.
int CExportCaptureProxy::QueueVideoFrame(uint32_t stream, int64_t frame, const BITMAPINFOHEADER* picture,
                                         uint32_t tag) {
    if (!picture)
        PROXY_THROW(E_INVALIDARG);
    // The highest number seen plus one rather than a count of calls: frame 9 makes it 10 even if
    // frames before it never came.
    m_videoIn = std::max(m_videoIn.load(), frame + 1);
    const int64_t last = m_lastVideoIn.load();
    if (frame != last + 1 && frame != 0 && Traces(1))
        GlobalLogPrintf(m_logLevel - 1, "%s video gaps (last=%I64d, curr=%I64d)", kTag, last, frame);
    m_lastVideoIn = frame;
    Link link;
    {
        std::lock_guard<std::mutex> v(m_videoLock);
        if (m_freeVideo.Empty()) {
            if (Traces(1))
                GlobalLogPrintf(m_logLevel - 1, "%s drop video frame (%I64d) - no free link", kTag, frame);
            return 1;
        }
        link = m_freeVideo.PopFront();
    }
    // The size is checked before anything is copied. On failure the link goes back first, since a
    // link lost here would leave its buffer unused for the rest of the run.
    const size_t bytes = PictureBytes(picture);
    if (link.index < 0 || size_t(link.index) >= m_videoBuffers.size() ||
        bytes > m_videoBuffers[size_t(link.index)]->data.size()) {
        std::lock_guard<std::mutex> v(m_videoLock);
        m_freeVideo.PushFront({1, link.index, -1});
        PROXY_THROW(E_FAIL);
    }
    VideoBuffer& b = *m_videoBuffers[size_t(link.index)];
    {
        std::lock_guard<std::mutex> g(b.lock);
        b.stream = stream;
        b.frame = frame;
        b.tag = tag;
        std::memcpy(b.data.data(), picture, bytes);
        b.used = bytes;
    }
    // Pushed only after the copy is complete, because the worker may take the link as soon as this
    // lock is released.
    std::lock_guard<std::mutex> v(m_videoLock);
    m_filledVideo.PushBack({1, link.index, frame});
    return 0;
}

// Numbers the frame, corrects drift against the audio and queues it. A negative correction drops
// the frame, and a positive one queues it again under further numbers. Returns 1 after the run was
// told to stop or when the frame was dropped for synchronisation. A failure of the worker comes
// back here as its code.
STDMETHODIMP CExportCaptureProxy::WriteVideoFrame(uint32_t stream, uint64_t frameNumber,
                                                  BITMAPINFOHEADER* picture, uint32_t* written,
                                                  uint32_t tag) {
    if (written)
        *written = 0;
    if (!HasVideo())
        return 0;
    if (m_shutdown1 || m_shutdown2)
        return 1;
    HRESULT result = 0;
    const int64_t frame = int64_t(frameNumber);
    try {
        if (FAILED(m_state.load()))
            PROXY_THROW(m_state.load());
        m_timer.NoteVideoFrame(frame);
        int32_t correction = m_timer.GetCorrection(m_lastAudioSample.load());
        // Frames 0 to 10 do not wake the worker themselves, so some pictures collect first. An
        // audio write or the eleventh frame onwards wakes it.
        const bool early = frame <= 10;
        if (m_noSync || correction >= 0) {
            int64_t out = frame + m_timer.GetVideoOffsetFrames() +
                          (m_startOffsetMode ? m_timer.GetStartOffsetFrames() : 0);
            // A number below zero has no place in the file, so the frame is left out. The worker
            // is still woken for what is already queued.
            if (out < 0) {
                if (Traces(1))
                    GlobalLogPrintf(m_logLevel - 1,
                                    "%s vi (Frame number: Income=%I64dvf) -> dropped because negative sync "
                                    "correction (%I64d)",
                                    kTag, frame, out);
                SignalData();
            } else {
                result = QueueVideoFrame(stream, out, picture, tag);
                if (!early)
                    SignalData();
                while (!m_noSync && correction > 0) {
                    // Raised before the copy is queued, so the copy takes the next number and
                    // later frames move up too. If frame 100 is queued as 100 and doubled once,
                    // the copy is 101, and the incoming frame 101 becomes 102.
                    m_timer.AddVideoOffset(1);
                    out = frame + m_timer.GetVideoOffsetFrames() +
                          (m_startOffsetMode ? m_timer.GetStartOffsetFrames() : 0);
                    if (Traces(1))
                        GlobalLogPrintf(
                            m_logLevel - 1,
                            "%s vi (Frame number: Income=%I64dvf, InsertAs=%I64dvf) -> doubled because sync",
                            kTag, frame, out);
                    QueueVideoFrame(stream, out, picture, tag);
                    ++m_doubled;
                    if (!early)
                        SignalData();
                    // Asked again after each copy, because the offset has changed. The loop ends
                    // when no further frame is wanted.
                    correction = m_timer.GetCorrection(m_lastAudioSample.load());
                }
                result = 0;
            }
        } else {
            // The next incoming frame takes over this one's number, so dropping leaves no gap:
            // when frame 100 is dropped, frame 101 is queued as 100.
            m_timer.AddVideoOffset(-1);
            if (Traces(1))
                GlobalLogPrintf(m_logLevel - 1,
                                "%s vi (Frame number: Income=%I64dvf) -> dropped because sync", kTag, frame);
            result = 1;
        }
        if (written)
            *written = TakeHandedOut();
    } catch (const ProxyFailure& f) {
        GlobalLogPrintf(m_logLevel, "%s CExportCaptureProxy::WriteVideoFrame failed! (0x%.8x, line %d)", kTag,
                        uint32_t(f.code), f.line);
        result = FAILED(f.code) ? f.code : E_FAIL;
    }
    return result;
}

// Returns an unused or abandoned buffer. It takes the audio lock itself, so callers must not be
// holding it.
void CExportCaptureProxy::ReturnAudioLink(Link link) {
    std::lock_guard<std::mutex> a(m_audioLock);
    m_freeAudio.PushFront({1, link.index, -1});
}

// Queues one complete video frame's worth of samples, the position being the start of that frame.
// The frame number worked out here is what FetchPair later compares with the video. Returns 1 when
// no buffer is free, and the samples are then lost.
int CExportCaptureProxy::PushAudioFrame(uint32_t stream, int64_t position, const uint8_t* data, int32_t count,
                                        uint32_t tag) {
    const int64_t frame = FrameOfSample(position, m_samplesPerFrame);
    if (frame < 0)
        PROXY_THROW(E_FAIL);
    Link link;
    {
        std::lock_guard<std::mutex> a(m_audioLock);
        if (m_freeAudio.Empty()) {
            if (Traces(1))
                GlobalLogPrintf(m_logLevel - 1, "%s drop audio frame (push; %.1f) - no free link", kTag,
                                double(position) / m_samplesPerFrame);
            return 1;
        }
        link = m_freeAudio.PopFront();
    }
    const size_t bytes = size_t(count) * m_bytesPerSampleFrame;
    if (link.index < 0 || size_t(link.index) >= m_audioBuffers.size() ||
        bytes > m_audioBuffers[size_t(link.index)]->data.size()) {
        ReturnAudioLink(link);
        PROXY_THROW(E_FAIL);
    }
    AudioBuffer& b = *m_audioBuffers[size_t(link.index)];
    {
        std::lock_guard<std::mutex> g(b.lock);
        b.position = position;
        b.count = count;
        b.stream = stream;
        b.tag = tag;
        std::memcpy(b.data.data(), data, bytes);
    }
    std::lock_guard<std::mutex> a(m_audioLock);
    m_filledAudio.PushBack({1, link.index, frame});
    return 0;
}

// Holds the rest of a write that does not fill a whole frame. The link stays in m_gathering,
// outside both queues, until later writes complete it. If no buffer is free the rest is lost, and
// the next write skips forward to the start of a frame.
int CExportCaptureProxy::StartGathering(uint32_t stream, int64_t position, const uint8_t* data, int32_t count,
                                        uint32_t tag) {
    const int64_t frame = FrameOfSample(position, m_samplesPerFrame);
    if (frame < 0)
        PROXY_THROW(E_FAIL);
    Link link;
    {
        std::lock_guard<std::mutex> a(m_audioLock);
        if (m_freeAudio.Empty()) {
            if (Traces(1))
                GlobalLogPrintf(m_logLevel - 1, "%s drop audio frame (gather; %.1f) - no free link", kTag,
                                double(position) / m_samplesPerFrame);
            return 1;
        }
        link = m_freeAudio.PopFront();
    }
    if (link.index < 0 || size_t(link.index) >= m_audioBuffers.size()) {
        ReturnAudioLink(link);
        PROXY_THROW(E_FAIL);
    }
    AudioBuffer& b = *m_audioBuffers[size_t(link.index)];
    {
        std::lock_guard<std::mutex> g(b.lock);
        b.position = position;
        b.count = count;
        b.stream = stream;
        b.tag = tag;
        std::memcpy(b.data.data(), data, std::min(b.data.size(), size_t(count) * m_bytesPerSampleFrame));
    }
    m_gathered = count;
    m_gathering = {2, link.index, frame};
    return 0;
}

// Adds samples to the frame being gathered. The caller limits the amount to what the frame still
// needs, so nothing of the next frame gets in. Once complete, the buffer is queued under the frame
// number fixed when gathering began.
void CExportCaptureProxy::AppendToGathered(int64_t samplesOfFrame, int32_t toAdd, const uint8_t* data) {
    if (m_gathering.index < 0 || size_t(m_gathering.index) >= m_audioBuffers.size())
        PROXY_THROW(E_FAIL);
    AudioBuffer& b = *m_audioBuffers[size_t(m_gathering.index)];
    bool complete;
    {
        std::lock_guard<std::mutex> g(b.lock);
        // Checked before the copy, so nothing is written past the buffer's end and the count is
        // left unchanged.
        if (size_t(m_gathered + toAdd) * m_bytesPerSampleFrame > b.data.size())
            PROXY_THROW(E_FAIL);
        std::memcpy(b.data.data() + size_t(m_gathered) * m_bytesPerSampleFrame, data,
                    size_t(toAdd) * m_bytesPerSampleFrame);
        b.count += toAdd;
        complete = b.count >= samplesOfFrame;
    }
    m_gathered += toAdd;
    if (complete) {
        std::lock_guard<std::mutex> a(m_audioLock);
        m_filledAudio.PushBack({1, m_gathering.index, m_gathering.frame});
        m_gathering = Link{};
        m_gathered = 0;
    }
}

// Cuts the incoming samples at video frame boundaries. At s = 1601.6 a write of 4000 samples from
// 0 queues 1601 and 1602 and gathers 797 of frame 2. The next 4000 add the missing 804, queue 1602
// for frame 3 and gather 1594 of frame 4.
STDMETHODIMP CExportCaptureProxy::WriteAudioBuffer(uint32_t stream, uint64_t position64, const short* samples,
                                                   uint32_t count32, uint32_t* written, uint32_t tag) {
    if (written)
        *written = 0;
    if (!HasAudio())
        return 0;
    if (m_shutdown1 || m_shutdown2)
        return 1;
    HRESULT result = 0;
    try {
        if (FAILED(m_state.load()))
            PROXY_THROW(m_state.load());
        if (!samples || int64_t(count32) > INT32_MAX || int64_t(position64) < 0)
            PROXY_THROW(E_INVALIDARG);
        int64_t position = int64_t(position64);
        int32_t count = int32_t(count32);
        const auto* data = reinterpret_cast<const uint8_t*>(samples);
        const double s = m_samplesPerFrame;
        m_timer.NoteAudioBuffer(position, count);
        m_audioInEnd = std::max(m_audioInEnd.load(), position + count);
        const int64_t lastSample = m_lastAudioSample.load();
        // m_lastAudioSample is the last sample itself, not the end, so continuous audio begins one
        // after it.
        if (position == lastSample + 1 || position == 0) {
            if (m_gathering.state == 2) {
                const int64_t need = SamplesInFrame(m_gathering.frame, s) - m_gathered;
                const int32_t fill = int32_t(std::min<int64_t>(need, count));
                if (fill <= 0)
                    PROXY_THROW(E_FAIL);
                AppendToGathered(SamplesInFrame(m_gathering.frame, s), fill, data);
                position += fill;
                data += size_t(fill) * m_bytesPerSampleFrame;
                count -= fill;
            }
        } else {
            if (Traces(1))
                GlobalLogPrintf(m_logLevel - 1, "%s audio gaps (last=%I64d, curr=%I64d)", kTag, lastSample,
                                position);
            // After a gap the missing part of the gathered frame will not come, so the frame is
            // given up and its buffer freed.
            if (m_gathering.state == 2) {
                ReturnAudioLink(m_gathering);
                m_gathering = Link{};
            }
            m_gathered = 0;
        }
        // Taken from the arguments because position and count may have moved by now. Skipped
        // samples count as received, so the next write is not taken for a gap.
        m_lastAudioSample = int64_t(position64) + int64_t(count32) - 1;
        if (count > 0) {
            // Alignment: a position inside a frame skips to the next frame's start.
            const int64_t frame = FrameOfSample(position, s);
            const int64_t start = FrameStart(frame, s);
            // Happens after a gap or after a tail was lost. At s = 1601.6, position 2000 lies in
            // frame 1, which runs from 1601 to 3202, so 1203 samples are skipped to reach 3203. A
            // shorter buffer is skipped whole and leaves count at 0.
            if (start != position) {
                const int64_t next = FrameStart(frame + 1, s);
                const int64_t skip = std::min<int64_t>(next - position, count);
                if (Traces(1))
                    GlobalLogPrintf(m_logLevel - 1, "%s audio position corrected (old=%I64d; new=%I64d)",
                                    kTag, position, next);
                position += skip;
                data += size_t(skip) * m_bytesPerSampleFrame;
                count -= int32_t(skip);
            }
        }
        HRESULT firstFailure = S_OK;
        int last = 0;
        while (count > 0) {
            const int64_t frame = FrameOfSample(position, s);
            // Asked anew for each frame, because neighbouring frames can differ by one sample.
            const int64_t whole = SamplesInFrame(frame, s);
            if (count < whole)
                break;
            last = PushAudioFrame(stream, position, data, int32_t(whole), tag);
            position += whole;
            data += size_t(whole) * m_bytesPerSampleFrame;
            count -= int32_t(whole);
        }
        if (count > 0)
            last = StartGathering(stream, position, data, count, tag);
        // One signal after all pieces are queued is enough, since the worker empties the queues in
        // a single pass.
        SignalData();
        result = FAILED(firstFailure) ? firstFailure : last;
        if (written)
            *written = TakeHandedOut();
    } catch (const ProxyFailure& f) {
        GlobalLogPrintf(m_logLevel, "%s CExportCaptureProxy::WriteAudioBuffer failed! (0x%.8x, line %d)",
                        kTag, uint32_t(f.code), f.line);
        result = FAILED(f.code) ? f.code : E_FAIL;
    }
    return result;
}

// ---- the main frame's recorder step ----

void RestartRecorderTimers(uintptr_t, uintptr_t) {
    // The TV recorder resumes its status timers here once it exists; until then there is none.
    if (!GetActiveRecorder())
        return;
}
