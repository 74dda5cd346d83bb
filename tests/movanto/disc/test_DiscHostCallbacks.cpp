// The component's burn, backup, filter, text-file and constant callbacks answer with the codes it
// expects.
#include "TestSupport.h"
#include "disc/DiscHostCallbacks.h"
#include "disc/DiscRestore.h"
#include "RuViCore/CoreLists.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/SampleInfo.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A null list or a count of zero is answered with 3. The rows answered with 1 have a list whose
// single entry is a null movie, so no row can start a real burn.
TEST(DiscHostCallbacks, BurnJobsWithoutListOrWithAnUnknownKindBurnNothing) {
    ProjektInfo* none = nullptr;
    struct Case {
        int32_t (*callback)(int32_t, ProjektInfo* const*, int32_t);
        int32_t kind;
        ProjektInfo* const* list;
        int32_t count;
        int32_t answer;
    } cases[] = {
        {&CBBurnDisc, 2, nullptr, 1, 3},     {&CBBurnDisc, 4, &none, 0, 3},
        {&CBBurnDisc, 7, &none, 1, 1},       {&CBBurnDisc, 3, &none, 1, 1},
        {&CBBurnProjects, 1, nullptr, 1, 3}, {&CBBurnProjects, 3, &none, 1, 1},
        {&CBBurnProjects, 2, &none, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.callback(c.kind, c.list, c.count), c.answer) << c.kind;
    // The function behind the callback has its own scale: it returns 0 for kinds 3 and 2, where
    // CBBurnProjects gives 1 for the same arguments.
    EXPECT_EQ(BurnProjects(3, &none, 1), 0);
    EXPECT_EQ(BurnProjects(1, &none, 0), 0);
    EXPECT_EQ(BurnProjects(2, &none, 1), 0) << "no arrangement, no file";
}

TEST(DiscHostCallbacks, TheFileFilterIsCutToTheBufferWithItsBarsAsZeroBytes) {
    char buffer[64];
    // The filling makes each byte that the callback writes, or leaves alone, recognisable.
    std::memset(buffer, 'x', sizeof buffer);
    // "Fichiers vidéo|%|..." cut after its first bar.
    ASSERT_EQ(CBGetFileFilter(1, buffer, 17), 0);
    // The accented letter takes two bytes in UTF-8, so the 14 letters and spaces fill bytes 0 to
    // 14. Byte 15 is the bar turned to zero and byte 16 the terminator, which uses up the size of
    // 17.
    EXPECT_EQ(std::string(buffer, 15), "Fichiers vid\xC3\xA9o");
    EXPECT_EQ(buffer[15], '\0') << "the bar";
    EXPECT_EQ(buffer[16], '\0');
    EXPECT_EQ(buffer[17], 'x') << "nothing past the size";
    // A size of 1 leaves room for the terminator alone, and that still counts as success.
    char one[1] = {'x'};
    EXPECT_EQ(CBGetFileFilter(2, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    // Kinds outside the known range, above or below, give 2, while a missing buffer gives 1.
    EXPECT_EQ(CBGetFileFilter(4, buffer, 10), 2);
    EXPECT_EQ(CBGetFileFilter(-1, buffer, 10), 2);
    EXPECT_EQ(CBGetFileFilter(1, nullptr, 10), 1);
}

TEST(DiscHostCallbacks, WithoutMainWindowOrDiscProjectTheRequestsFail) {
    EXPECT_EQ(CBRequestProjectBackup("/tmp/x/Backup.DIP", 1), 1);
    EXPECT_EQ(CBRequestProjectBackup(nullptr, 1), 1);
    EXPECT_EQ(CBNotSupported(), 2);
}

} // namespace

namespace {

// The viewer gets the path as its one argument, whatever the name holds; a folder or a missing
// file is not shown.
TEST(DiscHostCallbacks, ATextFileGoesToTheViewerAsOneArgument) {
    testsupport::ScopedTempDir dir;
    const std::string viewer = dir.file("viewer.sh"), out = dir.file("seen.txt");
    // The script writes the number of its arguments and the first one. The stream is a temporary
    // that closes at the end of the statement; Linux refuses to run a file that is still open for
    // writing.
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << out << "'\n";
    ::chmod(viewer.c_str(), 0755);
    SetShellOpenProgramForTesting(viewer.c_str());
    // Spaces, a semicolon, quotes and a command substitution would be split or run if the path
    // passed through a shell command line.
    const std::string text = dir.file("read me; $(touch pwned) \"x\".txt");
    testsupport::WriteFileText(text, "notes");
    EXPECT_EQ(CBShowTextFile(text.c_str()), 0);
    // The callback returns before the viewer has written its file, so the test polls for at most
    // 250 times 20 ms, which is 5 seconds.
    for (int i = 0; i < 250 && testsupport::ReadFileText(out).empty(); ++i)
        Sleep(20);
    EXPECT_EQ(testsupport::ReadFileText(out), "1|" + text);
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    EXPECT_EQ(CBShowTextFile(dir.str().c_str()), 1);
    EXPECT_EQ(CBShowTextFile(dir.file("missing.txt").c_str()), 1);
    EXPECT_EQ(CBShowTextFile(nullptr), 1);
    // The program is a global setting; without this, later tests would start a script whose folder
    // is gone.
    SetShellOpenProgramForTesting(nullptr);
}

} // namespace

namespace {

// The disc-space notice's record names the piece files beside the disc project and counts the
// consecutive ones; a short record is neither written nor counted.
TEST(DiscHostCallbacks, TheDiscSpaceRecordCountsThePieceFilesBesideTheDiscProject) {
    testsupport::ScopedTempDir dir;
    // The record must be registered before it is named, because the two setters have no effect
    // without a current disc project.
    RegisterDiscProjectRecord();
    SetDiscProjectFileName("movie.MFI");
    SetDiscProjectFolder(dir.str().c_str());
    // Piece 3 is left out on purpose: three files exist, but the count must end at 2.
    for (const char* name : {"movie_disc1.MFI", "movie_disc2.MFI", "movie_disc4.MFI"})
        testsupport::WriteFileText(dir.file(name), "x");
    // The fields are reached by byte offset: the count at 4, the name at 8, the folder at 1036,
    // the extension at 1296. The record ends at 1552, so 48 filler bytes remain to show a write
    // past it.
    std::vector<uint8_t> record(1600, 0xEE);
    const uint32_t size = 1552;
    // The caller states the record's size in its first four bytes, and the callback goes by that
    // value.
    std::memcpy(record.data(), &size, 4);
    EXPECT_EQ(CBDiscSpaceNotice(record.data(), 0, int64_t(581) << 20), 0);
    int32_t count = 0, mark = 0;
    std::memcpy(&count, record.data() + 4, 4);
    std::memcpy(&mark, record.data() + 1032, 4);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mark, 256);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 8), "movie_disc");
    // The folder was set without a closing slash; the record adds it, so that folder, name, number
    // and extension can simply be joined.
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 1036), (dir.str() + "/").c_str());
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 1296), ".MFI");
    EXPECT_EQ(record[1552], 0xEE) << "nothing past the record";

    // One byte less than needed is already refused, and the filler at offset 4 shows that no count
    // was written.
    std::vector<uint8_t> shortRecord(1551, 0xEE);
    const uint32_t shortSize = 1551;
    std::memcpy(shortRecord.data(), &shortSize, 4);
    EXPECT_EQ(CBDiscSpaceNotice(shortRecord.data(), 0, 1), 1);
    EXPECT_EQ(shortRecord[4], 0xEE);
    EXPECT_EQ(CBDiscSpaceNotice(nullptr, 0, 1), 1);
    std::filesystem::remove(dir.file("movie_disc1.MFI"));
    // Piece 2 still exists, but counting starts at 1, so the result is 0.
    EXPECT_EQ(FillBackupNameRecord(record.data()), 0) << "the count stops at the first missing piece";
    ResetDiscProjectInfo();
}

} // namespace

