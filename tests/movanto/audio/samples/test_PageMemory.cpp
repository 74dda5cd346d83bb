#include "audio/samples/PageMemory.h"

#include "AudioSampleFixture.h"
#include "FileSizeLimit.h"
#include "audio/samples/SampleKernels.h"
#include "audio/samples/VPointer.h"

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using audiotest::ReadBytes;
using audiotest::ShownMessages;
using audiotest::TestSample;
using audiotest::WriteBytes;

using PageMemoryTest = audiotest::SampleBaseTest;

// Nine pointers on nine blocks grow the cache past its maximum of 8; released, the least recently
// released page is the next one taken, and a block still in an idle page is not read again.
TEST_F(PageMemoryTest, PageCacheGrowsWhenAllPagesAreUsedAndReusesTheOldest) {
    TestSample s;
    MakeRamp(s, "ramp.raw", 16384 * 12);
    VPointer* p[9];
    for (int i = 0; i < 9; ++i) {
        p[i] = CreateShortPointer(&s.si, 16384 * i, VP_READ, __FILE__, __LINE__);
        ASSERT_NE(p[i], nullptr);
    }
    EXPECT_EQ(SampleBase->sb_PageList.count, 9);
    for (int i = 0; i < 9; ++i)
        FreeVPointer(p[i], __FILE__, __LINE__);
    PageEntry* firstReleased = FindPageOfRange(&s.si, 0, 16384);
    ASSERT_NE(firstReleased, nullptr);
    EXPECT_EQ(ValueAt(s, 16384 * 10 + 3), static_cast<int16_t>(16384 * 10 + 3));
    EXPECT_EQ(FindPageOfRange(&s.si, 0, 16384), nullptr);
    EXPECT_EQ(FindPageOfRange(&s.si, 16384 * 10, 16384 * 11), firstReleased);
    EXPECT_EQ(SampleBase->sb_PageList.count, 9);

    // The file changes behind the cache: a block in an idle page keeps what was read.
    std::string bytes = ReadBytes(dir.file("ramp.raw"));
    bytes[2 * (16384 * 2 + 1)] = 0x55;
    bytes[2 * (16384 * 2 + 1) + 1] = 0x55;
    WriteBytes(dir.file("ramp.raw"), bytes);
    EXPECT_EQ(ValueAt(s, 16384 * 2 + 1), static_cast<int16_t>(16384 * 2 + 1));
}

// A block whose read fails is zero-filled (never another block's data), reported once, and never
// written back over the file.
TEST_F(PageMemoryTest, UnreadableBlocksAreZeroFilledAndNeverWrittenBack) {
    TestSample other;
    MakeRamp(other, "other.raw", 16384);
    EXPECT_NE(ValueAt(other, 100), 0); // fills a page with other data

    const std::string truncated(16384 * 2 + 100, '\x11');
    WriteBytes(dir.file("short.raw"), truncated);
    TestSample s;
    ASSERT_TRUE(s.OpenFile(dir.file("short.raw"), 0, 16384 * 3, 16, 1));
    ShownMessages shown;
    for (int pass = 0; pass < 2; ++pass) {
        VPointer* w = CreateShortPointer(&s.si, 16384 * 2, VP_READ | VP_WRITE, __FILE__, __LINE__);
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(ReadSampleAs16(w), 0) << i;
        MovePointer(w, 16384 * 2);
        WriteSampleFromFloat(w, 1234.0f);
        FreeVPointer(w, __FILE__, __LINE__);
        EXPECT_EQ(WriteAllPagesForSI(nullptr, &s.si), 1);
        FreeAllPagesForSI(&s.si);
    }
    EXPECT_LE(shown.texts.size(), 1u);
    EXPECT_EQ(ReadBytes(dir.file("short.raw")), truncated);
    EXPECT_EQ(ValueAt(s, 5), 0x1111);
}

