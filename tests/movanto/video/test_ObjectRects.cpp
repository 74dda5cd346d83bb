// Sizes, aspects, fitting, quarter turns and anti-cropping margins of objects, from the values
// the geometry is defined by; ffprobe and ffmpeg check aspects and fits on real clips
// (object_geometry_check.py).
#include "video/AntiCropping.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"
#include "video/VideoModeInterfaces.h"
#include "video/VideoOutput.h"

#include "RuViCore/NumericHelpers.h"
#include "TestSupport.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

// Turns a rectangle into text, so one EXPECT_EQ covers all four edges and a failure prints them.
std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A video object whose measured media size is set (no reader needed).
struct VideoObject {
    // Media size and source resolution are given the same values, and kind makes the object a
    // video, a picture or a title. The entry points at the members beside it, so a copy would
    // still refer to the first object's sample and source.
    explicit VideoObject(int w, int h, uint32_t kind = SI_VIDEO) {
        sample.si_Flags = kind;
        entry.ple_Sample = &sample;
        entry.ple_PI = &source;
        entry.ple_OrigSize[0] = w, entry.ple_OrigSize[1] = h;
        source.pi_Res[0] = w, source.pi_Res[1] = h;
        source.pi_Type = PI_TYPE_WAVE;
        SetNewObjectEffectDefaults(&entry);
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry entry{};
};

} // namespace

TEST(ObjectRects, FitRectToAspectKeepsTheSideTheModeNames) {
    // 720 / (16/9) is 405 lines, centred from 85.5 to 490.5 and rounded to 86 and 491, so the
    // height stays 405. Cover needs 576 * 16/9 = 1024 columns and sticks out by 152 on either
    // side. The last row spans nearly the whole 32-bit range, where a side no longer fits an int.
    struct Case {
        RECT src;
        double aspect;
        uint32_t flags;
        RECT want;
    } cases[] = {
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_INSIDE, {0, 86, 720, 491}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_COVER, {-152, 0, 872, 576}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_ALIGN_TOP, {0, 0, 720, 405}},
        {{0, 0, 720, 576}, 16.0 / 9.0, FIT_ALIGN_BOTTOM, {0, 171, 720, 576}},
        {{0, 0, 720, 576}, 0.5, FIT_ALIGN_RIGHT, {432, 0, 720, 576}},
        {{0, 0, 720, 576}, 0.5, FIT_KEEP_WIDTH, {0, -432, 720, 1008}},
        {{0, 0, 100, 100}, 10000.0, FIT_INSIDE, {0, 50, 100, 51}}, // never 0 pixels high
        {{0, 0, 720, 576}, 0.0, FIT_INSIDE, {0, 0, 0, 0}},
        {{0, 0, 720, 576}, NAN, FIT_INSIDE, {0, 0, 0, 0}},
        {{0, 0, 0, 576}, 1.0, FIT_INSIDE, {0, 0, 0, 0}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1.0, FIT_INSIDE, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    };
    for (const Case& c : cases) {
        RECT r;
        FitRectToAspect(&r, c.src, c.aspect, c.flags);
        EXPECT_EQ(Str(r), Str(c.want)) << c.aspect << " flags " << c.flags;
    }
    DRECT d;
    // The floating-point form keeps the halves that the integer form rounds.
    FitRectToAspectD(&d, DRECT{0, 0, 720, 576}, 16.0 / 9.0, FIT_INSIDE);
    EXPECT_DOUBLE_EQ(d.top, 85.5);
    EXPECT_DOUBLE_EQ(d.bottom, 490.5);
    // An unusable aspect leaves the rectangle as it is here, while the integer form above answers
    // it with an empty one.
    FitRectToAspectD(&d, DRECT{1, 2, 3, 4}, -1.0, FIT_INSIDE);
    EXPECT_EQ(d.left, 1.0);
    EXPECT_EQ(d.bottom, 4.0);
}

