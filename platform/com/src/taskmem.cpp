// The COM task allocator.
#include "objbase.h"

#include <cstdlib>

// Maps task memory onto the C heap; a zero size still yields a block, but reallocating to zero
// frees.
LPVOID CoTaskMemAlloc(SIZE_T size) {
    return std::malloc(size ? size : 1);
}

LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size) {
    if (block && size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size ? size : 1);
}

void CoTaskMemFree(LPVOID block) {
    std::free(block);
}
