// Milliseconds as SMPTE time codes. The arithmetic runs in extended precision with the
// program's own constants, every cut towards zero.
#include "model/TimeCode.h"

#include <cmath>

namespace {

// Beyond this many milliseconds (about 285 years) the fields no longer mean anything.
constexpr long double kLimitMs = 9.0e15L;

// Drop-frame counting: the frame numbers of each ten-minute block at 29.97 frames per second
// (its real-time frame count) and the frame numbers dropped before each of its minutes.
constexpr int64_t kDropThresholds[9] = {1800, 3598, 5396, 7194, 8992, 10790, 12588, 14386, 16184};
constexpr int64_t kFrameNumbersPerMinute = 1800;

int64_t Cut(long double v) {
    return static_cast<int64_t>(std::trunc(v));
}

int64_t DroppedBefore(int64_t n) {
    int64_t dropped = 0;
    for (int64_t threshold : kDropThresholds) {
        if (n < threshold)
            break;
        dropped += 2;
    }
    return dropped;
}

} // namespace

int32_t TimeCodeFramesPerSecond(int32_t type) {
    switch (type) {
    case TIMECODE_30:
    case TIMECODE_30_DROP:
    case TIMECODE_30_SLOWED:
        return 30;
    case TIMECODE_25:
        return 25;
    case TIMECODE_24:
        return 24;
    default:
        return 0;
    }
}

TimeCodeRecord* MillisecondsToTimeCode(TimeCodeRecord* record, double milliseconds, int32_t type, int round) {
    if (!record)
        return nullptr;
    long double ms = std::isfinite(milliseconds) ? milliseconds : 0.0;
    if (ms > kLimitMs)
        ms = kLimitMs;
    if (ms < -kLimitMs)
        ms = -kLimitMs;
    const int32_t fps = TimeCodeFramesPerSecond(type);
    const long double g = round ? 0.5 : 0.001;

    long double t = ms;
    if (type == TIMECODE_30_SLOWED)
        t = t * 0.999;
    int64_t hours = Cut(t * 2.7777777777777776e-07);
    t -= hours * 3600000.0L;
    int64_t minutes = Cut(t * 1.6666666666666667e-05);
    t -= minutes * 60000.0L;
    int64_t seconds = Cut(t * 0.001);
    t -= seconds * 1000.0L;
    int64_t frames = fps > 0 ? Cut(t / (1000.0L / fps) + g) : 0;
    if (frames >= fps)
        frames = fps - 1;

    if (type == TIMECODE_30_DROP) {
        const int64_t m10 = minutes - minutes % 10;
        int64_t n = Cut((ms - hours * 3600000.0L - m10 * 60000.0L) * 0.999 * 0.03 + g);
        n += DroppedBefore(n);
        minutes = m10 + n / kFrameNumbersPerMinute;
        seconds = (n / 30) % 60;
        frames = n % 30;
    }
    // The hour is cut from a constant slightly below 1/3600000, so a whole hour can come out as
    // minute 60 of the hour before; such minutes belong to the next hour for every type.
    if (minutes >= 60) {
        minutes -= 60;
        ++hours;
    }
    if (hours >= 24)
        hours -= 24;

    record->tc_Time = (static_cast<uint32_t>(hours) & 0xFFu) |
                      ((static_cast<uint32_t>(minutes) & 0xFFu) << 8) |
                      ((static_cast<uint32_t>(seconds) & 0xFFu) << 16);
    record->tc_Frames = static_cast<int32_t>(frames);
    return record;
}
