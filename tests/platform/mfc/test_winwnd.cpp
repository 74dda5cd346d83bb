// CWnd: message maps, the handle map, subclassing, command routing with CCmdUI, reflection of
// notifications to controls, and windows that go away while their messages are handled.
#include <afxwin.h>

#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The number is only known at run time. The message map refers to this variable and not to a copy
// of its value, so SetUp can fill it in after the map was built.
UINT g_registered = 0;

// A window recording what reached its handlers.
class CProbeWnd : public CWnd {
public:
    std::vector<std::string> log;
    // These members start with values that the tests do not send, so a handler that never ran
    // shows up in the comparison.
    int sizeCx = -1, sizeCy = -1;
    UINT sizeType = 99;
    CPoint click{-1, -1};
    UINT clickFlags = 0;
    BOOL commandEnabled = TRUE;
    int commands = 0;
    UINT rangeId = 0;
    UINT ctlColorKind = 99;
    HBRUSH brush = nullptr;
    LRESULT messageResult = 77;

    // The window is not visible and has no parent. Its text "probe" comes back in the first log
    // entry, through OnCreate.
    BOOL CreateTopLevel() {
        return CreateEx(0, nullptr, "probe", WS_POPUP, 10, 20, 200, 100, nullptr, nullptr);
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        // The name may be null, and a std::string must not be built from a null pointer.
        log.push_back(std::string("create:") + (cs->lpszName ? cs->lpszName : ""));
        // The base result is passed on because -1 here would make the creation fail.
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnSize(UINT nType, int cx, int cy) {
        sizeType = nType;
        sizeCx = cx;
        sizeCy = cy;
        CWnd::OnSize(nType, cx, cy);
    }
    // Does not call the base class, so the click ends here. The point arrives already split into
    // signed x and y.
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
        clickFlags = nFlags;
        click = point;
    }
    // Whatever messageResult holds becomes the result of SendMessage, which lets a test tell this
    // handler's answer from the default 0.
    afx_msg LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) {
        log.push_back("private:" + std::to_string(wParam) + "," + std::to_string(lParam));
        return messageResult;
    }
    afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) {
        log.push_back("registered:" + std::to_string(wParam));
        return 5;
    }
    afx_msg void OnCommandA() { commands++; }
    afx_msg void OnUpdateCommandA(CCmdUI* pCmdUI) { pCmdUI->Enable(commandEnabled); }
    afx_msg void OnRange(UINT nID) { rangeId = nID; }
    afx_msg void OnControlCode() { log.push_back("control"); }
    // The value written to result is what the sender of WM_NOTIFY gets back. A handler of this
    // kind returns nothing and so counts as having handled the message.
    afx_msg void OnNotifyCode(NMHDR* hdr, LRESULT* result) {
        log.push_back("notify:" + std::to_string(hdr->idFrom));
        *result = 42;
    }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        // Noted before any decision, so the kind is recorded even when the control supplies the
        // brush.
        ctlColorKind = nCtlColor;
        if (!brush)
            return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
        // The control's own colour first, else this window's.
        LRESULT fromChild = 0;
        // Sends the message now being handled to the control, so it only works while the colour
        // message is still being processed. If the control has no answer, it returns FALSE and
        // this window's brush is used.
        if (pWnd->SendChildNotifyLastMsg(&fromChild))
            return reinterpret_cast<HBRUSH>(fromChild);
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};

// The control code 7 is bound to id 300 and the notification -2 to id 301. The reflection test
// relies on this difference: a notification from control 300 has no entry here. Notification codes
// are unsigned, hence the cast of -2.
BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_USER + 1, &CProbeWnd::OnPrivate)
ON_REGISTERED_MESSAGE(g_registered, &CProbeWnd::OnRegistered)
ON_COMMAND(40001, &CProbeWnd::OnCommandA)
ON_UPDATE_COMMAND_UI(40001, &CProbeWnd::OnUpdateCommandA)
ON_COMMAND_RANGE(40010, 40019, &CProbeWnd::OnRange)
ON_CONTROL(7, 300, &CProbeWnd::OnControlCode)
ON_NOTIFY(static_cast<UINT>(-2), 301, &CProbeWnd::OnNotifyCode)
END_MESSAGE_MAP()

