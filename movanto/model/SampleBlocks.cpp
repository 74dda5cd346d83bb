// Block entries of sample memory and the look-ups on them.
#include "model/SampleBlocks.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <climits>

namespace {

const char kUnit[] = "intern";

} // namespace

BlockEntry* AllocBlockEntry() {
    return static_cast<BlockEntry*>(
        AllocElement(POOL_BLOCKENTRY, sizeof(BlockEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
}

void FreeBlockEntry(BlockEntry* entry) {
    FreeElement(entry, POOL_BLOCKENTRY, 0);
}

void* FreeBlockEntryList(TListHeader* list, int32_t* counter) {
    if (!list)
        return nullptr;
    // The cast needs be_Node to stay the first member of BlockEntry. Just the entries go: data
    // memory in be_Memory has to be freed before, as FreeSampleMemory does.
    while (TListNode* node = ListRemHead(list, counter, 0))
        FreeBlockEntry(reinterpret_cast<BlockEntry*>(node));
    return nullptr;
}

bool AllocSampleMem(SampleInfo* sample, int32_t bytesPerSample, int64_t count) {
    const int64_t a = bytesPerSample;
    if (a <= 0 || count <= 0)
        return a * count <= 0; // nothing to describe; two negative factors are no size at all
    // Dividing INT64_MAX by a keeps the product a * count below from overflowing.
    if (!sample || a > SAMPLE_PAGE_SIZE || count > INT64_MAX / a)
        return false;
    int64_t total = a * count;
    // The chain goes on behind any blocks the sample has already.
    const BlockEntry* last = FindLastBlockEntry(sample);
    // be_EndSample is exclusive, so the next block starts on the same number.
    int64_t c = last ? last->be_EndSample : 0;
    // Block positions are 32-bit: a longer chain cannot be described, so nothing is made.
    if (c + count > INT32_MAX) {
        TraceLog("%s(%ld) AllocSampleMem ERROR: sample longer than 2^31 values\n", kUnit, __LINE__);
        return false;
    }
    // Dropped before the first append, so the early return below leaves no stale index either.
    InvalidateBlockIndex(sample);
    while (total > 0) {
        const int64_t b = total < SAMPLE_PAGE_SIZE ? total : SAMPLE_PAGE_SIZE;
        // Relies on a page holding a whole number of values. With a = 2, count = 100 and a chain
        // ending at 50, one block (if 200 bytes fit a page) covers samples 50..150 and bytes
        // 100..300.
        const int64_t k = b / a;
        BlockEntry* e = AllocBlockEntry();
        // si_Size has grown with each block appended so far, so chain and size still agree;
        // FailFileSample clears both for the file samples.
        if (!e) {
            RequesterMessage("No BlockEntry in AllocSampleMem");
            return false;
        }
        e->be_ByteSize = static_cast<int32_t>(b);
        e->be_Flags = 0;
        e->be_Memory = nullptr;
        e->be_FirstSample = static_cast<int32_t>(c);
        e->be_EndSample = static_cast<int32_t>(c + k);
        e->be_PhysStart = c * a;
        e->be_PhysEnd = (c + k) * a;
        ListAddTail(&sample->si_Blocks.list, &e->be_Node, &sample->si_Blocks.count, 0);
        sample->si_Size += k;
        c += k;
        total -= b;
    }
    return true;
}

BlockEntry* FindLastBlockEntry(SampleInfo* sample) {
    if (!sample)
        return nullptr;
    if (sample->si_Blocks.count < 0) {
        ShowInternalError("Negativ SI->si_Blocks FindLastBlockEntry", kUnit, __LINE__);
        return nullptr;
    }
    if (sample->si_Blocks.count == 0)
        return nullptr;
    return CountedListLast<BlockEntry>(sample->si_Blocks);
}

PageEntry* FindPageForBlock(SampleInfo* sample, BlockEntry* block) {
    if (!block)
        return nullptr;
    // The search goes by sample range, not by be_Page, so it also serves blocks whose be_Page is
    // null.
    return FindPageOfRange(sample, block->be_FirstSample, block->be_EndSample);
}
