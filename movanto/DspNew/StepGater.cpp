/*
 * Plays a range as equal steps, each fetching its audio from the slice the pattern assigns to it.
 * The fader and mode setters derive levels and filter values from the fader positions, and the
 * renderers read those. BuildGaterStepTable turns step numbers into unit ranges, and SlicesOfStep
 * picks the source slice and its neighbours, for both the 16-bit offline pass and the preview.
 * ApplyGaterToProject walks the tracks and sends each to the 8-bit or 16-bit renderer. For the
 * preview the GUI thread calls Prepare first; afterwards Publish hands over pattern changes, which
 * Render copies at the start of a block.
 */
#include "DspNew/StepGater.h"

#include "audio/Playback.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/VPointer.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/ModelWalk.h"
#include "win32/realtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gater {

namespace {

// The second modulo is needed because % keeps the sign in C++: -1 gives 15 here, so a result
// always indexes a lane.
int32_t Mod16(int32_t v) {
    return ((v % kLanes) + kLanes) % kLanes;
}

int32_t Clamp16(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -32768, 32767));
}

// NaN is tested first because clamping lets it through and converting it to an integer is
// undefined. The clamp comes before the conversion for the same reason: 40000.0 becomes 32767.
int16_t ClampFloat16(double y) {
    return std::isnan(y) ? 0 : int16_t(std::trunc(std::clamp(y, -32768.0, 32767.0)));
}

// Branches on filterMode, so a caller that changes the mode must set the flags before calling. In
// volume mode centre and bandwidth keep their earlier values.
void SetLaneFromFader(GaterPattern* p, int32_t lane) {
    const int32_t position = p->fader[lane];
    if (p->filterMode) {
        const FilterValues f = FilterValuesOfFader(position);
        p->centre[lane] = int16_t(std::min(f.centre, 32767));
        p->bandwidth[lane] = int16_t(f.bandwidth);
        p->level[lane] = int16_t(f.level);
    } else {
        p->level[lane] = int16_t(position);
    }
}

// Works from the fader, not from the stored centre and bandwidth. The lane's level is not part of
// the design; the callers multiply it in after the filter.
void DesignLane(ResonatorState* r, const GaterPattern& p, int32_t lane, int32_t rate) {
    const FilterValues f = FilterValuesOfFader(p.fader[lane]);
    DesignResonator(r, ResonatorCentre(f.centre, rate), f.bandwidth, rate);
}

} // namespace

// The vector path and the scalar loop must give the same values, since the length of a run decides
// which samples each one handles. Both divide truncating towards zero and only then shift, so the
// order of the two matters for negative values.
void ScaleValues16(int16_t* dst, const int16_t* src, int64_t count, int32_t level, int32_t shiftBits) {
    const int32_t shift = std::clamp(shiftBits, 0, 31);
    int64_t j = 0;
#if defined(__SSE2__)
    // Eight values a step: x * level exactly in 32 bits (one 16-bit multiply-add per value), the
    // truncating division by 100 in single precision, then the shift and the saturating pack.
    // With |level| < 512 the product stays below 2^24 and the quotient below 2^17, so the quotient's
    // rounding error (under 0.01) never carries it across a whole number: the result is the
    // integer division's.
    if (level > -512 && level < 512) {
        // The mask leaves the level as a signed 16-bit number in the low half of each lane with
        // zero above, so the multiply-add sums x * level and 0 * 0, for negative levels too.
        const __m128i factor = _mm_set1_epi32(level & 0xFFFF);
        const __m128 hundred = _mm_set1_ps(100.0f);
        const __m128i zero = _mm_setzero_si128();
        const __m128i bits = _mm_cvtsi32_si128(shift);
        const auto quarter = [&](__m128i values16) {
            const __m128i product = _mm_madd_epi16(values16, factor);
            // The truncating conversion matches integer division: -150 / 100 gives -1, where
            // rounding would give -2.
            const __m128i quotient = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(product), hundred));
            return _mm_sra_epi32(quotient, bits);
        };
        for (; j + 8 <= count; j += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
            // Each value in the low half of a 32-bit lane, zero above: the multiply-add gives x * level.
            const __m128i lo = quarter(_mm_unpacklo_epi16(x, zero));
            const __m128i hi = quarter(_mm_unpackhi_epi16(x, zero));
            // The signed pack saturates to the 16-bit range, which is what Clamp16 does in the
            // scalar loop.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), _mm_packs_epi32(lo, hi));
        }
    }
