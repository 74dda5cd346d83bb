// The DVB tuner over transport-stream files as a filter (dshow/DvbMuxFolder.h): a capture source
// whose device thread plays the tuned multiplex looped, paced by its PCR on the tick count.
#include "CaptureSource.h"
#include "dshow/DvbMuxFolder.h"

#include <bdatuning.h>

#include <mpeg2demux.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include <mutex>

namespace dshow {

namespace {

constexpr long kPacket = 188;
constexpr long kPacketsPerSample = 64;

// A CLSID of the stand-in's own (it is reached through the device enumerator's moniker).
DEFINE_GUID(CLSID_MovantoDvbMuxTuner, 0x5B1C0E3B, 0x7D2F, 0x4C61, 0x9A, 0x0E, 0x3F, 0x21, 0x6B, 0x84, 0xC5,
            0x17);

CMediaType TransportType() {
    CMediaType mt;
    mt.majortype = MEDIATYPE_Stream;
    mt.subtype = MEDIASUBTYPE_MPEG2_TRANSPORT;
    mt.formattype = FORMAT_None;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = kPacket * kPacketsPerSample;
    return mt;
}

bool PacketPcr(const unsigned char* p, long long* pcr90k) {
    if (p[0] != 0x47 || !(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10))
        return false;
    *pcr90k = (static_cast<long long>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) | (p[9] << 1) | (p[10] >> 7);
    return true;
}

// The PTS of the PES packet a transport packet begins.
bool PacketPts(const unsigned char* p, long long* pts) {
    if (p[0] != 0x47 || !(p[1] & 0x40) || !(p[3] & 0x10))
        return false;
    size_t at = 4;
    if (p[3] & 0x20)
        at += 1 + static_cast<size_t>(p[4]);
    if (at + 14 > static_cast<size_t>(kPacket))
        return false;
    const unsigned char* e = p + at;
    if (e[0] != 0 || e[1] != 0 || e[2] != 1 || !(e[7] & 0x80))
        return false;
    *pts = (static_cast<long long>(e[9] & 0x0E) << 29) | (e[10] << 22) | ((e[11] & 0xFE) << 14) |
           (e[12] << 7) | (e[13] >> 1);
    return true;
}

class CDvbMuxTunerFilter;

// The antenna input: the network provider of the tuner's delivery system only.
class CAntennaPin final : public CBaseInputPin {
public:
    CAntennaPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result, const GUID& provider)
        : CBaseInputPin("CAntennaPin", filter, lock, result, u"Input0"), m_provider(provider) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt && mt->majortype == MEDIATYPE_BDA_NetworkControl && mt->subtype == m_provider
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Receive(IMediaSample*) override { return S_OK; }

private:
    GUID m_provider;
};

// The tuner's control node: its frequency filter and signal statistics.
class CTunerNode final : public CUnknown, public IBDA_FrequencyFilter, public IBDA_SignalStatistics {
public:
    explicit CTunerNode(CDvbMuxTunerFilter* tuner);
    ~CTunerNode() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IBDA_FrequencyFilter)
            return GetInterface(static_cast<IBDA_FrequencyFilter*>(this), object);
        if (riid == IID_IBDA_SignalStatistics)
            return GetInterface(static_cast<IBDA_SignalStatistics*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP put_Range(ULONG range) override;
    STDMETHODIMP get_Range(ULONG* range) override;
    STDMETHODIMP get_SignalStrength(long* strength) override;
    STDMETHODIMP get_SignalQuality(long* quality) override;
    STDMETHODIMP get_SignalPresent(BOOLEAN* present) override;
    STDMETHODIMP get_SignalLocked(BOOLEAN* locked) override;

private:
    CDvbMuxTunerFilter* m_tuner; // with a reference
};

class CDvbMuxTunerFilter final : public CCaptureSourceFilter, public IDvbMuxTuning, public IBDA_Topology {
public:
    explicit CDvbMuxTunerFilter(const DvbMuxTuner& tuner)
        : CCaptureSourceFilter("CDvbMuxTunerFilter", CLSID_MovantoDvbMuxTuner), m_tuner(tuner),
          m_pin(this, &m_filterLock, &m_hr, u"MPEG2 Transport", PIN_CATEGORY_CAPTURE, {TransportType()}),
          m_antenna(this, &m_filterLock, &m_hr, NetworkProviderOf(tuner.system)) {}
    ~CDvbMuxTunerFilter() override { StopThread(); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IDvbMuxTuning)
            return GetInterface(static_cast<IDvbMuxTuning*>(this), object);
        if (riid == IID_IBDA_Topology)
            return GetInterface(static_cast<IBDA_Topology*>(this), object);
        return CCaptureSourceFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        return index == 0   ? static_cast<CBasePin*>(&m_antenna)
               : index == 1 ? static_cast<CBasePin*>(&m_pin)
                            : nullptr;
    }

