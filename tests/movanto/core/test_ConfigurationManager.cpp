// The configuration manager: folder choice by installer settings and mode, profile flags, path
// preparation, and the removal of user data limited to the program's own folders.
#include "core/ConfigurationManager.h"

#include "core/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Records what the hooks are told.
class CRecordingManager : public CConfigurationManager {
public:
    using CConfigurationManager::CConfigurationManager;
    // A null name is kept as an empty text, since a std::string cannot be built from null.
    void OnTemplateCopyFailed(const char* name) override { templates.push_back(name ? name : ""); }
    void OnFolderError(const char* path, DWORD error) override { folderErrors.push_back({path, error}); }
    std::vector<std::string> templates;
    std::vector<std::pair<std::string, DWORD>> folderErrors;
};

// Names the account running the tests. The buffer starts empty, so a failed call gives an empty
// name.
std::string CurrentAccount() {
    char name[257] = "";
    DWORD size = sizeof name;
    GetUserNameA(name, &size);
    return name;
}

// Permission bits of a path, without the file type. A missing path gives 0, which matches none of
// the exact modes the tests expect.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class ConfigManagerTest : public ::testing::Test {
protected:
    // Points each root folder below one temporary folder, so no test touches the account's real
    // data. The ini file registry is set up first, because the managers made later open their ini
    // files while it is in place.
    void SetUp() override {
        ASSERT_TRUE(InitIniFileRegistry());
        for (const char* sub : {"prog", "common", "commondocs", "config", "data"})
            fs::create_directories(dir.path() / sub);
        roots.programFolder = dir.file("prog").c_str();
        roots.commonAppData = dir.file("common").c_str();
        roots.commonDocuments = dir.file("commondocs").c_str();
        roots.userAppData = dir.file("config").c_str();
        roots.userDocuments = dir.file("data").c_str();
        roots.accountName = CurrentAccount().c_str();
        roots.programFileName = "movanto";
    }
    void TearDown() override { FreeIniFileRegistry(); }

    // Builds a manager from roots as they are now; tests that alter roots or write the installer's
    // settings do that first.
    std::unique_ptr<CRecordingManager> Make() { return std::make_unique<CRecordingManager>(roots); }
    std::string P(const std::string& relative) { return dir.file(relative); }
    // Writes the installer's settings, Install.cfg, into the program folder.
    void Install(const std::string& text) {
        testsupport::WriteFileText(dir.path() / "prog" / "Install.cfg", text);
    }

    testsupport::ScopedTempDir dir;
    TConfigurationRoots roots;
};

std::string S(const CString& text) {
    return static_cast<const char*>(text);
}

} // namespace

TEST_F(ConfigManagerTest, SharedModeFoldersBelowTheCommonFolders) {
    // Stands for the machine-wide folder an installer would have left. Only this one is made; the
    // UserData folder below it and the one for shared documents must come from the manager.
    fs::create_directories(P("common/ORVEL/movanto"));
    auto m = Make();
    EXPECT_EQ(S(m->GetProgramName()), "movanto");
    EXPECT_EQ(S(m->GetContentFolder()), P("common/ORVEL/movanto/"));
    EXPECT_EQ(S(m->GetProgramContentFolder()), P("common/ORVEL/movanto/"));
    EXPECT_EQ(S(m->GetConfigIniPath()), P("common/ORVEL/movanto/movanto.ini"));
    EXPECT_EQ(S(m->GetSharedUserDataFolder()), P("commondocs/movanto/"));
    EXPECT_FALSE(m->UsesUserProfiles());
    // Without user profiles the account's data folder is the shared one.
    EXPECT_EQ(S(m->GetUserDataFolder()), P("commondocs/movanto/"));
    EXPECT_EQ(S(m->GetUserDirectoriesFolder()), P("common/ORVEL/movanto/UserData/"));
    EXPECT_EQ(S(m->GetUserIniPath()), P("common/ORVEL/movanto/UserData/movanto.ini"));
    EXPECT_TRUE(fs::is_directory(P("common/ORVEL/movanto/UserData")));
    EXPECT_TRUE(fs::is_directory(P("commondocs/movanto")));
}

