// Playback of wave projects into the capture device, clocked virtually, compared with sox.
#include "audio/OutputStage.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/MasterTrackEffects.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SampleReadAhead.h"
#include "audio/samples/MixerSettings.h"
#include "model/PlayListEntry.h"
#include "win32/fileapi.h"
#include "win32/realtime.h"

#include "samples/AudioSampleFixture.h"
#include "ShownMessages.h"
#include "audio/testing.h"

#include <cstdlib>
#include <fstream>

namespace {

using audiotest::TestProjekt;
using audiotest::TestSample;

// Returns an empty vector when the file has no data chunk, so callers have to compare sizes before
// they read from the result. An odd last byte is dropped: a chunk of 5 bytes gives 2 values and
// copies 4 bytes. The copy goes through memcpy because the chunk may start at an offset that is
// not aligned for int16_t.
std::vector<int16_t> Values16(const std::string& wav) {
    const std::string bytes = audiotest::ReadBytes(wav);
    int64_t offset = 0, size = 0;
    if (!audiotest::FindDataChunk(bytes, &offset, &size))
        return {};
    std::vector<int16_t> v(static_cast<size_t>(size / 2));
    std::memcpy(v.data(), bytes.data() + offset, v.size() * 2);
    return v;
}

// Gives each test its own temporary directory, capture file and sample base, on a device whose
// clock the test moves itself through Pump. Playback thus runs as fast as the mixer can fill
// buffers and comes out the same on a slow machine. PlayUnits is global, so a test that changes a
// unit has to release or reset it.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = dir.file("out.wav");
        // The variable is in place before the backend is reset, and the virtual clock is on before
        // InitSampleBase, so that everything set up from here on meets the capture device and the
        // test's own clock.
        setenv("MOVANTO_AUDIO", ("capture:" + capture).c_str(), 1);
        win32::audio::ResetBackendForTesting();
        win32::audio::UseVirtualClock(true);
        ASSERT_EQ(InitSampleBase(), 1);
        SetPlayStopRequest(0); // an earlier test's stopped playback leaves its request
    }
    // Takes things down in the order of their use. The units go first, while the sample base they
    // work on still exists; the 50 steps then deliver a second of late returns and messages, which
    // needs the virtual clock still on. The variable is removed at the end so that it does not
    // reach the next test in this process.
    void TearDown() override {
        ReleaseAllPlayUnits();
        Pump(50);
        win32::audio::UseVirtualClock(false);
        FreeSampleBase();
        win32::audio::ResetBackendForTesting();
        unsetenv("MOVANTO_AUDIO");
    }
    // One step is 20 ms of device time, 882 frames at 44100 Hz. The refill thread is waited for
    // before the messages are handled and before the next step, so the number of buffers refilled
    // at any step does not depend on how the threads are scheduled.
    void Pump(int steps) {
        for (int i = 0; i < steps; ++i) {
            win32::audio::AdvanceClock(20);
            SettleWaveOutRefill(); // the returns are refilled on the unit's own thread
            MSG m;
            // PeekMessageA returns at once when the queue is empty, where GetMessageA would wait
            // for a message that may not come. The null window takes messages for every window of
            // this thread, the play host's included.
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
    }
    // Plays until the unit ends, then closes the device so the capture file is complete.
    void PlayToEnd() {
        // The bound of 2000 steps is 40 seconds of virtual time. A playback that does not end
        // fails the expectation below instead of hanging the test run.
        for (int i = 0; i < 2000 && IsPlayingFlagSet(); ++i)
            Pump(1);
        EXPECT_FALSE(IsPlayingFlagSet());
        ReleaseAllPlayUnits();
    }
    // The null input (-n) means that args is the effect chain which generates the sound. Rate,
    // depth and channel count are fixed to what the playback test opens and sets, so its samples
    // can be compared one by one. A failed command is recorded as a test failure, but the path is
    // returned all the same.
    std::string Sox(const std::string& name, const std::string& args) {
        const std::string path = dir.file(name);
        EXPECT_EQ(std::system(("sox -n -b 16 -r 44100 -c 1 " + path + " " + args).c_str()), 0);
        return path;
    }
    // The play unit of a wave project ready for its first block of 1024 frames from position,
    // the range looping from left to right.
    PlayUnit& PrepareWaveUnit(TestProjekt& p, int32_t left, int32_t right, int32_t position) {
        p.pi.pi_Periods = 44100;
        p.pi.RangeInfo.ri_Left = left;
        p.pi.RangeInfo.ri_Right = right;
        SetPlayModeWord(&p.pi, 0);
        // EXPECT instead of ASSERT here and below: the fatal macros return without a value and so
        // do not compile in a function that returns a reference.
        EXPECT_EQ(PreparePlayUnit(&PlayUnits[0], &p.pi, -1, nullptr), 1);
        PlayUnit& u = PlayUnits[0];
        // The sizes are set after PreparePlayUnit because it takes the buffer size from the
        // settings and would overwrite them. 1024 frames of mono 16-bit sound are 2048 bytes; the
        // two fields must be changed together.
        u.pu_SamplesPerBuffer = 1024;
        u.pu_PlayBufferBytes = 2048;
        u.pu_MixPosition = position;
        // From slot 100 the next fill goes to pu_PlayBuffers[0], which is where the tests look for
        // their first block.
        u.pu_SlotIndex = 100;
        // Turns the project's markers into pu_RangeStart and pu_RangeEnd. It has to run after the
        // markers, the mode and the mix position are set and before FillNextPlayBuffer, which
        // loops inside that range.
        EXPECT_TRUE(CheckPlaySpan(&u));
        return u;
    }
    testsupport::ScopedTempDir dir;
    std::string capture;
};

