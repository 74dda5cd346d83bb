// The onset and beat detector: peak levels of 1000-sample frames and their ten 100-sample
// sub-frames (16-bit scale, full scale 32767) find the attacks; each beat is placed on the
// sub-frame where its attack begins and snapped back to the zero crossing before it. All state
// sits in fixed arrays sized when the tracker is made, so a block allocates nothing; the
// constants are those of 44100 Hz material and are not scaled for other rates.
#pragma once

#include "project/Forward.h"

#include <cstdint>

namespace beats {

constexpr int32_t kFrame = 1000;
constexpr int32_t kSubFrame = 100;
constexpr int32_t kSubFrames = 10;
// Largest block the previous-block copy keeps (values).
constexpr int32_t kMaxBlockValues = 4 * 16000;
// Ring sizes of the beat list: the tempo analysis and the grain engine.
constexpr int32_t kAnalysisRing = 100;
constexpr int32_t kEngineRing = 15000;

struct BeatList {
    int32_t positions[kEngineRing] = {};
    int32_t writeIndex = 0;
    int32_t ringSize = kAnalysisRing; // W: wraps at this many entries
    int32_t lastRegistered = 0;
};

struct BeatTracker {
    int32_t mode = 0;
    int32_t frameSample = 0;    // sample counter inside the current frame
    int64_t streamPosition = 0; // running position of the stream (frames)
    int32_t frameCount = 0;
    int32_t peak = 0, peak1 = 0, peak2 = 0;
    int32_t minDistance = 2500;
    int32_t subPeaks[kSubFrames] = {};
    int32_t previousSubPeaks[kSubFrames] = {};
    int32_t subMax = 0, subIndex = 0;
    bool quietStart = false;
    int32_t firstBeatFlag = 1;
    int32_t firstBeat = 0;
    int32_t lastBeat = 0;
    float sensitivity = 48.0f;
    int32_t* outsideRing = nullptr; // the grain engine's ring of beat positions (kEngineRing)
    int32_t outsideIndex = 0;
    float peakRing[kSubFrames] = {};
    int32_t peakRingIndex = 0;
    bool searchFlag = false; // the tempo search of the wizard: the threshold follows S
    bool runFlag = true;     // cleared by the user to stop
    // The previous block (values as given) for the zero-crossing walk.
    float previousBlock[kMaxBlockValues] = {};
    int32_t previousFrames = 0;
    bool endAppended = false; // the end bound closed the list
};

struct BeatBlock {
    const float* block = nullptr; // 16-bit scale, interleaved when stereo
    int32_t length = 0;           // sample frames
    int32_t blockStart = 0;       // stream position of the first frame
    bool mono = false;
    int32_t analysisStart = 0; // entered as the first list entry on the first block
    int64_t totalLength = 0;   // frames; bounds the frame count
    bool noRefinement = false;
    bool firstBlock = false;
    int32_t startOffset = 0;
    bool markerMode = false;        // a "Beat" marker for every beat into project
    ProjektInfo* project = nullptr; // where markers go
    int32_t endBound = INT32_MAX;   // beats after this are not registered
    BeatList* list = nullptr;
};

// The threshold T and minimum beat distance D of one call.
int32_t BeatThreshold(const BeatTracker& t);
int32_t MinimumBeatDistance(int32_t threshold);

void ResetBeatTracker(BeatTracker* t, int32_t mode);
// Runs the whole frames the block completes; false when the run flag stopped it or the frame
// count reached the total length.
bool DetectBeats(BeatTracker* t, const BeatBlock& b);
// The onset sub-frame (-9 to 9) of the current frame from its sub-frame peaks and the previous
// frame's (exposed for the tests).
int32_t LocateOnset(BeatTracker* t, bool noRefinement);

// The list unrolled oldest first into out (at most ringSize entries; zeros skipped): the count.
int32_t UnrollBeatList(const BeatList& list, int32_t* out, int32_t capacity);

} // namespace beats
