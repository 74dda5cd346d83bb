// Answers for the commands' dialogs and requesters: file and folder dialogs take the scripted
// paths (none left: cancelled), requesters the scripted buttons, anything else its default; every
// question is recorded as "kind|text" with its window title.
#pragma once

#include <win32/messagebox.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace scriptedtest {

struct ScriptedAnswers {
    std::deque<std::string> paths;
    std::deque<int> buttons;
    std::vector<std::string> asked;
    std::vector<std::string> captions; // the window titles, in the same order
    // Asked before the script: an answer for the question, or 0 to let the script answer.
    std::function<int(const win32::Question&)> first;

    void Install() {
        win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.kind + "|" + q.text);
            captions.push_back(q.caption);
            if (first)
                if (const int a = first(q))
                    return a;
            if (q.pathAnswer) {
                if (paths.empty())
                    return IDCANCEL;
                *q.pathAnswer = paths.front();
                paths.pop_front();
                return IDOK;
            }
            if (!q.buttons.empty() && !buttons.empty()) {
                const int b = buttons.front();
                buttons.pop_front();
                return b;
            }
            return q.defaultAnswer;
        });
    }
    // How many questions of the kind were asked.
    int Count(const std::string& kind) const {
        int n = 0;
        for (const std::string& a : asked)
            n += a.rfind(kind + "|", 0) == 0;
        return n;
    }
};

} // namespace scriptedtest
