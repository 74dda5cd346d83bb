// The filter graph with LADSPA filters from the component folder, between a push source and a
// sink of the test's own, checked against ladspa-sdk's applyplugin and sox.
#include "TestSupport.h"
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "win32/commctrl.h"
#include "win32/dialog.h"
#include "win32/user.h"
#include "win32/winmsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The block size and byte rate are derived from the arguments, so the fields agree: stereo at
// 44100 Hz gives 4 bytes a frame and 176400 bytes a second. cbSize stays zero from the
// initialiser. A caller that switches the result to float has to replace the tag, sample width,
// block size and byte rate together.
WAVEFORMATEX Pcm16(WORD channels, DWORD rate) {
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = 16;
    w.nBlockAlign = static_cast<WORD>(channels * 2);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    return w;
}

class PushSource;

// An output pin without a streaming thread: the test calls Push itself, and the samples travel
// downstream on the test's own thread. The pin offers and accepts one media type, the one given at
// construction, so a connection cannot settle on another rate or sample format.
class PushPin final : public CBaseOutputPin {
public:
    PushPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, const CMediaType& mt, LONG bytes)
        : CBaseOutputPin("PushPin", filter, lock, hr, u"Out"), m_type(mt), m_bytes(bytes) {}
    // A refusal is S_FALSE, which is a success code; callers must compare with S_OK instead of
    // using SUCCEEDED.
    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_type ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        // Position 0 is the sole entry. The end of the list is a success code, too, distinct from
        // the error for a negative position.
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    // Asks for a single buffer of m_bytes without alignment or prefix. An allocator may grant
    // something other than what was requested, so the granted size is checked as well: a smaller
    // buffer would be overrun by the copy in Push.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES want{1, m_bytes, 1, 0}, got{};
        HRESULT hr = allocator->SetProperties(&want, &got);
        return FAILED(hr) ? hr : got.cbBuffer < m_bytes ? E_FAIL : S_OK;
    }
    // Sends one block, which must be no longer than the m_bytes agreed in DecideBufferSize, since
    // the copy has no check of its own. With one buffer in the allocator, the next call gets it
    // back after everyone downstream has released the sample. The allocator must be committed, so
    // the graph has to be paused or running first.
    HRESULT Push(const BYTE* data, LONG bytes) {
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        std::memcpy(p, data, static_cast<size_t>(bytes));
        // The last block of an input can be short, so the valid length is set explicitly; the
        // receiver would otherwise take the rest of the buffer as audio.
        sample->SetActualDataLength(bytes);
        hr = Deliver(sample);
        // The reference from GetDeliveryBuffer is returned whether or not the delivery succeeded;
        // keeping it would leave the one-buffer allocator empty and block the next Push.
        sample->Release();
        return hr;
    }

private:
    CMediaType m_type;
    LONG m_bytes;
};

// The filter around PushPin. The pin is a member, not a separate allocation, so it lives exactly
// as long as the filter and GetPin hands out a plain pointer without a reference.
class PushSource final : public CBaseFilter {
public:
    PushSource(const CMediaType& mt, LONG bytes)
        : CBaseFilter("PushSource", nullptr, &m_lock, GUID_NULL), m_pin(this, &m_lock, &m_hr, mt, bytes) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &m_pin : nullptr; }
    PushPin& Pin() { return m_pin; }

private:
    // The order of these members matters: the pin's constructor receives the addresses of the lock
    // and of m_hr, so both have to be initialised before m_pin and destroyed after it.
    CCritSec m_lock;
    HRESULT m_hr = S_OK;
    PushPin m_pin;
};

// Collects the bytes of whatever arrives, for the tests to compare. It accepts any audio type,
// which leaves the format to be decided by the type passed to ConnectDirect.
class SinkPin final : public CRenderedInputPin {
public:
    SinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr)
        : CRenderedInputPin("SinkPin", filter, lock, hr, u"In") {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base class checks first whether the sample may be taken at this moment. Anything but
        // S_OK, including the success code S_FALSE, means the sample is refused, and its bytes
        // must not end up in the result.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        // The actual length is used, not the buffer size, so a short last block adds just its
        // valid bytes.
        received.insert(received.end(), p, p + sample->GetActualDataLength());
        return S_OK;
    }
    // Grows over the whole life of the pin and is not cleared when the graph stops. It is filled
    // on the delivering thread, so read it after the pushes have returned; further samples may
    // move the storage and invalidate pointers into it.
    std::vector<BYTE> received;
};

// The end of the chain. Its pin is a rendered input, so an end of stream arriving there is what
// reports completion to the graph. The member order follows the same rule as in PushSource.
class Sink final : public CBaseFilter {
public:
    Sink() : CBaseFilter("Sink", nullptr, &m_lock, GUID_NULL), m_pin(this, &m_lock, &m_hr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &m_pin : nullptr; }
    SinkPin& Pin() { return m_pin; }

private:
    CCritSec m_lock;
    HRESULT m_hr = S_OK;
    SinkPin m_pin;
};

