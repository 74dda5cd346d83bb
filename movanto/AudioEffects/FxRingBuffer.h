// The delay memory of the echo: one zero-filled block with its end and a current position. The
// echo reads and writes through the pointers and wraps them itself. The block may be reserved
// larger than the ring in use, so that a new length needs no allocation.
#pragma once

#include <cstdint>

class CRingBuffer {
public:
    CRingBuffer() = default;
    virtual ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    // A new zero-filled block of `bytes` in place of the old one: 1, or 0 (length 0 keeps the old
    // block; a failed allocation leaves none).
    int32_t CreateBuffer(uint32_t bytes);
    // current := start; with clear the whole block is zero-filled.
    void InitBuffer(bool clear);
    void FreeBuffer();
    // A zero-filled block of `bytes` that later lengths up to it use without allocating: 1, or 0
    // (length 0, or the allocation failed and none is left).
    int32_t Reserve(uint32_t bytes);
    // The first `bytes` of the block as the ring, zero-filled, current at its start; false when
    // the block holds fewer (the ring is then unchanged). Allocates nothing.
    bool Use(uint32_t bytes);

    uint32_t GetSize() const { return size; }
    uint32_t GetCapacity() const { return capacity; }
    uint8_t* GetBlock() const { return block; }
    uint8_t* GetEnd() const { return end; }
    uint8_t* GetCurrent() const { return current; }
    void SetCurrent(uint8_t* position) { current = position; }

private:
    uint32_t size = 0;
    uint32_t capacity = 0;
    uint8_t* block = nullptr;
    uint8_t* end = nullptr;
    uint8_t* current = nullptr;
};