TEST_F(ConfigManagerTest, SharedFoldersAreWritableByTheirOwnerOnly) {
    auto m = Make();
    // No installer made the machine-wide folder: the first use makes it.
    EXPECT_EQ(S(m->GetContentFolder()), P("common/ORVEL/movanto/"));
    EXPECT_EQ(ModeOf(P("common/ORVEL/movanto")), 0755u);
    // Opening the configuration ini comes before the look at its mode, because the file has to
    // exist by then.
    ASSERT_NE(m->GetConfigIni(), nullptr);
    EXPECT_EQ(ModeOf(P("common/ORVEL/movanto/movanto.ini")), 0644u);
    // 0022 picks out the write bits of group and others; neither may be set.
    EXPECT_EQ(ModeOf(P("common/ORVEL/movanto/UserData")) & 0022, 0u);
}

TEST_F(ConfigManagerTest, ProgramFolderStandsInWhenTheCommonFolderCannotBeMade) {
    // A plain file where a parent folder should be: nothing can be made below it, not even by
    // root, so this works for any account.
    testsupport::WriteFileText(P("blocker"), "");
    roots.commonAppData = P("blocker/sub").c_str();
    auto m = Make();
    EXPECT_EQ(S(m->GetContentFolder()), P("prog/"));
    EXPECT_EQ(S(m->GetProgramContentFolder()), P("prog/"));
    // The replacement for user data is a folder of its own below the program folder, while both
    // content folders are the program folder itself.
    EXPECT_EQ(S(m->GetUserDataFolder()), P("prog/My Audio Video/"));
}

TEST_F(ConfigManagerTest, FoldersInsideTheProgramFolderComeFirst) {
    // The three folders are told apart: _Content serves the general content, content/movanto the
    // program's own content, and _User the user data. If present, each wins over its common
    // folder.
    fs::create_directories(P("prog/_Content"));
    fs::create_directories(P("prog/_User"));
    fs::create_directories(P("prog/content/movanto"));
    auto m = Make();
    EXPECT_EQ(S(m->GetContentFolder()), P("prog/_Content/"));
    EXPECT_EQ(S(m->GetProgramContentFolder()), P("prog/content/movanto/"));
    EXPECT_EQ(S(m->GetUserDataFolder()), P("prog/_User/"));
}

TEST_F(ConfigManagerTest, InstallerSettingsChooseFolders) {
    struct Case {
        std::string install;
        std::string content;
        std::string userData;
        std::string sharedUserData;
    };
    // "none" counts as no setting, a full path is taken as it stands, and UserDataDir replaces
    // just the last folder name below the common documents. ProgName moves the content folder but
    // leaves the user data under "movanto".
    const std::vector<Case> cases = {
        {"[install]\nUserDataPath=none\n", P("common/ORVEL/movanto/"), P("commondocs/movanto/"),
         P("commondocs/movanto/")},
        {"[install]\nUserDataPath=" + P("custom") + "\n", P("common/ORVEL/movanto/"), P("custom/"),
         P("commondocs/movanto/")},
        {"[install]\nUserContentPath=" + P("mycontent") + "\nUserDataDir=MyData\n", P("mycontent/"),
         P("commondocs/MyData/"), P("commondocs/MyData/")},
        {"[WEB]\nProgName=Studio\n", P("common/ORVEL/Studio/"), P("commondocs/movanto/"),
         P("commondocs/movanto/")},
    };
    for (const Case& c : cases) {
        Install(c.install);
        auto m = Make();
        EXPECT_EQ(S(m->GetContentFolder()), c.content) << c.install;
        EXPECT_EQ(S(m->GetUserDataFolder()), c.userData) << c.install;
        EXPECT_EQ(S(m->GetSharedUserDataFolder()), c.sharedUserData) << c.install;
        // The manager goes first and the registry is emptied after it, so the next case reads its
        // new Install.cfg without file objects left from this one.
        m.reset();
        ClearIniFileRegistry();
    }
}

