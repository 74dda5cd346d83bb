/*
 * Answers message boxes without showing any. MessageBoxA packs its arguments and the default
 * button into a Question; Ask hands it to the installed hook or, with none, prints it to stderr
 * and picks the default. The answer is then checked against the buttons the type offers, and
 * ButtonsOf is the one table behind both that check and the default. The hook is shared by all
 * threads and guarded by g_hookLock.
 */
#include "win32/messagebox.h"

#include <cstdio>
#include <mutex>

namespace win32 {
namespace {

std::mutex g_hookLock;
AnswerHook g_hook;

int ButtonsOf(UINT type, int out[3]) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: out[0] = IDOK, out[1] = IDCANCEL; return 2;
    case MB_ABORTRETRYIGNORE: out[0] = IDABORT, out[1] = IDRETRY, out[2] = IDIGNORE; return 3;
    case MB_YESNOCANCEL: out[0] = IDYES, out[1] = IDNO, out[2] = IDCANCEL; return 3;
    case MB_YESNO: out[0] = IDYES, out[1] = IDNO; return 2;
    case MB_RETRYCANCEL: out[0] = IDRETRY, out[1] = IDCANCEL; return 2;
    case MB_CANCELTRYCONTINUE: out[0] = IDCANCEL, out[1] = IDTRYAGAIN, out[2] = IDCONTINUE; return 3;
    default: out[0] = IDOK; return 1;
    }
}

} // namespace

AnswerHook SetAnswerHook(AnswerHook hook) {
    std::lock_guard<std::mutex> g(g_hookLock);
    AnswerHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

bool HasAnswerHook() {
    std::lock_guard<std::mutex> g(g_hookLock);
    return static_cast<bool>(g_hook);
}

int DefaultMessageBoxAnswer(UINT type) {
    int buttons[3] = {IDOK, IDOK, IDOK};
    int n = ButtonsOf(type, buttons);
    // The default button is a zero-based index: MB_YESNO with MB_DEFBUTTON2 gives 1 and so IDNO,
    // while MB_DEFBUTTON3 gives 2, past the two buttons, and falls back to IDYES.
    int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    if (index >= n)
        index = 0;
    return buttons[index];
}

bool IsMessageBoxAnswer(UINT type, int answer) {
    int buttons[3] = {0, 0, 0};
    int n = ButtonsOf(type, buttons);
    for (int i = 0; i < n; ++i)
        if (buttons[i] == answer)
            return true;
    return false;
}

int Ask(const Question& q) {
    AnswerHook hook;
    {
        // The hook is copied here and called after the lock is released, so it may itself call
        // SetAnswerHook or raise another box without deadlock.
        std::lock_guard<std::mutex> g(g_hookLock);
        hook = g_hook;
    }
    if (hook)
        return hook(q);
    std::fprintf(stderr, "[%s] %s: %s -> %d\n", q.kind.c_str(), q.caption.c_str(), q.text.c_str(),
                 q.defaultAnswer);
    return q.defaultAnswer;
}

} // namespace win32

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    win32::Question q;
    q.kind = "MessageBox";
    q.caption = caption ? caption : "Erreur";
    q.text = text ? text : "";
    q.type = type;
    q.defaultAnswer = win32::DefaultMessageBoxAnswer(type);
    int answer = win32::Ask(q);
    // A scripted answer that the box cannot give is taken as the default button.
    return win32::IsMessageBoxAnswer(type, answer) ? answer : q.defaultAnswer;
}

BOOL MessageBeep(UINT) { return TRUE; }
