// The filter view painted into a window and read back pixel by pixel: the margins, the flat gain
// curve on the 0-dB row, a sox tone's peak over its frequency's column, a clipped repaint that
// leaves every other column as it was, and a paint dropped while another one holds the lock.
#include "DspNew/SpectralFilterProcess.h"
#include "DspNew/dialogs/FilterViewPaint.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

using namespace spectral;

namespace {

constexpr int32_t kN = 1024, kRate = 44100;
constexpr COLORREF kMargin = RGB(6, 7, 12), kGrid = RGB(60, 70, 100), kGain = RGB(255, 200, 0),
                   kInput = RGB(80, 160, 255);

struct ViewWindow {
    ViewWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "FilterViewPaintTest";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 800, 400, nullptr, nullptr, nullptr,
                                 nullptr);
    }
    ~ViewWindow() { DestroyWindow(window); }
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> out(size_t(800) * 400);
        HDC dc = ::GetDC(window);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 800; ++x)
                out[size_t(y) * 800 + x] = ::GetPixel(dc, x, y);
        ::ReleaseDC(window, dc);
        return out;
    }
    HWND window = nullptr;
};

FilterViewPicture Picture(HWND window, const std::vector<float>& spectrum, const std::vector<float>& gain) {
    FilterViewPicture p;
    p.window = window;
    p.view = {50, 30, 750, 330}; // 700 x 300
    p.block.fftLength = kN;
    p.block.frequencyAxis = 2;
    p.block.levelAxis = 2;
    p.block.levelZoom = 600;
    p.block.gainTop = 30;
    p.block.gainBottom = -114;
    p.block.curveSelection = 2;
    p.block.displayMode = 3;
    p.block.grid = 2;
    p.smin = 2;
    p.smax = 1e6f;
    p.sampleRate = kRate;
    p.input = spectrum.data();
    p.output = spectrum.data();
    p.gain = gain.data();
    p.bins = kN / 2;
    return p;
}

int RowOf(const std::vector<COLORREF>& px, int x, COLORREF colour) {
    for (int y = 0; y < 400; ++y)
        if (px[size_t(y) * 800 + x] == colour)
            return y;
    return -1;
}

} // namespace

TEST(FilterViewPaint, MarginsTheFlatGainOnTheZeroRowAndAToneOverItsColumn) {
    ViewWindow w;
    ASSERT_NE(w.window, nullptr);
    // A 1 kHz tone made by sox, analysed as the dialog analyses its object.
    testsupport::ScopedTempDir dir;
    const std::string raw = dir.file("tone.raw");
    if (!testsupport::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 44100 -b 16 -c 1 -e signed -t raw " + raw +
                                      " synth 1 sine 1000 vol 0.5"),
              0);
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> samples(44100);
    in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    std::vector<float> x(samples.begin(), samples.end()), spectrum(kN / 2);
    ASSERT_TRUE(AnalyseSignalSpectrum(x.data(), int64_t(x.size()), kN, spectrum.data()));
    const std::vector<float> flat(kN / 2, 1.0f);
    FilterViewPicture p = Picture(w.window, spectrum, flat);
    p.output = nullptr; // it would lie over the input
    EXPECT_FALSE(PaintFilterView(FilterViewPicture{}, 0, 1000)) << "no window";
    ASSERT_TRUE(PaintFilterView(p, p.view.left, p.view.right));
    const std::vector<COLORREF> px = w.Pixels();
    EXPECT_EQ(px[size_t(p.view.top - 19) * 800 + p.view.left - 36], kMargin);
    EXPECT_EQ(px[size_t(p.view.bottom + 19) * 800 + p.view.right + 31], kMargin);
    // The gain axis: +30 dB at the top, -114 dB at the bottom; the 0-dB row 30/144 of the height down.
    const int zero = int(std::lround(p.view.top + 300.0 * 30 / 144));
    int onZero = 0;
    for (int c = p.view.left; c <= p.view.right; ++c)
        onZero += std::abs(RowOf(px, c, kGain) - zero) <= 1;
    EXPECT_GT(onZero, 690);
    // The tone's peak: the input curve's highest point over 1000 Hz on the logarithmic axis,
    // x = left + W ln(b) / ln(N / 2) with b = 1000 N / fs.
    const double want = p.view.left + 700.0 * std::log(1000.0 * kN / kRate) / std::log(kN / 2.0);
    int best = -1, bestRow = 400;
    for (int c = p.view.left + 1; c < p.view.right; ++c) {
        const int row = RowOf(px, c, kInput);
        if (row >= 0 && row < bestRow)
            best = c, bestRow = row;
    }
    EXPECT_NEAR(best, want, 1.5) << "peak row " << bestRow;
}

TEST(FilterViewPaint, AClippedRepaintKeepsTheOtherColumnsAndABusyLockDropsThePaint) {
    ViewWindow w;
    std::vector<float> spectrum(kN / 2, 1000.0f), gain(kN / 2, 1.0f);
    FilterViewPicture p = Picture(w.window, spectrum, gain);
    ASSERT_TRUE(PaintFilterView(p, p.view.left, p.view.right));
    const std::vector<COLORREF> before = w.Pixels();
    std::fill(gain.begin(), gain.end(), 0.01f); // -40 dB everywhere, only columns 300 to 340 shown
    ASSERT_TRUE(PaintFilterView(p, 300, 340));
    const std::vector<COLORREF> after = w.Pixels();
    int changedInside = 0, changedOutside = 0;
    for (int y = p.view.top; y <= p.view.bottom; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool differs = before[size_t(y) * 800 + x] != after[size_t(y) * 800 + x];
            (x >= 300 && x <= 340 ? changedInside : changedOutside) += differs;
        }
    EXPECT_GT(changedInside, 40);
    EXPECT_EQ(changedOutside, 0);
    const int zero = RowOf(before, 320, kGain);
    EXPECT_GT(RowOf(after, 320, kGain), zero + 20) << "the -40 dB gain is drawn lower";
    EXPECT_EQ(after[size_t(zero) * 800 + 320], kGrid)
        << "the old curve is painted over: the 0-dB grid row shows";

    // Another thread holds the lock: the paint is dropped and the window keeps its pixels.
    HANDLE lock = FilterViewPaintLock();
    ASSERT_NE(lock, nullptr);
    HANDLE taken = ::CreateEventA(nullptr, TRUE, FALSE, nullptr),
           done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        ::WaitForSingleObject(lock, INFINITE);
        ::SetEvent(taken);
        ::WaitForSingleObject(done, INFINITE);
        ::ReleaseMutex(lock);
    });
    ::WaitForSingleObject(taken, INFINITE);
    std::fill(gain.begin(), gain.end(), 1.0f);
    EXPECT_FALSE(PaintFilterView(p, p.view.left, p.view.right));
    EXPECT_EQ(w.Pixels(), after);
    ::SetEvent(done);
    holder.join();
    EXPECT_TRUE(PaintFilterView(p, p.view.left, p.view.right)) << "the lock is free again";
    EXPECT_EQ(w.Pixels(), before);
    ::CloseHandle(taken);
    ::CloseHandle(done);
}