#endif
    // Takes the last seven or fewer values after the vector loop, or all of them when the level is
    // outside its range or SSE2 is not compiled in.
    for (; j < count; ++j)
        dst[j] = int16_t(Clamp16((src[j] * level / 100) >> shift));
}

// Centre and bandwidth stay 0 here; they are first filled when filter mode is switched on or a
// fader moves in it.
void InitGaterPattern(GaterPattern* p) {
    *p = GaterPattern{};
    p->volumeMode = 1;
    p->stepCount = 16;
    for (int32_t i = 0; i < kLanes; ++i) {
        p->fader[i] = 100;
        p->level[i] = 100;
        p->slice[i] = i;
    }
}

// Position 0 gives 10^2.6, so 398 Hz, bandwidth 199 and level 20, as log10(398) truncates to 2.
// Position 100 gives 3229 Hz, 1614 and 30. Over the fader's range of 0 to 200 the level takes just
// the values 20, 30 and 40.
FilterValues FilterValuesOfFader(int32_t position) {
    const int32_t centre = int32_t(std::pow(10.0, position / 110.0 + 2.6));
    return {centre, centre / 2, 10 * int32_t(std::log10(double(centre)))};
}

// A null pattern or a lane outside 0 to 15 is ignored, while a position out of range is pulled to
// the nearest end. The mode in force decides which derived values follow.
void SetGaterFader(GaterPattern* p, int32_t lane, int32_t position) {
    if (!p || lane < 0 || lane >= kLanes)
        return;
    p->fader[lane] = int16_t(std::clamp(position, 0, 200));
    SetLaneFromFader(p, lane);
}

// The flags are set before the loop because SetLaneFromFader chooses by filterMode. Levels become
// the fader positions again, replacing those of the filter mode.
void SetGaterVolumeMode(GaterPattern* p) {
    p->volumeMode = 1;
    p->filterMode = 0;
    for (int32_t i = 0; i < kLanes; ++i)
        SetLaneFromFader(p, i);
}

// Overwrites the levels as well: a fader at 100 had level 100 in volume mode and gets 30 here. The
// fader itself is untouched, so switching back restores the volume.
void SetGaterFilterMode(GaterPattern* p) {
    p->volumeMode = 0;
    p->filterMode = 1;
    for (int32_t i = 0; i < kLanes; ++i)
        SetLaneFromFader(p, i);
}

// A count that is not in the table is treated as 16. Going down adds 3 modulo 4, which equals one
// step back without a negative index: from 16, (0 + 3) % 4 selects 128.
int16_t NextStepCount(int16_t count, bool up) {
    static const int16_t kCounts[] = {16, 32, 64, 128};
    int32_t at = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (kCounts[i] == count)
            at = i;
    return kCounts[(at + (up ? 1 : 3)) % 4];
}

// The result is used both as a divisor and as a bound for the step table, hence the limits at both
// ends.
int32_t UsableStepCount(const GaterPattern& p) {
    return std::clamp<int32_t>(p.stepCount, 1, kMaxSteps);
}

// At 44100 Hz the limit is 19845, so the top of the fader, above 26000 Hz, is lowered to that.
double ResonatorCentre(int32_t centre, int32_t sampleRate) {
    return std::min(double(centre), 0.45 * sampleRate);
}

