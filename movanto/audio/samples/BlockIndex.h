// Finding the block of a sample that holds a value position. Constant time for page-sized
// blocks: the sample keeps an index over its blocks that is rebuilt when the chain has changed.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

// The block holding the value at index, or null (empty sample, index outside the chain).
BlockEntry* FindBlockEntry(SampleInfo* sample, int64_t index);
// Code that changes si_Blocks by hand calls this afterwards; freeing the sample memory too.
void InvalidateBlockIndex(SampleInfo* sample);
