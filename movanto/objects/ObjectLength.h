// Lengths of objects: the display length of photos and the crossfade at the end of visual objects,
// for one object, for the objects between the START and END markers and for all objects of the
// first track; and the slider scale of the length dialog. GUI thread.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// The kinds whose lengths the dialog sets: pictures, and visual objects for crossfades.
#define OBJECT_LENGTH_PICTURE_KINDS 0x2000u
#define OBJECT_LENGTH_VISUAL_KINDS 0x12010u

namespace objectlength {

constexpr long kSliderMax = 1000;

// The three linear segments of the slider: positions 0, 100, 800, 1000 stand for 0, 1 s, 1 min
// and 1 h at the rate.
struct Breakpoints {
    long position[4];
    int64_t length[4];
    int32_t rate;
};
// rate <= 0: the default rate.
Breakpoints MakeBreakpoints(int32_t rate);
// One frame at 25 frames per second.
int64_t MinimumLength(const Breakpoints& b);
// The segment whose range holds the value (a shared end belongs to the later one), -1 when none.
int SegmentOfLength(const Breakpoints& b, int64_t length);
int SegmentOfPosition(const Breakpoints& b, long position);
// The slider position of a length (0 for a length beyond the scale's ends).
long LengthToPosition(const Breakpoints& b, int64_t length);
// The length of a slider position, never below the minimum.
int64_t PositionToLength(const Breakpoints& b, long position);

} // namespace objectlength

// The object's timeline length becomes length samples, its end moving; its media and the position
// ceiling limit it. False, nothing changed, without arrangement or object, for a length not above
// 0, or when the object cannot take it. redraw: the track views are drawn again.
bool ChangePLELength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, int redraw, int flags);
// The crossfade into the next clip of the track becomes length samples, the object's end moving
// over the next clip. False, nothing changed, without a next clip, for a negative length, one the
// object cannot reach, or one as long as either clip.
bool SetObjectCrossfadeLength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, int redraw);
// The crossfade the object has into the next clip (its transition's length while they do not
// overlap).
int32_t GetObjectCrossfadeLength(ProjektInfo* arrangement, const PlayListEntry* object);
// Every picture (crossfades: visual object) of the arrangement starting in [from, to); the number
// of objects changed.
int32_t SetPictureLengthBetweenMarkers(ProjektInfo* arrangement, int32_t length, int32_t from, int32_t to);
int32_t SetCrossfadeLengthBetweenMarkers(ProjektInfo* arrangement, int32_t length, int32_t from, int32_t to);
// Every picture (visual object) of the first track.
int32_t SetAllPictureLengths(ProjektInfo* arrangement, int32_t length);
int32_t SetAllCrossfadeLengths(ProjektInfo* arrangement, int32_t length);
