// The onset and beat detector (see BeatDetector.h).
#include "DspNew/BeatDetector.h"

#include "DspNew/BeatMarkers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace beats {

namespace {

// The sub-frame peak i of the current frame (i >= 0) or of the previous one (i < 0).
int32_t SubPeak(const BeatTracker* t, int32_t i) {
    // Index -1 is the last sub-frame of the previous frame. LocateOnset goes back as far as -10,
    // so a frame needs at least 10 sub-frames.
    return i >= 0 ? t->subPeaks[i] : t->previousSubPeaks[i + kSubFrames];
}

int32_t Channels(const BeatBlock& b) {
    return b.mono ? 1 : 2;
}

// The value the zero-crossing walk compares at stream position q: 2 * L in stereo, x in mono;
// false when neither the block nor the previous block holds it.
bool WalkValue(const BeatTracker* t, const BeatBlock& b, int64_t q, float* v) {
    // Only the left channel is looked at in stereo. The doubling does not change the sign, which
    // is all the walk tests.
    const int32_t ch = Channels(b);
    if (q >= b.blockStart && q < static_cast<int64_t>(b.blockStart) + b.length) {
        const float x = b.block[(q - b.blockStart) * ch];
        *v = ch == 2 ? 2.0f * x : x;
        return true;
    }
    // The kept frames end right where the block begins: with a block at 5000 and 1000 frames kept,
    // positions 4000 to 4999 come from the previous block.
    const int64_t previousStart = static_cast<int64_t>(b.blockStart) - t->previousFrames;
    if (q < b.blockStart && q >= previousStart) {
        const float x = t->previousBlock[(q - previousStart) * ch];
        *v = ch == 2 ? 2.0f * x : x;
        return true;
    }
    return false;
}

// Walks back from the onset to the sample where a negative value follows one that is not.
int32_t SnapToZeroCrossing(const BeatTracker* t, const BeatBlock& b, int32_t onset) {
    float later = 0, earlier = 0;
    if (!WalkValue(t, b, onset, &later))
        return onset;
    // With -0.1 at 998 and 0.2 at 997, an onset at 1000 moves to 998. The walk gives up after 250
    // steps or where the samples end, and the onset then stays where it was.
    for (int32_t step = 0; step < 250; ++step) {
        if (!WalkValue(t, b, static_cast<int64_t>(onset) - step - 1, &earlier))
            return onset;
        if (later < 0.0f && !(earlier < 0.0f))
            return onset - step;
        later = earlier;
    }
    return onset;
}

// Looks at every slot, also those not yet written.
bool InList(const BeatList* list, int32_t position) {
    for (int32_t i = 0; i < list->ringSize; ++i)
        if (list->positions[i] == position)
            return true;
    return false;
}

void Append(BeatList* list, int32_t position) {
    list->positions[list->writeIndex] = position;
    // The index wraps, so a full ring loses its oldest entry first.
    if (++list->writeIndex >= list->ringSize)
        list->writeIndex = 0;
}

// Level of one frame: |L| + |R| as 16-bit integers (floats truncated), 2 * |x| in mono.
int32_t Level(const float* f, bool mono) {
    // Clamped before the conversion, because converting a float beyond the integer's range is
    // undefined; NaN and infinity count as silence. Mono is doubled so that the same thresholds
    // serve both layouts: 3000.7 in mono gives 6000, as do 3000 and -3000 in stereo.
    auto integer = [](float x) {
        if (!std::isfinite(x))
            return 0;
        return static_cast<int32_t>(std::clamp(x, -65536.0f, 65536.0f));
    };
    return mono ? 2 * std::abs(integer(f[0])) : std::abs(integer(f[0])) + std::abs(integer(f[1]));
}

void KeepPreviousBlock(BeatTracker* t, const BeatBlock& b) {
    const int32_t ch = Channels(b);
    const int32_t frames = std::min(b.length, kMaxBlockValues / ch);
    // The end of the block is what the next block's walk reaches.
    std::memcpy(t->previousBlock, b.block + static_cast<size_t>(b.length - frames) * ch,
                sizeof(float) * static_cast<size_t>(frames) * ch);
    // Tells WalkValue how far back the kept samples reach.
    t->previousFrames = frames;
}

} // namespace

int32_t BeatThreshold(const BeatTracker& t) {
    // A sensitivity of 50 gives 2500, 99 gives 50 and 100 gives 0; without the search flag the
    // threshold is fixed.
    return t.searchFlag ? static_cast<int32_t>((10000.0 - 100.0 * t.sensitivity) * 0.5) : 4000;
}

int32_t MinimumBeatDistance(int32_t threshold) {
    // The tests run from the largest bound down and the last one that holds wins, so their order
    // matters. A threshold of 150 passes through 1900 and 1600 and ends at 1300; 50 gives 750.
    int32_t d = 2500;
    if (threshold < 600)
        d = 1900;
    if (threshold < 400)
        d = 1600;
    if (threshold < 200)
        d = 1300;
    if (threshold < 100)
        d = 1000;
    if (threshold <= 50)
        d = 750;
    if (threshold < 10)
        d = 450;
    return d;
}

