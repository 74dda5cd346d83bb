// CWinApp and CWinThread: start-up through AfxWinMain, the message loop with idle processing and
// pre-translation, worker and user-interface threads, the command line and the settings.
#include <afxwin.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Taken from the range Windows leaves to applications. It serves as a window message for the frame
// and as a thread message for CUiThread.
constexpr UINT WM_APP_PING = WM_APP + 7;

// A main window that closes itself from a timer, so the loop can end.
int g_pretranslated = 0;

// Gives the loop one message to swallow and then a reason to stop: the ping is counted in
// PreTranslateMessage, and the first timer tick posts WM_CLOSE, which destroys the main window and
// so ends the loop.
class CClosingFrame : public CFrameWnd {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_APP_PING) {
            g_pretranslated++;
            return TRUE; // eaten: never dispatched
        }
        return CFrameWnd::PreTranslateMessage(pMsg);
    }

protected:
    afx_msg void OnTimer(UINT_PTR) {
        // Stopped first, so that a later tick can't post a second WM_CLOSE.
        KillTimer(1);
        // Posted rather than sent: the handler returns before the window is destroyed and the
        // frame object deletes itself.
        PostMessage(WM_CLOSE);
    }
    // Mapped only to catch a ping that got past PreTranslateMessage; reaching it fails the test.
    afx_msg LRESULT OnPing(WPARAM, LPARAM) {
        ADD_FAILURE() << "a pre-translated message was dispatched";
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CClosingFrame, CFrameWnd)
ON_WM_TIMER()
ON_MESSAGE(WM_APP_PING, &CClosingFrame::OnPing)
END_MESSAGE_MAP()

class CLoopApp : public CWinApp {
public:
    CLoopApp() : CWinApp("Boucle") {}
    std::vector<LONG> idleCounts;
    CString file;

    // Runs inside AfxWinMain before the loop. FALSE would skip the loop; TRUE enters it with the
    // timer running and the ping already queued.
    BOOL InitInstance() override {
        CCommandLineInfo info;
        ParseCommandLine(info);
        file = info.m_strFileName;
        // On the heap because a CFrameWnd deletes itself when its window is destroyed.
        auto* frame = new CClosingFrame;
        if (!frame->Create(nullptr, "Principal"))
            return FALSE;
        // The loop's end depends on this: the framework posts WM_QUIT when the window held in
        // m_pMainWnd is destroyed.
        m_pMainWnd = frame;
        frame->SetTimer(1, 30, nullptr);
        // Must be posted: a sent message would go straight to the window procedure and bypass
        // PreTranslateMessage.
        frame->PostMessage(WM_APP_PING);
        return TRUE;
    }
    BOOL OnIdle(LONG lCount) override {
        // The cap keeps the record small however often the loop goes idle; the test reads just the
        // first two entries.
        if (idleCounts.size() < 50)
            idleCounts.push_back(lCount);
        // The base class's result tells the loop whether to ask for another idle step, so it has
        // to be passed on.
        return CWinApp::OnIdle(lCount);
    }
    // The added 40 shows that this override's result, and not the bare quit code, becomes the exit
    // code of AfxWinMain.
    int ExitInstance() override { return CWinApp::ExitInstance() + 40; }
};

TEST(WinAppTest, WinMainRunsTheLoopUntilTheMainWindowGoes) {
    g_pretranslated = 0;
    // Constructing the object makes it the current application and thread, which is how AfxWinMain
    // finds it without being given a pointer.
    CLoopApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxGetThread(), &app);
    char arg0[] = "/usr/bin/movanto";
    char arg1[] = "/rec";
    char arg2[] = "projet.kvo";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    int code = AfxWinMain(3, argv);
    EXPECT_EQ(code, 40); // WM_QUIT's 0 plus ExitInstance's own
    EXPECT_STREQ(app.m_pszAppName, "Boucle");
    // Named after the program file (this test program).
    EXPECT_STREQ(app.m_pszExeName, "test_platform_mfc");
    EXPECT_STREQ(app.m_pszProfileName, "test_platform_mfc.ini");
    // The arguments are joined by a space, without the program's name.
    EXPECT_STREQ(app.m_lpCmdLine, "/rec projet.kvo");
    // "/rec" is no flag that CCommandLineInfo knows, and it isn't mistaken for the file either.
    EXPECT_EQ(app.file, "projet.kvo");
    // Cleared when the frame went, since app outlives it.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(g_pretranslated, 1);
    // Idle time came in steps 0, 1 and stopped after the second until the next message.
    ASSERT_GE(app.idleCounts.size(), 2u);
    EXPECT_EQ(app.idleCounts[0], 0);
    EXPECT_EQ(app.idleCounts[1], 1);
}

