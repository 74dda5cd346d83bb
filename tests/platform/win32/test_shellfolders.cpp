// Special folders over XDG, folder creation, and the program's own folders.
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// The variable must be set: getenv answers null for a missing one, and a std::string cannot be
// built from null.
std::string Env(const char* name) {
    return std::getenv(name);
}

// Sets a variable for the length of a scope, or unsets it when value is null, and puts the former
// state back at the end. Guards on the same variable may be nested, since the inner one restores
// what the outer one had set. Only the pointer to the name is kept, so the name must outlive the
// guard, as a literal does.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // Tells a variable that was unset from one that was set but empty, which old_ alone
        // cannot. The old value is copied because the setenv below may overwrite or move what
        // getenv points to.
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

// Returns the buffer whatever the result, so a test can check both the code and the empty path it
// expects from a lookup that finds nothing.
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
        // Starts as a failure so that S_OK can only have come from the lookup.
        // CSIDL_FLAG_DONT_VERIFY asks for the path alone, so the test passes whether or not the
        // folders exist on the machine.
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Folder(c.csidl | CSIDL_FLAG_DONT_VERIFY, &hr), c.expected) << c.csidl;
        EXPECT_EQ(hr, S_OK) << c.csidl;
    }
    // Only the shape is checked for these: an absolute path without a final slash, to which
    // "/name" can be appended.
    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILES_COMMON}) {
        std::string path = Folder(csidl | CSIDL_FLAG_DONT_VERIFY);
        EXPECT_EQ(path[0], '/') << csidl;
        EXPECT_NE(path.back(), '/') << csidl;
    }
}

// Each line of the file tries one form of value: a folder under $HOME is expanded, an absolute one
// is taken with its final slash dropped, while $HOME alone and a relative path both give the
// default folder.
TEST(ShellFolders, UserDirsFileIsHonoured) {
    testsupport::ScopedTempDir config;
    // The temporary string only has to last for this statement, because setenv copies the value
    // and the guard does not keep the pointer.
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

// The folders of user-dirs.dirs are remembered between lookups; what they came from changing
// must give the new answer at once, however the file was changed.
TEST(ShellFolders, UserDirsLookupsFollowTheirFileAndEnvironment) {
    testsupport::ScopedTempDir first, second, home;
    const std::string firstFile = first.file("user-dirs.dirs");
    testsupport::WriteFileText(firstFile, "XDG_MUSIC_DIR=\"$HOME/Musique\"\n");
    testsupport::WriteFileText(second.file("user-dirs.dirs"), "XDG_MUSIC_DIR=\"/srv/Zik\"\n");
    ScopedEnv h("HOME", home.str().c_str());
    ScopedEnv c("XDG_CONFIG_HOME", first.str().c_str());
    auto music = [] { return Folder(CSIDL_MYMUSIC | CSIDL_FLAG_DONT_VERIFY); };
    EXPECT_EQ(music(), home.str() + "/Musique");
    {
        // Neither file changes here, only the variable that chooses between them. An answer
        // remembered without its configuration folder would still be Musique inside the block, or
        // Zik after it.
        ScopedEnv other("XDG_CONFIG_HOME", second.str().c_str());
        EXPECT_EQ(music(), "/srv/Zik");
    }
    EXPECT_EQ(music(), home.str() + "/Musique");
    {
        // The file stays the same while $HOME moves, so a remembered path must not outlive the
        // HOME it was expanded with. The folder need not exist, as music() skips the check.
        ScopedEnv otherHome("HOME", "/srv/ailleurs");
        EXPECT_EQ(music(), "/srv/ailleurs/Musique");
    }

    // A file rewritten within the clock's granularity of its reading keeps its times.
    testsupport::WriteFileText(firstFile, "XDG_MUSIC_DIR=\"$HOME/Musiqu0\"\n");
    EXPECT_EQ(music(), home.str() + "/Musiqu0");
    // The new name has as many letters as the last one and is written straight after a lookup, so
    // neither the size nor, on a coarse clock, the times need differ.
    testsupport::WriteFileText(firstFile, "XDG_MUSIC_DIR=\"$HOME/Musiqu1\"\n");
    EXPECT_EQ(music(), home.str() + "/Musiqu1");

    // Files last changed some seconds ago are trusted between lookups; each way of changing them
    // is still seen. Each way has a folder of its own, so that one wait serves them all.
    const struct timespec hourAgo{time(nullptr) - 3600, 0};
    // Sets the access and modification times an hour back. The change time cannot be set this way:
    // the call itself moves it to the present, which leaves a trace even when the modification
    // time is the same as before. The ASSERT leaves only the lambda, not the test.
    auto age = [&](const std::string& path) {
        const struct timespec times[2] = {hourAgo, hourAgo};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    struct Change {
        const char* how;
        const char* folder; // the same length each time: the size tells nothing
        bool aged;          // the file's times put back to those it had
        bool replaced;      // written beside and renamed over it
    } changes[] = {
        {"rewritten", "Musiqu2", false, false},
        {"rewritten, its times put back", "Musiqu3", true, false},
        {"replaced, its times put back", "Musiqu4", true, true},
    };
    testsupport::ScopedTempDir configs[sizeof changes / sizeof changes[0]];
    for (auto& config : configs) {
        // Every folder starts with the same text and the same old modification time, so a later
        // age() restores exactly the time the first lookup saw.
        testsupport::WriteFileText(config.file("user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/Musiqu9\"\n");
        age(config.file("user-dirs.dirs"));
    }
    // Must follow the last age() above, because that call renews the change time and only waiting
    // makes it old. Without the wait the files would still count as freshly changed, and the
    // lookups that rely on remembered answers would not be tested.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    for (size_t i = 0; i < std::size(changes); ++i) {
        const Change& change = changes[i];
        SCOPED_TRACE(change.how);
        ScopedEnv config("XDG_CONFIG_HOME", configs[i].str().c_str());
        // The first lookup reads this folder's file and the second may be answered from memory, so
        // the change below has a remembered value to displace.
        EXPECT_EQ(music(), home.str() + "/Musiqu9");
        EXPECT_EQ(music(), home.str() + "/Musiqu9");
        const std::string file = configs[i].file("user-dirs.dirs");
        const std::string target = change.replaced ? configs[i].file("user-dirs.new") : file;
        testsupport::WriteFileText(target, std::string("XDG_MUSIC_DIR=\"$HOME/") + change.folder + "\"\n");
        if (change.aged) {
            // Done before the rename, so a replacement already carries the old modification time
            // when it takes the file's name.
            age(target);
        }
        if (change.replaced) {
            // Source and target are in the same folder, so the rename swaps in another file in one
            // step. The name then leads to a different inode, though size and modification time
            // match.
            ASSERT_EQ(std::rename(target.c_str(), file.c_str()), 0);
        }
        EXPECT_EQ(music(), home.str() + "/" + change.folder);
    }
    // The guards of the loop have ended, so XDG_CONFIG_HOME names the first folder again. With its
    // file gone, the remembered Musiqu1 must give way to the default name.
    ASSERT_EQ(std::remove(firstFile.c_str()), 0);
    EXPECT_EQ(music(), home.str() + "/Music");
}

// HOME is a new folder, so its subfolders are missing until a call creates them. A plain lookup
// reports a missing folder as S_FALSE with an empty path, which SUCCEEDED() would let through, so
// callers must compare with S_OK or look at the path.
TEST(ShellFolders, MissingFoldersAndCreation) {
    testsupport::ScopedTempDir home;
    ScopedEnv h("HOME", home.str().c_str());
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Folder(CSIDL_MYVIDEO, &hr), "");
    EXPECT_EQ(hr, S_FALSE);
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_MYVIDEO, FALSE));
    // The last argument asks for creation; the same call with FALSE just before fails and must not
    // have made the folder.
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_MYVIDEO, TRUE));
    EXPECT_EQ(std::string(path), home.str() + "/Videos");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(Folder(CSIDL_MYVIDEO, &hr), home.str() + "/Videos");
    EXPECT_EQ(hr, S_OK);

    EXPECT_EQ(SHGetFolderPathAndSubDirA(nullptr, CSIDL_PERSONAL, nullptr, 0, "Movanto/Projets", path),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // Creates Documents itself as well as both levels below it, none of which existed, as the
    // failure without the flag has just shown.
    EXPECT_EQ(SHGetFolderPathAndSubDirA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0,
                                        "Movanto/Projets", path),
              S_OK);
    EXPECT_EQ(std::string(path), home.str() + "/Documents/Movanto/Projets");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // The subfolder must be relative to the special folder, so a leading slash is refused.
    EXPECT_EQ(SHGetFolderPathAndSubDirA(nullptr, CSIDL_PERSONAL, nullptr, 0, "/abs", path), E_INVALIDARG);
}

