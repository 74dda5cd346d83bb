// Wave projects made from files of outside tools and written back out: sox's WAVE files of 8 and
// 16 bits, mono and stereo, at 44.1 and 48 kHz come back with the format soxi reports and the
// values numpy reads; an oggenc file loads to the values oggdec decodes. Refusals, bad files and
// the tempo adaption through the audio engine's rendering (present, failing, absent).
#include "ProjectReadFixture.h"

#include "core/ProgramPaths.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLookup.h"
#include "project/SaveLinks.h"
#include "project/WaveProjectLoading.h"
#include "project/WaveTempoHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kCompare = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/wave_compare.py";

// Keeps a path with spaces as one shell argument. The path itself must not contain a single quote.
std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

// Compared before and after a call to show that a refused or failed load leaves no project in the
// list.
int32_t ListedProjects() {
    return SampleBase->sb_ProjektList.count;
}

// Each test gets its own HD folder, where decoded audio and hard-disk sample files go. The usual
// path through a test is to let an outside tool make a file, load it, save it as WAVE, and compare
// the two with ExpectSameAudio.
class WaveProjectLoadingTest : public projectreadtest::ProjectReadTest {
protected:
    void SetUp() override {
        ProjectReadTest::SetUp();
        python = testsupport::SystemPython();
        // The trailing slash is needed: tests append file names directly, as in hd + "big.H0", and
        // compare the string as a path prefix.
        hd = folder.file("hd") + "/";
        fs::create_directories(hd);
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0), S_OK);
        // Hooks and tempo options are set through global functions and not on a project, so they
        // are reset before and after each test to keep one test's settings out of the next.
        SetWaveTempoHooks(nullptr);
        SetTempoAdaptionOptions(TTempoAdaptionOptions{});
    }
    void TearDown() override {
        SetWaveTempoHooks(nullptr);
        SetTempoAdaptionOptions(TTempoAdaptionOptions{});
        ProjectReadTest::TearDown();
    }
    // With out the command's output is captured and shown on failure; without it, output is
    // discarded. A bad status is recorded here and also returned, so ASSERT_TRUE(Run(...)) stops a
    // test whose input file could not be made.
    bool Run(const std::string& command, std::string* out = nullptr) {
        const int status = testsupport::RunCommand(out ? command : command + " >/dev/null 2>&1", out);
        EXPECT_EQ(status, 0) << command << (out ? "\n" + *out : "");
        return status == 0;
    }
    std::string Soxi(const std::string& path) {
        std::string out;
        // Puts rate, channels, bits, encoding and sample count into one string, so a single
        // comparison covers the format and the length. The && chain makes the whole command fail
        // if one query does.
        Run("soxi -r " + Quoted(path) + " && soxi -c " + Quoted(path) + " && soxi -b " + Quoted(path) +
                " && soxi -e " + Quoted(path) + " && soxi -s " + Quoted(path),
            &out);
        return out;
    }
    // Format and length are compared first, then the values by the script, whose exit status gives
    // the verdict.
    void ExpectSameAudio(const std::string& expected, const std::string& got) {
        EXPECT_EQ(Soxi(got), Soxi(expected));
        std::string out;
        EXPECT_TRUE(
            Run(python + " " + Quoted(kCompare) + " " + Quoted(expected) + " " + Quoted(got) + " 2>&1", &out))
            << out;
    }

    std::string python, hd;
};