// A control subclassed by a CWnd that answers some of its own notifications.
class CReflectingCtl : public CWnd {
public:
    int reflected = 0;
    BOOL passOn = FALSE;
    HBRUSH brush = nullptr;

protected:
    // TRUE tells the framework that the code is dealt with and the parent must not see it, so
    // passOn is inverted: FALSE keeps the code here, TRUE hands it on.
    afx_msg BOOL OnOwnCode() {
        reflected++;
        return !passOn;
    }
    // Has no return value to pass the notification on with, so the parent does not get it.
    afx_msg void OnOwnNotify(NMHDR*, LRESULT* result) {
        reflected++;
        *result = 9;
    }
    // A null brush means this control has no colour of its own, and the parent's choice then
    // counts.
    afx_msg HBRUSH CtlColor(CDC*, UINT) { return brush; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingCtl, CWnd)
ON_CONTROL_REFLECT_EX(7, &CReflectingCtl::OnOwnCode)
ON_NOTIFY_REFLECT(static_cast<UINT>(-2), &CReflectingCtl::OnOwnNotify)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A window of a class with its own procedure, to subclass.
int g_rawCalls = 0;
// Answers one private message with 1234, a result DefWindowProcA would not give, so a test can see
// that a message arrived at this procedure.
LRESULT CALLBACK RawProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 2) {
        g_rawCalls++;
        return 1234;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers the class on the first call only, since registering the same name again would fail.
// The class stays for the whole run, so the tests may call this in any order.
const char* RawClass() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RawProc;
        wc.lpszClassName = "WinWndTestRaw";
        RegisterClassA(&wc);
        registered = true;
    }
    return "WinWndTestRaw";
}

class WinWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Zero means not registered yet, so the later tests keep the number of the first.
        if (!g_registered)
            g_registered = RegisterWindowMessageA("WinWndTest.Registered");
    }
    void TearDown() override {
        win32::ResetInputState();
        // Deletes temporary objects the test left in the handle maps, so that the next test cannot
        // meet one under a handle that is used again.
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
};

TEST_F(WinWndTest, MessageMapDispatchesWindowAndPrivateMessages) {
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    // WM_CREATE reached the handler while the window was being made.
    ASSERT_FALSE(wnd.log.empty());
    EXPECT_EQ(wnd.log[0], "create:probe");
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);

    // Drops the creation entry, so the indexes below count only the two messages that follow.
    wnd.log.clear();
    EXPECT_EQ(wnd.SendMessage(WM_USER + 1, 3, 4), 77);
    EXPECT_EQ(wnd.SendMessage(g_registered, 8, 0), 5);
    ASSERT_EQ(wnd.log.size(), 2u);
    EXPECT_EQ(wnd.log[0], "private:3,4");
    EXPECT_EQ(wnd.log[1], "registered:8");

    // 150 by 60 is the size of the whole window, while WM_SIZE carries that of the client area.
    // The handler's values are therefore compared with GetClientRect and not with these numbers.
    wnd.SetWindowPos(nullptr, 0, 0, 150, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(wnd.sizeCx, client.Width());
    EXPECT_EQ(wnd.sizeCy, client.Height());

    // Unhandled messages go on to the window's default procedure.
    wnd.SetWindowText("changed");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, "changed");

    // Mouse messages carry signed client coordinates.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-5, 12));
    // MAKELPARAM packs -5 as the word 65531, so the point is right only if the word is read as
    // signed.
    EXPECT_EQ(wnd.click, CPoint(-5, 12));
    EXPECT_EQ(wnd.clickFlags, MK_LBUTTON | MK_SHIFT);

    // Kept because DestroyWindow clears m_hWnd, and the checks after it need the old handle.
    HWND hwnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST_F(WinWndTest, HandleMapGivesTemporaryObjectsUntilIdle) {
    HWND raw =
        CreateWindowExA(0, RawClass(), "raw", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    // The permanent lookup never makes an object, so a window without a CWnd of its own gives
    // null.
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    CWnd* temp = CWnd::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, raw);
    EXPECT_EQ(CWnd::FromHandle(raw), temp); // the same temporary until idle
    // Deleting the temporaries leaves the window alone.
    AfxLockTempMaps();
    // From here temp is a dangling pointer; only raw may still be used.
    AfxUnlockTempMaps(TRUE);
    EXPECT_TRUE(IsWindow(raw));
    // No CWnd owns this window, so the test has to destroy it.
    DestroyWindow(raw);
}

