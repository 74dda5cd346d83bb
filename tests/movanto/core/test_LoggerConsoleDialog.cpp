// The logging console's window: what its controls show, how typing and the list act on the
// record, validation on OK, Cancel. The modal loop is played through the answer hook.
#include "core/LoggerConsoleDialog.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"

#include "win32/commctrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Text(HWND hDlg, int id) {
    char buffer[512] = "";
    GetDlgItemTextA(hDlg, id, buffer, sizeof buffer);
    return buffer;
}

// Types into an edit as the user would: the text changes and the dialog hears EN_CHANGE.
void Type(HWND hDlg, int id, const char* text) {
    // SendMessageA returns only after the dialog has handled the change, so a test can read the
    // corrected text straight away.
    SetDlgItemTextA(hDlg, id, text);
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(hDlg, id)));
}

void Select(HWND hDlg, int line) {
    HWND hList = GetDlgItem(hDlg, IDC_LOGGER_ITEM_LIST);
    // LB_SETCURSEL sends no notification of its own, so LBN_SELCHANGE follows by hand; without it
    // the dialog would not learn of the new selection.
    SendMessageA(hList, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDC_LOGGER_ITEM_LIST, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(hList));
}

std::string ListLine(HWND hDlg, int line) {
    // LB_GETTEXT is not told the buffer's size, so listed names must stay below 300 characters.
    char buffer[300] = "";
    SendDlgItemMessageA(hDlg, IDC_LOGGER_ITEM_LIST, LB_GETTEXT, static_cast<WPARAM>(line),
                        reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

class LoggerConsoleDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Probes for the list box class. The skip leaves SetUp at once, and the test body does not
        // run.
        WNDCLASSA wc{};
        if (!GetClassInfoA(nullptr, "ListBox", &wc))
            GTEST_SKIP() << "the window layer has no list box yet";
        m_Data = {};
        m_Data.nLevel = 4;
        m_Data.nMaxFileSize = 1000;
        m_Data.nMaxQueuedBytes = 2000;
        std::strcpy(m_Data.szFileName, "/var/log/movanto.log");
        m_Data.Entries.push_back({nullptr, "zeta item", 2});
        m_Data.Entries.push_back({nullptr, "", 1}); // no name: not listed
        m_Data.Entries.push_back({nullptr, "Alpha item", 3});
    }
    // The hook set by Run holds a pointer to this fixture, so it has to go before the fixture
    // does.
    void TearDown() override { win32::SetAnswerHook(nullptr); }

    // Runs the dialog; `script` plays the user once the dialog is up and answers how it ends.
    int Run(std::function<int(HWND)> script) {
        // One hook answers everything asked while the dialog is up: message boxes are recorded and
        // confirmed, the console's dialog runs the script, and any other question gets its default
        // answer.
        win32::SetAnswerHook([this, script](const win32::Question& q) {
            if (q.kind == "MessageBox") {
                m_Messages.push_back(q.text);
                return IDOK;
            }
            if (q.kind != "Dialog:Logging Console")
                return q.defaultAnswer;
            // DoModal has not returned at this point, so the script gets the live window by
            // looking up its caption.
            HWND hDlg = FindWindowA(WC_DIALOG, "Logging Console");
            EXPECT_NE(hDlg, nullptr);
            // Without a window the answer is Cancel, so DoModal still ends and the test fails on
            // the check above.
            return hDlg ? script(hDlg) : IDCANCEL;
        });
        CLoggerControlDialog dialog;
        return dialog.DoModal(m_Data);
    }

    TLoggerControlData m_Data;
    std::vector<std::string> m_Messages;
};

