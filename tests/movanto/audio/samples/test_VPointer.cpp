/*
 * Compares what VPointers read from and write to sample files with what sox reads from the same
 * files, then checks the pointers' limits, mostly on samples held in memory. A pointer is made for
 * a sample, a position and a mode; reads and writes advance it value by value, and FreeVPointer
 * releases it and reports overruns. Values travel as floats: 8 and 16 bit samples keep their
 * integer range, wider ones use a scale around 1.0. The comparison needs sox on the machine.
 * Objects that catch messages or trace lines must exist before the call under test.
 */
#include "audio/samples/VPointer.h"

#include "AudioSampleFixture.h"
#include "../../model/TraceLogCapture.h"

#include <cmath>

namespace {

using audiotest::ReadBytes;
using audiotest::ShownMessages;
using audiotest::SoxValues;
using audiotest::TestSample;
using audiotest::WriteBytes;

using VPointerTest = audiotest::SampleBaseTest;

// Our value in sox's signed 32-bit scale.
int64_t AsSox(const TestSample& s, float v) {
    // Each width is moved to the top of 32 bits: the 16 bit value -2 becomes -131072, and a 24 bit
    // value of 1.0 becomes 8388607 * 256. A 32 bit float of 1.0 would give 2147483648, one more
    // than sox can hold, so the result is limited to INT32_MAX.
    switch (s.si.si_Bits) {
    case 8:
        return static_cast<int64_t>(v) * (1 << 24);
    case 16:
        return static_cast<int64_t>(v) * 65536;
    case 24:
        return std::lround(v * 8388607.0) * 256;
    default:
        return std::min<int64_t>(std::llround(static_cast<double>(v) * 2147483648.0), INT32_MAX);
    }
}

// sox holds samples as 32-bit integers: floats may differ by its rounding.
bool Agrees(const TestSample& s, float ours, int32_t sox) {
    // The difference is taken in 64 bits, so values at opposite ends of the scale cannot overflow
    // it.
    return std::llabs(AsSox(s, ours) - sox) <= (s.si.si_Bits == 32 ? 1 : 0);
}

// What every kind of sample file reads as through the pointers, and what a pointer writes, is
// what sox reads from the same file.
TEST_F(VPointerTest, ValuesAgreeWithSoxForEveryKind) {
    struct Case {
        const char* name;
        const char* soxFormat; // output options of the generating sox
        int32_t bits;
        bool bigEndianRaw;
    };
    const Case cases[] = {
        {"u8.wav", "-e unsigned -b 8", 8, false},
        {"s16le.wav", "-e signed -b 16", 16, false},
        {"s16be.raw", "-t raw -e signed -b 16 -B", 16, true},
        {"s24.wav", "-e signed -b 24", 24, false},
        {"f32.wav", "-e floating-point -b 32", 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // 2.5 seconds at 8000 Hz in stereo give 40000 values. The left channel holds the sine and
        // the right one the noise, so swapped or shifted channels show up as mismatches.
        const std::string make = std::string("sox -n -r 8000 -c 2 ") + c.soxFormat + " '" + path +
                                 "' synth 2.5 sine 300 whitenoise vol 0.7";
        ASSERT_EQ(testsupport::RunCommand(make), 0);
        const std::string rawIn = c.bigEndianRaw ? "-t raw -r 8000 -c 2 -e signed -b 16 -B" : "";
        const std::vector<int32_t> expected = SoxValues(path, rawIn);
        ASSERT_GT(expected.size(), 30000u); // several blocks

        TestSample s;
        if (c.bigEndianRaw) {
            // A raw file has no header, so size, width and channels are passed in, and the byte
            // order flag has to be set before the first pointer reads a value.
            ASSERT_TRUE(s.OpenFile(path, 0, static_cast<int64_t>(expected.size()), 16, 2));
            s.fsi.fsi_OpenFlags |= FSI_OPEN_BIG_ENDIAN;
        } else {
            ASSERT_TRUE(s.OpenWave(path, c.bits, 2));
        }
        ASSERT_EQ(s.si.si_Size, static_cast<int64_t>(expected.size()));
        VPointer* r = CreateVPointerOfSampleType(&s.si, 0, VP_READ, __FILE__, __LINE__);
        ASSERT_NE(r, nullptr);
        size_t mismatches = 0;
        for (int32_t want : expected)
            mismatches += Agrees(s, ReadSampleAsFloat(r), want) ? 0 : 1;
        FreeVPointer(r, __FILE__, __LINE__);
        EXPECT_EQ(mismatches, 0u);

        // Many values at once, in pieces that end anywhere in a block, both channels or the
        // right one alone, read the same; past the end the last value repeats as single reads do.
        for (int32_t step : {1, 2}) {
            SCOPED_TRACE(step);
            // Step 1 starts at value 0 and takes both channels; step 2 starts at value 1 and so
            // meets right values alone.
            VPointer* b = CreateVPointerOfSampleType(&s.si, step - 1, VP_READ, __FILE__, __LINE__);
            ASSERT_NE(b, nullptr);
            const int32_t pieces[] = {1, 7, 1000, 4097, 333, 2};
            std::vector<float> got;
            // The pieces add up to 5440 values a round, which does not divide the block size, so
            // their ends drift through the blocks. The loop goes on until at least 5 values more
            // than the file holds have been asked for.
            for (size_t k = 0; got.size() < expected.size() / step + 5; ++k) {
                std::vector<float> piece(size_t(pieces[k % 6]));
                ReadSamplesAsFloat(b, piece.data(), pieces[k % 6], step);
                got.insert(got.end(), piece.begin(), piece.end());
            }
            FreeVPointer(b, __FILE__, __LINE__);
            mismatches = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                // With 40000 values and step 2, the read at i = 19999 is value 39999, the last
                // right one; later reads are expected to stay there.
                const size_t at = std::min(size_t(step - 1) + i * size_t(step), expected.size() - 1);
                mismatches += Agrees(s, got[i], expected[at]) ? 0 : 1;
            }
            EXPECT_EQ(mismatches, 0u);
        }

        // Writing a pattern through a pointer reaches the file in the file's own form.
        std::vector<float> pattern(expected.size());
        // The pattern holds just values that the format can store exactly, since writing to
        // integer samples cuts off fractions. For 24 bits they are whole multiples of 1/8388607,
        // for example 8000000/8388607 near the peak of the sine.
        for (size_t i = 0; i < pattern.size(); ++i) {
            const double x = std::sin(static_cast<double>(i) * 0.01);
            pattern[i] = c.bits == 8    ? static_cast<float>(std::trunc(x * 120))
                         : c.bits == 16 ? static_cast<float>(std::trunc(x * 32000))
                                        : static_cast<float>(std::lround(x * 8000000) / 8388607.0);
        }
        VPointer* w = CreateVPointerOfSampleType(&s.si, 0, VP_WRITE, __FILE__, __LINE__);
        ASSERT_NE(w, nullptr);
        for (float v : pattern)
            WriteSampleFromFloat(w, v);
        FreeVPointer(w, __FILE__, __LINE__);
        // Changed pages are written out and the file is closed before sox opens the path, so the
        // comparison sees what reached the file. Clearing the handle keeps later cleanup from
        // meeting a closed file.
        ASSERT_EQ(WriteAllPagesForSI(nullptr, &s.si), 1);
        CoreFileClose(s.fsi.fsi_File);
        s.fsi.fsi_File = nullptr;
        const std::vector<int32_t> written = SoxValues(path, rawIn);
        ASSERT_EQ(written.size(), pattern.size());
        mismatches = 0;
        for (size_t i = 0; i < pattern.size(); ++i)
            mismatches += Agrees(s, pattern[i], written[i]) ? 0 : 1;
        EXPECT_EQ(mismatches, 0u);
    }
}

// 20-bit values sit right-aligned in 24-bit containers: 0x080000 is full scale.
TEST_F(VPointerTest, TwentyBitValuesReadOnTheirOwnScale) {
    // The bytes are little-endian: 00 00 08 is 0x080000 or 524288 and reads as 1.0, 00 00 F8 is
    // -524288, and 00 00 04 is half of full scale. The length 9 is given because the text contains
    // zero bytes, which would otherwise end it.
    WriteBytes(dir.file("v20.raw"), std::string("\x00\x00\x08\x00\x00\xF8\x00\x00\x04", 9));
    TestSample s;
    ASSERT_TRUE(s.OpenFile(dir.file("v20.raw"), 0, 3, 20, 1));
    VPointer* p = CreateFloatPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(ReadSampleAsFloat(p), 1.0f, 1e-6f);
    EXPECT_NEAR(ReadSampleAsFloat(p), -1.0f, 1e-6f);
    EXPECT_NEAR(ReadSampleAsFloat(p), 0.5f, 1e-6f);
    FreeVPointer(p, __FILE__, __LINE__);
}

// A position equal to the size is treated as a plain end and gives null without a message, while
// one beyond it or below zero is an address error that names the caller. Wrong sample kinds and
// value sizes are refused too.
TEST_F(VPointerTest, PositionsAtOrAfterTheEndGiveNull) {
    TestSample s;
    s.Memory(100, 16, 1);
    ShownMessages shown;
    EXPECT_EQ(CreateVPointer(&s.si, 100, VP_READ, 2, "caller.cpp", 7), nullptr);
    EXPECT_TRUE(shown.texts.empty()); // only a trace line
    EXPECT_EQ(CreateVPointer(&s.si, 101, VP_READ, 2, "caller.cpp", 7), nullptr);
    EXPECT_EQ(CreateVPointer(&s.si, -1, VP_READ, 2, "caller.cpp", 7), nullptr);
    EXPECT_EQ(audiotest::CountShown(shown, "AddressError in CreateVPointer"), 2);
    EXPECT_TRUE(shown.Contains("caller.cpp"));
    EXPECT_EQ(CreateFloatPointer(&s.si, 0, VP_READ, __FILE__, __LINE__), nullptr);
    EXPECT_TRUE(shown.Contains("Cannot allocate FloatPointer for other sample"));
    EXPECT_EQ(CreateVPointer(&s.si, 0, VP_READ, 4, __FILE__, __LINE__), nullptr); // would leave its block

    VPointer* p = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    // A failed move returns 0 and leaves the pointer usable, as the following move to the last
    // value, 99, shows.
    EXPECT_EQ(MovePointer(p, 100), 0);
    EXPECT_TRUE(shown.Contains("No BlockEntry for adress in MovePointer"));
    EXPECT_EQ(MovePointer(p, 99), 1);
    FreeVPointer(p, __FILE__, __LINE__);
    // The refused creations must not have left entries behind, and freeing takes the pointer out
    // of the sample's list.
    EXPECT_EQ(s.si.si_PointerList.count, 0);
    EXPECT_EQ(ReadSampleAsFloat(nullptr), 0.0f);
    EXPECT_EQ(ReadSampleAs16(nullptr), 0);
}

// Running off the end keeps overwriting the last value; more than 200 overruns are reported when
// the pointer is released, with the releasing caller's file and line.
TEST_F(VPointerTest, OverrunsAreCountedAndReported) {
    // The sample has a full block of 16384 values and a last one of 10. Starting at index 5 of the
    // last block, the fifth write already steps past the end, so 205 writes make 201 overruns, the
    // smallest count that is reported.
    TestSample s;
    s.Memory(16384 + 10, 16, 1);
    VPointer* w = CreateShortPointer(&s.si, 16384 + 5, VP_WRITE, __FILE__, __LINE__);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 5 + 200; ++i)
        WriteSampleFromFloat(w, static_cast<float>(i));
    EXPECT_EQ(w->vp_Overruns, 201);
    ShownMessages shown;
    FreeVPointer(w, "release.cpp", 42);
    EXPECT_TRUE(shown.Contains("WriteErrors in NextPage"));
    EXPECT_TRUE(shown.Contains("release.cpp"));
    BlockEntry* last = FindBlockEntry(&s.si, 16384 + 9);
    // Index 9 is the last value of the sample and holds the final write, i = 204.
    EXPECT_EQ(static_cast<int16_t*>(last->be_Memory)[9], 204);

