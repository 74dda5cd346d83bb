// The attack finder (see AttackFinder.h).
#include "DspNew/AttackFinder.h"

#include "audio/samples/VPointer.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr const char* kUnit = "AttackFinder";
constexpr int32_t kWindow = 50;
constexpr int32_t kSteadyWindows = 40;
constexpr int32_t kSteadyFrames = kWindow * kSteadyWindows; // 2000
// The forward search compares a window's end with this, so that 2000 frames exist in front of the
// window: one at 2000 ends at 2050 and is passed over, one at 2050 ends at 2100 and is tested. The
// backward search compares a window's start with it.
constexpr int32_t kFirstTestable = kSteadyFrames + 51;      // 2051

// Must hold before Frames is called, which divides by the channel count.
bool Usable(const ProjektInfo* p, const SampleInfo* s) {
    return p && s && s->si_Size > 0 && s->si_Channels >= 1 && s->si_BytesPerSample >= 1;
}

// si_Size counts the values of all channels together: 88200 values in stereo are 44100 frames.
int32_t Frames(const SampleInfo* s) {
    return static_cast<int32_t>(s->si_Size / s->si_Channels);
}

// The levels of frames [from, to) (clipped to the sample), one value per frame.
std::vector<int32_t> Levels(SampleInfo* s, int32_t from, int32_t to) {
    std::vector<int32_t> out;
    // Index 0 of the result is the clipped start, not the one asked for, so a negative from shifts
    // the indexes.
    from = std::max(from, 0);
    to = std::min(to, Frames(s));
    if (to <= from)
        return out;
    const int32_t ch = s->si_Channels;
    VPointer* p = CreateVPointerOfSampleType(s, static_cast<int64_t>(from) * ch, VP_READ, kUnit, __LINE__);
    if (!p)
        return out;
    out.reserve(static_cast<size_t>(to - from));
    for (int32_t f = from; f < to; ++f) {
        int32_t v = 0;
        for (int32_t c = 0; c < ch; ++c) {
            // A pointer that has run out still yields an entry for the frame, so the index keeps
            // matching the frame's distance from the start.
            if (!p->vp_Current)
                break;
            v = ReadSampleAs16(p); // the last channel's value stays
        }
        out.push_back(v);
    }
    FreeVPointer(p, kUnit, __LINE__);
    return out;
}

// Starts at 0, so a window of negative levels has the peak 0, as has one beyond the end of the
// levels.
int32_t Peak(const std::vector<int32_t>& levels, size_t from, size_t n) {
    int32_t peak = 0;
    for (size_t i = from; i < from + n && i < levels.size(); ++i)
        peak = std::max(peak, levels[i]);
    return peak;
}

} // namespace

int32_t NoiseLevel(ProjektInfo* project, SampleInfo* sample, int32_t position) {
    if (!Usable(project, sample))
        return -1;
    const int32_t length = Frames(sample);
    const int32_t second = project->pi_Periods > 0 ? project->pi_Periods : 44100;
    int32_t from = std::max(position, 0);
    // With 100000 frames, a second of 44100 and position 80000, the second is measured from 55900,
    // so it stays full near the end.
    if (length < second)
        from = 0;
    else if (from + second > length)
        from = length - second;
    const std::vector<int32_t> v = Levels(sample, from, from + second);
    if (v.empty())
        return -1;
    // The levels are signed, so the result can be 0 or negative on a valid sample; a largest level
    // of 30000 gives 10000, one of 2 gives 0.
    return *std::max_element(v.begin(), v.end()) / 3;
}

// The position is the start of the stretch, so callers pass their candidate less 2000 frames. The
// noise level is measured anew from there.
bool IsSteadyBefore(ProjektInfo* project, SampleInfo* sample, int32_t position) {
    const int32_t noise = NoiseLevel(project, sample, position);
    if (noise < 0)
        return false;
    const std::vector<int32_t> v = Levels(sample, position, position + kSteadyFrames);
    int32_t previous = 0;
    for (int32_t k = 0; k < kSteadyWindows; ++k) {
        const int32_t peak = Peak(v, static_cast<size_t>(k) * kWindow, kWindow);
        // Only rises count. A fall of any size passes and lowers the peak that the next window is
        // compared with.
        if (k > 0 && peak - previous > noise)
            return false;
        previous = peak;
    }
    return true;
}

