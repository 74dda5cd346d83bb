// The client module of the component folder against tests/online/oxu_server.py over TLS: the
// album upload of a picture and an MP3 as the service asks them, the access data asked once and
// kept sealed, a server of another authority receiving nothing, plain http only to loopback.
#include "TestSupport.h"

#include "core/AppServices.h"
#include "online/OrvelOxu.h"
#include "online/ServiceLinks.h"
#include "online/newsfeed/NewsFeedSetup.h"
#include "online/newsfeed/NewsFeedSynchronizer.h"
#include "project/MediaTypeDetection.h"

#include <gtest/gtest.h>

#include "win32/messagebox.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// Runs the client module against a python server started by the test and checks both ends: what
// the calls return and what the server wrote into its folder. Install writes the install.cfg that
// names the service address and the authority's certificate, so it follows the Server, whose port
// it needs, and precedes the object that uses the service. The fixture moves settings, keyring and
// account store into a temporary folder and answers requests for access data through
// TypeAccessData, which counts them in g_asked.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Pictures are import type 51, as the import filters say; the rest is left to the extensions.
class PictureImports : public IFileImportController {
public:
    // Compares the last four characters exactly, so ".JPG" gives 0, and so does a bare ".jpg",
    // which has no name before the dot. A null file is read as an empty name.
    int32_t QueryType(const char* file, DWORD info[4], DWORD) override {
        // The caller may pass no info; if it does, all four values are set whether or not the type
        // is known.
        if (info)
            info[0] = info[1] = info[2] = info[3] = 0;
        const std::string name(file ? file : "");
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0 ? 51 : 0;
    }
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    int32_t QueryModeChannels(const char*) override { return 0; }
    BOOL HasFilterForExtension(const char*) override { return FALSE; }
};

class Server {
public:
    // Returns once the server has written its port file or the wait has run out. The port is
    // chosen by the server, so Install can only be called afterwards.
    Server(const fs::path& folder, bool tls, std::vector<std::string> extra = {}) : folder_(folder) {
        fs::create_directories(folder);
        std::vector<std::string> args = {"/usr/bin/python3",
                                         MOVANTO_SOURCE_DIR "/tests/online/oxu_server.py",
                                         "--dir",
                                         folder.string(),
                                         "--account",
                                         "ana@example.org:s3cret-é"};
        if (tls)
            args.push_back("--tls");
        args.insert(args.end(), extra.begin(), extra.end());
        // argv points into the strings of args, so args must not change from here on. posix_spawn
        // expects the null at the end.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
        // Waits at most 600 times 50 ms, that is 30 seconds.
        for (int i = 0; i < 600 && !fs::exists(folder / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        port_ = testsupport::ReadFileText(folder / "port");
    }
    // Waits for the server's end after the signal, so it no longer writes when the fixture removes
    // the temporary folder.
    ~Server() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::string& Port() const { return port_; }
    // Counts the .json files, of which the server leaves one for each upload. directory_iterator
    // throws if the folder is missing, so this relies on the server having created it.
    int Uploads() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder_ / "uploads"))
            n += e.path().extension() == ".json";
        return n;
    }
    // Uploads are numbered from 1 in the order received: Upload(1, "plage.jpg") is
    // uploads/1-plage.jpg.
    fs::path Upload(int n, const std::string& title) const {
        return folder_ / "uploads" / (std::to_string(n) + "-" + title);
    }

private:
    fs::path folder_;
    pid_t pid_ = 0;
    std::string port_;
};

int g_asked = 0;
// Plays the dialog that asks for the access data, with the account the server was started with.
// Setting save to 1 has the client keep the account, on which the second upload of the first test
// depends.
HRESULT TypeAccessData(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo*) {
    ++g_asked;
    std::snprintf(data->email, sizeof data->email, "ana@example.org");
    std::snprintf(data->password, sizeof data->password, "s3cret-é");
    std::snprintf(data->nickname, sizeof data->nickname, "ana");
    *save = 1;
    return S_OK;
}

// The text keeps its line break, so it is meant only for comparison with another result of this
// function.
std::string Sha256(const fs::path& file) {
    std::string out;
    testsupport::RunCommand("sha256sum '" + file.string() + "' | cut -d' ' -f1", &out);
    return out;
}

