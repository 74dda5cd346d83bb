// The transport window's test stand-in for the video monitor: a top-level host window that
// paints the strip's background, the skin ini and section of the monitor ("NEWTRAKO:CGRAPH"),
// and a program folder of the test's own holding the default strip (copied from the sources).
#pragma once

#include "audio/TransportBands.h"
#include "audio/TransportCommands.h"
#include "audio/TransportBroadcast.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportWindow.h"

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

class TestMonitorWindow;

// The host window: paints the monitor's background through the transport window and hands the
// controls' notifications to the monitor.
class HostWindow : public CWnd {
public:
    CNewZavirWindowBase* strip = nullptr;
    TestMonitorWindow* monitor = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

public:
    // The monitor offers every command and update request to the strip first, then to its own
    // handlers.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
};

class TestMonitorWindow : public CNewZavirWindowBase {
public:
    TestMonitorWindow(const std::string& ini, int width, int height) : m_ini(ini.c_str()) {
        m_host.strip = this;
        m_host.monitor = this;
        m_host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    }
    ~TestMonitorWindow() override {
        m_host.strip = nullptr;
        m_host.monitor = nullptr;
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

    // The monitor's handlers of the strip's controls.
    void OnWindPressed(bool forward) {
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        shuttle.EndShuttleAction();
        if (shuttle.Start(nullptr, 0)) {
            shuttle.SetAction(forward ? SHUTTLE_ACTION_WIND_FORWARD : SHUTTLE_ACTION_WIND_REVERSE);
            shuttle.SetBaseSpeed(forward ? 2.0 : -2.0);
            shuttle.SetSpeed(shuttle.GetShuttleSpeed());
        }
    }
    void OnWindReleased(bool forward) {
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        if (shuttle.GetAction() == (forward ? SHUTTLE_ACTION_WIND_FORWARD : SHUTTLE_ACTION_WIND_REVERSE))
            shuttle.EndShuttleAction();
    }
    void OnUpdateWind(CCmdUI* ui, bool forward) {
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        ui->Enable(shuttle.IsAvailable());
        ui->SetCheck(
            shuttle.GetAction() == (forward ? SHUTTLE_ACTION_WIND_FORWARD : SHUTTLE_ACTION_WIND_REVERSE) ? 2
                                                                                                         : 0);
    }
    void OnUpdateBandStatus(CCmdUI* ui, int32_t action) {
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        ui->Enable(shuttle.IsAvailable());
        ui->SetCheck(shuttle.GetAction() == action && IsWindowActive() ? 2 : 0);
    }
    void OnRecord() { TransportRecord(GetCurrentArrangement()); }
    void OnGoToStart() {
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        shuttle.EndShuttleAction();
        if (shuttle.Start(nullptr, 0)) {
            const double speed = shuttle.GetSpeed();
            shuttle.SetSpeed(0.0);
            shuttle.SetOffset(0.0);
            shuttle.SetPosition(0.0);
            shuttle.SetSpeed(speed);
            shuttle.Stop();
        }
    }
    // The monitor's map of control ids to handlers: true when the id is one of them.
    bool RouteOwn(UINT id, int code, void* extra) {
        if (code == CN_UPDATE_COMMAND_UI) {
            auto* ui = static_cast<CCmdUI*>(extra);
            if (!ui)
                return false;
            switch (id) {
            case 52403:
            case 52434:
                OnUpdateExtendedButtons(ui);
                return true;
            case 52418:
                OnUpdateBandStatus(ui, SHUTTLE_ACTION_JOG);
                return true;
            case 52420:
                OnUpdateBandStatus(ui, SHUTTLE_ACTION_SHUTTLE);
                return true;
            case 52419:
            case 52421:
                OnUpdateShuttleDependentButton(ui);
                return true;
            case 52407:
                OnUpdateWind(ui, false);
                return true;
            case 52410:
                OnUpdateWind(ui, true);
                return true;
            case 52411:
                OnUpdateRecord(ui);
                return true;
            case 52406:
                ui->Enable(GetTransportShuttle().IsAvailable());
                return true;
            case 52402:
                OnUpdateSlider(ui);
                return true;
            case 52415:
                OnUpdateTakeButton(ui);
                return true;
            case 52416:
                OnUpdateInOutButtons(ui);
                return true;
            case 52422:
                OnUpdateTimeDisplay(ui);
                return true;
            case 52423:
                SelectNeighbourObject(false, ui);
                return true;
            case 52424:
                SelectNeighbourObject(true, ui);
                return true;
            case 52405:
                OnUpdateFullScreenButton(ui);
                return true;
            case 52433:
                OnUpdateDocumentButton(ui);
                return true;
            case 52404:
            case 52435:
                OnUpdateExplorerButtons(ui);
                return true;
            default:
                if (id >= 52427 && id <= 52432) {
                    OnUpdateFileToArrangementButtons(ui);
                    return true;
                }
                return false;
            }
        }
        if (code != CN_COMMAND)
            return false;
        switch (id) {
        case 52403:
        case 52434:
            ToggleExtended();
            return true;
        case 52411:
            OnRecord();
            return true;
        case 52406:
            OnGoToStart();
            return true;
        case 52415:
            OnTakeButton();
            return true;
        case 52416:
            OnTakeMenu();
            return true;
        case 52423:
            SelectNeighbourObject(false, nullptr);
            return true;
        case 52424:
            SelectNeighbourObject(true, nullptr);
            return true;
        case 52433:
            OnInsertModeMenu();
            return true;
        case 52404:
        case 52435:
            ExecuteTransportCommand(0, nullptr);
            return true;
        default:
            return false;
        }
    }
    // The notifications of the controls: wind buttons pressed and released, the slider's three
    // moves and the tool tip's text request.
    bool OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message == WM_COMMAND && lParam) {
            const UINT id = LOWORD(wParam), code = HIWORD(wParam);
            if ((id == 52407 || id == 52410) && (code == QVBN_PRESSED || code == QVBN_RELEASED)) {
                if (code == QVBN_PRESSED)
                    OnWindPressed(id == 52410);
                else
                    OnWindReleased(id == 52410);
                return true;
            }
            return false;
        }
        if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == GetControlWindow(52402)) {
            switch (LOWORD(wParam)) {
            case SB_THUMBPOSITION:
                OnSliderPressed();
                break;
            case SB_THUMBTRACK:
                OnSliderMoved(HIWORD(wParam));
                break;
            case SB_ENDSCROLL:
                OnSliderReleased();
                break;
            default:
                break;
            }
            return true;
        }
        if (message == WM_NOTIFY && lParam) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->code != TTN_NEEDTEXT)
                return false;
            auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
            *result = OnToolTipText(reinterpret_cast<HWND>(header->idFrom), info) ? TRUE : FALSE;
            return true;
        }
        return false;
    }

private:
    HostWindow m_host;
    CString m_ini;
};

inline LRESULT HostWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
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
    LRESULT result = 0;
    if (monitor && monitor->OnControlMessage(message, wParam, lParam, &result))
        return result;
    return CWnd::WindowProc(message, wParam, lParam);
}

inline BOOL HostWindow::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
    int requested = int(id);
    int result = 0;
    if (strip && strip->OnCmdMsg(&requested, code, extra, info, &result))
        return result;
    if (monitor && monitor->RouteOwn(id, code, extra))
        return TRUE;
    return CWnd::OnCmdMsg(id, code, extra, info);
}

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
