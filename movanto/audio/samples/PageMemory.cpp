// The sample page cache and the transfer of page data to and from a sample's file.
#include "audio/samples/PageMemory.h"

#include "RuViCore/CoreMemory.h"
#include "RuViCore/SampleConvert.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/VPointer.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const char kUnit[] = "PageMemory";
constexpr TMemoryType kMemTypeTemporary = 12;
// Bits of si_TransferFlags: a transfer error of this sample was already reported.
constexpr uint32_t kTransferErrorShown = 0x4u;
constexpr uint32_t kTransferErrorQuiet = 0x8u;
// Project state bit that holds back the writing of its pages.
constexpr uint32_t kProjektNoPageWrite = 0x1u;

TSampleHeaderUpdate g_headerUpdate = nullptr; // set at start-up

bool IsEightBit(const SampleInfo* s) {
    return s->si_Bits < 9;
}

bool IsPacked24(const SampleInfo* s) {
    return s->si_FileBytesPerSample == 3;
}

bool IsBigEndian16(const SampleInfo* s) {
    return s->si_BytesPerSample == 2 && s->si_Extension &&
           (s->si_Extension->fsi_OpenFlags & FSI_OPEN_BIG_ENDIAN);
}

bool IsInt32(const SampleInfo* s) {
    return s->si_BytesPerSample == 4 && s->si_Extension && (s->si_Extension->fsi_OpenFlags & FSI_OPEN_INT32);
}

// 20-bit values sit right-aligned in their 24-bit containers.
float Packed24Scale(const SampleInfo* s) {
    return s->si_Bits == 20 ? 16.0f : 1.0f;
}

void FlipSign(void* memory, int64_t bytes) {
    auto* b = static_cast<uint8_t*>(memory);
    for (int64_t i = 0; i < bytes; ++i)
        b[i] = static_cast<uint8_t>(b[i] - 128);
}

void SwapBytes16(uint8_t* b, int64_t bytes) {
    for (int64_t i = 0; i + 1 < bytes; i += 2) {
        const uint8_t t = b[i];
        b[i] = b[i + 1];
        b[i + 1] = t;
    }
}

bool IsIdleDirty(const PageEntry* p, const SampleInfo* s) {
    return p->pe_Sample == s && p->pe_UseCount == 0 && (p->pe_Flags & PE_CHANGED);
}

// The block that held the page loses it: nothing may keep pointing at the reused buffer.
void DetachPage(PageEntry* page) {
    BlockEntry* b = page->pe_Block;
    if (b && b->be_Page == page) {
        b->be_Page = nullptr;
        if (!(b->be_Flags & BE_IN_MEMORY))
            b->be_Memory = nullptr;
    }
    page->pe_Sample = nullptr;
    page->pe_Block = nullptr;
    page->pe_Flags = 0;
    page->pe_FirstSample = page->pe_EndSample = 0;
    page->pe_PhysStart = page->pe_PhysEnd = 0;
}

// Pages one gathered write takes at most.
constexpr int kMaxWritePages = 64;

// The page's data went to the file.
void MarkWritten(PageEntry* page) {
    page->pe_Flags &= ~PE_CHANGED;
    if (page->pe_Block && page->pe_Block->be_Page == page)
        page->pe_Block->be_Flags &= ~BE_EMPTY;
}

// The sample's file holds its values as the pages do (8-bit values but for their sign): pages
// can go to it straight from their buffers.
bool WritesUnconverted(const SampleInfo* s) {
    return !IsPacked24(s) && !IsInt32(s) && !IsBigEndian16(s);
}

// A page that can be part of a gathered write.
bool WritableInRun(const PageEntry* page) {
    const int64_t count = page->pe_PhysEnd - page->pe_PhysStart;
    return page->pe_Memory && !(page->pe_Flags & PE_UNREADABLE) && count >= 0 && count <= page->pe_BufferSize;
}

int WriteRun(SampleInfo* s, PageEntry* const* pages, int count);

// Writes one page's data. A page whose data never came from the file is dropped instead: its
// zeros must not replace what the file holds.
int WriteOnePage(PageEntry* page) {
    SampleInfo* s = page->pe_Sample;
    if (!s || !page->pe_Memory)
        return 0;
    if (page->pe_Flags & PE_UNREADABLE) {
        TraceLog("%s(%ld) WritePage WARNING: page of unreadable data not written back\n", kUnit, __LINE__);
        page->pe_Flags &= ~PE_CHANGED;
        return 1;
    }
    const int64_t count = page->pe_PhysEnd - page->pe_PhysStart;
    if (count < 0 || count > page->pe_BufferSize)
        return 0;
    const bool eightBit = IsEightBit(s);
    if (eightBit)
        FlipSign(page->pe_Memory, count);
    const int ok = WritePosition(s, page->pe_Memory, static_cast<int32_t>(count), page->pe_PhysStart, 1);
    if (eightBit)
        FlipSign(page->pe_Memory, count);
    if (!ok) {
        ShowInternalError("WritePosition in WritePage", kUnit, __LINE__);
        return 0;
    }
    MarkWritten(page);
    return 1;
}