// Plays a quarter of a second of noise, 11025 samples, through the whole path from StartPlayback
// to the capture file. Noise has no repeating pattern, so a block that is lost, doubled or shifted
// by one sample breaks the comparison. The backward reference is made by sox, independently of the
// mixer's own reverse reading.
TEST_F(PlaybackTest, RangePlaysOnceForwardAndBackward) {
    const std::string src = Sox("in.wav", "synth 0.25 whitenoise vol 0.5");
    const std::string rev = dir.file("rev.wav");
    ASSERT_EQ(std::system(("sox " + src + " " + rev + " reverse").c_str()), 0);
    const std::vector<int16_t> forward = Values16(src), backward = Values16(rev);
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "backward" : "forward");
        TestSample s;
        ASSERT_TRUE(s.OpenWave(src, 16, 1, false));
        TestProjekt p;
        p.Add(s);
        p.pi.pi_Periods = 44100;
        SetPlayModeWord(&p.pi, PLAYMODE_STOP_AT_END | (back ? PLAYMODE_BACKWARDS : 0));
        // Both markers stand at the project's end, which is what selects the whole project. An
        // empty range further in is treated differently: markers at 700 of 2000 play from 700 to
        // the end, as the marker test below shows.
        p.pi.RangeInfo.ri_Left = p.pi.RangeInfo.ri_Right = p.pi.pi_Size; // empty range: the whole project
        ASSERT_EQ(StartPlayback(&p.pi, 0, 0, 0), 1);
        PlayToEnd();
        const std::vector<int16_t> got = Values16(capture);
        const std::vector<int16_t>& want = back ? backward : forward;
        // The capture may be longer than the source because the last buffer is filled up with
        // silence. This check must stay ahead of std::equal, which reads want.size() values from
        // got without knowing where it ends.
        ASSERT_GE(got.size(), want.size());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
        // After the range end the buffer holds silence.
        EXPECT_TRUE(std::all_of(got.begin() + want.size(), got.end(), [](int16_t v) { return v == 0; }));
    }
}

// Fills one block without starting a device. The range of 100 frames fits ten times into the block
// of 1024 with 24 frames left over, so the mix position ends at 300 + 24 = 324. The values, i * 7,
// differ at each position and reach 13993, inside 16 bits, so a wrong loop point cannot go
// unnoticed.
TEST_F(PlaybackTest, ShortLoopRepeatsExactly) {
    TestSample s;
    s.Memory(2000, 16, 1);
    BlockEntry* b = FindBlockEntry(&s.si, 0);
    for (int i = 0; i < 2000; ++i)
        static_cast<int16_t*>(b->be_Memory)[i] = static_cast<int16_t>(i * 7);
    TestProjekt p;
    p.Add(s);
    PlayUnit& u = PrepareWaveUnit(p, 300, 400, 300);
    ASSERT_EQ(FillNextPlayBuffer(&u, 1, 0), 1);
    const auto* out = reinterpret_cast<const int16_t*>(u.pu_PlayBuffers[0]);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[i], static_cast<int16_t>((300 + i % 100) * 7)) << i;
    EXPECT_EQ(u.pu_MixPosition, 324);
}

