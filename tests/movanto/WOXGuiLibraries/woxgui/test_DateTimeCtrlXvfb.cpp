// The skinned date-time picker on an X server (Xvfb, SDL's X11 driver), read from outside: the
// picker and its opened month calendar, cut from the X screen (xwd, ImageMagick), equal the
// captures of the same windows made headless (`compare -metric AE` 0); xdotool clicks on the
// skinned drop button open the calendar, whose weeks equal python's
// `calendar.Calendar(0).monthdayscalendar`, and a click on the cell python names for a day brings
// that day with DTN_DATETIMECHANGE; Escape closes the calendar without a change. The windows live
// in further runs of this test program (the peer below), headless once and on the X server once,
// driven through files.
#include "WOXDateTimeCtrl.h"

#include <win32/commctrl.h>
#include <win32/present.h>
#include <windows.h>

#include "TestSupport.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

constexpr const char* kPeerDirVariable = "MOVANTO_DATETIME_PEER_DIR";
constexpr const char* kPeerModeVariable = "MOVANTO_DATETIME_PEER_MODE"; // "display" or headless
constexpr int kYear = 2026, kMonth = 12;

void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path);
}

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// The host of the picker: keeps the picker's notifications as lines of the events file.
class Host : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            if (nm->code == DTN_DATETIMECHANGE) {
                const auto* change = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
                Log("changed " + std::to_string(change->st.wYear) + " " + std::to_string(change->st.wMonth) +
                    " " + std::to_string(change->st.wDay));
            } else if (nm->code == DTN_DROPDOWN) {
                Log("dropdown");
            } else if (nm->code == DTN_CLOSEUP) {
                Log("closeup");
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void Log(const std::string& line) { std::ofstream(events, std::ios::app) << line << "\n"; }
    fs::path events;
};

// Each day of the shown month with the screen position of its cell's top-left corner, by the
// calendar's own hit test: "day x y" lines.
std::string CellsByHitTest(HWND calendar) {
    RECT need{0, 0, 0, 0};
    SendMessageA(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    std::map<int, POINT> corner;
    for (int y = 0; y < need.bottom; ++y)
        for (int x = 0; x < need.right; ++x) {
            MCHITTESTINFO info{};
            info.cbSize = sizeof info;
            info.pt = POINT{x, y};
            if (SendMessageA(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)) ==
                    MCHT_CALENDARDATE &&
                !corner.count(info.st.wDay))
                corner[info.st.wDay] = info.pt;
        }
    std::string out;
    for (auto [day, p] : corner) {
        ClientToScreen(calendar, &p);
        out += std::to_string(day) + " " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    }
    return out;
}

void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        win32::FlushPresenter(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
}

