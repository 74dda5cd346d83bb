// A program folder with a skin surface description and a settings file, windows that carry the
// layout part, and a monitor layout for the screen layout's tests.
#pragma once

#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"

#include "core/AppServices.h"

#include "ConfigurationFixture.h"
#include "TestSupport.h"

#include <win32/present.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace layouttest {

// A popup window with the plain layout part, and one whose stacking order the layout keeps.
using TestLayoutWnd = CLayoutWndTmpl<CWnd, CLayoutWnd>;
class TestChildLayoutWnd : public CLayoutWndTmpl<CWnd, CLayoutWnd>, public IChildLayoutWnd {};

inline void SetMonitors(std::initializer_list<RECT> monitors) {
    std::vector<win32::MonitorLayoutEntry> entries;
    for (const RECT& r : monitors) {
        win32::MonitorLayoutEntry e{};
        e.rect = r;
        entries.push_back(e);
    }
    win32::SetMonitorLayout(entries.data(), static_cast<int>(entries.size()));
}

class LayoutTest : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        SetMonitors({RECT{0, 0, 1280, 1024}});
    }
    void TearDown() override {
        windows.clear();
        layoutManager.reset();
        win32::SetMonitorLayout(nullptr, 0);
        ConfigurationTest::TearDown();
    }
    std::string SurfacePath() { return P("prog/bitmaps/default/surface.ini"); }
    void WriteSurface(const std::string& text) {
        std::filesystem::create_directories(P("prog/bitmaps/default"));
        testsupport::WriteFileText(SurfacePath(), text);
    }
    std::string SettingsPath() {
        return std::string(static_cast<const char*>(CAppServices::GetSettingsFile()));
    }
    void WriteSettings(const std::string& text) { testsupport::WriteFileText(SettingsPath(), text); }
    std::string ReadSettings() { return testsupport::ReadFileText(SettingsPath()); }

    CScreenLayoutManager* MakeManager(tLayoutNumber number) {
        layoutManager = std::make_unique<CScreenLayoutManager>();
        _tLayoutDescriptionBlock block{};
        layoutManager->Init(&block, number);
        return layoutManager.get();
    }
    // A registered popup window of that id with the client rectangle given (screen coordinates).
    template <typename W = TestLayoutWnd>
    W* AddWindow(tLayoutWndID id, const RECT& r, const char* name = "w", DWORD style = WS_POPUP | WS_VISIBLE) {
        auto w = std::make_unique<W>();
        EXPECT_TRUE(w->CreateEx(0, nullptr, name, style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                nullptr));
        w->RegisterLayoutWindow(name, id, layoutManager.get(), TRUE);
        W* raw = w.get();
        windows.push_back(std::unique_ptr<CWnd>(w.release()));
        return raw;
    }

    std::unique_ptr<CScreenLayoutManager> layoutManager;
    std::vector<std::unique_ptr<CWnd>> windows;
};

inline RECT WindowRectOf(CWnd* w) {
    RECT r{};
    ::GetWindowRect(w->GetSafeHwnd(), &r);
    return r;
}

inline std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

} // namespace layouttest