TEST(ObjectRects, QuarterTurnsOfRectanglesCornersAndRequests) {
    RECT r;
    // Turns are clockwise and the size is the one before the turn. One turn takes (x, y) to (100 -
    // y, x): 20..70 becomes 30..80 across, and 10..110 goes down unchanged.
    RotateRectInSizeQuarterTurns(&r, RECT{10, 20, 110, 70}, SIZE{200, 100}, 1);
    EXPECT_EQ(Str(r), "30,10,80,110");
    RotateRectInSizeQuarterTurns(&r, RECT{10, 20, 110, 70}, SIZE{200, 100}, 2);
    EXPECT_EQ(Str(r), "90,30,190,80");
    // Three turns take (x, y) to (y, 200 - x), so 10..110 becomes 90..190 down.
    RotateRectInSizeQuarterTurns(&r, RECT{10, 20, 110, 70}, SIZE{200, 100}, 3);
    EXPECT_EQ(Str(r), "20,90,70,190");
    RotateRectInSizeQuarterTurns(&r, RECT{10, 20, 110, 70}, SIZE{0, 100}, 1);
    EXPECT_EQ(Str(r), "0,0,0,0");
    // INT_MAX for the centre asks for the rectangle's own centre. A half turn then changes
    // nothing, and a quarter turn about (5, 10) makes the 10 x 20 rectangle 20 x 10, at -5, 5, 15,
    // 15.
    RotateRectQuarterTurnsAbout(&r, RECT{0, 0, 10, 20}, 2, INT_MAX, INT_MAX);
    EXPECT_EQ(Str(r), "0,0,10,20");
    RotateRectQuarterTurnsAbout(&r, RECT{0, 0, 10, 20}, 1, INT_MAX, INT_MAX);
    EXPECT_EQ(Str(r), "-5,5,15,15");
    // Coordinates near the 32-bit limits do not wrap.
    RotateRectQuarterTurnsAbout(&r, RECT{INT_MAX - 10, 0, INT_MAX, 10}, 2, INT_MAX, INT_MAX);
    EXPECT_EQ(r.right - r.left, 10);

    DRECT d{0, 0, 160, 90};
    // With a pixel aspect of 1 the sides swap about the centre (80, 45): 90 wide gives 35..125,
    // and 160 high gives -35..125.
    RotateRectQuarterTurnsD(&d, 1, 1.0);
    EXPECT_DOUBLE_EQ(d.left, 35.0);
    EXPECT_DOUBLE_EQ(d.top, -35.0);
    EXPECT_DOUBLE_EQ(d.right, 125.0);
    EXPECT_DOUBLE_EQ(d.bottom, 125.0);
    d = DRECT{0, 0, 100, 100};
    RotateRectQuarterTurnsD(&d, 1, 2.0); // square pixels: 200 x 100, turned: 100 x 200
    EXPECT_DOUBLE_EQ(d.right - d.left, 50.0);
    EXPECT_DOUBLE_EQ(d.bottom - d.top, 200.0);

    DPOINT c[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The points stay where they are and only their order shifts: index 0 now holds the former
    // corner 1, and the former corner 0 has moved to index 3.
    RotateCornerOrder(c, 1);
    EXPECT_EQ(c[0].x, 1.0);
    EXPECT_EQ(c[0].y, 0.0);
    EXPECT_EQ(c[3].x, 0.0);
    EXPECT_EQ(c[3].y, 0.0);

    VideoFrameRequest q{};
    q.width = 720, q.height = 576, q.aspectNumerator = 16, q.aspectDenominator = 9, q.bufferWidth = 768;
    q.rect = RECT{0, 0, 720, 576};
    // An odd number of turns swaps the sides, the aspect and the rectangle. The buffer width of
    // 768 belonged to the unturned rows, so it is cleared rather than swapped.
    RotateVideoFrameRequest(&q, 3);
    EXPECT_EQ(q.width, 576);
    EXPECT_EQ(q.height, 720);
    EXPECT_EQ(q.aspectNumerator, 9u);
    EXPECT_EQ(q.bufferWidth, 0);
    EXPECT_EQ(Str(q.rect), "0,0,576,720");
}

TEST(ObjectRects, SizesAndAspects) {
    EXPECT_TRUE(IsAspectOfSize(720, 576, 1.25));
    EXPECT_FALSE(IsAspectOfSize(720, 576, 4.0 / 3.0));
    EXPECT_TRUE(IsAspectOfSize(5, 1, 1e300));
    EXPECT_FALSE(IsAspectOfSize(5, -1, 1.0));
    EXPECT_TRUE(AreSizesSameAspect(720, 576, 1440, 1152));
    EXPECT_FALSE(AreSizesSameAspect(720, 576, 1920, 1080));
    // The pixel aspect is the display aspect over the size's own: (16/9) / 1.25 = 1.42222. An
    // empty size, NaN, a negative aspect or one as far off as 20 falls back to 1.0.
    struct {
        SIZE size;
        double dar, par;
    } pars[] = {{{720, 576}, 16.0 / 9.0, 1.42222}, {{640, 480}, 4.0 / 3.0, 1.0},
                {{720, 576}, 20.0, 1.0},           {{720, 576}, NAN, 1.0},
                {{720, 576}, -1.0, 1.0},           {{0, 576}, 4.0 / 3.0, 1.0}};
    for (const auto& c : pars)
        EXPECT_NEAR(CalcPixelAspect(c.size, c.dar), c.par, 1e-5) << c.dar;
    SIZE s;
    // The side that is too short is the one stretched. 576 lines at 4:3 need 768 columns, but 480
    // lines would need only 640, so there the 720 columns stay and the height grows to 540.
    GetSquarePixelSize(&s, SIZE{720, 576}, 4.0 / 3.0);
    EXPECT_EQ(s.cx, 768);
    EXPECT_EQ(s.cy, 576);
    GetSquarePixelSize(&s, SIZE{720, 480}, 4.0 / 3.0);
    EXPECT_EQ(s.cx, 720);
    EXPECT_EQ(s.cy, 540);
    EXPECT_NEAR(RotateAspect(16.0 / 9.0, 1), 0.5625, 1e-12);
    // An odd turn takes the reciprocal. For 0 that does not exist, and 1e6 is the answer instead.
    // Two turns leave the aspect alone.
    EXPECT_EQ(RotateAspect(0.0, 3), 1e6);
    EXPECT_EQ(RotateAspect(1.5, 2), 1.5);

    // Factor 3 reduces nothing, although 720 x 576 could be divided by it. Rounding to multiples
    // of 4 goes down, 358 x 201 to 356 x 200, but not below 4, and a reduction stops at 1 pixel.
    // The fit reaches 1000 x 800 exactly because both shapes are 1.25.
    struct {
        SIZE size;
        int factor;
        uint32_t flags;
        SIZE want;
    } previews[] = {{{720, 576}, 2, PREVIEW_SIZE_REDUCE, {360, 288}},
                    {{720, 576}, 3, PREVIEW_SIZE_REDUCE, {720, 576}},
                    {{358, 201}, 1, PREVIEW_SIZE_MULTIPLE4, {356, 200}},
                    {{2, 2}, 1, PREVIEW_SIZE_MULTIPLE4, {4, 4}},
                    {{1, 1}, 8, PREVIEW_SIZE_REDUCE, {1, 1}},
                    {{0, 0}, 2, PREVIEW_SIZE_REDUCE, {0, 0}},
                    {{720, 576}, 1, PREVIEW_SIZE_FIT, {1000, 800}}};
    for (const auto& c : previews) {
        CalcPreviewFrameSize(&s, c.size, RECT{0, 0, 1000, 800}, c.factor, c.flags);
        EXPECT_EQ(s.cx, c.want.cx) << c.size.cx << "x" << c.size.cy << " flags " << c.flags;
        EXPECT_EQ(s.cy, c.want.cy);
    }
    // No video monitor registered: the target is empty, a fit keeps the size.
    RECT target;
    GetPreviewTargetRect(&target, PREVIEW_TARGET_MONITOR);
    EXPECT_EQ(Str(target), "0,0,0,0");
    // The query stays registered until it is replaced, so it is taken back below to keep it out of
    // later tests.
    SetPreviewMonitorQuery([](RECT* monitor, RECT* full) {
        *monitor = RECT{10, 10, 730, 586};
        *full = RECT{0, 0, 2560, 1440};
        return true;
    });
    // The monitor target is taken from the full screen and limited to 1920 x 1080, which 2560 x
    // 1440 exceeds. Without the flag the monitor's own rectangle is returned, including its offset
    // of 10.
    GetPreviewTargetRect(&target, PREVIEW_TARGET_MONITOR);
    EXPECT_EQ(Str(target), "0,0,1920,1080");
    GetPreviewTargetRect(&target, 0);
    EXPECT_EQ(Str(target), "10,10,730,586");
    SetPreviewMonitorQuery(nullptr);

    GetLargestPreviewSize(&s);
    EXPECT_EQ(s.cx, 1920);
    EXPECT_EQ(s.cy, 1080);
    // The precision decides both the reduction and the flags: 0x24 gives a reduction of 4, while
    // 0x3 gives 1 and no flag at all. It is a global setting, put back to 0 at the end.
    SetRealtimePrecision(0x24);
    EXPECT_EQ(GetPreviewReduction(), 4);
    EXPECT_EQ(GetPreviewSizeFlags(nullptr), PREVIEW_SIZE_REDUCE);
    SetRealtimePrecision(0x3);
    EXPECT_EQ(GetPreviewReduction(), 1);
    EXPECT_EQ(GetPreviewSizeFlags(nullptr), 0u);
    SetRealtimePrecision(0);
}

namespace {
// A display mode that reports a capability byte (or refuses the query).
class CapabilityMode final : public IWOXVideoModeInfo {
public:
    explicit CapabilityMode(uint8_t flags, bool answers = true) : m_flags(flags), m_answers(answers) {}
    // Follows the COM rules: a known interface is handed out with a reference added, and an
    // unknown one clears the pointer and answers E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IWOXVideoModeInfo) {
            *object = static_cast<IWOXVideoModeInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Counts down without deleting anything, since the tests keep these objects on the stack. The
    // count serves to check that callers give back what they take.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    STDMETHODIMP GetDescription(VideoModeDescription*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCapabilities(VideoModeCapabilities* c) override {
        // Noted before the refusal, so the size the caller filled in can be checked for a mode
        // that does not answer too.
        sizeSeen = c->vmc_Size;
        if (!m_answers)
            return E_FAIL;
        c->vmc_Flags = m_flags;
        return S_OK;
    }
    // Starts at 1 for the test's own reference. Any other number after a call means a reference
    // was leaked or released too often.
    int refs = 1;
    uint32_t sizeSeen = 0;

private:
    uint8_t m_flags;
    bool m_answers;
};
// The lambda that hands out the active mode captures nothing, so it finds the mode through this
// pointer. It refers to a local of the test and is cleared before that test ends.
CapabilityMode* g_activeMode = nullptr;
// Mapping between rectangles rounds every edge as RoundToInt's half mode does, beside the plain
// computation: halves on both sides of the origin, scales up and down, edges far outside that
// are held at the 32-bit ends, and empty rectangles to map between.
TEST(ObjectRects, MapRectBetweenRectsRoundsAsThePlainForm) {
    const RECT froms[] = {{0, 0, 384, 216}, {-7, 3, 1913, 1083}, {10, -20, 14, -18}, {0, 0, 3, 7}};
    // The targets include a single pixel and one 2147484000 wide, more than an int32_t can hold.
    const RECT tos[] = {{0, 0, 1920, 1080}, {5, -9, 389, 207}, {0, 0, 1, 1}, {-1000, 0, 2147483000, 3}};
    const LONG edges[] = {0, 1, -1, 2, -3, 5, 7, -11, 191, 192, -192, 383, 384, 1000, -1000, 123457, -98765,
                          INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
    // Widened before the subtraction, because the widest target's width does not fit 32 bits.
    auto width = [](const RECT& r) { return double(int64_t{r.right} - r.left); };
    auto height = [](const RECT& r) { return double(int64_t{r.bottom} - r.top); };
    for (const RECT& from : froms)
        for (const RECT& to : tos) {
            const double sx = width(to) / width(from), sy = height(to) / height(from);
            for (size_t i = 0; i < std::size(edges); ++i) {
                // The four edges are picked at different distances in the list, so many rectangles
                // have left beyond right or top beyond bottom. The mapping treats each edge by
                // itself and must not sort them.
                const RECT rect{edges[i], edges[(i + 3) % std::size(edges)], edges[(i + 7) % std::size(edges)],
                                edges[(i + 12) % std::size(edges)]};
                // RoundToInt holds its result at the 32-bit ends, so adding the target's origin
                // can still pass them. The addition is done unsigned, where wrapping is defined,
                // and signed arithmetic would not be.
                const RECT want{LONG(uint32_t(RoundToInt((double(rect.left) - from.left) * sx, 0.5)) + uint32_t(to.left)),
                                LONG(uint32_t(RoundToInt((double(rect.top) - from.top) * sy, 0.5)) + uint32_t(to.top)),
                                LONG(uint32_t(RoundToInt((double(rect.right) - from.left) * sx, 0.5)) + uint32_t(to.left)),
                                LONG(uint32_t(RoundToInt((double(rect.bottom) - from.top) * sy, 0.5)) + uint32_t(to.top))};
                RECT got;
                MapRectBetweenRects(&got, rect, from, to);
                EXPECT_EQ(Str(got), Str(want)) << Str(rect) << " from " << Str(from) << " to " << Str(to);
            }
        }
    RECT got{1, 2, 3, 4};
    // An empty source side would be a division by zero, and an empty target has no room to map to.
    // Both give an empty rectangle in place of the values got held before.
    MapRectBetweenRects(&got, RECT{1, 2, 3, 4}, RECT{0, 0, 0, 10}, RECT{0, 0, 10, 10});
    EXPECT_EQ(Str(got), "0,0,0,0");
    MapRectBetweenRects(&got, RECT{1, 2, 3, 4}, RECT{0, 0, 10, 10}, RECT{0, 5, 10, 5});
    EXPECT_EQ(Str(got), "0,0,0,0");
}

// The aspect tests compare the open intervals (w - 1) / (h + 1) .. (w + 1) / (h - 1) as the plain
// divisions give them: sizes next to each other, of one pixel and none, negative ones, and aspects
// on and beside the ends.
TEST(ObjectRects, AspectTestsCompareThePlainIntervals) {
    auto interval = [](int32_t w, int32_t h) {
        // A side may be off by one pixel in either direction, which gives the lowest and highest
        // aspect. At heights -1 and 1 the divisor becomes 0, and the end is moved out to the limit
        // of double.
        const double low = h == -1 ? -DBL_MAX : (double(w) - 1.0) / (double(h) + 1.0);
        const double high = h == 1 ? DBL_MAX : (double(w) + 1.0) / (double(h) - 1.0);
        return std::pair<double, double>(low, high);
    };
    const int32_t sides[] = {-3, -2, -1, 0, 1, 2, 3, 9, 16, 215, 216, 217, 383, 384, 385, 1079, 1080, 1920, 100000};
    for (int32_t w1 : sides)
        for (int32_t h1 : sides) {
            const auto [low, high] = interval(w1, h1);
            // The ends themselves do not belong to the interval, but the next double towards the
            // inside does if the interval has room for it. Testing both shows whether the
            // comparison is strict.
            for (double a : {low, high, std::nextafter(low, DBL_MAX), std::nextafter(high, -DBL_MAX), 16.0 / 9.0, 1.0})
                ASSERT_EQ(AspectFitsSize(w1, h1, a), low < a && a < high) << w1 << " x " << h1 << " " << a;
            for (int32_t w2 : sides)
                for (int32_t h2 : sides) {
                    const auto [low2, high2] = interval(w2, h2);
                    // Two sizes agree when their intervals overlap. Equal sizes need the separate
                    // test: for 0 x 0 both ends are -1, so the interval is empty and the size
                    // would not even match itself.
                    const bool want = (w1 == w2 && h1 == h2) || (low < high2 && low2 < high);
                    // ASSERT stops at the first mismatch. With 19 sides in four nested loops there
                    // are 130321 comparisons, too many to report one by one.
                    ASSERT_EQ(SameAspect(w1, h1, w2, h2), want) << w1 << " x " << h1 << " and " << w2 << " x " << h2;
                }
        }
}

} // namespace

TEST(ObjectRects, PreviewSizeForModeFollowsTheDeviceCapabilities) {
    SetPreviewMonitorQuery([](RECT* monitor, RECT*) {
        *monitor = RECT{0, 0, 400, 300};
        return true;
    });
    SetRealtimePrecision(0x4); // reduction 4, the reduction flag allowed
    ProjektInfo pi{};
    pi.pi_Res[0] = 1450;
    pi.pi_Res[1] = 1080;
    // 1450 x 1080 fitted into 400 columns is 297.9 lines, so 298, and cut to a multiple of 4 it is
    // 296. A reduction by 4 cuts 362.5 to 362, and multiples of 4 then give 360 x 268.
    struct Case {
        uint8_t caps;
        bool answers;
        uint32_t flags;
        LONG cx, cy;
    } cases[] = {
        {0x00, true, PREVIEW_SIZE_FIT, 400, 298},                          // fitted into 400 x 300
        {0x40, true, PREVIEW_SIZE_FIT | PREVIEW_SIZE_MULTIPLE4, 400, 296}, // and cut to multiples of 4
        {0x08, true, PREVIEW_SIZE_REDUCE, 362, 270},                       // scales itself: reduced
        {0x48, true, PREVIEW_SIZE_REDUCE | PREVIEW_SIZE_MULTIPLE4, 360, 268},
        {0x40, false, PREVIEW_SIZE_REDUCE, 362, 270}, // no answer: as without device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.caps));
        CapabilityMode mode(c.caps, c.answers);
        EXPECT_EQ(GetPreviewSizeFlags(&pi, &mode), c.flags);
        EXPECT_EQ(mode.sizeSeen, 20u);
        // Filled with -5 so that a call that writes nothing cannot pass for a result.
        SIZE s{-5, -5};
        GetPIPreviewSizeForMode(&s, &pi, &mode);
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
        EXPECT_EQ(mode.refs, 1); // every reference taken was given back
    }
    CapabilityMode mode(0);
    SIZE s{7, 7};
    GetPIPreviewSizeForMode(&s, nullptr, &mode);
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 0);
    s = SIZE{7, 7};
    // This form takes no mode as a reason to return an empty size. GetPIPreviewSize below is the
    // one that turns to the active mode.
    GetPIPreviewSizeForMode(&s, &pi, nullptr);
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 0);
    // No result to check: the call just has to return when there is nowhere to write.
    GetPIPreviewSizeForMode(nullptr, &pi, &mode);

    // Without a device the active display mode answers, and is let go again.
    CapabilityMode active(0x40);
    g_activeMode = &active;
    VideoOutputServices services{};
    services.getActiveVideoMode = [](IUnknown** m) -> HRESULT {
        // The caller receives a reference of its own and has to release it, which the count of 1
        // below confirms.
        g_activeMode->AddRef();
        *m = static_cast<IWOXVideoModeInfo*>(g_activeMode);
        return S_OK;
    };
    SetVideoOutputServices(&services);
    EXPECT_EQ(GetPreviewSizeFlags(&pi), PREVIEW_SIZE_FIT | PREVIEW_SIZE_MULTIPLE4);
    GetPIPreviewSize(&s, &pi);
    EXPECT_EQ(s.cx, 400);
    EXPECT_EQ(s.cy, 296);
    EXPECT_EQ(active.refs, 1);
    // The services and the active mode are locals, so both registrations are undone before they go
    // out of scope. The next check needs this as well, since it asks for the flags with no mode at
    // all.
    SetVideoOutputServices(nullptr);
    g_activeMode = nullptr;
    EXPECT_EQ(GetPreviewSizeFlags(&pi), PREVIEW_SIZE_REDUCE);
    SetRealtimePrecision(0);
    SetPreviewMonitorQuery(nullptr);
}

