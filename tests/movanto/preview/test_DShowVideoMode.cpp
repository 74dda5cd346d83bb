// The filter-graph display modes: the media type they offer (its block read back by a python
// struct walker), the renderer mode's creation, capabilities and teardown by parts, its source
// connected, cropped by the visible rectangle and fitted into the owner's window, and the graph
// handed in from outside.
#include "../../platform/dshow/PictureSource.h"
#include "TestSupport.h"
#include "VfWTestSupport.h"
#include "preview/DShowVideoMode.h"
#include "preview/VideoModeFactory.h"

#include <dshow/DirectShowUtilities.h>
#include <dshow/graph.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using testsupport::PictureSource;

// The type a mode offers, asked as its callers ask it: through its DirectShow interface.
HRESULT OfferedType(IWoxVideoMode* mode, AM_MEDIA_TYPE* mt) {
    // The reference QueryInterface takes is given back before returning, so the caller owns
    // nothing but the format block in mt, which it must free with FreeMediaType after a success. A
    // null mt is passed on, so the mode's own pointer check is what gets tested.
    IWoxDShowVideoMode* graphMode = nullptr;
    HRESULT hr = mode->QueryInterface(IID_IWoxDShowVideoMode, reinterpret_cast<void**>(&graphMode));
    if (FAILED(hr))
        return hr;
    hr = graphMode->GetMediaType(mt);
    graphMode->Release();
    return hr;
}

// Each test starts with its own COM apartment, the graph classes registered and a renderer mode on
// which Create has not been called. A test may replace mode, source or owner: TearDown gives up
// whatever the members hold at the end, so a replaced object has to be released by the test
// itself.
class DShowModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        mode = new CWoxDShowRendererVideoMode;
    }
    void TearDown() override {
        // COM objects go first and CoUninitialize last, because no interface may be released once
        // the apartment is gone. The mode also goes before the owner window it was told to draw
        // into.
        if (mode)
            mode->Release();
        if (source)
            source->NonDelegatingRelease();
        if (owner)
            DestroyWindow(owner);
        CoUninitialize();
    }
    // A valid baseline record for a 720x576 frame at 25 frames per second, which each test changes
    // in the one or two fields it is about. The empty windowRect matters: with no window ratio to
    // take, the offered type falls back to the frame's own 720:576, which is 5:4.
    VideoModeParams Params(int outputKind = VM_OUTPUT_CAPTURE_PREVIEW) {
        VideoModeParams p;
        InitVideoModeParams(&p, false);
        p.validMask = VMP_ALL;
        p.ModeType = VIDEO_MODE_DSHOW_DEFAULT_RENDERER;
        p.OutputKind = outputKind;
        p.SettingsKind = 1;
        p.colourFormat = MEDIASUBTYPE_YUY2;
        p.frameRect = p.visibleRect = RECT{0, 0, 720, 576};
        p.windowRect = RECT{0, 0, 0, 0};
        p.frameRate = 25.0;
        p.aspectRatio = 4.0 / 3.0;
        p.interlaceFlags = 129;
        p.deinterlaceMode = DEINTERLACE_LineReplicate; // with no mode the source counts as progressive
        p.ownerWindow = nullptr;
        return p;
    }
    CWoxDShowRendererVideoMode* mode = nullptr;
    PictureSource* source = nullptr;
    HWND owner = nullptr;
};

