// The burner launch: the file list, the switches, finding the burner, and starts of the burner
// program built beside the program, checked from outside by burner_check.py (its arguments by
// the Windows rules, the exchange file, the image read back by xorriso).
#include "TestSupport.h"
#include "core/ConfigurationManager.h"
#include "core/ProgramPaths.h"
#include "FakeCompanion.h"
#include "core/AppServices.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "disc/DiscBurner.h"
#include "win32/process.h"
#include "project/MediaTypeDetection.h"

#include "win32/messagebox.h"

#include <windows.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using testsupport::ReadFileText;
using testsupport::RunCommand;
using testsupport::WriteFileText;

std::vector<std::string> Entries(CBurnFileList& list) {
    std::vector<std::string> out;
    for (const char* e = list.First(); e; e = list.Next())
        out.emplace_back(e);
    return out;
}

TEST(BurnFileList, QuotedTextGoesInFrontOneEntryPerDistinctPath) {
    struct Case {
        const char* text;
        std::vector<std::string> entries;
        int found;
        const char* joined;
    };
    const std::string longPart(260, 'x');
    const std::string longText = "\"" + longPart + "\" \"/ok\"";
    const Case cases[] = {
        {"\"/a\" junk \"/b\"", {"/b", "/a"}, 2, "\"/b\",\"/a\""},
        {"\"/a\",\"/a\",\"/A\"", {"/A", "/a"}, 3, "\"/A\",\"/a\""},
        {"\"\" \"/a\" \"/open", {"/a"}, 1, "\"/a\""},
        {"no quotes", {}, 0, "\"\""},
        {longText.c_str(), {"/ok"}, 1, "\"/ok\""},
    };
    for (const Case& c : cases) {
        CBurnFileList list;
        EXPECT_EQ(list.AddQuoted(c.text), c.found) << c.text;
        EXPECT_EQ(Entries(list), c.entries) << c.text;
        EXPECT_STREQ(list.JoinQuoted(), c.joined) << c.text;
    }
}

TEST(BurnFileList, AddingRefusesEmptyAndRepeatedPathsAndRefreshesTheJoinedText) {
    CBurnFileList list("\"/m\"");
    EXPECT_STREQ(list.JoinQuoted(), "\"/m\"");
    EXPECT_EQ(list.AddLast("/z"), 1);
    EXPECT_EQ(list.AddFirst("/a"), 1);
    EXPECT_EQ(list.AddLast("/a"), 0);
    EXPECT_EQ(list.AddFirst(""), 0);
    EXPECT_EQ(list.AddFirst(nullptr), 0);
    EXPECT_STREQ(list.JoinQuoted(), "\"/a\",\"/m\",\"/z\"");
    EXPECT_EQ(list.Next(), nullptr) << "past the end stays at the end";
    list.Clear();
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_STREQ(list.JoinQuoted(), "\"\"");
}

TEST(BurnerSwitches, EachSetBitAddsItsSwitchInBitOrder) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, ""},
        {BURN_BACKUP, "/backup "},
        {BURN_START_SHRINKER | BURN_VIP, "/burnvip /startshrinker "},
        {BURN_FOTOCD | BURN_AUDIOCD | BURN_SKIP_OPTIONS | BURN_DISABLE_JUKEBOX | BURN_CD_COPY,
         "/audiocd /fotocd /skipOptionsPage /disableJukebox /cdcopy "},
        {0x2 | 0x20 | 0x80000000u, ""},
    };
    for (const auto& [mask, text] : cases) {
        CString out = "x ";
        BuildBurnerSwitches(out, mask);
        EXPECT_EQ(std::string(out), std::string("x ") + text) << mask;
    }
}

TEST(BurnerNames, TheProgramsFrenchEditionComesFirstThenTheEnglishThenTheLast) {
    EXPECT_STREQ(GetBurnerProgramName(0), "woxcdr_f.exe");
    EXPECT_STREQ(GetBurnerProgramName(1), "woxcdr_e.exe");
    EXPECT_STREQ(GetBurnerProgramName(2), "Pesk.exe");
    EXPECT_STREQ(GetBurnerProgramName(7), "Pesk.exe");
    EXPECT_STREQ(GetShrinkerProgramName(0), "shrinker_f.exe");
    EXPECT_STREQ(GetShrinkerProgramName(2), "shrinker.exe");
}

