/*
 * Checks the mixer's gain, send, return, reverb and EQ routines on tiny hand-made buffers, then
 * the same effect blocks inside real projects. The routines share global state: the mix sample
 * format, the current aux bus pointers and the clip counters. The first fixture therefore sets the
 * format and buses before each test and puts them back afterwards. Sends add tracks into a bus,
 * and the master pass adds that bus to the output and clears it, so tests refill a bus before each
 * pass that should return something. The project fixture needs an initialised sample base, whose
 * project list owns what the tests create.
 */
#include "audio/MasterTrackEffects.h"

#include "audio/MixRoutines.h"
#include "audio/samples/SaveSampleBase.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// An arrangement's block and 16-bit or float aux buses of `frames` frames, set as the play unit's.
struct Section : ::testing::Test {
    // Buffers hold interleaved left and right samples, so four frames take eight values; even
    // indices are left and odd ones right.
    static constexpr int kFrames = 4;
    MasterFXParamBlock block{};
    // The mixer keeps the raw pointers it is given, so these vectors must not be resized while
    // they are set as buses.
    std::vector<int16_t> aux1 = std::vector<int16_t>(2 * kFrames), aux2 = std::vector<int16_t>(2 * kFrames);
    std::vector<float> faux1 = std::vector<float>(2 * kFrames), faux2 = std::vector<float>(2 * kFrames);
    int32_t savedFormat = 0;
    void SetUp() override {
        savedFormat = SaveSampleBase.ssb_MixSampleFormat;
        SaveSampleBase.ssb_MixSampleFormat = 1;
        InitArrangementFX(&block, 2);
        SetAuxBuffers(aux1.data(), aux2.data());
    }
    // The format and the buses change together, because the sends must write the same sample type
    // that the buses hold.
    void UseFloat() {
        SaveSampleBase.ssb_MixSampleFormat = 2;
        SetAuxBuffers(faux1.data(), faux2.data());
    }
    // The buses are detached here because the vectors die with the fixture while the global
    // pointers live on. Freeing the block also matters after the reverb test, which leaves reverb
    // memory attached to it.
    void TearDown() override {
        SetAuxBuffers(nullptr, nullptr);
        FreeArrangementFX(&block);
        SaveSampleBase.ssb_MixSampleFormat = savedFormat;
    }
};

TEST_F(Section, NewArrangementDefaults) {
    // A stereo arrangement has the bits 0x80 and 0x01 on top of the mono value: 0x0A001200 + 0x81
    // = 0x0A001281.
    EXPECT_EQ(block.mf_Flags, 0x0A001281u);
    MasterFXParamBlock mono{};
    InitArrangementFX(&mono, 1);
    EXPECT_EQ(mono.mf_Flags, 0x0A001200u);
    EXPECT_EQ(block.mf_GainLeft, 0.5f);
    EXPECT_EQ(block.mf_Aux2Return, 1.0f);
    EXPECT_EQ(block.mf_Reverb.rv_RoomSize, 20.0f);
    EXPECT_EQ(block.mf_Reverb.rv_Damping, 0.75f);

    EQBandParams bands[5];
    EXPECT_EQ(InitEQBandParams(bands, 5), 5);
    const float want[5] = {100, 1000, 10000, 5000, 5000};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bands[i].eb_Frequency, want[i]);
        EXPECT_EQ(bands[i].eb_GainDb, 0.0f);
        EXPECT_EQ(bands[i].eb_Q, 1.0f);
    }
    TrackFXParamBlock t;
    InitTrackFXParamBlock(&t, 1);
    // For a mono track -32768 is hard left, where the pan law gives the factors 0x8000 and 0. A
    // stereo track starts at 0 instead, as the project tests check.
    EXPECT_EQ(t.tf_Pan, -32768);
    EXPECT_EQ(t.tf_Volume, 0x7FFF);
    EXPECT_EQ(t.tf_Flags, 0x40u);
}

