// The capture engine's builders over the platform's: what each kind answers, forwarding without
// an inner builder, and rendering a source into a display mode's input or renderer filter.
#include "../../platform/dshow/PictureSource.h"
#include "TestSupport.h"
#include "preview/CaptureGraphBuilder.h"
#include "preview/DShowVideoMode.h"
#include "preview/VfWVideoMode.h"

#include <dshow/DirectShowUtilities.h>
#include <dshow/graph.h>

#include <gtest/gtest.h>

namespace {

using testsupport::PictureSource;

// Builds the type the sources in these tests offer: 32 by 16 YUY2 at 16 bits a pixel, so a full
// picture is 32 * 16 * 2 = 1024 bytes. The header starts zeroed, which leaves the rectangles, bit
// rate and frame time at 0. SetFormat copies the block, so the local header may go out of scope.
CMediaType Yuy2Type() {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    VIDEOINFOHEADER v{};
    v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v.bmiHeader.biWidth = 32;
    v.bmiHeader.biHeight = 16;
    v.bmiHeader.biPlanes = 1;
    v.bmiHeader.biBitCount = 16;
    v.bmiHeader.biCompression = 0x32595559;
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof v);
    return mt;
}

// A mode whose input filter takes nothing (a source filter) and whose renderer is a real one.
class SplitMode final : public IWoxDShowVideoMode {
public:
    // Takes no references: both filters must be non-null and outlive the mode.
    SplitMode(IBaseFilter* input, IBaseFilter* renderer) : m_input(input), m_renderer(renderer) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        // Only the graph-mode interface and IUnknown are answered. No AddRef goes with the
        // pointer, because the count below is a constant.
        if (IsEqualGUID(riid, IID_IWoxDShowVideoMode) || IsEqualGUID(riid, IID_IUnknown)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The fixed counts mean that no Release deletes the object, so a test can keep it on the
    // stack.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Notify(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetGraphInfo(VideoModeGraphInfo*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputFilter(IUnknown** f) override { return Give(m_input, f); }
    STDMETHODIMP GetRendererFilter(IUnknown** f) override { return Give(m_renderer, f); }
    STDMETHODIMP BuildGraph(int) override { return S_OK; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP OnTimer(int) override { return E_NOTIMPL; }

private:
    // Hands out a filter with a reference of its own, which the caller has to release, as COM
    // getters do.
    static HRESULT Give(IBaseFilter* filter, IUnknown** out) {
        filter->AddRef();
        *out = filter;
        return S_OK;
    }
    IBaseFilter* m_input;
    IBaseFilter* m_renderer;
};

// Gives each test its own COM apartment and an empty filter graph.
class CaptureBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The graph classes are registered before CoCreateInstance asks for CLSID_FilterGraph.
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
    }
    void TearDown() override {
        // The graph goes while COM is still initialised. Tests release their builders, modes and
        // filters before they return, so nothing of theirs outlives the apartment.
        graph->Release();
        CoUninitialize();
    }
    IGraphBuilder* graph = nullptr;
};