PageEntry* FindRunNeighbour(const PageEntry* page, bool before) {
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p)) {
        if (p == page || !IsIdleDirty(p, page->pe_Sample))
            continue;
        if (before ? p->pe_PhysEnd == page->pe_PhysStart : p->pe_PhysStart == page->pe_PhysEnd)
            return p;
    }
    return nullptr;
}

} // namespace

void SetSampleHeaderUpdate(TSampleHeaderUpdate update) {
    g_headerUpdate = update;
}

PageEntry* FindPageOfRange(const SampleInfo* sample, int32_t first, int32_t end) {
    if (!sample || !SampleBase)
        return nullptr;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_Sample == sample && p->pe_FirstSample == first && p->pe_EndSample == end)
            return p;
    return nullptr;
}

PageEntry* FindthisPage(VPointer* pointer) {
    if (!pointer) {
        ShowInternalError("No BP in FindthisPage", kUnit, __LINE__);
        return nullptr;
    }
    if (!pointer->vp_Block)
        return nullptr;
    return FindPageOfRange(pointer->vp_Sample, pointer->vp_Block->be_FirstSample,
                           pointer->vp_Block->be_EndSample);
}

PageEntry* AllocPageEntry(int force) {
    if (!SampleBase)
        return nullptr;
    if (!force && SampleBase->sb_PageList.count >= SampleBase->sb_MaxPages)
        return nullptr;
    auto* page =
        static_cast<PageEntry*>(CoreAlloc(static_cast<int32_t>(sizeof(PageEntry)), MEMTYPE_PAGEENTRY));
    if (!page) {
        ShowInternalError("No memory for PE", kUnit, __LINE__);
        return nullptr;
    }
    std::memset(static_cast<void*>(page), 0, sizeof(PageEntry));
    page->pe_Memory = CoreAlloc(PAGE_SIZE_BYTES, MEMTYPE_PAGES);
    if (!page->pe_Memory) {
        if (force)
            ShowInternalError("No memory for PageMemory!", kUnit, __LINE__);
        CoreFree(page, static_cast<int32_t>(sizeof(PageEntry)), MEMTYPE_PAGEENTRY);
        return nullptr;
    }
    page->pe_BufferSize = PAGE_SIZE_BYTES;
    page->pe_Sample = nullptr;
    ListAddTail(&SampleBase->sb_PageList.list, &page->pe_Node, &SampleBase->sb_PageList.count, 0);
    return page;
}

void FreePageEntry(PageEntry* page) {
    if (!page) {
        ShowInternalError("No Page", kUnit, __LINE__);
        return;
    }
    if (page->pe_Memory)
        CoreFree(page->pe_Memory, page->pe_BufferSize, MEMTYPE_PAGES);
    else
        ShowInternalError("Page has no memory", kUnit, __LINE__);
    CoreFree(page, static_cast<int32_t>(sizeof(PageEntry)), MEMTYPE_PAGEENTRY);
}

namespace {

// An idle page that holds nothing, else a new one below the cache's limit; null when neither is.
PageEntry* EmptyOrNewPage() {
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_UseCount == 0 && !p->pe_Sample)
            return p;
    return AllocPageEntry(0);
}

} // namespace

PageEntry* GetPage() {
    if (!SampleBase)
        return nullptr;
    if (PageEntry* empty = EmptyOrNewPage())
        return empty;
    PageEntry* oldest = nullptr;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_UseCount == 0 && p->pe_Stamp < SampleBase->sb_PageClock &&
            (!oldest || p->pe_Stamp < oldest->pe_Stamp))
            oldest = p;
    if (!oldest) {
        // Every page is in use (or was released at this very clock): the cache grows.
        for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
            if (p->pe_UseCount == 0 && (!oldest || p->pe_Stamp < oldest->pe_Stamp))
                oldest = p;
        if (!oldest)
            return AllocPageEntry(1);
    }
    if ((oldest->pe_Flags & PE_CHANGED) && !WritePage(oldest))
        return AllocPageEntry(1);
    DetachPage(oldest);
    return oldest;
}

