// Special folders over XDG, folder creation, and the program's own folders.
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
    return std::getenv(name);
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = old ? old : "";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_;
};

std::string Folder(int csidl, HRESULT* hr = nullptr) {
    char path[MAX_PATH];
    HRESULT r = SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    if (hr)
        *hr = r;
    return path;
}

TEST(ShellFolders, MapOntoXdgFolders) {
    const std::string home = Env("HOME"), shared = Env("MOVANTO_SHARED_DIR");
    struct Case {
        int csidl;
        std::string expected;
    } cases[] = {
        {CSIDL_APPDATA, Env("XDG_CONFIG_HOME")},
        {CSIDL_LOCAL_APPDATA, Env("XDG_DATA_HOME")},
        {CSIDL_INTERNET_CACHE, Env("XDG_CACHE_HOME")},
        {CSIDL_PROFILE, home},
        {CSIDL_PERSONAL, home + "/Documents"},
        {CSIDL_MYDOCUMENTS, home + "/Documents"},
        {CSIDL_MYVIDEO, home + "/Videos"},
        {CSIDL_MYMUSIC, home + "/Music"},
        {CSIDL_MYPICTURES, home + "/Pictures"},
        {CSIDL_DESKTOPDIRECTORY, home + "/Desktop"},
        {CSIDL_TEMPLATES, home + "/Templates"},
        {CSIDL_COMMON_APPDATA, shared},
        {CSIDL_COMMON_DOCUMENTS, shared + "/Public/Documents"},
        {CSIDL_COMMON_VIDEO, shared + "/Public/Videos"},
        {CSIDL_COMMON_MUSIC, shared + "/Public/Music"},
        {CSIDL_COMMON_PICTURES, shared + "/Public/Pictures"},
        {CSIDL_FONTS, "/usr/share/fonts"},
    };
    for (const Case& c : cases) {
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Folder(c.csidl | CSIDL_FLAG_DONT_VERIFY, &hr), c.expected) << c.csidl;
        EXPECT_EQ(hr, S_OK) << c.csidl;
    }
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILES_COMMON}) {
        std::string path = Folder(csidl | CSIDL_FLAG_DONT_VERIFY);
        EXPECT_EQ(path[0], '/') << csidl;
        EXPECT_NE(path.back(), '/') << csidl;
    }
}

TEST(ShellFolders, UserDirsFileIsHonoured) {
    testsupport::ScopedTempDir config;
    ScopedEnv c("XDG_CONFIG_HOME", config.str().c_str());
    testsupport::WriteFileText(config.path() / "user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                                 "XDG_MUSIC_DIR=\"$HOME/Musique\"\n"
                                                                 "XDG_VIDEOS_DIR=\"/srv/Films/\"\n"
                                                                 "XDG_PICTURES_DIR=\"$HOME/\"\n"
                                                                 "XDG_DOCUMENTS_DIR=\"relative\"\n");
    const std::string home = Env("HOME");
    EXPECT_EQ(Folder(CSIDL_MYMUSIC | CSIDL_FLAG_DONT_VERIFY), home + "/Musique");
    EXPECT_EQ(Folder(CSIDL_MYVIDEO | CSIDL_FLAG_DONT_VERIFY), "/srv/Films");
    EXPECT_EQ(Folder(CSIDL_MYPICTURES | CSIDL_FLAG_DONT_VERIFY),
              home + "/Pictures"); // "$HOME" switches it off
    EXPECT_EQ(Folder(CSIDL_PERSONAL | CSIDL_FLAG_DONT_VERIFY), home + "/Documents");
}

TEST(ShellFolders, MissingFoldersAndCreation) {
    testsupport::ScopedTempDir home;
    ScopedEnv h("HOME", home.str().c_str());
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Folder(CSIDL_MYVIDEO, &hr), "");
    EXPECT_EQ(hr, S_FALSE);
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_MYVIDEO, FALSE));
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_MYVIDEO, TRUE));
    EXPECT_EQ(std::string(path), home.str() + "/Videos");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(Folder(CSIDL_MYVIDEO, &hr), home.str() + "/Videos");
    EXPECT_EQ(hr, S_OK);

    EXPECT_EQ(SHGetFolderPathAndSubDirA(nullptr, CSIDL_PERSONAL, nullptr, 0, "Movanto/Projets", path),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(SHGetFolderPathAndSubDirA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0,
                                        "Movanto/Projets", path),
              S_OK);
    EXPECT_EQ(std::string(path), home.str() + "/Documents/Movanto/Projets");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(SHGetFolderPathAndSubDirA(nullptr, CSIDL_PERSONAL, nullptr, 0, "/abs", path), E_INVALIDARG);
}

TEST(ShellFolders, UnknownAndVirtualFolders) {
    HRESULT hr = S_OK;
    EXPECT_EQ(Folder(0x7F, &hr), "");
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(Folder(CSIDL_DRIVES, &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
}

TEST(ShellFolders, CreateDirectoryEx) {
    testsupport::ScopedTempDir dir;
    std::string nested = dir.str() + "/a/b/c";
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, nested.c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, (nested + "/").c_str(), nullptr), ERROR_ALREADY_EXISTS);
    testsupport::WriteFileText(dir.path() / "file", "x");
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, dir.file("file").c_str(), nullptr), ERROR_FILE_EXISTS);
    EXPECT_NE(SHCreateDirectoryExA(nullptr, (dir.file("file") + "/sub").c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, "relative/path", nullptr), ERROR_BAD_PATHNAME);
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, nullptr, nullptr), ERROR_BAD_PATHNAME);
    std::string longPath = dir.str() + "/" + std::string(300, 'x');
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, longPath.c_str(), nullptr), ERROR_FILENAME_EXCED_RANGE);
}

TEST(ProgramFolders, BuildTreeEnvironmentAndOverrides) {
    EXPECT_TRUE(win32::RunningFromBuildTree());
    // The build tree stages the installed layout at its root, one folder above the test program.
    EXPECT_EQ(win32::ProgramDataFolder(), std::string(MOVANTO_BINARY_DIR) + "/share/movanto");
    {
        ScopedEnv c("MOVANTO_COMPONENT_DIR", nullptr);
        EXPECT_EQ(win32::ProgramComponentFolder(), std::string(MOVANTO_BINARY_DIR) + "/lib/movanto");
    }
    EXPECT_EQ(win32::ConfigFolder(), Env("XDG_CONFIG_HOME") + "/movanto");
    EXPECT_EQ(win32::SharedFolder(), Env("MOVANTO_SHARED_DIR"));
    {
        ScopedEnv s("MOVANTO_SHARED_DIR", nullptr);
        // A build-tree run keeps its machine-wide data in the build tree, not in the sources.
        EXPECT_EQ(win32::SharedFolder(), std::string(MOVANTO_BINARY_DIR) + "/shared");
    }
    {
        ScopedEnv p("MOVANTO_PROGRAM_DIR", "/opt/movanto/");
        EXPECT_EQ(win32::ProgramDataFolder(), "/opt/movanto");
        ScopedEnv c("MOVANTO_COMPONENT_DIR", "/opt/movanto/modules/");
        EXPECT_EQ(win32::ProgramComponentFolder(), "/opt/movanto/modules");
    }
    {
        ScopedEnv c("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(win32::ConfigFolder(), Env("HOME") + "/.config/movanto");
    }
}

} // namespace
