// Objects of files written by older releases: the comparison of the writer's release with the
// milestones, the steps each object takes, marker renumbering, the defaults and the plug-in
// classes; the size and position encodings against an outside model over every 16-bit value; the
// table of curve parameters.
#include "ObjectsFixture.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "objects/CurveParameterTable.h"
#include "objects/OldFileConversion.h"
#include "objects/SizePositionEncodings.h"
#include "objects/SizePositionGeometry.h"
#include "project/EffectPresetFiles.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace {

using objectstest::ObjectsTest;

// The outside model passes (its words go to the failure message otherwise).
void CheckOldFileModel(const std::string& args) {
    // The script's exit code decides the check, and 2>&1 adds its stderr to the captured text, so
    // a Python traceback shows up in the failure message. The expectation is non-fatal: the
    // calling test goes on after a mismatch.
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(std::string("/usr/bin/python3 '") + MOVANTO_SOURCE_DIR +
                                          "/tests/movanto/objects/old_file_checks.py' " + args + " 2>&1",
                                      &out),
              0)
        << args << ": " << out;
}

// One call of the comparison: a file's release, the milestone it is held against and the result.
// The loop below uses EXPECT_EQ, so a difference has to match to the last digit and not just in
// sign.
struct Comparison {
    FileVersionRecord record;
    VersionMilestone against;
    int64_t expected; // 1, -1 and 0 exactly; otherwise the sign
};

TEST(OldFileVersions, ComparisonWithMilestones) {
    // A file without a version record compares as 0, neither earlier nor later.
    const FileVersionRecord* none = nullptr;
    EXPECT_EQ(CompareFileVersion(none, 14, 2, 0, 0, 0), 0);
    const Comparison cases[] = {
        {MakeFileVersionRecord(16, 3, 0, 0, 0), {14, 2, 0, 0, 0}, 1},      // counterpart: equal gives 1
        {MakeFileVersionRecord(16, 3, 1, 0, 0), {14, 2, 0, 0, 0}, 1},      // later: positive (difference 1)
        {MakeFileVersionRecord(16, 2, 9, 0, 0), {14, 2, 0, 0, 0}, -65527}, // earlier: negative
        {MakeFileVersionRecord(22, 5, 0, 0, 0), {14, 2, 0, 0, 0}, -1},     // no row of line 22
        {MakeFileVersionRecord(15, 3, 0, 0, 0), {16, 4, 5, 0, 0}, 0},      // not a milestone
        {MakeFileVersionRecord(16, 4, 4, 0, 0), {16, 4, 5, 0, 0}, -1},     // same line: the difference
        {MakeFileVersionRecord(16, 4, 5, 0, 2), {16, 4, 5, 0, 0}, 2},      // second word decides
        {MakeFileVersionRecord(13, 9, 0, 0, 0), {14, 2, 0, 0, 0}, -1},     // old lines: line minus line
        {MakeFileVersionRecord(12, 1, 0, 0, 0), {16, 4, 5, 0, 0}, -4},
        {MakeFileVersionRecord(0, 9, 0, 0, 0), {14, 2, 0, 0, 0}, 0},      // unknown line
        {MakeFileVersionRecord(18, 0, 0, 0, 0), {14, 2, 0, 0, 0}, 4},     // no file version
        {MakeFileVersionRecord(17, 9, 0, 1, 0), {17, 9, 0, 0, 0}, 65536}, // same line, later third number
        {MakeFileVersionRecord(17, 9, 0, 0, 0), {16, 3, 0, 0, 0}, 1},     // from row 2 on
        {MakeFileVersionRecord(14, 3, 4, 0, 0), {16, 3, 5, 0, 0}, -1},    // row 8 for line 14
        {MakeFileVersionRecord(27, 1, 0, 0, 0), {25, 3, 0, 0, 0}, 65536},
        {MakeFileVersionRecord(27, 0, 0, 0, 1), {25, 3, 0, 0, 0}, 2}, // first word 0: line minus line
    };
    for (const Comparison& c : cases) {
        const VersionMilestone& m = c.against;
        EXPECT_EQ(CompareFileVersion(&c.record, m.line, m.a, m.b, m.c, m.d), c.expected)
            << "line " << c.record.productLine << " " << std::hex << c.record.version.fileVersionMS
            << " against " << std::dec << m.line << " " << m.a << "." << m.b << "." << m.c << "." << m.d;
    }
}

