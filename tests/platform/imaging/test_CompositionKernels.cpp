// The composition kernels: every processor form equal to the plain one byte for byte, and the
// plain forms against outside references (ffmpeg's lutrgb and blend filters, numpy forms of the
// anti-flicker filter and the keys).
#include "imaging/CompositionKernels.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The generator is seeded from the argument alone, so a given size and seed give the same bytes on
// each run and a failing width can be replayed.
Bytes Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (BYTE& v : b)
        v = static_cast<BYTE>(rng());
    return b;
}

// A getter that returns null adds nothing, so the list may be empty. The plain form is left out
// because the first test uses it as the yardstick; the alpha blend test inserts it itself.
std::vector<const TCompositionKernelTable*> Forms() {
    std::vector<const TCompositionKernelTable*> forms;
    if (Sse2CompositionKernels())
        forms.push_back(Sse2CompositionKernels());
    if (Avx2CompositionKernels())
        forms.push_back(Avx2CompositionKernels());
    return forms;
}

// Widths that leave tails after every vector group; rows of padded strides.
constexpr int kWidths[] = {1, 2, 3, 5, 15, 16, 17, 31, 33, 64, 67, 129};

// The stream is a temporary that is flushed and closed at the end of the statement. That matters
// because the callers start an external program on the file straight afterwards.
void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A file that cannot be opened reads as an empty vector, so the comparison with the kernel's
// output then fails on size.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Only the exit status counts; the command's output is discarded. The tests that need an outside
// program skip themselves when this gives false.
bool Have(const char* command) {
    return testsupport::RunCommand(std::string(command) + " >/dev/null 2>&1") == 0;
}

// The path is built from the source directory, so the test does not depend on its working
// directory. Callers append the mode, the input and output files, the width, height and stride,
// and for keys the key's own arguments.
std::string Reference() {
    return std::string(MOVANTO_SOURCE_DIR) + "/tests/platform/imaging/composition_reference.py";
}

} // namespace

