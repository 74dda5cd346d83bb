// The deletion assistant over the python-built tree: the page flow with scripted answers, the
// notifications carried from the search thread in their order, the ticks and the summary (the
// sizes checked against stat), and the deletion watched by inotifywait, with the files that
// cannot go listed and the disc-image folder emptied.
#include "dialogs/HardDiskCleaningDlg.h"

#include "../RequesterTestSupport.h"
#include "core/ConfiguredDirectories.h"
#include "dialogs/ProjectDialogServices.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const char* kMaker = MOVANTO_SOURCE_DIR "/tests/movanto/dialogs/cleaner/make_cleaner_tree.py";

// Delivers what is waiting for this thread's windows.
void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

std::string Text(CWnd* w) {
    if (!w)
        return "(none)";
    CString t;
    w->GetWindowText(t);
    return t.GetString();
}

// The answers of one test: file boxes get files (empty: cancelled), requesters the next button of
// the script (1 when it runs out); every question is kept.
struct Script {
    std::vector<std::string> files;
    std::vector<int> buttons;
    size_t next = 0;
    int dialogAnswer = IDCANCEL; // the modal dialogs the assistant opens
    int Answer(const win32::Question& q) {
        if (q.kind == "OpenFileName" || q.kind == "SaveFileName") {
            if (files.empty())
                return IDCANCEL;
            std::string all;
            for (const auto& f : files)
                all += (all.empty() ? "" : "\n") + f;
            *q.pathAnswer = all;
            return IDOK;
        }
        if (q.kind.rfind("Dialog:", 0) == 0)
            return dialogAnswer;
        return next < buttons.size() ? buttons[next++] : 1;
    }
};

class CleaningWizard : public RequesterTest {
protected:
    void SetUp() override {
        RequesterTest::SetUp();
        for (int kind : {CONFIGURED_DIR_TEMP, CONFIGURED_DIR_CAPTURE, CONFIGURED_DIR_EXPORT}) {
            char old[MAX_PATH] = {};
            GetConfiguredDirectory(kind, nullptr, old, MAX_PATH, 0);
            saved_[kind] = old;
        }
        root_ = tree_.str();
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 " + std::string(kMaker) + " " + root_), 0);
        SetConfiguredDirectory(CONFIGURED_DIR_TEMP, nullptr, (root_ + "/temp/").c_str(), 0);
        SetConfiguredDirectory(CONFIGURED_DIR_CAPTURE, nullptr, (root_ + "/capture/").c_str(), 0);
        SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (root_ + "/export/").c_str(), 0);
        ASSERT_TRUE(owner_.CreateEx(0, nullptr, "Movanto", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr));
    }
    void TearDown() override {
        owner_.DestroyWindow();
        for (auto& [kind, old] : saved_)
            SetConfiguredDirectory(kind, nullptr, old.c_str(), 0);
        RequesterTest::TearDown();
    }
    std::string P(const std::string& rel) const { return root_ + "/" + rel; }

    // Opens the assistant modeless on the owner.
    void Open(CHardDiskCleaningDlg& w) {
        ASSERT_TRUE(w.CreateModeless(IDD_HDC_WIZARD, &owner_));
        ASSERT_EQ(w.GetPageCount(), 4);
        ASSERT_NE(w.GetResultList(), nullptr) << "the skin makes the result list";
        // Set up from its skin section: the view mode and the columns.
        ASSERT_EQ(w.GetResultList()->GetView()->GetViewMode(), 2);
        EXPECT_EQ(w.GetResultList()->GetView()->GetColumnTitles(), "\"\",\"Nom de fichier\",\"Taille\"");
        w.ShowWindow(SW_SHOW);
    }
    // Presses a button of the assistant or of a page, as its page sends it.
    static void Press(CHardDiskCleaningDlg& w, int id) {
        w.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // Lets the search run to its end and its notifications arrive (polled, bounded).
    static void Settle(CHardDiskCleaningDlg& w) {
        for (int i = 0; i < 20000 && (w.Cleaner().IsSearching() || w.GetCurrentPageIndex() == HDC_PAGE_SEARCH); ++i) {
            Pump();
            Sleep(1);
        }
        Pump();
    }
    // Searches for chosen files (relative) in the projects folder.
    void SearchChosen(CHardDiskCleaningDlg& w, const std::vector<std::string>& rel) {
        for (const auto& r : rel)
            w.Settings().chosenFiles.Add(P(r).c_str());
        w.Settings().scanFolders.RemoveAll();
        w.Settings().scanFolders.Add(P("projects").c_str());
        Press(w, IDC_HDC_NEXT);
        Settle(w);
    }
    static std::vector<CHDCleaningWOXTLCItem*> Items(CHardDiskCleaningDlg& w) {
        std::vector<CHDCleaningWOXTLCItem*> items;
        CHDCleaningWOXTLCListBox* list = w.GetResultList();
        for (CWOX_WOXTLCViewItem* i = list->GetFirstChildItem(nullptr); i; i = list->GetNextItem(i))
            items.push_back(dynamic_cast<CHDCleaningWOXTLCItem*>(i));
        return items;
    }
    static std::set<std::string> Ticked(CHardDiskCleaningDlg& w) {
        std::set<std::string> t;
        for (CHDCleaningWOXTLCItem* item : Items(w))
            if (w.GetResultList()->GetView()->IsChecked(item))
                t.insert(item->GetEntry()->GetPath());
        return t;
    }
    static void Tick(CHardDiskCleaningDlg& w, const std::string& path, BOOL on) {
        for (CHDCleaningWOXTLCItem* item : Items(w))
            if (path == item->GetEntry()->GetPath())
                w.GetResultList()->SetItemChecked(item, on, TRUE);
    }

    testsupport::ScopedTempDir tree_;
    std::string root_;
    std::map<int, std::string> saved_;
    CWnd owner_;
};

} // namespace