// The feeder reads a hard-disk sample ahead where the next block will play: where the play went
// on, and where a range moved since the last block sends it (asked to move, or left behind). The
// block the mix then makes from the read-ahead alone is the sample's, no span missed.
TEST_F(PlaybackTest, TheReadAheadFollowsARangeMovedBeforeTheBlock) {
    // The 50000 values run past the 16-bit limit on purpose of the later ranges: position 40000
    // holds the bytes of -25536. The expected value goes through the same int16_t cast, so the
    // comparison holds there too. The bytes are written low byte first, as the raw file is read.
    constexpr int32_t kValues = 50000;
    std::string ramp(static_cast<size_t>(kValues) * 2, '\0');
    for (int32_t i = 0; i < kValues; ++i) {
        ramp[2 * static_cast<size_t>(i)] = static_cast<char>(i & 0xFF);
        ramp[2 * static_cast<size_t>(i) + 1] = static_cast<char>((i >> 8) & 0xFF);
    }
    audiotest::WriteBytes(dir.file("ramp.raw"), ramp);
    TestSample s;
    ASSERT_TRUE(s.OpenFile(dir.file("ramp.raw"), 0, kValues, 16, 1, false));
    TestProjekt p;
    p.Add(s);
    PlayUnit& u = PrepareWaveUnit(p, 300, 5300, 300);
    // The cases share one unit and depend on their order. The first block starts at 300 and leaves
    // the mix at 1324, where the second begins. After the third the mix stands at 31024, outside
    // 40000 to 42000, so the fourth range is entered without a request. The last one asks to move
    // back to 300.
    struct Case {
        const char* name;
        int32_t left, right;
        bool asked;   // the shell's request to move (a changed range while playing)
        int32_t from; // where the block starts
    } cases[] = {
        {"going on", 300, 5300, false, 300},
        {"going on further", 300, 5300, false, 1324},
        {"a moved range, asked", 30000, 32000, true, 30000},
        {"a range left behind", 40000, 42000, false, 40000},
        {"back to the start, asked", 300, 5300, true, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.pi.RangeInfo.ri_Left = c.left;
        p.pi.RangeInfo.ri_Right = c.right;
        if (c.asked)
            u.pu_UnitFlags |= PU_FLAG_REPOSITION;
        // The counter of misses runs on over the cases, so it is read before the block and
        // compared afterwards.
        const int32_t missed = WaveSourceReadAheadMisses();
        // The read-ahead runs before CheckPlaySpan has applied the new markers. It therefore has
        // to work out for itself where the block will start; a guess from the old range would
        // fetch the wrong part of the file and show up as a miss.
        ReadWaveSourcesAhead(&u, u.pu_SamplesPerBuffer);
        u.pu_MixWithoutWaiting = 1;
        SetMixWithoutWaiting(true);
        // The results are kept and checked only after the switch is turned off again. An ASSERT in
        // between would leave the test body with mixing without waiting still on for whatever runs
        // next.
        const bool spanned = CheckPlaySpan(&u);
        const int32_t filled = FillNextPlayBuffer(&u, 1, 0);
        SetMixWithoutWaiting(false);
        u.pu_MixWithoutWaiting = 0;
        ASSERT_TRUE(spanned);
        ASSERT_EQ(filled, 1);
        EXPECT_EQ(WaveSourceReadAheadMisses(), missed);
        // The slot is taken from the unit because it moves on from case to case, unlike in the
        // tests that fill a single block and read slot 0.
        const auto* out = reinterpret_cast<const int16_t*>(u.pu_PlayBuffers[u.pu_SlotIndex]);
        for (int32_t i = 0; i < 1024; ++i)
            ASSERT_EQ(out[i], static_cast<int16_t>(c.from + i)) << i;
        ClearPositionQueues();
    }
    ReleasePlayUnit(&u);
}

// One mono object on one track of an arrangement, mixed through the effect section.
TEST_F(PlaybackTest, ArrangementBlockPassesTrackEqSendsAndMaster) {
    constexpr int32_t kFrames = 256;
    TestSample s;
    s.Memory(kFrames, 16, 1);
    auto* in = static_cast<int16_t*>(FindBlockEntry(&s.si, 0)->be_Memory);
    // The ramp runs from -12000 to 12735, so both signs occur and even the doubled signal, -24000
    // to 25470, stays within 16 bits without clamping.
    for (int i = 0; i < kFrames; ++i)
        in[i] = static_cast<int16_t>(i * 97 - 12000);
    enum Effect { None, Band, Send, Gain };
    // The wanted values for the send and the gain round down, not towards zero. For the second
    // sample, -11903, the half-level send adds -5952 and gives -17855, and the quarter gain gives
    // -2976; cutting the fraction off would give -17854 and -2975. Format 1 has to hit these
    // exactly.
    struct Case {
        Effect effect;
        double (*want)(double); // from the sample, full scale 32768
    } cases[] = {
        {None, [](double v) { return v; }},
        {Band, [](double v) { return 2 * v; }}, // a band whose coefficients double the signal
        {Send, [](double v) { return v + std::floor(v * 16384 / 32768); }},
        {Gain, [](double v) { return std::floor(v * 16384 / 65536); }},
    };
    const int32_t savedFormat = SaveSampleBase.ssb_MixSampleFormat;
    for (const int32_t format : {1, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << format << " effect " << c.effect);
            SaveSampleBase.ssb_MixSampleFormat = format;
            // The arrangement, the track and the object live on the stack and are linked through
            // their own nodes: the object in the track's list, the track in the arrangement's. The
            // unit and the effects must be released before the loop body ends, while these records
            // still exist.
            ProjektInfo arr{};
            CountedListInit(&arr.pi_SampleInfoList);
            arr.pi_Type = PI_TYPE_ARRANGEMENT;
            arr.pi_Size = kFrames;
            arr.pi_Periods = 44100;
            SampleInfo track{};
            CountedListInit(&track.si_PlayListEntryList);
            track.si_Channels = 1;
            PlayListEntry object{};
            object.ple_Sample = &s.si;
            object.ple_EndZeit = object.ple_EndSample = kFrames;
            object.ple_Volume = PLE_DEFAULT_VOLUME;
            ListAddTail(&track.si_PlayListEntryList.list, &object.ple_Node, &track.si_PlayListEntryList.count,
                        0);
            ListAddTail(&arr.pi_SampleInfoList.list, &track.si_Node, &arr.pi_SampleInfoList.count, 0);
            InitProjectFX(&arr);
            MasterFXParamBlock& m = arr.pi_MasterFX;
            // The gains, like the effects below, are written after InitProjectFX so that its
            // initial values cannot replace them.
            m.mf_GainLeft = m.mf_GainRight = 1.0f;
            if (c.effect == Band) {
                TrackFXParamBlock& t = track.si_MixerBlock;
                t.tf_Bands[1].eb_GainDb = 6.0f;
                // The coefficient words decide the result, not the gain in dB: 6 dB is a factor of
                // about 1.995 and would turn the first sample into -23943, where exactly -24000 is
                // wanted.
                t.tf_Coeffs[1].fc_Words[0] = t.tf_Coeffs[1].fc_Words[4] = t.tf_Coeffs[1].fc_Words[5] = 1.0f;
            } else if (c.effect == Send) {
                track.si_AuxSendLevel[0] = 16384;
            } else if (c.effect == Gain) {
                m.mf_GainLeft = m.mf_GainRight = 0.25f;
            }
            // Mode 1 spans the whole project whatever the markers say, as the PlaySpan test shows,
            // so the zeroed markers of this arrangement do not matter.
            SetPlayModeWord(&arr, 1);
            ASSERT_EQ(PreparePlayUnit(&PlayUnits[0], &arr, -1, nullptr), 1);
            PlayUnit& u = PlayUnits[0];
            u.pu_SamplesPerBuffer = kFrames;
            u.pu_SlotIndex = 100;
            ASSERT_TRUE(CheckPlaySpan(&u));
            ASSERT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
            const auto* out = reinterpret_cast<const int16_t*>(u.pu_PlayBuffers[0]);
            // Format 1 must match to the last bit. Format 2, which takes 8 bytes for a stereo
            // frame where format 1 takes 4, is allowed one step of rounding when it is brought
            // down to 16 bits.
            const double tolerance = format == 2 ? 1.0 : 0.0;
            for (int i = 0; i < kFrames; ++i) {
                const double want = std::clamp(c.want(in[i]), -32768.0, 32767.0);
                // The output is interleaved stereo, and the mono object at default volume reaches
                // both sides at full level, so left and right are compared with the same value.
                ASSERT_NEAR(out[2 * i], want, tolerance) << i;
                ASSERT_NEAR(out[2 * i + 1], want, tolerance) << i;
            }
            // The block must have queued meter stamps as well as sound. This says something about
            // the current case because the queues are cleared at the end of each one.
            EXPECT_GT(SampleBase->sb_MeterQueue.count, 0);
            ReleasePlayUnit(&u);
            ClearPositionQueues();
            FreeProjectFX(&arr);
        }
    SaveSampleBase.ssb_MixSampleFormat = savedFormat;
}

// A block clears the frames it mixes of each aux bus that takes sends and leaves the other bus
// alone, in both mix formats; a wave project touches neither.
TEST_F(PlaybackTest, BlockClearsTheAuxBusesThatTakeSends) {
    constexpr int32_t kFrames = 256;
    TestSample s;
    s.Memory(kFrames, 16, 1);
    const uint32_t both = MFX_FLAG_AUX1_SENDS | MFX_FLAG_AUX2_SENDS;
    const int32_t savedFormat = SaveSampleBase.ssb_MixSampleFormat;
    for (const int32_t format : {1, 2})
        for (const uint32_t sends : {0u, MFX_FLAG_AUX1_SENDS, MFX_FLAG_AUX2_SENDS, both})
            for (const int32_t type : {PI_TYPE_ARRANGEMENT, PI_TYPE_WAVE}) {
                SCOPED_TRACE(testing::Message()
                             << "format " << format << " sends " << sends << " type " << type);
                SaveSampleBase.ssb_MixSampleFormat = format;
                TestProjekt p;
                p.Add(s);
                p.pi.pi_Type = type;
                p.pi.pi_Periods = 44100;
                InitProjectFX(&p.pi);
                // The return flags are removed along with the send flags, so that the sends of the
                // case are the one thing that can make a block touch a bus.
                p.pi.pi_MasterFX.mf_Flags =
                    (p.pi.pi_MasterFX.mf_Flags & ~(both | MFX_FLAG_AUX1_RETURNS | MFX_FLAG_AUX2_RETURNS)) |
                    sends;
                p.pi.RangeInfo.ri_Left = p.pi.RangeInfo.ri_Right = 0;
                SetPlayModeWord(&p.pi, 0);
                ASSERT_EQ(PreparePlayUnit(&PlayUnits[0], &p.pi, -1, nullptr), 1);
                PlayUnit& u = PlayUnits[0];
                u.pu_SamplesPerBuffer = kFrames;
                u.pu_PlayBufferBytes = kFrames * 4;
                u.pu_SlotIndex = 100;
                // The pattern 0x55 makes a cleared bus and an untouched one easy to tell apart. It
                // covers the whole buffer, while the check below looks at the block's own bytes:
                // 1024 in format 1 and 2048 in format 2.
                for (void* aux : u.pu_AuxBuffers)
                    std::memset(aux, 0x55, static_cast<size_t>(u.pu_AuxBufferBytes));
                ASSERT_TRUE(CheckPlaySpan(&u));
                ASSERT_EQ(FillNextPlayBuffer(&u, 1, 0), 1);
                const size_t blockBytes = static_cast<size_t>(kFrames) * (format == 2 ? 8 : 4);
                for (int bus = 0; bus < 2; ++bus) {
                    // Both conditions are needed: a wave project keeps the pattern on both buses
                    // even when its send flags are set, and an arrangement loses it just on the
                    // buses whose flag is set.
                    const bool cleared = type == PI_TYPE_ARRANGEMENT &&
                                         (sends & (bus == 0 ? MFX_FLAG_AUX1_SENDS : MFX_FLAG_AUX2_SENDS));
                    const auto* b = static_cast<const uint8_t*>(u.pu_AuxBuffers[bus]);
                    EXPECT_EQ(std::count(b, b + blockBytes, cleared ? 0 : 0x55),
                              static_cast<long>(blockBytes))
                        << "bus " << bus;
                }
                ReleasePlayUnit(&u);
                ClearPositionQueues();
                FreeProjectFX(&p.pi);
            }
    SaveSampleBase.ssb_MixSampleFormat = savedFormat;
}

// Holds the answer of the query the next test installs. The lambda there captures nothing, so it
// cannot read a local variable of the test.
bool g_waveFollowed = false;

// Arrangements are always stamped, wave projects only while the shell follows their position;
// the mixed-sample count that dates the end of playback grows either way.
TEST_F(PlaybackTest, WaveProjectsAreStampedOnlyWhileFollowed) {
    TestSample s;
    s.Memory(4096, 16, 1);
    // A block of 1600 frames gives 160 stamps, one for every 10 frames, and the last carries the
    // position at the block's end, 1600. The count of mixed samples goes from 1000 to 2600 in the
    // unfollowed case too.
    struct Case {
        int32_t type;
        bool followed;
        int32_t stamps;
    } cases[] = {
        {PI_TYPE_WAVE, false, 0},
        {PI_TYPE_WAVE, true, 160},
        {PI_TYPE_ARRANGEMENT, false, 160},
    };
    SetWaveStampQuery([] { return g_waveFollowed; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " followed " << c.followed);
        TestProjekt p;
        p.Add(s);
        p.pi.pi_Type = c.type;
        ASSERT_EQ(PreparePlayUnit(&PlayUnits[0], &p.pi, -1, nullptr), 1);
        ClearPositionQueues();
        g_waveFollowed = c.followed;
        SampleBase->sb_MixedSamples = 1000;
        StampPositions(&PlayUnits[0], 0, 1600);
        EXPECT_EQ(SampleBase->sb_PositionQueue.count, c.stamps);
        EXPECT_EQ(SampleBase->sb_MixedSamples, 2600);
        if (c.stamps)
            EXPECT_EQ(reinterpret_cast<PositionStamp*>(
                          ListGetNth(&SampleBase->sb_PositionQueue.list, c.stamps, c.stamps - 1))
                          ->ps_Position,
                      1600);
        ReleasePlayUnit(&PlayUnits[0]);
    }
    // The query is global, so it is taken out again before the next test, which would otherwise
    // inherit this one's answer.
    SetWaveStampQuery(nullptr);
    ClearPositionQueues();
}

// The blocks mixed for the buffers the device gives back are stamped after the first buffers in
// output time: the play cursor follows them past the first fill.
TEST_F(PlaybackTest, RefilledBlocksAreStampedAfterTheFirstBuffers) {
    TestSample s;
    // Four seconds of sound, so that there is still something left to mix when the device returns
    // its first buffers.
    s.Memory(4 * 44100, 16, 1);
    TestProjekt p;
    p.Add(s);
    p.pi.pi_Periods = 44100;
    p.pi.RangeInfo.ri_Left = 0;
    p.pi.RangeInfo.ri_Right = p.pi.pi_Size;
    SetPlayModeWord(&p.pi, PLAYMODE_STOP_AT_END);
    SetWaveStampQuery([] { return true; });
    ClearPositionQueues();
    ASSERT_EQ(StartPlayback(&p.pi, 0, 0, 0), 1);
    // In an empty list tailPred does not point to a stamp, so ListFirst is asked before the cast.
    const auto newest = [] {
        const TListNode* tail = SampleBase->sb_PositionQueue.list.tailPred;
        return ListFirst(&SampleBase->sb_PositionQueue.list) ? reinterpret_cast<const PositionStamp*>(tail)
                                                             : nullptr;
    };
    ASSERT_NE(newest(), nullptr);
    // The numbers are copied and the pointer is not kept: a stamp's record can go back to the pool
    // or be used again while the loop below pumps.
    const int32_t firstFill = newest()->ps_OutputCount, firstPosition = newest()->ps_Position;
    // Stops at the first stamp with another position, at the end of playback, when the queue runs
    // empty, or after 500 steps, 10 seconds of virtual time. The checks that follow tell these
    // outcomes apart.
    for (int i = 0; i < 500 && IsPlayingFlagSet() && newest() && newest()->ps_Position == firstPosition; ++i)
        Pump(1);
    ASSERT_NE(newest(), nullptr);
    EXPECT_GT(newest()->ps_Position, firstPosition) << "a refill was stamped";
    EXPECT_GT(newest()->ps_OutputCount, firstFill) << "after the first buffers in output time";
    StopPlaybackNow();
    SetWaveStampQuery(nullptr);
    ClearPositionQueues();
}

// The play-state events 5 (about to start), 6 (stopped) and 28 (play-out ended) as they arrive.
struct EventLog : IPlayStateListener {
    // Writes the events as a string such as "5 " or "6 ", so one comparison covers both number and
    // order. No case in the table expects 28, so its arrival fails the case.
    void OnPlayStateEvent(int, TProgramEvent event, ProjektInfo*, int64_t) override {
        if (event == PE_PLAY_ABOUT_TO_START || event == PE_PLAY_STOPPED || event == PE_PLAY_OUT_ENDED)
            events += std::to_string(event) + " ";
    }
    std::string events;
};

// Every operation from every state: the playing flag, the unit's state and kind, and the events.
TEST_F(PlaybackTest, StateMachine) {
    TestSample s;
    s.Memory(20000, 16, 1);
    TestProjekt p;
    p.Add(s);
    p.pi.pi_Periods = 44100;
    const std::string raw = dir.file("preview.raw");
    {
        std::ofstream f(raw, std::ios::binary);
        f << std::string(40000, '\x01');
    }
    HANDLE file = nullptr;
    // The old handle is closed before the file is opened again because the share mode is 0: a
    // second open would be refused while the first is held. The last handle is closed at the end
    // of the test, after the units are released.
    auto preview = [&] {
        if (file)
            CloseHandle(file);
        file = CreateFileA(raw.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        StartWavePreview(&p.pi, nullptr, PU_KIND_FILE_PREVIEW, 2, 16, &file, 1, 44100, 40000, nullptr,
                         nullptr);
    };
    auto start = [&] {
        SetPlayModeWord(&p.pi, PLAYMODE_STOP_AT_END);
        p.pi.RangeInfo.ri_Left = 0;
        p.pi.RangeInfo.ri_Right = p.pi.pi_Size;
        return StartPlayback(&p.pi, 0, 0, 0);
    };
    enum From { Idle, Prepared, Playing, Previewing };
    enum Op { Start, Stop, Toggle, Preview, End, Abort };
    // Some rows are easy to misread. A start while something plays changes nothing and sends no
    // event, even during a preview, whose kind stays. A preview during playback stops the project
    // first, hence "6 ", but does not announce its own start. Stop and Abort leave a running unit
    // stopped; it becomes released once ReleaseFinishedPlayUnits has run, as in End, and keeps its
    // kind.
    struct Case {
        From from;
        Op op;
        bool playing;
        int32_t state, kind;
        const char* events;
    } cases[] = {
        {Idle, Start, true, PU_STATE_RUNNING, PU_KIND_PROJECT, "5 "},
        {Idle, Stop, false, PU_STATE_RELEASED, 0, ""},
        {Idle, Toggle, true, PU_STATE_RUNNING, PU_KIND_PROJECT, "5 "},
        {Idle, Preview, true, PU_STATE_RUNNING, PU_KIND_FILE_PREVIEW, ""},
        {Idle, End, false, PU_STATE_RELEASED, 0, ""},
        {Idle, Abort, false, PU_STATE_RELEASED, 0, ""},
        {Prepared, Start, true, PU_STATE_RUNNING, PU_KIND_PROJECT, "5 "},
        {Prepared, Stop, false, PU_STATE_FILLED, PU_KIND_PROJECT, ""},
        {Prepared, Toggle, true, PU_STATE_RUNNING, PU_KIND_PROJECT, "5 "},
        {Prepared, Abort, false, PU_STATE_FILLED, PU_KIND_PROJECT, ""},
        {Playing, Start, true, PU_STATE_RUNNING, PU_KIND_PROJECT, ""},
        {Playing, Stop, false, PU_STATE_STOPPED, PU_KIND_PROJECT, "6 "},
        {Playing, Toggle, false, PU_STATE_STOPPED, PU_KIND_PROJECT, "6 "},
        {Playing, Preview, true, PU_STATE_RUNNING, PU_KIND_FILE_PREVIEW, "6 "},
        {Playing, End, false, PU_STATE_RELEASED, PU_KIND_PROJECT, "6 "},
        {Playing, Abort, false, PU_STATE_STOPPED, PU_KIND_PROJECT, "6 "},
        {Previewing, Start, true, PU_STATE_RUNNING, PU_KIND_FILE_PREVIEW, ""},
        {Previewing, Stop, false, PU_STATE_STOPPED, PU_KIND_FILE_PREVIEW, "6 "},
        {Previewing, End, false, PU_STATE_RELEASED, PU_KIND_FILE_PREVIEW, "6 "},
        {Previewing, Abort, false, PU_STATE_STOPPED, PU_KIND_FILE_PREVIEW, "6 "},
    };
    EventLog log;
    SampleBase->sb_ListenerAccu->AddPlayStateListener(&log);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " op " << c.op);
        // The unit is released and the late messages are handled before the record is zeroed;
        // otherwise its buffers and device would be lost, or a return would arrive at a blank
        // unit.
        ReleaseAllPlayUnits();
        Pump(5);
        std::memset(static_cast<void*>(&PlayUnits[0]), 0, sizeof PlayUnits[0]);
        // Zero would name the first device, so the field gets the -1 that the other tests pass to
        // PreparePlayUnit.
        PlayUnits[0].pu_DeviceId = -1;
        if (c.from == Prepared) {
            SetPlayModeWord(&p.pi, PLAYMODE_STOP_AT_END);
            // The second argument of 1 fills the buffers without starting the device, which leaves
            // the unit in PU_STATE_FILLED with the playing flag off.
            ASSERT_EQ(StartPlayback(&p.pi, 1, 0, 0), 1);
        } else if (c.from == Playing) {
            ASSERT_EQ(start(), 1);
        } else if (c.from == Previewing) {
            preview();
        }
        ASSERT_EQ(IsPlayingFlagSet(), c.from == Playing || c.from == Previewing);
        // Drops the events of reaching the initial state, such as the "5 " of a start, so that
        // those of the operation alone are compared.
        log.events.clear();
        switch (c.op) {
        case Start:
            start();
            break;
        case Stop:
            StopPlaybackNow();
            break;
        case Toggle:
            TogglePlayback(&p.pi, 0);
            break;
        case Preview:
            preview();
            break;
        case End:
            // The project's 20000 samples last about 0.45 seconds, so 200 steps, 4 seconds of
            // virtual time, are ample. Running out clears the playing flag; the release is a step
            // of its own, made below.
            for (int i = 0; i < 200 && IsPlayingFlagSet(); ++i)
                Pump(1);
            ReleaseFinishedPlayUnits();
            break;
        case Abort:
            AbortPlaybackNow();
            break;
        }
        EXPECT_EQ(IsPlayingFlagSet(), c.playing);
        EXPECT_EQ(PlayUnits[0].pu_State, c.state);
        EXPECT_EQ(PlayUnits[0].pu_Kind, c.kind);
        EXPECT_EQ(log.events, c.events);
        StopPlaybackNow();
    }
    // The log is a local object, so it has to leave the listener list before the test returns.
    SampleBase->sb_ListenerAccu->RemovePlayStateListener(&log);
    ReleaseAllPlayUnits();
    Pump(5);
    if (file)
        CloseHandle(file);
}

