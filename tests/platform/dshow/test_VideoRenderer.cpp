// The renderers: which picture types they take, what they draw into their window from pictures
// ffmpeg made (against ffmpeg's own BGRA of the same picture), the source and destination
// rectangles, the mixing renderer's deinterlace modes, the graph's Render, window, event and
// state interfaces, and the graph helpers.
#include "PictureSource.h"
#include "TestSupport.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/VideoRenderer.h"
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "win32/gdi.h"
#include "win32/mmio.h"
#include "win32/sysinfo.h"
#include "win32/user.h"
#include "win32/winmsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::PictureSource;
using testsupport::ReadAll;
using testsupport::Testsrc;

// Both sizes are even, which YUY2 needs in its width and YV12 in its height. An RGB24 row is 64 *
// 3 = 192 bytes, already a multiple of four, so ffmpeg's unpadded rows can be pushed as they are.
constexpr int kW = 64, kH = 48;

// A picture type with the block the renderers read (the bitmap header at its place).
CMediaType PictureType(const GUID& subtype, int bits, DWORD compression, LONG width, LONG height,
                       bool second = false, DWORD interlace = 0) {
    // biSizeImage stays 0, and so do the rectangles of the block, since the structs are zeroed
    // first. A negative height means the rows run top-down. Only the second block has a place for
    // interlace, so that argument has no effect when second is false.
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    BITMAPINFOHEADER bmi{};
    bmi.biSize = sizeof bmi;
    bmi.biWidth = width;
    bmi.biHeight = height;
    bmi.biPlanes = 1;
    bmi.biBitCount = static_cast<WORD>(bits);
    bmi.biCompression = compression;
    if (second) {
        VIDEOINFOHEADER2 v{};
        // In units of 100 ns: 400000 is 40 ms a picture, 25 pictures a second.
        v.AvgTimePerFrame = 400000;
        v.dwInterlaceFlags = interlace;
        v.bmiHeader = bmi;
        mt.SetFormatType(&FORMAT_VideoInfo2);
        mt.SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof v);
    } else {
        VIDEOINFOHEADER v{};
        v.AvgTimePerFrame = 400000;
        v.bmiHeader = bmi;
        mt.SetFormatType(&FORMAT_VideoInfo);
        mt.SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    return mt;
}

// The two blocks hold the bitmap header at different offsets, so the format type decides where to
// look; anything but FORMAT_VideoInfo2 is read as the first block. The pointer goes into the
// type's own block: writing through it changes mt in place, and it must not be used after that
// block is replaced or freed.
BITMAPINFOHEADER* HeaderOf(CMediaType& mt) {
    const size_t at = mt.formattype == FORMAT_VideoInfo2 ? offsetof(VIDEOINFOHEADER2, bmiHeader)
                                                         : offsetof(VIDEOINFOHEADER, bmiHeader);
    return reinterpret_cast<BITMAPINFOHEADER*>(mt.Format() + at);
}

// mmioFOURCC puts the first character in the lowest byte, so 'YUY2' is 0x32595559, the form
// biCompression holds.
const DWORD kYuy2 = mmioFOURCC('Y', 'U', 'Y', '2');
const DWORD kYv12 = mmioFOURCC('Y', 'V', '1', '2');