TEST_F(CleaningWizard, FirstPageTextsButtonsAndDefaults) {
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    EXPECT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_CHOICE);
    EXPECT_EQ(Text(&w), "Assistant de suppression");
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_NEXT)), "Continuer");
    EXPECT_EQ(Text(w.FindControl(IDCANCEL)), "Annuler");
    EXPECT_FALSE(w.FindControl(IDC_HDC_BACK)->IsWindowEnabled());
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_TEXT_CHOSEN)).rfind("Choisissez cette option", 0), 0u);
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_NOTHING_TEXT)), "Aucun fichier obsolète trouvé.");
    // The settings start from their defaults: the export folder, sub-folders, mode 0.
    ASSERT_EQ(w.Settings().scanFolders.GetSize(), 1);
    EXPECT_EQ(std::string(w.Settings().scanFolders[0]), std::string(w.Settings().defaultFolders[0]));
    EXPECT_EQ(w.Settings().flags, HDC_FLAG_SUBFOLDERS);
    EXPECT_EQ(w.Settings().mode, HDC_MODE_CHOSEN_FILES);
    EXPECT_EQ(w.FindControl(IDC_HDC_MODE_CHOSEN)->SendMessage(BM_GETCHECK), BST_CHECKED);
    // The radio buttons move the mode at once.
    w.FindControl(IDC_HDC_MODE_CHOSEN)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    w.FindControl(IDC_HDC_MODE_SEARCH)->SendMessage(BM_SETCHECK, BST_CHECKED);
    Press(w, IDC_HDC_MODE_SEARCH);
    EXPECT_EQ(w.Settings().mode, HDC_MODE_OBSOLETE);
    // The search page's progress bar is the assistant's, placed by the skin under the wait text
    // and inside the page.
    ASSERT_NE(w.Progress().GetSafeHwnd(), nullptr);
    CWnd* search = w.GetPage(HDC_PAGE_SEARCH);
    EXPECT_EQ(::GetParent(w.Progress().GetSafeHwnd()), search->GetSafeHwnd());
    CRect page, bar, wait;
    search->GetClientRect(&page);
    w.Progress().GetWindowRect(&bar);
    w.FindControl(IDC_HDC_WAIT)->GetWindowRect(&wait);
    search->ScreenToClient(&bar);
    search->ScreenToClient(&wait);
    EXPECT_GT(bar.Width(), 100);
    EXPECT_GT(bar.Height(), 4);
    EXPECT_GE(bar.top, wait.bottom);
    EXPECT_LE(bar.right, page.right);
    EXPECT_LE(bar.bottom, page.bottom);
    // The file-type pictures of the skin.
    EXPECT_NE(w.GetImageList(), nullptr);
    w.DestroyWindow();
}

