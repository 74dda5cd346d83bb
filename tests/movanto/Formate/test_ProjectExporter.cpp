// The project exporter: its type table, the refused types, the proposed target names, the batch
// usage counters, the export base name's limits, and a batch over the objects of track 1 that
// writes one WAVE file per object and puts the range markers back.
#include "DialogScript.h"
#include "ExportFixture.h"

#include "Formate/ExportConfigZeza.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportQuickConfDlg.h"
#include "Formate/ExportServices.h"
#include "Formate/PictureExport.h"
#include "Formate/ProjectExporter.h"
#include "Formate/WAVExport.h"
#include "model/Markers.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace exporttest;

namespace {

namespace fs = std::filesystem;

// Runs the export entry points against a temporary export folder and compares return codes, job
// fields and the names found in that folder. The export folder, the base name and the services
// table are set through free functions, so they outlive a single call; the fixture sets them
// before each of its tests and undoes most of that afterwards. Usage counts flow from the exporter
// through the services callback into a global map that the tests read back. Single-type tests go
// through job preparation or the export command, while the batch test also answers the dialog by
// script.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    // The iterator does not descend, so a subfolder appears as one name. The sorted set makes
    // comparisons independent of the order in which the file system lists entries.
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The callback is a plain function pointer and cannot capture the fixture, so the counts are
// collected at namespace scope and must be cleared before each use.
std::map<std::string, int32_t> g_counted;

// Counts are added up rather than stored, so a key reported twice in one run shows a doubled value
// instead of passing unnoticed.
void RecordCount(const char* section, const char* key, uint32_t flags, int32_t count) {
    EXPECT_STREQ(section, "EXPORT_TYPES_BATCH");
    EXPECT_EQ(flags, 0x10u);
    g_counted[key] += count;
}

class ProjectExporterTest : public ExportTest {
protected:
    // A failing assertion here keeps the test body from running, so no test writes into a folder
    // that was not accepted.
    void SetUp() override {
        ExportTest::SetUp();
        DeleteExportConfiguratorKey();
        ASSERT_TRUE(SetExportFolder(dir.path().c_str()));
        ASSERT_TRUE(SetExportBaseName(""));
        g_counted.clear();
        ExportServices s{};
        s.countUsageBy = &RecordCount;
        m_services = s;
        SetExportServices(&m_services);
    }
    void TearDown() override {
        // The services are detached first because the registered pointer refers to a member that
        // dies with the fixture.
        SetExportServices(nullptr);
        DeleteExportConfiguratorKey();
        SetExportFolder("");
        ExportTest::TearDown();
    }
    // Registered by address, so it has to be a member and not a local of SetUp: the exporter calls
    // through it while the test body runs.
    ExportServices m_services{};
};

} // namespace

TEST(ExportTypeTable, RowsOfTheTypes) {
    const struct {
        int32_t type, kind;
        uint32_t filter;
        const char* extension;
        ExporterFactory factory;
    } rows[] = {
        {2, EXPORT_KIND_AUDIO, 1518, ".WAV", &CreateWAVExport},
        {3, EXPORT_KIND_AUDIO, 1518, ".WAV", &CreateWoxExpExporterWav},
        {8, EXPORT_KIND_AUDIO, 714, ".MP3", &CreateWoxMp3sExporter},
        {9, EXPORT_KIND_AUDIO, 2777, ".OGG", nullptr},
        {6, EXPORT_KIND_AUDIO, 265, nullptr, &CreateWoxExpExporterWmv},
        {37, EXPORT_KIND_PICTURE, 267, ".JPG", &CreatePictureExport},
        {41, EXPORT_KIND_VIDEO, 1784, nullptr, &CreateWoxQtmExporter},
        {47, EXPORT_KIND_VIDEO, 1635, nullptr, &CreateWoxMcmpegExporter},
        {58, EXPORT_KIND_VIDEO, 6104, nullptr, &CreateWoxMpeg4Exporter},
        {55, EXPORT_KIND_ACTION, 0, nullptr, nullptr},
        {62, EXPORT_KIND_VIDEO, 8418, nullptr, nullptr},
    };
    // Row and factory are looked up separately: types 9, 55 and 62 have a row although their
    // factory is null, so a row found does not mean that the type can be exported.
    for (const auto& r : rows) {
        const ExportTypeRow* row = GetExportTypeRow(r.type);
        ASSERT_NE(row, nullptr) << r.type;
        EXPECT_EQ(row->etr_Kind, r.kind) << r.type;
        EXPECT_EQ(row->etr_FilterId, r.filter) << r.type;
        // EXPECT_STREQ treats null and an empty string as different, so both sides are mapped to
        // an empty string first. A row without extension may therefore hold either.
        EXPECT_STREQ(row->etr_Extension ? row->etr_Extension : "", r.extension ? r.extension : "") << r.type;
        EXPECT_EQ(GetExportTypeFactory(r.type), r.factory) << r.type;
    }
    // Covers numbers below the lowest type (0 and -1), gaps between types (13 and 32) and the
    // number just above type 62.
    for (int32_t missing : {0, 13, 32, 63, -1})
        EXPECT_EQ(GetExportTypeRow(missing), nullptr) << missing;
}

