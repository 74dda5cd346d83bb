// Playback through a master tempo: the arrangement moves on by the frames the master's tempo
// effect reads, on loops, backwards and with MIDI.
#include "UnioutpMixFixture.h"

namespace {

using unioutptest::UnioutpBuffers;

// With a master tempo the arrangement moves on by what the tempo effect reads: x frames for each
// frame of the buffer; the position stamps cover those frames and the output count the buffer.
class UnioutpMasterTempo : public UnioutpBuffers {
protected:
    void TearDown() override {
        FreeMasterAudioFX(&arr);
        UnioutpBuffers::TearDown();
    }
    // Plays `buffers` buffers of `frames` from `position`; the position after each, the frames
    // its stamps moved on and the output samples they counted.
    struct Played {
        std::vector<int32_t> after, stamped, counted;
        std::vector<float> left; // the whole output, left channel in 16-bit units
        std::vector<int32_t> counter, stopState, stopRequest; // the unit's, after each buffer
    };
    // `counter` >= 0 replaces the output counter the start gives.
    Played Play(int32_t position, int32_t frames, int32_t buffers, uint32_t mode = 0, int32_t counter = -1) {
        Played got;
        SetPlayModeWord(&arr, mode);
        PlayUnit& u = PlayUnits[0];
        EXPECT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
        u.pu_SamplesPerBuffer = frames;
        u.pu_SlotIndex = 100;
        u.pu_IsProjectUnit = 1;
        SetPlayStopRequest(0);
        u.pu_MixPosition = position;
        EXPECT_TRUE(CheckPlaySpan(&u));
        u.pu_MixPosition = position;
        StartOutputCounter(&u);
        if (counter >= 0)
            u.pu_OutputSamples = counter;
        ClearPositionQueues();
        for (int32_t b = 0; b < buffers; ++b) {
            const int64_t counted = SampleBase->sb_MixedSamples;
            const int32_t from = u.pu_MixPosition;
            EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1) << b;
            int32_t last = from;
            for (TListNode* n = ListFirst(&SampleBase->sb_PositionQueue.list); n; n = ListNext(n))
                last = reinterpret_cast<const PositionStamp*>(n)->ps_Position;
            got.after.push_back(u.pu_MixPosition);
            got.stamped.push_back(last - from);
            got.counted.push_back(static_cast<int32_t>(SampleBase->sb_MixedSamples - counted));
            const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
            for (int32_t i = 0; i < frames; ++i)
                got.left.push_back(mix[2 * static_cast<size_t>(i)] * 32768.0f);
            got.counter.push_back(static_cast<int32_t>(u.pu_OutputSamples));
            got.stopState.push_back(u.pu_StopState);
            got.stopRequest.push_back(GetPlayStopRequest());
            ClearPositionQueues();
        }
        ReleasePlayUnit(&u);
        SetPlayStopRequest(0);
        return got;
    }
    // The master's chain 0 at tempo x, started as for playback.
    void SetTempo(double x, uint32_t kind, bool start = true) {
        RegisterBuiltInEffectClasses();
        stretch::RegisterStretchEngineServices();
        // The master's default chain 0 holds no tempo: the user puts the tempo container in.
        InitMasterAudioFX(&arr);
        ASSERT_NE(arr.pi_MasterAudioFXChains, nullptr);
        TAudioEffectSettings made = chaintest::PlaySettings(SCHEME_ASYNCH);
        ASSERT_EQ(arr.pi_MasterAudioFXChains[0]->AddEffect(CreateAudioEffect(150, &made, 0, nullptr)), 0);
        ASSERT_TRUE(SetMasterTempoAndPitch(&arr, x, 0.0,
                                           TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_SWITCH_EFFECT |
                                               TSPS_RES_FLAG_KEEP_PITCH | kind) ||
                    x == 1.0);
        // The effect keeps the factor as a float.
        ASSERT_DOUBLE_EQ(GetMasterTempoFactor(&arr, TSPS_RES_FLAG_TOTAL_FACTORS), static_cast<float>(x));
        if (IAudioEffect* chain =
                start && arr.pi_MasterAudioFXChains ? arr.pi_MasterAudioFXChains[0] : nullptr) {
            TAudioEffectSettings settings = chaintest::PlaySettings(SCHEME_ASYNCH);
            settings.sampleRate = arr.pi_Periods;
            chain->SetProperty(4, FORMAT_STEREOFLOAT);
            chain->SetProperty(5, FORMAT_STEREOFLOAT);
            ASSERT_EQ(chain->GlobalPlayStart(&settings), 0);
        }
    }
};

