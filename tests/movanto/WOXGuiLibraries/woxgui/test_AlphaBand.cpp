// Translucent bands: the pixels equal numpy's blend of the band colour at its alpha over what was
// there (within one level); alpha 255, and any alpha without the platform's blend, fill solid.
#include "WOXAlphaBand.h"
#include "WOXMemoryLayer.h"

#include "DibSurface.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace {

struct Surface : testsupport::DibSurface {
    Surface(int w, int h) : DibSurface(w, h) {
        // The product wraps at 32 bits and the shift leaves 24, so the colour bits vary from pixel
        // to pixel while the top byte stays 0xFF. For i = 1 the product is 0x9E3779B1 and the
        // pixel 0xFF9E3779.
        for (int i = 0; i < w * h; ++i)
            bits[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) >> 8);
    }
    // Writes bare pixels without a header, so the script must be told width and height. The
    // temporary stream closes at the end of the statement, which completes the file before python
    // opens it.
    void Save(const std::string& path) const {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bits), static_cast<std::streamsize>(w) * h * 4);
    }
};

// Replays the bands over the first dump and rounds after each one, as drawing in sequence does. A
// channel of 100 under red 40 at alpha 128 becomes 49.8 + 20.1, rounded to 70. The exit code
// carries the verdict.
const char* kCheck = R"(import sys
import numpy as np
w, h = int(sys.argv[3]), int(sys.argv[4])
want = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(h, w, 4)[:, :, :3].astype(float)
after = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(h, w, 4)[:, :, :3].astype(float)
for spec in sys.argv[5:]:  # in drawing order
    x0, y0, x1, y1, r, g, b, a = [int(v) for v in spec.split(",")]
    colour = np.array([b, g, r], dtype=float)  # the surface holds BGRA
    want[y0:y1, x0:x1] = np.round(want[y0:y1, x0:x1] * (255 - a) / 255.0 + colour * a / 255.0)
worst = float(np.abs(after - want).max())
print("worst %.2f" % worst)
sys.exit(0 if worst <= 1.0 else 1)
)";

TEST(AlphaBand, BandsEqualNumpysBlendAndFullAlphaIsSolid) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is needed";
    testsupport::ScopedTempDir dir;
    Surface s(120, 60);
    s.Save(dir.file("before.raw"));
    struct Band {
        RECT r;
        BYTE red, green, blue, alpha;
    };
    // The third band overlaps the second at x 50 to 60 and y 30 to 40, so the order counts there.
    // Right and bottom edges are exclusive, as in numpy's slices.
    const Band bands[] = {{{0, 0, 120, 20}, 40, 90, 200, 128},
                          {{10, 25, 60, 40}, 255, 255, 0, 255},
                          {{50, 30, 110, 55}, 0, 0, 0, 64},
                          {{0, 45, 30, 60}, 200, 10, 10, 200}};
    std::string args;
    for (const Band& b : bands) {
        // Alpha sits in the top byte above the COLORREF. It is widened before the shift because a
        // BYTE promotes to int, and 200 << 24 does not fit a signed int.
        ASSERT_TRUE(
            FillAlphaBand(s.dc, b.r, (static_cast<COLORREF>(b.alpha) << 24) | RGB(b.red, b.green, b.blue)));
        char spec[96];
        std::snprintf(spec, sizeof spec, " %d,%d,%d,%d,%d,%d,%d,%d", b.r.left, b.r.top, b.r.right,
                      b.r.bottom, b.red, b.green, b.blue, b.alpha);
        args += spec;
    }
    s.Save(dir.file("after.raw"));
    std::ofstream(dir.file("check.py")) << kCheck;
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(python + " " + dir.file("check.py") + " " + dir.file("before.raw") +
                                          " " + dir.file("after.raw") + " 120 60" + args,
                                      &out),
              0)
        << out;
    // This is pixel (20, 30), inside the second band and left of the third, which starts at x 50.
    EXPECT_EQ(s.bits[30 * 120 + 20] & 0xFFFFFF, 0xFFFF00u); // alpha 255: solid
    EXPECT_FALSE(FillAlphaBand(nullptr, RECT{0, 0, 1, 1}, 0));
    EXPECT_TRUE(FillAlphaBand(s.dc, RECT{5, 5, 5, 9}, 0x80FFFFFFu)); // empty: nothing to do
}

TEST(AlphaBand, WithoutTheAlphaBlendTheBandIsSolid) {
    Surface s(10, 10);
    // Both entry points are read first and put back after the fill, so later tests blend normally
    // again. The setter takes the pair, hence the keyed one is passed through unchanged.
    const WOXAlphaBlendProc blend = GetAlphaBlendProc();
    const WOXTransparentBltProc keyed = GetTransparentBltProc();
    SetBlendEntryPoints(nullptr, keyed);
    FillAlphaBand(s.dc, RECT{0, 0, 10, 10}, 0x80000000u | RGB(10, 20, 30));
    SetBlendEntryPoints(blend, keyed);
    // Pixel (5, 5) holds the full 10, 20, 30 although the alpha asked for was 0x80.
    EXPECT_EQ(s.bits[55] & 0xFFFFFF, 0x0A141Eu);
}

} // namespace