TEST_F(Section, MasterGainsMuteAndClip16) {
    // Here want is the input after the gain alone; the aux return is added to it in the check
    // below. For -1 at gain 0.5 the shift rounds down to -1, where a truncating division would
    // give 0.
    struct Case {
        float gain;
        uint32_t flags;
        int16_t in, want;
        uint32_t leftClips;
    } cases[] = {
        {1.0f, 0, 12345, 12345, 0},           // untouched, no Q16 rounding
        {0.5f, 0, -1, -1, 0},                 // arithmetic shift
        {2.0f, 0, 20000, 32767, 2 * kFrames}, // the gain's clips and the return's saturating adds {0.5f,
                                              // MFX_FLAG_MUTE, 20000, 0, 0},
        {std::nanf(""), 0, 20000, 0, 0},      // a broken gain silences rather than spreading
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        // Assigning rather than or-ing drops the new-arrangement defaults, so just the aux 1
        // return and the case's own flags are in force.
        block.mf_Flags = c.flags | MFX_FLAG_AUX1_RETURNS;
        block.mf_GainLeft = block.mf_GainRight = c.gain;
        std::fill(aux1.begin(), aux1.end(), int16_t(1000));
        std::vector<int16_t> b(2 * kFrames, c.in);
        MasterFXProcess16(&block, b.data(), kFrames);
        // The aux return is scaled by the master gain too, and cleared after it was added.
        const int32_t ret = c.gain == 1.0f               ? 1000
                            : c.gain == 0.5f && !c.flags ? 500
                            : c.gain == 2.0f             ? 2000
                                                         : 0;
        // With a bus value of 1000 the cases give 12345 + 1000 = 13345, -1 + 500 = 499, 32767 +
        // 2000 held at 32767, and 0 for the NaN gain, which silences the return as well.
        EXPECT_EQ(b[0], int16_t(std::clamp(int32_t(c.want) + ret, -32768, 32767)));
        // At gain 2 each of the four frames clips twice on the left, once at 40000 in the gain and
        // once when the return is added, hence 8. The NaN case that follows expects 0, so the
        // count must start afresh with each call.
        EXPECT_EQ(LeftClipCount, c.leftClips);
        EXPECT_EQ(aux1[0], 0);
    }
}

TEST_F(Section, SendsFromSeveralTracksAddAndSaturate) {
    TrackFXParamBlock pan{};
    pan.tf_Pan = 0;
    const TrackSends constant{&pan, 32767, 0, 2};
    const std::vector<int16_t> loud(2 * kFrames, 20000);
    block.mf_Flags = MFX_FLAGS_NEW_ARRANGEMENT;
    SendTrackToAux(&block, constant, const_cast<int16_t*>(loud.data()), kFrames);
    // The send level is a fraction of 32768: 20000 * 32767 / 32768 is 19999.4, cut to 19999.
    EXPECT_EQ(aux1[0], 19999);
    ScratchClipCount = 0;
    // A falling curve from unity adds on top and saturates, counted.
    MixSendRampDown16(constant, aux1.data(), loud.data(), kFrames, 16384, 0);
    // The first frame adds nearly the full 20000 to the 19999 already in the bus, which is beyond
    // the 16-bit limit.
    EXPECT_EQ(aux1[0], 32767);
    EXPECT_GT(ScratchClipCount, 0u);
    EXPECT_GT(aux1[6], 19999); // the ramp still adds on its last frame
    EXPECT_EQ(aux2[0], 0);     // aux 2 takes no sends

    // The bus is emptied before this send, so anything the flag failed to hold back would show as
    // a non-zero sample.
    block.mf_Flags |= MFX_FLAG_NO_SENDS;
    std::fill(aux1.begin(), aux1.end(), int16_t(0));
    SendTrackToAux(&block, constant, const_cast<int16_t*>(loud.data()), kFrames);
    EXPECT_EQ(aux1[0], 0);
}

TEST_F(Section, ATrackFeedsTheAuxBusesExactlyWhenItsSendsChangeThem) {
    UseFloat();
    TrackFXParamBlock pan{};
    const std::vector<float> loud(2 * kFrames, 0.5f);
    // The cases name no expected answer. The send itself supplies it, so the quick query and the
    // real mixing cannot drift apart without a failure; buffer1 and buffer2 say which buses exist.
    struct Case {
        uint32_t flags;
        int32_t level1, level2;
        bool buffer1, buffer2;
    } cases[] = {
        {MFX_FLAGS_NEW_ARRANGEMENT, 0, 0, true, true},
        {MFX_FLAGS_NEW_ARRANGEMENT, 12000, 0, true, true},
        {MFX_FLAGS_NEW_ARRANGEMENT, 12000, 0, false, true},
        {MFX_FLAGS_NEW_ARRANGEMENT, 0, 12000, true, true}, // aux 2 takes no sends
        {MFX_FLAGS_NEW_ARRANGEMENT | MFX_FLAG_AUX2_SENDS, 0, 12000, true, true},
        {MFX_FLAGS_NEW_ARRANGEMENT | MFX_FLAG_AUX2_SENDS, 0, 12000, true, false},
        {MFX_FLAGS_NEW_ARRANGEMENT | MFX_FLAG_NO_SENDS, 12000, 12000, true, true},
        {0, 12000, 12000, true, true},
    };
    for (const Case& c : cases) {
        block.mf_Flags = c.flags;
        // Both buses are emptied even when a case leaves one unset, since the comparison below
        // reads both and would otherwise see an earlier case's sound.
        std::fill(faux1.begin(), faux1.end(), 0.0f);
        std::fill(faux2.begin(), faux2.end(), 0.0f);
        SetAuxBuffers(c.buffer1 ? faux1.data() : nullptr, c.buffer2 ? faux2.data() : nullptr);
        const TrackSends sends{&pan, c.level1, c.level2, 2};
        const bool feeds = TrackFeedsAux(&block, sends);
        SendTrackToAux(&block, sends, const_cast<float*>(loud.data()), kFrames);
        const std::vector<float> silence(2 * kFrames, 0.0f);
        EXPECT_EQ(feeds, faux1 != silence || faux2 != silence)
            << c.flags << " " << c.level1 << " " << c.level2;
    }
    // With neither an arrangement nor a track the query must still answer, and the answer is no.
    EXPECT_FALSE(TrackFeedsAux(nullptr, TrackSendsOf(nullptr)));
}

