// Mixdown, wave export and the capture of playback, on arrangements of sox-made WAVE files,
// checked against sox, soxi and ffprobe.
#include "FileSizeLimit.h"
#include "audio/Mixdown.h"
#include "AudioEffects/AudioObject.h"
#include "audio/Riffsupp.h"
#include "model/ModelWalk.h"
#include "audio/MasterTrackEffects.h"
#include "audio/PlaybackCapture.h"
#include "audio/Playback.h"
#include "audio/samples/SaveSampleBase.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "project/ProjectLoader.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "core/ConfiguredDirectories.h"
#include "../AudioEffects/ChainTestEffects.h"
#include "samples/AudioSampleFixture.h"
#include "audio/testing.h"
#include "audio/DirectSoundOutput.h"
#include "core/GlobalLocks.h"
#include "frames/CacheMonitor.h"
#include "model/UndoHistory.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

using audiotest::SoxValues;

std::vector<int32_t> Wave16(const std::string& path) {
    const std::string bytes = audiotest::ReadBytes(path);
    int64_t offset = 0, size = 0;
    if (!audiotest::FindDataChunk(bytes, &offset, &size) ||
        offset + size > static_cast<int64_t>(bytes.size()))
        return {};
    std::vector<int32_t> v(static_cast<size_t>(size / 2));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[offset + 2 * i]) |
                                    static_cast<uint8_t>(bytes[offset + 2 * i + 1]) << 8);
    return v;
}

// The largest difference of two value lists of equal length; -1 when the lengths differ.
int32_t MaxDifference(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    if (a.size() != b.size())
        return INT32_MAX;
    int32_t d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// sox's signed 32-bit values scaled to 16 bits.
std::vector<int32_t> To16(const std::vector<int32_t>& v) {
    std::vector<int32_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = v[i] >> 16;
    return out;
}

using testsupport::FileSizeLimit;

// Answers file dialogs with a path and requesters with a button; records every text.
struct Answers {
    Answers() {
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            if (q.kind == "FileDialog" && q.pathAnswer) {
                if (filePath.empty())
                    return IDCANCEL;
                *q.pathAnswer = filePath;
                return IDOK;
            }
            if (q.kind == "Requester")
                return button;
            return q.defaultAnswer;
        });
    }
    ~Answers() { win32::SetAnswerHook(previous); }
    bool Contains(const std::string& part) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    std::vector<std::string> texts;
    std::string filePath;
    int button = 1;
    win32::AnswerHook previous;
};

class MixdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = dir.file("device.wav");
        setenv("MOVANTO_AUDIO", ("capture:" + capture).c_str(), 1);
        win32::audio::ResetBackendForTesting();
        win32::audio::UseVirtualClock(true);
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (dir.path().string() + "/").c_str(), 0),
                  S_OK);
    }
    void TearDown() override {
        ReleaseAllPlayUnits();
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        win32::audio::UseVirtualClock(false);
        FreeSampleBase();
        win32::audio::ResetBackendForTesting();
        unsetenv("MOVANTO_AUDIO");
    }
    std::string Sox(const std::string& name, int channels, const std::string& effects) {
        const std::string path = dir.file(name);
        EXPECT_EQ(testsupport::RunCommand("sox -n -b 16 -r 44100 -c " + std::to_string(channels) + " '" +
                                          path + "' " + effects),
                  0);
        return path;
    }
    ProjektInfo* Arrangement(int32_t tracks, int32_t rate = 44100) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = 1;
        d.pd_SampleRate = rate;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = dir.path().c_str();
        ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
        EXPECT_NE(a, nullptr);
        if (a) {
            a->pi_FrameRate = 25.0;
            SetCurrentArrangement(a);
        }
        return a;
    }
    // The WAVE file as an object on the track at the position.
    PlayListEntry* Place(ProjektInfo* a, const std::string& wav, int32_t track, int32_t position) {
        CProjectLoader loader(wav.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* w = nullptr;
        EXPECT_EQ(loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f), S_OK);
        if (!w)
            return nullptr;
        SampleBase->sb_HandOverWaveProjekt = w;
        PlayListEntry* o = InsertObjectForProjekt(a, position, track, CREATE_DEFAULT_COLOUR, 0, 0, 0,
                                                  w->pi_FileName, wav.c_str(), CREATE_UPDATE_LENGTH);
        SampleBase->sb_HandOverWaveProjekt = nullptr;
        return o;
    }
    static void MasterGains(ProjektInfo* a, float g) {
        a->pi_MasterFX.mf_GainLeft = a->pi_MasterFX.mf_GainRight = g;
    }
    static std::vector<std::string> Objects(ProjektInfo* a) {
        std::vector<std::string> out;
        int index = 0;
        for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t), ++index)
            for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
                 o = CountedListNext(o))
                out.push_back(std::to_string(index) + ":" + std::to_string(o->ple_StartZeit) + "-" +
                              std::to_string(o->ple_EndZeit));
        return out;
    }
    bool Exists(const std::string& name) {
        return GetFileAttributesA(dir.file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static void FfprobeSilent(const std::string& path) {
        std::string out;
        EXPECT_EQ(testsupport::RunCommand("ffprobe -v error '" + path + "' 2>&1", &out), 0);
        EXPECT_EQ(out, "") << path;
    }

    testsupport::ScopedTempDir dir;
    std::string capture;
};

// One object at unity with master gains 1.0: the mixdown of a range is sox's trim of the source.
TEST_F(MixdownTest, RangeEqualsSoxTrim) {
    const std::string src = Sox("a.wav", 2, "synth 2 sine 440 sine 660 vol 0.7");
    ProjektInfo* a = Arrangement(2);
    ASSERT_NE(Place(a, src, 0, 0), nullptr);
    MasterGains(a, 1.0f);
    struct Case {
        int32_t start, length;
    } cases[] = {{0, 88200}, {12345, 40000}, {70000, 18200}, {1000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.length);
        const std::string out = dir.file("mix.HDP");
        Answers answers;
        ASSERT_EQ(MixdownToHdProjekt(a, out.c_str(), MIXDOWN_FILE_ONLY, c.start, c.start + c.length, -1), 1);
        EXPECT_TRUE(Exists("mix.WAV"));
        EXPECT_FALSE(Exists("mix.HDP")); // only the wave data stay
        EXPECT_FALSE(Exists("mix.H0"));
        const std::string want = dir.file("want.wav");
        ASSERT_EQ(testsupport::RunCommand("sox '" + src + "' '" + want + "' trim " + std::to_string(c.start) +
                                          "s " + std::to_string(c.length) + "s"),
                  0);
        EXPECT_EQ(MaxDifference(Wave16(dir.file("mix.WAV")), To16(SoxValues(want))), 0);
        std::string out2;
        testsupport::RunCommand("soxi -c '" + dir.file("mix.WAV") + "'", &out2);
        EXPECT_EQ(std::atoi(out2.c_str()), 2);
        FfprobeSilent(dir.file("mix.WAV"));
        DeleteFileA(dir.file("mix.WAV").c_str());
    }
}

// Through a master tempo x the range is written as it is heard: floor(range / x) frames (soxi),
// each numpy's interpolation of the source at x source frames a frame (master_tempo_check.py),
// by the mixdown and by the wave export, in both mix formats.
TEST_F(MixdownTest, AMasterTempoWritesTheRangeAsItIsHeard) {
    if (testsupport::SystemPython().empty() ||
        testsupport::RunCommand(testsupport::SystemPython() + " -c 'import numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with numpy is not installed";
    // Undithered, so that both channels hold the same values.
    const std::string src = dir.file("sweep.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -D -n -b 16 -r 44100 -c 2 '" + src +
                                      "' synth 0.5 sine 300-3000 vol 0.5"),
              0);
    ProjektInfo* a = Arrangement(1);
    ASSERT_NE(Place(a, src, 0, 0), nullptr);
    MasterGains(a, 1.0f);
    a->pi_MasterFX.mf_Flags |= MFX_FLAG_EQ_BYPASS;
    RegisterBuiltInEffectClasses();
    InitMasterAudioFX(a);
    ASSERT_NE(a->pi_MasterAudioFXChains, nullptr);
    TAudioEffectSettings made = chaintest::PlaySettings(SCHEME_ASYNCH);
    ASSERT_EQ(a->pi_MasterAudioFXChains[0]->AddEffect(CreateAudioEffect(150, &made, 0, nullptr)), 0);
    const int32_t savedFormat = SaveSampleBase.ssb_MixSampleFormat;
    struct Case {
        double x;
        int32_t format, start, end;
        bool asWave;
    } cases[] = {{1.25, 2, 2205, 17640, false}, {0.8, 2, 2205, 17640, false}, {1.25, 1, 1000, 20000, false},
                 {2.5, 2, 0, 20000, false},     {1.25, 2, 2205, 17640, true}, {0.8, 2, 0, 11025, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " format " << c.format << " " << c.start << "-"
                                        << c.end << (c.asWave ? " wave export" : " mixdown"));
        SaveSampleBase.ssb_MixSampleFormat = c.format;
        ASSERT_TRUE(SetMasterTempoAndPitch(a, c.x, 0.0,
                                           TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_SWITCH_EFFECT |
                                               TSPS_RES_FLAG_KEEP_PITCH | TSPS_RES_FLAG_RESAMPLE));
        const std::string out = dir.file(c.asWave ? "tempo.wav" : "tempo.WAV");
        Answers answers;
        if (c.asWave)
            ASSERT_EQ(ExportArrangementAsWave(a, out.c_str(), c.end - c.start, 0, c.start), 1);
        else
            ASSERT_EQ(
                MixdownToHdProjekt(a, dir.file("tempo.HDP").c_str(), MIXDOWN_FILE_ONLY, c.start, c.end, -1),
                1);
        std::string frames;
        testsupport::RunCommand("soxi -s '" + out + "'", &frames);
        const double x = static_cast<float>(c.x);
        EXPECT_EQ(std::atol(frames.c_str()), static_cast<long>(std::floor((c.end - c.start) / x + 1e-9)));
        std::string report;
        const std::string script =
            std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/master_tempo_check.py";
        EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + script + " resample " + src +
                                              " " + out + " " + std::to_string(c.start) + " " +
                                              std::to_string(c.end) + " " + std::to_string(x) +
                                              " forward whole 2>&1",
                                          &report),
                  0)
            << report;
        FfprobeSilent(out);
        DeleteFileA(out.c_str());
    }
    SaveSampleBase.ssb_MixSampleFormat = savedFormat;
    FreeMasterAudioFX(a);
}