// 8-bit values are signed in RAM and unsigned in the file; writing back keeps the RAM copy signed.
TEST_F(PageMemoryTest, EightBitPagesAreSignedInMemoryAndUnsignedOnDisk) {
    WriteBytes(dir.file("u8.raw"), std::string("\x00\x80\xFF\x10", 4));
    TestSample s;
    ASSERT_TRUE(s.OpenFile(dir.file("u8.raw"), 0, 4, 8, 1));
    VPointer* p = CreateBytePointer(&s.si, 0, VP_READ | VP_WRITE, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ReadSampleAsFloat(p), -128.0f);
    EXPECT_EQ(ReadSampleAsFloat(p), 0.0f);
    EXPECT_EQ(ReadSampleAs16(p), 127 * 256);
    WriteSampleFromFloat(p, -300.0f); // clamped
    {
        ShownMessages shown; // the page is still in use: written all the same
        ASSERT_EQ(WriteAllPagesForSI(nullptr, &s.si), 1);
        EXPECT_TRUE(shown.Contains("Page used in WriteAllPagesForSI"));
    }
    EXPECT_EQ(ReadBytes(dir.file("u8.raw")), std::string("\x00\x80\xFF\x00", 4));
    MovePointer(p, 2);
    EXPECT_EQ(ReadSampleAsFloat(p), 127.0f);
    FreeVPointer(p, __FILE__, __LINE__);
}

// A dirty idle page that cannot be written keeps FreeAllPagesForSI from detaching anything after
// it; replacing a dirty page writes the run of dirty neighbours with it.
TEST_F(PageMemoryTest, DirtyPagesAreWrittenAsRunsAndNeverDroppedUnwritten) {
    TestSample s;
    MakeRamp(s, "run.raw", 16384 * 4);
    for (int b = 0; b < 3; ++b) {
        VPointer* w = CreateShortPointer(&s.si, 16384 * b, VP_WRITE, __FILE__, __LINE__);
        WriteSampleFromFloat(w, static_cast<float>(-1 - b));
        FreeVPointer(w, __FILE__, __LINE__);
    }
    // Filling the rest of the cache forces the oldest dirty page out: its run goes with it.
    TestSample other;
    MakeRamp(other, "other.raw", 16384 * 8);
    for (int b = 0; b < 8; ++b)
        ValueAt(other, 16384 * b);
    const std::string bytes = ReadBytes(dir.file("run.raw"));
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * 16384 * b]) |
                                       static_cast<uint8_t>(bytes[2 * 16384 * b + 1]) << 8),
                  -1 - b);

    VPointer* w = CreateShortPointer(&s.si, 16384 * 3, VP_WRITE, __FILE__, __LINE__);
    WriteSampleFromFloat(w, 9.0f);
    FreeVPointer(w, __FILE__, __LINE__);
    CoreFileClose(s.fsi.fsi_File);
    s.fsi.fsi_File = CoreFileOpen(dir.file("run.raw").c_str(), MMIO_READ, 0);
    ShownMessages shown;
    EXPECT_EQ(WriteAllPagesForSI(nullptr, &s.si), 0);
    EXPECT_EQ(FreeAllPagesForSI(&s.si), 0);
    EXPECT_TRUE(shown.Contains("Page not written in FreeAllPagesForSI"));
    EXPECT_NE(FindPageOfRange(&s.si, 16384 * 3, 16384 * 4), nullptr);
    FindPageOfRange(&s.si, 16384 * 3, 16384 * 4)->pe_Flags &= ~PE_CHANGED; // let the fixture go
}

} // namespace