// The stop takes back the buffers still with the device and nothing is refilled after it; a device
// position that runs backwards does not move the clock back.
TEST_F(PlaybackTest, LateReturnsAndBackwardDevicePosition) {
    TestSample s;
    s.Memory(40000, 16, 1);
    TestProjekt p;
    p.Add(s);
    p.pi.pi_Periods = 44100;
    SetPlayModeWord(&p.pi, 0);
    ASSERT_EQ(StartPlayback(&p.pi, 0, 0, 0), 1);
    Pump(10);
    ASSERT_TRUE(IsPlayingFlagSet());
    // Puts the recorded count a million samples ahead, so that the device's real position now lies
    // behind it. Ten steps are 8820 samples and cannot close the gap, yet the count must still
    // rise: it goes on from the higher value instead of falling back to the device's.
    const int64_t ahead = SampleBase->sb_DeviceSamples[1] + 1000000;
    SampleBase->sb_DeviceSamples[1] = ahead;
    Pump(10);
    EXPECT_GT(SampleBase->sb_DeviceSamples[1], ahead);
    // Pump has waited for the refill thread and the clock stands still until the next step, so no
    // refill can move the position between this read and the stop.
    const int32_t position = PlayUnits[0].pu_MixPosition;
    // The stop ends the refill thread and takes back the buffers the device still held: the
    // returns that come late reach no one.
    StopPlaybackNow();
    EXPECT_EQ(PlayUnits[0].pu_OutstandingBuffers, 0);
    Pump(50);
    EXPECT_EQ(PlayUnits[0].pu_OutstandingBuffers, 0);
    EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_STOPPED);
    EXPECT_EQ(PlayUnits[0].pu_MixPosition, position); // nothing was refilled
    ReleaseFinishedPlayUnits();
    EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_RELEASED);
}

