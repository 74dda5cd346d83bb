/*
 * Checks the conversion of a project to another sample rate: first the variant's file name, then
 * the bare resampler, then whole project copies with samples, markers and beat information. The
 * fixture's Wave builds one second of a 44100 Hz stereo tone, which the fixture tests convert to
 * 48000 Hz and compare with values computed straight from the sine or the time. The tests on
 * hard-disk projects call WriteAllPagesForSI before they let sox read the sample file, so they
 * need sox installed and that order of calls.
 */
#include "../model/ArrangementFixture.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "audio/samples/PageMemory.h"
#include "model/DspMarker.h"
#include "model/Markers.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/VPointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tag goes before the last dot of the file name itself. The dots in "/a.b/voice" and
// "C:\\x.y\\clip" belong to folders, so there the tag ends the name. The kilohertz take at least
// two digits: 8000 gives 08.
TEST(SampleRateVariantNames, TheRateInKilohertzFollowsTheBaseName) {
    struct Case {
        const char* name;
        int32_t rate;
        const char* expected;
    } cases[] = {
        {"voice.hdp", 48000, "voice#48kHz.hdp"},
        {"/a.b/voice", 32000, "/a.b/voice#32kHz"},
        {"take.one.wav", 8000, "take.one#08kHz.wav"},
        {"C:\\x.y\\clip", 96000, "C:\\x.y\\clip#96kHz"},
    };
    for (const Case& c : cases) {
        char out[64];
        ASSERT_TRUE(MakeSampleRateVariantName(c.name, c.rate, out, sizeof out)) << c.name;
        EXPECT_STREQ(out, c.expected);
    }
    // "voice#48kHz.hdp" needs 15 characters and the terminating zero, so 8 bytes cannot hold it
    // and the call must report failure.
    char tiny[8];
    EXPECT_FALSE(MakeSampleRateVariantName("voice.hdp", 48000, tiny, sizeof tiny));
    EXPECT_FALSE(MakeSampleRateVariantName("voice.hdp", 0, tiny, sizeof tiny));
}

TEST(SampleRateResampler, ASineKeepsItsFrequencyAndTheLengthScales) {
    const int32_t inFrames = 44100;
    std::vector<float> in(2 * inFrames);
    for (int32_t i = 0; i < inFrames; ++i)
        in[2 * i] = in[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 44100.0));
    // One second stays one second: 44100 frames * 48000 / 44100 = 48000 frames.
    const int64_t outFrames = 48000;
    std::vector<float> out(2 * outFrames);
    const int64_t got = ResampleInterleavedFloat(in.data(), inFrames, 2, 44100, 48000, out.data(), outFrames);
    EXPECT_GE(got, outFrames - 1);
    // 1 kHz at 48 kHz: the same sine, after the resampler's settling, within a small error.
    double worst = 0.0;
    // The last 8000 frames are left out as well as the start, so the end of the input does not
    // count. Only the left channel is compared.
    for (int64_t i = 2000; i < 40000; ++i)
        worst = std::max(worst, std::fabs(out[2 * i] - 0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000.0)));
    EXPECT_LT(worst, 1e-3);
    // A null input and a zero rate are both answered with -1, which differs from a count of zero
    // frames.
    EXPECT_EQ(ResampleInterleavedFloat(nullptr, 1, 2, 44100, 48000, out.data(), 1), -1);
    EXPECT_EQ(ResampleInterleavedFloat(in.data(), 1, 2, 0, 48000, out.data(), 1), -1);
}

// Adds a tone generator to the arrangement fixture, whose temporary folder receives the project.
class Variants : public arrangementtest::ArrangementTest {
protected:
    // A 440 Hz tone, stereo with the right channel inverted, silent before onset.
    ProjektInfo* Wave(uint32_t kind, int32_t onset = 0) {
        ProjektDescription d;
        // The defaults come first; the assignments after it replace only what the tone needs.
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = "voice.hdp";
        d.pd_Folder = folder.path().c_str();
        d.pd_SampleRate = 44100;
        d.pd_Sample.sd_Bits = 32;
        d.pd_Sample.sd_Length = 44100;
        // The caller's kind decides where the samples live, SI_MEMORY or SI_HARDDISK; the rest is
        // the same for both.
        d.pd_Sample.sd_Flags = kind | SI_STEREO;
        ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
        if (!p)
            return nullptr;
        SampleInfo* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        VPointer* w = CreateVPointerOfSampleType(s, 0, VP_READ | VP_WRITE, __FILE__, __LINE__);
        for (int32_t i = 0; i < 44100; ++i) {
            const float v =
                i < onset ? 0.0f
                          : static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * (i - onset) / 44100.0));
            // Each write moves the pointer on by one value, so two writes make one interleaved
            // frame, left before right.
            WriteSampleFromFloat(w, v);
            WriteSampleFromFloat(w, -v);
        }
        FreeVPointer(w, __FILE__, __LINE__);
        return p;
    }
};

