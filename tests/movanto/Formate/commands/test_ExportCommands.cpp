// The export engine inside the program: with the export commands registered it asks the views
// whether the project is a movie (telling the user otherwise), shows its progress through the
// effect pages' status-bar progress, which Escape cancels, and lets the plug-in host ask about 3D
// transitions the 3D manager cannot render at the export's size.
#include "../ExportFixture.h"

#include "Formate/ExportServices.h"
#include "Formate/commands/ExportCommands.h"
#include "shell/AppObject.h"
#include "core/ConfigurationManager.h"
#include "core/ProgramPaths.h"
#include "dialogs/RequesterIds.h"
#include "dialogs/RequesterSetup.h"
#include "model/ModelWalk.h"
#include "vfx/GlobalUserInterface.h"
#include "vfx/VfxPluginHost.h"

#include <win32/messagebox.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace exporttest;

namespace {

// What reached the status bar; Escape is held down from the given progress step on (0: never).
struct StatusBar {
    int opened = 0, updates = 0, closed = 0;
    int escapeFrom = 0;
};
StatusBar g_bar;

const GlobalUserInterfaceServices kBar = [] {
    GlobalUserInterfaceServices s{};
    s.openProgress = [](const char*, void*, uint32_t) { ++g_bar.opened; };
    s.updateProgress = [](int32_t) { ++g_bar.updates; };
    s.closeProgress = [] { ++g_bar.closed; };
    s.escapeCounts = [] { return true; };
    s.escapeState = []() -> int16_t {
        return g_bar.escapeFrom > 0 && g_bar.updates >= g_bar.escapeFrom ? int16_t(-32768) : int16_t(0);
    };
    s.wait = [](int32_t) {};
    return s;
}();

class ExportCommandsTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        g_bar = StatusBar{};
        SetGlobalUserInterfaceServices(&kBar);
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.text);
            return q.kind == "MessageBox" ? IDOK : 1; // the cancel question: "Oui", stop
        });
    }
    void TearDown() override {
        win32::SetAnswerHook(m_previous);
        UnregisterExportCommands();
        SetGlobalUserInterfaceServices(nullptr);
        ExportTest::TearDown();
    }
    std::vector<std::string> asked;

private:
    win32::AnswerHook m_previous;
};

} // namespace

// A wave project is no movie: refused before the exporter is asked anything, with the views'
// message in the program, silently by the model's test without it.
TEST_F(ExportCommandsTest, ANonMovieIsRefusedWithTheViewsMessage) {
    const std::string wav = Sox("w.wav", 2, "synth 0.2 sine 440");
    CProjectLoader loader(wav.c_str(), nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* wave = nullptr;
    ASSERT_EQ(loader.Load(&wave, 5, nullptr, 0, 0, -1, 120.0f), S_OK);
    ASSERT_NE(wave, nullptr);
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "alone");
        if (registered)
            RegisterExportCommands();
        asked.clear();
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        ExportJobParams job = Job(wave, &exporter, dir.file("w.bin"));
        CExport run;
        EXPECT_EQ(run.Run(&job), E_INVALIDARG);
        EXPECT_TRUE(exporter.calls.empty());
        EXPECT_EQ(asked.size(), registered ? 1u : 0u);
        EXPECT_FALSE(std::filesystem::exists(dir.file("w.bin")));
    }
}