// Markers past the end play the project's span; bad buffer settings fall back to the defaults.
TEST_F(PlaybackTest, MarkersPastTheEndAndBadBufferSettings) {
    TestSample s;
    s.Memory(2000, 16, 1);
    TestProjekt p;
    p.Add(s);
    p.pi.pi_Periods = 44100;
    // In a project of 2000 samples, 5000 to 9000 lies wholly outside and becomes 0 to 2000. A
    // single marker outside is cut to the edge: 1500 to 9000 ends at 2000, and -50 to 100 starts
    // at 0. The empty range at 700 plays from there to the end.
    struct Range {
        int32_t left, right, start, end;
    } ranges[] = {{5000, 9000, 0, 2000}, {1500, 9000, 1500, 2000}, {-50, 100, 0, 100}, {700, 700, 700, 2000}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.left);
        p.pi.RangeInfo.ri_Left = r.left;
        p.pi.RangeInfo.ri_Right = r.right;
        SetPlayModeWord(&p.pi, 0);
        ASSERT_EQ(PreparePlayUnit(&PlayUnits[0], &p.pi, -1, nullptr), 1);
        PlayUnit& u = PlayUnits[0];
        // Position 0 lies before the ranges that start at 1500 and 700, so the fill also has to
        // bring the mix into the range. The end is exclusive: after the block the position may
        // equal the start but not the end.
        u.pu_MixPosition = 0;
        u.pu_SlotIndex = 100;
        ASSERT_TRUE(CheckPlaySpan(&u));
        EXPECT_EQ(u.pu_RangeStart, r.start);
        EXPECT_EQ(u.pu_RangeEnd, r.end);
        ASSERT_EQ(FillNextPlayBuffer(&u, 1, 0), 1);
        EXPECT_GE(u.pu_MixPosition, r.start);
        EXPECT_LT(u.pu_MixPosition, r.end);
        ReleasePlayUnit(&u);
    }
    const std::string ini = dir.file("settings.ini");
    const CString saved = CAppServices::GetSettingsFile();
    // The settings go to a file in the temporary directory while the bad values are tried, and the
    // former path is put back at the end.
    CAppServices::SetSettingsFile(ini.c_str());
    for (const int32_t bad : {0, -4096, 1 << 24}) {
        SCOPED_TRACE(bad);
        CAppServices::WriteSettingInt("Factors", "StudioBuffer", bad, nullptr);
        CAppServices::WriteSettingInt("Factors", "TestBuffer1", bad, nullptr);
        // The settings are read afresh at each call. The valid 1024 written after the loop comes
        // through, which shows that the defaults seen here are a reaction to the bad values and
        // not a file that was ignored.
        const PlayBufferSettings& b = ReadPlayBufferSettings();
        EXPECT_EQ(b.studioBuffer, 32768);
        EXPECT_EQ(b.testBuffer1, 4096);
        p.pi.RangeInfo.ri_Left = p.pi.RangeInfo.ri_Right = 0;
        ASSERT_EQ(PreparePlayUnit(&PlayUnits[0], &p.pi, -1, nullptr), 1);
        EXPECT_EQ(PlayUnits[0].pu_SamplesPerBuffer, 4096);
        ReleasePlayUnit(&PlayUnits[0]);
    }
    CAppServices::WriteSettingInt("Factors", "TestBuffer1", 1024, nullptr);
    EXPECT_EQ(ReadPlayBufferSettings().testBuffer1, 1024);
    CAppServices::SetSettingsFile(saved);
}

