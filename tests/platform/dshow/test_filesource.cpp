// The file source and the AVI splitter of the graph: bytes pulled as the file holds them, the
// splitter's video pin and seeking on an AVI made by ffmpeg (beside ffprobe), and the parameter
// values filter modules keep.
#include "TestSupport.h"
#include "dshow/AvFilters.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/FrameAccess.h"
#include "dshow/ModuleParameters.h"
#include "dshow/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Holds one COM reference and releases it on destruction, which keeps the count right even when a
// failed ASSERT returns early. Use out() only while p is null, because it hands over the raw slot
// without releasing what is there. Do not copy a Ref: the implicit copy adds no reference, so both
// destructors would release the same one.
template <typename T> struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p)
            p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
};

std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end()); // test paths are ASCII
}

// Members are destroyed in reverse order: source, then graph, then dir. Keeping dir first in the
// list means the directory outlives the objects that may still have a file in it open.
class GraphSource : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.out()),
                  S_OK);
        ASSERT_EQ(
            CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.out()),
            S_OK);
        ASSERT_TRUE(SUCCEEDED(graph.p->AddFilter(source.p, u"Source")));
    }
    // Returns the raw HRESULT so that tests can check refusals as well as success. The query is
    // checked with EXPECT because ASSERT needs a function returning void.
    HRESULT Load(const std::string& path) {
        Ref<IFileSourceFilter> load;
        EXPECT_EQ(source.p->QueryInterface(IID_IFileSourceFilter, load.out()), S_OK);
        const std::u16string wide = Wide(path);
        return load.p->Load(wide.c_str(), nullptr);
    }
    testsupport::ScopedTempDir dir;
    Ref<IGraphBuilder> graph;
    Ref<IBaseFilter> source;
};