// Base-class objects start with a reference count of zero. This takes the test's own reference, so
// that the filter outlives the graph and its results can still be read; the test gives it back
// with Release at the end.
template <typename T> T* Keep(T* filter) {
    filter->NonDelegatingAddRef();
    return filter;
}

// A new graph holding the source and the sink; null when the graph cannot be made.
IGraphBuilder* GraphOf(IBaseFilter* source, IBaseFilter* sink) {
    // The source is added before the sink, an order the filter listing test relies on. The caller
    // owns the returned graph and releases it.
    IGraphBuilder* graph = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    if (graph) {
        graph->AddFilter(source, nullptr);
        graph->AddFilter(sink, nullptr);
    }
    return graph;
}

// Returns the first pin of the wanted direction with the reference that Next gave it, so the
// caller must release it. Returns null if the filter has no such pin.
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION want) {
    IEnumPins* pins = nullptr;
    filter->EnumPins(&pins);
    IPin* pin = nullptr;
    ULONG n = 0;
    while (pins->Next(1, &pin, &n) == S_OK) {
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        if (dir == want)
            break;
        pin->Release();
        // Without this reset, a filter with no matching pin would yield the last pin examined,
        // whose reference has just been released.
        pin = nullptr;
    }
    pins->Release();
    return pin;
}

// Writes the input file for the command-line tools. The file is closed when f goes out of scope,
// so its content is complete before the caller starts a command that reads it.
void WriteWave(const std::string& path, const WAVEFORMATEX& w, const std::vector<int16_t>& samples) {
    std::ofstream f(path, std::ios::binary);
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    f.write("RIFF", 4);
    // The RIFF length leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. For 44100 mono samples the data is 88200 bytes and this field
    // 88236.
    u32(36 + data);
    f.write("WAVEfmt ", 8);
    u32(16);
    // The first 16 bytes of WAVEFORMATEX are laid out just like a PCM format chunk; the trailing
    // cbSize is left off to match the length of 16 written before.
    f.write(reinterpret_cast<const char*>(&w), 16);
    f.write("data", 4);
    u32(data);
    f.write(reinterpret_cast<const char*>(samples.data()), data);
}

// The 16-bit samples of a wave file's data chunk, every chunk length checked.
std::vector<int16_t> ReadWave(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    // Chunks begin after the 12 bytes of RIFF, length and WAVE. A missing or shorter file skips
    // the loop and gives an empty result, which callers catch by asserting the size.
    size_t at = 12;
    while (bytes.size() >= 12 && at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // A data length beyond the end of the file is cut to the bytes present, and an odd
            // last byte is dropped by the division.
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            out.resize(n);
            std::memcpy(out.data(), &bytes[at + 8], n * 2);
            break;
        }
        // Chunks are padded to an even length and the padding is not part of the stated size: a
        // chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return out;
}

class FilterGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment has to be in place before any filter is looked up or created. The same
        // plug-in directory is given to the command-line tools, so that both sides load the same
        // libraries.
        setenv("MOVANTO_COMPONENT_DIR", DXLADSPA_DIR, 1);
        setenv("LADSPA_PATH", "/usr/lib/ladspa", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    }
    void TearDown() override { CoUninitialize(); }

public:
    // Lets RunChain, which is a free function and not a member of the fixture, reach the protected
    // CreateFilter.
    IBaseFilter* Create(unsigned long uniqueId) { return CreateFilter(uniqueId); }

protected:
    // Finds a plug-in's filter by its LADSPA unique id, which the class id carries in Data1: 1041
    // for lpf, for example. The result holds a reference for the caller; it is null when no
    // registered filter matches, so callers check it before use.
    IBaseFilter* CreateFilter(unsigned long uniqueId) {
        IFilterMapper* mapper = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                                   reinterpret_cast<void**>(&mapper)),
                  S_OK);
        IEnumRegFilters* list = nullptr;
        // Asks for filters that take audio in and give audio out, at a minimum merit of 0 so that
        // low-ranked ones are not left out.
        mapper->EnumMatchingFilters(&list, 0, TRUE, MEDIATYPE_Audio, MEDIASUBTYPE_WAVE, FALSE, TRUE,
                                    MEDIATYPE_Audio, MEDIASUBTYPE_WAVE);
        IBaseFilter* filter = nullptr;
        REGFILTER* reg = nullptr;
        ULONG n = 0;
        while (list && list->Next(1, &reg, &n) == S_OK) {
            // The loop goes on after a match, because the remaining entries still have to be
            // fetched and freed; the check on filter keeps a second match from overwriting the
            // first and losing its reference.
            if (reg->Clsid.Data1 == uniqueId && !filter)
                CoCreateInstance(reg->Clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                 reinterpret_cast<void**>(&filter));
            CoTaskMemFree(reg);
        }
        if (list)
            list->Release();
        mapper->Release();
        return filter;
    }
};

// One link of the chain for RunChain. The size of controls is written into the persisted state, so
// it must equal the plug-in's number of input controls.
struct PluginSetting {
    unsigned long id;
    std::vector<float> controls; // the input control ports, in port order
};

