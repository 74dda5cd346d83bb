// The noise view drawn offscreen: a sox 1 kHz tone's spectrum, analysed by the program, peaks at
// the x of 1000 Hz within a pixel on the linear and the logarithmic axis, found by PIL in the
// bitmap written out as a PPM; zeros in the buffer are drawn as 1 and left 0; the output curve only
// while the level factor is below 1; the display table's choice of curves.
#include "DspNew/SpectrumAnalysis.h"
#include "DspNew/dialogs/NoiseView.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace spectral;

// Paints the noise view into a memory bitmap and judges the pixels, once through an exported
// picture and once with GetPixel. Both tests prepare an Offscreen, a view rectangle of the
// bitmap's size, a parameter block and the curves, hand them to PaintNoiseView and read the bitmap
// afterwards. The curves hold bare pointers into local vectors, so those vectors must stay alive
// and keep their size until painting is done. The first test passes the same SpectrumAxes to the
// paint call and then to BinToX, so painting has to come before the expected position is worked
// out.
constexpr int kWidth = 700, kHeight = 300;

struct Offscreen {
    Offscreen() {
        HDC screen = ::GetDC(nullptr);
        dc = ::CreateCompatibleDC(screen);
        // Made from the screen's DC, not from dc: a fresh memory DC holds a 1 x 1 monochrome
        // bitmap, and a bitmap compatible with that would lose the curve colours.
        bitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
        ::ReleaseDC(nullptr, screen);
        old = ::SelectObject(dc, bitmap);
        RECT all{0, 0, kWidth, kHeight};
        // A new bitmap's pixels are undefined; the black ground keeps stray values from being
        // counted as a curve or from making two pictures differ.
        HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
        ::FillRect(dc, &all, black);
        ::DeleteObject(black);
    }
    // The first bitmap goes back into the DC before ours is deleted, because a GDI object must not
    // be deleted while it is selected.
    ~Offscreen() {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    void WritePpm(const std::string& path) {
        // Binary mode, since a text stream on Windows would write a colour byte of 10 as two bytes
        // and shift every pixel after it.
        std::ofstream f(path, std::ios::binary);
        f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const COLORREF c = ::GetPixel(dc, x, y);
                // A COLORREF keeps red in its lowest byte, so the channels are taken out one by
                // one in the R, G, B order a PPM expects.
                const char rgb[3] = {char(GetRValue(c)), char(GetGValue(c)), char(GetBValue(c))};
                f.write(rgb, 3);
            }
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(NoiseView, ASoxTonePeaksAtItsFrequency) {
    testsupport::ScopedTempDir dir;
    const std::string raw = dir.file("tone.raw");
    // Headerless 32-bit little-endian floats, one second at 44100 Hz mono: 44100 x 4 = 176400
    // bytes, exactly what the read below asks for.
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 44100 -c 1 -e float -b 32 -L '" + raw +
                                      "' synth 1 sine 1000 vol 0.5"),
              0);
    std::vector<float> tone(44100);
    std::ifstream(raw, std::ios::binary).read(reinterpret_cast<char*>(tone.data()), 44100 * 4);
    constexpr int32_t n = 4096;
    // A real transform of n points has n / 2 + 1 bins from 0 Hz to half the sample rate, here
    // 2049.
    std::vector<float> spectrum(n / 2 + 1, 0.0f);
    AnalysisRange range;
    range.values = tone.data();
    range.length = range.sampleLength = static_cast<int64_t>(tone.size());
    SpectrumSettings settings;
    settings.fftSize = n;
    ASSERT_EQ(AnalyseSpectrumToCurve(range, settings, spectrum.data(), nullptr, nullptr), 1);
    const float peak = *std::max_element(spectrum.begin(), spectrum.end());
    for (int16_t axis : {1, 2}) {
        Offscreen off;
        SpectrumRect view;
        view.left = 0;
        view.top = 0;
        view.right = kWidth;
        view.bottom = kHeight;
        SpectralParamBlock block;
        block.fftLength = n;
        block.frequencyAxis = axis;
        block.levelAxis = 2;
        block.curveSelection = 1;
        NoiseViewCurves curves;
        // Each axis gets its own copy, so both pictures start from the same single analysis.
        std::vector<float> input = spectrum;
        curves.input = input.data();
        curves.count = static_cast<int32_t>(input.size());
        curves.smin = 1;
        curves.smax = peak;
        SpectrumAxes axes;
        PaintNoiseView(off.dc, view, 0, kWidth, block, curves, &axes);
        const std::string ppm = dir.file("view" + std::to_string(axis) + ".ppm");
        off.WritePpm(ppm);
        // PIL: the x of the highest yellow pixel.
        std::string out;
        // min over (y, x) takes the topmost yellow pixel and, on a tie, the leftmost. With no
        // yellow at all it prints -1, which then fails the position check.
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                          "im=Image.open(sys.argv[1]).convert('RGB'); "
                                          "w,h=im.size; px=im.load(); "
                                          "best=min(((y,x) for x in range(w) for y in range(h) if "
                                          "px[x,y]==(255,255,0)), default=None); "
                                          "print(best[1] if best else -1)\" '" +
                                              ppm + "'",
                                          &out),
                  0);
        // The expected bin is fractional: 1000 x 4096 / 44100 = 92.88. A curve drawn from whole
        // bins peaks beside it, which the tolerance of 1.5 pixels has to cover.
        const float expected = BinToX(block, axes, view, 1000.0f * n / 44100.0f);
        EXPECT_NEAR(std::stof(out), expected, 1.5) << "axis " << axis;
    }
}

