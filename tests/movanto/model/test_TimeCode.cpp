// SMPTE time codes from milliseconds, with drop-frame counting; checked against FFmpeg's
// timecode arithmetic (libavutil's av_timecode_make_string, through Python) over a whole day.
#include "model/TimeCode.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Expected {
    double ms;
    int32_t type;
    int round;
    int32_t h, m, s, f;
};

class TimeCodeCases : public ::testing::TestWithParam<Expected> {};

TEST_P(TimeCodeCases, Fields) {
    const Expected& e = GetParam();
    TimeCodeRecord r{0xFFFFFFFFu, 99};
    ASSERT_EQ(MillisecondsToTimeCode(&r, e.ms, e.type, e.round), &r);
    EXPECT_EQ(TimeCodeHours(r), e.h);
    EXPECT_EQ(TimeCodeMinutes(r), e.m);
    EXPECT_EQ(TimeCodeSeconds(r), e.s);
    EXPECT_EQ(r.tc_Frames, e.f);
    EXPECT_EQ(r.tc_Time >> 24, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    MillisecondsToTimeCode, TimeCodeCases,
    ::testing::Values(
        Expected{3600500, TIMECODE_25, 0, 1, 0, 0, 12}, Expected{59999, TIMECODE_24, 0, 0, 0, 59, 23},
        // Drop frame: frame numbers 0 and 1 of minute 1 are skipped, not those of minute 10.
        Expected{60000, TIMECODE_30_DROP, 0, 0, 0, 59, 28}, Expected{61000, TIMECODE_30_DROP, 0, 0, 1, 1, 0},
        Expected{600000, TIMECODE_30_DROP, 0, 0, 10, 0, 0},
        // A whole hour is the next hour, not minute 60 of the hour before.
        Expected{3600000, TIMECODE_25, 0, 1, 0, 0, 0}, Expected{7200000, TIMECODE_30, 1, 2, 0, 0, 0},
        Expected{86400000, TIMECODE_25, 0, 0, 0, 0, 0},
        // Rounding to nearest never gives frame fps.
        Expected{999, TIMECODE_25, 1, 0, 0, 0, 24}, Expected{1020, TIMECODE_25, 1, 0, 0, 1, 1},
        Expected{1000, TIMECODE_30_SLOWED, 0, 0, 0, 0, 29},
        // Outside 2..6 no frames are counted.
        Expected{1500, 7, 0, 0, 0, 1, -1}));

TEST(TimeCode, BadInputGivesAResultAndNoCrash) {
    TimeCodeRecord r{};
    EXPECT_EQ(MillisecondsToTimeCode(nullptr, 10.0, TIMECODE_25, 0), nullptr);
    MillisecondsToTimeCode(&r, std::numeric_limits<double>::quiet_NaN(), TIMECODE_30_DROP, 1);
    EXPECT_EQ(r.tc_Time, 0u);
    EXPECT_EQ(r.tc_Frames, 0);
    MillisecondsToTimeCode(&r, 1e300, TIMECODE_30_DROP, 0);
    EXPECT_GE(r.tc_Frames, 0);
    EXPECT_LT(r.tc_Frames, 30);
}

std::string Format(const TimeCodeRecord& r, bool drop) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", TimeCodeHours(r), TimeCodeMinutes(r),
                  TimeCodeSeconds(r), drop ? ';' : ':', r.tc_Frames);
    return text;
}

// The four fields of a time code in one word, as the reference packs them.
uint32_t Pack(const TimeCodeRecord& r) {
    return static_cast<uint32_t>(TimeCodeHours(r)) << 24 | static_cast<uint32_t>(TimeCodeMinutes(r)) << 16 |
           static_cast<uint32_t>(TimeCodeSeconds(r)) << 8 | static_cast<uint32_t>(r.tc_Frames);
}

// Compares our time codes (one packed word per frame number, from frame 0 on) with FFmpeg's
// counting over every frame of the day; the counting rule of libavutil/timecode.c is applied
// with numpy and checked against libavutil's own av_timecode_make_string (through ctypes) on
// every 53rd frame when libavutil can be loaded. Prints the number of mismatches and the first.
const char kReference[] = R"PY(
import ctypes, ctypes.util, sys
import numpy as np

class Rational(ctypes.Structure):
    _fields_ = [("num", ctypes.c_int), ("den", ctypes.c_int)]