// The cases are gathered in one table and checked in one loop near the end, with the case's text
// printed when the verdict is not the wanted one. A refused case differs from an accepted one in
// as little as possible, so that the refusal can be put down to that one thing.
TEST(VideoRendererTypes, TakesItsSixFormatsInBothBlocksAndRefusesTheRest) {
    struct Case {
        const char* what;
        CMediaType mt;
        bool taken;
    };
    std::vector<Case> cases;
    for (bool second : {false, true}) {
        cases.push_back({"RGB24", PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 64, 48, second), true});
        cases.push_back(
            {"RGB24 top-down", PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 64, -48, second), true});
        // Odd sizes are fine here because an RGB pixel shares nothing with its neighbours. The
        // UYVY case below likewise has 47 rows: its chroma is shared by pairs of pixels within a
        // row, not between rows.
        cases.push_back({"RGB32", PictureType(MEDIASUBTYPE_RGB32, 32, BI_RGB, 63, 47, second), true});
        cases.push_back(
            {"RGB32 bitfields", PictureType(MEDIASUBTYPE_RGB32, 32, BI_BITFIELDS, 8, 8, second), true});
        cases.push_back({"YUY2", PictureType(MEDIASUBTYPE_YUY2, 16, kYuy2, 720, 576, second), true});
        cases.push_back({"UYVY",
                         PictureType(MEDIASUBTYPE_UYVY, 16, mmioFOURCC('U', 'Y', 'V', 'Y'), 64, 47, second),
                         true});
        cases.push_back({"YVYU",
                         PictureType(MEDIASUBTYPE_YVYU, 16, mmioFOURCC('Y', 'V', 'Y', 'U'), 64, 48, second),
                         true});
        cases.push_back({"YV12", PictureType(MEDIASUBTYPE_YV12, 12, kYv12, 64, 48, second), true});
    }
    cases.push_back(
        {"Y411", PictureType(MEDIASUBTYPE_Y411, 12, mmioFOURCC('Y', '4', '1', '1'), 64, 48), false});
    cases.push_back({"overlay", PictureType(MEDIASUBTYPE_Overlay, 24, BI_RGB, 64, 48), false});
    cases.push_back(
        {"bit count of another format", PictureType(MEDIASUBTYPE_YUY2, 24, kYuy2, 64, 48), false});
    cases.push_back(
        {"compression of another format", PictureType(MEDIASUBTYPE_YUY2, 16, kYv12, 64, 48), false});
    cases.push_back({"RGB with a fourcc", PictureType(MEDIASUBTYPE_RGB24, 24, kYuy2, 64, 48), false});
    cases.push_back({"width 0", PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 0, 48), false});
    cases.push_back({"height 0", PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 64, 0), false});
    // The limit applies to the magnitude of a size: 8193 is refused as a width, and so is -8193 as
    // a height, although a negative height is otherwise allowed for RGB.
    cases.push_back({"width 8193", PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 8193, 48), false});
    cases.push_back({"height -8193", PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 64, -8193), false});
    cases.push_back(
        {"most negative height", PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 64, LONG(0x80000000)), false});
    // A YUY2 pair of pixels shares one U and one V, so 63 pixels would leave half a pair. YV12
    // shares chroma between two rows as well, which is why 47 rows are refused for it.
    cases.push_back({"odd YUY2 width", PictureType(MEDIASUBTYPE_YUY2, 16, kYuy2, 63, 48), false});
    cases.push_back({"odd YV12 height", PictureType(MEDIASUBTYPE_YV12, 12, kYv12, 64, 47), false});
    // Top-down by a negative height is taken for RGB only; the same height was accepted for RGB24
    // above.
    cases.push_back({"top-down YUY2", PictureType(MEDIASUBTYPE_YUY2, 16, kYuy2, 64, -48), false});
    {
        CMediaType mt = PictureType(MEDIASUBTYPE_YUY2, 16, kYuy2, 64, 48);
        // 64 * 48 * 2 is 6144 bytes, so 6143 cannot hold the picture. The size is checked only
        // when it is given: the cases built by PictureType leave it 0 and are still taken.
        HeaderOf(mt)->biSizeImage = 64 * 48 * 2 - 1;
        // The table keeps its own copy of mt, so the edits that follow do not reach a case already
        // stored.
        cases.push_back({"image size too small", mt, false});
        HeaderOf(mt)->biSizeImage = 64 * 48 * 2;
        cases.push_back({"image size exact", mt, true});
        // Back to the accepted 0, so that the header length alone decides the next two cases.
        HeaderOf(mt)->biSizeImage = 0;
        HeaderOf(mt)->biSize = sizeof(BITMAPINFOHEADER) + 4; // says it goes past the block
        cases.push_back({"header longer than the block", mt, false});
        // Twelve bytes do not reach the end of the 40-byte BITMAPINFOHEADER.
        HeaderOf(mt)->biSize = 12;
        cases.push_back({"header too short", mt, false});
    }
    {
        CMediaType mt = PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 64, 48, true);
        // Only the stated length shrinks; the allocated block keeps its size, so the length can be
        // put back two lines down and the format type be tested by itself.
        mt.cbFormat = sizeof(VIDEOINFOHEADER2) - 1;
        cases.push_back({"block shorter than its struct", mt, false});
        mt.cbFormat = sizeof(VIDEOINFOHEADER2);
        mt.SetFormatType(&FORMAT_WaveFormatEx);
        cases.push_back({"other format type", mt, false});
    }
    {
        CMediaType mt = PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 64, 48);
        mt.SetType(&MEDIATYPE_Audio);
        cases.push_back({"audio", mt, false});
    }
    for (const Case& c : cases)
        EXPECT_EQ(dshow::CheckRendererMediaType(&c.mt), c.taken ? S_OK : VFW_E_TYPE_NOT_ACCEPTED) << c.what;
    EXPECT_EQ(dshow::CheckRendererMediaType(nullptr), E_POINTER);
    // A plain AM_MEDIA_TYPE, because here the length and the pointer have to contradict each
    // other: pbFormat is null while cbFormat claims a whole block. A check that went by the length
    // alone would read through null.
    AM_MEDIA_TYPE empty{};
    empty.majortype = MEDIATYPE_Video;
    empty.subtype = MEDIASUBTYPE_RGB24;
    empty.formattype = FORMAT_VideoInfo;
    empty.cbFormat = sizeof(VIDEOINFOHEADER); // but no block
    EXPECT_EQ(dshow::CheckRendererMediaType(&empty), VFW_E_TYPE_NOT_ACCEPTED);

    dshow::RendererPictureLayout layout;
    CMediaType rgb = PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, 63, 5);
    ASSERT_EQ(dshow::CheckRendererMediaType(&rgb, &layout), S_OK);
    // 63 pixels of three bytes are 189, rounded up to 192. The image size counts the padding too:
    // 192 * 5 = 960.
    EXPECT_EQ(layout.stride, 192); // rows padded to four bytes
    EXPECT_EQ(layout.imageBytes, 192 * 5);
    EXPECT_TRUE(layout.bottomUp);
    CMediaType yv12 = PictureType(MEDIASUBTYPE_YV12, 12, kYv12, 64, 48);
    ASSERT_EQ(dshow::CheckRendererMediaType(&yv12, &layout), S_OK);
    // A full Y plane of 3072 bytes and two quarter-size chroma planes of 768 each: 4608.
    EXPECT_EQ(layout.imageBytes, 64 * 48 * 3 / 2);
}

double Psnr(const std::vector<int>& a, const std::vector<int>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += double(a[i] - b[i]) * (a[i] - b[i]);
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

LRESULT CALLBACK OwnerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// The window class is registered once per process, as a second registration under the same name
// would fail. WS_POPUP without a border makes the client area exactly w by h, so a child of that
// size is not clipped. The caller owns the window.
HWND MakeOwner(int w, int h) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RendererTestOwner";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "RendererTestOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Owns one filter graph per test and the things hung on it. Build sets up a source running into a
// renderer, the test pushes pictures through the source's pin, and Screen reads back what the
// video window shows. Tests that need another arrangement fill the same members themselves and
// leave the clean-up to TearDown.
class RendererGraph : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        // The graph is created through its CLSID just below, so its classes must be registered
        // first.
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
    }
    // Copes with members never set, so it also works after a SetUp or Build that stopped half way.
    // It does not null the pointers: whoever calls it and then goes on must do that. A test that
    // fills control has to release it first, because the query here overwrites the member.
    void TearDown() override {
        if (graph) {
            graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
            if (control) {
                // The graph is stopped before its reference goes, so no filter is still running
                // when it is taken apart.
                control->Stop();
                control->Release();
            }
            graph->Release();
        }
        if (source)
            source->NonDelegatingRelease();
        // Destroying a window destroys its children too, and the video window is a child of this
        // one, so it goes after the graph.
        if (owner)
            DestroyWindow(owner);
        CoUninitialize();
    }

    // Source, renderer of the class, connected, the video window a child of an owner of w x h.
    void Build(const CMediaType& mt, REFCLSID renderer, int w, int h) {
        // The order matters. The graph answers for IVideoWindow only once it holds a renderer, so
        // the window is asked for after the connection, and the graph must run before a test
        // pushes a picture.
        source = new PictureSource(mt);
        ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);
        ASSERT_EQ(
            dshow::AddFilterByCLSID(graph, renderer, u"Renderer", &this->renderer, IID_IBaseFilter, nullptr),
            S_OK);
        this->renderer->Release(); // the graph holds it
        ASSERT_EQ(dshow::ConnectFilters(graph, source, this->renderer, nullptr, TRUE), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)), S_OK);
        owner = MakeOwner(w, h);
        ASSERT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
        // As a child the window is placed relative to the owner's client area, so position 0, 0
        // and size w by h make it cover the owner exactly.
        ASSERT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
        ASSERT_EQ(window->SetWindowPosition(0, 0, w, h), S_OK);
        ASSERT_EQ(window->put_Visible(OATRUE), S_OK);
        window->Release();
        window = nullptr;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        // Released and nulled at once, so TearDown can query for the interface again without
        // losing a reference.
        control->Release();
        control = nullptr;
    }

    // The screen of the video window as B, G, R ints.
    std::vector<int> Screen(int w, int h) {
        // Looks for the video window by class name among the owner's direct children, so put_Owner
        // must have taken effect. Callers read the screen straight after Push returns without
        // waiting, so a picture has to be drawn by then.
        HWND video = FindWindowExA(owner, nullptr, "VideoRendererWindow", nullptr);
        EXPECT_NE(video, nullptr);
        std::vector<int> out;
        HDC dc = GetDC(video);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A COLORREF keeps red in its lowest byte. Storing blue first gives the order of
                // ffmpeg's BGRA, so pixel x, y starts at index (y * w + x) * 3 in both.
                const COLORREF c = GetPixel(dc, x, y);
                out.push_back(GetBValue(c));
                out.push_back(GetGValue(c));
                out.push_back(GetRValue(c));
            }
        ReleaseDC(video, dc);
        return out;
    }

    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IVideoWindow* window = nullptr;
    // The test holds its own reference besides the graph's, so the source outlives the graph and
    // is released last in TearDown.
    PictureSource* source = nullptr;
    // Borrowed: valid while the filter is in the graph, and not released by TearDown.
    IBaseFilter* renderer = nullptr;
    HWND owner = nullptr;
};

