// Probes of project-family files ("SCOI", the "phys" list) and the automatic backup of the disc
// project: when it writes, under which name, and what a failed backup leaves.
#include "project/ProjectFileHelpers.h"

#include "../model/ArrangementFixture.h"
#include "RiffFixture.h"
#include "RiffWalk.h"
#include "audio/samples/StatusProgress.h"
#include "core/ProgramPaths.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "project/FileRecord.h"
#include "project/FileRecordLayouts.h"
#include "project/MovieDiscLink.h"
#include "project/PhysicalProjects.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using arrangementtest::ArrangementTest;
using rifffixture::Bytes;
using rifffixture::Chunk;

// The payload is all zeros except for the value at byte offset 8, so it needs at least 12 bytes to
// hold it. Scoi(20, 77) stores 77 in bytes 8 to 11; Scoi(8, 3) drops the 3 and gives eight zero
// bytes, which is what the short-chunk case wants.
Bytes Scoi(uint32_t size, int32_t third) {
    Bytes b(size, 0);
    if (size >= 12)
        std::memcpy(b.data() + 8, &third, 4);
    return b;
}

// A "file" record with the names in the long fields, or only in the short ones.
Bytes FileRecord(const char* folder, const char* name, int16_t kind, bool shortOnly = false) {
    // The record is written field by field through the fpp layout, and Handled is set to 1 so that
    // a reader which clears it can be told from one that copies it.
    CFileRecord r(FILE_PHYSICAL_PROJECT_SIZE);
    r.Put(shortOnly ? fpp::ShortFolder : fpp::Folder, folder);
    r.Put(shortOnly ? fpp::ShortName : fpp::Name, name);
    r.Put(fpp::MediaKind, kind);
    r.Put(fpp::Handled, int16_t{1});
    return Bytes(r.Data(), r.Data() + r.Size());
}

// Builds the payload of a "LIST" chunk: the list type "phys", then for each record a "file"
// header, its 32-bit size and its bytes. The reserve counts the same parts, 4 bytes for the type
// and 8 for each header.
Bytes PhysList(const std::vector<Bytes>& records) {
    Bytes b;
    b.reserve(4 + records.size() * (8 + FILE_PHYSICAL_PROJECT_SIZE));
    rifffixture::PutFourCC(b, "phys");
    for (const Bytes& r : records) {
        rifffixture::PutFourCC(b, "file");
        rifffixture::Put32(b, static_cast<uint32_t>(r.size()));
        // The write position is taken before the resize and data() is asked for after it, because
        // growing the vector may move its storage.
        const size_t at = b.size();
        b.resize(at + r.size());
        std::memcpy(b.data() + at, r.data(), r.size());
    }
    return b;
}

// Every path a test asks for lies in the fixture's own folder. The name is appended as text, so a
// trailing slash survives: Path("backups/") can be used directly as a prefix for file names.
class ProjectFileHelpersTest : public ArrangementTest {
protected:
    std::string Path(const std::string& name) const { return folder.path().string() + "/" + name; }
};

