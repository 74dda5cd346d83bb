// Time texts of sample positions: the time codes against libavutil's, every format read back
// within one unit, the edge cases of each format as tables, and bad text.
#include "dialogs/TimeFormatting.h"

#include "TestSupport.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/timecode.h>
}

#include <cstring>
#include <random>
#include <sstream>
#include <vector>
#include <string>

namespace {

// A project with just the fields these tests rely on; pi{} zeroes the rest. The tempo, 4/4 measure
// and tick count are fixed, so a beat is 22050 samples at 44100 Hz, and 24000 samples or 384 ticks
// of 62.5 samples at 48000 Hz.
struct Project {
    ProjektInfo pi{};
    Project(int32_t rate, double fps, int32_t format) {
        pi.pi_Type = PI_TYPE_WAVE;
        pi.pi_Periods = rate;
        pi.pi_FrameRate = fps;
        pi.pi_TimeFormat = format;
        pi.pi_BPM = 120.0;
        pi.pi_BarMeasures[0] = pi.pi_BarMeasures[1] = 4;
        pi.pi_TicksPerQuarter = 384;
    }
};

// Gives the text as a std::string so that EXPECT_EQ compares characters and not pointers. The
// CString starts empty, and an empty result is how the tests see a format that has no text.
std::string Text(int32_t format, const ProjektInfo* p, int64_t position, int32_t flags = 0,
                 BOOL suffix = FALSE) {
    CString out;
    FormatPositionAs(format, p, position, out, flags, suffix, 0);
    return static_cast<const char*>(out);
}

TEST(TimeFormatting, TimeCodesEqualLibavutilOverTwentyFiveHours) {
    // The fixed seed yields the same frames on every run, so a failing frame number can be
    // repeated.
    std::mt19937 random(3);
    const struct {
        int32_t format;
        int fps;
    } cases[] = {{TF_SMPTE_24, 24}, {TF_SMPTE_25, 25}, {TF_SMPTE_30, 30}};
    for (const auto& c : cases) {
        Project p(48000, c.fps, c.format);
        AVTimecode tc;
        ASSERT_EQ(av_timecode_init(&tc, AVRational{c.fps, 1}, 0, 0, nullptr), 0);
        // Random frames run up to last - 1, at 25 fps frame 2250004 or 25:00:00:04. Hours past 24
        // must therefore keep counting: libavutil wraps them only when its 24-hour flag is set,
        // and the flags here are 0.
        const int64_t last = int64_t(c.fps) * 3600 * 25 + 5;
        for (int i = 0; i < 3000; ++i) {
            // The first ten frames step by one less than a second's worth, at 25 fps 0, 24, 48:
            // the last frame of second 0, then 00:00:01:23, so the carry into seconds is tested
            // whatever the random numbers are.
            const int64_t frame = i < 10 ? i * (c.fps - 1) : int64_t(random() % uint32_t(last));
            char expected[AV_TIMECODE_STR_SIZE];
            av_timecode_make_string(&tc, expected, int(frame));
            // Exact for all three rates, a frame being 2000, 1920 or 1600 samples. That is why the
            // reading below may be held to the very same position and not just to a near one.
            const int64_t position = frame * 48000 / c.fps;
            ASSERT_EQ(Text(c.format, &p.pi, position, TF_FLAG_LONG), expected) << c.fps << " frame " << frame;
            ASSERT_EQ(ParsePositionAs(c.format, &p.pi, expected, 0, 0), position) << expected;
        }
    }
    // Drop-frame numbering of 29.97 frames per second.
    Project p(48000, 30000.0 / 1001.0, TF_SMPTE_30_DROP);
    AVTimecode tc;
    ASSERT_EQ(av_timecode_init(&tc, AVRational{30000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 0, nullptr), 0);
    for (int i = 0; i < 3000; ++i) {
        // The first forty frames step by half of 1799, so i = 2 gives 1799, the last frame before
        // the first dropped numbers: 00:00:59:29 is followed by 00:01:00:02. They reach frame
        // 35080, beyond the tenth minute, where no numbers are dropped.
        const int64_t frame = i < 40 ? i * 1799 / 2 : int64_t(random() % (30 * 3600 * 25));
        char expected[AV_TIMECODE_STR_SIZE];
        av_timecode_make_string(&tc, expected, int(frame));
        // libavutil puts a semicolon before the frames of a drop-frame code, while the formatter
        // writes colons throughout.
        for (char* q = expected; *q; ++q)
            if (*q == ';')
                *q = ':';
        // A frame lasts 1601.6 samples here, so its start is rounded to a whole sample. Frame 2
        // begins at 3203.2 and gets position 3203, slightly before its true start, yet the text
        // must already show frame 2. Because of this rounding the reading back is compared as text
        // and not as a position.
        const int64_t position = int64_t(std::llround(double(frame) * 48000.0 * 1001.0 / 30000.0));
        const std::string shown = Text(TF_SMPTE_30_DROP, &p.pi, position, TF_FLAG_LONG);
        ASSERT_EQ(shown, expected) << "frame " << frame;
        // Read back, the code shows again.
        EXPECT_EQ(Text(TF_SMPTE_30_DROP, &p.pi, ParsePositionAs(TF_SMPTE_30_DROP, &p.pi, shown.c_str(), 0, 0),
                       TF_FLAG_LONG),
                  shown);
    }
}

TEST(TimeFormatting, NonDropNtscEqualsExactFractionsOfTheScaledTime) {
    Project p(48000, 30000.0 / 1001.0, TF_SMPTE_2997);
    std::mt19937 random(5);
    // Zero, a round 1000 seconds, and 25 hours plus a fraction of a second; the last is sample
    // 4320012345, which no longer fits 32 bits.
    std::vector<int64_t> positions = {0, 48000LL * 1000, 48000LL * 3600 * 25 + 12345};
    for (int i = 0; i < 400; ++i)
        positions.push_back(int64_t(random() % 2000000000u) * 2);
    // The expected texts come from a separate Python script, which gets all positions in one call
    // and answers each with a line holding the position, a space and the text.
    std::string command = "/usr/bin/python3 " + std::string(MOVANTO_SOURCE_DIR) +
                          "/tests/movanto/dialogs/scripts/format15.py 48000 30";
    for (int64_t position : positions)
        command += " " + std::to_string(position);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(command, &out), 0);
    std::istringstream lines(out);
    size_t checked = 0;
    for (std::string line; std::getline(lines, line); ++checked) {
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos);
        const int64_t position = std::stoll(line.substr(0, space));
        EXPECT_EQ(Text(TF_SMPTE_2997, &p.pi, position, TF_FLAG_LONG), line.substr(space + 1)) << position;
    }
    // Without this count, a script that printed nothing would let the loop above pass with no
    // comparison made.
    EXPECT_EQ(checked, positions.size());
}

