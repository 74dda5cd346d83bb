// Copies of DVD titles from a folder declared a CD-ROM: a VIDEO_TS made by dvdauthor from an
// ffmpeg DVD stream, its VOB split at pack boundaries into three parts.
#include "project/DiscMediaCopy.h"

#include "RuViCore/CoreFile.h"
#include "core/ProgramPaths.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "win32/fileapi.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Binary mode keeps the bytes exact for comparing. A file that cannot be opened reads as empty
// text, the same as an empty file.
std::string Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Replaces any existing content. The temporary stream closes at the end of the statement, so the
// bytes can be read back at once.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The csv=p=0 format prints the bare number of seconds, which atof can parse; empty output would
// read as 0.
double Duration(const std::string& path) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(
                  "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'", &out),
              0);
    return std::atof(out.c_str());
}

using testsupport::FileSizeLimit;

// Requesters answered with a button, folder dialogs with a folder; the texts and buttons seen.
struct Answers {
    Answers() {
        // The hook captures this, so the object has to stay where it was built until the
        // destructor puts the previous hook back.
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            if (q.kind == "Requester") {
                buttons = q.buttons;
                return button;
            }
            // The count goes up before the cancel check, so a cancelled dialog counts as a
            // question too. An empty folder means cancel.
            if ((q.kind == "DirDialog" || q.kind == "FileDialog") && q.pathAnswer) {
                ++folderQuestions;
                if (folder.empty())
                    return IDCANCEL;
                *q.pathAnswer = folder;
                return IDOK;
            }
            return q.defaultAnswer;
        });
    }
    ~Answers() { win32::SetAnswerHook(previous); }
    // Counted from 1 in the order of the buttons: 1 is the whole disc, 2 the film, 3 "Annuler"; 0
    // stands for a requester closed without a button.
    int button = 2;
    // Serves folder and file dialogs alike, so for a file dialog it has to hold a full file name.
    std::string folder;
    int folderQuestions = 0;
    std::vector<std::string> texts, buttons;
    win32::AnswerHook previous;
};