// The input through source, the plug-ins in turn and the sink, pushed in blocks of 4410 frames.
std::vector<int16_t> RunChain(FilterGraphTest& test, const WAVEFORMATEX& w,
                              const std::vector<PluginSetting>& chain, const std::vector<int16_t>& input) {
    CMediaType mt;
    // The last argument asks for the format block to be filled from w too, not just the major type
    // and subtype; the exact comparison in PushPin includes that block.
    EXPECT_EQ(CreateAudioMediaType(&w, &mt, TRUE), S_OK);
    // Counted in bytes, but built from whole frames, so a push never splits a frame: 4410 stereo
    // frames are 17640 bytes.
    const LONG block = 4410 * w.nBlockAlign;
    PushSource* source = Keep(new PushSource(mt, block));
    Sink* sink = Keep(new Sink);
    IGraphBuilder* graph = GraphOf(source, sink);
    IPin* upstream = &source->Pin();
    // This extra reference lets the loop release upstream the same way in every round, whether it
    // is the source's pin or one returned by PinOf.
    upstream->AddRef();
    std::vector<IBaseFilter*> filters;
    for (const PluginSetting& p : chain) {
        IBaseFilter* f = test.Create(p.id);
        EXPECT_NE(f, nullptr) << p.id;
        // The failure is already recorded above; leaving the loop connects what has been built so
        // far to the sink, so the clean-up below still runs.
        if (!f)
            break;
        filters.push_back(f);
        graph->AddFilter(f, nullptr);
        IPersistStream* persist = nullptr;
        f->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
        IStream* state = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &state);
        // The persisted state is the plug-in id, the number of controls, then the controls as
        // floats. Seven controls, as for sc4, make 8 + 28 = 36 bytes.
        const DWORD header[2] = {static_cast<DWORD>(p.id), static_cast<DWORD>(p.controls.size())};
        state->Write(header, 8, nullptr);
        state->Write(p.controls.data(), static_cast<ULONG>(4 * p.controls.size()), nullptr);
        LARGE_INTEGER zero{};
        // Load reads from the stream's current position, which the writes have left at the end.
        state->Seek(zero, STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(persist->Load(state), S_OK) << p.id;
        state->Release();
        persist->Release();
        IPin* in = PinOf(f, PINDIR_INPUT);
        // The same type is demanded on each link, so between two plug-ins the signal is also
        // carried in the format of w and not in a wider one.
        EXPECT_EQ(graph->ConnectDirect(upstream, in, &mt), S_OK) << p.id;
        in->Release();
        upstream->Release();
        upstream = PinOf(f, PINDIR_OUTPUT);
    }
    EXPECT_EQ(graph->ConnectDirect(upstream, &sink->Pin(), &mt), S_OK);
    upstream->Release();
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    // Pushing has to wait for this: a stopped graph has no committed allocator to supply buffers.
    EXPECT_EQ(control->Run(), S_OK);
    const auto* bytes = reinterpret_cast<const BYTE*>(input.data());
    const LONG total = static_cast<LONG>(input.size() * 2);
    // The last block is cut to what is left of the input; the others are full.
    for (LONG at = 0; at < total; at += block)
        EXPECT_EQ(source->Pin().Push(bytes + at, std::min(block, total - at)), S_OK);
    control->Stop();
    control->Release();
    // The bytes are copied out while the sink is still held, since releasing it destroys the pin
    // and its vector.
    std::vector<int16_t> out(sink->Pin().received.size() / 2);
    std::memcpy(out.data(), sink->Pin().received.data(), out.size() * 2);
    graph->Release();
    for (IBaseFilter* f : filters)
        f->Release();
    source->Release();
    sink->Release();
    return out;
}

