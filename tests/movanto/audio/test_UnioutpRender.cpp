// Scripted arrangements rendered buffer by buffer through the play unit, checked from outside by
// unioutp_render_check.py: a numpy model of the mix formulas, sox -m of the tracks rendered alone,
// sox reverse of the forward render and sox fade of a faded object.
#include "audio/MasterTrackEffects.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/UnioutpKernels.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "RuViCore/SampleConvert.h"

#include "../AudioEffects/FactoryStandIns.h"
#include "samples/AudioSampleFixture.h"
#include "audio/testing.h"

#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using audiotest::TestSample;

// A tempo stand-in that pulls its source through the fill callback and halves it (float exactly,
// 16-bit by an arithmetic shift).
class CHalvingTempo : public fxtest::CStandInEffect {
public:
    explicit CHalvingTempo(const TAudioEffectSettings* s) : CStandInEffect(148, s, 148) {}
    bool IsProcessingNeeded() override { return true; }
    // Source data is pulled straight into the destination and halved there in place, so no second
    // buffer is needed. The loops cover the whole requested byte count, and the fill's own result
    // is passed on unchanged. The 16-bit shift rounds downwards: 5 becomes 2 and -5 becomes -3.
    int32_t UserAsynchronCalc(void* destination, int32_t bytes, TAERateState*, TChannelBufferSet*) override {
        const int32_t r = FillFromSource(destination, bytes, nullptr);
        if (processingFormat == FORMAT_STEREOFLOAT)
            for (int32_t i = 0; i < bytes / 4; ++i)
                static_cast<float*>(destination)[i] *= 0.5f;
        else
            for (int32_t i = 0; i < bytes / 2; ++i)
                static_cast<int16_t*>(destination)[i] =
                    static_cast<int16_t>(static_cast<int16_t*>(destination)[i] >> 1);
        return r;
    }
};

constexpr int32_t kRate = 48000;
constexpr int32_t kBuffer = 4096;

// The first five members are filled by position, so their order matters: {0, 0, 0, 9000, 100}
// means track 0, source 0, frames 0 to 9000 of the arrangement, read from source frame 100. The
// rest have neutral defaults and are set by name.
struct ObjectSpec {
    int track;
    int source; // index into the sources
    int32_t start, end, startSample;
    int32_t fadeIn = 0, fadeOut = 0;
    int curveIn = 0, curveOut = 0;
    bool cosineIn = false, cosineOut = false;
    int32_t volume = 65535;
    double balance = 0.0;
    // Counted in frames of the source, like startSample, and not in arrangement time. The two
    // equal defaults mean no loop.
    int32_t loopStart = 0, loopEnd = 0; // a loop when end > start
    // Each pair is a position and a level. Positions follow the source: the pan points of object
    // d, 20500 to 30000, lie within its source span of 20000 to 36000, not within its place in the
    // arrangement, 4000 to 20000.
    std::vector<std::pair<int32_t, int32_t>> volumePoints = {}, panPoints = {};
    // Curves of the low-pass and high-pass filter and of the gain operation (kinds 1, 2, 3).
    std::vector<std::pair<int32_t, int32_t>> lowPassPoints = {}, highPassPoints = {}, gainPoints = {};
    bool muted = false;
    bool halvedByTempo = false; // played through a tempo stand-in that halves its source
};

struct TrackSpec {
    int32_t volume = 0x7FFF, pan = 0;
    bool mute = false, solo = false;
};

// The range, start position, mode and buffer count have no defaults. A scene built from nothing
// must set all five before Json or Render reads it, while a copy of another scene inherits them.
struct Scene {
    std::string name;
    std::vector<TrackSpec> tracks;
    std::vector<ObjectSpec> objects;
    int32_t rangeLeft, rangeRight, startPosition;
    uint32_t mode;
    int buffers;
};

// Sources: 16-bit stereo and mono noise at a fifth of full scale, a stereo constant and a
// full-scale square wave.
struct Source {
    // With two channels the values are interleaved left, right, so the frame count is the size of
    // values divided by channels.
    int channels;
    std::vector<int16_t> values;
};

