// The shuttle and jog bands: the painted band against a numpy model of the arc and strip
// mapping, bad pictures, and the drags and wheel notches given as input, read back from the
// program-wide shuttle.
#include "TransportWindowFixture.h"

#include <WOXDIB.h>

#include <cmath>

namespace {

using namespace transporttest;
using testsupport::RunCommand;
using testsupport::SystemPython;

constexpr UINT kBandId = 4711;

// A band control alone in a host window at (0,0) of the screen.
template <class TBand> struct BandScene {
    TestMonitorWindow window;
    TBand* band = new CAutoDeleteControl<TBand>;

    BandScene(const std::string& ini, const char* bandFile, BYTE style, RECT rect, int width = 600,
              int height = 80)
        : window(ini, width, height) {
        // The file and style are handed over before Create because the picture load has been tried
        // by the time the constructor returns: tests ask for HasBandPicture, or count the
        // missing-file message, straight after building a scene.
        band->SetBandFile(bandFile, style);
        band->Create("", WS_VISIBLE | SS_NOTIFY, rect, window.GetHostWindow(), kBandId);
    }
    HWND Hwnd() const { return band->m_hWnd; }
    // Injected input takes screen coordinates while the tests think in band coordinates. With the
    // host's client area at the screen origin, a band placed at (100,20) turns Screen(100, 12)
    // into (200,32).
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ::ClientToScreen(band->m_hWnd, &p);
        return p;
    }
};

class TransportBandTest : public TransportWindowTest {
protected:
    void SetUp() override {
        TransportWindowTest::SetUp();
        arrangement_ = model_.AddArrangement(2, 480000);
        // Being static, the pointer can be used in the lambda without a capture. It is assigned on
        // a line of its own because an initialiser would run for the first test only and leave
        // later tests with that test's arrangement.
        static ProjektInfo* target;
        target = arrangement_;
        TransportNeighbours().getVideoMonitorVIP = [] { return target; };
        win32::ResetInputState();
    }
    // The shuttle is shared by the whole program, so a test that stops at a failed ASSERT in
    // mid-drag must not hand its action or a held key to the next one. The open action is ended
    // first, then a shuttle that is still active is stopped.
    void TearDown() override {
        GetTransportShuttle().EndShuttleAction();
        if (GetTransportShuttle().IsActive())
            GetTransportShuttle().Stop();
        GetTransportShuttle().SetAction(SHUTTLE_ACTION_NONE);
        win32::ResetInputState();
        TransportWindowTest::TearDown();
    }
    // A 24-bit band made by ImageMagick in the program folder.
    std::string MakeBand(const char* name, const char* format, int width, int height) {
        const fs::path out = program_ / name;
        std::string log;
        // The fixed seed makes the same picture on every run, and 2>&1 puts convert's complaints
        // into the log. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value, so the path is returned even after a failure.
        EXPECT_EQ(RunCommand("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " -seed 7 plasma:fractal -type TrueColor " + format + ":'" + out.string() +
                                 "' 2>&1",
                             &log),
                  0)
            << log;
        return out.string();
    }
    ProjektInfo* arrangement_ = nullptr;
};

TEST(TransportBandMapping, RestAndDeflectedCylinderShowTheirHalvesOfTheBand) {
    const int b = 400, w = 200;
    double s0, s1, e0, e1;
    // At rest the cylinder shows the middle half of the band: of 400 columns, the first pixel
    // starts at 100 and the last one ends at 300.
    BandSourceInterval(0, w, b, 0.0, BAND_STYLE_CYLINDER, &s0, &s1);
    BandSourceInterval(w - 1, w, b, 0.0, BAND_STYLE_CYLINDER, &e0, &e1);
    EXPECT_NEAR(s0, b / 4.0, 0.5);
    EXPECT_NEAR(e1, 3 * b / 4.0, 1.5); // the last column ends 0.01 short of the edge
    // Deflection 0.9 moves the visible half by 0.9 * 400 / 4 = 90 columns, from 100..300 to
    // 10..210. The end point is asked for with 5.0 and must still land on 210, which shows the
    // limit.
    BandSourceInterval(0, w, b, 0.9, BAND_STYLE_CYLINDER, &s0, &s1);
    BandSourceInterval(w - 1, w, b, 5.0, BAND_STYLE_CYLINDER, &e0, &e1); // limited to 0.9
    EXPECT_NEAR(s0, 0.025 * b, 0.5);
    EXPECT_NEAR(e1, 0.525 * b, 1.5);
    // The flat strip slides by the deflection and keeps one band column per pixel.
    BandSourceInterval(0, w, b, 0.0, BAND_STYLE_FLAT, &s0, &s1);
    // 100 is the start of a 200 pixel strip centred in 400 columns.
    EXPECT_DOUBLE_EQ(s0, 100.0);
    EXPECT_DOUBLE_EQ(s1 - s0, 1.0);
    BandSourceInterval(0, w, b, -0.9, BAND_STYLE_FLAT, &s0, &s1);
    // A negative deflection raises the source start, 100 + 90 = 190, just as a positive one lowers
    // it for the cylinder above.
    EXPECT_DOUBLE_EQ(s0, 190.0);
}

