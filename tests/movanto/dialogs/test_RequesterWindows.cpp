// The requester windows run for real, driven by injected input: the message box's layout against
// python's computation on the control rectangles and the capture (PIL), the keys of the message
// box and the requester dialog, the input guard, and the number, name and count-down requesters.
#include "RequesterTestSupport.h"

#include "dialogs/NumberRequesters.h"
#include "dialogs/Req.h"
#include "dialogs/ReqWOXGUI.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/RequesterIds.h"
#include "dialogs/SkinnedRequesters.h"

#include "model/ViewServices.h"
#include "project/ProjectFileHelpers.h"

#include "WOXStatic.h"
#include "WOXUniButton.h"

#include "win32/present.h"
#include "win32/userinject.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Answers 0 (run the window) to the requesters; the dialog's own question (the window exists
// then) goes to the function given.
class RunWindows : public ScopedAnswers {
public:
    explicit RunWindows(std::function<int(HWND)> onWindow)
        : ScopedAnswers([onWindow](const win32::Question& q) -> int {
              if (q.kind.rfind("Dialog:", 0) == 0)
                  return onWindow(GetActiveWindow());
              if (q.kind == "CReqWOXGUI" || q.kind == "CReq")
                  return 0;
              return q.defaultAnswer;
          }) {}
};

// The control's own visibility (the requester itself is shown only by its modal loop).
bool Shown(HWND dialog, int id) {
    return (GetWindowLongPtrA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

void Press(UINT vk) {
    win32::InjectKey(vk, true);
    win32::InjectKey(vk, false);
}

RECT ClientRectOf(HWND dialog, int id) {
    RECT r{};
    HWND item = GetDlgItem(dialog, id);
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

using RequesterWindowTest = RequesterTest;

TEST_F(RequesterWindowTest, TheMessageBoxLaysItselfOutAsPythonComputes) {
    const std::string png = dir.file("box.png"), json = dir.file("box.json");
    const char* texts[] = {"Le fichier existe déjà.\nVoulez-vous le remplacer par la nouvelle version ?",
                           "Ne plus afficher ce message.", "Remplacer", "Garder les deux", "Annuler"};
    CReqWOXGUI req;
    req.SetContent(texts, 5, 0x2 | 0x4 | 0x8 | 0x20 | 0x80 | 0x200 | 0x100, 32515, 0);
    RunWindows run([&](HWND dialog) {
        // Focus on button 2 as asked; the help button hidden.
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_REQ_BUTTON2));
        EXPECT_FALSE(Shown(dialog, IDC_REQ_HELP));
        EXPECT_FALSE(Shown(dialog, IDC_REQ_BUTTON4));
        EXPECT_TRUE(Shown(dialog, IDC_REQ_BUTTON3));
        EXPECT_TRUE(Shown(dialog, IDC_REQ_CHECK));
        RECT client{}, window{};
        GetClientRect(dialog, &client);
        GetWindowRect(dialog, &window);
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        std::ostringstream out;
        const ReqMetrics& m = req.GetMetrics();
        out << "{\"metrics\":[" << m.border << "," << m.margin << "," << m.title << "," << m.button << ","
            << m.subline << "," << m.inset << "],\"client\":[" << client.right << "," << client.bottom
            << "],\"origin\":[" << origin.x - window.left << "," << origin.y - window.top << "],\"icon\":["
            << GetSystemMetrics(SM_CXICON) << "," << GetSystemMetrics(SM_CYICON) << "],\"rects\":{";
        const int ids[] = {IDC_REQ_CAPTION, IDC_REQ_CLOSE, IDC_REQ_SEPARATOR, IDC_REQ_ICON, IDC_REQ_MESSAGE,
                           IDC_REQ_CHECK, IDC_REQ_BUTTON1, IDC_REQ_BUTTON2, IDC_REQ_BUTTON3, IDC_REQ_BAND};
        for (size_t i = 0; i < std::size(ids); ++i) {
            const RECT r = ClientRectOf(dialog, ids[i]);
            out << (i ? "," : "") << "\"" << ids[i] << "\":[" << r.left << "," << r.top << "," << r.right << ","
                << r.bottom << "]";
        }
        out << "}}";
        std::ofstream(json) << out.str();
        // Shown as the modal loop would show it, then captured.
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
        EXPECT_TRUE(win32::CaptureWindow(dialog, png));
        CheckDlgButton(dialog, IDC_REQ_CHECK, BST_CHECKED);
        return IDC_REQ_BUTTON3;
    });
    req.DoModal();
    // Button 3, ticked, skin loaded.
    EXPECT_EQ(req.GetAnswer(), REQA_BUTTON3 | REQA_TICKED | REQA_SKIN);
    const std::string python = testsupport::SystemPython();
    ASSERT_FALSE(python.empty());
    std::string report;
    const int status = testsupport::RunCommand(python + " '" + MOVANTO_SOURCE_DIR +
                                                   "/tests/movanto/dialogs/check_requester_layout.py' '" + json +
                                                   "' '" + png + "' 2>&1",
                                               &report);
    EXPECT_EQ(status, 0) << report;
}

TEST_F(RequesterWindowTest, KeysGiveTheCodesOfTheTables) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        std::function<int()> run;
        int result;
    } cases[] = {
        {"OK box, Escape", {VK_ESCAPE}, [] { return SkinnedMessageBox("m", MB_OKCANCEL, 0); }, IDCANCEL},
        {"OK box, Return", {VK_RETURN}, [] { return SkinnedMessageBox("m", MB_OKCANCEL, 0); }, IDOK},
        {"Yes/No box ignores Escape", {VK_ESCAPE, VK_RETURN}, [] { return SkinnedMessageBox("m", MB_YESNO, 0); },
         IDYES},
        {"Abort/Retry/Ignore box ignores Escape", {VK_ESCAPE, VK_TAB, VK_RETURN},
         [] { return SkinnedMessageBox("m", MB_ABORTRETRYIGNORE, 0); }, IDRETRY},
        {"0x2400 Escape", {VK_ESCAPE}, [] { return ShowRequesterShort(0x2400, "m", "a", "b", "", "", 0, nullptr); },
         2},
        {"0x2400 Return", {VK_RETURN}, [] { return ShowRequesterShort(0x2400, "m", "a", "b", "", "", 0, nullptr); },
         1},
        {"0x2800 Escape", {VK_ESCAPE},
         [] { return ShowRequesterShort(0x2800, "m", "a", "b", "c", "", 0, nullptr); }, 3},
        {"closed without an Escape button", {VK_ESCAPE},
         [] { return ShowRequesterShort(0x2000, "m", "a", "", "", "", 0, nullptr); }, 6},
    };
    for (const Case& c : cases) {
        RunWindows run([&](HWND) {
            for (UINT vk : c.keys)
                Press(vk);
            return 0;
        });
        EXPECT_EQ(c.run(), c.result) << c.name;
        win32::ResetInputState();
    }
}