std::vector<Source> MakeSources() {
    std::vector<Source> s(4);
    // A fixed seed gives the same noise on every run, and the unsigned arithmetic may wrap without
    // harm.
    uint32_t r = 12345;
    auto next = [&r] {
        r = r * 1103515245u + 12345u;
        // The remainder is 0 to 13106, so the result runs from -6553 to 6553. It is made signed
        // before the subtraction, as an unsigned one would wrap below zero.
        return static_cast<int16_t>(static_cast<int32_t>((r >> 16) % 13107) - 6553);
    };
    s[0].channels = 2;
    s[1].channels = 1;
    s[2].channels = 2;
    for (int i = 0; i < 2 * 160000; ++i)
        s[0].values.push_back(next());
    // The generator runs on from where the stereo noise stopped, so the mono source is not a copy
    // of it.
    for (int i = 0; i < 160000; ++i)
        s[1].values.push_back(next());
    // 160000 frames are enough for the fade scenes, which read 3 * 48000 = 144000.
    for (int i = 0; i < 2 * 160000; ++i)
        s[2].values.push_back(8000);
    // A full-scale square wave of 16 frames, the right channel opposite the left.
    s[3].channels = 2;
    for (int i = 0; i < 30000; ++i) {
        // Frames 0 to 7 are low and 8 to 15 high. The low level is -32767 and not -32768, because
        // the negated right channel must still fit in 16 bits.
        const int16_t v = (i / 8) % 2 ? 32767 : -32767;
        s[3].values.push_back(v);
        s[3].values.push_back(static_cast<int16_t>(-v));
    }
    return s;
}

// Describes a scene to the checking script in the same numbers that Render uses. Names are written
// without escaping, so they must not hold quotes or backslashes. The bool members come out as 0 or
// 1.
std::string Json(const Scene& sc) {
    std::ostringstream j;
    j << "{\"name\":\"" << sc.name << "\",\"range\":[" << sc.rangeLeft << "," << sc.rangeRight
      << "],\"start\":" << sc.startPosition << ",\"mode\":" << sc.mode << ",\"buffers\":" << sc.buffers
      << ",\"frames\":" << kBuffer << ",\"tracks\":[";
    for (size_t i = 0; i < sc.tracks.size(); ++i) {
        const TrackSpec& t = sc.tracks[i];
        j << (i ? "," : "") << "{\"volume\":" << t.volume << ",\"pan\":" << t.pan << ",\"mute\":" << t.mute
          << ",\"solo\":" << t.solo << "}";
    }
    j << "],\"objects\":[";
    // An empty list is written as [], so the script finds the key whether or not the object has
    // that curve.
    auto points = [&j](const std::vector<std::pair<int32_t, int32_t>>& p) {
        j << "[";
        for (size_t i = 0; i < p.size(); ++i)
            j << (i ? "," : "") << "[" << p[i].first << "," << p[i].second << "]";
        j << "]";
    };
    for (size_t i = 0; i < sc.objects.size(); ++i) {
        const ObjectSpec& o = sc.objects[i];
        j << (i ? "," : "") << "{\"track\":" << o.track << ",\"source\":" << o.source
          << ",\"start\":" << o.start << ",\"end\":" << o.end << ",\"startSample\":" << o.startSample
          << ",\"fadeIn\":" << o.fadeIn << ",\"fadeOut\":" << o.fadeOut << ",\"curveIn\":" << o.curveIn
          << ",\"curveOut\":" << o.curveOut << ",\"cosineIn\":" << o.cosineIn
          << ",\"cosineOut\":" << o.cosineOut << ",\"volume\":" << o.volume << ",\"balance\":" << o.balance
          << ",\"loop\":[" << o.loopStart << "," << o.loopEnd << "],\"muted\":" << o.muted
          << ",\"halvedByTempo\":" << o.halvedByTempo << ",\"volumePoints\":";
        points(o.volumePoints);
        j << ",\"panPoints\":";
        points(o.panPoints);
        // One array of three lists whose order, low-pass, high-pass, gain, carries the meaning. It
        // matches curve kinds 1, 2 and 3 in Render.
        j << ",\"filterPoints\":[";
        points(o.lowPassPoints);
        j << ",";
        points(o.highPassPoints);
        j << ",";
        points(o.gainPoints);
        j << "]}";
    }
    j << "]}";
    return j.str();
}

