// tools/layoutdemo on an X server of its own: the screens and kinds it switches to, the window
// geometry X reports, a caption drag that snaps, the settings file it leaves (read by python's
// configparser and crudini), the second run that finds the windows again, and "SaveLayout" 0.
#include "TestSupport.h"

#include <windows.h>

#include "win32/png.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::HaveTool;
using testsupport::ReadFileText;
using testsupport::RunCommand;
using testsupport::WaitForFile;
using testsupport::WriteFileText;

struct WindowState {
    int visible = 0;
    RECT window{}, client{};
};

std::string DemoPath() {
    return MOVANTO_BINARY_DIR "/movanto/layoutdemo";
}

class LayoutXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "crudini"})
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        if (!fs::exists(DemoPath()))
            GTEST_SKIP() << "layoutdemo is not built";
        xvfb_ = std::make_unique<testsupport::ScopedXvfb>(dir_, screen_);
        if (xvfb_->Display().empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb_->Log();
        settings_ = dir_.file("settings.ini");
    }
    void TearDown() override {
        Stop();
        xvfb_.reset();
    }
    void Start() {
        control_ = dir_.file("ctl" + std::to_string(++runs_));
        demo_ = testsupport::StartBackground(
            "env -u MOVANTO_HEADLESS -u MOVANTO_MONITORS DISPLAY=" + xvfb_->Display() +
            " SDL_VIDEODRIVER=x11 " + env_ + " " + DemoPath() + " '" + settings_ + "' --control-dir '" +
            control_ + "' >" + dir_.file("demo.log") + " 2>&1");
        ASSERT_GT(demo_, 0);
        ASSERT_TRUE(WaitForFile(fs::path(control_) / "ready", 15000)) << ReadFileText(dir_.file("demo.log"));
    }
    void Stop() {
        if (demo_ <= 0)
            return;
        WriteFileText(fs::path(control_) / "quit", "1");
        // The demo saves and ends by itself; the process is ended only if it hangs.
        for (int i = 0; i < 600 && RunCommand("kill -0 " + std::to_string(demo_) + " 2>/dev/null") == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        testsupport::StopProcess(demo_);
        demo_ = 0;
    }
    bool Send(const std::string& command) {
        std::error_code ec;
        fs::remove(fs::path(control_) / "done", ec);
        WriteFileText(fs::path(control_) / "command.tmp", command + "\n");
        fs::rename(fs::path(control_) / "command.tmp", fs::path(control_) / "command");
        return WaitForFile(fs::path(control_) / "done", 10000);
    }
    std::map<std::string, WindowState> State(std::string* header = nullptr) {
        std::map<std::string, WindowState> out;
        std::istringstream in(ReadFileText(fs::path(control_) / "state"));
        std::string line;
        std::getline(in, line);
        if (header)
            *header = line;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            unsigned id;
            std::string name;
            WindowState s;
            l >> id >> name;
            if (name == "Media") { // "Media Pool"
                std::string rest;
                l >> rest;
                name += " " + rest;
            }
            l >> s.visible >> s.window.left >> s.window.top >> s.window.right >> s.window.bottom >> s.client.left >>
                s.client.top >> s.client.right >> s.client.bottom;
            out[name] = s;
        }
        return out;
    }
    // The X geometry (left top right bottom) of the top-level window of that title, from
    // xwininfo -root -tree; empty when X has none.
    std::string XGeometry(const std::string& title) {
        std::string out;
        RunCommand("DISPLAY=" + xvfb_->Display() + " xwininfo -name '" + title + "' 2>/dev/null", &out);
        int x = 0, y = 0, w = 0, h = 0;
        auto field = [&](const char* key) {
            const size_t p = out.find(key);
            return p == std::string::npos ? -99999 : std::atoi(out.c_str() + p + std::strlen(key));
        };
        x = field("Absolute upper-left X:");
        y = field("Absolute upper-left Y:");
        w = field("Width:");
        h = field("Height:");
        if (x == -99999)
            return "";
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + w) + " " + std::to_string(y + h);
    }
    static std::string Text(const RECT& r) {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
               std::to_string(r.bottom);
    }
    // Waits until X shows the window where the demo says it is.
    bool XShows(const std::string& title, const RECT& r) {
        for (int i = 0; i < 300; ++i) {
            if (XGeometry(title) == Text(r))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    testsupport::ScopedTempDir dir_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    std::string screen_ = "1920x1080x24";
    std::string env_; // more variables for the demo
    std::string settings_, control_;
    int demo_ = 0;
    int runs_ = 0;
};

TEST_F(LayoutXvfb, SwitchesDragsSavesAndRestores) {
    Start();
    ASSERT_TRUE(Send("kind"));
    std::string header;
    auto state = State(&header);
    EXPECT_NE(header.find("layout EditFree"), std::string::npos) << header;
    ASSERT_EQ(state.count("Graphics"), 1u);
    ASSERT_TRUE(XShows("Graphics", state["Graphics"].window)) << XGeometry("Graphics");
    ASSERT_TRUE(XShows("Media Pool", state["Media Pool"].window));

    // Drag the video monitor by its caption so that its left edge comes 19 pixels right of the
    // explorer's right edge: it lands flush. Dragged to 20 pixels it stays there.
    struct Case {
        int gap;
        bool snaps;
    } cases[] = {{19, true}, {20, false}};
    for (const Case& c : cases) {
        state = State();
        const RECT g = state["Graphics"].window, m = state["Media Pool"].window;
        const int grabX = g.left + 40, grabY = g.top + (state["Graphics"].client.top - g.top) / 2;
        const int dx = (m.right + c.gap) - g.left, dy = 600 - g.top; // far below the other windows' edges
        ASSERT_EQ(xvfb_->Xdotool("mousemove " + std::to_string(grabX) + " " + std::to_string(grabY) +
                                 " sleep 0.3 mousedown 1 sleep 0.3 mousemove " + std::to_string(grabX + dx / 2) + " " +
                                 std::to_string(grabY + dy / 2) + " sleep 0.3 mousemove " +
                                 std::to_string(grabX + dx) + " " + std::to_string(grabY + dy) +
                                 " sleep 0.3 mouseup 1"),
                  0);
        // The drop is read once the demo's state shows the monitor moved (a busy machine
        // delivers the last moves later).
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(Send("state"));
            state = State();
            if (state["Graphics"].window.left != g.left && state["Graphics"].window.top == g.top + dy)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(state["Graphics"].window.left, c.snaps ? m.right : m.right + c.gap) << c.gap;
        EXPECT_TRUE(XShows("Graphics", state["Graphics"].window)) << XGeometry("Graphics");
    }
    ASSERT_TRUE(Send("screen 2"));
    ASSERT_TRUE(Send("screen 1"));
    const auto before = State();
    Stop();

    // The settings file, read from outside.
    std::string out;
    const std::string py = testsupport::SystemPython();
    ASSERT_EQ(RunCommand(py + " -c \"import configparser,sys; c=configparser.RawConfigParser(strict=True); "
                              "c.optionxform=str; c.read(sys.argv[1]); L=c['LAYOUT']; "
                              "print(int(L['count']), [L[str(i)] for i in range(int(L['count']))]); "
                              "print(all(c['LAYOUT:'+L[str(i)].upper()]['version']=='2' for i in range(int(L['count'])))); "
                              "print(any(k.startswith('align') or k in ('minSize','defaultPosition') "
                              "for s in c.sections() for k in c[s])); "
                              "print('position' in c['LAYOUT:EDITFREE:LAYOUT_WINDOW_VISIBLE_MDICLIENT']); "
                              "print(c['LAYOUT:EDITFREE:LAYOUT_WINDOW_VISIBLE_VIDEO']['position'])\" '" +
                             settings_ + "'",
                         &out),
              0);
    const RECT client = before.at("Graphics").client;
    EXPECT_EQ(out, "7 ['Import', 'ImportFree', 'Edit', 'EditFree', 'Burn', 'BurnFree', '_default']\nTrue\nFalse\n"
                   "False\n" +
                       std::to_string(client.left) + ", " + std::to_string(client.top) + ", " +
                       std::to_string(client.right) + ", " + std::to_string(client.bottom) + "\n");
    out.clear();
    ASSERT_EQ(RunCommand("crudini --get '" + settings_ + "' LAYOUT:EDITFREE options", &out), 0);
    EXPECT_EQ(out, "LAYOUT_OPT_FREE|LAYOUT_OPT_ACTUAL_SET|LAYOUT_OPT_DOCKING\n");

    // A second run finds the free video monitor where it was left.
    Start();
    auto again = State(&header);
    EXPECT_NE(header.find("layout EditFree"), std::string::npos) << header;
    EXPECT_EQ(Text(again["Graphics"].window), Text(before.at("Graphics").window));
    EXPECT_TRUE(XShows("Graphics", before.at("Graphics").window)) << XGeometry("Graphics");
    Stop();

    // With "SaveLayout" 0 the file stays as it was.
    ASSERT_EQ(RunCommand("crudini --set '" + settings_ + "' SaveLayout SaveLayout 0"), 0);
    std::string sumBefore, sumAfter; // RunCommand appends
    RunCommand("sha256sum < '" + settings_ + "'", &sumBefore);
    Start();
    ASSERT_TRUE(Send("screen 0"));
    Stop();
    RunCommand("sha256sum < '" + settings_ + "'", &sumAfter);
    EXPECT_EQ(sumAfter, sumBefore);
}

// The windows of the active screen show what they paint (each its name on the window colour),
// not a black frame; quitting writes the settings file once, flushed to the disk once.
TEST_F(LayoutXvfb, LayoutWindowsPaintAndQuittingWritesTheSettingsOnce) {
    if (!HaveTool("strace"))
        GTEST_SKIP() << "strace is not installed";
    const std::string trace = dir_.file("fsync.trace");
    env_ = "strace -f -y -qq -e trace=fsync,fdatasync -o '" + trace + "'";
    Start();
    auto state = State();
    fs::create_directories(dir_.file("shots"));
    const std::string picture = dir_.file("shots/frame.png");
    ASSERT_TRUE(Send("capture " + picture));
    win32::SurfacePtr image = win32::LoadPng(picture);
    ASSERT_TRUE(image) << ReadFileText(dir_.file("demo.log"));
    const RECT frame = state.at("MainFrame").window;
    const COLORREF paper = GetSysColor(COLOR_WINDOW);
    const uint32_t want = (GetRValue(paper) << 16) | (GetGValue(paper) << 8) | GetBValue(paper);
    for (const char* name : {"Graphics", "Media Pool", "Arranger"}) {
        ASSERT_EQ(state.count(name), 1u) << name;
        const WindowState& w = state.at(name);
        ASSERT_EQ(w.visible, 1) << name;
        // A corner of the client area shows the paper; the middle has the name's dark pixels.
        const int x0 = w.client.left - frame.left, y0 = w.client.top - frame.top;
        const int cx = (w.client.left + w.client.right) / 2 - frame.left;
        const int cy = (w.client.top + w.client.bottom) / 2 - frame.top;
        EXPECT_EQ(image->pixel(x0 + 12, y0 + 12) & 0xFFFFFF, want) << name;
        int ink = 0;
        for (int y = cy - 8; y < cy + 8; ++y)
            for (int x = cx - 40; x < cx + 40; ++x)
                ink += (image->pixel(x, y) & 0xFFFFFF) != want;
        EXPECT_GT(ink, 10) << name;
    }
    ASSERT_TRUE(Send("screen 2"));
    Stop();
    // Each fsync line names its file (the capture's aside): the settings file's new copy once, and
    // its folder once.
    std::istringstream lines(ReadFileText(trace));
    std::string line;
    int file = 0, folder = 0;
    const std::string folderName = "<" + fs::path(settings_).parent_path().string() + ">";
    while (std::getline(lines, line)) {
        if (line.find("sync(") == std::string::npos || line.find("/shots") != std::string::npos)
            continue;
        if (line.find(folderName) != std::string::npos)
            ++folder;
        else if (line.find(fs::path(settings_).filename().string()) != std::string::npos)
            ++file;
        else
            ADD_FAILURE() << line;
    }
    EXPECT_EQ(file, 1) << ReadFileText(trace);
    EXPECT_EQ(folder, 1) << ReadFileText(trace);
}

// One X screen of 2304 x 1024 split by MOVANTO_MONITORS into a primary monitor of 1280 x 1024 and
// a second of 1024 x 768 to its right.
class LayoutXvfbMonitors : public LayoutXvfb {
protected:
    LayoutXvfbMonitors() { screen_ = "2304x1024x24"; }
    static constexpr const char* kTwoMonitors = "0,0,1280,1024;1280,0,2304,768";
    static constexpr const char* kPrimaryOnly = "0,0,1280,1024";
    // A program folder of the staged files (linked) whose surface description gives the free edit
    // screen's video monitor a default position with LAYOUT_WND_FLAG_DEFAULT_ON_SECONDARY_MONITOR
    // and, instead of its rules, one that binds no edge: the window takes its default rectangle.
    std::string MakeProgramFolder() {
        const std::string prog = dir_.file("prog");
        const std::string surface = prog + "/Bitmaps/default/surface.ini";
        const std::string section = "LAYOUT:EDITFREE:LAYOUT_WINDOW_VISIBLE_VIDEO";
        const std::string commands =
            "cp -rs '" MOVANTO_BINARY_DIR "/share/movanto' '" + prog +
            "' && cp --remove-destination \"$(readlink -f '" + surface + "')\" '" + surface +
            "' && chmod u+w '" + surface + "' && crudini --del '" + surface + "' " + section +
            " && crudini --set '" + surface + "' " + section +
            " flags 'LAYOUT_WND_FLAG_RULES_ONLY_FOR_DEFAULT|LAYOUT_WND_FLAG_DEFAULT_ON_SECONDARY_MONITOR' && "
            "crudini --set '" +
            surface + "' " + section + " defaultPosition '100, 100, 420, 340' && crudini --set '" + surface +
            "' " + section + " align000 'LAYOUT_WINDOW_VISIBLE_MAINFRAME, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0'";
        EXPECT_EQ(RunCommand(commands), 0) << commands;
        return prog;
    }
    void UseMonitors(const std::string& prog, const char* monitors) {
        env_ = "MOVANTO_PROGRAM_DIR='" + prog + "' MOVANTO_MONITORS='" + monitors + "'";
    }
};

TEST_F(LayoutXvfbMonitors, ASecondMonitorWindowLandsThereAndComesBackCentredOnThePrimary) {
    const std::string prog = MakeProgramFolder();
    UseMonitors(prog, kTwoMonitors);
    Start();
    ASSERT_TRUE(Send("kind"));
    std::string header;
    auto state = State(&header);
    ASSERT_NE(header.find("layout EditFree"), std::string::npos) << header;
    ASSERT_EQ(state.count("Graphics"), 1u);
    // The default position, 100 pixels into the second monitor.
    const RECT there = state["Graphics"].window;
    const RECT client = state["Graphics"].client;
    EXPECT_EQ(client.left, 1380) << Text(client);
    EXPECT_EQ(client.top, 100) << Text(client);
    EXPECT_TRUE(there.left >= 1280 && there.right <= 2304 && there.bottom <= 768) << Text(there);
    EXPECT_TRUE(XShows("Graphics", there)) << XGeometry("Graphics");
    Stop();
    std::string saved;
    ASSERT_EQ(
        RunCommand("crudini --get '" + settings_ + "' LAYOUT:EDITFREE:LAYOUT_WINDOW_VISIBLE_VIDEO position",
                   &saved),
        0);
    EXPECT_EQ(saved, std::to_string(client.left) + ", " + std::to_string(client.top) + ", " +
                         std::to_string(client.right) + ", " + std::to_string(client.bottom) + "\n");

    // The second monitor is gone: the window comes back centred on the primary one, its size kept.
    UseMonitors(prog, kPrimaryOnly);
    Start();
    state = State(&header);
    ASSERT_NE(header.find("layout EditFree"), std::string::npos) << header;
    const RECT back = state["Graphics"].window;
    const int width = there.right - there.left, height = there.bottom - there.top;
    const RECT centred{(1280 - width) / 2, (1024 - height) / 2, (1280 - width) / 2 + width,
                       (1024 - height) / 2 + height};
    EXPECT_EQ(Text(back), Text(centred));
    EXPECT_TRUE(XShows("Graphics", centred)) << XGeometry("Graphics");
    Stop();
}

} // namespace