struct PixelCase {
    const char* name;
    double deflection;
    BYTE style;
};
// By name: printed byte for byte, the padding would be read uninitialised.
void PrintTo(const PixelCase& c, std::ostream* out) {
    *out << c.name;
}

class TransportBandPixelTest : public TransportBandTest, public ::testing::WithParamInterface<PixelCase> {};

// The same source picture goes two ways: the control paints it and the window is captured, while
// the script gets the file and the deflection and checks the capture, dumped as text by convert,
// against its own model.
TEST_P(TransportBandPixelTest, CapturedBandMatchesTheNumpyModel) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const PixelCase& c = GetParam();
    const std::string bandPath = MakeBand("band.bmp", "BMP3", 300, 30);
    // The control is 200 by 24 and the band 300 by 30, so source and target differ in both
    // directions.
    BandScene<CShuttleControl_CButton> scene(ini_, "band.bmp", c.style, RECT{10, 20, 210, 44});
    ASSERT_TRUE(scene.band->HasBandPicture());
    // Another depth would paint nothing, as BandsOfAnotherDepthPaintNoPixels shows, and the
    // comparison would then fail for a reason unrelated to the mapping.
    ASSERT_EQ(scene.band->GetBandPicture().GetBitCount(), 24);
    scene.band->SetDeflection(c.deflection);
    scene.band->Redraw();
    const std::string shot = dir_.file("band.png");
    ASSERT_TRUE(win32::CaptureWindow(scene.Hwnd(), shot));
    std::string out;
    const std::string command = "convert '" + shot + "' txt:- | " + SystemPython() +
                                " " TRANSPORT_CHECKS_DIR "/transport_band_check.py '" + bandPath + "' " +
                                std::to_string(c.deflection) + " " + std::to_string(int(c.style)) +
                                " 0 0 200 24 2>&1";
    // A pipeline's exit status is that of its last command, so zero is the script's verdict; its
    // output is kept to explain a failure.
    EXPECT_EQ(RunCommand(command, &out), 0) << c.name << ": " << out;
    EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(Deflections, TransportBandPixelTest,
                         ::testing::Values(PixelCase{"cylinder_rest", 0.0, BAND_STYLE_CYLINDER},
                                           PixelCase{"cylinder_half", 0.5, BAND_STYLE_CYLINDER},
                                           PixelCase{"cylinder_far", 0.9, BAND_STYLE_CYLINDER},
                                           PixelCase{"cylinder_back", -0.5, BAND_STYLE_CYLINDER},
                                           PixelCase{"flat_rest", 0.0, BAND_STYLE_FLAT},
                                           PixelCase{"flat_half", 0.5, BAND_STYLE_FLAT},
                                           PixelCase{"flat_far", 0.9, BAND_STYLE_FLAT}),
                         [](const ::testing::TestParamInfo<PixelCase>& info) {
                             // The name becomes part of the test's name, so it must be unique
                             // within the list and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(TransportBandTest, BandsOfAnotherDepthPaintNoPixels) {
    MakeBand("band32.png", "PNG32", 300, 30);
    BandScene<CShuttleControl_CButton> scene(ini_, "band32.png", BAND_STYLE_CYLINDER, RECT{0, 0, 200, 24});
    ASSERT_TRUE(scene.band->HasBandPicture());
    ASSERT_NE(scene.band->GetBandPicture().GetBitCount(), 24);
    CWOX_DIB out;
    ASSERT_TRUE(out.CreateBlank(200, 24, 24, 0));
    EXPECT_FALSE(ResampleBand(scene.band->GetBandPicture(), out, 0.0, BAND_STYLE_CYLINDER));
    // The stride counts the padding bytes of each row too, so the loop proves that the whole
    // buffer is still zero, not just the visible pixels.
    for (int i = 0; i < out.GetStride() * 24; ++i)
        ASSERT_EQ(out.GetBits()[i], 0) << i;
    // 24-bit into a destination of another depth: nothing either.
    CWOX_DIB band24, out32;
    // Here the band has the accepted depth, so the refusal can only come from the 32-bit
    // destination.
    ASSERT_TRUE(band24.CreateBlank(300, 24, 24, 0));
    ASSERT_TRUE(out32.CreateBlank(200, 24, 32, 0));
    EXPECT_FALSE(ResampleBand(band24, out32, 0.0, BAND_STYLE_FLAT));
}

TEST_F(TransportBandTest, AMissingBandShowsOneMessagePerLoadAndPaintsNothing) {
    BandScene<CShuttleControl_CButton> scene(ini_, "Bitmaps\\newtrako\\no-such-band.jpg", BAND_STYLE_FLAT,
                                             RECT{0, 0, 200, 24});
    // The one message comes from the load during construction.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("no-such-band.jpg\" missing."), std::string::npos) << messages_[0];
    EXPECT_EQ(messages_[0][0], '"');
    EXPECT_FALSE(scene.band->HasBandPicture());
    scene.band->Redraw();
    ::UpdateWindow(scene.Hwnd());
    // Painting without a picture neither tries the load again nor repeats the message; only the
    // explicit LoadBandPicture below adds a second one.
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(scene.band->LoadBandPicture());
    EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(TransportBandTest, AZeroWidthBandPaintsNothing) {
    MakeBand("band.bmp", "BMP3", 300, 30);
    // Left and right are both 5, so the band is 25 high but has no width. The picture itself does
    // load, so a missing picture cannot be why nothing is painted.
    BandScene<CShuttleControl_CButton> scene(ini_, "band.bmp", BAND_STYLE_CYLINDER, RECT{5, 5, 5, 30});
    ASSERT_TRUE(scene.band->HasBandPicture());
    // Paint into a memory picture filled with one colour: it must stay as it was.
    HDC screen = ::GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen, not dc: a new memory DC holds a monochrome bitmap,
    // and one made to match it could not keep the fill colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 40, 40};
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    FillRect(dc, &all, brush);
    // PaintBand is called directly because a window without area gets no paint message.
    scene.band->PaintBand(dc);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3)
            ASSERT_EQ(GetPixel(dc, x, y), RGB(10, 200, 30)) << x << "," << y;
    DeleteObject(brush);
    // The old bitmap goes back first, since a bitmap cannot be deleted while it is selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
}

// The expected deflection is the distance from the centre over half the width: 0.75 of 200 is
// pixel 150, 50 right of the centre, and 50 / 100 = 0.5. Shift leaves the deflection alone and
// multiplies the speed by ten, 2 becoming 20.
struct DragCase {
    const char* name;
    double toFraction; // end point as a fraction of the width, from the centre
    bool shift;
    double deflection, speed;
};
// By name: printed byte for byte, the padding would be read uninitialised.
void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.name;
}

