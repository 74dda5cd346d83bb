/*
 * Runs the whole-project sample operations (normalise, peak search, reverse, stereo split,
 * surround, resonator) on small samples and compares the results with worked values, with sox or
 * with a reference recurrence. Most tests write a few values into memory samples, put them into a
 * project, call the operation and read the values back through the same block lookup. The reverse
 * and split tests work on a wave file that sox generated, and sox also supplies the expected
 * values. Splits get their target projects from hooks installed by the fixture, which keep what
 * they made in a global list until the test is torn down.
 */
#include "audio/OfflineProcessing.h"

#include "core/ConfiguredDirectories.h"
#include "samples/AudioSampleFixture.h"
#include "audio/CurveKernels.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"

#include <cmath>
#include <memory>

namespace {

using audiotest::ShownMessages;
using audiotest::SoxValues;
using audiotest::TestProjekt;
using audiotest::TestSample;

// Positions count single values, not frames: in a stereo sample frame f has its left value at 2 *
// f and its right at 2 * f + 1. The block is used unchecked, so the position must lie inside the
// sample, and T must match how the sample is held: int8_t for 8 bits, int16_t for 16, float for
// 24.
template <typename T> T ValueAt(TestSample& s, int64_t position) {
    BlockEntry* b = FindBlockEntry(&s.si, position);
    return static_cast<T*>(b->be_Memory)[position - b->be_FirstSample];
}

// Writes only the sample's own data; an attached overview keeps its old levels until it is set or
// rebuilt separately.
template <typename T> void SetValue(TestSample& s, int64_t position, T v) {
    BlockEntry* b = FindBlockEntry(&s.si, position);
    static_cast<T*>(b->be_Memory)[position - b->be_FirstSample] = v;
}

// The projects a split makes: memory samples kept by the test.
struct SplitMade {
    // Declared before the project that lists it, so it is destroyed after it: members go in
    // reverse order of declaration.
    std::unique_ptr<TestSample> sample;
    std::unique_ptr<TestProjekt> projekt;
    std::string name;
    bool closed = false;
};
// Holds pointers, not objects, so a ProjektInfo handed out by CreateSplit stays where it is when
// the list grows. Entries stand in order of creation.
std::vector<std::unique_ptr<SplitMade>> g_made;

// Stands in for the creation of a project file: it makes a mono memory sample of the wanted length
// with the bit depth of the source's first sample, and records the file name asked for. The folder
// and the last argument are ignored.
ProjektInfo* CreateSplit(ProjektInfo* source, const char*, const char* fileName, int64_t frames, int) {
    auto made = std::make_unique<SplitMade>();
    made->sample = std::make_unique<TestSample>();
    made->projekt = std::make_unique<TestProjekt>();
    const SampleInfo* first = CountedListFirst<SampleInfo>(source->pi_SampleInfoList);
    made->sample->Memory(frames, first->si_Bits, 1);
    made->projekt->Add(*made->sample);
    made->name = fileName;
    // Taken before the move, which empties made; the project itself does not move with its owner.
    ProjektInfo* p = &made->projekt->pi;
    g_made.push_back(std::move(made));
    return p;
}

// Only marks the project as closed and keeps it, so that a test can still look at it after the
// split returns.
void CloseSplit(ProjektInfo* p) {
    for (auto& m : g_made)
        if (&m->projekt->pi == p)
            m->closed = true;
}

class OfflineProcessingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        TOfflineServices services{};
        services.createSplitProjekt = CreateSplit;
        services.closeProjekt = CloseSplit;
        SetOfflineServices(&services);
    }
    void TearDown() override {
        // The made projects go first, while the sample base still exists.
        g_made.clear();
        SetOfflineServices(nullptr);
        // A test may leave the flag false to play a cancelled run; the next one must start
        // uncancelled.
        SetContinueFlag(true);
        FreeSampleBase();
    }
    testsupport::ScopedTempDir dir;
};