TEST(ObjectRects, PixelRectsRoundByMode) {
    RECT r;
    // 1.0 widens the rectangle to the outer pixels and 0.0 narrows it to the inner ones. The
    // bottom edge is already whole at 10.0 and still becomes 11 with 1.0 and with 0.5.
    RoundRectToPixels(0.4, 0.6, 10.2, 10.0, &r, 1.0);
    EXPECT_EQ(Str(r), "0,0,11,11");
    RoundRectToPixels(0.4, 0.6, 10.2, 10.0, &r, 0.0);
    EXPECT_EQ(Str(r), "1,1,10,10");
    RoundRectToPixels(0.4, 0.6, 10.2, 10.0, &r, 0.5);
    EXPECT_EQ(Str(r), "0,1,11,11");
    SIZE s{722, 576};
    // The answer describes the size as it came in. 722 is no multiple of 4, so it is false even
    // though the width is cut to 720, and the second call finds 720 x 576 in order.
    EXPECT_FALSE(RoundSizeToMultiple(&s, true, 4));
    EXPECT_EQ(s.cx, 720);
    EXPECT_TRUE(RoundSizeToMultiple(&s, false, 4));
    DRECT b;
    // Rows are counted from the bottom and both ends are rows that belong to the rectangle: rows 0
    // to 99 of 576 become 575 down to 476, so top is the larger number.
    ToBottomUpRect(&b, 720, 576, DRECT{0, 0, 720, 100});
    EXPECT_EQ(b.top, 575.0);
    EXPECT_EQ(b.bottom, 476.0);
}