// Drops the fourth byte of each pixel, which the screen has no counterpart for. An incomplete
// pixel at the end is ignored, and empty input gives empty output.
std::vector<int> Bgr(const std::vector<uint8_t>& bgra) {
    std::vector<int> out;
    for (size_t i = 0; i + 3 < bgra.size(); i += 4)
        out.insert(out.end(), {bgra[i], bgra[i + 1], bgra[i + 2]});
    return out;
}

// Rows of a top-down picture stored last row first.
std::vector<uint8_t> BottomUp(const std::vector<uint8_t>& rows, size_t stride) {
    // Counts down with the test before the decrement, because an unsigned y could not go below 0
    // to end the loop: three rows come out as 2, 1, 0. The stride must divide the size, otherwise
    // the bytes left over are dropped.
    std::vector<uint8_t> out;
    for (size_t y = rows.size() / stride; y-- > 0;)
        out.insert(out.end(), rows.begin() + y * stride, rows.begin() + (y + 1) * stride);
    return out;
}

// ffmpeg's BGRA of a raw picture file of the format.
std::vector<uint8_t> FfmpegBgra(const testsupport::ScopedTempDir& dir, const std::string& pixfmt, int w,
                                int h) {
    // Reads the .raw file of the same pixel format in dir, so the test calls Testsrc with that
    // directory and format beforehand. Raw video has no header, hence the size and format on the
    // command line. A failed run gives an empty vector, which the caller's size check catches.
    const std::string out = dir.file(pixfmt + ".bgra");
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt " + pixfmt + " -s " +
                                std::to_string(w) + "x" + std::to_string(h) + " -i " +
                                dir.file(pixfmt + ".raw") + " -pix_fmt bgra -f rawvideo " + out) != 0)
        return {};
    return ReadAll(out);
}

TEST_F(RendererGraph, EachFormatIsDrawnAsFfmpegConvertsIt) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* pixfmt;
        const GUID* subtype;
        int bits;
        DWORD compression;
        bool bottomUp;
        bool swapChroma;
    } cases[] = {
        {"yuyv422", &MEDIASUBTYPE_YUY2, 16, kYuy2, false, false},
        {"uyvy422", &MEDIASUBTYPE_UYVY, 16, mmioFOURCC('U', 'Y', 'V', 'Y'), false, false},
        {"yvyu422", &MEDIASUBTYPE_YVYU, 16, mmioFOURCC('Y', 'V', 'Y', 'U'), false, false},
        {"yuv420p", &MEDIASUBTYPE_YV12, 12, kYv12, false, true},
        {"bgr24", &MEDIASUBTYPE_RGB24, 24, BI_RGB, true, false},
        {"bgr0", &MEDIASUBTYPE_RGB32, 32, BI_RGB, true, false},
    };
    // Each format gets a fresh graph, source and window, since a connection holds one type.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixfmt);
        // Ends the set-up the fixture made, or that of the previous format. The pointers are then
        // cleared because the fixture's own TearDown still runs at the end: if an assertion left
        // the loop before Build, it would otherwise release the old source a second time.
        TearDown();
        graph = nullptr;
        source = nullptr;
        owner = nullptr;
        SetUp();
        std::vector<uint8_t> picture = Testsrc(dir, c.pixfmt, kW, kH);
        ASSERT_FALSE(picture.empty());
        const std::vector<int> reference = Bgr(FfmpegBgra(dir, c.pixfmt, kW, kH));
        ASSERT_EQ(reference.size(), size_t(kW * kH * 3));
        if (c.swapChroma) { // ffmpeg's planes are Y, U, V; YV12 keeps V first
            // The Y plane is the first 3072 bytes, U is 3072 to 3839 and V 3840 to 4607. V is
            // appended first and then U, each q = 768 bytes.
            std::vector<uint8_t> swapped(picture.begin(), picture.begin() + kW * kH);
            const size_t q = kW * kH / 4;
            swapped.insert(swapped.end(), picture.begin() + kW * kH + q, picture.end());
            swapped.insert(swapped.end(), picture.begin() + kW * kH, picture.begin() + kW * kH + q);
            picture = swapped;
        }
        if (c.bottomUp)
            picture = BottomUp(picture, picture.size() / kH);
        // The positive height means bottom-up for the RGB types, which is why their rows were
        // turned round above. The YUV types keep their rows top-down under the same positive
        // height.
        Build(PictureType(*c.subtype, c.bits, c.compression, kW, kH), CLSID_VideoRenderer, kW, kH);
        ASSERT_EQ(source->Pin().Push(picture), S_OK);
        // The bound is looser than the 40 dB used for pictures that are already RGB, leaving room
        // for converters that round or interpolate chroma differently.
        EXPECT_GE(Psnr(Screen(kW, kH), reference), 30.0);
        // A picture shorter than its type says is refused and not drawn.
        EXPECT_EQ(source->Pin().Push(std::vector<uint8_t>(picture.begin(), picture.end() - 1)), E_INVALIDARG);
    }
}

