// The engine record's set-up and release, the processing memory and its hand-over between the
// GUI thread and the processing thread.
#include "DspNew/SpectralEngine.h"

#include "DspNew/FftLayer.h"
#include "core/Logger.h"

#include <algorithm>
#include <thread>

namespace spectral {

int32_t EngineLatency(const Geometry& g, int32_t block);

namespace {

// Shared by the whole process rather than held per engine, and 1 until another value is stored.
// The release store and the acquire load pair up, so a thread that reads a new value also sees
// what was written before it was set.
std::atomic<int32_t> g_continue{1};

bool ValidFft(int32_t n) {
    return n >= kMinFft && n <= kMaxFft && (n & (n - 1)) == 0;
}

// Counts allocations so that a test can fail the n-th one.
struct Allocator {
    int32_t failAt;
    int32_t count = 0;
    bool failed = false;
    // A failure sticks: once one request fails, injected or real, the later ones return null
    // without allocating, so the caller can test failed once at the end. The count moves only
    // while failAt is positive.
    float* Take(size_t floats) {
        if (failed)
            return nullptr;
        if (failAt > 0 && ++count == failAt) {
            failed = true;
            return nullptr;
        }
        float* p = AllocFrameBuffer(floats);
        failed = p == nullptr;
        return p;
    }
};

} // namespace

int32_t GetContinueFlag() {
    return g_continue.load(std::memory_order_acquire);
}

void SetContinueFlag(int32_t value) {
    g_continue.store(value, std::memory_order_release);
}

// The list has to name each buffer BuildFrameMemory takes; one added there and not here would
// leak. Null entries do no harm, since FreeFrameBuffer ends in free, so this also clears up a
// block left half built.
FrameMemory::~FrameMemory() {
    for (SlotMemory& s : slot) {
        for (float* p : {s.input,
                         s.output,
                         s.frame,
                         s.carrier,
                         s.scratch,
                         s.handOver,
                         s.saved,
                         s.a,
                         s.b,
                         s.g,
                         s.r,
                         s.s,
                         s.p,
                         s.peaks,
                         s.envelope,
                         s.envelopeState,
                         s.tilt,
                         s.savedCarrier,
                         s.savedModulator,
                         s.resample})
            FreeFrameBuffer(p);
    }
    FreeFrameBuffer(analysisWindow);
    FreeFrameBuffer(synthesisWindow);
    FreeFrameBuffer(inverseGain);
}

FrameMemory* BuildFrameMemory(const Geometry& wanted, int32_t slots, int32_t latency, int32_t block, int32_t failAt,
                              int32_t kind) {
    if (slots < 1 || slots > 2 || !ValidFft(wanted.n))
        return nullptr;
    auto* m = new (std::nothrow) FrameMemory;
    if (!m)
        return nullptr;
    const int32_t n = wanted.n;
    // Rings for the longest window of this N (mode 7, 4N), so that any precision mode is served.
    m->made = wanted;
    m->made.blocks = 16;
    m->slots = slots;
    m->ringCapacity = 16 * n;
    int32_t longest = latency;
    // Modes that MakeGeometry refuses for this size leave longest as it is, which is why it starts
    // from the caller's own latency. With n = 1024 the hand-over buffer gets that maximum plus
    // 20480 floats.
    for (int32_t mode = 2; mode <= 11; ++mode) {
        Geometry g;
        if (MakeGeometry(mode, n, KIND_DENOISER, &g))
            longest = std::max(longest, EngineLatency(g, block));
    }
    m->handOverLength = longest + 20 * n;
    m->blockLength = block;
    Allocator take{failAt};
    // For n = 1024 these are 514 and 1036 floats. The spectrum of n real samples is n / 2 + 1
    // complex values, or n + 2 floats, so a buffer transformed in place must be longer than its n
    // samples.
    const size_t bins = static_cast<size_t>(n / 2 + 2), spectrum = static_cast<size_t>(n + 12);
    for (int32_t c = 0; c < slots; ++c) {
        SlotMemory& s = m->slot[c];
        s.input = take.Take(static_cast<size_t>(m->ringCapacity));
        s.output = take.Take(static_cast<size_t>(m->ringCapacity));
        s.frame = take.Take(spectrum);
        s.carrier = take.Take(spectrum);
        s.scratch = take.Take(spectrum);
        s.handOver = take.Take(static_cast<size_t>(m->handOverLength));
        s.saved = take.Take(spectrum);
        s.a = take.Take(bins);
        s.b = take.Take(bins);
        s.g = take.Take(bins);
        s.r = take.Take(bins);
        s.s = take.Take(bins);
        s.p = take.Take(bins);
        s.peaks = take.Take(bins);
        s.envelope = take.Take(spectrum);
        s.envelopeState = take.Take(bins);
        s.tilt = take.Take(bins);
        s.savedCarrier = take.Take(spectrum);
        s.savedModulator = take.Take(spectrum);
        s.resample = take.Take(spectrum);
    }
    m->analysisWindow = take.Take(static_cast<size_t>(4 * n + 2));
    m->synthesisWindow = take.Take(static_cast<size_t>(4 * n + 2));
    m->inverseGain = take.Take(static_cast<size_t>(4 * n + 2));
    // One test covers the 20 buffers of each slot and the three windows. It has to come before
    // MakeWindows, which would otherwise be handed null pointers.
    if (take.failed) {
        delete m;
        return nullptr;
    }
    // The windows of the geometry asked for, here rather than in the first block.
    MakeWindows(wanted, kind, m->analysisWindow, m->synthesisWindow, m->inverseGain);
    m->windowsFor = wanted;
    m->windowsKind = kind;
    return m;
}

SpectralEngine::~SpectralEngine() {
    Release();
}

// Releases first, so a refused length still leaves the engine stopped and without curves, though
// settings.fftSize keeps its former value. The stream's own memory is not made here but in Start.
bool SpectralEngine::SetUp(int32_t k, int32_t channels, int32_t single, int32_t fftLength) {
    Release();
    kind = k;
    channelCount = std::clamp(channels, 1, 2);
    singleChannelBuffers = single;
    if (!ValidFft(fftLength)) {
        TraceLog("SpectralEngine::SetUp - FFT length %ld refused\n", fftLength);
        return false;
    }
    settings.fftSize.store(fftLength);
    curveLength = fftLength + 2;
    static constexpr float fills[CURVE_COUNT] = {1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
    int32_t step = 0;
    for (int32_t i = 0; i < CURVE_COUNT; ++i) {
        ++step;
        // Steps count from 1, so failAllocationAt = 3 fails the third curve without calling its
        // Prepare. Start passes the same number to BuildFrameMemory, which counts its own requests
        // afresh.
        const bool failHere = failAllocationAt > 0 && step == failAllocationAt;
        if (failHere || !curves[i].Prepare(static_cast<size_t>(curveLength), fills[i])) {
            TraceLog("SpectralEngine::SetUp - no memory for the curves\n");
            for (CCurveExchange& c : curves)
                c.Prepare(0, 0);
            curveLength = 0;
            return false;
        }
    }
    if (!PrepareFrameTransforms(fftLength)) {
        TraceLog("SpectralEngine::SetUp - the transforms of size %ld cannot be made\n", fftLength);
        return false;
    }
    restartPending.store(1);
    return true;
}

void SpectralEngine::Release() {
    // Has to come first: it waits for a running call to end before the curves are emptied.
    Stop();
    for (CCurveExchange& c : curves)
        c.Prepare(0, 0);
    curveLength = 0;
}

bool SpectralEngine::Start(int32_t channels, int32_t block) {
    CollectRetired();
    if (curveLength <= 0)
        return false;
    Geometry g;
    const int32_t n = settings.fftSize.load();
    if (!MakeGeometry(settings.precisionMode.load(), n, settings.processingKind.load(), &g)) {
        TraceLog("SpectralEngine::Start - precision mode %ld refused\n", settings.precisionMode.load());
        return false;
    }
    const int32_t blockLength = block > 0 ? block : 2048;
    FrameMemory* m = BuildFrameMemory(g, std::clamp(channels, 1, 2), EngineLatency(g, blockLength),
                                      blockLength, failAllocationAt, settings.processingKind.load());
    if (!m) {
        TraceLog("SpectralEngine::Start - no memory for the stream\n");
        return false;
    }
    // Read before the exchange below, because the block may belong to the processing thread as
    // soon as it is in pending.
    channelCount = m->slots;
    latency.store(EngineLatency(g, blockLength));
    delete pending.exchange(m, std::memory_order_acq_rel); // one never taken by the processing
    return true;
}

void SpectralEngine::Stop() {
    delete pending.exchange(nullptr, std::memory_order_acq_rel);
    // The pointer is withdrawn before inCall is read, and both are sequentially consistent, so a
    // call that raises inCall before reading live is either seen by the loop or finds null.
    // Deleting old any earlier could free memory under that call.
    FrameMemory* old = live.exchange(nullptr, std::memory_order_seq_cst);
    // A call that took the block before the exchange still runs: wait for it (a block's length).
    while (inCall.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    delete old;
    CollectRetired();
    restartPending.store(1);
}

void SpectralEngine::CollectRetired() {
    delete retired.exchange(nullptr, std::memory_order_acq_rel);
}

bool SpectralEngine::SetFftSize(int32_t n) {
    if (!ValidFft(n)) {
        TraceLog("SpectralEngine::SetFftSize - %ld refused, %ld kept\n", n, settings.fftSize.load());
        return false;
    }
    // An equal size succeeds even while the stream runs and leaves the curves alone; a different
    // one goes through SetUp, which prepares all of them again.
    if (n == settings.fftSize.load())
        return true;
    if (Started()) {
        TraceLog("SpectralEngine::SetFftSize - %ld refused while the stream runs\n", n);
        return false;
    }
    const int32_t previous = settings.fftSize.load();
    settings.fftSize.store(n);
    if (!SetUp(kind, channelCount, singleChannelBuffers, n)) {
        SetUp(kind, channelCount, singleChannelBuffers, previous);
        return false;
    }
    return true;
}

bool SpectralEngine::SetPrecisionMode(int32_t mode) {
    Geometry g;
    if (!MakeGeometry(mode, settings.fftSize.load(), settings.processingKind.load(), &g)) {
        TraceLog("SpectralEngine::SetPrecisionMode - mode %ld refused, %ld kept\n", mode,
                 settings.precisionMode.load());
        return false;
    }
    // Nothing is reallocated: the geometry above is made just to test the mode, and its values are
    // dropped.
    settings.precisionMode.store(mode);
    return true;
}

void SpectralEngine::PublishCurve(CurveId id, const float* values, int32_t count, float fill) {
    if (id < 0 || id >= CURVE_COUNT || curveLength <= 0)
        return;
    curves[id].Publish(values, values ? static_cast<size_t>(std::max(0, count)) : 0, fill);
}

// Gives a * c plus b times a pseudo-random integer from 0 to 32767. From randomState 1 the state
// becomes 1103527590, whose bits 16 to 30 are 16838, so the result is a * c + 16838 * b. With b
// zero or negative the state does not advance.
float SpectralEngine::RandomSpread(float a, float b, float c) {
    float v = a * c;
    if (b > 0) {
        randomState = randomState * 1103515245u + 12345u;
        v += b * static_cast<float>((randomState >> 16) & 0x7fff);
    }
    return v;
}

} // namespace spectral