TEST(ObjectRects, OutputRectCropsTurnsAndScales) {
    VideoObject o(1920, 1080);
    RECT r;
    GetPLEOutputRect(&r, &o.entry, 0, SIZE{360, 288}, 0);
    EXPECT_EQ(Str(r), "0,0,360,288");
    // Cropped to the left half.
    SetPLECropRect(&o.entry, RECT{0, 0, 960, 1080});
    EXPECT_TRUE(IsObjectEffectActive(&o.entry, FX_CROP, 0));
    // With OUTPUT_RECT_CROP the cut part fills the whole output. Without it the part keeps its
    // share of the full picture, 960 / 1920 of 360 = 180 columns.
    GetPLEOutputRect(&r, &o.entry, OUTPUT_RECT_CROP, SIZE{360, 288}, 0);
    EXPECT_EQ(Str(r), "0,0,360,288");
    GetPLEOutputRect(&r, &o.entry, 0, SIZE{360, 288}, 0);
    EXPECT_EQ(Str(r), "0,0,180,288");
    RECT crop;
    GetPLECropRect(&crop, &o.entry);
    EXPECT_EQ(Str(crop), "0,0,960,1080");
    GetPLECropRectInMedia(&r, &o.entry);
    EXPECT_EQ(Str(r), "0,0,1920,1080");
    // The whole media switches the crop off again.
    SetPLECropRect(&o.entry, RECT{-5, -5, 5000, 5000});
    EXPECT_FALSE(IsObjectEffectActive(&o.entry, FX_CROP, 0));
    GetPLECropRect(&crop, &o.entry);
    EXPECT_EQ(Str(crop), "-1,-1,-1,-1");

    // A quarter turn swaps the output.
    o.entry.ple_FXFlags = 1;
    // An output size of 0 x 0 asks for no scaling, so the media's own size comes back with its
    // sides swapped by the quarter turn.
    GetPLEOutputRect(&r, &o.entry, 1, SIZE{0, 0}, 0);
    EXPECT_EQ(Str(r), "0,0,1080,1920");
    EXPECT_NEAR(GetPLEDisplayAspect(&o.entry), 1080.0 / 1920.0, 1e-12);
    SIZE rs;
    GetPLERotatedOutputSize(&rs, &o.entry, SIZE{1920, 1080});
    EXPECT_EQ(rs.cx, 1080);
    EXPECT_EQ(rs.cy, 1920);

    // Missing sizes give empty rectangles, never a crash.
    VideoObject empty(0, 0);
    empty.source.pi_Res[0] = empty.source.pi_Res[1] = 0;
    GetPLEOutputRect(&r, &empty.entry, 0, SIZE{360, 288}, 0);
    EXPECT_EQ(Str(r), "0,0,0,0");
    GetPLEOutputRect(&r, nullptr, 0, SIZE{360, 288}, 0);
    EXPECT_EQ(Str(r), "0,0,0,0");
    EXPECT_EQ(GetPLEDisplayAspect(nullptr), 0.0);
    EXPECT_EQ(GetPLECropLeft(nullptr), -1);
}

