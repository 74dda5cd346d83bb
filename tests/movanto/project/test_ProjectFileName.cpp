/*
 * Checks how CProjectFileName splits a path into parts, classifies it by its extension and derives
 * new names from it, and how JoinPathParts puts parts together again. Most checks are tables of
 * inputs and expected results run through one loop. The limit throughout is 259 characters plus
 * the terminator. A path that is too long empties the object it was meant for, whereas a result
 * that is too long leaves the caller's buffer as it was. Most paths are plain text and need not
 * exist; the search for a free name works on files created in a temporary folder.
 */
#include "project/ProjectFileName.h"

#include "ClassicPathSplit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Holding the predicate as a member pointer lets one table cover many of them. Each has to be a
// const member without parameters that returns BOOL.
struct PredicateCase {
    const char* path;
    BOOL (CProjectFileName::*predicate)() const;
    BOOL expected;
};

} // namespace

TEST(ProjectFileName, SplitsAndRefusesOverlongPaths) {
    // The extension starts at the last dot and keeps it, so "Clip.final" remains the name. The
    // directory keeps its trailing slash.
    CProjectFileName n("/media/Video/Clip.final.AVI");
    EXPECT_STREQ(n.GetDirectory(), "/media/Video/");
    EXPECT_STREQ(n.GetName(), "Clip.final");
    EXPECT_STREQ(n.GetExtension(), ".AVI");
    EXPECT_STREQ(n.GetFileName(), "Clip.final.AVI");
    EXPECT_STREQ(n.GetFolder(), "/media/Video/");

    // 259 characters fit; 260 are refused and leave the object empty, never a cut path.
    const std::string fits = "/" + std::string(254, 'a') + ".wav";
    // 1 for the slash, 254 letters and 4 for ".wav" make 259, the longest path accepted.
    ASSERT_EQ(fits.size(), 259u);
    EXPECT_TRUE(n.SetPath(fits.c_str()));
    EXPECT_TRUE(n.IsWavFile());
    // The object still holds the accepted path at this point, so the checks that follow show that
    // a refusal also clears the old value.
    EXPECT_FALSE(n.SetPath((fits + "x").c_str()));
    EXPECT_TRUE(n.IsEmpty());
    EXPECT_STREQ(n.GetName(), "");

    // The folder has no trailing slash, so the constructor adds one. An empty folder leaves the
    // object empty instead of giving a bare file name.
    CProjectFileName joined("/data/projects", "film.ovq");
    EXPECT_STREQ(joined.GetPath(), "/data/projects/film.ovq");
    EXPECT_TRUE(CProjectFileName("", "film.ovq").IsEmpty());
}

// Only the last extension counts: "film.OVQ.bak" is no project file, while "archive.tar.wav" is a
// wave file. The empty path is a special case, as it passes for a media file but not for a wave
// file or a file.
TEST(ProjectFileName, ClassifiesByLastExtensionIgnoringCase) {
    const PredicateCase cases[] = {
        {"/a/film.ovq", &CProjectFileName::IsProjectFile, 1},
        {"/a/film.OV_", &CProjectFileName::IsProjectFile, 1},
        {"/a/film.OVQ.bak", &CProjectFileName::IsProjectFile, 0},
        {"/a/song.aiff", &CProjectFileName::IsAiffFile, 1},
        {"/a/song.AIF", &CProjectFileName::IsAiffFile, 1},
        {"/a/archive.tar.wav", &CProjectFileName::IsWavFile, 1},
        {"/a/x.h0", &CProjectFileName::IsWaveProjectPart, 1},
        {"/a/x.AVD", &CProjectFileName::IsWaveProjectPart, 1},
        {"/a/x.t3d", &CProjectFileName::IsVideoPlugInEffectFile, 1},
        {"/a/x.3fx", &CProjectFileName::IsEffectFile, 1},
        {"/a/x.cfx", &CProjectFileName::IsEffectFile, 1},
        {"/a/x.slq", &CProjectFileName::IsProjectFile, 1},
        {"/a/x.dip", &CProjectFileName::IsDiscProjectOrMovieFile, 1},
        {"/a/x.mpg", &CProjectFileName::IsMediaFile, 1},
        {"/a/x.mid", &CProjectFileName::IsMediaFile, 0},
        {"/a/x.afx", &CProjectFileName::IsMediaFile, 0},
        {"/a/x.lms", &CProjectFileName::IsMediaFile, 0},
        {"", &CProjectFileName::IsMediaFile, 1},
        {"", &CProjectFileName::IsEmpty, 1},
        {"", &CProjectFileName::IsFile, 0},
        {"", &CProjectFileName::IsWavFile, 0},
        {"\\", &CProjectFileName::IsFile, 0},
        {"/no/such/file.avi", &CProjectFileName::IsFile, 1},
    };
    for (const PredicateCase& c : cases) {
        const CProjectFileName n(c.path);
        // The brackets around n.*c.predicate are required, since a call binds more tightly than
        // the member pointer operator.
        EXPECT_EQ((n.*c.predicate)(), c.expected) << c.path;
    }
    testsupport::ScopedTempDir dir;
    // An existing folder gives false, while the table expects true for "/no/such/file.avi". True
    // is therefore no proof that the file exists.
    EXPECT_FALSE(CProjectFileName(dir.str().c_str()).IsFile());
}

