/*
 * Tests an allocator that counts bytes by memory type and blocks in total, and that reports a bad
 * request to the log and, on the GUI thread, in a message box. The fixture redirects both outputs,
 * so a test makes a request and then compares counters, last error, boxes and log text. Further
 * tests cover the type names, the formatted statistics, the count of free TLS slots and a separate
 * malloc wrapper with its own counter. The counters belong to the whole process and need not start
 * at zero, so the tests compare with values read beforehand.
 */
#include "RuViCore/CoreMemory.h"

#include "core/AppServices.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Points the program-wide logger at a fresh file and records every message box.
class CoreMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        logPath_ = dir_.file("memory.log");
        CLogger* g = GetGlobalLogger();
        g->GetFileName(oldName_, sizeof oldName_);
        oldLevel_ = g->GetLevel();
        g->SetFileName(logPath_.c_str());
        g->SetLevel(1);
        oldHook_ = win32::SetAnswerHook([this](const win32::Question& q) {
            boxes_.push_back(q.text);
            return IDOK;
        });
        oldGui_ = GetGuiThreadId();
        // Makes the test thread the GUI thread, without which the reports raised here would show
        // no box to record.
        SetGuiThreadId(GetCurrentThreadId());
    }
    void TearDown() override {
        SetGuiThreadId(oldGui_);
        win32::SetAnswerHook(oldHook_);
        CLogger* g = GetGlobalLogger();
        g->SetLevel(oldLevel_);
        // The log file is let go before dir_ is destroyed with the fixture; an empty former name
        // is passed as null.
        g->SetFileName(oldName_[0] ? oldName_ : nullptr);
    }
    // Waits (bounded) until the log holds the text.
    bool LogHas(const std::string& text) const {
        // At most 300 rounds of 10 ms, about 3 seconds, since the text may reach the file some
        // time after the call that logs it.
        for (int i = 0; i < 300; ++i) {
            if (testsupport::ReadFileText(logPath_).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Statistics() {
        int32_t length = 0;
        // With a null buffer only the needed length is returned, which sizes the text for the
        // second call.
        EXPECT_TRUE(FormatMemoryStatistics(nullptr, &length, 3));
        std::string text(static_cast<size_t>(length), '\0');
        EXPECT_TRUE(FormatMemoryStatistics(text.data(), &length, 3));
        // Cuts the string at the terminator, so the tests can check how the text ends.
        text.resize(std::strlen(text.c_str()));
        return text;
    }

    testsupport::ScopedTempDir dir_;
    std::string logPath_;
    char oldName_[MAX_PATH + 1] = {};
    int32_t oldLevel_ = 0;
    win32::AnswerHook oldHook_;
    DWORD oldGui_ = 0;
    std::vector<std::string> boxes_;
};

TEST_F(CoreMemoryTest, BadSizesFailWithTheirCodeAndChangeNoCounter) {
    struct Case {
        int32_t size;
        int32_t code;
        const char* line;
    };
    const Case cases[] = {{0, ALLOCATION_ERROR_ZERO_SIZE, "Error: ALLOCATION_ERROR_ZERO_SIZE"},
                          {-5, ALLOCATION_ERROR_NEGATIVE_SIZE, "Error: ALLOCATION_ERROR_NEGATIVE_SIZE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const int64_t before = GetMemoryTypeBytes(3);
        const int64_t total = GetMemoryTypeBytesTotal();
        const int32_t blocks = GetAllocatedBlockCount();
        boxes_.clear();
        EXPECT_EQ(CoreAlloc(c.size, 3), nullptr);
        EXPECT_EQ(GetLastAllocationError(), c.code);
        EXPECT_EQ(GetMemoryTypeBytes(3), before);
        EXPECT_EQ(GetMemoryTypeBytesTotal(), total);
        EXPECT_EQ(GetAllocatedBlockCount(), blocks);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].find("une demande d'allocation mémoire a échoué"), std::string::npos);
        EXPECT_TRUE(LogHas(c.line));
    }
    EXPECT_TRUE(LogHas("****** ALLOCATION FAILURE ******"));
    EXPECT_TRUE(LogHas("Len:\t\t-5\r\nType:\t\t3(BE)"));
    EXPECT_TRUE(LogHas("****** ALLOCATION FAILURE END ******"));
}

TEST_F(CoreMemoryTest, BadTypeStillGivesACountedBlockThatNoTypeHolds) {
    const int64_t total = GetMemoryTypeBytesTotal();
    const int32_t blocks = GetAllocatedBlockCount();
    void* block = CoreAlloc(100, 56);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 100); // usable
    // The error is set although the block is valid, so a caller tells failure by the null pointer,
    // not by this code.
    EXPECT_EQ(GetLastAllocationError(), ALLOCATION_ERROR_BAD_MEMTYPE);
    // The block count rises but the bytes held by types do not, as 56 is no valid type; the free
    // below must undo exactly that.
    EXPECT_EQ(GetMemoryTypeBytesTotal(), total);
    EXPECT_EQ(GetAllocatedBlockCount(), blocks + 1);
    EXPECT_TRUE(LogHas("Type:\t\t56(name n.a.)"));
    EXPECT_TRUE(LogHas("Error: ALLOCATION_ERROR_BAD_MEMTYPE"));

    CoreFree(block, 100, 56); // freed, then reported
    EXPECT_EQ(GetAllocatedBlockCount(), blocks);
    EXPECT_EQ(GetMemoryTypeBytesTotal(), total);
    EXPECT_TRUE(LogHas("****** DEALLOCATION FAILURE ******"));
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[1].find("La désaffectation de mémoire a échoué"), std::string::npos);
}

