// The effect selection: the name list's pieces, the dialog's rows and height, and the effects an
// unticked entry leaves out of the copy.
#include "EasyFxFixture.h"

#include "easyfx/EffectSelection.h"
#include "model/EffectPoints.h"
#include "project/StoredVideoEffects.h"

#include <gtest/gtest.h>

using namespace easyfx;
using easyfxtest::EasyFxPagesTest;

TEST(EffectSelection, NameListsSplitAtTheSeparatorWithoutEmptyPieces) {
    struct Case {
        const char* joined;
        std::vector<std::string> names;
    } cases[] = {{"A#B#", {"A", "B"}}, {"A", {"A"}}, {"", {}}, {"#A##B", {"A", "B"}}};
    for (const Case& c : cases)
        EXPECT_EQ(SplitEffectNames(c.joined), c.names) << c.joined;
    EXPECT_EQ(EffectSelectionHeight(20, 4), 238);
    EXPECT_EQ(EffectSelectionHeight(20, 0), 150);
}

TEST_F(EasyFxPagesTest, TheDialogLaysOutOneRowAnEntryAndCollectsTheUntickedOnes) {
    EffectSelectionDialog dialog(IDD_EFFECT_SELECTION, &parent);
    for (const char* name : {"Luminosité", "Contraste", "Flou", "Mosaïque"})
        dialog.AddEntry(name);
    ASSERT_TRUE(dialog.CreateModeless(IDD_EFFECT_SELECTION, &parent));
    RECT window;
    dialog.GetWindowRect(&window);
    EXPECT_EQ(window.bottom - window.top, 238) << "rows of 20 pixels from the skin's place";
    ASSERT_NE(dialog.EntryBox(3), nullptr);
    RECT lastRow, buttons, client;
    ::GetWindowRect(dialog.EntryBox(3), &lastRow);
    dialog.GetDlgItem(EffectSelectionDialog::IDC_SELECT_ALL)->GetWindowRect(&buttons);
    EXPECT_LT(lastRow.bottom, buttons.top) << "the buttons lie below the rows";
    dialog.GetDlgItem(IDCANCEL)->GetWindowRect(&buttons);
    dialog.ScreenToClient(&buttons);
    dialog.GetClientRect(&client);
    EXPECT_LE(buttons.bottom, client.bottom) << "and inside the window";
    {
        EffectSelectionDialog longer(IDD_EFFECT_SELECTION, &parent);
        for (int i = 0; i < 7; ++i)
            longer.AddEntry("Effet " + std::to_string(i));
        ASSERT_TRUE(longer.CreateModeless(IDD_EFFECT_SELECTION, &parent));
        ::GetWindowRect(longer.EntryBox(6), &lastRow);
        longer.GetDlgItem(EffectSelectionDialog::IDC_SELECT_ALL)->GetWindowRect(&buttons);
        EXPECT_LT(lastRow.bottom, buttons.top) << "seven rows push the buttons down";
        longer.DestroyWindow();
    }
    EXPECT_EQ(::SendMessage(dialog.EntryBox(3), BM_GETCHECK, 0, 0), BST_CHECKED) << "all start ticked";
    for (size_t i : {size_t(1), size_t(3)}) {
        ::SendMessage(dialog.EntryBox(i), BM_SETCHECK, BST_UNCHECKED, 0);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(dialog.EntryBox(i)), BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.EntryBox(i)));
    }
    std::vector<std::string> unticked;
    dialog.CollectUnticked(unticked);
    EXPECT_EQ(unticked, (std::vector<std::string>{"Contraste", "Mosaïque"}));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(EffectSelectionDialog::IDC_SELECT_NONE, BN_CLICKED), 0);
    unticked.clear();
    dialog.CollectUnticked(unticked);
    EXPECT_EQ(unticked.size(), 4u);
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.EntryBox(0), nullptr) << "the rows go with the window, the entries stay";
    EXPECT_EQ(dialog.EntryCount(), 4u);
}

TEST_F(EasyFxPagesTest, UntickedEffectsAreLeftOutOfTheCopiedSet) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    for (EffectParamId id : {RFX_BRIGHTNESS, RFX_CONTRAST, RFX_BLUR, RFX_MOSAIK}) {
        SFXSetValue(o, id, 5000, 0);
        SFXSetActive(o, id);
    }
    const std::vector<std::string> names = SplitEffectNames(CVideoEffects(o, 0).GetEffectsDescription("#"));
    ASSERT_GE(names.size(), 4u);
    const std::vector<std::string> unticked = {GetSFXDisplayName(RFX_CONTRAST), GetSFXDisplayName(RFX_MOSAIK)};
    uint32_t chosen[4];
    ChosenEffectsWithout(o, unticked, chosen);
    const auto kept = [&](EffectParamId id) { return (chosen[id / 32] >> (id % 32)) & 1u; };
    EXPECT_TRUE(kept(RFX_BRIGHTNESS));
    EXPECT_TRUE(kept(RFX_BLUR));
    EXPECT_FALSE(kept(RFX_CONTRAST));
    EXPECT_FALSE(kept(RFX_MOSAIK));
    EXPECT_TRUE(IsObjectEffectActive(o, RFX_CONTRAST, 0)) << "the object itself is unchanged";
}