// A mixdown that replaces the whole arrangement takes its master section with it: the real-time
// section and the master chains return to their defaults and a master tempo x becomes the
// arrangement's tempo (BPM x x, master tempo 1). A partial one (a target track) leaves the
// section, the chains and the tempo.
TEST_F(MixdownTest, AWholeMixdownFoldsTheMasterTempoIntoTheTempo) {
    const std::string src = Sox("a.wav", 2, "synth 0.5 sine 500 vol 0.5");
    RegisterBuiltInEffectClasses();
    struct Case {
        int32_t track;
        double bpm, tempo;
        float gain;
        bool container;
    } cases[] = {{-1, 150.0, 1.0, 0.5f, false}, {1, 120.0, -1.0, 0.8f, true}}; // -1: not looked at
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "track " << c.track);
        ProjektInfo* a = Arrangement(2);
        ASSERT_NE(Place(a, src, 0, 0), nullptr);
        a->pi_BPM = 120.0;
        MasterGains(a, 0.8f);
        InitMasterAudioFX(a);
        TAudioEffectSettings made = chaintest::PlaySettings(SCHEME_ASYNCH);
        ASSERT_EQ(a->pi_MasterAudioFXChains[0]->AddEffect(CreateAudioEffect(150, &made, 0, nullptr)), 0);
        ASSERT_TRUE(SetMasterTempoAndPitch(a, 1.25, 0.0,
                                           TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_SWITCH_EFFECT |
                                               TSPS_RES_FLAG_KEEP_PITCH | TSPS_RES_FLAG_RESAMPLE));
        ASSERT_FLOAT_EQ(static_cast<float>(GetMasterTempoFactor(a, TSPS_RES_FLAG_TOTAL_FACTORS)), 1.25f);
        Answers answers;
        const std::string name = "whole" + std::to_string(c.track + 1) + ".HDP";
        ASSERT_EQ(MixdownToHdProjekt(a, dir.file(name).c_str(), MIXDOWN_REPLACE_OBJECTS, 0, 22050, c.track),
                  1);
        EXPECT_FLOAT_EQ(static_cast<float>(a->pi_BPM), static_cast<float>(c.bpm));
        if (c.tempo > 0)
            EXPECT_FLOAT_EQ(static_cast<float>(GetMasterTempoFactor(a, TSPS_RES_FLAG_TOTAL_FACTORS)),
                            static_cast<float>(c.tempo));
        EXPECT_FLOAT_EQ(a->pi_MasterFX.mf_GainLeft, c.gain);
        EXPECT_FLOAT_EQ(a->pi_MasterFX.mf_GainRight, c.gain);
        ASSERT_NE(a->pi_MasterAudioFXChains, nullptr);
        EXPECT_EQ(a->pi_MasterAudioFXChains[0]->FindFirstEff(150, 0x40) != nullptr, c.container);
        FreeMasterAudioFX(a);
    }
}

// The mixdown's object stands in for what it replaces: the master section left with the
// arrangement (reset after a whole mixdown, kept after a partial one) plays the mixed file once
// more, so the object takes the master gains' inverses times 2 to the power of the volume shift,
// within the volume's range (brought into it together, so the pan stays). Where nothing had to be
// brought into range the arrangement sounds as before the mixdown, within one LSB (the shift's
// cases only for the object's gains: which buffers the shift scales is the output's business).
TEST_F(MixdownTest, TheMixdownObjectMakesUpForTheMasterGains) {
    // Shorter than the range, so that a mixdown without a track is a whole one.
    const std::string src = Sox("a.wav", 2, "synth 0.4 sine 500 sine 700 vol 0.2");
    struct Case {
        bool partial;
        float left, right;
        int32_t shift;
        double wantLeft, wantRight; // the object's pan gains, unity 1.0
        bool soundsAsBefore;
    } cases[] = {
        {false, 0.5f, 0.5f, 0, 1.0, 1.0, false}, // reset to 0.5: 2.0 is past unity
        {false, 0.8f, 0.3f, 0, 1.0, 1.0, false}, // whole: the reset master decides
        {true, 2.0f, 1.0f, 0, 0.5, 1.0, true},   {true, 1.0f, 4.0f, 0, 1.0, 0.25, true},
        {true, 4.0f, 4.0f, 0, 0.25, 0.25, true}, {true, 4.0f, 4.0f, 1, 0.5, 0.5, false},
        {true, 0.0f, 2.0f, 0, 0.5, 0.5, false},  // a silent side takes the other's
        {true, 0.5f, 0.25f, 0, 0.5, 1.0, false}, // (2, 4) brought into range together
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.partial ? "partial " : "whole ") << c.left << " " << c.right
                                        << " shift " << c.shift);
        ProjektInfo* a = Arrangement(1);
        ASSERT_NE(Place(a, src, 0, 0), nullptr);
        a->pi_MasterFX.mf_GainLeft = c.left;
        a->pi_MasterFX.mf_GainRight = c.right;
        a->pi_ShiftBits = c.shift;
        const std::string name = "m" + std::to_string(n++);
        const std::string before = dir.file(name + "-before.wav");
        ASSERT_EQ(ExportArrangementAsWave(a, before.c_str(), 20000, 0, 0), 1);
        Answers answers;
        ASSERT_EQ(MixdownToHdProjekt(a, dir.file(name + ".HDP").c_str(), MIXDOWN_REPLACE_OBJECTS, 0, 20000,
                                     c.partial ? 0 : -1),
                  1);
        PlayListEntry* o = modelwalk::FirstObject(modelwalk::FirstTrack(a));
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->ple_StartZeit, 0);
        EXPECT_GE(o->ple_Volume, 0);
        EXPECT_LE(o->ple_Volume, 65535);
        double left = 0.0, right = 0.0;
        PanToGains(o->ple_Balance, o->ple_Volume, &left, &right);
        EXPECT_NEAR(left, c.wantLeft * 65535.0, 1.0);
        EXPECT_NEAR(right, c.wantRight * 65535.0, 1.0);
        if (!c.soundsAsBefore)
            continue;
        const std::string after = dir.file(name + "-after.wav");
        ASSERT_EQ(ExportArrangementAsWave(a, after.c_str(), 20000, 0, 0), 1);
        const std::vector<int32_t> heard = Wave16(after), want = Wave16(before);
        ASSERT_EQ(heard.size(), want.size());
        ASSERT_GT(heard.size(), 0u);
        EXPECT_LE(MaxDifference(heard, want), 1);
    }
}

