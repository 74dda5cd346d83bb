// Paths split into drive, directory, file name and extension, and joined from their parts.
#include "SplitPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The four parts as plain strings, so that one comparison covers a whole split; the defaulted
// operator compares member by member.
struct Parts {
    std::string drive, directory, name, extension;
    bool operator==(const Parts&) const = default;
};

// The name is the file title, without its extension; GetFileName would return both together.
Parts PartsOf(const CSplitPath& p) {
    return {p.GetDrive().str(), p.GetDirectory().str(), p.GetFileTitle().str(), p.GetExtension().str()};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Parts.
// A failure then shows the parts as [drive|directory|name|extension] instead of raw bytes.
void PrintTo(const Parts& p, std::ostream* out) {
    *out << '[' << p.drive << '|' << p.directory << '|' << p.name << '|' << p.extension << ']';
}

TEST(SplitPath, SplitsEachForm) {
    // The drive is empty for a plain path, server and share for a network path, and scheme with
    // host for a URL. The extension keeps its dot and begins at the last one, so /home/.profile
    // has an empty name. A directory ends in its separator.
    struct Case {
        const char* path;
        Parts parts;
    } cases[] = {
        {"/media/a/Video/Clip.avi", {"", "/media/a/Video/", "Clip", ".avi"}},
        {"\\Video\\Clip.avi", {"", "\\Video\\", "Clip", ".avi"}},
        {"/home/.profile", {"", "/home/", "", ".profile"}},
        {"relative/name", {"", "relative/", "name", ""}},
        {"//server/share", {"//server/share", "/", "", ""}},
        {"\\\\server\\share", {"\\\\server\\share", "/", "", ""}},
        {"//server", {"//server", "", "", ""}},
        {"//server/share/a/b.txt", {"//server/share", "/a/", "b", ".txt"}},
        {"\\\\server\\share\\a\\b.txt", {"\\\\server\\share", "\\a\\", "b", ".txt"}},
        {"//server/share/", {"//server/share", "/", "", ""}},
        {"http://host", {"http://host", "", "", ""}},
        {"http://host/", {"http://host", "/", "", ""}},
        {"http://host/a/b/page.html", {"http://host", "/a/b/", "page", ".html"}},
        {"ftp://host/a.b/file", {"ftp://host", "/a.b/", "file", ""}},
        {"http://host/dir/.hidden", {"http://host", "/dir/", "", ".hidden"}}, // kept, as natively
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CSplitPath split(c.path);
        EXPECT_EQ(PartsOf(split), c.parts);
        // The full path is the parts joined, which need not equal the input: //server/share gets
        // the directory "/" and comes back as //server/share/.
        EXPECT_EQ(split.GetFullPath().str(), c.parts.drive + c.parts.directory + c.parts.name + c.parts.extension);
        EXPECT_EQ(split.GetFolderPath().str(), c.parts.drive + c.parts.directory);
        EXPECT_EQ(split.GetFileName().str(), c.parts.name + c.parts.extension);
    }
    CSplitPath empty("/a/b.c");
    // Setting an empty path has to clear the parts of the former one, not leave them standing.
    empty.Set("");
    EXPECT_EQ(PartsOf(empty), Parts{});
    EXPECT_EQ(empty.GetFullPath().str(), "");
    EXPECT_TRUE(CSplitPath("//s/x/y").IsUNC());
    EXPECT_FALSE(CSplitPath("/s/x/y").IsUNC());
}

// Make accepts parts with or without their separators and joins them with exactly one. For
// //server/share/ and /Video/ the two adjoining slashes become one, and a run such as /Video///
// shrinks likewise. Blanks before the name and after the directory are dropped, and an extension
// without a dot gets one.
TEST(SplitPath, MakeNormalisesItsParts) {
    struct Case {
        const char* drive;
        const char* directory;
        const char* name;
        const char* extension;
        // The joined path is what is compared, so the table does not fix which part holds a
        // separator.
        const char* full;
    } cases[] = {
        {"", "/media/a/Video", "Clip", "avi", "/media/a/Video/Clip.avi"},
        {"", "Video", "Clip", ".avi", "Video/Clip.avi"}, // no drive: no leading separator
        {"", "/", "x", "txt", "/x.txt"},
        {"", "/Video///", "  Clip", "", "/Video/Clip"},
        {"", "/Video  ", "Clip", "", "/Video/Clip"},
        {"/media/a/", "Video", "Clip", "avi", "/media/a/Video/Clip.avi"},
        {"/media/a", "", "Clip", "avi", "/media/a/Clip.avi"},
        {"//server/share", "Video", "Clip", "avi", "//server/share/Video/Clip.avi"},
        {"//server/share/", "/Video/", "Clip", "avi", "//server/share/Video/Clip.avi"},
        {"http://host", "a/b", "page", "html", "http://host/a/b/page.html"},
    };
    for (const Case& c : cases) {
        CSplitPath p;
        p.Make(c.drive, c.directory, c.name, c.extension);
        EXPECT_EQ(p.GetFullPath().str(), c.full) << c.drive << " + " << c.directory;
    }
    CSplitPath p("//server/share/a/b.txt");
    // The steps from here on build on the same object. The new name is split at its last dot,
    // giving archive.tar and .gz, while drive and directory stay.
    p.SetFileName("archive.tar.gz");
    EXPECT_EQ(PartsOf(p), (Parts{"//server/share", "/a/", "archive.tar", ".gz"}));
    // A name without a dot must also clear the .gz left by the step before.
    p.SetFileName("README");
    EXPECT_EQ(p.GetFullPath().str(), "//server/share/a/README");
    // Replaces server and share alone; the directory /a/ and the name README are kept.
    p.SetDrive("//other/disk");
    EXPECT_EQ(p.GetFullPath().str(), "//other/disk/a/README");
    CSplitPath copy;
    copy.Assign(p);
    EXPECT_EQ(PartsOf(copy), PartsOf(p));
    CString drive, directory, name, extension;
    EXPECT_TRUE(copy.GetParts(drive, directory, name, extension));
    EXPECT_EQ(directory.str() + name.str(), "/a/README");
}

TEST(SplitPath, CanonicalDirectory) {
    // The ".." takes away the a before it and the "." vanishes, so /a/../b/./ becomes /b/. Server
    // and share belong to the drive and are not touched.
    CSplitPath p("//server/share/a/../b/./c.txt");
    EXPECT_TRUE(p.Canonicalize());
    EXPECT_EQ(p.GetFullPath().str(), "//server/share/b/c.txt");
    CSplitPath root("/c.txt");
    // With the directory "/", or with none at all as in the case below, the answer is false and
    // the path stays as it was.
    EXPECT_FALSE(root.Canonicalize());
    EXPECT_EQ(root.GetFullPath().str(), "/c.txt");
    EXPECT_FALSE(CSplitPath("c.txt").Canonicalize());
    CSplitPath up("/a/..");
    EXPECT_TRUE(up.Canonicalize()); // the directory /a/ stays; ".." is the file name here
    EXPECT_EQ(up.GetDirectory().str(), "/a/");
}

TEST(SplitPath, LongPathsAreCutNotOverrun) {
    // 400 characters exceed what a part can hold: the title comes back with at most 255, while the
    // directory before it and the extension after it are still read whole.
    const std::string name(400, 'n');
    const CSplitPath p(("/dir/" + name + ".ext").c_str());
    EXPECT_EQ(p.GetDirectory().str(), "/dir/");
    EXPECT_LT(p.GetFileTitle().GetLength(), 256);
    EXPECT_EQ(p.GetExtension().str(), ".ext");
}

// Forty paths of the three forms beside Python's posixpath, ntpath and urllib.parse.
TEST(SplitPath, AgreesWithPythonsPathReaders) {
    // The paths are written out separated by tabs, one to a line, so none added here may contain a
    // tab or a line break.
    const char* paths[] = {
        "/media/a/Video/Clip.avi", "/Clip.avi", "/a/b/c/d/e/f.g.h", "/trailing/", "/", "relative.txt",
        "rel/dir/file", "/dots.in.dir/name", "/space dir/with space.mp3", "/quote's/it's.wav",
        "/a/b/file.", "/unicode/Müller.flac", "/x/y/z.tar.gz", "/noext/README", "/media/cdrom/VIDEO_TS/VTS_01_1.VOB",
        "//server/share", "//server/share/", "//server/share/a/b.txt", "//srv/music/Artist/Album/01 Track.mp3",
        "//srv/s/deep/er/still/x.y", "//srv/s/noext", "//srv/s/dir/", "//10.0.0.1/pub/f.iso", "//srv/s/a.b/c",
        "//srv/s/.../x", "http://host", "http://host/", "http://host/a/b/page.html", "https://h.example/x.y/z",
        "ftp://ftp.example/pub/file.tar.bz2", "http://host:8080/a/b.c", "http://user@host/p/q.r", "rtsp://cam/live/stream",
        "file://localhost/tmp/x.mkv", "https://h/dir/", "https://h/a.b.c/d.e", "smb://nas/share/clip.mts",
        "http://host/single", "/many/../dots/./x.y", "ab/cd.ef",
    };
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. The process id keeps test programs running at
    // the same time from writing to one file.
    const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/splitpath_" + std::to_string(getpid()) + ".tsv";
    {
        // The inner block closes the stream, so the whole file is on disk before the script reads
        // it.
        std::ofstream out(file);
        for (const char* path : paths) {
            const CSplitPath p(path);
            out << path << '\t' << p.GetDrive().str() << '\t' << p.GetDirectory().str() << '\t'
                << p.GetFileTitle().str() << '\t' << p.GetExtension().str() << '\t' << p.GetFullPath().str() << '\n';
        }
    }
    // WOXDBA_TEST_DIR has to be a quoted string literal, since the compiler joins it to the
    // literal that follows.
    const std::string command = std::string("python3 ") + WOXDBA_TEST_DIR "/splitpath_check.py " + file;
    // The result is 0 only if the script ran and exited with 0, so a missing python3 fails the
    // test as well.
    const int rc = std::system(command.c_str());
    std::remove(file.c_str());
    EXPECT_EQ(rc, 0);
}

} // namespace
