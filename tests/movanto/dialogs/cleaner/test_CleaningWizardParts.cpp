// The cleaning assistant's window-free parts: the notification queue, the page rules, the
// summary, the deletion with its check of every path (watched from outside by find and
// sha256sum), the emptied disc-image folders, and the file-type icons.
#include "dialogs/CleaningWizardParts.h"

#include "TestSupport.h"

#include <afxcmn.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> FilesUnder(const std::string& root) {
    std::string out;
    testsupport::RunCommand("cd '" + root + "' && find . \\( -type f -o -type l -o -type d \\) | sort", &out);
    std::set<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line != ".")
            names.insert(line.substr(2));
    return names;
}

} // namespace

TEST(CleaningWizardQueue, KeepsFiringOrderAcrossThreadsAndDropsOlderSearches) {
    CHDCEventQueue q;
    // Fired on another thread in this order: searches 1, 2 and 3.
    std::thread firing([&q] {
        for (uint32_t search : {1u, 1u, 2u, 2u, 3u})
            for (int i = 0; i < 100; ++i) {
                THDCEvent e;
                e.kind = THDCEvent::Step;
                e.search = search;
                e.low = i;
                q.Push(e);
            }
    });
    firing.join();
    EXPECT_EQ(q.DropOlderThan(2), 200);
    EXPECT_EQ(q.DropOlderThan(2), 0);
    THDCEvent e;
    std::vector<std::pair<uint32_t, int>> seen;
    while (q.Pop(&e))
        seen.emplace_back(e.search, e.low);
    ASSERT_EQ(seen.size(), 300u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, i < 200 ? 2u : 3u);
        EXPECT_EQ(seen[i].second, static_cast<int>(i % 100));
    }
    EXPECT_FALSE(q.Pop(&e));
    EXPECT_EQ(q.Size(), 0u);
}

TEST(CleaningWizardPages, ButtonsPreviousPageAndNextAction) {
    const struct {
        int index, pages;
        BOOL back, next;
        UINT nextText;
    } buttons[] = {
        {0, 4, FALSE, TRUE, 1633}, {1, 4, FALSE, FALSE, 1633}, {2, 4, TRUE, TRUE, 5344},
        {3, 4, TRUE, FALSE, 1633}, {0, 1, FALSE, FALSE, 1633}, {0, 0, FALSE, FALSE, 1633},
    };
    for (const auto& c : buttons) {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.pages));
        const THDCButtons b = CleaningWizardButtons(c.index, c.pages);
        EXPECT_EQ(b.backEnabled, c.back);
        EXPECT_EQ(b.nextEnabled, c.next);
        EXPECT_EQ(b.nextTextId, c.nextText);
    }
    const int prev[][2] = {{0, -1}, {1, 0}, {2, 0}, {3, 0}};
    for (const auto& p : prev)
        EXPECT_EQ(CleaningWizardPrevPage(p[0]), p[1]) << p[0];
    const struct {
        int current, next, pages;
        THDCNextAction action;
    } next[] = {
        {0, 1, 4, HDC_NEXT_ACTIVATE}, {2, 3, 4, HDC_NEXT_DELETE}, {3, 4, 4, HDC_NEXT_NOTHING},
        {1, 2, 4, HDC_NEXT_ACTIVATE}, {0, 1, 1, HDC_NEXT_NOTHING},
    };
    for (const auto& n : next)
        EXPECT_EQ(CleaningWizardNextAction(n.current, n.next, n.pages), n.action) << n.current << "->" << n.next;
}

