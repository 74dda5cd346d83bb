// The delay memory of the echo: one zero-filled block with its end and a current position. The
// echo reads and writes through the pointers and wraps them itself.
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

    uint32_t GetSize() const { return size; }
    uint8_t* GetBlock() const { return block; }
    uint8_t* GetEnd() const { return end; }
    uint8_t* GetCurrent() const { return current; }
    void SetCurrent(uint8_t* position) { current = position; }

private:
    uint32_t size = 0;
    uint8_t* block = nullptr;
    uint8_t* end = nullptr;
    uint8_t* current = nullptr;
};
