// The export value dialogs driven through the program's answer hook: the two-step correction of
// each dialog, the resolution's alignment and ratio rules, and Annuler.
#include "ConfigurationFixture.h"

#include "DialogScript.h"
#include "Formate/ExportValueDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using exporttest::DialogScript;

namespace {

// Texts of more than 63 characters are cut. An unreadable control gives an empty string.
std::string Text(HWND dlg, int id) {
    char text[64] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// SendMessage returns after the dialog has handled the click, so callers can check the window and
// its texts right away.
void PressOk(HWND dlg) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// True when the whole text is marked and the edit has the focus, so that typing replaces the
// value. An empty edit also reports 0 to 0, which to > 0 keeps from counting as a selection.
bool Selected(HWND dlg, int id) {
    DWORD from = 0, to = 0;
    SendMessageA(GetDlgItem(dlg, id), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return from == 0 && to == Text(dlg, id).size() && to > 0 && GetFocus() == GetDlgItem(dlg, id);
}

// One typed value: the edit's text after each OK while the dialog stays open, and whether it
// closed at the last OK.
struct Typed {
    const char* text;
    std::vector<std::string> shownAfterOk; // "" : the dialog closed at that OK
};

// The program's skin in the program folder.
class ExportValueDialogsTest : public testsupport::ConfigurationTest {
protected:
    // Creating the link throws if the name already exists, so each test needs a program folder
    // without one.
    void SetUp() override {
        ConfigurationTest::SetUp();
        std::filesystem::create_directories(P("prog/Bitmaps"));
        std::filesystem::create_directory_symlink(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin",
                                                  P("prog/Bitmaps/woxgui.4.0"));
    }
};

} // namespace

TEST(ExportValueStep, SelectFirstCorrectSecond) {
    // The caller owns the flag that carries the state between two OKs. A bad value sets it and
    // asks for a selection; a second bad value clears it and asks for the correction.
    bool pending = false;
    EXPECT_EQ(NextExportValueStep(true, &pending), ExportValueStep::Select);
    EXPECT_TRUE(pending);
    EXPECT_EQ(NextExportValueStep(true, &pending), ExportValueStep::Correct);
    EXPECT_FALSE(pending);
    EXPECT_EQ(NextExportValueStep(false, &pending), ExportValueStep::Accept);
    // A valid value is accepted at once even while a correction is pending, as when the user fixes
    // the marked text by hand.
    pending = true;
    EXPECT_EQ(NextExportValueStep(false, &pending), ExportValueStep::Accept);
}

TEST_F(ExportValueDialogsTest, FrameRateAndAspectRatioCorrectAtTheSecondOk) {
    // "250" takes three OKs: the first marks the text and leaves it, the second writes the limit
    // 100.00, the third accepts it. A decimal comma is read like a point, and 0.05 is raised to
    // the lowest ratio, 1:10. A result of -1 marks the case that ends by cancelling.
    const struct {
        bool frameRate;
        const char* typed;
        std::vector<std::string> afterOk; // the edit after each OK that left it open
        double result;
    } cases[] = {
        {true, "abc", {"abc", "0.00001"}, 0.00001},
        {true, "29,97", {}, 29.97},
        {true, "250", {"250", "100.00"}, 100.0},
        {false, "16:9", {}, 16.0 / 9.0},
        {false, "2.35", {}, 2.35},
        {false, "16:0", {"16:0"}, -1},
        {false, "0.05", {"0.05", "1:10"}, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> shown;
        bool selected = false;
        double value = 25.0;
        INT_PTR answer = 0;
        {
            // The script has to exist before EditValue, which doesn't return until the dialog has
            // ended; the lambda works on the dialog in between and reports through the captured
            // variables.
            DialogScript script([&](HWND dlg) {
                EXPECT_NE(dlg, nullptr);
                SetDlgItemTextA(dlg, IDC_EXPORT_VALUE_EDIT, c.typed);
                // Four OKs are more than any case needs. The bound keeps a dialog that goes on
                // refusing from looping for ever.
                for (int i = 0; i < 4 && IsWindowVisible(dlg); ++i) {
                    PressOk(dlg);
                    if (!IsWindowVisible(dlg))
                        return 0;
                    // Checked after the first OK, the step that marks the text without changing
                    // it.
                    if (i == 0)
                        selected = Selected(dlg, IDC_EXPORT_VALUE_EDIT);
                    shown.push_back(Text(dlg, IDC_EXPORT_VALUE_EDIT));
                    // "16:0" is cancelled after its one expected text, before a second OK could
                    // correct it.
                    if (shown.size() == c.afterOk.size() && c.result < 0)
                        return int(IDCANCEL);
                }
                return 0;
            });
            if (c.frameRate) {
                CExportQuickConfFrameRateDlg dialog;
                answer = dialog.EditValue(&value);
            } else {
                CExportQuickConfAspectRatioDlg dialog;
                answer = dialog.EditValue(&value);
            }
        }
        // Compares the number of OKs too: a dialog that closes too early or too late gives a list
        // of another length.
        EXPECT_EQ(shown, c.afterOk);
        if (!c.afterOk.empty())
            EXPECT_TRUE(selected);
        if (c.result < 0) {
            EXPECT_EQ(answer, IDCANCEL);
            // Cancelling leaves the caller's value as it was.
            EXPECT_EQ(value, 25.0);
        } else {
            EXPECT_EQ(answer, IDOK);
            EXPECT_NEAR(value, c.result, 1e-9);
        }
    }
}

// A correction left pending by a cancelled dialog does not reach the next one.
TEST_F(ExportValueDialogsTest, APendingCorrectionEndsWithItsDialog) {
    // Each round stops after a single OK, with the correction pending. If that state outlived the
    // dialog, the second round's first OK would already turn 500 into 100.00.
    for (int round = 0; round < 2; ++round) {
        std::string afterFirstOk;
        double value = 25.0;
        DialogScript script([&](HWND dlg) {
            SetDlgItemTextA(dlg, IDC_EXPORT_VALUE_EDIT, "500");
            PressOk(dlg);
            afterFirstOk = Text(dlg, IDC_EXPORT_VALUE_EDIT);
            return int(IDCANCEL);
        });
        CExportQuickConfFrameRateDlg dialog;
        EXPECT_EQ(dialog.EditValue(&value), IDCANCEL);
        EXPECT_EQ(afterFirstOk, "500") << "round " << round;
        EXPECT_EQ(value, 25.0);
    }
}

TEST_F(ExportValueDialogsTest, ResolutionAlignmentAndRatio) {
    // Unlike the single-value dialogs, the first OK already shows the corrected numbers and the
    // second accepts them. 575 goes down to 572, a multiple of 4, and an empty width becomes 16.
    // 16 by 9600 has a ratio of about 0.0017, so both entry values return.
    const struct {
        const char *width, *height;
        std::vector<std::string> afterOk; // "width x height" after each OK that left it open
        int32_t w, h;
    } cases[] = {
        {"721", "576", {"720 x 576"}, 720, 576},
        {"720", "575", {"720 x 572"}, 720, 572},
        {"16", "9600", {"640 x 480"}, 640, 480}, // ratio below 0.1: back to the entry values
        {"", "100", {"16 x 100"}, 16, 100},
        {"1920", "1080", {}, 1920, 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        std::vector<std::string> shown;
        bool widthSelected = false;
        int32_t w = 640, h = 480;
        INT_PTR answer = 0;
        {
            DialogScript script([&](HWND dlg) {
                // The dialog opens with the caller's values, the same ones the ratio case falls
                // back to.
                EXPECT_EQ(Text(dlg, IDC_EXPORT_WIDTH_EDIT), "640");
                SetDlgItemTextA(dlg, IDC_EXPORT_WIDTH_EDIT, c.width);
                SetDlgItemTextA(dlg, IDC_EXPORT_HEIGHT_EDIT, c.height);
                for (int i = 0; i < 4; ++i) {
                    PressOk(dlg);
                    if (!IsWindowVisible(dlg))
                        return 0;
                    if (i == 0)
                        widthSelected = Selected(dlg, IDC_EXPORT_WIDTH_EDIT);
                    shown.push_back(Text(dlg, IDC_EXPORT_WIDTH_EDIT) + " x " + Text(dlg, IDC_EXPORT_HEIGHT_EDIT));
                    if (c.w == 640 && c.h == 480)
                        break; // the entry values came back; they are accepted at the next OK
                }
                return 0;
            });
            CExportQuickConfResDlg dialog;
            answer = dialog.EditValue(&w, &h);
        }
        // This script stopped after one OK, before the restored values were accepted, so the
        // answer and the results are not compared.
        if (c.w == 640 && c.h == 480) {
            EXPECT_EQ(shown, c.afterOk);
            continue;
        }
        EXPECT_EQ(shown, c.afterOk);
        // Of these cases, the one with a misaligned width is where the width edit must end up
        // marked.
        if (std::string(c.width) == "721")
            EXPECT_TRUE(widthSelected);
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(ExportValueDialogsTest, SampleRateAndCancel) {
    uint32_t rate = 44100;
    std::vector<std::string> shown;
    {
        DialogScript script([&](HWND dlg) {
            EXPECT_EQ(Text(dlg, IDC_EXPORT_VALUE_EDIT), "44100");
            SetDlgItemTextA(dlg, IDC_EXPORT_VALUE_EDIT, "100000");
            // Three OKs are just enough: mark 100000, write the limit 96000, accept it.
            for (int i = 0; i < 3 && IsWindowVisible(dlg); ++i) {
                PressOk(dlg);
                if (IsWindowVisible(dlg))
                    shown.push_back(Text(dlg, IDC_EXPORT_VALUE_EDIT));
            }
            return 0;
        });
        CExportQuickConfSampleRateDlg dialog;
        EXPECT_EQ(dialog.EditValue(&rate), IDOK);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"100000", "96000"}));
    EXPECT_EQ(rate, 96000u);
    {
        // 22050 would be a valid rate, but without an OK it is dropped and the 96000 from the
        // first dialog stays. The braces end the first script before this one starts.
        DialogScript script([](HWND dlg) {
            SetDlgItemTextA(dlg, IDC_EXPORT_VALUE_EDIT, "22050");
            return int(IDCANCEL);
        });
        CExportQuickConfSampleRateDlg dialog;
        EXPECT_EQ(dialog.EditValue(&rate), IDCANCEL);
    }
    EXPECT_EQ(rate, 96000u);
}