// Each boundary is rounded from i * stepLength instead of being summed up, so rounding errors do
// not accumulate. With origin 0, length 25 and even parity, step 0 covers 0 to 22 and step 1
// starts at 24; without parity they are 0 to 24 and 25.
void BuildGaterStepTable(StepTable* t, int32_t count, double stepLength, int32_t origin, bool even,
                         bool parity) {
    // Entries from count on stay zero, so users of the table must keep to count.
    std::memset(t, 0, sizeof *t);
    count = std::clamp(count, 1, kMaxSteps);
    auto place = [&](int32_t i) {
        // Adding a half before truncating rounds to the nearest unit for the non-negative offsets
        // here.
        const int32_t u = origin + int32_t(std::trunc(i * stepLength + 0.5));
        return !parity ? u : even ? (u & ~1) : (u | 1);
    };
    // A step ends on its channel's unit before the next step's start, so that no unit belongs
    // to two steps.
    for (int32_t i = 0; i < count; ++i) {
        t->start[i] = place(i);
        t->end[i] = place(i + 1) - (parity ? 2 : 1);
    }
}

// Ends are inclusive. The fallback to current lets the preview keep its step when a position lies
// outside the table.
int32_t FindGaterStep(const StepTable& t, int32_t count, int32_t position, int32_t current) {
    for (int32_t i = 0; i < std::min(count, kMaxSteps); ++i)
        if (t.start[i] <= position && position <= t.end[i])
            return i;
    return current;
}

// A slice number picks a place within the step's own block of 16: with slice[2] = 5, step 18 plays
// 5 + 16 = 21. The neighbours are resolved in their own blocks, so step 16 follows a slice of the
// first block. The renderers compare f and h with e to see whether the source audio runs on across
// a step boundary.
StepSlices SlicesOfStep(const GaterPattern& p, int32_t s, int32_t count, bool preview) {
    StepSlices r{};
    const int32_t i = Mod16(s);
    r.e = Mod16(p.slice[i]) + kLanes * (s / kLanes);
    r.hasF = s >= (preview ? 2 : 1);
    if (r.hasF)
        r.f = Mod16(p.slice[Mod16(i - 1)]) + kLanes * ((((s - 1) % count) + count) % count / kLanes);
    r.hasH = s < count - 1;
    if (r.hasH)
        r.h = Mod16(p.slice[Mod16(i + 1)]) + kLanes * (((s + 1) % count) / kLanes);
    // A slice beyond the steps there are (fewer than 16) plays the last one.
    r.e = std::min(r.e, count - 1);
    return r;
}

