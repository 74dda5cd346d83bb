// The equaliser's response display painted off screen and read back by PIL: the 0-dB row and the
// level rows, the frequency lines at their pixels, the curve's peak over the band's frequency and
// the blended area under it.
#include "DspNew/dialogs/EqResponseView.h"
#include "DibSurface.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace spectral;

namespace {

constexpr int kW = 700, kH = 300;
constexpr float kPerDecade = 300.0f;

// The empty braces zero all other fields, among them width and height, so a later value there must
// come from the drawing. The window supplies the size, while the picture goes to the device
// context passed in, here a memory surface.
EqViewRecord ViewOver(HWND window, HDC dc, int32_t fs) {
    EqViewRecord v{};
    v.lowestFrequency = 10;
    v.highestFrequency = 100000;
    v.lowLevel = -20;
    v.highLevel = 20;
    v.pixelsPerDecade = kPerDecade;
    // One bin is fs / 4096 Hz wide, so at 44100 Hz a frequency of 1000 Hz lies at bin 92.9. The
    // frequency axis is drawn over these bins.
    v.binsPerHertz = 4096.0f / float(fs);
    v.window = window;
    v.dc = dc;
    return v;
}

} // namespace

TEST(EqResponseView, GridRowsLinesAndThePeakStandAtTheirPixels) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "EqResponseViewTest";
    RegisterClassA(&wc);
    HWND window =
        CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    // The surface takes the size of the real client area, since the drawing uses that size too,
    // and the script needs the same numbers to read the rows.
    const int w = client.right, h = client.bottom;
    testsupport::DibSurface surface(w, h);
    const int32_t fs = 44100;
    EqDesign d{};
    d.bandCount = 1;
    // A single band at 1000 Hz with +12 dB: the script looks for the curve's peak at that
    // frequency and height.
    d.bands[0] = {1000, 1000.0f / 4, 12, 1, 0, 0, 0};
    d.types[0] = EqPeakExp;
    EqViewRecord view = ViewOver(window, surface.dc, fs);
    // The drawer has to be registered before the design call, because DesignEqBands is the only
    // call here that leads to the painting.
    SetEqResponseDrawer(&DrawEqResponse);
    ASSERT_EQ(DesignEqBands(&d, fs, &view), 0);
    EXPECT_EQ(view.width, w);
    EXPECT_EQ(view.height, h);
    // The window is no longer needed: the picture lives in the surface's memory, which stays valid
    // until the end of the test.
    DestroyWindow(window);

    testsupport::ScopedTempDir dir;
    const std::string raw = dir.file("eq.raw");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the script opens it. Each pixel takes 4 bytes.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(surface.bits), std::streamsize(size_t(w) * h * 4));
    // Worked numbers for a height of 300: the 0-dB row is at 20 / 40 * 300 = 150, and the 12-dB
    // peak at 150 - 12 / 20 * 150 = 60. 1 kHz is bin 92.9; with the offset of 10 its logarithm is
    // 2.012, which gives x = 303, and the curve is sought one column further. Rows and lines need
    // only 60 percent of their pixels, because the curve, the area and other lines cross them.
    const std::string script = R"(
import math, sys
import numpy as np
from PIL import Image
w, h, fs, ppd = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
px = np.fromfile(sys.argv[1], np.uint32).reshape(h, w)
rgb = np.stack([(px >> 16) & 255, (px >> 8) & 255, px & 255], axis=-1).astype(np.uint8)
Image.fromarray(rgb).save(sys.argv[1] + ".png")
img = np.asarray(Image.open(sys.argv[1] + ".png")).astype(int)
text = np.all(img == (128, 164, 210), axis=2)
problems = []
# level rows: y = -(low + level) / range * h, drawn from x 20 (24 for 0 dB) to w - 5
for level in (0, 5, 10, 15, -5, -10, -15):
    y = int(-(-20 + level) / 40.0 * h)
    if text[y, 30:w - 10].mean() < 0.6:
        problems.append("row %d at %d" % (level, y))
# frequency lines: x from the bins of the lowest frequency 10
for f in (100, 200, 500, 1000, 2000, 5000, 10000):
    x = int((math.log10(f * 4096 / fs + 10) - 1) * ppd)
    if text[30:h - 10, x].mean() < 0.6:
        problems.append("line %d at %d" % (f, x))
curve = np.all(img == (0, 0, 255), axis=2)
cols = np.nonzero(curve.any(axis=0))[0]
if len(cols) < 400:
    problems.append("curve columns %d" % len(cols))
top = min(np.nonzero(curve[:, c])[0].min() for c in cols)
peak_cols = [c for c in cols if np.nonzero(curve[:, c])[0].min() == top]
want = int((math.log10(1000 * 4096 / fs + 10) - 1) * ppd) + 1
if not any(abs(c - want) <= 1 for c in peak_cols):
    problems.append("peak at %s, 1 kHz at %d" % (peak_cols, want))
# +12 dB of the 20-dB full scale: 0.3 of the height above the middle
if abs(top - (h / 2 - 12 / 20.0 * h / 2)) > 3:
    problems.append("peak height %d" % top)
# the blended area between the middle and the curve at the peak (the level rows cross it)
blend = img[top + 3:h // 2 - 2, want]
blended = (blend[:, 2] > 80) & (blend[:, 2] < 160) & (blend[:, 0] < 60)
if blended.mean() < 0.8:
    problems.append("blended share %.2f" % blended.mean())
print("problems", problems)
sys.exit(1 if problems else 0)
)";
    testsupport::WriteFileText(dir.file("check.py"), script);
    std::string out;
    // The arguments follow the order in which the script reads sys.argv: file, width, height,
    // rate, pixels per decade. The script exits with 0 only if its problem list is empty, and its
    // printed list appears in the failure message.
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + dir.file("check.py") + "' '" + raw + "' " +
                                          std::to_string(w) + " " + std::to_string(h) + " " +
                                          std::to_string(fs) + " " + std::to_string(kPerDecade),
                                      &out),
              0)
        << out;
}

// Without a window nothing is drawn and the record is left as it was.
TEST(EqResponseView, WithoutAWindowNothingIsDrawn) {
    EqDesign d{};
    d.bandCount = 1;
    float levels[3] = {0, 1, 2};
    EqViewRecord v{};
    // 17 is a marker value: a drawing call that took the size from a window would overwrite it.
    // The zeroed record has no window, and a null record is accepted in the same way, with 0
    // returned.
    v.width = 17;
    EXPECT_EQ(DrawEqResponse(&d, levels, 2, 0, 44100, &v), 0);
    EXPECT_EQ(v.width, 17);
    EXPECT_EQ(DrawEqResponse(&d, levels, 2, 0, 44100, nullptr), 0);
}