// Clears the running state only. The sensitivity, the search and run flags and the outside ring
// keep their values.
void ResetBeatTracker(BeatTracker* t, int32_t mode) {
    t->mode = mode;
    t->frameSample = 0;
    t->streamPosition = 0;
    t->frameCount = 0;
    t->peak = t->peak1 = t->peak2 = 0;
    std::fill(std::begin(t->subPeaks), std::end(t->subPeaks), 0);
    std::fill(std::begin(t->previousSubPeaks), std::end(t->previousSubPeaks), 0);
    std::fill(std::begin(t->peakRing), std::end(t->peakRing), 0.0f);
    t->subMax = t->subIndex = 0;
    t->peakRingIndex = 0;
    t->quietStart = false;
    t->lastBeat = 0;
    t->outsideIndex = 0;
    t->firstBeatFlag = 1;
    t->firstBeat = 0;
    // Makes the old contents of previousBlock unreachable, so they need no clearing.
    t->previousFrames = 0;
    t->endAppended = false;
}

// Gives a sub-frame index relative to the current frame, negative when the onset lies in the
// previous one. From the strongest sub-frame it searches backwards for the steepest rise, then may
// move the result to the edge of the quiet before it.
int32_t LocateOnset(BeatTracker* t, bool noRefinement) {
    int32_t j = 0;
    for (int32_t i = 1; i < kSubFrames; ++i)
        if (t->subPeaks[i] > t->subPeaks[j])
            j = i;
    int32_t onset = j;
    bool found = false;
    double best = 0;
    for (int32_t i = j; i >= -9; --i) {
        // Weighing the rise against the root of the two levels favours one out of quiet: 100 to
        // 4000 scores about 61, 10000 to 16000 only about 37.
        const double rise = SubPeak(t, i) - SubPeak(t, i - 1);
        double noise = std::sqrt(std::max(0.0, static_cast<double>(SubPeak(t, i)) + SubPeak(t, i - 1)));
        if (noise < 1e-6)
            noise = 1.0;
        if (rise >= 2500 && (!found || rise / noise > best)) {
            best = rise / noise;
            onset = i;
            found = true;
        }
    }
    // Without a strong rise, the largest one of at least 500 is taken unweighted; without that the
    // strongest sub-frame itself stays the onset.
    if (!found)
        for (int32_t i = j; i >= -9; --i) {
            const double rise = SubPeak(t, i) - SubPeak(t, i - 1);
            if (rise >= 500 && (!found || rise > best)) {
                best = rise;
                onset = i;
                found = true;
            }
        }
    const int32_t m = onset + 1;
    // The refinement needs the sub-frame after the onset to lie in the current frame and not be
    // its first.
    if (noRefinement || m >= kSubFrames || m <= 0)
        return onset;
    int32_t q = SubPeak(t, m), quiet = 0, drop = 0, step = 0;
    bool dropFound = false;
    // Levels of 6000, 4600, 2000 and 30 at sub-frames 5, 4, 3 and 2 first give onset 4, by the
    // rise of 2600. The walk then finds the drop at 2 and moves the onset to 3.
    for (int32_t i = m - 1; i >= -9; --i, ++step) {
        const int32_t p = SubPeak(t, i);
        if (p < 1250) {
            ++quiet;
            if (!dropFound) {
                // The first drop is kept. Until one is found, q follows the level down, so a slow
                // decay is judged step by step.
                if (q - p > 4000 || (p < 400 && q - p > 1300) || p < 50) {
                    dropFound = true;
                    drop = i;
                } else {
                    q = p;
                }
            }
        } else {
            quiet = 0;
            q = p;
        }
        // Stays set until ResetBeatTracker clears it.
        if (step < 5 && p < 4000)
            t->quietStart = true;
        // Three quiet sub-frames in a row end the walk; a louder one starts the count again.
        if (quiet > 2)
            break;
    }
    if (SubPeak(t, m) > 2500 && dropFound)
        onset = drop + 1;
    return onset;
}