// The gates of each step by the writer's release and the object's format version, checked over a
// grid of records and versions against a model of the comparison written apart from the program.
TEST_F(ObjectsTest, StepsFollowTheOutsideModelOfTheGates) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    PlayListEntry* o = AddObject(a, 0, 0, 48000);
    SampleInfo picture{}, title{}, audio{};
    // The kind of material is one of the inputs of the gates, so the grid runs over a picture, a
    // title and a sound.
    picture.si_Flags = SI_PICTURE;
    title.si_Flags = SI_TITLE;
    audio.si_Flags = SI_WAVE;
    const std::string grid = dir.path().string() + "/steps.txt";
    FILE* out = std::fopen(grid.c_str(), "w");
    ASSERT_NE(out, nullptr);
    const int lines[] = {0, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 25, 27};
    const int versions[][4] = {{0, 0, 0, 0},     {2, 0, 0, 0}, {2, 5, 0, 0}, {3, 0, 0, 0}, {3, 5, 0, 0},
                               {4, 0, 0, 0},     {4, 0, 1, 0}, {4, 5, 0, 0}, {7, 5, 0, 0}, {7, 5, 1, 3},
                               {9, 0, 0, 0},     {9, 0, 1, 0}, {1, 0, 0, 0}, {2, 4, 9, 9}, {2, 5, 0, 1},
                               {3, 4, 65535, 0}, {1, 9, 0, 0}};
    for (SampleInfo* kind : {&picture, &title, &audio})
        for (int line : lines)
            for (const auto& v : versions)
                for (int format = 1; format <= 9; ++format)
                    for (uint32_t rotation : {0u, 1u})
                        for (uint32_t flags : {0u, 3u}) {
                            const FileVersionRecord r = MakeFileVersionRecord(line, v[0], v[1], v[2], v[3]);
                            // GetConversionSteps gets the kind and the rotation through the
                            // object, not as arguments, so both must be set before the call in the
                            // same row.
                            o->ple_Sample = kind;
                            o->ple_FXFlags = rotation;
                            // The model reads plain columns: ten numbers, of which the last is the
                            // step mask, then the comparison results appended below. A column
                            // added or moved here has to be added or moved in the script too.
                            std::fprintf(out, "%u %d %d %d %d %d %d %u %u %u", kind->si_Flags, line, v[0],
                                         v[1], v[2], v[3], format, rotation, flags,
                                         GetConversionSteps(o, format, &r, flags));
                            // the comparison itself against every milestone and three other releases
                            for (int32_t row = 0; row < GetVersionMilestoneCount(); ++row) {
                                // The milestones come from the program's own table, so a new
                                // milestone lengthens the rows. The casts match %lld, as int64_t
                                // need not be long long on a given platform.
                                const VersionMilestone& m = GetVersionMilestone(row);
                                std::fprintf(out, " %lld",
                                             static_cast<long long>(
                                                 CompareFileVersion(&r, m.line, m.a, m.b, m.c, m.d)));
                            }
                            for (const VersionMilestone& m :
                                 {VersionMilestone{16, 4, 5, 0, 0}, {15, 4, 0, 0, 0}, {14, 4, 0, 0, 0}})
                                std::fprintf(out, " %lld",
                                             static_cast<long long>(
                                                 CompareFileVersion(&r, m.line, m.a, m.b, m.c, m.d)));
                            std::fputc('\n', out);
                        }
    // Closing flushes the buffered rows; the script started next would otherwise read a truncated
    // grid.
    std::fclose(out);
    // The three SampleInfo are locals of this test and die before the fixture does, while the
    // object stays in the arrangement. Clearing the pointer keeps it from dangling during
    // teardown.
    o->ple_Sample = nullptr;
    CheckOldFileModel("steps " + grid);
}