// The refused types, type 57, unknown types and a type without exporter write nothing; a closed
// movie or a missing type is a pointer error.
TEST_F(ProjectExporterTest, RefusedTypesWriteNothing) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    // Taken after the movie exists, so files that belong to its source do not count. Only
    // something added by a refused export can make the later comparison fail.
    const std::set<std::string> before = FilesIn(dir.str());
    for (int32_t type : {1, 4, 5, 9, 10, 11, 12, 33, 34, 45, 51, 52, 53, 54, 56, 59, 60, 61, 62, 57, 13}) {
        ExportJobParams job;
        InitExportJobParams(&job);
        EXPECT_EQ(ExportCommand(a, type, &job), E_FAIL) << type;
        EXPECT_EQ(PrepareExportJobForType(&job, type), E_FAIL) << type;
        // The exporter must stay null after a refusal, since the caller then has nothing to
        // release.
        EXPECT_EQ(job.ejp_pExporter, nullptr) << type;
    }
    EXPECT_EQ(FilesIn(dir.str()), before);
    ExportJobParams job;
    InitExportJobParams(&job);
    int fake = 0;
    // The address of a plain int plays the closed movie. It has to be rejected by comparing the
    // address, because there is no movie behind it to read from.
    EXPECT_EQ(ExportCommand(reinterpret_cast<ProjektInfo*>(&fake), 2, &job), E_POINTER);
    EXPECT_EQ(ExportArrangementAs(nullptr, a, &job), E_POINTER);
}

TEST_F(ProjectExporterTest, PreparedJobsOfTheTypes) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    // One job is reused for all types. A successful preparation hands over an exporter reference,
    // so each one is released before the job is initialised again.
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_pProject = a;
    ASSERT_EQ(PrepareExportJobForType(&job, 2), S_OK);
    EXPECT_EQ(job.ejp_TitleId, 1518u);
    EXPECT_STREQ(job.ejp_szExtension, "WAV");
    EXPECT_EQ(job.ejp_PrepareMode, 1);
    EXPECT_EQ(job.ejp_RangeMode, EJR_MARKERS);
    EXPECT_EQ(job.ejp_ModeFlags, EJM_REGISTER_FILE);
    ASSERT_NE(job.ejp_pExporter, nullptr);
    job.ejp_pExporter->Release();

    // Pictures: the caption of the configurator and the remembered settings; other exporter
    // flags are refused.
    InitExportJobParams(&job);
    job.ejp_pProject = a;
    ASSERT_EQ(PrepareExportJobForType(&job, 35), S_OK);
    EXPECT_EQ(job.ejp_ExporterFlags, 59u);
    EXPECT_STREQ(job.ejp_Settings[0], "Exportation d'images bitmap");
    EXPECT_EQ(job.ejp_ModeFlags, 0x1800200u);
    EXPECT_EQ(job.ejp_TransferModes, 0u);
    job.ejp_pExporter->Release();
    InitExportJobParams(&job);
    job.ejp_ExporterFlags = 7;
    EXPECT_EQ(PrepareExportJobForType(&job, 37), E_FAIL);
    EXPECT_EQ(job.ejp_pExporter, nullptr);

    // The DV device keeps the low byte of the flags and offers DV play-out.
    InitExportJobParams(&job);
    job.ejp_pProject = a;
    job.ejp_ExporterFlags = 0x1234;
    ASSERT_EQ(PrepareExportJobForType(&job, 39), S_OK);
    EXPECT_EQ(job.ejp_ExporterFlags, 0x34u);
    EXPECT_EQ(job.ejp_TransferModes, 1u);
    job.ejp_pExporter->Release();
}

