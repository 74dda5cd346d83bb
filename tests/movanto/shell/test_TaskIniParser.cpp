/*
 * Runs setup scripts through CTaskIniParser in temporary folders and checks what reaches the disk,
 * ini files, the registry and the prompts. Most tests call Prepare, load a script and then Parse,
 * which goes from the start section to an item and from there to that item's task sections. A
 * script arrives as zero-separated section|key|value lines or as a task.ini file. The fixture
 * supplies a program folder, where tasks may write, and an outside folder that has to stay
 * untouched. After Parse, m_nCurrentTask and m_LastError tell how far the run got and why it
 * stopped.
 */
#include "shell/TaskIniParser.h"

#include "ShellTestFixture.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/ConfiguredDirectories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Zero-separated script lines with the closing empty string.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + '\0';
    // The second zero in a row is what ends the script; embedded zeros are kept because the result
    // is a std::string.
    return out + '\0';
}

// An empty first field continues the section named last, so task1 belongs to p. Section t is left
// open here and has to come from the caller of OneTask.
const std::initializer_list<std::string> kOneTask = {"start|count|1", "|item1|p", "p|count|1", "|task1|t"};

std::string OneTask(std::initializer_list<std::string> task) {
    std::string out = Lines(kOneTask);
    // Drops the closing empty string, which would otherwise end the script before the caller's
    // task lines.
    out.pop_back();
    return out + Lines(task);
}

// The bootstrap lines that unpack a package's own script (zero-separated, empty string last).
const char kBootstrap[] = "start|count|1\0|item1|product\0product|count|1\0|task1|task1\0"
                          "task1|task|deflate\0|source|task.ini\0|target|#installdir#\\\0";

struct TaskIniParserTest : ::testing::Test {
    shelltest::ProgramFolder program; // every write of these tests goes below it
    shelltest::SettingsFile settings;
    testsupport::ScopedTempDir outside;
    // The variable is process-wide, so it is set before a test body creates its parser and removed
    // again in the destructor.
    TaskIniParserTest() { setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1); }
    ~TaskIniParserTest() override { unsetenv("MOVANTO_COMPONENT_DIR"); }

    // A package holding task.ini and one media file.
    std::string MakePackage(const std::string& script) {
        const std::string dir = program.file("src");
        fs::create_directories(dir);
        testsupport::WriteFileText(dir + "/task.ini", script);
        testsupport::WriteFileText(dir + "/clip.txt", "media");
        const std::string package = program.file("story.mtp");
        // The clip is stored as media/clip.txt, and unpacking keeps that inner path: with the
        // target Media it ends up as Media/media/clip.txt.
        const std::string cmd = testsupport::SystemPython() +
                                " -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                                "z.write(sys.argv[2]+'/task.ini','task.ini'); "
                                "z.write(sys.argv[2]+'/clip.txt','media/clip.txt')\" " +
                                package + " " + dir;
        EXPECT_EQ(testsupport::RunCommand(cmd), 0);
        return package;
    }

    // Gives a parser the origin, folder and version that a run depends on. Relative targets
    // resolve against installdir. A test that needs another origin calls SetOrigin again
    // afterwards.
    void Prepare(CTaskIniParser& p, const std::string& installdir) {
        p.SetOrigin(TASK_ORIGIN_DOWNLOAD);
        p.SetVariable("installdir", installdir.c_str());
        p.SetProgramVersion("5.2.100");
    }
};

} // namespace