TEST_F(ObjectsTest, FormatFiveObjectsTakeDefaultsResetsAndMoves) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    // The size steps need a picture resolution; the zoom folding checked below depends on it.
    a->pi_Res[0] = 720, a->pi_Res[1] = 576;
    SampleInfo video{};
    video.si_Flags = SI_VIDEO;
    PlayListEntry* o = AddObject(a, 0, 0, 48000);
    o->ple_Sample = &video;
    // A value in FXValues goes with a bit of the same number in FXActive, so the test sets both.
    // Effect 30 is to move to 36, and effect 37 is to be reset.
    o->ple_FXValues[30] = 1234;
    o->ple_FXActive.AtomicSetBit(30);
    o->ple_FXValues[37] = 999;
    o->ple_FXActive.AtomicSetBit(37);
    o->ple_FXValues[8] = -16384; // zoom 0.5 in the first encoding
    o->ple_FXActive.AtomicSetBit(8);
    o->ple_LoopStart = 100;
    o->ple_LoopEnd = 200;
    // With 1 as last argument FindRubberCurve creates a curve the object does not have yet; with
    // 0, as in the checks below, it just looks. Using 1 there would create curve 113 again and
    // spoil the check that it is gone.
    RubberCurve* plugin = FindRubberCurve(o, 113, 1);
    ASSERT_NE(plugin, nullptr);
    SetRubberCurveActive(o, 113);
    const FileVersionRecord r = MakeFileVersionRecord(15, 3, 0, 0, 0);
    // Format 4 lies below 5 and so brings in the format 5 step, whatever the release. The returned
    // mask names the steps taken.
    const uint32_t steps = ConvertReadObject(o, a, Track(a, 0), nullptr, 4, nullptr, &r);
    EXPECT_TRUE(steps & OLDSTEP_FORMAT_5);
    EXPECT_TRUE(o->ple_Flags2 & PLE2_OLD_FORMAT_OBJECT);
    EXPECT_FALSE(o->ple_FXActive.IsSet(30));
    EXPECT_TRUE(o->ple_FXActive.IsSet(36));
    EXPECT_EQ(o->ple_FXValues[36], 1234);
    EXPECT_FALSE(o->ple_FXActive.IsSet(37));
    // The curve has changed its number from 113 to 109 and is still active there: had the active
    // bit stayed behind on 113, the curve would exist without being switched on.
    EXPECT_EQ(FindRubberCurve(o, 113, 0), nullptr);
    EXPECT_NE(FindRubberCurve(o, 109, 0), nullptr);
    EXPECT_TRUE(o->ple_CurveActive.IsSet(109));
    // zoom 0.5 of the first encoding folded into width and height, both 1.0 before, and the object
    // brought to the current encoding: 0.5 each there
    EXPECT_FALSE(o->ple_FXActive.IsSet(8));
    EXPECT_EQ(o->ple_FXValues[9], StaticValueOfScale(0.5));
    EXPECT_EQ(o->ple_FXValues[10], StaticValueOfScale(0.5));
    // line 15 3.0 is after the 14.2 milestone's counterpart 2.5: loop points stay
    EXPECT_EQ(o->ple_LoopStart, 100);
    // Now 2.4 lies before the counterpart 2.5, and the loop is cleared. The call passes format 8,
    // while the one above left the loop alone even with format 4, so the reset hangs on the
    // release and not on the format.
    const FileVersionRecord old = MakeFileVersionRecord(15, 2, 4, 0, 0);
    ConvertReadObject(o, a, Track(a, 0), nullptr, 8, nullptr, &old);
    EXPECT_EQ(o->ple_LoopStart, 0);
    EXPECT_EQ(o->ple_LoopEnd, 0);
    // a current object of a current file takes no step, and without a record nothing happens
    PlayListEntry* current = AddObject(a, 0, 48000, 96000);
    current->ple_LoopStart = 5;
    const FileVersionRecord today = MakeFileVersionRecord(15, 4, 1, 0, 0);
    EXPECT_EQ(ConvertReadObject(current, a, Track(a, 0), nullptr, 8, nullptr, &today), 0u);
    // Without a record even format 1 triggers nothing: the missing release outweighs the old
    // format number. The loop start of 5 set above would show a reset made by either call.
    EXPECT_EQ(ConvertReadObject(current, a, Track(a, 0), nullptr, 1, nullptr, nullptr), 0u);
    EXPECT_EQ(current->ple_LoopStart, 5);
    o->ple_Sample = nullptr;
}

