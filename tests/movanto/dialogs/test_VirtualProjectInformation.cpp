// The project information page: texts of an arrangement and without one, times in the French
// numeric form (checked against date(1)), every text within its control at the page's faces, and
// the list's horizontal extent once shown.
#include "dialogs/VirtualProjectInformation.h"

#include "../model/ArrangementFixture.h"

#include "core/AppServices.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

std::string DateTool(long long seconds) {
    const std::string command =
        "LC_ALL=C TZ=Europe/Paris date -d @" + std::to_string(seconds) + " '+%d/%m/%Y %H:%M:%S'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[128] = {};
    if (!pipe || !std::fgets(line, sizeof line, pipe.get()))
        return "";
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class InfoPageTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        previousTz = std::getenv("TZ") ? std::getenv("TZ") : "";
        setenv("TZ", "Europe/Paris", 1);
        tzset();
        SetGuiThreadId(GetCurrentThreadId());
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 500, 340, nullptr, nullptr));
    }
    void TearDown() override {
        owner.DestroyWindow();
        SetGuiThreadId(0);
        if (previousTz.empty())
            unsetenv("TZ");
        else
            setenv("TZ", previousTz.c_str(), 1);
        tzset();
        ArrangementTest::TearDown();
    }
    std::string ItemText(CWnd& page, int id) {
        CString s;
        if (CWnd* item = page.GetDlgItem(id))
            item->GetWindowText(s);
        return s.GetString();
    }
    CWnd owner;
    std::string previousTz;
};

TEST_F(InfoPageTest, TimesMatchTheDateTool) {
    for (long long t : {0LL, 951782400LL, 1262304000LL, 1277900000LL, 1806000000LL, 2147483647LL}) {
        const std::string want = DateTool(t);
        ASSERT_FALSE(want.empty()) << "date(1) is needed";
        EXPECT_EQ(std::string(FormatProjectTimeText(t).GetString()), want) << t;
    }
}

// Each text of the page, measured with the font its control draws with, fits the control's width
// ("Dernier enregistrement :" was cut at both ends). The folder, a path of any length, is left out.
TEST_F(InfoPageTest, EveryTextFitsItsControl) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    a->pi_CreationTime[0] = a->pi_CreationTime[1] = 1806000000;
    CVirtualProjectInformation page;
    page.SetArrangement(a);
    ASSERT_TRUE(page.CreatePage(&owner));
    int measured = 0;
    for (HWND child = ::GetWindow(page.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char text[256] = {};
        ::GetWindowTextA(child, text, sizeof text);
        if (!text[0] || child == page.GetProjectList().GetSafeHwnd() || ::GetDlgCtrlID(child) == IDC_INFO_FOLDER)
            continue;
        HDC dc = ::GetDC(child);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(child, WM_GETFONT, 0, 0)));
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(child, dc);
        RECT rc{};
        ::GetClientRect(child, &rc);
        EXPECT_LE(size.cx, rc.right - rc.left) << text;
        ++measured;
    }
    EXPECT_GE(measured, 8); // five labels, the file name, the two times
    page.DestroyWindow();
}

TEST_F(InfoPageTest, ShowsTheArrangementAndScrollsLongLines) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 0, 48000);
    AddObject(a, 1, 96000, 144000);
    a->pi_CreationTime[0] = 1262304000;
    a->pi_CreationTime[1] = 1277900000;
    CVirtualProjectInformation page;
    page.SetArrangement(a);
    ASSERT_TRUE(page.CreatePage(&owner));
    EXPECT_EQ(ItemText(page, IDC_INFO_FILE_NAME), "Film.OVQ");
    EXPECT_EQ(ItemText(page, IDC_INFO_FOLDER), std::string(a->pi_DirName));
    EXPECT_EQ(ItemText(page, IDC_INFO_CREATED), DateTool(1262304000));
    EXPECT_EQ(ItemText(page, IDC_INFO_SAVED), DateTool(1277900000));
    EXPECT_EQ(ItemText(page, IDC_INFO_OBJECTS), "2");
    // No wave project is used: the list is empty.
    ASSERT_NE(page.GetProjectList().GetSafeHwnd(), nullptr);
    EXPECT_EQ(page.GetProjectList().GetCount(), 0);
    EXPECT_EQ(page.GetProjectList().GetDlgCtrlID(), IDC_INFO_PROJECT_LIST);
    // A line wider than the list makes it scroll once the page is shown.
    page.GetProjectList().AddString(std::string(300, 'W').c_str());
    page.ShowWindow(SW_SHOW);
    CRect rc;
    page.GetProjectList().GetClientRect(&rc);
    EXPECT_GT(page.GetProjectList().SendMessage(LB_GETHORIZONTALEXTENT, 0, 0), rc.Width());
    page.DestroyWindow();
}

TEST_F(InfoPageTest, WithoutArrangementTheTextsAreEmpty) {
    CVirtualProjectInformation page;
    ASSERT_TRUE(page.CreatePage(&owner));
    for (int id : {IDC_INFO_FILE_NAME, IDC_INFO_FOLDER, IDC_INFO_CREATED, IDC_INFO_SAVED})
        EXPECT_EQ(ItemText(page, id), "") << id;
    EXPECT_EQ(ItemText(page, IDC_INFO_OBJECTS), "0");
    page.DestroyWindow();
}

} // namespace