// Keys typed one at a time by a timer of the thread, so that the modal loop handles each (and
// the focus it gives) before the next comes: a key goes to the focus of its time.
struct TypedKey {
    UINT vk;
    bool shifted;
};
std::vector<TypedKey> g_typing;
size_t g_typed = 0;
void CALLBACK TypeNext(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    if (g_typed >= g_typing.size()) {
        KillTimer(hwnd, id);
        return;
    }
    const TypedKey k = g_typing[g_typed++];
    if (k.shifted)
        win32::InjectKey(VK_SHIFT, true);
    Press(k.vk);
    if (k.shifted)
        win32::InjectKey(VK_SHIFT, false);
}
void TypeLater(std::vector<TypedKey> keys) {
    g_typing = std::move(keys);
    g_typed = 0;
    SetTimer(nullptr, 0, 20, &TypeNext);
}

TEST_F(RequesterWindowTest, TheSkinnedControlsTakeTheDialogsKeys) {
    // The skin makes the buttons and the check box skinned buttons and the message a skinned
    // static; Tab, Return, Escape and the space bar work on them as on the system's controls, and
    // the tick the answer reads is the one the check button draws.
    struct Case {
        const char* name;
        std::vector<TypedKey> keys;
        int code;
    } cases[] = {
        {"Return on the focused first button", {{VK_RETURN, false}}, 1},
        {"Tab, then Return on the second button", {{VK_TAB, false}, {VK_RETURN, false}}, 2},
        {"space presses the focused button", {{VK_SPACE, false}}, 1},
        {"back to the check box, space ticks it, Escape", {{VK_TAB, true}, {VK_SPACE, false}, {VK_ESCAPE, false}},
         2 + 8},
        {"ticked and unticked again",
         {{VK_TAB, true}, {VK_SPACE, false}, {VK_SPACE, false}, {VK_ESCAPE, false}}, 2},
    };
    for (const Case& c : cases) {
        bool skinned = false;
        RunWindows run([&](HWND dialog) {
            skinned = dynamic_cast<CWOX_Static*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, IDC_REQ_MESSAGE)));
            for (int id : {IDC_REQ_BUTTON1, IDC_REQ_BUTTON2, IDC_REQ_CLOSE, IDC_REQ_CHECK})
                skinned = skinned && dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, id)));
            TypeLater(c.keys);
            return 0;
        });
        const int code = ShowRequesterWithCheck(0x2400, "m", "coche", "a", 0, "b", 0, nullptr, 0, nullptr, 0, 0, nullptr);
        EXPECT_TRUE(skinned) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        win32::ResetInputState();
    }
}