// Three small lookups that need no arrangement, hence TEST without the fixture: marker types by
// release, default values by effect number and effect numbers by plug-in class.
TEST(OldFileVersions, MarkersDefaultsAndPluginClasses) {
    struct Case {
        FileVersionRecord record;
        int32_t from, to;
    } cases[] = {
        {MakeFileVersionRecord(14, 4, 0, 1, 0), 3, 16}, {MakeFileVersionRecord(14, 4, 0, 1, 0), 5, 4},
        {MakeFileVersionRecord(14, 4, 0, 1, 0), 2, 2},  {MakeFileVersionRecord(15, 4, 0, 0, 7), 20, 19},
        {MakeFileVersionRecord(15, 4, 0, 1, 0), 3, 3},  {MakeFileVersionRecord(16, 4, 0, 0, 0), 5, 5},
        {MakeFileVersionRecord(14, 4, 0, 2, 0), 3, 3},
    };
    for (const Case& c : cases) {
        MarkerListEntry m{};
        m.mle_Type = c.from;
        RenumberMarkerType(&m, &c.record);
        EXPECT_EQ(m.mle_Type, c.to) << c.record.productLine << " " << c.from;
    }
    EXPECT_EQ(SFXGetDefaultValue(9), SCALE_NEUTRAL_VALUE);
    // The second argument is a fallback for numbers that have no default. Effect 6 has one, 0, so
    // the 77 is ignored, while 119 below hands back the 5 it was given.
    EXPECT_EQ(SFXGetDefaultValue(6, 77), 0);
    EXPECT_EQ(SFXGetDefaultValue(200, 77), 77); // a group has no default
    EXPECT_EQ(SFXGetDefaultValue(119, 5), 5);
    GUID g{};
    ASSERT_TRUE(com::GuidFromString("{A7ECBEF6-DA85-4D4C-9B84-E43D761B6DAB}", &g));
    EXPECT_EQ(GetEffectIdOfPluginClsid(g), 118);
    ASSERT_TRUE(com::GuidFromString("{BC213327-6458-4E0F-BEB1-A1AF3904F00B}", &g));
    EXPECT_EQ(GetEffectIdOfPluginClsid(g), 110);
    // One flipped bit in the first field must already miss the table; an unknown class gives -1,
    // not a nearby effect.
    g.Data1 ^= 1;
    EXPECT_EQ(GetEffectIdOfPluginClsid(g), -1);
}

// Every 16-bit value through the four encodings and back, compared by numpy with the formulas.
TEST_F(ObjectsTest, EncodingsMatchTheOutsideModelOverEveryValue) {
    // The static encoding puts 1.0 at -26215 and 2.0 at -19662, about 6553 steps per unit of
    // scale. The curve encoding has its zero at 1.0 instead, so a number means nothing without
    // knowing which encoding wrote it.
    EXPECT_EQ(StaticValueOfScale(1.0), -26215);
    EXPECT_EQ(StaticValueOfScale(2.0), -19662);
    EXPECT_EQ(CurveValueOfScale(1.0), 0);
    // 32768 is one more than a signed 16-bit integer holds: the function does not clamp here, and
    // a caller storing the result in 16 bits would get -32768.
    EXPECT_EQ(CurveValueOfScale(10.0), 32768);
    EXPECT_EQ(PositionValueOfFraction(0.5), 0);
    // Fractions above 1.0 are clamped to 1.0 before encoding.
    EXPECT_EQ(PositionValueOfFraction(1.7), PositionValueOfFraction(1.0));
    const std::string path = dir.path().string() + "/encodings.bin";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The counter has to be wider than 16 bits: an int16_t can never exceed 32767, so the loop
    // would not end.
    for (int32_t v = -32768; v <= 32767; ++v) {
        const double p = PositionFractionOfValue(v), s = StaticScaleOfValue(v), c = CurveScaleOfValue(v),
                     o = OldStaticScaleOfValue(v);
        // A row is eight doubles, 64 bytes, holding decoded value and re-encoded number for the
        // position, static, curve and old static encodings in turn. The integers fit a double
        // exactly, so one element type serves the whole file, and the script depends on this
        // order.
        const double row[8] = {p, static_cast<double>(PositionValueOfFraction(p)),
                               s, static_cast<double>(StaticValueOfScale(s)),
                               c, static_cast<double>(CurveValueOfScale(c)),
                               o, static_cast<double>(OldStaticValueOfScale(o))};
        std::fwrite(row, sizeof(row), 1, out);
    }
    std::fclose(out);
    CheckOldFileModel("encodings " + path);
}

