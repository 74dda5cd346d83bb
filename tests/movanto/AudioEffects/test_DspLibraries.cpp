// The DSP effect libraries: the loader's cache and reports over libraries that are missing, broken
// or misbehaving, the built libraries through the loader and the factory, their exports read by
// nm, and the dynamics library against ladspa-sdk's applyplugin running the same plug-in.
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/DspLibraries.h"
#include "TestEffects.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <win32/messagebox.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Holds copies of what the callback was given, so a test can look at a report after the call that
// made it has returned.
struct Report {
    int32_t code;
    std::string library;
    int32_t type;
    DspLibraryErrorRecord record;
};

// A cache over a folder whose reports are kept.
struct RecordingCache {
    // The callback captures this, so the object has to stay at its address for as long as the
    // cache may report. A null library name is kept as an empty string and a null record as a
    // default one.
    explicit RecordingCache(const std::string& folder)
        : cache(folder, [this](int32_t code, const char* lib, int32_t type, const DspLibraryErrorRecord* r) {
              reports.push_back(Report{code, lib ? lib : "", type, r ? *r : DspLibraryErrorRecord{}});
          }) {}
    // Declared before the cache, so the list exists before the cache is built and outlives it: a
    // report made during either step still has somewhere to go.
    std::vector<Report> reports;
    CDspLibraryCache cache;
};