TEST(CleaningWizardPages, SummaryCountsAndSizes) {
    const struct {
        long count;
        int64_t total;
        const char* text;
    } cases[] = {
        {0, 0, "0 fichier(s), 0.0 Ko sélectionnés pour la suppression."},
        {1, 1536, "1 fichier(s), 1.5 Ko sélectionnés pour la suppression."},
        {3, 30 * 1024, "3 fichier(s), 30 Ko sélectionnés pour la suppression."},
        {2, 5 * 1024 * 1024, "2 fichier(s), 5.0 Mo sélectionnés pour la suppression."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(FormatCleaningSummary(c.count, c.total)), c.text);
}

TEST(CleaningWizardDeletion, PlanListsEachPathFoldersOnceAndWarnings) {
    const THDCDeletionPlan plan = MakeDeletionPlan({{"/d/VIDEO_TS/VTS_01_1.VOB", TRUE, FALSE},
                                                    {"/d/VIDEO_TS/VTS_01_0.IFO", TRUE, TRUE},
                                                    {"/p/clip.avi", FALSE, TRUE},
                                                    {"", TRUE, TRUE}});
    EXPECT_EQ(plan.paths, (std::vector<std::string>{"/d/VIDEO_TS/VTS_01_1.VOB", "/d/VIDEO_TS/VTS_01_0.IFO",
                                                    "/p/clip.avi"}));
    EXPECT_EQ(plan.from, std::string("/d/VIDEO_TS/VTS_01_1.VOB\0/d/VIDEO_TS/VTS_01_0.IFO\0/p/clip.avi\0\0", 63));
    EXPECT_EQ(plan.folders, (std::vector<std::string>{"/d/VIDEO_TS/"}));
    EXPECT_EQ(plan.warnings, 2);
    EXPECT_EQ(MakeDeletionPlan({}).from, std::string(1, '\0'));
}

// Every path is looked at after the operation: a read-only file stays and is listed, a vanished
// file counts as gone, a link goes without its target, and only what went is counted. The
// disc-image folder that became empty goes, the one still holding a file stays; both are counted.
TEST(CleaningWizardDeletion, ChecksEveryPathAfterwardsAndEmptiesDiscImageFolders) {
    testsupport::ScopedTempDir dir;
    const std::string root = dir.str();
    for (const char* f : {"a/clip.avi", "a/kept.txt", "a/stuck.wav", "img1/VIDEO_TS.VOB", "img2/VTS_01_1.VOB",
                          "img2/other.bin", "outside/target.avi"}) {
        fs::create_directories(fs::path(root + "/" + f).parent_path());
        testsupport::WriteFileText(root + "/" + f, f);
    }
    fs::create_symlink(root + "/outside/target.avi", root + "/a/link.avi");
    // Found as a file, replaced by a link to a file elsewhere before the deletion.
    testsupport::WriteFileText(root + "/outside/swapped.avi", "elsewhere");
    fs::create_symlink(root + "/outside/swapped.avi", root + "/a/was-a-file.avi");
    chmod((root + "/a/stuck.wav").c_str(), 0444); // the file layer leaves read-only files
    const std::string sums = root + "/../" + fs::path(root).filename().string() + ".sums";
    ASSERT_EQ(testsupport::RunCommand("cd '" + root + "' && find . -type f | sort | xargs sha256sum > '" + sums + "'"), 0);

    const THDCDeletionPlan plan = MakeDeletionPlan({{root + "/a/clip.avi", FALSE, FALSE},
                                                    {root + "/a/stuck.wav", FALSE, FALSE},
                                                    {root + "/a/gone-before.avi", FALSE, FALSE},
                                                    {root + "/a/link.avi", FALSE, FALSE},
                                                    {root + "/a/was-a-file.avi", FALSE, FALSE},
                                                    {root + "/img1/VIDEO_TS.VOB", TRUE, FALSE},
                                                    {root + "/img2/VTS_01_1.VOB", TRUE, FALSE}});
    std::vector<std::string> counted;
    auto count = [&](const char* ext) { counted.emplace_back(ext); };
    const THDCDeletionOutcome out = DeletePlannedFiles(nullptr, plan, "Movanto", count);
    EXPECT_EQ(out.stayed, (std::vector<std::string>{root + "/a/stuck.wav"}));
    EXPECT_EQ(out.gone.size(), 6u);
    EXPECT_EQ(counted, (std::vector<std::string>{".avi", ".avi", ".avi", ".avi", ".VOB", ".VOB"}));
    counted.clear();
    EXPECT_EQ(RemoveEmptiedFolders(plan.folders, count), (std::vector<std::string>{root + "/img1/"}));
    EXPECT_EQ(counted, (std::vector<std::string>{".folder", ".folder"}));
    // A folder gone already is not tried again.
    counted.clear();
    EXPECT_TRUE(RemoveEmptiedFolders(plan.folders, count).empty());
    EXPECT_EQ(counted, (std::vector<std::string>{".folder"}));

    // From outside: exactly these names are left, and each file left has its old content.
    EXPECT_EQ(FilesUnder(root), (std::set<std::string>{"a", "a/kept.txt", "a/stuck.wav", "img2", "img2/other.bin",
                                                       "outside", "outside/swapped.avi", "outside/target.avi"}));
    EXPECT_EQ(testsupport::RunCommand("cd '" + root + "' && sha256sum --quiet --ignore-missing -c '" + sums + "'"), 0);
    fs::remove(sums);
    chmod((root + "/a/stuck.wav").c_str(), 0644);
}

TEST(CleaningWizardDeletion, StayedMessageListsThePathsAsText) {
    const CString text = FormatStayedMessage({"/x/100%s.avi", "/x/b.wav"});
    EXPECT_NE(std::string(text).find("/x/100%s.avi\n/x/b.wav\n"), std::string::npos);
    EXPECT_EQ(std::string(text).rfind("Ces fichiers", 0), 0u);
}

TEST(CleaningWizardIcons, TypeIndexesAndTheSkinStrip) {
    // Before the explorer sets its hook: the explorer strips' pictures of the five kinds.
    const struct {
        const char* path;
        int index;
    } cases[] = {{"/p/Film.OVQ", 34}, {"/p/clip.avi", 30},     {"/p/x.Wav", 29},
                 {"/p/a.jpg", 31},    {"/d/VTS_01_1.VOB", 47}, {"/p/readme.txt", -1},
                 {"/p/noext", -1},    {"/p.dir/noext", -1},    {"/p/.", -1},
                 {nullptr, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetFileTypeIconIndex(c.path, 0, 0, 0, 0), c.index) << (c.path ? c.path : "(null)");
    // The hook's answer is taken as it comes, also for types the table does not know.
    static std::vector<std::string> asked;
    SetFileTypeIconIndexHook([](const char* path) {
        asked.push_back(path);
        return 26;
    });
    EXPECT_EQ(GetFileTypeIconIndex("/p/readme.txt", 0, 0, 0, 0), 26);
    EXPECT_EQ(GetFileTypeIconIndex(nullptr, 0, 0, 0, 0), -1);
    SetFileTypeIconIndexHook(nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"/p/readme.txt"}));
    EXPECT_EQ(GetFileTypeIconIndex("/p/clip.avi", 0, 0, 0, 0), 30);
    // The program's small strip holds the explorer's fifty pictures, so every index has one.
    CImageList* images = CreateFileTypeImageList();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetImageCount(), 50);
    delete images;
}