class TransportShuttleDragTest : public TransportBandTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(TransportShuttleDragTest, DragSetsDeflectionAndSpeed) {
    const DragCase& c = GetParam();
    BandScene<CZavirShuttleControl_CButton> scene(ini_, SHUTTLE_BAND_FILE, BAND_STYLE_FLAT,
                                                  RECT{100, 20, 300, 44});
    ASSERT_TRUE(scene.band->HasBandPicture());
    const POINT centre = scene.Screen(100, 12);
    const POINT end = scene.Screen(int(std::lround(200 * c.toFraction)), 12);
    // Shift goes down before the button so that it holds for the whole drag.
    if (c.shift)
        win32::InjectKey(VK_SHIFT, true);
    win32::InjectMouseMove(centre.x, centre.y);
    win32::InjectMouseButton(win32::MouseButton::Left, true, centre.x, centre.y);
    // Injected input only takes effect once its messages are pumped, so each stage is pumped
    // before it is checked.
    win32::PumpPendingMessages();
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_SHUTTLE);
    win32::InjectMouseMove(end.x, end.y);
    win32::PumpPendingMessages();
    // Deflection and speed are read while the button is still down, because releasing it brings
    // the band back to 0 and ends the action.
    EXPECT_NEAR(scene.band->GetDeflection(), c.deflection, 1e-9) << c.name;
    EXPECT_NEAR(GetTransportShuttle().GetSpeed(), c.speed, 1e-9) << c.name;
    win32::InjectMouseButton(win32::MouseButton::Left, false, end.x, end.y);
    if (c.shift)
        win32::InjectKey(VK_SHIFT, false);
    win32::PumpPendingMessages();
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_NONE);
    EXPECT_FALSE(GetTransportShuttle().IsActive());
    EXPECT_EQ(scene.band->GetDeflection(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Drags, TransportShuttleDragTest,
                         ::testing::Values(DragCase{"to_edge", 1.0, false, 1.0, 9.0},
                                           DragCase{"half", 0.75, false, 0.5, 2.0},
                                           DragCase{"back_half", 0.25, false, -0.5, -2.0},
                                           DragCase{"edge_shift", 1.0, true, 1.0, 90.0},
                                           DragCase{"half_shift", 0.75, true, 0.5, 20.0}),
                         [](const ::testing::TestParamInfo<DragCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TransportShuttleSpeeds, DeflectionsMapThroughTheDecadeCurve) {
    struct Case {
        double deflection, speed;
    } cases[] = {{0.0, 0.0}, {1.0, 9.0}, {0.5, 2.0}, {-0.5, -2.0}, {2.0, 99.0}, {3.5, 99.0}, {-7.0, -99.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ShuttleSpeedForDeflection(c.deflection), c.speed) << c.deflection;
}

// A delta of 120 is one wheel notch. Turning towards the user is negative and moves forward, so
// the signs of delta and frames are opposite; Shift makes a notch worth five frames.
struct WheelCase {
    const char* name;
    int delta;
    bool shift;
    double frames;
};
// By name: printed byte for byte, the padding would be read uninitialised.
void PrintTo(const WheelCase& c, std::ostream* out) {
    *out << c.name;
}

class TransportJogWheelTest : public TransportBandTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(TransportJogWheelTest, NotchesMoveByFrames) {
    const WheelCase& c = GetParam();
    BandScene<CZavirJogControl_CButton> scene(ini_, JOG_BAND_FILE, BAND_STYLE_CYLINDER,
                                              RECT{100, 20, 300, 44});
    ASSERT_TRUE(scene.band->HasBandPicture());
    // The offset lives in the program-wide shuttle and TearDown does not set it, so each case
    // starts it from zero.
    GetTransportShuttle().SetOffset(0.0);
    const POINT over = scene.Screen(50, 12);
    win32::InjectMouseMove(over.x, over.y);
    ::SetFocus(scene.Hwnd());
    if (c.shift)
        win32::InjectKey(VK_SHIFT, true);
    win32::InjectMouseWheel(c.delta, over.x, over.y);
    // The notch is handled here, while Shift is still down; releasing the key before pumping could
    // turn a five-frame step into a single one.
    win32::PumpPendingMessages();
    if (c.shift)
        win32::InjectKey(VK_SHIFT, false);
    win32::PumpPendingMessages();
    const double fps = 25.0;
    // The offset is in seconds: one frame at 25 fps is 0.04, and 0.04 * 25 gives 1.
    EXPECT_NEAR(GetTransportShuttle().GetOffset() * fps, c.frames, 1e-9) << c.name;
    // Unlike a drag, a notch is complete in itself and leaves no action open.
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_NONE);
    EXPECT_FALSE(GetTransportShuttle().IsActive());
}

INSTANTIATE_TEST_SUITE_P(Notches, TransportJogWheelTest,
                         ::testing::Values(WheelCase{"towards_user", -120, false, 1.0},
                                           WheelCase{"away_from_user", 120, false, -1.0},
                                           WheelCase{"towards_user_shift", -120, true, 5.0},
                                           WheelCase{"away_shift", 120, true, -5.0}),
                         [](const ::testing::TestParamInfo<WheelCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