// Two tracks at the default master gain 0.5 equal sox's mix of both at 0.5, within one LSB.
TEST_F(MixdownTest, TwoTracksEqualSoxMixAtHalf) {
    const std::string a1 = Sox("a.wav", 2, "synth 1 sine 300 vol 0.9");
    const std::string b1 = Sox("b.wav", 2, "synth 1 whitenoise vol 0.8");
    ProjektInfo* a = Arrangement(2);
    ASSERT_NE(Place(a, a1, 0, 0), nullptr);
    ASSERT_NE(Place(a, b1, 1, 0), nullptr);
    ASSERT_FLOAT_EQ(a->pi_MasterFX.mf_GainLeft, 0.5f);
    Answers answers;
    ASSERT_EQ(MixdownToHdProjekt(a, dir.file("both.HDP").c_str(), MIXDOWN_FILE_ONLY, 0, 44100, -1), 1);
    const std::string want = dir.file("want.wav");
    ASSERT_EQ(
        testsupport::RunCommand("sox -D -m -v 0.5 '" + a1 + "' -v 0.5 '" + b1 + "' -b 16 '" + want + "'"), 0);
    EXPECT_LE(MaxDifference(Wave16(dir.file("both.WAV")), Wave16(want)), 1);
    FfprobeSilent(dir.file("both.WAV"));
}

// A 44.1 kHz file on a 48 kHz movie keeps its length and its pitch: the object spans its second
// in movie samples, and the mixdown is sox's conversion of the file to 48 kHz.
TEST_F(MixdownTest, AFileOfAnotherRateKeepsItsLengthAndPitch) {
    RegisterAudioFXMainServices();
    const std::string tone = Sox("tone.wav", 2, "synth 1 sine 1000 vol 0.5");
    ProjektInfo* a = Arrangement(1, 48000);
    PlayListEntry* o = Place(a, tone, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->ple_EndZeit - o->ple_StartZeit, 48000, 1);
    ASSERT_EQ(MixdownToHdProjekt(a, dir.file("tone48.HDP").c_str(), MIXDOWN_FILE_ONLY, 0, 48000, -1), 1);
    const std::string want = dir.file("want48.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -D -v 0.5 '" + tone + "' -b 16 '" + want + "' rate -v 48000"), 0);
    const std::vector<int32_t> mixed = Wave16(dir.file("tone48.WAV"));
    const std::vector<int32_t> reference = Wave16(want);
    EXPECT_NEAR(double(mixed.size()), double(reference.size()), 2.0 * 2);
    // The same tone, at most a few samples late (the resampler's delay): at the best lag the two
    // agree closely sample by sample.
    const size_t n = std::min(mixed.size(), reference.size());
    double best = -1e9;
    for (int lag = -8; lag <= 8; lag += 2) { // interleaved stereo: whole frames
        double error = 0.0, power = 0.0;
        for (size_t i = 960; i + 960 < n; ++i) {
            const double d = double(mixed[i + lag]) - reference[i];
            error += d * d;
            power += double(reference[i]) * reference[i];
        }
        best = std::max(best, 10.0 * std::log10(power / std::max(error, 1.0)));
    }
    EXPECT_GT(best, 30.0) << "best " << best;
    UnregisterAudioFXMainServices();
}

// The wave export: stereo as it plays, mono the left channel alone (sox's remix 1), headers as
// soxi reads them.
TEST_F(MixdownTest, ExportStereoAndMono) {
    const std::string src = Sox("s.wav", 2, "synth 1.5 sine 200 sine 900 vol 0.6");
    ProjektInfo* a = Arrangement(1);
    ASSERT_NE(Place(a, src, 0, 0), nullptr);
    MasterGains(a, 1.0f);
    SetInfoString(&a->pi_InfoName, "Sommernacht");
    SetInfoString(&a->pi_InfoArtist, "Die Band");
    for (const int mono : {0, 1}) {
        SCOPED_TRACE(mono);
        const std::string out = dir.file(mono ? "mono.wav" : "stereo.wav");
        ASSERT_EQ(ExportArrangementAsWave(a, out.c_str(), 44100, mono, -1), 1);
        const std::string want = dir.file("want.wav");
        ASSERT_EQ(testsupport::RunCommand("sox '" + src + "' '" + want + "' trim 0 44100s" +
                                          (mono ? " remix 1" : "")),
                  0);
        EXPECT_EQ(MaxDifference(Wave16(out), To16(SoxValues(want))), 0);
        std::string channels, bits;
        testsupport::RunCommand("soxi -c '" + out + "'", &channels);
        testsupport::RunCommand("soxi -b '" + out + "'", &bits);
        EXPECT_EQ(std::atoi(channels.c_str()), mono ? 1 : 2);
        EXPECT_EQ(std::atoi(bits.c_str()), 16);
        const std::string bytes = audiotest::ReadBytes(out);
        ASSERT_GE(bytes.size(), 36u);
        EXPECT_EQ(static_cast<uint8_t>(bytes[32]), mono ? 2 : 4); // block alignment
        FfprobeSilent(out);
        // The arrangement's texts travel in the file's INFO list, as ffprobe reads them.
        std::string tags;
        testsupport::RunCommand("ffprobe -v error -show_entries format_tags=title,artist -of "
                                "default=noprint_wrappers=1 '" +
                                    out + "'",
                                &tags);
        EXPECT_EQ(tags, "TAG:title=Sommernacht\nTAG:artist=Die Band\n");
    }
    // Bad input: nothing written, nothing left.
    EXPECT_EQ(ExportArrangementAsWave(a, dir.file("none/x.wav").c_str(), 100, 0, 0), 0);
    EXPECT_EQ(ExportArrangementAsWave(a, std::string(300, 'x').c_str(), 100, 0, 0), 0);
    EXPECT_EQ(ExportArrangementAsWave(nullptr, dir.file("n.wav").c_str(), 100, 0, 0), 0);
    EXPECT_FALSE(Exists("n.wav"));
}