TEST(BurnerCommandLine, TheLabelFollowsTheJobKindAndTheInlineListTheLabel) {
    CBurnFileList list("\"/a b\" \"/c\"");
    EXPECT_EQ(std::string(MakeBurnerCommandLine("/w/woxcdr_e.exe", "/backup ", 4, &list)),
              "\"/w/woxcdr_e.exe\" /backup Backup CD\"/c\",\"/a b\" /appkey=\"\"");
    for (int kind : {0, 1, 3, 8192})
        EXPECT_NE(std::string(MakeBurnerCommandLine("/b", "", kind, nullptr)).find("Trovix CD /appkey"),
                  std::string::npos);
    EXPECT_NE(std::string(MakeBurnerCommandLine("/b", "", 2, nullptr)).find("\"/b\" Backup CD /appkey"),
              std::string::npos);
}

// Paths holding quotes, blanks and backslashes before a quote stay whole: the line the burner is
// started with splits back into the program, the label's words and one word of inline paths.
TEST(BurnerCommandLine, QuotesAndBackslashesInThePathsStayInsideTheirWords) {
    const std::string burner = "/w/burner a\" /deletetextfile \"b/woxcdr_e.exe";
    const std::string movie = "/m/a\" /deletetextfile \"b", folder = "/m/ends with a backslash\\";
    CBurnFileList list;
    list.AddLast(movie.c_str());
    list.AddLast(folder.c_str());
    const std::string line = static_cast<const char*>(MakeBurnerCommandLine(burner.c_str(), "", 0, &list));
    EXPECT_EQ(win32::SplitCommandLine(line.c_str()),
              (std::vector<std::string>{burner, "Trovix", "CD" + movie + "," + folder, "/appkey="}))
        << line;
    CString temp = "x ";
    BuildBurnerSwitches(temp, BURN_CD_COPY | BURN_BACKUP);
    EXPECT_EQ(win32::SplitCommandLine(temp), (std::vector<std::string>{"x", "/backup", "/cdcopy"}));
}

class BurnerLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.file("tmp"));
        // A program folder of the test's own: the tests run side by side in several processes, and
        // the build's program folder holds one installation profile for all of them.
        const char* program = std::getenv("MOVANTO_PROGRAM_DIR");
        hadProgram = program != nullptr;
        programBefore = program ? program : "";
        std::filesystem::create_directories(dir.file("program"));
        setenv("MOVANTO_PROGRAM_DIR", dir.file("program").c_str(), 1);
        ReleaseConfigurationManager(); // it keeps the program folder it found first
        install = static_cast<const char*>(ProfilePrimaryFile(0x70009));
        ASSERT_FALSE(install.empty());
        ASSERT_EQ(install.rfind(dir.file("program"), 0), 0u) << install;
        std::filesystem::create_directories(std::filesystem::path(install).parent_path());
        saveTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", dir.file("tmp").c_str(), 1);
        setenv("MOVANTO_WOXCDR_LOG", log.c_str(), 1);
        setenv("MOVANTO_WOXCDR_IMAGE_ONLY", "1", 1);
        ForgetFoundBurner();
    }
    void TearDown() override {
        ForgetFoundBurner();
        win32::SetAnswerHook({});
        if (hadProgram)
            setenv("MOVANTO_PROGRAM_DIR", programBefore.c_str(), 1);
        else
            unsetenv("MOVANTO_PROGRAM_DIR");
        ReleaseConfigurationManager();
        unsetenv("MOVANTO_WOXCDR_LOG");
        unsetenv("MOVANTO_WOXCDR_IMAGE_ONLY");
        if (saveTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", saveTmp.c_str(), 1);
    }
    void SetBurnerPath(const std::string& path) {
        WriteFileText(install, "[install]\nBurnerPath=" + path + "\n");
    }
    std::string MakeFile(const std::string& name, const std::string& text) {
        WriteFileText(dir.file(name), text);
        return dir.file(name);
    }
    // burner_check.py over the log with what the launch was given.
    void Check(const std::string& switches, int kind, const std::vector<std::string>* files, bool exchange) {
        std::string given =
            "{\"burner\":\"" + std::string(WOXCDR_PATH) + "\",\"switches\":\"" + switches +
            "\",\"title\":\"\",\"key\":\"\",\"tempdir\":\"" + dir.file("tmp") +
            "/\",\"kind\":" + std::to_string(kind) + ",\"exchange\":" +
            (exchange ? "\"" + dir.file("tmp") + "/WOXCDRExchange.txt\"" : std::string("null")) +
            ",\"files\":";
        if (!files) {
            given += "null";
        } else {
            given += "[";
            for (size_t i = 0; i < files->size(); ++i)
                given += (i ? ",\"" : "\"") + (*files)[i] + "\"";
            given += "]";
        }
        given += "}";
        std::string out;
        EXPECT_EQ(
            RunCommand("python3 " DISC_TEST_DIR "/burner_check.py '" + log + "' '" + given + "' 2>&1", &out),
            0)
            << out;
    }

    testsupport::ScopedTempDir dir;
    std::string log = dir.file("woxcdr.log");
    std::string saveTmp;
    std::string install, programBefore;
    bool hadProgram = false;
};

