// The message boxes and questions: button sets and answer codes, the three key schemes of
// remembered answers (checked by python's hashlib and configparser on the settings file), the
// configurable requester's run modes, and questions of worker threads shown by the GUI thread.
#include "RequesterTestSupport.h"

#include "dialogs/FlexReq.h"
#include "dialogs/Req.h"
#include "dialogs/ReqWOXGUI.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/SkinnedRequesters.h"

#include "core/TextHelpers.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr int kTicked = win32::kAnswerTicked;
constexpr int kClosed = win32::kAnswerClosed;

// Runs python on the settings file: prints the "Hidden Dialogs" entries as key=value lines, or
// "NONE" without the section.
std::string HiddenDialogsByPython(const std::string& settings) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        return "NO PYTHON";
    std::string out;
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/dialogs/check_hidden_dialogs.py";
    testsupport::RunCommand(python + " '" + script + "' dump '" + settings + "'", &out);
    return out;
}

std::string PythonKey(const std::string& how, const std::string& a, const std::string& b) {
    std::string out;
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/dialogs/check_hidden_dialogs.py";
    testsupport::RunCommand(testsupport::SystemPython() + " '" + script + "' " + how + " '" + a + "' '" + b + "'",
                            &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

using SkinnedMessageBoxTest = RequesterTest;

TEST_F(SkinnedMessageBoxTest, ButtonSetsAndAnswersFollowTheType) {
    struct Case {
        UINT type;
        int answer;
        int result;
        std::vector<std::string> buttons;
        int defaultAnswer;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, 1, IDOK, {"OK"}, 1},
        {MB_OK, kClosed, IDOK, {"OK"}, 1},
        {MB_OKCANCEL, 1, IDOK, {"OK", "Annuler"}, 1},
        {MB_OKCANCEL, kClosed, IDCANCEL, {"OK", "Annuler"}, 1},
        {MB_ABORTRETRYIGNORE, 2, IDRETRY, {"Annuler", "Répéter", "Ignorer"}, 1},
        {MB_ABORTRETRYIGNORE, 3, IDIGNORE, {"Annuler", "Répéter", "Ignorer"}, 1},
        // No way out but a button: a scripted close takes the default button.
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, kClosed, IDIGNORE, {"Annuler", "Répéter", "Ignorer"}, 3},
        {MB_YESNOCANCEL, 2, IDNO, {"Oui", "Non", "Annuler"}, 1},
        {MB_YESNOCANCEL, kClosed, IDCANCEL, {"Oui", "Non", "Annuler"}, 1},
        {MB_YESNO | MB_DEFBUTTON2, kClosed, IDNO, {"Oui", "Non"}, 2},
        {MB_YESNO, 1, IDYES, {"Oui", "Non"}, 1},
        {MB_RETRYCANCEL, 1, IDRETRY, {"Répéter", "Annuler"}, 1},
        {MB_RETRYCANCEL, 2, IDCANCEL, {"Répéter", "Annuler"}, 1},
        // Unknown bits are ignored: 0x7 is an OK box.
        {0x7 | 0x10000000, 1, IDOK, {"OK"}, 1},
    };
    for (const Case& c : cases) {
        ScopedAnswers answers([&](const win32::Question&) { return c.answer; });
        // Through the core's declaration: the requesters took it over.
        EXPECT_EQ(SkinnedMessageBox("Texte à 100 % fini", c.type, 0), c.result) << c.type << " " << c.answer;
        ASSERT_EQ(answers.asked.size(), 1u);
        const win32::Question& q = answers.asked[0];
        EXPECT_EQ(q.kind, "CReqWOXGUI");
        EXPECT_EQ(q.text, "Texte à 100 % fini");
        EXPECT_EQ(q.buttons, c.buttons) << c.type;
        EXPECT_EQ(q.defaultAnswer, c.defaultAnswer) << c.type;
        EXPECT_TRUE(q.checkText.empty());
    }
}