TEST_F(TaskIniParserTest, BootstrapUnpacksTheScriptWhichThenInstallsThePackage) {
    // With version 5.2.100 the item old (maxversion 4.9) is passed over and current is taken, as
    // its maxversion of 5.2.100 includes that very version.
    const std::string package =
        MakePackage("[start]\ncount=2\nitem1=old\nitem2=current\n"
                    "[old]\nmaxversion=4.9\ncount=1\ntask1=never\n"
                    "[never]\ntask=mkdir\ntarget=never\n"
                    "[current]\nminversion=5.0\nmaxversion=5.2.100\ncount=4\n"
                    "task1=unpack\ntask2=settings\ntask3=folder\ntask4=remember\n"
                    "[unpack]\ntask=deflate\nsource=media/clip.txt\ntarget=#installdir#\\Media\n"
                    "[settings]\ntask=ini\nfile=#installdir#\\styles.ini\nsection=Style\n"
                    "key=Clip\nvalue=#installdir#\\Media\\media\\clip.txt\n"
                    "[folder]\ntask=setvar\nname=ssb_ExportDirectory\nvalue=#installdir#\\Export\n"
                    "[remember]\ntask=setvar\nname=done\nvalue=yes\n");
    const std::string install = program.file("Content");
    CTaskIniParser p;
    Prepare(p, install);
    p.LoadScriptLines(kBootstrap);
    // Neither deflate task names an archive, so the package has to be known through mtpname before
    // the first Parse.
    p.SetVariable("mtpname", package.c_str());
    ASSERT_TRUE(p.Parse()) << p.m_LastError;
    ASSERT_TRUE(fs::exists(install + "/task.ini"));

    // The same parser goes on with the unpacked script: installdir and mtpname are not set again,
    // so variables have to outlive the loading of a new script.
    ASSERT_TRUE(p.LoadTaskIni(p.ExpandVariables("#installdir#\\task.ini")));
    ASSERT_TRUE(p.Parse()) << p.m_LastError;
    // Counts the tasks of the second run only; the one bootstrap task is not added.
    EXPECT_EQ(p.m_nCurrentTask, 4);
    EXPECT_EQ(testsupport::ReadFileText(install + "/Media/media/clip.txt"), "media");
    EXPECT_FALSE(fs::exists(install + "/never"));
    char value[512];
    GetPrivateProfileStringA("Style", "Clip", "", value, sizeof value, (install + "/styles.ini").c_str());
    // The value is expanded but otherwise stored as written, so its backslashes stay, while task
    // targets with backslashes become real folders.
    EXPECT_EQ(std::string(value), install + "\\Media\\media\\clip.txt");
    // Setting ssb_ExportDirectory changes the program's configured export folder, which gains a
    // closing slash. Expanding the variable below gives that same form, hence Export/x.
    EXPECT_EQ(std::string(ConfiguredDirectoryBuffer(CONFIGURED_DIR_EXPORT)), install + "/Export/");
    // A name that is not known keeps its # signs, and so does a single # without a partner.
    EXPECT_STREQ(p.ExpandVariables("#ssb_ExportDirectory#x #done# #unknown# a#b"),
                 (install + "/Export/x yes #unknown# a#b").c_str());
    EXPECT_FALSE(p.m_bProjectOpened);
}

TEST_F(TaskIniParserTest, ScriptLinesSectionsAndValues) {
    CTaskIniParser p;
    // The first line has no section before it to continue, so it is dropped. The mixed case of
    // Product and Count checks that lookups ignore case.
    const char lines[] = "|orphan|dropped\0Product|Count|2\0|task1|a\0|task2|#name#.txt\0other|k|v\0";
    p.LoadScriptLines(lines);
    // Set after loading, so #name# in task2 can only be filled in when the value is read.
    p.SetVariable("NAME", "clip");
    EXPECT_STREQ(p.GetValue("product", "count", ""), "2");
    EXPECT_STREQ(p.GetValue("PRODUCT", "task2", ""), "clip.txt");
    EXPECT_STREQ(p.GetValue("other", "k", ""), "v");
    EXPECT_STREQ(p.GetValue("product", "k", "dflt"), "dflt");
    EXPECT_STREQ(p.GetValue("", "orphan", "none"), "none");
    // Loading again starts from an empty script.
    p.LoadScriptLines("x|y|z\0");
    EXPECT_STREQ(p.GetValue("product", "count", "gone"), "gone");
    EXPECT_FALSE(p.LoadTaskIni(outside.file("missing.ini").c_str()));
}

TEST_F(TaskIniParserTest, ParseIsTrueOnlyForAnApplicableItemThatRanWhole) {
    const std::string install = program.file("Content");
    struct Case {
        const char* script;
        TTaskScriptOrigin origin;
        bool result;
        // Counts tasks that were started, including the one that failed: t and then bad give 2 of
        // 3, and the missing section ghost still gives 1.
        int tasksRun;
    } cases[] = {
        // Unknown origin: nothing runs.
        {"start|count|1\0|item1|p\0p|count|1\0|task1|t\0t|task|mkdir\0|target|made\0", TASK_ORIGIN_UNKNOWN,
         false, 0},
        {"start|count|1\0|item1|p\0p|count|1\0|task1|t\0t|task|mkdir\0|target|made\0", TASK_ORIGIN_USER, true,
         1},
        // No item applies to this version.
        {"start|count|1\0|item1|p\0p|minversion|6\0|count|1\0|task1|t\0t|task|mkdir\0|target|made\0",
         TASK_ORIGIN_PROGRAM, false, 0},
        // A failing task ends the product: the task after it never runs.
        {"start|count|1\0|item1|p\0p|count|3\0|task1|t\0|task2|bad\0|task3|t\0t|task|mkdir\0|target|made\0"
         "bad|task|nonsense\0",
         TASK_ORIGIN_DOWNLOAD, false, 2},
        // A task section that does not exist.
        {"start|count|1\0|item1|p\0p|count|1\0|task1|ghost\0", TASK_ORIGIN_DOWNLOAD, false, 1},
    };
    for (const Case& c : cases) {
        CTaskIniParser p;
        Prepare(p, install);
        // Replaces the download origin that Prepare has just set.
        p.SetOrigin(c.origin);
        p.LoadScriptLines(c.script);
        EXPECT_EQ(p.Parse(), c.result) << c.script << " " << p.m_LastError;
        EXPECT_EQ(p.m_nCurrentTask, c.tasksRun) << c.script;
        // Clears the folder so that each case starts without it.
        fs::remove_all(install + "/made");
    }
}