// swh's sc4 then cmt's freeverb3 on a stereo buffer equal one applyplugin run of both in turn.
// Levels stay below full scale: applyplugin wraps where the filters saturate.
TEST_F(FilterGraphTest, StereoCompressorThenReverbEqualsApplyplugin) {
    const WAVEFORMATEX w = Pcm16(2, 44100);
    std::vector<int16_t> input(2 * 44100);
    uint32_t seed = 99;
    // One second of interleaved stereo: even indices are the left channel at 550 Hz, odd ones the
    // right at 330 Hz, and i / 2 is the frame. Different tones per channel expose a swap of the
    // two. The noise comes from a fixed seed, so each run sees the same input.
    for (size_t i = 0; i < input.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double tone =
            5000.0 * std::sin(2 * M_PI * (i & 1 ? 330.0 : 550.0) * static_cast<double>(i / 2) / 44100.0);
        // The top 11 bits give 0 to 2047, so the noise lies between -1024 and 1023 and the sum
        // stays within about 6024, leaving room for the gain of the plug-ins.
        input[i] = static_cast<int16_t>(tone + static_cast<int>(seed >> 21) - 1024);
    }
    const std::vector<float> sc4 = {0.5f, 20.0f, 200.0f, -18.0f, 4.0f, 3.0f, 0.0f};
    const std::vector<float> freeverb = {0.0f, 0.6f, 0.3f, 0.2f, 0.5f, 0.7f};
    testsupport::ScopedTempDir dir;
    WriteWave(dir.file("in.wav"), w, input);
    // Starts each number with a space so the list can follow the plug-in's label directly: 0.5 and
    // 20 become " 0.500000 20.000000".
    auto join = [](const std::vector<float>& v) {
        std::string s;
        for (float f : v)
            s += " " + std::to_string(f);
        return s;
    };
    ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa applyplugin -s 0 " + dir.file("in.wav") +
                                      " " + dir.file("apply.wav") + " sc4_1882.so sc4" + join(sc4) +
                                      " cmt.so freeverb3" + join(freeverb) + " >/dev/null 2>&1"),
              0);
    const std::vector<int16_t> apply = ReadWave(dir.file("apply.wav"));
    // The tool's output may be longer than the input; the comparison covers just the input's
    // length, and this keeps its indexing in range.
    ASSERT_GE(apply.size(), input.size());
    const std::vector<int16_t> out = RunChain(*this, w, {{1882, sc4}, {1123, freeverb}}, input);
    ASSERT_EQ(out.size(), input.size());
    int worst = 0, changed = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        // The samples are promoted to int before the subtraction, so the difference cannot
        // overflow 16 bits.
        worst = std::max(worst, std::abs(out[i] - apply[i]));
        changed += out[i] != input[i];
    }
    // Names at most five differing samples, enough to see where the outputs part without one
    // failure for each of 88200 samples.
    for (size_t i = 0, shown = 0; i < input.size() && shown < 5; ++i)
        if (std::abs(out[i] - apply[i]) > 2) {
            ADD_FAILURE() << i << ": in " << input[i] << " ours " << out[i] << " applyplugin " << apply[i];
            ++shown;
        }
    // The allowance is two steps here, against one in the single plug-in test: the graph rounds to
    // 16 bits between the two filters as well as at the end.
    EXPECT_LE(worst, 2);
    // Guards against an empty success, where both sides pass the input through untouched and would
    // still agree.
    EXPECT_GT(changed, static_cast<int>(input.size()) / 2);
}

TEST_F(FilterGraphTest, MapperListsTransformPluginsOnlyEachUnderItsName) {
    IFilterMapper* mapper = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                               reinterpret_cast<void**>(&mapper)),
              S_OK);
    IEnumRegFilters* list = nullptr;
    ASSERT_EQ(mapper->EnumMatchingFilters(&list, 0, TRUE, MEDIATYPE_Audio, MEDIASUBTYPE_WAVE, FALSE, TRUE,
                                          MEDIATYPE_Audio, MEDIASUBTYPE_WAVE),
              S_OK);
    std::map<unsigned long, std::u16string> found;
    REGFILTER* reg = nullptr;
    ULONG n = 0;
    while (list->Next(1, &reg, &n) == S_OK) {
        // The name is copied into the map before the entry that owns it is freed on the next line.
        found[reg->Clsid.Data1] = reg->Name;
        CoTaskMemFree(reg);
    }
    list->Release();
    mapper->Release();
    // lpf (1 in, 1 out) and amp_stereo (2/2) are there; gverb (1 in, 2 out) is not.
    ASSERT_TRUE(found.count(1041));
    EXPECT_EQ(found[1041], u"Simple Low Pass Filter");
    EXPECT_TRUE(found.count(1049));
    EXPECT_FALSE(found.count(1216));
}