namespace {

using audiotest::CountShown;

constexpr int32_t kBlock = 16384; // 16-bit values per block

// The bytes of every block as a pointer sees them: block by block, each read on its own (a pointer
// made on a block reads only that block), or in one sequential pass whose blocks come in by
// read-ahead.
std::vector<std::string> BlocksReadAlone(TestSample& s) {
    std::vector<std::string> blocks;
    for (auto* b = CountedListFirst<BlockEntry>(s.si.si_Blocks); b; b = CountedListNext(b)) {
        EXPECT_EQ(FreeAllPagesForSI(&s.si), 1);
        VPointer* p = CreateVPointerOfSampleType(&s.si, b->be_FirstSample, VP_READ, __FILE__, __LINE__);
        EXPECT_NE(p, nullptr);
        if (!p)
            break;
        blocks.emplace_back(reinterpret_cast<const char*>(p->vp_PageStart), p->vp_PageEnd - p->vp_PageStart);
        FreeVPointer(p, __FILE__, __LINE__);
    }
    return blocks;
}

std::vector<std::string> BlocksReadInOnePass(TestSample& s) {
    EXPECT_EQ(FreeAllPagesForSI(&s.si), 1);
    std::vector<std::string> blocks;
    VPointer* p = CreateVPointerOfSampleType(&s.si, 0, VP_READ, __FILE__, __LINE__);
    EXPECT_NE(p, nullptr);
    if (!p)
        return blocks;
    do {
        blocks.emplace_back(reinterpret_cast<const char*>(p->vp_PageStart), p->vp_PageEnd - p->vp_PageStart);
        EXPECT_LE(SampleBase->sb_PageList.count, SampleBase->sb_MaxPages);
    } while (AdvanceVPointerPage(p));
    FreeVPointer(p, __FILE__, __LINE__);
    return blocks;
}

bool IsReadAhead(TestSample& s, int32_t first, int32_t end) {
    const PageEntry* page = FindPageOfRange(&s.si, first, end);
    return page && (page->pe_Flags & PE_READ_AHEAD);
}

// Pages filled ahead of a sequential reader hold what the block read alone holds, for every file
// layout the transfer converts (unsigned 8-bit, big-endian 16-bit, packed 20- and 24-bit, 32-bit
// integers and floats), behind a header.
TEST_F(PageMemoryTest, ReadAheadGivesWhatBlocksReadAloneGiveForEveryLayout) {
    struct Case {
        const char* name;
        int32_t bits;
        int32_t channels;
        uint32_t openFlags;
    };
    const Case cases[] = {
        {"u8", 8, 1, 0},   {"s16", 16, 2, 0}, {"s16be", 16, 2, FSI_OPEN_BIG_ENDIAN}, {"s20", 20, 2, 0},
        {"s24", 24, 1, 0}, {"f32", 32, 2, 0}, {"s32", 32, 1, FSI_OPEN_INT32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t fileBytes = c.bits <= 8 ? 1 : c.bits <= 16 ? 2 : c.bits <= 24 ? 3 : 4;
        const int64_t values = 11 * (SAMPLE_PAGE_SIZE / 4) * 4 + 6; // eleven blocks of floats and a short one
        std::string bytes(static_cast<size_t>(44 + values * fileBytes), '\0');
        uint32_t x = 12345;
        for (char& b : bytes) {
            x = x * 1103515245u + 12345u;
            b = static_cast<char>(x >> 24);
        }
        const std::string path = dir.file(std::string(c.name) + ".raw");
        WriteBytes(path, bytes);
        TestSample s;
        ASSERT_TRUE(s.OpenFile(path, 44, values, c.bits, c.channels, false));
        s.fsi.fsi_OpenFlags |= c.openFlags;
        const std::vector<std::string> alone = BlocksReadAlone(s);
        ASSERT_EQ(alone.size(), static_cast<size_t>(s.si.si_Blocks.count));
        ASSERT_GT(alone.size(), 3u);
        EXPECT_EQ(BlocksReadInOnePass(s), alone);

        // The second block's move read the blocks after it in the same transfer.
        ASSERT_EQ(FreeAllPagesForSI(&s.si), 1);
        VPointer* p = CreateVPointerOfSampleType(&s.si, 0, VP_READ, __FILE__, __LINE__);
        ASSERT_EQ(AdvanceVPointerPage(p), 1);
        const BlockEntry* third =
            CountedListNext(CountedListNext(CountedListFirst<BlockEntry>(s.si.si_Blocks)));
        EXPECT_TRUE(IsReadAhead(s, third->be_FirstSample, third->be_EndSample));
        FreeVPointer(p, __FILE__, __LINE__);
    }
}

// A forward reader gets its next blocks from pages filled in one transfer (a change of the file
// behind them is not seen), never holds more than the cache's pages, and reads right backwards,
// at random and up to the short last block.
TEST_F(PageMemoryTest, ReadAheadFollowsForwardReadersAndKeepsOtherMovesRight) {
    TestSample s;
    const int64_t values = kBlock * 40 + 1000;
    MakeRamp(s, "ramp.raw", values);
    const std::string original = ReadBytes(dir.file("ramp.raw"));

    VPointer* p = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(AdvanceVPointerPage(p), 1);
    for (int b = 2; b < SampleBase->sb_MaxPages; ++b)
        EXPECT_TRUE(IsReadAhead(s, kBlock * b, kBlock * (b + 1))) << b;
    EXPECT_FALSE(IsReadAhead(s, kBlock, kBlock * 2)); // the pointer's own page
    std::string changed = original;
    for (int64_t i = 2 * kBlock * 2; i < 2 * kBlock * 7; ++i)
        changed[static_cast<size_t>(i)] = 0x55;
    WriteBytes(dir.file("ramp.raw"), changed);
    int64_t position = kBlock, wrong = 0;
    do {
        for (const uint8_t* c = p->vp_Current; c < p->vp_PageEnd; c += 2, ++position) {
            int16_t v;
            std::memcpy(&v, c, 2);
            wrong += v == static_cast<int16_t>(position) ? 0 : 1;
        }
        EXPECT_LE(SampleBase->sb_PageList.count, SampleBase->sb_MaxPages);
    } while (AdvanceVPointerPage(p));
    EXPECT_EQ(position, values);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(p->vp_Overruns, 1);
    FreeVPointer(p, __FILE__, __LINE__);
    WriteBytes(dir.file("ramp.raw"), original);
    ASSERT_EQ(FreeAllPagesForSI(&s.si), 1);

    // Backwards from the last value, block by block.
    p = CreateShortPointer(&s.si, values - 1, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    position = values - 1;
    wrong = 0;
    do {
        for (const uint8_t* c = p->vp_Current; c >= p->vp_PageStart; c -= 2, --position) {
            int16_t v;
            std::memcpy(&v, c, 2);
            wrong += v == static_cast<int16_t>(position) ? 0 : 1;
        }
    } while (PrevPage(p));
    EXPECT_EQ(position, -1);
    EXPECT_EQ(wrong, 0);
    FreeVPointer(p, __FILE__, __LINE__);

    // Moving back a block read the blocks before it in the same transfer.
    ASSERT_EQ(FreeAllPagesForSI(&s.si), 1);
    p = CreateShortPointer(&s.si, kBlock * 30, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PrevPage(p), 1);
    EXPECT_FALSE(IsReadAhead(s, kBlock * 29, kBlock * 30)); // the pointer's own page
    for (int b = 29 - (SampleBase->sb_MaxPages - 2); b < 29; ++b)
        EXPECT_TRUE(IsReadAhead(s, kBlock * b, kBlock * (b + 1))) << b;

    // At random, reading on from each place across a block end or two now and then.
    uint32_t x = 7;
    wrong = 0;
    for (int i = 0; i < 200; ++i) {
        x = x * 1103515245u + 12345u;
        const int64_t at = static_cast<int64_t>(x >> 8) % values;
        ASSERT_EQ(MovePointer(p, at), 1);
        const int64_t end = std::min(values, at + 1 + (i % 3) * kBlock);
        for (int64_t k = at; k < end; ++k)
            wrong += ReadSampleAs16(p) == static_cast<int16_t>(k) ? 0 : 1;
        EXPECT_LE(SampleBase->sb_PageList.count, SampleBase->sb_MaxPages);
    }
    EXPECT_EQ(wrong, 0);
    FreeVPointer(p, __FILE__, __LINE__);
}

// Read-ahead stops at a block that a page holds already: a written one is never read over from
// the file, and what was written is read and then written back.
TEST_F(PageMemoryTest, ReadAheadStopsAtABlockAPageHolds) {
    TestSample s;
    MakeRamp(s, "ramp.raw", kBlock * 12);
    VPointer* w = CreateShortPointer(&s.si, kBlock * 3 + 5, VP_WRITE, __FILE__, __LINE__);
    WriteSampleFromFloat(w, -1234.0f);
    FreeVPointer(w, __FILE__, __LINE__);

    VPointer* p = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(AdvanceVPointerPage(p), 1);
    EXPECT_TRUE(IsReadAhead(s, kBlock * 2, kBlock * 3));
    EXPECT_EQ(FindPageOfRange(&s.si, kBlock * 4, kBlock * 5), nullptr);
    int holding = 0;
    for (auto* page = CountedListFirst<PageEntry>(SampleBase->sb_PageList); page;
         page = CountedListNext(page))
        if (page->pe_Sample == &s.si && page->pe_FirstSample == kBlock * 3) {
            ++holding;
            EXPECT_TRUE(page->pe_Flags & PE_CHANGED);
        }
    EXPECT_EQ(holding, 1); // the written page only, no second copy read from the file
    int64_t position = kBlock, wrong = 0;
    do {
        for (const uint8_t* c = p->vp_Current; c < p->vp_PageEnd; c += 2, ++position) {
            int16_t v;
            std::memcpy(&v, c, 2);
            wrong += v == (position == kBlock * 3 + 5 ? -1234 : static_cast<int16_t>(position)) ? 0 : 1;
        }
    } while (AdvanceVPointerPage(p));
    EXPECT_EQ(wrong, 0);
    FreeVPointer(p, __FILE__, __LINE__);
    ASSERT_EQ(WriteAllPagesForSI(nullptr, &s.si), 1);
    const std::string bytes = ReadBytes(dir.file("ramp.raw"));
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * (kBlock * 3 + 5)]) |
                                   static_cast<uint8_t>(bytes[2 * (kBlock * 3 + 5) + 1]) << 8),
              -1234);
}

