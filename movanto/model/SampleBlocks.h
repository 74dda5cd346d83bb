// The page-sized blocks of a sample's data: the block-entry records, splitting a sample's data
// into blocks, and the look-ups on them.
#pragma once

#include "audio/samples/BlockIndex.h"
#include "model/records/CountedList.h"
#include "model/records/SampleInfo.h"
#include "model/Forward.h"

#include <cstdint>

#define POOL_BLOCKENTRY 3

// A block entry from pool 3, all zero; null when the pool is exhausted (no message).
BlockEntry* AllocBlockEntry();
void FreeBlockEntry(BlockEntry* entry);
// Removes and frees every entry of the list; returns null.
void* FreeBlockEntryList(TListHeader* list, int32_t* counter);

// Describes count samples of bytesPerSample bytes as page-sized blocks without data memory,
// appended to si_Blocks; si_Size grows by the samples covered. False when a block entry is
// missing ("No BlockEntry in AllocSampleMem"; the blocks made so far stay) or when the sample
// positions would leave the 32-bit range.
bool AllocSampleMem(SampleInfo* sample, int32_t bytesPerSample, int64_t count);

// The last block of si_Blocks, or null.
BlockEntry* FindLastBlockEntry(SampleInfo* sample);

// The first page of SbGlobals' page list that holds this block of this sample, or null.
PageEntry* FindPageForBlock(SampleInfo* sample, BlockEntry* block);