// The peer: shows a picker with its skinned drop button (28 December 2026, 21:05) in the mode
// the environment gives. Writes "ready" with the host's and the button's screen places. Headless
// it captures the picker, presses the button itself, captures the calendar, writes "open1" and
// ends; on a display it writes "openN" (the calendar's screen rectangle and cells) each time the
// calendar opens, until asked to quit.
TEST(DateTimeOnDisplayPeer, ShowsThePickerUntilAskedToQuit) {
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by DateTimeCtrlOnXvfb with " << kPeerDirVariable;
    const fs::path dir = dirText;
    const bool headless =
        !std::getenv(kPeerModeVariable) || std::string(std::getenv(kPeerModeVariable)) != "display";
    if (!headless) {
        unsetenv("MOVANTO_HEADLESS");
        ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    }
    {
        Host host;
        host.events = dir / "events";
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "picker", WS_POPUP | WS_VISIBLE, 40, 40, 260, 60, nullptr, nullptr));
        CWOX_DateTimeCtrl picker;
        WOXDateTimeCreate record;
        record.flags = WOXDTP_CREATE | WOXDTP_PARTS;
        record.rect = RECT{10, 10, 210, 34};
        record.pParent = &host;
        record.id = 50;
        record.style = WS_CHILD | WS_VISIBLE;
        record.parts = WOXDTP_PART_DROPBUTTON;
        ASSERT_TRUE(picker.CreateFromDescription(record));
        SYSTEMTIME st{};
        st.wYear = kYear;
        st.wMonth = kMonth;
        st.wDay = 28;
        st.wHour = 21;
        st.wMinute = 5;
        ASSERT_TRUE(picker.SetTime(&st));
        UpdateWindow(host.GetSafeHwnd());
        PumpFor(100);
        RECT hostRect{}, button{};
        host.GetWindowRect(&hostRect);
        picker.GetDropButton().GetWindowRect(&button);
        WriteAtomically(dir / "ready", RectText(hostRect) + " " +
                                           std::to_string((button.left + button.right) / 2) + " " +
                                           std::to_string((button.top + button.bottom) / 2) + "\n");
        if (headless) {
            ASSERT_TRUE(win32::CaptureWindow(host.GetSafeHwnd(), (dir / "picker.png").string()));
            picker.GetDropButton().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
            picker.GetDropButton().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
            HWND calendar = reinterpret_cast<HWND>(picker.SendMessage(DTM_GETMONTHCAL));
            ASSERT_NE(calendar, nullptr);
            UpdateWindow(calendar);
            ASSERT_TRUE(win32::CaptureWindow(calendar, (dir / "calendar.png").string()));
            RECT r{};
            GetWindowRect(calendar, &r);
            WriteAtomically(dir / "open1", RectText(r) + "\n" + CellsByHitTest(calendar));
            return;
        }
        int openings = 0;
        HWND shown = nullptr;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::error_code ec;
        while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
            PumpFor(20);
            HWND calendar = reinterpret_cast<HWND>(picker.SendMessage(DTM_GETMONTHCAL));
            if (calendar && calendar != shown) {
                UpdateWindow(calendar);
                PumpFor(100);
                RECT r{};
                GetWindowRect(calendar, &r);
                WriteAtomically(dir / ("open" + std::to_string(++openings)),
                                RectText(r) + "\n" + CellsByHitTest(calendar));
            }
            shown = calendar;
        }
    }
    win32::StopPresenter();
}

// The weeks from "day x y" cells, as python prints monthdayscalendar: rows of seven day numbers
// from Monday, 0 for the cells of the neighbouring months. Also answers the rows' and columns'
// screen positions.
std::string Weeks(const std::string& cells, std::vector<int>* rowsOut, std::vector<int>* colsOut) {
    std::map<int, POINT> corner;
    std::istringstream in(cells);
    int day, x, y;
    while (in >> day >> x >> y)
        corner[day] = POINT{x, y};
    std::set<int> rows, cols;
    for (const auto& [d, p] : corner) {
        rows.insert(p.y);
        cols.insert(p.x);
    }
    std::ostringstream out;
    for (int row : rows) {
        out << '[';
        int c = 0;
        for (int col : cols) {
            int shown = 0;
            for (const auto& [d, p] : corner)
                if (p.y == row && p.x == col)
                    shown = d;
            out << (c++ ? ", " : "") << shown;
        }
        out << ']';
    }
    rowsOut->assign(rows.begin(), rows.end());
    colsOut->assign(cols.begin(), cols.end());
    return out.str();
}

class DateTimeCtrlOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert", "compare"})
            if (!testsupport::HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        python_ = testsupport::SystemPython();
        if (python_.empty())
            GTEST_SKIP() << "python3 names the weeks";
    }
    void TearDown() override {
        if (peer_ > 0) {
            WriteFileText(shown_.path() / "quit", "1");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            testsupport::StopProcess(peer_);
        }
        xvfb_.reset();
    }
    std::string Peer(const testsupport::ScopedTempDir& dir) const {
        return std::string(kPeerDirVariable) + "=" + dir.str() + " /proc/" + std::to_string(getpid()) +
               "/exe --gtest_filter=DateTimeOnDisplayPeer.* >" + dir.file("peer.log") + " 2>&1";
    }
    // The X screen's rectangle (screen coordinates) against a headless capture: the AE metric.
    std::string Compare(const RECT& r, const std::string& headless, const std::string& name) {
        const std::string xwd = shown_.file("screen.xwd"), png = shown_.file(name);
        if (testsupport::RunCommand("xwd -root -silent -display " + xvfb_->Display() + " >" + xwd) != 0 ||
            testsupport::RunCommand("convert xwd:" + xwd + " -crop " + std::to_string(r.right - r.left) +
                                    "x" + std::to_string(r.bottom - r.top) + "+" + std::to_string(r.left) +
                                    "+" + std::to_string(r.top) + " +repage -type TrueColor png24:" + png +
                                    " 2>/dev/null") != 0)
            return "no screen";
        std::string metric;
        testsupport::RunCommand("compare -metric AE " + png + " " + headless + " null: 2>&1", &metric);
        while (!metric.empty() && (metric.back() == '\n' || metric.back() == ' '))
            metric.pop_back();
        return metric;
    }
    // Waits until the screen shows the capture (the peer paints on its own time).
    std::string AwaitSame(const RECT& r, const std::string& headless, const std::string& name) {
        std::string metric;
        for (int attempt = 0; attempt < 30; ++attempt) {
            metric = Compare(r, headless, name);
            if (metric == "0")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return metric;
    }
    int CountEvents(const std::string& line) {
        std::istringstream in(ReadFileText(shown_.path() / "events"));
        int n = 0;
        for (std::string l; std::getline(in, l);)
            n += l == line;
        return n;
    }
    // The bounds are generous: a loaded machine can hold the peer for seconds.
    bool AwaitEvent(const std::string& line, int count) {
        for (int waits = 0; waits < 600; ++waits) {
            if (fs::exists(shown_.path() / "events") && CountEvents(line) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Clicks the picker's button until the calendar's opening is written: a click can be lost
    // while the X server is still taking away the calendar that closed just before.
    bool OpenCalendar(const std::string& button, const fs::path& opened) {
        for (int tries = 0; tries < 3; ++tries) {
            if (xvfb_->Xdotool("mousemove " + button + " click 1") != 0)
                return false;
            if (testsupport::WaitForFile(opened, 10000))
                return true;
        }
        return false;
    }

    testsupport::ScopedTempDir headless_, shown_;
    std::string python_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    int peer_ = 0;
};

TEST_F(DateTimeCtrlOnXvfb, ClicksOpenTheCalendarAndPickTheDaysPythonNames) {
    // The headless captures.
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("MOVANTO_HEADLESS=1 " + Peer(headless_)), 0)
        << ReadFileText(headless_.file("peer.log"));
    ASSERT_TRUE(fs::exists(headless_.path() / "open1")) << ReadFileText(headless_.file("peer.log"));
    std::istringstream headlessReady(ReadFileText(headless_.path() / "ready"));
    RECT headlessHost{};
    ASSERT_TRUE(headlessReady >> headlessHost.left >> headlessHost.top >> headlessHost.right >>
                headlessHost.bottom);

    // Python's weeks of the month.
    WriteFileText(shown_.file("weeks.py"),
                  "import calendar\nprint(''.join(str(w) for w in calendar.Calendar(0)."
                  "monthdayscalendar(" +
                      std::to_string(kYear) + ", " + std::to_string(kMonth) + ")))\n");
    std::string weeks;
    ASSERT_EQ(testsupport::RunCommand(python_ + " '" + shown_.file("weeks.py") + "'", &weeks), 0) << weeks;
    while (!weeks.empty() && weeks.back() == '\n')
        weeks.pop_back();

    xvfb_ = std::make_unique<testsupport::ScopedXvfb>(shown_, "640x480x24");
    if (xvfb_->Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb_->Log();
    peer_ = testsupport::StartBackground("env -u MOVANTO_HEADLESS " + std::string(kPeerModeVariable) +
                                         "=display DISPLAY=" + xvfb_->Display() + " SDL_VIDEODRIVER=x11 " +
                                         Peer(shown_));
    ASSERT_GT(peer_, 0);
    ASSERT_TRUE(testsupport::WaitForFile(shown_.path() / "ready", 20000))
        << ReadFileText(shown_.file("peer.log"));
    std::istringstream ready(ReadFileText(shown_.path() / "ready"));
    RECT host{};
    int bx = 0, by = 0;
    ASSERT_TRUE(ready >> host.left >> host.top >> host.right >> host.bottom >> bx >> by);
    EXPECT_EQ(RectText(host), RectText(headlessHost));
    EXPECT_EQ(AwaitSame(host, headless_.file("picker.png"), "picker.png"), "0");

    // Each day: open the calendar with the skinned button, click the cell where python has the
    // day; the day arrives and the calendar closes.
    const std::string button = std::to_string(bx) + " " + std::to_string(by);
    int openings = 0;
    for (int day : {1, 17, 31, 28}) {
        const fs::path opened = shown_.path() / ("open" + std::to_string(++openings));
        ASSERT_TRUE(OpenCalendar(button, opened)) << day << "\n" << ReadFileText(shown_.file("peer.log"));
        std::istringstream open(ReadFileText(opened));
        RECT calendar{};
        ASSERT_TRUE(open >> calendar.left >> calendar.top >> calendar.right >> calendar.bottom);
        const std::string cells((std::istreambuf_iterator<char>(open)), std::istreambuf_iterator<char>());
        std::vector<int> rows, cols;
        EXPECT_EQ(Weeks(cells, &rows, &cols), weeks) << day;
        if (openings == 1) {
            // As first opened (28 December chosen), the calendar equals the headless one.
            EXPECT_EQ(AwaitSame(calendar, headless_.file("calendar.png"), "calendar.png"), "0");
            EXPECT_EQ(ReadFileText(opened), ReadFileText(headless_.path() / "open1"));
        }
        // Python's cell of the day.
        WriteFileText(shown_.file("cell.py"),
                      "import calendar\nfor r, w in enumerate(calendar.Calendar(0).monthdayscalendar(" +
                          std::to_string(kYear) + ", " + std::to_string(kMonth) + ")):\n    if " +
                          std::to_string(day) + " in w:\n        print(r, w.index(" + std::to_string(day) +
                          "))\n");
        std::string cell;
        ASSERT_EQ(testsupport::RunCommand(python_ + " '" + shown_.file("cell.py") + "'", &cell), 0) << cell;
        std::istringstream rc(cell);
        size_t row = 99, col = 99;
        ASSERT_TRUE(rc >> row >> col) << cell;
        ASSERT_LT(row, rows.size());
        ASSERT_LT(col, cols.size());
        ASSERT_EQ(xvfb_->Xdotool("mousemove " + std::to_string(cols[col] + 3) + " " +
                                 std::to_string(rows[row] + 3) + " click 1"),
                  0);
        const std::string changed =
            "changed " + std::to_string(kYear) + " " + std::to_string(kMonth) + " " + std::to_string(day);
        EXPECT_TRUE(AwaitEvent(changed, 1)) << day << "\n" << ReadFileText(shown_.path() / "events");
        EXPECT_TRUE(AwaitEvent("closeup", openings)) << day;
    }
    // Escape closes the calendar without a change. The peer's closing is the key's receipt: a key
    // the X server gave before the calendar's window had the input focus is given again, only
    // while the calendar is still open (a late second Escape meets the picker, which ignores it).
    ASSERT_TRUE(OpenCalendar(button, shown_.path() / ("open" + std::to_string(++openings))));
    bool closed = false;
    for (int sent = 0; sent < 5 && !closed; ++sent) {
        ASSERT_EQ(xvfb_->Xdotool("key Escape"), 0);
        for (int waits = 0; waits < 60 && !closed; ++waits) {
            closed = CountEvents("closeup") >= openings;
            if (!closed)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_TRUE(closed || AwaitEvent("closeup", openings));
    std::istringstream in(ReadFileText(shown_.path() / "events"));
    int changes = 0, dropdowns = 0;
    for (std::string l; std::getline(in, l);) {
        changes += l.rfind("changed", 0) == 0;
        dropdowns += l == "dropdown";
    }
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(dropdowns, openings);
}

} // namespace