TEST(ObjectRects, CropToAspectCutsTheMedia) {
    VideoObject o(1920, 1080);
    // 4:3 at 1080 lines is 1440 columns. The remaining 480 are cut evenly, 240 on each side.
    CropPLEToAspect(&o.entry, 4, 3);
    RECT crop;
    GetPLECropRect(&crop, &o.entry);
    EXPECT_EQ(Str(crop), "240,0,1680,1080");
    EXPECT_NEAR(GetPLEDisplayAspect(&o.entry), 4.0 / 3.0, 1e-3);
    CropPLEToAspect(&o.entry, 4, 0); // no aspect: nothing changes
    GetPLECropRect(&crop, &o.entry);
    EXPECT_EQ(Str(crop), "240,0,1680,1080");
}

TEST(ObjectRects, PlacementFitsPicturesAndVideosAndStretchesNarrowBars) {
    // A 16:9 picture in a 4:3 PAL frame (pixel aspect 16/15).
    VideoObject pic(1920, 1080, SI_PICTURE);
    const RECT frame{0, 0, 720, 576};
    const double p = 16.0 / 15.0;
    // On these pixels 16:9 needs 432 lines, which leaves bars of 72. With threshold T, bars
    // narrower than 1/T of the height are stretched away: 576 / 11 is 52, so the bars stay, and
    // with T = 1 the limit is 576 and they go. T = 0 turns the stretching off.
    struct {
        int32_t threshold;
        RECT want;
    } cases[] = {{0, {0, 72, 720, 504}}, {11, {0, 72, 720, 504}}, {1, {0, 0, 720, 576}}};
    for (const auto& c : cases) {
        CStretchThresholdScope scope(c.threshold);
        RECT r;
        GetPLEPlacementRect(&r, &pic.entry, 16.0 / 9.0, frame, p);
        EXPECT_EQ(Str(r), Str(c.want)) << "T " << c.threshold;
    }
    // The scope puts the previous threshold back when it ends, so nothing carries over into the
    // checks that follow.
    EXPECT_EQ(GetVideoRenderStretchThreshold(), 0);
    // Inside a rectangle that does not start at 0 (anti-cropping) the bars are what counts:
    // 72-pixel bars in a frame rectangle that starts at 29 are fitted with T = 11.
    {
        CStretchThresholdScope scope(11);
        RECT r;
        GetPLEPlacementRect(&r, &pic.entry, 16.0 / 9.0, RECT{36, 29, 684, 547}, p);
        EXPECT_EQ(r.top - 29, 65);
        // Bars narrower than 1/11 of the height are stretched away, wherever the rectangle sits.
        GetPLEPlacementRect(&r, &pic.entry, 1.4, RECT{36, 300, 684, 818}, p);
        EXPECT_EQ(Str(r), "36,300,684,818");
    }
    // A video keeps its own aspect in the movie's frame: letterboxed, pillarboxed, or filling it
    // when the two differ by less than 3 percent (the rounding of frame sizes, not a shape).
    VideoObject video(1920, 1080);
    RECT r;
    {
        const double wide = 64.0 / 45.0; // pixel aspect of a 16:9 PAL frame
        // The aspect is divided by the pixel aspect before fitting. 4:3 on wide pixels becomes
        // 0.9375, so 576 lines take 540 columns and leave 90 on each side. 1.85 becomes about 1.30
        // and leaves bands of 11 lines.
        struct {
            double aspect, pixelAspect;
            RECT want;
        } videos[] = {{16.0 / 9.0, p, {0, 72, 720, 504}},   // 16:9 in 4:3: letterboxed
                      {4.0 / 3.0, wide, {90, 0, 630, 576}}, // 4:3 in 16:9: pillarboxed
                      {4.0 / 3.0, p, {0, 0, 720, 576}},     // the movie's own aspect fills
                      {16.0 / 9.0, wide, {0, 0, 720, 576}},
                      {1.36, p, {0, 0, 720, 576}},     // 2 percent off: fills
                      {1.85, wide, {0, 11, 720, 565}}, // 4 percent off: thin bands
                      {2.35, wide, {0, 70, 720, 506}}};
        for (const auto& c : videos) {
            GetPLEPlacementRect(&r, &video.entry, c.aspect, frame, c.pixelAspect);
            EXPECT_EQ(Str(r), Str(c.want)) << c.aspect << " at " << c.pixelAspect;
        }
        // Bands narrower than 1/T of the frame are stretched away as for pictures (T = 11 for
        // the disc maker's encoding): a 1.85 film in 16:9 fills, a 16:9 clip in 4:3 keeps its bands.
        CStretchThresholdScope scope(11);
        GetPLEPlacementRect(&r, &video.entry, 1.85, frame, wide);
        EXPECT_EQ(Str(r), "0,0,720,576");
        GetPLEPlacementRect(&r, &video.entry, 16.0 / 9.0, frame, p);
        EXPECT_EQ(Str(r), "0,72,720,504");
    }
    // Forced to fit, even a 2 percent difference gets its bands.
    SetPLEForceFit(&video.entry, true);
    GetPLEPlacementRect(&r, &video.entry, 1.36, frame, p);
    EXPECT_EQ(Str(r), "0,6,720,571");
    GetPLEPlacementRect(&r, &video.entry, 16.0 / 9.0, frame, p);
    EXPECT_EQ(Str(r), "0,72,720,504");
    // Cover when landscape.
    pic.entry.ple_PlacementFlags |= PLE_PLACE_COVER_LANDSCAPE;
    // Covering keeps all 576 lines and needs 960 columns, so the picture reaches 120 columns past
    // the frame on either side.
    GetPLEPlacementRect(&r, &pic.entry, 16.0 / 9.0, frame, p);
    EXPECT_EQ(r.top, 0);
    EXPECT_LT(r.left, 0);
    // Bad aspects keep the rectangle.
    GetPLEPlacementRect(&r, &video.entry, NAN, frame, p);
    EXPECT_EQ(Str(r), "0,0,720,576");
    // A pixel aspect of 0 cannot be divided by and is replaced by 1, giving the 405 lines that
    // square pixels need.
    GetPLEPlacementRect(&r, &video.entry, 16.0 / 9.0, frame, 0.0); // square pixels instead
    EXPECT_EQ(Str(r), "0,86,720,491");
}

