// The look-up of a sample's block by value position, with the index a sample keeps over its
// block chain.
#include "audio/samples/BlockIndex.h"

#include "RuViCore/CoreMemory.h"
#include "model/records/SampleInfo.h"
#include "win32/realtime.h"

#include <climits>

namespace {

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
    // Built afresh: what it does not find is not there. A real-time section never builds one
    // (that takes memory): it walks the chain, and the next lookup outside a section builds it.
    blockIndex = win32::tRealTimeDepth > 0 ? nullptr : BuildIndex(sample);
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