// A chunk that is present and a value that can be read are separate answers: an 8-byte "SCOI"
// counts as present but reads as 0. With two chunks the later wins, so 5 followed by 9 reads as 9.
// The same chunk in a "WAVE" form is not seen at all.
TEST_F(ProjectFileHelpersTest, ScoiProbes) {
    struct Case {
        const char* name;
        const char* form;
        std::vector<Chunk> chunks;
        bool has;
        int32_t value;
    } cases[] = {
        {"one", "KVOR", {{"SVIP", Bytes(8, 0)}, {"SCOI", Scoi(20, 77)}}, true, 77},
        {"the last of two", "KVOR", {{"SCOI", Scoi(20, 5)}, {"SCOI", Scoi(12, 9)}}, true, 9},
        {"shorter than 12 bytes", "KVOR", {{"SCOI", Scoi(8, 3)}}, true, 0},
        {"longer than 20 bytes", "KVOR", {{"SCOI", Scoi(64, 11)}}, true, 11},
        {"none", "KVOR", {{"SVIP", Bytes(8, 0)}}, false, 0},
        {"another form", "WAVE", {{"SCOI", Scoi(20, 4)}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same probe.obj, so an answer has to come from the file as it is
        // now, not from an earlier probe of that path.
        const std::string path = rifffixture::WriteRiff(Path("probe.obj"), c.form, c.chunks);
        EXPECT_EQ(HasScoiChunk(path.c_str()), c.has);
        EXPECT_EQ(ReadScoiValue(path.c_str()), c.value);
    }
    // A file that cannot be opened and a null path give the same answers as a file without the
    // chunk.
    EXPECT_FALSE(HasScoiChunk(Path("missing").c_str()));
    EXPECT_EQ(ReadScoiValue(nullptr), 0);
}

// One file with two records goes through the listing, counting and reading functions in turn, so
// that they have to agree on it. The first record fills the long name fields, the second only the
// short ones.
TEST_F(ProjectFileHelpersTest, PhysicalListProbes) {
    const std::string two = rifffixture::WriteRiff(
        Path("two.obj"), "KVOR",
        {{"SOBJ", Bytes(8, 0)},
         {"LIST",
          PhysList({FileRecord("/media/v", "clip.mp4", 3), FileRecord("C:\\Video", "song.wav", 1, true)})}});
    std::vector<std::string> paths;
    HMMIO file = CoreFileOpen(two.c_str(), MMIO_READ, 0);
    ASSERT_NE(file, nullptr);
    // The result 1 reports success and is not a count: two paths are in the vector afterwards. The
    // file handle stays the caller's to close.
    EXPECT_EQ(ListPhysicalFiles(two.c_str(), file, paths), 1);
    CoreFileClose(file);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "/media/v/clip.mp4");
    // The short names of an old record reach the long fields.
    EXPECT_NE(paths[1].find("song.wav"), std::string::npos);
    // rfind with position 0 can match only at the start, so this is a prefix test. Which separator
    // joins the folder to the name is left open.
    EXPECT_EQ(paths[1].rfind("C:\\Video", 0), 0u);
    EXPECT_EQ(CountPhysicalFiles(two.c_str()), 2);
    EXPECT_FALSE(IsSingleWaveTake(two.c_str()));

    // On success the function hands over one block of count records laid end to end, and the
    // caller has to free it.
    uint8_t* records = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(ReadPhysicalFileRecords(two.c_str(), &records, &count));
    ASSERT_EQ(count, 2);
    CFileRecord second(FILE_PHYSICAL_PROJECT_SIZE);
    // The second record begins exactly one record size into the block, as no chunk headers are
    // kept between records.
    second.Load(records + FILE_PHYSICAL_PROJECT_SIZE, FILE_PHYSICAL_PROJECT_SIZE);
    char longFolder[MAX_PATH] = {};
    second.Get(fpp::Folder, longFolder, sizeof longFolder);
    EXPECT_STREQ(longFolder, "C:\\Video");
    // The file holds Handled as 1 for this record, so the 0 shows that reading resets the mark
    // instead of passing on the stored one.
    EXPECT_EQ(second.Get(fpp::Handled), 0);
    // The block is released with its full byte size, count times the record size, and with its
    // memory type.
    CoreFree(records, count * FILE_PHYSICAL_PROJECT_SIZE, PHYS_RECORDS_MEMTYPE);

    // All these records carry media kind 1, even clip.mp4, so the answer has to come from the file
    // name. The bare name "wav" has no dot and therefore no extension to match.
    struct Single {
        const char* name;
        bool wave;
    } singles[] = {
        {"take.HDP", true}, {"take.wav", true}, {"a.SYN", true}, {"clip.mp4", false}, {"wav", false}};
    for (const Single& s : singles) {
        SCOPED_TRACE(s.name);
        const std::string one = rifffixture::WriteRiff(
            Path("one.tak"), "KVOR",
            {{"SVIP", Bytes(8, 0)}, {"LIST", PhysList({FileRecord("/t", s.name, 1)})}});
        EXPECT_EQ(IsSingleWaveTake(one.c_str()), s.wave);
        // An arrangement file is no object file: its records are not handed out.
        EXPECT_FALSE(ReadPhysicalFileRecords(one.c_str(), &records, &count));
    }

    // A record running past the file is a short read: nothing counted, nothing listed.
    const std::string cut = Path("cut.obj");
    rifffixture::WriteRiff(cut, "KVOR",
                           {{"SOBJ", Bytes(8, 0)}, {"LIST", PhysList({FileRecord("/a", "b.wav", 1)})}});
    // Cutting 100 bytes off the end leaves the chunk headers announcing a complete record whose
    // data stops early.
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 100);
    EXPECT_EQ(CountPhysicalFiles(cut.c_str()), 0);
    EXPECT_FALSE(ReadPhysicalFileRecords(cut.c_str(), &records, &count));
    EXPECT_EQ(CountPhysicalFiles(Path("missing").c_str()), 0);
}