TEST_F(CoreMemoryTest, FreeRestoresCountersAndRefusesNullBlocks) {
    const int64_t before = GetMemoryTypeBytes(3);
    const int32_t blocks = GetAllocatedBlockCount();
    void* block = CoreAlloc(100, 3);
    ASSERT_NE(block, nullptr);
    // The 100 bytes are booked under type 3 and must be gone after a free with the same size and
    // type.
    EXPECT_EQ(GetMemoryTypeBytes(3), before + 100);
    CoreFree(block, 100, 3);
    EXPECT_EQ(GetMemoryTypeBytes(3), before);
    EXPECT_EQ(GetAllocatedBlockCount(), blocks);
    EXPECT_TRUE(boxes_.empty());

    // Size and type are valid here, so subtracting them without looking at the pointer would show
    // in the counters.
    CoreFree(nullptr, 100, 3);
    EXPECT_EQ(GetLastAllocationError(), ALLOCATION_ERROR_NULL_POINTER);
    EXPECT_EQ(GetAllocatedBlockCount(), blocks);
    EXPECT_EQ(GetMemoryTypeBytes(3), before);
    EXPECT_TRUE(LogHas("Error: ALLOCATION_ERROR_NULL_POINTER"));
}

TEST_F(CoreMemoryTest, ZeroFilledTypesComeBackCleared) {
    constexpr int32_t kSize = 4096;
    for (TMemoryType type : {0, 5, 7, 8, 9, 10, 16, 33, 37, 39}) {
        SCOPED_TRACE(type);
        // Dirty a block of the same size first: the heap tends to hand it out again.
        void* dirty = CoreAlloc(kSize, 6);
        ASSERT_NE(dirty, nullptr);
        // Without the dirtying, fresh memory from the system could be zero anyway and hide a
        // missing clear. Type 6 is not among the types under test.
        std::memset(dirty, 0xEE, kSize);
        CoreFree(dirty, kSize, 6);
        auto* block = static_cast<unsigned char*>(CoreAlloc(kSize, type));
        ASSERT_NE(block, nullptr);
        int nonZero = 0;
        for (int i = 0; i < kSize; ++i)
            nonZero += block[i] != 0;
        EXPECT_EQ(nonZero, 0);
        CoreFree(block, kSize, type);
    }
}

