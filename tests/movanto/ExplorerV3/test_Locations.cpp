/*
 * Checks three things the explorer asks about files: which source a companion project names,
 * whether a location string leads to something that exists, and whether a folder listing shows a
 * file. Small builders put together RIFF bytes in memory. The parsing tests hand them straight to
 * CompanionSourceOfBytes, while the filter tests write the same kind of bytes to disk beside wave
 * files. The location and filter tests work on real folders, so files and settings must be in
 * place before the question is asked.
 */
#include "ConfigurationFixture.h"

#include "ExplorerV3/ExplorerLocations.h"

#include <gtest/gtest.h>
#include "win32/cddrives.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using explorerv3::CompanionSourceOfBytes;

namespace {

// Appends the low byte first, as RIFF stores its sizes: 832 (0x340) goes out as 40 03 00 00.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

std::string Chunk(const char* id, const std::string& data) {
    std::string out(id, 4);
    Put32(out, uint32_t(data.size()));
    out += data;
    // RIFF chunks start at even offsets, so odd data gets a padding byte that the size field does
    // not count: "abc" has size 3 but takes 4 bytes.
    if (data.size() & 1)
        out.push_back('\0');
    return out;
}

std::string ProjectInfo(uint32_t flags) {
    // The flags sit in the four bytes from offset 188, low byte first. kStandIn therefore puts a 2
    // into byte 191 and leaves the rest of the block zero.
    std::string data(848, '\0');
    for (int i = 0; i < 4; ++i)
        data[188 + i] = char((flags >> (8 * i)) & 0xFF);
    return Chunk("PROI", data);
}

std::string Form(const std::string& chunks, const char* form = "KVOR") {
    std::string out("RIFF");
    // The size counts the four bytes of the form type but not the RIFF tag or the size field
    // itself, so 1708 bytes of chunks give 1712.
    Put32(out, uint32_t(chunks.size() + 4));
    out += std::string(form, 4) + chunks;
    return out;
}

std::string Name(const std::string& path) {
    // The path's terminating zero is part of the data and counts in the chunk size: "/v/b" makes 5
    // bytes, which then also need a padding byte.
    return Chunk("HOVN", path + std::string(1, '\0'));
}

const std::string kHeader = Chunk("SHDP", std::string(824, '\0'));
constexpr uint32_t kStandIn = 0x2000000u;

std::string Source(const std::string& bytes) {
    return CompanionSourceOfBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ExplorerLocations, CompanionProjectsNameTheirSourceOnlyInTheRightShape) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* source;
    };
    const std::string good = Form(kHeader + ProjectInfo(kStandIn) + Name("/v/clip.avi"));
    // The first three rows show what may vary: header and info can swap places, a further flag bit
    // does no harm, and an unknown chunk is passed over. In the others something is missing or out
    // of place, and the answer is an empty string. "flag clear" sets the neighbouring bit, so a
    // merely nonzero field is not enough. "cut short" leaves a name chunk that announces 12 bytes
    // with 6 behind it.
    const Case cases[] = {
        {"header, info, name", good, "/v/clip.avi"},
        {"info before header", Form(ProjectInfo(kStandIn | 1) + kHeader + Name("/v/a.avi")), "/v/a.avi"},
        {"odd chunk padded", Form(Chunk("junk", "abc") + kHeader + ProjectInfo(kStandIn) + Name("/v/b")), "/v/b"},
        {"flag clear", Form(kHeader + ProjectInfo(0x1000000u) + Name("/v/clip.avi")), ""},
        {"name before header", Form(ProjectInfo(kStandIn) + Name("/v/clip.avi") + kHeader), ""},
        {"no name", Form(kHeader + ProjectInfo(kStandIn)), ""},
        {"other form", Form(kHeader + ProjectInfo(kStandIn) + Name("/v/clip.avi"), "WAVE"), ""},
        {"cut short", good.substr(0, good.size() - 6), ""},
        {"info too short", Form(kHeader + Chunk("PROI", std::string(100, '\0')) + Name("/v/c")), ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Source(c.bytes), c.source);
    }
}

TEST(ExplorerLocations, MangledCompanionBytesNeverCrash) {
    const std::string good = Form(kHeader + ProjectInfo(kStandIn) + Name("/v/clip.avi"));
    // The fixed seed gives the same 3000 inputs on each run, so a failure can be repeated.
    std::mt19937 random(108);
    for (int round = 0; round < 3000; ++round) {
        // Taking the remainder by one more than the size lets both the empty string and the whole
        // project come up. The loop below must then stop on empty bytes, since a remainder by zero
        // is undefined.
        std::string bytes = good.substr(0, random() % (good.size() + 1));
        const int flips = 1 + int(random() % 6);
        for (int i = 0; i < flips && !bytes.empty(); ++i)
            bytes[random() % bytes.size()] = char(random());
        Source(bytes); // only that it returns
    }
}