    // IBDA_Topology: the one control node, between input 0 and output 1, of type 0.
    STDMETHODIMP GetControlNode(ULONG inputPin, ULONG outputPin, ULONG nodeType, IUnknown** node) override {
        if (!node)
            return E_POINTER;
        *node = nullptr;
        if (inputPin != 0 || outputPin != 1 || nodeType != 0)
            return E_INVALIDARG;
        return QueryNewObject(new CTunerNode(this), IID_IUnknown, reinterpret_cast<void**>(node));
    }
    void SetRange(ULONG range) { m_range.store(range); }
    ULONG Range() const { return m_range.load(); }

    STDMETHODIMP Tune(const DvbTuneRequest* request) override {
        if (!request)
            return E_POINTER;
        if (request->system != m_tuner.system)
            return E_INVALIDARG;
        DvbTuneRequest wanted = *request;
        if (wanted.lnbInput < 0)
            wanted.lnbInput = static_cast<int>(Range());
        DvbSignal signal = TuneDvbMux(m_tuner.folder, wanted);
        std::shared_ptr<MuxTimeline> timeline;
        {
            std::lock_guard<std::mutex> hold(m_tuneLock);
            if (signal.locked && m_signal.locked && signal.file == m_signal.file)
                timeline = m_timeline; // read once
        }
        if (signal.locked && !timeline) {
            timeline = std::make_shared<MuxTimeline>(ReadMuxTimeline(signal.file));
            if (timeline->packets.empty())
                signal = DvbSignal();
        }
        std::lock_guard<std::mutex> hold(m_tuneLock);
        m_signal = signal;
        m_timeline = signal.locked ? timeline : nullptr;
        // The tuner locks anew: its multiplex plays from its start once locked.
        ++m_playCount;
        m_played = 0;
        m_playFromTick = GetTickCount64() + kDvbMuxLockMs;
        return S_OK;
    }
    STDMETHODIMP GetSignal(DvbSignal* signal) override {
        if (!signal)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_tuneLock);
        *signal = m_signal;
        return S_OK;
    }
    STDMETHODIMP_(long long) PacketsDelivered() override { return m_delivered.load(); }
    STDMETHODIMP_(long long) PacketsPlayed() override {
        std::lock_guard<std::mutex> hold(m_tuneLock);
        return m_played;
    }

    // A run plays the multiplex it is locked to from its start, from the run's start.
    STDMETHODIMP Run(REFERENCE_TIME start) override {
        {
            std::lock_guard<std::mutex> hold(m_tuneLock);
            ++m_playCount;
            m_played = 0;
            m_playFromTick = 0;
        }
        return CCaptureSourceFilter::Run(start);
    }