// Mode 0: a cancelled file box keeps page 1; files picked lead to the search and its results, and
// "Retour" forgets them again.
TEST_F(CleaningWizard, FileBoxCancelledStaysPickedFilesSearchAndAreForgottenOnReturn) {
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    w.Settings().scanFolders.RemoveAll();
    w.Settings().scanFolders.Add(P("projects").c_str());
    Press(w, IDC_HDC_NEXT);
    EXPECT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_CHOICE);
    ASSERT_EQ(answers.Of("OpenFileName").size(), 1u);
    EXPECT_EQ(answers.Of("OpenFileName")[0].caption, "Sélectionner le fichier à supprimer");

    script.files = {P("projects/Film.OVQ")};
    Press(w, IDC_HDC_NEXT);
    EXPECT_EQ(w.Settings().flags & HDC_FLAG_FILES_FROM_BOX, HDC_FLAG_FILES_FROM_BOX);
    Settle(w);
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_NEXT)), "Supprimer");
    EXPECT_TRUE(w.FindControl(IDC_HDC_BACK)->IsWindowEnabled());
    Press(w, IDC_HDC_BACK);
    EXPECT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_CHOICE);
    EXPECT_EQ(w.Settings().chosenFiles.GetSize(), 0);
    EXPECT_EQ(w.Settings().flags & HDC_FLAG_FILES_FROM_BOX, 0);

    // Files set beforehand (as the extended settings do) stay.
    w.Settings().chosenFiles.Add(P("projects/Film.OVQ").c_str());
    Press(w, IDC_HDC_NEXT);
    Settle(w);
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);
    Press(w, IDC_HDC_BACK);
    EXPECT_EQ(w.Settings().chosenFiles.GetSize(), 1);
    w.DestroyWindow();
}

// Exactly the results without remarks start ticked; the summary gives their number and the size
// that stat adds up; ticking updates it at once; "Sélectionner tout" never ticks a file in use.
TEST_F(CleaningWizard, ResultsTickedWithoutRemarksAndTheSummaryIsStatsSum) {
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    SearchChosen(w, {"projects/Film.OVQ", "projects/Disc.DIP"});
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);
    std::set<std::string> withoutRemarks, all;
    for (CHDCleaningWOXTLCItem* item : Items(w)) {
        all.insert(item->GetEntry()->GetPath());
        if (HasNoRemarks(item))
            withoutRemarks.insert(item->GetEntry()->GetPath());
    }
    ASSERT_FALSE(withoutRemarks.empty());
    ASSERT_NE(withoutRemarks, all) << "the tree has results with remarks";
    EXPECT_EQ(Ticked(w), withoutRemarks);

    auto statSum = [](const std::set<std::string>& files) {
        std::string list, out;
        for (const auto& f : files)
            list += " '" + f + "'";
        testsupport::RunCommand("stat -c %s" + list + " | awk '{s+=$1} END {printf \"%d\", s}'", &out);
        return std::stoll(out);
    };
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_SUMMARY)),
              std::string(FormatCleaningSummary(static_cast<long>(withoutRemarks.size()), statSum(withoutRemarks))));
    // One more tick: the summary follows at once.
    std::string extra;
    for (const auto& p : all)
        if (!withoutRemarks.count(p))
            extra = p;
    Tick(w, extra, TRUE);
    std::set<std::string> more = withoutRemarks;
    more.insert(extra);
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_SUMMARY)),
              std::string(FormatCleaningSummary(static_cast<long>(more.size()), statSum(more))));
    Press(w, IDC_HDC_SELECT_NONE);
    EXPECT_TRUE(Ticked(w).empty());
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_SUMMARY)), std::string(FormatCleaningSummary(0, 0)));
    Press(w, IDC_HDC_SELECT_ALL);
    EXPECT_EQ(Ticked(w), all);
    // The remark box holds the general text: some results have remarks.
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_REMARKS)).rfind("Il existe des remarques", 0), 0u);
    w.DestroyWindow();
}