// Modes 0 and 2 replace the range's objects on the mixed tracks by one object of the mixdown;
// mode 2 leaves objects that are not audio.
TEST_F(MixdownTest, ReplacingModesCutTheRange) {
    const std::string src = Sox("a.wav", 2, "synth 1 sine 500 vol 0.5");
    ProjektInfo* a = Arrangement(3);
    ASSERT_NE(Place(a, src, 0, 0), nullptr);     // 0-44100
    ASSERT_NE(Place(a, src, 1, 30000), nullptr); // 30000-74100
    ASSERT_EQ(Objects(a), (std::vector<std::string>{"0:0-44100", "1:30000-74100"}));
    Answers answers;
    ASSERT_EQ(MixdownToHdProjekt(a, dir.file("cut.HDP").c_str(), MIXDOWN_REPLACE_OBJECTS, 10000, 50000, 2),
              1);
    EXPECT_TRUE(Exists("cut.HDP"));
    EXPECT_TRUE(Exists("cut.WAV"));
    EXPECT_EQ(Objects(a), (std::vector<std::string>{"0:0-10000", "1:50000-74100", "2:10000-50000"}));
    EXPECT_FALSE(IsMixdownRunning(a));
    // The mixdown's project says what it is.
    const PlayListEntry* mix =
        modelwalk::FirstObject(modelwalk::NextTrack(modelwalk::NextTrack(modelwalk::FirstTrack(a))));
    ASSERT_TRUE(mix && mix->ple_PI);
    EXPECT_STREQ(mix->ple_PI->pi_InfoName, "Mix file");
    EXPECT_STREQ(mix->ple_PI->pi_InfoSoftware, "Created with ORVEL tunora");
    // ... and so does its file, to libsndfile.
    std::string info;
    ASSERT_EQ(testsupport::RunCommand("sndfile-info '" + dir.file("cut.WAV") + "' 2>&1", &info), 0);
    EXPECT_NE(info.find("Mix file"), std::string::npos) << info;
    EXPECT_NE(info.find("Created with ORVEL tunora"), std::string::npos) << info;
}

// The command: the whole arrangement from its first to its last object into the file the user
// names; a cancelled name mixes nothing.
TEST_F(MixdownTest, CommandMixesTheObjectsExtent) {
    const std::string src = Sox("a.wav", 2, "synth 0.5 sine 500 vol 0.5");
    ProjektInfo* a = Arrangement(2);
    ASSERT_NE(Place(a, src, 0, 1000), nullptr);
    ASSERT_NE(Place(a, src, 1, 20000), nullptr);
    {
        Answers answers; // no file name: cancelled
        EXPECT_EQ(MixdownCommand(a, 1, MIXDOWN_FILE_ONLY, 0), 0);
        EXPECT_EQ(answers.texts.size(), 1u);
    }
    Answers answers;
    answers.filePath = dir.file("whole.HDP");
    ASSERT_EQ(MixdownCommand(a, 1, MIXDOWN_FILE_ONLY, 0), 1);
    EXPECT_EQ(a->RangeInfo.ri_Left, 1000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 20000 + 22050);
    std::string frames;
    testsupport::RunCommand("soxi -s '" + dir.file("whole.WAV") + "'", &frames);
    EXPECT_EQ(std::atoi(frames.c_str()), 20000 + 22050 - 1000);
}

// The video export's unit: no device, two video frames of sound per buffer, from the start.
TEST_F(MixdownTest, ExportPlayUnit) {
    const std::string src = Sox("a.wav", 2, "synth 0.5 sine 500 vol 0.5");
    ProjektInfo* a = Arrangement(1);
    ASSERT_NE(Place(a, src, 0, 0), nullptr);
    PlayUnit unit{};
    ASSERT_TRUE(PrepareExportPlayUnit(a, 100, 10000, &unit));
    EXPECT_EQ(unit.pu_DeviceId, -1);
    EXPECT_EQ(unit.pu_WaveOut, nullptr);
    EXPECT_EQ(unit.pu_SamplesPerBuffer, 2 * 44100 / 25);
    EXPECT_EQ(unit.pu_MixPosition, 100);
    EXPECT_EQ(unit.pu_OutputSamples, 100); // the output counter starts there too
    ReleasePlayUnit(&unit);
    EXPECT_FALSE(PrepareExportPlayUnit(a, 100, 100, &unit));
    EXPECT_FALSE(PrepareExportPlayUnit(nullptr, 0, 100, &unit));
}

// A write that fails part way (a drive filling up) ends the mixdown with 0 and a message: the
// arrangement keeps every object and no part of the new files stays.
TEST_F(MixdownTest, FailedWriteLeavesArrangementAndNoFiles) {
    const std::string src = Sox("a.wav", 2, "synth 3 sine 500 vol 0.5");
    ProjektInfo* a = Arrangement(1);
    ASSERT_NE(Place(a, src, 0, 0), nullptr);
    const std::vector<std::string> before = Objects(a);
    for (const int32_t mode : {MIXDOWN_REPLACE_OBJECTS, MIXDOWN_REPLACE_AUDIO, MIXDOWN_FILE_ONLY}) {
        SCOPED_TRACE(mode);
        Answers answers;
        {
            FileSizeLimit full(200000);
            EXPECT_EQ(MixdownToHdProjekt(a, dir.file("full.HDP").c_str(), mode, 0, 3 * 44100, -1), 0);
        }
        EXPECT_TRUE(answers.Contains("full.HDP")) << testing::PrintToString(answers.texts);
        EXPECT_EQ(Objects(a), before);
        for (const char* name : {"full.HDP", "full.WAV", "full.H0"})
            EXPECT_FALSE(Exists(name)) << name;
        EXPECT_FALSE(IsMixdownRunning(a));
        EXPECT_EQ(GetPlayStopRequest(), 0);
    }
}

