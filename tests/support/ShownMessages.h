// Records every message, requester and question the program shows while it lives.
#pragma once

#include <win32/messagebox.h>

#include <string>
#include <vector>

namespace testsupport {

// Answers each question with `answer`, or with its default button while `answer` is 0.
class ShownMessages {
public:
    ShownMessages() {
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            return answer ? answer : q.defaultAnswer;
        });
    }
    ~ShownMessages() { win32::SetAnswerHook(m_previous); }
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;

    bool Contains(const std::string& part) const {
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> texts;
    int answer = 0;

private:
    win32::AnswerHook m_previous;
};

} // namespace testsupport