class OxuClient : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = dir_.path() / "program";
        fs::create_directories(program_);
        setenv("MOVANTO_PROGRAM_DIR", program_.c_str(), 1);
        setenv("MOVANTO_COMPONENT_DIR", MOVANTO_COMPONENT_FOLDER, 1);
        setenv("MOVANTO_KEYRING", (dir_.path() / "config/keyring").c_str(), 1);
        setenv("MOVANTO_OXU_ACCOUNTS", (dir_.path() / "config/oxu_accounts").c_str(), 1);
        CAppServices::SetSettingsFile((dir_.path() / "movanto.ini").c_str());
        // The controller is a member passed by its address, and TearDown takes it back before the
        // fixture is destroyed.
        SetFileImportController(&imports_);
        SetQueryUserDataHandler(&TypeAccessData);
        // The counter is global because the handler is a plain function, so it has to be reset for
        // each test.
        g_asked = 0;
    }
    void TearDown() override {
        SetQueryUserDataHandler(nullptr);
        SetFileImportController(nullptr);
        CAppServices::SetSettingsFile("");
        for (const char* v :
             {"MOVANTO_PROGRAM_DIR", "MOVANTO_COMPONENT_DIR", "MOVANTO_KEYRING", "MOVANTO_OXU_ACCOUNTS"})
            unsetenv(v);
    }
    // Opening the file empties it, so a later call in the same test replaces the address. An empty
    // ca leaves the CAFile line out, as for plain http.
    void Install(const std::string& url, const std::string& ca) {
        std::ofstream cfg(program_ / "install.cfg");
        cfg << "[oxu]\nServiceURL=" << url << "\n";
        if (!ca.empty())
            cfg << "CAFile=" << ca << "\n";
    }
    testsupport::ScopedTempDir dir_;
    fs::path program_;
    PictureImports imports_;
};

TEST_F(OxuClient, AlbumUploadSendsWhatTheServiceAsksAndKeepsTheAccountSealed) {
    Server server(dir_.path() / "server", true);
    ASSERT_FALSE(server.Port().empty());
    Install("https://127.0.0.1:" + server.Port(), (dir_.path() / "server/ca.pem").string());
    const fs::path media = dir_.path() / "Vacances";
    fs::create_directories(media);
    const fs::path picture = media / "plage.jpg";
    // 4000x3000 has the same 4:3 shape as the 800x600 the service asks for, so the reduced picture
    // must measure exactly 800 by 600.
    ASSERT_EQ(testsupport::RunCommand("convert -size 4000x3000 plasma:fractal -quality 92 '" +
                                      picture.string() + "'"),
              0);
    const fs::path song = media / "chanson.mp3";
    ASSERT_EQ(testsupport::RunCommand(
                  "ffmpeg -v error -f lavfi -i sine=frequency=440:duration=2 -ac 2 -b:a 128k '" +
                  song.string() + "'"),
              0);
    {
        COrvelOxu host(0);
        ASSERT_TRUE(host.IsInstalled()) << host.GetError();
        EXPECT_TRUE(host.IsTypeOffered(5));
        ASSERT_TRUE(host.AddFile(picture.c_str(), true, 0));
        ASSERT_TRUE(host.AddFile(song.c_str(), true, 0));
        // Both files lie in the folder Vacances and make one album.
        EXPECT_EQ(host.AlbumCount(), 1);
        EXPECT_EQ(host.ShowServices(kOxuFlagsUpload), S_OK);
    }
    EXPECT_EQ(g_asked, 1);
    ASSERT_EQ(server.Uploads(), 2);
    // The picture as the service asked: a JPEG inside 800x600, within 200000 bytes.
    std::string info;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" +
                                          server.Upload(1, "plage.jpg").string() +
                                          "'); print(im.format, im.size[0], im.size[1])\"",
                                      &info),
              0);
    EXPECT_EQ(info, "JPEG 800 600\n");
    EXPECT_LE(fs::file_size(server.Upload(1, "plage.jpg")), 200000u);
    // The MP3 as it is: the same bytes.
    EXPECT_EQ(Sha256(server.Upload(2, "chanson.mp3")), Sha256(song));

    // The store and the keyring are the user's alone; no file holds the password.
    struct stat st {};
    ASSERT_EQ(stat((dir_.path() / "config/oxu_accounts").c_str(), &st), 0);
    // The mask keeps the nine permission bits; 0600 lets the owner read and write and gives nobody
    // else access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir_.path() / "config/keyring").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string found;
    // Searches for the ASCII part of the password, so a match does not depend on how the é is
    // stored. The server's folder lies below dir_ as well and is searched too.
    testsupport::RunCommand("grep -rl 's3cret' '" + dir_.str() + "' '" + testsupport::SandboxDir().string() +
                                "' 2>/dev/null",
                            &found);
    EXPECT_EQ(found, "");

    // The next upload logs in with the kept account, without asking.
    {
        // A new host after the first was destroyed, so the account can only come from the store on
        // disk.
        COrvelOxu host(0);
        ASSERT_TRUE(host.AddFile(song.c_str(), true, 0));
        EXPECT_EQ(host.ShowServices(kOxuFlagsUpload), S_OK);
    }
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(server.Uploads(), 3);

    // An altered store: the password cannot be unsealed, so the user is asked again.
    std::string text = testsupport::ReadFileText(dir_.path() / "config/oxu_accounts");
    // Changes the third character from the end and keeps the length: a '0' becomes '1' and
    // anything else becomes '0', so the character differs whatever it was.
    text[text.size() - 3] = text[text.size() - 3] == '0' ? '1' : '0';
    testsupport::WriteFileText(dir_.path() / "config/oxu_accounts", text);
    // Sets the owner-only permissions again, so the altered content is all that differs from the
    // file the client wrote.
    chmod((dir_.path() / "config/oxu_accounts").c_str(), 0600);
    {
        COrvelOxu host(0);
        ASSERT_TRUE(host.AddFile(song.c_str(), true, 0));
        EXPECT_EQ(host.ShowServices(kOxuFlagsUpload), S_OK);
    }
    // One question more than before, and the upload still succeeded with the data typed anew.
    EXPECT_EQ(g_asked, 2);
}

