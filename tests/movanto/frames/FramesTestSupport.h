// Shared pieces of the frame tests: the frame request rules registered once, a CoreAlloc that
// fails on demand, and a check that nothing stays allocated.
#pragma once

#include "RuViCore/CoreMemory.h"

#include <com/unknown.h>

#include <cstdint>

namespace framestest {

// Fails the allocations whose size lies in minSize..maxSize while it lives.
class FailingCoreAlloc {
public:
    explicit FailingCoreAlloc(int32_t minSize = 1, int32_t maxSize = INT32_MAX) {
        s_minSize = minSize;
        s_maxSize = maxSize;
        SetCoreAllocFailureHook(
            [](int32_t size, TMemoryType) { return size >= s_minSize && size <= s_maxSize; });
    }
    ~FailingCoreAlloc() { SetCoreAllocFailureHook(nullptr); }
    FailingCoreAlloc(const FailingCoreAlloc&) = delete;
    FailingCoreAlloc& operator=(const FailingCoreAlloc&) = delete;

private:
    static inline int32_t s_minSize = 1;
    static inline int32_t s_maxSize = INT32_MAX;
};

// The typed blocks, their bytes and the live COM objects at construction, compared later.
struct AllocationSnapshot {
    int32_t blocks = GetAllocatedBlockCount();
    int64_t bytes = GetMemoryTypeBytesTotal();
    LONG objects = CBaseObject::ObjectsActive();
    bool Unchanged() const {
        return blocks == GetAllocatedBlockCount() && bytes == GetMemoryTypeBytesTotal() &&
               objects == CBaseObject::ObjectsActive();
    }
};

} // namespace framestest