TEST_F(TaskIniParserTest, WritesAndDeletesStayInsideTheProgramsFolders) {
    const std::string install = program.file("Content");
    fs::create_directories(install);
    testsupport::WriteFileText(outside.file("precious.txt"), "keep");
    // Gives the copy task a source that exists, so that only its target can be the reason for the
    // refusal.
    testsupport::WriteFileText(install + "/mine.txt", "x");
    // The path link\precious.txt looks as if it lay inside installdir; only following the link
    // shows that it leads out.
    fs::create_directory_symlink(outside.str(), install + "/link");
    const std::string out = outside.str();
    // The target with two .. steps climbs from Content past the program folder to the parent that
    // both temporary folders share, then down into the outside one.
    const std::string tasks[] = {
        OneTask({"t|task|copy", "|source|mine.txt", "|target|" + out + "/copied.txt"}),
        OneTask({"t|task|delete", "|target|" + out + "/precious.txt"}),
        OneTask({"t|task|delete", "|target|..\\..\\" + fs::path(out).filename().string() + "\\precious.txt"}),
        OneTask({"t|task|delete", "|target|link\\precious.txt"}),   // through a link that leads out
        OneTask({"t|task|delete", "|target|" + program.dir.str()}), // a program folder itself
        OneTask({"t|task|ini", "|file|" + out + "/x.ini", "|section|S", "|key|K", "|value|V"}),
        OneTask({"t|task|mkdir", "|target|" + out + "/new"}),
        OneTask({"t|task|deflate", "|archive|any.zip", "|target|" + out}),
    };
    for (const std::string& task : tasks) {
        CTaskIniParser p;
        Prepare(p, install);
        p.LoadScriptLines(task.c_str());
        EXPECT_FALSE(p.Parse()) << task;
        // The message has to mention the program, so a task that fails for some unrelated reason
        // does not pass as a refusal.
        EXPECT_NE(std::string(p.m_LastError).find("program"), std::string::npos) << p.m_LastError;
    }
    EXPECT_EQ(testsupport::ReadFileText(outside.file("precious.txt")), "keep");
    EXPECT_FALSE(fs::exists(outside.file("copied.txt")));
    EXPECT_FALSE(fs::exists(outside.file("x.ini")));
    EXPECT_FALSE(fs::exists(outside.file("new")));
    EXPECT_TRUE(fs::exists(program.dir.path()));
    // Inside, the same tasks work.
    CTaskIniParser p;
    Prepare(p, install);
    // The copy has to come before the delete, as both use mine.txt. The folder sub does not exist
    // yet, so the copy has to create it.
    p.LoadScriptLines(
        "start|count|1\0|item1|p\0p|count|2\0|task1|c\0|task2|d\0c|task|copy\0|source|mine.txt\0"
        "|target|sub\\copy.txt\0d|task|delete\0|target|mine.txt\0");
    ASSERT_TRUE(p.Parse()) << p.m_LastError;
    EXPECT_TRUE(fs::exists(install + "/sub/copy.txt"));
    EXPECT_FALSE(fs::exists(install + "/mine.txt"));
    // An ini task without a value removes the key.
    testsupport::WriteFileText(install + "/x.ini", "[S]\nK=1\nL=2\n");
    p.LoadScriptLines(OneTask({"t|task|ini", "|file|x.ini", "|section|S", "|key|K"}).c_str());
    ASSERT_TRUE(p.Parse()) << p.m_LastError;
    const std::string ini = testsupport::ReadFileText(install + "/x.ini");
    EXPECT_EQ(ini.find("K="), std::string::npos) << ini;
    EXPECT_NE(ini.find("L=2"), std::string::npos) << ini;
}