TEST_F(OxuClient, ServerOfAnotherAuthorityReceivesNothing) {
    Server trusted(dir_.path() / "trusted", true);
    Server other(dir_.path() / "other", true);
    // The address belongs to one server and the certificate to the other, so the client cannot
    // verify the server it reaches and must break off.
    Install("https://127.0.0.1:" + other.Port(), (dir_.path() / "trusted/ca.pem").string());
    const fs::path song = dir_.path() / "a.mp3";
    // The content need not be a real MP3, because the test expects that nothing is sent.
    testsupport::WriteFileText(song, "ID3 not really");
    COrvelOxu host(0);
    ASSERT_TRUE(host.AddFile(song.c_str(), true, 0));
    EXPECT_EQ(host.ShowServices(kOxuFlagsUpload), E_FAIL);
    EXPECT_EQ(other.Uploads(), 0);
    // The missing log shows that the connection ended before any access data was offered, not just
    // before the upload.
    EXPECT_FALSE(fs::exists(dir_.path() / "other/logins.log"));
}

TEST_F(OxuClient, PlainHttpOnlyToLoopback) {
    Server plain(dir_.path() / "plain", false);
    Install("http://127.0.0.1:" + plain.Port(), "");
    const fs::path song = dir_.path() / "b.mp3";
    testsupport::WriteFileText(song, "ID3 plain");
    {
        COrvelOxu host(0);
        // The probe succeeds before any file has been added, so it tests the address and the
        // service without an upload.
        EXPECT_EQ(host.ShowServices(kOxuFlagSilentProbe), S_OK);
        ASSERT_TRUE(host.AddFile(song.c_str(), true, 0));
        EXPECT_EQ(host.ShowServices(kOxuFlagsUpload), S_OK);
    }
    EXPECT_EQ(plain.Uploads(), 1);
    // Refused are plain http to a host other than loopback, two schemes that are not http at all,
    // and loopback with a user name in the address.
    for (const char* refused :
         {"http://192.0.2.1:8080", "ftp://127.0.0.1/", "file:///tmp", "http://user@127.0.0.1/"}) {
        // Each round rewrites install.cfg before a new host is made, so one refusal cannot
        // influence the next.
        Install(refused, "");
        COrvelOxu host(0);
        EXPECT_EQ(host.ShowServices(kOxuFlagSilentProbe), E_FAIL) << refused;
    }
}

