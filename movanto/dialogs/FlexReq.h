// The configurable requester: a requester composed step by step (message, one to four buttons,
// icon, owner, style, an optional check box or a remembered answer) and then shown, on the GUI
// thread when asked, with answers remembered by key name in the section "Hidden Dialogs".
#pragma once

#include <windows.h>

#include "core/LoggerFormat.h"

#include <cstdarg>

class CWnd;

// Own flag bits (the rest is the requester style of CReq).
constexpr DWORD FLEXREQ_NEVER_REMEMBER1 = 0x20000;
constexpr DWORD FLEXREQ_NEVER_REMEMBER2 = 0x40000;
constexpr DWORD FLEXREQ_NEVER_REMEMBER3 = 0x80000;
constexpr DWORD FLEXREQ_NEVER_REMEMBER4 = 0x100000;
constexpr DWORD FLEXREQ_GUI_THREAD = 0x400000;

constexpr int FLEXREQ_FORGOTTEN = -9;     // the value of a forgotten (or missing) answer
constexpr int kFlexReqTextLimit = 3999;   // longest expansion of a format
constexpr char kHiddenDialogsSection[] = "Hidden Dialogs";

class CFlexReq {
public:
    explicit CFlexReq(CWnd* owner = nullptr, int buttonCount = 1);
    virtual ~CFlexReq();
    CFlexReq(const CFlexReq&) = delete;
    CFlexReq& operator=(const CFlexReq&) = delete;

    virtual void SetButtonCount(int n);
    virtual int GetButtonCount() const { return m_buttonCount; }
    virtual void SetOwner(CWnd* owner) { m_owner = owner; }
    virtual CWnd* GetOwner() const { return m_owner; }
    virtual BOOL SetCheckMode(int mode, const char* key);
    virtual BOOL GetCheckModeEx(int* mode, char* keyBuffer, int* size) const;
    virtual int GetCheckMode() const { return m_checkMode; }
    // The texts: with a text alone it is taken as it stands (a "%" in it stays); with arguments
    // the text is the format, checked against them when compiled, of a printf-style expansion
    // (Windows size rules) cut after 3999 characters. The ID forms take the string resource as
    // the text or format (an id without a string leaves the text empty).
    virtual void SetText(const char* text);
    template <typename Arg, typename... Args> void SetText(LogFormat<Arg, Args...> format, Arg arg, Args... args) {
        SetTextFormatted(format.Text(), arg, args...);
    }
    virtual void SetTextID(UINT id);
    template <typename Arg, typename... Args> void SetTextID(UINT id, Arg arg, Args... args) {
        SetTextIDFormatted(id, arg, args...);
    }
    virtual BOOL GetText(char* buffer, int size) const;
    virtual void SetButtonText(int index, const char* text);
    template <typename Arg, typename... Args>
    void SetButtonText(int index, LogFormat<Arg, Args...> format, Arg arg, Args... args) {
        SetButtonTextFormatted(index, format.Text(), arg, args...);
    }
    virtual void SetButtonTextID(int index, UINT id);
    template <typename Arg, typename... Args> void SetButtonTextID(int index, UINT id, Arg arg, Args... args) {
        SetButtonTextIDFormatted(index, id, arg, args...);
    }
    virtual BOOL GetButtonText(int index, char* buffer, int size) const;
    virtual void SetButtonHelpID(int index, int context);
    virtual void SetCheckText(const char* text);
    template <typename Arg, typename... Args>
    void SetCheckText(LogFormat<Arg, Args...> format, Arg arg, Args... args) {
        SetCheckTextFormatted(format.Text(), arg, args...);
    }
    virtual void SetCheckTextID(UINT id);
    template <typename Arg, typename... Args> void SetCheckTextID(UINT id, Arg arg, Args... args) {
        SetCheckTextIDFormatted(id, arg, args...);
    }
    virtual BOOL GetCheckText(char* buffer, int size) const;
    virtual void SetChecked(BOOL checked) { m_checkState = checked ? 1 : 0; }
    virtual BOOL IsChecked() const { return m_checkState ? TRUE : FALSE; }
    virtual BOOL WasRemembered() const { return m_fromMemory ? TRUE : FALSE; }
    virtual void SetFlags(DWORD flags) { m_flags = flags; }
    virtual DWORD GetFlags() const { return m_flags; }
    virtual void SetIconStyle(int bits) { m_iconBits = bits; }
    virtual BOOL LookUpRemembered(int* value) const;
    virtual void ForgetRemembered();
    // 0-3 for buttons 1-4, 4 closed without a button, -1 on failure.
    virtual int DoModal();
    virtual void Reset();
    // Replaces target by the expansion of format (null format: null). With no arguments (args
    // null) the format is copied as it stands.
    virtual void FormatInto(char** target, const char* format, va_list* args);
    virtual void StoreRemembered(int value);
    // Shows the requester on the calling thread.
    virtual int Run();
    // Run by the window that shows requesters for the GUI thread: marks the request as shown
    // there before it runs, so that a main window that does not show requesters is told apart
    // from an answer.
    int RunForHost();

    // The button code of a requester code is remembered (ticked, and not a button never to be).
    bool IsRememberable(int code) const;
    int GetIconStyle() const { return m_iconBits; }

private:
    // The expansions behind the checked forms above.
    void SetTextFormatted(const char* format, ...);
    void SetTextIDFormatted(UINT id, ...);
    void SetButtonTextFormatted(int index, const char* format, ...);
    void SetButtonTextIDFormatted(int index, UINT id, ...);
    void SetCheckTextFormatted(const char* format, ...);
    void SetCheckTextIDFormatted(UINT id, ...);

    CWnd* m_owner = nullptr;
    int m_buttonCount = 1;
    DWORD m_flags = 0;
    bool m_runByHost = false;
    int m_iconBits = 0;
    int m_checkMode = 0;
    unsigned char m_checkState = 0;
    unsigned char m_fromMemory = 0;
    char* m_text = nullptr;
    char* m_buttonTexts[4] = {nullptr, nullptr, nullptr, nullptr};
    char* m_checkText = nullptr;
    char* m_rememberKey = nullptr;
    int m_buttonHelp[4] = {0, 0, 0, 0};
};