// The two tracks keep their balance: the common peak sets one gain for both.
TEST_F(OfflineProcessingTest, NormaliseScalesToTheCommonPeak) {
    struct Case {
        const char* name;
        std::vector<int16_t> peaks; // one track per peak
        std::vector<int16_t> after;
    };
    // The aim is 127/128 of full scale, 32512 for 16 bits: 16256 is doubled. For a peak of 8000
    // the exact gain would be 4.064, but the expected values follow from 4.0625: 8000 becomes
    // 32500, and 1000 becomes 4062.5, stored as 4062.
    const Case cases[] = {
        {"one track", {16256}, {32512}},
        {"two tracks", {1000, 8000}, {4062, 32500}},
        {"negative peak", {-16256}, {-32512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TestSample>> tracks;
        TestProjekt p;
        for (int16_t peak : c.peaks) {
            tracks.push_back(std::make_unique<TestSample>());
            tracks.back()->Memory(1000, 16, 1);
            SetValue<int16_t>(*tracks.back(), 10, peak);
            SetValue<int16_t>(*tracks.back(), 11, static_cast<int16_t>(peak / 2));
            p.Add(*tracks.back());
        }
        // The result counts the normalised tracks, while the change count below rises once per
        // call, also with two tracks.
        EXPECT_EQ(NormaliseProjekt(&p.pi), static_cast<int>(c.peaks.size()));
        for (size_t i = 0; i < tracks.size(); ++i)
            EXPECT_EQ(ValueAt<int16_t>(*tracks[i], 10), c.after[i]);
        EXPECT_EQ(p.pi.pi_ChangeCount, 1);
    }
}

// 24- and 32-bit samples are held as floats: they are normalised too, on their full scale of 1.0,
// and the overview levels follow.
TEST_F(OfflineProcessingTest, NormaliseScalesFloatSamplesAndTheirOverview) {
    TestSample s, sub;
    s.Memory(256, 24, 1);
    sub.Memory(2, 24, 1);
    s.si.si_SubSample = &sub.si;
    // The negative value is the peak, so the gain is (127/128) / 0.25 = 3.96875, which takes 0.125
    // to 127/256. The overview value is multiplied by the same gain.
    SetValue<float>(s, 3, -0.25f);
    SetValue<float>(s, 200, 0.125f);
    SetValue<float>(sub, 0, 0.25f);
    TestProjekt p;
    p.Add(s);
    EXPECT_EQ(NormaliseProjekt(&p.pi), 1);
    EXPECT_NEAR(ValueAt<float>(s, 3), -127.0f / 128.0f, 1e-6f);
    EXPECT_NEAR(ValueAt<float>(s, 200), 127.0f / 256.0f, 1e-6f);
    EXPECT_NEAR(ValueAt<float>(sub, 0), 127.0f / 128.0f, 1e-6f);

    TestSample silent;
    silent.Memory(100, 16, 1);
    TestProjekt quiet;
    quiet.Add(silent);
    // Silence has no peak to scale from: no track is counted and the project does not become
    // changed.
    EXPECT_EQ(NormaliseProjekt(&quiet.pi), 0);
    EXPECT_EQ(quiet.pi.pi_ChangeCount, 0);
}

TEST_F(OfflineProcessingTest, PeakSearches) {
    TestSample s8;
    s8.Memory(50, 8, 1);
    SetValue<int8_t>(s8, 4, -128);
    // The magnitude of -128 does not fit a signed byte, so it must be formed in a wider type to
    // come out as 128.
    EXPECT_EQ(FindMaxOfSample(&s8.si, 0, 50, 0, 0), 128.0);
    // An empty range gives back the last argument, the peak to start from.
    EXPECT_EQ(FindMaxOfSample(&s8.si, 0, 0, 0, 77), 77.0);

    TestSample st;
    st.Memory(2 * 100, 16, 2);
    SetValue<int16_t>(st, 2 * 10, 16384);     // left
    SetValue<int16_t>(st, 2 * 20 + 1, -8192); // right
    // With the last argument 1 the peak is relative to full scale, 16384 / 32768 = 0.5; with 0 it
    // is the raw value.
    EXPECT_DOUBLE_EQ(GetPeakOfRange(&st.si, 0, 100, 0, 1), 0.5);
    EXPECT_DOUBLE_EQ(GetPeakOfRange(&st.si, 0, 100, 1, 0), 8192.0); // right only
    EXPECT_DOUBLE_EQ(GetPeakOfRange(&st.si, 0, 100, 2, 0), 16384.0);
    // Selector 0 covers both channels: from frame 11 on the left peak at frame 10 is out of the
    // range, and the right one at frame 20 is found.
    EXPECT_DOUBLE_EQ(GetPeakOfRange(&st.si, 11, 100, 0, 0), 8192.0);
    double l = 0, r = 0;
    EXPECT_TRUE(GetStereoPeaksOfRange(&st.si, 0, 100, &l, &r, 1));
    EXPECT_DOUBLE_EQ(l, 0.5);
    EXPECT_DOUBLE_EQ(r, 0.25);
    // An end before the start is refused, and so is a mono sample on the next line.
    EXPECT_FALSE(GetStereoPeaksOfRange(&st.si, 50, 10, &l, &r, 1));
    EXPECT_FALSE(GetStereoPeaksOfRange(&s8.si, 0, 10, &l, &r, 1));

    // Long ranges read the overview in the middle, the data only at the ends.
    TestSample longer, sub;
    // One overview value stands for 128 samples, so 400 of them cover this sample.
    longer.Memory(128 * 400, 16, 1);
    sub.Memory(400, 16, 1);
    longer.si.si_SubSample = &sub.si;
    SetValue<int16_t>(sub, 200, 999); // only the overview says so
    SetValue<int16_t>(longer, 3, 500);
    SetValue<int16_t>(longer, 128 * 399 + 2, -600);
    EXPECT_DOUBLE_EQ(GetPeakOfRange(&longer.si, 1, 128 * 400, 0, 0), 999.0);
    // Overview entry 0 is still zero, so the 500 at position 3 can only come from the data: the
    // range starts at 1, inside the first group of 128. Entry 200 lies behind the end.
    EXPECT_DOUBLE_EQ(GetPeakOfRange(&longer.si, 1, 128 * 100, 0, 0), 500.0);
    // Rebuilding replaces the planted 999 by the true levels, which leaves the 600 in the last
    // group as the peak.
    BuildSubSampleRange(&longer.si, 0, longer.si.si_Size, 0);
    EXPECT_DOUBLE_EQ(GetPeakOfRange(&longer.si, 1, 128 * 400, 0, 0), 600.0);
}

// Our reverse of a stereo file gives what sox's "reverse" gives; the overview is reversed too.
TEST_F(OfflineProcessingTest, ReverseAgreesWithSox) {
    const std::string path = dir.file("in.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 2 -b 16 '" + path +
                                      "' synth 3.1 sine 300 whitenoise vol 0.6"),
              0);
    // Read before the reversal, which overwrites this same file.
    const std::vector<int32_t> expected = SoxValues(path, "", "reverse");
    TestSample s;
    ASSERT_TRUE(s.OpenWave(path, 16, 2));
    TestProjekt p;
    p.Add(s);
    p.pi.RangeInfo.ri_Left = 0;
    p.pi.RangeInfo.ri_Right = p.pi.pi_Size;
    ReverseProjekt(&p.pi);
    // The file is closed before sox reads it back, and the pointer is cleared so that it no longer
    // names a closed file.
    CoreFileClose(s.fsi.fsi_File);
    s.fsi.fsi_File = nullptr;
    EXPECT_EQ(SoxValues(path), expected);
    EXPECT_EQ(p.pi.pi_ChangeCount, 1);

    // Part of a mono overview: its values are reversed in place.
    TestSample m, sub;
    m.Memory(128 * 4, 16, 1);
    sub.Memory(4, 16, 1);
    m.si.si_SubSample = &sub.si;
    for (int i = 0; i < 4; ++i)
        SetValue<int16_t>(sub, i, static_cast<int16_t>(i + 1));
    SetValue<int16_t>(m, 0, 11);
    SetValue<int16_t>(m, 128 * 3 - 1, 22);
    // The range covers three whole overview groups: entries 1, 2, 3 become 3, 2, 1, and the
    // fourth, outside the range, keeps its 4.
    ReverseSampleRange(&m.si, 0, 128 * 3);
    EXPECT_EQ(ValueAt<int16_t>(m, 0), 22);
    EXPECT_EQ(ValueAt<int16_t>(m, 128 * 3 - 1), 11);
    EXPECT_EQ(ValueAt<int16_t>(sub, 0), 3);
    EXPECT_EQ(ValueAt<int16_t>(sub, 2), 1);
    EXPECT_EQ(ValueAt<int16_t>(sub, 3), 4);
}

// The channels of the split are what sox's "remix 1" and "remix 2" give.
TEST_F(OfflineProcessingTest, StereoSplitAgreesWithSoxRemix) {
    const std::string path = dir.file("Source.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 2 -b 16 '" + path +
                                      "' synth 2.2 sine 300 whitenoise vol 0.6"),
              0);
    TestSample s;
    ASSERT_TRUE(s.OpenWave(path, 16, 2));
    TestProjekt p;
    p.Add(s);
    std::snprintf(p.pi.pi_FileName, sizeof p.pi.pi_FileName, "Source.HDP");
    // An open project already has the left name: the split counts on.
    TestProjekt open;
    std::snprintf(open.pi.pi_FileName, sizeof open.pi.pi_FileName, "Source_Left.HDP");
    ListAddTail(&SampleBase->sb_ProjektList.list, &open.pi.pi_Node, &SampleBase->sb_ProjektList.count, 0);
    ProjektInfo* left = nullptr;
    ProjektInfo* right = nullptr;
    const int ok = SplitStereoProjekt(&p.pi, 0, p.pi.pi_Size, 0, 0, 0, &left, &right);
    // Unlinked before the first assertion: a failing ASSERT returns at once and would leave a
    // local object in the global list.
    ListRemove(&open.pi.pi_Node, &SampleBase->sb_ProjektList.count, 0);
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(g_made.size(), 2u);
    EXPECT_EQ(g_made[0]->name, "Source_Left1.HDP");
    EXPECT_EQ(g_made[1]->name, "Source_Right.HDP");
    EXPECT_EQ(SampleBase->sb_CurrentWaveProjekt, left);
    const std::string channels[2] = {"remix 1", "remix 2"};
    for (int c = 0; c < 2; ++c) {
        const std::vector<int32_t> want = SoxValues(path, "", channels[c]);
        TestSample& made = *g_made[c]->sample;
        ASSERT_EQ(made.si.si_Size, static_cast<int64_t>(want.size()));
        // Counted rather than expected one by one, so a wrong channel gives one failure. The sox
        // values are 32 bits wide with the 16-bit sample in the upper half, hence the factor
        // 65536.
        size_t mismatches = 0;
        for (size_t i = 0; i < want.size(); ++i)
            mismatches += ValueAt<int16_t>(made, static_cast<int64_t>(i)) * 65536 != want[i] ? 1 : 0;
        EXPECT_EQ(mismatches, 0u) << channels[c];
    }
}

