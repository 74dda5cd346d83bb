// The hard-disk cleaner on a tree python builds from the file formats' tables: per mode the
// results, groups and flags; the folder rules; a stop in the count; a file another process holds;
// and the deletion of the results watched from outside (inotifywait, sha256sum, stat).
#include "dialogs/HardDiskCleaner.h"

#include "TestSupport.h"
#include "core/ConfiguredDirectories.h"

#include <afxwaitcursor.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <win32/file_probe.h>
#include <win32/find_names.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Ends a peer and waits until it is gone (polling, no fixed wait).
void StopAndWait(int pid) {
    testsupport::StopProcess(pid);
    for (int i = 0; i < 2000; ++i) {
        // Gone, or a zombie that holds no files any more.
        const std::string stat = testsupport::ReadFileText("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (stat.empty() || close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0)
            return;
        Sleep(5);
    }
}

const char* kMaker = MOVANTO_SOURCE_DIR "/tests/movanto/dialogs/cleaner/make_cleaner_tree.py";

// The configured folders the cleaner reads, set for one test and put back after it.
class CleanerTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (int kind : {CONFIGURED_DIR_TEMP, CONFIGURED_DIR_CAPTURE, CONFIGURED_DIR_EXPORT}) {
            char old[MAX_PATH] = {};
            GetConfiguredDirectory(kind, nullptr, old, MAX_PATH, 0);
            saved_[kind] = old;
        }
        root_ = dir_.str();
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 " + std::string(kMaker) + " " + root_ + " --bad"),
                  0);
        SetConfiguredDirectory(CONFIGURED_DIR_TEMP, nullptr, (root_ + "/temp/").c_str(), 0);
        SetConfiguredDirectory(CONFIGURED_DIR_CAPTURE, nullptr, (root_ + "/capture/").c_str(), 0);
        SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (root_ + "/export/").c_str(), 0);
    }
    void TearDown() override {
        for (auto& [kind, old] : saved_)
            SetConfiguredDirectory(kind, nullptr, old.c_str(), 0);
    }

    std::string P(const std::string& rel) const { return root_ + "/" + rel; }

    // Runs a search to its end on the engine's thread.
    void Run(CHardDiskCleaner& c, int mode, const std::vector<std::string>& files,
             const std::vector<std::string>& folders) {
        std::vector<std::string> abs;
        for (const auto& f : folders)
            abs.push_back(P(f));
        std::vector<std::string> listed;
        for (const auto& f : files)
            listed.push_back(P(f));
        c.SetSearchParameters(&listed, &abs, TRUE);
        ASSERT_EQ(c.StartSearch(mode), 0);
        ASSERT_TRUE(c.WaitForSearchThread(INFINITE));
    }

    std::map<std::string, IDelFile*> ByName(const CHardDiskCleaner& c) const {
        std::map<std::string, IDelFile*> m;
        for (const auto& e : c.GetEntries()) {
            std::string p = e->GetPath();
            EXPECT_EQ(p.compare(0, root_.size() + 1, root_ + "/"), 0) << p;
            m[p.substr(root_.size() + 1)] = e.get();
        }
        return m;
    }

    struct Expect {
        const char* rel;
        bool result;
        unsigned flags;      // bits that must be set
        const char* groupOf; // another entry of the same group, or null
    };
    void Check(const CHardDiskCleaner& c, const std::vector<Expect>& table) {
        auto m = ByName(c);
        std::set<std::string> expected;
        for (const Expect& x : table) {
            expected.insert(x.rel);
            auto it = m.find(x.rel);
            ASSERT_NE(it, m.end()) << "no entry " << x.rel;
            const unsigned flags = static_cast<unsigned>(it->second->GetFlags());
            EXPECT_EQ(!(flags & HDC_FLAG_KEPT), x.result) << x.rel << " flags " << std::hex << flags;
            EXPECT_EQ(flags & x.flags, x.flags) << x.rel << " flags " << std::hex << flags;
            if (x.groupOf) {
                ASSERT_TRUE(m.count(x.groupOf)) << x.groupOf;
                EXPECT_EQ(it->second->GetGroupNumber(), m[x.groupOf]->GetGroupNumber()) << x.rel;
            }
        }
        for (const auto& [rel, e] : m)
            EXPECT_TRUE(expected.count(rel)) << "unexpected entry " << rel;
    }

    testsupport::ScopedTempDir dir_;
    std::string root_;
    std::map<int, std::string> saved_;
};

// Records what the engine told, in order.
class Recorder : public CHDCleanerListener {
public:
    void OnResultAdded(const CWOX_Sender&, IDelFile* e) override { results.insert(e); }
    void OnResultRemoved(const CWOX_Sender&, IDelFile* e) override { results.erase(e); }
    void OnResultsCleared(const CWOX_Sender&) override {
        results.clear();
        ++cleared;
    }
    void OnSearchFinished(const CWOX_Sender&) override { ++finished; }
    void OnSearchPhase(const CWOX_Sender&, int phase) override { phases.push_back(phase); }
    void OnFolderChanged(const CWOX_Sender&, const char* path) override { folders.push_back(path); }
    std::set<IDelFile*> results;
    int cleared = 0, finished = 0;
    std::vector<int> phases;
    std::vector<std::string> folders;
};

