// The screen as a capture source under an X server of the test's own: listed only with a display,
// its pictures the root window's pixels as ImageMagick's import reads them.
#include "KeepSink.h"
#include "TestSupport.h"

#include <devenum.h>
#include <dshow/CaptureDevices.h>
#include <dshow/ScreenCapture.h>
#include <dshow/graph.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A binary PPM's pixels, RGB top row first.
bool ReadPpm(const std::string& path, int* w, int* h, std::vector<unsigned char>* rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> *w >> *h >> maxval;
    // Extraction stops in front of the whitespace byte that ends the PPM header. Without this
    // get() that byte would count as the first red value and shift the whole picture by one.
    in.get();
    if (magic != "P6" || maxval != 255)
        return false;
    // Three bytes per pixel: a 64 x 48 crop needs 9216.
    rgb->resize(size_t(*w) * size_t(*h) * 3);
    in.read(reinterpret_cast<char*>(rgb->data()), std::streamsize(rgb->size()));
    // A truncated file leaves the stream failed, so the result is false although rgb already has
    // its full size. Grab relies on this and empties the vector.
    return bool(in);
}

// PSNR of a bottom-up BGR picture (rows padded to 4) against a top-down RGB one.
double Psnr(const BYTE* bgr, const std::vector<unsigned char>& rgb, int w, int h) {
    // Rows are rounded up to a multiple of four bytes: a width of 101 would give 303 bytes and a
    // stride of 304. The widths compared below, 640 and 320, give 1920 and 960 with no padding.
    const int stride = (w * 3 + 3) & ~3;
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // The row index is flipped and the channel index reversed: for y = 0 and c = 0
                // this reads the third byte of a pixel in the last stored row, which is the red of
                // the top row.
                const double d =
                    double(bgr[(h - 1 - y) * stride + 3 * x + (2 - c)]) - rgb[(size_t(y) * w + x) * 3 + c];
                sum += d * d;
            }
    const double mse = sum / (double(w) * h * 3);
    // Equal pictures would divide by zero, so they get 99.0 instead. That is a marker and not an
    // upper limit: a single byte off by one in 640 x 480 gives about 107.8. The tests therefore
    // compare with exactly 99.0, where a lower bound would let small differences through.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class ScreenCapture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "display", "import", "convert"})
            if (!testsupport::HaveTool(tool))
                GTEST_SKIP() << tool << " is needed";
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        // The value is copied into saved before the variable is removed, since getenv's pointer
        // need not stay valid after unsetenv.
        const char* display = std::getenv("DISPLAY");
        if (display)
            saved = display;
        // Without a display set, a test sees no screen until it calls StartScreen, whatever
        // session it was started from.
        unsetenv("DISPLAY");
    }
    void TearDown() override {
        // viewer stays 0 until StartScreen has read a pid, and kill with pid 0 would signal the
        // whole process group of the test.
        if (viewer > 0)
            kill(viewer, SIGTERM);
        if (!saved.empty())
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    // An X server showing a known picture on its root window.
    void StartScreen() {
        xvfb = std::make_unique<testsupport::ScopedXvfb>(dir, "800x600x24");
        ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Log();
        setenv("DISPLAY", xvfb->Display().c_str(), 1);
        const std::string png = dir.file("screen.png");
        // The fixed seed repeats the same picture from run to run. Its colours vary across the
        // screen, so a wrong offset, a flipped row or swapped channels change the pixels compared.
        ASSERT_EQ(0, testsupport::RunCommand(
                         "convert -size 800x600 -seed 7 plasma:fractal -blur 0x2 -depth 8 '" + png + "'"));
        // ImageMagick's window over the whole screen, kept open until the test ends.
        std::string pid;
        // The trailing ampersand lets the shell return while the window stays open, and echo $!
        // prints the pid that TearDown signals. The viewer's own output goes to /dev/null, so the
        // string holds the pid alone.
        testsupport::RunCommand("DISPLAY=" + xvfb->Display() + " display -geometry +0+0 -borderwidth 0 '" +
                                    png + "' >/dev/null 2>&1 & echo $!",
                                &pid);
        // The wait that follows gives up quietly after 200 tries of 50 ms, about ten seconds of
        // sleep. A picture that did not appear is then reported by Import's check.
        viewer = std::atoi(pid.c_str());
        // Until it shows: the screen's corner no longer one colour.
        for (int i = 0; i < 200 && Uniform(Grab(64, 48, 0, 0)); ++i)
            Sleep(50);
    }
    // Compares bytes and not pixels: black or white is uniform, plain red is not. An empty vector
    // counts as uniform, so a failed grab keeps StartScreen polling and fails the check in Import.
    static bool Uniform(const std::vector<unsigned char>& rgb) {
        return rgb.empty() || std::count(rgb.begin(), rgb.end(), rgb[0]) == std::ptrdiff_t(rgb.size());
    }
    // Builds an ImageMagick geometry such as 640x480+40+30. The +repage drops the crop's offset,
    // so the file describes a picture of the crop's own size.
    std::vector<unsigned char> Grab(int w, int h, int x, int y) {
        const std::string ppm = dir.file("crop.ppm");
        testsupport::RunCommand("DISPLAY=" + xvfb->Display() + " import -window root -crop " +
                                std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                                std::to_string(y) + " +repage -depth 8 '" + ppm + "'");
        int iw = 0, ih = 0;
        std::vector<unsigned char> rgb;
        // A crop that reaches past the screen's edge comes back smaller. It is emptied because the
        // callers index the result with the size they asked for.
        if (!ReadPpm(ppm, &iw, &ih, &rgb) || iw != w || ih != h)
            rgb.clear();
        return rgb;
    }
    // The root's crop as import reads it.
    std::vector<unsigned char> Import(int w, int h, int x, int y) {
        std::vector<unsigned char> rgb = Grab(w, h, x, y);
        EXPECT_FALSE(Uniform(rgb)) << "the picture is on the screen";
        return rgb;
    }
    // Members are destroyed in reverse order, so the X server made with this directory goes before
    // the directory does. TearDown runs earlier still and signals the viewer while the server is
    // up.
    testsupport::ScopedTempDir dir;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb;
    std::string saved;
    int viewer = 0;
};

