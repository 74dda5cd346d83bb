// Texts that name effects, and the object's video mix (keying) mode.
#pragma once

#include "model/records/EffFlags.h"
#include "model/Forward.h"

#include <cstdint>
#include <string>

// DescribeEffectSet colour flag: the colour effects are named "..._bright".
#define SFX_DESCRIBE_COLOUR_BRIGHT 0x2000u

// prefix + name + suffix for every effect of the set, ids upwards.
std::string DescribeEffectSet(const CEffFlags& set, uint32_t gammaBits, uint32_t colourFlags, bool noNote,
                              const char* prefix, const char* suffix);
// Two blanks and the name of every listed effect that is on or has its curve on.
std::string DescribeObjectEffects(const PlayListEntry* object);

// Mix mode masks of the words (word 0 ple_PictureFlags, word 1 ple_PictureFlags2, word 2
// ple_PictureFlags3).
#define VIDEO_MIX_MASK_WORD0 0x66007C00u
#define VIDEO_MIX_MASK_WORD2 0x3000u
#define GRAPHIC_SOLID 0x400u
#define GRAPHIC_BLUE_BOX 0x800u
#define GRAPHIC_COLOR_KEYING 0x1000u
#define GRAPHIC_BLACK_KEYING 0x2000u
#define GRAPHIC_WHITE_KEYING 0x4000u
#define GRAPHIC_RELIEF 0x2000000u
#define GRAPHIC_ADD_MIX 0x4000000u
#define GRAPHIC_GREEN_BOX 0x20000000u
#define GRAPHIC_ALPHA_KEYING 0x40000000u
#define GRAPHIC2_GHOST 0x1000u
#define GRAPHIC2_WATER 0x2000u

// The GRAPHIC_ name of the first mode set (priority order); empty for none. Word 1 is ignored.
const char* GetVideoMixModeName(uint32_t word0, uint32_t word1, uint32_t word2);
// Its text id; -1 for none.
int32_t GetVideoMixModeTextId(uint32_t word0, uint32_t word1, uint32_t word2);
// Masks the flag for the word; true when exactly one mode remains (else traced, flag 0).
bool CheckVideoMixFlag(int32_t index, uint32_t& flag);
// Replaces the mix mode (one per object) with the flag; false and no change when refused.
bool SetVideoMixFlag(uint32_t& word0, uint32_t& word1, uint32_t& word2, int32_t index, uint32_t flag);