    // Stepping back from the first block a few times stays below the limit, so the release shows
    // no message.
    VPointer* r = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
    for (int i = 0; i < 3; ++i)
        PrevPage(r);
    ShownMessages quiet;
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_TRUE(quiet.texts.empty());
}

// The plain write cuts towards zero and turns NaN into 0; the rounded one goes to the nearest
// integer and limits 40000 to 32767.
TEST_F(VPointerTest, ValueConversionsOfTheFloatInterface) {
    TestSample s;
    s.Memory(8, 16, 1);
    VPointer* w = CreateShortPointer(&s.si, 0, VP_WRITE, __FILE__, __LINE__);
    WriteSampleFromFloat(w, 2.7f);
    WriteSampleFromFloat(w, -2.7f);
    WriteSampleFromFloatRounded(w, 2.7f);
    WriteSampleFromFloatRounded(w, 40000.0f);
    WriteSampleFromFloat(w, std::nanf(""));
    FreeVPointer(w, __FILE__, __LINE__);
    const int16_t* v = static_cast<int16_t*>(CountedListFirst<BlockEntry>(s.si.si_Blocks)->be_Memory);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[3], 32767);
    EXPECT_EQ(v[4], 0);

    TestSample f;
    f.Memory(4, 32, 1);
    VPointer* fw = CreateFloatPointer(&f.si, 0, VP_READ | VP_WRITE, __FILE__, __LINE__);
    WriteSampleFromFloat(fw, -0.5f);
    WriteSampleFromFloat(fw, 1e9f);
    MovePointer(fw, 0);
    // The 16 bit read scales floats by 32768, so -0.5 gives -16384. Its result is limited to the
    // 32 bit range and not to 16 bits, which is why 1e9 reads as INT32_MAX.
    EXPECT_EQ(ReadSampleAs16(fw), -16384);
    EXPECT_EQ(ReadSampleAs16(fw), INT32_MAX); // out of range gives the nearest end
    FreeVPointer(fw, __FILE__, __LINE__);
}

