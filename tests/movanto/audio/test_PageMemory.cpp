#include "audio/PageMemory.h"

#include "AudioSampleFixture.h"
#include "audio/VPointer.h"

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
