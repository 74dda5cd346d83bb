// CWinApp: the application object, its start-up (AfxWinMain), main loop, message boxes, wait
// cursor, command line and document templates.
#include "win_internal.h"
#include "win32/present.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName) {
        m_appName = lpszAppName;
        // Points into m_appName's own text, so the string must be set first, and changing it later
        // means setting this pointer again. Without a name the pointer is left for AfxWinInit to
        // fill.
        m_pszAppName = m_appName;
    }
    m_bAutoDelete = FALSE;
    m_nThreadID = ::GetCurrentThreadId();
    // Constructing the object is what registers it: AfxGetApp finds it from here on. It has to
    // exist before AfxWinMain runs, which otherwise returns -1.
    afx::AppSlot() = this;
    afx::State().pThread = this;
    AfxCommandRouteChanged();
}

CWinApp::~CWinApp() {
    // Goes first, while the application is still registered, so code run by this delete can reach
    // it through AfxGetApp.
    delete m_pDocManager;
    m_pDocManager = nullptr;
    // The slots are cleared only if they still point here, so destroying one object doesn't
    // unregister another that has taken its place.
    if (afx::AppSlot() == this)
        afx::AppSlot() = nullptr;
    AfxCommandRouteChanged();
    afx::ThreadState& st = afx::State();
    if (st.pThread == this)
        st.pThread = nullptr;
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}
BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    // The message that ended the loop is WM_QUIT, whose wParam holds the exit code given to
    // PostQuitMessage.
    return static_cast<int>(m_msgCur.wParam);
}

int CWinApp::Run() {
    // Without a main window nothing would ever end the loop.
    if (!m_pMainWnd)
        AfxPostQuitMessage(0);
    return CWinThread::Run();
}

// Spreads idle work over two rounds: count 0 runs the thread's part and the document manager's,
// count 1 the thread's part again. TRUE after the first round asks for another; FALSE from count 1
// on lets the loop wait for messages.
BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWinThread::OnIdle(lCount);
        if (m_pDocManager)
            m_pDocManager->OnIdle();
    } else if (lCount == 1) {
        CWinThread::OnIdle(lCount);
    }
    return lCount < 1;
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
    // A box without an icon gets the one its buttons call for.
    if ((nType & MB_ICONMASK) == 0) {
        // MB_YESNO thus gets the question mark and MB_OK the exclamation mark. An icon the caller
        // chose is kept.
        switch (nType & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            nType |= MB_ICONEXCLAMATION;
            break;
        }
    }
    HWND hWndTop = nullptr;
    // Finding the owner can also report a top-level window through hWndTop. It is enabled again
    // after the box closes, or it would stay closed to input if it had been disabled for the box.
    CWnd* pOwner = CWnd::GetSafeOwner(nullptr, &hWndTop);
    int result = ::MessageBoxA(afx::Hwnd(pOwner), lpszPrompt, AfxGetAppName(), nType);
    if (hWndTop)
        ::EnableWindow(hWndTop, TRUE);
    return result;
}

