// The program settings dialog's display page on an X server (Xvfb, SDL's X11 driver), over the
// display modes the program registers: its mode lists hold the overlay and VMR9 rows for playback
// and capture preview, and picking either fills the deinterlace list with the names the mode's
// renderer reports (the VMR9's standard mode and its two modes, the overlay's standard one). The
// dialog lives in a second run of this test program (the peer below), which writes the rows it
// shows; the rows are read from the shown controls.
#include "TestSupport.h"
#include "shell/AppObject.h"
#include "core/TextHelpers.h"
#include "dialogs/NewSystemPropertyDialog.h"
#include "dialogs/RequesterSetup.h"
#include "dialogs/SystemSettingsRecord.h"
#include "dialogs/SystemSettingsTemplates.h"
#include "dialogs/VideoModeServices.h"
#include "preview/VideoPreviewServices.h"

#include <dshow/graph.h>
#include <win32/present.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// Carries the directory the two processes share. Its presence also marks a run as the peer, so an
// ordinary run of all tests skips the peer test.
constexpr const char* kPeerDirVariable = "MOVANTO_DSHOW_SETTINGS_PEER_DIR";
// A change in the first list refills the second. The third is only read.
constexpr int kArrangerModes = 3763, kArrangerDeinterlace = 3764, kCaptureModes = 3765;

// "list ID row|row|...", one line per list.
std::string Rows(CNewSystemPropertyDialog& dialog, int id, const char* name) {
    // Two rows A and B under the name playback give "list playback A|B". A missing control or an
    // empty list gives just "list playback", which the reader takes as no rows.
    std::string line = std::string("list ") + name;
    auto* list = static_cast<CComboBox*>(dialog.FindControl(id));
    for (int i = 0; list && i < list->GetCount(); ++i) {
        CString text;
        list->GetLBText(i, text);
        line += (i ? "|" : " ") + std::string(text.GetString());
    }
    return line + "\n";
}

// Picks the mode's row in the arranger list as the user does; false when it is not listed.
bool PickArrangerMode(CNewSystemPropertyDialog& dialog, int mode) {
    auto* list = static_cast<CComboBox*>(dialog.FindControl(kArrangerModes));
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (static_cast<int>(list->GetItemData(i)) == mode) {
            // SetCurSel sends no notification, so the selection change is sent by hand.
            // SendMessage returns after the dialog has handled it, and the deinterlace list can be
            // read at once.
            list->SetCurSel(i);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(kArrangerModes, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
            return true;
        }
    return false;
}

// The peer half: shows the dialog, writes its rows to "ready" and keeps the window alive until
// "quit" appears.
TEST(DShowSettingsPeerOnDisplay, ShowsTheDisplayPageUntilAskedToQuit) {
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by DShowModeSettingsOnXvfb with " << kPeerDirVariable;
    const fs::path dir = dirText;
    // Has to go before the presenter starts, which must come up in display mode for the test to
    // continue.
    unsetenv("MOVANTO_HEADLESS");
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    const std::string settings = (dir / "settings.ini").string();
    {
        // The inner block closes the stream, so the settings are on disk before the program is
        // pointed at them.
        std::ofstream out(settings);
        out << "[Paths]\n";
        for (const char* key : {"VipDirectory", "ExportDirectory", "HDDirectory", "TempDirectory"}) {
            fs::create_directories(dir / key);
            out << key << "=" << (dir / key).string() << "/\n";
        }
    }
    CNelk4App::SetSettingsFile(settings.c_str());
    SetGuiThreadId(GetCurrentThreadId());
    ASSERT_TRUE(InitRequesters());
    // The display modes must be registered before the dialog is made, as its lists are filled from
    // them.
    RegisterVideoPreviewServices();
    TSystemSettings program{};
    LoadSystemSettings(&program);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    {
        // The block ends the dialog's life before its owner window is destroyed.
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0xFF000000u | IDD_SETTINGS_DISPLAY), &program,
                                        nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        dialog.ShowWindow(SW_SHOW);
        std::string rows = Rows(dialog, kArrangerModes, "playback") + Rows(dialog, kCaptureModes, "capture");
        // A mode that is not listed writes no line. The other process then finds an empty list
        // under that name and its comparison fails.
        for (const auto& [mode, name] : {std::pair{3, "vmr9"}, std::pair{4, "overlay"}})
            if (PickArrangerMode(dialog, mode))
                rows += Rows(dialog, kArrangerDeinterlace, name);
        win32::FlushPresenter();
        // Written under another name and renamed within the directory, so the waiting process
        // never reads a half-written "ready".
        const fs::path temp = dir / "ready.tmp";
        WriteFileText(temp, rows);
        fs::rename(temp, dir / "ready");
        // The limit ends the peer even if nobody writes "quit".
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code ec;
        // Messages are pumped and frames presented on each pass, so the dialog keeps painting
        // while it waits.
        while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            win32::FlushPresenter(200);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        dialog.DestroyWindow();
    }
    owner.DestroyWindow();
    // Teardown runs in the reverse order of the setup, after both windows are gone.
    UnregisterVideoPreviewServices();
    ExitRequesters();
    CNelk4App::SetSettingsFile("");
    SetGuiThreadId(0);
    CoUninitialize();
    win32::StopPresenter();
}

