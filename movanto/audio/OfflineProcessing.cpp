// Peak searches, normalise, reverse, surround and the stereo split of wave projects.
#include "audio/OfflineProcessing.h"

#include "audio/samples/PageMemory.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUnit[] = "Offline";
constexpr UINT IDS_PEAK_SEARCH = 1562;
constexpr UINT IDS_NORMALISING = 1563;
constexpr UINT IDS_REVERSING = 1566;
constexpr UINT IDS_CONVERTING = 1548;
constexpr UINT IDS_SAVE_LEFT_AS = 1944;
constexpr UINT IDS_SAVE_RIGHT_AS = 1945;
constexpr UINT IDS_FILTER_RAM = 1516;
constexpr UINT IDS_FILTER_WAVE = 1518;
constexpr int64_t kLongRangeFrames = 32000;
constexpr int32_t kFullScale16 = 32512; // 127 x 256: the normaliser's full scale
constexpr int64_t kReverseChunkFrames = 4096;

// Zero-initialised, so a service that was not installed is a null pointer. The code below tests a
// pointer before calling through it; a new service needs the same test.
TOfflineServices g_services{}; // set at start-up

// The gate in front of Load and StoreLimited, which do not check the width themselves: Load takes
// a width other than 1 or 2 for a float and would read four bytes. A null sample fails here too.
bool KnownType(const SampleInfo* s) {
    return s && (s->si_BytesPerSample == 1 || s->si_BytesPerSample == 2 || s->si_BytesPerSample == 4);
}

// At least 1, because the result is used as a divisor and as a factor in buffer sizes.
int32_t ChannelsOf(const SampleInfo* s) {
    return s->si_Channels > 0 ? s->si_Channels : 1;
}

// Returns the value in the sample's own scale, 8-bit data being signed. The copy through memcpy
// avoids a misaligned access, as p is a plain byte address.
double Load(const uint8_t* p, int32_t stride) {
    switch (stride) {
    case 1:
        return static_cast<int8_t>(*p);
    case 2: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

// Integer types are limited to the type's range; floats are stored as they are.
void StoreLimited(uint8_t* p, int32_t stride, double v, double lowest, double highest) {
    if (stride == 4) {
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, sizeof f);
        return;
    }
    // The limit has to come before the narrowing cast. Negating -32768 gives 32768, which does not
    // fit 16 bits; with a highest of 32767 it is stored as 32767. The cast then drops the fraction
    // towards zero.
    v = std::clamp(v, lowest, highest);
    if (stride == 1) {
        *p = static_cast<uint8_t>(static_cast<int8_t>(v));
    } else {
        const int16_t s = static_cast<int16_t>(v);
        std::memcpy(p, &s, sizeof s);
    }
}

// Moves n values between the sample and a buffer, without stepping past the last one.
bool Transfer(VPointer* p, int64_t position, uint8_t* buffer, int64_t n, bool write) {
    // Position and n count single values, not frames, so callers multiply by the channel count,
    // and the buffer must hold n times the stride in bytes. A false answer can come after part of
    // the values has already been moved.
    if (n <= 0)
        return true;
    if (!MovePointer(p, position) || !p->vp_Current)
        return false;
    const int32_t stride = p->vp_Stride;
    for (int64_t i = 0; i < n; ++i) {
        // Stepping before the value instead of after it keeps the pointer on the last value at the
        // end, so no block behind the range is asked for.
        if (i > 0)
            StepVPointer(p);
        if (!p->vp_Current)
            return false; // the next block could not be loaded
        if (write)
            std::memcpy(p->vp_Current, buffer + i * stride, static_cast<size_t>(stride));
        else
            std::memcpy(buffer + i * stride, p->vp_Current, static_cast<size_t>(stride));
    }
    return true;
}

// Largest magnitude per channel of values [from, to) (channel = position modulo channels).
// Stops early once a magnitude reaches stopAt (> 0).
void DirectPeak(SampleInfo* s, int64_t from, int64_t to, int32_t channels, uint32_t mask, double peaks[2],
                double stopAt, UINT progressText, int32_t n, int32_t m) {
    // The peaks are only ever raised, never reset, so the caller clears them once and may gather
    // several stretches into the same pair. An empty or negative range leaves them as they are.
    if (to > s->si_Size)
        to = s->si_Size;
    if (from < 0 || from >= to)
        return;
    VPointer* r = CreateVPointerOfSampleType(s, from, VP_READ, kUnit, __LINE__);
    if (!r) {
        if (s->si_BytesPerSample == 4)
            ShowInternalError("No Pointer in FindMax", kUnit, __LINE__);
        return;
    }
    const int64_t count = to - from;
    // Spaces out the progress updates by a power of ten: 44100 values have a floored logarithm of
    // 4, so the step is 10 to the power 2, an update at multiples of 100. Up to 100 values the
    // step stays 1.
    int64_t every = 1;
    if (count > 100)
        every = static_cast<int64_t>(
            std::llround(std::pow(10.0, std::floor(std::log10(static_cast<double>(count))) - 2)));
    if (progressText)
        StartStatusProgress(0, static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)), progressText, n, m,
                            PROGRESS_MODE_PLAIN);
    const int32_t stride = r->vp_Stride;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0)
            StepVPointer(r);
        if (!r->vp_Current)
            break;
        // The parity of the absolute position gives the channel, so even positions are the first
        // channel even when the range starts later in the sample. For a channel count other than 2
        // everything lands in peaks[0].
        const int32_t c = channels == 2 ? static_cast<int32_t>((from + i) & 1) : 0;
        // Skipping with continue is fine here because the pointer is stepped at the head of the
        // loop, not at its end.
        if (!(mask & (1u << c)))
            continue;
        // Taken as a double, the magnitude of -32768 is 32768, which a 16-bit value could not
        // hold.
        const double magnitude = std::fabs(Load(r->vp_Current, stride));
        if (magnitude > peaks[c])
            peaks[c] = magnitude;
        if (progressText && i % every == 0)
            UpdateStatusProgress(static_cast<int32_t>(std::min<int64_t>(i, INT32_MAX)), 0);
        if (stopAt > 0 && magnitude >= stopAt)
            break;
    }
    FreeVPointer(r, kUnit, __LINE__);
    // The returns further up all lie before the progress is started, so start and end stay paired.
    if (progressText)
        EndStatusProgress();
}

