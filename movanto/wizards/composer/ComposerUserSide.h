// The user's arrangement as the composer's engine reads it: its emotion markers reported one
// by one with their emotion of the style, and the check of a new emotion's length against the
// style's recommendation (asking to move its start).
#pragma once

#include "wizards/composer/ComposerRecords.h"

#include "model/Forward.h"

struct SStyleInfo;

// 4 without a style, 1 without a further emotion marker (or without an emotion for it), else 0
// with info filled; position becomes the marker's position. styleRate converts the marker's
// position into the style arrangement's samples (0: unchanged). Music objects (composer mark)
// not selected whose middle lies in the span make it keep its music unless varyAll.
int NextUserEmotionMarker(ProjektInfo* user, const SECAStyle* style, int32_t styleRate, bool varyAll,
                          SECAMarkerInfo* info, int32_t& position);
// A user position in style samples and back, to the nearest sample.
int32_t UserToStylePosition(int32_t position, int32_t userRate, int32_t styleRate);
int32_t StyleToUserPosition(int32_t position, int32_t userRate, int32_t styleRate);
// Asks (string 6440) when the emotion starting at the START marker would be shorter or longer
// than the style recommends; "Oui" writes the start to move to into position, "Non" accepts the
// length for this emotion.
void CheckEmotionLength(ProjektInfo* user, const SStyleInfo* style, SECAEmotion* emotion, int32_t rangeEnd,
                        int32_t& position);
// A length in seconds as the question shows it: the value and the string id of its unit.
void EmotionLengthForDisplay(double seconds, double* value, unsigned* unitId);
