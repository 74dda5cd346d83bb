// Answers a modal dialog once through the program's answer hook: the script gets the dialog shown
// (it is hidden again when the dialog ends), presses its buttons itself, and answers 0 when the
// dialog closed, else the button that ends it (a dialog left open ends with IDABORT).
#pragma once

#include <afxwin.h>
#include "win32/userinject.h"

#include <functional>

namespace exporttest {

class DialogScript {
public:
    explicit DialogScript(std::function<int(HWND)> script) {
        m_previous = win32::SetAnswerHook([script](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            HWND dlg = FindWindowA(nullptr, q.caption.c_str());
            if (!dlg)
                return int(IDCANCEL);
            ShowWindow(dlg, SW_SHOW);
            const int answer = script(dlg);
            return answer == 0 && IsWindowVisible(dlg) ? int(IDABORT) : answer;
        });
    }
    ~DialogScript() { win32::SetAnswerHook(m_previous); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

private:
    win32::AnswerHook m_previous;
};

} // namespace exporttest
