/*
 * Finds runs of low-level audio of a given length and lets the user step through them.
 * NoiseScanRangeOfObject turns an arrangement object into source frames, and ScanNoiseStretches
 * pulls frame levels through LevelReader to collect runs at one threshold. CNoiseSampleFinder
 * repeats such scans at changing thresholds: Search replaces the list, while Next appends to it
 * once the end is reached. Start must succeed before either does anything, and a cleared MayGoOn
 * ends a scan early.
 */
#include "DspNew/NoiseSampleFinder.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "audio/samples/VPointer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace spectral {

namespace {

constexpr int32_t kChunk = 8192; // frames read at a time
// Levels up to this value, on the 16-bit scale, count as digital silence.
constexpr int32_t kSilentLevel = 2;

// Reads the frame levels (the mean of the two absolute values, integer division; a mono sample's
// value counts twice) of a source, chunk by chunk. 16-bit samples are read straight from their
// pages; other formats through the frame-block reader on the 16-bit scale.
class LevelReader {
public:
    // Keeps a reference to the source, which must outlive the reader. The position counts frames,
    // but the page pointer counts single values, hence the doubled start for stereo.
    LevelReader(const FrameSource& source, int64_t first) : source(source), position(first) {
        SampleInfo* s = source.first;
        if (!source.memory && s && !source.second && s->si_BytesPerSample == 2 && !IsFloatSample(s)) {
            stereo = s->si_Channels == 2;
            pointer = CreateVPointerOfSampleType(s, stereo ? 2 * first : first, VP_READ, __FILE__, __LINE__);
        } else {
            // Two values a frame for kChunk frames, so Read must not be asked for more than kChunk
            // when it goes through the frame-block reader.
            values.resize(2 * kChunk);
        }
    }
    ~LevelReader() {
        if (pointer)
            FreeVPointer(pointer, __FILE__, __LINE__);
    }
    // The destructor frees the page pointer, so a copy would free it twice.
    LevelReader(const LevelReader&) = delete;
    LevelReader& operator=(const LevelReader&) = delete;

    // Up to count levels into `levels`; the number read (0 at the end or when stopped).
    int32_t Read(int32_t* levels, int32_t count) {
        count = static_cast<int32_t>(std::min<int64_t>(count, source.length - position));
        if (count <= 0 || !MayGoOn())
            return 0;
        int32_t got = 0;
        if (pointer) {
            const int32_t step = stereo ? 2 : 1;
            while (got < count && pointer->vp_Current) {
                const int16_t* at = reinterpret_cast<const int16_t*>(pointer->vp_Current);
                // Whole frames left in this page: the byte distance divided by 2 bytes a value and
                // the values per frame. Only these can be read by plain indexing.
                const int64_t run =
                    std::min<int64_t>(count - got, (pointer->vp_PageEnd - pointer->vp_Current) / (2 * step));
                if (run <= 0) { // a frame across two pages
                    // The left value is taken before stepping, because the step may lead to
                    // another page. If the data ends there, the left value stands in for the right
                    // one.
                    const int32_t a = std::abs(int32_t{*at});
                    StepVPointer(pointer);
                    const int32_t b =
                        stereo && pointer->vp_Current
                            ? std::abs(int32_t{*reinterpret_cast<const int16_t*>(pointer->vp_Current)})
                            : a;
                    if (stereo)
                        StepVPointer(pointer);
                    levels[got++] = (a + b) / 2;
                    continue;
                }
                // Absolute values are taken before averaging, so channels in opposite phase don't
                // cancel: 100 and -100 give 100. Widening to 32 bits first keeps the absolute
                // value of -32768 representable.
                if (stereo)
                    for (int64_t i = 0; i < run; ++i)
                        levels[got + i] =
                            (std::abs(int32_t{at[2 * i]}) + std::abs(int32_t{at[2 * i + 1]})) / 2;
                else
                    for (int64_t i = 0; i < run; ++i)
                        levels[got + i] = std::abs(int32_t{at[i]});
                got += static_cast<int32_t>(run);
                pointer->vp_Current += run * 2 * step;
                // The direct addition above doesn't follow pages, so the change to the next one is
                // made here. When no page follows and the pointer becomes null, the loop ends with
                // fewer levels than asked for.
                if (pointer->vp_Current >= pointer->vp_PageEnd)
                    AdvanceVPointerPage(pointer);
            }
        } else if (source.memory) {
            for (int32_t i = 0; i < count; ++i) {
                const int64_t v = 2 * (position + i);
                const int32_t a =
                    source.memoryFloat
                        ? static_cast<int32_t>(static_cast<const float*>(source.memory)[v] * 32768.0f)
                        : static_cast<const int16_t*>(source.memory)[v];
                const int32_t b =
                    source.memoryFloat
                        ? static_cast<int32_t>(static_cast<const float*>(source.memory)[v + 1] * 32768.0f)
                        : static_cast<const int16_t*>(source.memory)[v + 1];
                levels[i] = (std::abs(a) + std::abs(b)) / 2;
            }
            got = count;
        } else {
            ReadFrameBlock(values.data(), source, 0, count, position, false, true);
            for (int32_t i = 0; i < count; ++i)
                levels[i] = (std::abs(static_cast<int32_t>(values[static_cast<size_t>(2 * i)])) +
                             std::abs(static_cast<int32_t>(values[static_cast<size_t>(2 * i + 1)]))) /
                            2;
            got = count;
        }
        // The page pointer moves by itself, but the position must advance for it too: the limit at
        // the source's end is reckoned from it.
        position += got;
        return got;
    }

private:
    const FrameSource& source;
    int64_t position;
    VPointer* pointer = nullptr;
    bool stereo = false;
    std::vector<float> values;
};

} // namespace