TEST_F(ConfigManagerTest, RegistryNamesTheInstalledProgram) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Orvel\\TestEdition", &key), ERROR_SUCCESS);
    // The program's name is the last folder of this path, with the closing backslash disregarded.
    const char path[] = "C:\\Programs\\Studio Pro\\";
    // sizeof counts the closing null, which belongs to the data of a REG_SZ value.
    RegSetValueExA(key, "ProgramPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegCloseKey(key);
    // Both sources are present: the registry's name has to win over ProgName as long as its key
    // exists.
    Install("[install]\nRegKey=TestEdition\n[WEB]\nProgName=Ignored\n");
    auto m = Make();
    EXPECT_EQ(S(m->GetProgramRegistryName()), "Studio Pro");
    EXPECT_EQ(S(m->GetProgramName()), "Studio Pro");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Orvel\\TestEdition");
    // The same manager now gives the installer's name, so the name is looked up on each call and
    // not kept from the first one.
    EXPECT_EQ(S(m->GetProgramName()), "Ignored");
}

TEST_F(ConfigManagerTest, UnusableInstallFileGivesTheDefaults) {
    fs::create_directories(P("prog/Install.cfg")); // a folder where the file should be
    auto m = Make();
    EXPECT_FALSE(m->UsesUserProfiles());
    // No mode was read, so shared mode is merely the default and can still be changed.
    EXPECT_FALSE(m->IsProfileModeFixed());
    EXPECT_EQ(S(m->GetContentFolder()), P("common/ORVEL/movanto/"));
}

// The installer's choice holds; without one, a store not meant for the accounts' data (an
// installation's or a build tree's own) gives per-user mode.
TEST_F(ConfigManagerTest, InstallerFixesTheProfileMode) {
    struct Case {
        const char* install;
        bool storeForUsers;
        bool perUser;
        bool fixed;
    };
    // The third and fourth rows differ only in storeForUsers and get opposite modes, neither of
    // them fixed. The last row shows that an explicit 0 holds even for a store that is not meant
    // for the accounts.
    const Case cases[] = {
        {"[install]\nUserShareConfigAndData=1\n", true, true, true},
        {"[install]\nUserShareConfigAndData=0\n", true, false, true},
        {"[install]\nOther=1\n", true, false, false},
        {"[install]\nOther=1\n", false, true, false},
        {"[install]\nUserShareConfigAndData=0\n", false, false, true},
    };
    for (const Case& c : cases) {
        Install(c.install);
        roots.machineStoreForUsers = c.storeForUsers;
        auto m = Make();
        EXPECT_EQ(m->UsesUserProfiles(), c.perUser) << c.install << c.storeForUsers;
        EXPECT_EQ(m->IsProfileModeFixed(), c.fixed) << c.install << c.storeForUsers;
        m.reset();
        ClearIniFileRegistry();
        // The configuration ini below this folder can hold a mode choice, which must not reach the
        // next case.
        fs::remove_all(P("common/ORVEL"));
    }
}

TEST_F(ConfigManagerTest, ModeChoiceIsStoredInTheConfigurationIni) {
    auto m = Make();
    // The result tells whether the mode changed: 0 here and 1 below. The choice is recorded either
    // way.
    EXPECT_EQ(m->SetUseUserProfiles(false), 0); // already the mode, but now fixed
    EXPECT_TRUE(m->IsProfileModeFixed());
    EXPECT_EQ(m->SetUseUserProfiles(true), 1);
    EXPECT_TRUE(m->UsesUserProfiles());
    std::string ini = testsupport::ReadFileText(P("common/ORVEL/movanto/movanto.ini"));
    // 13 is 0xD, the same bits that are masked out of the profile flags below.
    EXPECT_NE(ini.find("UseUserProfiles=13"), std::string::npos) << ini;
    // After the reset the mode can no longer come from the manager's own state, so it has to be
    // found in the ini again.
    m->Reset();
    EXPECT_TRUE(m->UsesUserProfiles());
    EXPECT_EQ(m->GetProfileFlags() & 0xD, 0xDu);
}