// A mono project is refused before any project is made; a cancelled split keeps none.
TEST_F(OfflineProcessingTest, SplitRefusesMonoAndDropsCancelledProjects) {
    TestSample mono;
    mono.Memory(1000, 16, 1);
    TestProjekt p;
    p.Add(mono);
    // A non-null start value shows that a refused split clears the caller's pointer.
    ProjektInfo* left = reinterpret_cast<ProjektInfo*>(1);
    ShownMessages shown;
    EXPECT_EQ(SplitStereoProjekt(&p.pi, 0, 1000, 0, 0, 0, &left, nullptr), 0);
    EXPECT_TRUE(shown.Contains("Cannot split Channels in a mono project!"));
    EXPECT_TRUE(g_made.empty());
    EXPECT_EQ(left, nullptr);

    TestSample stereo;
    stereo.Memory(2000, 16, 2);
    TestProjekt sp;
    sp.Add(stereo);
    // The cancelled run still creates both projects; it then has to close both and report 0.
    SetContinueFlag(false);
    EXPECT_EQ(SplitStereoProjekt(&sp.pi, 0, 1000, 0, 0, 0, nullptr, nullptr), 0);
    ASSERT_EQ(g_made.size(), 2u);
    EXPECT_TRUE(g_made[0]->closed && g_made[1]->closed);

    // A folder that leaves no room for the name is refused, never cut.
    SetContinueFlag(true);
    // Emptied so that the check at the end speaks only of the refused call.
    g_made.clear();
    const std::string folder(250, 'd');
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (folder + "/").c_str(), 0), S_OK);
    EXPECT_EQ(SplitStereoProjekt(&sp.pi, 0, 1000, 0, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_TRUE(g_made.empty());
}

TEST_F(OfflineProcessingTest, SurroundMatrix) {
    TestSample a, b;
    a.Memory(4, 16, 1);
    b.Memory(4, 16, 1);
    // Two mono tracks become half their sum and its negative. The sum is formed first and cut
    // towards zero: (100 + 51) / 2 gives 75, and (7 - 8) / 2 gives 0, where halving each alone
    // would give 3 - 4 = -1. Negating -32768 stops at 32767.
    const int16_t av[] = {100, -32768, 7, 0};
    const int16_t bv[] = {51, -32768, -8, 0};
    for (int i = 0; i < 4; ++i) {
        SetValue<int16_t>(a, i, av[i]);
        SetValue<int16_t>(b, i, bv[i]);
    }
    TestProjekt p;
    p.Add(a);
    p.Add(b);
    SurroundProjekt(&p.pi);
    const int16_t wantA[] = {75, -32768, 0, 0};
    const int16_t wantB[] = {-75, 32767, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ValueAt<int16_t>(a, i), wantA[i]) << i;
        EXPECT_EQ(ValueAt<int16_t>(b, i), wantB[i]) << i;
    }

    TestSample st;
    st.Memory(4, 16, 2);
    SetValue<int16_t>(st, 0, 300);
    SetValue<int16_t>(st, 1, 5);
    SetValue<int16_t>(st, 2, -32768);
    TestProjekt sp;
    sp.Add(st);
    // In a stereo sample the left channel stays and the right becomes its negative; the old right
    // value 5 is not mixed in.
    SurroundProjekt(&sp.pi);
    EXPECT_EQ(ValueAt<int16_t>(st, 0), 300);
    EXPECT_EQ(ValueAt<int16_t>(st, 1), -300);
    EXPECT_EQ(ValueAt<int16_t>(st, 3), 32767);
}

} // namespace