// The album service: the log-in at the album address, the tree as the fixture holds it with
// names cut inside their fields, a file and its thumbnail with progress told on the calling
// thread, and a cut transfer that leaves nothing behind.
class SyncCallback final : public IWoxOXUCB_SyncInfo {
public:
    // Taken when the object is built, so it has to be built on the thread that then calls the
    // album service.
    std::thread::id caller = std::this_thread::get_id();
    int progress = 0;
    bool otherThread = false;
    uint64_t lastDone = 0, lastTotal = 0;
    // Read by CanContinue at each call; setting it to true plays the user's cancel.
    bool stop = false;
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_FAIL; }
    // The object lives on the test's stack, so neither method counts and Release deletes nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 0; }
    STDMETHODIMP SyncSlot3() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot4() override { return E_NOTIMPL; }
    STDMETHODIMP QueryMandant(char*, int32_t) override { return E_FAIL; }
    STDMETHODIMP GetUserInterface(void**) override { return E_FAIL; }
    STDMETHODIMP OnProgress(uint64_t done, uint64_t total) override {
        ++progress;
        // Once true it stays true, so a single report from another thread is enough to fail the
        // check.
        otherThread = otherThread || std::this_thread::get_id() != caller;
        lastDone = done;
        lastTotal = total;
        return S_OK;
    }
    STDMETHODIMP CanContinue() override { return stop ? E_FAIL : S_OK; }
};

