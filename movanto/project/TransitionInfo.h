// The stored form of a transition (kind, durations, overlap, the file or name it uses) as the
// transition preset file keeps it ("trni"). The transitions themselves read and write the objects
// (titles/Transitions); the preset file reaches them through its hooks (TransitionPresetFile.h).
// Without them, the record is kept with the object in its second project-file block.
#pragma once

#include "project/Forward.h"

#include <cstdint>
#include <vector>

// Unset values of an object's transition.
#define TRANSITION_DURATION_UNSET static_cast<int32_t>(0x80000000u)
#define TRANSITION_OVERLAP_UNSET (-1)
#define TRANSITION_NAME_SIZE 260

struct TransitionFields {
    int32_t kind = 0;
    int32_t duration = TRANSITION_DURATION_UNSET; // samples
    int32_t overlap = TRANSITION_OVERLAP_UNSET;   // samples
    int32_t secondDuration = 0;                   // samples (kind 6)
    char fileName[TRANSITION_NAME_SIZE] = {};
    // The video-effect data of the following object a preset of kind 5 or 7 brings ("vfx "),
    // kept for the video code, which applies it.
    bool hasFollowerVfx = false;
    std::vector<uint8_t> followerVfx;
};

// The stored form ("trni", 304 bytes) as its fields.
struct TransitionPresetInfo {
    int32_t kind = 9;
    double durationMs;
    double secondDurationMs;
    char fileName[TRANSITION_NAME_SIZE] = {};
    int32_t followerMode = 0;
    double overlapMs;
    double overlap2Ms;
    TransitionPresetInfo();
};

// The record kept with an object while the transitions are not there to apply it.
class CStoredTransition {
public:
    // From the object (its record, or an empty transition of kind 0 when it has none).
    explicit CStoredTransition(const PlayListEntry* object);
    // From a stored record at the arrangement's sample rate (the header's rate when the
    // arrangement is null or has none). Values not given take the defaults of the kind.
    CStoredTransition(const TransitionPresetInfo& info, const std::vector<uint8_t>* followerVfx,
                    const ProjektInfo* arrangement, int32_t headerRate);

    const TransitionFields& Fields() const { return m_Fields; }
    // The default duration and overlap of the kind at a sample rate (samples).
    static int32_t DefaultDuration(int32_t kind, int32_t rate);
    static int32_t DefaultOverlap(int32_t kind, int32_t rate);
    // The duration and overlap with unset values replaced by the kind's defaults.
    int32_t EffectiveDuration(int32_t rate) const;
    int32_t EffectiveOverlap(int32_t rate) const;

    // Gives the object this transition: false for a null object or when memory is out.
    bool ApplyToObject(PlayListEntry* object) const;

private:
    TransitionFields m_Fields;
};

// The follower mode code of an object: the two low bits of its flag word, plus 4 and 8 for the
// selected and the changed bit.
int32_t GetFollowerModeCode(const PlayListEntry* object);