// Without the switch the base name's file goes into the export folder; with it the job's name (a
// bare name into the folder, a path as given). An existing name gets the first free number.
TEST_F(ProjectExporterTest, ProposedTargetNames) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    // Declared before the context that holds its address, so it is destroyed after it. Its
    // extension mp4 is the fallback for a job whose own extension is empty.
    MockExporter exporter;
    std::snprintf(exporter.info.vsi_Extension, sizeof exporter.info.vsi_Extension, "mp4");
    ProjectExportContext context;
    context.pec_Job.ejp_pProject = a;
    context.pec_Job.ejp_pExporter = &exporter;
    // Only the stem Vacances is used from this name: neither the folder /elsewhere nor the ending
    // .OVQ appears in a proposed target.
    ASSERT_TRUE(SetExportBaseName("/elsewhere/Vacances.OVQ"));
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    // Kept in a named string because the table below stores only its character pointer.
    const std::string otherTarget = (other / "x.avi").string();
    const struct {
        uint32_t mode;
        const char* target;
        const char* extension;
        std::string expected;
    } cases[] = {
        {0, "", "", dir.file("Vacances.mp4")},
        {0, "", "WAV", dir.file("Vacances.WAV")},
        {EJM_SWITCH, "clip.avi", "", dir.file("clip.mp4")},
        {EJM_SWITCH, otherTarget.c_str(), "WAV", (other / "x.WAV").string()},
    };
    // No proposed file is created in this loop, so no number is added. With mode 0 the target
    // field is left over from the previous pass or empty, and the base name decides.
    for (const auto& c : cases) {
        context.pec_Job.ejp_ModeFlags = c.mode;
        context.pec_Job.SetTargetFile(c.target);
        context.pec_Job.SetExtension(c.extension);
        ASSERT_EQ(ProposeTargetFile(&context), S_OK) << c.expected;
        EXPECT_EQ(std::string(context.pec_Job.ejp_szTargetFile), c.expected);
    }
    context.pec_Job.ejp_ModeFlags = 0;
    context.pec_Job.SetExtension("WAV");
    // Each pass occupies one more name before asking again. With Vacances.WAV taken the proposal
    // is Vacances_001.WAV, and after the third file it is Vacances_003.WAV.
    for (const char* taken : {"Vacances.WAV", "Vacances_001.WAV", "Vacances_002.WAV"}) {
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // the next proposal looks for it.
        std::ofstream(dir.file(taken)) << "x";
        ASSERT_EQ(ProposeTargetFile(&context), S_OK);
    }
    EXPECT_EQ(std::string(context.pec_Job.ejp_szTargetFile), dir.file("Vacances_003.WAV"));

    // The setter accepts a folder that does not exist; the failure comes only when a target is
    // proposed.
    ASSERT_TRUE(SetExportFolder((dir.path() / "gone").c_str()));
    EXPECT_EQ(ProposeTargetFile(&context), E_FAIL);
    // The folder is still missing here, so E_POINTER also shows that the exporter is checked
    // before the folder.
    context.pec_Job.ejp_pExporter = nullptr;
    EXPECT_EQ(ProposeTargetFile(&context), E_POINTER);
}

// Runs without the fixture, so the last accepted name stays set afterwards. The fixture's SetUp
// empties it for the tests that depend on it.
TEST(ExportBaseName, Limits) {
    const std::string longest(259, 'a');
    EXPECT_TRUE(SetExportBaseName(longest.c_str()));
    EXPECT_EQ(std::string(GetExportBaseName()), longest);
    // A refused name must leave the previous one in place, which the comparison after the null
    // case confirms.
    EXPECT_FALSE(SetExportBaseName((longest + "a").c_str()));
    EXPECT_FALSE(SetExportBaseName(nullptr));
    EXPECT_EQ(std::string(GetExportBaseName()), longest);
    EXPECT_TRUE(SetExportBaseNameFromParts("/films", "clip.avi"));
    EXPECT_STREQ(GetExportBaseName(), "/films/clip.avi");
    // The limit applies to the joined path: 6 characters of folder, 1 slash and 253 of name make
    // 260 and are refused, while 252 make 259 and fit.
    EXPECT_FALSE(SetExportBaseNameFromParts("/films", std::string(253, 'b').c_str()));
    EXPECT_TRUE(SetExportBaseNameFromParts("/films", std::string(252, 'b').c_str()));
    EXPECT_FALSE(SetExportBaseNameFromParts(nullptr, "x"));
}

TEST_F(ProjectExporterTest, BatchUsageCounters) {
    // A run with a single file counts nothing. The key prefix is the extension cut to seven
    // characters with its dot, so .longextension gives .longex; the dot in the folder f.d is
    // ignored, and a null path gives an empty prefix.
    const struct {
        const char* path;
        int32_t count;
        int mode;
        std::map<std::string, int32_t> keys;
    } cases[] = {
        {"/f/out.mp4", 1, BATCH_MODE_OBJECTS, {}},
        {"/f/out.mp4", 3, BATCH_MODE_OBJECTS,
         {{".mp4@NofBatchRuns", 1}, {".mp4@NofFilesProcessed", 3}, {".mp4@NofBatchRunsModeObjectsOfVIP", 1}}},
        {"/f.d/out.longextension", 2, BATCH_MODE_MOVIES,
         {{".longex@NofBatchRuns", 1}, {".longex@NofFilesProcessed", 2}, {".longex@NofBatchRunsModeAllVIPs", 1}}},
        {nullptr, 4, BATCH_MODE_MULTIFILE,
         {{"@NofBatchRuns", 1}, {"@NofFilesProcessed", 4}, {"@NofBatchRunsModeMultifile", 1}}},
    };
    for (const auto& c : cases) {
        g_counted.clear();
        CountBatchRun(c.path, c.count, c.mode);
        // Comparing whole maps also catches keys that should not have been counted, such as that
        // of another mode.
        EXPECT_EQ(g_counted, c.keys) << (c.path ? c.path : "(none)");
    }
}