// The playback start runs every master chain and the stop ends them: a master tempo that does
// not run would answer no frames.
TEST_F(UnioutpMasterTempo, PlaybackStartsAndStopsTheMasterChains) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Right = 20000;
    SetTempo(1.25, 0, false);
    auto running = [&] {
        std::vector<bool> on;
        for (int32_t i = 0; i < arr.pi_MasterAudioFXChainCount; ++i)
            if (IAudioEffect* chain = arr.pi_MasterAudioFXChains[i])
                on.push_back(chain->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
        return on;
    };
    ASSERT_FALSE(running().empty());
    EXPECT_EQ(running(), std::vector<bool>(running().size(), false));
    ASSERT_TRUE(PrepareEffectsForPlayback(&arr, &PlayUnits[0], 0));
    EXPECT_EQ(running(), std::vector<bool>(running().size(), true));
    const Played got = Play(100, 3200, 1);
    EXPECT_EQ(got.after[0], 100 + 4000);
    ReleaseEffectsAfterPlayback(&arr, 0);
    EXPECT_EQ(running(), std::vector<bool>(running().size(), false));
    // The stop keeps the settings: the next playback runs at the same master tempo.
    EXPECT_FLOAT_EQ(static_cast<float>(GetMasterTempoFactor(&arr, TSPS_RES_FLAG_TOTAL_FACTORS)), 1.25f);
    ASSERT_TRUE(PrepareEffectsForPlayback(&arr, &PlayUnits[0], 0));
    EXPECT_EQ(Play(100, 3200, 1).after[0], 100 + 4000);
    ReleaseEffectsAfterPlayback(&arr, 0);
}

TEST_F(UnioutpMasterTempo, ThePositionMovesOnByTheFramesTheTempoEffectReads) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Right = 20000;
    struct Case {
        double x;
        int32_t frames;
    } cases[] = {{1.25, 3200}, {0.8, 3200}, {1.25, 1000}, {0.8, 1000}};
    for (const Case& c : cases) {
        SetTempo(c.x, 0);
        const double x = static_cast<float>(c.x);
        const int32_t read = static_cast<int32_t>(c.frames * x);
        const Played got = Play(100, c.frames, 3);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(got.after[static_cast<size_t>(k)], 100 + (k + 1) * read) << c.x << " " << k;
            // The stamps step by a 160th of the frames read.
            EXPECT_EQ(got.stamped[static_cast<size_t>(k)], read / 160 * 160) << c.x << " " << k;
            EXPECT_EQ(got.counted[static_cast<size_t>(k)], static_cast<int32_t>(read / x)) << c.x << " " << k;
        }
        FreeMasterAudioFX(&arr);
    }
}

TEST_F(UnioutpMasterTempo, TheTempoEffectReadsTheSourceWhereThePositionIs) {
    // Through the resample member the output follows the source ramp at x frames a frame: the
    // value heard at the end of each buffer is the position after it, within a frame, also where
    // a buffer reads a part of a frame (1001 x 0.8 = 800.8).
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Right = 20000;
    for (const double x : {1.25, 0.8}) {
        SetTempo(x, TSPS_RES_FLAG_RESAMPLE);
        const int32_t frames = 1001;
        const Played got = Play(100, frames, 10);
        std::vector<double> lag;
        for (int32_t k = 0; k < 10; ++k)
            lag.push_back(got.after[static_cast<size_t>(k)] -
                          got.left[static_cast<size_t>((k + 1) * frames - 1)]);
        for (int32_t k = 0; k < 10; ++k)
            EXPECT_LT(std::abs(lag[static_cast<size_t>(k)]), 1.0) << x << " " << k;
        // The whole frames read so far.
        EXPECT_EQ(got.after[9],
                  100 + static_cast<int32_t>(10 * frames * static_cast<double>(static_cast<float>(x))));
        FreeMasterAudioFX(&arr);
    }
}