// The position queue keeps the newest 10000 stamps, the meter queue takes no more than 5000. A
// stamp added to the full position queue is its oldest one's record, never one from the pool.
TEST_F(PlaybackTest, StampQueuesAreBounded) {
    TCountedList& q = SampleBase->sb_PositionQueue;
    for (int i = 0; i < 10050; ++i) {
        // The oldest record is noted before the add and must be the newest one after it, which
        // shows that the full queue reuses its own record. Below the limit there is nothing to
        // compare.
        const TListNode* oldest = i >= POSITION_QUEUE_MAX ? ListFirst(&q.list) : nullptr;
        AddPositionStamp(i);
        if (oldest) {
            EXPECT_EQ(q.list.tailPred, oldest) << i;
        }
        AddMeterStamp(0, i, i);
    }
    EXPECT_EQ(SampleBase->sb_PositionQueue.count, POSITION_QUEUE_MAX);
    EXPECT_EQ(reinterpret_cast<PositionStamp*>(ListFirst(&SampleBase->sb_PositionQueue.list))->ps_Position,
              50);
    EXPECT_EQ(SampleBase->sb_MeterQueue.count, 5000);
    // The two queues drop opposite ends. Of 10050 stamps the position queue has lost the first 50
    // and begins at 50, while the meter queue still begins with level 0, the very first one, and
    // refused those that came after it was full.
    const auto* m = reinterpret_cast<MeterStamp*>(ListFirst(&SampleBase->sb_MeterQueue.list));
    EXPECT_EQ(m->ms_Values[2], 0);
    ClearPositionQueues();
    EXPECT_EQ(SampleBase->sb_PositionQueue.count, 0);
}