namespace {

// The movie record is written up to its 120 bytes only, a short one not at all; the project path
// is left empty for a movie kept off the disc project.
TEST(DiscHostCallbacks, TheMovieRecordAndPathOfAnOpenMovie) {
    // A sample base that already exists belongs to someone else, so this test frees only one it
    // made itself.
    const bool ownBase = SampleBase == nullptr;
    if (ownBase)
        ASSERT_EQ(InitSampleBase(), 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_FileName = "Film.OVQ";
    d.pd_Folder = "/films";
    ProjektInfo* movie = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(movie, nullptr);
    std::snprintf(movie->pi_FileName, sizeof movie->pi_FileName, "Holidays 2026.OVQ");
    std::snprintf(movie->pi_DirName, sizeof movie->pi_DirName, "/films");
    movie->pi_AspectRatio = 16.0 / 9.0;
    std::vector<uint8_t> record(200, 0xEE);
    uint32_t size = 200;
    // The stated size may be larger than needed; the callback replaces 200 with the 120 bytes it
    // really filled.
    std::memcpy(record.data(), &size, 4);
    ASSERT_EQ(CBGetMovieInfo(movie, record.data()), 0);
    std::memcpy(&size, record.data(), 4);
    EXPECT_EQ(size, 120u);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 4), "Holidays 2026");
    float aspect = 0;
    std::memcpy(&aspect, record.data() + 116, 4);
    EXPECT_FLOAT_EQ(aspect, 16.0f / 9.0f);
    EXPECT_EQ(record[120], 0xEE) << "nothing past 120 bytes";
    // The buffer really has 120 bytes but claims 100. The claim decides, so the call is refused
    // with 3 and nothing is written.
    std::vector<uint8_t> shortRecord(120, 0xEE);
    size = 100;
    std::memcpy(shortRecord.data(), &size, 4);
    EXPECT_EQ(CBGetMovieInfo(movie, shortRecord.data()), 3);
    EXPECT_EQ(shortRecord[4], 0xEE);
    EXPECT_EQ(CBGetMovieInfo(movie, nullptr), 3);
    EXPECT_EQ(CBGetMovieInfo(nullptr, record.data()), 5);