TEST_F(OxuClient, TheAlbumServiceListsTheTreeAndDownloadsWholeFilesOnly) {
    const fs::path fixture = dir_.path() / "fixture";
    fs::create_directories(fixture);
    const fs::path song = fixture / "song.mp3";
    ASSERT_EQ(testsupport::RunCommand(
                  "sox -n -r 44100 -c 2 -t wav - synth 3 sine 440 | ffmpeg -v error -i - -b:a 128k '" +
                  song.string() + "'"),
              0);
    const fs::path thumb = fixture / "thumb.jpg";
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB',(70,52),(200,30,30)).save('" +
                  thumb.string() + "')\""),
              0);
    const std::string longName(60, 'n');
    // Describes two folders: number 0 without a name, holding album 11 with medium 101, and number
    // 5 without albums. The medium's file and thumbnail are the two files made above.
    testsupport::WriteFileText(fixture / "album.json",
                               "{\"webpage\": \"https://example.org/ana\", \"folders\": ["
                               "{\"id\": 0, \"name\": \"\", \"albums\": [{\"id\": 11, \"name\": \"" +
                                   longName +
                                   "\", \"media\": [{\"id\": 101, \"name\": \"song.mp3\", \"kind\": 2, "
                                   "\"file\": \"" +
                                   song.string() + "\", \"thumbnail\": \"" + thumb.string() +
                                   "\"}]}]},"
                                   "{\"id\": 5, \"name\": \"Voyages\", \"albums\": []}]}");
    // The first round transfers whole files, the second starts the server with --cut-transfers.
    // Everything up to the download must work the same in both.
    for (const bool cut : {false, true}) {
        std::vector<std::string> extra = {"--album", (fixture / "album.json").string()};
        if (cut)
            extra.push_back("--cut-transfers");
        // Each round has its own folder, because a port file left from the first would end the
        // wait in Server at once with an old port.
        Server server(dir_.path() / (cut ? "cut" : "whole"), true, extra);
        ASSERT_FALSE(server.Port().empty());
        Install("https://127.0.0.1:" + server.Port(),
                (dir_.path() / (cut ? "cut" : "whole") / "ca.pem").string());
        COrvelOxu host(0);
        ASSERT_TRUE(host.IsInstalled()) << host.GetError();
        IWoxOXUSync* sync = nullptr;
        // The reference obtained here is given back by Release at the end of the round, while host
        // still exists.
        ASSERT_EQ(host.GetClient()->QueryInterface(IID_IWoxOXUSync, reinterpret_cast<void**>(&sync)), S_OK);
        SyncCallback cb;
        // The wrong password comes first: it must be refused without spoiling the log-in that
        // follows on the same object.
        EXPECT_NE(sync->Login(&cb, "", "ana@example.org", "wrong"), S_OK);
        ASSERT_EQ(sync->Login(&cb, "", "ana@example.org", "s3cret-é"), S_OK);
        int32_t folders = 0;
        ASSERT_EQ(sync->GetFolderCount(&folders), S_OK);
        EXPECT_EQ(folders, 2);
        TOXUFolderInfo folder{};
        // Folders are asked for by position, counted from 1, so 2 is the last one here and 3
        // fails.
        ASSERT_EQ(sync->GetFolderInfo(2, &folder), S_OK);
        EXPECT_STREQ(folder.name, "Voyages");
        // The plus sign makes a copy of the value, so gtest's reference parameters do not bind to
        // the struct's field itself.
        EXPECT_EQ(+folder.id, 5);
        EXPECT_NE(sync->GetFolderInfo(3, &folder), S_OK);
        TOXUAlbumInfo album{};
        // The folder is given by its id and the album by its position from 1: id 0 is the unnamed
        // folder and 1 its first album. GetMediaInfo below works alike, with album id 11.
        ASSERT_EQ(sync->GetAlbumInfo(0, 1, &album), S_OK);
        // The name of 60 characters comes back cut to 29 and still terminated, so a long name
        // cannot run into the next field.
        EXPECT_EQ(std::string(album.name), std::string(29, 'n'));
        EXPECT_EQ(+album.mediaCount, 1);
        TOXUMediaInfo media{};
        ASSERT_EQ(sync->GetMediaInfo(11, 1, &media), S_OK);
        EXPECT_EQ(+media.kind, 2);
        EXPECT_EQ(+media.fileSize, static_cast<int64_t>(fs::file_size(song)));
        const fs::path target = dir_.path() / (cut ? "cut-out" : "out");
        fs::create_directories(target);
        char written[MAX_PATH] = {};
        // The buffer goes in with the wanted path, so the file is saved as chant.mp3 and not under
        // the medium's own name song.mp3. After a whole download the same path is expected back.
        std::snprintf(written, sizeof written, "%s/chant.mp3", target.c_str());
        const HRESULT fetched = sync->DownloadMedia(11, 101, (target.string() + "/").c_str(),
                                                    kOxuDownloadFile, written, sizeof written);
        if (cut) {
            EXPECT_NE(fetched, S_OK);
            // Not even a partial file may remain, under the final name or any other.
            EXPECT_TRUE(fs::is_empty(target));
        } else {
            ASSERT_EQ(fetched, S_OK);
            EXPECT_EQ(std::string(written), (target / "chant.mp3").string());
            EXPECT_EQ(Sha256(target / "chant.mp3"), Sha256(song));
            EXPECT_GT(cb.progress, 0);
            EXPECT_FALSE(cb.otherThread);
            // The last report must have reached the total, so progress does not stop short of the
            // end.
            EXPECT_EQ(cb.lastDone, cb.lastTotal);
            char page[1024] = {};
            ASSERT_EQ(sync->GetWebPageAddress(page, sizeof page), S_OK);
            EXPECT_STREQ(page, "https://example.org/ana");
            char shown[MAX_PATH] = {};
            ASSERT_EQ(sync->DownloadMedia(11, 101, (target.string() + "/").c_str(), kOxuDownloadThumbnail,
                                          shown, sizeof shown),
                      S_OK);
            EXPECT_EQ(Sha256(shown), Sha256(thumb));
            // The user's cancel stops a transfer and leaves nothing of it.
            cb.stop = true;
            // The whole copy from the first download has to go, or the check below would find that
            // one.
            fs::remove(target / "chant.mp3");
            EXPECT_NE(sync->DownloadMedia(11, 101, (target.string() + "/").c_str(), kOxuDownloadFile, written,
                                          sizeof written),
                      S_OK);
            EXPECT_FALSE(fs::exists(target / "chant.mp3"));
            // Counts every entry, which would also reveal a partial file under a temporary name.
            size_t left = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(target))
                ++left;
            EXPECT_EQ(left, 1u); // the thumbnail alone
        }
        sync->Logout();
        sync->Release();
    }
}

