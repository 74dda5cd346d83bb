// The missing-file dialog as a window (its template's controls dressed by the skin the build
// stages where an installation keeps it, the small kind without "Annuler"), what each button and
// the close box answer, the file dialog behind "Répertoire", and who answers when nobody can.
#include "project/LoadFileMissingDlg.h"

#include "project/PhysicalProjects.h"
#include "project/ProjectLoader.h"

#include "TestSupport.h"

#include "win32/dialog.h"
#include "win32/messagebox.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class LoadFileMissingDlgTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterLoadFileMissingTemplate(); }
    void TearDown() override {
        win32::SetAnswerHook({});
        ForgetImportFolders(nullptr);
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    // The dialog as a window of its own, shown as the modal run would show it.
    static bool Open(CLoadFileMissingDlg& dlg) {
        if (!dlg.CreateModeless(IDD_LOAD_FILE_MISSING, nullptr))
            return false;
        dlg.ShowWindow(SW_SHOW);
        return true;
    }
    static void Click(CWnd& dlg, UINT id) {
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(dlg.GetDlgItem(static_cast<int>(id))->GetSafeHwnd()));
    }
    static std::string TextOf(CWnd& dlg, int id) {
        CWnd* item = dlg.GetDlgItem(id);
        if (!item)
            return "<none>";
        CString text;
        item->GetWindowText(text);
        return static_cast<const char*>(text);
    }
    testsupport::ScopedTempDir dir;
};

// A run from the build tree finds both descriptions where the installed program finds them.
TEST_F(LoadFileMissingDlgTest, BothSkinDescriptionsLieInTheStagedSkinFolder) {
    const std::string folder = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
    EXPECT_EQ(folder, std::string(MOVANTO_BINARY_DIR) + "/share/movanto/Bitmaps/woxgui.4.0/");
    for (const char* name : {LFM_SKIN_DESCRIPTION, LFM_SKIN_DESCRIPTION_SMALL}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + name)) << name;
        EXPECT_TRUE(
            std::filesystem::is_regular_file(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/" + name))
            << name;
    }
}

// The window: the message in its control, the five buttons with their words, the skin's caption
// and placement; the small kind hides "Annuler".
TEST_F(LoadFileMissingDlgTest, WindowShowsTheMessageAndTheButtonsOfItsKind) {
    struct Case {
        int flags;
        const char* words;
        bool cancelShown;
    } cases[] = {
        {LFM_KIND_MOVIE, "Fichier appartenant au film\n'/films/absent.wav'\nintrouvable.", true},
        {0, "Le fichier correspondant à l'effet\n'/films/absent.wav'", true},
        {LFM_KIND_UNATTENDED, "(0 des 3 fichiers ont été chargés).", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        char chosen[MAX_PATH] = {};
        CLoadFileMissingDlg dlg(chosen, "/films/absent.wav", 0, 3, nullptr, c.flags);
        ASSERT_TRUE(Open(dlg));
        EXPECT_EQ(TextOf(dlg, IDC_MISSING_MESSAGE), dlg.GetMessageText());
        EXPECT_NE(dlg.GetMessageText().find(c.words), std::string::npos) << dlg.GetMessageText();
        const std::pair<int, const char*> buttons[] = {{IDC_MISSING_RETRY, "Répéter"},
                                                       {IDC_MISSING_SKIP, "Ignorer"},
                                                       {IDC_MISSING_SKIP_ALL, "Ignorer tout"},
                                                       {IDC_MISSING_DIRECTORY, "Répertoire"},
                                                       {IDC_MISSING_CANCEL, "Annuler"}};
        for (const auto& [id, text] : buttons)
            EXPECT_EQ(TextOf(dlg, id), text) << id;
        CWnd* cancel = dlg.GetDlgItem(IDC_MISSING_CANCEL);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->IsWindowVisible() != FALSE, c.cancelShown);
        UINT ids[5];
        EXPECT_EQ(dlg.GetButtons(ids), c.cancelShown ? 5 : 4);
        // The skin description took the template's controls: the caption it adds, the buttons
        // in its row 34 pixels above the bottom.
        EXPECT_GT(dlg.GetDesigner().GetControlId("IDC_TITLE_CAPTION"), 0);
        EXPECT_EQ(dlg.GetDesigner().GetControlId("IDC_RETRY"), IDC_MISSING_RETRY);
        RECT client{}, retry{};
        dlg.GetClientRect(&client);
        dlg.GetDlgItem(IDC_MISSING_RETRY)->GetWindowRect(&retry);
        dlg.ScreenToClient(&retry);
        EXPECT_EQ(retry.bottom, client.bottom - 10);
        EXPECT_EQ(retry.bottom - retry.top, 24);
        dlg.DestroyWindow();
    }
}