TEST_F(CleanerTree, ObsoleteFilesModeTable) {
    Recorder r; // outlives the engine, which tells it about the clearing at its end
    CHardDiskCleaner c;
    c.AddListener(&r);
    Run(c, 1, {}, {"projects", "media", "capture", "temp", "export"});
    const unsigned O = HDC_FLAG_OBSOLETE, M = HDC_FLAG_MEDIA, A = HDC_FLAG_ARRANGEMENT;
    ASSERT_NO_FATAL_FAILURE(Check(
        c, {
               // A project whose media is gone is obsolete; one in the capture folder too, with its media.
               {"projects/Broken.OVQ", true, O, nullptr},
               {"capture/Cap.OVQ", true, O, nullptr},
               {"capture/cap.avi", true, O | A | M, nullptr},
               // Complete projects stay, with all they use.
               {"projects/Film.OVQ", false, O, nullptr},
               {"projects/Film_BAK.OV_", false, O | A, "projects/Film.OVQ"},
               {"projects/Film_BAK3.OV_", false, O | A, "projects/Film.OVQ"},
               {"media/clip1.avi", false, O | A | M, nullptr},
               {"media/clip1_avi.AVD", false, O | A | M, "media/clip1.avi"},
               {"media/clip2.avi", false, O | A | M, nullptr},
               {"media/held.avi", false, O | A | M, nullptr},
               {"projects/sub/Other.OVQ", false, O, nullptr},
               {"projects/Movie.MFI", false, O, nullptr},
               {"media/clip3.avi", false, O | A | M, nullptr},
               {"projects/Disc.DIP", false, O, nullptr},
               {"projects/Evil.DIP", false, O, nullptr},
               // A preview is always obsolete; it joins its media file's group.
               {"media/clip1.PRV", true, O, "media/clip1.avi"},
               // Disc images in the temporary folder, every file of the export folder.
               {"temp/DVD Image Mydisc/VTS_01_1.VOB", true, O | M, nullptr},
               {"temp/DVD Image Mydisc/VIDEO_TS.IFO", true, O | M, nullptr},
               {"temp/loose.VOB", true, O | M, nullptr},
               {"export/out.mp4", true, O | M, nullptr},
               // Not offered: a ".VOB" outside disc-image folders, the FIFO, all behind links.
           }));
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.phases, (std::vector<int>{-1, 0, 1}));
    // Clearing tells the listener and starts a new search number.
    const uint32_t number = c.GetSearchNumber();
    c.ClearResults();
    EXPECT_EQ(c.GetSearchNumber(), number + 1);
    EXPECT_TRUE(c.GetEntries().empty());
    EXPECT_TRUE(r.results.empty());
    Run(c, 1, {}, {"projects", "media", "capture", "temp", "export"});
    // The listener heard exactly the results.
    std::set<IDelFile*> results;
    for (const auto& e : c.GetEntries())
        if (!(e->GetFlags() & HDC_FLAG_KEPT))
            results.insert(e.get());
    EXPECT_EQ(r.results, results);
    // The users of a shared file: both projects, the movie through its disc project.
    auto m = ByName(c);
    EXPECT_TRUE(m["media/clip2.avi"]->HasUser(m["projects/Film.OVQ"]));
    EXPECT_TRUE(m["media/clip2.avi"]->HasUser(m["projects/sub/Other.OVQ"]));
    EXPECT_TRUE(m["media/clip3.avi"]->HasUser(m["projects/Disc.DIP"]));
    EXPECT_TRUE(m["projects/Film.OVQ"]->GetRequired().Contains(m["projects/Film_BAK3.OV_"]));
    EXPECT_EQ(m["media/clip1_avi.AVD"]->GetParent(), m["media/clip1.avi"]);
    // Nothing behind the linked folders was even named.
    for (const std::string& f : r.folders)
        EXPECT_EQ(f.find("sentinel"), std::string::npos) << f;
}

TEST_F(CleanerTree, ListedFilesModeTable) {
    CHardDiskCleaner c;
    Run(c, 0, {"projects/Film.OVQ", "projects/Disc.DIP"}, {"projects"});
    const unsigned L = HDC_FLAG_LISTED, A = HDC_FLAG_ARRANGEMENT, M = HDC_FLAG_MEDIA, D = HDC_FLAG_DISC;
    ASSERT_NO_FATAL_FAILURE(
        Check(c, {
                     {"projects/Film.OVQ", true, L, nullptr},
                     {"projects/Film_BAK.OV_", true, A, "projects/Film.OVQ"},
                     {"projects/Film_BAK3.OV_", true, A, "projects/Film.OVQ"},
                     {"media/clip1.avi", true, A | M, nullptr},
                     {"media/clip1_avi.AVD", true, A | M, "media/clip1.avi"},
                     {"media/clip1.PRV", true, A | M, "media/clip1.avi"},
                     // Used by a project that stays: a result whose remark the wizard shows.
                     {"media/clip2.avi", true, A | M, nullptr},
                     {"projects/Disc.DIP", true, L, nullptr},
                     {"projects/Movie.MFI", true, D, nullptr},
                     {"media/clip3.avi", true, D | A | M, nullptr},
                     {"temp/DVD Image Mydisc/VTS_01_1.VOB", true, D, nullptr},
                     {"temp/DVD Image Mydisc/VIDEO_TS.IFO", true, D, nullptr},
                     // The other projects of the search folder, found to know who else uses what.
                     {"projects/Broken.OVQ", false, 0, nullptr},
                     {"projects/Evil.DIP", false, 0, nullptr},
                     {"projects/sub/Other.OVQ", false, 0, nullptr},
                     {"media/held.avi", false, A | M, nullptr},
                 }));
    auto m = ByName(c);
    bool keptUser = false;
    for (IDelFile* u : m["media/clip2.avi"]->GetUsers())
        keptUser = keptUser || (u->GetFlags() & HDC_FLAG_KEPT);
    EXPECT_TRUE(keptUser);
}

TEST_F(CleanerTree, StopDuringTheCountKeepsEntriesAndSendsNoFinish) {
    struct Stopper : Recorder {
        CHardDiskCleaner* c = nullptr;
        std::atomic<bool> visited{false};
        void OnFileVisited(const CWOX_Sender&, const WIN32_FIND_DATAA&) override {
            if (visited.exchange(true))
                return;
            // Hold the search here until the stop is asked for.
            while (!c->IsStopRequested())
                Sleep(1);
        }
    } s;
    CHardDiskCleaner c;
    s.c = &c;
    c.AddListener(&s);
    std::vector<std::string> files = {P("projects/Film.OVQ")}, folders = {P("projects")};
    c.SetSearchParameters(&files, &folders, TRUE);
    ASSERT_EQ(c.StartSearch(0), 0);
    EXPECT_EQ(c.StartSearch(0), 1); // a running search is not replaced
    while (!s.visited)
        Sleep(1);
    c.StopSearch();
    EXPECT_FALSE(c.IsSearching());
    EXPECT_EQ(s.finished, 0);
    EXPECT_EQ(s.phases, (std::vector<int>{-1}));
}