// Writes the bare values in the machine's byte order with no header, so the reader must know type
// and channels from elsewhere. The stream is a temporary and closes at the end of the statement,
// which leaves the file complete for the script.
template <typename T> void WriteRaw(const std::string& path, const std::vector<T>& v) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

class UnioutpRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // Mix format and dither mode outlive a test, so both are kept here and put back in
        // TearDown.
        savedFormat = SaveSampleBase.ssb_MixSampleFormat;
        savedDither = GetSampleConvertDitherMode();
        // Dither would add noise to the 16-bit buffers, which are to be compared with a computed
        // model.
        SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
        sources = MakeSources();
        for (const Source& s : sources) {
            samples.push_back(std::make_unique<TestSample>());
            TestSample& t = *samples.back();
            // The length is the number of values over all channels, 320000 for the stereo noise,
            // and not the number of frames.
            t.Memory(static_cast<int64_t>(s.values.size()), 16, s.channels);
            // Counts 16-bit values across the sample's blocks, hence the halved byte size added
            // after each copy.
            int64_t at = 0;
            for (auto* b = CountedListFirst<BlockEntry>(t.si.si_Blocks); b; b = CountedListNext(b)) {
                std::memcpy(b->be_Memory, s.values.data() + at, static_cast<size_t>(b->be_ByteSize));
                at += b->be_ByteSize / 2;
            }
        }
    }
    void TearDown() override {
        SaveSampleBase.ssb_MixSampleFormat = savedFormat;
        SetSampleConvertDither(savedDither, nullptr);
        // The samples were made after the sample base was set up, so they go before it is freed.
        samples.clear();
        FreeSampleBase();
    }

    // Renders the scene in the mix format: float mix values (format 2) or the 16-bit device
    // buffers (format 1), buffer after buffer.
    template <typename T> std::vector<T> Render(const Scene& sc, int32_t format) {
        // T has to agree with format, float with 2 and int16_t with 1, since the buffer is cast to
        // T below without a check. The format is set before the play unit is prepared.
        SaveSampleBase.ssb_MixSampleFormat = format;
        ProjektInfo arr{};
        CountedListInit(&arr.pi_SampleInfoList);
        arr.pi_Type = PI_TYPE_ARRANGEMENT;
        arr.pi_Periods = kRate;
        // The vectors of tracks and objects get their final size at once. Lists link to nodes
        // inside the elements, so growing either vector later would leave those links dangling.
        std::vector<SampleInfo> tracks(sc.tracks.size());
        std::vector<PlayListEntry> objects(sc.objects.size());
        // Chain sets of the objects played through a tempo stand-in (chain 0 only).
        std::vector<std::array<IAudioEffect*, 2>> tempoChains(sc.objects.size(), {nullptr, nullptr});
        for (SampleInfo& t : tracks) {
            // Clearing comes first, because it would wipe out a list head that was already
            // initialised.
            std::memset(static_cast<void*>(&t), 0, sizeof t);
            CountedListInit(&t.si_PlayListEntryList);
            t.si_Channels = 2;
            t.si_Flags = SI_CONTAINER | SI_STEREO;
            ListAddTail(&arr.pi_SampleInfoList.list, &t.si_Node, &arr.pi_SampleInfoList.count, 0);
        }
        // Runs once the tracks are in the list and before the scene's volume, pan and flags are
        // stored, so nothing it sets can replace them.
        InitProjectFX(&arr);
        // Unity gain on both sides and a bypassed equaliser keep these master stages from
        // colouring the mix under test.
        arr.pi_MasterFX.mf_GainLeft = arr.pi_MasterFX.mf_GainRight = 1.0f;
        arr.pi_MasterFX.mf_Flags |= MFX_FLAG_EQ_BYPASS;
        for (size_t i = 0; i < tracks.size(); ++i) {
            TrackFXParamBlock& b = tracks[i].si_MixerBlock;
            b.tf_Volume = sc.tracks[i].volume;
            b.tf_Pan = sc.tracks[i].pan;
            b.tf_Flags |= (sc.tracks[i].mute ? TFX_FLAG_MUTE : 0) | (sc.tracks[i].solo ? TFX_FLAG_SOLO : 0);
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            const ObjectSpec& s = sc.objects[i];
            PlayListEntry& o = objects[i];
            std::memset(static_cast<void*>(&o), 0, sizeof o);
            CountedListInit(&o.ple_CurveList);
            o.ple_Sample = &samples[static_cast<size_t>(s.source)]->si;
            o.ple_StartZeit = s.start;
            o.ple_EndZeit = o.ple_TempEndZeit = s.end;
            o.ple_StartSample = s.startSample;
            // The source end follows from the length in the arrangement: object d gets 20000 +
            // 20000 - 4000 = 36000. A looping object gets its full length too, so b ends at 17000,
            // well beyond its loop end of 9100.
            o.ple_EndSample = s.startSample + s.end - s.start;
            o.ple_TempStartOffset = s.fadeIn;
            o.ple_TempEndOffset = s.fadeOut;
            o.ple_FadeInCurve = static_cast<int8_t>(s.curveIn);
            o.ple_FadeOutCurve = static_cast<int8_t>(s.curveOut);
            o.ple_FadeFlags = (s.cosineIn ? PLE_FADE_COSINE_IN : 0) | (s.cosineOut ? PLE_FADE_COSINE_OUT : 0);
            o.ple_Volume = s.volume;
            o.ple_Balance = s.balance;
            o.ple_TimeFactor = 1.0f;
            if (s.loopEnd > s.loopStart) {
                o.ple_Flags |= PLE_LOOPS;
                o.ple_LoopStart = s.loopStart;
                o.ple_LoopEnd = s.loopEnd;
            }
            if (s.muted)
                o.ple_Flags |= PLE_FLAG_20000;
            if (s.halvedByTempo) {
                // Copies of the source positions and loop, so these lines must stay below the ones
                // that set the originals.
                o.ple_OrigStartSample = o.ple_StartSample;
                o.ple_OrigEndSample = o.ple_EndSample;
                o.ple_OrigLoopStart = o.ple_LoopStart;
                o.ple_OrigLoopEnd = o.ple_LoopEnd;
                TAudioEffectSettings settings;
                InitEffectSettings(&settings);
                settings.playScheme = SCHEME_ASYNCH;
                settings.sampleRate = kRate;
                tempoChains[i][0] = new CHalvingTempo(&settings);
                // The object only borrows the chain array. tempoChains keeps the effect and
                // releases it at the end of Render, and its second entry stays null.
                o.ple_AudioFXChains = tempoChains[i].data();
                o.ple_AudioFXChainCount = 2;
            }
            // The numbers are the curve ids: 0 for volume, 30 for pan and 1 to 3 for the filter
            // and gain curves. An empty list creates no curve at all, which differs from a curve
            // lying at zero.
            for (const auto& [id, points] :
                 {std::pair{0, &s.volumePoints}, std::pair{30, &s.panPoints}, std::pair{1, &s.lowPassPoints},
                  std::pair{2, &s.highPassPoints}, std::pair{3, &s.gainPoints}}) {
                if (points->empty())
                    continue;
                RubberCurve* c = CreateRubberCurveOnObject(&o, id);
                for (const auto& [x, y] : *points)
                    AppendRubberPoint(c, x, y, 0, -1.0);
                SetRubberCurveActive(&o, id);
            }
            SampleInfo& t = tracks[static_cast<size_t>(s.track)];
            // Objects are appended in scene order, so the scenes name those of one track by rising
            // start time, as a at 0 and b at 9000.
            ListAddTail(&t.si_PlayListEntryList.list, &o.ple_Node, &t.si_PlayListEntryList.count, 0);
        }
        int32_t size = 0;
        for (const ObjectSpec& s : sc.objects)
            size = std::max(size, s.end);
        arr.pi_Size = size;
        arr.RangeInfo.ri_Left = sc.rangeLeft;
        arr.RangeInfo.ri_Right = sc.rangeRight;
        SetPlayModeWord(&arr, sc.mode);
        std::vector<T> out;
        // Each render uses the same global play unit, so it has to be released below before the
        // next one prepares it.
        PlayUnit& u = PlayUnits[0];
        // The checks here are EXPECT and not ASSERT, because ASSERT can't be used in a function
        // that returns a value.
        EXPECT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
        // Buffer size, slot and position are set after the preparation, so that the scene's values
        // are the ones in force when playing starts.
        u.pu_SamplesPerBuffer = kBuffer;
        u.pu_SlotIndex = 100;
        u.pu_MixPosition = sc.startPosition;
        // Clears a stop request that earlier playback may have left; the same is done again after
        // this render.
        SetPlayStopRequest(0);
        EXPECT_TRUE(PrepareEffectsForPlayback(&arr, &u, 0));
        EXPECT_TRUE(CheckPlaySpan(&u));
        for (int b = 0; b < sc.buffers; ++b) {
            EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1) << sc.name << " buffer " << b;
            const T* data = format == 2 ? static_cast<const T*>(u.pu_MixBuffer)
                                        : reinterpret_cast<const T*>(u.pu_PlayBuffers[u.pu_SlotIndex]);
            // A buffer holds 2 * 4096 = 8192 values, left and right interleaved. They are copied
            // out before the next fill.
            out.insert(out.end(), data, data + 2 * kBuffer);
        }
        // Taking down starts with the play unit, since it was prepared on the local arrangement.
        // Curves and tempo effects are freed only after playback has let go of the effects.
        ReleasePlayUnit(&u);
        ClearPositionQueues();
        ReleaseEffectsAfterPlayback(&arr, 0);
        SetPlayStopRequest(0);
        FreeProjectFX(&arr);
        for (PlayListEntry& o : objects)
            FreeAllObjectCurves(&o);
        for (auto& chains : tempoChains)
            if (chains[0]) {
                // An effect still marked as playing is stopped before its reference is given up.
                if (chains[0]->GetStateFlags() & EFFECT_GLOBAL_PLAYING)
                    chains[0]->GlobalPlayStop();
                chains[0]->Release();
            }
        return out;
    }

    testsupport::ScopedTempDir dir;
    // Google Test calls TearDown even when SetUp has failed, so the saved settings need usable
    // values from the start.
    int32_t savedFormat = 2;
    int32_t savedDither = 1;
    std::vector<Source> sources;
    // Held by pointer so that each sample keeps its address while the vector grows; play list
    // entries point at the si inside.
    std::vector<std::unique_ptr<TestSample>> samples;
};