TEST_F(CleaningWizard, NothingFoundShowsPageFourAndReturnsToPageOne) {
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    fs::create_directories(P("empty"));
    w.Settings().mode = HDC_MODE_OBSOLETE;
    w.Settings().scanFolders.RemoveAll();
    w.Settings().scanFolders.Add(P("empty").c_str());
    ClearRecordedProjectDialogCalls();
    Press(w, IDC_HDC_NEXT);
    Settle(w);
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_NOTHING);
    // The search for superfluous files is counted.
    EXPECT_EQ(RecordedProjectDialogCalls(),
              (std::vector<std::string>{"countUsage:MODULES/UseCleaningAssistentWasteSearch"}));
    EXPECT_FALSE(w.FindControl(IDC_HDC_NEXT)->IsWindowEnabled());
    EXPECT_TRUE(w.FindControl(IDC_HDC_BACK)->IsWindowEnabled());
    Press(w, IDC_HDC_BACK);
    EXPECT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_CHOICE);
    w.DestroyWindow();
}

// "Supprimer": nothing ticked asks and deletes nothing; "Non" to the confirmation keeps all; one
// file is asked for by name, several by number; "Oui" deletes exactly the ticked files and the
// emptied disc-image folder (inotifywait sees it), every other file keeps its sha256sum, and the
// assistant closes.
TEST_F(CleaningWizard, DeletionAsksThenDeletesExactlyTheTickedFilesWatchedByInotify) {
    ASSERT_TRUE(testsupport::HaveTool("inotifywait"));
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    SearchChosen(w, {"projects/Film.OVQ", "projects/Disc.DIP"});
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);

    Press(w, IDC_HDC_SELECT_NONE);
    const size_t before = answers.asked.size();
    Press(w, IDC_HDC_NEXT);
    EXPECT_EQ(answers.asked.size(), before);
    EXPECT_FALSE(w.DeletionRan());
    EXPECT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);

    const std::string one = P("projects/Film_BAK.OV_");
    Tick(w, one, TRUE);
    script.buttons = {2}; // "Non"
    Press(w, IDC_HDC_NEXT);
    ASSERT_GT(answers.asked.size(), before);
    EXPECT_NE(answers.asked.back().text.find("le fichier Film_BAK.OV_"), std::string::npos)
        << answers.asked.back().text;
    EXPECT_FALSE(w.DeletionRan());
    EXPECT_TRUE(fs::exists(one));

    // Everything but the files in use: the disc image's two files among them.
    Press(w, IDC_HDC_SELECT_ALL);
    const std::set<std::string> ticked = Ticked(w);
    ASSERT_TRUE(ticked.count(P("temp/DVD Image Mydisc/VTS_01_1.VOB")));
    ASSERT_TRUE(ticked.count(P("temp/DVD Image Mydisc/VIDEO_TS.IFO")));

    const std::string sums = root_ + ".sums", log = root_ + ".deleted", ready = root_ + ".watching";
    ASSERT_EQ(testsupport::RunCommand("cd '" + root_ + "' && find . -type f -print0 | sort -z | xargs -0 sha256sum > '" +
                                      sums + "'"),
              0);
    const int watcher = testsupport::StartBackground("inotifywait -m -r -e delete --format '%w%f' '" + root_ +
                                                     "' > '" + log + "' 2> '" + ready + "'");
    ASSERT_GT(watcher, 0);
    for (int i = 0; i < 1000 && testsupport::ReadFileText(ready).find("established") == std::string::npos; ++i)
        Sleep(10);
    script.buttons = {1, 1, 1}; // "Ignorer" if asked, then "Oui"
    script.next = 0;
    const size_t askedBefore = answers.asked.size();
    Press(w, IDC_HDC_NEXT);
    EXPECT_TRUE(w.DeletionRan());
    EXPECT_TRUE(w.GetStayedFiles().empty());
    EXPECT_FALSE(w.IsWindowVisible()) << "the assistant closed";
    bool askedByNumber = false;
    for (size_t i = askedBefore; i < answers.asked.size(); ++i)
        askedByNumber = askedByNumber ||
                        answers.asked[i].text.find("supprimer les " + std::to_string(ticked.size()) + " fichiers") !=
                            std::string::npos;
    EXPECT_TRUE(askedByNumber);
    const std::string marker = root_ + "/marker";
    testsupport::WriteFileText(marker, "m");
    DeleteFileA(marker.c_str());
    for (int i = 0; i < 1000 && testsupport::ReadFileText(log).find(marker) == std::string::npos; ++i)
        Sleep(10);
    testsupport::StopProcess(watcher);
    std::set<std::string> deleted, expected = ticked;
    expected.insert(P("temp/DVD Image Mydisc")); // inotify names the folder without a separator
    std::istringstream lines(testsupport::ReadFileText(log));
    for (std::string line; std::getline(lines, line);) {
        while (line.size() > 1 && line.back() == '/')
            line.pop_back();
        if (line != marker)
            deleted.insert(line);
    }
    EXPECT_EQ(deleted, expected);
    EXPECT_FALSE(fs::exists(P("temp/DVD Image Mydisc")));
    EXPECT_EQ(testsupport::RunCommand("cd '" + root_ + "' && sha256sum --quiet --ignore-missing -c '" + sums + "'"), 0);
    fs::remove(sums);
    fs::remove(log);
    fs::remove(ready);
    w.DestroyWindow();
}