TEST(CompositionKernels, EveryFormGivesThePlainBytes) {
    const TCompositionKernelTable& plain = PlainCompositionKernels();
    for (const TCompositionKernelTable* form : Forms()) {
        SCOPED_TRACE(form->name);
        for (const int w : kWidths) {
            SCOPED_TRACE(w);
            // Rows are rounded up to four bytes. A width of 5 has 15 colour bytes and a stride of
            // 16, so one padding byte follows each row; a width of 64 has 192 bytes and no
            // padding.
            const int rows = 7, stride = (3 * w + 3) & ~3;
            const size_t n = size_t(stride) * rows;
            // Room for the turned layouts too.
            const Bytes a = Random(4 * n + 64, w), b = Random(4 * n + 64, w + 100);
            // The lambdas capture nothing, which lets them convert to plain function pointers, so
            // all they need comes in as arguments: the table under test, the buffer to write, the
            // read-only second buffer, then width, rows and stride. A new kernel is covered by
            // adding one entry to the list.
            struct TCase {
                const char* name;
                void (*run)(const TCompositionKernelTable&, Bytes&, const Bytes&, int, int, int);
            };
            const TCase cases[] = {
                {"levels", [](const TCompositionKernelTable& t, Bytes& x, const Bytes&, int w, int r, int s) {
                     // The width goes in as bytes, 3 * w, since channels are scaled alike. With 77
                     // and a rounding term of 128, a byte of 200 becomes (200 * 77 + 128) / 256 =
                     // 60.
                     t.scaleLevels(x.data(), s, 3 * w, r, 77, 128);
                 }},
                {"mix", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int s) {
                     // The first buffer is the processed picture and receives the result; the
                     // second is the unprocessed one. The level is a share of 32768, so 12345
                     // keeps roughly 38 percent of the first.
                     t.mixWithLevel(x.data(), y.data(), s, 3 * w, r, 12345);
                 }},
                {"antiflicker", [](const TCompositionKernelTable& t, Bytes& x, const Bytes&, int w, int r, int s) {
                     // Unlike the two cases above, this kernel takes its width in pixels.
                     t.antiFlicker(x.data(), s, w, r);
                 }},
                {"shift", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int) {
                     // The current bytes start three bytes after the output in the same buffer, so
                     // source and destination overlap. A vector form has to load a group before
                     // its store reaches those bytes. The count is one pixel short so that the
                     // last read still ends at 3 * w * r.
                     t.shiftBlend(x.data(), x.data() + 3, y.data(), 3 * w * r - 3, 77);
                 }},
                {"shiftAlpha", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int, int) {
                     // Colours in the first part, alphas behind them.
                     t.shiftBlendAlpha(x.data(), x.data() + 3 * w, y.data(), y.data() + 3 * w, y.data() + 3,
                                       y.data() + 4 * w, w, 99);
                 }},
                {"keyBright", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int s) {
                     // The alpha plane has one byte per pixel and its own stride, rounded up from
                     // w, while the picture keeps the stride of its three-byte pixels.
                     const TAlphaKey key{TAlphaKeyKind::Bright, 100, 300, {}};
                     t.keyAlpha(x.data(), (w + 3) & ~3, y.data(), s, w, r, key);
                 }},
                {"keyBlue", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int s) {
                     // The lower bound is negative, so a form that compares as unsigned would part
                     // from the plain one here.
                     const TAlphaKey key{TAlphaKeyKind::Blue, -20, 40, {}};
                     t.keyAlpha(x.data(), (w + 3) & ~3, y.data(), s, w, r, key);
                 }},
                {"keyRange", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int s) {
                     const TAlphaKey key{TAlphaKeyKind::ColorRange, 0, 0, {40, 200, 10, 120, 60, 250}};
                     t.keyAlpha(x.data(), (w + 3) & ~3, y.data(), s, w, r, key);
                 }},
                {"turn1", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int s) {
                     // An odd quarter turn swaps the sides: the result has w rows of r pixels, so
                     // its stride comes from r. With 7 rows that is (21 + 3) & ~3 = 24 bytes.
                     t.quarterTurn(x.data(), (3 * r + 3) & ~3, y.data(), s, w, r, 3, 1);
                 }},
                {"turn2", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int s) {
                     // A half turn keeps width and height, so both pictures share one stride.
                     t.quarterTurn(x.data(), s, y.data(), s, w, r, 3, 2);
                 }},
                {"turn3", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int) {
                     // This case turns a plane of one byte per pixel, as an alpha plane has, so
                     // both strides are rounded from pixel counts: 8 bytes for the 7 pixels of a
                     // turned row.
                     t.quarterTurn(x.data(), (r + 3) & ~3, y.data(), (w + 3) & ~3, w, r, 1, 3);
                 }},
                {"warp", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int s) {
                     std::vector<int32_t> xs(w), ys(w);
                     Bytes flags(w);
                     // The seed depends on the width alone, so the plain run and the processor
                     // run, which each call this lambda, build identical coordinates and flags.
                     std::mt19937 rng(w);
                     for (int i = 0; i < w; ++i) {
                         // Coordinates are 16.16 fixed point. For a width of 5 the remainder stays
                         // below 5 << 16, so the whole part is 0 to 4 and the point lies inside
                         // the picture.
                         xs[i] = int32_t(rng() % (uint32_t(w) << 16));
                         ys[i] = int32_t(rng() % (uint32_t(r) << 16));
                         // Every third point is fully covered and the others take random coverage,
                         // so full and partial flags sit within the same vector group.
                         flags[i] = BYTE(i % 3 == 0 ? 255 : rng());
                     }
                     t.warpRow(x.data(), xs.data(), ys.data(), flags.data(), w, y.data(), s, w, r, 3);
                 }},
                {"warpCovered", [](const TCompositionKernelTable& t, Bytes& x, const Bytes& y, int w, int r, int s) {
                     // Mostly covered runs, points up to two pixels beyond every edge.
                     std::vector<int32_t> xs(w), ys(w);
                     Bytes flags(w, 255);
                     std::mt19937 rng(w + 7);
                     for (int i = 0; i < w; ++i) {
                         // The remainder is converted to a signed value before two pixels are
                         // taken off; in unsigned arithmetic the points left of the picture would
                         // wrap. The result runs from -2 up to just under w + 2.
                         xs[i] = int32_t(rng() % (uint32_t(w + 4) << 16)) - (2 << 16);
                         ys[i] = int32_t(rng() % (uint32_t(r + 4) << 16)) - (2 << 16);
                         // About one flag in eleven is replaced, leaving long runs of 255 with an
                         // occasional break inside them.
                         if (rng() % 11 == 0)
                             flags[i] = BYTE(rng());
                     }
                     t.warpRow(x.data(), xs.data(), ys.data(), flags.data(), w, y.data(), s, w, r, 3);
                 }},
            };
            for (const TCase& c : cases) {
                SCOPED_TRACE(c.name);
                // Both copies start from the same bytes and are compared whole, so a stray write
                // into row padding or beyond the last row shows up as well as a wrong pixel.
                Bytes mine = a, theirs = a;
                c.run(plain, theirs, b, w, rows, stride);
                c.run(*form, mine, b, w, rows, stride);
                EXPECT_EQ(mine, theirs);
            }
        }
    }
}

