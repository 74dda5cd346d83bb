/*
 * Checks the writer of BDMV and AVCHD discs at three levels: builders that return one file as a
 * memory block, the complete writer, and the command line tool run as its own process. The builder
 * test compares fixed offsets and lengths. The disc tests first call the fixture's Prepare for the
 * clips and settings, then Run, which can take a Progress object that records the phases and can
 * stop the writer at one of them. Where the external Blu-ray programs are installed, they read the
 * result as a second opinion. The failure test compares folder listings from before and after.
 */
#include "test_bd_bdmv_fixture.h"
#include "test_hd_tools.h"

#include <algorithm>
#include <cstdio>

using namespace bdtest;

TEST(BdBdmvNames, ShortNamesOnlyForAnAvchdFolder) {
    // The last folder must be exactly AVCHD, in capitals and with a separator before it, so
    // "AVCHD/" alone does not count. Backslashes work like slashes.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"/media/AVCHD/", true},  {L"/m/AVCHD/", true},       {L"AVCHD/", false},
        {L"/media/avchd/", false}, {L"/media/AVCHDX/", false}, {L"/med\\AVCHD\\", true},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(AvchdShortNames(folder), expected) << hdauthor::WideToUtf8(folder);
}

TEST(BdBdmvFiles, IndexMovieObjectAndIdLayouts) {
    BdProjectContext* p = nullptr;
    ASSERT_EQ(CreateBdProject(L"/x", L"", L"", nullptr, 0, &p), 0u);
    p->discType = kBdDiscBdmv;
    // Two clips and one menu are the smallest project in which title numbers, menu objects and
    // table sizes can be told apart.
    for (int i = 0; i < 2; ++i) {
        BdRecord r;
        ASSERT_EQ(AddBdClip(p, &r), 0u);
    }
    BdRecord menu;
    ASSERT_EQ(AddBdMenu(p, &menu), 0u);

    HdMemBlock block = nullptr;
    ASSERT_EQ(BuildIndexFile(p, 1, &block), 0u);
    Bytes index = BlockBytes(block);
    // The index table starts at 78 and has 30 fixed bytes, then 12 for each title, 24 for the two
    // clips. The title entries therefore begin at 108 and 120.
    ASSERT_EQ(index.size(), 78u + 30 + 24);
    EXPECT_EQ(std::string(index.begin(), index.begin() + 8), "INDX0200");
    EXPECT_EQ(Be32(index, 8), 78u);
    EXPECT_EQ(Be32(index, 12), 0u);
    // 40 plus the 4-byte length plus 34 gives 78, the start of the index table. The table's own
    // length of 50 likewise leaves out its 4 length bytes.
    EXPECT_EQ(Be32(index, 40), 34u);
    EXPECT_EQ(std::string(index.begin() + 46, index.begin() + 51), "ORVEL");
    EXPECT_EQ(Be32(index, 78), 26u + 24);
    EXPECT_EQ(index[82], 0x40);
    EXPECT_EQ(index[86], 0x00); // movie, not interactive, on BDMV
    EXPECT_EQ(Be16(index, 100), 1u);
    EXPECT_EQ(Be16(index, 106), 2u);
    // The menu takes up an object number ahead of the titles, so they start at object 3: titles 3
    // and 4 are the last of the five objects counted in the movie object file.
    EXPECT_EQ(Be16(index, 108 + 6), 3u);
    EXPECT_EQ(Be16(index, 120 + 6), 4u);

    ASSERT_EQ(BuildMovieObjectFile(p, 1, &block), 0u);
    Bytes mobj = BlockBytes(block);
    EXPECT_EQ(std::string(mobj.begin(), mobj.begin() + 8), "MOBJ0200");
    EXPECT_EQ(Be32(mobj, 40), mobj.size() - 44);
    EXPECT_EQ(Be16(mobj, 48), 5u);

    ASSERT_EQ(BuildIdFile(&block), 0u);
    Bytes id = BlockBytes(block);
    ASSERT_EQ(id.size(), 104u);
    EXPECT_EQ(std::string(id.begin(), id.begin() + 8), "BDID0200");

    // AVCHD: version 0100, interactive first playback, the IDEX extension with the creation date.
    p->discType = kBdDiscAvchd;
    // SYSTEMTIME holds the weekday between month and day, so this is 24 December 2026, 18:05:09.
    // The 0 is the weekday.
    p->created = SYSTEMTIME{2026, 12, 0, 24, 18, 5, 9, 0};
    ASSERT_EQ(BuildIndexFile(p, 0, &block), 0u);
    index = BlockBytes(block);
    EXPECT_EQ(std::string(index.begin() + 4, index.begin() + 8), "0100");
    EXPECT_EQ(index[86], 0x40);
    // The project still holds its menu, but with AVCHD set and 0 passed to the builder the first
    // title moves down from object 3 to 2.
    EXPECT_EQ(Be16(index, 108 + 6), 2u); // no menu objects on AVCHD
    const uint32_t ext = Be32(index, 12);
    ASSERT_EQ(ext, 78u + 30 + 24);
    // The extension follows the title entries and consists of a 24-byte head, a 40-byte IDEX
    // header, a 314-byte part with the date and a 40-byte list.
    ASSERT_EQ(index.size(), ext + 24 + 40 + 314 + 40);
    // The length leaves out its own 4 bytes, so of the 24-byte head only 20 count. The 310 and 36
    // checked below follow the same rule for the parts of 314 and 40 bytes.
    EXPECT_EQ(Be32(index, ext), 40u + 314 + 40 + 20);
    const size_t idex = ext + 24;
    EXPECT_EQ(std::string(index.begin() + idex, index.begin() + idex + 4), "IDEX");
    // 354 is 40 plus 314, the distance from the start of IDEX to the list.
    EXPECT_EQ(Be32(index, idex + 8), 354u);
    const size_t date = idex + 40;
    EXPECT_EQ(Be32(index, date), 310u);
    EXPECT_EQ(Be16(index, date + 4), 0x020Bu);
    // The date is stored as decimal digits in hex form: 2026 becomes the bytes 0x20 and 0x26, and
    // the 9 seconds become 0x09.
    EXPECT_EQ(index[date + 45], 0x20);
    EXPECT_EQ(index[date + 46], 0x26);
    EXPECT_EQ(index[date + 51], 0x09);
    EXPECT_EQ(index[date + 53], 0x91);
    // The byte before the text holds its length, so the comparison covers exactly the characters
    // the file declares.
    EXPECT_EQ(std::string(index.begin() + date + 55, index.begin() + date + 55 + index[date + 54]),
              "24 12 2026   18:05");
    const size_t list = date + 314;
    EXPECT_EQ(Be32(index, list), 36u);
    EXPECT_EQ(std::string(index.begin() + list + 10, index.begin() + list + 15), "00000");
    EXPECT_EQ(index[list + 35], 0x01);
    FreeBdProject(&p);
}