bool RecorderShows() {
    return true;
}

TEST_F(RequesterWindowTest, BothSkinsGiveTheSameSkinnedControls) {
    // The message box's skin and its vcr form over the recorder screen: their own metrics, and
    // the same skinned controls, the message a multi-line static of the requesters' own look.
    struct Case {
        bool recorder;
        int border;
    } cases[] = {{false, 10}, {true, 14}};
    for (const Case& c : cases) {
        SetRecorderActiveQuery(c.recorder ? &RecorderShows : nullptr);
        bool skinned = false, systemCaption = true;
        DWORD messageStyle = 0;
        const char* texts[] = {"m", "OK"};
        CReqWOXGUI req;
        req.SetContent(texts, 2, 0x26, 32515, 0);
        RunWindows run([&](HWND dialog) {
            auto* message = dynamic_cast<CWOX_Static*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, IDC_REQ_MESSAGE)));
            messageStyle = message ? message->CWOX_ControlBase::GetStyle() : 0;
            skinned = message && dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, IDC_REQ_BUTTON1)));
            // The skin's caption and close box, and no system caption above them.
            systemCaption = (GetWindowLongA(dialog, GWL_STYLE) & WS_CAPTION) != 0;
            return IDC_REQ_BUTTON1;
        });
        req.DoModal();
        SetRecorderActiveQuery(nullptr);
        EXPECT_EQ(req.GetAnswer(), REQA_BUTTON1 | REQA_SKIN) << c.recorder;
        EXPECT_EQ(req.GetMetrics().border, c.border) << c.recorder;
        EXPECT_TRUE(skinned) << c.recorder;
        EXPECT_FALSE(systemCaption) << c.recorder;
        EXPECT_TRUE(messageStyle & WOXS_MULTILINE) << c.recorder;
    }
}

// A button text wider than the template's button widens the button: the whole text shows.
TEST_F(RequesterWindowTest, AButtonGrowsToItsText) {
    const char* texts[] = {"Le projet a changé.", "", "Enregistrer", "Ne pas enregistrer", "Annuler"};
    CReqWOXGUI req;
    req.SetContent(texts, 5, 0x20 | 0x80 | 0x100 | 0x200, 32515, 0);
    int buttonWidth = 0, textWidth = 0;
    RunWindows run([&](HWND dialog) {
        HWND button = nullptr;
        for (int id : {IDC_REQ_BUTTON1, IDC_REQ_BUTTON2, IDC_REQ_BUTTON3, IDC_REQ_BUTTON4}) {
            char text[64] = "";
            GetDlgItemTextA(dialog, id, text, sizeof text);
            if (std::strcmp(text, texts[3]) == 0)
                button = GetDlgItem(dialog, id);
        }
        if (!button)
            return IDC_REQ_BUTTON1;
        RECT r{};
        GetWindowRect(button, &r);
        buttonWidth = r.right - r.left;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(button, WM_GETFONT, 0, 0)));
        SIZE sz{};
        GetTextExtentPoint32A(dc, texts[3], static_cast<int>(std::strlen(texts[3])), &sz);
        SelectObject(dc, old);
        DeleteDC(dc);
        textWidth = sz.cx;
        return IDC_REQ_BUTTON1;
    });
    req.DoModal();
    EXPECT_GT(textWidth, 0);
    EXPECT_GE(buttonWidth, textWidth + 8);
}

TEST_F(RequesterWindowTest, HelpContextsZeroAndMinusOneShowNoHelpButton) {
    struct Case {
        UINT context;
        bool help;
    } cases[] = {{0, false}, {static_cast<UINT>(-1), false}, {100, true}};
    for (const Case& c : cases) {
        bool shown = !c.help;
        RunWindows run([&](HWND dialog) {
            shown = Shown(dialog, IDC_REQ_HELP);
            // The help button does not end the box.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_REQ_HELP, BN_CLICKED), 0);
            EXPECT_TRUE(IsWindow(dialog));
            return IDC_REQ_BUTTON1;
        });
        EXPECT_EQ(SkinnedMessageBox("m", MB_OK, c.context), IDOK);
        EXPECT_EQ(shown, c.help) << static_cast<int>(c.context);
    }
}