TEST_F(WinWndTest, SubclassingRoutesThroughTheMapAndThenTheOldProcedure) {
    HWND raw =
        CreateWindowExA(0, RawClass(), "raw", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    CProbeWnd wnd;
    // Puts the object in the permanent map and its message map in front of RawProc, which is kept
    // for the messages the map does not handle.
    ASSERT_TRUE(wnd.SubclassWindow(raw));
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), &wnd);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 1, 1, 2), 77); // the map first
    g_rawCalls = 0;
    EXPECT_EQ(wnd.SendMessage(WM_USER + 2, 0, 0), 1234); // unhandled: the class procedure
    EXPECT_EQ(g_rawCalls, 1);

    // A second CWnd on the same window is refused.
    CWnd other;
    // The window already has a permanent object. The refusal leaves this one without a window, so
    // it can be tried again further down.
    EXPECT_FALSE(other.SubclassWindow(raw));

    // Gives the window back to RawProc and detaches the object, which therefore does not destroy
    // the window in its destructor.
    EXPECT_EQ(wnd.UnsubclassWindow(), raw);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    // Goes to RawProc, which leaves it to the default procedure: 0 instead of the 77 from the map.
    EXPECT_EQ(SendMessageA(raw, WM_USER + 1, 0, 0), 0); // no longer through the map
    DestroyWindow(raw);

    EXPECT_FALSE(other.SubclassWindow(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WinWndTest, MenuCommandsRunOnlyWhenEnabled) {
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    // The low word is the command id and the high word its source, 0 for a menu and 1 for an
    // accelerator. A zero lParam says that no control sent it.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(40001, 0), 0);
    EXPECT_EQ(wnd.commands, 1);
    // A command its update handler disables is not carried out.
    wnd.commandEnabled = FALSE;
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(40001, 1), 0);
    // Still 1: the update handler was asked first and turned the command down, this time sent as
    // an accelerator.
    EXPECT_EQ(wnd.commands, 1);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(40015, 0), 0);
    EXPECT_EQ(wnd.rangeId, 40015u);
    // No entry covers 40099, which lies outside the range 40010 to 40019, so the routing reports
    // it as not handled.
    EXPECT_FALSE(wnd.OnCmdMsg(40099, CN_COMMAND, nullptr, nullptr));
    wnd.DestroyWindow();
}

TEST_F(WinWndTest, CmdUIEnablesMenuItemsByHandlers) {
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 40001, "with update");
    menu.AppendMenu(MF_STRING, 40012, "with handler");
    menu.AppendMenu(MF_STRING, 40099, "without handler");

    CCmdUI state;
    // DoUpdate works from these fields and does not look them up, so the menu, the item count, the
    // index and the id must all be set before the call.
    state.m_pMenu = &menu;
    state.m_nIndexMax = menu.GetMenuItemCount();
    struct Case {
        UINT index;
        BOOL enabled;
    } cases[] = {{0, FALSE}, {1, TRUE}, {2, FALSE}};
    // Item 0 has an update handler, which now disables it. Item 1 has only the range handler for
    // 40010 to 40019 and is enabled for having one. Item 2 has neither and is disabled.
    wnd.commandEnabled = FALSE;
    for (const Case& c : cases) {
        state.m_nIndex = c.index;
        state.m_nID = menu.GetMenuItemID(static_cast<int>(c.index));
        // TRUE asks for items without any handler to be disabled; it decides the outcome for item
        // 2.
        state.DoUpdate(&wnd, TRUE);
        UINT itemState = menu.GetMenuState(c.index, MF_BYPOSITION);
        // An item counts as enabled when the grayed bit is absent.
        EXPECT_EQ((itemState & MF_GRAYED) == 0, c.enabled != FALSE) << "item " << c.index;
    }
    wnd.DestroyWindow();
}

// Shared by the handlers of both target classes, so one list shows which class took a call and in
// what order.
std::vector<std::string> g_taken;