TEST_F(CoreMemoryTest, WorkerFailuresAreLoggedButShowNoBox) {
    // The worker's id differs from the GUI thread id set in SetUp, which is what suppresses the
    // box.
    std::thread worker([] { EXPECT_EQ(CoreAlloc(0, 12), nullptr); });
    worker.join();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(LogHas("Len:\t\t0\r\nType:\t\t12(Temporary)"));
    EXPECT_TRUE(LogHas("****** ALLOCATION FAILURE END ******"));
}

TEST_F(CoreMemoryTest, ReportCarriesTheStatisticsAndAStackTrace) {
    EXPECT_EQ(CoreAlloc(-1, 0), nullptr);
    EXPECT_TRUE(LogHas("Base:\t\t"));
    EXPECT_TRUE(LogHas("Sum:\t\t"));
    EXPECT_TRUE(LogHas("test_RuViCore")); // a frame of this program
    const std::string log = testsupport::ReadFileText(logPath_);
    EXPECT_LT(log.find("Error: ALLOCATION_ERROR_NEGATIVE_SIZE"), log.find("Sum:\t\t"));
    EXPECT_LT(log.find("Sum:\t\t"), log.find("****** ALLOCATION FAILURE END ******"));
}

TEST(CoreMemoryCountersTest, ConcurrentAllocationsKeepTheCountersExact) {
    const int64_t before = GetMemoryTypeBytes(11);
    const int32_t blocks = GetAllocatedBlockCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            std::vector<void*> held;
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 16 to 29 (t = 7, i % 7 = 6), and the frees repeat the formula,
                // since a different size would leave a difference in the counter.
                held.push_back(CoreAlloc(16 + t + i % 7, 11));
                // Blocks with odd i are freed at once and marked null, the others are held until
                // the second loop, so frees mix with allocations across the threads.
                if (i % 2) {
                    CoreFree(held.back(), 16 + t + i % 7, 11);
                    held.back() = nullptr;
                }
            }
            for (int i = 0; i < 2000; ++i)
                if (held[static_cast<size_t>(i)])
                    CoreFree(held[static_cast<size_t>(i)], 16 + t + i % 7, 11);
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(GetMemoryTypeBytes(11), before);
    EXPECT_EQ(GetAllocatedBlockCount(), blocks);
}