TEST_F(CleanerTree, FileHeldByAnotherProcessIsInUse) {
    ASSERT_TRUE(testsupport::HaveTool("fuser"));
    const std::string held = P("media/held.avi"), ready = P("peer.ready");
    const int peer = testsupport::StartBackground("/usr/bin/python3 -c \"import time; f=open('" + held +
                                                  "','rb'); open('" + ready +
                                                  "','w').close(); time.sleep(60)\" >/dev/null 2>&1");
    ASSERT_TRUE(testsupport::WaitForFile(ready, 10000));
    // The open movie project's disc-project file is in use too, as the disc host says.
    const std::string movie = P("projects/Movie.MFI");
    CHardDiskCleaner::SetMovieProjectHost([movie] { return movie; }, [] {});
    CHardDiskCleaner c;
    Run(c, 1, {}, {"projects", "media"});
    CHardDiskCleaner::SetMovieProjectHost(nullptr, nullptr);
    for (const auto& e : c.GetEntries())
        if (e->GetPath() == movie)
            EXPECT_TRUE(e->GetFlags() & HDC_FLAG_IN_USE);
    // fuser names the held file, and only it, among the entries.
    std::set<std::string> byFuser, byEngine;
    for (const auto& e : c.GetEntries()) {
        if (testsupport::RunCommand("fuser -s '" + std::string(e->GetPath()) + "' 2>/dev/null") == 0)
            byFuser.insert(e->GetPath());
        if ((e->GetFlags() & HDC_FLAG_IN_USE) && e->GetPath() != movie)
            byEngine.insert(e->GetPath());
    }
    StopAndWait(peer);
    EXPECT_EQ(byFuser, (std::set<std::string>{held}));
    EXPECT_EQ(byEngine, byFuser);
    for (const auto& e : c.GetEntries())
        if (e->GetPath() == held)
            EXPECT_EQ(e->GetSize(), 500) << "the shared open still reads the size of a file read elsewhere";
}

// Deletes the results without remarks as the wizard does, watched by inotifywait: exactly those
// names go, every other file keeps its sha256sum, nothing behind a link is touched, and the
// total of the sizes is stat's.
TEST_F(CleanerTree, DeletingTheResultsWatchedFromOutside) {
    ASSERT_TRUE(testsupport::HaveTool("inotifywait"));
    CHardDiskCleaner c;
    Run(c, 0, {"projects/Film.OVQ"}, {"projects"});
    std::vector<std::string> ticked;
    int64_t total = 0;
    for (const auto& e : c.GetEntries()) {
        if (e->GetFlags() & (HDC_FLAG_KEPT | HDC_FLAG_IN_USE))
            continue;
        bool keptUser = false;
        for (IDelFile* u : e->GetUsers())
            keptUser = keptUser || (u->GetFlags() & HDC_FLAG_KEPT);
        if (keptUser)
            continue;
        ticked.push_back(e->GetPath());
        total += e->GetSize();
    }
    ASSERT_FALSE(ticked.empty());
    std::string list, statSum;
    for (const auto& t : ticked)
        list += " '" + t + "'";
    ASSERT_EQ(
        testsupport::RunCommand("stat -c %s" + list + " | awk '{s+=$1} END {printf \"%d\", s}'", &statSum),
        0);
    EXPECT_EQ(std::to_string(total), statSum);

    const std::string sums = root_ + ".before", log = root_ + ".deleted", ready = root_ + ".watching";
    ASSERT_EQ(testsupport::RunCommand("cd '" + root_ +
                                      "' && find . -type f -print0 | sort -z | xargs -0 sha256sum > '" +
                                      sums + "'"),
              0);
    const int watcher = testsupport::StartBackground("inotifywait -m -r -e delete --format '%w%f' '" + root_ +
                                                     "' > '" + log + "' 2> '" + ready + "'");
    ASSERT_GT(watcher, 0);
    for (int i = 0; i < 1000 && testsupport::ReadFileText(ready).find("established") == std::string::npos;
         ++i)
        Sleep(10);
    std::string from;
    for (const auto& t : ticked)
        from += t + '\0';
    from += '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    EXPECT_EQ(SHFileOperationA(&op), 0);
    EXPECT_FALSE(op.fAnyOperationsAborted);
    // A marker file deleted last: once inotifywait reports it, it has reported the others.
    const std::string marker = root_ + "/marker";
    testsupport::WriteFileText(marker, "m");
    DeleteFileA(marker.c_str());
    for (int i = 0; i < 1000 && testsupport::ReadFileText(log).find(marker) == std::string::npos; ++i)
        Sleep(10);
    testsupport::StopProcess(watcher);
    std::set<std::string> deleted, expected(ticked.begin(), ticked.end());
    std::istringstream lines(testsupport::ReadFileText(log));
    for (std::string line; std::getline(lines, line);)
        if (line != marker)
            deleted.insert(line);
    EXPECT_EQ(deleted, expected);
    // Every file that stayed has its old content.
    EXPECT_EQ(
        testsupport::RunCommand("cd '" + root_ + "' && sha256sum --quiet --ignore-missing -c '" + sums + "'"),
        0);
    fs::remove(sums);
    fs::remove(log);
    fs::remove(ready);
}