TEST(WinAppTest, CommandLineInfoReadsFlagsAndTheFile) {
    struct Case {
        std::vector<const char*> args;
        int command;
        const char* file;
        BOOL splash;
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, "", TRUE},
        {{"a.kvo"}, CCommandLineInfo::FileOpen, "a.kvo", TRUE},
        {{"/Embedding"}, CCommandLineInfo::FileNew, "", FALSE},
        {{"-register"}, CCommandLineInfo::AppRegister, "", TRUE},
        {{"-p", "b.kvo"}, CCommandLineInfo::FilePrint, "b.kvo", TRUE},
    };
    for (const Case& c : cases) {
        CWinApp app("x");
        std::vector<char*> argv{const_cast<char*>("prog")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        app.m_argc = static_cast<int>(argv.size());
        // Set only after the last push_back, because growing the vector can move its storage.
        app.m_argv = argv.data();
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        // Both "/" and "-" introduce a flag. A bare file name turns FileNew into FileOpen, but
        // after "-p" the command stays FilePrint.
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_bShowSplash, c.splash);
    }
}

// The result becomes the thread's exit code; a value other than 0 can't be confused with
// exitCode's initial value.
UINT WorkerProc(LPVOID param) {
    auto* counter = static_cast<std::atomic<int>*>(param);
    counter->fetch_add(1);
    return 17;
}

