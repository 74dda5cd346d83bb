// HdMemBlock: the library's growable, zero-filled byte block. A block is referred to by the
// address of its data; a 16-byte header lies in front of it. Capacity is a whole number of
// 4096-byte pages with at least 32 bytes of slack. A null block reads as size 0xFFFFFFFF.
#pragma once

#include "api/HdErrors.h"

#include <cstdint>

using HdMemBlock = uint8_t*;

inline constexpr uint32_t HD_MEM_APPEND = 0xFFFFFFFFu;
inline constexpr uint32_t HD_MEM_NULL_SIZE = 0xFFFFFFFFu;

HdResult HdMemAlloc(uint32_t size, HdMemBlock* out);
HdResult HdMemCreate(HdMemBlock* out); // null out -> 0x04030057
HdResult HdMemFree(HdMemBlock* block); // sets *block to null; null block -> 0
uint32_t HdMemSize(const uint8_t* block);
HdResult HdMemResize(HdMemBlock* block, uint32_t size);
// Inserts at offset (HD_MEM_APPEND = at the end); offset beyond the size -> E_FAIL.
HdResult HdMemInsert(HdMemBlock* block, uint32_t offset, const void* data, uint32_t length);
inline HdResult HdMemAppend(HdMemBlock* block, const void* data, uint32_t length) {
    return HdMemInsert(block, HD_MEM_APPEND, data, length);
}
// A range outside the block -> E_INVALIDARG.
HdResult HdMemCopyOut(const uint8_t* block, uint32_t offset, uint32_t length, HdMemBlock* out);
HdResult HdMemCut(HdMemBlock* block, uint32_t offset, uint32_t length, HdMemBlock* copy);
// Appends *appended to *block, frees *appended, pads the result to an even size.
HdResult HdMemAppendPadded(HdMemBlock* block, HdMemBlock* appended);

// Record visitor: return 0 to stop.
using HdMemVisitor = int32_t (*)(uint8_t* record, uint32_t index, void* user);

// Result: index of the record at which the visitor stopped, or the number of records visited.
uint32_t HdMemForEach(uint8_t* block, uint32_t stride, uint32_t start, HdMemVisitor visitor, void* user);
// As HdMemForEach, re-reading the block after each call so the visitor may resize it.
uint32_t HdMemForEachLive(HdMemBlock* block, uint32_t stride, uint32_t start, HdMemVisitor visitor,
                          void* user);
// Last record to first; -1 when every record was visited.
int32_t HdMemForEachReverse(uint8_t* block, uint32_t stride, uint32_t start, HdMemVisitor visitor, void* user,
                            bool* stopped);
// 1 and the record's offset (relative to start) when a record's first 32-bit word equals value.
int32_t HdMemFindWord(const uint8_t* block, uint32_t stride, uint32_t start, uint32_t value,
                      uint32_t* offset);
HdResult HdMemReplaceWord(uint8_t* block, uint32_t stride, uint32_t start, uint32_t oldValue,
                          uint32_t newValue);
HdResult HdMemRemoveWord(HdMemBlock* block, uint32_t stride, uint32_t start, uint32_t value);
