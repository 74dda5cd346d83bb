// The DVB tuner over transport-stream files as a filter (dshow/DvbMuxFolder.h): a capture source
// whose device thread plays the tuned multiplex looped, paced by its PCR on the tick count.
#include "CaptureSource.h"
#include "dshow/DvbMuxFolder.h"

#include <mpeg2demux.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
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

class CDvbMuxTunerFilter final : public CCaptureSourceFilter, public IDvbMuxTuning {
public:
    explicit CDvbMuxTunerFilter(const DvbMuxTuner& tuner)
        : CCaptureSourceFilter("CDvbMuxTunerFilter", CLSID_MovantoDvbMuxTuner), m_tuner(tuner),
          m_pin(this, &m_filterLock, &m_hr, u"MPEG2 Transport", PIN_CATEGORY_CAPTURE, {TransportType()}) {}
    ~CDvbMuxTunerFilter() override { StopThread(); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IDvbMuxTuning)
            return GetInterface(static_cast<IDvbMuxTuning*>(this), object);
        return CCaptureSourceFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    STDMETHODIMP Tune(const DvbTuneRequest* request) override {
        if (!request)
            return E_POINTER;
        if (request->system != m_tuner.system)
            return E_INVALIDARG;
        DvbSignal signal = TuneDvbMux(m_tuner.folder, *request);
        std::shared_ptr<MuxTimeline> timeline;
        if (signal.locked) {
            timeline = std::make_shared<MuxTimeline>(ReadMuxTimeline(signal.file));
            if (timeline->packets.empty())
                signal = DvbSignal();
        }
        std::lock_guard<std::mutex> hold(m_tuneLock);
        m_signal = signal;
        m_timeline = signal.locked ? timeline : nullptr;
        ++m_tuneCount;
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

protected:
    void Stream() override {
        std::shared_ptr<MuxTimeline> timeline;
        long long seen = -1, startMs = 0, pass = 0;
        size_t at = 0;
        while (!Stopping()) {
            const long long nowMs = static_cast<long long>(GetTickCount64() - RunTick());
            {
                std::lock_guard<std::mutex> hold(m_tuneLock);
                if (seen != m_tuneCount) {
                    // A new tuning plays its multiplex from its start.
                    seen = m_tuneCount;
                    timeline = m_timeline;
                    startMs = nowMs;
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
            const REFERENCE_TIME stamp = static_cast<REFERENCE_TIME>(nowMs) * 10000;
            const unsigned char* from = timeline->packets.data() + at * kPacket;
            const long bytes = static_cast<long>((end - at) * kPacket);
            const HRESULT hr = m_pin.DeliverOne(stamp, stamp + 1, [&](BYTE* buffer, long capacity) {
                const long n = std::min(bytes, capacity);
                std::copy(from, from + n, buffer);
                return n;
            });
            if (hr == S_OK)
                m_delivered += static_cast<long long>(end - at);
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
    std::mutex m_tuneLock; // guards m_signal, m_timeline, m_tuneCount
    DvbSignal m_signal;
    std::shared_ptr<MuxTimeline> m_timeline;
    long long m_tuneCount = 0;
    std::atomic<long long> m_delivered{0};
};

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
    // One pass lasts as long as its packets at the rate between the first and the last PCR.
    const double msPerPacket = static_cast<double>(last - first) / 90.0 / static_cast<double>(lastPacket);
    t.durationMs =
        std::max<long long>(1, static_cast<long long>(msPerPacket * static_cast<double>(packets) + 0.5));
    return t;
}

HRESULT MakeDvbMuxTunerFilter(const DvbMuxTuner& tuner, IBaseFilter** filter) {
    return QueryNewObject(new CDvbMuxTunerFilter(tuner), IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

} // namespace dshow