TEST_F(BdBdmv, WritesTheWholeDiscThatLibblurayReads) {
    const std::string out = Out();
    Prepare("BDMV", out);
    Progress progress;
    ASSERT_EQ(Run(out, &progress), 0u);
    for (const char* f :
         {"BDMV/PLAYLIST/00000.mpls", "BDMV/PLAYLIST/00001.mpls", "BDMV/PLAYLIST/00002.mpls",
          "BDMV/CLIPINF/00002.clpi", "BDMV/STREAM/00002.m2ts", "BDMV/MovieObject.bdmv", "BDMV/index.bdmv",
          "CERTIFICATE/id.bdmv", "BDMV/BACKUP/PLAYLIST/00002.mpls", "BDMV/BACKUP/CLIPINF/00000.clpi",
          "BDMV/BACKUP/MovieObject.bdmv", "BDMV/BACKUP/index.bdmv", "CERTIFICATE/BACKUP/id.bdmv",
          "AACS/DUPLICATE", "BDMV/AUXDATA", "BDMV/BACKUP/JAR"})
        EXPECT_TRUE(fs::exists(out + "/" + f)) << f;
    // The backup has to be a byte-for-byte copy, so the two files are compared whole.
    EXPECT_EQ(ReadBytes(out + "/BDMV/index.bdmv"), ReadBytes(out + "/BDMV/BACKUP/index.bdmv"));
    ASSERT_FALSE(progress.phases.empty());
    EXPECT_EQ(progress.phases.front(), kBdPhaseFolders);
    EXPECT_EQ(progress.phases.back(), kBdPhaseAllDone);
    EXPECT_NE(std::find(progress.phases.begin(), progress.phases.end(), kBdPhaseMenuDone),
              progress.phases.end());

    // The menu stream carries the graphics PID that ffprobe sees.
    std::string probe;
    // A non-zero exit status, as when ffprobe is not installed, leaves out only this check and the
    // test goes on.
    if (testsupport::RunCommand("ffprobe -v error -show_entries stream=codec_type,id -of csv " + out +
                                    "/BDMV/STREAM/00002.m2ts",
                                &probe) == 0) {
        EXPECT_NE(probe.find("0x1400"), std::string::npos) << probe;
    }

    std::string info;
    // The skip comes late on purpose: the checks on files, backup and phases above have already
    // run, and a failure there still counts.
    if (testsupport::RunCommand("bd_list_titles -a " + out + " 2>&1", &info) != 0)
        GTEST_SKIP() << "bd_list_titles not available";
    // Three playlists: two titles of one clip each and the menu; clip 1 has 3 chapters. The tool's
    // index numbers follow the file system's order of the playlist folder, so they are not compared.
    for (const char* line :
         {" duration: 00:00:03 chapters:   3 angles:  1 clips:   1 (playlist: 00000.mpls) V:1 A:1",
          " duration: 00:00:02 chapters:   1 angles:  1 clips:   1 (playlist: 00001.mpls) V:1 A:1",
          "(playlist: 00002.mpls) V:1 A:0  PG:0  IG:1"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    std::string disc;
    testsupport::RunCommand("bd_info " + out + " 2>&1", &disc);
    for (const char* line :
         {"First Play supported: yes", "Top menu supported  : yes", "HDMV titles         : 2"})
        EXPECT_NE(disc.find(line), std::string::npos) << line << "\n" << disc;
}

TEST_F(BdBdmv, AvchdUsesShortNamesAndWritesNoMenus) {
    // The folder itself is named AVCHD because the short file names depend on the last part of the
    // path.
    const std::string out = dir_.file("AVCHD");
    Prepare("AVCHD", out);
    ASSERT_EQ(Run(out), 0u);
    for (const char* f :
         {"BDMV/PLAYLIST/00000.MPL", "BDMV/CLIPINF/00001.CPI", "BDMV/BACKUP/CLIPINF/00001.CPI",
          "BDMV/MOVIEOBJ.BDM", "BDMV/INDEX.BDM", "BDMV/BACKUP/INDEX.BDM"})
        EXPECT_TRUE(fs::exists(out + "/" + f)) << f;
    // Number 2 would be the menu's playlist, after the two clips numbered 0 and 1.
    EXPECT_FALSE(fs::exists(out + "/BDMV/PLAYLIST/00002.MPL"));
    EXPECT_FALSE(fs::exists(out + "/CERTIFICATE"));
    // Without menu streams no movie object may lead to a menu: first play, top menu, 2 titles.
    const Bytes mobj = ReadBytes(out + "/BDMV/MOVIEOBJ.BDM");
    // The count read below lies in bytes 48 and 49, so a shorter file must stop the test first.
    ASSERT_GE(mobj.size(), 50u);
    EXPECT_EQ(Be16(mobj, 48), 4u);
}

// A write that fails stops, is logged, and takes away every file and folder it made: the disc
// folder holds what was there before it, the clips' streams.
TEST_F(BdBdmv, FailuresStopTheWriterAreLoggedAndLeaveNothingBehind) {
    const std::string out = Out();
    Prepare("BDMV", out);
    // Lists everything below the disc folder by relative path. The names are sorted because
    // directory iteration has no fixed order, so two listings can be compared directly.
    auto tree = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(out))
            names.push_back(fs::relative(e.path(), out).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = tree();
    // Pins down the starting state, so the later comparisons with this list prove that the
    // writer's own files are gone and the streams are still there.
    ASSERT_EQ(before, (std::vector<std::string>{"BDMV", "BDMV/STREAM", "BDMV/STREAM/00000.m2ts",
                                                "BDMV/STREAM/00001.m2ts"}));
    // Cancel once the folders exist.
    Progress progress;
    // Stopping only after the folders phase makes sure there is something to take away again.
    progress.stopAt = kBdPhaseFolders;
    EXPECT_EQ(Run(out, &progress), 0x04030000u);
    EXPECT_EQ(tree(), before);

    // A missing clip stream: the scan's open error, after the first clip's files were written.
    fs::remove(out + "/BDMV/STREAM/00001.m2ts");
    // A fresh object is needed: the old one would still stop at the folders phase, and its
    // recorded phases would mix with those of this run.
    progress = Progress{};
    const HdErrorCode missing = Run(out, &progress);
    EXPECT_NE(missing, 0u);
    // A finished clip phase proves that the failure came after files had been written, so the
    // listing below really tests the removal.
    EXPECT_NE(std::find(progress.phases.begin(), progress.phases.end(), kBdPhaseClipDone),
              progress.phases.end());
    EXPECT_EQ(tree(), (std::vector<std::string>{"BDMV", "BDMV/STREAM", "BDMV/STREAM/00000.m2ts"}));

    // A backup copy that cannot be made is reported and nothing the write made stays; the folder
    // in the copy's place was there before and stays.
    Prepare("BDMV", out);
    // A folder with the backup file's name makes the copy impossible. Prepare ran again just
    // before to bring back the stream removed above.
    fs::create_directories(out + "/BDMV/BACKUP/CLIPINF/00001.clpi");
    const std::vector<std::string> blocked = tree();
    EXPECT_EQ(Run(out), 0x04030004u);
    EXPECT_EQ(tree(), blocked);

    const std::string log = testsupport::ReadFileText(dir_.file("log.txt"));
    std::string narrow;
    // The log uses two bytes for each character. Keeping every first byte is enough because the
    // expected text is plain ASCII.
    for (size_t i = 0; i < log.size(); i += 2)
        narrow += log[i];
    char expected[64];
    // One line for each of the three failed runs, in order, so the log has to grow from run to
    // run. The second code is the one returned above, not a fixed number.
    std::snprintf(expected, sizeof expected, "Error: 04030000 - \r\nError: %08x - \r\nError: 04030004 - \r\n",
                  missing);
    EXPECT_EQ(narrow, expected);
}

TEST_F(BdBdmv, CommandLineToolWritesTheDisc) {
    const std::string out = Out();
    Prepare("BDMV", out);
    const std::string tool = hdtools::ToolPath("hdauthor");
    if (!fs::exists(tool))
        GTEST_SKIP() << "tool not built";
    std::string text;
    // Standard error is merged into the output, so the tool's messages can be checked and shown
    // when the run fails.
    EXPECT_EQ(testsupport::RunCommand(tool + " " + dir_.file("disc.ini") + " " + out + " 2>&1", &text), 0)
        << text;
    EXPECT_NE(text.find("100%  done"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(out + "/BDMV/index.bdmv"));
    // The section and type are present but no version is, which must give error 1009, 0x03f1 in
    // the low half of the code. The message has to appear even with -q.
    testsupport::WriteFileText(dir_.file("bad.ini"), "[COMMON]\ntype=BDMV\n");
    EXPECT_NE(testsupport::RunCommand(tool + " " + dir_.file("bad.ini") + " " + out + " -q 2>&1", &text), 0);
    EXPECT_NE(text.find("040103f1 Error 1009: no version number found"), std::string::npos) << text;
    // Without arguments the tool must exit with status 2.
    EXPECT_EQ(testsupport::RunCommand(tool + " 2>/dev/null"), 2);
}