// Puts a probe module under the file name the loader looks for. A failed copy throws, which fails
// the test at once instead of looking like a missing library.
void CopyFile(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// Quietness belongs to the type and not to the library: 142 and 158 share DSP_DLL_15, yet only 158
// is quiet. Type 244 is quiet without having a library at all. Types without a library, including
// 0, 1000 and -1, must give an empty string, since EXPECT_STREQ does not accept a null pointer as
// equal to one.
TEST(DspLibraries, LibraryRowsAndQuietTypes) {
    const struct {
        int32_t type;
        const char* library;
        bool quiet;
    } cases[] = {
        {237, "DSP_DLL_01", true},
        {400, "DSP_DLL_01", true},
        {238, "DSP_DLL_02", true},
        {235, "DSP_DLL_03", false},
        {193, "DSP_DLL_04", false},
        {194, "DSP_DLL_05", true},
        {363, "DSP_DLL_06", true},
        {236, "DSP_DLL_13", true},
        {142, "DSP_DLL_15", false},
        {158, "DSP_DLL_15", true},
        {151, "DSP_DLL_16", false},
        {101, "DSP_DLL_18", false},
        {244, "", true},
        {171, "", false},
        {0, "", false},
        {1000, "", false},
        {-1, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(GetDspLibraryName(c.type), c.library) << c.type;
        EXPECT_EQ(IsQuietDspType(c.type), c.quiet) << c.type;
    }
}

TEST(DspLibraries, ReportTextsNameTheLibraryFileAndTheEffect) {
    std::string message, log;
    DspLibraryErrorRecord r;
    r.path = "/nowhere/DSP_DLL_04.dll";
    r.major = 3;
    r.minor = 7;
    r.lastError = 126;
    ASSERT_TRUE(FormatDspLibraryReport(DSP_REPORT_NOT_FOUND, "DSP_DLL_04", 193, &r, &message, &log));
    EXPECT_EQ(message, "Could not find: DSP_DLL_04.dll (Declipper).");
    // The file does not exist, so the version stays empty and no date or size line appears; the
    // numbers come straight from the record. The rule of 70 dashes closes each log entry.
    const std::string expected = "Library Information:\n\nFullpath:/nowhere/DSP_DLL_04.dll\nFileVersion: \n"
                                 "IMaj:3\nIMin:7\nWin32 Error Code:126\n\n\n"
                                 "Error message:\n\nCould not find: DSP_DLL_04.dll (Declipper) - Effect: "
                                 "\"Declipper\" [193].\n\n" +
                                 std::string(70, '-') + "\n";
    EXPECT_EQ(log, expected);

    // The factory's codes come without library and record.
    ASSERT_TRUE(
        FormatDspLibraryReport(FACTORY_REPORT_LIBRARY_ONLY_FAILED, nullptr, 101, nullptr, &message, &log));
    EXPECT_EQ(message, "Internal DSP error: Effect \"Graph EQ\" will be ignored.");
    EXPECT_EQ(log,
              "Error message:\n\nInternal DSP error: Effect will be ignored. DLL-ONLY creation. \"Graph EQ\" "
              "[101]\n\n" +
                  std::string(70, '-') + "\n");
    ASSERT_TRUE(
        FormatDspLibraryReport(DSP_REPORT_MAIN_GAVE_NULL, "DSP_DLL_13", 236, nullptr, &message, &log));
    EXPECT_NE(log.find("Unknown Internal DSP error: \"DSP_DLL_13.dll (Dynamics)\" [236]"), std::string::npos);

    // A file that is there shows its date and size.
    testsupport::ScopedTempDir dir;
    r.path = dir.file("DSP_DLL_04.dll");
    // The temporary stream is closed at the end of this statement, so all 5 bytes are on disk
    // before the report reads the file's size.
    std::ofstream(r.path) << "12345";
    ASSERT_TRUE(FormatDspLibraryReport(DSP_REPORT_LOAD_FAILED, "DSP_DLL_04", 193, &r, &message, &log));
    EXPECT_NE(log.find("\nSize: 5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nDate: "), std::string::npos) << log;

    // Codes without texts report nothing.
    for (int32_t code : {0, 1, 8, 16})
        EXPECT_FALSE(FormatDspLibraryReport(code, "DSP_DLL_04", 193, nullptr, &message, &log)) << code;
}

// The program's report shows the message and writes the log text, except for the quiet types.
TEST(DspLibraries, ProgramReportsAreShownAndLoggedButNotForQuietTypes) {
    modeltest::TraceLogCapture log;
    std::vector<std::string> shown;
    // The hook answers each message box with its default, so nothing waits for a user, and keeps
    // the text for the checks.
    win32::AnswerHook old = win32::SetAnswerHook([&](const win32::Question& q) {
        shown.push_back(q.text);
        return q.defaultAnswer;
    });
    DspLibraryErrorRecord r;
    r.path = "/nowhere/DSP_DLL_05.dll";
    // The quiet type goes first: if it were shown, there would be two texts and the first would
    // name DSP_DLL_05.
    ReportDspLibraryError(DSP_REPORT_MAIN_MISSING, "DSP_DLL_05", 194, &r);
    r.path = "/nowhere/DSP_DLL_04.dll";
    ReportDspLibraryError(DSP_REPORT_NOT_FOUND, "DSP_DLL_04", 193, &r);
    // Put back before the first ASSERT, which leaves the test on failure; the hook refers to the
    // local vector and must not outlive it.
    win32::SetAnswerHook(old);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Could not find: DSP_DLL_04.dll (Declipper).");
    EXPECT_TRUE(log.Has("Could not find: DSP_DLL_04.dll (Declipper) - Effect: \"Declipper\" [193]."));
    EXPECT_TRUE(log.Has("Fullpath:/nowhere/DSP_DLL_04.dll"));
    EXPECT_FALSE(log.Has("MainProcMissing"));
}

// Each way a library can fail is reported once with its code, then the type is never tried again.
TEST(DspLibraries, FailuresAreReportedOnceAndNeverRetried) {
    testsupport::ScopedTempDir dir;
    // A text file under a library's name gets past the search for the file and fails only when it
    // is loaded. No file is made for type 101, so that one fails a step earlier.
    std::ofstream(dir.file("DSP_DLL_04.dll")) << "not a module";
    CopyFile(DSPDLL_PROBE_NO_MAIN, dir.file("DSP_DLL_05.dll"));
    CopyFile(DSPDLL_PROBE_NULL, dir.file("DSP_DLL_13.dll"));
    CopyFile(DSPDLL_PROBE_THROW, dir.file("DSP_DLL_11.dll"));
    // The loaded column tells how far the loader came: a module that opened stays in its entry
    // with a count of 1 even though its entry point was missing, gave null or threw.
    const struct {
        int32_t type;
        int32_t code;
        bool loaded;
        int32_t major, minor;
    } cases[] = {
        {101, DSP_REPORT_NOT_FOUND, false, 0, 0},     // no file
        {193, DSP_REPORT_LOAD_FAILED, false, 0, 0},   // a file that is no module
        {194, DSP_REPORT_MAIN_MISSING, true, 0, 0},   // quiet type: still marked failed
        {236, DSP_REPORT_MAIN_GAVE_NULL, true, 3, 7}, // the numbers the library wrote back
        {240, DSP_REPORT_MAIN_GAVE_NULL, true, 8, 1}, // it threw: ours, as handed over
    };
    RecordingCache rc(dir.path().string());
    for (const auto& c : cases) {
        // Emptied for each row, so the count of 1 below belongs to this type alone.
        rc.reports.clear();
        TAudioEffectSettings s = aetest::Settings(0x20);
        EXPECT_EQ(rc.cache.Create(c.type, &s, 0), nullptr) << c.type;
        ASSERT_EQ(rc.reports.size(), 1u) << c.type;
        const Report& r = rc.reports[0];
        EXPECT_EQ(r.code, c.code) << c.type;
        EXPECT_EQ(r.library, GetDspLibraryName(c.type));
        EXPECT_EQ(r.record.path, dir.file(r.library + ".dll"));
        EXPECT_EQ(r.record.major, c.major) << c.type;
        EXPECT_EQ(r.record.minor, c.minor) << c.type;
        EXPECT_TRUE(rc.cache.IsEntryFailed(c.type));
        const DspLibraryEntry e = rc.cache.GetEntry(c.type);
        EXPECT_EQ(e.module != nullptr, c.loaded) << c.type;
        EXPECT_EQ(e.loadCount, c.loaded ? 1 : 0) << c.type;

        // The second call must stop at the failed mark: still null, but the list of reports does
        // not grow.
        EXPECT_EQ(rc.cache.Create(c.type, &s, 0), nullptr);
        EXPECT_EQ(rc.reports.size(), 1u) << c.type << ": reported again";
    }
    // Unloading keeps the failed marks.
    rc.cache.Unload();
    for (const auto& c : cases) {
        EXPECT_EQ(rc.cache.GetEntry(c.type).module, nullptr);
        EXPECT_TRUE(rc.cache.IsEntryFailed(c.type));
    }
}

TEST(DspLibraries, EveryLibraryExportsBothEntryPoints) {
    if (testsupport::RunCommand("command -v nm >/dev/null") != 0)
        GTEST_SKIP() << "binutils' nm is missing";
    int32_t libraries = 0;
    // Eighteen numbers are tried and 17 has no library, which leaves the 17 counted at the end.
    for (int n = 1; n <= 18; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "DSP_DLL_%02d.dll", n);
        const std::string path = std::string(DSPDLL_DIR) + "/" + name;
        if (n == 17) {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        std::string out;
        ASSERT_EQ(testsupport::RunCommand("nm -D --defined-only " + path, &out), 0) << path;
        // In nm's output T marks a global symbol in the code section. The blank before the name
        // and the line end after it make the match exact, so a C++-mangled or longer name would
        // not pass.
        EXPECT_NE(out.find(" T DspDllMain\n"), std::string::npos) << name;
        EXPECT_NE(out.find(" T FilterDspDllMsg\n"), std::string::npos) << name;
        ++libraries;
    }
    EXPECT_EQ(libraries, 17);
}

// What the libraries take from the program that loads them, the program defines and exports.
TEST(DspLibraries, TheProgramExportsWhatTheLibrariesNeed) {
    const std::string program = std::string(MOVANTO_BINARY_DIR) + "/movanto/movanto";
    if (!std::filesystem::exists(program) || testsupport::RunCommand("command -v nm >/dev/null") != 0)
        GTEST_SKIP() << "the program is not built or nm is missing";
    testsupport::ScopedTempDir dir;
    // Both lists are written with sort -u because comm, which compares them below, needs sorted
    // input.
    const std::string defined = dir.file("defined"), needed = dir.file("needed");
    // The program's exports and those of the libraries it links.
    ASSERT_EQ(
        testsupport::RunCommand("(nm -D --defined-only " + program + "; for l in $(ldd " + program +
                                " | awk '/=>/{print $3}'); do nm -D --defined-only $l; done) 2>/dev/null"
                                " | awk '{print $3}' | sed 's/@.*//' | sort -u > " +
                                defined),
        0);
    for (const char* lib : {"DSP_DLL_01", "DSP_DLL_03", "DSP_DLL_13"}) {
        std::string missing;
        // nm prints no address for undefined symbols, so the name is in column 2 here and in
        // column 3 for defined ones; sed cuts version suffixes that start with @. comm -23 keeps
        // the names found only in the needed list, and grep drops optional references that the
        // toolchain adds itself. grep exits with 1 when it prints no line, so the expected status
        // 1 means that nothing is missing.
        ASSERT_EQ(testsupport::RunCommand("nm -D --undefined-only " + std::string(DSPDLL_DIR) + "/" + lib +
                                              ".dll | awk '{print $2}' | sed 's/@.*//' | sort -u > " +
                                              needed + " && comm -23 " + needed + " " + defined +
                                              " | grep -v '^_ITM_\\|^__gmon'",
                                          &missing),
                  1)
            << lib << " needs what the program lacks:\n"
            << missing;
    }
}

// The built libraries supply the library-only types with the parameters the program sets, and
// leave the library-first types to the host's class without a report.
TEST(DspLibraries, BuiltLibrariesSupplyTheirTypes) {
    RecordingCache rc(DSPDLL_DIR);
    // Each type is listed with parameter ids that the effect has to know; a negative answer to the
    // range query below would mean an unknown id.
    const struct {
        int32_t type;
        std::vector<int32_t> ids;
    } supplied[] = {
        {235, {13, 27, 30, 33, 36, 39, 7, 9}},
        {236, {0, 1, 2, 3, 4, 5, 6}},
        {237, {0, 6, 31}},
        {400, {31}},
        {401, {31}},
        {240, {0, 6}},
        {241, {0, 1, 1017, 1019}},
        {242, {0, 1, 2, 17}},
    };
    for (const auto& c : supplied) {
        TAudioEffectSettings s = aetest::Settings(0x20);
        IAudioEffect* e = rc.cache.Create(c.type, &s, 0);
        ASSERT_NE(e, nullptr) << c.type;
        EXPECT_EQ(e->GetTypeId(), c.type);
        EXPECT_STREQ(e->GetName(), GetEffectTypeName(c.type, false));
        for (int32_t id : c.ids) {
            float lo = 0, hi = 0, def = 0;
            EXPECT_GE(e->GetParameterRangeById(id, &lo, &hi, &def), 0) << c.type << " id " << id;
        }
        // Create hands the effect to the caller. It is released before the cache goes, because its
        // code lives in the library that the cache keeps loaded.
        e->Release();
    }
    // The library-first types: no effect, no report, not failed, not asked again.
    for (int32_t type : {101, 102, 142, 143, 144, 150, 156, 193, 203, 353, 363}) {
        TAudioEffectSettings s = aetest::Settings(0x20);
        // Null alone does not tell a declined type from a failed one. Declined leaves the failed
        // mark unset and makes no report, which is what lets the factory go on to the host's own
        // class.
        EXPECT_EQ(rc.cache.Create(type, &s, 0), nullptr) << type;
        EXPECT_FALSE(rc.cache.IsEntryFailed(type)) << type;
        EXPECT_TRUE(rc.cache.GetEntry(type).declined) << type;
    }
    EXPECT_TRUE(rc.reports.empty());
    // Types no installed library does the work of are refused, not played through unchanged:
    // the library gives nothing, the loader reports 15 (shown for 151 only, the others are
    // quiet types) and never asks again.
    for (int32_t type : {151, 194, 234, 238, 239}) {
        TAudioEffectSettings s = aetest::Settings(0x20);
        EXPECT_EQ(rc.cache.Create(type, &s, 0), nullptr) << type;
        EXPECT_TRUE(rc.cache.IsEntryFailed(type)) << type;
        ASSERT_FALSE(rc.reports.empty()) << type;
        // Here the same null return counts as a failure. The recorder sits below the quiet-type
        // filter, so it sees the reports of the quiet types too.
        EXPECT_EQ(rc.reports.back().code, DSP_REPORT_MAIN_GAVE_NULL) << type;
        EXPECT_EQ(rc.reports.back().type, type);
        EXPECT_EQ(IsQuietDspType(type), type != 151) << type;
    }
    // The eleven declined types added nothing to the list, so these five reports come from the
    // five refused types, one each.
    EXPECT_EQ(rc.reports.size(), 5u);
    // Three types of one library: three loads, freed as often.
    for (int32_t type : {142, 143, 144})
        EXPECT_EQ(rc.cache.GetEntry(type).loadCount, 1) << type;
    // Unloading has to clear the module in each type's entry, also where several types share a
    // library, as 142 to 144 do.
    rc.cache.Unload();
    for (int32_t type : {142, 235})
        EXPECT_EQ(rc.cache.GetEntry(type).module, nullptr);
}

// The factory with the libraries registered: a library-only type comes from its library, a
// library-first type from the registered class without a report.
TEST(DspLibraries, FactoryBuildsLibraryEffectsAndFallsBackForLibraryFirstTypes) {
    // The services take lambdas without captures, which can still reach a static variable; that is
    // why the cache is found through this pointer and not captured.
    static RecordingCache* rc = nullptr;
    RecordingCache local(DSPDLL_DIR);
    rc = &local;
    // The three entries create an effect, take a report and tell whether a type has failed. The
    // report's record arrives untyped and is dropped, as only the code is checked here.
    const DspLibraryServices services{
        [](int32_t t, TAudioEffectSettings* s, uint32_t f) { return rc->cache.Create(t, s, f); },
        [](int32_t code, const char* lib, int32_t type, const void*) {
            rc->reports.push_back(Report{code, lib ? lib : "", type, {}});
        },
        [](int32_t t) { return rc->cache.IsEntryFailed(t); }};
    SetDspLibraryServices(&services);
    // A class for 193 may already be registered in this process. The test adds its gain effect
    // only if there is none and later takes back only what it added.
    const bool hadClass = HasAudioEffectClass(193);
    if (!hadClass)
        RegisterAudioEffectClass(193, [](int32_t type, const TAudioEffectSettings* s) -> IAudioEffect* {
            (void)type;
            return new aetest::CGainEffect(s);
        });

    TAudioEffectSettings s = aetest::Settings(0x20);
    // The null class result of a library is never needed here: 236 is built by its library and
    // reports its own type id.
    IAudioEffect* dyn = CreateAudioEffect(236, &s, 0, nullptr);
    ASSERT_NE(dyn, nullptr);
    EXPECT_EQ(dyn->GetTypeId(), 236);
    dyn->Release();
    // The library declines 193, so the factory has to fall back to the registered class, and the
    // report list must still be empty afterwards.
    IAudioEffect* own = CreateAudioEffect(193, &s, FACTORY_DSP_PASS, nullptr);
    ASSERT_NE(own, nullptr);
    if (!hadClass) {
        EXPECT_NE(dynamic_cast<aetest::CGainEffect*>(own), nullptr);
    }
    EXPECT_TRUE(local.reports.empty());
    own->Release();
    // Library only asked of a library-first type: nothing, reported by the factory.
    EXPECT_EQ(CreateAudioEffect(193, &s, FACTORY_LIBRARY_ONLY, nullptr), nullptr);
    EXPECT_TRUE(local.reports.size() == 1 && local.reports[0].code == FACTORY_REPORT_LIBRARY_ONLY_FAILED);

    if (!hadClass)
        RegisterAudioEffectClass(193, nullptr);
    // The registered lambdas use the local cache through rc, so they are taken out before the
    // cache goes out of scope; a later call would otherwise reach a destroyed object.
    SetDspLibraryServices(nullptr);
    rc = nullptr;
}

// Runs an effect over interleaved stereo floats in blocks of 1024 frames.
std::vector<float> RunBlocks(IAudioEffect* e, std::vector<float> samples, size_t block = 2048) {
    TAudioEffectSettings s = aetest::Settings(0x20);
    e->GlobalPlayStart(&s);
    e->SetProperty(4, 7);
    e->SetProperty(5, 7);
    e->LocalPlayStart(0);
    TAEISpecificData master{0, nullptr, 0, 0, nullptr};
    std::vector<float> out;
    for (size_t at = 0; at < samples.size(); at += block) {
        // Each call gets a full block, and a short tail is padded with zeros. Four input floats
        // run as 2048, of which 2044 are silence, and only the first n = 4 are kept.
        std::vector<float> b(block, 0.0f);
        const size_t n = std::min(block, samples.size() - at);
        std::copy(samples.begin() + static_cast<long>(at), samples.begin() + static_cast<long>(at + n),
                  b.begin());
        // Sizes and the answer are in bytes: 2048 floats are handed over as 8192, and r / 4 turns
        // the answer back into floats. A failed block adds no output, so the callers' size checks
        // notice it as well.
        const int32_t r = e->DoEffect(b.data(), static_cast<int32_t>(block * 4), -1, &master, nullptr);
        EXPECT_GT(r, 0);
        if (r > 0)
            out.insert(out.end(), b.begin(), b.begin() + std::min<long>(r / 4, static_cast<long>(n)));
    }
    e->GlobalPlayStop();
    return out;
}

TEST(DspLibraries, StereoEnhancerWidthsAndChannelCopies) {
    RecordingCache rc(DSPDLL_DIR);
    const std::vector<float> in = {0.3f, -0.1f, 0.2f, 0.4f};
    const float third = 1.0f / 3.0f;
    // Two frames, (0.3, -0.1) and (0.2, 0.4), are enough to check by hand. Width 0 puts 2/3 of the
    // sum in both channels: 2/3 * 0.2 = 0.133 for the first frame. Width 200 gives 4/3 of the
    // difference with opposite signs: 4/3 * 0.4 = 0.533 on the left and -0.533 on the right. Copy
    // 1 repeats the left channel, 2 the right, and 3 swaps them.
    const struct {
        float enhance, leftVol, leftInvert, copy;
        std::vector<float> expected;
    } cases[] = {
        {100, 0, 0, 0, {0.3f, -0.1f, 0.2f, 0.4f}},                                              // unchanged
        {0, 0, 0, 0, {2 * third * 0.2f, 2 * third * 0.2f, 2 * third * 0.6f, 2 * third * 0.6f}}, // mono
        {200, 0, 0, 0, {4 * third * 0.4f, -4 * third * 0.4f, -4 * third * 0.2f, 4 * third * 0.2f}},
        {100, -100, 0, 0, {0.0f, -0.1f, 0.0f, 0.4f}}, // the minimum silences
        {100, 0, 1, 0, {-0.3f, -0.1f, -0.2f, 0.4f}},
        {100, 0, 0, 1, {0.3f, 0.3f, 0.2f, 0.2f}},
        {100, 0, 0, 2, {-0.1f, -0.1f, 0.4f, 0.4f}},
        {100, 0, 0, 3, {-0.1f, 0.3f, 0.4f, 0.2f}},
    };
    for (const auto& c : cases) {
        // A new effect for each row, with all four parameters set, so no value is carried over
        // from the row before.
        TAudioEffectSettings s = aetest::Settings(0x20);
        IAudioEffect* e = rc.cache.Create(235, &s, 0);
        ASSERT_NE(e, nullptr);
        e->SetParameterValueById(13, c.enhance, false, false);
        e->SetParameterValueById(27, c.leftVol, false, false);
        e->SetParameterValueById(33, c.leftInvert, false, false);
        e->SetParameterValueById(39, c.copy, false, false);
        const std::vector<float> out = RunBlocks(e, in);
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6) << c.enhance << "/" << c.copy << " at " << i;
        e->Release();
    }
}

// Writes interleaved stereo only: two channels, 4 bytes per frame and rate * 4 bytes per second
// are fixed in the header. Numbers go out in the machine's byte order, which has to be
// little-endian for RIFF.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36. For 16384 frames data is 65536 and the size field 65572.
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4), u32(36 + data), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(2),
        u32(static_cast<uint32_t>(rate)), u32(static_cast<uint32_t>(rate) * 4), u16(4), u16(16),
        f.write("data", 4), u32(data);
    f.write(reinterpret_cast<const char*>(samples.data()), data);
}