TEST_F(LoggerConsoleDialogTest, ShowsTheRecordAndCancelKeepsIt) {
    const int result = Run([](HWND hDlg) {
        EXPECT_EQ(Text(hDlg, IDC_LOGGER_FILE), "/var/log/movanto.log");
        EXPECT_EQ(Text(hDlg, IDC_LOGGER_GLOBAL_LEVEL), "4");
        EXPECT_EQ(SendDlgItemMessageA(hDlg, IDC_LOGGER_ITEM_LIST, LB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(ListLine(hDlg, 0), "Alpha item");
        EXPECT_EQ(ListLine(hDlg, 1), "zeta item");
        EXPECT_EQ(SendDlgItemMessageA(hDlg, IDC_LOGGER_ITEM_LIST, LB_GETITEMDATA, 1, 0), 0); // entry index
        EXPECT_EQ(SendDlgItemMessageA(hDlg, IDC_LOGGER_ITEM_LIST, LB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(Text(hDlg, IDC_LOGGER_ITEM_LEVEL), "3");
        char caption[64] = "";
        GetWindowTextA(hDlg, caption, sizeof caption);
        EXPECT_STREQ(caption, "Logging Console");
        // These edits must be gone after Cancel. The model writes item levels straight into the
        // record it is given, so the window has to keep them away from the caller's until OK.
        Select(hDlg, 1);
        Type(hDlg, IDC_LOGGER_ITEM_LEVEL, "0");
        Type(hDlg, IDC_LOGGER_GLOBAL_LEVEL, "1");
        return IDCANCEL;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_Data.Entries[0].nLevel, 2);
    EXPECT_EQ(m_Data.nLevel, 4);
}

TEST_F(LoggerConsoleDialogTest, TypedLevelsAreClampedShownAndStoredOnOk) {
    const int result = Run([](HWND hDlg) {
        Select(hDlg, 1); // "zeta item"
        EXPECT_EQ(Text(hDlg, IDC_LOGGER_ITEM_LEVEL), "2");
        Type(hDlg, IDC_LOGGER_ITEM_LEVEL, "9");
        EXPECT_EQ(Text(hDlg, IDC_LOGGER_ITEM_LEVEL), "5");
        // Moving to another line must not lose the 5 just typed for "zeta item"; both edits are
        // checked in the record after OK.
        Select(hDlg, 0);
        EXPECT_EQ(Text(hDlg, IDC_LOGGER_ITEM_LEVEL), "3");
        Type(hDlg, IDC_LOGGER_ITEM_LEVEL, "1");
        Type(hDlg, IDC_LOGGER_GLOBAL_LEVEL, "2");
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_Data.Entries[0].nLevel, 5);
    EXPECT_EQ(m_Data.Entries[2].nLevel, 1);
    EXPECT_EQ(m_Data.nLevel, 2);
    EXPECT_EQ(m_Data.nMaxFileSize, 1000); // come back unchanged
    EXPECT_EQ(m_Data.nMaxQueuedBytes, 2000);
    EXPECT_TRUE(m_Messages.empty());
}

TEST_F(LoggerConsoleDialogTest, OkWithAGlobalLevelOutOfRangeKeepsTheDialogOpen) {
    const int result = Run([this](HWND hDlg) {
        // The OK click is sent from inside the script, so validation runs while the dialog is up.
        // Each bad text gives one message, and the window has to survive all three for the next
        // Type to work.
        for (const char* bad : {"7", "", "x"}) {
            Type(hDlg, IDC_LOGGER_GLOBAL_LEVEL, bad);
            SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        EXPECT_EQ(m_Messages.size(), 3u);
        EXPECT_EQ(m_Data.nLevel, 4);
        Type(hDlg, IDC_LOGGER_GLOBAL_LEVEL, "3");
        // With a valid 3 in the edit, answering IDOK passes validation and ends the dialog.
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_Data.nLevel, 3);
    ASSERT_FALSE(m_Messages.empty());
    EXPECT_EQ(m_Messages[0], "Please enter an integer between 0 and 5.");
}

// The whole console: the installed dialog lists the registered items, OK sets and stores them.
TEST_F(LoggerConsoleDialogTest, InstalledConsoleAppliesLevels) {
    CLoggerRegistryItem item("Console dialog test item", 1);
    // OK sets the global level of the process, and this fixture does not restore it, so the test
    // does so itself.
    const int32_t oldLevel = GlobalLogGetLevel();
    InstallLoggerControlDialog();
    // Set directly instead of through Run, because here ShowLoggerControlDialog builds the record
    // and opens the installed dialog.
    win32::SetAnswerHook([](const win32::Question& q) {
        if (q.kind != "Dialog:Logging Console")
            return q.defaultAnswer;
        HWND hDlg = FindWindowA(WC_DIALOG, "Logging Console");
        HWND hList = GetDlgItem(hDlg, IDC_LOGGER_ITEM_LIST);
        // Other registered items may be listed too, so the line is searched by its exact name; -1
        // starts at the top. A miss gives LB_ERR, which is negative.
        LRESULT line = SendMessageA(hList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>("Console dialog test item"));
        EXPECT_GE(line, 0);
        Select(hDlg, static_cast<int>(line));
        Type(hDlg, IDC_LOGGER_ITEM_LEVEL, "4");
        return IDOK;
    });
    EXPECT_EQ(ShowLoggerControlDialog(), 0);
    EXPECT_EQ(item.GetLevel(), 4);
    // Overwrites the level in memory first, so the 4 read back can only come from the stored
    // value.
    item.SetLevel(1);
    item.LoadLevel(); // stored in the registry
    EXPECT_EQ(item.GetLevel(), 4);

    win32::SetAnswerHook([](const win32::Question& q) {
        return q.kind == "Dialog:Logging Console" ? IDCANCEL : q.defaultAnswer;
    });
    // 2 differs from the stored 4, so the check after Cancel shows that the level was neither
    // applied nor reloaded.
    item.SetLevel(2);
    EXPECT_EQ(ShowLoggerControlDialog(), -2);
    EXPECT_EQ(item.GetLevel(), 2);
    // The installed dialog, the global level and the stored keys outlast this test, so all three
    // are put back or removed here.
    SetLoggerControlDialog(nullptr);
    GlobalLogSetLevel(oldLevel);
    DeleteAllLoggingKeys();
}

} // namespace