TEST(CleanerFolderRules, PrefixesEndAtSeparatorsAndIgnoreCase) {
    const struct {
        const char* path;
        const char* folder;
        bool in;
    } cases[] = {
        {"/data/Rec/a.avi", "/data/Rec", true},
        {"/data/Records/a.avi", "/data/Rec", false},
        {"/data/rec/a.avi", "/DATA/REC/", true},
        {"/x/data/Rec/a.avi", "/data/Rec/", false}, // not anywhere inside: at the start
        {"/data/a.avi", "", false},
        {"/data/a.avi", "/", false},              // a root folder matches nothing
        {"/data/a.avi", "data/", false},          // nor does a relative one
        {"/data/Rec/a.avi", "\\data\\Rec", true}, // a Windows-written value
        {"/data/Rec/a.avi", "/data/./Rec//", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathInFolder(FoldPathCase(c.path), FoldPathCase(NormaliseRuleFolder(c.folder).c_str())),
                  c.in)
            << c.path << " in " << c.folder;
}

TEST(CleanerPaths, NormalisedPathsTable) {
    const struct {
        const char* path;
        const char* normal; // null: refused
    } cases[] = {
        {"/data/Rec/a.avi", "/data/Rec/a.avi"},
        {"/data/.hidden", "/data/.hidden"},
        {"/data/.../a", "/data/.../a"},
        {"/data/..x/a", "/data/..x/a"},
        {"/data//Rec/a.avi", "/data/Rec/a.avi"},
        {"/data/./a.avi", "/data/a.avi"},
        {"/data/x/../a.avi", "/data/a.avi"},
        {"/data/a.avi/", "/data/a.avi"},
        {"/data/.", "/data"},
        {"/data/x/..", "/data"},
        {"/data\\Rec\\a.avi", "/data/Rec/a.avi"},
        {"/", nullptr},
        {"/..", nullptr},
        {"data/a.avi", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        char out[MAX_PATH];
        const BOOL ok = CHardDiskCleaner::NormalizePath(c.path, out, MAX_PATH);
        EXPECT_EQ(ok != FALSE, c.normal != nullptr) << c.path;
        if (ok && c.normal)
            EXPECT_STREQ(out, c.normal) << c.path;
    }
    // A path the buffer or MAX_PATH cannot hold is refused, as written or normalised.
    const std::string longPath = "/" + std::string(MAX_PATH, 'a');
    char out[MAX_PATH];
    EXPECT_FALSE(CHardDiskCleaner::NormalizePath(longPath.c_str(), out, MAX_PATH));
    EXPECT_FALSE(CHardDiskCleaner::NormalizePath("/data/a.avi", out, 11));
    EXPECT_TRUE(CHardDiskCleaner::NormalizePath("/data/a.avi", out, 12));
}

TEST(CleanerPaths, StatusIsReadOnceInsideAScopeAndAnewOutside) {
    testsupport::ScopedTempDir dir;
    const std::string a = dir.file("a.avi"), b = dir.file("b.avi");
    testsupport::WriteFileText(a, "12");
    testsupport::WriteFileText(b, "1");
    struct stat st {};
    {
        CHDCStatusScope scope;
        ASSERT_EQ(CleanerLinkStatus(a.c_str(), &st), 0);
        fs::remove(a);
        // The same path asked again in a row: the status read for it.
        EXPECT_EQ(CleanerStatus(a.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 2);
        {
            CHDCStatusScope inner; // nested: the same reads
            EXPECT_EQ(CleanerLinkStatus(a.c_str(), &st), 0);
        }
        // Another path in between: read anew.
        ASSERT_EQ(CleanerLinkStatus(b.c_str(), &st), 0);
        EXPECT_NE(CleanerLinkStatus(a.c_str(), &st), 0);
        EXPECT_EQ(errno, ENOENT);
    }
    testsupport::WriteFileText(a, "123");
    EXPECT_EQ(CleanerLinkStatus(a.c_str(), &st), 0);
    fs::remove(a);
    EXPECT_NE(CleanerLinkStatus(a.c_str(), &st), 0); // outside every scope: always read
    // A link is followed by the status, never by the link status.
    fs::create_symlink(b, a);
    CHDCStatusScope scope;
    ASSERT_EQ(CleanerLinkStatus(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(CleanerStatus(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 1);
}

TEST_F(CleanerTree, KindsOfFiles) {
    auto rules = CHDCFolderRules::Read();
    const struct {
        const char* rel;
        bool discImage, capture, protectedFile, own;
    } cases[] = {
        {"temp/x.VOB", true, false, false, false},
        {"TEMP/x.vob", true, false, false, false}, // folders compare without case
        {"capture/x.VOB", false, true, false, false},
        {"capture/A.ovq", false, true, false, true},
        {"media/t.TFX", false, false, true, false}, // titles and effects are never offered
        {"media/x.LNK", false, false, false, false},
    };
    for (const auto& k : cases) {
        CHDCFileName n(P(k.rel).c_str(), 0, rules);
        EXPECT_EQ(n.IsDiscImageFile(TRUE) != FALSE, k.discImage) << k.rel;
        EXPECT_EQ(n.IsInCaptureFolder(TRUE) != FALSE, k.capture) << k.rel;
        EXPECT_EQ(n.IsProtectedFile(TRUE) != FALSE, k.protectedFile) << k.rel;
        EXPECT_EQ(n.IsOwnProjectFile() != FALSE, k.own) << k.rel;
    }
}

// Broken project files: reading stops where they break and what was read is examined; records
// naming a FIFO, a device, a folder or a path too long give no entry (and the FIFO is never
// opened, which would block); disc projects read no more movies than they have sections.
TEST_F(CleanerTree, BadInputTable) {
    CHardDiskCleaner c;
    Run(c, 0,
        {"bad/Truncated.OVQ", "bad/PastParent.OVQ", "bad/Short.OVQ", "bad/Odd.OVQ", "bad/Unterminated.OVQ",
         "bad/Negative.DIP", "bad/Huge.DIP"},
        {});
    const unsigned L = HDC_FLAG_LISTED, A = HDC_FLAG_ARRANGEMENT | HDC_FLAG_MEDIA;
    ASSERT_NO_FATAL_FAILURE(
        Check(c, {
                     {"bad/Truncated.OVQ", true, L, nullptr},
                     {"media/clip1.avi", true, A, nullptr}, // the record before the cut
                     {"media/clip1_avi.AVD", true, A, "media/clip1.avi"},
                     {"media/clip1.PRV", true, A, "media/clip1.avi"},
                     {"bad/PastParent.OVQ", true, L, nullptr},
                     {"bad/Short.OVQ", true, L, nullptr},
                     {"media/held.avi", true, A, nullptr}, // its name lies in the bytes that came
                     {"bad/Odd.OVQ", true, L, nullptr},
                     {"bad/Unterminated.OVQ", true, L, nullptr},
                     {"media/clip3.avi", true, A, nullptr}, // after the unterminated record
                     {"bad/Negative.DIP", true, L, nullptr},
                     {"bad/Huge.DIP", true, L, nullptr},
                     // The huge count reads the two sections there are: Movie0's movie and its own.
                     {"projects/Movie.MFI", true, HDC_FLAG_DISC, nullptr},
                     {"temp/DVD Image Mydisc/VTS_01_1.VOB", true, HDC_FLAG_DISC, nullptr},
                     {"temp/DVD Image Mydisc/VIDEO_TS.IFO", true, HDC_FLAG_DISC, nullptr},
                 }));
    std::vector<std::string> movies;
    EXPECT_FALSE(CHardDiskCleaner::ReadDiscProjectMovies(P("bad/Negative.DIP").c_str(), &movies));
    EXPECT_TRUE(CHardDiskCleaner::ReadDiscProjectMovies(P("bad/Huge.DIP").c_str(), &movies));
    EXPECT_EQ(movies.size(), 2u);
}

// strace on this process while both modes search: nothing is opened or removed through a linked
// folder or in the tree only links lead to, and the FIFO is never opened.
TEST_F(CleanerTree, StraceShowsNothingThroughLinksAndNoFifoOpened) {
    ASSERT_TRUE(testsupport::HaveTool("strace"));
    const std::string log = root_ + ".strace", err = root_ + ".strace-err";
    const int tracer =
        testsupport::StartBackground("strace -f -e trace=openat,open,unlinkat,unlink -o '" + log + "' -p " +
                                     std::to_string(getpid()) + " >/dev/null 2>'" + err + "'");
    ASSERT_GT(tracer, 0);
    for (int i = 0; i < 1000 && testsupport::ReadFileText(err).find("attached") == std::string::npos; ++i)
        Sleep(10);
    {
        CHardDiskCleaner c;
        Run(c, 1, {}, {"projects", "media", "capture", "temp", "export"});
        CHardDiskCleaner c0;
        Run(c0, 0, {"projects/Film.OVQ", "projects/Disc.DIP", "bad/Odd.OVQ"}, {"projects"});
    }
    testsupport::RunCommand("kill -INT " + std::to_string(tracer));
    for (int i = 0; i < 1000 && testsupport::ReadFileText(err).find("detached") == std::string::npos; ++i)
        Sleep(10);
    testsupport::StopProcess(tracer);
    const std::string text = testsupport::ReadFileText(log);
    EXPECT_NE(text.find(root_ + "/projects/Film.OVQ"), std::string::npos) << "strace saw the search";
    for (const std::string& bad : {root_ + "/sentinel", root_ + "/projects/linked",
                                   root_ + "/projects/sub/loop", root_ + "/projects/pipe.PRV"})
        EXPECT_EQ(text.find(bad), std::string::npos) << bad;
    fs::remove(log);
    fs::remove(err);
}

// Installed products: a sub-key with both values as strings gives its folders, one whose
// "ProgramEXE" is not a string gives none; a file in a product's folder is protected, in its
// "Disc Images" folder not.
TEST_F(CleanerTree, InstalledProductFolders) {
    const std::string product = root_ + "/product";
    fs::create_directories(product + "/Disc Images");
    HKEY root = nullptr, a = nullptr, b = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\ORVEL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &root, nullptr),
              ERROR_SUCCESS);
    RegCreateKeyExA(root, "CleanerTestA", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &a, nullptr);
    RegCreateKeyExA(root, "CleanerTestB", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b, nullptr);
    const std::string exe = "prog.exe";
    RegSetValueExA(a, "ProgramPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(product.c_str()),
                   static_cast<DWORD>(product.size() + 1));
    RegSetValueExA(a, "ProgramEXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(exe.c_str()),
                   static_cast<DWORD>(exe.size() + 1));
    const std::string other = root_ + "/other";
    const DWORD number = 7;
    RegSetValueExA(b, "ProgramPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                   static_cast<DWORD>(other.size() + 1));
    RegSetValueExA(b, "ProgramEXE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    std::vector<std::string> folders;
    CollectInstalledProductFolders(&folders, nullptr, nullptr, nullptr);
    auto rules = CHDCFolderRules::Read();
    const bool protectedFile =
        CHDCFileName((product + "/x.avi").c_str(), 0, rules).IsProtectedFile(TRUE) != FALSE;
    const bool discImage =
        CHDCFileName((product + "/Disc Images/x.avi").c_str(), 0, rules).IsProtectedFile(TRUE) != FALSE;
    RegCloseKey(a);
    RegCloseKey(b);
    RegDeleteTreeA(root, "CleanerTestA");
    RegDeleteTreeA(root, "CleanerTestB");
    RegCloseKey(root);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), product + "/"), 1);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), other + "/"), 0);
    EXPECT_TRUE(protectedFile);
    EXPECT_FALSE(discImage);
}