namespace {

// Pages one read-ahead fills at most, the demanded one included.
constexpr int kMaxRunPages = 16;

// A page read-ahead may fill: one holding nothing, a new one below the maximum, or the least
// recently used idle clean page that no reader has still to come to. Null when there is none.
PageEntry* SparePage() {
    if (PageEntry* empty = EmptyOrNewPage())
        return empty;
    PageEntry* oldest = nullptr;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_UseCount == 0 && !(p->pe_Flags & (PE_CHANGED | PE_READ_AHEAD)) &&
            p->pe_Stamp < SampleBase->sb_PageClock && (!oldest || p->pe_Stamp < oldest->pe_Stamp))
            oldest = p;
    if (oldest)
        DetachPage(oldest);
    return oldest;
}

// Bytes of the block that go into its page.
int32_t PageBytes(const BlockEntry* block, const PageEntry* page) {
    return block->be_ByteSize < page->pe_BufferSize ? block->be_ByteSize : page->pe_BufferSize;
}

// A block that can join a run of reads: the file holds its data and no page holds it already
// (a dirty one must not be read over).
bool JoinsRun(SampleInfo* s, BlockEntry* b) {
    if ((b->be_Flags & (BE_IN_MEMORY | BE_EMPTY)) || b->be_ByteSize <= 0)
        return false;
    // Packed 24-bit data map to file bytes by 3/4: only whole values keep the run contiguous.
    if (IsPacked24(s) && ((b->be_PhysStart | b->be_ByteSize) & 3))
        return false;
    return !FindPageOfRange(s, b->be_FirstSample, b->be_EndSample);
}

// The block before `next` when it can be read in the same transfer: its data end where those of
// `next` begin, all of them fit in a page.
BlockEntry* RunPredecessor(SampleInfo* s, BlockEntry* next) {
    auto* b = reinterpret_cast<BlockEntry*>(ListPrev(&next->be_Node));
    if (!b || b->be_ByteSize > PAGE_SIZE_BYTES || b->be_PhysStart + b->be_ByteSize != next->be_PhysStart ||
        !JoinsRun(s, b))
        return nullptr;
    return b;
}

// The block after `previous` when it can be read in the same transfer: its data follow on in the
// file, the file holds them, and no page holds the block already (a dirty one must not be read
// over).
BlockEntry* RunSuccessor(SampleInfo* s, BlockEntry* previous, int32_t previousBytes) {
    BlockEntry* b = CountedListNext(previous);
    if (!b || b->be_PhysStart != previous->be_PhysStart + previousBytes || !JoinsRun(s, b))
        return nullptr;
    return b;
}

void FillPage(PageEntry* page, SampleInfo* s, BlockEntry* block, uint32_t flags) {
    page->pe_Sample = s;
    page->pe_FirstSample = block->be_FirstSample;
    page->pe_EndSample = block->be_EndSample;
    page->pe_PhysStart = block->be_PhysStart;
    page->pe_PhysEnd = block->be_PhysEnd;
    page->pe_Block = block;
    page->pe_Flags = flags;
    // The block names its page as long as the page holds it (DetachPage undoes this).
    block->be_Page = page;
    block->be_Memory = page->pe_Memory;
}

int ReadRun(SampleInfo* s, PageEntry* const* pages, const int32_t* bytes, int count, int64_t position,
            bool quiet);

// Reads the block into the page the way a single block is read: a failure is reported (once per
// sample) and leaves a zero-filled page that is never written back.
void ReadBlock(SampleInfo* s, BlockEntry* block, PageEntry* page) {
    uint32_t flags = 0;
    const int32_t bytes = PageBytes(block, page);
    if (block->be_Flags & BE_EMPTY) {
        std::memset(page->pe_Memory, 0, static_cast<size_t>(page->pe_BufferSize));
    } else if (!ReadRun(s, &page, &bytes, 1, block->be_PhysStart, false)) {
        // Whatever the buffer held belongs to another block: it must never reach this file.
        std::memset(page->pe_Memory, 0, static_cast<size_t>(page->pe_BufferSize));
        flags = PE_UNREADABLE;
    }
    FillPage(page, s, block, flags);
}