// The block's fields as python's struct reads them from the file.
std::string WalkBlock(const testsupport::ScopedTempDir& dir, const AM_MEDIA_TYPE& mt) {
    const std::string path = dir.file("block.bin");
    // The stream is a temporary, closed at the end of this statement, so the block is complete on
    // disk before python opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(mt.pbFormat), mt.cbFormat);
    std::string out;
    // The offsets are those of VIDEOINFOHEADER2: source rectangle at 0, bit rate, error rate and
    // frame time from 32, interlace, copy protection and the two aspect numbers from 48, the
    // bitmap header at 72. The "<" turns off padding, so the layout is read independently of the
    // C++ structure. 72 bytes plus the 40 of the bitmap header make the 112 that every expected
    // line starts with.
    testsupport::RunCommand("python3 -c \"import struct,sys; b=open(sys.argv[1],'rb').read(); "
                            "rs=struct.unpack_from('<4i',b,0); rate,err,per=struct.unpack_from('<IIq',b,32); "
                            "il,cp,ax,ay=struct.unpack_from('<4I',b,48); "
                            "size,w,h,planes,bits,comp,image=struct.unpack_from('<IiiHHII',b,72); "
                            "print(len(b),rs[2],rs[3],rate,per,il,ax,ay,size,w,h,bits,hex(comp),image)\" " +
                                path,
                            &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST_F(DShowModeTest, OfferedMediaTypeFieldsFromTheRecord) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each row carries its
        // own edit of the baseline record.
        void (*change)(VideoModeParams&);
        // Worked for the first row: 720 x 576 x 2 bytes is an image of 829440, times 8 bits times
        // 25 gives the bit rate 165888000, and 10000000 / 25 gives 400000 units of 100 ns per
        // frame. At 29.97 the rate counts as 30, hence 333333 and not 333667. A rate of 0 or above
        // 1000 leaves both numbers 0 while the type is still offered. 0x32595559 is the FOURCC
        // YUY2 read as a little-endian number.
        const char* walked; // python's reading of the block
    } cases[] = {
        {"PAL YUY2", [](VideoModeParams&) {},
         "112 720 576 165888000 400000 129 5 4 40 720 576 16 0x32595559 829440"},
        {"29.97 rounds up to 30", [](VideoModeParams& p) { p.frameRate = 30000.0 / 1001.0; },
         "112 720 576 199065600 333333 129 5 4 40 720 576 16 0x32595559 829440"},
        {"rate 0", [](VideoModeParams& p) { p.frameRate = 0; },
         "112 720 576 0 0 129 5 4 40 720 576 16 0x32595559 829440"},
        {"rate above 1000", [](VideoModeParams& p) { p.frameRate = 1001; },
         "112 720 576 0 0 129 5 4 40 720 576 16 0x32595559 829440"},
        {"window ratio below 0.1: the frame's",
         [](VideoModeParams& p) {
             // 100 / 2000 is 0.05, under the limit of 0.1, so the answer stays at the frame's 5:4.
             p.windowRect = RECT{0, 0, 100, 2000};
         },
         "112 720 576 165888000 400000 129 5 4 40 720 576 16 0x32595559 829440"},
        {"window ratio taken",
         [](VideoModeParams& p) {
             // 160:90 is reduced to 16:9 and replaces the frame's ratio.
             p.windowRect = RECT{0, 0, 160, 90};
         },
         "112 720 576 165888000 400000 129 16 9 40 720 576 16 0x32595559 829440"},
        {"picture aspect from the record",
         [](VideoModeParams& p) {
             // Without this flag the record's aspectRatio has no effect: the baseline holds 4:3
             // and yet 5:4 is offered.
             p.displayFlags = VMP_FLAG_KEEP_ASPECT;
             p.aspectRatio = 16.0 / 9.0;
         },
         "112 720 576 165888000 400000 129 16 9 40 720 576 16 0x32595559 829440"},
        {"RGB24 progressive",
         [](VideoModeParams& p) {
             // Three bytes per pixel give 720 x 576 x 3 = 1244160, and a bit rate of 1244160 x 8 x
             // 25 = 248832000. The compression field is 0, which is BI_RGB.
             p.colourFormat = MEDIASUBTYPE_RGB24;
             p.interlaceFlags = 128;
         },
         "112 720 576 248832000 400000 128 5 4 40 720 576 24 0x0 1244160"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoModeParams p = Params();
        c.change(p);
        // Every row gets a new mode, so nothing an earlier Create left behind can reach the type
        // being checked. The last one made is released by TearDown.
        mode->Release();
        mode = new CWoxDShowRendererVideoMode;
        ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
        AM_MEDIA_TYPE mt{};
        ASSERT_EQ(OfferedType(mode, &mt), S_OK);
        EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
        EXPECT_EQ(mt.formattype, FORMAT_VideoInfo2);
        EXPECT_EQ(mt.lSampleSize, reinterpret_cast<VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader.biSizeImage);
        EXPECT_EQ(WalkBlock(dir, mt), c.walked);
        FreeMediaType(mt);
    }
    VideoModeParams p = Params();
    // Create accepts a record without a colour format; the failure shows up when the type is asked
    // for. The null pointer below is tried on the same mode and gives E_POINTER instead of E_FAIL,
    // so the pointer is checked before the format.
    p.colourFormat = GUID_NULL;
    mode->Release();
    mode = new CWoxDShowRendererVideoMode;
    ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
    AM_MEDIA_TYPE mt{};
    EXPECT_EQ(OfferedType(mode, &mt), E_FAIL);
    EXPECT_EQ(OfferedType(mode, nullptr), E_POINTER);
}

TEST_F(DShowModeTest, RendererModeCreationCapabilitiesAndParts) {
    // The renderer mode refuses the playback kind, but the refusal comes after the graph and the
    // windows exist. The second Create further down runs on this same object and has to succeed in
    // spite of the failed one.
    VideoModeParams playback = Params(VM_OUTPUT_PLAYBACK);
    EXPECT_EQ(mode->Create(&playback, 0, nullptr), E_FAIL);
    // The graph and both windows are made all the same.
    EXPECT_NE(mode->Graph(), nullptr);
    EXPECT_NE(mode->MessageWindow(), nullptr);
    ASSERT_NE(CWoxDShowVideoModeBase::ParkingWindow(), nullptr);
    RECT parked{};
    GetWindowRect(CWoxDShowVideoModeBase::ParkingWindow(), &parked);
    EXPECT_GE(parked.left, 30000);
    EXPECT_GE(parked.top, 30000);
    EXPECT_FALSE(mode->IsGraphReady());

    VideoModeParams preview = Params();
    ASSERT_EQ(mode->Create(&preview, 0, nullptr), S_OK);
    EXPECT_TRUE(mode->IsGraphReady());
    IBaseFilter* named = nullptr;
    // FindFilterByName returns a counted reference, released after the comparison; Renderer() and
    // Graph() are used here as borrowed pointers and are not released.
    ASSERT_EQ(mode->Graph()->FindFilterByName(u"Video Renderer", &named), S_OK);
    EXPECT_EQ(named, mode->Renderer());
    named->Release();
    IUnknown* input = nullptr;
    ASSERT_EQ(mode->GetInputFilter(&input), S_OK);
    input->Release();
    IPin* pin = nullptr;
    EXPECT_EQ(GetVideoModeInputPin(static_cast<IWoxVideoMode*>(mode), &pin, TRUE), S_OK);
    pin->Release();

    GUID list[2] = {};
    // Each row gives the structure size, the request bit and the list going in, then the result
    // and the fields coming out. Request 0x2 fills caps with 2. Request 0x1 deals with the list of
    // formats: without a list it answers the count, 1, and with a list the count has to match
    // exactly. A size other than that of VideoModeCaps is refused with E_UNEXPECTED.
    struct {
        uint32_t size, request;
        bool withList;
        uint32_t count;
        HRESULT result;
        uint32_t caps, countAfter;
    } capsCases[] = {
        {sizeof(VideoModeCaps), 0x2, false, 0, S_OK, 2, 0},
        {sizeof(VideoModeCaps), 0x1, false, 0, S_OK, 0, 1},
        {sizeof(VideoModeCaps), 0x1, true, 2, E_FAIL, 0, 2}, // wrong count: nothing written
        {sizeof(VideoModeCaps), 0x4, false, 0, E_FAIL, 0, 0},
        {16, 0x2, false, 0, E_UNEXPECTED, 0, 0},
    };
    for (const auto& c : capsCases) {
        // Cleared before each call, so the check at the end of the loop would notice a format
        // written by a call that should leave the list alone.
        list[0] = GUID_NULL;
        VideoModeCaps caps{c.size, c.request, 0, c.withList ? list : nullptr, c.count};
        EXPECT_EQ(mode->GetCapabilities(&caps), c.result) << c.request;
        EXPECT_EQ(caps.caps, c.caps);
        EXPECT_EQ(caps.count, c.countAfter);
        EXPECT_EQ(list[0], GUID_NULL);
    }
    // The second half of the two-step query: the count of 1 learnt with a null list is passed back
    // with room for the format, and now the list is filled.
    VideoModeCaps one{sizeof(VideoModeCaps), 0x1, 0, list, 1};
    EXPECT_EQ(mode->GetCapabilities(&one), S_OK);
    EXPECT_EQ(list[0], MEDIASUBTYPE_RGB24);
    EXPECT_EQ(mode->GetCapabilities(nullptr), E_POINTER);

    // Parts: 0 is refused; 0x1 takes the renderer out of the graph, 0x4 lets go of it and the
    // graph, 0x8 ends the message window.
    EXPECT_EQ(mode->Close(0), E_FAIL); // the message window answers 0 for an empty mask
    EXPECT_EQ(mode->ReleaseParts(0), E_UNEXPECTED);
    // The parts are given up step by step on one object, so the order of these calls matters:
    // after the filters are removed the graph is still there to be searched and the renderer is
    // still held, and after the release both pointers are null.
    EXPECT_EQ(mode->Close(DSVM_PART_REMOVE_FILTERS), S_OK);
    EXPECT_EQ(mode->Graph()->FindFilterByName(u"Video Renderer", &named), VFW_E_NOT_FOUND);
    EXPECT_NE(mode->Renderer(), nullptr);
    EXPECT_EQ(mode->Close(DSVM_PART_RELEASE), S_OK);
    EXPECT_EQ(mode->Renderer(), nullptr);
    EXPECT_EQ(mode->Graph(), nullptr);
    EXPECT_FALSE(mode->IsGraphReady());
    EXPECT_EQ(mode->Close(DSVM_PART_MESSAGE_WINDOW), S_OK);
    EXPECT_EQ(mode->MessageWindow(), nullptr);
    EXPECT_EQ(mode->Close(0), E_UNEXPECTED); // now straight to the parts
}

TEST_F(DShowModeTest, OutsideGraphIsUsedAndBadGraphInfoRefused) {
    // A block whose graph pointer is null is refused just like a null block, with E_POINTER.
    VideoModeGraphInfo bad{0, 1, nullptr};
    EXPECT_EQ(mode->SetGraphInfo(&bad), E_POINTER);
    EXPECT_EQ(mode->SetGraphInfo(nullptr), E_POINTER);
    IGraphBuilder* outside = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&outside)),
              S_OK);
    VideoModeGraphInfo info{0, 1, outside};
    // The graph has to be handed over before Create, which then puts its renderer into this graph
    // instead of making one.
    ASSERT_EQ(mode->SetGraphInfo(&info), S_OK);
    VideoModeParams p = Params();
    ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
    EXPECT_EQ(mode->Graph(), outside);
    VideoModeGraphInfo back{0, 1, nullptr};
    ASSERT_EQ(mode->GetGraphInfo(&back), S_OK);
    EXPECT_EQ(back.filterGraph, outside);
    // GetGraphInfo hands out a counted reference, which the caller has to release.
    back.filterGraph->Release();
    IBaseFilter* renderer = nullptr;
    EXPECT_EQ(outside->FindFilterByName(u"Video Renderer", &renderer), S_OK);
    renderer->Release();
    outside->Release();

    // The factory hands its extra block over the same way.
    IGraphBuilder* second = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&second)),
              S_OK);
    // Passing the block to the factory replaces the separate SetGraphInfo call; finding the
    // renderer in this second graph shows that it was used. With a null graph in the block the
    // factory returns the same E_POINTER as SetGraphInfo.
    VideoModeGraphInfo extra{0, 1, second};
    IWoxVideoMode* made = nullptr;
    ASSERT_EQ(CreateVideoModeFromParams(&p, &extra, &made, nullptr, 0), S_OK);
    EXPECT_EQ(second->FindFilterByName(u"Video Renderer", &renderer), S_OK);
    renderer->Release();
    made->Release();
    second->Release();
    VideoModeGraphInfo none{0, 1, nullptr};
    EXPECT_EQ(CreateVideoModeFromParams(&p, &none, &made, nullptr, 0), E_POINTER);
}