TEST_F(Variants, TheOwnRateGivesTheProjectAndAnotherRateAResampledCopy) {
    ProjektInfo* p = Wave(SI_MEMORY);
    ASSERT_NE(p, nullptr);
    // The project's own rate and rate 0 both return the very same pointer, without a copy.
    EXPECT_EQ(GetSampleRateVariant(p, 44100, false, false), p);
    EXPECT_EQ(GetSampleRateVariant(p, 0, false, false), p);
    ProjektInfo* v = GetSampleRateVariant(p, 48000, false, false);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v, p);
    EXPECT_EQ(v->pi_Periods, 48000);
    EXPECT_STREQ(v->pi_FileName, "voice#48kHz.hdp");
    EXPECT_NEAR(v->pi_Size, 48000, 1);
    SampleInfo* s = CountedListFirst<SampleInfo>(v->pi_SampleInfoList);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->si_Channels, 2);
    // si_Size counts the values of both channels, while pi_Size above counts frames, hence the
    // division by two.
    EXPECT_NEAR(static_cast<double>(s->si_Size) / 2, 48000, 1);
    // The right channel stays the inverted left one.
    VPointer* r = CreateVPointerOfSampleType(s, 2 * 10000, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 100; ++i) {
        // The two reads must stay in this order, since the first takes the left value and the
        // second the right one.
        const float left = ReadSampleAsFloat(r), right = ReadSampleAsFloat(r);
        EXPECT_NEAR(left, -right, 1e-5);
        EXPECT_NEAR(left, 0.5 * std::sin(2 * M_PI * 440.0 * (10000 + i) / 48000.0), 2e-3) << i;
    }
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_EQ(CreateSampleRateCopy(nullptr, 48000), nullptr);
    EXPECT_EQ(CreateSampleRateCopy(p, -1), nullptr);
}

// A hard-disk variant's sample file read by sox at the variant's rate: its length and its pitch.
TEST_F(Variants, AHardDiskVariantsSamplesPlayAtTheNewRate) {
    ProjektInfo* p = Wave(SI_HARDDISK);
    ASSERT_NE(p, nullptr);
    // CreateSampleRateCopy is called directly here.
    ProjektInfo* v = CreateSampleRateCopy(p, 48000);
    ASSERT_NE(v, nullptr);
    SampleInfo* s = CountedListFirst<SampleInfo>(v->pi_SampleInfoList);
    ASSERT_NE(s, nullptr);
    // Must come before sox opens the file, which sees only what has been written to disk.
    ASSERT_EQ(WriteAllPagesForSI(v, s), 1);
    const std::string file = static_cast<FileSampleInfo*>(s->si_Extension)->fsi_Name;
    // A raw file has no header, so sox is told rate, channels and encoding. The rate comes from
    // the copy: samples left at 44100 Hz but labelled 48000 would sound at about 479 Hz and fail
    // the pitch check.
    const std::string raw =
        "-t raw -r " + std::to_string(v->pi_Periods) + " -c 2 -e floating-point -b 32 '" + file + "'";
    std::string stat;
    ASSERT_EQ(testsupport::RunCommand("sox " + raw + " -n remix 1 stat 2>&1", &stat), 0) << stat;
    const size_t read = stat.find("Samples read:");
    ASSERT_NE(read, std::string::npos) << stat;
    // 13 is the length of "Samples read:"; the blanks after it are skipped by the number
    // conversion, as with the 18 characters of the frequency label.
    EXPECT_NEAR(std::stoi(stat.substr(read + 13)), 48000, 1) << stat; // one channel after remix
    const size_t at = stat.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat;
    EXPECT_NEAR(std::stod(stat.substr(at + 18)), 440.0, 5.0) << stat;
}

// sox's maximum amplitude of frames [from, from + count) of a variant's raw sample file.
double SoxPeak(const std::string& file, int32_t rate, int32_t from, int32_t count) {
    std::string stat;
    // The "s" after each trim value makes sox count samples instead of seconds; after the remix to
    // one channel these are frames.
    const std::string cmd = "sox -t raw -r " + std::to_string(rate) + " -c 2 -e floating-point -b 32 '" +
                            file + "' -n remix 1 trim " + std::to_string(from) + "s " +
                            std::to_string(count) + "s stat 2>&1";
    if (testsupport::RunCommand(cmd, &stat) != 0)
        return -1.0;
    const size_t at = stat.find("Maximum amplitude:");
    return at == std::string::npos ? -1.0 : std::stod(stat.substr(at + 18));
}