// HasExtension compares whole extensions, dot included, folding ASCII letters only.
TEST(ProjectFileName, HasExtensionComparesWholeExtensionsFoldingAsciiOnly) {
    // The pairs "[" and "{", "@" and "`", and the last bytes of the two accented letters each
    // differ only in bit 0x20, just like "A" and "a". Folding by that bit without checking for a
    // letter would make them equal. A lone dot is an extension that matches ".", but an empty text
    // matches nothing, not even a path without an extension.
    const struct {
        const char* path;
        const char* extension;
        BOOL expected;
    } cases[] = {
        {"/a/x.avi", ".AVI", 1},
        {"/a/x.AvI", ".aVi", 1},
        {"/a/x.avi", ".av", 0},
        {"/a/x.av", ".avi", 0},
        {"/a/x.avi", "avi", 0},
        {"/a/x.avi", "", 0},
        {"/a/x", "", 0},
        {"/a/x.", ".", 1},
        {"/a/x.\xC3\xA9", ".\xC3\xA9", 1},
        {"/a/x.\xC3\xA9", ".\xC3\x89", 0},
        {"/a/x.[", ".{", 0},
        {"/a/x.@", ".`", 0},
        {"/a/x.Z", ".z", 1},
        {"/a/x.a", ".A", 1},
        {"/a/x.avi", nullptr, 0},
    };
    for (const auto& c : cases) {
        const CProjectFileName n(c.path);
        EXPECT_EQ(n.HasExtension(c.extension), c.expected)
            << c.path << " " << (c.extension ? c.extension : "null");
    }
}