TEST_F(BurnerLaunch, TheConfiguredBurnerCountsFromFiveCharactersAndOnlyWhenItExists) {
    SetBurnerPath(WOXCDR_PATH);
    EXPECT_STREQ(FindBurnerProgram(), WOXCDR_PATH);
    SetBurnerPath(dir.file("missing/woxcdr_e.exe"));
    EXPECT_STREQ(FindBurnerProgram(), WOXCDR_PATH) << "a found burner is kept";
    ForgetFoundBurner();
    EXPECT_EQ(FindBurnerProgram(), nullptr);
    SetBurnerPath("abcd"); // too short: the folder beside the test program, which has none
    EXPECT_EQ(FindBurnerProgram(), nullptr);
}

TEST_F(BurnerLaunch, ListedFilesGoThroughTheExchangeFileIntoTheImage) {
    SetBurnerPath(WOXCDR_PATH);
    const std::string a = MakeFile("my clip.avi", std::string(70000, 'a'));
    const std::string b = MakeFile("b=1.txt", "second\n");
    CBurnFileList list(("\"" + a + "\" \"" + b + "\"").c_str());
    ASSERT_EQ(LaunchBurnerWithSwitches(&list, BURN_BACKUP), 0);
    const std::vector<std::string> files = {b, a};
    Check("/backup ", 4, &files, true);
}

TEST_F(BurnerLaunch, WithoutAnExchangeFileThePathsGoInlineAfterTheLabel) {
    SetBurnerPath(WOXCDR_PATH);
    const std::string a = MakeFile("one.txt", "1");
    const std::string b = MakeFile("two.txt", "22");
    setenv("TMPDIR", dir.file("no such folder").c_str(), 1);
    // The current folder is gone too, so the exchange file has nowhere to go.
    const std::string gone = dir.file("gone");
    std::filesystem::create_directories(gone);
    char here[4096];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    std::filesystem::remove(gone);
    CBurnFileList list;
    list.AddLast(a.c_str());
    list.AddLast(b.c_str());
    const int r = LaunchBurnerWithSwitches(&list, 0);
    ASSERT_EQ(::chdir(here), 0);
    ASSERT_EQ(r, 0);
    const std::string text = ReadFileText(log);
    EXPECT_NE(text.find("\"exchangeRead\":false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"files\":[\"" + a + "\",\"" + b + "\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"result\":\"image failed\""), std::string::npos)
        << "the image has no temporary folder to go to: " << text;
}