TEST_F(RendererGraph, SourceAndDestinationRectanglesCropAndPlaceThePicture) {
    testsupport::ScopedTempDir dir;
    // The negative height lets ffmpeg's top-down rows go in unchanged, so picture can be indexed
    // directly in the comparison below.
    Build(PictureType(MEDIASUBTYPE_RGB32, 32, BI_RGB, kW, -kH), CLSID_VideoRenderer, kW, kH);
    const std::vector<uint8_t> picture = Testsrc(dir, "bgra", kW, kH);
    IBasicVideo* video = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&video)), S_OK);
    LONG w = 0, h = 0;
    EXPECT_EQ(video->GetVideoSize(&w, &h), S_OK);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    // Bad rectangles leave what was set.
    EXPECT_EQ(video->SetSourcePosition(40, 0, 32, kH), E_INVALIDARG);
    EXPECT_EQ(video->SetSourcePosition(-1, 0, 8, 8), E_INVALIDARG);
    EXPECT_EQ(video->SetDestinationPosition(0, 0, 0, 10), E_INVALIDARG);
    // S_OK says the whole picture is still the source, so neither refused source rectangle was
    // kept. The first of them would have ended at 40 + 32 = 72, past the width of 64.
    EXPECT_EQ(video->IsUsingDefaultSource(), S_OK);
    // The middle half of the width into the right half of the window, unscaled.
    ASSERT_EQ(video->SetSourcePosition(kW / 4, 0, kW / 2, kH), S_OK);
    // Source columns 16 to 47 land on window columns 32 to 63. Both rectangles are 32 by 48, so
    // pixels can be compared one to one without any scaling.
    ASSERT_EQ(video->SetDestinationPosition(kW / 2, 0, kW / 2, kH), S_OK);
    LONG l, t;
    EXPECT_EQ(video->GetSourcePosition(&l, &t, &w, &h), S_OK);
    EXPECT_EQ(std::vector<LONG>({l, t, w, h}), std::vector<LONG>({kW / 4, 0, kW / 2, kH}));
    ASSERT_EQ(source->Pin().Push(picture), S_OK);
    const std::vector<int> screen = Screen(kW, kH);
    double wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int k = 0; k < 3; ++k) {
                const int shown = screen[(y * kW + x) * 3 + k];
                // Left of the destination the window must be black. In the right half, window
                // column x shows picture column x - 16: 32 shows 16 and 63 shows 47. The picture
                // has four bytes a pixel where the screen vector has three.
                const int want = x < kW / 2 ? 0 : picture[(y * kW + x - kW / 4) * 4 + k];
                wrong += std::abs(shown - want);
            }
    // The mean difference per channel value over the 64 * 48 * 3 = 9216 values, not the largest
    // one.
    EXPECT_LT(wrong / (kW * kH * 3), 1.0);
    EXPECT_EQ(video->SetDefaultSourcePosition(), S_OK);
    EXPECT_EQ(video->GetSourcePosition(&l, &t, &w, &h), S_OK);
    EXPECT_EQ(w, kW);
    video->Release();
}

TEST_F(RendererGraph, MixingRendererShowsOneFieldByLineReplicateOrVerticalStretch) {
    testsupport::ScopedTempDir dir;
    // The second format block is needed here, because it is the one that carries the interlace
    // flags.
    Build(PictureType(MEDIASUBTYPE_RGB32, 32, BI_RGB, kW, -kH, true, AMINTERLACE_IsInterlaced),
          CLSID_VideoMixingRenderer9, kW, kH);
    IVMRDeinterlaceControl9* control9 = nullptr;
    ASSERT_EQ(renderer->QueryInterface(IID_IVMRDeinterlaceControl9, reinterpret_cast<void**>(&control9)),
              S_OK);
    // The description is a question of its own and need not match the connected 64 by 48 picture.
    // The frequencies are fractions: 10000000 / 400000 is 25 pictures in, 10000000 / 200000 is 50
    // out, one for each field.
    VMR9VideoDesc desc{
        sizeof desc,       720, 576, VMR9_SampleFieldInterleavedOddFirst, 0, {10000000, 400000},
        {10000000, 200000}};
    DWORD count = 0;
    // Asked twice, as is usual for such lists: without an array the call gives only the count,
    // then the array is filled. The count is asserted to be 2 before that, because modes has room
    // for just two.
    ASSERT_EQ(control9->GetNumberOfDeinterlaceModes(&desc, &count, nullptr), S_OK);
    ASSERT_EQ(count, 2u);
    GUID modes[2];
    ASSERT_EQ(control9->GetNumberOfDeinterlaceModes(&desc, &count, modes), S_OK);
    struct {
        GUID mode;
        VMR9DeinterlaceTech tech;
    } expected[] = {{DEINTERLACE_LineReplicate, VMR9DeinterlaceTech_BOBLineReplicate},
                    {DEINTERLACE_VerticalStretch, VMR9DeinterlaceTech_BOBVerticalStretch}};
    // The order is checked too, since the rest of the test takes modes[0] as line replicate and
    // modes[1] as vertical stretch.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(modes[i], expected[i].mode);
        VMR9DeinterlaceCaps caps{sizeof caps};
        ASSERT_EQ(control9->GetDeinterlaceModeCaps(&modes[i], &desc, &caps), S_OK);
        EXPECT_EQ(caps.DeinterlaceTechnology, expected[i].tech);
    }
    // A valid GUID, but a picture subtype and not a deinterlace mode.
    GUID unknown = MEDIASUBTYPE_YUY2;
    VMR9DeinterlaceCaps caps{sizeof caps};
    EXPECT_EQ(control9->GetDeinterlaceModeCaps(&unknown, &desc, &caps), E_INVALIDARG);
    EXPECT_EQ(control9->SetDeinterlaceMode(0xFFFFFFFF, &unknown), E_INVALIDARG);
    // A progressive picture has nothing to deinterlace. That is a success with a count of 0, not
    // an error.
    VMR9VideoDesc progressive = desc;
    progressive.SampleFormat = VMR9_SampleProgressiveFrame;
    EXPECT_EQ(control9->GetNumberOfDeinterlaceModes(&progressive, &count, nullptr), S_OK);
    EXPECT_EQ(count, 0u);

    // An interleaved picture: ffmpeg's own field doubling is what line replicate shows.
    const std::vector<uint8_t> picture = Testsrc(dir, "bgra", kW, kH);
    // The filter keeps the top field, rows 0, 2, 4 and so on, then doubles the 24 rows by nearest
    // neighbour. Rows 2n and 2n + 1 of the result are therefore both row 2n of the picture.
    const std::vector<int> fieldDoubled =
        Bgr(Testsrc(dir, "bgra", kW, kH, "-vf field=top,scale=iw:ih*2:flags=neighbor"));
    // The stream number 0xFFFFFFFF means all streams; the query for stream 0 further down shows
    // that such a setting reached it. The mode may change while the graph runs and holds for the
    // next picture pushed.
    ASSERT_EQ(control9->SetDeinterlaceMode(0xFFFFFFFF, &modes[0]), S_OK);
    ASSERT_EQ(source->Pin().Push(picture), S_OK);
    EXPECT_GE(Psnr(Screen(kW, kH), fieldDoubled), 40.0);

    ASSERT_EQ(control9->SetDeinterlaceMode(0xFFFFFFFF, &modes[1]), S_OK);
    GUID actual{};
    EXPECT_EQ(control9->GetActualDeinterlaceMode(0, &actual), S_OK);
    EXPECT_EQ(actual, DEINTERLACE_VerticalStretch);
    ASSERT_EQ(source->Pin().Push(picture), S_OK);
    const std::vector<int> screen = Screen(kW, kH);
    const std::vector<int> frame = Bgr(picture);
    // Field rows as they are, the rows between them the mean of their neighbours.
    int worst = 0;
    // Ends at row 45, the last one with a field row below it: row 47 has no lower neighbour to
    // average with. The added 1 rounds halves up, so neighbours 10 and 13 give 12.
    for (int y = 0; y + 2 < kH; ++y)
        for (int i = 0; i < kW * 3; ++i) {
            const int want = y % 2 == 0 ? frame[y * kW * 3 + i]
                                        : (frame[(y - 1) * kW * 3 + i] + frame[(y + 1) * kW * 3 + i] + 1) / 2;
            worst = std::max(worst, std::abs(screen[y * kW * 3 + i] - want));
        }
    // One step of slack, for a mean that is rounded the other way.
    EXPECT_LE(worst, 1);
    control9->Release();
}