TEST_F(RequesterWindowTest, ATickedBoxAddsEightAndAHelpButtonStaysOpen) {
    RunWindows run([](HWND dialog) {
        // The help button first: the requester stays; then the ticked second button.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_REQ_BUTTON1, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindow(dialog));
        CheckDlgButton(dialog, IDC_REQ_CHECK, BST_CHECKED);
        return IDC_REQ_BUTTON2;
    });
    EXPECT_EQ(ShowRequesterWithCheck(0, "m", "coche", "Aide", 100, "b", 0, nullptr, 0, nullptr, 0, 0, nullptr), 10);
}

// Injected from a timer of the thread: the key goes up, and later one Escape press.
void CALLBACK ReleaseEscape(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    win32::InjectKey(VK_ESCAPE, false);
}
void CALLBACK PressEscape(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    Press(VK_ESCAPE);
}

TEST_F(RequesterWindowTest, TheInputGuardWaitsForAHeldEscapeToGoUp) {
    bool openAfterHeldEscape = false;
    CReq* running = nullptr;
    const char* texts[4] = {"a", "b", "", ""};
    const int help[4] = {0, 0, 0, 0};
    CReq req(REQ_INPUT_GUARD | REQ_ESCAPE2 | REQ_ENTER1, 2864, "m", "", texts, help, 0, nullptr);
    running = &req;
    RunWindows run([&](HWND dialog) {
        // Held from before: repeated key-downs reach the requester and are ignored.
        win32::InjectKey(VK_ESCAPE, true);
        win32::InjectKey(VK_ESCAPE, true);
        win32::PumpPendingMessages();
        openAfterHeldEscape = IsWindow(dialog) && !running->IsInputReady();
        SetTimer(nullptr, 0, 300, &ReleaseEscape);
        SetTimer(nullptr, 0, 600, &PressEscape);
        return 0;
    });
    req.DoModal();
    EXPECT_TRUE(openAfterHeldEscape);
    EXPECT_EQ(req.GetCode(), 2);
}

TEST_F(RequesterWindowTest, NumberRequesterKeepsAskingUntilTheNumberIsInRange) {
    struct Case {
        float min, max;
        std::vector<const char*> typed; // one per round; "" cancels
        BOOL result;
        float value;
        std::vector<std::string> messages;
    } cases[] = {
        {50, 200, {"20", "120"}, TRUE, 120, {"Entrez un chiffre entre 50 et 200 !"}},
        {-12, 12.5f, {"13"}, FALSE, 13, {"Entrez un chiffre entre -12 et 12.50 !"}},
        {3, 3, {"2.5", "3"}, TRUE, 3, {"Entrez un chiffre entre 3 et 3 !"}},
        {10, 1, {"-1000"}, TRUE, -1000, {}},
    };
    for (const Case& c : cases) {
        size_t round = 0;
        std::vector<std::string> messages;
        ScopedAnswers answers([&](const win32::Question& q) -> int {
            if (q.kind == "Dialog:Nombres") {
                if (round >= c.typed.size())
                    return IDCANCEL;
                SetDlgItemTextA(GetActiveWindow(), IDC_NUMBER_EDIT, c.typed[round++]);
                return IDOK;
            }
            messages.push_back(q.text);
            return q.kind == "CReqWOXGUI" ? 1 : q.defaultAnswer;
        });
        float value = 7;
        EXPECT_EQ(RunNumberRequester(&value, 0, 0, 0, c.min, c.max), c.result) << c.min;
        EXPECT_FLOAT_EQ(value, c.value) << c.min;
        EXPECT_EQ(messages.size(), c.messages.size()) << c.min;
        for (size_t i = 0; i < messages.size() && i < c.messages.size(); ++i)
            EXPECT_EQ(messages[i].substr(0, c.messages[i].size()), c.messages[i]) << c.min;
    }
}