// A burner already running that takes the job gets the arguments and then each path in quotes
// as texts, and no burner starts; one that does not take it leaves the start as it was.
TEST_F(BurnerLaunch, ABurnerRunningThatTakesTheJobGetsItAsTextsAndNoneStarts) {
    SetBurnerPath(WOXCDR_PATH);
    companion::ResetCompanionChannel();
    HWND main = MakeChannelMainWindow();
    SetMainFrameHwnd(main);
    const std::string a = MakeFile("a.txt", "1");
    const std::string b = MakeFile("b c.txt", "2");
    {
        FakeCompanion burner(true);
        companion::RegisterHelperMessages();
        ServeMessagesFor(200);
        ASSERT_EQ(companion::GetPeerCount(), 1);
        CBurnFileList list;
        list.AddLast(a.c_str());
        list.AddLast(b.c_str());
        EXPECT_EQ(LaunchBurnerWithSwitches(&list, BURN_BACKUP), 0);
        const std::vector<std::string> texts = burner.Texts();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].rfind("/backup ", 0), 0u) << texts[0];
        EXPECT_NE(texts[0].find("/apptitle="), std::string::npos) << texts[0];
        EXPECT_EQ(texts[1], "\"" + a + "\"");
        EXPECT_EQ(texts[2], "\"" + b + "\"");
        EXPECT_FALSE(std::filesystem::exists(log)) << "the burner was started";
    }
    companion::ResetCompanionChannel();
    {
        FakeCompanion other(false);
        companion::RegisterHelperMessages();
        ServeMessagesFor(200);
        ASSERT_EQ(companion::GetPeerCount(), 1);
        CBurnFileList list;
        list.AddLast(a.c_str());
        EXPECT_EQ(LaunchBurnerWithSwitches(&list, 0), 0);
        EXPECT_TRUE(other.Texts().empty());
        EXPECT_TRUE(std::filesystem::exists(log)) << "the burner did not start";
    }
    companion::ResetCompanionChannel();
    SetMainFrameHwnd(nullptr);
    DestroyWindow(main);
}