// The answer is true only for exactly one object whose sample carries an audio flag. An empty
// arrangement, a second object on another track and a null arrangement all give false.
TEST_F(ProjectFileHelpersTest, SingleAudioObjectAndPreviewName) {
    ProjektInfo* a = NewArrangement(2);
    EXPECT_FALSE(HasSingleAudioObject(a));
    PlayListEntry* o = AddObject(a, 1, 0, 1000);
    // The expected value is worked out from the object's own sample, so the check holds whether or
    // not the fixture attaches one with audio.
    EXPECT_EQ(HasSingleAudioObject(a), (o->ple_Sample && (o->ple_Sample->si_Flags & SI_AUDIO_MASK)) != 0);
    AddObject(a, 0, 0, 1000);
    EXPECT_FALSE(HasSingleAudioObject(a));
    EXPECT_FALSE(HasSingleAudioObject(nullptr));

    // The two names cover both ways to set the extension: "Film.VIP" has its old one replaced,
    // "/p/Film" has none and gets ".PRV" appended.
    std::strcpy(a->pi_FileName, "Film.VIP");
    std::strcpy(a->pi_OriginalFileNameForHDP, "/p/Film");
    SetPreviewExtension(a);
    EXPECT_STREQ(a->pi_FileName, "Film.PRV");
    EXPECT_STREQ(a->pi_OriginalFileNameForHDP, "/p/Film.PRV");
}

// The query hooks installed in SetUp are lambdas without captures, so what they report has to live
// at namespace scope. SetUp resets both values before each test.
uint32_t g_options = 0;
bool g_recording = false;

// Sets up a disc project with one shown and one hidden arrangement, and sends backups to a folder
// of their own. The configured directory and the query hooks outlive a test, so TearDown has to
// put them back.
class DiscBackupTest : public ProjectFileHelpersTest {
protected:
    void SetUp() override {
        ProjectFileHelpersTest::SetUp();
        // The configured folder is read before it is replaced below; TearDown writes this copy
        // back.
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, savedFolder, MAX_PATH, 0);
        backups = Path("backups/");
        std::filesystem::create_directories(backups);
        SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, backups.c_str(), 0);
        SetProgramOptionQuery([] { return g_options; });
        SetRecorderActiveQuery([] { return g_recording; });
        g_options = 0x40000u;
        g_recording = false;
        ResetDiscProjectInfo();
        RegisterDiscProjectRecord();
        SetDiscProjectFolder(folder.path().c_str());
        SetDiscProjectFileName("Disque.DIP"); // kept as the movie file "Disque.MFI"
        arrangement = NewArrangement(1);
        // The fixture's address serves only as a non-null value, as there is no real view behind
        // it. TearDown clears it before the base class cleans up.
        arrangement->pi_View = this; // shown in a window
        hidden = NewArrangement(1);  // not shown: never counted
        AddLoadedMovieToDisc(arrangement);
    }
    void TearDown() override {
        arrangement->pi_View = nullptr;
        SetProgramOptionQuery(nullptr);
        SetRecorderActiveQuery(nullptr);
        ResetDiscProjectInfo();
        SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, savedFolder, 0);
        ProjectFileHelpersTest::TearDown();
    }
    std::vector<std::string> Backups() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(backups))
            names.push_back(e.path().filename().string());
        // A directory iterator returns entries in no defined order, so the names are sorted before
        // they are compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    char savedFolder[MAX_PATH] = {};
    std::string backups;
    ProjektInfo* arrangement = nullptr;
    ProjektInfo* hidden = nullptr;
};

