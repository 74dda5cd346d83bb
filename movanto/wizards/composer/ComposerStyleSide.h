// The style arrangement as the composer's engine reads it: its emotion markers, tracks, the
// group that fills most of a span, and the objects of a group.
#pragma once

#include "wizards/composer/ComposerRecords.h"

#include "model/Forward.h"

// The tempo: the arrangement's own, or its beat information's for a wave project; 125 without.
double StyleArrangementTempo(ProjektInfo* style);
bool NextStyleMarker(ProjektInfo* style, int32_t& position, SECAVIPMarker* marker);
bool NextStyleTrack(ProjektInfo* style, SECATrack* track);
// The group other than the one given with the most objects and length between the position and
// the next emotion marker; among equal groups the one the map walks last.
bool DominantGroup(ProjektInfo* style, int32_t& position, int32_t& group);
int32_t CountStyleGroupObjects(ProjektInfo* style, int32_t group);
bool NextStyleGroupObject(ProjektInfo* style, float fallbackTempo, int32_t group, SECALoop* loop,
                          int32_t& ordinal, int32_t& trackNumber);