// The result is a bit set tested with 1 << channel. Bit 0 of select is looked at first and leaves
// the second channel in the search; bit 1 alone leaves the first. Mono samples, or a select
// without these bits, search everything.
uint32_t ChannelMask(const SampleInfo* s, uint32_t select) {
    if (ChannelsOf(s) == 2 && (select & 3u))
        return (select & 1u) ? 2u : 1u;
    return 3u;
}

// The per-channel peaks of the frame range, reading the overview for the middle of long ranges.
void RangePeaks(SampleInfo* s, int64_t a, int64_t b, uint32_t mask, double peaks[2]) {
    // Frames become value positions here, and the end is cut to the sample's size. An empty range
    // returns with the caller's peaks untouched.
    const int32_t ch = ChannelsOf(s);
    const int64_t va = a * ch;
    const int64_t vb = std::min<int64_t>(b * ch, s->si_Size);
    if (vb <= va || va < 0)
        return;
    SampleInfo* sub = s->si_SubSample;
    // One overview frame stands for SUBSAMPLE_STEP frames, thus for block values. Head is rounded
    // up and tail down to whole blocks: with a block of 256, the values 300 to 1000 give head 512
    // and tail 768. Since both are multiples of step times channels, dividing by the step keeps
    // the channel parity that DirectPeak relies on.
    const int64_t block = static_cast<int64_t>(SUBSAMPLE_STEP) * ch;
    const int64_t head = (va + block - 1) / block * block;
    const int64_t tail = vb / block * block;
    // The overview must reach as far as the tail, otherwise the samples are read directly. The
    // middle's peak is only as current as the overview, so edits have to keep that in step with
    // the samples.
    if (b - a > kLongRangeFrames && sub && sub->si_Size > 0 && head < tail &&
        tail / SUBSAMPLE_STEP <= sub->si_Size) {
        // The uneven edges come from the samples themselves. If the range starts on a block border
        // this first stretch is empty and DirectPeak returns at once.
        DirectPeak(s, va, head, ch, mask, peaks, 0, 0, 0, 0);
        DirectPeak(sub, head / SUBSAMPLE_STEP, tail / SUBSAMPLE_STEP, ch, mask, peaks, 0, 0, 0, 0);
        DirectPeak(s, tail, vb, ch, mask, peaks, 0, 0, 0, 0);
    } else {
        DirectPeak(s, va, vb, ch, mask, peaks, 0, IDS_PEAK_SEARCH, 0, 0);
    }
}