// Without a callback of the job's own, the progress goes to the status bar; Escape held down
// during the export asks whether to stop, and "Oui" stops it with the writer finished.
TEST_F(ExportCommandsTest, ProgressOnTheStatusBarAndEscapeCancels) {
    RegisterExportCommands();
    ProjektInfo* a = ToneMovie("synth 2 sine 440");
    ASSERT_NE(a, nullptr);
    {
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        ExportJobParams job = Job(a, &exporter, dir.file("whole.bin"));
        CExport run;
        ASSERT_EQ(run.Run(&job), S_OK);
        EXPECT_EQ(g_bar.opened, 1);
        EXPECT_EQ(g_bar.closed, 1);
        EXPECT_GT(g_bar.updates, 0);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(exporter.Count("WriteAudioBuffer"), 50u);
    }
    g_bar = StatusBar{};
    g_bar.escapeFrom = 1;
    MockExporter exporter;
    exporter.SetAudio(2, 44100);
    ExportJobParams job = Job(a, &exporter, dir.file("cut.bin"));
    CExport run;
    EXPECT_EQ(run.Run(&job), OLE_E_NOCACHE);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_LT(exporter.Count("WriteAudioBuffer"), 50u);
    EXPECT_EQ(exporter.Count("Finish"), 1u);
    EXPECT_EQ(g_bar.closed, 1);
    ExpectFailedAndRestored(run, a);

    // Escape let go, the cancel left in the program's progress does not stop an export that
    // shows none.
    g_bar = StatusBar{};
    MockExporter quiet;
    quiet.SetAudio(2, 44100);
    ExportJobParams silent = Job(a, &quiet, dir.file("silent.bin"));
    silent.ejp_ModeFlags |= EJM_NO_PROGRESS;
    CExport again;
    EXPECT_EQ(again.Run(&silent), S_OK);
    EXPECT_EQ(quiet.Count("WriteAudioBuffer"), 50u);
    EXPECT_EQ(g_bar.opened, 0);
}

// An export that ends by shutting the computer down shows the shell's count-down first: cancelled,
// nothing more happens; run out, the system is asked to shut down (and refuses here).
TEST_F(ExportCommandsTest, ShuttingDownAfterAnExportCountsDownFirst) {
    RegisterExportCommands();
    std::string shown;
    int answer = IDCANCEL;
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        char text[128] = {};
        GetDlgItemTextA(GetActiveWindow(), IDC_COUNTDOWN_TEXT, text, sizeof text);
        shown = text;
        return answer;
    });
    for (const int a : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(a == IDOK ? "run out" : "cancelled");
        answer = a;
        shown.clear();
        testing::internal::CaptureStderr();
        ShutDownAfterExport();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown, "L'ordinateur va s'éteindre automatiquement dans 120 s.");
        EXPECT_EQ(err.find("ExitWindowsEx") != std::string::npos, a == IDOK) << err;
    }
    win32::SetAnswerHook(previous);
}

// A movie with a 3D transition exported at a size the 3D manager cannot render it at: the plug-in
// host asks before anything is written; "Annuler" ends the export, "Ignorer" goes on. A quiet job,
// an audio-only export and a size the manager renders ask nothing.
TEST_F(ExportCommandsTest, ThreeDTransitionsTooLargeForTheManagerAreAskedAbout) {
    CNelk4App::SetSettingsFile(dir.file("settings.ini").c_str());
    SetGuiThreadId(GetCurrentThreadId());
    ASSERT_TRUE(InitRequesters());
    RegisterExportCommands();
    RegisterVfxHostServices();
    setenv("MOVANTO_3D_MAX_SIZE", "640x480", 1);
    ProjektInfo* a = PictureToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    const std::string flip = dir.file("flip.T3D");
    { std::ofstream(flip) << ""; }
    SampleInfo* holder = modelwalk::FirstObject(modelwalk::FirstTrack(a))->ple_Sample;
    ASSERT_TRUE(AttachPluginToSample(holder, flip.c_str()));
    struct Case {
        const char* name;
        int width, height; // 0: an audio-only exporter
        uint32_t modeFlags;
        int answer; // 1 "Ignorer", 2 "Annuler"
        HRESULT result;
        size_t questions;
    } cases[] = {
        {"too large, Annuler", 720, 576, 0, 2, E_ABORT, 1},
        {"too large, Ignorer", 720, 576, 0, 1, S_OK, 1},
        {"too large, quiet", 720, 576, EJM_QUIET, 2, S_OK, 0},
        {"a size the manager renders", 320, 240, 0, 2, S_OK, 0},
        {"audio only", 0, 0, 0, 2, S_OK, 0},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> questions;
        const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            questions.push_back(q.text);
            return c.answer;
        });
        MockExporter exporter;
        exporter.SetAudio(2, 44100);
        if (c.width)
            exporter.SetVideo(c.width, c.height, 25.0);
        ExportJobParams job = Job(a, &exporter, dir.file("3d" + std::to_string(++round) + ".bin"));
        job.ejp_ModeFlags = c.modeFlags;
        CExport run;
        EXPECT_EQ(run.Run(&job), c.result);
        win32::SetAnswerHook(previous);
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(exporter.Count("InitWriter"), c.result == S_OK ? 1u : 0u);
        if (FAILED(c.result))
            ExpectFailedAndRestored(run, a);
    }
    unsetenv("MOVANTO_3D_MAX_SIZE");
    DetachPluginFromSample(holder);
    UnregisterVfxHostServices();
    ExitRequesters();
    CNelk4App::SetSettingsFile("");
    SetGuiThreadId(0);
}