TEST_F(FilterGraphTest, LowPassThroughTheGraphEqualsApplypluginAndSox) {
    const WAVEFORMATEX w = Pcm16(1, 44100);
    std::vector<int16_t> input(44100);
    uint32_t seed = 12345;
    // A 220 Hz tone below the 440 Hz cutoff and a 5000 Hz tone far above it, plus noise from -2048
    // to 2047. The peak is at most 9000 + 6000 + 2048 = 17048, well inside 16 bits.
    for (size_t i = 0; i < input.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double tone = 9000.0 * std::sin(2 * M_PI * 220.0 * i / 44100.0) +
                            6000.0 * std::sin(2 * M_PI * 5000.0 * i / 44100.0);
        input[i] = static_cast<int16_t>(tone + static_cast<int>(seed >> 20) - 2048);
    }
    testsupport::ScopedTempDir dir;
    WriteWave(dir.file("in.wav"), w, input);
    ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa applyplugin -s 0 " + dir.file("in.wav") +
                                      " " + dir.file("apply.wav") + " filter.so lpf 440 >/dev/null 2>&1"),
              0);
    // The -D switch turns off sox's dither, which would add random differences to the samples
    // being compared.
    ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa sox -D " + dir.file("in.wav") + " " +
                                      dir.file("sox.wav") + " ladspa filter.so lpf 440 >/dev/null 2>&1"),
              0);
    const std::vector<int16_t> apply = ReadWave(dir.file("apply.wav"));
    const std::vector<int16_t> sox = ReadWave(dir.file("sox.wav"));
    ASSERT_GE(apply.size(), input.size());
    ASSERT_GE(sox.size(), input.size());

    IBaseFilter* lpf = CreateFilter(1041);
    ASSERT_NE(lpf, nullptr);
    CMediaType mt;
    ASSERT_EQ(CreateAudioMediaType(&w, &mt, TRUE), S_OK);
    const LONG block = 4410 * 2; // not a multiple of the filter's own chunk
    PushSource* source = Keep(new PushSource(mt, block));
    Sink* sink = Keep(new Sink);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    // Filters must be in the graph before their pins can be connected through it.
    ASSERT_EQ(graph->AddFilter(source, nullptr), S_OK);
    ASSERT_EQ(graph->AddFilter(lpf, nullptr), S_OK);
    ASSERT_EQ(graph->AddFilter(sink, nullptr), S_OK);
    IPin* lpfIn = PinOf(lpf, PINDIR_INPUT);
    IPin* lpfOut = PinOf(lpf, PINDIR_OUTPUT);
    ASSERT_EQ(graph->ConnectDirect(&source->Pin(), lpfIn, &mt), S_OK);
    ASSERT_EQ(graph->ConnectDirect(lpfOut, &sink->Pin(), &mt), S_OK);

    // lpf's one control is its cutoff: set it through its persisted state.
    IPersistStream* persist = nullptr;
    ASSERT_EQ(lpf->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
    ULARGE_INTEGER max{};
    ASSERT_EQ(persist->GetSizeMax(&max), S_OK);
    EXPECT_EQ(max.QuadPart, 12u); // id, count, one float
    IStream* state = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &state), S_OK);
    const DWORD header[2] = {1041, 1};
    const float cutoff = 440.0f;
    state->Write(header, 8, nullptr);
    state->Write(&cutoff, 4, nullptr);
    LARGE_INTEGER zero{};
    state->Seek(zero, STREAM_SEEK_SET, nullptr);
    // The state is loaded after the connection and before the run, so the cutoff applies from the
    // first sample on.
    ASSERT_EQ(persist->Load(state), S_OK);
    state->Release();

    IMediaControl* control = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    // Every push is a full block without a cut at the end, which works because 88200 bytes are
    // exactly ten blocks of 8820. Another input length or block size would need the remainder
    // handled as in RunChain.
    for (size_t at = 0; at < input.size() * 2; at += block)
        ASSERT_EQ(source->Pin().Push(reinterpret_cast<const BYTE*>(input.data()) + at, block), S_OK);
    control->Stop();

    const auto* out = reinterpret_cast<const int16_t*>(sink->Pin().received.data());
    // The size is checked before out is read, since the loop below indexes it by the input's
    // length.
    ASSERT_EQ(sink->Pin().received.size(), input.size() * 2);
    int worstApply = 0, worstSox = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        worstApply = std::max(worstApply, std::abs(out[i] - apply[i]));
        worstSox = std::max(worstSox, std::abs(out[i] - sox[i]));
    }
    EXPECT_LE(worstApply, 1);
    EXPECT_LE(worstSox, 1);

    // A mono plug-in refuses a stereo type.
    control->Stop();
    // Disconnect acts on one pin alone, so both ends of the link are released in turn. The graph
    // has to be stopped for this.
    graph->Disconnect(lpfIn);
    graph->Disconnect(&source->Pin());
    WAVEFORMATEX stereo = Pcm16(2, 44100);
    CMediaType st;
    CreateAudioMediaType(&stereo, &st, TRUE);
    EXPECT_EQ(lpfIn->QueryAccept(&st), S_FALSE);

    // A state of another plug-in, or of another control count, changes nothing.
    IStream* other = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &other);
    // The layout and length are right but the id is not lpf's 1041, so it is the id check that has
    // to reject this state.
    const DWORD wrong[2] = {1042, 1};
    other->Write(wrong, 8, nullptr);
    other->Write(&cutoff, 4, nullptr);
    other->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(other), E_FAIL);
    // Truncates the stream to nothing. The position is then set back to the start, so that Load
    // meets an empty stream and not one positioned past its end.
    other->SetSize(ULARGE_INTEGER{});
    other->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_NE(persist->Load(other), S_OK); // empty
    other->Release();

    persist->Release();
    control->Release();
    lpfIn->Release();
    lpfOut->Release();
    graph->Release();
    lpf->Release();
    source->Release();
    sink->Release();
}

