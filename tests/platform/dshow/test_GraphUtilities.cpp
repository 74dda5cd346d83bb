// The capture code's graph and pin utilities on a graph of the test camera, the Smart Tee and
// Null Renderers: pin searches and their 0/1 answers, counts, removal of lone filters and of
// upstream chains (stopping at a splitter), terminal filters, the connection's picture format.
#include "TestSupport.h"
#include "dshow/CaptureDevices.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/graph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Builds a small capture graph afresh for each test that uses it, where the camera feeds the tee,
// the tee's two outputs feed the first two renderers and the third renderer stays unconnected. The
// members hold references of their own beside those of the graph, so a test may remove filters
// from the graph and still compare or release the pointers. Expected counts and pin names in the
// tests follow from this layout, so a change to the wiring changes their numbers too.
class GraphUtilities : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before COM or the device enumerator is touched, and cleared again in TearDown so
        // that later tests in the process don't inherit it.
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        // SUCCEEDED rather than equality with S_OK, because CoInitializeEx answers S_FALSE on a
        // thread that is already initialised.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
        ICreateDevEnum* devEnum = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)));
        IEnumMoniker* list = nullptr;
        // An empty category gives S_FALSE and a null enumerator, so insisting on S_OK also guards
        // the Next call below.
        ASSERT_EQ(S_OK, devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0));
        IMoniker* m = nullptr;
        ASSERT_EQ(S_OK, list->Next(1, &m, nullptr));
        ASSERT_EQ(S_OK,
                  m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&camera)));
        // The bound filter carries its own reference, so the moniker and both enumerators can go
        // while the camera lives on.
        m->Release();
        list->Release();
        devEnum->Release();
        tee = Make(CLSID_SmartTee);
        // The loop variable refers to the array element itself; a copy would leave the member
        // pointers null.
        for (IBaseFilter*& n : nulls)
            n = Make(CLSID_NullRenderer);
        // Filters have to be in the graph before their pins can be connected, so all five are
        // added first.
        graph->AddFilter(camera, u"Camera");
        graph->AddFilter(tee, u"Tee");
        graph->AddFilter(nulls[0], u"Null 0");
        graph->AddFilter(nulls[1], u"Null 1");
        graph->AddFilter(nulls[2], u"Null 2");
        // camera -> tee -> (capture) null 0, (preview) null 1; null 2 alone.
        ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, camera, tee, nullptr, TRUE));
        ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, tee, nulls[0], nullptr, TRUE));
        // Takes the tee's remaining output. The pin search test relies on both outputs being in
        // use when it expects no free one.
        ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, tee, nulls[1], nullptr, TRUE));
    }
    // Gives back the references made in SetUp. This balances whether or not a test has removed
    // filters, since removal drops the graph's own reference.
    void TearDown() override {
        for (IBaseFilter* n : nulls)
            n->Release();
        tee->Release();
        camera->Release();
        graph->Release();
        unsetenv("MOVANTO_TEST_CAPTURE");
    }
    // Hands the caller a reference to release. The check is an EXPECT because a failing ASSERT
    // returns without a value, which does not compile in a function that returns one.
    static IBaseFilter* Make(REFCLSID clsid) {
        IBaseFilter* f = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&f)));
        return f;
    }
    static std::u16string NameOf(IPin* pin) {
        PIN_INFO info{};
        pin->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the owning filter, which the caller must give back. The
        // name is an array inside the struct and stays readable afterwards.
        if (info.pFilter)
            info.pFilter->Release();
        return info.achName;
    }
    int FilterCount() {
        IEnumFilters* e = nullptr;
        graph->EnumFilters(&e);
        IBaseFilter* f = nullptr;
        int n = 0;
        // Next answers S_OK while it delivers a filter and S_FALSE at the end. Each delivered
        // filter comes with a reference, released as soon as it is counted.
        while (e->Next(1, &f, nullptr) == S_OK) {
            ++n;
            f->Release();
        }
        e->Release();
        return n;
    }
    IGraphBuilder* graph = nullptr;
    IBaseFilter* camera = nullptr;
    IBaseFilter* tee = nullptr;
    IBaseFilter* nulls[3] = {};
};

