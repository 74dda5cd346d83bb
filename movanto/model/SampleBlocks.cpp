// Block entries of sample memory and the look-ups on them.
#include "model/SampleBlocks.h"

#include "RuViCore/CoreMemory.h"
#include "audio/ElementPools.h"
#include "audio/SbGlobals.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <climits>

namespace {

const char kUnit[] = "intern";
constexpr TMemoryType kMemTypeBuffer = 13;

// An array over a sample's blocks in list order, with what it was built from so that a changed
// chain is noticed. Blocks come from a pool and are never given back to the heap, so reading a
// stale entry is harmless; every hit is checked against the block's own range.
struct BlockIndex {
    int32_t bytes;         // size of this allocation
    int32_t count;         // blocks indexed
    const TListNode* head; // the chain it was built from
    const TListNode* tail;
    int32_t samplesPerBlock; // > 0: block i starts at i * samplesPerBlock
    BlockEntry* blocks[1];
};

void FreeIndex(SampleInfo* sample) {
    auto* index = static_cast<BlockIndex*>(sample->si_BlockIndex);
    if (index)
        CoreFree(index, index->bytes, kMemTypeBuffer);
    sample->si_BlockIndex = nullptr;
}

bool IndexMatches(const BlockIndex* index, const SampleInfo* sample) {
    return index && index->count == sample->si_Blocks.count &&
           index->head == ListFirst(&sample->si_Blocks.list) &&
           index->tail == sample->si_Blocks.list.tailPred;
}

BlockIndex* BuildIndex(SampleInfo* sample) {
    FreeIndex(sample);
    const int32_t count = sample->si_Blocks.count;
    if (count <= 0 || count > (INT32_MAX - static_cast<int32_t>(sizeof(BlockIndex))) / 8)
        return nullptr;
    const int32_t bytes = static_cast<int32_t>(sizeof(BlockIndex) + sizeof(BlockEntry*) * (count - 1));
    auto* index = static_cast<BlockIndex*>(CoreAlloc(bytes, kMemTypeBuffer));
    if (!index)
        return nullptr;
    index->bytes = bytes;
    int32_t n = 0;
    for (auto* b = CountedListFirst<BlockEntry>(sample->si_Blocks); b && n < count; b = CountedListNext(b))
        index->blocks[n++] = b;
    index->count = n;
    index->head = ListFirst(&sample->si_Blocks.list);
    index->tail = sample->si_Blocks.list.tailPred;
    // Page-sized chains are regular: every block but the last holds the same number of samples.
    int32_t step = n > 0 ? index->blocks[0]->be_EndSample - index->blocks[0]->be_FirstSample : 0;
    for (int32_t i = 0; i < n && step > 0; ++i) {
        const BlockEntry* b = index->blocks[i];
        const int64_t expected = static_cast<int64_t>(i) * step;
        if (b->be_FirstSample != expected || (i + 1 < n && b->be_EndSample - b->be_FirstSample != step))
            step = 0;
    }
    index->samplesPerBlock = step;
    if (n != count) // the counter disagrees with the chain: do not trust either for later hits
        index->count = -1;
    sample->si_BlockIndex = index;
    return index;
}

bool Holds(const BlockEntry* b, int64_t i) {
    return b && b->be_FirstSample <= i && i < b->be_EndSample;
}

BlockEntry* Search(const BlockIndex* index, int64_t i) {
    const int32_t n = index->count < 0 ? 0 : index->count;
    if (index->samplesPerBlock > 0) {
        const int64_t k = i / index->samplesPerBlock;
        if (k < n && Holds(index->blocks[k], i))
            return index->blocks[k];
        if (n > 0 && Holds(index->blocks[n - 1], i))
            return index->blocks[n - 1];
    }
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        BlockEntry* b = index->blocks[mid];
        if (i < b->be_FirstSample)
            hi = mid - 1;
        else if (i >= b->be_EndSample)
            lo = mid + 1;
        else
            return b;
    }
    return nullptr;
}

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
    while (TListNode* node = ListRemHead(list, counter, 0))
        FreeBlockEntry(reinterpret_cast<BlockEntry*>(node));
    return nullptr;
}

bool AllocSampleMem(SampleInfo* sample, int32_t bytesPerSample, int64_t count) {
    const int64_t a = bytesPerSample;
    if (a <= 0 || count <= 0)
        return a * count <= 0; // nothing to describe; two negative factors are no size at all
    if (!sample || a > SAMPLE_PAGE_SIZE || count > INT64_MAX / a)
        return false;
    int64_t total = a * count;
    // The chain goes on behind any blocks the sample has already.
    const BlockEntry* last = FindLastBlockEntry(sample);
    int64_t c = last ? last->be_EndSample : 0;
    // Block positions are 32-bit: a longer chain cannot be described, so nothing is made.
    if (c + count > INT32_MAX) {
        TraceLog("%s(%ld) AllocSampleMem ERROR: sample longer than 2^31 values\n", kUnit,
                 static_cast<long>(__LINE__));
        return false;
    }
    InvalidateBlockIndex(sample);
    while (total > 0) {
        const int64_t b = total < SAMPLE_PAGE_SIZE ? total : SAMPLE_PAGE_SIZE;
        const int64_t k = b / a;
        BlockEntry* e = AllocBlockEntry();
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
    if (!sample || !block || !SampleBase)
        return nullptr;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_Sample == sample && p->pe_FirstSample == block->be_FirstSample &&
            p->pe_EndSample == block->be_EndSample)
            return p;
    return nullptr;
}

BlockEntry* FindBlockEntry(SampleInfo* sample, int64_t index) {
    if (!sample || index < 0 || index > INT32_MAX || sample->si_Blocks.count <= 0)
        return nullptr;
    auto* blockIndex = static_cast<BlockIndex*>(sample->si_BlockIndex);
    if (IndexMatches(blockIndex, sample)) {
        if (BlockEntry* b = Search(blockIndex, index))
            return b;
        // Outside the chain as it stands: no need to look again.
        const BlockEntry* first = CountedListFirst<BlockEntry>(sample->si_Blocks);
        const BlockEntry* last = CountedListLast<BlockEntry>(sample->si_Blocks);
        if (first && last && (index < first->be_FirstSample || index >= last->be_EndSample))
            return nullptr;
    }
    // Built afresh: what it does not find is not there.
    blockIndex = BuildIndex(sample);
    if (!blockIndex) {
        for (auto* b = CountedListFirst<BlockEntry>(sample->si_Blocks); b; b = CountedListNext(b))
            if (Holds(b, index))
                return b;
        return nullptr;
    }
    if (blockIndex->count < 0) {
        for (auto* b = CountedListFirst<BlockEntry>(sample->si_Blocks); b; b = CountedListNext(b))
            if (Holds(b, index))
                return b;
        return nullptr;
    }
    return Search(blockIndex, index);
}

void InvalidateBlockIndex(SampleInfo* sample) {
    if (sample)
        FreeIndex(sample);
}