// Glame's lowpass_iir gives its cutoff's default in multiples of the sample rate (high on a
// logarithmic scale between 0.0001 and 0.45 of it): a filter left at its defaults runs with the
// default of the rate it is connected at, as applyplugin (16-bit, within 1) and sox (float, within
// 1e-6) given that value do.
TEST_F(FilterGraphTest, RateDependentDefaultsFollowTheConnectedRate) {
    // Without the ladspa-sdk tools there is no reference to compare with, so the test is skipped,
    // not failed.
    if (testsupport::RunCommand("command -v applyplugin >/dev/null && command -v analyseplugin >/dev/null") !=
        0)
        GTEST_SKIP() << "ladspa-sdk missing";
    testsupport::ScopedTempDir dir;
    // analyseplugin states the default as a fraction of the rate (six digits).
    ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa analyseplugin lowpass_iir_1891.so 2>&1 | "
                                      "grep -q 'default 0.0549426\\*srate'"),
              0);
    // The LADSPA rule for a high default on a logarithmic scale: a quarter of the lower bound's
    // logarithm plus three quarters of the upper's. Here that is exp(-2.3026 - 0.5989), about
    // 0.05494, so the cutoff is near 2423 Hz at 44100 and 2637 Hz at 48000.
    const double fraction = std::exp(0.25 * std::log(0.0001) + 0.75 * std::log(0.45));
    for (const DWORD rate : {44100u, 48000u})
        for (const bool isFloat : {false, true}) {
            SCOPED_TRACE(std::to_string(rate) + (isFloat ? " Hz, float" : " Hz, 16-bit"));
            const float cutoff = static_cast<float>(fraction * rate);
            char value[32];
            // Nine significant digits are enough to bring back the same float, so the tools run
            // with exactly the computed cutoff.
            std::snprintf(value, sizeof value, "%.9g", cutoff);
            std::vector<int16_t> pcm(rate / 2);
            std::vector<float> floats(pcm.size());
            uint32_t seed = 777;
            for (size_t i = 0; i < pcm.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                pcm[i] = static_cast<int16_t>(8000.0 * std::sin(2 * M_PI * 150.0 * i / rate) +
                                              static_cast<int>(seed >> 18) - 8192);
                // Dividing by a power of two is exact in float, so both formats carry the same
                // signal.
                floats[i] = static_cast<float>(pcm[i]) / 32768.0f;
            }
            WAVEFORMATEX w = Pcm16(1, rate);
            // Replaces the PCM fields that depend on the sample width; channels and rate are kept.
            if (isFloat) {
                w.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
                w.wBitsPerSample = 32;
                w.nBlockAlign = 4;
                w.nAvgBytesPerSec = rate * 4;
            }
            const BYTE* bytes = isFloat ? reinterpret_cast<const BYTE*>(floats.data())
                                        : reinterpret_cast<const BYTE*>(pcm.data());
            const LONG total = static_cast<LONG>(pcm.size() * w.nBlockAlign);

            // No state is loaded into this filter: it has to arrive at the cutoff by itself, from
            // the rate of the connection made below.
            IBaseFilter* lpf = CreateFilter(1891);
            ASSERT_NE(lpf, nullptr);
            CMediaType mt;
            ASSERT_EQ(CreateAudioMediaType(&w, &mt, TRUE), S_OK);
            // At 44100 Hz the 22050 frames make seven full blocks and one of 1050 frames; at 48000
            // Hz the 24000 frames make eight full ones.
            const LONG block = 3000 * w.nBlockAlign;
            PushSource* source = Keep(new PushSource(mt, block));
            Sink* sink = Keep(new Sink);
            IGraphBuilder* graph = GraphOf(source, sink);
            ASSERT_NE(graph, nullptr);
            ASSERT_EQ(graph->AddFilter(lpf, nullptr), S_OK);
            IPin* in = PinOf(lpf, PINDIR_INPUT);
            IPin* out = PinOf(lpf, PINDIR_OUTPUT);
            ASSERT_EQ(graph->ConnectDirect(&source->Pin(), in, &mt), S_OK);
            ASSERT_EQ(graph->ConnectDirect(out, &sink->Pin(), &mt), S_OK);
            IMediaControl* control = nullptr;
            ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
            ASSERT_EQ(control->Run(), S_OK);
            for (LONG at = 0; at < total; at += block)
                ASSERT_EQ(source->Pin().Push(bytes + at, std::min(block, total - at)), S_OK);
            control->Stop();
            ASSERT_EQ(sink->Pin().received.size(), static_cast<size_t>(total));

            if (!isFloat) {
                WriteWave(dir.file("in.wav"), w, pcm);
                ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa applyplugin -s 0 " +
                                                  dir.file("in.wav") + " " + dir.file("apply.wav") +
                                                  " lowpass_iir_1891.so lowpass_iir " + value +
                                                  " 1 >/dev/null 2>&1"),
                          0);
                const std::vector<int16_t> apply = ReadWave(dir.file("apply.wav"));
                ASSERT_GE(apply.size(), pcm.size());
                const auto* got = reinterpret_cast<const int16_t*>(sink->Pin().received.data());
                int worst = 0;
                for (size_t i = 0; i < pcm.size(); ++i)
                    worst = std::max(worst, std::abs(got[i] - apply[i]));
                EXPECT_LE(worst, 1);
            } else {
                // sox's effect chain keeps float samples to 2^-23 of full scale, and the filter
                // feeds its output back: a few of those steps apart.
                const std::string raw = dir.file("in.f32"), soxOut = dir.file("sox.f32");
                // The stream is a temporary, so the file is flushed and closed at the end of this
                // statement, before sox opens it.
                std::ofstream(raw, std::ios::binary)
                    .write(reinterpret_cast<const char*>(floats.data()), static_cast<std::streamsize>(total));
                ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa sox -D -t f32 -r " +
                                                  std::to_string(rate) + " -c 1 " + raw + " -t f32 " +
                                                  soxOut + " ladspa lowpass_iir_1891.so lowpass_iir " +
                                                  value + " 1 >/dev/null 2>&1"),
                          0);
                std::ifstream f(soxOut, std::ios::binary);
                std::vector<float> sox(pcm.size());
                f.read(reinterpret_cast<char*>(sox.data()), total);
                // A shorter output would leave zeros at the end of the vector and show up as
                // confusing sample differences; this stops first.
                ASSERT_EQ(f.gcount(), total);
                const auto* got = reinterpret_cast<const float*>(sink->Pin().received.data());
                size_t differ = 0;
                for (size_t i = 0; i < pcm.size(); ++i)
                    if (std::fabs(got[i] - sox[i]) > 1e-6f)
                        ++differ;
                EXPECT_EQ(differ, 0u);
            }
            control->Release();
            in->Release();
            out->Release();
            graph->Release();
            lpf->Release();
            source->Release();
            sink->Release();
        }
}

} // namespace