// Each button's answer, the close box's, and the small dialog's where it has no "Annuler".
TEST_F(LoadFileMissingDlgTest, EachButtonAnswersItsCodeAndClosing) {
    struct Case {
        int flags;
        UINT id;
        HRESULT result;
        bool closes;
    } cases[] = {
        {LFM_KIND_MOVIE, IDC_MISSING_RETRY, LFM_RETRY, true},
        {LFM_KIND_MOVIE, IDC_MISSING_SKIP, LFM_SKIP, true},
        {LFM_KIND_MOVIE, IDC_MISSING_SKIP_ALL, LFM_SKIP_ALL, true},
        {LFM_KIND_MOVIE, IDC_MISSING_CANCEL, LFM_CANCEL, true},
        {LFM_KIND_MOVIE, IDCANCEL, LFM_CANCEL, true},
        {LFM_KIND_SMALL, IDCANCEL, LFM_SKIP, true},
        {LFM_KIND_SMALL, IDC_MISSING_SKIP_ALL, LFM_SKIP_ALL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.id);
        char chosen[MAX_PATH] = {};
        CLoadFileMissingDlg dlg(chosen, "/films/absent.wav", 1, 4, nullptr, c.flags);
        ASSERT_TRUE(Open(dlg));
        HWND window = dlg.GetSafeHwnd();
        if (c.id == IDCANCEL)
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        else
            Click(dlg, c.id);
        EXPECT_EQ(dlg.GetResult(), c.result);
        EXPECT_EQ(::IsWindowVisible(window) == FALSE, c.closes);
        EXPECT_EQ(chosen[0], '\0');
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
    }
}