TEST(TimeFormatting, EveryFormatReadsBackWithinOneUnit) {
    struct Case {
        int32_t format;
        int32_t flags;
        double unitSamples; // one unit of the text at 48000 Hz, 25 fps, 120 bpm, 384 ticks
        int32_t beatsPerBar, noteValue;
    };
    // The units follow from 48000 Hz: a millisecond is 48 samples, a CD frame (1/75 s) 640, a
    // video frame at 25 fps 1920. The feet formats count 15 frames a second, hence 3200. The bar
    // rows also vary the measure, which must not change the length of a tick.
    const Case cases[] = {
        {TF_SAMPLES, 0, 1, 4, 4},
        {TF_MILLISECONDS, 0, 48, 4, 4},
        {TF_BARS, 0, 62.5, 4, 4},
        {TF_BARS, 0, 62.5, 3, 4},
        {TF_BARS, 1, 62.5, 6, 8},
        {TF_CD_MSF, 0, 640, 4, 4},
        {TF_SMPTE_MS, TF_FLAG_LONG, 48, 4, 4},
        {TF_FEET_40, 0, 3200, 4, 4},
        {TF_FEET_16, 0, 3200, 4, 4},
        {TF_SMPTE_25, 0, 1920, 4, 4},
        {TF_SMPTE_2997, 0, 1920, 4, 4},
        {TF_SMPTE_30_DROP, 0, 1920, 4, 4},
        {TF_HMS, 0, 48000, 4, 4},
        {TF_SMPTE_HUNDREDTHS, 0, 480, 4, 4},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        Project p(48000, 25.0, c.format);
        p.pi.pi_BarMeasures[0] = c.beatsPerBar;
        p.pi.pi_BarMeasures[1] = c.noteValue;
        for (int i = 0; i < 400; ++i) {
            const int64_t position = int64_t(random() % 2000000000u);
            const std::string text = Text(c.format, &p.pi, position, c.flags);
            // A text counted from zero has to be read with the same flag, or it would come back a
            // bar and a beat off. The layout flag TF_FLAG_LONG is not handed to the reading.
            const int64_t back =
                ParsePositionAs(c.format, &p.pi, text.c_str(), c.flags & TF_FLAG_ZERO_BASED, 0);
            // Format 15 scales by 0.999 and back: allow its rounding on top of one frame.
            const double slack = c.format == TF_SMPTE_2997 ? 2 * c.unitSamples : c.unitSamples;
            // A text holds whole units only, so what is lost in writing it may amount to one unit
            // but no more; for TF_SAMPLES that is a single sample.
            ASSERT_LE(std::abs(double(back - position)), slack) << c.format << " " << text << " " << position;
        }
    }
}