TEST_F(ScreenCapture, TheScreenIsListedOnlyWhileThereIsADisplay) {
    EXPECT_TRUE(dshow::ListCaptureDevices(CLSID_LegacyAmFilterCategory).empty());
    // Sets DISPLAY between the two listings, so the device has to appear without the graph classes
    // being registered again.
    StartScreen();
    const std::vector<dshow::CaptureDeviceFacts> list =
        dshow::ListCaptureDevices(CLSID_LegacyAmFilterCategory);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("Orvel Screen Capture", list[0].friendlyName);
    EXPECT_EQ("@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{E82536A0-94DA-11D2-A463-00A0C95D308D}",
              list[0].displayName);
}

// Read through shared memory and without it, at the region's size and at half of it.
TEST_F(ScreenCapture, AGrabHoldsTheRootWindowsPixelsOfTheRegion) {
    StartScreen();
    // The same region as the RECT below: right and bottom are exclusive, 680 - 40 = 640 and 510 -
    // 30 = 480.
    const std::vector<unsigned char> crop = Import(640, 480, 40, 30);
    for (const bool shm : {true, false}) {
        SCOPED_TRACE(shm);
        if (!shm)
            setenv("MOVANTO_SCREEN_NO_SHM", "1", 1);
        std::vector<BYTE> picture(640 * 3 * 480);
        ASSERT_TRUE(dshow::GrabScreenRegion(RECT{40, 30, 680, 510}, 640, 480, false, picture.data(),
                                            long(picture.size())));
        EXPECT_EQ(99.0, Psnr(picture.data(), crop, 640, 480)) << "the same pixels";
        unsetenv("MOVANTO_SCREEN_NO_SHM");
    }
    // Halved by nearest pixels: every other pixel of every other row.
    std::vector<BYTE> half(320 * 3 * 240);
    ASSERT_TRUE(
        dshow::GrabScreenRegion(RECT{40, 30, 680, 510}, 320, 240, false, half.data(), long(half.size())));
    std::vector<unsigned char> sampled(320 * 240 * 3);
    // The pixel at 1,1 of the half picture comes from 2,2 of the crop: index 321 in sampled, index
    // 1282 in crop.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c)
                sampled[(size_t(y) * 320 + x) * 3 + c] = crop[(size_t(2 * y) * 640 + 2 * x) * 3 + c];
    EXPECT_EQ(99.0, Psnr(half.data(), sampled, 320, 240));
    // Outside the screen there is nothing to read.
    EXPECT_FALSE(
        dshow::GrabScreenRegion(RECT{900, 700, 1000, 800}, 100, 100, false, half.data(), long(half.size())));
}

