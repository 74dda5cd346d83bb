/*
 * Checks the beat info record: its fixed-point tempos, its byte form, and what it passes on to a
 * ProjektInfo. A record holds three tempos, addressed by index 0 to 2, and several short texts.
 * WriteBeatInfoRecord and ReadBeatInfoRecord convert it to and from bytes, and ApplyBeatInfo
 * copies it into the project while filling in tempo, key and variant. GetEffectiveTempo then picks
 * one tempo from the result. One test has a Python script read the written bytes.
 */
#include "TestSupport.h"
#include "audio/BeatInfo.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

void SetTempo(int32_t* integerPart, int32_t* fraction, int32_t i, int32_t f) {
    *integerPart = i;
    *fraction = f;
}

// Nearly every field gets a value of its own, so that a field read at a wrong offset shows. The
// record starts zeroed, which leaves the bytes behind the short texts defined for the byte
// comparisons.
BeatInfoRecord Sample() {
    BeatInfoRecord r{};
    r.bi_Carried0 = 0x11223344;
    r.bi_ColourIndex = 3;
    r.bi_Colour = -1;
    r.bi_Word12 = -1;
    SetTempo(&r.bi_Tempo0Integer, &r.bi_Tempo0Fraction, 127, 25000000);
    r.bi_BeatsPerBar = 3;
    r.bi_BeatUnit = 8;
    r.bi_Carried32 = 0xBEEF;
    std::strcpy(r.bi_KeyText, "F");
    std::strcpy(r.bi_SecondText, "Pop");
    std::strcpy(r.bi_ThirdText, "Drums 2");
    r.bi_KindWord = 0x201;
    SetTempo(&r.bi_Tempo1Integer, &r.bi_Tempo1Fraction, 99, 99999999);
    std::strcpy(r.bi_Key1Text, "Am");
    SetTempo(&r.bi_Tempo2Integer, &r.bi_Tempo2Fraction, -1, 0);
    return r;
}

// A tempo is its integer part plus the fraction in units of 1e-8: 127 and 25000000 make 127.25. An
// unknown index and a null record read as 0.0, and a value of -1 counts as not valid.
TEST(BeatInfo, FixedPointValues) {
    struct Case {
        int32_t i, f;
        double v;
    } cases[] = {{120, 50000000, 120.5}, {99, 0, 99.0}, {-1, 0, -1.0}, {127, 25000000, 127.25}, {0, 1, 1e-8}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FixedE8ToDouble(c.i, c.f), c.v) << c.i << "." << c.f;
    BeatInfoRecord r = Sample();
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&r, 0), 127.25);
    EXPECT_NEAR(GetBeatInfoRecordValue(&r, 1), 99.99999999, 1e-12);
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&r, 2), -1.0);
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&r, 3), 0.0);
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(nullptr, 0), 0.0);
    EXPECT_TRUE(IsBeatInfoValueValid(&r, 1));
    EXPECT_FALSE(IsBeatInfoValueValid(&r, 2));
}

// With the last argument true, a tempo is set just while values 1 and 2 hold no tempo. A refused
// call, also one with NaN, leaves value 0 as it was.
TEST(BeatInfo, SetTempoTruncatesAndKeepsTheUserTempo) {
    BeatInfoRecord r{};
    EXPECT_TRUE(SetBeatInfoTempo(&r, 127.25, false));
    EXPECT_EQ(r.bi_Tempo0Integer, 127);
    EXPECT_EQ(r.bi_Tempo0Fraction, 25000000);
    EXPECT_TRUE(SetBeatInfoTempo(&r, 90.5f, true)); // neither value 1 nor 2 is a tempo
    EXPECT_EQ(r.bi_Tempo0Integer, 90);
    EXPECT_EQ(r.bi_Tempo0Fraction, 50000000);
    SetTempo(&r.bi_Tempo2Integer, &r.bi_Tempo2Fraction, 100, 0);
    // Value 2 is now 100, so the protected call is turned down and 90.5 stays.
    EXPECT_FALSE(SetBeatInfoTempo(&r, 140.0, true));
    EXPECT_EQ(r.bi_Tempo0Integer, 90);
    EXPECT_FALSE(SetBeatInfoTempo(nullptr, 140.0, false));
    EXPECT_FALSE(SetBeatInfoTempo(&r, std::nan(""), false));
    // The copy goes from value 0 to value 2 and replaces the 100 set above.
    EXPECT_TRUE(CopyTempoToUserTempo(&r));
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&r, 2), 90.5);
    EXPECT_FALSE(CopyTempoToUserTempo(nullptr));
}

