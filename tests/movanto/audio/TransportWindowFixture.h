// The transport window's test stand-in for the video monitor: a top-level host window that
// paints the strip's background, the skin ini and section of the monitor ("NEWTRAKO:CGRAPH"),
// and a program folder of the test's own holding the default strip (copied from the sources).
#pragma once

#include "audio/TransportBands.h"
#include "audio/TransportBroadcast.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportWindow.h"

#include "../model/SearchTestModel.h"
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

// The host window: paints the monitor's background through the transport window.
class HostWindow : public CWnd {
public:
    CNewZavirWindowBase* strip = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps{};
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            if (dc && strip)
                strip->PaintBackground(CDC::FromHandle(dc));
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        if (message == WM_ERASEBKGND)
            return 1;
        return CWnd::WindowProc(message, wParam, lParam);
    }

public:
    // The monitor offers every command and update request to the strip first.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        int requested = int(id);
        int result = 0;
        if (strip && strip->OnCmdMsg(&requested, code, extra, info, &result))
            return result;
        return CWnd::OnCmdMsg(id, code, extra, info);
    }
};

class TestMonitorWindow : public CNewZavirWindowBase {
public:
    TestMonitorWindow(const std::string& ini, int width, int height) : m_ini(ini.c_str()) {
        m_host.strip = this;
        m_host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    }
    ~TestMonitorWindow() override {
        m_host.strip = nullptr;
        if (m_host.m_hWnd)
            m_host.DestroyWindow();
    }
    CWnd* GetHostWindow() override { return &m_host; }
    void GetSkinSource(CString& ini, CString& section) override {
        ini = m_ini;
        section = "NEWTRAKO:CGRAPH";
    }
    HWND Host() const { return m_host.m_hWnd; }
    void Resize(int width, int height) {
        ::MoveWindow(m_host.m_hWnd, 0, 0, width, height, TRUE);
        Layout(nullptr);
    }
    // The rectangle of a control in host client coordinates.
    RECT ControlRect(HWND control) const {
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, m_host.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

private:
    HostWindow m_host;
    CString m_ini;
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