// The preview's companion programs come from the installation profile's "install" section.
TEST_F(ExportCommandsTest, InstallationSettingsComeFromTheInstallationProfile) {
    const char* program = std::getenv("MOVANTO_PROGRAM_DIR");
    const std::string before = program ? program : "";
    std::filesystem::create_directories(dir.file("program"));
    setenv("MOVANTO_PROGRAM_DIR", dir.file("program").c_str(), 1);
    ReleaseConfigurationManager();
    const std::string install = static_cast<const char*>(ProfilePrimaryFile(0x70009));
    ASSERT_EQ(install.rfind(dir.file("program"), 0), 0u) << install;
    std::filesystem::create_directories(std::filesystem::path(install).parent_path());
    std::ofstream(install) << "[install]\nFenmar_Path=/opt/fenmar/viewer\n";
    RegisterExportCommands();
    const auto setting = GetExportServices().installationSetting;
    ASSERT_NE(setting, nullptr);
    char value[260] = "junk";
    EXPECT_TRUE(setting("Fenmar_Path", value, sizeof value));
    EXPECT_STREQ(value, "/opt/fenmar/viewer");
    EXPECT_FALSE(setting("jukebox_Path", value, sizeof value));
    EXPECT_STREQ(value, "");
    char small[5];
    EXPECT_TRUE(setting("Fenmar_Path", small, sizeof small)); // cut, always terminated
    EXPECT_EQ(std::strlen(small), 4u);
    if (program)
        setenv("MOVANTO_PROGRAM_DIR", before.c_str(), 1);
    else
        unsetenv("MOVANTO_PROGRAM_DIR");
    ReleaseConfigurationManager();
}

// The end of an export command as the person is told it: the written files by name, a cancel
// during the export, a folder that could not be made, a failure with its code and target; nothing
// for a settings dialog cancelled before the export ran or for a cause the engine told itself.
TEST_F(ExportCommandsTest, TheEndMessageNamesWhatWasWrittenOrWhatWentWrong) {
    const std::string folder = dir.path().string();
    const struct {
        const char* what;
        HRESULT result;
        ExportOutcome outcome;
        std::vector<std::string> contains; // empty: no message
    } cases[] = {
        {"one file",
         S_OK,
         {true, folder + "/Film.mpg", {folder + "/Film.mpg"}},
         {"Le film a été exporté dans le fichier :\n" + folder + "/Film.mpg"}},
        {"split files",
         S_OK,
         {true, folder + "/Film.mpg", {folder + "/Film.mpg", folder + "/Film_001.mpg"}},
         {"dans les fichiers :\n" + folder + "/Film.mpg\n" + folder + "/Film_001.mpg"}},
        {"no file (a device)", S_OK, {true, "", {}}, {}},
        {"settings dialog cancelled", OLE_E_NOCACHE, {false, "", {}}, {}},
        {"cancelled with Escape",
         OLE_E_NOCACHE,
         {true, folder + "/Film.mpg", {}},
         {"L'exportation a été interrompue. Aucun fichier inachevé n'a été conservé."}},
        {"the disk filled up", static_cast<HRESULT>(0x80040007), {true, folder + "/Film.mpg", {}}, {}},
        {"a writer's failure",
         E_ACCESSDENIED,
         {true, folder + "/Film.mpg", {}},
         {"a échoué (erreur 0x80070005)", "sous le nom :\n" + folder + "/Film.mpg"}},
        {"a folder that is a file",
         E_FAIL,
         {true, folder + "/plain.txt/Film.mpg", {}},
         {"Le dossier « " + folder + "/plain.txt » n'existe pas et n'a pas pu être créé"}},
        {"a failure before any target", E_FAIL, {false, "", {}}, {"a échoué (erreur 0x80004005)."}},
    };
    std::ofstream(folder + "/plain.txt") << "x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = ExportEndMessage(c.result, c.outcome);
        if (c.contains.empty())
            EXPECT_EQ(message, "");
        for (const std::string& part : c.contains)
            EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}