// Reads the block into the page together with the blocks before it that fit in spare pages, for
// a pointer moving backward: one transfer from the earliest of them on. False as ReadBlockRun.
bool ReadBlockRunBehind(SampleInfo* s, BlockEntry* block, PageEntry* page) {
    if ((block->be_Flags & BE_EMPTY) || !(s->si_Flags & SI_HARDDISK) || (s->si_Flags & SI_NOFILE) ||
        !s->si_Extension || !s->si_Extension->fsi_File)
        return false;
    // Collected from the demanded block down, read in file order.
    PageEntry* pages[kMaxRunPages];
    BlockEntry* blocks[kMaxRunPages];
    pages[0] = page;
    blocks[0] = block;
    ++page->pe_UseCount; // held while the run is put together, like the spare pages below
    int n = 1;
    const int limit = std::min(kMaxRunPages, std::max(1, SampleBase->sb_MaxPages));
    while (n < limit) {
        BlockEntry* before = RunPredecessor(s, blocks[n - 1]);
        if (!before)
            break;
        PageEntry* spare = SparePage();
        if (!spare)
            break;
        ++spare->pe_UseCount; // held while the run is read: no other choice may take it
        pages[n] = spare;
        blocks[n] = before;
        ++n;
    }
    for (int i = 0; i < n; ++i)
        --pages[i]->pe_UseCount;
    if (n == 1)
        return false;
    std::reverse(pages, pages + n);
    std::reverse(blocks, blocks + n);
    int32_t bytes[kMaxRunPages];
    for (int i = 0; i < n; ++i)
        bytes[i] = PageBytes(blocks[i], pages[i]);
    if (!ReadRun(s, pages, bytes, n, blocks[0]->be_PhysStart, true))
        return false;
    for (int i = 0; i + 1 < n; ++i) {
        FillPage(pages[i], s, blocks[i], PE_READ_AHEAD);
        pages[i]->pe_Stamp = SampleBase->sb_PageClock;
    }
    FillPage(page, s, block, 0);
    return true;
}

// Reads the block into the page together with the blocks after it that fit in spare pages. False
// when no run could be read: the caller reads the block alone, so that a failure is reported for
// the block it belongs to, as before.
bool ReadBlockRun(SampleInfo* s, BlockEntry* block, PageEntry* page) {
    if ((block->be_Flags & BE_EMPTY) || !(s->si_Flags & SI_HARDDISK) || (s->si_Flags & SI_NOFILE) ||
        !s->si_Extension || !s->si_Extension->fsi_File)
        return false;
    PageEntry* pages[kMaxRunPages];
    BlockEntry* blocks[kMaxRunPages];
    int32_t bytes[kMaxRunPages];
    pages[0] = page;
    blocks[0] = block;
    bytes[0] = PageBytes(block, page);
    ++page->pe_UseCount; // held while the run is put together, like the spare pages below
    int n = 1;
    const int limit = std::min(kMaxRunPages, std::max(1, SampleBase->sb_MaxPages));
    while (n < limit) {
        BlockEntry* next = RunSuccessor(s, blocks[n - 1], bytes[n - 1]);
        if (!next)
            break;
        PageEntry* spare = SparePage();
        if (!spare)
            break;
        ++spare->pe_UseCount; // held while the run is read: no other choice may take it
        pages[n] = spare;
        blocks[n] = next;
        bytes[n] = PageBytes(next, spare);
        ++n;
    }
    for (int i = 0; i < n; ++i)
        --pages[i]->pe_UseCount;
    if (n == 1 || !ReadRun(s, pages, bytes, n, block->be_PhysStart, true))
        return false;
    FillPage(page, s, block, 0);
    for (int i = 1; i < n; ++i) {
        FillPage(pages[i], s, blocks[i], PE_READ_AHEAD);
        pages[i]->pe_Stamp = SampleBase->sb_PageClock;
    }
    return true;
}

// direction: 1 reads the blocks after the demanded one with it, -1 those before it, 0 none.
int AttachBlock(VPointer* pointer, int direction) {
    if (!pointer || !pointer->vp_Block) {
        ShowInternalError("No BP in AllocPage", kUnit, __LINE__);
        return 0;
    }
    BlockEntry* block = pointer->vp_Block;
    if (block->be_Flags & BE_IN_MEMORY)
        return 1;
    SampleInfo* s = pointer->vp_Sample;
    PageEntry* page = FindthisPage(pointer);
    if (!page) {
        page = GetPage();
        if (!page) {
            ShowInternalError("No GetPage in AllocPage", kUnit, __LINE__);
            return 0;
        }
        const bool run = direction > 0   ? ReadBlockRun(s, block, page)
                         : direction < 0 ? ReadBlockRunBehind(s, block, page)
                                         : false;
        if (!run)
            ReadBlock(s, block, page);
    }
    page->pe_Block = block; // a block made anew over the same range takes the page over
    page->pe_Flags &= ~PE_READ_AHEAD;
    block->be_Page = page;
    block->be_Memory = page->pe_Memory;
    ++page->pe_UseCount;
    page->pe_Flags |= pointer->vp_Mode & (PE_READ | PE_CHANGED | PE_SUBSAMPLE);
    return 1;
}

} // namespace

