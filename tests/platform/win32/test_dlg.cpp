/*
 * Tests dialogs built from in-memory templates: creation, item helpers, keyboard navigation, modal
 * runs and placement. Most tests share one sample template and one dialog procedure, which writes
 * what it receives into the Log that g_log points to. Modeless tests call Open first and then feed
 * injected keys through a loop that offers each message to IsDialogMessageA. Modal tests install
 * an answer hook before the call, because the call does not return until the dialog has ended.
 * Centring is checked separately, without the fixture.
 */
#include "test_ctl_support.h"

#include "win32/errors.h"
#include "win32/messagebox.h"

#include <cstdlib>
#include <functional>

namespace {

// The two radio ids are neighbours because CheckRadioButton works on a range of ids, from first to
// last.
enum { kName = 101, kCount = 102, kOption = 103, kRadioA = 104, kRadioB = 105, kNotes = 106, kApply = 107 };

// The order of the items matters: it is the tab order, it decides which control a label's mnemonic
// leads to, and together with WS_GROUP it bounds the radio group. Positions and sizes are in
// dialog units, not pixels.
win32::DialogTemplate SampleTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.x = 10;
    t.y = 10;
    t.cx = 200;
    t.cy = 140;
    t.caption = "Sample";
    auto add = [&](const char* cls, const char* text, DWORD style, short y, int id) {
        win32::DialogItemTemplate it;
        it.className = cls;
        it.text = text;
        it.style = WS_CHILD | WS_VISIBLE | style;
        it.x = 7;
        it.y = y;
        it.cx = 100;
        it.cy = 12;
        it.id = id;
        t.items.push_back(it);
    };
    // The label must come directly before the name field, since its mnemonic moves to the control
    // after it. The id -1 marks it as an item no test looks up.
    add("Static", "&Name:", SS_LEFT, 4, -1);
    add("Edit", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 16, kName);
    add("Edit", "7", WS_TABSTOP | WS_BORDER | ES_NUMBER, 30, kCount);
    add("Button", "&Option", WS_TABSTOP | BS_AUTOCHECKBOX, 44, kOption);
    add("Button", "A", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 58, kRadioA);
    // Without WS_GROUP this button joins the group begun by "A", and without WS_TABSTOP it is
    // reached by arrow keys. The WS_GROUP on the next item closes the group.
    add("Button", "B", BS_AUTORADIOBUTTON, 70, kRadioB);
    add("Edit", "", WS_GROUP | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 84, kNotes);
    add("Button", "Disabled", WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 98, kApply);
    add("Button", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 112, IDOK);
    add("Button", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 126, IDCANCEL);
    return t;
}

// commands collects the ids of clicks and default actions in order. onInit runs inside
// WM_INITDIALOG, and endOnCommand makes OK and Cancel really end the dialog.
struct Log {
    std::vector<int> commands;
    LPARAM init = 0;
    HWND initFocus = nullptr;
    std::function<void(HWND)> onInit;
    bool endOnCommand = false;
};
// SampleProc uses this without a null check, so it has to be set for as long as a dialog with that
// procedure exists.
Log* g_log = nullptr;