protected:
    void Stream() override {
        std::shared_ptr<MuxTimeline> timeline;
        long long seen = -1, startMs = 0, pass = 0;
        // The continuity counters go on over the passes, as on the air.
        std::vector<unsigned char> counter(8192, 0);
        std::vector<bool> counted(8192, false);
        size_t at = 0;
        while (!Stopping()) {
            const long long nowMs = static_cast<long long>(GetTickCount64() - RunTick());
            {
                std::lock_guard<std::mutex> hold(m_tuneLock);
                if (seen != m_playCount) {
                    // A new play: its multiplex from its start, at the tick it begins at.
                    std::fill(counted.begin(), counted.end(), false);
                    seen = m_playCount;
                    timeline = m_timeline;
                    const ULONGLONG run = RunTick();
                    startMs = m_playFromTick > run ? static_cast<long long>(m_playFromTick - run) : 0;
                    pass = 0;
                    at = 0;
                }
            }
            if (!timeline) {
                Sleep(5);
                continue;
            }
            const size_t count = timeline->timeMs.size();
            size_t end = at;
            while (end < count && end - at < static_cast<size_t>(kPacketsPerSample) &&
                   startMs + pass * timeline->durationMs + timeline->timeMs[end] <= nowMs)
                ++end;
            if (end == at) {
                Sleep(2);
                continue;
            }
            {
                // A tuning that came meanwhile begins its own play: nothing of this one after it.
                std::lock_guard<std::mutex> hold(m_tuneLock);
                if (seen != m_playCount)
                    continue;
            }
            const REFERENCE_TIME stamp = static_cast<REFERENCE_TIME>(nowMs) * 10000;
            const unsigned char* from = timeline->packets.data() + at * kPacket;
            const long bytes = static_cast<long>((end - at) * kPacket);
            const HRESULT hr = m_pin.DeliverOne(stamp, stamp + 1, [&](BYTE* buffer, long capacity) {
                const long n = std::min(bytes, capacity) / kPacket * kPacket;
                std::copy(from, from + n, buffer);
                for (long k = 0; k < n; k += kPacket) {
                    BYTE* p = buffer + k;
                    const int pid = ((p[1] & 0x1F) << 8) | p[2];
                    if (pid == 0x1FFF)
                        continue;
                    // A packet without payload repeats the counter of the one before.
                    const bool payload = (p[3] & 0x10) != 0;
                    if (!counted[pid]) {
                        counted[pid] = true;
                        counter[pid] = static_cast<unsigned char>((p[3] + (payload ? 1 : 0)) & 0x0F);
                        continue;
                    }
                    if (payload) {
                        p[3] = static_cast<BYTE>((p[3] & 0xF0) | counter[pid]);
                        counter[pid] = static_cast<unsigned char>((counter[pid] + 1) & 0x0F);
                    } else {
                        p[3] = static_cast<BYTE>((p[3] & 0xF0) | ((counter[pid] + 15) & 0x0F));
                    }
                }
                return n;
            });
            // The air does not wait for a graph that refuses a sample: its packets are gone, and
            // the play goes on.
            if (hr == S_OK)
                m_delivered += static_cast<long long>(end - at);
            {
                std::lock_guard<std::mutex> hold(m_tuneLock);
                if (seen == m_playCount)
                    m_played += static_cast<long long>(end - at);
            }
            at = end;
            if (at >= count) {
                at = 0;
                ++pass;
            }
            if (FAILED(hr))
                Sleep(5);
        }
    }

private:
    HRESULT m_hr = S_OK;
    DvbMuxTuner m_tuner;
    CCapturePin m_pin;
    std::mutex m_tuneLock; // guards m_signal, m_timeline and the play's record below
    DvbSignal m_signal;
    std::shared_ptr<MuxTimeline> m_timeline;
    long long m_playCount = 0;    // plays begun (a run, a tuning)
    long long m_played = 0;       // packets of the current play gone out, taken or not
    ULONGLONG m_playFromTick = 0; // the tick the current play begins at, 0 for the run's start
    std::atomic<long long> m_delivered{0};
    CAntennaPin m_antenna;
    std::atomic<ULONG> m_range{0};
};

