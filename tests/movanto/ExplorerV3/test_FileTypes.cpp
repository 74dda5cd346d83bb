/*
 * Pins down how a file name leads to a known extension, a list image and a kind of preview, mostly
 * through tables of cases. The known extensions are one ordered list searched by prefix, and the
 * image for a whole path builds on that, on the kind of entry and on the drive type. Two tests
 * need files: one reads the system's MIME database, the other makes an Icons folder of its own.
 */
#include "TestSupport.h"

#include "ExplorerV3/ExplorerFileTypes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace explorerv3;

namespace {

TEST(ExplorerFileTypes, ExtensionsBelongToTheFirstEntryThatBeginsWithThem) {
    struct Case {
        const char* name;
        const char* entry;
        int image;
    };
    // A shortened extension goes to the earliest entry it begins: ".m" gives ".mp3", although
    // ".m3d" is known too. Image -1 has two meanings: ".tod" is known but has no image, while
    // ".qqzz" has no entry at all. Dots in folder names do not count.
    const Case cases[] = {
        {"clip.MP3", ".mp3", 29},
        {"x.m", ".mp3", 29},
        {"x.ts", ".ts", 30},
        {"x.t", ".ts", 30},
        {"x.3gp", ".3gp", 30},
        {"x.jpeg", ".jpeg", 31},
        {"x.DIP", ".dip", 47},
        {"x.lnk", ".lnk", 9},
        {"x.tfx", ".tfx", 36},
        {"x.m3d", ".m3d", 41},
        {"x.tod", ".tod", -1},
        {"x.x3d", ".x3d", -1},
        {"x.OVQ", ".ovq", 34},
        {"a.b.wav", ".wav", 29},
        {"x.qqzz", "", -1},
        {"readme", "", -1},
        {"/some/dir.avi/x.ifx", ".ifx", 35},
        {"x.mkv", ".mkv", 30},
        {"x.WEBM", ".webm", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KnownExtensionEntry(FindKnownExtension(c.name)), c.entry);
        EXPECT_EQ(ExtensionImageIndex(c.name), c.image);
    }
    // The entries are lower case throughout, so a name like "clip.MP3" can match only if its case
    // is folded first.
    EXPECT_EQ(KnownExtensions().find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
}

TEST(ExplorerFileTypes, FilesWithoutAGroupImageGetTheGenericOne) {
    struct Case {
        const char* path;
        bool isFile;
        int kind;
        int driveType;
        int image;
    };
    // The extension counts only for files: the folder "Holiday.avi" gets 7, not the 30 of a video.
    // The same path "/" gives 12 as kind 0 and 3 as a fixed drive of kind 1.
    const Case cases[] = {
        {"/v/clip.MP3", true, 3, 0, 29},
        {"/v/readme", true, 3, 0, 26},
        {"/v/x.qqzz", true, 3, 0, 26},
        {"/v/x.tod", true, 3, 0, 26},
        {"/v/setup.EXE", true, 3, 0, 19},
        {"/v/run.bat", true, 3, 0, 19},
        {"/v/Holiday.avi", false, 2, 0, 7},
        {"/", false, 0, 0, 12},
        {"/media/cd", false, 1, DRIVE_CDROM, 1},
        {"/media/usb", false, 1, DRIVE_REMOVABLE, 2},
        {"/net", false, 1, DRIVE_REMOTE, 5},
        {"/ram", false, 1, DRIVE_RAMDISK, 4},
        {"/", false, 1, DRIVE_FIXED, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileImageIndex(c.path, c.isFile, c.kind, c.driveType), c.image);
    }
}

TEST(ExplorerFileTypes, RegisteredExtensionsComeFromTheSharedMimeGlobs) {
    if (!std::filesystem::exists("/usr/share/mime/globs2"))
        GTEST_SKIP() << "no shared-mime-info database";
    // Every system with the database knows PDF files; no program knows ".qqzz".
    EXPECT_TRUE(IsExtensionRegistered(".pdf"));
    EXPECT_TRUE(IsExtensionRegistered(".PDF"));
    EXPECT_FALSE(IsExtensionRegistered(".qqzz"));
    EXPECT_FALSE(IsExtensionRegistered(""));
    // A registered type gets image 10 here, where the unregistered ".qqzz" gets 26.
    EXPECT_EQ(FileImageIndex("/d/manual.pdf", true, 3, 0), 10);
}

TEST(ExplorerFileTypes, PreviewKindsFollowTheExtension) {
    struct Case {
        const char* name;
        PreviewKind kind;
    };
    // Sharing an image does not mean sharing a preview: ".wav" and ".mp3" both have image 29, but
    // only the first is previewed.
    const Case cases[] = {
        {"a.avi", kPreviewMedia},      {"a.mts", kPreviewMedia},       {"a.mod", kPreviewMedia},
        {"a.png", kPreviewPicture},    {"a.wav", kPreviewWave},        {"a.mp3", kPreviewNone},
        {"a.OVZ", kPreviewProject},    {"a.tak", kPreviewProject},     {"a.opj", kPreviewProject},
        {"Wave.ifx", kPreviewIconFile}, {"a.vis", kPreviewIconFile},   {"a.S3D", kPreviewIconFile},
        {"a.ttl", kPreviewNone},       {"a.mid", kPreviewNone},        {"a.qqzz", kPreviewNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtensionPreviewKind(c.name), c.kind);
    }
}

TEST(ExplorerFileTypes, AnEffectsIconLiesInTheIconsFolderBesideIt) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "Icons");
    testsupport::WriteFileText(dir.path() / "Wave.ifx", "x");
    testsupport::WriteFileText(dir.path() / "Fog.ifx", "x");
    testsupport::WriteFileText(dir.path() / "Icons" / "Wave.jpg", "j");
    EXPECT_EQ(FindEffectIconFile(dir.file("Wave.ifx")), dir.file("Icons/Wave.jpg"));
    // Asked before the default picture exists, so the empty answer is seen first; the same call
    // then finds _default_.jpg.
    EXPECT_EQ(FindEffectIconFile(dir.file("Fog.ifx")), "");
    testsupport::WriteFileText(dir.path() / "Icons" / "_default_.jpg", "j");
    EXPECT_EQ(FindEffectIconFile(dir.file("Fog.ifx")), dir.file("Icons/_default_.jpg"));
}

} // namespace