INT_PTR CALLBACK SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        g_log->init = lParam;
        g_log->initFocus = reinterpret_cast<HWND>(wParam);
        if (g_log->onInit)
            g_log->onInit(hwnd);
        // TRUE lets the system put the focus on the control passed in wParam.
        return TRUE;
    }
    // BN_CLICKED is zero, so commands from Enter, Escape and closing match as well, while edit
    // notifications such as EN_CHANGE do not.
    if (msg == WM_COMMAND && (HIWORD(wParam) == BN_CLICKED)) {
        g_log->commands.push_back(LOWORD(wParam));
        // With the flag off the command is only recorded, so a test can press Enter and then
        // Escape on the same dialog.
        if (g_log->endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class DialogTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_log = &log;
        tmpl = SampleTemplate();
    }
    // The order matters: the dialog is destroyed while g_log is still set, because its procedure
    // may run during destruction. The hook is removed because it may refer to locals of a test
    // that has ended.
    void TearDown() override {
        if (dlg && IsWindow(dlg))
            DestroyWindow(dlg);
        win32::SetAnswerHook({});
        ParentWindow::TearDown();
        g_log = nullptr;
    }
    // The template has no WS_VISIBLE, so the dialog must be shown explicitly; activating it lets
    // injected keys reach its controls. The 77 arrives as the lParam of WM_INITDIALOG.
    void Open() {
        dlg = CreateDialogIndirectParamA(nullptr, &tmpl, parent, SampleProc, 77);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        SetActiveWindow(dlg);
    }
    // A dialog's own loop: keys pass through IsDialogMessage.
    void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // A message that IsDialogMessageA has handled is already processed and must not be
            // dispatched a second time.
            if (!IsDialogMessageA(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
    }
    // The whole key sequence is queued before pumping, with Shift pressed before the key and
    // released after it, so the key is handled while Shift counts as down.
    void Key(UINT vk, bool shift = false) {
        if (shift)
            win32::InjectKey(VK_SHIFT, true);
        win32::InjectKey(vk, true);
        win32::InjectKey(vk, false);
        if (shift)
            win32::InjectKey(VK_SHIFT, false);
        Pump();
    }
    int FocusId() const { return GetDlgCtrlID(GetFocus()); }

    Log log;
    win32::DialogTemplate tmpl;
    HWND dlg = nullptr;
};

TEST_F(DialogTest, CreatesControlsInDialogUnitsAndInitialises) {
    Open();
    EXPECT_EQ(log.init, 77);
    // The static label before it is no tab stop, so the name field is the first control to be
    // offered the focus.
    EXPECT_EQ(log.initFocus, GetDlgItem(dlg, kName));
    EXPECT_EQ(FocusId(), kName);
    char cls[32] = {};
    GetClassNameA(dlg, cls, sizeof cls);
    EXPECT_STREQ(cls, WC_DIALOG);
    // Every control sits where its template rectangle maps to.
    for (const auto& item : tmpl.items) {
        if (item.id < 0)
            continue;
        HWND c = GetDlgItem(dlg, item.id);
        ASSERT_NE(c, nullptr) << item.id;
        // The template stores a width and a height, while MapDialogRect works on edges, so right
        // and bottom are added up first.
        RECT want{item.x, item.y, item.x + item.cx, item.y + item.cy};
        ASSERT_TRUE(MapDialogRect(dlg, &want));
        RECT got;
        GetWindowRect(c, &got);
        // Converts from screen to dialog client coordinates; a RECT is handled as two points,
        // hence the count of 2.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&got), 2);
        EXPECT_EQ(got.left, want.left);
        EXPECT_EQ(got.top, want.top);
        EXPECT_EQ(got.right - got.left, want.right - want.left);
        EXPECT_EQ(SendMessageA(c, WM_GETFONT, 0, 0), SendMessageA(dlg, WM_GETFONT, 0, 0));
    }
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    // The font's base units make a 4x8 dialog unit box bigger than a pixel.
    RECT unit{0, 0, 4, 8};
    MapDialogRect(dlg, &unit);
    EXPECT_GT(unit.right, 2);
    EXPECT_GT(unit.bottom, 8);
}

TEST_F(DialogTest, ItemHelpers) {
    Open();
    EXPECT_EQ(GetDlgItemInt(dlg, kCount, nullptr, FALSE), 7u);
    // A failed conversion gives 0 and clears ok. Blanks around the number are accepted, trailing
    // letters and empty text are not. The last cases sit on the limits: 4294967295 is the largest
    // unsigned value, and 2147483648 is one too many for a signed one.
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    } cases[] = {
        {" 42 ", FALSE, TRUE, 42},
        {"-5", TRUE, TRUE, static_cast<UINT>(-5)},
        {"-5", FALSE, FALSE, 0},
        {"12a", TRUE, FALSE, 0},
        {"", TRUE, FALSE, 0},
        {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},
        {"2147483648", TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemTextA(dlg, kName, c.text);
        // 2 is neither TRUE nor FALSE, so the comparison also fails if the function leaves ok
        // untouched.
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, kName, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // The value travels as unsigned; the TRUE makes it print as -12 instead of a large positive
    // number. The length of 3 read back excludes the terminator.
    SetDlgItemInt(dlg, kName, static_cast<UINT>(-12), TRUE);
    char buf[16];
    EXPECT_EQ(GetDlgItemTextA(dlg, kName, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "-12");
    EXPECT_TRUE(CheckDlgButton(dlg, kOption, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kOption), BST_CHECKED);
    EXPECT_TRUE(CheckRadioButton(dlg, kRadioA, kRadioB, kRadioB));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageA(dlg, kOption, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Cleared first so that the code read below must come from this lookup.
    SetLastError(0);
    EXPECT_EQ(GetDlgItem(dlg, 999), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    EXPECT_FALSE(SetDlgItemTextA(dlg, 999, "x"));
}

TEST_F(DialogTest, TabVisitsEnabledTabStopsInOrderAndWraps) {
    Open();
    ASSERT_EQ(FocusId(), kName);
    std::vector<int> order;
    // There are seven stops, so the seventh Tab returns to the name field and the eighth shows
    // that the round starts again.
    for (int i = 0; i < 8; ++i) {
        Key(VK_TAB);
        order.push_back(FocusId());
    }
    // The unchecked second radio button and the disabled button are skipped.
    std::vector<int> want{kCount, kOption, kRadioA, kNotes, IDOK, IDCANCEL, kName, kCount};
    EXPECT_EQ(order, want);
    // Shift+Tab goes from the count field back to the name field, and the next one wraps from the
    // first stop to the last.
    Key(VK_TAB, true);
    EXPECT_EQ(FocusId(), kName);
    Key(VK_TAB, true);
    EXPECT_EQ(FocusId(), IDCANCEL);
}

TEST_F(DialogTest, ArrowsMoveWithinTheRadioGroupAndCheck) {
    Open();
    SetFocus(GetDlgItem(dlg, kRadioA));
    Key(VK_DOWN);
    EXPECT_EQ(FocusId(), kRadioB);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA), BST_UNCHECKED);
    Key(VK_DOWN); // wraps inside the group, never into the notes
    EXPECT_EQ(FocusId(), kRadioA);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA), BST_CHECKED);
}

TEST_F(DialogTest, EnterEscapeAndMnemonics) {
    Open();
    // Open has left the focus on the name field, so the text lands there; the later check shows
    // that Enter and Escape did not alter it.
    win32::InjectText("Bob");
    Pump();
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(log.commands, (std::vector<int>{IDOK, IDCANCEL}));
    char buf[16];
    GetDlgItemTextA(dlg, kName, buf, sizeof buf);
    EXPECT_STREQ(buf, "Bob");
    // Enter in a multi-line edit with ES_WANTRETURN is a new line, not the default button.
    SetFocus(GetDlgItem(dlg, kNotes));
    Key(VK_RETURN);
    EXPECT_EQ(log.commands.size(), 2u);
    // The new line is stored as carriage return and line feed, which makes two characters.
    EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(dlg, kNotes)), 2);
    // Enter on a focused push button presses that button.
    SetFocus(GetDlgItem(dlg, IDCANCEL));
    Key(VK_RETURN);
    EXPECT_EQ(log.commands.back(), IDCANCEL);
    // Alt+O clicks the option; Alt+N goes to the control after the "&Name:" label.
    win32::InjectKey(VK_MENU, true);
    // Both letters are typed during one hold of Alt and handled in a single pump.
    win32::InjectKey('O', true);
    win32::InjectKey('O', false);
    win32::InjectKey('N', true);
    win32::InjectKey('N', false);
    win32::InjectKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(IsDlgButtonChecked(dlg, kOption), BST_CHECKED);
    EXPECT_EQ(FocusId(), kName);
}