// A ticked file that cannot be deleted (read-only for the file layer) is named, the others go,
// the assistant stays open and searches again: the file that stayed is a result again.
TEST_F(CleaningWizard, FailedDeletionListsWhatStayedAndRefreshesTheResults) {
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    SearchChosen(w, {"projects/Film.OVQ"});
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);
    Press(w, IDC_HDC_SELECT_NONE);
    const std::string stuck = P("projects/Film_BAK.OV_"), goes = P("projects/Film_BAK3.OV_");
    Tick(w, stuck, TRUE);
    Tick(w, goes, TRUE);
    ASSERT_EQ(Ticked(w), (std::set<std::string>{stuck, goes}));
    chmod(stuck.c_str(), 0444);
    ClearRecordedProjectDialogCalls();
    script.buttons = {1, 1, 1};
    Press(w, IDC_HDC_NEXT);
    EXPECT_TRUE(w.DeletionRan());
    EXPECT_EQ(w.GetStayedFiles(), (std::vector<std::string>{stuck}));
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_FALSE(fs::exists(goes));
    EXPECT_NE(answers.asked.back().text.find(stuck), std::string::npos) << "the file that stayed is named";
    // Only what went is counted.
    std::vector<std::string> counted;
    for (const std::string& c : RecordedProjectDialogCalls())
        if (c.find("CleaningAssistent_FileTypes") != std::string::npos)
            counted.push_back(c);
    EXPECT_EQ(counted, (std::vector<std::string>{"countUsage:CleaningAssistent_FileTypes/.OV_"}));
    EXPECT_TRUE(w.IsWindowVisible());
    Settle(w);
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);
    bool listed = false, goneListed = false;
    for (CHDCleaningWOXTLCItem* item : Items(w)) {
        listed = listed || stuck == item->GetEntry()->GetPath();
        goneListed = goneListed || goes == item->GetEntry()->GetPath();
    }
    EXPECT_TRUE(listed);
    EXPECT_FALSE(goneListed);
    chmod(stuck.c_str(), 0644);
    w.DestroyWindow();
}

// The notifications fired on another thread reach the list and the search page in their order;
// the clearing on the window's thread drops what is still queued of the search before.
TEST_F(CleaningWizard, NotificationsFromTheSearchThreadArriveInOrderAndOlderOnesAreDropped) {
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    CDelFile a(P("media/clip1.avi").c_str(), 0), b(P("media/clip2.avi").c_str(), 0);
    b.SetParent(&a);
    const CWOX_Sender s(&w.Cleaner(), 0);
    std::thread search([&] {
        w.OnProgressRange(s, 0, 10);
        w.OnResultAdded(s, &a);
        w.OnResultAdded(s, &b);
        w.OnResultRemoved(s, &a);
        w.OnResultAdded(s, &a);
        w.OnSearchPhase(s, 1);
        for (int i = 0; i < 3; ++i)
            w.OnProgressStep(s);
        w.OnFolderChanged(s, "/m");
    });
    search.join();
    EXPECT_TRUE(Items(w).empty()) << "nothing is applied off the window's thread";
    Pump();
    std::vector<IDelFile*> order;
    for (CHDCleaningWOXTLCItem* item : Items(w))
        order.push_back(item->GetEntry());
    EXPECT_EQ(order, (std::vector<IDelFile*>{&b, &a}));
    EXPECT_EQ(w.Progress().GetPos(), 3);
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_WAIT)), "Analyse des éléments dépendants du fichier...");
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_FOLDER)), "/m");

    // Queued, then cleared before the window's thread got to them.
    std::thread late([&] {
        w.OnResultAdded(s, &b);
        w.OnSearchPhase(s, 0);
    });
    late.join();
    w.Cleaner().ClearResults();
    EXPECT_TRUE(Items(w).empty());
    Pump();
    EXPECT_TRUE(Items(w).empty()) << "the older search's notifications were dropped";
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_WAIT)), "Analyse des éléments dépendants du fichier...");
    w.DestroyWindow();
}