TEST_F(GraphUtilities, PinSearchesAnswerZeroForFoundAndOneForNone) {
    struct Case {
        const char* what;
        int result;
        const char16_t* pin;
    };
    IPin* p = nullptr;
    // The search in the argument has already run when this body starts, so p holds its answer.
    // Resetting p to null afterwards makes a following search without a result show up as an empty
    // name instead of the previous pin's.
    auto run = [&](int r) {
        std::u16string name = p ? NameOf(p) : u"";
        if (p)
            p->Release();
        p = nullptr;
        return std::make_pair(r, name);
    };
    // A braced list is evaluated from left to right, which lets all the searches share the one p.
    const std::pair<int, std::u16string> results[] = {
        run(dshow::FindPinByMajorType(camera, MEDIATYPE_Video, &p)),
        run(dshow::FindAudioPin(camera, &p)),
        run(dshow::FindOutputPinByMajorType(camera, MEDIATYPE_Video, &p, TRUE)),
        run(dshow::FindPinByName(camera, &p, u"Preview")),
        run(dshow::FindPinByName(camera, &p, u"preview")),
        run(dshow::FindInputPin(nulls[0], &p, FALSE)),
        run(dshow::FindInputPin(nulls[0], &p, TRUE)),
        run(dshow::FindOutputPin(nulls[0], &p)),
        run(dshow::FindUnconnectedOutputPin(tee, &p)),
        run(dshow::FindPinByMajorType(nullptr, MEDIATYPE_Video, &p)),
    };
    // Matched with the results by index, so both lists must keep the same order. The first search
    // answers Capture although that pin is connected; the third passes TRUE, skips it and answers
    // Preview.
    const Case expected[] = {{"video pin", 0, u"Capture"},         {"audio pin", 0, u"Audio"},
                             {"free video output", 0, u"Preview"}, {"by name", 0, u"Preview"},
                             {"names are case-sensitive", 1, u""}, {"connected input", 0, u"In"},
                             {"free input only", 1, u""},          {"renderer has no output", 1, u""},
                             {"tee outputs both taken", 1, u""},   {"no filter", 1, u""}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(expected[i].result, results[i].first) << expected[i].what;
        EXPECT_EQ(std::u16string(expected[i].pin), results[i].second) << expected[i].what;
    }
    // A null filter gives a failure code here, whereas FindPinByMajorType above answers a plain 1
    // for it.
    EXPECT_EQ(E_FAIL, dshow::FindOutputPin(nullptr, &p));
    EXPECT_EQ(1, dshow::ConnectFilters(graph, camera, nullptr, nullptr, TRUE));
}

TEST_F(GraphUtilities, CountsAndTheConnectionsPictureFormat) {
    int in = 0, out = 0;
    EXPECT_EQ(0, dshow::CountPins(tee, &in, &out));
    EXPECT_EQ(1, in);
    EXPECT_EQ(2, out);
    in = out = 0;
    // Counts connected pins alone: the camera also has Preview and Audio, but just Capture leads
    // anywhere, so out is 1.
    dshow::CountConnectedPins(camera, &in, &out);
    EXPECT_EQ(0, in);
    EXPECT_EQ(1, out);
    EXPECT_EQ(E_POINTER, dshow::CountPins(nullptr, &in, &out));
    IPin* capture = nullptr;
    camera->FindPin(u"Capture", &capture);
    // The starting values here and below are ones the connection would not produce, so a field
    // that was left alone can be told from one that was written.
    RECT size{-1, -1, 0, 0};
    double rate = 0, aspect = -1;
    DWORD interlace = 7;
    BITMAPINFOHEADER header{};
    EXPECT_EQ(0, dshow::GetConnectedVideoFormat(capture, &size, &rate, &aspect, &interlace, &header));
    EXPECT_EQ(720, size.right);
    EXPECT_EQ(576, size.bottom);
    EXPECT_EQ(-1, size.left) << "left and top untouched";
    EXPECT_DOUBLE_EQ(25.0, rate);
    EXPECT_EQ(-1, aspect) << "a VIDEOINFOHEADER type says no aspect";
    EXPECT_EQ(7u, interlace);
    EXPECT_EQ(16, header.biBitCount);
    // The rectangle is required, while the aspect, interlace and header pointers may be null, as
    // the call on the audio pin shows.
    EXPECT_EQ(E_POINTER, dshow::GetConnectedVideoFormat(capture, nullptr, &rate, nullptr, nullptr, nullptr));
    // An unconnected pin leaves everything as it was.
    IPin* audio = nullptr;
    camera->FindPin(u"Audio", &audio);
    RECT untouched{1, 2, 3, 4};
    // The answer is 0 for an unconnected pin too, so a caller can't learn from the result whether
    // a format was found.
    EXPECT_EQ(0, dshow::GetConnectedVideoFormat(audio, &untouched, &rate, nullptr, nullptr, nullptr));
    EXPECT_EQ(3, untouched.right);
    audio->Release();
    capture->Release();
}