void CWinApp::DoWaitCursor(int nCode) {
    // Counts nested requests. After +1, +1, -1 the count is 1 and the wait cursor stays; the next
    // -1 brings back the earlier cursor. A code of 0 with a positive count sets the wait cursor
    // anew.
    m_nWaitCursorCount += nCode;
    if (m_nWaitCursorCount > 0) {
        HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        // Saves the cursor just on the step from 0 to 1. On a nested request the previous cursor
        // is already the wait cursor, and saving it would lose the one to restore.
        if (nCode > 0 && m_nWaitCursorCount == 1)
            m_hcurWaitCursorRestore = previous;
    } else {
        // Keeps surplus end calls from pushing the count below zero, where the next request
        // wouldn't show the cursor.
        m_nWaitCursorCount = 0;
        ::SetCursor(m_hcurWaitCursorRestore ? m_hcurWaitCursorRestore : ::LoadCursorA(nullptr, IDC_ARROW));
    }
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    // No help is shown: the request is written to stderr and the last error is set, which is the
    // sole sign of failure since nothing is returned.
    std::fprintf(stderr, "[WinHelp] %s: context %lu, command %u (no help viewer)\n", AfxGetAppName(),
                 static_cast<unsigned long>(dwData), nCmd);
    SetLastError(ERROR_NOT_SUPPORTED);
}

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const {
    return ::LoadCursorA(AfxGetResourceHandle(), lpszResourceName);
}
HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
    return LoadCursor(MAKEINTRESOURCEA(nIDResource));
}
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const {
    return ::LoadCursorA(nullptr, lpszCursorName);
}
HCURSOR CWinApp::LoadOEMCursor(UINT nIDCursor) const {
    return ::LoadCursorA(nullptr, MAKEINTRESOURCEA(nIDCursor));
}
HICON CWinApp::LoadIcon(LPCTSTR) const {
    // Icons aren't loaded: this and the two methods below return null with the same error, so
    // callers must cope without an icon.
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}
HICON CWinApp::LoadIcon(UINT) const {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}
HICON CWinApp::LoadStandardIcon(LPCTSTR) const {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    // The manager is created with the first template. The methods below therefore accept that
    // there is none and answer as an application without documents.
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}
POSITION CWinApp::GetFirstDocTemplatePosition() const {
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : nullptr;
}
CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}
// There is no recent-file list of the framework's own.
void CWinApp::AddToRecentFileList(LPCTSTR) {}
BOOL CWinApp::SaveAllModified() {
    // Without a manager there is nothing unsaved, so TRUE lets the caller go on.
    return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE;
}
void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(bEndSession);
}
int CWinApp::GetOpenDocumentCount() {
    return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0;
}

void CWinApp::OnFileNew() {
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnAppExit() {
    // Asks the main window to close instead of ending the loop, so its WM_CLOSE handling can still
    // refuse.
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->SendMessage(WM_CLOSE);
}

// ---------------------------------------------------------------------------------------------

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
    if (!pszParam)
        pszParam = "";
    if (bFlag) {
        CString flag(pszParam);
        // The short flags pt, p and dde must match in case, while the longer ones are accepted in
        // either case. A flag not listed here is ignored.
        if (flag == "pt")
            m_nShellCommand = FilePrintTo;
        else if (flag == "p")
            m_nShellCommand = FilePrint;
        else if (flag.CompareNoCase("Register") == 0 || flag.CompareNoCase("Regserver") == 0)
            m_nShellCommand = AppRegister;
        else if (flag.CompareNoCase("Unregister") == 0 || flag.CompareNoCase("Unregserver") == 0)
            m_nShellCommand = AppUnregister;
        else if (flag == "dde")
            m_nShellCommand = FileDDE;
        else if (flag.CompareNoCase("Embedding") == 0) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (flag.CompareNoCase("Automation") == 0) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        }
    } else if (m_strFileName.IsEmpty()) {
        // The first argument that isn't a flag becomes the file name; further ones are dropped.
        m_strFileName = pszParam;
    }
    // The final decision waits for the last argument, when both the command and the file name are
    // known. A lone "brief.txt" turns FileNew into FileOpen, whereas "/p brief.txt" stays
    // FilePrint and keeps the name for it.
    if (bLast) {
        if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
            m_nShellCommand = FileOpen;
        m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    // Skips the program's name. Without arguments ParseParam isn't called at all, and rCmdInfo
    // keeps the values it came with.
    for (int i = 1; i < m_argc; ++i) {
        const char* param = m_argv[i] ? m_argv[i] : "";
        BOOL bFlag = param[0] == '-' || param[0] == '/';
        rCmdInfo.ParseParam(bFlag ? param + 1 : param, bFlag, i == m_argc - 1);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // The command is routed first, so a handler in a message map takes precedence; OnFileNew
        // is the fallback when none handles it.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        // OnFileNew reports no result, so the existence of a main window afterwards serves as the
        // sign of success.
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    default:
        // Printing, DDE and self-registration are not available here.
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
}

// ---------------------------------------------------------------------------------------------

CWinApp* AFXAPI AfxGetApp() {
    return afx::AppSlot();
}

CWnd* AFXAPI AfxGetMainWnd() {
    // Asks the current thread, so the answer may differ from the application's own main window
    // when another thread calls.
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
    CWinApp* app = AfxGetApp();
    // Before AfxWinInit has stored a handle, or without an application object, the program's own
    // instance is used.
    if (app && app->m_hInstance)
        return app->m_hInstance;
    return win32::ProgramInstance();
}

namespace {
HINSTANCE g_resourceHandle = nullptr;
}

HINSTANCE AFXAPI AfxGetResourceHandle() {
    // Without a handle set through AfxSetResourceHandle, resources come from the program itself;
    // passing null there returns to that state.
    return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle();
}
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
    g_resourceHandle = hInstResource;
}