// "Stop" after the search ended but before its notifications arrived: page 1 stays.
TEST_F(CleaningWizard, StopKeepsPageOneEvenWhenTheFinishIsStillQueued) {
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    w.Settings().chosenFiles.Add(P("projects/Film.OVQ").c_str());
    Press(w, IDC_HDC_NEXT);
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_SEARCH);
    EXPECT_FALSE(w.FindControl(IDC_HDC_NEXT)->IsWindowEnabled());
    EXPECT_FALSE(w.FindControl(IDC_HDC_BACK)->IsWindowEnabled());
    ASSERT_TRUE(w.Cleaner().WaitForSearchThread(INFINITE));
    Press(w, IDC_HDC_STOP);
    EXPECT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_CHOICE);
    Pump();
    EXPECT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_CHOICE);
    w.DestroyWindow();
}

// "Avancé..." runs the extended settings on the settings group, "Toutes les remarques..." the
// dialog of all remarks with every result's remark.
TEST_F(CleaningWizard, AdvancedAndAllRemarksOpenTheirDialogs) {
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    Press(w, IDC_HDC_ADVANCED);
    ASSERT_FALSE(answers.asked.empty());
    EXPECT_EQ(answers.asked.back().kind.rfind("Dialog:", 0), 0u);
    EXPECT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_CHOICE);
    SearchChosen(w, {"projects/Film.OVQ", "projects/Disc.DIP"});
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);
    Press(w, IDC_HDC_ALL_REMARKS);
    EXPECT_EQ(answers.asked.back().kind, "Dialog:Assistant de suppression - Tous les conseils");
    w.DestroyWindow();
}

// Run as the main window's command does: modal, closed with "Annuler", deleted afterwards.
TEST_F(CleaningWizard, ModalRunEndsWithAnnuler) {
    Script script;
    std::vector<std::string> shown;
    ScopedAnswers answers([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) == 0) {
            shown.push_back(q.kind);
            return IDCANCEL;
        }
        return script.Answer(q);
    });
    EXPECT_EQ(RunHardDiskCleaningWizard(), IDCANCEL);
    EXPECT_EQ(shown, (std::vector<std::string>{"Dialog:Assistant de suppression"}));
}

// A file another process holds (fuser names it) is a result that "Sélectionner tout" never ticks,
// and the summary leaves it out.
TEST_F(CleaningWizard, FileHeldElsewhereIsNeverTicked) {
    ASSERT_TRUE(testsupport::HaveTool("fuser"));
    const std::string held = P("media/held.avi"), ready = P("peer.ready");
    const int peer = testsupport::StartBackground("/usr/bin/python3 -c \"import time; f=open('" + held +
                                                  "','rb'); open('" + ready +
                                                  "','w').close(); time.sleep(60)\" >/dev/null 2>&1");
    ASSERT_TRUE(testsupport::WaitForFile(ready, 10000));
    EXPECT_EQ(testsupport::RunCommand("fuser -s '" + held + "' 2>/dev/null"), 0);
    Script script;
    ScopedAnswers answers([&](const win32::Question& q) { return script.Answer(q); });
    CHardDiskCleaningDlg w(&owner_);
    Open(w);
    SearchChosen(w, {"projects/sub/Other.OVQ"});
    ASSERT_EQ(w.GetCurrentPageIndex(), HDC_PAGE_RESULTS);
    Press(w, IDC_HDC_SELECT_ALL);
    std::set<std::string> all;
    long count = 0;
    int64_t total = 0;
    for (CHDCleaningWOXTLCItem* item : Items(w)) {
        all.insert(item->GetEntry()->GetPath());
        if (item->GetEntry()->GetPath() != held) {
            ++count;
            total += item->GetEntry()->GetSize();
        }
    }
    ASSERT_TRUE(all.count(held));
    std::set<std::string> expected = all;
    expected.erase(held);
    EXPECT_EQ(Ticked(w), expected);
    EXPECT_EQ(Text(w.FindControl(IDC_HDC_SUMMARY)), std::string(FormatCleaningSummary(count, total)));
    testsupport::StopProcess(peer);
    w.DestroyWindow();
}