// The false cases are aimed at a plain substring search: "MP" and "4" occur inside "mp4", an empty
// name would be found anywhere, and "mp4|" brings the separator along.
TEST(ProjectFileName, Mp4GroupComparesWholeNames) {
    struct Case {
        const char* path;
        bool expected;
    };
    // Only whole "|"-separated names count: no extension, ".ts", ".4" or ".MP" are no members.
    const Case cases[] = {{"/v/a.mp4", true},   {"/v/a.MPEG-4", true}, {"/v/a.3g2", true},
                          {"/v/a.mts", true},   {"/v/a.M2TS", true},   {"/v/a.m4a", true},
                          {"/v/a.aac", true},   {"/v/noext", false},   {"/v/a.ts", false},
                          {"/v/a.4", false},    {"/v/a.MP", false},    {"/v/a.", false},
                          {"/v/a.mp4|", false}, {"/v/a.avi", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CProjectFileName(c.path).IsMp4MtsOrAacFile(), c.expected) << c.path;
}

// "track" at the start of the name or right after a digit marks a track number, which is not a
// part number; after a letter, as in "Mytrack_05", the 5 counts. "ab_1x" has two characters after
// the underscore and yields its leading digit 1, while "x_3" has one and yields 0.
TEST(ProjectFileName, PartNumbersAndSuffixes) {
    struct Case {
        const char* name;
        int number;
    };
    const Case cases[] = {{"Holiday_03", 3}, {"track_05", 0}, {"disc1track_05", 0}, {"Mytrack_05", 5},
                          {"ab_1x", 1},      {"x_3", 0},      {"Track_07", 0},      {"plain", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CProjectFileName((std::string("/m/") + c.name + ".wav").c_str()).GetPartNumber(), c.number)
            << c.name;

    // StripPartSuffix changes the object itself, so the numbered paths below are built from "Film"
    // and not from "Film_02".
    CProjectFileName n("/m/Film_02.OVQ");
    n.StripPartSuffix();
    EXPECT_STREQ(n.GetPath(), "/m/Film.OVQ");
    char out[PFN_MAX];
    // The number is padded to two digits, giving "_07". With 1 as the last argument, as in the
    // next call, the number 7 is ignored and the plain path comes back.
    n.GetNumberedPartPath(out, 7, 3);
    EXPECT_STREQ(out, "/m/Film_07.OVQ");
    n.GetNumberedPartPath(out, 7, 1);
    EXPECT_STREQ(out, "/m/Film.OVQ");

    // Capitalising also covers this two-byte UTF-8 letter, C3 A4 becoming C3 84, unlike
    // HasExtension, which folds ASCII letters only.
    CProjectFileName lower("/m/\xC3\xA4pfel.jpg");
    lower.CapitaliseName();
    EXPECT_STREQ(lower.GetPath(), "/m/\xC3\x84pfel.jpg");
    CProjectFileName ascii("/m/clip.avi");
    ascii.CapitaliseName();
    EXPECT_STREQ(ascii.GetName(), "Clip");
}

// The new path is put together from three separate choices: folder, name variant and extension
// variant. A 0 for the name or the extension keeps the one the path has.
TEST(ProjectFileName, BuildPathVariantsAndRefusal) {
    struct Case {
        const char* path;
        int location, nameVariant, extVariant;
        const char* folder;
        const char* expected;
    };
    // The old extension goes into the name in lower case, "Clip_mpg", but not for wave files. The
    // placeholder swaps the last letter of the extension for an underscore and does nothing when
    // there is none. "%ld" stays in the result as text for the caller to fill in. When a folder is
    // asked for but null is passed, the path's own folder is used.
    const Case cases[] = {
        {"/A/Song.wav", 1, PFN_NAME_WITH_EXT, 0, nullptr, "/A/Song.wav"},
        {"/A/Clip.MPG", 1, PFN_NAME_WITH_EXT, 0, nullptr, "/A/Clip_mpg.MPG"},
        {"/A/Clip.MPG", 1, PFN_NAME_PATTERN, PFN_EXT_HDP, nullptr, "/A/Clip_mpg_*.HDP"},
        {"/A/Song.wav", 1, PFN_NAME_PATTERN, 0, nullptr, "/A/Song_*.wav"},
        {"/A/x.OVQ", 1, 0, PFN_EXT_PLACEHOLDER, nullptr, "/A/x.OV_"},
        {"/A/x", 1, 0, PFN_EXT_PLACEHOLDER, nullptr, "/A/x"},
        {"/A/x.OVQ", 1, PFN_NAME_BAK_NUMBERED, 0, nullptr, "/A/x_BAK%ld.OVQ"},
        {"/A/x.avi", 1, PFN_NAME_PLACEHOLDER, PFN_EXT_AVD, nullptr, "/A/x_plhld.AVD"},
        {"/A/x.avi", PFN_LOC_FOLDER, PFN_NAME_BAK, PFN_EXT_WAV, "/B/C/", "/B/C/x_BAK.WAV"},
        {"/A/x.avi", PFN_LOC_FOLDER, 0, 0, nullptr, "/A/x.avi"},
    };
    for (const Case& c : cases) {
        // The buffer is filled anew for each case, so a call that wrote nothing could not pass on
        // the result of the case before.
        char out[PFN_MAX] = "untouched";
        ASSERT_EQ(CProjectFileName(c.path).BuildPath(out, nullptr, c.location, c.nameVariant, c.extVariant,
                                                     c.folder),
                  1)
            << c.path;
        EXPECT_STREQ(out, c.expected);
    }
    // A result of 260 characters or more is refused and out stays as it was.
    const std::string longName = "/" + std::string(250, 'n') + ".avi";
    // The path has 255 characters and "_BAK%ld" adds 7, which makes 262 and is over the limit.
    char out[PFN_MAX] = "untouched";
    EXPECT_EQ(
        CProjectFileName(longName.c_str()).BuildPath(out, nullptr, 1, PFN_NAME_BAK_NUMBERED, 0, nullptr), 0);
    EXPECT_STREQ(out, "untouched");
    // A path without an extension is not taken for a placeholder, which matches BuildPath leaving
    // such a path unchanged.
    EXPECT_TRUE(CProjectFileName("/A/x.OV_").HasPlaceholderExtension());
    EXPECT_FALSE(CProjectFileName("/A/x").HasPlaceholderExtension());
}

// With 3 parts a base name is free only if none of its parts is taken. "Film" is out because of
// Film_02.OVQ and "Film_001" because of Film_001_01.OVQ, so "Film_002" is the first that fits.
// With 1 or 0 the numbered files do not matter and the plain name is free.
TEST(ProjectFileName, FindFreeNumberedNameSkipsTakenParts) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("Film_02.OVQ"), "x");
    testsupport::WriteFileText(dir.file("Film_001_01.OVQ"), "x");
    const CProjectFileName n(dir.file("Film.OVQ").c_str());
    char out[PFN_MAX];
    ASSERT_EQ(n.FindFreeNumberedName(out, 3), 1);
    EXPECT_EQ(std::string(out), dir.file("Film_002.OVQ"));
    ASSERT_EQ(n.FindFreeNumberedName(out, 1), 1);
    EXPECT_EQ(std::string(out), dir.file("Film.OVQ"));
    ASSERT_EQ(n.FindFreeNumberedName(out, 0), 1);
    EXPECT_EQ(std::string(out), dir.file("Film.OVQ"));
}

