// The program's tooltip: skin-variant colours, the tooltip option, the empty mixer registry and
// tips of a class style of their own.
#include "layout/RuviToolTip.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the tooltip against replaceable services and real windows. The services are captureless
// lambdas that read these two globals, so a test changes the skin variant or the tooltip option
// between calls without installing the services again. The first test covers colour lookup,
// message mapping and the option; the second creates tips with different class styles and checks
// which window class each one gets. Both give a tip its text with UpdateToolText before ShowTool
// asks for it by the same id.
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
    // The services are installed before the tip is constructed, and the shared font is expected to
    // exist once it has been.
    SetRuviToolTipServices(services);
    CWOXRuvi_ToolTip tip;
    ASSERT_NE(CWOX_ToolTip::GetSharedFont(), nullptr);
    // Variant 3 finds the key with "_SKIN03" appended and gives 30, 40, 50; variant 4 has no such
    // entry and falls back to the plain key.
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
        // The start value shows whether the colour was written. BAD (300 is over 255) and ALPHA
        // (fourth number 4) count as found yet leave it alone, while ZERO is accepted because its
        // fourth number is 0.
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
    // Starting from 7 proves that the call itself writes the 0.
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
    // The services outlive this test, so they are put back to empty ones.
    SetRuviToolTipServices(RuviToolTipServices{});
}

TEST(RuviToolTip, TipsOfTheirOwnClassStyleShowTheirTools) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    const UINT resultTip = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    const struct {
        UINT classStyle;
        const char* styleName;
        bool systemClass; // made of the system's tool tip class itself
    } cases[] = {
        {0, "TT_DEFAULT_STYLE", true},
        {CS_SAVEBITS, nullptr, true},
        {resultTip, "TT_DEFAULT_STYLE", false},
        {resultTip, "TT_OTHER", false},
        {CS_SAVEBITS | CS_DROPSHADOW, "", false},
    };
    std::string resultTipClass;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classStyle);
        CWOXRuvi_ToolTip tip;
        ASSERT_TRUE(tip.Create(&owner, c.classStyle, c.styleName));
        char name[64] = {};
        ::GetClassNameA(tip.m_hWnd, name, int(sizeof(name)));
        // CS_GLOBALCLASS is masked out because it tells how a class was registered, and the table
        // lists only the other bits.
        const DWORD style = ::GetClassLongA(tip.m_hWnd, GCL_STYLE) & ~DWORD(CS_GLOBALCLASS);
        if (c.systemClass) {
            EXPECT_STREQ(name, TOOLTIPS_CLASS);
            // Class style 0 also ends up here: the system class brings its own CS_SAVEBITS.
            EXPECT_EQ(style, DWORD(CS_SAVEBITS));
        } else {
            EXPECT_STRNE(name, TOOLTIPS_CLASS);
            EXPECT_EQ(style, c.classStyle);
        }
        if (c.classStyle == resultTip) {
            // The first row with this style records the generated class name; the next has another
            // style name but must reuse that class.
            if (resultTipClass.empty())
                resultTipClass = name;
            EXPECT_EQ(resultTipClass, name) << "one class per style";
        }
        EXPECT_STREQ(tip.GetStyleName().GetString(), c.styleName ? c.styleName : "");
        tip.UpdateToolText("hello", 5, RECT{0, 0, 50, 50});
        tip.ShowTool(5);
        EXPECT_TRUE(tip.IsTipShown());
        EXPECT_STREQ(tip.GetShownText().GetString(), "hello");
        tip.DestroyWindow();
    }
    CWOXRuvi_ToolTip orphan;
    // Without a parent window, creation is refused.
    EXPECT_FALSE(orphan.Create(nullptr, resultTip, "TT_DEFAULT_STYLE"));
    owner.DestroyWindow();
}

} // namespace