// "A|B" gives two rows and an empty text gives none, not one empty row.
std::vector<std::string> Split(const std::string& rows) {
    std::vector<std::string> out;
    std::istringstream in(rows);
    for (std::string row; std::getline(in, row, '|');)
        out.push_back(row);
    return out;
}

// Starts the peer on a private X server, reads the rows it wrote and compares them with this
// process's own resource strings.
TEST(DShowModeSettingsOnXvfb, DisplayPageListsTheGraphModesAndTheirDeinterlaceNames) {
    if (!testsupport::HaveTool("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::ScopedTempDir screenDir;
    testsupport::ScopedXvfb xvfb(screenDir, "1280x800x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    testsupport::ScopedTempDir dir;
    // The path uses this process's id, worked out before the command runs, because /proc/self/exe
    // would name whichever program opens it. The filter limits the second run to the peer test,
    // and its output goes to a log.
    const int peer = testsupport::StartBackground(
        "env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir.str() +
        " DISPLAY=" + xvfb.Display() + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
        "/exe --gtest_filter=DShowSettingsPeerOnDisplay.* >" + dir.file("peer.log") + " 2>&1");
    ASSERT_GT(peer, 0);
    const bool ready = testsupport::WaitForFile(dir.path() / "ready", 60000);
    // Written before the result is checked, so a peer that was merely late is still told to leave.
    WriteFileText(dir.path() / "quit", "1");
    ASSERT_TRUE(ready) << ReadFileText(dir.file("peer.log"));
    std::map<std::string, std::vector<std::string>> lists;
    std::istringstream in(ReadFileText(dir.path() / "ready"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, name;
        // Drops the leading "list" and keeps the name. The rest of the line is read whole, since
        // row texts may contain spaces.
        words >> word >> name;
        std::string rows;
        std::getline(words >> std::ws, rows);
        lists[name] = Split(rows);
        std::printf("%s: %s\n", name.c_str(), rows.c_str());
    }
    // Leaves the peer a moment to see "quit" and tear down by itself before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testsupport::StopProcess(peer);

    size_t count = 0;
    const _VideoOptiModeInfo* table = GetVideoOptiModeTable(&count);
    // Guards the fixed positions used next: a table of another size would need new indices.
    ASSERT_EQ(count, 5u);
    const std::string overlay = LoadResString(table[2].nameId), vmr9 = LoadResString(table[3].nameId);
    for (const char* usage : {"playback", "capture"}) {
        SCOPED_TRACE(usage);
        // Only the presence of the two modes is checked here, as the lists may hold other rows
        // too.
        const std::vector<std::string>& rows = lists[usage];
        EXPECT_NE(std::find(rows.begin(), rows.end(), overlay), rows.end());
        EXPECT_NE(std::find(rows.begin(), rows.end(), vmr9), rows.end());
    }
    // No deinterlacing, then the type's names: "Désentrelacement standard" (the VMR9's standard
    // mode, whose caps it does not report), "BOBLine Replicate" and "BOBVerticalStretch".
    const std::string none = LoadResString(4818), standard = LoadResString(4819);
    // Compared whole, so an extra, missing or reordered name fails as well.
    EXPECT_EQ(lists["vmr9"],
              (std::vector<std::string>{none, standard, LoadResString(4810), LoadResString(4812)}));
    EXPECT_EQ(lists["overlay"], (std::vector<std::string>{none, standard}));
}

} // namespace