// Builds one small DVD per suite, since encoding is slow, and gives each test its own copy to
// damage or extend. The copy becomes a "CD-ROM" only through an added mount table row, so no drive
// or mount rights are needed.
class DiscMediaCopyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        source = new testsupport::ScopedTempDir();
        const std::string dir = source->path().string();
        // The first dvdauthor run writes the title set, the second (-T) the disc's own VIDEO_TS
        // information files. The && chain stops at the first failure, so the assertion covers
        // every step.
        ASSERT_EQ(testsupport::RunCommand(
                      "cd '" + dir +
                      "' && ffmpeg -v error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                      "sine=f=440:sample_rate=48000 -t 4 -target pal-dvd -y title.mpg && "
                      "VIDEO_FORMAT=PAL dvdauthor -o dvd -t title.mpg >/dev/null 2>&1 && "
                      "VIDEO_FORMAT=PAL dvdauthor -o dvd -T >/dev/null 2>&1"),
                  0);
        // The title's VOB in three parts, cut at pack (2048-byte) boundaries.
        const std::string ts = dir + "/dvd/VIDEO_TS/";
        // Read before the split, because the first part is written over this same file name.
        whole = new std::string(Bytes(ts + "VTS_01_1.VOB"));
        ASSERT_EQ(whole->size() % 2048, 0u);
        const size_t packs = whole->size() / 2048;
        ASSERT_GE(packs, 3u);
        // Dividing before multiplying by 2048 keeps both cuts on pack boundaries: 10 packs give a
        // = 3 * 2048 = 6144 and b = 6 * 2048 = 12288, so parts of 3, 3 and 4 packs. At least 3
        // packs are required above so that no part is empty.
        const size_t a = packs / 3 * 2048, b = 2 * packs / 3 * 2048;
        Write(ts + "VTS_01_1.VOB", whole->substr(0, a));
        Write(ts + "VTS_01_2.VOB", whole->substr(a, b - a));
        Write(ts + "VTS_01_3.VOB", whole->substr(b));
        // Stands beside the dvd folder, not in it, so the per-test copy of the disc leaves it out.
        // It is the reference for the duration.
        Write(dir + "/whole.vob", *whole);
    }
    static void TearDownTestSuite() {
        delete whole;
        delete source;
    }
    void SetUp() override {
        // A copy of the disc on a folder the mount table declares a CD-ROM with a label.
        disc = dir.file("disc");
        // The disc folder must not exist yet: cp -r would then put the copy inside it as disc/dvd,
        // and the VIDEO_TS paths would not match.
        ASSERT_EQ(testsupport::RunCommand("cp -r '" + source->path().string() + "/dvd' '" + disc + "'"), 0);
        target = dir.file("hd");
        ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
        Declare("MYDVD");
        // The tests rest on this: without the declared row the folder would be an ordinary one,
        // and the copies would not be dealing with a disc.
        ASSERT_TRUE(IsCdRomPath(VideoTs("VTS_01_1.VOB").c_str()));
        // The batch style and the import record live outside the fixture, so values set by an
        // earlier test would otherwise carry over.
        SetDiscCopyBatchStyle(false);
        GetImportBatchRecord() = ImportBatchRecord{};
    }
    void TearDown() override {
        win32::SetMountInfoForTesting(nullptr);
        SetDiscCopyBatchStyle(false);
    }
    // Appends one iso9660 row to the real mount table, so other paths still resolve as they do on
    // the machine. Starting from the real table each time means a second call replaces the label
    // instead of adding a second row for the disc.
    void Declare(const std::string& label) {
        std::ifstream f("/proc/self/mountinfo");
        std::stringstream ss;
        ss << f.rdbuf() << "9999 1 11:0 / " << disc << " ro,relatime - iso9660 LABEL=" << label << " ro\n";
        // Held in a member because only a pointer is handed over; the text has to outlive this
        // call.
        mountInfo = ss.str();
        win32::SetMountInfoForTesting(mountInfo.c_str());
    }
    std::string VideoTs(const std::string& name) const { return disc + "/VIDEO_TS/" + name; }
    // Copies the part; the result, *copied, and the target path.
    int32_t Copy(const std::string& part, int32_t* copied, std::string* loaded) {
        char t[MAX_PATH];
        // The buffer goes both ways: it enters with a proposed name in the target folder, and on a
        // successful copy comes back with the path of the file to load.
        std::snprintf(t, sizeof t, "%s/x.VOB", target.c_str());
        const int32_t r = CopyDvdTitle(part.c_str(), t, copied);
        *loaded = t;
        return r;
    }

    static testsupport::ScopedTempDir* source;
    static std::string* whole;
    testsupport::ScopedTempDir dir;
    std::string disc, target, mountInfo;
};
testsupport::ScopedTempDir* DiscMediaCopyTest::source = nullptr;
std::string* DiscMediaCopyTest::whole = nullptr;