// A sample carrying a type: the mixing renderer takes a type of the same picture layout (here one
// that says the picture is interlaced, which its preferred deinterlacing then stretches) and
// refuses another size or colour format, keeping the connection's type and picture.
TEST_F(RendererGraph, SamplesCarryingATypeChangeTheConnectionOnlyForTheSameLayout) {
    testsupport::ScopedTempDir dir;
    const CMediaType progressive = PictureType(MEDIASUBTYPE_RGB32, 32, BI_RGB, kW, -kH, true, 0);
    Build(progressive, CLSID_VideoMixingRenderer9, kW, kH);
    const std::vector<uint8_t> picture = Testsrc(dir, "bgra", kW, kH);
    // The first picture shows that the progressive type is drawn unaltered, and it is what must
    // stay on screen through the refusals.
    ASSERT_EQ(source->Pin().Push(picture), S_OK);
    EXPECT_GE(Psnr(Screen(kW, kH), Bgr(picture)), 40.0);
    IPin* in = nullptr;
    // FindInputPin returns 0 when it found a pin. The pin is connected by now, so FALSE is passed
    // to have connected pins considered as well.
    ASSERT_EQ(dshow::FindInputPin(renderer, &in, FALSE), 0);

    const CMediaType wider = PictureType(MEDIASUBTYPE_RGB32, 32, BI_RGB, kW * 2, -kH, true, 0);
    // A 128 by 48 YUY2 picture takes 128 * 48 * 2 = 12288 bytes, exactly as many as the connected
    // 64 by 48 RGB32. The refusal therefore cannot come from the sample's length; it has to come
    // from the type.
    const CMediaType yuy2 = PictureType(MEDIASUBTYPE_YUY2, 16, kYuy2, kW * 2, kH, true, 0);
    for (const CMediaType* refused : {&wider, &yuy2}) {
        EXPECT_EQ(in->QueryAccept(refused), S_FALSE);
        EXPECT_EQ(source->Pin().Push(picture, refused), VFW_E_INVALIDMEDIATYPE);
        AM_MEDIA_TYPE now{};
        ASSERT_EQ(in->ConnectionMediaType(&now), S_OK);
        // The temporary CMediaType is used for its comparison, which covers the format block and
        // not only the GUIDs. The block in now belongs to the test and is freed after each query.
        EXPECT_TRUE(CMediaType(now) == progressive);
        FreeMediaType(now);
    }
    // Still the first picture: a refused sample is not drawn.
    EXPECT_GE(Psnr(Screen(kW, kH), Bgr(picture)), 40.0);

    const CMediaType interlaced =
        PictureType(MEDIASUBTYPE_RGB32, 32, BI_RGB, kW, -kH, true, AMINTERLACE_IsInterlaced);
    EXPECT_EQ(in->QueryAccept(&interlaced), S_OK);
    // The sample's type differs from the connection's in its interlace flags alone. Once taken it
    // becomes the type of the connection, which the next query confirms.
    ASSERT_EQ(source->Pin().Push(picture, &interlaced), S_OK);
    AM_MEDIA_TYPE now{};
    ASSERT_EQ(in->ConnectionMediaType(&now), S_OK);
    EXPECT_TRUE(CMediaType(now) == interlaced);
    FreeMediaType(now);
    in->Release();
    const std::vector<int> screen = Screen(kW, kH), frame = Bgr(picture);
    int worst = 0;
    // Checks just the rows between field rows, 1 to 45, since those are the ones stretching
    // changes. No mode was set in this test, so this is the renderer's default behaviour for an
    // interlaced picture.
    for (int y = 1; y + 1 < kH; y += 2)
        for (int i = 0; i < kW * 3; ++i)
            worst = std::max(worst,
                             std::abs(screen[y * kW * 3 + i] -
                                      (frame[(y - 1) * kW * 3 + i] + frame[(y + 1) * kW * 3 + i] + 1) / 2));
    EXPECT_LE(worst, 1);
}