TEST_F(Section, MonoSendsFollowThePanLaw) {
    struct Case {
        int32_t pan;
        // Factors count 0x8000 as unity. The right one is 32768 + pan up to the centre, so -16384
        // gives 0x4000, or half. From the centre on the left one is 32767 - pan, which is why it
        // is 0x7FFF rather than 0x8000 at 0.
        int32_t l, r;
    } cases[] = {{-32768, 0x8000, 0}, {0, 0x7FFF, 0x8000}, {32767, 0, 0x8000}, {-16384, 0x8000, 0x4000}};
    for (const Case& c : cases) {
        TrackFXParamBlock t{};
        t.tf_Pan = c.pan;
        int32_t l, r;
        PanLawFactors(&t, &l, &r);
        EXPECT_EQ(l, c.l) << c.pan;
        EXPECT_EQ(r, c.r) << c.pan;
        std::vector<float> aux(2, 0.0f);
        // One mono sample becomes a left and a right bus sample. The curve stays at 16384, which
        // is unity, and the zero send levels in the struct play no part, so the bus shows the bare
        // pan factors.
        const float s[1] = {1.0f};
        MixSendRampFloat({&t, 0, 0, 1}, aux.data(), s, 1, 16384, 16384);
        EXPECT_FLOAT_EQ(aux[0], float(c.l) / 32768.0f);
        EXPECT_FLOAT_EQ(aux[1], float(c.r) / 32768.0f);
    }
}

TEST_F(Section, FloatPassesAndReverbReturn) {
    UseFloat();
    block.mf_Flags = MFX_FLAG_AUX1_RETURNS;
    block.mf_GainLeft = 0.5f;
    block.mf_GainRight = 1.0f;
    std::fill(faux1.begin(), faux1.end(), 0.25f);
    std::vector<float> b(2 * kFrames, 1.0f);
    MasterFXProcessFloat(&block, b.data(), kFrames, MFX_PASS_AUX_RETURNS); // returns only, unscaled
    EXPECT_FLOAT_EQ(b[0], 1.25f);
    EXPECT_FLOAT_EQ(faux1[0], 0.0f);
    // The previous pass emptied the bus, so it is filled again; b is kept and goes in at 1.25.
    std::fill(faux1.begin(), faux1.end(), 0.25f);
    MasterFXProcessFloat(&block, b.data(), kFrames,
                         MFX_PASS_MASTER | MFX_PASS_MASTER_GAINS | MFX_PASS_AUX_RETURNS);
    // The master gain scales signal and return alike: left is 1.25 * 0.5 + 0.25 * 0.5 = 0.75,
    // while right at unity gain is 1.5.
    EXPECT_FLOAT_EQ(b[0], 1.25f * 0.5f + 0.125f);
    EXPECT_FLOAT_EQ(b[1], 1.25f + 0.25f);

    // The reverb on aux 1: fully wet, so the first frames of the return hold nothing yet.
    block.mf_Flags = MFX_FLAG_AUX1_RETURNS | MFX_FLAG_REVERB_AUX1;
    PrepareArrangementReverb(nullptr, &block);
    ASSERT_NE(block.mf_Reverb.rv_Memory, nullptr);
    std::fill(faux1.begin(), faux1.end(), 0.5f);
    std::fill(b.begin(), b.end(), 0.0f);
    MasterFXProcessFloat(&block, b.data(), kFrames, MFX_PASS_AUX_RETURNS);
    // Both b and the reverb start silent, so a dry share of the 0.5 in the bus would be heard here
    // at once.
    EXPECT_EQ(b[0], 0.0f);
}

