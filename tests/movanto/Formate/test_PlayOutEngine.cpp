// Handing exported files on: the mail through a stand-in xdg-email on the PATH that records its
// arguments, the iTunes command's words, and the transfers that are not available.
#include "ExportFixture.h"

#include "Formate/PlayOutEngine.h"
#include "Formate/WAVExport.h"

#include <cstdlib>
#include <sys/stat.h>

using namespace exporttest;

namespace {

// Puts a stand-in xdg-email first on the PATH for the test's life; it writes its arguments, one
// a line, into the record file.
class FakeMailer {
public:
    // The folder has to outlive this object, because both the script and the record lie in it. The
    // tests make the folder first, so the PATH is restored before the folder goes.
    explicit FakeMailer(const testsupport::ScopedTempDir& dir) : m_record(dir.file("mail.args")) {
        const std::string bin = dir.file("bin");
        mkdir(bin.c_str(), 0755);
        // The quoted "$@" keeps an argument with spaces on one line. The single > starts the
        // record afresh on every call, so it holds the last mail only.
        testsupport::WriteFileText(bin + "/xdg-email",
                                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                       m_record + "'\n");
        // A search of the PATH passes over a file that can't be executed, and a real mail program
        // further along could be started instead.
        chmod((bin + "/xdg-email").c_str(), 0755);
        const char* old = std::getenv("PATH");
        // Copied at once, because the setenv below may make the pointer from getenv invalid.
        m_oldPath = old ? old : "";
        setenv("PATH", (bin + ":" + m_oldPath).c_str(), 1);
    }
    ~FakeMailer() { setenv("PATH", m_oldPath.c_str(), 1); }
    std::string Arguments() const { return testsupport::ReadFileText(m_record); }

private:
    std::string m_record, m_oldPath;
};

} // namespace

TEST_F(ExportTest, MailTransferAttachesTheWrittenFile) {
    FakeMailer mailer(dir);
    ProjektInfo* a = ToneMovie("synth 0.5 sine 440");
    ASSERT_NE(a, nullptr);
    CWAVExport* wav = new CWAVExport();
    const std::string out = dir.file("mail.wav");
    ExportJobParams job = Job(a, wav, out);
    job.ejp_TransferKind = TRANSFER_MAIL;
    CExport run;
    // The record is read as soon as Run returns, so the mail program has to have finished by then.
    // A start in the background would make this test unreliable.
    EXPECT_EQ(run.Run(&job), S_OK);
    wav->Release();
    EXPECT_EQ(mailer.Arguments(), "--attach\n" + out + "\n");
}

TEST(PlayOutEngine, OnlyTheFirstFileGoesWithTheMail) {
    testsupport::ScopedTempDir dir;
    FakeMailer mailer(dir);
    // The space in the name shows that the path reaches the mail program as one argument and is
    // not split by a shell.
    const std::string first = dir.file("a b.avi"), second = dir.file("a b_001.avi");
    testsupport::WriteFileText(first, "x");
    testsupport::WriteFileText(second, "y");
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_TransferKind = TRANSFER_MAIL;
    EXPECT_EQ(CPlayOutEngine::PlayOut(&job, {first, second}), S_OK);
    EXPECT_EQ(mailer.Arguments(), "--attach\n" + first + "\n");
    // A file that is gone is not mailed.
    EXPECT_EQ(CPlayOutEngine::PlayOut(&job, {dir.file("none.avi")}), E_FAIL);
}