namespace {

// Reads a filter's current controls through its persisted state, the same id, count and floats
// that the tests load. The header starts as zeros, so a read that delivers nothing gives an empty
// vector; check the size before relying on an index.
std::vector<float> SavedControls(IBaseFilter* filter) {
    IPersistStream* persist = nullptr;
    filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    // FALSE leaves the filter's dirty flag alone, so that looking at the values does not count as
    // saving them.
    persist->Save(stream, FALSE);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    DWORD header[2] = {};
    stream->Read(header, 8, nullptr);
    std::vector<float> values(header[1]);
    stream->Read(values.data(), static_cast<ULONG>(values.size() * 4), nullptr);
    stream->Release();
    persist->Release();
    return values;
}

// The generic page of a plug-in with 15 controls (swh's mbeq): two pages, the second with three
// rows; a slider and a typed value reach the filter only on Apply, kept inside the port's bounds.
// A renderer's end of stream arriving on the streaming thread while the graph goes from pause to
// run completes the run once: neither lost between the pin's look at its state and the filter's
// new state, nor told twice.
TEST_F(FilterGraphTest, AnEndOfStreamMeetingTheRunCompletesItOnce) {
    const WAVEFORMATEX w = Pcm16(2, 44100);
    CMediaType mt;
    ASSERT_EQ(CreateAudioMediaType(&w, &mt, TRUE), S_OK);
    PushSource* source = Keep(new PushSource(mt, 4096));
    Sink* sink = Keep(new Sink);
    IGraphBuilder* graph = GraphOf(source, sink);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->ConnectDirect(&source->Pin(), &sink->Pin(), &mt), S_OK);
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    ASSERT_TRUE(control && events);
    // The meeting of the two threads depends on timing, so it is repeated many times; a single
    // round would rarely hit the narrow window.
    for (int round = 0; round < 300; ++round) {
        ASSERT_EQ(control->Pause(), S_OK);
        // Calls the sink's pin directly, with no data pushed before it, while the main thread goes
        // on to Run. Either one may come first.
        std::thread streaming([&] { sink->Pin().EndOfStream(); });
        ASSERT_EQ(control->Run(), S_OK);
        // The thread must be finished before the round's events are counted and the graph is
        // stopped; otherwise a late second completion could slip into the next round.
        streaming.join();
        LONG code = 0;
        // A lost end of stream shows up here as a timeout after five seconds instead of hanging
        // the test.
        ASSERT_EQ(events->WaitForCompletion(5000, &code), S_OK) << "round " << round;
        int completions = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // Empties the queue without waiting and counts the completions. It relies on the wait
        // above leaving the event in the queue, and it gives the next round a clean start.
        while (events->GetEvent(&code, &p1, &p2, 0) == S_OK)
            completions += code == EC_COMPLETE;
        ASSERT_EQ(completions, 1) << "round " << round;
        ASSERT_EQ(control->Stop(), S_OK);
    }
    events->Release();
    control->Release();
    graph->Release();
    source->Release();
    sink->Release();
}

