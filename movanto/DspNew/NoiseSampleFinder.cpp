#include "DspNew/NoiseSampleFinder.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace spectral {

namespace {

constexpr int32_t kChunk = 8192; // frames read at a time
constexpr int32_t kSilentLevel = 2;

// Frames from `offset` on into `values` (two a frame); the number read.
int32_t ReadChunk(const FrameSource& source, int64_t offset, int32_t count, std::vector<float>& values) {
    count = static_cast<int32_t>(std::min<int64_t>(count, source.length - offset));
    if (count <= 0)
        return 0;
    if (source.memory) {
        for (int32_t i = 0; i < 2 * count; ++i)
            values[static_cast<size_t>(i)] =
                source.memoryFloat ? static_cast<const float*>(source.memory)[2 * offset + i] * 32768.0f
                                   : static_cast<const int16_t*>(source.memory)[2 * offset + i];
        return MayGoOn() ? count : 0;
    }
    ReadFrameBlock(values.data(), source, 0, count, offset, false, true);
    return MayGoOn() ? count : 0;
}

} // namespace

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
    const int64_t last = std::min({range.end, limit, range.source.length - 1});
    const int32_t level = NoiseThresholdLevel(thresholdDb);
    const int32_t silenceLimit = rate / 100;
    std::vector<float> values(2 * kChunk);
    int32_t run = 0, silent = 0;
    int64_t first = 0;
    for (int64_t p = std::max<int64_t>(range.start, 0); p <= last;) {
        const int32_t got =
            ReadChunk(range.source, p, static_cast<int32_t>(std::min<int64_t>(kChunk, last - p + 1)), values);
        if (got <= 0)
            break;
        for (int32_t i = 0; i < got; ++i, ++p) {
            const int32_t a = std::abs(static_cast<int32_t>(values[static_cast<size_t>(2 * i)]));
            const int32_t b = std::abs(static_cast<int32_t>(values[static_cast<size_t>(2 * i + 1)]));
            const int32_t v = (a + b) / 2;
            if (v <= kSilentLevel)
                ++silent;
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
    r.source.length = sample->si_Channels == 2 ? sample->si_Size / 2 : sample->si_Size;
    r.rate = sample->si_SampleRate > 0 ? sample->si_SampleRate : 44100;
    // The source span before time-stretching; objects that never had one use their plain span.
    if (object->ple_OrigEndSample > object->ple_OrigStartSample) {
        r.start = object->ple_OrigStartSample;
        r.end = object->ple_OrigEndSample;
    } else {
        r.start = object->ple_StartSample;
        r.end = int64_t{object->ple_EndSample} - 1;
    }
    if (arrangement) {
        const MarkerListEntry* s = FindMarkerByName(arrangement, "S");
        if (s && s->mle_StartSample > object->ple_StartZeit && s->mle_StartSample < object->ple_EndZeit)
            r.start += s->mle_StartSample - object->ple_StartZeit;
        const MarkerListEntry* e = FindMarkerByName(arrangement, "E");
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

void CNoiseSampleFinder::Reset() {
    stretches.clear();
    current = -1;
    threshold = startThreshold;
    started = false;
}

bool CNoiseSampleFinder::Start(const NoiseScanRange& r, int32_t ms, int32_t stepDb, bool search) {
    Reset();
    if ((!r.source.first && !r.source.memory) || r.source.length <= 0)
        return false;
    range = r;
    lengthMs = ms;
    length = static_cast<int32_t>(std::floor(ms * double(r.rate > 0 ? r.rate : 44100) * 0.001));
    threshold = startThreshold;
    step = stepDb;
    span = 300;
    started = true;
    return search ? Search() : true;
}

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
            a = std::min(a + s, 0);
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
            threshold += step > 0 ? step : 1;
            if (threshold >= 0 || ScanNoiseStretches(range, length, span, threshold, &found) > 0 ||
                !MayGoOn())
                break;
        }
        if (found.empty())
            return false;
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

bool CNoiseSampleFinder::First() {
    if (stretches.empty())
        return false;
    current = 0;
    return true;
}

bool CNoiseSampleFinder::Last() {
    if (stretches.empty())
        return false;
    current = GetCount() - 1;
    return true;
}

const NoiseStretch* CNoiseSampleFinder::GetCurrent() const {
    return current >= 0 && current < GetCount() ? &stretches[static_cast<size_t>(current)] : nullptr;
}

} // namespace spectral