TEST_F(SkinnedMessageBoxTest, MissingTextsAndTheOutOfMemoryPath) {
    ScopedAnswers answers([](const win32::Question&) { return 1; });
    ShowMessageByID(4711, MB_YESNO);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, "Error #4711");
    EXPECT_EQ(answers.asked[0].buttons, std::vector<std::string>{"OK"}); // a plain OK box
    // The ById forms show an empty text for a missing id.
    EXPECT_EQ(SkinnedMessageBoxByID(4711, MB_OKCANCEL, 0), IDOK);
    EXPECT_EQ(answers.asked[1].text, "");
    // RequesterMessage of the core reaches the skinned box with one OK button.
    EXPECT_EQ(RequesterMessage("fin"), IDOK);
    EXPECT_EQ(answers.asked[2].kind, "CReqWOXGUI");
}

TEST_F(SkinnedMessageBoxTest, ContentSlotsAreHandedOutByTheStyle) {
    struct Case {
        DWORD style;
        std::vector<const char*> given;
        std::vector<std::string> slots; // 0 to 7
    } cases[] = {
        // Slot 1 takes a copy of "OK" that is never shown; then button 1 takes it.
        {0x26, {"message", "OK"}, {"message", "OK", "OK", "", "", "", "", ""}},
        // Check box and two buttons with two strings: the buttons stay empty.
        {0xAE, {"message", "coche"}, {"message", "coche", "", "", "", "", "", ""}},
        // Own caption: the fifth string.
        {0x40AE, {"m", "c", "b1", "b2", "titre"}, {"m", "c", "b1", "b2", "titre", "titre", "titre", "titre"}},
        // Without the message bit the first string is only copied into slot 0.
        {0x20, {"a", "b"}, {"a", "a", "a", "b", "b", "b", "b", "b"}},
    };
    for (const Case& c : cases) {
        CReqWOXGUI req;
        req.SetContent(c.given.data(), static_cast<int>(c.given.size()), c.style, 32516, 0);
        for (int slot = 0; slot < kReqTextSlots; ++slot)
            EXPECT_EQ(req.GetText(slot), c.slots[slot]) << c.style << " slot " << slot;
        EXPECT_TRUE(req.GetStyle() & REQW_FOCUS1) << "focus on button 1 without a focus bit";
    }
}

TEST_F(SkinnedMessageBoxTest, QuestionsPutTheirButtonsInTheirOrder) {
    // 1638 "Oui", 1940 "Non", 1583 "Annuler".
    struct Case {
        const char* name;
        std::function<int()> ask;
        std::string kind;
        std::vector<std::string> buttons;
        int answer;
        int result;
    } cases[] = {
        {"AskThreeWay middle", [] { return AskThreeWay("t", 1638, 1940, 1583, 0); }, "CReq",
         {"Oui", "Annuler", "Non"}, 2, 5},
        {"AskThreeWay third", [] { return AskThreeWay("t", 1638, 1940, 1583, 0); }, "CReq",
         {"Oui", "Annuler", "Non"}, 3, 2},
        {"AskThreeWay closed", [] { return AskThreeWay("t", 1638, 1940, 1583, 0); }, "CReq",
         {"Oui", "Annuler", "Non"}, kClosed, 2},
        {"AskThreeWayRemembered middle",
         [] { return AskThreeWayRemembered("t", 1638, 1940, 1583, "K3", nullptr, 0); }, "CReq",
         {"Oui", "Non", "Annuler"}, 2, 2},
        {"AskThreeWayRemembered third",
         [] { return AskThreeWayRemembered("t", 1638, 1940, 1583, "K3", nullptr, 0); }, "CReq",
         {"Oui", "Non", "Annuler"}, 3, 5},
        {"AskQuestion first", [] { return reqdlg::AskQuestion("t", 1638, 1940, MB_ICONQUESTION); }, "CReq",
         {"Oui", "Non"}, 1, TRUE},
        {"AskQuestion Escape", [] { return reqdlg::AskQuestion("t", 1638, 1940, 0); }, "CReq", {"Oui", "Non"},
         kClosed, FALSE},
        {"AskTwoWayByID", [] { return AskTwoWayByID(4711, 1638, 1940); }, "CReq", {"Oui", "Non"}, 1, 1},
        {"AskTwoWayByID closed", [] { return AskTwoWayByID(4711, 1638, 1940); }, "CReq", {"Oui", "Non"},
         kClosed, 2},
    };
    for (const Case& c : cases) {
        ScopedAnswers answers([&](const win32::Question&) { return c.answer; });
        EXPECT_EQ(c.ask(), c.result) << c.name;
        ASSERT_EQ(answers.asked.size(), 1u) << c.name;
        EXPECT_EQ(answers.asked[0].kind, c.kind) << c.name;
        EXPECT_EQ(answers.asked[0].buttons, c.buttons) << c.name;
    }
}

