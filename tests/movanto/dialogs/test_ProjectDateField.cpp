// The project date field: placeholder, parsing on leaving the edit, the checks at OK, and the
// display texts of stored dates.
#include "dialogs/ProjectDateField.h"

#include "RequesterTestSupport.h"

#include "core/DateValue.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Bind finds the controls by these ids in the window it is given. Tests that want no display or no
// label pass -1 in that place instead.
constexpr int kEdit = 7640, kDisplay = 7641, kLabel = 7642;

// The field works on real windows, so the fixture builds a popup with an edit and two statics and
// lets every test bind its own ProjectDateField to them. The focus handlers are called directly,
// which spares the tests from moving the real input focus.
class DateFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The GUI thread id and the date name provider are global settings. They are in place
        // before any window or field exists, and TearDown resets both to 0 and null.
        SetGuiThreadId(GetCurrentThreadId());
        SetDateNameProvider(&GetApplicationDateWordName);
        ASSERT_TRUE(dialog.CreateEx(0, nullptr, "date", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(5, 5, 200, 25), &dialog, kEdit));
        ASSERT_TRUE(display.Create("", WS_CHILD | WS_VISIBLE, CRect(5, 30, 200, 50), &dialog, kDisplay));
        ASSERT_TRUE(label.Create("", WS_CHILD | WS_VISIBLE, CRect(5, 60, 290, 190), &dialog, kLabel));
    }
    void TearDown() override {
        // Destroying the popup destroys its child windows as well, so the edit and the statics
        // need no call of their own.
        dialog.DestroyWindow();
        SetDateNameProvider(nullptr);
        SetGuiThreadId(0);
    }
    std::string Text(CWnd& w) {
        CString s;
        w.GetWindowText(s);
        return s.GetString();
    }
    // The user leaves the edit with the text typed.
    void Type(ProjectDateField& field, const char* text) {
        // The order matters: gaining the focus clears the placeholder, the typed text then
        // replaces the content, and losing the focus is the moment the field reads and parses it.
        field.OnEditSetFocus();
        edit.SetWindowText(text);
        field.OnEditKillFocus();
    }
    CWnd dialog;
    CEdit edit;
    CStatic display, label;
};

TEST_F(DateFieldTest, PlaceholderComesAndGoesWithTheFocus) {
    ProjectDateField field;
    field.Bind(&dialog, nullptr, kEdit, kDisplay, kLabel);
    EXPECT_EQ(Text(edit), "Sans date");
    EXPECT_EQ(Text(display), "");
    EXPECT_NE(Text(label).find("(128 caractères max.)"), std::string::npos);
    EXPECT_FALSE(field.HasUserText());
    // The flag tells that the edit shows the placeholder, so "Sans date" is not mistaken for
    // something the user typed.
    EXPECT_EQ(field.GetBlock().pdb_Flags, PROJECT_DATE_FLAG_NONE_SHOWN);
    field.OnEditSetFocus();
    EXPECT_EQ(Text(edit), "");
    field.OnEditKillFocus();
    EXPECT_EQ(Text(edit), "Sans date");
    // The callback would accept any question. The empty list of asked questions below therefore
    // proves that an empty field passes without one.
    ScopedAnswers answers([](const win32::Question&) { return 1; });
    EXPECT_EQ(field.Validate(), 1);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(field.GetBlock().pdb_Value, PROJECT_DATE_NONE);
}

TEST_F(DateFieldTest, DescriptionNamingADateKeepsTextAndValue) {
    ProjectDateField field;
    field.Bind(&dialog, nullptr, kEdit, kDisplay, -1);
    Type(field, "No\"ël 2006"); // quotes are dropped
    // The value is in the block as soon as the edit is left, before Validate runs, and the display
    // shows the same date in parentheses.
    EXPECT_EQ(field.GetBlock().pdb_Value, DateToTicks(2006, 12, 25));
    EXPECT_EQ(Text(display), "( 25.12.2006 )");
    ScopedAnswers answers([](const win32::Question&) { return 1; });
    EXPECT_EQ(field.Validate(), 1);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_STREQ(field.GetBlock().pdb_Description, "Noël 2006");
    // The text named a date, so neither the placeholder flag nor the "no date" confirmation is
    // set.
    EXPECT_EQ(field.GetBlock().pdb_Flags, 0u);
    // Shown again: the description in the edit, the date beside it.
    ProjectDateField again;
    again.Bind(&dialog, &field.GetBlock(), kEdit, kDisplay, -1);
    EXPECT_EQ(Text(edit), "Noël 2006");
    EXPECT_EQ(Text(display), "( 25.12.2006 )");
    EXPECT_TRUE(again.HasUserText());
    // The second argument 1 asks for the date even though a description is stored; 0 would return
    // the description.
    EXPECT_EQ(FormatProjectDateText(field.GetBlock(), 1, IDS_DATE_ISO_FORMAT), "2006-12-25");
}