TEST_F(RendererGraph, RenderPicksTheWindowRendererAndTheGraphAnswersItsInterfaces) {
    // Kept in the fixture's member so that TearDown releases it.
    source = new PictureSource(PictureType(MEDIASUBTYPE_YUY2, 16, kYuy2, kW, kH));
    ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);
    IVideoWindow* vw = nullptr;
    // Without a renderer in the graph there is no window to answer for. The same query succeeds
    // below, once Render has added one.
    EXPECT_EQ(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&vw)), E_NOINTERFACE);
    IPin* out = nullptr;
    ASSERT_EQ(dshow::FindUnconnectedOutputPin(source, &out), 0);
    EXPECT_EQ(graph->Render(nullptr), E_POINTER);
    ASSERT_EQ(graph->Render(out), S_OK);
    EXPECT_EQ(graph->Render(out), VFW_E_ALREADY_CONNECTED);
    out->Release();
    IBaseFilter* found = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Video Renderer", &found), S_OK);
    CLSID clsid{};
    found->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_VideoRenderer);
    // The direction counts: the filter upstream comes first.
    EXPECT_TRUE(dshow::AreFiltersConnected(source, found));
    EXPECT_FALSE(dshow::AreFiltersConnected(found, source));
    ASSERT_EQ(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&vw)), S_OK);
    LONG v = 0;
    // Nothing has given the window an owner here; the graph must still keep each property, and
    // setting the width must not disturb the left edge.
    EXPECT_EQ(vw->put_Left(5), S_OK);
    EXPECT_EQ(vw->put_Width(100), S_OK);
    EXPECT_EQ(vw->get_Width(&v), S_OK);
    EXPECT_EQ(v, 100);
    EXPECT_EQ(vw->get_Left(&v), S_OK);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(vw->HideCursor(OATRUE), S_OK);
    EXPECT_EQ(vw->IsCursorHidden(&v), S_OK);
    EXPECT_EQ(v, OATRUE);
    EXPECT_EQ(vw->put_Owner(reinterpret_cast<OAHWND>(reinterpret_cast<HWND>(0x7FFFFF))), E_INVALIDARG);
    vw->Release();

    // A type no filter takes is not rendered, and nothing is left in the graph.
    CMediaType odd = PictureType(MEDIASUBTYPE_Y411, 12, mmioFOURCC('Y', '4', '1', '1'), kW, kH);
    // With the major type changed as well, nothing about this type suits a video renderer.
    odd.SetType(&MEDIATYPE_Stream);
    // A second source beside the fixture's own, so the test has to remove it from the graph and
    // drop its reference itself.
    auto* second = new PictureSource(odd);
    ASSERT_EQ(graph->AddFilter(second, u"Second"), S_OK);
    ASSERT_EQ(dshow::FindUnconnectedOutputPin(second, &out), 0);
    EXPECT_EQ(graph->Render(out), VFW_E_CANNOT_RENDER);
    out->Release();
    IBaseFilter* extra = nullptr;
    // A renderer tried for the second source and left behind would need a name different from the
    // first one's, so the numbered name is looked for.
    EXPECT_EQ(graph->FindFilterByName(u"Video Renderer 1", &extra), VFW_E_NOT_FOUND);
    EXPECT_EQ(dshow::DisconnectFilterPins(graph, found), S_OK);
    EXPECT_FALSE(dshow::AreFiltersConnected(source, found));
    found->Release();
    graph->RemoveFilter(second);
    second->NonDelegatingRelease();
}

TEST_F(RendererGraph, EventsReachTheNotifyWindowAndGetEventWaitsItsTimeOut) {
    IMediaEventEx* events = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)), S_OK);
    owner = MakeOwner(10, 10);
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    const DWORD start = GetTickCount();
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 30), E_ABORT);
    // The wait asked for is 30 ms. GetTickCount advances in steps, so a slightly shorter
    // difference is let through.
    EXPECT_GE(GetTickCount() - start, 25u);
    // The 77 is the caller's own value, handed back as lParam of each message.
    EXPECT_EQ(events->SetNotifyWindow(reinterpret_cast<OAHWND>(owner), WM_USER + 2, 77), S_OK);
    IMediaEventSink* sink = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)), S_OK);
    sink->Notify(EC_REPAINT, 1, 2);
    MSG msg{};
    // Messages are queued for the thread that created the window, which is this one, so a peek
    // without a message loop finds it.
    ASSERT_TRUE(PeekMessageA(&msg, owner, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 77);
    // The message only announces the event. The code and parameters wait in the graph's queue
    // until GetEvent takes them, and FreeEventParams then gives back whatever the parameters hold.
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 10), S_OK);
    EXPECT_EQ(code, EC_REPAINT);
    EXPECT_EQ(events->FreeEventParams(code, p1, p2), S_OK);
    // Without notification no message comes; the event is still queued.
    EXPECT_EQ(events->SetNotifyFlags(AM_MEDIAEVENT_NONOTIFY), S_OK);
    sink->Notify(EC_REPAINT, 0, 0);
    EXPECT_FALSE(PeekMessageA(&msg, owner, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10), S_OK);
    // AM_MEDIAEVENT_NONOTIFY is 1; a bit with no meaning is refused and not ignored.
    EXPECT_EQ(events->SetNotifyFlags(4), E_INVALIDARG);
    sink->Release();
    events->Release();
}

// A filter still on its way to the state it was asked for.
class SlowFilter final : public CBaseFilter {
public:
    // Takes a reference for the creator, which the test gives back with NonDelegatingRelease once
    // the graph has dropped the filter.
    SlowFilter() : CBaseFilter("SlowFilter", nullptr, &m_lock, GUID_NULL) { NonDelegatingAddRef(); }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    // Ignores the time-out and answers at once, so any waiting seen in the test is done by the
    // graph. The state is filled in even while it is intermediate, as the caller expects to learn
    // where the filter is heading.
    STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
        *state = State();
        return ready ? S_OK : VFW_S_STATE_INTERMEDIATE;
    }
    // Set by the test to let the filter arrive; atomic, so the change can be seen from another
    // thread.
    std::atomic<bool> ready{false};

private:
    CCritSec m_lock;
};