// Goes by si_Bits, not by the bytes in memory. Normalised, a 16-bit peak of 16384 becomes 0.5,
// while above 16 bits the float peak is already on that scale. Not normalised, 24- and 32-bit
// peaks are stretched to the 24-bit integer range, and smaller ones stay as they are.
double ScalePeak(const SampleInfo* s, double peak, int normalised) {
    if (normalised) {
        if (s->si_Bits <= 8)
            return peak / 128.0;
        if (s->si_Bits <= 16)
            return peak / 32768.0;
        return peak;
    }
    if (s->si_Bits == 24 || s->si_Bits == 32)
        return peak * 8388607.0;
    return peak;
}

// Ends an edit made in place. The pages are written before the service is told, so a listener is
// called after the write.
void Changed(ProjektInfo* project) {
    ++project->pi_ChangeCount;
    WriteAllPagesForProjekt(project); // writes the pages and brings each wave header up to date
    if (g_services.projektChanged)
        g_services.projektChanged(project);
}

// Start and end are value positions within this one level. The gain depends on the peak passed in,
// not on this level's own, so that all levels of a sample get the same factor.
void ScaleLevel(SampleInfo* s, int64_t start, int64_t end, double peak, int32_t fileBits, int32_t n,
                int32_t m) {
    if (start >= end)
        return;
    VPointer* w = CreateVPointerOfSampleType(s, start, VP_READ | VP_WRITE, kUnit, __LINE__);
    if (!w)
        return;
    StartPointerProgressRes(w, static_cast<int32_t>(start), static_cast<int32_t>(end), IDS_NORMALISING, n, m,
                            PROGRESS_MODE_PLAIN);
    const int32_t stride = w->vp_Stride;
    const int64_t percent = SaveSampleBase.ssb_NormalisePercent;
    // Integer samples: the fixed-point gain; float samples (24- and 32-bit files) the same target
    // on their full scale of 1.0.
    const int64_t gain = stride == 4 ? 0 : (percent * 128 / 100) * kFullScale16 / static_cast<int64_t>(peak);
    // Traced for 16 bits at 100 percent with a peak of 16256: the gain is 128 * 32512 / 16256 =
    // 256 and the shift 7, so 16256 becomes 32512. For 8 bits and a peak of 64 the gain is 65024
    // and the shift 15, so 64 becomes 127.
    const int32_t shift = 23 - (stride == 1 ? 8 : 16);
    // The float target at 100 percent is 127/128, or 0.9921875, the same share of full scale as
    // for integers. A peak of 0.5 gives a factor of 1.984375.
    const double floatGain = static_cast<double>(percent) / 100.0 * (127.0 / 128.0) / peak;
    for (int64_t i = start; i < end; ++i) {
        if (i > start)
            StepVPointer(w);
        if (!w->vp_Current)
            break;
        const double v = Load(w->vp_Current, stride);
        // The right shift rounds downwards, not towards zero: 257 >> 7 is 2, but -257 >> 7 is -3.
        const double scaled =
            stride == 4 ? v * floatGain : static_cast<double>((gain * static_cast<int64_t>(v)) >> shift);
        StoreLimited(w->vp_Current, stride, scaled, s->si_MinValue, s->si_MaxValue);
    }
    FreeVPointer(w, kUnit, __LINE__);
    (void)fileBits;
}