// The written record, read by a struct walker at the file layout's offsets.
TEST(BeatInfo, WrittenRecordReadsAtTheFileOffsets) {
    BeatInfoRecord r = Sample();
    uint8_t bytes[BEAT_INFO_RECORD_SIZE];
    // One byte less than the full 176 is too small a buffer, and the write is refused.
    EXPECT_FALSE(WriteBeatInfoRecord(&r, bytes, 175));
    ASSERT_TRUE(WriteBeatInfoRecord(&r, bytes, sizeof bytes));
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("ruvi.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/beat_info_check.py";
    EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + script + " " + path +
                                      " tempo0=127.25 tempo1=99.99999999 tempo2=-1 beats=3 unit=8 colour=-1"
                                      " kind=0x201 key=F second=Pop 'third=Drums 2' key1=Am"),
              0);
    BeatInfoRecord back{};
    ASSERT_TRUE(ReadBeatInfoRecord(bytes, sizeof bytes, &back));
    // The whole struct is compared, so the carried words that the script is not asked about must
    // survive the round trip too.
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(BeatInfo, ShortRecordsReadWithAZeroTail) {
    BeatInfoRecord r = Sample();
    uint8_t bytes[BEAT_INFO_RECORD_SIZE + 8];
    ASSERT_TRUE(WriteBeatInfoRecord(&r, bytes, sizeof bytes));
    // The extra 8 bytes hold a pattern that the read of a longer chunk must leave out.
    std::memset(bytes + BEAT_INFO_RECORD_SIZE, 0x5A, 8);
    // The target starts out filled, so the zeros found below can only come from the read itself
    // and not from an untouched record.
    BeatInfoRecord back = Sample();
    ASSERT_TRUE(ReadBeatInfoRecord(bytes, BEAT_INFO_OLD_RECORD_SIZE, &back));
    EXPECT_EQ(back.bi_KindWord, 0u);
    EXPECT_EQ(back.bi_Tempo1Integer, 0);
    EXPECT_EQ(back.bi_Key1Text[0], 0);
    EXPECT_EQ(back.bi_Tempo2Fraction, 0);
    EXPECT_STREQ(back.bi_ThirdText, "Drums 2");
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&back, 0), 127.25);
    // Longer chunks read their 176 bytes.
    ASSERT_TRUE(ReadBeatInfoRecord(bytes, sizeof bytes, &back));
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // Fewer than 124 bytes are refused and change nothing.
    BeatInfoRecord untouched = Sample();
    // Here the target equals the sample beforehand, so the comparison shows that a refused read
    // writes nothing into it.
    EXPECT_FALSE(ReadBeatInfoRecord(bytes, BEAT_INFO_OLD_RECORD_SIZE - 1, &untouched));
    EXPECT_FALSE(ReadBeatInfoRecord(nullptr, 176, &untouched));
    EXPECT_EQ(std::memcmp(&untouched, &r, sizeof r), 0);
    // Clearing the tail resets the fields that a short record lacks, from the kind word on.
    ClearBeatInfoTail(&untouched);
    EXPECT_EQ(untouched.bi_KindWord, 0u);
    EXPECT_EQ(untouched.bi_Key1Text[1], 0);
    EXPECT_EQ(GetBeatInfoRecordValue(&untouched, 2), 0.0);
}

// Tempos 0 to 2 as given, and tempos 1 and 2 as expected in the project afterwards.
struct ApplyCase {
    double t0, t1, t2;
    double want1, want2;
};

TEST(BeatInfo, ApplyTakesTempoOneFromTheMaterial) {
    // An empty tempo 1 is filled from tempo 0, unless that equals tempo 2 (128 and 128) or is as
    // low as 1. A tempo 1 of its own, such as 90, is kept, and tempo 2 passes through unchanged.
    const ApplyCase cases[] = {
        {128.0, 0.0, 0.0, 128.0, 0.0},   {128.0, 0.0, 64.0, 128.0, 0.0}, {128.0, 0.0, 128.0, 0.0, 128.0},
        {128.0, 90.0, 64.0, 90.0, 64.0}, {1.0, 0.0, 64.0, 0.0, 64.0},
    };
    for (const ApplyCase& c : cases) {
        BeatInfoRecord r{};
        SetBeatInfoTempo(&r, c.t0, false);
        r.bi_Tempo1Integer = static_cast<int32_t>(c.t1);
        r.bi_Tempo2Integer = static_cast<int32_t>(c.t2);
        std::strcpy(r.bi_KeyText, "G");
        ProjektInfo p{};
        p.pi_KeyIndex = p.pi_KeyVariant = -1;
        ApplyBeatInfo(&p, &r, "C:\\Music\\loop.wav");
        EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&p.pi_BeatInfo, 1), c.want1)
            << c.t0 << " " << c.t1 << " " << c.t2;
        EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&p.pi_BeatInfo, 2), c.want2)
            << c.t0 << " " << c.t1 << " " << c.t2;
        // Where tempo 0 was taken over as tempo 1, the key text moves along with it.
        if (c.want1 == c.t0 && c.t1 == 0.0)
            EXPECT_STREQ(p.pi_BeatInfo.bi_Key1Text, "G");
    }
}