// The write position w runs straight through the range while the read position x jumps to each
// step's slice. For that reason dst must be a separate buffer: a later step may read a slice whose
// place has already been written.
void GaterRenderChannel16(const GaterPattern& p, int16_t* dst, const int16_t* src, int64_t units,
                          int32_t start, int32_t lengthFrames, int32_t sampleRate, int32_t channels,
                          bool even) {
    if (!dst || !src || units <= 0 || lengthFrames <= 0 || start < 0)
        return;
    const int32_t count = UsableStepCount(p);
    const int32_t ch = std::max(channels, 1);
    StepTable t;
    // Length is passed in interleaved units. Parity is needed just for stereo, to keep each
    // boundary on this channel's values.
    BuildGaterStepTable(&t, count, double(lengthFrames) * ch / count, start, even, ch == 2);
    ResonatorState r{};
    // Writes go on from the range's first unit and never beyond its last.
    const int64_t writeEnd = std::min<int64_t>(units, int64_t(start) + int64_t(lengthFrames) * ch);
    int64_t w = start;
    // The position advances even when nothing is written, so the outer loop still ends once the
    // range is full.
    auto put = [&](int32_t v) {
        if (w < writeEnd)
            dst[w] = int16_t(v);
        w += ch;
    };
    // Reads outside the source give silence, which covers slices that extend past the sample's
    // end.
    auto read = [&](int64_t at) -> int32_t { return at >= 0 && at < units ? src[at] : 0; };
    for (int32_t s = 0; s < count && w < writeEnd; ++s) {
        const int32_t i = s % kLanes;
        const StepSlices n = SlicesOfStep(p, s, count, false);
        const int32_t from = t.start[n.e];
        // The end is inclusive, hence the + 1: a stereo slice from 24 to 48 has 24 / 2 + 1 = 13
        // frames.
        const int32_t frames = std::max(0, (t.end[n.e] - from) / ch + 1);
        int64_t x = from;
        if (p.filterMode) {
            DesignLane(&r, p, i, sampleRate);
            for (int32_t k = 0; k < frames; ++k, x += ch) {
                const double y = ResonatorStep(&r, read(x));
                put(ClampFloat16(y * p.level[i] * 0.01));
            }
            continue;
        }
        // A step shorter than the tail ends as a full tail would: the last frames of it.
        const int32_t tail = std::min(kTail, frames);
        const int32_t body = frames - tail;
        // No fade-in when the previous step played the slice directly before this one, because the
        // source is then continuous at the join.
        const bool fadeIn = !(n.hasF && n.f == n.e - 1);
        for (int32_t k = 0; k < body; ++k, x += ch) {
            int32_t v = read(x) * p.level[i] / 100;
            // The ramp is counted in interleaved units from the slice's start.
            if (fadeIn && x < from + kTail)
                v = int32_t(std::trunc(double(x - from) * v * 0.01));
            put(Clamp16(v));
        }
        const int32_t next = p.level[(s + 1) % kLanes];
        const bool flows = n.hasH && n.h == n.e + 1;
        for (int32_t j = 0; j < tail; ++j, x += ch) {
            // Shifts a short tail so that it still ends at k = 99: with 60 frames, k runs from 40
            // to 99.
            const int32_t k = j + kTail - tail;
            // The last 20 frames glide towards the next step's level. From 100 to 50, k = 90 gives
            // 100 - 50 * 10 / 20 = 75.
            const int32_t h =
                k < kTail - kGlide ? p.level[i] : p.level[i] + (next - p.level[i]) * (k - 80) / kGlide;
            int32_t v = read(x) * h / 100;
            // Fades out when the next step does not continue this slice, and on the last step,
            // which has no successor. At k = 99 one percent is left.
            if (!flows)
                v = int32_t(std::trunc(double(v) * (100 - k) * 0.01));
            put(Clamp16(v));
        }
    }
}

// The step length is a whole number of values, so a remainder at the end of the range stays as it
// was: 1000 values in 16 steps give 62 each, and the last 8 are not touched.
void GaterRender8(const GaterPattern& p, SampleInfo* sample, int32_t start, int32_t lengthUnits,
                  int32_t sampleRate) {
    if (!sample || sample->si_Size <= 0 || lengthUnits <= 0 || start < 0)
        return;
    const int32_t count = UsableStepCount(p);
    const int32_t l = lengthUnits / count;
    const int64_t end = std::min<int64_t>(sample->si_Size, int64_t(start) + lengthUnits);
    ResetOfflineResonator();
    if (p.filterMode) {
        for (int32_t s = 0; s < count; ++s) {
            const int32_t i = s % kLanes;
            const int64_t a = int64_t(start) + int64_t(s) * l;
            const int64_t b = std::min<int64_t>(a + l, end);
            if (a >= b)
                continue;
            // The pass takes no centre or bandwidth argument; they travel through the shared
            // SaveSampleBase fields, so they must be set before each call.
            SaveSampleBase.ssb_ResonatorFrequency = int32_t(ResonatorCentre(p.centre[i], sampleRate));
            SaveSampleBase.ssb_ResonatorBandwidth = p.bandwidth[i];
            OfflineResonatorPass8(sample, a, b, 0, 0, sampleRate, p.level[i] * 0.01);
        }
        return;
    }
    VPointer* v = CreateBytePointer(sample, start, VP_READ | VP_WRITE, __FILE__, __LINE__);
    if (!v)
        return;
    int64_t u = start;
    for (int32_t s = 0; s < count && u < end && v->vp_Current; ++s) {
        const int32_t i = s % kLanes;
        const int32_t next = p.level[(s + 1) % kLanes];
        // A step shorter than the glide ends as a full glide would.
        const int32_t glide = std::min(kGlide, l);
        for (int32_t k = 0; k < l && u < end && v->vp_Current; ++k, ++u) {
            // For a step shorter than the glide this starts part way in: with l = 12, g runs from
            // 8 to 19.
            const int32_t g = k - (l - glide) + (kGlide - glide);
            const int32_t h = k < l - glide ? p.level[i] : p.level[i] + (next - p.level[i]) * g / kGlide;
            const int32_t x = int8_t(*v->vp_Current);
            *v->vp_Current = uint8_t(int8_t(std::clamp(x * h / 100, -128, 127)));
            // Steps only when another value follows, so the pointer is not moved beyond the range.
            if (u + 1 < end)
                StepVPointer(v);
        }
    }
    FreeVPointer(v, __FILE__, __LINE__);
}