// A stand-in for the burner where the installation names it, under a folder name that bare quotes
// would split: a shell script that writes each word it was started with (its own path first) to
// a file, one NUL after each, and keeps a copy of the exchange file it was handed.
class HostileBurner : public BurnerLaunch {
protected:
    void SetUp() override {
        BurnerLaunch::SetUp();
        const std::string folder = dir.file(kHostile);
        std::filesystem::create_directories(folder);
        burner = folder + "/woxcdr_e.exe";
        WriteFileText(
            burner,
            "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\000' \"$a\"; done > '" + argvFile +
                "'\nfor a in \"$@\"; do case \"$a\" in /loadfilesfrom=*) cp \"${a#/loadfilesfrom=}\" '" +
                exchangeCopy + "';; esac; done\n");
        ASSERT_EQ(::chmod(burner.c_str(), 0755), 0);
        SetBurnerPath(burner);
        ownBase = SampleBase == nullptr;
        if (ownBase) {
            ASSERT_EQ(InitSampleBase(), 1);
        }
        std::snprintf(SampleBase->sb_ProgName, sizeof SampleBase->sb_ProgName, "%s", title.c_str());
        std::snprintf(SampleBase->sb_RegKey, sizeof SampleBase->sb_RegKey, "%s", key.c_str());
    }
    void TearDown() override {
        if (ownBase)
            FreeSampleBase();
        BurnerLaunch::TearDown();
    }
    // The words the stand-in was started with, waited for (a start without a wait writes them
    // while the test goes on).
    std::vector<std::string> Argv() {
        for (int i = 0; i < 250 && !std::filesystem::exists(argvFile); ++i)
            Sleep(20);
        Sleep(50);
        const std::string text = ReadFileText(argvFile);
        std::vector<std::string> words;
        for (size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
            words.push_back(text.substr(at, end - at));
        return words;
    }

    static constexpr const char* kHostile = "a\" /deletetextfile \"b";
    std::string burner, argvFile = dir.file("argv.bin"), exchangeCopy = dir.file("exchange.copy");
    const std::string title = "Movanto \"Studio\" \\", key = "Key\\\" /cdcopy";
    bool ownBase = false;
};

// A movie named a" /deletetextfile "b burnt with a temporary folder of the same name: the burner
// gets the switches and the label word for word, the path of the exchange file as one word, and
// the movie as one line of that file; with no place for the exchange file the movie goes inline
// and stays one path.
TEST_F(HostileBurner, AMovieAndATemporaryFolderNamedWithQuotesReachTheBurnerAsTheirOwnWords) {
    const std::string tmp = dir.file(std::string("tmp ") + kHostile);
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    // The name's slash makes a folder of its first part.
    const std::string name = std::string("movie ") + kHostile + ".mvd";
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    const std::string movie = MakeFile(name, "movie");
    ASSERT_EQ(ReadFileText(movie), "movie");
    CBurnFileList list;
    list.AddLast(movie.c_str());
    ASSERT_EQ(LaunchBurnerWithSwitches(&list, BURN_BACKUP), 0);
    const std::vector<std::string> want = {burner,
                                           "/backup",
                                           "/apptitle=" + title,
                                           "/tempdir=" + tmp + "/",
                                           "/loadfilesfrom=" + tmp + "/WOXCDRExchange.txt",
                                           "/deletetextfile",
                                           "Backup",
                                           "CD",
                                           "/appkey=" + key};
    EXPECT_EQ(Argv(), want);
    EXPECT_EQ(ReadFileText(exchangeCopy), movie + "\r\n");

    // Inline: no temporary folder and no current folder to write the exchange file into.
    std::filesystem::remove(argvFile);
    const std::string missing = dir.file(std::string("missing ") + kHostile);
    setenv("TMPDIR", missing.c_str(), 1);
    const std::string gone = dir.file("gone");
    std::filesystem::create_directories(gone);
    char here[4096];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    std::filesystem::remove(gone);
    const std::string other = MakeFile("other.txt", "2");
    list.AddLast(other.c_str());
    const int r = LaunchBurnerWithSwitches(&list, 0);
    ASSERT_EQ(::chdir(here), 0);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(Argv(), (std::vector<std::string>{burner, "/apptitle=" + title, "/tempdir=" + missing + "/",
                                                "Trovix", "CD" + movie + "," + other, "/appkey=" + key}));
}

// "Graver à nouveau le projet (Image)..." starts the burner without waiting, on the configured
// temporary folder of the disc images, here named with quotes.
TEST_F(HostileBurner, BurningTheImageAgainHandsTheImageFolderAsOneWord) {
    const std::string images = dir.file(std::string("images ") + kHostile);
    std::filesystem::create_directories(images);
    CString before;
    GetConfiguredDirectoryStr(5, nullptr, before, 0);
    ASSERT_EQ(SetConfiguredDirectory(5, nullptr, images.c_str(), 0), S_OK);
    CString configured;
    GetConfiguredDirectoryStr(5, nullptr, configured, 0);
    ASSERT_TRUE(RunBurnerCommand(nullptr, 34286));
    const std::vector<std::string> argv = Argv();
    SetConfiguredDirectory(5, nullptr, before, 0);
    EXPECT_EQ(argv,
              (std::vector<std::string>{burner, "/burndisktemp",
                                        "/tempdir=" + std::string(static_cast<const char*>(configured))}));
    EXPECT_EQ(std::string(static_cast<const char*>(configured)).rfind(images, 0), 0u) << configured;
}

TEST_F(BurnerLaunch, OpeningTheBurnerHandsNoListAndCopyingADiscAnEmptyOne) {
    SetBurnerPath(WOXCDR_PATH);
    ASSERT_TRUE(RunBurnerCommand(nullptr, 33390));
    Check("", 0, nullptr, false);
    std::filesystem::remove(log);
    ASSERT_TRUE(RunBurnerCommand(nullptr, 34179));
    const std::vector<std::string> none;
    Check("/cdcopy ", 8192, &none, true);
}

TEST_F(BurnerLaunch, TheShrinkerStartsThroughABurnerOfVersionFive) {
    SetBurnerPath(WOXCDR_PATH);
    ASSERT_TRUE(RunBurnerCommand(nullptr, 34180));
    const std::string text = ReadFileText(log);
    EXPECT_NE(text.find("\"args\":[\"/startshrinker\""), std::string::npos) << text;
    EXPECT_NE(text.find("{\"program\":\"shrinker\""), std::string::npos) << text;
}

TEST_F(BurnerLaunch, WithoutABurnerItsDownloadIsOfferedAndNothingStarts) {
    SetBurnerPath(dir.file("nowhere/woxcdr_e.exe"));
    std::vector<std::string> asked;
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.text);
        return 2;
    });
    CBurnFileList list("\"/etc/hostname\"");
    EXPECT_EQ(LaunchBurner(&list, "", 0), -1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Le programme supplémentaire n'est pas installé"), std::string::npos) << asked[0];
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_FALSE(std::filesystem::exists(dir.file("tmp/WOXCDRExchange.txt")));

    // "Télécharger" opens the installation's download address in the desktop's opener.
    const std::string opener = dir.file("opener.sh"), opened = dir.file("opened.txt");
    WriteFileText(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
    ::chmod(opener.c_str(), 0755);
    SetShellOpenProgramForTesting(opener.c_str());
    WriteFileText(install, "[install]\nBurnerPath=" + dir.file("nowhere/woxcdr_e.exe") +
                               "\nBrenvoDownloadLink=https://downloads.example/burner\n");
    win32::SetAnswerHook([](const win32::Question&) { return 1; });
    EXPECT_EQ(LaunchBurner(nullptr, "", 0), -1);
    for (int i = 0; i < 250 && ReadFileText(opened).empty(); ++i)
        Sleep(20);
    EXPECT_EQ(ReadFileText(opened), "https://downloads.example/burner");
    SetShellOpenProgramForTesting(nullptr);
}

} // namespace