TEST_F(GraphSource, PullsTheFilesBytes) {
    const std::string path = dir.file("bytes.bin");
    std::vector<BYTE> bytes(100000);
    // The i >> 8 term makes neighbouring 256-byte blocks differ: byte 0 is 0 and byte 256 is 1.
    // With i * 131 alone the pattern would repeat every 256 bytes, and a read misplaced by such a
    // multiple would still match.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = BYTE(i * 131 + (i >> 8));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // This comes before the good load on purpose: a failed Load must leave the source still able
    // to take a file.
    EXPECT_EQ(Load(dir.file("missing.bin")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(Load(path), S_OK);
    EXPECT_EQ(Load(path), E_UNEXPECTED); // one file per source

    IPin* pin = dshow::FindPinOf(source.p, PINDIR_OUTPUT, false);
    ASSERT_NE(pin, nullptr);
    Ref<IAsyncReader> reader;
    ASSERT_EQ(pin->QueryInterface(IID_IAsyncReader, reader.out()), S_OK);
    // The reader interface holds its own reference, so the pin's can go here.
    pin->Release();
    LONGLONG total = 0, available = 0;
    ASSERT_EQ(reader.p->Length(&total, &available), S_OK);
    EXPECT_EQ(total, LONGLONG(bytes.size()));
    // The file has 100000 bytes. A read at 99995 for 10 gets 100000 - 99995 = 5 of them and
    // S_FALSE, and one starting past the end gets none, also with S_FALSE. Negative positions or
    // lengths are errors, while a length of zero succeeds.
    const struct {
        LONGLONG at;
        LONG length;
        HRESULT answer;
        LONG valid; // bytes that must equal the file's
    } cases[] = {{0, 16, S_OK, 16},         {4096, 5000, S_OK, 5000}, {99990, 10, S_OK, 10},
                 {99995, 10, S_FALSE, 5},   {200000, 4, S_FALSE, 0},  {-1, 4, E_INVALIDARG, 0},
                 {10, -3, E_INVALIDARG, 0}, {50, 0, S_OK, 0}};
    for (const auto& c : cases) {
        // At least one byte is allocated: a length of -3 cast to size_t would be enormous, and a
        // length of 0 could leave data() null.
        std::vector<BYTE> got(size_t(std::max<LONG>(c.length, 1)), 0xEE);
        EXPECT_EQ(reader.p->SyncRead(c.at, c.length, got.data()), c.answer) << c.at << "+" << c.length;
        for (LONG i = 0; i < c.valid; ++i)
            ASSERT_EQ(got[size_t(i)], bytes[size_t(c.at + i)]) << c.at << "+" << i;
    }
    // Queued requests: read where the sample's times say (bytes times 10^7), answered in order.
    ALLOCATOR_PROPERTIES want{2, 4096, 1, 0};
    Ref<IMemAllocator> allocator;
    ASSERT_EQ(reader.p->RequestAllocator(nullptr, &want, &allocator.p), S_OK);
    // GetBuffer fails on an allocator that has not been committed.
    ASSERT_EQ(allocator.p->Commit(), S_OK);
    const LONGLONG starts[] = {8192, 99000};
    for (size_t k = 0; k < 2; ++k) {
        IMediaSample* sample = nullptr;
        ASSERT_EQ(allocator.p->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        // Position and length both travel in the times: 8192 becomes 81920000000, and the stop
        // time lies 4096 * 10^7 later. That exceeds 32 bits, so the arithmetic has to stay in
        // LONGLONG.
        REFERENCE_TIME from = starts[k] * 10000000, to = (starts[k] + 4096) * 10000000;
        sample->SetTime(&from, &to);
        // The sample is not released here, since its reference comes back through WaitForNext. The
        // tag is k + 1 so that it differs from the 0 that user starts with.
        ASSERT_EQ(reader.p->Request(sample, DWORD_PTR(k + 1)), S_OK);
    }
    for (size_t k = 0; k < 2; ++k) {
        IMediaSample* sample = nullptr;
        DWORD_PTR user = 0;
        const HRESULT hr = reader.p->WaitForNext(1000, &sample, &user);
        EXPECT_EQ(hr, k == 0 ? S_OK : S_FALSE); // the second one runs past the end
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(user, DWORD_PTR(k + 1));
        // The first request gets its full 4096 bytes; the second starts at 99000 and gets 100000 -
        // 99000 = 1000.
        const LONG expected = LONG(std::min<LONGLONG>(4096, LONGLONG(bytes.size()) - starts[k]));
        EXPECT_EQ(sample->GetActualDataLength(), expected);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        EXPECT_EQ(std::memcmp(data, bytes.data() + starts[k], size_t(expected)), 0);
        sample->Release();
    }
    // WaitForNext handed back the caller's own reference: released once, both are free again.
    IMediaSample* again[2] = {};
    // Both buffers are held at once, which proves that two are free and not one handed out twice.
    // AM_GBF_NOWAIT turns a leaked sample into a failure instead of a test that hangs.
    for (IMediaSample*& s : again)
        EXPECT_EQ(allocator.p->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    for (IMediaSample* s : again)
        if (s)
            s->Release();
    IMediaSample* none = nullptr;
    DWORD_PTR user = 0;
    EXPECT_EQ(reader.p->WaitForNext(0, &none, &user), VFW_E_TIMEOUT);
    allocator.p->Decommit();
}

TEST_F(GraphSource, AviSplitterOffersTheVideoStreamAndSeeks) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    const std::string path = dir.file("clip.avi");
    // Two seconds at 25 frames per second give 50 frames, the number behind the duration checks
    // below.
    ASSERT_EQ(
        testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25 "
                                "-t 2 -c:v mpeg4 -q:v 3 " +
                                path),
        0);
    ASSERT_EQ(Load(path), S_OK);
    Ref<IBaseFilter> splitter;
    ASSERT_EQ(
        CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, splitter.out()),
        S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.p->AddFilter(splitter.p, u"Splitter")));
    // Both filters must be in the graph before this. The splitter's output pin is looked up only
    // after connecting, since it depends on the file's content.
    ASSERT_EQ(dshow::ConnectFilters(graph.p, source.p, splitter.p), S_OK);

    IPin* out = dshow::FindPinOf(splitter.p, PINDIR_OUTPUT, false);
    ASSERT_NE(out, nullptr);
    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(out->EnumMediaTypes(&types), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(types->Next(1, &mt, &fetched), S_OK);
    types->Release();
    EXPECT_EQ(mt->majortype, MEDIATYPE_Video);
    // The code is read from its low byte up: 4D, 50, 34, 56 spell M, P, 4, V.
    EXPECT_EQ(mt->subtype, dshow::FourccSubtype(0x5634504D /* 'MP4V' */));
    // This has to be an ASSERT, because the cast below is valid only for this format type.
    ASSERT_EQ(mt->formattype, FORMAT_VideoInfo2);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat);
    std::string probed;
    testsupport::RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
                            "-of csv=p=0 " +
                                path,
                            &probed);
    EXPECT_EQ(std::to_string(vih->bmiHeader.biWidth) + "," + std::to_string(vih->bmiHeader.biHeight),
              probed.substr(0, probed.find('\n')));
    // In units of 100 ns, one frame lasts 10000000 / 25 = 400000.
    EXPECT_EQ(vih->AvgTimePerFrame, 400000);
    EXPECT_EQ(vih->dwInterlaceFlags, 0u);
    // The caller owns the media type. vih points into its format block, so it must not be used
    // after this.
    DeleteMediaType(mt);

    Ref<IMediaSeeking> seeking;
    ASSERT_EQ(out->QueryInterface(IID_IMediaSeeking, seeking.out()), S_OK);
    out->Release();
    LONGLONG duration = 0, converted = 0;
    ASSERT_EQ(seeking.p->GetDuration(&duration), S_OK);
    // 50 frames * 400000 = 20000000, in the media time that applies until another format is set.
    EXPECT_EQ(duration, 20000000);
    // The format is lasting state: durations are counted in frames from here on, including the one
    // the graph reports further down.
    ASSERT_EQ(seeking.p->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    ASSERT_EQ(seeking.p->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 50);
    // Both formats are named in the call: frame 25 starts at 25 * 400000 = 10000000.
    ASSERT_EQ(seeking.p->ConvertTimeFormat(&converted, &TIME_FORMAT_MEDIA_TIME, 25, &TIME_FORMAT_FRAME),
              S_OK);
    EXPECT_EQ(converted, 10000000);
    GUID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(seeking.p->SetTimeFormat(&unknown), E_INVALIDARG);
    // The graph seeks through the filters at the ends of its chains: here the splitter itself.
    Ref<IMediaSeeking> graphSeeking;
    ASSERT_EQ(graph.p->QueryInterface(IID_IMediaSeeking, graphSeeking.out()), S_OK);
    // Cleared because it still holds 50, which would let the graph's check pass even if nothing
    // were written.
    duration = 0;
    EXPECT_EQ(graphSeeking.p->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 50);
    // The graph going away takes the connection with it: the splitter holds the source no more.
    graphSeeking.p->Release();
    // Nulled so that the Ref destructor does not release it a second time. This interface also
    // counts as a reference to the graph, so it has to go before the graph can be destroyed.
    graphSeeking.p = nullptr;
    graph.p->Release();
    graph.p = nullptr;
    // Release returns the remaining count, so the AddRef and Release pair reads it without
    // changing it. One means only the fixture's reference is left, although the splitter is still
    // alive.
    source.p->AddRef();
    EXPECT_EQ(source.p->Release(), 1u);
}