// Every part of every generated path as the plain split gives it: the name parts cut to their
// classic fields, folder and file name empty when a part does not fit, paths of 260 characters
// and more refused.
TEST(ProjectFileName, SetPathStoresEveryPartAsThePlainSplit) {
    // Drive, directory, name and extension have classic fields of their own; a longer part is cut
    // to 255 characters.
    const auto cut = [](const std::string& s) { return s.substr(0, 255); };
    // One object takes all the paths in turn and starts out filled, so a part left over from an
    // earlier path would show up as a wrong value.
    CProjectFileName n("/left/over.txt");
    for (const std::string& path : classicsplit::GeneratedPaths()) {
        SCOPED_TRACE(path);
        if (path.size() >= PFN_MAX) {
            EXPECT_FALSE(n.SetPath(path.c_str()));
            // A refusal has to clear all seven parts, not just the path, or a caller could read a
            // folder that belongs to the previous file.
            for (const char* field : {n.GetPath(), n.GetDrive(), n.GetDirectory(), n.GetName(),
                                      n.GetExtension(), n.GetFileName(), n.GetFolder()})
                EXPECT_STREQ(field, "");
            continue;
        }
        ASSERT_TRUE(n.SetPath(path.c_str()));
        const classicsplit::Split s = classicsplit::Plain(path);
        // A part that is too long has two effects: its own field holds the cut text, but folder
        // and file name become empty, so that no path is built from a cut part. The file name must
        // also stay below PFN_MAX once name and extension are joined.
        const bool fits = classicsplit::FitsFields(s);
        const std::string fileName = s.name + s.ext;
        EXPECT_EQ(n.GetPath(), path);
        EXPECT_STREQ(n.GetDrive(), "");
        EXPECT_EQ(n.GetDirectory(), cut(s.dir));
        EXPECT_EQ(n.GetName(), cut(s.name));
        EXPECT_EQ(n.GetExtension(), cut(s.ext));
        EXPECT_EQ(n.GetFolder(), fits ? s.dir : std::string());
        EXPECT_EQ(n.GetFileName(), fits && fileName.size() < PFN_MAX ? fileName : std::string());
    }
}

// Null parts count as empty ones. A separator or a dot is added only where it is missing, and what
// is added counts towards the limit: 200 + 1 + 58 is 259 and would fit, but ".e" makes it 261.
TEST(ProjectFileName, JoinPathPartsAddsSeparatorsAndRefusesWhatWouldNotFit) {
    const std::string d200(200, 'd'), n59(59, 'n'), n58(58, 'n');
    const struct {
        const char* drive;
        const char* directory;
        const char* name;
        const char* extension;
        const char* joined; // null: refused
    } cases[] = {
        {"", "/a/b/", "clip", ".avi", "/a/b/clip.avi"},
        {"", "/a/b", "clip", "avi", "/a/b/clip.avi"}, // a separator and a dot added
        {"C:", "\\x\\", "n", "", "C:\\x\\n"},
        {nullptr, nullptr, "n", nullptr, "n"},
        {"", "", "", "", ""},
        {"", "/", "", ".e", "/.e"},
        // 200 + '/' + 58 = 259 characters fit, 260 do not; nor does an added dot past the end.
        {"", d200.c_str(), n58.c_str(), "e", nullptr},
        {"", d200.c_str(), n59.c_str(), "", nullptr},
        {"/", d200.c_str(), n58.c_str(), "", nullptr},
    };
    // The longest result that fits: 1 for the drive "/", 200 for the directory, 1 for the added
    // separator and 57 for the name make 259. One more letter in the name, as in the last case of
    // the table, is refused.
    const std::string fits = "/" + d200 + "/" + std::string(57, 'n');
    for (const auto& c : cases) {
        char out[PFN_MAX];
        // A known text in the buffer shows that a refused join has written nothing, not even the
        // parts that would have fitted.
        std::strcpy(out, "untouched");
        const bool ok = JoinPathParts(out, c.drive, c.directory, c.name, c.extension);
        EXPECT_EQ(ok, c.joined != nullptr) << (c.name ? c.name : "");
        EXPECT_STREQ(out, c.joined ? c.joined : "untouched");
    }
    char out[PFN_MAX];
    ASSERT_TRUE(JoinPathParts(out, "/", d200.c_str(), std::string(57, 'n').c_str(), ""));
    EXPECT_EQ(out, fits);
    EXPECT_EQ(std::strlen(out), 259u);
    // The parts may be the output itself.
    char same[PFN_MAX] = "/x/clip";
    // The directory is read from the buffer the result goes to. The drive comes before it in the
    // result, so writing straight into the output could destroy the directory before it was read.
    ASSERT_TRUE(JoinPathParts(same, "", same, "y", "z"));
    EXPECT_STREQ(same, "/x/clip/y.z");
}
