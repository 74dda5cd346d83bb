// The application object runs what the shell registers at the framework's points: the start-up
// and shut-down, the idle work after the framework's, and a look at each message before the
// accelerators; after each pumped message the WinApiErrorTrace is empty again.
#include "shell/AppObject.h"
#include "core/Exceptions.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

BOOL Init(CNelk4App& app) {
    g_calls.push_back("init");
    app.SetExitCode(7);
    return FALSE;
}
int Exit(CNelk4App& app) {
    g_calls.push_back("exit");
    return app.GetExitCode() + 1;
}
BOOL Idle(CNelk4App&, LONG count) {
    g_calls.push_back("idle " + std::to_string(count));
    return count == 0;
}
BOOL TakeUserMessages(MSG* msg) {
    g_calls.push_back("pre " + std::to_string(msg->message));
    return msg->message == WM_USER + 5;
}

TEST(ApplicationObject, RunsTheShellsHooksAndEmptiesTheErrorTraceAfterEachMessage) {
    g_calls.clear();
    CNelk4App app;
    EXPECT_EQ(CNelk4App::GetRunning(), &app);
    const TApplicationHooks hooks{Init, Exit, Idle, TakeUserMessages};
    SetApplicationHooks(&hooks);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 8);
    EXPECT_TRUE(app.OnIdle(0)) << "the hook wants more idle work";
    MSG taken{nullptr, WM_USER + 5, 0, 0, 0, {}};
    MSG other{nullptr, WM_USER + 6, 0, 0, 0, {}};
    EXPECT_TRUE(app.PreTranslateMessage(&taken));
    EXPECT_FALSE(app.PreTranslateMessage(&other));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "exit", "idle 0", "pre " + std::to_string(WM_USER + 5),
                                                 "pre " + std::to_string(WM_USER + 6)}));

    // A failure's trace line lives until the message that raised it has been handled.
    { CWinApiErrException failure(ERROR_FILE_NOT_FOUND, "lecture", "c:/src/Test.cpp", 12); }
    EXPECT_FALSE(GetWinApiErrorTrace().IsEmpty());
    ::PostThreadMessageA(::GetCurrentThreadId(), WM_USER + 9, 0, 0);
    EXPECT_TRUE(app.PumpMessage());
    EXPECT_TRUE(GetWinApiErrorTrace().IsEmpty());

    SetApplicationHooks(nullptr);
    EXPECT_TRUE(app.InitInstance()) << "without hooks the framework's own answer";
}


// The framework's questions reach the program's skinned message box, and its answer decides:
// "Annuler" to the question about a modified document keeps the document.
std::vector<std::string> g_asked;
int g_answer = IDCANCEL;
int AnswerSkinned(const char* text, UINT type, UINT) {
    g_asked.push_back(std::string(text) + " / " + std::to_string(type & MB_TYPEMASK));
    return g_answer;
}

class ModifiedDocument : public CDocument {
public:
    ModifiedDocument() { SetTitle("Voyage.OVQ"); }
    BOOL IsModified() override { return TRUE; }
};

TEST(ApplicationObject, TheFrameworksQuestionsAreTheProgramsSkinnedMessageBoxes) {
    CNelk4App app;
    TMessageServices services{};
    services.skinnedMessageBox = &AnswerSkinned;
    SetMessageServices(&services);
    g_asked.clear();
    ModifiedDocument doc;
    struct Case {
        int answer;
        BOOL closes;
    } cases[] = {{IDCANCEL, FALSE}, {IDNO, TRUE}};
    for (const Case& c : cases) {
        g_answer = c.answer;
        EXPECT_EQ(doc.SaveModified(), c.closes) << c.answer;
    }
    ASSERT_EQ(g_asked.size(), 2u);
    EXPECT_NE(g_asked[0].find("Voyage.OVQ"), std::string::npos) << g_asked[0];
    EXPECT_NE(g_asked[0].find(" / " + std::to_string(MB_YESNOCANCEL)), std::string::npos) << g_asked[0];
    g_answer = IDOK;
    EXPECT_EQ(AfxMessageBox("Texte", MB_OK), IDOK);
    EXPECT_EQ(g_asked.back(), "Texte / " + std::to_string(MB_OK));
    SetMessageServices(nullptr);
}

} // namespace