TEST_F(TaskIniParserTest, ProgramsOnlyFromTheProgramFolder) {
    const std::string tool = program.file("tools/setup.sh");
    fs::create_directories(program.file("tools"));
    // Writes its first argument beside itself, which proves both that it ran and that the
    // arguments arrived.
    testsupport::WriteFileText(tool, "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/ran.txt\"\n");
    chmod(tool.c_str(), 0755);
    testsupport::WriteFileText(outside.file("evil.sh"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/evil-ran\"\n");
    chmod(outside.file("evil.sh").c_str(), 0755);
    // A relative program is looked up from the program folder, not from installdir: tools lies
    // beside Content, and a single .. is enough to leave. A bare sh is refused although a shell
    // would find it on the search path.
    struct Case {
        std::string program;
        bool ok;
    } cases[] = {
        {"tools\\setup.sh", true},
        {outside.file("evil.sh"), false},
        {"../" + fs::path(outside.str()).filename().string() + "/evil.sh", false},
        {"sh", false},
        {"tools/missing.sh", false},
    };
    for (const Case& c : cases) {
        CTaskIniParser p;
        Prepare(p, program.file("Content"));
        p.LoadScriptLines(OneTask({"t|task|run", "|program|" + c.program, "|arguments|hello"}).c_str());
        EXPECT_EQ(p.Parse(), c.ok) << c.program << " " << p.m_LastError;
    }
    // Nothing here waits for the tool, so the run task has to return only after the script has
    // finished writing.
    EXPECT_EQ(testsupport::ReadFileText(program.file("tools/ran.txt")), "hello\n");
    EXPECT_FALSE(fs::exists(outside.file("evil-ran")));
}

TEST_F(TaskIniParserTest, RegistryChangesAndQuestionsAskTheUser) {
    const char script[] =
        "start|count|1\0|item1|p\0p|count|2\0|task1|q\0|task2|r\0"
        "q|task|question\0|text|Installer ?\0|variable|answer\0"
        "r|task|registry\0|key|HKCU\\Software\\Movanto\\Tasks\0|name|Level\0|value|7\0|type|dword\0";
    // A Level value left by an earlier run would make the refused pass below look as if it had
    // written.
    HKEY clean = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Movanto\\Tasks", 0, KEY_ALL_ACCESS, &clean) ==
        ERROR_SUCCESS) {
        RegDeleteValueA(clean, "Level");
        RegCloseKey(clean);
    }
    // The refusal (2) goes first, because the accepted pass (1) leaves Level = 7 in the registry.
    for (int answer : {2, 1}) {
        shelltest::ScriptedAnswers answers(answer);
        CTaskIniParser p;
        Prepare(p, program.file("Content"));
        p.LoadScriptLines(script);
        EXPECT_EQ(p.Parse(), answer == 1) << p.m_LastError;
        // Both prompts appear in either pass: a question answered with 2 leaves its variable empty
        // but does not stop the product. It is the refused registry task that makes Parse false.
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[0].text, "Installer ?");
        EXPECT_NE(answers.asked[1].text.find("Movanto\\Tasks\\Level = 7"), std::string::npos)
            << answers.asked[1].text;
        EXPECT_STREQ(p.GetVariable("answer"), answer == 1 ? "1" : "");
        HKEY key = nullptr;
        const bool written = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Movanto\\Tasks", 0, KEY_ALL_ACCESS,
                                           &key) == ERROR_SUCCESS;
        DWORD level = 0, size = sizeof level, type = 0;
        if (written) {
            RegQueryValueExA(key, "Level", nullptr, &type, reinterpret_cast<BYTE*>(&level), &size);
            RegCloseKey(key);
        }
        // The key may exist without the value; level then stays 0, so an opened key alone does not
        // count as written.
        EXPECT_EQ(written && level == 7, answer == 1);
    }
}

TEST_F(TaskIniParserTest, OpenProjectTaskSetsTheFlag) {
    CTaskIniParser p;
    Prepare(p, program.file("Content"));
    p.LoadScriptLines("start|count|1\0|item1|p\0p|count|1\0|task1|o\0o|task|openproject\0|file|Film.ovq\0");
    EXPECT_FALSE(p.Parse()); // nothing can open projects yet
    // Static, so that the lambda can use it without a capture.
    static std::string opened;
    CTaskIniParser::SetProjectOpener([](const char* path) {
        opened = path;
        return true;
    });
    // The script is still loaded after the failed run and can be parsed again.
    EXPECT_TRUE(p.Parse());
    // The opener is shared by all parsers, so it is taken back before other tests run.
    CTaskIniParser::SetProjectOpener(nullptr);
    EXPECT_TRUE(p.m_bProjectOpened);
    EXPECT_EQ(opened, program.file("Content") + "/Film.ovq");
}
