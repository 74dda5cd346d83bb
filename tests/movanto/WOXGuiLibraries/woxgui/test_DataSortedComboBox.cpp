// The data-sorted combo box's insert rule with the export reservoirs' orders, and the fader's
// range change that keeps its default position.
#include "WOXComboBox.h"
#include "WOXFader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int Ascending(uint32_t a, uint32_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

class DataSortedComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "combos", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 120), &parent, 100));
    }
    void TearDown() override {
        combo.DestroyWindow();
        parent.DestroyWindow();
    }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            items.push_back(std::string(text) + "=" + std::to_string(combo.GetItemData(i)));
        }
        return items;
    }
    CWnd parent;
    CWOX_DataSortedComboBox combo;
};

} // namespace

TEST_F(DataSortedComboBoxTest, InsertsBehindTheLastLowerItem) {
    // Without an order the items stay in the order given.
    combo.AddItem("b", 2);
    combo.AddItem("a", 1);
    EXPECT_EQ(Items(), (std::vector<std::string>{"b=2", "a=1"}));
    combo.ResetContent();

    combo.SetCompareFunction(&Ascending);
    for (uint32_t v : {30u, 10u, 20u, 40u, 20u, 5u})
        combo.AddItem(std::to_string(v).c_str(), v);
    // An equal item goes before its equal (no item compares lower than it from the end on).
    EXPECT_EQ(Items(), (std::vector<std::string>{"5=5", "10=10", "20=20", "20=20", "30=30", "40=40"}));
    // Inserting never re-sorts what is there.
    combo.ResetContent();
    combo.SetCompareFunction(nullptr);
    combo.AddItem("9", 9);
    combo.AddItem("1", 1);
    combo.SetCompareFunction(&Ascending);
    // Seen from the end, 1 is the first lower item; nothing is lower than 0, which goes first.
    EXPECT_EQ(combo.AddItem("5", 5), 2);
    EXPECT_EQ(combo.AddItem("0", 0), 0);
    EXPECT_EQ(Items(), (std::vector<std::string>{"0=0", "9=9", "1=1", "5=5"}));
}

TEST_F(DataSortedComboBoxTest, FaderRangeKeepsItsDefault) {
    CWOX_Fader fader;
    ASSERT_TRUE(fader.CreateFader(CRect(0, 150, 200, 170), &parent, 101, 0));
    fader.InitControl();
    fader.SetRange(0, 100, 40);
    fader.SetPos(90, false, false);
    EXPECT_TRUE(fader.SetRangeKeepDefault(10, 60));
    EXPECT_EQ(fader.GetDefaultPos(), 40);
    EXPECT_EQ(fader.GetPos(), 60);
    EXPECT_FALSE(fader.SetRangeKeepDefault(50, 80));
    EXPECT_EQ(fader.GetDefaultPos(), 50);
    fader.DestroyWindow();
}
