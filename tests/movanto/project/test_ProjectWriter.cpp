/*
 * Writes project files into a temporary folder, parses them back as RIFF trees and checks the
 * chunks, their order and their sizes. It also makes saves fail on purpose and checks that the old
 * file and the folder are left as they were. Questions the program would ask go through an answer
 * hook into a shared list, so a test can check what was said as well as what was returned. The
 * hook must be installed before the first save and taken out again afterwards, which the fixture
 * does around each test.
 */
#include "ProjectWriteFixture.h"

#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/SaveLinks.h"
#include "RuViCore/CoreFile.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

using namespace projectwritetest;

namespace {

// Holds the texts of the questions asked, not the replies, oldest first. It is emptied in SetUp,
// so a test may count on its size.
std::vector<std::string> Answers;

// Replies with the question's own default, so a save that asks something goes on without a user.
int RecordAnswer(const win32::Question& q) {
    Answers.push_back(q.text);
    return q.defaultAnswer;
}

} // namespace

class ProjectWriterTest : public ProjectWriteTest {
protected:
    void SetUp() override {
        ProjectWriteTest::SetUp();
        Answers.clear();
        win32::SetAnswerHook(RecordAnswer);
    }
    void TearDown() override {
        // The hook goes first, so nothing asked during the base class's teardown is recorded.
        win32::SetAnswerHook(nullptr);
        ProjectWriteTest::TearDown();
    }
};

TEST_F(ProjectWriterTest, ChunkSizesAreCorrectedAndOddPayloadsPadded) {
    const std::string path = Path("chunks.bin");
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
    ASSERT_NE(file, nullptr);
    MMCKINFO form, ck;
    ASSERT_EQ(OpenRiffForm(file, &form, CKID_KVOR), 1);
    // 444 is announced but only 420 bytes follow; closing the chunk has to put the real size in
    // its header.
    ASSERT_EQ(OpenChunk(file, &ck, CKID_trci, 444), 1);
    std::vector<uint8_t> payload(420, 0x11);
    ASSERT_EQ(WriteChunkData(file, payload.data(), 420, path.c_str()), 1);
    ASSERT_EQ(CloseChunk(file, &ck), 1);
    ASSERT_EQ(WriteWholeChunk(file, CKID_hcin, "abc", 3, path.c_str()), 1);
    ASSERT_EQ(WriteStringChunk(file, CKID_EITI, "", path.c_str()), 1); // empty: nothing
    ASSERT_EQ(WriteStringChunk(file, CKID_EIST, "hi", path.c_str()), 1);
    ASSERT_EQ(CloseChunk(file, &form), 1);
    CoreFileClose(file);

    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    EXPECT_EQ(root.type, "KVOR");
    EXPECT_EQ(root.Names(), (std::vector<std::string>{"trci", "hcin", "EIST"}));
    EXPECT_EQ(root.children[0].size, 420u);
    EXPECT_EQ(root.children[1].size, 3u); // the odd size, then one zero pad byte
    EXPECT_EQ(b[root.children[1].data + 3], 0);
    EXPECT_EQ(root.children[2].size, 3u); // text with its terminator
    // The RIFF size leaves out its own 8-byte header. Here it is 4 for the form type, 428 for trci
    // and 12 each for hcin and EIST with their pad bytes: 456 in a file of 464 bytes.
    EXPECT_EQ(root.size + 8, b.size());
}