namespace {

// The import types of the import code, by extension: wave 40, video 45.
class ExtensionTypes : public IFileImportController {
public:
    int32_t QueryType(const char* file, DWORD*, DWORD) override {
        const std::string f = file ? file : "";
        return f.ends_with(".wav") ? 40 : f.ends_with(".avi") ? 45 : 0;
    }
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int32_t QueryModeChannels(const char*) override { return 0; }
    BOOL HasFilterForExtension(const char*) override { return FALSE; }
};

// A wave file with its wave project beside it brings the project and the sample header along once
// the question is answered yes; "only the selected files" keeps the list as it was.
TEST(BurnCompanionFiles, AWaveProjectGoesAlongOnlyWhenTheUserSaysSo) {
    testsupport::ScopedTempDir dir;
    ExtensionTypes types;
    SetFileImportController(&types);
    ForgetRememberedIFIType();
    const std::string wav = dir.file("take.wav");
    WriteFileText(wav, "RIFF");
    WriteFileText(dir.file("take.HDP"), "project");
    const std::string other = dir.file("notes.txt");
    WriteFileText(other, "x");
    for (const int answer : {1, 2}) {
        int asked = 0;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.text.find("fichiers projet internes") != std::string::npos)
                ++asked;
            return answer;
        });
        CBurnFileList list(("\"" + other + "\" \"" + wav + "\"").c_str());
        AddCompanionFiles(list, true);
        win32::SetAnswerHook({});
        EXPECT_EQ(asked, 1) << answer;
        const std::vector<std::string> entries = Entries(list);
        if (answer == 1) {
            ASSERT_EQ(entries.size(), 4u);
            EXPECT_EQ(entries[1], dir.file("take.HDP"));
            EXPECT_EQ(entries[2], wav);
            EXPECT_EQ(entries[3], other);
        } else {
            EXPECT_EQ(entries, (std::vector<std::string>{wav, other}));
        }
    }
    // Without asking the companions go along.
    CBurnFileList list(("\"" + wav + "\"").c_str());
    AddCompanionFiles(list, false);
    EXPECT_EQ(list.GetCount(), 3);
    SetFileImportController(nullptr);
    ForgetRememberedIFIType();
}

} // namespace