// Command targets whose update and command handlers of one id stand in different maps.
class CLowerTarget : public CCmdTarget {
protected:
    afx_msg void OnUpdateA(CCmdUI*) { g_taken.push_back("lower update A"); }
    afx_msg void OnB() { g_taken.push_back("lower B"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLowerTarget, CCmdTarget)
ON_UPDATE_COMMAND_UI(41001, &CLowerTarget::OnUpdateA)
ON_COMMAND(41002, &CLowerTarget::OnB)
END_MESSAGE_MAP()

class CUpperTarget : public CLowerTarget {
protected:
    afx_msg void OnA() { g_taken.push_back("upper A"); }
    afx_msg void OnUpdateB(CCmdUI*) { g_taken.push_back("upper update B"); }
    afx_msg void OnRange(UINT id) { g_taken.push_back("upper range " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};
// The map continues in the one of CLowerTarget. For 41001 the command stands here and the update
// there; for 41002 it is the other way round. A search that stopped at the first map with the id
// would miss one of them.
BEGIN_MESSAGE_MAP(CUpperTarget, CLowerTarget)
ON_COMMAND(41001, &CUpperTarget::OnA)
ON_UPDATE_COMMAND_UI(41002, &CUpperTarget::OnUpdateB)
ON_COMMAND_RANGE(41010, 41019, &CUpperTarget::OnRange)
END_MESSAGE_MAP()

// The update and the command entry of an id are found together: each from the map that holds it,
// whichever of the two is asked first, and apart for each class.
TEST_F(WinWndTest, UpdateAndCommandOfAnIdAreEachFoundInTheMapThatHoldsThem) {
    CLowerTarget lower;
    CUpperTarget upper;
    struct Case {
        CCmdTarget* target;
        UINT id;
        int code;
        BOOL handled;
        const char* taker; // null: none
    };
    // The order of the rows matters. The same two objects serve all of them, so a pair of entries
    // looked up for one row is there for the next, and 41001 is asked for its update first, 41002
    // for its command. The last row uses an id with both entries, but its code has WM_NOTIFY in
    // the high word, so neither may match.
    const Case cases[] = {
        {&upper, 41001, CN_UPDATE_COMMAND_UI, TRUE, "lower update A"}, // the update asked first
        {&upper, 41001, CN_COMMAND, TRUE, "upper A"},
        {&upper, 41002, CN_COMMAND, TRUE, "lower B"}, // the command asked first
        {&upper, 41002, CN_UPDATE_COMMAND_UI, TRUE, "upper update B"},
        {&lower, 41001, CN_COMMAND, FALSE, nullptr},
        {&lower, 41002, CN_UPDATE_COMMAND_UI, FALSE, nullptr},
        {&lower, 41002, CN_COMMAND, TRUE, "lower B"},
        {&upper, 41015, CN_COMMAND, TRUE, "upper range 41015"},
        {&upper, 41015, CN_UPDATE_COMMAND_UI, FALSE, nullptr},
        {&upper, 41099, CN_COMMAND, FALSE, nullptr},
        {&upper, 41001, static_cast<int>(MAKELONG(0, WM_NOTIFY)), FALSE, nullptr}, // not a command
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.code << (c.target == &upper ? " upper" : " lower"));
        g_taken.clear();
        CCmdUI state;
        state.m_nID = c.id;
        // Update handlers get the CCmdUI through this pointer; commands need nothing there.
        EXPECT_EQ(c.target->OnCmdMsg(c.id, c.code, c.code == CN_UPDATE_COMMAND_UI ? &state : nullptr, nullptr),
                  c.handled);
        // Comparing the whole list also catches a handler that ran twice or a second one that ran
        // as well.
        EXPECT_EQ(g_taken, c.taker ? std::vector<std::string>{c.taker} : std::vector<std::string>{});
    }
    // The update entry comes from the map of CUpperTarget and the command entry from that of
    // CLowerTarget, yet one call returns both.
    const AFX_CMDENTRIES both = upper.FindCommandEntries(41002);
    ASSERT_TRUE(both.update && both.command);
    EXPECT_EQ(both.update->nCode, static_cast<UINT>(CN_UPDATE_COMMAND_UI));
    EXPECT_EQ(both.command->nCode, static_cast<UINT>(CN_COMMAND));
    // Only naming the handler runs nothing.
    g_taken.clear();
    // Passing this struct makes OnCmdMsg fill in the target and the handler instead of calling it.
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    EXPECT_TRUE(upper.OnCmdMsg(41002, CN_COMMAND, nullptr, &info));
    // The target is the object that was asked, although the handler belongs to its base class.
    EXPECT_EQ(info.pTarget, &upper);
    EXPECT_EQ(info.pmf, both.command->pfn);
    EXPECT_TRUE(g_taken.empty());
}

TEST_F(WinWndTest, ControlNotificationsAreReflectedFirst) {
    CProbeWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    // For a child window the menu argument holds the control id, here 300, which matches the
    // parent's control entry.
    HWND hChild = CreateWindowExA(0, RawClass(), "", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd,
                                  reinterpret_cast<HMENU>(300), nullptr, nullptr);
    ASSERT_NE(hChild, nullptr);

    // A raw control: the parent's map gets the code.
    parent.log.clear();
    // The id is in the low word and the code 7 in the high word. The control's handle in lParam
    // makes this a notification and not a menu command.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, 7), reinterpret_cast<LPARAM>(hChild));
    ASSERT_EQ(parent.log.size(), 1u);
    EXPECT_EQ(parent.log.back(), "control");

    // A subclassed control eats it ...
    CReflectingCtl ctl;
    // Reflection needs a permanent CWnd for the control, which exists from here on.
    ASSERT_TRUE(ctl.SubclassWindow(hChild));
    parent.log.clear();
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, 7), reinterpret_cast<LPARAM>(hChild));
    EXPECT_EQ(ctl.reflected, 1);
    EXPECT_TRUE(parent.log.empty());
    // ... unless its handler passes it on.
    ctl.passOn = TRUE;
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, 7), reinterpret_cast<LPARAM>(hChild));
    EXPECT_EQ(ctl.reflected, 2);
    ASSERT_EQ(parent.log.size(), 1u);

    // Notifications: the control's reflected handler answers.
    NMHDR hdr{hChild, 300, static_cast<UINT>(-2)};
    // The parent has no entry for id 300 with this code, so the 9 can only come from the control.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 300, reinterpret_cast<LPARAM>(&hdr)), 9);
    // Two command codes and one notification have been reflected so far.
    EXPECT_EQ(ctl.reflected, 3);

    // Colours: the control's brush wins; without one, the parent's.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    parent.brush = blue;
    ctl.brush = red;
    HDC dc = GetDC(parent.m_hWnd);
    EXPECT_EQ(
        parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hChild)),
        reinterpret_cast<LRESULT>(red));
    // The parent's handler ran even though the control's brush won, because it is the one that
    // asks the control.
    EXPECT_EQ(parent.ctlColorKind, static_cast<UINT>(CTLCOLOR_STATIC));
    // Without a brush the control declines, SendChildNotifyLastMsg returns FALSE and the parent
    // answers with blue.
    ctl.brush = nullptr;
    EXPECT_EQ(
        parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hChild)),
        reinterpret_cast<LRESULT>(blue));
    EXPECT_EQ(parent.ctlColorKind, static_cast<UINT>(CTLCOLOR_EDIT));
    ReleaseDC(parent.m_hWnd, dc);

    // The control must be raw again for the parent to receive the notification itself.
    ctl.UnsubclassWindow();
    // With the control raw again, the parent's notify handler runs.
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 301, reinterpret_cast<LPARAM>(&hdr)), 0);
    // The send just before got 0 although its wParam said 301: the struct and the control still
    // had the id 300. With 301 in both, the same message reaches the parent's handler and gives
    // 42.
    hdr.idFrom = 301;
    SetWindowLongPtrA(hChild, GWLP_ID, 301);
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 301, reinterpret_cast<LPARAM>(&hdr)), 42);
    parent.DestroyWindow();
    // The test made the brushes and frees them once no window can return them any more.
    DeleteObject(red);
    DeleteObject(blue);
}