TEST(VobPartNames, Rewrites) {
    // With next set, restart chooses between part 1 and the following number: part 3 becomes 1 or
    // 4. With info set, the ending becomes "_0.IFO" while the rest of the name keeps its case. A
    // name that does not fit gives E_FAIL.
    struct Case {
        const char* path;
        int next, restart, info;
        HRESULT result;
        const char* after;
    } cases[] = {
        {"/d/VIDEO_TS/VTS_01_3.VOB", 1, 1, 0, S_OK, "/d/VIDEO_TS/VTS_01_1.VOB"},
        {"/d/VIDEO_TS/VTS_01_3.VOB", 1, 0, 0, S_OK, "/d/VIDEO_TS/VTS_01_4.VOB"},
        {"/d/VIDEO_TS/vts_12_3.vob", 0, 1, 1, S_OK, "/d/VIDEO_TS/vts_12_0.IFO"},
        {"/d/VIDEO_TS/VTS_01_3.VOB", 0, 0, 0, S_OK, "/d/VIDEO_TS/VTS_01_3.VOB"},
        {"/d/VIDEO_TS/VTS_01_0.IFO", 0, 0, 1, S_OK, "/d/VIDEO_TS/VTS_01_0.IFO"},
        {"/d/VIDEO_TS/VTS_01_0.IFO", 0, 0, 0, E_FAIL, "/d/VIDEO_TS/VTS_01_0.IFO"}, // not a part
        {"/d/VIDEO_TS/VTS_1_3.VOB", 0, 0, 0, E_FAIL, "/d/VIDEO_TS/VTS_1_3.VOB"},   // seven characters
        {"/d/VIDEO_TS/VTS_01_3.MPG", 0, 0, 0, E_FAIL, "/d/VIDEO_TS/VTS_01_3.MPG"},
        {"/d/VIDEO_TS/VTS_0A_3.VOB", 0, 0, 0, E_FAIL, "/d/VIDEO_TS/VTS_0A_3.VOB"},
        {"/d/VIDEO_TS/VTS_01-3.VOB", 0, 0, 0, E_FAIL, "/d/VIDEO_TS/VTS_01-3.VOB"},
        {"/d/VIDEO_TS/VTS_01_X.VOB", 0, 0, 0, E_FAIL, "/d/VIDEO_TS/VTS_01_X.VOB"},
        {"/d/VIDEO_TS/ABC_01_3.VOB", 0, 0, 0, E_FAIL, "/d/VIDEO_TS/ABC_01_3.VOB"},
    };
    for (const Case& c : cases) {
        char p[MAX_PATH];
        std::snprintf(p, sizeof p, "%s", c.path);
        EXPECT_EQ(MakeVobPartName(p, c.next, c.restart, c.info), c.result) << c.path;
        // Checked for the failing rows too: a refused name has to come back unchanged.
        EXPECT_STREQ(p, c.after) << c.path;
    }
    EXPECT_EQ(MakeVobPartName(nullptr, 1, 1, 0), E_POINTER);
    // 0 means "not a numbered part": the information file, a two-digit part number such as 10, a
    // one-digit title number and empty text all give it. A leading folder does not matter.
    struct Number {
        const char* path;
        int32_t part;
    } numbers[] = {{"VTS_01_1.VOB", 1},  {"x/VTS_01_9.VOB", 9}, {"VTS_01_0.IFO", 0},
                   {"VTS_01_10.VOB", 0}, {"VTS_1_1.VOB", 0},    {"", 0}};
    for (const Number& n : numbers)
        EXPECT_EQ(GetVobPartNumber(n.path), n.part) << n.path;
    EXPECT_EQ(GetVobPartNumber(nullptr), 0);
}