// Swaps whole frames, so the channels keep their order inside a frame: L1 R1 L2 R2 becomes L2 R2
// L1 R1. With an odd number of frames the middle one stays in place.
void ReverseFrames(uint8_t* data, int64_t frames, int32_t frameBytes) {
    std::vector<uint8_t> t(static_cast<size_t>(frameBytes));
    for (int64_t i = 0, j = frames - 1; i < j; ++i, --j) {
        std::memcpy(t.data(), data + i * frameBytes, static_cast<size_t>(frameBytes));
        std::memcpy(data + i * frameBytes, data + j * frameBytes, static_cast<size_t>(frameBytes));
        std::memcpy(data + j * frameBytes, t.data(), static_cast<size_t>(frameBytes));
    }
}

// Works inwards from both ends with one pointer that Transfer repositions, holding two chunks in
// memory instead of the whole range. The progress must already be running; ReverseSampleRange
// starts and ends it.
void ReverseLevel(SampleInfo* s, int64_t firstFrame, int64_t endFrame) {
    const int32_t ch = ChannelsOf(s);
    endFrame = std::min<int64_t>(endFrame, s->si_Size / ch);
    if (firstFrame < 0 || endFrame - firstFrame < 2)
        return;
    VPointer* p = CreateVPointerOfSampleType(s, firstFrame * ch, VP_READ | VP_WRITE, kUnit, __LINE__);
    if (!p)
        return;
    const int32_t frameBytes = p->vp_Stride * ch;
    std::vector<uint8_t> front(static_cast<size_t>(kReverseChunkFrames * frameBytes));
    std::vector<uint8_t> back(front.size());
    int64_t i = firstFrame;
    int64_t j = endFrame;
    bool ok = true;
    // Two full chunks must remain, or front and back would overlap. Of 10000 frames one pass takes
    // 4096 from either end, and the 1808 left over are reversed in one piece below.
    while (ok && j - i >= 2 * kReverseChunkFrames) {
        const int64_t k = kReverseChunkFrames;
        // Both ends are read before either is written, because each one's data goes to the other's
        // place. If a read fails, nothing of this pass is written back.
        ok = Transfer(p, i * ch, front.data(), k * ch, false) &&
             Transfer(p, (j - k) * ch, back.data(), k * ch, false);
        ReverseFrames(front.data(), k, frameBytes);
        ReverseFrames(back.data(), k, frameBytes);
        ok = ok && Transfer(p, i * ch, back.data(), k * ch, true) &&
             Transfer(p, (j - k) * ch, front.data(), k * ch, true);
        i += k;
        j -= k;
        UpdateStatusProgress(static_cast<int32_t>(i - firstFrame), 0);
    }
    // A single frame left in the middle is already in its place.
    if (ok && j - i > 1) {
        std::vector<uint8_t> middle(static_cast<size_t>((j - i) * frameBytes));
        if (Transfer(p, i * ch, middle.data(), (j - i) * ch, false)) {
            ReverseFrames(middle.data(), j - i, frameBytes);
            Transfer(p, i * ch, middle.data(), (j - i) * ch, true);
        }
    }
    FreeVPointer(p, kUnit, __LINE__);
}