// The 16-bit samples of a RIFF WAVE file's "data" chunk, every chunk size checked against the file.
bool ReadWavData(const std::string& path, std::vector<int16_t>* out) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves b empty and ends here too, so the caller gets false
    // and not an empty signal.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = 0;
        std::memcpy(&size, b.data() + at + 4, 4);
        // The loop condition guarantees that 8 header bytes remain, so the subtraction cannot
        // wrap; adding size to at instead could overflow where size_t has 32 bits.
        if (size > b.size() - at - 8)
            return false;
        if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // An odd last byte is dropped by the division, and the copy uses the rounded size, so
            // it stays within both buffers.
            out->resize(size / 2);
            std::memcpy(out->data(), b.data() + at + 8, out->size() * 2);
            return true;
        }
        // RIFF chunks start at even offsets, and the pad byte is not part of the size: a chunk of
        // 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

TEST(DspLibraries, DynamicsMatchApplypluginRunningSc4) {
    if (testsupport::RunCommand("command -v applyplugin >/dev/null") != 0 ||
        !std::filesystem::exists("/usr/lib/ladspa/sc4_1882.so"))
        GTEST_SKIP() << "ladspa-sdk or swh-plugins is missing";
    testsupport::ScopedTempDir dir;
    const int32_t rate = 44100, frames = 16 * 1024;
    std::vector<int16_t> in(2 * frames);
    for (int32_t i = 0; i < frames; ++i) {
        const double env = i < frames / 2 ? 1.0 : 0.25; // a loud half, then a quiet one
        // The second term is repeatable noise: the remainder runs from 0 to 2000, so it adds -1000
        // to 1000. The peak stays within 15000 and fits 16 bits. The step in level makes the
        // compressor change its gain within the run, so its timing is compared and not just a
        // fixed gain.
        in[2 * i] = static_cast<int16_t>(env * (14000 * std::sin(i * 0.031) + (i * 7919 % 2001) - 1000));
        in[2 * i + 1] = static_cast<int16_t>(env * 11000 * std::cos(i * 0.0173));
    }
    WriteWav(dir.file("in.wav"), in, rate);
    // The same seven values go to applyplugin as arguments and to the effect as ids 0 to 6, so
    // their order must match the plug-in's control ports.
    const float controls[7] = {0.5f, 10.0f, 100.0f, -20.0f, 4.0f, 3.0f, 6.0f};
    std::string args;
    for (float c : controls)
        args += " " + std::to_string(c);
    ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa applyplugin " + dir.file("in.wav") + " " +
                                      dir.file("ref.wav") + " sc4_1882.so sc4" + args + " >/dev/null 2>&1"),
              0);
    std::vector<int16_t> ref;
    ASSERT_TRUE(ReadWavData(dir.file("ref.wav"), &ref));
    // The reference may be longer than the input; only the first in.size() samples are compared.
    ASSERT_GE(ref.size(), in.size());

    RecordingCache rc(DSPDLL_DIR);
    // Blocks of 1024 frames, and the whole signal as one block, which the library runs in chunks.
    for (size_t block : {size_t{2048}, in.size()}) {
        SCOPED_TRACE(block);
        TAudioEffectSettings s = aetest::Settings(0x20);
        s.sampleRate = rate;
        IAudioEffect* e = rc.cache.Create(236, &s, 0);
        ASSERT_NE(e, nullptr);
        // The rate is given both in the settings and as a property before the parameters and the
        // run, so that the effect works at the rate written into the reference's input file.
        e->SetProperty(1, rate);
        for (int32_t id = 0; id < 7; ++id)
            e->SetParameterValueById(id, controls[id], false, false);
        std::vector<float> f(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            f[i] = in[i] / 32768.0f;
        const std::vector<float> out = RunBlocks(e, f, block);
        e->Release();
        ASSERT_EQ(out.size(), in.size());
        int32_t worst = 0, changed = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            // Undoes the division by 32768 and clamps first: a float of 1.0 would become 32768,
            // one more than 16 bits can hold.
            const long ours = std::lround(std::fmax(-32768.0, std::fmin(32767.0, out[i] * 32768.0)));
            worst = std::max(worst, static_cast<int32_t>(std::labs(ours - ref[i])));
            // Counts samples that moved by more than 2, beyond what rounding explains. More than
            // 8192 of the 32768 must have changed, so an effect that passes its input through
            // cannot satisfy the test.
            changed += std::labs(ours - in[i]) > 2;
        }
        // One step of difference is allowed for the rounding between floats and 16-bit samples; a
        // block border that reset the compressor's state would show up as more.
        EXPECT_LE(worst, 1);
        EXPECT_GT(changed, frames / 2) << "the compressor left the signal alone";
    }
}