TEST_F(GraphSource, SplitterRefusesWhatIsNoAvi) {
    const std::string path = dir.file("junk.avi");
    {
        // The inner scope closes the stream, so everything is on disk before Load.
        std::ofstream f(path, std::ios::binary);
        f << "RIFF\x10\0\0\0AVI LIST";
        for (int i = 0; i < 3000; ++i)
            f.put(char(i));
    }
    // Loading succeeds because the source does not judge the content; the refusal comes only when
    // the splitter is connected.
    ASSERT_EQ(Load(path), S_OK);
    Ref<IBaseFilter> splitter;
    ASSERT_EQ(
        CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, splitter.out()),
        S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.p->AddFilter(splitter.p, u"Splitter")));
    EXPECT_TRUE(FAILED(dshow::ConnectFilters(graph.p, source.p, splitter.p)));
    EXPECT_EQ(dshow::FindPinOf(splitter.p, PINDIR_OUTPUT, false), nullptr);
}

// Filters from module files by class id: the renderer's module, a class it does not have, a
// module that is not there.
TEST(FilterModules, MadeByClassFromTheirFile) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::string module = std::string(CODECKIT_DIR) + "/qzvrend2.ax";
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(dshow::CreateFilterFromModule(module.c_str(), CLSID_FrameDeliveringRenderer, &filter), S_OK);
    ASSERT_NE(filter, nullptr);
    Ref<IRendererFrameAccess> access;
    EXPECT_EQ(filter->QueryInterface(IID_IRendererFrameAccess, access.out()), S_OK);
    EXPECT_EQ(access.p->SetRequestedSubtype(&MEDIASUBTYPE_YV12), E_INVALIDARG);
    BITMAPINFOHEADER* frame = nullptr;
    EXPECT_EQ(access.p->GetNextFrame(0, &frame, nullptr, nullptr),
              VFW_E_WRONG_STATE); // stopped: nothing comes
    filter->Release();
    // A non-null marker, never dereferenced, shows that a failed call itself sets the output
    // pointer to null.
    filter = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(dshow::CreateFilterFromModule(module.c_str(), CLSID_AviSplitter, &filter),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(filter, nullptr);
    EXPECT_TRUE(
        FAILED(dshow::CreateFilterFromModule("/no/such/module.ax", CLSID_FrameDeliveringRenderer, &filter)));
    EXPECT_EQ(filter, nullptr);
}