TEST_F(GraphUtilities, RemovalOfLoneFiltersAndOfUpstreamChainsStopsAtTheTee) {
    int removed = -1;
    EXPECT_EQ(0, dshow::RemoveUnconnectedFilters(graph, &removed));
    // Just the third renderer has no connection, which takes the graph from five filters to four.
    EXPECT_EQ(1, removed);
    EXPECT_EQ(4, FilterCount());
    // Both renderers are of the kept class: nothing else ends a chain.
    IBaseFilter* other = nullptr;
    EXPECT_EQ(1, dshow::FindOtherTerminalFilter(graph, &other, CLSID_NullRenderer));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(1, dshow::RemoveOtherRendererChain(graph, CLSID_NullRenderer));
    // Kept class the tee: the last renderer in graph order is the other one; no terminal is a tee.
    EXPECT_EQ(E_INVALIDARG, dshow::FindOtherTerminalFilter(graph, &other, CLSID_SmartTee));
    // A filter is handed out together with the failure code, and it carries a reference that must
    // be released.
    ASSERT_EQ(nulls[1], other);
    other->Release();
    // Renderer 0 goes; its upstream tee has two outputs and stays, and so does the camera.
    EXPECT_EQ(0, dshow::RemoveFilterAndUpstream(graph, nulls[0]));
    // One less than the four counted before, which also shows that the RemoveOtherRendererChain
    // call answering 1 took nothing out.
    EXPECT_EQ(3, FilterCount());
    EXPECT_TRUE(dshow::AreFiltersConnected(camera, tee));
    // No filter of the class: nothing is inserted.
    IBaseFilter* inserted = nullptr;
    EXPECT_EQ(E_FAIL, dshow::InsertFilterBefore(graph, nullptr, CLSID_NullRenderer, CLSID_VideoRenderer,
                                                nullptr, u"x", &inserted));
    EXPECT_EQ(nullptr, inserted);
    EXPECT_EQ(3, FilterCount());
    // Everything downstream of the camera goes; the camera stays.
    dshow::RemoveDownstream(graph, camera);
    EXPECT_EQ(1, FilterCount());
    EXPECT_EQ(0, dshow::RemoveAllFilters(graph));
    EXPECT_EQ(0, FilterCount());
}

TEST_F(GraphUtilities, AFilterThatCannotBeMadeComesFromItsModuleOrNotAtAll) {
    IBaseFilter* f = nullptr;
    // A class of the graph: made as it is.
    EXPECT_EQ(S_OK, dshow::AddFilterByCLSIDRegistering(graph, "qzmultee", CLSID_NullRenderer, &f, u"Null 3",
                                                       IID_IBaseFilter, nullptr));
    ASSERT_NE(nullptr, f);
    f->Release();
    // An unknown class with no module file: a failure, nothing handed out, nothing registered.
    const CLSID unknown = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_TRUE(FAILED(dshow::AddFilterByCLSIDRegistering(graph, "no-such-module", unknown, &f, u"x",
                                                          IID_IBaseFilter, nullptr)));
    // Until this call f still held the pointer released above, so null here means that the call
    // itself clears its output on failure.
    EXPECT_EQ(nullptr, f);
    EXPECT_EQ(E_POINTER, dshow::AddFilterByCLSIDRegistering(graph, "x", unknown, nullptr, u"x",
                                                            IID_IBaseFilter, nullptr));
}

TEST(GraphUtilityStrings, ConversionsAndTaskCopies) {
    WCHAR* wide = dshow::AnsiToWide("Capture");
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(std::u16string(u"Capture"), std::u16string(wide));
    char* back = dshow::WideToAnsi(wide);
    EXPECT_STREQ("Capture", back);
    // Both conversions return arrays from new[] that the caller owns, while the CoTaskStrDup copy
    // below must go back through CoTaskMemFree.
    delete[] wide;
    delete[] back;
    char* copy = nullptr;
    // Here 1 means success and 0 failure, the reverse of the pin searches.
    EXPECT_EQ(1, dshow::CoTaskStrDup(&copy, "RegModule"));
    EXPECT_STREQ("RegModule", copy);
    CoTaskMemFree(copy);
    EXPECT_EQ(0, dshow::CoTaskStrDup(nullptr, "x"));
    EXPECT_EQ(0, dshow::CoTaskStrDup(&copy, nullptr));
    EXPECT_EQ(E_POINTER, dshow::DumpGraph(nullptr, "DShow PREVIEW Graph:\n", "C:\\DShow_Preview_Graph.grf"));
    const CLSID avi = {0xB9C7DA5C, 0x0ADE, 0x459A, {0x87, 0xFB, 0x61, 0x43, 0x8A, 0x8F, 0x67, 0x26}};
    EXPECT_TRUE(dshow::IsAviReaderClass(avi));
    EXPECT_FALSE(dshow::IsAviReaderClass(CLSID_FilterGraph));
}

} // namespace