// Refusals before anything is made.
TEST_F(MixdownTest, RefusedMixdowns) {
    const std::string src = Sox("a.wav", 2, "synth 0.5 sine 500");
    ProjektInfo* a = Arrangement(1);
    ProjektInfo* empty = Arrangement(1);
    ASSERT_NE(Place(a, src, 0, 0), nullptr);
    Answers answers;
    // An arrangement without objects: 0 without asking for a file.
    EXPECT_EQ(MixdownCommand(empty, 1, MIXDOWN_REPLACE_OBJECTS, 0), 0);
    EXPECT_TRUE(answers.texts.empty());
    const std::string ok = dir.file("x.HDP");
    // A folder the mount table declares a CD-ROM.
    const std::string cd = dir.file("cd");
    ASSERT_TRUE(CreateDirectoryA(cd.c_str(), nullptr));
    std::string mounts = audiotest::ReadBytes("/proc/self/mountinfo");
    mounts += "9999 1 11:0 / " + cd + " ro,relatime - iso9660 LABEL=CD ro\n";
    win32::SetMountInfoForTesting(mounts.c_str());
    struct Case {
        const char* what;
        ProjektInfo* arrangement;
        std::string file;
        int32_t mode, start, end, track;
    } cases[] = {
        {"no arrangement", nullptr, ok, 0, 0, 100, -1},
        {"no file", a, "", 0, 0, 100, -1},
        {"empty range", a, ok, 0, 100, 100, -1},
        {"reversed range", a, ok, 0, 100, 50, -1},
        {"unknown mode", a, ok, 7, 0, 100, -1},
        {"missing folder", a, dir.file("no/x.HDP"), 0, 0, 100, -1},
        {"path too long", a, dir.path().string() + "/" + std::string(270, 'n') + ".HDP", 0, 0, 100, -1},
        {"track past the last", a, ok, 0, 0, 100, 5},
        {"CD-ROM", a, cd + "/x.HDP", 1, 0, 100, -1},
        {"behind the end", a, ok, 1, 22050, 30000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MixdownToHdProjekt(c.arrangement, c.file.c_str(), c.mode, c.start, c.end, c.track), 0);
    }
    EXPECT_EQ(ExportArrangementAsWave(a, (cd + "/x.wav").c_str(), 100, 0, 0), 0);
    win32::SetMountInfoForTesting(nullptr);
    EXPECT_FALSE(Exists("x.HDP"));
    EXPECT_FALSE(Exists("x.WAV"));
    EXPECT_FALSE(Exists("cd/x.HDP"));
    EXPECT_FALSE(Exists("cd/x.WAV"));
    EXPECT_FALSE(Exists("cd/x.wav"));
}

TEST_F(MixdownTest, UniqueNamesRunOut) {
    char name[MAX_PATH] = "MIXDOWN.HDP";
    ASSERT_EQ(MakeUniqueFileName(name, sizeof name, dir.path().c_str()), 1);
    EXPECT_STREQ(name, "MIXDOWN0.HDP");
    for (int n = 0; n <= 99; ++n)
        if (n != 42)
            audiotest::WriteBytes(dir.file("MIXDOWN" + std::to_string(n) + ".HDP"), "x");
    std::snprintf(name, sizeof name, "MIXDOWN.HDP");
    ASSERT_EQ(MakeUniqueFileName(name, sizeof name, dir.path().c_str()), 1);
    EXPECT_STREQ(name, "MIXDOWN42.HDP");
    audiotest::WriteBytes(dir.file("MIXDOWN42.HDP"), "x");
    std::snprintf(name, sizeof name, "MIXDOWN.HDP");
    EXPECT_EQ(MakeUniqueFileName(name, sizeof name, dir.path().c_str()), 0);
    EXPECT_STREQ(name, "MIXDOWN.HDP");
}

TEST_F(MixdownTest, FreeRoomAndTrackStates) {
    ProjektInfo* a = Arrangement(3);
    const std::string src = Sox("a.wav", 2, "synth 0.5 sine 500");
    ASSERT_NE(Place(a, src, 0, 1000), nullptr); // 1000-23050
    SampleInfo* t0 = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    struct Case {
        int32_t position, length;
        bool free;
    } cases[] = {{0, 1000, true}, {0, 1001, false}, {23050, 5, true}, {23049, 5, false}, {5000, 10, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsTrackFreeAt(t0, c.position, c.length), c.free) << c.position << "+" << c.length;
    FreeTrackRequest r{2, 0, 5000, 100, -1};
    EXPECT_TRUE(FindFreeTracks(a, &r));
    EXPECT_EQ(r.ft_Track, 1);
    FreeTrackRequest three{3, 0, 5000, 100, -1};
    EXPECT_FALSE(FindFreeTracks(a, &three));
    EXPECT_EQ(three.ft_Position, 23050);
    // After track 0: track 1 is empty; after track 2 there is none, so the position moves to the
    // end of the arrangement's last object.
    FreeTrackRequest after{1, 0, 5000, 100, -1};
    EXPECT_TRUE(FindFreeTrackAfter(a, &after, 100, 0));
    EXPECT_EQ(after.ft_Track, 1);
    FreeTrackRequest none{1, 0, 5000, 100, -1};
    EXPECT_FALSE(FindFreeTrackAfter(a, &none, 100, 2));
    EXPECT_EQ(none.ft_Position, 23050);

    SampleInfo* t1 = CountedListNext(t0);
    t0->si_MixerBlock.tf_Flags |= TFX_FLAG_SOLO;
    t1->si_MixerBlock.tf_Flags |= TFX_FLAG_MUTE | 0x40u;
    SaveTrackStates(a);
    MuteAllTracks(a);
    ClearAllSolo(a);
    for (auto* t = t0; t; t = CountedListNext(t))
        EXPECT_EQ(t->si_MixerBlock.tf_Flags & (TFX_FLAG_MUTE | TFX_FLAG_SOLO), TFX_FLAG_MUTE);
    RestoreTrackStates(a, 1);
    EXPECT_EQ(t0->si_MixerBlock.tf_Flags & (TFX_FLAG_MUTE | TFX_FLAG_SOLO), TFX_FLAG_SOLO);
    EXPECT_EQ(t1->si_MixerBlock.tf_Flags, TFX_FLAG_MUTE | 0x40u);
    EXPECT_EQ(CountedListNext(t1)->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE, 0u);
}

// The capture of a playback holds what the sound card got; kept under the chosen name, deleted
// on "Supprimer", and said to be cut when the drive fills.
class CaptureTest : public MixdownTest {
protected:
    ProjektInfo* PlayArrangement(const std::string& src) {
        ProjektInfo* a = Arrangement(1);
        if (!a || !Place(a, src, 0, 0))
            return nullptr;
        MasterGains(a, 1.0f);
        a->RangeInfo.ri_Left = 0;
        a->RangeInfo.ri_Right = a->pi_Size;
        SetPlayModeWord(a, PLAYMODE_STOP_AT_END);
        return a;
    }
    void PlayUnderTheGuiThreadsSteps(bool undo, int32_t tracks = 32);
    void PlayToEnd(ProjektInfo* a) {
        ASSERT_EQ(StartPlayback(a, 0, 0, 0), 1);
        for (int i = 0; i < 4000 && IsPlayingFlagSet(); ++i) {
            win32::audio::AdvanceClock(20);
            SettleWaveOutRefill(); // the returns are refilled on the unit's own thread
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
        EXPECT_FALSE(IsPlayingFlagSet());
        ReleaseAllPlayUnits();
    }
};

TEST_F(CaptureTest, KeptCaptureEqualsTheDevice) {
    const std::string src = Sox("a.wav", 2, "synth 1 sine 440 vol 0.5");
    ProjektInfo* a = PlayArrangement(src);
    ASSERT_NE(a, nullptr);
    ToggleCaptureFlag(a);
    ASSERT_TRUE(IsCaptureFlagSet(a));
    Answers answers;
    answers.button = 1; // "Sauvegarder fichier"
    answers.filePath = dir.file("kept.wav");
    PlayToEnd(a);
    EXPECT_FALSE(IsCaptureRunning());
    EXPECT_TRUE(answers.Contains("conserver"));
    EXPECT_FALSE(Exists(CAPTURE_FILE_NAME));
    const std::vector<int32_t> kept = To16(SoxValues(dir.file("kept.wav")));
    const std::vector<int32_t> device = To16(SoxValues(capture));
    // The capture holds the range as played; the device then only got the silence of the end.
    ASSERT_EQ(kept.size(), 2u * static_cast<size_t>(a->pi_Size));
    ASSERT_GE(device.size(), kept.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), device.begin()));
    EXPECT_TRUE(std::all_of(device.begin() + static_cast<long>(kept.size()), device.end(),
                            [](int32_t v) { return v == 0; }));
    std::string rate;
    testsupport::RunCommand("soxi -r '" + dir.file("kept.wav") + "'", &rate);
    EXPECT_EQ(std::atoi(rate.c_str()), 44100);
    EXPECT_STREQ(SaveSampleBase.ssb_MixToFilePath, dir.file("kept.wav").c_str());
    FfprobeSilent(dir.file("kept.wav"));
    EXPECT_FALSE(answers.Contains("interrompu"));
}