int32_t FindNextAttackIn(ProjektInfo* project, SampleInfo* sample, int32_t position) {
    if (!Usable(project, sample))
        return -1;
    const int32_t length = Frames(sample);
    const int32_t noise = NoiseLevel(project, sample, position);
    // Without a noise level above 0 there is nothing to rise above: not found (a position of 0
    // would read as an attack at the start).
    if (noise <= 0)
        return -1;
    if (position + 100 >= length)
        return length;
    // The window just ahead of the first one tested gives the level to rise above. The tested
    // windows begin 100 frames on, which keeps a search that starts on an attack from finding the
    // same one again.
    int32_t f = Peak(Levels(sample, position + 50, position + 100), 0, kWindow);
    // Read in runs of windows so the pointer is not made anew for every window.
    constexpr int32_t kRun = 200 * kWindow;
    for (int32_t i = position + 100;;) {
        if (i + kWindow > length)
            return length;
        const std::vector<int32_t> run = Levels(sample, i, std::min(i + kRun, length));
        size_t w = 0;
        for (; w + kWindow <= run.size(); w += kWindow) {
            const int32_t n = i + static_cast<int32_t>(w);
            const int32_t g = Peak(run, w, kWindow);
            // The cheap comparisons come first, because the steadiness test reads the sample twice
            // more.
            if (g - f > noise && n + kWindow >= kFirstTestable &&
                IsSteadyBefore(project, sample, n - kSteadyFrames))
                return n;
            // Also after a rise that failed the steadiness test: the new level is then the one to
            // rise above. It carries over from run to run.
            f = g;
        }
        // An empty run would leave i where it is, and the loop would not end.
        if (w == 0)
            return length;
        i += static_cast<int32_t>(w);
    }
}

int32_t FindPreviousAttackIn(ProjektInfo* project, SampleInfo* sample, int32_t position) {
    if (!Usable(project, sample))
        return -1;
    if (position < kWindow)
        return 0;
    const int32_t length = Frames(sample);
    // A position at or beyond the end is searched from the last frame.
    position = std::min(position, length);
    if (position == length)
        --position;
    const int32_t noise = NoiseLevel(project, sample, position);
    if (noise <= 0)
        return 0;
    // Read from frame 0, so an index here is a frame number; the cost grows with the position.
    const std::vector<int32_t> v = Levels(sample, 0, position);
    int32_t start = position - kWindow;
    int32_t f = Peak(v, static_cast<size_t>(start), kWindow);
    for (start -= kWindow; start >= 0; start -= kWindow) {
        const int32_t g = Peak(v, static_cast<size_t>(start), kWindow);
        // Going backwards, f belongs to the later window. From position 10000, a rise between the
        // windows at 8000 and 8050 has its steady stretch tested from 6050 and returns 8049, the
        // frame just ahead of the louder window.
        if (f - g > noise) {
            if (start < kFirstTestable)
                return 0;
            // The rise lies where the later window begins.
            if (IsSteadyBefore(project, sample, start + kWindow - kSteadyFrames))
                return start + kWindow - 1;
        }
        f = g;
    }
    return -1;
}

int32_t FindNextAttack(const PlayListEntry* object, int32_t position) {
    return object ? FindNextAttackIn(object->ple_PI, object->ple_Sample, position) : -1;
}

int32_t FindPreviousAttack(const PlayListEntry* object, int32_t position) {
    return object ? FindPreviousAttackIn(object->ple_PI, object->ple_Sample, position) : -1;
}

int32_t FindNextTransient(PlayListEntry* object, int32_t position) {
    // A null object gives -1, which has to be tested before the object's sample is looked at.
    const int32_t at = FindNextAttack(object, position);
    // A found attack implies a usable source; reaching its end finds none.
    if (at < 0 || at <= position || at >= Frames(object->ple_Sample))
        return -1;
    return at;
}

int32_t FindPrevTransient(PlayListEntry* object, int32_t position) {
    const int32_t at = FindPreviousAttack(object, position);
    // The 0 found for a position of 0 or below is not before it and becomes -1.
    return at >= 0 && at < position ? at : -1;
}