// Deletes itself when its window goes, from inside its own handler.
class CSelfDeleting : public CWnd {
public:
    // Static because the object no longer exists when the count is read.
    static int deleted;
    ~CSelfDeleting() override { deleted++; }

protected:
    // The object is deleted before DestroyWindow returns, through PostNcDestroy, so nothing may
    // touch a member after this call.
    afx_msg void OnClose() { DestroyWindow(); }
    // Requires an object made with new, and nobody else may delete it.
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};
int CSelfDeleting::deleted = 0;

BEGIN_MESSAGE_MAP(CSelfDeleting, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

TEST_F(WinWndTest, WindowDestroyedInsideItsOwnHandler) {
    // The count outlives a test run, so a repeated run has to start again from 0.
    CSelfDeleting::deleted = 0;
    auto* wnd = new CSelfDeleting;
    ASSERT_TRUE(wnd->CreateEx(0, nullptr, "self", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // After WM_CLOSE the pointer wnd is dead, so everything from the send onwards uses this copy.
    HWND hwnd = wnd->m_hWnd;
    // A running timer and the mouse capture are left in place on purpose: destroying the window
    // has to end both, or a later tick would find a deleted object.
    wnd->SetTimer(1, 10, nullptr);
    SetCapture(hwnd);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(CSelfDeleting::deleted, 1);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    win32::PumpPendingMessages(); // nothing left that reaches the dead object
}

// A handler that sends a message of its own before it looks at the one it handles.
class CNestingWnd : public CWnd {
public:
    std::vector<MSG> seen; // the current message as each handler saw it, inner first

protected:
    afx_msg LRESULT OnOuter(WPARAM, LPARAM) {
        // The inner handler records its message during this call, which is why it comes first in
        // seen. The outer one looks only afterwards, so it finds its own message only if the
        // nested send restored it.
        SendMessage(WM_USER + 5, 50, 51);
        // Stores a copy, because the current message changes with the next one handled.
        seen.push_back(*AfxGetCurrentMessage());
        return 0;
    }
    afx_msg LRESULT OnInner(WPARAM, LPARAM) {
        seen.push_back(*AfxGetCurrentMessage());
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNestingWnd, CWnd)
ON_MESSAGE(WM_USER + 4, &CNestingWnd::OnOuter)
ON_MESSAGE(WM_USER + 5, &CNestingWnd::OnInner)
END_MESSAGE_MAP()

TEST_F(WinWndTest, TheCurrentMessageIsTheOuterOneAgainAfterANestedSend) {
    CNestingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "nesting", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // A copy taken outside any handler of the test, to be compared once the sends are over.
    // Holding the pointer would compare the message with itself.
    const MSG before = *AfxGetCurrentMessage();
    wnd.SendMessage(WM_USER + 4, 40, 41);
    ASSERT_EQ(wnd.seen.size(), 2u);
    struct Expected {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Inner message first, in the order the handlers stored them.
    const Expected expected[] = {{WM_USER + 5, 50, 51}, {WM_USER + 4, 40, 41}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wnd.seen[i].hwnd, wnd.m_hWnd);
        EXPECT_EQ(wnd.seen[i].message, expected[i].message);
        EXPECT_EQ(wnd.seen[i].wParam, expected[i].wParam);
        EXPECT_EQ(wnd.seen[i].lParam, expected[i].lParam);
    }
    const MSG after = *AfxGetCurrentMessage();
    EXPECT_EQ(after.hwnd, before.hwnd);
    EXPECT_EQ(after.message, before.message);
    EXPECT_EQ(after.wParam, before.wParam);
    EXPECT_EQ(after.lParam, before.lParam);
    wnd.DestroyWindow();
}

// Command targets with and without an OnCmdMsg of their own.
class CMapsOnlyTarget : public CCmdTarget {};
// Adds nothing itself, but it is a different class from the one named in the check, and that alone
// must give a no.
class CDerivedMapsOnlyTarget : public CMapsOnlyTarget {};
class COwnRoutingTarget : public CCmdTarget {
public:
    // Claims every command whatever the maps say, so a search of the maps alone would give a wrong
    // answer for this class.
    BOOL OnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return TRUE; }
};

TEST(CmdTargetRouting, OnlyAnExactClassWithoutItsOwnOnCmdMsgAnswersByItsMapsAlone) {
    CMapsOnlyTarget mapsOnly;
    CDerivedMapsOnlyTarget derived;
    COwnRoutingTarget own;
    EXPECT_TRUE(AfxRoutesByMapsOnly<CMapsOnlyTarget>(&mapsOnly));
    // A derived class may have an OnCmdMsg of its own: it is not taken for its base.
    EXPECT_FALSE(AfxRoutesByMapsOnly<CMapsOnlyTarget>(&derived));
    // Here the class matches exactly, but its own OnCmdMsg rules the shortcut out.
    EXPECT_FALSE(AfxRoutesByMapsOnly<COwnRoutingTarget>(&own));
    // A null target gives FALSE and is not followed.
    EXPECT_FALSE(AfxRoutesByMapsOnly<CMapsOnlyTarget>(nullptr));
}

// A handler that throws the framework's exceptions.
class CThrowingWnd : public CWnd {
public:
    // Must be set before CreateEx, as the handler reads it while the window is being made.
    BOOL failCreate = FALSE;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT) {
        if (failCreate)
            AfxThrowMemoryException();
        return 0;
    }
    // Needs no return statement because the call always throws.
    afx_msg LRESULT OnThrow(WPARAM, LPARAM) { AfxThrowUserException(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_USER + 3, &CThrowingWnd::OnThrow)
END_MESSAGE_MAP()

TEST_F(WinWndTest, ExceptionsInHandlersAreEndedThere) {
    CThrowingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The exception does not get out to the sender: the message simply yields 0, and the window
    // lives on.
    EXPECT_EQ(wnd.SendMessage(WM_USER + 3), 0);
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
    wnd.DestroyWindow();

    // An exception in WM_CREATE makes the creation fail.
    CThrowingWnd failing;
    failing.failCreate = TRUE;
    EXPECT_FALSE(failing.CreateEx(0, nullptr, "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The failed creation must also leave the object detached, with no handle to a window that
    // never came to be.
    EXPECT_EQ(failing.m_hWnd, nullptr);
}

// PreTranslateMessage sees the messages of its children first.
class CFilterWnd : public CWnd {
public:
    int seen = 0;
    // TRUE means the message is used up and must not be dispatched; only key presses are, and
    // other messages go on.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN) {
            seen++;
            return TRUE;
        }
        return FALSE;
    }
};

TEST_F(WinWndTest, PreTranslateWalksFromTheTargetToTheTop) {
    CFilterWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 10, 10), &top, 5));
    EXPECT_EQ(child.GetDlgCtrlID(), 5);
    EXPECT_EQ(top.GetDlgItem(5), &child);
    EXPECT_EQ(child.GetParent(), &top);
    EXPECT_EQ(child.GetTopLevelParent(), &top);
    // Addressed to the child, although the filter is in its parent.
    MSG msg{child.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    // The walk starts at the window the message is for and climbs to the given top. The child's
    // default lets the key pass, so the parent sees it, and sees it once.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(top.m_hWnd, &msg));
    EXPECT_EQ(top.seen, 1);
    msg.message = WM_CHAR;
    // No window on the way takes WM_CHAR, so the walk reports that the message should be
    // dispatched as usual.
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(top.m_hWnd, &msg));
    top.DestroyWindow();
    EXPECT_EQ(child.m_hWnd, nullptr); // detached with its window
}

TEST_F(WinWndTest, ModalLoopEndsWithTheResult) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "modal", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    struct Ender {
        // A timer callback gets only the window handle, so it finds the object through the
        // permanent map. It stops the timer first, so the loop is ended just once.
        static void CALLBACK Tick(HWND hwnd, UINT, UINT_PTR id, DWORD) {
            KillTimer(hwnd, id);
            CWnd::FromHandlePermanent(hwnd)->EndModalLoop(17);
        }
    };
    // Set before the loop starts, because RunModalLoop returns only after something has ended it.
    wnd.SetTimer(9, 10, &Ender::Tick);
    // The 17 given to EndModalLoop comes back as the loop's result.
    EXPECT_EQ(wnd.RunModalLoop(MLF_NOIDLEMSG), 17);
    EXPECT_FALSE(wnd.ContinueModal());
    wnd.DestroyWindow();
}

TEST_F(WinWndTest, StylesAndDescendants) {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    EXPECT_TRUE(top.ModifyStyle(0, WS_CLIPCHILDREN));
    // The return value tells whether the style changed, and the first call has already set the
    // bit.
    EXPECT_FALSE(top.ModifyStyle(0, WS_CLIPCHILDREN)); // no change
    EXPECT_TRUE(top.GetStyle() & WS_CLIPCHILDREN);
    CWnd mid, leaf;
    ASSERT_TRUE(mid.Create(nullptr, "mid", 0, CRect(0, 0, 50, 50), &top, 1));
    ASSERT_TRUE(leaf.Create(nullptr, "leaf", 0, CRect(0, 0, 5, 5), &mid, 2));
    // The search goes down through mid to its child leaf, whereas GetDlgItem stops at the first
    // level.
    EXPECT_EQ(top.GetDescendantWindow(2), &leaf);
    EXPECT_EQ(top.GetDescendantWindow(3), nullptr);
    EXPECT_EQ(top.GetDlgItem(2), nullptr); // only direct children
    // Destroys mid and leaf along with their parent, so all three objects are detached before
    // their destructors run.
    top.DestroyWindow();
}

} // namespace