TEST(ModuleParameters, TypedValuesCommittedTogether) {
    const GUID a = {0x1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}}, b = {0x2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}},
               other = {0x3, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
    const dshow::ModuleParameterInfo table[] = {{&a, MODPARAM_I4}, {&b, MODPARAM_I2}};
    dshow::CModuleParameterSet set(table, 2);
    // Too large for 16 bits, so a value cut down on its way through the set would be noticed.
    const int32_t big = 20000000;
    const int16_t one = 1;
    EXPECT_EQ(set.IsSupported(&a), S_OK);
    // S_FALSE is a success code, so SUCCEEDED cannot tell an unsupported parameter from a
    // supported one; compare with S_OK.
    EXPECT_EQ(set.IsSupported(&other), S_FALSE);
    EXPECT_EQ(set.SetValue(&other, MODPARAM_I4, &big, 4), E_NOTIMPL);
    EXPECT_EQ(set.SetValue(&a, MODPARAM_I2, &one, 2), E_INVALIDARG); // not the parameter's type
    EXPECT_EQ(set.SetValue(&a, MODPARAM_I4, &big, 2), E_INVALIDARG); // not its size
    ASSERT_EQ(set.SetValue(&a, MODPARAM_I4, &big, 4), S_OK);
    ASSERT_EQ(set.SetValue(&b, MODPARAM_I2, &one, 2), S_OK);
    // SetValue only stages a value. Until Commit runs, Committed answers with the caller's
    // fallback, here -7, which matches neither staged value.
    EXPECT_EQ(set.Committed(a, -7), -7);
    ASSERT_EQ(set.Commit(), S_OK);
    EXPECT_EQ(set.Committed(a, -7), 20000000);
    EXPECT_EQ(set.Committed(b, -7), 1);
    int16_t back = 0;
    EXPECT_EQ(set.GetValue(&b, MODPARAM_I2, &back, 2), S_OK);
    EXPECT_EQ(back, 1);
}

} // namespace