TEST(CurveParameters, TableOrderAndLookups) {
    EXPECT_EQ(GetCurveParameterCount(), 49);
    // Number 84 is not in row 0, which holds 209: a number the table does not have falls back to
    // row 0 instead of giving an error. A caller who must tell the two apart has to compare the
    // number of the row it got.
    EXPECT_EQ(FindCurveParameterRow(84), 0);
    EXPECT_EQ(GetCurveParameterNumber(0), 209);
    EXPECT_EQ(GetCurveParameterNumber(12), 30);
    EXPECT_EQ(GetCurveParameterNumber(13), 6);
    EXPECT_EQ(GetCurveParameterNumber(48), 28);
    // The rows run from 0 to 48; the first index past the end gives -1, not a read outside the
    // table.
    EXPECT_EQ(GetCurveParameterNumber(49), -1);
    EXPECT_EQ(FindCurveParameterRow(28), 48);
    const CurveParameterRow& hue = GetCurveParameterRow(FindCurveParameterRow(78));
    EXPECT_EQ(hue.colour, 0x00FF80u);
    EXPECT_EQ(hue.textId, 3308);
    EXPECT_EQ(GetCurveParameterRow(FindCurveParameterRow(79)).colour, 0xFF8080u);
    // The values of these rows sit at the two ends of the signed 16-bit range, with 16 in the
    // middle at 0. The streamed n names the failing parameter.
    for (int32_t n : {0, 1, 47})
        EXPECT_EQ(GetCurveParameterRow(FindCurveParameterRow(n)).value, 32767) << n;
    for (int32_t n : {3, 18, 22, 27})
        EXPECT_EQ(GetCurveParameterRow(FindCurveParameterRow(n)).value, -32768) << n;
    EXPECT_EQ(GetCurveParameterRow(FindCurveParameterRow(16)).value, 0);
    // The group numbers, from 200 up, take the first six rows. The parent field links by number
    // and not by row: 203 hangs under 210.
    for (int32_t row = 0; row < 6; ++row)
        EXPECT_GE(GetCurveParameterNumber(row), 200);
    EXPECT_EQ(GetCurveParameterRow(FindCurveParameterRow(203)).parent, 210);
    EXPECT_STREQ(GetCurveParameterRow(FindCurveParameterRow(9)).name, "Largeur");
}

} // namespace

namespace {

using objectstest::ObjectsTest;

// Runs the same script as CheckOldFileModel but hands its words back. Trailing newlines and blanks
// are cut so that the answer compares equal to "ok" or to a list from MarkerTypes. The arguments
// reach the shell unquoted, as they are several words, so a path among them must not contain
// blanks.
std::string OldFileModel(const std::string& args) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(std::string("/usr/bin/python3 '") + MOVANTO_SOURCE_DIR +
                                          "/tests/movanto/objects/old_file_checks.py' " + args + " 2>&1",
                                      &out),
              0)
        << args << ": " << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The marker types in list order with one blank between them, the form in which the script prints
// them; an empty list gives an empty string.
std::string MarkerTypes(ProjektInfo* a) {
    std::string out;
    for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        out += (out.empty() ? "" : " ") + std::to_string(m->mle_Type);
    return out;
}