TEST_F(RendererGraph, GetStateWaitsForFiltersUpToItsTimeOut) {
    auto* slow = new SlowFilter;
    ASSERT_EQ(graph->AddFilter(slow, u"Slow"), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(control->Pause(), S_OK);
    OAFilterState state = -1;
    const DWORD start = GetTickCount();
    // The graph has to ask the filter again until 40 ms are over, as the filter itself never
    // waits. The elapsed time below shows that it did, and the state must be written despite the
    // intermediate result.
    EXPECT_EQ(control->GetState(40, &state), VFW_S_STATE_INTERMEDIATE);
    EXPECT_GE(GetTickCount() - start, 35u);
    EXPECT_EQ(state, State_Paused);
    slow->ready = true;
    // The 1000 ms are an upper bound: with the filter ready the call can answer without using them
    // up.
    EXPECT_EQ(control->GetState(1000, &state), S_OK);
    EXPECT_EQ(control->GetState(0, nullptr), E_POINTER);
    control->Stop();
    // Released here because TearDown queries into the same member.
    control->Release();
    control = nullptr;
    graph->RemoveFilter(slow);
    slow->NonDelegatingRelease();
}

TEST_F(RendererGraph, HelpersAddFindAndConnectFilters) {
    IBaseFilter* filter = nullptr;
    IBasicVideo* video = nullptr;
    // A class with the interface asked for, the same class without it, and a GUID under which no
    // class is registered. The success comes first on purpose for the checks below: it leaves old
    // pointers in filter and video.
    struct {
        const CLSID* clsid;
        const GUID* iid;
        HRESULT result;
    } adds[] = {{&CLSID_VideoRenderer, &IID_IBasicVideo, S_OK},
                {&CLSID_VideoRenderer, &IID_IVMRDeinterlaceControl9, E_NOINTERFACE},
                {&MEDIASUBTYPE_YUY2, &IID_IBasicVideo, REGDB_E_CLASSNOTREG}};
    for (const auto& a : adds) {
        const HRESULT hr = dshow::AddFilterByCLSID(graph, *a.clsid, u"Added", &filter, *a.iid,
                                                   reinterpret_cast<void**>(&video));
        EXPECT_EQ(hr, a.result);
        // The pointers are not reset between rows, so the failing rows also show that the helper
        // nulls both outputs. If it left them alone, the loop would release the first row's
        // objects again.
        EXPECT_EQ(filter != nullptr, SUCCEEDED(a.result));
        EXPECT_EQ(video != nullptr, SUCCEEDED(a.result));
        if (filter) {
            video->Release();
            // Removing the filter drops the graph's reference; the one the helper handed out is
            // released separately.
            EXPECT_EQ(graph->RemoveFilter(filter), S_OK);
            filter->Release();
        }
        // A failure leaves nothing in the graph.
        IBaseFilter* left = nullptr;
        EXPECT_EQ(graph->FindFilterByName(u"Added", &left), VFW_E_NOT_FOUND);
    }
    EXPECT_EQ(dshow::AddFilterByCLSID(graph, CLSID_VideoRenderer, u"x", nullptr, IID_IBaseFilter, nullptr),
              E_POINTER);
    EXPECT_TRUE(FAILED(dshow::AddFilterFromModule(graph, "nosuchmodule.ax", CLSID_VideoRenderer, &filter,
                                                  u"x", IID_IBaseFilter, nullptr)));
    EXPECT_EQ(filter, nullptr);

    source = new PictureSource(PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, kW, kH));
    ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);
    ASSERT_EQ(dshow::AddFilterByCLSID(graph, CLSID_VideoRenderer, u"R", &filter, IID_IBaseFilter, nullptr),
              S_OK);
    IPin* pin = nullptr;
    // A result of 1 means no such pin, with the pointer left null: a source has no input, and the
    // renderer has no output.
    EXPECT_EQ(dshow::FindInputPin(source, &pin, FALSE), 1);
    EXPECT_EQ(pin, nullptr);
    EXPECT_EQ(dshow::FindUnconnectedOutputPin(filter, &pin), 1);
    // With no filter downstream there is nothing to connect, which is reported as S_FALSE and not
    // as a failure.
    EXPECT_EQ(dshow::ConnectFilters(graph, source, nullptr, nullptr, TRUE), S_FALSE);
    // Direct with a type: the type comes back as the connection's.
    AM_MEDIA_TYPE mt{};
    // GUID_NULL leaves the type open. The argument works both ways: on return it holds the agreed
    // type, whose block the test must free.
    mt.majortype = GUID_NULL;
    ASSERT_EQ(dshow::ConnectFilters(graph, source, filter, &mt, TRUE), S_OK);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB24);
    FreeMediaType(mt);
    // TRUE asks for unconnected pins only, and the renderer's one input is taken now; FALSE still
    // finds it.
    EXPECT_EQ(dshow::FindInputPin(filter, &pin, TRUE), 1);
    ASSERT_EQ(dshow::FindInputPin(filter, &pin, FALSE), 0);
    pin->Release();
    EXPECT_EQ(dshow::ConnectFilters(graph, source, filter, nullptr, FALSE), S_FALSE); // no free pins left
    // Disconnecting the source's pins frees the renderer's end as well, otherwise the connection
    // two lines down could not be made.
    EXPECT_EQ(dshow::DisconnectFilterPins(graph, source), S_OK);
    EXPECT_FALSE(dshow::AreFiltersConnected(source, filter));
    EXPECT_EQ(dshow::ConnectFilters(graph, source, filter, nullptr, FALSE), S_OK);
    EXPECT_EQ(dshow::DisconnectFilterPins(nullptr, source), E_POINTER);
    filter->Release();
}