TEST_F(SkinnedMessageBoxTest, BoxKeysAreTheDigestsPythonComputes) {
    // Unticked: asked every time, nothing stored.
    {
        ScopedAnswers answers([](const win32::Question&) { return 2; });
        EXPECT_EQ(SkinnedAskDontShowAgain("Écraser ?", "Oui", "Non", 1, 188, FALSE), 2);
        EXPECT_EQ(answers.asked[0].checkText, "Ne plus afficher ce message.");
    }
    EXPECT_EQ(HiddenDialogsByPython(settings), "NONE\n");
    // Ticked second button: stored as 2 under 0x00bc*<digest of "ORVEL" + message>.
    {
        ScopedAnswers answers([](const win32::Question&) { return 2 | kTicked; });
        EXPECT_EQ(SkinnedAskDontShowAgain("Écraser ?", "Oui", "Non", 1, 188, FALSE), 2);
        EXPECT_EQ(SkinnedAskDontShowAgainTitled("Titre", "Écraser ?", "Oui", "Non", 559), 2);
        EXPECT_EQ(AskRememberedWithTitle("Autre", "Écraser ?", "Oui", "Non"), FALSE);
        static const char name[] = "DLG_NAME";
        EXPECT_EQ(SkinnedAskDontShowAgain("Écraser ?", "Oui", "Non", 1, reinterpret_cast<UINT_PTR>(name), FALSE), 2);
    }
    const std::string k1 = PythonKey("box", "0x00bc", "ORVEL" + std::string("Écraser ?"));
    const std::string k2 = PythonKey("box", "0x022f", "TitreÉcraser ?");
    const std::string k3 = PythonKey("box", "0x022f", "AutreÉcraser ?");
    const std::string k4 = PythonKey("box", "DLG_NAME", "ORVELÉcraser ?");
    EXPECT_EQ(MakeBoxKey(188, "ORVEL", "Écraser ?"), k1);
    EXPECT_EQ(MakeBoxKey(559, "Titre", "Écraser ?"), k2);
    EXPECT_EQ(HiddenDialogsByPython(settings), k1 + "=2\n" + k2 + "=2\n" + k3 + "=2\n" + k4 + "=2\n");
    // Remembered: returned without asking; one character more in the message asks again.
    {
        ScopedAnswers answers([](const win32::Question&) { return 1; });
        EXPECT_EQ(SkinnedAskDontShowAgain("Écraser ?", "Oui", "Non", 1, 188, FALSE), 2);
        EXPECT_TRUE(answers.asked.empty());
        EXPECT_EQ(SkinnedAskDontShowAgain("Écraser ?!", "Oui", "Non", 1, 188, FALSE), 1);
        EXPECT_EQ(answers.asked.size(), 1u);
        // The skip flag answers 1 unasked when nothing is remembered, and stores nothing.
        EXPECT_EQ(SkinnedAskDontShowAgain("neuf", "Oui", "Non", 1, 188, TRUE), 1);
        EXPECT_EQ(answers.asked.size(), 1u);
    }
    // Stored values that are no answer (0, text, 7) ask again.
    for (const char* stored : {"0", "abc", "7"}) {
        CAppServices::WriteSettingString("Hidden Dialogs", k1.c_str(), stored);
        ScopedAnswers answers([](const win32::Question&) { return 1; });
        EXPECT_EQ(SkinnedAskDontShowAgain("Écraser ?", "Oui", "Non", 1, 188, FALSE), 1) << stored;
        EXPECT_EQ(answers.asked.size(), 1u) << stored;
    }
}