TEST_F(DShowModeTest, SourceIsCroppedByTheVisibleRectangleAndFittedIntoTheWindow) {
    constexpr int W = 64, H = 48;
    testsupport::ScopedTempDir dir;
    owner = vfwtest::MakeOwnerWindow(W, H);
    VideoModeParams p = Params();
    // RGB24 lets the source push ffmpeg's bgr24 bytes as they are, apart from the order of the
    // rows, so the pixels can be compared directly.
    p.colourFormat = MEDIASUBTYPE_RGB24;
    p.frameRect = RECT{0, 0, W, H};
    p.visibleRect = RECT{0, 0, W / 2, H}; // half the width: the centred half
    p.windowRect = RECT{0, 0, W, H};
    p.ownerWindow = owner;
    ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(OfferedType(mode, &mt), S_OK);
    // The source is built from the very type the mode offers, so both pins speak the same format.
    // CMediaType makes its own copy of the block, which is why mt can be freed on the next line.
    source = new PictureSource(CMediaType(mt));
    FreeMediaType(mt);
    // A graph connects pins of filters that belong to it, so the source has to be added before
    // ConnectSource.
    ASSERT_EQ(mode->Graph()->AddFilter(source, u"Source"), S_OK);
    ASSERT_EQ(mode->ConnectSource(source, 0), S_OK);
    IBaseFilter* upstream = nullptr;
    ASSERT_EQ(mode->GetUpstreamFilter(&upstream), S_OK);
    EXPECT_EQ(upstream, static_cast<IBaseFilter*>(source));
    upstream->Release();
    // Placing the window takes the record's owner and rectangles.
    VideoModeParams place = p;
    // The mask limits the change to the window, the owner and the two rectangles.
    place.validMask = VMP_WINDOW_RECT | VMP_OWNER_WINDOW | VMP_VISIBLE_RECT | VMP_FRAME_RECT;
    ASSERT_EQ(mode->SetParams(&place), S_OK);
    ASSERT_EQ(mode->Run(1), S_OK);
    EXPECT_EQ(mode->Run(0), E_FAIL);

    // ffmpeg's picture, bottom-up as RGB24 is stored.
    const std::vector<uint8_t> top = testsupport::Testsrc(dir, "bgr24", W, H);
    ASSERT_EQ(top.size(), size_t(W * H * 3));
    std::vector<uint8_t> stored;
    // Starts at row H - 1 and ends after row 0. A row is 64 x 3 = 192 bytes, already a multiple of
    // four, so the stored rows need no padding.
    for (int y = H; y-- > 0;)
        stored.insert(stored.end(), top.begin() + y * W * 3, top.begin() + (y + 1) * W * 3);
    ASSERT_EQ(source->Pin().Push(stored), S_OK);

    // The renderer's window is looked up as a child of the owner by its class name, and its pixels
    // are read back as the proof of what was shown.
    HWND video = FindWindowExA(owner, nullptr, "VideoRendererWindow", nullptr);
    ASSERT_NE(video, nullptr);
    HDC dc = GetDC(video);
    double wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // Columns 16 to 47 hold the picture. The crop also begins at source column 16, so
            // window and source columns coincide and the same x indexes both; the columns beside
            // it must be black.
            const bool inside = x >= W / 4 && x < 3 * W / 4; // a 32x48 picture centred
            const uint8_t* want = &top[(y * W + x) * 3];
            // Blue first, to match the byte order of bgr24.
            const int shown[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
            for (int k = 0; k < 3; ++k)
                wrong += std::abs(shown[k] - (inside ? want[k] : 0));
        }
    ReleaseDC(video, dc);
    // The mean difference per colour channel has to stay below one step of 255, which leaves room
    // for rounding but not for a shifted or flipped picture.
    EXPECT_LT(wrong / (W * H * 3), 1.0);

    // A rebuild after the pins are taken apart connects the same source again.
    ASSERT_EQ(mode->Stop(0), S_OK);
    EXPECT_EQ(mode->Reconnect(source), S_OK);
    EXPECT_TRUE(dshow::AreFiltersConnected(source, mode->Renderer()));
    // Everything is given up while the source and the owner window still exist; TearDown releases
    // those afterwards.
    mode->Close(DSVM_PART_ALL);
}

