// The 4:3/16:9 switch of the current video object's source, the centred 16:9 crop of a 4:3
// picture, and the partner of a track of a stereo pair. GUI thread.
#pragma once

#include "model/Forward.h"

#include <cstdint>

#define CMD_VIDEO_16_TO_9 34978
#define CMD_CROP_16_TO_9 34979

// 1 when the arrangement is open, has a current object whose source is a video wave project and
// that source is 16:9 (within 1e-6); else 0.
int IsVideo16To9(ProjektInfo* arrangement);
void ToggleVideo16To9(ProjektInfo* arrangement);
// 1 under the same conditions when the object's crop (effect 86) is on.
int IsCropTo16To9On(ProjektInfo* arrangement);
void ToggleCropTo16To9(ProjektInfo* arrangement);
// The crop rectangle in effect values 86..89; the whole picture switches the crop off.
void SetObjectCropRect(PlayListEntry* object, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The right track's preceding track, the left track's following one, else null.
SampleInfo* GetStereoPartnerTrack(SampleInfo* track);