    // Twelve bytes hold 11 characters and the terminator: "/films", the added slash and "Holi".
    // The shortened path still returns 0, so the code does not tell the caller about the cut.
    char path[12];
    EXPECT_EQ(CBGetProjectPath(movie, path, sizeof path), 0);
    EXPECT_STREQ(path, "/films/Holi") << "cut to the buffer";
    movie->pi_StateFlags |= 0x200u;
    // The path is emptied along with the code 9, so the text of the previous call does not linger
    // in the buffer.
    EXPECT_EQ(CBGetProjectPath(movie, path, sizeof path), 9);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(CBGetProjectPath(nullptr, path, sizeof path), 5);
    DeleteProjekt(movie);
    if (ownBase)
        FreeSampleBase();
}

} // namespace

namespace {

// A movie of an on-disc editing tells the component the length it had when it was marked as the
// disc's (converted to 1/48000 s like any length), however it was edited since, with its mark
// and the size of its disc file; any other movie tells its present length and no mark.
TEST(DiscHostCallbacks, AMovieOfAnOnDiscEditingTellsItsLengthOnTheDisc) {
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_FileName = "Film.OVQ";
    d.pd_Folder = "/films/";
    ProjektInfo* movie = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(movie, nullptr);
    PlayListEntry* object = CreatePlayListEntry("test", __LINE__, 0);
    ASSERT_NE(object, nullptr);
    SampleInfo* track = CountedListFirst<SampleInfo>(movie->pi_SampleInfoList);
    ListAddTail(&track->si_PlayListEntryList.list, &object->ple_Node, &track->si_PlayListEntryList.count, 0);
    const struct {
        const char* what;
        bool onDisc;
        int32_t rate;
        int32_t editedEnd;
        int64_t length; // 1/48000 s
        int64_t sourceSize;
    } cases[] = {
        {"a movie of the program", false, 48000, 96000, 96000, 0},
        {"on the disc, made longer", true, 48000, 96000, 48000, 4700000000},
        {"on the disc, cut shorter", true, 48000, 1000, 48000, -1},
        {"on the disc at 24000 Hz", true, 24000, 12000, 96000, 5000},
    };
    // The order within a round matters: the old mark goes, the object gets its 48000 samples, the
    // movie is marked, and only then is the object edited. Marking after the edit would record the
    // edited length.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        movie->pi_Flags2 &= ~DISC_PI2_ON_DISC;
        movie->pi_Periods = c.rate;
        object->ple_StartZeit = 0;
        object->ple_EndZeit = object->ple_TempEndZeit = 48000;
        if (c.onDisc)
            MarkOnDiscArrangement(movie);
        // Set after the marking, so that the row's value is the one the callback finds.
        movie->pi_OnDiscSourceSize = c.sourceSize;
        object->ple_EndZeit = object->ple_TempEndZeit = c.editedEnd;
        // Only the first byte is 120 and the rest are zero, which reads as a 32-bit size of 120 on
        // a little-endian machine.
        uint8_t record[120] = {120};
        ASSERT_EQ(CBGetMovieInfo(movie, record), 0);
        int32_t unit = -1;
        int64_t length = 0, size = 0;
        std::memcpy(&unit, record + 72, 4);
        std::memcpy(&length, record + 80, 8);
        std::memcpy(&size, record + 96, 8);
        EXPECT_EQ(unit, 0);
        // At 24000 Hz the 48000 samples last 2 seconds, which makes 96000 units; the edited 12000
        // samples would have given 24000.
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(record[88], c.onDisc ? 1 : 0);
        // The size is passed on as stored, even -1; a movie without the mark reports 0.
        EXPECT_EQ(size, c.onDisc ? c.sourceSize : 0);
    }
    DeleteProjekt(movie);
    FreeSampleBase();
}

} // namespace