TEST(ExplorerLocations, LocationsExistByTheirScheme) {
    testsupport::ScopedTempDir dir;
    struct Case {
        std::string location;
        bool exists;
    };
    // The same temporary folder exists behind "fs::" but not behind "vi::" or without a prefix, so
    // the path alone does not settle the answer.
    const Case cases[] = {
        {"", false},
        {"fs::", true},
        {"fs::\\", true},
        {"fs::" + dir.str(), true},
        {"fs::" + dir.str() + "/gone", false},
        {"db::", true},
        {"db::\nanything\n", true},
        {"oa::\n", true},
        {"cl::x\\", true},
        {"vb::\n/media/cd", true},
        {"vi::", false},
        {"vi::" + dir.str(), false},
        {dir.str(), false}, // no prefix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(ExplorerLocationExists(c.location.c_str()), c.exists);
    }
    EXPECT_FALSE(ExplorerLocationExists(nullptr));
}

// A place on the CD drive of a disc image is there while the image is a drive.
TEST(ExplorerLocations, APlaceOnADiscImagesDriveExistsWhileTheDriveDoes) {
    testsupport::ScopedTempDir dir;
    // The lambda below captures nothing, so it can reach the image path only through a static.
    static std::string image;
    image = dir.file("holiday.cue");
    win32::SetCdDriveListing([] {
        win32::CdDrive drive;
        drive.image = image;
        drive.serial = 0x1234;
        drive.files.push_back({"Track01.cda", std::string(44, 'x')});
        return std::vector<win32::CdDrive>{drive};
    });
    setenv("MOVANTO_CD_IMAGES", image.c_str(), 1);
    EXPECT_TRUE(ExplorerLocationExists(("fs::" + image + "/").c_str()));
    EXPECT_TRUE(ExplorerLocationExists(("fs::" + image + "/Track01.cda").c_str()));
    EXPECT_FALSE(ExplorerLocationExists(("fs::" + image + "/Track02.cda").c_str()));
    unsetenv("MOVANTO_CD_IMAGES");
    // The listing is still installed here: clearing the environment variable is enough to make the
    // drive go away.
    EXPECT_FALSE(ExplorerLocationExists(("fs::" + image + "/").c_str()));
    win32::SetCdDriveListing(nullptr);
}

class ExplorerFileFilter : public testsupport::ConfigurationTest {
protected:
    void WriteBytes(const std::string& path, const std::string& bytes) {
        // The stream is a temporary, so the file is closed and complete when this statement ends.
        // Binary mode keeps the RIFF bytes unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

TEST_F(ExplorerFileFilter, TheTitlesFolderShowsTitleFilesOutsideItsIcons) {
    const std::string titles = P("Titles");
    std::filesystem::create_directories(titles + "/Fancy/ICONS");
    // This setting makes the folder the titles folder, so it is written before the filter is
    // asked. The rule reaches into subfolders such as Fancy, but below ICONS even a title file is
    // hidden.
    CAppServices::WriteSettingString("Paths", "TitleDirectory", titles.c_str());
    EXPECT_TRUE(ExplorerFilterFile((titles + "/Fancy").c_str(), "intro.tfx"));
    EXPECT_TRUE(ExplorerFilterFile(titles.c_str(), "Big.TPT"));
    EXPECT_TRUE(ExplorerFilterFile(titles.c_str(), "text.rtf"));
    EXPECT_FALSE(ExplorerFilterFile(titles.c_str(), "back.bmp"));
    EXPECT_FALSE(ExplorerFilterFile((titles + "/Fancy/ICONS").c_str(), "intro.tfx"));
    // Elsewhere every file shows but the stand-in waves.
    EXPECT_TRUE(ExplorerFilterFile(P("data").c_str(), "back.bmp"));
}

TEST_F(ExplorerFileFilter, WavesStandingInForAnExistingFileAreHidden) {
    const std::string folder = P("data");
    // The four waves differ in their projects: a names a file that exists, b one that is gone, c
    // has no name chunk and d has no project. Only a is hidden, and its upper-case extension is
    // recognised too.
    WriteBytes(folder + "/clip.avi", "movie");
    WriteBytes(folder + "/a.WAV", "w");
    WriteBytes(folder + "/a.HDP", Form(kHeader + ProjectInfo(kStandIn) + Name(folder + "/clip.avi")));
    WriteBytes(folder + "/b.wav", "w");
    WriteBytes(folder + "/b.HDP", Form(kHeader + ProjectInfo(kStandIn) + Name(folder + "/gone.avi")));
    WriteBytes(folder + "/c.wav", "w");
    WriteBytes(folder + "/c.HDP", Form(kHeader + ProjectInfo(kStandIn)));
    WriteBytes(folder + "/d.wav", "w");
    EXPECT_TRUE(IsCompanionWaveFile(folder.c_str(), "a.WAV"));
    EXPECT_FALSE(ExplorerFilterFile(folder.c_str(), "a.WAV"));
    for (const char* shown : {"b.wav", "c.wav", "d.wav", "a.HDP", "clip.avi"}) {
        SCOPED_TRACE(shown);
        EXPECT_FALSE(IsCompanionWaveFile(folder.c_str(), shown));
        EXPECT_TRUE(ExplorerFilterFile(folder.c_str(), shown));
    }
}

} // namespace