TEST(TimeFormatting, EdgeCasesOfTheFormats) {
    Project p(44100, 25.0, TF_SMPTE_25);
    // Worked rows: 90061.5 s is 25 h 1 min 1.5 s, and the half second is 12.5 frames, cut to 12.
    // The 29.97 format scales 1000 s by 0.999 to 999 s, or 16:39. At 15 frames a second 1000 s
    // make 15000 frames, so 375 feet of 40, or 937 feet of 16 and 8 frames over. For CD time 588
    // samples are one frame.
    const struct {
        int32_t format;
        int64_t position;
        // With no flag a zero hours field is left out, with TF_FLAG_SHORTEST zero minutes too;
        // fields in use stay, so 25:01:01:12 looks the same either way.
        int32_t flags;
        const char* text;
    } cases[] = {
        {TF_SMPTE_25, 0, TF_FLAG_LONG, "00:00:00:00"},
        {TF_SMPTE_25, 0, 0, "00:00:00"},
        {TF_SMPTE_25, 0, TF_FLAG_SHORTEST, "00:00"},
        {TF_SMPTE_25, int64_t(90061.5 * 44100), 0, "25:01:01:12"},
        {TF_SMPTE_25, int64_t(90061.5 * 44100), TF_FLAG_SHORTEST, "25:01:01:12"},
        {TF_SMPTE_25, 44100 * 3600, 0, "1:00:00:00"},
        {TF_SMPTE_MS, 66150, TF_FLAG_LONG, "00:00:01:500"},
        {TF_SMPTE_2997, 44100LL * 1000, TF_FLAG_LONG, "00:16:39:00"},
        {TF_FEET_40, 44100LL * 1000, 0, "375+00"},
        {TF_FEET_16, 44100LL * 1000, 0, "937+08"},
        {TF_FEET_40, 44100LL * 3600, 0, "1.350+00"},
        {TF_BARS, 0, 0, "001:01:000"},
        {TF_BARS, 22050, 0, "001:02:000"},
        {TF_BARS, 0, TF_FLAG_ZERO_BASED, "000:00:000"},
        {TF_BARS, 88200 - 20, 0, "002:01:000"}, // less than half a tick before the bar line
        {TF_BARS, -22050, 0, "-001:02:000"},
        {TF_SAMPLES, 1234567, 0, "1.234.567"},
        {TF_MILLISECONDS, 44100 * 2, 0, "2.000"},
        {TF_CD_MSF, 44100 * 61 + 588 * 3, 0, "01:01:03"},
        {TF_FRAMES, 44100 * 1000, 0, "25.000"},
        {TF_HMS, 44100 * 3723, 0, "01:02:03"},
        {4, 100, 0, ""},
        {17, 100, 0, ""},
        {21, 100, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.format, &p.pi, c.position, c.flags), c.text) << c.format << " " << c.position;
    EXPECT_EQ(Text(TF_MILLISECONDS, &p.pi, 44100, 0, TRUE), "1.000 ms");
    // The frame base follows the frame rate, not the format's name.
    Project ntsc(48000, 30000.0 / 1001.0, TF_SMPTE_24);
    EXPECT_EQ(GetTimecodeFrameBase(&ntsc.pi, TF_SMPTE_24), 30);
    // 46400 samples are 29 frames of 1600, the length at 30 frames a second; a base of 24 could
    // never show a frame number of 29.
    EXPECT_EQ(Text(TF_SMPTE_24, &ntsc.pi, 48000 - 1600, TF_FLAG_LONG), "00:00:00:29");
    // Bars in 3/4: the text and the reading both follow the measure.
    Project waltz(44100, 25.0, TF_BARS);
    waltz.pi.pi_BarMeasures[0] = 3;
    // Three beats fill a 3/4 bar, so this is the start of bar 2; in 4/4 the same position would be
    // beat 4 of bar 1.
    EXPECT_EQ(Text(TF_BARS, &waltz.pi, 3 * 22050, 0), "002:01:000");
    EXPECT_EQ(ParsePositionAs(TF_BARS, &waltz.pi, "002:01:000", 0, 0), 3 * 22050);
}