TEST(WinAppTest, WorkerThreadRunsItsProcedure) {
    std::atomic<int> counter{0};
    // Started suspended so that m_bAutoDelete can be cleared before the thread has any chance to
    // finish and delete its own object.
    CWinThread* thread = AfxBeginThread(WorkerProc, &counter, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeThread(thread->m_hThread, &exitCode);
    EXPECT_EQ(exitCode, 17u);
    EXPECT_EQ(counter.load(), 1);
    // With automatic deletion off the object belongs to the test. It goes last because m_hThread
    // is needed for the wait and the exit code.
    delete thread;
    // The cast picks the overload that takes a procedure; a bare nullptr would fit the
    // CRuntimeClass one as well.
    EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
}

// A user-interface thread with a thread message in its map.
class CUiThread : public CWinThread {
    // Lets AfxBeginThread build the object from its runtime class alone.
    DECLARE_DYNCREATE(CUiThread)
public:
    // Static because the framework creates the object, and atomic because the test reads these
    // members while the new thread writes them.
    static std::atomic<int> pings;
    static std::atomic<bool> started;
    BOOL InitInstance() override {
        started = true;
        return TRUE;
    }
    // This value, not the 0 given to PostQuitMessage, becomes the thread's exit code.
    int ExitInstance() override { return 5; }

protected:
    afx_msg void OnPing(WPARAM wParam, LPARAM) {
        // wParam is the amount to add: the posts of 1 and 2 make 3, which ends the loop. Either
        // one alone would leave the thread running until the test's wait times out.
        pings += static_cast<int>(wParam);
        if (pings >= 3)
            PostQuitMessage(0);
    }
    DECLARE_MESSAGE_MAP()
};
std::atomic<int> CUiThread::pings{0};
std::atomic<bool> CUiThread::started{false};
IMPLEMENT_DYNCREATE(CUiThread, CWinThread)
BEGIN_MESSAGE_MAP(CUiThread, CWinThread)
ON_THREAD_MESSAGE(WM_APP_PING, &CUiThread::OnPing)
END_MESSAGE_MAP()

TEST(WinAppTest, UserInterfaceThreadTakesThreadMessages) {
    CUiThread::pings = 0;
    CUiThread::started = false;
    CWinThread* thread =
        AfxBeginThread(RUNTIME_CLASS(CUiThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    // Bounded to 500 tries of about 2 ms, so a thread that never starts fails the test instead of
    // hanging it.
    for (int i = 0; i < 500 && !CUiThread::started; ++i)
        Sleep(2);
    // Its queue exists once it runs; posting may need a few tries before that.
    for (int i = 0; i < 500 && !thread->PostThreadMessage(WM_APP_PING, 1, 0); ++i)
        Sleep(2);
    thread->PostThreadMessage(WM_APP_PING, 2, 0);
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeThread(thread->m_hThread, &exitCode);
    EXPECT_EQ(exitCode, 5u);
    EXPECT_EQ(CUiThread::pings.load(), 3);
    delete thread;
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr); // not a thread class
}

TEST(WinAppTest, SettingsInTheIniFileAndInTheRegistry) {
    testsupport::ScopedTempDir dir;
    std::string ini = dir.file("app.ini");
    {
        CWinApp app("Réglages");
        // The application keeps using this pointer, so ini is declared outside the block and
        // outlives app.
        app.m_pszProfileName = ini.c_str();
        EXPECT_EQ(app.GetProfileInt("Video", "Width", 720), 720u);
        EXPECT_TRUE(app.WriteProfileInt("Video", "Width", -5));
        // GetProfileInt returns a UINT, so a negative setting has to be cast back to int.
        EXPECT_EQ(static_cast<int>(app.GetProfileInt("Video", "Width", 0)), -5);
        EXPECT_TRUE(app.WriteProfileString("Paths", "Last", "/home/user/Vidéos"));
        EXPECT_EQ(app.GetProfileString("Paths", "Last"), "/home/user/Vidéos");
        // Includes a zero byte, which would cut the data short if it were handled as text.
        BYTE data[] = {0x00, 0x7F, 0xFF, 0x10};
        EXPECT_TRUE(app.WriteProfileBinary("Bin", "Blob", data, sizeof(data)));
        LPBYTE read = nullptr;
        UINT size = 0;
        ASSERT_TRUE(app.GetProfileBinary("Bin", "Blob", &read, &size));
        ASSERT_EQ(size, sizeof(data));
        EXPECT_EQ(0, memcmp(read, data, size));
        // GetProfileBinary allocates the buffer and the caller frees it with delete[].
        delete[] read;
        // A damaged entry is refused, not misread.
        WritePrivateProfileStringA("Bin", "Bad", "AZ", ini.c_str());
        EXPECT_FALSE(app.GetProfileBinary("Bin", "Bad", &read, &size));
        // read still held the freed buffer's address before the call, so this checks that a
        // refusal overwrites it with null.
        EXPECT_EQ(read, nullptr);
        EXPECT_NE(testsupport::ReadFileText(ini).find("Width=-5"), std::string::npos);
    }
    {
        CWinApp app("Studio");
        // From here on the settings go to the registry, and the profile name becomes the
        // application's name instead of an .ini path.
        app.SetRegistryKey("Orvel");
        EXPECT_STREQ(app.m_pszProfileName, "Studio");
        EXPECT_TRUE(app.WriteProfileInt("Capture", "Device", 3));
        EXPECT_EQ(app.GetProfileInt("Capture", "Device", 0), 3u);
        EXPECT_TRUE(app.WriteProfileString("Capture", "Name", "DV"));
        EXPECT_EQ(app.GetProfileString("Capture", "Name", "?"), "DV");
        EXPECT_TRUE(app.WriteProfileString("Capture", "Name", nullptr)); // removes the value
        EXPECT_EQ(app.GetProfileString("Capture", "Name", "?"), "?");
        HKEY key = nullptr;
        // Reads the value without the framework, to pin down the key path (company, application,
        // section) and the stored type.
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Orvel\\Studio\\Capture", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        DWORD value = 0, type = 0, bytes = sizeof(value);
        EXPECT_EQ(RegQueryValueExA(key, "Device", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &bytes),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(value, 3u);
        RegCloseKey(key);
    }
}

} // namespace