TEST(ObjectRects, AntiCroppingMargins) {
    ProjektInfo arr{};
    // Margins are percentages of which half is taken at each edge: 10 percent of 720 is 72, so 36
    // on the left and the right, and 576 loses 28.8, rounded to 29, at top and bottom.
    arr.pi_AntiCropOn = 1;
    for (int32_t& m : arr.pi_AntiCropMargins)
        m = 10;
    RECT r;
    ApplyAntiCroppingMargins(&r, &arr, RECT{0, 0, 720, 576});
    EXPECT_EQ(Str(r), "36,29,684,547");
    // Index 0 is the left margin and index 2 the right. 20 percent takes 72 columns on the left
    // alone, counted from the rectangle's own start at 100.
    arr.pi_AntiCropMargins[0] = 20, arr.pi_AntiCropMargins[2] = 0;
    ApplyAntiCroppingMargins(&r, &arr, RECT{100, 0, 820, 576});
    EXPECT_EQ(Str(r), "172,29,820,547");
    // Unequal margins move the centre, so the position factor leaves the 0.5 that stands for no
    // project. The size factor of 0.9 is what remains after losing 72 of 720 columns.
    EXPECT_NEAR(GetAntiCroppingPosFactor(RFX_X_POSITION, &arr), 200.0 / 380.0, 1e-12);
    EXPECT_NEAR(GetAntiCroppingSizeFactor(RFX_WIDTH, &arr), 0.9, 1e-12);
    arr.pi_AntiCropOn = 0;
    ApplyAntiCroppingMargins(&r, &arr, RECT{0, 0, 720, 576});
    EXPECT_EQ(Str(r), "0,0,720,576");
    EXPECT_NEAR(GetAntiCroppingSizeFactor(RFX_HEIGHT, &arr), 0.9, 1e-12); // the switch is not asked
    EXPECT_EQ(GetAntiCroppingPosFactor(RFX_Y_POSITION, nullptr), 0.5);
    // Margins that leave nothing keep the rectangle.
    arr.pi_AntiCropOn = 1;
    // 200 percent takes the full width from each side, so no picture would be left between them.
    arr.pi_AntiCropMargins[0] = arr.pi_AntiCropMargins[2] = 200;
    ApplyAntiCroppingMargins(&r, &arr, RECT{0, 0, 720, 576});
    EXPECT_EQ(Str(r), "0,0,720,576");

    // Only objects with the effect, and no titles.
    arr.pi_AntiCropMargins[0] = arr.pi_AntiCropMargins[2] = 10;
    VideoObject o(720, 576), title(720, 576, SI_TITLE);
    ApplyAntiCropping(&r, &o.entry, &arr, RECT{0, 0, 720, 576}, 0);
    EXPECT_EQ(Str(r), "0,0,720,576");
    // Before this switch the same object came back unchanged. The title gets the effect as well,
    // to show that its kind alone keeps the margins away.
    SFXSetActive(&o.entry, RFX_ANTI_CROPPING);
    SFXSetActive(&title.entry, RFX_ANTI_CROPPING);
    ApplyAntiCropping(&r, &o.entry, &arr, RECT{0, 0, 720, 576}, 0);
    EXPECT_EQ(Str(r), "36,29,684,547");
    ApplyAntiCropping(&r, &title.entry, &arr, RECT{0, 0, 720, 576}, 0);
    EXPECT_EQ(Str(r), "0,0,720,576");
}
