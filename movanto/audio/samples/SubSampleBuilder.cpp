// The waveform overview builders: the page builder that runs while a pointer writes, and the
// range builders over whole samples and projects.
#include "audio/samples/SubSampleBuilder.h"

#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/VPointer.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <atomic>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>

namespace {

// Reduces sample data to overviews in which one value holds the largest magnitude of
// SUBSAMPLE_STEP samples, per channel for stereo. The page builder works directly on the memory of
// the block a writing pointer holds, and can keep its overview pointer open in vp_SubPointer
// between calls. The range builder reads and writes through virtual pointers and serves the
// project and chain functions. An overview is itself a sample that can have an overview, so levels
// must be built from the finest to the coarsest, each from the finished one below.
const char kUnit[] = "SubSamples";
constexpr UINT IDS_BUILDING_OVERVIEW = 1551;
constexpr float kNoLimit = std::numeric_limits<float>::max();

std::atomic<bool> g_enabled{true}; // switched by the settings, read by every builder

// Both extremes start at 0, so silence or an empty count gives 0. Only the negative side is
// limited: for 100 and -128 with limit 127 the result is 127, which still fits an 8-bit value.
// count is the number of values looked at and step their distance, so one channel of stereo data
// is read with step 2. A float NaN fails both comparisons and is ignored.
template <typename T> float Peak(const T* d, int32_t count, int32_t step, float limit) {
    float largest = 0.0f;
    float smallest = 0.0f;
    for (int32_t i = 0; i < count * step; i += step) {
        const float v = static_cast<float>(d[i]);
        if (v > largest)
            largest = v;
        if (v < smallest)
            smallest = v;
    }
    float negative = -smallest;
    if (negative > limit)
        negative = limit;
    return largest > negative ? largest : negative;
}

// The integer kernels keep to the value type in fixed lanes so that the compiler can vectorise
// them: the page builder runs for every page written with the build bit. Even lanes hold the left
// values of stereo data, odd lanes the right ones.
constexpr int32_t kLanes = 16;

// Lane k collects the values whose index modulo 16 is k. The lanes start at 0, so hi is never
// negative and lo never positive.
template <typename T> inline void LaneMinMax(const T* d, int32_t count, T hi[kLanes], T lo[kLanes]) {
    for (int32_t k = 0; k < kLanes; ++k)
        hi[k] = lo[k] = 0;
    // The index is shared by all the loops, each going on where the one before stopped. With 40
    // values, two whole groups of 16 are taken and the last 8 go to lanes 0 to 7.
    int32_t i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 2) {
        // SSE2 is part of every x86-64: two registers of eight 16-bit lanes each.
        __m128i h0 = _mm_setzero_si128(), h1 = h0, l0 = h0, l1 = h0;
        for (; i + kLanes <= count; i += kLanes) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 8));
            h0 = _mm_max_epi16(h0, a);
            l0 = _mm_min_epi16(l0, a);
            h1 = _mm_max_epi16(h1, b);
            l1 = _mm_min_epi16(l1, b);
        }
        // These stores replace the zeros set above, so the loops below continue from the vector
        // results.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), h0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + 8), h1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), l0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + 8), l1);
    }
#endif
    // Takes the whole groups of other value types, and of 16-bit data in a build without SSE2;
    // after the vector loop fewer than 16 values are left and it does not run.
    for (; i + kLanes <= count; i += kLanes)
        for (int32_t k = 0; k < kLanes; ++k) {
            const T v = d[i + k];
            hi[k] = v > hi[k] ? v : hi[k];
            lo[k] = v < lo[k] ? v : lo[k];
        }
    // The tail begins at a multiple of 16, so k keeps the parity of the index and left and right
    // values stay in their lanes.
    for (int32_t k = 0; i < count; ++i, ++k) {
        hi[k] = d[i] > hi[k] ? d[i] : hi[k];
        lo[k] = d[i] < lo[k] ? d[i] : lo[k];
    }
}

// The extremes arrive as 32-bit integers because -32768 negated is 32768, which a 16-bit value
// cannot hold; the limit then brings it down to 32767.
inline float Magnitude(int32_t largest, int32_t smallest, float limit) {
    return std::max(static_cast<float>(largest), std::min(static_cast<float>(-smallest), limit));
}