TEST_F(WaveProjectLoadingTest, SoxWavesComeBackWithTheirFormatAndValues) {
    ASSERT_FALSE(python.empty());
    struct Case {
        const char* name;
        int bits, channels, rate;
    } cases[] = {
        {"u8 mono 44.1", 8, 1, 44100},     {"u8 stereo 48", 8, 2, 48000},   {"s16 mono 48", 16, 1, 48000},
        {"s16 stereo 44.1", 16, 2, 44100}, {"u8 stereo 44.1", 8, 2, 44100}, {"s16 mono 44.1", 16, 1, 44100},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = folder.file("c" + std::to_string(index++));
        const std::string source = stem + ".wav";
        // Three seconds span many pages of the sample memory; the odd frame count ends mid-page.
        ASSERT_TRUE(Run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b " +
                        std::to_string(c.bits) + (c.bits == 8 ? " -e unsigned " : " ") + Quoted(source) +
                        " synth 3.0001 sine 440 sine 660 vol 0.8 dither -s"));
        // The media as it is on disk, and decoded into memory (the in-memory limit lowered so a
        // second form goes through the hard-disk sample files).
        ProjektInfo* onFile = LoadProjektByType(source.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
        // A null project ends the test here, as the lines below dereference it.
        ASSERT_NE(onFile, nullptr);
        EXPECT_EQ(onFile->pi_Periods, c.rate);
        EXPECT_STREQ(onFile->pi_SourceFileName, source.c_str());
        // The output goes to a name of its own, so the source stays untouched as the reference for
        // both comparisons.
        ASSERT_EQ(SaveProjektAsWaveFile((stem + "-file.wav").c_str(), onFile), 1);
        ExpectSameAudio(source, stem + "-file.wav");
        ProjektInfo* inMemory =
            CreatePIForWaveOnly(nullptr, nullptr, source.c_str(), nullptr, 120.0, nullptr, nullptr);
        ASSERT_NE(inMemory, nullptr);
        ASSERT_EQ(SaveProjektAsWaveFile((stem + "-memory.wav").c_str(), inMemory), 1);
        ExpectSameAudio(source, stem + "-memory.wav");
        // The two projects end differently: this one was built from the source and is deleted with
        // whatever it owns, while onFile refers to the user's file and is merely closed.
        CloseAndDeleteWaveProjekt(inMemory);
        CloseProjekt(onFile);
        EXPECT_TRUE(fs::exists(source)); // the user's file stays
    }
    // shown holds the messages put before the user. The streamed front() is evaluated only when
    // the check fails, so it is never called on an empty list.
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(WaveProjectLoadingTest, LargeWavesGoToHardDiskSampleFilesAndBack) {
    const std::string source = folder.file("long.wav");
    ASSERT_TRUE(Run("sox -n -r 48000 -c 2 -b 16 " + Quoted(source) + " synth 12 sine 300 sine 500 vol 0.7"));
    // 12 s of 48 kHz stereo is above the in-memory limit: a hard-disk project in the HD folder.
    ProjektInfo* p = CreatePIForWaveOnly(nullptr, nullptr, source.c_str(), nullptr, 120.0, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    ASSERT_NE(first, nullptr);
    // The audio is 12 * 48000 frames of 4 bytes, 2,304,000 bytes in all. If the in-memory limit
    // were raised above that, this check would fail and the test would need a longer file.
    EXPECT_TRUE(first->si_Flags & SI_HARDDISK);
    // Both sides are made canonical because the same folder can be spelled differently, for
    // instance with or without the trailing slash.
    EXPECT_EQ(fs::canonical(p->pi_DirName), fs::canonical(hd));
    ASSERT_EQ(SaveProjektAsWaveFile(folder.file("long-out.wav").c_str(), p), 1);
    ExpectSameAudio(source, folder.file("long-out.wav"));
    CloseAndDeleteWaveProjekt(p);
}

TEST_F(WaveProjectLoadingTest, AnOggencFileLoadsToWhatOggdecDecodes) {
    const std::string wav = folder.file("tone.wav"), ogg = folder.file("tone.ogg"),
                      ref = folder.file("ref.wav");
    ASSERT_TRUE(Run("sox -n -r 44100 -c 2 -b 16 " + Quoted(wav) + " synth 2.5 sine 440 sine 550 vol 0.6"));
    ASSERT_TRUE(Run("oggenc -Q -q 4 -o " + Quoted(ogg) + " " + Quoted(wav)));
    // The reference is decoded to signed 16-bit little-endian, the form in which the project is
    // written out, so the comparison needs no conversion.
    ASSERT_TRUE(Run("oggdec -Q -b 16 -e 0 -s 1 -o " + Quoted(ref) + " " + Quoted(ogg)));
    ProjektInfo* p = LoadProjektByType(ogg.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
    ASSERT_NE(p, nullptr);
    // The project keeps two names: the source stays the user's Ogg file, while
    // pi_OriginalFileNameForHDP points to the decoded audio.
    EXPECT_STREQ(p->pi_SourceFileName, ogg.c_str());
    // The decoded audio lives in the HD folder, beside nothing of the user's.
    EXPECT_EQ(fs::canonical(fs::path(p->pi_OriginalFileNameForHDP).parent_path()), fs::canonical(hd));
    ASSERT_EQ(SaveProjektAsWaveFile(folder.file("out.wav").c_str(), p), 1);
    ExpectSameAudio(ref, folder.file("out.wav"));
    // A second load decodes beside the first, never over it.
    ProjektInfo* again = LoadProjektByType(ogg.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
    ASSERT_NE(again, nullptr);
    // The first project is still open and reads its own decoding, so sharing the name would
    // replace audio in use.
    EXPECT_STRNE(again->pi_OriginalFileNameForHDP, p->pi_OriginalFileNameForHDP);
    CloseProjekt(again);
    CloseProjekt(p);
    EXPECT_TRUE(shown.empty()) << shown.front();
}

// The HD folder a decoding goes to is made on first use. A WAVE file of 32-bit integers is read
// through a float WAVE holding what sox makes of it (the sample reader's 32-bit form).
TEST_F(WaveProjectLoadingTest, DecodingsGoToAnHdFolderMadeOnFirstUseAndInt32WavesReadAsFloats) {
    // None of the folders "made", "on", "first" and "use" exists yet, so the load has to create
    // the whole chain. This setting replaces the hd folder from SetUp for the rest of the test.
    const std::string fresh = folder.file("made/on/first/use") + "/";
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, fresh.c_str(), 0), S_OK);
    const std::string wav = folder.file("tone.wav"), ogg = folder.file("tone.ogg"),
                      int32 = folder.file("int32.wav"), floats = folder.file("floats.wav");
    ASSERT_TRUE(Run("sox -n -r 44100 -c 2 -b 16 " + Quoted(wav) + " synth 0.5 sine 440 vol 0.6"));
    ASSERT_TRUE(Run("oggenc -Q -o " + Quoted(ogg) + " " + Quoted(wav)));
    ProjektInfo* p = LoadProjektByType(ogg.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(fs::canonical(fs::path(p->pi_OriginalFileNameForHDP).parent_path()), fs::canonical(fresh));
    CloseProjekt(p);

    // Noise fills the low bits of the 32-bit integers, which a float's 24-bit precision cannot
    // hold. The conversion therefore has to round, and that rounding is what is compared below.
    ASSERT_TRUE(Run("sox -n -r 48000 -c 2 -b 32 -e signed-integer " + Quoted(int32) +
                    " synth 0.4 whitenoise vol 0.7"));
    // -D turns dithering off; otherwise sox could add noise to the reference and the values would
    // not be comparable.
    ASSERT_TRUE(Run("sox -D " + Quoted(int32) + " -e floating-point -b 32 " + Quoted(floats)));
    p = LoadProjektByType(int32.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pi_SourceFileName, int32.c_str());
    // The project reads a float WAVE of its own in the HD folder, what sox reads of the source.
    EXPECT_EQ(fs::canonical(fs::path(p->pi_OriginalFileNameForHDP).parent_path()), fs::canonical(fresh));
    // Covers format and length alone. The values are compared separately because they may differ
    // by rounding, which the exact check of ExpectSameAudio might not allow.
    EXPECT_EQ(Soxi(p->pi_OriginalFileNameForHDP), Soxi(floats));
    const std::string theirs = folder.file("floats.f32"), ours = folder.file("ours.f32");
    ASSERT_TRUE(Run("sox " + Quoted(floats) + " -t f32 " + Quoted(theirs)));
    ASSERT_TRUE(Run("sox " + Quoted(p->pi_OriginalFileNameForHDP) + " -t f32 " + Quoted(ours)));
    auto values = [](const std::string& path) {
        // Reads headerless 32-bit floats in the machine's byte order. Bytes beyond a multiple of
        // four are dropped, so the copy never exceeds the vector.
        std::ifstream in(path, std::ios::binary);
        const std::string b(std::istreambuf_iterator<char>(in), {});
        std::vector<float> v(b.size() / 4);
        std::memcpy(v.data(), b.data(), v.size() * 4);
        return v;
    };
    // sox rounds some values to the float below, where ours is the nearest: one float step apart.
    const std::vector<float> a = values(ours), b = values(theirs);
    // Equal lengths are needed before the loop, which indexes both vectors by the size of the
    // first.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    float worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    // The bound is absolute: 2^-23, about 1.2e-7, is twice the distance between neighbouring
    // floats from 0.5 to 1.
    EXPECT_LE(worst, 0x1p-23f);
    CloseProjekt(p);
    EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(WaveProjectLoadingTest, BadFilesGiveNoProjectAndLeaveNothing) {
    const std::string good = folder.file("good.wav");
    ASSERT_TRUE(Run("sox -n -r 8000 -c 1 -b 16 " + Quoted(good) + " synth 0.5 sine 440"));
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // exists tells a missing file from an empty one, as both have empty content. The cuts follow
    // the WAVE layout: 12 bytes of RIFF header, 8 of "fmt " header and 16 of format data. 30 bytes
    // end inside the format, and 36 end right after it with no "data" chunk.
    struct Case {
        const char* name;
        std::string content; // empty: the file is missing
        bool exists;
    } cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"text", "not audio at all", true},
        {"header cut", bytes.substr(0, 30), true},
        {"no data chunk", bytes.substr(0, 36), true},
        {"ogg page garbage", "OggS" + std::string(60, '\x01'), true},
    };
    // Taken before the loop, so a project left behind by any case or any of the loading functions
    // shows up in the one check after it.
    const int32_t before = ListedProjects();
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = folder.file("bad" + std::to_string(i++) + ".wav");
        if (c.exists)
            std::ofstream(path, std::ios::binary) << c.content;
        // Each bad file goes through four entry points, because each has to refuse it without help
        // from the others. All files are named .wav, including the one with Ogg content.
        EXPECT_EQ(LoadProjektByType(path.c_str(), nullptr, WPL_KIND_MEDIA, 0x20, nullptr), nullptr) << c.name;
        EXPECT_EQ(CreatePIForWaveOnly(nullptr, nullptr, path.c_str(), nullptr, 120.0, nullptr, nullptr),
                  nullptr)
            << c.name;
        EXPECT_EQ(LoadWaveProjectQuick(path.c_str(), TRUE, FALSE, nullptr), nullptr) << c.name;
        TImportFileInfo info;
        EXPECT_NE(GetSmartPreviewInfo(path.c_str(), &info), S_OK) << c.name;
    }
    EXPECT_EQ(ListedProjects(), before);
    // A decoding or sample file begun before the error was noticed must be gone too.
    EXPECT_TRUE(fs::is_empty(hd));
    // The name alone is longer than MAX_PATH (260), so it could not fit a buffer of that size. The
    // load has to answer with no project.
    const std::string longPath = folder.file(std::string(270, 'a') + ".wav");
    EXPECT_EQ(LoadProjektByType(longPath.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr), nullptr);
}

TEST_F(WaveProjectLoadingTest, AnUnreadableKindIsNamedToTheUser) {
    const std::string text = folder.file("notes.txt");
    std::ofstream(text) << "hello";
    EXPECT_EQ(LoadProjektByType(text.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr), nullptr);
    // Exactly one message is expected, and the assert also guards the index below.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Le format du fichier\n'" + text + "'\n ne peut pas être lu !");
}

TEST_F(WaveProjectLoadingTest, OnlyMonoOrStereoWavesOfEightOrSixteenBitsAreWritten) {
    const std::string s24 = folder.file("s24.wav");
    ASSERT_TRUE(Run("sox -n -r 8000 -c 1 -b 24 " + Quoted(s24) + " synth 0.2 sine 440"));
    // Loading 24-bit audio works; it is the writing that is refused, so the project must exist for
    // the refusal to be tested.
    ProjektInfo* deep = LoadProjektByType(s24.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
    ASSERT_NE(deep, nullptr);
    ProjektInfo* arrangement = NewArrangement(2);
    struct Case {
        const char* name;
        ProjektInfo* project;
    } cases[] = {{"24 bits", deep}, {"arrangement", arrangement}, {"none", nullptr}};
    for (const Case& c : cases) {
        // Cleared for each case so that the count below belongs to this save alone.
        shown.clear();
        const std::string out = folder.file(std::string(c.name) + ".wav");
        EXPECT_EQ(SaveProjektAsWaveFile(out.c_str(), c.project), 0) << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
        // Besides the target, no partial file under the ".part" name may remain after a refusal.
        EXPECT_FALSE(fs::exists(out + ".part")) << c.name;
        // For a null project the answer must still be 0, but whether a message appears is left
        // open.
        if (c.project) {
            EXPECT_EQ(shown.size(), 1u) << c.name;
        }
    }
    // The export refuses it before asking for a name.
    shown.clear();
    // No name is passed, so this call would otherwise reach the file dialog, which counts as
    // cancelled in a headless run and answers 1. The 0 together with one message shows that the
    // refusal came first.
    EXPECT_EQ(ExportWaveProjektDialog(deep, nullptr, nullptr), 0);
    EXPECT_EQ(shown.size(), 1u);
    CloseProjekt(deep);
}

TEST_F(WaveProjectLoadingTest, AFailedWriteLeavesTheTargetAsItWas) {
    const std::string source = folder.file("src.wav");
    ASSERT_TRUE(Run("sox -n -r 8000 -c 2 -b 16 " + Quoted(source) + " synth 0.3 sine 440"));
    ProjektInfo* p = LoadProjektByType(source.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
    ASSERT_NE(p, nullptr);
    // The save does not create missing folders; it answers 0, and the project stays usable for the
    // saves below.
    EXPECT_EQ(SaveProjektAsWaveFile(folder.file("no/such/folder/x.wav").c_str(), p), 0);
    // Written over its own file, the project's audio is read before the file is replaced.
    ASSERT_EQ(SaveProjektAsWaveFile(folder.file("copy.wav").c_str(), p), 1);
    // copy.wav has to be written first: it preserves the audio as it was, and after this line the
    // source itself can no longer serve as a reference.
    ASSERT_EQ(SaveProjektAsWaveFile(source.c_str(), p), 1);
    ExpectSameAudio(folder.file("copy.wav"), source);
    // The export passes the save's answer on.
    char out[MAX_PATH] = "";
    // With a name given the export needs no dialog, so this 0 comes from the failed save and not
    // from a cancelled choice.
    EXPECT_EQ(ExportWaveProjektDialog(p, out, folder.file("no/such/y.wav").c_str()), 0);
    EXPECT_EQ(ExportWaveProjektDialog(p, out, folder.file("exported.wav").c_str()), 1);
    EXPECT_TRUE(fs::exists(folder.file("exported.wav")));
    CloseProjekt(p);
}

// ---- Tempo adaption ---------------------------------------------------------------------------

int g_renders = 0;
// The hook is a plain function pointer and cannot carry test state, so the call count, the factor
// and the answer to give pass through these globals. They must be set before each adaption.
int g_renderAnswer = 1;
double g_tempoFactor = 0.0;
// Renders no audio at all. The test can therefore check the decision, the factor and the
// bookkeeping, but nothing about the sound.
int32_t RecordingRender(ProjektInfo*, ProjektInfo*, double tempoFactor, double, double) {
    ++g_renders;
    g_tempoFactor = tempoFactor;
    return g_renderAnswer;
}

TEST_F(WaveProjectLoadingTest, TempoAdaptionRendersACopyOnlyWhenItWorks) {
    const std::string source = folder.file("loop.wav");
    // Longer than 15 s: offline adaption through the long-file switch.
    ASSERT_TRUE(Run("sox -n -r 8000 -c 1 -b 16 " + Quoted(source) + " synth 16 sine 440"));
    ProjektInfo* arrangement = NewArrangement(1);
    arrangement->pi_Flags |= 0x20u; // takes tempo
    SetTempoAdaptionOptions(TTempoAdaptionOptions{0x80u, 0, 0});
    struct Case {
        const char* name;
        decltype(&RecordingRender) hook;
        int answer;
        bool copied;
    } cases[] = {
        {"no rendering registered", nullptr, 0, false},
        {"rendering fails", &RecordingRender, 0, false},
        {"rendering works", &RecordingRender, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjektInfo* p = LoadProjektByType(source.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
        ASSERT_NE(p, nullptr);
        // The project's own tempo is set by hand, after loading and before the adaption to 120.
        p->pi_BPMInitial = 100.0;
        const TWaveTempoHooks hooks{c.hook, nullptr};
        SetWaveTempoHooks(c.hook ? &hooks : nullptr);
        // Reset for each case, since the check below expects exactly one call or none.
        g_renders = 0;
        g_renderAnswer = c.answer;
        const int32_t before = ListedProjects();
        // The result is never null: it is p itself when nothing was rendered, or a new project
        // when the rendering succeeded.
        ProjektInfo* result = AdaptWaveProjektTempo(arrangement, p, 120.0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result != p, c.copied);
        EXPECT_EQ(g_renders, c.hook ? 1 : 0);
        if (c.copied) {
            // The renderer gets own tempo over target tempo, 100 / 120 = 0.8333. The real-time
            // factor in the next test runs the other way, 120 / 100 = 1.2, so the two must not be
            // mixed up.
            EXPECT_NEAR(g_tempoFactor, 100.0 / 120.0, 1e-9);
            EXPECT_NEAR(result->pi_BPMInitial, 120.0, 1e-9);
            // Once the copy carries the new tempo, the original must not be left with a tempo
            // multiple of its own.
            EXPECT_NEAR(p->pi_BPMMultipleToVIP, 1.0, 1e-9);
            // The copy goes together with its files, which the check for an empty HD folder after
            // the loop relies on. p is closed in every case, copied or not.
            CloseAndDeleteWaveProjekt(result);
        } else {
            EXPECT_EQ(ListedProjects(), before); // a failed copy is freed
            EXPECT_EQ(p->pi_BPMInitial, 100.0);
        }
        CloseProjekt(p);
    }
    // Holds for all three cases together: neither the failed copies nor the deleted one may leave
    // a file.
    EXPECT_TRUE(fs::is_empty(hd));
}

TEST_F(WaveProjectLoadingTest, ShortLoopsAdaptInRealTimeAndEqualTemposNotAtAll) {
    const std::string source = folder.file("short.wav");
    // Exactly 15 seconds, 120000 frames at 8000 Hz, tests the limit itself; the 16-second file of
    // the test before lies above it.
    ASSERT_TRUE(Run("sox -n -r 8000 -c 1 -b 16 " + Quoted(source) + " synth 15 sine 440"));
    ProjektInfo* arrangement = NewArrangement(1);
    arrangement->pi_Flags |= 0x20u;
    const TWaveTempoHooks hooks{&RecordingRender, nullptr};
    // A working renderer is registered on purpose, so zero renders below means that it was not
    // wanted, not that it was absent.
    SetWaveTempoHooks(&hooks);
    struct Case {
        const char* name;
        double tempo;
        double factor;
    } cases[] = {
        {"15.0 seconds count as short", 100.0, 1.2},
        {"equal within 0.000001", 120.0000005, 1.0},
        {"no tempo", 0.0, 1.0},
        {"tempo outside 2..480", 500.0, 1.0},
    };
    for (const Case& c : cases) {
        ProjektInfo* p = LoadProjektByType(source.c_str(), nullptr, WPL_KIND_MEDIA, 0, nullptr);
        ASSERT_NE(p, nullptr);
        p->pi_BPMInitial = c.tempo;
        g_renders = 0;
        // The same project comes back and merely notes the factor in pi_PendingTempoFactor.
        EXPECT_EQ(AdaptWaveProjektTempo(arrangement, p, 120.0), p) << c.name;
        EXPECT_EQ(g_renders, 0) << c.name;
        EXPECT_NEAR(p->pi_PendingTempoFactor, c.factor, 1e-9) << c.name;
        CloseProjekt(p);
    }
}

} // namespace

namespace {

// Sorted because directory iteration has no defined order, while the tests compare whole lists.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WaveProjectLoadingTest, HardDiskWaveProjectsAreDeletedWithTheirSampleFiles) {
    const std::string source = folder.file("big.wav");
    ASSERT_TRUE(Run("sox -n -r 48000 -c 2 -b 16 " + Quoted(source) + " synth 12 sine 300"));
    ProjektInfo* p = CreatePIForWaveOnly(nullptr, nullptr, source.c_str(), nullptr, 120.0, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    // Writes the .HDP file that the deletion below starts from. The path is built on the next
    // line, while p still exists.
    ASSERT_EQ(SaveWaveProjektHeader(p), 1);
    const std::string hdp = hd + p->pi_FileName;
    // Saved, the project's files outlive it.
    p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
    CloseProjekt(p);
    // The header and the one sample file are both there after closing, so a later empty listing is
    // due to the deletion.
    ASSERT_EQ(Listing(hd), (std::vector<std::string>{"big.HDP", "big.S0"}));
    shown.clear();
    EXPECT_EQ(DeleteHDProjektFiles(source.c_str(), 1, nullptr), 0); // a WAVE file is no such project
    EXPECT_EQ(shown.size(), 1u);
    // Without a header file of its first sample the project stays as it is.
    EXPECT_EQ(DeleteHDProjektFiles(hdp.c_str(), 0, nullptr), 1);
    // The answer 1 does not by itself mean that the files are gone, as this call gave 1 and left
    // both. The listing has to be checked as well.
    EXPECT_EQ(Listing(hd), (std::vector<std::string>{"big.HDP", "big.S0"}));
    // The text in the file is a mere filler. The file counts by its presence, and the deletion has
    // to remove it along with the other two.
    std::ofstream(hd + "big.H0") << "overview";
    EXPECT_EQ(DeleteHDProjektFiles(hdp.c_str(), 1, nullptr), 1);
    EXPECT_TRUE(Listing(hd).empty());
    EXPECT_TRUE(fs::exists(source));
}

} // namespace

namespace {

TEST_F(WaveProjectLoadingTest, NamesOfWaveProjectsAndRebuiltWavesAreFreeAndFit) {
    const std::string media = folder.file("Clip.AVI");
    std::ofstream(media) << "video";
    char out[MAX_PATH];
    struct Case {
        const char* name;
        BOOL inHd;
        // Ends in a slash in both cases, so the prefix check also proves that the name starts
        // directly in that folder.
        std::string folder;
    } cases[] = {{"own folder", FALSE, folder.str() + "/"}, {"HD folder", TRUE, hd}};
    for (const Case& c : cases) {
        MakeHdProjectName(out, media.c_str(), c.inHd, FALSE);
        const std::string first = out;
        EXPECT_EQ(first.substr(0, c.folder.size()), c.folder) << c.name;
        // The source's extension becomes part of the name in lower case: "Clip.AVI" gives
        // "Clip_avi".
        EXPECT_EQ(first.substr(c.folder.size(), 8), "Clip_avi") << c.name;
        EXPECT_EQ(first.substr(first.size() - 4), ".HDP") << c.name;
        // Occupies the first name, so the second call with the same arguments has to find another
        // one that is free.
        std::ofstream(first) << "taken";
        MakeHdProjectName(out, media.c_str(), c.inHd, FALSE);
        EXPECT_NE(std::string(out), first) << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // Keeping the old extension in the name lets song.mp3 and a song.ogg beside it get different
    // WAVE names.
    ASSERT_EQ(MakeWaveNameForSource(out, (folder.str() + "/song.mp3").c_str()), 1);
    EXPECT_EQ(std::string(out), folder.str() + "/song_mp3.WAV");
    // 250 letters and the folder in front exceed MAX_PATH, so the function has to answer 0 and not
    // cut the name short.
    EXPECT_EQ(MakeWaveNameForSource(out, (folder.str() + "/" + std::string(250, 's') + ".mp3").c_str()), 0);
    // out still holds an earlier name here, so the empty string shows that a null source clears
    // the buffer.
    MakeHdProjectName(out, nullptr, FALSE, FALSE);
    EXPECT_STREQ(out, "");
}

TEST_F(WaveProjectLoadingTest, QuickPreviewsReadTheFileInPlaceAndAreReused) {
    const std::string source = folder.file("preview.wav");
    ASSERT_TRUE(Run("sox -n -r 22050 -c 2 -b 16 " + Quoted(source) + " synth 1 sine 440"));
    ProjektInfo* p = LoadWaveProjectQuick(source.c_str(), TRUE, FALSE, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pi_FileName, "preview.PRV");
    // Comparing with the full mask requires all of these bits; a plain test for nonzero would pass
    // with one of them.
    EXPECT_EQ(p->pi_Flags & 0x1030u, 0x1030u);
    EXPECT_EQ(p->pi_Periods, 22050);
    // The same pointer comes back, not a second project, so the single CloseProjekt below ends
    // both uses.
    EXPECT_EQ(LoadWaveProjectQuickWithTempo(source.c_str(), TRUE), p);
    EXPECT_EQ(LoadWaveProjectQuick(source.c_str(), FALSE, TRUE, nullptr), nullptr); // no media reader
    CloseProjekt(p);
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(WaveProjectLoadingTest, TheOldStyleImportTakesWavesAndNamesWhatItCannotRead) {
    const std::string source = folder.file("old.wav");
    ASSERT_TRUE(Run("sox -n -r 8000 -c 1 -b 8 -e unsigned " + Quoted(source) + " synth 0.5 sine 440"));
    // An 8-bit source is used, so the comparison below also shows that this path does not change
    // the sample width.
    ProjektInfo* p = ImportFileNameOldStyle(source.c_str(), 0, nullptr, 120.0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pi_SourceFileName, source.c_str());
    ASSERT_EQ(SaveProjektAsWaveFile(folder.file("old-out.wav").c_str(), p), 1);
    ExpectSameAudio(source, folder.file("old-out.wav"));
    CloseAndDeleteWaveProjekt(p);
    const std::string text = folder.file("notes.txt");
    std::ofstream(text) << "hello";
    shown.clear();
    EXPECT_EQ(ImportFileNameOldStyle(text.c_str(), 0, nullptr, 120.0), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    // The wording and line breaks differ from the message of LoadProjektByType, so the two texts
    // have to be kept apart.
    EXPECT_EQ(shown[0], "Le format de fichier de \n" + text + "\nne peut être lu.");
    EXPECT_TRUE(fs::exists(source));
}

} // namespace

namespace {

TEST_F(WaveProjectLoadingTest, TheNoiseSampleIsMadeAnewLikeItsModel) {
    const std::string source = folder.file("model.wav");
    ASSERT_TRUE(Run("sox -n -r 44100 -c 2 -b 16 " + Quoted(source) + " synth 0.5 sine 440"));
    ProjektInfo* model =
        CreatePIForWaveOnly(nullptr, nullptr, source.c_str(), nullptr, 120.0, nullptr, nullptr);
    ASSERT_NE(model, nullptr);
    // The third round asks for the first kind again while a project of that name has already been
    // made. It has to yield a new, complete project, and the lookup must find that one and not the
    // older.
    for (DWORD external : {0u, 1u, 0u}) {
        SCOPED_TRACE(external);
        ProjektInfo* noise = CreateNoiseSampleProjekt(model, 4410, external);
        ASSERT_NE(noise, nullptr);
        EXPECT_STREQ(noise->pi_FileName, external ? "NoiseSampleExtern.HDP" : "NoiseSample.HDP");
        EXPECT_EQ(noise->pi_Periods, 44100);
        // The lookup goes by kind, so the internal and the external noise sample can exist side by
        // side.
        EXPECT_EQ(FindNoiseSampleProjekt(external), noise);
        SampleInfo* t = CountedListFirst<SampleInfo>(noise->pi_SampleInfoList);
        ASSERT_NE(t, nullptr);
        // Channel count and rate come from the model; the length of 4410 is the caller's, a tenth
        // of a second at 44100 Hz.
        EXPECT_EQ(t->si_Channels, 2);
        EXPECT_EQ(fs::canonical(noise->pi_DirName), fs::canonical(hd));
    }
    // Without a model there is no format to copy, and a length of 0 gives no audio. Both are
    // answered with null.
    EXPECT_EQ(CreateNoiseSampleProjekt(nullptr, 10, 0), nullptr);
    EXPECT_EQ(CreateNoiseSampleProjekt(model, 0, 0), nullptr);
    CloseAndDeleteWaveProjekt(model);
}

} // namespace

namespace {

TEST_F(WaveProjectLoadingTest, AReaderKindProjectIsReadOnlyAndNamedForItsLoader) {
    const std::string source = folder.file("stream.wav");
    ASSERT_TRUE(Run("sox -n -r 8000 -c 1 -b 16 " + Quoted(source) + " synth 0.5 sine 440"));
    ProjektInfo* p = LoadHDProjektBody(nullptr, nullptr, WPL_KIND_READER_MEDIA, source.c_str(), nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Flags & 0x30u, 0x30u);
    // The name is built from the source's base name with .HDP and can be asked for without the
    // project. It must agree with the project's own file name.
    EXPECT_STREQ(GetTemporaryImportName(), "stream.HDP");
    EXPECT_STREQ(p->pi_FileName, "stream.HDP");
    CloseProjekt(p);
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(WaveProjectLoadingTest, AnEditedWaveGoesBackToItsOwnFileAndACancelledExportWritesNothing) {
    const std::string source = folder.file("own.wav"), copy = folder.file("own-copy.wav");
    ASSERT_TRUE(Run("sox -n -r 8000 -c 2 -b 8 -e unsigned " + Quoted(source) + " synth 0.5 sine 440"));
    fs::copy_file(source, copy);
    ProjektInfo* p = CreatePIForWaveOnly(nullptr, nullptr, copy.c_str(), nullptr, 120.0, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    // Removing the file proves two things at once: the project holds its audio itself, and the
    // save below really creates the file anew.
    fs::remove(copy);
    ASSERT_EQ(SaveProjektAsWaveFile(p), 1); // the arrangement save's form: its own path
    ExpectSameAudio(source, copy);
    // Headless, the file dialog counts as cancelled: 1, and nothing written.
    const auto before = fs::directory_iterator(folder.path());
    const size_t files = std::distance(fs::begin(before), fs::end(before));
    char out[MAX_PATH] = "";
    // A cancelled dialog gives the same 1 as a successful export, so the answer cannot show
    // whether a file was written. The entry count has to.
    EXPECT_EQ(ExportWaveProjektDialog(p, out, nullptr), 1);
    const auto after = fs::directory_iterator(folder.path());
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::begin(after), fs::end(after))), files);
    CloseAndDeleteWaveProjekt(p);
}

} // namespace