TEST(CoreMemoryNamesTest, TableNamesUnknownTypesAndSmallBuffers) {
    struct Case {
        TMemoryType type;
        const char* name;
    };
    // 15 lies between named types and still has no name, so it gets the same text as -1 and 56.
    const Case cases[] = {{0, "Base"},         {12, "Temporary"},   {21, "PLE Display Cache"},
                          {36, "malloc/free"}, {47, "Frame Cache"}, {52, "Bitmap"},
                          {15, "name n.a."},   {-1, "name n.a."},   {56, "name n.a."}};
    for (const Case& c : cases) {
        char name[64] = "x";
        GetMemoryTypeName(c.type, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.type;
    }
    // "Base" would fit in 63 bytes, but this buffer is left untouched, while the one of 64 above
    // is filled.
    char small[63] = "unchanged";
    GetMemoryTypeName(0, small, sizeof small);
    EXPECT_STREQ(small, "unchanged");
    GetMemoryTypeName(0, nullptr, 64);
}

TEST_F(CoreMemoryTest, StatisticsListRowsInOrderWithGroupedValues) {
    TMemoryStatisticsSources sources{};
    sources.videoFrameCounts = [](int64_t* a, int64_t* b) {
        *a = 1500;
        *b = 2;
    };
    sources.frameCacheSize = [] { return 42; };
    sources.guiMemoryTotal = [] { return int64_t{1000}; };
    SetMemoryStatisticsSources(sources);

    void* bitmap = CoreAlloc(1234567, 52);
    ASSERT_NE(bitmap, nullptr);
    const std::string text = Statistics();
    // Block and callbacks are released before the checks, because an ASSERT below may leave the
    // test early and the sources would stay set for later tests.
    CoreFree(bitmap, 1234567, 52);
    SetMemoryStatisticsSources(TMemoryStatisticsSources{});

    // Dots group the digits by three: 1234567 prints as 1.234.567, and the 1500 from the callback
    // as 1.500.
    EXPECT_NE(text.find("Bitmap:\t\t1.234.567\r\n"), std::string::npos);
    EXPECT_NE(text.find("Temporary:\t"), std::string::npos);
    EXPECT_NE(text.find("(1.500/2)\r\n"), std::string::npos);
    EXPECT_NE(text.find("(42)\r\nSI Display Cache:\t"), std::string::npos);
    EXPECT_NE(text.find("\r\nWOXGUI:\t\t1.000\r\nSum:\t\t"), std::string::npos);
    // The last line break begins two characters before the end, so the text closes with it.
    EXPECT_EQ(text.rfind("\r\n"), text.size() - 2);
    // Print order, with blank separator lines.
    const char* order[] = {"Base:",
                           "PE:",
                           "Pages:",
                           "\r\n\r\nPI:",
                           "SI:",
                           "FSI:",
                           "\r\n\r\nBlocks:",
                           "BE:",
                           "PLE:",
                           "Bitmap Cache:",
                           "Video:",
                           "Bitmap:",
                           "\r\n\r\nVideo Cache:",
                           "Buffer:",
                           "Frame Cache:",
                           "\r\nTLS:\t\t"};
    size_t last = 0;
    for (const char* part : order) {
        // The search starts at the previous hit, so a label that comes too early is not found and
        // the assertion names it.
        const size_t at = text.find(part, last);
        ASSERT_NE(at, std::string::npos) << part;
        last = at;
    }
    EXPECT_EQ(text.find("Base:"), 0u);
}

TEST(CoreMemoryStatisticsTest, ShortBufferLeavesOutTheClosingLines) {
    int32_t length = 0;
    ASSERT_TRUE(FormatMemoryStatistics(nullptr, &length, 3));
    ASSERT_GT(length, 0);
    std::vector<char> buffer(static_cast<size_t>(length), 'x');
    // One byte too few: the TLS line drops out whole, while the Frame Cache row before it stays.
    int32_t shorter = length - 1;
    ASSERT_TRUE(FormatMemoryStatistics(buffer.data(), &shorter, 3));
    const std::string text(buffer.data());
    EXPECT_LT(text.size(), buffer.size());
    EXPECT_NE(text.find("Frame Cache:"), std::string::npos);
    EXPECT_EQ(text.find("TLS:"), std::string::npos);
    EXPECT_EQ(shorter, length); // the needed length comes back either way
    EXPECT_FALSE(FormatMemoryStatistics(nullptr, nullptr, 3));
}

TEST(CoreMemoryTlsTest, CountsTheSlotsStillFree) {
    const int32_t free = CountFreeTlsSlots();
    ASSERT_GT(free, 1);
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    // The comparison holds as long as no other thread takes or frees a slot in between.
    EXPECT_EQ(CountFreeTlsSlots(), free - 1);
    TlsFree(slot);
    EXPECT_EQ(CountFreeTlsSlots(), free);
}

TEST(CountedMallocTest, CounterFollowsTheHeapSizes) {
    const int64_t before = GetCountedMallocBytes();
    void* a = CountedMalloc(100, __FILE__, __LINE__);
    void* b = CountedMalloc(5000, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The heap may round a request up, so the counter is compared with the real block sizes, read
    // while both blocks are still held, and not with 100 + 5000.
    EXPECT_GE(CountedBlockSize(a), 100u);
    EXPECT_EQ(GetCountedMallocBytes(),
              before + static_cast<int64_t>(CountedBlockSize(a) + CountedBlockSize(b)));
    CountedFree(a);
    CountedFree(b);
    CountedFree(nullptr);
    EXPECT_EQ(GetCountedMallocBytes(), before);
    EXPECT_EQ(CountedBlockSize(nullptr), 0u);
}

} // namespace