// The copy's markers stand at the same times: the tone that starts at a marker in the project
// starts at the copy's marker in the samples sox reads at the copy's rate. DSP markers scale with
// them; the beat information and the tempo come along unchanged; START is not doubled.
TEST_F(Variants, MarkersAndBeatInformationComeAlongAtTheSameTimes) {
    // The onset of 22050 frames, half a second, is also the position of the "Beat" marker below.
    ProjektInfo* p = Wave(SI_HARDDISK, 22050);
    ASSERT_NE(p, nullptr);
    struct Mark {
        int32_t type;
        const char* name;
        int32_t at, expected;
    } marks[] = {
        {MT_BEAT, "Beat", 22050, 24000},
        {MT_GENERAL, "Refrain", 11025, 12000},
        {MT_SCENE, "Fin", 44099, 47999},
    };
    for (const Mark& m : marks) {
        MarkerDescriptor d{m.at, m.at, 0x7FFF, -0x8000, m.name};
        ASSERT_NE(NewCursorEntry(p, m.type, &d, nullptr), nullptr);
    }
    // The START markers are counted before the copy is made, so the test does not assume how many
    // a new project has.
    const int32_t starts = [](ProjektInfo* x) {
        int32_t n = 0;
        for (auto* m = CountedListFirst<MarkerListEntry>(x->pi_CursorList); m; m = CountedListNext(m))
            n += m->mle_Type == MT_START;
        return n;
    }(p);
    DspMarkerEntry* dsp = CreateDspMarkerEntry(__FILE__, __LINE__);
    dsp->dme_Status = DME_STATUS_B | DME_STATUS_P;
    // Three quarters of a second: 33075 * 48000 / 44100 = 36000.
    dsp->dme_Position = 33075;
    ASSERT_EQ(InsertDspMarkerSorted(p, dsp), 1);
    ASSERT_TRUE(SetBeatInfoTempo(&p->pi_BeatInfo, 98.5, false));
    std::strcpy(p->pi_BeatInfo.bi_KeyText, "Am");
    std::strcpy(p->pi_BeatInfoTexts[1], "Rock");
    p->pi_BPM = 98.5;

    ProjektInfo* v = CreateSampleRateCopy(p, 48000);
    ASSERT_NE(v, nullptr);
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.name);
        MarkerListEntry* got = FindCursorEntry(v, m.type, nullptr);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->mle_StartSample, m.expected);
        EXPECT_STREQ(got->mle_Name, FindCursorEntry(p, m.type, nullptr)->mle_Name);
    }
    int32_t copies = 0, startsInCopy = 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(v->pi_CursorList); m; m = CountedListNext(m)) {
        ++copies;
        startsInCopy += m->mle_Type == MT_START;
    }
    EXPECT_EQ(startsInCopy, starts);
    // Three markers set above, the START markers and an END marker if the copy has one; a
    // duplicate of any kind breaks the sum.
    EXPECT_EQ(copies, 3 + starts + (FindCursorEntry(v, MT_END, nullptr) ? 1 : 0));
    auto* d = CountedListFirst<DspMarkerEntry>(v->pi_DspMarkerList);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dme_Position, 36000u);
    EXPECT_EQ(d->dme_Status, DME_STATUS_B | DME_STATUS_P);
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&v->pi_BeatInfo, 0), 98.5);
    EXPECT_STREQ(v->pi_BeatInfo.bi_KeyText, "Am");
    EXPECT_STREQ(v->pi_BeatInfoTexts[1], "Rock");
    EXPECT_DOUBLE_EQ(v->pi_BPM, 98.5);

    // The tone starts at the "Beat" marker of the copy, as sox hears it at 48 kHz.
    SampleInfo* s = CountedListFirst<SampleInfo>(v->pi_SampleInfoList);
    ASSERT_EQ(WriteAllPagesForSI(v, s), 1);
    const std::string file = static_cast<FileSampleInfo*>(s->si_Extension)->fsi_Name;
    const int32_t beat = FindCursorEntry(v, MT_BEAT, nullptr)->mle_StartSample;
    // The windows are frames 23600 to 23950 and 24050 to 24450, so 50 frames on either side of the
    // onset stay out, where the resampler may smear the edge. A period lasts about 109 frames, so
    // the second window holds several full peaks near 0.5.
    const double before = SoxPeak(file, 48000, beat - 400, 350);
    const double after = SoxPeak(file, 48000, beat + 50, 400);
    ASSERT_GE(before, 0.0);
    EXPECT_LT(before, 0.01);
    EXPECT_GT(after, 0.45);
}

} // namespace