// Read-ahead takes no dirty page: with the cache full of another sample's idle dirty pages the
// reader gets only the clean page it left, and the dirty data stay and reach their file.
TEST_F(PageMemoryTest, ReadAheadLeavesDirtyPagesAlone) {
    TestSample other;
    MakeRamp(other, "other.raw", kBlock * 6);
    for (int b = 0; b < 6; ++b) {
        VPointer* w = CreateShortPointer(&other.si, kBlock * b, VP_WRITE, __FILE__, __LINE__);
        WriteSampleFromFloat(w, -7.0f);
        FreeVPointer(w, __FILE__, __LINE__);
    }
    TestSample s;
    MakeRamp(s, "ramp.raw", kBlock * 12);
    VPointer* p = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(AdvanceVPointerPage(p), 1);
    EXPECT_TRUE(IsReadAhead(s, kBlock * 2, kBlock * 3));
    EXPECT_EQ(FindPageOfRange(&s.si, kBlock * 3, kBlock * 4), nullptr);
    for (int b = 0; b < 6; ++b) {
        const PageEntry* page = FindPageOfRange(&other.si, kBlock * b, kBlock * (b + 1));
        ASSERT_NE(page, nullptr) << b;
        EXPECT_TRUE(page->pe_Flags & PE_CHANGED) << b;
    }
    FreeVPointer(p, __FILE__, __LINE__);
    ASSERT_EQ(WriteAllPagesForSI(nullptr, &other.si), 1);
    const std::string otherBytes = ReadBytes(dir.file("other.raw"));
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(otherBytes[2 * kBlock * b]) |
                                       static_cast<uint8_t>(otherBytes[2 * kBlock * b + 1]) << 8),
                  -7)
            << b;
}