TEST(PlayOutEngine, TransfersThatAreNotAvailable) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("film.avi");
    testsupport::WriteFileText(file, "x");
    ExportJobParams job;
    InitExportJobParams(&job);
    // Each row ends in E_FAIL: full screen with two files or a missing one, the camcorder without
    // a project, and mail without any file.
    struct Case {
        uint32_t kind;
        std::vector<std::string> names;
        HRESULT expected;
    } cases[] = {
        {TRANSFER_FULL_SCREEN, {file, file}, E_FAIL},
        {TRANSFER_FULL_SCREEN, {dir.file("x")}, E_FAIL},
        {TRANSFER_DV, {file}, E_FAIL},
        {TRANSFER_ITUNES, {file}, E_FAIL},
        {16, {file}, E_FAIL},
        {TRANSFER_MAIL, {}, E_FAIL},
    };
    for (const Case& c : cases) {
        job.ejp_TransferKind = c.kind;
        EXPECT_EQ(CPlayOutEngine::PlayOut(&job, c.names), c.expected) << c.kind;
    }
    EXPECT_EQ(CPlayOutEngine::PlayOut(nullptr, {file}), E_FAIL);
    job.ejp_TransferKind = TRANSFER_DV;
    // Any non-null address will do as the project here. It takes away the other reason for
    // refusal, so the failure comes from the missing camcorder transfer.
    job.ejp_pProject = reinterpret_cast<ProjektInfo*>(&job);
    EXPECT_EQ(CPlayOutEngine::PlayOut(&job, {file}), E_FAIL) << "no transfer to a camcorder is set";
    EXPECT_FALSE(IsBluetoothTransferAvailable());
    EXPECT_FALSE(IsInfraredTransferAvailable());
    // 16, 32 and 64 count as device transfers even though Bluetooth and infrared are not
    // available: the kind is told apart from whether it can be carried out.
    for (uint32_t kind : {16u, 32u, 64u})
        EXPECT_TRUE(IsDeviceTransferKind(kind));
    EXPECT_FALSE(IsDeviceTransferKind(8));
    // An event that arrives while nothing is playing must be ignored and leave the phase at 0.
    OnPlayOutProgramEvent(6, nullptr);
    EXPECT_EQ(GetPlayOutPhase(), 0) << "no play-out was running";
}

TEST(PlayOutEngine, OpenCommandWordsKeepThePathWhole) {
    // The folder name has a space on purpose. The path must become one word whether %L stands in
    // quotes or not, so it can't be put in before the command is split.
    const std::string path = "/home/u/My Films/a/b.avi";
    struct Case {
        const char* command;
        std::vector<std::string> words;
    } cases[] = {
        {"\"C:\\Program Files\\iTunes\\iTunes.exe\" /play \"%L\"",
         {"C:\\Program Files\\iTunes\\iTunes.exe", "/play", path}},
        {"itunes %L", {"itunes", path}},
        {"  itunes   --open  %1 ", {"itunes", "--open", path}},
        {"\"unclosed %L", {}},
        {"", {}},
    };
    // An unclosed quote gives no words at all rather than a guess, so a caller has to expect an
    // empty list.
    for (const Case& c : cases)
        EXPECT_EQ(SplitOpenCommand(c.command, path), c.words) << c.command;
}

// The export's DV transfer hands the written files, in their order, to the camcorder's transfer and
// answers what it answers; another job, no files or no transfer set never answer success.
TEST(PlayOutEngine, TheDvTransferGetsTheWrittenFilesInTheirOrder) {
    // Static, so that the lambda below can reach both without capturing anything.
    static std::vector<std::string> got;
    static HRESULT answer = S_OK;
    got.clear();
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_TransferKind = TRANSFER_DV;
    job.ejp_pProject = reinterpret_cast<ProjektInfo*>(&job);
    SetDvTransferEntry([](const ExportJobParams* j, const std::vector<std::string>& files) {
        EXPECT_EQ(j->ejp_TransferKind, TRANSFER_DV);
        got = files;
        return answer;
    });
    EXPECT_EQ(CPlayOutEngine::PlayOut(&job, {"/x/film.avi", "/x/film_001.avi"}), S_OK);
    EXPECT_EQ(got, (std::vector<std::string>{"/x/film.avi", "/x/film_001.avi"}));
    // The entry's answer passes through unchanged, so a declined question stays distinct from both
    // success and failure.
    answer = S_FALSE; // the user declined the camcorder question
    EXPECT_EQ(PlayOutToDV(&job, {"/x/film.avi"}), S_FALSE);
    // Emptied so that the check after the refusals can prove that none of them called the entry.
    // Each refusal has one cause: no files, another transfer kind, no project.
    got.clear();
    EXPECT_EQ(PlayOutToDV(&job, {}), E_FAIL);
    job.ejp_TransferKind = TRANSFER_MAIL;
    EXPECT_EQ(PlayOutToDV(&job, {"/x/film.avi"}), E_FAIL);
    job.ejp_TransferKind = TRANSFER_DV;
    job.ejp_pProject = nullptr;
    EXPECT_EQ(PlayOutToDV(&job, {"/x/film.avi"}), E_FAIL);
    EXPECT_TRUE(got.empty()) << "refused jobs reach no camcorder";
    // The entry is program-wide and has to be taken out again for other tests. The project is put
    // back first, so the missing entry is the only cause of the last failure.
    SetDvTransferEntry(nullptr);
    job.ejp_pProject = reinterpret_cast<ProjektInfo*>(&job);
    EXPECT_EQ(PlayOutToDV(&job, {"/x/film.avi"}), E_FAIL);
}