TEST(TimeFormatting, BadTextAndRatesNeverCrash) {
    Project p(44100, 25.0, TF_SMPTE_25);
    const std::string longText = "00:00:00:00:00:00:00:00:00:12:34:56:789";
    // A minus sign is skipped and not applied, and so are stray letters: "1x:02" is 1 s and 2
    // frames of 1764 samples. Too many digits stop at a fixed large value instead of overflowing.
    // Of the long text only the last four fields count: 12:34:56 is 45296 s, and 789 frames add
    // 31.56 s without being limited to one second.
    const struct {
        int32_t format;
        const char* text;
        int64_t position;
    } cases[] = {
        {TF_SAMPLES, "-12", 12},
        {TF_SAMPLES, "no digits", 0},
        {TF_SAMPLES, "99999999999999999999999999", 922337203685477570LL},
        {TF_SMPTE_25, "", 0},
        {TF_SMPTE_25, ":::", 0},
        {TF_SMPTE_25, "-1:-2", 0},
        {TF_SMPTE_25, "1x:02", 44100 + 3528},
        {TF_SMPTE_25, longText.c_str(), int64_t(44100 * 45327560.0 * 0.001 + 0.5)},
        {TF_HMS, "01:02:03", 44100 * 3723},
        {TF_BARS, "abc", 0},
        {TF_FEET_40, "1.350+00", 44100 * 3600},
        {20, "25.000", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePositionAs(c.format, &p.pi, c.text, 0, 0), c.position)
            << c.format << " '" << c.text << "'";
    EXPECT_EQ(ParsePositionAs(TF_SMPTE_25, nullptr, "00:01", 0, 0), 0);
    EXPECT_EQ(ParsePositionAs(TF_SMPTE_25, &p.pi, nullptr, 0, 0), 0);
    // A sample rate of 0, a frame rate of 0, positions near 2^31 and beyond.
    Project none(0, 0.0, TF_SMPTE_25);
    // With no sample rate there is no time to compute: the time code falls back to a full row of
    // zeros even though no long flag is given, whereas milliseconds yield no text at all.
    EXPECT_EQ(Text(TF_SMPTE_25, &none.pi, 1000, 0), "00:00:00:00");
    EXPECT_EQ(ParsePositionAs(TF_SMPTE_25, &none.pi, "00:01:00", 0, 0), 0);
    EXPECT_EQ(Text(TF_MILLISECONDS, &none.pi, 1000, 0), "");
    // A frame rate of zero or below counts as 25 frames a second, so 1000 / 25 = 40 ms.
    EXPECT_EQ(FrameDurationMs(0.0), 40.0);
    EXPECT_EQ(FrameDurationMs(-25.0), 40.0);
    Project still(44100, 0.0, TF_SMPTE_25);
    still.pi.pi_FrameRate = 0.0;
    (void)Text(TF_SMPTE_25, &still.pi, 44100, TF_FLAG_LONG);
    // The shift is done on an int64_t because 1 << 40 would overflow an int. Formats 4, 17 and 21
    // are absent from the list since their text is empty by the edge case table.
    for (int64_t position : {int64_t(INT32_MAX) - 1, int64_t(INT32_MAX) + 1, int64_t(1) << 40})
        for (int32_t format : {1, 2, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20})
            EXPECT_FALSE(Text(format, &p.pi, position).empty()) << format;
    Project slow(44100, 25.0, TF_BARS);
    slow.pi.pi_BPM = 0.5; // counts as 120
    slow.pi.pi_TicksPerQuarter = 0;
    EXPECT_EQ(Text(TF_BARS, &slow.pi, 22050), "001:02:000");
}

TEST(TimeFormatting, ProjectFormatClockTextsAndSplitting) {
    Project p(44100, 25.0, TF_SMPTE_25);
    SetSmpteStandard(0);
    SetVipTimeFormat(&p.pi, TF_SMPTE_CURRENT);
    EXPECT_EQ(p.pi.pi_TimeFormat, TF_SMPTE_25); // no standard: unchanged
    // TF_SMPTE_CURRENT is resolved when it is set: the project ends up with the concrete format
    // belonging to the current standard, not with the placeholder.
    const struct { int32_t standard, format; } standards[] = {{2, 16}, {4, 13}, {5, 12}, {6, 15}};
    for (const auto& s : standards) {
        SetSmpteStandard(s.standard);
        SetVipTimeFormat(&p.pi, TF_SMPTE_CURRENT);
        EXPECT_EQ(p.pi.pi_TimeFormat, s.format);
    }
    // The standard is not part of the project and would otherwise stay at 6 for whatever runs
    // next.
    SetSmpteStandard(0);
    SetVipTimeFormat(&p.pi, TF_SMPTE_MS);
    EXPECT_EQ(p.pi.pi_TimeFormat, TF_SMPTE_MS);
    // Unlike SetVipTimeFormat, storing keeps the placeholder itself.
    StoreVipTimeFormat(&p.pi, TF_SMPTE_CURRENT);
    EXPECT_EQ(p.pi.pi_TimeFormat, TF_SMPTE_CURRENT);

    // Hours appear by themselves from 3600 s on, or earlier when asked for. They wrap at a day:
    // 90000 s is 25 hours and shows as 01:00:00.
    const struct {
        int32_t seconds;
        bool hours;
        const char* text;
    } clocks[] = {
        {59, false, "00:59"}, {3600, false, "01:00:00"}, {90000, false, "01:00:00"}, {5, true, "00:00:05"}};
    for (const auto& c : clocks)
        EXPECT_STREQ(FormatClockTime(c.seconds, c.hours), c.text) << c.seconds;

    int32_t h = 0, m = 0, s = 0, f = 0;
    p.pi.pi_TimeFormat = TF_SMPTE_25;
    // 3723 s is 1:02:03, and 4410 samples are 0.1 s or 2.5 frames, cut to 2.
    SplitVipTimecode(&p.pi, 44100 * 3723 + 4410, &h, &m, &s, &f);
    EXPECT_EQ((std::vector<int32_t>{h, m, s, f}), (std::vector<int32_t>{1, 2, 3, 2}));
    p.pi.pi_TimeFormat = TF_HMS;
    // A format without frames cannot be split; all four outputs are set to -1, overwriting the
    // values of the call before.
    SplitVipTimecode(&p.pi, 44100, &h, &m, &s, &f);
    EXPECT_EQ((std::vector<int32_t>{h, m, s, f}), (std::vector<int32_t>{-1, -1, -1, -1}));
    SplitVipTimecode(nullptr, 44100, &h, &m, &s, &f);
    EXPECT_EQ(h, -1);

    CString out;
    FormatRecordingTimecode(0, 1000, out);
    EXPECT_STREQ(out, "00:00:00:00");
    // Unusable tempos count as 120 here and in the next two lines, so a beat is 44100 * 60 / 120
    // samples and a four-beat bar 88200. The last call also gets no usable rate or measure and
    // still reckons with 44100 Hz and four beats.
    EXPECT_DOUBLE_EQ(SamplesPerBeat(0.0, 44100), 22050.0);
    EXPECT_DOUBLE_EQ(BarsToSamples(2, 1.0, 44100, 0), 2 * 88200.0);
    EXPECT_DOUBLE_EQ(BarsToSamplesEx(1.5, 0.5, 0.0, -1), 1.5 * 88200.0);
    // The bar sits in the low 16 bits and the beat in the next 16, both counted from 1: one beat
    // in is bar 1, beat 2, tick 0.
    EXPECT_EQ(VipPackBarsBeatsTicks(&p.pi, 22050, false), uint64_t(1) | (uint64_t(2) << 16));
}

} // namespace
