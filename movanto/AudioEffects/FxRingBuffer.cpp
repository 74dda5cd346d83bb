/*
 * Lays a ring over the front of one allocated block: capacity is what was allocated, size what the
 * ring uses, and CreateBuffer and Use both finish through InitBuffer so that end and current fit
 * the new size.
 */
#include "AudioEffects/FxRingBuffer.h"

#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"

#include <climits>
#include <cstring>

CRingBuffer::~CRingBuffer() {
    FreeBuffer();
}

int32_t CRingBuffer::CreateBuffer(uint32_t bytes) {
    if (bytes == 0) {
        TraceLog("bad length in CreateBuffer()\n");
        return 0;
    }
    FreeBuffer();
    // The allocator measures blocks in signed 32-bit lengths.
    void* made = bytes <= static_cast<uint32_t>(INT32_MAX) ? EffectAlloc(static_cast<int32_t>(bytes)) : nullptr;
    if (!made) {
        TraceLog("CreateBuffer() : OUT OF MEMORY\n");
        return 0;
    }
    block = static_cast<uint8_t*>(made);
    size = capacity = bytes;
    InitBuffer(true);
    return 1;
}

int32_t CRingBuffer::Reserve(uint32_t bytes) {
    return CreateBuffer(bytes);
}

bool CRingBuffer::Use(uint32_t bytes) {
    // After Reserve(4000), Use(1000) leaves the capacity at 4000, so a later Use(3000) still
    // succeeds.
    if (!block || bytes == 0 || bytes > capacity)
        return false;
    size = bytes;
    InitBuffer(true);
    return true;
}

void CRingBuffer::InitBuffer(bool clear) {
    current = block;
    end = block ? block + size : nullptr;
    if (clear && block)
        std::memset(block, 0, size);
}

void CRingBuffer::FreeBuffer() {
    // The block is returned with its allocated length, since Use may have made size smaller.
    if (block)
        EffectFree(block, static_cast<int32_t>(capacity));
    block = nullptr;
    end = nullptr;
    current = nullptr;
    size = capacity = 0;
}
