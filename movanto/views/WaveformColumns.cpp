// Waveform columns from the sample and its overviews.
#include "views/WaveformColumns.h"

#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace views {

namespace {

// Passed with the line number both when the sample pointer is created and when it is freed.
constexpr const char* kUnit = "WaveformColumns";

// The values of one run in the page memory widen the column: overview values are magnitudes,
// sample values signed.
template <typename T>
void WidenRun(const uint8_t* data, int64_t count, bool magnitudes, float scale, WaveColumn& c) {
    const T* v = reinterpret_cast<const T*>(data);
    // Both start at 0, so a run of only positive values leaves the low at 0 and the column reaches
    // the zero line.
    int32_t low = 0, high = 0;
    for (int64_t i = 0; i < count; ++i) {
        T value;
        // Copied bytewise, so the page data need not be aligned for the value type.
        std::memcpy(&value, v + i, sizeof value);
        low = std::min<int32_t>(low, value);
        high = std::max<int32_t>(high, value);
    }
    if (magnitudes) {
        // Negating in 32 bits keeps -32768 representable as 32768. Values -50 and 30 with scale
        // 100 give a peak of 0.5, and the column then spans -0.5 to 0.5.
        const float peak = static_cast<float>(std::max(high, -low)) / scale;
        c.high = std::max(c.high, peak);
        c.low = -c.high;
    } else {
        c.high = std::max(c.high, static_cast<float>(high) / scale);
        c.low = std::min(c.low, static_cast<float>(low) / scale);
    }
}

// Moves the pointer to the value; inside the page it stands on, without looking the block up.
bool MoveTo(VPointer* p, int64_t value) {
    // The shortcut needs a loaded page and a value not before its block; anything else goes
    // through MovePointer.
    if (p->vp_Block && p->vp_PageStart && value >= p->vp_Block->be_FirstSample) {
        // The page starts with the block's first sample, so the distance in values times the
        // stride is the byte offset. An address at or past the page end belongs to another page.
        uint8_t* at = p->vp_PageStart + (value - p->vp_Block->be_FirstSample) * p->vp_Stride;
        if (at < p->vp_PageEnd) {
            p->vp_Current = at;
            return true;
        }
    }
    return MovePointer(p, value) != 0;
}

// Reads the values of frames [from, to) of `s` (every channel) into the column, a page run at a
// time for 8- and 16-bit values, value by value for the others.
void Widen(VPointer* p, SampleInfo* s, int64_t from, int64_t to, bool magnitudes, float scale,
           WaveColumn& c) {
    const int64_t channels = std::max(s->si_Channels, 1);
    // si_Size counts the values of all channels together, so a stereo sample of 1000 values has
    // 500 frames.
    const int64_t frames = s->si_Size / channels;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames);
    // A range wholly before or after the sample leaves the column as it was, so drawing past
    // either end is allowed.
    if (to <= from || !MoveTo(p, from * channels))
        return;
    int64_t n = (to - from) * channels;
    const int32_t stride = p->vp_Stride;
    // Other value sizes go through the converting read; the loop relies on it to step the pointer
    // to the next value.
    if (stride != 1 && stride != 2) {
        for (; n > 0; --n) {
            const float v = ReadSampleAsFloat(p) / scale;
            c.high = std::max(c.high, magnitudes ? std::fabs(v) : v);
            c.low = magnitudes ? -c.high : std::min(c.low, v);
        }
        return;
    }
    while (n > 0 && p->vp_Current) {
        // A run ends with the page. With 1000 two-byte values wanted and 600 bytes left on the
        // page, 300 are read here and 700 remain for the following pages.
        const int64_t run = std::min<int64_t>(n, (p->vp_PageEnd - p->vp_Current) / stride);
        if (run <= 0)
            break;
        if (stride == 2)
            WidenRun<int16_t>(p->vp_Current, run, magnitudes, scale, c);
        else
            WidenRun<int8_t>(p->vp_Current, run, magnitudes, scale, c);
        n -= run;
        p->vp_Current += run * stride;
        // The next page is fetched only while values are still wanted; a failed fetch ends the
        // column with what was read so far.
        if (p->vp_Current >= p->vp_PageEnd && (n == 0 || !AdvanceVPointerPage(p)))
            break;
    }
}

} // namespace

// The second overview is reached through the first, so level 2 requires both. The limits are
// inclusive: exactly 16384 frames a pixel already selects level 2 when both exist.
int32_t WaveformLevel(double framesPerPixel, bool hasFirst, bool hasSecond) {
    if (framesPerPixel >= 16384.0 && hasFirst && hasSecond)
        return 2;
    if (framesPerPixel >= SUBSAMPLE_STEP && hasFirst)
        return 1;
    return 0;
}

// The columns are emptied before any check, so a false result leaves none behind. The negated
// comparison also refuses a NaN zoom, and a positive maximum value is required because it is the
// divisor of the scale.
bool ReadWaveColumns(SampleInfo* sample, double firstFrame, double framesPerPixel, int32_t count,
                     std::vector<WaveColumn>& columns) {
    columns.clear();
    if (!sample || sample->si_Size <= 0 || count <= 0 || !(framesPerPixel > 0.0) || sample->si_MaxValue <= 0)
        return false;
    SampleInfo* first =
        sample->si_SubSample && sample->si_SubSample->si_Size > 0 ? sample->si_SubSample : nullptr;
    // An overview without values counts as absent, and the coarser one is looked for only inside a
    // usable first one.
    SampleInfo* second =
        first && first->si_SubSample && first->si_SubSample->si_Size > 0 ? first->si_SubSample : nullptr;
    const int32_t level = WaveformLevel(framesPerPixel, first != nullptr, second != nullptr);
    SampleInfo* source = level == 2 ? second : level == 1 ? first : sample;
    // Sample frames covered by one frame of the chosen source; it converts column positions into
    // source positions.
    const double per = level == 2 ? 16384.0 : level == 1 ? SUBSAMPLE_STEP : 1.0;
    // One pointer serves all columns; as they run from left to right, MoveTo can often stay on the
    // loaded page.
    VPointer* p = CreateVPointerOfSampleType(source, 0, VP_READ, kUnit, __LINE__);
    if (!p)
        return false;
    // The overviews hold peaks in the sample's own scale.
    const float scale = static_cast<float>(sample->si_MaxValue);
    columns.resize(static_cast<size_t>(count));
    for (int32_t c = 0; c < count; ++c) {
        // Computed from the column number instead of adding up steps, so rounding errors do not
        // grow along the view.
        const double from = firstFrame + c * framesPerPixel;
        const double to = from + framesPerPixel;
        // Rounding outwards leaves no frame between neighbours unread. At 2.5 frames a pixel, read
        // from the sample itself, column 0 reads frames 0 to 2 and column 1 frames 2 to 4, sharing
        // frame 2.
        int64_t a = static_cast<int64_t>(std::floor(from / per));
        int64_t b = static_cast<int64_t>(std::ceil(to / per));
        // When both edges round to the same frame, one frame is still read, so a column inside the
        // sample does not come out empty.
        if (b <= a)
            b = a + 1;
        Widen(p, source, a, b, level > 0, scale, columns[static_cast<size_t>(c)]);
    }
    FreeVPointer(p, kUnit, __LINE__);
    return true;
}

} // namespace views