// "Répertoire" asks for the file, starting in the newest folder remembered for another
// arrangement (else this one's, else the missing file's own) under the missing file's name; a
// choice closes with the path, which is remembered for the next files; no choice, or a path too
// long to keep, leaves the dialog open and its answer as it was.
TEST_F(LoadFileMissingDlgTest, DirectoryAsksForTheFileAndKeepsTheDialogOpenWithoutOne) {
    int other = 0, mine = 0;
    ProjektInfo* otherArrangement = reinterpret_cast<ProjektInfo*>(&other);
    ProjektInfo* arrangement = reinterpret_cast<ProjektInfo*>(&mine);
    const std::string found = dir.file("ailleurs/absent.wav");
    struct Case {
        const char* name;
        std::vector<std::string> remembered; // "o:" another arrangement's, "m:" this one's
        std::string answer;                  // empty: cancelled
        std::string proposedFolder;
        HRESULT result;
    } cases[] = {
        {"own folder", {}, found, "/films/", LFM_NEW_LOCATION},
        {"this arrangement's", {"m:/mine/"}, found, "/mine/", LFM_NEW_LOCATION},
        {"another arrangement's first", {"m:/mine/", "o:/other/"}, found, "/other/", LFM_NEW_LOCATION},
        {"cancelled", {}, "", "/films/", 0},
        {"too long", {}, "/" + std::string(300, 'x') + ".wav", "/films/", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetImportFolders(nullptr);
        for (const std::string& r : c.remembered)
            RememberImportFolder(r.c_str() + 2, r[0] == 'o' ? otherArrangement : arrangement);
        std::vector<win32::Question> asked;
        win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q);
            if (q.kind != "FileDialog" || c.answer.empty())
                return IDCANCEL;
            *q.pathAnswer = c.answer;
            return IDOK;
        });
        char chosen[MAX_PATH] = {};
        CLoadFileMissingDlg dlg(chosen, "/films/absent.wav", 0, 2, arrangement, LFM_KIND_MOVIE);
        ASSERT_TRUE(Open(dlg));
        Click(dlg, IDC_MISSING_DIRECTORY);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Charger un fichier appartenant au film...");
        EXPECT_EQ(asked[0].text, c.proposedFolder + "absent.wav\nTous les fichiers (*.*)|*.*||");
        EXPECT_EQ(dlg.GetResult(), c.result);
        const bool closed = c.result == LFM_NEW_LOCATION;
        EXPECT_EQ(dlg.IsWindowVisible() == FALSE, closed);
        EXPECT_EQ(std::string(chosen), closed ? found : "");
        char folder[MAX_PATH] = {};
        int32_t index = 0;
        const bool remembered = NextFolderOfArrangement(folder, &index, arrangement) == S_OK;
        if (closed)
            EXPECT_EQ(std::string(folder), dir.file("ailleurs/"));
        else
            EXPECT_EQ(remembered, !c.remembered.empty() && c.remembered[0][0] == 'm');
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
    }
}

// Answered for the person, the question carries the dialog's message and buttons; "Répertoire"
// without a file asks again; an answer that never decides ends as a close.
TEST_F(LoadFileMissingDlgTest, AnsweredQuestionRunsTheSameChoices) {
    struct Case {
        int flags;
        std::vector<int> answers;
        HRESULT result;
        size_t asked;
    } cases[] = {
        {LFM_KIND_MOVIE, {1}, LFM_RETRY, 1},
        {LFM_KIND_MOVIE, {5}, LFM_CANCEL, 1},
        {LFM_KIND_MOVIE, {4, 3}, LFM_SKIP_ALL, 2}, // no file chosen, then "Ignorer tout"
        {LFM_KIND_MOVIE, {0}, LFM_CANCEL, 1},
        {LFM_KIND_SMALL, {0}, LFM_SKIP, 1},
        {LFM_KIND_SMALL, {5}, LFM_SKIP, 1}, // no fifth button
        {LFM_KIND_MOVIE, {4, 4, 4, 4, 4, 4, 4, 4, 4}, LFM_CANCEL, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.answers.size());
        size_t turn = 0;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind != "CLoadFileMissingDlg")
                return IDCANCEL; // the file dialog: nothing chosen
            EXPECT_EQ(q.buttons.size(), (c.flags & LFM_KIND_SMALL) ? 4u : 5u);
            EXPECT_EQ(q.buttons[3], "Répertoire");
            return turn < c.answers.size() ? c.answers[turn++] : 2;
        });
        char chosen[MAX_PATH] = {};
        EXPECT_EQ(ShowLoadFileMissingDlg(chosen, "/films/absent.wav", 0, 1, nullptr, c.flags), c.result);
        EXPECT_EQ(turn, c.asked);
    }
}

// Without a display and with nothing answering for the person, the file is skipped unasked.
TEST_F(LoadFileMissingDlgTest, NobodyToAskSkipsTheFile) {
    char chosen[MAX_PATH] = {};
    EXPECT_EQ(ShowLoadFileMissingDlg(chosen, "/films/absent.wav", 0, 1, nullptr, LFM_KIND_MOVIE), LFM_SKIP);
    EXPECT_EQ(chosen[0], '\0');
}

} // namespace