// Projects our writer made, patched by python to older releases, load converted; our own files
// and any converted file once saved reload unchanged.
TEST_F(ObjectsTest, PatchedOldProjectsLoadConverted) {
    const std::string src = Sox("src.wav", "-r 48000 -b 16 -c 2", "synth 2 sine 440 gain -12");
    objectstest::ShownMessagesProbe quiet;
    quiet.answer = IDOK;
    ProjektInfo* a = NewArrangement(1, 480000);
    ProjektInfo* w = LoadWave(src);
    ASSERT_TRUE(a && w);
    PlayListEntry* o = Place(a, w, 0, 1000);
    ASSERT_NE(o, nullptr);
    o->ple_LoopStart = 10;
    o->ple_LoopEnd = 900;
    // The four types cover the branches of the renumbering: 2 below 3, 3 itself, and 5 and 17
    // above it.
    for (auto [type, at] : {std::pair{2, 100}, {3, 200}, {5, 300}, {17, 400}})
        ASSERT_NE(SetCursorEntry(a, ("m" + std::to_string(type)).c_str(), type, at, 0), nullptr);
    const std::string file = dir.file("film.ovq");
    ASSERT_EQ(SaveProjektFile(a, file.c_str(), 1, 0), 1);
    // The expected types are read from the saved file by the script, so the loader is not measured
    // against itself.
    const std::string written = OldFileModel("markers " + file);
    auto load = [&](const std::string& path) {
        return LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    };
    // Puts loop and old-format mark into one string, so expecting "10-900" also demands that the
    // mark is not set. An arrangement without an object gives "none" and fails the comparison
    // instead of crashing.
    auto loopOf = [](ProjektInfo* p) {
        PlayListEntry* first = modelwalk::FirstObject(modelwalk::FirstTrack(p));
        if (!first)
            return std::string("none");
        return std::to_string(first->ple_LoopStart) + "-" + std::to_string(first->ple_LoopEnd) +
               ((first->ple_Flags2 & PLE2_OLD_FORMAT_OBJECT) ? " old" : "");
    };
    ProjektInfo* same = load(file);
    ASSERT_TRUE(same);
    EXPECT_EQ(MarkerTypes(same), written);
    EXPECT_EQ(loopOf(same), "10-900");
    DeleteProjekt(same);

    // An empty markers field means that the renumbering applies; the loop then works out the
    // types. The release text goes to the script as it stands, with the format as an optional
    // sixth number.
    struct Case {
        std::string release; // line a b c d [format]
        std::string markers; // the types after loading, from the written ones by the release's rule
        std::string loop;
    } cases[] = {
        {"14 4 0 1 0", "", "10-900"}, // renumbering release; after 14.2: loops kept
        {"15 4 0 0 3", "", "10-900"},
        {"15 2 4 0 0 5", written, "0-0"}, // before the 14.2 counterpart: loops reset
        {"16 3 0 0 0 8", written, "10-900"},
        {"22 5 0 0 0 4", written, "0-0"}, // no counterpart: older than every milestone; a sound object
                                          // keeps no effect record, so counts as format 8 (unmarked)
    };
    for (Case& c : cases) {
        if (c.markers.empty()) {
            std::istringstream in(written);
            // Each type is mapped once from its written value: 2 3 5 17 would become 2 16 4 16.
            for (int32_t t; in >> t;)
                c.markers += (c.markers.empty() ? "" : " ") + std::to_string(t == 3 ? 16 : t > 3 ? t - 1 : t);
        }
        const std::string old = dir.file("old.ovq");
        // A fresh copy replaces old.ovq in each round, so the patches of one release never pile up
        // on those of the one before.
        ASSERT_EQ(testsupport::RunCommand("cp '" + file + "' '" + old + "'", nullptr), 0);
        EXPECT_EQ(OldFileModel("patch " + old + " " + c.release), "ok");
        ProjektInfo* p = load(old);
        ASSERT_TRUE(p) << c.release;
        EXPECT_EQ(MarkerTypes(p), c.markers) << c.release;
        EXPECT_EQ(loopOf(p), c.loop) << c.release;
        // saved by us and read again: the same
        const std::string again = dir.file("again.ovq");
        // Saving must leave a file that is not taken for an old one. If it were renumbered again,
        // a 5 that had become 4 would turn into 3.
        ASSERT_EQ(SaveProjektFile(p, again.c_str(), 1, 0), 1);
        // The texts are taken before the project is deleted, since nothing can be read from it
        // afterwards.
        const std::string types = MarkerTypes(p), loop = loopOf(p);
        DeleteProjekt(p);
        ProjektInfo* reloaded = load(again);
        ASSERT_TRUE(reloaded);
        EXPECT_EQ(MarkerTypes(reloaded), types) << c.release;
        EXPECT_EQ(loopOf(reloaded), loop) << c.release;
        DeleteProjekt(reloaded);
    }
    DeleteProjekt(a);
}