// At -50 dB this is 0.0031623 x 32768 = 103.6, so 103. At 0 dB it is 32768, which no 16-bit level
// exceeds.
int32_t NoiseThresholdLevel(int32_t thresholdDb) {
    return static_cast<int32_t>(std::floor(std::pow(10.0, thresholdDb * 0.05) * 32768.0));
}

int32_t ScanNoiseStretches(const NoiseScanRange& range, int32_t lengthFrames, int32_t spanSeconds,
                           int32_t thresholdDb, std::vector<NoiseStretch>* out) {
    out->clear();
    if (lengthFrames <= 0 || (!range.source.memory && !range.source.first))
        return 0;
    const int32_t rate = range.rate > 0 ? range.rate : 44100;
    const int64_t limit = range.start + int64_t{spanSeconds} * rate;
    // The last frame is inclusive, so the source length enters as length - 1. An end before the
    // start simply leaves the loop without a pass.
    const int64_t last = std::min({range.end, limit, range.source.length - 1});
    const int32_t level = NoiseThresholdLevel(thresholdDb);
    // 10 ms of frames, 441 at 44100 Hz. The count is a total over the current run, not the longest
    // silent gap in it.
    const int32_t silenceLimit = rate / 100;
    // These live outside the chunk loop so that a stretch may run across chunk borders.
    int32_t run = 0, silent = 0;
    int64_t first = 0;
    const int64_t from = std::max<int64_t>(range.start, 0);
    LevelReader reader(range.source, from);
    std::vector<int32_t> levels(kChunk);
    for (int64_t p = from; p <= last;) {
        const int32_t got =
            reader.Read(levels.data(), static_cast<int32_t>(std::min<int64_t>(kChunk, last - p + 1)));
        // A stopped scan keeps what it found so far, so a caller that needs a complete result has
        // to ask MayGoOn afterwards.
        if (got <= 0)
            break;
        for (int32_t i = 0; i < got; ++i, ++p) {
            const int32_t v = levels[static_cast<size_t>(i)];
            if (v <= kSilentLevel)
                ++silent;
            // The frame that breaks a run is dropped with it, and counting begins afresh at the
            // next one.
            if (v > level || silent > silenceLimit) {
                run = silent = 0;
                continue;
            }
            if (++run == 1) {
                if (v <= kSilentLevel) { // a stretch never starts on digital silence
                    run = silent = 0;
                    continue;
                }
                first = p;
            }
            // Stretches are cut at exactly the length asked for and never overlap. Steady noise
            // from frame 0 with a length of 22050 gives 0 to 22049, then 22050 to 44099.
            if (run == lengthFrames) {
                out->push_back({static_cast<int32_t>(first), static_cast<int32_t>(p), thresholdDb});
                run = silent = 0;
            }
        }
    }
    return static_cast<int32_t>(out->size());
}

bool NoiseScanRangeOfObject(const PlayListEntry* object, ProjektInfo* arrangement, NoiseScanRange* range) {
    SampleInfo* sample = object ? object->ple_Sample : nullptr;
    if (!sample || !range)
        return false;
    NoiseScanRange r;
    r.source.first = sample;
    // The size counts single values, so stereo is halved to get frames.
    r.source.length = sample->si_Channels == 2 ? sample->si_Size / 2 : sample->si_Size;
    r.rate = sample->si_SampleRate > 0 ? sample->si_SampleRate : 44100;
    // The source span before time-stretching; objects that never had one use their plain span.
    if (object->ple_OrigEndSample > object->ple_OrigStartSample) {
        r.start = object->ple_OrigStartSample;
        r.end = object->ple_OrigEndSample;
    } else {
        r.start = object->ple_StartSample;
        // The plain end is exclusive, while the range's end is inclusive.
        r.end = int64_t{object->ple_EndSample} - 1;
    }
    if (arrangement) {
        const MarkerListEntry* s = FindMarkerByName(arrangement, "S");
        if (s && s->mle_StartSample > object->ple_StartZeit && s->mle_StartSample < object->ple_EndZeit)
            r.start += s->mle_StartSample - object->ple_StartZeit;
        const MarkerListEntry* e = FindMarkerByName(arrangement, "E");
        // Inside the object the difference is negative and pulls the end back: an object ending at
        // 5000 with the marker at 4500 loses 500 frames.
        if (e && e->mle_StartSample > object->ple_StartZeit && e->mle_StartSample < object->ple_EndZeit)
            r.end += e->mle_StartSample - object->ple_EndZeit;
    }
    *range = r;
    return r.source.length > 0;
}