TEST(CompositionKernels, BlendThroughAlphaIsTheRoundedStraightBlend) {
    // d = (s K + d (2^24 - K) + 2^23) >> 24 with K = a * factor, in 64-bit arithmetic, for every
    // form; alpha planes with whole runs of 0 and of 255 (the runs the kernel skips or copies),
    // mixed runs, and rows walked backwards through memory as in bottom-up pictures.
    std::vector<const TCompositionKernelTable*> forms = Forms();
    // The expected bytes are computed in this test rather than taken from the plain form, so the
    // plain form is checked here too.
    forms.insert(forms.begin(), &PlainCompositionKernels());
    // 65793 is full strength: 255 * 65793 = 2^24 - 1, and with that K the rounding returns the
    // source byte exactly. A factor of 0 returns the destination byte, and 32896 is close to half
    // strength.
    const uint32_t factors[] = {0, 1, 257, 32896, 65536, 65793};
    for (const TCompositionKernelTable* form : forms) {
        SCOPED_TRACE(form->name);
        for (const int w : {1, 3, 17, 63, 64, 65, 129, 200}) {
            SCOPED_TRACE(w);
            const int rows = 5, stride = (3 * w + 3) & ~3, alphaStride = (w + 3) & ~3;
            const Bytes d0 = Random(size_t(stride) * rows, w), s = Random(size_t(stride) * rows, w + 1);
            Bytes alpha = Random(size_t(alphaStride) * rows, w + 2);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < w; ++x) {
                    BYTE& a = alpha[size_t(y) * alphaStride + x];
                    // Runs are 64 pixels long and the pattern moves on by one run per row. At
                    // width 200, row 0 goes through 0, 255, values of 128 and more, then random
                    // ones, while row 1 starts with 255.
                    const int run = (x / 64 + y) % 4;
                    a = run == 0 ? 0 : run == 1 ? 255 : run == 2 ? BYTE(a | 0x80) : a;
                }
            for (const uint32_t t : factors) {
                SCOPED_TRACE(t);
                for (const bool backwards : {false, true}) {
                    Bytes d = d0;
                    // Walking backwards starts each plane at its last row with a negative stride.
                    // Picture, source and alpha all turn together, so the same rows still meet and
                    // the expected bytes are the same in both directions.
                    const ptrdiff_t ds = backwards ? -stride : stride, as = backwards ? -alphaStride : alphaStride;
                    const size_t last = size_t(rows - 1);
                    form->blendAlpha(d.data() + (backwards ? last * stride : 0), ds,
                                     s.data() + (backwards ? last * stride : 0), ds,
                                     alpha.data() + (backwards ? last * alphaStride : 0), as, w, rows, t);
                    Bytes want = d0;
                    for (int y = 0; y < rows; ++y)
                        for (int x = 0; x < w; ++x) {
                            // The products need more than 31 bits: 255 * (2^24 - 1) is about 4.28
                            // billion. As an example, alpha 128 at factor 65793 gives K = 8421504,
                            // and source 200 over destination 100 comes to 150.196, stored as 150.
                            const int64_t k = int64_t(alpha[size_t(y) * alphaStride + x]) * t;
                            for (int c = 0; c < 3; ++c) {
                                const size_t i = size_t(y) * stride + 3 * x + c;
                                want[i] = BYTE((s[i] * k + d0[i] * ((int64_t{1} << 24) - k) + (1 << 23)) >> 24);
                            }
                        }
                    ASSERT_EQ(d, want) << (backwards ? "backwards" : "forwards");
                    // The blend over a separate picture below writes the same bytes into its own
                    // rows and leaves their padding alone.
                    Bytes out(d0.size(), 0xA5), wantOut = want;
                    for (int y = 0; y < rows; ++y)
                        for (int i = 3 * w; i < stride; ++i)
                            wantOut[size_t(y) * stride + i] = 0xA5;
                    form->blendAlphaOver(out.data() + (backwards ? last * stride : 0), ds,
                                         d0.data() + (backwards ? last * stride : 0), ds,
                                         s.data() + (backwards ? last * stride : 0), ds,
                                         alpha.data() + (backwards ? last * alphaStride : 0), as, w, rows, t);
                    ASSERT_EQ(out, wantOut) << "over, " << (backwards ? "backwards" : "forwards");
                }
            }
        }
    }
}