// The vocoder imposes the left channel's spectral envelope on the right channel: the same
// samples as applyplugin running swh's vocoder on the same two-channel file; a mono block, which
// has no carrier, fails and stays as it was.
TEST(DspLibraries, VocoderMatchesApplypluginAndRefusesMono) {
    if (testsupport::RunCommand("command -v applyplugin >/dev/null") != 0 ||
        !std::filesystem::exists("/usr/lib/ladspa/vocoder_1337.so"))
        GTEST_SKIP() << "ladspa-sdk or swh-plugins is missing";
    testsupport::ScopedTempDir dir;
    const int32_t rate = 44100, frames = 16 * 1024;
    std::vector<int16_t> in(2 * frames);
    for (int32_t i = 0; i < frames; ++i) {
        // A voice-like left: a 150 Hz buzz whose loudness and brightness move; a sawtooth right.
        const double t = i / static_cast<double>(rate);
        const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 3.0 * t);
        // At full envelope the sum stays within 9000 * 1.5 = 13500, so the cast to 16 bits does
        // not overflow. The sawtooth on the right runs from -12000 to just under 12000.
        in[2 * i] = static_cast<int16_t>(
            9000 * env * (std::sin(2 * M_PI * 150 * t) + 0.5 * std::sin(2 * M_PI * 1200 * t)));
        in[2 * i + 1] = static_cast<int16_t>(12000 * (2.0 * std::fmod(220.0 * t, 1.0) - 1.0));
    }
    WriteWav(dir.file("in.wav"), in, rate);
    // All 18 controls start at 1 and three are changed. One band differs from the rest, so values
    // assigned to the wrong ids would show in the comparison.
    std::vector<float> controls(18, 1.0f);
    controls[0] = 12.0f; // bands
    controls[1] = 0.0f;  // balance
    controls[4] = 0.5f;  // band 3 at half
    std::string args;
    for (float c : controls)
        args += " " + std::to_string(c);
    ASSERT_EQ(testsupport::RunCommand("LADSPA_PATH=/usr/lib/ladspa applyplugin " + dir.file("in.wav") + " " +
                                      dir.file("ref.wav") + " vocoder_1337.so vocoder" + args +
                                      " >/dev/null 2>&1"),
              0);
    std::vector<int16_t> ref;
    ASSERT_TRUE(ReadWavData(dir.file("ref.wav"), &ref));
    ASSERT_GE(ref.size(), in.size());

    RecordingCache rc(DSPDLL_DIR);
    TAudioEffectSettings s = aetest::Settings(0x20);
    s.sampleRate = rate;
    IAudioEffect* e = rc.cache.Create(242, &s, 0);
    ASSERT_NE(e, nullptr);
    e->SetProperty(1, rate);
    for (int32_t id = 0; id < 18; ++id)
        e->SetParameterValueById(id, controls[static_cast<size_t>(id)], false, false);
    std::vector<float> f(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        f[i] = in[i] / 32768.0f;
    const std::vector<float> out = RunBlocks(e, f);
    ASSERT_EQ(out.size(), in.size());
    int32_t worst = 0;
    double energy = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const long ours = std::lround(std::fmax(-32768.0, std::fmin(32767.0, out[i] * 32768.0)));
        worst = std::max(worst, static_cast<int32_t>(std::labs(ours - ref[i])));
        // Sums how far the output is from the input over all samples, so that matching the
        // reference cannot be the result of both leaving the signal as it was.
        energy += std::fabs(out[i] - f[i]);
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(energy, 100.0) << "the vocoder left the signal alone";

    // Mono: the block fails and keeps its samples.
    auto* own = dynamic_cast<CAudioEffect*>(e);
    ASSERT_NE(own, nullptr);
    // RunBlocks has ended its playback, so a new one is started before the format changes to mono.
    e->GlobalPlayStart(&s);
    e->SetProperty(11, 5); // mono float
    std::vector<float> mono(1024, 0.25f);
    // 1024 mono floats are passed as 4096 bytes. The refusal must come before anything is written,
    // which the comparison with 0.25 checks.
    EXPECT_LT(own->UserSynchronCalc(mono.data(), static_cast<int32_t>(mono.size() * 4), nullptr), 0);
    EXPECT_EQ(mono, std::vector<float>(1024, 0.25f));
    e->GlobalPlayStop();
    e->Release();
    // A block that cannot be processed is an error of that call, not of the library, so the loader
    // has nothing to report.
    EXPECT_TRUE(rc.reports.empty());
}

