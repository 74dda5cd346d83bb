// The common element pool: numbered slots (one per memory type, 0..55) that hand out zero-filled
// records of one size and refill themselves a chunk at a time. A record goes back to the head of
// its slot's free list and is never returned to the heap; chunks live until DestroyCommonPool.
#pragma once

#include <cstdint>

#define POOL_SLOT_COUNT 56

// Records a slot adds per refill.
#define POOL_REFILL_COUNT 500

// Flags of CreateCommonPool and AllocElement.
#define POOL_FLAG_FIRST_CHUNK_ONLY 0x1u // CreateCommonPool fails when the slot already has a chunk
#define POOL_FLAG_REALTIME 0x2u         // AllocElement keeps 2 records back; FreeElement appends at the tail

// Pool slots the model and the engine draw from (each the slot of its record's memory type).
#define POOL_SLOT_PLE 1        // objects
#define POOL_SLOT_BLOCKENTRY 3 // block entries of sample memory
#define POOL_SLOT_RUBBER 27    // rubber-band curve points
#define POOL_SLOT_PEAK 35      // peak positions of the audio output
#define POOL_SLOT_DSPMARKER 46 // DSP markers of wave projects
#define POOL_SLOT_MARKER 51    // markers
#define POOL_SLOT_RANGE 54     // named ranges

// Memory type of the chunk records ("BE Pool").
#define MEMTYPE_POOL_CHUNK 4

// Adds one chunk of count records of size bytes to the slot. False for a slot outside 0..55, a
// count below 1, a size that is not positive or does not match the slot's record size, a chunk
// that would exceed the allocator's limit, a failed allocation, or (flag bit 0) a slot that
// already has a chunk.
bool CreateCommonPool(int32_t slot, int32_t size, int32_t count, uint32_t flags);

// A zero-filled record of size bytes from the slot, refilled with perChunk records when empty.
// Failures show "Error in CreateCommonPool" or "List error in AllocElement" with the caller's
// file and line and give null.
void* AllocElement(int32_t slot, int32_t size, const char* callerFile, int32_t callerLine, int32_t perChunk,
                   uint32_t flags);

// count records of size bytes from the slot under one lock, into out[0..count-1], refilled with
// chunks of perChunk records as needed. They are not zero-filled: for a caller that writes every
// byte. All or nothing: on failure nothing is taken, the message of AllocElement is shown and the
// result is false.
bool TakeElements(int32_t slot, int32_t size, const char* callerFile, int32_t callerLine, int32_t perChunk,
                  void** out, int32_t count);

// Puts the record back at the head of its slot (at the tail with POOL_FLAG_REALTIME). A null
// record, a slot above 55, or a record that is not one of the slot's is ignored (the last is
// traced).
void FreeElement(void* element, int32_t slot, uint32_t flags);

// FreeElement for count records of one slot under one lock, each checked as FreeElement does.
void GiveBackElements(int32_t slot, void* const* elements, int32_t count);

// Frees every chunk of every slot. Records still handed out become invalid.
void DestroyCommonPool();

// Figures for the diagnostics and the tests.
int32_t GetPoolFreeCount(int32_t slot);
int32_t GetPoolChunkCount(int32_t slot);
int32_t GetPoolElementSize(int32_t slot);