void CNoiseSampleFinder::Init(int32_t startThresholdDb) {
    startThreshold = threshold = startThresholdDb;
    lengthMs = 500;
    length = 0;
    step = 5;
    span = 300;
    current = -1;
    stretches.clear();
    started = false;
}

// Leaves the length, step and start threshold as they were, but Start is needed again before
// Search or Next will work.
void CNoiseSampleFinder::Reset() {
    stretches.clear();
    current = -1;
    threshold = startThreshold;
    started = false;
}

// Earlier results are dropped even when the new range is refused. The stored range still points at
// the caller's sample, which must stay alive while the finder is used.
bool CNoiseSampleFinder::Start(const NoiseScanRange& r, int32_t ms, int32_t stepDb, bool search) {
    Reset();
    if ((!r.source.first && !r.source.memory) || r.source.length <= 0)
        return false;
    range = r;
    lengthMs = ms;
    // 500 ms at 44100 Hz makes 22050 frames. A length of 0 or less makes the scans find nothing.
    length = static_cast<int32_t>(std::floor(ms * double(r.rate > 0 ? r.rate : 44100) * 0.001));
    threshold = startThreshold;
    step = stepDb;
    span = 300;
    started = true;
    return search ? Search() : true;
}

// Steps the threshold by s and halves s when the count swings between none and several. Starting
// at -50 with none, it tries -40; several there halve s to 5 and lead to -45; none there halves s
// to 2 and leads to -43. One stretch ends the search at once.
bool CNoiseSampleFinder::Search() {
    stretches.clear();
    current = -1;
    if (!started)
        return false;
    int32_t a = startThreshold, s = 10, b = a;
    std::vector<NoiseStretch> work;
    for (int32_t pass = 0;; ++pass) {
        const int32_t count = ScanNoiseStretches(range, length, span, a, &work);
        if (!MayGoOn()) {
            // Next adds the step before it scans, so backing off by one step makes it resume at
            // the threshold that was interrupted.
            threshold = a - step;
            break;
        }
        if (pass == 0)
            b = count;
        if (count == 0) {
            if (b > 1)
                s >>= 1;
            if (a >= 0)
                break;
            // Capped at 0 so that full scale is still tried once before giving up.
            a = std::min(a + s, 0);
            // Without this a step halved to 0 would repeat the same threshold for ever.
            if (s == 0)
                s = 1;
            b = 0;
        } else if (count == 1) {
            stretches = work;
            current = 0;
            break;
        } else {
            if (b == 0)
                s >>= 1;
            a -= s;
            if (a <= -100)
                break;
            if (s != 0) {
                b = count;
                continue;
            }
            // The step is used up and no threshold gave exactly one stretch, so all of this pass
            // are kept and the first becomes current.
            stretches = work;
            current = 0;
            break;
        }
    }
    return current >= 0;
}

bool CNoiseSampleFinder::Next() {
    if (!started)
        return false;
    if (current + 1 >= GetCount()) {
        std::vector<NoiseStretch> found;
        // Louder thresholds up to 0 dB, which finds nothing.
        for (;;) {
            // A step of 0 or less is replaced by 1 so that the loop reaches its end. From -50 with
            // step 5 it scans -45, -40 and so on to -5, and stops at 0 without scanning. The
            // raised threshold is kept, so a later call continues from there.
            threshold += step > 0 ? step : 1;
            if (threshold >= 0 || ScanNoiseStretches(range, length, span, threshold, &found) > 0 ||
                !MayGoOn())
                break;
        }
        if (found.empty())
            return false;
        // Appending keeps the earlier stretches within reach of Previous.
        stretches.insert(stretches.end(), found.begin(), found.end());
    }
    ++current;
    return true;
}

bool CNoiseSampleFinder::Previous() {
    if (current <= 0)
        return false;
    --current;
    return true;
}

// Moves only within the list, so Next walks the known stretches again before it scans further.
bool CNoiseSampleFinder::First() {
    if (stretches.empty())
        return false;
    current = 0;
    return true;
}

// From here the following Next starts a new scan.
bool CNoiseSampleFinder::Last() {
    if (stretches.empty())
        return false;
    current = GetCount() - 1;
    return true;
}

// The pointer leads into the vector, so it holds only until Search, Next, Start, Reset or Init
// changes the list.
const NoiseStretch* CNoiseSampleFinder::GetCurrent() const {
    return current >= 0 && current < GetCount() ? &stretches[static_cast<size_t>(current)] : nullptr;
}

} // namespace spectral
