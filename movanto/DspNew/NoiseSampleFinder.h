// The noise-sample finder: stretches of an object's audio that hold nothing but low-level noise,
// for the user to listen to one after the other and to take one as the denoiser's noise sample.
// A stretch qualifies when every frame of it stays at or below a level threshold for the length
// asked for, it does not start on digital silence and holds at most 10 ms of silent frames. The
// search adapts the threshold (up while nothing is found, down while several are) so that it ends
// on the quietest single stretch.
//
// GUI thread only; a scan reads the object's sample memory and stops when the processing-allowed
// flags are cleared.
#pragma once

#include "DspNew/BlockTransfer.h"
#include "model/Forward.h"

#include <cstdint>
#include <vector>

namespace spectral {

// Source frames first to last (inclusive) and the threshold at which they were found.
struct NoiseStretch {
    int32_t first = 0, last = 0, thresholdDb = 0;
};

// What a scan reads: frames start to end (inclusive) of the source, which gives two values a
// frame (a mono sample twice), 16-bit scale.
struct NoiseScanRange {
    FrameSource source;
    int32_t rate = 44100;
    int64_t start = 0, end = -1;
};

// floor(10^(dB / 20) x 32768): the highest frame level of a stretch found at the threshold.
int32_t NoiseThresholdLevel(int32_t thresholdDb);

// The stretches of lengthFrames frames at thresholdDb within the range, at most spanSeconds of
// source from its start, into `out` (cleared first). A frame's level is the mean of its two
// absolute values (integer division). Answers their number.
int32_t ScanNoiseStretches(const NoiseScanRange& range, int32_t lengthFrames, int32_t spanSeconds,
                           int32_t thresholdDb, std::vector<NoiseStretch>* out);

// The scan range of an arrangement object: its source span, moved on by the arrangement's marker
// "S" and back by its marker "E" when they lie strictly inside the object. False without object
// or sample.
bool NoiseScanRangeOfObject(const PlayListEntry* object, ProjektInfo* arrangement, NoiseScanRange* range);

class CNoiseSampleFinder {
public:
    explicit CNoiseSampleFinder(int32_t startThresholdDb = -50) { Init(startThresholdDb); }
    void Init(int32_t startThresholdDb);
    // Forgets what was found and prepares stretches of lengthMs at thresholds stepping by stepDb;
    // with `search` searches at once. False for a range without frames, else what Search answers
    // (true without search).
    bool Start(const NoiseScanRange& range, int32_t lengthMs, int32_t stepDb, bool search);
    // Converges on the quietest single stretch; true when a current stretch exists afterwards.
    bool Search();
    // The next stretch; past the last one scans at louder thresholds up to 0 dB. False when none
    // was found there (the current stays).
    bool Next();
    // The one before the current: false at the first.
    bool Previous();
    // The first or last stretch: false when there is none.
    bool First();
    bool Last();
    void Reset();

    int32_t GetCount() const { return static_cast<int32_t>(stretches.size()); }
    int32_t GetCurrentIndex() const { return current; }
    // null when none is current.
    const NoiseStretch* GetCurrent() const;
    int32_t GetThreshold() const { return threshold; }
    int32_t GetLength() const { return length; }

private:
    int32_t threshold = -50, startThreshold = -50;
    int32_t lengthMs = 500, length = 0, step = 5, span = 300;
    int32_t current = -1;
    NoiseScanRange range;
    bool started = false;
    std::vector<NoiseStretch> stretches;
};

} // namespace spectral
