// The attack finder: moves a position of an object's source to the nearest note attack after or
// before it, the first place where the level jumps above the noise after a steady stretch. The
// level of a frame is the signed value of its last channel, read through the program's 16-bit
// sample pointers. GUI thread.
#pragma once

#include "project/Forward.h"

#include <cstdint>

struct PlayListEntry;

// The largest level in the second from position (moved back to end at the project's end; the
// whole project when it is shorter) divided by 3; -1 without project, sample or data.
int32_t NoiseLevel(ProjektInfo* project, SampleInfo* sample, int32_t position);
// No rise of the peak level by more than the noise level over the 40 windows of 50 frames from
// position.
bool IsSteadyBefore(ProjektInfo* project, SampleInfo* sample, int32_t position);
// The attack after position in the source: a source position, the source's length when the
// search reaches the end, -1 when nothing can be searched (no source, no data, no noise level).
int32_t FindNextAttackIn(ProjektInfo* project, SampleInfo* sample, int32_t position);
// The attack before position: 0 below 50 frames or when no steady stretch can precede it, -1
// when the start is reached or the source is invalid.
int32_t FindPreviousAttackIn(ProjektInfo* project, SampleInfo* sample, int32_t position);
// The same on an object's source.
int32_t FindNextAttack(const PlayListEntry* object, int32_t position);
int32_t FindPreviousAttack(const PlayListEntry* object, int32_t position);
// The finder as the production wizards snap to it: the attack strictly after / before the
// source position, -1 when there is none (the source's end or start is no attack).
int32_t FindNextTransient(PlayListEntry* object, int32_t position);
int32_t FindPrevTransient(PlayListEntry* object, int32_t position);