// Each object of track 1 (a transition skipped) becomes one file of its length, named after the
// batch target; the range markers and the remembered range come back.
TEST_F(ProjectExporterTest, BatchOverTheObjectsOfTrackOne) {
    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    const double lengths[] = {0.1, 0.2, 0.3};
    int32_t position = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string wav = Sox("o" + std::to_string(i) + ".wav", 2, "synth " + std::to_string(lengths[i]) +
                                                                              " sine " + std::to_string(300 + 100 * i));
        PlayListEntry* o = Place(a, wav, 0, position);
        ASSERT_NE(o, nullptr);
        // Leaves a gap of 1000 units behind each object, so the objects neither touch nor overlap.
        position = o->ple_EndZeit + 1000;
    }
    // No object starts at 100, so a marker left on the last exported object would show up in the
    // check after the batch.
    ASSERT_TRUE(SetRangeMarkers(a, 100, 5000));
    WriteExportRange(0);
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    const std::string target = (out / "lot.wav").string();
    int32_t exported = 0;
    {
        // The script stands in for the user: it types the target and confirms. The inner block
        // ends its life as soon as the batch has returned.
        DialogScript ok([&target](HWND dlg) {
            SetDlgItemTextA(dlg, IDC_QC_TARGET, target.c_str());
            return int(IDOK);
        });
        ASSERT_EQ(RunBatchExportInMode(a, 2, BATCH_MODE_OBJECTS, &exported), S_OK);
    }
    EXPECT_EQ(exported, 3);
    // The typed ending .wav is replaced by the type's .WAV, and the second and third object get
    // numbers because the name before them is already taken.
    EXPECT_EQ(FilesIn(out.string()), (std::set<std::string>{"lot.WAV", "lot_001.WAV", "lot_002.WAV"}));
    const char* names[] = {"lot.WAV", "lot_001.WAV", "lot_002.WAV"};
    for (int i = 0; i < 3; ++i) {
        std::string frames;
        ASSERT_EQ(testsupport::RunCommand("soxi -s '" + (out / names[i]).string() + "'", &frames), 0);
        // The expected counts are 4410, 8820 and 13230 frames. Rounding is needed because the
        // products are floating point and truncation could lose a frame.
        EXPECT_EQ(std::stol(frames), std::lround(lengths[i] * 44100)) << names[i];
    }
    EXPECT_EQ(GetRangeStartPos(a), 100);
    EXPECT_EQ(GetRangeEndPos(a), 5000);
    EXPECT_EQ(ReadExportRange(), 0u);
    // The counter key keeps the ending as typed in the dialog, in lower case, unlike the names of
    // the written files.
    EXPECT_EQ(g_counted[".wav@NofFilesProcessed"], 3);
    EXPECT_EQ(g_counted[".wav@NofBatchRunsModeObjectsOfVIP"], 1);
    // The batch makes the folder of the chosen target the new export folder, stored with a
    // trailing slash.
    EXPECT_STREQ(GetExportFolder(), (out.string() + "/").c_str());
}

// A direct export of a type makes its writer anew, names the file in the export folder and writes
// the whole movie with the remembered settings, without a dialog.
TEST_F(ProjectExporterTest, DirectExportOfTheWavType) {
    ProjektInfo* a = ToneMovie("synth 1 sine 440");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(SetExportBaseName("/elsewhere/Ton.OVQ"));
    WriteExportRange(0);
    ExportJobParams job;
    InitExportJobParams(&job);
    // The job brings no exporter and no target, and the switch flag is not set, so the name comes
    // from the base name: Ton.OVQ becomes Ton.WAV.
    job.ejp_ModeFlags = EJM_PREPARED | EJM_QUIET | EJM_NO_PROGRESS;
    ASSERT_EQ(ExportCommand(a, 2, &job), S_OK);
    EXPECT_EQ(std::string(job.ejp_szTargetFile), dir.file("Ton.WAV"));
    std::string frames;
    ASSERT_EQ(testsupport::RunCommand("soxi -s '" + dir.file("Ton.WAV") + "'", &frames), 0);
    EXPECT_EQ(std::stol(frames), 44100);
}