TEST(CompositionKernels, LevelsAndMixEqualFfmpegLutAndBlend) {
    if (!Have("ffmpeg -version"))
        GTEST_SKIP() << "ffmpeg not installed";
    testsupport::ScopedTempDir dir;
    constexpr int W = 67, H = 9;
    const Bytes a = Random(size_t(W) * H * 3, 1), b = Random(size_t(W) * H * 3, 2);
    WriteBytes(dir.file("a.rgb"), a);
    WriteBytes(dir.file("b.rgb"), b);
    // Raw video has no header, so the pixel format and size must stand before each -i. Rows are
    // packed, which is why the pictures here are made without padding.
    const std::string input = " -f rawvideo -pix_fmt rgb24 -s " + std::to_string(W) + "x" + std::to_string(H) + " -i ";
    for (const int level : {0, 1, 100, 200, 255}) {
        SCOPED_TRACE(level);
        // The floor spells out the kernel's integer division, with 128 as the rounding term that
        // is also passed to the kernel below.
        const std::string L = std::to_string(level), f = "floor((val*" + L + "+128)/256)";
        const std::string cmd = "ffmpeg -loglevel error -y" + input + dir.file("a.rgb") + " -vf \"lutrgb=r='" + f +
                                "':g='" + f + "':b='" + f + "'\" -f rawvideo -pix_fmt rgb24 " + dir.file("lut.rgb");
        ASSERT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
        Bytes mine = a;
        // A packed picture of rows of 3 x W bytes: one row of all its bytes.
        ScaleLevelsBytes(mine.data(), 0, int(mine.size()), 1, level, 128);
        EXPECT_EQ(mine, ReadBytes(dir.file("lut.rgb")));
    }
    // The ends matter: level 0 must give the unprocessed picture and 32768 the processed one. In
    // between, A = 10 and B = 200 at 20000 give 4127680 / 32768, cut to 125.
    for (const int level : {0, 1, 16384, 20000, 32767, 32768}) {
        SCOPED_TRACE(level);
        const std::string L = std::to_string(level);
        // A: the unprocessed picture, B: the processed one.
        const std::string cmd = "ffmpeg -loglevel error -y" + input + dir.file("a.rgb") + input + dir.file("b.rgb") +
                                " -filter_complex \"[0][1]blend=all_expr='floor((A*(32768-" + L + ")+B*" + L +
                                ")/32768)'\" -f rawvideo -pix_fmt gbrp " + dir.file("blend.raw");
        ASSERT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
        const Bytes planes = ReadBytes(dir.file("blend.raw"));
        // The size is asserted first because the loop below indexes three planes of n bytes each.
        ASSERT_EQ(planes.size(), a.size());
        // The mix is done in place, so the buffer starts as the processed picture b and a is only
        // read.
        Bytes mine = b;
        MixBytesWithLevel(mine.data(), a.data(), 0, int(mine.size()), 1, level);
        // gbrp: the green, blue and red planes.
        const size_t n = size_t(W) * H;
        // Mismatching pixels are counted, so a broken kernel reports one number instead of a
        // failure for each pixel.
        int wrong = 0;
        for (size_t i = 0; i < n; ++i)
            wrong += mine[3 * i] != planes[n * 2 + i] || mine[3 * i + 1] != planes[i] ||
                     mine[3 * i + 2] != planes[n + i];
        EXPECT_EQ(wrong, 0);
    }
}