CTunerNode::CTunerNode(CDvbMuxTunerFilter* tuner) : CUnknown("CTunerNode", nullptr), m_tuner(tuner) {
    static_cast<IBaseFilter*>(m_tuner)->AddRef();
}
CTunerNode::~CTunerNode() {
    static_cast<IBaseFilter*>(m_tuner)->Release();
}
STDMETHODIMP CTunerNode::put_Range(ULONG range) {
    if (range > 3)
        return E_INVALIDARG;
    m_tuner->SetRange(range);
    return S_OK;
}
STDMETHODIMP CTunerNode::get_Range(ULONG* range) {
    if (!range)
        return E_POINTER;
    *range = m_tuner->Range();
    return S_OK;
}
STDMETHODIMP CTunerNode::get_SignalStrength(long* strength) {
    if (!strength)
        return E_POINTER;
    DvbSignal s;
    m_tuner->GetSignal(&s);
    *strength = s.strength;
    return S_OK;
}
STDMETHODIMP CTunerNode::get_SignalQuality(long* quality) {
    if (!quality)
        return E_POINTER;
    DvbSignal s;
    m_tuner->GetSignal(&s);
    *quality = s.quality;
    return S_OK;
}
STDMETHODIMP CTunerNode::get_SignalPresent(BOOLEAN* present) {
    if (!present)
        return E_POINTER;
    DvbSignal s;
    m_tuner->GetSignal(&s);
    *present = s.present ? 1 : 0;
    return S_OK;
}
STDMETHODIMP CTunerNode::get_SignalLocked(BOOLEAN* locked) {
    if (!locked)
        return E_POINTER;
    DvbSignal s;
    m_tuner->GetSignal(&s);
    *locked = s.locked ? 1 : 0;
    return S_OK;
}

} // namespace

MuxTimeline ReadMuxTimeline(const std::string& path) {
    MuxTimeline t;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t packets = bytes.size() / kPacket;
    if (packets == 0)
        return t;
    bytes.resize(packets * kPacket);
    t.packets = std::move(bytes);
    t.timeMs.resize(packets);
    // The first PID that carries a PCR paces the play.
    int pcrPid = -1;
    long long first = -1, last = 0, lastPacket = 0;
    for (size_t i = 0; i < packets; ++i) {
        const unsigned char* p = t.packets.data() + i * kPacket;
        long long pcr = 0;
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        if (PacketPcr(p, &pcr) && (pcrPid < 0 || pid == pcrPid)) {
            pcrPid = pid;
            if (first < 0)
                first = pcr;
            last = pcr;
            lastPacket = static_cast<long long>(i);
        }
        t.timeMs[i] = first < 0 ? 0 : (last - first) / 90;
    }
    if (first < 0 || lastPacket == 0 || last <= first) {
        // 4 Mbit/s.
        for (size_t i = 0; i < packets; ++i)
            t.timeMs[i] = static_cast<long long>(i) * kPacket * 8 / 4000;
        t.durationMs = static_cast<long long>(packets) * kPacket * 8 / 4000 + 1;
        return t;
    }
    // One pass lasts from the first presentation time of the PCR's stream to the last, and one
    // step more (its last frame); the PCR span of a bursty multiplex says less.
    long long minPts = -1, maxPts = -1, step = -1, previous = -1;
    for (size_t i = 0; i < packets; ++i) {
        const unsigned char* p = t.packets.data() + i * kPacket;
        long long pts = 0;
        if ((((p[1] & 0x1F) << 8) | p[2]) == pcrPid && PacketPts(p, &pts)) {
            minPts = minPts < 0 ? pts : std::min(minPts, pts);
            maxPts = std::max(maxPts, pts);
            if (previous >= 0 && pts > previous && (step < 0 || pts - previous < step))
                step = pts - previous;
            previous = pts;
        }
    }
    if (minPts >= 0 && step > 0) {
        t.durationMs = std::max<long long>(1, (maxPts - minPts + step) / 90);
    } else {
        // Without times: its packets at the rate between the first and the last PCR.
        const double msPerPacket = static_cast<double>(last - first) / 90.0 / static_cast<double>(lastPacket);
        t.durationMs =
            std::max<long long>(1, static_cast<long long>(msPerPacket * static_cast<double>(packets) + 0.5));
    }
    // A packet is never due after its pass has ended.
    for (long long& time : t.timeMs)
        time = std::min(time, t.durationMs - 1);
    return t;
}

HRESULT MakeDvbMuxTunerFilter(const DvbMuxTuner& tuner, IBaseFilter** filter) {
    return QueryNewObject(new CDvbMuxTunerFilter(tuner), IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

} // namespace dshow