// "Charger dans le film": the kept capture comes into the movie as a new object; a name whose
// project is open already gives way to the first free numbered name.
TEST_F(CaptureTest, LoadAnswerPlacesTheCapture) {
    const std::string src = Sox("a.wav", 2, "synth 0.5 sine 440 vol 0.5");
    ProjektInfo* a = PlayArrangement(src);
    ASSERT_NE(a, nullptr);
    ToggleCaptureFlag(a);
    const size_t before = Objects(a).size();
    for (const char* name : {"take.wav", "take.wav"}) {
        SCOPED_TRACE(name);
        Answers answers;
        answers.button = 2;
        answers.filePath = dir.file(name);
        PlayToEnd(a);
        EXPECT_FALSE(Exists(CAPTURE_FILE_NAME));
    }
    // The first capture is loaded as take.wav; the second, while take's project is open, as take1.wav.
    EXPECT_EQ(Objects(a).size(), before + 2);
    EXPECT_TRUE(Exists("take.wav"));
    EXPECT_TRUE(Exists("take1.wav"));
    EXPECT_EQ(To16(SoxValues(dir.file("take1.wav"))).size(), 2u * static_cast<size_t>(22050));
}

TEST_F(CaptureTest, DeleteAnswerCutCaptureAndNoFlag) {
    const std::string src = Sox("a.wav", 2, "synth 3 sine 440 vol 0.5");
    ProjektInfo* a = PlayArrangement(src);
    ASSERT_NE(a, nullptr);
    ToggleCaptureFlag(a);
    {
        Answers answers;
        answers.button = 3; // "Supprimer"
        PlayToEnd(a);
        EXPECT_FALSE(Exists(CAPTURE_FILE_NAME));
        EXPECT_FALSE(answers.Contains("interrompu"));
    }
    {
        // Appends the drive refuses cut the capture; its end says so, and what came before is a
        // readable wave file.
        Answers answers;
        answers.button = 1; // kept, and the name dialog cancelled: it stays where it is
        PlayUnit& u = PlayUnits[0];
        ASSERT_EQ(PreparePlayUnit(&u, a, -1, nullptr), 1);
        ASSERT_EQ(StartCaptureFile(a, &u), 0);
        ASSERT_TRUE(IsCaptureRunning());
        std::vector<int16_t> block(32768, 1000);
        {
            FileSizeLimit full(300000);
            for (int i = 0; i < 8; ++i)
                AppendToCaptureFile(&u, block.data(), 65536);
        }
        EXPECT_TRUE(WasCaptureCut());
        EXPECT_EQ(EndCaptureFile(&u), 0);
        EXPECT_TRUE(answers.Contains("interrompu"));
        std::string out;
        EXPECT_EQ(testsupport::RunCommand("soxi -s '" + dir.file(CAPTURE_FILE_NAME) + "'", &out), 0);
        EXPECT_GE(std::atoi(out.c_str()), 4 * 16384); // the appends before the limit, then what fitted
        EXPECT_LT(std::atoi(out.c_str()), 300000 / 4);
        ReleasePlayUnit(&u);
    }
    // Without the flag nothing is captured.
    ToggleCaptureFlag(a);
    DeleteFileA(dir.file(CAPTURE_FILE_NAME).c_str());
    Answers answers;
    PlayToEnd(a);
    EXPECT_FALSE(Exists(CAPTURE_FILE_NAME));
    EXPECT_TRUE(answers.texts.empty());
}

} // namespace

