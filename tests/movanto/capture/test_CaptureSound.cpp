// The sound inputs as capture devices: the waveIn input (fed from a WAV file by the audio
// library's test input) is listed in the audio category, is an audio capture source, and its
// filter delivers the file's samples, stamped by their count.
#include "TestSupport.h"
#include "capture/CaptureBase.h"
#include "capture/DeviceIdentification.h"

#include <audio/testing.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/graph.h>
#include <dshow/streams.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Accepts whatever type it is offered, so the source's own first choice decides the connection,
// and keeps a copy of the bytes and start time of each sample it receives.
class KeepPin final : public CRenderedInputPin {
public:
    KeepPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr)
        : CRenderedInputPin("KeepPin", filter, lock, hr, u"In") {}
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt ? S_OK : E_POINTER; }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base class goes first because it refuses samples while the pin is flushing or
        // stopped. Anything but S_OK is passed back and the sample is not kept.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        REFERENCE_TIME a = 0, b = 0;
        sample->GetTime(&a, &b);
        std::lock_guard<std::mutex> l(lock);
        bytes.insert(bytes.end(), p, p + sample->GetActualDataLength());
        starts.push_back(a);
        return S_OK;
    }
    // Samples arrive on a streaming thread while the test reads from its own, so both vectors are
    // touched only under this mutex. It is separate from the filter's CCritSec handed to the
    // constructor.
    std::mutex lock;
    std::vector<BYTE> bytes;
    std::vector<REFERENCE_TIME> starts;
};

DEFINE_GUID(CLSID_SoundKeepSink, 0x11112222, 0x3333, 0x4444, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x99);

class KeepSink final : public CBaseFilter {
public:
    KeepSink()
        : CBaseFilter("KeepSink", nullptr, &m_lockOwn, CLSID_SoundKeepSink), pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &pin : nullptr; }
    // This lock and m_hr must stay declared before pin. Members are built in declaration order,
    // and pin's constructor receives the addresses of both; an m_hr initialized later would
    // overwrite an error reported there.
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    KeepPin pin;
};

void WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format chunk and
    // 8 for the data header make 36. The test's 38400 bytes of sound give 38436.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), data);
}

TEST(CaptureSound, TheWaveInInputDeliversTheFilesSamplesThroughItsFilter) {
    testsupport::ScopedTempDir dir;
    std::vector<int16_t> samples(48000 / 5 * 2); // 200 ms of stereo
    // The values run from -10000 to 9999 and repeat only after 20000 steps, more than the 19200
    // samples here. Lost, shifted or swapped samples therefore change the bytes.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
    const std::string wav = dir.file("in.wav");
    WriteWav(wav, samples);
    // The path is set before the backend is reset, so the backend that starts afresh finds it. The
    // end of the test keeps the same order, unsetting first and resetting after.
    setenv("MOVANTO_AUDIO_IN", wav.c_str(), 1);
    win32::audio::ResetBackendForTesting();
    win32::audio::UseVirtualClock(true);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));

    CCaptureControllerBase c;
    int count = 0;
    c.EnumerateDevices(&count, WOX_ENUM_AUDIO);
    ASSERT_GE(count, 1);
    WOXVideoDevice d{};
    d.size = WOX_VIDEO_DEVICE_SIZE;
    ASSERT_EQ(S_OK, c.GetDevice(0, &d));
    EXPECT_EQ(1, IsAudioCaptureSource(d.moniker));
    EXPECT_EQ(1, IsDevicePresent(d.moniker, KSCATEGORY_AUDIO_DEVICE, nullptr)) << "a category-manager device";
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_FROM_LIST;
    ASSERT_TRUE(SUCCEEDED(c.BindDevice(&open)));
    auto* sink = new KeepSink;
    IBaseFilter* sinkFilter = nullptr;
    // This takes a reference of the test's own beside the graph's, which keeps the sink and its
    // collected data alive until the Release at the end.
    GetInterface(static_cast<IBaseFilter*>(sink), reinterpret_cast<void**>(&sinkFilter));
    c.Graph()->AddFilter(sinkFilter, u"Keep");
    // The first type: 48000 Hz, 16-bit stereo, the file's own.
    ASSERT_EQ(S_OK, c.Graph()->ConnectDirect(c.CapturePin(), &sink->pin, nullptr));
    ASSERT_TRUE(SUCCEEDED(c.RunGraph()));
    // At most 400 steps of 10 ms are made, 4 seconds of virtual time for 200 ms of sound, so a
    // stalled input ends in a failed check instead of a hang. The inner block frees the mutex
    // before the sleep; otherwise Receive would be held up.
    for (int step = 0; step < 400; ++step) {
        {
            std::lock_guard<std::mutex> l(sink->pin.lock);
            if (sink->pin.bytes.size() >= samples.size() * 2)
                break;
        }
        win32::audio::AdvanceClock(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    c.StopGraph();
    {
        std::lock_guard<std::mutex> l(sink->pin.lock);
        // More than the file's length may have arrived by the time the graph stops, so only the
        // first 38400 bytes are compared.
        ASSERT_GE(sink->pin.bytes.size(), samples.size() * 2);
        EXPECT_EQ(0, std::memcmp(sink->pin.bytes.data(), samples.data(), samples.size() * 2));
        ASSERT_GE(sink->pin.starts.size(), 2u);
        EXPECT_EQ(0, sink->pin.starts[0]);
        // 20 ms buffers: the second starts at 960 samples.
        EXPECT_EQ(200000, sink->pin.starts[1]);
    }
    c.ReleaseGraph();
    sinkFilter->Release();
    win32::audio::UseVirtualClock(false);
    unsetenv("MOVANTO_AUDIO_IN");
    win32::audio::ResetBackendForTesting();
}

} // namespace