// A capture source of the preview kind: the file graph (file source, AVI splitter, the decoder
// the graph inserts) on an ffmpeg-made clip, connected to the renderer mode and run to its end.
// The window shows the clip's last frame (frame 25) as ffmpeg scales it to the window; with a
// visible rectangle of half the width, ffmpeg's centred crop of half the width, scaled to the
// window's height and centred with black beside it.
TEST_F(DShowModeTest, FileGraphFeedsTheRendererModeAndItsLastFrameFillsTheWindow) {
    constexpr int W = 400, H = 300;
    testsupport::ScopedTempDir dir;
    const std::string clip = dir.file("clip.avi");
    // 26 frames are numbered 0 to 25, so frame 25, picked by the select filter below, is the last
    // one and the one left in the window at the end of the stream.
    ASSERT_EQ(
        testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 "
                                "-frames:v 26 -c:v mpeg4 -q:v 2 " +
                                clip),
        0);
    struct Case {
        RECT visible;
        const char* filter;
        // The full 720x576 frame fills the 400x300 window. Half its width keeps the height of 300
        // and takes 200 columns, which start at (400 - 200) / 2 = 100.
        int width, left; // of the picture in the window
    } cases[] = {{RECT{0, 0, 720, 576}, "scale=400:300", W, 0},
                 {RECT{0, 0, 360, 576}, "crop=360:576,scale=200:300", 200, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::string expected = dir.file("frame25.bgr");
        // The comma inside eq() is escaped because a bare one would end the filter in ffmpeg's
        // syntax. The -y overwrites the picture of the previous case, which uses the same file
        // name.
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + clip +
                                          " -vf 'select=eq(n\\,25)," + c.filter +
                                          "' -frames:v 1 -pix_fmt bgr24 -f rawvideo " + expected),
                  0);
        const std::vector<uint8_t> want = testsupport::ReadAll(expected);
        ASSERT_EQ(want.size(), size_t(c.width * H * 3));

        // The previous case closed all parts of its mode at the end of the loop, so its window can
        // go before the mode itself is released.
        if (owner)
            DestroyWindow(owner);
        owner = vfwtest::MakeOwnerWindow(W, H);
        mode->Release();
        mode = new CWoxDShowRendererVideoMode;
        VideoModeParams p = Params();
        p.windowRect = RECT{0, 0, W, H};
        p.visibleRect = c.visible;
        p.ownerWindow = owner;
        ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
        IGraphBuilder* graph = mode->Graph();
        IBaseFilter* reader = nullptr;
        ASSERT_EQ(
            dshow::AddFilterByCLSID(graph, CLSID_AsyncReader, u"File", &reader, IID_IBaseFilter, nullptr),
            S_OK);
        IFileSourceFilter* load = nullptr;
        ASSERT_EQ(reader->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load)), S_OK);
        // Widens byte by byte, which is enough for an ASCII path.
        const std::u16string wide(clip.begin(), clip.end());
        ASSERT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
        load->Release();
        IBaseFilter* splitter = nullptr;
        ASSERT_EQ(dshow::AddFilterByCLSID(graph, CLSID_AviSplitter, u"Splitter", &splitter, IID_IBaseFilter,
                                          nullptr),
                  S_OK);
        ASSERT_EQ(dshow::ConnectFilters(graph, reader, splitter, nullptr, TRUE), S_OK);
        // The splitter's compressed pictures reach the renderer through the decoder.
        ASSERT_EQ(mode->ConnectSource(splitter, 0), S_OK);
        VideoModeParams place = p;
        place.validMask = VMP_WINDOW_RECT | VMP_OWNER_WINDOW | VMP_VISIBLE_RECT | VMP_FRAME_RECT;
        ASSERT_EQ(mode->SetParams(&place), S_OK);
        ASSERT_EQ(mode->Run(1), S_OK);
        IMediaEvent* events = nullptr;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
        LONG code = 0;
        // Waits up to 20 seconds for the graph to report its end; the pixels are read after that,
        // when no later frame can replace the last one.
        EXPECT_EQ(events->WaitForCompletion(20000, &code), S_OK);
        events->Release();

        HWND video = FindWindowExA(owner, nullptr, "VideoRendererWindow", nullptr);
        ASSERT_NE(video, nullptr);
        HDC dc = GetDC(video);
        double squared = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const COLORREF shown = GetPixel(dc, x, y);
                const bool inside = x >= c.left && x < c.left + c.width;
                // The expected picture is just c.width columns wide, so the window column is
                // shifted by c.left: in the second case window pixel (100, 0) is expected pixel 0.
                // Outside the picture the pointer is null and black is expected.
                const uint8_t* w = inside ? &want[(size_t(y) * c.width + x - c.left) * 3] : nullptr;
                const int got[3] = {GetBValue(shown), GetGValue(shown), GetRValue(shown)};
                for (int k = 0; k < 3; ++k) {
                    const int d = got[k] - (w ? w[k] : 0);
                    squared += double(d) * d;
                }
            }
        ReleaseDC(video, dc);
        const double mse = squared / (W * H * 3);
        // The peak signal-to-noise ratio has to reach 30 dB, which means a mean squared error of
        // at most about 65. Decoding and scaling need not match ffmpeg bit for bit, so exact
        // equality is not asked. An error of 0 would divide by zero and counts as 99.
        EXPECT_GE(mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse), 30.0);
        // The graph is stopped before the test drops its own references to the filters and the
        // mode gives up its parts.
        mode->Stop(0);
        splitter->Release();
        reader->Release();
        mode->Close(DSVM_PART_ALL);
    }
}

} // namespace