// The device as the capture controller uses it: bound from its moniker, told the region through
// its pin's status interface, its pictures those of the region.
TEST_F(ScreenCapture, TheFiltersPicturesFollowTheRegionItIsTold) {
    StartScreen();
    ICreateDevEnum* devEnum = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)));
    IEnumMoniker* list = nullptr;
    ASSERT_EQ(S_OK, devEnum->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &list, 0));
    IMoniker* m = nullptr;
    ASSERT_EQ(S_OK, list->Next(1, &m, nullptr));
    IBaseFilter* screen = nullptr;
    ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&screen)));
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    auto* sink = new KeepSink;
    // The test's own reference, beside the graph's, keeps the sink and its samples alive until the
    // Release at the end.
    sink->AddRef();
    ASSERT_EQ(S_OK, graph->AddFilter(screen, u"Screen"));
    ASSERT_EQ(S_OK, graph->AddFilter(sink, u"Keep"));
    IPin* out = nullptr;
    ASSERT_EQ(S_OK, screen->FindPin(u"Capture", &out));
    // 640 x 480 at 25 per second, set as the controller sets a format.
    IAMStreamConfig* config = nullptr;
    ASSERT_EQ(S_OK, out->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)));
    int count = 0, size = 0;
    ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
    bool set = false;
    for (int i = 0; i < count && !set; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        std::vector<BYTE> caps;
        // GetStreamCaps writes a structure of the size reported above, so the buffer is made from
        // that number.
        caps.resize(static_cast<size_t>(size));
        ASSERT_EQ(S_OK, config->GetStreamCaps(i, &mt, caps.data()));
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        // A positive biHeight means a bottom-up picture, the row order Psnr expects.
        if (vih->bmiHeader.biWidth == 640 && vih->bmiHeader.biHeight == 480)
            set = config->SetFormat(mt) == S_OK;
        DeleteMediaType(mt);
    }
    config->Release();
    ASSERT_TRUE(set);
    ASSERT_EQ(S_OK, graph->ConnectDirect(out, &sink->pin, nullptr));
    // The status interface of the pin: the region 100,50 - 740,530.
    dshow::IScreenCaptureStatus* status = nullptr;
    ASSERT_EQ(S_OK, out->QueryInterface(dshow::IID_ScreenCaptureStatus, reinterpret_cast<void**>(&status)));
    dshow::ScreenCaptureState state{};
    // 640 x 480 like the connected format, so the pictures can be compared with the crop pixel for
    // pixel, without scaling.
    state.source = RECT{100, 50, 740, 530};
    state.destination[2] = 640;
    state.destination[3] = 480;
    EXPECT_EQ(S_OK, status->SetStatus(&state, sizeof state, 2));
    EXPECT_EQ(E_INVALIDARG, status->SetStatus(&state, sizeof state - 4, 2)) << "a record of another size";
    status->Release();
    IMediaControl* control = nullptr;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Waits up to 500 times 10 ms. The lock is confined to the inner block, so it is free during
    // the sleep and the sink can store samples.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> l(sink->pin.lock);
            if (sink->pin.samples.size() >= 3)
                break;
        }
        Sleep(10);
    }
    control->Stop();
    const std::vector<unsigned char> crop = Import(640, 480, 100, 50);
    {
        std::lock_guard<std::mutex> l(sink->pin.lock);
        // Three samples are needed because the checks use the third picture and the second and
        // third start times. Those lie 400000 units of 100 ns apart, which is 40 ms.
        ASSERT_GE(sink->pin.samples.size(), 3u);
        ASSERT_EQ(size_t(640 * 3 * 480), sink->pin.samples[2].size());
        EXPECT_EQ(99.0, Psnr(sink->pin.samples[2].data(), crop, 640, 480));
        // 25 pictures per second on the graph's clock.
        EXPECT_EQ(400000, sink->pin.starts[2] - sink->pin.starts[1]);
    }
    control->Release();
    out->Release();
    graph->Release();
    sink->Release();
    screen->Release();
    m->Release();
    list->Release();
    devEnum->Release();
}

} // namespace