LPCTSTR AFXAPI AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pszAppName)
        return app->m_pszAppName;
    return "movanto";
}

// Fills in what the constructor couldn't know: handles, command line, and the names derived from
// the program file. Names already set are kept. It needs the application object and fails without
// one.
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
    CWinApp* app = AfxGetApp();
    if (!app) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    app->m_hInstance = hInstance ? hInstance : win32::ProgramInstance();
    app->m_hPrevInstance = hPrevInstance;
    app->m_cmdLine = lpCmdLine ? lpCmdLine : "";
    // Points into m_cmdLine, which must keep its text as long as this pointer is in use.
    app->m_lpCmdLine = const_cast<LPTSTR>(static_cast<LPCTSTR>(app->m_cmdLine));
    app->m_nCmdShow = nCmdShow;

    // The program file's name without folder and extension.
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof(path));
    CString exe(path);
    // Reduces "/opt/tools/editor.bin" to "editor.bin", and the step for the dot leaves "editor".
    int slash = exe.ReverseFind('/');
    if (slash >= 0)
        exe = exe.Mid(slash + 1);
    int dot = exe.ReverseFind('.');
    // Tests for more than 0, so a name that starts with its sole dot, such as ".tool", isn't cut
    // down to nothing.
    if (dot > 0)
        exe = exe.Left(dot);
    if (exe.IsEmpty())
        exe = "movanto";
    app->m_exeName = exe;
    app->m_pszExeName = app->m_exeName;
    // The name passed to the constructor wins, then the title from the resources, then the program
    // file's name.
    if (!app->m_pszAppName) {
        CString title = afx::LoadResString(AFX_IDS_APP_TITLE);
        app->m_appName = title.IsEmpty() ? exe : title;
        app->m_pszAppName = app->m_appName;
    }
    if (!app->m_pszProfileName) {
        // For "editor" this gives "editor.ini", the file for settings until SetRegistryKey
        // switches to the registry.
        app->m_profileName = exe + ".ini";
        app->m_pszProfileName = app->m_profileName;
    }
    return TRUE;
}

void AFXAPI AfxWinTerm() {
    afx::State().DeleteTemps();
}

// Runs the program from start to end: initialise, show windows, InitApplication, InitInstance,
// main loop, clean-up. The application object must have been constructed before. The result is -1
// if a step before InitInstance fails, otherwise the exit code.
int AFXAPI AfxWinMain(int argc, char* argv[]) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_argc = argc;
    app->m_argv = argv;
    // The arguments after the program's name, quoted where they hold blanks.
    CString cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            cmdLine += ' ';
        const char* arg = argv[i] ? argv[i] : "";
        // The arguments "a b" and c become the line "a b" c, with the quotes kept, so that the
        // blank inside the first isn't taken for a separator.
        if (std::strchr(arg, ' ') || std::strchr(arg, '\t')) {
            cmdLine += '"';
            cmdLine += arg;
            cmdLine += '"';
        } else {
            cmdLine += arg;
        }
    }
    int nReturnCode = -1;
    if (!AfxWinInit(win32::ProgramInstance(), nullptr, const_cast<LPTSTR>(static_cast<LPCTSTR>(cmdLine)),
                    SW_SHOWNORMAL))
        return nReturnCode;
    // Top-level windows appear on the display when there is one, headless otherwise.
    win32::StartPresenter();
    if (!app->InitApplication()) {
        AfxWinTerm();
        return nReturnCode;
    }
    // FALSE means the program shouldn't enter its loop. A main window created so far is destroyed,
    // and the code comes from ExitInstance directly instead of from Run.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        nReturnCode = app->ExitInstance();
    } else {
        nReturnCode = app->Run();
    }
    AfxWinTerm();
    win32::StopPresenter();
    return nReturnCode;
}