// The name without folder and last extension: "music/Take.1.wav" gives "Take.1". A dot in first
// place is kept as part of the name, and a null name gives an empty string.
std::string BaseName(const char* fileName) {
    std::string name = fileName ? fileName : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// The comparison ignores case, so "Take_Left.HDP" and "take_left.hdp" count as the same name. It
// looks at the open projects, not at files on disk.
bool IsOpenWaveName(const std::string& name) {
    if (!SampleBase)
        return false;
    for (auto* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p; p = CountedListNext(p))
        if (strcasecmp(p->pi_FileName, name.c_str()) == 0)
            return true;
    return false;
}

// "%s_Left.%s", or with a number from 1 on while that name is open.
std::string UniqueName(const std::string& base, const char* side, const char* extension) {
    std::string name = base + "_" + side + "." + extension;
    for (int i = 1; IsOpenWaveName(name); ++i)
        name = base + "_" + side + std::to_string(i) + "." + extension;
    return name;
}

// The folder keeps its closing slash, so that folder and file put together give the path again.
// Without a slash the folder is empty.
void SplitPath(const std::string& path, std::string* folder, std::string* file) {
    const size_t slash = path.find_last_of('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *file = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A null project gives a null sample, which ends the callers' loops before they start.
SampleInfo* FirstSample(ProjektInfo* p) {
    return p ? CountedListFirst<SampleInfo>(p->pi_SampleInfoList) : nullptr;
}

// The way back once split projects exist. Either may be null, as when the second could not be
// created.
void CloseBoth(ProjektInfo* l, ProjektInfo* r) {
    if (!g_services.closeProjekt)
        return;
    if (l)
        g_services.closeProjekt(l);
    if (r)
        g_services.closeProjekt(r);
}

} // namespace

void SetOfflineServices(const TOfflineServices* services) {
    NoteServiceSeam("SetOfflineServices", services != nullptr);
    // The table is copied, so the caller's own need not outlive this call. Passing null clears all
    // services again.
    g_services = services ? *services : TOfflineServices{};
    NoteServiceTable("SetOfflineServices", &g_services);
}

double FindMaxOfSample(SampleInfo* sample, int64_t start, int64_t count, int32_t n, int32_t m) {
    // Start and count are values, not frames. The early answer is m, so a caller passing 0 there,
    // like NormaliseProjekt, gets 0 for an empty sample.
    if (count == 0 || !KnownType(sample))
        return m;
    double peaks[2] = {0.0, 0.0};
    // For 8-bit samples the search ends at the first value that reaches the maximum; the other
    // widths are read to the end.
    const double stopAt = sample->si_BytesPerSample == 1 ? sample->si_MaxValue : 0.0;
    // Passing one channel puts all values into peaks[0], whatever the sample's real channel count.
    DirectPeak(sample, start, start + count, 1, 1u, peaks, stopAt, IDS_PEAK_SEARCH, n, m);
    return peaks[0];
}

double GetPeakOfRange(SampleInfo* sample, int64_t firstFrame, int64_t endFrame, uint32_t select,
                      int normalised) {
    if (!KnownType(sample))
        return 0.0;
    double peaks[2] = {0.0, 0.0};
    const uint32_t mask = ChannelMask(sample, select);
    RangePeaks(sample, firstFrame, endFrame, mask, peaks);
    // A channel left out by the mask still has its peak of 0, so the larger of the two is right
    // for one channel as well as for both.
    return ScalePeak(sample, std::max(peaks[0], peaks[1]), normalised);
}

bool GetStereoPeaksOfRange(SampleInfo* sample, int64_t firstFrame, int64_t endFrame, double* left,
                           double* right, int normalised) {
    // On false the two results are not written. An empty range, with both frames equal, is
    // accepted and gives 0 for both.
    if (!sample || !left || !right || endFrame < firstFrame || ChannelsOf(sample) != 2 || !KnownType(sample))
        return false;
    double peaks[2] = {0.0, 0.0};
    RangePeaks(sample, firstFrame, endFrame, 3u, peaks);
    *left = ScalePeak(sample, peaks[0], normalised);
    *right = ScalePeak(sample, peaks[1], normalised);
    return true;
}

void NormaliseSample(SampleInfo* sample, int64_t start, int64_t end, double peak, int32_t n, int32_t m) {
    // Written as a negation so that a peak that is not a number is refused along with zero and
    // negative ones, before it becomes a divisor.
    if (!KnownType(sample) || !(peak > 0))
        return;
    const int32_t fileBits = sample->si_Bits;
    // The overview levels are scaled with the same peak instead of being rebuilt. The range
    // shrinks by SUBSAMPLE_STEP per level, rounded down, and the chain ends at the first missing
    // or empty level.
    for (SampleInfo* level = sample; level && level->si_Size > 0;
         level = level->si_SubSample, start /= SUBSAMPLE_STEP, end /= SUBSAMPLE_STEP)
        ScaleLevel(level, start, std::min<int64_t>(end, level->si_Size), peak, fileBits, n, m);
}

int NormaliseProjekt(ProjektInfo* project) {
    if (!project)
        return 0;
    // Shared state that ScaleLevel reads for its target, so it has to be set before the scaling
    // below.
    SaveSampleBase.ssb_NormalisePercent = 100;
    // One peak for all samples keeps the balance between them. With 16-bit peaks of 8000 and 16256
    // both are doubled, to 16000 and 32512, instead of both being brought to full scale.
    double peak = 0.0;
    for (auto* s = FirstSample(project); s; s = CountedListNext(s)) {
        if (!KnownType(s))
            continue;
        peak = std::max(peak, FindMaxOfSample(s, 0, s->si_Size, 0, 0));
        // An integer sample at its maximum makes further searching pointless, but the scaling
        // still runs: a peak of 32767 gives a gain of 127 and ends at 32511.
        if (s->si_BytesPerSample != 4 && peak >= s->si_MaxValue)
            break;
    }
    // Silence, or a project without usable samples, leaves before Changed, so the project does not
    // count as edited.
    if (!(peak > 0))
        return 0;
    int scaled = 0;
    for (auto* s = FirstSample(project); s; s = CountedListNext(s)) {
        if (!KnownType(s))
            continue;
        NormaliseSample(s, 0, s->si_Size, peak, 0, 0);
        ++scaled;
    }
    Changed(project);
    return scaled;
}

void ReverseSampleRange(SampleInfo* sample, int64_t firstFrame, int64_t endFrame) {
    if (!KnownType(sample))
        return;
    // The total is half the range, because a pass of ReverseLevel moves frames at both ends but
    // counts those at the front.
    StartStatusProgress(0, static_cast<int32_t>(std::min<int64_t>((endFrame - firstFrame) / 2, INT32_MAX)),
                        IDS_REVERSING, 0, 0, PROGRESS_MODE_PLAIN);
    for (SampleInfo* level = sample; level && level->si_Size > 0;
         level = level->si_SubSample, firstFrame /= SUBSAMPLE_STEP, endFrame /= SUBSAMPLE_STEP)
        ReverseLevel(level, firstFrame, endFrame);
    EndStatusProgress();
}

void ReverseProjekt(ProjektInfo* project) {
    if (!project)
        return;
    // The marked range in frames. If it is empty nothing happens, and the project is not marked as
    // changed. All samples are reversed over the same frames, which keeps separate left and right
    // records together.
    const int64_t first = project->RangeInfo.ri_Left;
    const int64_t end = project->RangeInfo.ri_Right;
    if (end <= first)
        return;
    for (auto* s = FirstSample(project); s; s = CountedListNext(s))
        ReverseSampleRange(s, first, end);
    Changed(project);
}

void SurroundProjekt(ProjektInfo* project) {
    if (!project || project->pi_Size == 0)
        return;
    SampleInfo* a = FirstSample(project);
    if (!KnownType(a))
        return;
    SampleInfo* b = CountedListNext(a);
    const int32_t stride = a->si_BytesPerSample;
    const double highest = a->si_MaxValue;
    // Both records are read and written with the first one's stride, so their widths must agree.
    // Records of unequal length are processed up to the shorter one's end.
    if (b && b->si_BytesPerSample == stride) {
        VPointer* pa = CreateVPointerOfSampleType(a, 0, VP_READ | VP_WRITE, kUnit, __LINE__);
        VPointer* pb = CreateVPointerOfSampleType(b, 0, VP_READ | VP_WRITE, kUnit, __LINE__);
        const int64_t n = std::min(a->si_Size, b->si_Size);
        for (int64_t i = 0; pa && pb && i < n; ++i) {
            if (i > 0) {
                StepVPointer(pa);
                StepVPointer(pb);
            }
            if (!pa->vp_Current || !pb->vp_Current)
                break;
            const double va = Load(pa->vp_Current, stride);
            const double vb = Load(pb->vp_Current, stride);
            // The two records end up as mirror images: 100 and 51 average to 75.5, cut to 75, and
            // are stored as 75 and -75.
            const double average = stride == 4 ? (va + vb) / 2 : std::trunc((va + vb) / 2);
            StoreLimited(pa->vp_Current, stride, average, a->si_MinValue, highest);
            StoreLimited(pb->vp_Current, stride, -average, b->si_MinValue, highest);
        }
        FreeVPointer(pb, kUnit, __LINE__);
        FreeVPointer(pa, kUnit, __LINE__);
    } else if (!b && ChannelsOf(a) == 2) {
        VPointer* p = CreateVPointerOfSampleType(a, 0, VP_READ | VP_WRITE, kUnit, __LINE__);
        // Here i counts values and moves by whole pairs, so a lone value at the end is left out.
        // Two steps are made per pair: one onto the left value, except at the start, and one onto
        // the right.
        for (int64_t i = 0; p && i + 1 < a->si_Size; i += 2) {
            if (i > 0)
                StepVPointer(p);
            if (!p->vp_Current)
                break;
            const double left = Load(p->vp_Current, stride);
            StepVPointer(p);
            if (!p->vp_Current)
                break;
            // Unlike the two-record case nothing is averaged: the left value stays, and the right
            // one changes its sign.
            StoreLimited(p->vp_Current, stride, -left, a->si_MinValue, highest);
        }
        FreeVPointer(p, kUnit, __LINE__);
    } else {
        // Two records of different width, or a single one that is not stereo, leave without
        // Changed because nothing was touched.
        return;
    }
    Changed(project);
}

int SplitStereoSample(SampleInfo* source, SampleInfo* left, SampleInfo* right, int64_t sourceFrame,
                      int64_t targetFrame, int64_t count, int32_t n, int32_t m) {
    if (count <= 0)
        return 0;
    // Raw bytes are copied without conversion, so both targets must have the source's width.
    if (!KnownType(source) || !left || !right || left->si_BytesPerSample != source->si_BytesPerSample ||
        right->si_BytesPerSample != source->si_BytesPerSample)
        return 0;
    // Cut to what the source and both targets can hold. The source interleaves two channels, hence
    // half its size; in the mono targets a frame is one value.
    count = std::min({count, source->si_Size / 2 - sourceFrame, left->si_Size - targetFrame,
                      right->si_Size - targetFrame});
    if (count <= 0)
        return 0;
    // The targets are overwritten whole: their old data need not be read.
    MarkBlocksEmpty(left, targetFrame, targetFrame + count);
    MarkBlocksEmpty(right, targetFrame, targetFrame + count);
    VPointer* r = CreateVPointerOfSampleType(source, sourceFrame * 2, VP_READ, kUnit, __LINE__);
    VPointer* wl = CreateVPointerOfSampleType(left, targetFrame, VP_WRITE | VP_SUBSAMPLE, kUnit, __LINE__);
    VPointer* wr = CreateVPointerOfSampleType(right, targetFrame, VP_WRITE | VP_SUBSAMPLE, kUnit, __LINE__);
    if (r && wl && wr) {
        StartPointerProgressRes(r, static_cast<int32_t>(sourceFrame * 2),
                                static_cast<int32_t>((sourceFrame + count) * 2), IDS_CONVERTING, n, m,
                                PROGRESS_MODE_PLAIN);
        const size_t stride = static_cast<size_t>(r->vp_Stride);
        // The reader makes two steps per frame and the writers one: frame 1 reads the values 2 and
        // 3 and writes value 1 of either target. A cancelled or broken copy still returns 1, so
        // the caller asks GetContinueFlag itself.
        for (int64_t i = 0; i < count && GetContinueFlag(); ++i) {
            if (i > 0) {
                StepVPointer(r);
                StepVPointer(wl);
                StepVPointer(wr);
            }
            if (!r->vp_Current || !wl->vp_Current || !wr->vp_Current)
                break; // a block could not be loaded: what was copied stays
            std::memcpy(wl->vp_Current, r->vp_Current, stride);
            StepVPointer(r);
            if (!r->vp_Current)
                break;
            std::memcpy(wr->vp_Current, r->vp_Current, stride);
        }
    }
    FreeVPointer(wr, kUnit, __LINE__);
    FreeVPointer(wl, kUnit, __LINE__);
    FreeVPointer(r, kUnit, __LINE__);
    return 1;
}

int SplitStereoProjekt(ProjektInfo* project, int64_t start, int64_t end, int keep, int ask, int ram,
                       ProjektInfo** left, ProjektInfo** right) {
    (void)keep;
    // Cleared before the first check, so that a failed split leaves null in both.
    if (left)
        *left = nullptr;
    if (right)
        *right = nullptr;
    if (!project)
        return 0;
    if (project->pi_Type != PI_TYPE_WAVE) {
        // The split of an arrangement's object is the arranger's command.
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    SampleInfo* source = FirstSample(project);
    if (!source || ChannelsOf(source) != 2) {
        // Checked before anything is made: a refused split leaves no projects behind.
        RequesterMessage("Cannot split Channels in a mono project!");
        return 0;
    }
    end = std::min<int64_t>(end, source->si_Size / 2);
    if (start < 0 || end <= start)
        return 0;
    if (!g_services.createSplitProjekt) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const std::string base = BaseName(project->pi_FileName);
    std::string folders[2];
    std::string names[2];
    // Both names are settled before a project is created, so cancelling at the second question
    // leaves nothing to undo.
    if (ask) {
        const UINT titles[2] = {IDS_SAVE_LEFT_AS, IDS_SAVE_RIGHT_AS};
        const char* sides[2] = {"Left", "Right"};
        for (int i = 0; i < 2; ++i) {
            char path[MAX_PATH];
            // The path goes in as the suggestion and comes back as the answer. No separator is
            // inserted, so the directory has to end with one.
            std::snprintf(path, sizeof path, "%s%s_%s.WAV", GetHDDirectory(), base.c_str(), sides[i]);
            if (!g_services.askFileName ||
                !g_services.askFileName(titles[i], ram ? IDS_FILTER_RAM : IDS_FILTER_WAVE, path, sizeof path))
                return 0;
            SplitPath(path, &folders[i], &names[i]);
        }
    } else {
        const char* extension = ram ? "RAP" : "HDP";
        folders[0] = folders[1] = GetHDDirectory();
        names[0] = UniqueName(base, "Left", extension);
        names[1] = UniqueName(base, "Right", extension);
    }
    for (int i = 0; i < 2; ++i) {
        // The 4 leaves some room below the limit: with a MAX_PATH of 260, folder and name together
        // may have at most 255 characters.
        if (folders[i].size() + names[i].size() + 4 >= MAX_PATH) {
            // A cut name would point at another file.
            TraceLog("%s(%ld) SplitStereoProjekt ERROR: path too long: %s%s\n", kUnit, __LINE__,
                     folders[i].c_str(), names[i].c_str());
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
    }
    const int64_t frames = end - start;
    // The factor 2 stands for the two mono results: 44100 frames at 2 bytes need 176400 bytes. An
    // unset file width counts as 2 bytes.
    const int64_t bytes =
        frames * (source->si_FileBytesPerSample > 0 ? source->si_FileBytesPerSample : 2) * 2;
    if (g_services.checkDiskSpace && !g_services.checkDiskSpace(folders[0].c_str(), bytes))
        return 0;
    ProjektInfo* l =
        g_services.createSplitProjekt(project, folders[0].c_str(), names[0].c_str(), frames, ram);
    ProjektInfo* r =
        l ? g_services.createSplitProjekt(project, folders[1].c_str(), names[1].c_str(), frames, ram)
          : nullptr;
    if (!l || !r) {
        CloseBoth(l, r);
        return 0;
    }
    SplitStereoSample(source, FirstSample(l), FirstSample(r), start, 0, frames, 0, 0);
    if (!GetContinueFlag()) {
        CloseBoth(l, r);
        return 0;
    }
    // The order matters: the overviews are built from the finished samples, and the pages are
    // written before the project is stored. If storing fails for the second project, the first is
    // closed as well.
    for (ProjektInfo* p : {l, r}) {
        ++p->pi_ChangeCount;
        BuildAllSubSamples(p, 1);
        WriteAllPagesForProjekt(p);
        if (g_services.storeProjekt && !g_services.storeProjekt(p)) {
            CloseBoth(l, r);
            return 0;
        }
    }
    // The left half becomes the current wave project only now, when both are complete, so a failed
    // split does not change the selection.
    if (SampleBase)
        SampleBase->sb_CurrentWaveProjekt = l;
    if (left)
        *left = l;
    if (right)
        *right = r;
    return 1;
}
