/*
 * Converts between sample positions, milliseconds and video frames, and writes a position as
 * time-code text. The project functions first settle on a sample rate and a frame rate, then
 * calculate in double; results that become 64-bit integers pass a range check before the cast.
 * Nothing is kept between calls, so they may come in any order.
 */
#include "model/VipTime.h"

#include "model/SearchServices.h"
#include "model/TimeCode.h"
#include "model/records/ProjektInfo.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kRateWithoutProject = 48000;

// A project whose pi_Periods is 0 or negative also gets the fallback, so divisions by this rate
// never meet zero.
int32_t RateOf(const ProjektInfo* project) {
    return project && project->pi_Periods > 0 ? project->pi_Periods : kRateWithoutProject;
}

// The project's frame rate, or that of the default video standard without a project.
double FramesPerSecondOf(const ProjektInfo* project) {
    if (project)
        return GetSampleFrameRate(project);
    return GetDefaultVideoStandard() == 1 ? 30000.0 / 1001.0 : 25.0;
}

// The tolerance of 0.01 keeps 29.97 and 30 apart, which differ by about 0.03. A rate that matches
// none of the tests is counted as 25.
int32_t TimeCodeTypeOf(double fps) {
    if (std::fabs(fps - 30000.0 / 1001.0) < 0.01)
        return TIMECODE_30_DROP;
    if (std::fabs(fps - 30.0) < 0.01)
        return TIMECODE_30;
    if (std::fabs(fps - 24.0) < 0.01)
        return TIMECODE_24;
    return TIMECODE_25;
}

// Values outside the 64-bit range (and NaN) give 0.
bool Representable(double v) {
    // The limit lies below 2^63 (about 9.22e18), so neither the cast nor llround can overflow.
    return std::isfinite(v) && std::fabs(v) < 9.0e18;
}

} // namespace

double MsToSamples(int32_t rate, double milliseconds) {
    return rate > 0 ? milliseconds * rate / 1000.0 : 0.0;
}

double SamplesToMs(int32_t rate, double samples) {
    return rate > 0 ? samples * 1000.0 / rate : 0.0;
}

double VipMsToSamples(const ProjektInfo* project, double milliseconds) {
    return project ? MsToSamples(RateOf(project), milliseconds) : 1.0;
}

double VipSamplesToMs(const ProjektInfo* project, double samples) {
    return SamplesToMs(RateOf(project), samples);
}

double VipSamplesToFrames(const ProjektInfo* project, double position) {
    return position * FramesPerSecondOf(project) / RateOf(project);
}

int64_t VipSamplesToFramesRounded(const ProjektInfo* project, double position, double rounding) {
    // At 48000 Hz and 25 fps a frame has 1920 samples: position 2880 is frame 1.5, which gives 2
    // with rounding 0.5 and 1 with rounding 0.0.
    const double frames = std::floor(VipSamplesToFrames(project, position) + rounding);
    return Representable(frames) ? static_cast<int64_t>(frames) : 0;
}

int64_t VipFramesToSamples(const ProjektInfo* project, double frames) {
    const double fps = FramesPerSecondOf(project);
    const double samples = fps > 0.0 ? frames * RateOf(project) / fps : 0.0;
    return Representable(samples) ? static_cast<int64_t>(std::llround(samples)) : 0;
}

int FormatVipPosition(const ProjektInfo* project, int64_t position, char* text, size_t size, int /*option*/) {
    if (!text || size == 0)
        return 0;
    const double ms = VipSamplesToMs(project, static_cast<double>(position < 0 ? 0 : position));
    TimeCodeRecord tc{};
    MillisecondsToTimeCode(&tc, ms, TimeCodeTypeOf(FramesPerSecondOf(project)), 0);
    const int n = std::snprintf(text, size, "%02d:%02d:%02d:%02d", TimeCodeHours(tc), TimeCodeMinutes(tc),
                                TimeCodeSeconds(tc), tc.tc_Frames < 0 ? 0 : tc.tc_Frames);
    // snprintf returns the length it wanted, so a cut text reports size - 1: "00:00:01:00" in a
    // buffer of 9 bytes answers 8.
    return n < 0 ? 0 : (static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1));
}