TEST_F(UnioutpMasterTempo, ALoopWrapMovesOnByTheFramesReadAfterTheRangeStart) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Left = 100;
    arr.RangeInfo.ri_Right = 5000;
    for (const double x : {1.25, 0.8, 1.0}) {
        SetTempo(x, 0);
        const double fx = static_cast<float>(x);
        const Played got = Play(4000, 3200, 1);
        // The 1000 frames up to the range end give the output frames that read no further than
        // it; the rest of the buffer is played from the range start.
        const auto before = static_cast<int32_t>(std::floor(1000 / fx));
        EXPECT_EQ(got.after[0], 100 + static_cast<int32_t>((3200 - before) * fx)) << x;
        FreeMasterAudioFX(&arr);
    }
}

// Through the resample member the value heard is the source position read (value i at frame
// i): before a wrap nothing past the range end is heard, a loop shorter than the buffer repeats
// one pass of the range, and each buffer goes on from the position the last one left.
TEST_F(UnioutpMasterTempo, NothingPastTheRangeEndIsHeardBeforeTheWrap) {
    Add(0, 20000, 0);
    struct Case {
        double x;
        int32_t left, right, from, frames;
        std::vector<int32_t> after;
    } cases[] = {
        {1.25, 100, 5000, 4000, 3200, {3100, 2200}},
        // 900 frames read 1125, more than the 1000 left: the buffer wraps too.
        {1.25, 100, 5000, 4000, 900, {100 + 125}},
        {0.8, 100, 5000, 4000, 3200, {100 + 1560}},
        // 100 frames make 80 frames at 1.25: 11 passes and 41 frames (51 read) of 921.
        {1.25, 1000, 1100, 1000, 1001, {1051, 1002, 1053}},
        {1.0, 1000, 1100, 1000, 1001, {1001, 1002, 1003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.left << " " << c.frames);
        arr.RangeInfo.ri_Left = c.left;
        arr.RangeInfo.ri_Right = c.right;
        SetTempo(c.x, TSPS_RES_FLAG_RESAMPLE);
        const auto buffers = static_cast<int32_t>(c.after.size());
        const Played got = Play(c.from, c.frames, buffers);
        EXPECT_EQ(got.after, c.after);
        const float most = *std::max_element(got.left.begin(), got.left.end());
        const float least = *std::min_element(got.left.begin(), got.left.end());
        EXPECT_LE(most, c.right + 0.01f);
        EXPECT_GE(least, c.left - 0.01f);
        // The first buffer hears the range up to its end, then its start.
        const auto before = static_cast<size_t>(
            std::floor((c.right - c.from) / static_cast<double>(static_cast<float>(c.x))));
        EXPECT_GT(got.left[before - 1], c.right - 1.3f);
        EXPECT_LT(got.left[before], c.left + 1.3f);
        FreeMasterAudioFX(&arr);
    }
}

// In reverse the position moves down by the frames read, and the frames down to the range start
// give the output frames that read no further than it.
TEST_F(UnioutpMasterTempo, ReversePlayMovesDownByTheFramesRead) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Left = 100;
    arr.RangeInfo.ri_Right = 5000;
    struct Case {
        double x;
        int32_t from;
        int32_t after; // one buffer of 3200
    } cases[] = {
        {1.25, 4900, 900},         // 4000 read
        {1.25, 1100, 5000 - 3000}, // 800 frames reach the start, 2400 read 3000 from the end
        {0.8, 1100, 5000 - 1560},  // 1249 frames reach it, 1951 read 1560
        {1.0, 1100, 5000 - 2200},
    };
    for (const Case& c : cases) {
        SetTempo(c.x, 0);
        const Played got = Play(c.from, 3200, 1, PLAYMODE_BACKWARDS);
        EXPECT_EQ(got.after[0], c.after) << c.x << " " << c.from;
        FreeMasterAudioFX(&arr);
    }
}

