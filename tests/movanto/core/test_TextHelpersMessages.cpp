#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kMissingId = 59999; // no string of the program has this id

// Records every question and answers with a fixed button.
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(int answer) {
        m_previous = win32::SetAnswerHook([this, answer](const win32::Question& q) {
            m_questions.push_back(q);
            return answer;
        });
    }
    ~ScriptedAnswers() { win32::SetAnswerHook(m_previous); }
    const std::vector<win32::Question>& questions() const { return m_questions; }

private:
    win32::AnswerHook m_previous;
    std::vector<win32::Question> m_questions;
};

TEST(TextHelpersMessageTest, ResourceStrings) {
    EXPECT_STREQ(LoadResString(7181), "Ko");
    EXPECT_STREQ(LoadResString(kMissingId), "");
    EXPECT_STREQ(LoadResStringDefault(kMissingId, "repli"), "repli");
    EXPECT_STREQ(LoadResStringDefault(7182, "repli"), "Mo");
    EXPECT_STREQ(LoadResStringDefault(kMissingId, nullptr), "");

    CString text("old");
    LoadResourceText(text, 7183);
    EXPECT_STREQ(text, "Go");
    LoadResourceText(text, kMissingId);
    EXPECT_STREQ(text, "RC String 59999 not found.");
}

TEST(TextHelpersMessageTest, ResourceHolderIsPerThread) {
    const char* mine = LoadResString(7181);
    std::thread other([] { EXPECT_STREQ(LoadResString(7182), "Mo"); });
    other.join();
    EXPECT_STREQ(mine, "Ko"); // the other thread's load did not overwrite it
    EXPECT_STREQ(LoadResString(7183), "Go");
}

TEST(TextHelpersMessageTest, InternalErrorBox) {
    ScriptedAnswers answers(IDOK);
    ShowInternalError("No BE in AllocSampleMem", "intern_BLE", 42);
    ASSERT_EQ(answers.questions().size(), 1u);
    const win32::Question& q = answers.questions()[0];
    EXPECT_EQ(q.type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(q.type & MB_TYPEMASK, MB_OK);
    const std::string prefix =
        "Sorry, Internal Error!\n No BE in AllocSampleMem\nFile: intern_BLE\nLine: 42\nTime: ";
    ASSERT_EQ(q.text.compare(0, prefix.size(), prefix), 0) << q.text;
    // "%A, %d.%B %Y; %H:%M:%S": a weekday, a comma, then the date and the time.
    const std::string when = q.text.substr(prefix.size());
    EXPECT_NE(when.find(", "), std::string::npos) << when;
    EXPECT_NE(when.find("; "), std::string::npos) << when;
    EXPECT_EQ(std::count(when.begin(), when.end(), ':'), 2) << when;

    ShowInternalError(nullptr, nullptr, -1);
    ASSERT_EQ(answers.questions().size(), 2u);
    EXPECT_EQ(answers.questions()[1].text.rfind("Sorry, Internal Error!\n \nFile: \nLine: -1\nTime: ", 0),
              0u);
}

TEST(TextHelpersMessageTest, RequesterForwardersReturnTheAnswer) {
    ScriptedAnswers answers(IDNO);
    EXPECT_EQ(RequesterMessageBox("Continuer ?", MB_YESNO | MB_ICONQUESTION, 0), IDNO);
    EXPECT_EQ(RequesterMessageBoxEx("Encore ?", MB_YESNO, 0), IDNO);
    ASSERT_EQ(answers.questions().size(), 2u);
    EXPECT_EQ(answers.questions()[0].text, "Continuer ?");
    EXPECT_EQ(answers.questions()[0].type & MB_TYPEMASK, MB_YESNO);

    ScriptedAnswers ok(IDOK);
    EXPECT_EQ(RequesterMessage("Termin\xc3\xa9"), IDOK);
    ASSERT_EQ(ok.questions().size(), 1u);
    EXPECT_EQ(ok.questions()[0].text, "Termin\xc3\xa9");
    EXPECT_EQ(ok.questions()[0].type, 0u);
}

} // namespace
