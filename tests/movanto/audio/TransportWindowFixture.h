// The transport window in the video monitor that hosts it (the skin ini and section of the
// monitor, "NEWTRAKO:CGRAPH"), and a program folder of the test's own holding the default strip
// (copied from the sources).
#pragma once

#include "audio/TransportBands.h"
#include "audio/TransportCommands.h"
#include "audio/TransportBroadcast.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportWindow.h"
#include "preview/DockedMonitor.h"

#include "../model/SearchTestModel.h"
#include "core/AppServices.h"
#include "model/ProjektConstruction.h"
#include "../project/ConfigurationFixture.h"

#include <win32/messagebox.h>
#include <win32/present.h>
#include <win32/userinject.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace transporttest {

namespace fs = std::filesystem;

// The video monitor of the main screen reduced to its transport bar: the real docked monitor
// with a bottom border as high as the window, so that the bar fills its client area, the bar
// laid out in the whole client (as a bar-only window is) and its controls created by the test.
class TestMonitorWindow : public CTheNewZavirGraphics {
public:
    TestMonitorWindow(const std::string& ini, int width, int height) {
        SetSkinFile(ini.c_str());
        SetCreateBarAtCreation(false);
        SetNormalBorders(MonitorBorders{0, 0, 0, height});
        SetBorders(MonitorBorders{0, 0, 0, height});
        CreateModeless(IDD_VIDEO_MONITOR, nullptr);
        if (m_hWnd) {
            // No video area: no preview window in it.
            if (HWND area = ::GetDlgItem(m_hWnd, IDC_VIDEO_MONITOR_AREA))
                ::DestroyWindow(area);
            ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
            ::ShowWindow(m_hWnd, SW_SHOW); // active, as a window made visible is
        }
    }
    ~TestMonitorWindow() override {
        if (m_hWnd)
            DestroyWindow();
    }
    bool CreatePreviewMonitor(int) override { return false; }
    void GetClientRects(RECT* layout, RECT* client) override {
        CNewZavirWindowBase::GetClientRects(layout, client);
    }
    HWND Host() const { return m_hWnd; }
    void Resize(int width, int height) {
        ::MoveWindow(m_hWnd, 0, 0, width, height, TRUE);
        Layout(nullptr);
    }
    // The rectangle of a control in host client coordinates.
    RECT ControlRect(HWND control) const {
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

// A program folder of the test (its own configuration) with the default strip in Bitmaps/newtrako, the
// message boxes counted, and the skin number and screen class the test sets.
class TransportWindowTest : public ::testing::Test {
protected:
    static int& SkinNumber() {
        static int n = 0;
        return n;
    }
    static int ActiveSkin() { return SkinNumber(); }

    void SetUp() override {
        win32::StartPresenter();
        config_ = std::make_unique<configtest::ScopedConfiguration>(dir_.str());
        program_ = dir_.path() / "prog";
        strip_ = program_ / "Bitmaps" / "newtrako";
        fs::create_directories(strip_);
        for (const auto& entry : fs::directory_iterator(TRANSPORT_STRIP_DIR))
            fs::copy_file(entry.path(), strip_ / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        ini_ = (strip_ / "newtrako.ini").string();
        SkinNumber() = 0;
        TTransportShellServices shell{};
        shell.activeSkinNumber = &ActiveSkin;
        SetTransportShellServices(&shell);
        SetZavirExtendedMode(false);
        ResetTransportNeighbours();
        previousHook_ = win32::SetAnswerHook([this](const win32::Question& q) {
            messages_.push_back(q.text);
            return q.defaultAnswer;
        });
        SampleBase->sb_ScreenScaling = 0;
    }
    void TearDown() override {
        win32::SetAnswerHook(previousHook_);
        SetTransportShellServices(nullptr);
        ResetTransportNeighbours();
        SetZavirExtendedMode(false);
        if (SampleBase)
            SampleBase->sb_ScreenScaling = 0;
        config_.reset();
    }

    // Runs crudini on the test's copy of the skin ini.
    void Crudini(const std::string& arguments) {
        ASSERT_EQ(testsupport::RunCommand("crudini " + arguments), 0) << arguments;
    }
    // Every control window of the table with its rectangle and visibility, one line each.
    std::string ReportControls(TestMonitorWindow& window) {
        std::string out;
        for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e) {
            HWND control = window.GetControlWindow(e->id);
            if (!control)
                continue;
            const RECT r = window.ControlRect(control);
            const bool visible = (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
            out += std::string(e->name) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                   std::to_string(r.right) + " " + std::to_string(r.bottom) + " " + (visible ? "1" : "0") +
                   "\n";
        }
        return out;
    }

    searchtest::TestModel model_;
    testsupport::ScopedTempDir dir_;
    fs::path strip_;
    std::string ini_;
    std::vector<std::string> messages_;
    std::unique_ptr<configtest::ScopedConfiguration> config_;
    fs::path program_; // the program folder
    win32::AnswerHook previousHook_;
};

} // namespace transporttest