// "Copier le film": the title's parts and information file, equal to the source; a second copy
// goes to a new numbered folder, which is created.
TEST_F(DiscMediaCopyTest, FilmCopyEqualsSource) {
    Answers answers;
    answers.button = 2;
    answers.folder = target;
    int32_t copied = -1;
    std::string loaded;
    // Starts from part 2 on purpose: the copy still begins with the first part, and that is the
    // path handed back.
    ASSERT_EQ(Copy(VideoTs("VTS_01_2.VOB"), &copied, &loaded), 1);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(answers.buttons,
              (std::vector<std::string>{"Copier le disque entier", "Copier le film", "Annuler"}));
    ASSERT_FALSE(answers.texts.empty());
    EXPECT_NE(answers.texts[0].find("« Copier le disque entier »"), std::string::npos);
    const std::string image = target + "/Image_MYDVD/";
    EXPECT_EQ(loaded, image + "VTS_01_1.VOB");
    for (const char* name : {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_01_0.IFO"})
        EXPECT_EQ(Bytes(image + name), Bytes(VideoTs(name))) << name;
    // The backup and the disc's own information file belong to the whole-disc copy only.
    for (const char* name : {"VTS_01_0.BUP", "VIDEO_TS.IFO"})
        EXPECT_FALSE(Exists(image + name)) << name;
    // Image_MYDVD now exists, so the same label leads to Image_MYDVD01 and the first copy is not
    // touched.
    ASSERT_EQ(Copy(VideoTs("VTS_01_1.VOB"), &copied, &loaded), 1);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(loaded, target + "/Image_MYDVD01/VTS_01_1.VOB");
    EXPECT_EQ(Bytes(loaded), Bytes(VideoTs("VTS_01_1.VOB")));
}

// "Copier le disque entier": every title file, the backups and the disc's information files,
// never the menu VOB.
TEST_F(DiscMediaCopyTest, WholeDiscCopy) {
    // The menu VOB is added here so that its absence from the copy proves that it was skipped, not
    // that it was never there.
    Write(VideoTs("VIDEO_TS.VOB"), std::string(4096, 'm'));
    Answers answers;
    answers.button = 1;
    answers.folder = target;
    int32_t copied = 0;
    std::string loaded;
    ASSERT_EQ(Copy(VideoTs("VTS_01_1.VOB"), &copied, &loaded), 1);
    EXPECT_EQ(copied, 1);
    const std::string image = target + "/Image_MYDVD/";
    for (const char* name : {"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB", "VTS_01_0.IFO", "VTS_01_0.BUP",
                             "VIDEO_TS.IFO", "VIDEO_TS.BUP"})
        EXPECT_EQ(Bytes(image + name), Bytes(VideoTs(name))) << name;
    EXPECT_FALSE(Exists(image + "VIDEO_TS.VOB"));
}

// The batch style joins the parts into one file per title: cat of the parts, the same
// duration for ffprobe, no information or backup files; a copy that exists is taken as it is.
TEST_F(DiscMediaCopyTest, BatchCopyEqualsCat) {
    SetDiscCopyBatchStyle(true);
    Answers answers;
    answers.folder = target;
    int32_t copied = 0;
    std::string loaded;
    // Asking with the last part still has to give the complete title, beginning at part 1.
    ASSERT_EQ(Copy(VideoTs("VTS_01_3.VOB"), &copied, &loaded), 1);
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(answers.buttons.empty()); // not asked
    EXPECT_EQ(loaded, target + "/Image_MYDVD/MYDVD Film 01.VOB");
    const std::string cat = dir.file("cat.vob");
    ASSERT_EQ(testsupport::RunCommand("cat '" + VideoTs("VTS_01_1.VOB") + "' '" + VideoTs("VTS_01_2.VOB") +
                                      "' '" + VideoTs("VTS_01_3.VOB") + "' > '" + cat + "'"),
              0);
    EXPECT_EQ(Bytes(loaded), Bytes(cat));
    // The cat result is checked against the unsplit original as well, which shows that the cuts
    // lost no bytes.
    EXPECT_EQ(Bytes(loaded), *whole);
    EXPECT_NEAR(Duration(loaded), Duration(source->path().string() + "/whole.vob"), 0.001);
    for (const char* name : {"VTS_01_0.IFO", "VTS_01_0.BUP", "VIDEO_TS.IFO", "VTS_01_1.VOB"})
        EXPECT_FALSE(Exists(target + "/Image_MYDVD/" + name)) << name;
    // Copied before: taken without a second copy.
    Write(loaded, "kept");
    // The file was just replaced by a four-byte marker; a second copy would overwrite it, so
    // finding it intact proves that nothing was written.
    ASSERT_EQ(Copy(VideoTs("VTS_01_1.VOB"), &copied, &loaded), 1);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(Bytes(loaded), "kept");
}

// A drive that fills during the joined copy leaves no half title behind.
TEST_F(DiscMediaCopyTest, FullDriveLeavesNoHalfTitle) {
    SetDiscCopyBatchStyle(true);
    Answers answers;
    answers.folder = target;
    int32_t copied = -1;
    std::string loaded;
    {
        // Half the title's size lets the joined copy begin but not end. The inner scope lifts the
        // limit before the results are checked.
        FileSizeLimit full(whole->size() / 2);
        // The result stays 1 because the title was recognised; *copied is what tells that the copy
        // did not finish.
        ASSERT_EQ(Copy(VideoTs("VTS_01_1.VOB"), &copied, &loaded), 1);
    }
    EXPECT_EQ(copied, 0);
    EXPECT_FALSE(Exists(target + "/Image_MYDVD/MYDVD Film 01.VOB"));
}

// Title sets that are no title: a gap, no information file, a lone part; and the cancels.
TEST_F(DiscMediaCopyTest, NoTitleAndCancels) {
    enum Damage { NoPart2, NoIfo, Part4Only };
    for (const Damage d : {NoPart2, NoIfo, Part4Only}) {
        SCOPED_TRACE(d);
        // Rebuilds the disc for each kind of damage. Both folders have to go first, since SetUp
        // creates the target itself and expects no disc folder.
        TearDown();
        ASSERT_EQ(testsupport::RunCommand("rm -rf '" + disc + "' '" + target + "'"), 0);
        SetUp();
        if (d == NoPart2)
            DeleteFileA(VideoTs("VTS_01_2.VOB").c_str());
        if (d == NoIfo)
            DeleteFileA(VideoTs("VTS_01_0.IFO").c_str());
        // Part 3 is renamed to 4 and everything else of the title set removed, so there is neither
        // a first part nor an information file to start from.
        if (d == Part4Only) {
            MoveFileA(VideoTs("VTS_01_3.VOB").c_str(), VideoTs("VTS_01_4.VOB").c_str());
            DeleteFileA(VideoTs("VTS_01_0.IFO").c_str());
            DeleteFileA(VideoTs("VTS_01_1.VOB").c_str());
            DeleteFileA(VideoTs("VTS_01_2.VOB").c_str());
        }
        Answers answers;
        answers.folder = target;
        int32_t copied = -1;
        std::string loaded;
        EXPECT_EQ(Copy(VideoTs(d == Part4Only ? "VTS_01_4.VOB" : "VTS_01_1.VOB"), &copied, &loaded), 0);
        EXPECT_EQ(copied, 0);
        // No requester text was seen: a title set that cannot be copied is turned down before the
        // user is asked anything.
        EXPECT_TRUE(answers.texts.empty());
    }
    // Not a part at all, a path too long to hold, a target on the CD-ROM itself.
    int32_t copied = -1;
    std::string loaded;
    EXPECT_EQ(Copy(VideoTs("VIDEO_TS.IFO"), &copied, &loaded), 0);
    EXPECT_EQ(Copy(disc + "/" + std::string(300, 'v') + "/VTS_01_1.VOB", &copied, &loaded), 0);
    {
        Answers answers;
        answers.folder = disc;
        EXPECT_EQ(Copy(VideoTs("VTS_01_1.VOB"), &copied, &loaded), 0);
        EXPECT_FALSE(Exists(disc + "/Image_MYDVD"));
    }
    // "Annuler", a closed requester, a cancelled folder: nothing copied.
    for (const int button : {3, 0, 2}) {
        Answers answers;
        answers.button = button;
        answers.folder = button == 2 ? "" : target;
        EXPECT_EQ(Copy(VideoTs("VTS_01_1.VOB"), &copied, &loaded), 0) << button;
        EXPECT_FALSE(Exists(target + "/Image_MYDVD"));
    }
}

// Labels that hold path characters name a folder inside the chosen one.
TEST_F(DiscMediaCopyTest, LabelsAreCleaned) {
    // The separators and the colon drop out, so "../../etc" becomes "....etc" in the folder name,
    // where "Image_" stands before the dots. The joined file name also loses its leading dots,
    // giving "etc Film 01.VOB". From ".." nothing is left, and the file name then starts without a
    // space.
    struct Case {
        const char* label;
        const char* folder;
        const char* joined;
    } cases[] = {
        {"../../etc", "Image_....etc", "etc Film 01.VOB"},
        {"A/B:C", "Image_ABC", "ABC Film 01.VOB"},
        {"..", "Image_", "Film 01.VOB"},
    };
    SetDiscCopyBatchStyle(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Declare(c.label);
        Answers answers;
        answers.folder = target;
        int32_t copied = 0;
        std::string loaded;
        ASSERT_EQ(Copy(VideoTs("VTS_01_1.VOB"), &copied, &loaded), 1);
        EXPECT_EQ(copied, 1);
        EXPECT_EQ(loaded, target + "/" + c.folder + "/" + c.joined);
        EXPECT_TRUE(Exists(loaded));
    }
}

// Other media: an optical drive's file goes where the user names it (cancel: E_ABORT), a DVD
// part through the title copy; a removable drive's file into the chosen or remembered folder.
TEST_F(DiscMediaCopyTest, LoaderCopies) {
    const std::string work = dir.file("work");
    ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
    // Sets the export folder that the removable-drive cases below fall back to when no folder is
    // chosen or remembered.
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (work + "/").c_str(), 0), S_OK);
    const std::string clip = disc + "/clip.mpg";
    Write(clip, std::string(70000, 'c'));
    char t[MAX_PATH] = {};
    {
        Answers answers;
        // Here the answer is a complete file name, since the name dialog is the one being
        // answered.
        answers.folder = target + "/named.mpg";
        EXPECT_EQ(CopyFromOpticalDrive(clip.c_str(), t), S_OK);
        EXPECT_STREQ(t, (target + "/named.mpg").c_str());
        EXPECT_EQ(Bytes(t), Bytes(clip));
    }
    {
        Answers answers; // the name dialog cancelled
        // The empty answer cancels the dialog. E_ABORT sets this apart from E_FAIL, which a failed
        // copy gives.
        EXPECT_EQ(CopyFromOpticalDrive(clip.c_str(), t), E_ABORT);
    }
    {
        Answers answers;
        answers.button = 2;
        answers.folder = target;
        EXPECT_EQ(CopyFromOpticalDrive(VideoTs("VTS_01_2.VOB").c_str(), t), S_OK);
        EXPECT_STREQ(t, (target + "/Image_MYDVD/VTS_01_1.VOB").c_str());
        // "Annuler" leaves the file to the name dialog, which here names a folder: refused.
        answers.button = 3;
        // The name dialog gets the target folder as its file name, so the copy itself fails
        // instead of being cancelled.
        EXPECT_EQ(CopyFromOpticalDrive(VideoTs("VTS_01_2.VOB").c_str(), t), E_FAIL);
    }
    // Each row tells where the file has to land and how many dialogs may appear. The "keep" folder
    // is not created by the test, so the copy has to make it.
    struct Case {
        const char* what;
        const char* remembered;
        DWORD options;
        std::string answer;
        HRESULT result;
        std::string copy;
        int questions;
    } cases[] = {
        {"chosen folder", "", 0, target + "/", S_OK, target + "/clip.mpg", 1},
        {"remembered folder", "keep", 0, "", S_OK, work + "/keep/clip.mpg", 0},
        {"no question", "", 0x100000, "", S_OK, work + "/clip.mpg", 0},
        {"cancelled", "", 0, "", E_FAIL, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the folder and flag of the row before; otherwise a remembered folder would answer
        // the next row's question.
        GetImportBatchRecord() = ImportBatchRecord{};
        if (c.remembered[0]) {
            // A remembered folder takes effect through two fields together: the path and the flag
            // that allows its reuse.
            std::snprintf(GetImportBatchRecord().ib_TargetFolder, MAX_PATH, "%s/%s", work.c_str(),
                          c.remembered);
            GetImportBatchRecord().ib_Flags = IMPORT_BATCH_REUSE_FOLDER;
        }
        Answers answers;
        answers.folder = c.answer;
        EXPECT_EQ(CopyFromRemovableDrive(clip.c_str(), t, c.options), c.result);
        EXPECT_EQ(answers.folderQuestions, c.questions);
        // The cancelled row has no copy to compare, and t still holds the path of an earlier row.
        if (!c.copy.empty()) {
            EXPECT_STREQ(t, c.copy.c_str());
            EXPECT_EQ(Bytes(c.copy), Bytes(clip));
            DeleteFileA(c.copy.c_str());
        }
    }
}

} // namespace