int AllocPage(VPointer* pointer) {
    return AttachBlock(pointer, 0);
}

int AllocPageReadingAhead(VPointer* pointer) {
    return AttachBlock(pointer, 1);
}

int AllocPageReadingBehind(VPointer* pointer) {
    return AttachBlock(pointer, -1);
}

void FreePage(VPointer* pointer) {
    if (!pointer) {
        ShowInternalError("No BP in FreePage", kUnit, __LINE__);
        return;
    }
    BlockEntry* block = pointer->vp_Block;
    if (!block) {
        ShowInternalError("No BE in FreePage", kUnit, __LINE__);
        return;
    }
    if (block->be_Flags & BE_IN_MEMORY)
        return;
    PageEntry* page = block->be_Page;
    if (!page) {
        ShowInternalError("No PE in FreePage", kUnit, __LINE__);
        return;
    }
    if (page->pe_UseCount > 0 && --page->pe_UseCount == 0 && SampleBase) {
        page->pe_Stamp = SampleBase->sb_PageClock;
        ++SampleBase->sb_PageClock;
    }
}

int WritePage(PageEntry* page) {
    if (!page) {
        ShowInternalError("No PageEntry in WritePage", kUnit, __LINE__);
        return 0;
    }
    if (!SampleBase || !page->pe_Sample)
        return 0;
    // The run in ascending file order: the dirty neighbours before this page, the page, then
    // those after it.
    const size_t limit = static_cast<size_t>(std::max(1, SampleBase->sb_PageList.count));
    std::vector<PageEntry*> run;
    for (PageEntry* p = FindRunNeighbour(page, true); p && run.size() < limit; p = FindRunNeighbour(p, true))
        run.push_back(p);
    std::reverse(run.begin(), run.end());
    run.push_back(page);
    for (PageEntry* p = FindRunNeighbour(page, false); p && run.size() < 2 * limit;
         p = FindRunNeighbour(p, false))
        run.push_back(p);
    // Pages that can go straight from their buffers are written together, a piece of the run at
    // a time; the others one by one. The first failure stops the run.
    SampleInfo* s = page->pe_Sample;
    const bool together = WritesUnconverted(s);
    for (size_t i = 0; i < run.size();) {
        size_t j = i;
        while (together && j < run.size() && j - i < static_cast<size_t>(kMaxWritePages) &&
               WritableInRun(run[j]))
            ++j;
        if (j - i >= 2) {
            if (!WriteRun(s, &run[i], static_cast<int>(j - i)))
                return 0;
            i = j;
        } else {
            if (!WriteOnePage(run[i]))
                return 0;
            ++i;
        }
    }
    return 1;
}

int WriteAllPagesForSI(ProjektInfo* project, SampleInfo* sample) {
    if (!sample) {
        ShowInternalError("No SI in WriteAllPagesForSI", kUnit, __LINE__);
        return 0;
    }
    if (!(sample->si_Flags & SI_HARDDISK) || !SampleBase)
        return 1;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p)) {
        if (p->pe_Sample != sample)
            continue;
        if (p->pe_UseCount > 0)
            ShowInternalError("Page used in WriteAllPagesForSI", kUnit, __LINE__);
        if ((p->pe_Flags & PE_CHANGED) && !WritePage(p))
            return 0;
    }
    if (g_headerUpdate)
        g_headerUpdate(project, sample);
    return 1;
}

void WriteAllPagesForProjekt(ProjektInfo* project) {
    if (!project || (project->pi_StateFlags & kProjektNoPageWrite))
        return;
    for (auto* s = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); s; s = CountedListNext(s)) {
        WriteAllPagesForSI(project, s);
        if (s->si_SubSample)
            WriteAllPagesForSI(project, s->si_SubSample);
    }
}

int FreeAllPagesForSI(SampleInfo* sample) {
    if (!sample) {
        ShowInternalError("No SI in FreeAllPagesForSI", kUnit, __LINE__);
        return 0;
    }
    if (!SampleBase)
        return 1;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p)) {
        if (p->pe_Sample != sample)
            continue;
        if (p->pe_UseCount > 0) {
            // A pointer still reads this page: taking it away would leave the pointer dangling.
            ShowInternalError("Page used in FreeAllPagesForSI", kUnit, __LINE__);
            continue;
        }
        if ((p->pe_Flags & PE_CHANGED) && !(p->pe_Flags & PE_UNREADABLE)) {
            ShowInternalError("Page not written in FreeAllPagesForSI", kUnit, __LINE__);
            return 0;
        }
        DetachPage(p);
    }
    return 1;
}