// Gives the same result as Peak with step 1, since the order in which the lanes are folded
// together does not matter.
template <typename T> inline float PeakInt(const T* d, int32_t count, float limit) {
    T hi[kLanes], lo[kLanes];
    LaneMinMax(d, count, hi, lo);
    int32_t largest = 0, smallest = 0;
    for (int32_t k = 0; k < kLanes; ++k) {
        largest = std::max<int32_t>(largest, hi[k]);
        smallest = std::min<int32_t>(smallest, lo[k]);
    }
    return Magnitude(largest, smallest, limit);
}

// count is in frames here, so twice as many values are scanned. Folding even and odd lanes
// separately yields both channels from a single pass over the data.
template <typename T>
inline void PeakIntStereo(const T* d, int32_t frames, float limit, float* left, float* right) {
    T hi[kLanes], lo[kLanes];
    LaneMinMax(d, 2 * frames, hi, lo);
    int32_t lh = 0, ll = 0, rh = 0, rl = 0;
    for (int32_t k = 0; k < kLanes; k += 2) {
        lh = std::max<int32_t>(lh, hi[k]);
        ll = std::min<int32_t>(ll, lo[k]);
        rh = std::max<int32_t>(rh, hi[k + 1]);
        rl = std::min<int32_t>(rl, lo[k + 1]);
    }
    *left = Magnitude(lh, ll, limit);
    *right = Magnitude(rh, rl, limit);
}

template <typename T> void Store(VPointer* w, float v) {
    if (!w->vp_Current)
        return; // its block could not be loaded
    // The conversion cuts off the fraction for integer types, and it relies on the limit having
    // kept the magnitude inside the range of T. Storing also steps the pointer, so consecutive
    // calls fill consecutive overview values.
    const T value = static_cast<T>(v);
    std::memcpy(w->vp_Current, &value, sizeof value);
    StepVPointer(w);
}

// The limit of -S: mono integer samples to their positive range, stereo samples to the sample's
// largest value, mono float samples not at all.
template <typename T> float LimitOf(const SampleInfo* s, bool stereo) {
    if (stereo)
        return static_cast<float>(s->si_MaxValue);
    // The limit is the largest positive value of the type, because the magnitude of the most
    // negative one, 128 here, does not fit back into it.
    if (sizeof(T) == 1)
        return 127.0f;
    if (sizeof(T) == 2)
        return 32767.0f;
    return kNoLimit;
}

// The stride is the value size in bytes; anything other than 1 or 2 opens a float pointer. Callers
// must be ready for a null result.
VPointer* OpenTyped(SampleInfo* s, int64_t position, uint32_t mode, int32_t stride) {
    switch (stride) {
    case 1:
        return CreateBytePointer(s, position, mode, kUnit, __LINE__);
    case 2:
        return CreateShortPointer(s, position, mode, kUnit, __LINE__);
    default:
        return CreateFloatPointer(s, position, mode, kUnit, __LINE__);
    }
}