// A block stamped into a nearly or quite full position queue keeps the newest 10000 stamps and
// makes the room from the oldest ones it drops, on the mix's side without ever waiting: no stamp
// goes back to the pool there, whose lock another thread may hold.
TEST_F(PlaybackTest, AFullPositionQueueTakesTheBlocksStampsFromItsOldestOnes) {
    TestSample s;
    s.Memory(4096, 16, 1);
    TestProjekt p;
    p.Add(s);
    p.pi.pi_Type = PI_TYPE_ARRANGEMENT;
    ASSERT_EQ(PreparePlayUnit(&PlayUnits[0], &p.pi, -1, nullptr), 1);
    // The block brings 160 stamps. With 9900 queued, 100 come from the pool and 60 from the
    // queue's front, so the oldest position left is 60. A full queue takes all 160 from itself and
    // begins at 160; with 9840 queued nothing is dropped and it still begins at 0.
    struct Case {
        int32_t queued;   // stamps in the queue before the block
        int32_t fromPool; // records the block takes from the pool
    } cases[] = {{POSITION_QUEUE_MAX, 0}, {POSITION_QUEUE_MAX - 100, 100}, {POSITION_QUEUE_MAX - 160, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        ClearPositionQueues();
        for (int32_t i = 0; i < c.queued; ++i)
            AddPositionStamp(i);
        SampleBase->sb_MixedSamples = 0;
        const int32_t freeBefore = GetPoolFreeCount(POOL_SLOT_PEAK);
        ASSERT_GE(freeBefore, c.fromPool);
        win32::RunRealTime("feeder mix", [&] { StampPositions(&PlayUnits[0], 50000, 1600); });
        EXPECT_EQ(PositionQueueCount(), std::min(c.queued + 160, POSITION_QUEUE_MAX));
        EXPECT_EQ(freeBefore - GetPoolFreeCount(POOL_SLOT_PEAK), c.fromPool);
        const auto* first =
            reinterpret_cast<const PositionStamp*>(ListFirst(&SampleBase->sb_PositionQueue.list));
        EXPECT_EQ(first->ps_Position, std::max(0, c.queued + 160 - POSITION_QUEUE_MAX));
        const auto* last = reinterpret_cast<const PositionStamp*>(SampleBase->sb_PositionQueue.list.tailPred);
        EXPECT_EQ(last->ps_Position, 51600);
    }
    ReleasePlayUnit(&PlayUnits[0]);
    ClearPositionQueues();
}

// A track's meter stamps added at once are the stamps added one by one: the same output counts,
// track and levels in order, and no more than the queue's 5000 (from empty, and from 4990).
TEST_F(PlaybackTest, MeterStampsAddedAtOnceAreThoseAddedOneByOne) {
    auto queue = [] {
        std::vector<std::vector<int32_t>> v;
        for (auto* n = ListFirst(&SampleBase->sb_MeterQueue.list); n; n = ListNext(n)) {
            const auto* m = reinterpret_cast<const MeterStamp*>(n);
            v.push_back({m->ms_OutputCount, m->ms_Values[0], m->ms_Values[1], m->ms_Values[2]});
        }
        return v;
    };
    std::vector<int32_t> frames, left, right;
    for (int32_t i = 0; i < 40; ++i) {
        frames.push_back(100 * (i + 1));
        left.push_back(i * 3);
        // These levels lie above 65535, so a limit applied in one of the two ways of adding and
        // not in the other would show.
        right.push_back(66000 - i);
    }
    // From 4990 only the first 10 of the 40 stamps fit, so the call that adds them at once has to
    // stop in the middle of its batch, at the same stamp as the single calls.
    for (const int32_t already : {0, 4990}) {
        SCOPED_TRACE(already);
        std::vector<std::vector<int32_t>> results[2];
        for (int way = 0; way < 2; ++way) {
            ClearPositionQueues();
            // Both ways start from the same count of mixed samples; otherwise the output counts in
            // the results could not be compared.
            SampleBase->sb_MixedSamples = 1234;
            for (int32_t i = 0; i < already; ++i)
                AddMeterStamp(0, 1, 1);
            if (way == 0)
                for (size_t i = 0; i < frames.size(); ++i)
                    AddMeterStampAt(frames[i], 7, left[i], right[i]);
            else
                AddMeterStampsAt(frames.data(), static_cast<int32_t>(frames.size()), 7, left.data(),
                                 right.data());
            results[way] = queue();
        }
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(results[1].size(), static_cast<size_t>(std::min(already + 40, 5000)));
    }
    ClearPositionQueues();
}

// The play step takes the latest stamp the device has passed, gives every passed stamp back to
// the pool and keeps the rest, whether the queue came in order or not, and over more passed
// stamps than one batch holds.
TEST_F(PlaybackTest, PlayStepDropsPassedStampsInAnyOrder) {
    struct Case {
        const char* name;
        std::vector<int32_t> counts; // output counts in queue order; each stamp's position is 7 x count
        int32_t passed;
        int32_t latest;
    };
    std::vector<int32_t> many(1200);
    for (int32_t i = 0; i < 1200; ++i)
        many[i] = i / 12;
    // The latest stamp is the one with the highest output count, not the last in the queue: out of
    // order, 50 comes last but 99 wins and gives position 693. A stamp of 150 at the front must
    // not hide the passed ones behind it, and one at exactly 100 has not been passed yet.
    const Case cases[] = {
        {"in order", {10, 50, 99, 150, 300}, 3, 99},
        {"out of order", {150, 10, 300, 99, 50}, 3, 99},
        {"a late one ahead of passed ones", {10, 150, 20, 30}, 3, 30},
        {"nothing passed", {100, 200}, 0, -1},
        {"more than a batch", many, 1200, 99},
    };
    SbGlobals& g = *SampleBase;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPositionQueues();
        g.sb_OutputBase = 0;
        for (int32_t count : c.counts) {
            g.sb_MixedSamples = count;
            AddPositionStamp(7 * count);
        }
        const int32_t freeBefore = GetPoolFreeCount(POOL_SLOT_PEAK);
        // The clock stands at output count 100.
        g.sb_OutputRate = 1000;
        // 100 ms at 1000 samples a second give the count of 100. The end sample of -1 and the last
        // estimate of 0 clear what an earlier case or playback may have left.
        g.sb_PlayedMillis = 100;
        g.sb_LastEstimate = 0;
        g.sb_EndOutputSample = -1;
        g.sb_PlayStartTime = timeGetTime();
        PlayUnits[0].pu_State = PU_STATE_RUNNING;
        PlayUnits[0].pu_PlayPosition = -1;
        ProcessPositionQueues(&PlayUnits[0], 1, 0);
        EXPECT_EQ(PlayUnits[0].pu_PlayPosition, c.latest < 0 ? -1 : 7 * c.latest);
        EXPECT_EQ(g.sb_PositionQueue.count, static_cast<int32_t>(c.counts.size()) - c.passed);
        int32_t left = 0;
        for (TListNode* n = ListFirst(&g.sb_PositionQueue.list); n; n = ListNext(n), ++left)
            EXPECT_GE(reinterpret_cast<PositionStamp*>(n)->ps_OutputCount, 100);
        EXPECT_EQ(left, g.sb_PositionQueue.count);
        // The stamps taken out must all be back in the pool; the queue's count alone would not
        // reveal a record lost on the way.
        EXPECT_EQ(GetPoolFreeCount(POOL_SLOT_PEAK) - freeBefore, c.passed);
    }
    PlayUnits[0].pu_State = 0;
    ClearPositionQueues();
}