TEST_F(SkinnedMessageBoxTest, NamedAndSourceLineKeysHoldTheRequesterCodes) {
    {
        ScopedAnswers answers([](const win32::Question& q) {
            return q.text == "notice" ? (kClosed | kTicked) : (2 | kTicked);
        });
        // Ticked second button: code 10; the function answers 2.
        EXPECT_EQ(AskTwoWayRemembered("q", 1638, 1940, "DONT_SHOW_AGAIN_TEST", nullptr, 0), 2);
        // Closed ticked notice: code 14 under the digest of file + line.
        ShowNoticeOnce("notice", 2719, TRUE, "movanto/x/Unit.cpp", 42, nullptr, MB_ICONASTERISK);
        // An empty key turns memory off: no check box, nothing stored.
        EXPECT_EQ(AskTwoWayRemembered("q", 1638, 1940, "", nullptr, 0), 2);
        EXPECT_TRUE(answers.asked.back().checkText.empty());
        EXPECT_EQ(MakeSourceLineKey(nullptr, 42), "");
    }
    const std::string line = PythonKey("line", "movanto/x/Unit.cpp", "42");
    EXPECT_EQ(line, MakeSourceLineKey("movanto/x/Unit.cpp", 42));
    EXPECT_EQ(HiddenDialogsByPython(settings), "DONT_SHOW_AGAIN_TEST=10\n" + line + "=14\n");
    {
        ScopedAnswers answers([](const win32::Question&) { return 1; });
        EXPECT_EQ(AskTwoWayRemembered("q", 1638, 1940, "DONT_SHOW_AGAIN_TEST", nullptr, 0), 2);
        EXPECT_EQ(AskTwoWayRememberedEx("q", 1638, 1940, 77, "DONT_SHOW_AGAIN_TEST", nullptr, 0), 77);
        EXPECT_TRUE(answers.asked.empty());
    }
    // The section cleared (as the application does for its event 51): asked again.
    ASSERT_TRUE(CAppServices::ClearSettingSection("Hidden Dialogs"));
    EXPECT_EQ(HiddenDialogsByPython(settings), "NONE\n");
    ScopedAnswers answers([](const win32::Question&) { return 1; });
    EXPECT_EQ(AskTwoWayRemembered("q", 1638, 1940, "DONT_SHOW_AGAIN_TEST", nullptr, 0), 1);
    EXPECT_EQ(answers.asked.size(), 1u);
}

