// Message boxes and the one answer hook through which everything that waits for a person passes.
// Tests script the answers; without a script (headless) the default button is taken and the
// question is logged to standard error.
#pragma once

#include "win32/types.h"

#include <functional>
#include <string>
#include <vector>

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

namespace win32 {

// What the person is asked.
struct Question {
    std::string kind;    // "MessageBox", or the name of a dialog for modal dialogs in tests
    std::string caption; // window title
    std::string text;    // the message
    UINT type = 0;       // MB_ flags for message boxes
    int defaultAnswer = IDOK;
    // For requesters with buttons of their own (kind "Requester"): the button texts, in order.
    // Their answer is the 1-based number of the chosen button, 0 when the requester was closed.
    std::vector<std::string> buttons;
    // Requester windows of the program (kinds named after their classes) with a check box: its
    // text (empty: none). Their answer is the 1-based button, or kAnswerClosed, with
    // kAnswerTicked added when the box is to be ticked; 0 runs the window for injected input.
    std::string checkText;
    // For file and folder dialogs (kinds "FileDialog", "DirDialog"): the proposed path in text,
    // and where a hook writes the chosen path before it answers IDOK.
    std::string* pathAnswer = nullptr;
};

// Bits of the answers to requester windows (see Question::checkText).
constexpr int kAnswerTicked = 0x10000;     // the check box was ticked
constexpr int kAnswerClosed = 0x20000;     // closed (close box, Escape) without a button
constexpr int kAnswerButtonMask = 0xFFFF;  // the button number, or 0

// Returns the answer (an ID... value). A hook that has no answer returns defaultAnswer.
using AnswerHook = std::function<int(const Question&)>;

// Installs the hook and returns the one it replaced; an empty hook restores the default
// behaviour (take the default button and log the question).
AnswerHook SetAnswerHook(AnswerHook hook);

// True when a hook is installed (a modal dialog in a test waits for its scripted answer).
bool HasAnswerHook();

// Asks through the hook. Used by MessageBox and by every modal requester of the program.
int Ask(const Question& q);

// The default button of a message box of the given type (MB_DEFBUTTONn applied to its button set).
int DefaultMessageBoxAnswer(UINT type);

// True when the answer is one of the buttons of the type's button set.
bool IsMessageBoxAnswer(UINT type, int answer);

} // namespace win32

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBox MessageBoxA
BOOL MessageBeep(UINT type);