// In reverse the master feed reads down from the position and hands the effect the arrangement
// as it is heard (value i at frame i): each buffer goes down from where the last one ended, x
// frames a frame, also through a wrap from the range start to its end.
TEST_F(UnioutpMasterTempo, ReversePlayThroughTheMasterHearsTheArrangementDownwards) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Left = 100;
    arr.RangeInfo.ri_Right = 15000;
    for (const double x : {1.0, 1.25, 0.8}) {
        SetTempo(x, TSPS_RES_FLAG_RESAMPLE);
        const double fx = static_cast<float>(x);
        const Played got = Play(10000, 1000, 3, PLAYMODE_BACKWARDS);
        for (size_t b = 0; b < 3; ++b) {
            const int32_t top = b ? got.after[b - 1] : 10000;
            for (size_t k = 0; k < 1000; ++k)
                ASSERT_NEAR(got.left[b * 1000 + k], top - 1 - k * fx, fx + 0.01) << x << " " << b << " " << k;
        }
        FreeMasterAudioFX(&arr);
    }
    arr.RangeInfo.ri_Right = 5000;
    SetTempo(1.25, TSPS_RES_FLAG_RESAMPLE);
    const Played got = Play(1100, 3200, 1, PLAYMODE_BACKWARDS);
    EXPECT_EQ(got.after[0], 2000);
    // 800 frames down to the range start, then down from its end.
    EXPECT_NEAR(got.left[0], 1099 - 1.25, 1.3);
    EXPECT_NEAR(got.left[799], 100, 1.3);
    EXPECT_NEAR(got.left[800], 4999 - 1.25, 1.3);
    EXPECT_NEAR(got.left[3199], 2000, 1.3);
}

// The output counter runs in output time: x times it is the position, also after a loop wrap;
// a range end met with a master tempo algorithm (stop state 4) plays silent buffers until x
// times the counter passes the end, and only then asks for the stop.
TEST_F(UnioutpMasterTempo, TheOutputCounterFollowsThePositionAndEndsAStopAfterTheRangeEnd) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Left = 100;
    arr.RangeInfo.ri_Right = 5000;
    for (const double x : {1.25, 0.8}) {
        SetTempo(x, TSPS_RES_FLAG_RESAMPLE);
        const double fx = static_cast<float>(x);
        const Played got = Play(3000, 1000, 8);
        for (size_t b = 0; b < got.after.size(); ++b)
            EXPECT_NEAR(got.counter[b] * fx, got.after[b], fx + 1) << x << " " << b;
        FreeMasterAudioFX(&arr);
    }
    struct Case {
        bool tempo;
        int32_t counter; // -1: the one the start gives
        std::vector<int32_t> stopState, stopRequest;
    } cases[] = {
        {false, -1, {1, 1}, {1, 1}},     // no algorithm: the stop at once
        {true, -1, {1, 1}, {1, 1}},      // the counter passes the end in the same buffer
        {true, 0, {4, 4, 1}, {0, 0, 1}}, // a counter behind: on until it passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tempo << " " << c.counter);
        if (c.tempo)
            SetTempo(1.25, TSPS_RES_FLAG_RESAMPLE);
        const auto buffers = static_cast<int32_t>(c.stopState.size());
        const Played got = Play(4000, 1600, buffers, PLAYMODE_STOP_AT_END, c.counter);
        EXPECT_EQ(got.stopState, c.stopState);
        EXPECT_EQ(got.stopRequest, c.stopRequest);
        // After the range end nothing more is mixed.
        const size_t heard = static_cast<size_t>(std::floor(1000 / (c.tempo ? 1.25f : 1.0f)));
        EXPECT_TRUE(std::all_of(got.left.begin() + static_cast<std::ptrdiff_t>(heard), got.left.end(),
                                [](float v) { return v == 0.0f; }));
        EXPECT_NE(got.left[heard - 1], 0.0f);
        FreeMasterAudioFX(&arr);
    }
}