// The shell's delete: a link goes, never what it points at; a folder goes with all it holds but
// its listing never follows a link; FOF_ALLOWUNDO moves to the trash; a name already gone counts
// as removed.
TEST(ShellFileOperation, DeleteRemovesLinksNeverTargets) {
    testsupport::ScopedTempDir d;
    fs::create_directories(d.file("keep/inner"));
    testsupport::WriteFileText(d.file("keep/inner/k.txt"), "k");
    testsupport::WriteFileText(d.file("keep/f.txt"), "f");
    fs::create_directories(d.file("gone/sub"));
    testsupport::WriteFileText(d.file("gone/sub/a.txt"), "a");
    fs::create_directory_symlink(d.file("keep"), d.file("gone/sub/tokeep"));
    fs::create_directory_symlink(d.file("keep"), d.file("folderlink"));
    fs::create_symlink(d.file("keep/f.txt"), d.file("filelink"));
    testsupport::WriteFileText(d.file("undo.txt"), "u");
    auto del = [](const std::vector<std::string>& names, FILEOP_FLAGS flags, BOOL* aborted) {
        std::string from;
        for (const auto& n : names)
            from += n + '\0';
        from += '\0';
        SHFILEOPSTRUCTA op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = flags;
        int r = SHFileOperationA(&op);
        *aborted = op.fAnyOperationsAborted;
        return r;
    };
    BOOL aborted = TRUE;
    EXPECT_EQ(del({d.file("gone"), d.file("folderlink/"), d.file("filelink"), d.file("never-was")},
                  FOF_NOCONFIRMATION, &aborted),
              0);
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.file("gone"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.file("folderlink"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.file("filelink"))));
    EXPECT_EQ(testsupport::ReadFileText(d.file("keep/inner/k.txt")), "k");
    EXPECT_EQ(testsupport::ReadFileText(d.file("keep/f.txt")), "f");
    EXPECT_EQ(del({d.file("undo.txt")}, FOF_NOCONFIRMATION | FOF_ALLOWUNDO, &aborted), 0);
    EXPECT_FALSE(fs::exists(d.file("undo.txt")));
    testsupport::WriteFileText(d.file("undo.txt"), "u");
    // A file this process holds without delete sharing stays, and the call says so.
    HANDLE h = CreateFileA(d.file("undo.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(del({d.file("undo.txt"), d.file("keep/f.txt")}, FOF_NOCONFIRMATION, &aborted),
              ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(aborted);
    CloseHandle(h);
    EXPECT_TRUE(fs::exists(d.file("undo.txt")));
    EXPECT_FALSE(fs::exists(d.file("keep/f.txt")));
}

// An open sharing neither reading nor writing fails while another process has the file open
// (for reading or writing), and succeeds once it closed it; opens that share reading are not
// affected.
TEST(ShellFileOperation, ShareNoneOpenFailsWhileAnotherProcessHoldsTheFile) {
    testsupport::ScopedTempDir d;
    const std::string f = d.file("f.bin"), ready = d.file("ready");
    testsupport::WriteFileText(f, "data");
    for (const char* mode : {"rb", "r+b"}) {
        fs::remove(ready);
        const int peer = testsupport::StartBackground("/usr/bin/python3 -c \"import time; f=open('" + f +
                                                      "','" + mode + "'); open('" + ready +
                                                      "','w').close(); time.sleep(60)\" >/dev/null 2>&1");
        ASSERT_TRUE(testsupport::WaitForFile(ready, 10000));
        HANDLE none = CreateFileA(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        const DWORD error = GetLastError();
        HANDLE shared = CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        // The probe the size reading uses answers alike.
        const bool probedNone = win32::ProbeReadOpen(f.c_str(), 0, nullptr);
        const DWORD probeError = GetLastError();
        const bool probedShared = win32::ProbeReadOpen(f.c_str(), FILE_SHARE_READ, nullptr);
        const bool regularNone = win32::ProbeReadOpenRegular(f.c_str(), 0, nullptr);
        StopAndWait(peer);
        EXPECT_FALSE(regularNone) << mode;
        EXPECT_FALSE(probedNone) << mode;
        EXPECT_EQ(probeError, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << mode;
        EXPECT_TRUE(probedShared) << mode;
        EXPECT_EQ(none, INVALID_HANDLE_VALUE) << mode;
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << mode;
        EXPECT_NE(shared, INVALID_HANDLE_VALUE) << mode;
        if (shared != INVALID_HANDLE_VALUE)
            CloseHandle(shared);
        HANDLE after = CreateFileA(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(after, INVALID_HANDLE_VALUE) << mode;
        if (after != INVALID_HANDLE_VALUE)
            CloseHandle(after);
        EXPECT_TRUE(win32::ProbeReadOpen(f.c_str(), 0, nullptr)) << mode;
    }
}

// The wait cursor for the life of the object, the arrow again after it (no application here).
TEST(ShellFileOperation, WaitCursorForTheLifeOfTheObject) {
    {
        CWaitCursor wait;
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

} // namespace

TEST(CleanerPaths, EntryIndexFoldsAsciiOnlyAndKeepsTheLastOfAKey) {
    CHDCEntryIndex index;
    EXPECT_EQ(index.Find("/a/x.avi"), nullptr);
    CDelFileBase first("/Films/Clip.AVI", 0), accent("/films/\xC3\x89t\xC3\xA9.avi", 0);
    index.Put(&first);
    index.Put(&accent);
    CDelFileBase zed("/Zed/z.avi", 0);
    index.Put(&zed);
    const struct {
        const char* path;
        IDelFile* found;
    } cases[] = {
        {"/Films/Clip.AVI", &first},
        {"/films/clip.avi", &first}, // ASCII letters fold
        {"/FILMS/CLIP.AVI", &first},
        {"/Films/Clip.AV", nullptr}, // a prefix is another key
        {"/Films/Clip.AVI2", nullptr},
        {"/films/\xC3\x89t\xC3\xA9.avi", &accent},
        {"/films/\xC3\xA9t\xC3\xA9.avi", nullptr}, // other letters keep their case
        {"/zED/Z.AVI", &zed},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        EXPECT_EQ(index.Find(c.path), c.found);
    }
    // A second entry of the same key takes its place.
    CDelFileBase again("/FILMS/clip.avi", 0);
    index.Put(&again);
    EXPECT_EQ(index.Find("/films/CLIP.avi"), &again);
    EXPECT_EQ(index.Size(), 3u);
    // Many keys: each is found after the table grew.
    std::vector<std::unique_ptr<CDelFileBase>> many;
    for (int i = 0; i < 5000; ++i) {
        many.push_back(std::make_unique<CDelFileBase>(("/m/f" + std::to_string(i) + ".avi").c_str(), 0));
        index.Put(many.back().get());
    }
    EXPECT_EQ(index.Size(), 5003u);
    for (int i = 0; i < 5000; i += 7)
        EXPECT_EQ(index.Find(("/M/F" + std::to_string(i) + ".AVI").c_str()),
                  many[static_cast<size_t>(i)].get());
    index.Clear();
    EXPECT_EQ(index.Find("/films/clip.avi"), nullptr);
    EXPECT_EQ(index.Size(), 0u);
}

TEST(CleanerPaths, PlainAbsolutePathsNameEveryPartPlainly) {
    const struct {
        const char* path;
        bool plain;
    } cases[] = {
        {"/a/b.avi", true},  {"/a", true},         {"/a.", true},       {"/a/..b", true},
        {"/a/b..", true},    {"/.hidden/x", true}, {"/a/...", true},    {"/", false},
        {"", false},         {"a/b", false},       {"/a/", false},      {"/a//b", false},
        {"/a/./b", false},   {"/a/../b", false},   {"/a/.", false},     {"/a/..", false},
        {"/.", false},       {"/..", false},       {"/a\\b", false},   {"//a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsPlainAbsolutePath(c.path), c.plain);
    }
    EXPECT_FALSE(IsPlainAbsolutePath(nullptr));
}

// The index's hash folds as FoldPathCase does, for every byte at every place of a word and of
// the last, shorter part: a text and its folded form are one key, and a byte that does not fold
// keeps its own.
TEST(CleanerPaths, EntryHashFoldsEveryByteAsThePathFold) {
    for (size_t length = 1; length <= 17; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (int b = 1; b < 256; ++b) {
                std::string text(length, 'q');
                text[at] = static_cast<char>(b);
                const std::string folded = FoldPathCase(text.c_str());
                ASSERT_EQ(CHDCEntryIndex::HashFolded(text.data(), length),
                          CHDCEntryIndex::HashFolded(folded.data(), length))
                    << "byte " << b << " at " << at << " of " << length;
                if (folded != text)
                    continue;
                std::string other = text;
                other[at] = static_cast<char>(b ^ 0x20); // a-z and A-Z differ only here
                if (FoldPathCase(other.c_str()) != folded) {
                    ASSERT_NE(CHDCEntryIndex::HashFolded(text.data(), length),
                              CHDCEntryIndex::HashFolded(other.data(), length))
                        << "byte " << b << " at " << at << " of " << length;
                }
            }
        }
    }
}

TEST(CleanerPaths, ListingsAnswerInsideASearchAndTheFileSystemOutside) {
    testsupport::ScopedTempDir dir;
    const std::string a = dir.file("a.avi"), late = dir.file("late.avi"), link = dir.file("link.avi"),
                      dangling = dir.file("dangling.avi"), sub = dir.file("Sub");
    testsupport::WriteFileText(a, "1");
    fs::create_directory(sub);
    fs::create_symlink(a, link);
    fs::create_symlink(dir.file("gone"), dangling);
    const std::string folder = dir.str() + "/";
    EXPECT_EQ(CleanerFolderListing(folder.c_str()), nullptr); // no scope: no listing
    EXPECT_EQ(CleanerListedKind(a.c_str()), -1);
    {
        CHDCListingScope scope;
        const CHDCFolderListing* listing = CleanerFolderListing(folder.c_str());
        ASSERT_NE(listing, nullptr);
        // Files that come or go after the listing are seen as the listing has them.
        testsupport::WriteFileText(late, "2");
        fs::remove(a);
        const struct {
            std::string path;
            int kind;
            BOOL exists, existsOrFolder;
        } cases[] = {
            {a, 1, TRUE, TRUE},
            {late, 0, FALSE, FALSE},
            {sub, 2, FALSE, TRUE},
            {dir.file("A.AVI"), 0, FALSE, FALSE}, // names as they are written
            {link, -1, FALSE, FALSE},             // a link: its target is gone now
            {dangling, -1, FALSE, FALSE},
            {dir.str() + "/./late.avi", -1, TRUE, TRUE},       // not plain: the file system
            {dir.str() + "/nofolder/x.avi", -1, FALSE, FALSE}, // a folder that cannot be listed
            {a, 1, TRUE, TRUE},                                // the listed folder again, then
            {folder + "..", -1, FALSE, TRUE},                  // names of it that are not plain
            {folder + ".", -1, FALSE, TRUE},
            {folder + "a.avi\\x", -1, FALSE, FALSE},
            {folder, -1, FALSE, TRUE},
            {sub + "/", -1, FALSE, TRUE},
            {sub + "/x.avi", 0, FALSE, FALSE}, // an empty listed folder
            {late, 0, FALSE, FALSE},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            EXPECT_EQ(CleanerListedKind(c.path.c_str()), c.kind);
            EXPECT_EQ(CHardDiskCleaner::PathExists(c.path.c_str(), FALSE), c.exists);
            EXPECT_EQ(CHardDiskCleaner::PathExists(c.path.c_str(), TRUE), c.existsOrFolder);
        }
        EXPECT_EQ(CleanerFolderListing(folder.c_str()), listing); // listed once
    }
    // After the search every look reads the file system again.
    EXPECT_TRUE(CHardDiskCleaner::PathExists(late.c_str(), FALSE));
    EXPECT_FALSE(CHardDiskCleaner::PathExists(a.c_str(), FALSE));
}

TEST(CleanerPaths, WaveProjectNamesAreThoseTheFolderSearchForThemLists) {
    for (const char* name : {"a.HDP",
                             "a.hdp",
                             "A.Hdp",
                             ".hdp",
                             "hdp",
                             "a.HDP.",
                             "a.HDPX",
                             "a.HD",
                             "a_HDP",
                             "a.hdp.avi",
                             "a..hdp",
                             "",
                             ".",
                             "..",
                             "\xc3\xa4.hdp",
                             "\xc3\xa4.H\xc3\xa4P",
                             "a.\xc4\xb0" "DP",
                             "a.hdp\xc3\xa4",
                             "x.HDP ",
                             "x .HDP"})
        EXPECT_EQ(CHardDiskCleaner::IsWaveProjectName(name), win32::MatchFileNamePattern("*.HDP", name))
            << name;
}

TEST(CleanerPaths, AShortFileRecordAfterAFullOneReadsZerosWhereItEnds) {
    // LIST "phys" { "file" (whole record: folder and name), "file" (cut after its folder) }; the
    // folder field starts at 1520, the name at 1780.
    const auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto chunk = [&](const char* id, const std::string& data) {
        std::string c(id, 4);
        put32(c, static_cast<uint32_t>(data.size()));
        return c + data + (data.size() % 2 ? std::string(1, '\0') : std::string());
    };
    std::string full(2296, '\0'), cut(1600, '\0');
    full.replace(1520, 3, "/a/");
    full.replace(1780, 5, "x.avi");
    cut.replace(1520, 3, "/b/");
    const std::string form = chunk("LIST", "phys" + chunk("file", full) + chunk("file", cut));
    std::vector<std::unique_ptr<_t_projectFindInfo>> list;
    ASSERT_TRUE(CHardDiskCleaner::ReadReferencedFilesIn(
        "/p/Film.OVQ", reinterpret_cast<const uint8_t*>(form.data()), form.size(), &list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->path[0], "/a/x.avi");
    EXPECT_STREQ(list[0]->path[1], "/p/Film.OVQ");
    EXPECT_STREQ(list[1]->path[0], ""); // no name: nothing of the first record's
    EXPECT_STREQ(list[1]->path[1], "/p/Film.OVQ");
}

TEST(CleanerPaths, AListingFindsEachOfManyNamesAndOnlyThoseWrittenSo) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.str() + "/";
    std::set<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.insert((i % 3 ? "n" : "Clip_") + std::to_string(i) + (i % 2 ? ".avi" : ""));
    for (const std::string& n : names)
        testsupport::WriteFileText(folder + n, "");
    CHDCListingScope scope;
    const CHDCFolderListing* listing = CleanerFolderListing(folder.c_str());
    ASSERT_NE(listing, nullptr);
    for (size_t i = 0; i < listing->entries.size(); ++i)
        EXPECT_EQ(listing->Find(listing->entries[i].name.c_str()), static_cast<int>(i));
    for (const std::string& n : names)
        EXPECT_EQ(CleanerListedKind((folder + n).c_str()), 1) << n;
    for (const char* missing : {"n1", "N2", "n2x", "n", "", "clip_0", "Clip_0.avi", "n301", "n1.AVI"})
        EXPECT_EQ(listing->Find(missing), -1) << missing;
}

TEST(CleanerPaths, EntriesOfListedFilesAreWhatTheNamesAreWhenTheEntriesAreMade) {
    // Names the search's listing has as regular files, changed after the listing: each entry is
    // made as the file system has the name now, the same as without any listing.
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.str() + "/";
    const char* names[] = {"kept.avi", "grown.avi", "fifo.avi", "link.avi",
                           "gone.avi", "held.avi",  "sub.avi"};
    for (const char* n : names)
        testsupport::WriteFileText(folder + n, "12345");
    struct Made {
        bool made;
        int64_t size;
        int flags;
        bool operator==(const Made&) const = default;
    };
    std::map<std::string, Made> inSearch, outside;
    {
        CHDCListingScope scope;
        ASSERT_NE(CleanerFolderListing(folder.c_str()), nullptr);
        testsupport::WriteFileText(folder + "grown.avi", "123456789");
        fs::remove(folder + "fifo.avi");
        ASSERT_EQ(mkfifo((folder + "fifo.avi").c_str(), 0600), 0); // never opened: it would wait
        fs::remove(folder + "link.avi");
        fs::create_symlink(folder + "grown.avi", folder + "link.avi");
        fs::remove(folder + "gone.avi");
        fs::remove(folder + "sub.avi");
        fs::create_directory(folder + "sub.avi");
        for (const char* n : names)
            ASSERT_TRUE(CleanerListedRegularFile((folder + n).c_str())) << n;
        HANDLE held = CreateFileA((folder + "held.avi").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const auto makeAll = [&](std::map<std::string, Made>& out) {
            CHardDiskCleaner c;
            for (const char* n : names) {
                IDelFile* e = c.CreateEntry((folder + n).c_str(), nullptr, 0, -1, nullptr);
                out[n] = {e != nullptr, e ? e->GetSize() : -1, e ? e->GetFlags() : 0};
            }
        };
        makeAll(inSearch);
        // Listings are per thread: another thread has none and asks the file system.
        std::thread([&] { makeAll(outside); }).join();
        CloseHandle(held);
    }
    const std::map<std::string, Made> expected = {
        {"kept.avi", {true, 5, 0}},
        {"grown.avi", {true, 9, 0}},
        {"fifo.avi", {false, -1, 0}},
        {"link.avi", {true, static_cast<int64_t>((folder + "grown.avi").size()), 0}}, // the link's own size
        {"gone.avi", {false, -1, 0}},
        {"held.avi",
         {true, 5, static_cast<int>(HDC_FLAG_IN_USE)}}, // our handle denies the open without sharing
        {"sub.avi", {false, -1, 0}},
    };
    for (const auto& [name, made] : expected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inSearch[name] == made)
            << inSearch[name].made << " " << inSearch[name].size << " " << inSearch[name].flags;
        EXPECT_TRUE(outside[name] == made)
            << outside[name].made << " " << outside[name].size << " " << outside[name].flags;
    }
}

TEST(CleanerPaths, EntrySetsKeepOrderAndMembersAtEverySize) {
    std::vector<std::unique_ptr<CDelFileBase>> files;
    for (int i = 0; i < 150; ++i)
        files.push_back(std::make_unique<CDelFileBase>(("/s/" + std::to_string(i)).c_str(), 0));
    for (size_t count : {0u, 1u, 8u, 9u, 20u, 64u, 65u, 150u}) {
        SCOPED_TRACE(count);
        CDelFileSet set;
        for (size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(set.Insert(files[i].get()));
            EXPECT_FALSE(set.Insert(files[i].get())); // twice: once in the set
        }
        EXPECT_EQ(set.Size(), count);
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(set.Contains(files[i].get()), i < count);
        // Taking out the first keeps the others in their order.
        if (count > 0) {
            set.Remove(files[0].get());
            set.Remove(files[0].get());
            EXPECT_FALSE(set.Contains(files[0].get()));
            std::vector<IDelFile*> expected;
            for (size_t i = 1; i < count; ++i)
                expected.push_back(files[i].get());
            EXPECT_EQ(std::vector<IDelFile*>(set.begin(), set.end()), expected);
            EXPECT_TRUE(set.Insert(files[0].get()));
            EXPECT_TRUE(set.Contains(files[0].get()));
            EXPECT_EQ(*(set.end() - 1), files[0].get());
        }
    }
}