// An identifier outside the known set is an invalid argument, while CSIDL_DRIVES is known but has
// no path in the file system and gives E_FAIL. Starting hr at S_OK makes sure the error comes from
// the call.
TEST(ShellFolders, UnknownAndVirtualFolders) {
    HRESULT hr = S_OK;
    EXPECT_EQ(Folder(0x7F, &hr), "");
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(Folder(CSIDL_DRIVES, &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
}

// Missing parents are made along the way. What already stands at the path decides the error: a
// folder, even written with a final slash, gives ERROR_ALREADY_EXISTS and a plain file
// ERROR_FILE_EXISTS.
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
    // One component of 300 characters is longer than MAX_PATH (260) by itself, however short the
    // temporary folder's path is.
    std::string longPath = dir.str() + "/" + std::string(300, 'x');
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, longPath.c_str(), nullptr), ERROR_FILENAME_EXCED_RANGE);
}

TEST(ProgramFolders, BuildTreeEnvironmentAndOverrides) {
    EXPECT_TRUE(win32::RunningFromBuildTree());
    // The build tree stages the installed layout at its root, one folder above the test program.
    EXPECT_EQ(win32::ProgramDataFolder(), std::string(MOVANTO_BINARY_DIR) + "/share/movanto");
    {
        // Takes away any override from the surroundings, so that the default place in the build
        // tree is what gets tested.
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
        // The final slash of an override is dropped, so callers can append "/name" without
        // doubling it.
        ScopedEnv p("MOVANTO_PROGRAM_DIR", "/opt/movanto/");
        EXPECT_EQ(win32::ProgramDataFolder(), "/opt/movanto");
        ScopedEnv c("MOVANTO_COMPONENT_DIR", "/opt/movanto/modules/");
        EXPECT_EQ(win32::ProgramComponentFolder(), "/opt/movanto/modules");
    }
    {
        // A relative XDG_CONFIG_HOME counts as unset, so the folder falls back to .config under
        // HOME.
        ScopedEnv c("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(win32::ConfigFolder(), Env("HOME") + "/.config/movanto");
    }
}

} // namespace