// An effect file of a picture-bearing object, patched to an old release and format: applied to an
// object, its effects take the steps of that release (the mark of old formats, 30 moved to 36,
// zoom folded into the size in the current encoding); the file as written applies unchanged.
TEST_F(ObjectsTest, AppliedEffectFileOfAnOldReleaseIsConverted) {
    const std::string src = Sox("pic.wav", "-r 48000 -b 16 -c 2", "synth 1 sine 440 gain -12");
    objectstest::ShownMessagesProbe quiet;
    quiet.answer = IDOK;
    ProjektInfo* a = NewArrangement(2, 480000);
    ProjektInfo* w = LoadWave(src);
    ASSERT_TRUE(a && w);
    a->pi_Res[0] = 720, a->pi_Res[1] = 576;
    modelwalk::FirstTrack(w)->si_Flags |= SI_VIDEO; // an object with video effects writes "oeff"
    PlayListEntry* source = Place(a, w, 0, 0);
    ASSERT_NE(source, nullptr);
    // The same inputs as in the direct test of format 5, but here they pass through a written file
    // and the loader, which must itself find the release and start the conversion.
    source->ple_FXValues[30] = 1234;
    source->ple_FXActive.AtomicSetBit(30);
    source->ple_FXValues[8] = OldStaticValueOfScale(0.5);
    source->ple_FXActive.AtomicSetBit(8);
    const std::string file = dir.file("fx.ifx"), old = dir.file("old.ifx");
    ASSERT_EQ(WriteEffectPresetFile(a, Track(a, 0), source, file.c_str(), CKID_SIFX, 0, "S"), 1);
    ASSERT_EQ(testsupport::RunCommand("cp '" + file + "' '" + old + "'", nullptr), 0);
    ASSERT_EQ(OldFileModel("patch " + old + " 15 3 0 0 0 4"), "ok");

    // Each call places a new object on track 1, so neither target carries effects from the source
    // or from the other file. The lambda returns a value, which rules out ASSERT macros inside it;
    // hence the EXPECT with the separate null test.
    auto applied = [&](const std::string& path) {
        PlayListEntry* target = Place(a, w, 1, 0);
        EXPECT_NE(target, nullptr);
        if (target)
            EXPECT_EQ(LoadObjectEffectsFromFile(path.c_str(), nullptr, target, 1, 0, 0, 0), 1);
        return target;
    };
    PlayListEntry* converted = applied(old);
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->ple_Flags2 & PLE2_OLD_FORMAT_OBJECT);
    EXPECT_FALSE(converted->ple_FXActive.IsSet(30));
    EXPECT_TRUE(converted->ple_FXActive.IsSet(36));
    EXPECT_EQ(converted->ple_FXValues[36], 1234);
    EXPECT_FALSE(converted->ple_FXActive.IsSet(8));
    EXPECT_EQ(converted->ple_FXValues[9], StaticValueOfScale(0.5));
    // The converted sizes are in the current encoding and the object is marked accordingly. The
    // mark and the values belong together: without it, a reader would decode them by the old
    // formula.
    EXPECT_TRUE(UsesV2ResizePos(converted));

    PlayListEntry* current = applied(file);
    ASSERT_NE(current, nullptr);
    // The unpatched file takes none of these steps: effect 30 stays where it is, the zoom is not
    // folded, and its value remains in the old encoding, with neither mark set.
    EXPECT_FALSE(current->ple_Flags2 & (PLE2_OLD_FORMAT_OBJECT | PLE2_RESIZE_POS_V2));
    EXPECT_TRUE(current->ple_FXActive.IsSet(30));
    EXPECT_EQ(current->ple_FXValues[8], OldStaticValueOfScale(0.5));
    DeleteProjekt(a);
}

} // namespace