// The crash dialog's sending: the report zipped as "CrashLog.zip" beside it and received by the
// service whole (unzip lists "Crash.log"); without the service the failure is told.
TEST_F(OxuClient, TheCrashReportReachesTheServiceAsCrashLogZip) {
    Server server(dir_.path() / "server", true);
    ASSERT_FALSE(server.Port().empty());
    Install("https://127.0.0.1:" + server.Port(), (dir_.path() / "server/ca.pem").string());
    const fs::path crash = dir_.path() / "Crash";
    fs::create_directories(crash);
    testsupport::WriteFileText(crash / "Crash.log", "exception 0xc0000005 at the test\n");
    std::vector<std::string> told;
    // The hook refers to the local told, so the previous hook is put back before the test returns
    // normally.
    auto previous = win32::SetAnswerHook([&told](const win32::Question& q) {
        told.push_back(q.text);
        return IDOK;
    });
    EXPECT_TRUE(SendCrashReport((crash / "Crash.log").c_str()));
    const fs::path received = dir_.path() / "server/reports/CrashLog.zip";
    ASSERT_TRUE(fs::exists(received));
    std::string listing;
    ASSERT_EQ(testsupport::RunCommand("unzip -Z1 '" + received.string() + "'", &listing), 0);
    // With -Z1 unzip prints bare names, one a line, so this equality proves that the zip holds
    // Crash.log alone and without a folder.
    EXPECT_EQ(listing, "Crash.log\n");
    std::string content;
    ASSERT_EQ(testsupport::RunCommand("unzip -p '" + received.string() + "' Crash.log", &content), 0);
    EXPECT_EQ(content, "exception 0xc0000005 at the test\n");
    // No service: not sent, and the failure text is shown.
    Install("https://127.0.0.1:1", (dir_.path() / "server/ca.pem").string());
    // Drops what was told during the successful sending, so the search below sees only the texts
    // of the failed one.
    told.clear();
    EXPECT_FALSE(SendFileToService((crash / "Crash.log").c_str(), "Crash.log", "envoyé", "pas envoyé"));
    win32::SetAnswerHook(previous);
    bool failureTold = false;
    // Looks for the failure text anywhere in a message, as other words may surround it. The
    // success text "envoyé" does not contain "pas envoyé" and cannot match by mistake.
    for (const auto& t : told)
        failureTold = failureTold || t.find("pas envoyé") != std::string::npos;
    EXPECT_TRUE(failureTold);
    EXPECT_FALSE(SendCrashReport(""));
}

} // namespace