TEST_F(Section, TrackBandsRunUnlessBypassed) {
    TrackFXParamBlock t{};
    t.tf_Bands[2].eb_GainDb = 3.0f;
    // The doubling comes from these hand-written coefficients and not from the 3 dB above, which
    // would be a factor of about 1.41. The process call takes the coefficients as they stand.
    t.tf_Coeffs[2].fc_Words[0] = 1.0f; // g = 1, v = w = 1: doubles
    t.tf_Coeffs[2].fc_Words[4] = t.tf_Coeffs[2].fc_Words[5] = 1.0f;
    int16_t b[2] = {100, -100};
    TrackEQProcess16(&block, &t, b, 1);
    EXPECT_EQ(b[0], 200);
    EXPECT_EQ(b[1], -200);
    // The buffer still holds 200, so a band that ran despite the bypass would make it 400.
    block.mf_Flags |= MFX_FLAG_EQ_BYPASS;
    TrackEQProcess16(&block, &t, b, 1);
    EXPECT_EQ(b[0], 200);
    int16_t inv[4] = {-32768, 5, 7, 5};
    InvertLeftChannel16(inv, 2);
    // 16 bits hold no +32768, so the lowest value stays as it is. The right samples at the odd
    // indices are left alone.
    EXPECT_EQ(inv[0], -32768);
    EXPECT_EQ(inv[2], -7);
    EXPECT_EQ(inv[1], 5);
}

// ---- Project-level section ---------------------------------------------------------------------

class ProjectFX : public ::testing::Test {
protected:
    // The project description takes a bare pointer to this text, so it is kept in a member that
    // outlives the call.
    std::string folder = ::testing::TempDir();
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override {
        // Deleting a project takes it off the list, so reading the first one again ends the loop.
        // It clears up what a failed assertion left behind, and must come before the sample base
        // that holds the list is freed.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }
    ProjektInfo* Arrangement(int32_t tracks) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = 44100;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        return NewProjekt(&d, 0);
    }
};

// The project constructor builds the blocks; deleting the project releases what playback set up
// through the engine's hooks, and the mixer falls back to the no-arrangement block.
TEST_F(ProjectFX, ConstructionAndDeletionInitAndFreeTheBlocks) {
    ProjektInfo* made = Arrangement(2);
    ASSERT_NE(made, nullptr);
    SampleInfo* first = CountedListFirst<SampleInfo>(made->pi_SampleInfoList);
    EXPECT_EQ(made->pi_MasterFX.mf_Flags, first->si_Channels == 2 ? 0x0A001281u : 0x0A001200u);
    // The first track's channel count decides the arrangement's flags. They are zeroed before each
    // call, so the expected value can come from nowhere but InitProjectFX.
    for (const auto& [channels, want] : {std::pair{1, 0x0A001200u}, std::pair{2, 0x0A001281u}}) {
        first->si_Channels = channels;
        made->pi_MasterFX.mf_Flags = 0;
        EXPECT_EQ(InitProjectFX(made), &made->pi_MasterFX);
        EXPECT_EQ(made->pi_MasterFX.mf_Flags, want) << channels;
        EXPECT_EQ(made->pi_MasterFX.mf_Reverb.rv_ReverbTime, 1500.0f);
        for (auto* t = CountedListFirst<SampleInfo>(made->pi_SampleInfoList); t; t = CountedListNext(t)) {
            EXPECT_EQ(t->si_MixerBlock.tf_Flags & TFX_FLAG_INITIALISED, TFX_FLAG_INITIALISED);
            // Each track's pan follows its own channel count, so the second track need not match
            // the first, which the loop above changes.
            EXPECT_EQ(t->si_MixerBlock.tf_Pan, t->si_Channels == 2 ? 0 : -32768);
        }
    }
    DeleteProjekt(made);

    // The byte count is global to the memory type, so the test compares it with this starting
    // value instead of with zero.
    const int64_t before = GetMemoryTypeBytes(REVERB_MEMORY_TYPE);
    ProjektInfo* a = Arrangement(1);
    ASSERT_NE(a, nullptr);
    PrepareProjectReverb(a);
    EXPECT_NE(a->pi_MasterFX.mf_Reverb.rv_Memory, nullptr);
    EXPECT_GT(GetMemoryTypeBytes(REVERB_MEMORY_TYPE), before);
    ActivateProjectFX(a);
    EXPECT_EQ(GetCurrentFXBlock(), &a->pi_MasterFX);
    EXPECT_EQ(GetCurrentVIP(), a);
    DeleteProjekt(a);
    EXPECT_EQ(GetMemoryTypeBytes(REVERB_MEMORY_TYPE), before);
    // The block lived inside the deleted project, so the mixer must have let go of its address by
    // now.
    EXPECT_EQ(GetCurrentFXBlock(), &NoArrangementFXBlock());
}

