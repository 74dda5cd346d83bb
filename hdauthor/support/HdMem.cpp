// HdMemBlock: zero-filled byte blocks with a 16-byte header in front of the data. Capacity is
// whole 4096-byte pages with at least 32 bytes of slack, as the block's users expect of it.
#include "support/HdMem.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kPage = 4096;
constexpr uint64_t kSlack = 32;
constexpr size_t kHeader = 16;
// Keeps offsets and sizes in 32 bits with room for the header and slack.
constexpr uint64_t kMaxSize = 0xFFFFFFFFull - 2 * kPage;

// Header words: capacity (in place of a memory handle), size, reserved, header offset.
struct Header {
    uint32_t capacity;
    uint32_t size;
    uint32_t reserved;
    uint32_t offset;
};

Header* HeaderOf(const uint8_t* block) {
    return reinterpret_cast<Header*>(const_cast<uint8_t*>(block) - kHeader);
}

uint8_t* NewBlock(uint64_t capacity, uint32_t size) {
    void* raw = std::aligned_alloc(16, static_cast<size_t>(capacity));
    if (!raw)
        return nullptr;
    std::memset(raw, 0, static_cast<size_t>(capacity));
    auto* header = static_cast<Header*>(raw);
    header->capacity = static_cast<uint32_t>(capacity);
    header->size = size;
    header->reserved = 0;
    header->offset = 0;
    return static_cast<uint8_t*>(raw) + kHeader;
}

} // namespace

HdResult HdMemAlloc(uint32_t size, HdMemBlock* out) {
    if (!out)
        return HD_E_INVALIDARG;
    *out = nullptr;
    if (size > kMaxSize)
        return HD_E_OUTOFMEMORY;
    uint64_t capacity = (static_cast<uint64_t>(size) + kSlack + kPage) / kPage * kPage;
    uint8_t* block = NewBlock(capacity, size);
    if (!block)
        return HD_E_OUTOFMEMORY;
    *out = block;
    return HD_OK;
}

HdResult HdMemCreate(HdMemBlock* out) {
    if (!out)
        return HD_ERR_INVALIDARG_403;
    return HdMemAlloc(0, out);
}

HdResult HdMemFree(HdMemBlock* block) {
    if (!block)
        return HD_E_INVALIDARG;
    if (*block) {
        std::free(reinterpret_cast<uint8_t*>(HeaderOf(*block)) - HeaderOf(*block)->offset);
        *block = nullptr;
    }
    return HD_OK;
}

uint32_t HdMemSize(const uint8_t* block) {
    return block ? HeaderOf(block)->size : HD_MEM_NULL_SIZE;
}

HdResult HdMemResize(HdMemBlock* block, uint32_t size) {
    if (!block)
        return HD_E_INVALIDARG;
    if (!*block)
        return HD_OK;
    if (size > kMaxSize)
        return HD_E_OUTOFMEMORY;
    Header* header = HeaderOf(*block);
    uint32_t old = header->size;
    uint64_t need = static_cast<uint64_t>(size) + kSlack;
    bool samePages = need / kPage == old / kPage;
    if (samePages && static_cast<uint64_t>(size) + kHeader <= header->capacity) {
        // Bytes given up are cleared so a later growth finds zeros again.
        if (size < old)
            std::memset(*block + size, 0, old - size);
        header->size = size;
        return HD_OK;
    }
    uint64_t capacity = (need + kPage - 1) / kPage * kPage;
    uint8_t* fresh = NewBlock(capacity, size);
    if (!fresh)
        return HD_E_OUTOFMEMORY; // the caller's block stays as it was
    std::memcpy(fresh, *block, size < old ? size : old);
    HdMemFree(block);
    *block = fresh;
    return HD_OK;
}

HdResult HdMemInsert(HdMemBlock* block, uint32_t offset, const void* data, uint32_t length) {
    if (length == 0)
        return HD_OK;
    if (!block || !*block || !data)
        return HD_E_INVALIDARG;
    uint32_t size = HeaderOf(*block)->size;
    if (offset == HD_MEM_APPEND)
        offset = size;
    if (offset > size)
        return HD_E_FAIL;
    if (static_cast<uint64_t>(size) + length > kMaxSize)
        return HD_E_OUTOFMEMORY;
    // The data may lie inside the block itself: keep a copy across the move.
    const auto* src = static_cast<const uint8_t*>(data);
    bool inside = src >= *block && src < *block + size;
    uint8_t* copy = nullptr;
    if (inside) {
        copy = static_cast<uint8_t*>(std::malloc(length));
        if (!copy)
            return HD_E_OUTOFMEMORY;
        std::memcpy(copy, src, length);
        src = copy;
    }
    HdResult r = HdMemResize(block, size + length);
    if (r == HD_OK) {
        std::memmove(*block + offset + length, *block + offset, size - offset);
        std::memcpy(*block + offset, src, length);
    }
    std::free(copy);
    return r;
}