namespace {

using objectstest::ObjectsTest;

// Generated objects of every kind, format version and release: the conversion neither crashes
// nor writes outside the object.
TEST_F(ObjectsTest, GeneratedObjectsConvertWithinTheObject) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    a->pi_Res[0] = 720, a->pi_Res[1] = 576; // the size and position steps run
    // The fixed seed repeats the same sequence of draws, so the round number in a failure leads
    // back to the object. An extra draw anywhere in the loop changes the objects that follow.
    std::mt19937 rng(80);
    SampleInfo kinds[4]{};
    kinds[0].si_Flags = SI_PICTURE, kinds[1].si_Flags = SI_TITLE, kinds[2].si_Flags = SI_VIDEO,
    kinds[3].si_Flags = SI_WAVE;
    // The object lies between two filled areas, so a write past either end, for instance through
    // an effect number that is too large, changes a pattern byte. The two patterns differ, which
    // tells the sides apart.
    struct Guarded {
        uint8_t before[64];
        PlayListEntry object;
        uint8_t after[64];
    };
    for (int round = 0; round < 300; ++round) {
        auto* g = new Guarded{};
        std::memset(g->before, 0xA5, sizeof g->before);
        std::memset(g->after, 0x5A, sizeof g->after);
        PlayListEntry* o = &g->object;
        o->ple_Sample = &kinds[rng() % 4];
        o->ple_StartZeit = 0;
        o->ple_EndZeit = o->ple_EndSample = 48000;
        o->ple_FXFlags = rng() % 4;
        o->ple_Flags = rng() & PLE_LOOP_SET_UP;
        // Full 32-bit values, far beyond the 16-bit range of the encodings: the conversion has to
        // cope with whatever a file holds.
        for (int32_t& v : o->ple_FXValues)
            v = static_cast<int32_t>(rng());
        o->ple_FXActive = CEffFlags(rng(), rng(), rng(), rng());
        for (int c = 0; c < 6; ++c) {
            const int32_t id = static_cast<int32_t>(rng() % PLE_FX_COUNT);
            // A null result means no curve for this number, and the draw is skipped. A number
            // drawn twice meets the curve made before.
            if (RubberCurve* curve = FindRubberCurve(o, id, 1)) {
                curve->rc_Flags = rng() & 0x1F;
                // The time stays inside the object's 48000 samples. The cast comes before the
                // subtraction so that it is signed, which gives values from -32768 to 32767.
                SetRubberPoint(o, id, static_cast<int32_t>(rng() % 48000),
                               static_cast<int32_t>(rng() % 65536) - 32768);
                if (rng() % 2)
                    SetRubberCurveActive(o, id);
            }
        }
        const FileVersionRecord r = MakeFileVersionRecord(static_cast<int32_t>(rng() % 30), rng() % 10,
                                                          rng() % 10, rng() % 3, rng() % 3);
        const StoredEffectFlags stored{static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())};
        // The format runs from -1 to 10 and so beyond both ends of the 1 to 9 used in the grid
        // above. There is no track, the first record is missing in about half the rounds and the
        // second in about one of eight. The step mask is ignored: this test looks at memory, not
        // at results.
        ConvertReadObject(o, a, nullptr, &stored, static_cast<int32_t>(rng() % 12) - 1,
                          rng() % 2 ? &r : nullptr, rng() % 8 ? &r : nullptr);
        for (uint8_t b : g->before)
            ASSERT_EQ(b, 0xA5) << round;
        for (uint8_t b : g->after)
            ASSERT_EQ(b, 0x5A) << round;
        // The object belongs to no arrangement, so the test must release what hangs on it. Curves
        // and audio effects go first, because deleting g frees the structure and with it the
        // pointers to them.
        FreeAllObjectCurves(o);
        FreeObjectAudioFX(o);
        delete g;
    }
}

} // namespace