namespace {

// Records what the synchronizer reports. heard is filled under mutex because reports may come from
// another thread than the one that waits.
struct Deliveries : CWOX_NewsFeedCollectionSynchronizerListener {
    void OnNewsSynchronized(CWOX_NewsFeedCollectionSynchronizer*, int32_t count, bool, bool hasNew) override {
        std::lock_guard<std::mutex> lock(mutex);
        heard.push_back({count, hasNew});
        ready.notify_all();
    }
    bool Wait(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tried before sleeping and after each wake-up, so a report that came
        // earlier is not missed and a wake-up without a new report does no harm. After 20 seconds
        // the answer is false.
        return ready.wait_for(lock, std::chrono::seconds(20), [&] { return heard.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::pair<int32_t, bool>> heard;
};

TEST_F(OxuClient, TheNewsFeedArrivesOnTheClientsThreadAndTheValidMessagesBecomeItems) {
    const fs::path news = dir_.path() / "news.json";
    const time_t now = time(nullptr);
    const std::string title = "Tom & \"Jerry\" <b>";
    // Three messages: the first began a minute ago, the second counts its days from a base, and
    // the third ended long ago and must be dropped.
    std::ofstream(news) << "[{\"id\": 1, \"category\": 1, \"action\": 1, \"title\": \"Offre\", "
                           "\"link\": \"https://example.org/o\", \"frommode\": 2, \"from\": "
                        << now - 60 << ", \"untilmode\": 1, \"untilbase\": 2, \"until\": 3},"
                        << "{\"id\": 2, \"category\": 2, \"title\": \"Tom & \\\"Jerry\\\" <b>\", "
                           "\"content\": \"<textblock>c</textblock>\", \"frommode\": 1, \"frombase\": 1, "
                           "\"from\": 0, \"untilmode\": 1, \"untilbase\": 1, \"until\": 10},"
                        << "{\"id\": 3, \"category\": 3, \"title\": \"old\", \"frommode\": 2, \"from\": 0, "
                           "\"untilmode\": 2, \"until\": 1}]";
    Server server(dir_.path() / "server", true, {"--news", news.string()});
    ASSERT_FALSE(server.Port().empty());
    Install("https://127.0.0.1:" + server.Port(), (dir_.path() / "server/ca.pem").string());

    // Made with new and given up through Release at the end, not with delete.
    auto* sync = new CWOX_NewsFeedCollectionSynchronizer(); // the client of the component folder
    ASSERT_TRUE(sync->HasSource());
    NewsItemStates states;
    NewsFeedSetup setup;
    setup.savedStates = &states;
    setup.feedAddress = "news/feed.xml";
    char today[32];
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, hence the additions. With tm_mon 2 and tm_mday 5
    // the text begins 3/5, without leading zeros.
    std::snprintf(today, sizeof today, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    setup.installationDate = today;
    CWOX_NewsFeedItemsCollection collection;
    ASSERT_TRUE(sync->Configure(&setup, &collection));
    Deliveries deliveries;
    sync->AddListenerWithMask(&deliveries, 0);
    std::mutex postedLock;
    std::vector<std::shared_ptr<NewsDelivery>> posted;
    std::thread::id clientThread;
    // Called on the client's thread. It only stores the delivery and notes the thread, under
    // postedLock, because the test's thread reads both.
    sync->SetPoster([&](std::shared_ptr<NewsDelivery> d) {
        std::lock_guard<std::mutex> lock(postedLock);
        clientThread = std::this_thread::get_id();
        posted.push_back(std::move(d));
        deliveries.ready.notify_all();
        return true;
    });
    ASSERT_TRUE(sync->Synchronize(&collection, false));
    // Waits at most 400 times 50 ms, that is 20 seconds. The inner block gives up the lock before
    // sleeping, so the poster is not held off meanwhile.
    for (int i = 0; i < 400; ++i) {
        {
            std::lock_guard<std::mutex> lock(postedLock);
            if (!posted.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::shared_ptr<NewsDelivery> delivery;
    {
        std::lock_guard<std::mutex> lock(postedLock);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_NE(clientThread, std::this_thread::get_id());
        // Copying the shared pointer keeps the delivery alive after the lock is released.
        delivery = posted[0];
    }
    // Posting alone changes nothing in the collection; the items appear only when ApplyDelivery
    // runs on the thread that owns it.
    EXPECT_EQ(collection.GetItemCount(), 0);
    sync->ApplyDelivery(*delivery); // as the GUI thread does with the posted copy
    ASSERT_EQ(collection.GetItemCount(), 2);
    EXPECT_EQ(collection.GetItemAt(0)->GetLink(), "https://example.org/o");
    // The first message's until is 3, counted in days from its own start: now - 60 plus 3 times
    // 86400 seconds.
    EXPECT_EQ(collection.GetItemAt(0)->GetValidUntil(), now - 60 + 3 * 86400);
    // The ampersand, quotes and angle brackets must come through the JSON unchanged.
    EXPECT_EQ(collection.GetItemAt(1)->GetTitle(), title);
    EXPECT_EQ(collection.GetItemAt(1)->GetContent(), "<textblock>c</textblock>");
    ASSERT_TRUE(deliveries.Wait(1));
    // The listener is told 3, the number of messages in the feed, although only two became items.
    EXPECT_EQ(deliveries.heard[0].first, 3);
    EXPECT_TRUE(deliveries.heard[0].second);

    // A feed address that leaves the service is refused before anything is fetched.
    setup.feedAddress = "https://elsewhere.example/feed.xml";
    // Configure accepts the address; the refusal comes from Synchronize, even with its second
    // argument true.
    ASSERT_TRUE(sync->Configure(&setup, &collection));
    EXPECT_FALSE(sync->Synchronize(&collection, true));
    std::string log = testsupport::ReadFileText(dir_.path() / "server/requests.log");
    EXPECT_EQ(log.find("elsewhere"), std::string::npos);
    size_t requests = 0;
    // Each search starts one character after the last hit, so every request is counted. Exactly
    // one shows that the refused call did not fetch the old address either.
    for (size_t at = log.find("/news/feed.xml"); at != std::string::npos;
         at = log.find("/news/feed.xml", at + 1))
        ++requests;
    EXPECT_EQ(requests, 1u);
    // These calls come before the test returns, because sync was given pointers to the locals
    // setup, states, collection and deliveries, which end with it.
    sync->Detach();
    sync->RemoveListener(&deliveries);
    sync->Release();
}

} // namespace
