// Zero-filled blocks of the effect code through the typed allocator (type 32 for effect buffers,
// 31 for the exchange buffers of fill records), counted so that a caller can see whether a path
// allocates, and with a failure switch for the out-of-memory paths.
#pragma once

#include <cstdint>

enum : int32_t { EFFECT_MEMORY = 32, EXCHANGE_MEMORY = 31 };

void* EffectAlloc(int32_t size, int32_t type = EFFECT_MEMORY);
void EffectFree(void* block, int32_t size, int32_t type = EFFECT_MEMORY);

// Allocations made through EffectAlloc since the start of the process.
int64_t EffectAllocationCount();
// After `after` further successful allocations every allocation fails; -1 switches it off.
void SetEffectAllocationFailure(int32_t after);
