// The application object: the program's one CWinApp and the hooks the shell runs at its
// framework points. The settings, message and main-frame services it offers to the engines are
// core/AppServices.h, which stands without the window classes.
#pragma once

#include "core/AppServices.h"

#include <afxwin.h>

// What the application object runs at its framework points; the shell registers them (the core
// knows nothing of the program's start-up). A null entry leaves the framework's own behaviour.
struct TApplicationHooks {
    // The start-up; FALSE ends the program (exitInstance then runs, its answer the exit code).
    BOOL (*initInstance)(CNelk4App& app);
    // The shut-down; the exit code.
    int (*exitInstance)(CNelk4App& app);
    // The program's idle work after the framework's (command states, temporary objects); TRUE
    // while more idle work is wanted.
    BOOL (*onIdle)(CNelk4App& app, LONG count);
    // A look at each message before the framework's pre-translation (accelerators); TRUE when it
    // took the message.
    BOOL (*preTranslateMessage)(MSG* msg);
};
// The table is copied; null removes the hooks.
void SetApplicationHooks(const TApplicationHooks* hooks);

// The application object: the program's one CWinApp (made by the program's main), with the
// settings operations over the one settings file as static members (those of CAppServices).
class CNelk4App : public CWinApp, public CAppServices {
public:
    CNelk4App();
    ~CNelk4App() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // One message; afterwards the WinApiErrorTrace text is emptied.
    BOOL PumpMessage() override;
    // The framework's questions (save the changes of a document, ...) are the program's skinned
    // message boxes.
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    // The shell's recent-file list takes the path (nothing before it exists).
    void AddToRecentFileList(LPCTSTR lpszPathName) override;
    // The exit code InitInstance or ExitInstance left.
    int GetExitCode() const { return m_exitCode; }
    void SetExitCode(int code) { m_exitCode = code; }
    // The running application object, null when there is none (or another CWinApp runs).
    static CNelk4App* GetRunning();

    // The new-window command (57648): a new document from GlobalNewProjekt. Defined with the
    // document views (movanto/views), which take the application's commands.
    static void OnWindowNew();

    // The help request of the application's services (the framework's virtual one is hidden).
    using CAppServices::WinHelp;

private:
    int m_exitCode = 0;
};

// Where the recent-file list of the shell is reached from the application object.
void SetRecentFileAdder(void (*add)(const char* path));