// Writes the overview values for one block already in memory. subIndex is the overview position of
// the block's first group, and count is in single values, so a stereo frame counts as two. keep
// leaves the overview pointer open in p for the next block.
template <typename T>
void BuildPage(VPointer* p, const uint8_t* memory, int64_t subIndex, int64_t count, int keep) {
    SampleInfo* s = p->vp_Sample;
    SampleInfo* sub = s->si_SubSample;
    if (!sub || sub->si_Size == 0 || subIndex >= sub->si_Size)
        return;
    VPointer* w = p->vp_SubPointer;
    // A pointer kept from an earlier block is moved instead of opened anew. If it cannot be moved
    // it is freed and p's link cleared before the new one is opened, so a failed open leaves no
    // stale link behind.
    if (!w || !MovePointer(w, subIndex)) {
        if (w)
            FreeVPointer(w, kUnit, __LINE__);
        p->vp_SubPointer = nullptr;
        w = OpenTyped(sub, subIndex, VP_WRITE, static_cast<int32_t>(sizeof(T)));
        if (!w)
            return;
        if (keep)
            p->vp_SubPointer = w;
    }
    const bool stereo = sub->si_Channels == 2;
    const float limit = LimitOf<T>(s, stereo);
    const T* d = reinterpret_cast<const T*>(memory);
    // Values past the overview's end have no place in it: writing them would overwrite its last.
    int64_t room = sub->si_Size - subIndex;
    int64_t remaining = count;
    // One- and two-byte values use the lane kernels, floats the simple loop. The tests on this
    // constant are ordinary conditions, so both branches must compile for every T, float included.
    constexpr bool integer = sizeof(T) < 4;
    if (!stereo) {
        while (remaining > 0 && room > 0) {
            // The last group may be short: SUBSAMPLE_STEP + 10 samples give two overview values,
            // the second covering only 10.
            const int32_t n = static_cast<int32_t>(remaining < SUBSAMPLE_STEP ? remaining : SUBSAMPLE_STEP);
            Store<T>(w, integer ? PeakInt(d, n, limit) : Peak(d, n, 1, limit));
            d += n;
            remaining -= n;
            --room;
        }
    } else {
        // Two values form a frame and two overview values its result, so a single leftover value
        // or a single free place ends the loop.
        while (remaining >= 2 && room >= 2) {
            const int32_t n =
                static_cast<int32_t>(remaining / 2 < SUBSAMPLE_STEP ? remaining / 2 : SUBSAMPLE_STEP);
            float left, right;
            if (integer) {
                PeakIntStereo(d, n, limit, &left, &right);
            } else {
                left = Peak(d, n, 2, limit);
                right = Peak(d + 1, n, 2, limit);
            }
            Store<T>(w, left);
            Store<T>(w, right);
            d += 2 * n;
            remaining -= 2 * n;
            room -= 2;
        }
    }
    if (!keep) {
        // The link in p is cleared before the pointer is freed, so p never refers to a released
        // pointer.
        if (p->vp_SubPointer == w)
            p->vp_SubPointer = nullptr;
        FreeVPointer(w, kUnit, __LINE__);
    }
}

template <typename T> T ReadValue(VPointer* r) {
    // A block that could not be loaded reads as 0 and the pointer is not stepped, so the group is
    // still completed.
    if (!r->vp_Current)
        return 0;
    T v;
    std::memcpy(&v, r->vp_Current, sizeof v);
    StepVPointer(r);
    return v;
}