namespace {

// The 16-bit samples of a WAVE file as sox reads them.
std::vector<int16_t> Samples16(const std::string& path) {
    const std::vector<int32_t> v = To16(SoxValues(path));
    return std::vector<int16_t>(v.begin(), v.end());
}

} // namespace

// Thirty-two tracks play through the DirectSound ring into the capture device, the feeder and the
// device's clock on a thread of their own, while the GUI thread takes 200 steps, opening and
// closing the cache monitor and, with undo, stepping the undo history back and forth (each step
// restores the same arrangement, its objects copied anew): what the device got is the mixdown of
// the range, sample for sample, with no gap and no repeat.
void CaptureTest::PlayUnderTheGuiThreadsSteps(bool undo, int32_t kTracks) {
    constexpr int32_t kSeconds = 8, kRate = 44100;
    std::vector<std::string> tones;
    for (int i = 0; i < 8; ++i)
        tones.push_back(Sox("tone" + std::to_string(i) + ".wav", 2,
                            "synth 1 sine " + std::to_string(220 + 97 * i) + " vol 0.5"));
    ProjektInfo* a = Arrangement(kTracks);
    ASSERT_NE(a, nullptr);
    for (int32_t t = 0; t < kTracks; ++t)
        for (int32_t s = 0; s < kSeconds; ++s)
            ASSERT_NE(Place(a, tones[static_cast<size_t>((t + s) % 8)], t, s * kRate + t * 1301 % kRate),
                      nullptr);
    MasterGains(a, 1.0f / kTracks);
    const int32_t length = kSeconds * kRate;
    a->RangeInfo.ri_Left = 0;
    a->RangeInfo.ri_Right = length;
    SetPlayModeWord(a, PLAYMODE_STOP_AT_END);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(PushUndoProjekt(a), nullptr);
    const std::string ini = dir.file("debug.ini");
    CWOX_DebugDialog::SetDebugIniPath(ini.c_str());
    Answers answers;

    // The engine's lock, which the feeder and the restore share, as the program's start makes it.
    ASSERT_TRUE(InitGlobalCriticalSections());
    ASSERT_EQ(LoadDirectSound(), 1);
    SetDirectSoundOutputChosen(true);
    ASSERT_EQ(SelectDirectSoundOutput(), 1);
    ASSERT_EQ(StartPlayback(a, 0, 0, 0), 1);
    StopDirectSoundFeeder(); // its ticks and its mixer's passes come from the device thread below
    RestartDirectSoundFeedClock();
    std::atomic<bool> done{false};
    std::thread device([&] {
        for (int ms = 0; ms < (kSeconds + 3) * 1000 && IsPlayingFlagSet(); ms += 2) {
            DirectSoundMixAhead();
            win32::audio::AdvanceClock(2);
            DirectSoundFeederTick();
        }
        done = true;
    });
    auto pump = [] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    };
    for (int step = 0; step < 200 && !done; ++step) {
        if (undo && step % 2 == 0)
            UndoProjekt(a);
        else if (undo)
            RedoProjekt(a);
        if (step % 20 == 0)
            OpenCacheMonitor(nullptr);
        else if (step % 20 == 10)
            if (CDynamicFrameCache* m = GetCacheMonitor())
                m->DestroyWindow();
        pump();
    }
    while (!done) {
        pump();
        std::this_thread::yield();
    }
    device.join();
    pump();
    if (CDynamicFrameCache* m = GetCacheMonitor())
        m->DestroyWindow();
    pump();
    EXPECT_FALSE(IsPlayingFlagSet());
    StopPlaybackNow();
    ReleaseAllPlayUnits();
    pump();
    SetDirectSoundOutputChosen(false);
    SelectWaveOutOutput();
    UnloadDirectSound();
    DeleteGlobalCriticalSections();
    CWOX_DebugDialog::SetDebugIniPath(nullptr);

    ASSERT_EQ(MixdownToHdProjekt(a, dir.file("offline.HDP").c_str(), MIXDOWN_FILE_ONLY, 0, length, -1), 1);
    const std::vector<int16_t> offline = Samples16(dir.file("offline.WAV"));
    ASSERT_EQ(offline.size(), 2u * static_cast<size_t>(length));
    // The capture device is released with the backend: it is read after the reset.
    win32::audio::ResetBackendForTesting();
    const std::vector<int16_t> played = Samples16(capture);
    // The stop at the range end stops the ring at once, so that what the feeder wrote ahead of
    // the device (at most a quarter of a second here) is not heard: the device got the mixdown
    // from its first frame up to there, and nothing else.
    ASSERT_GE(played.size() + 2u * kRate / 4, offline.size());
    const size_t heard = std::min(played.size(), offline.size());
    const auto first =
        std::mismatch(offline.begin(), offline.begin() + static_cast<long>(heard), played.begin());
    EXPECT_EQ(first.first, offline.begin() + static_cast<long>(heard))
        << "differs at sample " << (first.first - offline.begin()) << " of " << heard;
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<long>(heard), played.end(),
                            [](int16_t v) { return v == 0; }));
}

TEST_F(CaptureTest, PlaybackWhileTheCacheMonitorOpensAndClosesEqualsTheMixdown) {
    // The monitor draws what the playback marks, as in the program.
    RegisterCacheMonitor();
    PlayUnderTheGuiThreadsSteps(false);
    SetCacheMonitorMarkHooks(nullptr);
}

TEST_F(CaptureTest, PlaybackUnderUndoStepsEqualsTheMixdown) {
    PlayUnderTheGuiThreadsSteps(true);
}

// Also run under valgrind's memcheck: the mix of many tracks reads nothing it did not write.
TEST_F(CaptureTest, PlaybackOfSixtyFourTracksEqualsTheMixdown) {
    PlayUnderTheGuiThreadsSteps(false, 64);
}