TEST_F(DialogTest, CloseBecomesCancel) {
    Open();
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    // Delivers the command in case closing posts it instead of sending it.
    Pump();
    EXPECT_EQ(log.commands, (std::vector<int>{IDCANCEL}));
}

TEST_F(DialogTest, ModalAnsweredByTheHookGoesThroughTheDialog) {
    std::vector<std::string> kinds;
    // The hook sees the dialog as a question, and its answer reaches the dialog as a command,
    // which is why IDOK also turns up in the log.
    win32::SetAnswerHook([&](const win32::Question& q) {
        kinds.push_back(q.kind);
        EXPECT_EQ(q.caption, "Sample");
        return IDOK;
    });
    log.endOnCommand = true;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &tmpl, parent, SampleProc, 5), IDOK);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Dialog:Sample"}));
    EXPECT_EQ(log.commands, (std::vector<int>{IDOK}));
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(DialogTest, ModalHookAnswerEndsADialogThatIgnoresIt) {
    // endOnCommand is off and 42 is no button of the template, so the procedure never ends the
    // dialog; the hook's answer still becomes the result.
    win32::SetAnswerHook([](const win32::Question&) { return 42; });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &tmpl, parent, SampleProc, 0), 42);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(DialogTest, ModalLoopRunsUntilEndDialogWithTheOwnerDisabled) {
    // Handing back the default answer lets the dialog run its own loop until EndDialog supplies
    // the 9.
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    // Starts as true so that the test also fails if the posted command never arrives.
    bool ownerEnabledInLoop = true;
    // Posted, not sent, so that it is handled by the modal loop after initialisation has finished.
    // The id 207 belongs to no control in the template.
    log.onInit = [&](HWND hwnd) { PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(kApply + 100, BN_CLICKED), 1); };
    // The procedure must be a plain function pointer and cannot capture, so it reaches the locals
    // through statics. They are assigned in separate statements because a static initialiser would
    // run only once.
    static bool* seen;
    seen = &ownerEnabledInLoop;
    static HWND owner;
    owner = parent;
    auto proc = +[](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (msg == WM_COMMAND && LOWORD(wParam) == kApply + 100) {
            *seen = IsWindowEnabled(owner) != FALSE;
            EndDialog(hwnd, 9);
            return TRUE;
        }
        return SampleProc(hwnd, msg, wParam, lParam);
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &tmpl, parent, proc, 0), 9);
    EXPECT_FALSE(ownerEnabledInLoop);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(DialogTest, TemplatesByIdAndBadInput) {
    // Only 5146 is registered, which makes the neighbouring 5147 the unknown id further down.
    win32::RegisterDialogTemplate(5146, tmpl);
    win32::SetAnswerHook([](const win32::Question&) { return IDCANCEL; });
    log.endOnCommand = true;
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(5146), parent, SampleProc, 0), IDCANCEL);

    SetLastError(0);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(5147), parent, SampleProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, nullptr, parent, SampleProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    win32::DialogTemplate bad = tmpl;
    // Index 3 is the option check box, counting the label as 0, so kOption is the control expected
    // to be absent later.
    bad.items[3].className = "NoSuchClass";
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, &bad, parent, SampleProc, 0), nullptr);
    // With this style a control that cannot be created is left out, instead of making the whole
    // dialog fail.
    bad.style |= DS_NOFAILCREATE;
    HWND partial = CreateDialogIndirectParamA(nullptr, &bad, parent, SampleProc, 0);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(GetDlgItem(partial, kOption), nullptr);
    DestroyWindow(partial);

    EXPECT_FALSE(EndDialog(parent, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINDOW_NOT_DIALOG));
    // Created and destroyed at once to get a handle that was valid but no longer is; the calls
    // below must answer with their failure values.
    HWND gone = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 1, 1, parent, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(GetDlgItem(gone, 1), nullptr);
    EXPECT_EQ(GetNextDlgTabItem(gone, nullptr, FALSE), nullptr);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &tmpl, gone, SampleProc, 0), -1);
    MSG m{};
    m.hwnd = parent;
    m.message = WM_KEYDOWN;
    EXPECT_FALSE(IsDialogMessageA(gone, &m));
}