namespace {

// Moves at least this many bytes in the file; smaller moves go through the pages.
constexpr int64_t kLeastFileMove = int64_t{1} << 20;
constexpr int64_t kLeastFileMoveGap = int64_t{1} << 16;
constexpr int64_t kFileMoveChunk = int64_t{1} << 20;

// Every block over the values [first, end) lies in the file value for value, holds data the file
// has (not empty) and is no memory block.
bool BlocksLieInFile(const SampleInfo* s, int64_t first, int64_t end) {
    const int64_t stride = s->si_BytesPerSample;
    for (auto* b = CountedListFirst<BlockEntry>(s->si_Blocks); b; b = CountedListNext(b)) {
        if (b->be_EndSample <= first || b->be_FirstSample >= end)
            continue;
        if ((b->be_Flags & (BE_IN_MEMORY | BE_EMPTY)) || b->be_PhysStart != b->be_FirstSample * stride ||
            b->be_ByteSize != (int64_t{b->be_EndSample} - b->be_FirstSample) * stride)
            return false;
    }
    return true;
}

} // namespace

int64_t MoveValuesInFile(SampleInfo* s, int64_t from, int64_t to, int64_t count, bool backward) {
    if (!s || !SampleBase || !(s->si_Flags & SI_HARDDISK) || (s->si_Flags & SI_NOFILE) || !s->si_Extension ||
        !s->si_Extension->fsi_File || !WritesUnconverted(s) || s->si_BytesPerSample <= 0 || from < 0 ||
        to < 0 || count <= 0 || from + count > s->si_Size || to + count > s->si_Size)
        return 0;
    const int64_t stride = s->si_BytesPerSample;
    const int64_t gap = (from > to ? from - to : to - from) * stride;
    // Each piece is written where none of the values still to be read lie: a failure leaves them
    // all in the file for the pages to move.
    if ((backward ? to < from && to + count > from : to > from && from + count > to) ||
        count * stride < kLeastFileMove || gap < kLeastFileMoveGap)
        return 0;
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_Sample == s && (p->pe_UseCount > 0 || (p->pe_Flags & PE_UNREADABLE)))
            return 0;
    // The pages reach the file first (a block written over in full is no longer empty then) and
    // are dropped: they would hold the data from before.
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        if (p->pe_Sample == s && (p->pe_Flags & PE_CHANGED) && !WritePage(p))
            return 0;
    if (!BlocksLieInFile(s, std::min(from, to), std::max(from, to) + count) || !FreeAllPagesForSI(s))
        return 0;
    const int64_t total = count * stride;
    const int64_t chunk = std::min(kFileMoveChunk, gap) / stride * stride;
    auto* buffer = static_cast<uint8_t*>(CoreAlloc(static_cast<int32_t>(chunk), kMemTypeTemporary));
    if (!buffer)
        return 0;
    int64_t done = 0;
    while (done < total) {
        const int32_t n = static_cast<int32_t>(std::min(chunk, total - done));
        const int64_t at = backward ? total - done - n : done;
        if (ReadSampleFile(s, buffer, from * stride + at, n, 0) != n ||
            WriteSampleFile(s, buffer, to * stride + at, n, 0) != n)
            break;
        done += n;
    }
    CoreFree(buffer, static_cast<int32_t>(chunk), kMemTypeTemporary);
    s->si_Extension->fsi_Position = 0;
    return done / stride;
}

void MarkBlocksEmpty(SampleInfo* sample, int64_t from, int64_t to) {
    if (!sample)
        return;
    for (auto* b = CountedListFirst<BlockEntry>(sample->si_Blocks); b; b = CountedListNext(b))
        if (b->be_FirstSample >= from && b->be_EndSample <= to)
            b->be_Flags |= BE_EMPTY;
}

void MarkProjektBlocksEmpty(ProjektInfo* project, int64_t fromFrame, int64_t toFrame) {
    if (!project)
        return;
    for (auto* s = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); s; s = CountedListNext(s)) {
        const int32_t channels = s->si_Channels > 0 ? s->si_Channels : 1;
        MarkBlocksEmpty(s, fromFrame * channels, toFrame * channels);
    }
}

ProjektInfo* FindProjektOfSample(const SampleInfo* sample) {
    if (!sample || !SampleBase)
        return nullptr;
    for (auto* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p; p = CountedListNext(p))
        for (auto* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); s; s = CountedListNext(s))
            if (s == sample)
                return p;
    return nullptr;
}