TEST(CompositionKernels, AntiFlickerAndKeysEqualTheirNumpyForms) {
    if (!Have("/usr/bin/python3 -c 'import numpy'"))
        GTEST_SKIP() << "numpy not installed";
    testsupport::ScopedTempDir dir;
    constexpr int W = 45, H = 13, S = (3 * W + 3) & ~3;
    Bytes picture = Random(size_t(S) * H, 5);
    // Some pairs identical and some nearly so: the filter must keep those lines as they are.
    for (int i = 0; i < 3 * W; ++i) {
        // Only the 3 * W colour bytes are copied, so the padding of the two lines may still
        // differ. In the second pair a byte of 255 stays at 255, making the difference there 0
        // instead of 1.
        picture[S + i] = picture[i];
        picture[3 * S + i] = BYTE(std::min(255, picture[2 * S + i] + 1));
    }
    WriteBytes(dir.file("in.raw"), picture);
    const std::string sizes = " " + std::to_string(W) + " " + std::to_string(H) + " " + std::to_string(S);
    {
        const std::string cmd = "/usr/bin/python3 " + Reference() + " antiflicker " + dir.file("in.raw") + " " +
                                dir.file("out.raw") + sizes;
        ASSERT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
        Bytes mine = picture;
        AntiFlickerLinePairs(mine.data(), S, W, H);
        // The whole buffer is compared, so the script's output must hold the row padding as well.
        EXPECT_EQ(mine, ReadBytes(dir.file("out.raw")));
        EXPECT_TRUE(std::equal(mine.begin(), mine.begin() + 3 * W, picture.begin())) << "identical lines kept";
    }
    // Each entry holds one key twice, as the structure for the kernel and as arguments for the
    // script. The two must be changed together or the comparison is between different keys.
    struct TKey {
        TAlphaKey key;
        const char* args;
    };
    // The list includes equal lower and upper bounds, a negative bound and a colour range that
    // takes in every colour.
    const TKey keys[] = {
        {{TAlphaKeyKind::Bright, 200, 400, {}}, "bright 200 400"},
        {{TAlphaKeyKind::Bright, 300, 300, {}}, "bright 300 300"},
        {{TAlphaKeyKind::Dark, 51, 255, {}}, "dark 51 255"},
        {{TAlphaKeyKind::Blue, 0, 102, {}}, "blue 0 102"},
        {{TAlphaKeyKind::Green, -50, 7, {}}, "green -50 7"},
        {{TAlphaKeyKind::ColorRange, 0, 0, {30, 180, 0, 90, 100, 255}}, "range 0 0 30 180 0 90 100 255"},
        {{TAlphaKeyKind::ColorRange, 0, 0, {0, 255, 0, 255, 0, 255}}, "range 0 0 0 255 0 255 0 255"},
        {{TAlphaKeyKind::Opaque, 0, 0, {}}, "opaque 0 0"},
    };
    for (const TKey& k : keys) {
        SCOPED_TRACE(k.args);
        const std::string cmd = "/usr/bin/python3 " + Reference() + " key " + dir.file("in.raw") + " " +
                                dir.file("key.raw") + sizes + " " + k.args;
        ASSERT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
        // The plane is prefilled with 0x5A so that pixels the kernel fails to write stand out. Its
        // stride is W, so it has no padding and matches the script's packed output.
        Bytes alpha(size_t(W) * H, 0x5A);
        GenerateKeyAlpha(alpha.data(), W, picture.data(), S, W, H, k.key);
        EXPECT_EQ(alpha, ReadBytes(dir.file("key.raw")));
    }
}