// Rebuilds the overview of a range by reading the sample through a virtual pointer. start and
// count are in single values, not frames. A missing or empty overview, a start outside the sample
// or a count of 0 or less leaves everything unchanged.
template <typename T> void BuildRange(SampleInfo* s, int64_t start, int64_t count, int progress) {
    SampleInfo* sub = s->si_SubSample;
    if (!sub || sub->si_Size == 0 || start < 0 || start >= s->si_Size || count <= 0)
        return;
    // A range past the end is shortened: for 1000 values, start 900 and count 300, 100 values
    // remain.
    if (start + count > s->si_Size)
        count = s->si_Size - start;
    const bool stereo = sub->si_Channels == 2;
    // A stereo range must begin on a left value. Start 101 with count 5 becomes start 100 with
    // count 6, so the end stays at 106.
    if (stereo) {
        count += start & 1;
        start &= ~static_cast<int64_t>(1);
    }
    int64_t subPosition = start / SUBSAMPLE_STEP;
    // Overview values of stereo data are also interleaved, so the position is rounded down to an
    // even index; otherwise left peaks would land in the right channel.
    if (stereo)
        subPosition &= ~static_cast<int64_t>(1);
    if (subPosition >= sub->si_Size)
        return;
    const int32_t stride = static_cast<int32_t>(sizeof(T));
    VPointer* r = OpenTyped(s, start, VP_READ, stride);
    if (!r)
        return;
    VPointer* w = OpenTyped(sub, subPosition, VP_WRITE, stride);
    // The read pointer is already open at this point and must be released before leaving.
    if (!w) {
        FreeVPointer(r, kUnit, __LINE__);
        return;
    }
    // The progress is tied to the read pointer, whose block changes move the bar. This function
    // starts the display but does not end it.
    if (progress)
        StartPointerProgressRes(r, static_cast<int32_t>(start), static_cast<int32_t>(start + count),
                                IDS_BUILDING_OVERVIEW, 0, 0, PROGRESS_MODE_PLAIN);
    const float limit = LimitOf<T>(s, stereo);
    // Changed values are counted for mono 16-bit data only, and the count serves nothing but the
    // trace line at the end.
    const bool countChanges = !stereo && sizeof(T) == 2;
    int32_t changes = 0;
    int64_t room = sub->si_Size - subPosition;
    int64_t remaining = count;
    // Sized for a full stereo group; a mono group fills at most half of it.
    T chunk[2 * SUBSAMPLE_STEP];
    auto write = [&](float v) {
        if (countChanges) {
            T old;
            std::memcpy(&old, w->vp_Current, sizeof old);
            // The new value is converted to T before the comparison, so a fraction lost in storing
            // does not count as a change. The old value has to be read before Store overwrites it
            // and steps on.
            if (static_cast<float>(old) != static_cast<float>(static_cast<T>(v)))
                ++changes;
        }
        Store<T>(w, v);
    };
    if (!stereo) {
        while (remaining > 0 && room > 0) {
            const int32_t n = static_cast<int32_t>(remaining < SUBSAMPLE_STEP ? remaining : SUBSAMPLE_STEP);
            // Values are fetched one at a time through the pointer, so a group may run across a
            // block border.
            for (int32_t i = 0; i < n; ++i)
                chunk[i] = ReadValue<T>(r);
            write(Peak(chunk, n, 1, limit));
            remaining -= n;
            --room;
        }
    } else {
        while (remaining >= 2 && room >= 2) {
            const int32_t n =
                static_cast<int32_t>(remaining / 2 < SUBSAMPLE_STEP ? remaining / 2 : SUBSAMPLE_STEP);
            for (int32_t i = 0; i < 2 * n; ++i)
                chunk[i] = ReadValue<T>(r);
            // The left peak is written before the right one, matching the interleaved order of the
            // overview; the second call starts one value later to read the right channel.
            write(Peak(chunk, n, 2, limit));
            write(Peak(chunk + 1, n, 2, limit));
            remaining -= 2 * n;
            room -= 2;
        }
    }
    if (changes > 0)
        TraceLog("%ld Unterschiede bei SubType %ld\n", changes, s->si_SubLevel);
    FreeVPointer(w, kUnit, __LINE__);
    FreeVPointer(r, kUnit, __LINE__);
}

} // namespace

float PeakMagnitude8(const int8_t* data, int32_t count, int32_t step, float limit) {
    return Peak(data, count, step, limit);
}

// For one channel of interleaved stereo data, pass the number of frames as count and 2 as step,
// with data moved on by one value for the right channel.
float PeakMagnitude16(const int16_t* data, int32_t count, int32_t step, float limit) {
    return Peak(data, count, step, limit);
}

float PeakMagnitudeFloat(const float* data, int32_t count, int32_t step, float limit) {
    return Peak(data, count, step, limit);
}

// Switching off stops later builds from writing; overview values already stored stay as they are.
void SetSubSamplesEnabled(bool enabled) {
    g_enabled = enabled;
}

bool AreSubSamplesEnabled() {
    return g_enabled;
}