TEST_F(RequesterWindowTest, NoNumberTypedKeepsTheNumberDialogOpen) {
    // The real dialog: "abc" and Return bring the exchange's message, the dialog stays; then "4".
    int dialogs = 0;
    std::vector<std::string> messages;
    ScopedAnswers answers([&](const win32::Question& q) -> int {
        HWND number = FindWindowA(nullptr, "Nombres");
        if (q.kind == "Dialog:Nombres") {
            ++dialogs;
            SetDlgItemTextA(number, IDC_NUMBER_EDIT, "abc");
            Press(VK_RETURN);
            return 0;
        }
        messages.push_back(q.text);
        SetDlgItemTextA(number, IDC_NUMBER_EDIT, "4");
        Press(VK_RETURN);
        return q.defaultAnswer;
    });
    float value = 1;
    EXPECT_TRUE(RunNumberRequester(&value, 0, 0, 0, 0, 10));
    EXPECT_FLOAT_EQ(value, 4);
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].empty());
}

TEST_F(RequesterWindowTest, RenameAndCountDown) {
    {
        ScopedAnswers answers([](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) == 0) {
                SetDlgItemTextA(GetActiveWindow(), IDC_RENAME_EDIT, "Nouveau nom");
                return IDOK;
            }
            return q.defaultAnswer;
        });
        EXPECT_STREQ(RunRenameDialog(nullptr, 0, "Ancien"), "Nouveau nom");
        // The model's prompt is the name requester.
        char typed[32] = {};
        PromptText(typed, sizeof typed, nullptr, 0, "x");
        EXPECT_STREQ(typed, "Nouveau nom");
    }
    {
        ScopedAnswers answers([](const win32::Question& q) { return q.kind.rfind("Dialog:", 0) == 0 ? IDCANCEL : 0; });
        EXPECT_STREQ(RunRenameDialog(nullptr, 0, nullptr), "");
        EXPECT_STREQ(RunRenameDialog(nullptr, 0, "Ancien"), "Ancien");
    }
    // The count-down: its texts, a tick before the end shows what is left, the last one ends it.
    CCountDownTimerDlg countDown(120, nullptr);
    std::string shown, left;
    ScopedAnswers answers([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        HWND dialog = GetActiveWindow();
        char text[128] = {};
        GetDlgItemTextA(dialog, IDC_COUNTDOWN_TEXT, text, sizeof text);
        shown = text;
        countDown.Tick(countDown.GetStartTime() + 1500);
        GetDlgItemTextA(dialog, IDC_COUNTDOWN_REMAINING, text, sizeof text);
        left = text;
        countDown.Tick(countDown.GetStartTime() + 120000);
        return 0;
    });
    EXPECT_EQ(countDown.DoModal(), IDOK);
    EXPECT_EQ(shown, "L'ordinateur va s'éteindre automatiquement dans 120 s.");
    EXPECT_EQ(left, "119 s");
}

TEST_F(RequesterWindowTest, TheNameAndCountDownRequestersTakeTheirSkinsControls) {
    // The name requester's OK and Cancel and the count-down's Cancel and texts are the skin's;
    // the keys work on them: Tab from the name field to OK and the space bar confirm the name,
    // Return on the count-down's focused Cancel cancels it.
    auto skinnedIn = [](HWND dialog, std::initializer_list<int> buttons, std::initializer_list<int> texts) {
        bool all = true;
        for (int id : buttons)
            all = all && dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, id)));
        for (int id : texts)
            all = all && dynamic_cast<CWOX_Static*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, id)));
        return all;
    };
    bool renameSkinned = false, countDownSkinned = false;
    {
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) == 0) {
                HWND dialog = GetActiveWindow();
                renameSkinned = skinnedIn(dialog, {IDOK, IDCANCEL}, {});
                SetDlgItemTextA(dialog, IDC_RENAME_EDIT, "Nouveau nom");
                TypeLater({{VK_TAB, false}, {VK_SPACE, false}});
            }
            return 0;
        });
        bool confirmed = false;
        EXPECT_STREQ(RunRenameDialog(nullptr, 0, "Ancien", &confirmed), "Nouveau nom");
        EXPECT_TRUE(confirmed);
    }
    CCountDownTimerDlg countDown(120, nullptr);
    ScopedAnswers answers([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) == 0) {
            countDownSkinned = skinnedIn(GetActiveWindow(), {IDCANCEL}, {IDC_COUNTDOWN_TEXT, IDC_COUNTDOWN_REMAINING});
            TypeLater({{VK_RETURN, false}});
        }
        return 0;
    });
    EXPECT_EQ(countDown.DoModal(), IDCANCEL);
    EXPECT_TRUE(renameSkinned);
    EXPECT_TRUE(countDownSkinned);
}

} // namespace