namespace {

// The checks of a transfer: the report flag for the file layer, or -1 (result in *result).
int TransferReport(SampleInfo* sample, int* result) {
    if (!sample) {
        ShowInternalError("No SampleInfo in ReadPosition", kUnit, __LINE__);
        *result = 0;
        return -1;
    }
    if (!(sample->si_Flags & SI_HARDDISK)) {
        ShowInternalError("SI is MEM_RAM  MovePosition", kUnit, __LINE__);
        *result = 1;
        return -1;
    }
    struct FileSampleInfo* file = sample->si_Extension;
    if (!file) {
        ShowInternalError("No SI-Extension in MovePosition", kUnit, __LINE__);
        *result = 0;
        return -1;
    }
    if (!file->fsi_File && !(sample->si_Flags & SI_NOFILE)) {
        ShowInternalError("No FilePointer in MovePosition", kUnit, __LINE__);
        *result = 0;
        return -1;
    }
    return (sample->si_TransferFlags & (kTransferErrorShown | kTransferErrorQuiet)) ? 0 : 1;
}

// Where the bytes of a RAM buffer lie in the file and in the buffer: packed 24-bit data take the
// last three quarters of the buffer, at three quarters of the position.
SampleFileSpan FileSpanOf(const SampleInfo* s, void* buffer, int32_t count) {
    if (!IsPacked24(s))
        return SampleFileSpan{buffer, count};
    const int32_t fileCount = static_cast<int32_t>(static_cast<int64_t>(count) * 3 / 4);
    return SampleFileSpan{static_cast<uint8_t*>(buffer) + (count - fileCount), fileCount};
}

int64_t FilePositionOf(const SampleInfo* s, int64_t position) {
    return IsPacked24(s) ? position * 3 / 4 : position;
}

// The file's form of the values read into the buffer, turned into the RAM form.
void ConvertRead(const SampleInfo* s, void* buffer, int32_t count) {
    if (IsPacked24(s)) {
        Convert24ToFloatInPlace(buffer, count);
        const float scale = Packed24Scale(s);
        if (scale != 1.0f) {
            auto* f = static_cast<float*>(buffer);
            for (int32_t i = 0; i < count / 4; ++i)
                f[i] *= scale;
        }
        return;
    }
    if (IsBigEndian16(s))
        SwapBytes16(static_cast<uint8_t*>(buffer), count);
    if (IsInt32(s)) {
        auto* b = static_cast<uint8_t*>(buffer);
        for (int32_t i = 0; i + 4 <= count; i += 4) {
            int32_t n;
            std::memcpy(&n, b + i, 4);
            const float f = std::ldexp(static_cast<float>(n), -31);
            std::memcpy(b + i, &f, 4);
        }
    }
}

// Reads consecutive data into page buffers in one transfer and turns them into the RAM form
// (8-bit values signed). quiet: a failure is neither reported nor marked on the sample (the caller
// reads again block by block). 1 or 0.
int ReadRun(SampleInfo* s, PageEntry* const* pages, const int32_t* bytes, int count, int64_t position,
            bool quiet) {
    int result = 0;
    const int report = TransferReport(s, &result);
    if (report < 0)
        return result;
    SampleFileSpan spans[kMaxRunPages];
    int64_t asked = 0;
    for (int i = 0; i < count; ++i) {
        spans[i] = FileSpanOf(s, pages[i]->pe_Memory, bytes[i]);
        asked += spans[i].count;
    }
    const int32_t moved =
        ReadSampleFileSpans(s, spans, count, FilePositionOf(s, position), quiet ? 0 : report);
    const int ok = moved >= asked ? 1 : 0;
    if (!ok && !quiet)
        s->si_TransferFlags |= kTransferErrorShown;
    if (!ok && quiet)
        return 0;
    for (int i = 0; i < count; ++i) {
        ConvertRead(s, pages[i]->pe_Memory, bytes[i]);
        if (ok && IsEightBit(s))
            FlipSign(pages[i]->pe_Memory, bytes[i]);
    }
    return ok;
}

// Writes pages that follow on in the file (ascending, each starting where the one before ends) in
// one transfer, straight from their buffers. The pages the written bytes cover in full become
// clean; a failure is reported and marked like a failing single write, and the rest stay dirty.
// 1 or 0.
int WriteRun(SampleInfo* s, PageEntry* const* pages, int count) {
    int result = 0;
    const int report = TransferReport(s, &result);
    if (report < 0)
        return result;
    SampleFileSpan spans[kMaxWritePages];
    int64_t asked = 0;
    for (int i = 0; i < count; ++i) {
        spans[i] = SampleFileSpan{pages[i]->pe_Memory,
                                  static_cast<int32_t>(pages[i]->pe_PhysEnd - pages[i]->pe_PhysStart)};
        asked += spans[i].count;
    }
    const bool eightBit = IsEightBit(s);
    if (eightBit)
        for (int i = 0; i < count; ++i)
            FlipSign(spans[i].buffer, spans[i].count);
    const int32_t moved = WriteSampleFileSpans(s, spans, count, pages[0]->pe_PhysStart, report);
    if (eightBit)
        for (int i = 0; i < count; ++i)
            FlipSign(spans[i].buffer, spans[i].count);
    s->si_Extension->fsi_Position = 0;
    int64_t covered = 0;
    for (int i = 0; i < count; ++i) {
        covered += spans[i].count;
        if (covered > moved)
            break;
        MarkWritten(pages[i]);
    }
    if (moved < asked) {
        s->si_TransferFlags |= kTransferErrorShown;
        ShowInternalError("WritePosition in WritePage", kUnit, __LINE__);
        return 0;
    }
    return 1;
}

} // namespace