class Timecode(ctypes.Structure):
    _fields_ = [("start", ctypes.c_int), ("flags", ctypes.c_uint32), ("rate", Rational), ("fps", ctypes.c_uint)]

DROP, MAX24 = 1, 2

def load():
    name = ctypes.util.find_library("avutil")
    if not name:
        return None
    try:
        lib = ctypes.CDLL(name)
    except OSError:
        return None
    lib.av_timecode_init.argtypes = [ctypes.POINTER(Timecode), Rational, ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
    lib.av_timecode_make_string.argtypes = [ctypes.POINTER(Timecode), ctypes.c_char_p, ctypes.c_int]
    lib.av_timecode_make_string.restype = ctypes.c_char_p
    return lib

def rule(count, fps, drop):
    n = np.arange(count, dtype=np.int64)
    if drop:
        d, m = np.divmod(n, 17982)
        n = n + 18 * d + np.where(m >= 2, 2 * ((m - 2) // 1798), 0)
    return (n // (fps * 3600) % 24) << 24 | (n // (fps * 60) % 60) << 16 | (n // fps % 60) << 8 | (n % fps)

def text(word, drop):
    return "%02d:%02d:%02d%s%02d" % (word >> 24, word >> 16 & 255, word >> 8 & 255, ";" if drop else ":", word & 255)

lib = load()
total, first = 0, ""
for path, num, den, drop in ((sys.argv[1], 25, 1, False), (sys.argv[2], 30000, 1001, True)):
    ours = np.fromfile(path, dtype="<u4").astype(np.int64)
    want = rule(len(ours), (num + den - 1) // den, drop)
    if lib is not None:
        tc = Timecode()
        buf = ctypes.create_string_buffer(32)
        lib.av_timecode_init(ctypes.byref(tc), Rational(num, den), DROP | MAX24 if drop else MAX24, 0, None)
        for n in range(0, len(ours), 53):
            ff = lib.av_timecode_make_string(ctypes.byref(tc), buf, n).decode()
            if ff != text(int(want[n]), drop):
                print("RULE", n, ff, text(int(want[n]), drop))
                sys.exit(3)
    bad = np.nonzero(ours != want)[0]
    if len(bad) and not total:
        n = int(bad[0])
        first = "%s frame %d: ours %s, ffmpeg %s" % (path, n, text(int(ours[n]), drop), text(int(want[n]), drop))
    total += len(bad)
print(total, "libavutil" if lib is not None else "rule", first)
)PY";

void WriteWords(const std::string& path, const std::vector<uint32_t>& words) {
    std::ofstream out(path, std::ios::binary);
    for (uint32_t w : words) {
        const char bytes[4] = {static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16),
                               static_cast<char>(w >> 24)};
        out.write(bytes, 4);
    }
}

TEST(TimeCode, MatchesFfmpegTimecodeArithmeticOverAWholeDay) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import numpy'") != 0)
        GTEST_SKIP() << "no python3 with numpy";
    testsupport::ScopedTempDir dir;
    const std::string pal = dir.file("pal.bin"), ntsc = dir.file("ntsc.bin"), script = dir.file("ref.py");
    testsupport::WriteFileText(script, kReference);
    std::vector<uint32_t> words;
    for (int64_t n = 0; n < 24LL * 3600 * 25; ++n) {
        TimeCodeRecord r{};
        MillisecondsToTimeCode(&r, n * 40.0, TIMECODE_25, 0);
        words.push_back(Pack(r));
    }
    WriteWords(pal, words);
    words.clear();
    // The program's 29.97 frames per second: 107892 frames an hour, as drop-frame counting has.
    for (int64_t n = 0; n < 24LL * 107892; ++n) {
        const double ms = n * 1000.0 / 29.97;
        TimeCodeRecord cut{}, rounded{};
        MillisecondsToTimeCode(&cut, ms, TIMECODE_30_DROP, 0);
        if (n % 7 == 0) { // rounding to nearest names the same frame
            MillisecondsToTimeCode(&rounded, ms, TIMECODE_30_DROP, 1);
            ASSERT_EQ(Pack(cut), Pack(rounded)) << "frame " << n << " " << Format(cut, true);
        }
        words.push_back(Pack(cut));
    }
    WriteWords(ntsc, words);
    std::string output;
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + pal + " " + ntsc, &output), 0) << output;
    EXPECT_EQ(output.substr(0, 2), "0 ") << output;
    RecordProperty("reference", output);
}

} // namespace