TEST_F(CaptureBuilderTest, KindsAnswerTheirInterfacesAndForwardOnlyWithAnInnerBuilder) {
    // The first out pointer is required. The second is optional and decides the kind: with null
    // the object answers only the first pair of interfaces, with a pointer it answers both pairs.
    EXPECT_EQ(CreateCaptureGraphBuilder(nullptr, nullptr), E_POINTER);
    IWoxCaptureGraphBuilder* first = nullptr;
    ASSERT_EQ(CreateCaptureGraphBuilder(&first, nullptr), S_OK);
    IWoxCaptureGraphBuilder* both = nullptr;
    IWoxCaptureGraphBuilder2* second = nullptr;
    ASSERT_EQ(CreateCaptureGraphBuilder(&both, &second), S_OK);
    ASSERT_NE(second, nullptr);
    // Each row asks one object for one interface. The last row is an interface that even the
    // fuller kind refuses.
    struct {
        IUnknown* object;
        const GUID* iid;
        bool answered;
    } asks[] = {{first, &IID_IWoxCaptureGraphBuilder, true},  {first, &IID_ICaptureGraphBuilder, true},
                {first, &IID_ICaptureGraphBuilder2, false},   {first, &IID_IWoxCaptureGraphBuilder2, false},
                {both, &IID_ICaptureGraphBuilder2, true},     {both, &IID_IWoxCaptureGraphBuilder2, true},
                {second, &IID_IWoxCaptureGraphBuilder, true}, {both, &IID_IVideoWindow, false}};
    for (const auto& a : asks) {
        // Starts as a non-null value, so a refusal passes only if QueryInterface itself writes
        // null.
        void* got = reinterpret_cast<void*>(1);
        const HRESULT hr = a.object->QueryInterface(*a.iid, &got);
        EXPECT_EQ(SUCCEEDED(hr), a.answered);
        EXPECT_EQ(got != nullptr, a.answered);
        if (got)
            static_cast<IUnknown*>(got)->Release();
    }
    EXPECT_EQ(first->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // Through both kinds: the graph set and read back.
    EXPECT_EQ(second->SetFiltergraph(graph), S_OK);
    // The graph was set through one pointer and is read through the other, which shows that both
    // reach the same inner builder. The getter's reference is released below.
    IGraphBuilder* back = nullptr;
    EXPECT_EQ(both->GetFiltergraph(&back), S_OK);
    EXPECT_EQ(back, graph);
    back->Release();

    // The first Reset drops the inner builder. The second finds none and fails, and that is the
    // state the following calls need.
    EXPECT_EQ(both->Reset(), S_OK);
    EXPECT_EQ(both->Reset(), E_FAIL);
    IBaseFilter* filter = nullptr;
    void* object = nullptr;
    IPin* pin = nullptr;
    // The calls run here, in row order, while the array is initialised, so every result is taken
    // before Init brings a builder back. The loop below only compares.
    struct {
        const char* what;
        HRESULT result;
    } without[] = {
        {"SetFiltergraph", both->SetFiltergraph(graph)},
        {"GetFiltergraph", both->GetFiltergraph(&back)},
        {"FindInterface", both->FindInterface(nullptr, filter, IID_IBaseFilter, &object)},
        {"FindInterface 2", second->FindInterface(nullptr, nullptr, filter, IID_IBaseFilter, &object)},
        {"RenderStream", both->RenderStream(nullptr, nullptr, nullptr, nullptr)},
        {"RenderStream 2", second->RenderStream(nullptr, nullptr, nullptr, nullptr, nullptr)},
        {"FindPin", second->FindPin(nullptr, PINDIR_OUTPUT, nullptr, nullptr, FALSE, 0, &pin)},
        {"AllocCapFile", both->AllocCapFile(u"x", 1)},
        {"to a mode", both->RenderStreamToVideoMode(nullptr, nullptr, nullptr, graph)},
    };
    // Matched to the rows by index: setting the graph and both FindInterface calls give E_FAIL,
    // the other six E_UNEXPECTED. A new row needs its value at the same position. The last row
    // passes a graph as the mode and still gets E_UNEXPECTED, so the missing builder is noticed
    // before the mode's interface is.
    const HRESULT expected[] = {E_FAIL,       E_UNEXPECTED, E_FAIL,       E_FAIL,      E_UNEXPECTED,
                                E_UNEXPECTED, E_UNEXPECTED, E_UNEXPECTED, E_UNEXPECTED};
    for (size_t i = 0; i < std::size(without); ++i)
        EXPECT_EQ(without[i].result, expected[i]) << without[i].what;
    // A null mode is refused first, even without an inner builder.
    EXPECT_EQ(both->RenderStreamToVideoMode(nullptr, nullptr, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(both->Init(), S_OK); // a new inner builder
    EXPECT_EQ(both->SetFiltergraph(graph), S_OK);
    // The two pointers of one creation each carry a reference, so both are released.
    second->Release();
    both->Release();
    first->Release();
}

TEST_F(CaptureBuilderTest, StreamGoesToTheModesInputElseToItsRenderer) {
    IWoxCaptureGraphBuilder* builder = nullptr;
    IWoxCaptureGraphBuilder2* builder2 = nullptr;
    ASSERT_EQ(CreateCaptureGraphBuilder(&builder, &builder2), S_OK);
    ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);

    // A mode that is not a filter-graph mode.
    auto* vfw = new CWoxVfWVideoMode;
    // Kept unconnected by the refused call below, so the same source can serve the next case.
    auto* source = new PictureSource(Yuy2Type());
    ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);
    EXPECT_EQ(builder->RenderStreamToVideoMode(nullptr, static_cast<IBaseFilter*>(source), nullptr,
                                               static_cast<IWoxVideoMode*>(vfw)),
              E_NOINTERFACE);
    vfw->Release();

    // The input filter takes nothing: the renderer gets the stream.
    auto* notInput = new PictureSource(Yuy2Type());
    ASSERT_EQ(graph->AddFilter(notInput, u"Not an input"), S_OK);
    IBaseFilter* renderer = nullptr;
    // Adds the renderer to the graph and also returns a reference, which is released at the end of
    // the test.
    ASSERT_EQ(dshow::AddFilterByCLSID(graph, CLSID_VideoRenderer, u"R", &renderer, IID_IBaseFilter, nullptr),
              S_OK);
    SplitMode split(notInput, renderer);
    // The second interface's form takes a media type as well as the pin category.
    EXPECT_EQ(builder2->RenderStreamToVideoMode(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video,
                                                static_cast<IBaseFilter*>(source), nullptr, &split),
              S_OK);
    // The pair of checks tells the fallback from a connection to the input filter.
    EXPECT_TRUE(dshow::AreFiltersConnected(source, renderer));
    EXPECT_FALSE(dshow::AreFiltersConnected(source, notInput));

    // A renderer mode on the same graph takes a second source on its input filter.
    auto* mode = new CWoxDShowRendererVideoMode;
    // The mode gets the test's graph before Create, since filters can only be connected within one
    // graph.
    VideoModeGraphInfo info{0, 1, graph};
    ASSERT_EQ(mode->SetGraphInfo(&info), S_OK);
    VideoModeParams p;
    InitVideoModeParams(&p, false);
    p.validMask = VMP_ALL;
    p.ModeType = VIDEO_MODE_DSHOW_DEFAULT_RENDERER;
    p.OutputKind = VM_OUTPUT_CAPTURE_PREVIEW;
    ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
    // A fresh source, because the first one is already connected to the other renderer.
    auto* second = new PictureSource(Yuy2Type());
    ASSERT_EQ(graph->AddFilter(second, u"Second"), S_OK);
    EXPECT_EQ(builder->RenderStreamToVideoMode(nullptr, static_cast<IBaseFilter*>(second), nullptr,
                                               static_cast<IWoxVideoMode*>(mode)),
              S_OK);
    // For this mode the input filter and the renderer are the same filter, so the stream ends at
    // Renderer().
    EXPECT_TRUE(dshow::AreFiltersConnected(second, mode->Renderer()));
    // The mode is closed while the graph and the source connected to it still exist.
    mode->Close(DSVM_PART_ALL);
    mode->Release();

    renderer->Release();
    // The graph gives up its hold on each source first, then the reference from new is dropped.
    // The split mode still points at one of them but is not called again.
    for (PictureSource* s : {source, notInput, second}) {
        graph->RemoveFilter(s);
        s->NonDelegatingRelease();
    }
    builder2->Release();
    builder->Release();
}

} // namespace
