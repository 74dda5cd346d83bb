// The program's tooltip: skin-variant colours, the tooltip option, the empty mixer registry.
#include "layout/RuviToolTip.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

int g_variant = 0;
bool g_on = true;

TEST(RuviToolTip, SkinVariantColoursAndTheOption) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("tip.ini");
    testsupport::WriteFileText(file, "[TT]\nTT_BORDERCOLOR=1 2 3\nTT_BORDERCOLOR_SKIN03=30, 40, 50\n"
                                     "BAD=1 2 300\nALPHA=1 2 3 4\nZERO=4 5 6 0\n");
    RuviToolTipServices services;
    services.skinVariant = [] { return g_variant; };
    services.tooltipsOn = [] { return g_on; };
    services.programFontName = [](int) { return "DejaVu Sans"; };
    SetRuviToolTipServices(services);
    CWOXRuvi_ToolTip tip;
    ASSERT_NE(CWOX_ToolTip::GetSharedFont(), nullptr);
    struct Case {
        int variant;
        const char* key;
        bool found;
        COLORREF expected;
    } cases[] = {
        {3, "TT_BORDERCOLOR", true, RGB(30, 40, 50)}, {0, "TT_BORDERCOLOR", true, RGB(1, 2, 3)},
        {4, "TT_BORDERCOLOR", true, RGB(1, 2, 3)},     {0, "BAD", true, 0x123456},
        {0, "ALPHA", true, 0x123456},                  {0, "ZERO", true, RGB(4, 5, 6)},
        {0, "NONE", false, 0x123456},
    };
    for (const Case& c : cases) {
        g_variant = c.variant;
        COLORREF colour = 0x123456;
        EXPECT_EQ(tip.ReadSkinColor(file.c_str(), "TT", c.key, &colour, 0), c.found) << c.key;
        EXPECT_EQ(colour, c.expected) << c.key << " " << c.variant;
    }
    g_variant = 0;
    EXPECT_EQ(tip.MapLinkMessage(36901), static_cast<UINT>(WM_USER + 160));
    EXPECT_EQ(tip.MapLinkMessage(36902), 36902u);
    COLORREF background = 0, text = 1;
    tip.GetPlainColors(&background, &text);
    EXPECT_EQ(background, RGB(240, 240, 255));
    EXPECT_EQ(text, RGB(0, 0, 0));
    UINT_PTR id = 7;
    EXPECT_TRUE(tip.GetToolOwnerId(&id, ::GetDesktopWindow()));
    EXPECT_EQ(id, 0u) << "the mixer registry is empty";

    // The option off: a tip about to show hides itself and stays hidden.
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    ASSERT_TRUE(tip.Create(&owner));
    tip.UpdateToolText("hello", 5, RECT{0, 0, 50, 50});
    g_on = false;
    tip.ShowTool(5);
    EXPECT_FALSE(tip.IsTipShown());
    EXPECT_FALSE(tip.CanShowTip(false));
    g_on = true;
    EXPECT_TRUE(tip.CanShowTip(false));
    tip.DestroyWindow();
    owner.DestroyWindow();
    SetRuviToolTipServices(RuviToolTipServices{});
}

} // namespace