TEST_F(UnioutpMasterTempo, WithoutAMasterTempoBuffersPlayAsBefore) {
    Add(0, 20000, 0);
    arr.RangeInfo.ri_Right = 20000;
    const Played got = Play(100, 3200, 2);
    EXPECT_EQ(got.after, (std::vector<int32_t>{3300, 6500}));
    EXPECT_EQ(got.stamped, (std::vector<int32_t>{3200, 3200}));
    EXPECT_EQ(got.counted, (std::vector<int32_t>{3200, 3200}));
    for (int32_t i = 0; i < 6400; ++i)
        ASSERT_EQ(std::lround(got.left[static_cast<size_t>(i)]), 100 + i) << i;
}

// An arrangement of MIDI objects played buffer by buffer over a loop range.
class UnioutpMidiWrap : public midiprojecttest::MidiProjectTest {};

// A loop wrap ends the notes still sounding at the range end and plays the range's notes again
// from its start: a note held across the wrap of a 0.5 s range ends at 500 ms and starts again
// at 600 ms, as the engine delivers them.
TEST_F(UnioutpMidiWrap, ALoopWrapEndsTheNotesSoundingAtTheRangeEnd) {
    ASSERT_NE(GetMidiEngine(), nullptr);
    using midiprojecttest::Ev;
    ProjektInfo* a = NewArrangement(1);
    a->pi_Periods = 48000;
    a->pi_Size = 48000 * 4;
    a->pi_BPM = 120.0;
    ProjektInfo* song = MidiProject(a, {Ev(0.1, 0x90, 60, 100), Ev(1.9, 0x80, 60, 0)});
    song->pi_Periods = 48000;
    PlayListEntry* o = MidiObject(a, song, 0);
    o->ple_EndZeit = o->ple_EndSample = 96000;
    o->ple_StartSample = 0;
    a->RangeInfo.ri_Left = 0;
    a->RangeInfo.ri_Right = 24000;
    SetPlayModeWord(a, 0);
    testsupport::ScopedTempDir dir;
    const std::string log = dir.file("delivery.log");
    setenv("MOVANTO_MIDI_LOG", log.c_str(), 1);
    PlayUnit& u = PlayUnits[0];
    ASSERT_EQ(PreparePlayUnit(&u, a, -1, nullptr), 1);
    u.pu_SamplesPerBuffer = 4800;
    u.pu_SlotIndex = 100;
    ASSERT_TRUE(StartMidiPlayback(a, 0));
    StartMidiClock();
    SetPlayStopRequest(0);
    u.pu_MixPosition = 0;
    ASSERT_TRUE(CheckPlaySpan(&u));
    for (int b = 0; b < 8; ++b) { // 0.8 s: one wrap
        EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1) << b;
        ClearPositionQueues();
    }
    EXPECT_EQ(u.pu_MixPosition, 14400);
    StopMidiOutput(a);
    ReleasePlayUnit(&u);
    unsetenv("MOVANTO_MIDI_LOG");
    // (order, status, data 1, data 2, due ms, delivered ms) per job
    std::multimap<int64_t, int> notes;
    std::ifstream in(log);
    for (long long order, st, d1, d2, due, done; in >> order >> st >> d1 >> d2 >> due >> done;)
        if ((st & 0xE0) == 0x80)
            notes.insert({due, int(st & 0xF0)});
    // From the first note-on: its end at the wrap, then the range's note again.
    auto it = notes.find(100);
    ASSERT_NE(it, notes.end());
    EXPECT_EQ(it->second, 0x90);
    const std::vector<std::pair<int64_t, int>> after(++it, notes.end());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(static_cast<double>(after[0].first), 500.0, 1.5);
    EXPECT_EQ(after[0].second, 0x80);
    EXPECT_NEAR(static_cast<double>(after[1].first), 600.0, 1.5);
    EXPECT_EQ(after[1].second, 0x90);
    Unassign(o);
}

} // namespace