// The reverb takes the channels' mean and answers in stereo; the amp runs one instance per
// channel, so a silent channel stays silent.
TEST(DspLibraries, RoomAndAmpProcessThroughTheirPlugins) {
    if (!std::filesystem::exists("/usr/lib/ladspa/gverb_1216.so") ||
        !std::filesystem::exists("/usr/lib/ladspa/tap_tubewarmth.so"))
        GTEST_SKIP() << "swh-plugins or tap-plugins is missing";
    RecordingCache rc(DSPDLL_DIR);
    // 8192 stereo frames with a sine in the even positions only; the right channel stays at zero,
    // so anything found there later was put there by an effect.
    std::vector<float> in(2 * 8192, 0.0f);
    for (size_t i = 0; i < in.size() / 2; ++i)
        in[2 * i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));

    TAudioEffectSettings s = aetest::Settings(0x20);
    IAudioEffect* room = rc.cache.Create(240, &s, 0);
    ASSERT_NE(room, nullptr);
    const std::vector<float> wet = RunBlocks(room, in);
    room->Release();
    ASSERT_EQ(wet.size(), in.size());
    double right = 0;
    for (size_t i = 0; i < wet.size(); ++i) {
        // Checked for each sample before summing, because a reverb feeds its output back and one
        // NaN or infinity would make the sum meaningless.
        ASSERT_TRUE(std::isfinite(wet[i]));
        if (i % 2)
            right += std::fabs(wet[i]);
    }
    EXPECT_GT(right, 1.0) << "the reverb did not spread into the silent channel";

    // The same input now has to give the opposite answer: the amp must not let the left channel
    // leak into the right.
    IAudioEffect* amp = rc.cache.Create(241, &s, 0);
    ASSERT_NE(amp, nullptr);
    const std::vector<float> warm = RunBlocks(amp, in);
    amp->Release();
    ASSERT_EQ(warm.size(), in.size());
    double left = 0, diff = 0;
    right = 0;
    for (size_t i = 0; i < warm.size(); i += 2) {
        left += std::fabs(warm[i]);
        diff += std::fabs(warm[i] - in[i]);
        right += std::fabs(warm[i + 1]);
    }
    EXPECT_GT(left, 1.0);
    EXPECT_GT(diff, 1.0) << "the amp left the signal alone";
    // The limit is relative to the left channel, a thousandth of its sum, so a tiny offset from
    // the plug-in passes while real crosstalk does not.
    EXPECT_LT(right, 1e-3 * left);
    EXPECT_TRUE(rc.reports.empty());
}

} // namespace