// Resident samples never take a page and need no file.
TEST_F(VPointerTest, ResidentSamplesWorkWithoutPages) {
    // 20000 values need two blocks, so the writes cross a block border at 16384. The page count is
    // taken first, to compare with the count after all pointer work.
    TestSample s;
    s.Memory(20000, 16, 2);
    const int32_t pages = SampleBase->sb_PageList.count;
    VPointer* w = CreateShortPointer(&s.si, 0, VP_WRITE, __FILE__, __LINE__);
    for (int i = 0; i < 20000; ++i)
        WriteSampleFromFloat(w, static_cast<float>(i % 1000));
    FreeVPointer(w, __FILE__, __LINE__);
    VPointer* r = CreateShortPointer(&s.si, 19999, VP_READ, __FILE__, __LINE__);
    EXPECT_EQ(ReadSampleAs16(r), 999);
    // Position 16384 is the first value of the second block; going back a page from there lands on
    // the last value of the first block, 16383.
    EXPECT_EQ(MovePointer(r, 16384), 1);
    EXPECT_EQ(PrevPage(r), 1);
    EXPECT_EQ(VPointerPosition(r), 16383);
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_EQ(SampleBase->sb_PageList.count, pages);
    for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
        EXPECT_EQ(p->pe_Sample, nullptr);
}

// Positions beyond 2^31 (and beyond 2^32) reach the trace in full, in UTF-8.
TEST_F(VPointerTest, AddressTraceKeepsSixtyFourBitPositions) {
    TestSample s;
    s.Memory(100, 16, 1);
    // Cut to 32 bits, the size would appear as 705032704 and the position as 1705032704, so the
    // exact trace text proves that both stay 64 bits wide.
    s.si.si_Size = 5000000000; // only the bounds are looked at before the refusal
    ShownMessages shown;
    modeltest::TraceLogCapture trace;
    EXPECT_EQ(CreateVPointer(&s.si, 6000000000, VP_READ, 2, "caller.cpp", 7), nullptr);
    EXPECT_TRUE(trace.Has("Adresse in CreateB 6000000000 L\xC3\xA4nge 5000000000\n")) << trace.Text();
    // The true size is put back before the sample is released, so that cleanup does not work with
    // the invented one.
    s.si.si_Size = 100;
}

} // namespace