// A file shorter than its sample: the blocks before the gap read right, the short block and the
// ones after it read as zeros, and the one message names the short block's own counts, as when
// every block was read alone.
TEST_F(PageMemoryTest, ShortFileUnderReadAheadReportsTheShortBlockOnce) {
    TestSample s;
    MakeRamp(s, "ramp.raw", kBlock * 8);
    std::string bytes = ReadBytes(dir.file("ramp.raw"));
    bytes.resize(2 * (kBlock * 3 + kBlock / 2));
    WriteBytes(dir.file("ramp.raw"), bytes);
    ShownMessages shown;
    VPointer* p = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    int64_t position = 0, wrong = 0;
    do {
        for (const uint8_t* c = p->vp_Current; c < p->vp_PageEnd; c += 2, ++position) {
            int16_t v;
            std::memcpy(&v, c, 2);
            wrong += v == (position < kBlock * 3 ? static_cast<int16_t>(position) : 0) ? 0 : 1;
        }
    } while (AdvanceVPointerPage(p));
    FreeVPointer(p, __FILE__, __LINE__);
    EXPECT_EQ(position, kBlock * 8);
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], "Erreur de lecture dans le fichier " + dir.file("ramp.raw") +
                                  "\nRequis\xC2\xA0: 32768 Actuel\xC2\xA0: 16384\n");
    const PageEntry* shortPage = FindPageOfRange(&s.si, kBlock * 3, kBlock * 4);
    ASSERT_NE(shortPage, nullptr);
    EXPECT_TRUE(shortPage->pe_Flags & PE_UNREADABLE);
    EXPECT_EQ(CountShown(shown, "Erreur de lecture"), 1);
}

} // namespace