// Goes through the block frame by frame and returns true once it is used up, false when the run
// flag is off or the frame limit is reached. The tracker carries a started frame over to the next
// call, so blocks need not match frames but must arrive in stream order.
bool DetectBeats(BeatTracker* t, const BeatBlock& b) {
    const int32_t threshold = BeatThreshold(*t);
    int32_t distance = MinimumBeatDistance(threshold);
    t->minDistance = distance;
    BeatList* list = b.list;
    bool firstBlock = b.firstBlock;
    if (firstBlock && list)
        Append(list, b.analysisStart);
    // Only whole frames within the total length count; a length of 0 sets no limit.
    const int64_t maxFrames = b.totalLength > 0 ? b.totalLength / kFrame : INT64_MAX;
    const int32_t ch = Channels(b);
    int32_t i = 0;
    for (;;) {
        if (!t->runFlag || t->frameCount >= maxFrames)
            return false;
        bool ready = false;
        while (i < b.length) {
            if (t->frameSample == 0)
                t->peak = 0;
            const int32_t v = b.block ? Level(b.block + static_cast<size_t>(i) * ch, b.mono) : 0;
            t->peak = std::max(t->peak, v);
            t->subMax = std::max(t->subMax, v);
            ++i;
            ++t->streamPosition;
            // A frame has to hold exactly kSubFrames of these steps, since the index returns to 0
            // only at the frame's end.
            if (++t->frameSample % kSubFrame == 0) {
                t->subPeaks[t->subIndex++] = t->subMax;
                t->subMax = 0;
            }
            if (t->frameSample == kFrame) {
                t->frameSample = 0;
                t->subIndex = 0;
                ready = true;
                break;
            }
        }
        // The block ended inside a frame. Its samples are kept for the next block's walk back to a
        // zero crossing.
        if (!ready) {
            KeepPreviousBlock(t, b);
            // The end bound closes the list once, at the write index, which wraps as every
            // write does.
            if (list && !t->endAppended && t->streamPosition >= static_cast<int64_t>(b.endBound) - 1) {
                Append(list, b.endBound);
                t->endAppended = true;
            }
            return true;
        }
        // The frame is ready.
        t->peakRing[t->peakRingIndex] = static_cast<float>(t->peak);
        // The current peak is stored already, so these are the two frames before it. Adding
        // kSubFrames keeps the index from going negative; after a reset the missing frames read as
        // 0.
        t->peak1 = static_cast<int32_t>(t->peakRing[(t->peakRingIndex + kSubFrames - 1) % kSubFrames]);
        t->peak2 = static_cast<int32_t>(t->peakRing[(t->peakRingIndex + kSubFrames - 2) % kSubFrames]);
        const int32_t frameStart = t->frameCount * kFrame;
        bool onsetFound = false;
        int32_t onset = 0;
        if (firstBlock && t->frameCount == 0) {
            // Holds for the rest of this call. The onset at 460 needs it: measured from a last
            // beat of 0 it is just beyond 450.
            distance = 450;
            firstBlock = false;
            if (b.startOffset == 0) {
                onset = 460;
                onsetFound = true;
            }
        }
        // The peak must stand out from both frames. At threshold 4000, a peak of 7000 after 3500
        // and 2000 fails, because it is only 3500 above the older one.
        if (!onsetFound && static_cast<float>(t->peak) - static_cast<float>(t->peak1) > threshold &&
            static_cast<float>(t->peak) - static_cast<float>(t->peak2) > threshold) {
            // Placed 50 samples ahead of the sub-frame's start, and in an earlier frame when the
            // index is negative.
            onset = frameStart + kSubFrame * LocateOnset(t, b.noRefinement) - 50;
            onsetFound = true;
        }
        if (onsetFound && t->peak > 200 && onset - t->lastBeat > distance && list) {
            const int32_t beat = SnapToZeroCrossing(t, b, onset);
            if (beat <= b.endBound) {
                if (b.markerMode) {
                    InsertBeatMarker(beat + b.startOffset, "Beat", b.project);
                    t->lastBeat = beat;
                }
                const bool skipTest = b.firstBlock && t->firstBeatFlag;
                if (skipTest || !InList(list, beat)) {
                    list->positions[list->writeIndex] = beat;
                    if (!b.markerMode) {
                        if (t->outsideRing &&
                            (t->mode == 0 || t->mode == 1 || t->mode == 4 || t->mode == 6)) {
                            t->outsideRing[t->outsideIndex] = beat;
                            // Wraps at the list's size, so the outside ring needs at least that
                            // many entries.
                            if (++t->outsideIndex >= list->ringSize)
                                t->outsideIndex = 0;
                        }
                        if (++list->writeIndex >= list->ringSize)
                            list->writeIndex = 0;
                        list->lastRegistered = beat;
                    }
                }
                // Set for a position already in the list too, so the minimum distance counts from
                // it as well.
                t->lastBeat = beat;
                if (t->firstBeatFlag && beat != 0) {
                    t->firstBeat = beat;
                    t->firstBeatFlag = 0;
                }
            }
        }
        t->peakRingIndex = (t->peakRingIndex + 1) % kSubFrames;
        // Has to follow LocateOnset, which still needs the older values, and precede the next
        // frame, which overwrites subPeaks.
        std::memcpy(t->previousSubPeaks, t->subPeaks, sizeof t->subPeaks);
        ++t->frameCount;
    }
}

int32_t UnrollBeatList(const BeatList& list, int32_t* out, int32_t capacity) {
    const int32_t w = list.ringSize;
    // A non-zero entry at the write index means the ring has wrapped: it is the oldest.
    const bool wrapped = list.positions[list.writeIndex] != 0;
    const int32_t from = wrapped ? list.writeIndex : 0;
    const int32_t count = wrapped ? w : list.writeIndex;
    int32_t n = 0;
    // Too small a capacity cuts off the newest entries.
    for (int32_t k = 0; k < count && n < capacity; ++k)
        out[n++] = list.positions[(from + k) % w];
    return n;
}

} // namespace beats