TEST_F(RendererGraph, CaptureGraphBuilderRendersASourceThroughTheGraph) {
    // Both class ids must give a builder that behaves alike. The graph is shared by the two
    // passes, so the filters made here are removed at the end of each.
    for (const CLSID* clsid : {&CLSID_CaptureGraphBuilder, &CLSID_CaptureGraphBuilder2}) {
        ICaptureGraphBuilder2* builder = nullptr;
        ASSERT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                   reinterpret_cast<void**>(&builder)),
                  S_OK);
        auto* src = new PictureSource(PictureType(MEDIASUBTYPE_YUY2, 16, kYuy2, kW, kH));
        ASSERT_EQ(graph->AddFilter(src, nullptr), S_OK);
        // Before SetFiltergraph the builder has no graph to work in.
        EXPECT_EQ(builder->RenderStream(nullptr, nullptr, static_cast<IBaseFilter*>(src), nullptr, nullptr),
                  E_UNEXPECTED);
        ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
        IGraphBuilder* back = nullptr;
        EXPECT_EQ(builder->GetFiltergraph(&back), S_OK);
        EXPECT_EQ(back, graph);
        back->Release();
        IPin* pin = nullptr;
        // A null type matches any pin. The index counts from 0 among the pins that match, and the
        // source has one output, so index 1 fails even though the type is right.
        struct {
            const GUID* type;
            BOOL unconnected;
            int index;
            HRESULT result;
        } finds[] = {{&MEDIATYPE_Video, TRUE, 0, S_OK},
                     {nullptr, FALSE, 0, S_OK},
                     {&MEDIATYPE_Audio, FALSE, 0, E_FAIL},
                     {&MEDIATYPE_Video, FALSE, 1, E_FAIL}};
        for (const auto& f : finds) {
            EXPECT_EQ(builder->FindPin(static_cast<IBaseFilter*>(src), PINDIR_OUTPUT, nullptr, f.type,
                                       f.unconnected, f.index, &pin),
                      f.result);
            if (pin)
                pin->Release();
            // Cleared so that the next row cannot release this pin again.
            pin = nullptr;
        }
        // The order of rows matters: the two failures must leave the output free, the third row
        // connects it, and the last one then finds no pin to render.
        struct {
            const GUID* category;
            const GUID* type;
            HRESULT result;
        } renders[] = {{&MEDIATYPE_Audio, nullptr, E_NOTIMPL}, // not a pin category
                       {&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Audio, E_FAIL},
                       {&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, S_OK},
                       {nullptr, nullptr, E_FAIL}}; // nothing free any more
        for (const auto& r : renders)
            EXPECT_EQ(
                builder->RenderStream(r.category, r.type, static_cast<IBaseFilter*>(src), nullptr, nullptr),
                r.result);
        // The renderer behind the source answers for it.
        IBasicVideo* video = nullptr;
        EXPECT_EQ(
            builder->FindInterface(nullptr, nullptr, src, IID_IBasicVideo, reinterpret_cast<void**>(&video)),
            S_OK);
        ASSERT_NE(video, nullptr);
        video->Release();
        IVMRDeinterlaceControl9* none = nullptr;
        // The search starts at the source and goes on through what is connected behind it. The
        // plain video renderer there does not have this interface, so nothing in the chain
        // answers.
        EXPECT_EQ(builder->FindInterface(nullptr, nullptr, src, IID_IVMRDeinterlaceControl9,
                                         reinterpret_cast<void**>(&none)),
                  E_NOINTERFACE);
        EXPECT_EQ(builder->AllocCapFile(u"x.avi", 1000), E_NOTIMPL);
        IBaseFilter* mux = nullptr;
        EXPECT_EQ(builder->SetOutputFileName(&MEDIATYPE_Video, u"x.avi", &mux, nullptr), E_NOTIMPL);
        EXPECT_EQ(mux, nullptr);
        // The first interface renders into a given filter.
        ICaptureGraphBuilder* first = nullptr;
        // The same builder object through its older interface, whose RenderStream has no argument
        // for the media type.
        ASSERT_EQ(builder->QueryInterface(IID_ICaptureGraphBuilder, reinterpret_cast<void**>(&first)), S_OK);
        auto* src2 = new PictureSource(PictureType(MEDIASUBTYPE_RGB24, 24, BI_RGB, kW, kH));
        ASSERT_EQ(graph->AddFilter(src2, nullptr), S_OK);
        IBaseFilter* vmr = nullptr;
        ASSERT_EQ(dshow::AddFilterByCLSID(graph, CLSID_VideoMixingRenderer9, u"VMR", &vmr, IID_IBaseFilter,
                                          nullptr),
                  S_OK);
        // With a filter given as the end of the stream, the source is connected to that one, which
        // the next check confirms.
        EXPECT_EQ(first->RenderStream(nullptr, static_cast<IBaseFilter*>(src2), nullptr, vmr), S_OK);
        EXPECT_TRUE(dshow::AreFiltersConnected(src2, vmr));
        first->Release();
        builder->Release();
        graph->RemoveFilter(vmr);
        vmr->Release();
        graph->RemoveFilter(src);
        graph->RemoveFilter(src2);
        // The graph has let go of both sources just above, so these are the test's own references.
        src->NonDelegatingRelease();
        src2->NonDelegatingRelease();
    }
}

TEST_F(RendererGraph, OverlayMixerPassesPicturesToTheRendererTheGraphPutsBehindIt) {
    testsupport::ScopedTempDir dir;
    source = new PictureSource(PictureType(MEDIASUBTYPE_RGB32, 32, BI_RGB, kW, -kH));
    ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);
    IBaseFilter* mixer = nullptr;
    ASSERT_EQ(dshow::AddFilterByCLSID(graph, CLSID_OverlayMixer, u"Overlay Mixer", &mixer, IID_IBaseFilter,
                                      nullptr),
              S_OK);
    // Its input also takes a capture card's overlay stream, which the renderers do not.
    CMediaType overlay = PictureType(MEDIASUBTYPE_Overlay, 24, BI_RGB, kW, kH);
    // The overlay type is only asked about, not connected; the mixer's input is still free for the
    // source afterwards.
    IPin* in = nullptr;
    ASSERT_EQ(dshow::FindInputPin(mixer, &in, FALSE), 0);
    EXPECT_EQ(in->QueryAccept(&overlay), S_OK);
    in->Release();
    EXPECT_EQ(dshow::CheckRendererMediaType(&overlay), VFW_E_TYPE_NOT_ACCEPTED);
    ASSERT_EQ(dshow::ConnectFilters(graph, source, mixer, nullptr, TRUE), S_OK);
    IPin* out = nullptr;
    // The output pin is left open by the connection on the input side, and rendering it makes the
    // graph add a video renderer behind the mixer.
    ASSERT_EQ(dshow::FindUnconnectedOutputPin(mixer, &out), 0);
    ASSERT_EQ(graph->Render(out), S_OK);
    out->Release();
    IBaseFilter* found = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Video Renderer", &found), S_OK);
    EXPECT_TRUE(dshow::AreFiltersConnected(mixer, found));
    found->Release();
    // The steps of Build done by hand, since Build would add a renderer of its own and connect the
    // source straight to it. Here the graph chose the renderer, and the window belongs to that
    // one.
    owner = MakeOwner(kW, kH);
    ASSERT_EQ(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)), S_OK);
    window->put_Owner(reinterpret_cast<OAHWND>(owner));
    window->put_WindowStyle(WS_CHILD);
    window->SetWindowPosition(0, 0, kW, kH);
    window->put_Visible(OATRUE);
    window->Release();
    window = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    control->Release();
    control = nullptr;
    const std::vector<uint8_t> picture = Testsrc(dir, "bgra", kW, kH);
    ASSERT_EQ(source->Pin().Push(picture), S_OK);
    // The picture goes in at the source and is read from the window of the last filter, so a match
    // shows the mixer passed it on without changing it visibly.
    EXPECT_GE(Psnr(Screen(kW, kH), Bgr(picture)), 40.0);

    mixer->Release();
}

} // namespace
