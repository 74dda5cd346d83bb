// The colour box: the answer hook's colour taken as chosen, its question carrying the start
// colour, cancels, answers that are no colour, and a structure of the wrong size.
#include "TestSupport.h"

#include <commdlg.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs ChooseColorA against an installed answer hook and checks the return value, the colour left
// in the structure and the question the hook received. The scoped guard keeps the hook it replaced
// and puts it back at the end of each table row, before the strings captured by reference go away.
// The calls with a wrong size and with null come after the loop, once the last guard is gone.
struct Hooked {
    explicit Hooked(win32::AnswerHook f) : old(win32::SetAnswerHook(std::move(f))) {}
    ~Hooked() { win32::SetAnswerHook(old); }
    win32::AnswerHook old;
};

TEST(ChooseColor, TheHooksAnswerIsTheColourChosen) {
    // The second row leaves out CC_RGBINIT, so its question must carry 0 0 0 although rgbResult
    // holds 1 2 3.
    const struct {
        DWORD flags;
        COLORREF start;
        int said;
        const char* answer;
        const char* asked; // the start colour the question carries
        BOOL ok;
        COLORREF result;
    } cases[] = {
        {CC_RGBINIT | CC_FULLOPEN, RGB(1, 2, 3), IDOK, "10 20 30", "1 2 3", TRUE, RGB(10, 20, 30)},
        {CC_FULLOPEN, RGB(1, 2, 3), IDOK, "255 0 128", "0 0 0", TRUE, RGB(255, 0, 128)},
        {CC_RGBINIT, RGB(1, 2, 3), IDCANCEL, "10 20 30", "1 2 3", FALSE, RGB(1, 2, 3)},
        {CC_RGBINIT, RGB(1, 2, 3), IDOK, "300 0 0", "1 2 3", FALSE, RGB(1, 2, 3)},
        {CC_RGBINIT, RGB(1, 2, 3), IDOK, "rouge", "1 2 3", FALSE, RGB(1, 2, 3)},
    };
    for (const auto& c : cases) {
        std::string kind, asked;
        Hooked hook([&](const win32::Question& q) {
            kind = q.kind;
            asked = q.text;
            if (q.pathAnswer)
                *q.pathAnswer = c.answer;
            return c.said;
        });
        CHOOSECOLORA cc{};
        cc.lStructSize = sizeof cc;
        cc.rgbResult = c.start;
        cc.Flags = c.flags;
        EXPECT_EQ(ChooseColorA(&cc), c.ok) << c.answer;
        EXPECT_EQ(cc.rgbResult, c.result) << c.answer;
        EXPECT_EQ(kind, "ChooseColor");
        EXPECT_EQ(asked, c.asked);
        // A cancel and an answer that is no colour both return FALSE with extended error 0; the
        // wrong size below sets a code.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
    CHOOSECOLORA wrong{};
    wrong.lStructSize = sizeof wrong - 4;
    EXPECT_FALSE(ChooseColorA(&wrong));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    EXPECT_FALSE(ChooseColorA(nullptr));
}

} // namespace