// Three tracks and a muted one: quadratic and cosine fades, a looping object, a mono object with a
// volume curve, a pan curve crossing the centre, balance, track volume and pan.
Scene MainScene() {
    Scene sc;
    sc.name = "main";
    sc.tracks = {{}, {20000, 10000}, {0x7FFF, -6000}, {0x7FFF, 0, true}};
    ObjectSpec a{0, 0, 0, 9000, 100};
    a.fadeIn = 3000;
    a.curveIn = 60;
    a.fadeOut = 2500;
    a.curveOut = -40;
    a.volume = 50000;
    // Begins exactly where a ends, so the track passes from one object to the next at frame 9000,
    // inside the third buffer.
    ObjectSpec b{0, 0, 9000, 21000, 5000};
    b.fadeIn = 1500;
    b.cosineIn = true;
    b.curveIn = 100;
    b.fadeOut = 4000;
    b.cosineOut = true;
    b.curveOut = 30;
    // The loop is 2100 frames long. Reading from 5000, the object first reaches 9100 after 4100 of
    // its 12000 frames, which leaves 7900 frames, between three and four passes.
    b.loopStart = 7000;
    b.loopEnd = 9100;
    ObjectSpec c{1, 1, 2000, 19000, 300};
    c.fadeIn = 1000;
    c.volumePoints = {{1000, -20000}, {6000, 25000}, {11000, 0}};
    c.balance = 0.3;
    ObjectSpec d{2, 0, 4000, 20000, 20000};
    d.fadeOut = 1234;
    d.curveOut = 100;
    d.panPoints = {{20500, 16000}, {26500, -16000}, {30000, 0}};
    d.balance = -0.5;
    // The only object on the muted track, at full default volume, so a mute that failed would show
    // in the mix.
    ObjectSpec e{3, 0, 0, 20000, 0};
    sc.objects = {a, b, c, d, e};
    sc.rangeLeft = 0;
    sc.rangeRight = 21000; // the arrangement's end
    sc.startPosition = 0;
    sc.mode = PLAYMODE_STOP_AT_END;
    // Six buffers are 24576 frames, 3576 more than the arrangement, so the output after the end is
    // checked as well.
    sc.buffers = 6;
    return sc;
}