TEST(NoiseView, CurvesByTheTableZerosAsOneAndTheOutputBelowLevelFactorOne) {
    // Rows with mode 2, selection 3 appear at factor 0.5 and 2.0: only the output curve goes away,
    // so the factor and not the table decides there.
    struct Case {
        int16_t mode, selection;
        float levelFactor;
        bool input, output;
    } cases[] = {
        {1, 1, 0.5f, true, false}, {1, 2, 0.5f, false, false}, {1, 3, 0.5f, false, true},
        {2, 2, 0.5f, false, true}, {2, 3, 0.5f, true, true},   {3, 2, 0.5f, true, true},
        {3, 3, 1.0f, true, false}, {2, 3, 2.0f, true, false},
    };
    for (const Case& k : cases) {
        Offscreen off;
        SpectrumRect view;
        view.left = 0;
        view.top = 0;
        view.right = kWidth;
        view.bottom = kHeight;
        SpectralParamBlock block;
        // 256 points give 129 bins, the length of both vectors and of count.
        block.fftLength = 256;
        block.levelAxis = 1;
        block.displayMode = k.mode;
        block.curveSelection = k.selection;
        std::vector<float> in(129, 5.0f), outCurve(129, 5.0f);
        in[5] = 0.0f;
        NoiseViewCurves curves;
        curves.input = in.data();
        curves.output = outCurve.data();
        curves.count = 129;
        curves.levelFactor = k.levelFactor;
        curves.smin = 0;
        curves.smax = 10;
        SpectrumAxes axes;
        PaintNoiseView(off.dc, view, 0, kWidth, block, curves, &axes);
        int yellow = 0, cyan = 0;
        // Every seventh column is enough, as the checks ask only whether a colour occurs, not how
        // often.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; x += 7) {
                const COLORREF c = ::GetPixel(off.dc, x, y);
                yellow += c == kNoiseViewInput;
                cyan += c == kNoiseViewOutput;
            }
        EXPECT_EQ(yellow > 0, k.input) << k.mode << " " << k.selection << " " << k.levelFactor;
        EXPECT_EQ(cyan > 0, k.output) << k.mode << " " << k.selection << " " << k.levelFactor;
        EXPECT_EQ(in[5], 0.0f) << "the analysis buffer is only read";
        if (!k.input)
            continue;
        // The zero is drawn where a 1 would be.
        Offscreen one;
        // curves.input still points at this vector, so changing the element is all the second
        // picture needs. It must come after the check that painting left the zero alone.
        in[5] = 1.0f;
        PaintNoiseView(one.dc, view, 0, kWidth, block, curves, &axes);
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                differing += ::GetPixel(off.dc, x, y) != ::GetPixel(one.dc, x, y);
        EXPECT_EQ(differing, 0) << k.mode << " " << k.selection;
    }
}

} // namespace
