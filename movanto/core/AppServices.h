// The application services the core calls before the application shell and the requesters
// exist: scoped critical sections, the settings file, the message services and the main frame.
// The shell and the requester dialogs later take these over; until then they do their job
// plainly (settings through the profile functions, messages through the answer hook).
// This is the engines' part: no window class. The application object itself (the program's
// CWinApp) is the shell's, in shell/AppObject.h.
#pragma once

#include <windows.h>
#include "core/Forward.h"

#include <afxstr.h>

class CStringArray;

// The application's name: the application object's (shell/AppObject.h) and the one messages name.
inline constexpr char kApplicationName[] = "Movanto";

// Scoped lock over a Windows critical section.
class CAutoCriticalSection {
public:
    // Takes the section and enters it when enter is 1.
    explicit CAutoCriticalSection(CRITICAL_SECTION* section, int enter = 1);
    ~CAutoCriticalSection(); // leaves the section when it is still held
    CAutoCriticalSection(const CAutoCriticalSection&) = delete;
    CAutoCriticalSection& operator=(const CAutoCriticalSection&) = delete;

    // Leaves the held section (if any) and takes another, entering it when enter is 1.
    void Attach(CRITICAL_SECTION* section, int enter = 1);
    void Enter();
    void Leave();
    bool IsHeld() const { return m_held; }

private:
    CRITICAL_SECTION* m_section;
    bool m_held = false;
};

// The services of the application object the engines reach without its window side: the settings
// operations over the one settings file and the help request. The application object
// (shell/AppObject.h) stands on them, so `CNelk4App::ReadSettingInt` and the others are the same
// functions. The writes take the value the caller last read (previous): equal to the new value,
// nothing is written; null always writes.
class CAppServices {
public:
    // The settings file (the user ini of the configuration manager); set at start-up.
    static void SetSettingsFile(const char* path);
    static CString GetSettingsFile();

    static int ReadSettingInt(const char* section, const char* key, int defaultValue);
    // The default formatted "%d", read as text and parsed back.
    static int ReadSettingIntAsText(const char* section, const char* key, int defaultValue);
    static CString ReadSettingString(const char* section, const char* key, const char* defaultValue);
    static CString& ReadSettingString(CString& out, const char* section, const char* key,
                                      const char* defaultValue);
    // Into a caller buffer (cut to fit, always terminated); non-zero when the key is present.
    static int ReadSettingRaw(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size);
    // 0 when the key is missing or holds no number.
    static double ReadSettingDouble(const char* section, const char* key);
    // Every entry of the section as key and value (decoded), in file order.
    static bool ReadSettingSection(const char* section, CStringArray& keys, CStringArray& values);
    // "key=value" lines separated by zero bytes, ended by an empty line; the characters copied
    // without the final zero (as GetPrivateProfileSection).
    static DWORD ReadSettingSectionRaw(const char* section, char* buffer, DWORD size);

    // True on success and when the write was skipped.
    static bool WriteSettingInt(const char* section, const char* key, int value,
                                const int* previous = nullptr);
    static bool DoWriteSettingInt(const char* section, const char* key, int value);
    // A null value removes the key.
    static bool WriteSettingString(const char* section, const char* key, const char* value,
                                   const char* previous = nullptr);
    // Written "%.16lf".
    static bool WriteSettingDouble(const char* section, const char* key, double value,
                                   const double* previous = nullptr);
    // Removes a whole section (e.g. "Hidden Dialogs").
    static bool ClearSettingSection(const char* section);
    static bool DeleteSettingSection(const char* section) { return ClearSettingSection(section); }

    // The program's help at a context (HELP_CONTEXT). There is no help content yet: the request
    // is logged and FALSE answered.
    // The third argument only keeps this static form apart from the framework's virtual one.
    static BOOL WinHelp(DWORD_PTR context, UINT command, BOOL logged = TRUE);
};

// Line breaks inside setting values are stored as the two characters "\n".
CString EncodeSettingValue(const char* value);
CString DecodeSettingValue(const char* stored);

// The program's replacement of the system message box, same button sets and results.
int SkinnedMessageBox(const char* text, UINT type, UINT helpId = 0);
// Loads the string resource and shows it; a missing resource shows "Error #%ld" with the id.
int ShowMessageByID(UINT stringId, UINT type);
// Shows a literal text; a box result of 0 shows the out-of-memory text instead.
int ShowMessage(const char* text, UINT type);
// Two-button requester with a literal text and button texts from string ids: 1 when the
// first button was chosen, 0 otherwise (also when the requester is closed).
int AskQuestion(const char* text, UINT firstButtonId, UINT secondButtonId, UINT icon);
// The same with the text from a string id: true when the first button was chosen.
bool AskQuestionByID(UINT textId, UINT firstButtonId, UINT secondButtonId);

// The requesters take the message services over when they start: each function given is called
// by the one of the same name above; a null table (or a null entry) leaves the plain form, which
// asks through the answer hook.
struct TMessageServices {
    int (*skinnedMessageBox)(const char* text, UINT type, UINT helpId);
    int (*showMessageByID)(UINT stringId, UINT type);
    int (*showMessage)(const char* text, UINT type);
    int (*askQuestion)(const char* text, UINT firstButtonId, UINT secondButtonId, UINT icon);
    bool (*askQuestionByID)(UINT textId, UINT firstButtonId, UINT secondButtonId);
};
void SetMessageServices(const TMessageServices* services);

// The main frame window: null before it is created and after it is destroyed.
HWND GetMainFrameHwnd();
void SetMainFrameHwnd(HWND frame);
void* GetMainFrame();

// Shows the text in the main frame's info line; nothing before the main frame exists.
void SetMainFrameInfoText(const char* text);
// The main frame takes the info line while it exists (null: no frame).
void SetMainFrameInfoTextHandler(void (*show)(const char* text));

// Announces a start-up step (to the start-up log; the splash window comes with the shell).
void ProcessMonitorStep(const char* text, const char* source, int line, DWORD flags);
// The same with the text of a string resource; E_FAIL (nothing announced) when it is missing.
HRESULT ProcessMonitorStepById(UINT stringId, const char* source, int line, DWORD flags);
inline HRESULT ProcessMonitorStepId(UINT stringId) {
    return ProcessMonitorStepById(stringId, "", 0, 0);
}

// The thread that owns the windows; requesters are never shown from other threads.
void SetGuiThreadId(DWORD threadId);
DWORD GetGuiThreadId();
bool IsGuiThread();