int MovePosition(SampleInfo* sample, void* buffer, int32_t count, int64_t position, int direction) {
    int result = 0;
    const int report = TransferReport(sample, &result);
    if (report < 0)
        return result;
    int32_t moved = 0;
    if (direction == 1) {
        moved = ReadSampleFile(sample, buffer, position, count, report);
    } else if (direction == 2) {
        moved = WriteSampleFile(sample, buffer, position, count, report);
        sample->si_Extension->fsi_Position = 0;
    } else {
        return 1;
    }
    if (moved < count) {
        sample->si_TransferFlags |= kTransferErrorShown;
        return 0;
    }
    return 1;
}

int ReadPosition(SampleInfo* sample, void* buffer, int32_t count, int64_t position, int passThrough) {
    (void)passThrough; // the sample-file read has no use for it
    if (!sample || !buffer || count < 0)
        return MovePosition(sample, buffer, count, position, 1);
    const SampleFileSpan span = FileSpanOf(sample, buffer, count);
    const int ok = MovePosition(sample, span.buffer, span.count, FilePositionOf(sample, position), 1);
    ConvertRead(sample, buffer, count);
    return ok;
}

int WritePosition(SampleInfo* sample, const void* buffer, int32_t count, int64_t position, int convert) {
    if (!sample || !buffer || count < 0)
        return MovePosition(sample, const_cast<void*>(buffer), count, position, 2);
    const bool packed = IsPacked24(sample) && convert;
    const bool int32 = IsInt32(sample) && convert;
    if (!packed && !int32 && !IsBigEndian16(sample))
        return MovePosition(sample, const_cast<void*>(buffer), count, position, 2);
    const int32_t bytes = packed ? static_cast<int32_t>(static_cast<int64_t>(count) * 3 / 4) + 1 : count;
    auto* temp = static_cast<uint8_t*>(CoreAlloc(bytes, kMemTypeTemporary));
    if (!temp)
        return 0;
    int ok;
    if (packed) {
        // Exact inverse of the read: a page written back unchanged leaves the file as it was.
        const float scale = 8388607.0f / Packed24Scale(sample);
        const auto* f = static_cast<const float*>(buffer);
        for (int32_t i = 0; i < count / 4; ++i) {
            float v = std::nearbyint(f[i] * scale);
            if (!(v >= -8388608.0f))
                v = -8388608.0f; // NaN included
            if (v > 8388607.0f)
                v = 8388607.0f;
            const int32_t n = static_cast<int32_t>(v);
            temp[3 * i] = static_cast<uint8_t>(n);
            temp[3 * i + 1] = static_cast<uint8_t>(n >> 8);
            temp[3 * i + 2] = static_cast<uint8_t>(n >> 16);
        }
        ok = MovePosition(sample, temp, static_cast<int32_t>(static_cast<int64_t>(count) * 3 / 4),
                          position * 3 / 4, 2);
    } else if (int32) {
        // The inverse of the read: floats of full scale 1.0 back to integers.
        const auto* f = static_cast<const float*>(buffer);
        for (int32_t i = 0; i < count / 4; ++i) {
            double v = std::nearbyint(std::ldexp(static_cast<double>(f[i]), 31));
            if (!(v >= -2147483648.0))
                v = -2147483648.0; // NaN included
            if (v > 2147483647.0)
                v = 2147483647.0;
            const int32_t n = static_cast<int32_t>(v);
            std::memcpy(temp + 4 * static_cast<size_t>(i), &n, 4);
        }
        ok = MovePosition(sample, temp, count, position, 2);
    } else {
        std::memcpy(temp, buffer, static_cast<size_t>(count));
        SwapBytes16(temp, count);
        ok = MovePosition(sample, temp, count, position, 2);
    }
    CoreFree(temp, bytes, kMemTypeTemporary);
    return ok;
}