TEST_F(ProjectWriterTest, SaveFileReplacesTargetOnlyOnCommit) {
    const std::string target = Path("keep.OVQ");
    testsupport::WriteFileText(target, "old contents");
    {
        CProjectSaveFile save(target.c_str());
        HMMIO file = save.Open();
        ASSERT_NE(file, nullptr);
        // The temporary must lie beside its target, because a rename replaces a file in one step
        // only within one file system.
        EXPECT_EQ(std::filesystem::path(save.TempPath()).parent_path(),
                  std::filesystem::path(target).parent_path());
        CoreFileWrite(file, "partial", 7, save.TempPath(), 0);
        // Leaves without Commit: a failed save.
    }
    EXPECT_EQ(testsupport::ReadFileText(target), "old contents");
    // Counts the folder's entries: 1 means the target alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary left";

    // A sync that fails keeps the old file too.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    {
        CProjectSaveFile save(target.c_str());
        HMMIO file = save.Open();
        ASSERT_NE(file, nullptr);
        CoreFileWrite(file, "synced?", 7, save.TempPath(), 0);
        // The fault is active only around this Commit; left set, it would fail the good save
        // further down as well.
        win32::SetFileReplacementFault(win32::ReplaceStep::Sync, EIO);
        EXPECT_EQ(save.Commit(), 0);
        win32::SetFileReplacementFault(win32::ReplaceStep::Sync, 0);
    }
    EXPECT_EQ(testsupport::ReadFileText(target), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    CProjectSaveFile save(target.c_str());
    HMMIO file = save.Open();
    ASSERT_NE(file, nullptr);
    CoreFileWrite(file, "new", 3, save.TempPath(), 0);
    EXPECT_EQ(save.Commit(), 1);
    EXPECT_EQ(testsupport::ReadFileText(target), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask drops the file type bits. The mode was set before the failed sync, so it has to
    // survive both that and the replacement.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replacement keeps the old file's mode";
}

TEST_F(ProjectWriterTest, EmptyArrangementWritesTheChunkTreeInOrder) {
    ProjektInfo* a = Make(0);
    ASSERT_NE(a, nullptr);
    const std::string path = Path("empty.OVQ");
    ASSERT_EQ(SaveProjektFile(a, path.c_str(), 0, 0), 1);
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    EXPECT_EQ(root.type, "KVOR");
    const std::vector<std::string> expected{"SVIP", "phys", "trks", "brcs", "crss", "PROI", "atcr",
                                            "baup", "teq1", "teq2", "teq3", "teq4", "teq5", "tpq1",
                                            "tpq2", "tpq3", "tpq4", "tpq5", "comp"};
    EXPECT_EQ(root.Names(), expected);
    EXPECT_EQ(root.Find("SVIP")->size, 1804u);
    EXPECT_EQ(root.Find("PROI")->size, 848u);
    ASSERT_NE(root.Find("trks"), nullptr);
    // The track list is there even with no objects, holding one track.
    EXPECT_EQ(root.Find("trks")->Names(), std::vector<std::string>{"mtrc"});
    EXPECT_EQ(Payload(b, *root.Find("SVIP")).GetI32(SVIP_KIND), 15);
    EXPECT_TRUE(Answers.empty());

    // Structure only: no media list.
    ASSERT_EQ(SaveProjektFile(a, path.c_str(), 0, SAVE_FLAG_STRUCTURE_ONLY), 1);
    b = ReadBytes(path);
    // The same tree object is filled again, so the missing "phys" also shows that nothing of the
    // first parse is left in it.
    ASSERT_TRUE(ParseRiff(b, root));
    EXPECT_EQ(root.Find("phys"), nullptr);
}

TEST_F(ProjectWriterTest, PreviewNamesAreNotWritten) {
    ProjektInfo* a = Make(1);
    const std::string path = Path("x.prv");
    // The save reports success although it writes nothing, so a result of 1 does not prove that a
    // file exists.
    EXPECT_EQ(SaveProjektFile(a, path.c_str(), 0, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ProjectWriterTest, FailedSaveKeepsTheOldFileAndSaysSo) {
    ProjektInfo* a = Make(1);
    const std::string path = Path("film.OVQ");
    ASSERT_EQ(SaveProjektFile(a, path.c_str(), 0, 0), 1);
    const Bytes before = ReadBytes(path);
    // An object whose chunks cannot be written makes the save fail part-way.
    ASSERT_NE(AddObject(a, 0, 0, 100), nullptr);
    EXPECT_EQ(SaveProjektFile(a, path.c_str(), 0, 0), 0);
    EXPECT_EQ(ReadBytes(path), before);
    ASSERT_FALSE(Answers.empty());
    // The message has to name the whole path, not just the file name.
    EXPECT_NE(Answers.back().find(path), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ProjectWriterStamps, BuildDateFromText) {
    // The stamp is year * 10000 + month * 100 + day: "May 28 2009" gives 20090000 + 500 + 28.
    // Unreadable text gives 0. "ayJ" occurs in the run of letters "MayJun" but at no month's
    // start, so a plain search through joined month names would wrongly take it.
    struct Case {
        const char* text;
        int32_t stamp;
    } cases[] = {{"May 28 2009", 20090528}, {"Jan  1 2024", 20240101}, {"Dec 31 1999", 19991231},
                 {"Foo 12 2000", 0},        {"ayJ 1 2000", 0},         {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BuildDateStampFromText(c.text), c.stamp) << c.text;
    // An unreadable build date would give 0 and fail here.
    EXPECT_GT(GetBuildDateStamp(), 20200000);
}

TEST_F(ProjectWriterTest, KeptChunksAreWrittenBackButNeverReachANewRecordAtTheSameAddress) {
    ProjektInfo* a = Make(0);
    // The list type, then the chain's own chunks.
    const uint8_t chain[14] = {'A', 'U', 'F', 'X', 'e', 'f', 'f', '1', 2, 0, 0, 0, 7, 9};
    // The 14 bytes are the list type (4), one chunk header (8) and its two data bytes; the writer
    // adds the outer list header itself.
    KeepChunk(a, {CKID_AUFX, 0}, chain, sizeof(chain));
    const std::string path = Path("fx.OVQ");
    ASSERT_EQ(SaveProjektFile(a, path.c_str(), 0, 0), 1);
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    ASSERT_EQ(root.Names().back(), "AUFX");
    EXPECT_EQ(root.children.back().size, 14u);
    EXPECT_EQ(root.children.back().Names(), std::vector<std::string>{"eff1"});

    // What was kept goes with a freed project: a new record at its address starts empty.
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Sample.sd_Length = 48000;
    ProjektInfo* freed = NewProjekt(&d, 0);
    ASSERT_NE(freed, nullptr);
    KeepChunk(freed, {CKID_AUFX, 0}, chain, sizeof(chain));
    ASSERT_NE(FindKeptChunk(freed, {CKID_AUFX, 0}), nullptr);
    // Kept chunks are found by the record's address, which the allocator may hand out again, so
    // deletion must drop them.
    DeleteProjekt(freed);
    EXPECT_EQ(FindKeptChunk(freed, {CKID_AUFX, 0}), nullptr); // the address only, as a key
}

TEST_F(ProjectWriterTest, ArrangementSaveChecksKindAndSourcesFirst) {
    ProjektInfo* a = Make(1);
    ProjektInfo* source = Make(1);
    std::snprintf(source->pi_FileName, sizeof(source->pi_FileName), "%s", "Source.OVQ");
    PlayListEntry* o = AddObject(a, 0, 0, 100);
    ASSERT_NE(o, nullptr);
    o->ple_PI = source; // not saved yet
    const std::string path = Path("Film.OVQ");

    // The kind is checked before the sources: a wave project gets one question and the unsaved
    // source is not mentioned.
    a->pi_Type = PI_TYPE_WAVE;
    EXPECT_EQ(SaveArrangementWithMedia(a, 0), 0);
    a->pi_Type = PI_TYPE_ARRANGEMENT;
    ASSERT_EQ(Answers.size(), 1u);
    EXPECT_NE(Answers[0].find("Uniquement avec projet"), std::string::npos);

    EXPECT_EQ(SaveArrangementWithMedia(a, SAVE_FLAG_STRUCTURE_ONLY), 0);
    ASSERT_EQ(Answers.size(), 2u);
    EXPECT_EQ(Answers[1], "Impossible de sauvegarder le fichier Source.OVQ.");
    EXPECT_FALSE(std::filesystem::exists(path));

    // With the source marked, the same call that was just refused goes through.
    SetVIPHasDiscProject(source);
    EXPECT_EQ(SaveArrangementWithMedia(a, SAVE_FLAG_STRUCTURE_ONLY), 1);
    EXPECT_TRUE(std::filesystem::exists(path));
}