TEST_F(DateFieldTest, TextNamingNoDateIsAskedAboutOnce) {
    ProjectDateField field;
    field.Bind(&dialog, nullptr, kEdit, kDisplay, -1);
    Type(field, "le mariage de Jeanne");
    {
        ScopedAnswers cancel([](const win32::Question&) { return 2; }); // "Annuler"
        EXPECT_EQ(field.Validate(), 0);
        // Answers count the buttons from 1, so 2 is "Annuler". Validate then returns 0, which
        // keeps the dialog from accepting.
        ASSERT_EQ(cancel.asked.size(), 1u);
        EXPECT_NE(cancel.asked[0].text.find("« le mariage de Jeanne »"), std::string::npos);
        EXPECT_NE(cancel.asked[0].text.find("« Appliquer »"), std::string::npos);
        EXPECT_EQ(cancel.asked[0].buttons, (std::vector<std::string>{"Appliquer", "Annuler"}));
        EXPECT_STREQ(field.GetBlock().pdb_Description, ""); // nothing taken
    }
    ScopedAnswers apply([](const win32::Question&) { return 1; });
    EXPECT_EQ(field.Validate(), 1);
    EXPECT_EQ(field.GetBlock().pdb_Value, PROJECT_DATE_NONE);
    EXPECT_STREQ(field.GetBlock().pdb_Description, "le mariage de Jeanne");
    // This flag stores the confirmation in the block. A field bound to the block later finds it
    // and does not ask again.
    EXPECT_TRUE(field.GetBlock().pdb_Flags & PROJECT_DATE_FLAG_NO_DATE_OK);
    // Reopened and confirmed unchanged: no question.
    ProjectDateField again;
    again.Bind(&dialog, &field.GetBlock(), kEdit, kDisplay, -1);
    EXPECT_EQ(Text(edit), "le mariage de Jeanne");
    EXPECT_EQ(again.Validate(), 1);
    // The callback is still installed while the second field validates, so the count stays at the
    // one question of the first field.
    EXPECT_EQ(apply.asked.size(), 1u);
}

TEST_F(DateFieldTest, LengthLimitCountsBytes) {
    struct Case {
        std::string text;
        int result;
    } cases[] = {
        {std::string(127, '7'), 1},
        {std::string(128, '7'), 0},
        {std::string(63, 'x') + "é" + std::string(62, 'y'), 1}, // 127 bytes
        {std::string(63, 'x') + "é" + std::string(63, 'y'), 0}, // 128 bytes
        {std::string(126, '"') + "24/12/06", 1},                // quotes are not counted
    };
    // The stored text may take 127 bytes plus its terminator. 63 + 2 + 62 is 127 and passes, 63 +
    // 2 + 63 is 128 and fails although it has only 127 characters. The last text has 134 bytes as
    // typed, but 8 once its quotes are gone.
    for (const Case& c : cases) {
        ProjectDateField field;
        field.Bind(&dialog, nullptr, kEdit, -1, -1);
        Type(field, c.text.c_str());
        ScopedAnswers answers([](const win32::Question&) { return 1; });
        EXPECT_EQ(field.Validate(), c.result) << c.text.size();
        if (c.result == 0) {
            // Exactly one question means that the length check ends Validate before the question
            // about a text without a date comes up.
            ASSERT_EQ(answers.asked.size(), 1u);
            EXPECT_NE(answers.asked[0].text.find("maximum 128 caractères"), std::string::npos);
            EXPECT_STREQ(field.GetBlock().pdb_Description, "");
        }
    }
}

TEST_F(DateFieldTest, StoredTextsAreCutOnCharacterBoundaries) {
    ProjectDateBlock block;
    ClearProjectDateBlock(&block);
    std::memset(block.pdb_Description, 'a', sizeof block.pdb_Description); // no terminator
    block.pdb_Description[126] = static_cast<char>(0xC3);                 // "é" cut by the end
    block.pdb_Description[127] = static_cast<char>(0xA9);
    ProjectDateField field;
    field.Bind(&dialog, &block, kEdit, kDisplay, -1);
    // With the last byte needed for the terminator, 127 bytes could stay, the last of them a lone
    // 0xC3. The half character is dropped as a whole, which leaves the 126 letters.
    EXPECT_EQ(std::strlen(field.GetBlock().pdb_Description), 126u);
    char small[4];
    CopyUtf8Bounded(small, sizeof small, "aé€");
    // "a" takes one byte and "é" two, so with the terminator the four bytes are full. The three
    // bytes of "€" do not fit and no part of them is copied.
    EXPECT_STREQ(small, "aé");
    CopyUtf8Bounded(small, sizeof small, nullptr);
    EXPECT_STREQ(small, "");
}

TEST_F(DateFieldTest, FormattingOfStoredDates) {
    ProjectDateBlock block;
    ClearProjectDateBlock(&block);
    EXPECT_EQ(FormatProjectDateText(block, 0, -1), "Sans date");
    std::snprintf(block.pdb_Description, sizeof block.pdb_Description, "%s", "Vacances");
    EXPECT_EQ(FormatProjectDateText(block, 0, -1), "Vacances");
    // Mode 1 passes over the description: without a stored date it gives the placeholder text, not
    // "Vacances".
    EXPECT_EQ(FormatProjectDateText(block, 1, -1), "Sans date");
    block.pdb_Value = DateToTicks(2006, 12, 24);
    EXPECT_EQ(FormatProjectDateText(block, 1, -1), "24.12.2006");
    EXPECT_EQ(FormatProjectDateText(block, 1, IDS_DATE_ISO_FORMAT), "2006-12-24");
    block.pdb_Value = -5; // not a date value
    // A value that is no date gives an empty text, unlike PROJECT_DATE_NONE, which gives "Sans
    // date".
    EXPECT_EQ(FormatProjectDateText(block, 1, -1), "");
    EXPECT_EQ(FormatMovieDateText(nullptr, 1, IDS_DATE_ISO_FORMAT), "");
    // An unbound field accepts.
    ProjectDateField unbound;
    // Without a dialog there is no edit to read, so Validate has nothing to check and returns 1.
    unbound.Bind(nullptr, &block, kEdit, -1, -1);
    EXPECT_EQ(unbound.Validate(), 1);
}

} // namespace