// An account that cannot write the machine-wide folders their owner made (another account, run
// in a child process; or, for a test not run as root, the folders made read-only) works in its
// own folders, also where the program folder stands in for the common ones.
TEST_F(ConfigManagerTest, AnAccountThatCannotWriteTheCommonFoldersGetsItsOwn) {
    for (bool fallback : {false, true}) {
        if (fallback) {
            testsupport::WriteFileText(P("blocker"), "");
            roots.commonAppData = P("blocker/sub").c_str();
        }
        {
            // The owner's manager makes the shared folders before the second account comes along;
            // its scope ends before the registry is cleared and the process forks.
            auto owner = Make();
            ASSERT_FALSE(owner->UsesUserProfiles()) << fallback;
        }
        ClearIniFileRegistry();
        const std::string shared = fallback ? P("prog") : P("common/ORVEL/movanto");
        // A temporary folder may be closed to other accounts; the child has to pass through it to
        // reach the roots.
        chmod(dir.path().c_str(), 0755);
        // A change of account cannot be taken back once root is given up, so it happens in a child
        // process.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool dropped = true;
            // The order counts: the folders are handed over and the group is changed while still
            // root, because after setuid neither would be allowed. The two roots for the account's
            // own data must belong to it, or it would have nowhere to go.
            if (geteuid() == 0)
                dropped = chown(P("config").c_str(), 65534, 65534) == 0 &&
                          chown(P("data").c_str(), 65534, 65534) == 0 && setgid(65534) == 0 &&
                          setuid(65534) == 0;
            else
                dropped = chmod(shared.c_str(), 0555) == 0;
            CConfigurationManager m(roots);
            const bool own = m.UsesUserProfiles() &&
                             S(m.GetUserDirectoriesFolder()) == P("config/movanto/") &&
                             S(m.GetUserDataFolder()) == P("data/movanto/");
            // Leaves without destructors or the test framework's closing work, which belong to the
            // parent. 2 means the preparation failed, 1 that the wrong folders were chosen, and 0
            // success.
            _exit(!dropped ? 2 : own ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Undoes the read-only mode set by a child that was not root, since the folder tree must
        // be writable again for the next round and the clean-up.
        chmod(shared.c_str(), 0755);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "fallback " << fallback << ", status " << status;
    }
}

TEST_F(ConfigManagerTest, PerUserModeUsesTheUsersOwnFolders) {
    Install("[install]\nUserShareConfigAndData=1\n");
    auto m = Make();
    ASSERT_TRUE(m->UsesUserProfiles());
    EXPECT_EQ(S(m->GetUserDirectoriesFolder()), P("config/movanto/"));
    EXPECT_EQ(S(m->GetUserIniPath()), P("config/movanto/movanto.ini"));
    EXPECT_EQ(S(m->GetUserDataFolder()), P("data/movanto/"));
    EXPECT_EQ(m->GetUserDirectoriesSize(), 0);
    CWOXIniFile* config = m->GetConfigIni();
    ASSERT_NE(config, nullptr);
    // The manager enters the account's folder in the shared configuration ini under the account's
    // name. This list is what the size count and the removal of user data work from.
    EXPECT_EQ(S(config->GetCString("UserDirectories", roots.accountName, "")), P("config/movanto/"));
}

TEST_F(ConfigManagerTest, InstallingAccountGetsTheInstallersDataFolder) {
    // A first manager is needed just to learn the account's identifier, which then goes into the
    // installer's settings. It is dropped and the registry cleared so that the second one starts
    // afresh.
    auto probe = Make();
    std::string sid = S(probe->GetCurrentUserSidString());
    EXPECT_EQ(sid, "S-1-22-1-" + std::to_string(geteuid()));
    probe.reset();
    ClearIniFileRegistry();
    Install("[install]\nUserShareConfigAndData=1\nUserInstallID=" + sid + "\nUserDataPath=" + P("mine") +
            "\n");
    auto m = Make();
    // Per-user mode would give data/movanto/. Because UserInstallID matches this account, the
    // installer's path is used instead.
    EXPECT_EQ(S(m->GetUserDataFolder()), P("mine/"));
}

TEST_F(ConfigManagerTest, SharedModeCountsTheListedFolders) {
    auto m = Make();
    fs::create_directories(P("listed/a"));
    testsupport::WriteFileText(P("listed/one"), std::string(1000, 'x'));
    testsupport::WriteFileText(P("listed/a/two"), std::string(234, 'y'));
    // Following the link would count the 1000 bytes again and give 2234 instead of 1234.
    fs::create_symlink(P("listed/one"), P("listed/link")); // not counted twice
    m->GetConfigIni()->WriteString("UserDirectories", "someone", P("listed").c_str());
    EXPECT_EQ(m->GetUserDirectoriesSize(), 1234);
    // A missing folder has size 0 and is not an error.
    EXPECT_EQ(CConfigurationManager::GetFolderTreeSize(P("nothing").c_str()), 0);
}

TEST_F(ConfigManagerTest, EnsureFolderAcceptsFilesAndMakesParents) {
    auto m = Make();
    testsupport::WriteFileText(P("plain"), "");
    // A file in the folder's place counts as success, yet the hook is told ERROR_FILE_EXISTS; the
    // return value alone does not prove that a folder is there.
    EXPECT_TRUE(m->EnsureFolder(P("plain").c_str(), false, nullptr, false));
    ASSERT_EQ(m->folderErrors.size(), 1u);
    EXPECT_EQ(m->folderErrors[0].second, static_cast<DWORD>(ERROR_FILE_EXISTS));
    // The closing slash and blanks are dropped, and missing parents are made on the way.
    EXPECT_TRUE(m->EnsureFolder((P("deep/er/still") + "/  ").c_str(), false, nullptr, false));
    EXPECT_TRUE(fs::is_directory(P("deep/er/still")));
    EXPECT_FALSE(m->EnsureFolder(P("absent").c_str(), true, nullptr, true));
    // The parent is a plain file, so no folder can be made below it and the call fails.
    EXPECT_FALSE(m->EnsureFolder(P("plain/below").c_str(), false, nullptr, false));
    EXPECT_TRUE(m->EnsureFolder("/", true, nullptr, true));
}

TEST_F(ConfigManagerTest, PathPreparationByKind) {
    fs::create_directories(P("prog/templates"));
    testsupport::WriteFileText(P("prog/templates/a.txt"), "template");
    auto m = Make();
    CString out;
    // The file does not exist yet, so it is filled from the file of the same relative name in the
    // program's templates folder. The backslash in the name becomes a slash.
    EXPECT_TRUE(m->MakeUserDirectoriesPath(out, "templates\\a.txt", CONFIG_PATH_FILE));
    EXPECT_EQ(S(out), P("common/ORVEL/movanto/UserData/templates/a.txt"));
    EXPECT_EQ(testsupport::ReadFileText(S(out)), "template");
    // There is no template for this name, and this kind makes the file all the same.
    EXPECT_TRUE(m->MakeUserDirectoriesPath(out, "new/b.txt", CONFIG_PATH_FILE));
    EXPECT_TRUE(fs::is_regular_file(S(out)));
    // Without a template this kind fails and passes the relative name to the hook.
    EXPECT_FALSE(m->MakeContentPath(out, "missing.txt", CONFIG_PATH_TEMPLATE_HOOK));
    EXPECT_EQ(m->templates, std::vector<std::string>{"missing.txt"});
    // The plain template kind fails as well, and no empty file is left behind at the path it
    // returned.
    EXPECT_FALSE(m->MakeContentPath(out, "missing.txt", CONFIG_PATH_TEMPLATE));
    EXPECT_FALSE(fs::exists(S(out)));
    EXPECT_TRUE(m->MakeContentPath(out, "Folder", CONFIG_PATH_FOLDER));
    EXPECT_TRUE(fs::is_directory(S(out)));
    // This kind only puts the path together: it succeeds without anything existing there.
    EXPECT_TRUE(m->MakeContentPath(out, "nothing", CONFIG_PATH_NONE));
    EXPECT_FALSE(fs::exists(S(out)));
    // The folder "made" does not exist beforehand, so the call makes the parent along with the
    // file.
    EXPECT_TRUE(m->CreateFilePath(P("made/c.txt").c_str()));
    EXPECT_EQ(ModeOf(P("made/c.txt")), 0644u);
}

TEST_F(ConfigManagerTest, UserDataRemovalStaysInsideTheProgramsFolders) {
    Install("[install]\nUserShareConfigAndData=1\n");
    auto m = Make();
    std::string own = S(m->GetUserDirectoriesFolder());
    testsupport::WriteFileText(own + "settings.ini", "[a]\nb=1\n");
    fs::create_directories(P("victim"));
    testsupport::WriteFileText(P("victim/keep.txt"), "precious");
    // A link inside the folder to be deleted: the removal must take away the link itself and leave
    // its target alone.
    fs::create_symlink(P("victim"), own + "link");
    fs::create_symlink(P("victim"), P("alias"));
    CWOXIniFile* config = m->GetConfigIni();
    // Three entries that lead out of the program's folders: a direct path, one through a link, and
    // one that climbs, since config/movanto/../../victim is the victim folder again.
    config->WriteString("UserDirectories", "intruder", P("victim").c_str());
    config->WriteString("UserDirectories", "aliased", P("alias").c_str());
    config->WriteString("UserDirectories", "climber", (own + "../../victim").c_str());

    // False reports the entries that were refused; the account's own folder is deleted
    // nevertheless, so the result does not mean that nothing happened.
    EXPECT_FALSE(m->ClearUserDirectories(true));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(testsupport::ReadFileText(P("victim/keep.txt")), "precious");
    // The ini is fetched again after the removal instead of using the pointer from before it.
    config = m->GetConfigIni();
    // The entry of the deleted folder is emptied, while a refused one stays listed with its path.
    EXPECT_EQ(S(config->GetCString("UserDirectories", roots.accountName, "?")), "");
    EXPECT_EQ(S(config->GetCString("UserDirectories", "intruder", "?")), P("victim"));

    // The function for single folders refuses a link as its starting point too, not only links
    // found on the way.
    EXPECT_FALSE(CConfigurationManager::DeleteFolderRecursively(P("alias").c_str()));
    EXPECT_TRUE(fs::exists(P("victim/keep.txt")));
    EXPECT_TRUE(m->ClearUserDirectories(false));
}

TEST_F(ConfigManagerTest, RemoveAllUserDataDeletesTheProgramContentFolder) {
    auto m = Make();
    std::string content = S(m->GetProgramContentFolder());
    // One file two levels down, so the removal has to take a folder with content.
    testsupport::WriteFileText(content + "UserData/x.ini", "[a]\nb=1\n");
    EXPECT_TRUE(m->RemoveAllUserData());
    EXPECT_FALSE(fs::exists(P("common/ORVEL/movanto")));

    // The program folder is never removed, even when it stands in for the content folders.
    testsupport::WriteFileText(P("blocker"), "");
    roots.commonAppData = P("blocker/sub").c_str();
    testsupport::WriteFileText(P("prog/keep.dat"), "program file");
    auto fallback = Make();
    EXPECT_EQ(S(fallback->GetProgramContentFolder()), P("prog/"));
    // Refused as a whole: here the content folder is prog/, and the program's own file has to
    // survive.
    EXPECT_FALSE(fallback->RemoveAllUserData());
    EXPECT_EQ(testsupport::ReadFileText(P("prog/keep.dat")), "program file");
}

TEST_F(ConfigManagerTest, PendingProfileCopyRunsOnce) {
    fs::create_directories(P("common/ORVEL/movanto/UserData"));
    fs::create_directories(P("from/sub"));
    testsupport::WriteFileText(P("from/sub/f.txt"), "copied");
    // A copy is requested by two entries in the user ini, one naming the source and one the
    // target, before the manager exists.
    testsupport::WriteFileText(P("common/ORVEL/movanto/UserData/movanto.ini"),
                               "[UserProfiles]\nCopyProfilesSrc=" + P("from") +
                                   "\nCopyProfilesDst=" + P("to/") + "\n");
    fs::create_directories(P("to"));
    auto m = Make();
    EXPECT_EQ(S(m->GetProgramContentFolder()), P("common/ORVEL/movanto/"));
    // By the time the content folder has been asked for, the tree is copied with its subfolders.
    EXPECT_EQ(testsupport::ReadFileText(P("to/sub/f.txt")), "copied");
    CWOXIniFile* user = m->GetUserIni();
    ASSERT_NE(user, nullptr);
    // The source entry is emptied after the copy, which is what keeps a later start from copying
    // again.
    EXPECT_EQ(S(user->GetCString("UserProfiles", "CopyProfilesSrc", "?")), "");
}

TEST_F(ConfigManagerTest, AccountsAndRights) {
    // Starts as true, so the false after the failed lookup shows that the result is written even
    // for an unknown account.
    bool holds = true;
    EXPECT_FALSE(CConfigurationManager::CheckUserForRight(nullptr, "no-such-account-xyz",
                                                          "SeDenyInteractiveLogonRight", &holds));
    EXPECT_FALSE(holds);
    // The return value says whether the account could be examined, and holds whether it has the
    // right: true and false together mean a known account without it.
    EXPECT_TRUE(CConfigurationManager::CheckUserForRight(nullptr, CurrentAccount().c_str(),
                                                         "SeBackupPrivilege", &holds));
    EXPECT_FALSE(holds);
    EXPECT_GE(CConfigurationManager::CountVisibleLogonUsers(), 0);
    auto m = Make();
    bool several = m->HasSeveralLogonUsers();
    // The count depends on the machine, so only the agreement of the two functions is checked:
    // several means two or more.
    EXPECT_EQ(several, CConfigurationManager::CountVisibleLogonUsers() >= 2);
}

TEST(ConfigurationManagerGlobal, OneManagerUnlessTheApplicationHasItsOwn) {
    CConfigurationManager* first = GetConfigurationManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetConfigurationManager(), first);
    // An application can supply its own manager through a factory; while one is set, the global
    // function returns that manager instead of the shared one.
    struct Factory : CConfigManFactory {
        CConfigurationManager own;
        CConfigurationManager* GetConfigurationManager() override { return &own; }
    } factory;
    SetConfigManFactory(&factory);
    EXPECT_EQ(GetConfigurationManager(), &factory.own);
    // factory is a local object, so the global pointer to it has to be cleared before the test
    // ends.
    SetConfigManFactory(nullptr);
    ReleaseConfigurationManager();
    // Releasing is not final: the next request makes a manager again, which the last line releases
    // in turn.
    EXPECT_NE(GetConfigurationManager(), nullptr);
    ReleaseConfigurationManager();
}