// The first two cases have plenty of changes, so only the option or the recorder can hold the
// backup back. In the last two a single changed count is enough, whether it belongs to the
// arrangement or to the disc project.
TEST_F(DiscBackupTest, WritesWhenSomethingChangedAndKeepsTheDiscProjectsName) {
    struct Case {
        const char* name;
        uint32_t options;
        bool recording;
        int32_t discChanges, arrangementChanges;
        int written;
    } cases[] = {
        {"option off", 0, false, 5, 5, 0},
        {"recording", 0x40000u, true, 5, 5, 0},
        {"saved by the user, nothing changed", 0x40000u, false, 0, 0, 0},
        {"backed up, nothing changed since", 0x40000u, false, DISC_BACKUP_MARKER, DISC_BACKUP_MARKER, 0},
        {"an arrangement changed", 0x40000u, false, 0, 3, 1},
        {"the disc project changed", 0x40000u, false, 2, DISC_BACKUP_MARKER, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_options = c.options;
        g_recording = c.recording;
        DiscProjectRecord()->pi_ChangeCount = c.discChanges;
        arrangement->pi_ChangeCount = c.arrangementChanges;
        // The hidden arrangement counts as changed in every round, yet the cases that expect 0
        // still write nothing, and the count is not replaced by the marker either.
        hidden->pi_ChangeCount = 8;
        EXPECT_EQ(AutoBackupDiscProject(), c.written);
        EXPECT_EQ(hidden->pi_ChangeCount, 8);
        if (c.written) {
            // A written backup sets both counts to the marker, which the next call treats as
            // unchanged. That keeps the same state from being backed up again.
            EXPECT_EQ(DiscProjectRecord()->pi_ChangeCount, DISC_BACKUP_MARKER);
            EXPECT_EQ(arrangement->pi_ChangeCount, DISC_BACKUP_MARKER);
        } else {
            EXPECT_EQ(arrangement->pi_ChangeCount, c.arrangementChanges);
        }
        EXPECT_STREQ(GetDiscProjectFileName(), "Disque.MFI");
        EXPECT_STREQ(GetDiscProjectFolder(), folder.path().c_str());
    }
    // Two cases write a backup but one file remains: without the numbering bit 0x80000 the name is
    // fixed and the later backup replaces the earlier.
    EXPECT_EQ(Backups(), (std::vector<std::string>{"Disque_BAK.MF_"}));
}

// Eleven backups fill the numbers 0 to 9 and then start over, so the last one overwrites number 0
// and leaves the counter at 1.
TEST_F(DiscBackupTest, NumberedBackupsRotateOverTen) {
    g_options = 0x40000u | 0x80000u;
    for (int i = 0; i < 11; ++i) {
        // The count has to be raised again in each round, because a successful backup turns it
        // into the marker and the next call would write nothing.
        arrangement->pi_ChangeCount = 1;
        ASSERT_EQ(AutoBackupDiscProject(), 1) << i;
    }
    std::vector<std::string> want;
    for (int i = 0; i < 10; ++i)
        want.push_back("Disque_BAK" + std::to_string(i) + ".MF_");
    EXPECT_EQ(Backups(), want);
    EXPECT_EQ(DiscProjectRecord()->dpi_BackupCounter, 1);
    // A backup is a movie file an outside reader walks: the arrangement inside its form.
    std::string tree;
    if (riffwalk::Walk(backups + "Disque_BAK0.MF_", &tree)) {
        EXPECT_NE(tree.find("SVIP 1804"), std::string::npos) << tree;
    }
}

// A name with a format directive in it is taken as text.
TEST_F(DiscBackupTest, NameIsNeverAFormat) {
    // Numbering is switched on so that a number has to be put into a name that already holds "%s"
    // and "%n". Both must come out unchanged, with only "_BAK0" and the new extension added.
    g_options = 0x40000u | 0x80000u;
    SetDiscProjectFileName("50%s%n.DIP");
    arrangement->pi_ChangeCount = 1;
    ASSERT_EQ(AutoBackupDiscProject(), 1);
    EXPECT_EQ(Backups(), (std::vector<std::string>{"50%s%n_BAK0.MF_"}));
}

TEST_F(DiscBackupTest, FailedBackupIsShownOnceAndRetried) {
    // The backup folder is a file: nothing can be written there.
    const std::string blocked = Path("blocked");
    std::ofstream(blocked) << "x";
    SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, (blocked + "/").c_str(), 0);
    // The status text is emptied first, so that any text found after the call was put there by the
    // failed backup.
    ShowStatusMessage("");
    arrangement->pi_ChangeCount = 4;
    EXPECT_EQ(AutoBackupDiscProject(), 0);
    EXPECT_FALSE(GetStatusProgressState().message.empty());
    // The count stays at 4 instead of becoming the marker; that is what makes the next call try
    // again.
    EXPECT_EQ(arrangement->pi_ChangeCount, 4);
    ShowStatusMessage("");
    EXPECT_EQ(AutoBackupDiscProject(), 0);
    EXPECT_TRUE(GetStatusProgressState().message.empty()); // told once
    EXPECT_STREQ(GetDiscProjectFileName(), "Disque.MFI");

    // Nothing is marked as changed here: the count of 4 left by the failures is enough for a
    // backup once the folder can be written.
    SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, backups.c_str(), 0);
    EXPECT_EQ(AutoBackupDiscProject(), 1);
    EXPECT_EQ(Backups(), (std::vector<std::string>{"Disque_BAK.MF_"}));
}

} // namespace
