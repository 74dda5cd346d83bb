// Sample records of the sound benchmarks: 48 kHz stereo 16-bit, and memory blocks that hold an
// overview level (or any values) in page-sized pieces.
#pragma once

#include "RuViCore/CoreMemory.h"
#include "audio/samples/PageMemory.h"
#include "model/SampleBlocks.h"
#include "model/records/CountedList.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

inline void InitStereo16Records(SampleInfo& si) {
    std::memset(static_cast<void*>(&si), 0, sizeof si);
    CountedListInit(&si.si_Blocks);
    CountedListInit(&si.si_PointerList);
    si.si_Bits = 16;
    si.si_BytesPerSample = si.si_FileBytesPerSample = 2;
    si.si_MaxValue = 32767;
    si.si_MinValue = -32768;
    si.si_Channels = 2;
}

// Appends memory blocks for count 16-bit values, copied from values when given, and grows si_Size.
inline void AppendMemoryBlocks(SampleInfo& si, int64_t count, const int16_t* values = nullptr) {
    for (int64_t first = 0; first < count;) {
        const int64_t n = std::min<int64_t>(count - first, SAMPLE_PAGE_SIZE / 2);
        BlockEntry* b = AllocBlockEntry();
        b->be_ByteSize = static_cast<int32_t>(n * 2);
        b->be_FirstSample = static_cast<int32_t>(si.si_Size + first);
        b->be_EndSample = static_cast<int32_t>(si.si_Size + first + n);
        b->be_PhysStart = (si.si_Size + first) * 2;
        b->be_PhysEnd = (si.si_Size + first + n) * 2;
        b->be_Memory = CoreAlloc(b->be_ByteSize, 11);
        if (values)
            std::memcpy(b->be_Memory, values + first, static_cast<size_t>(n * 2));
        b->be_Flags = BE_IN_MEMORY;
        ListAddTail(&si.si_Blocks.list, &b->be_Node, &si.si_Blocks.count, 0);
        first += n;
    }
    si.si_Size += count;
}