// A key text of a single letter gives an index counted from A = 0, so F is 5; Am and the empty
// text leave index and semitones alone. The variant comes from the character before the extension:
// 3 and c give 2, 1 gives 0, while 0, x and o leave -1. The dot in C:\\a.b\\drum belongs to a
// folder and is not taken for an extension.
TEST(BeatInfo, KeyAndVariantFromTextAndFileName) {
    struct Case {
        const char* key;
        const char* path;
        int32_t index, semitones, variant;
    } cases[] = {
        {"F", "C:\\loops\\bass3.wav", 5, 5, 2}, {"Am", "C:\\loops\\bass1.wav", -1, 99, 0},
        {"A", "/x/pad0.wav", 0, -3, -1},        {"B", "pad_c.wav", 1, 0, 2},
        {"G", "C:\\a.b\\drum", 6, 7, -1},       {"", "mix.WAV", -1, 99, -1},
        {"D", "C:\\loops\\solo.", 3, 2, -1},    {"E", nullptr, 4, 4, -1},
    };
    for (const Case& c : cases) {
        BeatInfoRecord r{};
        std::strcpy(r.bi_KeyText, c.key);
        std::strcpy(r.bi_SecondText, "second");
        ProjektInfo p{};
        // The values -1 and 99 are markers: finding them again shows that the call did not set the
        // field.
        p.pi_KeyIndex = p.pi_KeyVariant = -1;
        p.pi_KeySemitones = 99;
        ApplyBeatInfo(&p, &r, c.path);
        EXPECT_EQ(p.pi_KeyIndex, c.index) << c.key << " " << (c.path ? c.path : "");
        EXPECT_EQ(p.pi_KeySemitones, c.semitones) << c.key;
        EXPECT_EQ(p.pi_KeyVariant, c.variant) << (c.path ? c.path : "");
        // The texts are copied even if the key was not recognised.
        EXPECT_STREQ(p.pi_BeatInfoTexts[0], c.key);
        EXPECT_STREQ(p.pi_BeatInfoTexts[1], "second");
    }
    // A text filling its whole field is copied without running past it.
    BeatInfoRecord r{};
    // The field has no terminating zero here, so the check compares a fixed length instead of a C
    // string.
    std::memset(r.bi_KeyText, 'K', sizeof r.bi_KeyText);
    ProjektInfo p{};
    ApplyBeatInfo(&p, &r, "x.wav");
    EXPECT_EQ(std::string(p.pi_BeatInfoTexts[0], BEAT_INFO_TEXT_SIZE), std::string(BEAT_INFO_TEXT_SIZE, 'K'));
    // A null project or record is accepted; these calls just have to return.
    ApplyBeatInfo(nullptr, &r, "x.wav");
    ApplyBeatInfo(&p, nullptr, "x.wav");
}

// The order is tempo 1, tempo 2, tempo 0 and then the caller's fallback. The test fills them from
// the weakest to the strongest, so each new value has to displace the one before: 77, 128, 64,
// 100.
TEST(BeatInfo, EffectiveTempoTakesTheFirstValueAboveZero) {
    ProjektInfo p{};
    EXPECT_DOUBLE_EQ(GetEffectiveTempo(&p, 77.0), 77.0);
    EXPECT_DOUBLE_EQ(GetEffectiveTempo(nullptr, 66.0), 66.0);
    SetBeatInfoTempo(&p.pi_BeatInfo, 128.0, false);
    EXPECT_DOUBLE_EQ(GetEffectiveTempo(&p, 77.0), 128.0);
    p.pi_BeatInfo.bi_Tempo2Integer = 64;
    EXPECT_DOUBLE_EQ(GetEffectiveTempo(&p, 77.0), 64.0);
    p.pi_BeatInfo.bi_Tempo1Integer = 100;
    EXPECT_DOUBLE_EQ(GetEffectiveTempo(&p, 77.0), 100.0);
}

} // namespace