// The base record counts the platform's devices; a track's release frees the work buffers the
// engine gave it.
TEST_F(PlaybackTest, DeviceCountsAndTrackRelease) {
    // No device count is negative, so -7 cannot pass for a result if CountWaveDevices leaves a
    // field alone.
    SampleBase->sb_WaveOutDevices = SampleBase->sb_WaveInDevices = -7;
    CountWaveDevices();
    EXPECT_EQ(SampleBase->sb_WaveOutDevices, static_cast<int32_t>(waveOutGetNumDevs()));
    EXPECT_EQ(SampleBase->sb_WaveInDevices, static_cast<int32_t>(waveInGetNumDevs()));
    EXPECT_GE(SampleBase->sb_WaveOutDevices, 1); // the capture device
    SampleInfo track{};
    track.si_MixerBlock.tf_WorkBuffer = CoreAlloc(65536, 12);
    track.si_MixerBlock.tf_SecondBufferSize = 4096;
    track.si_MixerBlock.tf_SecondBuffer = CoreAlloc(4096, 12);
    // The release clears the pointers and the second buffer's size together, so the track does not
    // go on describing memory it no longer has.
    ReleaseTrackRealtimeBuffers(&track);
    EXPECT_EQ(track.si_MixerBlock.tf_WorkBuffer, nullptr);
    EXPECT_EQ(track.si_MixerBlock.tf_SecondBuffer, nullptr);
    EXPECT_EQ(track.si_MixerBlock.tf_SecondBufferSize, 0);
}

// The start fails after the project has been accepted as such, so this covers the way back: the
// return value is 0, the unit ends up released, and the playing flag is not left on.
TEST_F(PlaybackTest, RefusedFormatLeavesUnitReleased) {
    TestSample s;
    s.Memory(100, 16, 1);
    TestProjekt p;
    p.Add(s);
    p.pi.pi_Periods = 3; // no device plays three samples a second
    EXPECT_EQ(StartPlayback(&p.pi, 0, 0, 0), 0);
    EXPECT_EQ(PlayUnits[0].pu_State, PU_STATE_RELEASED);
    EXPECT_FALSE(IsPlayingFlagSet());
}

// A buffer the device refuses shows no box from the refill that wrote it, which would hold the
// refill up: the play host shows it once the messages are handled, the text in French.
TEST_F(PlaybackTest, ADeviceErrorOfARefillIsShownAfterIt) {
    testsupport::ShownMessages shown;
    PlayUnit unit{};
    unit.pu_Kind = PU_KIND_NOTHING;
    unit.pu_PlayBufferBytes = 64;
    // The handle belongs to no device, so the first call that uses it is refused and the error
    // path runs without a real fault.
    unit.pu_WaveOut = reinterpret_cast<HWAVEOUT>(static_cast<uintptr_t>(0x5a5a)); // no device's
    char data[64] = {};
    WaveInstance w{};
    w.wi_Unit = &unit;
    w.wi_Data = data;
    WAVEHDR header{};
    // SendOneBuffer is given just the header; dwUser leads to the wave instance, and that leads to
    // the unit and the data.
    header.dwUser = reinterpret_cast<DWORD_PTR>(&w);
    // The host window is created on this thread before the error occurs, so that a message sent to
    // it lands in the queue the loop below empties. The box must be missing before that loop and
    // there after it.
    GetPlayHostWindow();
    EXPECT_EQ(SendOneBuffer(&header), 0);
    EXPECT_TRUE(shown.texts.empty());
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find("Impossible de préparer l'en-tête Wave"), std::string::npos)
        << shown.texts[0];
}

// Mode 0 puts the markers in order: 300 and 100 become 100 to 300. Results are not always confined
// to the project or in order: mode 1024 gives 2000 to 1000 and mode 4096 gives 0 to -5, so a
// caller must not assume that the start lies before the end.
TEST(PlaySpan, Modes) {
    struct Case {
        uint32_t mode;
        int32_t a, b, start, end;
    } cases[] = {
        {0, 300, 100, 100, 300},
        {PLAYMODE_RANGE_ONCE, 300, 100, 0, 100},
        {PLAYMODE_RANGE_ONCE | PLAYMODE_BACKWARDS, 300, 100, 300, 1000},
        {1, 300, 100, 0, 1000},
        {512, 300, 100, 300, 300},
        {1024, 300, 2000, 2000, 1000},
        {4096, 300, -5, 0, -5},
    };
    ProjektInfo p{};
    p.pi_Size = 1000;
    for (const auto& c : cases) {
        // No case expects -1, so an output that ComputePlaySpan leaves unwritten fails the
        // comparison.
        int32_t s = -1, e = -1;
        ComputePlaySpan(&p, c.a, c.b, c.mode, &s, &e);
        EXPECT_EQ(s, c.start) << c.mode;
        EXPECT_EQ(e, c.end) << c.mode;
    }
}

// A result of -1 means no scrolling. Positions past 2000 give a multiple of 500 at or below them:
// 2050 gives 2000 and 2600 gives 2500. Position 1800 already moves on to 2000, though not with
// 1500 as the cursor and range end, and 1500 stays where it is.
TEST(AutoScroll, FollowsThePlayPosition) {
    struct Case {
        int32_t position, cursor, rangeEnd, want;
    } cases[] = {
        {2050, 0, 0, 2000}, {2600, 0, 0, 2500}, {1800, 0, 0, 2000}, {1800, 1500, 1500, -1}, {1500, 0, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeAutoScroll(1000, 2000, c.position, c.cursor, c.rangeEnd, false), c.want)
            << c.position;
}

} // namespace