// Returns 0 only for a null pointer or a misaligned block. A result of 1 does not prove that
// anything was written: it is also returned when the pointer lacks the build bit, no data is held
// or overviews are off.
int BuildSubSampleForPage(VPointer* p, int keep) {
    if (!p) {
        ShowInternalError("No BP in BuildSubSampleForPage", kUnit, __LINE__);
        return 0;
    }
    if (!(p->vp_Mode & VP_SUBSAMPLE) || !p->vp_Block)
        return 1;
    const BlockEntry* b = p->vp_Block;
    int64_t physStart;
    int64_t first;
    int64_t end;
    const uint8_t* memory;
    // A block kept in memory describes itself; otherwise the range and data come from the cache
    // page that holds it. Without a page there is nothing to read.
    if (b->be_Flags & BE_IN_MEMORY) {
        physStart = b->be_PhysStart;
        first = b->be_FirstSample;
        end = b->be_EndSample;
        memory = static_cast<const uint8_t*>(b->be_Memory);
    } else {
        const PageEntry* page = b->be_Page;
        if (!page)
            return 1;
        physStart = page->pe_PhysStart;
        first = page->pe_FirstSample;
        end = page->pe_EndSample;
        memory = static_cast<const uint8_t*>(page->pe_Memory);
    }
    // This test precedes the one for disabled overviews, so a misaligned block is reported even
    // when nothing would be built.
    if (physStart % SAMPLE_PAGE_SIZE != 0) {
        ShowInternalError("PE->pe_PhysStart not aligned in BuildSubSampleForPage", kUnit, __LINE__);
        return 0;
    }
    if (!memory || !g_enabled || (p->vp_Sample->si_StatusFlags & SI_STATUS_NO_SUBSAMPLE))
        return 1;
    // Grouping starts at the first value in memory, so this index is exact only when the block
    // begins on a group border.
    const int64_t subIndex = first / SUBSAMPLE_STEP;
    switch (p->vp_Sample->si_BytesPerSample) {
    case 1:
        BuildPage<int8_t>(p, memory, subIndex, end - first, keep);
        break;
    case 2:
        BuildPage<int16_t>(p, memory, subIndex, end - first, keep);
        break;
    case 4:
        BuildPage<float>(p, memory, subIndex, end - first, keep);
        break;
    default:
        break;
    }
    return 1;
}

// The result is 1 in every case, including a null sample, disabled overviews and an unsupported
// value size, so it says nothing about whether values were written.
int BuildSubSampleRange(SampleInfo* sample, int64_t start, int64_t count, int progress) {
    if (!sample || !g_enabled || (sample->si_StatusFlags & SI_STATUS_NO_SUBSAMPLE))
        return 1;
    switch (sample->si_BytesPerSample) {
    case 1:
        BuildRange<int8_t>(sample, start, count, progress);
        break;
    case 2:
        BuildRange<int16_t>(sample, start, count, progress);
        break;
    case 4:
        BuildRange<float>(sample, start, count, progress);
        break;
    default:
        break;
    }
    return 1;
}

int BuildSubSamplesForProjekt(ProjektInfo* project, int64_t start, int64_t count) {
    if (!project)
        return 0;
    SampleInfo* first = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    if (!first)
        return 1;
    // start and count arrive in frames and are doubled into single values for stereo. The first
    // sample's flag decides for the whole list, so the project's samples are expected to share one
    // channel layout.
    if (first->si_Flags & SI_STEREO) {
        start *= 2;
        count *= 2;
    }
    for (SampleInfo* s = first; s; s = CountedListNext(s)) {
        BuildSubSampleRange(s, start, count, 1);
        // The second level reads what the line above has just written, so the order of the two
        // calls matters. Its range is the same stretch measured in overview values.
        if (s->si_SubSample)
            BuildSubSampleRange(s->si_SubSample, start / SUBSAMPLE_STEP, count / SUBSAMPLE_STEP, 1);
    }
    return 1;
}

// Rebuilds the overview of the overview over its whole length. The first level is only read, so it
// must be up to date beforehand.
void BuildSecondLevelSubSample(SampleInfo* sample, int progress) {
    if (sample && sample->si_SubSample)
        BuildSubSampleRange(sample->si_SubSample, 0, sample->si_SubSample->si_Size, progress);
}

// Only the second level of each sample is rebuilt. The result counts the samples visited,
// including those without an overview.
int BuildAllSubSamples(ProjektInfo* project, int progress) {
    if (!project)
        return 0;
    int n = 0;
    for (auto* s = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); s; s = CountedListNext(s)) {
        BuildSecondLevelSubSample(s, progress);
        ++n;
    }
    return n;
}

// Walks down the levels, rebuilding each from start to its end before the next one reads it. A
// start of 3 * SUBSAMPLE_STEP in the sample becomes 3 in its overview and 0 in the one after. The
// walk stops at a level with no more than SUBSAMPLE_STEP values left after start, and a negative
// start does nothing.
void BuildSubSampleChain(SampleInfo* sample, int64_t start) {
    for (SampleInfo* s = sample; s && start >= 0 && s->si_Size - start > SUBSAMPLE_STEP;
         s = s->si_SubSample) {
        BuildSubSampleRange(s, start, s->si_Size - start, 0);
        start /= SUBSAMPLE_STEP;
    }
}