TEST_F(SkinnedMessageBoxTest, YesNoRememberedStoresOneOrTwo) {
    {
        ScopedAnswers answers([](const win32::Question&) { return 2 | kTicked; });
        EXPECT_FALSE(AskYesNoRemembered("Oui", "Non", "m", "YESNO_KEY", FALSE));
        EXPECT_TRUE(AskYesNoRemembered("Oui", "Non", "m", "FORCED", TRUE));
    }
    EXPECT_EQ(HiddenDialogsByPython(settings), "YESNO_KEY=2\n");
    ScopedAnswers answers([](const win32::Question&) { return 1; });
    EXPECT_FALSE(AskYesNoRemembered("Oui", "Non", "m", "YESNO_KEY", FALSE));
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(SkinnedMessageBoxTest, AnUnwritableSettingsFileGivesTheAnswerAndStoresNothing) {
    const std::string blocked = dir.file("no/such/folder/settings.ini");
    CAppServices::SetSettingsFile(blocked.c_str());
    ScopedAnswers answers([](const win32::Question&) { return 2 | kTicked; });
    EXPECT_EQ(AskTwoWayRemembered("q", 1638, 1940, "KEY", nullptr, 0), 2);
    EXPECT_EQ(SkinnedAskDontShowAgain("m", "a", "b", 1, 188, FALSE), 2);
    EXPECT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(AskTwoWayRemembered("q", 1638, 1940, "KEY", nullptr, 0), 2);
    EXPECT_EQ(answers.asked.size(), 3u); // nothing was remembered
    EXPECT_FALSE(std::filesystem::exists(blocked));
}

// ---- The configurable requester ----

using FlexReqTest = RequesterTest;

TEST_F(FlexReqTest, SettersKeepTheirLimits) {
    CFlexReq req(nullptr, 2);
    req.SetButtonCount(5);
    EXPECT_EQ(req.GetButtonCount(), 2);
    req.SetButtonTextID(2, 1638); // past the count: nothing
    char buffer[8];
    EXPECT_FALSE(req.GetButtonText(2, buffer, sizeof buffer));
    req.SetButtonText(1, "Non");
    EXPECT_TRUE(req.GetButtonText(1, buffer, 4));
    EXPECT_FALSE(req.GetButtonText(1, buffer, 3)); // no room for the terminator
    EXPECT_FALSE(req.SetCheckMode(2, ""));
    EXPECT_FALSE(req.SetCheckMode(3, "K"));
    EXPECT_EQ(req.GetCheckMode(), 0);
    // A finished text with "%" stays as it is; the variadic form formats and cuts at 3999.
    req.SetText("100 % %s %d");
    char text[64];
    ASSERT_TRUE(req.GetText(text, sizeof text));
    EXPECT_STREQ(text, "100 % %s %d");
    req.SetText("%s-%d", "a", 7);
    ASSERT_TRUE(req.GetText(text, sizeof text));
    EXPECT_STREQ(text, "a-7");
    const std::string big(5000, 'x');
    req.SetText("%s", big.c_str());
    std::vector<char> out(5000);
    ASSERT_TRUE(req.GetText(out.data(), static_cast<int>(out.size())));
    EXPECT_EQ(std::strlen(out.data()), 3999u);
    req.SetTextID(4711);
    EXPECT_FALSE(req.GetText(text, sizeof text)); // no string: no text
}

TEST_F(FlexReqTest, RunModesAndRememberedCodes) {
    struct Case {
        const char* name;
        DWORD flags;
        int buttons;
        const char* stored; // before the run, null: nothing
        int answer;         // 0: not asked
        int result;
        const char* after;  // the stored value after the run
        bool remembered;
    } cases[] = {
        {"ticked second button", 0x402500, 2, nullptr, 2 | kTicked, 1, "10", false},
        {"remembered", 0x402500, 2, "10", 0, 1, "10", true},
        {"never remember button 2", 0x402500 | FLEXREQ_NEVER_REMEMBER2, 2, nullptr, 2 | kTicked, 1, nullptr, false},
        {"stored answer of a button never to be", 0x402500 | FLEXREQ_NEVER_REMEMBER2, 2, "10", 1, 0, "-9", false},
        {"closed notice", 0x402100, 1, nullptr, kClosed | kTicked, 4, "14", false},
        {"closed notice remembered", 0x402100, 1, "14", 0, 4, "14", true},
        {"forgotten", 0x402500, 2, "-9", 1, 0, "-9", false},
        {"not a number", 0x402500, 2, "abc", 1 | kTicked, 0, "9", false},
        {"zero", 0x402500, 2, "0", 1, 0, "0", false},
    };
    for (const Case& c : cases) {
        CAppServices::ClearSettingSection("Hidden Dialogs");
        if (c.stored)
            CAppServices::WriteSettingString("Hidden Dialogs", "FLEX", c.stored);
        ScopedAnswers answers([&](const win32::Question&) { return c.answer; });
        CFlexReq req(nullptr, c.buttons);
        req.SetText("question");
        req.SetButtonText(0, "Oui");
        if (c.buttons > 1)
            req.SetButtonText(1, "Non");
        req.SetFlags(c.flags);
        ASSERT_TRUE(req.SetCheckMode(2, "FLEX"));
        EXPECT_EQ(req.DoModal(), c.result) << c.name;
        EXPECT_EQ(answers.asked.size(), c.answer ? 1u : 0u) << c.name;
        EXPECT_EQ(req.WasRemembered() != FALSE, c.remembered) << c.name;
        if (c.remembered) {
            EXPECT_TRUE(req.IsChecked()) << c.name;
        }
        const CString after = CAppServices::ReadSettingString("Hidden Dialogs", "FLEX", "(none)");
        EXPECT_STREQ(after, c.after ? c.after : "(none)") << c.name;
    }
}

// ---- Worker threads ----

// The GUI thread serves its messages (the workers' questions among them) until done is set.
void ServeUntil(const std::atomic<bool>& done) {
    while (!done) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

TEST_F(FlexReqTest, AWorkersQuestionsAreShownByTheGuiThread) {
    ScopedAnswers answers([](const win32::Question& q) { return q.kind == "CReqWOXGUI" ? 2 : (1 | kTicked); });
    std::atomic<int> box{0}, flex{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        box = SkinnedMessageBox("worker", MB_YESNO, 0);
        CFlexReq req(nullptr, 2);
        req.SetText("worker flex");
        req.SetButtonText(0, "a");
        req.SetButtonText(1, "b");
        req.SetFlags(0x402500);
        req.SetCheckMode(1, nullptr);
        flex = req.DoModal();
        done = true;
    });
    // The GUI thread keeps serving while it waits for the worker.
    ServeUntil(done);
    worker.join();
    EXPECT_EQ(box.load(), IDNO);
    EXPECT_EQ(flex.load(), 0);
    ASSERT_EQ(answers.threads.size(), 2u);
    for (DWORD t : answers.threads)
        EXPECT_EQ(t, GetCurrentThreadId());
}

TEST_F(FlexReqTest, BeforeAnyHostWindowAWorkerGetsTheDefault) {
    ExitRequesters();
    SetGuiThreadId(GetCurrentThreadId());
    ScopedAnswers answers([](const win32::Question&) { return 1; });
    int box = 0, flex = 0;
    std::thread worker([&] {
        box = reqdlg::SkinnedMessageBox("early", MB_OKCANCEL, 0);
        CFlexReq req(nullptr, 1);
        req.SetFlags(FLEXREQ_GUI_THREAD);
        flex = req.DoModal();
    });
    worker.join();
    EXPECT_EQ(box, IDCANCEL);
    EXPECT_EQ(flex, -1);
    EXPECT_TRUE(answers.asked.empty());
    ASSERT_TRUE(InitRequesters());
}

// A main window that does not show requesters (a plain window) never answers in their place:
// on its own thread the requester shows there, another thread gets no answer.
TEST_F(FlexReqTest, AMainWindowThatShowsNoRequestersAnswersNone) {
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, "plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    SetMainFrameHwnd(plain.m_hWnd);
    ScopedAnswers answers([](const win32::Question&) { return 2; });
    CFlexReq here(nullptr, 2);
    here.SetText("asked here");
    here.SetButtonText(0, "a");
    here.SetButtonText(1, "b");
    here.SetFlags(FLEXREQ_GUI_THREAD);
    EXPECT_EQ(here.DoModal(), 1) << "the second button, as answered";
    EXPECT_EQ(answers.asked.size(), 1u);

    int box = 0, flex = 0;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        box = reqdlg::SkinnedMessageBox("worker", MB_OKCANCEL, 0);
        CFlexReq req(nullptr, 2);
        req.SetText("worker flex");
        req.SetFlags(FLEXREQ_GUI_THREAD);
        flex = req.DoModal();
        done = true;
    });
    ServeUntil(done);
    worker.join();
    EXPECT_EQ(box, IDCANCEL);
    EXPECT_EQ(flex, -1);
    EXPECT_EQ(answers.asked.size(), 1u) << "nothing asked for the worker";
    SetMainFrameHwnd(nullptr);
    plain.DestroyWindow();
}

} // namespace