TEST_F(FilterGraphTest, GenericPropertyPagesShowTwelvePortsEach) {
    IBaseFilter* eq = CreateFilter(1197);
    ASSERT_NE(eq, nullptr);
    ISpecifyPropertyPages* specify = nullptr;
    ASSERT_EQ(eq->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)), S_OK);
    CAUUID pages{};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    specify->Release();
    // Twelve controls fit on a page, so 15 of them need two pages, with ports 12 to 14 on the
    // second.
    ASSERT_EQ(pages.cElems, 2u);
    IPropertyPage* page = nullptr;
    ASSERT_EQ(CoCreateInstance(pages.pElems[1], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               reinterpret_cast<void**>(&page)),
              S_OK);
    // The array of page ids belongs to the caller; it is freed once the second id has been used.
    CoTaskMemFree(pages.pElems);
    IUnknown* object = eq;
    // The page gets its filter before it is activated, because the rows it builds depend on that
    // filter's ports.
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);
    HWND parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    RECT r{0, 0, 460, 320};
    ASSERT_EQ(page->Activate(parent, &r, FALSE), S_OK);
    // The page creates its window as a child of the host, which has no other children, so the
    // first child is the page.
    HWND window = GetWindow(parent, GW_CHILD);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(GetDlgItem(window, 1002), nullptr); // the third row's slider
    EXPECT_EQ(GetDlgItem(window, 1003), nullptr); // no fourth row on this page

    // Row 0 is port 12 (-70 to 30 dB): the slider's end is the upper bound.
    HWND slider = GetDlgItem(window, 1000);
    // Setting the position by message does not notify the parent, so the scroll message a user's
    // drag would cause is sent by hand, with the slider as its sender.
    SendMessageA(slider, TBM_SETPOS, TRUE, 1000);
    SendMessageA(window, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(SavedControls(eq)[12], 0.0f); // not before Apply
    // Typed values: one inside the bounds moves the slider, one outside is held to the bound,
    // text that is no number leaves the value.
    struct Typed {
        // The slider runs from 0 to 1000 over -70 to 30 dB, so -12.5 stands at (-12.5 + 70) / 100
        // * 1000 = 575. The order of the cases matters: "abc" expects 30 because the case before
        // it left the value there.
        const char* text;
        float value;
        LRESULT position;
    };
    // Row 1 of this page, which is port 13; its slider has the id 1001.
    HWND field = GetDlgItem(window, 2001);
    for (const Typed& t :
         {Typed{"-12.5", -12.5f, 575}, Typed{"500", 30.0f, 1000}, Typed{"abc", 30.0f, 1000}}) {
        SetWindowTextA(field, t.text);
        // Changing the text alone does not commit it; the page takes the value when the field
        // loses focus, which this message imitates.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(2001, EN_KILLFOCUS), reinterpret_cast<LPARAM>(field));
        EXPECT_EQ(SendMessageA(GetDlgItem(window, 1001), TBM_GETPOS, 0, 0), t.position) << t.text;
    }
    ASSERT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    const std::vector<float> values = SavedControls(eq);
    ASSERT_EQ(values.size(), 15u);
    // Port 12 got its value from the slider and port 13 from the typed text, so both ways of
    // editing are seen to reach the filter.
    EXPECT_EQ(values[12], 30.0f);
    EXPECT_EQ(values[13], 30.0f);
    EXPECT_EQ(values[0], 0.0f); // the first page's ports are not this page's

    EXPECT_EQ(page->Deactivate(), S_OK);
    // Makes the page let go of the filter before the page itself is released.
    page->SetObjects(0, nullptr);
    page->Release();
    DestroyWindow(parent);
    eq->Release();
}

} // namespace

namespace {

// The graph lists its filters in the order they were added, as they were when the listing began:
// a filter removed meanwhile is still handed out by the listing (with a reference), a clone
// continues from the same place.
TEST_F(FilterGraphTest, EnumFiltersListsTheFiltersAsTheyWere) {
    const WAVEFORMATEX w = Pcm16(2, 44100);
    CMediaType mt;
    ASSERT_EQ(CreateAudioMediaType(&w, &mt, TRUE), S_OK);
    PushSource* source = Keep(new PushSource(mt, 4096));
    Sink* sink = Keep(new Sink);
    IGraphBuilder* graph = GraphOf(source, sink);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->EnumFilters(nullptr), E_POINTER);
    IEnumFilters* list = nullptr;
    ASSERT_EQ(graph->EnumFilters(&list), S_OK);
    // Removed after the listing was made but before anything was fetched from it, so the sink must
    // come from the listing's own record.
    ASSERT_EQ(graph->RemoveFilter(sink), S_OK);
    IBaseFilter* got[3] = {};
    ULONG fetched = 0;
    ASSERT_EQ(list->Next(1, got, &fetched), S_OK);
    // The cast picks the IBaseFilter part of the object, so that the comparison is between
    // pointers of the same interface.
    EXPECT_EQ(got[0], static_cast<IBaseFilter*>(source));
    IEnumFilters* clone = nullptr;
    // Cloned after one filter was fetched, so the clone has the sink as its next entry. Moving the
    // original on afterwards must not move the clone.
    ASSERT_EQ(list->Clone(&clone), S_OK);
    // Three are asked for and one is left: S_FALSE reports the shortfall, and fetched tells how
    // many entries of the array are valid and need releasing.
    EXPECT_EQ(list->Next(3, got + 1, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[1], static_cast<IBaseFilter*>(sink));
    IBaseFilter* fromClone = nullptr;
    // The count pointer may be null when a single item is requested.
    ASSERT_EQ(clone->Next(1, &fromClone, nullptr), S_OK);
    EXPECT_EQ(fromClone, static_cast<IBaseFilter*>(sink));
    fromClone->Release();
    // The clone stands at its end, so skipping one more falls short. After the reset, skipping two
    // uses up the list exactly, which still counts as success.
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    ASSERT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Skip(2), S_OK);
    clone->Release();
    // Each pointer handed out by Next carries its own reference, separate from those of the graph
    // and the test.
    got[0]->Release();
    got[1]->Release();
    list->Release();
    // A fresh listing has the source alone.
    ASSERT_EQ(graph->EnumFilters(&list), S_OK);
    // Fills got[0] again and leaves got[1] with its old, already released pointer, so just the
    // first entry is released below.
    EXPECT_EQ(list->Next(2, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    got[0]->Release();
    list->Release();
    graph->Release();
    source->Release();
    sink->Release();
}

} // namespace