// ---- the published pattern ----

void PublishedPattern::Publish(const GaterPattern& p) {
    int32_t w[kWords];
    w[0] = p.volumeMode;
    w[1] = p.filterMode;
    w[2] = p.stepCount;
    for (int32_t i = 0; i < kLanes; ++i) {
        w[3 + i] = p.fader[i];
        w[3 + kLanes + i] = p.slice[i];
        w[3 + 2 * kLanes + i] = p.level[i];
        w[3 + 3 * kLanes + i] = p.centre[i];
        w[3 + 4 * kLanes + i] = p.bandwidth[i];
    }
    // A relaxed load is enough because one thread alone writes the counter.
    const uint32_t s = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(s + 1, std::memory_order_relaxed);
    // Keeps the odd count ahead of the words: a reader that picks up a new word also finds the
    // counter changed and tries again.
    std::atomic_thread_fence(std::memory_order_release);
    for (int32_t i = 0; i < kWords; ++i)
        m_words[i].store(w[i], std::memory_order_relaxed);
    m_sequence.store(s + 2, std::memory_order_release);
}

// Copies into a local array first, so out changes only after a consistent read. The number of
// tries is bounded so that the feeder never waits; on false Render goes on with the pattern it
// already has.
bool PublishedPattern::Read(GaterPattern* out) const {
    for (int32_t attempt = 0; attempt < 8; ++attempt) {
        const uint32_t before = m_sequence.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        int32_t w[kWords];
        for (int32_t i = 0; i < kWords; ++i)
            w[i] = m_words[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // An unchanged counter proves that the words all come from one publication.
        if (m_sequence.load(std::memory_order_relaxed) != before)
            continue;
        if (before == 0)
            return false; // nothing published yet
        out->volumeMode = int16_t(w[0]);
        out->filterMode = int16_t(w[1]);
        out->stepCount = int16_t(w[2]);
        for (int32_t i = 0; i < kLanes; ++i) {
            out->fader[i] = int16_t(w[3 + i]);
            out->slice[i] = w[3 + kLanes + i];
            out->level[i] = int16_t(w[3 + 2 * kLanes + i]);
            out->centre[i] = int16_t(w[3 + 3 * kLanes + i]);
            out->bandwidth[i] = int16_t(w[3 + 4 * kLanes + i]);
        }
        return true;
    }
    return false;
}

// ---- the preview ----

void GaterPreview::Prepare(GaterPreviewSource source) {
    m_source = std::move(source);
    m_source.channels = std::clamp(m_source.channels, 1, 2);
    m_source.sampleRate = std::max(m_source.sampleRate, 1);
    m_step = 0;
    m_lane = 0;
    m_count = 16;
    for (ResonatorState& r : m_resonators)
        r = ResonatorState{};
    InitGaterPattern(&m_pattern);
    m_published.Read(&m_pattern);
    m_position.store(m_source.origin, std::memory_order_release);
}

// Uses m_lane, which must already be that of the new step.
void GaterPreview::StartStep(const GaterPattern& p, int32_t count) {
    for (int32_t c = 0; c < m_source.channels; ++c)
        DesignLane(&m_resonators[c], p, m_lane, m_source.sampleRate);
    (void)count;
}

// Below the limit it fills the whole block, with silence after the last source frame, and returns
// frames; the next call then returns 0. Positions are kept in frames, but the step table, o and x
// count interleaved units.
int32_t GaterPreview::Render(int16_t* out, int32_t frames) {
    const int32_t ch = m_source.channels;
    const int64_t units = int64_t(m_source.values.size());
    const int32_t position = m_position.load(std::memory_order_relaxed);
    if (!out || frames <= 0 || units == 0)
        return 0;
    const int32_t limit = m_source.origin + std::max(0, std::min(m_source.limitFrames, m_source.rangeFrames));
    if (position >= limit)
        return 0;
    // The pattern as last published; the step table follows it.
    const bool changed = m_published.Read(&m_pattern);
    (void)changed;
    const GaterPattern& p = m_pattern;
    const int32_t count = UsableStepCount(p);
    if (count != m_count) {
        m_count = count;
        m_step = 0;
    }
    // The even table serves both channels: x addresses the left value and x + c the other one.
    BuildGaterStepTable(&m_table, count, double(ch) * m_source.rangeFrames / count, m_source.origin * ch,
                        true, ch == 2);
    const int32_t blockPosition = position * ch;
    const int32_t found = FindGaterStep(m_table, count, blockPosition, m_step);
    // The second condition starts the first step, whose number already equals m_step. Within a
    // running step the filters are not redesigned, so a moved fader changes the level at the next
    // block but the filter's tuning at the next step.
    if (found != m_step || blockPosition == m_source.origin * ch) {
        m_step = found;
        m_lane = found % kLanes;
        StartStep(p, count);
    }
    auto read = [&](int64_t at) -> int32_t {
        return at >= 0 && at < units ? m_source.values[size_t(at)] : 0;
    };
    const double shiftFactor = m_source.shiftBits <= 0   ? 1.0
                               : m_source.shiftBits == 1 ? 0.5
                               : m_source.shiftBits == 2 ? 0.25
                                                         : 0.125;
    const int64_t stop = int64_t(limit) * ch;
    StepSlices n = SlicesOfStep(p, m_step, count, true);
    // Carries the offset within the step over to the slice: 300 units into step 2, with a slice
    // starting at 5000, reading resumes at 5300.
    int64_t x = m_table.start[n.e] + (blockPosition - m_table.start[m_step]);
    int32_t written = 0;
    for (int64_t o = blockPosition; written < frames; o += ch, ++written) {
        int16_t* frame = out + int64_t(written) * ch;
        if (o >= stop) {
            for (int32_t c = 0; c < ch; ++c)
                frame[c] = 0;
            continue;
        }
        // Both counters wrap, so the pattern would start again after its last step. The source
        // position jumps to the new slice.
        if (o > m_table.end[m_step]) {
            m_lane = (m_lane + 1) % kLanes;
            m_step = (m_step + 1) % count;
            StartStep(p, count);
            n = SlicesOfStep(p, m_step, count, true);
            x = m_table.start[n.e];
        }
        const int32_t lane = m_lane;
        const int32_t startStep = m_table.start[m_step];
        const int32_t endStep = m_table.end[m_step];
        if (p.filterMode) {
            for (int32_t c = 0; c < ch; ++c) {
                const double y =
                    ResonatorStep(&m_resonators[c], read(x + c)) * p.level[lane] * 0.01 * shiftFactor;
                frame[c] = ClampFloat16(y);
            }
            x += ch;
            continue;
        }
        int32_t h = p.level[lane];
        // The body of a step without a fade: one run of plain scaling up to its transition zone.
        const bool fadeInHere =
            o < startStep + kTail &&
            (!n.hasF || n.f != n.e - 1 || (n.hasF && p.level[Mod16(n.e)] != p.level[Mod16(n.f)]));
        if (o <= endStep - kTail && !fadeInHere) {
            // The run ends at the transition zone, the silence limit or the end of the source,
            // whichever comes first. With endStep 998, o 400 and two channels, the first bound is
            // (998 - 100 - 400) / 2 + 1 = 250 frames.
            int64_t run = std::min<int64_t>(frames - written, (endStep - kTail - o) / ch + 1);
            run = std::min<int64_t>(run, (stop - o + ch - 1) / ch);
            run = std::min<int64_t>(run, (units - x) / ch);
            if (run > 1) {
                const int64_t count = run * ch;
                ScaleValues16(frame, m_source.values.data() + x, count, h, m_source.shiftBits);
                x += count;
                // One frame less than the run, because the loop header adds the last one; x has no
                // such step and moves by the whole run.
                o += (run - 1) * ch;
                written += int32_t(run - 1);
                continue;
            }
        }
        double fade = 1.0;
        bool fading = false;
        if (o <= endStep - kTail) {
            const bool levelsDiffer = n.hasF && p.level[Mod16(n.e)] != p.level[Mod16(n.f)];
            if (o < startStep + kTail && (!n.hasF || n.f != n.e - 1 || levelsDiffer)) {
                fade = (o - startStep) * 0.01;
                fading = true;
            }
        } else {
            // Runs from 1 or 2 up to 100 at the step's last unit, where the level has reached the
            // next lane's and a fade is down to 0.
            const int32_t g = int32_t(kTail - (endStep - o));
            if (g >= kTail - kGlide)
                h = p.level[lane] + (p.level[(lane + 1) % kLanes] - p.level[lane]) * (g - 80) / kGlide;
            const bool levelsDiffer = n.hasH && p.level[Mod16(n.e)] != p.level[Mod16(n.h)];
            if (!n.hasH || n.h != n.e + 1 || levelsDiffer) {
                fade = (kTail - g) * 0.01;
                fading = true;
            }
        }
        for (int32_t c = 0; c < ch; ++c) {
            int32_t v = read(x + c) * h / 100;
            if (fading)
                v = int32_t(std::trunc(fade * v));
            // Scales first and shifts afterwards, as ScaleValues16 does, so a passage sounds the
            // same whichever path renders it.
            frame[c] = int16_t(Clamp16(v >> std::max(0, m_source.shiftBits)));
        }
        x += ch;
    }
    // The release store pairs with the acquire load in Position, which another thread may call.
    m_position.store(position + frames, std::memory_order_release);
    return frames;
}

namespace {

GaterPattern g_pattern; // GUI thread only
// Prepared by the GUI thread while no preview plays, then rendered by the feeder.
GaterPreview g_preview; // ordered by m_position

} // namespace

// Edits made through this reference reach the preview only when the pattern is passed to Publish.
GaterPattern& EditedGaterPattern() {
    return g_pattern;
}

GaterPreview& TheGaterPreview() {
    return g_preview;
}

// Converts between bytes and frames of 16-bit values: 4096 bytes in stereo are 1024 frames. A
// return of 0 means that the preview has ended.
int32_t FillGaterPreview(PlayUnit*, char* buffer, int32_t bytes) {
    win32::RealTimeSection rt("gater preview fill");
    const int32_t ch = g_preview.Source().channels;
    const int32_t frames = bytes / (2 * ch);
    const int32_t n = g_preview.Render(reinterpret_cast<int16_t*>(buffer), frames);
    return n * 2 * ch;
}

// ---- applying to a project ----

namespace {

bool ReadValues16(SampleInfo* s, int64_t units, std::vector<int16_t>* out) {
    out->assign(size_t(units), 0);
    VPointer* v = units > 0 ? CreateShortPointer(s, 0, VP_READ, __FILE__, __LINE__) : nullptr;
    if (!v)
        return false;
    for (int64_t i = 0; i < units; ++i)
        (*out)[size_t(i)] = int16_t(ReadSampleAs16(v));
    FreeVPointer(v, __FILE__, __LINE__);
    return true;
}

bool WriteValues16(SampleInfo* s, int64_t from, const int16_t* values, int64_t count) {
    VPointer* v = count > 0 ? CreateShortPointer(s, from, VP_READ | VP_WRITE, __FILE__, __LINE__) : nullptr;
    if (!v)
        return false;
    for (int64_t i = 0; i < count && v->vp_Current; ++i) {
        std::memcpy(v->vp_Current, &values[i], 2);
        if (i + 1 < count)
            StepVPointer(v);
    }
    FreeVPointer(v, __FILE__, __LINE__);
    return true;
}

} // namespace

// pi_Size counts frames and si_Size single values, so the former is multiplied by the channels
// before the smaller one is taken.
bool ReadProjectValues16(ProjektInfo* project, std::vector<int16_t>* out, int32_t* channels) {
    SampleInfo* s = project ? modelwalk::FirstTrack(project) : nullptr;
    if (!s || s->si_Bits != 16 || project->pi_Size <= 0)
        return false;
    const int32_t ch = std::clamp(s->si_Channels, 1, 2);
    if (channels)
        *channels = ch;
    return ReadValues16(s, std::min<int64_t>(s->si_Size, int64_t(project->pi_Size) * ch), out);
}

// A range that does not fit in the sample is refused as a whole instead of being shortened.
bool WriteProjectValues16(ProjektInfo* project, int64_t from, const int16_t* values, int64_t count) {
    SampleInfo* s = project ? modelwalk::FirstTrack(project) : nullptr;
    if (!s || s->si_Bits != 16 || from < 0 || from + count > s->si_Size)
        return false;
    return WriteValues16(s, from, values, count);
}

// Walks the two track lists in step, so the copy must have its tracks in the source's order.
// Frames outside the range keep the copy's content. The result is true once the range is valid,
// even if single tracks were skipped.
bool ApplyGaterToProject(ProjektInfo* copy, ProjektInfo* source, int32_t start, int32_t end,
                         const GaterPattern& pattern) {
    if (!copy || !source || copy->pi_Size <= 0 || source->pi_Size <= 0)
        return false;
    start = std::max(start, 0);
    end = std::min({end, copy->pi_Size, source->pi_Size});
    if (end <= start)
        return false;
    const int32_t length = end - start;
    const int32_t rate = copy->pi_Periods > 0 ? copy->pi_Periods : 44100;
    SampleInfo* to = modelwalk::FirstTrack(copy);
    for (SampleInfo* from = modelwalk::FirstTrack(source); from && to;
         from = modelwalk::NextTrack(from), to = modelwalk::NextTrack(to)) {
        const int32_t ch = std::clamp(from->si_Channels, 1, 2);
        const int64_t units = std::min<int64_t>(from->si_Size, int64_t(source->pi_Size) * ch);
        if (units <= 0)
            continue; // an empty sample is skipped
        if (from->si_Bits == 8) {
            // In place on the copy, which holds the source's values.
            GaterRender8(pattern, to, start * ch, length * ch, rate);
            continue;
        }
        std::vector<int16_t> src;
        if (!ReadValues16(from, units, &src))
            continue;
        // Starting from a copy keeps each value that a pass does not write, above all the other
        // channel's, as the two stereo passes write alternate values.
        std::vector<int16_t> dst = src;
        GaterRenderChannel16(pattern, dst.data(), src.data(), units, start * ch, length, rate, ch, true);
        if (ch == 2)
            GaterRenderChannel16(pattern, dst.data(), src.data(), units, start * ch + 1, length, rate, ch,
                                 false);
        WriteValues16(to, int64_t(start) * ch, dst.data() + int64_t(start) * ch, int64_t(length) * ch);
    }
    return true;
}

} // namespace gater