HdResult HdMemCopyOut(const uint8_t* block, uint32_t offset, uint32_t length, HdMemBlock* out) {
    if (!out || length == 0 || !block)
        return HD_E_INVALIDARG;
    uint32_t size = HeaderOf(block)->size;
    if (offset > size || length > size - offset)
        return HD_E_INVALIDARG;
    HdResult r = HdMemAlloc(length, out);
    if (r == HD_OK)
        std::memcpy(*out, block + offset, length);
    return r;
}

HdResult HdMemCut(HdMemBlock* block, uint32_t offset, uint32_t length, HdMemBlock* copy) {
    if (copy)
        *copy = nullptr;
    if (!block || !*block || length == 0)
        return HD_E_INVALIDARG;
    uint32_t size = HeaderOf(*block)->size;
    if (offset > size || length > size - offset)
        return HD_E_INVALIDARG;
    if (copy) {
        HdResult r = HdMemCopyOut(*block, offset, length, copy);
        if (r != HD_OK)
            return r;
    }
    std::memmove(*block + offset, *block + offset + length, size - offset - length);
    return HdMemResize(block, size - length);
}

HdResult HdMemAppendPadded(HdMemBlock* block, HdMemBlock* appended) {
    if (!block || !*block || !appended)
        return HD_E_INVALIDARG;
    if (*appended) {
        uint32_t n = HeaderOf(*appended)->size;
        HdResult r = HdMemAppend(block, *appended, n);
        if (r != HD_OK)
            return r;
        HdMemFree(appended);
    }
    if (HeaderOf(*block)->size & 1) {
        const uint8_t zero = 0;
        return HdMemAppend(block, &zero, 1);
    }
    return HD_OK;
}

uint32_t HdMemForEach(uint8_t* block, uint32_t stride, uint32_t start, HdMemVisitor visitor, void* user) {
    if (!block || !visitor || stride == 0)
        return 0;
    uint32_t size = HeaderOf(block)->size;
    uint32_t index = 0;
    for (uint64_t at = start; at + stride <= size; at += stride, ++index)
        if (visitor(block + at, index, user) == 0)
            return index;
    return index;
}

uint32_t HdMemForEachLive(HdMemBlock* block, uint32_t stride, uint32_t start, HdMemVisitor visitor,
                          void* user) {
    if (!block || !visitor || stride == 0)
        return 0;
    uint32_t index = 0;
    for (uint64_t at = start; *block && at + stride <= HeaderOf(*block)->size; at += stride, ++index)
        if (visitor(*block + at, index, user) == 0)
            return index;
    return index;
}

int32_t HdMemForEachReverse(uint8_t* block, uint32_t stride, uint32_t start, HdMemVisitor visitor, void* user,
                            bool* stopped) {
    if (stopped)
        *stopped = false;
    if (!block || !visitor || stride == 0)
        return -1;
    uint32_t size = HeaderOf(block)->size;
    if (start >= size)
        return -1;
    int64_t count = (size - start) / stride;
    for (int64_t i = count - 1; i >= 0; --i) {
        if (visitor(block + start + i * stride, static_cast<uint32_t>(i), user) == 0) {
            if (stopped)
                *stopped = true;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t HdMemFindWord(const uint8_t* block, uint32_t stride, uint32_t start, uint32_t value,
                      uint32_t* offset) {
    if (!block || stride < 4)
        return 0;
    uint32_t size = HeaderOf(block)->size;
    for (uint64_t at = start; at + 4 <= size && at + stride <= size; at += stride) {
        uint32_t word;
        std::memcpy(&word, block + at, 4);
        if (word == value) {
            if (offset)
                *offset = static_cast<uint32_t>(at - start);
            return 1;
        }
    }
    return 0;
}

HdResult HdMemReplaceWord(uint8_t* block, uint32_t stride, uint32_t start, uint32_t oldValue,
                          uint32_t newValue) {
    if (!block || stride < 4)
        return HD_OK;
    uint32_t size = HeaderOf(block)->size;
    for (uint64_t at = start; at + stride <= size; at += stride) {
        uint32_t word;
        std::memcpy(&word, block + at, 4);
        if (word == oldValue)
            std::memcpy(block + at, &newValue, 4);
    }
    return HD_OK;
}

HdResult HdMemRemoveWord(HdMemBlock* block, uint32_t stride, uint32_t start, uint32_t value) {
    if (!block || !*block || stride < 4)
        return HD_OK;
    uint64_t at = start;
    while (at + stride <= HeaderOf(*block)->size) {
        uint32_t word;
        std::memcpy(&word, *block + at, 4);
        if (word != value) {
            at += stride;
            continue;
        }
        HdResult r = HdMemCut(block, static_cast<uint32_t>(at), stride, nullptr);
        if (r != HD_OK)
            return r;
    }
    return HD_OK;
}
