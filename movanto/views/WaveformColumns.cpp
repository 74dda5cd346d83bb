// Waveform columns from the sample and its overviews.
#include "views/WaveformColumns.h"

#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>

namespace views {

namespace {

constexpr const char* kUnit = "WaveformColumns";

// Reads the values of frames [from, to) of `s` (every channel) and widens the column by them:
// overview values are magnitudes, sample values signed.
void Widen(VPointer* p, SampleInfo* s, int64_t from, int64_t to, bool magnitudes, float scale, WaveColumn& c) {
    const int64_t channels = std::max(s->si_Channels, 1);
    const int64_t frames = s->si_Size / channels;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames);
    if (to <= from || !MovePointer(p, from * channels))
        return;
    for (int64_t n = (to - from) * channels; n > 0; --n) {
        const float v = ReadSampleAsFloat(p) / scale;
        if (magnitudes) {
            c.high = std::max(c.high, std::fabs(v));
            c.low = -c.high;
        } else {
            c.high = std::max(c.high, v);
            c.low = std::min(c.low, v);
        }
    }
}

} // namespace

int32_t WaveformLevel(double framesPerPixel, bool hasFirst, bool hasSecond) {
    if (framesPerPixel >= 16384.0 && hasFirst && hasSecond)
        return 2;
    if (framesPerPixel >= SUBSAMPLE_STEP && hasFirst)
        return 1;
    return 0;
}

bool ReadWaveColumns(SampleInfo* sample, double firstFrame, double framesPerPixel, int32_t count,
                     std::vector<WaveColumn>& columns) {
    columns.clear();
    if (!sample || sample->si_Size <= 0 || count <= 0 || !(framesPerPixel > 0.0) || sample->si_MaxValue <= 0)
        return false;
    SampleInfo* first = sample->si_SubSample && sample->si_SubSample->si_Size > 0 ? sample->si_SubSample : nullptr;
    SampleInfo* second = first && first->si_SubSample && first->si_SubSample->si_Size > 0 ? first->si_SubSample : nullptr;
    const int32_t level = WaveformLevel(framesPerPixel, first != nullptr, second != nullptr);
    SampleInfo* source = level == 2 ? second : level == 1 ? first : sample;
    const double per = level == 2 ? 16384.0 : level == 1 ? SUBSAMPLE_STEP : 1.0;
    VPointer* p = CreateVPointerOfSampleType(source, 0, VP_READ, kUnit, __LINE__);
    if (!p)
        return false;
    // The overviews hold peaks in the sample's own scale.
    const float scale = static_cast<float>(sample->si_MaxValue);
    columns.resize(static_cast<size_t>(count));
    for (int32_t c = 0; c < count; ++c) {
        const double from = firstFrame + c * framesPerPixel;
        const double to = from + framesPerPixel;
        int64_t a = static_cast<int64_t>(std::floor(from / per));
        int64_t b = static_cast<int64_t>(std::ceil(to / per));
        if (b <= a)
            b = a + 1;
        Widen(p, source, a, b, level > 0, scale, columns[static_cast<size_t>(c)]);
    }
    FreeVPointer(p, kUnit, __LINE__);
    return true;
}

} // namespace views