TEST_F(ProjectFX, BlocksByIndex) {
    ProjektInfo* a = Arrangement(3);
    ASSERT_NE(a, nullptr);
    // Index 0 and 0xFFFF both name the arrangement's own block; other indices, negative ones
    // included, find none.
    for (const auto& [index, found] : {std::pair{0, true}, {0xFFFF, true}, {1, false}, {-1, false}})
        EXPECT_EQ(GetMasterFXParamBlock(a, index), found ? &a->pi_MasterFX : nullptr) << index;
    EXPECT_EQ(GetMasterFXParamBlock(nullptr, 0), nullptr);

    SampleInfo* last = nullptr;
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        last = t;
    EXPECT_EQ(GetMixTrackPtr(a, 0), &CountedListFirst<SampleInfo>(a->pi_SampleInfoList)->si_MixerBlock);
    EXPECT_EQ(GetMixTrackPtr(a, 2), &last->si_MixerBlock);
    // With three tracks the valid indices are 0 to 2, so 3 is the first one past the end.
    for (int32_t bad : {3, -1})
        EXPECT_EQ(GetMixTrackPtr(a, bad), nullptr) << bad;
    EXPECT_EQ(GetMixTrackPtr(nullptr, 0), nullptr);

    // The send kernels read the track's block, its send levels and channels.
    last->si_AuxSendLevel[1] = 1234;
    // The block is passed by address and not copied, and index 1 of the track's send levels is the
    // level for aux 2.
    const TrackSends s = TrackSendsOf(last);
    EXPECT_EQ(s.ts_Block, &last->si_MixerBlock);
    EXPECT_EQ(s.ts_Aux2Level, 1234);
    EXPECT_EQ(s.ts_Channels, last->si_Channels);
    DeleteProjekt(a);
}

TEST(ProjectFXQueries, WaveSampleFlag) {
    SampleInfo sample{};
    ProjektInfo p{};
    CountedListInit(&p.pi_SampleInfoList);
    // Both records are plain locals linked by hand, so no sample base is needed and neither may be
    // passed to DeleteProjekt.
    ListAddTail(&p.pi_SampleInfoList.list, &sample.si_Node, &p.pi_SampleInfoList.count, 0);
    struct Case {
        int32_t type;
        uint32_t flags;
        int32_t want;
    };
    // Bit 0 of the first sample's flags counts just for wave projects: set gives 0 and clear gives
    // 1. An arrangement gives 1 even with the bit set, and so does a null project.
    for (const Case& c :
         {Case{PI_TYPE_WAVE, 1u, 0}, Case{PI_TYPE_WAVE, 2u, 1}, Case{PI_TYPE_ARRANGEMENT, 1u, 1}}) {
        p.pi_Type = c.type;
        sample.si_Flags = c.flags;
        EXPECT_EQ(IsWaveSampleFlagClear(&p), c.want) << c.type << " " << c.flags;
    }
    EXPECT_EQ(IsWaveSampleFlagClear(nullptr), 1);
}

TEST(ProjectFXQueries, ExpandsNarrowSamplesTo16Bits) {
    WaveFormatRecord f{};
    f.wf_BitsPerSample = 8;
    const int8_t bytes[3] = {-128, -1, 127};
    int16_t out[3];
    ExpandInt8To16(&f, bytes, out, 3);
    // The 8-bit samples are signed and scaled by 256: -1 becomes -256 and 127 becomes 32512, so
    // full scale at the top is 0x7F00 and not 0x7FFF.
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[1], -256);
    EXPECT_EQ(out[2], 0x7F00);

    const int16_t words[2] = {0x0FFF, -2048}; // 12-bit samples
    f.wf_BitsPerSample = 12;
    ExpandTo16Bit(&f, words, out, 2);
    // Twelve-bit samples move up four bits. 0x0FFF is -1 in 12 bits and turns into 0xFFF0, which
    // is -16; -2048 * 16 is exactly -32768.
    EXPECT_EQ(out[0], int16_t(0xFFF0));
    EXPECT_EQ(out[1], -32768);
    f.wf_BitsPerSample = 16;
    ExpandTo16Bit(&f, words, out, 2);
    // At 16 bits the words are copied unchanged; out still held the shifted values, so a call that
    // did nothing would fail here.
    EXPECT_EQ(out[0], 0x0FFF);
    EXPECT_EQ(out[1], -2048);
}

} // namespace