TEST_F(UnioutpRender, RendersMatchTheModelAndSox) {
    std::vector<Scene> scenes;
    const Scene main = MainScene();
    scenes.push_back(main);
    // Each track alone, for sox -m.
    for (int t = 0; t < 3; ++t) {
        Scene alone = main;
        alone.name = "alone" + std::to_string(t);
        // The fourth track stays muted in each of the three scenes, as it is in the main one, so
        // their sum should equal the main mix.
        for (int u = 0; u < 4; ++u)
            alone.tracks[static_cast<size_t>(u)].mute = u != t;
        scenes.push_back(alone);
    }
    Scene solo = main;
    solo.name = "solo";
    solo.tracks[1].solo = true;
    scenes.push_back(solo);
    Scene reverse = main;
    reverse.name = "reverse";
    // The stop at the end is kept, and the start moves to the right edge because playing now runs
    // towards the left.
    reverse.mode |= PLAYMODE_BACKWARDS;
    reverse.startPosition = main.rangeRight;
    scenes.push_back(reverse);
    // Curves start each block at a truncated level and bent fades step from the block's start, so
    // only a mix without them is the same whichever way the blocks fall: that one is compared
    // with sox reverse.
    Scene plain = main;
    plain.name = "plain";
    // Cosine fades keep their curve value. In and out are tested separately, as one object may
    // have a cosine on one side only.
    for (ObjectSpec& o : plain.objects) {
        o.volumePoints.clear();
        o.panPoints.clear();
        if (!o.cosineIn)
            o.curveIn = 0;
        if (!o.cosineOut)
            o.curveOut = 0;
    }
    scenes.push_back(plain);
    Scene plainReverse = plain;
    plainReverse.name = "plainreverse";
    plainReverse.mode |= PLAYMODE_BACKWARDS;
    plainReverse.startPosition = plain.rangeRight;
    scenes.push_back(plainReverse);
    // A loop range of 100 frames played from its start, in 4096-frame buffers.
    Scene loop = main;
    loop.name = "loop100";
    loop.rangeLeft = 5000;
    loop.rangeRight = 5100;
    loop.startPosition = 5000;
    // With neither stop nor backwards set, the range repeats. 4096 frames are 40 passes and 96
    // frames over, so the second buffer has to carry on in the middle of a pass.
    loop.mode = 0;
    loop.buffers = 2;
    scenes.push_back(loop);
    Scene loopBack = loop;
    loopBack.name = "loop100back";
    loopBack.mode = PLAYMODE_BACKWARDS;
    loopBack.startPosition = 5100;
    scenes.push_back(loopBack);
    // The first track's objects through a tempo effect (the forward main mix: the effect plays on
    // forwards whichever way the blocks go).
    Scene tempo = main;
    tempo.name = "tempo";
    for (ObjectSpec& o : tempo.objects)
        o.halvedByTempo = o.track == 0;
    scenes.push_back(tempo);
    // Filter curves: two objects share the first track's filter state from block to block, a
    // loud square wave drives the high-pass into saturation in the 16-bit mix.
    Scene filters;
    filters.name = "filters";
    filters.tracks = {{}, {0x7FFF, 8000}};
    ObjectSpec lowPass{0, 0, 0, 11000, 200};
    lowPass.fadeIn = 700;
    lowPass.lowPassPoints = {{200, -30000}, {5000, 20000}, {9000, -20000}};
    lowPass.gainPoints = {{3000, 30000}, {8000, -12000}};
    // Takes over from lowPass at 11000, which is inside the third buffer (8192 to 12288), and
    // changes from the stereo to the mono source.
    ObjectSpec highPass{0, 1, 11000, 21000, 0};
    highPass.fadeOut = 2000;
    highPass.highPassPoints = {{0, -28000}, {8000, 16000}};
    ObjectSpec square{1, 3, 1500, 20000, 0};
    square.highPassPoints = {{0, -16384}};
    // The second point lies at 18500, the object's length, so the sweep covers it from end to end.
    square.lowPassPoints = {{0, 32767}, {18500, -32768}};
    filters.objects = {lowPass, highPass, square};
    filters.rangeLeft = 0;
    filters.rangeRight = 21000;
    filters.startPosition = 0;
    filters.mode = PLAYMODE_STOP_AT_END;
    filters.buffers = 6;
    scenes.push_back(filters);
    // A constant object with one-second fades for sox fade: raised cosine (100) and straight (0).
    for (const int curve : {100, 0}) {
        Scene fade;
        fade.name = curve ? "fadeh" : "fadet";
        fade.tracks = {{}};
        // Reads the constant source, so the rendered level traces the shape of the fades directly.
        ObjectSpec f{0, 2, 0, 3 * kRate, 0};
        f.fadeIn = f.fadeOut = kRate;
        f.cosineIn = f.cosineOut = true;
        f.curveIn = f.curveOut = curve;
        fade.objects = {f};
        fade.rangeLeft = 0;
        fade.rangeRight = 3 * kRate;
        fade.startPosition = 0;
        fade.mode = PLAYMODE_STOP_AT_END;
        // Rounds up to whole buffers: 144000 frames need 36, as 35 hold only 143360.
        fade.buffers = (3 * kRate + kBuffer - 1) / kBuffer;
        scenes.push_back(fade);
    }
    std::ostringstream json;
    json << "{\"rate\":" << kRate << ",\"sources\":[";
    for (size_t i = 0; i < sources.size(); ++i) {
        WriteRaw(dir.file("source" + std::to_string(i) + ".raw"), sources[i].values);
        json << (i ? "," : "") << "{\"file\":\"source" << i << ".raw\",\"channels\":" << sources[i].channels
             << "}";
    }
    json << "],\"scenes\":[";
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Scene& sc = scenes[i];
        // Each scene is rendered twice from a fresh arrangement, once per format. The files are
        // named after the scene, so two scenes with one name would overwrite each other.
        WriteRaw(dir.file(sc.name + "_float.raw"), Render<float>(sc, 2));
        WriteRaw(dir.file(sc.name + "_int16.raw"), Render<int16_t>(sc, 1));
        json << (i ? "," : "") << Json(sc);
    }
    json << "]}";
    std::ofstream(dir.file("cases.json")) << json.str();
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/unioutp_render_check.py " + dir.str();
    std::string report;
    // Error output is merged into the report, which is printed when the script's exit code is not
    // zero.
    const int rc = testsupport::RunCommand(testsupport::SystemPython() + " " + script + " 2>&1", &report);
    EXPECT_EQ(rc, 0) << report;
}

} // namespace
