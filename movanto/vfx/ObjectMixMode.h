// The mix mode of a video or picture object: one of nine exclusive bits of its mix word.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// The modes in table order; their union.
extern const uint32_t kObjectMixModes[9];
#define OBJECT_MIX_MODE_MASK 0x66007C00u
#define OBJECT_MIX_MODE_RESET 0x400u

// The first mode bit (in table order) the object carries; 0 for none or no object.
uint32_t GetObjectMixMode(const PlayListEntry* object);
// Makes bits the object's mode; true when its mix word changed.
bool SetObjectMixMode(PlayListEntry* object, uint32_t bits, ProjektInfo* arrangement = nullptr);