TEST_F(DialogTest, DefaultButtonMovesWithDmSetDefId) {
    Open();
    SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
    // The mask isolates the button type from the other style bits. The default look has to move as
    // well: Cancel gains it and OK goes back to a plain push button.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK,
              static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK,
              static_cast<LONG>(BS_PUSHBUTTON));
    // Enter on a focused push button would press that button, so the focus goes to an edit field
    // to let the default id decide.
    SetFocus(GetDlgItem(dlg, kName));
    Key(VK_RETURN);
    EXPECT_EQ(log.commands, (std::vector<int>{IDCANCEL}));
}

} // namespace

namespace {

// A centred dialog goes over its owner where the owner is shown, over the screen's work area
// where it is hidden, and stays wholly on the work area.
TEST(DialogPlacement, CentredOnAShownOwnerElseOnTheScreenAndAlwaysOnIt) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PlacementOwner";
    RegisterClassA(&wc);
    win32::DialogTemplate t;
    // DS_CENTER makes the template's position irrelevant, so only the size is filled in.
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
    t.cx = 200;
    t.cy = 100;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // A large shown owner, a hidden one, and a shown one of a single pixel in the corner. Centring
    // on the last would push the dialog past the screen's edge, so it tests the correction.
    struct Case {
        RECT owner;
        bool shown;
        bool onOwner;
    } cases[] = {
        {{200, 150, 800, 650}, true, true}, {{0, 0, 1, 1}, false, false}, {{0, 0, 1, 1}, true, true}};
    for (const Case& c : cases) {
        HWND owner = CreateWindowExA(0, "PlacementOwner", "Movanto", WS_POPUP | (c.shown ? WS_VISIBLE : 0),
                                     c.owner.left, c.owner.top, c.owner.right - c.owner.left,
                                     c.owner.bottom - c.owner.top, nullptr, nullptr, nullptr, nullptr);
        HWND d = CreateDialogIndirectParamA(nullptr, &t, owner,
                                            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(d, nullptr);
        RECT r{};
        GetWindowRect(d, &r);
        const RECT& around = c.onOwner ? c.owner : work;
        // A dialog wider than the one-pixel owner skips the centring check, since it has to be
        // moved to stay visible; the work area checks below still apply.
        if (r.right - r.left <= around.right - around.left) { // else pushed onto the screen
            // Left plus right is twice the centre, which avoids halves: the first owner gives 200
            // + 800 = 1000. The tolerance of 1 covers an odd pixel left over by rounding.
            EXPECT_LE(std::abs((r.left + r.right) - (around.left + around.right)), 1) << c.owner.right;
            EXPECT_LE(std::abs((r.top + r.bottom) - (around.top + around.bottom)), 1) << c.owner.right;
        }
        EXPECT_GE(r.left, work.left);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        DestroyWindow(d);
        DestroyWindow(owner);
    }
}

} // namespace