// The step gater's offline resonator: each channel rings on its own state, the output is scaled
// by the gain within the 8-bit range, and the states carry over until they are reset.
TEST_F(OfflineProcessingTest, OfflineResonatorRingsPerChannelWithinTheByteRange) {
    SaveSampleBase.ssb_ResonatorFrequency = 1000;
    SaveSampleBase.ssb_ResonatorBandwidth = 200;
    TestSample st;
    st.Memory(2 * 64, 8, 2);
    SetValue<int8_t>(st, 0, 100); // an impulse on the left only
    ResetOfflineResonator();
    ASSERT_EQ(OfflineResonatorPass8(&st.si, 0, 2 * 64, 0, 0, 8000.0, 1.0), 1);

    ResonatorState ref{};
    DesignResonator(&ref, 1000.0, 200.0, 8000.0);
    // The reference keeps its past outputs unrounded. The values match only if the pass cuts to
    // whole numbers when storing and does not feed the cut values back into its state.
    double y1 = 0, y2 = 0;
    for (int i = 0; i < 64; ++i) {
        const double y = ref.rs_C0 * (i == 0 ? 100.0 : 0.0) - ref.rs_C1 * y1 - ref.rs_C2 * y2;
        y2 = y1;
        y1 = y;
        EXPECT_EQ(ValueAt<int8_t>(st, 2 * i), static_cast<int8_t>(std::trunc(y))) << i;
        EXPECT_EQ(ValueAt<int8_t>(st, 2 * i + 1), 0) << i;
    }

    // A loud gain stops at the byte's limits.
    TestSample mono;
    mono.Memory(8, 8, 1);
    for (int i = 0; i < 8; ++i)
        SetValue<int8_t>(mono, i, i % 2 ? -120 : 120);
    // Without this the left channel's ringing from the stereo sample would carry on into this one.
    ResetOfflineResonator();
    ASSERT_EQ(OfflineResonatorPass8(&mono.si, 0, 8, 0, 0, 8000.0, 50.0), 1);
    bool reachedTop = false, reachedBottom = false;
    for (int i = 0; i < 8; ++i) {
        reachedTop |= ValueAt<int8_t>(mono, i) == 127;
        reachedBottom |= ValueAt<int8_t>(mono, i) == -128;
    }
    EXPECT_TRUE(reachedTop && reachedBottom);

    // No pointer at a position past the sample: nothing done.
    EXPECT_EQ(OfflineResonatorPass8(&mono.si, 8, 16, 0, 0, 8000.0, 1.0), 0);
    EXPECT_EQ(OfflineResonatorPass8(nullptr, 0, 8, 0, 0, 8000.0, 1.0), 0);
}