namespace {

using testsupport::FileSizeLimit;

// A run of dirty pages written together that meets a full disk halfway: the failure is reported
// once, the pages the written bytes cover stay clean, the others stay dirty with their data and
// reach the file once there is room.
TEST_F(PageMemoryTest, ARunWriteStoppedByAFullDiskKeepsTheUnwrittenPagesDirty) {
    TestSample s;
    MakeRamp(s, "grow.raw", kBlock * 4);
    for (int b = 0; b < 4; ++b) {
        VPointer* w = CreateShortPointer(&s.si, kBlock * b, VP_WRITE, __FILE__, __LINE__);
        ASSERT_NE(w, nullptr);
        WriteSampleFromFloat(w, static_cast<float>(-1 - b));
        FreeVPointer(w, __FILE__, __LINE__);
    }
    auto stored = [&](int b) {
        const std::string bytes = ReadBytes(dir.file("grow.raw"));
        const size_t at = static_cast<size_t>(2 * kBlock * b);
        return static_cast<int>(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
    };
    {
        FileSizeLimit limit(2 * kBlock * 3 - 100);
        ShownMessages shown;
        EXPECT_EQ(WriteAllPagesForSI(nullptr, &s.si), 0);
        EXPECT_TRUE(shown.Contains("WritePosition in WritePage"));
    }
    EXPECT_EQ(stored(0), -1);
    EXPECT_EQ(stored(1), -2);
    for (int b = 0; b < 4; ++b) {
        const PageEntry* page = FindPageOfRange(&s.si, kBlock * b, kBlock * (b + 1));
        ASSERT_NE(page, nullptr) << b;
        EXPECT_EQ((page->pe_Flags & PE_CHANGED) != 0, b >= 2) << b;
    }
    EXPECT_EQ(WriteAllPagesForSI(nullptr, &s.si), 1);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(stored(b), -1 - b) << b;
}

// Large moves of a hard-disk sample inside itself (a range deleted, a gap opened) go through the
// file past the pages: the values end where the pages would put them, dirty pages included, and a
// full disk halfway loses nothing once there is room again.
TEST_F(PageMemoryTest, LargeMovesInsideASampleGiveWhatThePagesGiveAndSurviveAFullDisk) {
    struct Case {
        const char* name;
        bool backward;
        bool fullDisk;
    };
    const Case cases[] = {{"down", false, false},
                          {"up", true, false},
                          {"down, disk full", false, true},
                          {"up, disk full", true, true}};
    const int64_t values = kBlock * 48;
    const int64_t shift = kBlock * 4 + 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSample s;
        MakeRamp(s, "move.raw", values);
        std::vector<int16_t> model(static_cast<size_t>(values));
        for (int64_t i = 0; i < values; ++i)
            model[static_cast<size_t>(i)] = static_cast<int16_t>(i);
        // Dirty pages in both ranges.
        for (const int64_t at : {int64_t{5}, int64_t{kBlock} * 10 + 1, int64_t{kBlock} * 30}) {
            VPointer* w = CreateShortPointer(&s.si, at, VP_WRITE, __FILE__, __LINE__);
            ASSERT_NE(w, nullptr);
            WriteSampleFromFloat(w, -7.0f);
            FreeVPointer(w, __FILE__, __LINE__);
            model[static_cast<size_t>(at)] = -7;
        }
        const int64_t from = c.backward ? 0 : shift, to = c.backward ? shift : 0, count = values - shift;
        std::memmove(&model[static_cast<size_t>(to)], &model[static_cast<size_t>(from)],
                     static_cast<size_t>(count) * 2);
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fullDisk)
                limit = std::make_unique<FileSizeLimit>(2 * kBlock * 20);
            ShownMessages shown;
            if (c.backward)
                EXPECT_NE(CopySampleMemoryBackward(&s.si, &s.si, from, to, count, 0), nullptr);
            else
                EXPECT_NE(CopySampleMemory(&s.si, &s.si, from, to, count, 0), nullptr);
            if (c.fullDisk)
                EXPECT_TRUE(shown.Contains("WritePosition in WritePage"));
        }
        EXPECT_EQ(WriteAllPagesForSI(nullptr, &s.si), 1);
        const std::string bytes = ReadBytes(dir.file("move.raw"));
        ASSERT_EQ(bytes.size(), static_cast<size_t>(values * 2));
        EXPECT_EQ(std::memcmp(bytes.data(), model.data(), bytes.size()), 0);
        VPointer* p = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        int64_t wrong = 0;
        for (int64_t i = 0; i < values; ++i)
            wrong += ReadSampleAs16(p) == model[static_cast<size_t>(i)] ? 0 : 1;
        FreeVPointer(p, __FILE__, __LINE__);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
