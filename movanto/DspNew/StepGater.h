// The step gater: an object's range cut into 16, 32, 64 or 128 equal steps, each playing one of
// the 16 slices of its 16-step block in the chosen order, scaled by its own level (volume mode)
// or passed through its own resonant band-pass (filter mode). The pattern, its step table, the
// offline renderers over 16-bit and 8-bit interleaved values and the real-time preview, which
// reads the pattern from a published snapshot and its source from a copy read ahead on the GUI
// thread: the preview's fill allocates nothing, takes no lock and touches no file.
#pragma once

#include "audio/CurveKernels.h"
#include "audio/Forward.h"
#include "project/Forward.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct PlayUnit;

namespace gater {

constexpr int32_t kLanes = 16;
constexpr int32_t kMaxSteps = 128;
constexpr int32_t kTail = 100; // the fade and transition zone of a step, frames (units in the preview)
constexpr int32_t kGlide = 20; // the level glide at a step's end
constexpr int32_t kPreviewKind = 13;
constexpr uint32_t kCommand = 33147;

struct GaterPattern {
    int16_t volumeMode = 0;
    int16_t filterMode = 0;
    int16_t stepCount = 16;
    int16_t fader[kLanes] = {};
    int32_t slice[kLanes] = {};
    int16_t level[kLanes] = {};
    int16_t centre[kLanes] = {};
    int16_t bandwidth[kLanes] = {};
};

// Volume mode, 16 steps, every fader and level at 100, slice i for step i.
void InitGaterPattern(GaterPattern* p);
struct FilterValues {
    int32_t centre;    // Hz, shown as it is
    int32_t bandwidth; // Hz
    int32_t level;     // percent
};
// 10^(p / 110 + 2.6) truncated, half of it, 10 x its truncated decimal logarithm.
FilterValues FilterValuesOfFader(int32_t position);
// The fader moved: its level (volume mode) or its three filter values.
void SetGaterFader(GaterPattern* p, int32_t lane, int32_t position);
// The mode buttons: every lane's values taken again from its fader.
void SetGaterVolumeMode(GaterPattern* p);
void SetGaterFilterMode(GaterPattern* p);
// 16 -> 32 -> 64 -> 128 -> 16 (up), the other way (down).
int16_t NextStepCount(int16_t count, bool up);
// The count a renderer uses: 0 (or less) becomes 1, above 128 becomes 128.
int32_t UsableStepCount(const GaterPattern& p);
// The centre the resonator is set up with: the shown centre kept below 0.45 of the rate.
double ResonatorCentre(int32_t centre, int32_t sampleRate);

struct StepTable {
    int32_t start[kMaxSteps];
    int32_t end[kMaxSteps]; // inclusive
};
// start[i] = origin + trunc(i x length + 0.5), end[i] = origin + trunc((i + 1) x length + 0.5) - 1,
// both made even (even) or odd, so that one table addresses one channel of interleaved stereo;
// a mono table (parity false) keeps the positions as they are, so that steps join.
void BuildGaterStepTable(StepTable* t, int32_t count, double stepLength, int32_t origin, bool even,
                         bool parity = true);
// The first step holding the position, or current when none does.
int32_t FindGaterStep(const StepTable& t, int32_t count, int32_t position, int32_t current);

// The slices step s plays (e), follows (f) and leads to (h); f from s >= 1 (s >= 2 in the
// preview), h for s < count - 1.
struct StepSlices {
    int32_t e;
    bool hasF;
    int32_t f;
    bool hasH;
    int32_t h;
};
StepSlices SlicesOfStep(const GaterPattern& p, int32_t s, int32_t count, bool preview);

// dst[j] = clamp((src[j] x level / 100) >> shiftBits) to 16 bits, the division truncating; the
// preview's plain scaling of a step's body.
void ScaleValues16(int16_t* dst, const int16_t* src, int64_t count, int32_t level, int32_t shiftBits);

// One channel pass over interleaved 16-bit values (units values in each of src and dst; dst may
// be src's copy): the range's lengthFrames frames from start (the channel's first unit) are
// written from the slices of src. Every write stays inside the range.
void GaterRenderChannel16(const GaterPattern& p, int16_t* dst, const int16_t* src, int64_t units,
                          int32_t start, int32_t lengthFrames, int32_t sampleRate, int32_t channels,
                          bool even);
// The 8-bit pass in place on the sample, in slice order (no re-ordering, no fades): start and
// lengthUnits in values; filter mode through the shared 8-bit resonator pass.
void GaterRender8(const GaterPattern& p, SampleInfo* sample, int32_t start, int32_t lengthUnits,
                  int32_t sampleRate);

// ---- the pattern the preview reads ----

// A single-writer snapshot of the pattern: the GUI publishes, the feeder copies without waiting.
class PublishedPattern {
public:
    void Publish(const GaterPattern& p);
    // False when every try met a publication under way (out keeps what it held).
    bool Read(GaterPattern* out) const;

private:
    static constexpr int32_t kWords = 3 + 5 * kLanes;
    std::atomic<uint32_t> m_sequence{0};
    std::atomic<int32_t> m_words[kWords] = {};
};

// The preview: the source read ahead (GUI thread), then rendered block by block by the fill.
struct GaterPreviewSource {
    std::vector<int16_t> values; // the object's source project, interleaved, whole
    int32_t channels = 1;
    int32_t sampleRate = 44100;
    int32_t origin = 0;      // the object's first frame
    int32_t rangeFrames = 0; // the object's frames (the steps divide them)
    int32_t limitFrames = 0; // frames after which the preview gives silence
    int32_t shiftBits = 0;   // the arrangement's output headroom shift
};

class GaterPreview {
public:
    // GUI thread, with no preview running: takes the source and starts at its first frame.
    void Prepare(GaterPreviewSource source);
    void Publish(const GaterPattern& p) { m_published.Publish(p); }
    // The next frames into out (interleaved); the frames written (0 at the end of the source).
    int32_t Render(int16_t* out, int32_t frames);
    // Frames played since Prepare.
    int32_t Position() const { return m_position.load(std::memory_order_acquire); }
    const GaterPreviewSource& Source() const { return m_source; }

private:
    void StartStep(const GaterPattern& p, int32_t count);
    GaterPreviewSource m_source;
    PublishedPattern m_published;
    GaterPattern m_pattern; // the feeder's copy
    StepTable m_table{};
    int32_t m_count = 16;
    int32_t m_step = 0;
    int32_t m_lane = 0;
    ResonatorState m_resonators[2]{};
    std::atomic<int32_t> m_position{0};
};

// The process-wide pattern the dialog edits (GUI thread) and the preview of kind 13.
GaterPattern& EditedGaterPattern();
GaterPreview& TheGaterPreview();
// The engine's fill of kind 13 (the feeder thread or waveOut's refill thread).
int32_t FillGaterPreview(PlayUnit* unit, char* buffer, int32_t bytes);

// The first track of a 16-bit project as interleaved values (its channels into *channels);
// false for another kind or an empty project.
bool ReadProjectValues16(ProjektInfo* project, std::vector<int16_t>* out, int32_t* channels);
// Writes count interleaved values into the first track of a 16-bit project from value `from` on.
bool WriteProjectValues16(ProjektInfo* project, int64_t from, const int16_t* values, int64_t count);

// Renders the pattern into the copy's samples from the source's, over frames [start, end) of
// the source (clamped to the copy's length). False for a missing or empty project.
bool ApplyGaterToProject(ProjektInfo* copy, ProjektInfo* source, int32_t start, int32_t end,
                         const GaterPattern& pattern);

} // namespace gater