TEST(CompositionKernels, ShiftIsTheTwoTapFilter) {
    // out = (cur * (256 - f) + prev * f) >> 8; a half shift of 0 and 255 gives 127.
    const Bytes cur{255, 0, 10}, prev{0, 255, 10};
    Bytes out(3);
    ShiftBlendBytes(out.data(), cur.data(), prev.data(), 3, 128);
    EXPECT_EQ(out, (Bytes{127, 127, 10}));
    // Opaque alpha on both sides: the weighted form is the colour-only one up to rounding.
    const Bytes c{200, 100, 50}, p{10, 20, 30}, opaque{255};
    // Parentheses give a size and braces give contents: oa(1) is one zeroed byte, while
    // opaque{255} above is a single alpha byte of 255, not 255 bytes.
    Bytes o(3), oa(1), plainOut(3);
    ShiftBlendAlphaWeighted24(o.data(), oa.data(), c.data(), opaque.data(), p.data(), opaque.data(), 1, 64);
    // At a shift of 64 the first channel is (200 * 192 + 10 * 64) >> 8 = 152, cut from 152.5. The
    // weighted form may round such a value the other way, hence the tolerance of one.
    ShiftBlendBytes(plainOut.data(), c.data(), p.data(), 3, 64);
    EXPECT_EQ(oa[0], 255);
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(std::abs(o[i] - plainOut[i]), 1);
}

// The calls share one buffer that is compared once at the end, so a failure does not tell which
// call caused it.
TEST(CompositionKernels, BadArgumentsWriteNothing) {
    Bytes b(64, 7);
    const Bytes copy = b;
    ScaleLevelsBytes(nullptr, 0, 10, 1, 10, 128);
    ScaleLevelsBytes(b.data(), 0, 10, 1, 256, 128); // level 256 and more changes nothing
    ScaleLevelsBytes(b.data(), 0, -1, 1, 10, 128);
    MixBytesWithLevel(b.data(), nullptr, 0, 10, 1, 100);
    // The level is above 32768, where the weight of the other picture would turn negative.
    MixBytesWithLevel(b.data(), copy.data(), 0, 10, 1, 40000);
    AntiFlickerLinePairs(b.data(), 12, 4, 1); // one line: no pair
    // In the two-tap formula 0 and 256 are the ends, where one of the two bytes has no weight at
    // all.
    ShiftBlendBytes(b.data(), copy.data(), copy.data(), 10, 0);
    ShiftBlendBytes(b.data(), copy.data(), copy.data(), 10, 256);
    QuarterTurnMemoryRegion(b.data(), 4, copy.data(), 4, 2, 2, 2, 1); // two bytes per pixel
    QuarterTurnMemoryRegion(b.data(), 4, copy.data(), 4, 2, 2, 1, 0);
    const int32_t xs[1] = {0}, ys[1] = {0};
    const BYTE flags[1] = {255};
    // The source width is 0, so there is no pixel to sample although the point itself is fully
    // covered.
    WarpSampleRow(b.data(), xs, ys, flags, 1, copy.data(), 4, 0, 1, 3);
    // 255 * 65794 = 16777470 exceeds 2^24, so the destination's weight would be negative at full
    // alpha.
    BlendThroughAlpha24(b.data(), 12, copy.data(), 12, copy.data(), 4, 4, 1, 65794); // beyond full strength
    // The factor is the largest valid one here, which leaves the null alpha plane as the only bad
    // argument.
    BlendThroughAlpha24(b.data(), 12, copy.data(), 12, nullptr, 4, 4, 1, 65793);
    EXPECT_EQ(b, copy);
}
